/*
 * Builds the contact pane and decides who sees a command first. OnCreateClient makes the index
 * bar, then the grid view as central widget, and remembers the view; OnCmdMsg uses that pointer
 * and skips the view while it is null.
 */
#include "addressbook/DBFrame.h"

#include "addressbook/DBViewEx.h"
#include "platform/LxControlId.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

IMPLEMENT_DYNCREATE(CDBFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CDBFrame, CFrameWnd)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::FirstBook, CnCmd::LastBook, OnUpdateBook)
END_MESSAGE_MAP()

CDBFrame::CDBFrame(QWidget* parent) : CFrameWnd(parent)
{
}

CDBFrame::~CDBFrame()
{
    m_pContactView = nullptr;
}

BOOL CDBFrame::OnCreateClient(CCreateContext* pContext)
{
    if (!m_wndIndexBar.CreateIndexBar(this))
        return FALSE;
    // The view class is set on a copy, so the caller's context stays as it was; a null context
    // starts from a default one.
    CCreateContext context;
    if (pContext)
        context = *pContext;
    context.m_pNewViewClass = RUNTIME_CLASS(CDBViewEx);
    CView* view = CreateView(&context, this);
    if (!view)
        return FALSE;
    LxControlId::Set(view->GetWidget(), kViewId);
    setCentralWidget(view->GetWidget());
    m_pContactView = view;
    return TRUE;
}

BOOL CDBFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    if (m_pContactView && m_pContactView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Calls CWnd's routing directly, bypassing CFrameWnd's, so the order of routing is the one
    // written here.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDBFrame::OnUpdateBook(CCmdUI*)
{
}
