// The contact query over a book, its INDEX values, the index bar's searches and the check
// of a backup's table.
#include "CtlFixture.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxRecordset.h"

namespace {

using DBCtlContactTest = CtlFixture;

const QStringList kFields = {"Name", "City"};

} // namespace

TEST(DBCtlContactQueryText, OrdersByTemporaryKeysAndIndex)
{
    const QString k70 = QString(70, QLatin1Char('k'));
    struct Case {
        QString table, k1;
        int16_t d1;
        QString k2;
        int16_t d2;
        QString k3;
        int16_t d3;
        QString filter, expected;
    };
    const Case cases[] = {
        {"T", "City", -1, {}, 0, {}, 0, {},
         "SELECT [Name],[City],[INDEX],[Temporary] FROM [T] ORDER BY [Temporary] DESC, [City] ASC, [INDEX] ASC"},
        // Brackets leave the table; brackets, dots and exclamation marks leave the keys.
        {"[Bo]ok[1]", "[Na.me]!", 1, "City", 0, "Nope", 1, "[City] = 'x'",
         "SELECT [Name],[City],[INDEX],[Temporary] FROM [Book1] WHERE [City] = 'x' ORDER BY [Temporary] DESC, "
         "[Name] DESC, [INDEX] ASC"},
        // A 70-character key is cut to 64 and then is no selected column.
        {"T", k70, -1, "Name", 2, "name", -1, {},
         "SELECT [Name],[City],[INDEX],[Temporary] FROM [T] ORDER BY [Temporary] DESC, [INDEX] ASC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDBCtl::ContactQueryText(c.table, kFields, c.k1, c.d1, c.k2, c.d2, c.k3, c.d3, c.filter), c.expected);
    const QStringList longField = {k70.left(64)};
    EXPECT_EQ(CDBCtl::ContactQueryText("T", longField, k70, 1, {}, 0, {}, 0, {}),
              "SELECT [" + k70.left(64) + "],[INDEX],[Temporary] FROM [T] ORDER BY [Temporary] DESC, [" + k70.left(64) +
                  "] DESC, [INDEX] ASC");
}

TEST_F(DBCtlContactTest, QueryIndexValuesAndLikeSearches)
{
    Sql("CREATE TABLE Book (Name VARWCHAR(50), City VARWCHAR(50), \"INDEX\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "Temporary INTEGER);"
        "INSERT INTO Book (Name, City, Temporary) VALUES ('Smith', 'Leeds', 0), ('smithers', 'York', 1), "
        "('Adams', 'Leeds', 0), ('O''Brien', NULL, 0), ('Baker', 'York', 1);");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenFile(ctl));
    EXPECT_FALSE(ctl.OpenContactQuery(QStringLiteral("Book"), {}, {}, 0, {}, 0, {}, 0, {}));
    ASSERT_TRUE(ctl.OpenContactQuery(QStringLiteral("Book"), kFields, QStringLiteral("Name"), -1, {}, 0, {}, 0, {}));
    EXPECT_EQ(ctl.GetRecordset()->LockType(), adLockOptimistic);
    std::vector<int32_t> indexes;
    ASSERT_TRUE(ctl.GetIndexValues(indexes));
    // Marked rows first, then by name, then by INDEX.
    EXPECT_EQ(indexes, std::vector<int32_t>({5, 2, 3, 4, 1}));
    EXPECT_EQ(ctl.ScanMode(), 0);

    // A filter that matches nothing: FALSE and an empty list; an empty book is no failure.
    ctl.GetRecordset()->SetFilter(QStringLiteral("[City] = 'Rome'"));
    indexes = {7};
    EXPECT_FALSE(ctl.GetIndexValues(indexes));
    EXPECT_TRUE(indexes.empty());
    Sql("CREATE TABLE Blank (Name VARWCHAR(50), City VARWCHAR(50), \"INDEX\" INTEGER PRIMARY KEY, Temporary INTEGER)");
    ASSERT_TRUE(ctl.OpenContactQuery(QStringLiteral("Blank"), kFields, {}, 0, {}, 0, {}, 0, {}));
    EXPECT_TRUE(ctl.GetIndexValues(indexes));
    ASSERT_TRUE(ctl.OpenContactQuery(QStringLiteral("Book"), kFields, {}, 0, {}, 0, {}, 0, QStringLiteral("[City] = 'Rome'")));
    indexes = {7};
    EXPECT_FALSE(ctl.GetIndexValues(indexes));
    EXPECT_TRUE(indexes.empty());

    // smi% finds Smith; the exact pattern keeps case.
    ASSERT_TRUE(ctl.OpenContactQuery(QStringLiteral("Book"), kFields, {}, 0, {}, 0, {}, 0, {}));
    EXPECT_TRUE(ctl.FindLike(0, QStringLiteral("smi%")));
    EXPECT_EQ(Name(ctl), QStringLiteral("smithers"));
    ctl.MoveFirst();
    EXPECT_FALSE(ctl.FindLike(0, QStringLiteral("smith")));
    ctl.MoveFirst();
    EXPECT_TRUE(ctl.FindLikeByName(QStringLiteral("Name"), QStringLiteral("SMITHERS")) == FALSE);
    ctl.MoveFirst();
    EXPECT_TRUE(ctl.FindLikeByName(QStringLiteral("Name"), QStringLiteral("o'b%")));
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brien"));
    EXPECT_FALSE(ctl.FindLikeByName(QStringLiteral("Name"), QStringLiteral("zz%")));
    EXPECT_TRUE(ctl.IsEOF());

    // A read-only connection opens the query read-only.
    CDBCtl readOnly(&m_owner);
    ASSERT_TRUE(OpenFile(readOnly, TRUE));
    ASSERT_TRUE(readOnly.OpenContactQuery(QStringLiteral("Book"), kFields, {}, 0, {}, 0, {}, 0, {}));
    EXPECT_EQ(readOnly.GetRecordset()->LockType(), adLockReadOnly);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(ctl.OpenContactQuery(QStringLiteral("Book"), {QStringLiteral("Nope")}, {}, 0, {}, 0, {}, 0, {}));
    EXPECT_EQ(m_messages.messages.size(), 1u);
}

TEST_F(DBCtlContactTest, PrefixScansFoldKanaWidthAndCase)
{
    Sql("CREATE TABLE Kana (Name VARWCHAR(50));"
        "INSERT INTO Kana VALUES ('Smith'), (NULL), (''), ('KAto'), ('Kawa'),"
        "('\xef\xbc\xab\xef\xbc\xa1\xef\xbd\x92\xef\xbd\x85'),"  // full-width KAre
        "('\xe3\x82\xab\xe3\x83\x8a'),"                          // katakana KANA
        "('yama');");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl, {}, {}, QStringLiteral("Kana")));
    auto walk = [&](bool without, const QStringList& prefixes) {
        QStringList found;
        ctl.MoveFirst();
        while (without ? ctl.FindWithoutPrefix(QStringLiteral("Name"), prefixes)
                       : ctl.FindByPrefixes(QStringLiteral("Name"), prefixes)) {
            found << QString::number(ctl.GetPosition());
            if (!ctl.MoveNext())
                break;
        }
        return found;
    };
    EXPECT_EQ(walk(false, {QStringLiteral("ka")}), QStringList({"4", "5", "6"}));
    // A hiragana prefix finds katakana; Latin letters do not find kana.
    EXPECT_EQ(walk(false, {QString::fromUtf8("\xe3\x81\x8b")}), QStringList({"7"}));
    EXPECT_EQ(walk(false, {QStringLiteral("ka"), QStringLiteral("y")}), QStringList({"4", "5", "6", "8"}));
    // An empty prefix finds every non-empty text.
    EXPECT_EQ(walk(false, {QString()}), QStringList({"1", "4", "5", "6", "7", "8"}));
    // The other tab: non-empty texts that begin with none of the prefixes.
    EXPECT_EQ(walk(true, {QStringLiteral("ka"), QStringLiteral("s")}), QStringList({"7", "8"}));

    // In another order the rows found are still the ones that hold the prefix.
    ASSERT_TRUE(ctl.SortBy(QStringLiteral("Name"), {}, {}, 1, 0, 0));
    QStringList names;
    ctl.MoveFirst();
    while (ctl.FindByPrefixes(QStringLiteral("Name"), {QStringLiteral("ka")})) {
        names << Name(ctl);
        if (!ctl.MoveNext())
            break;
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"KAto", "Kawa", QString::fromUtf8("\xef\xbc\xab\xef\xbc\xa1\xef\xbd\x92\xef\xbd\x85")}));

    // Nothing found: the grid stays where it was.
    ctl.MoveFirst();
    ASSERT_TRUE(ctl.MoveToPosition(5));
    EXPECT_FALSE(ctl.FindByPrefixes(QStringLiteral("Name"), {QStringLiteral("q")}));
    EXPECT_EQ(ctl.GetPosition(), 5);
    EXPECT_EQ(ctl.ScanMode(), 0);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlContactTest, VerifyTableFields)
{
    const QStringList fields = {"INDEX", "Name", "City", "Age", "Active", "Photo"};
    EXPECT_TRUE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("People"), fields));
    QStringList swapped = fields;
    swapped.swapItemsAt(1, 2);
    EXPECT_FALSE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("People"), swapped));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("People"), fields.mid(0, 5)));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("Nope"), fields));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(m_dir.filePath(QStringLiteral("none.idx")), QStringLiteral("People"), fields));
    EXPECT_TRUE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("people"), fields));
    // A view of the same columns is no table, whatever its rows.
    Sql("CREATE VIEW Crowd AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
        "SELECT i AS \"INDEX\", '' AS Name, '' AS City, 0 AS Age, 0 AS Active, NULL AS Photo FROM n");
    EXPECT_FALSE(CDBCtl::VerifyTableFields(m_path, QStringLiteral("Crowd"), fields));
    EXPECT_TRUE(m_messages.messages.empty());
}
