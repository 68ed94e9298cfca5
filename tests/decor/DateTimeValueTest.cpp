/*
 * Tests the date/time record by itself, without a layout object around it: the text it yields for
 * stored and printing-time values, month sheet arithmetic, rotation about a frame's centre, and
 * copying. A new record takes its fields from the clock, and with atPrint set the clock is
 * consulted in place of the stored date. The tests therefore fix the time first, then create a
 * record, set its fields and ask for one result. Tables hold the cases where calendars are
 * awkward: month ends, leap years, crossing midnight and the lower limit of 1900.
 */
#include "DecorTestSupport.h"

#include "platform/OleException.h"
#include "text/LxFontInfo.h"

#include <climits>

namespace {

TEST_F(DateTimeTest, NewRecordTakesTheClock)
{
    // Nothing is assigned, so the date and time come from the fixture's clock and the other values
    // are the record's own defaults.
    const CDateTimeDraw draw;
    EXPECT_EQ(draw.year, 2008);
    EXPECT_EQ(draw.month, 1);
    EXPECT_EQ(draw.day, 31);
    EXPECT_EQ(draw.hour, 10);
    EXPECT_EQ(draw.minute, 20);
    EXPECT_EQ(draw.units, CDateTimeDraw::kDays);
    EXPECT_EQ(draw.addPeriod, 10);
    EXPECT_EQ(draw.holiColor, 255u);
    EXPECT_EQ(draw.fixedFrame, 1);
    EXPECT_EQ(draw.horizontalAlignment, 1);
}

TEST_F(DateTimeTest, StoredDateAndTime)
{
    CDateTimeDraw draw;
    draw.year = 1999, draw.month = 12, draw.day = 31;
    draw.hour = 23, draw.minute = 5;
    draw.format = 18725;
    QString text;
    draw.GetDateText(text);
    EXPECT_EQ(text, QStringLiteral("1999-12-31"));
    // The same record serves both calls, but the format must be changed first: date ids go with
    // GetDateText and time ids with GetTimeText. This id uses a 12-hour clock, so 23:05 reads
    // 11:05 PM.
    draw.format = 18903;
    draw.GetTimeText(text);
    EXPECT_EQ(text, QStringLiteral("11:05 PM"));
}

struct AdditionCase {
    QDate today;
    int units;
    int amount;
    const char* expected;  // y4/m2/d2
};

// The moment of printing with an addition; the clock stands at 10:20:30.
TEST_F(DateTimeTest, DateAtPrintWithAddition)
{
    // Month and year steps keep the day where they can and otherwise fall back to the last day of
    // the target month. From 2008-12-31, 14 months lead to February 2010, so 31 becomes 28. Going
    // back 200 years would reach 1808; it is held at 1900, which was not a leap year, so the 29th
    // becomes the 28th. Hours and minutes change the date only by crossing midnight: 10:20:30 less
    // 620 minutes is 00:00:30, and one minute more falls on the day before.
    const AdditionCase cases[] = {
        {QDate(2008, 1, 31), CDateTimeDraw::kMonths, 1, "2008/02/29"},   // leap year
        {QDate(2007, 1, 31), CDateTimeDraw::kMonths, 1, "2007/02/28"},
        {QDate(2008, 3, 31), CDateTimeDraw::kMonths, 1, "2008/04/30"},
        {QDate(2008, 1, 15), CDateTimeDraw::kMonths, -1, "2007/12/15"},
        {QDate(2008, 1, 15), CDateTimeDraw::kMonths, -12, "2007/01/15"},
        {QDate(2008, 1, 15), CDateTimeDraw::kMonths, -13, "2006/12/15"},
        {QDate(2008, 1, 31), CDateTimeDraw::kMonths, 11, "2008/12/31"},
        {QDate(2008, 1, 31), CDateTimeDraw::kMonths, 12, "2009/01/31"},
        {QDate(2008, 12, 31), CDateTimeDraw::kMonths, 14, "2010/02/28"},
        {QDate(2008, 2, 29), CDateTimeDraw::kYears, 1, "2009/02/28"},
        {QDate(2008, 2, 29), CDateTimeDraw::kYears, 4, "2012/02/29"},
        {QDate(2008, 2, 29), CDateTimeDraw::kYears, -200, "1900/02/28"},  // held to 1900
        {QDate(2008, 1, 31), CDateTimeDraw::kDays, 10, "2008/02/10"},
        {QDate(2008, 1, 31), CDateTimeDraw::kDays, -31, "2007/12/31"},
        {QDate(2008, 1, 31), CDateTimeDraw::kWeeks, 1, "2008/02/07"},
        {QDate(2008, 1, 31), CDateTimeDraw::kHours, 13, "2008/01/31"},    // 23:20
        {QDate(2008, 1, 31), CDateTimeDraw::kHours, 14, "2008/02/01"},    // 00:20
        {QDate(2008, 1, 31), CDateTimeDraw::kMinutes, -620, "2008/01/31"},  // 00:00:30
        {QDate(2008, 1, 31), CDateTimeDraw::kMinutes, -621, "2008/01/30"},  // 23:59:30
    };
    for (const AdditionCase& c : cases) {
        // The clock must be moved before the record is used, because atPrint takes today's date
        // from it.
        SetNow(c.today, QTime(10, 20, 30));
        CDateTimeDraw draw;
        draw.format = 18717;
        draw.atPrint = 1;
        draw.addition = 1;
        draw.units = c.units;
        draw.addPeriod = c.amount;
        QString text;
        draw.GetDateText(text);
        EXPECT_EQ(text, QLatin1String(c.expected))
            << qPrintable(c.today.toString(Qt::ISODate)) << " units " << c.units << " amount " << c.amount;
    }

    // Without the addition the stored date is ignored and today shows.
    SetNow(QDate(2008, 1, 31), QTime(10, 20, 30));
    CDateTimeDraw draw;
    // Only the year differs from the clock, so using the stored date by mistake would show
    // 1999/01/31.
    draw.year = 1999;
    draw.format = 18717;
    draw.atPrint = 1;
    QString text;
    draw.GetDateText(text);
    EXPECT_EQ(text, QStringLiteral("2008/01/31"));
}

// A time adds hours in hours and minutes for every other unit.
TEST_F(DateTimeTest, TimeAtPrintWithAddition)
{
    // The amount is 10 throughout. Ten days or ten months still move 10:20 only to 10:30, while
    // ten hours give 20:20.
    const std::pair<int, const char*> cases[] = {
        {CDateTimeDraw::kDays, "10:30"},   {CDateTimeDraw::kMinutes, "10:30"}, {CDateTimeDraw::kMonths, "10:30"},
        {CDateTimeDraw::kHours, "20:20"},
    };
    for (const auto& [units, expected] : cases) {
        CDateTimeDraw draw;
        draw.format = 18904;
        draw.atPrint = 1;
        draw.addition = 1;
        draw.units = units;
        draw.addPeriod = 10;
        QString text;
        draw.GetTimeText(text);
        EXPECT_EQ(text, QLatin1String(expected)) << units;
    }
    CDateTimeDraw draw;
    draw.format = 18904;
    draw.atPrint = 1;
    draw.addition = 1;
    draw.units = CDateTimeDraw::kHours;
    // Going back 11 hours from 10:20 passes midnight; the time wraps to 23:20 and does not stop at
    // zero.
    draw.addPeriod = -11;
    QString text;
    draw.GetTimeText(text);
    EXPECT_EQ(text, QStringLiteral("23:20"));
}

TEST_F(DateTimeTest, MonthSheets)
{
    // The first four values are the input; the other five are the sheet expected from it.
    struct SheetCase {
        int year, month, firstWeekday, index;
        int sheetYear, sheetMonth, firstColumn, rows, days;
    };
    // The row count is the first column plus the days, divided by 7 and rounded up: 0 + 28 gives
    // 4, 6 + 28 gives 5 and 6 + 31 gives 6. Starting the week one day later moves 1 February 2009
    // from column 0 to column 6. The index counts months onward, so 11 from March 2008 is February
    // 2009. The last case starts in 1899 but its sheet is January 1900, which is accepted: the
    // limit applies to the sheet shown.
    const SheetCase cases[] = {
        {2009, 2, 0, 0, 2009, 2, 0, 4, 28},   // February starting on the first weekday: 4 rows
        {2009, 2, 1, 0, 2009, 2, 6, 5, 28},
        {2008, 2, 0, 0, 2008, 2, 5, 5, 29},   // leap February from Friday
        {2010, 5, 0, 0, 2010, 5, 6, 6, 31},   // Saturday the first: 6 rows
        {2008, 3, 0, 11, 2009, 2, 0, 4, 28},
        {2008, 12, 0, 1, 2009, 1, 4, 5, 31},
        {1899, 12, 0, 1, 1900, 1, 1, 5, 31},
    };
    for (const SheetCase& c : cases) {
        CDateTimeDraw draw;
        draw.year = c.year, draw.month = c.month, draw.firstWeekday = c.firstWeekday;
        const CDateTimeDraw::MonthSheet sheet = draw.GetMonthSheet(c.index);
        EXPECT_EQ(sheet.year, c.sheetYear) << c.year << "-" << c.month << "+" << c.index;
        EXPECT_EQ(sheet.month, c.sheetMonth) << c.year << "-" << c.month << "+" << c.index;
        EXPECT_EQ(sheet.firstColumn, c.firstColumn) << c.year << "-" << c.month << "+" << c.index;
        EXPECT_EQ(sheet.rows, c.rows) << c.year << "-" << c.month << "+" << c.index;
        EXPECT_EQ(sheet.days, c.days) << c.year << "-" << c.month << "+" << c.index;
    }
}

TEST_F(DateTimeTest, MonthSheetBefore1900Throws)
{
    CDateTimeDraw draw;
    draw.year = 1899, draw.month = 12;
    // The exception is caught by hand because its code is checked too; 0x80004005 is the standard
    // E_FAIL.
    try {
        draw.GetMonthSheet(0);
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(uint32_t(e.m_sc), 0x80004005u);
    }
    // Month 0 is refused even in 2000. It is not carried back to December 1999, which would lie
    // within the allowed years.
    draw.year = 2000, draw.month = 0;
    EXPECT_THROW(draw.GetMonthSheet(0), COleException);
    // Damaged values throw rather than overflow (the sanitizers would report it).
    draw.month = INT_MIN;
    EXPECT_THROW(draw.GetMonthSheet(0), COleException);
    // Adding the sheet index 11 to INT_MAX would overflow a signed integer, so the range has to be
    // checked before the addition.
    draw.month = INT_MAX, draw.year = INT_MAX;
    EXPECT_THROW(draw.GetMonthSheet(11), COleException);
    CLxFontInfo font;
    draw.month = 1;
    draw.year = 1800;
    // The device context is null, so the exception has to be raised before anything is drawn.
    EXPECT_THROW(draw.DrawMonth(nullptr, font, 0, 0, RECT(0, 0, 100, 100)), COleException);
}

TEST_F(DateTimeTest, RotationHelpers)
{
    CDateTimeDraw draw;
    const RECT frame(0, 0, 200, 100);
    draw.angle = 90;
    // The point turns about the frame's centre (100, 50): its offset (100, 0) becomes (0, 100) at
    // 90 degrees and (0, -100) at 270. The centre itself stays put.
    EXPECT_EQ(draw.RotatePoint(frame, POINT(200, 50)), POINT(100, 150));
    EXPECT_EQ(draw.RotatePoint(frame, POINT(100, 50)), POINT(100, 50));
    // The 200 x 100 frame becomes 100 x 200 around the same centre, so its top goes negative.
    // Turning the other way gives the same rectangle, hence the equal result for TRUE.
    EXPECT_EQ(draw.RotateRect(frame, FALSE), RECT(50, -50, 150, 150));
    EXPECT_EQ(draw.RotateRect(frame, TRUE), RECT(50, -50, 150, 150));
    draw.angle = 180;
    EXPECT_EQ(draw.RotatePoint(frame, POINT(0, 0)), POINT(200, 100));
    EXPECT_EQ(draw.RotateRect(frame, FALSE), frame);
    // A quarter turn and back gives the frame again.
    draw.angle = 270;
    const RECT turned = draw.RotateRect(frame, FALSE);
    EXPECT_EQ(draw.RotateRect(turned, TRUE), frame);
    EXPECT_EQ(draw.RotatePoint(frame, POINT(200, 50)), POINT(100, -50));
}

TEST_F(DateTimeTest, CopyAndClearDayMarks)
{
    CDateTimeDraw source;
    // Marks are set at index 30, the 31st day, and at index 6, the seventh weekday, so a copy that
    // stopped short of the ends would be noticed.
    source.mode = 2, source.format = 18305, source.monthHolyday[30] = 1, source.weekHolyday[6] = 1;
    source.calendarRow = 7, source.angle = 270, source.festColor = 0x00FF00;
    CDateTimeDraw copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.format, 18305);
    EXPECT_EQ(copy.monthHolyday[30], 1);
    EXPECT_EQ(copy.weekHolyday[6], 1);
    EXPECT_EQ(copy.calendarRow, 7);
    EXPECT_EQ(copy.angle, 270);
    EXPECT_EQ(copy.festColor, 0x00FF00u);
    copy.ClearDayMarks();
    EXPECT_EQ(copy.monthHolyday[30], 0);
    // Only the marks for days of the month are cleared; the weekday marks stay.
    EXPECT_EQ(copy.weekHolyday[6], 1);
}

}  // namespace
