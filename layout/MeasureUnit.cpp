/*
 * Turns lengths in 1/720 inch into text in the user's unit and back, and moves spin positions onto
 * that unit's grid. Format scales the length with the row of kUnits, trims trailing zeros and lets
 * FormatNumberText apply the separators and sign order that UserNumberFormat reads from the
 * locale. Parse goes the other way: it reduces typed text to C notation, reads the leading number
 * and scales it back. Index() folds the unit number to 0 to 2, so the table is never read out of
 * range. The snapping works in 64-bit integers and uses no locale data.
 */
#include "layout/MeasureUnit.h"

#include "layout/ProcessValues.h"
#include "platform/LxFormat.h"
#include "platform/LxMath.h"
#include "platform/LxNumber.h"
#include "platform/LxResourceStrings.h"

#include <QLocale>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

struct UnitInfo {
    double factor;     // units per inch
    int decimals;      // normal
    int fineDecimals;
    UINT textId;       // "%s" and the unit's sign
    int spinDivisor;   // grid steps per 10 inches
};

// Rows follow the unit numbers of the class. Ten inches are 7200 length units, so 7200 /
// spinDivisor is one grid step: about 28.35 units (1 mm), 72 units (0.1 inch) and 10 units (1
// point).
constexpr UnitInfo kUnits[3] = {
    {25.4, 0, 1, 1251, 254},
    {1.0, 2, 2, 1250, 100},
    {72.0, 1, 1, 1252, 720},
};

// The user's number format, as the unit texts use it.
struct NumberFormat {
    QString decimal;
    QString thousand;
    bool leadingZero = true;
    // One group size for the whole number; 0 writes the digits without separators.
    int grouping = 3;
    int negativeOrder = 1;
};

// The locale is read anew on each call, so a change of the default locale shows in the next
// formatted text.
NumberFormat UserNumberFormat()
{
    NumberFormat f;
    f.decimal = CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SDECIMAL, QStringLiteral("."));
    f.thousand = CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_STHOUSAND, QStringLiteral(","));
    f.leadingZero = LxNumber::Atoi(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_ILZERO, QStringLiteral("1"))) != 0;
    f.grouping = LxNumber::Atoi(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_SGROUPING, QStringLiteral("3;0")));
    f.negativeOrder = LxNumber::Atoi(CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_INEGNUMBER, QStringLiteral("1")));
    return f;
}

// Formats a number given in C notation ("-1234.50") with `digits` decimals in the user's
// format. Empty when the text is not such a number.
QString FormatNumberText(const QString& plain, int digits, const NumberFormat& f)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < plain.size() && plain.at(i) == u'-') {
        negative = true;
        ++i;
    }
    QString intPart, fracPart;
    while (i < plain.size() && plain.at(i).isDigit())
        intPart += plain.at(i++);
    if (i < plain.size() && plain.at(i) == u'.') {
        ++i;
        while (i < plain.size() && plain.at(i).isDigit())
            fracPart += plain.at(i++);
    }
    // Leftover characters, such as an exponent, or a text without a digit, such as "-", are
    // refused. The empty result tells Format to show the plain text instead.
    if (i != plain.size() || (intPart.isEmpty() && fracPart.isEmpty()))
        return QString();
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");

    // Round half up on the magnitude to the wanted number of decimals.
    QString digitsText = intPart + fracPart.leftJustified(digits, u'0', true);
    // Only the first dropped digit decides. "9.96" with one decimal has "99" in digitsText here,
    // and the dropped 6 asks for a round up.
    const bool roundUp = fracPart.size() > digits && fracPart.at(digits) >= u'5';
    if (roundUp) {
        qsizetype k = digitsText.size() - 1;
        // The carry runs from the right through the nines and stops at the first digit that can
        // take it.
        for (; k >= 0; --k) {
            if (digitsText[k] == u'9') {
                digitsText[k] = u'0';
            } else {
                digitsText[k] = QChar(digitsText[k].unicode() + 1);
                break;
            }
        }
        // Only nines were found, so the number grows by a digit: "99" has become "00" and turns
        // into "100", which the split below reads as 10 and 0.
        if (k < 0)
            digitsText.prepend(u'1');
    }
    QString whole = digitsText.left(digitsText.size() - digits);
    const QString fraction = digitsText.right(digits);
    while (whole.size() > 1 && whole.at(0) == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A value that rounds to zero has no sign.
    if (whole == u"0" && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == u'0'; }))
        negative = false;

    QString grouped;
    if (f.grouping > 0) {
        const qsizetype n = whole.size();
        for (qsizetype k = 0; k < n; ++k) {
            // A separator goes before a digit when the count of digits from there to the end is a
            // multiple of the group size: 1234567 gets one before the 2 and one before the 5.
            if (k > 0 && (n - k) % f.grouping == 0)
                grouped += f.thousand;
            grouped += whole.at(k);
        }
    } else {
        grouped = whole;
    }
    // The zero may go only when decimals follow (".5"); without them the text would be left empty.
    QString number = (whole == u"0" && !f.leadingZero && digits > 0) ? QString() : grouped;
    if (digits > 0)
        number += f.decimal + fraction;
    if (!negative)
        return number;
    // The default branch also serves order 1, the usual "-1.1".
    switch (f.negativeOrder) {
    case 0: return u'(' + number + u')';
    case 2: return QStringLiteral("- ") + number;
    case 3: return number + u'-';
    case 4: return number + QStringLiteral(" -");
    default: return u'-' + number;
    }
}

// The number of the C text, or nothing when the text does not start with one.
std::optional<double> LeadingNumber(const QString& text)
{
    int used = 0;
    const double v = LxNumber::StrToD(text, &used);
    // `used`, not the value, separates a text without a number from a real 0.
    if (used == 0)
        return std::nullopt;
    return v;
}

// C++ division cuts towards zero, so a negative inexact quotient is lowered by one: -7 / 2 gives
// -3 and becomes -4.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t RoundDiv(int64_t a, int64_t b)
{
    // Half away from zero, as MulDiv rounds.
    const int64_t q = a / b, r = a % b;
    // 5 / 2 gives 3 and -5 / 2 gives -3. The direction comes from the operands because q may be 0
    // and carry no sign, as with -1 / 2, which gives -1.
    if (2 * std::llabs(r) >= std::llabs(b))
        return q + (((a < 0) != (b < 0)) ? -1 : 1);
    return q;
}

}  // namespace

// The process-wide flag is copied here; changing it later does not alter objects that already
// exist.
CMeasureUnit::CMeasureUnit() : m_unit(GetMeasureUnitFlag()) {}

// Expresses QLocale's data in the string codes of the Windows locale types. `fallback` serves for
// an empty separator and for a type not listed; the other cases work out their own answer.
QString CMeasureUnit::GetUserLocaleInfo(UINT type, const QString& fallback)
{
    const QLocale locale;
    switch (type) {
    case LOCALE_IMEASURE:
        // Only the U.S. system counts as inches; the British imperial one gives "0" like the
        // metric one.
        return locale.measurementSystem() == QLocale::ImperialUSSystem ? QStringLiteral("1") : QStringLiteral("0");
    case LOCALE_SDECIMAL: {
        const QString s = locale.decimalPoint();
        return s.isEmpty() ? fallback : s;
    }
    case LOCALE_STHOUSAND: {
        const QString s = locale.groupSeparator();
        return s.isEmpty() ? fallback : s;
    }
    case LOCALE_ILZERO:
        // Qt's number formats always keep the zero before the decimal separator.
        return QStringLiteral("1");
    case LOCALE_SGROUPING: {
        // Qt does not tell the group sizes; they show in a long number.
        const QString sep = locale.groupSeparator();
        const QString text = locale.toString(qlonglong(1234567890123LL));
        if (sep.isEmpty() || !text.contains(sep))
            return QStringLiteral("0;0");
        QList<int> sizes;
        qsizetype end = text.size();
        // Walks the separators from right to left and notes the digits after each:
        // "1,234,567,890,123" yields 3, 3, 3, 3 and so "3;0", while "12,34,56,78,90,123" starts
        // with 3, 2 and yields "3;2;0". The walk ends at position 0 because lastIndexOf takes -1
        // as the last character and would start over.
        for (qsizetype pos = text.lastIndexOf(sep); pos >= 0; pos = pos > 0 ? text.lastIndexOf(sep, pos - 1) : -1) {
            sizes.append(int(end - pos - sep.size()));
            end = pos;
        }
        if (sizes.size() >= 2 && sizes.at(1) != sizes.at(0))
            return QStringLiteral("%1;%2;0").arg(sizes.at(0)).arg(sizes.at(1));
        return QStringLiteral("%1;0").arg(sizes.at(0));
    }
    case LOCALE_INEGNUMBER: {
        const QString minus = locale.negativeSign();
        // The order is read off a formatted -1: brackets first, then a sign at the end, then one
        // at the start. A space between sign and digit selects 4 instead of 3, or 2 instead of 1.
        const QString text = locale.toString(-1);
        if (text.startsWith(u'('))
            return QStringLiteral("0");
        if (text.endsWith(minus))
            return text.size() > minus.size() + 1 && text.at(text.size() - minus.size() - 1).isSpace() ? QStringLiteral("4") : QStringLiteral("3");
        if (text.startsWith(minus) && text.size() > minus.size() && text.at(minus.size()).isSpace())
            return QStringLiteral("2");
        return QStringLiteral("1");
    }
    default:
        return fallback;
    }
}

QString CMeasureUnit::Format(int length, bool fine) const
{
    const UnitInfo& u = kUnits[Index()];
    const int decimals = fine ? u.fineDecimals : u.decimals;
    const double value = double(length) * u.factor / 720.0;
    const QString plain = LxNumber::FromDouble(value, decimals);

    int zeros = 0;
    for (qsizetype i = plain.size(); i > 0 && plain.at(i - 1) == u'0'; --i)
        ++zeros;
    // Trailing zeros are not shown: "0.50" keeps one decimal and "12.00" none. With no decimals
    // the loop counts zeros of the whole part, as in "100", and the lower limit of 0 keeps those
    // digits.
    const int digits = std::max(0, decimals - zeros);

    QString number = FormatNumberText(plain, digits, UserNumberFormat());
    if (number.isEmpty())
        number = plain;
    return LxFormat::Sprintf(LxResourceStrings::LoadString(u.textId), {number});
}

int CMeasureUnit::Parse(const QString& text, int current) const
{
    const UnitInfo& u = kUnits[Index()];
    const QString thousand = GetUserLocaleInfo(LOCALE_STHOUSAND, QStringLiteral(","));
    const QString decimal = GetUserLocaleInfo(LOCALE_SDECIMAL, QStringLiteral("."));

    QString t = text;
    // Group separators must go before the decimal sign becomes a point. Where "1.234,5" is the
    // local form this gives "1234.5"; the other order would delete the new point too.
    if (!thousand.isEmpty())
        t.remove(thousand.at(0));
    if (!decimal.isEmpty())
        t.replace(decimal.at(0), u'.');
    // The left-to-right mark is invisible but would end the scan for number characters below.
    t.remove(QChar(0x200E));
    qsizetype start = 0;
    while (start < t.size() && t.at(start).isSpace())
        ++start;
    static const QString allowed = QStringLiteral("+-1234567890.dDEe");
    qsizetype end = start;
    // The scan stops at the first other character, which cuts off the unit sign: "12.5 mm" leaves
    // "12.5".
    while (end < t.size() && allowed.contains(t.at(end)))
        ++end;
    QString number = t.mid(start, end - start);
    // "d" is an old way of writing the exponent.
    number.replace(u'd', u'e').replace(u'D', u'e');
    const std::optional<double> parsed = LeadingNumber(number);
    if (!parsed)
        return current;

    // The text shows the same number as `current` (exactly or as it is displayed rounded).
    const double currentValue = double(current) * u.factor / 720.0;
    if (*parsed == currentValue)
        return current;
    // In millimetres a length of 100 is 3.53 and shows as "4". Reading that 4 back would give 113,
    // so an unchanged text returns 100.
    for (int decimals : {u.decimals, u.fineDecimals}) {
        if (*parsed == LxNumber::StrToD(LxNumber::FromDouble(currentValue, decimals)))
            return current;
    }

    double scaled = *parsed * 720.0;
    // Converting a double outside the int range is undefined, so huge input is limited first.
    scaled = std::clamp(scaled, -2147483647.0, 2147483647.0);
    const int n = int(scaled);
    // n is the typed number times 720, cut to an integer. Dividing by the units per inch leaves
    // the length: 25 mm is 18000 * 10 / 254, rounded to 709, and 12 points are 8640 / 72 = 120.
    switch (Index()) {
    case 0: return MulDiv(n, 10, 254);
    case 1: return n;
    default: return MulDiv(n, 1, 72);
    }
}

int CMeasureUnit::SnapSpinDelta(SpinNotify& notify, int low, int high) const
{
    const int64_t d = kUnits[Index()].spinDivisor;
    // A quarter step makes up for grid positions rounded to whole units. From 28 (1 mm) one step
    // up gives t = 28 + 7 + 28 = 63, which is 2.2 steps and lands on 57. Without the 7 it would be
    // 1.98 steps, floored to 1, and the spin would stay at 28.
    const int64_t bias = (7200 / d) / 4;
    const int64_t move = RoundDiv(int64_t(notify.iDelta) * 7200, d);
    const int64_t t = int64_t(notify.iPos) + bias + move;
    int64_t pos;
    if (move > 0)
        pos = RoundDiv(FloorDiv(t * d, 7200) * 7200, d);
    else
        pos = RoundDiv(t * d, 7200) * 7200 / d;
    // std::clamp needs its limits in order, but the range may come reversed. A limit off the grid
    // wins over the grid.
    pos = std::clamp<int64_t>(pos, std::min(low, high), std::max(low, high));
    // Computed after the clamp, so that iPos + iDelta matches the returned position; the
    // difference of two ints may itself exceed an int, hence the limits.
    notify.iDelta = int(std::clamp<int64_t>(pos - notify.iPos, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return int(pos);
}

int CMeasureUnit::SnapSpinDelta(SpinNotify& notify, const QSpinBox& spin) const
{
    // The spin supplies only its range; the current position still comes from the notification.
    return SnapSpinDelta(notify, spin.minimum(), spin.maximum());
}
