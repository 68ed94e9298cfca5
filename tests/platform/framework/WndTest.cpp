/*
 * Checks the message layer that gives Qt widgets Win32-style windows: handles, posted and sent
 * messages, timers, key and mouse filtering, capture and the caret. Each test builds one or more
 * TestWnd widgets, drives them through CWnd calls or synthetic Qt events, then compares what the
 * handlers recorded. Posted messages wait in Qt's event queue, so a test must flush or pump that
 * queue before it looks at the record. Capture and the caret are reached through static CWnd
 * calls, so those tests also check which window holds them.
 */
#include "platform/framework/LxCaret.h"
#include "platform/framework/Wnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kNote = WM_APP + 10;
constexpr UINT kAsk = WM_APP + 11;
constexpr UINT kWhere = WM_APP + 12;

// QWidget stands first in the base list, so the widget part is already constructed when CWnd
// receives `this`. Handlers only append to the record, which lets tests compare order as well as
// content.
class TestWnd : public QWidget, public CWnd {
public:
    explicit TestWnd(QWidget* parent = nullptr) : QWidget(parent), CWnd(this) {}

    std::vector<std::string> log;
    std::vector<UINT_PTR> timers;
    // Stays null until kWhere is handled, so it doubles as the signal that the message has
    // arrived.
    QThread* handledOn = nullptr;
    std::function<BOOL(MSG*)> preTranslate;

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Logged before the filter decides, so a message this window consumes still leaves an
        // entry.
        log.push_back("pre-" + objectName().toStdString());
        return preTranslate ? preTranslate(pMsg) : FALSE;
    }

protected:
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }

private:
    LRESULT OnNote(WPARAM w, LPARAM) { log.push_back("note-" + std::to_string(w)); return 0; }
    // The sum proves that both parameters arrive and that the result travels back: 40 and 2 give
    // 42.
    LRESULT OnAsk(WPARAM w, LPARAM l) { log.push_back("ask"); return LRESULT(w + l); }
    LRESULT OnWhere(WPARAM, LPARAM) { handledOn = QThread::currentThread(); return 0; }
    void OnClicked() { log.push_back("clicked"); }
    void OnChanged() { log.push_back("changed"); }
    void OnSelected() { log.push_back("selected"); }

    DECLARE_MESSAGE_MAP()
};

// Three entries share control 1001 and differ only in notification code, so dispatch has to match
// both numbers.
BEGIN_MESSAGE_MAP(TestWnd, CWnd)
    ON_MESSAGE(kNote, OnNote)
    ON_MESSAGE(kAsk, OnAsk)
    ON_MESSAGE(kWhere, OnWhere)
    ON_CONTROL(0, 1001, OnClicked)
    ON_CONTROL(0x300, 1001, OnChanged)
    ON_CONTROL(1, 1001, OnSelected)
END_MESSAGE_MAP()

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    // Handlers for queued messages and timers run on this thread, so waiting has to process
    // events; a plain sleep would hold them back.
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met during the last pass still counts after the time is up.
    return done();
}

TEST(WndTest, SentResultComesBeforePostedMessagesWhichKeepTheirOrder)
{
    TestWnd wnd;
    EXPECT_TRUE(wnd.PostMessage(kNote, 1));
    EXPECT_TRUE(wnd.PostMessage(kNote, 2));
    EXPECT_EQ(wnd.SendMessage(kAsk, 40, 2), 42);
    // Marks the moment after the send: the notes logged behind it show that sending did not flush
    // the queue.
    wnd.log.push_back("returned");
    EXPECT_TRUE(CWnd::PostMessage(wnd.GetSafeHwnd(), kNote, 3, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"ask", "returned", "note-1", "note-2", "note-3"}));
    EXPECT_EQ(wnd.SendMessage(WM_APP + 99), 0);  // nobody handles it
}

TEST(WndTest, PostedCommandsCarryTheirNotificationCode)
{
    TestWnd wnd;
    // lParam names the control that notifies; a control without a handle notifies as well.
    wnd.PostMessage(WM_COMMAND, MAKELONG(1001, 0x300), 0);
    wnd.PostMessage(WM_COMMAND, MAKELONG(1001, 0), 1);
    // No map entry has id 1002, so this one leaves nothing in the log.
    wnd.PostMessage(WM_COMMAND, MAKELONG(1002, 0), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"changed", "clicked"}));
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKELONG(1001, 0), 0), TRUE);
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKELONG(1002, 0), 0), FALSE);
    // Win32 uses code 1 with a zero lParam for accelerators; here it must still reach the handler
    // mapped to code 1.
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKELONG(1001, 1), 0), TRUE);
    EXPECT_EQ(wnd.log.back(), "selected");
}

TEST(WndTest, MessagesFromOtherThreadsRunOnTheInterfaceThread)
{
    TestWnd wnd;
    const HWND handle = wnd.GetSafeHwnd();
    std::thread poster([handle] { CWnd::PostMessage(handle, kWhere, 0, 0); });
    // Joining before any events are processed works only because a post returns without waiting
    // for its handler.
    poster.join();
    ASSERT_TRUE(WaitFor([&] { return wnd.handledOn != nullptr; }));
    EXPECT_EQ(wnd.handledOn, QThread::currentThread());

    std::atomic<LRESULT> sent{-1};
    std::thread sender([&wnd, &sent] { sent = wnd.SendMessage(kAsk, 5, 6); });
    // Pump before joining: the sender waits for a handler that runs on this thread, so joining
    // first would deadlock. The initial -1 cannot be mistaken for the answer, 5 + 6 = 11.
    EXPECT_TRUE(WaitFor([&] { return sent.load() != -1; }));
    sender.join();
    EXPECT_EQ(sent.load(), 11);
}

TEST(WndTest, MessagesForAGoneWindowAreDropped)
{
    auto* wnd = new TestWnd;
    const HWND handle = wnd->GetSafeHwnd();
    EXPECT_EQ(CWnd::FromHandle(handle), wnd);
    EXPECT_TRUE(wnd->PostMessage(kNote, 1));
    delete wnd;
    // The queued one goes with the window; new ones find no window.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(CWnd::PostMessage(handle, kNote, 2, 0));
    EXPECT_EQ(CWnd::FromHandle(handle), nullptr);

    TestWnd other;  // handles are never given out twice
    EXPECT_NE(other.GetSafeHwnd(), handle);
}

TEST(WndTest, TimersFireByIdUntilKilled)
{
    TestWnd wnd;
    EXPECT_EQ(wnd.SetTimer(7, 5), 7u);
    EXPECT_EQ(wnd.SetTimer(9, 5), 9u);
    auto count = [&](UINT_PTR id) { return std::count(wnd.timers.begin(), wnd.timers.end(), id); };
    // Two firings of each id show that the timers repeat.
    ASSERT_TRUE(WaitFor([&] { return count(7) >= 2 && count(9) >= 2; }));
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
    // Cleared after the kill, so any 7 found later is a late firing. Timer 9 has the same
    // interval, and its two new firings give timer 7 time to show up.
    wnd.timers.clear();
    ASSERT_TRUE(WaitFor([&] { return count(9) >= 2; }));
    EXPECT_EQ(count(7), 0);
}

TEST(WndTest, KeysPassTheTargetAndItsParentsBeforeTheWidget)
{
    TestWnd top;
    top.setObjectName(QStringLiteral("top"));
    auto* middle = new TestWnd(&top);
    middle->setObjectName(QStringLiteral("middle"));
    // A plain QLineEdit has no CWnd part, so filtering starts at middle and goes on to top.
    auto* edit = new QLineEdit(middle);
    top.preTranslate = [](MSG* m) { return m->message == WM_KEYDOWN && m->wParam == 'Q'; };
    top.show();
    edit->setFocus();

    auto press = [&](Qt::Key key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &down);
    };
    press(Qt::Key_Q, QStringLiteral("q"));
    press(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    EXPECT_EQ(middle->log, (std::vector<std::string>{"pre-middle", "pre-middle"}));
    EXPECT_EQ(top.log, (std::vector<std::string>{"pre-top", "pre-top"}));

    // The nearer window decides first: the outer one never sees what it consumed.
    middle->preTranslate = [](MSG* m) { return m->wParam == 'B'; };
    press(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    // Still the two entries from Q and A, because middle consumed B.
    EXPECT_EQ(top.log.size(), 2u);

    // Clicks too, with the client position and button bits.
    MSG seen;
    // The filter on middle stays in place but lets the click through: its wParam is 2 | 4 = 6, not
    // 'B' (66).
    top.preTranslate = [&](MSG* m) { seen = *m; return FALSE; };
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier);
    QApplication::sendEvent(edit, &click);
    EXPECT_EQ(seen.message, WM_RBUTTONDOWN);
    EXPECT_EQ(seen.wParam, MK_RBUTTON | MK_SHIFT);
    // x goes in the low word and y in the high word: 0x00040003. The edit sits at middle's origin,
    // so the point is the same in both.
    EXPECT_EQ(seen.lParam, LPARAM(MAKELONG(3, 4)));
    EXPECT_EQ(seen.hwnd, middle->GetSafeHwnd());
}

TEST(WndTest, CaptureIsHeldByOneWindow)
{
    TestWnd a, b;
    a.show();
    b.show();
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &a);
    EXPECT_EQ(b.SetCapture(), &a);
    EXPECT_EQ(CWnd::GetCapture(), &b);
    EXPECT_TRUE(CWnd::ReleaseCapture());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(CWnd::ReleaseCapture());
    {
        // Destroyed at the end of the block while holding the capture, which must not leave a
        // dangling pointer behind.
        TestWnd gone;
        gone.show();
        gone.SetCapture();
    }
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(WndTest, CaretInvertsWhatLiesUnderIt)
{
    TestWnd wnd;
    wnd.resize(40, 30);
    // A solid white background makes the inverted pixels exactly black.
    wnd.setAutoFillBackground(true);
    QPalette palette = wnd.palette();
    palette.setColor(QPalette::Window, Qt::white);
    wnd.setPalette(palette);
    wnd.show();

    // At (5, 6) a 2 by 10 caret covers x 5 to 6 and y 6 to 15, so (6, 15) is its last pixel and
    // (7, 6) lies just outside.
    wnd.CreateSolidCaret(2, 10);
    CWnd::SetCaretPos(LxPoint(5, 6));
    EXPECT_EQ(CWnd::GetCaretPos(), LxPoint(5, 6));
    auto pixel = [&](int x, int y) { return wnd.grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(pixel(5, 6), QColor(Qt::white));  // a new caret is hidden
    wnd.ShowCaret();
    EXPECT_EQ(pixel(5, 6), QColor(Qt::black));
    EXPECT_EQ(pixel(6, 15), QColor(Qt::black));
    EXPECT_EQ(pixel(7, 6), QColor(Qt::white));
    // Hides add up: after two of them the first show leaves the caret hidden and the second brings
    // it back.
    wnd.HideCaret();
    wnd.HideCaret();
    wnd.ShowCaret();
    EXPECT_EQ(pixel(5, 6), QColor(Qt::white));  // hidden twice, shown once
    wnd.ShowCaret();
    EXPECT_EQ(pixel(5, 6), QColor(Qt::black));

    TestWnd other;
    other.HideCaret();  // not the owner: no effect
    EXPECT_EQ(pixel(5, 6), QColor(Qt::black));
    CWnd::DestroyCaret();
    EXPECT_EQ(CWnd::CaretWidget(), nullptr);
    EXPECT_EQ(pixel(5, 6), QColor(Qt::white));
}

} // namespace
