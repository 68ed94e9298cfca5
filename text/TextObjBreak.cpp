// Line breaking of the text object: the free stretches of a band around the images over the
// text, and the one-step rule that fills a line character by character and breaks it at the
// last allowed position, with the text panel's two prohibition sets.
#include "text/TextObj.h"

#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "platform/RuntimeClass.h"
#include "text/TextPanel.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kAvoidGrowth = 10;

bool IsImageOrGroup(const CLxObj* obj)
{
    // Looked up once: every text of a merged page asks again for each record. Classes are
    // registered before the program starts.
    static const CRuntimeClass* const kClasses[] = {CRuntimeClass::FromName("CImageObj"),
                                                    CRuntimeClass::FromName("CGrpObj")};
    for (const CRuntimeClass* cls : kClasses) {
        if (obj && cls && obj->IsKindOf(cls))
            return true;
    }
    return false;
}

// The cluster tests of a run at `offset` (0 at a run start: a new run starts a cluster).
bool JoinsPrevious(const CLxString* run, int offset, bool logical)
{
    if (!run || run->vertical || offset <= 0 || offset >= run->GetSize())
        return false;
    return run->IsInsideCluster(offset, TRUE) || run->IsNoBreakPair(offset, logical ? TRUE : FALSE);
}

bool StartsNoCluster(const CLxString* run, int offset)
{
    if (!run || run->vertical || offset <= 0 || offset >= run->GetSize())
        return false;
    return run->IsInsideCluster(offset, TRUE) || run->IsZeroAdvanceChar(offset);
}

// Where a line's pen stands and how far its ink reaches.
struct LineInk {
    int pen = 0, left = INT_MAX, maxRight = INT_MIN;
};

// The boxes of a run's characters as GetCharBox gives them with the run's margins, the
// breaker's question for every character it fills a line with: the character of one glyph,
// as most are, is read here; the others are asked of the run.
struct CharBoxes {
    const CLxString* run = nullptr;
    const QChar* chars = nullptr;
    const WORD* clusters = nullptr;
    const GLYPHMETRICS* metrics = nullptr;
    const int* advances = nullptr;
    RECT margins;
    int size = 0, clusterCount = 0, glyphCount = 0, spacing = 0;
    // The characters before this one may be read by glyph: each has a cluster and a next one.
    int byGlyphBefore = 0;
    int step = 1;  // from a glyph to the next character's
    bool byGlyphs = false, rtl = false;

    void Reset(const CLxString* of)
    {
        run = of;
        chars = of->GetString().constData();
        clusters = of->clusters.data();
        metrics = of->glyphMetrics.data();
        advances = of->advances.data();
        margins = of->GetCharBoxMargins();
        size = of->GetSize();
        clusterCount = int(of->clusters.size());
        glyphCount = int(std::min(of->glyphMetrics.size(), of->advances.size()));
        spacing = of->charSpace ? of->CharSpacing() : 0;
        byGlyphs = !of->vertical || of->IsMultiByteFont();
        rtl = of->IsRightToLeft();
        byGlyphBefore = byGlyphs ? std::min(size, clusterCount) - 1 : 0;
        step = rtl ? -1 : 1;
    }

    void Box(int i, int& advance, int& originX, int& blackX) const
    {
        // A character of one glyph of its own: its cluster differs from the characters' beside it.
        const int first = i < byGlyphBefore ? clusters[i] : -1;
        if (first >= 0 && (i == 0 || clusters[i - 1] != first) && clusters[i + 1] == first + step &&
            first < glyphCount) {
            const GLYPHMETRICS& gm = metrics[first];
            blackX = int(UINT(std::max(0, int(gm.gmBlackBoxX))) + UINT(margins.left + margins.right + 8));
            originX = gm.gmptGlyphOrigin.x + 4 - margins.left;
            advance = int16_t(std::clamp(advances[first], -32768, 32767));
            return;
        }
        GLYPHMETRICS box;
        run->GetCharBox(i, &box, margins);
        advance = box.gmCellIncX;
        originX = box.gmptGlyphOrigin.x;
        blackX = int(box.gmBlackBoxX);
    }

    // Adds the characters from `offset` to the line while their ink fits `length`: the offset
    // of the first that does not fit, of a paragraph end, or the run's size.
    int Fill(int offset, int length, LineInk& ink) const
    {
        int pen = ink.pen, left = ink.left, maxRight = ink.maxRight;
        for (; offset < size; ++offset) {
            const WCHAR ch = chars[offset].unicode();
            if (ch == 0xFFFF)
                continue;
            if (ch == CLxString::kCR)
                break;
            int advance = 0, ox = 0, bw = 0;
            Box(offset, advance, ox, bw);
            if (rtl)
                ox = advance - ox - bw;
            int newLeft = left, newRight = maxRight;
            if (bw > 0 || advance != 0) {
                newLeft = std::min(left, pen + ox);
                newRight = std::max(maxRight, pen + ox + bw);
            }
            const int extent = newRight == INT_MIN ? 0 : newRight - (newLeft == INT_MAX ? 0 : newLeft);
            if (extent > length)
                break;
            left = newLeft;
            maxRight = newRight;
            pen += advance;
            // No spacing before a character without advance of its own.
            if (spacing != 0 && (offset + 1 >= size || !ZeroAdvance(offset + 1)))
                pen += spacing;
        }
        ink = LineInk{pen, left, maxRight};
        return offset;
    }

    // Whether the character at `i` may not start a line: it lies inside a cluster, has no
    // advance, or pairs with the one before it (Thai letters; right to left, two non-blanks).
    bool HoldsToPrevious(int i) const
    {
        if (run->vertical || i <= 0 || i >= size)
            return false;
        if (i < clusterCount && clusters[i] == clusters[i - 1])
            return true;
        const char16_t before = chars[i - 1].unicode(), at = chars[i].unicode();
        const auto thai = [](char16_t c) { return c >= 0x0E00 && c <= 0x0E7F; };
        if (rtl ? before != 0x20 && at != 0x20 : thai(before) && thai(at))
            return true;
        return ZeroAdvance(i);
    }

    // IsZeroAdvanceChar.
    bool ZeroAdvance(int i) const
    {
        if (run->vertical || i >= clusterCount)
            return false;
        const int glyph = clusters[i];
        return glyph < int(run->advances.size()) && advances[glyph] == 0;
    }
};

void MarkRun(CLxString* run, bool lineEnd)
{
    if (lineEnd)
        run->lineEnd = run->lineEndLogical = 1;
    else
        run->lineEndB = run->lineEndLogicalB = 1;
}

// An empty run in the font of `of`: it stands for an empty line or string area.
std::unique_ptr<CLxString> EmptyCopy(const CLxString* of)
{
    auto empty = std::make_unique<CLxString>(*of);
    empty->SetString(QString());
    empty->lineEnd = empty->lineEndLogical = 0;
    empty->itemIndex = of->itemIndex;
    empty->itemCharPos = of->itemCharPos;
    empty->analysis = of->analysis;
    empty->Shape();
    return empty;
}

}  // namespace

// ---- Images to avoid ---------------------------------------------------------------------------

namespace {

std::vector<RECT> ImagesAbove(const CTextObj& text)
{
    std::vector<RECT> out;
    CLxDoc* doc = text.m_pDocument;
    if (!doc || !doc->GetPageList())
        return out;
    CLayoutPage* page = doc->GetCurrentPage();
    if (!page)
        return out;
    const CLxObjList& list = page->objects;
    const int at = list.Find(&text);
    if (at < 0)
        return out;
    const RECT frame = text.m_rect.Normalized();
    for (int i = at + 1; i < list.GetCount(); ++i) {
        CLxObj* obj = list.GetAt(i);
        if (!IsImageOrGroup(obj) || !obj->Intersects(frame))
            continue;
        RECT r = obj->m_rect;
        r.OffsetRect(-frame.left, -frame.top);
        r.NormalizeRect();
        r.InflateRect(kAvoidGrowth, kAvoidGrowth);
        out.push_back(r);
    }
    return out;
}

}  // namespace

void CTextObj::CollectAvoidRects()
{
    avoidRects = ImagesAbove(*this);
}

BOOL CTextObj::AvoidRectsChanged() const
{
    return ImagesAbove(*this) != avoidRects;
}

int CTextObj::ComputeStringAreas(int top, int bottom, std::vector<LXSTRAREA>& areas) const
{
    const RECT layout = GetLayoutRect();
    const int angle = GetLineAngle();
    const int W = layout.Width(), H = layout.Height();
    const int lineLength = angle == 90 || angle == 270 ? H : W;
    areas.assign(1, LXSTRAREA{0, lineLength, 0});
    if (!avoidImage || avoidRects.empty())
        return 1;
    const bool rtl = BaseBidiLevel() != 0;
    for (const RECT& r : avoidRects) {
        int s, t, acrossStart, acrossEnd;
        switch (angle) {
        case 90: s = r.top, t = r.bottom, acrossStart = W - r.right, acrossEnd = W - r.left; break;
        case 180: s = W - r.right, t = W - r.left, acrossStart = H - r.bottom, acrossEnd = H - r.top; break;
        case 270: s = H - r.bottom, t = H - r.top, acrossStart = r.left, acrossEnd = r.right; break;
        default: s = r.left, t = r.right, acrossStart = r.top, acrossEnd = r.bottom; break;
        }
        if (!(bottom >= acrossStart && acrossEnd >= top))
            continue;
        for (size_t i = 0; i < areas.size(); ++i) {
            LXSTRAREA& a = areas[i];
            if (a.covered)
                continue;
            const int b = a.begin, e = a.end;
            if (b >= s) {
                if (t >= e)
                    a = LXSTRAREA{0, 0, 1};
                else if (b < t)
                    a.begin = t;
            } else if (s < e) {
                if (e <= t) {
                    a.end = s;
                } else {
                    // Split: the stretch left of the image goes before or after it in reading order.
                    a = LXSTRAREA{t, e, 0};
                    const LXSTRAREA leftPart{b, s, 0};
                    if (rtl) {
                        areas.insert(areas.begin() + qsizetype(i) + 1, leftPart);
                    } else {
                        areas.insert(areas.begin() + qsizetype(i), leftPart);
                    }
                    ++i;  // the new stretch is not cut again by this rectangle
                }
            }
        }
    }
    return int(areas.size());
}

// ---- Character tests -----------------------------------------------------------------------------

BOOL CTextObj::IsPreferredBreakChar(WCHAR ch)
{
    return ch == u'-' || (ch >= 0x2E80 && ch <= 0xA71F) || (ch >= 0xA840 && ch <= 0xD7FF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFFEF);
}

BOOL CTextObj::IsSameClusterAsPrevious(int index, bool logical) const
{
    CLxString* run = nullptr;
    const int offset = GetRunAt(index, run, true);
    return run && !vertical && JoinsPrevious(run, offset, logical);
}

BOOL CTextObj::IsNotClusterStart(int index) const
{
    CLxString* run = nullptr;
    const int offset = GetRunAt(index, run, true);
    return run && !vertical && StartsNoCluster(run, offset);
}

int CTextObj::MeasureRunPrefix(const CLxString* run, int last, int* left, int* right)
{
    return MeasureRunSlice(run, 0, last, left, right);
}

int CTextObj::MeasureRunSlice(const CLxString* run, int first, int last, int* left, int* right)
{
    int l = 0, r = 0, result = 0;
    if (run && first >= 0 && first <= last && last < run->GetSize()) {
        if (first == last) {
            GLYPHMETRICS box;
            run->GetCharBox(first, &box);
            const TEXTMETRICW& tm = run->outlineMetrics->otmTextMetrics;
            l = box.gmptGlyphOrigin.x;
            result = box.gmCellIncX + run->SpacingOf(tm.tmAveCharWidth);
            r = int(box.gmBlackBoxX) + box.gmptGlyphOrigin.x - result;
        } else {
            result = run->MeasureSlice(first, last, &l, &r);
        }
    }
    if (left)
        *left = l;
    if (right)
        *right = r;
    return result;
}

// ---- The breaker --------------------------------------------------------------------------------

int CTextObj::FindLineBreak(int start, const std::vector<LXSTRAREA>& areas, int fromRun, int fromStart)
{
    const RECT layout = GetLayoutRect();
    const int angle = GetLineAngle();
    const int lineLength = angle == 90 || angle == 270 ? layout.Height() : layout.Width();
    const bool fullFirst = !areas.empty() && !areas[0].covered && areas[0].end - areas[0].begin >= lineLength;
    int pos = start;
    for (size_t ai = 0; ai < areas.size(); ++ai) {
        const bool lastArea = ai + 1 == areas.size();
        const int L = areas[ai].end - areas[ai].begin;
        const int areaStart = pos;
        // Kept from line to line: a text of many lines would allocate them again at each.
        static thread_local std::vector<int> breaks, preferred;
        breaks.clear();
        preferred.clear();
        if (runs.empty())
            return pos;
        // The run holding `pos`, found forward from the one given (FindRun's answer: the last
        // run for a position past the text).
        int r = fromRun, runStart = fromStart;
        while (size_t(r) + 1 < runs.size() && runStart + runs[size_t(r)]->GetSize() <= pos) {
            runStart += runs[size_t(r)]->GetSize();
            ++r;
        }
        LineInk ink;
        int penBeforeRun = 0, leftBeforeRun = INT_MAX;
        int i = pos, p = -1;
        CharBoxes boxes;
        while (p < 0) {
            if (size_t(r) >= runs.size())
                return i;  // the text ends inside this area
            CLxString* run = runs[size_t(r)].get();
            const int n = run->GetSize();
            const int offset = i - runStart;
            if (offset >= n) {
                runStart += n;
                ++r;
                penBeforeRun = ink.pen;
                leftBeforeRun = ink.left;
                continue;
            }
            if (offset == 0) {
                penBeforeRun = ink.pen;
                leftBeforeRun = ink.left;
            }
            if (run != boxes.run)
                boxes.Reset(run);
            const int stop = boxes.Fill(offset, L, ink);
            i += stop - offset;
            if (stop < n) {
                if (boxes.chars[stop].unicode() == CLxString::kCR)
                    return i + 1;
                p = i;
            }
        }

        // The character at p does not fit. The breaks that the characters before it allow
        // are looked for only now, from p back and only as far as the line's end is asked
        // for: most texts of a label end before their line does, and a line ends near p.
        // `breaks` and `preferred` hold the breaks found, descending; the characters from
        // `pos` to `unseen` are not looked at yet.
        int unseen = p - 1;
        size_t kr = size_t(r);
        int kStart = runStart;
        const auto lookAtNext = [&] {
            const int k = unseen--;
            while (k < kStart) {
                --kr;
                kStart -= runs[kr]->GetSize();
            }
            const CLxString* run = runs[kr].get();
            if (run != boxes.run)
                boxes.Reset(run);
            const int offset = k - kStart;
            const WCHAR ch = boxes.chars[offset].unicode();
            if (ch == 0xFFFF)
                return;
            // A break may follow when the next character starts a cluster of its own.
            const bool nextJoins = !vertical && boxes.HoldsToPrevious(offset + 1);
            if (!CTextPanel::IsEndProhibited(ch) && !nextJoins) {
                breaks.push_back(k);
                if (ch == 0x20 || IsPreferredBreakChar(ch))
                    preferred.push_back(k);
            }
        };
        // The last of `list` at or before `last`, or `fallback` when there is none.
        const auto lastBefore = [&](const std::vector<int>& list, int last, int fallback) {
            for (;;) {
                if (!list.empty() && list.back() <= last)
                    return *std::lower_bound(list.begin(), list.end(), last, std::greater<>());
                if (unseen < pos)
                    return fallback;
                lookAtNext();
            }
        };
        CLxString* run = runs[size_t(r)].get();
        // The last character of the line when the first that does not fit is at `limit`.
        const auto lineEndBefore = [&](int limit) {
            const int fallback = limit - 1;
            int h = std::min(lastBefore(breaks, limit - 1, fallback), lastBefore(preferred, limit - 1, fallback));
            // `limit` lies in the run at hand: asking the text for it would walk every run
            // before it, at every line of a text broken into many.
            if (h == limit - 1 && limit < length && CTextPanel::IsTopProhibited(run->GetAt(limit - runStart)) &&
                !IsNotClusterStart(h))
                --h;
            return h;
        };
        // The run's characters on this line start at the run or at the stretch.
        const int sliceStart = std::max(runStart, areaStart);
        if (p != start && p != sliceStart && !run->vertical) {
            const auto fits = [&](int candidate) {
                int l = 0, rr = 0;
                const int w = MeasureRunSlice(run, sliceStart - runStart, candidate - runStart, &l, &rr);
                const int inkLeft = std::min(leftBeforeRun, penBeforeRun + l);
                return penBeforeRun + w + rr - inkLeft <= L;
            };
            // The slices that end past the run's last safe cut are shaped to be measured. When
            // the slice up to that cut fits, the longest fitting slice ends between it and p,
            // and where the line ends may not depend on which: then none is shaped.
            const int safe = run->LastSafeCut(sliceStart - runStart, p - 1 - runStart) + runStart;
            bool decided = false;
            if (safe >= sliceStart && safe < p - 1 && fits(safe)) {
                const int h = lineEndBefore(safe + 1);
                decided = true;
                for (int q = safe + 2; q <= p && decided; ++q)
                    decided = lineEndBefore(q) == h;
            }
            int candidate = p - 1;
            int fitted = p;
            while (!decided) {
                if (fits(candidate)) {
                    fitted = candidate + 1;
                    break;
                }
                if (candidate == sliceStart || candidate == start) {
                    fitted = candidate;
                    break;
                }
                --candidate;
            }
            p = std::min(p, fitted);
        }
        int H = lineEndBefore(p);
        H = std::max(H, areaStart - 1);
        if (ai == 0 && fullFirst && H < start)
            H = start;
        H = std::max(H, -1);
        if (lastArea)
            BreakLineAt(H);
        else
            BreakAreaAt(H);
        pos = H + 1;
    }
    return pos;
}

void CTextObj::BreakLineAt(int last)
{
    BreakAt(last, true);
}

void CTextObj::BreakAreaAt(int last)
{
    BreakAt(last, false);
}

void CTextObj::BreakAt(int last, bool lineEnd)
{
    if (pendingBreaks) {
        pendingBreaks->push_back({last, lineEnd});
        return;
    }
    if (runs.empty())
        return;
    auto mark = [lineEnd](CLxString* run) { MarkRun(run, lineEnd); };
    if (last < 0) {
        // Nothing of the text fits the first stretch: an empty run stands for it.
        std::unique_ptr<CLxString> empty = EmptyCopy(runs.front().get());
        mark(empty.get());
        runs.insert(runs.begin(), std::move(empty));
        return;
    }
    const int r = FindRun(last);
    CLxString* run = runs[size_t(r)].get();
    const int offset = last - GetRunStart(r);
    if (offset >= run->GetSize() - 1) {
        if (!run->EndsWithCR() && !run->lineEndLogical && !run->lineEndLogicalB) {
            mark(run);
            return;
        }
        std::unique_ptr<CLxString> empty = EmptyCopy(run);
        mark(empty.get());
        runs.insert(runs.begin() + r + 1, std::move(empty));
        return;
    }
    CutRunAfter(size_t(r), offset + 1);
    mark(run);
}

CLxString* CTextObj::CutRunAfter(size_t r, int offset)
{
    CLxString* run = runs[r].get();
    auto owned = std::make_unique<CLxString>(*run);
    CLxString* rest = owned.get();
    rest->lineEnd = rest->lineEndLogical = 0;
    rest->indent = run->indent;
    // The rest keeps its shaped glyphs: shaping it again at every break of a long paragraph
    // would cost the square of its length.
    if (!run->MoveShapedTail(offset, *rest)) {
        rest->SetString(run->GetString().mid(offset));
        rest->itemIndex = run->itemIndex;
        rest->itemCharPos = run->itemCharPos;
        rest->analysis = run->analysis;
        run->RemoveChars(offset, run->GetSize() - offset);
        rest->Shape();
    }
    run->Shape();
    runs.insert(runs.begin() + qsizetype(r) + 1, std::move(owned));
    return rest;
}

void CTextObj::MergeLikeShapedRuns()
{
    for (size_t i = 1; i < runs.size();) {
        CLxString* prev = runs[i - 1].get();
        const CLxString* cur = runs[i].get();
        if (!prev->EndsWithCR() && !prev->lineEndLogical && prev->itemIndex == cur->itemIndex &&
            prev->fontInfo.logFont.lfWidth == cur->fontInfo.logFont.lfWidth &&
            !CLxFontInfo::Differs(prev->fontInfo, cur->fontInfo) && !prev->GetEmbeddedObject() &&
            !cur->GetEmbeddedObject()) {
            prev->AppendRun(*cur);
            lineRuns.erase(std::remove(lineRuns.begin(), lineRuns.end(), cur), lineRuns.end());
            runs.erase(runs.begin() + qsizetype(i));
        } else {
            ++i;
        }
    }
}

// ApplyPendingBreaks's working lists: the thread's, kept from one text to the next (the runs'
// old list among them), as a new text object laid out once would allocate each again.
struct CTextObj::BreakScratch {
    std::vector<std::unique_ptr<CLxString>> out;
    // One run's cuts and pieces (the run, then its tails), kept over the runs: a text broken
    // into a line per run would allocate them for each run. The pieces stay reachable here
    // after their owners have moved on to `out`.
    std::vector<int> cuts;
    std::vector<std::unique_ptr<CLxString>> ownedPieces;
    std::vector<CLxString*> pieces, tails;
};

void CTextObj::ApplyPendingBreaks(const std::vector<PendingBreak>& breaks)
{
    if (breaks.empty() || runs.empty())
        return;
    // Taken while in use, so that shaping a piece may break another text.
    thread_local BreakScratch keptScratch;
    BreakScratch scratch = std::move(keptScratch);
    std::vector<std::unique_ptr<CLxString>>& out = scratch.out;
    out.clear();
    out.reserve(runs.size() + breaks.size() * 2);
    size_t b = 0;
    // Nothing of the text fitted the first stretches: empty runs stand for them.
    for (; b < breaks.size() && breaks[b].last < 0; ++b) {
        std::unique_ptr<CLxString> empty = EmptyCopy(runs.front().get());
        MarkRun(empty.get(), breaks[b].lineEnd);
        out.push_back(std::move(empty));
    }
    int runStart = 0;
    for (auto& owned : runs) {
        const int end = runStart + owned->GetSize();
        const size_t first = b;
        while (b < breaks.size() && breaks[b].last < end)
            ++b;
        if (first == b) {
            out.push_back(std::move(owned));
        } else {
            const std::span<const PendingBreak> runBreaks(breaks.data() + first, b - first);
            PartRunAtBreaks(owned, runBreaks, runStart, scratch);
            MarkRunPieces(runBreaks, runStart, scratch);
        }
        runStart = end;
    }
    // Every run has moved on to `out`: the old list keeps only empty entries.
    runs.swap(out);
    out.clear();
    scratch.ownedPieces.clear();
    keptScratch = std::move(scratch);
    lineRuns.clear();
}

void CTextObj::PartRunAtBreaks(std::unique_ptr<CLxString>& owned, std::span<const PendingBreak> runBreaks, int runStart,
                               BreakScratch& scratch)
{
    CLxString* run = owned.get();
    std::vector<int>& cuts = scratch.cuts;
    std::vector<std::unique_ptr<CLxString>>& ownedPieces = scratch.ownedPieces;
    std::vector<CLxString*>& pieces = scratch.pieces;
    std::vector<CLxString*>& tails = scratch.tails;
    // Cut from the end: each piece is parted from the run once.
    cuts.clear();
    for (const PendingBreak& pending : runBreaks) {
        const int offset = pending.last - runStart + 1;
        if (offset > 0 && offset < run->GetSize() && (cuts.empty() || cuts.back() != offset))
            cuts.push_back(offset);
    }
    // The pieces stay reachable here after they have moved on to `out`.
    ownedPieces.clear();
    ownedPieces.resize(cuts.size() + 1);
    pieces.assign(cuts.size() + 1, nullptr);
    ownedPieces[0] = std::move(owned);
    pieces[0] = run;
    for (size_t c = 0; c < cuts.size(); ++c) {
        ownedPieces[c + 1] = std::make_unique<CLxString>(*run);
        ownedPieces[c + 1]->lineEnd = ownedPieces[c + 1]->lineEndLogical = 0;
        pieces[c + 1] = ownedPieces[c + 1].get();
    }
    tails.assign(pieces.begin() + 1, pieces.end());
    bool measure = false, reshape = false;
    // Right to left the glyphs part only where shaping says the pieces shape alone as they
    // do together (most line breaks); else each piece is shaped alone.
    size_t left = cuts.size();
    if (!run->IsRightToLeft()) {
        left = run->MoveShapedTails(cuts, tails);
        measure = left < cuts.size();
    } else if (run->PartShaped(cuts, tails)) {
        left = 0;
    }
    for (size_t c = left; c-- > 0;) {
        // Pieces shaped alone.
        CLxString* rest = pieces[c + 1];
        rest->SetString(run->GetString().mid(cuts[c]));
        rest->itemIndex = run->itemIndex;
        rest->itemCharPos = run->itemCharPos;
        rest->analysis = run->analysis;
        run->RemoveChars(cuts[c], run->GetSize() - cuts[c]);
        rest->Shape();
        reshape = true;
    }
    if (reshape)
        run->Shape();
    else if (measure)
        run->MeasureShaped();
}

void CTextObj::MarkRunPieces(std::span<const PendingBreak> runBreaks, int runStart, BreakScratch& scratch)
{
    auto marked = [](const CLxString* run) { return run->EndsWithCR() || run->lineEndLogical || run->lineEndLogicalB; };
    std::vector<std::unique_ptr<CLxString>>& out = scratch.out;
    std::vector<std::unique_ptr<CLxString>>& ownedPieces = scratch.ownedPieces;
    const std::vector<CLxString*>& pieces = scratch.pieces;
    // Each break marks the piece that ends with its character, or an empty run after it
    // when that piece already ends a line or an area.
    size_t piece = 0;
    bool pushed = false;
    int pieceEnd = runStart + pieces[0]->GetSize();
    for (const PendingBreak& pending : runBreaks) {
        while (pending.last >= pieceEnd && piece + 1 < pieces.size()) {
            if (!pushed)
                out.push_back(std::move(ownedPieces[piece]));
            ++piece;
            pushed = false;
            pieceEnd += pieces[piece]->GetSize();
        }
        CLxString* target = pieces[piece];
        if (!pushed) {
            out.push_back(std::move(ownedPieces[piece]));
            pushed = true;
            if (!marked(target)) {
                MarkRun(target, pending.lineEnd);
                continue;
            }
        }
        std::unique_ptr<CLxString> empty = EmptyCopy(target);
        MarkRun(empty.get(), pending.lineEnd);
        out.push_back(std::move(empty));
    }
    if (!pushed)
        out.push_back(std::move(ownedPieces[piece]));
    for (++piece; piece < pieces.size(); ++piece)
        out.push_back(std::move(ownedPieces[piece]));
}
