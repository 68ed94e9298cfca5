/*
 * Realises one face at one size and answers for its metrics, glyph mapping, advances and outlines.
 * Create ties a HarfBuzz font and a FreeType size to shared faces, running ComputeMetrics in
 * between because it sets the horizontal scale HarfBuzz needs. A character the face lacks gets an
 * id at or past the face's glyph count from StandInGlyph and FallbackGlyph, and Resolve turns such
 * an id back into another instance and its real glyph, to which the measuring and drawing methods
 * pass the call. Results are cached per instance, while the id tables are shared by all instances
 * of a face.
 */
#include "platform/text/LxFontInstance.h"

#include "platform/LxCodePage.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontFallback.h"
#include "platform/text/LxGlyphOutline.h"

#include <QHash>

#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Shear of synthetic italic (x grows by a fifth of y), as the desktop's font configuration
// slants faces that have no italic.
constexpr FT_Fixed kSlant = 0x3333;

int g_liveInstances = 0;
// Atomic: kept glyph drawings of any thread must never take one instance for another.
std::atomic<uint64_t> g_instanceSerial{0};

// Stand-in glyph ids stop below 0xFFFF, which the text engine reads as "no glyph".
constexpr uint32_t kLastFallbackId = 0xFFFE;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t roundScaled(double v) { return int32_t(std::floor(v + 0.5)); }

// Division of integers truncates toward zero, so the negative side is handled apart: -65 gives -2
// here and -1 in ceilDiv64, while 65 gives 1 and 2.
int32_t floorDiv64(FT_Pos v) { return int32_t(v >= 0 ? v / 64 : -((-v + 63) / 64)); }
int32_t ceilDiv64(FT_Pos v) { return int32_t(v >= 0 ? (v + 63) / 64 : -((-v) / 64)); }

// Fixed pitch wins over whatever the PANOSE bytes say. A face without them passes zeros and ends
// as FF_DONTCARE.
BYTE familyBits(const BYTE panose[10], bool fixed)
{
    if (fixed)
        return FF_MODERN;
    switch (panose[0]) {
    case 2:  // Latin text: sans serif styles are 11..13
        return panose[1] >= 11 && panose[1] <= 13 ? FF_SWISS : panose[1] >= 2 ? FF_ROMAN : FF_DONTCARE;
    case 3: return FF_SCRIPT;
    case 4:
    case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
    }
}

// The ANSI character set names no particular language, so it gives the invalid one and
// VerticalFormOf leaves the choice to HarfBuzz.
hb_language_t languageOf(BYTE charset)
{
    const char* lang = LxFontCatalog::LanguageOf(charset);
    if (!lang || charset == ANSI_CHARSET)
        return HB_LANGUAGE_INVALID;
    return hb_language_from_string(lang, -1);
}

// Callbacks for FT_Outline_Decompose, whose user pointer is the Decomposer itself. Points stay in
// 1/64 pixel, and returning 0 tells FreeType to go on.
struct Decomposer {
    LxGlyphOutline* out;
    static LxGlyphOutline::Point pt(const FT_Vector* v) { return {int32_t(v->x), int32_t(v->y)}; }
    static int move(const FT_Vector* to, void* u)
    {
        static_cast<Decomposer*>(u)->out->MoveTo(pt(to));
        return 0;
    }
    static int line(const FT_Vector* to, void* u)
    {
        static_cast<Decomposer*>(u)->out->LineTo(pt(to));
        return 0;
    }
    static int conic(const FT_Vector* c, const FT_Vector* to, void* u)
    {
        static_cast<Decomposer*>(u)->out->QuadTo(pt(c), pt(to));
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
    {
        static_cast<Decomposer*>(u)->out->CubicTo(pt(c1), pt(c2), pt(to));
        return 0;
    }
};

// Entry `index` of a table kept by pages of 256 entries, a page made (every entry `unknown`)
// when one of its entries is first asked for.
template <typename T>
T& pagedEntry(std::unique_ptr<T[]>* pages, uint32_t index, T unknown)
{
    // The high bits pick the page and the low eight the entry: 0x3042 is entry 0x42 of page 0x30.
    // The index is not checked, so the caller's array must have a page for it.
    std::unique_ptr<T[]>& page = pages[index >> 8];
    if (!page) {
        page = std::make_unique<T[]>(256);
        std::fill_n(page.get(), 256, unknown);
    }
    return page[index & 0xFF];
}

}  // namespace

// Gives glyphs of other faces ids in this face's number space. Slots and glyphs are only ever
// appended, because an id is a position in the list and must keep its meaning.
struct LxFontInstance::FallbackTable {
    struct Slot {
        QString file;
        int index = 0;
    };
    std::vector<Slot> faces;
    // By id - first id: the face slot and the glyph in that face.
    std::vector<std::pair<uint32_t, uint32_t>> glyphs;
    // The way back from a slot (high 32 bits) and glyph (low 32 bits) to the id already given, so
    // that a glyph is never entered twice.
    std::unordered_map<uint64_t, uint32_t> ids;

    // Looking up an unknown face also registers it, so the result is a valid slot in either case.
    int SlotOf(const QString& file, int index)
    {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].index == index && faces[i].file == file)
                return int(i);
        faces.push_back({file, index});
        return int(faces.size() - 1);
    }
};

namespace {

// The tables by face file: never dropped, so that glyph ids a run keeps stay valid when the
// instances are realised again.
QHash<QString, std::shared_ptr<LxFontInstance::FallbackTable>>& fallbackTables()
{
    static QHash<QString, std::shared_ptr<LxFontInstance::FallbackTable>> tables;
    return tables;
}

}  // namespace

// Returns null for missing faces, a size of zero or less, or a face without data, glyphs or em
// size. An early return drops the only pointer, and the destructor then releases what was taken so
// far.
std::shared_ptr<LxFontInstance> LxFontInstance::Create(const Key& key, hb_face_t* face, FT_Face ftFace)
{
    if (!face || !ftFace || key.size <= 0)
        return nullptr;
    std::shared_ptr<LxFontInstance> f(new LxFontInstance);
    // Counted at once, because the destructor counts down even for an instance that is given up
    // below.
    ++g_liveInstances;
    f->m_serial = ++g_instanceSerial;
    f->m_key = key;
    f->m_hbFace = hb_face_reference(face);
    f->m_blob = hb_face_reference_blob(face);
    f->m_glyphCount = hb_face_get_glyph_count(face);
    f->m_upem = int(hb_face_get_upem(face));
    unsigned length = 0;
    const char* data = hb_blob_get_data(f->m_blob, &length);
    if (!data || length == 0 || f->m_glyphCount == 0 || f->m_upem <= 0)
        return nullptr;
    // The face is stored only once the reference is taken, so the destructor cannot drop one that
    // was never held.
    if (FT_Reference_Face(ftFace))
        return nullptr;
    f->m_ftFace = ftFace;
    // FT_Set_Char_Size acts on the active size, hence the order. At 72 dpi a point is a pixel, so
    // the em becomes key.size pixels; the horizontal stretch is left to LoadGlyph.
    if (FT_New_Size(ftFace, &f->m_ftSize) || FT_Activate_Size(f->m_ftSize) ||
        FT_Set_Char_Size(ftFace, 0, FT_F26Dot6(key.size) * 64, 72, 72))
        return nullptr;
    const LxFontFace* catalogued = LxFontCatalog::FaceOfFile(key.file, key.index);
    f->m_wantsBold = key.synthBold || (catalogued && catalogued->weight >= FW_SEMIBOLD);
    f->m_wantsItalic = key.synthItalic || (catalogued && catalogued->italic);
    f->m_language = languageOf(key.charset);
    f->ComputeMetrics(key.file);

    f->m_hbFont = hb_font_create(face);
    // Advances come out in 1/64 pixel: with 1000 units per em and an unstretched size of 20, an
    // advance of 500 units is 500 * 1280 / 1000 = 640, or 10 pixels.
    hb_font_set_scale(f->m_hbFont, f->m_xScale26, key.size * 64);
    // The upper 16 bits of a face index hold a variable font's named instance counted from 1,
    // while HarfBuzz counts from 0: 0x20000 selects instance 1. Zero means no named instance.
    if (const unsigned instance = unsigned(key.index) >> 16)
        hb_font_set_var_named_instance(f->m_hbFont, instance - 1);
    hb_font_make_immutable(f->m_hbFont);
    return f;
}

int LxFontInstance::LiveCount() { return g_liveInstances; }

// Equals the last serial handed out, so it also counts instances that Create gave up after
// numbering them.
uint64_t LxFontInstance::CreatedCount()
{
    return g_instanceSerial;
}

LxFontInstance::~LxFontInstance()
{
    --g_liveInstances;
    // The size goes before the face, since dropping the last reference to a face frees its sizes
    // as well.
    if (m_ftSize)
        FT_Done_Size(m_ftSize);
    if (m_ftFace)
        FT_Done_Face(m_ftFace);
    hb_font_destroy(m_hbFont);
    hb_face_destroy(m_hbFace);
    hb_blob_destroy(m_blob);
}

// Fills both metric records and sets m_xScale26 and m_bold26, on which the HarfBuzz font, the
// advances and the outlines depend. Vertical values are scaled by ys, horizontal ones by xs, both
// in pixels per font unit.
void LxFontInstance::ComputeMetrics(const QString& file)
{
    const FT_Face face = m_ftFace;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const double upem = m_upem;
    const double ys = m_key.size / upem;

    // The natural average width: OS/2's, else the mean advance of the lower-case letters and
    // the space, as that table's first version defined it.
    double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0.0;
    if (avgUnits <= 0) {
        int n = 0;
        double sum = 0;
        for (char32_t c : U" abcdefghijklmnopqrstuvwxyz") {
            FT_UInt g = FT_Get_Char_Index(face, c);
            // Loaded unscaled, so the advances are in font units like the table's value. Letters
            // the face lacks are left out of the mean.
            if (g && !FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) {
                sum += double(face->glyph->metrics.horiAdvance);
                ++n;
            }
        }
        avgUnits = n ? sum / n : 0.0;
    }
    // A face whose letters take no room has no width to stretch from: half an em stands in.
    if (avgUnits <= 0)
        avgUnits = upem / 2;
    // An explicit character width stretches the face so that its average width is that width.
    double xs = ys;
    if (m_key.xScale26 > 0)
        xs = m_key.xScale26 / 64.0 / upem;
    else if (m_key.width != 0)
        xs = std::abs(double(m_key.width)) / avgUnits;
    // Kept as pixels per em in 1/64, at least 1; an xs of 0.024 with 1000 units gives 1536.
    // Deriving xs again from the rounded value keeps the metrics in step with the glyphs.
    m_xScale26 = std::clamp(roundScaled(xs * upem * 64.0), 1, 0xFFFF * 64);
    xs = m_xScale26 / 64.0 / upem;
    // A twenty-fourth of the em, at least 1/64 pixel: size 48 gives 128, two pixels.
    if (m_key.synthBold)
        m_bold26 = std::max(1, roundScaled(m_key.size * 64.0 / 24.0));

    const LxFontFace* catalogued = LxFontCatalog::FaceOfFile(file, m_key.index);
    const bool fixed = catalogued ? catalogued->fixedPitch : FT_IS_FIXED_WIDTH(face);
    m_faceItalic = catalogued ? catalogued->italic : (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;

    LONG winAscent = 0, winDescent = 0;
    // The tables differ in sign: usWinDescent is a distance below the baseline, while the
    // descenders of hhea and of the face are coordinates, negative below it, and are negated here.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    } else if (hhea) {
        winAscent = hhea->Ascender;
        winDescent = -hhea->Descender;
    } else {
        winAscent = face->ascender;
        winDescent = -face->descender;
    }
    TEXTMETRICW& tm = m_tm;
    tm.tmAscent = roundScaled(winAscent * ys);
    tm.tmDescent = roundScaled(winDescent * ys);
    // Summed from the rounded parts, so that ascent and descent add up exactly: 17.6 and 2.4 give
    // 18 + 2 = 20, and at size 20 no internal leading.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - m_key.size;
    if (hhea) {
        // The line gap counts only as far as the ascent and descent above have not used it up: a
        // gap of 200 with 1100 units against hhea's 1000 leaves 100, which is 2 pixels at a ys of
        // 0.02.
        const double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        tm.tmExternalLeading = std::max(0, roundScaled(gap * ys));
        tm.tmMaxCharWidth = roundScaled(hhea->advance_Width_Max * xs);
    } else {
        tm.tmMaxCharWidth = roundScaled(face->max_advance_width * xs);
    }
    tm.tmAveCharWidth = m_key.width != 0 ? std::abs(m_key.width) : roundScaled(avgUnits * xs);
    // Some faces hold the weight class on a scale of 1 to 9, so values below 10 are multiplied: 4
    // becomes 400.
    tm.tmWeight = m_key.synthBold ? FW_BOLD : os2 && os2->usWeightClass ? (os2->usWeightClass < 10 ? os2->usWeightClass * 100 : os2->usWeightClass) : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = os2 ? os2->usFirstCharIndex : 0x20;
    tm.tmLastChar = os2 ? os2->usLastCharIndex : 0xFFFF;
    // The default and break characters entered the OS/2 table with version 2; earlier tables have
    // no such fields to read.
    tm.tmDefaultChar = os2 && os2->version >= 2 ? os2->usDefaultChar : 0;
    tm.tmBreakChar = os2 && os2->version >= 2 && os2->usBreakChar ? os2->usBreakChar : 0x20;
    tm.tmItalic = m_key.synthItalic || m_faceItalic ? 255 : 0;
    BYTE panose[10] = {};
    if (os2)
        std::copy(os2->panose, os2->panose + 10, panose);
    // TMPF_FIXED_PITCH means the opposite of its name: the bit is set for a variable pitch face.
    tm.tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | familyBits(panose, fixed));
    tm.tmCharSet = m_key.charset;

    OUTLINETEXTMETRICW& otm = m_otm;
    otm.otmTextMetrics = tm;
    std::copy(panose, panose + 10, &otm.otmPanoseNumber.bFamilyType);
    otm.otmEMSquare = UINT(m_upem);
    // The y axis points up, so the top edge is yMax and the bottom edge yMin.
    otm.otmrcFontBox = LxRect(roundScaled(face->bbox.xMin * xs), roundScaled(face->bbox.yMax * ys), roundScaled(face->bbox.xMax * xs),
                              roundScaled(face->bbox.yMin * ys));
    if (os2) {
        otm.otmfsSelection = os2->fsSelection;
        otm.otmfsType = os2->fsType;
        otm.otmAscent = roundScaled(os2->sTypoAscender * ys);
        otm.otmDescent = roundScaled(os2->sTypoDescender * ys);
        otm.otmLineGap = UINT(std::max(0, roundScaled(os2->sTypoLineGap * ys)));
        if (os2->version >= 2) {
            otm.otmsCapEmHeight = UINT(std::max(0, roundScaled(os2->sCapHeight * ys)));
            otm.otmsXHeight = UINT(std::max(0, roundScaled(os2->sxHeight * ys)));
        }
        otm.otmptSubscriptSize = {roundScaled(os2->ySubscriptXSize * xs), roundScaled(os2->ySubscriptYSize * ys)};
        otm.otmptSubscriptOffset = {roundScaled(os2->ySubscriptXOffset * xs), roundScaled(os2->ySubscriptYOffset * ys)};
        otm.otmptSuperscriptSize = {roundScaled(os2->ySuperscriptXSize * xs), roundScaled(os2->ySuperscriptYSize * ys)};
        otm.otmptSuperscriptOffset = {roundScaled(os2->ySuperscriptXOffset * xs), roundScaled(os2->ySuperscriptYOffset * ys)};
        otm.otmsStrikeoutSize = UINT(std::max(1, roundScaled(os2->yStrikeoutSize * ys)));
        otm.otmsStrikeoutPosition = roundScaled(os2->yStrikeoutPosition * ys);
    } else {
        // Without the table the text metrics stand in. otmDescent is a coordinate below the
        // baseline, hence the negated tmDescent.
        otm.otmAscent = tm.tmAscent;
        otm.otmDescent = -tm.tmDescent;
        otm.otmsStrikeoutSize = UINT(std::max(1, m_key.size / 20));
        otm.otmsStrikeoutPosition = tm.tmAscent / 3;
    }
    if (hhea) {
        otm.otmMacAscent = roundScaled(hhea->Ascender * ys);
        otm.otmMacDescent = roundScaled(hhea->Descender * ys);
        otm.otmMacLineGap = UINT(std::max(0, roundScaled(hhea->Line_Gap * ys)));
        otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
        otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
    }
    if (post) {
        // The table holds degrees in 16.16 fixed point and the record wants tenths: -12 degrees is
        // stored as -786432 and becomes -120.
        otm.otmItalicAngle = roundScaled(double(post->italicAngle) * 10.0 / 65536.0);
        otm.otmsUnderscoreSize = std::max(1, roundScaled(post->underlineThickness * ys));
        otm.otmsUnderscorePosition = roundScaled(post->underlinePosition * ys);
    }
    if (head)
        otm.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
}

uint32_t LxFontInstance::LookUpNominal(char32_t cp) const
{
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(m_hbFont, cp, &g) ? g : 0;
}

// Characters below 0x10000 are looked up once. A kept 0 means that the face has no glyph, which
// kUnmappedYet tells apart from a character not yet asked for.
uint32_t LxFontInstance::MapNominal(char32_t cp) const
{
    if (cp >= 0x10000)
        return LookUpNominal(cp);
    uint32_t& glyph = pagedEntry(m_cmapPages.data(), cp, kUnmappedYet);
    if (glyph == kUnmappedYet)
        glyph = LookUpNominal(cp);
    return glyph;
}

uint32_t LxFontInstance::StandInGlyph(char32_t cp) const
{
    if (m_key.fallback || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return 0;
    auto it = m_charFallbacks.find(cp);
    if (it != m_charFallbacks.end())
        return it->second;
    uint32_t id = 0;
    // The high four bits of tmPitchAndFamily are the family; the pitch flags below them are masked
    // off.
    LxFontFallback::Request request{m_key.file,  m_key.index,   LxFontFallback::ScriptOf(&cp, 1),  m_key.charset,
                                    m_wantsBold, m_wantsItalic, BYTE(m_tm.tmPitchAndFamily & 0xF0)};
    if (const LxFontFace* face = LxFontFallback::Find(request, &cp, 1)) {
        if (const LxFontInstance* other = FallbackFont(*face))
            if (const uint32_t glyph = other->NominalGlyph(cp))
                id = FallbackGlyph(*other, glyph);
    }
    // A failure is kept as 0 too, so that the search is not repeated for the same character.
    m_charFallbacks.emplace(cp, id);
    return id;
}

// Joined on first use. Instances of the same file and index share one table, so an id means the
// same glyph at every size.
LxFontInstance::FallbackTable& LxFontInstance::Table() const
{
    if (!m_fallbackTable) {
        auto& tables = fallbackTables();
        const QString key = m_key.file + QLatin1Char('\n') + QString::number(m_key.index);
        auto it = tables.find(key);
        if (it == tables.end())
            it = tables.insert(key, std::make_shared<FallbackTable>());
        m_fallbackTable = *it;
    }
    return *m_fallbackTable;
}

LxFontInstance* LxFontInstance::FallbackFont(const LxFontFace& face) const
{
    if (m_key.fallback)
        return nullptr;
    const size_t slot = size_t(Table().SlotOf(face.file, face.index));
    if (slot < m_fallbackFonts.size() && m_fallbackFonts[slot])
        return m_fallbackFonts[slot].get();
    Key key = m_key;
    key.file = face.file;
    key.index = face.index;
    // The width would stretch the other face by its own average, so the finished horizontal scale
    // is handed over instead.
    key.width = 0;
    key.xScale26 = m_xScale26;
    // Style is synthesised only where the other face lacks it: for a bold run, a face of weight
    // 400 is emboldened and one of 700 is not.
    key.synthBold = m_wantsBold && face.weight < FW_SEMIBOLD;
    key.synthItalic = m_wantsItalic && !face.italic;
    key.fallback = true;
    std::shared_ptr<LxFontInstance> instance = LxFontCache::Instance(key);
    if (m_fallbackFonts.size() <= slot)
        m_fallbackFonts.resize(slot + 1);
    // A null result leaves the slot empty, so the next call tries again.
    m_fallbackFonts[slot] = instance;
    return instance.get();
}

uint32_t LxFontInstance::FallbackGlyph(const LxFontInstance& font, uint32_t glyph) const
{
    if (glyph == 0)
        return 0;
    FallbackTable& table = Table();
    const uint32_t slot = uint32_t(table.SlotOf(font.m_key.file, font.m_key.index));
    const uint64_t key = uint64_t(slot) << 32 | glyph;
    auto it = table.ids.find(key);
    if (it != table.ids.end())
        return it->second;
    const uint32_t id = m_glyphCount + uint32_t(table.glyphs.size());
    // When the ids run out the answer is 0, no glyph. A face with 65535 glyphs has no room even
    // for the first.
    if (id > kLastFallbackId)
        return 0;
    table.glyphs.emplace_back(slot, glyph);
    table.ids.emplace(key, id);
    return id;
}

// The reverse of FallbackGlyph. An id the table does not know, or one whose face can no longer be
// had, gives an empty result, so callers test the font before using it.
LxFontInstance::Resolved LxFontInstance::Resolve(uint32_t glyph) const
{
    if (glyph < m_glyphCount)
        return {const_cast<LxFontInstance*>(this), glyph};  // the caller's own instance
    const FallbackTable& table = Table();
    const uint32_t k = glyph - m_glyphCount;
    if (k >= table.glyphs.size())
        return {};
    const auto [slot, real] = table.glyphs[k];
    // The id may have been given by an instance of another size, in which case this one has yet to
    // make its own font for the slot.
    if (slot >= m_fallbackFonts.size() || !m_fallbackFonts[slot]) {
        const FallbackTable::Slot& s = table.faces[slot];
        const LxFontFace* face = LxFontCatalog::FaceOfFile(s.file, s.index);
        if (!face || !FallbackFont(*face))
            return {};
    }
    return {m_fallbackFonts[slot].get(), real};
}

int32_t LxFontInstance::MeasureAdvance(uint32_t glyph) const
{
    if (IsFallbackGlyph(glyph)) {
        const Resolved r = Resolve(glyph);
        return r.font ? r.font->Advance26(r.glyph) : 0;
    }
    // Rounded up to whole pages: 1000 glyphs need (1000 + 255) / 256 = 4.
    if (m_advancePages.empty())
        m_advancePages.resize((size_t(m_glyphCount) + 255) / 256);
    int32_t& advance = pagedEntry(m_advancePages.data(), glyph, kNotMeasuredYet);
    if (advance == kNotMeasuredYet) {
        const int32_t a = hb_font_get_glyph_h_advance(m_hbFont, glyph);
        // HarfBuzz knows nothing of the synthetic bold, so its extra width is added here. Glyphs
        // without an advance, such as combining marks, stay at zero, or they would push the
        // following text along.
        advance = a != 0 ? a + m_bold26 : 0;
    }
    return advance;
}

bool LxFontInstance::IsMarkGlyph(uint32_t glyph) const
{
    if (IsFallbackGlyph(glyph)) {
        const Resolved r = Resolve(glyph);
        return r.font && r.font->IsMarkGlyph(r.glyph);
    }
    // Without glyph classes in the font's layout tables no glyph counts as a mark.
    return HasGlyphClasses() && hb_ot_layout_get_glyph_class(m_hbFace, glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
}

bool LxFontInstance::HasGlyphClasses() const
{
    std::call_once(m_glyphClassesRead, [this] { m_hasGlyphClasses = hb_ot_layout_has_glyph_classes(m_hbFace); });
    return m_hasGlyphClasses;
}

// Tells whether a character stands upright in vertical text. In an East Asian character set that
// means two bytes in its code page: on 932 a full-width kana does, a Latin letter or half-width
// kana does not.
bool LxFontInstance::IsUprightChar(char32_t cp)
{
    auto it = m_uprightChars.find(cp);
    if (it != m_uprightChars.end())
        return it->second;
    bool upright = false;
    const int codePage = LxCodePage::FromCharset(m_key.charset);
    const bool dbcs = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    if (dbcs && cp < 0x10000) {
        const char16_t ch = char16_t(cp);
        bool usedDefault = false;
        // A character outside the code page is replaced by a default one, whose length says
        // nothing about it, so it does not count.
        upright = LxCodePage::FromUnicode(QStringView(&ch, 1), codePage, &usedDefault).size() == 2 && !usedDefault;
    } else {
        // Other character sets, and characters from 0x10000 up, go by their Unicode width.
        const int eaw = u_getIntPropertyValue(UChar32(cp), UCHAR_EAST_ASIAN_WIDTH);
        upright = eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH;
    }
    m_uprightChars.emplace(cp, upright);
    return upright;
}

// Shapes the single character with the vertical features on and remembers the result. The glyph is
// also marked upright, so that IsUprightGlyph knows it later without the character.
uint32_t LxFontInstance::VerticalFormOf(char32_t cp)
{
    auto it = m_verticalForms.find(cp);
    if (it != m_verticalForms.end())
        return it->second;
    uint32_t glyph = NominalGlyph(cp);
    if (!glyph) {
        // A stand-in face's vertical form, as one of this face's glyphs.
        const uint32_t stand = CharGlyph(cp);
        const Resolved r = Resolve(stand);
        if (stand && r.font) {
            // The other font shapes and marks its own glyph, and only the id is translated back
            // into this face's numbers.
            glyph = FallbackGlyph(*r.font, r.font->VerticalFormOf(cp));
            m_verticalForms.emplace(cp, glyph);
            return glyph;
        }
    }
    hb_buffer_t* buffer = hb_buffer_create();
    const uint32_t text[1] = {uint32_t(cp)};
    hb_buffer_add_utf32(buffer, text, 1, 0, 1);
    hb_buffer_guess_segment_properties(buffer);
    // Set after the guess, which would otherwise choose the direction by script. HarfBuzz turns on
    // vertical forms by itself only in vertical directions, so the features are asked for by name.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    if (m_language != HB_LANGUAGE_INVALID)
        hb_buffer_set_language(buffer, m_language);
    const hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u}, {HB_TAG('v', 'r', 't', '2'), 1, 0, ~0u}};
    hb_shape(m_hbFont, buffer, features, 2);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    // If the character does not come out as exactly one glyph, the nominal glyph is kept.
    if (n == 1)
        glyph = info[0].codepoint;
    hb_buffer_destroy(buffer);
    m_verticalForms.emplace(cp, glyph);
    MarkUpright(glyph);
    return glyph;
}

void LxFontInstance::MarkUpright(uint32_t glyph)
{
    if (IsFallbackGlyph(glyph)) {
        const Resolved r = Resolve(glyph);
        if (r.font)
            r.font->MarkUpright(r.glyph);
        return;
    }
    if (glyph >= m_glyphCount)
        return;
    if (m_uprightGlyphs.size() < m_glyphCount)
        m_uprightGlyphs.resize(m_glyphCount, false);
    m_uprightGlyphs[glyph] = true;
}

bool LxFontInstance::IsUprightGlyph(uint32_t glyph) const
{
    if (IsFallbackGlyph(glyph)) {
        const Resolved r = Resolve(glyph);
        return r.font && r.font->IsUprightGlyph(r.glyph);
    }
    // The vector is empty until the first mark, so the size test also answers for a font without
    // upright glyphs.
    return glyph < m_uprightGlyphs.size() && m_uprightGlyphs[glyph];
}

// Gives the metrics, and the outline if asked for, and returns the number of outline points: 0 for
// a blank glyph such as a space, GDI_ERROR for one that cannot be loaded as an outline.
int LxFontInstance::LoadGlyph(uint32_t glyph, bool upright, GLYPHMETRICS* gm, LxGlyphOutline* outline)
{
    if (IsFallbackGlyph(glyph)) {
        const Resolved r = Resolve(glyph);
        return r.font ? r.font->LoadGlyph(r.glyph, upright, gm, outline) : GDI_ERROR;
    }
    // Bit 32 lies above any glyph id and keeps the upright form apart from the flat one.
    const uint64_t cacheKey = uint64_t(glyph) | (upright ? (uint64_t(1) << 32) : 0);
    const bool flat = !upright;
    if (!outline && gm && flat) {
        if (const FlatMetrics* kept = FlatEntry(glyph)) {
            *gm = kept->cached.metrics;
            return kept->cached.points;
        }
    } else if (!outline && gm) {
        auto it = m_metricsCache.find(cacheKey);
        if (it != m_metricsCache.end()) {
            *gm = it->second.metrics;
            return it->second.points;
        }
    }
    // Once this cache is full new outlines are made on each call; none is dropped to make room.
    if (outline) {
        auto it = m_outlineCache.find(cacheKey);
        if (it != m_outlineCache.end()) {
            *outline = it->second.outline;
            if (gm)
                *gm = it->second.metrics;
            return it->second.points;
        }
    }
    if (glyph >= m_glyphCount)
        return GDI_ERROR;
    // The face is shared by its sizes: this one loads at its own.
    FT_Activate_Size(m_ftSize);
    if (FT_Load_Glyph(m_ftFace, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        m_ftFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return GDI_ERROR;
    FT_Outline* o = &m_ftFace->glyph->outline;
    const int32_t advance = Advance26(glyph);
    if (o->n_points > 0) {
        const int32_t em26 = m_key.size * 64;
        // FreeType loaded the glyph with equal scales, so the width is corrected here: 1536
        // against 1280 gives 1.2 in 16.16. The shift needs 64 bits, as scales from 512 pixels up
        // would overflow 32.
        if (m_xScale26 != em26) {
            const FT_Matrix stretch = {FT_Fixed((int64_t(m_xScale26) << 16) / em26), 0, 0, 0x10000};
            FT_Outline_Transform(o, &stretch);
        }
        // Emboldened after the stretch, so that the added thickness is not stretched too, and
        // before the shear, so that it is slanted with the rest.
        if (m_bold26)
            FT_Outline_EmboldenXY(o, m_bold26, m_bold26);
        if (m_key.synthItalic) {
            const FT_Matrix shear = {0x10000, kSlant, 0, 0x10000};
            FT_Outline_Transform(o, &shear);
        }
        if (upright) {
            // A quarter turn counterclockwise, which a line turned clockwise undoes. The shift
            // puts the cell's centre back: with an advance of 1280 and a cy of 512, (640, 512)
            // turns to (-512, 640), and adding (1152, -128) restores it.
            const FT_Matrix turn = {0, -0x10000, 0x10000, 0};
            FT_Outline_Transform(o, &turn);
            const FT_Pos cy = FT_Pos(m_tm.tmAscent - m_tm.tmDescent) * 32;
            FT_Outline_Translate(o, advance / 2 + cy, cy - advance / 2);
        }
    }

    GLYPHMETRICS m;
    m.gmCellIncX = int16_t(std::clamp(roundScaled(advance / 64.0), -32768, 32767));
    int points = 0;
    if (o->n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_BBox(o, &box);
        // Rounded outwards so that no partly covered pixel is cut off: -10 to 650 becomes -1 to
        // 11, a box 12 pixels wide.
        const int32_t left = floorDiv64(box.xMin), right = ceilDiv64(box.xMax);
        const int32_t bottom = floorDiv64(box.yMin), top = ceilDiv64(box.yMax);
        m.gmBlackBoxX = UINT(std::max(0, right - left));
        m.gmBlackBoxY = UINT(std::max(0, top - bottom));
        m.gmptGlyphOrigin = {left, top};
        points = o->n_points;
    }
    if (outline) {
        outline->Clear();
        if (o->n_points > 0) {
            Decomposer d{outline};
            const FT_Outline_Funcs funcs = {&Decomposer::move, &Decomposer::line, &Decomposer::conic, &Decomposer::cubic, 0, 0};
            FT_Outline_Decompose(o, &funcs, &d);
            // FreeType reports where a contour starts but not where it ends, so the last one is
            // closed by hand.
            outline->CloseContour();
        }
    }
    if (!outline && flat) {
        // Glyph ids are below the face's glyph count, at most 65535.
        const size_t page = glyph / kFlatPageGlyphs;
        // Pages are made only for the glyphs in use, so a large East Asian face costs little until
        // its glyphs are measured.
        if (m_flatPages.size() <= page)
            m_flatPages.resize(page + 1);
        if (!m_flatPages[page])
            m_flatPages[page] = std::make_unique<FlatPage>();
        (*m_flatPages[page])[glyph % kFlatPageGlyphs] = {{m, points}, true};
    } else if (!outline) {
        m_metricsCache[cacheKey] = {m, points};
    }
    else if (m_outlineCache.size() < kMaxCachedOutlines)
        m_outlineCache.emplace(cacheKey, CachedOutline{m, points, *outline});
    if (gm)
        *gm = m;
    return points;
}
