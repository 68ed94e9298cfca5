// Month sheets of a calendar: the month number, the weekday names, the day numbers and the
// year, laid out by fixed proportions of the sheet.
#include "decor/DateTimeDraw.h"

#include "decor/CalendarRuns.h"
#include "layout/LxObjCodes.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"
#include "platform/OleException.h"
#include "text/LxFontInfo.h"
#include "text/LxString.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr int32_t kEFail = int32_t(0x80004005u);
constexpr int kLongWeekdayNames = 18791, kShortWeekdayNames = 18798;

// Month sheets laid out by any thread.
LxWorkProbe s_sheetsLaidOut("CDateTimeDraw.SheetsLaidOut");

// The day numbers of every sheet, made once.
const QString& DayNumber(int day)
{
    static const std::array<QString, 32> numbers = [] {
        std::array<QString, 32> made;
        for (int d = 0; d < 32; ++d)
            made[size_t(d)] = QString::number(d);
        return made;
    }();
    return numbers[size_t(std::clamp(day, 0, 31))];
}

// Sunday 0 to Saturday 6.
int WeekdayOf(const QDate& date) { return date.dayOfWeek() % 7; }

}  // namespace

CDateTimeDraw::MonthSheet CDateTimeDraw::GetMonthSheet(int monthIndex) const
{
    // Wide: a damaged month or year must not overflow on its way to the range check.
    const int64_t k = int64_t(monthIndex) + month - 1;
    const int64_t y = year + k / 12;
    if (k < 0 || y < 1900 || y > std::numeric_limits<int>::max())
        throw COleException(kEFail);
    MonthSheet sheet;
    sheet.year = int(y);
    sheet.month = int(k % 12) + 1;
    const QDate first(sheet.year, sheet.month, 1);
    if (!first.isValid())
        throw COleException(kEFail);
    sheet.days = first.daysInMonth();
    sheet.firstColumn = ((WeekdayOf(first) - firstWeekday) % 7 + 7) % 7;
    sheet.rows = 1 + (sheet.firstColumn + sheet.days - 1) / 7;
    return sheet;
}

QString CDateTimeDraw::WeekdayLabel(int format, int weekday)
{
    if (format >= 18301 && format <= 18303) {
        // The long names may start with blanks: the initial is the first character after them.
        return LxResourceStrings::LoadString(UINT(kLongWeekdayNames + weekday)).trimmed().left(1);
    }
    return LxResourceStrings::LoadString(UINT(kShortWeekdayNames + weekday));
}

void CDateTimeDraw::DrawMonth(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, int monthIndex, const RECT& cell,
                              CCalendarRuns* runs) const
{
    const MonthSheet sheet = GetMonthSheet(monthIndex);
    const bool format2 = format == 18302 || format == 18305;
    // Each text of the sheet is set up (clip, font, place) however little of it shows: the
    // page counts it as a drawing call, and a page that stopped takes no more sheets.
    const int texts = 2 + (format2 ? 7 : sheet.days) + sheet.days;
    if (!pDC || !pDC->CountDeviceItems(texts))
        return;
    s_sheetsLaidOut.Add();
    const RECT upright = RotateRect(cell, TRUE);
    const int L = upright.left, T = upright.top, B = upright.bottom;
    const int W = upright.Width(), H = upright.Height();
    const COLORREF ownColor = font.textColor;
    const int N = sheet.days, r = sheet.rows, s = sheet.firstColumn;
    const int weekdayOfFirst = WeekdayOf(QDate(sheet.year, sheet.month, 1));

    // Every text of the sheet is clipped to the cell turned with the object: the clip is set
    // once for them all.
    const RECT turnedCell = RotateRect(upright, FALSE);
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(turnedCell);
    std::optional<COLORREF> lastDrawn;
    auto draw = [&](const QString& text, int charWidth, int size, int x, int y, COLORREF color) {
        // A page that stopped drawing takes nothing more: the rest of the sheet is not made.
        if (pDC->Stopped())
            return;
        font.textColor = color;
        if (DrawTextElement(pDC, font, drawFlags, text, charWidth, size, POINT(x, y), upright, runs))
            lastDrawn = color;
    };

    // The month number.
    {
        const double c[4] = {format2 ? 0.076 : 0.01, format2 ? 0.65 : 0.6, format2 ? 0.14 : 0.02, format2 ? 0.57 : 0.52};
        draw(DayNumber(sheet.month), int(W * c[0]), int(H * c[1]), L + int(W * c[2]), T + int(H * c[3]), ownColor);
    }

    // The weekday names, each loaded once for the sheet.
    QString weekdayNames[7];
    auto weekdayName = [&](int weekday) -> const QString& {
        QString& name = weekdayNames[weekday];
        if (name.isNull())
            name = WeekdayLabel(format, weekday);
        return name;
    };
    if (format2) {
        const int rowHeight = H / (r + 1);
        for (int j = 0; j < 7; ++j)
            draw(weekdayName((j + firstWeekday) % 7), int(W * 0.019), rowHeight, L + int(W * 0.1 * j + W * 0.333),
                 T + rowHeight, ownColor);
    } else {
        const int dayWidth = W / N;
        for (int j = 0; j < N; ++j)
            draw(weekdayName((s + j + firstWeekday) % 7), dayWidth / 5, int(H * 0.4),
                 L + int(dayWidth * 0.96 * j + W * 0.05), T + int(H * 0.5), ownColor);
    }

    // The day numbers; marked weekdays in the holiday colour.
    auto dayColor = [&](int day) {
        const int weekday = (weekdayOfFirst + day - 1) % 7;
        return (weekHolyday[weekday] && !(drawFlags & LxDraw::MonoMask)) ? holiColor : ownColor;
    };
    if (format2) {
        const int rowHeight = H / (r + 1);
        int column = s, row = 2;
        for (int d = 1; d <= N; ++d) {
            draw(DayNumber(d), int(W * 0.0285), int(0.9 * rowHeight), L + int(W * 0.1 * column + W * 0.333),
                 T + int(0.95 * row * rowHeight), dayColor(d));
            if (++column % 7 == 0) {
                ++row;
                column = 0;
            }
        }
    } else {
        const int dayWidth = W / N;
        for (int j = 0; j < N; ++j)
            draw(DayNumber(j + 1), int(dayWidth / 3.5), int(H * 0.35), L + int(dayWidth * 0.96 * j + W * 0.05),
                 B - int(H * 0.1), dayColor(j + 1));
    }

    // The year.
    {
        const double u[4] = {format2 ? 0.043 : 0.0063, format2 ? 0.3 : 0.4, format2 ? 0.162 : 0.023, format2 ? 0.06 : 0.08};
        draw(QString::number(sheet.year), int(W * u[0]), int(H * u[1]), L + int(W * u[2]), B - int(H * u[3]), ownColor);
    }
    // The frame-out effect frames the cell for each text it draws, all alike: the last one's
    // frame is the one that shows, drawn once.
    if (lastDrawn && font.effect == LxFontEffect::FrameOut && !pDC->Stopped())
        DrawCellFrame(pDC, drawFlags, turnedCell, *lastDrawn);
    pDC->RestoreDC(saved);
    font.textColor = ownColor;
}

void CDateTimeDraw::DrawCellFrame(LxDC* pDC, DWORD drawFlags, const RECT& turnedCell, COLORREF textColor)
{
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : textColor;
    pDC->SelectPen(LxPen(PS_SOLID, 1, color));
    pDC->SelectBrush(LxBrush::Null());
    pDC->Rectangle(turnedCell);
}

bool CDateTimeDraw::DrawTextElement(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const QString& text, int charWidth,
                                    int size, POINT origin, const RECT& cell, CCalendarRuns* runs) const
{
    if (size == 0)
        return false;
    CLxFontInfo runFont = font;
    runFont.SetSize(size);
    runFont.logFont.lfWidth = charWidth;
    // A run of its own without kept runs; a kept one was shaped when it was made, and shaping
    // it again finds the glyphs it kept.
    std::optional<CLxString> own;
    CLxString& run = runs ? runs->Run(runFont, text) : own.emplace(runFont);
    if (!runs)
        run.SetString(text);
    run.textAlign = 30;
    run.Shape(pDC);
    const POINT turned = RotatePoint(cell, origin);
    run.penX = turned.x;
    run.penY = turned.y;
    // Reduced before scaling: a damaged file may hold any angle.
    run.angle = ((angle % 360) * 10 + 3600) % 3600;
    run.Draw(pDC, drawFlags);
    font = run.fontInfo;
    return true;
}
