/*
 * Hands the bar to the main window and adds one permanent label for each lock-key indicator;
 * GetPane later finds a label by the control id that Create stamped on it.
 */
#include "app/MainStatusBar.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"

#include <QFontMetrics>
#include <QMainWindow>

BOOL CMainStatusBar::Create(QWidget* parent)
{
    if (!parent)
        return FALSE;
    // Only a QMainWindow has a status bar slot; under another parent the bar is a plain child
    // widget.
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->setStatusBar(this);
    else
        setParent(parent);
    static constexpr UINT kIndicators[] = {kIndicatorKana, kIndicatorCaps, kIndicatorNum};
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QLabel(this);
        LxControlId::Set(pane, int(kIndicators[i]));
        pane->setAlignment(Qt::AlignCenter);
        // Sized for the indicator's text, shown when its key is locked.
        pane->setMinimumWidth(
            QFontMetrics(pane->font()).horizontalAdvance(LxResourceStrings::LoadString(kIndicators[i])) + 8);
        addPermanentWidget(pane);
        m_panes[i] = pane;
    }
    return TRUE;
}

QLabel* CMainStatusBar::GetPane(UINT id) const
{
    // The entries are null until Create has run, so each is tested before its id is read.
    for (QLabel* pane : m_panes)
        if (pane && UINT(LxControlId::Get(pane)) == id)
            return pane;
    return nullptr;
}
