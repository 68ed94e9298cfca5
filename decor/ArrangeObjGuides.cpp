// The guides of arranged text: making them, placing them on the frame, their handles, and the
// geometry of the paths the text is laid along.
#include "decor/ArrangeObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxGuideShape.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/Object.h"

#include <QCursor>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Default guide rectangles in percent of the frame: base, sub and centre per category.
constexpr RECT kDefaultGuideRects[6][3] = {
    {{10, 60, 90, 80}, {10, 20, 90, 40}, {10, 20, 90, 40}},  // LINE
    {{10, 60, 90, 80}, {10, 20, 90, 40}, {10, 20, 90, 40}},  // POLYLINE
    {{25, 25, 75, 75}, {0, 0, 100, 100}, {0, 0, 100, 100}},  // CIRCLE
    {{25, 25, 75, 75}, {0, 0, 100, 100}, {0, 0, 100, 100}},  // RECTANGLE
    {{10, 60, 90, 90}, {10, 10, 90, 70}, {10, 10, 90, 70}},  // ARC
    {{0, 40, 100, 99}, {0, 0, 100, 60}, {0, 0, 100, 60}},    // SINE
};
// Guide-mode handles per guide, per category.
constexpr int kGuideHandles[6] = {2, 3, 1, 1, 2, 2};
// Shape values of the guide classes per category.
constexpr int kGuideShapes[6] = {2, 1, 2, 0, 1, 0};
// The first level MakeGuide hands to ARC and SINE guides; the other categories never receive it.
constexpr int kCurveBase = 50;
// The longest range a text is spread over, in layout units: twice it still fits 64 bits.
constexpr int64_t kMaxRange = INT64_MAX / 4;

// The values index the second dimension of kDefaultGuideRects and the guide and rectangle arrays
// in CreateGuides, so their order must match those.
enum GuideRole { BaseRole = 0, SubRole = 1, CenterRole = 2 };

// The % operator keeps the sign of the dividend, so a negative remainder is lifted by one modulus:
// -5 with modulus 3600 gives 3595. The modulus must be positive and fit an int.
int PositiveMod(int64_t value, int64_t modulus)
{
    const int64_t r = value % modulus;
    return int(r < 0 ? r + modulus : r);
}

// The quarter turn of an angle: 0, 90, 180 or 270; any other angle counts as 0.
int QuarterTurn(int angle)
{
    return angle == 90 || angle == 180 || angle == 270 ? angle : 0;
}

// Narrows only after clamping, since points extrapolated past the end of a path can lie far
// outside the coordinate range.
LONG ClampWide(__int128 value)
{
    return LONG(std::clamp<__int128>(value, INT32_MIN, INT32_MAX));
}

// Length in tenths of a layout unit, cut to a whole number: (0,0) to (3,4) gives 50. Coinciding
// points still give 1, because PointOnGuide divides by segment lengths.
int64_t SegmentTenths(POINT a, POINT b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return std::max<int64_t>(1, int64_t(std::sqrt(dx * dx + dy * dy) * 10.0));
}

// The points of a LINE or POLYLINE guide in its rectangle, by role and angle.
std::vector<POINT> LineGuidePoints(int category, GuideRole role, int angle, const RECT& r)
{
    const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The sums are formed in 64 bits, as two large coordinates can exceed a LONG before halving.
    const LONG mx = LONG((int64_t(L) + R) / 2), my = LONG((int64_t(T) + B) / 2);
    // A LINE runs the same way for each role. Unturned it rises from bottom left to top right, and
    // each quarter turn carries both ends clockwise with the frame.
    if (category == CArrangeObj::LINE) {
        switch (angle) {
        case 90: return {{L, T}, {R, B}};
        case 180: return {{R, T}, {L, B}};
        case 270: return {{R, B}, {L, T}};
        default: return {{L, B}, {R, T}};
        }
    }
    // The base guide peaks in the middle while the other roles dip there, so the two bend toward
    // each other. The order of points is the reading direction and turns with the angle.
    if (role == BaseRole) {
        switch (angle) {
        case 90: return {{L, T}, {R, my}, {L, B}};
        case 180: return {{R, T}, {mx, B}, {L, T}};
        case 270: return {{R, B}, {L, my}, {R, T}};
        default: return {{L, B}, {mx, T}, {R, B}};
        }
    }
    switch (angle) {
    case 90: return {{R, T}, {L, my}, {R, B}};
    case 180: return {{R, B}, {mx, T}, {L, B}};
    case 270: return {{L, B}, {R, my}, {L, T}};
    default: return {{L, T}, {mx, B}, {R, T}};
    }
}

LxGuideShape* GuideShape(CLxObj* guide)
{
    // A null guide, or one without the LxGuideShape interface, gives null, so callers test the
    // result instead of the guide.
    return dynamic_cast<LxGuideShape*>(guide);
}

const LxGuideShape* GuideShape(const CLxObj* guide)
{
    return dynamic_cast<const LxGuideShape*>(guide);
}

}  // namespace

int CArrangeObj::GuideCategory() const
{
    // Anything outside LINE to SINE is treated as SINE, which keeps the result usable as an index
    // into the per-category tables.
    return category >= LINE && category <= SINE ? category : SINE;
}

LxObjPtr CArrangeObj::MakeGuide() const
{
    // The comparisons below depend on the order of the categories: LINE and POLYLINE come first,
    // ARC and SINE last.
    const int kind = GuideCategory();
    const char* name = kind == CIRCLE || kind == RECTANGLE ? "CRectObj" : kind <= POLYLINE ? "CPolyObj" : "CSineObj";
    LxObjPtr guide = CreateObjectOf<CLxObj, LxObjDelete>(name);
    if (LxGuideShape* shape = GuideShape(guide.get()); shape && kind >= ARC)
        shape->SetGuideLevels(kCurveBase, 0);
    return guide;
}

// Fills in only the guides that are missing, so it can be called again without disturbing existing
// ones or their percent rectangles.
void CArrangeObj::CreateGuides()
{
    const int kind = GuideCategory();
    LxObjPtr* guides[3] = {&baseGuide, &subGuide, &centerGuide};
    RECT* rects[3] = {&baseRect, &subRect, &centerRect};
    for (int role = BaseRole; role <= CenterRole; ++role) {
        if (*guides[role])
            continue;
        // The percent rectangle is what the object keeps; the layout rectangle is derived from it
        // with the current frame and angle.
        const RECT percent = kDefaultGuideRects[kind][role];
        RECT r;
        MapGuideRect(r, percent, PercentToLayout);
        LxObjPtr guide = MakeGuide();
        LxGuideShape* shape = GuideShape(guide.get());
        // Stops at the first guide that cannot be made. Those stored in earlier rounds stay, and
        // this role's rectangle is left unchanged.
        if (!shape)
            return;
        guide->m_rect = r;
        shape->SetGuideShape(kGuideShapes[kind]);
        if (kind <= POLYLINE) {
            for (const POINT& p : LineGuidePoints(kind, GuideRole(role), QuarterTurn(m_nAngle), r))
                shape->AddGuidePoint(p);
        }
        guide->SetDocument(m_pDocument);
        guide->m_nAngle = m_nAngle;
        *rects[role] = percent;
        *guides[role] = std::move(guide);
        // Writes the normalised category back, so code that tests the raw field, such as
        // CornerHandles, agrees with the guides just made.
        if (role == BaseRole)
            category = kind;
    }
}

void CArrangeObj::CreateGuidesAndFitFrame()
{
    // The guides must exist first, because the frame's new width is computed from the distance
    // between them.
    CreateGuides();
    if (category != CIRCLE && category != RECTANGLE) {
        const int distance = MeanGuideDistance();
        // MeanGuideDistance gives -1 without a sub guide, and the frame then keeps its size.
        if (distance > 0) {
            const RECT old = m_rect;
            // Allows half the guide distance per glyph but never less than the frame's height: 10
            // glyphs at distance 200 need 1000 units.
            const int64_t width = std::max<int64_t>(m_rect.Height(), int64_t(glyphs.size()) * distance / 2);
            const RECT sized(m_rect.left, m_rect.top, ClampToLong(m_rect.left + width), m_rect.bottom);
            RECT placed;
            AlignRectAtAnchor(placed, old, sized, m_byAnchor);
            SetRect(placed);
        }
    }
    if (baseGuide)
        baseGuide->CopyStyle(this, 0xFFFFFFFFu);
}

// Works in the opposite direction to PlaceGuides: the base guide stays put, and the frame and the
// percent rectangle are derived from it.
void CArrangeObj::FitFrameToBaseGuide()
{
    if (!baseGuide)
        return;
    // The factor 720 / 72000 is one hundredth, so the margin is the font size scaled by 100 plus
    // the offset percent. Offset 0 and size 12 give 12; offset 50 gives 18.
    const int64_t m = (int64_t(offsetFromBaseline) + 100) * fontInfo.size * 720 / 72000;
    RECT frame = baseGuide->m_rect;
    frame.InflateRect(LONG(m), LONG(m));
    m_rect = frame;
    // 100 stands in for the guide's size, as the conversion has always stored it.
    const LONG p = LONG(m * 100 / (2 * m + 100));
    // The same inset is used on all four sides. A margin of 12 gives p = 1200 / 124 = 9 and the
    // rectangle 9, 9, 91, 91.
    baseRect = RECT(p, p, 100 - p, 100 - p);
}

// Converts between percent of the frame, held in the text's unturned orientation, and layout
// coordinates. With frame 0, 0, 200, 100 and angle 90, the percents 10, 60, 90, 80 become 40, 10,
// 80, 90, and LayoutToPercent brings them back. The divisions cut fractions, so other values can
// shift slightly on a round trip.
void CArrangeObj::MapGuideRect(RECT& result, const RECT& rect, int direction) const
{
    const RECT f = m_rect.Normalized();
    const int64_t L = f.left, T = f.top, R = f.right, B = f.bottom;
    int64_t W = R - L, H = B - T;
    const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    int64_t out[4];
    if (direction == PercentToLayout) {
        // At 90 degrees the percent x axis runs down the frame and the percent y axis runs from
        // right to left, so left and right scale with the height and top and bottom with the
        // width.
        switch (QuarterTurn(m_nAngle)) {
        case 90:
            out[0] = R - b * W / 100, out[1] = T + l * H / 100, out[2] = R - t * W / 100, out[3] = T + r * H / 100;
            break;
        case 180:
            out[0] = R - r * W / 100, out[1] = B - b * H / 100, out[2] = R - l * W / 100, out[3] = B - t * H / 100;
            break;
        case 270:
            out[0] = L + t * W / 100, out[1] = B - r * H / 100, out[2] = L + b * W / 100, out[3] = B - l * H / 100;
            break;
        default:
            out[0] = L + l * W / 100, out[1] = T + t * H / 100, out[2] = L + r * W / 100, out[3] = T + b * H / 100;
            break;
        }
    } else {
        // A frame without extent has no percent scale. Dividing by 100 avoids a division by zero
        // and passes the distance through unchanged; the same holds for the height.
        if (W == 0)
            W = 100;
        if (H == 0)
            H = 100;
        // x1, y1, x2, y2 of the layout rectangle.
        const int64_t x1 = l, y1 = t, x2 = r, y2 = b;
        switch (QuarterTurn(m_nAngle)) {
        case 90:
            out[0] = (y1 - T) * 100 / H, out[1] = (R - x2) * 100 / W, out[2] = (y2 - T) * 100 / H,
            out[3] = (R - x1) * 100 / W;
            break;
        case 180:
            out[0] = (R - x2) * 100 / W, out[1] = (B - y2) * 100 / H, out[2] = (R - x1) * 100 / W,
            out[3] = (B - y1) * 100 / H;
            break;
        case 270:
            out[0] = (B - y2) * 100 / H, out[1] = (x1 - L) * 100 / W, out[2] = (B - y1) * 100 / H,
            out[3] = (x2 - L) * 100 / W;
            break;
        default:
            out[0] = (x1 - L) * 100 / W, out[1] = (y1 - T) * 100 / H, out[2] = (x2 - L) * 100 / W,
            out[3] = (y2 - T) * 100 / H;
            break;
        }
    }
    // Clamping comes before the rectangle is built, as the 64-bit products can exceed a LONG. The
    // result is ordered even when the input was not.
    result = RECT(ClampToLong(out[0]), ClampToLong(out[1]), ClampToLong(out[2]), ClampToLong(out[3])).Normalized();
}

void CArrangeObj::SetGuideRect(CLxObj* guide, const RECT& percent)
{
    if (!guide)
        return;
    RECT r;
    MapGuideRect(r, percent, PercentToLayout);
    const CRuntimeClass* lineClass = CRuntimeClass::FromName("CPolyObj");
    if (lineClass && guide->IsKindOf(lineClass)) {
        // A line guide keeps room for its pen on both sides.
        const int64_t least = 2 * int64_t(m_pen.lopnWidth.x) + 1;
        // Only the right and bottom edges give way, so the guide's top left corner stays where the
        // percents put it. A pen width of 5 needs at least 11 units.
        if (int64_t(r.right) < r.left + least)
            r.right = ClampToLong(r.left + least);
        if (int64_t(r.bottom) < r.top + least)
            r.bottom = ClampToLong(r.top + least);
    }
    guide->SetRect(r);
}

// Derives the layout rectangles again from the stored percents, which depend on the frame and the
// angle. A missing guide is skipped by SetGuideRect.
void CArrangeObj::PlaceGuides()
{
    SetGuideRect(baseGuide.get(), baseRect);
    SetGuideRect(subGuide.get(), subRect);
}

// ---- Handles in guide mode -----------------------------------------------------------------

CLxObj* CArrangeObj::SecondGuide() const
{
    // The sub guide takes precedence over the centre guide; the result is null when neither
    // exists.
    return subGuide ? subGuide.get() : centerGuide.get();
}

bool CArrangeObj::CornerHandles() const
{
    // When this holds, GetHandlePoint shows handle 1 at a corner of the base guide and any other
    // handle at the same corner of the second guide.
    return category == CIRCLE || category == RECTANGLE || (category == POLYLINE && !subGuide);
}

// The corner that is top left in the unturned text, followed clockwise through the quarter turns:
// at 90 degrees it is the top right one.
POINT CArrangeObj::GuideCorner(const CLxObj* guide) const
{
    const RECT r = guide->m_rect.Normalized();
    switch (QuarterTurn(m_nAngle)) {
    case 90: return POINT(r.right, r.top);
    case 180: return POINT(r.right, r.bottom);
    case 270: return POINT(r.left, r.bottom);
    default: return POINT(r.left, r.top);
    }
}

int CArrangeObj::GetHandleCount(int mode) const
{
    if (mode != kGuideMode)
        return 8;
    // A POLYLINE with a sub guide has 6 handles, a CIRCLE without one has 1. A centre guide adds
    // none to the count.
    return kGuideHandles[GuideCategory()] * (subGuide ? 2 : 1);
}

POINT CArrangeObj::GetHandlePoint(int handle, int mode) const
{
    if (mode != kGuideMode)
        return CLxObj::GetHandlePoint(handle, mode);
    if (CornerHandles()) {
        const CLxObj* guide = handle == 1 ? baseGuide.get() : SecondGuide();
        return guide ? GuideCorner(guide) : POINT(0, 0);
    }
    // Handles count from 1 and the base guide's come first; the rest are renumbered for the second
    // guide. With 3 base handles, handle 5 is the second guide's handle 2. Without a base guide c
    // is 0, so no valid handle reaches the null pointer.
    const int c = baseGuide ? baseGuide->GetHandleCount(kGuideMode) : 0;
    if (handle <= c)
        return baseGuide->GetHandlePoint(handle, kGuideMode);
    if (const CLxObj* guide = SecondGuide())
        return guide->GetHandlePoint(handle - c, kGuideMode);
    return m_rect.TopLeft();
}

QCursor CArrangeObj::GetHandleCursor(int handle) const
{
    // The cursor follows the corner chosen by GuideCorner: top left or bottom right at 0 and 180
    // degrees, the other diagonal at 90 and 270.
    if (CornerHandles())
        return QCursor(m_nAngle % 180 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    const int c = baseGuide ? baseGuide->GetHandleCount(kGuideMode) : 0;
    if (handle <= c)
        return baseGuide->GetHandleCursor(handle);
    if (subGuide)
        return subGuide->GetHandleCursor(handle - c);
    return QCursor();
}

BOOL CArrangeObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    if (mode != kGuideMode) {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        return SetRect(r);
    }
    m_rect.NormalizeRect();
    // Guide handles cannot leave the frame. Normalising just before matters, because clamp needs
    // its lower bound not to exceed the upper one.
    x = std::clamp<LONG>(x, m_rect.left, m_rect.right);
    y = std::clamp<LONG>(y, m_rect.top, m_rect.bottom);
    if (category == CIRCLE || category == RECTANGLE) {
        CLxObj* guide = handle == 1 ? baseGuide.get() : subGuide.get();
        if (!guide)
            return FALSE;
        // Both tables are indexed by quarter turn. kCorner is the handle at the corner GuideCorner
        // reports and kOpposite the one across from it: at 90 degrees they are 3 and 6.
        static constexpr int kCorner[4] = {1, 3, 8, 6};
        static constexpr int kOpposite[4] = {8, 6, 1, 3};
        const int turn = QuarterTurn(m_nAngle) / 90;
        // The opposite corner first, mirrored through the frame's centre: the guide stays centred.
        guide->MoveHandleTo(kOpposite[turn], ClampToLong(int64_t(m_rect.left) + m_rect.right - x),
                            ClampToLong(int64_t(m_rect.top) + m_rect.bottom - y), kGuideMode);
        guide->MoveHandleTo(kCorner[turn], x, y, kGuideMode);
        // Dragging the corner past the centre swaps the edges, so the rectangle is put in order
        // before it is used again.
        guide->m_rect.NormalizeRect();
        // The percents are the lasting record of the guide's place; without this step the next
        // PlaceGuides would undo the drag.
        MapGuideRect(guide == baseGuide.get() ? baseRect : subRect, guide->m_rect, LayoutToPercent);
        return TRUE;
    }
    const int c = baseGuide ? baseGuide->GetHandleCount(kGuideMode) : 0;
    CLxObj* guide = nullptr;
    if (handle <= c) {
        guide = baseGuide.get();
        guide->MoveHandleTo(handle, x, y, kGuideMode);
    } else if (subGuide) {
        // Only the sub guide can be dragged here; a centre guide is left alone although
        // GetHandlePoint can report its handles.
        guide = subGuide.get();
        guide->MoveHandleTo(handle - c, x, y, kGuideMode);
    }
    if (guide) {
        guide->m_rect.NormalizeRect();
        MapGuideRect(guide == baseGuide.get() ? baseRect : subRect, guide->m_rect, LayoutToPercent);
    }
    SetRect(m_rect);
    return TRUE;
}

POINT CArrangeObj::ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference)
{
    if (mode != kGuideMode)
        return CFontObj::ConstrainHandlePoint(handle, point, mode, reference);
    // Only guides with a corner handle that is mirrored through the centre keep their proportions;
    // the points of other guides move freely.
    if (category != CIRCLE && category != RECTANGLE)
        return point;
    const CLxObj* guide = handle == 1 ? baseGuide.get() : subGuide.get();
    if (!guide)
        return point;
    const RECT r = guide->m_rect.Normalized();
    const int64_t cx = (int64_t(r.left) + r.right) / 2, cy = (int64_t(r.top) + r.bottom) / 2;
    const int64_t w = r.Width(), h = r.Height();
    const int64_t dx = point.x - cx, dy = point.y - cy;
    POINT out = point;
    if (w == 0)
        out.x = LONG(cx);
    if (h == 0)
        out.y = LONG(cy);
    if (w != 0 && h != 0) {
        // Pushed outward onto the guide's diagonal.
        const int64_t needX = std::llabs(dy * w / h), needY = std::llabs(dx * h / w);
        if (std::llabs(dx) < needX)
            out.x = ClampToLong(cx + (dx < 0 ? -needX : needX));
        if (std::llabs(dy) < needY)
            out.y = ClampToLong(cy + (dy < 0 ? -needY : needY));
    }
    return out;
}

// ---- Paths ---------------------------------------------------------------------------------

int64_t CArrangeObj::GetGuidePolyline(const CLxObj* guide, std::vector<POINT>& points,
                                      std::vector<int64_t>& segments) const
{
    // Returns the path's length in tenths of a unit, with one segment fewer than points. A CIRCLE
    // yields no points and 0, as PointOnGuide computes its points directly.
    points.clear();
    segments.clear();
    const LxGuideShape* shape = GuideShape(guide);
    if (!shape)
        return 0;
    const int kind = GuideCategory();
    if (kind <= POLYLINE) {
        points = shape->GetGuideShownPoints();
    } else if (kind == RECTANGLE) {
        const RECT r = guide->m_rect.Normalized();
        const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
        const LONG mx = L + (R - L) / 2, my = T + (B - T) / 2;
        // The closed path starts and ends in the middle of the edge that is the text's bottom, and
        // runs clockwise. Repeating the first point as the last one gives the closing piece its
        // own segment.
        switch (QuarterTurn(m_nAngle)) {
        case 90: points = {{L, my}, {L, T}, {R, T}, {R, B}, {L, B}, {L, my}}; break;
        case 180: points = {{mx, T}, {R, T}, {R, B}, {L, B}, {L, T}, {mx, T}}; break;
        case 270: points = {{R, my}, {R, B}, {L, B}, {L, T}, {R, T}, {R, my}}; break;
        default: points = {{mx, B}, {L, B}, {L, T}, {R, T}, {R, B}, {mx, B}}; break;
        }
    } else if (kind != CIRCLE) {
        // The buffer is made large enough for the most points a curve can have, then cut to the
        // number written; a negative count leaves it empty.
        points.resize(LxGuideShape::kGuideCurvePoints);
        points.resize(size_t(std::max(0, shape->GetGuideCurvePoints(points.data(), guide->m_rect))));
    }
    int64_t total = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        segments.push_back(SegmentTenths(points[i - 1], points[i]));
        total += segments.back();
    }
    return total;
}

void CArrangeObj::MakeGuidePath(const CLxObj* guide, GuidePath& path) const
{
    path.total = GetGuidePolyline(guide, path.points, path.segments);
    // Holds the running start of each segment and, last, the total, so it is one longer than
    // segments: lengths 30 and 50 give 0, 30, 80.
    path.starts.assign(1, 0);
    for (int64_t length : path.segments)
        path.starts.push_back(path.starts.back() + length);
    // The guide and its rectangle identify a kept path; PointOnGuide rebuilds it when either
    // differs.
    path.guide = guide;
    path.rect = guide->m_rect;
}

// The parameter is in tenths of a degree on a CIRCLE, counterclockwise from the right, and in per
// mille of the length on other paths. The direction is in tenths of a degree, 0 to 3599. Either
// output may be null, and on false neither is written.
bool CArrangeObj::PointOnGuide(const CLxObj* guide, int param, POINT* point, int* direction) const
{
    if (!guide)
        return false;
    int dir = 0;
    if (GuideCategory() == CIRCLE) {
        const RECT r = guide->m_rect;
        // The radii are whole units, as the path has always measured them.
        const int64_t radiusX = (int64_t(r.right) - r.left) / 2, radiusY = (int64_t(r.bottom) - r.top) / 2;
        const auto rx = double(radiusX), ry = double(radiusY);
        const int64_t cx = (int64_t(r.left) + r.right) / 2, cy = (int64_t(r.top) + r.bottom) / 2;
        const int a = PositiveMod(param, 3600);
        const double g = std::tan(a * std::numbers::pi / 1800.0);
        const double denominator = rx * rx * g * g + ry * ry;
        // Finds where the ray at this angle meets the ellipse. Radii 200 and 100 at 450 give g = 1
        // and X = 89, so the point lies 89 right of and 89 above the centre. A zero denominator
        // means ry is 0 and rx or g is too; X is then 0.
        const double X = denominator != 0 ? std::sqrt(rx * rx * ry * ry / denominator) : std::sqrt(rx * rx * ry * ry);
        const auto x = int64_t(X), xg = int64_t(X * g);
        if (point)
            *point = a <= 900 || a > 2700 ? POINT(ClampToLong(cx + x), ClampToLong(cy - xg))
                                          : POINT(ClampToLong(cx - x), ClampToLong(cy + xg));
        if (direction) {
            double t = 0.1;
            if (rx != 0 && denominator != 0) {
                t = 2 * rx * rx * std::sqrt(1 - X * X / (rx * rx));
                // At the far left and right the root reaches 0, and rounding can make its argument
                // negative. The negated test also catches the resulting NaN, so the division below
                // always has a positive divisor.
                if (!(t > 0.1))
                    t = 0.1;
            }
            const double s = -2 * ry * X / t;
            const int c = int(std::atan2(1.0, s) * 1800.0 / std::numbers::pi);
            // X is never negative, so c alone cannot tell the quadrants apart and each gets its
            // own formula. The path is read clockwise: at the top, c is about 900 and the sum
            // about 3600, which wraps to a direction of about 0.
            dir = a < 900 ? 900 - c : a < 1800 ? c + 2700 : a < 2700 ? 2700 - c : c + 900;
        }
    } else {
        GuidePath local;
        GuidePath* path = &local;
        if (m_keepPaths) {
            // Slot 0 belongs to the base guide and slot 1 to whichever other guide is asked for.
            path = &m_paths[guide == baseGuide.get() ? 0 : 1];
            if (path->guide != guide || !(path->rect == guide->m_rect))
                MakeGuidePath(guide, *path);
        } else {
            MakeGuidePath(guide, local);
        }
        const std::vector<POINT>& points = path->points;
        const std::vector<int64_t>& segments = path->segments;
        if (points.empty())
            return false;
        POINT at = points.front();
        if (!segments.empty()) {
            // A path across the whole coordinate range and a parameter far past its end make
            // products beyond 64 bits.
            const auto target = __int128(param) * path->total / 1000;
            // The segment that holds the target: the last whose start is not past it, the first
            // before the path and the last beyond it.
            const auto clipped = int64_t(std::clamp<__int128>(target, INT64_MIN, INT64_MAX));
            // Leaving out the first and last starts keeps k within the segments. With starts 0,
            // 30, 80 and parameter 500, the target is 40, k is 1 and the point lies 10 of 50 along
            // the second segment.
            const auto after = std::upper_bound(path->starts.begin() + 1, path->starts.end() - 1, clipped);
            const auto k = size_t(after - path->starts.begin()) - 1;
            const POINT a = points[k], b = points[k + 1];
            // Negative before the path and larger than the segment beyond it, so the point runs on
            // along the straight line of the end segment.
            const __int128 part = target - path->starts[k];
            at = POINT(ClampWide(a.x + (int64_t(b.x) - a.x) * part / segments[k]),
                       ClampWide(a.y + (int64_t(b.y) - a.y) * part / segments[k]));
            // Layout y grows downward, so the angle is subtracted to count counterclockwise: a
            // segment heading straight down gives 2700.
            dir = 3600 - int(std::atan2(double(b.y) - a.y, double(b.x) - a.x) * 1800.0 / std::numbers::pi);
        }
        if (point)
            *point = at;
    }
    if (direction) {
        // Orientation 1 turns the text half round on the path. 2 to 5 ignore the path's slope and
        // give, for an object at angle 0, the fixed directions 0, 2700, 1800 and 900.
        switch (orient) {
        case 1: dir += 1800; break;
        case 2: dir = (360 - m_nAngle) * 10; break;
        case 3: dir = (630 - m_nAngle) * 10; break;
        case 4: dir = (540 - m_nAngle) * 10; break;
        case 5: dir = (450 - m_nAngle) * 10; break;
        default: break;
        }
        *direction = PositiveMod(dir, 3600);
    }
    return true;
}

bool CArrangeObj::MeasureGuide(GuideMeasure& out) const
{
    out = GuideMeasure();
    if (!baseGuide)
        return false;
    if (GuideCategory() == CIRCLE) {
        const int64_t begin = int64_t(beginOfRange) + m_nAngle;
        int64_t end = int64_t(endOfRange) + m_nAngle;
        // An end at or before the begin is taken to lie in the next turn: 300 to 60 becomes 300 to
        // 420, a range of 120 degrees.
        if (end <= begin)
            end += 360;
        // Only the degree within the turn counts, and a range of more than one turn would lay
        // the text over itself: the walks over the range's degrees stay within one turn.
        if (end > begin) {
            out.begin = PositiveMod(begin, 360);
            out.end = out.begin + int(std::min<int64_t>(end - begin, 360));
        } else {
            // Backwards by more than a turn: nothing is in the range, and its end still counts.
            out.begin = out.end = PositiveMod(end, 360);
        }
        out.degrees.resize(360);
        int64_t sum = 0;
        for (int k = 0; k < 360; ++k) {
            POINT a, b;
            // Each entry is the arc from half a degree before k to half a degree after it. For k =
            // 0 the parameter -5 wraps to 3595 in PointOnGuide.
            PointOnGuide(baseGuide.get(), 10 * k - 5, &a, nullptr);
            PointOnGuide(baseGuide.get(), 10 * k + 5, &b, nullptr);
            out.degrees[size_t(k)] = SegmentTenths(a, b);
            sum += out.degrees[size_t(k)];
        }
        out.total = sum / 10;
        // Range degrees run clockwise from the top, while the table runs counterclockwise from the
        // right. So j = 0 reads entry 90 and j = 90 reads entry 0.
        int64_t range = 0;
        for (int j = out.begin; j < out.end; ++j)
            range += out.degrees[size_t(PositiveMod(450 - PositiveMod(j, 360), 360))];
        out.range = range / 10;
        return true;
    }
    std::vector<POINT> points;
    std::vector<int64_t> segments;
    out.total = GetGuidePolyline(baseGuide.get(), points, segments) / 10;
    // The range's ends in per mille must be ints; its length is held where the spreading of
    // the slack cannot overflow.
    const int64_t begin = std::clamp(beginOfRange, INT_MIN / 10, INT_MAX / 10);
    const int64_t end = std::clamp(endOfRange, INT_MIN / 10, INT_MAX / 10);
    // The ends are percents of the path: 20 to 70 of a length of 1000 give 500. An end before the
    // begin gives a negative range.
    out.range = int64_t(std::clamp<__int128>(__int128(end - begin) * out.total / 100, -kMaxRange, kMaxRange));
    // Stored in per mille, the parameter unit of PointOnGuide for these paths: 20 percent becomes
    // 200.
    out.begin = int(begin * 10);
    out.end = int(end * 10);
    return true;
}

int CArrangeObj::GuideDistanceAt(int param) const
{
    POINT base, sub;
    if (!PointOnGuide(baseGuide.get(), param, &base, nullptr))
        return 0;
    // Without a sub guide the sub point is the base point.
    sub = base;
    // A missing sub guide leaves the point untouched, so the distance comes out as 0.
    PointOnGuide(subGuide.get(), param, &sub, nullptr);
    const int64_t dx = std::llabs(int64_t(sub.x) - base.x), dy = std::llabs(int64_t(sub.y) - base.y);
    // At a corner the guides are apart in both axes, and the larger one is the gap between the
    // edges: 30 and 30 count as 30, not 42.
    if (GuideCategory() == RECTANGLE)
        return int(std::min<int64_t>(INT_MAX, std::max(dx, dy)));
    return int(std::min<double>(INT_MAX, std::sqrt(double(dx) * dx + double(dy) * dy)));
}

int CArrangeObj::MeanGuideDistance() const
{
    if (!subGuide)
        return -1;
    const bool circle = GuideCategory() == CIRCLE;
    // Four places a quarter of the path apart, in the parameter unit of the category.
    const int params[4] = {0, circle ? 900 : 250, circle ? 1800 : 500, circle ? 2700 : 750};
    int64_t largest = 0, smallest = INT_MAX;
    for (int param : params) {
        const int64_t d = GuideDistanceAt(param);
        if (d >= largest)
            largest = d;
        else if (d < smallest)
            smallest = d;
        if (largest == 0 && GuideCategory() == RECTANGLE)
            largest = smallest;
        // A first sample above 0 lands in largest and is copied here, so an even distance returns
        // itself.
        if (smallest == INT_MAX)
            smallest = largest;
    }
    // Not the average of the samples but the middle of the extremes: 100, 80, 120, 90 give 100. A
    // CIRCLE uses the narrowest place.
    return int(circle ? smallest : (largest + smallest) / 2);
}

RECT CArrangeObj::GetRangeBounds() const
{
    if (!baseGuide)
        return RECT();
    // Range degrees run clockwise and parameters counterclockwise, so the range's end becomes the
    // start of the walk: 0 to 90 is walked from 0 to 900. Reducing by 360 first keeps the
    // subtraction from overflowing.
    const int start = PositiveMod(450 - endOfRange % 360, 360) * 10;
    int stop = PositiveMod(450 - beginOfRange % 360, 360) * 10;
    // A range across the right-hand side passes parameter 0: 0 to 180 starts at 2700 and stops at
    // 4500, which PointOnGuide wraps.
    if (stop < start)
        stop += 3600;
    POINT p;
    PointOnGuide(baseGuide.get(), start, &p, nullptr);
    RECT bounds(p, p);
    // Samples every two degrees, so the bounds are those of the sampled points.
    for (int param = start + 1; param <= stop; param += 20) {
        PointOnGuide(baseGuide.get(), param, &p, nullptr);
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    return bounds;
}
