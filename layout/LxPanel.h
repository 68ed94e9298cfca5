// The defaults panel of the object base: the style that new objects start with and that the
// style toolbars show and change. Panel classes of the object families derive from it and add
// their own values; each panel class has one instance for the whole run (CLxPanelList).
#pragma once

#include "layout/LxObjCodes.h"
#include "platform/Object.h"
#include "platform/LxTypes.h"

#include <QString>

class CLxPanel : public CObject {
    DECLARE_SERIAL(CLxPanel)
public:
    CLxPanel();
    ~CLxPanel() override;

    void Serialize(CArchive& ar) override;
    virtual void SaveProfile();
    virtual void LoadProfile();
    virtual void CopyFrom(const CLxPanel* source);
    virtual UINT GetSupportedMask(UINT mask) const;

    // The process-wide pen-edge adjustment, loaded and saved with the base panel's values.
    static int AdjustDraw();
    static void SetAdjustDraw(int value);

    // The profile section of the base panel's values.
    static const QString& ProfileSection();

    LOGPEN m_pen;
    LOGBRUSH m_brush;
    COLORREF m_clrBack;
    int32_t m_nRop2;
    BYTE m_byArrowBegin;
    BYTE m_byArrowEnd;

protected:
    // Reads the base values from the "Objects" section of the profile.
    void ReadBaseProfile();
};
