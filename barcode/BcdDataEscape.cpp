/*
 * Turns barcode data into a backslash-and-letter form and back. The caller first gets the family
 * from the protocol: linear and other ANSI data go through the byte functions, wide data through
 * the QString ones. The `linear` flag must be the same in both directions, because one letter
 * stands for different bytes in the two families. Each conversion is a single pass from the front
 * and keeps no state between calls; both directions share one letter table.
 */
#include "barcode/BcdDataEscape.h"

#include "barcode/BcdObj.h"
#include "platform/LxCodePage.h"

namespace {

// A letter's index is the value it encodes, so the order is part of the stored form: control code
// 10 is written "\A", and linear byte 209 has index 209 - 176 = 33 and is written "\a".
constexpr QByteArrayView kBcdEscapeLetters("0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd");
constexpr int kBcdDelLetter = 32;  // "W"
constexpr int kBcdLinearFirst = 176;
constexpr int kBcdLinearNoLetter = 208;  // its letter would be "W", which is 127
constexpr int kBcdLinearLast = 212;
constexpr QByteArrayView kBcdEscNul("[NUL]");
constexpr QByteArrayView kBcdEscFnc1("[FNC1]");

int BcdEscapeLetterIndex(char16_t c)
{
    // Without the bound a wide character would be cut to its low byte, and U+0141 would pass for
    // "A".
    return c < 0x80 ? int(kBcdEscapeLetters.indexOf(char(c))) : -1;
}

template <class Text, class Char>
void AppendBcdEscape(Text& out, int letter)
{
    out += Char('\\');
    out += Char(kBcdEscapeLetters[letter]);
}

}  // namespace

BcdEscapeFamily BcdEscapeFamilyOf(int protocol)
{
    // Tested first, so that a wide protocol is not classed as ANSI on account of
    // TwoDimensionalBit.
    if (LxBcd::IsWideProtocol(protocol))
        return BcdEscapeFamily::Wide;
    return (protocol & LxBcd::TwoDimensionalBit) ? BcdEscapeFamily::Ansi : BcdEscapeFamily::Linear;
}

QByteArray EscapeBcdData(QByteArrayView data, bool linear)
{
    QByteArray out;
    out.reserve(data.size() * 2);
    const int codePage = LxCodePage::Ansi();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b == '\\') {
            out += "\\\\";
        } else if (b == 127) {
            AppendBcdEscape<QByteArray, char>(out, kBcdDelLetter);
        } else if (linear) {
            if (b >= kBcdLinearFirst && b <= kBcdLinearLast && b != kBcdLinearNoLetter)
                AppendBcdEscape<QByteArray, char>(out, b - kBcdLinearFirst);
            else
                out += char(b);
        } else if (LxCodePage::IsLeadByte(codePage, b) && i + 1 < data.size()) {
            // The pair is copied whole, because a trail byte can have the value of a backslash or
            // a bracket and must not be read as one.
            out += data.sliced(i, 2);
            ++i;
        } else if (data.sliced(i).startsWith(kBcdEscNul)) {
            // A real zero byte gets the same "\0" from the control code branch below, so it is
            // read back as the token.
            AppendBcdEscape<QByteArray, char>(out, 0);
            i += kBcdEscNul.size() - 1;
        } else if (data.sliced(i).startsWith(kBcdEscFnc1)) {
            out += "\\a";
            i += kBcdEscFnc1.size() - 1;
        } else if (b < 32) {
            AppendBcdEscape<QByteArray, char>(out, b);
        } else {
            out += char(b);
        }
    }
    return out;
}

QByteArray UnescapeBcdData(QByteArrayView text, bool linear)
{
    QByteArray out;
    out.reserve(text.size());
    const int codePage = LxCodePage::Ansi();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Mirrors the pair copy of the escaping side; otherwise a trail byte 5C would swallow the
        // character after it.
        if (!linear && LxCodePage::IsLeadByte(codePage, b) && i + 1 < text.size()) {
            out += text.sliced(i, 2);
            ++i;
            continue;
        }
        if (b != '\\' || i + 1 == text.size()) {
            out += char(b);
            continue;
        }
        const char next = text[++i];
        // The order of the tests below matters. "W" comes before the linear range, where index 32
        // would give 208, and index 0 comes before the control codes, so that "\0" gives the token
        // and not a zero byte. "\1" gives byte 177 in linear data and byte 1 otherwise.
        const int k = BcdEscapeLetterIndex(static_cast<unsigned char>(next));
        if (next == '\\')
            out += '\\';
        else if (k == kBcdDelLetter)
            out += char(127);
        else if (linear && k >= 0)
            out += char(k + kBcdLinearFirst);
        else if (k == 0)
            out += kBcdEscNul;
        else if (next == 'a')
            out += kBcdEscFnc1;
        else if (k > 0 && k < 32)
            out += char(k);
    }
    return out;
}

// Follows the non-linear byte rules without a lead-byte test, since no half of a UTF-16 character
// can look like a backslash.
QString EscapeBcdDataW(const QString& data)
{
    QString out;
    out.reserve(data.size() * 2);
    const QStringView view(data);
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = view[i].unicode();
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == 127) {
            AppendBcdEscape<QString, QChar>(out, kBcdDelLetter);
        } else if (view.sliced(i).startsWith(QLatin1StringView(kBcdEscNul))) {
            AppendBcdEscape<QString, QChar>(out, 0);
            i += kBcdEscNul.size() - 1;
        } else if (view.sliced(i).startsWith(QLatin1StringView(kBcdEscFnc1))) {
            out += QStringLiteral("\\a");
            i += kBcdEscFnc1.size() - 1;
        } else if (c < 32) {
            AppendBcdEscape<QString, QChar>(out, c);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString UnescapeBcdDataW(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char16_t next = text[++i].unicode();
        const int k = BcdEscapeLetterIndex(next);
        if (next == u'\\')
            out += u'\\';
        else if (k == kBcdDelLetter)
            out += QChar(127);
        else if (k == 0)
            out += QLatin1StringView(kBcdEscNul);
        else if (next == u'a')
            out += QLatin1StringView(kBcdEscFnc1);
        else if (k > 0 && k < 32)
            out += QChar(k);
    }
    return out;
}
