// The whole program as a user works in it, in process: the real main window over a fresh home,
// contacts imported through the menu's import command and its dialogs, the contact form, the
// marks, backup, delete and restore, File > Exit and a second start that finds everything as
// it was left. Widgets get mouse and key events; no class behind them is called.
#include "LabelQueue.h"
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBImportDlg.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBInputFormBar.h"
#include "addressbook/DBViewEx.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/ToolRun.h"
#include "common/VirtualPrinter.h"
#include "database/DBDoc.h"
#include "database/VSFlexGrid.h"
#include "layout/MediaDetect.h"
#include "layout/LayoutSheet.h"
#include "printing/PrintDlgLabel.h"
#include "layout/LxDoc.h"
#include "platform/framework/SplitterWnd.h"
#include "printing/LxIppMediaQuery.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"
#include "common/LayoutImage.h"
#include "layout/LayoutPage.h"
#include "layout/LxView.h"
#include "text/FontPanel.h"
#include "text/TextObj.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

// Fifty contacts whose names are in several scripts.
std::vector<QStringList> SessionContacts()
{
    const char* firsts[] = {"Anna", "Елена", "Νίκος", "محمد", "王芳", "さくら", "דוד", "Zoë", "Ólafur", "Priya"};
    const char* lasts[] = {"Smith", "Иванов", "Παπαδόπουλος", "الحسن", "山田"};
    std::vector<QStringList> rows;
    rows.reserve(50);
    for (int i = 0; i < 50; ++i) {
        rows.push_back({QString::fromUtf8(firsts[i % 10]), QString::fromUtf8(lasts[i % 5]) + QString::number(i),
                        QStringLiteral("Firm %1, Ltd").arg(i), QStringLiteral("%1 High Street").arg(i),
                        QStringLiteral("Leeds"), QStringLiteral("LS%1").arg(i), QStringLiteral("UK")});
    }
    return rows;
}

struct SessionState {
    QList<int> rows, cols;
    QString layout;
    QString printer;
};

SessionState SessionRead()
{
    SessionState s;
    CMainFrame* frame = SessionFrame();
    s.rows = frame->GetSplitter()->sizes();
    s.cols = frame->GetSplitter2()->sizes();
    if (auto* tree = dynamic_cast<CLxTreeView*>(frame->GetTreeView()))
        s.layout = tree->GetSelectedLayoutPath();
    if (CLxDoc* doc = GetLayoutDoc())
        s.printer = doc->GetCurrentSheet()->GetPrinterName();
    return s;
}

// The current page's objects as the label shows them: drawn at 300 dpi from the label's corner.
QImage SessionLabelRaster()
{
    CLxDoc* doc = GetLayoutDoc();
    RECT label;
    doc->GetSheetRects(nullptr, &label, TRUE);
    const QSize size(label.right - label.left, label.bottom - label.top);
    return PaintLayoutImage(size * 300 / 720, 300, [&](LxDC& dc) {
        dc.SetWindowOrg(label.left, label.top);
        doc->DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
    });
}

// What the text toolbar's font box and Bold button send, given to the object directly.
void SessionStyleDirectly(CTextObj* text, const QString& face, LONG weight)
{
    constexpr UINT kFontGroup = 0x100;
    constexpr int kItemFace = 1, kItemWeight = 2;
    CFontPanel record;
    record.isSBFont = 1;
    record.singleByteFont.SetFaceName(face);
    text->LoadStyleFromPanel(kFontGroup, kItemFace, reinterpret_cast<CLxPanel*>(&record));
    record.singleByteFont = CLxFontInfo();
    record.singleByteFont.logFont.lfWeight = weight;
    text->LoadStyleFromPanel(kFontGroup, kItemWeight, reinterpret_cast<CLxPanel*>(&record));
}

}  // namespace

TEST(UserSession, TheTextToolbarStylesTheClickedTextAndTabWalksTheObjects)
{
    SKIP_WITHOUT_PRINTER();
    ScenarioHome home;
    QTemporaryDir descriptions;
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    VirtualPrinter printer;
    ASSERT_TRUE(StartLabelQueue(printer, descriptions.path()));
    MessageRecorder messages(IDOK);
    const QString csv = home.File(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteCsvFile(csv, SessionContacts()));
    CLxApp app;
    ASSERT_NO_FATAL_FAILURE(SessionStart(app));
    // Contacts first: the layout's fields show the current one's values.
    WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    {
        FileAnswers files({csv});
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportCsv));
    }
    CMainFrame* frame = SessionFrame();
    CLxView* view = frame->GetLayoutView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CLxObjList& objects = *GetLayoutDoc()->GetCurrentPageObjList();
    std::vector<CTextObj*> texts;
    for (CLxObj* obj : objects) {
        if (auto* text = dynamic_cast<CTextObj*>(obj))
            texts.push_back(text);
    }
    ASSERT_GE(texts.size(), 2u);
    // The one with the longest text: a field still empty shows nothing to style.
    const auto shown = [](CTextObj* t) {
        QString value;
        t->GetText(value);
        return value.trimmed().size();
    };
    CTextObj* text = *std::max_element(texts.begin(), texts.end(),
                                       [&](CTextObj* a, CTextObj* b) { return shown(a) < shown(b); });
    ASSERT_GT(shown(text), 0);
    const QString faceBefore = text->fontInfo.FaceName();
    const LONG weightBefore = text->fontInfo.logFont.lfWeight;
    ASSERT_LT(weightBefore, 700);
    const QImage before = SessionLabelRaster();

    // A click on the text object selects it.
    ASSERT_NO_FATAL_FAILURE(SessionClickObject(view, text));
    ASSERT_TRUE(view->IsSelected(text));

    // Bold, then another face chosen in the font box with the arrow keys.
    CTextToolBar* bar = SessionTextToolBar(frame);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    auto* bold = qobject_cast<QToolButton*>(bar->widgetForAction(bar->GetItemAction(bar->CommandToIndex(CnCmd::Bold))));
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
    QComboBox& box = bar->m_wndFontBox;
    int target = box.findText(QStringLiteral("DejaVu Serif"));
    if (target < 0 || box.itemText(target) == faceBefore)
        target = box.findText(faceBefore) > 0 ? 0 : 1;
    ASSERT_GE(target, 0);
    const QString face = box.itemText(target);
    box.setFocus();
    while (box.currentIndex() != target)
        QTest::keyClick(&box, box.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(text->fontInfo.FaceName(), face);
    EXPECT_EQ(text->fontInfo.logFont.lfWeight, 700);
    const QImage styled = SessionLabelRaster();
    EXPECT_NE(styled, before);

    // The same styles given directly: undone they give back the label as it was, given again
    // the label the toolbar made.
    SessionStyleDirectly(text, faceBefore, weightBefore);
    EXPECT_EQ(SessionLabelRaster(), before);
    SessionStyleDirectly(text, face, 700);
    EXPECT_EQ(SessionLabelRaster(), styled);

    // A click beside the label empties the selection; Tab then walks the objects in drawing
    // order and wraps, Shift+Tab walks back.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::processEvents();
    for (CLxObj* obj : objects)
        EXPECT_FALSE(view->IsSelected(obj));
    const auto selectedIndex = [&] {
        int i = 0, found = -1;
        for (CLxObj* obj : objects) {
            if (view->IsSelected(obj))
                found = found < 0 ? i : -2;
            ++i;
        }
        return found;
    };
    const int count = int(objects.GetCount());
    for (int step = 0; step <= count; ++step) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(selectedIndex(), step % count) << step;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(selectedIndex(), count - 1);

    ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
    EndProgram(app);
    CMediaDetect::Wait();
}

namespace {

// Watches every paint while a long import runs: the positions the progress window's bar shows
// as it paints, and the paints of the main window meanwhile.
// The progress window's delay, changed while this lives.
class ShowProgressAfter {
public:
    explicit ShowProgressAfter(qint64 ms) : m_before(CContactWorkProgress::SetShowAfterMs(ms)) {}
    ~ShowProgressAfter() { CContactWorkProgress::SetShowAfterMs(m_before); }
    ShowProgressAfter(const ShowProgressAfter&) = delete;
    ShowProgressAfter& operator=(const ShowProgressAfter&) = delete;

private:
    qint64 m_before;
};

class ImportPaintWatch : public QObject {
public:
    explicit ImportPaintWatch(QWidget* main) : m_main(main) { qApp->installEventFilter(this); }
    ~ImportPaintWatch() override { qApp->removeEventFilter(this); }

    std::vector<int> barPositions;
    int mainPaintsWhileShown = 0;
    bool mainTookInputWhileShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        QProgressBar* bar = ShownBar();
        if (!bar)
            return false;
        if (widget == bar && (barPositions.empty() || barPositions.back() != bar->value()))
            barPositions.push_back(bar->value());
        if (widget->window() == m_main) {
            ++mainPaintsWhileShown;
            // Input reaches the main window only when no modal window blocks it.
            mainTookInputWhileShown = mainTookInputWhileShown || QApplication::activeModalWidget() != bar->window();
        }
        return false;
    }

private:
    // The bar of a window shown over the main window, if any.
    QProgressBar* ShownBar() const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == m_main || !top->isVisible())
                continue;
            if (auto* bar = top->findChild<QProgressBar*>(); bar && bar->isVisible())
                return bar;
        }
        return nullptr;
    }

    QWidget* m_main;
};

}  // namespace

TEST(UserSession, ALargeImportShowsItsProgressAndTheWindowKeepsPainting)
{
    ScenarioHome home;
    // The label printer's description, as the other sessions have: a start on the descriptions
    // an earlier test left set opens their default printer, which the printer list keeps for
    // the process and every later start chooses.
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    // The progress window shows once the work has run for a while; here at the first step, so
    // that its bar is seen moving however fast the machine imports.
    const ShowProgressAfter showAtOnce(0);
    // Enough contacts for the import to pass the bar through several positions.
    std::vector<QStringList> rows;
    const std::vector<QStringList> some = SessionContacts();
    constexpr int kContacts = 40000;
    rows.reserve(kContacts);
    for (int i = 0; i < kContacts; ++i) {
        QStringList row = some[size_t(i) % some.size()];
        row[1] += QStringLiteral("-%1").arg(i);
        rows.push_back(row);
    }
    const QString csv = home.File(QStringLiteral("many.csv"));
    ASSERT_TRUE(WriteCsvFile(csv, rows));
    MessageRecorder messages;
    {
        CLxApp app;
        ASSERT_NO_FATAL_FAILURE(SessionStart(app));
        CVSFlexGrid* grid = ContactView()->GetGrid();
        WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        {
            ImportPaintWatch watch(SessionFrame());
            FileAnswers files({csv});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportCsv));
            // The bar moved forward while the window painted, and the window took no input.
            ASSERT_GE(watch.barPositions.size(), 2u);
            EXPECT_TRUE(std::is_sorted(watch.barPositions.begin(), watch.barPositions.end()));
            EXPECT_GT(watch.barPositions.back(), watch.barPositions.front());
            EXPECT_GT(watch.mainPaintsWhileShown, 0);
            EXPECT_FALSE(watch.mainTookInputWhileShown);
        }
        EXPECT_EQ(grid->GetRows(), kContacts + 1);
        // The window is the user's again, and the progress window is gone.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != SessionFrame() && top->isVisible()) {
                EXPECT_EQ(top->findChild<QProgressBar*>(), nullptr) << top->metaObject()->className();
            }
        }
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
        EndProgram(app);
    }
    EXPECT_TRUE(messages.ids().empty());
}

namespace {

// A book of contacts written straight into the book a first start showed, in one
// transaction. The last contact is kept by the database itself (a trigger refuses its
// delete) and named to come last in the grid.
constexpr int kBookContacts = 100000;
const char* const kKeptName = "Zz Kept";

bool FillBook(const QString& path, const QString& table, int contacts)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = "INSERT INTO \"" + table.toUtf8() +
                           "\" (\"First Name\", \"Last Name\", City, Temporary) VALUES (?1, ?2, 'Leeds', 0)";
    ok = ok && sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < contacts; ++i) {
        const QByteArray last = i == contacts - 1 ? QByteArray(kKeptName) : "Smith " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, "Ann", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    const QByteArray keep = "CREATE TRIGGER Keep BEFORE DELETE ON \"" + table.toUtf8() +
                            "\" WHEN old.\"Last Name\" = '" + kKeptName +
                            "' BEGIN SELECT RAISE(ABORT, 'kept'); END; COMMIT";
    ok = ok && sqlite3_exec(db, keep.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The contacts the book's table holds, read on a connection of the test's own.
int BookRows(const QString& path, const QString& table)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    int rows = -1;
    const QByteArray sql = "SELECT count(*) FROM \"" + table.toUtf8() + "\"";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

}  // namespace

TEST(UserSession, SelectAllAndDeleteOnABookOf100000Contacts)
{
    ScenarioHome home;
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    // The progress window shows at the first step, so that it is seen however fast the rows go.
    const ShowProgressAfter showAtOnce(0);
    MessageRecorder messages(IDYES);
    QString book, table;
    {
        CLxApp app;
        ASSERT_NO_FATAL_FAILURE(SessionStart(app));
        book = GetContactDatabasePath();
        table = ContactView()->GetDBDocument()->GetTable();
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
        EndProgram(app);
    }
    ASSERT_TRUE(FillBook(book, table, kBookContacts));
    {
        CLxApp app;
        ASSERT_NO_FATAL_FAILURE(SessionStart(app));
        CVSFlexGrid* grid = ContactView()->GetGrid();
        ASSERT_EQ(grid->GetRows(), kBookContacts + 1);
        const int lastName = SessionColumn(grid, QStringLiteral("Last Name"));
        ASSERT_EQ(grid->GetTextMatrix(kBookContacts, lastName), QString::fromLatin1(kKeptName));

        // The last row's six-digit number shows whole: its cell is as wide as the style
        // measures the number.
        QTableView* numbers = grid->GetFixedView();
        const QModelIndex number = numbers->model()->index(kBookContacts - 1, 1);
        ASSERT_EQ(number.data().toString(), QStringLiteral("100000"));
        numbers->scrollTo(number);
        QStyleOptionViewItem option;
        option.initFrom(numbers);
        EXPECT_GE(numbers->visualRect(number).width(),
                  numbers->itemDelegateForIndex(number)->sizeHint(option, number).width());

        // Edit > Select All: every row, held as one range of the selection.
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::SelectAll));
        EXPECT_EQ(grid->selectionModel()->selection().size(), 1);
        EXPECT_EQ(grid->GetSelectedRows().size(), size_t(kBookContacts));

        // File > Delete Contact, Yes: the database keeps the last contact, so none goes. The
        // error shows once, the progress window moved meanwhile, and every row is still there.
        {
            ImportPaintWatch watch(SessionFrame());
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::DeleteContact));
            ASSERT_GE(watch.barPositions.size(), 2u);
            EXPECT_GT(watch.barPositions.back(), watch.barPositions.front());
        }
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].id, UINT(CnStr::DeleteQuestion));
        EXPECT_TRUE(messages.messages[1].text.contains(QStringLiteral("kept")))
            << messages.messages[1].text.toStdString();
        EXPECT_EQ(grid->GetRows(), kBookContacts + 1);
        EXPECT_EQ(BookRows(book, table), kBookContacts);
        EXPECT_EQ(grid->GetTextMatrix(kBookContacts, lastName), QString::fromLatin1(kKeptName));

        // Select All again, the kept contact's row number Ctrl+clicked out of it, Delete
        // Contact: the others go, the progress window gone with them.
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::SelectAll));
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, kBookContacts, 1, Qt::ControlModifier));
        EXPECT_EQ(grid->GetSelectedRows().size(), size_t(kBookContacts - 1));
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::DeleteContact));
        EXPECT_EQ(messages.messages.size(), 3u);
        EXPECT_EQ(grid->GetRows(), 2);
        EXPECT_EQ(grid->GetTextMatrix(1, lastName), QString::fromLatin1(kKeptName));
        EXPECT_EQ(BookRows(book, table), 1);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != SessionFrame() && top->isVisible()) {
                EXPECT_EQ(top->findChild<QProgressBar*>(), nullptr) << top->metaObject()->className();
            }
        }
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
        EndProgram(app);
    }
}

TEST(UserSession, ImportFormMarksBackupDeleteRestoreExitAndStartAgain)
{
    SKIP_WITHOUT_PRINTER();
    ScenarioHome home;
    QTemporaryDir descriptions;
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    VirtualPrinter printer;
    // A second label printer, for the user to choose before the end.
    ASSERT_TRUE(StartLabelQueueAndSecondPrinter(printer, descriptions.path()));
    const QString csv = home.File(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteCsvFile(csv, SessionContacts()));
    const QString backup = home.File(QStringLiteral("people-backup"));
    // Every message box of the session; only the two questions are expected.
    MessageRecorder messages(IDYES);
    SessionState left;
    // As the program's entry point does: a printer chosen in Printer Setup is asked for its media.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    {
        CLxApp app;
        ASSERT_NO_FATAL_FAILURE(SessionStart(app));
        CDBViewEx* view = ContactView();
        CVSFlexGrid* grid = view->GetGrid();

        // File > Import > CSV File..., the delimiter dialog and the field mapping, each with Enter.
        WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        {
            FileAnswers files({csv});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportCsv));
            EXPECT_EQ(files.asked, QStringList{QStringLiteral("open")});
        }
        ASSERT_EQ(grid->GetRows(), 51);

        // The form on the 7th contact, opened by a double click on its row number: a new Job
        // Title, Save and Close, and the grid shows it.
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, 7, 1, {}, true));
        auto* form = view->findChild<CDBInputDlg*>();
        if (!form)
            form = SessionFrame()->findChild<CDBInputDlg*>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        auto* jobTitle = qobject_cast<QLineEdit*>(form->GetDlgItem(3823));
        ASSERT_NE(jobTitle, nullptr);
        QTest::mouseClick(jobTitle, Qt::LeftButton);
        QTest::keyClicks(jobTitle, QStringLiteral("Ranger"));
        QTest::mouseClick(form->GetFormBar().GetButton(CnCmd::FormSaveClose), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
        const int jobColumn = SessionColumn(grid, QStringLiteral("Job Title"));
        ASSERT_GT(jobColumn, 1);
        EXPECT_EQ(grid->GetTextMatrix(7, jobColumn), QStringLiteral("Ranger"));

        // Five contacts marked by their check boxes.
        for (int row : {2, 4, 6, 8, 10})
            ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, row, 0));
        int marked = 0;
        for (int row = 1; row < grid->GetRows(); ++row)
            marked += view->IsRowMarked(row) ? 1 : 0;
        EXPECT_EQ(marked, 5);

        // File > Printer Setup...: the label printer's queue, chosen with the arrow keys.
        WhenModalShows<CCnPrintSetupDlg>([](CCnPrintSetupDlg* d) {
            auto* names = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter));
            ASSERT_NE(names, nullptr);
            const int queueIndex = names->findText(kLabelQueue);
            ASSERT_GE(queueIndex, 0);
            names->setFocus();
            while (names->currentIndex() != queueIndex)
                QTest::keyClick(names, names->currentIndex() < queueIndex ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(d, Qt::Key_Return);
        });
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::PrintSetup));
        QApplication::processEvents();
        ASSERT_EQ(SessionRead().printer, kLabelQueue);
        // The page follows the labels the new printer holds, whatever the first printer's layout was.
        ASSERT_TRUE(Pump(
            [] { return GetLayoutDoc()->GetCurrentSheet()->GetMediaName() == QStringLiteral("62mm x 29mm"); }, 10000))
            << GetLayoutDoc()->GetCurrentSheet()->GetMediaName().toStdString();

        // Ctrl+P's command, "Marked Contact(s)" clicked and Enter: one job on the queue, a
        // label for each.
        QStringList markedNames;
        const int lastNameColumn = SessionColumn(grid, QStringLiteral("Last Name"));
        for (int row : {2, 4, 6, 8, 10})
            markedNames << grid->GetTextMatrix(row, lastNameColumn);
        WhenModalShows<CPrintDlgLabel>([](CPrintDlgLabel* d) {
            QTest::mouseClick(d->GetDlgItem(12053), Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_Return);
        });
        {
            FileAnswers files({});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::PrintFirst));
            ASSERT_TRUE(Pump([&printer] { return !printer.SpooledFiles().isEmpty(); }, 20000));
            EXPECT_TRUE(files.asked.isEmpty());
        }
        ASSERT_TRUE(printer.WaitForSpooled(1, 10000));
        const QStringList jobs = printer.SpooledFiles();
        ASSERT_EQ(jobs.size(), 1);
        const PdfInfo info = ReadPdfInfo(jobs.front());
        ASSERT_EQ(info.sizes.size(), 5u);
        for (const QSizeF& size : info.sizes) {
            EXPECT_NEAR(size.width() * 25.4 / 72, 62, 0.5);
            EXPECT_NEAR(size.height() * 25.4 / 72, 29, 0.5);
        }
        // pdftotext ends each page with a form feed.
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {jobs.front(), QStringLiteral("-")});
        EXPECT_EQ(text.out.count(QLatin1Char('\f')), 5);
        const QString found = text.out.normalized(QString::NormalizationForm_KC);
        for (const QString& name : markedNames)
            EXPECT_TRUE(found.contains(name.normalized(QString::NormalizationForm_KC)))
                << name.toStdString() << " not in " << text.out.toStdString();

        // Back up, delete three contacts chosen by their row numbers, restore.
        {
            FileAnswers files({backup});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::BackupContacts));
        }
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, 3, 1));
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, 4, 1, Qt::ControlModifier));
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, 5, 1, Qt::ControlModifier));
        QTest::keyClick(grid, Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(grid->GetRows(), 48);
        {
            FileAnswers files({backup});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::RestoreContacts));
        }
        EXPECT_EQ(grid->GetRows(), 51);

        // File > Printer Setup...: the other printer, made the default with "Set as Default".
        const QString printerBefore = SessionRead().printer;
        WhenModalShows<CCnPrintSetupDlg>([](CCnPrintSetupDlg* d) {
            auto* names = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter));
            ASSERT_NE(names, nullptr);
            names->setFocus();
            const QString first = names->currentText();
            QTest::keyClick(names, names->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_NE(names->currentText(), first);
            QTest::mouseClick(d->GetDlgItem(CCnPrintSetupDlg::kSetDefault), Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_Return);
        });
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::PrintSetup));
        QApplication::processEvents();
        EXPECT_NE(SessionRead().printer, printerBefore);

        // Another layout of the tree, clicked.
        auto* tree = dynamic_cast<CLxTreeView*>(SessionFrame()->GetTreeView());
        ASSERT_NE(tree, nullptr);
        const QString layoutBefore = tree->GetSelectedLayoutPath();
        QTreeWidgetItem* current = tree->QTreeWidget::currentItem();
        ASSERT_TRUE(current && current->parent() && current->parent()->childCount() > 1);
        QTreeWidgetItem* other = current->parent()->child(current->parent()->indexOfChild(current) == 0 ? 1 : 0);
        tree->scrollToItem(other);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
        QApplication::processEvents();
        EXPECT_NE(tree->GetSelectedLayoutPath(), layoutBefore);

        // The user's own splitter positions, then File > Exit.
        SessionFrame()->GetSplitter()->setSizes({300, 400});
        SessionFrame()->GetSplitter2()->setSizes({200, 800});
        QApplication::processEvents();
        left = SessionRead();
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
        EXPECT_FALSE(SessionFrame()->isVisible());
        EndProgram(app);
    }
    // The second start finds the contacts, the edit, the window's panes, the layout and the printer.
    {
        CLxApp app;
        ASSERT_NO_FATAL_FAILURE(SessionStart(app));
        CVSFlexGrid* grid = ContactView()->GetGrid();
        EXPECT_EQ(grid->GetRows(), 51);
        const int jobColumn = SessionColumn(grid, QStringLiteral("Job Title"));
        QStringList titles;
        for (int row = 1; row < grid->GetRows(); ++row)
            titles << grid->GetTextMatrix(row, jobColumn);
        EXPECT_EQ(titles.count(QStringLiteral("Ranger")), 1);
        const SessionState back = SessionRead();
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(back.rows.value(i), left.rows.value(i), 2);
            EXPECT_NEAR(back.cols.value(i), left.cols.value(i), 2);
        }
        EXPECT_EQ(back.layout, left.layout);
        EXPECT_EQ(back.printer, left.printer);
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
        EndProgram(app);
    }
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{CnStr::DeleteQuestion, CnStr::RestoreWarning}));
    CMediaDetect::Wait();
    CMediaDetect::SetMediaQuery(nullptr);
}
