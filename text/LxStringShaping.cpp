// Shaping of a run and the reuse of shaping: the memo of the run's last shaping and the glyphs
// it keeps, the thread's shape cache, slices measured from the run's own glyphs, tails moved
// off at line breaks with their glyphs, runs parted where shaping allows, and pieces of one
// run shaped together. The thread's spare arrays serve runs that gain glyphs.
#include "text/LxString.h"

#include "layout/files/LxTextBudget.h"

#include "platform/text/LxFont.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptShape.h"
#include "platform/text/LxShortCopy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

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

// ---- Shaping ---------------------------------------------------------------------------

void CLxString::GiveStorageToThread()
{
    GiveArrays(*this);
    if (shapeMemo && shapeMemo->shaping)
        GiveArrays(*shapeMemo->shaping);
}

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
    // Every text any object lays out is shaped here, however its glyphs are then found: past
    // the operation's text budget the run is left unshaped. A text object's runs were charged
    // with it, once, and charge only the runs it gains.
    if (n > 0 && !embeddedObject && !LxTextBudget::ChargeRun(n))
        return;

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
        // The object lays out its own text, charged as its own.
        const LxTextBudget::Apart apart;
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
    HRESULT hr = LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, newGlyphs.data(), newClusters.data(),
                               newAttrs.data(), &count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
        sa.eScript = SCRIPT_UNDEFINED;
        hr = LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, newGlyphs.data(), newClusters.data(),
                           newAttrs.data(), &count);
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
    if (!(lf == m.logFont) || !(in == m.analysisIn) || m.fontGeneration != LxFontCatalog::Generation() ||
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
    return std::memcmp(&m->logFont, &lf, sizeof lf) == 0 && m->analysisOut == analysis &&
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
    return plain(*this) && plain(next) && !EndsWithCR() && itemIndex == next.itemIndex && analysis == next.analysis &&
           vertical == next.vertical && MeasureLogFont() == next.MeasureLogFont() &&
           IsMultiByteFont() == next.IsMultiByteFont() && !ShapingIsCurrent() && !next.ShapingIsCurrent();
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
    if (!joint.ShapingArraysAgree() || !(joint.analysis == in) || !joint.PartRanges(cuts, starts, ranges))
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
