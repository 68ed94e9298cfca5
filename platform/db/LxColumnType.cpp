/*
 * Converts column values between SQLite's storage classes and variants of a column's ADO type, and
 * maps declared type names to those types and back. On the way in, ToStorage reduces a caller's
 * variant to null, a 64-bit integer, a double, text or bytes, and Bind hands that form to a
 * statement. On the way out, Read turns a stored SQLite value into the typed variant, while
 * FromStorage does so for a value still in storage form. The directions differ in strictness: Read
 * falls back to the stored value where the type does not fit, ToStorage throws. Both rely on the
 * same text parsers, and no state is kept between calls.
 */
#include "platform/db/LxColumnType.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxValueText.h"

#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct TypeName {
    const char* name;
    int adoType;
};

// Searched by name in FromDeclared and by number in Declared, so both columns must stay free of
// duplicates. Names are in capitals because FromDeclared upper-cases its input before comparing.
const TypeName kTypes[] = {
    {"VARWCHAR", adVarWChar}, {"LONGTEXT", adLongVarWChar}, {"BIT", adBoolean},
    {"DATETIME", adDate},     {"CURRENCY", adCurrency},     {"INTEGER", adInteger},
    {"SMALLINT", adSmallInt}, {"TINYINT", adUnsignedTinyInt}, {"REAL", adSingle},
    {"DOUBLE", adDouble},     {"DECIMAL", adNumeric},       {"LONGBINARY", adLongVarBinary},
    {"BINARY", adBinary},
};

bool IsIntegerType(int t)
{
    return t == adSmallInt || t == adInteger || t == adTinyInt || t == adUnsignedTinyInt || t == 18 || t == 19 ||
           t == 20 || t == 21;
}

bool IsBinaryType(int t) { return t == adBinary || t == 204 || t == adLongVarBinary; }

// Gives the narrowest variant the type calls for, but only when the value fits; otherwise the
// value is kept whole as I8. A stored 40000 in an adSmallInt column comes back as I8 40000 rather
// than wrapping to -25536.
LxVariant IntOfType(int64_t v, int adoType)
{
    switch (adoType) {
    case adSmallInt:
        if (v >= INT16_MIN && v <= INT16_MAX)
            return LxVariant::I2(int16_t(v));
        break;
    case adInteger:
        if (v >= INT32_MIN && v <= INT32_MAX)
            return LxVariant::I4(int32_t(v));
        break;
    case adTinyInt:
        if (v >= INT8_MIN && v <= INT8_MAX)
            return LxVariant::I1(int8_t(v));
        break;
    case adUnsignedTinyInt:
        if (v >= 0 && v <= UINT8_MAX)
            return LxVariant::UI1(uint8_t(v));
        break;
    default:
        break;
    }
    return LxVariant::I8(v);
}

// The write-side counterpart of IntOfType: here a value that does not fit is refused by ToStorage
// instead of widened. Types without a case accept the full 64-bit range.
bool InRange(int64_t v, int adoType)
{
    switch (adoType) {
    case adSmallInt: return v >= INT16_MIN && v <= INT16_MAX;
    case adInteger: return v >= INT32_MIN && v <= INT32_MAX;
    case adTinyInt: return v >= INT8_MIN && v <= INT8_MAX;
    case adUnsignedTinyInt: return v >= 0 && v <= UINT8_MAX;
    case 18: return v >= 0 && v <= UINT16_MAX;
    case 19: return v >= 0 && v <= UINT32_MAX;
    default: return true;
    }
}

// Words are tried before numbers, and any nonzero number counts as true, so "Yes" and "2" are
// true, "off" and "0" false. Empty or other text gives nullopt, which Read answers by keeping the
// text and ToStorage by throwing.
std::optional<bool> BoolWord(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off"))
        return false;
    double d = 0;
    if (LxColumnType::ParseDouble(t, d))
        return d != 0;
    return std::nullopt;
}

// Being noreturn, it lets callers dereference an optional straight after the check that calls it.
[[noreturn]] void Mismatch(int32_t code)
{
    throw LxDbError(code, QStringLiteral("Data type mismatch."));
}

// Casting a double outside the int64 range is undefined, so the limit sits a little below 2^63
// (about 9.223e18). In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
std::optional<int64_t> RoundToInt(double d)
{
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return int64_t(std::nearbyint(d));
}

}  // namespace

int LxColumnType::FromDeclared(const QString& declared)
{
    QString name = declared.trimmed().toUpper();
    // Cutting at the parenthesis and trimming again makes " varwchar (50) " match VARWCHAR; the
    // length itself is read by DefinedSize.
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name = name.left(paren).trimmed();
    for (const TypeName& t : kTypes) {
        if (name == QLatin1String(t.name))
            return t.adoType;
    }
    return adVarWChar;
}

QString LxColumnType::Declared(int adoType)
{
    // Types with no table name of their own borrow a near one, so the trip back through
    // FromDeclared may end elsewhere: 20 is declared INTEGER, which reads back as adInteger.
    switch (adoType) {
    case adTinyInt: return QStringLiteral("TINYINT");
    case 20: case 18: case 19: case 21: return QStringLiteral("INTEGER");
    case 14: return QStringLiteral("DECIMAL");
    case 133: case 134: case 135: return QStringLiteral("DATETIME");
    case 200: case 201: return QStringLiteral("LONGTEXT");
    case 204: return QStringLiteral("BINARY");
    default: break;
    }
    for (const TypeName& t : kTypes) {
        if (t.adoType == adoType)
            return QString::fromLatin1(t.name);
    }
    return QStringLiteral("VARWCHAR");
}

int32_t LxColumnType::DefinedSize(int adoType, const QString& declared)
{
    // At most nine digits are accepted, so toInt cannot overflow. A pair such as "(10,2)" does not
    // match, and text and binary columns without a match get their default size.
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d{1,9})\\s*\\)"));
    const QRegularExpressionMatch m = size.match(declared);
    switch (adoType) {
    case adVarWChar: return m.hasMatch() ? m.captured(1).toInt() : 255;
    case adBinary: return m.hasMatch() ? m.captured(1).toInt() : 510;
    case adLongVarWChar: return 536870910;
    case adLongVarBinary: return 1073741823;
    case adBoolean: case adSmallInt: return 2;
    case adUnsignedTinyInt: case adTinyInt: return 1;
    case adInteger: case adSingle: return 4;
    case adDouble: case adDate: case adCurrency: return 8;
    case adNumeric: return 19;
    default: return 0;
    }
}

LxVariant LxColumnType::Read(sqlite3_value* v, int adoType)
{
    // The storage class has to be taken before the text or blob accessors run, since they may
    // convert the value in place and leave its reported type meaningless.
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL)
        return LxVariant::Null();
    auto text = [v] {
        // Valid UTF-8 decodes here without the copy SQLite's own UTF-16 conversion makes;
        // other bytes, and text beginning with a byte-order mark (which the UTF-8 decoder
        // would drop), are decoded as SQLite decodes them.
        const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // The length is asked for after the text call, so that it counts the bytes of the UTF-8
        // form just produced.
        const QByteArrayView utf8(bytes, sqlite3_value_bytes(v));
        // Empty text needs no conversion: empty, not null, as SQLite's own gives it.
        if (bytes && utf8.isEmpty())
            return QString(QLatin1StringView(""));
        const bool mark = utf8.size() >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF';
        if (!utf8.isEmpty() && !mark && utf8.isValidUtf8())
            return QString::fromUtf8(utf8);
        // The same order holds for UTF-16: fetch first, then measure. The length is in bytes,
        // hence n / 2 characters.
        const void* t = sqlite3_value_text16(v);
        const int n = sqlite3_value_bytes16(v);
        return t ? QString(reinterpret_cast<const QChar*>(t), n / 2) : QString();
    };
    auto bytes = [v] {
        // SQLite returns a null pointer for a zero-length blob; that becomes an empty byte array,
        // not a null variant. Other contents are copied, because SQLite owns the buffer.
        const void* b = sqlite3_value_blob(v);
        const int n = sqlite3_value_bytes(v);
        return LxVariant::Bytes(b ? QByteArray(static_cast<const char*>(b), n) : QByteArray());
    };
    // A blob comes back as bytes whatever the column's type, and a binary column gives bytes
    // whatever is stored in it.
    if (storage == SQLITE_BLOB || IsBinaryType(adoType))
        return bytes();
    if (IsText(adoType))
        return LxVariant::Str(text());

    // A number column: read what is stored, and keep text that is no number as text.
    std::optional<double> number;
    // Set only for values stored as integers, so that those beyond 2^53 are not rounded by passing
    // through the double.
    std::optional<int64_t> integer;
    if (storage == SQLITE_INTEGER) {
        integer = sqlite3_value_int64(v);
        number = double(*integer);
    } else if (storage == SQLITE_FLOAT) {
        number = sqlite3_value_double(v);
    } else {
        const QString t = text();
        double d = 0;
        if (adoType == adDate) {
            if (ParseDate(t, d))
                return LxVariant::Date(d);
            return LxVariant::Str(t);
        }
        if (adoType == adBoolean) {
            const std::optional<bool> b = BoolWord(t);
            return b ? LxVariant::Bool(*b) : LxVariant::Str(t);
        }
        if (!ParseDouble(t, d))
            return LxVariant::Str(t);
        number = d;
    }
    switch (adoType) {
    case adBoolean:
        return LxVariant::Bool(*number != 0);
    case adSingle:
        return LxVariant::R4(float(*number));
    case adDouble:
        return LxVariant::R8(*number);
    case adNumeric:
    case 14:
        return LxVariant::Decimal(*number);
    case adCurrency:
        // A stored integer already counts ten-thousandths, while a real or numeric text is a plain
        // amount and must be scaled. Integer 12500 and real 1.25 therefore both read as 1.25. An
        // amount too large to scale stays a double.
        if (integer)
            return LxVariant::Cy(*integer);
        if (const auto c = RoundToInt(*number * 10000.0))
            return LxVariant::Cy(*c);
        return LxVariant::R8(*number);
    case adDate:
        return LxVariant::Date(*number);
    default:
        break;
    }
    if (!integer) {
        // A real with a fraction, or one too large for 64 bits, stays a double: 3.0 reads as the
        // integer 3, but 3.5 as R8 3.5.
        if (std::trunc(*number) != *number || !RoundToInt(*number))
            return LxVariant::R8(*number);
        integer = int64_t(*number);
    }
    return IntOfType(*integer, IsIntegerType(adoType) ? adoType : 20);
}

LxVariant LxColumnType::ReadColumn(sqlite3_stmt* statement, int column, int adoType)
{
    return Read(sqlite3_column_value(statement, column), adoType);
}

LxVariant LxColumnType::ToStorage(const LxVariant& value, int adoType, int32_t mismatchCode)
{
    const VARTYPE vt = value.vt();
    if (value.IsEmptyOrNull())
        return LxVariant::Null();
    // Error values and arrays other than bytes are turned away first, and the binary test below
    // settles byte arrays, so the later branches see only single values.
    if (vt == VT_ERROR || ((vt & VT_ARRAY) && !value.IsByteArray()))
        Mismatch(mismatchCode);
    if (IsBinaryType(adoType)) {
        if (!value.IsByteArray())
            Mismatch(mismatchCode);
        return value;
    }
    if (value.IsByteArray())
        Mismatch(mismatchCode);

    if (IsText(adoType)) {
        switch (vt) {
        case VT_BSTR: return value;
        case VT_BOOL: return LxVariant::Str(value.BoolValue() ? QStringLiteral("True") : QStringLiteral("False"));
        // A currency variant's IntValue is its raw count of ten-thousandths, so it is divided
        // before use as an amount, here and in the numeric branches: 12500 becomes the text of
        // 1.25.
        case VT_CY: return LxVariant::Str(LxValueText::DoubleText(double(value.IntValue()) / 10000.0));
        default: return LxVariant::Str(LxValueText::RawText(value));
        }
    }

    std::optional<double> number = value.ToDouble();
    if (vt == VT_BSTR) {
        QString t = value.StringValue().trimmed();
        if (adoType == adDate) {
            double d = 0;
            if (!ParseDate(t, d))
                Mismatch(mismatchCode);
            return LxVariant::R8(d);
        }
        if (adoType == adBoolean) {
            const std::optional<bool> b = BoolWord(t);
            if (!b)
                Mismatch(mismatchCode);
            return LxVariant::I8(*b ? -1 : 0);
        }
        // The user's currency symbol and plain spaces would make ParseDouble fail. With "$" as the
        // symbol, "$ 12.50" becomes "12.50" and is stored as 125000.
        if (adoType == adCurrency)
            t.remove(QLocale().currencySymbol()).remove(QLatin1Char(' '));
        double d = 0;
        if (!ParseDouble(t, d))
            Mismatch(mismatchCode);
        number = d;
    }
    if (!number)
        Mismatch(mismatchCode);

    switch (adoType) {
    case adBoolean:
        return LxVariant::I8(*number != 0 ? -1 : 0);
    case adSingle: case adDouble: case adNumeric: case 14: case adDate:
        if (vt == VT_CY)
            return LxVariant::R8(double(value.IntValue()) / 10000.0);
        return LxVariant::R8(*number);
    case adCurrency: {
        // Currency to currency copies the count exactly. Other numbers are scaled and rounded to
        // four decimals: 12.34567 gives 123456.7, stored as 123457.
        if (vt == VT_CY)
            return LxVariant::I8(value.IntValue());
        const std::optional<int64_t> c = RoundToInt(*number * 10000.0);
        if (!c)
            throw LxDbError(DISP_E_OVERFLOW, QStringLiteral("Overflow."));
        return LxVariant::I8(*c);
    }
    default:
        break;
    }
    // Whole-number columns; the variant conversion rounds halves to even.
    const std::optional<int64_t> i = (vt == VT_CY) ? RoundToInt(double(value.IntValue()) / 10000.0)
                                                   : (value.ToInt64() ? value.ToInt64() : RoundToInt(*number));
    // Failure here is an overflow, not the caller's mismatch code: 40000 for adSmallInt or -1 for
    // adUnsignedTinyInt is refused instead of being cut down.
    if (!i || !InRange(*i, adoType))
        throw LxDbError(DISP_E_OVERFLOW, QStringLiteral("Overflow."));
    return LxVariant::I8(*i);
}

// Relies on the value having come from ToStorage for the same type: an I8 in a currency column is
// taken as ten-thousandths without a check. Text, bytes, null and pairings without a case pass
// through unchanged.
LxVariant LxColumnType::FromStorage(const LxVariant& storage, int adoType)
{
    switch (storage.vt()) {
    case VT_I8:
        switch (adoType) {
        case adBoolean: return LxVariant::Bool(storage.IntValue() != 0);
        case adCurrency: return LxVariant::Cy(storage.IntValue());
        default: return IntOfType(storage.IntValue(), IsIntegerType(adoType) ? adoType : 20);
        }
    case VT_R8:
        switch (adoType) {
        case adSingle: return LxVariant::R4(float(storage.RealValue()));
        case adDate: return LxVariant::Date(storage.RealValue());
        case adNumeric: case 14: return LxVariant::Decimal(storage.RealValue());
        default: return storage;
        }
    default:
        return storage;
    }
}

// Accepts only the forms ToStorage produces, plus VT_EMPTY; any other variant gives
// SQLITE_MISMATCH and leaves the parameter as it was. Text length is passed in bytes, and
// SQLITE_TRANSIENT makes SQLite copy the data, so the variant need not outlive the call.
int LxColumnType::Bind(sqlite3_stmt* statement, int index, const LxVariant& storage)
{
    switch (storage.vt()) {
    case VT_EMPTY: case VT_NULL:
        return sqlite3_bind_null(statement, index);
    case VT_I8:
        return sqlite3_bind_int64(statement, index, storage.IntValue());
    case VT_R8:
        return sqlite3_bind_double(statement, index, storage.RealValue());
    case VT_BSTR:
        return sqlite3_bind_text16(statement, index, storage.StringValue().utf16(),
                                   int(storage.StringValue().size() * 2), SQLITE_TRANSIENT);
    case VT_ARRAY | VT_UI1:
        // An empty block stays an empty block, not a null.
        if (storage.BytesValue().isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob(statement, index, storage.BytesValue().constData(),
                                 int(storage.BytesValue().size()), SQLITE_TRANSIENT);
    default:
        return SQLITE_MISMATCH;
    }
}

bool LxColumnType::ParseDouble(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The user's locale wins when both readings are possible: under German settings "1.234" is
    // 1234, while "1,5" is 1.5. Infinity and NaN are refused, and `out` may have been overwritten
    // even when the result is false.
    out = QLocale().toDouble(t, &ok);
    if (!ok)
        out = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

bool LxColumnType::ParseDate(const QString& text, double& oleDays)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QLocale c = QLocale::c();
    // The first format that fits decides, ahead of the user's locale: "3/4/2025" is 4 March even
    // where days come first, while "25/12/2024" fits none of these and is left to the locale.
    static const char* const kDates[] = {"M/d/yyyy", "M/d/yy", "yyyy-MM-dd", "yyyy/M/d"};
    static const char* const kTimes[] = {"h:mm:ss AP", "h:mm AP", "H:mm:ss", "H:mm", "h:mm:ssAP", "h:mmAP",
                                         "H:mm:ss.zzz"};
    auto parseTime = [&](const QString& s, QTime& out) {
        for (const char* f : kTimes) {
            out = c.toTime(s, QString::fromLatin1(f));
            if (out.isValid())
                return true;
        }
        out = QLocale().toTime(s, LxValueText::ShortTimeFormat());
        if (!out.isValid())
            out = QLocale().toTime(s, QLocale::ShortFormat);
        return out.isValid();
    };
    auto parseDate = [&](const QString& s, QDate& out) {
        for (const char* f : kDates) {
            out = c.toDate(s, QString::fromLatin1(f));
            if (out.isValid()) {
                // Two-digit years: 00-29 are this century, 30-99 the last.
                if (std::strcmp(f, "M/d/yy") == 0 && out.year() < 1930)
                    out = out.addYears(100);
                return true;
            }
        }
        out = QLocale().toDate(s, LxValueText::ShortDateFormat());
        if (!out.isValid())
            out = QLocale().toDate(s, QLocale::ShortFormat);
        return out.isValid();
    };
    QString datePart = t;
    QString timePart;
    // Splits at the first space or T, so "2024-03-05T14:30" gives a date and a time. A time such
    // as "2:30 PM" is split as well, which is why the fallback below parses the whole text again.
    const qsizetype split = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (split > 0) {
        datePart = t.left(split);
        timePart = t.mid(split + 1).trimmed();
    }
    QDate d;
    QTime tm(0, 0);
    if (parseDate(datePart, d)) {
        // A readable date followed by an unreadable time fails as a whole; the time is not dropped
        // silently.
        if (!timePart.isEmpty() && !parseTime(timePart, tm))
            return false;
    } else if (parseTime(t, tm)) {
        // Day zero of OLE dates, so a time alone becomes a bare fraction of a day: "6:00" gives
        // 0.25.
        d = QDate(1899, 12, 30);
    } else {
        return false;
    }
    // UTC has no daylight-saving gaps, so each clock time exists and is kept as written.
    oleDays = LxVariant::OleDateFromDateTime(QDateTime(d, tm, Qt::UTC));
    return true;
}
