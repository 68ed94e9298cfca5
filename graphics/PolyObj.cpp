/*
 * Keeps a line, polyline or polygon as points in a frame of their own, m_rcPoints, beside the
 * object rectangle m_rect. Resizing usually changes m_rect alone; drawing, handles and hit tests
 * map between the two rectangles. Adding or moving a point maps the other way and ends in
 * RecalcBounds(TRUE), which works the pending scale into the points and makes both rectangles
 * equal again. The archive, XML and legacy readers fill the same fields, and a reader for old line
 * art, registered at start-up, turns one record into several polylines.
 */
#include "graphics/PolyObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "layout/LxPanel.h"
#include "layout/LxView.h"
#include "layout/drawing/DrawArrow.h"
#include "layout/drawing/DrawDashLine.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxLegacyLayout.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxRegion.h"
#include "platform/LxResourceStrings.h"

#include <QCursor>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

// Each record carries its own version word: any stored schema reads.
IMPLEMENT_SERIAL(CPolyObj, CLxObj, VERSIONABLE_SCHEMA | 1)

namespace {

// The handle mode in which every point has its own handle. Lines have point handles in any mode,
// see EditsPoints.
constexpr int kPointEditing = 2;
constexpr int kGrowBy = 10;
constexpr UINT kPolygonCapabilities = 0x303F;
constexpr UINT kLineCapabilities = 0x207A;
constexpr UINT kStringLine = 1164, kStringPolygon = 1168, kStringCurve = 1169;
// The least reach, in layout units, around a shape that still counts as a hit, so that thin pens
// can be picked.
constexpr int kMinHitTolerance = 30;
// Bytes that follow the common legacy record, which ReadLegacyRecord has already consumed.
constexpr int kPolyLegacyRecordSize = 14, kLineArtRecordSize = 30;
constexpr int kLegacyLineType = 4;
constexpr int kLegacyRop = 9;  // R2_MASKPEN
// A point with this value in both coordinates is no point but the gap between two runs of line
// art.
constexpr int16_t kRunBreak = 0x7FFF;

const QString kKindList = QStringLiteral("POLYGON,POLYLINE,LINE");
const QString kArrowList = QStringLiteral("SQUARE,ROUND,,,,,,,,,,,,,,,ARROW1,,ARROW1,ARROW1");

// The device pixels the points span.
QRect DeviceBounds(const std::vector<POINT>& points)
{
    if (points.empty())
        return {};
    const auto [left, right] =
        std::minmax_element(points.begin(), points.end(), [](const POINT& a, const POINT& b) { return a.x < b.x; });
    const auto [top, bottom] =
        std::minmax_element(points.begin(), points.end(), [](const POINT& a, const POINT& b) { return a.y < b.y; });
    // QRect counts both corner pixels as inside, so points from x 3 to x 7 give a width of 5, and
    // a single point still gives one pixel.
    return QRect(QPoint(left->x, top->y), QPoint(right->x, bottom->y));
}

int Sign(int64_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// One coordinate mapped from the source span into the target span.
LONG MapCoordinate(LONG v, LONG sourceLow, LONG sourceHigh, LONG targetLow, LONG targetHigh)
{
    const int64_t sourceSpan = int64_t(sourceHigh) - sourceLow;
    const int64_t targetSpan = int64_t(targetHigh) - targetLow;
    // A source without extent has no scale to apply, as with the height of a flat line: everything
    // lands in the middle of the target, and the division below never meets zero.
    if (sourceSpan == 0)
        return ClampToLong(int64_t(targetLow) + targetSpan / 2);
    const int64_t scaled = (int64_t(v) - sourceLow) * targetSpan;
    // Halves away from zero, as MulDiv rounds.
    const int64_t q = (scaled >= 0 ? scaled + std::llabs(sourceSpan) / 2 : scaled - std::llabs(sourceSpan) / 2) / sourceSpan;
    // For v 5 in a source of 0 to 10 and a target of 0 to 25, scaled is 125, adding 5 gives 130,
    // and the result is 13. For v -5 it is -13.
    return ClampToLong(int64_t(targetLow) + q);
}

// The arrow codes the package knows by name; any other reads as a plain end.
int KnownArrow(int code)
{
    return code == 1 || code == 16 ? code : 0;
}

// Style 0 becomes PS_INSIDEFRAME; all other numbers pass through as they are.
UINT LegacyPenStyle(int style)
{
    return style == 0 ? PS_INSIDEFRAME : UINT(style);
}

}  // namespace

CPolyObj::CPolyObj() = default;

// Both rectangles start equal, so the mapping between them changes nothing until one of them is
// altered.
CPolyObj::CPolyObj(const RECT& rect) : CLxObj(rect), m_rcPoints(rect) {}

void CPolyObj::MapPointsBetweenRects(POINT* points, int count, const RECT& target, const RECT& source)
{
    // More than a shortcut. While both rectangles are still empty at 0, a first point of (50, 70)
    // has to pass unchanged; MapCoordinate would see a span of zero and put it at 0.
    if (target == source)
        return;
    for (int i = 0; i < count; ++i) {
        points[i].x = MapCoordinate(points[i].x, source.left, source.right, target.left, target.right);
        points[i].y = MapCoordinate(points[i].y, source.top, source.bottom, target.top, target.bottom);
    }
}

std::vector<POINT> CPolyObj::MappedPoints(const RECT& rect) const
{
    std::vector<POINT> points = m_points;
    MapPointsBetweenRects(points.data(), int(points.size()), rect, m_rcPoints);
    return points;
}

// Half the pen width rounded up: a pen of 5 gives 3, so the frame never cuts into the stroke.
int CPolyObj::HalfPen() const
{
    return int((int64_t(m_pen.lopnWidth.x) + 1) / 2);
}

int CPolyObj::RecalcBounds(BOOL apply)
{
    if (m_points.empty())
        return 0;
    const int d = HalfPen();
    // Differing rectangles mean a resize that the points have not taken in yet. With a pen of 20,
    // a frame from 0 to 120 and a rectangle from 0 to 220, the pen margin of 10 is taken off both,
    // so points scale from 10..110 to 10..210 and a point at 60 moves to 110. The margin itself is
    // not scaled.
    if (apply && m_rect != m_rcPoints) {
        RECT source = m_rcPoints;
        source.InflateRect(-d, -d);
        RECT target = m_rect.Normalized();
        // The margin is capped at half the rectangle. With a half pen of 10 and a width of 10, dx
        // is 5 and the target shrinks to no width instead of turning inside out.
        const int dx = int(std::min<int64_t>(d, (int64_t(target.right) - target.left) / 2));
        const int dy = int(std::min<int64_t>(d, (int64_t(target.bottom) - target.top) / 2));
        target.InflateRect(-dx, -dy);
        MapPointsBetweenRects(m_points.data(), int(m_points.size()), target, source);
    }
    RECT box(m_points.front(), m_points.front());
    for (const POINT& p : m_points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    box = RECT(ClampToLong(int64_t(box.left) - d), ClampToLong(int64_t(box.top) - d), ClampToLong(int64_t(box.right) + d),
               ClampToLong(int64_t(box.bottom) + d));
    const bool changed = box != m_rcPoints || (apply && box != m_rect);
    m_rcPoints = box;
    // Both rectangles now agree, so a second call finds nothing left to scale.
    if (apply)
        m_rect = box;
    if (!changed && m_points.size() != 2)
        return 0;
    return changed ? 1 : 0;
}

void CPolyObj::AddPoint(POINT point, CLxView* view, BOOL merge)
{
    if (int(m_points.size()) >= kMaxPoints)
        return;
    // Stored points live in the points frame, so the new one has to be brought there before it is
    // compared with them.
    MapPointsBetweenRects(&point, 1, m_rcPoints, m_rect.Normalized());
    if (merge && m_points.size() >= 2) {
        const POINT b = m_points.back();
        const POINT a = m_points[m_points.size() - 2];
        // The cross product is zero when the three points lie on one line. With a (0, 0), b (5, 5)
        // and a new point (10, 10), b lies between and is dropped; with a new point (3, 3) the
        // line turns back at b, so b stays.
        const int64_t cross = (int64_t(b.x) - a.x) * (int64_t(point.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(point.x) - a.x);
        const auto between = [](LONG lo, LONG mid, LONG hi) { return (lo <= mid && mid <= hi) || (hi <= mid && mid <= lo); };
        if (cross == 0 && between(a.x, b.x, point.x) && between(a.y, b.y, point.y))
            m_points.pop_back();
    }
    if (!m_points.empty() && m_points.back() == point)
        return;
    // m_nCapacity is only a number kept for the stored record; the vector manages its own memory.
    // It grows by 10 up to kMaxPoints.
    if (int(m_points.size()) >= m_nCapacity)
        m_nCapacity = std::min(kMaxPoints, m_nCapacity + kGrowBy);
    m_points.push_back(point);
    // Has to run after the point is stored, since the new point may widen the frame, and before
    // Invalidate, which uses m_rect.
    RecalcBounds(TRUE);
    if (m_pDocument) {
        Invalidate(view);
        m_pDocument->SetModifiedFlag(TRUE);
    }
}

void CPolyObj::AddGuidePoint(POINT point)
{
    // A guide made by class name starts without points on its frame.
    if (m_points.empty())
        m_rcPoints = m_rect.Normalized();
    AddPoint(point, nullptr, FALSE);
}

int CPolyObj::TrimPolygonInProgress(int fixedCount)
{
    // Two points are the least kept, whatever the caller passes, so the segment being drawn keeps
    // both its ends.
    const size_t keep = size_t(std::max(2, fixedCount));
    if (m_points.size() > keep)
        m_points.resize(keep);
    RecalcBounds(TRUE);
    return int(m_points.size());
}

void CPolyObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        const WORD count = WORD(std::min<size_t>(m_points.size(), kMaxPoints));
        // The written capacity is kept between the count and kMaxPoints, so both fit the 16-bit
        // fields.
        const WORD capacity = WORD(std::clamp<int>(m_nCapacity, count, kMaxPoints));
        // The order and widths of these fields are the file format and have to match the reads
        // below, the fixed word after the arrows included.
        ar << WORD(1) << WORD(m_nKind) << m_byArrowBegin << m_byArrowEnd << WORD(1) << count << capacity;
        ar << LONG(m_rcPoints.left) << LONG(m_rcPoints.top) << LONG(m_rcPoints.right) << LONG(m_rcPoints.bottom);
        for (WORD i = 0; i < count; ++i)
            ar << LONG(m_points[i].x) << LONG(m_points[i].y);
        return;
    }
    WORD version, kind, reserved, count, capacity;
    BYTE arrowBegin, arrowEnd;
    ar >> version >> kind >> arrowBegin >> arrowEnd >> reserved >> count >> capacity;
    LONG left, top, right, bottom;
    ar >> left >> top >> right >> bottom;
    // Points are read one by one: a count beyond the capacity, or beyond the bytes the file
    // holds, ends in the archive's end-of-file error instead of an overrun.
    std::vector<POINT> points;
    // The reserve is capped at 1024, so a large count in a short file does not claim memory before
    // the points prove to be there.
    points.reserve(std::min<size_t>(count, 1024));
    for (WORD i = 0; i < count; ++i) {
        LONG x, y;
        ar >> x >> y;
        points.emplace_back(x, y);
    }
    // The fields of this class are set only once every read has succeeded; an error thrown on the
    // way leaves the old points and their frame in place.
    m_nKind = kind;
    // Records of version 0 have their stored arrow bytes read past and get code 1 at both ends.
    m_byArrowBegin = version == 0 ? 1 : arrowBegin;
    m_byArrowEnd = version == 0 ? 1 : arrowEnd;
    m_nCapacity = std::max<int>(capacity, count);
    m_rcPoints = RECT(left, top, right, bottom);
    m_points = std::move(points);
}

// Decides for the handle methods together whether handles are points or the 8 of the rectangle.
// They have to agree, or a handle number would mean one thing when shown and another when dragged.
bool CPolyObj::EditsPoints(int mode) const
{
    return mode == kPointEditing || m_nKind == Line;
}

// Point handles count from 1. The stored point is mapped into the object rectangle, the reverse of
// what MoveHandleTo does; a number out of range gives (0, 0).
POINT CPolyObj::GetHandlePoint(int handle, int mode) const
{
    if (!EditsPoints(mode))
        return CLxObj::GetHandlePoint(handle, mode);
    if (handle < 1 || handle > int(m_points.size()))
        return POINT(0, 0);
    POINT p = m_points[size_t(handle - 1)];
    MapPointsBetweenRects(&p, 1, m_rect.Normalized(), m_rcPoints);
    return p;
}

int CPolyObj::GetHandleCount(int mode) const
{
    return EditsPoints(mode) ? int(m_points.size()) : 8;
}

// For a line, the cursor follows the direction from the other end to the handle held, taken from
// the stored points.
QCursor CPolyObj::GetHandleCursor(int handle) const
{
    const int count = int(m_points.size());
    if (m_nKind != Line || handle < 1 || handle > count || count < 2)
        return CLxObj::GetHandleCursor(handle);
    const size_t i = size_t(handle - 1);
    POINT reference;
    if (m_nKind == Polygon) {
        const POINT prev = m_points[(i + size_t(count) - 1) % size_t(count)];
        const POINT next = m_points[(i + 1) % size_t(count)];
        reference = POINT(LONG((int64_t(prev.x) + next.x) / 2), LONG((int64_t(prev.y) + next.y) / 2));
    } else if (i == 0) {
        reference = m_points[1];
    } else if (i + 1 == size_t(count)) {
        reference = m_points[i - 1];
    } else {
        const POINT prev = m_points[i - 1], next = m_points[i + 1];
        reference = POINT(LONG((int64_t(prev.x) + next.x) / 2), LONG((int64_t(prev.y) + next.y) / 2));
    }
    const int64_t vx = int64_t(m_points[i].x) - reference.x, vy = int64_t(m_points[i].y) - reference.y;
    // Within a slope of 1 to 8 the line counts as upright or level: an offset of (100, 10) gives
    // the horizontal cursor, as 100 is at least 80, while (100, 50) gives a diagonal one.
    if (std::llabs(vy) >= 8 * std::llabs(vx))
        return QCursor(Qt::SizeVerCursor);
    if (std::llabs(vx) >= 8 * std::llabs(vy))
        return QCursor(Qt::SizeHorCursor);
    return QCursor(vx * vy < 0 ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
}

// Tests in two stages: first the object rectangle widened by the tolerance, then the part of the
// test rectangle inside it, mapped into the points frame, against the polygon or each segment. The
// points therefore need not be scaled.
BOOL CPolyObj::Intersects(const RECT& rect) const
{
    const int t = std::max({int(m_pen.lopnWidth.x), kMinHitTolerance,
                            CDrawArrow::GetArrowLength(m_byArrowBegin, m_byArrowEnd, m_pen.lopnWidth.x)});
    const RECT frame = m_rect.Normalized();
    RECT outer = frame;
    outer.InflateRect(t, t);
    const RECT test = rect.Normalized();
    RECT meet;
    if (!meet.IntersectRect(outer, test))
        return FALSE;
    // Into the points' own coordinates; a one-unit test stays one unit.
    POINT corners[2] = {meet.TopLeft(), meet.BottomRight()};
    MapPointsBetweenRects(corners, 2, m_rcPoints, frame);
    RECT probe = RECT(corners[0], corners[1]).Normalized();
    // Scaling down could shrink a click of one unit to nothing, so its size is put back after the
    // mapping.
    if (meet.Width() == 1)
        probe.right = probe.left + 1;
    if (meet.Height() == 1)
        probe.bottom = probe.top + 1;
    if (probe.IsRectEmpty())
        probe = RECT(probe.left, probe.top, probe.left + 1, probe.top + 1);

    const int count = int(m_points.size());
    if (m_nKind == Polygon) {
        // Two points enclose no area to scan, so meeting the widened frame is enough for a hit.
        if (count <= 2)
            return TRUE;
        // Only the probe's rows are scanned, up to the first pixel met: the label's extent asks
        // this of every object, several times a print, and a whole region cost a row of work
        // for each unit the shape is tall.
        return LxRegion::PolygonMeetsRect(m_points.data(), count, ALTERNATE, probe) ? TRUE : FALSE;
    }
    if (count < 2)
        return FALSE;
    for (int i = 0; i + 1 < count; ++i) {
        const POINT a = m_points[size_t(i)], b = m_points[size_t(i + 1)];
        const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
        const bool rising = dx * dy > 0;
        int64_t nx, ny;
        // Each segment becomes a band whose edges lie (nx, ny) to either side, at right angles to
        // it. From (0, 0) to (100, 50) with t 30, the offset is (15, -30). The longer axis sets
        // which component gets the full t, so the band is never narrower than t on a side, and the
        // divisor, being the larger of two lengths, is not zero.
        if (adx > ady) {
            nx = MulDiv(t, int32_t(std::min<int64_t>(ady, INT32_MAX)), int32_t(std::min<int64_t>(adx, INT32_MAX)));
            nx = rising ? nx : -nx;
            ny = -t;
        } else if (ady > adx) {
            nx = t;
            ny = MulDiv(t, int32_t(std::min<int64_t>(adx, INT32_MAX)), int32_t(std::min<int64_t>(ady, INT32_MAX)));
            ny = rising ? -ny : ny;
        } else {
            nx = rising ? t : -t;
            ny = -t;
        }
        const POINT band[4] = {
            POINT(ClampToLong(a.x + nx), ClampToLong(a.y + ny)), POINT(ClampToLong(b.x + nx), ClampToLong(b.y + ny)),
            POINT(ClampToLong(b.x - nx), ClampToLong(b.y - ny)), POINT(ClampToLong(a.x - nx), ClampToLong(a.y - ny))};
        // The band's region lies inside its corners' box: a segment whose box misses the probe
        // is not scan-converted.
        LONG left = band[0].x, right = band[0].x, top = band[0].y, bottom = band[0].y;
        for (const POINT& corner : band) {
            left = std::min(left, corner.x), right = std::max(right, corner.x);
            top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
        }
        // One unit of slack is left on each side, so a segment that just touches the probe still
        // gets the exact test.
        if (int64_t(probe.right) < int64_t(left) - 1 || int64_t(probe.left) > int64_t(right) + 1 ||
            int64_t(probe.bottom) < int64_t(top) - 1 || int64_t(probe.top) > int64_t(bottom) + 1)
            continue;
        if (LxRegion::PolygonMeetsRect(band, 4, ALTERNATE, probe))
            return TRUE;
    }
    return FALSE;
}

// Moves either a corner or side of the rectangle or a single point. FALSE means nothing changed,
// which for a point includes landing on its old place after the mapping.
BOOL CPolyObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    if (!EditsPoints(mode)) {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        return SetRect(r);
    }
    if (handle < 1 || handle > int(m_points.size()))
        return FALSE;
    POINT p(x, y);
    // Has to come before the comparison: x and y are layout coordinates, while the slot holds
    // frame coordinates.
    MapPointsBetweenRects(&p, 1, m_rcPoints, m_rect.Normalized());
    POINT& slot = m_points[size_t(handle - 1)];
    if (slot == p)
        return FALSE;
    slot = p;
    // The moved point may now lie outside the old frame, or leave it too large, so both rectangles
    // are fitted again.
    RecalcBounds(TRUE);
    return TRUE;
}

// Keeps a dragged line end at the proportions of the reference rectangle, measured from the other
// end. Other kinds, modes and handles take the base rule.
POINT CPolyObj::ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference)
{
    if (m_nKind != Line || mode != 1 || m_points.size() < 2 || (handle != 1 && handle != 2))
        return CLxObj::ConstrainHandlePoint(handle, point, mode, reference);
    const POINT fixed = GetHandlePoint(handle == 1 ? 2 : 1, mode);
    // The pen's share is taken off to get the extent of the bare line. An upright line with a pen
    // of 9 has a frame 2 * 5 = 10 wide; 10 less 9 + 1 leaves 0, so it is seen as upright. The 1
    // covers the rounding up in HalfPen.
    const int64_t pen = int64_t(m_pen.lopnWidth.x) + 1;
    const int64_t gx = std::max<int64_t>(0, std::llabs(int64_t(reference.right) - reference.left) - pen);
    const int64_t gy = std::max<int64_t>(0, std::llabs(int64_t(reference.bottom) - reference.top) - pen);
    // An upright or level reference lets the end slide along one axis only. Both cases have to be
    // gone before the divisions by gx and gy below.
    if (gx == 0)
        return POINT(fixed.x, point.y);
    if (gy == 0)
        return POINT(point.x, fixed.y);
    const int64_t dx = int64_t(point.x) - fixed.x, dy = int64_t(point.y) - fixed.y;
    // The axis that went too far is cut back. With gx 100, gy 50 and a drag of (80, 90), x keeps
    // min(80, 180) = 80 and y becomes min(90, 40) = 40. Sign keeps the end on the side it was
    // dragged to.
    const int64_t x = fixed.x + Sign(dx) * std::min(std::llabs(dx), std::llabs(dy * gx / gy));
    const int64_t y = fixed.y + Sign(dy) * std::min(std::llabs(dy), std::llabs(dx * gy / gx));
    return POINT(ClampToLong(x), ClampToLong(y));
}

void CPolyObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(m_nKind == Polygon ? kStringPolygon
                                         : m_nKind == Line  ? kStringLine
                                                            : kStringCurve);
}

UINT CPolyObj::GetCapabilities(UINT mask) const
{
    return mask & (m_nKind == Polygon ? kPolygonCapabilities : kLineCapabilities);
}

// CopyFrom is not overridden here, so the fields this class declares are copied one by one; a new
// field has to be added to this list. Points and frame belong together, as either alone would
// change the shown shape.
LxObjPtr CPolyObj::Clone()
{
    auto copy = MakeLxObj<CPolyObj>(m_rect);
    copy->CopyFrom(*this);
    copy->m_nKind = m_nKind;
    copy->m_nCapacity = m_nCapacity;
    copy->m_points = m_points;
    copy->m_rcPoints = m_rcPoints;
    return copy;
}

// The rectangle is adjusted on a copy, so drawing leaves m_rect alone.
RECT CPolyObj::PenAdjusted(LxDC* pDC, const RECT& rect) const
{
    RECT r = rect.Normalized();
    if (CLxPanel::AdjustDraw() > 0)
        AdjustRectForPen(pDC, r);
    return r;
}

bool CPolyObj::SelectsDrawingAttributes() const
{
    return true;
}

// Paints in two steps: the pattern inside a polygon first, then the outline with its arrowheads,
// so the outline stays on top of the fill.
bool CPolyObj::DrawContent(LxDC* pDC, DWORD flags)
{
    const int count = int(m_points.size());
    if (m_nKind == Polygon && count > 2
        && (m_nFillKind == LxFill::PicturePattern || (m_brush.lbStyle == BS_PATTERN && m_brush.lbHatch > 1))) {
        // The region is built in device pixels, hence LPtoDP, while the pattern calls still get
        // the frame in layout units.
        const RECT frame = m_rect.Normalized();
        std::vector<POINT> device = MappedPoints(frame);
        pDC->LPtoDP(device.data(), count);
        // The polygon's rows are made where they can be seen only, and counted first.
        const QRect seen = DeviceBounds(device) & pDC->ClipBounds();
        if (!seen.isEmpty() && pDC->CountRegionRows(seen.height(), count)) {
            const LxRegion region = LxRegion::Polygon(device.data(), count, ALTERNATE, seen);
            if (m_nFillKind == LxFill::PicturePattern)
                FillRegionWithLibraryPattern(pDC, frame, int(m_brush.lbHatch), &region,
                                             (flags & LxDraw::MonoMask) ? TRUE : FALSE);
            else
                FillRegionWithPattern(pDC, frame, int(m_brush.lbHatch), &region);
        }
    }
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags)) {
        std::vector<POINT> points = MappedPoints(PenAdjusted(pDC, m_rect));
        CDrawDashLine dash(pDC, m_byArrowBegin, m_byArrowEnd, flags, m_pDocument);
        CDrawArrow arrows(pDC);
        if (m_nKind == Polygon) {
            dash.DrawPolygon(pDC, points.data(), count);
        } else if (m_nKind == Line) {
            if (count >= 2) {
                // Only the first two points make a line. The arrows are worked out from its ends
                // before the stroke, and the heads painted after it, so they cover the stroke
                // where they meet.
                POINT a = points[0], b = points[1];
                arrows.SetLineArrows(a, b, m_byArrowBegin, m_byArrowEnd);
                dash.DrawLine(pDC, a, b);
                arrows.DrawArrowHeads(pDC);
            }
        } else if (count > 0) {
            arrows.SetPolylineArrows(points.data(), count, m_byArrowBegin, m_byArrowEnd);
            dash.DrawPolyline(pDC, points.data(), count);
            arrows.DrawArrowHeads(pDC);
        }
    }
    return true;
}

void CPolyObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    const std::vector<POINT> points = MappedPoints(PenAdjusted(pDC, rect));
    const int count = int(points.size());
    if (m_nKind == Polygon) {
        pDC->Polygon(points.data(), count);
    } else if (m_nKind == Line) {
        if (count >= 2) {
            pDC->MoveTo(points[0].x, points[0].y);
            pDC->LineTo(points[1].x, points[1].y);
        }
    } else {
        pDC->Polyline(points.data(), count);
    }
}

// Shapes with more points keep them as they are and scale when mapped. A two-point one is refitted
// at once, as its rectangle has to leave room for the pen: a level line with a pen of 20, set to a
// height of 5, ends up 20 high again.
BOOL CPolyObj::SetRect(const RECT& rect)
{
    if (!CLxObj::SetRect(rect))
        return FALSE;
    if (m_points.size() == 2)
        RecalcBounds(TRUE);
    return TRUE;
}

// The angle asked for is absolute while the points need the difference, so the old angle is read
// before the base call. An object at 90 asked for 270 turns its points by 180.
BOOL CPolyObj::Rotate(int angle)
{
    const int before = m_nAngle;
    if (!CLxObj::Rotate(angle))
        return FALSE;
    const int turn = int(int64_t(angle) - before);
    // A copy, because points and corners have to turn about the same centre. Turned corners can
    // change places, hence Normalized.
    const RECT frame = m_rcPoints;
    RotatePointsAboutCenter(frame, m_points.data(), int(m_points.size()), turn);
    POINT corners[2] = {frame.TopLeft(), frame.BottomRight()};
    RotatePointsAboutCenter(frame, corners, 2, turn);
    m_rcPoints = RECT(corners[0], corners[1]).Normalized();
    return TRUE;
}

// Without a view, all views are told through the document; with one, only that view is repainted.
void CPolyObj::Invalidate(CLxView* view)
{
    if (m_pDocument)
        m_pDocument->AddChangedObject(this);
    if (!view) {
        if (m_pDocument)
            m_pDocument->UpdateAllViews(nullptr, 1, this);
        return;
    }
    RECT r = m_rect.Normalized();
    // Arrowheads reach beyond the frame.
    const int arrow = CDrawArrow::GetArrowLength(m_byArrowBegin, m_byArrowEnd, m_pen.lopnWidth.x);
    // Only the excess is added: an arrow length of 50 with a pen of 10 widens the rectangle by 50
    // - 30 = 20, and shorter arrows add nothing.
    const int reach = arrow - std::max(kMinHitTolerance, int(m_pen.lopnWidth.x));
    if (reach > 0)
        r.InflateRect(reach, reach);
    r = view->LayoutToDeviceRect(r);
    // Added after the conversion, so this margin is in device pixels and stays the same at any
    // zoom.
    const int inflate = (view->m_bActive || Query(LxQuery::PlaceholderState, 0, nullptr)) ? 6 : 1;
    r.InflateRect(inflate, inflate);
    view->InvalidateRect(r, FALSE);
}

int CPolyObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::MemberChanged:
        // The changed member may be the pen width, which the rectangle of a two-point shape has to
        // make room for.
        if (m_points.size() == 2)
            RecalcBounds(TRUE);
        return 1;
    case LxQuery::Supported:
        return 1;
    default:
        return CLxObj::Query(code, param, out);
    }
}

// Reads the common record and then 14 bytes of its own, and answers the bytes used by both, or 0
// when either falls short.
int CPolyObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    BYTE base[24];
    const int consumed = ReadLegacyRecord(file, header, base);
    if (consumed <= 0)
        return 0;
    uchar b[kPolyLegacyRecordSize];
    if (file.read(reinterpret_cast<char*>(b), kPolyLegacyRecordSize) != kPolyLegacyRecordSize)
        return 0;
    m_nKind = qFromLittleEndian<int16_t>(b) == 2 ? Line : Polyline;
    m_pen.lopnStyle = LegacyPenStyle(qFromLittleEndian<int16_t>(b + 2));
    // Widths are scaled by 10/4 with rounding: 4 becomes 10, and 5 becomes 13. The pen has to be
    // set before the points are added, since the frame is fitted to it.
    m_pen.lopnWidth.x = m_pen.lopnWidth.y = MulDiv(qFromLittleEndian<int16_t>(b + 4), 10, 4);
    m_nRop2 = kLegacyRop;
    const RECT old = m_rect;
    // Both rectangles are emptied so that AddPoint takes the coordinates unscaled; the old one is
    // kept, as its corners become the two ends.
    m_rect = RECT();
    m_rcPoints = RECT();
    m_points.clear();
    if (qFromLittleEndian<uint16_t>(base) == kLegacyLineType) {
        AddPoint(old.TopLeft(), nullptr, FALSE);
        AddPoint(old.BottomRight(), nullptr, FALSE);
    }
    return consumed + kPolyLegacyRecordSize;
}

// Saves the kind and arrows, the points frame and the points as three child elements. On loading
// each is optional, and a missing one leaves its fields as they were.
void CPolyObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(QStringLiteral("draw:polyStyle"), element);
        SetEnumAttribute(QStringLiteral("shape"), m_nKind, style, kKindList);
        SetEnumAttribute(QStringLiteral("arrowBegin"), m_byArrowBegin, style, kArrowList);
        SetEnumAttribute(QStringLiteral("arrowEnd"), m_byArrowEnd, style, kArrowList);
        LxXmlElement origin = package->CreateElement(QStringLiteral("draw:polyOrgPos"), element);
        // The frame is saved with the points because they only have a place and scale relative to
        // it.
        SetStringAttribute(QStringLiteral("x"), FormatLength(m_rcPoints.left), origin);
        SetStringAttribute(QStringLiteral("y"), FormatLength(m_rcPoints.top), origin);
        SetStringAttribute(QStringLiteral("width"), FormatLength(m_rcPoints.Width()), origin);
        SetStringAttribute(QStringLiteral("height"), FormatLength(m_rcPoints.Height()), origin);
        if (!m_points.empty()) {
            LxXmlElement points = package->CreateElement(QStringLiteral("draw:polyLinePoints"), element);
            QStringList pairs;
            pairs.reserve(qsizetype(m_points.size()));
            for (const POINT& p : m_points)
                pairs << FormatLength(p.x) + QLatin1Char(',') + FormatLength(p.y);
            SetStringAttribute(QStringLiteral("points"), pairs.join(QLatin1Char(' ')), points);
        }
        return;
    }
    if (LxXmlElement style = GetChildElement(QStringLiteral("draw:polyStyle"), element, 0)) {
        m_nKind = GetEnumAttribute(QStringLiteral("shape"), style, kKindList, m_nKind);
        m_byArrowBegin = BYTE(KnownArrow(GetEnumAttribute(QStringLiteral("arrowBegin"), style, kArrowList, 0)));
        m_byArrowEnd = BYTE(KnownArrow(GetEnumAttribute(QStringLiteral("arrowEnd"), style, kArrowList, 0)));
    }
    if (LxXmlElement origin = GetChildElement(QStringLiteral("draw:polyOrgPos"), element, 0)) {
        const QString zero = QStringLiteral("0pt");
        const int64_t x = ParseLength(GetStringAttribute(QStringLiteral("x"), origin, zero));
        const int64_t y = ParseLength(GetStringAttribute(QStringLiteral("y"), origin, zero));
        const int64_t w = ParseLength(GetStringAttribute(QStringLiteral("width"), origin, zero));
        const int64_t h = ParseLength(GetStringAttribute(QStringLiteral("height"), origin, zero));
        // The sums are made in 64 bits and clamped afterwards, so a large position with a large
        // width cannot wrap round.
        m_rcPoints = RECT(ClampToLong(x), ClampToLong(y), ClampToLong(x + w), ClampToLong(y + h));
    }
    if (LxXmlElement list = GetChildElement(QStringLiteral("draw:polyLinePoints"), element, 0)) {
        const QString text = GetStringAttribute(QStringLiteral("points"), list, QString());
        const QList<QStringView> items = QStringView(text).split(u' ', Qt::SkipEmptyParts);
        // Points beyond the 16-bit limit are dropped, as the archive record could not count them.
        const qsizetype count = std::min<qsizetype>(items.size(), kMaxPoints);
        m_points.clear();
        m_points.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype comma = items[i].indexOf(u',');
            const QString x = (comma < 0 ? items[i] : items[i].left(comma)).toString();
            const QString y = comma < 0 ? QString() : items[i].mid(comma + 1).toString();
            m_points.emplace_back(ParseLength(x), ParseLength(y));
        }
        // The next multiple of 10 above the count: 25 gives 30, and 20 gives 30 too, up to
        // kMaxPoints.
        m_nCapacity = std::min<int>(int(count / kGrowBy) * kGrowBy + kGrowBy, kMaxPoints);
    }
}

// All reads come before the first object is made, so a damaged record answers 0 and leaves the
// list untouched. The local style object takes the record's attributes and serves as the pattern
// for each run.
int ImportLegacyLineArt(QIODevice& file, int, QByteArrayView header, CLxObjList& list, CLxDoc* doc)
{
    CPolyObj style;
    BYTE base[24];
    const int consumed = style.ReadLegacyRecord(file, header, base);
    if (consumed <= 0)
        return 0;
    uchar b[kLineArtRecordSize];
    if (file.read(reinterpret_cast<char*>(b), kLineArtRecordSize) != kLineArtRecordSize)
        return 0;
    const auto word = [&](int at) { return qFromLittleEndian<int16_t>(b + at); };
    const int count = qFromLittleEndian<uint16_t>(b + 24);
    const RECT drawing(word(14), word(16), word(18), word(20));
    int total = consumed + kLineArtRecordSize;
    // Too few points for a line: the bytes count as consumed, so the caller can go on behind them,
    // and nothing is appended.
    if (count < 2)
        return total;
    // The points lie inside this record; a count beyond it is damage.
    if (file.bytesAvailable() < qint64(count) * 4)
        return 0;
    std::vector<POINT> points(static_cast<size_t>(count));
    for (POINT& p : points) {
        uchar xy[4];
        if (file.read(reinterpret_cast<char*>(xy), 4) != 4)
            return 0;
        p = POINT(qFromLittleEndian<int16_t>(xy), qFromLittleEndian<int16_t>(xy + 2));
    }
    total += count * 4;

    style.m_nKind = CPolyObj::Polyline;
    style.m_pen.lopnStyle = LegacyPenStyle(word(2));
    style.m_pen.lopnWidth.x = style.m_pen.lopnWidth.y = MulDiv(word(4), 10, 4);
    style.m_nRop2 = kLegacyRop;
    const RECT target = style.m_rect;
    // Clones have to start with empty rectangles, or AddPoint would scale points that are already
    // in layout coordinates.
    style.m_rect = RECT();
    // Clones the style, which has no points itself, and hands the released pointer to the list;
    // run is only borrowed from then on.
    const auto startRun = [&] {
        auto* run = static_cast<CPolyObj*>(style.Clone().release());
        list.AddTail(run);
        run->SetDocument(doc);
        return run;
    };
    CPolyObj* run = startRun();
    for (POINT p : points) {
        if (p.x == kRunBreak && p.y == kRunBreak) {
            run = startRun();
            continue;
        }
        // From the record's own drawing area to the object's place: with 0 to 1000 drawn into 0 to
        // 500, a coordinate of 400 becomes 200.
        CPolyObj::MapPointsBetweenRects(&p, 1, target, drawing);
        // Added as loaded, not as drawn: no document to tell yet.
        CLxDoc* owner = run->m_pDocument;
        run->m_pDocument = nullptr;
        run->AddPoint(p, nullptr, FALSE);
        run->m_pDocument = owner;
    }
    return total;
}

namespace {

// Registers the reader while static objects are being set up, before main runs. The comma
// expression only serves to give the constant a value.
const bool kLineArtReader = (LxLegacyLayout::SetLineArtImporter(&ImportLegacyLineArt), true);

}  // namespace
