// The main frame's status bar: the message pane, then the kana, caps-lock and num-lock
// indicators.
#pragma once

#include "platform/LxTypes.h"

#include <QLabel>
#include <QStatusBar>

class CMainStatusBar : public QStatusBar {
public:
    static constexpr UINT kIndicatorKana = 59142;
    static constexpr UINT kIndicatorCaps = 59137;
    static constexpr UINT kIndicatorNum = 59138;

    CMainStatusBar() = default;

    // Makes the bar the frame's with its three indicator panes, each as wide as its text.
    // Qt reports no lock-key state, so the panes stay empty. FALSE without a frame.
    BOOL Create(QWidget* parent);

    // The indicator pane of the id, null for others.
    QLabel* GetPane(UINT id) const;

private:
    QLabel* m_panes[3] = {};
};
