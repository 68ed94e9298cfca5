#include "platform/text/LxGlyphOutline.h"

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
    for (size_t i = 1; i <= m_segments.size(); ++i) {
        if (i == m_segments.size() || m_segments[i].kind == Kind::Move) {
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
    CloseContour();
    m_contourStart = m_segments.size();
    m_segments.push_back({Kind::Move, {p, {}, {}}});
}

void LxGlyphOutline::LineTo(Point p) { m_segments.push_back({Kind::Line, {p, {}, {}}}); }

void LxGlyphOutline::QuadTo(Point c, Point p) { m_segments.push_back({Kind::Quadratic, {c, p, {}}}); }

void LxGlyphOutline::CubicTo(Point c1, Point c2, Point p) { m_segments.push_back({Kind::Cubic, {c1, c2, p}}); }

void LxGlyphOutline::CloseContour()
{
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

void LxGlyphOutline::AppendTo(QPainterPath& path, const QTransform& t) const
{
    constexpr double k = 1.0 / kUnitsPerLayoutUnit;
    auto map = [&](Point p) { return t.map(QPointF(p.x * k, p.y * k)); };
    path.setFillRule(Qt::WindingFill);
    for (const Segment& s : m_segments) {
        switch (s.kind) {
        case Kind::Move:
            path.moveTo(map(s.p[0]));
            break;
        case Kind::Line:
            path.lineTo(map(s.p[0]));
            break;
        case Kind::Quadratic:
            path.quadTo(map(s.p[0]), map(s.p[1]));
            break;
        case Kind::Cubic:
            path.cubicTo(map(s.p[0]), map(s.p[1]), map(s.p[2]));
            break;
        }
    }
}
