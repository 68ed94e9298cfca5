/*
 * Expands format strings into text in a single pass from left to right. Sprintf parses each
 * specification into flags, width, precision and conversion, takes the arguments it needs in
 * order, and builds a sign or prefix and a body separately, which one common step at the end of
 * the loop pads to the width. LxFormatArg converts its stored value to whatever type the
 * conversion asks for, so a mismatched argument yields a converted value or 0 instead of misread
 * memory. Message is independent of this and only swaps numbered placeholders.
 */
#include "platform/LxFormat.h"

#include "platform/LxNumber.h"

#include <charconv>
#include <cmath>
#include <vector>

int64_t LxFormatArg::toInt() const
{
    if (auto p = std::get_if<int64_t>(&m_value)) return *p;
    if (auto p = std::get_if<uint64_t>(&m_value)) return int64_t(*p);
    if (auto p = std::get_if<double>(&m_value)) return std::isfinite(*p) ? int64_t(*p) : 0;
    return 0;
}

// Integers keep their 64 bits on the way through toInt, a double loses its fraction, and a string
// gives 0.
uint64_t LxFormatArg::toUInt() const { return uint64_t(toInt()); }

double LxFormatArg::toDouble() const
{
    if (auto p = std::get_if<double>(&m_value)) return *p;
    if (auto p = std::get_if<int64_t>(&m_value)) return double(*p);
    if (auto p = std::get_if<uint64_t>(&m_value)) return double(*p);
    return 0;
}

QString LxFormatArg::toString() const
{
    if (auto p = std::get_if<QString>(&m_value)) return *p;
    if (auto p = std::get_if<int64_t>(&m_value)) return LxNumber::FromInt(*p);
    if (auto p = std::get_if<uint64_t>(&m_value)) return LxNumber::FromUInt(*p);
    return LxNumber::FromDouble(std::get<double>(m_value));
}

QString LxFormat::Sprintf(QStringView fmt, std::initializer_list<LxFormatArg> args)
{
    return Sprintf(fmt, std::vector<LxFormatArg>(args));
}

QString LxFormat::Sprintf(QStringView fmt, const std::vector<LxFormatArg>& args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    // Hands out the arguments in order and returns null once they are used up; the places that
    // call it then use 0 or empty text. A '*' takes its argument before the value does.
    auto take = [&]() -> const LxFormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        if (i + 1 >= n) {
            out.append(c);
            break;
        }
        qsizetype j = i + 1;
        bool left = false, plus = false, space = false, zero = false, alt = false;
        for (; j < n; ++j) {
            char16_t f = fmt[j].unicode();
            if (f == '-') left = true;
            else if (f == '+') plus = true;
            else if (f == ' ') space = true;
            else if (f == '0') zero = true;
            else if (f == '#') alt = true;
            else break;
        }
        int width = 0;
        if (j < n && fmt[j] == QLatin1Char('*')) {
            const LxFormatArg* a = take();
            width = a ? int(a->toInt()) : 0;
            // A negative '*' width asks for left alignment: -5 acts like the '-' flag with width
            // 5.
            if (width < 0) { left = true; width = -width; }
            ++j;
        } else {
            while (j < n && fmt[j].isDigit() && fmt[j].unicode() < 0x80) { width = width * 10 + (fmt[j].unicode() - '0'); ++j; }
        }
        int prec = -1;
        if (j < n && fmt[j] == QLatin1Char('.')) {
            ++j;
            prec = 0;
            if (j < n && fmt[j] == QLatin1Char('*')) {
                const LxFormatArg* a = take();
                prec = a ? int(a->toInt()) : 0;
                // A negative '*' precision counts as none given, which -1 stands for from here on.
                if (prec < 0) prec = -1;
                ++j;
            } else {
                while (j < n && fmt[j].isDigit() && fmt[j].unicode() < 0x80) { prec = prec * 10 + (fmt[j].unicode() - '0'); ++j; }
            }
        }
        width = std::min(width, 4096);
        prec = std::min(prec, 350);
        while (j < n && QStringView(u"hlLqjzt").contains(fmt[j])) ++j;
        if (j < n && fmt[j] == QLatin1Char('I')) {  // I64 / I32 size prefixes
            ++j;
            while (j < n && fmt[j].isDigit()) ++j;
        }
        // The text ended inside a specification, so everything from its '%' on is copied as it
        // stands.
        if (j >= n) {
            out.append(fmt.mid(i));
            break;
        }
        const char16_t conv = fmt[j].unicode();
        QString body;
        QString sign;
        bool numeric = true;
        switch (conv) {
        case '%':
            // Flags and width before the second '%' have no effect: "%5%" gives a single '%'.
            out.append(QLatin1Char('%'));
            i = j;
            continue;
        case 'd': case 'i': {
            const LxFormatArg* a = take();
            int64_t v = a ? a->toInt() : 0;
            // Negating INT64_MIN directly would overflow. Adding 1 before the negation and again
            // after the conversion to unsigned gives 9223372036854775808.
            uint64_t mag = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
            body = LxNumber::FromUInt(mag);
            // Precision is the least number of digits: "%.3d" turns 7 into 007. Precision 0 with
            // the value 0 leaves no digits at all, though a sign asked for by a flag remains.
            if (prec >= 0 && body.size() < prec) body.prepend(QString(prec - body.size(), QLatin1Char('0')));
            if (prec == 0 && v == 0) body.clear();
            sign = v < 0 ? QStringLiteral("-") : plus ? QStringLiteral("+") : space ? QStringLiteral(" ") : QString();
            break;
        }
        case 'u': case 'x': case 'X': case 'o': {
            const LxFormatArg* a = take();
            // An int of -1 arrives here as 0xFFFFFFFFFFFFFFFF. The test below cuts it to
            // 0xFFFFFFFF, so "%u" gives 4294967295; values below INT32_MIN keep all 64 bits.
            uint64_t v = a ? a->toUInt() : 0;
            // Values arrive widened; the platform's %u and %x are 32-bit unless told otherwise.
            if (v > 0xFFFFFFFFull && a && a->toInt() < 0 && a->toInt() >= INT32_MIN) v &= 0xFFFFFFFFull;
            if (conv == 'u') body = LxNumber::FromUInt(v);
            else if (conv == 'o') {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, v, 8);
                body = QString::fromLatin1(buf, int(r.ptr - buf));
            } else body = LxNumber::FromHex(v, 0, conv == 'X');
            if (prec >= 0 && body.size() < prec) body.prepend(QString(prec - body.size(), QLatin1Char('0')));
            // The prefix travels as the sign, so that zero padding falls between it and the
            // digits: "%#06x" turns 255 into 0x00ff.
            if (alt && v != 0 && conv != 'u') sign = conv == 'o' ? QStringLiteral("0") : conv == 'x' ? QStringLiteral("0x") : QStringLiteral("0X");
            break;
        }
        case 'p': {
            const LxFormatArg* a = take();
            body = LxNumber::FromHex(a ? a->toUInt() : 0, 8, true);
            break;
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
            const LxFormatArg* a = take();
            double v = a ? a->toDouble() : 0.0;
            // After this, prec is never negative for these conversions, which is why the padding
            // step needs a separate zero-fill branch for them.
            if (prec < 0) prec = 6;
            char buf[512];
            std::chars_format cf = (conv == 'f' || conv == 'F') ? std::chars_format::fixed
                                 : (conv == 'e' || conv == 'E') ? std::chars_format::scientific
                                                                : std::chars_format::general;
            if (!std::isfinite(v)) {
                body = std::isnan(v) ? QStringLiteral("nan") : QStringLiteral("inf");
                if (std::isinf(v) && v < 0) sign = QStringLiteral("-");
                // Infinity and NaN are padded with spaces even under the '0' flag.
                zero = false;
            } else {
                double mag = std::fabs(v);
                // Only the magnitude is converted, because the sign must stay apart for the
                // padding. For "%g" a precision of 0 counts as 1.
                auto r = std::to_chars(buf, buf + sizeof buf, mag, cf, (cf == std::chars_format::general && prec == 0) ? 1 : prec);
                body = QString::fromLatin1(buf, r.ec == std::errc() ? int(r.ptr - buf) : 0);
                if (conv == 'E' || conv == 'G') body = body.toUpper();
                // A negative zero gets no minus, but it can still get the '+' or space a flag asks
                // for.
                if (std::signbit(v) && (mag != 0.0)) sign = QStringLiteral("-");
                else if (plus) sign = QStringLiteral("+");
                else if (space) sign = QStringLiteral(" ");
            }
            break;
        }
        case 'c': case 'C': {
            numeric = false;
            const LxFormatArg* a = take();
            const int64_t v = a ? a->toInt() : 0;
            if (v > 0 && v <= 0xFFFF) body = QString(QChar(char16_t(v)));
            break;
        }
        case 's': case 'S': {
            numeric = false;
            const LxFormatArg* a = take();
            body = a ? a->toString() : QString();
            // For text, precision is the greatest length: "%.3s" turns abcdef into abc.
            if (prec >= 0 && body.size() > prec) body.truncate(prec);
            break;
        }
        default:
            // Unknown conversion: copy it as it stands.
            out.append(fmt.mid(i, j - i + 1));
            // An argument that a '*' took on the way here stays taken, so the next specification
            // goes on after it.
            i = j;
            continue;
        }
        const qsizetype len = sign.size() + body.size();
        // Width is a minimum; longer text is never cut. The '-' flag wins over '0', and an
        // explicit precision cancels '0' for integers: "%05.3d" turns 7 into two spaces and 007.
        if (len < width) {
            const qsizetype pad = width - len;
            if (left) out.append(sign).append(body).append(QString(pad, QLatin1Char(' ')));
            else if (zero && numeric && prec < 0) out.append(sign).append(QString(pad, QLatin1Char('0'))).append(body);
            else if (zero && numeric && (conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G'))
                out.append(sign).append(QString(pad, QLatin1Char('0'))).append(body);
            else out.append(QString(pad, QLatin1Char(' '))).append(sign).append(body);
        } else {
            out.append(sign).append(body);
        }
        i = j;
    }
    return out;
}

QString LxFormat::Message(QStringView fmt, const QStringList& args)
{
    QString out;
    out.reserve(fmt.size());
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (c == QLatin1Char('%') && i + 1 < fmt.size()) {
            char16_t d = fmt[i + 1].unicode();
            if (d >= '1' && d <= '9') {
                // '1' selects args[0]. A placeholder without an argument vanishes, and one digit
                // is read, so "%10" is the first argument followed by 0. Inserted text is not
                // scanned again, so a "%2" inside an argument stays as it is.
                const int k = d - '1';
                if (k < args.size()) out.append(args[k]);
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}
