/*
 * Collects a glyph's contours in one flat list of segments and replays them into a painter path. A
 * segment stores no starting point: it begins where the one before it ended, so the order of calls
 * is the shape. MoveTo closes the contour before it, but nothing follows the last contour, so the
 * caller ends that one with CloseContour.
 */
#include "platform/text/LxGlyphOutline.h"

#include <cmath>

LxGlyphOutline::Point LxGlyphOutline::Segment::End() const
{
    switch (kind) {
    case Kind::Quadratic: return p[1];
    case Kind::Cubic: return p[2];
    default: return p[0];
    }
}

int LxGlyphOutline::ContourCount() const
{
    int n = 0;
    for (const Segment& s : m_segments)
        n += s.kind == Kind::Move;
    return n;
}

int LxGlyphOutline::PointCount() const
{
    int n = 0;
    // The closing line counts too: a triangle built from a Move and two Lines gets a third Line
    // from CloseContour and has 4 points.
    for (const Segment& s : m_segments)
        n += s.kind == Kind::Cubic ? 3 : s.kind == Kind::Quadratic ? 2 : 1;
    return n;
}

bool LxGlyphOutline::HasKind(Kind kind) const
{
    for (const Segment& s : m_segments)
        if (s.kind == kind)
            return true;
    return false;
}

bool LxGlyphOutline::ContoursClosed() const
{
    if (m_segments.empty())
        return true;
    if (m_segments.front().kind != Kind::Move)
        return false;
    Point start = m_segments.front().p[0];
    // Runs one step past the last segment so that the last contour is checked as well; the size
    // test comes first and keeps the index in range.
    for (size_t i = 1; i <= m_segments.size(); ++i) {
        if (i == m_segments.size() || m_segments[i].kind == Kind::Move) {
            // A lone Move ends on its own start, so it needs the second test to count as not
            // closed.
            if (!(m_segments[i - 1].End() == start) || m_segments[i - 1].kind == Kind::Move)
                return false;
            if (i < m_segments.size())
                start = m_segments[i].p[0];
        }
    }
    return true;
}

void LxGlyphOutline::MoveTo(Point p)
{
    // Must come before the new start index is taken, as closing may add a line or remove a lone
    // point.
    CloseContour();
    m_contourStart = m_segments.size();
    m_segments.push_back({Kind::Move, {p, {}, {}}});
}

void LxGlyphOutline::LineTo(Point p) { m_segments.push_back({Kind::Line, {p, {}, {}}}); }

void LxGlyphOutline::QuadTo(Point c, Point p) { m_segments.push_back({Kind::Quadratic, {c, p, {}}}); }

void LxGlyphOutline::CubicTo(Point c1, Point c2, Point p) { m_segments.push_back({Kind::Cubic, {c1, c2, p}}); }

void LxGlyphOutline::CloseContour()
{
    // True for an empty list, also after Clear, which leaves the old index standing, and after a
    // lone point was removed, so repeated calls do nothing.
    if (m_contourStart >= m_segments.size())
        return;
    const Point start = m_segments[m_contourStart].p[0];
    if (m_segments.size() - m_contourStart == 1) {
        // A lone point draws nothing.
        m_segments.pop_back();
        return;
    }
    if (!(m_segments.back().End() == start))
        LineTo(start);
}

namespace {

// Coordinates QPainterPath::quadTo takes without warning; any other goes through it as it is.
bool PlainOutlinePoint(QPointF p)
{
    constexpr double kLargest = 1e128;
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < kLargest && std::abs(p.y()) < kLargest;
}

}  // namespace

void LxGlyphOutline::AppendTo(QPainterPath& path, const QTransform& t) const
{
    // 64 is a power of two, so the scaling is exact: 96 becomes 1.5.
    constexpr double k = 1.0 / kUnitsPerLayoutUnit;
    path.setFillRule(Qt::WindingFill);
    if (m_segments.empty())
        return;
    // A fresh path (one glyph) gets its room at once instead of growing by doubling.
    if (path.elementCount() <= 1) {
        int elements = 0;
        // A quadratic goes into the path as a cubic, and a cubic takes three elements: its two
        // controls and its end.
        for (const Segment& s : m_segments)
            elements += s.kind == Kind::Quadratic || s.kind == Kind::Cubic ? 3 : 1;
        path.reserve(elements + 1);
    }
    // Points are mapped term for term as QTransform::map maps them, so that they are the same
    // numbers to the last bit, without a call per point.
    const QTransform::TransformationType type = t.type();
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    auto map = [&](Point p) {
        const double x = p.x * k, y = p.y * k;
        switch (type) {
        case QTransform::TxNone: return QPointF(x, y);
        case QTransform::TxTranslate: return QPointF(x + dx, y + dy);
        case QTransform::TxScale: return QPointF(m11 * x + dx, m22 * y + dy);
        case QTransform::TxRotate:
        case QTransform::TxShear: return QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy);
        // A projective transform also divides by a third coordinate, which is left to Qt.
        default: return t.map(QPointF(x, y));
        }
    };
    for (const Segment& s : m_segments) {
        switch (s.kind) {
        case Kind::Move:
            path.moveTo(map(s.p[0]));
            break;
        case Kind::Line:
            path.lineTo(map(s.p[0]));
            break;
        case Kind::Quadratic: {
            // The cubic that quadTo makes of the curve, with its checks, handed straight on.
            const QPointF c = map(s.p[0]), e = map(s.p[1]);
            if (!PlainOutlinePoint(c) || !PlainOutlinePoint(e)) {
                path.quadTo(c, e);
                break;
            }
            // The curve's start is the end of the segment before it, already mapped, so it is read
            // before anything is added.
            const QPointF prev = path.currentPosition();
            if (prev == c && c == e)
                break;
            // Each cubic control lies two thirds of the way from an end point to the quadratic's
            // control: from (0,0) over (3,3) to (6,0) they are (2,2) and (4,2).
            path.cubicTo(QPointF((prev.x() + 2 * c.x()) / 3, (prev.y() + 2 * c.y()) / 3),
                         QPointF((e.x() + 2 * c.x()) / 3, (e.y() + 2 * c.y()) / 3), e);
            break;
        }
        case Kind::Cubic:
            path.cubicTo(map(s.p[0]), map(s.p[1]), map(s.p[2]));
            break;
        }
    }
}
