/*
 * Runs the recordset classes against a SQLite file prepared by the fixture, one behaviour to a
 * test. A test opens an LxDbConnection and one or more LxRecordsets on it, then changes rows
 * through the recordset, through the connection's own SQLite handle, or through the fixture's
 * Exec, which acts as a different connection. It then compares values, positions, event order and
 * error codes. Clones share their source's keyset, so several tests drive one cursor and watch
 * another. The expected names and positions all start from the same five contacts, and many
 * expectations depend on the steps before them in the same test, so statements can't be reordered
 * freely.
 */
#include "DbFixture.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxKeyset.h"
#include "platform/db/LxRecordsetEvents.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxTextCollator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <QFile>
#include <QStringList>

namespace {

// There is no ORDER BY, and the tests count on the rows coming in row-id order: Smith 1, adams 2,
// Baker 3, clark 4, Bell 5.
const QString kAll = QStringLiteral("SELECT * FROM [Contacts]");

// Turns the error code of a thrown LxDbError into a value that EXPECT_EQ can compare. When nothing
// is thrown the result is 0, so a call that wrongly succeeds fails the comparison with its
// expected code. Exceptions of other types pass through to the test.
HRESULT ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LxDbError& e) {
        return e.Error();
    }
    return 0;
}

// Writes each notification as one line of text, so a test can compare a whole sequence of events
// with a list. It records the order and not the outcome: the error arguments are left unread, and
// of several changed fields just the first is named. A recordset reports here after Advise has
// been given the object's address, so the recorder has to outlive the moves it watches.
class Recorder : public LxRecordsetEvents {
public:
    void WillChangeField(LxRecordset& rs, const std::vector<int>& fields) override
    {
        // The field still reads its old value here.
        log << QStringLiteral("WillChangeField %1 %2")
                   .arg(fields.at(0))
                   .arg(rs.Field(fields.at(0)).Value().StringValue());
    }
    void FieldChangeComplete(LxRecordset&, const std::vector<int>& fields, const LxDbError*) override
    {
        log << QStringLiteral("FieldChangeComplete %1").arg(fields.at(0));
    }
    void WillMove(LxRecordset&, int reason) override { log << QStringLiteral("WillMove %1").arg(reason); }
    // The position is read inside the notification, so the log shows where the cursor stands at
    // that moment and not where it ends up after later steps.
    void MoveComplete(LxRecordset& rs, int reason, const LxDbError*) override
    {
        log << QStringLiteral("MoveComplete %1 at %2").arg(reason).arg(rs.AbsolutePosition());
    }
    QStringList log;
};

}  // namespace

using LxRecordsetTest = DbFixture;

// Walks off both ends of five rows. The first step past an end is legal and leaves the cursor on a
// position code; a further step the same way, or reading from there, is the error.
TEST_F(LxRecordsetTest, NavigatesWithPositionCodesAtBothEnds)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll, adLockReadOnly);
    EXPECT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 5);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.MovePrevious();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(rs.AbsolutePosition(), adPosBOF);
    EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs.Field(0).Value(); }), adErrNoCurrentRecord);
    // An absolute move works from outside the rows too: the cursor is still before the first row
    // here.
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 5);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.AbsolutePosition(), adPosEOF);
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs.Bookmark(); }), adErrNoCurrentRecord);
    rs.SetAbsolutePosition(3);
    // The column is called Name, so this lookup also shows that field names are matched without
    // regard to case.
    EXPECT_EQ(rs.Field(QStringLiteral("name")).Value(), LxVariant::Str(QStringLiteral("Baker")));
    rs.Move(-1);
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    // From row 2 a move by 10 would reach 12. A relative move that overshoots stops at the end
    // without an error, unlike SetAbsolutePosition(6) below, which names a row that does not
    // exist.
    rs.Move(10);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(ErrorOf([&] { rs.SetAbsolutePosition(6); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs.SetBookmark(LxVariant()); }), adErrInvalidArgument);

    LxRecordset empty;
    // An empty result is before the first and after the last row at once, so both flags are set.
    empty.Open(QStringLiteral("SELECT * FROM [Contacts] WHERE [City] = 'Rome'"), c);
    EXPECT_TRUE(empty.IsBOF());
    EXPECT_TRUE(empty.IsEOF());
    empty.MoveFirst();  // no error on an empty recordset
    EXPECT_EQ(empty.RecordCount(), 0);
}

// Reads the first row in every column type, then compares the description of each field with a
// table, and last writes through conversions.
TEST_F(LxRecordsetTest, ReadsValuesOfEachTypeAndFieldDescriptions)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    EXPECT_EQ(rs.Field(QStringLiteral("INDEX")).Value(), LxVariant::I4(1));
    EXPECT_EQ(rs.Field(QStringLiteral("Born")).Value(), LxVariant::Date(45413.0));
    // Currency is an integer count of ten-thousandths: 5000000 / 10000 = 500.00.
    EXPECT_EQ(rs.Field(QStringLiteral("Balance")).Value(), LxVariant::Cy(5000000));
    EXPECT_EQ(rs.Field(QStringLiteral("Score")).Value(), LxVariant::R8(500.0));
    EXPECT_EQ(rs.Field(QStringLiteral("Active")).Value(), LxVariant::Bool(true));
    EXPECT_EQ(rs.Field(QStringLiteral("Photo")).Value(), LxVariant::Null());

    struct Expect {
        const char* name;
        int type;
        int32_t size;
        bool updatable;
    };
    // One entry for each column, in table order, because the loop below uses the same index for
    // this array and for the recordset's fields.
    const Expect fields[] = {{"INDEX", adInteger, 4, false},      {"Name", adVarWChar, 50, true},
                             {"City", adVarWChar, 50, true},      {"Born", adDate, 8, true},
                             {"Balance", adCurrency, 8, true},    {"Score", adDouble, 8, true},
                             {"Active", adBoolean, 2, true},      {"Photo", adLongVarBinary, 1073741823, true},
                             {"Temporary", adInteger, 4, true}};
    // An assertion and not an expectation: the loop relies on there being nine fields to index.
    ASSERT_EQ(rs.FieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(fields[i].name);
        LxField f = rs.Field(i);
        EXPECT_EQ(f.Name(), QString::fromLatin1(fields[i].name));
        EXPECT_EQ(f.Type(), fields[i].type);
        EXPECT_EQ(f.DefinedSize(), fields[i].size);
        // The attributes are a bit mask, so the one flag is cut out and turned into a bool before
        // it is compared.
        EXPECT_EQ(bool(f.Attributes() & adFldUpdatable), fields[i].updatable);
        EXPECT_EQ(f.Property(QStringLiteral("BASETABLENAME")), LxVariant::Str(QStringLiteral("Contacts")));
        EXPECT_EQ(f.Property(QStringLiteral("BASECOLUMNNAME")), LxVariant::Str(QString::fromLatin1(fields[i].name)));
        // INDEX, column 0, is the automatic key. It is also the one column the table above lists
        // as not updatable.
        EXPECT_EQ(f.Property(QStringLiteral("ISAUTOINCREMENT")), LxVariant::Bool(i == 0));
    }
    EXPECT_EQ(ErrorOf([&] { rs.Field(0).Property(QStringLiteral("Nothing")); }), adErrItemNotFound);
    EXPECT_EQ(ErrorOf([&] { rs.Field(QStringLiteral("Nothing")); }), adErrItemNotFound);

    // Written values come back in the column's type; an empty block stays an empty block.
    rs.Field(QStringLiteral("Photo")).SetValue(LxVariant::Bytes(QByteArray()));
    // Text is converted to the column's type on the way in: 12.5 * 10000 = 125000, the value
    // expected after the re-query. The integer 0 for Active becomes false in the same way.
    rs.Field(QStringLiteral("Balance")).SetValue(LxVariant::Str(QStringLiteral("12.5")));
    rs.Field(QStringLiteral("Active")).SetValue(LxVariant::I4(0));
    rs.Update();
    // Reads the row again from the database, so the checks below see what was stored and not what
    // was assigned.
    rs.Requery();
    EXPECT_EQ(rs.Field(QStringLiteral("Photo")).Value(), LxVariant::Bytes(QByteArray()));
    EXPECT_EQ(rs.Field(QStringLiteral("Balance")).Value(), LxVariant::Cy(125000));
    EXPECT_EQ(rs.Field(QStringLiteral("Active")).Value(), LxVariant::Bool(false));
    // The conversion is done by SetValue itself, so a bad value is refused at once and not at
    // Update. Neither this refusal nor the next one starts an edit, which the EditMode check
    // confirms.
    EXPECT_EQ(ErrorOf([&] { rs.Field(QStringLiteral("Score")).SetValue(LxVariant::Str(QStringLiteral("abc"))); }),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([&] { rs.Field(QStringLiteral("INDEX")).SetValue(LxVariant::I4(9)); }), adErrFeatureNotAvailable);
    EXPECT_EQ(rs.EditMode(), adEditNone);
}

// A clone shares the rows and bookmarks of its source but has a cursor and a filter of its own.
TEST_F(LxRecordsetTest, ClonesShareBookmarksWithTheirOwnPositions)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, QStringLiteral("SELECT * FROM [Contacts] ORDER BY [Name] ASC"), adLockReadOnly);
    // Three of the five cities begin with l, and in name order their rows are Baker, Bell and
    // Smith, so the last position is 3.
    rs.SetFilter(QStringLiteral("[City] LIKE 'l%'"));
    rs.MoveLast();
    const LxVariant last = rs.Bookmark();

    auto clone = rs.Clone(adLockReadOnly);
    // The filter has to be copied by hand, as a clone does not take it over from its source.
    clone->SetFilter(rs.Filter());
    EXPECT_EQ(clone->AbsolutePosition(), 1);  // a clone starts on the first row
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    EXPECT_EQ(Names(*clone), (QStringList{"Baker", "Bell", "Smith"}));
    // A bookmark names a row and not a position, so one taken from the source works on the clone,
    // and the other way round a few lines down.
    clone->SetBookmark(last);
    EXPECT_EQ(clone->AbsolutePosition(), 3);
    clone->SetAbsolutePosition(2);
    rs.SetBookmark(clone->Bookmark());
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("Bell"));

    // Without its source's filter a clone sees every row, in its source's order.
    auto all = rs.Clone();
    EXPECT_EQ(all->RecordCount(), 5);
    EXPECT_EQ(Names(*all), (QStringList{"adams", "Baker", "Bell", "clark", "Smith"}));
    // Puts the cursor on row 1 so that the next line can tell its two possible bases apart: one
    // step from the current row would give row 2, one step from the bookmark on row 5 runs past
    // the end.
    all->MoveFirst();
    all->Move(1, last);  // from the start bookmark: Smith is last of all
    EXPECT_TRUE(all->IsEOF());
    // A clone refuses edits when it was made read-only.
    EXPECT_EQ(ErrorOf([&] { clone->Delete(); }), adErrFeatureNotAvailable);
}

// Sort and filter are set separately and each stays in force when the other changes, so the
// expected lists depend on the calls made before them.
TEST_F(LxRecordsetTest, FilterAndSortRerunTheQuery)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll, adLockReadOnly);
    rs.SetSort(QStringLiteral("[Name] ASC"));
    // The user's locale, ignoring case: "adams" before "Baker".
    EXPECT_EQ(Names(rs), (QStringList{"adams", "Baker", "Bell", "clark", "Smith"}));
    rs.SetSort(QStringLiteral("[City] DESC, [Name] ASC"));
    EXPECT_EQ(Names(rs), (QStringList{"adams", "Bell", "Baker", "Smith", "clark"}));  // nulls last going down
    // Baker and Smith match by city and clark by name. Bell's city begins with l but not with lon,
    // so it drops out. The order is still the one by city and name set above.
    rs.SetFilter(QStringLiteral("[City] LIKE 'LON%' OR [Name] LIKE '%ar%'"));
    EXPECT_EQ(Names(rs), (QStringList{"Baker", "Smith", "clark"}));
    rs.SetFilter(QString());
    EXPECT_EQ(rs.RecordCount(), 5);
    // A LIKE on a double column compares its raw text: 500, not 500.0.
    rs.SetFilter(QStringLiteral("[Score] LIKE '500'"));
    EXPECT_EQ(Names(rs), (QStringList{"Smith"}));
    // A boolean is compared as a word, so the pattern is true and not 1.
    rs.SetFilter(QStringLiteral("[Active] LIKE 'true'"));
    EXPECT_EQ(rs.RecordCount(), 2);
    // Equal sort keys keep row-id order.
    rs.SetFilter(QString());
    // Baker has the highest value and comes first; Smith, adams, clark and Bell follow with row
    // ids 1, 2, 4 and 5. The row id runs upwards even though the key runs downwards.
    rs.SetSort(QStringLiteral("[Temporary] DESC"));
    EXPECT_EQ(Names(rs), (QStringList{"Baker", "Smith", "adams", "clark", "Bell"}));
    // Bad text changes nothing.
    EXPECT_EQ(ErrorOf([&] { rs.SetFilter(QStringLiteral("[Name] = 'x' OR")); }), DB_E_ERRORSINCOMMAND);
    // An unknown column has a different code from text that can't be parsed. Both are found before
    // the current order is replaced, so Sort still returns the earlier text.
    EXPECT_EQ(ErrorOf([&] { rs.SetSort(QStringLiteral("[Nope]")); }), DB_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(rs.Sort(), QStringLiteral("[Temporary] DESC"));
    // A quote in a filter value is only a character.
    rs.SetFilter(QStringLiteral("[Name] = 'x'' OR ''a''=''a'"));
    EXPECT_EQ(rs.RecordCount(), 0);
}

// Find tests rows one by one from a start row in one direction and leaves the cursor on the first
// match, or past the end when there is none.
TEST_F(LxRecordsetTest, FindMovesToTheNextMatchingRow)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll, adLockReadOnly);
    // The search begins at the current row, here the first. The value may be quoted although the
    // column holds integers.
    rs.Find(QStringLiteral("[INDEX] = '4'"));
    EXPECT_EQ(rs.AbsolutePosition(), 4);
    rs.MoveFirst();
    // Row 1 matches too, so without the skip of 1 the cursor would stay there. Starting from row 2
    // the next match is Baker on row 3.
    rs.Find(QStringLiteral("[City] like 'l%'"), 1);  // skips the current row
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    // The search starts from the row with bookmark 2 and not from the current row 3. Row 2 does
    // not match, so going backward it ends on row 1.
    rs.Find(QStringLiteral("[City] like 'l%'"), 0, adSearchBackward, LxVariant::R8(2));
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.Find(QStringLiteral("[Name] = 'nobody'"));
    EXPECT_TRUE(rs.IsEOF());
}

// A new row is appended to the keyset, whatever the order says, and takes its sorted place at the
// next re-query.
TEST_F(LxRecordsetTest, AddNewJoinsTheEndOfASortedKeyset)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, QStringLiteral("SELECT * FROM [Contacts] ORDER BY [Name] ASC"));
    // Made before the row is added, so that its count below shows the keyset is shared and not
    // copied.
    auto clone = rs.Clone();
    // Given names and values, AddNew saves the row at once: the count and the new INDEX of 6 are
    // there without a call to Update.
    rs.AddNew({QStringLiteral("Name"), QStringLiteral("City")},
              {LxVariant::Str(QStringLiteral("Aaron")), LxVariant::Str(QStringLiteral("Oslo"))});
    EXPECT_EQ(rs.RecordCount(), 6);
    EXPECT_EQ(rs.AbsolutePosition(), 6);
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("Aaron"));
    EXPECT_EQ(rs.Field(QStringLiteral("INDEX")).Value(), LxVariant::I4(6));
    EXPECT_EQ(clone->RecordCount(), 6);  // clones share the keyset
    clone->MoveLast();
    EXPECT_EQ(clone->Bookmark(), rs.Bookmark());
    // Builds the keyset again in name order, which brings Aaron from position 6 to the front.
    rs.Requery();
    EXPECT_EQ(Names(rs).first(), QStringLiteral("Aaron"));

    // An add that fails leaves the table alone and can be cancelled.
    rs.MoveFirst();
    // The first name and value are usable and the second name is not, so this checks that no
    // half-filled row is stored.
    EXPECT_EQ(ErrorOf([&] {
                  rs.AddNew({QStringLiteral("Name"), QStringLiteral("Nope")}, {LxVariant::I4(1), LxVariant::I4(2)});
              }),
              adErrItemNotFound);
    EXPECT_EQ(rs.RecordCount(), 6);
    rs.AddNew();
    rs.Field(QStringLiteral("Name")).SetValue(LxVariant::Str(QStringLiteral("Zed")));
    // Dropping the new row returns the cursor to the row that was current before AddNew, here the
    // first.
    rs.CancelUpdate();
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    EXPECT_EQ(rs.RecordCount(), 6);
}

// Deletes inside a transaction have to be undone twice over, in the table by SQLite and in the
// keyset held in memory.
TEST_F(LxRecordsetTest, FailingSecondDeleteRollsBackTheFirst)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    rs.SetAbsolutePosition(2);
    const LxVariant second = rs.Bookmark();
    rs.SetAbsolutePosition(3);
    const LxVariant third = rs.Bookmark();
    Exec("DELETE FROM Contacts WHERE \"INDEX\" = 3");  // another program takes the third row away

    c.BeginTrans();
    rs.SetBookmark(second);
    rs.Delete();
    // Before this delete the keyset held five rows, counting the third one, which was already gone
    // from the table: a keyset does not notice deletes made elsewhere.
    EXPECT_EQ(rs.RecordCount(), 4);
    rs.SetBookmark(third);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), DB_E_DELETEDROW);
    c.RollbackTrans();

    // Back to 5 and not 4: the roll-back restores the keyset as it stood at BeginTrans, still
    // listing the vanished third row. The new recordset below reads the table and finds four.
    EXPECT_EQ(rs.RecordCount(), 5);
    rs.SetBookmark(second);
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("adams"));
    LxRecordset check;
    check.Open(kAll, c);
    EXPECT_EQ(Names(check), (QStringList{"Smith", "adams", "clark", "Bell"}));
    c.RollbackTrans();  // nothing open: harmless
    EXPECT_EQ(ErrorOf([&] { c.CommitTrans(); }), adErrIllegalOperation);
}

// Deletes several rows by bookmark in one call. The two failing calls at the end run inside
// transactions because rows may already have been deleted when the error is raised.
TEST_F(LxRecordsetTest, DeleteRowsIsOneMoveAndOneStepBackAndRefusesWhatOneByOneWould)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    Recorder events;
    rs.Advise(&events);
    // Looking up a bookmark by position does not move the cursor: the observer is already
    // attached, and the log below holds nothing from these calls.
    const LxVariant adams = rs.BookmarkAt(2), clark = rs.BookmarkAt(4), bell = rs.BookmarkAt(5);

    c.BeginTrans();
    // The rows are named out of order on purpose. The last one named is adams on position 2, which
    // is the position the log reports.
    rs.DeleteRows({clark, adams});
    // The views hear of one move, to the last row while it still stands; the cursor stays on
    // it, deleted, and the row after it is next.
    EXPECT_EQ(events.log, (QStringList{"WillMove 10", "MoveComplete 10 at 2"}));
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.AbsolutePosition(), adPosUnknown);
    // The cursor stands on the gap adams left, so one step forward gives Baker, the row that
    // followed it.
    rs.MoveNext();
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("Baker"));
    c.RollbackTrans();
    // Every row is back in its place.
    EXPECT_EQ(rs.RecordCount(), 5);
    EXPECT_EQ(rs.PositionOf(adams), 2);
    EXPECT_EQ(rs.PositionOf(clark), 4);
    rs.MoveFirst();
    EXPECT_EQ(Names(rs), (QStringList{"Smith", "adams", "Baker", "clark", "Bell"}));

    // A row named twice, and a row another program took away, are refused before the keyset
    // changes; the transaction's roll-back takes back what went.
    c.BeginTrans();
    EXPECT_EQ(ErrorOf([&] { rs.DeleteRows({bell, adams, bell}); }), DB_E_BADBOOKMARK);
    c.RollbackTrans();
    Exec("DELETE FROM Contacts WHERE \"INDEX\" = 5");
    c.BeginTrans();
    // adams and clark can be deleted and bell can't, as its row is gone. The roll-back that
    // follows brings the first two back, and the count of 5 shows the keyset was never shortened.
    EXPECT_EQ(ErrorOf([&] { rs.DeleteRows({adams, clark, bell}); }), DB_E_DELETEDROW);
    c.RollbackTrans();
    EXPECT_EQ(rs.RecordCount(), 5);
    LxRecordset check;
    check.Open(kAll, c);
    EXPECT_EQ(Names(check), (QStringList{"Smith", "adams", "Baker", "clark"}));
}

// BeginTrans returns the nesting depth. An inner roll-back undoes only what was done since the
// inner BeginTrans, in the table and in the keyset alike.
TEST_F(LxRecordsetTest, NestedTransactionsAreSavepoints)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    EXPECT_EQ(c.BeginTrans(), 1);
    rs.Delete();
    EXPECT_EQ(c.BeginTrans(), 2);
    // Smith has just been deleted but is still the current row, so the cursor has to step on
    // before the second delete can take adams.
    rs.MoveNext();
    rs.Delete();
    c.RollbackTrans();
    // Ends the outer level and keeps its delete of Smith. adams came back with the inner
    // roll-back, which leaves four rows.
    c.CommitTrans();
    LxRecordset check;
    check.Open(kAll, c);
    EXPECT_EQ(Names(check), (QStringList{"adams", "Baker", "clark", "Bell"}));
    EXPECT_EQ(rs.RecordCount(), 4);
}

TEST_F(LxRecordsetTest, RowDeletedByAnotherConnectionReadsAsDeleted)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    rs.SetAbsolutePosition(2);
    EXPECT_EQ(rs.Field(1).Value().StringValue(), QStringLiteral("adams"));
    Exec("DELETE FROM Contacts WHERE \"INDEX\" = 2");
    // The same field was read two lines earlier. The error shows that the value is fetched again
    // and not answered from that earlier read.
    EXPECT_EQ(ErrorOf([&] { rs.Field(1).Value(); }), DB_E_DELETEDROW);
    // Assigning to the missing row raises nothing, as the value is only held until Update, and
    // that is where the loss is reported.
    rs.Field(1).SetValue(LxVariant::Str(QStringLiteral("x")));
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), DB_E_DELETEDROW);
    // The pending edit has to be dropped first: a move saves an open edit, so MoveNext would run
    // into the same error.
    rs.CancelUpdate();
    rs.MoveNext();
    EXPECT_EQ(rs.Field(1).Value().StringValue(), QStringLiteral("Baker"));

    // A row this recordset deleted is gone from the keyset but stays current until a move.
    rs.Delete();
    EXPECT_EQ(ErrorOf([&] { rs.Field(1).Value(); }), DB_E_DELETEDROW);
    EXPECT_EQ(rs.AbsolutePosition(), adPosUnknown);
    // The deleted row's place still counts as the cursor's position, so this reaches clark, the
    // row after Baker, and skips nothing.
    rs.MoveNext();
    EXPECT_EQ(rs.Field(1).Value().StringValue(), QStringLiteral("clark"));
}

// A cursor that reads ahead answers as one that reads each value: in the cursor's own order
// (not the table's) or the table's with a row left out, across blocks, NULLs included, and
// after changes through the connection.
TEST_F(LxRecordsetTest, ReadingAheadAnswersAsReadingEachValue)
{
    // Adds 145 rows to the five for 150 in all. Each seventh number gets a NULL city, for example
    // 7 and 14, and the others share thirteen city names.
    for (int i = 6; i <= 150; ++i) {
        const QByteArray city = i % 7 == 0 ? QByteArray("NULL") : "'City " + QByteArray::number(i % 13) + "'";
        Exec("INSERT INTO Contacts (\"INDEX\", Name, City) VALUES (" + QByteArray::number(i) + ", 'Name " +
             QByteArray::number(i) + "', " + city + ")");
    }
    LxDbConnection c;
    LxRecordset rs;
    // Walks a clone, so the recordset's own cursor stays put and each walk begins on the first
    // row. City is read by name for the null test and by index for its text; a dash stands for
    // NULL.
    const auto walk = [&rs](bool ahead) {
        auto clone = rs.Clone(adLockReadOnly);
        clone->SetFilter(rs.Filter());
        clone->SetReadAhead(ahead);
        QStringList seen;
        for (; !clone->IsEOF(); clone->MoveNext())
            seen << clone->Field(QStringLiteral("Name")).Value().StringValue() + QLatin1Char('/') +
                        (clone->Field(QStringLiteral("City")).Value().IsNull() ? QStringLiteral("-")
                                                                               : clone->Field(2).Value().StringValue());
        return seen;
    };
    Connect(c);
    for (const char* order : {"[INDEX]", "[Name] DESC"}) {
        if (rs.State() != adStateClosed)
            rs.Close();
        rs.Open(QStringLiteral("SELECT * FROM [Contacts] ORDER BY %1").arg(QLatin1String(order)), c, adOpenKeyset,
                adLockOptimistic);
        // Leaves out one row in the middle: 150 - 1 = 149, the size checked below. The keyset then
        // has a gap against the table, also in the pass that uses the table's own order.
        rs.SetFilter(QStringLiteral("[INDEX] <> 77"));
        const QStringList each = walk(false);
        ASSERT_EQ(each.size(), 149) << order;
        EXPECT_EQ(walk(true), each) << order;
    }

    auto ahead = rs.Clone(adLockReadOnly);
    ahead->SetFilter(rs.Filter());
    ahead->SetReadAhead(true);
    // The loop ended with names in descending order, which puts Smith first. This read is what
    // fills the block, so the changes below come after it.
    EXPECT_EQ(ahead->Field(1).Value().StringValue(), QStringLiteral("Smith"));
    // The next row changes through the connection after the block was read.
    rs.MoveFirst();
    rs.MoveNext();
    rs.Field(1).SetValue(LxVariant::Str(QStringLiteral("Changed")));
    // The row keeps position 2 although its new name would sort elsewhere, since a saved edit does
    // not reorder the keyset. So the other cursor's next step must land on it.
    rs.Update();
    ahead->MoveNext();
    EXPECT_EQ(ahead->Field(1).Value().StringValue(), QStringLiteral("Changed"));
    // A row deleted through the connection leaves the walk.
    rs.MoveNext();
    const QString deleted = rs.Field(1).Value().StringValue();
    rs.Delete();
    // The third row has gone from the shared keyset and the rows behind it have moved up, so this
    // step lands on what used to be row 4, now at position 3.
    ahead->MoveNext();
    EXPECT_NE(ahead->Field(1).Value().StringValue(), deleted);
    EXPECT_EQ(ahead->AbsolutePosition(), 3);
}

// The next cursor that reads ahead over the same rows starts with the fields the last one
// read, and reads their values afresh: changes made elsewhere in between show.
TEST_F(LxRecordsetTest, TheNextCursorReadingAheadReadsItsOwnValues)
{
    LxDbConnection c;
    Connect(c);
    LxRecordset rs;
    rs.Open(kAll, c, adOpenKeyset, adLockReadOnly);
    // With both set, the walk reads the city as well as the name, so two walks can ask for
    // different sets of fields.
    const auto walk = [&rs](bool ahead, bool both) {
        auto clone = rs.Clone(adLockReadOnly);
        clone->SetReadAhead(ahead);
        QStringList seen;
        for (; !clone->IsEOF(); clone->MoveNext())
            seen << clone->Field(1).Value().StringValue() +
                        (both ? QLatin1Char('/') + clone->Field(2).Value().StringValue() : QString());
        return seen;
    };
    // Reads ahead with the name alone. The last walk wants the city too, a field this cursor never
    // asked for.
    const QStringList first = walk(true, false);
    ASSERT_FALSE(first.isEmpty());
    // Changes every row in both columns: row 1 goes from Smith to Smith! with city C1. A value
    // kept from the first walk would lack the exclamation mark.
    Exec("UPDATE Contacts SET Name = Name || '!', City = 'C' || \"INDEX\"");
    const QStringList each = walk(false, true);
    // Makes sure the value-by-value walk really saw the update before it is used as the measure
    // for the one that reads ahead.
    ASSERT_TRUE(each.first().startsWith(first.first() + QLatin1String("!/C")));
    EXPECT_EQ(walk(true, true), each);
}

// A row another connection deletes after the cursor listed it reads as deleted while
// reading ahead too, and the rows after it read on.
TEST_F(LxRecordsetTest, ReadingAheadPassesOverARowDeletedElsewhere)
{
    LxDbConnection c;
    Connect(c);
    // Both are opened before the delete, so both keysets still list row 2. Opened later, they
    // would not contain it and there would be nothing to test.
    LxRecordset each, ahead;
    each.Open(kAll, c, adOpenKeyset, adLockReadOnly);
    ahead.Open(kAll, c, adOpenKeyset, adLockReadOnly);
    ahead.SetReadAhead(true);
    Exec("DELETE FROM Contacts WHERE \"INDEX\" = 2");
    // Reads each field once to learn whether the row still exists, and only then for its text. A
    // dash marks a deleted row, and the loop goes on past it.
    const auto walk = [](LxRecordset& rs) {
        QStringList seen;
        for (; !rs.IsEOF(); rs.MoveNext())
            seen << (ErrorOf([&] { rs.Field(1).Value(); }) == DB_E_DELETEDROW ? QStringLiteral("-")
                                                                              : rs.Field(1).Value().StringValue());
        return seen;
    };
    const QStringList want = walk(each);
    // Proves that the plain cursor met the deleted row exactly once, so the comparison below can't
    // pass on two lists without it.
    ASSERT_EQ(want.count(QStringLiteral("-")), 1);
    EXPECT_EQ(walk(ahead), want);
}

// Stored text reads as the UTF-16 SQLite converts it to, whether read value by value or
// ahead: ASCII, other valid text, a leading byte-order mark, invalid sequences, empty text.
TEST_F(LxRecordsetTest, StoredTextReadsAsSqliteConvertsIt)
{
    Exec("CREATE TABLE Texts (t VARWCHAR(50))");
    // The casts from hexadecimal put bytes into the column that could not be written as ordinary
    // text, including a zero byte in the last one.
    Exec(
        "INSERT INTO Texts VALUES ('Smith'), (''), ('\xC3\x89mile'), ('\xE7\x94\xB0\xE4\xB8\xAD'), "
        "(CAST(x'EFBBBF536D697468' AS TEXT)), (CAST(x'536DFF697468' AS TEXT)), (CAST(x'53C0' AS TEXT)), "
        "(CAST(x'80616263' AS TEXT)), (CAST(x'F09F9880' AS TEXT)), (CAST(x'410042' AS TEXT))");
    LxDbConnection c;
    Connect(c);
    // The expected texts are taken straight from SQLite's own UTF-16 conversion, so the test needs
    // no opinion on what an invalid sequence should turn into.
    QStringList want;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c.Database()->Db(), "SELECT t FROM Texts ORDER BY rowid", -1, &st, nullptr),
              SQLITE_OK);
    // The length comes from the byte count, two bytes to a character unit, and not from a
    // terminator, because one of the texts contains a zero.
    while (sqlite3_step(st) == SQLITE_ROW)
        want << QString(static_cast<const QChar*>(sqlite3_column_text16(st, 0)), sqlite3_column_bytes16(st, 0) / 2);
    sqlite3_finalize(st);
    ASSERT_EQ(want.size(), 10);
    for (const bool ahead : {false, true}) {
        LxRecordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [Texts]"), c, adOpenKeyset, adLockReadOnly);
        rs.SetReadAhead(ahead);
        QStringList got;
        for (; !rs.IsEOF(); rs.MoveNext())
            got << rs.Field(0).Value().StringValue();
        EXPECT_EQ(got, want) << (ahead ? "ahead" : "each");
    }
}

// Cursors reading ahead one after another write their texts over the values the last one
// left: each reads its own texts, longer or shorter, ASCII or not, NULL or empty, past a last
// block smaller than the one before, and texts the caller still holds keep their characters.
TEST_F(LxRecordsetTest, ReadingAheadAgainReadsItsOwnTextsAndSparesHeldOnes)
{
    Exec("CREATE TABLE Texts (t VARWCHAR(50))");
    // Fills a hundred rows by counting in SQL. The text does not matter, as every round below
    // overwrites it.
    Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO Texts SELECT 'x' FROM n");
    LxDbConnection c;
    Connect(c);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Texts]"), c, adOpenKeyset, adLockReadOnly);
    const auto walk = [&rs](bool ahead) {
        auto clone = rs.Clone(adLockReadOnly);
        clone->SetReadAhead(ahead);
        QStringList seen;
        for (; !clone->IsEOF(); clone->MoveNext()) {
            // The value is fetched once and then asked both questions. NULL gets a marker of its
            // own because the rounds also store empty texts, which would otherwise look the same
            // in the list.
            const LxVariant value = clone->Field(0).Value();
            seen << (value.IsNull() ? QStringLiteral("<null>") : value.StringValue());
        }
        return seen;
    };
    // The rounds go from long to short, to mixed, to long again. In the mixed one row 4 is NULL,
    // row 5 is empty, row 6 is not plain ASCII and row 7 is r7.
    const char* const rounds[] = {
        "UPDATE Texts SET t = 'A rather long text for row ' || rowid",
        "UPDATE Texts SET t = rowid",
        "UPDATE Texts SET t = CASE rowid % 4 WHEN 0 THEN NULL WHEN 1 THEN '' "
        "WHEN 2 THEN '\xC3\x89mile ' || rowid ELSE 'r' || rowid END",
        "UPDATE Texts SET t = 'Another long text for row ' || rowid",
    };
    QStringList held, heldWant;
    for (const char* update : rounds) {
        Exec(update);
        const QStringList each = walk(false);
        ASSERT_EQ(each.size(), 100);
        EXPECT_EQ(walk(true), each) << update;
        // Only the mixed round has the NULL marker, so its texts are the ones kept. The round
        // after it then reads ahead again with long texts while these are still held.
        if (held.isEmpty() && each.contains(QStringLiteral("<null>"))) {
            held = walk(true);
            heldWant = each;
        }
    }
    // Guards the last comparison, which two empty lists would pass.
    ASSERT_FALSE(held.isEmpty());
    EXPECT_EQ(held, heldWant);
}

// Checks the whole sequence of notifications in a single list, so an extra, missing or swapped
// event fails. The numbers in the log are the reasons passed with each move.
TEST_F(LxRecordsetTest, EventsComeInOrderAndClonesAreSilent)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    Recorder events;
    rs.Advise(&events);
    rs.Field(QStringLiteral("Name")).SetValue(LxVariant::Str(QStringLiteral("Smyth")));
    // The save adds no lines of its own to the log. The two change events come from SetValue,
    // before the move begins.
    rs.MoveNext();  // saves the edit
    // A bookmark is the row id held as a double, so 4 names clark's row. This move and the one
    // made by Find are reported with the same reason, 10.
    rs.SetBookmark(LxVariant::R8(4));
    rs.Find(QStringLiteral("[Name] = 'Bell'"));
    rs.AddNew();
    // Cancelling adds nothing to the log: the last two entries, with reason 1, come from AddNew,
    // whose new row has the position -1.
    rs.CancelUpdate();
    EXPECT_EQ(events.log, (QStringList{"WillChangeField 1 Smith", "FieldChangeComplete 1", "WillMove 13",
                                       "MoveComplete 13 at 2", "WillMove 10", "MoveComplete 10 at 4", "WillMove 10",
                                       "MoveComplete 10 at 5", "WillMove 1", "MoveComplete 1 at -1"}));

    events.log.clear();
    // Observers belong to the recordset they were given to. The clone moves and edits the same
    // rows, and the recorder on its source hears none of it.
    auto clone = rs.Clone();
    clone->MoveNext();
    clone->SetAbsolutePosition(3);
    clone->Field(QStringLiteral("City")).SetValue(LxVariant::Str(QStringLiteral("Rome")));
    clone->Update();
    EXPECT_TRUE(events.log.isEmpty());
    rs.MoveFirst();
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("Smyth"));
}

TEST_F(LxRecordsetTest, EngineErrorsSurfaceAsErrors)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    // Another program holds the write lock: the write fails instead of pretending.
    Exec("BEGIN IMMEDIATE");
    LxDbConnection busy;
    Connect(busy);
    // Waits at most 10 milliseconds for the lock. It is held until the ROLLBACK further down in
    // this same thread, so a longer wait could only delay the failure.
    sqlite3_busy_timeout(busy.Database()->Db(), 10);
    LxRecordset other;
    other.Open(kAll, busy, adOpenKeyset, adLockOptimistic);
    other.Field(1).SetValue(LxVariant::Str(QStringLiteral("x")));
    EXPECT_EQ(ErrorOf([&] { other.Update(); }), LX_E_FAIL);
    // Drops the refused edit, so nothing is left to be written once the lock is released.
    other.CancelUpdate();
    Exec("ROLLBACK");

    EXPECT_EQ(ErrorOf([&] { LxRecordset r; r.Open(QStringLiteral("SELECT * FROM [Missing]"), c); }), DB_E_NOTABLE);
    LxDbConnection none;
    // In read mode a missing file is an error; it is not created.
    none.SetMode(adModeRead);
    EXPECT_EQ(ErrorOf([&] { none.Open(m_dir.filePath(QStringLiteral("no.db"))); }), LX_E_FAIL);
    EXPECT_EQ(none.State(), adStateClosed);
    QFile foreign(m_dir.filePath(QStringLiteral("foreign.db")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // A file that exists but is no database. SQLite looks at a file's contents on first use and
    // not when opening it, so an error from Open means that Open has already read from it.
    foreign.write(QByteArray(4096, 'x'));
    foreign.close();
    EXPECT_EQ(ErrorOf([&] { none.Open(foreign.fileName()); }), LX_E_FAIL);
    EXPECT_EQ(none.State(), adStateClosed);

    // A read-only connection refuses writes; a closed one closes its recordsets.
    LxDbConnection reader;
    Connect(reader, adModeRead | adModeShareDenyNone);
    LxRecordset ro;
    // Asks for an updatable cursor on a connection opened for reading. The connection's mode wins,
    // and the fields come out as not updatable.
    ro.Open(kAll, reader, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(ro.Field(1).Attributes() & adFldUpdatable, 0);
    reader.Close();
    EXPECT_EQ(ro.State(), adStateClosed);
    EXPECT_EQ(ErrorOf([&] { ro.MoveNext(); }), adErrObjectClosed);
}

// The pattern is compared with the formatted amount, with or without the currency sign. That text
// depends on the locale, so the test sets one and puts the old one back.
TEST_F(LxRecordsetTest, CurrencyLikeKeepsWhatTheEntireFieldTestAccepts)
{
    // A default-constructed QLocale takes the current default, so this is the value to restore at
    // the end. The loop uses expectations and not assertions, so a failing case still gets there.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Exec("UPDATE Contacts SET Balance = 15000000 WHERE \"INDEX\" = 2");  // 1,500.00
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll, adLockReadOnly);
    struct Case {
        const char* filter;
        QStringList names;
    };
    // A pattern without wildcards has to cover the whole text: 500 does not match 500.00, while
    // 500.00 does. With wildcards, %50% finds the 50 in both 500.00 and 1,500.00.
    const Case cases[] = {
        {"[Balance] LIKE '$500.00'", {"Smith"}},   {"[Balance] LIKE '500.00'", {"Smith"}},
        {"[Balance] LIKE '500'", {}},              {"[Balance] LIKE '1,500.00'", {"adams"}},
        {"[Balance] LIKE '%50%'", {"Smith", "adams"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.filter);
        rs.SetFilter(QString::fromUtf8(k.filter));
        EXPECT_EQ(Names(rs), k.names);
    }
    QLocale::setDefault(saved);
}

// Sorts the same words in the test with the collator and in the recordset, then sorts the
// recordset again by a number column.
TEST_F(LxRecordsetTest, SortAgreesWithTheCollatorOnMixedAndLongText)
{
    Exec("CREATE TABLE Words (Name VARWCHAR(80), Score DOUBLE)");
    // Some literals are split in two because a hexadecimal escape takes in every hex digit that
    // follows: in an unsplit Öberg it would swallow the b and the e.
    const char* words[] = {"\xC3\x96" "berg", "Oberg", "oberg", "Olsen", "Zed", "zebra", "\xE7\x94\xB0\xE4\xB8\xAD",
                           "abcdefghijklmnopqrstuvwxyz-2", "ABCDEFGHIJKLMNOPQRstuvwxyz-1", "abcdefghijklmnopqr",
                           "abcdefghijklmnopq", "a-b", "ab", "a b", "\xC3\xA9" "cole", "ecole", "Ecole", "f", ""};
    const double scores[] = {-2.5, 3, 0, -1e9, 1e9, 2, -0.5, 7, 7, 1, 1, 0.25, -3, 4, 5, 6, 8, 9, 10};
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_raw, "INSERT INTO Words VALUES (?, ?)", -1, &st, nullptr);
    for (size_t i = 0; i < std::size(words); ++i) {
        // SQLITE_STATIC lets SQLite use the text without copying it, which holds here because the
        // literals outlive the statement.
        sqlite3_bind_text(st, 1, words[i], -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 2, scores[i]);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec("INSERT INTO Words VALUES (NULL, NULL)");

    LxDbConnection c;
    Connect(c);
    const LxTextCollator collator;
    // Starts in insertion order, and the stable sort keeps that order for words that compare
    // equal, just as the recordset keeps row-id order for equal keys.
    std::vector<std::pair<QString, int>> expected;
    for (size_t i = 0; i < std::size(words); ++i)
        expected.emplace_back(QString::fromUtf8(words[i]), int(i));
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        return collator.Compare(reinterpret_cast<const char16_t*>(a.first.utf16()), int(a.first.size()),
                                reinterpret_cast<const char16_t*>(b.first.utf16()), int(b.first.size())) < 0;
    });
    QStringList want{QString()};  // null first
    for (const auto& e : expected)
        want << e.first;

    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Words] ORDER BY [Name]"), c);
    QStringList got;
    for (; !rs.IsEOF(); rs.MoveNext())
        got << rs.Field(0).Value().StringValue();
    EXPECT_EQ(got, want);

    // Replaces the order by name. The loop above ended past the last row, and SetSort puts the
    // cursor back on the first, so the next loop needs no MoveFirst.
    rs.SetSort(QStringLiteral("[Score] DESC"));
    std::vector<double> numbers;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const LxVariant v = rs.Field(1).Value();
        // Minus infinity is below every score, so a null counts as the smallest value and must
        // come last in descending order.
        numbers.push_back(v.IsNull() ? -INFINITY : v.RealValue());
    }
    // Read from the back, a descending list has to be ascending.
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
    EXPECT_EQ(numbers.front(), 1e9);
    EXPECT_EQ(numbers.back(), -INFINITY);  // null last going down
}

// An observer may close the recordset from inside the notification. The operation must then give
// up with an error and not go on with rows that are no longer there.
TEST_F(LxRecordsetTest, ObserverClosingTheRecordsetStopsTheMove)
{
    class Closer : public Recorder {
    public:
        void WillMove(LxRecordset& rs, int reason) override
        {
            Recorder::WillMove(rs, reason);
            rs.Close();
        }
    };
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, kAll);
    Closer events;
    // Four different calls that each announce a move first: a step, a new filter, a re-query and a
    // new row.
    for (const auto& move : std::vector<std::function<void()>>{[&] { rs.MoveNext(); },
                                                               [&] { rs.SetFilter(QStringLiteral("[INDEX] > 1")); },
                                                               [&] { rs.Requery(); }, [&] { rs.AddNew(); }}) {
        // The observer closed the recordset in the round before, so each round opens it anew and
        // attaches the observer again.
        rs.Open(kAll, c, adOpenKeyset, adLockOptimistic);
        rs.Advise(&events);
        EXPECT_EQ(ErrorOf(move), adErrObjectClosed);
        EXPECT_EQ(rs.State(), adStateClosed);
    }
}

// A re-query of unchanged data may reuse the rows it found before; every kind of change
// must still be seen.
TEST_F(LxRecordsetTest, RequeryAfterEachKindOfChangeSeesIt)
{
    LxDbConnection c;
    LxRecordset rs;
    OpenRecordset(c, rs, QStringLiteral("SELECT * FROM [Contacts] ORDER BY [Name] ASC"));
    const QStringList before{"adams", "Baker", "Bell", "clark", "Smith"};
    EXPECT_EQ(Names(rs), before);
    // The identity marks one build of the rows. It gives the test a way to see whether a re-query
    // reused them, which the names alone would not show.
    const uint64_t identity = rs.Keyset()->Identity();
    rs.Requery();
    EXPECT_EQ(Names(rs), before);
    EXPECT_EQ(rs.Keyset()->Identity(), identity);  // the same rows of the same build

    // Another connection's commit.
    Exec("UPDATE Contacts SET Name = 'Aaron' WHERE \"INDEX\" = 4");
    rs.Requery();
    EXPECT_EQ(Names(rs), (QStringList{"Aaron", "adams", "Baker", "Bell", "Smith"}));
    EXPECT_NE(rs.Keyset()->Identity(), identity);

    // A change through this connection, outside the recordset.
    sqlite3* own = c.Database()->Db();
    // Runs on the connection's own handle, past the recordset and the connection class, so neither
    // is told of the change.
    ASSERT_EQ(sqlite3_exec(own, "UPDATE Contacts SET Name = 'Zoe' WHERE \"INDEX\" = 2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    rs.Requery();
    EXPECT_EQ(Names(rs), (QStringList{"Aaron", "Baker", "Bell", "Smith", "Zoe"}));

    // A change inside a transaction that then rolls back.
    c.BeginTrans();
    ASSERT_EQ(sqlite3_exec(own, "DELETE FROM Contacts WHERE \"INDEX\" = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    // Reads the rows while the delete is still pending. These four must not be reused after the
    // roll-back, when the table is back to five.
    rs.Requery();
    EXPECT_EQ(Names(rs), (QStringList{"Aaron", "Baker", "Bell", "Zoe"}));
    c.RollbackTrans();
    rs.Requery();
    EXPECT_EQ(Names(rs), (QStringList{"Aaron", "Baker", "Bell", "Smith", "Zoe"}));

    // Another table renamed into the name by this connection: only the schema changes.
    Exec("CREATE TABLE Other (\"INDEX\" INTEGER PRIMARY KEY, Name VARWCHAR(50), City VARWCHAR(50), "
         "Born DATETIME, Balance CURRENCY, Score DOUBLE, Active BIT, Photo LONGBINARY, Temporary INTEGER)");
    Exec("INSERT INTO Other (\"INDEX\", Name) VALUES (7, 'Quinn'), (8, 'Penny')");
    // Takes in the changes made by creating and filling the second table. What the next open has
    // to notice is then the renaming alone.
    rs.Requery();
    EXPECT_EQ(rs.RecordCount(), 5);
    rs.Close();
    ASSERT_EQ(sqlite3_exec(own, "ALTER TABLE Contacts RENAME TO Old; ALTER TABLE Other RENAME TO Contacts", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    rs.Open(QStringLiteral("SELECT * FROM [Contacts] ORDER BY [Name] ASC"), c, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(Names(rs), (QStringList{"Penny", "Quinn"}));

    // A temporary table of this connection that takes the name, filled as it is made:
    // neither the main file's schema nor any row count changes.
    rs.Close();
    // SQLite looks for an unqualified name among the temporary tables first, so from here on
    // Contacts means this copy with its single row, Penny. The source is written as main.Contacts
    // to name the other one.
    ASSERT_EQ(sqlite3_exec(own, "CREATE TEMP TABLE Contacts AS SELECT * FROM main.Contacts WHERE \"INDEX\" = 8",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    rs.Open(QStringLiteral("SELECT * FROM [Contacts] ORDER BY [Name] ASC"), c, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(Names(rs), (QStringList{"Penny"}));
}

// Multi-key sorts over many rows that tie on every key in places, against a plain
// comparison: nulls, numbers by value, text by the collator, each key in its direction,
// then the row id. Text mixes what the rank table orders, long ASCII sharing its first
// 40 characters, case variants and text only the collator orders.
TEST_F(LxRecordsetTest, MultiKeySortsAgreeWithAPlainComparison)
{
    Exec("CREATE TABLE Many (Name VARWCHAR(80), City VARWCHAR(80), Score DOUBLE, Temporary INTEGER)");
    // The null pointer at the end stands for NULL and is bound as such below. With 21 names, 5
    // cities, 12 scores and 2 flags over 2000 rows, ties are certain: flag and name together have
    // just 42 combinations.
    const char* names[] = {"Smith", "smith", "SMITH", "Smyth", "\xC3\x96" "berg", "Oberg", "oberg", "Ecole",
                           "\xC3\xA9" "cole", "\xE7\x94\xB0\xE4\xB8\xAD", "\xE3\x81\x9F\xE3\x81\xAA\xE3\x81\x8B",
                           "", "abcdefghijklmnopqrstuvwxyz0123456789 common B",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 common a",
                           "abcdefghijklmnopqrstuvwxyz0123456789 common", "a-b", "ab", "a b", "Zed", "1st Ave", nullptr};
    const char* cities[] = {"Lyon", "lyon", "Paris", "\xC3\x96rebro", nullptr};
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_raw, "INSERT INTO Many VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator. The low eight bits are dropped because they repeat after
    // short cycles, which would show above all in the draws from two.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // One transaction around the inserts spares SQLite a commit to disk for each of the 2000 rows.
    Exec("BEGIN");
    for (int r = 0; r < 2000; ++r) {
        const char* name = names[next(std::size(names))];
        const char* city = cities[next(std::size(cities))];
        name ? sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC) : sqlite3_bind_null(st, 1);
        city ? sqlite3_bind_text(st, 2, city, -1, SQLITE_STATIC) : sqlite3_bind_null(st, 2);
        // Draws 0 to 11, where 11 becomes NULL. The rest run from -6 to 9 in steps of 1.5, for
        // example 4 gives 0, so negative numbers and zero are covered.
        const uint32_t score = next(12);
        score == 11 ? sqlite3_bind_null(st, 3) : sqlite3_bind_double(st, 3, double(score) * 1.5 - 6);
        sqlite3_bind_int(st, 4, int(next(2)));
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    Exec("COMMIT");
    sqlite3_finalize(st);

    struct Row {
        int64_t rowid;
        std::vector<LxVariant> values;  // Name, City, Score, Temporary
    };
    std::vector<Row> rows;
    // Reads the rows back with their ids, so the expected order is worked out from what was
    // stored.
    sqlite3_prepare_v2(m_raw, "SELECT rowid, Name, City, Score, Temporary FROM Many", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row{sqlite3_column_int64(st, 0), {}};
        for (int i = 1; i <= 4; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                row.values.push_back(LxVariant::Null());
            else if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                row.values.push_back(LxVariant::Str(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i))));
            else
                row.values.push_back(LxVariant::R8(sqlite3_column_double(st, i)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);

    const LxTextCollator collator;
    // Orders two values without any shortcut: nulls first, then numbers, then text. The result is
    // cut down to -1, 0 or 1, so the caller can turn it round for a descending key.
    auto compare = [&](const LxVariant& a, const LxVariant& b) {
        auto cls = [](const LxVariant& v) { return v.IsNull() ? 0 : (v.vt() == VT_BSTR ? 2 : 1); };
        if (cls(a) != cls(b))
            return cls(a) < cls(b) ? -1 : 1;
        if (cls(a) == 1)
            return a.RealValue() < b.RealValue() ? -1 : (a.RealValue() > b.RealValue() ? 1 : 0);
        if (cls(a) == 0)
            return 0;
        const QString x = a.StringValue(), y = b.StringValue();
        const int d = collator.Compare(reinterpret_cast<const char16_t*>(x.utf16()), int(x.size()),
                                       reinterpret_cast<const char16_t*>(y.utf16()), int(y.size()));
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    };
    LxDbConnection c;
    Connect(c);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Many]"), c);
    struct Case {
        QString sort;
        std::vector<std::pair<int, bool>> keys;  // column, descending
    };
    const Case cases[] = {
        {QStringLiteral("[Temporary] DESC, [Name] ASC"), {{3, true}, {0, false}}},
        {QStringLiteral("[Score] DESC, [Name] ASC"), {{2, true}, {0, false}}},
        {QStringLiteral("[City] ASC, [Name] DESC"), {{1, false}, {0, true}}},
        {QStringLiteral("[Name] ASC, [Score] ASC"), {{0, false}, {2, false}}},
        {QStringLiteral("[Name] DESC, [City] DESC, [Temporary] ASC"), {{0, true}, {1, true}, {3, false}}},
    };
    for (const Case& sortCase : cases) {
        std::vector<Row> want = rows;
        // The first key that differs decides. When all keys are equal the row id does, always
        // upwards, even if every key is descending. Row ids are unique, so no two rows compare
        // equal and a plain sort gives one definite order.
        std::sort(want.begin(), want.end(), [&](const Row& a, const Row& b) {
            for (const auto& [column, descending] : sortCase.keys) {
                const int d = compare(a.values[size_t(column)], b.values[size_t(column)]);
                if (d)
                    return descending ? d > 0 : d < 0;
            }
            return a.rowid < b.rowid;
        });
        rs.SetSort(sortCase.sort);
        std::vector<int64_t> got;
        // Collects row ids and not names, since many rows share the same values and only the id
        // shows whether ties came out in order. The bookmark carries the id as a double.
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            got.push_back(int64_t(rs.Bookmark().RealValue()));
        std::vector<int64_t> wantIds;
        for (const Row& r : want)
            wantIds.push_back(r.rowid);
        EXPECT_EQ(got, wantIds) << sortCase.sort.toStdString();

        // Opened with its order on demand (on a connection that has not sorted these rows
        // yet): the count and the first row come before the sort.
        LxDbConnection fresh;
        Connect(fresh);
        LxRecordset later;
        // Set before Open, which is where the decision between sorting now and sorting later is
        // taken.
        later.SetOrderOnDemand();
        later.Open(QStringLiteral("SELECT * FROM [Many] ORDER BY ") + sortCase.sort, fresh);
        ASSERT_TRUE(later.Keyset()->IsPending());
        EXPECT_EQ(later.RecordCount(), int(wantIds.size()));
        EXPECT_EQ(int64_t(later.Bookmark().RealValue()), wantIds.front()) << sortCase.sort.toStdString();
        // Neither the count nor the bookmark of the first row has forced the sort.
        EXPECT_TRUE(later.Keyset()->IsPending());
        got.clear();
        // The walk starts on the first row and its first step is what needs the full order, so the
        // keyset is complete by the end.
        for (; !later.IsEOF(); later.MoveNext())
            got.push_back(int64_t(later.Bookmark().RealValue()));
        EXPECT_FALSE(later.Keyset()->IsPending());
        EXPECT_EQ(got, wantIds) << sortCase.sort.toStdString();
    }
}

// Rows another connection adds or deletes between the count and the sort of a keyset built
// on demand: the cursor keeps its row and reads the rows as they are at the sort.
TEST_F(LxRecordsetTest, OrderOnDemandSortsTheRowsAsTheyAreWhenFirstNeeded)
{
    Exec("CREATE TABLE T (Name VARWCHAR(20))");
    Exec("INSERT INTO T VALUES ('d'), ('b'), ('c'), ('a')");
    LxDbConnection c;
    Connect(c);
    LxRecordset rs;
    rs.SetOrderOnDemand();
    rs.Open(QStringLiteral("SELECT * FROM [T] ORDER BY [Name]"), c);
    ASSERT_EQ(rs.RecordCount(), 4);
    // Finds the first name in order while the keyset is still unsorted; the cursor now stands on
    // a.
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("a"));
    const uint64_t identity = rs.Keyset()->Identity();
    // Takes away the row that would have come next. The two names added below fall one before and
    // one after the cursor's row.
    Exec("DELETE FROM T WHERE Name = 'b'");
    Exec("INSERT INTO T VALUES ('0'), ('e')");
    // This step brings on the sort. The cursor stays with a, which is now second behind 0, and
    // moves on to c because b is gone.
    rs.MoveNext();
    EXPECT_FALSE(rs.Keyset()->IsPending());
    // The rows are no longer the ones that were counted, so the finished keyset counts as a new
    // build.
    EXPECT_NE(rs.Keyset()->Identity(), identity);
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("c"));
    QStringList names;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        names << rs.Field(QStringLiteral("Name")).Value().StringValue();
    EXPECT_EQ(names, QStringList({"0", "a", "c", "d", "e"}));

    // Unchanged data keeps the identity and the rows go to the connection's cache, so the
    // same query opens again without a count.
    LxRecordset again;
    again.SetOrderOnDemand();
    again.Open(QStringLiteral("SELECT * FROM [T] ORDER BY [Name]"), c);
    const uint64_t before = again.Keyset()->Identity();
    // Sorts at once without a move. Nothing was changed since the count, so the identity has to
    // stay the same.
    again.Keyset()->Complete();
    EXPECT_EQ(again.Keyset()->Identity(), before);
    LxRecordset cached;
    cached.SetOrderOnDemand();
    cached.Open(QStringLiteral("SELECT * FROM [T] ORDER BY [Name]"), c);
    // The query text is the same and the data unchanged, so the finished rows are taken over and
    // nothing is left to be done on demand.
    EXPECT_FALSE(cached.Keyset()->IsPending());
    EXPECT_EQ(cached.RecordCount(), 5);
}

// The first row of a keyset built on demand is looked for ahead on a connection of its own:
// it is the connection's rows that count. A row another connection adds after the count
// (and after the look-ahead read the rows) comes first when it sorts first, and a temporary
// table that takes a main table's name is the one read.
TEST_F(LxRecordsetTest, OrderOnDemandFirstRowIsTheConnectionsAsItIsWhenRead)
{
    Exec("CREATE TABLE T (Name VARWCHAR(20))");
    Exec("INSERT INTO T VALUES ('d'), ('b'), ('c')");
    LxDbConnection c;
    Connect(c);
    const QString sql = QStringLiteral("SELECT * FROM [T] ORDER BY [Name]");
    LxRecordset rs;
    rs.SetOrderOnDemand();
    rs.Open(sql, c);
    ASSERT_TRUE(rs.Keyset()->IsPending());
    // Three rows are read long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Sorts before b, the first name among the rows present at Open. An answer prepared ahead of
    // this insert would therefore be wrong.
    Exec("INSERT INTO T VALUES ('a')");
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("a"));
    EXPECT_EQ(rs.RecordCount(), 4);

    LxDbConnection own;
    Connect(own);
    // Temporary tables are visible only to the connection that made them, so a look-ahead on a
    // different connection would read the main table and answer a. The x expected below comes from
    // the temporary one.
    own.Database()->Exec(QStringLiteral("CREATE TEMP TABLE T (Name VARWCHAR(20))"));
    own.Database()->Exec(QStringLiteral("INSERT INTO temp.T VALUES ('y'), ('x'), ('z')"));
    LxRecordset shadowed;
    shadowed.SetOrderOnDemand();
    shadowed.Open(sql, own);
    ASSERT_TRUE(shadowed.Keyset()->IsPending());
    EXPECT_EQ(shadowed.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("x"));
}

// The collation compares stored UTF-8 as it compares the UTF-16 SQLite would convert it
// to: ASCII, other valid text, a leading byte-order mark and invalid sequences.
TEST_F(LxRecordsetTest, CollationOfStoredTextAgreesWithTheCollator)
{
    Exec("CREATE TABLE Texts (t TEXT)");
    Exec("INSERT INTO Texts VALUES ('Smith'), ('smith'), ('Smyth'), ('a b'), ('a-b'), ('ab'), (''), "
         "('\xC3\x89mile'), ('Emile'), ('\xE7\x94\xB0\xE4\xB8\xAD'), ('tab\there'), "
         "(CAST(x'EFBBBF536D697468' AS TEXT)), (CAST(x'536DFF697468' AS TEXT)), (CAST(x'53C0' AS TEXT)), "
         "(CAST(x'80616263' AS TEXT)), (CAST(x'F09F9880' AS TEXT))");
    LxDbConnection c;
    Connect(c);
    // The LXTEXT collation is used through the connection's own handle, the one the class has set
    // up.
    sqlite3* own = c.Database()->Db();
    std::vector<std::u16string> texts;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(own, "SELECT t FROM Texts ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        texts.emplace_back(static_cast<const char16_t*>(sqlite3_column_text16(st, 0)),
                           size_t(sqlite3_column_bytes16(st, 0) / 2));
    sqlite3_finalize(st);
    ASSERT_EQ(texts.size(), 16u);
    const LxTextCollator collator;
    // Compares every text with every other, 16 * 16 = 256 rows. The difference of the two
    // comparisons is 1, 0 or -1, and the ordering by both row ids matches the nested loops below.
    ASSERT_EQ(sqlite3_prepare_v2(own,
                                 "SELECT (a.t COLLATE LXTEXT > b.t) - (a.t COLLATE LXTEXT < b.t) FROM Texts a, Texts b "
                                 "ORDER BY a.rowid, b.rowid",
                                 -1, &st, nullptr),
              SQLITE_OK);
    for (const std::u16string& a : texts) {
        for (const std::u16string& b : texts) {
            // One step for each pair. This has to be an assertion, as a missing row would set
            // every later result against the wrong pair.
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            // Only the sign of the collator's result counts, so it is reduced to -1, 0 or 1 before
            // it is compared with the query's.
            const int d = collator.Compare(a.data(), int(a.size()), b.data(), int(b.size()));
            EXPECT_EQ(sqlite3_column_int(st, 0), d < 0 ? -1 : (d > 0 ? 1 : 0))
                << QString::fromStdU16String(a).toStdString() << " / " << QString::fromStdU16String(b).toStdString();
        }
    }
    sqlite3_finalize(st);
}
