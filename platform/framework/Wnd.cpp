/*
 * Gives a Qt widget the behaviour of a message-driven window. Attach enters the object in a widget
 * map for the user-interface thread and in a locked handle table for posting from any thread, and
 * makes the hook that receives posted messages and timers. Sent, posted and timer messages meet in
 * WindowProc, which tries OnWndMsg and then DefWindowProc. An application-wide event filter turns
 * keys and clicks into MSG records and offers them for pre-translation. The mouse capture and the
 * caret are single states shared by all windows, and the destructor gives them up if its window
 * holds them.
 */
#include "platform/framework/Wnd.h"

#include "platform/LxControlId.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxCaret.h"
#include "platform/framework/LxMessageEvent.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// Receives the window's posted messages and timers. It lives exactly as long as the CWnd
// part of the object, so nothing queued for it can reach a window half destroyed: Qt drops
// the events of a receiver that is deleted.
class CWnd::Hook : public QObject {
public:
    explicit Hook(CWnd* wnd) : m_wnd(wnd) {}
    CWnd* Wnd() const { return m_wnd; }

    bool event(QEvent* e) override
    {
        if (e->type() == LxMessageEvent::EventType()) {
            const auto* m = static_cast<LxMessageEvent*>(e);
            m_wnd->WindowProc(m->message(), m->wParam(), m->lParam());
            return true;
        }
        return QObject::event(e);
    }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        // Qt reports its own timer number, so the map from window timer IDs is searched by value.
        for (const auto& [id, qtId] : m_wnd->m_timers) {
            if (qtId == e->timerId()) {
                m_wnd->WindowProc(WM_TIMER, id, 0);
                // Leaving at once matters: the handler may have called SetTimer or KillTimer and
                // changed the map under this loop.
                return;
            }
        }
    }

private:
    CWnd* m_wnd;
};

namespace {

// Handles name live windows for posting from any thread.
struct HandleTable {
    // Guards both the map and the counter.
    std::mutex mutex;
    std::unordered_map<uintptr_t, QObject*> hooks;
    uintptr_t next = 0;
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

// Widget to window, user-interface thread only.
QHash<const QWidget*, CWnd*>& Windows()
{
    static QHash<const QWidget*, CWnd*> windows;
    return windows;
}

constexpr UINT kMinTimerElapse = 10;

// Not owned; the destructor of the capturing window clears it.
CWnd* g_capture = nullptr;
// A QPointer, so it turns null if the caret is deleted by anything other than DestroyCaret.
QPointer<LxCaret> g_caret;
CWnd* g_caretOwner = nullptr;

WORD VirtualKey(int key)
{
    // Qt's codes for digits and capital letters equal the virtual-key codes, so they pass through
    // unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return WORD(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return WORD(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is plain VK_TAB, and the Shift state must
    // be read separately.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    // These three map to the keypad codes wherever the character was typed, as only the Qt key
    // code is looked at.
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    // Zero stands for a key without a mapping; its message is still made, with wParam 0.
    default: return 0;
    }
}

WPARAM MouseKeys(const QMouseEvent* e)
{
    WPARAM keys = 0;
    // Qt's buttons() is the state after the event, so a press includes its own button and a
    // release does not.
    if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    // For each button the down, up and double-click messages are consecutive, so the index 0, 1 or
    // 2 is added to the down message.
    const int index = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
    case Qt::LeftButton: return WM_LBUTTONDOWN + index;
    case Qt::RightButton: return WM_RBUTTONDOWN + index;
    case Qt::MiddleButton: return WM_MBUTTONDOWN + index;
    default: return WM_NULL;
    }
}

// Offers keys and clicks to the pre-translation chain before their widget sees them. Qt hands
// an ignored event on to the parent widgets, each through this filter again; only the first
// delivery is offered.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWidgetType())
            return false;
        MSG msg;
        if (!CWnd::TranslateEvent(widget, event, &msg))
            return false;
        const auto* input = static_cast<QInputEvent*>(event);
        // A click on a label in a dialog is offered for the label. If the label ignores it, the
        // dialog receives it with the same type and timestamp and is an ancestor of the label, so
        // it is not offered twice.
        if (IsPropagation(widget, input))
            return false;
        // Remembered before the offer, because a handler may delete the widget or run an event
        // loop that brings further input.
        m_lastType = event->type();
        m_lastTime = input->timestamp();
        m_lastReceiver = widget;
        CWinApp* app = CWinApp::Instance();
        return (app ? app->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(&msg)) != FALSE;
    }

private:
    bool IsPropagation(QWidget* widget, const QInputEvent* input) const
    {
        return m_lastReceiver && input->type() == m_lastType && input->timestamp() == m_lastTime &&
               widget != m_lastReceiver && widget->isAncestorOf(m_lastReceiver);
    }

    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTime = 0;
    // Becomes null when the widget is deleted, and the next event then counts as a first delivery.
    QPointer<QWidget> m_lastReceiver;
};

void InstallInputFilter()
{
    // The filter is a child of the Qt application and dies with it. The pointer then turns null,
    // so the next Attach under a new application installs a fresh filter.
    static QPointer<InputFilter> filter;
    if (filter || !qApp)
        return;
    filter = new InputFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

CWnd::CWnd() = default;

CWnd::CWnd(QWidget* widget)
{
    Attach(widget);
}

BOOL CWnd::Attach(QWidget* widget)
{
    // An object is attached at most once; a second call changes nothing.
    if (!widget || m_pWidget)
        return FALSE;
    m_pWidget = widget;
    m_hook = std::make_unique<Hook>(this);
    // Posted messages and timers are delivered in the hook's thread, which must be the widget's
    // own even if Attach runs elsewhere.
    m_hook->moveToThread(widget->thread());
    Windows().insert(widget, this);
    {
        HandleTable& table = Handles();
        std::lock_guard lock(table.mutex);
        // Counting up from 1 keeps 0 free for "no window". Numbers are not handed out again, so an
        // old handle fails its look-up instead of naming a newer window.
        const uintptr_t handle = ++table.next;
        table.hooks.emplace(handle, m_hook.get());
        m_hWnd = reinterpret_cast<HWND>(handle);
    }
    InstallInputFilter();
    return TRUE;
}

CWnd::~CWnd()
{
    if (!m_pWidget)
        return;
    {
        HandleTable& table = Handles();
        std::lock_guard lock(table.mutex);
        // The handle goes first, so other threads can post nothing more while the rest is taken
        // down.
        table.hooks.erase(reinterpret_cast<uintptr_t>(m_hWnd));
    }
    if (g_capture == this) {
        m_pWidget->releaseMouse();
        g_capture = nullptr;
    }
    if (g_caretOwner == this)
        DestroyCaret();
    Windows().remove(m_pWidget);
    // Deletes the events still queued for the window and stops its timers.
    m_hook.reset();
    m_hWnd = nullptr;
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    return widget ? Windows().value(widget, nullptr) : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.hooks.find(reinterpret_cast<uintptr_t>(hWnd));
    // The lock covers the look-up alone; it does not keep the window alive once the pointer is
    // returned.
    return it == table.hooks.end() ? nullptr : static_cast<Hook*>(it->second)->Wnd();
}

CWnd* CWnd::FromWidgetOrParent(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    // The search starts at the parent widget, and widgets without a CWnd are passed over.
    return m_pWidget ? FromWidgetOrParent(m_pWidget->parentWidget()) : nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    return ParentFrameOf(m_pWidget);
}

CFrameWnd* CWnd::ParentFrameOf(const QWidget* widget)
{
    // Starts above the widget, so a frame is not its own parent frame.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        CWnd* wnd = FromWidget(w);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return LxControlId::Get(m_pWidget);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pWidget)
        return 0;
    // A direct call is required here: a blocking queued call to the same thread would wait for
    // itself.
    if (QThread::currentThread() == m_hook->thread())
        return WindowProc(message, wParam, lParam);
    LRESULT result = 0;
    // The captured references stay valid because the caller waits until the window's thread has
    // run the message, which needs that thread to be processing events.
    QMetaObject::invokeMethod(
        m_hook.get(), [&] { result = WindowProc(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return FALSE;
    HandleTable& table = Handles();
    // Held while posting: the window cannot go between the look-up and the post.
    std::lock_guard lock(table.mutex);
    const auto it = table.hooks.find(reinterpret_cast<uintptr_t>(hWnd));
    if (it == table.hooks.end())
        return FALSE;
    QCoreApplication::postEvent(it->second, new LxMessageEvent(message, wParam, lParam));
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // When nothing handles the message, the default answer replaces whatever was left in result.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        const BOOL handled = OnCommand(wParam, lParam);
        if (pResult)
            *pResult = handled;
        // An unhandled command reports FALSE, which sends WindowProc on to DefWindowProc.
        return handled;
    }
    if (message == WM_TIMER) {
        OnTimer(wParam);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return DispatchMapMessage(message, wParam, lParam, pResult);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace {
// Only records whether an update handler disabled the command.
class EnableProbe : public CCmdUI {
public:
    void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(const QString&) override {}
    void RemoveFromMenu() override {}
    BOOL m_bEnabled = TRUE;
};
} // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command and the high word the notification code: 0x00030064 gives ID 100
    // and code 3.
    const UINT id = LOWORD(DWORD(wParam));
    const int code = HIWORD(DWORD(wParam));
    if (lParam == 0 && code == CN_COMMAND) {
        // A menu item or accelerator may have become unavailable since its item was drawn.
        if (id == 0)
            return FALSE;
        EnableProbe probe;
        probe.m_nID = id;
        // The query takes the same route as the command will. Without an update handler the probe
        // stays enabled and the command runs.
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        // A disabled command counts as handled although nothing ran, so the caller does not look
        // for another taker.
        if (!probe.m_bEnabled)
            return TRUE;
    }
    // Control notifications come straight here, without the enabled check.
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(MSG* pMsg)
{
    if (!pMsg)
        return FALSE;
    for (QWidget* w = pMsg->widget; w; w = w->parentWidget()) {
        // A window may be destroyed by what an earlier one did; look each one up afresh.
        if (CWnd* wnd = FromWidget(w); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        // Tested after the offer, so the top-level window itself is asked but the window that owns
        // a dialog is not.
        if (w->isWindow())
            break;
    }
    return FALSE;
}

WORD CWnd::VirtualKeyFromQt(int key)
{
    return VirtualKey(key);
}

BOOL CWnd::TranslateEvent(QWidget* receiver, QEvent* event, MSG* pMsg)
{
    if (!receiver || !event || !pMsg)
        return FALSE;
    // Filled locally and copied out at the end, so *pMsg is unchanged when the answer is FALSE.
    MSG msg;
    msg.widget = receiver;
    msg.event = event;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        if (event->type() == QEvent::KeyPress)
            msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        else
            msg.message = alt ? WM_SYSKEYUP : WM_KEYUP;
        msg.wParam = VirtualKey(key->key());
        // The low bits hold a repeat count of 1 and bit 30 says the key was already down: a first
        // press gives 1, an auto-repeat 0x40000001.
        msg.lParam = LPARAM(key->isAutoRepeat() ? 0x40000000 : 0) | 1;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        msg.message = MouseMessage(event->type(), mouse->button());
        if (msg.message == WM_NULL)
            return FALSE;
        msg.wParam = MouseKeys(mouse);
        const QPoint p = mouse->position().toPoint();
        // The position is relative to the receiver and packed as two 16-bit words: (-3, 5) becomes
        // 0x0005FFFD, so a reader must take each word as signed.
        msg.lParam = LPARAM(MAKELONG(WORD(p.x()), WORD(p.y())));
        break;
    }
    default:
        return FALSE;
    }
    // A receiver without a CWnd gets the handle of its nearest ancestor that has one, while
    // msg.widget remains the receiver.
    if (CWnd* wnd = FromWidgetOrParent(receiver))
        msg.hwnd = wnd->GetSafeHwnd();
    *pMsg = msg;
    return TRUE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    if (!m_pWidget)
        return 0;
    // Setting an ID that is already running replaces its timer; otherwise the old Qt timer would
    // go on with no entry to stop it by.
    KillTimer(nIDEvent);
    // As the system does, a shorter time than 10 ms is taken as 10 ms.
    const int qtId = m_hook->startTimer(int(std::clamp<UINT>(nElapse, kMinTimerElapse, INT32_MAX)));
    if (qtId == 0)
        return 0;
    m_timers[nIDEvent] = qtId;
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    const auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    m_hook->killTimer(it->second);
    m_timers.erase(it);
    return TRUE;
}

void CWnd::OnTimer(UINT_PTR)
{
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = g_capture;
    if (!m_pWidget)
        return previous;
    // Only one window holds the capture, so the previous holder's grab is released first.
    if (previous && previous != this && previous->m_pWidget)
        previous->m_pWidget->releaseMouse();
    m_pWidget->grabMouse();
    g_capture = this;
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return g_capture;
}

BOOL CWnd::ReleaseCapture()
{
    if (!g_capture)
        return FALSE;
    if (g_capture->m_pWidget)
        g_capture->m_pWidget->releaseMouse();
    g_capture = nullptr;
    return TRUE;
}

void CWnd::CreateSolidCaret(int nWidth, int nHeight)
{
    if (!m_pWidget)
        return;
    // There is one caret for the whole program, so this also removes a caret made by another
    // window.
    DestroyCaret();
    g_caret = new LxCaret(m_pWidget, nWidth, nHeight);
    g_caretOwner = this;
}

void CWnd::HideCaret()
{
    if (g_caret && g_caretOwner == this)
        g_caret->Hide();
}

void CWnd::ShowCaret()
{
    if (g_caret && g_caretOwner == this)
        g_caret->Show();
}

void CWnd::SetCaretPos(const LxPoint& point)
{
    // Unlike HideCaret and ShowCaret, this moves the current caret whichever window owns it.
    if (g_caret)
        g_caret->MoveTo(QPoint(point.x, point.y));
}

LxPoint CWnd::GetCaretPos()
{
    return g_caret ? LxPoint(g_caret->x(), g_caret->y()) : LxPoint();
}

void CWnd::DestroyCaret()
{
    // Deleting null is harmless, so the call is allowed when there is no caret.
    delete g_caret.data();
    g_caretOwner = nullptr;
}

QWidget* CWnd::CaretWidget()
{
    return g_caret.data();
}

LxRect CWnd::GetClientRect() const
{
    if (!m_pWidget)
        return {};
    return LxRect(0, 0, m_pWidget->width(), m_pWidget->height());
}

void CWnd::Invalidate(BOOL)
{
    // Only schedules a repaint, and Qt merges several requests into one; UpdateWindow paints
    // before it returns.
    if (m_pWidget)
        m_pWidget->update();
}

void CWnd::InvalidateRect(const LxRect& rect, BOOL)
{
    if (!m_pWidget)
        return;
    // update() takes a width and a height, which swapped edges would make negative.
    const LxRect r = rect.Normalized();
    m_pWidget->update(r.left, r.top, r.Width(), r.Height());
}

void CWnd::UpdateWindow()
{
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWnd::SetWindowText(const QString& text)
{
    // Sets Qt's window title, which is separate from the text a label or button paints.
    if (m_pWidget)
        m_pWidget->setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    return m_pWidget ? m_pWidget->windowTitle() : QString();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    // The answer is the state before the call, TRUE for disabled. Qt also counts a widget as
    // disabled while one of its parents is.
    const BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowVisible() const
{
    // False as well while a parent window is hidden, even if this one was shown.
    return m_pWidget && m_pWidget->isVisible();
}

void CWnd::SetFocus()
{
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
}
