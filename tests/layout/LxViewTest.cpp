// The layout view in a frame's splitter pane, driven as a user drives it: mapping and zoom,
// clicks, drags and double clicks, keys, object commands, cell editing and painted grabs.
#include "ObjectTestSupport.h"
#include "ShapeTestObject.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "common/BoundPassingLines.h"
#include "common/GoldenImage.h"
#include "common/MessageRecorder.h"
#include "common/TestResourceLibrary.h"
#include "common/MetafileWriter.h"
#include "graphics/BitmapObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "layout/LayoutSheet.h"
#include "layout/LxTool.h"
#include "layout/LxView.h"
#include "layout/LxViewHooks.h"
#include "layout/UserProfile.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "printing/LxFamilyHooks.h"
#include "printer/LXPrinter.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/SplitterWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/LxPackedDib.h"
#include "text/TextObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr UINT kEnabledByA = 36001, kNobody = 36002, kRadio = 36003;

// The second pane of the splitter.
class OtherPane : public QWidget, public CView {
    DECLARE_DYNCREATE(OtherPane)
public:
    OtherPane() : CView(this) {}
};
IMPLEMENT_DYNCREATE(OtherPane, CView)

// A frame that keeps every command nobody else handled.
class RecordingFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override
    {
        if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (nCode != CN_COMMAND || pHandlerInfo)
            return FALSE;
        commands.push_back(nID);
        return TRUE;
    }
};

// An object that handles a command of the object range and answers its update.
class CommandObj : public CLxObj {
public:
    CommandObj(const RECT& rect, bool enable, bool radio) : CLxObj(rect), m_enable(enable), m_radio(radio) {}
    int handled = 0;

private:
    void OnCommand36001() { ++handled; }
    void OnUpdate36001(CCmdUI* ui) { ui->Enable(m_enable); }
    void OnUpdateRadio(CCmdUI* ui) { ui->SetRadio(m_radio); }
    bool m_enable;
    bool m_radio;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandObj, CLxObj)
    ON_COMMAND(kEnabledByA, OnCommand36001)
    ON_UPDATE_COMMAND_UI(kEnabledByA, OnUpdate36001)
    ON_UPDATE_COMMAND_UI(kRadio, OnUpdateRadio)
END_MESSAGE_MAP()

// An object whose content is smaller than its frame.
class ShrinkingObj : public CLxObj {
public:
    using CLxObj::CLxObj;
    int Query(int code, intptr_t param, void* out) override
    {
        if (code == LxQuery::DisplayRect && out) {
            *static_cast<RECT*>(out) = RECT(m_rect.left, m_rect.top, m_rect.left + 200, m_rect.top + 100);
            return 1;
        }
        return CLxObj::Query(code, param, out);
    }
};

// A command-update record that remembers what it was told.
class ProbeUI : public CCmdUI {
public:
    explicit ProbeUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on; m_bEnableChanged = TRUE; }
    void SetRadio(BOOL on) override { radio = on; }
    void SetCheck(int check) override { checked = check; }
    int enabled = -1;
    int radio = -1;
    int checked = -1;
};

class LxViewTest : public testing::Test, protected PrinterModelsInUse {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        m_profile = GetUserProfile();
        GetUserProfile().ViewZoom = 1000;
        GetUserProfile().BkgrColor = int32_t(RGB(0xC0, 0xC8, 0xD0));
        m_keys = LxKeyboardState::SetHandler([this] { return m_modifiers; });
        m_previousHooks = LxViewHooks::Install(&m_hooks);
        CLxTool::s_nCurrentType = LxToolType::Select;
        app = std::make_unique<CWinApp>(QStringLiteral("ViewTest"));
        doc = std::make_unique<CLxDoc>();
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        // A 100 x 50 mm label without margins, portrait.
        CLayoutSheet* sheet = doc->GetCurrentSheet();
        sheet->orientation = 1;
        sheet->width = 2835;
        sheet->height = 1417;
        sheet->margins = RECT(0, 0, 0, 0);
        sheet->autoLength = 0;

        frame = new RecordingFrame;
        app->m_pMainWnd = frame;
        auto* splitter = new CSplitterWnd(frame);
        ASSERT_TRUE(splitter->CreateStatic(frame, 1, 2));
        CCreateContext context;
        context.m_pCurrentDoc = doc.get();
        ASSERT_TRUE(splitter->CreateView(0, 0, RUNTIME_CLASS(CLxView), LxSize(640, 400), &context));
        ASSERT_TRUE(splitter->CreateView(0, 1, RUNTIME_CLASS(OtherPane), LxSize(100, 400), &context));
        frame->setCentralWidget(splitter);
        view = dynamic_cast<CLxView*>(splitter->GetPane(0, 0));
        ASSERT_NE(view, nullptr);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        frame->resize(800, 500);
        splitter->setSizes({660, 140});
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->InitialUpdateFrame(doc.get(), TRUE);
        frame->SetActiveView(view);
        ASSERT_TRUE(view->m_bActive);
        view->ScrollToPosition(LxPoint(0, 0));
    }

    void TearDown() override
    {
        if (view)
            view->ReleaseToolCapture();
        CLxTool::s_nCurrentType = LxToolType::Select;
        delete frame;
        doc.reset();
        app.reset();
        LxKeyboardState::SetHandler(m_keys);
        LxViewHooks::Install(m_previousHooks);
        GetUserProfile() = m_profile;
    }

    CLxObj* AddRect(const RECT& rect)
    {
        auto* obj = new CRectObj(rect);
        doc->AddObject(obj, FALSE);
        return obj;
    }
    CTextObj* AddText(const RECT& rect)
    {
        auto* obj = new CTextObj(rect);
        doc->AddObject(obj, FALSE);
        return obj;
    }
    QPoint ClientOf(const POINT& layout) const
    {
        const POINT p = view->LayoutToDevice(layout);
        return QPoint(p.x, p.y);
    }
    RECT Label() const
    {
        RECT label;
        doc->GetSheetRects(nullptr, &label, TRUE);
        return label;
    }
    std::vector<CLxObj*> Selection() const
    {
        return std::vector<CLxObj*>(view->m_selection.begin(), view->m_selection.end());
    }
    void Click(const POINT& layout, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, ClientOf(layout));
    }
    void DoubleClickAt(const QPoint& client)
    {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, client);
        QTest::qWait(20);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_modifiers = modifiers;
        QTest::keyClick(view, Qt::Key(key), modifiers);
        m_modifiers = Qt::NoModifier;
        // Keys of the key table reach the main window as posted commands.
        QCoreApplication::processEvents();
    }
    std::vector<UINT> TakeCommands()
    {
        QTest::qWait(20);
        return std::exchange(frame->commands, {});
    }

    TestResourceLibrary m_resources;
    CUserProfile m_profile;
    LxKeyboardState::Handler m_keys;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CLxDoc> doc;
    RecordingFrame* frame = nullptr;
    CLxView* view = nullptr;
    // The families' answers, but the print set-up goes on to the recording frame.
    struct ViewHooks : LxFamilyHooks {
        BOOL RunPrintSetup(CLxDoc*, UINT, QWidget*) override { return FALSE; }
    } m_hooks;
    LxViewHooks* m_previousHooks = nullptr;
};

TEST_F(LxViewTest, MappingFollowsZoomAndScrollAndKeepsTheOriginOnZoomChanges)
{
    // 720 units are 96 pixels; layout (0, 0) at client (72, 48).
    EXPECT_EQ(view->LayoutToDevice(POINT(0, 0)), POINT(72, 48));
    EXPECT_EQ(view->LayoutToDevice(POINT(720, 720)), POINT(168, 144));
    EXPECT_EQ(view->DeviceToLayout(POINT(168, 144)), POINT(720, 720));
    EXPECT_EQ(view->LayoutToDeviceRect(RECT(720, 720, 0, 0)), RECT(72, 48, 168, 144));
    EXPECT_EQ(view->m_nToleranceX, 38);
    // A 100 x 50 mm label still scrolls over an A4 width plus the margin.
    EXPECT_EQ(view->GetTotalSize().cx, 794 + 72);

    // Zoom 1 is the document's 1:1 size; 0 and -1 fit.
    EXPECT_EQ(view->ResolveZoom(1), doc->GetZoomFactorForPrinter());
    EXPECT_EQ(view->ResolveZoom(0), view->ResolveZoom(-1));
    EXPECT_GT(view->ResolveZoom(-1), 1000) << "a small label fits larger than life";

    // A zoom change keeps the origin where it was on the screen.
    view->ScrollToPosition(LxPoint(100, 40));
    const POINT before = view->LayoutToDevice(POINT(0, 0));
    EXPECT_EQ(before, POINT(72 - 100, 48 - 40));
    view->SetZoom(2000);
    EXPECT_EQ(view->LayoutToDevice(POINT(0, 0)), before);
    EXPECT_EQ(view->LayoutToDevice(POINT(720, 0)).x, before.x + 192);
    EXPECT_EQ(view->m_nToleranceX, 19);

    // In fit mode the whole label shows inside the client area.
    view->SetZoom(-1);
    RECT label = view->LayoutToDeviceRect(Label());
    const RECT client = view->GetClientRect();
    EXPECT_TRUE(client.PtInRect(label.TopLeft()));
    EXPECT_LE(label.right, client.right);
    EXPECT_LE(label.bottom, client.bottom);
}

TEST_F(LxViewTest, ClicksSelectTheTopmostObjectAndModifiersAdd)
{
    CLxObj* below = AddRect(RECT(720, 360, 1800, 1080));
    CLxObj* above = AddText(RECT(1440, 720, 2520, 1260));
    const POINT overlap(1600, 900), belowOnly(900, 500), aboveOnly(2300, 1200), paper(300, 1300);

    Click(overlap);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{above});
    // A selected object under the point is hit before the topmost one.
    Click(belowOnly);
    Click(overlap);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{below});
    Click(aboveOnly, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (std::vector<CLxObj*>{below, above}));
    Click(paper, Qt::ShiftModifier);
    EXPECT_EQ(Selection().size(), 2u);
    Click(paper);
    EXPECT_TRUE(Selection().empty());
    Click(belowOnly);
    Click(aboveOnly, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<CLxObj*>{below, above}));

    // A click in an inactive view makes it the frame's active view first, and then counts.
    frame->SetActiveView(nullptr);
    EXPECT_FALSE(view->m_bActive);
    Click(paper);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->m_bActive);
    EXPECT_TRUE(Selection().empty());
}

TEST_F(LxViewTest, HoldingTheButtonBelowTheViewportScrollsOnEachTickUntilRelease)
{
    CLxObj* obj = AddRect(RECT(720, 360, 1800, 1080));
    const RECT frameBefore = obj->m_rect;
    view->SetZoom(4000);
    view->ScrollToPosition(LxPoint(0, 0));
    const QPoint start = ClientOf(POINT(900, 500));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_TRUE(view->HasToolCapture());
    const QPoint below(start.x(), view->viewport()->height() + 30);
    QMouseEvent move(QEvent::MouseMove, below, view->viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    const int line = view->verticalScrollBar()->singleStep();
    EXPECT_EQ(line, 16);
    // Two ticks at least (a loaded machine may take longer than 240 ms for them).
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetScrollPosition().y >= 2 * line; }, 3000));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_FALSE(view->HasToolCapture());
    const int scrolled = view->GetScrollPosition().y;
    EXPECT_EQ(scrolled % line, 0) << "line by line";
    QTest::qWait(300);
    EXPECT_EQ(view->GetScrollPosition().y, scrolled);
    // Nothing moves in this program's drag mode.
    EXPECT_EQ(obj->m_rect, frameBefore);
}

TEST_F(LxViewTest, DoubleClicksOnThePageAskForSetupLengthBackgroundOrOutside)
{
    const RECT label = view->LayoutToDeviceRect(Label());
    DoubleClickAt(QPoint(label.right - 1, label.bottom - 1));
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::PageSetup});
    DoubleClickAt(QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::EditBackground});
    DoubleClickAt(QPoint(20, 20));
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::OutsideLabel});

    // Just past the end of an automatic-length label: the length grip.
    doc->GetCurrentSheet()->autoLength = 1;
    const RECT autoLabel = Label();
    const POINT past((autoLabel.left + autoLabel.right) / 2, autoLabel.bottom + 2 * view->m_nToleranceY);
    DoubleClickAt(ClientOf(past));
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::AutoLengthGrip});
}

TEST_F(LxViewTest, TabCyclesWithWrapAndScrollsTheObjectIntoView)
{
    CLxObj* first = AddRect(RECT(100, 100, 400, 400));
    CLxObj* second = AddText(RECT(500, 100, 900, 400));
    // Beyond the client area but inside the scroll area.
    CLxObj* far = AddRect(RECT(4500, 2800, 4800, 3000));

    Key(Qt::Key_Tab);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{first});
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{second});
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{far});
    const RECT shown = view->LayoutToDeviceRect(far->m_rect);
    const RECT client = view->GetClientRect();
    EXPECT_TRUE(client.PtInRect(shown.TopLeft()) && client.PtInRect(shown.BottomRight()));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{first});
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{far});
    // The focus stays with the view.
    EXPECT_TRUE(view->hasFocus());

    // An empty page answers false.
    doc->RemoveObject(first, TRUE);
    doc->RemoveObject(second, TRUE);
    doc->RemoveObject(far, TRUE);
    EXPECT_FALSE(view->SelectAdjacent(CnCmd::NextObject));
}

TEST_F(LxViewTest, KeysPostCommandsScrollAndFitObjects)
{
    Key(Qt::Key_Delete);
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::Delete});
    // "G" of the tools' key table goes to the main window.
    Key(Qt::Key_G);
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{CnCmd::Command33012});

    view->SetZoom(4000);
    view->ScrollToPosition(LxPoint(0, 0));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(view->GetScrollPosition().y, view->verticalScrollBar()->pageStep());
    Key(Qt::Key_End);
    EXPECT_EQ(view->GetScrollPosition().y, view->verticalScrollBar()->maximum());
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view->GetScrollPosition().x, 0);

    // Ctrl+F5: the objects whose content differs take it, in one step 1213.
    auto* shrinking = new ShrinkingObj(RECT(100, 100, 900, 900));
    doc->AddObject(shrinking, FALSE);
    CLxObj* fixed = AddRect(RECT(1000, 100, 1200, 300));
    view->Select(shrinking, FALSE);
    view->Select(fixed, TRUE);
    CUndoManager* undo = doc->GetCurrentUndoManager();
    const int steps = undo->GetStepCount();
    Key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(shrinking->m_rect, RECT(100, 100, 300, 200));
    EXPECT_EQ(fixed->m_rect, RECT(1000, 100, 1200, 300));
    ASSERT_EQ(undo->GetStepCount(), steps + 1);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(1213));
    EXPECT_EQ(undo->GetNewestStep()->records.size(), 1u);
    Key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(undo->GetStepCount(), steps + 1);
}

TEST_F(LxViewTest, GridSnapsFromTheLabelUnlessAltOrASelfSizingStamp)
{
    GetUserProfile().Grid = 1;
    GetUserProfile().GridWidth = 20;
    view->SetZoom(8000);
    view->ScrollToPosition(LxPoint(0, 0));
    const RECT label = Label();
    // At 8 times, one pixel is under one layout unit.
    const POINT client = view->LayoutToDevice(POINT(label.left + 131, label.top + 49));
    const POINT snapped = CLxTool::SnapToGrid(view, client);
    EXPECT_EQ(snapped, POINT(label.left + 140, label.top + 40));
    m_modifiers = Qt::AltModifier;
    POINT unsnapped;
    EXPECT_EQ(CLxTool::SnapToGrid(view, client, &unsnapped), unsnapped);
    EXPECT_NE(unsnapped, snapped);
    m_modifiers = Qt::NoModifier;
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    sheet->media = 10;
    sheet->tapeFlags = 0x200;
    EXPECT_EQ(CLxTool::SnapToGrid(view, client), unsnapped);
}

TEST_F(LxViewTest, ObjectCommandsMergeTheSelectionsAnswers)
{
    auto* enabling = new CommandObj(RECT(100, 100, 400, 400), true, true);
    auto* disabling = new CommandObj(RECT(500, 100, 900, 400), false, false);
    doc->AddObject(enabling, FALSE);
    doc->AddObject(disabling, FALSE);
    view->Select(disabling, FALSE);
    view->Select(enabling, TRUE);

    ProbeUI enable(kEnabledByA);
    EXPECT_TRUE(enable.DoUpdate(view, FALSE));
    EXPECT_EQ(enable.enabled, 1);
    ProbeUI radio(kRadio);
    EXPECT_TRUE(radio.DoUpdate(view, FALSE));
    EXPECT_EQ(radio.radio, 0);
    // In either order.
    view->Select(enabling, FALSE);
    view->Select(disabling, TRUE);
    ProbeUI turned(kRadio);
    turned.DoUpdate(view, FALSE);
    EXPECT_EQ(turned.radio, 0);
    view->Select(enabling, FALSE);
    ProbeUI alone(kRadio);
    alone.DoUpdate(view, FALSE);
    EXPECT_EQ(alone.radio, 1);

    // The command goes to every selected object that handles it.
    view->Select(disabling, TRUE);
    doc->SetModifiedFlag(FALSE);
    view->SendMessage(WM_COMMAND, kEnabledByA, 0);
    EXPECT_EQ(enabling->handled, 1);
    EXPECT_EQ(disabling->handled, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(frame->commands.empty());
    // One no object handles reaches the view and then the frame.
    view->SendMessage(WM_COMMAND, kNobody, 0);
    EXPECT_EQ(frame->commands, std::vector<UINT>{kNobody});
}

TEST_F(LxViewTest, RubberRectangleAndDeselectHints)
{
    CLxObj* obj = AddRect(RECT(100, 100, 200, 200));
    CLxObj* other = AddRect(RECT(300, 100, 400, 200));
    view->SelectInRect(RECT(0, 0, 200, 300), FALSE, FALSE);
    EXPECT_TRUE(Selection().empty()) << "the right edge passes through the corner";
    view->SelectInRect(RECT(0, 0, 300, 200), FALSE, FALSE);
    EXPECT_TRUE(Selection().empty()) << "the bottom edge passes through the corner";
    view->SelectInRect(RECT(150, 0, 300, 300), FALSE, FALSE);
    EXPECT_TRUE(Selection().empty()) << "a part of the object only";
    view->SelectInRect(RECT(0, 0, 201, 201), FALSE, FALSE);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{obj});
    view->SelectInRect(RECT(0, 0, 500, 500), TRUE, TRUE);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{other});

    view->Select(obj, TRUE);
    CLxViewHintObject itself(&view->m_selection);
    doc->UpdateAllViews(nullptr, LxViewHint::Deselect, &itself);
    EXPECT_EQ(Selection().size(), 2u);
    CLxObjList some;
    some.AddTail(obj);
    CLxViewHintObject list(&some);
    doc->UpdateAllViews(nullptr, LxViewHint::Deselect, &list);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{other});
    doc->UpdateAllViews(nullptr, LxViewHint::Deselect, nullptr);
    EXPECT_TRUE(Selection().empty());
}

TEST_F(LxViewTest, CellEditingEndsOnEscapeClicksAndSelections)
{
    auto* table = new CTableObj(RECT(720, 360, 1800, 1080));
    doc->AddObject(table, FALSE);
    CLxObj* other = AddRect(RECT(2000, 360, 2400, 700));
    const POINT inTable(1000, 700), outside(300, 1300);
    const auto enter = [&] {
        view->Select(other, FALSE);
        view->SelectAdjacent(CnCmd::PreviousObject);  // back onto the table
        ASSERT_EQ(CLxTool::s_nCurrentType, LxToolType::CellEdit);
        ASSERT_EQ(view->m_nSelectMode, LxSelectMode::Part);
        ASSERT_EQ(Selection(), std::vector<CLxObj*>{table});
    };
    const auto ended = [&] {
        EXPECT_EQ(CLxTool::s_nCurrentType, LxToolType::Select);
        EXPECT_EQ(view->m_nSelectMode, LxSelectMode::Objects);
    };

    enter();
    // A click inside the table while a cell is edited reaches no tool.
    Click(inTable);
    EXPECT_EQ(CLxTool::s_nCurrentType, LxToolType::CellEdit);
    Key(Qt::Key_Escape);
    ended();
    enter();
    Click(outside);
    ended();
    EXPECT_TRUE(Selection().empty()) << "the click then reached the select tool";
    enter();
    view->Select(nullptr, FALSE);
    ended();
    enter();
    view->Select(other, FALSE);
    ended();
    // And clicks select again.
    Click(inTable);
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{table});
}

// The paper's end follows the objects. When it moves, the "Auto" caption that stood past the
// old end is repainted as well: every pixel that the change alters lies in the next paint.
TEST_F(LxViewTest, AMovedPaperEndRepaintsWhereTheAutoCaptionStood)
{
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kTapePrinter));
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    sheet->printer = &printer;
    sheet->SyncWithPrinter(0);
    sheet->media = 0;
    sheet->orientation = 0;
    sheet->autoLength = 1;
    sheet->width = 340;
    sheet->height = 7200;
    sheet->margins = RECT(28, 57, 28, 57);
    CLxObj* obj = AddRect(RECT(157, 60, 1400, 280));
    doc->SetModifiedFlag(FALSE);
    view->RefreshScrollState();
    view->ScrollToPosition(LxPoint(0, 0));
    QApplication::processEvents();
    const QRect client(QPoint(0, 0), view->viewport()->size());
    const QImage before = view->RenderClientRect(client);

    // The paint that follows the change, by its region.
    struct PaintRegion : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } paints;
    view->viewport()->installEventFilter(&paints);
    // Shorter by a little, as a merged record's text makes it: old and new caption overlap.
    obj->m_rect.right -= 40;
    doc->SetModifiedFlag(TRUE);
    QApplication::processEvents();
    view->viewport()->removeEventFilter(&paints);
    const QImage after = view->RenderClientRect(client);

    int changed = 0, stale = 0;
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            if (!paints.region.contains(QPoint(x, y)))
                ++stale;
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(stale, 0) << "of " << changed << " changed pixels";
    sheet->printer = nullptr;
}

// A page whose drawing passes its bound shows what was drawn before the stop, and the user is
// told once for the layout, after the paint rather than from inside it.
TEST_F(LxViewTest, APageThatStopsDrawingShowsItsStartAndTellsOnceAfterThePaint)
{
    MessageRecorder messages;
    doc->SetTitle(QStringLiteral("A layout too much to draw"));
    auto* first = new CRectObj(RECT(100, 100, 300, 300));
    first->m_brush = LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0};
    doc->AddObject(first, FALSE);
    // Wide lines of as many points as a line may hold, zigzagging over the page: their joins
    // alone pass the bound.
    for (CPolyObj* line : BoundPassingLines(100, 500, 320, 340, RGB(0, 0, 0)))
        doc->AddObject(line, FALSE);
    auto* last = new CRectObj(RECT(400, 100, 600, 300));
    last->m_brush = LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0};
    doc->AddObject(last, FALSE);
    view->RefreshScrollState();
    view->ScrollToPosition(LxPoint(0, 0));
    const QRect client(QPoint(0, 0), view->viewport()->size());

    // The first paint of the layout, before the window's own.
    const QImage shown = view->RenderClientRect(client);
    EXPECT_TRUE(messages.messages.empty());
    QApplication::processEvents();
    EXPECT_EQ(messages.ids(), std::vector<UINT>{UINT(CnStr::DrawingShownInPart)});
    EXPECT_NE(shown.pixel(ClientOf(POINT(200, 200))), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(ClientOf(POINT(500, 200))), qRgb(255, 255, 255));

    // Painted again, the same layout is not told again; another layout is.
    view->RenderClientRect(client);
    QTest::qWait(20);
    EXPECT_EQ(messages.messages.size(), 1u);
    doc->SetTitle(QStringLiteral("Another layout"));
    view->RenderClientRect(client);
    QTest::qWait(20);
    EXPECT_EQ(messages.messages.size(), 2u);
}

// Grabs of the view over a loaded layout with one selected text object.
TEST_F(LxViewTest, GrabsMatchTheGoldenImages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("grab.lbx"));
    {
        // An empty text is saved for its merge field (which this document does not find again).
        FakeMergeField field(QStringLiteral("Name"));
        CLxDoc source;
        ASSERT_TRUE(source.InitNewDocument(FALSE));
        source.GetCurrentSheet()->CopyFrom(*doc->GetCurrentSheet());
        // Saved in line with the printer, as the program saves its layouts: the load has no
        // other label to fit the objects into.
        source.GetCurrentSheet()->SyncWithPrinter(LxSheetChange::AfterLoad);
        // The printer keeps the tape 24 mm wide: the objects sit on that label.
        auto* rect = new CRectObj(RECT(120, 100, 560, 500));
        rect->m_brush.lbColor = RGB(0x40, 0x80, 0xC0);
        rect->m_brush.lbStyle = BS_SOLID;
        source.AddObject(rect, FALSE);
        auto* ellipse = new CRectObj(RECT(150, 600, 550, 900));
        ellipse->m_nShape = CRectObj::ELLIPSE;
        source.AddObject(ellipse, FALSE);
        // A fixed frame keeps its size when read back (a free one follows its empty text).
        auto* text = new CTextObj(RECT(120, 1000, 560, 1300));
        text->control = CTextObj::FIXEDFRAME;
        source.AddObject(text, FALSE);
        text->m_pMergeField = &field;
        ASSERT_TRUE(source.SaveLbx(path, FALSE));
    }
    ASSERT_TRUE(doc->OnOpenDocument(path));
    CLxObjList* objects = doc->GetCurrentPageObjList();
    ASSERT_EQ(objects->GetCount(), 3);
    view->Select(objects->GetAt(2), FALSE);

    view->RefreshScrollState();
    view->ScrollToPosition(LxPoint(0, 0));
    const QRect client(QPoint(0, 0), view->viewport()->size());
    const ImageTolerance tolerance{2, 0.001};
    EXPECT_TRUE(GoldenImage::Matches(view->RenderClientRect(client), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("view_zoom1000"), tolerance));
    view->SetZoom(-1);
    EXPECT_TRUE(GoldenImage::Matches(view->RenderClientRect(client), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("view_fit"), tolerance));
    // A partial repaint draws the same pixels as the whole.
    const QImage whole = view->RenderClientRect(client);
    const QRect part(130, 90, 200, 120);
    EXPECT_TRUE(GoldenImage::Similar(view->RenderClientRect(part), whole.copy(part), QStringLiteral("view_part"),
                                     {0, 0.0}));
}

// A merge record that reaches a text object being edited in place ends the editing through the
// select-tool command; an object not being edited sends nothing.
TEST_F(LxViewTest, AMergeRecordEndsInPlaceEditingOfItsObject)
{
    FakeMergeLink link;
    doc->SetMergeLink(&link);
    GetUserProfile().EditText0 = 0;
    auto* text = new CTextObj(RECT(100, 100, 1000, 400));
    doc->AddObject(text, FALSE);
    FakeMergeField field(QStringLiteral("Name"));
    text->m_pMergeField = &field;
    auto count = [this] { return std::count(frame->commands.begin(), frame->commands.end(), UINT(CnCmd::SelectTool)); };

    text->ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(count(), 0);
    text->editing = 1;
    text->ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(count(), 1);
    QString shown;
    text->GetText(shown);
    EXPECT_EQ(shown, QStringLiteral("Name@0"));
    text->m_pMergeField = nullptr;
    doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
}

}  // namespace

namespace {

std::unique_ptr<QMimeData> ViewCsvData(const QByteArray& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(LxClipboardFormats::MimeType(LxClipboardFormats::Register(QStringLiteral("Csv"))), text);
    return data;
}

// A table of two columns and one row holding a text in its first cell.
CTableObj* MakeViewTable(const RECT& frame)
{
    auto made = MakeLxObj<CTableObj>(frame);
    CTableObj* table = made.get();
    table->m_nColumns = 2;
    table->m_nRows = 1;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    auto text = MakeLxObj<CTextObj>(RECT(0, 0, 200, 100));
    text->SetText(QStringLiteral("cell"), 0);
    table->GetCellAt(1, 1)->SetContent(std::move(text));
    return made.release();
}

}  // namespace

TEST_F(LxViewTest, CsvDroppedOnATableFillsItAndElsewhereMakesANewTable)
{
    CTableObj* table = MakeViewTable(RECT(720, 360, 2880, 1080));
    doc->AddObject(table, FALSE);
    CUndoManager* undo = doc->GetCurrentUndoManager();

    // Dropped on the table: its cells take the fields, as one undo step.
    const auto onTable = ViewCsvData("x,y\n");
    // The drop reaches the widget that took the drag's entry.
    QDragEnterEvent enter(ClientOf(POINT(1000, 700)), Qt::CopyAction, onTable.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(ClientOf(POINT(1000, 700))), Qt::CopyAction, onTable.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(doc->GetCurrentPageObjList()->GetCount(), 1);
    QString text;
    auto* filled = dynamic_cast<CTableObj*>(doc->GetCurrentPageObjList()->GetAt(0));
    ASSERT_NE(filled, nullptr);
    filled->GetCellAt(2, 1)->m_pContent->GetText(text);
    EXPECT_EQ(text, QStringLiteral("y"));

    // Dropped beside it: a new table of 3 x 2 at the point; undo takes it away again.
    const auto beside = ViewCsvData("a,b,c\nd,e,f\n");
    const POINT at(720, 2000);
    EXPECT_TRUE(view->DropData(beside.get(), ClientOf(at)));
    CLxObjList* list = doc->GetCurrentPageObjList();
    ASSERT_EQ(list->GetCount(), 2);
    auto* made = dynamic_cast<CTableObj*>(list->GetAt(1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_nColumns, 3);
    EXPECT_EQ(made->m_nRows, 2);
    EXPECT_NEAR(made->m_rect.left, at.x, 10);
    EXPECT_NEAR(made->m_rect.top, at.y, 10);
    EXPECT_EQ(made->m_pDocument, doc.get());
    ASSERT_TRUE(undo->CanUndo());
    undo->Undo();
    ASSERT_EQ(doc->GetCurrentPageObjList()->GetCount(), 1);
    // The drop onto the table was one step too: its second cell is empty again.
    undo->Undo();
    auto* restored = dynamic_cast<CTableObj*>(doc->GetCurrentPageObjList()->GetAt(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetCellAt(2, 1)->m_pContent.get(), nullptr);

    // Data without CSV is refused.
    QMimeData plain;
    plain.setText(QStringLiteral("a,b"));
    EXPECT_FALSE(view->DropData(&plain, ClientOf(at)));
}

TEST_F(LxViewTest, ArrangeIsDisabledAndPropertiesGoToTheCellOfATablePart)
{
    CTableObj* table = MakeViewTable(RECT(720, 360, 2880, 1080));
    doc->AddObject(table, FALSE);
    view->Select(table, FALSE);
    ProbeUI whole(CnCmd::ArrangeFirst);
    whole.DoUpdate(view, FALSE);
    EXPECT_EQ(whole.enabled, 1);
    view->m_nSelectMode = LxSelectMode::Part;
    view->m_nCellCode = 1024;
    ProbeUI part(CnCmd::ArrangeFirst);
    part.DoUpdate(view, FALSE);
    EXPECT_EQ(part.enabled, 0);
    // The hooks give the view the cell's object and its code.
    CLxObj* content = table->GetCellAt(1, 1)->m_pContent.get();
    EXPECT_EQ(LxViewHooks::Get().GetCellObject(table, 1024), content);
    EXPECT_EQ(LxViewHooks::Get().GetCellHitCode(table, content), 1024);
    view->m_nCellCode = 5;  // a grid line is no part
    ProbeUI line(CnCmd::ArrangeFirst);
    line.DoUpdate(view, FALSE);
    EXPECT_EQ(line.enabled, 1);
}

// No menu carries the shape commands 32923 and 32925 nor the trimming command 36250: the view
// answers their updates from the single selected object, and serves trimming alone.
TEST_F(LxViewTest, ShapeAndTrimmingCommandsFollowTheSelectedObject)
{
    const RECT r(100, 100, 700, 400);
    auto image = [&](const QByteArray& data) {
        auto* obj = new CBitmapObj(r);  // NOLINT(cppcoreguidelines-owning-memory)
        doc->AddObject(obj, FALSE);
        if (!data.isEmpty())
            obj->SetImageData(data);
        return obj;
    };
    auto* box = static_cast<CRectObj*>(AddRect(r));
    auto* ellipse = static_cast<CRectObj*>(AddRect(r));
    ellipse->m_nShape = CRectObj::ELLIPSE;
    auto* poly = new CPolyObj(r);  // NOLINT(cppcoreguidelines-owning-memory)
    doc->AddObject(poly, FALSE);
    CLxObj* bmp = image(LxPackedDib::Create(8, 8, 24, 0).Bytes());
    CLxObj* metafile = image(metafile::WmfWriter(QRect(0, 0, 200, 100), 1000).Finish());
    CLxObj* empty = image(QByteArray());
    const struct {
        CLxObj* obj;
        int rectangle, rectOrPoly, trimming;
    } cases[] = {
        {box, 1, 1, 0}, {ellipse, 0, 1, 0},  {poly, 0, 1, 0},  {AddText(r), 0, 0, 0},
        {bmp, 0, 0, 1}, {metafile, 0, 0, 0}, {empty, 0, 0, 0},
    };
    const auto update = [&](UINT id) {
        ProbeUI ui(id);
        ui.DoUpdate(view, FALSE);
        return ui.enabled;
    };
    for (const auto& c : cases) {
        view->Select(c.obj, FALSE);
        EXPECT_EQ(update(CnCmd::RectangleShape), c.rectangle) << c.obj->GetTypeNameText().toStdString();
        EXPECT_EQ(update(CnCmd::RectOrPolyShape), c.rectOrPoly) << c.obj->GetTypeNameText().toStdString();
        EXPECT_EQ(update(CnCmd::Trimming), c.trimming) << c.obj->GetTypeNameText().toStdString();
    }
    // Two objects: none of them.
    view->Select(box, FALSE);
    view->Select(poly, TRUE);
    for (UINT id : {UINT(CnCmd::RectangleShape), UINT(CnCmd::RectOrPolyShape), UINT(CnCmd::Trimming)})
        EXPECT_EQ(update(id), 0) << id;

    // No handler serves the shape commands; trimming switches the image in and out of its
    // part mode, which the update shows as a check.
    view->Select(box, FALSE);
    for (UINT id : {UINT(CnCmd::RectangleShape), UINT(CnCmd::RectOrPolyShape)})
        EXPECT_FALSE(view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
    view->Select(bmp, FALSE);
    for (const int mode : {LxSelectMode::Part, LxSelectMode::Objects}) {
        EXPECT_TRUE(view->OnCmdMsg(CnCmd::Trimming, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(view->m_nSelectMode, mode);
        ProbeUI ui(CnCmd::Trimming);
        ui.DoUpdate(view, FALSE);
        EXPECT_EQ(ui.checked, mode == LxSelectMode::Part ? 1 : 0);
    }
}
