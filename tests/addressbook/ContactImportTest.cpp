// The contact import into a book of a temporary contact database: what the CSV records and
// the contact reader's rows give in the columns, the stamps, and imports that fail whole.
#include "ContactBookFixture.h"
#include "common/LocaleScope.h"
#include "common/QStringPrinter.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include "addressbook/ContactImport.h"
#include "addressbook/DBOutlookReader.h"
#include "platform/LxCodePage.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/Wnd.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include <sqlite3.h>

namespace {

using ContactImportTest = ContactBookFixture;

// Each pair is a column of the book and the name of the header field that fills it. The fields are
// found by their names in the header line, so a file whose header lacks one of them still imports,
// as the files with only First and Last below do.
const CContactImport::FieldMap kNameMap = {{"First Name", "First"}, {"Last Name", "Last"}, {"Notes", "Notes"}};

// Records the data-changed messages it receives.
class NotifyWindow : public QWidget, public CWnd {
public:
    // The object is the Qt widget and the CWnd at once, so the handle from GetSafeHwnd() leads to
    // the WindowProc below.
    NotifyWindow() : CWnd(this) {}
    // Notes the message and still hands it to the base class, so recording does not change how the
    // window treats it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CnMsg::DataChanged)
            received.push_back({wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // In order of arrival, as (wParam, lParam); a test counts the messages by the size of this
    // vector.
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

}  // namespace

// The expected rows tell an empty value from a missing one. "a," has an empty second field and no
// third, which gives "a||NULL": Last Name is stored as empty text, while Notes, which the record
// never reached, stays NULL.
TEST_F(ContactImportTest, CsvRecordsGiveTheirFields)
{
    struct Case {
        const char* name;
        QChar delimiter;
        QByteArray body;   // after the header line "First,Last,Notes" in the delimiter
        QStringList rows;  // First|Last|Notes of each added row
    };
    const QString longNotes(5000, QLatin1Char('n'));
    const Case cases[] = {
        {"quoted delimiter", u',', "a,\"b,c\",d\n", {"a|b,c|d"}},
        {"doubled quote", u',', "\"Robert \"\"Bob\"\" Smith\",x,y\n", {"Robert \"Bob\" Smith|x|y"}},
        {"quote inside an unquoted field", u',', "O\"Neil,b,c\n", {"O\"Neil|b|c"}},
        {"empty last value", u',', "a,\n", {"a||NULL"}},
        {"empty first value", u',', ",a\n", {"|a|NULL"}},
        {"semicolon with a TAB in a value", u';', "a\tb;c;d\n", {"a b|c|d"}},
        {"TAB as the delimiter", u'\t', "a\tb\tc d\n", {"a|b|c d"}},
        {"street over two quoted lines", u',', "a,b,\"1 High St\nFlat 2\"\n", {"a|b|1 High St\nFlat 2"}},
        {"CRLF and a blank line", u',', "a,b,c\r\n\r\nd,e,f\r\n", {"a|b|c", "d|e|f"}},
        {"5,000-byte Notes", u',', "a,b," + longNotes.toLatin1() + "\n", {"a|b|" + longNotes}},
        {"spaces kept", u',', " a , b ,c\n", {" a | b |c"}},
        {"delimiter 0x80 or above splits nothing",
         QChar(0xE9),
         "a\xC3\xA9"
         "b,c\n",
         {QStringLiteral("aéb,c|NULL|NULL")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the case before would otherwise turn up in this case's query, which reads
        // the whole table.
        Sql("DELETE FROM Personal");
        Reopen();
        QByteArray header = "First,Last,Notes\n";
        // The header has to be split by the same delimiter as the body, or its names would not be
        // found: for the semicolon case it becomes "First;Last;Notes".
        if (c.delimiter != u',' && c.delimiter.unicode() < 0x80)
            header.replace(',', char(c.delimiter.unicode()));
        // A delimiter such as U+00E9 does not fit in one byte of UTF-8, so the header is left with
        // one name. The body "aéb,c" then lands whole in First Name, as neither the é nor the
        // comma splits it, and the other two columns are NULL.
        if (c.delimiter.unicode() >= 0x80)
            header = "First\n";
        const QString path = WriteFile(QStringLiteral("in.csv"), header + c.body);
        CContactImport import(*m_ctl);
        const int records = import.ImportCsv(kNameMap, path, c.delimiter, TRUE);
        // ImportCsv counts the header line among its records, hence one more than the added rows.
        // A blank line is not counted: the CRLF case has two contacts around one and gives 3.
        EXPECT_EQ(records, int(c.rows.size()) + 1);
        EXPECT_EQ(FileQuery("SELECT \"First Name\", \"Last Name\", Notes FROM Personal ORDER BY \"INDEX\""), c.rows);
        EXPECT_TRUE(m_messages.messages.empty());
    }
}

// The same contact as UTF-8 without and with a byte order mark, as UTF-16 with its mark, and in
// code page 1252. In the last the ü is the single byte FC, which is not valid UTF-8, so that file
// cannot simply be read as UTF-8.
TEST_F(ContactImportTest, EveryEncodingStoresTheSameText)
{
    const QString text = QStringLiteral("First,Last\r\nHans,Müller\r\n");
    // FF FE marks little-endian UTF-16. The length is given in bytes, two for each QChar, and the
    // units are copied in the byte order of the machine, so the mark is right on a little-endian
    // one.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QByteArray files[] = {text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), utf16,
                                LxCodePage::FromUnicode(text, 1252)};
    for (const QByteArray& bytes : files) {
        // The table is not emptied between the files, so the four imports add up to the four equal
        // rows checked at the end.
        CContactImport import(*m_ctl);
        EXPECT_EQ(import.ImportCsv(kNameMap, WriteFile(QStringLiteral("in.csv"), bytes), u',', TRUE), 2);
    }
    EXPECT_EQ(FileQuery("SELECT \"Last Name\" FROM Personal"), QStringList({"Müller", "Müller", "Müller", "Müller"}));
}

TEST_F(ContactImportTest, Utf8FileStoresTheBytesItsTextWould)
{
    // Quotes, a line break and multi-byte characters in quoted values, a TAB, a value that
    // starts with what SQLite takes for a byte order mark, one of more bytes than the value
    // bound allows but fewer characters, a number for a number column, a short line.
    const QString text = QStringLiteral("First,Last,Notes,Count\r\n") +
                         QStringLiteral("\"\u00e4\"\"\U0001F600\"\"x\",M\u00fcller,\"line 1\r\nl\u00ednea 2\",5\r\n") +
                         QStringLiteral("a\tb,\uFEFFmark,\uFFFEother\r\n") + QString(30000, QChar(0x20AC)) +
                         QStringLiteral(",\"\",\n\u65e5\u672c\n");
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const CContactImport::FieldMap map = {
        {"First Name", "First"}, {"Last Name", "Last"}, {"Notes", "Notes"}, {"Print Count", "Count"}};
    // The text columns are read as hex so that the stored bytes are compared; a mark or an
    // invisible character lost on one of the two ways would hardly show in plain text.
    const QString query = QStringLiteral(
        "SELECT hex(\"First Name\"), hex(\"Last Name\"), hex(Notes), \"Print Count\" FROM Personal ORDER BY \"INDEX\"");
    QStringList stored[2];
    const QByteArray files[] = {"\xEF\xBB\xBF" + text.toUtf8(), utf16};
    for (int i = 0; i < 2; ++i) {
        Sql("DELETE FROM Personal");
        Reopen();
        CContactImport import(*m_ctl);
        // The header and four records. The line break inside the quoted Notes value does not end
        // its record, and the last record has one field and no more.
        EXPECT_EQ(import.ImportCsv(map, WriteFile(QStringLiteral("in.csv"), files[i]), u',', TRUE), 5);
        stored[i] = FileQuery(query);
    }
    // (Compared whole, the long value would fill the failure message.)
    EXPECT_TRUE(stored[0] == stored[1]);
    // Stops here if rows are missing, since the checks below index into the list.
    ASSERT_EQ(stored[0].size(), 4);
    // The row with the mark-like characters is compared again by itself because it is short enough
    // to be printed when it differs.
    EXPECT_EQ(stored[0][1], stored[1][1]);
    // SQLite's hex() writes capital letters, so the expected text is raised to match.
    const auto hex = [](const char* utf8) { return QString::fromLatin1(QByteArray(utf8).toHex().toUpper()); };
    EXPECT_EQ(stored[0][0], hex("\xC3\xA4\"\xF0\x9F\x98\x80\"x") + u'|' + hex("M\xC3\xBCller") + u'|' +
                                hex("line 1\r\nl\xC3\xADnea 2") + QStringLiteral("|6"));
    EXPECT_TRUE(stored[0][1].startsWith(hex("a b") + u'|'));  // the TAB a space
    // length() counts characters, not bytes. The euro sign takes three bytes in UTF-8, so the
    // value has 90,000 bytes, more than 65,536, but 30,000 characters, and it is stored uncut.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT length(\"First Name\") FROM Personal ORDER BY \"INDEX\"")).value(2),
              QStringLiteral("30000"));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ContactImportTest, HeaderShortLinesStampsAndOrder)
{
    // An older contact, not temporary.
    Sql("INSERT INTO Personal (\"Last Name\", \"Print Count\", Temporary) VALUES ('Older', 4, 0)");
    Reopen();
    const QString path = WriteFile(QStringLiteral("in.csv"), "First,Last,Phone\nAnn,Lee,555\nBob\n");
    // Company is mapped to a header name the file does not have. That is no error: the column
    // stays NULL in the new rows.
    const CContactImport::FieldMap map = {
        {"First Name", "First"}, {"Last Name", "Last"}, {"Phone", "Phone"}, {"Company", "Nowhere"}, {"City", ""}};
    NotifyWindow window;
    CContactImport import(*m_ctl);
    import.SetNotifyWindow(window.GetSafeHwnd(), 77);
    const double before = LxVariant::OleDateFromDateTime(QDateTime::currentDateTime());
    // Header off: the header line is also the first contact.
    EXPECT_EQ(import.ImportCsv(map, path, u',', FALSE), 3);
    const double after = LxVariant::OleDateFromDateTime(QDateTime::currentDateTime());
    // INDEX order is the order of insertion, so the older contact comes first here. The import
    // sets Temporary to 1 and Print Count to 0 although neither is mapped, and leaves the older
    // row's 4 and 0 alone. "Bob" is a line of one field, so the rest of his mapped columns are
    // NULL.
    EXPECT_EQ(FileQuery("SELECT \"First Name\", \"Last Name\", Phone, Company, City, \"Print Count\", Temporary "
                        "FROM Personal ORDER BY \"INDEX\""),
              QStringList({"NULL|Older|NULL|NULL|NULL|4|0", "First|Last|Phone|NULL|NULL|0|1",
                           "Ann|Lee|555|NULL|NULL|0|1", "Bob|NULL|NULL|NULL|NULL|0|1"}));
    for (const QString& stamp : FileQuery("SELECT \"Last Date\" FROM Personal WHERE Temporary = 1")) {
        // OLE dates count days, so the tolerance of 1e-6 is about 0.09 seconds. It covers rounding
        // on the way through the database.
        EXPECT_GE(stamp.toDouble(), before - 1e-6);
        EXPECT_LE(stamp.toDouble(), after + 1e-6);
    }
    // After the requery the imported rows come first and the first one is current.
    LxVariant name;
    ASSERT_TRUE(m_ctl->GetFieldValueByName(QStringLiteral("First Name"), 0, name, FALSE));
    EXPECT_EQ(name.StringValue(), "First");
    EXPECT_EQ(m_ctl->GetRecordCount(), 4);
    // The control's order differs from the INDEX order above: the older contact, first in the
    // file, is last here.
    m_ctl->MoveLast();
    ASSERT_TRUE(m_ctl->GetFieldValueByName(QStringLiteral("Last Name"), 0, name, FALSE));
    EXPECT_EQ(name.StringValue(), "Older");
    // One data-changed message for the whole import, after it.
    EXPECT_TRUE(window.received.empty());
    // The message is posted, not sent, so it reaches the window when events are processed; that is
    // why nothing had been received before this line.
    QApplication::processEvents();
    // The second value is the 77 given to SetNotifyWindow, handed back unchanged.
    EXPECT_EQ(window.received, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 77}}));
}

// The rows an import writes go through the connection's page cache; they are read back
// through the file's mapping, so the cache gives them back once the import is done.
TEST_F(ContactImportTest, TheConnectionKeepsNoneOfThePagesAnImportWrote)
{
    // 10,000 contacts with 300 bytes of notes make about 3 MB, far above the 256 KiB bound below,
    // so pages kept from the import would show.
    QByteArray csv = "First,Last,Notes\n";
    const QByteArray notes(300, 'n');
    for (int i = 0; i < 10000; ++i)
        csv += "First" + QByteArray::number(i) + ",Last" + QByteArray::number(i) + "," + notes + "\n";
    const QString path = WriteFile(QStringLiteral("many.csv"), csv);
    CContactImport import(*m_ctl);
    ASSERT_EQ(import.ImportCsv(kNameMap, path, u',', TRUE), 10001);
    EXPECT_EQ(m_ctl->GetRecordCount(), 10000);
    int cached = 0, highest = 0;
    // Asks for the bytes the connection's page cache holds now; the final 0 leaves SQLite's
    // high-water mark as it is.
    ASSERT_EQ(
        sqlite3_db_status(m_ctl->Connection()->Database()->Db(), SQLITE_DBSTATUS_CACHE_USED, &cached, &highest, 0),
        SQLITE_OK);
    // Some 3 MB were written; what stays is the schema's and the first row's pages at most.
    EXPECT_LT(cached, 256 * 1024);
    // Giving the pages back must not cost the control its current row, which is still the first
    // imported one.
    LxVariant name;
    ASSERT_TRUE(m_ctl->GetFieldValueByName(QStringLiteral("Last Name"), 0, name, FALSE));
    EXPECT_EQ(name.StringValue(), "Last0");
}

TEST_F(ContactImportTest, FailuresLeaveTheBookUnchanged)
{
    // A row that was there before, so that an import which cleared or altered the book on failing
    // would show in the dump.
    Sql("INSERT INTO Personal (\"Last Name\", Temporary) VALUES ('Kept', 0)");
    // The book refuses a contact whose first name is "Refused".
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON Personal WHEN NEW.\"First Name\" = 'Refused' "
        "BEGIN SELECT RAISE(ABORT, 'this contact is refused'); END");
    Reopen();
    const QStringList dump = Dump();

    QByteArray manyLines = "First,Last\n";
    for (int i = 2; i <= 10000; ++i)
        manyLines += i == 5000 ? "bad,\"open\n" : "x,y\n";
    // The refused contact comes after 60 acceptable ones, so the import has to take back rows as
    // well as stop.
    QByteArray refused = "First,Last\n";
    for (int i = 0; i < 100; ++i)
        refused += i == 60 ? "Refused,z\n" : "a,b\n";
    // Each bound names the line its record begins on: blank lines and the lines of a quoted
    // value count.
    const QByteArray before = "First,Last\n\n\"x\ny\",z\n";
    const QByteArray tooManyFields = before + "First" + QByteArray(CContactImport::kMaxFields, ',') + "\n";
    const QString wideText =
        QStringLiteral("First,Last\r\nx,y\r\n") + QString(CContactImport::kMaxFields, u',') + "\r\n";
    QByteArray wideUtf16("\xFF\xFE", 2);
    wideUtf16.append(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
    // Each value is exactly as long as a value may be, so the bound on a single value does not
    // apply. 17 times 65,536 is 1,114,112 characters, which is over the 1,048,576 allowed for a
    // record.
    QByteArray longRecord = before;
    for (int i = 0; i < 17; ++i)
        longRecord += QByteArray(CContactImport::kMaxValueChars, 'v') + ",";
    longRecord += "\n";
    // The loop runs to kMaxContacts inclusive, one contact too many; the header line is not a
    // contact.
    QByteArray tooManyContacts = "First\n";
    for (size_t i = 0; i <= CContactImport::kMaxContacts; ++i)
        tooManyContacts += "x\n";
    // The expected texts group digits with commas, as in "65,536", which depends on the locale.
    const LocaleScope english("en_US");

    struct Case {
        const char* name;
        QByteArray bytes;
        // Three kinds of failure: 20301 for a malformed file, 20302 for a file over one of the
        // bounds, 20303 for an error from the database, whose own text follows in the message.
        UINT id;
        QString text;
    };
    const Case cases[] = {
        {"bad record at line 5,000 of 10,000", manyLines, 20301,
         "in.csv has a bad format.\nThe error is in line 5000."},
        {"open quote at the end", "First,Last\na,b\n\"c,d\n", 20301,
         "in.csv has a bad format.\nThe error is in line 3."},
        {"too many fields", tooManyFields, 20302,
         "in.csv is too large to import.\nThe record in line 5 has more than 256 fields."},
        {"too many fields in UTF-16", wideUtf16, 20302,
         "in.csv is too large to import.\nThe record in line 3 has more than 256 fields."},
        {"value over 64 KiB", before + "a," + QByteArray(CContactImport::kMaxValueChars + 1, 'v') + "\n", 20302,
         "in.csv is too large to import.\nA value of the record in line 5 has more than 65,536 characters."},
        {"record over 1 MiB", longRecord, 20302,
         "in.csv is too large to import.\nThe record in line 5 has more than 1,048,576 characters."},
        {"a million and one contacts", tooManyContacts, 20302,
         "in.csv is too large to import.\nA file to import can hold at most 1,000,000 contacts."},
        {"row the database refuses", refused, 20303, "The contacts could not be imported.\nthis contact is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.messages.clear();
        NotifyWindow window;
        CContactImport import(*m_ctl);
        import.SetNotifyWindow(window.GetSafeHwnd(), 1);
        EXPECT_EQ(import.ImportCsv(kNameMap, WriteFile(QStringLiteral("in.csv"), c.bytes), u',', TRUE), 0);
        ASSERT_EQ(m_messages.messages.size(), 1u);
        EXPECT_EQ(m_messages.messages[0].id, c.id);
        EXPECT_EQ(m_messages.messages[0].text, c.text);
        // Nothing is reset between the cases, so each one also relies on those before it having
        // left the book as it was.
        EXPECT_EQ(Dump(), dump);
        // A posted message would arrive only now; without this call the check below would hold
        // even if one had been posted.
        QApplication::processEvents();
        EXPECT_TRUE(window.received.empty());
    }

    // A file that cannot be opened.
    m_messages.messages.clear();
    CContactImport import(*m_ctl);
    EXPECT_EQ(import.ImportCsv(kNameMap, m_dir.filePath(QStringLiteral("missing.csv")), u',', TRUE), 0);
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FileNotOpened});
    EXPECT_EQ(Dump(), dump);
}

TEST_F(ContactImportTest, FileOverTheSizeBound)
{
    const QString path = m_dir.filePath(QStringLiteral("huge.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the bound. The file has no usable content, so the message about its size shows
    // that the size is what refuses it.
    ASSERT_TRUE(f.resize(CContactImport::kMaxCsvBytes + 1));  // sparse
    f.close();
    const LocaleScope english("en_US");
    CContactImport import(*m_ctl);
    EXPECT_EQ(import.ImportCsv(kNameMap, path, u',', TRUE), 0);
    // Asserted, not expected, because the next check reads the first message.
    ASSERT_EQ(m_messages.ids(), std::vector<UINT>{20302});
    EXPECT_EQ(m_messages.messages[0].text,
              "huge.csv is too large to import.\nA file to import can have at most 256 MB.");
    EXPECT_TRUE(Dump().isEmpty());
}

TEST_F(ContactImportTest, OutlookFieldsMapToReaderProperties)
{
    const QHash<QString, int> properties = CContactImport::OutlookFieldProperties();
    // There are 49 names but the numbers run to at least 51, so some numbers are unused and a
    // field must be looked up by its name, not by its position.
    EXPECT_EQ(properties.size(), 49);
    EXPECT_EQ(properties.value("Title"), 0);
    EXPECT_EQ(properties.value("Middle Name"), 4);
    EXPECT_EQ(properties.value("Job Title"), 8);
    EXPECT_EQ(properties.value("Home Address Street"), 20);
    EXPECT_EQ(properties.value("Business Fax"), 34);
    EXPECT_EQ(properties.value("User Field 4"), 51);
}

TEST_F(ContactImportTest, VCardContactsIntoPersonal)
{
    // The default Outlook fields of the Personal book: Street is Home Address Street.
    const CContactImport::FieldMap map = {{"First Name", "First Name"},      {"Last Name", "Last Name"},
                                          {"Street", "Home Address Street"}, {"City", "Home Address City"},
                                          {"Phone", "Home Phone"},           {"E-mail", "E-mail"},
                                          {"Custom1", "User Field 1"},       {"Notes", ""}};
    // Cards that give no mapped column a value (none at all, or a phone of a kind not mapped)
    // add no row.
    const QString path = WriteFile(QStringLiteral("contacts.vcf"),
                                   "BEGIN:VCARD\nVERSION:4.0\nNOTE:a note\nEND:VCARD\n"
                                   "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nADR;TYPE=work:;;9 Oak St;Leeds;;;\n"
                                   "ADR;TYPE=home:;;1 Elm St;York;;;\nTEL;TYPE=home:555\nEMAIL:ann@example.org\n"
                                   "END:VCARD\n"
                                   "BEGIN:VCARD\nVERSION:4.0\nTEL;TYPE=work:777\nEND:VCARD\n"
                                   "BEGIN:VCARD\nVERSION:3.0\nN:Roe;Bob;;;\nEND:VCARD\n");
    NotifyWindow window;
    CDBOutlookReader reader(path);
    CContactImport import(*m_ctl);
    import.SetNotifyWindow(window.GetSafeHwnd(), 5);
    // Counts the added contacts alone; there is no header line to add as with ImportCsv. Four
    // cards give two rows.
    EXPECT_EQ(import.ImportOutlook(map, reader), 2);
    // Ann's street and city come from her home address although the work address stands first in
    // the card. Bob's mapped fields without a value are stored as empty text, unlike the missing
    // fields of a short CSV line, which stay NULL.
    EXPECT_EQ(FileQuery("SELECT \"First Name\", \"Last Name\", Street, City, Phone, \"E-mail\", Custom1, Notes, "
                        "\"Print Count\", Temporary FROM Personal ORDER BY \"INDEX\""),
              QStringList({"Ann|Lee|1 Elm St|York|555|ann@example.org||NULL|0|1", "Bob|Roe||||||NULL|0|1"}));
    QApplication::processEvents();
    EXPECT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(m_messages.messages.empty());

    // A file the reader refuses adds nothing; the reader has said why.
    const QStringList dump = Dump();
    // The card is never ended, which the reader reports as a bad format.
    CDBOutlookReader bad(WriteFile(QStringLiteral("bad.vcf"), "BEGIN:VCARD\nFN:A\n"));
    EXPECT_EQ(import.ImportOutlook(map, bad), 0);
    // Exactly one message: the import adds none of its own to the reader's.
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{20301});
    EXPECT_EQ(Dump(), dump);
}
