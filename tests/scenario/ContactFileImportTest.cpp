// Contact files imported as a user does it in the main window: the menu's import command, the
// file prompt and the field mapping confirmed with Enter. Names come in whatever their script,
// also a card's display name when the card has no other; a card over a bound refuses the file.
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "addressbook/DBImportDlg.h"
#include "app/CnOpeningDlg.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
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
    CLxApp app;
    bool openingClosed = false;
    WhenModalShows<CCnOpeningDlg>([&](CCnOpeningDlg* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        openingClosed = true;
    });
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(Pump([&] { return openingClosed && ContactView() && !QApplication::activeModalWidget(); }, 10000));
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    CVSFlexGrid* grid = ContactView()->GetGrid();
    ASSERT_EQ(grid->GetRows(), 1);  // the header row alone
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
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("large.vcf is too large to import."));
    EXPECT_EQ(ColumnTexts(grid, lastName), lastNames);

    ASSERT_NO_FATAL_FAILURE(SessionMenuCommand(CnCmd::AppExit));
    EndProgram(app);
}
