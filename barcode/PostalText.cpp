/*
 * Reads postal codes out of text and reduces an address to the digits, letters and hyphens of a
 * barcode. On the way through NormalizeAddressNumber, kanji runs become decimal numbers, the text
 * turns single-byte and upper-case, other characters become hyphens, and surplus hyphens go. The
 * postal-code tests build on PostalCodeKind; the byte cut and the hyphen step share
 * IsDoubleByteChar. Nothing is kept between calls.
 */
#include "barcode/PostalText.h"

#include "platform/LxCodePage.h"

namespace {

constexpr int kPostalCodePage = 932;
constexpr qsizetype kPostalDataBytes = 99;

// The kanji numerals of the address rules.
constexpr QStringView kKanjiNumerals = u"〇一二三四五六七八九十壱弐参百伍千万拾萬";
// The markers after which a run of kanji numerals is a number of the address.
constexpr QStringView kNumberMarkers = u"丁番号線のノ";
// Apart from the markers above because those are matched one character at a time; 地 alone does not
// mark a number.
constexpr QStringView kLandSectionMarker = u"地割";

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsAsciiUpper(QChar ch)
{
    return ch >= u'A' && ch <= u'Z';
}

// The digit of a kanji numeral, -1 for a multiplier and -2 for anything else.
int KanjiDigit(QChar ch)
{
    static constexpr QStringView digits = u"〇一二三四五六七八九";
    const qsizetype at = digits.indexOf(ch);
    if (at >= 0)
        return int(at);
    switch (ch.unicode()) {
    case u'壱': return 1;
    case u'弐': return 2;
    case u'参': return 3;
    case u'伍': return 5;
    default: break;
    }
    return kKanjiNumerals.contains(ch) ? -1 : -2;
}

int KanjiMultiplier(QChar ch)
{
    switch (ch.unicode()) {
    case u'十':
    case u'拾': return 10;
    case u'百': return 100;
    case u'千': return 1000;
    case u'万':
    case u'萬': return 10000;
    default: return 0;
    }
}

// Digits collect in `current` until a multiplier moves them into `total`; -1 means no digit is
// waiting, so a bare multiplier counts once. 二十三 gives 2 * 10 + 3 = 23, 十 gives 10, and 一〇 reads
// as plain decimal 10.
int KanjiValue(QStringView run)
{
    int total = 0;
    int current = -1;
    for (const QChar ch : run) {
        const int digit = KanjiDigit(ch);
        if (digit >= 0) {
            current = (current < 0 ? 0 : current) * 10 + digit;
        } else {
            total += (current < 0 ? 1 : current) * KanjiMultiplier(ch);
            current = -1;
        }
    }
    return total + (current < 0 ? 0 : current);
}

// Step one: kanji numerals that a marker follows become decimal digits.
QString KanjiRunsToDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (KanjiDigit(text[i]) == -2) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && KanjiDigit(text[end]) != -2)
            ++end;
        const QStringView run = QStringView(text).sliced(i, end - i);
        // A run at the end of the text or before another character keeps its kanji, as in a place
        // name: 二丁目 becomes 2丁目, but 三田 stays.
        const bool marked = end < text.size() && (kNumberMarkers.contains(text[end]) ||
                                                  QStringView(text).sliced(end).startsWith(kLandSectionMarker));
        out += marked ? QString::number(KanjiValue(run)) : run.toString();
        i = end;
    }
    return out;
}

// Step two: the single-byte equivalents of double-byte characters, upper-cased.
QString ToSingleByte(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E)
            ch = QChar(char16_t(c - 0xFEE0));
        else if (c == 0x3000)
            ch = QChar(u' ');
        else if (c == 0x2212)
            ch = QChar(u'-');
        else if (c == 0x30FB)
            ch = QChar(char16_t(0xFF65));  // the half-width middle dot
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(char16_t(ch.unicode() - 0x20));
    }
    return out;
}

}  // namespace

int PostalCodeKind(QStringView text)
{
    const auto digits = [&](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i) {
            if (!IsAsciiDigit(text[i]))
                return false;
        }
        return true;
    };
    // The length picks the layout first, which keeps the indexes below inside the text.
    switch (text.size()) {
    case 7: return digits(0, 7) ? 7 : 0;
    case 8: return digits(0, 3) && text[3] == u'-' && digits(4, 4) ? 7 : 0;
    case 3:
    case 5: return digits(0, text.size()) ? 3 : 0;
    case 6: return digits(0, 3) && text[3] == u'-' && digits(4, 2) ? 3 : 0;
    default: return 0;
    }
}

// A hyphen at index 3 decides between 8 and 7 characters, and the length test must come before
// first(). `length` is written only on success. 123-4567 gives 1234567 and length 8.
QString LeadingPostalCode(QStringView text, int* length)
{
    const qsizetype size = text.size() > 3 && text[3] == u'-' ? 8 : 7;
    if (text.size() < size || PostalCodeKind(text.first(size)) != 7)
        return {};
    if (length)
        *length = int(size);
    QString code = text.first(size).toString();
    code.remove(u'-');
    return code;
}

// An empty tail passes, so a bare code counts as data; a space or a full-width character fails.
bool IsPostalCodeData(QStringView text)
{
    int length = 0;
    if (LeadingPostalCode(text, &length).isEmpty())
        return false;
    for (const QChar ch : text.sliced(length)) {
        if (!IsAsciiDigit(ch) && !IsAsciiUpper(ch) && !(ch >= u'a' && ch <= u'z') && ch != u'-')
            return false;
    }
    return true;
}

bool IsDoubleByteChar(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) || ch.isSurrogate())
        return false;
    return LxCodePage::FromUnicode(QStringView(&ch, 1), kPostalCodePage).size() == 2;
}

QString CutPostalData(const QString& data)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < data.size()) {
        // A pair of surrogates has no code-page character: it becomes one default byte.
        const qsizetype step = data[i].isHighSurrogate() && i + 1 < data.size() ? 2 : 1;
        const qsizetype width = step == 1 && IsDoubleByteChar(data[i]) ? 2 : 1;
        // Tested before the character is counted: at 98 bytes a double-byte character would make
        // 100, so the text ends at 98.
        if (bytes + width > kPostalDataBytes)
            break;
        bytes += width;
        i += step;
    }
    return data.left(i);
}

bool IsPostalNumeral(QChar ch)
{
    return (ch >= u'０' && ch <= u'９') || kKanjiNumerals.contains(ch);
}

QString CutBeforeNumber(const QString& text, qsizetype position)
{
    // In 本町１２丁目 with position 4, the walk back passes ２ and １ and leaves 本町. The position may
    // equal the text's size but not exceed it.
    qsizetype start = position;
    while (start > 0 && IsPostalNumeral(text[start - 1]))
        --start;
    return start == position ? text : text.left(start);
}

QString NormalizeAddressNumber(const QString& address)
{
    QString text = ToSingleByte(KanjiRunsToDigits(address));
    // These go without leaving a hyphen, so their neighbours join; the loop below would turn them
    // into hyphens.
    text.remove(u'&');
    text.remove(u'/');
    text.remove(QChar(char16_t(0xFF65)));
    text.remove(u'.');

    // Digits and hyphens stay, a single letter stays (but "F" after a digit is a floor), a
    // longer word and every other character become hyphens.
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text[i];
        if (IsAsciiDigit(ch) || ch == u'-') {
            out += ch;
            ++i;
        } else if (IsAsciiUpper(ch)) {
            qsizetype end = i;
            while (end < text.size() && IsAsciiUpper(text[end]))
                ++end;
            // The test for F looks at the source text, not at `out`: 3F becomes 3- and in the end
            // 3, while a lone F with no digit before it stays.
            if (end - i >= 2)
                out += QString(end - i, u'-');
            else if (ch == u'F' && i > 0 && IsAsciiDigit(text[i - 1]))
                out += u'-';
            else
                out += ch;
            i = end;
        } else {
            out += IsDoubleByteChar(ch) ? QStringLiteral("--") : QStringLiteral("-");
            ++i;
        }
    }

    // One pass halves a run, so ---- needs two. １丁目２番３号 stands here as 1----2--3-- and leaves the
    // loop as 1-2-3-.
    while (out.contains(QStringLiteral("--")))
        out.replace(QStringLiteral("--"), QStringLiteral("-"));
    QString joined;
    joined.reserve(out.size());
    for (qsizetype k = 0; k < out.size(); ++k) {
        // Neighbours are looked up in `out`, which no longer changes, so the hyphens on both sides
        // of a letter go: 2-A-3 becomes 2A3.
        const bool byLetter = (k > 0 && IsAsciiUpper(out[k - 1])) || (k + 1 < out.size() && IsAsciiUpper(out[k + 1]));
        if (out[k] != u'-' || !byLetter)
            joined += out[k];
    }
    if (joined.startsWith(u'-'))
        joined.remove(0, 1);
    if (joined.endsWith(u'-'))
        joined.chop(1);
    return joined;
}
