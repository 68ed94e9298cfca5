// The window side of a widget of ours. CWnd is a mixin: a class derives from its Qt widget
// class first and from CWnd (or a class built on it) second, and hands itself to CWnd:
//
//   class CMyPane : public QWidget, public CWnd {
//   public:
//       CMyPane() : CWnd(this) {}
//   };
//
// It brings the message map to the widget: private messages by number, sent (synchronous,
// with a result) or posted (queued, from any thread, dropped when the window is gone);
// numbered timers; commands with their notification codes; mouse capture; a drawn caret;
// and the pre-translation of keys and clicks by the target and its parents.
#pragma once

#include "platform/framework/CmdTarget.h"

#include <QString>
#include <map>
#include <memory>

class QObject;
class QWidget;
class QEvent;
class CFrameWnd;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    // A window without a widget yet (views whose window comes later); Attach gives it one.
    CWnd();
    // `widget` is this object's own Qt base, fully constructed.
    explicit CWnd(QWidget* widget);
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Gives a windowless CWnd its widget; FALSE when it has one already or `widget` is null.
    BOOL Attach(QWidget* widget);

    QWidget* GetWidget() const { return m_pWidget; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The CWnd a widget is, null for other widgets.
    static CWnd* FromWidget(const QWidget* widget);
    // The window of a live handle, null when it is gone. User-interface thread only.
    static CWnd* FromHandle(HWND hWnd);
    // The nearest window of ours at or above the widget.
    static CWnd* FromWidgetOrParent(const QWidget* widget);
    // The nearest window of ours above this one.
    CWnd* GetParent() const;
    // The nearest frame window above this one.
    CFrameWnd* GetParentFrame() const;
    // The nearest frame window above the widget, which need not be a window of ours.
    static CFrameWnd* ParentFrameOf(const QWidget* widget);
    // The control number (LxControlId), LxControlId::None without one.
    int GetDlgCtrlID() const;

    // ---- Messages ----------------------------------------------------------------------------
    // Runs the message through WindowProc now and returns its result; from another thread it
    // waits until the window's thread has run it. 0 without a window.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window's thread; any thread may call. FALSE without a window.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The same by handle; FALSE (and nothing queued) when the window is gone.
    static BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Every message arrives here: OnWndMsg, else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND goes to OnCommand, WM_TIMER to OnTimer, others to the message map.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: LOWORD(wParam) the id, HIWORD(wParam) the notification code, lParam the
    // control's handle (0 for menu items and accelerators, whose code is 0, and for controls
    // without a window of ours). Routes through OnCmdMsg. A command without a control that an
    // update handler disables is dropped.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // TRUE when the window consumed the key or click before its widget saw it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to the window of pMsg->widget and to each window above it up to the
    // top-level window; TRUE when one consumed it.
    static BOOL WalkPreTranslateTree(MSG* pMsg);
    // Describes a key or click event for pre-translation; FALSE for other events.
    static BOOL TranslateEvent(QWidget* receiver, QEvent* event, MSG* pMsg);
    // The virtual key of a Qt key, 0 for keys without one.
    static WORD VirtualKeyFromQt(int key);

    // ---- Timers ------------------------------------------------------------------------------
    // Starts (or restarts) timer `nIDEvent`; OnTimer(nIDEvent) follows every nElapse ms (10 at
    // the least). Returns the id; 0 without a window.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);
    virtual void OnTimer(UINT_PTR nIDEvent);

    // ---- Mouse capture -------------------------------------------------------------------------
    // Every mouse event goes to this window until ReleaseCapture. Returns the previous holder.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();

    // ---- Caret (one for the whole program, as the system has) ----------------------------------
    // A blinking inverting bar of this size, hidden until ShowCaret; replaces any other caret.
    void CreateSolidCaret(int nWidth, int nHeight);
    // Hides count: each HideCaret needs one ShowCaret. Only the caret's owner may show or hide it.
    virtual void HideCaret();
    void ShowCaret();
    static void SetCaretPos(const LxPoint& point);
    static LxPoint GetCaretPos();
    static void DestroyCaret();
    // The caret widget while one exists (tests).
    static QWidget* CaretWidget();

    // ---- Widget helpers ------------------------------------------------------------------------
    virtual LxRect GetClientRect() const;
    void Invalidate(BOOL bErase = TRUE);
    virtual void InvalidateRect(const LxRect& rect, BOOL bErase = TRUE);
    void UpdateWindow();
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowVisible() const;
    void SetFocus();

private:
    class Hook;
    friend class Hook;

    QWidget* m_pWidget = nullptr;
    HWND m_hWnd = nullptr;
    std::unique_ptr<Hook> m_hook;
    std::map<UINT_PTR, int> m_timers;  // our id -> Qt's timer id
};
