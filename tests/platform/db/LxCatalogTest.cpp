/*
 * Exercises the catalog in both directions: a table made through it is read back through it, and
 * tables and a view made with plain SQL are described by it. Each test opens a connection first
 * and builds the catalog on it. The first works on a new file in the fixture's directory; the
 * second uses the fixture's contact database, which it also changes through the raw SQLite handle
 * behind the connection's back. Recordsets then show how the tables and the view behave when rows
 * are read or added.
 */
#include "DbFixture.h"

#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"

using LxCatalogTest = DbFixture;

TEST_F(LxCatalogTest, CreatesContactTablesAndDescribesTheirColumns)
{
    const QString path = m_dir.filePath(QStringLiteral("new.idx"));
    LxCatalog::Create(path);
    // A second Create on the same path must throw instead of replacing the file.
    EXPECT_THROW(LxCatalog::Create(path), LxDbError);
    LxDbConnection c;
    c.SetMode(adModeReadWrite);
    c.Open(path);
    LxCatalog catalog(c);
    auto col = [](const char* name, int type, bool nullable = true) {
        LxCatalogColumn column;
        column.name = QString::fromLatin1(name);
        column.adoType = type;
        column.nullable = nullable;
        return column;
    };
    LxCatalogColumn index = col("INDEX", adInteger, false);
    index.autoIncrement = true;
    // Both keys cover the same column, so the test also shows that the unique key is not merged
    // into the primary one.
    catalog.AppendTable(QStringLiteral("Book 1"),
                        {col("Name", adVarWChar), col("Memo", adLongVarWChar), col("Flag", adBoolean, false),
                         col("When", adDate), col("Money", adCurrency), col("Photo", adLongVarBinary), index,
                         col("Temporary", adInteger)},
                        {{QStringLiteral("PrimaryKey"), adKeyPrimary, {QStringLiteral("INDEX")}, {}, {}},
                         {QStringLiteral("UniqueKey"), adKeyUnique, {QStringLiteral("INDEX")}, {}, {}}});

    // Asked for in lower case on purpose: table names are found whatever their case.
    const std::vector<LxCatalogColumn> columns = catalog.Columns(QStringLiteral("book 1"));
    ASSERT_EQ(columns.size(), 8u);
    const int types[] = {adVarWChar, adLongVarWChar, adBoolean, adDate, adCurrency, adLongVarBinary, adInteger, adInteger};
    // Columns come back in the order they were given. Position 6 is INDEX, the only numbered and
    // key column; position 2 is Flag, the other one that refuses null.
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].adoType, types[i]) << i;
        EXPECT_EQ(columns[i].autoIncrement, i == 6) << i;
        EXPECT_EQ(columns[i].primaryKey, i == 6) << i;
        EXPECT_EQ(columns[i].nullable, i != 2 && i != 6) << i;
    }
    const std::vector<LxCatalogKey> keys = catalog.Keys(QStringLiteral("Book 1"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].type, adKeyPrimary);
    EXPECT_EQ(keys[0].columns, QStringList{QStringLiteral("INDEX")});
    EXPECT_EQ(keys[1].type, adKeyUnique);
    EXPECT_EQ(keys[1].columns, QStringList{QStringLiteral("INDEX")});

    // Rows added get the next number.
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Book 1]"), c, adOpenKeyset, adLockOptimistic);
    // INDEX is left out so that the engine numbers the row; Flag must be given because it is not
    // nullable.
    rs.AddNew({QStringLiteral("Name"), QStringLiteral("Flag")}, {LxVariant::Str(QStringLiteral("a")), LxVariant::Bool(false)});
    rs.AddNew({QStringLiteral("Name"), QStringLiteral("Flag")}, {LxVariant::Str(QStringLiteral("b")), LxVariant::Bool(true)});
    // The row just added is the current one, so the second AddNew reads 2.
    EXPECT_EQ(rs.Field(QStringLiteral("INDEX")).Value(), LxVariant::I4(2));

    // Names the engine would not give back unchanged are refused before anything is made.
    EXPECT_THROW(catalog.AppendTable(QStringLiteral("Bad.Name"), {col("x", adInteger)}, {}), LxDbError);
    EXPECT_THROW(catalog.AppendTable(QStringLiteral("T2"), {col("a[1]", adInteger)}, {}), LxDbError);
    // Only "Book 1" is there: neither refused call left a table behind.
    EXPECT_EQ(catalog.Tables().size(), 1u);
    EXPECT_THROW(catalog.Columns(QStringLiteral("Missing")), LxDbError);
}

TEST_F(LxCatalogTest, ListsTablesAndViewsAndReadsViewsThroughASnapshot)
{
    Exec("CREATE TABLE Cities (City VARWCHAR(50), Country VARWCHAR(50) DEFAULT 'UK', Pop INTEGER DEFAULT 0)");
    Exec("INSERT INTO Cities VALUES ('London', 'UK', 9), ('Paris', 'FR', 2), ('Lyon', 'FR', 1)");
    Exec("CREATE VIEW People AS SELECT c.Name, c.City, x.Country FROM Contacts c JOIN Cities x ON x.City = c.City");
    LxDbConnection c;
    Connect(c);
    LxCatalog catalog(c);
    const auto tables = catalog.Tables();
    ASSERT_EQ(tables.size(), 3u);
    // Contacts stands before Cities, so the list is not alphabetical.
    EXPECT_EQ(tables[0], std::make_pair(QStringLiteral("Contacts"), QStringLiteral("TABLE")));
    EXPECT_EQ(tables[2], std::make_pair(QStringLiteral("People"), QStringLiteral("VIEW")));
    EXPECT_EQ(catalog.Views(), QStringList{QStringLiteral("People")});
    EXPECT_TRUE(catalog.Procedures().isEmpty());
    const auto cities = catalog.Columns(QStringLiteral("Cities"));
    // The default comes as a value, without the quotes it has in the SQL text. A column with no
    // DEFAULT gives an empty variant, which is not the same as the 0 of Pop.
    EXPECT_EQ(cities[1].defaultValue, LxVariant::Str(QStringLiteral("UK")));
    EXPECT_EQ(cities[2].defaultValue, LxVariant::I4(0));
    EXPECT_TRUE(cities[0].defaultValue.IsEmpty());

    LxRecordset rs;
    // 'fr' must match the stored 'FR'. That leaves adams in Paris and Bell in Lyon, and descending
    // order without regard to case puts Bell first; a comparison by character code would put adams
    // first.
    rs.Open(QStringLiteral("SELECT * FROM [People] WHERE [Country] = 'fr' ORDER BY [Name] DESC"), c, adOpenKeyset,
            adLockOptimistic);
    EXPECT_EQ(Names(rs), (QStringList{"Bell", "adams"}));
    // Names has left the recordset at EOF, and the field checks need a current row, which is now
    // Bell.
    rs.MoveFirst();
    // The field names the table behind the view, not the view it was selected from.
    EXPECT_EQ(rs.Field(QStringLiteral("City")).Property(QStringLiteral("BASETABLENAME")),
              LxVariant::Str(QStringLiteral("Contacts")));
    // Rows of a view cannot be changed even though the recordset was opened with optimistic
    // locking.
    EXPECT_EQ(rs.Field(0).Attributes() & adFldUpdatable, 0);
    EXPECT_THROW(rs.Delete(), LxDbError);
    // The snapshot keeps its rows; a requery takes a new one.
    Exec("DELETE FROM Contacts WHERE Name = 'Bell'");
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).Value().StringValue(), QStringLiteral("Bell"));
    rs.Requery();
    // Bell is gone from the table, so adams is the only match left.
    EXPECT_EQ(rs.RecordCount(), 1);
}
