/*
 * Works out triangular heads for the ends of lines and curves from an arrow code and the pen
 * width, and fills them. The constructor copies the pen's width and colour, so the wanted pen must
 * be selected by then. One of the Set methods then stores the triangles, which DrawArrowHeads
 * fills in that colour. Straight lines get the tip on the end point, curves the centroid.
 */
#include "layout/drawing/DrawArrow.h"

#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle between the line and a side of the head; tan of it is just under 2, so the base
// is a little wider than the head is long.
const double kHalfWidthDivisor = std::tan(1.1070614094444444);

struct Direction {
    double x = 0, y = 0;
};

// Coinciding points give a zero vector, which collapses a head into one point instead of dividing
// by zero.
Direction UnitVector(POINT a, POINT b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx == 0)
        return {0, dy > 0 ? 1.0 : dy < 0 ? -1.0 : 0.0};
    const double length = std::hypot(dx, dy);
    return {dx / length, dy / length};
}

LONG Trunc(double v)
{
    return LONG(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

POINT Mean(const POINT* points, int count)
{
    qint64 x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        x += points[i].x;
        y += points[i].y;
    }
    return POINT(LONG(x / count), LONG(y / count));
}

}  // namespace

CDrawArrow::CDrawArrow(LxDC* pDC)
{
    m_nWidth = pDC->GetPen().Width();
    m_color = pDC->GetPen().Color();
}

double CDrawArrow::ArrowLength(BYTE code, int penWidth)
{
    // The width is divided as an integer: a pen of 7 gives 1, so code 16 yields 1 * 4.5 + 30 =
    // 34.5.
    const double quarter = double(unsigned(penWidth) / 4u);
    switch (code) {
    case 16:
        return quarter * 4.5 + 30;
    case 18:
        return quarter * 5.5 + 40;
    case 19:
        return quarter * 7 + 50;
    default:
        return 0;
    }
}

int CDrawArrow::GetArrowLength(BYTE beginCode, BYTE endCode, int penWidth)
{
    return int(std::max(ArrowLength(beginCode, penWidth), ArrowLength(endCode, penWidth)));
}

void CDrawArrow::ComputeArrowHeads(POINT a, POINT b, double lb, double le, POINT begin[3], POINT end[3])
{
    const Direction u = UnitVector(a, b);
    // n is u turned by a right angle. From (0,0) to (100,0) with lb 30, half the base is about 15,
    // so the base corners land at (30,-15) and (30,15).
    const Direction n{u.y, -u.x};
    const double hb = lb / kHalfWidthDivisor, he = le / kHalfWidthDivisor;
    const double bx = a.x + lb * u.x, by = a.y + lb * u.y;
    begin[0] = a;
    begin[1] = POINT(Trunc(bx + hb * n.x), Trunc(by + hb * n.y));
    begin[2] = POINT(Trunc(bx - hb * n.x), Trunc(by - hb * n.y));
    const double ex = b.x - le * u.x, ey = b.y - le * u.y;
    end[0] = b;
    end[1] = POINT(Trunc(ex + he * n.x), Trunc(ey + he * n.y));
    end[2] = POINT(Trunc(ex - he * n.x), Trunc(ey - he * n.y));
}

void CDrawArrow::SetLineArrows(POINT& start, POINT& end, BYTE beginCode, BYTE endCode)
{
    const double lb = ArrowLength(beginCode, m_nWidth), le = ArrowLength(endCode, m_nWidth);
    m_bBegin = lb > 0;
    m_bEnd = le > 0;
    ComputeArrowHeads(start, end, lb, le, m_begin, m_end);
    // The line stops a little inside each head, so that no flat end shows beside the tip.
    const Direction u = UnitVector(start, end);
    const POINT a = start, b = end;
    // With a length of 30 the line starts 27 units in, 3 short of the head's base.
    start = POINT(Trunc(a.x + 0.9 * lb * u.x), Trunc(a.y + 0.9 * lb * u.y));
    end = POINT(Trunc(b.x - 0.9 * le * u.x), Trunc(b.y - 0.9 * le * u.y));
}

void CDrawArrow::SetPolylineArrows(const POINT* points, int count, BYTE beginCode, BYTE endCode)
{
    if (!points || count < 2)
        return;
    const double lb = ArrowLength(beginCode, m_nWidth), le = ArrowLength(endCode, m_nWidth);
    m_bBegin = lb > 0;
    m_bEnd = le > 0;
    // The heads follow the general direction of the last few points, not the last segment,
    // which on a curve may be very short.
    const int refs = std::min(count - 1, 3);
    const POINT beginFrom = Mean(points + 1, refs);
    // The end point itself is left out of the mean; with 5 points the end direction comes from
    // points 1 to 3.
    const POINT endFrom = count >= 4 ? Mean(points + count - 4, 3) : Mean(points, count - 1);
    const auto centre = [](POINT tri[3], POINT on) {
        const POINT c = Mean(tri, 3);
        for (int i = 0; i < 3; ++i) {
            tri[i].x += on.x - c.x;
            tri[i].y += on.y - c.y;
        }
    };
    POINT unused[3];
    // Both heads are built as end heads, their direction running from the mean towards the end
    // point; the begin length of 0 just feeds the unused triangle.
    ComputeArrowHeads(beginFrom, points[0], 0, lb, unused, m_begin);
    centre(m_begin, points[0]);
    ComputeArrowHeads(endFrom, points[count - 1], 0, le, unused, m_end);
    centre(m_end, points[count - 1]);
}

void CDrawArrow::DrawArrowHeads(LxDC* pDC, const POINT* first, const POINT* second)
{
    if (pDC->GetPen().IsNull() || (!first && !second))
        return;
    // The null pen keeps an outline from enlarging the triangles.
    const LxPen oldPen = pDC->SelectPen(LxPen(PS_NULL, m_nWidth, 0));
    const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Solid(m_color));
    if (first)
        pDC->Polygon(first, 3);
    if (second)
        pDC->Polygon(second, 3);
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
}
