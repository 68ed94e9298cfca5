#include "barcode/BcdDataEscape.h"

#include "barcode/BcdDataTokens.h"

namespace {

constexpr char kEscapeLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd";
constexpr int kEscapeDelete = 0x7F;
constexpr char kEscapeDeleteLetter = 'W';
constexpr char kEscapeFnc1Letter = 'a';
constexpr int kEscapeLinearFrom = 176;
constexpr int kEscapeLinearGap = 208;  // its letter would be the one of 127
constexpr int kEscapeLinearLast = 212;
constexpr qsizetype kEscapeNulLength = 5;
constexpr qsizetype kEscapeFnc1Length = 6;

}  // namespace

QByteArray BcdDataEscape::Escape(QByteArrayView data, bool linear)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 4);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == kEscapeDelete) {
            out += '\\';
            out += kEscapeDeleteLetter;
        } else if (linear) {
            if (byte >= kEscapeLinearFrom && byte <= kEscapeLinearLast && byte != kEscapeLinearGap) {
                out += '\\';
                out += kEscapeLetters[byte - kEscapeLinearFrom];
            } else {
                out += char(byte);
            }
        } else if (GetDbcsPosition(data, i) == 2) {
            out += data.sliced(i, 2);
            ++i;
        } else if (byte < 0x20) {
            out += '\\';
            out += kEscapeLetters[byte];
        } else if (IsNulTokenAt(data, i)) {
            out += "\\0";
            i += kEscapeNulLength - 1;
        } else if (IsFnc1TokenAt(data, i)) {
            out += '\\';
            out += kEscapeFnc1Letter;
            i += kEscapeFnc1Length - 1;
        } else {
            out += char(byte);
        }
    }
    return out;
}

QString BcdDataEscape::EscapeWide(const QString& data)
{
    QString out;
    out.reserve(data.size() + data.size() / 4);
    const QStringView view(data);
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = view[i].unicode();
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == kEscapeDelete) {
            out += QLatin1Char('\\');
            out += QLatin1Char(kEscapeDeleteLetter);
        } else if (c < 0x20) {
            out += QLatin1Char('\\');
            out += QLatin1Char(kEscapeLetters[c]);
        } else if (view.sliced(i).startsWith(QLatin1StringView("[NUL]"))) {
            out += QLatin1String("\\0");
            i += kEscapeNulLength - 1;
        } else if (view.sliced(i).startsWith(QLatin1StringView("[FNC1]"))) {
            out += QLatin1Char('\\');
            out += QLatin1Char(kEscapeFnc1Letter);
            i += kEscapeFnc1Length - 1;
        } else {
            out += view[i];
        }
    }
    return out;
}
