/*
 * Checks how text is folded, matched, ordered and printed, partly against fixed tables and partly
 * against a second way of reaching the same result. The collator's short path for ASCII is held
 * against its own sort keys and against a collator opened straight from ICU. The UTF-8 fold is
 * held against the fold of decoded text, and date texts are parsed back to the number they came
 * from. Tests of value texts change the default QLocale, which the whole process shares, and put
 * it back at the end.
 */
#include "platform/db/LxColumnType.h"
#include "platform/db/LxLikePattern.h"
#include "platform/db/LxTextCollator.h"
#include "platform/db/LxTextFold.h"
#include "platform/db/LxValueText.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>

TEST(LxTextFoldTest, FoldsKanaWidthAndCase)
{
    struct Case {
        const char16_t* text;
        uint32_t flags;
        const char16_t* folded;
    };
    // The three rows for full-width ABC show the flags working separately: LX_FOLD_MATCH both
    // narrows and lowers, HALFWIDTH without LOWERCASE keeps the capitals, and LOWERCASE without
    // HALFWIDTH keeps the width. A fold can also lengthen text: the four kana starting with U+304C
    // become five characters, so the input length is no bound for the output.
    const Case cases[] = {
        {u"Smith", LX_FOLD_MATCH, u"smith"},
        {u"\uFF21\uFF22\uFF23", LX_FOLD_MATCH, u"abc"},            // full-width ABC
        {u"\uFF21\uFF22\uFF23", LCMAP_KATAKANA | LCMAP_HALFWIDTH, u"ABC"},
        {u"\uFF21\uFF22\uFF23", LCMAP_KATAKANA | LCMAP_LOWERCASE, u"\uFF41\uFF42\uFF43"},
        {u"\u304B", LX_FOLD_MATCH, u"\uFF76"},                      // hiragana ka -> half-width katakana
        {u"\u30AC", LX_FOLD_MATCH, u"\uFF76\uFF9E"},                // voiced ga becomes two characters
        {u"\u304C\u3063\u3053\u3046", LX_FOLD_MATCH, u"\uFF76\uFF9E\uFF6F\uFF7A\uFF73"},
        {u"\u3000x\uFF05", LX_FOLD_MATCH, u" x%"},
        {u"\u00C9COLE", LX_FOLD_MATCH, u"\u00E9cole"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(LxTextFold::Fold(text, c.flags), QString::fromUtf16(c.folded));
    }
}

TEST(LxTextFoldTest, LikeTakesBothWildcardFormsOverTheFold)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool match;
    };
    // % and * match any run, even an empty one, while _ and ? need exactly one character.
    // Wildcards have to be recognised before the pattern is folded, because the fold turns U+FF05
    // into a plain % that would then match 50 as well.
    const Case cases[] = {
        {u"smi%", u"Smith", true},       {u"smi*", u"SMITH", true},       {u"sm_th", u"Smith", true},
        {u"sm?th", u"Smith", true},      {u"%it%", u"Smith", true},       {u"smith", u"Smith", true},
        {u"smit", u"Smith", false},      {u"%x%", u"Smith", false},       {u"a%b%c", u"aXbYc", true},
        {u"a%b%c", u"aXbYd", false},     {u"%", u"", true},               {u"_", u"", false},
        {u"abc", u"\uFF41\uFF42\uFF43", true},  // full-width text, half-width pattern
        {u"\u304B%", u"\u30AB\u30EF", true},     // hiragana pattern finds katakana text
        {u"\u30AC", u"\u304C", true},
        // A full-width percent sign is a literal, not a wildcard.
        {u"5\uFF05", u"5%", true},       {u"5\uFF05", u"50", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString() + " / " + QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(LxLikePattern(QString::fromUtf16(c.pattern)).Matches(QString::fromUtf16(c.text)), c.match);
    }
}

TEST(LxTextFoldTest, CollatorIgnoresCaseAndAgreesWithItsShortPath)
{
    const LxTextCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    auto cmp = [&](const QString& a, const QString& b) {
        return collator.Compare(reinterpret_cast<const char16_t*>(a.utf16()), int(a.size()),
                                reinterpret_cast<const char16_t*>(b.utf16()), int(b.size()));
    };
    EXPECT_LT(cmp(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_GT(cmp(QStringLiteral("b"), QStringLiteral("A")), 0);
    EXPECT_EQ(cmp(QStringLiteral("smith"), QStringLiteral("SMITH")), 0);
    // With case ignored, Bell is a prefix of bella and the shorter text comes first.
    EXPECT_LT(cmp(QStringLiteral("Bell"), QStringLiteral("bella")), 0);
    EXPECT_LT(cmp(QStringLiteral("\u00E9cole"), QStringLiteral("f")), 0);  // accents sort with their letter
    // The accent only decides between texts whose letters are otherwise equal.
    EXPECT_LT(cmp(QStringLiteral("ecole"), QStringLiteral("\u00E9cole")), 0);
    EXPECT_TRUE(collator.IsRanked(u"Bell", 4));

    // The rank table must order ASCII text as the collator itself does.
    const QStringList words{QStringLiteral("a-b"), QStringLiteral("ab"),  QStringLiteral("a b"), QStringLiteral("A1"),
                            QStringLiteral("a_"),  QStringLiteral("a.b"), QStringLiteral("Zz"),  QStringLiteral("z!"),
                            QStringLiteral("10"),  QStringLiteral("9"),   QStringLiteral("'x"),  QStringLiteral("~")};
    // All ordered pairs are tried, each word with itself too, so equality and both directions of a
    // comparison are covered.
    for (const QString& a : words) {
        for (const QString& b : words) {
            const std::string sa = collator.SortKey(reinterpret_cast<const char16_t*>(a.utf16()), int(a.size()));
            const std::string sb = collator.SortKey(reinterpret_cast<const char16_t*>(b.utf16()), int(b.size()));
            // std::string compares bytes as unsigned values, which is the order ICU sort keys are
            // built for.
            const int byKey = sa.compare(sb);
            const QByteArray la = a.toLatin1(), lb = b.toLatin1();
            const int byRank = collator.CompareRanked(la.constData(), size_t(la.size()), lb.constData(), size_t(lb.size()));
            // Only the signs are compared, since the two methods need not return the same
            // magnitude.
            EXPECT_EQ(byKey < 0, byRank < 0) << a.toStdString() << " " << b.toStdString();
            EXPECT_EQ(byKey == 0, byRank == 0) << a.toStdString() << " " << b.toStdString();
        }
    }
}

namespace {

// Whether a contraction or expansion of the collator's can change the order of printable ASCII
// text, from a walk over all of them.
bool AsciiMeetsContractionOrExpansion(UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    USet* contractions = uset_openEmpty();
    USet* expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, expansions, true, &status);
    // A failed query counts as meeting ASCII, so the caller does not expect the short path for a
    // collator it knows nothing about.
    bool meets = U_FAILURE(status);
    for (int32_t i = 0, n = uset_getItemCount(contractions); i < n && !meets; ++i) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &itemStatus);
        // A length above zero means the item is a string, which matters only if all of it is
        // printable ASCII, like the Czech "ch". Otherwise the item is a range of characters, and
        // its lowest one decides. ICU reports the full length even when the string does not fit,
        // so it is capped at the size of the buffer.
        meets = length > 0
                    ? std::all_of(text, text + std::min(length, 64), [](UChar c) { return c >= 0x20 && c < 0x7F; })
                    : start < 0x7F;
    }
    for (UChar32 c = 0x20; c < 0x7F && !meets; ++c)
        meets = uset_contains(expansions, c) || uset_contains(contractions, c);
    uset_close(contractions);
    uset_close(expansions);
    return meets;
}

}  // namespace

// Every locale the collator has: the short path is taken exactly where no contraction or
// expansion can reach ASCII text and punctuation counts.
TEST(LxTextFoldTest, ShortPathIsTakenExactlyWhereNoContractionReachesAscii)
{
    int ranked = 0, unranked = 0;
    for (int32_t i = 0, n = ucol_countAvailable(); i < n; ++i) {
        const QLocale locale(QString::fromLatin1(ucol_getAvailable(i)));
        // The reference is opened by the name QLocale gives back, not by ICU's, because QLocale
        // may drop parts of the ICU name and LxTextCollator sees only the QLocale.
        const QByteArray name = locale.name().toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        UCollator* reference = ucol_open(name.constData(), &status);
        // U_SUCCESS also accepts ICU's warnings, so a locale that falls back to its parent's rules
        // still takes part.
        ASSERT_TRUE(U_SUCCESS(status)) << name.constData();
        // Secondary strength weighs letters and accents but not case, as the collator under test
        // does.
        ucol_setStrength(reference, UCOL_SECONDARY);
        // A rank per character can stand in for the collator only under these conditions.
        // Ignorable punctuation would have to be skipped, and numeric collation puts 10 after 9 by
        // reading the digits together.
        const bool shortPath = ucol_getAttribute(reference, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                               ucol_getAttribute(reference, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                               !AsciiMeetsContractionOrExpansion(reference);
        ucol_close(reference);
        const LxTextCollator collator(locale);
        EXPECT_EQ(collator.IsRanked(u"a", 1), shortPath) << name.constData();
        ++(shortPath ? ranked : unranked);
    }
    // Czech reads "ch" as one letter; English has no such pair.
    EXPECT_FALSE(LxTextCollator(QLocale(QLocale::Czech)).IsRanked(u"a", 1));
    EXPECT_TRUE(LxTextCollator(QLocale(QLocale::English)).IsRanked(u"a", 1));
    // Both outcomes must occur, or the comparison in the loop would have tested one side only.
    EXPECT_GT(ranked, 0);
    EXPECT_GT(unranked, 0);
}

TEST(LxTextFoldTest, RawTextOfValues)
{
    // A default-constructed QLocale is a copy of the current default, kept for the last line. The
    // expected texts, such as $500.00 and 5/1/2024, hold for US English only.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        LxVariant value;
        const char* text;
    };
    // Currency counts ten-thousandths, so 5000000 is 500.00. A date without a fraction prints no
    // time, and 0.25, which has no whole day, prints only 6:00:00 AM. The float 0.1f must print as
    // 0.1, without the extra digits that widening it to double brings out.
    const Case cases[] = {
        {LxVariant(), ""},
        {LxVariant::Null(), ""},
        {LxVariant::R8(500.0), "500"},
        {LxVariant::R8(123.5), "123.5"},
        {LxVariant::R4(0.1f), "0.1"},
        {LxVariant::I4(-42), "-42"},
        {LxVariant::UI1(5), "05"},
        {LxVariant::Bool(true), "TRUE"},
        {LxVariant::Bool(false), "FALSE"},
        {LxVariant::Cy(5000000), "$500.00"},
        // Four-digit years and seconds, so the text reads back as the same moment.
        {LxVariant::Date(45413.0), "5/1/2024"},
        {LxVariant::Date(45413.625), "5/1/2024 3:00:00 PM"},
        {LxVariant::Date(0.25), "6:00:00 AM"},
        {LxVariant::Str(QStringLiteral("x")), "x"},
        {LxVariant::Bytes(QByteArray("ab")), ""},
        {LxVariant::Array(VT_I4, {LxVariant::I4(1)}), "VT_I4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LxValueText::RawText(c.value), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(saved);
}

TEST(LxTextFoldTest, DateTextReadsBackAsTheSameMoment)
{
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Japanese, QLocale::Japan)}) {
        QLocale::setDefault(locale);
        // Day 9497 is 31 December 1925 and 73050 is 31 December 2099, so a year cut to two digits
        // could not be read back reliably. 0.75 is a time without a date.
        for (double day : {45413.0, 45413.625, 9497.5, 0.75, 73050.0}) {
            const QString text = LxValueText::DateText(day);
            // None of the days is -1, so a parse that leaves this untouched fails the comparison
            // too.
            double back = -1;
            EXPECT_TRUE(LxColumnType::ParseDate(text, back)) << text.toStdString();
            EXPECT_DOUBLE_EQ(back, day) << locale.name().toStdString() << " " << text.toStdString();
        }
    }
    QLocale::setDefault(saved);
}

// Folding the stored UTF-8 gives what folding the decoded text gives, appended after
// what the buffer already holds.
TEST(LxTextFoldTest, Utf8FoldMatchesTheFoldOfTheDecodedText)
{
    // The texts run from empty and plain ASCII to sequences of two, three and four bytes; the last
    // becomes a surrogate pair in UTF-16.
    const char* texts[] = {"", "Smith", "MIXED case 123 [~]", "\xC3\x89mile", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2",
                           "\xE3\x81\x9F\xE3\x81\xAA\xE3\x81\x8B", "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBD\x83",
                           "\xE3\x82\xAC\xE3\x83\x91", "x\xF0\x9F\x98\x80Y"};
    for (const uint32_t flags : {LX_FOLD_MATCH, LCMAP_LOWERCASE, LCMAP_KATAKANA | LCMAP_HALFWIDTH}) {
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            const QString decoded = QString::fromUtf8(text);
            // Both buffers start with the same text, so a fold that overwrites instead of
            // appending shows up.
            std::u16string want = u"kept";
            LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(decoded.utf16()), size_t(decoded.size()), flags,
                                   want);
            std::u16string got = u"kept";
            // The length is in bytes, not characters.
            LxTextFold::FoldAppendUtf8(text, std::strlen(text), flags, got);
            EXPECT_EQ(got, want);
        }
    }
}
