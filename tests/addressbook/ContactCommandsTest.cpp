// The contact grid's import, export, backup and restore commands, through the grid view in a
// frame, with the file prompt and the message box answered by their hooks.
#include "AddressBookFixture.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBImportDlg.h"
#include "addressbook/DBViewEx.h"
#include "common/ModalDriver.h"
#include "database/VSFlexGrid.h"
#include "layout/UserProfile.h"
#include "platform/LxFilePrompt.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"

#include <QPushButton>
#include <QTest>

namespace {

// The two leading columns come before the contact columns, where Last Name has the zero-based
// place 3 after Title, First Name and Middle Name: 2 + 3 = 5.
constexpr int kLastNameColumn = 5;  // the grid's mark and number columns, then Title ...

// Files whose zero bytes fall mostly on one side of the byte pairs without being UTF-16: a
// dump of NUL-ended codes, and a CSV file with a column of raw 16-bit samples.
QByteArray NulEndedCodes()
{
    // 40 rounds of six codes, each three letters and a NUL, give 960 bytes. Every code starts at a
    // multiple of 4, so the zeros stand at offsets 3, 7, 11 and so on: all on the odd side of the
    // byte pairs, in half of the 480 pairs.
    QByteArray dump;
    for (int i = 0; i < 40; ++i) {
        for (const char* code : {"EUR", "USD", "JPY", "GBP", "CHF", "SEK"})
            dump.append(code).append('\0');
    }
    return dump;
}

QByteArray RawSampleColumn()
{
    // The header takes 19 bytes and the rows up to 9 take 23, so the side of the zeros alternates
    // there: row 1 has them at odd offsets, row 2 at even ones. From row 10 a row takes 24 bytes
    // and the side stays odd. In all, 35 rows put their zeros on the odd side and 4 on the even
    // one.
    QByteArray csv = "Last Name,Samples\r\n";
    for (int row = 1; row < 40; ++row) {
        csv += "Row" + QByteArray::number(row) + ',';
        // The low byte runs from 1 to 40 and is never zero, so the only zeros are the high bytes:
        // row 1 starts with 8, 0, 11, 0.
        for (int k = 0; k < 8; ++k)
            csv.append(char((row * 7 + k * 3) % 40 + 1)).append('\0');
        csv += "\r\n";
    }
    return csv;
}

// Shows a Business book of four contacts, Abel, Byrne, Cole and Dunn, in a grid view inside a real
// frame. A test queues the file names in m_answers and the dialog replies, calls a command of the
// view, then looks at the grid, the database file, the recorded prompts and messages, and the
// frame's status text.
class ContactCommandsTest : public AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        // The user profile outlives a single test, so the value is kept here and put back in
        // TearDown.
        m_autoWidth = GetUserProfile().LabelListAutoWidth;
        GetUserProfile().LabelListAutoWidth = 0;
        ASSERT_TRUE(OpenBook());  // on Business
        m_db = GetContactDatabasePath();
        // The rows cover what an export has to quote or leave out: a comma, double quotes, a line
        // break inside a field, image bytes, and columns left unset. All have Temporary 0, which
        // tells them from imported contacts.
        Sql(m_db, QStringLiteral(
                      "INSERT INTO Business (Title, \"First Name\", \"Last Name\", Company, Notes, Temporary) "
                      "VALUES ('Mr', 'Bob', 'Abel', 'Acme, Ltd.', 'says \"hi\"', 0);"
                      "INSERT INTO Business (Title, \"First Name\", \"Last Name\", Street, Image, ImageExt, Temporary) "
                      "VALUES ('Ms', 'Cat', 'Byrne', 'line 1' || char(13) || char(10) || 'line 2', x'424D01', 17, 0);"
                      "INSERT INTO Business (Title, \"First Name\", \"Last Name\", Temporary) VALUES ('Dr', 'Dan', 'Cole', 0);"
                      "INSERT INTO Business (\"First Name\", \"Last Name\", Phone, Temporary) VALUES ('Eve', 'Dunn', '0113', 0);"));
        // The rows were written straight into the file after the book had been opened, so the
        // document must run its query again before a view binds to it.
        ASSERT_TRUE(Doc()->Requery());
        m_frame = std::make_unique<CFrameWnd>();
        CCreateContext context;
        // The frame makes its view from the class named in the context and ties it to the document
        // given there. The document must therefore be open and filled by now.
        context.m_pNewViewClass = RUNTIME_CLASS(CDBViewEx);
        context.m_pCurrentDoc = Doc();
        ASSERT_TRUE(m_frame->OnCreateClient(&context));
        m_frame->resize(900, 480);
        m_frame->show();
        m_frame->InitialUpdateFrame(Doc(), TRUE);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_view = dynamic_cast<CDBViewEx*>(Doc()->GetGridView());
        ASSERT_NE(m_view, nullptr);
        m_grid = m_view->GetGrid();
        ASSERT_NE(m_grid, nullptr);
        // Stands in for the file dialog. The handler captures this fixture, so it must not stay
        // installed after the test.
        m_previousPrompt = LxFilePrompt::SetHandler([this](LxFileRequest& request) {
            // Copied before the answer is filled in: a recorded fileName is the one the command
            // proposed, not the one chosen.
            m_requests.push_back(request);
            // With no answer queued the prompt counts as cancelled, but the request is still
            // recorded.
            if (m_answers.empty())
                return false;
            request.fileName = m_answers.front();
            m_answers.erase(m_answers.begin());
            return true;
        });
    }
    void TearDown() override
    {
        // Done first, as the installed handler refers to members of this fixture.
        LxFilePrompt::SetHandler(std::move(m_previousPrompt));
        // The view goes before its document.
        m_frame.reset();
        GetUserProfile().LabelListAutoWidth = m_autoWidth;
        AddressBookFixture::TearDown();
    }

    QStringList LastNames() const
    {
        // Row 0 holds the headings, so contacts start at row 1.
        QStringList names;
        for (int row = 1; row < m_grid->GetRows(); ++row)
            names << m_grid->GetTextMatrix(row, kLastNameColumn);
        return names;
    }
    QStringList Marked() const
    {
        QStringList names;
        for (int row = 1; row < m_grid->GetRows(); ++row) {
            if (m_view->IsRowMarked(row))
                names << m_grid->GetTextMatrix(row, kLastNameColumn);
        }
        return names;
    }
    static QByteArray Bytes(const QString& path)
    {
        // A file that cannot be opened reads as an empty array.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Golden(const char* name) { return Bytes(QStringLiteral(CARDENO_TEST_DATA "/") + QLatin1String(name)); }
    // Call this before the command that opens the dialog: the command does not return until the
    // modal dialog closes, so the click has to come from inside it.
    template <class Dialog>
    static void PressOkWhenShown()
    {
        WhenModalShows<Dialog>([](Dialog* shown) { qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK))->click(); });
    }

    int32_t m_autoWidth = 0;
    QString m_db;
    std::unique_ptr<CFrameWnd> m_frame;
    CDBViewEx* m_view = nullptr;
    CVSFlexGrid* m_grid = nullptr;
    LxFilePrompt::Handler m_previousPrompt;
    std::vector<LxFileRequest> m_requests;
    // Used up from the front, one for each prompt.
    QStringList m_answers;
};

TEST_F(ContactCommandsTest, ACsvImportPutsTheNewContactsAtTheTopWithRowOneCurrent)
{
    // Marking Byrne first gives the import a mark to drop; the assertion proves that it was there.
    m_view->SetRowMark(2, TRUE);
    ASSERT_EQ(Marked(), QStringList{"Byrne"});
    m_answers << Write("people.csv", "Title,First Name,Last Name,Phone\r\nMs,Zoe,Young,1\r\nMr,Al,Xu,2\r\nDr,Bo,Wu,3\r\n");
    // The delimiter dialog comes first, then the field mapping; both replies are set up before the
    // import starts.
    PressOkWhenShown<CDBDelimiterReplaceDlg>();
    PressOkWhenShown<CDBImportDlg>();
    m_view->OnImportCsv();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(m_requests[0].open);
    EXPECT_EQ(m_requests[0].filters, QStringList{"CSV File (*.csv)"});
    EXPECT_EQ(m_requests[0].defaultSuffix, u"csv");
    // The file lists Young, Xu, Wu, and the grid shows them the other way round, above the four
    // older contacts.
    EXPECT_EQ(LastNames(), (QStringList{"Wu", "Xu", "Young", "Abel", "Byrne", "Cole", "Dunn"}));
    EXPECT_EQ(m_grid->GetRow(), 1);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 1);
    // The marks are those of the last binding: none.
    EXPECT_EQ(Marked(), QStringList());
    // The file has neither a Temporary nor a Print Count field: the import itself sets them to 1
    // and 0.
    EXPECT_EQ(Query(m_db, QStringLiteral("SELECT Title, \"First Name\", Phone, Temporary, \"Print Count\" FROM Business "
                                         "WHERE \"Last Name\" = 'Xu'")),
              QStringList{"Mr|Al|2|1|0"});
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(m_frame->GetMessageText(), u"3 contacts imported.");
}

// A file that cannot be imported says why: a picture or other binary data by a message, a file
// without contacts or without a field of a contact field's name on the status bar.
TEST_F(ContactCommandsTest, AFileThatCannotBeImportedSaysWhy)
{
    const struct {
        const char* name;
        // Contents with NUL bytes are given with an explicit length, as a plain literal would end
        // at the first NUL.
        QByteArray bytes;
        bool delimiterDialog;
        bool mappingDialog;
        std::vector<UINT> messages;
        // The status text expected while the mapping dialog is open, or after the command where
        // that dialog does not appear.
        const char* status;
    } cases[] = {
        {"photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20), false, false, {CnStr::BadFormat}, ""},
        {"codes.csv", NulEndedCodes(), false, false, {CnStr::BadFormat}, ""},
        {"samples.csv", RawSampleColumn(), false, false, {CnStr::BadFormat}, ""},
        {"empty.csv", QByteArray(), true, false, {}, "empty.csv holds no contacts."},
        {"names.csv",
         "Name\r\nYoung\r\nXu\r\n",
         true,
         true,
         {},
         "No field of names.csv has a contact field's name: choose the fields to import."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame and the recorder serve all cases, so what the case before left there is
        // cleared.
        m_frame->SetMessageText(QString());
        m_messages.messages.clear();
        m_answers << Write(c.name, c.bytes);
        bool delimiterShown = false;
        bool mappingShown = false;
        // Starts as true so that a mapping dialog counts as correct only after its OK button was
        // really seen disabled.
        bool okEnabled = true;
        QString statusDuringMapping;
        // A reply is set up only for a dialog the case expects.
        if (c.delimiterDialog) {
            WhenModalShows<CDBDelimiterReplaceDlg>([&delimiterShown](CDBDelimiterReplaceDlg* shown) {
                delimiterShown = true;
                qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK))->click();
            });
        }
        if (c.mappingDialog) {
            // The callback runs inside OnImportCsv below, while the locals it captures by
            // reference still exist.
            WhenModalShows<CDBImportDlg>([&, this](CDBImportDlg* shown) {
                mappingShown = true;
                okEnabled = shown->GetDlgItem(IDOK)->isEnabled();
                // Read while the dialog is up, because the hint is meant for the user choosing the
                // fields.
                statusDuringMapping = m_frame->GetMessageText();
                shown->reject();
            });
        }
        m_view->OnImportCsv();
        EXPECT_EQ(delimiterShown, c.delimiterDialog);
        EXPECT_EQ(mappingShown, c.mappingDialog);
        EXPECT_EQ(m_messages.ids(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(m_messages.messages[0].text, QString::fromLatin1(c.name) + QStringLiteral(" has a bad format."));
        }
        EXPECT_EQ(c.mappingDialog ? statusDuringMapping : m_frame->GetMessageText(), QString::fromUtf8(c.status));
        EXPECT_FALSE(okEnabled && mappingShown);
        // Checked after each case, so a contact let in by one file shows up under that file's
        // name.
        EXPECT_EQ(LastNames(), (QStringList{"Abel", "Byrne", "Cole", "Dunn"}));
    }
}

// Cancels at each of the three steps in turn: the delimiter dialog, the field mapping and the file
// prompt.
TEST_F(ContactCommandsTest, CancellingADialogImportsNothing)
{
    m_answers << Write("people.csv", "Last Name\r\nYoung\r\n");
    WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* shown) { shown->reject(); });
    m_view->OnImportCsv();
    m_answers << Write("people.csv", "Last Name\r\nYoung\r\n");
    PressOkWhenShown<CDBDelimiterReplaceDlg>();
    WhenModalShows<CDBImportDlg>([](CDBImportDlg* shown) { shown->reject(); });
    m_view->OnImportCsv();
    m_view->OnImportCsv();  // the file prompt cancelled
    // The third request proves that the last call got as far as the prompt.
    EXPECT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(LastNames(), (QStringList{"Abel", "Byrne", "Cole", "Dunn"}));
}

TEST_F(ContactCommandsTest, AVCardGoesIntoBusinessWithTheBusinessFields)
{
    // The card has a work and a home version of both address and telephone, so the stored row
    // shows which set was taken.
    m_answers << Write("card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Vance;Val;;;\r\n"
                                   "ADR;TYPE=WORK:;;1 Mill Lane;Leeds;;LS1 1AA;UK\r\n"
                                   "ADR;TYPE=HOME:;;9 Home Street;York;;YO1 1AA;UK\r\n"
                                   "TEL;TYPE=WORK:0113 111\r\nTEL;TYPE=HOME:0190 222\r\nEND:VCARD\r\n");
    WhenModalShows<CDBImportDlg>([](CDBImportDlg* shown) {
        // The dialog must already stand on the Business book, as OK is pressed without choosing
        // one.
        EXPECT_EQ(shown->m_nBookCmd, CnCmd::BusinessBook);
        qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK))->click();
    });
    m_view->OnImportOutlook();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].filters,
              (QStringList{"Contacts (*.vcf *.pst)", "vCard File (*.vcf)", "Outlook Data File (*.pst)"}));
    // Only the work values arrive, and the contact is flagged Temporary like one from a CSV file.
    EXPECT_EQ(Query(m_db, QStringLiteral("SELECT \"First Name\", Street, City, \"Post Code\", Phone, Temporary "
                                         "FROM Business WHERE \"Last Name\" = 'Vance'")),
              QStringList{"Val|1 Mill Lane|Leeds|LS1 1AA|0113 111|1"});
    // value(0) gives an empty string for an empty grid, so a failed import fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(LastNames().value(0), u"Vance");
    EXPECT_EQ(m_grid->GetRow(), 1);
}

TEST_F(ContactCommandsTest, AVCardImportSaysHowManyValuesHeldUnreadableBytes)
{
    // C3 opens a two-byte UTF-8 sequence, but the parenthesis after it cannot continue one. C3 BC
    // in the last name is a valid u with diaeresis, so only the first name is counted.
    m_answers << Write("phone.vcf",
                       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller;Inv\xC3(alid;;;\r\n"
                       // The full name has no column: its bad byte is not counted.
                       "FN:Inv\xC3(alid M\xC3\xBCller\r\nTEL;WORK:0113 111\r\nEND:VCARD\r\n");
    PressOkWhenShown<CDBImportDlg>();
    m_view->OnImportOutlook();
    // Found by its telephone number, since the name is the value under test. The bad byte becomes
    // U+FFFD and the parenthesis after it is kept.
    EXPECT_EQ(Query(m_db, QStringLiteral("SELECT \"First Name\" FROM Business WHERE Phone = '0113 111'")),
              QStringList{QStringLiteral("Inv\uFFFD(alid")});
    EXPECT_EQ(m_frame->GetMessageText(), u"1 contact imported. 1 value held characters that could not be read.");
    // Each count in its own sentence, the plural for any other number.
    m_answers << Write("two.vcf",
                       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller\xC3(;Tw\xC3(o;;;\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:V\xC3\xA4le;V\xC3\xA5l;;;\r\nEND:VCARD\r\n");
    // Both name parts of the first card are broken and the second card is valid throughout: 2
    // contacts, 2 values.
    PressOkWhenShown<CDBImportDlg>();
    m_view->OnImportOutlook();
    EXPECT_EQ(m_frame->GetMessageText(), u"2 contacts imported. 2 values held characters that could not be read.");
    // A later import of clean text says nothing of it.
    m_answers << Write("clean.vcf", "BEGIN:VCARD\r\nN:Vance;Val;;;\r\nEND:VCARD\r\n");
    PressOkWhenShown<CDBImportDlg>();
    m_view->OnImportOutlook();
    EXPECT_EQ(m_frame->GetMessageText(), u"1 contact imported.");
}

TEST_F(ContactCommandsTest, ExportWritesTheSelectedRowsOrAllInGridOrder)
{
    // The three exports write to this same path, so each also has to replace the file of the one
    // before.
    const QString path = m_data.filePath(QStringLiteral("out.csv"));
    // No row selected, one marked: every row, in the grid's order.
    m_view->SetRowMark(2, TRUE);
    m_answers << path;
    m_view->OnExportCsv();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(m_requests[0].open);
    EXPECT_EQ(m_requests[0].title, u"Export");
    EXPECT_EQ(Bytes(path), Golden("export-all.csv"));

    // List box mode lets rows that do not adjoin be selected together, here 1, 3 and 4, leaving
    // out Byrne.
    m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    for (int row : {1, 3, 4})
        m_grid->SetIsSelected(row, TRUE);
    m_answers << path;
    m_view->OnExportCsv();
    EXPECT_EQ(Bytes(path), Golden("export-three.csv"));

    // A character the ANSI code page lacks turns the file to UTF-8.
    Sql(m_db, QString::fromUtf8("UPDATE Business SET \"First Name\" = '\xc5\x81ukasz' WHERE \"Last Name\" = 'Cole';"));
    // The name was changed behind the document's back: first the query is run again, then the grid
    // is filled from it.
    Doc()->GetCtl()->Requery();
    m_view->RefreshRows();
    // Row 3 is Cole, the contact whose new name needs UTF-8.
    m_grid->SetIsSelected(3, TRUE);
    m_answers << path;
    m_view->OnExportCsv();
    const QByteArray utf8 = Bytes(path);
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    // The empty field between the names is the Middle Name, which the contact never had.
    EXPECT_TRUE(utf8.contains("\"Dr\",\"\xc5\x81ukasz\",\"\",\"Cole\""));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ContactCommandsTest, RestoreAnsweredNoChangesNothingAndYesBringsTheBackupBack)
{
    const QString backup = m_data.filePath(QStringLiteral("Address Book Backup.lxb"));
    m_answers << backup;
    m_view->OnBackupContacts();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(m_requests[0].open);
    // The name the command proposes, recorded before the handler put the chosen path in its place.
    EXPECT_EQ(m_requests[0].fileName, u"Address Book Backup.lxb");
    EXPECT_EQ(m_requests[0].filters, QStringList{"Address Book Backup (*.lxb)"});
    EXPECT_EQ(m_requests[0].defaultSuffix, u"lxb");
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(m_frame->GetMessageText(), u"The contacts have been backed up.");

    // Makes the book differ from the backup, so that a restore can be told from no change.
    Sql(m_db, QStringLiteral("DELETE FROM Business WHERE \"Last Name\" IN ('Abel', 'Cole');"));
    Doc()->Requery();
    m_view->RefreshRows();
    ASSERT_EQ(LastNames(), (QStringList{"Byrne", "Dunn"}));
    // Taken after the deletion: this is the state that answering No has to leave byte for byte.
    const QByteArray database = Bytes(m_db);
    {
        // The inner scope ends this recorder before the one answering Yes is made.
        MessageRecorder no(IDNO);
        m_view->OnRestoreContacts();
        EXPECT_EQ(no.ids(), std::vector<UINT>{CnStr::RestoreWarning});
    }
    // Still only the backup's request: the warning comes before the file prompt, and No ends the
    // command there.
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(Bytes(m_db), database);
    EXPECT_EQ(LastNames(), (QStringList{"Byrne", "Dunn"}));

    // Marks name contacts of the old file: after the restore no book keeps any.
    m_view->SetRowMark(1, TRUE);
    m_view->SaveBookMarks(CnCmd::BusinessBook);
    // Without a saved mark here, the check for empty marks after the restore would prove nothing.
    ASSERT_EQ(m_view->GetBookMarks(CnCmd::BusinessBook).size(), 1u);
    // Stays in force to the end of the test and also records the refused file below.
    MessageRecorder yes(IDYES);
    m_answers << backup;
    m_view->OnRestoreContacts();
    EXPECT_EQ(yes.ids(), std::vector<UINT>{CnStr::RestoreWarning});
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_TRUE(m_requests[1].open);
    EXPECT_EQ(LastNames(), (QStringList{"Abel", "Byrne", "Cole", "Dunn"}));
    EXPECT_EQ(Marked(), QStringList());
    // Every book is checked, not just the one shown, because the restore replaces the whole file.
    for (UINT book = CnCmd::FirstBook; book <= CnCmd::LastBook; ++book)
        EXPECT_TRUE(m_view->GetBookMarks(book).empty()) << book;
    EXPECT_EQ(m_grid->GetRow(), 1);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 1);
    EXPECT_EQ(m_frame->GetMessageText(), u"The contacts have been restored.");

    // A file of another kind: refused, the grid as it was.
    yes.messages.clear();
    m_answers << Write("notes.lxb", "not a backup");
    m_view->OnRestoreContacts();
    // The warning comes first and the refusal second: the file's kind is judged only after the
    // user agreed and chose it.
    EXPECT_EQ(yes.ids(), (std::vector<UINT>{CnStr::RestoreWarning, CnStr::BadFormat}));
    EXPECT_EQ(LastNames(), (QStringList{"Abel", "Byrne", "Cole", "Dunn"}));
}

}  // namespace
