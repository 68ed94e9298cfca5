// Contact files imported as a user does it in the main window: the menu's import command, the
// file prompt and the field mapping confirmed with Enter. Names come in whatever their script,
// also a card's display name when the card has no other, and from a UTF-16 file without a byte
// order mark; a card's untyped address goes to each book that keeps a work or other address; a
// card over a bound refuses the file.
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBImportDlg.h"
#include "addressbook/DBTableSelectBox.h"
#include "app/CnOpeningDlg.h"
#include "app/MainFrame.h"
#include "common/LocaleScope.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "database/DBDoc.h"
#include "printer/LxCupsDestinations.h"
#include "resources/CnCommandIds.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList ColumnTexts(CVSFlexGrid* grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid->GetRows(); ++row)
        texts << grid->GetTextMatrix(row, col);
    texts.sort();
    return texts;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Starts the program with its opening dialog closed; the contact grid then shows the empty
// Personal book.
void StartProgram(CLxApp& app)
{
    bool openingClosed = false;
    WhenModalShows<CCnOpeningDlg>([&](CCnOpeningDlg* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        openingClosed = true;
    });
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(Pump([&] { return openingClosed && ContactView() && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_NE(dynamic_cast<CMainFrame*>(app.GetMainWnd()), nullptr);
    ASSERT_EQ(ContactView()->GetGrid()->GetRows(), 1);  // the header row alone
}

// Chooses the book in the selector at the head of the index bar, as a user picks it.
void ChooseBook(const QString& book)
{
    auto* box = SessionFrame()->findChild<CDBTableSelectBox*>();
    ASSERT_NE(box, nullptr);
    const int entry = box->findText(book);
    ASSERT_GE(entry, 0) << qPrintable(book);
    box->setCurrentIndex(entry);
    emit box->activated(entry);
    ASSERT_TRUE(Pump([&] { return ContactView()->GetDBDocument()->GetTable() == book; }, 10000));
}

}  // namespace

TEST(ContactFileImport, ADisplayNameAloneIsImportedAsTheNameAndAnAddressJoinedPastTheBoundRefusesTheFile)
{
    ScenarioHome home;
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    const QString korean = QString::fromUtf8("\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80");  // 김민준
    const QString arabic =
        QString::fromUtf8("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xA7\xD9\x84\xD8\xAD\xD8\xB3\xD9\x86");
    // A card of a display name alone, one with an empty name, two with names of their own, and
    // one that gives the book nothing.
    const QString cards = home.File(QStringLiteral("cards.vcf"));
    ASSERT_TRUE(WriteBytes(
        cards, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + korean.toUtf8() +
                   "\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nFN:" +
                   arabic.toUtf8() +
                   "\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0;"
                   "\xD0\x95\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB0;;;\r\nFN:Elena\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xE5\xB1\xB1\xE7\x94\xB0;\xE5\xA4\xAA\xE9\x83\x8E;;;\r\n"
                   "END:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE:nothing the book keeps\r\nEND:VCARD\r\n"));
    // A street at the bound of a value and a locality make a whole address past it.
    const QString large = home.File(QStringLiteral("large.vcf"));
    ASSERT_TRUE(WriteBytes(large, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Long Street\r\nADR;TYPE=home:;;" +
                                      QByteArray(65536, 's') + ";T;;;\r\nEND:VCARD\r\n"));

    MessageRecorder messages;
    const LocaleScope english("en_US");
    CLxApp app;
    ASSERT_NO_FATAL_FAILURE(StartProgram(app));
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    CVSFlexGrid* grid = ContactView()->GetGrid();
    const int lastName = SessionColumn(grid, QStringLiteral("Last Name"));
    const int firstName = SessionColumn(grid, QStringLiteral("First Name"));
    ASSERT_GE(lastName, 0);
    ASSERT_GE(firstName, 0);

    WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    {
        FileAnswers files({cards});
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportOutlook));
    }
    QStringList lastNames{korean, arabic, QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0"),
                          QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0")};
    lastNames.sort();
    EXPECT_EQ(ColumnTexts(grid, lastName), lastNames);
    // The display names stay whole: no part of them is taken for a first name.
    EXPECT_EQ(ColumnTexts(grid, firstName).count(QString()), 2);
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("4 contacts imported."));
    EXPECT_TRUE(messages.messages.empty());

    WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    {
        FileAnswers files({large});
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportOutlook));
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("large.vcf is too large to import.\nThe ADR of contact 1 (Long Street) has more than "
                             "65,536 characters."));
    EXPECT_EQ(ColumnTexts(grid, lastName), lastNames);

    ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
    EndProgram(app);
}

TEST(ContactFileImport, AUtf16CsvWithoutAMarkAndAnUntypedAddressInEachBook)
{
    ScenarioHome home;
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    // UTF-16 little-endian without a byte order mark, as some spreadsheet exports are.
    const QString text = QStringLiteral(
        "First Name,Last Name,City\r\nZo\u00eb,M\u00fcller,K\u00f6ln\r\n"
        "Ahmet,\u0130nce,\u0130zmir\r\n");
    const QString csv = home.File(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteBytes(csv, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
    // A 3.0 card whose address has no TYPE: a work address, which the book also keeps as its
    // other address.
    const QString card = home.File(QStringLiteral("untyped.vcf"));
    ASSERT_TRUE(WriteBytes(card,
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Jane;;;\r\nFN:Jane Roe\r\n"
                           "ADR:;;123 Main St;Springfield;IL;62701;USA\r\nEND:VCARD\r\n"));

    MessageRecorder messages;
    CLxApp app;
    ASSERT_NO_FATAL_FAILURE(StartProgram(app));
    CVSFlexGrid* grid = ContactView()->GetGrid();
    const int lastName = SessionColumn(grid, QStringLiteral("Last Name"));
    const int city = SessionColumn(grid, QStringLiteral("City"));
    const int street = SessionColumn(grid, QStringLiteral("Street"));
    ASSERT_GE(lastName, 0);
    ASSERT_GE(city, 0);
    ASSERT_GE(street, 0);

    bool delimiterShown = false;
    WhenModalShows<CDBDelimiterReplaceDlg>([&](CDBDelimiterReplaceDlg* d) {
        delimiterShown = true;
        EXPECT_EQ(d->GetPreviewCols(), 3);
        EXPECT_EQ(d->GetPreviewText(1, 1), QStringLiteral("M\u00fcller"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
    {
        FileAnswers files({csv});
        ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportCsv));
    }
    EXPECT_TRUE(delimiterShown);
    EXPECT_EQ(ColumnTexts(grid, lastName), (QStringList{QStringLiteral("M\u00fcller"), QStringLiteral("\u0130nce")}));
    EXPECT_EQ(ColumnTexts(grid, city), (QStringList{QStringLiteral("K\u00f6ln"), QStringLiteral("\u0130zmir")}));
    EXPECT_TRUE(messages.messages.empty());

    // Each book's proposed fields take its own address: Personal the home address, which the
    // card does not have.
    const struct {
        const char* book;
        QString street;
    } books[] = {{"Business", "123 Main St"}, {"Personal", ""}, {"Other1", "123 Main St"}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.book);
        ASSERT_NO_FATAL_FAILURE(ChooseBook(QString::fromLatin1(b.book)));
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        {
            FileAnswers files({card});
            ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::ImportOutlook));
        }
        int row = 1;
        while (row < grid->GetRows() && grid->GetTextMatrix(row, lastName) != u"Roe")
            ++row;
        ASSERT_LT(row, grid->GetRows());
        EXPECT_EQ(grid->GetTextMatrix(row, street), b.street);
    }
    EXPECT_TRUE(messages.messages.empty());

    ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
    EndProgram(app);
}
