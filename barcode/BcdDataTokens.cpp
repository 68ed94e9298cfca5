/*
 * Finds control tokens in barcode data, rewrites them for the two-dimensional encoders, and
 * chooses the bytes in which text is stored or encoded. Everything that looks at ANSI bytes walks
 * by whole characters, so that a trail byte is not mistaken for part of a token. Stored data is
 * either plain ANSI or UTF-8 behind a mark; the storing functions choose the form and the reading
 * ones recognise it by the mark alone. The functions share no state beyond the current ANSI code
 * page.
 */
#include "barcode/BcdDataTokens.h"

#include "platform/LxCodePage.h"

#include <algorithm>

namespace {

constexpr QByteArrayView kBcdNulToken("[NUL]");
constexpr QByteArrayView kBcdFnc1Token("[FNC1]");
constexpr int kBcdCompositeProtocol = 788;
constexpr int kBcdAztecProtocol = 789;
constexpr char kBcdEscape = 0x1B;
constexpr QByteArrayView kBcdUtf8Mark("\xEF\xBB\xBF");

bool BcdTokenAt(QByteArrayView text, qsizetype position, QByteArrayView token)
{
    // The bounds are tested before the slice is taken, so a position near the end gives false.
    if (position < 0 || position + token.size() > text.size() || text.sliced(position, token.size()) != token)
        return false;
    // Equal bytes are not enough: a "[" that follows a lead byte is the second half of another
    // character.
    for (qsizetype i = 0; i < token.size(); ++i)
        if (GetDbcsPosition(text, position + i) != 1)
            return false;
    return true;
}

}  // namespace

// The walk has to begin at the start, because a byte's value alone does not tell a trail byte from
// a lead or a single one. With 83 as a lead byte, the text 83 5C 41 gives 2, 3 and 1 for positions
// 0, 1 and 2. A lead byte that ends the text has no partner and counts as 1.
int GetDbcsPosition(QByteArrayView text, qsizetype position)
{
    if (position < 0 || position >= text.size())
        return 0;
    const int codePage = LxCodePage::Ansi();
    qsizetype i = 0;
    while (i < position) {
        const bool lead = LxCodePage::IsLeadByte(codePage, static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        if (lead && i + 1 == position)
            return 3;
        i += lead ? 2 : 1;
    }
    return LxCodePage::IsLeadByte(codePage, static_cast<unsigned char>(text[position])) && position + 1 < text.size()
               ? 2
               : 1;
}

bool IsNulTokenAt(QByteArrayView text, qsizetype position)
{
    return BcdTokenAt(text, position, kBcdNulToken);
}

bool IsFnc1TokenAt(QByteArrayView text, qsizetype position)
{
    return BcdTokenAt(text, position, kBcdFnc1Token);
}

bool IsNulTokenAtW(const QString& text, qsizetype position)
{
    return position >= 0 && QStringView(text).sliced(position).startsWith(QLatin1StringView("[NUL]"));
}

int ConvertControlTokens(QByteArrayView data, char* out, int protocol)
{
    int written = 0;
    if (data.size() < kBcdNulToken.size()) {
        for (const char byte : data)
            out[written++] = byte;
        out[written] = 0;
        return written;
    }
    // One walk over the characters: at a character's start a token's ASCII bytes are
    // single-byte characters by themselves, so no token test needs to walk the text again.
    const int codePage = LxCodePage::Ansi();
    for (qsizetype i = 0; i < data.size();) {
        const char byte = data[i];
        const QByteArrayView rest = data.sliced(i);
        // Tested before the tokens, so that a trail byte equal to "[", "@" or the like is copied
        // and not interpreted.
        if (LxCodePage::IsLeadByte(codePage, static_cast<unsigned char>(byte)) && i + 1 < data.size()) {
            out[written++] = byte;
            out[written++] = data[i + 1];
            i += 2;
        } else if (protocol != kBcdCompositeProtocol && rest.startsWith(kBcdNulToken)) {
            // The result can hold zero bytes in its middle, so callers must use the returned count
            // and not look for the terminator.
            out[written++] = 0;
            i += kBcdNulToken.size();
        } else if (protocol == kBcdCompositeProtocol && rest.startsWith(kBcdFnc1Token)) {
            out[written++] = '@';
            out[written++] = '1';
            i += kBcdFnc1Token.size();
        } else if (protocol == kBcdAztecProtocol && rest.startsWith(kBcdFnc1Token)) {
            out[written++] = kBcdEscape;
            out[written++] = '0';
            i += kBcdFnc1Token.size();
        } else {
            out[written++] = byte;
            // Doubling keeps a typed "@" apart from the "@1" written for a token: for 788,
            // "A[FNC1]@B" becomes "A@1@@B".
            if ((protocol == kBcdCompositeProtocol && byte == '@') ||
                (protocol == kBcdAztecProtocol && byte == kBcdEscape))
                out[written++] = byte;
            ++i;
        }
    }
    out[written] = 0;
    return written;
}

QByteArray ConvertControlTokens(QByteArrayView data, int protocol)
{
    // Sized for the worst case, in which every byte is doubled, plus the terminator; the
    // truncation then leaves just the bytes written.
    QByteArray out(data.size() * 2 + 1, '\0');
    out.truncate(ConvertControlTokens(data, out.data(), protocol));
    return out;
}

QByteArray RemoveParentheses(const QByteArray& text)
{
    QByteArray out = text;
    out.removeIf([](char c) { return c == '(' || c == ')'; });
    return out;
}

bool KeepsGs1Parentheses(QByteArrayView text)
{
    return text.startsWith('(') && !text.contains('\xD1') && !text.contains("[FNC1]");
}

QByteArray PrefixAi01(const QByteArray& text)
{
    // Added without looking at the text, so calling this twice gives "0101"; the caller decides
    // whether the prefix is needed.
    return "01" + text;
}

bool IsUtf8StoredData(QByteArrayView bytes)
{
    return bytes.startsWith(kBcdUtf8Mark);
}

QByteArray Utf8StoredData(const QString& text)
{
    return kBcdUtf8Mark.toByteArray() + text.toUtf8();
}

QByteArray StoredTwoDimensionalData(const QString& text)
{
    bool lost = false;
    const QByteArray ansi = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lost);
    // The comparison with the text converted back catches a character that was replaced by a
    // similar one without being reported as lost.
    return lost || LxCodePage::ToUnicode(ansi) != text ? Utf8StoredData(text) : ansi;
}

QString TextOfStoredData(QByteArrayView bytes)
{
    if (IsUtf8StoredData(bytes))
        return QString::fromUtf8(bytes.sliced(kBcdUtf8Mark.size()));
    const QString text = LxCodePage::ToUnicode(bytes, LxCodePage::CP_ACP);
    // A null string is turned into an empty one, so callers of this branch do not get a null
    // QString.
    return text.isNull() ? QStringLiteral("") : text;
}

qsizetype StoredDataOffset(QByteArrayView bytes)
{
    return IsUtf8StoredData(bytes) ? kBcdUtf8Mark.size() : 0;
}

QByteArray SymbolBytes(const QString& text, bool* utf8)
{
    *utf8 = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    // One character above U+00FF switches the whole text: "é" alone is the byte E9, but next to a
    // Japanese character it becomes C3 A9. toLatin1 loses nothing here, since every character has
    // been found to fit.
    return *utf8 ? text.toUtf8() : text.toLatin1();
}
