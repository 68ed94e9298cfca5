// Opening tables and stored queries, the catalogue listing, moves and field reads of the
// main recordset and the print copy, on a contact file on disk and a CSV source.
#include "CtlFixture.h"

#include "database/DBQueryDlg.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxRecordset.h"

#include <QFile>

namespace {

using DBCtlTableTest = CtlFixture;

} // namespace

// A plain TEST without the fixture, since TableQueryText is static and builds its text without a
// database.
TEST(DBCtlQueryText, CleansNamesAndWritesOnlyGivenKeys)
{
    // Six characters over the 64 at which a name is cut.
    const QString n70 = QString(70, QLatin1Char('n'));
    struct Case {
        // A direction of -1 sorts ascending and 1 descending. A key with another direction, or
        // with an empty name, is left out.
        QString name, k1;
        int16_t d1;
        QString k2;
        int16_t d2;
        QString k3;
        int16_t d3;
        QString filter, expected;
    };
    // Table and sort names are cleaned differently. "[Last.Name]!" loses brackets, dot and
    // exclamation mark and becomes LastName, while "[Sales.2024]" loses just its brackets and "T!"
    // keeps its mark. The long name is cut to 64 characters in both places. In the case without
    // ORDER BY, k1 has direction 0, the second key no name and k3 direction 5, so none of them is
    // written.
    const Case cases[] = {
        {"Contacts", "Name", -1, "City", 1, {}, 0, "[Company] like 'A%'",
         "SELECT * FROM [Contacts] WHERE [Company] like 'A%' ORDER BY [Name] ASC, [City] DESC"},
        // Brackets, dots and exclamation marks leave sort fields; a table keeps its dots.
        {"[Sales.2024]", "[Last.Name]!", -1, {}, 0, {}, 0, {}, "SELECT * FROM [Sales.2024] ORDER BY [LastName] ASC"},
        // The comma stands only between keys that are written.
        {"T", "k1", -1, {}, 1, "k3", -1, {}, "SELECT * FROM [T] ORDER BY [k1] ASC, [k3] ASC"},
        {"T", {}, -1, "k2", 0, "k3", 1, {}, "SELECT * FROM [T] ORDER BY [k3] DESC"},
        // No key qualifies: no ORDER BY; the filter goes in as it stands.
        {"T", "k1", 0, {}, 1, "k3", 5, "x = '[]!'", "SELECT * FROM [T] WHERE x = '[]!'"},
        {"T!", {}, 0, {}, 0, {}, 0, {}, "SELECT * FROM [T!]"},
        {n70, n70, 1, {}, 0, {}, 0, {},
         "SELECT * FROM [" + n70.left(64) + "] ORDER BY [" + n70.left(64) + "] DESC"},
    };
    // The expected text is added to a failure to tell which case of the loop it was.
    for (const Case& c : cases)
        EXPECT_EQ(CDBCtl::TableQueryText(c.name, c.k1, c.d1, c.k2, c.d2, c.k3, c.d3, c.filter), c.expected)
            << c.expected.toStdString();
}

TEST_F(DBCtlTableTest, OpensSortedFilteredTableWithCursorByMode)
{
    CDBCtl ctl(&m_owner);
    // The doubled quote stands for one apostrophe, so the pattern matches O'Brien and O'Brady.
    // Smith and Adams come in through Leeds; Baker, whose City is NULL, matches neither half,
    // which leaves four rows.
    ASSERT_TRUE(OpenPeople(ctl, QStringLiteral("([Name] Like 'O''Br%') Or [City] = 'Leeds'"), QStringLiteral("Name")));
    EXPECT_TRUE(ctl.IsRecordsetOpen());
    EXPECT_EQ(ctl.GetRecordset()->Source(), QStringLiteral("SELECT * FROM [People] WHERE ([Name] Like 'O''Br%') Or "
                                                           "[City] = 'Leeds' ORDER BY [Name] ASC"));
    EXPECT_EQ(ctl.GetRecordCount(), 4);
    EXPECT_EQ(Names(ctl), QStringList({"Adams", "O'Brady", "O'Brien", "Smith"}));
    // The file is open for writing, so the table gets an updatable keyset cursor; the two sources
    // below differ from it in this.
    EXPECT_EQ(ctl.GetRecordset()->CursorType(), adOpenKeyset);
    EXPECT_EQ(ctl.GetRecordset()->LockType(), adLockOptimistic);
    EXPECT_EQ(ctl.GetFieldCount(), 6);
    EXPECT_EQ(ctl.GetFieldName(1), QStringLiteral("Name"));
    // Field types are ADO numbers: 3 is adInteger for Age, 11 is adBoolean for Active.
    EXPECT_EQ(ctl.GetFieldType(3), 3);
    EXPECT_EQ(ctl.GetFieldTypeByName(QStringLiteral("Active")), 11);
    // An unknown name gives -1 and an index past the end an empty string, both without a message.
    EXPECT_EQ(ctl.GetFieldTypeByName(QStringLiteral("Nope")), -1);
    EXPECT_EQ(ctl.GetFieldName(9), QString());

    // A read-only contact file and a text source get a static, read-only cursor.
    CDBCtl readOnly(&m_owner);
    // A second control on the same file, while the first still has its table open.
    ASSERT_TRUE(OpenFile(readOnly, TRUE));
    ASSERT_TRUE(readOnly.OpenTable(QStringLiteral("People"), {}, 0, {}, 0, {}, 0, 0, {}));
    EXPECT_EQ(readOnly.GetRecordset()->CursorType(), adOpenStatic);
    EXPECT_EQ(readOnly.GetRecordset()->LockType(), adLockReadOnly);

    const QString csv = m_dir.filePath(QStringLiteral("list.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Zip\nAnn,01234\nBo,99\n");
    f.close();
    CDBCtl text(&m_owner);
    ASSERT_TRUE(text.Open(csv, QStringLiteral("list.csv"), QStringLiteral("csv"), TRUE, FALSE));
    // Direction 1 is descending, so Bo has to come before Ann, the reverse of the file's order.
    // This shows that a text source is sorted too.
    ASSERT_TRUE(text.OpenTable(QStringLiteral("list.csv"), QStringLiteral("Name"), 1, {}, 0, {}, 0, 0, {}));
    EXPECT_EQ(text.GetRecordset()->CursorType(), adOpenStatic);
    EXPECT_EQ(text.GetRecordset()->LockType(), adLockReadOnly);
    EXPECT_EQ(Names(text), QStringList({"Bo", "Ann"}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, RefusedQueriesReportOnceAndOpenNothing)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    // Three different ways to fail: a second statement after the first, a field that does not
    // exist and a string that is not closed.
    const QString filters[] = {QStringLiteral("[Name] = 'x'; DROP TABLE People"), QStringLiteral("[Nope] = 1"),
                               QStringLiteral("[Name] = 'unclosed")};
    for (const QString& filter : filters) {
        // Cleared on each pass, so the count of one belongs to this filter.
        m_messages.messages.clear();
        EXPECT_FALSE(ctl.OpenTable(QStringLiteral("People"), {}, 0, {}, 0, {}, 0, 0, filter)) << filter.toStdString();
        // OpenPeople had opened a recordset. A failed OpenTable leaves none open, not even the
        // former one.
        EXPECT_FALSE(ctl.IsRecordsetOpen());
        EXPECT_EQ(m_messages.messages.size(), 1u) << filter.toStdString();
    }
    m_messages.messages.clear();
    EXPECT_FALSE(ctl.OpenTable(QStringLiteral("People"), QStringLiteral("Nope"), 1, {}, 0, {}, 0, 0, {}));
    EXPECT_FALSE(ctl.OpenTable(QStringLiteral("Missing"), {}, 0, {}, 0, {}, 0, 0, {}));
    // An assert, because the next line reads messages[1], the one for the missing table.
    ASSERT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(m_messages.messages[1].id, 17702u);
    // All five rows are still there, so the DROP TABLE behind the semicolon did not run.
    EXPECT_EQ(FileRows().size(), 5);

    // Another kind, or a stored query that does not exist, opens nothing without a message.
    m_messages.messages.clear();
    EXPECT_FALSE(ctl.OpenTable(QStringLiteral("People"), {}, 0, {}, 0, {}, 0, 2, {}));
    // The number before the filter is the kind: 0 opens a table, 1 a stored query, and 2 is
    // neither. People is a table, so kind 1 does not find it.
    EXPECT_FALSE(ctl.OpenTable(QStringLiteral("People"), {}, 0, {}, 0, {}, 0, 1, {}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, StoredQueriesAreViews)
{
    // Created before the control opens the file, so the catalogue knows the view from the start.
    Sql("CREATE VIEW Northern AS SELECT Name, City FROM People WHERE City IN ('Leeds', 'Derry')");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenFile(ctl));
    EXPECT_EQ(ctl.FindView(QStringLiteral("Northern")), 0);
    // View names are compared with case, like field names.
    EXPECT_EQ(ctl.FindView(QStringLiteral("northern")), -1);
    // A view is not listed as a procedure as well, which is why the count below stays 0.
    EXPECT_EQ(ctl.FindProcedure(QStringLiteral("Northern")), -1);
    EXPECT_EQ(ctl.GetProcedureCount(), 0);
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("Northern"), {}, 0, {}, 0, {}, 0, 1, {}));
    // The file itself is writable; the lock is read-only because a stored query was opened.
    EXPECT_EQ(ctl.GetRecordset()->LockType(), adLockReadOnly);
    EXPECT_EQ(Names(ctl), QStringList({"Smith", "Adams", "O'Brady"}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, CatalogueHidesEngineAndJoinTables)
{
    // The names probe the rules for hiding. "x~#y" has its mark in the middle and is hidden all
    // the same, while "~SQ_upper" differs from the hidden "~sq_" just in case and stays visible.
    Sql("CREATE TABLE \"~#Jointctrl\" (a INTEGER); CREATE TABLE \"x~#y\" (a INTEGER);"
        "CREATE TABLE \"~sq_cForm\" (a INTEGER); CREATE TABLE \"~~LETEMP1\" (a INTEGER);"
        "CREATE TABLE \"~SQ_upper\" (a INTEGER); CREATE VIEW V1 AS SELECT Name FROM People;"
        "CREATE VIEW V2 AS SELECT City FROM People;");
    CDBCtl ctl(&m_owner);
    // Without an open file the count is -1, which keeps it apart from a file without tables.
    EXPECT_EQ(ctl.GetTableCount(), -1);
    EXPECT_EQ(ctl.GetTableName(0), QString());
    ASSERT_TRUE(OpenFile(ctl));
    QStringList visible;
    const int count = ctl.GetTableCount();
    // The count takes in hidden tables and views: People and Empty, the five tables made above and
    // the two views, 2 + 5 + 2 = 9. GetTableName gives an empty string for the entries to be
    // skipped, so callers have to test the name and not rely on the count.
    EXPECT_EQ(count, 9);
    // Runs to count inclusive, so that one index past the end is asked too; it has to give an
    // empty name.
    for (int i = 0; i <= count; ++i) {
        if (!ctl.GetTableName(i).isEmpty())
            visible << ctl.GetTableName(i);
    }
    // Prefixes are compared with case; views are not tables.
    EXPECT_EQ(visible, QStringList({"People", "Empty", "~SQ_upper"}));
    // The old entry has to be gone afterwards: GetViewNames replaces the list and does not append
    // to it.
    QStringList views{QStringLiteral("stale")};
    EXPECT_EQ(ctl.GetViewNames(views), 2);
    EXPECT_EQ(views, QStringList({"V1", "V2"}));
    EXPECT_EQ(ctl.GetProcedureName(0), QString());
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, MovesStayWithinBounds)
{
    CDBCtl ctl(&m_owner);
    // On an empty table MoveFirst and MoveLast answer TRUE although there is no row to stand on,
    // while MoveNext and MovePrevious answer FALSE. A caller cannot take TRUE from MoveFirst as
    // proof of a row.
    ASSERT_TRUE(OpenPeople(ctl, {}, {}, QStringLiteral("Empty")));
    EXPECT_TRUE(ctl.IsBOF());
    EXPECT_TRUE(ctl.MoveFirst());
    EXPECT_TRUE(ctl.MoveLast());
    EXPECT_FALSE(ctl.MoveNext());
    EXPECT_FALSE(ctl.MovePrevious());
    EXPECT_EQ(ctl.GetRecordCount(), 0);

    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("People"), QStringLiteral("Name"), -1, {}, 0, {}, 0, 0, {}));
    EXPECT_EQ(Name(ctl), QStringLiteral("Adams"));
    EXPECT_TRUE(ctl.MoveLast());
    EXPECT_EQ(Name(ctl), QStringLiteral("Smith"));
    // FALSE does not mean that the cursor stayed: it has left the last row and stands at EOF.
    EXPECT_FALSE(ctl.MoveNext());
    EXPECT_TRUE(ctl.IsEOF());
    EXPECT_EQ(ctl.GetPosition(), adPosEOF);
    EXPECT_FALSE(ctl.MoveToPosition(2));  // no position at EOF
    EXPECT_TRUE(ctl.IsEOF());
    // From EOF one step back reaches the last row again, so this move succeeds.
    EXPECT_TRUE(ctl.MovePrevious());
    EXPECT_TRUE(ctl.MoveFirst());
    // The mirror case: the step before the first row answers FALSE and leaves the cursor at BOF.
    EXPECT_FALSE(ctl.MovePrevious());
    EXPECT_TRUE(ctl.IsBOF());
    // At BOF, MoveFirst does not move.
    EXPECT_TRUE(ctl.MoveFirst());
    EXPECT_TRUE(ctl.IsBOF());
    // At BOF the next row is the first one, which brings the cursor back onto a row for the
    // positions below.
    EXPECT_TRUE(ctl.MoveNext());
    EXPECT_TRUE(ctl.MoveToPosition(4));
    // Called twice because moving to the row one already stands on has to succeed too.
    EXPECT_TRUE(ctl.MoveToPosition(4));
    EXPECT_EQ(ctl.GetPosition(), 4);
    // By Name the order is Adams, Baker, O'Brady, O'Brien, Smith, so position 4 is O'Brien.
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brien"));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, OffsetReadsLeaveTheSourceInPlace)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    ASSERT_TRUE(ctl.MoveLast());
    // Given a value first, so that IsEmpty below shows that the failed read cleared it.
    LxVariant v = LxVariant::I4(7);
    EXPECT_FALSE(ctl.GetFieldValue(1, 1, v, FALSE));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(Name(ctl, -1), QStringLiteral("O'Brady"));
    // Baker is at position 5, so -4 reaches position 1, Smith, and -5 falls before the first row.
    EXPECT_EQ(Name(ctl, -4), QStringLiteral("Smith"));
    EXPECT_EQ(Name(ctl, -5), QStringLiteral("<none>"));
    // The reads at an offset have not moved the control from Baker.
    EXPECT_EQ(Name(ctl), QStringLiteral("Baker"));

    // Under a filter the row before is the previous one the filter lets through.
    ctl.GetRecordset()->SetFilter(QStringLiteral("[City] = 'Leeds' Or [City] = 'Derry'"));
    // The filter lets Smith, Adams and O'Brady through, so the last row is now O'Brady, at
    // position 3 of the filtered rows.
    ASSERT_TRUE(ctl.MoveLast());
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brady"));
    EXPECT_EQ(Name(ctl, -1), QStringLiteral("Adams"));
    // Baker follows in the table but not under the filter, so there is no next row.
    EXPECT_EQ(Name(ctl, 1), QStringLiteral("<none>"));
    EXPECT_EQ(ctl.GetPosition(), 3);
    LxVariant age;
    // Two back from O'Brady is Smith, aged 40, because O'Brien is filtered out. Counted without
    // the filter it would be O'Brien, aged 31.
    EXPECT_TRUE(ctl.GetFieldValueByBstr(QStringLiteral("Age"), -2, age, FALSE));
    EXPECT_EQ(age, LxVariant::I4(40));
    EXPECT_FALSE(ctl.GetFieldValueByName(QStringLiteral("Nope"), 0, age, FALSE));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, Bookmarks)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    ASSERT_TRUE(ctl.MoveToPosition(3));
    LxVariant mark;
    ASSERT_TRUE(ctl.GetBookmark(mark, FALSE));
    ctl.MoveFirst();
    // An empty or NULL bookmark is refused silently and leaves the cursor where it was, unlike the
    // unknown one below.
    EXPECT_FALSE(ctl.SetBookmark(FALSE, LxVariant()));
    EXPECT_FALSE(ctl.SetBookmark(FALSE, LxVariant::Null()));
    EXPECT_EQ(ctl.GetPosition(), 1);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_TRUE(ctl.SetBookmark(FALSE, mark));
    EXPECT_EQ(Name(ctl), QStringLiteral("Adams"));
    // A bookmark of no row is reported.
    EXPECT_FALSE(ctl.SetBookmark(FALSE, LxVariant::R8(99)));
    // The same count is checked again at the end, so the failed GetBookmark there has to add
    // nothing.
    EXPECT_EQ(m_messages.messages.size(), 1u);
    ctl.MoveLast();
    // Steps past the last row to EOF, where there is no row to take a bookmark of.
    ctl.MoveNext();
    EXPECT_FALSE(ctl.GetBookmark(mark, FALSE));
    EXPECT_EQ(m_messages.messages.size(), 1u);
}

TEST_F(DBCtlTableTest, PrintCopyMovesOnItsOwn)
{
    CDBCtl ctl(&m_owner);
    // Nothing is open yet, so there is no recordset to copy.
    EXPECT_FALSE(ctl.OpenPrintCopy(TRUE));
    // Adams has no Age and Baker is 28, so three rows remain. By City they are O'Brien in Cork,
    // O'Brady in Derry and Smith in Leeds.
    ASSERT_TRUE(OpenPeople(ctl, QStringLiteral("[Age] > 30"), QStringLiteral("City")));
    ASSERT_TRUE(ctl.MoveToPosition(2));
    ASSERT_TRUE(ctl.OpenPrintCopy(TRUE));
    // Same order and filter as the grid, standing on its first row; the grid stays.
    EXPECT_EQ(ctl.GetPrintPosition(), 1);
    EXPECT_EQ(Name(ctl, 0, TRUE), QStringLiteral("O'Brien"));
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brady"));
    EXPECT_TRUE(ctl.PrintMovePrevious());  // on the first row: TRUE without moving
    EXPECT_EQ(ctl.GetPrintPosition(), 1);
    EXPECT_TRUE(ctl.PrintMoveNext());
    EXPECT_TRUE(ctl.PrintMoveNext());
    EXPECT_EQ(Name(ctl, 0, TRUE), QStringLiteral("Smith"));
    EXPECT_EQ(Name(ctl, -1, TRUE), QStringLiteral("O'Brady"));
    // Unlike MoveNext, this stays on the last row and does not go on to EOF, so the position is
    // still 3 and the row can still be read.
    EXPECT_FALSE(ctl.PrintMoveNext());
    EXPECT_EQ(ctl.GetPrintPosition(), 3);
    EXPECT_TRUE(ctl.MovePrintToPosition(2));
    EXPECT_EQ(Name(ctl, 0, TRUE), QStringLiteral("O'Brady"));
    // All the moves of the copy have left the grid on position 2.
    EXPECT_EQ(ctl.GetPosition(), 2);
    EXPECT_TRUE(ctl.ClosePrintCopy());
    EXPECT_FALSE(ctl.IsPrintCopyOpen());
    EXPECT_FALSE(ctl.PrintMoveNext());
    EXPECT_FALSE(ctl.PrintMovePrevious());
    // Reads fall back to the grid's row once the copy is closed.
    EXPECT_EQ(Name(ctl, 0, TRUE), QStringLiteral("O'Brady"));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, EventsReachTheOwnerFromTheMainRecordsetOnly)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    m_owner.calls.clear();
    ASSERT_TRUE(ctl.SetFieldValue(2, LxVariant::Str(QStringLiteral("York"))));
    // The list is compared in order: the undo step, with the name of the field, has to arrive
    // before the update is reported.
    EXPECT_EQ(m_owner.calls, QStringList({"RecordUndo City", "PostUpdate 1"}));
    m_owner.calls.clear();
    ASSERT_TRUE(ctl.MoveNext());
    // Pending form edits have to be committed before the views are refreshed for the new row.
    EXPECT_EQ(m_owner.calls, QStringList({"CommitFormEdits", "RefreshViews"}));

    // Clones behind offset reads, and the print copy, raise nothing.
    m_owner.calls.clear();
    // The grid is on O'Brien at position 2, so an offset of 2 reads position 4.
    EXPECT_EQ(Name(ctl, 2), QStringLiteral("O'Brady"));
    ASSERT_TRUE(ctl.OpenPrintCopy(FALSE));
    EXPECT_TRUE(ctl.PrintMoveNext());
    EXPECT_TRUE(ctl.MovePrintToPosition(4));
    ctl.ClosePrintCopy();
    EXPECT_TRUE(m_owner.calls.isEmpty()) << m_owner.calls.join(',').toStdString();

    // Once unadvised nothing more arrives; a second unadvise answers TRUE at once.
    EXPECT_TRUE(ctl.UnadviseEvents());
    EXPECT_TRUE(ctl.UnadviseEvents());
    // The move itself still takes place; just the calls to the owner are missing.
    ctl.MoveNext();
    EXPECT_TRUE(m_owner.calls.isEmpty());
    EXPECT_TRUE(ctl.AdviseEvents());
    ctl.MoveNext();
    // Two calls for one move, as above. A control advised twice would bring four.
    EXPECT_EQ(m_owner.calls.size(), 2);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlTableTest, SavedQueriesAskForEachParameter)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenFile(ctl));
    // The texts use constructs that SQLite reads differently or not at all: a PARAMETERS clause, *
    // as a wildcard and & to join text. They have to be translated before they can run.
    ctl.Connection()->SetSavedQueries(
        {{QStringLiteral("ByTown"), QStringLiteral("PARAMETERS [Town] Text (255), [Min Age] Long;\r\n"
                                                   "SELECT Name, Age FROM People WHERE City = [Town] AND "
                                                   "Age >= [Min Age] AND Name Like 'S*' ORDER BY Name")},
         {QStringLiteral("Crosstab"), QStringLiteral("TRANSFORM Count(Name) SELECT City FROM People GROUP BY City "
                                                     "PIVOT Age")},
         {QStringLiteral("Purge"), QStringLiteral("DELETE FROM People")},
         {QStringLiteral("Adults"), QStringLiteral("SELECT [Name] & ' (' & [City] & ')' AS Label FROM People "
                                                   "WHERE Age > 30 AND Active = True")}});
    // Queries SQLite cannot run, or that change data, are not offered. (Finding binds the
    // catalogue again, so it sees the queries set after the open.)
    EXPECT_EQ(ctl.FindProcedure(QStringLiteral("Purge")), -1);
    // Crosstab and Purge are left out and do not count, so Adults, fourth in the list, has index
    // 1.
    EXPECT_EQ(ctl.FindProcedure(QStringLiteral("Adults")), 1);
    EXPECT_EQ(ctl.GetProcedureCount(), 2);
    EXPECT_EQ(ctl.GetProcedureName(0), QStringLiteral("ByTown"));

    QStringList prompts;
    // Used up in order: Leeds answers Town, "old" is refused for the number Min Age, and 18
    // answers it when asked again.
    QStringList answers = {QStringLiteral("Leeds"), QStringLiteral("old"), QStringLiteral("18")};
    bool cancel = false;
    // Stands in for the dialog, so the test runs without a user. It notes each prompt and answers
    // from the list.
    const CDBQueryDlg::Handler previous = CDBQueryDlg::SetHandler([&](CDBQueryDlg& dialog) {
        prompts << dialog.m_prompt;
        // An unexpected further prompt is cancelled, because takeFirst must not be called on an
        // empty list.
        if (cancel || answers.isEmpty())
            return IDCANCEL;
        dialog.m_value = answers.takeFirst();
        return IDOK;
    });
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("ByTown"), {}, 0, {}, 0, {}, 0, 1, {}));
    // A value that is no number is refused and the same parameter asked again.
    EXPECT_EQ(prompts, QStringList({"Town", "Min Age", "Min Age"}));
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].id, 17810u);
    EXPECT_EQ(ctl.GetFieldCount(), 2);
    // Smith lives in Leeds, is 40 and begins with S. SQLite's LIKE would take the star in 'S*'
    // literally and find no one, so this row also proves the translation of the wildcard.
    EXPECT_EQ(Names(ctl), QStringList({"Smith"}));
    EXPECT_EQ(ctl.GetRecordset()->LockType(), adLockReadOnly);

    // This query has no parameters. The answers are used up, so a prompt would be cancelled and
    // the open would fail.
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("Adults"), {}, 0, {}, 0, {}, 0, 1, {}));
    LxVariant label;
    // Smith and O'Brady are over 30 and active; offset 1 is the second of them. O'Brien is 31 but
    // not active.
    EXPECT_TRUE(ctl.GetFieldValue(0, 1, label, FALSE));
    EXPECT_EQ(label, LxVariant::Str(QStringLiteral("O'Brady (Derry)")));

    // Cancel opens nothing, without a message.
    prompts.clear();
    cancel = true;
    m_messages.messages.clear();
    EXPECT_FALSE(ctl.OpenTable(QStringLiteral("ByTown"), {}, 0, {}, 0, {}, 0, 1, {}));
    // Cancelling the first prompt ends the questions; Min Age is not asked.
    EXPECT_EQ(prompts, QStringList({"Town"}));
    // The recordset of Adults is closed too, although the new query was not opened.
    EXPECT_FALSE(ctl.IsRecordsetOpen());
    EXPECT_TRUE(m_messages.messages.empty());
    // The handler refers to locals of this test, so it must not stay set after the test ends.
    CDBQueryDlg::SetHandler(previous);
}
