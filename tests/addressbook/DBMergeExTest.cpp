// The address-book merge link: its expression map from the string table and JointField.ini,
// merge text (escapes, empty lines, right-to-left text, the ANSI form), print ranges, and
// lxbook over the same file.
#include "AddressBookFixture.h"
#include "../database/MergeFixture.h"
#include "common/ToolRun.h"
#include "database/DBJointFld.h"
#include "database/DBMergeField.h"
#include "barcode/BcdObj.h"
#include "layout/LxPanelList.h"

#include <QFile>

namespace {

// Checks how templates with fields in brackets become the text of a record, and which records a
// print visits. Rows are inserted by SQL while the link is closed; the link then opens on them,
// and Joined wraps a template in the field that the text calls take. Range tests go through
// BeginPrintRange(), the walk and EndPrintRange() in that order. The last test runs lxbook as a
// separate process on the same file. Some state outlives a single link, namely JointField.ini, the
// keyboard setting and the panel list.
class DBMergeExTest : public AddressBookFixture {
protected:
    // Business holds the rows (given as SQL value lists of Company, Department, First Name,
    // Last Name, Temporary), the link open on it.
    void OpenWith(const QStringList& rows)
    {
        ASSERT_TRUE(OpenBook());
        // The rows go in with the link closed, and the second OpenBook() queries the book with
        // them in it.
        CloseLink();
        for (const QString& row : rows)
            Sql(GetContactDatabasePath(),
                QStringLiteral("INSERT INTO Business (Company, Department, \"First Name\", \"Last Name\", Temporary) "
                               "VALUES (%1)")
                    .arg(row));
        ASSERT_TRUE(OpenBook());
        ASSERT_TRUE(Doc()->GetCtl()->MoveFirst());
    }
    static void WriteIni(const QByteArray& bytes)
    {
        QFile f(QStringLiteral("JointField.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Writes the low byte first and no byte order mark: N, 0x4E, becomes 4E 00.
    static QByteArray Utf16(const QString& text)
    {
        QByteArray bytes;
        for (QChar c : text) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
        return bytes;
    }
};

// A joined field of its own template, as a layout object holds one.
struct Joined {
    Joined(const QString& text, int removeEmpty) : joint(text, 1, removeEmpty)
    {
        field.joined = 1;
        field.fieldName = text;
        field.jointField = &joint;
    }
    // The field points to this member, so a copied Joined would still point into the one it was
    // copied from.
    CDBJointFld joint;
    CDBMergeField field;
};

TEST_F(DBMergeExTest, ExpressionsComeFromTheStringsThenTheIniFile)
{
    // FALSE only says that no ini file was taken; the eleven expressions of the string table are
    // there all the same.
    EXPECT_FALSE(Link().LoadMergeExpressions());
    ASSERT_EQ(Link().GetExpressionCount(), 11);
    QStringList names;
    for (int i = 0; i < Link().GetExpressionCount(); ++i)
        names << Link().GetExpressionName(i);
    const QStringList tableOrder = names;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Address", "Company Name", "Department", "E-Mail", "FAX.", "Job Title", "Name", "Note",
                                  "Tel.", "URL", "Zip Code"}));
    EXPECT_EQ(Link().LookupExpression(QStringLiteral("Name")), u"[Title] [First Name] [Last Name] [Suffix]");
    EXPECT_EQ(Link().LookupExpression(QStringLiteral("Address")), u"[Street]\n[City]\n[County]\n[Post Code]");
    EXPECT_EQ(Link().LookupExpression(QStringLiteral("Full Name")), u"");
    EXPECT_EQ(Link().GetExpressionName(11), u"");

    // A pair replaces, a pair of its own adds, an odd last line is ignored.
    WriteIni(Utf16(QStringLiteral("Name\r\n[Last Name], [First Name]\r\nGreeting\nDear [First Name]\nName\r\n")));
    // The file has five lines with mixed line ends, so two pairs and a single Name. Name is
    // replaced and Greeting added, which makes 11 + 1 = 12.
    EXPECT_TRUE(Link().LoadMergeExpressions());
    EXPECT_EQ(Link().GetExpressionCount(), 12);
    EXPECT_EQ(Link().LookupExpression(QStringLiteral("Name")), u"[Last Name], [First Name]");
    EXPECT_EQ(Link().LookupExpression(QStringLiteral("Greeting")), u"Dear [First Name]");
    // The names stay in the order they were added: a replaced name keeps its place, a new one
    // comes last.
    QStringList afterIni;
    for (int i = 0; i < Link().GetExpressionCount(); ++i)
        afterIni << Link().GetExpressionName(i);
    EXPECT_EQ(afterIni, tableOrder + QStringList{QStringLiteral("Greeting")});
    EXPECT_NE(tableOrder, names) << "the string table is not in name order, so the test tells the orders apart";
    // The layout reaches the map through the link.
    LxMergeExpressions* map = static_cast<LxMergeLink&>(Link()).GetExpressions();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetExpressionName(int(tableOrder.size())), QStringLiteral("Greeting"));

    struct Bad {
        const char* name;
        QByteArray bytes;
    };
    // Apart from the first, each case starts with a valid pair for Name, so only the named defect
    // can cause the refusal. The last one is 34 bytes times 60000, 2,040,000 bytes against a limit
    // of 1,048,576.
    const Bad bad[] = {
        {"UTF-8 text", QByteArray("Name\n[Last Name]\n")},
        {"odd length", Utf16(QStringLiteral("Name\n[Last Name]\n")) + 'x'},
        {"broken surrogate", Utf16(QStringLiteral("Name\n[Last Name]\n")) + QByteArray("\x00\xDC", 2)},
        {"over 1 MiB", Utf16(QStringLiteral("Name\n[Last Name]\n")).repeated(60000)},
    };
    for (const Bad& b : bad) {
        WriteIni(b.bytes);
        Link().LoadMergeExpressions();
        // Each load starts again from the string table. A refused file leaves nothing behind,
        // neither its own Name nor the Greeting of the earlier file, so the count is back at 11.
        EXPECT_EQ(Link().GetExpressionCount(), 11) << b.name;
        EXPECT_EQ(Link().LookupExpression(QStringLiteral("Name")), u"[Title] [First Name] [Last Name] [Suffix]")
            << b.name;
    }
}

TEST_F(DBMergeExTest, ExpressionsAreRegisteredAsJoinedFieldsOfEveryBook)
{
    ASSERT_TRUE(OpenBook());
    ASSERT_EQ(Link().GetJoint().tables.size(), 5u);
    for (const auto& table : Link().GetJoint().tables)
        EXPECT_EQ(table->fields.size(), 11u) << table->tableName.toStdString();
    EXPECT_TRUE(Link().CheckExpressionFields(QStringLiteral("[Nope] [Last Name]"), FALSE));
    EXPECT_FALSE(Link().CheckExpressionFields(QStringLiteral("[last name] [Last Name"), TRUE));
    EXPECT_TRUE(Link().CheckExpressionFields(QStringLiteral("  [City]!  "), TRUE));
    // The text accepted by the call above became the last joined field of the first table, without
    // its outer spaces.
    EXPECT_EQ(Link().GetJoint().tables[0]->fields.back()->templateText, u"[City]!");
}

TEST_F(DBMergeExTest, EscapesOfBothTables)
{
    struct Case {
        QByteArray in;
        // Expected bytes are written as split literals because a hex escape runs on: in "\x01B"
        // the B would be taken as a digit.
        QByteArray standard;
        QByteArray extended;
    };
    // Digits and capitals up to V count from 0 to 31. The standard table uses that number as the
    // byte, the extended one adds 0xB0: V is 31, so 0x1F or 0xCF. \W is 0x7F in both, and \0
    // becomes the text [NUL] in the standard table. The small letters a and d give bytes only in
    // the extended table, v and e vanish in both, and a backslash at the end stays.
    const Case cases[] = {
        {"A\\1B", QByteArray("A\x01" "B"), QByteArray("A\xB1" "B")},
        {"\\0", "[NUL]", "\xB0"},
        {"\\A\\V\\W", "\x0A\x1F\x7F", "\xBA\xCF\x7F"},
        {"x\\a\\dy", "xy", "x\xD1\xD4y"},
        {"\\v\\e\\\\", "\\", "\\"},
        {"end\\", "end\\", "end\\"},
        {"\\", "\\", "\\"},
        {"\\9", "\x09", "\xB9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeMergeEscapes(c.in, false), c.standard) << c.in.constData();
        EXPECT_EQ(DecodeMergeEscapes(c.in, true), c.extended) << c.in.constData();
    }
}

TEST_F(DBMergeExTest, JoinedTextInTheAnsiForm)
{
    OpenWith({"'', 'Sales', 'Ann', 'Lee', 0"});
    Joined escaped(QStringLiteral("A\\1B"), 1);
    // The fifth argument picks the escapes: 0 leaves them as written, 1 uses the standard table, 2
    // the extended one.
    EXPECT_EQ(Link().GetMergeFieldTextA(&escaped.field, 0, 0, FALSE, 0, FALSE, FALSE), QByteArray("A\\1B"));
    EXPECT_EQ(Link().GetMergeFieldTextA(&escaped.field, 0, 0, FALSE, 1, FALSE, FALSE), QByteArray("A\x01" "B"));
    EXPECT_EQ(Link().GetMergeFieldTextA(&escaped.field, 0, 0, FALSE, 2, FALSE, FALSE), QByteArray("A\xB1" "B"));

    Joined dropped(QStringLiteral("[Company]\\n[Department]"), 1);
    Joined kept(QStringLiteral("[Company]\\n[Department]"), 0);
    // Company is empty. With removeEmpty its line goes together with the break; without it the
    // break stays as CR LF. The \n is a line break even though the escape argument is 0.
    EXPECT_EQ(Link().GetMergeFieldTextA(&dropped.field, 0, 0, FALSE, 0, FALSE, FALSE), QByteArray("Sales"));
    EXPECT_EQ(Link().GetMergeFieldTextA(&kept.field, 0, 0, FALSE, 0, FALSE, FALSE), QByteArray("\r\nSales"));

    // Spaces after an empty value go; an unclosed "[" leaves the rest of the line as text.
    Joined line(QStringLiteral("[Company] [First Name]  [Last Name] [x\\W"), 1);
    // The empty Company takes the one space after it along, while the two spaces after Ann stay.
    EXPECT_EQ(Link().GetMergeFieldTextA(&line.field, 0, 0, FALSE, 1, FALSE, FALSE), QByteArray("Ann  Lee [x\x7F"));
    EXPECT_EQ(Link().GetMergeFieldTextA(&line.field, 0, 0, TRUE, 0, FALSE, FALSE), QByteArray("Ann  Lee [x\\W"));
}

TEST_F(DBMergeExTest, ABarcodeTakesTheEscapesOfItsProtocol)
{
    OpenWith({"'', 'Sales', 'Ann', 'Lee', 0"});
    Joined escaped(QStringLiteral("A\\1B"), 1);
    struct Case {
        int protocol;
        QByteArray ansi;
        QString wide;
    };
    // Two-dimensional data the standard table, linear data the one from 0xB0; the wide text
    // of QR Code keeps the template's characters.
    const Case cases[] = {
        {782, QByteArray("A\001B"), QString()},
        {269, QByteArray("A\001B"), QString()},
        {7, QByteArray("A\261B"), QString()},
        {783, QByteArray(), QStringLiteral("A\\1B")},
    };
    for (const Case& c : cases) {
        CBcdObj obj(RECT(0, 0, 0, 0));
        obj.m_style.Protocol = c.protocol;
        // The object only points to the field, which is declared outside the loop and outlives it.
        obj.m_pMergeField = &escaped.field;
        obj.ApplyMergeRecord(&Link(), FALSE);
        EXPECT_EQ(obj.m_strText.toHex(), c.ansi.toHex()) << c.protocol;
        EXPECT_EQ(obj.m_strTextW, c.wide) << c.protocol;
    }
    // The panel list is a single instance for the process, so it is emptied before other tests
    // run.
    CLxPanelList::Instance().DeleteAll();
}

TEST_F(DBMergeExTest, RightToLeftTextIsDroppedOnlyWithTheKeyboardAndTheFlag)
{
    OpenWith({QStringLiteral("'', '', 'Zo\u00EB \u20AC', '\u0633\u0644\u0645\u0649', 0")});
    CDBMergeField last;
    last.fieldName = QStringLiteral("Last Name");
    const QString arabic = QStringLiteral("\u0633\u0644\u0645\u0649");
    for (bool keyboard : {false, true}) {
        // The setting is static and holds for every link, so it is switched off again after the
        // loop.
        CDBMergeEx::SetRightToLeftKeyboard(keyboard);
        EXPECT_EQ(Link().GetMergeFieldTextEx(&last, 0, 0, FALSE, FALSE), arabic);
        EXPECT_EQ(Link().GetMergeFieldTextEx(&last, 0, 0, FALSE, TRUE), keyboard ? QString() : arabic);
    }
    CDBMergeEx::SetRightToLeftKeyboard(false);
    // The ANSI form: a character the code page lacks empties the text unless substitutes are allowed.
    CDBMergeField first;
    first.fieldName = QStringLiteral("First Name");
    // The euro sign becomes 0x80 and the e with diaeresis 0xEB, as in Windows code page 1252. The
    // four Arabic letters are not in it and give four question marks, or no text at all when
    // substitutes are not allowed.
    EXPECT_EQ(Link().GetMergeFieldTextA(&first, 0, 0, FALSE, 0, TRUE, FALSE), QByteArray("Zo\xEB \x80"));
    EXPECT_EQ(Link().GetMergeFieldTextA(&last, 0, 0, FALSE, 0, FALSE, FALSE), QByteArray());
    EXPECT_EQ(Link().GetMergeFieldTextA(&last, 0, 0, FALSE, 0, TRUE, FALSE), QByteArray("????"));
}

TEST_F(DBMergeExTest, PrintRanges)
{
    ASSERT_TRUE(OpenBook());
    _PRINT_RECORD_RANGE range{};
    range.mode = 3;
    EXPECT_FALSE(Link().BeginPrintRange(range));  // an empty book
    CloseLink();
    QStringList rows;
    // The last names are padded to two digits because the book sorts them as text: L10 would come
    // before L2, and the positions would not match the numbers.
    for (int i = 1; i <= 12; ++i)
        rows << QStringLiteral("'', '', 'F%1', 'L%2', 0").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    OpenWith(rows);
    CDBCtl* ctl = Doc()->GetCtl();

    struct Case {
        int mode, first, last, step;
        std::vector<int> walk;  // print positions visited
    };
    // first and last count from zero, print positions from one. From 2 to 10 in steps of 3 gives
    // 2, 5 and 8, so positions 3, 6 and 9; the next, 11, is past the end. A step of 0 still visits
    // the single record 4. Mode 2 takes the current record and mode 3 all twelve, whatever first
    // and last say.
    const Case cases[] = {
        {1, 2, 10, 3, {3, 6, 9}},
        {1, 4, 4, 0, {5}},
        {2, 0, 0, 0, {5}},
        {3, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    ctl->MoveToPosition(5);
    // Mode 2 must find this record even though the two mode 1 walks before it have moved the
    // control.
    Link().SetCurrentRecord(5);
    for (const Case& c : cases) {
        range.mode = c.mode;
        range.first = c.first;
        range.last = c.last;
        range.step = c.step;
        ASSERT_TRUE(Link().BeginPrintRange(range)) << c.mode;
        std::vector<int> walk;
        // The limit of 20 ends a walk that would not stop by itself, so the comparison fails
        // instead of the test hanging.
        for (BOOL in = Link().MoveToRangeStart(); in && walk.size() < 20; in = Link().MoveNextInRange())
            walk.push_back(ctl->GetPrintPosition());
        EXPECT_EQ(walk, c.walk) << c.mode;
        Link().EndPrintRange();
    }

    range.mode = 0;
    EXPECT_FALSE(Link().BeginPrintRange(range));  // no grid view
    StubGridView view;
    view.rows = 13;
    Doc()->AddView(&view);
    EXPECT_FALSE(Link().BeginPrintRange(range));  // nothing marked: the range does not begin
    EXPECT_FALSE(Link().IsRangeActive());
    // Marked rows count from zero, so row 3 is print position 4.
    view.markedRows = {3, 7};
    ASSERT_TRUE(Link().BeginPrintRange(range));
    EXPECT_TRUE(Link().MoveToRangeStart());
    EXPECT_EQ(ctl->GetPrintPosition(), 4);
    Link().EndPrintRange();
    range.mode = 4;
    EXPECT_FALSE(Link().BeginPrintRange(range));
    // The document was given the address of a local view, so it is taken out before the view goes.
    Doc()->RemoveView(&view);
}

// The pages of the contact file this process holds mapped, in bytes.
qint64 MappedFileBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // On Linux this line gives the resident pages of all mapped files in kB. "RssFile: 5120 kB" is
    // cut after its 8 characters of name and gives 5120 * 1024 = 5,242,880. With no such line the
    // result is -1, before and after alike, and the growth check in the test fails.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssFile:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// A print reads each record's photo; when it ends, the pages of the contact file it read are let
// go, not held until the book closes.
TEST_F(DBMergeExTest, APrintLetsGoOfThePagesItRead)
{
    ASSERT_TRUE(OpenBook());
    CloseLink();
    constexpr int kContacts = 40;
    constexpr int kPhotoBytes = 256 << 10;
    for (int i = 0; i < kContacts; ++i)
        Sql(GetContactDatabasePath(), QStringLiteral("INSERT INTO Business (\"Last Name\", Image, Temporary) "
                                                     "VALUES ('L%1', randomblob(%2), 0)")
                                          .arg(i)
                                          .arg(kPhotoBytes));
    ASSERT_TRUE(OpenBook());
    CDBMergeField photo;
    photo.fieldName = QStringLiteral("Image");
    _PRINT_RECORD_RANGE range{};
    range.mode = 3;
    // Measured after the book is open, so that only the pages read by the print count.
    const qint64 before = MappedFileBytes();
    ASSERT_TRUE(Link().BeginPrintRange(range));
    int read = 0;
    for (BOOL in = Link().MoveToRangeStart(); in; in = Link().MoveNextInRange())
        read += Link().GetFieldValue(&photo, 0).BytesValue().size() == kPhotoBytes ? 1 : 0;
    EXPECT_EQ(read, kContacts);
    // The photos were read through the mapping of the file.
    EXPECT_GT(MappedFileBytes() - before, qint64(kContacts) * kPhotoBytes / 2);
    Link().EndPrintRange();
    // The 40 photos come to 10 MiB. More than 5 MiB must be resident during the print, and less
    // than 1 MiB above the start may remain after EndPrintRange().
    EXPECT_LT(MappedFileBytes() - before, qint64(kPhotoBytes) * 4);
}

TEST_F(DBMergeExTest, LxbookListsAndMergesInQueryOrder)
{
    const QString tool = QStringLiteral(LXBOOK_PATH);
    ToolRun path = RunTool(tool, {QStringLiteral("path")});
    ASSERT_EQ(path.exitCode, 0) << path.err.toStdString();
    EXPECT_EQ(path.out.trimmed(), GetContactDatabasePath());
    OpenWith({"'Acme', 'Sales', 'Ann', 'Zed', 0", "'', 'Ops', 'Bob', 'Abel', 0", "'New Co', '', 'Cy', 'Moss', 1"});
    CloseLink();
    ToolRun list = RunTool(tool, {QStringLiteral("list"), QStringLiteral("Business")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("INDEX\tTemporary")));
    QStringList lastNames;
    // The heading line is skipped. Counted from zero, column 3 is the last name and column 29
    // Temporary. The temporary contact comes first although Moss sorts after Abel; the others
    // follow by last name.
    for (const QString& line : lines.mid(1))
        lastNames << line.section(QLatin1Char('\t'), 3, 3) + QLatin1Char(':') + line.section(QLatin1Char('\t'), 29, 29);
    EXPECT_EQ(lastNames, (QStringList{"Moss:1", "Abel:0", "Zed:0"}));

    // The tool prints one line for each record and leaves the break of the template as the two
    // characters \n.
    ToolRun merge = RunTool(tool, {QStringLiteral("merge"), QStringLiteral("Business"),
                                   QStringLiteral("[First Name] [Last Name]\\n[Company]")});
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    // The base link's joined text keeps the line break before an empty last line.
    EXPECT_EQ(merge.out, u"Cy Moss\\nNew Co\nBob Abel\\n\nAnn Zed\\nAcme\n");

    ToolRun none = RunTool(tool, {QStringLiteral("list"), QStringLiteral("Nowhere")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_FALSE(none.err.isEmpty());
}

} // namespace
