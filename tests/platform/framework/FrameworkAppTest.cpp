// An application as the program builds one: a single-document template, a frame with a 1 x 2
// splitter of a scroll view and a second view, a test menu and accelerators.
#include "common/GoldenImage.h"
#include "common/MessageRecorder.h"
#include "platform/LxAcceleratorTable.h"
#include "resources/CnStringIds.h"

#include "platform/Archive.h"
#include "platform/LxBrush.h"
#include "platform/LxControlId.h"
#include "platform/LxDC.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxPen.h"
#include "platform/LxResources.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/FormView.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/SingleDocTemplate.h"
#include "platform/framework/SplitterWnd.h"
#include "platform/framework/WinApp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QFileInfo>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One id names the string, the menu and the accelerator table, because the template and the frame
// look all three up under the same number.
constexpr UINT kResource = 9000;
// The first four commands have a handler in one class each: view, document, frame, application.
// kUnhandled has none, kChecked to kRemoved have update handlers but no command handler, and
// kEveryone is handled by all four classes.
constexpr UINT kViewCommand = 9101, kDocCommand = 9102, kFrameCommand = 9103, kAppCommand = 9104,
               kUnhandled = 9105, kChecked = 9106, kRadio = 9107, kRetitled = 9108, kRemoved = 9109,
               kEveryone = 9110;
constexpr UINT kThreadMessage = WM_APP + 40;

// Handlers append a word here as they run, so the order of the entries is the order of routing.
// SetUp clears it for each test.
std::vector<std::string> g_log;

// The test's menu, accelerators and strings in front of the program's resources.
class FrameworkResources : public LxResourceSource {
public:
    // The base source is borrowed, not owned, and may be null; ids the test does not define are
    // passed on to it.
    explicit FrameworkResources(const LxResourceSource* base) : m_base(base) {}

    bool String(UINT id, QString* out) const override
    {
        // The substrings are cut at the newlines. The third and first make the title "FwNew -
        // FwTitle", the fourth is the file dialog's filter and the fifth its suffix.
        if (id == kResource) {
            *out = QStringLiteral("FwTitle\nFwDoc\nFwNew\nFw Files (*.fwt)\n.fwt\nFw.Doc\nFw Document");
            return true;
        }
        // The part before the newline becomes the command's status tip, the part after it the tool
        // tip.
        if (id == kViewCommand) {
            *out = QStringLiteral("Does the first thing\nFirst");
            return true;
        }
        return m_base && m_base->String(id, out);
    }
    bool Menu(UINT id, LxMenuTemplate* out) const override
    {
        if (id != kResource)
            return m_base && m_base->Menu(id, out);
        LxMenuTemplate::Item popup;
        popup.text = QStringLiteral("&Test");
        popup.flags = MF_POPUP;
        // Id 0 marks the separator. That makes eleven rows, the number the menu test counts down
        // from when one item is removed.
        const std::pair<UINT, const char*> items[] = {
            {kViewCommand, "&One\tCtrl+1"}, {kDocCommand, "&Two"}, {kFrameCommand, "T&hree\tF5"},
            {kAppCommand, "&Four"}, {0, ""}, {kUnhandled, "&Nobody"}, {kChecked, "&Checked"},
            {kRadio, "&Radio"}, {kRetitled, "&Old name"}, {kRemoved, "&Removed"}, {kEveryone, "&Everyone"}};
        for (const auto& [cmd, text] : items) {
            LxMenuTemplate::Item item;
            item.id = cmd;
            item.text = QString::fromUtf8(text);
            item.flags = cmd ? 0 : MF_SEPARATOR;
            popup.items.push_back(item);
        }
        out->id = id;
        out->items = {popup};
        return true;
    }
    bool Accelerators(UINT id, LxAcceleratorTable* out) const override
    {
        if (id != kResource)
            return m_base && m_base->Accelerators(id, out);
        out->id = id;
        // Ctrl+1 and F5 are also written in the menu texts, while Ctrl+2 is known from this table
        // alone. FVIRTKEY makes the second field a virtual key code instead of a character.
        out->entries = {{WORD(FVIRTKEY | FCONTROL), WORD('1'), kViewCommand},
                        {WORD(FVIRTKEY | FCONTROL), WORD('2'), kDocCommand},
                        {FVIRTKEY, VK_F5, kFrameCommand}};
        return true;
    }

private:
    const LxResourceSource* m_base;
};

class FwTestDoc : public CDocument {
    DECLARE_DYNCREATE(FwTestDoc)
public:
    DWORD value = 0;
    // The whole file is this one DWORD, so a saved document is four bytes long and anything
    // shorter cannot be read back.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    // Resetting the value here is what lets a test see that a failed open leaves an emptied
    // document, not the old contents.
    void DeleteContents() override { value = 0; }
    // Switched by the tests; the update handler below passes it on to the menu item and to the
    // accelerator's check.
    bool twoEnabled = true;

private:
    void OnTwo() { g_log.push_back("doc-two"); }
    void OnUpdateTwo(CCmdUI* ui) { ui->Enable(twoEnabled); }
    // ON_COMMAND_EX handlers report by their return value. FALSE means "not handled", so the
    // command travels on to the next target; TRUE would end the route here.
    BOOL OnEveryone(UINT) { g_log.push_back("doc"); return FALSE; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(FwTestDoc, CDocument)
BEGIN_MESSAGE_MAP(FwTestDoc, CDocument)
    ON_COMMAND(kDocCommand, OnTwo)
    ON_UPDATE_COMMAND_UI(kDocCommand, OnUpdateTwo)
    ON_COMMAND_EX(kEveryone, OnEveryone)
END_MESSAGE_MAP()

class FwTestScrollView : public CScrollView {
    DECLARE_DYNCREATE(FwTestScrollView)
public:
    FwTestScrollView()
    {
        // Without a frame or scroll bars the viewport is as large as the widget. Resizing to 160 x
        // 120 then gives exact scroll ranges and image sizes on any desktop style.
        setFrameStyle(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void OnInitialUpdate() override
    {
        // The drawing is 400 x 300, a page step 100 x 50 and a line step 10 x 5. The scrolling
        // tests calculate with these numbers, and the sizes are set before the base class runs its
        // own initial update.
        SetScrollSizes(MM_TEXT, LxSize(400, 300), LxSize(100, 50), LxSize(10, 5));
        CScrollView::OnInitialUpdate();
    }

    // A colour ramp across the drawing, then a rectangle that inverts what is under it.
    void OnDraw(LxDC* pDC) override
    {
        // Forty strips, each 10 wide, so a wrong scroll offset shows as a shifted colour. At x =
        // 200 the colour is RGB(127, 64, 128), from 200 * 255 / 400 = 127 in whole numbers.
        for (int x = 0; x < 400; x += 10)
            pDC->FillSolidRect(LxRect(x, 0, x + 10, 300), RGB(x * 255 / 400, 64, 255 - x * 255 / 400));
        // R2_NOT depends on the pixels already there, so the ramp has to be painted first. The
        // mode is set back afterwards to keep later drawing on this DC from inverting too.
        pDC->SetROP2(R2_NOT);
        pDC->Rectangle(LxRect(40, 30, 160, 110));
        pDC->SetROP2(R2_COPYPEN);
    }

private:
    void OnOne() { g_log.push_back("view-one"); }
    BOOL OnEveryone(UINT) { g_log.push_back("view"); return FALSE; }
    // Sets the check mark without calling Enable, which leaves the enabled state to the default
    // rule; the menu test relies on that.
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdateRadio(CCmdUI* ui) { ui->SetRadio(TRUE); }
    void OnUpdateRetitled(CCmdUI* ui) { ui->SetText(QStringLiteral("&New name")); }
    void OnUpdateRemoved(CCmdUI* ui) { ui->RemoveFromMenu(); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(FwTestScrollView, CScrollView)
BEGIN_MESSAGE_MAP(FwTestScrollView, CScrollView)
    ON_COMMAND(kViewCommand, OnOne)
    ON_COMMAND_EX(kEveryone, OnEveryone)
    ON_UPDATE_COMMAND_UI(kChecked, OnUpdateChecked)
    ON_UPDATE_COMMAND_UI(kRadio, OnUpdateRadio)
    ON_UPDATE_COMMAND_UI(kRetitled, OnUpdateRetitled)
    ON_UPDATE_COMMAND_UI(kRemoved, OnUpdateRemoved)
END_MESSAGE_MAP()

class FwTestPaneView : public QWidget, public CView {
    DECLARE_DYNCREATE(FwTestPaneView)
public:
    // One object is both widget and view. QWidget is the first base and so is already constructed
    // when CView receives the pointer.
    FwTestPaneView() : CView(this) {}
    int initialUpdates = 0;
    bool frameShownAtUpdate = false;
    QString titleAtUpdate;
    // Notes the state of the top-level window at the moment of the call, since the order of
    // showing, titling and filling could not be told afterwards.
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        frameShownAtUpdate = window()->isVisible();
        titleAtUpdate = window()->windowTitle();
    }
};
IMPLEMENT_DYNCREATE(FwTestPaneView, CView)

class FwTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(FwTestFrame)
public:
    // Static because the template creates the frame from its runtime class, so a test has no
    // constructor to pass it through. SetUp resets it, as it would otherwise carry over into the
    // next test.
    static inline bool appFirst = false;
    CSplitterWnd* splitter = nullptr;

    // Called while the frame is being created, with the context that ties the new views to the
    // document. Returning FALSE reports that the client area could not be built.
    BOOL OnCreateClient(CCreateContext* pContext) override
    {
        splitter = new CSplitterWnd(this);
        // The grid must exist before a pane can be filled. The || chain stops at the first
        // failure, so no view is created in a splitter that was not set up.
        if (!splitter->CreateStatic(this, 1, 2) ||
            !splitter->CreateView(0, 0, RUNTIME_CLASS(FwTestScrollView), LxSize(200, 150), pContext) ||
            !splitter->CreateView(0, 1, RUNTIME_CLASS(FwTestPaneView), LxSize(100, 150), pContext))
            return FALSE;
        setCentralWidget(splitter);
        return TRUE;
    }

    // The program may route differently: here the application may go first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override
    {
        // When the application's handler returns FALSE the command still takes the normal route,
        // which ends at the application again. kEveryone is then logged by it twice.
        if (appFirst && CWinApp::Instance()->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

private:
    void OnThree() { g_log.push_back("frame-three"); }
    BOOL OnEveryone(UINT) { g_log.push_back("frame"); return FALSE; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(FwTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(FwTestFrame, CFrameWnd)
    ON_COMMAND(kFrameCommand, OnThree)
    ON_COMMAND_EX(kEveryone, OnEveryone)
END_MESSAGE_MAP()

class FwTestApp : public CWinApp {
public:
    // Every count handed to OnIdle, in order of the calls.
    std::vector<LONG> idleCounts;
    LONG idleLimit = 3;
    QThread* threadMessageOn = nullptr;
    WPARAM threadParam = 0;

    // Returning nonzero asks for another call with the next count. With a limit of 3 the counts
    // are 0, 1, 2, 3, the last one returning FALSE; with a limit of 0 there is a single call. The
    // base class does the real idle work, but its result is ignored so that the limit alone
    // decides.
    BOOL OnIdle(LONG lCount) override
    {
        idleCounts.push_back(lCount);
        CWinApp::OnIdle(lCount);
        return lCount < idleLimit;
    }

private:
    void OnFour() { g_log.push_back("app-four"); }
    BOOL OnEveryone(UINT) { g_log.push_back("app"); return FALSE; }
    // Keeps the thread it runs on, so that a test can compare it with the main thread and also use
    // the pointer as a "has arrived" mark.
    void OnThreadMessage(WPARAM w, LPARAM) { threadMessageOn = QThread::currentThread(); threadParam = w; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FwTestApp, CWinApp)
    ON_COMMAND(kAppCommand, OnFour)
    ON_COMMAND_EX(kEveryone, OnEveryone)
    ON_THREAD_MESSAGE(kThreadMessage, OnThreadMessage)
END_MESSAGE_MAP()

bool RunUntil(const std::function<bool()>& done, int ms = 3000)
{
    // Runs the event loop in slices of about 5 ms and tests the condition between them, never
    // inside an event handler. On timeout the condition is asked once more, so the result tells
    // whether it holds now, not whether time ran out.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs events for the full time without a condition. The idle test uses it to show that nothing
// further happens.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class FrameworkAppTest : public testing::Test {
protected:
    // The order matters: the test resources must be in place before the template is used, and the
    // template must be registered before OnFileNew can build document, frame and views from it.
    // The three pointers are then found by walking from the main window to its active view and on
    // to the document.
    void SetUp() override
    {
        g_log.clear();
        FwTestFrame::appFirst = false;
        m_previous = LxResources::SetSource(&m_resources);
        app = std::make_unique<FwTestApp>();
        app->idleLimit = 0;  // quiet unless a test asks
        app->AddDocTemplate(new CSingleDocTemplate(kResource, RUNTIME_CLASS(FwTestDoc), RUNTIME_CLASS(FwTestFrame),
                                                   RUNTIME_CLASS(FwTestScrollView)));
        app->OnFileNew();
        frame = dynamic_cast<FwTestFrame*>(app->GetMainWnd());
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<FwTestScrollView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        doc = dynamic_cast<FwTestDoc*>(view->GetDocument());
        ASSERT_NE(doc, nullptr);
    }

    void TearDown() override
    {
        // The frame goes while the application and the test resources are still there, and the
        // program's source is restored last. A test that loses the frame has to store a new one
        // here, or null, before it ends.
        delete frame;
        app.reset();
        LxResources::SetSource(m_previous);
    }

    // The popup from the test resource is expected as the first entry of the menu bar; an empty
    // bar gives null.
    QMenu* TestMenu() const
    {
        const QList<QAction*> bar = frame->menuBar()->actions();
        return bar.isEmpty() ? nullptr : bar.front()->menu();
    }

    QAction* Command(UINT id) { return frame->Commands().FindAction(id); }

    // Takes the program's source while the fixture is constructed, before SetUp installs this
    // object in its place. As the first member it is also destroyed last, after the application.
    FrameworkResources m_resources{LxResources::Source()};
    const LxResourceSource* m_previous = nullptr;
    std::unique_ptr<FwTestApp> app;
    FwTestFrame* frame = nullptr;
    FwTestScrollView* view = nullptr;
    FwTestDoc* doc = nullptr;
};

TEST_F(FrameworkAppTest, TemplateBuildsTheFrameWithItsSplitterAndViews)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("FwNew - FwTitle"));
    EXPECT_EQ(doc->GetDocTemplate()->GetDocuments(), std::vector<CDocument*>{doc});
    CSplitterWnd* splitter = frame->splitter;
    // Compared as CWnd because GetPane returns the window side of the view, which need not have
    // the same address as its widget side.
    EXPECT_EQ(splitter->GetPane(0, 0), static_cast<CWnd*>(view));
    auto* pane = dynamic_cast<FwTestPaneView*>(splitter->GetPane(0, 1));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetDocument(), doc);
    EXPECT_EQ(pane->initialUpdates, 1);
    // The frame was shown, with its title, before its views filled.
    EXPECT_TRUE(pane->frameShownAtUpdate);
    EXPECT_EQ(pane->titleAtUpdate, QStringLiteral("FwNew - FwTitle"));
    EXPECT_EQ(doc->GetViewList().size(), 2u);
    EXPECT_EQ(view->GetParentFrame(), frame);
    // Row 1 and column 2 lie just past a 1 x 2 grid; together with the negative row they show that
    // a bad index gives null.
    EXPECT_EQ(splitter->GetPane(1, 0), nullptr);
    EXPECT_EQ(splitter->GetPane(0, 2), nullptr);
    EXPECT_EQ(splitter->GetPane(-1, 0), nullptr);
    // A taken pane, a class that is no window, a second set-up: refused.
    CCreateContext context;
    EXPECT_FALSE(splitter->CreateView(0, 1, RUNTIME_CLASS(FwTestPaneView), LxSize(), &context));
    EXPECT_FALSE(splitter->CreateView(0, 5, RUNTIME_CLASS(FwTestPaneView), LxSize(), &context));
    EXPECT_FALSE(splitter->CreateStatic(frame, 1, 1));
    CSplitterWnd fresh;
    // Zero rows and seventeen columns are both out of range. A refused call leaves the splitter
    // untouched, so the 2 x 2 set-up that follows still succeeds.
    EXPECT_FALSE(fresh.CreateStatic(nullptr, 0, 1));
    EXPECT_FALSE(fresh.CreateStatic(nullptr, 1, 17));
    EXPECT_TRUE(fresh.CreateStatic(nullptr, 2, 2));
    EXPECT_FALSE(fresh.CreateView(0, 0, RUNTIME_CLASS(FwTestDoc), LxSize(), &context));
    EXPECT_TRUE(fresh.CreateView(1, 1, RUNTIME_CLASS(FwTestPaneView), LxSize(), &context));
    EXPECT_NE(fresh.GetPane(1, 1), nullptr);
    // Pane ids count sixteen columns to a row from 0xE900: row 1, column 1 is 0xE900 + 1 * 16 + 1
    // = 0xE911.
    EXPECT_EQ(fresh.GetPane(1, 1)->GetDlgCtrlID(), 0xE911);

    // A pane's view that goes takes its routing and its document entry with it.
    delete view;
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    EXPECT_EQ(splitter->GetPane(0, 0), nullptr);
    EXPECT_EQ(doc->GetViewList().size(), 1u);
    // The frame still handles its own command without an active view, while the view's command no
    // longer finds a handler and SendMessage returns zero.
    EXPECT_TRUE(frame->SendMessage(WM_COMMAND, kFrameCommand, 0));
    EXPECT_FALSE(frame->SendMessage(WM_COMMAND, kViewCommand, 0));
}

TEST_F(FrameworkAppTest, MenuItemAndAcceleratorReachOneHandler)
{
    QAction* one = Command(kViewCommand);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(TestMenu(), nullptr);
    // The menu holds the very action that the command table returns, so enabling or renaming it in
    // one place shows in the other.
    EXPECT_TRUE(TestMenu()->actions().contains(one));
    EXPECT_EQ(one->text(), QStringLiteral("&One\tCtrl+1"));
    EXPECT_EQ(one->statusTip(), QStringLiteral("Does the first thing"));
    EXPECT_EQ(one->toolTip(), QStringLiteral("First"));

    // Three ways in are tried in turn: triggering the action, Ctrl+1 and F5. The first two reach
    // the view and the third the frame, which gives the three log entries expected below.
    one->trigger();
    frame->show();
    view->viewport()->setFocus();
    QKeyEvent ctrl1(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    QApplication::sendEvent(view->viewport(), &ctrl1);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &f5);
    // The same key without Ctrl matches no accelerator entry and must add nothing to the log.
    QKeyEvent plain1(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(view->viewport(), &plain1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"view-one", "view-one", "frame-three"}));

    // The key of a command its update handler disables does nothing.
    g_log.clear();
    QKeyEvent ctrl2(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
    // Ctrl+2 is sent twice, first disabled and then enabled. A single "doc-two" in the log proves
    // that the first press was dropped.
    doc->twoEnabled = false;
    QApplication::sendEvent(view->viewport(), &ctrl2);
    doc->twoEnabled = true;
    QApplication::sendEvent(view->viewport(), &ctrl2);
    EXPECT_EQ(g_log, std::vector<std::string>{"doc-two"});
}

TEST_F(FrameworkAppTest, RoutingRunsViewDocumentFrameApplication)
{
    // SendMessage returns nonzero when some target handled the command, so each of these ids
    // proves one stop on the route.
    for (UINT id : {kViewCommand, kDocCommand, kFrameCommand, kAppCommand})
        EXPECT_TRUE(frame->SendMessage(WM_COMMAND, id, 0)) << id;
    EXPECT_FALSE(frame->SendMessage(WM_COMMAND, kUnhandled, 0));
    // As each handler returns FALSE, the command passes through all four targets and the log shows
    // their order.
    frame->SendMessage(WM_COMMAND, kEveryone, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"view-one", "doc-two", "frame-three", "app-four", "view", "doc",
                                               "frame", "app"}));

    g_log.clear();
    FwTestFrame::appFirst = true;
    frame->SendMessage(WM_COMMAND, kEveryone, 0);
    // The leading "app" comes from the frame's override, the last one from the end of the normal
    // route.
    EXPECT_EQ(g_log, (std::vector<std::string>{"app", "view", "doc", "frame", "app"}));
}

TEST_F(FrameworkAppTest, MenuUpdatePassDisablesUnhandledAndRunsUpdateHandlers)
{
    QMenu* menu = TestMenu();
    ASSERT_NE(menu, nullptr);
    // Emitting the signal by hand runs the update pass without opening a popup, which would need a
    // window system and a user to close it.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(Command(kUnhandled)->isEnabled());
    for (UINT id : {kViewCommand, kDocCommand, kFrameCommand, kAppCommand})
        EXPECT_TRUE(Command(id)->isEnabled()) << id;
    // An update handler that does not enable leaves it to whether a command handler exists.
    EXPECT_FALSE(Command(kChecked)->isEnabled());
    EXPECT_TRUE(Command(kChecked)->isChecked());
    EXPECT_TRUE(Command(kRadio)->isChecked());
    // SetRadio is told from SetCheck by the action group: both leave the action checked, but a
    // radio item is also put into a group.
    ASSERT_NE(Command(kRadio)->actionGroup(), nullptr);
    EXPECT_EQ(Command(kRetitled)->text(), QStringLiteral("&New name"));
    EXPECT_FALSE(menu->actions().contains(Command(kRemoved)));
    // Eleven rows less the removed one; the separator counts as an action.
    EXPECT_EQ(menu->actions().size(), 10);

    // A handled command its update handler disables is greyed, and a menu or accelerator
    // command for it (no control) is dropped.
    doc->twoEnabled = false;
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(Command(kDocCommand)->isEnabled());
    // The result is still nonzero for a disabled command: it counts as dealt with, although the
    // empty log shows that the handler did not run.
    EXPECT_TRUE(frame->SendMessage(WM_COMMAND, kDocCommand, 0));
    EXPECT_TRUE(g_log.empty());
    doc->twoEnabled = true;
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(Command(kDocCommand)->isEnabled());
}

TEST_F(FrameworkAppTest, IdleCountsRunUntilFalseAndRestartAfterInput)
{
    // No events have run since SetUp, so the list is still empty and the limit can be raised in
    // time for the first pass.
    app->idleLimit = 3;
    ASSERT_TRUE(RunUntil([&] { return app->idleCounts.size() >= 4; }));
    // Waiting on after the fourth count catches a fifth call, which the wait above could not
    // notice.
    RunFor(30);
    EXPECT_EQ(app->idleCounts, (std::vector<LONG>{0, 1, 2, 3}));

    app->idleCounts.clear();
    // Shift alone triggers no command. It shows that plain input is enough to start the counts
    // again from 0.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &key);
    ASSERT_TRUE(RunUntil([&] { return app->idleCounts.size() >= 4; }));
    RunFor(30);
    EXPECT_EQ(app->idleCounts, (std::vector<LONG>{0, 1, 2, 3}));
}

TEST_F(FrameworkAppTest, IdleUpdatesToolbarCommandsAndTheDelayedTitle)
{
    QToolBar* bar = frame->addToolBar(QStringLiteral("Test"));
    bar->addAction(frame->Commands().Action(kUnhandled));
    bar->addAction(frame->Commands().Action(kViewCommand));
    bar->show();  // added to a frame already shown
    // A new title reaches the window with the next idle pass, not at once. The next two checks
    // therefore expect the old title and a toolbar button that is still enabled.
    doc->SetTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("FwNew - FwTitle"));
    EXPECT_TRUE(Command(kUnhandled)->isEnabled());

    app->idleLimit = 1;
    // OnIdle notes its count before the base class does the work, but the condition is tested
    // between event slices, so that work is finished when the wait ends.
    ASSERT_TRUE(RunUntil([&] { return !app->idleCounts.empty(); }));
    EXPECT_FALSE(Command(kUnhandled)->isEnabled());
    EXPECT_TRUE(Command(kViewCommand)->isEnabled());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Renamed - FwTitle"));
}

TEST_F(FrameworkAppTest, StatusBarShowsPromptsThenTheIdleText)
{
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("For Help, press F1"));
    QStatusTipEvent hover(Command(kViewCommand)->statusTip());
    QApplication::sendEvent(frame, &hover);
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("Does the first thing"));
    // Qt sends an empty status tip when the pointer leaves an item; the frame answers it by
    // returning to its idle text.
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(frame, &leave);
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("For Help, press F1"));
}

TEST_F(FrameworkAppTest, ThreadMessagesReachTheApplicationOnItsThread)
{
    // The poster has ended before the loop starts, so the message must have been queued and cannot
    // have been handled on the sending thread.
    std::thread poster([] { CWinApp::PostThreadMessage(kThreadMessage, 77, 0); });
    poster.join();
    ASSERT_TRUE(RunUntil([&] { return app->threadMessageOn != nullptr; }));
    EXPECT_EQ(app->threadMessageOn, QThread::currentThread());
    EXPECT_EQ(app->threadParam, 77u);
}

TEST_F(FrameworkAppTest, FilePromptOffersTheTemplatesFilterAndRecentFilesKeepTheirOrder)
{
    LxFileRequest seen;
    // Answers the file dialog in the test's place: it keeps the request and returns false, as if
    // the user had cancelled. It captures a local variable, so the previous handler has to be put
    // back before the test returns.
    LxFilePrompt::Handler previous = LxFilePrompt::SetHandler([&](LxFileRequest& r) {
        seen = r;
        return false;
    });
    QString name;
    EXPECT_FALSE(app->GetDocManager()->DoPromptFileName(name, 0, TRUE, nullptr));
    LxFilePrompt::SetHandler(previous);
    EXPECT_TRUE(seen.open);
    // The filter comes from the template's string with a general entry added after it, and the
    // suffix loses its leading dot.
    EXPECT_EQ(seen.filters, (QStringList{QStringLiteral("Fw Files (*.fwt)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(seen.defaultSuffix, QStringLiteral("fwt"));

    CDocManager* manager = app->GetDocManager();
    manager->LoadRecentFileList(3);
    // The list holds three and the newest comes first: after a, b, c it is c, b, a; adding a again
    // moves it to the front, giving a, c, b; adding d pushes b out, giving d, a, c.
    for (const char* path : {"/tmp/a.fwt", "/tmp/b.fwt", "/tmp/c.fwt", "/tmp/a.fwt", "/tmp/d.fwt"})
        app->AddToRecentFileList(QString::fromUtf8(path));
    const QStringList expected{QStringLiteral("/tmp/d.fwt"), QStringLiteral("/tmp/a.fwt"), QStringLiteral("/tmp/c.fwt")};
    EXPECT_EQ(manager->GetRecentFiles(), expected);
    manager->SaveRecentFileList();
    // A second manager starts empty, so an equal list can only have come from what the first one
    // saved.
    CDocManager reread;
    reread.LoadRecentFileList(3);
    EXPECT_EQ(reread.GetRecentFiles(), expected);
    // A recent file that is gone is reported and leaves the list; the command reaches the
    // application through the frame.
    MessageRecorder messages;
    // This command opens the second recent entry, /tmp/a.fwt, so the check needs that file to be
    // absent. The result is nonzero although opening fails, since the command was handled.
    EXPECT_TRUE(frame->SendMessage(WM_COMMAND, 57617, 0));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToOpen});
    EXPECT_EQ(manager->GetRecentFiles(), (QStringList{QStringLiteral("/tmp/d.fwt"), QStringLiteral("/tmp/c.fwt")}));
}

TEST_F(FrameworkAppTest, DocumentsSaveAndOpenThroughTheTemplate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.fwt"));
    doc->value = 0x12345678;
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->OnSaveDocument(path));
    EXPECT_FALSE(doc->IsModified());

    // Differs from the saved value, so the number checked after opening must have been read from
    // the file.
    doc->value = 7;
    // The single document and its frame are reused for the file.
    EXPECT_EQ(app->OpenDocumentFile(path), doc);
    EXPECT_EQ(doc->value, 0x12345678u);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(app->GetMainWnd(), static_cast<CWnd*>(frame));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("saved.fwt - FwTitle"));
    EXPECT_EQ(app->GetDocManager()->GetRecentFiles().value(0), path);
    // The same path again is the open document itself.
    EXPECT_EQ(app->OpenDocumentFile(path), doc);

    // A short file and a folder that does not exist are reported; the old file stays.
    const QString shortFile = dir.filePath(QStringLiteral("short.fwt"));
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two bytes cannot fill the DWORD that Serialize reads, so the archive fails in the middle of
    // loading.
    f.write("ab", 2);
    f.close();
    MessageRecorder messages;
    EXPECT_FALSE(doc->OnOpenDocument(shortFile));
    // The contents are cleared before the file is read, and a failed read does not bring the
    // earlier value back.
    EXPECT_EQ(doc->value, 0u);
    EXPECT_FALSE(doc->OnSaveDocument(dir.filePath(QStringLiteral("none/x.fwt"))));
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{CnStr::FailedToOpen, CnStr::FailedToSave}));
    // One DWORD: the failed open and save have neither shortened nor extended the first file.
    EXPECT_EQ(QFileInfo(path).size(), 4);
}

TEST_F(FrameworkAppTest, ClosingTheDocumentTakesItsFrameAndANewOneComesBack)
{
    // Fetched beforehand because the document is gone after OnCloseDocument, while the template
    // lives on and can be asked for its list. The QPointer turns null by itself when the frame is
    // destroyed.
    CDocTemplate* docTemplate = doc->GetDocTemplate();
    QPointer<QWidget> oldFrame(frame);
    doc->OnCloseDocument();
    doc = nullptr;
    EXPECT_TRUE(docTemplate->GetDocuments().empty());
    EXPECT_EQ(app->GetMainWnd(), nullptr);
    // Closing hides the frame at once but leaves it alive, as the call may come from one of its
    // own handlers.
    EXPECT_FALSE(oldFrame->isVisible());
    // The frame goes once the handler that closed it has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event loop runs here, so the deferred deletion had to be delivered by hand before this
    // could hold.
    EXPECT_TRUE(oldFrame.isNull());

    app->OnFileNew();
    // Replaces the pointer to the destroyed frame; TearDown deletes whatever is stored here.
    frame = dynamic_cast<FwTestFrame*>(app->GetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(docTemplate->GetDocuments().size(), 1u);
    EXPECT_TRUE(frame->SendMessage(WM_COMMAND, kDocCommand, 0));
    EXPECT_EQ(g_log, std::vector<std::string>{"doc-two"});
}

TEST(FormViewTest, TheFormScrollsAndFindsItsControls)
{
    CFormView view(362);
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(100, 80);
    view.show();
    auto* form = new QWidget;
    form->setFixedSize(300, 200);
    auto* edit = new QLineEdit(form);
    // GetDlgItem finds controls by this id, so it is set before the form is handed over.
    LxControlId::Set(edit, 1001);
    view.SetForm(form);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetTemplateID(), 362u);
    EXPECT_EQ(view.GetDlgItem(1001), edit);
    EXPECT_EQ(view.GetDlgItem(1002), nullptr);
    // The scroll range is taken from the form's own size.
    EXPECT_EQ(view.GetTotalSize(), LxSize(300, 200));
    view.ScrollToPosition(LxPoint(50, 40));
    // Scrolling moves the form the opposite way inside the viewport.
    EXPECT_EQ(form->pos(), QPoint(-50, -40));
    view.ScrollToPosition(LxPoint(900, 900));
    // Clamped to the form's size less the view's: 300 - 100 = 200 and 200 - 80 = 120.
    EXPECT_EQ(form->pos(), QPoint(-200, -120));
}

TEST_F(FrameworkAppTest, ScrollViewPaintsThroughItsBackBuffer)
{
    // The golden image fixes both size and offset. The offset 25, 12 is no multiple of the 10 wide
    // strips, so strip edges fall inside the picture's left border.
    view->resize(160, 120);
    view->ScrollToPosition(LxPoint(25, 12));
    EXPECT_EQ(view->GetScrollPosition(), LxPoint(25, 12));
    const QImage painted = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(GoldenImage::Matches(painted, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("ScrollViewRaster")));
    // The invalid rectangle alone gives the same pixels as the whole view.
    const QImage part = view->RenderClientRect(QRect(30, 20, 50, 40));
    // The part is drawn on its own and compared with the same rectangle cut from the full picture,
    // which would reveal a wrong origin or clip in the smaller buffer.
    EXPECT_EQ(part, painted.copy(30, 20, 50, 40));
}

TEST_F(FrameworkAppTest, ScrollingByCodeStaysInRange)
{
    view->resize(160, 120);  // scrolls over 240 x 180
    struct Case {
        UINT code;
        UINT pos;
        BOOL moved;
        LxPoint after;
    };
    // The low byte of the code is the horizontal action, the high byte the vertical one, and 0xFF
    // leaves that axis alone. Each row starts where the one before ended: 10 by a line, 50 by a
    // page, then the far corner, where a further step moves nothing and returns FALSE. The thumb
    // goes straight to 7, and a line up from 180 gives 175.
    const Case cases[] = {
        {MAKEWORD(SB_LINEDOWN, 0xFF), 0, TRUE, {10, 0}},
        {MAKEWORD(0xFF, SB_PAGEDOWN), 0, TRUE, {10, 50}},
        {MAKEWORD(SB_BOTTOM, SB_BOTTOM), 0, TRUE, {240, 180}},
        {MAKEWORD(SB_LINEDOWN, SB_PAGEDOWN), 0, FALSE, {240, 180}},
        {MAKEWORD(SB_THUMBTRACK, 0xFF), 7, TRUE, {7, 180}},
        {MAKEWORD(SB_TOP, SB_LINEUP), 0, TRUE, {0, 175}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->OnScroll(c.code, c.pos), c.moved) << c.code;
        EXPECT_EQ(view->GetScrollPosition(), c.after) << c.code;
    }
    // The position is x = 0, so a step left is impossible and one to the right is possible. FALSE
    // as the second argument asks without scrolling.
    EXPECT_FALSE(view->OnScrollBy(LxSize(-5, 0), FALSE));
    EXPECT_TRUE(view->OnScrollBy(LxSize(5, 0), FALSE));
    EXPECT_EQ(view->GetScrollPosition(), LxPoint(0, 175));  // only asked
}

TEST(FrameworkBadInput, MissingResourcesGiveNoDocumentAndNoCrash)
{
    // A bare application without the fixture, so the test's resource source is not installed and
    // id 9999 finds no string, menu or accelerators.
    CWinApp app;
    auto* absent = new CSingleDocTemplate(9999, RUNTIME_CLASS(FwTestDoc), RUNTIME_CLASS(FwTestFrame),
                                          RUNTIME_CLASS(FwTestScrollView));
    app.AddDocTemplate(absent);
    QString text;
    EXPECT_FALSE(absent->GetDocString(text, CDocTemplate::windowTitle));
    EXPECT_EQ(absent->OpenDocumentFile(QString()), nullptr);  // no menu: no frame
    EXPECT_TRUE(absent->GetDocuments().empty());
    EXPECT_EQ(app.GetMainWnd(), nullptr);

    // A frame class stands where the document class belongs. The object it creates is no
    // CDocument, so the template gives null instead of a document.
    CSingleDocTemplate notADocument(kResource, RUNTIME_CLASS(FwTestFrame), RUNTIME_CLASS(FwTestFrame), nullptr);
    EXPECT_EQ(notADocument.CreateNewDocument(), nullptr);
    CFrameWnd frame;
    EXPECT_FALSE(frame.LoadFrame(9999));
    EXPECT_FALSE(frame.Commands().LoadAccelerators(9999));
    // Action gives a usable object even for an id without a string; its tip is simply empty.
    EXPECT_EQ(frame.Commands().Action(9998)->statusTip(), QString());
}

} // namespace
