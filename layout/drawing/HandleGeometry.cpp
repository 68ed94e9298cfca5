#include "layout/drawing/HandleGeometry.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxObjCodes.h"

#include <climits>
#include <cstdlib>

namespace {

// Where the code lies across an axis: 0 at the start, 1 in the middle, 2 at the end.
int ColumnOf(int code)
{
    switch (code) {
    case LxAnchor::Top:
    case LxAnchor::Bottom:
    case LxAnchor::Center:
        return 1;
    case LxAnchor::TopRight:
    case LxAnchor::Right:
    case LxAnchor::BottomRight:
        return 2;
    default:
        return 0;
    }
}

int RowOf(int code)
{
    switch (code) {
    case LxAnchor::Left:
    case LxAnchor::Right:
    case LxAnchor::Center:
        return 1;
    case LxAnchor::BottomLeft:
    case LxAnchor::Bottom:
    case LxAnchor::BottomRight:
        return 2;
    default:
        return 0;
    }
}

// The start of a span of `length` whose point at `where` (start, middle, end) lies on that
// point of [a, b].
LONG PlaceSpan(LONG a, LONG b, LONG length, int where)
{
    switch (where) {
    case 1: return LONG(int64_t(MidCoordinate(a, b)) - length / 2);
    case 2:
        return LONG(int64_t(b) - length);
    default:
        return a;
    }
}

}  // namespace

POINT GetRectHandlePoint(const RECT& rect, int code)
{
    if (code < LxAnchor::TopLeft || code > LxAnchor::Center)
        code = LxAnchor::TopLeft;
    const int column = ColumnOf(code), row = RowOf(code);
    const LONG x = column == 0 ? rect.left : column == 1 ? MidCoordinate(rect.left, rect.right) : rect.right;
    const LONG y = row == 0 ? rect.top : row == 1 ? MidCoordinate(rect.top, rect.bottom) : rect.bottom;
    return POINT(x, y);
}

void SetRectHandlePoint(int code, RECT& rect, int x, int y)
{
    switch (code) {
    case LxAnchor::Top:
        rect.top = y;
        break;
    case LxAnchor::TopRight:
        rect.right = x;
        rect.top = y;
        break;
    case LxAnchor::Left:
        rect.left = x;
        break;
    case LxAnchor::Right:
        rect.right = x;
        break;
    case LxAnchor::BottomLeft:
        rect.left = x;
        rect.bottom = y;
        break;
    case LxAnchor::Bottom:
        rect.bottom = y;
        break;
    case LxAnchor::BottomRight:
        rect.right = x;
        rect.bottom = y;
        break;
    default:
        rect.left = x;
        rect.top = y;
        break;
    }
}

RECT AlignRectAtAnchor(RECT& out, const RECT& reference, const RECT& size, int code)
{
    const RECT ref = reference.Normalized();
    // A size rect may run against the axes (a drag to the upper left); only its extent counts.
    const LONG width = LONG(std::min<int64_t>(std::abs(int64_t(size.right) - size.left), INT_MAX));
    const LONG height = LONG(std::min<int64_t>(std::abs(int64_t(size.bottom) - size.top), INT_MAX));
    if (code < LxAnchor::Top || code > LxAnchor::Center)
        code = LxAnchor::TopLeft;
    const LONG left = PlaceSpan(ref.left, ref.right, width, ColumnOf(code));
    const LONG top = PlaceSpan(ref.top, ref.bottom, height, RowOf(code));
    out = RECT(left, top, LONG(int64_t(left) + width), LONG(int64_t(top) + height));
    return out;
}
