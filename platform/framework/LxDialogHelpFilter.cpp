/*
 * Watches a dialog's events and turns tooltip and help requests into string-table texts and
 * main-window messages. A tooltip event goes to ShowToolTip, which finds the control under the
 * pointer, fills an LxToolTipText through GetToolTipText, lets the hook see it and shows it. The
 * filter then also watches Qt's tip window, so that its hiding brings back the idle status text
 * through OnToolTipPop. Help requests go to OnHelp.
 */
#include "platform/framework/LxDialogHelpFilter.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxToolInfo.h"
#include "platform/ToolHitTest.h"
#include "platform/framework/DialogHelpers.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QDockWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolTip>

namespace {

CFrameWnd* MainFrame()
{
    // Null without an application, or when its main window is no CFrameWnd; the callers then skip
    // the status bar.
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
}

}  // namespace

LxDialogHelpFilter::LxDialogHelpFilter(QWidget* dialog, ShownHook shown)
    : QObject(dialog), m_dialog(dialog), m_shown(std::move(shown))
{
    dialog->installEventFilter(this);
}

void LxDialogHelpFilter::InitDialog(BOOL toolTips, BOOL noHelpTable, std::vector<DWORD>& helpIds)
{
    AddContextHelpStyle(m_dialog);
    EnableToolTips(toolTips);
    // A table that already has entries is kept, so a second call does not add to it.
    if (!noHelpTable && helpIds.empty())
        BuildHelpIdTable(m_dialog, helpIds);
}

bool LxDialogHelpFilter::GetToolTipText(QWidget* control, LxToolTipText& notify) const
{
    const int id = LxControlId::Get(control);
    QString text;
    if (id == LxControlId::None || !LxResourceStrings::LoadString(UINT(id), text))
        return false;
    // Without a newline the index is -1, and left(-1) gives the whole string. "Bold\nMakes text
    // bold" gives "Bold" for both status bar and tip; a first part that is empty or has 80
    // characters or more leaves the tip to the second part.
    const qsizetype newline = text.indexOf(u'\n');
    const QString first = text.left(newline).trimmed();
    if (CFrameWnd* frame = MainFrame())
        frame->SetMessageText(first);
    // A long first part is a sentence for the status bar; the tip takes the short second.
    QString tip = first.size() >= 1 && first.size() < LxToolTipText::BufferSize
                      ? first
                      : (newline < 0 ? QString() : text.mid(newline + 1));
    notify.control = control;
    notify.controlId = id;
    notify.text = tip.left(LxToolTipText::BufferSize - 1);
    return true;
}

void LxDialogHelpFilter::OnToolTipPop()
{
    if (CFrameWnd* frame = MainFrame())
        frame->SetMessageText(CnStr::IdleMessage);
}

void LxDialogHelpFilter::OnHelp()
{
    if (!LxKeyboardState::IsDown(VK_SHIFT))
        return;
    // Only a dialog sitting directly on a tool bar or dock widget goes on; elsewhere Shift+F1 does
    // nothing.
    QWidget* parent = m_dialog->parentWidget();
    if (!qobject_cast<QToolBar*>(parent) && !qobject_cast<QDockWidget*>(parent))
        return;
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    const CWnd* self = CWnd::FromWidget(m_dialog);
    if (main)
        main->SendMessage(WM_COMMAND, CnCmd::ContextHelp, self ? LPARAM(self->GetSafeHwnd()) : 0);
}

bool LxDialogHelpFilter::ShowToolTip(QEvent* event)
{
    auto* help = static_cast<QHelpEvent*>(event);
    LxToolInfo info;
    if (DialogToolHitTest(m_dialog, &info, LxPoint(help->pos().x(), help->pos().y())) < 0 || !info.uId)
        return false;
    LxToolTipText notify;
    if (!GetToolTipText(info.uId, notify))
        return false;
    // The hook gets the tip by reference before it is shown, so a text it changes is the one
    // displayed.
    if (m_shown)
        m_shown(notify.controlId, notify);
    QToolTip::showText(help->globalPos(), notify.text, info.uId);
    // Qt has no signal for a tip going away; its window hiding is the sign.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w != m_tipLabel) {
            m_tipLabel = w;
            w->installEventFilter(this);
        }
    return true;
}

bool LxDialogHelpFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Two objects report here, the dialog and the tip label. The label's events are passed on, so
    // it still hides itself.
    if (watched != m_dialog) {
        if (watched == m_tipLabel && event->type() == QEvent::Hide)
            OnToolTipPop();
        return false;
    }
    switch (event->type()) {
    case QEvent::ToolTip:
        // A tip the string table cannot give is left to the control.
        return m_toolTips && ShowToolTip(event);
    case QEvent::WhatsThis:
        OnHelp();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            OnHelp();
            return true;
        }
        return false;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
