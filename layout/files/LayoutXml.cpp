/*
 * Converts numbers, colours, lengths, dates, enumeration names and text to the strings kept in
 * XML, and back. Every path ends in an LxXmlElement call: the child helpers first complete the
 * name with the main prefix, the attribute writers build the text and pass on the element's
 * answer. The readers separate two cases: a missing attribute gives the caller's default, while
 * one that is present is parsed, and malformed text mostly ends as 0 or false. Integers go through
 * LeadingInt and enumeration lists through WalkEnumList in both directions, so writer and reader
 * agree. No state is kept between calls.
 */
#include "layout/files/LayoutXml.h"

#include "platform/LxFormat.h"
#include "platform/LxNumber.h"

#include <QTimeZone>

#include <charconv>
#include <climits>
#include <cmath>

namespace {

const QString kMainPrefix = QStringLiteral("lx:");
// The position in this string is the control code itself, 0 to 31. UnescapeText does not look
// letters up here but computes the code from the character, so the two must change together.
constexpr char16_t kEscapeAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUV";

// A name without any colon belongs to the main namespace.
QString SelectionName(const QString& name)
{
    return name.contains(QLatin1Char(':')) ? name : kMainPrefix + name;
}

// Where long has 64 bits, a plain cast would wrap; this saturates instead, so 3000000000 becomes
// INT_MAX.
int ClampToInt(long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// strtol into a 32-bit integer, as the platform's 32-bit long does.
int LeadingInt(QStringView text, int* used = nullptr)
{
    // `used` passes on how many characters the number took, which ParseXmlDateTime needs to move
    // past each field.
    return ClampToInt(LxNumber::StrToL(text, used));
}

// Walks an enumeration list, handing each trimmed name and its value to `visit` until it
// answers true. Values count up from 0, or from the last value given with "=".
template <typename Visit>
bool WalkEnumList(const QString& list, Visit visit)
{
    // Starting at -1 makes the first plain item 0. "A,B=5,C" gives A 0, B 5 and C 6; at INT_MAX
    // the count stays put, since adding 1 would overflow.
    int value = -1;
    for (QStringView item : QStringView(list).split(u',')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0)
            value = LeadingInt(item.mid(eq + 1));
        else
            value = value == INT_MAX ? INT_MAX : value + 1;
        if (visit((eq >= 0 ? item.left(eq) : item).trimmed(), value))
            return true;
    }
    return false;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Two characters from `pos` read as a hexadecimal number; the number stops at the first
// character that is no digit, and nothing at all reads as 0.
int HexPair(const QString& text, int pos)
{
    int v = 0;
    // Both bounds matter: two digits at most, and never past the end of a short text. "#1G" read
    // from position 1 gives 1, because G stops the number.
    for (int i = pos; i < pos + 2 && i < text.size(); ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

int GetChildCount(const QString& name, LxXmlElement node)
{
    return node.CountChildren(SelectionName(name));
}

LxXmlElement GetChildElement(const QString& name, LxXmlElement node, int index)
{
    return node.Child(SelectionName(name), index);
}

BOOL GetElementText(QString& text, LxXmlElement element, BOOL unescape)
{
    QString value;
    // The value goes into a local first, so the caller's text changes only on success; an element
    // without a value leaves it as it was.
    if (!element.FirstChildValue(value))
        return FALSE;
    text = unescape ? UnescapeText(value) : value;
    return TRUE;
}

BOOL GetElementTextBstr(LxXmlElement element, QString& text, BOOL unescape)
{
    return GetElementText(text, element, unescape);
}

BOOL GetChildText(const QString& name, QString& text, LxXmlElement node, int index, BOOL unescape)
{
    const LxXmlElement child = GetChildElement(name, node, index);
    if (!child)
        return FALSE;
    return GetElementText(text, child, unescape);
}

BOOL GetChildTextBstr(const QString& name, LxXmlElement node, QString& text, int index, BOOL unescape)
{
    const LxXmlElement child = GetChildElement(name, node, index);
    // Only a missing child empties the text here. A child that is found but has no value also
    // gives FALSE, yet leaves the text untouched, as GetElementText does.
    if (!child) {
        text.clear();
        return FALSE;
    }
    return GetElementTextBstr(child, text, unescape);
}

LxXmlElement GetNextSiblingElement(LxXmlElement element)
{
    return element.NextSiblingElement();
}

LxXmlElement GetParentElement(LxXmlElement element)
{
    return element.ParentElement();
}

QString EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // XML 1.0 cannot carry most characters below 0x20, and parsers normalise line breaks and
        // tabs in attributes. A tab (9) becomes "\9", a line feed (10) "\A" and code 31 "\V".
        if (u < 0x20) {
            out.append(QLatin1Char('\\'));
            out.append(QChar(kEscapeAlphabet[u]));
        } else if (u == u'\\') {
            out.append(QStringLiteral("\\\\"));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString UnescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            out.append(c);
            continue;
        }
        if (i + 1 == text.size()) {
            out.append(c);  // a lone trailing backslash survives
            break;
        }
        // Taking the character after the backslash at once keeps a doubled backslash from starting
        // a new escape: two backslashes and an A come out as one backslash and an A, not as a line
        // feed.
        const char16_t next = text[++i].unicode();
        if (next == u'\\') {
            out.append(QLatin1Char('\\'));
        } else if (next >= u'0' && next <= u'9') {
            out.append(QChar(char16_t(next - u'0')));
        } else if (next >= u'A' && next <= u'V') {
            // Inverse of the escape letters: A is 10 and V is 31. Only capitals count, so a
            // backslash before "a" or "W" vanishes together with that letter.
            out.append(QChar(char16_t(next - u'A' + 10)));
        }
        // any other character: both are dropped
    }
    return out;
}

BOOL SetStringAttribute(const QString& name, const QString& value, LxXmlElement element)
{
    return element.SetAttribute(name, value) ? TRUE : FALSE;
}

BOOL SetIntAttribute(const QString& name, int value, LxXmlElement element)
{
    return element.SetAttribute(name, LxNumber::FromInt(value)) ? TRUE : FALSE;
}

BOOL SetIntArrayAttribute(const QString& name, const int* values, int count, LxXmlElement element)
{
    // A null array is accepted only with a count of 0, which writes an empty attribute. The values
    // 1, -2, 3 become "1 -2 3".
    if (!element || (count > 0 && !values))
        return FALSE;
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text.append(QLatin1Char(' '));
        text.append(LxNumber::FromInt(values[i]));
    }
    return element.SetAttribute(name, text) ? TRUE : FALSE;
}

BOOL SetVariantAttribute(const QString& name, const QVariant& value, LxXmlElement element)
{
    QString text;
    // The type held by the variant picks the text form. Integers are widened to 64 bits first,
    // signed and unsigned apart, so that large unsigned values do not turn negative; a type with
    // no string form writes nothing.
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        text = LxNumber::FromInt(value.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        text = LxNumber::FromUInt(value.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = LxNumber::FromDouble(value.toDouble());
        break;
    default:
        if (!value.canConvert<QString>())
            return FALSE;
        text = value.toString();
        break;
    }
    return element.SetAttribute(name, text) ? TRUE : FALSE;
}

BOOL SetEnumAttribute(const QString& name, int value, LxXmlElement element, const QString& list)
{
    if (!element)
        return FALSE;
    QString found;
    // The first item with the value wins if the list gives it twice. A value that is not in the
    // list writes no attribute at all, so a later read falls back to its default.
    const bool ok = WalkEnumList(list, [&](QStringView item, int itemValue) {
        if (itemValue != value)
            return false;
        found = item.toString();
        return true;
    });
    return ok && element.SetAttribute(name, found) ? TRUE : FALSE;
}

BOOL SetBoolAttribute(const QString& name, BOOL value, LxXmlElement element)
{
    return element.SetAttribute(name, value ? QStringLiteral("true") : QStringLiteral("false")) ? TRUE : FALSE;
}

BOOL SetColorAttribute(const QString& name, COLORREF color, LxXmlElement element)
{
    // A COLORREF holds red in its lowest byte, while the text puts red first: 0x00302010 is
    // written as "#102030".
    const QString text = QLatin1Char('#') + LxNumber::FromHex(GetRValue(color), 2) + LxNumber::FromHex(GetGValue(color), 2) +
                         LxNumber::FromHex(GetBValue(color), 2);
    return element.SetAttribute(name, text) ? TRUE : FALSE;
}

QString GetStringAttribute(const QString& name, LxXmlElement element, const QString& def)
{
    return element.Attribute(name).value_or(def);
}

int GetIntAttribute(const QString& name, LxXmlElement element, int def)
{
    const std::optional<QString> text = element.Attribute(name);
    // The default stands in only for a missing attribute; text that does not begin with a number
    // reads as 0.
    return text ? LeadingInt(*text) : def;
}

int GetIntArrayAttribute(const QString& name, LxXmlElement element, int* values, int count, int fill)
{
    if (!values || count <= 0)
        return 0;
    const std::optional<QString> text = element.Attribute(name);
    if (!text) {
        // Read as an empty text, but nothing came from the file.
        values[0] = 0;
        for (int i = 1; i < count; ++i)
            values[i] = fill;
        return 0;
    }
    // Splitting keeps empty fields, and each reads as 0 and counts as taken: two blanks between 5
    // and 7 give 5, 0, 7. With count 4 and fill -1, "5 7" stores 5, 7, -1, -1 and returns 2.
    const QList<QStringView> fields = QStringView(*text).split(u' ');
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        if (i < fields.size()) {
            values[i] = LeadingInt(fields[i]);
            ++taken;
        } else {
            values[i] = fill;
        }
    }
    return taken;
}

int GetEnumAttribute(const QString& name, LxXmlElement element, const QString& list, int def)
{
    const std::optional<QString> text = element.Attribute(name);
    if (!text)
        return def;
    int result = def;
    WalkEnumList(list, [&](QStringView item, int itemValue) {
        // The list names are trimmed but the attribute text is not, and case matters. A name that
        // is not in the list leaves the default in place.
        if (item != *text)
            return false;
        result = itemValue;
        return true;
    });
    return result;
}

BOOL GetBoolAttribute(const QString& name, LxXmlElement element, BOOL def)
{
    const std::optional<QString> text = element.Attribute(name);
    if (!text)
        return def;
    // Once the attribute exists, the default no longer applies: "TRUE" and "1" both read as FALSE.
    return *text == u"true" ? TRUE : FALSE;
}

COLORREF GetColorAttribute(const QString& name, LxXmlElement element, COLORREF def)
{
    const std::optional<QString> text = element.Attribute(name);
    if (!text)
        return def;
    // Position 0 is skipped without a check for "#". Pairs missing from a short text read as 0, so
    // "#FF" gives pure red; the factors shift green and blue into the second and third byte.
    return COLORREF(HexPair(*text, 1)) + 256u * COLORREF(HexPair(*text, 3)) + 65536u * COLORREF(HexPair(*text, 5));
}

QString FormatLength(int value)
{
    // "%g": six significant digits, no trailing zeros.
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point everywhere. 125 gives "12.5pt"
    // and 720 gives "72pt"; six digits round larger values, 1234567 to "123457pt".
    const auto r = std::to_chars(buf, buf + sizeof buf, value / 10.0, std::chars_format::general, 6);
    return QString::fromLatin1(buf, int(r.ptr - buf)) + QStringLiteral("pt");
}

int ParseLength(const QString& text)
{
    const QStringView unit = QStringView(text).right(2);
    double factor = 0;
    double divisor = 1;
    // A point is a 72nd of an inch, hence 10 units, and an inch is 720. "10mm" is 7200 / 25.4 =
    // 283.46 and gives 283; text without one of these units is taken as a whole number of units
    // already.
    if (unit == u"pt") {
        factor = 10;
    } else if (unit == u"in") {
        factor = 720;
    } else if (unit == u"cm") {
        factor = 720;
        divisor = 2.54;
    } else if (unit == u"mm") {
        factor = 720;
        divisor = 25.4;
    } else {
        return LeadingInt(text);
    }
    const double v = LxNumber::StrToD(text) * factor / divisor;
    // Out-of-range and non-numbers ("nanpt") must not reach the integer conversion.
    if (!std::isfinite(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    // The fraction is cut towards zero, not rounded: "-1.25pt" is -12.5 units and gives -12.
    return int(std::trunc(v));
}

QString FormatXmlDateTime(const QDateTime& value)
{
    if (value.isNull())
        return QString();
    // The year is tested after the conversion to UTC, since the shift can move a date across a
    // year's end. The limits keep the year at four digits.
    const QDateTime utc = value.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
        return QStringLiteral("Invalid DateTime");
    const QDate d = utc.date();
    const QTime t = utc.time();
    return LxFormat::Sprintf(u"%04d-%02d-%02dT%02d:%02d:%02dZ", {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

QDateTime ParseXmlDateTime(const QString& text)
{
    // Fields are read from left to right, with `pos` just past the last one.
    // "2007-03-05T10:30:00+02:00" finds the zone at index 19, reads 10:30 as the time and takes
    // off 120 minutes, giving 08:30 UTC.
    const qsizetype len = text.size();
    int used = 0;
    const int year = LeadingInt(text, &used);
    qsizetype pos = used;

    // The integer after the next `sep` found before `limit`; `fallback` when there is none.
    auto after = [&](QChar sep, qsizetype limit, int fallback) {
        const qsizetype i = text.indexOf(sep, pos);
        // A missing separator leaves `pos` where it was, so later fields can still be found.
        // "2007" alone thus becomes 1 January 2007, midnight.
        if (i < 0 || i >= limit)
            return fallback;
        int n = 0;
        const int v = LeadingInt(QStringView(text).mid(i + 1), &n);
        pos = i + 1 + n;
        return v;
    };
    const int month = after(QLatin1Char('-'), len, 1);
    const int day = after(QLatin1Char('-'), len, 1);

    // The zone designator ends the time part, so that its "-" or ":" is not taken for one.
    qsizetype zone = pos;
    // The scan must begin after the day, or the dashes of the date would be taken for the zone.
    // Without a designator it ends at the text's end.
    while (zone < len && text[zone] != QLatin1Char('+') && text[zone] != QLatin1Char('-') && text[zone] != QLatin1Char('Z') &&
           text[zone] != QLatin1Char('z'))
        ++zone;
    int hour = 0, minute = 0, second = 0;
    // Only a "T" ahead of the zone opens a time part; otherwise the time stays midnight. A
    // fraction after the seconds is passed over.
    if (text.indexOf(QLatin1Char('T'), pos) >= 0 && text.indexOf(QLatin1Char('T'), pos) < zone) {
        hour = after(QLatin1Char('T'), zone, 0);
        minute = after(QLatin1Char(':'), zone, 0);
        second = after(QLatin1Char(':'), zone, 0);
    }

    // "Z" and a missing designator both keep the offset at 0, so text without a zone is read as
    // UTC.
    int offsetMinutes = 0;
    if (zone < len && (text[zone] == QLatin1Char('+') || text[zone] == QLatin1Char('-'))) {
        const int sign = text[zone] == QLatin1Char('-') ? -1 : 1;
        qsizetype p = zone + 1;
        int hours = 0, minutes = 0;
        int n = 0;
        hours = LeadingInt(QStringView(text).mid(p, 2), &n);
        p += 2;
        // The colon is optional: "+02:30" and "+0230" both give 150 minutes, and "+02" gives 120.
        if (p < len && text[p] == QLatin1Char(':'))
            ++p;
        if (p + 1 < len && text[p].isDigit() && text[p + 1].isDigit())
            minutes = LeadingInt(QStringView(text).mid(p, 2));
        if (hours < 0 || hours > 23 || minutes > 59)
            return QDateTime(QDate(), QTime(0, 0), QTimeZone::utc());
        offsetMinutes = sign * (hours * 60 + minutes);
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 1 || year > 9999 || !date.isValid() || !time.isValid())
        return QDateTime(QDate(), QTime(0, 0), QTimeZone::utc());
    // An offset of +02:00 means the clock is ahead of UTC, so it is subtracted.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-qint64(offsetMinutes) * 60);
}
