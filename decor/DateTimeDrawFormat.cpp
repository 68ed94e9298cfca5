// The date or time a date/time object shows and its formatting.
#include "decor/DateTimeDraw.h"

#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"

#include <algorithm>
#include <ctime>

namespace {

// Picks the moment an object shows and turns it into text. A stored moment is built from the
// record's fields; one taken at drawing comes from the clock, with the addition applied. Either
// travels as a QDateTime, and an invalid one carries an impossible date or an out-of-range result
// on to the formatters, which answer it with an empty text. The formatters load a pattern by
// format id, run it through strftime, and adjust era years, digits or AM/PM for particular ids.
constexpr int kAmString = 18951, kPmString = 18952;

std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Under Qt::UTC a day has 86400 seconds and no hour is skipped, so adding a span never meets a
// daylight-saving jump.
QDateTime WallClock(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

// An automation date holds the years 100 to 9999.
QDateTime MakeValue(int y, int m, int d, int h = 0, int min = 0)
{
    const QDate date(y, m, d);
    const QTime time(h, min, 0);
    // An hour of -1, which the constructor stores when the clock gives no valid time, ends here as
    // an invalid value.
    if (y < 100 || y > 9999 || !date.isValid() || !time.isValid())
        return QDateTime();
    return WallClock(date, time);
}

// The day of the month lowered until the date exists (31 January + 1 month: end of February).
QDateTime MakeValueLoweringDay(int y, int m, int d, int h, int min)
{
    if (y < 100 || y > 9999 || m < 1 || m > 12)
        return QDateTime();
    // 31 February 2023 steps through 30 and 29 to 28. The month is checked first because no day
    // would make a wrong one valid.
    while (d > 1 && !QDate(y, m, d).isValid())
        --d;
    return MakeValue(y, m, d, h, min);
}

// A span of days added the way the automation date adds it: as a fraction of a day, which the
// conversion back rounds to the second.
QDateTime AddDays(const QDateTime& value, double days)
{
    if (!value.isValid())
        return value;
    // 90 minutes arrive as 0.0625 days and become 5400 seconds. Rounding absorbs the error of
    // fractions such as 1/1440, which truncation could turn into a second too few.
    const QDateTime result = value.addSecs(qint64(std::llround(days * 86400.0)));
    if (result.date().year() < 100 || result.date().year() > 9999)
        return QDateTime();
    return result;
}

// The pattern part of a format string: the text after the first line feed.
QString PatternOf(const QString& text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? text : text.mid(lf + 1);
}

std::tm DateRecord(const QDateTime& value)
{
    std::tm t{};
    t.tm_year = value.date().year() - 1900;
    t.tm_mon = value.date().month() - 1;
    t.tm_mday = value.date().day();
    return t;
}

QString Digits(int number) { return QString::number(number); }

}  // namespace

QDateTime CDateTimeDraw::Now()
{
    if (Clock())
        return Clock()();
    const QDateTime now = QDateTime::currentDateTime();
    return WallClock(now.date(), now.time());
}

void CDateTimeDraw::SetClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

CDateTimeDraw::CDateTimeDraw()
{
    const QDateTime now = Now();
    year = now.date().year();
    month = now.date().month();
    day = now.date().day();
    if (now.time().isValid()) {
        hour = now.time().hour();
        minute = now.time().minute();
    } else {
        hour = minute = -1;
    }
}

CDateTimeDraw::~CDateTimeDraw() = default;

void CDateTimeDraw::CopyFrom(const CDateTimeDraw& other) { *this = other; }

// Clears the marks on days of the month only; the weekday marks in weekHolyday stay.
void CDateTimeDraw::ClearDayMarks() { std::fill(std::begin(monthHolyday), std::end(monthHolyday), 0); }

QDateTime CDateTimeDraw::DateToShow() const
{
    // A stored date ignores the addition.
    if (!atPrint)
        return MakeValue(year, month, day);
    QDateTime now = Now();
    if (!addition)
        return now;
    const int n = addPeriod;
    const QDate today = now.date();
    const QTime time(now.time().hour(), now.time().minute(), 0);
    switch (units) {
    case kMinutes:
        // Minutes and hours matter to a date too: 23:30 plus 60 minutes is the next day.
        return AddDays(now, n / 1440.0);
    case kHours:
        return AddDays(now, n / 24.0);
    case kWeeks:
        return AddDays(now, 7.0 * n);
    case kMonths: {
        // Integer division and remainder truncate toward zero.
        const int m = today.month() + n;
        // November plus 3 gives m = 14: one year on, and 13 % 12 + 1 = 2 is February. March minus
        // 5 gives m = -2: -14 / 12 takes one year off, and -2 % 12 + 12 = 10 is October.
        int y = today.year();
        int newMonth;
        if (m < 1) {
            y += (m - 12) / 12;
            newMonth = m % 12 + 12;
        } else {
            y += (m - 1) / 12;
            newMonth = (m - 1) % 12 + 1;
        }
        return MakeValueLoweringDay(y, newMonth, today.day(), time.hour(), time.minute());
    }
    case kYears: {
        // A year out of range is held at the limit here, while months running past year 9999 give
        // an invalid value and an empty text.
        const int y = std::clamp(today.year() + n, 1900, 9999);
        return MakeValueLoweringDay(y, today.month(), today.day(), time.hour(), time.minute());
    }
    case kDays:
    default:
        return AddDays(now, double(n));
    }
}

QDateTime CDateTimeDraw::TimeToShow() const
{
    // The date only carries the hour and minute: the time formats read nothing but the time.
    if (!atPrint)
        return MakeValue(1991, 3, 20, hour, minute);
    const QDateTime now = Now();
    if (!addition)
        return now;
    // Any unit but hours counts as minutes here. 23:30 plus 2 hours shows 01:30, as the changed
    // date is not read.
    return AddDays(now, units == kHours ? addPeriod / 24.0 : addPeriod / 1440.0);
}

void CDateTimeDraw::GetDateText(QString& out) const { out = FormatDateText(DateToShow(), format); }

void CDateTimeDraw::GetTimeText(QString& out) const { out = FormatTimeText(TimeToShow(), format); }

QString FormatDateText(const QDateTime& value, int formatId)
{
    if (formatId == CDateTimeDraw::kDateShortOS || formatId == CDateTimeDraw::kDateLongOS) {
        if (!value.isValid())
            return QString();
        return formatId == CDateTimeDraw::kDateShortOS ? LxLocale::ShortDate(value.date())
                                                       : LxLocale::LongDate(value.date());
    }
    if (!value.isValid())
        return QString();
    QString text;
    // An id without a string takes the default's pattern, but formatId is kept, so the checks
    // below still follow the requested id.
    if (!LxResourceStrings::LoadString(UINT(formatId), text))
        LxResourceStrings::LoadString(UINT(CDateTimeDraw::kDateDefault), text);
    // This must come before strftime, which would read %w2 as the weekday number followed by a 2.
    if (formatId == 18715)
        ReplaceEraYear(text, value);
    const QString pattern = PatternOf(text);
    // Multi-byte systems and right-to-left languages print the fixed patterns in the "C"
    // locale: their own month names do not suit these patterns.
    const bool fixedPattern = (formatId >= 18717 && formatId <= 18734) || (formatId >= 18760 && formatId <= 18790);
    const bool cLocale =
        fixedPattern && (LxLocale::IsMultiByteAnsiCodePage() || LxLocale::IsUserLanguageArabicHebrewPersian());
    QString result = LxLocale::Strftime(pattern, DateRecord(value), cLocale, int(pattern.size()) + 50);
    if (formatId >= 18712 && formatId <= 18714)
        ToKanjiDigits(result);
    return result;
}

QString FormatTimeText(const QDateTime& value, int formatId)
{
    if (formatId == CDateTimeDraw::kTimeOS) {
        if (!value.isValid())
            return QString();
        return LxLocale::TimeWithoutSeconds(value.time());
    }
    if (!value.isValid())
        return QString();
    QString text;
    if (!LxResourceStrings::LoadString(UINT(formatId), text)) {
        // The id changes along with the pattern, so the locale rule for 18903 below covers the
        // fallback too.
        formatId = CDateTimeDraw::kTimeDefault;
        LxResourceStrings::LoadString(UINT(formatId), text);
    }
    const QString pattern = PatternOf(text);
    std::tm t{};
    t.tm_hour = value.time().hour();
    t.tm_min = value.time().minute();
    bool cLocale = false;
    // Without designators in the user's locale a %p would print nothing; the "C" locale supplies
    // AM and PM.
    if (formatId == 18903 || formatId == 18908 || formatId == 18909)
        cLocale = LxLocale::IsMultiByteAnsiCodePage() || LxLocale::IsUserLanguageArabicHebrewPersian()
                  || LxLocale::AmDesignator().isEmpty() || LxLocale::PmDesignator().isEmpty();
    QString result = LxLocale::Strftime(pattern, t, cLocale, int(pattern.size()) + 50);
    if (formatId == 18900 || formatId == 18906) {
        // Only a leading AM or PM is exchanged for the resource's word; it stays when that string
        // is empty.
        const bool am = result.startsWith(QLatin1String("AM"));
        if (am || result.startsWith(QLatin1String("PM"))) {
            const QString designator = LxResourceStrings::LoadString(UINT(am ? kAmString : kPmString));
            if (!designator.isEmpty())
                result.replace(0, 2, designator);
        }
    }
    return result;
}

bool ReplaceEraYear(QString& text, const QDateTime& value)
{
    static const QLatin1String kMark("%w2");
    if (!text.contains(kMark))
        return false;
    struct Era {
        QDate first;
        const char16_t* name;
    };
    // Newest first; the first era that has begun on or before the value names it.
    static const Era kEras[] = {
        {QDate(2019, 5, 1), u"令和"},
        {QDate(1989, 1, 8), u"平成"},
        {QDate(1926, 12, 25), u"昭和"},
        {QDate(1912, 7, 30), u"大正"},
        {QDate(1868, 10, 23), u"明治"},
    };
    const QDate date = value.date();
    const int y = date.year();
    QString replacement = Digits(y);
    for (const Era& era : kEras) {
        // 30 April 2019 is still 平成31 (2019 - 1989 + 1), while 1 May 2019 is 令和1. A date before
        // the oldest entry keeps its plain year.
        if (date >= era.first) {
            // The first year of an era is written 1.
            replacement = QString::fromUtf16(era.name) + Digits(y - era.first.year() + 1);
            break;
        }
    }
    text.replace(kMark, replacement);
    return true;
}

// The first run of digits, taken as the year, is written digit by digit; later runs are read as
// numbers up to 99. 1991年03月20日 becomes 一九九一年三月二十日, and a later 12 becomes 十二. Later runs must not
// exceed two digits, since a ten is written after each inner digit.
bool ToKanjiDigits(QString& text)
{
    static const char16_t kNumerals[] = u"〇一二三四五六七八九";
    constexpr char16_t kTen = u'十';
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString out;
    out.reserve(text.size() * 2);
    bool firstRun = true;
    for (qsizetype i = 0; i < text.size();) {
        if (!isDigit(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isDigit(text.at(end)))
            ++end;
        for (qsizetype k = i; k < end; ++k) {
            const int digit = text.at(k).unicode() - '0';
            if (firstRun) {
                out += QChar(kNumerals[digit]);
            } else if (k + 1 < end) {
                // A leading zero (a zero-padded month or day) is not spoken.
                if (digit == 0 && k == i)
                    continue;
                if (digit != 1)
                    out += QChar(kNumerals[digit]);
                out += QChar(kTen);
            } else if (digit != 0) {
                out += QChar(kNumerals[digit]);
            }
        }
        firstRun = false;
        i = end;
    }
    if (out == text)
        return false;
    text = out;
    return true;
}

void ToFullWidthDigits(QString& text)
{
    for (QChar& c : text) {
        // Full-width digits follow each other from U+FF10, so 5 becomes U+FF15 and the text keeps
        // its length.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(char16_t(0xFF10 + (c.unicode() - '0')));
    }
}
