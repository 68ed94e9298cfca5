/*
 * Checks the small building blocks for arithmetic, rectangles, colours, number parsing,
 * printf-style formatting, code pages and resource strings. The tests are independent of each
 * other, except that the locale test changes process-wide state and has to put it back. Expected
 * values concentrate on the edges: ties in rounding, overflow, exclusive borders, missing
 * arguments and characters a code page cannot hold.
 */
#include "common/MessageRecorder.h"
#include "platform/LxCodePage.h"
#include "platform/LxColor.h"
#include "platform/LxFormat.h"
#include "platform/LxMath.h"
#include "platform/LxNumber.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxTypes.h"
#include "resources/CnStringIds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <limits>

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnZeroDivisor)
{
    struct Case { int32_t a, b, c, expected; };
    // The product needs more than 32 bits: INT32_MAX * 2 / 2 must come back intact. 720 * 254 /
    // 7200 is 25.4 and gives 25, while 7 * 3 / -2 is -10.5 and gives -11. The failure value -1 is
    // also a valid result, as for -1 * 1 / 2, so callers cannot detect errors by it alone.
    const Case cases[] = {
        {1, 1, 2, 1},          {-1, 1, 2, -1},       {1, -1, 2, -1},      {-1, -1, 2, 1},
        {3, 1, 2, 2},          {-3, 1, 2, -2},       {5, 1, 3, 2},        {-5, 1, 3, -2},
        {4, 1, 3, 1},          {720, 254, 7200, 25}, {10, 7200, 254, 283}, {7, 3, -2, -11},
        {1, 1, 0, -1},         {0, 5, 0, -1},         {0, 5, 7, 0},
        {INT32_MAX, 2, 2, INT32_MAX}, {INT32_MIN, 1, 1, INT32_MIN},
        {INT32_MAX, 3, 1, -1}, // overflow
        {100000, 100000, 100000, 100000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(LxRect, HitTestsAreRightAndBottomExclusiveAndUnnormalisedRectsKeepTheirSign)
{
    LxRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.PtInRect({10, 20}));
    EXPECT_TRUE(r.PtInRect({29, 39}));
    EXPECT_FALSE(r.PtInRect({30, 39}));
    EXPECT_FALSE(r.PtInRect({29, 40}));

    LxRect u(30, 40, 10, 20);
    // The width is simply right minus left, 10 - 30 = -20. Such a rectangle counts as empty and
    // contains no point until it is normalised.
    EXPECT_EQ(u.Width(), -20);
    EXPECT_TRUE(u.IsRectEmpty());
    EXPECT_FALSE(u.PtInRect({15, 25}));
    EXPECT_EQ(u.Normalized(), r);

    LxRect i;
    EXPECT_FALSE(i.IntersectRect(r, LxRect(30, 20, 50, 40)));  // touching edges share nothing
    // A failed intersection leaves the target as the null rectangle.
    EXPECT_TRUE(i.IsRectNull());
    EXPECT_TRUE(i.IntersectRect(r, LxRect(25, 35, 50, 60)));
    // The overlap takes the larger left and top and the smaller right and bottom: 25, 35, 30, 40.
    EXPECT_EQ(i, LxRect(25, 35, 30, 40));

    LxRect un;
    EXPECT_TRUE(un.UnionRect(LxRect(), r));  // empty rectangles do not count
    EXPECT_EQ(un, r);
}

TEST(LxColor, RedIsTheLowByte)
{
    const COLORREF c = RGB(0x12, 0x34, 0x56);
    // Red 0x12 stays in the low byte, green 0x34 moves up 8 bits and blue 0x56 moves up 16.
    EXPECT_EQ(c, 0x563412u);
    EXPECT_EQ(LxColor::ToQColor(c), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(LxColor::FromQColor(QColor(0x12, 0x34, 0x56)), c);
}

TEST(LxNumber, IgnoresTheCLibraryLocale)
{
    // setlocale returns null when the locale is not installed and then changes nothing, so
    // skipping needs no reset.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!old)
        GTEST_SKIP() << "de_DE locale not installed";
    EXPECT_EQ(LxNumber::FromDouble(0.5, 1), QStringLiteral("0.5"));
    EXPECT_EQ(LxNumber::ToDouble(u"12.25").value_or(0), 12.25);
    EXPECT_FALSE(LxNumber::ToDouble(u"12,25").has_value());
    EXPECT_EQ(LxFormat::Sprintf(u"%.2f", {1.5}), QStringLiteral("1.50"));
    // The locale belongs to the whole process; left in place, it would make later tests use a
    // decimal comma in C library calls.
    std::setlocale(LC_ALL, "C");
}

TEST(LxNumber, ParsesLikeTheCLibrary)
{
    int used = -1;
    EXPECT_EQ(LxNumber::StrToL(u"  -42abc", &used), -42);
    // The count includes leading blanks: two blanks plus "-42" make 5.
    EXPECT_EQ(used, 5);
    EXPECT_EQ(LxNumber::StrToL(u"abc", &used), 0);
    EXPECT_EQ(used, 0);
    // Values out of range are clamped to the nearest limit instead of wrapping.
    EXPECT_EQ(LxNumber::StrToL(u"99999999999999999999"), LONG_MAX);
    EXPECT_EQ(LxNumber::StrToL(u"-9223372036854775808"), LONG_MIN);
    EXPECT_EQ(LxNumber::StrToL(u"-99999999999999999999"), LONG_MIN);
    // ToInt wants the whole text to be a number, so a trailing blank gives no value, where StrToL
    // would just stop.
    EXPECT_EQ(LxNumber::ToInt(u"12 ").has_value(), false);
    EXPECT_EQ(LxNumber::StrToD(u" -2.5e1x", &used), -25.0);
    // " -2.5e1" is seven characters long; parsing stops at the x.
    EXPECT_EQ(used, 7);
    EXPECT_EQ(LxNumber::StrToD(u"+-5", &used), 0.0);
    // Two signs in a row are no number, so nothing is consumed, not even the first sign.
    EXPECT_EQ(used, 0);
    EXPECT_EQ(LxNumber::StrToD(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LxNumber::StrToD(u"-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(LxNumber::StrToD(u"1e-999"), 0.0);
    EXPECT_EQ(LxNumber::ToInt(u"ff", 16).value_or(0), 255);
}

TEST(LxFormat, PrintfConversions)
{
    struct Case { const char16_t* fmt; std::vector<LxFormatArg> args; const char16_t* expected; };
    // "%.*f" takes its precision from the argument list. 1.005 is stored slightly below its
    // decimal value and so prints 1.00, while 0.25 is an exact tie that goes to the even digit,
    // 0.2. A missing argument prints as nothing.
    const std::vector<Case> cases = {
        {u"%s - [%s] - [%s]", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, u"a - [b] - [c]"},
        {u"Sheet%d", {3}, u"Sheet3"},
        {u"%08lx", {0x1234}, u"00001234"},
        {u"%04x%04x", {0x809, 0x4b0}, u"080904b0"},
        {u"%X", {-1}, u"FFFFFFFF"},
        {u"%5d|%-5d|%05d", {42, 42, -42}, u"   42|42   |-0042"},
        {u"%.*f", {2, 1.005}, u"1.00"},
        {u"%.1f", {0.25}, u"0.2"},
        {u"%d%%", {50}, u"50%"},
        {u"%s %s", {QStringLiteral("only")}, u"only "},
        {u"%c", {int('A')}, u"A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxFormat::Sprintf(c.fmt, c.args), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.fmt).toStdString();
    EXPECT_EQ(LxFormat::Message(u"%1 has a bad format.", {QStringLiteral("a.lbl")}), QStringLiteral("a.lbl has a bad format."));
    // Placeholders pick arguments by number, not by position, and %3 vanishes because only two are
    // given.
    EXPECT_EQ(LxFormat::Message(u"%2%1%3", {QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("yx"));
}

TEST(LxCodePage, AnsiRoundTripAndDefaultCharacter)
{
    EXPECT_EQ(LxCodePage::Ansi(), 1252);
    const QString euro = QStringLiteral("\u20AC caf\u00E9");
    const QByteArray bytes = LxCodePage::FromUnicode(euro);
    EXPECT_EQ(bytes, QByteArray("\x80 caf\xE9"));
    EXPECT_EQ(LxCodePage::ToUnicode(bytes), euro);

    bool usedDefault = false;
    EXPECT_EQ(LxCodePage::FromUnicode(QStringLiteral("a\u3042b"), 1252, &usedDefault), QByteArray("a?b"));
    EXPECT_TRUE(usedDefault);
    const QByteArray sjis = LxCodePage::FromUnicode(QStringLiteral("\u3042"), 932, &usedDefault);
    EXPECT_EQ(sjis, QByteArray("\x82\xA0"));
    // The previous call left the flag true, so this shows that a lossless conversion resets it.
    EXPECT_FALSE(usedDefault);
    EXPECT_TRUE(LxCodePage::IsLeadByte(932, 0x82));
    EXPECT_EQ(LxCodePage::ToUnicode(sjis, 932), QStringLiteral("\u3042"));
}

TEST(LxCodePage, WideAndMultiByteWrappers)
{
    // Starting from true proves that the wrapper writes the flag even when no replacement was
    // needed.
    bool usedDefault = true;
    EXPECT_EQ(WideToMultiByte(QStringLiteral("A\u00E9\u20AC"), &usedDefault, 1252), QByteArray("A\xE9\x80"));
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideToMultiByte(QStringLiteral("A\u4E00"), &usedDefault, 1252), QByteArray("A?"));
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(MultiByteToWide(QByteArray("\x82\xA0"), 932), QStringLiteral("\u3042"));
    EXPECT_EQ(AnsiToWideString(QByteArray("caf\xE9")), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(WideToAnsiString(QStringLiteral("caf\u00E9")), QByteArray("caf\xE9"));
    // Empty input must yield an empty string that is not null.
    EXPECT_FALSE(AnsiToWideString(QByteArray()).isNull());
}

TEST(LxResources, StringsListsAndMessages)
{
    EXPECT_EQ(LxResourceStrings::LoadString(1251), QStringLiteral("%s mm"));
    QString s = QStringLiteral("stale");
    EXPECT_FALSE(LxResourceStrings::LoadString(999999, s));
    // A failed load clears the caller's string, so the stale text cannot be mistaken for a
    // resource.
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(LxResourceStrings::SplitList(QStringLiteral("a,,b"), QLatin1Char(',')), (QStringList{"a", "", "b"}));

    // The recorder answers IDNO to the message box, and ShowFormat hands that answer back.
    MessageRecorder rec(IDNO);
    EXPECT_EQ(LxMessageBox::ShowFormat(CnStr::BadFormat, {QStringLiteral("x.lbl")}, MB_YESNO), IDNO);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].id, UINT(CnStr::BadFormat));
    EXPECT_EQ(rec.messages[0].text, QStringLiteral("x.lbl has a bad format."));
}
