/*
 * Supplies the default behaviour of a view between its frame and its document. Document changes
 * and the first update both end in OnUpdate, which repaints the whole view, and commands the view
 * leaves unhandled go on to the document.
 */
#include "platform/framework/View.h"

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

CView::CView(QWidget* widget) : CWnd(widget)
{
}

CView::~CView()
{
    // A frame must not route commands to a view that is gone.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    // Only activation moves the focus; a view being deactivated leaves it where it is.
    if (bActivate)
        SetFocus();
}

void CView::OnPrepareDC(LxDC*)
{
}

void CView::OnDraw(LxDC*)
{
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Taken before the message map is searched, so a map entry for this message is not reached
    // through here.
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}
