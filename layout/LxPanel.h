// The defaults panel of the object base: the style that new objects start with and that the
// style toolbars show and change. Panel classes of the object families derive from it and add
// their own values; each panel class has one instance for the whole run (CLxPanelList).
#pragma once

#include "layout/LxObjCodes.h"
#include "platform/Object.h"
#include "platform/LxTypes.h"

#include <QString>

// The style groups in the order objects and panels copy them.
inline constexpr UINT kStyleGroupOrder[] = {LxAttr::Brush, LxAttr::Pen, LxAttr::Arrows, LxAttr::Colors,
                                            LxAttr::DrawMode};

// Copies one style group between objects and panels, which name the style fields alike.
template <class To, class From>
void CopyStyleGroup(To& to, const From& from, UINT group)
{
    switch (group) {
    case LxAttr::Brush:
        to.m_brush.lbStyle = from.m_brush.lbStyle;
        to.m_brush.lbHatch = from.m_brush.lbHatch;
        break;
    case LxAttr::Pen:
        to.m_pen.lopnStyle = from.m_pen.lopnStyle;
        to.m_pen.lopnWidth = from.m_pen.lopnWidth;
        break;
    case LxAttr::Arrows:
        to.m_byArrowBegin = from.m_byArrowBegin;
        to.m_byArrowEnd = from.m_byArrowEnd;
        break;
    case LxAttr::Colors:
        to.m_pen.lopnColor = from.m_pen.lopnColor;
        to.m_brush.lbColor = from.m_brush.lbColor;
        to.m_clrBack = from.m_clrBack;
        break;
    case LxAttr::DrawMode:
        to.m_nRop2 = from.m_nRop2;
        break;
    default:
        break;
    }
}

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
