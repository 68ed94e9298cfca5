// The document's sheet changes with the fixture printers: objects kept on a changed label,
// background themes over a test catalogue, the probe and copies tables, the printer set-up
// commands and layout styles through a recording applier.
#include "ObjectTestSupport.h"
#include "PageTestSupport.h"
#include "ThemeTestSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include "graphics/SineObj.h"
#include "common/SettingsSandbox.h"
#include "layout/BkgrTheme.h"
#include "layout/Cutline.h"
#include "layout/LxDocShell.h"
#include "layout/LxLayoutStyleApplier.h"
#include "layout/LxObjCells.h"
#include "layout/LxViewHooks.h"
#include "layout/LxView.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/PopupMenuInit.h"
#include "printer/PrinterList.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// A layout view with a window that keeps the sheet changes it is sent.
class SheetView : public CLxView {
public:
    explicit SheetView(QWidget* host) { Attach(host); }
    bool HasWindow() const override { return true; }

    std::vector<WPARAM> kinds;
    std::vector<LxThemeChange> themes;
    std::vector<CLXPrinter*> sheetPrinters;

private:
    LRESULT OnSheetChange(WPARAM kind, LPARAM record)
    {
        kinds.push_back(kind);
        if (kind == LxSheetChangeMessage::Theme)
            themes.push_back(*reinterpret_cast<const LxThemeChange*>(record));
        else if (kind == LxSheetChangeMessage::WholeSheet)
            sheetPrinters.push_back(reinterpret_cast<const CLayoutSheet*>(record)->printer);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SheetView, CLxView)
    ON_MESSAGE(CnMsg::SheetChange, OnSheetChange)
END_MESSAGE_MAP()

// A document that either belongs to a template (the application's) or not (previews).
class SheetDoc : public CLxDoc {
public:
    bool HasDocTemplate() const override { return withTemplate; }
    void BindMergeFields() override { calls.push_back(QStringLiteral("bind")); }
    void ApplyMergeToObjects(BOOL showValues, BOOL keepValues) override
    {
        calls.push_back(QStringLiteral("merge %1 %2").arg(showValues).arg(keepValues));
    }
    bool withTemplate = false;
    QStringList calls;
};

class SheetChangeTest : public ThemedTapePageTest {
protected:
    void SetUp() override
    {
        ThemedTapePageTest::SetUp();
        m_previousShell = LxDocShell::Install(&m_shell);
    }
    void TearDown() override
    {
        LxDocShell::Install(m_previousShell);
        ThemedTapePageTest::TearDown();
    }
    CLxObj* Add(const RECT& rect)
    {
        auto* obj = new CLxObj(rect);
        doc->AddObject(obj, FALSE);
        return obj;
    }
    RECT Label()
    {
        RECT label;
        doc->GetSheetRects(nullptr, &label, FALSE);
        return label;
    }

    // What the application shell offers: layout styles.
    class Shell : public LxDocShell {
    public:
        std::unique_ptr<LxLayoutStyleApplier> CreateLayoutStyle() override;
        BOOL loads = TRUE;
        QStringList* log = nullptr;
        int stylesAlive = 0;
    };

    Shell m_shell;
    LxDocShell* m_previousShell = nullptr;
};

// A layout style that records its steps and, like the real one, applies in one undo step.
class RecordingStyle : public LxLayoutStyleApplier {
public:
    RecordingStyle(QStringList* log, BOOL loads, int* alive) : m_log(log), m_loads(loads), m_alive(alive) { ++*m_alive; }
    ~RecordingStyle() override { --*m_alive; }
    BOOL LoadTemplate(const QString& path) override
    {
        m_log->push_back(QStringLiteral("load ") + QFileInfo(path).fileName());
        return m_loads;
    }
    BOOL Apply(CLxDoc* document, const QString&, int mode) override
    {
        m_log->push_back(QStringLiteral("apply %1").arg(mode));
        document->BeginUndoStep(LxUndoTag::Refit);
        auto* obj = new CLxObj(RECT(0, 0, 100, 100));
        document->AddObject(obj, FALSE);
        document->RecordUndo(obj, LxUndo::Inserted, nullptr);
        return TRUE;
    }

private:
    QStringList* m_log;
    BOOL m_loads;
    int* m_alive;
};

std::unique_ptr<LxLayoutStyleApplier> SheetChangeTest::Shell::CreateLayoutStyle()
{
    return std::make_unique<RecordingStyle>(log, loads, &stylesAlive);
}

}  // namespace

// ---- Fitting objects into a changed label -----------------------------------------------------

TEST_F(SheetChangeTest, ObjectsMoveOnlyWhenTheLabelNoLongerHoldsThem)
{
    sheet->autoLength = 0;
    const RECT label = Label();
    CLxObj* obj = Add(RECT(label.left + 100, label.top + 20, label.left + 500, label.top + 120));
    const RECT before = obj->m_rect;

    // No object on the old label; the same label; a smaller old label inside the new one.
    EXPECT_FALSE(doc->FitObjectsToLabel(RECT(-5000, -5000, -4000, -4000), FALSE, TRUE));
    EXPECT_FALSE(doc->FitObjectsToLabel(label, FALSE, TRUE));
    EXPECT_FALSE(doc->FitObjectsToLabel(RECT(label.left, label.top, label.left + 600, label.top + 200), FALSE, TRUE));
    EXPECT_EQ(obj->m_rect, before);
    EXPECT_EQ(doc->GetCurrentUndoManager()->GetStepCount(), 0);

    // An old label twice the size: everything shrinks by half into the new one, in one step.
    Add(RECT(label.left, label.top, label.left + 40, label.top + 40));
    const RECT twice(label.left, label.top, label.left + 2 * label.Width(), label.top + 2 * label.Height());
    EXPECT_TRUE(doc->FitObjectsToLabel(twice, FALSE, TRUE));
    EXPECT_EQ(obj->m_rect, RECT(label.left + 50, label.top + 10, label.left + 250, label.top + 60));
    ASSERT_EQ(doc->GetCurrentUndoManager()->GetStepCount(), 1);
    EXPECT_EQ(doc->GetCurrentUndoManager()->GetNewestStep()->tag, UINT(LxUndoTag::Refit));
    doc->GetCurrentUndoManager()->Undo();
    EXPECT_EQ(doc->GetCurrentPageObjList()->GetHead()->m_rect, before);
}

// An object that keeps its aspect ratio when it is resized (query 26).
class AspectObj : public CLxObj {
public:
    explicit AspectObj(const RECT& rect) : CLxObj(rect) {}
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::KeepsAspect ? 1 : CLxObj::Query(code, param, out);
    }
};

TEST_F(SheetChangeTest, MappingKeepsTheAspectOfObjectsThatAskForIt)
{
    CLxObj* plain = Add(RECT(0, 0, 400, 200));
    auto* keeping = new AspectObj(RECT(0, 0, 400, 200));
    doc->AddObject(keeping, FALSE);
    // Half as wide: the plain object is squeezed, the other keeps 2:1 around its mapped place.
    doc->MapObjectsToRect(RECT(0, 0, 2000, 1000), RECT(0, 0, 1000, 1000), TRUE, FALSE);
    EXPECT_EQ(plain->m_rect, RECT(0, 0, 200, 200));
    EXPECT_EQ(keeping->m_rect, RECT(0, 0, 400, 200));
    EXPECT_EQ(doc->GetCurrentUndoManager()->GetStepCount(), 0);
    // Without the request both are mapped alike.
    doc->MapObjectsToRect(RECT(0, 0, 1000, 1000), RECT(0, 0, 500, 1000), FALSE, FALSE);
    EXPECT_EQ(keeping->m_rect, RECT(0, 0, 200, 200));
}

TEST_F(SheetChangeTest, ANewDocumentDropsADefaultThemeItsSheetCannotShow)
{
    CLayoutSheet::Settings& settings = CLayoutSheet::GetSettings();
    const CLayoutSheet::Settings kept = settings;
    settings.showBkgrTheme = TRUE;
    for (const auto& [theme, expected] : {std::pair{99, 0}, std::pair{12, 12}}) {
        settings.bkgrTheme = theme;
        CLxDoc fresh;
        ASSERT_TRUE(fresh.OnNewDocument());
        EXPECT_EQ(fresh.GetCurrentSheet()->backgroundTheme, expected) << theme;
    }
    settings = kept;
}

TEST_F(SheetChangeTest, ALoadedLayoutOfAnotherTapeKeepsItsLabel)
{
    // A layout made for the 62 mm roll of another printer, with an object filling its label.
    const QString path = m_dir.filePath(QStringLiteral("wide.lbx"));
    printers.push_back(std::make_unique<CLXPrinter>());
    ASSERT_TRUE(printers.back()->Open(kLabelPrinter));
    RECT savedLabel;
    {
        SheetDoc maker;
        maker.OnNewDocument();
        CLayoutSheet* s = maker.GetCurrentSheet();
        s->printer = printers.back().get();
        s->autoLength = 0;
        s->SyncWithPrinter(0);
        maker.GetSheetRects(nullptr, &savedLabel, FALSE);
        maker.AddObject(new CSineObj(savedLabel), FALSE);
        ASSERT_TRUE(maker.OnSaveDocument(path));
    }

    // Loaded where the tape printer is the current one.
    for (const bool withTemplate : {false, true}) {
        SheetDoc doc2;
        doc2.withTemplate = withTemplate;
        doc2.OnNewDocument();
        ASSERT_TRUE(doc2.OnOpenDocument(path));
        RECT label;
        doc2.GetSheetRects(nullptr, &label, FALSE);
        const CLxObj* obj = doc2.GetCurrentPageObjList()->GetHead();
        ASSERT_NE(obj, nullptr);
        if (withTemplate) {
            // The application's document keeps the layout's printer and its objects' places.
            EXPECT_EQ(doc2.GetCurrentSheet()->GetPrinterName(), kLabelPrinter);
            EXPECT_EQ(obj->m_rect, savedLabel);
            EXPECT_EQ(doc2.GetCurrentUndoManager()->GetStepCount(), 0);
        } else {
            // A preview takes the current printer, whose tape is other media than the layout's
            // roll: refitted, the objects would be stretched without a word, so the layout
            // keeps its label and its objects' places, and printing it asks first.
            EXPECT_EQ(doc2.GetCurrentSheet()->GetPrinterName(), kTapePrinter);
            EXPECT_EQ(label.Width(), savedLabel.Width());
            EXPECT_EQ(obj->m_rect, savedLabel);
            EXPECT_EQ(doc2.GetCurrentUndoManager()->GetStepCount(), 0);
        }
    }
}

TEST_F(SheetChangeTest, TheMarginShiftMovesTheObjectsOfTheApplicationsDocument)
{
    // A tape model whose margins are adjusted towards its minimum margins.
    CLXPrinter* tape = CPrinterList::Instance().GetPrinter(kTapePrinter, 0, FALSE);
    ASSERT_NE(tape, nullptr);
    const DWORD flags = tape->GetModelInfo()->modelFlags;
    tape->GetModelInfo()->modelFlags |= LxModel::LengthMode | LxModel::ExactMargins;

    const QString path = m_dir.filePath(QStringLiteral("shifted.lbx"));
    RECT minMargins, saved;
    {
        SheetDoc maker;
        maker.OnNewDocument();
        CLayoutSheet* s = maker.GetCurrentSheet();
        s->printer = tape;
        s->autoLength = 0;
        s->SyncWithPrinter(0);
        minMargins = s->minMargins;
        // Stored across the tape: nothing on one side, too much on the other.
        s->margins.left = 0;
        s->margins.right = minMargins.left + minMargins.right;
        saved = s->margins;
        maker.AddObject(new CSineObj(RECT(300, 200, 700, 400)), FALSE);
        ASSERT_TRUE(maker.OnSaveDocument(path));
    }
    ASSERT_GT(minMargins.left, 0);

    SheetDoc doc2;
    doc2.withTemplate = true;
    doc2.OnNewDocument();
    ASSERT_TRUE(doc2.OnOpenDocument(path));
    tape->GetModelInfo()->modelFlags = flags;
    const CLayoutSheet* s = doc2.GetCurrentSheet();
    EXPECT_EQ(s->margins.left, minMargins.left);
    // The objects follow the margins, turned a quarter in landscape, without undo.
    const RECT& m = s->margins;
    const LONG dx = s->orientation ? m.left - saved.left : m.top - saved.top;
    const LONG dy = s->orientation ? m.top - saved.top : saved.left - m.left;
    EXPECT_NE(s->orientation ? dx : dy, 0);
    EXPECT_EQ(doc2.GetCurrentPageObjList()->GetHead()->m_rect, RECT(300 + dx, 200 + dy, 700 + dx, 400 + dy));
    EXPECT_EQ(doc2.GetCurrentUndoManager()->GetStepCount(), 0);
}

// ---- Background themes ----------------------------------------------------------------------

TEST_F(SheetChangeTest, ThemeCommandsAndTheViewMessage)
{
    CBkgrTheme themes;
    themes.SelectThemeSet(sheet);
    ASSERT_GE(themes.m_nThemeSet, 0);
    QWidget host;
    SheetView view(&host);
    doc->AddView(&view);

    // 34101 is the set's first theme; the view learns where the label goes and the flags.
    EXPECT_TRUE(doc->OnCmdMsg(CnCmd::BackgroundTheme + 1, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sheet->backgroundTheme, 11);
    EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, 11);
    ASSERT_EQ(view.kinds, std::vector<WPARAM>{0x800});
    EXPECT_EQ(view.themes[0].inside, RECT(10, 20, 1610, 820));
    EXPECT_EQ(view.themes[0].kind, 5);
    EXPECT_EQ(view.themes[0].flag1000, 0x1000);
    EXPECT_EQ(view.themes[0].flag2000, 0x2000);

    // 34100 is no theme: the view is given the paper.
    EXPECT_TRUE(doc->OnCmdMsg(CnCmd::BackgroundTheme, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sheet->backgroundTheme, 0);
    RECT paper;
    doc->GetSheetRects(&paper, nullptr, TRUE);
    ASSERT_EQ(view.themes.size(), 2u);
    EXPECT_EQ(view.themes[1].inside, paper);

    // The format commands count from 34301.
    EXPECT_TRUE(doc->OnCmdMsg(CnCmd::ThemeFormat + 2, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sheet->backgroundTheme, 12);

    // An unknown theme sends nothing but is stored.
    doc->SetBackgroundTheme(77);
    EXPECT_EQ(view.kinds.size(), 3u);
    EXPECT_EQ(sheet->backgroundTheme, 77);
    EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, 77);

    // A sheet change drops a theme the set does not hold and keeps one it does.
    EXPECT_NE(doc->ApplySheetChange(0), 0u);
    EXPECT_EQ(sheet->backgroundTheme, 0);
    sheet->backgroundTheme = 12;
    doc->ApplySheetChange(0);
    EXPECT_EQ(sheet->backgroundTheme, 12);
    doc->RemoveView(&view);
}

TEST_F(SheetChangeTest, ThemeMenusListTheSetWithTheCurrentThemeChecked)
{
    QMenu themes;
    themes.addAction(
        LxCommandRegistry::MenuCommand(&themes, CnCmd::BackgroundTheme, QStringLiteral("Themes"), doc.get()));

    sheet->backgroundTheme = 12;
    UpdatePopupMenuUI(doc.get(), &themes, TRUE);
    EXPECT_EQ(MenuTexts(themes), (QStringList{QStringLiteral("(None)"), QStringLiteral("Card"), QStringLiteral("Tag *")}));
    // The items' commands: 34101 is the set's first theme, 34100 none.
    const auto choose = [&](int item) {
        return doc->OnCmdMsg(LxCommandRegistry::CommandId(themes.actions().at(item)), CN_COMMAND, nullptr, nullptr);
    };
    EXPECT_TRUE(choose(1));
    EXPECT_EQ(sheet->backgroundTheme, 11);
    UpdatePopupMenuUI(doc.get(), &themes, TRUE);
    EXPECT_EQ(MenuTexts(themes), (QStringList{QStringLiteral("(None)"), QStringLiteral("Card *"), QStringLiteral("Tag")}));
    EXPECT_TRUE(choose(0));
    EXPECT_EQ(sheet->backgroundTheme, 0);
    UpdatePopupMenuUI(doc.get(), &themes, TRUE);
    EXPECT_EQ(MenuTexts(themes).first(), QStringLiteral("(None) *"));

    // The format menu is rebuilt only for tapes (media kinds 0 and 4).
    for (const WORD media : {WORD(0), WORD(4), WORD(2), WORD(10)}) {
        SCOPED_TRACE(media);
        QMenu menu;
        menu.addAction(LxCommandRegistry::MenuCommand(&menu, CnCmd::ThemeFormat, QStringLiteral("Formats"), doc.get()));
        sheet->media = media;
        sheet->backgroundTheme = 11;
        UpdatePopupMenuUI(doc.get(), &menu, TRUE);
        const QStringList expected = media == 0 || media == 4
                                         ? QStringList{QStringLiteral("Normal Format"), QStringLiteral("Card *"), QStringLiteral("Tag")}
                                         : QStringList{QStringLiteral("Formats")};
        EXPECT_EQ(MenuTexts(menu), expected);
    }
}

TEST_F(SheetChangeTest, ALayoutStyleThemeFallsBackToTheMediaTheme)
{
    doc->SelectSheetTheme(11);
    EXPECT_EQ(sheet->backgroundTheme, 11);
    sheet->format = 261;
    doc->SelectSheetTheme(99);
    EXPECT_EQ(sheet->backgroundTheme, 12);
    doc->SelectSheetTheme(0);
    EXPECT_EQ(sheet->backgroundTheme, 12);
    sheet->format = 259;
    doc->SelectSheetTheme(0);
    EXPECT_EQ(sheet->backgroundTheme, 0);
}

// ---- Probes and copies ----------------------------------------------------------------------

TEST_F(SheetChangeTest, ProbingOneAttributeOnAFreshSheet)
{
    CLayoutSheet whole;
    whole.CopyFrom(*sheet);
    const std::pair<int, intptr_t> accepted[] = {{1, 1440}, {2, 340}, {4, 100}, {256, 100}, {8, 1},
                                                 {128, 259}, {32, 1}, {-1, reinterpret_cast<intptr_t>(&whole)}};
    for (const auto& [type, value] : accepted)
        EXPECT_NE(doc->ProbeSheetAttribute(type, value), 0u) << type;
    // An unknown media id and an unknown type.
    EXPECT_EQ(doc->ProbeSheetAttribute(128, 9999), 0u);
    EXPECT_EQ(doc->ProbeSheetAttribute(64, 1), 0u);
    EXPECT_EQ(doc->ProbeSheetAttribute(-1, 0), 0u);

    // A margin above five inches is sent as five inches.
    CLXPrinter* printer = CPrinterList::Instance().GetPrinter(CPrinterList::Instance().GetCurrentName(), 0, FALSE);
    ASSERT_NE(printer, nullptr);
    const auto sentTop = [&](intptr_t value) {
        doc->ProbeSheetAttribute(4, value);
        return printer->m_mediaSetting.margins.top;
    };
    EXPECT_EQ(sentTop(5000), sentTop(3600));
    EXPECT_NE(sentTop(3000), sentTop(3600));
}

TEST_F(SheetChangeTest, CopiesOfPrintersThatCut)
{
    CLXPrinter* printer = sheet->printer;
    ASSERT_TRUE(printer->GetModelInfo()->modelFlags & 0x20);
    sheet->autoLength = 0;
    sheet->height = 7200;

    // No cuts: one label per copy.
    EXPECT_TRUE(doc->ApplyCutCount(0));
    EXPECT_EQ(printer->m_devMode.dmCopies, 1);
    EXPECT_TRUE(doc->ApplyCutCount(3));
    EXPECT_EQ(printer->m_devMode.dmCopies, 3);

    // With cuts the device makes one copy and the print loop repeats the label.
    doc->GetCurrentCutline()->pitch = 1440;
    printer->m_devMode.dmFields &= ~DM_COPIES;
    EXPECT_FALSE(doc->ApplyCutCount(3));
    EXPECT_EQ(printer->m_devMode.dmCopies, 1);
    EXPECT_TRUE(printer->m_devMode.dmFields & DM_COPIES);

    // Printers that do not cut.
    UsePrinter(doc->Page(), kStampPrinter);
    ASSERT_FALSE(doc->GetCurrentSheet()->GetModelFlags() & 0x20);
    EXPECT_FALSE(doc->ApplyCutCount(0));
}

// ---- Printer set-up -------------------------------------------------------------------------

// The print set-up as the printing folder's hooks give it.
struct SetupHooks : LxViewHooks {
    BOOL RunPrintSetup(CLxDoc* doc, UINT command, QWidget*) override
    {
        calls.push_back({doc, command});
        return TRUE;
    }
    std::vector<std::pair<CLxDoc*, UINT>> calls;
};

TEST_F(SheetChangeTest, PrinterSetupCommandsReachThePrintSetUp)
{
    LxViewHooks* previous = LxViewHooks::Install(nullptr);
    // Nothing installed: the commands go on to the next target.
    EXPECT_FALSE(doc->OnCmdMsg(CnCmd::PageSetup, CN_COMMAND, nullptr, nullptr));
    SetupHooks hooks;
    LxViewHooks::Install(&hooks);
    for (const UINT command : {UINT(CnCmd::PageSetup), UINT(CnCmd::PrintSetup)})
        EXPECT_TRUE(doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(hooks.calls, (std::vector<std::pair<CLxDoc*, UINT>>{{doc.get(), UINT(CnCmd::PageSetup)},
                                                                  {doc.get(), UINT(CnCmd::PrintSetup)}}));
    LxViewHooks::Install(previous);
}

// ---- Layout styles --------------------------------------------------------------------------

// The objects the text folder's hook was given, in order.
// The text folder's objects settle through the families' hooks; recording ones here.
struct SettleHooks : LxViewHooks {
    void SettleAfterLayoutStyle(CLxObj* obj) override { settled.push_back(obj); }
    std::vector<CLxObj*> settled;
};

// A table of one cell.
class OneCellTable : public CLxObj, public LxObjCells {
public:
    OneCellTable() : CLxObj(RECT(0, 0, 50, 50)) {}
    ~OneCellTable() override
    {
        if (cell)
            cell->Delete();
    }
    int GetCellCount() override { return 2; }
    CLxObj* GetCellObject(int index) override { return index == 0 ? cell : nullptr; }
    LxObjPtr DetachCellObject(int) override { return LxObjPtr(std::exchange(cell, nullptr)); }
    void SetCellObject(int, LxObjPtr obj) override { cell = obj.release(); }
    CLxObj* cell = new CLxObj(RECT(0, 0, 10, 10));
};

// A merge link with an open connection to a database document.
class ConnectedLink : public FakeMergeLink {
public:
    bool HasDatabaseDocument() const override { return connected; }
    bool HasOpenConnection() const override { return connected; }
    bool connected = true;
};

TEST_F(SheetChangeTest, ALayoutStyleIsOneStepThenFieldsAreBoundAndMerged)
{
    QStringList log;
    m_shell.log = &log;
    ConnectedLink link;
    SheetDoc doc2;
    doc2.SetMergeLink(&link);
    auto* table = new OneCellTable;
    doc2.AddObject(table, FALSE);
    SettleHooks hooks;
    LxViewHooks* previousHooks = LxViewHooks::Install(&hooks);
    doc2.SetModifiedFlag(FALSE);
    const QString style = m_dir.filePath(QStringLiteral("style.lbx"));
    ASSERT_TRUE(SettingsSandbox::Put(style, "layout"));

    // Missing files and files that do not load leave the page untouched.
    EXPECT_FALSE(doc2.ApplyLayoutStyle(QString(), 0));
    EXPECT_FALSE(doc2.ApplyLayoutStyle(m_dir.filePath(QStringLiteral("missing.lbx")), 0));
    m_shell.loads = FALSE;
    EXPECT_FALSE(doc2.ApplyLayoutStyle(style, 2));
    EXPECT_EQ(m_shell.stylesAlive, 0);
    EXPECT_EQ(log, QStringList{QStringLiteral("load style.lbx")});
    EXPECT_EQ(doc2.GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_FALSE(doc2.IsModified());

    log.clear();
    m_shell.loads = TRUE;
    EXPECT_TRUE(doc2.ApplyLayoutStyle(style, 2));
    EXPECT_EQ(m_shell.stylesAlive, 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("load style.lbx"), QStringLiteral("apply 2")}));
    EXPECT_EQ(doc2.GetCurrentUndoManager()->GetStepCount(), 1);
    EXPECT_TRUE(doc2.IsModified());
    // Every object of the page, the style's new one too, and the objects in table cells.
    EXPECT_EQ(hooks.settled, (std::vector<CLxObj*>{table, table->cell, doc2.GetCurrentPageObjList()->GetTail()}));
    EXPECT_EQ(doc2.calls, (QStringList{QStringLiteral("bind"), QStringLiteral("merge 1 1")}));

    // Without an open connection nothing is bound.
    link.connected = false;
    doc2.calls.clear();
    EXPECT_TRUE(doc2.ApplyLayoutStyle(style, 0));
    EXPECT_TRUE(doc2.calls.isEmpty());
    LxViewHooks::Install(previousHooks);
}
