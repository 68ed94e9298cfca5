/*
 * Turns what a user typed into values for a query: ICU parses numbers and amounts, QLocale parses
 * dates. ParseNumber and ParseCurrency each build a format for the default locale and hand it to
 * ParseWith, which takes the exact decimal text from ICU and has PlainDecimal write out its
 * exponent. ParseCurrency falls back on ParseNumber. The output arguments are set on success only,
 * and nothing is kept between calls.
 */
#include "database/DBLocaleValue.h"

#include <QLocale>

#include <unicode/curramt.h>
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>

#include <memory>

namespace {

icu::Locale IcuLocale()
{
    return icu::Locale(QLocale().name().toLatin1().constData());
}

icu::UnicodeString ToIcu(const QString& text)
{
    // Both types hold UTF-16, so the units pass over unchanged, and this constructor copies them.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// ICU gives a decimal in the general decimal arithmetic form, possibly with an exponent;
// the query wants plain digits.
QString PlainDecimal(const QString& number)
{
    const qsizetype e = number.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return number;
    QString mantissa = number.left(e);
    const int exponent = number.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = mantissa.size();
    QString digits = QString(mantissa).remove(QLatin1Char('.'));
    // The point is moved by the exponent within the bare digits. "1.5E+3" has digits 15 and its
    // point at 1, moved to 4, which pads to 1500. "-2.5E-3" moves it to -2, so two zeros go in
    // front and the result is -0.0025.
    qsizetype newPoint = point + exponent;
    if (newPoint <= 0) {
        digits.prepend(QString(-newPoint, QLatin1Char('0')));
        newPoint = 0;
    } else if (newPoint > digits.size()) {
        digits.append(QString(newPoint - digits.size(), QLatin1Char('0')));
    }
    QString integer = digits.left(newPoint);
    QString fraction = digits.mid(newPoint);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString result = fraction.isEmpty() ? integer : integer + QLatin1Char('.') + fraction;
    // A zero loses its sign, so "-0E+2" comes out as "0".
    return negative && result != QLatin1String("0") ? QLatin1Char('-') + result : result;
}

// The whole text must be read; blanks around it are allowed.
bool ParseWith(icu::NumberFormat* format, const QString& text, bool currency, QString& raw)
{
    const QString trimmed = text.trimmed();
    if (!format || trimmed.isEmpty())
        return false;
    const icu::UnicodeString source = ToIcu(trimmed);
    icu::ParsePosition position(0);
    UErrorCode status = U_ZERO_ERROR;
    icu::Formattable result;
    if (currency) {
        std::unique_ptr<icu::CurrencyAmount> amount(format->parseCurrency(source, position));
        if (!amount || position.getIndex() != source.length())
            return false;
        // The number is copied out because the amount is deleted at the end of this block.
        result = amount->getNumber();
    } else {
        format->parse(source, result, position);
        // Stopping before the end counts as failure, so "12abc" is refused and not read as 12.
        if (position.getIndex() != source.length() || position.getErrorIndex() >= 0)
            return false;
    }
    // The decimal text avoids a trip through double, which could change the last digits. It points
    // into the result, so it is used while that is alive.
    const icu::StringPiece number = result.getDecimalNumber(status);
    if (U_FAILURE(status) || number.empty())
        return false;
    raw = PlainDecimal(QString::fromLatin1(number.data(), number.size()));
    return true;
}

}  // namespace

bool CDBLocaleValue::ParseNumber(const QString& text, QString& raw)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(IcuLocale(), status));
    if (U_FAILURE(status))
        return false;
    // Strict parsing has ICU check the grouping separators as well.
    format->setLenient(false);
    return ParseWith(format.get(), text, false, raw);
}

bool CDBLocaleValue::ParseCurrency(const QString& text, QString& raw)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(IcuLocale(), status));
    if (U_SUCCESS(status)) {
        format->setLenient(true);
        if (ParseWith(format.get(), text, true, raw))
            return true;
    }
    // An amount the currency format refuses, such as one without a symbol, gets a second chance as
    // a strict plain number.
    return ParseNumber(text, raw);
}

bool CDBLocaleValue::ParseDate(const QString& text, QDateTime& when)
{
    // Runs of white space inside shrink to one blank, which is what the joined date and time
    // format below expects.
    const QString trimmed = text.simplified();
    if (trimmed.isEmpty())
        return false;
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A four-digit year is what users type as often as the short form's two.
    QString longYear = date;
    // M/d/yy becomes M/d/yyyy. A form that already has four letters is left alone, as the
    // replacement would double them to eight.
    if (!longYear.contains(QLatin1String("yyyy")))
        longYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    QString seconds = time;
    // Likewise h:mm AP gains seconds and becomes h:mm:ss AP.
    if (!seconds.contains(QLatin1String("ss")))
        seconds.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    // Up to six forms are tried and the first that fits wins: for the long year and then the
    // locale's own, the date alone, with seconds, and without them.
    for (const QString& dateForm : {longYear, date}) {
        const QDate day = locale.toDate(trimmed, dateForm);
        if (day.isValid()) {
            // A date alone gets midnight, which DateLiteral leaves out again.
            when = QDateTime(day, QTime(0, 0));
            return true;
        }
        for (const QString& timeForm : {seconds, time}) {
            const QDateTime moment = locale.toDateTime(trimmed, dateForm + QLatin1Char(' ') + timeForm);
            if (moment.isValid()) {
                when = moment;
                return true;
            }
        }
    }
    return false;
}

QString CDBLocaleValue::DateLiteral(const QDateTime& when)
{
    // The locale is fixed so that digits and AM/PM do not follow the user's settings: 14:07:09 on
    // 5 March 2024 gives "3/5/2024 2:07:09 PM".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString text = english.toString(when.date(), QStringLiteral("M/d/yyyy"));
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + english.toString(when.time(), QStringLiteral("h:mm:ss AP"));
    return text;
}
