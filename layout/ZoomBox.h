// The zoom box of the main toolbar: an editable combo box listing the view's zoom steps.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QComboBox>

class CZoomBox : public QComboBox, public CWnd {
    DECLARE_DYNAMIC(CZoomBox)
public:
    // The zoom steps in list order (per mille): ten percentages, then 1:1 (1) and Fit (-1).
    static constexpr int kZoomCount = 12;
    static const int s_zoomTable[kZoomCount];

    explicit CZoomBox(QWidget* parent = nullptr);

    // Adds the twelve entries (strings 1254, 1302 and 1263) and widens the drop-down to the
    // widest one.
    void FillZoomList();
    // The zoom of an entry; -1 (Fit) for an index outside the table.
    static int ZoomOfEntry(int index);
    // The entry of a zoom, -1 when no entry has it.
    static int EntryOfZoom(int zoom);
    // The text of entry `index` as the list shows it.
    static QString EntryText(int index);

    // Enter applies the box's text as closing the list does: its first press (not a repeat)
    // posts the box's drop-down-closed notification to the parent; every press is consumed.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The notification code of a closed drop-down list.
    static constexpr int kCloseUp = 8;
};

// The next numeric zoom step above (`up`) or below `zoom`; -100 when there is none. 1:1 and
// Fit are never answered.
int GetZoomStep(int zoom, bool up);
