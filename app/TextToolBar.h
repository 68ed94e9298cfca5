// The docking text toolbar: the font box and the bold, italic and alignment buttons that show
// and change the selected text object's style.
#pragma once

#include "platform/framework/ToolBarEx.h"

#include <QComboBox>

class CLxFontInfo;

class CTextToolBar : public CToolBarEx {
    DECLARE_DYNAMIC(CTextToolBar)
public:
    CTextToolBar() = default;

    BOOL Create(QWidget* frame);
    // The bitmaps Create loads: a start decodes them ahead.
    static QList<UINT> Bitmaps();
    // The font box over the first button, filled with the installed faces in order.
    BOOL InitFontBox();

    // Horizontal: 0 none, 1 centre, 2 right, 3 justify, 4 equal length.
    int GetHorzAlign() const;
    void SetHorzAlign(int value);
    // Vertical: 0 top, 1 centre, 2 bottom.
    void SetVertAlign(int value);
    // A face the box lacks leaves its selection as it was.
    void ShowFontState(const QString& faceName, BOOL italic, BOOL bold);
    // A text object's alignments and font; weights from 500 count as bold.
    void ShowObjectState(int horzAlign, int vertAlign, const CLxFontInfo& font);

    QComboBox m_wndFontBox;

private:
    bool IsChecked(UINT id) const;
    void Check(UINT id, bool on);
};
