/*
 * Folds text so that spellings differing in case, kana or width come out alike. Fold() and the
 * UTF-8 entry feed FoldAppend(), except that ASCII bytes are folded in place without decoding.
 * Text with any other character goes code point by code point through the kana shift, the lowering
 * and then the half-width table, which is built when such text first arrives and is only read
 * afterwards.
 */
#include "platform/db/LxTextFold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <array>

namespace {

// Full-width and kana characters with their half-width forms (up to two units each), built
// once from the compatibility decompositions of the half-width and full-width blocks.
struct HalfWidthTable {
    std::array<char16_t, 2> map[0x10000] = {};

    HalfWidthTable()
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status))
            return;
        // Both directions come from one block. U+FF71 is a half-width form that decomposes to
        // U+30A2, so the entry goes under U+30A2; U+FF21 is a full-width A, so its own entry gives
        // the plain A.
        for (char16_t c = 0xFF01; c <= 0xFFEE; ++c) {
            icu::UnicodeString d;
            if (!nfkc->getDecomposition(c, d) || d.length() != 1)
                continue;
            const char16_t full = d.charAt(0);
            const bool halfForm = (c >= 0xFF61 && c <= 0xFFDC) || c >= 0xFFE8;
            if (halfForm)
                map[full] = {c, 0};
            else
                map[c] = {full, 0};
        }
        map[0x3000] = {u' ', 0};
        // The half-width voicing marks decompose to the combining marks U+3099 and U+309A, so the
        // loop above gives these two spacing marks no entry.
        map[0x309B] = {0xFF9E, 0};
        map[0x309C] = {0xFF9F, 0};
        // Voiced kana: the half-width base followed by the half-width voicing mark.
        for (char16_t c = 0x30A1; c <= 0x30FE; ++c) {
            if (map[c][0])
                continue;
            // This needs the plain kana entered by the first loop. U+30AC splits into U+30AB and
            // U+3099, and with U+FF76 on record for the base it becomes U+FF76 U+FF9E. A base
            // without an entry leaves the voiced kana unmapped.
            icu::UnicodeString d;
            if (!nfd->getDecomposition(c, d) || d.length() != 2)
                continue;
            const char16_t base = d.charAt(0);
            const char16_t mark = d.charAt(1);
            if (map[base][0] && (mark == 0x3099 || mark == 0x309A))
                map[c] = {map[base][0], mark == 0x3099 ? char16_t(0xFF9E) : char16_t(0xFF9F)};
        }
    }
};

const HalfWidthTable& Table()
{
    static const HalfWidthTable table;
    return table;
}

}  // namespace

void LxTextFold::FoldAppend(const char16_t* text, size_t length, uint32_t flags, std::u16string& out)
{
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii) {
        const size_t at = out.size();
        out.append(text, length);
        // Only the part just appended is lowered; what out held before stays as it was.
        if (flags & LCMAP_LOWERCASE) {
            for (size_t i = at; i < out.size(); ++i) {
                if (out[i] >= u'A' && out[i] <= u'Z')
                    out[i] = char16_t(out[i] + 32);
            }
        }
        return;
    }
    const HalfWidthTable& table = Table();
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(text[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1]);
            ++i;
        }
        // The kana shift comes first because the table knows katakana, not hiragana: U+304C
        // becomes U+30AC here and then two half-width units below.
        if ((flags & LCMAP_KATAKANA) && ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E))
            c += 0x60;
        // u_tolower() gives one code point for one, so the width step is what can lengthen the
        // text. A lone surrogate passes through unchanged.
        if ((flags & LCMAP_LOWERCASE))
            c = char32_t(u_tolower(UChar32(c)));
        if ((flags & LCMAP_HALFWIDTH) && c < 0x10000 && table.map[c][0]) {
            char32_t h = table.map[c][0];
            if (flags & LCMAP_LOWERCASE)
                h = char32_t(u_tolower(UChar32(h)));
            out.push_back(char16_t(h));
            if (table.map[c][1])
                out.push_back(table.map[c][1]);
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(QChar::highSurrogate(c));
            out.push_back(QChar::lowSurrogate(c));
        } else {
            out.push_back(char16_t(c));
        }
    }
}

void LxTextFold::FoldAppendUtf8(const char* text, size_t length, uint32_t flags, std::u16string& out)
{
    bool ascii = true;
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass for
    // ASCII.
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = uint8_t(text[i]) < 0x80;
    if (!ascii) {
        const QString decoded = QString::fromUtf8(text, qsizetype(length));
        FoldAppend(reinterpret_cast<const char16_t*>(decoded.utf16()), size_t(decoded.size()), flags, out);
        return;
    }
    const bool lower = flags & LCMAP_LOWERCASE;
    const size_t at = out.size();
    out.resize(at + length);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        out[at + i] = char16_t(lower && c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
}

QString LxTextFold::Fold(QStringView text, uint32_t flags)
{
    std::u16string out;
    out.reserve(size_t(text.size()));
    FoldAppend(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()), flags, out);
    return QString::fromStdU16String(out);
}
