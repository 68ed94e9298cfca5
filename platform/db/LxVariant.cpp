/*
 * Builds, converts and compares variants. The type number decides which field holds the value:
 * integers, currency, Booleans and error codes share m_int, floating kinds and dates share m_real,
 * and text, bytes and elements have fields of their own. The factories start from an empty variant
 * and fill just the field for their type, and the conversions and operator== pick the field by
 * that same number, so the two sides must agree.
 */
#include "platform/db/LxVariant.h"


#include <cmath>

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr int64_t kMsPerDay = 86400000;

}  // namespace

// Signed types keep their sign when widened and unsigned ones fill with zeros, except that a UI8
// of 2^63 or more turns negative in m_int.
#define LX_VARIANT_INT(name, type, code)        \
    LxVariant LxVariant::name(type v)           \
    {                                           \
        LxVariant r;                            \
        r.m_vt = code;                          \
        r.m_int = int64_t(v);                   \
        return r;                               \
    }
LX_VARIANT_INT(I1, int8_t, VT_I1)
LX_VARIANT_INT(UI1, uint8_t, VT_UI1)
LX_VARIANT_INT(I2, int16_t, VT_I2)
LX_VARIANT_INT(I4, int32_t, VT_I4)
LX_VARIANT_INT(I8, int64_t, VT_I8)
LX_VARIANT_INT(UI2, uint16_t, VT_UI2)
LX_VARIANT_INT(UI4, uint32_t, VT_UI4)
LX_VARIANT_INT(UI8, uint64_t, VT_UI8)
LX_VARIANT_INT(Int, int32_t, VT_INT)
LX_VARIANT_INT(UInt, uint32_t, VT_UINT)
LX_VARIANT_INT(Cy, int64_t, VT_CY)
LX_VARIANT_INT(Error, int32_t, VT_ERROR)
#undef LX_VARIANT_INT

LxVariant LxVariant::Null()
{
    LxVariant r;
    r.m_vt = VT_NULL;
    return r;
}

LxVariant LxVariant::Missing() { return Error(DISP_E_PARAMNOTFOUND); }

LxVariant LxVariant::Bool(bool v)
{
    LxVariant r;
    r.m_vt = VT_BOOL;
    r.m_int = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

LxVariant LxVariant::Real(VARTYPE vt, double v)
{
    LxVariant r;
    r.m_vt = vt;
    r.m_real = v;
    return r;
}

LxVariant LxVariant::R4(float v) { return Real(VT_R4, v); }
LxVariant LxVariant::R8(double v) { return Real(VT_R8, v); }
LxVariant LxVariant::Decimal(double v) { return Real(VT_DECIMAL, v); }
LxVariant LxVariant::Date(double oleDays) { return Real(VT_DATE, oleDays); }

LxVariant LxVariant::Date(const QDateTime& when) { return Date(OleDateFromDateTime(when)); }

LxVariant LxVariant::Str(const QString& v)
{
    LxVariant r;
    r.m_vt = VT_BSTR;
    r.m_string = v;
    return r;
}

// The fields are reset one by one because Clear() would put a fresh string in place of m_string
// and lose its buffer. Zeroing the numbers keeps IntValue() and RealValue() from answering with
// the former value.
void LxVariant::AssignStr(QLatin1StringView text)
{
    m_vt = VT_BSTR;
    m_int = 0;
    m_real = 0;
    if (!m_bytes.isNull())
        m_bytes = QByteArray();
    if (!m_elements.empty())
        m_elements = std::vector<LxVariant>();
    // Qt writes Latin-1 over a string it holds alone when it fits.
    m_string = text;
}

LxVariant LxVariant::Bytes(const QByteArray& v)
{
    LxVariant r;
    r.m_vt = VT_ARRAY | VT_UI1;
    r.m_bytes = v;
    return r;
}

LxVariant LxVariant::Array(VARTYPE elementType, std::vector<LxVariant> elements)
{
    LxVariant r;
    // The mask drops any array or reference flag from the element type, so VT_I4 gives 0x2003.
    // With VT_UI1 the result would count as a byte array, and operator== would compare m_bytes,
    // which is empty here; hence the rule to use Bytes().
    r.m_vt = VARTYPE(VT_ARRAY | (elementType & 0x0FFF));
    r.m_elements = std::move(elements);
    return r;
}

std::optional<double> LxVariant::ToDouble() const
{
    switch (m_vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_I4: case VT_I8: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_BOOL:
        return double(m_int);
    case VT_CY:
        return double(m_int) / 10000.0;
    case VT_R4: case VT_R8: case VT_DECIMAL: case VT_DATE:
        return m_real;
    // Text isn't parsed, and an error code isn't taken for a number although m_int holds one.
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> LxVariant::ToInt64() const
{
    switch (m_vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_I4: case VT_I8: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_BOOL:
        return m_int;
    default:
        break;
    }
    // Integer kinds have returned by now, so their 64 bits never pass through a double, which is
    // exact only up to 2^53. The limit of 9.2e18 lies just under 2^63, beyond which the cast is
    // undefined.
    const std::optional<double> d = ToDouble();
    // Variant conversions round halves to even.
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
        return std::nullopt;
    // 2.5 gives 2 and 3.5 gives 4; a currency count of 25000 is 2.5 and so gives 2.
    return int64_t(std::nearbyint(*d));
}

double LxVariant::OleDateFromDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const double days = double(kOleEpoch.daysTo(d));
    const double frac = double(t.msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before day 0 the fraction is subtracted, to move away from zero: 28 December 1899 at 18:00
    // is day -2 and 0.75, stored as -2.75.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime LxVariant::DateTimeFromOleDate(double oleDays)
{
    if (!std::isfinite(oleDays) || std::fabs(oleDays) > 3e6)
        return {};
    // Truncation undoes that sign rule: -2.75 splits into day -2 and 0.75, which is 64800000 ms or
    // 18:00. Rounding to whole milliseconds absorbs the small error of the double.
    const double whole = std::trunc(oleDays);
    int64_t ms = std::llround(std::fabs(oleDays - whole) * double(kMsPerDay));
    int64_t day = int64_t(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += oleDays < 0 ? -1 : 1;
    }
    return QDateTime(kOleEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

bool LxVariant::operator==(const LxVariant& o) const
{
    if (m_vt != o.m_vt)
        return false;
    // Byte arrays carry the VT_ARRAY bit too, so they must be caught before the test for arrays in
    // general.
    if (IsByteArray())
        return m_bytes == o.m_bytes;
    if (m_vt & VT_ARRAY)
        return m_elements == o.m_elements;
    switch (m_vt) {
    // Two nulls are equal here, unlike in SQL.
    case VT_EMPTY: case VT_NULL:
        return true;
    case VT_R4: case VT_R8: case VT_DECIMAL: case VT_DATE:
        return m_real == o.m_real;
    case VT_BSTR:
        return m_string == o.m_string;
    default:
        return m_int == o.m_int;
    }
}
