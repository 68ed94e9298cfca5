#include "platform/LxNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>

namespace {

// Numbers are ASCII; anything else ends the number.
std::string toAscii(QStringView text)
{
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        s.push_back(u < 0x80 ? char(u) : '\x7f');
    }
    return s;
}

}  // namespace

QString LxNumber::FromInt(int64_t v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString LxNumber::FromUInt(uint64_t v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString LxNumber::FromHex(uint64_t v, int width, bool upper)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (upper)
        s = s.toUpper();
    // The width is a minimum: 0x1F with width 4 gives "001F", and a longer number is not cut.
    if (s.size() < width)
        s.prepend(QString(width - s.size(), QLatin1Char('0')));
    return s;
}

QString LxNumber::FromDouble(double v, int decimals)
{
    // Fixed notation can need 309 digits before the point, so with sign and point 89 decimals
    // still fit the largest double.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::max(0, decimals));
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString LxNumber::FromDouble(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

std::optional<int64_t> LxNumber::ToInt(QStringView text, int base)
{
    std::string s = toAscii(text);
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+')
        ++b;
    int64_t v = 0;
    auto r = std::from_chars(b, e, v, base);
    // Empty text fails, and so does a number that is followed by something or does not fit: "12 "
    // stops one character early and gives nothing.
    if (r.ec != std::errc() || r.ptr != e || b == e)
        return std::nullopt;
    return v;
}

std::optional<double> LxNumber::ToDouble(QStringView text)
{
    std::string s = toAscii(text);
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+')
        ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || b == e)
        return std::nullopt;
    return v;
}

long LxNumber::StrToL(QStringView text, int* used, int base)
{
    std::string s = toAscii(text);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        i += 2;
    // The magnitude is read unsigned, so a second sign as in "+-5" reads nothing, and the digits
    // of the lowest long fit before the sign is applied.
    uint64_t mag = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), mag, base);
    if (r.ptr == s.data() + i) {
        if (used)
            *used = 0;
        return 0;
    }
    if (used)
        *used = int(r.ptr - s.data());
    // Saturate as strtol does.
    if (r.ec == std::errc::result_out_of_range)
        return neg ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    // The lowest long has a magnitude one above the highest, so it takes the first branch and
    // comes out right without negating a value that long cannot hold.
    if (neg)
        return mag > uint64_t(std::numeric_limits<long>::max()) ? std::numeric_limits<long>::min() : -long(mag);
    return mag > uint64_t(std::numeric_limits<long>::max()) ? std::numeric_limits<long>::max() : long(mag);
}

double LxNumber::StrToD(QStringView text, int* used)
{
    std::string s = toAscii(text);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    size_t b = i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++b;
    }
    double v = 0;
    // The sign was taken above, so "+-5" reads nothing, as strtod does.
    const char* first = s.data() + b;
    auto r = (first < s.data() + s.size() && *first != '-' && *first != '+')
                 ? std::from_chars(first, s.data() + s.size(), v)
                 : std::from_chars_result{first, std::errc::invalid_argument};
    if (r.ptr == first) {
        if (used)
            *used = 0;
        return 0;
    }
    if (used)
        *used = int(r.ptr - s.data());
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow saturates to infinity, underflow gives zero, as strtod does.
        int exp10 = 0;
        const std::string digits(first, r.ptr);
        const size_t e = digits.find_first_of("eE");
        if (e != std::string::npos)
            exp10 = std::atoi(digits.c_str() + e + 1);
        v = exp10 < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    // Applying the sign last lets "-0" give negative zero and a negative overflow give negative
    // infinity.
    return neg ? -v : v;
}
