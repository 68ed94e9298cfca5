// The contact pane: a small frame holding the index bar above the contact grid. Commands
// reach the grid first, then the frame, then the application, and the first that handles
// one ends the routing.
#pragma once

#include "addressbook/DBIndexTabBar.h"
#include "platform/framework/FrameWnd.h"

class CCmdUI;
class CView;

class CDBFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CDBFrame)
public:
    static constexpr int kViewId = 59648;

    explicit CDBFrame(QWidget* parent = nullptr);
    ~CDBFrame() override;

    // The index bar, then the contact grid view over the context's document; FALSE when
    // either cannot be made.
    BOOL OnCreateClient(CCreateContext* pContext) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;

    CDBIndexTabBar& GetIndexBar() { return m_wndIndexBar; }
    CView* GetContactView() const { return m_pContactView; }

    CView* m_pContactView = nullptr;
    CDBIndexTabBar m_wndIndexBar;

private:
    // The book commands keep their state here: the update counts as handled.
    void OnUpdateBook(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};
