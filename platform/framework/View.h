// The view side of the document/view framework, a mixin like CWnd: a view shows one document,
// is told of its changes (OnUpdate), draws through a device context (OnPrepareDC, OnDraw)
// and is told when it becomes the frame's active view. Commands reach the view first, then
// its document. A view may be windowless until its window is attached.
#pragma once

#include "platform/framework/Wnd.h"

class CDocument;
class LxDC;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    explicit CView(QWidget* widget);
    // Leaves its document and stops being its frame's active view.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // A change of the document; the framework's answer repaints the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // Before the view is first shown with its document: OnUpdate without a hint.
    virtual void OnInitialUpdate();
    // The frame's active view changed from pDeactiveView to pActivateView.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Sets the device context up before drawing (scroll views move the origin).
    virtual void OnPrepareDC(LxDC* pDC);
    virtual void OnDraw(LxDC* pDC);

    // The view's map, then the document's routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;
    // WM_INITIALUPDATE runs OnInitialUpdate.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
