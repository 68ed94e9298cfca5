// The program's main window: the layout tree and the layout view side by side above the
// contact pane, the main and text toolbars, the status bar. It routes commands between the
// panes, keeps its caption, remembers its placement, bar state and splitter positions, and
// runs the zoom commands.
#pragma once

#include "app/MainStatusBar.h"
#include "app/MainToolBar.h"
#include "app/TextToolBar.h"
#include "platform/framework/FrameWnd.h"

class CLxView;
class CSplitterWnd;

// The saved window placement (the "WindowPos" value).
struct LxWindowPlacement {
    UINT flags = 0;
    UINT showCmd = 0;
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTextToolBarId = 59512;
    static constexpr int kZoomTable[12] = {250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 1, -1};

    CMainFrame();
    ~CMainFrame() override;

    BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext = nullptr) override;
    BOOL OnCreateClient(CCreateContext* pContext) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // "<title> - [<media>] - [<book>]", set only when it changes.
    virtual void UpdateTitle();

    // The saved placement; FALSE when "WindowPos" is missing or unreadable.
    static BOOL ReadWindowPlacement(LxWindowPlacement& placement);
    // Maximised unless the saved placement says otherwise.
    static BOOL IsStartMaximized();
    // Reads "SplitPos" into the row height and tree width; FALSE when missing, unreadable or
    // both are 0 or less.
    BOOL ReadSplitPos();

    CLxView* GetLayoutView() const;
    CWnd* GetTreeView() const;
    CWnd* GetContactPane() const;
    CSplitterWnd* GetSplitter() const { return m_wndSplitter; }
    CSplitterWnd* GetSplitter2() const { return m_wndSplitter2; }

    // A zoom of the table for the layout view; remembered as the profile's zoom when asked.
    void ApplyZoom(int zoom, BOOL remember);
    // Saves the bar state, the placement and the splitter positions.
    void SaveWindowState();

    CMainToolBar m_wndToolBar;
    CTextToolBar m_wndTextBar;
    CMainStatusBar m_wndStatusBar;
    CSplitterWnd* m_wndSplitter = nullptr;
    CSplitterWnd* m_wndSplitter2 = nullptr;
    int m_cyTopRow = 0;
    int m_cxTree = 0;
    // Non-zero: a media reported by a colour-reporting printer also brings its colours.
    DWORD m_dwColourFollow = 0;
    // The contact database document the frame opened for its contact pane; it goes with the
    // frame, after the pane.
    CDocument* m_pContacts = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    void OnOptions();
    void OnZoomDialog();
    void OnZoomCommand(UINT nID);
    void OnTextToolbar();
    void OnUpdateTextToolbar(CCmdUI* pCmdUI);
    void OnHelpTopics();
    LRESULT OnZoomBox(WPARAM wParam, LPARAM lParam);
    LRESULT OnLayoutApplied(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshTreeRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnDataChanged(WPARAM wParam, LPARAM lParam);
};
