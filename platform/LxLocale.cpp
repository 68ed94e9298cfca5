/*
 * Expands strftime patterns against a std::tm and formats dates, times and currency decimals by
 * locale. Strftime picks the names to use, the C ones or the user's, and hands them to Expand,
 * which appends to one output text directive by directive; in the C locale a composite directive
 * sends a fixed pattern through Expand again. Whatever needs the user's locale asks User() each
 * time, so a changed locale name takes effect at the next call.
 */
#include "platform/LxLocale.h"

#include "platform/LxCodePage.h"

#include <QDateTime>

#include <unicode/ucurr.h>

namespace {

// The one name shared by the whole process; while it is empty, User() falls back to the system's
// locale.
QString& UserLocaleName()
{
    static QString name;
    return name;
}

const char* const kCDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kCMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

// The names and formats one strftime call uses.
struct Names {
    bool c = true;
    QLocale locale = QLocale::c();

    QString Day(int wday, bool full) const
    {
        // C++ remainders keep the sign of the dividend, so 7 is added before the second remainder
        // to keep the index inside the table: -1 gives 6, Saturday, and 7 gives 0, Sunday.
        wday = ((wday % 7) + 7) % 7;
        if (c) {
            const QString name = QString::fromLatin1(kCDays[wday]);
            return full ? name : name.left(3);
        }
        // Qt counts days from 1 for Monday to 7 for Sunday, while tm_wday has Sunday as 0, so only
        // Sunday needs mapping.
        return locale.dayName(wday == 0 ? 7 : wday, full ? QLocale::LongFormat : QLocale::ShortFormat);
    }
    QString Month(int mon, bool full) const
    {
        mon = ((mon % 12) + 12) % 12;
        if (c) {
            const QString name = QString::fromLatin1(kCMonths[mon]);
            return full ? name : name.left(3);
        }
        // Qt months start at 1, tm_mon at 0.
        return locale.monthName(mon + 1, full ? QLocale::LongFormat : QLocale::ShortFormat);
    }
    QString AmPm(int hour) const
    {
        if (c)
            return hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        return hour < 12 ? locale.amText() : locale.pmText();
    }
};

// Pads with zeros on the left up to the given width, or not at all when dropZeros is set: 5 with
// two digits is "05" or "5". A longer number is never cut.
QString Number(int value, int digits, bool dropZeros)
{
    return dropZeros ? QString::number(value) : QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QDate DateOf(const std::tm& t) { return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }
QTime TimeOf(const std::tm& t) { return QTime(t.tm_hour, t.tm_min, t.tm_sec); }

// The locale's time format with seconds, as "%X" shows it.
QString TimeWithSecondsFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        // The seconds go right after the minutes so that an AM/PM mark stays last: "h:mm AP"
        // becomes "h:mm:ss AP". A format without "mm" is left as it is.
        const qsizetype m = format.lastIndexOf(QLatin1String("mm"));
        if (m >= 0)
            format.insert(m + 2, QLatin1String(":ss"));
    }
    return format;
}

// Declared ahead because ExpandC and Expand call each other.
bool Expand(const QString& pattern, const std::tm& t, const Names& names, QString& out);

QString ExpandC(const char* pattern, const std::tm& t, const Names& names)
{
    QString out;
    Expand(QString::fromLatin1(pattern), t, names, out);
    return out;
}

// Appends the expanded pattern to out and returns false at the first bad directive. What was
// appended before that stays in out, so the caller has to discard it.
bool Expand(const QString& pattern, const std::tm& t, const Names& names, QString& out)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern.at(i);
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        // A pattern that ends in a bare "%" or "%#" has no directive to expand and fails as a
        // whole.
        if (++i >= pattern.size())
            return false;
        bool alt = false;
        if (pattern.at(i) == QLatin1Char('#')) {
            alt = true;
            if (++i >= pattern.size())
                return false;
        }
        // Hours 0 and 12 both show as 12 on a twelve-hour clock; 13 shows as 1.
        const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (pattern.at(i).unicode()) {
        case 'a': out += names.Day(t.tm_wday, false); break;
        case 'A': out += names.Day(t.tm_wday, true); break;
        case 'b': out += names.Month(t.tm_mon, false); break;
        case 'B': out += names.Month(t.tm_mon, true); break;
        case 'c':
            if (names.c)
                out += ExpandC(alt ? "%A, %B %d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", t, names);
            else
                out += names.locale.toString(DateOf(t), alt ? QLocale::LongFormat : QLocale::ShortFormat) + QLatin1Char(' ')
                       + names.locale.toString(TimeOf(t), TimeWithSecondsFormat(names.locale));
            break;
        case 'd': out += Number(t.tm_mday, 2, alt); break;
        case 'H': out += Number(t.tm_hour, 2, alt); break;
        case 'I': out += Number(hour12, 2, alt); break;
        case 'j': out += Number(t.tm_yday + 1, 3, alt); break;
        case 'm': out += Number(t.tm_mon + 1, 2, alt); break;
        case 'M': out += Number(t.tm_min, 2, alt); break;
        case 'p': out += names.AmPm(t.tm_hour); break;
        case 'S': out += Number(t.tm_sec, 2, alt); break;
        // Week of the year with weeks starting on Sunday; days before the first Sunday are week 0.
        // If January 1 is a Wednesday, it gives (0 + 7 - 3) / 7 = 0, and Sunday the 5th gives (4 +
        // 7 - 0) / 7 = 1.
        case 'U': out += Number((t.tm_yday + 7 - t.tm_wday) / 7, 2, alt); break;
        case 'w': out += Number(t.tm_wday, 1, alt); break;
        // The same count with weeks starting on Monday: (tm_wday + 6) % 7 renumbers the days so
        // that Monday is 0 and Sunday 6.
        case 'W': out += Number((t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alt); break;
        case 'x':
            if (names.c)
                out += ExpandC(alt ? "%A, %B %d, %Y" : "%m/%d/%y", t, names);
            else
                out += names.locale.toString(DateOf(t), alt ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case 'X':
            if (names.c)
                out += ExpandC("%H:%M:%S", t, names);
            else
                out += names.locale.toString(TimeOf(t), TimeWithSecondsFormat(names.locale));
            break;
        case 'y': out += Number((t.tm_year + 1900) % 100, 2, alt); break;
        case 'Y': out += Number(t.tm_year + 1900, 4, alt); break;
        case 'z':
        case 'Z': out += QDateTime::currentDateTime().timeZoneAbbreviation(); break;
        case '%': out += QLatin1Char('%'); break;
        default:
            // The runtime refuses a directive it does not know.
            return false;
        }
    }
    return true;
}

}  // namespace

QLocale LxLocale::User()
{
    const QString& name = UserLocaleName();
    return name.isEmpty() ? QLocale::system() : QLocale(name);
}

void LxLocale::SetUserLocaleName(const QString& name) { UserLocaleName() = name; }

bool LxLocale::IsMultiByteAnsiCodePage()
{
    switch (LxCodePage::Ansi()) {
    case 932:
    case 936:
    case 949:
    case 950:
        return true;
    default:
        return false;
    }
}

bool LxLocale::IsUserLanguageArabicHebrewPersian()
{
    const QLocale::Language language = User().language();
    return language == QLocale::Arabic || language == QLocale::Hebrew || language == QLocale::Persian;
}

QString LxLocale::Strftime(const QString& pattern, const std::tm& t, bool cLocale, int capacity)
{
    Names names;
    names.c = cLocale;
    if (!cLocale)
        names.locale = User();
    QString out;
    // The extra one is the terminator's place: "12:34:56" needs a capacity of 9. A failed
    // expansion also ends here, which drops its partial text.
    if (!Expand(pattern, t, names, out) || out.size() + 1 > capacity)
        return QString();
    return out;
}

QString LxLocale::ShortDate(const QDate& date) { return User().toString(date, QLocale::ShortFormat); }

QString LxLocale::LongDate(const QDate& date) { return User().toString(date, QLocale::LongFormat); }

QString LxLocale::TimeWithoutSeconds(const QTime& time)
{
    const QLocale locale = User();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Short formats carry no seconds in the locales we know; drop them should one do.
    format.remove(QLatin1String(":ss"));
    format.remove(QLatin1String(".ss"));
    return locale.toString(time, format);
}

int LxLocale::CurrencyDigits(const QLocale& locale)
{
    // Two when the locale names no currency, as most currencies have.
    constexpr int kUsualDigits = 2;
    // Room for a three-letter currency code and its terminator.
    UChar code[4] = {};
    UErrorCode status = U_ZERO_ERROR;
    ucurr_forLocale(locale.name().toLatin1().constData(), code, 4, &status);
    if (U_FAILURE(status))
        return kUsualDigits;
    // The first call may have left a warning, which U_FAILURE lets pass; the reset makes the check
    // below speak for the second call alone.
    status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(code, &status);
    return U_SUCCESS(status) ? digits : kUsualDigits;
}

QString LxLocale::AmDesignator() { return User().amText(); }

QString LxLocale::PmDesignator() { return User().pmText(); }
