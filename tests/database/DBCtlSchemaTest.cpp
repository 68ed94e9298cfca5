// Creating contact databases and tables, and what the catalogue tells of a field's column.
#include "CtlFixture.h"

#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxRecordset.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using DBCtlSchemaTest = CtlFixture;

// The first name goes to CreateDatabase as the main table and kBooks.mid(1) as the further ones,
// so the order here is also the order expected from the catalogue.
const QStringList kBooks = {"Personal", "Business", "Other1", "Other2", "Other3"};
const QStringList kColumns = {"Name", "Phone", "Birthday", "Member", "Photo"};
// Runs parallel to kColumns: the type at an offset belongs to the name at the same offset, and
// both lists must stay equally long or CreateDatabase refuses them.
const std::vector<int32_t> kTypes = {adVarWChar, adVarWChar, adDate, adBoolean, adLongVarBinary};

// Hidden files are included so that a temporary or journal file left behind shows up. The list
// comes sorted by name, QDir's default, so it can be compared with a fixed one.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(DBCtlSchemaTest, CreatesAPlainSqliteContactDatabase)
{
    const QString path = m_dir.filePath(QStringLiteral("new.idx"));
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(ctl.CreateDatabase(path, kBooks[0], kColumns, kTypes, kBooks.mid(1)));
    // Creating a database does not open it; the test has to call Open itself further down.
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(Entries(m_dir.path()), QStringList({"book.idx", "new.idx"}));

    // Needs the sqlite3 command line tool on the path. A separate program reading the schema shows
    // that the file is plain SQLite and does not depend on the control's own connection.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".schema Personal")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // The text pins the column type written for each ADO type, such as BIT NOT NULL DEFAULT 0 for
    // adBoolean. INDEX and Temporary are not in kColumns; CreateDatabase appends them after the
    // given columns.
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"Personal\" (\"Name\" VARWCHAR, \"Phone\" VARWCHAR, \"Birthday\" DATETIME, "
                             "\"Member\" BIT NOT NULL DEFAULT 0, \"Photo\" LONGBINARY, \"INDEX\" INTEGER CONSTRAINT "
                             "\"PrimaryKey\" PRIMARY KEY AUTOINCREMENT, \"Temporary\" INTEGER);\n"));

    ASSERT_TRUE(ctl.Open(path, QStringLiteral("new.idx"), QStringLiteral("idx"), TRUE, FALSE));
    QStringList tables;
    for (const auto& t : ctl.Catalog()->Tables())
        tables << t.first;
    // AUTOINCREMENT makes SQLite keep a table named sqlite_sequence in the file, which the
    // catalogue has to hide.
    EXPECT_EQ(tables.filter(QStringLiteral("sqlite_")).size(), 0);
    EXPECT_EQ(tables, kBooks);
    QStringList keys;
    for (const LxCatalogKey& k : ctl.Catalog()->Keys(QStringLiteral("Other2")))
        keys << QStringLiteral("%1:%2:%3").arg(k.name).arg(k.type).arg(k.columns.join(','));
    // Written as name, type and columns; type 1 is a primary key and 3 a unique one. Other2 is a
    // further table, so the keys are not made for the main table alone.
    EXPECT_EQ(keys, QStringList({"PrimaryKey:1:INDEX", "UniqueKey:3:INDEX"}));

    ASSERT_TRUE(ctl.OpenTable(QStringLiteral("Business"), {}, 0, {}, 0, {}, 0, 0, {}));
    // Member is left out on purpose, so that its column default has to fill it.
    ASSERT_TRUE(ctl.AddRecord({QStringLiteral("Name")}, {LxVariant::Str(QStringLiteral("Ann"))}));
    LxVariant member, index, mark;
    ASSERT_TRUE(ctl.GetFieldValueByName(QStringLiteral("Member"), 0, member, FALSE));
    EXPECT_EQ(member, LxVariant::Bool(false));  // a new row gets No
    ASSERT_TRUE(ctl.GetFieldValueByName(QStringLiteral("INDEX"), 0, index, FALSE));
    ASSERT_TRUE(ctl.GetBookmark(mark, FALSE));
    EXPECT_EQ(index.ToInt64(), mark.ToInt64());  // a contact's bookmark is its INDEX

    // Edit modes, keys and column attributes.
    EXPECT_EQ(ctl.FindFieldIndex(QStringLiteral("INDEX")), 5);
    // Field names are compared with case, although SQLite itself ignores case in column names.
    EXPECT_EQ(ctl.FindFieldIndex(QStringLiteral("index")), -1);
    // Field 5 is INDEX, after the five given columns at 0 to 4. Mode 0 means not editable, 1
    // editable.
    EXPECT_EQ(ctl.GetFieldEditMode(5), 0);
    EXPECT_EQ(ctl.GetFieldEditMode(0), 1);
    EXPECT_FALSE(ctl.IsFieldEditable(5));
    EXPECT_TRUE(ctl.IsAutoIncrement(QStringLiteral("INDEX")));
    EXPECT_FALSE(ctl.IsAutoIncrement(QStringLiteral("Name")));
    EXPECT_TRUE(ctl.IsPrimaryKeyColumn(QStringLiteral("Business"), QStringLiteral("INDEX")));
    EXPECT_FALSE(ctl.IsPrimaryKeyColumn(QStringLiteral("Business"), QStringLiteral("Name")));
    EXPECT_FALSE(ctl.IsForeignKeyColumn(QStringLiteral("Business"), QStringLiteral("Name")));
    EXPECT_TRUE(ctl.AllowsZeroLength(QStringLiteral("Name")));
    EXPECT_FALSE(ctl.AllowsZeroLength(QStringLiteral("Birthday")));
    // The attributes are bits: 1 for fixed length, 2 for nullable. Name is 2, Member 1, and
    // Temporary, being both, 1 + 2 = 3.
    EXPECT_EQ(ctl.GetColumnAttributesByName(QStringLiteral("Name")), 2);
    EXPECT_EQ(ctl.GetColumnAttributes(3), 1);  // Member: fixed, not nullable
    EXPECT_EQ(ctl.GetColumnAttributes(6), 3);  // Temporary
    EXPECT_EQ(ctl.GetColumnDefault(QStringLiteral("Business"), QStringLiteral("Member")), LxVariant::Bool(false));
    EXPECT_TRUE(ctl.GetColumnDefault(QStringLiteral("Business"), QStringLiteral("Name")).IsEmpty());
    EXPECT_FALSE(ctl.ColumnNeedsValue(QStringLiteral("Business"), QStringLiteral("Name")));
    EXPECT_TRUE(m_messages.messages.empty());
    // A missing table gives the same empty value as a column without a default; the message is
    // what tells them apart.
    EXPECT_TRUE(ctl.GetColumnDefault(QStringLiteral("Missing"), QStringLiteral("Name")).IsEmpty());
    EXPECT_EQ(m_messages.messages.size(), 1u);
}

TEST_F(DBCtlSchemaTest, FailuresLeaveNothingBehind)
{
    const QString path = m_dir.filePath(QStringLiteral("new.idx"));
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    // Two names with three types: FALSE before anything closes.
    EXPECT_FALSE(ctl.CreateDatabase(path, QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")},
                                    {adVarWChar, adVarWChar, adVarWChar}));
    EXPECT_TRUE(ctl.IsRecordsetOpen());
    EXPECT_TRUE(m_messages.messages.empty());

    // An existing file is refused and keeps its bytes.
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept to compare contents, since a file emptied and written anew would still exist under its
    // name.
    const QByteArray before = f.readAll();
    f.close();
    EXPECT_FALSE(ctl.CreateDatabase(m_path, QStringLiteral("T"), {QStringLiteral("A")}, {adVarWChar}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // A duplicate column name, refused by SQLite: one message and no file at all.
    m_messages.messages.clear();
    // The names A and a differ in case alone, which makes them duplicates to SQLite.
    EXPECT_FALSE(ctl.CreateDatabase(path, QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("a")},
                                    {adVarWChar, adInteger}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(Entries(m_dir.path()), QStringList({"book.idx"}));
    // A further table that cannot be made: the file is never put in place.
    m_messages.messages.clear();
    // Personal and Business can be made, then Personal comes a second time and fails. The failure
    // thus falls after some tables exist, and the check below shows that nothing of them stays on
    // disk.
    EXPECT_FALSE(ctl.CreateDatabase(path, kBooks[0], kColumns, kTypes, {kBooks[1], kBooks[0], kBooks[2]}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(Entries(m_dir.path()), QStringList({"book.idx"}));

    // CreateTable on the open file: a refused table is not there afterwards; a type list
    // shorter than the names is refused before anything happens.
    m_messages.messages.clear();
    ASSERT_TRUE(OpenFile(ctl));
    EXPECT_FALSE(ctl.CreateTable(QStringLiteral("People"), {QStringLiteral("A")}, {adVarWChar}, FALSE));
    EXPECT_FALSE(ctl.CreateTable(QStringLiteral("Two"), {QStringLiteral("A"), QStringLiteral("B")}, {adVarWChar},
                                 FALSE));
    // Two refusals but one message: the existing table People is reported, the short type list is
    // refused silently, as in CreateDatabase.
    EXPECT_EQ(m_messages.messages.size(), 1u);
    ASSERT_TRUE(ctl.CreateTable(QStringLiteral("Plain"), {QStringLiteral("A")}, {adInteger}, FALSE));
    // Created with FALSE as last argument, the table gets no keys, unlike those of a contact
    // database.
    EXPECT_TRUE(ctl.Catalog()->Keys(QStringLiteral("Plain")).empty());
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT name FROM sqlite_schema WHERE name = 'Two'")), QStringList());

    // A read-only source: nothing editable.
    CDBCtl readOnly(&m_owner);
    ASSERT_TRUE(OpenFile(readOnly, TRUE));
    ASSERT_TRUE(readOnly.OpenTable(QStringLiteral("People"), {}, 0, {}, 0, {}, 0, 0, {}));
    // Field 1 is Name, an ordinary text column; the read-only source is what makes its mode 0.
    EXPECT_EQ(readOnly.GetFieldEditMode(1), 0);
}
