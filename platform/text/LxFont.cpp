#include "platform/text/LxFont.h"

#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontMatcher.h"
#include "platform/text/LxGlyphOutline.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

// The height a record of height 0 gets: 12 points.
constexpr int kDefaultSize = 120;
constexpr int kMaxSize = 32767;

// The fonts created last, by record: text is measured run after run in a few fonts, so most
// creations are one of these. A text shrunk to fit its frame passes through a few dozen sizes
// on the way down, each shrunk text of a table again: a list shorter than that forgets every
// size before it comes round again. Forgotten when the installed fonts are read again or the
// instance cache is cleared.
struct RecentFont {
    LOGFONTW lf;
    std::shared_ptr<LxFontInstance> instance;
    const QString* drawingFace = nullptr;
    bool faceFound = false;
};
struct RecentFonts {
    static constexpr int kSize = 64;
    RecentFont entries[kSize];
    int next = 0;
    int lastFound = 0;  // runs in a row mostly share their font: it is looked at first
    int generation = -1;
    int epoch = -1;

    void Validate()
    {
        const int g = LxFontCatalog::Generation();
        if (g != generation || LxFontCache::Epoch() != epoch) {
            for (RecentFont& e : entries)
                e = RecentFont();
            generation = g;
            epoch = LxFontCache::Epoch();
        }
    }
};

// Records are compared as they are looked up, run after run: byte for byte, which is the
// members' comparison, as the record has no padding.
static_assert(sizeof(LOGFONTW) == 5 * sizeof(LONG) + 8 + LF_FACESIZE * sizeof(WCHAR), "LOGFONTW has padding");
bool sameRecord(const LOGFONTW& a, const LOGFONTW& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

RecentFonts& recentFonts()
{
    static RecentFonts r;
    return r;
}

// The entry made for the record, most recent first; null when it is not among them.
const RecentFont* findRecent(const LOGFONTW& lf)
{
    RecentFonts& recent = recentFonts();
    recent.Validate();
    for (int k = 0; k < RecentFonts::kSize; ++k) {
        const int i = (recent.lastFound + k) % RecentFonts::kSize;
        const RecentFont& e = recent.entries[i];
        if (e.instance && sameRecord(e.lf, lf)) {
            recent.lastFound = i;
            return &e;
        }
    }
    return nullptr;
}

// The one copy of a face name: the installed faces are few, and their names are never let go.
const QString* internFace(const QString& face)
{
    static std::unordered_set<QString> faces;
    return &*faces.insert(face).first;
}

}  // namespace

const QString LxFont::kNoFace;

LxFont::LxFont(const LOGFONTW& lf) : m_logFont(lf)
{
    if (const RecentFont* e = findRecent(lf)) {
        m_instance = e->instance;
        m_drawingFace = e->drawingFace;
        m_faceFound = e->faceFound;
        return;
    }
    Create(lf);
    RecentFonts& recent = recentFonts();
    if (m_instance) {
        recent.lastFound = recent.next;
        recent.entries[recent.next] = RecentFont{lf, m_instance, m_drawingFace, m_faceFound};
        recent.next = (recent.next + 1) % RecentFonts::kSize;
    }
}

void LxFont::Create(const LOGFONTW& lf)
{
    const LxFontMatch match = LxFontMatcher::Match(lf);
    if (!match.IsValid())
        return;
    m_drawingFace = internFace(match.face);
    m_faceFound = match.faceFound;

    LxFontInstance::Key key;
    key.file = match.file;
    key.index = match.index;
    key.width = lf.lfWidth == INT32_MIN ? 0 : std::min(std::abs(lf.lfWidth), kMaxSize);
    key.synthBold = match.synthBold;
    key.synthItalic = match.synthItalic;
    key.vertical = LxFontMatcher::IsVerticalFace(lf);
    key.charset = match.charset;
    if (lf.lfHeight < 0) {
        key.size = lf.lfHeight == INT32_MIN ? kMaxSize : std::min(-lf.lfHeight, kMaxSize);
    } else if (lf.lfHeight == 0) {
        key.size = kDefaultSize;
    } else {
        // A positive height is the cell height (ascent + descent), not the em.
        key.size = std::min(lf.lfHeight, kMaxSize);
        if (auto probe = LxFontCache::Instance(key)) {
            const LONG cell = probe->Metrics().tmHeight;
            if (cell > 0)
                key.size = std::clamp(int((int64_t(key.size) * key.size + cell / 2) / cell), 1, kMaxSize);
        }
    }
    m_instance = LxFontCache::Instance(key);
}

QString LxFont::TextFace() const
{
    const WCHAR* end = std::find(m_logFont.lfFaceName, m_logFont.lfFaceName + LF_FACESIZE, WCHAR(0));
    return QString::fromUtf16(m_logFont.lfFaceName, int(end - m_logFont.lfFaceName));
}

QString LxFont::DrawingFaceOf(UINT glyph) const
{
    if (!m_instance || !m_instance->IsFallbackGlyph(glyph))
        return *m_drawingFace;
    const LxFontInstance::Resolved r = m_instance->Resolve(glyph);
    const LxFontFace* face =
        r.font ? LxFontCatalog::FaceOfFile(r.font->GetKey().file, r.font->GetKey().index) : nullptr;
    return face ? face->face : QString();
}

QString LxFont::FilePath() const { return m_instance ? m_instance->GetKey().file : QString(); }

bool LxFont::SyntheticBold() const { return m_instance && m_instance->GetKey().synthBold; }

bool LxFont::SyntheticItalic() const { return m_instance && m_instance->GetKey().synthItalic; }

bool LxFont::IsVertical() const { return m_instance && m_instance->GetKey().vertical; }

int LxFont::Size() const { return m_instance ? m_instance->GetKey().size : 0; }

bool LxFont::GetTextMetrics(TEXTMETRICW* tm) const
{
    if (!m_instance || !tm)
        return false;
    *tm = m_instance->Metrics();
    tm->tmUnderlined = m_logFont.lfUnderline ? 255 : 0;
    tm->tmStruckOut = m_logFont.lfStrikeOut ? 255 : 0;
    return true;
}

bool LxFont::GetOutlineTextMetrics(OUTLINETEXTMETRICW* otm) const
{
    if (!m_instance || !otm)
        return false;
    *otm = m_instance->OutlineMetrics();
    GetTextMetrics(&otm->otmTextMetrics);
    return true;
}

DWORD LxFont::GetFontLanguageInfo() const { return m_instance ? FLI_GLYPHS : 0; }

DWORD LxFont::LanguageInfoOf(const LOGFONTW& lf)
{
    // Only a font made is kept among the recent ones.
    return findRecent(lf) ? FLI_GLYPHS : LxFont(lf).GetFontLanguageInfo();
}

int LxFont::GetGlyphOutline(UINT glyph, UINT format, GLYPHMETRICS* gm, LxGlyphOutline* outline) const
{
    if (!m_instance)
        return GDI_ERROR;
    LxFontInstance& f = *m_instance;
    uint32_t id = glyph;
    bool upright = false;
    if (format & GGO_GLYPH_INDEX) {
        upright = f.GetKey().vertical && f.IsUprightGlyph(id);
    } else {
        const char32_t cp = char32_t(glyph);
        if (f.GetKey().vertical && f.IsUprightChar(cp)) {
            id = f.VerticalFormOf(cp);
            upright = true;
        } else {
            // Control characters show nothing: the blank glyph. A character the face lacks is
            // drawn by the face that stands in for it.
            id = f.CharGlyph(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ? U' ' : cp);
        }
    }
    return f.LoadGlyph(id, upright, gm, (format & 0x7F) == GGO_NATIVE ? outline : nullptr);
}

int LxFont::GetGlyphIndices(const WCHAR* text, int length, WORD* glyphs, int maxGlyphs) const
{
    if (!m_instance || !text || !glyphs || length <= 0 || maxGlyphs <= 0)
        return 0;
    int n = 0;
    for (int i = 0; i < length && n < maxGlyphs; ++i) {
        char32_t cp = text[i];
        if (QChar::isHighSurrogate(cp) && i + 1 < length && QChar::isLowSurrogate(text[i + 1])) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        glyphs[n++] = WORD(m_instance->NominalGlyph(cp));
    }
    return n;
}
