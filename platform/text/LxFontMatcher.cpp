/*
 * Finds the installed font file that draws a font record and remembers the answer. A lookup drops
 * the remembered matches if the font catalog has changed, then tries the cache, then the styles of
 * the named face, and last the fonts in the order fontconfig proposes. Either way the result is a
 * face from the catalog, and the difference between what was asked for and what was found decides
 * the synthesised bold and italic.
 */
#include "platform/text/LxFontMatcher.h"

#include "platform/text/LxFontCatalog.h"

#include <QHash>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr LONG kBoldFrom = FW_SEMIBOLD;

struct MatchPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct MatchFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

QHash<QString, LxFontMatch>& matchCache()
{
    static QHash<QString, LxFontMatch> c;
    return c;
}

// Zero or a negative weight counts as normal and anything above 1000 as 1000, so a request of 0 is
// scored and cached like 400.
LONG requestedWeight(const LOGFONTW& lf) { return lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000); }

void take(LxFontMatch& m, const LxFontFace& f)
{
    m.file = f.file;
    m.index = f.index;
    m.face = f.face;
    m.weight = f.weight;
    m.italic = f.italic;
}

// An installed face: its style nearest to the request, italic first, then weight.
bool matchInstalled(const QString& face, const LOGFONTW& lf, LxFontMatch& m)
{
    const LONG weight = requestedWeight(lf);
    const bool italic = lf.lfItalic != 0;
    const LxFontFace* best = nullptr;
    long bestScore = 0;
    for (const LxFontFace* f : LxFontCatalog::StylesOf(face)) {
        if (f->fontType != TRUETYPE_FONTTYPE)
            continue;
        // An italic mismatch outweighs the weight gap, which adds at most 2001 for weights up to
        // 1000. Asked for upright 500, upright 400 scores 200, upright 600 scores 201 and italic
        // 500 scores 10000, so equal distances go to the lighter face.
        const long score = (f->italic != italic ? 10000L : 0L) + std::labs(long(f->weight) - long(weight)) * 2 +
                           (f->weight > weight ? 1 : 0);
        if (!best || score < bestScore) {
            best = f;
            bestScore = score;
        }
    }
    if (!best)
        return false;
    take(m, *best);
    return true;
}

// The generic family a record's pitch and family bits ask for when its face is missing.
const char* genericFamily(BYTE pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_MODERN: return "monospace";
    case FF_SCRIPT: return "cursive";
    case FF_DECORATIVE: return "fantasy";
    // FF_SWISS and an unset family both end here, where only the two pitch bits can still ask for
    // fixed width.
    default: return (pitchAndFamily & 0x03) == FIXED_PITCH ? "monospace" : "sans-serif";
    }
}

// A face that is not installed: what fontconfig substitutes for it, in the record's language,
// else of the record's generic family.
bool matchSubstitute(const QString& face, const LOGFONTW& lf, LxFontMatch& m)
{
    std::unique_ptr<FcPattern, MatchPatternDeleter> pattern(FcPatternCreate());
    if (!pattern)
        return false;
    if (!face.isEmpty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.toUtf8().constData()));
    FcValue generic;
    generic.type = FcTypeString;
    generic.u.s = reinterpret_cast<const FcChar8*>(genericFamily(lf.lfPitchAndFamily));
    // Bound weakly, the generic family ranks below the language in fontconfig's order, so a font
    // for the record's language comes before it.
    FcPatternAddWeak(pattern.get(), FC_FAMILY, generic, FcTrue);
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(double(requestedWeight(lf))));
    FcPatternAddInteger(pattern.get(), FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (const char* lang = LxFontCatalog::LanguageOf(lf.lfCharSet))
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, MatchFontSetDeleter> sorted(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return false;
    // The first candidate that the catalog lists as TrueType wins; its file string belongs to the
    // set, which must outlive the lookup.
    for (int i = 0; i < sorted->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        const LxFontFace* f = LxFontCatalog::FaceOfFile(QString::fromUtf8(reinterpret_cast<const char*>(file)), index);
        if (f && f->fontType == TRUETYPE_FONTTYPE) {
            take(m, *f);
            return true;
        }
    }
    return false;
}

}  // namespace

QString LxFontMatcher::FaceName(const LOGFONTW& lf)
{
    const WCHAR* begin = lf.lfFaceName[0] == u'@' ? lf.lfFaceName + 1 : lf.lfFaceName;
    // A name that fills the array has no terminator, so the search stops at the array's end.
    const WCHAR* end = std::find(begin, lf.lfFaceName + LF_FACESIZE, WCHAR(0));
    return QString::fromUtf16(begin, int(end - begin));
}

LxFontMatch LxFontMatcher::Match(const LOGFONTW& lf)
{
    static int generation = -1;
    if (generation != LxFontCatalog::Generation()) {
        matchCache().clear();
        generation = LxFontCatalog::Generation();
    }
    const QString face = FaceName(lf);
    const QString key = face.toCaseFolded() + QLatin1Char('\n') + QString::number(requestedWeight(lf)) + QLatin1Char('\n') +
                        QString::number(lf.lfItalic != 0) + QLatin1Char('\n') + QString::number(lf.lfCharSet);
    auto it = matchCache().constFind(key);
    if (it != matchCache().constEnd())
        return *it;

    LxFontMatch m;
    const QString installed = LxFontCatalog::FindFace(face);
    // Stays false for a substitute, even though the match is then valid; matchInstalled leaves m
    // untouched when it fails.
    m.faceFound = !installed.isEmpty() && matchInstalled(installed, lf, m);
    if (!m.faceFound)
        matchSubstitute(face, lf, m);
    if (m.IsValid()) {
        // Asked for 700, a face of 400 is emboldened and one of 600 is not; a request of 500 adds
        // no bold.
        m.synthBold = requestedWeight(lf) >= kBoldFrom && m.weight < kBoldFrom;
        m.synthItalic = lf.lfItalic != 0 && !m.italic;
        m.charset = lf.lfCharSet;
        if (lf.lfCharSet == DEFAULT_CHARSET) {
            const LxFontFace* f = LxFontCatalog::FaceOfFile(m.file, m.index);
            m.charset = f && !f->charsets.empty() ? f->charsets.front() : ANSI_CHARSET;
        }
    }
    // A failed match is kept as well, so its search is not repeated until the cache is emptied.
    matchCache().insert(key, m);
    return m;
}

void LxFontMatcher::Reset()
{
    matchCache().clear();
}
