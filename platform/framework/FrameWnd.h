// A frame window on QMainWindow: its menu bar and accelerators from the template's resources,
// the active view, the routing of commands (active view, its document, the frame, the
// application), the status-bar prompt (string 57345 when idle) and the title
// "<document> - <application>". Toolbars and the status bar are Qt's; what they hold is the
// program's.
#pragma once

#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/Wnd.h"

#include <QMainWindow>
#include <QString>

struct CCreateContext;
class CDocument;
class CView;

class CFrameWnd : public QMainWindow, public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    explicit CFrameWnd(QWidget* parent = nullptr);
    ~CFrameWnd() override;

    // Menu bar from menu resource nIDResource, accelerators from the table of the same number,
    // the title from the first part of its string; then the client area (OnCreateClient).
    // FALSE when the menu is absent or the client cannot be made.
    virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext = nullptr);
    // One view of the context's class as the central widget; nothing without a class.
    virtual BOOL OnCreateClient(CCreateContext* pContext);
    // A view of the context's class with `parent` as its parent widget, attached to the
    // context's document; null when the class is not a creatable view with a widget.
    static CView* CreateView(CCreateContext* pContext, QWidget* parent);

    CView* GetActiveView() const { return m_pViewActive; }
    // Tells the old and the new view (OnActivateView) when `notify` is set.
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The first view below the frame becomes active when none is; every view gets
    // WM_INITIALUPDATE; the title is brought up to date.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    // Routing: the active view (which passes on to its document), the frame, the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;
    // A mouse button pressed in one of the frame's views makes it the active view with the
    // focus; then the frame's accelerators.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The first part of the string, or string 57345 for id 0.
    void SetMessageText(UINT nID);
    void SetMessageText(const QString& text);
    QString GetMessageText() const;

    // "<document title> - <frame title>", or the frame title alone without a document.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // The title changes at the next idle time.
    void DelayUpdateFrameTitle() { m_bTitlePending = true; }
    // Idle time: toolbar commands are updated and a delayed title set.
    virtual void OnIdleUpdateCmdUI();

    LxCommandRegistry& Commands() { return m_commands; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }
    UINT GetResourceID() const { return m_nIDResource; }

protected:
    bool event(QEvent* e) override;

    QString m_strTitle;
    UINT m_nIDResource = 0;

private:
    // The nearest view at or above the widget, when it is one of this frame's (not of a frame
    // nested in it), becomes the active view; an active view without the focus takes it again.
    void ActivateViewAt(QWidget* widget);

    LxCommandRegistry m_commands;
    CView* m_pViewActive = nullptr;
    bool m_bTitlePending = false;
};
