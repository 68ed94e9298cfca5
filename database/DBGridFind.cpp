#include "database/DBGridFind.h"

#include "database/DBCtl.h"
#include "database/DBLocaleValue.h"

#include <QLocale>

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/translit.h>

#include <memory>

namespace {

QString FromIcu(const icu::UnicodeString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

QString HalfWidth(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<icu::Transliterator> toHalf(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
    if (!toHalf)
        return text;
    icu::UnicodeString mapped(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    toHalf->transliterate(mapped);
    return FromIcu(mapped);
}

// The first character of a form that is no letter: the separator between its fields.
QString FirstSeparator(const QString& format)
{
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return QString(c);
    }
    return QString();
}

}  // namespace

BOOL CDBGridFind::IsNumericText(const QString& text)
{
    const QString mapped = HalfWidth(text);
    if (mapped.isEmpty())
        return TRUE;
    const QLocale locale;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icuLocale, status);
    if (U_FAILURE(status))
        return FALSE;
    using S = icu::DecimalFormatSymbols;
    QString digits;
    for (const S::ENumberFormatSymbol digit :
         {S::kZeroDigitSymbol, S::kOneDigitSymbol, S::kTwoDigitSymbol, S::kThreeDigitSymbol, S::kFourDigitSymbol,
          S::kFiveDigitSymbol, S::kSixDigitSymbol, S::kSevenDigitSymbol, S::kEightDigitSymbol, S::kNineDigitSymbol})
        digits += FromIcu(symbols.getSymbol(digit));
    // In the order they are tried.
    const QString separators[] = {
        FromIcu(symbols.getSymbol(S::kMonetaryGroupingSeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kMonetarySeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kMinusSignSymbol)),
        FromIcu(symbols.getSymbol(S::kGroupingSeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kDecimalSeparatorSymbol)),
        FirstSeparator(locale.dateFormat(QLocale::ShortFormat)),
        FirstSeparator(locale.timeFormat(QLocale::ShortFormat)),
    };
    QStringList marks{FromIcu(symbols.getSymbol(S::kCurrencySymbol)).toLower()};
    icu::DateFormatSymbols dateSymbols(icuLocale, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* amPm = dateSymbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count && i < 2; ++i)
            marks << FromIcu(amPm[i]).toLower();
    }
    const QString lower = mapped.toLower();
    // Whether the whole text reads as a value: asked at most once.
    int converts = -1;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        if (digits.contains(mapped[i]))
            continue;
        bool accepted = false;
        for (const QString& separator : separators) {
            if (!separator.isEmpty() && QStringView(mapped).mid(i).startsWith(separator)) {
                accepted = true;
                break;
            }
        }
        if (accepted)
            continue;
        for (const QString& mark : marks) {
            if (!mark.isEmpty() && mark.contains(lower)) {
                accepted = true;
                break;
            }
        }
        if (accepted)
            continue;
        if (converts < 0) {
            QString raw;
            QDateTime when;
            converts = CDBLocaleValue::ParseNumber(text, raw) || CDBLocaleValue::ParseCurrency(text, raw) ||
                       CDBLocaleValue::ParseDate(text, when);
        }
        if (!converts)
            return FALSE;
    }
    return TRUE;
}

BOOL CDBGridFind::HasNumericField(CDBCtl* ctl, const std::vector<int32_t>& fields)
{
    if (!ctl)
        return FALSE;
    for (const int32_t field : fields) {
        const int type = ctl->GetFieldType(field);
        if ((type >= 2 && type <= 7) || type == 14 || (type >= 16 && type <= 21) || type == 131 ||
            (type >= 133 && type <= 135))
            return TRUE;
    }
    return FALSE;
}
