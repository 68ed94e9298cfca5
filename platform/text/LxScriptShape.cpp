#include "platform/text/LxScriptShape.h"
#include "platform/text/LxTextScratch.h"

#include "platform/text/LxFont.h"
#include "platform/text/LxFontFallback.h"
#include "platform/text/LxFontInstance.h"
#include "platform/text/LxScriptCache.h"

#include <hb-icu.h>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using ShapedGlyph = LxTextScratch::ShapedGlyph;

// Rounds 1/64 units to the nearest whole unit, halves away from zero.
inline int round64(int32_t v) { return v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6); }

// Control characters (the paragraph's CR among them) take no room and show nothing.
inline bool isControl(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isRealScript(UChar32 c)
{
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &err);
    return U_SUCCESS(err) && s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN;
}

// Scripts shaped one glyph per character: no kerning, no ligatures, as stored layouts were
// laid out.
bool isSimple(int script)
{
    switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HANGUL:
    case USCRIPT_YI:
    case USCRIPT_ETHIOPIC:
    case USCRIPT_CHEROKEE:
    case USCRIPT_CANADIAN_ABORIGINAL:
    case USCRIPT_BRAILLE:
        return true;
    default:
        return false;
    }
}

BYTE charsetOf(int script)
{
    switch (script) {
    case USCRIPT_LATIN: return ANSI_CHARSET;
    case USCRIPT_GREEK: return GREEK_CHARSET;
    case USCRIPT_CYRILLIC: return RUSSIAN_CHARSET;
    case USCRIPT_HEBREW: return HEBREW_CHARSET;
    case USCRIPT_ARABIC: return ARABIC_CHARSET;
    case USCRIPT_THAI: return THAI_CHARSET;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA: return SHIFTJIS_CHARSET;
    case USCRIPT_HANGUL: return HANGUL_CHARSET;
    default: return DEFAULT_CHARSET;
    }
}

struct PropertyTable {
    std::array<SCRIPT_PROPERTIES, 1024> props;
    PropertyTable()
    {
        for (int i = 0; i < int(props.size()); ++i) {
            props[size_t(i)].fComplex = i < USCRIPT_CODE_LIMIT && !isSimple(i);
            props[size_t(i)].bCharSet = charsetOf(i);
        }
    }
};

// Whether the font has a glyph for some letter of the item's script; an item of only
// neutral characters has nothing to miss.
bool scriptInFont(const LxFontInstance& f, const char16_t* text, int length)
{
    bool sawLetter = false;
    for (int i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        if (!isRealScript(c))
            continue;
        sawLetter = true;
        if (f.NominalGlyph(char32_t(c)))
            return true;
    }
    return !sawLetter;
}

// Whether a character is a mark that combines with the one before it. Nothing below the
// combining diacritics is, nor the kana, kanji and full-width forms that Japanese text is
// made of (the combining sound marks U+3099-309A lie between them): those are answered
// without a property lookup.
inline bool isCombiningMark(UChar32 c)
{
    if (c < 0x0300 || (c >= 0x3000 && c <= 0x3029) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x309B && c <= 0x30FF) ||
        (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF9D))
        return false;
    const int type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// One glyph per code unit, the code units themselves as glyphs (fNoGlyphIndex).
HRESULT shapeCodeUnits(LxFontInstance& f, LxScriptCache* cache, const char16_t* text, int length, int maxGlyphs,
                       const SCRIPT_ANALYSIS& sa, bool linking, WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttrs,
                       int* glyphCount)
{
    if (length > maxGlyphs)
        return E_OUTOFMEMORY;
    LxTextScratch& s = LxTextScratch::ForThread();
    s.advances.assign(size_t(length), 0);
    s.offsets.assign(size_t(length), GOFFSET());
    const bool rtl = sa.fRTL;
    for (int i = 0; i < length;) {
        const int start = i;
        UChar32 c;
        U16_NEXT(text, i, length, c);
        const int32_t adv26 =
            isControl(c) ? 0 : f.Advance26(linking ? f.CharGlyph(char32_t(c)) : f.NominalGlyph(char32_t(c)));
        const bool diacritic = isCombiningMark(c);
        const int advance = round64(adv26);
        for (int k = start; k < i; ++k) {
            // Right to left, the glyphs run in visual order.
            const int g = rtl ? length - 1 - k : k;
            glyphs[g] = WORD(text[k]);
            // Set in a copy and stored once: the flags share a word.
            SCRIPT_VISATTR v;
            v.fClusterStart = k == (rtl ? i - 1 : start);
            v.fDiacritic = diacritic;
            s.advances[size_t(g)] = k == start ? advance : 0;
            v.fZeroWidth = s.advances[size_t(g)] == 0 && !diacritic && k == start;
            visAttrs[g] = v;
            logClust[k] = WORD(rtl ? length - 1 - start : start);
        }
    }
    *glyphCount = length;
    if (cache)
        cache->Store(&f, glyphs, s.advances, s.offsets);
    return S_OK;
}

// HarfBuzz's script for our script number, looked up once per number: converting costs about
// as much as adding a short run's characters to the buffer.
hb_script_t hbScriptOf(WORD script)
{
    static const std::array<hb_script_t, USCRIPT_CODE_LIMIT> table = [] {
        std::array<hb_script_t, USCRIPT_CODE_LIMIT> t{};
        for (int i = 0; i < USCRIPT_CODE_LIMIT; ++i)
            t[size_t(i)] = i == 0 ? HB_SCRIPT_COMMON : hb_icu_script_to_script(UScriptCode(i));
        return t;
    }();
    return script < table.size() ? table[script] : hb_icu_script_to_script(UScriptCode(script));
}

// Shapes characters [start, start + count) of the run, the others as context, into the
// thread's buffer: simple scripts without kerning and ligatures, upright characters of
// vertical fonts in their vertical forms.
void shapeInBuffer(LxFontInstance& f, LxTextScratch& s, const char16_t* text, int length, int start, int count,
                   const SCRIPT_ANALYSIS& sa, bool complex)
{
    hb_buffer_t* buffer = s.buffer.get();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, unsigned(start), count);
    hb_buffer_set_direction(buffer, sa.fRTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, hbScriptOf(sa.eScript));
    if (f.Language() != HB_LANGUAGE_INVALID)
        hb_buffer_set_language(buffer, f.Language());

    s.features.clear();
    if (!complex) {
        for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('l', 'i', 'g', 'a'), HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'a', 'l', 't')})
            s.features.push_back({tag, 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    if (f.GetKey().vertical) {
        s.upright.assign(size_t(length), 0);
        for (int i = 0; i < length;) {
            const int start = i;
            UChar32 c;
            U16_NEXT(text, i, length, c);
            if (!f.IsUprightChar(char32_t(c)))
                continue;
            s.upright[size_t(start)] = 1;
            if (!s.features.empty() && s.features.back().end == unsigned(start) && s.features.back().tag == HB_TAG('v', 'r', 't', '2')) {
                s.features[s.features.size() - 2].end = unsigned(i);
                s.features.back().end = unsigned(i);
            } else {
                s.features.push_back({HB_TAG('v', 'e', 'r', 't'), 1, unsigned(start), unsigned(i)});
                s.features.push_back({HB_TAG('v', 'r', 't', '2'), 1, unsigned(start), unsigned(i)});
            }
        }
    }
    hb_shape(f.HbFont(), buffer, s.features.data(), unsigned(s.features.size()));
}

// The glyphs in the thread's buffer as a run takes them, read where HarfBuzz left them: `link`
// gives the id a glyph of the buffer's font has in the run.
template <typename Link>
class BufferGlyphs {
public:
    BufferGlyphs(const LxFontInstance& f, LxTextScratch& s, Link link)
        : m_info(hb_buffer_get_glyph_infos(s.buffer.get(), &m_count)),
          m_pos(hb_buffer_get_glyph_positions(s.buffer.get(), nullptr)),
          m_bold(f.Bold26()),
          m_link(link)
    {
    }
    unsigned size() const { return m_count; }
    ShapedGlyph operator[](unsigned i) const
    {
        const hb_glyph_info_t& info = m_info[i];
        const hb_glyph_position_t& pos = m_pos[i];
        const bool unsafe = (hb_glyph_info_get_glyph_flags(&info) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
        const int32_t advance = pos.x_advance != 0 ? pos.x_advance + m_bold : 0;
        return {m_link(info.codepoint), info.cluster, advance, pos.x_offset, pos.y_offset, unsafe};
    }

private:
    unsigned m_count = 0;
    const hb_glyph_info_t* m_info;
    const hb_glyph_position_t* m_pos;
    int32_t m_bold;
    Link m_link;
};

// The glyphs as their own list.
template <typename Glyphs>
void appendGlyphs(const Glyphs& glyphs, std::vector<ShapedGlyph>& out)
{
    for (unsigned i = 0; i < glyphs.size(); ++i)
        out.push_back(glyphs[i]);
}

template <typename Link>
void shapeRun(LxFontInstance& f, LxTextScratch& s, const char16_t* text, int length, int start, int count,
              const SCRIPT_ANALYSIS& sa, bool complex, std::vector<ShapedGlyph>& out, Link link)
{
    shapeInBuffer(f, s, text, length, start, count, sa, complex);
    appendGlyphs(BufferGlyphs(f, s, link), out);
}

// The code points of characters [start, end) that are not controls.
void collectChars(const char16_t* text, int start, int end, std::vector<char32_t>& out)
{
    out.clear();
    for (int i = start; i < end;) {
        UChar32 c;
        U16_NEXT(text, i, end, c);
        if (!isControl(c))
            out.push_back(char32_t(c));
    }
}

LxFontFallback::Request fallbackRequest(const LxFontInstance& f, int script)
{
    const LxFontInstance::Key& k = f.GetKey();
    return {
        k.file, k.index, script, k.charset, f.WantsBold(), f.WantsItalic(), BYTE(f.Metrics().tmPitchAndFamily & 0xF0)};
}

// Whether an installed face stands in for the font for the letters of an item whose script
// the font lacks.
bool scriptInLinkedFace(const LxFontInstance& f, LxTextScratch& s, const char16_t* text, int length, int script)
{
    s.chars.clear();
    for (int i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        if (isRealScript(c))
            s.chars.push_back(char32_t(c));
    }
    return !f.GetKey().fallback && !s.chars.empty() &&
           LxFontFallback::Find(fallbackRequest(f, script), s.chars.data(), int(s.chars.size())) != nullptr;
}

// A glyph the font lacks for a character that shows.
bool isMissing(const ShapedGlyph& g, const char16_t* text)
{
    return g.glyph == 0 && !isControl(text[g.cluster]);
}

template <typename Glyphs>
bool anyMissing(const Glyphs& shaped, const char16_t* text)
{
    for (unsigned i = 0; i < shaped.size(); ++i) {
        if (isMissing(shaped[i], text))
            return true;
    }
    return false;
}

// The clusters the font has no glyph for, shaped again in the installed face that covers them
// (font linking): each stretch of such clusters is shaped with the run around it as context,
// and its glyphs take the stretch's place among the run's.
void linkMissingClusters(LxFontInstance& f, LxTextScratch& s, const char16_t* text, int length,
                         const SCRIPT_ANALYSIS& sa, bool complex)
{
    // A run the face covers costs this one pass.
    if (f.GetKey().fallback || !anyMissing(s.shaped, text))
        return;
    // The characters of the clusters with a missing glyph: a cluster runs from its first
    // character to the next cluster's.
    s.missing.assign(size_t(length) + 1, 0);
    for (const ShapedGlyph& g : s.shaped)
        s.missing[g.cluster] = std::max<char>(s.missing[g.cluster], isMissing(g, text) ? 2 : 1);
    char inCluster = 0;
    for (int c = 0; c < length; ++c) {
        if (s.missing[size_t(c)])
            inCluster = s.missing[size_t(c)];
        s.missing[size_t(c)] = inCluster == 2;
    }
    for (int a = 0; a < length;) {
        if (!s.missing[size_t(a)]) {
            ++a;
            continue;
        }
        int b = a;
        while (b < length && s.missing[size_t(b)])
            ++b;
        collectChars(text, a, b, s.chars);
        const int script = LxFontFallback::ScriptOf(s.chars.data(), int(s.chars.size()));
        const LxFontFace* face =
            LxFontFallback::Find(fallbackRequest(f, script ? script : sa.eScript), s.chars.data(), int(s.chars.size()));
        LxFontInstance* other = face ? f.FallbackFont(*face) : nullptr;
        if (other) {
            s.part.clear();
            shapeRun(*other, s, text, length, a, b - a, sa, complex, s.part,
                     [&f, other](uint32_t glyph) { return f.FallbackGlyph(*other, glyph); });
            // The stretch's glyphs lie together whichever way the run goes.
            const auto inStretch = [a, b](const ShapedGlyph& g) {
                return g.cluster >= unsigned(a) && g.cluster < unsigned(b);
            };
            const auto first = std::find_if(s.shaped.begin(), s.shaped.end(), inStretch);
            const auto last = std::find_if_not(first, s.shaped.end(), inStretch);
            const auto at = s.shaped.erase(first, last);
            s.shaped.insert(at, s.part.begin(), s.part.end());
        }
        a = b;
    }
}

// The cluster map of the characters and the glyphs that start clusters; every glyph's other
// attributes cleared.
template <typename Glyphs>
void setClusters(const Glyphs& info, int length, bool rtl, WORD* logClust, SCRIPT_VISATTR* visAttrs)
{
    const unsigned n = unsigned(info.size());
    std::fill(visAttrs, visAttrs + n, SCRIPT_VISATTR());
    // Logical clusters. HarfBuzz gives each glyph its cluster's first character; left to
    // right the clusters grow along the glyphs, right to left they shrink.
    std::fill(logClust, logClust + length, WORD(rtl ? n - 1 : 0));
    if (!rtl) {
        // Each cluster's characters run to the next cluster's first: written when that is met.
        unsigned from = 0, entry = 0;
        for (unsigned g = 0; g < n; ++g) {
            if (g > 0 && info[g].cluster == info[g - 1].cluster)
                continue;
            if (g > 0) {
                // Mostly a cluster of one character: that is written without a fill.
                const unsigned end = std::min(info[g].cluster, unsigned(length));
                if (from < end)
                    logClust[from] = WORD(entry);
                for (unsigned c = from + 1; c < end; ++c)
                    logClust[c] = WORD(entry);
            }
            from = info[g].cluster;
            entry = g;
            visAttrs[g].fClusterStart = 1;
        }
        if (n > 0 && from < unsigned(length))
            std::fill(logClust + from, logClust + length, WORD(entry));
        return;
    }
    // A cluster's last glyph is its entry; its characters run to the start of the cluster
    // before it along the glyphs, the next one logically.
    unsigned next = unsigned(length);
    for (unsigned g = 0; g < n; ++g) {
        const unsigned first = info[g].cluster;
        if (g + 1 < n && info[g + 1].cluster == first)
            continue;
        const unsigned end = std::min(next, unsigned(length));
        if (first < end)
            logClust[first] = WORD(g);
        for (unsigned c = first + 1; c < end; ++c)
            logClust[c] = WORD(g);
        visAttrs[g].fClusterStart = 1;
        next = first;
    }
}

// The run's glyphs, cluster map and attributes from its shaped glyphs, with the advances and
// offsets in whole units in the thread's arrays.
template <typename Glyphs>
HRESULT takeShaped(const Glyphs& info, LxFontInstance& f, LxTextScratch& s, const char16_t* text, int length,
                   int maxGlyphs, bool rtl, bool missing, WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttrs,
                   unsigned* count)
{
    const unsigned n = unsigned(info.size());
    if (int(n) > maxGlyphs)
        return E_OUTOFMEMORY;
    if (n == 0)
        return E_FAIL;

    s.advances.resize(n);
    s.offsets.resize(n);
    setClusters(info, length, rtl, logClust, visAttrs);
    const WORD blank = WORD(f.NominalGlyph(U' '));
    // Through pointers: every glyph of the run passes here.
    int* advances = s.advances.data();
    GOFFSET* offsets = s.offsets.data();
    for (unsigned i = 0; i < n; ++i) {
        const ShapedGlyph g = info[i];
        // Set in a copy and stored once: the flags share a word.
        SCRIPT_VISATTR v = visAttrs[i];
        v.fUnsafeToBreak = missing || g.unsafeToBreak;
        int advance = 0;
        if (isControl(text[g.cluster])) {
            glyphs[i] = blank;
            offsets[i] = GOFFSET();
        } else {
            glyphs[i] = WORD(g.glyph);
            advance = round64(g.advance);
            offsets[i] = GOFFSET{round64(g.xOffset), round64(g.yOffset)};
        }
        advances[i] = advance;
        // A glyph without advance that the font classes as a mark or that hangs on its
        // cluster's base (not every font classes all its marks) is a diacritic.
        const bool mark = advance == 0 && (!v.fClusterStart || f.IsMarkGlyph(g.glyph));
        v.fDiacritic = mark;
        v.fZeroWidth = advance == 0 && !mark;
        visAttrs[i] = v;
    }
    if (f.GetKey().vertical) {
        for (unsigned i = 0; i < n; ++i) {
            const ShapedGlyph g = info[i];
            if (s.upright[g.cluster])
                f.MarkUpright(g.glyph);
        }
    }
    *count = n;
    return S_OK;
}

using ShortShaping = LxTextScratch::ShortShaping;

ShortShaping& shortShapingFor(LxTextScratch& s, const char16_t* text, int length, WORD script)
{
    return s.shortShapings[(size_t(text[0]) * 31 + size_t(length) * 7 + script) % s.shortShapings.size()];
}

bool holdsShaping(const ShortShaping& k, const LxFontInstance& f, const SCRIPT_ANALYSIS& sa, const char16_t* text,
                  int length)
{
    return k.font == f.Serial() && k.length == length && k.script == sa.eScript && k.rtl == bool(sa.fRTL) &&
           std::equal(text, text + length, k.text);
}

}  // namespace

const SCRIPT_PROPERTIES& LxScriptGetProperties(WORD eScript)
{
    static const PropertyTable table;
    return table.props[eScript < table.props.size() ? eScript : 0];
}

HRESULT LxScriptShape(const LxFont& font, LxScriptCache* cache, const WCHAR* chars, int length, int maxGlyphs,
                      SCRIPT_ANALYSIS* sa, WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttrs, int* glyphCount,
                      LxFaceLinking linking)
{
    if (glyphCount)
        *glyphCount = 0;
    if (!font.IsValid() || !chars || length <= 0 || maxGlyphs <= 0 || !sa || !glyphs || !logClust || !visAttrs || !glyphCount)
        return E_INVALIDARG;
    // Cluster entries are 16-bit glyph positions.
    maxGlyphs = std::min(maxGlyphs, 0x10000);
    LxFontInstance& f = *font.Instance();
    LxTextScratch& s = LxTextScratch::ForThread();

    // Digit substitution replaces the ten digits one for one, so that clusters stay.
    const char16_t* text = chars;
    if (sa->digitZero) {
        s.text.assign(chars, chars + length);
        for (char16_t& c : s.text)
            if (c >= u'0' && c <= u'9')
                c = char16_t(sa->digitZero + (c - u'0'));
        text = s.text.data();
    }

    const bool complex = sa->eScript != SCRIPT_UNDEFINED && LxScriptGetProperties(sa->eScript).fComplex;
    const bool linked = linking == LxFaceLinking::On;
    if (complex && !scriptInFont(f, text, length) && !(linked && scriptInLinkedFace(f, s, text, length, sa->eScript)))
        return USP_E_SCRIPT_NOT_IN_FONT;
    if (sa->fNoGlyphIndex)
        return shapeCodeUnits(f, cache, text, length, maxGlyphs, *sa, linked, glyphs, logClust, visAttrs, glyphCount);

    // Glyphs set upright mark the font: a vertical font's items are always shaped.
    ShortShaping* kept = length <= ShortShaping::kChars && !f.GetKey().vertical
                             ? &shortShapingFor(s, text, length, sa->eScript)
                             : nullptr;
    if (kept && holdsShaping(*kept, f, *sa, text, length) && kept->count <= maxGlyphs) {
        const int n = kept->count;
        std::copy_n(kept->glyphs, n, glyphs);
        std::copy_n(kept->attrs, n, visAttrs);
        std::copy_n(kept->clusters, length, logClust);
        s.advances.assign(kept->advances, kept->advances + n);
        s.offsets.assign(kept->offsets, kept->offsets + n);
        *glyphCount = n;
        if (cache)
            cache->Store(&f, glyphs, s.advances, s.offsets);
        return S_OK;
    }

    shapeInBuffer(f, s, text, length, 0, length, *sa, complex);
    // Read where HarfBuzz left them, unless glyphs of a linked face take the place of some.
    const BufferGlyphs ownGlyphs(f, s, [](uint32_t glyph) { return glyph; });
    // A piece of a run with missing glyphs may be shaped otherwise alone (in a linked face, or
    // as an item of no script): no cut is taken as safe there.
    const bool missing = anyMissing(ownGlyphs, text);
    unsigned n = 0;
    HRESULT hr = S_OK;
    if (linked && missing) {
        s.shaped.clear();
        appendGlyphs(ownGlyphs, s.shaped);
        linkMissingClusters(f, s, text, length, *sa, complex);
        hr = takeShaped(s.shaped, f, s, text, length, maxGlyphs, sa->fRTL, missing, glyphs, logClust, visAttrs, &n);
    } else {
        hr = takeShaped(ownGlyphs, f, s, text, length, maxGlyphs, sa->fRTL, missing, glyphs, logClust, visAttrs, &n);
    }
    if (FAILED(hr))
        return hr;

    // Glyphs of a linked face depend on the faces installed: only the font's own are kept.
    if (kept && !missing && n <= unsigned(ShortShaping::kGlyphs)) {
        kept->font = f.Serial();
        kept->script = sa->eScript;
        kept->rtl = sa->fRTL;
        kept->length = length;
        kept->count = int(n);
        std::copy_n(text, length, kept->text);
        std::copy_n(logClust, length, kept->clusters);
        std::copy_n(glyphs, n, kept->glyphs);
        std::copy_n(visAttrs, n, kept->attrs);
        std::copy_n(s.advances.begin(), n, kept->advances);
        std::copy_n(s.offsets.begin(), n, kept->offsets);
    }
    *glyphCount = int(n);
    if (cache)
        cache->Store(&f, glyphs, s.advances, s.offsets);
    return S_OK;
}

HRESULT LxScriptPlace(const LxFont& font, const LxScriptCache* cache, const WORD* glyphs, int glyphCount,
                      const SCRIPT_VISATTR* visAttrs, const SCRIPT_ANALYSIS* sa, int* advances, GOFFSET* offsets, ABC* abc)
{
    if (!font.IsValid() || !glyphs || glyphCount <= 0 || !advances || !sa)
        return E_INVALIDARG;
    const LxFontInstance& f = *font.Instance();
    if (!cache || !cache->Take(&f, glyphs, glyphCount, advances, offsets)) {
        for (int i = 0; i < glyphCount; ++i) {
            uint32_t id = glyphs[i];
            if (sa->fNoGlyphIndex) {
                char32_t c = glyphs[i];
                if (U16_IS_TRAIL(c))
                    c = 0;
                else if (U16_IS_LEAD(c))
                    c = i + 1 < glyphCount && U16_IS_TRAIL(glyphs[i + 1]) ? char32_t(U16_GET_SUPPLEMENTARY(glyphs[i], glyphs[i + 1])) : 0;
                id = c ? f.CharGlyph(c) : 0;
                advances[i] = c && !isControl(UChar32(c)) ? round64(f.Advance26(id)) : 0;
            } else {
                advances[i] = round64(f.Advance26(id));
            }
            if (visAttrs && visAttrs[i].fDiacritic && !sa->fNoGlyphIndex)
                advances[i] = 0;
            if (offsets)
                offsets[i] = GOFFSET();
        }
    }
    if (abc) {
        long long total = 0;
        for (int i = 0; i < glyphCount; ++i)
            total += advances[i];
        *abc = ABC{0, UINT(std::max(0LL, total)), 0};
    }
    return S_OK;
}

HRESULT LxScriptGetFontProperties(const LxFont& font, SCRIPT_FONTPROPERTIES* properties)
{
    if (!font.IsValid() || !properties)
        return E_INVALIDARG;
    const LxFontInstance& f = *font.Instance();
    *properties = SCRIPT_FONTPROPERTIES();
    properties->wgBlank = WORD(f.NominalGlyph(U' '));
    properties->wgDefault = 0;
    properties->wgInvalid = 0;
    if (const uint32_t kashida = f.NominalGlyph(U'\u0640')) {
        properties->wgKashida = WORD(kashida);
        properties->iKashidaWidth = round64(f.Advance26(kashida));
    }
    return S_OK;
}
