#include "platform/text/LxFontCatalog.h"

#include "platform/LxCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define CARDENO_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CARDENO_LEAK_CHECKER 1
#endif
#endif
#ifdef CARDENO_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct CharsetInfo {
    BYTE charset;
    const char* lang;
    const char* script;
};

// In the order of the code-page bits of the fonts' OS/2 tables, which is the order the
// enumeration reports a face's character sets in: the installed-font list keeps the
// Japanese record of a face that also covers Chinese, and the Latin record becomes the
// double-byte one when both are reported.
constexpr CharsetInfo kCharsets[] = {
    {ANSI_CHARSET, "en", "Western"},
    {RUSSIAN_CHARSET, "ru", "Cyrillic"},
    {GREEK_CHARSET, "el", "Greek"},
    {HEBREW_CHARSET, "he", "Hebrew"},
    {ARABIC_CHARSET, "ar", "Arabic"},
    {THAI_CHARSET, "th", "Thai"},
    {SHIFTJIS_CHARSET, "ja", "Japanese"},
    {GB2312_CHARSET, "zh-cn", "CHINESE_GB2312"},
    {HANGUL_CHARSET, "ko", "Hangul"},
    {CHINESEBIG5_CHARSET, "zh-tw", "CHINESE_BIG5"},
};

struct Catalog {
    bool built = false;
    int generation = 0;
    int ansi = 0;
    std::vector<LxFontFace> faces;
    QHash<QString, int> firstOfFace;  // folded face name -> first style
    QHash<QString, int> byFile;       // file + '\n' + index -> style
};

// Neither the list nor the added files are destroyed at exit: objects that add fonts for
// their lifetime (defaults panels, the face-part fonts) may remove them during static
// destruction, in any order.
Catalog& catalog()
{
    static Catalog* const c = new Catalog;
    return *c;
}

// A font file added for this process, with the name that finds its face too.
struct CatalogAddedFont {
    QString path;
    QString alias;
};

std::vector<CatalogAddedFont>& addedFontFiles()
{
    static auto* const files = new std::vector<CatalogAddedFont>;
    return *files;
}

// Whether the current configuration's application fonts hold a face of the file.
bool appFontListed(const QString& path)
{
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (!set)
        return false;
    const QByteArray wanted = QFile::encodeName(path);
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            wanted == reinterpret_cast<const char*>(file))
            return true;
    }
    return false;
}

// fontconfig takes a file that is no font without complaint, or drops one its rules reject:
// only a face in the application set counts.
bool addAppFont(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
#ifdef CARDENO_LEAK_CHECKER
    // fontconfig holds a pattern's elements by offset from the pattern, not by pointer, so
    // the blocks of a font added for the run look unreachable to the leak checker while they
    // live. Only what this call makes is left out of the check.
    const __lsan::ScopedDisabler leakCheckerOff;
#endif
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(name.constData())) && appFontListed(path);
}

// Puts the added files back into the current configuration when it lost any of them: a
// reloaded configuration starts without application fonts, others may clear them, and
// fontconfig cannot remove one.
void restoreAppFonts(bool force)
{
    const std::vector<CatalogAddedFont>& files = addedFontFiles();
    const bool complete =
        std::all_of(files.begin(), files.end(), [](const CatalogAddedFont& f) { return appFontListed(f.path); });
    if (complete && !force)
        return;
    FcConfigAppFontClear(nullptr);
    for (const CatalogAddedFont& f : files)
        addAppFont(f.path);
}

QString fileKey(const QString& file, int index) { return file + QLatin1Char('\n') + QString::number(index); }

const char* preferredLanguage()
{
    switch (LxCodePage::Ansi()) {
    case 932: return "ja";
    case 936: return "zh-cn";
    case 949: return "ko";
    case 950: return "zh-tw";
    default: return "en";
    }
}

// Of a name list with its language list, the last name in the interface language, else the
// last English one, else the first. fontconfig lists the typographic names before the
// legacy ones of the same language, and the legacy family is the face the platform shows
// (at most four styles per face).
// `others` receives the legacy names of the other languages.
QString pickName(FcPattern* p, const char* object, const char* langObject, const char* lang, QStringList* others = nullptr)
{
    QString first;
    QHash<QString, QString> lastOfLanguage;
    QStringList languages;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(p, object, i, &name) == FcResultMatch; ++i) {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(name));
        if (i == 0)
            first = s;
        FcChar8* l = nullptr;
        if (FcPatternGetString(p, langObject, i, &l) == FcResultMatch) {
            const QString ls = QString::fromUtf8(reinterpret_cast<const char*>(l)).toLower();
            if (!lastOfLanguage.contains(ls))
                languages.append(ls);
            lastOfLanguage.insert(ls, s);
        }
    }
    QString picked = lastOfLanguage.value(QString::fromLatin1(lang));
    if (picked.isEmpty())
        picked = lastOfLanguage.value(QStringLiteral("en"));
    if (picked.isEmpty())
        picked = first;
    if (others) {
        for (const QString& l : languages)
            if (lastOfLanguage.value(l) != picked && !others->contains(lastOfLanguage.value(l)))
                others->append(lastOfLanguage.value(l));
    }
    return picked;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

void build(Catalog& c)
{
    // Qt clears fontconfig's application fonts whenever its own font database is invalidated.
    restoreAppFonts(false);
    c.faces.clear();
    c.firstOfFace.clear();
    c.byFile.clear();
    c.ansi = LxCodePage::Ansi();
    c.built = true;
    ++c.generation;

    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(
        FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME, FC_FULLNAMELANG, FC_WEIGHT, FC_SLANT,
        FC_SPACING, FC_SCALABLE, FC_FONTFORMAT, FC_FILE, FC_INDEX, FC_LANG, FC_VARIABLE, FC_SYMBOL, nullptr));
    if (!pattern || !objects)
        return;
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return;

    const char* lang = preferredLanguage();
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcBool variable = FcFalse;
        // The pattern of a variable font as a whole; its named instances are listed apart.
        if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
            continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        LxFontFace f;
        f.file = QString::fromUtf8(reinterpret_cast<const char*>(file));
        FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
        f.face = pickName(p, FC_FAMILY, FC_FAMILYLANG, lang, &f.otherNames);
        if (f.face.isEmpty())
            continue;
        f.styleName = pickName(p, FC_STYLE, FC_STYLELANG, lang);
        f.fullName = pickName(p, FC_FULLNAME, FC_FULLNAMELANG, lang);
        if (f.fullName.isEmpty())
            f.fullName = f.styleName.isEmpty() ? f.face : f.face + QLatin1Char(' ') + f.styleName;
        double weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
        f.weight = std::clamp(int(FcWeightToOpenTypeDouble(weight) + 0.5), 1, 1000);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        f.italic = slant != FC_SLANT_ROMAN;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        f.fixedPitch = spacing >= FC_DUAL;
        FcBool scalable = FcFalse;
        FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
        f.scalable = scalable;
        FcChar8* format = nullptr;
        const bool sfnt = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                          (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 ||
                           std::strcmp(reinterpret_cast<const char*>(format), "CFF") == 0);
        // Outline fonts the shaper can read count as TrueType; bitmap fonts as raster fonts;
        // other outline formats (Type 1) have neither bit, so the font lists skip them.
        f.fontType = !scalable ? RASTER_FONTTYPE : sfnt ? TRUETYPE_FONTTYPE : 0;
        FcLangSet* langs = nullptr;
        FcBool symbol = FcFalse;
        FcPatternGetBool(p, FC_SYMBOL, 0, &symbol);
        if (!symbol && FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch) {
            for (const CharsetInfo& cs : kCharsets)
                if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(cs.lang)) == FcLangEqual)
                    f.charsets.push_back(cs.charset);
        }
        // A face with a symbol character map, or that covers none of them, is a symbol face.
        if (f.charsets.empty())
            f.charsets.push_back(SYMBOL_CHARSET);
        c.faces.push_back(std::move(f));
    }

    std::stable_sort(c.faces.begin(), c.faces.end(), [](const LxFontFace& a, const LxFontFace& b) {
        if (int d = a.face.compare(b.face, Qt::CaseInsensitive))
            return d < 0;
        if (a.weight != b.weight)
            return a.weight < b.weight;
        if (a.italic != b.italic)
            return !a.italic;
        return a.file < b.file || (a.file == b.file && a.index < b.index);
    });
    for (int i = 0; i < int(c.faces.size()); ++i) {
        const QString folded = c.faces[i].face.toCaseFolded();
        if (!c.firstOfFace.contains(folded))
            c.firstOfFace.insert(folded, i);
        c.byFile.insert(fileKey(c.faces[i].file, c.faces[i].index), i);
    }
    // An added file's alias finds its face, whatever else bears that name.
    for (const CatalogAddedFont& added : addedFontFiles()) {
        if (added.alias.isEmpty())
            continue;
        for (const LxFontFace& f : c.faces) {
            if (f.file == added.path) {
                c.firstOfFace.insert(added.alias.toCaseFolded(), c.firstOfFace.value(f.face.toCaseFolded()));
                break;
            }
        }
    }
    // A face's names in other languages find it too, unless another face has that name.
    for (int i = 0; i < int(c.faces.size()); ++i) {
        for (const QString& other : c.faces[i].otherNames) {
            const QString folded = other.toCaseFolded();
            if (!c.firstOfFace.contains(folded))
                c.firstOfFace.insert(folded, c.firstOfFace.value(c.faces[i].face.toCaseFolded()));
        }
    }
}

// The list as it stands, read when it is missing or was read for another code page.
Catalog& builtNow()
{
    Catalog& c = catalog();
    if (!c.built || c.ansi != LxCodePage::Ansi())
        build(c);
    return c;
}

// The reading ReadConfigAhead or ReadListAhead started. A process that ends without awaiting
// it leaves it running instead of ending in the thread's destructor.
struct AheadReader {
    std::thread thread;
    std::mutex joining;                // guards the thread's start and its joining
    std::atomic<bool> running{false};  // until the thread is joined
    ~AheadReader()
    {
        if (thread.joinable())
            thread.detach();
    }
};

AheadReader& aheadReader()
{
    static AheadReader reader;
    return reader;
}

// Every use of fontconfig's configuration, the list or the added files comes after the
// reading ahead.
void awaitAhead()
{
    AheadReader& reader = aheadReader();
    if (!reader.running.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(reader.joining);
    if (reader.thread.joinable())
        reader.thread.join();
    reader.running.store(false, std::memory_order_release);
}

// Runs `read` on the ahead thread, after the reading before it; without a thread, the
// reading is left to the first use.
void readAhead(void (*read)())
{
    awaitAhead();
    AheadReader& reader = aheadReader();
    const std::lock_guard<std::mutex> lock(reader.joining);
    reader.running.store(true, std::memory_order_release);
    try {
        reader.thread = std::thread(read);
    } catch (const std::system_error&) {
        reader.running.store(false, std::memory_order_release);
    }
}

Catalog& built()
{
    awaitAhead();
    return builtNow();
}

void copyName(WCHAR* dst, int capacity, const QString& s)
{
    const int n = std::min<int>(s.size(), capacity - 1);
    for (int i = 0; i < n; ++i)
        dst[i] = s.at(i).unicode();
    std::fill(dst + n, dst + capacity, WCHAR(0));
}

// Face names compare without case, as font records are matched.
bool sameFace(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool charsetWanted(BYTE filter, BYTE cs) { return filter == DEFAULT_CHARSET || filter == cs; }

// Index of the style that stands for a face in the list of faces: the most regular one.
int representative(const Catalog& c, int first)
{
    int best = first;
    auto score = [](const LxFontFace& f) { return std::abs(int(f.weight) - FW_NORMAL) * 2 + (f.italic ? 1 : 0); };
    for (int i = first; i < int(c.faces.size()) && sameFace(c.faces[i].face, c.faces[first].face); ++i)
        if (score(c.faces[i]) < score(c.faces[best]))
            best = i;
    return best;
}

}  // namespace

const std::vector<LxFontFace>& LxFontCatalog::Faces() { return built().faces; }

int LxFontCatalog::Generation() { return built().generation; }

void LxFontCatalog::Refresh()
{
    awaitAhead();
    FcInitBringUptoDate();
    restoreAppFonts(false);
    catalog().built = false;
}

void LxFontCatalog::ReadConfigAhead()
{
    readAhead([] { FcInit(); });
}

void LxFontCatalog::AwaitConfig()
{
    awaitAhead();
}

void LxFontCatalog::ReadListAhead()
{
    readAhead([] { builtNow(); });
}

void LxFontCatalog::AwaitList()
{
    awaitAhead();
}

bool LxFontCatalog::AddFontFile(const QString& path, const QString& alias)
{
    awaitAhead();
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString file = info.absoluteFilePath();
    std::vector<CatalogAddedFont>& files = addedFontFiles();
    auto known = std::find_if(files.begin(), files.end(), [&](const CatalogAddedFont& f) { return f.path == file; });
    if (known != files.end()) {
        known->alias = alias;
    } else {
        if (!addAppFont(file))
            return false;
        files.push_back({file, alias});
    }
    Refresh();
    return true;
}

bool LxFontCatalog::RemoveFontFile(const QString& path)
{
    awaitAhead();
    const QString file = QFileInfo(path).absoluteFilePath();
    std::vector<CatalogAddedFont>& files = addedFontFiles();
    auto known = std::find_if(files.begin(), files.end(), [&](const CatalogAddedFont& f) { return f.path == file; });
    if (known == files.end())
        return false;
    files.erase(known);
    restoreAppFonts(true);
    Refresh();
    return true;
}

QString LxFontCatalog::FindFace(QStringView face)
{
    if (face.isEmpty())
        return {};
    const Catalog& c = built();
    const QString folded = face.toString().toCaseFolded();
    auto it = c.firstOfFace.constFind(folded);
    if (it != c.firstOfFace.constEnd())
        return c.faces[*it].face;
    if (face.size() == LF_FACESIZE - 1) {
        for (const LxFontFace& f : c.faces)
            if (f.face.size() > face.size() && QStringView(f.face).left(face.size()).compare(face, Qt::CaseInsensitive) == 0)
                return f.face;
    }
    return {};
}

std::vector<const LxFontFace*> LxFontCatalog::StylesOf(QStringView face)
{
    std::vector<const LxFontFace*> out;
    const QString name = FindFace(face);
    if (name.isEmpty())
        return out;
    const Catalog& c = built();
    for (int i = c.firstOfFace.value(name.toCaseFolded()); i < int(c.faces.size()) && sameFace(c.faces[i].face, name); ++i)
        out.push_back(&c.faces[i]);
    return out;
}

const LxFontFace* LxFontCatalog::FaceOfFile(const QString& file, int index)
{
    const Catalog& c = built();
    auto it = c.byFile.constFind(fileKey(file, index));
    return it == c.byFile.constEnd() ? nullptr : &c.faces[*it];
}

QString LxFontCatalog::ScriptName(BYTE charset)
{
    for (const CharsetInfo& cs : kCharsets)
        if (cs.charset == charset)
            return QString::fromLatin1(cs.script);
    return charset == SYMBOL_CHARSET ? QStringLiteral("Symbol") : QString();
}

const char* LxFontCatalog::LanguageOf(BYTE charset)
{
    for (const CharsetInfo& cs : kCharsets)
        if (cs.charset == charset)
            return cs.lang;
    return nullptr;
}

int LxFontCatalog::EnumFontFamilies(const LOGFONTW& filter, const EnumProc& proc)
{
    const Catalog& c = built();
    const QString wanted = QString::fromUtf16(filter.lfFaceName, int(std::find(filter.lfFaceName, filter.lfFaceName + LF_FACESIZE, 0) - filter.lfFaceName));
    auto report = [&](const LxFontFace& f, BYTE cs) {
        ENUMLOGFONTEXW e;
        LOGFONTW& lf = e.elfLogFont;
        lf.lfWeight = f.weight;
        lf.lfItalic = f.italic ? 255 : 0;
        lf.lfCharSet = cs;
        lf.lfOutPrecision = OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
        copyName(lf.lfFaceName, LF_FACESIZE, f.face);
        copyName(e.elfFullName, LF_FULLFACESIZE, f.fullName);
        copyName(e.elfStyle, LF_FACESIZE, f.styleName);
        copyName(e.elfScript, LF_FACESIZE, ScriptName(cs));
        return proc(e, f.fontType);
    };

    // Character sets in enumeration order, whichever style brought them.
    std::vector<BYTE> order;
    for (const CharsetInfo& info : kCharsets)
        order.push_back(info.charset);
    order.push_back(SYMBOL_CHARSET);

    int result = 1;
    if (wanted.isEmpty()) {
        for (int i = 0; i < int(c.faces.size());) {
            int end = i;
            std::vector<BYTE> charsets;
            for (; end < int(c.faces.size()) && sameFace(c.faces[end].face, c.faces[i].face); ++end)
                charsets.insert(charsets.end(), c.faces[end].charsets.begin(), c.faces[end].charsets.end());
            const LxFontFace& rep = c.faces[representative(c, i)];
            for (BYTE cs : order) {
                if (!charsetWanted(filter.lfCharSet, cs) || std::find(charsets.begin(), charsets.end(), cs) == charsets.end())
                    continue;
                result = report(rep, cs);
                if (!result)
                    return 0;
            }
            i = end;
        }
        return result;
    }

    const std::vector<const LxFontFace*> styles = StylesOf(wanted);
    for (BYTE cs : order) {
        if (!charsetWanted(filter.lfCharSet, cs))
            continue;
        for (const LxFontFace* f : styles) {
            if (std::find(f->charsets.begin(), f->charsets.end(), cs) == f->charsets.end())
                continue;
            result = report(*f, cs);
            if (!result)
                return 0;
        }
    }
    return result;
}
