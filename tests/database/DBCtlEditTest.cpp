// Adding, writing, deleting and reading back rows, each change checked by reading the file
// through a second SQLite connection.
#include "CtlFixture.h"

#include "platform/db/LxDbConnection.h"

#include <QFile>

namespace {

using DBCtlEditTest = CtlFixture;

// Rows in the form FileRows returns them: INDEX, Name, City, Age, Active and Photo joined by bars,
// with NULL spelled out and a true Boolean stored as -1. The row with INDEX n stands at offset n -
// 1, so kFive[2] is Adams.
const QStringList kFive = {"1|Smith|Leeds|40|-1|NULL", "2|O'Brien|Cork|31|0|NULL", "3|Adams|Leeds|NULL|0|NULL",
                           "4|O'Brady|Derry|52|-1|NULL", "5|Baker|NULL|28|0|NULL"};

} // namespace

TEST_F(DBCtlEditTest, AddRecordAllOrNothing)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    ASSERT_TRUE(ctl.AddRecord({QStringLiteral("Name"), QStringLiteral("Age")},
                              {LxVariant::Str(QStringLiteral("Cole")), LxVariant::I4(60)}));
    // INDEX 6 follows the five existing rows, and the columns not named stay NULL. value(5) gives
    // an empty string when the row is missing, so a failed insert shows as a mismatch and not as
    // an index out of range.
    EXPECT_EQ(FileRows().value(5), QStringLiteral("6|Cole|NULL|60|NULL|NULL"));
    EXPECT_EQ(Name(ctl), QStringLiteral("Cole"));
    EXPECT_EQ(ctl.GetRecordCount(), 6);

    // An unknown field, or a value the column refuses: one message, nothing written.
    const QStringList before = FileRows();
    EXPECT_FALSE(ctl.AddRecord({QStringLiteral("Name"), QStringLiteral("Nope")},
                               {LxVariant::Str(QStringLiteral("Dean")), LxVariant::I4(1)}));
    EXPECT_FALSE(ctl.AddRecord({QStringLiteral("Age")}, {LxVariant::Str(QStringLiteral("old"))}));
    // An assert, because the next line reads messages[1].
    ASSERT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(m_messages.messages[1].text, QStringLiteral("The entered data does not match the field format."));
    EXPECT_EQ(FileRows(), before);
    // Level 0 shows that the refused adds left no transaction open, in which later writes would
    // stay uncommitted.
    EXPECT_EQ(ctl.Connection()->TransactionLevel(), 0);
    EXPECT_EQ(ctl.GetRecordCount(), 6);

    ASSERT_TRUE(ctl.AddEmptyRecord());
    // The key is 7, right after Cole's 6, so the two refused adds used up no INDEX.
    EXPECT_EQ(FileRows().value(6), QStringLiteral("7|NULL|NULL|NULL|NULL|NULL"));
}

TEST_F(DBCtlEditTest, WritesToTheCurrentRow)
{
    CDBCtl ctl(&m_owner);
    // Sorted by Name, the control's first row is the file's third. A write that took position 1
    // for INDEX 1 would change Smith, and the check of FileRows().value(2) would fail.
    ASSERT_TRUE(OpenPeople(ctl, {}, QStringLiteral("Name")));  // Adams first
    ASSERT_TRUE(ctl.SetFieldValueByName(QStringLiteral("City"), LxVariant::Str(QStringLiteral("Hull"))));
    ASSERT_TRUE(ctl.SetFieldValue(3, LxVariant::I4(41)));
    EXPECT_EQ(FileRows().value(2), QStringLiteral("3|Adams|Hull|41|0|NULL"));

    // A refused value: one message, the row as it was.
    EXPECT_FALSE(ctl.SetFieldValue(3, LxVariant::Str(QStringLiteral("many"))));
    EXPECT_FALSE(ctl.SetFieldValueByName(QStringLiteral("Nope"), LxVariant::I4(1)));
    // One message for the text put into Age, one for the unknown field name.
    EXPECT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(FileRows().value(2), QStringLiteral("3|Adams|Hull|41|0|NULL"));

    // No current row: FALSE without a message.
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("Empty"), {}, 0, {}, 0, {}, 0, 0, {}));
    // Drops the two messages from above, so the check for silence covers the calls on the empty
    // table alone.
    m_messages.messages.clear();
    EXPECT_FALSE(ctl.SetFieldValue(0, LxVariant::Str(QStringLiteral("x"))));
    EXPECT_FALSE(ctl.SetFieldBinary(0, {1}));
    EXPECT_FALSE(ctl.DeleteRecord());
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_TRUE(FileRows("Empty").isEmpty());
}

TEST_F(DBCtlEditTest, ByteBlocks)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    // Starts with a byte in it, so an empty block after the failed read shows that the read
    // cleared it.
    std::vector<uint8_t> block{9};
    EXPECT_FALSE(ctl.GetFieldBinary(5, block));  // NULL
    EXPECT_TRUE(block.empty());
    EXPECT_FALSE(ctl.GetFieldBinary(1, block));  // text
    // 0x00 would end a C string and 0xFF is not valid UTF-8, so a block passed through text would
    // not come back whole.
    ASSERT_TRUE(ctl.SetFieldBinary(5, {0x00, 0xFF, 0x10}));
    ASSERT_TRUE(ctl.GetFieldBinary(5, block));
    EXPECT_EQ(block, std::vector<uint8_t>({0x00, 0xFF, 0x10}));
    // hex() would give 00FF10 for text with the same bytes too; typeof() shows that a blob was
    // stored.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT hex(Photo), typeof(Photo) FROM People WHERE rowid = 1")),
              QStringList({"00FF10|blob"}));

    // An empty block is a value, not NULL.
    ctl.MoveNext();
    ASSERT_TRUE(ctl.SetFieldBinary(5, {}));
    // Stale bytes again, to be cleared by the read. TRUE with no bytes means an empty block, where
    // NULL gave FALSE.
    block = {1, 2};
    EXPECT_TRUE(ctl.GetFieldBinary(5, block));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT typeof(Photo) FROM People WHERE rowid = 2")), QStringList({"blob"}));

    // With a print copy open, its row is read.
    ASSERT_TRUE(ctl.OpenPrintCopy(TRUE));
    // The grid stands on the second row with its empty block and the copy on the first, so three
    // bytes can come from the copy alone.
    EXPECT_TRUE(ctl.GetFieldBinary(5, block));
    EXPECT_EQ(block.size(), 3u);
    EXPECT_TRUE(m_messages.messages.empty());
}

// A field is read alone: the row's large block is not copied for it. Values follow edits,
// moves, re-sorting and changes made through another connection.
TEST_F(DBCtlEditTest, OneFieldIsReadAloneAndStaysCurrent)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    std::vector<uint8_t> photo(3 << 20);
    // i * 7 repeats after 256 bytes, so blocks of 4096 would all look alike. Adding i / 4096
    // shifts the pattern from one block to the next: byte 0 is 0, byte 4096 is 1. Neighbouring
    // blocks swapped or read twice then show up.
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = uint8_t(i * 7 + i / 4096);
    ASSERT_TRUE(ctl.SetFieldBinary(5, photo));

    // The largest allocation of SQLite while three other fields are read stays far below the block.
    sqlite3_int64 current = 0, largest = 0;
    // The last argument, 1, resets the high-water mark, which writing the photo may have raised.
    // The later call passes 0 and reads the mark reached since.
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 1);
    EXPECT_EQ(Name(ctl), QStringLiteral("Smith"));
    LxVariant value;
    ASSERT_TRUE(ctl.GetFieldValueByName(QStringLiteral("Age"), 0, value, FALSE));
    EXPECT_EQ(value.ToInt64(), 40);
    ASSERT_TRUE(ctl.GetFieldValue(2, 0, value, FALSE));
    EXPECT_EQ(value.StringValue(), QStringLiteral("Leeds"));
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 0);
    // 1 << 20 is a third of the photo's 3 << 20 bytes, so one copy of the photo would break the
    // limit.
    EXPECT_LT(largest, 1 << 20);

    std::vector<uint8_t> back;
    ASSERT_TRUE(ctl.GetFieldBinary(5, back));
    EXPECT_TRUE(back == photo);

    // After an edit, a move and back, a new sort order, and a change by another program.
    ASSERT_TRUE(ctl.SetFieldValueByName(QStringLiteral("City"), LxVariant::Str(QStringLiteral("Hull"))));
    ASSERT_TRUE(ctl.GetFieldValue(2, 0, value, FALSE));
    EXPECT_EQ(value.StringValue(), QStringLiteral("Hull"));
    ctl.MoveNext();
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brien"));
    // O'Brien's photo is NULL. After the move back the photo has to be read afresh to match again.
    EXPECT_FALSE(ctl.GetFieldBinary(5, back));
    ctl.MovePrevious();
    EXPECT_EQ(Name(ctl), QStringLiteral("Smith"));
    ASSERT_TRUE(ctl.GetFieldBinary(5, back));
    EXPECT_TRUE(back == photo);
    Sql("UPDATE People SET Name = 'Smyth' WHERE rowid = 1");
    // No move or Requery follows the update, so the read itself has to notice the change.
    EXPECT_EQ(Name(ctl), QStringLiteral("Smyth"));
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("People"), QStringLiteral("Name"), -1, {}, 0, {}, 0, 0, {}));
    EXPECT_EQ(Name(ctl), QStringLiteral("Adams"));
    ASSERT_TRUE(ctl.GetFieldValue(2, 0, value, FALSE));
    // Smith's City is Hull by now, so Leeds is Adams's own value and not one left from the former
    // current row.
    EXPECT_EQ(value.StringValue(), QStringLiteral("Leeds"));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlEditTest, DeleteRecordsAtTakesTheRowsThatStoodThere)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    EXPECT_FALSE(ctl.DeleteRecordsAt({}));
    EXPECT_TRUE(m_messages.messages.empty());
    // Both positions count in the order before the call: O'Brien and Adams. If position 3 were
    // looked up after the first delete, it would be O'Brady.
    ASSERT_TRUE(ctl.DeleteRecordsAt({2, 3}));
    EXPECT_EQ(FileRows(), QStringList({kFive[0], kFive[3], kFive[4]}));
    EXPECT_EQ(ctl.GetRecordCount(), 3);
    EXPECT_EQ(ctl.Connection()->TransactionLevel(), 0);

    // A position that is not there deletes nothing.
    EXPECT_FALSE(ctl.DeleteRecordsAt({1, 9}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
    // Position 1 exists, yet Smith stays as well: one bad position refuses the whole list.
    EXPECT_EQ(FileRows().size(), 3);
}

TEST_F(DBCtlEditTest, FailingSecondDeleteRollsBackTheFirst)
{
    // RAISE(ABORT) undoes just the failing statement. The earlier delete of Smith comes back only
    // through a rollback of the transaction around both deletes.
    Sql("CREATE TRIGGER Keep BEFORE DELETE ON People WHEN old.Name = 'Adams' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    EXPECT_FALSE(ctl.DeleteRecordsAt({1, 3}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(FileRows(), kFive);
    EXPECT_EQ(ctl.GetRecordCount(), 5);
    EXPECT_EQ(ctl.Connection()->TransactionLevel(), 0);
    // The cursor still reads every row.
    ctl.MoveFirst();
    EXPECT_EQ(Names(ctl), QStringList({"Smith", "O'Brien", "Adams", "O'Brady", "Baker"}));
}

TEST_F(DBCtlEditTest, DeleteRecordAndDeletedRow)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    ASSERT_TRUE(ctl.MoveToPosition(2));
    EXPECT_FALSE(ctl.IsCurrentRowDeleted());
    ASSERT_TRUE(ctl.DeleteRecord());
    // The cursor stays on the deleted row until a move, so callers have to ask before they read
    // it.
    EXPECT_TRUE(ctl.IsCurrentRowDeleted());
    EXPECT_EQ(FileRows(), QStringList({kFive[0], kFive[2], kFive[3], kFive[4]}));
    // The move from the gap lands on the row that followed it; Adams must not be skipped.
    ASSERT_TRUE(ctl.MoveNext());
    EXPECT_EQ(Name(ctl), QStringLiteral("Adams"));

    // A row another program deleted reads as deleted too.
    Sql("DELETE FROM People WHERE Name = 'Adams'");
    EXPECT_TRUE(ctl.IsCurrentRowDeleted());
    ctl.Requery();
    // Requery drops both gaps: 5 - 2 leaves Smith, O'Brady and Baker.
    EXPECT_EQ(ctl.GetRecordCount(), 3);
    EXPECT_FALSE(ctl.IsCurrentRowDeleted());
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlEditTest, ReadOnlySourcesRefuseEveryEdit)
{
    const QString csv = m_dir.filePath(QStringLiteral("list.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Zip\nAnn,01234\nBo,99\n");
    // Closing flushes the buffered text, so the control finds the whole file.
    f.close();
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.Open(csv, QStringLiteral("list.csv"), QStringLiteral("csv"), TRUE, FALSE));
    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("list.csv"), {}, 0, {}, 0, {}, 0, 0, {}));
    EXPECT_FALSE(ctl.AddRecord({QStringLiteral("Name")}, {LxVariant::Str(QStringLiteral("Cy"))}));
    EXPECT_FALSE(ctl.AddEmptyRecord());
    EXPECT_FALSE(ctl.SetFieldValue(0, LxVariant::Str(QStringLiteral("Al"))));
    EXPECT_FALSE(ctl.DeleteRecord());
    EXPECT_FALSE(ctl.DeleteRecordsAt({1}));
    // One message for each of the five refused edits, unlike a missing current row, which is
    // refused silently.
    EXPECT_EQ(m_messages.messages.size(), 5u);
    EXPECT_EQ(ctl.GetRecordCount(), 2);
    EXPECT_EQ(Name(ctl), QStringLiteral("Ann"));

    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("Name,Zip\nAnn,01234\nBo,99\n"));
}
