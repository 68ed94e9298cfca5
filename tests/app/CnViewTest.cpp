// The address-book layout view and document offscreen: text-only selection and Tab, the
// tooltip and alignment tables, the print rule, the label editor command, the theme sets and
// the document that never asks to save.
#include "app/CnDoc.h"
#include "app/CnView.h"
#include "app/LayoutTreePane.h"
#include "app/TextToolBar.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestResourceLibrary.h"
#include "graphics/RectObj.h"
#include "layout/LayoutSheet.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxPanelList.h"
#include "layout/LxTool.h"
#include "layout/LxViewHooks.h"
#include "layout/MediaDetect.h"
#include "layout/UserProfile.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/LxProcessStart.h"
#include "platform/framework/PopupMenuInit.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxFilePrompt.h"
#include "platform/framework/SplitterWnd.h"
#include "platform/framework/WinApp.h"
#include "printer/LXPrinter.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "text/TextObj.h"
#include "text/TextStatus.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A merge field whose display text is its source text, so a test can predict both. Tests create it
// as a local and point a text object at it. The local ends with the test body, before TearDown
// releases the document, so each test sets m_pMergeField back to null first.
class Field : public LxMergeField {
public:
    explicit Field(QString source) : m_source(std::move(source)) {}
    QString GetSourceText() const override { return m_source; }
    QString GetDisplayText() const override { return m_source; }
    QString GetStyleName() const override { return QString(); }
    void SetStyleName(const QString&) override {}

private:
    QString m_source;
};

// A text object that keeps the style values it is given.
class StyleProbe : public CTextObj {
public:
    explicit StyleProbe(const RECT& rect) : CTextObj(rect) {}
    // Records the call instead of applying it: the base class is not called, so the object's own
    // style stays as the test set it. The recorded value is -1 when the argument is null or is not
    // a CTextStatus.
    int LoadStyleFromPanel(UINT flags, int item, CLxPanel* value) override
    {
        // The runtime class is asked through CObject because the parameter's static type says
        // nothing about whether it is a CTextStatus. The null check has to come before IsKindOf.
        const auto* object = reinterpret_cast<const CObject*>(value);
        if (const auto* status = object && object->IsKindOf(RUNTIME_CLASS(CTextStatus)) ? static_cast<const CTextStatus*>(object) : nullptr)
            given.push_back({flags, item, status->value});
        else
            given.push_back({flags, item, -1});
        return 1;
    }
    struct Given {
        UINT flags;
        int item;
        int value;
        bool operator==(const Given&) const = default;
    };
    // One entry per call, in call order. Tests clear it just before the command under test and
    // then compare the whole list, so an extra call fails as surely as a wrong value.
    std::vector<Given> given;
};

// A layout tree without a window: questions are answered from the public fields and requests are
// logged in lists and counters. As it starts, the current item has image 2, going back is refused
// and going forward is allowed.
class Tree : public LxLayoutTreePane {
public:
    BOOL LayoutNameExists(const QString& name) override
    {
        names << name;
        return exists;
    }
    BOOL ImportLayoutFile(const QString& path) override
    {
        imported << path;
        return TRUE;
    }
    BOOL CanGoBack() const override { return back; }
    BOOL CanGoForward() const override { return forward; }
    void GoBack() override { ++backs; }
    void GoForward() override { ++forwards; }
    QStringList names, imported;
    BOOL exists = FALSE, back = FALSE, forward = TRUE;
    int backs = 0, forwards = 0;

    BOOL SelectFirstFileInFolder(const QString& folder) override
    {
        folders << folder;
        return TRUE;
    }
    BOOL SelectItemByPath(const QString&) override { return TRUE; }
    QString GetCurrentStylePath() const override { return QString(); }
    QString GetSelectedLayoutPath() const override { return selected; }
    int GetCurrentItemImage() const override { return image; }
    QString selected;
    int image = 2;
    QStringList folders;
};

// Captures what an update handler decides. The initial -1 equals neither TRUE nor FALSE, so a
// handler that does not call Enable at all fails a comparison with either.
class ProbeUI : public CCmdUI {
public:
    explicit ProbeUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on; }
    int enabled = -1;
};

// Builds a real frame, splitter, view and toolbar around one document of fixed size, so mouse and
// command tests take the same route as in the application. The order of setup and of teardown both
// matter.
class CnViewTest : public ::testing::Test, protected PrinterModelsFirst {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        // The user profile is global, so a copy is kept and put back in TearDown; the zoom is then
        // fixed so that a value left by another test cannot shift the pixel positions.
        m_profile = GetUserProfile();
        GetUserProfile().ViewZoom = 1000;
        CLxTool::s_nCurrentType = LxToolType::Select;
        LxProfile::Instance().SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        LxProfile::Instance().SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        app = std::make_unique<CWinApp>(QStringLiteral("CnViewTest"));
        doc = std::make_unique<CCnDoc>();
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        CLayoutSheet* sheet = doc->GetCurrentSheet();
        // Fixed geometry for the positions used below: with no margins and 2835 by 1417 units, a
        // point such as (2050, 1250) lies on the label but away from the objects the tests add.
        sheet->orientation = 1;
        sheet->width = 2835;
        sheet->height = 1417;
        sheet->margins = RECT(0, 0, 0, 0);
        sheet->autoLength = 0;

        frame = new CFrameWnd;
        app->m_pMainWnd = frame;
        auto* splitter = new CSplitterWnd(frame);
        ASSERT_TRUE(splitter->CreateStatic(frame, 1, 1));
        CCreateContext context;
        // The view is created from its runtime class, so the context is what carries the document
        // to it.
        context.m_pCurrentDoc = doc.get();
        ASSERT_TRUE(splitter->CreateView(0, 0, RUNTIME_CLASS(CCnView), LxSize(640, 400), &context));
        frame->setCentralWidget(splitter);
        view = dynamic_cast<CCnView*>(splitter->GetPane(0, 0));
        ASSERT_NE(view, nullptr);
        bar = new CTextToolBar;
        ASSERT_TRUE(bar->Create(frame));
        // The window gets its size and is exposed before the initial update, because the mouse
        // tests convert layout positions to viewport pixels and need a settled view.
        frame->resize(800, 500);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->InitialUpdateFrame(doc.get(), TRUE);
        frame->SetActiveView(view);
    }
    void TearDown() override
    {
        // A test's Tree is a local and is already gone here, so the global pointer is cleared
        // before anything else is destroyed. The frame goes next, taking the view with it while
        // the document it shows still exists; the application goes last of the three.
        SetTreeViewPane(nullptr);
        delete frame;
        doc.reset();
        app.reset();
        GetUserProfile() = m_profile;
        CLxPanelList::Instance().DeleteAll();
    }

    // Puts the object into the document and returns it with its concrete type, so a test can
    // create it, add it and keep a usable pointer in one line.
    template <class T>
    T* Add(T* obj)
    {
        doc->AddObject(obj, FALSE);
        return obj;
    }
    // Gives the viewport pixel of the rectangle's centre. RECT(100, 100, 800, 300) has its centre
    // at layout (450, 200), which LayoutToDevice then converts with the view's current zoom and
    // scroll position.
    QPoint ClientOf(const RECT& r) const
    {
        const POINT p = view->LayoutToDevice(POINT((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        return QPoint(p.x, p.y);
    }
    // Copies the view's own selection in its stored order, so a comparison checks the number and
    // order of the objects as well as which they are.
    std::vector<CLxObj*> Selection() const { return {view->m_selection.begin(), view->m_selection.end()}; }

    SettingsSandbox m_sandbox;
    TestResourceLibrary m_resources;
    CUserProfile m_profile;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CCnDoc> doc;
    CFrameWnd* frame = nullptr;
    CCnView* view = nullptr;
    CTextToolBar* bar = nullptr;
};

TEST_F(CnViewTest, OnlyTextIsSelectedAndTabWraps)
{
    auto* first = Add(new CTextObj(RECT(100, 100, 800, 300)));
    // The rectangle is added between the two texts, so stepping from one text to the next has to
    // pass over it.
    auto* shape = Add(new CRectObj(RECT(1000, 100, 1500, 600)));
    auto* second = Add(new CTextObj(RECT(100, 800, 800, 1000)));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ClientOf(shape->m_rect));
    EXPECT_TRUE(Selection().empty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ClientOf(first->m_rect));
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{first});
    // The text was selected by the click before this call. Asking for the rectangle leaves nothing
    // selected, so the refusal also drops the earlier selection.
    view->Select(shape, TRUE);
    EXPECT_TRUE(Selection().empty());

    struct Step {
        UINT id;
        CLxObj* expected;
    };
    // The first step starts with nothing selected and lands on the first text. The third wraps
    // from the last text to the first, and the fourth wraps the other way.
    const Step steps[] = {{CnCmd::NextObject, first},
                          {CnCmd::NextObject, second},
                          {CnCmd::NextObject, first},
                          {CnCmd::PreviousObject, second},
                          {CnCmd::PreviousObject, first}};
    for (const Step& s : steps) {
        EXPECT_TRUE(view->SelectAdjacent(s.id));
        EXPECT_EQ(Selection(), std::vector<CLxObj*>{s.expected});
    }
    // A single text object stays selected.
    doc->RemoveObject(second, TRUE);
    // The last step left the first text selected, so with the second one removed the search comes
    // back to where it began and still reports success.
    EXPECT_TRUE(view->SelectAdjacent(CnCmd::NextObject));
    EXPECT_EQ(Selection(), std::vector<CLxObj*>{first});
    doc->RemoveObject(first, TRUE);
    doc->RemoveObject(shape, TRUE);
    // With no text left there is nothing to select, and the result is FALSE, unlike the
    // single-text case above.
    EXPECT_FALSE(view->SelectAdjacent(CnCmd::NextObject));
}

TEST_F(CnViewTest, ToolTipTable)
{
    Field field(QStringLiteral("[First Name] [Last Name]"));
    auto* merged = Add(new CTextObj(RECT(100, 100, 800, 300)));
    merged->m_pMergeField = &field;
    auto* plain = Add(new CTextObj(RECT(100, 500, 800, 700)));
    auto* info = Add(new CRectObj(RECT(1000, 100, 1500, 600)));
    info->m_nLock = 0;
    info->m_strName = QStringLiteral("[@INS_1]");

    struct Case {
        const char* what;
        QPoint at;
        QString title, text;
    };
    // The first point hits no object and so describes the media. A text without fields gives its
    // display name as both title and text, while the merged text uses display name 3 as its text.
    const Case cases[] = {
        {"empty label", ClientOf(RECT(2000, 1200, 2100, 1300)), QStringLiteral("Media Size"),
         doc->GetCurrentSheet()->GetMediaName()},
        {"merge fields", ClientOf(merged->m_rect), QStringLiteral("Merge Fields"), merged->GetDisplayName(3)},
        {"a text without fields", ClientOf(plain->m_rect), plain->GetDisplayName(0), plain->GetDisplayName(0)},
        {"user information", ClientOf(info->m_rect), info->GetDisplayName(0), QStringLiteral("User Information")},
    };
    // The expected text comes from the same GetDisplayName call the view may use, so two empty
    // strings would match; this makes sure the merge case compares something.
    ASSERT_FALSE(merged->GetDisplayName(3).isEmpty());
    for (const Case& c : cases) {
        QString title, text;
        EXPECT_TRUE(view->GetToolTipText(c.at, title, text)) << c.what;
        EXPECT_EQ(title, c.title) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    QString title, text;
    // A point left of the viewport, with negative x, gives no tooltip, whereas an empty spot on
    // the label does.
    EXPECT_FALSE(view->GetToolTipText(QPoint(-5, 10), title, text));

    // The tooltip shows on request and goes when the mouse moves more than 10 pixels away.
    const QPoint at = ClientOf(merged->m_rect);
    // The event is sent directly with both local and global positions, so the test does not depend
    // on the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    EXPECT_TRUE(view->IsToolTipShown());
    // The limit applies to each axis by itself: (10, 10) is about 14 pixels away in a straight
    // line and the tooltip stays, while (11, 0) exceeds 10 on one axis and hides it.
    QTest::mouseMove(view->viewport(), at + QPoint(10, 10));
    EXPECT_TRUE(view->IsToolTipShown());
    QTest::mouseMove(view->viewport(), at + QPoint(11, 0));
    EXPECT_FALSE(view->IsToolTipShown());
    merged->m_pMergeField = nullptr;
}

TEST_F(CnViewTest, AlignmentTable)
{
    auto* text = Add(new StyleProbe(RECT(100, 100, 800, 300)));
    // 3 is the stored justify value. The probe does not apply what it is given, so every row of
    // the table starts from this same alignment.
    text->horizontalAlignment = 3;
    struct Case {
        int rightToLeft;
        int checked;  // the alignment shown when the button is pressed; 0: released
        UINT id;
        int reaches;
    };
    // The value sent follows the pressed button, not the command id: AlignLeft with 4 pressed
    // still sends 4, and with no button pressed 0 is sent. In a right-to-left layout, button 2
    // sends 3, 3 sends 0 and 0 sends 2, while 1 and 4 are unchanged.
    const Case cases[] = {
        {0, 1, CnCmd::AlignCentre, 1}, {0, 2, CnCmd::AlignRight, 2}, {0, 3, CnCmd::AlignJustify, 3},
        {0, 4, CnCmd::AlignEqual, 4},  {0, 4, CnCmd::AlignLeft, 4},  {0, 0, CnCmd::AlignCentre, 0},
        {1, 1, CnCmd::AlignCentre, 1}, {1, 2, CnCmd::AlignRight, 3}, {1, 3, CnCmd::AlignJustify, 0},
        {1, 4, CnCmd::AlignEqual, 4},  {1, 0, CnCmd::AlignRight, 2},
    };
    for (const Case& c : cases) {
        // The direction is set before selecting, because the toolbar state checked below is the
        // one shown for the selection under that direction.
        doc->m_bRightToLeft = c.rightToLeft;
        view->Select(text, FALSE);
        ASSERT_EQ(Selection(), std::vector<CLxObj*>{text});
        // The object's justify shows as right in a right-to-left layout.
        EXPECT_EQ(bar->GetHorzAlign(), c.rightToLeft ? 2 : 3);
        // Puts the toolbar in the state it has after a click, since OnHorzAlign reads the button
        // from there. The log is cleared afterwards so that it holds the command's own call alone.
        bar->SetHorzAlign(c.checked);
        text->given.clear();
        view->OnHorzAlign(c.id);
        EXPECT_EQ(text->given, (std::vector<StyleProbe::Given>{{0x200, 0x10, c.reaches}}))
            << c.rightToLeft << " " << c.id << " " << c.checked;
        // Deselecting makes the next row select the text anew under its own direction.
        view->Select(nullptr, FALSE);
    }
    // The table ends on right-to-left rows, so the flag is reset for the checks that follow.
    doc->m_bRightToLeft = 0;
    view->Select(text, FALSE);
    for (UINT id : {UINT(CnCmd::AlignTop), UINT(CnCmd::AlignMiddle), UINT(CnCmd::AlignBottom)}) {
        text->given.clear();
        view->OnVertAlign(id);
        // The expected value is the id's distance from AlignTop, so top is 0; renumbering these
        // commands would change what is expected here. Vertical alignment uses item 0x20,
        // horizontal 0x10.
        EXPECT_EQ(text->given, (std::vector<StyleProbe::Given>{{0x200, 0x20, int(id - CnCmd::AlignTop)}}));
    }
    // Font commands go to the style operation with their item.
    text->given.clear();
    view->OnFontStyle(CnCmd::Bold);
    view->OnFontStyle(CnCmd::Italic);
    view->OnFontName();
    // Font commands use flag 0x100 and carry no CTextStatus, which the probe logs as -1. The items
    // are 2 for bold, 4 for italic and 1 for the font name.
    EXPECT_EQ(text->given, (std::vector<StyleProbe::Given>{{0x100, 2, -1}, {0x100, 4, -1}, {0x100, 1, -1}}));
    // Nothing selected: nothing changes.
    view->Select(nullptr, FALSE);
    text->given.clear();
    view->OnVertAlign(CnCmd::AlignMiddle);
    EXPECT_TRUE(text->given.empty());
}

TEST_F(CnViewTest, PrintIsDisabledWithMergeFieldsAndNoContacts)
{
    // The hook enables printing unconditionally, so a disabled result later can come only from the
    // view's own rule, which must win over the hook.
    struct PrintEnabled : LxViewHooks {
        void UpdatePrint(CLxView*, CCmdUI* ui) override { ui->Enable(TRUE); }
    } hooks;
    // The hook object is a local, so the previous one is kept and installed again before the test
    // ends.
    LxViewHooks* previous = LxViewHooks::Install(&hooks);
    auto* text = Add(new CTextObj(RECT(100, 100, 800, 300)));
    for (UINT id : {UINT(CnCmd::PrintFirst), 57608u}) {
        ProbeUI ui(id);
        EXPECT_TRUE(view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, TRUE);
    }
    Field field(QStringLiteral("Company"));
    text->m_pMergeField = &field;
    // A precondition: with contacts in the address book the rule would not apply and the second
    // loop would prove nothing.
    ASSERT_LE(doc->GetMergeLink()->GetRecordCount(), 0);
    for (UINT id : {UINT(CnCmd::PrintFirst), 57608u}) {
        ProbeUI ui(id);
        EXPECT_TRUE(view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, FALSE);
    }
    text->m_pMergeField = nullptr;
    LxViewHooks::Install(previous);
}

TEST_F(CnViewTest, EditLayoutStartsTheRegisteredEditorWithThePath)
{
    Tree tree;
    SetTreeViewPane(&tree);
    const QString folder = m_sandbox.Root() + QStringLiteral("/editor");
    const QString record = m_sandbox.Root() + QStringLiteral("/argv.txt");
    // The space and the quotes show whether the path arrives as one unaltered argument; a split or
    // badly quoted path would change the lines the script writes.
    tree.selected = m_sandbox.Root() + QStringLiteral("/my \"quoted\" label.lbx");

    // Nothing runs without a registered editor, and nothing without a layout.
    int starts = 0;
    // Counts starts without running anything. A layout is selected at this point, so the missing
    // registration is the only reason for no start. The earlier handler then returns, because the
    // rest of the test needs a real process.
    LxProcessStart::Handler previous = LxProcessStart::SetHandler([&](const LxProcessRequest&) { return ++starts, true; });
    view->OnEditLayout();
    EXPECT_EQ(starts, 0);
    LxProcessStart::SetHandler(std::move(previous));

    // A shell script plays the editor and writes each argument on its own line. It writes to a
    // .part file and renames it, so the waiting loop cannot see the record before it is complete.
    ASSERT_TRUE(SettingsSandbox::Put(folder + QStringLiteral("/LxEdit51.exe"),
                                     QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n"
                                                    "mv '%1.part' '%1'\n").arg(record).toUtf8()));
    QFile::setPermissions(folder + QStringLiteral("/LxEdit51.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The registered value is the folder alone; the program started from it is LxEdit51.exe, the
    // name the script was given.
    LxRegistry::Instance().WriteString(HKEY_LOCAL_MACHINE,
                                       QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Editor\\5.1\\Settings"),
                                       QStringLiteral("ApplicationPath"), folder);
    // The layout is cleared for the first call and set again for the second, so the record must
    // hold just the second call's path.
    tree.selected.clear();
    view->OnEditLayout();
    tree.selected = m_sandbox.Root() + QStringLiteral("/my \"quoted\" label.lbx");
    view->OnEditLayout();
    QElapsedTimer wait;
    wait.start();
    // The editor runs as a separate process, so its result is polled for up to ten seconds; if
    // nothing appears, the comparison below fails instead of hanging.
    while (!QFile::exists(record) && wait.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_EQ(SettingsSandbox::Get(record), (tree.selected + QLatin1Char('\n')).toUtf8());

    // The command's state follows the tree's current item.
    ProbeUI ui(CnCmd::EditLayout);
    // The tree still reports image 2, which enables the command; image 1 disables it.
    EXPECT_TRUE(view->OnCmdMsg(CnCmd::EditLayout, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, TRUE);
    tree.image = 1;
    EXPECT_TRUE(view->OnCmdMsg(CnCmd::EditLayout, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, FALSE);
}

TEST_F(CnViewTest, ThemeSetsAndNeverAskingToSave)
{
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kTapePrinter));
    // The sheet is lent a local printer below, so its own pointer is kept and put back before that
    // local goes out of scope.
    CLXPrinter* own = sheet->printer;
    struct Case {
        const char* model;  // empty: no model block
        int media;
        int set;
    };
    // Set 3 needs both a matching model, here 0R12 or 4A00, and media 0 or 4. Another model,
    // another media or no printer at all gives set 4.
    const Case cases[] = {
        {"0R12", 0, 3}, {"0R12", 4, 3}, {"0R12", 1, 4}, {"4A00", 0, 3}, {"4A00", 4, 3}, {"4A00", 1, 4},
        {"0A00", 0, 4}, {"0A00", 4, 4}, {"0A00", 1, 4}, {"", 0, 4},     {"", 4, 4},     {"", 1, 4},
    };
    for (const Case& c : cases) {
        const QByteArray model(c.model);
        sheet->printer = model.isEmpty() ? nullptr : &printer;
        // The model code packs the first two characters, low byte first: "0R12" gives 0x30 | 0x52
        // << 8 = 0x5230. The other two characters play no part here.
        if (!model.isEmpty())
            printer.m_modelInfo.modelCode = DWORD(BYTE(model[0])) | (DWORD(BYTE(model[1])) << 8);
        sheet->media = c.media;
        EXPECT_EQ(doc->GetThemeSet(), c.set) << c.model << " " << c.media;
    }
    sheet->printer = own;

    // Choosing the theme already set leaves the tree alone; another moves it.
    Tree tree;
    SetTreeViewPane(&tree);
    doc->ApplyTheme(sheet->backgroundTheme);
    EXPECT_TRUE(tree.folders.isEmpty());

    // SaveModified returns TRUE, which lets closing go ahead, and the document still counts as
    // modified, so the flag was neither saved away nor reset.
    doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(doc->IsModified());
    // The document's merge link is the address book's, and the undo command does nothing.
    EXPECT_NE(doc->GetAddressBookMerge(), nullptr);
    EXPECT_TRUE(doc->OnCmdMsg(CnCmd::Undo, CN_COMMAND, nullptr, nullptr));
}

TEST_F(CnViewTest, ThemeMenuWithoutNoneAndThemeCommands)
{
    QTemporaryDir themes;
    // Both sets list the same themes, so the result does not depend on which set the document
    // picks.
    ASSERT_TRUE(SettingsSandbox::Put(themes.filePath(QStringLiteral("themes.ini")),
                                     "[Set3]\nThemes=11,12\n[Set4]\nThemes=11,12\n"
                                     "[Theme11]\nName=Card\nInsideRect=0,0,1600,800\n"
                                     "[Theme12]\nName=Tag\nInsideRect=0,0,1800,900\n"));
    BkgrTheme_SetFolder(themes.path());
    LxCommandRegistry commands(frame);
    QMenu menu;
    // The menu holds the theme placeholder followed by another command, which shows that the
    // themes appear at the placeholder's position and leave later entries in place.
    menu.addAction(commands.Action(CnCmd::BackgroundTheme));
    QAction* after = commands.Action(CnCmd::TextToolbar);
    after->setText(QStringLiteral("After"));
    menu.addAction(after);
    // Describes the menu as a user would see it: hidden actions are left out and a checked one is
    // marked with " *".
    const auto visible = [&menu] {
        QStringList texts;
        for (const QAction* a : menu.actions())
            if (a->isVisible())
                texts << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return texts;
    };
    doc->GetCurrentSheet()->backgroundTheme = 12;
    // Every opening lists the themes again, "(None)" never among them.
    for (int pass = 0; pass < 2; ++pass) {
        UpdatePopupMenuUI(doc.get(), &menu, TRUE);
        EXPECT_EQ(visible(), (QStringList{QStringLiteral("Card"), QStringLiteral("Tag *"), QStringLiteral("After")}))
            << pass;
    }

    // A theme command moves the tree to the folder of the style found for the new theme.
    Tree tree;
    SetTreeViewPane(&tree);
    view->SetZoom(4000);
    // Ids after 34100 count through the listed themes, so 34101 is the first one, 11, and not a
    // theme number in itself.
    EXPECT_TRUE(doc->OnCmdMsg(34101, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(doc->GetCurrentSheet()->backgroundTheme, 11);
    EXPECT_EQ(tree.folders.size(), 1);
    // The view shows the label's top left with its margin.
    EXPECT_EQ(view->LayoutToDevice(POINT(0, 0)), POINT(48, 32));
    // 34100 removes the theme.
    EXPECT_TRUE(doc->OnCmdMsg(CnCmd::BackgroundTheme, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(doc->GetCurrentSheet()->backgroundTheme, 0);
    EXPECT_EQ(tree.folders.size(), 2);
    // The theme folder and the shared sheet settings outlive the fixture and TearDown does not
    // touch them, so they are reset here for the tests that follow.
    BkgrTheme_SetFolder(QString());
    CLayoutSheet::GetSettings().bkgrTheme = 0;
}

TEST_F(CnViewTest, ImportAndHistoryGoThroughTheTree)
{
    ProbeUI ui(CnCmd::ImportLayout);
    EXPECT_TRUE(view->OnCmdMsg(CnCmd::ImportLayout, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, FALSE);  // no tree
    Tree tree;
    SetTreeViewPane(&tree);
    // Import is possible on images 1 and 2 but not 0, whereas editing a layout is refused on image
    // 1.
    for (const auto& [image, enabled] : {std::pair{0, FALSE}, {1, TRUE}, {2, TRUE}}) {
        tree.image = image;
        EXPECT_TRUE(view->OnCmdMsg(CnCmd::ImportLayout, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, enabled) << image;
    }

    std::vector<LxFileRequest> asked;
    QString answer = QStringLiteral("/data/Labels/Name Tag.lbx");
    // The handler stands in for the file dialog. It captures the answer by reference, so changing
    // the variable later changes the next reply, and an empty answer counts as cancelled.
    LxFilePrompt::Handler previous = LxFilePrompt::SetHandler([&](LxFileRequest& r) {
        asked.push_back(r);
        r.fileName = answer;
        return !answer.isEmpty();
    });
    view->OnImportLayout();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].open);
    EXPECT_EQ(asked[0].filters.size(), 2);
    EXPECT_TRUE(asked[0].filters[0].endsWith(QStringLiteral("(*.lbx)")));
    EXPECT_TRUE(asked[0].filters[1].endsWith(QStringLiteral("(*.lbl)")));
    // The tree is asked about the file name without folder or extension, but the import receives
    // the full path.
    EXPECT_EQ(tree.names, QStringList{QStringLiteral("Name Tag")});
    EXPECT_EQ(tree.imported, QStringList{answer});
    // A name the current folder holds already imports nothing; a cancelled dialog neither.
    tree.exists = TRUE;
    view->OnImportLayout();
    EXPECT_EQ(tree.imported.size(), 1);
    answer.clear();
    view->OnImportLayout();
    // Three calls asked for two names: the import and the refused duplicate each checked one, and
    // the cancelled dialog stopped before that.
    EXPECT_EQ(tree.names.size(), 2);
    LxFilePrompt::SetHandler(std::move(previous));

    // Enabling and running are separate: going back is reported as disabled, yet the command sent
    // directly still reaches the tree, so both counters end at 1.
    for (UINT id : {UINT(CnCmd::TreeBack), UINT(CnCmd::TreeForward)}) {
        ProbeUI history(id);
        EXPECT_TRUE(view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &history, nullptr));
        EXPECT_EQ(history.enabled, id == CnCmd::TreeForward ? TRUE : FALSE);
        EXPECT_TRUE(view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_EQ(tree.backs, 1);
    EXPECT_EQ(tree.forwards, 1);
}

TEST_F(CnViewTest, DetectedMediaOfAnotherSizeBringsItsTheme)
{
    QTemporaryDir themes;
    // In both sets the Media entry ties format 259 to theme 12, so the detected format decides the
    // theme whichever set applies.
    ASSERT_TRUE(SettingsSandbox::Put(themes.filePath(QStringLiteral("themes.ini")),
                                     "[Set3]\nThemes=12\nMedia=259:12\n[Set4]\nThemes=12\nMedia=259:12\n"
                                     "[Theme12]\nName=Tag\nInsideRect=0,0,1800,900\n"));
    BkgrTheme_SetFolder(themes.path());
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kTapePrinter));
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    CLXPrinter* own = sheet->printer;
    sheet->printer = &printer;
    sheet->media = printer.GetModelInfo()->defaultMediaKind;
    sheet->SyncWithPrinter(0);
    // A precondition: the theme changes only with the size, so starting at 259 would make the
    // detection below do nothing.
    ASSERT_NE(sheet->format, 259u);
    Tree tree;
    SetTreeViewPane(&tree);

    // A detected media of 0 means none was found: the message returns 0 and the tree does not
    // move.
    EXPECT_EQ(view->SendMessage(CnMsg::MediaDetected, 0, CnCmd::DetectMedia), 0);
    EXPECT_TRUE(tree.folders.isEmpty());
    EXPECT_TRUE(view->SendMessage(CnMsg::MediaDetected, 259, CnCmd::DetectMedia));
    EXPECT_EQ(sheet->format, 259u);
    EXPECT_EQ(sheet->backgroundTheme, 12);
    EXPECT_EQ(tree.folders.size(), 1);
    // The same media again changes no size: the theme is left alone.
    sheet->backgroundTheme = 0;
    view->SendMessage(CnMsg::MediaDetected, 259, CnCmd::DetectMedia);
    EXPECT_EQ(sheet->backgroundTheme, 0);
    EXPECT_EQ(tree.folders.size(), 1);

    sheet->printer = own;
    BkgrTheme_SetFolder(QString());
    CLayoutSheet::GetSettings().bkgrTheme = 0;
}

// A monitor that finds nothing and counts the questions.
class CountingMonitor : public LxMediaQuery {
public:
    bool IsAvailable() const override { return true; }
    DWORD QueryMedia(CLXPrinter*, BOOL) override
    {
        ++asked;
        return 0;
    }
    BYTE GetMediaKind() const override { return 0; }
    // Atomic because detection may ask from another thread while the test reads the count.
    std::atomic<int> asked{0};
};

TEST_F(CnViewTest, CheckMediaStartsOneDetection)
{
    CountingMonitor monitor;
    CMediaDetect::SetMediaQuery(&monitor);
    // 41002 reaches the view as a posted 35010.
    EXPECT_TRUE(view->OnCmdMsg(CnCmd::CheckMedia, CN_COMMAND, nullptr, nullptr));
    // The command only posts a message, so no question has been asked until the event loop runs.
    EXPECT_EQ(monitor.asked, 0);
    QCoreApplication::processEvents();
    // Detection may still be running after the events are handled. Waiting makes the count final
    // and ensures the local monitor is no longer in use when it is removed.
    CMediaDetect::Wait();
    EXPECT_EQ(monitor.asked, 1);
    CMediaDetect::SetMediaQuery(nullptr);
}

}  // namespace
