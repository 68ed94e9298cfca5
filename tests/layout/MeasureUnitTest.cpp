/*
 * Checks how a length, counted in 720ths of an inch, is shown as text, read back and stepped by a
 * spin control, in millimetres (unit 0), inches (1) or points (2). The text cases are tables: a
 * test puts a locale in force for its scope, then a helper builds a CMeasureUnit for each row and
 * compares the result. The locale, the measure-unit flag and the program folder belong to the
 * whole process, so the tests that change them put them back. The last tests read locale details
 * and those process-wide values directly.
 */
#include "layout/MeasureUnit.h"
#include "layout/ProcessValues.h"

#include <QLocale>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <clocale>

namespace {

// Sets the user locale (and, optionally, the C library's) for one test.
class LocaleScope {
public:
    // m_old copies the default locale before the body replaces it; the destructor needs that copy.
    explicit LocaleScope(const char* name, const char* cLocale = nullptr) : m_old(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromUtf8(name)));
        if (cLocale)
            m_cSet = std::setlocale(LC_ALL, cLocale) != nullptr;
    }
    ~LocaleScope()
    {
        QLocale::setDefault(m_old);
        // Goes back to "C", the locale a C program starts in, not to the one set before, so the
        // end of a nested scope resets the C library for the outer one too.
        std::setlocale(LC_ALL, "C");
    }
    bool cLocaleSet() const { return m_cSet; }

private:
    QLocale m_old;
    // True only if a C locale was asked for and setlocale accepted it; it returns null for one
    // that is not installed.
    bool m_cSet = false;
};

struct FormatCase {
    int length;
    int unit;
    bool fine;
    const char* expected;
};

void CheckFormats(const std::vector<FormatCase>& cases)
{
    // EXPECT_EQ lets the loop go on after a mismatch, so the streamed values are what identify the
    // failing row.
    for (const FormatCase& c : cases)
        EXPECT_EQ(CMeasureUnit(c.unit).Format(c.length, c.fine), QString::fromUtf8(c.expected))
            << c.length << " in unit " << c.unit << (c.fine ? " fine" : "");
}

struct ParseCase {
    const char* text;
    int unit;
    // The length held before the text is read. Parse returns it if the text has no number or only
    // repeats what this length shows.
    int current;
    int expected;
};

void CheckParses(const std::vector<ParseCase>& cases)
{
    for (const ParseCase& c : cases)
        EXPECT_EQ(CMeasureUnit(c.unit).Parse(QString::fromUtf8(c.text), c.current), c.expected)
            << "\"" << c.text << "\" in unit " << c.unit << " from " << c.current;
}

}  // namespace

TEST(MeasureUnit, FormatsInAnEnglishLocale)
{
    // Millimetres show whole, or with one decimal when fine. Unit -1 has to count as 2, which %
    // alone would not give: -1 % 3 is -1 in C++.
    LocaleScope en("en_US");
    CheckFormats({
        {720, 1, false, "1 \""},      // 1.00: both zeros dropped
        {720, 0, false, "25 mm"},
        {720, 0, true, "25.4 mm"},
        {10, 2, false, "1 pt."},      // 1.0: the one zero leaves no decimals
        {2835, 0, false, "100 mm"},   // zeros before the point never make the count negative
        {2835, 0, true, "100 mm"},
        {36, 1, false, "0.05 \""},
        {756, 1, true, "1.05 \""},
        {774, 1, true, "1.07 \""},    // 1.075 as a double lies below 1.075: "%.2f" gives 1.07
        {727, 2, false, "72.7 pt."},
        {720000, 1, false, "1,000 \""},
        {-720, 1, false, "-1 \""},
        {-1, 0, true, "0 mm"},        // no "-0"
        {7200, 0, true, "254 mm"},
        {10, -1, false, "1 pt."},     // any unit counts modulo 3
        {10, 5, false, "1 pt."},
    });
}

TEST(MeasureUnit, FormatsInAGermanLocaleWithoutTheCLibraryLeaking)
{
    // Whether the C locale is installed is not checked: the expected texts follow the Qt locale
    // and hold either way.
    LocaleScope de("de_DE", "de_DE.UTF-8");
    CheckFormats({
        {720, 0, true, "25,4 mm"},
        {720000, 1, false, "1.000 \""},
        {36, 1, false, "0,05 \""},
        {727, 2, false, "72,7 pt."},
        {720, 1, false, "1 \""},
    });
}

TEST(MeasureUnit, EnglishLocaleTextsAreNotBentByAGermanCLibrary)
{
    LocaleScope en("en_US", "de_DE.UTF-8");
    // Without a C library that uses a decimal comma, the mix under test does not arise and a pass
    // would prove nothing.
    if (!en.cLocaleSet())
        GTEST_SKIP() << "de_DE locale not installed";
    CheckFormats({{720, 0, true, "25.4 mm"}, {727, 2, false, "72.7 pt."}});
    CheckParses({{"25.4 mm", 0, 0, 720}, {"1,234.5 pt.", 2, 0, 12345}});
}

TEST(MeasureUnit, ParsesInAnEnglishLocale)
{
    // 720 shows as "25 mm", so "25" keeps 720, where converting 25 mm would give 709. "26" is not
    // what 720 shows, so it is converted: 26 / 25.4 * 720 rounds to 737.
    LocaleScope en("en_US");
    CheckParses({
        {"1,234.5 pt.", 2, 0, 12345},
        {"25.4 mm", 0, 0, 720},
        {"1 \"", 1, 0, 720},
        {"-1", 1, 0, -720},
        {"\u200E 2 \"", 1, 0, 1440},  // left-to-right mark and blanks before the number
        {"1d1", 2, 0, 100},            // an old-style exponent
        {"1e20", 1, 0, 2147483647},    // clamped
        {"-1e20", 1, 0, -2147483647},
        // No number: the current value stays.
        {"", 0, 77, 77},
        {"abc", 0, 77, 77},
        {"mm 5", 0, 77, 77},
        {"-", 0, 77, 77},
        {".", 0, 77, 77},
        // The number that the current value shows: no drift.
        {"25.4", 0, 720, 720},
        {"25", 0, 720, 720},
        {"1.01", 1, 727, 727},
        {"1", 1, 727, 720},
        {"0", 0, 1, 1},
        {"26", 0, 720, 737},
    });
}

TEST(MeasureUnit, ParsesInAGermanLocale)
{
    LocaleScope de("de_DE", "de_DE.UTF-8");
    CheckParses({
        {"1.234,5 pt.", 2, 0, 12345},
        {"25,4 mm", 0, 0, 720},
        {"0,05 \"", 1, 0, 36},
        {"25.4 mm", 0, 0, 7200},  // "." groups thousands here
    });
    // What is shown reads back to the same length.
    for (int unit : {0, 1, 2}) {
        for (int length : {0, 1, 35, 720, 7199, 123456}) {
            const CMeasureUnit u(unit);
            // Rounded text alone would lose the length: 35 shows as "1.2 mm", which converts to
            // 34. Passing the length as the current value brings it back exactly.
            EXPECT_EQ(u.Parse(u.Format(length, true), length), length) << unit << " " << length;
        }
    }
}

TEST(MeasureUnit, SpinStepsLandOnTheGrid)
{
    // A step goes to the next grid line in the direction of delta; the grid is 1 mm, 0.1 inch or 1
    // point. Lines are rounded from the exact multiple, not added up: 1 mm is 28.35, so 28, and 2
    // mm is 56.69, so 57.
    struct Case { int unit, pos, delta, low, high, newPos; };
    const Case cases[] = {
        {0, 0, 1, 0, 100000, 28},   // one millimetre up from 0
        {0, 28, 1, 0, 100000, 57},
        {0, 57, -1, 0, 100000, 28},
        {0, 28, -1, 0, 100000, 0},
        {0, 10, 1, 0, 100000, 28},  // off the grid: snapped
        {0, 0, 2, 0, 100000, 57},
        {0, 0, -1, 0, 100000, 0},   // held at the low end
        {0, 7200, 1, 0, 7200, 7200}, // held at the high end
        {0, 0, 1, 100000, 0, 28},   // a range given high to low
        {1, 0, 1, 0, 100000, 72},
        {1, 72, -1, 0, 100000, 0},
        {2, 0, 1, 0, 100000, 10},
        {2, 15, -1, 0, 100000, 10},
        {2, 15, 1, 0, 100000, 20},
    };
    for (const Case& c : cases) {
        CMeasureUnit::SpinNotify n{c.pos, c.delta};
        EXPECT_EQ(CMeasureUnit(c.unit).SnapSpinDelta(n, c.low, c.high), c.newPos)
            << "unit " << c.unit << " pos " << c.pos << " delta " << c.delta;
        // The call rewrites iDelta to the distance really moved: 18 from 10 to 28, and 0 when held
        // at an end.
        EXPECT_EQ(n.iDelta, c.newPos - c.pos);
    }
    QSpinBox spin;
    spin.setRange(0, 50);
    // The limits now come from the spin box: a step up from 28 would reach 57 but is held at 50.
    CMeasureUnit::SpinNotify n{28, 1};
    EXPECT_EQ(CMeasureUnit(0).SnapSpinDelta(n, spin), 50);
    EXPECT_EQ(n.iDelta, 22);
}

TEST(MeasureUnit, UserLocaleInfoAndTheProcessUnitFlag)
{
    {
        LocaleScope en("en_US");
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SDECIMAL, QString()), QStringLiteral("."));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_STHOUSAND, QString()), QStringLiteral(","));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SGROUPING, QString()), QStringLiteral("3;0"));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_INEGNUMBER, QString()), QStringLiteral("1"));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_ILZERO, QString()), QStringLiteral("1"));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(0x9999, QStringLiteral("dflt")), QStringLiteral("dflt"));
        EXPECT_EQ(GetLocaleMeasureUnitFlag(), 1);
    }
    {
        LocaleScope de("de_DE");
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SDECIMAL, QString()), QStringLiteral(","));
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_STHOUSAND, QString()), QStringLiteral("."));
        EXPECT_EQ(GetLocaleMeasureUnitFlag(), 0);
    }
    {
        LocaleScope in("en_IN");
        // Three digits in the first group, then twos repeated, as in 12,34,567.
        EXPECT_EQ(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SGROUPING, QString()), QStringLiteral("3;2;0"));
        // Nested in the en_IN scope: it ends first and restores en_IN, then the outer one restores
        // the original.
        LocaleScope gb("en_GB");
        // Britain counts as metric here, although QLocale has a separate imperial system for it.
        EXPECT_EQ(GetLocaleMeasureUnitFlag(), 0);
    }
    // A default-built CMeasureUnit takes its unit from this flag, so a value left behind would
    // change later tests.
    const int old = GetMeasureUnitFlag();
    SetMeasureUnitFlag(1);
    EXPECT_EQ(CMeasureUnit().GetUnit(), 1);
    SetMeasureUnitFlag(0);
    EXPECT_EQ(CMeasureUnit().GetUnit(), 0);
    SetMeasureUnitFlag(old);
}

TEST(ProcessValues, ProgramFolderKeepsATrailingSlash)
{
    const QString old = ProgramFolder();
    SetProgramFolder(QStringLiteral("/opt/cardeno"));
    // The slash is added when absent and not doubled when present.
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/opt/cardeno/"));
    SetProgramFolder(QStringLiteral("/opt/cardeno/"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/opt/cardeno/"));
    SetProgramFolder(old);
}
