// The program's start-up in process, as main() runs it, and its main frame.
#include "addressbook/DBDocEx.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBInputFormBar.h"
#include "addressbook/DBViewEx.h"
#include "database/DBCtl.h"
#include "database/VSFlexGrid.h"
#include "database/DBView.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/CnView.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterModels.h"
#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/MediaDetect.h"
#include "layout/LxDoc.h"
#include "layout/ProcessValues.h"
#include "layout/UserProfile.h"
#include "platform/LxMessageBox.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxProfile.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/SplitterWnd.h"
#include "printer/LXPrinter.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// A started program: the application object after InitInstance, with its data in a
// temporary home. The opening dialog that start-up posts is answered by the test.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_oldFolder = ProgramFolder();
        UsePrinterModels();
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_frame)
                m_frame->close();
            m_app->ExitInstance();
            m_app.reset();
        }
        qputenv("XDG_DATA_HOME", m_oldData);
        SetProgramFolder(m_oldFolder);
        // Tests that choose a theme catalogue or a default theme leave neither behind.
        BkgrTheme_SetFolder(QString());
        CLayoutSheet::GetSettings().bkgrTheme = 0;
    }

    // Starts the program and lets the loop run until the opening dialog shows; Cancel ends it.
    void Start()
    {
        bool shown = false;
        WhenModalShows<CCnOpeningDlg>([&shown](CCnOpeningDlg* d) {
            shown = QApplication::activeModalWidget() == d;
            d->OnCancel();
        });
        m_app = std::make_unique<CLxApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = dynamic_cast<CMainFrame*>(m_app->GetMainWnd());
        ASSERT_NE(m_frame, nullptr);
        QElapsedTimer timer;
        timer.start();
        while (!shown && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        m_openingShown = shown;
    }

    // Ends the program as its frame's close does and reopens the profile it stored.
    LxProfile& EndAndReadStoredProfile()
    {
        m_frame->close();
        m_app->ExitInstance();
        m_app.reset();
        m_frame = nullptr;
        LxProfile::ResetInstance();
        LxProfile& profile = LxProfile::Instance();
        profile.SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        profile.SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        return profile;
    }

    SettingsSandbox m_sandbox;
    QTemporaryDir m_data;
    QByteArray m_oldData;
    QString m_oldFolder;
    std::unique_ptr<CLxApp> m_app;
    CMainFrame* m_frame = nullptr;
    bool m_openingShown = false;
};

} // namespace

TEST_F(MainFrameTest, StartUpShowsTheMaximisedFrameWithItsPanesAndTheOpeningDialog)
{
    Start();
    EXPECT_TRUE(m_openingShown);
    EXPECT_TRUE(m_frame->isMaximized());
    EXPECT_NE(dynamic_cast<CCnView*>(m_frame->GetLayoutView()), nullptr);
    EXPECT_NE(dynamic_cast<CLxTreeView*>(m_frame->GetTreeView()), nullptr);
    EXPECT_NE(dynamic_cast<CDBFrame*>(m_frame->GetContactPane()), nullptr);
    EXPECT_EQ(GetLayoutViewPane(), m_frame->GetLayoutView());

    auto* doc = dynamic_cast<CLxDoc*>(m_frame->GetLayoutView()->GetDocument());
    ASSERT_NE(doc, nullptr);
    const QString media = doc->GetCurrentSheet()->GetMediaName();
    EXPECT_FALSE(media.isEmpty());
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Lumarix Address Book - [%1] - [Business]").arg(media));
    // Message boxes are titled with the program's name from the resources, as the window is.
    EXPECT_EQ(LxMessageBox::Title(), QStringLiteral("Lumarix Address Book"));
    EXPECT_EQ(AfxGetApp()->m_pszAppName, QStringLiteral("Lumarix Address Book"));
}

TEST_F(MainFrameTest, ZoomCommandsStepThroughTheTable)
{
    Start();
    CLxView* view = m_frame->GetLayoutView();
    ASSERT_NE(view, nullptr);
    m_frame->ApplyZoom(1000, FALSE);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        m_frame->OnCmdMsg(CnCmd::ZoomOneToOne, CN_COMMAND, nullptr, nullptr);
        seen.push_back(view->GetZoom());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, -1, 1000}));
    EXPECT_EQ(GetUserProfile().ViewZoom, 1000);

    m_frame->ApplyZoom(4000, FALSE);
    m_frame->OnCmdMsg(CnCmd::ZoomIn, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetZoom(), 4000);
    m_frame->ApplyZoom(250, FALSE);
    m_frame->OnCmdMsg(CnCmd::ZoomOut, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetZoom(), 250);
    m_frame->OnCmdMsg(CnCmd::ZoomIn, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetZoom(), 500);
    // A zoom outside the table changes nothing.
    m_frame->ApplyZoom(333, TRUE);
    EXPECT_EQ(view->GetZoom(), 500);
}

TEST_F(MainFrameTest, TheCaptionIsSetOnlyWhenItChanges)
{
    Start();
    int changes = 0;
    QObject::connect(m_frame, &QWidget::windowTitleChanged, [&changes] { ++changes; });
    m_frame->UpdateTitle();
    m_frame->UpdateTitle();
    EXPECT_EQ(changes, 0);
}

// The caption names the media the view shows from the first paint on: that of the layout
// applied at start-up, and that of the labels the printer reports while the opening dialog
// is up (no idle time comes then).
TEST_F(MainFrameTest, TheCaptionNamesTheMediaTheViewShowsFromTheStart)
{
    // The label printer was set as the default one.
    LxProfile& profile = LxProfile::Instance();
    profile.SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
    profile.SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
    ASSERT_TRUE(profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), kLabelPrinter));
    const auto caption = [](const QString& media) {
        return QStringLiteral("Lumarix Address Book - [%1] - [Business]").arg(media);
    };
    const auto shown = [this] {
        auto* doc = dynamic_cast<CLxDoc*>(m_frame->GetLayoutView()->GetDocument());
        return doc ? doc->GetCurrentSheet()->GetMediaName() : QString();
    };
    QStringList seen;
    bool opened = false;
    WhenModalShows<CCnOpeningDlg>([&](CCnOpeningDlg* d) {
        opened = true;
        seen << m_frame->windowTitle() << shown();
        // The printer's answer to the start's media check: 62 x 29 mm labels are loaded.
        constexpr WORD kLabels62x29 = 274;
        m_frame->GetLayoutView()->SendMessage(CnMsg::MediaDetected, kLabels62x29, CnCmd::DetectMedia);
        seen << m_frame->windowTitle() << shown();
        d->OnCancel();
    });
    m_app = std::make_unique<CLxApp>();
    ASSERT_TRUE(m_app->InitInstance());
    m_frame = dynamic_cast<CMainFrame*>(m_app->GetMainWnd());
    ASSERT_NE(m_frame, nullptr);
    // Before the loop paints anything.
    const QString media = shown();
    EXPECT_NE(media, QStringLiteral("62mm x 29mm"));
    EXPECT_EQ(m_frame->windowTitle(), caption(media));
    QElapsedTimer timer;
    timer.start();
    while (!opened && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], caption(seen[1]));
    EXPECT_EQ(seen[3], QStringLiteral("62mm x 29mm"));
    EXPECT_EQ(seen[2], caption(seen[3]));
}

TEST_F(MainFrameTest, ExitWritesThePlacementTheBarsTheSplittersAndTheProfile)
{
    Start();
    GetUserProfile().ViewZoom = 750;
    LxProfile& profile = EndAndReadStoredProfile();
    const QStringList place = profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("WindowPos")).split(QLatin1Char(','));
    ASSERT_EQ(place.size(), 10);
    EXPECT_EQ(place[0], QStringLiteral("2"));  // maximised
    EXPECT_EQ(place[1], QStringLiteral("3"));
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("SplitPos")).split(QLatin1Char(',')).size(), 2);
    const auto bars = profile.GetProfileBinary(QStringLiteral("Toolbars2"), QStringLiteral("State"));
    ASSERT_TRUE(bars.has_value());
    EXPECT_FALSE(bars->isEmpty());
    const QByteArray file = SettingsSandbox::Get(m_sandbox.UserFile());
    EXPECT_TRUE(file.contains("ViewZoom")) << file.constData();
}

TEST(MainFrameValues, SplitPosAndWindowPosTables)
{
    SettingsSandbox sandbox;
    LxProfile& profile = LxProfile::Instance();
    struct Split {
        const char* value;
        bool read;
        int row, tree;
    };
    for (const Split& c : {Split{"0,0", false, 0, 0}, Split{"0,250", true, 0, 250}, Split{"300,200", true, 300, 200},
                           Split{"", false, 0, 0}, Split{"12", false, 0, 0}, Split{"a,b", false, 0, 0},
                           Split{"99999999999,250", false, 0, 0}, Split{"-5,250", true, 0, 250}}) {
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SplitPos"), QString::fromLatin1(c.value));
        CMainFrame frame;
        EXPECT_EQ(frame.ReadSplitPos() != FALSE, c.read) << c.value;
        if (c.read) {
            EXPECT_EQ(frame.m_cyTopRow, c.row) << c.value;
            EXPECT_EQ(frame.m_cxTree, c.tree) << c.value;
        }
    }
    struct Place {
        const char* value;
        bool read;
        bool maximised;
    };
    for (const Place& c : {Place{"0,1,-1,-1,-1,-1,10,20,810,620", true, false}, Place{"2,3,-1,-1,-1,-1,10,20,810,620", true, true},
                           Place{"0,1,-1,-1,-1,-1,10,20,810", false, true}, Place{"", false, true},
                           Place{"0,1,-1,-1,-1,-1,10,20,99999999999,620", false, true}}) {
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("WindowPos"), QString::fromLatin1(c.value));
        LxWindowPlacement placement;
        EXPECT_EQ(CMainFrame::ReadWindowPlacement(placement) != FALSE, c.read) << c.value;
        EXPECT_EQ(CMainFrame::IsStartMaximized() != FALSE, c.maximised) << c.value;
        if (c.read) {
            EXPECT_EQ(placement.left, 10);
            EXPECT_EQ(placement.bottom, 620);
        }
    }
}

namespace {

// A media monitor that finds nothing and notes the printer each detection asked about; the
// detections ask it while it lives.
class RecordingMonitor : public LxMediaQuery {
public:
    RecordingMonitor()
    {
        CMediaDetect::Wait();
        CMediaDetect::SetMediaQuery(this);
    }
    ~RecordingMonitor() override
    {
        CMediaDetect::Wait();
        CMediaDetect::SetMediaQuery(nullptr);
    }
    bool IsAvailable() const override { return true; }
    DWORD QueryMedia(CLXPrinter* printer, BOOL) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_printers << (printer ? printer->GetPrinterName() : QString());
        return 0;
    }
    BYTE GetMediaKind() const override { return 0; }
    QStringList Printers()
    {
        CMediaDetect::Wait();
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_printers;
    }

private:
    std::mutex m_mutex;
    QStringList m_printers;
};

bool WriteEmptyLayout(const QString& path)
{
    CLxDoc doc;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return doc.InitNewDocument(FALSE) && doc.SaveLbx(path, FALSE);
}

}  // namespace

TEST_F(MainFrameTest, PageSetupAppliesOnlyAChangeOfPrinter)
{
    // One theme, that the dialog's sheet brings.
    QTemporaryDir themes;
    ASSERT_TRUE(SettingsSandbox::Put(themes.filePath(QStringLiteral("themes.ini")),
                                     "[Set3]\nThemes=12\n[Set4]\nThemes=12\n[Theme12]\nName=Tag\n"));
    BkgrTheme_SetFolder(themes.path());
    CLayoutSheet::GetSettings().bkgrTheme = 0;
    // A second printer of the start printer's model: its layout styles are in the same folder.
    QTemporaryDir models;
    QFile model(PrinterModelsFolder() + QStringLiteral("/quenral-zl350.ini"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QString office = kTapePrinter + QStringLiteral(" Office");
    QByteArray description = model.readAll();
    description.replace("Name=" + kTapePrinter.toLatin1() + "\n", "Name=" + office.toLatin1() + "\n");
    description.replace("Port=usb://Quenral/ZL-350", "Port=usb://Quenral/ZL-350-2");
    ASSERT_TRUE(SettingsSandbox::Put(models.filePath(QStringLiteral("office.ini")), description));
    LxPrinterDescription::SetFolders({PrinterModelsFolder(), models.path()});

    Start();
    auto* doc = dynamic_cast<CLxDoc*>(m_frame->GetLayoutView()->GetDocument());
    ASSERT_NE(doc, nullptr);
    // Two layouts of the user's, the second one selected last.
    const QString folder = GetDataFolder(LxDataKind::LayoutStyle) + QStringLiteral("/Page Setup");
    const QString first = folder + QStringLiteral("/A.lbx"), second = folder + QStringLiteral("/B.lbx");
    ASSERT_TRUE(WriteEmptyLayout(first));
    ASSERT_TRUE(WriteEmptyLayout(second));
    auto* tree = dynamic_cast<CLxTreeView*>(m_frame->GetTreeView());
    ASSERT_NE(tree, nullptr);
    tree->Populate();
    const CTreeCursor item = tree->FindItemByPath(second);
    ASSERT_NE(item.Item(), nullptr);
    tree->setCurrentItem(item.Item());
    QApplication::processEvents();
    ASSERT_EQ(tree->GetSelectedLayoutPath(), second);
    // A layout added now is listed only once the tree is built again.
    const QString added = folder + QStringLiteral("/C.lbx");
    ASSERT_TRUE(WriteEmptyLayout(added));

    RecordingMonitor monitor;
    const QString before = doc->GetCurrentSheet()->GetPrinterName();
    ASSERT_TRUE(before == kTapePrinter || before == office) << before.toStdString();
    const QString other = before == kTapePrinter ? office : kTapePrinter;
    const int theme = 12;
    ASSERT_NE(doc->GetCurrentSheet()->backgroundTheme, theme);

    // Cancel, and OK on the same printer with another theme, change nothing.
    for (bool ok : {false, true}) {
        WhenModalShows<CCnPrintSetupDlg>([ok, theme](CCnPrintSetupDlg* d) {
            d->m_sheet.backgroundTheme = theme;
            if (ok)
                d->OnOK();
            else
                d->OnCancel();
        });
        doc->OnCmdMsg(CnCmd::PageSetup, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(doc->GetCurrentSheet()->GetPrinterName(), before) << ok;
        EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), before) << ok;
        EXPECT_EQ(tree->FindItemByPath(added).Item(), nullptr) << ok;
        EXPECT_TRUE(monitor.Printers().isEmpty()) << ok;
        EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, 0) << ok;
    }

    // Another printer with another theme: the sheet changes through the view, the printer
    // becomes the current one, the theme the default, the tree is built again with the last
    // layout selected (not the first), and the media of the new printer is asked for.
    WhenModalShows<CCnPrintSetupDlg>([other, theme](CCnPrintSetupDlg* d) {
        const int index = d->m_cboPrinter->findText(other);
        ASSERT_GE(index, 0);
        d->m_cboPrinter->setCurrentIndex(index);
        d->m_sheet.backgroundTheme = theme;
        d->OnOK();
    });
    doc->OnCmdMsg(CnCmd::PageSetup, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetCurrentSheet()->GetPrinterName(), other);
    EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), other);
    EXPECT_NE(tree->FindItemByPath(added).Item(), nullptr);
    EXPECT_EQ(tree->GetSelectedLayoutPath(), second);
    EXPECT_EQ(monitor.Printers(), QStringList{other});
    EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, theme);

    // The default theme is stored as "BkgrTheme" when the program ends.
    LxProfile& profile = EndAndReadStoredProfile();
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("BkgrTheme"), -1), theme);
}

TEST_F(MainFrameTest, CtrlCInTheLayoutViewCopiesFromTheContactPane)
{
    Start();
    // One contact in the book, the grid on it.
    m_frame->SendMessage(WM_COMMAND, CnCmd::NewContact, 0);
    QApplication::processEvents();
    auto* pane = dynamic_cast<CDBFrame*>(m_frame->GetContactPane());
    ASSERT_NE(pane, nullptr);
    auto* grid = dynamic_cast<CDBView*>(pane->GetContactView());
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->GetRows(), 1);

    QApplication::clipboard()->setText(QStringLiteral("before"));
    QWidget* layoutView = m_frame->GetLayoutView()->GetWidget();
    layoutView->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(layoutView, &press);
    QApplication::processEvents();
    // The grid's copy replaced the clipboard: the command went to the contact pane, whose answer
    // is final, and not to the focused layout view.
    EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(MainFrameTest, TheIndexTabsStayEnabledWhenALayoutIsChosenInTheTree)
{
    Start();
    auto* pane = dynamic_cast<CDBFrame*>(m_frame->GetContactPane());
    auto* tree = dynamic_cast<CLxTreeView*>(m_frame->GetTreeView());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(tree, nullptr);
    QAction* first = pane->GetIndexBar().GetItemAction(UINT(CnCmd::FirstIndexTab));
    QAction* other = pane->GetIndexBar().GetItemAction(UINT(CnCmd::OtherIndexTab));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);

    // A click on a layout of the tree, as the user makes it: the tree's view becomes active.
    auto* widget = qobject_cast<QTreeWidget*>(tree->GetWidget());
    ASSERT_NE(widget, nullptr);
    QTreeWidgetItem* layout = nullptr;
    for (QTreeWidgetItemIterator it(widget); *it && !layout; ++it) {
        if ((*it)->childCount() == 0 && (*it)->parent())
            layout = *it;
    }
    ASSERT_NE(layout, nullptr);
    widget->scrollToItem(layout);
    const QRect place = widget->visualItemRect(layout);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, place.center());
    QApplication::processEvents();
    ASSERT_EQ(m_frame->GetActiveView(), tree);

    // The idle pass updates the bars; the tabs are the contact grid's, always enabled.
    first->setEnabled(false);
    other->setEnabled(false);
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(other->isEnabled());
}

TEST_F(MainFrameTest, FileExitIsEnabledAndEndsAsTheCloseButtonDoes)
{
    Start();
    QMenu* file = m_frame->menuBar()->actions().value(0) ? m_frame->menuBar()->actions()[0]->menu() : nullptr;
    ASSERT_NE(file, nullptr);
    QAction* exit = nullptr;
    for (QAction* a : file->actions()) {
        if (a->text() == QStringLiteral("E&xit"))
            exit = a;
    }
    ASSERT_NE(exit, nullptr);
    // Opening the menu updates its items.
    emit file->aboutToShow();
    EXPECT_TRUE(exit->isEnabled());
    exit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(m_frame->isVisible());
    LxProfile& profile = EndAndReadStoredProfile();
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("WindowPos"))
                  .split(QLatin1Char(','))
                  .size(),
              10);
    EXPECT_EQ(
        profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("SplitPos")).split(QLatin1Char(',')).size(),
        2);
}

TEST_F(MainFrameTest, TheSplittersComeBackAsTheyWereLeft)
{
    Start();
    const auto sizes = [this] {
        QApplication::processEvents();
        return std::pair{m_frame->GetSplitter()->sizes(), m_frame->GetSplitter2()->sizes()};
    };
    const auto [rows, cols] = sizes();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(cols.size(), 2);
    // The user drags both bars: a low layout row and a narrow tree.
    m_frame->GetSplitter()->setSizes({rows[0] + rows[1] - 420, 420});
    m_frame->GetSplitter2()->setSizes({180, cols[0] + cols[1] - 180});
    const auto left = sizes();
    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE(start);
        EndAndReadStoredProfile();
        Start();
        const auto back = sizes();
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(back.first[i], left.first[i], 2);
            EXPECT_NEAR(back.second[i], left.second[i], 2);
        }
    }
}

TEST_F(MainFrameTest, TheContactFormsBarWorksAndTheGridShowsItsEdits)
{
    Start();
    for (int i = 0; i < 3; ++i)
        m_frame->SendMessage(WM_COMMAND, CnCmd::NewRecord, 0);
    auto* pane = dynamic_cast<CDBFrame*>(m_frame->GetContactPane());
    ASSERT_NE(pane, nullptr);
    auto* view = dynamic_cast<CDBViewEx*>(pane->GetContactView());
    ASSERT_NE(view, nullptr);
    CVSFlexGrid* grid = view->GetGrid();
    ASSERT_EQ(grid->GetRows(), 4);
    grid->SetRow(1);
    m_frame->SendMessage(WM_COMMAND, CnCmd::ContactForm, 0);
    auto* form = pane->findChild<CDBInputDlg*>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // The main window's idle update leaves the form's bar to the form.
    m_app->OnIdle(0);
    CDBInputFormBar& bar = form->GetFormBar();
    const auto enabled = [&bar](UINT id) { return bar.GetButton(id) && bar.GetButton(id)->isEnabled(); };
    EXPECT_FALSE(enabled(CnCmd::FormPrevious));
    for (UINT id : {UINT(CnCmd::FormNext), UINT(CnCmd::FormNewContact), UINT(CnCmd::FormDeleteContact),
                    UINT(CnCmd::FormImage), UINT(CnCmd::FormSaveClose)})
        EXPECT_TRUE(enabled(id)) << id;

    QTest::mouseClick(bar.GetButton(CnCmd::FormNext), Qt::LeftButton);
    m_app->OnIdle(0);
    CDBCtl* ctl = view->GetDBDocument()->GetCtl();
    EXPECT_EQ(ctl->GetPosition(), 2);
    EXPECT_TRUE(enabled(CnCmd::FormPrevious));

    // Image from a picture file.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = m_data.filePath(QStringLiteral("face.png"));
    ASSERT_TRUE(picture.save(file));
    const LxFilePrompt::Handler before = LxFilePrompt::SetHandler([&file](LxFileRequest& r) {
        r.fileName = file;
        return true;
    });
    QTest::mouseClick(bar.GetButton(CnCmd::FormImage), Qt::LeftButton);
    LxFilePrompt::SetHandler(before);
    std::vector<uint8_t> photo;
    int kind = 0;
    EXPECT_TRUE(view->GetDBDocument() && dynamic_cast<CDBDocEx*>(view->GetDBDocument())->LoadPhoto(photo, kind));
    EXPECT_FALSE(photo.empty());

    // An edit of Job Title, saved and closed, shows in the grid at once.
    auto* jobTitle = qobject_cast<QLineEdit*>(form->GetDlgItem(3823));
    ASSERT_NE(jobTitle, nullptr);
    jobTitle->setFocus();
    QTest::keyClicks(jobTitle, QStringLiteral("Ranger"));
    QTest::mouseClick(bar.GetButton(CnCmd::FormSaveClose), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    int column = -1;
    for (int c = 2; c < grid->GetCols(); ++c) {
        if (grid->GetTextMatrix(0, c) == QStringLiteral("Job Title"))
            column = c;
    }
    ASSERT_GT(column, 1);
    EXPECT_EQ(grid->GetTextMatrix(2, column), QStringLiteral("Ranger"));
}
