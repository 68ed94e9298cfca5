/*
 * Finds an installed face for characters that a run's own face cannot draw. Find builds a key from
 * the request; the first time a key is met, sortCandidates has fontconfig rank the installed faces
 * and keeps the TrueType ones that the font catalogue knows, and later calls with that key only
 * test coverage. ScriptOf supplies the script from which the request's language is chosen. The
 * ranked lists live in one static cache that points into the font catalogue, so Find empties it
 * when the catalogue's generation changes.
 */
#include "platform/text/LxFontFallback.h"

#include "platform/text/LxFontCatalog.h"

#include <QHash>

#include <fontconfig/fontconfig.h>
#include <unicode/uscript.h>

#include <memory>
#include <vector>

namespace {

struct FallbackFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct FallbackPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

struct FallbackCandidate {
    const LxFontFace* face = nullptr;
    FcCharSet* coverage = nullptr;  // owned by the sorted set
};

// The set has to live as long as the faces, because each candidate's coverage points into one of
// its patterns.
struct FallbackCandidates {
    std::unique_ptr<FcFontSet, FallbackFontSetDeleter> sorted;
    std::vector<FallbackCandidate> faces;
};

// Entries are good only for the generation they were made under; Find compares it before looking
// anything up.
struct FallbackCache {
    int generation = -1;
    QHash<QString, std::shared_ptr<FallbackCandidates>> entries;
};

FallbackCache& fallbackCache()
{
    static FallbackCache c;
    return c;
}

// The language fontconfig prefers faces of for a script: Han by the run's character set, as
// the platform's font linking chooses its East Asian faces.
const char* languageOfScript(int script, BYTE charset)
{
    switch (script) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_BOPOMOFO:
        // With GB2312_CHARSET a Han character asks for "zh-cn"; with ANSI_CHARSET it falls to the
        // default, "ja".
        switch (charset) {
        case GB2312_CHARSET: return "zh-cn";
        case CHINESEBIG5_CHARSET: return "zh-tw";
        case HANGUL_CHARSET: return "ko";
        default: return "ja";
        }
    case USCRIPT_HANGUL: return "ko";
    case USCRIPT_ARABIC: return "ar";
    case USCRIPT_HEBREW: return "he";
    case USCRIPT_THAI: return "th";
    case USCRIPT_CYRILLIC: return "ru";
    case USCRIPT_GREEK: return "el";
    case USCRIPT_DEVANAGARI: return "hi";
    case USCRIPT_ARMENIAN: return "hy";
    case USCRIPT_GEORGIAN: return "ka";
    case USCRIPT_ETHIOPIC: return "am";
    default: return nullptr;
    }
}

std::shared_ptr<FallbackCandidates> sortCandidates(const LxFontFallback::Request& r, const char* lang)
{
    auto out = std::make_shared<FallbackCandidates>();
    std::unique_ptr<FcPattern, FallbackPatternDeleter> pattern(FcPatternCreate());
    if (!pattern)
        return out;
    // The run's family goes in first so that its relatives rank high. FcPatternAddString copies
    // the text, so the temporary UTF-8 buffer need only last for the call.
    if (const LxFontFace* own = LxFontCatalog::FaceOfFile(r.file, r.index))
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(own->face.toUtf8().constData()));
    // A serif face is best joined by the serif faces of the other script (Mincho for Japanese).
    const char* generic = r.family == FF_ROMAN    ? "serif"
                          : r.family == FF_SWISS  ? "sans-serif"
                          : r.family == FF_MODERN ? "monospace"
                                                  : nullptr;
    // Added with weak binding, which fontconfig ranks below the language: a face made for the
    // script comes before one that merely shares the generic style.
    if (generic) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(generic);
        FcPatternAddWeak(pattern.get(), FC_FAMILY, value, FcTrue);
    }
    if (lang)
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must be done before sorting; they apply the user's configuration and fill
    // in the properties left unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse keeps faces that add no new characters to those before them, since Find weighs each
    // face by itself.
    out->sorted.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!out->sorted)
        return out;
    for (int i = 0; i < out->sorted->nfont; ++i) {
        FcPattern* p = out->sorted->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* coverage = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(p, FC_CHARSET, 0, &coverage) != FcResultMatch)
            continue;
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        // The run's own face is left out, as it is the one that lacks the glyphs.
        if (path == r.file && index == r.index)
            continue;
        // Only faces the text layer can shape and outline.
        const LxFontFace* f = LxFontCatalog::FaceOfFile(path, index);
        if (f && f->fontType == TRUETYPE_FONTTYPE)
            out->faces.push_back({f, coverage});
    }
    return out;
}

}  // namespace

int LxFontFallback::ScriptOf(const char32_t* chars, int count)
{
    // Digits, punctuation and combining marks have no script of their own and are passed over, so
    // "1" followed by a Hebrew letter gives Hebrew.
    for (int i = 0; i < count; ++i) {
        UErrorCode err = U_ZERO_ERROR;
        const UScriptCode s = uscript_getScript(UChar32(chars[i]), &err);
        if (U_SUCCESS(err) && s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN)
            return s;
    }
    return 0;
}

const LxFontFace* LxFontFallback::Find(const Request& request, const char32_t* chars, int count)
{
    if (!chars || count <= 0)
        return nullptr;
    FallbackCache& c = fallbackCache();
    // The entries hold face pointers from the list read earlier, so they must go before any of
    // them is used.
    if (c.generation != LxFontCatalog::Generation()) {
        c.entries.clear();
        c.generation = LxFontCatalog::Generation();
    }
    const char* lang = languageOfScript(request.script, request.charset);
    // The language stands in for the script, so scripts without a language share an entry. Family
    // bits start at 0x10 and leave the low two free: bold, italic and FF_ROMAN give 1 | 2 | 16 =
    // 19.
    const QString key = request.file + QLatin1Char('\n') + QString::number(request.index) + QLatin1Char('\n') +
                        QLatin1String(lang ? lang : "") + QLatin1Char('\n') +
                        QString::number(int(request.bold) | int(request.italic) << 1 | int(request.family));
    auto it = c.entries.constFind(key);
    if (it == c.entries.constEnd())
        it = c.entries.insert(key, sortCandidates(request, lang));

    const LxFontFace* best = nullptr;
    int bestCovered = 0;
    for (const FallbackCandidate& candidate : (*it)->faces) {
        int covered = 0;
        for (int i = 0; i < count; ++i)
            covered += FcCharSetHasChar(candidate.coverage, FcChar32(chars[i])) ? 1 : 0;
        if (covered == count)
            return candidate.face;
        // Only a strictly better count replaces the best, so ties go to the higher ranked face:
        // for three characters, faces covering 1, 2 and 2 yield the second.
        if (covered > bestCovered) {
            best = candidate.face;
            bestCovered = covered;
        }
    }
    return best;
}

void LxFontFallback::Reset()
{
    fallbackCache().entries.clear();
}
