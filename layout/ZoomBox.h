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
};
