/*
 * Computes rectangles and points in integer page coordinates and appends a rounded outline to a Qt
 * path. Sums and differences are widened to 64 bits or double, then brought back into range by
 * ClampToLong, Truncate or StoredLength, so extreme edges saturate instead of wrapping. The
 * functions share no state: results go to reference parameters, the return value, the point array
 * or the path. Edges may run backwards (right before left), and several functions keep that
 * direction rather than normalising it.
 */
#include "layout/GeometryHelpers.h"

#include "platform/LxMath.h"

#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Drops the fraction towards zero, so -2.5 gives -2. The negated comparisons also catch NaN, which
// ends up as the minimum; converting an out-of-range double directly would be undefined.
LONG Truncate(double v)
{
    if (!(v > double(std::numeric_limits<LONG>::min())))
        return std::numeric_limits<LONG>::min();
    if (!(v < double(std::numeric_limits<LONG>::max())))
        return std::numeric_limits<LONG>::max();
    return LONG(v);
}

// Maps both edges by their offset from the source start. With target 100..200 and source 0..50,
// edges 10 and 30 become 100 + 10 * 100 / 50 = 120 and 160. Extents are signed, so a target of
// 200..100 mirrors the result: 10 becomes 180.
void MapAxis(LONG tStart, LONG tEnd, LONG sStart, LONG sEnd, LONG& a, LONG& b)
{
    const int64_t sExtent = int64_t(sEnd) - sStart;
    // A zero extent would be the divisor below.
    if (sExtent == 0) {
        a = b = MidCoordinate(tStart, tEnd);
        return;
    }
    const LONG tExtent = ClampToLong(int64_t(tEnd) - tStart);
    const LONG se = ClampToLong(sExtent);
    a = ClampToLong(int64_t(tStart) + MulDiv(ClampToLong(int64_t(a) - sStart), tExtent, se));
    b = ClampToLong(int64_t(tStart) + MulDiv(ClampToLong(int64_t(b) - sStart), tExtent, se));
}

}  // namespace

LONG ClampToLong(int64_t value)
{
    return LONG(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// Division rounds towards zero: 0 and 3 give 1, -3 and 0 give -1.
LONG MidCoordinate(LONG a, LONG b)
{
    return LONG((int64_t(a) + b) / 2);
}

LONG StoredLength(int64_t value)
{
    return LONG(std::clamp<int64_t>(value, -kMaxStoredCoordinate, kMaxStoredCoordinate));
}

LxRect StoredRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return LxRect(StoredLength(left), StoredLength(top), StoredLength(right), StoredLength(bottom));
}

void MapRectToFrame(const LxRect& target, const LxRect& source, LxRect& rect)
{
    // Without this case both axes would collapse to the target's centre point.
    if (source.left == source.right && source.top == source.bottom) {
        rect = target;
        return;
    }
    MapAxis(target.left, target.right, source.left, source.right, rect.left, rect.right);
    MapAxis(target.top, target.bottom, source.top, source.bottom, rect.top, rect.bottom);
}

// Each line reads only the edge it writes, so `out` may be the same object as `rect`.
void ScaleRect(LxRect& out, const LxRect& rect, const LxSize& num, const LxSize& den)
{
    out.left = MulDiv(rect.left, num.cx, den.cx);
    out.right = MulDiv(rect.right, num.cx, den.cx);
    out.top = MulDiv(rect.top, num.cy, den.cy);
    out.bottom = MulDiv(rect.bottom, num.cy, den.cy);
}

// For a 200 x 100 reference and a 100 x 80 drag, heightForW is 50 and widthForH is 160. Fitting
// inside gives 100 x 50, fitting around gives 160 x 80. A reference without width keeps the drag's
// own extent.
void FitAspectRect(const LxRect& drag, const LxRect& reference, LxRect& out, int around)
{
    const LONG W = ClampToLong(std::llabs(int64_t(reference.right) - reference.left));
    const LONG H = ClampToLong(std::llabs(int64_t(reference.bottom) - reference.top));
    const LONG w = ClampToLong(std::llabs(int64_t(drag.right) - drag.left));
    const LONG h = ClampToLong(std::llabs(int64_t(drag.bottom) - drag.top));
    const LONG heightForW = W != 0 ? MulDiv(H, w, W) : h;
    const LONG widthForH = H != 0 ? MulDiv(W, h, H) : w;

    LONG cx, cy;
    const bool byWidth = around ? heightForW >= h : heightForW <= h;
    if (byWidth) {
        cx = w;
        cy = heightForW;
    } else {
        cx = widthForH;
        cy = h;
    }
    // The extents above are absolute; the signs restore the drag direction. A zero extent counts
    // as positive.
    const int sx = drag.right < drag.left ? -1 : 1;
    const int sy = drag.bottom < drag.top ? -1 : 1;
    out.left = drag.left;
    out.top = drag.top;
    out.right = ClampToLong(int64_t(drag.left) + int64_t(sx) * cx);
    out.bottom = ClampToLong(int64_t(drag.top) + int64_t(sy) * cy);
}

void CenterRectOn(const LxRect& reference, LxRect& rect)
{
    // Both shifts are taken before an edge changes. Reference 0..100 and rect 10..30 have centres
    // 50 and 20, so the rect moves by 30 to 40..60, its size unchanged unless an edge is clamped.
    const int64_t dx = int64_t(MidCoordinate(reference.left, reference.right)) - MidCoordinate(rect.left, rect.right);
    const int64_t dy = int64_t(MidCoordinate(reference.top, reference.bottom)) - MidCoordinate(rect.top, rect.bottom);
    rect.left = ClampToLong(rect.left + dx);
    rect.right = ClampToLong(rect.right + dx);
    rect.top = ClampToLong(rect.top + dy);
    rect.bottom = ClampToLong(rect.bottom + dy);
}

void MakeSquareRect(LxRect& rect)
{
    const int64_t width = std::llabs(int64_t(rect.right) - rect.left);
    const int64_t height = std::llabs(int64_t(rect.bottom) - rect.top);
    if (height < width) {
        const int64_t c = MidCoordinate(rect.left, rect.right);
        const int64_t s = rect.left >= rect.right ? -height : height;
        rect.left = ClampToLong(c - s / 2);
        // `s - s / 2` keeps the odd unit that halving drops. For 0..100 and height 31, c is 50 and
        // the edges become 35 and 66, exactly 31 apart.
        rect.right = ClampToLong(c + s - s / 2);
    } else {
        const int64_t c = MidCoordinate(rect.top, rect.bottom);
        const int64_t s = rect.top >= rect.bottom ? -width : width;
        rect.top = ClampToLong(c - s / 2);
        rect.bottom = ClampToLong(c + s - s / 2);
    }
}

void RotatePointsAboutCenter(const LxRect& rect, LxPoint* points, int count, int angle)
{
    if (!points || count <= 0)
        return;
    // The centre stays a double so that a half unit survives until the final truncation.
    const double cx = (double(rect.left) + rect.right) / 2.0;
    const double cy = (double(rect.top) + rect.bottom) / 2.0;
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        switch (angle) {
        case 90:
        case -270:
            // About centre (50, 30), the point (100, 30) goes to (50, 80).
            points[i] = {Truncate(cx - (y - cy)), Truncate(cy + (x - cx))};
            break;
        case 270:
        case -90:
            points[i] = {Truncate(cx + (y - cy)), Truncate(cy - (x - cx))};
            break;
        case 180:
        case -180:
            points[i] = {Truncate(2 * cx - x), Truncate(2 * cy - y)};
            break;
        default:
            return;
        }
    }
}

void UnionNormalizedRect(LxRect& out, const LxRect& a, const LxRect& b)
{
    // Both inputs are copied in normalised form before `out` is written, so `out` may be either of
    // them. An all-zero `b` is not skipped: it pulls the union to the origin.
    const LxRect nb = b.Normalized();
    if (a.IsRectNull()) {
        out = nb;
        return;
    }
    const LxRect na = a.Normalized();
    out = LxRect(std::min(na.left, nb.left), std::min(na.top, nb.top), std::max(na.right, nb.right),
                 std::max(na.bottom, nb.bottom));
}

LxPathStatus AddRoundRectPath(const LxRect& rect, QPainterPath& path, int radius)
{
    const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const double rad = radius;
    const double d = 2.0 * rad;
    LxPathStatus status = LxPathOk;

    // Arcs take (x, y, w, h, start, sweep) with angles clockwise on the page, as the stored
    // outlines were designed; Qt counts counter-clockwise, hence the negated angles.
    auto arc = [&](double x, double y, double start, double sweep) {
        // The lines still follow, so radius 0 draws a plain rectangle and reports the invalid
        // parameter.
        if (d <= 0) {
            status = LxPathInvalidParameter;
            return;
        }
        path.arcTo(QRectF(x, y, d, d), -start, -sweep);
    };
    auto line = [&](double x1, double y1, double x2, double y2) {
        // A segment joins the open figure, like every addition to the path.
        if (path.elementCount() == 0)
            path.moveTo(x1, y1);
        else
            path.lineTo(x1, y1);
        path.lineTo(x2, y2);
    };

    // Each piece starts where the previous one ends. For a 100 x 60 rectangle at the origin with
    // radius 10, the first line runs from (0, 10) to (0, 50) and the arc in the box (0, 40, 20,
    // 20) continues to (10, 60).
    line(l, t + rad, l, b - rad);
    arc(l, b - d, 180, -90);
    line(l + rad, b, r - rad, b);
    arc(r - d, b - d, 90, -90);
    line(r, b - rad, r, t + rad);
    arc(r - d, t, 0, -90);
    line(r - rad, t, l + rad, t);
    arc(l, t, -90, -90);
    return status;
}
