/*
 * Turns a rectangle, two percentage levels and a quarter turn into a 100-point curve, then draws
 * it, hit-tests it and lets its levels be dragged. Both drawing routes pass the rectangle from
 * PointsRect to ComputePoints. GetHandlePoint, Intersects and MoveHandleTo don't use the points;
 * each works from the levels again with its own switch on Orientation, so a change to what a level
 * or an angle means has to reach all four switches. Both serializers carry the levels and the
 * shape after the base object's data.
 */
#include "graphics/SineObj.h"

#include "layout/LxObjCodes.h"
#include "layout/LxPanel.h"
#include "layout/drawing/DrawDashLine.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CSineObj, CLxObj, 1)

namespace {

constexpr int kShapeEditing = 2;
constexpr UINT kSineCapabilities = 0x203E;
// The arc keeps its levels this many percentage points apart.
constexpr int kArcGap = 10;

// The constants of the stored design, not 2 pi and pi: curves keep their exact points.
double Wave(int i)
{
    return std::sin(i * 6.28 / 100 + 3.14);
}

LONG SineTrunc(double v)
{
    return LONG(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// value * length / 100 in 64 bits, truncated toward zero.
LONG Percent(qint64 value, qint64 length)
{
    return LONG(value * length / 100);
}

}  // namespace

CSineObj::CSineObj() = default;

CSineObj::CSineObj(const RECT& rect) : CLxObj(rect) {}

// An angle other than these three counts as 0, so the default branch of each switch on the result
// is the unturned curve.
int CSineObj::Orientation() const
{
    switch (m_nAngle) {
    case 90:
    case 180:
    case 270:
        return m_nAngle;
    default:
        return 0;
    }
}

// Works along the run and deep from the reference edge, which is the top at 0, right at 90, bottom
// at 180 and left at 270. The rectangle need not be normalised: a reversed side gives a negative
// extent and mirrors the curve. The buffer must hold kPointCount points.
int CSineObj::ComputePoints(POINT* points, int left, int top, int right, int bottom) const
{
    const qint64 L = left, T = top, R = right, B = bottom;
    const qint64 W = R - L, H = B - T;
    const int angle = Orientation();
    const bool across = angle == 90 || angle == 270;  // the curve runs down or up
    const qint64 depth = across ? W : H;
    // The signed amplitude: depth 200, base 50 and peak 0 give 100. It is negative when the peak
    // level exceeds the base.
    const qint64 a = Percent(qint64(m_nBase) - m_nMinMax, depth);
    // The baseline, and the direction away from the reference edge (+1 or -1 on the depth axis).
    qint64 base = 0;
    int away = 1;
    switch (angle) {
    case 90:
        base = R - Percent(m_nBase, W);
        away = -1;
        break;
    case 180:
        base = B - Percent(m_nBase, H);
        away = -1;
        break;
    case 270:
        base = L + Percent(m_nBase, W);
        break;
    default:
        base = T + Percent(m_nBase, H);
        break;
    }
    // Run coordinates: from where, in which direction, how long.
    const qint64 runStart = angle == 0 ? L : angle == 90 ? T : angle == 180 ? R : B;
    const int runSign = angle == 0 || angle == 90 ? 1 : -1;
    const qint64 run = across ? H : W;
    const auto put = [&](int i, qint64 along, qint64 deep) {
        points[i] = across ? POINT(LONG(deep), LONG(along)) : POINT(LONG(along), LONG(deep));
    };

    if (m_nShape != Arc) {
        // Wave goes negative first, so point 25 swings towards the reference edge and point 75
        // away from it. With the base at T + 100 and a = 100, truncation makes each swing 99, and
        // the two points lie at T + 1 and T + 199.
        const qint64 step = run / 99;
        for (int i = 0; i < kPointCount; ++i)
            put(i, runStart + runSign * i * step, base + away * qint64(SineTrunc(Wave(i) * double(a))));
        return kPointCount;
    }

    // The circle through the two ends on the baseline and the middle point a towards the
    // reference edge.
    const double x0 = double(runStart), y0 = double(base);
    const double x1 = double(runStart + runSign * (run / 2)), y1 = double(base - away * a);
    const double x2 = double(runStart + runSign * run), y2 = double(base);
    const double D = 2 * ((x1 - x0) * (y2 - y1) - (x2 - x1) * (y1 - y0));
    if (D == 0) {
        // No amplitude or no run: the three points lie on one line and no circle passes
        // through them. The arc is its baseline, as a flat sine is.
        for (int i = 0; i < kPointCount; ++i)
            put(i, runStart + runSign * (i * run / 100), base);
        return kPointCount;
    }
    // Equal distance from the three points gives two linear equations for the centre, solved with
    // D as the determinant. For ends (0, 50) and (100, 50) and middle (50, 0), S1 is 0, S2 and D
    // are 10000, the centre is (50, 50) and r2 is 2500.
    const double S1 = x1 * x1 - x0 * x0 + y1 * y1 - y0 * y0;
    const double S2 = x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1;
    const double cAlong = std::trunc((S1 * (y2 - y1) - S2 * (y1 - y0)) / D);
    const double cDeep = std::trunc((S2 * (x1 - x0) - S1 * (x2 - x1)) / D);
    const double r2 = (cAlong - x0) * (cAlong - x0) + (cDeep - y0) * (cDeep - y0);
    for (int i = 0; i < kPointCount; ++i) {
        const qint64 along = runStart + runSign * (i * run / 100);
        double q = r2 - (double(along) - cAlong) * (double(along) - cAlong);
        // Near the ends q can reach zero or, as the centre is truncated, fall below it; the floor
        // of 1 keeps the square root real. In the example above, point 0 has q = 0 and lands at
        // depth 49.
        if (q <= 1)
            q = 1;
        // Of the circle's two crossings this takes the one towards the reference edge, which fits
        // a peak level below the base; the gap enforced in MoveHandleTo serves that order.
        put(i, along, qint64(cDeep) - away * qint64(SineTrunc(std::sqrt(q))));
    }
    return kPointCount;
}

// Reading must follow the order of writing. Levels and shape pass through a WORD, so only values
// from 0 to 65535 survive a round trip. The locals keep the members unchanged if reading throws
// part-way.
void CSineObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0) << WORD(1) << WORD(m_nBase) << WORD(m_nMinMax) << WORD(m_nShape) << WORD(0);
    } else {
        WORD reserved, version, base, minMax, shape, reserved2;
        ar >> reserved >> version >> base >> minMax >> shape >> reserved2;
        m_nBase = base;
        m_nMinMax = minMax;
        m_nShape = shape;
    }
}

// Handle 1 sits where the curve starts on its baseline. Any other number gives the peak handle,
// level with the first hump: a quarter along the run for a sine, half-way for an arc.
POINT CSineObj::GetHandlePoint(int handle, int mode) const
{
    if (mode != kShapeEditing)
        return CLxObj::GetHandlePoint(handle, mode);
    const qint64 L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const qint64 W = R - L, H = B - T;
    const bool arc = m_nShape == Arc;
    const qint64 base = m_nBase, peak = m_nMinMax;
    switch (Orientation()) {
    case 90:
        if (handle == 1)
            return POINT(LONG(L + Percent(100 - base, W)), LONG(T));
        return POINT(LONG(L + Percent(100 - peak, W)), LONG(T + (arc ? H / 2 : H / 4)));
    case 180:
        if (handle == 1)
            return POINT(LONG(R), LONG(T + Percent(100 - base, H)));
        return POINT(LONG(R - (arc ? W / 2 : W / 4)), LONG(T + Percent(100 - peak, H)));
    case 270:
        if (handle == 1)
            return POINT(LONG(L + Percent(base, W)), LONG(B));
        return POINT(LONG(L + Percent(peak, W)), LONG(B - (arc ? H / 2 : H / 4)));
    default:
        if (handle == 1)
            return POINT(LONG(L), LONG(T + Percent(base, H)));
        return POINT(LONG(L + (arc ? W / 2 : W / 4)), LONG(T + Percent(peak, H)));
    }
}

int CSineObj::GetHandleCount(int mode) const
{
    return mode == kShapeEditing ? 2 : 8;
}

// Tests rectangles, not the line itself, so a touch anywhere in the band counts.
BOOL CSineObj::Intersects(const RECT& rect) const
{
    const int t = std::max(30, m_pen.lopnWidth.x);
    RECT outer = m_rect.Normalized();
    outer.InflateRect(t, t);
    const RECT test = rect.Normalized();
    RECT meet;
    if (!meet.IntersectRect(outer, test))
        return FALSE;
    // The band the wave swings through, between the peak level and its mirror image.
    const qint64 L = m_rect.left, T = m_rect.top, W = qint64(m_rect.right) - L, H = qint64(m_rect.bottom) - T;
    // The second hump passes the base by as much as the first falls short of it: base 70 and peak
    // 20 give a mirror of 120, which clipping to the frame cuts back to 100.
    const qint64 peak = m_nMinMax, mirror = 2 * qint64(m_nBase) - m_nMinMax;
    RECT band = m_rect;
    switch (Orientation()) {
    case 90:
        band.left = LONG(L + Percent(100 - peak, W));
        band.right = LONG(L + Percent(100 - mirror, W));
        break;
    case 180:
        band.top = LONG(T + Percent(100 - peak, H));
        band.bottom = LONG(T + Percent(100 - mirror, H));
        break;
    case 270:
        band.left = LONG(L + Percent(peak, W));
        band.right = LONG(L + Percent(mirror, W));
        break;
    default:
        band.top = LONG(T + Percent(peak, H));
        band.bottom = LONG(T + Percent(mirror, H));
        break;
    }
    // At 90 or 180 the edges can come out swapped: peak 0 and mirror 100 give left = L + W and
    // right = L, which IntersectRect would treat as empty.
    band.NormalizeRect();
    RECT clipped;
    if (!clipped.IntersectRect(band, m_rect.Normalized()))
        return FALSE;
    return meet.IntersectRect(clipped, test) ? TRUE : FALSE;
}

// Offset and depth change sign together in a reversed rectangle, so the percentage is unaffected.
BOOL CSineObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    if (mode != kShapeEditing)
        return CLxObj::MoveHandleTo(handle, x, y, mode);
    const qint64 L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const qint64 W = R - L, H = B - T;
    qint64 offset = 0, depth = 0;
    switch (Orientation()) {
    case 90:
        offset = R - x, depth = W;
        break;
    case 180:
        offset = B - y, depth = H;
        break;
    case 270:
        offset = x - L, depth = W;
        break;
    default:
        offset = y - T, depth = H;
        break;
    }
    // Without depth there is no percentage to drag to.
    if (depth == 0)
        return FALSE;
    const int p = int(std::clamp<qint64>(offset * 100 / depth, 0, 100));
    int& level = handle == 1 ? m_nBase : m_nMinMax;
    if (level == p)
        return FALSE;
    // A sine takes its levels in any order. An arc has the dragged level stopped a gap short of
    // the other: with the peak at 40, dragging the base to 45 sets it to 50.
    if (m_nShape != Arc)
        level = p;
    else if (handle == 1)
        m_nBase = std::clamp(std::max(p, m_nMinMax + kArcGap), kArcGap, 100);
    else
        m_nMinMax = std::clamp(std::min(p, m_nBase - kArcGap), 0, 100 - kArcGap);
    return TRUE;
}

UINT CSineObj::GetCapabilities(UINT mask) const
{
    return mask & kSineCapabilities;
}

// CopyFrom here is the base object's and doesn't copy the curve's members, so a new one must be
// added below as well as in both serializers.
LxObjPtr CSineObj::Clone()
{
    auto copy = MakeLxObj<CSineObj>(m_rect);
    copy->CopyFrom(*this);
    copy->m_nShape = m_nShape;
    copy->m_nBase = m_nBase;
    copy->m_nMinMax = m_nMinMax;
    return copy;
}

RECT CSineObj::PointsRect(LxDC* pDC, const RECT& rect) const
{
    RECT r = rect.Normalized();
    if (CLxPanel::AdjustDraw() > 0)
        AdjustRectForPen(pDC, r);
    return r;
}

bool CSineObj::SelectsDrawingAttributes() const
{
    return true;
}

bool CSineObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags)) {
        const RECT r = PointsRect(pDC, m_rect);
        POINT points[kPointCount];
        ComputePoints(points, r.left, r.top, r.right, r.bottom);
        CDrawDashLine dash(pDC, m_byArrowBegin, m_byArrowEnd, flags, m_pDocument);
        dash.DrawPolyline(pDC, points, kPointCount);
    }
    return true;
}

void CSineObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    const RECT r = PointsRect(pDC, rect);
    POINT points[kPointCount];
    ComputePoints(points, r.left, r.top, r.right, r.bottom);
    pDC->Polyline(points, kPointCount);
}

int CSineObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::MemberChanged:
    case LxQuery::PointOnEditablePart:
    case LxQuery::Supported:
        return 1;
    default:
        return CLxObj::Query(code, param, out);
    }
}

// The levels travel as length texts although they are percentages, so FormatLength and ParseLength
// must stay a matched pair. Loading an element without the style child keeps the present values.
void CSineObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(QStringLiteral("draw:sineStyle"), element);
        SetStringAttribute(QStringLiteral("base"), FormatLength(m_nBase), style);
        SetStringAttribute(QStringLiteral("minMax"), FormatLength(m_nMinMax), style);
        SetIntAttribute(QStringLiteral("shape"), m_nShape, style);
        return;
    }
    LxXmlElement style = GetChildElement(QStringLiteral("draw:sineStyle"), element, 0);
    if (!style)
        return;
    m_nBase = ParseLength(GetStringAttribute(QStringLiteral("base"), style, QStringLiteral("5pt")));
    m_nMinMax = ParseLength(GetStringAttribute(QStringLiteral("minMax"), style, QStringLiteral("0pt")));
    m_nShape = GetIntAttribute(QStringLiteral("shape"), style, 0);
}
