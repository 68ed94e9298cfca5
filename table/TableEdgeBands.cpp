/*
 * Gathers straight bands of pixels and paints them together in one colour, so that many edges cost
 * few fills. Add clips each band and files it by kind, which is solid or a dash direction and
 * starting point; dashes are cut only at painting. All gathered bands share m_style, so a band of
 * another style first paints what is held. Otherwise bands stay unpainted until PaintUnder takes
 * those inside a rectangle or Paint takes the rest.
 */
#include "table/TableEdgeBands.h"

#include "platform/LxBrush.h"
#include "platform/LxCosmeticDashes.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"

#include <algorithm>

namespace {

// Kinds of dashed bands: (direction code) x stride + where the pattern starts.
constexpr int kKindStride = 1024;
// Negative, so it cannot meet a dashed kind, which is 0 or more.
constexpr int kSolid = -1;

// Drawing modes whose result does not depend on the pixel under the pen: bands of them may
// be gathered and painted once, in that result, wherever they overlap.
bool GivesOneColour(int rop)
{
    return rop == R2_COPYPEN || rop == R2_NOTCOPYPEN || rop == R2_BLACK || rop == R2_WHITE;
}

int64_t PositiveMod(int64_t value, int64_t modulus)
{
    // The remainder takes the sign of value, so -3 by 8 gives -3 and is lifted to 5.
    const int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

}  // namespace

QRegion CTableEdgeBands::Gathered::Merged()
{
    if (levels.size() > 1) {
        // Smallest first: each step meets a region no larger than the next one down.
        QRegion all;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            all = all.united(it->first);
        // The rank of the largest level is kept, so later additions go on merging by rank in Add.
        const int rank = levels.front().second;
        levels.clear();
        levels.emplace_back(std::move(all), rank);
    }
    return levels.empty() ? QRegion() : levels.front().first;
}

CTableEdgeBands::Style CTableEdgeBands::PenStyle(const LxDC& dc, COLORREF color)
{
    Style style;
    style.color = color;
    // Each length is at least 1, so the period of a dashed style is above 0 and the loop in Dashes
    // advances.
    for (const qreal d : LxCosmeticDashes(dc.GetPen().Style()))
        style.dashes.push_back(std::max(1, int(d)));
    for (const int d : style.dashes)
        style.period += d;
    return style;
}

CTableEdgeBands::Kind CTableEdgeBands::KindOf(const Style& style, bool horizontal, int64_t from, int64_t to)
{
    if (style.dashes.empty())
        return kSolid;
    // A horizontal band running forward from 10 with period 8 has code 3 and start 2, so its kind
    // is 3 x 1024 + 2 = 3074. The period must not exceed the stride, or the start would spill into
    // the code.
    const int code = (horizontal ? 2 : 0) + (from <= to ? 1 : 0);
    return code * kKindStride + int(PositiveMod(from, style.period));
}

QRegion CTableEdgeBands::Dashes(const Style& style, Kind kind, const QRect& area)
{
    if (kind == kSolid)
        return QRegion(area);
    if (area.isEmpty())
        return QRegion();
    const int code = kind / kKindStride;
    const int64_t start = kind % kKindStride;
    const bool horizontal = (code & 2) != 0, forward = (code & 1) != 0;
    const int64_t lo = horizontal ? area.left() : area.top();
    const int64_t hi = int64_t(horizontal ? area.right() : area.bottom()) + 1;  // exclusive
    const int64_t period = style.period;

    // The dashes' places within one period, counted from the pattern's start along the line.
    std::vector<std::pair<int64_t, int64_t>> dashes;
    int64_t at = 0;
    for (size_t i = 0; i < style.dashes.size(); ++i) {
        if (i % 2 == 0)
            dashes.emplace_back(at, at + style.dashes[i]);
        at += style.dashes[i];
    }
    // Pixel p lies `(p - start) mod period` into the pattern forward, `(start - p) mod period`
    // backward; each period from `base` on holds the dashes at those places.
    std::vector<std::pair<int64_t, int64_t>> runs;
    // Steps back to a pattern start at or before lo, then one period more for safety at the edge.
    // With lo 20, start 2 and period 8 this gives 20 - 2 - 8 = 10.
    const int64_t first = lo - PositiveMod(lo - start, period) - period;
    for (int64_t base = first; base < hi + period; base += period) {
        for (const auto& [s, e] : dashes) {
            // Backward, a dash is mirrored about base: places 0 to 3 with base 10 become 8 to 11,
            // end excluded, which are pixels 10, 9 and 8. That is why the loop runs one period
            // past hi.
            const int64_t a = forward ? base + s : base - e + 1;
            const int64_t b = forward ? base + e : base - s + 1;
            const int64_t x0 = std::max(a, lo), x1 = std::min(b, hi);
            if (x0 < x1)
                runs.emplace_back(x0, x1);
        }
    }
    // Backward dashes come out in falling order within a period, and setRects needs its rectangles
    // sorted.
    std::sort(runs.begin(), runs.end());
    // Every pattern ends in a gap, so no two runs touch, as a region's rectangles must not.
    std::vector<QRect> rects;
    rects.reserve(runs.size());
    for (const auto& [a, b] : runs) {
        if (horizontal)
            rects.emplace_back(int(a), area.top(), int(b - a), area.height());
        else
            rects.emplace_back(area.left(), int(a), area.width(), int(b - a));
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

void CTableEdgeBands::Fill(LxDC* pDC, const QRegion& region, COLORREF color, bool keepDrawingMode)
{
    if (region.isEmpty())
        return;
    const int saved = pDC->SaveDC();
    // The region is in device pixels, so mapping and origins are reset for the fill and restored
    // after it.
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    pDC->SelectBrush(LxBrush::Solid(color));
    if (keepDrawingMode) {
        pDC->PaintRgn(LxRegion(region));
    } else {
        // Gathered colours already have the drawing mode applied, so PATCOPY writes them as they
        // are; applying R2_NOTCOPYPEN again would invert them back.
        std::vector<LxRect> rects;
        rects.reserve(size_t(region.rectCount()));
        for (const QRect& r : region)
            rects.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        pDC->PatBltRects(rects, PATCOPY);
    }
    pDC->RestoreDC(saved);
}

void CTableEdgeBands::Add(LxDC* pDC, bool horizontal, int64_t first, int count, int64_t from, int64_t to)
{
    if (!pDC || count <= 0 || from == to)
        return;
    const int rop = pDC->GetROP2();
    const LxPen& pen = pDC->GetPen();
    if (pen.IsNull() || rop == R2_NOP)
        return;
    LxRect clip;
    if (pDC->GetClipBox(clip) == NULLREGION)
        return;
    // Along: the pixels from `from` up to `to`, which is left out.
    const int64_t alongLow = from < to ? from : to + 1, alongHigh = from < to ? to : from + 1;
    const int64_t acrossLow = first, acrossHigh = first + count;
    // Cutting to the clip box in 64 bits also makes the narrowing to int below harmless for far
    // coordinates.
    const int64_t left = std::max<int64_t>(horizontal ? alongLow : acrossLow, clip.left);
    const int64_t right = std::min<int64_t>(horizontal ? alongHigh : acrossHigh, clip.right);
    const int64_t top = std::max<int64_t>(horizontal ? acrossLow : alongLow, clip.top);
    const int64_t bottom = std::min<int64_t>(horizontal ? acrossHigh : alongHigh, clip.bottom);
    if (left >= right || top >= bottom)
        return;
    const QRect band(int(left), int(top), int(right - left), int(bottom - top));

    const bool oneColour = GivesOneColour(rop);
    // In a one-colour mode the pixel underneath does not matter, so 0 stands in for it.
    const Style style = PenStyle(*pDC, oneColour ? LxDC::ApplyRop2(rop, 0, pen.Color()) : pen.Color());
    // The kind uses the unclipped start, so the dashes do not shift when the band's beginning is
    // cut off.
    const Kind kind = KindOf(style, horizontal, from, to);
    if (!oneColour) {
        Fill(pDC, Dashes(style, kind, band), style.color, true);
        return;
    }
    // This must come before m_style changes, or the held bands would be painted in the new style.
    if (!(style == m_style))
        Paint(pDC);
    m_style = style;
    auto& levels = m_kinds[kind].levels;
    levels.emplace_back(QRegion(band), 0);
    // Levels of equal rank merge like carries in a binary counter: four bands give ranks 0, then
    // 1, then 1 and 0, then 2. A band thus joins few unions, instead of each new band being united
    // with everything held.
    while (levels.size() >= 2 && levels[levels.size() - 1].second == levels[levels.size() - 2].second) {
        auto& below = levels[levels.size() - 2];
        below.first = below.first.united(levels.back().first);
        ++below.second;
        levels.pop_back();
    }
    m_bounds = m_bounds.united(band);
}

QRegion CTableEdgeBands::Take(const QRect* area)
{
    QRegion out;
    // Kinds may be united in map order, since the whole result is painted in one colour.
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        const QRegion gathered = it->second.Merged();
        QRegion part = area ? gathered.intersected(*area) : gathered;
        if (!part.isEmpty())
            out = out.united(it->first == kSolid ? part
                                                 : part.intersected(Dashes(m_style, it->first, part.boundingRect())));
        const QRegion left = area ? gathered.subtracted(*area) : QRegion();
        if (left.isEmpty()) {
            it = m_kinds.erase(it);
        } else {
            // Merged has left a single level, so replacing the front one replaces all that the
            // kind holds.
            it->second.levels.front().first = left;
            ++it;
        }
    }
    // While kinds remain, m_bounds may be larger than what is left, which only makes the first cut
    // in PaintUnder looser.
    if (m_kinds.empty())
        m_bounds = QRect();
    return out;
}

void CTableEdgeBands::PaintUnder(LxDC* pDC, const LxRect& device)
{
    if (!pDC || m_kinds.empty())
        return;
    // Only what was gathered can be painted: the rectangle is cut to that first, in 64 bits.
    const LxRect d = device.Normalized();
    const int64_t left = std::max<int64_t>(d.left, m_bounds.left());
    // QRect's right and bottom are inclusive, hence the added 1 for an exclusive end.
    const int64_t right = std::min<int64_t>(d.right, int64_t(m_bounds.right()) + 1);
    const int64_t top = std::max<int64_t>(d.top, m_bounds.top());
    const int64_t bottom = std::min<int64_t>(d.bottom, int64_t(m_bounds.bottom()) + 1);
    if (left >= right || top >= bottom)
        return;
    const QRect area(int(left), int(top), int(right - left), int(bottom - top));
    Fill(pDC, Take(&area), m_style.color, false);
}

void CTableEdgeBands::Paint(LxDC* pDC)
{
    if (!pDC || m_kinds.empty())
        return;
    // Taking without an area empties every kind, so a second call paints nothing.
    Fill(pDC, Take(nullptr), m_style.color, false);
}
