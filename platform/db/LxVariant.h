// The variant that the data layer passes values in, with the platform's VARTYPE numbers:
// currency is a 64-bit count of ten-thousandths, a date an OLE day number (days since
// 30 December 1899, the fraction the time of day), a Boolean -1 or 0, and bytes an array of
// VT_UI1.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

using VARTYPE = uint16_t;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;
// The optional-argument marker: VT_ERROR holding DISP_E_PARAMNOTFOUND.
constexpr int32_t DISP_E_PARAMNOTFOUND = int32_t(0x80020004);

class LxVariant {
public:
    LxVariant() = default;

    static LxVariant Null();
    static LxVariant Missing();
    static LxVariant I1(int8_t v);
    static LxVariant UI1(uint8_t v);
    static LxVariant I2(int16_t v);
    static LxVariant I4(int32_t v);
    static LxVariant I8(int64_t v);
    static LxVariant UI2(uint16_t v);
    static LxVariant UI4(uint32_t v);
    // Kept as the same 64 bits: IntValue() answers them as signed.
    static LxVariant UI8(uint64_t v);
    static LxVariant Int(int32_t v);
    static LxVariant UInt(uint32_t v);
    static LxVariant R4(float v);
    static LxVariant R8(double v);
    static LxVariant Decimal(double v);
    static LxVariant Bool(bool v);
    // Ten-thousandths of the currency unit.
    static LxVariant Cy(int64_t tenThousandths);
    static LxVariant Date(double oleDays);
    static LxVariant Date(const QDateTime& when);
    static LxVariant Str(const QString& v);
    static LxVariant Bytes(const QByteArray& v);
    static LxVariant Error(int32_t scode);
    // An array of elements of one base type (VT_ARRAY | elementType); bytes use Bytes().
    static LxVariant Array(VARTYPE elementType, std::vector<LxVariant> elements);

    VARTYPE vt() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }
    bool IsNull() const { return m_vt == VT_NULL; }
    bool IsEmptyOrNull() const { return m_vt == VT_EMPTY || m_vt == VT_NULL; }
    bool IsByteArray() const { return m_vt == (VT_ARRAY | VT_UI1); }
    void Clear() { *this = LxVariant(); }
    // Becomes Str(text), written over its own text where nobody shares that: a value filled
    // again and again keeps its buffer instead of taking a new one each time.
    void AssignStr(QLatin1StringView text);

    // The stored number of the integer kinds, VT_CY (ten-thousandths), VT_BOOL (-1/0) and
    // VT_ERROR (the code).
    int64_t IntValue() const { return m_int; }
    // The stored number of VT_R4, VT_R8, VT_DECIMAL and VT_DATE.
    double RealValue() const { return m_real; }
    const QString& StringValue() const { return m_string; }
    const QByteArray& BytesValue() const { return m_bytes; }
    const std::vector<LxVariant>& Elements() const { return m_elements; }
    bool BoolValue() const { return m_int != 0; }

    // Numeric readings of any number, currency, date or Boolean; none for other kinds.
    std::optional<double> ToDouble() const;
    std::optional<int64_t> ToInt64() const;

    // OLE day numbers: negative numbers count days back, and their fraction is still the
    // time after midnight (-1.25 is 29 December 1899, 06:00).
    static double OleDateFromDateTime(const QDateTime& when);
    static QDateTime DateTimeFromOleDate(double oleDays);

    // Same type and same value (text compared with case).
    bool operator==(const LxVariant& other) const;
    bool operator!=(const LxVariant& other) const { return !(*this == other); }

private:
    static LxVariant Real(VARTYPE vt, double v);

    VARTYPE m_vt = VT_EMPTY;
    int64_t m_int = 0;
    double m_real = 0;
    QString m_string;
    QByteArray m_bytes;
    std::vector<LxVariant> m_elements;
};
