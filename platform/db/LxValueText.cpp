/*
 * Turns a variant into plain text in the user's locale. RawText() chooses by type number and hands
 * doubles, currency and dates to the helpers, which can also be called alone. Types with no
 * readable value, and arrays and references, end in TypeName(), which gives an empty string where
 * it has no name. The locale is looked up afresh at each call, so a changed default locale shows
 * at once.
 */
#include "platform/db/LxValueText.h"

#include <QLocale>

#include <cmath>

QString LxValueText::TypeName(VARTYPE vt)
{
    static const char* const kLow[] = {"VT_EMPTY", "VT_NULL", "VT_I2", "VT_I4", "VT_R4", "VT_R8", "VT_CY",
                                       "VT_DATE", "VT_BSTR", "VT_DISPATCH", "VT_ERROR", "VT_BOOL",
                                       "VT_VARIANT", "VT_UNKNOWN"};
    static const char* const kMid[] = {"VT_I1", nullptr, "VT_UI2", "VT_UI4", "VT_I8", "VT_UI8", "VT_INT",
                                       "VT_UINT", "VT_VOID", "VT_HRESULT", "VT_PTR", "VT_SAFEARRAY",
                                       "VT_CARRAY", "VT_USERDEFINED", "VT_LPSTR", "VT_LPWSTR"};
    static const char* const kHigh[] = {"VT_FILETIME", "VT_BLOB", "VT_STREAM", "VT_STORAGE",
                                        "VT_STREAMED_OBJECT", "VT_STORED_OBJECT", "VT_BLOB_OBJECT", "VT_CF",
                                        "VT_CLSID"};
    // The numbers fall into three runs with gaps between them; a number in a gap, or the null
    // entry for 17, leaves the name empty.
    const char* name = nullptr;
    if (vt <= 13)
        name = kLow[vt];
    else if (vt >= 16 && vt <= 31)
        name = kMid[vt - 16];
    else if (vt >= 64 && vt <= 72)
        name = kHigh[vt - 64];
    return name ? QString::fromLatin1(name) : QString();
}

QString LxValueText::DoubleText(double value, int digits)
{
    if (!std::isfinite(value))
        return QString();
    // QString::number() writes a point in any locale, hence the replacement below. At 15 digits
    // 0.1 + 0.2 reads 0.3, and the upper case turns 1e+20 into 1E+20.
    QString text = QString::number(value, 'g', digits).toUpper();
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString LxValueText::CurrencyText(int64_t tenThousandths)
{
    return QLocale().toCurrencyString(double(tenThousandths) / 10000.0);
}

QString LxValueText::ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The test keeps a four-digit year from being doubled: "M/d/yy" becomes "M/d/yyyy", while
    // "dd.MM.yyyy" stays.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString LxValueText::ShortTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss")))
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return format;
}

QString LxValueText::DateText(double oleDays)
{
    const QDateTime when = LxVariant::DateTimeFromOleDate(oleDays);
    if (!when.isValid())
        return QStringLiteral("Invalid DateTime");
    const QLocale locale;
    // The time is judged after rounding to milliseconds. Midnight is tested before day 0, so the
    // value 0 gives the date 30 December 1899, and 0.25 gives just 06:00 in the user's format.
    const bool noTime = when.time().msecsSinceStartOfDay() == 0;
    const bool noDate = std::trunc(oleDays) == 0;
    const QString date = locale.toString(when.date(), ShortDateFormat());
    if (noTime)
        return date;
    const QString time = locale.toString(when.time(), ShortTimeFormat());
    if (noDate)
        return time;
    return date + QLatin1Char(' ') + time;
}

QString LxValueText::RawText(const LxVariant& value)
{
    const VARTYPE vt = value.vt();
    QString text;
    if (vt <= 72) {
        switch (vt) {
        case VT_I2: case VT_I4: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
        case VT_I8: case VT_UI8:
            text = QString::number(value.IntValue());
            break;
        case VT_R4:
            // A float is good for about seven digits; with 15, 0.1f would read 0.100000001490116.
            text = DoubleText(value.RealValue(), 7);
            break;
        case VT_R8: case VT_DECIMAL:
            text = DoubleText(value.RealValue());
            break;
        case VT_CY:
            text = CurrencyText(value.IntValue());
            break;
        case VT_DATE:
            text = DateText(value.RealValue());
            break;
        case VT_BSTR:
            text = value.StringValue();
            break;
        case VT_BOOL:
            text = value.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case VT_I1: case VT_UI1:
            // One-byte integers are padded to two places, so 5 reads "05" while 12 and -5 stay as
            // they are.
            text = QStringLiteral("%1").arg(value.IntValue(), 2, 10, QLatin1Char('0'));
            break;
        case VT_EMPTY: case VT_NULL: case 15:
            break;
        default:
            text = (vt >= 32 && vt < 64) ? QString() : TypeName(vt);
            break;
        }
    }
    // Arrays and references have no text of their own: the name of the base type stands in.
    VARTYPE base = vt;
    // Both flags may be set, so each is stripped in turn. An array of VT_I4 reads "VT_I4", and a
    // byte array reads as empty because 17 has no name.
    bool flag = false;
    for (VARTYPE f : {VARTYPE(VT_ARRAY), VARTYPE(VT_BYREF)}) {
        if (base & f) {
            base = VARTYPE(base & ~f);
            flag = true;
        }
    }
    if (flag)
        text = TypeName(base);
    return text;
}
