/*
 * Turns rectangles, ellipses, rounded rectangles, polygons and paths into QRegion pixel sets and
 * wraps QRegion's set operations with the platform's result kinds. Polygons and paths go through
 * BuildEdges, which makes a sorted edge table, and ScanRows, which turns the crossings of each row
 * into spans. Rounded shapes get at most one span a row from RoundRectRow. SpanBuilder gathers the
 * spans of both into bands of rectangles, while PolygonMeetsRect looks at the spans directly and
 * builds no region.
 */
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Rows of spans collected top to bottom; consecutive rows with equal spans share one band,
// which is the form a QRegion keeps internally. Spans are cut to the columns of `within` when
// it is given.
class SpanBuilder {
public:
    explicit SpanBuilder(const QRect& within = QRect()) : m_within(within) {}

    // Rows must come in rising y. The row's spans are sorted in place, cut and merged, then either
    // lengthen the open band or close it and open a new one: [2, 5) and [5, 9) become [2, 9).
    void AddRow(int y, std::vector<std::pair<int, int>>& spans)
    {
        // Sort and merge touching or overlapping spans.
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int, int>> merged;
        for (auto s : spans) {
            if (!m_within.isEmpty()) {
                s.first = std::max(s.first, m_within.left());
                // QRect::right() is the last column inside, while a span ends one past its last
                // pixel, hence the + 1.
                s.second = std::min(s.second, m_within.right() + 1);
            }
            // Drops spans that hold no pixel centre as well as those the cut has turned inside
            // out.
            if (s.second <= s.first)
                continue;
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        if (merged.empty()) {
            Flush();
            return;
        }
        // Equal spans are not enough: the row must also follow directly on the band, or rows the
        // caller left out would be filled in.
        if (!m_band.empty() && merged == m_band && y == m_bandTop + m_bandHeight) {
            ++m_bandHeight;
            return;
        }
        Flush();
        m_band = std::move(merged);
        m_bandTop = y;
        m_bandHeight = 1;
    }

    QRegion Finish()
    {
        Flush();
        QRegion region;
        // setRects relies on the order of the list: bands from top to bottom, and within a band
        // rectangles from left to right that neither overlap nor touch. AddRow's merging and the
        // rising rows provide that.
        if (!m_rects.empty())
            region.setRects(m_rects.data(), int(m_rects.size()));
        return region;
    }

private:
    void Flush()
    {
        for (const auto& s : m_band)
            m_rects.emplace_back(s.first, m_bandTop, s.second - s.first, m_bandHeight);
        m_band.clear();
    }

    QRect m_within;
    std::vector<QRect> m_rects;
    std::vector<std::pair<int, int>> m_band;
    int m_bandTop = 0;
    int m_bandHeight = 0;
};

// Coordinates are clamped to keep the arithmetic in range, and regions end about 130 000
// pixels from the origin (more than 5 m at 600 dpi), which keeps the row loops bounded.
constexpr double RegionCoordLimit = 1 << 30;
constexpr int RowLimit = 1 << 17;

double Clamp(double v)
{
    return std::clamp(v, -RegionCoordLimit, RegionCoordLimit);
}

// First pixel whose centre lies at or right of x, and one past the last whose centre lies
// left of x: a span [x0, x1) holds the pixels with centres in [x0, x1).
int PixelFrom(double x)
{
    // Pixel 2 has its centre at 2.5, so PixelFrom(2.5) is 2 and PixelFrom(2.6) is 3. The same
    // rounding serves as a span's exclusive end: an end at 5.5 gives 5 and leaves pixel 5 out, for
    // a neighbour starting there to take.
    return int(std::ceil(x - 0.5));
}

// Stored from top to bottom whichever way the polygon runs, so y0 < y1 holds. dir keeps the
// original direction for the winding count, 1 for down and -1 for up.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
};

// The polygons' edges that are not level, sorted by their tops, and the rows they span.
struct EdgeTable {
    std::vector<Edge> edges;
    // The rows are the half-open range [firstRow, lastRow), already cut to RowLimit.
    int firstRow = 0;
    int lastRow = 0;
};

// Answers false when there is nothing to scan, because no polygon has 3 points or all edges are
// level, and when a coordinate is not a number. Polygons need not be closed: the last point is
// joined to the first.
bool BuildEdges(const std::vector<QPolygonF>& polygons, EdgeTable& table)
{
    std::vector<Edge>& edges = table.edges;
    double top = RegionCoordLimit, bottom = -RegionCoordLimit;
    for (const QPolygonF& poly : polygons) {
        const int n = int(poly.size());
        if (n < 3)
            continue;
        for (int i = 0; i < n; ++i) {
            QPointF a = poly[i], b = poly[(i + 1) % n];
            a = QPointF(Clamp(a.x()), Clamp(a.y()));
            b = QPointF(Clamp(b.x()), Clamp(b.y()));
            // Infinities have been clamped to the limits by now, so this turns away NaN. A single
            // one rejects the whole shape, not just its polygon.
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
                return false;
            // A level edge bounds no row centre by itself, and its zero height would be a divisor
            // in ScanRows.
            if (a.y() == b.y())
                continue;
            if (a.y() < b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y(), 1});
            else
                edges.push_back({b.x(), b.y(), a.x(), a.y(), -1});
            top = std::min({top, a.y(), b.y()});
            bottom = std::max({bottom, a.y(), b.y()});
        }
    }
    if (edges.empty())
        return false;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    // Rounded outwards: a top of 2.7 and a bottom of 5.2 give rows 2 to 5. Row 2 has its centre at
    // 2.5, above the shape, and simply yields no span.
    table.firstRow = std::max(int(std::floor(top)), -RowLimit);
    table.lastRow = std::min(int(std::ceil(bottom)), RowLimit);
    return true;
}

// Rows of polygons and rounded shapes scanned.
LxWorkProbe g_rowsScanned("LxRegion.RowsScanned");

// The rows [from, to) of a shape that a region made within `within` needs.
std::pair<int, int> RowsWithin(const QRect& within)
{
    // An empty rectangle means no limit; ScanRows and RoundRect then narrow this range to the rows
    // of the shape.
    if (within.isEmpty())
        return {INT_MIN, INT_MAX};
    return {within.top(), within.bottom() + 1};
}

// Hands the spans of each row from `from` up to `to` (within the edges' rows) to `take`, top to
// bottom, until it answers false.
template <class Take>
void ScanRows(const EdgeTable& table, bool winding, int from, int to, Take take)
{
    // A sweep with a list of active edges: they enter in the order of their tops and leave once a
    // row centre has reached their bottom, so a row computes crossings for just the edges it
    // meets. When the scan starts far down the shape, the first row takes in all earlier edges at
    // once and drops those already passed.
    const std::vector<Edge>& edges = table.edges;
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    std::vector<std::pair<int, int>> spans;
    size_t next = 0;
    const int firstRow = std::max(from, table.firstRow), lastRow = std::min(to, table.lastRow);
    int y = firstRow;
    for (; y < lastRow; ++y) {
        const double yc = y + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc)
            active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [yc](const Edge* e) { return e->y1 <= yc; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            // With the top included and the bottom excluded, a corner lying exactly on a row
            // centre counts once where the outline passes through it, twice at an upper tip and
            // not at all at a lower one, so crossings stay paired.
            if (e->y0 <= yc && yc < e->y1)
                crossings.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        }
        std::sort(crossings.begin(), crossings.end());
        spans.clear();
        // A span runs from where the count leaves zero to where it returns. Two nested loops in
        // the same direction count 1, 2, 1, 0 and fill as one span; in opposite directions they
        // count 1, 0, then nonzero and 0 again, which leaves the hole open.
        if (winding) {
            int count = 0;
            double start = 0;
            for (const auto& c : crossings) {
                const int before = count;
                count += c.second;
                if (before == 0 && count != 0)
                    start = c.first;
                else if (before != 0 && count == 0)
                    spans.emplace_back(PixelFrom(start), PixelFrom(c.first));
            }
        } else {
            // Alternate filling takes the crossings in pairs: 1, 4, 6 and 9 fill [1, 4) and [6,
            // 9).
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                spans.emplace_back(PixelFrom(crossings[i].first), PixelFrom(crossings[i + 1].first));
        }
        // The break skips the loop's own increment, so y is raised here for the row just handed
        // over to be counted as scanned.
        if (!take(y, spans)) {
            ++y;
            break;
        }
    }
    g_rowsScanned.Add(std::max(y - firstRow, 0));
}

QRegion ScanPolygons(const std::vector<QPolygonF>& polygons, bool winding, const QRect& within)
{
    EdgeTable table;
    if (!BuildEdges(polygons, table))
        return {};
    SpanBuilder builder(within);
    const auto [from, to] = RowsWithin(within);
    ScanRows(table, winding, from, to, [&builder](int y, std::vector<std::pair<int, int>>& spans) {
        builder.AddRow(y, spans);
        return true;
    });
    return builder.Finish();
}

// The polygons lie one after the other in points: with counts 3 and 4 the second starts at
// points[3]. A negative count gives no polygons at all, as it would upset every offset after it.
std::vector<QPolygonF> ToPolygons(const LxPoint* points, const int* counts, int polygonCount)
{
    std::vector<QPolygonF> polygons;
    int offset = 0;
    for (int i = 0; i < polygonCount; ++i) {
        if (counts[i] < 0)
            return {};
        QPolygonF poly;
        poly.reserve(counts[i]);
        for (int k = 0; k < counts[i]; ++k)
            poly.append(QPointF(points[offset + k].x, points[offset + k].y));
        offset += counts[i];
        polygons.push_back(std::move(poly));
    }
    return polygons;
}

}  // namespace

LxRegion LxRegion::Rect(const LxRect& rect)
{
    const LxRect r = rect.Normalized();
    if (r.IsRectEmpty())
        return {};
    // A QRect made from two corners includes both, so the exclusive edges go back by one: left 0
    // and right 10 hold columns 0 to 9.
    return LxRegion(QRegion(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))));
}

LxRegion LxRegion::Ellipse(const LxRect& rect, const QRect& within)
{
    const LxRect r = rect.Normalized();
    // An ellipse is a rounded rectangle whose corners take up its full width and height, leaving
    // no straight part.
    return RoundRect(r, r.Width(), r.Height(), within);
}

LxRegion LxRegion::RoundRect(const LxRect& rect, int ellipseWidth, int ellipseHeight, const QRect& within)
{
    const LxRect r = rect.Normalized();
    if (r.IsRectEmpty())
        return {};
    // A corner without width or height is square, the same test that RoundRectRow makes. The
    // result is one rectangle, so no rows need scanning.
    if (std::min(std::abs(double(ellipseWidth)), double(r.Width())) <= 0 ||
        std::min(std::abs(double(ellipseHeight)), double(r.Height())) <= 0) {
        const LxRegion whole = Rect(r);
        return within.isEmpty() ? whole : LxRegion(whole.m_region.intersected(within));
    }
    SpanBuilder builder(within);
    std::vector<std::pair<int, int>> spans;
    const auto [from, to] = RowsWithin(within);
    const int top = std::max({int(r.top), -RowLimit, from}), bottom = std::min({int(r.bottom), RowLimit, to});
    g_rowsScanned.Add(std::max(bottom - top, 0));
    for (int y = top; y < bottom; ++y) {
        spans.clear();
        int x0 = 0, x1 = 0;
        double halfWidth = 0;
        if (RoundRectRow(r, ellipseWidth, ellipseHeight, y, x0, x1, halfWidth))
            spans.emplace_back(x0, x1);
        builder.AddRow(y, spans);
    }
    return LxRegion(builder.Finish());
}

bool LxRegion::RoundRectRow(const LxRect& rect, int ellipseWidth, int ellipseHeight, int y, int& from, int& to,
                            double& halfWidth)
{
    // Callers may pass an unordered rectangle. For a row outside it, from and to are left
    // untouched and halfWidth is 0; it is also 0 for square corners, where the row is the full
    // width.
    const LxRect r = rect.Normalized();
    halfWidth = 0;
    if (r.IsRectEmpty() || y < r.top || y >= r.bottom)
        return false;
    const double rx = std::min<double>(std::abs(double(ellipseWidth)), r.Width()) / 2;
    const double ry = std::min<double>(std::abs(double(ellipseHeight)), r.Height()) / 2;
    if (rx <= 0 || ry <= 0) {
        from = r.left;
        to = r.right;
        return true;
    }
    // dy is how far the row's centre lies beyond the centre line of the nearer corners, 0 in the
    // straight middle. For a circle in (0, 0, 10, 10), row 0 has dy 4.5 and halfWidth 5 * sqrt(1 -
    // 0.81), about 2.18. That gives from 3 and to 7, so three pixels stay free on each side.
    const double yc = y + 0.5;
    double dy = 0;
    if (yc < r.top + ry)
        dy = r.top + ry - yc;
    else if (yc > r.bottom - ry)
        dy = yc - (r.bottom - ry);
    if (dy >= ry)
        return false;
    halfWidth = rx * std::sqrt(1.0 - (dy / ry) * (dy / ry));
    // Inclusive at both ends so that the shape stays symmetric.
    from = PixelFrom(r.left + rx - halfWidth);
    to = int(std::floor(r.right - rx + halfWidth - 0.5)) + 1;
    return to > from;
}

LxRegion LxRegion::Polygon(const LxPoint* points, int count, int fillMode, const QRect& within)
{
    return PolyPolygon(points, &count, 1, fillMode, within);
}

LxRegion LxRegion::PolyPolygon(const LxPoint* points, const int* counts, int polygonCount, int fillMode,
                               const QRect& within)
{
    if (!points || !counts || polygonCount <= 0)
        return {};
    // A fill mode other than WINDING is treated as alternate.
    return LxRegion(ScanPolygons(ToPolygons(points, counts, polygonCount), fillMode == WINDING, within));
}

bool LxRegion::PolygonMeetsRect(const LxPoint* points, int count, int fillMode, const LxRect& rect)
{
    const LxRect r = rect.Normalized();
    EdgeTable table;
    if (!points || r.IsRectEmpty() || !BuildEdges(ToPolygons(points, &count, 1), table))
        return false;
    bool meets = false;
    // The scan stops after the first row that overlaps. A span without pixels, such as [3, 3),
    // cannot pass the comparison, which matches the region built by SpanBuilder, where such spans
    // are dropped.
    ScanRows(table, fillMode == WINDING, r.top, r.bottom, [&](int, const std::vector<std::pair<int, int>>& spans) {
        for (const auto& span : spans)
            meets = meets || std::max(span.first, int(r.left)) < std::min(span.second, int(r.right));
        return !meets;
    });
    return meets;
}

LxRegion LxRegion::FromPath(const QPainterPath& path, const QRect& within)
{
    const QList<QPolygonF> subpaths = path.toSubpathPolygons();
    // All subpaths are scanned together, so that one lying inside another can cut a hole in it by
    // the fill rule.
    std::vector<QPolygonF> polygons(subpaths.begin(), subpaths.end());
    return LxRegion(ScanPolygons(polygons, path.fillRule() == Qt::WindingFill, within));
}

int LxRegion::Combine(const LxRegion& a, const LxRegion& b, int mode)
{
    // a or b may be this very region: each operation works out its result in full before assigning
    // it.
    switch (mode) {
    case RGN_AND:
        m_region = a.m_region.intersected(b.m_region);
        break;
    case RGN_OR:
        m_region = a.m_region.united(b.m_region);
        break;
    case RGN_XOR:
        m_region = a.m_region.xored(b.m_region);
        break;
    case RGN_DIFF:
        m_region = a.m_region.subtracted(b.m_region);
        break;
    case RGN_COPY:
        m_region = a.m_region;
        break;
    default:
        return RGN_ERROR;
    }
    return Kind();
}

int LxRegion::Offset(int dx, int dy)
{
    m_region.translate(dx, dy);
    return Kind();
}

bool LxRegion::PtInRegion(int x, int y) const
{
    return m_region.contains(QPoint(x, y));
}

bool LxRegion::RectInRegion(const LxRect& rect) const
{
    const LxRect r = rect.Normalized();
    if (r.IsRectEmpty())
        return false;
    return m_region.intersects(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

int LxRegion::GetRgnBox(LxRect& box) const
{
    if (m_region.isEmpty()) {
        box.SetRectEmpty();
        return NULLREGION;
    }
    // Adding the width to the left edge gives the exclusive right edge that LxRect uses;
    // QRect::right() would be one less.
    const QRect b = m_region.boundingRect();
    box = LxRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    return Kind();
}

int LxRegion::Kind() const
{
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
