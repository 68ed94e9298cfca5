/*
 * Pins down the exact strings that dates and times turn into, without painting anything. Most
 * tests pass a date/time value and a numeric format id to the formatting functions; one also goes
 * through the year, month, day and hour fields of a draw object. The result depends on state
 * outside the arguments: the user locale, the ANSI code page and the string table. Each is
 * therefore set before the formatting calls it is meant to influence. The last tests call the era,
 * kanji and full-width rewriting steps directly on plain strings.
 */
#include "DecorTestSupport.h"

#include "text/AnsiCodePageScope.h"

namespace {

struct FormatCase {
    int id;
    const char16_t* expected;
};

// 5 March 2008 through every date format id, in the en_US locale. The ids the resource library
// does not hold print the y4/m2/d2 pattern; 18712-18714 keep their kanji numerals on it.
TEST_F(DateTimeTest, EveryDateFormat)
{
    // With month 3 and day 5, both the field order and the zero padding show: 18727 gives
    // 3/5/2008, 18728 gives 05/03/2008. A date such as 11 November would hide a swap of the two.
    const FormatCase cases[] = {
        {18710, u"2008/03/05"},        {18711, u"2008/03/05"},      {18712, u"二〇〇八/三/五"},
        {18713, u"二〇〇八/三/五"},    {18714, u"二〇〇八/三/五"},  {18715, u"2008/03/05"},
        {18716, u"2008/03/05"},        {18717, u"2008/03/05"},      {18718, u"08/03/05"},
        {18719, u"3/5/08"},            {18720, u"03/05/08"},        {18721, u"Mar. 5, 2008"},
        {18722, u"March 05, 2008"},    {18723, u"05 March '08"},    {18724, u"05 Mar. '08"},
        {18725, u"2008-03-05"},        {18726, u"08-03-05"},        {18727, u"3/5/2008"},
        {18728, u"05/03/2008"},        {18729, u"05/03/08"},        {18730, u"05-03-2008"},
        {18731, u"05-03-08"},          {18732, u"05.03.2008"},      {18733, u"05.03.08"},
        {18734, u"2008/03/05"},        {18735, u"3/5/08"},          {18736, u"Wednesday, March 5, 2008"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatDateText(Value(2008, 3, 5), c.id), QString::fromUtf16(c.expected)) << c.id;
}

TEST_F(DateTimeTest, EveryTimeFormatAtMidnightNoonAndAfternoon)
{
    // The three times cover the turns of the 12-hour clock: hour 0 must print as 12 AM, hour 12 as
    // 12 PM and hour 13 as 1 PM. 18904 counts 24 hours. 18905 counts 12 without a designator, so
    // its midnight and noon read the same.
    struct TimeCase {
        int id;
        const char16_t* midnight;
        const char16_t* noon;
        const char16_t* afternoon;
    };
    // Ids the library does not hold become 18903 and lose their own rules.
    const TimeCase cases[] = {
        {18899, u"12:00 AM", u"12:00 PM", u"1:05 PM"},     {18900, u"12:00 AM", u"12:00 PM", u"01:05 PM"},
        {18901, u"12:00 AM", u"12:00 PM", u"01:05 PM"},    {18902, u"12:00 AM", u"12:00 PM", u"01:05 PM"},
        {18903, u"12:00 AM", u"12:00 PM", u"01:05 PM"},    {18904, u"00:00", u"12:00", u"13:05"},
        {18905, u"12:00", u"12:00", u"01:05"},             {18906, u"12:00 AM", u"12:00 PM", u"01:05 PM"},
        {18907, u"12:00 AM", u"12:00 PM", u"01:05 PM"},    {18908, u"12:00 AM", u"12:00 PM", u"01:05 PM"},
        {18909, u"12:00 AM", u"12:00 PM", u"01:05 PM"},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 0, 0), c.id), QString::fromUtf16(c.midnight)) << c.id;
        EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 12, 0), c.id), QString::fromUtf16(c.noon)) << c.id;
        EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 13, 5), c.id), QString::fromUtf16(c.afternoon)) << c.id;
    }
}

TEST_F(DateTimeTest, InvalidValuesGiveEmptyTexts)
{
    for (int id : {18717, 18722, 18735, 18736, 18712})
        EXPECT_EQ(FormatDateText(QDateTime(), id), QString()) << id;
    for (int id : {18899, 18903, 18904})
        EXPECT_EQ(FormatTimeText(QDateTime(), id), QString()) << id;

    // A stored date that does not exist, and a stored time the clock could not give.
    CDateTimeDraw draw;
    draw.year = 2007, draw.month = 2, draw.day = 31;
    // Starts non-empty, so the first pass shows that the getter clears the caller's string for a
    // date like 31 February and does not just leave it alone.
    QString text = QStringLiteral("x");
    for (int id : {18717, 18735, 18736}) {
        draw.format = id;
        draw.GetDateText(text);
        EXPECT_EQ(text, QString()) << id;
    }
    draw.hour = -1;
    draw.format = 18904;
    draw.GetTimeText(text);
    EXPECT_EQ(text, QString());
}

// Multi-byte systems print the fixed patterns in the "C" locale; other systems in the user's.
TEST_F(DateTimeTest, FixedPatternsUseTheCLocaleOnMultiByteSystems)
{
    LxLocale::SetUserLocaleName(QStringLiteral("de_DE"));
    // Only the month name follows the locale here; the order and the comma belong to the fixed
    // pattern. 18736 below takes its whole layout from the locale.
    EXPECT_EQ(FormatDateText(Value(2008, 3, 5), 18722), QStringLiteral("März 05, 2008"));
    {
        // Code page 932 is Japanese, a multi-byte one. It holds until the end of this block, while
        // the user locale stays de_DE.
        AnsiCodePageScope japanese(932);
        EXPECT_EQ(FormatDateText(Value(2008, 3, 5), 18722), QStringLiteral("March 05, 2008"));
        // The operating system's formats stay the user's.
        EXPECT_EQ(FormatDateText(Value(2008, 3, 5), 18736), QStringLiteral("Mittwoch, 5. März 2008"));
    }
    LxLocale::SetUserLocaleName(QStringLiteral("ar_EG"));
    EXPECT_EQ(FormatDateText(Value(2008, 3, 5), 18721), QStringLiteral("Mar. 5, 2008"));
}

TEST_F(DateTimeTest, TwelveHourTimesUseTheUserDesignatorsUnlessMultiByte)
{
    LxLocale::SetUserLocaleName(QStringLiteral("ja_JP"));
    EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 13, 5), 18903), QStringLiteral("01:05 午後"));
    // In force for the rest of the test, so the same call now gives PM although the locale is
    // still ja_JP.
    AnsiCodePageScope japanese(932);
    EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 13, 5), 18903), QStringLiteral("01:05 PM"));
}

// The rules of the formats the library lacks, with strings given to them.
TEST_F(DateTimeTest, FormatsWithTheirOwnRules)
{
    // Each format string has two parts split by a line break, and the expected texts come from the
    // second alone. 18951 and 18952 supply the morning and afternoon words that 18906 puts in
    // front of the time.
    StringOverlay strings({{18715, QStringLiteral("era\n%w2/%#m/%#d")},
                           {18712, QStringLiteral("kanji\n%Y/%#m/%#d")},
                           {18906, QStringLiteral("n1 h2:m2\n%p %I:%M")},
                           {18951, QStringLiteral("午前")},
                           {18952, QStringLiteral("午後")}});
    // The era changes between these two days. Years count from 1 in the era's first year: 1989 -
    // 1989 + 1 = 1 here, 1989 - 1926 + 1 = 64 a day earlier.
    EXPECT_EQ(FormatDateText(Value(1989, 1, 8), 18715), QStringLiteral("平成1/1/8"));
    EXPECT_EQ(FormatDateText(Value(1989, 1, 7), 18715), QStringLiteral("昭和64/1/7"));
    EXPECT_EQ(FormatDateText(Value(2008, 10, 25), 18712), QStringLiteral("二〇〇八/十/二十五"));
    EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 9, 30), 18906), QStringLiteral("午前 09:30"));
    EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 21, 30), 18906), QStringLiteral("午後 09:30"));
    // Only the leading designator is replaced.
    EXPECT_EQ(FormatTimeText(Value(1991, 3, 20, 21, 30), 18903), QStringLiteral("09:30 PM"));
}

TEST(DateTimeEraTest, EraYears)
{
    struct EraCase {
        QDate date;
        const char16_t* expected;
    };
    // The dates sit on both sides of each era's first day, because the year alone does not decide:
    // 1912 is year 45 of one era until 29 July and year 1 of the next from 30 July. Before 23
    // October 1868 the plain year is used.
    const EraCase cases[] = {
        {QDate(1868, 1, 1), u"1868"},        {QDate(1868, 10, 22), u"1868"},     {QDate(1868, 10, 23), u"明治1"},
        {QDate(1912, 7, 29), u"明治45"},     {QDate(1912, 7, 30), u"大正1"},     {QDate(1926, 12, 24), u"大正15"},
        {QDate(1926, 12, 25), u"昭和1"},     {QDate(1989, 1, 7), u"昭和64"},     {QDate(1989, 1, 8), u"平成1"},
        {QDate(2019, 4, 30), u"平成31"},     {QDate(2019, 5, 1), u"令和1"},      {QDate(2026, 12, 12), u"令和8"},
    };
    for (const EraCase& c : cases) {
        // The mark appears twice, so replacing just the first one fails.
        QString text = QStringLiteral("[%w2] %w2");
        EXPECT_TRUE(ReplaceEraYear(text, QDateTime(c.date, QTime(0, 0), Qt::UTC)));
        const QString era = QString::fromUtf16(c.expected);
        EXPECT_EQ(text, QStringLiteral("[%1] %1").arg(era)) << qPrintable(c.date.toString(Qt::ISODate));
    }
    QString plain = QStringLiteral("%Y/%m/%d");
    // False means there was no mark to replace, and the text must then stay as it was. Dates
    // before the first era still return true, since their mark becomes the plain year.
    EXPECT_FALSE(ReplaceEraYear(plain, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)));
    EXPECT_EQ(plain, QStringLiteral("%Y/%m/%d"));
}

TEST(DateTimeDigitsTest, KanjiNumerals)
{
    // Years are spelled digit by digit, months and days as numbers: 20 as a day is 二十, but 20 as
    // an era year is 二〇.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"2008/10/25", u"二〇〇八/十/二十五"}, {u"2008/12/31", u"二〇〇八/十二/三十一"},
        {u"2008/1/9", u"二〇〇八/一/九"},       {u"2008/11/20", u"二〇〇八/十一/二十"},
        // Zero-padded months and days (the fallback pattern) are read without the zero.
        {u"2008/03/05", u"二〇〇八/三/五"},      {u"平成20年", u"平成二〇年"},
        {u"H20.1.9", u"H二〇.一.九"},
    };
    for (const auto& [in, out] : cases) {
        QString text = QString::fromUtf16(in);
        EXPECT_TRUE(ToKanjiDigits(text));
        EXPECT_EQ(text, QString::fromUtf16(out)) << qPrintable(QString::fromUtf16(in));
    }
    QString none = QStringLiteral("no digits");
    EXPECT_FALSE(ToKanjiDigits(none));
    EXPECT_EQ(none, QStringLiteral("no digits"));
}

TEST(DateTimeDigitsTest, FullWidthDigits)
{
    // Only the digits widen; slashes, colon, blank and letters keep their width. Unlike the kanji
    // form, leading zeros stay.
    QString text = QStringLiteral("2008/03/05 12:09 AM");
    ToFullWidthDigits(text);
    EXPECT_EQ(text, QStringLiteral("２００８/０３/０５ １２:０９ AM"));
}

}  // namespace
