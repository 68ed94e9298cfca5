// The label preview after the contact grid's rows were filtered or sorted: it shows the
// contact of the grid's current row, the one Print > Current Contact prints, in the real main
// window driven by mouse and key events.
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBImportDlg.h"
#include "app/CnDoc.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/ToolRun.h"
#include "database/DBAutoFilterDlg.h"
#include "database/DBSortDlg.h"
#include "layout/DataFolders.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "printer/LxCupsDestinations.h"
#include "printing/PrintDlgLabel.h"
#include "resources/CnCommandIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Row 1 first: the contact the preview shows before the rows move.
const std::vector<QStringList> kPreviewContacts = {
    {QStringLiteral("L\u00e9a"), QStringLiteral("Bianchi"), QString(), QStringLiteral("Schillerweg 189"),
     QStringLiteral("M\u00fcnchen"), QStringLiteral("88436"), QStringLiteral("Germany")},
    {QStringLiteral("Aino"), QStringLiteral("Virtanen"), QString(), QStringLiteral("Kauppapuistikko 5"),
     QStringLiteral("Vaasa"), QStringLiteral("65100"), QStringLiteral("Finland")},
    {QStringLiteral("Jan"), QStringLiteral("Nov\u00e1k"), QString(), QStringLiteral("Husova 12"),
     QStringLiteral("Brno"), QStringLiteral("60200"), QStringLiteral("Czechia")},
    {QStringLiteral("Mikko"), QStringLiteral("Korhonen"), QString(), QStringLiteral("Hovioikeudenpuistikko 9"),
     QStringLiteral("Vaasa"), QStringLiteral("65200"), QStringLiteral("Finland")},
    {QStringLiteral("Ana"), QStringLiteral("Silva"), QString(), QStringLiteral("Rua Augusta 3"),
     QStringLiteral("Lisboa"), QStringLiteral("1100-148"), QStringLiteral("Portugal")},
};

// The texts of the label's objects as the preview shows them.
QString PreviewTexts()
{
    QStringList texts;
    for (CLxObj* obj : *GetLayoutDoc()->GetCurrentPageObjList()) {
        QString text;
        obj->GetText(text);
        texts << text;
    }
    return texts.join(QLatin1Char('\n'));
}

// Picks the item of the combo box whose text is `text` with the arrow keys.
void PickWithKeys(QComboBox* box, const QString& text)
{
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Print > Print with "Current Contact" chosen; the PDF file's text.
QString PrintCurrentContact(const QString& pdf)
{
    WhenModalShows<CPrintDlgLabel>([](CPrintDlgLabel* d) {
        auto* current = qobject_cast<QAbstractButton*>(d->GetDlgItem(12052));
        ASSERT_NE(current, nullptr);
        QTest::mouseClick(current, Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Return);
    });
    QFile::remove(pdf);
    FileAnswers answers({pdf});
    SessionMenuCommand(CnCmd::PrintFirst);
    if (!Pump([&] { return QFileInfo(pdf).size() > 0 && !QApplication::activeModalWidget(); }, 30000))
        return QString();
    return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
}

}  // namespace

TEST(PreviewFollowsGrid, AfterAFilterAndASortThePreviewShowsTheRowPrintPrints)
{
    ScenarioHome home;
    QTemporaryDir descriptions;
    // The label printer without a queue: it prints to PDF files.
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    MessageRecorder messages;
    const QString csv = home.File(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteCsvFile(csv, kPreviewContacts));
    CLxApp app;
    ASSERT_NO_FATAL_FAILURE(SessionStart(app));
    WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    {
        FileAnswers files({csv});
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportCsv));
    }
    CVSFlexGrid* grid = ContactView()->GetGrid();
    ASSERT_EQ(grid->GetRows(), int(kPreviewContacts.size()) + 1);
    const int lastName = SessionColumn(grid, QStringLiteral("Last Name"));
    ASSERT_GE(lastName, 0);

    // The shipped address layout clicked in the tree, and row 1 clicked in the grid.
    auto* tree = dynamic_cast<CLxTreeView*>(SessionFrame()->GetTreeView());
    ASSERT_NE(tree, nullptr);
    const QString layout =
        GetDataFolder(LxDataKind::ProgramLayoutStyle) + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx");
    const CTreeCursor item = tree->FindItemByPath(layout);
    ASSERT_NE(item.Item(), nullptr);
    tree->scrollToItem(item.Item());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item.Item()).center());
    ASSERT_EQ(tree->GetSelectedLayoutPath(), layout);

    // Tools > Filter Settings...: City equals "Vaasa"; then, the filter cancelled, Tools >
    // Sort...: Post Code.
    const auto filterVaasa = [] {
        WhenModalShows<CDBAutoFilterDlg>([](CDBAutoFilterDlg* d) {
            auto* fields = qobject_cast<QComboBox*>(d->GetDlgItem(17323));
            auto* value = qobject_cast<QLineEdit*>(d->GetDlgItem(17321));
            ASSERT_TRUE(fields && value);
            PickWithKeys(fields, QStringLiteral("City"));
            value->setFocus();
            QTest::keyClicks(value, QStringLiteral("Vaasa"));
            QTest::keyClick(d, Qt::Key_Return);
        });
        SessionMenuCommand(CnCmd::Filter);
    };
    const auto sortByPostCode = [] {
        WhenModalShows<CDBSortDlg>([](CDBSortDlg* d) {
            auto* key = qobject_cast<QComboBox*>(d->GetDlgItem(17230));
            ASSERT_NE(key, nullptr);
            PickWithKeys(key, QStringLiteral("Post Code"));
            QTest::keyClick(d, Qt::Key_Return);
        });
        SessionMenuCommand(CnCmd::Sort);
    };
    const struct {
        const char* what;
        bool filtered;  // the filter before is cancelled first
        std::function<void()> move;
        const char* column;  // what row 1 holds then
        const char* value;
    } cases[] = {{"filtered on Vaasa", false, filterVaasa, "City", "Vaasa"},
                 {"sorted by post code", true, sortByPostCode, "Post Code", "1100-148"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.filtered) {
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::CancelFilter));
        }
        // Back on the München contact, in the preview too.
        ASSERT_NO_FATAL_FAILURE(SessionClickCell(grid, 1, lastName));
        ASSERT_EQ(grid->GetTextMatrix(1, lastName), QStringLiteral("Bianchi"));
        ASSERT_TRUE(Pump([] { return PreviewTexts().contains(QStringLiteral("Bianchi")); }, 5000));
        c.move();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(grid->GetRow(), 1);
        ASSERT_EQ(grid->GetTextMatrix(1, SessionColumn(grid, QLatin1String(c.column))), QString::fromUtf8(c.value));
        const QString current = grid->GetTextMatrix(1, lastName);
        EXPECT_TRUE(Pump([&] { return PreviewTexts().contains(current); }, 5000)) << PreviewTexts().toStdString();
        EXPECT_FALSE(PreviewTexts().contains(QStringLiteral("Bianchi")));
        const QString printed = PrintCurrentContact(home.File(QStringLiteral("current.pdf")));
        EXPECT_TRUE(printed.contains(current)) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QStringLiteral("Bianchi")));
    }
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;
    ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
    EndProgram(app);
}
