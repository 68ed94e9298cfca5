/*
 * Drives one merge link against real tables and a workbook, and checks the text, values, bindings
 * and positions it reports. MergeFixture supplies the shared state: Open attaches a document,
 * reachable as m_doc, to m_link, while Plain and Joined supply the fields to read. Requests read
 * the main recordset at its current record until BeginPrintRange succeeds; from then to
 * EndPrintRange they read a separate print copy, so the layout's own position stays put. Tests
 * that open a second source delete m_doc first, which also detaches it from the link.
 */
#include "MergeFixture.h"

#include "platform/db/LxVariant.h"

#include <xlsxwriter.h>

namespace {

using DBMergeTest = MergeFixture;

// Compares two expansions of one template. In row 1, "[A], [B]\\n[C]" expands token by token to
// "a, \r\nc", and the joined form then drops the space left at the line end. "[A]\\n[B], [C]" goes
// further: the separator stranded at the start of the second line disappears, which turns "a\r\n,
// c" into "a\r\nc".
TEST_F(DBMergeTest, JoinedTemplatesDropWhatAnEmptyValueLeaves)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Parts")));
    struct Case {
        // The doubled backslash puts a backslash and the letter n into the template, so the link
        // itself has to turn that pair into a line break.
        const char* text;
        int record;
        const char* joined;    // GetJoinedFieldText
        const char* expanded;  // ExpandFieldTokens of the same text
    };
    // Row 1: A "a", B "", C "c", a2 "x". Row 2: all empty but a2.
    const Case cases[] = {
        {"[A], [B]\\n[C]", 1, "a,\r\nc", "a, \r\nc"},
        {"[A]\\n[B], [C]", 1, "a\r\nc", "a\r\n, c"},
        {"[B]\\n[A]\\n\\n[C].", 2, "\r\n", "\r\n\r\n\r\n."},
        {"[a] [A2]!", 1, " !", " !"},  // names differing only in case name nothing
        {"[A] and [C", 1, "a and ", "a and "},
        {"Dear [A]", 1, "Dear a", "Dear a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDBMergeField* field = Joined(QString::fromUtf8(c.text));
        ASSERT_TRUE(field && field->jointField);
        ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(c.record));
        // The four-argument form keeps outer white space. For the third case it returns a lone
        // "\r\n", since the run of breaks shrinks to one and the stray full stop goes; the
        // two-argument form below trims that to an empty string.
        const QString joined = m_link.GetMergeFieldText(field, 0, 0, FALSE);
        EXPECT_EQ(joined, QString::fromUtf8(c.joined));
        EXPECT_FALSE(joined.contains(QLatin1String("\r\n\r\n")));
        EXPECT_EQ(m_link.ExpandFieldTokens(QString::fromUtf8(c.text), 0, 0), QString::fromUtf8(c.expanded));
        EXPECT_EQ(m_link.GetMergeFieldText(field, 0), QString::fromUtf8(c.joined).trimmed());
    }
    // The display text keeps the names and shows the line breaks.
    EXPECT_EQ(CDBMergeField::GetDisplayText(Joined(QStringLiteral("[A], [B]\\n[C"))), QStringLiteral("[A], [B]\r\n"));
}

// Reads the same all-empty record through both forms. The Ex form returns the untrimmed line break
// that the joined text leaves, whereas the byte form with its fourth argument TRUE returns no
// bytes.
TEST_F(DBMergeTest, TheBarcodeFormsAnswerFromTheFourArgumentText)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Parts")));
    // Calls go through the base interface, so the overrides are reached the way a caller that
    // knows only LxMergeLink reaches them.
    LxMergeLink& link = m_link;
    CDBMergeField* field = Joined(QStringLiteral("[B]\\n[A]\\n\\n[C]."));
    ASSERT_TRUE(field && m_doc->GetCtl()->MoveToPosition(2));
    EXPECT_EQ(link.GetMergeFieldTextEx(field, 0, 0, FALSE, TRUE), QStringLiteral("\r\n"));
    EXPECT_EQ(link.GetMergeFieldTextA(field, 0, 0, TRUE, 1, FALSE, FALSE), QByteArray());
    ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(1));
    EXPECT_EQ(link.GetMergeFieldTextA(Plain(QStringLiteral("A")), 0, 0, FALSE, 2, FALSE, FALSE), QByteArray("a"));
}

// Checks which column types an object's mask lets in. Pairs of rows isolate the deciding bits:
// type 3 passes with 0x4006E but fails with 0x402FF once 0x40 is cleared, and that is the only bit
// of 0x4006E then missing. Likewise type 203 needs 0x800, the one bit that 0x40AFF has and 0x402FF
// lacks. Type 72 is accepted even with an empty mask.
TEST_F(DBMergeTest, FieldTypesAndObjectMasks)
{
    struct Case {
        int adoType;
        UINT mask;
        BOOL accepted;
    };
    const Case cases[] = {
        {3, 0x4006E, TRUE},   {3, 0x402FF & ~0x40u, FALSE}, {131, 0x4006E, TRUE},  {202, 0x402FF, TRUE},
        {202, 0x4006E, FALSE}, {7, 0x402FF, TRUE},          {205, 0x400, TRUE},     {205, 0x402FF, FALSE},
        {203, 0x40AFF, TRUE},  {203, 0x402FF, FALSE},        {72, 0, TRUE},          {128, 0x400, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptsFieldType(c.mask, c.adoType), c.accepted) << c.adoType << " " << c.mask;
}

// Binds by column name and type alone, without a field object made by the caller. The link
// supplies the field, and a refused bind leaves the object with none.
TEST_F(DBMergeTest, TheLayoutBindsThroughTheLinkInterface)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    LxMergeLink& link = m_link;
    StubObject text(0x402FF);
    ASSERT_TRUE(link.BindObjectField(&text, QStringLiteral("City"), 202, FALSE));
    ASSERT_NE(text.m_pMergeField, nullptr);
    EXPECT_EQ(text.m_pMergeField->GetSourceText(), QStringLiteral("City"));
    // Mask 0x400 shares no bit with 0x402FF, which accepted the same type 202 just above, so this
    // bind is refused.
    StubObject picture(0x400);
    EXPECT_FALSE(link.BindObjectField(&picture, QStringLiteral("City"), 202, FALSE));
    EXPECT_EQ(picture.m_pMergeField, nullptr);
    EXPECT_EQ(link.GetFieldCount(), m_link.GetFieldCount());
    EXPECT_TRUE(link.IsLinkedTo(m_link.GetDocument()));
    CDocument other;
    EXPECT_FALSE(link.IsLinkedTo(&other));
    EXPECT_FALSE(link.IsBlocking());
    EXPECT_EQ(link.GetExpressions(), nullptr);
}

// Follows one field through sharing, refusal, release, unbinding and a change of table. The steps
// build on each other: second must still hold the field when the table changes, because that is
// what carries it into the new list.
TEST_F(DBMergeTest, BindingCountsUsesAndKeepsTheOldFieldOnRefusal)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    StubObject text(0x402FF);
    StubObject picture(0x400);
    // These two fields only describe the wanted column by name. Binding city twice gives both
    // objects the same field of the link's list and raises its use count to 2.
    CDBMergeField city;
    city.fieldName = QStringLiteral("City");
    CDBMergeField age;
    age.fieldName = QStringLiteral("Age");

    ASSERT_TRUE(m_link.SetObjectField(&text, &city));
    LxMergeField* bound = text.m_pMergeField;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(text.givenMask, 0x402FFu);
    StubObject second(0x402FF);
    ASSERT_TRUE(m_link.SetObjectField(&second, &city));
    EXPECT_EQ(second.m_pMergeField, bound);
    EXPECT_EQ(static_cast<CDBMergeField*>(bound)->useCount, 2);

    // A number does not go into an object without the numeric bits; its field stays.
    ASSERT_TRUE(m_link.SetObjectField(&picture, &city) == FALSE);
    EXPECT_EQ(picture.m_pMergeField, nullptr);
    StubObject numberless(0x400 | 0x2);
    ASSERT_TRUE(m_link.SetObjectField(&numberless, &city) == FALSE);
    // Clearing 0x4 from the mask is enough to refuse Age. The check comes before the swap, so the
    // object goes on holding City.
    text.mask = 0x402FF & ~0x4u;
    EXPECT_FALSE(m_link.SetObjectField(&text, &age));
    EXPECT_EQ(text.m_pMergeField, bound);

    // Releases never take a count below 1.
    EXPECT_TRUE(m_link.ReleaseMergeField(static_cast<CDBMergeField*>(bound)));
    // The first release takes the count from 2 to 1. This one still reports success but leaves it
    // at 1.
    EXPECT_TRUE(m_link.ReleaseMergeField(static_cast<CDBMergeField*>(bound)));
    EXPECT_EQ(static_cast<CDBMergeField*>(bound)->useCount, 1);
    EXPECT_FALSE(m_link.ReleaseMergeField(nullptr));

    // Unbinding leaves the object accepting text, at record offset 0.
    text.m_nRecordOffset = 3;
    // A null field means unbind and succeeds, whereas a null object is refused.
    ASSERT_TRUE(m_link.SetObjectField(&text, nullptr));
    EXPECT_EQ(text.m_pMergeField, nullptr);
    EXPECT_EQ(text.givenMask, CDBMerge::UnboundMask);
    EXPECT_EQ(text.m_nRecordOffset, 0);
    EXPECT_FALSE(m_link.SetObjectField(nullptr, &city));

    // The same path and table keep the list and its fields; another table starts a new list
    // that keeps the field an object holds, which now reads the new table's column of its name.
    CDBMergeList same;
    // The list is identified by path and table together, so an equal pair counts as the list
    // already linked and the link count stays 1.
    same.databasePath = m_path;
    same.mergeTable = QStringLiteral("People");
    same.document = m_doc;
    ASSERT_TRUE(m_link.SetMergeList(same));
    EXPECT_EQ(m_link.GetMergeField(0), bound);
    EXPECT_EQ(m_link.GetLinkCount(), 1);
    Sql(m_path, QStringLiteral("CREATE TABLE Towns (Name VARWCHAR(20), City VARWCHAR(20));"
                               "INSERT INTO Towns VALUES ('Ada', 'Kyoto');"));
    same.mergeTable = QStringLiteral("Towns");
    ASSERT_TRUE(m_link.SetMergeList(same));
    // Setting the list does not by itself read the new table. It has to be opened before the kept
    // field can find its column in Towns.
    ASSERT_TRUE(m_link.OpenDatabase(&m_path, TRUE));
    EXPECT_EQ(m_link.GetTableName(), QStringLiteral("Towns"));
    EXPECT_EQ(second.m_pMergeField, bound);
    EXPECT_EQ(m_link.GetMergeField(0), bound);
    EXPECT_EQ(m_link.GetMergeFieldText(second.m_pMergeField, 0), QStringLiteral("Kyoto"));
    // Bound again, the object keeps the field it holds.
    ASSERT_TRUE(m_link.SetObjectField(&second, &city));
    EXPECT_EQ(second.m_pMergeField, bound);
    // A list without a document is refused, and the refusal also empties the link: its count drops
    // to 0 instead of the earlier list staying in place.
    same.document = nullptr;
    EXPECT_FALSE(m_link.SetMergeList(same));
    EXPECT_EQ(m_link.GetLinkCount(), 0);
}

// Column names are matched against the offered names. "First Last" has no brackets, yet it finds
// "[First] [Last]" and yields a joined field of type 202. Its position 1 is the place of that
// entry counted from 0. A name that was not offered gives null.
TEST_F(DBMergeTest, ColumnFieldsOfAnImportedLayout)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    m_link.OfferedFieldNames() = {QStringLiteral("City"), QStringLiteral("[First] [Last]")};
    auto* plain = static_cast<CDBMergeField*>(m_link.AddColumnField(QStringLiteral("City")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->joined, 0);
    auto* joined = static_cast<CDBMergeField*>(m_link.AddColumnField(QStringLiteral("First Last")));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->joined, 1);
    EXPECT_EQ(joined->fieldName, QStringLiteral("[First] [Last]"));
    EXPECT_EQ(joined->fieldPosition, 1);
    EXPECT_EQ(joined->fieldType, 202);
    EXPECT_EQ(m_link.AddColumnField(QStringLiteral("Zip")), nullptr);
}

TEST_F(DBMergeTest, WorksheetsAndRangesOpenAsTheirSourceKinds)
{
    const QString path = m_dir.filePath(QStringLiteral("book.xlsx"));
    // The library counts rows and columns from 0, so row 0 holds the headings and the records
    // start in row 1. The file is written by workbook_close, so it must succeed before the link
    // can open the path.
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    worksheet_write_string(sheet, 0, 0, "First", nullptr);
    worksheet_write_string(sheet, 0, 1, "City", nullptr);
    worksheet_write_string(sheet, 1, 0, "Ann", nullptr);
    worksheet_write_string(sheet, 1, 1, "Leeds", nullptr);
    worksheet_write_string(sheet, 2, 0, "Bob", nullptr);
    worksheet_write_string(sheet, 2, 1, "York", nullptr);
    workbook_define_name(book, "Firsts", "=Sheet1!$A$1:$A$3");
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    // The trailing dollar sign names a whole worksheet, source kind 0. The name without it is the
    // defined range, kind 2, which covers column A only and therefore offers a single field.
    ASSERT_TRUE(Open(path, QStringLiteral("Sheet1$")));
    EXPECT_EQ(m_doc->GetSourceKind(), 0);
    // Offset 1 reads one record past the current one. The source opens on Ann, so the text comes
    // from Bob's row.
    EXPECT_EQ(m_link.GetMergeFieldText(Joined(QStringLiteral("[First] of [City]")), 1), QStringLiteral("Bob of York"));
    delete m_doc;
    EXPECT_EQ(m_link.GetDocument(), nullptr);

    ASSERT_TRUE(Open(path, QStringLiteral("Firsts")));
    EXPECT_EQ(m_doc->GetSourceKind(), 2);
    EXPECT_EQ(m_link.GetFieldCount(), 1);
    EXPECT_EQ(m_link.GetMergeFieldText(Plain(QStringLiteral("First")), 0), QStringLiteral("Ann"));
}

// People has ten records, so a stored 10 is still honoured while 11 and 500 fall back to 1.
// Records count from 1 but their texts from 0: record 4 holds F3.
TEST_F(DBMergeTest, OpensOnTheRememberedRecordOrOnTheFirst)
{
    for (const auto& [stored, opened] : {std::pair{4, 4}, std::pair{10, 10}, std::pair{11, 1}, std::pair{500, 1}}) {
        // The number must be stored before opening, since the open is what reads it.
        m_link.SetCurrentRecord(stored);
        ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
        EXPECT_EQ(m_link.GetPosition(), opened) << stored;
        EXPECT_EQ(m_link.GetMergeFieldText(Plain(QStringLiteral("First")), 0), QStringLiteral("F%1").arg(opened - 1));
        EXPECT_EQ(m_link.GetCurrentRecord(), opened);
        // The record shown is what a text request last saw.
        ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(6));
        // Moving the recordset does not update the remembered record. The text request does, so
        // this call is made for that effect and its result is dropped.
        m_link.GetMergeFieldText(Plain(QStringLiteral("City")), 0);
        EXPECT_EQ(m_link.GetCurrentRecord(), 6);
        delete m_doc;
    }
}

TEST_F(DBMergeTest, AFailedOpenDeletesTheDocumentAndClearsTheLink)
{
    const struct {
        QString path;
        QString table;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.idx")), QStringLiteral("People")},  // no file
        {m_path, QStringLiteral("NoSuchTable")},                                    // neither table nor query
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.table));
        LPARAM handle = 0;
        m_link.SetCurrentRecord(5);
        CDBMergeList list;
        list.databasePath = c.path;
        list.mergeTable = c.table;
        // The link takes charge of this document, and a failed open deletes it. The test therefore
        // must not delete it or use the pointer afterwards.
        list.document = new CDBDoc;
        // The handle is taken while the document still exists. Looking it up later shows the
        // deletion without touching a dangling pointer.
        handle = list.document->GetHandle();
        ASSERT_TRUE(m_link.SetMergeList(list));
        EXPECT_FALSE(m_link.OpenDatabase(&c.path, TRUE));
        EXPECT_EQ(CDBDoc::FromHandle(handle), nullptr);
        EXPECT_EQ(m_link.GetDocument(), nullptr);
        EXPECT_EQ(m_link.GetJoint().document, nullptr);
        EXPECT_EQ(m_link.GetLinkCount(), 0);
        EXPECT_TRUE(m_link.GetDatabasePath().isEmpty());
        EXPECT_TRUE(m_link.GetTableName().isEmpty());
        EXPECT_EQ(m_link.GetCurrentRecord(), 1);
        EXPECT_EQ(m_link.GetRecordCount(), -1);
    }
    // The link itself shows nothing: a missing file is silent, the table is not looked up.
    EXPECT_TRUE(m_messages.messages.empty());
}

// Walks the range as the print loop does, giving each record row printed with its text.
QStringList Walk(CDBMerge& link, CDBMergeField* field, const _PRINT_RECORD_RANGE& range)
{
    QStringList printed;
    // A range that selects no record does not begin, and then there is no job to end.
    if (!link.BeginPrintRange(range))
        return {QStringLiteral("not begun")};
    if (link.MoveToRangeStart()) {
        // Caps the walk at 100 records, so a range that never reports its end fails the comparison
        // instead of hanging the test.
        int guard = 0;
        do {
            // Print positions count from 1, while ranges and marks count rows from 0. Position 3
            // is therefore listed as row 2, beside its text F2.
            printed << QStringLiteral("%1 %2")
                           .arg(link.GetDocument()->GetCtl()->GetPrintPosition() - 1)
                           .arg(link.GetMergeFieldText(field, 0));
        } while (link.MoveNextInRange() && ++guard < 100);
    }
    link.EndPrintRange();
    return printed;
}

TEST_F(DBMergeTest, PrintRangesCountAndWalkTheirRecords)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    m_doc->AddView(&m_view);
    m_view.rows = 11;
    CDBMergeField* first = Plain(QStringLiteral("First"));
    struct Case {
        const char* what;
        // Holds the mode, first row, last row and step. Mode 0 takes the marked rows, 1 the given
        // rows, 2 the current record and 3 all records; modes 0, 2 and 3 ignore the row numbers
        // here.
        _PRINT_RECORD_RANGE range;
        std::set<int> marks;
        int count;
        QStringList printed;
    };
    // The last row is clipped to the table before counting. For 2-20 step 4 it becomes 9, and (9 -
    // 2) / 4 + 1 gives 2 records, rows 2 and 6. A step below 1 counts as 1, but a first row that
    // is negative, past the end or after the last makes the range empty.
    const Case cases[] = {
        {"all", {3, 0, 0, 1}, {}, 10, {"0 F0", "1 F1", "2 F2", "3 F3", "4 F4", "5 F5", "6 F6", "7 F7", "8 F8", "9 F9"}},
        {"0-9 step 3", {1, 0, 9, 3}, {}, 4, {"0 F0", "3 F3", "6 F6", "9 F9"}},
        {"0-8 step 3", {1, 0, 8, 3}, {}, 3, {"0 F0", "3 F3", "6 F6"}},
        {"2-20 step 4", {1, 2, 20, 4}, {}, 2, {"2 F2", "6 F6"}},
        {"7-7", {1, 7, 7, 1}, {}, 1, {"7 F7"}},
        {"step 0 taken as 1", {1, 7, 9, 0}, {}, 3, {"7 F7", "8 F8", "9 F9"}},
        {"step -2 taken as 1", {1, 8, 9, -2}, {}, 2, {"8 F8", "9 F9"}},
        {"first past the end", {1, 10, 12, 1}, {}, 0, {"not begun"}},
        {"last before first", {1, 5, 4, 3}, {}, 0, {"not begun"}},
        {"negative first", {1, -1, 4, 1}, {}, 0, {"not begun"}},
        {"marks 2 and 5", {0, 0, 0, 0}, {2, 5}, 2, {"2 F2", "5 F5"}},
        {"last row marked", {0, 0, 0, 0}, {9}, 1, {"9 F9"}},
        {"no marks", {0, 0, 0, 0}, {}, 0, {"not begun"}},
        {"current", {2, 0, 0, 0}, {}, 1, {"3 F3"}},
        {"unknown mode", {4, 0, 9, 1}, {}, 0, {"not begun"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view.markedRows = c.marks;
        ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(4));
        // Reads inside a job can leave the remembered record at a print position. This request
        // sets it back to 4, so each case starts alike and the "current" case prints row 3.
        m_link.GetMergeFieldText(first, 0);
        // Counting needs no job to be active, and its answer has to agree with the number of
        // records the walk then prints.
        EXPECT_EQ(m_link.GetPrintRecordCount(c.range), c.count);
        EXPECT_EQ(Walk(m_link, first, c.range), c.printed);
        EXPECT_FALSE(m_link.IsRangeActive());
        // The layout's record did not move; its text comes from the main recordset again.
        EXPECT_EQ(m_link.GetPosition(), 4);
        EXPECT_EQ(m_link.GetMergeFieldText(first, 0), QStringLiteral("F3"));
    }
}

// A job keeps the columns of its templates; the next job, on a table with the same names in
// another order, looks them up again.
TEST_F(DBMergeTest, EachJobLooksUpTheColumnsOfItsTemplates)
{
    // First is column 0 in People but column 2 here. A column number kept from the earlier job
    // would print l1 where f1 belongs.
    Sql(m_path, QStringLiteral("CREATE TABLE Turned (Last VARWCHAR(50), City VARWCHAR(50), First VARWCHAR(50));"
                               "INSERT INTO Turned VALUES ('l1', 'c1', 'f1'), ('l2', NULL, 'f2');"));
    const QString text = QStringLiteral("[First] [Last], [City]");
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    const QStringList people = Walk(m_link, Joined(text), {1, 0, 1, 1});
    EXPECT_EQ(people, QStringList({"0 F0 L0, City0", "1 F1 L1, City1"}));
    delete m_doc;
    ASSERT_TRUE(Open(m_path, QStringLiteral("Turned")));
    // The NULL city of the second record counts as empty, and trimming removes the space after the
    // comma but not the comma.
    EXPECT_EQ(Walk(m_link, Joined(text), {3, 0, 0, 1}), QStringList({"0 f1 l1, c1", "1 f2 l2,"}));
}

// Joined fields read by turns on each record of a job each give their own template's text,
// templates of the same length too.
TEST_F(DBMergeTest, JoinedFieldsReadByTurnsKeepTheirTemplates)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    CDBMergeField* name = Joined(QStringLiteral("[First] [Last]"));
    CDBMergeField* turned = Joined(QStringLiteral("[Last] [First]"));
    ASSERT_TRUE(m_link.BeginPrintRange({1, 0, 1, 1}));
    ASSERT_TRUE(m_link.MoveToRangeStart());
    QStringList read;
    do {
        // Returning to the first field after the second shows that a template remembered from the
        // previous read is not reused. Both templates are 14 characters long, so length cannot
        // tell them apart.
        for (CDBMergeField* field : {name, turned, name})
            read << m_link.GetMergeFieldText(field, 0);
    } while (m_link.MoveNextInRange());
    m_link.EndPrintRange();
    EXPECT_EQ(read, QStringList({"F0 L0", "L0 F0", "F0 L0", "F1 L1", "L1 F1", "F1 L1"}));
}

// Plain fields of a job read in another order or another choice on each record, and a field
// renamed during the job, each give their own column's text.
TEST_F(DBMergeTest, PlainFieldsReadInAnyOrderGiveTheirColumns)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    CDBMergeField* first = Plain(QStringLiteral("First"));
    CDBMergeField* last = Plain(QStringLiteral("Last"));
    CDBMergeField* city = Plain(QStringLiteral("City"));
    // One reading order for each record. The second skips a field and starts with another, the
    // third reads one field twice, so columns remembered by order of request would give the wrong
    // text.
    const std::vector<std::vector<CDBMergeField*>> turns = {
        {first, last, city}, {city, first}, {last, last, first, city}, {first, last}};
    ASSERT_TRUE(m_link.BeginPrintRange({1, 0, 3, 1}));
    ASSERT_TRUE(m_link.MoveToRangeStart());
    QStringList read;
    size_t record = 0;
    do {
        // Stops the test before it indexes past the four orders, should the walk run on beyond row
        // 3.
        ASSERT_LT(record, turns.size());
        // The rename happens in mid-job. The same field object must then read City3 and not the
        // Last column it used on earlier records.
        if (record == 3)
            last->fieldName = QStringLiteral("City");
        QStringList texts;
        for (CDBMergeField* field : turns[record])
            texts << m_link.GetMergeFieldText(field, 0);
        read << texts.join(QLatin1Char(' '));
        ++record;
    } while (m_link.MoveNextInRange());
    m_link.EndPrintRange();
    EXPECT_EQ(read, QStringList({"F0 L0 City0", "City1 F1", "L2 L2 F2 City2", "F3 City3"}));
}

// Marks 2, 5 and 7 are print positions 3, 6 and 8. Stepping moves from mark to mark in both
// directions, and stepping back from the first mark fails.
TEST_F(DBMergeTest, MarkedRangeWalksBackAndStopsAtItsEnds)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    m_doc->AddView(&m_view);
    m_view.rows = 11;
    m_view.markedRows = {2, 5, 7};
    CDBCtl* ctl = m_doc->GetCtl();
    ASSERT_TRUE(m_link.BeginPrintRange({0, 0, 0, 0}));
    // The range end is the table's last record, position 10, and not the last mark at position 8.
    ASSERT_TRUE(m_link.MoveToRangeEnd());
    EXPECT_EQ(ctl->GetPrintPosition(), 10);
    ASSERT_TRUE(m_link.MoveToRangeStart());
    EXPECT_EQ(ctl->GetPrintPosition(), 3);
    EXPECT_FALSE(m_link.IsBeforeRange());
    ASSERT_TRUE(m_link.MoveNextInRange());
    ASSERT_TRUE(m_link.MoveNextInRange());
    EXPECT_EQ(ctl->GetPrintPosition(), 8);
    ASSERT_TRUE(m_link.MovePrevInRange());
    EXPECT_EQ(ctl->GetPrintPosition(), 6);
    ASSERT_TRUE(m_link.MovePrevInRange());
    EXPECT_EQ(ctl->GetPrintPosition(), 3);
    EXPECT_FALSE(m_link.MovePrevInRange());
    m_link.EndPrintRange();

    // Values follow the print copy while the range is active.
    ASSERT_TRUE(m_link.BeginPrintRange({1, 6, 9, 1}));
    ASSERT_TRUE(m_link.MoveToRangeStart());
    CDBMergeField age;
    age.fieldName = QStringLiteral("Age");
    // Ages in People rise from 20 with the row, so row 6 gives 26 and offset 2 gives 28. Offsets
    // only look ahead; the print copy stays on position 7, which is what the link then reports as
    // its current record.
    EXPECT_EQ(m_link.GetFieldValue(&age, 0).ToInt64(), 26);
    EXPECT_EQ(m_link.GetFieldValue(&age, 2).ToInt64(), 28);
    EXPECT_EQ(m_link.GetFieldValueByIndex(0, 1).StringValue(), QStringLiteral("F7"));
    EXPECT_EQ(m_link.GetCurrentRecord(), 7);
    // Before the range, texts and values are empty.
    ASSERT_TRUE(ctl->MovePrintToPosition(2));
    EXPECT_TRUE(m_link.IsBeforeRange());
    EXPECT_TRUE(m_link.GetFieldValue(&age, 0).IsEmpty());
    EXPECT_EQ(m_link.GetMergeFieldText(Joined(QStringLiteral("[First]")), 0), QString());
    m_link.EndPrintRange();
    // With the job ended, values come from the main recordset again. It never left record 1, so
    // the age is 20.
    EXPECT_EQ(m_link.GetFieldValue(&age, 0).ToInt64(), 20);
}

} // namespace
