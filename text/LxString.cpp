#include "text/LxString.h"

#include "layout/LxEmbeddedObjects.h"
#include "layout/LxObj.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/PackageLimits.h"
#include "layout/LxDoc.h"
#include "platform/Archive.h"
#include "platform/Exception.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxMath.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontInstance.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptShape.h"
#include "platform/text/LxShortCopy.h"
#include "resources/CnStringIds.h"
#include "text/FontObj.h"
#include "text/TextObj.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

IMPLEMENT_SERIAL(CLxString, CObject, 1)

namespace {

constexpr UINT kStringBlank = CnStr::RangeBlank;
constexpr int kMaxRounds = 3;
constexpr int kMaxFineSteps = 1000;

// Effect margins per effect unit: left, top, right, bottom.
constexpr int kEffectMargins[8][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 2, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 0, 0, 0},
};

bool IsThai(WCHAR c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool IsThaiConsonant(WCHAR c) { return c >= 0x0E01 && c <= 0x0E2F; }
bool IsThaiAboveBelowVowel(WCHAR c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || c == 0x0E47 || c == 0x0E4D; }
bool IsThaiToneMark(WCHAR c) { return c >= 0x0E48 && c <= 0x0E4C; }

bool IsCJKChar(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool HasCJKText(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return IsCJKChar(c.unicode()); });
}

bool IsFixedPitchUpright(const LOGFONTW& lf) { return (lf.lfPitchAndFamily & 3) == FIXED_PITCH && !lf.lfItalic; }

// Erases [index, index + n) of an array that may be shorter than the text.
template <class T>
void EraseRange(std::vector<T>& v, int index, int n)
{
    if (index >= int(v.size()))
        return;
    const int end = std::min(int(v.size()), index + n);
    v.erase(v.begin() + index, v.begin() + end);
}

// Skips `n` bytes of an archive in small pieces, so that a count taken from a file never
// sizes an allocation; a count beyond the data ends in the end-of-file exception.
void SkipBytes(CArchive& ar, uint64_t n)
{
    BYTE buffer[512];
    while (n > 0) {
        const UINT piece = UINT(std::min<uint64_t>(n, sizeof(buffer)));
        ar.EnsureRead(buffer, piece);
        n -= piece;
    }
}

// One character as the older records store it: its byte, or lead byte x 256 + trail byte.
WORD ToAnsiCode(char16_t c, bool& lost)
{
    bool usedDefault = false;
    const QByteArray bytes = WideToMultiByte(QString(QChar(c)), &usedDefault, LxCodePage::CP_ACP);
    lost = lost || usedDefault || bytes.isEmpty();
    if (bytes.size() >= 2)
        return WORD((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]));
    return bytes.isEmpty() ? WORD('?') : WORD(uint8_t(bytes[0]));
}

char16_t FromAnsiCode(WORD code)
{
    QByteArray bytes;
    if (code > 0xFF)
        bytes.append(char(code >> 8));
    bytes.append(char(code & 0xFF));
    const QString wide = MultiByteToWide(bytes, LxCodePage::CP_ACP);
    return wide.isEmpty() ? u'?' : wide.at(0).unicode();
}

// The same metrics as one of the last ones kept, shared: equal bytes are equal metrics. A few
// are kept, so that texts shrunk to fit, shaped at their size and at the one they fit at in
// turn, share theirs too.
const std::shared_ptr<const OUTLINETEXTMETRICW>& SharedMetrics(const OUTLINETEXTMETRICW& metrics)
{
    thread_local std::array<std::shared_ptr<const OUTLINETEXTMETRICW>, 4> kept;
    thread_local size_t next = 0;
    for (const auto& k : kept) {
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): padding that differs only costs a copy
        if (k && std::memcmp(k.get(), &metrics, sizeof metrics) == 0)
            return k;
    }
    auto& slot = kept[next];
    next = (next + 1) % kept.size();
    slot = std::make_shared<const OUTLINETEXTMETRICW>(metrics);
    return slot;
}

// The storage of the arrays of runs deleted on this thread, emptied, for runs that gain
// arrays: the line pieces of a long text among them. Sets of short arrays are kept, up to a
// number of sets and of entries in all, so that the thread holds little.
struct SpareArrays {
    std::vector<SCRIPT_VISATTR> visAttrs;
    std::vector<int> advances;
    std::vector<GOFFSET> glyphOffsets;
    std::vector<WORD> clusters, glyphs;
    std::vector<GLYPHMETRICS> glyphMetrics;
    std::vector<UINT> charExtra;
    size_t entries = 0;  // the longest array's capacity
};
constexpr size_t kSpareLength = 1024;
constexpr size_t kSpareEntries = 16384;
constexpr size_t kSpareSets = 1024;

struct SparePool {
    std::vector<SpareArrays> sets;
    size_t entries = 0;
};

SparePool& Spares()
{
    thread_local SparePool pool;
    return pool;
}

// Runs and the thread's spare sets hold the characters' spacing; kept shapings do not.
template <typename T>
constexpr bool kHoldsSpacing =
    std::is_same_v<std::remove_const_t<T>, CLxString> || std::is_same_v<std::remove_const_t<T>, SpareArrays>;

// Calls `f` with each array that shaping gives, of `a` and of `b` side by side (the spacing
// too where both hold it).
template <typename A, typename B, typename F>
void PairArrays(A& a, B& b, F f)
{
    f(a.visAttrs, b.visAttrs);
    f(a.advances, b.advances);
    f(a.glyphOffsets, b.glyphOffsets);
    f(a.clusters, b.clusters);
    f(a.glyphs, b.glyphs);
    f(a.glyphMetrics, b.glyphMetrics);
    if constexpr (kHoldsSpacing<A> && kHoldsSpacing<B>)
        f(a.charExtra, b.charExtra);
}

// Gives the arrays of `from` (a run or its kept shaping, about to be deleted) to the thread.
template <typename From>
void GiveArrays(From& from)
{
    size_t longest = 0;
    PairArrays(from, from, [&longest](const auto& v, const auto&) { longest = std::max(longest, v.capacity()); });
    SparePool& pool = Spares();
    if (from.glyphs.capacity() == 0 || longest > kSpareLength || pool.entries + longest > kSpareEntries ||
        pool.sets.size() >= kSpareSets)
        return;
    SpareArrays& to = pool.sets.emplace_back();
    PairArrays(to, from, [](auto& mine, auto& theirs) {
        theirs.clear();
        mine.swap(theirs);
    });
    to.entries = longest;
    pool.entries += longest;
}

// Takes the storage of the arrays of `from` for those of `to` that are empty and hold less.
template <typename To, typename From>
void TakeEmptyArrays(To& to, From& from)
{
    PairArrays(to, from, [](auto& mine, auto& theirs) {
        if (mine.empty() && theirs.capacity() > mine.capacity()) {
            theirs.clear();
            mine.swap(theirs);
        }
    });
}

// Takes a set the thread was given for the arrays of `to` that are empty and hold no storage.
template <typename To>
void TakeArrays(To& to)
{
    SparePool& pool = Spares();
    if (pool.sets.empty() || to.glyphs.capacity() != 0)
        return;
    TakeEmptyArrays(to, pool.sets.back());
    pool.entries -= pool.sets.back().entries;
    pool.sets.pop_back();
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------

CLxString::CLxString()
{
    fontInfo.Clear();
    Init();
}

CLxString::CLxString(const CLxFontInfo& font)
{
    Init();
    fontInfo = font;
}

CLxString::CLxString(const CTextObj& obj)
{
    Init();
    TakeObjectSettings(obj);
}

void CLxString::TakeObjectSettings(const CTextObj& obj)
{
    fontInfo = obj.fontInfo;
    angle = (obj.m_nAngle * 10) % 3600;
    vertical = obj.vertical ? 1 : 0;
    SetCharSpace(obj.charSpace);
    backColor = obj.GetColor(3);
}

CLxString::CLxString(const CLxString& other) : CObject()
{
    Init();
    text = other.text;
    CopySettings(other);
}

void CLxString::CopySettings(const CLxString& other)
{
    fontInfo = other.fontInfo;
    textAlign = other.textAlign;
    angle = other.angle;
    vertical = other.vertical;
    charSpace = other.charSpace;
    lineEnd = other.lineEnd;
    lineEndLogical = other.lineEndLogical;
    backColor = other.backColor;
}

CLxString::~CLxString()
{
    SetEmbeddedObject(nullptr);
}

void CLxString::Init()
{
    itemIndex = -1;
    itemCharPos = 0;
    analysis = SCRIPT_ANALYSIS();
    penX = penY = 0;
    width = height = ascent = leftOverhang = rightOverhang = 0;
    textAlign = 24;
    backColor = 0xFFFFFF;
    angle = 0;
    vertical = 0;
    charSpace = 0;
    embeddedObject = nullptr;
    reservedArray = {0};
    static const auto zeroed = std::make_shared<const OUTLINETEXTMETRICW>();
    outlineMetrics = zeroed;
}

WCHAR CLxString::BlankChar()
{
    static const WCHAR blank = LxResourceStrings::LoadString(kStringBlank).size() > 1 ? WCHAR(0x3000) : WCHAR(0x20);
    return blank;
}

// ---- Characters --------------------------------------------------------------------------

WCHAR CLxString::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    return text.at(index).unicode();
}

void CLxString::SetAt(int index, WCHAR ch)
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    text[index] = QChar(ch);
}

void CLxString::SetString(const QString& chars)
{
    text = chars;
}

void CLxString::SetEmbeddedObject(CLxObj* obj)
{
    if (obj == embeddedObject)
        return;
    CLxObj* old = std::exchange(embeddedObject, obj);
    if (old)
        old->Delete();
}

void CLxString::Assign(const CLxString& s)
{
    if (&s == this)
        return;
    KeepMemoGlyphs(true);
    text = s.text;
    fontInfo = s.fontInfo;
    penX = s.penX;
    penY = s.penY;
    textAlign = s.textAlign;
    angle = s.angle;
    vertical = s.vertical;
    width = s.width;
    height = s.height;
    ascent = s.ascent;
    leftOverhang = s.leftOverhang;
    rightOverhang = s.rightOverhang;
    lineAscent = s.lineAscent;
    lineDescent = s.lineDescent;
    backColor = s.backColor;
    lineEnd = s.lineEnd;
    lineEndLogical = s.lineEndLogical;
    lineEndB = s.lineEndB;
    lineEndLogicalB = s.lineEndLogicalB;
    plainVerticalFace = s.plainVerticalFace;
    effectUnit = s.effectUnit;
    indent = s.indent;
    naturalCharWidth = s.naturalCharWidth;
    aspectDirection = s.aspectDirection;
    charSpace = s.charSpace;
    printCorrection = s.printCorrection;
    glyphMetrics = s.glyphMetrics;
    outlineMetrics = s.outlineMetrics;
    visAttrs = s.visAttrs;
    advances = s.advances;
    glyphOffsets = s.glyphOffsets;
    clusters = s.clusters;
    glyphs = s.glyphs;
    reservedArray = s.reservedArray;
    itemCharPos = s.itemCharPos;
    itemIndex = s.itemIndex;
    analysis = s.analysis;
    charExtra = s.charExtra;
    startExtra = s.startExtra;
    SetEmbeddedObject(s.embeddedObject ? s.embeddedObject->Clone().release() : nullptr);
}

void CLxString::Renew(const CTextObj& obj)
{
    // Every value as CLxString(obj) gives it; the arrays only emptied.
    KeepMemoGlyphs(true);
    SetEmbeddedObject(nullptr);
    text.clear();
    visAttrs.clear();
    advances.clear();
    glyphOffsets.clear();
    clusters.clear();
    glyphs.clear();
    glyphMetrics.clear();
    charExtra.clear();
    lineAscent = lineDescent = 0;
    lineEnd = lineEndLogical = lineEndB = lineEndLogicalB = 0;
    plainVerticalFace = 0;
    effectUnit = 1;
    indent = naturalCharWidth = aspectDirection = 0;
    reservedValue = startExtra = printCorrection = 0;
    keepsShaping = true;
    // The kept shaping answers only for the same characters, font and item, whichever run asks;
    // without its glyphs it answers only for the run that was shaped.
    if (shapeMemo && shapeMemo->held == ShapeMemo::Held::None)
        shapeMemo.reset();
    Init();
    TakeObjectSettings(obj);
}

void CLxString::GiveStorageToThread()
{
    GiveArrays(*this);
    if (shapeMemo && shapeMemo->shaping)
        GiveArrays(*shapeMemo->shaping);
}

void CLxString::InsertChars(int index, const WCHAR* chars, int n)
{
    if (index < 0 || index > GetSize() || n < 0 || (n > 0 && !chars))
        AfxThrowInvalidArgException();
    if (n == 0)
        return;
    text.insert(index, reinterpret_cast<const QChar*>(chars), n);
    InsertPlaceholders(index, n);
}

void CLxString::InsertChars(int index, const QString& chars)
{
    if (index < 0 || index > GetSize())
        AfxThrowInvalidArgException();
    const int n = int(chars.size());
    if (n == 0)
        return;
    // An empty run shares the string instead of copying its characters.
    if (text.isEmpty())
        text = chars;
    else
        text.insert(index, chars);
    InsertPlaceholders(index, n);
}

void CLxString::InsertPlaceholders(int index, int n)
{
    // Placeholders until the next shaping: not measured, not shaped.
    KeepMemoGlyphs(false);
    GLYPHMETRICS unmeasured;
    unmeasured.gmBlackBoxX = UINT(-1);
    const auto put = [index, n](auto& v, const auto& value) {
        // A new run's arrays are filled, not opened up.
        if (v.empty())
            v.assign(size_t(n), value);
        else
            v.insert(v.begin() + std::min(index, int(v.size())), size_t(n), value);
    };
    put(glyphMetrics, unmeasured);
    put(advances, 0);
    put(glyphOffsets, GOFFSET());
    put(glyphs, WORD(0xFFFF));
}

void CLxString::RemoveChars(int index, int n)
{
    index = std::max(0, index);
    const int after = std::max(0, GetSize() - index);
    if (n < 0 || n > after)
        n = after;
    if (n <= 0)
        return;
    SetEmbeddedObject(nullptr);
    KeepMemoGlyphs(false);
    text.remove(index, n);
    EraseRange(glyphMetrics, index, n);
    EraseRange(glyphOffsets, index, n);
    EraseRange(advances, index, n);
    EraseRange(glyphs, index, n);
    EraseRange(clusters, index, n);
    for (WORD& c : clusters) {
        if (c >= index)
            c = WORD(std::max(int(c) - n, index - 1));
    }
}

BOOL CLxString::IsValidThaiInput(int position, WCHAR ch) const
{
    if (position <= 0)
        return TRUE;
    if (position > GetSize())
        AfxThrowInvalidArgException();
    const WCHAR p = text.at(position - 1).unicode();
    if (p == 0x20 && (IsThaiToneMark(ch) || IsThaiAboveBelowVowel(ch)))
        return FALSE;
    if (IsThaiToneMark(ch))
        return IsThaiConsonant(p) || IsThaiAboveBelowVowel(p);
    if (IsThaiAboveBelowVowel(ch))
        return IsThaiConsonant(p);
    if (ch == 0x0E33) {
        if (IsThaiConsonant(p))
            return TRUE;
        return IsThaiToneMark(p) && position >= 2 && IsThaiConsonant(text.at(position - 2).unicode());
    }
    return TRUE;
}

void CLxString::AppendRun(const CLxString& other)
{
    if (&other == this)
        return;
    KeepMemoGlyphs(false);
    text += other.text;
    glyphMetrics.insert(glyphMetrics.end(), other.glyphMetrics.begin(), other.glyphMetrics.end());
    advances.insert(advances.end(), other.advances.begin(), other.advances.end());
    glyphs.insert(glyphs.end(), other.glyphs.begin(), other.glyphs.end());
    glyphOffsets.insert(glyphOffsets.end(), other.glyphOffsets.begin(), other.glyphOffsets.end());
    lineEnd = other.lineEnd;
    lineEndLogical = other.lineEndLogical;
    lineEndB = other.lineEndB;
    lineEndLogicalB = other.lineEndLogicalB;
    Shape();
}

void CLxString::FitClustersToText()
{
    if (clusters.size() == size_t(GetSize()))
        return;
    // The characters changed since the run was shaped: the kept shaping its arrays hold goes,
    // as the next shaping replaces it.
    if (shapeMemo && shapeMemo->held == ShapeMemo::Held::Run)
        shapeMemo->held = ShapeMemo::Held::None;
    clusters.resize(size_t(GetSize()));
}

void CLxString::GetText(QString& out) const
{
    if (GetSize() == 1 && text.at(0).unicode() == kObjectChar) {
        if (embeddedObject) {
            QString objectText;
            embeddedObject->GetText(objectText);
            out += objectText;
        }
        return;
    }
    out += text;
}

int CLxString::GetLineEndKind() const
{
    if (!text.isEmpty() && text.back().unicode() == kCR)
        return 1;
    return lineEnd ? 2 : 0;
}

int CLxString::ClusterStart(int index) const
{
    index = std::clamp(index, 0, GetSize());
    while (index > 0 && index < int(clusters.size()) && clusters[size_t(index)] == clusters[size_t(index - 1)])
        --index;
    return index;
}

int CLxString::CharExtraAt(int index) const
{
    return index >= 0 && index < int(charExtra.size()) ? int(charExtra[size_t(index)]) : 0;
}

// ---- Measuring ---------------------------------------------------------------------------

LOGFONTW CLxString::MeasureLogFont() const
{
    LOGFONTW lf = fontInfo.logFont;
    lf.lfEscapement = 0;
    return lf;
}

void CLxString::Shape(LxDC* /*dc*/, BOOL refitObject)
{
    const int n = GetSize();
    // Only a run that shaping gives glyphs (an empty run and an embedded object get none).
    if (n > 0 && !embeddedObject)
        TakeArrays(*this);
    if (int(charExtra.size()) != n)
        charExtra.assign(size_t(n), 0);

    const LOGFONTW lf = MeasureLogFont();
    if (ShapeFromMemo(lf))
        return;
    // The same characters in the same font and item, shaped for another run on this thread.
    size_t cacheKey = 0;
    if (n > 0 && !(n == 1 && text.at(0).unicode() == kObjectChar && embeddedObject)) {
        cacheKey = LxShapeCache::KeyOf(text, lf, ShapingAnalysis());
        if (ShapeFromCache(lf, cacheKey))
            return;
    }
    const LxFont font(lf);
    if (!font.IsValid())
        return;
    {
        // The character width as the font has it, for fitting.
        // A record without a width is that font already.
        LOGFONTW natural = lf;
        natural.lfWidth = 0;
        TEXTMETRICW ntm;
        if (lf.lfWidth == 0 ? font.GetTextMetrics(&ntm) : LxFont(natural).GetTextMetrics(&ntm))
            naturalCharWidth = ntm.tmAveCharWidth;
    }
    analysis = ShapingAnalysis();
    OUTLINETEXTMETRICW metrics;
    font.GetOutlineTextMetrics(&metrics);
    // Mostly the record the run already shares: sharing it again costs an atomic count each way.
    if (const auto& shared = SharedMetrics(metrics); shared != outlineMetrics)
        outlineMetrics = shared;
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;

    if (n == 0) {
        width = 0;
        height = tm.tmHeight;
        ascent = tm.tmAscent;
        leftOverhang = rightOverhang = 0;
        lineAscent = tm.tmAscent;
        lineDescent = tm.tmHeight - tm.tmAscent;
        return;
    }
    if (n == 1 && text.at(0).unicode() == kObjectChar && embeddedObject) {
        MeasureEmbeddedObject(tm, refitObject);
        return;
    }

    // Shaped into scratch arrays first: a failed shaping leaves the run as it was. The scratch
    // arrays stay with the thread, so that shaping a run allocates only what the run keeps.
    const SCRIPT_ANALYSIS analysisIn = analysis;
    const int maxGlyphs = 2 * n + 16;
    // Shaping writes every entry it gives, so the arrays are only grown, never cleared.
    thread_local std::vector<WORD> newGlyphs, newClusters;
    thread_local std::vector<SCRIPT_VISATTR> newAttrs;
    newGlyphs.resize(std::max(newGlyphs.size(), size_t(maxGlyphs)));
    newClusters.resize(size_t(n));
    newAttrs.resize(std::max(newAttrs.size(), size_t(maxGlyphs)));
    SCRIPT_ANALYSIS sa = analysis;
    thread_local LxScriptCache cache;
    cache.Clear();
    int count = 0;
    const auto* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    HRESULT hr = LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, newGlyphs.data(), newClusters.data(), newAttrs.data(), &count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
        sa.eScript = SCRIPT_UNDEFINED;
        hr = LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, newGlyphs.data(), newClusters.data(), newAttrs.data(), &count);
    }
    if (FAILED(hr))
        return;

    analysis = sa;
    count = std::max(count, 0);
    KeepMemoGlyphs(true);
    newGlyphs.resize(std::max(newGlyphs.size(), size_t(count)));
    newAttrs.resize(std::max(newAttrs.size(), size_t(count)));
    LxAssignShort(glyphs, newGlyphs.data(), size_t(count));
    LxAssignShort(clusters, newClusters);
    LxAssignShort(visAttrs, newAttrs.data(), size_t(count));
    // Shaping's positions are taken over whole; placing only when shaping left none for
    // these glyphs. The run's earlier arrays go to the cache for the next shaping to fill.
    if (!cache.Take(font.Instance(), glyphs.data(), count, advances, glyphOffsets)) {
        advances.assign(size_t(count), 0);
        glyphOffsets.assign(size_t(count), GOFFSET());
        if (count > 0)
            LxScriptPlace(font, &cache, glyphs.data(), count, visAttrs.data(), &analysis, advances.data(),
                          glyphOffsets.data(), nullptr);
    }
    CollectGlyphMetrics(font, lf, count);
    cache.Clear();
    if (keepsShaping)
        StoreShapeMemo(lf, analysisIn);
    if (LxShapeCache::Shaping* kept = LxShapeCache::ForThread().Admit(cacheKey, text, lf, analysisIn))
        KeepShaping(*kept);
    MeasureShaped();
}

namespace {

// What shaping gives, between a run and its kept shaping (the members share their names).
template <typename From, typename To>
void CopyShaping(const From& from, To& to)
{
    to.naturalCharWidth = from.naturalCharWidth;
    LxAssignShort(to.glyphs, from.glyphs);
    LxAssignShort(to.clusters, from.clusters);
    LxAssignShort(to.visAttrs, from.visAttrs);
    LxAssignShort(to.advances, from.advances);
    LxAssignShort(to.glyphOffsets, from.glyphOffsets);
    LxAssignShort(to.glyphMetrics, from.glyphMetrics);
}

// Glyphs [lo, hi) of `from` with the cluster entries of characters [begin, end), counted from
// the first of those glyphs.
template <typename From, typename To>
void CopyShapedRange(const From& from, To& to, int begin, int end, size_t lo, size_t hi)
{
    const auto part = [lo, hi](auto& v, const auto& of) { LxAssignShort(v, of.data() + lo, hi - lo); };
    part(to.glyphs, from.glyphs);
    part(to.visAttrs, from.visAttrs);
    part(to.advances, from.advances);
    part(to.glyphOffsets, from.glyphOffsets);
    part(to.glyphMetrics, from.glyphMetrics);
    LxAssignShort(to.clusters, from.clusters.data() + begin, size_t(end - begin));
    for (WORD& c : to.clusters)
        c = WORD(c - lo);
}

bool SameAnalysis(const SCRIPT_ANALYSIS& a, const SCRIPT_ANALYSIS& b)
{
    static_assert(sizeof(SCRIPT_ANALYSIS) == 3 * sizeof(WORD), "compared byte by byte");
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

SCRIPT_ANALYSIS CLxString::ShapingAnalysis() const
{
    SCRIPT_ANALYSIS in = analysis;
    if (IsMultiByteFont() && !in.fRTL)
        in.fNoGlyphIndex = 1;
    return in;
}

bool CLxString::ShapeFromCache(const LOGFONTW& lf, size_t key)
{
    const SCRIPT_ANALYSIS in = ShapingAnalysis();
    const LxShapeCache::Shaping* kept = LxShapeCache::ForThread().Find(key, text, lf, in);
    if (!kept)
        return false;
    KeepMemoGlyphs(true);
    CopyShaping(*kept, *this);
    if (outlineMetrics != kept->outlineMetrics)
        outlineMetrics = kept->outlineMetrics;
    analysis = kept->analysisOut;
    if (keepsShaping)
        StoreShapeMemo(lf, in);
    MeasureShaped();
    return true;
}

void CLxString::KeepShaping(LxShapeCache::Shaping& kept) const
{
    CopyShaping(*this, kept);
    kept.analysisOut = analysis;
    kept.outlineMetrics = outlineMetrics;
}

bool CLxString::ShapeFromMemo(const LOGFONTW& lf)
{
    // Only a run that Shape measures by shaping: an empty run and an embedded object do not.
    const int n = GetSize();
    if (!shapeMemo || n == 0 || (n == 1 && text.at(0).unicode() == kObjectChar && embeddedObject))
        return false;
    const ShapeMemo& m = *shapeMemo;
    // The characters first: a merged value or an edit changes them, and they tell it soonest.
    if (m.held == ShapeMemo::Held::None || text != m.text)
        return false;
    const SCRIPT_ANALYSIS in = ShapingAnalysis();
    if (!(lf == m.logFont) || !SameAnalysis(in, m.analysisIn) || m.fontGeneration != LxFontCatalog::Generation() ||
        m.fontEpoch != LxFontCache::Epoch())
        return false;
    // Held by the run, the glyphs are its arrays as they are.
    if (m.held == ShapeMemo::Held::Copy)
        CopyShaping(*m.shaping, *this);
    else
        naturalCharWidth = m.naturalCharWidth;
    if (outlineMetrics != m.outlineMetrics)
        outlineMetrics = m.outlineMetrics;
    analysis = m.analysisOut;
    MeasureShaped();
    return true;
}

void CLxString::StoreShapeMemo(const LOGFONTW& lf, const SCRIPT_ANALYSIS& analysisIn, bool withGlyphs)
{
    if (!shapeMemo)
        shapeMemo = std::make_unique<ShapeMemo>();
    ShapeMemo& m = *shapeMemo;
    // A run shaped again mostly keeps the characters it shared with the memo.
    if (m.text.constData() != text.constData() || m.text.size() != text.size())
        m.text = text;
    m.logFont = lf;
    m.analysisIn = analysisIn;
    m.analysisOut = analysis;
    m.fontGeneration = LxFontCatalog::Generation();
    m.fontEpoch = LxFontCache::Epoch();
    if (withGlyphs) {
        // Copied only when the run's arrays are about to change (KeepMemoGlyphs).
        m.held = ShapeMemo::Held::Run;
        m.naturalCharWidth = naturalCharWidth;
    } else {
        m.held = ShapeMemo::Held::None;
        m.shaping.reset();
    }
    if (m.outlineMetrics != outlineMetrics)
        m.outlineMetrics = outlineMetrics;
}

const CLxString::ShapeMemo::Glyphs* CLxString::KeepMemoGlyphs(bool replaced)
{
    if (!shapeMemo || shapeMemo->held != ShapeMemo::Held::Run)
        return nullptr;
    ShapeMemo& m = *shapeMemo;
    // Cluster entries resized for other characters (itemising a changed text does) no longer
    // give the kept shaping.
    if (clusters.size() != size_t(m.text.size())) {
        m.held = ShapeMemo::Held::None;
        return nullptr;
    }
    if (!m.shaping) {
        m.shaping = std::make_unique<ShapeMemo::Glyphs>();
        TakeArrays(*m.shaping);
    }
    ShapeMemo::Glyphs& kept = *m.shaping;
    if (replaced)
        PairArrays(kept, *this, [](auto& mine, auto& theirs) { mine.swap(theirs); });
    else
        CopyShaping(*this, kept);
    kept.naturalCharWidth = m.naturalCharWidth;
    m.held = ShapeMemo::Held::Copy;
    return &kept;
}

void CLxString::MeasureShaped()
{
    const int n = GetSize();
    const int count = int(glyphs.size());
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    // A final CR is never measured.
    int first = 0, measured = count;
    if (n > 0 && text.at(n - 1).unicode() == kCR && count > 0) {
        --measured;
        if (analysis.fRTL && clusters[size_t(n - 1)] == 0)
            first = 1;
    }
    ComputeExtents(first, measured, tm);
    if (IsFixedPitchUpright(MeasureLogFont()))
        leftOverhang = rightOverhang = 0;
    AddEffectMargins();
    if (measured <= 0 || n == 0 || text.at(0).unicode() == kCR)
        width = leftOverhang = rightOverhang = 0;
}

bool CLxString::ShapingIsCurrent() const
{
    const ShapeMemo* m = shapeMemo.get();
    // The kept text mostly shares the run's characters: then they are the same.
    const bool sameText =
        m && (m->text.constData() == text.constData() ? m->text.size() == text.size() : m->text == text);
    if (!sameText)
        return false;
    // Asked at every line a run is measured for: the fonts are compared as bytes, not field by
    // field and name character by name character.
    static_assert(std::has_unique_object_representations_v<LOGFONTW>);
    const LOGFONTW lf = MeasureLogFont();
    return std::memcmp(&m->logFont, &lf, sizeof lf) == 0 && SameAnalysis(m->analysisOut, analysis) &&
           m->fontGeneration == LxFontCatalog::Generation() && m->fontEpoch == LxFontCache::Epoch();
}

bool CLxString::ShapingArraysAgree() const
{
    const size_t count = glyphs.size();
    return !embeddedObject && clusters.size() == size_t(GetSize()) && advances.size() == count &&
           visAttrs.size() == count && glyphOffsets.size() == count && glyphMetrics.size() == count;
}

bool CLxString::PartsAt(int pos) const
{
    if (pos <= 0 || pos >= GetSize())
        return true;
    const size_t at = clusters[size_t(pos)], before = clusters[size_t(pos - 1)];
    return at != before && at < visAttrs.size() && before < visAttrs.size() && !visAttrs[at].fUnsafeToBreak &&
           !visAttrs[before].fUnsafeToBreak;
}

size_t CLxString::GlyphEdge(int pos) const
{
    const int n = GetSize();
    if (!analysis.fRTL)
        return pos >= n ? glyphs.size() : clusters[size_t(pos)];
    if (pos <= 0)
        return glyphs.size();
    return pos >= n ? 0 : size_t(clusters[size_t(pos)]) + 1;
}

bool CLxString::SliceGlyphs(int first, int last, size_t* lo, size_t* hi) const
{
    if (first < 0 || first > last || last >= GetSize() || !ShapingArraysAgree() || !PartsAt(first) ||
        !PartsAt(last + 1) || !ShapingIsCurrent())
        return false;
    *lo = GlyphEdge(analysis.fRTL ? last + 1 : first);
    *hi = GlyphEdge(analysis.fRTL ? first : last + 1);
    return *lo < *hi && *hi <= glyphs.size() && ClustersWithin(first, last + 1, *lo, *hi);
}

bool CLxString::ClustersWithin(int begin, int end, size_t lo, size_t hi) const
{
    // The lowest and highest entry, without a branch a character.
    WORD low = 0xFFFF, high = 0;
    const WORD* c = clusters.data();
    for (int i = begin; i < end; ++i) {
        low = std::min(low, c[i]);
        high = std::max(high, c[i]);
    }
    return begin >= end || (low >= lo && high < hi);
}

int CLxString::MeasureSlice(int first, int last, int* left, int* right) const
{
    size_t lo = 0, hi = 0;
    if (SliceGlyphs(first, last, &lo, &hi)) {
        // Cut at safe breaks, shaping the slice alone gives these glyphs: they are measured
        // where they are, as MeasureShaped measures a run holding just them.
        const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
        const int count = int(hi - lo);
        int firstGlyph = int(lo), measured = count;
        if (text.at(last).unicode() == kCR && count > 0) {
            --measured;
            if (analysis.fRTL && clusters[size_t(last)] == lo)
                ++firstGlyph;
        }
        GlyphSpan span = SpanOf(firstGlyph, measured, tm);
        if (IsFixedPitchUpright(MeasureLogFont()))
            span.leftOverhang = span.rightOverhang = 0;
        const RECT m = GetEffectMargins(std::max(EffectUnitOf(tm), 6));
        span.leftOverhang -= m.left + 4;
        span.rightOverhang += m.right + 4;
        if (measured <= 0 || text.at(first).unicode() == kCR)
            span = GlyphSpan();
        if (left)
            *left = span.leftOverhang;
        if (right)
            *right = span.rightOverhang;
        return span.width;
    }
    CLxString slice(*this);
    slice.SetString(text.mid(first, last - first + 1));
    slice.analysis = analysis;
    slice.itemIndex = itemIndex;
    slice.keepsShaping = false;
    slice.Shape();
    if (left)
        *left = slice.leftOverhang;
    if (right)
        *right = slice.rightOverhang;
    return slice.width;
}

int CLxString::LastSafeCut(int first, int last) const
{
    if (first < 0 || last >= GetSize() || !ShapingArraysAgree())
        return -1;
    for (int c = last; c >= first; --c) {
        if (PartsAt(c + 1))
            return c;
    }
    return -1;
}

BOOL CLxString::MoveShapedTail(int from, CLxString& tail, BOOL measureHead)
{
    if (MoveShapedTails({from}, {&tail}) != 0)
        return FALSE;
    if (measureHead)
        MeasureShaped();
    return TRUE;
}

size_t CLxString::MoveShapedTails(const std::vector<int>& cuts, const std::vector<CLxString*>& tails)
{
    int n = GetSize();
    size_t count = glyphs.size();
    // Only a left-to-right run whose arrays agree, cut at cluster starts, keeps its glyphs.
    if (cuts.size() != tails.size() || analysis.fRTL || embeddedObject || int(clusters.size()) != n ||
        advances.size() != count || visAttrs.size() != count || glyphOffsets.size() != count ||
        glyphMetrics.size() != count)
        return cuts.size();
    // From the last cut back, each as the run is once the later ones are taken. The thread's
    // list: every line break of a left-to-right text parts a run, and nothing below parts another.
    thread_local std::vector<size_t> edges;
    edges.assign(cuts.size() + 1, count);
    size_t left = cuts.size();
    for (; left > 0; --left) {
        const int from = cuts[left - 1];
        if (from <= 0 || from >= n || clusters[size_t(from)] == clusters[size_t(from - 1)])
            break;
        const size_t g = clusters[size_t(from)];
        // Left to right, cluster entries never fall: the first of the tail bounds them all.
        if (g == 0 || g > count || clusters[size_t(from - 1)] >= g || clusters[size_t(n - 1)] < g)
            break;
        edges[left - 1] = g;
        n = from;
        count = g;
    }
    for (size_t k = left; k < cuts.size(); ++k) {
        CLxString& tail = *tails[k];
        tail.itemCharPos = itemCharPos;
        tail.lineAscent = lineAscent;
        tail.lineDescent = lineDescent;
        tail.TakeShapedPart(*this, cuts[k], k + 1 < cuts.size() ? cuts[k + 1] : GetSize(), edges[k], edges[k + 1]);
    }
    if (left < cuts.size()) {
        const int keep = cuts[left];
        text.truncate(keep);
        if (const ShapeMemo::Glyphs* kept = KeepMemoGlyphs(true)) {
            CopyShapedRange(*kept, *this, 0, keep, 0, count);
        } else {
            glyphs.resize(count);
            visAttrs.resize(count);
            advances.resize(count);
            glyphOffsets.resize(count);
            glyphMetrics.resize(count);
            clusters.resize(size_t(keep));
        }
        charExtra.assign(size_t(keep), 0);
    }
    return left;
}

void CLxString::TakeShapedPart(const CLxString& from, int begin, int end, size_t lo, size_t hi)
{
    // Assigned in place: a run shaped again mostly keeps its glyph count, and a run that takes
    // part after part keeps its storage.
    KeepMemoGlyphs(true);
    TakeArrays(*this);
    if (QStringView(text) != QStringView(from.text).mid(begin, end - begin)) {
        // A line's characters: copied inline as the arrays are.
        text = QString(end - begin, Qt::Uninitialized);
        lxshortcopy::CopyBytes(reinterpret_cast<unsigned char*>(text.data()),
                               reinterpret_cast<const unsigned char*>(from.text.constData() + begin),
                               size_t(end - begin) * sizeof(QChar));
    }
    CopyShapedRange(from, *this, begin, end, lo, hi);
    charExtra.assign(size_t(end - begin), 0);
    analysis = from.analysis;
    itemIndex = from.itemIndex;
    outlineMetrics = from.outlineMetrics;
    naturalCharWidth = from.naturalCharWidth;
    MeasureShaped();
}

bool CLxString::PartRanges(const std::vector<int>& cuts, std::vector<int>& starts,
                           std::vector<std::pair<size_t, size_t>>& ranges) const
{
    const int n = GetSize();
    starts.assign(1, 0);
    ranges.clear();
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const int begin = starts.back(), end = k < cuts.size() ? cuts[k] : n;
        if (end <= begin || end > n || !PartsAt(end))
            return false;
        const size_t lo = GlyphEdge(analysis.fRTL ? end : begin), hi = GlyphEdge(analysis.fRTL ? begin : end);
        if (lo >= hi || hi > glyphs.size() || !ClustersWithin(begin, end, lo, hi))
            return false;
        ranges.emplace_back(lo, hi);
        starts.push_back(end);
    }
    return true;
}

BOOL CLxString::PartShaped(const std::vector<int>& cuts, const std::vector<CLxString*>& tails)
{
    if (cuts.empty() || cuts.size() != tails.size() || !ShapingArraysAgree() || !ShapingIsCurrent())
        return FALSE;
    // The thread's lists: a line break of every right-to-left text parts a run. Nothing below
    // parts another run.
    thread_local std::vector<int> starts;
    thread_local std::vector<std::pair<size_t, size_t>> ranges;
    if (!PartRanges(cuts, starts, ranges))
        return FALSE;
    for (size_t k = 1; k < ranges.size(); ++k) {
        CLxString& tail = *tails[k - 1];
        tail.itemCharPos = itemCharPos;
        tail.lineAscent = lineAscent;
        tail.lineDescent = lineDescent;
        tail.TakeShapedPart(*this, starts[k], starts[k + 1], ranges[k].first, ranges[k].second);
    }
    // This run keeps the first part.
    const size_t lo = ranges.front().first, hi = ranges.front().second;
    if (const ShapeMemo::Glyphs* kept = KeepMemoGlyphs(true)) {
        CopyShapedRange(*kept, *this, 0, cuts.front(), lo, hi);
    } else {
        const auto keep = [lo, hi](auto& v) {
            v.erase(v.begin() + qsizetype(hi), v.end());
            v.erase(v.begin(), v.begin() + qsizetype(lo));
        };
        keep(glyphs);
        keep(visAttrs);
        keep(advances);
        keep(glyphOffsets);
        keep(glyphMetrics);
        clusters.resize(size_t(cuts.front()));
        for (WORD& c : clusters)
            c = WORD(c - lo);
    }
    text.truncate(cuts.front());
    charExtra.assign(size_t(cuts.front()), 0);
    MeasureShaped();
    return TRUE;
}

bool CLxString::ShapesWith(const CLxString& next) const
{
    const auto plain = [](const CLxString& run) {
        return run.GetSize() > 0 && !run.embeddedObject && !run.analysis.fRTL;
    };
    // What shaping reads of a run: its characters, analysis, measuring font and whether that is
    // a multi-byte font.
    return plain(*this) && plain(next) && !EndsWithCR() && itemIndex == next.itemIndex &&
           SameAnalysis(analysis, next.analysis) && vertical == next.vertical &&
           MeasureLogFont() == next.MeasureLogFont() && IsMultiByteFont() == next.IsMultiByteFont() &&
           !ShapingIsCurrent() && !next.ShapingIsCurrent();
}

BOOL CLxString::ShapeTogether(const std::vector<CLxString*>& pieces)
{
    if (pieces.size() < 2)
        return FALSE;
    const CLxString& front = *pieces.front();
    QString chars;
    std::vector<int> cuts;
    qsizetype total = 0;
    for (const CLxString* piece : pieces)
        total += piece->text.size();
    chars.reserve(total);
    for (const CLxString* piece : pieces) {
        if (!chars.isEmpty())
            cuts.push_back(int(chars.size()));
        chars += piece->text;
    }
    CLxString joint(front);
    joint.SetString(chars);
    joint.analysis = front.analysis;
    joint.itemIndex = front.itemIndex;
    // Dropped after: its shaping is not kept. It starts without glyphs, so that arrays that
    // agree with its characters come from this shaping.
    joint.keepsShaping = false;
    joint.Shape();
    // The analysis each piece's own shaping would start from, and end with.
    SCRIPT_ANALYSIS in = front.analysis;
    if (front.IsMultiByteFont() && !in.fRTL)
        in.fNoGlyphIndex = 1;
    std::vector<int> starts;
    std::vector<std::pair<size_t, size_t>> ranges;
    if (!joint.ShapingArraysAgree() || !SameAnalysis(joint.analysis, in) || !joint.PartRanges(cuts, starts, ranges))
        return FALSE;
    const LOGFONTW lf = front.MeasureLogFont();
    for (size_t k = 0; k < pieces.size(); ++k) {
        CLxString& piece = *pieces[k];
        piece.TakeShapedPart(joint, starts[k], starts[k + 1], ranges[k].first, ranges[k].second);
        // Each piece's glyphs are a slice of one shaping, shaped again at the next size: what
        // the shaping took is kept to tell its glyphs are current, not a copy of them.
        if (piece.keepsShaping)
            piece.StoreShapeMemo(lf, in, false);
    }
    return TRUE;
}

void CLxString::CollectGlyphMetrics(const LxFont& font, const LOGFONTW& lf, int glyphCount)
{
    // The font instance keeps the metrics of the glyphs it loaded: a run asks it each time.
    glyphMetrics.clear();
    glyphMetrics.reserve(size_t(std::max(0, glyphCount)));
    const bool byIndex = !analysis.fNoGlyphIndex;
    const UINT format = GGO_METRICS | (byIndex ? GGO_GLYPH_INDEX : 0);
    const bool fixedPitch = IsFixedPitchUpright(lf);
    // Glyphs lying flat: what the instance kept for them is what it would give. By character,
    // the glyph is the one the font draws the character with (a control shows the blank).
    const LxFontInstance* flat = font.Instance() && !font.Instance()->GetKey().vertical ? font.Instance() : nullptr;
    const auto metricsOf = [&](WORD glyph) {
        GLYPHMETRICS gm;
        int points = 0;
        const auto isControl = [](WORD c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
        if (!flat ||
            !flat->KeptFlatMetrics(byIndex ? glyph : flat->CharGlyph(isControl(glyph) ? u' ' : glyph), &gm, &points))
            points = font.GetGlyphOutline(glyph, format, &gm);
        if (points == GDI_ERROR) {
            gm = GLYPHMETRICS();
            points = font.GetGlyphOutline(32, GGO_METRICS, &gm);
            if (points == GDI_ERROR)
                gm = GLYPHMETRICS();
        }
        if (points != GDI_ERROR && (points == 0 || gm.gmBlackBoxX == 0 || gm.gmBlackBoxY == 0)) {
            gm.gmBlackBoxX = UINT(std::max<int>(0, gm.gmCellIncX));
            gm.gmBlackBoxY = UINT(std::max<int>(0, gm.gmCellIncY));
            gm.gmptGlyphOrigin = POINT(0, 0);
        }
        if (fixedPitch) {
            gm.gmBlackBoxX = UINT(std::max<int>(0, gm.gmCellIncX));
            gm.gmptGlyphOrigin.x = 0;
        }
        return gm;
    };
    constexpr int kSeen = 64;
    // Kept by glyph id modulo the slots: a text's common glyphs (a script's letters, digits,
    // punctuation) then seldom push one another out.
    constexpr int kSlots = 256;
    if (glyphCount <= kSeen) {
        for (int g = 0; g < glyphCount; ++g)
            glyphMetrics.push_back(metricsOf(glyphs[size_t(g)]));
        return;
    }
    // Texts repeat their glyphs: a long run asks the font once for most of them. A slot holds
    // where its glyph last stands in the run, whose metrics are then already in the array: a
    // table of the metrics themselves would be several times the memory a short run touches.
    std::array<int, kSlots> seen;
    seen.fill(-1);
    for (int g = 0; g < glyphCount; ++g) {
        const WORD glyph = glyphs[size_t(g)];
        int& at = seen[glyph % kSlots];
        const GLYPHMETRICS gm = at >= 0 && glyphs[size_t(at)] == glyph ? glyphMetrics[size_t(at)] : metricsOf(glyph);
        glyphMetrics.push_back(gm);
        at = g;
    }
}

CLxString::GlyphSpan CLxString::SpanOf(int firstGlyph, int glyphCount, const TEXTMETRICW& tm) const
{
    const int count = std::min(glyphCount, int(advances.size()) - firstGlyph);
    const auto startsCluster = [this](int g) { return g < int(visAttrs.size()) && visAttrs[size_t(g)].fClusterStart; };
    if (IsVerticalSingleByte()) {
        const int spacing = SpacingOf(tm.tmHeight);
        int w = 0;
        for (int i = 0; i < count; ++i) {
            const int g = firstGlyph + i;
            if (advances[size_t(g)] != 0)
                w += tm.tmHeight;
            if (i + 1 < count && startsCluster(g + 1))
                w += spacing;
        }
        return {w, 0, 0};
    }
    const int spacing = SpacingOf(tm.tmAveCharWidth);
    int advance = 0;
    int left = INT_MAX, right = INT_MIN;
    // Measured at every line and every cut piece: the arrays are read through pointers, and
    // the checks their sizes need are made once when they agree (they mostly do).
    const int* adv = advances.data();
    const GOFFSET* offsets = glyphOffsets.data();
    const GLYPHMETRICS* metrics = glyphMetrics.data();
    const SCRIPT_VISATTR* attrs = visAttrs.data();
    const bool rtl = analysis.fRTL;
    const int end = firstGlyph + count;
    if (count > 0 && firstGlyph >= 0 && size_t(end) <= glyphMetrics.size() && size_t(end) <= visAttrs.size() &&
        size_t(end) <= glyphOffsets.size()) {
        const int step = rtl ? -1 : 1;
        int g = rtl ? end - 1 : firstGlyph;
        for (int i = 0; i < count; ++i, g += step) {
            const GLYPHMETRICS& gm = metrics[g];
            const int x = advance + gm.gmptGlyphOrigin.x - offsets[g].du;
            left = std::min(left, x);
            right = std::max(right, x + int(gm.gmBlackBoxX));
            advance += adv[g];
            // Most runs have no spacing: the next glyph's attributes are read only for one.
            const int next = g + step;
            if (spacing != 0 && i + 1 < count && attrs[next].fClusterStart && adv[next] != 0)
                advance += spacing;
        }
        return {advance, left, right - advance};
    }
    for (int i = 0; i < count; ++i) {
        // Right to left, the glyphs are taken from the far end.
        const int g = rtl ? firstGlyph + count - 1 - i : firstGlyph + i;
        const GLYPHMETRICS gm = g < int(glyphMetrics.size()) ? glyphMetrics[size_t(g)] : GLYPHMETRICS();
        const int x = advance + gm.gmptGlyphOrigin.x - glyphOffsets[size_t(g)].du;
        left = std::min(left, x);
        right = std::max(right, x + int(gm.gmBlackBoxX));
        advance += advances[size_t(g)];
        const int next = rtl ? g - 1 : g + 1;
        if (i + 1 < count && startsCluster(next) && advances[size_t(next)] != 0)
            advance += spacing;
    }
    return {advance, count > 0 ? left : 0, count > 0 ? right - advance : 0};
}

void CLxString::ComputeExtents(int firstGlyph, int glyphCount, const TEXTMETRICW& tm)
{
    const GlyphSpan span = SpanOf(firstGlyph, glyphCount, tm);
    width = span.width;
    leftOverhang = span.leftOverhang;
    rightOverhang = span.rightOverhang;
    if (IsVerticalSingleByte()) {
        height = tm.tmMaxCharWidth;
        ascent = height / 2;
    } else {
        ascent = vertical ? tm.tmHeight / 2 : tm.tmAscent;
        height = tm.tmHeight;
    }
}

RECT CLxString::GetEffectMargins(int unit) const
{
    const int effect = std::clamp(fontInfo.effect, 0, 7);
    const int* m = kEffectMargins[effect];
    const int l = m[0] * unit, t = m[1] * unit, r = m[2] * unit, b = m[3] * unit;
    // Asked for every run and line piece measured: margins alike on every side (most effects,
    // and none) turn into themselves.
    if (l == t && t == r && r == b)
        return RECT(l, t, r, b);
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    switch (turn / 900) {
    case 1:
        return RECT(t, r, b, l);
    case 2:
        return RECT(r, b, l, t);
    case 3:
        return RECT(b, l, t, r);
    default:
        return RECT(l, t, r, b);
    }
}

void CLxString::AddEffectMargins()
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    effectUnit = EffectUnitOf(tm);
    const RECT m = GetEffectMargins(std::max(effectUnit, 6));
    ascent += m.top;
    height += m.top + m.bottom;
    leftOverhang -= m.left + 4;
    rightOverhang += m.right + 4;
    lineAscent = std::max(lineAscent, ascent);
    lineDescent = std::max(lineDescent, height - ascent);
    if (vertical && fontInfo.underline > 0 && !plainVerticalFace) {
        ascent += height / 6;
        height += height / 3;
    } else if (fontInfo.underline != 0) {
        const int descent = height - ascent;
        const int thickness = int(outlineMetrics->otmsStrikeoutSize);
        // A damaged file's underline may be any number: widened, then held to what a height holds.
        const int64_t underlined = int64_t(ascent) + descent / 4 + int64_t(fontInfo.underline) * thickness * 2;
        height = int(std::clamp<int64_t>(std::max<int64_t>(height, underlined), INT32_MIN, INT32_MAX));
    }
    // Summed apart from the width, which the spacing's type could alias.
    const size_t spaced = std::min(charExtra.size(), size_t(std::max(0, GetSize() - 1)));
    int extra = 0;
    for (size_t i = 0; i < spaced; ++i)
        extra += int(charExtra[i]);
    width += extra;
}

void CLxString::RefreshEmbeddedObject(BOOL refitObject)
{
    CLxObj* obj = embeddedObject;
    if (!obj)
        return;
    if (auto* dateTime = dynamic_cast<LxEmbeddedDateTime*>(obj))
        dateTime->RelayoutInRun(refitObject);
    else if (auto* nested = dynamic_cast<CTextObj*>(obj)) {
        nested->SetFontInfo(fontInfo);
        nested->RecalcLayout();
    } else if (IsEmbeddedTextObject(obj)) {
        if (auto* textObj = dynamic_cast<CFontObj*>(obj))
            textObj->SetFontInfo(fontInfo);
    }
}

void CLxString::MeasureEmbeddedObject(const TEXTMETRICW& tm, BOOL refitObject)
{
    RefreshEmbeddedObject(refitObject);
    const CLxObj* obj = embeddedObject;
    int w = obj->m_rect.Width(), h = obj->m_rect.Height();
    const int turn = obj->m_nAngle * 10 + (vertical ? 900 : 0);
    if (turn % 1800 != 0)
        std::swap(w, h);
    const bool symbol = IsEmbeddedSymbol(obj);
    width = w;
    height = (!vertical && symbol) ? tm.tmHeight : h;
    const bool textBearing = dynamic_cast<const CFontObj*>(obj) != nullptr || IsEmbeddedTextObject(obj);
    ascent = (vertical || (!textBearing && !symbol)) ? height / 2 : tm.tmAscent;
    leftOverhang = rightOverhang = 0;
    GLYPHMETRICS box;
    box.gmBlackBoxX = UINT(std::max(0, w));
    box.gmBlackBoxY = UINT(std::max(0, h));
    box.gmCellIncX = int16_t(std::clamp(w, -32768, 32767));
    box.gmCellIncY = int16_t(std::clamp(h, -32768, 32767));
    KeepMemoGlyphs(true);
    glyphMetrics = {box};
    advances = {w};
    glyphOffsets = {GOFFSET()};
    glyphs = {WORD(kObjectChar)};
    clusters = {0};
    SCRIPT_VISATTR attr;
    attr.fClusterStart = 1;
    visAttrs = {attr};
}

void CLxString::MeasureEmbeddedTextObject()
{
    const CLxObj* obj = embeddedObject;
    if (!obj)
        return;
    leftOverhang = rightOverhang = 0;
    width = obj->m_rect.Width();
    height = obj->m_rect.Height();
    const bool runAcross = angle == 900 || angle == 2700;
    const int own = obj->m_nAngle * 10 + (vertical ? 0 : 900);
    if (runAcross || own % 1800 == 0)
        std::swap(width, height);
    reservedValue = 0;
    if (vertical)
        ascent = height / 2;
}

int CLxString::ScaleToFit(LxDC* dc, int maxSize, int boxWidth, int boxHeight)
{
    CLxObj* obj = embeddedObject;
    if (obj && GetSize() == 1 && !IsEmbeddedTextObject(obj)) {
        int turn = angle;
        if (vertical)
            turn = (turn + 900) % 3600;
        const bool across = turn % 1800 != 0;
        const RECT old = obj->m_rect;
        const int oldAlong = across ? old.Height() : old.Width();
        const int oldAcross = across ? old.Width() : old.Height();
        obj->SetRect(RECT(old.left, old.top, old.left + (across ? boxHeight : boxWidth), old.top + (across ? boxWidth : boxHeight)));
        if (oldAcross != 0)
            fontInfo.SetSize(MulDiv(fontInfo.size, boxHeight, oldAcross));
        if (oldAlong != 0)
            fontInfo.logFont.lfWidth = MulDiv(fontInfo.logFont.lfWidth, boxWidth, oldAlong);
        Shape(dc, FALSE);
        return 1;
    }

    // A nested text object fits in FREE control without shrink or line breaks; its own
    // settings come back on every path.
    struct NestedControl {
        CTextObj* obj;
        int control = 0, shrink = 0, autoLF = 0, aspectNormal = 0, clipFrame = 0, avoidImage = 0;
        explicit NestedControl(CTextObj* o) : obj(o)
        {
            if (!obj)
                return;
            control = obj->control, shrink = obj->shrink, autoLF = obj->autoLF;
            aspectNormal = obj->aspectNormal, clipFrame = obj->clipFrame, avoidImage = obj->avoidImage;
            obj->control = CTextObj::FREE;
            obj->shrink = obj->autoLF = 0;
        }
        ~NestedControl()
        {
            if (!obj)
                return;
            obj->control = control, obj->shrink = shrink, obj->autoLF = autoLF;
            obj->aspectNormal = aspectNormal, obj->clipFrame = clipFrame, obj->avoidImage = avoidImage;
        }
        NestedControl(const NestedControl&) = delete;
        NestedControl& operator=(const NestedControl&) = delete;
    } nested(dynamic_cast<CTextObj*>(obj));

    const bool swap = !IsMultiByteFont() && vertical;
    LONG& charWidth = fontInfo.logFont.lfWidth;
    const auto inkWidth = [this] { return std::max(1, width + rightOverhang - leftOverhang); };

    if (GetSize() == 1 && text.at(0).unicode() == kCR) {
        Shape(dc, FALSE);
        if (!swap && height != 0)
            fontInfo.SetSize(MulDiv(fontInfo.size, boxHeight, height));
        fontInfo.SetSize(fontInfo.size);
        return 1;
    }

    for (int round = 0; round < kMaxRounds; ++round) {
        Shape(dc, FALSE);
        if (maxSize == 0 && charWidth == 0)
            charWidth = outlineMetrics->otmTextMetrics.tmAveCharWidth;
        const int w = inkWidth();
        if (height == 0)
            return 0;
        const double byWidth = double(boxWidth) / w, byHeight = double(boxHeight) / height;
        double scale;
        if (maxSize != 0) {
            scale = std::min(byWidth, byHeight);
        } else {
            charWidth = std::max<LONG>(10, LONG(std::lround(charWidth * (swap ? byHeight : byWidth))));
            scale = swap ? byWidth : byHeight;
        }
        fontInfo.SetSize(int(std::clamp(std::lround(fontInfo.size * scale), 10L, 9999L)));
        if (maxSize != 0 && fontInfo.size > maxSize)
            fontInfo.SetSize(maxSize);
    }

    for (int step = 0; step < kMaxFineSteps; ++step) {
        Shape(dc, FALSE);
        if ((maxSize == 0 && charWidth <= 10) || fontInfo.size <= 10)
            break;
        const int w = inkWidth();
        if (w > boxWidth) {
            if (maxSize != 0 || swap)
                fontInfo.SetSize(fontInfo.size - 1);
            else
                --charWidth;
        } else if (height <= boxHeight) {
            break;
        }
        if (height > boxHeight) {
            if (swap && maxSize == 0)
                --charWidth;
            else
                fontInfo.SetSize(fontInfo.size - 1);
        }
    }
    return 1;
}

BOOL CLxString::IsTextSupportedByFont(const CLxFontInfo& font) const
{
    const int n = GetSize();
    if (n == 0)
        return TRUE;
    LOGFONTW lf = font.logFont;
    lf.lfEscapement = 0;
    const LxFont f(lf);
    if (!f.IsValid())
        return FALSE;
    SCRIPT_ANALYSIS sa = analysis;
    sa.fNoGlyphIndex = font.GetMultiByteCharsetKind() != 0 && !analysis.fRTL;
    const int maxGlyphs = 2 * n + 16;
    std::vector<WORD> g(static_cast<size_t>(maxGlyphs)), c(static_cast<size_t>(maxGlyphs));
    std::vector<SCRIPT_VISATTR> va(static_cast<size_t>(maxGlyphs));
    int count = 0;
    LxScriptCache cache;
    const auto* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    // What the face itself covers, without the faces linked to it.
    HRESULT hr =
        LxScriptShape(f, &cache, chars, n, maxGlyphs, &sa, g.data(), c.data(), va.data(), &count, LxFaceLinking::Off);
    if (hr != USP_E_SCRIPT_NOT_IN_FONT)
        return TRUE;
    const SCRIPT_PROPERTIES& props = LxScriptGetProperties(sa.eScript);
    sa.eScript = SCRIPT_UNDEFINED;
    hr = LxScriptShape(f, &cache, chars, n, maxGlyphs, &sa, g.data(), c.data(), va.data(), &count, LxFaceLinking::Off);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT)
        return FALSE;
    SCRIPT_FONTPROPERTIES fp;
    LxScriptGetFontProperties(f, &fp);
    for (int i = 0; i < count; ++i) {
        const WORD glyph = g[size_t(i)];
        if (glyph == fp.wgDefault || (glyph == fp.wgInvalid && glyph != fp.wgBlank) || (va[size_t(i)].fZeroWidth && !props.fComplex))
            return FALSE;
    }
    return TRUE;
}

void CLxString::SetFontInfo(const CLxFontInfo& font, int mask)
{
    const bool faceChange = mask == -1 || (mask & (1 | 4));
    if (faceChange && (font.FullName() != fontInfo.FullName() || font.StyleName() != fontInfo.StyleName()) && !IsTextSupportedByFont(font)) {
        // The new face cannot show the text: keep the face, take size and attributes.
        fontInfo.logFont.lfWidth = font.logFont.lfWidth;
        fontInfo.logFont.lfHeight = font.logFont.lfHeight;
        fontInfo.logFont.lfWeight = font.logFont.lfWeight;
        fontInfo.size = font.size;
        fontInfo.orgSize = font.orgSize;
        fontInfo.effect = font.effect;
        fontInfo.underline = font.underline;
        fontInfo.strikeout = font.strikeout;
        fontInfo.textColor = font.textColor;
    } else {
        fontInfo = font;
    }
    if (auto* textBearing = dynamic_cast<CFontObj*>(embeddedObject))
        textBearing->SetFontInfo(fontInfo);
    else if (auto* symbol = dynamic_cast<LxEmbeddedSymbol*>(embeddedObject))
        symbol->FitFrameToGlyph(fontInfo.size);
}

void CLxString::SetVertical(BOOL value)
{
    vertical = value ? 1 : 0;
    if (auto* dateTime = dynamic_cast<LxEmbeddedDateTime*>(embeddedObject))
        dateTime->SetVerticalInRun(vertical);
    else if (auto* nested = dynamic_cast<CTextObj*>(embeddedObject); nested && !nested->combinedChars)
        nested->vertical = vertical;  // the text style path of the object takes this over when it lands
}

BOOL CLxString::HasCJKChars() const
{
    if (!text.isEmpty() && text.at(0).unicode() == kObjectChar && embeddedObject) {
        if (const auto* dateTime = dynamic_cast<const LxEmbeddedDateTime*>(embeddedObject))
            return dateTime->HasCjkText();
        if (IsEmbeddedDateTime(embeddedObject) || IsEmbeddedTextObject(embeddedObject)) {
            QString shown;
            embeddedObject->GetText(shown);
            return HasCJKText(shown);
        }
        return TRUE;
    }
    return HasCJKText(text);
}

int CLxString::ClusterAdvance(int charIndex) const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    if (charIndex < 0 || charIndex >= int(clusters.size()))
        return 0;
    const int glyph = clusters[size_t(charIndex)];
    if (IsVerticalSingleByte()) {
        if (glyph >= int(advances.size()) || advances[size_t(glyph)] == 0)
            return 0;
        return tm.tmHeight + SpacingOf(tm.tmHeight);
    }
    if (glyph >= int(glyphMetrics.size()))
        return 0;
    const int inc = glyphMetrics[size_t(glyph)].gmCellIncX;
    return inc + (inc > 0 ? SpacingOf(tm.tmAveCharWidth) : 0);
}

int CLxString::SpacingOf(int metric) const
{
    // In 64 bits: a crafted font size times the spacing passes int.
    return SaturateInt(int64_t(charSpace) * metric / 100);
}

int CLxString::CharSpacing() const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    return SpacingOf(IsVerticalSingleByte() ? tm.tmHeight : tm.tmAveCharWidth);
}

std::pair<int, int> CLxString::GetRangeExtent(int start, int end, BOOL withSpacing) const
{
    const int n = GetSize();
    if (end < start || n == 0)
        return {0, height};
    const bool object = embeddedObject && n == 1 && text.at(0).unicode() == kObjectChar;
    if ((start <= 0 && end >= n - 1) || object) {
        int advance = width + (analysis.fRTL ? startExtra : CharExtraAt(std::min(end, n - 1)));
        if (withSpacing)
            advance += CharSpacing();
        return {advance, height};
    }
    start = std::max(0, start);
    end = std::min(end, n - 1);
    if (text.at(end).unicode() == kCR)
        --end;
    int advance = 0;
    for (int i = start; i <= end; ++i) {
        advance += CharExtraAt(i);
        const bool clusterStart = i == 0 || i >= int(clusters.size()) || clusters[size_t(i)] != clusters[size_t(i - 1)];
        if (clusterStart)
            advance += ClusterAdvance(i);
    }
    return {advance, height};
}

POINT CLxString::MapRunPoint(int u, int v) const
{
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    switch (turn / 900) {
    case 1:
        return POINT(penX - v, penY + u);
    case 2:
        return POINT(penX - u, penY - v);
    case 3:
        return POINT(penX + v, penY - u);
    default:
        return POINT(penX + u, penY + v);
    }
}

std::pair<POINT, SIZE> CLxString::GetCaretPos(int index) const
{
    index = ClusterStart(index);
    int advance = GetRangeExtent(0, index - 1, FALSE).first;
    if (analysis.fRTL)
        advance = width - advance;
    RECT r;
    const POINT a = MapRunPoint(advance, -lineAscent), b = MapRunPoint(advance, lineDescent);
    r = RECT(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    const int extent = lineAscent + lineDescent;
    const SIZE size = (turn == 900 || turn == 2700) ? SIZE(extent, 1) : SIZE(1, extent);
    return {POINT(r.left, r.top), size};
}

RECT CLxString::GetCharRect(int first, int count) const
{
    const int before = GetRangeExtent(0, first - 1, FALSE).first;
    const int span = GetRangeExtent(first, first + count - 1, FALSE).first;
    int u0 = before, u1 = before + span;
    if (analysis.fRTL && !vertical) {
        u0 = width - before - span;
        u1 = width - before;
    }
    const POINT a = MapRunPoint(u0, -lineAscent), b = MapRunPoint(u1, lineDescent);
    RECT r(a.x, a.y, b.x, b.y);
    r.NormalizeRect();
    return r;
}

RECT CLxString::GetBlackBoxRect(LxDC* /*dc*/) const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    if (IsVerticalSingleByte())
        return RECT(0, 0, GetSize() * tm.tmHeight, tm.tmMaxCharWidth);
    const RECT m = GetEffectMargins(std::max(effectUnit, 6));
    RECT box;
    bool any = false;
    int advance = 0;
    for (size_t g = 0; g < glyphMetrics.size() && g < advances.size(); ++g) {
        const GLYPHMETRICS& gm = glyphMetrics[g];
        const GOFFSET off = g < glyphOffsets.size() ? glyphOffsets[g] : GOFFSET();
        const int left = advance + gm.gmptGlyphOrigin.x + off.du;
        const int top = -gm.gmptGlyphOrigin.y - off.dv;
        const RECT r(left - m.left, top - m.top, left + int(gm.gmBlackBoxX) + m.right, top + int(gm.gmBlackBoxY) + m.bottom);
        if (!any)
            box = r;
        else
            box = RECT(std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right), std::max(box.bottom, r.bottom));
        any = true;
        advance += advances[g];
    }
    box.right += 8;
    return box;
}

int CLxString::PlaceAt(int placeAngle, const RECT& line, int a, int b)
{
    // Saturated: a crafted text places its lines past the int range.
    const int64_t along = int64_t(a) + indent;
    switch (((placeAngle % 3600) + 3600) % 3600) {
    case 900:
        penX = SaturateInt(int64_t(line.right) - b);
        penY = SaturateInt(int64_t(line.top) + along);
        break;
    case 1800:
        penX = SaturateInt(int64_t(line.right) - along);
        penY = SaturateInt(int64_t(line.bottom) - b);
        break;
    case 2700:
        penX = SaturateInt(int64_t(line.left) + b);
        penY = SaturateInt(int64_t(line.bottom) - along);
        break;
    default:
        penX = SaturateInt(int64_t(line.left) + along);
        penY = SaturateInt(int64_t(line.top) + b);
        break;
    }
    if (embeddedObject) {
        embeddedObject->Rotate(placeAngle / 10);
        // The frame starts at the pen along the line and reaches `ascent` above the baseline,
        // both turned with the line: in a column the object sits centred on the column.
        const RECT r = embeddedObject->m_rect;
        int left, top;
        switch (((placeAngle % 3600) + 3600) % 3600) {
        case 900:
            left = penX + ascent - r.Width();
            top = penY + leftOverhang;
            break;
        case 1800:
            left = penX - leftOverhang - r.Width();
            top = penY + ascent - r.Height();
            break;
        case 2700:
            left = penX - ascent;
            top = penY - leftOverhang - r.Height();
            break;
        default:
            left = penX + leftOverhang;
            top = penY - ascent;
            break;
        }
        embeddedObject->Offset(left - r.left, top - r.top);
    }
    return along;
}

void CLxString::GetCharBox(int i, GLYPHMETRICS* box) const
{
    GetCharBox(i, box, GetCharBoxMargins());
}

void CLxString::GetCharBox(int i, GLYPHMETRICS* box, const RECT& m) const
{
    if (!box)
        return;
    *box = GLYPHMETRICS();
    const int n = GetSize();
    if (i < 0 || i >= n || i >= int(clusters.size()))
        return;
    if (i > 0 && clusters[size_t(i)] == clusters[size_t(i - 1)])
        return;
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    const int glyphCount = int(std::min(glyphMetrics.size(), advances.size()));
    const int first = clusters[size_t(i)];
    const bool byGlyphs = !vertical || IsMultiByteFont();
    if (byGlyphs && i + 1 < n && i + 1 < int(clusters.size()) &&
        clusters[size_t(i) + 1] == first + (analysis.fRTL ? -1 : 1) && first >= 0 && first < glyphCount) {
        // A character of one glyph, as most are (the next character's glyph follows it in
        // the run's direction): that glyph's box.
        const GLYPHMETRICS& gm = glyphMetrics[size_t(first)];
        box->gmBlackBoxX = UINT(std::max(0, int(gm.gmBlackBoxX)));
        box->gmBlackBoxY = UINT(std::max(0, int(gm.gmBlackBoxY)));
        box->gmptGlyphOrigin = gm.gmptGlyphOrigin;
        box->gmCellIncX = int16_t(std::clamp(advances[size_t(first)], -32768, 32767));
        box->gmCellIncY = gm.gmCellIncY;
        box->gmBlackBoxX += UINT(m.left + m.right + 8);
        box->gmBlackBoxY += UINT(m.top + m.bottom);
        box->gmptGlyphOrigin.x += 4 - m.left;
        return;
    }
    int next = -1;
    for (int k = i + 1; k < n && k < int(clusters.size()); ++k) {
        if (clusters[size_t(k)] != first) {
            next = clusters[size_t(k)];
            break;
        }
    }
    if (byGlyphs) {
        // The cluster's glyphs: up to the next cluster's first glyph, or downward right to left.
        const int step = analysis.fRTL ? -1 : 1;
        const int stop = analysis.fRTL ? (next >= 0 ? next : -1) : (next >= 0 ? next : glyphCount);
        int advance = 0, cellY = 0;
        bool any = false;
        int left = 0, top = 0, right = 0, bottom = 0;
        for (int g = first; g != stop && g >= 0 && g < glyphCount; g += step) {
            const GLYPHMETRICS& gm = glyphMetrics[size_t(g)];
            const int l = advance + gm.gmptGlyphOrigin.x, t = gm.gmptGlyphOrigin.y;
            const int r = l + int(gm.gmBlackBoxX), bt = t - int(gm.gmBlackBoxY);
            if (!any) {
                left = l, top = t, right = r, bottom = bt;
            } else {
                left = std::min(left, l), top = std::max(top, t), right = std::max(right, r), bottom = std::min(bottom, bt);
            }
            any = true;
            advance += advances[size_t(g)];
            cellY += gm.gmCellIncY;
        }
        box->gmBlackBoxX = UINT(std::max(0, right - left));
        box->gmBlackBoxY = UINT(std::max(0, top - bottom));
        box->gmptGlyphOrigin = POINT(left, top);
        box->gmCellIncX = int16_t(std::clamp(advance, -32768, 32767));
        box->gmCellIncY = int16_t(std::clamp(cellY, -32768, 32767));
    } else if (first < int(advances.size()) && advances[size_t(first)] != 0) {
        box->gmBlackBoxX = UINT(tm.tmHeight);
        box->gmBlackBoxY = UINT(tm.tmAveCharWidth);
        box->gmCellIncX = int16_t(tm.tmHeight);
    }
    box->gmBlackBoxX += UINT(m.left + m.right + 8);
    box->gmBlackBoxY += UINT(m.top + m.bottom);
    box->gmptGlyphOrigin.x += 4 - m.left;
}

// ---- Character tests ---------------------------------------------------------------------

int CLxString::CountBreakUnits() const
{
    const int n = GetSize();
    if (n == 0)
        return 0;
    const bool ltr = !analysis.fRTL;
    const bool rtl = analysis.fRTL && !vertical;
    // Asked of every run of every line: the arrays are read through pointers.
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    const WORD* cluster = clusters.data();
    const int clustered = std::min(n, int(clusters.size()));
    int units = 1;
    for (int i = 1; i < n; ++i) {
        if (i < clustered && cluster[i] == cluster[i - 1])
            continue;
        const char16_t before = chars[i - 1], at = chars[i];
        if (ltr ? IsThai(before) && IsThai(at) : rtl && at != 0x20 && before != 0x20)
            continue;
        ++units;
    }
    return units;
}

BOOL CLxString::IsInsideCluster(int pos, BOOL byCluster) const
{
    const int n = GetSize();
    if (pos < 0 || pos >= n)
        return FALSE;
    if (!byCluster && analysis.fRTL)
        pos = n - pos;
    return pos > 0 && pos < int(clusters.size()) && clusters[size_t(pos)] == clusters[size_t(pos - 1)];
}

BOOL CLxString::IsNoBreakPair(int pos, BOOL logical) const
{
    const int n = GetSize();
    if (pos <= 0 || pos >= n)
        return FALSE;
    if (!analysis.fRTL)
        return IsThai(text.at(pos - 1).unicode()) && IsThai(text.at(pos).unicode());
    if (vertical)
        return FALSE;
    int a = pos, b = pos - 1;
    if (!logical) {
        a = n - pos - 1;
        b = n - pos;
    }
    if (a < 0 || b < 0 || a >= n || b >= n)
        return FALSE;
    return text.at(a).unicode() != 0x20 && text.at(b).unicode() != 0x20;
}

BOOL CLxString::IsZeroAdvanceChar(int charIndex) const
{
    if (vertical || charIndex < 0 || charIndex >= int(clusters.size()))
        return FALSE;
    const int glyph = clusters[size_t(charIndex)];
    return glyph < int(advances.size()) && advances[size_t(glyph)] == 0;
}

BOOL CLxString::HasVisibleChars() const
{
    const WCHAR blank = BlankChar();
    return std::any_of(text.begin(), text.end(), [blank](QChar c) {
        const char16_t u = c.unicode();
        return u != 0x20 && u != kCR && u != blank;
    });
}

// ---- Placement and drawing helpers -------------------------------------------------------

int CLxString::SetCharSpacing(const std::vector<UINT>* spacing, int start)
{
    const int n = GetSize();
    const auto at = [spacing](int i) -> UINT {
        return spacing && i >= 0 && i < int(spacing->size()) ? (*spacing)[size_t(i)] : 0;
    };
    charExtra.assign(size_t(n), 0);
    // Without spacing every character's is the zero it already holds.
    if (spacing) {
        for (int i = 0; i < n; ++i)
            charExtra[size_t(i)] = at(start + i);
    }
    startExtra = start > 0 ? int(at(start - 1)) : 0;
    return n;
}

void CLxString::AdvancePen(int* x, int* y, const TEXTMETRICW* tm, int glyph, int penAngle) const
{
    if (!x || !y || !tm || glyph < 0 || glyph >= int(advances.size()))
        return;
    const int advance = advances[size_t(glyph)];
    int step = (!vertical || IsMultiByteFont()) ? advance : (advance != 0 ? tm->tmHeight : 0);
    // The spacing of the cluster that starts at this glyph.
    for (int c = 0; c < int(clusters.size()) && c < GetSize(); ++c) {
        if (clusters[size_t(c)] == glyph && (c == 0 || clusters[size_t(c - 1)] != glyph)) {
            step += CharExtraAt(c);
            break;
        }
    }
    if (advance != 0)
        step += SpacingOf(IsVerticalSingleByte() ? tm->tmHeight : tm->tmAveCharWidth);
    switch (((penAngle % 3600) + 3600) % 3600) {
    case 0:
        *x += step;
        break;
    case 900:
        *y += step;
        break;
    case 1800:
        *x -= step;
        break;
    default:
        *y -= step;
        break;
    }
}

// ---- Persistence -------------------------------------------------------------------------

void CLxString::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        SerializeStore(ar);
    else
        SerializeLoad(ar);
}

void CLxString::SerializeStore(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    const CLxObj* obj = embeddedObject;
    CLxFontInfo font = fontInfo;
    const CLxObj* stored = obj;
    if (!unicode) {
        const auto* symbol = dynamic_cast<const LxEmbeddedSymbol*>(obj);
        // Older records hold no date and time objects, merge fields or symbols: the symbol
        // becomes its character in its face, the others a space.
        if (obj && (symbol || IsEmbeddedDateTime(obj) || obj->m_pMergeField))
            stored = nullptr;
        std::vector<WORD> codes;
        if (symbol) {
            codes.push_back(symbol->GetSymbolCode());
            font.SetFaceName(symbol->GetSymbolFaceName());
            font.logFont.lfCharSet = SYMBOL_CHARSET;
        } else if (obj && !stored) {
            codes.push_back(0x20);
        } else {
            bool lost = false;
            for (QChar c : text)
                codes.push_back(ToAnsiCode(c.unicode(), lost));
            if (lost)
                ar.NoteLostCharacters();
        }
        ar.WriteCount(DWORD(codes.size()));
        for (WORD w : codes)
            ar << w;
    } else {
        ar.WriteCount(DWORD(text.size()));
        for (QChar c : text)
            ar << WORD(c.unicode());
    }
    const QByteArray block = unicode ? font.ToStoredBlock() : font.ToAnsiBlock();
    ar.Write(block.constData(), UINT(block.size()));
    ar << DWORD(0) << DWORD(textAlign) << DWORD(angle) << DWORD(vertical) << DWORD(0) << DWORD(charSpace) << DWORD(kFormatMark);
    ar << DWORD(fontInfo.textColor) << DWORD(fontInfo.textColor) << DWORD(backColor);
    ar.WriteObject(stored);
    ar.WriteObject(stored);
    ar << DWORD(4) << DWORD(0);
}

void CLxString::SerializeLoad(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    // Everything is read into locals first: a record that fails half-way changes nothing.
    const DWORD count = ar.ReadCount();
    QString chars;
    for (DWORD i = 0; i < count; ++i) {
        WORD w = 0;
        ar >> w;
        chars.append(QChar(unicode ? char16_t(w) : FromAnsiCode(w)));
    }
    QByteArray block(unicode ? CLxFontInfo::kStoredBlockSize : CLxFontInfo::kAnsiBlockSize, '\0');
    ar.EnsureRead(block.data(), UINT(block.size()));
    CLxFontInfo font = fontInfo;
    if (unicode)
        font.FromStoredBlock(block);
    else
        font.FromAnsiBlock(block);
    font.Resolve();
    if (font.logFont.lfItalic)
        font.flags |= LxFontFlag::Italic;
    if (font.logFont.lfWeight >= 500)
        font.flags |= LxFontFlag::Bold;

    DWORD legacyKind = 0, align = 0, rotation = 0, vert = 0, extraCount = 0, space = 0, mark = 0;
    ar >> legacyKind >> align >> rotation >> vert >> extraCount >> space >> mark;
    int newCharSpace = int(space);
    COLORREF back = backColor;
    std::unique_ptr<CLxObj, LxObjDelete> obj;
    if (mark == 0) {
        if (legacyKind == 1)
            newCharSpace = 50;
        else if (legacyKind == 2)
            newCharSpace = 100;
    }
    if (mark >= 102) {
        DWORD colour1 = 0, colour2 = 0, backDword = 0;
        ar >> colour1 >> colour2 >> backDword;
        font.textColor = colour2;
        back = backDword;
        obj.reset(static_cast<CLxObj*>(ar.ReadOwnedObject(RUNTIME_CLASS(CLxObj))));
        const CObject* again = ar.ReadObjectReference(RUNTIME_CLASS(CLxObj));
        if (again != obj.get())
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
    if (mark >= 200) {
        DWORD skip = 0;
        ar >> skip;
        SkipBytes(ar, skip);
    }
    SkipBytes(ar, uint64_t(extraCount) * 4);

    text = chars;
    fontInfo = font;
    textAlign = int(align);
    angle = int(rotation & 0xFFFF);
    vertical = int(vert & 1);
    SetCharSpace(newCharSpace);
    backColor = back;
    SetEmbeddedObject(obj.release());
    if (embeddedObject) {
        const int w = embeddedObject->m_rect.Width(), h = embeddedObject->m_rect.Height();
        GLYPHMETRICS box;
        box.gmBlackBoxX = UINT(std::max(0, w));
        box.gmBlackBoxY = UINT(std::max(0, h));
        glyphMetrics = {box};
        glyphOffsets = {GOFFSET()};
        advances = {w};
        ascent = height = h;
        width = w;
        leftOverhang = rightOverhang = 0;
        CLxObj* slot = embeddedObject;
        CLxObj::QueryReplace(&slot, LxQuery::ReplaceAfterLoad);
        embeddedObject = slot;
    }
}

void CLxString::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!package || !element)
        return;
    CLxDoc* document = package->layoutDocument;
    if (!loading) {
        fontInfo.XmlSerialize(package, element, TRUE);
        SetIntAttribute(QStringLiteral("charLen"), GetSize(), element);
        if (embeddedObject && document) {
            const QString name = document->GetElementQName(embeddedObject);
            const QString nsUri = document->GetElementNamespace(embeddedObject);
            if (name.isEmpty() || nsUri.isEmpty())
                return;
            const LxXmlElement inner = package->CreateElement(QStringLiteral("text:innerObject"), element);
            if (const LxXmlElement own = package->CreateElement(name, inner, nsUri))
                embeddedObject->XmlSerialize(package, own, FALSE);
        }
        return;
    }
    fontInfo.XmlSerialize(package, element, FALSE);
    // No run holds more characters than the package's XML could carry.
    const int length = int(std::clamp<int64_t>(GetIntAttribute(QStringLiteral("charLen"), element, 0), 0, PackageLimits::kMaxXmlBytes));
    const LxXmlElement inner = GetChildElement(QStringLiteral("text:innerObject"), element, 0);
    const LxXmlElement own = inner ? inner.FirstChildElement() : LxXmlElement();
    LxObjPtr obj = own && document ? document->CreateObjectFromElement(own) : nullptr;
    if (obj && ++package->objectsRead > PackageLimits::kMaxObjects)
        obj.reset();
    if (obj) {
        obj->XmlSerialize(package, own, TRUE);
        SetEmbeddedObject(obj.release());
        text = QString(QChar(kObjectChar));
        return;
    }
    text = QString(length, QChar(0x20));
}
