// The main frame's top toolbar: layout-tree navigation, contact commands, the media check
// with its drop-down, printing, and the zoom box with its caption right of the last item.
#pragma once

#include "layout/ZoomBox.h"
#include "platform/framework/ToolBarEx.h"
#include "platform/framework/ToolBarText.h"

class CMainToolBar : public CToolBarEx {
    DECLARE_DYNAMIC(CMainToolBar)
public:
    static constexpr UINT kZoomBoxId = 2300;

    CMainToolBar() = default;

    // FALSE when the bar, the zoom box or its caption cannot be made.
    BOOL Create(QWidget* frame);
    // The bitmaps Create loads: a start decodes them ahead.
    static QList<UINT> Bitmaps();
    // Selects the entry of the zoom; none when no entry has it.
    void SelectZoom(int zoom);
    // Keeps the zoom box and its caption right of the last item.
    void OnWindowPosChanged();
    // Posts the chosen zoom (-1 without a choice) to the main window, to be remembered.
    void OnZoomSelChange();
    // The list closed (or Enter was pressed): the view gets the focus back and the box shows
    // the entry of its selection, Fit without one.
    void OnZoomCloseUp();
    // The zoom box's notifications.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CZoomBox m_wndZoomBox;
    CToolBarText m_wndZoomLabel;

protected:
    // The buttons show no tooltips on this bar.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};
