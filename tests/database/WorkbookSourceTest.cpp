/*
 * Opens workbooks, both zipped XML and binary, as data sources and checks the tables, columns and
 * rows they give and how bad input is turned away. Each test writes its own files into a temporary
 * folder, with libxlsxwriter, a python script or hand-written parts, and then opens them through
 * CDBCtl or a reader class. The fixture gathers the texts of message boxes, so a test can tell a
 * silent refusal from one that explains itself. The message handler and the xls reader's program
 * and timeout are static state, which TearDown puts back after each test.
 */
#include "SourceRows.h"
#include "XmlNodeCount.h"

#include "database/DBCtl.h"
#include "platform/LxMessageBox.h"
#include "platform/LxZipArchive.h"
#include "platform/db/LxXlsReader.h"
#include "platform/db/LxXlsxReader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Answers message boxes with IDOK instead of showing them, and keeps their texts in m_messages in
// the order they came. An empty list at the end of a test therefore proves that nothing was
// reported to the user.
class WorkbookSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handler captures this fixture, so it must not outlive it: the one it replaces is
        // kept and put back in TearDown.
        m_previous = LxMessageBox::SetHandler([this](const LxMessage& m) {
            m_messages << m.text;
            return IDOK;
        });
    }
    // Runs after a failed assertion too, so a stub program or a short timeout set by one test
    // cannot reach the next one.
    void TearDown() override
    {
        LxXlsReader::SetProgram(QString());
        LxXlsReader::SetTimeoutMs(0);
        LxMessageBox::SetHandler(m_previous);
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Sheets of every cell kind, an empty sheet, a table away from A1 and a named range.
    QString MakeXlsx(const char* name, bool inlineStrings)
    {
        const QByteArray file = Path(name).toUtf8();
        lxw_workbook_options options = {};
        // In constant memory mode libxlsxwriter writes strings into the cells instead of a shared
        // table, and it flushes a row once a later one is begun. The cells below must therefore be
        // written row by row, from the top down.
        options.constant_memory = inlineStrings ? 1 : 0;
        lxw_workbook* book = workbook_new_opt(file.constData(), &options);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format* when = workbook_add_format(book);
        // A date format with a locale prefix, an escaped space and a text section after the
        // semicolon. The reader must still see a date in it, or the second Born value would stop
        // the column from being one.
        format_set_num_format(when, "[$-409]d/m/yy\\ h:mm;@");
        lxw_format* money = workbook_add_format(book);
        // The quoted word holds the letters D and y, which are literal text here. The number 1.5
        // under this format must stay a number and not turn into a date.
        format_set_num_format(money, "\"Day\" 0.00");
        lxw_worksheet* s = workbook_add_worksheet(book, "Contacts");
        // The seventh name is empty, so that column has to be named by its position: it is
        // expected as F7.
        const char* names[] = {"Name", "Zip", "Born", "Score", "Member", "Mixed", ""};
        for (int c = 0; c < 7; ++c)
            worksheet_write_string(s, 0, lxw_col_t(c), names[c], nullptr);
        // The bytes c3 bc are the UTF-8 form of the u with two dots. The letter l after them is no
        // hex digit and so ends the escape; a letter from a to f there would be taken into it.
        worksheet_write_string(s, 1, 0, "M\xc3\xbcller", nullptr);
        // Written as a string so that the leading zero has to survive; read as a number it would
        // come back as 1234.
        worksheet_write_string(s, 1, 1, "01234", nullptr);
        lxw_datetime born = {1999, 12, 31, 0, 0, 0};
        // The cell stores the serial day number 36525, as 2000-01-01 is day 36526. The row tests
        // expect this number, not a formatted date.
        worksheet_write_datetime(s, 1, 2, &born, date);
        worksheet_write_number(s, 1, 3, 1.5, money);
        worksheet_write_boolean(s, 1, 4, 1, nullptr);
        // Mixed holds the number 5 here and a string in the next row. With both rows scanned the
        // column is text; with one row it is numeric. The last column gets no cell in this row and
        // reads as NULL.
        worksheet_write_number(s, 1, 5, 5, nullptr);
        worksheet_write_string(s, 2, 0, "Baker", nullptr);
        worksheet_write_string(s, 2, 1, "12345", nullptr);
        lxw_datetime morning = {2000, 1, 2, 6, 0, 0};
        // Six in the morning is a quarter of a day, so 2000-01-02 06:00 is stored as 36527.25 and
        // shows that the time is kept.
        worksheet_write_datetime(s, 2, 2, &morning, when);
        // The library calculates nothing: the 2 is stored beside the formula as its result, and
        // that stored result is what the reader has to give.
        worksheet_write_formula_num(s, 2, 3, "=1+1", nullptr, 2);
        worksheet_write_boolean(s, 2, 4, 0, nullptr);
        worksheet_write_string(s, 2, 5, "text", nullptr);
        worksheet_write_string(s, 2, 6, "x", nullptr);
        workbook_add_worksheet(book, "Empty sheet");
        lxw_worksheet* offset = workbook_add_worksheet(book, "Offset");
        // The table begins at C3, with two empty rows above and two empty columns to the left that
        // must not appear in the result.
        worksheet_write_string(offset, 2, 2, "Id", nullptr);
        worksheet_write_number(offset, 3, 2, 7, nullptr);
        worksheet_write_number(offset, 4, 2, 8, nullptr);
        // A name of the whole book, expected as a table of its own: A1:B2 gives the header and one
        // row. The next name belongs to the Contacts sheet alone and is not expected among the
        // tables.
        workbook_define_name(book, "People", "=Contacts!$A$1:$B$2");
        workbook_define_name(book, "Contacts!Local", "=Contacts!$A$1:$A$2");
        // Closing writes the file and frees the book with its sheets and formats, so none of those
        // pointers may be used afterwards.
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return QString::fromUtf8(file);
    }

    // A workbook of one sheet "One" written part by part: its worksheet's cells and its
    // shared strings, and `sheets` more sheet entries in the book.
    QString WriteBook(const char* name, const QByteArray& cells, const QByteArray& strings, int sheets = 0)
    {
        const QByteArray ns =
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        QByteArray book = "<workbook " + ns + "><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>";
        // These entries point to a relationship that does not exist. They are there to be counted,
        // so a book of thousands of sheets needs no thousands of parts.
        for (int k = 0; k < sheets; ++k)
            book += "<sheet name=\"S" + QByteArray::number(k) + "\" r:id=\"x\"/>";
        book += "</sheets></workbook>";
        const QByteArray rels =
            "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
            "</Relationships>";
        QString path = Path(name);
        EXPECT_TRUE(LxZipArchive::Create(
            path, {{QStringLiteral("xl/workbook.xml"), QString(), book},
                   {QStringLiteral("xl/_rels/workbook.xml.rels"), QString(), rels},
                   {QStringLiteral("xl/worksheets/sheet1.xml"), QString(),
                    "<worksheet " + ns + "><sheetData>" + cells + "</sheetData></worksheet>"},
                   {QStringLiteral("xl/sharedStrings.xml"), QString(), "<sst " + ns + ">" + strings + "</sst>"}}));
        return path;
    }

    QTemporaryDir m_dir;
    QStringList m_messages;
    LxMessageBox::Handler m_previous;
};

// The two data rows of Contacts as SourceRows gives them, with a bar between the values and NULL
// for the cell never written. TRUE reads as -1 and FALSE as 0. The rows must be the same for both
// ways of storing strings and for either scan limit.
const QStringList kContactsRows = {"M\u00fcller|01234|36525|1.5|-1|5|NULL", "Baker|12345|36527.25|2|0|text|x"};

} // namespace

TEST_F(WorkbookSourceTest, XlsxSheetsAndNamedRange)
{
    // The strings lie in a shared table in the first round and in the cells themselves in the
    // second; the expected results do not differ.
    for (const bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString path = MakeXlsx(inlineStrings ? "inline.xlsx" : "book.xlsx", inlineStrings);
        CDBCtl ctl(nullptr);
        ctl.SetMaxScanRows(0);
        ASSERT_TRUE(ctl.Open(path, QString(), QStringLiteral("XLSX"), TRUE, FALSE));
        EXPECT_EQ(ctl.ConnectionMode(), 17);
        // Sheets carry a dollar sign after the name and come in the order of the book; the named
        // range follows without one.
        EXPECT_EQ(SourceTables(ctl), QStringList({"Contacts$", "Empty sheet$", "Offset$", "People"}));
        // The number after the colon is the column's type: 202 for text, 7 for dates, 5 for
        // numbers with a fraction, 3 for whole numbers and 11 for booleans.
        EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Contacts$")),
                  QStringList({"Name:202", "Zip:202", "Born:7", "Score:5", "Member:11", "Mixed:202", "F7:202"}));
        EXPECT_EQ(SourceRows(ctl, QStringLiteral("Contacts$")), kContactsRows);
        // A sheet without cells is still a table that can be opened: it shows one text column
        // under a positional name, and no rows.
        EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Empty sheet$")), QStringList({"F1:202"}));
        EXPECT_EQ(SourceRows(ctl, QStringLiteral("Empty sheet$")), QStringList());
        EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Offset$")), QStringList({"Id:3"}));
        EXPECT_EQ(SourceRows(ctl, QStringLiteral("Offset$")), QStringList({"7", "8"}));
        EXPECT_EQ(SourceRows(ctl, QStringLiteral("People")), QStringList({"M\u00fcller|01234"}));
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(WorkbookSourceTest, XlsxWithoutHeaderAndScanLimit)
{
    const QString path = MakeXlsx("book.xlsx", false);
    CDBCtl ctl(nullptr);
    ctl.SetMaxScanRows(0);
    // Without the header row the names are read as data: a mixed column becomes text.
    ASSERT_TRUE(ctl.Open(path, QString(), QStringLiteral("xlsm"), FALSE, TRUE));
    // The name is F1 although the data stands in the sheet's third column: positions count from
    // the first used column.
    EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Offset$")), QStringList({"F1:202"}));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Offset$")), QStringList({"Id", "7", "8"}));
    // Only the first row is scanned: the column is numeric, and a later text value stays text.
    ctl.SetMaxScanRows(1);
    // Opening again on the same control reads the file anew with the new scan limit; the type
    // guessed in the first opening is not kept.
    ASSERT_TRUE(ctl.Open(path, QString(), QStringLiteral("xlsx"), TRUE, TRUE));
    // The first data row holds 5, so the guess is a whole number although the next row holds a
    // word. The rows below show that the word is not lost to that guess.
    EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Contacts$"))[5], QStringLiteral("Mixed:3"));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Contacts$")), kContactsRows);
    // The count goes back to the profile: leave the default for the other tests.
    ctl.SetMaxScanRows(0);
}

TEST_F(WorkbookSourceTest, Xlsx1904DatesAndDamagedCopies)
{
    const QString path = MakeXlsx("book.xlsx", false);
    // The same serial numbers in the 1904 system are 1462 days later.
    const QString unpacked = m_dir.filePath(QStringLiteral("x"));
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(LxZipArchive::ExtractAll(path, unpacked));
    QByteArray workbook = ReadFileBytes(unpacked + QStringLiteral("/xl/workbook.xml"));
    // Replacing a text that is not found changes nothing and reports nothing, so this check names
    // the cause if the library ever writes the element differently.
    ASSERT_TRUE(workbook.contains("<workbookPr"));
    workbook.replace("<workbookPr", "<workbookPr date1904=\"1\"");
    std::vector<LxZipArchive::Member> members;
    const QStringList names = LxZipArchive::MemberNames(path).value_or(QStringList());
    ASSERT_FALSE(names.isEmpty());
    // Copies every part in the archive's own order and exchanges the workbook part alone. The
    // sheet with its serial numbers stays as it was, so any difference in the result comes from
    // the date system.
    for (const QString& name : names) {
        const QByteArray data = name == QLatin1String("xl/workbook.xml") ? workbook
                                                                         : ReadFileBytes(unpacked + QLatin1Char('/') + name);
        members.emplace_back(name, QString(), data);
    }
    const QString moved = Path("1904.xlsx");
    ASSERT_TRUE(LxZipArchive::Create(moved, members));
    CDBCtl ctl(nullptr);
    ctl.SetMaxScanRows(0);
    ASSERT_TRUE(ctl.Open(moved, QString(), QStringLiteral("xlsx"), TRUE, TRUE));
    // 36527.25 + 1462 = 37989.25. The Score of 2 in the same row is not moved, so the shift
    // applies to dates and not to every number.
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Contacts$"))[1], QStringLiteral("Baker|12345|37989.25|2|0|text|x"));
    ctl.Close();

    EXPECT_GT(OpenDamagedCopies(ReadFileBytes(path), Path("d.xlsx"), QStringLiteral("xlsx"), 80), 0);
    EXPECT_TRUE(m_messages.isEmpty());
}

// Writes the binary workbook with xlwt, as libxlsxwriter writes only the XML format. The script
// gets the target path as its first argument. Its raw string passes the backslash sequence on
// unchanged, and python turns it into the letter.
TEST_F(WorkbookSourceTest, XlsSheetsThroughFreexl)
{
    const QString path = Path("book.xls");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
s = book.add_sheet('Contacts')
date = xlwt.easyxf(num_format_str='YYYY-MM-DD')
for c, name in enumerate(['Name', 'Zip', 'Born', 'Score', 'Mixed']):
    s.write(0, c, name)
s.write(1, 0, u'M\u00fcller'); s.write(1, 1, '01234'); s.write(1, 2, datetime.date(1999, 12, 31), date)
s.write(1, 3, 1.5); s.write(1, 4, 5)
s.write(2, 0, 'Baker'); s.write(2, 1, '12345'); s.write(2, 2, datetime.date(2000, 1, 2), date)
s.write(2, 3, 2); s.write(2, 4, 'text')
o = book.add_sheet('Other sheet')
o.write(3, 1, 'Id'); o.write(4, 1, 7)
book.save(sys.argv[1])
)"),
                                           path});
    // Also false when python could not be started. A missing xlwt module shows up in the exit code
    // below, with python's own error text.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    CDBCtl ctl(nullptr);
    ctl.SetMaxScanRows(0);
    ASSERT_TRUE(ctl.Open(path, QString(), QStringLiteral("xls"), TRUE, TRUE));
    EXPECT_EQ(SourceTables(ctl), QStringList({"Contacts$", "Other sheet$"}));
    EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Contacts$")),
              QStringList({"Name:202", "Zip:202", "Born:7", "Score:5", "Mixed:202"}));
    // The dates carry no time here and come as whole serial numbers. Score holds 1.5 and 2 and is
    // typed as a number with a fraction, yet the 2 is shown without one.
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Contacts$")),
              QStringList({"M\u00fcller|01234|36525|1.5|5", "Baker|12345|36527|2|text"}));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Other sheet$")), QStringList({"7"}));
    ctl.Close();

    // Not a workbook at all, and damaged copies.
    WriteFileBytes(Path("junk.xls"), QByteArray(2048, 'j'));
    EXPECT_FALSE(ctl.Open(Path("junk.xls"), QString(), QStringLiteral("xls"), TRUE, TRUE));
    EXPECT_GE(OpenDamagedCopies(ReadFileBytes(path), Path("d.xls"), QStringLiteral("xls"), 80), 0);
    // Neither the junk file nor the damaged copies bring up a message: the caller learns of the
    // failure from the result of Open alone.
    EXPECT_TRUE(m_messages.isEmpty());
}

// Runs shell scripts in place of the program that reads xls files for LxXlsReader. The scripts
// ignore the workbook they are given and print a fixed stream, so what is tested is how
// LxXlsReader takes a bad stream, a bad ending or no program at all.
TEST_F(WorkbookSourceTest, XlsReaderThatCrashesHangsOrLiesOnlyFailsTheOpen)
{
    const QString path = Path("any.xls");
    WriteFileBytes(path, QByteArray(2048, 'j'));
    // A sheet of one row and column with its cell, then what the reader does instead of ending.
    const QByteArray sheet = R"(printf 'CNX1\001\011\000\000\000\001\000\000\000\001\000One')";
    const QByteArray cell = R"(printf '\003\007\000\000\000\000\000\000\000\000\000x')";
    // What differs in each case is how the stream ends. "killed" sends the sheet and its cell and
    // dies without the end record; "failed" sends a whole stream but exits with 3; "outside"
    // changes one byte of the cell record, which places the cell beyond the sheet's single row;
    // "missing" is never written, so there is nothing to start. In "hangs", exec puts sleep in the
    // shell's place, so that ending the process leaves no child holding the output pipe.
    const struct {
        const char* name;
        QByteArray body;
    } readers[] = {
        {"killed", sheet + "\n" + cell + "\nkill -9 $$\n"},
        {"hangs", sheet + "\nexec sleep 60\n"},
        {"failed", sheet + "\n" + cell + "\n" + R"(printf '\201\000\000\000\000')" + "\nexit 3\n"},
        {"outside", R"(printf 'CNX1\001\011\000\000\000\001\000\000\000\001\000One\003\007\000\000\000\001)"
                    R"(\000\000\000\000\000x\201\000\000\000\000')"
                    "\n"},
        {"missing", {}},
    };
    // Bounds the wait for the hanging reader, which would otherwise sleep for a minute. Each
    // script runs twice, once for Read and once for Open.
    LxXlsReader::SetTimeoutMs(300);
    for (const auto& reader : readers) {
        const QString program = Path(reader.name);
        if (!reader.body.isEmpty()) {
            WriteFileBytes(program, "#!/bin/sh\n" + reader.body);
            // Without the execute right the script would not start, and every case would pass for
            // the same reason as the missing one.
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        LxXlsReader::SetProgram(program);
        LxXlsReader xls;
        EXPECT_FALSE(xls.Read(path)) << reader.name;
        // The sheet had already arrived in most cases, but after a failed Read nothing of it may
        // remain.
        EXPECT_TRUE(xls.Tables().empty()) << reader.name;
        CDBCtl ctl(nullptr);
        EXPECT_FALSE(ctl.Open(path, QString(), QStringLiteral("xls"), TRUE, TRUE)) << reader.name;
    }
    // The same stream, ended as it should be, gives the sheet.
    const QString good = Path("good");
    // The counterpart to the failures: it proves that the sheet and cell records are well formed,
    // so the cases above fail because of their endings and not because of a mistake in the shared
    // bytes.
    WriteFileBytes(good, "#!/bin/sh\n" + sheet + "\n" + cell + "\n" + R"(printf '\201\000\000\000\000')" + "\n");
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LxXlsReader::SetProgram(good);
    // The short timeout was for the hanging reader; a loaded machine may take longer to start this one.
    LxXlsReader::SetTimeoutMs(0);
    LxXlsReader xls;
    ASSERT_TRUE(xls.Read(path));
    ASSERT_EQ(xls.Tables().size(), 1U);
    EXPECT_EQ(xls.Tables()[0].name, QStringLiteral("One$"));
    ASSERT_EQ(xls.Tables()[0].rows.size(), 1U);
    EXPECT_EQ(xls.Tables()[0].rows[0][0].StringValue(), QStringLiteral("x"));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(WorkbookSourceTest, SparseOrRepetitiveWorkbooksAreRefusedBeforeTheyAreFilled)
{
    // Two cells far apart: the rectangle between them is over the cell budget.
    const QByteArray sparse = Path("sparse.xlsx").toUtf8();
    lxw_workbook* book = workbook_new(sparse.constData());
    lxw_worksheet* s = workbook_add_worksheet(book, "Far");
    worksheet_write_string(s, 0, 0, "a", nullptr);
    // Row 20,000 and column 1,000 make a rectangle of 20,000,000 cells, against a budget of
    // 4,194,304, while the file stores only two.
    worksheet_write_string(s, 19999, 999, "b", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    // One shared string in 10,000 cells, made a megabyte long afterwards.
    const QString small = Path("small.xlsx");
    const QByteArray smallName = small.toUtf8();
    book = workbook_new(smallName.constData());
    s = workbook_add_worksheet(book, "Same");
    for (lxw_row_t r = 0; r < 100; ++r) {
        for (lxw_col_t c = 0; c < 100; ++c)
            worksheet_write_string(s, r, c, "S", nullptr);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    std::vector<LxZipArchive::Member> members;
    for (const QString& name : LxZipArchive::MemberNames(small).value_or(QStringList())) {
        QByteArray data = LxZipArchive::ReadMember(small, name, qint64(1) << 24).value_or(QByteArray());
        // All 10,000 cells refer to this one string, so the file stays small while the unpacked
        // texts would come to about 10,000 million characters. The bound of 67,108,864 is passed
        // by the 65th cell.
        if (name == QLatin1String("xl/sharedStrings.xml"))
            data.replace("<t>S</t>", "<t>" + QByteArray(1 << 20, 'S') + "</t>");
        members.emplace_back(name, QString(), data);
    }
    const QString repeated = Path("repeated.xlsx");
    ASSERT_TRUE(LxZipArchive::Create(repeated, members));

    // The same two far cells in the binary format.
    const QString sparseXls = Path("sparse.xls");
    // The last cell of an xls sheet: 65,536 rows by 256 columns are 16,777,216 cells, again over
    // the budget.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xlwt\nbook = xlwt.Workbook()\n"
                                 "s = book.add_sheet('Far')\ns.write(0, 0, 'a')\n"
                                 "s.write(65535, 255, 'b')\nbook.save(sys.argv[1])\n"),
                  sparseXls});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // A sheet that claims 2^28 rows of no column at all.
    QByteArray bytes = ReadFileBytes(sparseXls);
    // Looks for the header of the sheet's dimensions record, its type 0x0200 and its length 14,
    // both low byte first. The length argument is needed because the pattern begins with a zero
    // byte.
    const qsizetype dimensions = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    ASSERT_GT(dimensions, 0);
    // The second group of four bytes is the row end, low byte first: 00 00 00 10 is 0x10000000, or
    // 2^28. With no columns the product of rows and columns is 0, so a check of the cell count
    // alone would let it through.
    const char noColumns[] = {0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0};
    // Replaces twelve bytes with twelve, so everything after them keeps its offset.
    bytes.replace(dimensions + 4, 12, noColumns, 12);
    const QString narrow = Path("narrow.xls");
    WriteFileBytes(narrow, bytes);

    // The order matters for the messages compared below: the sparse book speaks first, then the
    // one with the repeated string.
    for (const QString& path : {QString::fromUtf8(sparse), repeated, sparseXls, narrow}) {
        CDBCtl ctl(nullptr);
        EXPECT_FALSE(ctl.Open(path, QString(), QFileInfo(path).suffix(), TRUE, TRUE)) << path.toStdString();
    }
    // The workbooks name the bound they pass; the binary ones fail as damaged files.
    EXPECT_EQ(m_messages,
              QStringList({"This data source holds more than 4194304 cells, the empty cells of its tables included. "
                           "A data source can give at most that many.",
                           "The texts of this data source are longer than 67108864 characters together. A data "
                           "source can give at most that many."}));
}

TEST_F(WorkbookSourceTest, SharedStringsAreReadAsTheyComeWithoutTheirTree)
{
    // 2,000,000 shared strings and one cell that takes the last: the part's tree would hold
    // three nodes a string, the stream holds the node at hand and a hundred or so that the
    // parser keeps for reuse.
    QByteArray strings;
    strings.reserve(2000000 * 18);
    for (int k = 0; k < 1999999; ++k)
        strings += "<si><t>a</t></si>";
    // The last string is made of two runs with a phonetic hint between them. The reader must join
    // the runs to "last" and leave out the hint's x.
    strings += "<si><r><t>la</t></r><rPh><t>x</t></rPh><r><t>st</t></r></si>";
    const QString path =
        WriteBook("strings.xlsx", "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1999999</v></c></row>", strings);
    // Gives back some 34 MB that are no longer needed once the file is written.
    strings = QByteArray();
    // Must exist before the read begins. Its counters belong to the thread, so it sees the nodes
    // of a reader that parses on this thread.
    XmlNodeCount nodes;
    LxXlsxReader reader;
    ASSERT_TRUE(reader.Read(path));
    EXPECT_LT(nodes.PeakNodes(), 200);
    ASSERT_EQ(reader.Tables().size(), 1U);
    EXPECT_EQ(reader.Tables()[0].name, QStringLiteral("One$"));
    // The single cell stands in B2 but arrives as the first value of the first row: the reader too
    // begins a table at its first used cell. It leaves the first row as data, since no header
    // option is involved here.
    ASSERT_EQ(reader.Tables()[0].rows.size(), 1U);
    ASSERT_EQ(reader.Tables()[0].rows[0].size(), 1U);
    EXPECT_EQ(reader.Tables()[0].rows[0][0].StringValue(), QStringLiteral("last"));
}

TEST_F(WorkbookSourceTest, WorkbooksPastABoundAreRefusedNamingIt)
{
    // A shared string that unpacks to 1 GiB, written in pieces by a zip writer of its own.
    const QString huge = Path("huge.xlsx");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "ns = 'xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                                 "    z.writestr('xl/workbook.xml', '<workbook ' + ns + '><sheets><sheet name=\"A\" "
                                 "id=\"1\"/></sheets></workbook>')\n"
                                 "    z.writestr('xl/_rels/workbook.xml.rels', '<R><Relationship Id=\"1\" "
                                 "Target=\"worksheets/a.xml\"/></R>')\n"
                                 "    z.writestr('xl/worksheets/a.xml', '<worksheet><sheetData/></worksheet>')\n"
                                 "    with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as f:\n"
                                 "        f.write(b'<sst><si><t>')\n"
                                 "        for k in range(1024): f.write(b'a' * (1 << 20))\n"
                                 "        f.write(b'</t></si></sst>')\n"),
                  huge});
    // Compressing a gigabyte takes longer than the other scripts need, hence the longer limit.
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    struct Case {
        QString path;
        QString message;
    };
    // WriteBook adds its sheets to the one named One, so 4096 more make 4097 and pass the bound by
    // exactly one.
    const Case cases[] = {
        {huge,
         "The part \"xl/sharedStrings.xml\" of this workbook is larger than 256 MB unpacked. A data source can "
         "give at most that much."},
        {WriteBook("sheets.xlsx", QByteArray(), QByteArray(), 4096),
         "This workbook has more than 4096 sheets. A data source can give at most that many."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below also proves that one failed opening gives
        // one message and not two.
        m_messages.clear();
        CDBCtl ctl(nullptr);
        EXPECT_FALSE(ctl.Open(c.path, QString(), QStringLiteral("xlsx"), TRUE, TRUE));
        EXPECT_EQ(m_messages, QStringList{c.message});
    }
    // One sheet fewer is a workbook.
    CDBCtl ctl(nullptr);
    // 4095 and One make 4096, which is still allowed. That most of the entries lead to no part
    // does not stop the opening.
    EXPECT_TRUE(ctl.Open(WriteBook("most.xlsx", QByteArray(), QByteArray(), 4095), QString(), QStringLiteral("xlsx"),
                         TRUE, TRUE));
}
