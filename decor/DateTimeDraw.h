// The engine behind every date, time and calendar a layout shows: the settings of one date/time
// or calendar object, the date or time to show (the moment of drawing with an optional
// addition, or a stored date and time), its formatting through the resource library's format
// strings (Japanese era years, kanji numerals, full-width digits), and its drawing as a shaped
// text run in the object's frame, turned with the object. Calendars draw month sheets.
// Lengths are layout units, angles whole degrees.
#pragma once

#include "platform/LxTypes.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class CCalendarRuns;
class CLxFontInfo;
class CLxString;
class LxDC;

class CDateTimeDraw {
public:
    // Format ids: resource strings "display name\npattern".
    static constexpr int kDateFirst = 18710, kDateLast = 18736;
    static constexpr int kDateDefault = 18717, kDateShortOS = 18735, kDateLongOS = 18736;
    static constexpr int kTimeFirst = 18899, kTimeLast = 18909;
    static constexpr int kTimeOS = 18899, kTimeDefault = 18903;
    static constexpr int kCalendarFirst = 18301, kCalendarLast = 18305;
    // Units of the addition.
    static constexpr int kMinutes = 18852, kHours = 18853, kDays = 18854, kWeeks = 18855, kMonths = 18856,
                         kYears = 18857;
    // Draw flag: the frame is given in the text's own orientation (inside a text run).
    static constexpr DWORD kFrameInTextOrientation = 0x8000;
    // What a character drawn with an effect charges the text budget where its object is read,
    // besides what its run charges: such a character is drawn as outlines, filled, stroked or
    // offset, each written to a PDF as a path of its own. One core of the release build: 201
    // dates of 10 letters with an outline in frames of 48 points, as many as a layout holds,
    // print in 1.1-1.3 s (5 ms each; 1,000 were stopped by the page's drawing), a sheet of an
    // outlined calendar in 26 ms, where plain ones take 0.3-0.5 ms.
    static constexpr qint64 kEffectCharacterCost = 512;
    // The font effects whose characters are drawn as outlines.
    static bool EffectDrawsOutlines(int effect);

    CDateTimeDraw();
    virtual ~CDateTimeDraw();
    CDateTimeDraw(const CDateTimeDraw&) = default;
    CDateTimeDraw& operator=(const CDateTimeDraw&) = default;

    void CopyFrom(const CDateTimeDraw& other);

    // The date or time to show, formatted by the record's format id.
    void GetDateText(QString& out) const;
    void GetTimeText(QString& out) const;

    void DrawDate(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame) const;
    void DrawTime(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame) const;
    // The month `monthIndex` months after the record's into a calendar cell, its texts taken
    // from `runs` when given (shaped there once). Throws the OLE exception E_FAIL for a year
    // before 1900.
    void DrawMonth(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, int monthIndex, const RECT& cell,
                   CCalendarRuns* runs = nullptr) const;

    // A point turned about the centre of `about` by the record's angle.
    POINT RotatePoint(const RECT& about, POINT point) const;
    // The normalised rectangle spanned by the two corners turned about the centre by the angle,
    // or by 360 minus the angle when `back` is set.
    RECT RotateRect(const RECT& rect, BOOL back) const;
    void ClearDayMarks();

    // A weekday's heading on a month sheet (0 Sunday): the initial for formats 18301-18303,
    // else the short name.
    static QString WeekdayLabel(int format, int weekday);

    // What a month sheet is drawn from.
    struct MonthSheet {
        int year = 0, month = 0;
        int firstColumn = 0;  // weekday column of day 1
        int rows = 0;         // rows of day numbers
        int days = 0;         // days in the month
    };
    // Throws the OLE exception E_FAIL for a year before 1900 or a month outside 1..12.
    MonthSheet GetMonthSheet(int monthIndex) const;

    // The local time now. Tests fix it; an empty function restores the system clock.
    static QDateTime Now();
    static void SetClock(std::function<QDateTime()> clock);

    // ---- Settings, in declaration order -------------------------------------------------
    int mode = 0;  // 0 date, 1 time, 2 calendar
    int format = 0;
    int atPrint = 0;
    int vertical = 0;
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0;
    int firstWeekday = 0;  // "TopWeek", 0 Sunday
    COLORREF festColor = 255;
    COLORREF holiColor = 255;
    int holyCircle = 0;
    int monthHolyday[31] = {};
    int weekHolyday[7] = {};
    int addition = 0;
    int units = kDays;
    int addPeriod = 10;
    int angle = 0;
    int fixedFrame = 1;
    int aspectNormal = 1;
    int horizontalAlignment = 1;
    int verticalAlignment = 1;
    int charSpace = 0;
    int calendarPeriod = 1;
    int calendarAlign = 0;
    int calendarRow = 1;

private:
    QDateTime DateToShow() const;
    QDateTime TimeToShow() const;
    void DrawTextInFrame(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame, QString text) const;
    void DrawFrameOut(LxDC* pDC, CLxString& run, DWORD drawFlags, const RECT& frame) const;
    // One text of a month sheet, in the clip of its cell: false when its size draws nothing.
    bool DrawTextElement(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const QString& text, int charWidth, int size,
                         POINT origin, const RECT& cell, CCalendarRuns* runs) const;
    // The frame-out effect's frame of a month sheet's cell.
    static void DrawCellFrame(LxDC* pDC, DWORD drawFlags, const RECT& turnedCell, COLORREF textColor);
};

// A date-time value is a wall-clock moment without a time zone (Qt::UTC stands for "none");
// an invalid QDateTime is the invalid value. Each formats by a format id; invalid values give
// an empty text.
QString FormatDateText(const QDateTime& value, int formatId);
QString FormatTimeText(const QDateTime& value, int formatId);
// "%w2" becomes the Japanese era name and year of the value. True when anything changed.
bool ReplaceEraYear(QString& text, const QDateTime& value);
// ASCII digits become kanji numerals. True when the text changed.
bool ToKanjiDigits(QString& text);
void ToFullWidthDigits(QString& text);
