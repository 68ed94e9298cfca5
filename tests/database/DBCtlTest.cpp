/*
 * Opens small database, text, HTML and XML sources through a CDBCtl and checks what can then be
 * read from them, or how a refused source is reported. A test usually creates its source with
 * Write, opens it, and reads it back through Columns and Rows, which flatten types and values into
 * strings that compare in one step. Message boxes are diverted into m_messages, so a failure that
 * tells the user something can be told from a silent one. Some HTML tests drive LxHtmlReader
 * directly, below the database layer, and the engine version check needs no fixture at all.
 */
#include "XmlNodeCount.h"

#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "database/JetVersion.h"
#include "platform/LxCodePage.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxHtmlReader.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSqliteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Stands in for the window that owns the control. The table name it returns ends up in one of the
// texts ReportComError shows, so a test sets it before provoking that error.
class Owner : public CDBCtlOwner {
public:
    QString GetCurrentTable() const override { return table; }
    QString table;
};

// Gives a test its own temporary folder, owner and message list. Controls are locals of the test
// bodies, so they are gone before m_owner, whose address they were given, and before the folder
// with the files they opened.
class DBCtlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Pins the ANSI code page so that files without an encoding mark decode alike on any
        // machine. The byte 0xFC must come out as u with diaeresis for the expected rows to match.
        LxCodePage::SetAnsi(1252);
        // The handler answers IDOK at once, so no dialog waits for a user during the run, and it
        // keeps the texts in the order they were raised.
        m_previous = LxMessageBox::SetHandler([this](const LxMessage& m) {
            m_messages << m.text;
            return IDOK;
        });
    }
    // The installed handler captures this fixture. Left in place, it would append to a destroyed
    // list when a later test raised a message.
    void TearDown() override { LxMessageBox::SetHandler(m_previous); }

    // Creates or replaces a file in the temporary folder and returns its full path. Truncation
    // matters to the loops that rewrite one name with shorter bytes, where the old tail would
    // otherwise remain. The file is closed when f leaves scope, so the content is on disk before a
    // caller opens the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Every row of the table as text, "NULL" for nulls, fields joined by "|".
    static QStringList Rows(CDBCtl& ctl, const QString& table)
    {
        LxRecordset rs;
        // The brackets let names such as contacts.csv or other.data#csv pass as one identifier. A
        // table that cannot be read makes this throw LxDbError out of Rows, which the folder test
        // relies on.
        rs.Open(QStringLiteral("SELECT * FROM [%1]").arg(table), *ctl.Connection(), adOpenKeyset, adLockOptimistic);
        QStringList rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const LxVariant v = rs.Field(i).Value();
                fields << (v.IsNull() ? QStringLiteral("NULL")
                           : v.vt() == VT_BSTR ? v.StringValue()
                                               : QString::number(v.ToDouble().value_or(-999), 'g', 12));
            }
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Lists the columns in catalogue order as name:type, with the ADO type number, so a wrong
    // name, type or position shows in a single comparison.
    static QStringList Columns(CDBCtl& ctl, const QString& table)
    {
        QStringList out;
        for (const LxCatalogColumn& c : ctl.Catalog()->Columns(table))
            out << QStringLiteral("%1:%2").arg(c.name).arg(c.adoType);
        return out;
    }

    // Removes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    Owner m_owner;
    QStringList m_messages;
    LxMessageBox::Handler m_previous;
};

} // namespace

// Checks how the extension, the flags and the first bytes of a text file decide the connection
// string and mode. Extensions match in either case, as XLS and HTM show.
TEST_F(DBCtlTest, ConnectionStringsByExtension)
{
    const QString plain = Write(QStringLiteral("a.csv"), "x\n");
    // Holds nothing but a UTF-16 little-endian byte order mark, which is enough for
    // CharacterSet=Unicode to appear in the string.
    const QString unicode = Write(QStringLiteral("u.txt"), QByteArray("\xFF\xFE", 2));
    // One byte is half a mark. The expected string has no CharacterSet, so the detection must cope
    // with a file shorter than the two bytes it looks for.
    const QString oneByte = Write(QStringLiteral("o.csv"), "\xFF");
    // For text sources the data source is the folder with its trailing slash, not the file. The
    // file then acts as a table within it.
    const QString folder = m_dir.path() + QLatin1Char('/');
    const QString jet = QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
    const QString ace = QStringLiteral(" Provider=Microsoft.ACE.OLEDB.12.0;Data Source=");
    struct Case {
        QString path, fileName, extension;
        BOOL header, readOnly;
        int imex, maxScanRows;
        QString expected;
        int mode;
    };
    // The writable idx row expects mode 19, while the writable csv and xlsm rows still expect 17,
    // so asking for write access does not by itself change the mode. The XML row has its own
    // provider string, without the leading space of the others, and mode 1.
    const Case cases[] = {
        {QStringLiteral("/d/c.mdb"), {}, QStringLiteral("mdb"), TRUE, TRUE, 1, 0, jet + "/d/c.mdb", 17},
        {QStringLiteral("/d/c.idx"), {}, QStringLiteral("idx"), TRUE, FALSE, 1, 0, jet + "/d/c.idx", 19},
        {QStringLiteral("/d/c.accdb"), {}, QStringLiteral("accdb"), TRUE, TRUE, 1, 0, ace + "/d/c.accdb", 17},
        {QStringLiteral("/d/b.XLS"), {}, QStringLiteral("XLS"), TRUE, TRUE, 1, 8,
         jet + "/d/b.XLS;Extended Properties=\"Excel 8.0;HDR=YES;MaxScanRows=8;IMEX=1\"", 17},
        // Imex other than 1 or 2 writes none; a negative count keeps its sign.
        {QStringLiteral("/d/b.xlsx"), {}, QStringLiteral("xlsx"), FALSE, TRUE, 0, -3,
         ace + "/d/b.xlsx;Extended Properties=\"Excel 12.0;HDR=NO;MaxScanRows=-3\"", 17},
        // A writable workbook always gets IMEX=2.
        {QStringLiteral("/d/b.xlsm"), {}, QStringLiteral("xlsm"), TRUE, FALSE, 1, 0,
         ace + "/d/b.xlsm;Extended Properties=\"Excel 12.0;HDR=YES;MaxScanRows=0;IMEX=2\"", 17},
        {QStringLiteral("/d/p.HTM"), {}, QStringLiteral("HTM"), TRUE, TRUE, 1, 0,
         jet + "/d/p.HTM;Extended Properties=HTML Import", 17},
        {plain, QStringLiteral("a.csv"), QStringLiteral("csv"), TRUE, FALSE, 2, 25,
         jet + folder + ";Extended Properties=\"Text;HDR=YES;MaxScanRows=25;IMEX=2\"", 17},
        {unicode, QStringLiteral("u.txt"), QStringLiteral("txt"), FALSE, TRUE, 1, 0,
         jet + folder + ";Extended Properties=\"Text;HDR=NO;MaxScanRows=0;CharacterSet=Unicode;IMEX=1\"", 17},
        {oneByte, QStringLiteral("o.csv"), QStringLiteral("csv"), TRUE, TRUE, 7, 0,
         jet + folder + ";Extended Properties=\"Text;HDR=YES;MaxScanRows=0\"", 17},
        {QStringLiteral("/d/r.xml"), {}, QStringLiteral("xml"), TRUE, TRUE, 1, 0, QStringLiteral("Provider=MSPersist"), 1},
    };
    for (const Case& c : cases) {
        CDBCtl ctl(&m_owner);
        // Both settings feed the string that Open builds, so they have to be set before it.
        ctl.SetImex(c.imex);
        ctl.SetMaxScanRows(c.maxScanRows);
        // The result is not checked. The string and mode are compared whether or not the source
        // could be opened, which lets the rows use paths under /d that the test never creates.
        ctl.Open(c.path, c.fileName, c.extension, c.header, c.readOnly);
        EXPECT_EQ(ctl.ConnectionString(), c.expected) << c.extension.toStdString();
        EXPECT_EQ(ctl.ConnectionMode(), c.mode) << c.extension.toStdString();
    }
}

TEST_F(DBCtlTest, TextFileOpensAsTypedReadOnlyTable)
{
    // 1252 bytes, a doubled quotation mark and a line break inside quotes, short and long
    // rows, leading zeros, a repeated and an empty name.
    const QString path = Write(QStringLiteral("contacts.csv"),
                               "Name,Zip,Born,Score,Name,,Note.1\r\n"
                               "M\xfcller,01234,2024-05-01,1.5,x,,\"say \"\"hi\"\"\r\nthere\"\r\n"
                               "Baker,12345,1999-12-31,2\r\n"
                               "\r\n"
                               "Clark,99999,2000-01-02,3,y,z,w,extra\r\n");
    CDBCtl ctl(&m_owner);
    // Write access is requested here, yet the deletes below must still be refused: text sources
    // come in as a read-only snapshot.
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("contacts.csv"), QStringLiteral("csv"), TRUE, FALSE));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_TRUE(ctl.IsConnected());
    EXPECT_EQ(ctl.Extension(), QStringLiteral("csv"));
    // Zip stays text because 01234 would lose its zero as a number, although the other two values
    // are plain digits. The second Name becomes Name1, the empty sixth name F6, and the dot in
    // Note.1 an underscore. F8 has no heading at all: it exists because the Clark row has eight
    // fields against seven names.
    EXPECT_EQ(Columns(ctl, QStringLiteral("contacts.csv")),
              QStringList({"Name:202", "Zip:202", "Born:7", "Score:5", "Name1:202", "F6:202", "Note_1:202", "F8:202"}));
    // Dates print as day numbers, so 1999-12-31 is 36525 and 2000-01-02 is 36527. The short Baker
    // row is filled up with nulls, the empty sixth field of the first row is null too, and the
    // blank line gives no row.
    EXPECT_EQ(Rows(ctl, QStringLiteral("contacts.csv")),
              QStringList({"M\u00fcller|01234|45413|1.5|x|NULL|say \"hi\"\r\nthere|NULL",
                           "Baker|12345|36525|2|NULL|NULL|NULL|NULL", "Clark|99999|36527|3|y|z|w|extra"}));
    // The snapshot takes no change.
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [contacts.csv]"), *ctl.Connection(), adOpenKeyset, adLockOptimistic);
    // The ban holds on both routes, through the recordset and through SQL sent straight to the
    // database. The count of three afterwards shows that neither attempt removed a row.
    EXPECT_THROW(rs.Delete(), LxDbError);
    EXPECT_THROW(ctl.Connection()->Database()->Exec(QStringLiteral("DELETE FROM [contacts.csv]")), LxDbError);
    rs.Close();
    EXPECT_EQ(Rows(ctl, QStringLiteral("contacts.csv")).size(), 3);
    EXPECT_TRUE(ctl.Close());
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_TRUE(ctl.Extension().isEmpty());
    // Closing again with nothing open still reports success, and so does closing a recordset that
    // was never opened, so callers may close without asking for the state first.
    EXPECT_TRUE(ctl.Close());
    EXPECT_TRUE(ctl.CloseRecordset());
}

// Reads the same two columns and one row from four encodings and expects equal text. The second
// file is UTF-8 without a mark and the last is single-byte, also unmarked, so those two can be
// told apart only by their content: 0xFC cannot occur in valid UTF-8.
TEST_F(DBCtlTest, TextFileEncodings)
{
    const QString text = QStringLiteral("Name,City\nM\u00fcller,K\u00f6ln\n");
    QByteArray le("\xFF\xFE", 2);
    // Writes each UTF-16 unit low byte first, to agree with the FF FE mark. U+00FC becomes FC 00.
    for (QChar c : text)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const std::pair<const char*, QByteArray> files[] = {
        {"bom.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf8.csv", text.toUtf8()},
        {"le.txt", le},
        {"ansi.csv", text.toLatin1()},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = Write(QString::fromLatin1(name), bytes);
        CDBCtl ctl(&m_owner);
        ASSERT_TRUE(ctl.Open(path, QString::fromLatin1(name), QFileInfo(path).suffix(), TRUE, TRUE)) << name;
        EXPECT_EQ(Columns(ctl, QString::fromLatin1(name)), QStringList({"Name:202", "City:202"})) << name;
        EXPECT_EQ(Rows(ctl, QString::fromLatin1(name)), QStringList({"M\u00fcller|K\u00f6ln"})) << name;
    }
}

TEST_F(DBCtlTest, UnclosedQuoteFailsNamingItsLine)
{
    const QString path = Write(QStringLiteral("bad.csv"), "Name,Note\nA,\"fine\"\nB,\"never\nC,closed\n");
    CDBCtl ctl(&m_owner);
    EXPECT_FALSE(ctl.Open(path, QStringLiteral("bad.csv"), QStringLiteral("csv"), TRUE, TRUE));
    EXPECT_FALSE(ctl.IsConnected());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0],
              QStringLiteral("A quotation mark in the file is never closed. The quoted text begins on line 3."));
}

TEST_F(DBCtlTest, SourcesWiderThanATableAreRefusedWhileReading)
{
    // Widths around the limit, and hostile rows of a million fields (a header line of commas,
    // one table row of empty cells). The refused ones cost nothing beyond their bytes: the
    // readers stop keeping fields once a row is too wide.
    const QByteArray commas(1000000, ',');
    QByteArray cells;
    // The cells are never closed, so the reader has to end one cell where the next begins to see
    // the width of the row.
    for (int i = 0; i < 1000000; ++i)
        cells += "<td>";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    // Commas separate fields, so 1999 of them make exactly 2000 columns, the widest table
    // accepted, and 2000 make 2001, the first width refused. The two narrow cases hold the limit
    // in place from both sides.
    const Case cases[] = {
        {"limit.csv", QByteArray(1999, ',') + "\nx\n", true},
        {"over.csv", QByteArray(2000, ',') + "\nx\n", false},
        {"commas.csv", commas + "\nx\n", false},
        {"cells.html", "<html><body><table><tr>" + cells + "</tr></table></body></html>", false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so messages of the previous case must go before this one is
        // counted.
        m_messages.clear();
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        CDBCtl ctl(&m_owner);
        EXPECT_EQ(bool(ctl.Open(path, QString::fromLatin1(c.name), QFileInfo(path).suffix(), TRUE, TRUE)), c.opens)
            << c.name;
        if (c.opens) {
            EXPECT_EQ(Columns(ctl, QString::fromLatin1(c.name)).size(), 2000) << c.name;
            EXPECT_TRUE(m_messages.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(m_messages, QStringList{"Too many fields defined."}) << c.name;
        }
    }
}

// These failures are reported by the return value alone. A caller that wants the user to know has
// to say so itself.
TEST_F(DBCtlTest, FailuresWithoutMessage)
{
    CDBCtl ctl(&m_owner);
    // An extension no driver takes, and a text file that is not there.
    EXPECT_FALSE(ctl.Open(QStringLiteral("/d/x.doc"), QStringLiteral("x.doc"), QStringLiteral("doc"), TRUE, TRUE));
    EXPECT_FALSE(ctl.Open(m_dir.filePath(QStringLiteral("none.csv")), QStringLiteral("none.csv"),
                          QStringLiteral("csv"), TRUE, TRUE));
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DBCtlTest, ContactDatabaseOpensWritable)
{
    const QString path = m_dir.filePath(QStringLiteral("book.idx"));
    sqlite3* raw = nullptr;
    // The database is made with plain SQLite calls and closed again before the control opens it,
    // so the control meets an existing file that nothing else holds.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE T (Name VARWCHAR(50)); INSERT INTO T VALUES ('a')", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("book.idx"), QStringLiteral("IDX"), TRUE, FALSE));
    // The extension is kept in the case it was passed, though it is matched without regard to
    // case.
    EXPECT_EQ(ctl.Extension(), QStringLiteral("IDX"));
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM T"), *ctl.Connection(), adOpenKeyset, adLockOptimistic);
    // AddNew with names and values stores the row by itself. No Update call follows, and the row
    // is there when the table is read again.
    rs.AddNew({QStringLiteral("Name")}, {LxVariant::Str(QStringLiteral("b"))});
    rs.Close();
    EXPECT_EQ(Rows(ctl, QStringLiteral("T")), QStringList({"a", "b"}));

    // A file that is no database: one message, not connected.
    const QString junk = Write(QStringLiteral("junk.idx"), QByteArray(600, 'j'));
    // The control is still open on book.idx at this point. The failed Open leaves it disconnected
    // and does not fall back to the earlier source.
    EXPECT_FALSE(ctl.Open(junk, QStringLiteral("junk.idx"), QStringLiteral("idx"), TRUE, FALSE));
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_EQ(m_messages.size(), 1);
}

// Shows which part of an error reaches the user. Known codes get a fixed text, and a description
// that came with a type mismatch is dropped. Other codes show the provider's description when
// there is one, or else the code in hexadecimal with the source.
TEST_F(DBCtlTest, ReportComErrorTexts)
{
    // Appears in the second expected text, within doubled quotation marks.
    m_owner.table = QStringLiteral("Query1");
    CDBCtl ctl(&m_owner);
    ctl.ReportComError(LxDbError(DISP_E_TYPEMISMATCH, QStringLiteral("ignored")));
    ctl.ReportComError(LxDbError(DB_E_PARAMNOTOPTIONAL, QString()));
    ctl.ReportComError(LxDbError(DB_E_NOTABLE, QString()));
    ctl.ReportComError(LxDbError(LX_E_FAIL, QStringLiteral("Provider says no.")));
    ctl.ReportComError(LxDbError(LX_E_FAIL, QString(), QStringLiteral("SQLite")));
    EXPECT_EQ(m_messages,
              QStringList({"The entered data does not match the field format.",
                           "Query: \"\"Query1\"\" can not be opened with this application.",
                           "The entered table or query cannot be found. Check that\n the table or query exists and "
                           "that it is entered correctly.",
                           "Provider says no.", "Code = 80004005  Msg:   Source: SQLite\nDescription: "}));
}

// Runs through each length of a small file, from empty to complete, and damages one byte at a
// time. No particular result is demanded: a copy either opens and can be read to its end, or fails
// and leaves the control disconnected.
TEST_F(DBCtlTest, DamagedTextFilesFailCleanly)
{
    const QByteArray good("Name,Zip,Note\r\nA,01234,\"x\"\"y\r\nz\"\r\nB,2,\r\n\xFF\xFE,\"\",3,4\r\n");
    for (int cut = 0; cut <= good.size(); ++cut) {
        QByteArray copies[] = {good.left(cut), good};
        // The flip hits the characters that carry the structure: a quotation mark, 0x22, turns
        // into a null byte and a carriage return into a slash. At the last step cut equals the
        // size, there is no byte to flip, and both copies are the intact file.
        if (cut < good.size())
            copies[1][cut] = char(copies[1][cut] ^ 0x22);
        for (const QByteArray& bytes : copies) {
            const QString path = Write(QStringLiteral("d.csv"), bytes);
            CDBCtl ctl(&m_owner);
            if (ctl.Open(path, QStringLiteral("d.csv"), QStringLiteral("csv"), TRUE, TRUE))
                Rows(ctl, QStringLiteral("d.csv"));
            else
                EXPECT_FALSE(ctl.IsConnected());
        }
    }
}

TEST_F(DBCtlTest, HtmlTablesByCaptionThenNumber)
{
    const QByteArray page = "<html><body><table><caption> Staff </caption>"
                            "<thead><tr><th>Name</th><th>Zip</th></tr></thead>"
                            "<tbody><tr><td>Ann  <b>Lee</b></td><td>01234</td></tr>"
                            "<tr><td>Bo</td><td></td></tr></tbody></table>"
                            "<table><tr><td>Id</td><td>Inner</td></tr>"
                            "<tr><td>7</td><td><table><tr><td>x</td></tr></table></td></tr></table>"
                            "</body></html>";
    const QString path = Write(QStringLiteral("p.html"), page);
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("p.html"), QStringLiteral("html"), TRUE, TRUE));
    QStringList tables;
    for (const auto& t : ctl.Catalog()->Tables())
        tables << t.first;
    // Only tables without a caption are numbered, so the second table on the page is Table1. The
    // nested one is a table of its own and comes after the one that contains it. The caption loses
    // its surrounding blanks.
    EXPECT_EQ(tables, QStringList({"Staff", "Table1", "Table2"}));
    EXPECT_EQ(Columns(ctl, QStringLiteral("Staff")), QStringList({"Name:202", "Zip:202"}));
    // Runs of blanks collapse to one and inline tags vanish, giving Ann Lee. An empty cell reads
    // as null.
    EXPECT_EQ(Rows(ctl, QStringLiteral("Staff")), QStringList({"Ann Lee|01234", "Bo|NULL"}));
    EXPECT_EQ(Columns(ctl, QStringLiteral("Table1")), QStringList({"Id:3", "Inner:202"}));
    EXPECT_EQ(Rows(ctl, QStringLiteral("Table1")), QStringList({"7|x"}));
    // The nested table has a single row, and with a header requested that row supplies the names,
    // leaving no data.
    EXPECT_EQ(Rows(ctl, QStringLiteral("Table2")), QStringList({}));

    // Steps of 7 bytes keep the number of files small while still landing in tags, text and
    // captions. The flip turns an opening angle bracket into the letter f, which breaks a tag.
    // Step 0 also covers an empty page.
    for (int cut = 0; cut < page.size(); cut += 7) {
        QByteArray flipped = page;
        flipped[cut] = char(flipped[cut] ^ 0x5A);
        for (const QByteArray& bytes : {page.left(cut), flipped}) {
            const QString damaged = Write(QStringLiteral("d.htm"), bytes);
            CDBCtl other(&m_owner);
            if (other.Open(damaged, QStringLiteral("d.htm"), QStringLiteral("htm"), TRUE, TRUE)) {
                for (const auto& t : other.Catalog()->Tables())
                    Rows(other, t.first);
            }
        }
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DBCtlTest, HtmlPagesAreReadAsTheyComeWithoutTheirTree)
{
    // 1,000,000 rows: the page's tree would hold three nodes a row.
    QByteArray page = "<html><body><table><caption>Big</caption>";
    page.reserve(26000000);
    for (int r = 0; r < 1000000; ++r)
        page += "<tr><td> " + QByteArray::number(r) + "\n row</td></tr>\n";
    page += "</table></body></html>";
    // Set up before the parse so that its peak covers it. The expected peak of zero means no tree
    // nodes, rather than few of them.
    XmlNodeCount nodes;
    LxHtmlReader reader;
    ASSERT_TRUE(reader.Parse(page));
    EXPECT_EQ(nodes.PeakNodes(), 0);
    ASSERT_EQ(reader.Tables().size(), 1U);
    EXPECT_EQ(reader.Tables()[0].name, QStringLiteral("Big"));
    ASSERT_EQ(reader.Tables()[0].RowCount(), 1000000U);
    // The reader itself knows no header: row 0 is the first row of the page, and the count is the
    // full million. Taking names from the first row happens above it. The line break and blank
    // inside the cell have become one blank.
    EXPECT_EQ(reader.Tables()[0].Row(0), QStringList{"0 row"});
    EXPECT_EQ(reader.Tables()[0].Row(999999), QStringList{"999999 row"});
}

// Expects one cell to read alike from UTF-8, from marked UTF-16, from a page that declares
// windows-1252 in its meta tag, where 0x80 is the euro sign, and from a page longer than 65536
// bytes.
TEST_F(DBCtlTest, HtmlPageEncodingsReadAsTheyCome)
{
    const QString cell = QStringLiteral("M\u00fcller \u20ac");
    const QString page = "<html><body><table><tr><td>" + cell + "</td></tr></table></body></html>";
    QByteArray le("\xFF\xFE", 2);
    for (QChar c : page)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QByteArray meta =
        "<html><head><meta charset=\"windows-1252\"></head><body><table><tr><td>M\xFCller \x80"
        "</td></tr></table></body></html>";
    // A character split between two pieces of what is pushed to the parser.
    QByteArray split = "<html><body><table><tr><td>" + QByteArray(65536 - 29, ' ') + cell.toUtf8() + "</td></tr>";
    ASSERT_EQ(split.indexOf("\xC3\xBC"), 65535);
    split += "</table></body></html>";
    const std::pair<const char*, QByteArray> pages[] = {
        {"utf8.html", page.toUtf8()}, {"le.html", le}, {"meta.html", meta}, {"split.html", split}};
    for (const auto& [name, bytes] : pages) {
        LxHtmlReader reader;
        ASSERT_TRUE(reader.Read(Write(QString::fromLatin1(name), bytes))) << name;
        ASSERT_EQ(reader.Tables().size(), 1U) << name;
        EXPECT_EQ(reader.Tables()[0].Row(0), QStringList{cell}) << name;
    }
}

// Exactly kMaxTables tables must be read, and one more must be refused even though it is empty.
// The expected message spells out 4096, so it has to change along with the constant.
TEST_F(DBCtlTest, HtmlPagesPastABoundAreRefusedNamingIt)
{
    QByteArray tables;
    for (int k = 0; k < LxHtmlReader::kMaxTables; ++k)
        tables += "<table><tr><td>x</td></tr></table>";
    LxHtmlReader most;
    ASSERT_TRUE(most.Parse(tables));
    EXPECT_EQ(most.Tables().size(), size_t(LxHtmlReader::kMaxTables));
    const QString over = Write(QStringLiteral("over.html"), tables + "<table></table>");
    CDBCtl ctl(&m_owner);
    EXPECT_FALSE(ctl.Open(over, QStringLiteral("over.html"), QStringLiteral("html"), TRUE, TRUE));
    EXPECT_EQ(m_messages,
              QStringList{"This page has more than 4096 tables. A data source can give at most that many."});
}

// Opening one text file also offers its neighbours in the folder as tables, which are loaded on
// first use.
TEST_F(DBCtlTest, FolderTextFilesAreListedAndReadWhenNamed)
{
    const QString path = Write(QStringLiteral("main.csv"), "Name\nA\n");
    Write(QStringLiteral("other.data.csv"), "Id,Zip\n1,007\n2,8\n");
    Write(QStringLiteral("notes.TXT"), "x\n");
    Write(QStringLiteral("broken.csv"), "a\n\"open\n");
    Write(QStringLiteral("skip.xls"), "not text");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("main.csv"), QStringLiteral("csv"), TRUE, TRUE));
    QStringList tables;
    for (const auto& t : ctl.Catalog()->Tables())
        tables << t.first + QLatin1Char(':') + t.second;
    // The opened file comes first under its own name. The others follow in alphabetical order with
    // the last dot turned into a number sign, so other.data.csv becomes other.data#csv. The
    // workbook is left out because it is not a text file.
    EXPECT_EQ(tables, QStringList({"main.csv:TABLE", "broken#csv:TABLE", "notes#TXT:TABLE", "other.data#csv:TABLE"}));
    // Nothing beside the opened file is read until it is named.
    EXPECT_EQ(ctl.Connection()->Database()->ObjectType(QStringLiteral("main.csv")), QStringLiteral("table"));
    // Table names match without regard to case. Id becomes an integer column, while 007 keeps Zip
    // as text, just as in the opened file.
    EXPECT_EQ(Columns(ctl, QStringLiteral("OTHER.data#csv")), QStringList({"Id:3", "Zip:202"}));
    EXPECT_EQ(Rows(ctl, QStringLiteral("other.data#csv")), QStringList({"1|007", "2|8"}));
    // A file that cannot be read fails the query that names it, and again the next time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Rows(ctl, QStringLiteral("broken#csv"));
            ADD_FAILURE() << "broken#csv opened";
        } catch (const LxDbError& e) {
            EXPECT_EQ(e.Description(),
                      QStringLiteral("A quotation mark in the file is never closed. The quoted text begins on line 2."));
        }
    }
    // The snapshot stays read-only after a table was read into it.
    EXPECT_THROW(ctl.Connection()->Database()->Exec(QStringLiteral("DELETE FROM [other.data#csv]")), LxDbError);
}

// Reads a saved ADO rowset into a table named XMLfile. The schema part gives names and types, and
// rows refer to columns by the attribute name, so c1 in a row fills the column shown as Last Name.
TEST_F(DBCtlTest, XmlRowsetReadsIntoXmlFile)
{
    const QByteArray xml =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00C04FD5FA6F' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
        "<s:AttributeType name='ID' rs:number='1'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>\n"
        "<s:AttributeType name='c1' rs:name='Last Name' rs:number='2'>"
        "<s:datatype dt:type='string' dt:maxLength='50'/></s:AttributeType>\n"
        "<s:AttributeType name='Zip'><s:datatype dt:type='string' dt:maxLength='10'/></s:AttributeType>\n"
        "<s:AttributeType name='Born'><s:datatype dt:type='dateTime'/></s:AttributeType>\n"
        "<s:AttributeType name='Fee'><s:datatype dt:type='number' rs:dbtype='currency'/></s:AttributeType>\n"
        "<s:AttributeType name='Ok'><s:datatype dt:type='boolean'/></s:AttributeType>\n"
        "<s:AttributeType name='Score' dt:type='float'/>\n"
        "<s:AttributeType name='Memo'><s:datatype dt:type='string' rs:long='true'/></s:AttributeType>\n"
        "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\n"
        "<rs:data>\n"
        "<z:row ID='1' c1='M&#252;ller' Zip='01234' Born='1999-12-31T00:00:00' Fee='12.5' Ok='1' Score='0.25' Memo='m'/>\n"
        "<z:row ID='x2' c1=''/>\n"
        "<rs:insert><z:row ID='3' Born='2000-01-02T06:00:00' Ok='false'/></rs:insert>\n"
        "<rs:delete><z:row ID='4'/></rs:delete>\n"
        "</rs:data></xml>\n";
    const QString path = Write(QStringLiteral("r.xml"), xml);
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("r.xml"), QStringLiteral("XML"), TRUE, FALSE));
    // Write access was requested, but an XML source is opened with mode 1 all the same.
    EXPECT_EQ(ctl.Connection()->Mode(), 1);
    // The types come from different places in the schema: currency from rs:dbtype rather than from
    // number, the long text type from rs:long, and the type of Score from the AttributeType
    // element itself, which has no datatype child.
    EXPECT_EQ(Columns(ctl, QStringLiteral("XMLfile")),
              QStringList({"ID:3", "Last Name:202", "Zip:202", "Born:7", "Fee:6", "Ok:11", "Score:5", "Memo:203"}));
    // A value that is not of its column's type stays as its text; a missing one is null.
    EXPECT_EQ(Rows(ctl, QStringLiteral("XMLfile")),
              QStringList({"1|M\u00fcller|01234|36525|12.5|-1|0.25|m", "x2||NULL|NULL|NULL|NULL|NULL|NULL",
                           "3|NULL|NULL|36527.25|NULL|0|NULL|NULL"}));

    // Damaged copies fail without a message or open with what they still hold.
    for (int cut = 0; cut < xml.size(); cut += 23) {
        QByteArray flipped = xml;
        // Turns an opening angle bracket into a closing brace and an apostrophe into the letter f,
        // so both tags and attribute values get broken.
        flipped[cut] = char(flipped[cut] ^ 0x41);
        for (const QByteArray& bytes : {xml.left(cut), flipped}) {
            const QString damaged = Write(QStringLiteral("d.xml"), bytes);
            CDBCtl other(&m_owner);
            if (other.Open(damaged, QStringLiteral("d.xml"), QStringLiteral("xml"), TRUE, TRUE))
                Rows(other, QStringLiteral("XMLfile"));
            else
                EXPECT_FALSE(other.IsConnected());
        }
    }
    EXPECT_TRUE(m_messages.isEmpty());
    const QString notRowset = Write(QStringLiteral("n.xml"), "<root><a/></root>");
    // Well-formed XML is not enough: without a rowset inside, the file is refused. The message
    // list was checked before this call, so the test says nothing about a message here.
    EXPECT_FALSE(ctl.Open(notRowset, QStringLiteral("n.xml"), QStringLiteral("xml"), TRUE, TRUE));
}

TEST(JetVersionTest, AnswersTheEngineVersion)
{
    // Both start at zero, so a call that reported success without filling them would fail the
    // comparisons. Split into 16-bit halves, the expected values are 4 and 0, then 9999 and 0.
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(GetJetVersion(ms, ls));
    EXPECT_EQ(ms, 0x00040000u);
    EXPECT_EQ(ls, 0x270F0000u);
}
