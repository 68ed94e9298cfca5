/*
 * Copies a set of polygons out of a library record, then draws, moves or measures the copy. The
 * points of all polygons lie in one run and the counts divide it, so CopyFrom checks every count
 * before it takes a point.
 */
#include "graphics/PolyPolygon.h"

#include "platform/LxDC.h"
#include "platform/LxOutlineArt.h"

#include <climits>

namespace {
// A shape beyond this many points is not one the library makes: refused as damaged.
constexpr int64_t kMaxPoints = int64_t(1) << 22;
}  // namespace

BOOL CPolyPolygon::CopyFrom(const LxOutlineShapeRecord* record)
{
    // The old shape goes first, so a refused record leaves an empty one, which Draw turns down.
    m_nPolygons = 0;
    m_points.clear();
    m_counts.clear();
    if (!record || record->polygonCount < 0 || (record->polygonCount > 0 && !record->pointCounts))
        return FALSE;
    int64_t total = 0;
    for (int i = 0; i < record->polygonCount; ++i) {
        if (record->pointCounts[i] < 0)
            return FALSE;
        total += record->pointCounts[i];
        // Tested after each addition, so the sum cannot run away and an accepted one fits the int
        // of GetPointCount.
        if (total > kMaxPoints)
            return FALSE;
    }
    if (total > 0 && !record->points)
        return FALSE;
    m_color = record->color;
    m_counts.assign(record->pointCounts, record->pointCounts + record->polygonCount);
    m_points.assign(record->points, record->points + total);
    m_nPolygons = record->polygonCount;
    return TRUE;
}

int CPolyPolygon::GetPointCount() const
{
    return int(m_points.size());
}

BOOL CPolyPolygon::Draw(LxDC* pDC) const
{
    if (!pDC || m_nPolygons <= 0)
        return FALSE;
    if (m_nPolygons == 1)
        return pDC->Polygon(m_points.data(), m_counts[0]) ? TRUE : FALSE;
    return pDC->PolyPolygon(m_points.data(), m_counts.data(), m_nPolygons) ? TRUE : FALSE;
}

void CPolyPolygon::Offset(int dx, int dy)
{
    for (POINT& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
}

RECT CPolyPolygon::GetBounds() const
{
    return GetPolygonBounds(int(m_points.size()), m_points.data());
}

RECT GetPolygonBounds(int count, const POINT* points)
{
    if (count <= 0 || !points)
        return RECT();
    // Starts inside out, so the first point sets all four sides. A single point gives a rectangle
    // without width or height.
    RECT r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int i = 0; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}
