// Finds on the scan copy: the prefilter per mode and type, the folding of kana, width and
// case, the currency retry, continued and collecting searches; sorting, finding by key and
// running a query.
#include "CtlFixture.h"

#include "platform/db/LxRecordset.h"

#include <QLocale>

namespace {

using DBCtlFindTest = CtlFixture;

const std::vector<int32_t> kNameCity = {1, 2};

} // namespace

TEST_F(DBCtlFindTest, PrefilterByModeAndType)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5};
    struct Case {
        QString pattern;
        BOOL entire;
        QString filter;
    };
    const Case cases[] = {
        // Contains: text fields only (the photo's bytes are no number).
        {"ab", FALSE, "[Name] LIKE '%ab%' OR [City] LIKE '%ab%' OR [Photo] LIKE '%ab%'"},
        // Entire field: a number also asks the number fields that can hold it; Booleans never.
        {"12", TRUE, "[INDEX] LIKE '12' OR [Name] LIKE '12' OR [City] LIKE '12' OR [Age] LIKE '12' OR "
                     "[Photo] LIKE '12'"},
        {"Leeds", TRUE, "[Name] LIKE 'Leeds' OR [City] LIKE 'Leeds' OR [Photo] LIKE 'Leeds'"},
        // Quotes are doubled: the pattern stays a value.
        {"O'B", FALSE, "[Name] LIKE '%O''B%' OR [City] LIKE '%O''B%' OR [Photo] LIKE '%O''B%'"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ctl.OpenScanCopy(c.pattern, all, c.entire));
        EXPECT_EQ(ctl.ScanMode(), c.entire ? 2 : 1);
        EXPECT_EQ(ctl.GetScanCopy()->Filter(), c.filter);
    }
    // Nothing to filter on: no scan copy.
    EXPECT_FALSE(ctl.OpenScanCopy(QStringLiteral("x"), {3, 4}, FALSE));
    EXPECT_EQ(ctl.ScanMode(), 0);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlFindTest, ContinuedAndCollectingSearches)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    QStringList found;
    LxVariant start;
    int cursor = -1;
    LxVariant mark;
    while (ctl.FindNext(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 1, 5, nullptr, nullptr, 0, start)) {
        found << QStringLiteral("%1:%2").arg(mark.ToInt64().value_or(-1)).arg(cursor);
        start = mark;
    }
    // The next column of the same row comes before the next row.
    EXPECT_EQ(found, QStringList({"2:0", "2:1", "4:0", "4:1", "5:0"}));
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(ctl.GetPosition(), 1);  // the grid never moved

    // A continued search in another mode than it began with finds nothing.
    cursor = 0;
    EXPECT_FALSE(ctl.FindNext(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 1, 5, nullptr, nullptr, 2,
                              LxVariant::R8(2)));

    std::vector<int> rising, falling;
    EXPECT_FALSE(ctl.FindNext(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 1, 5, nullptr, &rising, 0, {}));
    EXPECT_EQ(rising, std::vector<int>({2, 4, 5}));
    EXPECT_EQ(mark, LxVariant::R8(5));
    EXPECT_FALSE(
        ctl.FindPrevious(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 5, 1, nullptr, &falling, 2, {}));
    EXPECT_EQ(falling, std::vector<int>({5, 4, 2}));
    EXPECT_EQ(mark, LxVariant::R8(2));

    // A range and a row list narrow the search.
    std::vector<int> ranged;
    const std::vector<int> rows = {2, 5};
    ctl.FindNext(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 3, 5, &rows, &ranged, 0, {});
    EXPECT_EQ(ranged, std::vector<int>({5}));
    ranged.clear();
    ctl.FindPrevious(mark, QStringLiteral("r"), kNameCity, cursor, FALSE, FALSE, 4, 2, nullptr, &ranged, 0, {});
    EXPECT_EQ(ranged, std::vector<int>({4, 2}));

    // A pattern with an apostrophe finds its row instead of failing.
    EXPECT_TRUE(ctl.FindNext(mark, QStringLiteral("o'bra"), kNameCity, cursor, FALSE, FALSE, 1, 5, nullptr, nullptr, 0,
                             {}));
    EXPECT_EQ(mark, LxVariant::R8(4));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlFindTest, FoldsKanaWidthAndCase)
{
    Sql("CREATE TABLE Words (Text VARWCHAR(20));"
        "INSERT INTO Words VALUES ('\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3');"  // full-width ABC
        "INSERT INTO Words VALUES ('abc'); INSERT INTO Words VALUES ('ABC');"
        "INSERT INTO Words VALUES ('\xe3\x82\xab\xe3\x83\x8a');"             // katakana KANA
        "INSERT INTO Words VALUES ('TRUE');");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl, {}, {}, QStringLiteral("Words")));
    const QString fullAbc = QString::fromUtf8("\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3");
    struct Case {
        QString pattern;
        BOOL matchCase, matchWidth;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {fullAbc, FALSE, FALSE, {1, 2, 3}},
        {fullAbc, TRUE, FALSE, {1, 3}},
        {fullAbc, FALSE, TRUE, {1}},
        {QStringLiteral("abc"), TRUE, FALSE, {2}},
        {QString::fromUtf8("\xe3\x81\x8b\xe3\x81\xaa"), FALSE, FALSE, {4}},  // hiragana kana
        {QStringLiteral("tru"), FALSE, FALSE, {5}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows;
        LxVariant mark;
        int cursor = -1;
        ctl.FindNext(mark, c.pattern, {0}, cursor, c.matchCase, c.matchWidth, 1, 5, nullptr, &rows, 2, {});
        EXPECT_EQ(rows, c.rows) << c.pattern.toStdString() << c.matchCase << c.matchWidth;
    }
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlFindTest, CurrencyRetry)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Sql("CREATE TABLE Money (Amount CURRENCY, Label VARWCHAR(9)); INSERT INTO Money VALUES (5000000, 'x');");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl, {}, {}, QStringLiteral("Money")));
    LxVariant mark;
    int cursor = -1;
    ctl.FindNext(mark, QStringLiteral("x"), {1}, cursor, FALSE, FALSE, 1, 1, nullptr, nullptr, 2, {});
    const struct {
        const char* pattern;
        BOOL expected;
    } cases[] = {{"$500.00", TRUE}, {"500.00", TRUE}, {"$ 500.00", TRUE}, {"500", FALSE}, {"501.00", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(ctl.MatchEntireField(0, QString::fromLatin1(c.pattern), FALSE, FALSE), c.expected) << c.pattern;
    // A currency without decimals pads nothing.
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    EXPECT_TRUE(ctl.MatchEntireField(0, QStringLiteral("500"), FALSE, FALSE));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Other types get no retry.
    EXPECT_FALSE(ctl.MatchEntireField(1, QStringLiteral("X"), TRUE, FALSE));
    EXPECT_TRUE(ctl.MatchEntireField(1, QStringLiteral("X"), FALSE, FALSE));
    QLocale::setDefault(previous);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBCtlFindTest, SortFindByKeyAndQuery)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    EXPECT_TRUE(ctl.SortBy({}, QStringLiteral("Name"), {}, 1, 0, 1));
    EXPECT_EQ(Names(ctl).first(), QStringLiteral("Smith"));
    EXPECT_TRUE(ctl.SortBy(QStringLiteral("City"), QStringLiteral("Name"), {}, 1, -1, 0));
    EXPECT_EQ(Names(ctl), QStringList({"Adams", "Smith", "O'Brady", "O'Brien", "Baker"}));

    EXPECT_TRUE(ctl.FindByKey(QStringLiteral("INDEX"), 4));
    EXPECT_EQ(Name(ctl), QStringLiteral("O'Brady"));
    EXPECT_FALSE(ctl.FindByKey(QStringLiteral("INDEX"), 99));
    EXPECT_EQ(ctl.GetPosition(), 1);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(ctl.SortBy(QStringLiteral("Nope"), {}, {}, 1, 0, 0));
    EXPECT_EQ(m_messages.messages.size(), 1u);

    m_owner.calls.clear();
    ASSERT_TRUE(ctl.ExecuteQuery(QStringLiteral("SELECT Name FROM People WHERE Age > 35 ORDER BY Name")));
    EXPECT_EQ(Names(ctl), QStringList({"O'Brady", "Smith"}));
    EXPECT_FALSE(m_owner.calls.isEmpty());  // the new recordset is observed
    EXPECT_FALSE(ctl.ExecuteQuery(QStringLiteral("DELETE FROM People")));
    EXPECT_FALSE(ctl.IsRecordsetOpen());
    EXPECT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(FileRows().size(), 5);
}
