#include "text/LxGlyphPolygons.h"

#include "platform/LxDC.h"
#include "platform/LxProfile.h"
#include "platform/text/LxGlyphOutline.h"

#include <algorithm>
#include <cmath>

namespace {

// A curve segment is cut into at most 2^kMaxLevel straight pieces.
constexpr int kMaxLevel = 8;

int s_fontPixelUnit = 0;  // 0: not read yet

// 2 max + min of the two components: a cheap bound of twice a vector's length.
double Spread(double dx, double dy)
{
    dx = std::fabs(dx), dy = std::fabs(dy);
    return 2 * std::max(dx, dy) + std::min(dx, dy);
}

// The number of halvings that bring the curvature measure `d` (1/64 pixel) within twice
// the tolerance; each halving divides it by four.
int Level(double d, int tolerance)
{
    int level = 1;
    while (d > 2.0 * tolerance && level < kMaxLevel) {
        d /= 4;
        ++level;
    }
    return level;
}

}  // namespace

int LxGlyphPolygons::FontPixelUnit()
{
    if (s_fontPixelUnit == 0)
        ReloadFontPixelUnit();
    return s_fontPixelUnit;
}

void LxGlyphPolygons::ReloadFontPixelUnit()
{
    s_fontPixelUnit = ClampFontPixelUnit(
        LxProfile::Instance().GetProfileInt(QStringLiteral("Font"), QStringLiteral("FontPixelUnit"), 64));
}

void LxGlyphPolygons::Clear()
{
    m_points.clear();
    m_counts.clear();
    m_polygonStart = 0;
}

void LxGlyphPolygons::AddPoint(double x64, double y64)
{
    const LxPoint p(LONG(std::floor((x64 + 32) / 64)), LONG(std::floor((y64 + 32) / 64)));
    if (m_points.size() > m_polygonStart && m_points.back() == p)
        return;
    m_points.push_back(p);
}

void LxGlyphPolygons::ClosePolygon()
{
    const size_t n = m_points.size() - m_polygonStart;
    if (n >= 3) {
        // Closed on its first point, as the polygon drawing expects.
        if (m_points.back() != m_points[m_polygonStart])
            m_points.push_back(m_points[m_polygonStart]);
        m_counts.push_back(int(m_points.size() - m_polygonStart));
    } else {
        // A contour that rounds to fewer than three pixels corners covers no pixel centre.
        m_points.resize(m_polygonStart);
    }
    m_polygonStart = m_points.size();
}

int LxGlyphPolygons::Append(const LxGlyphOutline& outline, const QTransform& toDevice, int tolerance)
{
    tolerance = ClampFontPixelUnit(tolerance);
    const size_t before = m_counts.size();
    // Outline units to 1/64 device pixel.
    constexpr double k = 1.0 / LxGlyphOutline::kUnitsPerLayoutUnit;
    auto map = [&](LxGlyphOutline::Point p) { return toDevice.map(QPointF(p.x * k, p.y * k)) * 64.0; };
    QPointF current;
    bool open = false;
    for (const LxGlyphOutline::Segment& s : outline.Segments()) {
        switch (s.kind) {
        case LxGlyphOutline::Kind::Move:
            if (open)
                ClosePolygon();
            current = map(s.p[0]);
            AddPoint(current.x(), current.y());
            open = true;
            break;
        case LxGlyphOutline::Kind::Line:
            current = map(s.p[0]);
            AddPoint(current.x(), current.y());
            break;
        case LxGlyphOutline::Kind::Quadratic: {
            const QPointF p0 = current, p1 = map(s.p[0]), p2 = map(s.p[1]);
            const QPointF dd = p0 - 2 * p1 + p2;
            const int n = 1 << Level(Spread(dd.x(), dd.y()), tolerance);
            for (int i = 1; i <= n; ++i) {
                const double t = double(i) / n, u = 1 - t;
                const QPointF q = u * u * p0 + 2 * u * t * p1 + t * t * p2;
                AddPoint(q.x(), q.y());
            }
            current = p2;
            break;
        }
        case LxGlyphOutline::Kind::Cubic: {
            // CFF curves: the same subdivision, with the larger second difference; a cubic
            // strays three times as far from its chords as a quadratic of that difference.
            const QPointF p0 = current, p1 = map(s.p[0]), p2 = map(s.p[1]), p3 = map(s.p[2]);
            const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
            const double d = 3 * std::max(Spread(d1.x(), d1.y()), Spread(d2.x(), d2.y()));
            const int n = 1 << Level(d, tolerance);
            for (int i = 1; i <= n; ++i) {
                const double t = double(i) / n, u = 1 - t;
                const QPointF q = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
                AddPoint(q.x(), q.y());
            }
            current = p3;
            break;
        }
        }
    }
    if (open)
        ClosePolygon();
    return int(m_counts.size() - before);
}

void LxGlyphPolygons::Draw(LxDC* pDC, int dx, int dy, int penWidth, COLORREF color) const
{
    if (!pDC || m_counts.empty())
        return;
    const int saved = pDC->SaveDC();
    // One logical unit per device pixel, moved by the offset.
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(dx, dy);
    pDC->SetPolyFillMode(WINDING);
    pDC->SetROP2(R2_COPYPEN);
    pDC->SelectBrush(LxBrush::Solid(color));
    pDC->SelectPen(penWidth > 0 ? LxPen(PS_SOLID, penWidth, color) : LxPen::Null());
    pDC->PolyPolygon(m_points.data(), m_counts.data(), int(m_counts.size()));
    pDC->RestoreDC(saved);
}
