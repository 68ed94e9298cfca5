/*
 * Runs a main window around its views: builds menu, accelerators and client view, tracks the
 * active view, and routes commands, keys, status text and title. LoadFrame comes first and creates
 * the view attached to its document; InitialUpdateFrame then picks the active view, shows the
 * frame and has the views fill themselves. The active view decides the title's document and is
 * first to be offered commands. Menu and toolbar states, and a pending title, are refreshed in
 * OnIdleUpdateCmdUI.
 */
#include "platform/framework/FrameWnd.h"

#include "platform/LxResourceStrings.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

namespace {
constexpr int kFirstPane = 0xE900;
}

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent), CWnd(this), m_commands(this)
{
}

CFrameWnd::~CFrameWnd()
{
    CWinApp* app = CWinApp::Instance();
    // The application must not keep a pointer to a frame that is gone.
    if (app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    m_pViewActive = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    // The menu is required and its absence fails the load. Accelerators and the title string are
    // optional.
    if (!m_commands.LoadMenuBar(nIDResource, menuBar()))
        return FALSE;
    m_commands.LoadAccelerators(nIDResource);
    QString text;
    if (LxResourceStrings::LoadString(nIDResource, text))
        m_strTitle = text.section(QLatin1Char('\n'), 0, 0);
    SetMessageText(0U);
    if (!OnCreateClient(pContext))
        return FALSE;
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* pContext)
{
    // A frame without a view class is valid and simply gets no client.
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    CView* view = CreateView(pContext, this);
    if (!view)
        return FALSE;
    setCentralWidget(view->GetWidget());
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, QWidget* parent)
{
    // A class that is not a CView is refused here, before the static_cast relies on it.
    if (!pContext || !pContext->m_pNewViewClass || !pContext->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CView)))
        return nullptr;
    auto* view = static_cast<CView*>(pContext->m_pNewViewClass->CreateObject());
    if (!view)
        return nullptr;
    if (!view->GetWidget()) {
        delete view;  // a view here needs its window
        return nullptr;
    }
    // From here the parent widget owns the view's widget.
    view->GetWidget()->setParent(parent);
    if (pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Set before the notices, so that a handler asking for the active view gets the new one. The
    // old view is told first, then the new one.
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    std::vector<CView*> views;
    // The search goes through all levels, so views inside splitters and nested frames are found
    // too.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<CView*>(CWnd::FromWidget(w)))
            views.push_back(view);
    }
    if (!m_pViewActive && !views.empty()) {
        // The first pane of a splitter, else the first view found.
        CView* first = views.front();
        for (CView* view : views) {
            if (view->GetDlgCtrlID() == kFirstPane) {
                first = view;
                break;
            }
        }
        // Without a notice, since the views are not filled yet; the activation follows below,
        // after their initial update.
        SetActiveView(first, FALSE);
    }
    // A frame to be shown is shown first, titled: the window system maps it while the views
    // fill, which they do before the event loop gives it its first paint.
    if (bMakeVisible) {
        OnUpdateFrameTitle(TRUE);
        show();
    }
    // Every view below the frame, whatever its document: a frame may hold panes of several.
    for (CView* view : views)
        view->SendMessage(WM_INITIALUPDATE);
    if (m_pViewActive)
        m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    // Titled again because the initial updates may have changed the document's title.
    OnUpdateFrameTitle(TRUE);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    // The first to handle the command ends the route: active view, then the frame's own map, then
    // the application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = CWinApp::Instance();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::ActivateViewAt(QWidget* widget)
{
    // Climbs from the clicked widget to the nearest view and stops below the frame; a click
    // outside any view changes nothing.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        auto* view = dynamic_cast<CView*>(CWnd::FromWidget(w));
        if (!view)
            continue;
        // A view inside a nested frame belongs to that frame, which handles its own activation.
        if (view->GetParentFrame() != this)
            return;
        QWidget* focus = QApplication::focusWidget();
        if (view != m_pViewActive)
            SetActiveView(view);
        else if (!focus || (focus != w && !w->isAncestorOf(focus)))
            view->OnActivateView(TRUE, view, view);
        return;
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The click is only observed here and goes on to its widget unless a later step takes it.
    if (pMsg && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_RBUTTONDOWN ||
                 pMsg->message == WM_MBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK))
        ActivateViewAt(pMsg->widget);
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    const UINT command = m_commands.TranslateAccelerator(*pMsg);
    if (!command)
        return FALSE;
    // As a menu would: the command is offered only while it is available.
    if (QAction* action = m_commands.FindAction(command)) {
        // The state may be stale since the last idle update, so it is refreshed just before it is
        // tested.
        m_commands.UpdateActions({action}, this);
        // The key is used up although the command is not sent, so it does not reach the focused
        // control as ordinary input.
        if (!action->isEnabled())
            return TRUE;
    }
    SendMessage(WM_COMMAND, command, 0);
    return TRUE;
}

void CFrameWnd::SetMessageText(UINT nID)
{
    QString text;
    LxResourceStrings::LoadString(nID ? nID : CnStr::IdleMessage, text);
    // Only the first part is shown; the second is the short name. "Save the file\nSave" shows
    // "Save the file".
    SetMessageText(text.section(QLatin1Char('\n'), 0, 0));
}

void CFrameWnd::SetMessageText(const QString& text)
{
    // Without a timeout, so the text stays until another replaces it.
    statusBar()->showMessage(text);
}

QString CFrameWnd::GetMessageText() const
{
    return statusBar() ? statusBar()->currentMessage() : QString();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    m_bTitlePending = false;
    CDocument* doc = GetActiveDocument();
    // A document "a.txt" in a frame titled "Main" gives "a.txt - Main". Without an active document
    // or a title, the frame's own title stands alone.
    if (bAddToTitle && doc && !doc->GetTitle().isEmpty())
        setWindowTitle(doc->GetTitle() + QStringLiteral(" - ") + m_strTitle);
    else
        setWindowTitle(m_strTitle);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Each bar is updated through the frame that holds it, as its clicks go there: the contact
    // pane's index bar through the pane's frame, which offers its tabs to the contact grid
    // whichever view of this window is active.
    std::vector<std::pair<CFrameWnd*, QList<QAction*>>> byFrame;
    for (auto& [bar, actions] : m_commands.ToolBarActions(this)) {
        CFrameWnd* holder = ParentFrameOf(bar);
        if (!holder)
            holder = this;
        auto group =
            std::find_if(byFrame.begin(), byFrame.end(), [holder](const auto& g) { return g.first == holder; });
        if (group == byFrame.end())
            group = byFrame.insert(byFrame.end(), {holder, {}});
        for (QAction* a : actions) {
            // An action that sits on two bars of the same frame is updated once. Bars in different
            // frames keep separate groups, as the same command may be available in one and not in
            // the other.
            if (!group->second.contains(a))
                group->second << a;
        }
    }
    for (const auto& [holder, actions] : byFrame)
        m_commands.UpdateActions(actions, holder);
    // Several title requests between two idle passes cost a single update.
    if (m_bTitlePending)
        OnUpdateFrameTitle(TRUE);
}

bool CFrameWnd::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        // A menu item or button left: back to the idle prompt.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (tip.isEmpty())
            SetMessageText(0U);
        else
            SetMessageText(tip);
        // Handled here and not passed on, because QMainWindow would blank the status bar on an
        // empty tip.
        return true;
    }
    return QMainWindow::event(e);
}
