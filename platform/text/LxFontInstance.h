// One realised font: a face file at one size, character width and synthetic style, with an
// unhinted FreeType size for outlines and a HarfBuzz font for shaping. Internal to the text
// layer: include it only from platform/text/*.cpp (the rest of the program uses LxFont).
#pragma once

#include "platform/text/LxGlyphOutline.h"
#include "platform/text/LxTextTypes.h"

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

struct LxFontFace;
#include <vector>


class LxFontInstance {
public:
    struct Key {
        QString file;
        int index = 0;
        int size = 0;   // ppem, layout units
        int width = 0;  // explicit average character width, 0 for the natural width
        bool synthBold = false;
        bool synthItalic = false;
        bool vertical = false;  // writing with the "@" face
        BYTE charset = ANSI_CHARSET;  // decides the shaping language and, vertically, the upright characters
        // Drawing the characters another face lacks: no faces of its own stand in for it, and
        // it is stretched as that face is (xScale26, 1/64 layout unit per em; 0: from the width).
        bool fallback = false;
        int32_t xScale26 = 0;
        bool operator==(const Key&) const = default;
    };

    // `ftFace` is the face file's FreeType face, which every size of the face shares (each
    // instance sizes it through a size object of its own). Null when the file cannot be read
    // as a font.
    static std::shared_ptr<LxFontInstance> Create(const Key& key, hb_face_t* face, FT_Face ftFace);
    ~LxFontInstance();
    // Instances alive in the process (the FreeType library must outlive them).
    static int LiveCount();
    // Instances created in the process so far (for measurements).
    static uint64_t CreatedCount();
    // Unique to this instance in the process: what kept drawings of its glyphs are known by.
    uint64_t Serial() const { return m_serial; }
    LxFontInstance(const LxFontInstance&) = delete;
    LxFontInstance& operator=(const LxFontInstance&) = delete;

    const Key& GetKey() const { return m_key; }
    hb_font_t* HbFont() const { return m_hbFont; }
    hb_face_t* HbFace() const { return m_hbFace; }
    unsigned GlyphCount() const { return m_glyphCount; }
    const TEXTMETRICW& Metrics() const { return m_tm; }
    const OUTLINETEXTMETRICW& OutlineMetrics() const { return m_otm; }
    bool FaceItalic() const { return m_faceItalic; }
    // Language of the record's character set for shaping (locale forms); null when none.
    hb_language_t Language() const { return m_language; }
    // Whether the face classes its glyphs (a GDEF table); read when first asked, since most
    // instances (the font lists make one per installed face) never shape a mark.
    bool HasGlyphClasses() const;
    // The horizontal em, 1/64 layout unit (the explicit width applied).
    int32_t XScale26() const { return m_xScale26; }
    // The widening of synthetic bold, 1/64 layout unit; 0 without it.
    int32_t Bold26() const { return m_bold26; }

    // Layout asks for every character and glyph more than once: what was asked before is
    // answered here from the pages, the rest out of line.
    uint32_t NominalGlyph(char32_t cp) const
    {
        if (cp < 0x10000) {
            if (const uint32_t* page = m_cmapPages[cp >> 8].get(); page && page[cp & 0xFF] != kUnmappedYet)
                return page[cp & 0xFF];
        }
        return MapNominal(cp);
    }
    // The nominal glyph, else that of the installed face that stands in for this one for the
    // character (see FallbackGlyph), else 0.
    uint32_t CharGlyph(char32_t cp) const
    {
        const uint32_t own = NominalGlyph(cp);
        return own ? own : StandInGlyph(cp);
    }

    // Glyphs of the faces that draw the characters this face lacks (font linking) have ids
    // from GlyphCount() on: shaping, measuring and drawing pass them around as this face's
    // own glyphs, and every glyph call below answers for the face that holds them. The ids
    // belong to the face file, so every size and style of the face reads them alike.
    struct Resolved {
        LxFontInstance* font = nullptr;
        uint32_t glyph = 0;
    };
    Resolved Resolve(uint32_t glyph) const;
    bool IsFallbackGlyph(uint32_t glyph) const { return glyph >= m_glyphCount; }
    // The instance of `face` that stands in for this one at its size, stretch and style; null
    // for a fallback instance itself or a face that cannot be read.
    LxFontInstance* FallbackFont(const LxFontFace& face) const;
    // The id of `glyph` of the stand-in `font` (an instance FallbackFont gave); 0 when the ids
    // are used up.
    uint32_t FallbackGlyph(const LxFontInstance& font, uint32_t glyph) const;
    // The stand-in glyphs of one face file (defined where they are kept).
    struct FallbackTable;
    // Whether the weight and slant asked of this face are bold and italic.
    bool WantsBold() const { return m_wantsBold; }
    bool WantsItalic() const { return m_wantsItalic; }
    // Horizontal advance in 1/64 layout unit, widened for synthetic bold when not zero.
    int32_t Advance26(uint32_t glyph) const
    {
        if (glyph < m_glyphCount && (glyph >> 8) < m_advancePages.size()) {
            if (const int32_t* page = m_advancePages[glyph >> 8].get(); page && page[glyph & 0xFF] != kNotMeasuredYet)
                return page[glyph & 0xFF];
        }
        return MeasureAdvance(glyph);
    }
    bool IsMarkGlyph(uint32_t glyph) const;

    // Vertical writing: characters that are double-byte in the character set's code page
    // stand upright in their vertical forms; the others lie sideways along the line.
    bool IsUprightChar(char32_t cp);
    uint32_t VerticalFormOf(char32_t cp);
    void MarkUpright(uint32_t glyph);
    bool IsUprightGlyph(uint32_t glyph) const;

    // The glyph's black box and cell increment and, when `outline` is given, its outline,
    // with the synthetic transforms applied; an upright glyph of vertical writing is turned
    // a quarter counter-clockwise about its cell's centre. Returns the outline's point count
    // (0 for an empty glyph) or GDI_ERROR.
    int LoadGlyph(uint32_t glyph, bool upright, GLYPHMETRICS* gm, LxGlyphOutline* outline);
    // What LoadGlyph gave for a glyph of this face lying flat, without its outline, kept from
    // before: false when it was not loaded so yet (or belongs to a stand-in face).
    bool KeptFlatMetrics(uint32_t glyph, GLYPHMETRICS* gm, int* points) const
    {
        const FlatMetrics* kept = IsFallbackGlyph(glyph) ? nullptr : FlatEntry(glyph);
        if (!kept)
            return false;
        *gm = kept->cached.metrics;
        *points = kept->cached.points;
        return true;
    }

private:
    LxFontInstance() = default;
    void ComputeMetrics(const QString& file);

    Key m_key;
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_hbFace = nullptr;
    hb_font_t* m_hbFont = nullptr;
    FT_Face m_ftFace = nullptr;  // shared, referenced
    FT_Size m_ftSize = nullptr;
    unsigned m_glyphCount = 0;
    int m_upem = 1000;
    uint64_t m_serial = 0;
    int32_t m_xScale26 = 0;  // horizontal em in 1/64 layout unit (explicit width applied)
    int32_t m_bold26 = 0;
    bool m_faceItalic = false;
    mutable std::once_flag m_glyphClassesRead;
    mutable bool m_hasGlyphClasses = false;
    hb_language_t m_language = HB_LANGUAGE_INVALID;
    TEXTMETRICW m_tm;
    OUTLINETEXTMETRICW m_otm;
    struct CachedMetrics {
        GLYPHMETRICS metrics;
        int points = 0;
    };
    // Upright glyphs' metrics.
    std::unordered_map<uint64_t, CachedMetrics> m_metricsCache;
    // The metrics of glyphs lying flat, in pages of glyph ids made as glyphs are loaded, which
    // a run's measuring reads without a lookup: a script's glyphs lie in few pages.
    static constexpr uint32_t kFlatPageGlyphs = 128;
    struct FlatMetrics {
        CachedMetrics cached;
        bool present = false;
    };
    using FlatPage = std::array<FlatMetrics, kFlatPageGlyphs>;
    std::vector<std::unique_ptr<FlatPage>> m_flatPages;
    const FlatMetrics* FlatEntry(uint32_t glyph) const
    {
        const size_t page = glyph / kFlatPageGlyphs;
        if (page >= m_flatPages.size() || !m_flatPages[page])
            return nullptr;
        const FlatMetrics& kept = (*m_flatPages[page])[glyph % kFlatPageGlyphs];
        return kept.present ? &kept : nullptr;
    }
    // Outlines of the glyphs drawn, for text printed again and again; at most
    // kMaxCachedOutlines of them.
    struct CachedOutline {
        GLYPHMETRICS metrics;
        int points = 0;
        LxGlyphOutline outline;
    };
    static constexpr size_t kMaxCachedOutlines = 1024;
    std::unordered_map<uint64_t, CachedOutline> m_outlineCache;
    bool m_wantsBold = false;
    bool m_wantsItalic = false;
    // The face file's table of stand-in glyphs, shared by its instances, and the stand-in
    // instances by the table's face slot.
    mutable std::shared_ptr<FallbackTable> m_fallbackTable;
    mutable std::vector<std::shared_ptr<LxFontInstance>> m_fallbackFonts;
    mutable std::unordered_map<char32_t, uint32_t> m_charFallbacks;
    FallbackTable& Table() const;
    // The face's character map for the basic plane, filled a page of 256 characters at a time
    // as characters are asked: layout asks for every character more than once (coverage,
    // shaping, metrics), and the table lookup is dearer than this array's.
    static constexpr uint32_t kUnmappedYet = UINT32_MAX;
    mutable std::array<std::unique_ptr<uint32_t[]>, 256> m_cmapPages;
    uint32_t LookUpNominal(char32_t cp) const;
    // NominalGlyph of a character not in the pages yet, CharGlyph of one the face lacks, and
    // Advance26 of a glyph not measured yet or of a stand-in face.
    uint32_t MapNominal(char32_t cp) const;
    uint32_t StandInGlyph(char32_t cp) const;
    int32_t MeasureAdvance(uint32_t glyph) const;
    // The advances of the face's own glyphs the same way, by page of 256 glyph ids.
    static constexpr int32_t kNotMeasuredYet = INT32_MIN;
    mutable std::vector<std::unique_ptr<int32_t[]>> m_advancePages;
    std::unordered_map<char32_t, bool> m_uprightChars;
    std::unordered_map<char32_t, uint32_t> m_verticalForms;
    std::vector<bool> m_uprightGlyphs;
};
