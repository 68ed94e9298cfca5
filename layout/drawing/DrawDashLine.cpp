/*
 * Draws outlines by one of two routes. Thin or unstyled pens mostly go straight to the device
 * context, while wide dashed or dotted ones are cut into dashes along the shape, gathered in
 * m_path and stroked with a solid pen. On that second route StartFigure sets up a Walker, the
 * walking methods carry its place in the pattern along lines and curves, and StrokeOutline strokes
 * the path and empties it for the next one. Parts far from the clip box advance the pattern
 * without making dashes. The pen is read in the constructor, so it must be selected before that.
 */
#include "layout/drawing/DrawDashLine.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Control points of a quarter ellipse lie this fraction of the full width (or height) from
// the midpoints of the sides.
constexpr double kEllipseControl = 0.2761423749154;
// A Bézier piece is short enough for measuring when its control polygon is at most this much
// longer than its chord.
constexpr double kFlatness = 0.5;
// Bounds the halving in both FindLength and WalkBezierNear, so that recursion ends even on curves
// that never get flat or clear of the box edge.
constexpr int kMaxSubdivision = 16;
// Dashes per drawing call; an outline of absurd size draws the rest solid rather than building
// a path of millions of dashes.
constexpr int kMaxDashElements = 1 << 18;

struct Cubic {
    QPointF p[4];
};

// De Casteljau's construction: the two pieces trace the same curve as the original and share the
// point m at parameter t.
void SplitCubic(const Cubic& c, double t, Cubic& first, Cubic& second)
{
    const QPointF a = c.p[0] + (c.p[1] - c.p[0]) * t;
    const QPointF b = c.p[1] + (c.p[2] - c.p[1]) * t;
    const QPointF d = c.p[2] + (c.p[3] - c.p[2]) * t;
    const QPointF ab = a + (b - a) * t;
    const QPointF bd = b + (d - b) * t;
    const QPointF m = ab + (bd - ab) * t;
    first = Cubic{{c.p[0], a, ab, m}};
    second = Cubic{{m, bd, d, c.p[3]}};
}

// Coordinates are layout units, far from overflow: the plain root is enough and much cheaper.
double Distance(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Walks the curve's pieces in order, halving each until its control polygon is close to its
// chord, and adds up their control-polygon lengths. Stops at the piece where the sum reaches
// `target` and gives the parameter there (linear within the piece); false when the whole curve
// is shorter, `sum` then holding its length.
bool FindLength(const Cubic& c, double t0, double t1, int depth, double target, double& sum, double& t)
{
    const double polygon = Distance(c.p[0], c.p[1]) + Distance(c.p[1], c.p[2]) + Distance(c.p[2], c.p[3]);
    const double chord = Distance(c.p[0], c.p[3]);
    if (polygon - chord <= kFlatness || depth >= kMaxSubdivision) {
        if (sum + polygon >= target) {
            // A piece covering 0.25 to 0.5 with length 40, entered 10 short of the target, gives
            // 0.25 + 0.25 * 10 / 40 = 0.3125. A piece of no length answers its end, avoiding a
            // division by zero.
            t = polygon > 0 ? t0 + (t1 - t0) * (target - sum) / polygon : t1;
            sum = target;
            return true;
        }
        sum += polygon;
        return false;
    }
    Cubic a, b;
    SplitCubic(c, 0.5, a, b);
    const double mid = (t0 + t1) / 2;
    // The second half is measured only when the first did not reach the target; sum carries the
    // length so far from one to the other.
    return FindLength(a, t0, mid, depth + 1, target, sum, t) || FindLength(b, mid, t1, depth + 1, target, sum, t);
}

// A Bézier curve stays within the box of its control points, so testing this box is enough to call
// the curve wholly inside or outside.
QRectF ControlBounds(const Cubic& c)
{
    const auto [left, right] = std::minmax({c.p[0].x(), c.p[1].x(), c.p[2].x(), c.p[3].x()});
    const auto [top, bottom] = std::minmax({c.p[0].y(), c.p[1].y(), c.p[2].y(), c.p[3].y()});
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

LxPoint Rounded(const QPointF& p)
{
    return LxPoint(LONG(std::lround(p.x())), LONG(std::lround(p.y())));
}

LxRect Normalized(const RECT& rect)
{
    LxRect r = rect;
    r.NormalizeRect();
    return r;
}

}  // namespace

CDrawDashLine::CDrawDashLine(LxDC* pDC, BYTE arrowBegin, BYTE arrowEnd, DWORD flags, CLxDoc* document)
{
    const LxPen& pen = pDC->GetPen();
    m_nStyle = pen.Style();
    m_nWidth = pen.Width();
    m_color = pen.Color();
    // Code 1 at either end rounds the caps of the whole outline, and with them the lengths that
    // BuildDashPattern chooses.
    m_bRoundCaps = arrowBegin == 1 || arrowEnd == 1;
    m_solidBrush = LOGBRUSH{BS_SOLID, m_color, 0};
    if (document && document->GetCurrentPage() && !pen.IsNull() && pDC->IsPrinting() && !pDC->IsPreview()
        && (flags & LxDraw::OutlinePrint) && (flags & LxDraw::PenCorrection2)) {
        const bool turned = document->GetCurrentSheet()->orientation != 0;
        m_nPrintOutline = turned && m_nWidth == 5 ? 2 : 0;
    }
    if (pDC->IsPrinting() && (flags & LxDraw::DirectPrint)) {
        const LxSize ext = pDC->GetViewportExt();
        // Applies only to equal viewport extents from 200 to 224 with a pen that maps to one
        // device pixel or less; DrawRectangle then draws in device units.
        m_bThinPrintPen = ext.cx == ext.cy && ext.cx >= 200 && ext.cx <= 224 && pDC->LPtoDPX(m_nWidth) <= 1;
    }
    m_ellipseBounds = RECT();
    LxRect box;
    // With nothing to draw, m_near stays unset, and the walkers take that as everything being out
    // of reach.
    if (pDC->GetClipBox(box) != NULLREGION) {
        // Far enough out that a dash's caps and joins made outside never reach what is drawn.
        const double margin = 6.0 * std::max(m_nWidth, 1) + 8;
        // The box is put in ascending order because the clipping and containment tests need left
        // and top to be the lower limits. A pen of 10 widens it by 6 * 10 + 8 = 68 units a side.
        m_near = QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom))
                     .normalized()
                     .adjusted(-margin, -margin, margin, margin);
    }
}

// The lists have an even count, so even places are drawn and odd ones skipped, also after wrapping
// round. Width 10 gives dash 60, gap 20 and dot 20 with flat caps, but 40, 40 and 2 with round
// ones: the caps add 5 at both ends, so these show as 50, 30 and 12.
std::vector<int> CDrawDashLine::BuildDashPattern(UINT style, int width, bool roundCaps)
{
    const int dash = roundCaps ? 4 * width : 6 * width;
    const int gap = roundCaps ? 4 * width : 2 * width;
    const int dot = roundCaps ? 2 : 2 * width;
    switch (style) {
    case PS_DASH:
        return {dash, gap};
    case PS_DOT:
        return {dot, gap};
    case PS_DASHDOT:
        return {dash, gap, dot, gap};
    case PS_DASHDOTDOT:
        return {dash, gap, dot, gap, dot, gap};
    default:
        return {};
    }
}

bool CDrawDashLine::IsThickStyled() const
{
    // 10 / 4 rounds to 3, the same width from which DrawLine strokes its own path.
    return m_nWidth >= MulDiv(10, 1, 4) && m_nStyle >= PS_DASH && m_nStyle <= PS_DASHDOTDOT;
}

// Must run before any figure is started. It drops the outlines of the previous call and refills
// the dash budget, which the figures of one call share.
void CDrawDashLine::BeginOutline()
{
    m_outlines.clear();
    m_path = QPainterPath();
    m_nBudget = kMaxDashElements;
}

void CDrawDashLine::StartFigure(Walker& walker, POINT start)
{
    // An empty pattern means solid throughout the walkers. Once the budget is used up, later
    // figures of the same call therefore come out solid too.
    if (walker.pattern.empty() && m_nBudget > 0)
        walker.pattern = BuildDashPattern(m_nStyle, m_nWidth, m_bRoundCaps);
    walker.element = 0;
    walker.left = walker.pattern.empty() ? 0 : walker.pattern[0];
    walker.pos = QPointF(start.x, start.y);
    m_path.moveTo(walker.pos);
}

// Closes the current dash or gap at walker.pos and goes on to the next element. May clear the
// pattern, so callers must test it again before using it.
void CDrawDashLine::FinishElement(Walker& walker)
{
    const bool dash = walker.element % 2 == 0;
    if (dash) {
        // The curve walker has already drawn up to this point; only straight dashes still need
        // their line.
        if (m_path.currentPosition() != walker.pos)
            m_path.lineTo(walker.pos);
    } else {
        m_path.moveTo(walker.pos);
    }
    if (--m_nBudget <= 0) {
        // Too many dashes: the rest of the outline is drawn solid.
        walker.pattern.clear();
        if (m_path.currentPosition() != walker.pos)
            m_path.moveTo(walker.pos);
        return;
    }
    walker.element = (walker.element + 1) % walker.pattern.size();
    // Added, not assigned, so that an overshoot is taken off the next element: 12.6 left is walked
    // as 13 steps, leaving -0.4, and a following 20 becomes 19.6.
    walker.left += walker.pattern[walker.element];
}

// Lengths count steps on the longer axis, not true distance: at 45 degrees a dash of 60 steps is
// about 85 units long. An element that does not fit goes on in the next segment.
void CDrawDashLine::WalkLineTo(Walker& walker, POINT to)
{
    // Unit steps on the major axis in Bresenham order; an element of n units ends after n
    // steps, so whole elements are skipped at once.
    const LxPoint from = Rounded(walker.pos);
    const qint64 dx = qint64(to.x) - from.x, dy = qint64(to.y) - from.y;
    const qint64 adx = std::llabs(dx), ady = std::llabs(dy);
    const qint64 major = std::max(adx, ady);
    const auto pointAt = [&](qint64 k) {
        // The shorter axis rounded to the nearest step: for dx 10 and dy 4, step 5 gives (2 * 5 *
        // 4 + 10) / 20 = 2.
        const qint64 minor = major == 0 ? 0 : (2 * k * std::min(adx, ady) + major) / (2 * major);
        const qint64 sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        if (adx >= ady)
            return QPointF(double(from.x + sx * k), double(from.y + sy * minor));
        return QPointF(double(from.x + sx * minor), double(from.y + sy * k));
    };
    // Dashes are made only along the steps that come near what can be drawn.
    qint64 first = 0, last = major;
    if (!walker.pattern.empty() && major > 0) {
        double t0 = 0, t1 = 0;
        // A segment wholly out of reach sets first and last to its end, so SkipTo below passes
        // over it in one go and the loop makes no dash.
        if (!m_near || !ClipSegmentToBox(from.x, from.y, to.x, to.y, m_near->left(), m_near->top(), m_near->right(),
                                         m_near->bottom(), t0, t1))
            first = last = major;
        else {
            // Rounded outwards, so that the dashed stretch is not shorter than the part near the
            // box.
            first = std::clamp<qint64>(qint64(std::floor(t0 * double(major))), 0, major);
            last = std::clamp<qint64>(qint64(std::ceil(t1 * double(major))), first, major);
        }
    }
    if (first > 0)
        SkipTo(walker, double(first), pointAt(first));
    qint64 done = first;
    while (!walker.pattern.empty()) {
        // At least one step is taken per element, which keeps the loop moving forward.
        qint64 need = qint64(std::ceil(walker.left));
        if (need < 1)
            need = 1;
        if (done + need > last) {
            // With 60 left and 25 steps to go, the element keeps 35 for the next segment.
            walker.left -= double(last - done);
            break;
        }
        done += need;
        walker.left -= double(need);
        walker.pos = pointAt(done);
        FinishElement(walker);
    }
    if (last < major && !walker.pattern.empty())
        SkipTo(walker, double(major - last), QPointF(to.x, to.y));
    walker.pos = QPointF(to.x, to.y);
    // Draws the unfinished dash, or the whole solid rest, up to the corner, so that the dash bends
    // round it with a proper join. In a gap the path stays behind until FinishElement moves it.
    if ((walker.pattern.empty() || walker.element % 2 == 0) && m_path.currentPosition() != walker.pos)
        m_path.lineTo(walker.pos);
}

// Cuts the curve at the end of the current element, emits the front piece if it is a dash, and
// repeats with the rest. Unlike on straight lines, lengths here follow the curve itself.
void CDrawDashLine::WalkBezierTo(Walker& walker, const QPointF& c1, const QPointF& c2, const QPointF& to)
{
    Cubic curve{{walker.pos, c1, c2, to}};
    while (!walker.pattern.empty()) {
        const bool dash = walker.element % 2 == 0;
        double total = 0, t = 1;
        // The curve ends within the current element, which keeps its remaining length for the next
        // curve.
        if (!FindLength(curve, 0, 1, 0, walker.left, total, t)) {
            walker.left -= total;
            if (dash)
                m_path.cubicTo(curve.p[1], curve.p[2], curve.p[3]);
            walker.pos = curve.p[3];
            return;
        }
        Cubic first, rest;
        SplitCubic(curve, t, first, rest);
        if (dash)
            m_path.cubicTo(first.p[1], first.p[2], first.p[3]);
        walker.pos = first.p[3];
        walker.left = 0;
        FinishElement(walker);
        // The rest is a curve of its own with parameters from 0 to 1 again, so the next search
        // starts afresh.
        curve = rest;
        // The element ended exactly at the end of the curve; going on would add pieces of no
        // length.
        if (t >= 1)
            return;
    }
    // Reached when the pattern is empty, from the start or because the budget ran out on the way:
    // what remains is drawn solid.
    m_path.cubicTo(curve.p[1], curve.p[2], curve.p[3]);
    walker.pos = curve.p[3];
}

void CDrawDashLine::SkipTo(Walker& walker, double length, const QPointF& to)
{
    // As the walkers do it: the element under way ends after what it has left, each later one
    // after its length; whole patterns leave the place unchanged.
    const std::vector<int>& pattern = walker.pattern;
    if (!pattern.empty() && length >= walker.left) {
        length -= std::max(walker.left, 0.0);
        walker.element = (walker.element + 1) % pattern.size();
        walker.left = pattern[walker.element];
        double period = 0;
        for (const int element : pattern)
            period += element;
        // With pattern 60, 20 and 10 left of the dash, a skip of 200 uses 10, leaving 190; 190
        // modulo 80 is 30, the gap takes 20, and the next dash has 60 - 10 = 50 left.
        length = period > 0 ? std::fmod(length, period) : 0;
        while (length >= walker.left) {
            length -= walker.left;
            walker.element = (walker.element + 1) % pattern.size();
            walker.left = pattern[walker.element];
        }
    }
    walker.left -= length;
    walker.pos = to;
    // If the skip ends inside a dash, the dash is drawn from here on, not from where it began.
    m_path.moveTo(to);
}

// Halves the curve until a piece lies wholly inside the near box, where it is dashed, or wholly
// outside, where it is just measured. At the depth limit a piece is dashed wherever it lies.
void CDrawDashLine::WalkBezierNear(Walker& walker, const QPointF& c1, const QPointF& c2, const QPointF& to, int depth)
{
    const Cubic curve{{walker.pos, c1, c2, to}};
    const QRectF bounds = ControlBounds(curve);
    if (walker.pattern.empty() || (m_near && m_near->contains(bounds)) || depth >= kMaxSubdivision) {
        WalkBezierTo(walker, c1, c2, to);
        return;
    }
    if (!m_near || !m_near->intersects(bounds)) {
        double length = 0, t = 1;
        // An infinite target is never reached, so the search runs through the whole curve and
        // leaves its length in the sum.
        FindLength(curve, 0, 1, 0, INFINITY, length, t);
        SkipTo(walker, length, to);
        return;
    }
    Cubic first, second;
    SplitCubic(curve, 0.5, first, second);
    // The first half must be walked first: it leaves walker.pos at the point where the second
    // begins.
    WalkBezierNear(walker, first.p[1], first.p[2], first.p[3], depth + 1);
    WalkBezierNear(walker, second.p[1], second.p[2], second.p[3], depth + 1);
}

void CDrawDashLine::StrokeOutline(LxDC* pDC, int widen, UINT caps, UINT joins)
{
    // Recorded before the path is emptied below, so Outlines() keeps one entry per stroke in
    // drawing order.
    m_outlines.push_back(m_path);
    pDC->BeginPath();
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const QPainterPath::Element e = m_path.elementAt(i);
        if (e.isMoveTo()) {
            const LxPoint p = Rounded(e);
            pDC->MoveTo(p.x, p.y);
        } else if (e.isLineTo()) {
            const LxPoint p = Rounded(e);
            pDC->LineTo(p.x, p.y);
        } else if (e.isCurveTo() && i + 2 < m_path.elementCount()) {
            // QPainterPath keeps a curve as three consecutive elements, two control points and the
            // end point, hence the extra step of two.
            const LxPoint bez[3] = {Rounded(e), Rounded(m_path.elementAt(i + 1)), Rounded(m_path.elementAt(i + 2))};
            pDC->PolyBezierTo(bez, 3);
            i += 2;
        }
    }
    pDC->EndPath();
    // The pen is solid because the gaps are already missing from the path; a styled pen would
    // break up the dashes again.
    const LxPen old =
        pDC->SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_SOLID | caps | joins, m_nWidth + widen, m_color));
    pDC->StrokePath();
    pDC->SelectPen(old);
    m_path = QPainterPath();
}

// One walker serves all sides, so the pattern runs on round the corners. Closing just walks back
// to the first point, where the outline has two ends with caps instead of a join. Needs at least
// one point.
void CDrawDashLine::DashPolyline(const POINT* points, int count, bool closed)
{
    Walker walker;
    StartFigure(walker, points[0]);
    for (int i = 1; i < count; ++i)
        WalkLineTo(walker, points[i]);
    if (closed)
        WalkLineTo(walker, points[0]);
}

// Moves the edges in by half the pen so that a stroke centred on them stays within the rect. An
// odd width puts the larger half at the right and bottom: width 5 gives 2 at the left and top, 3
// opposite.
RECT CDrawDashLine::InsetRect(const RECT& rect) const
{
    const int w = m_nWidth;
    return RECT(rect.left + w / 2, rect.top + w / 2, rect.right - (w - w / 2), rect.bottom - (w - w / 2));
}

// Fills with the brush now selected and no outline. Callers run it before stroking, as it would
// otherwise cover the inner half of the dashes.
void CDrawDashLine::FillShape(LxDC* pDC, int shape, const RECT& rect, POINT corner, const POINT* points, int count)
{
    const LxPen old = pDC->SelectPen(LxPen(PS_NULL, m_nWidth, 0));
    switch (shape) {
    case 0:
        pDC->Rectangle(rect);
        break;
    case 1:
        pDC->RoundRect(rect, corner.x, corner.y);
        break;
    case 2:
        pDC->Ellipse(rect);
        break;
    default:
        pDC->Polygon(points, count);
        break;
    }
    pDC->SelectPen(old);
}

void CDrawDashLine::DrawLine(LxDC* pDC, POINT start, POINT end)
{
    BeginOutline();
    const UINT caps = m_bRoundCaps ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
    const qint64 dx = std::llabs(qint64(end.x) - start.x), dy = std::llabs(qint64(end.y) - start.y);
    // In print outline mode 2, steep lines get one unit more width: dx 10 with dy 20 qualifies, dy
    // 19 does not.
    const int widen = m_nPrintOutline == 2 && dy >= 2 * dx ? 1 : 0;
    if (IsThickStyled()) {
        Walker walker;
        StartFigure(walker, start);
        WalkLineTo(walker, end);
        StrokeOutline(pDC, widen, caps, PS_JOIN_MITER);
    } else if (m_nWidth < 3 || m_nStyle == PS_NULL) {
        // Drawn with the context's own pen, so Outlines() stays empty for this call.
        pDC->MoveTo(start.x, start.y);
        pDC->LineTo(end.x, end.y);
    } else {
        m_path.moveTo(start.x, start.y);
        m_path.lineTo(end.x, end.y);
        StrokeOutline(pDC, widen, caps, PS_JOIN_MITER);
    }
}

void CDrawDashLine::DrawPolyline(LxDC* pDC, const POINT* points, int count)
{
    BeginOutline();
    if (!points || count < 1)
        return;
    const UINT caps = m_bRoundCaps ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
    if (!IsThickStyled()) {
        // A styled pen reaching this branch is thin, so its dashes are left to the pen itself.
        const LxPen old = pDC->SelectPen(
            LxPen::Extended(PS_GEOMETRIC | m_nStyle | caps | PS_JOIN_ROUND, m_nWidth, m_color));
        pDC->Polyline(points, count);
        pDC->SelectPen(old);
        return;
    }
    DashPolyline(points, count, false);
    StrokeOutline(pDC, 0, caps, PS_JOIN_ROUND);
}

void CDrawDashLine::DrawPolygon(LxDC* pDC, const POINT* points, int count)
{
    BeginOutline();
    if (!points || count < 1)
        return;
    if (!IsThickStyled()) {
        pDC->Polygon(points, count);
        return;
    }
    FillShape(pDC, 3, RECT(), POINT(), points, count);
    // With two points, closing would walk back over the same line and fill its gaps with dashes.
    DashPolyline(points, count, count > 2);
    StrokeOutline(pDC, 0, PS_ENDCAP_FLAT, PS_JOIN_ROUND);
}

void CDrawDashLine::DrawRectangle(LxDC* pDC, const RECT& rect)
{
    BeginOutline();
    const LxRect r = Normalized(rect);
    const UINT caps = m_bRoundCaps ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
    if (IsThickStyled()) {
        FillShape(pDC, 0, r, POINT(), nullptr, 0);
        // From the outer left edge round to the outer bottom edge, so that the flat ends of
        // the first and last sides cover the bottom-left corner.
        const RECT in = InsetRect(r);
        // For a rect of 0, 0, 100, 50 and width 10 the corners are inset to 5, 5, 95, 45; the path
        // starts at (0,45) and ends at (5,50).
        const POINT sides[5] = {{r.left, in.bottom}, {in.right, in.bottom}, {in.right, in.top},
                                {in.left, in.top},   {in.left, r.bottom}};
        DashPolyline(sides, 5, false);
        StrokeOutline(pDC, 0, caps, PS_JOIN_MITER);
    } else if (m_nPrintOutline == 2) {
        // Horizontal and vertical sides are stroked separately because just the vertical ones get
        // the extra unit of width.
        FillShape(pDC, 0, r, POINT(), nullptr, 0);
        RECT in = InsetRect(r);
        in.right -= 1;
        m_path.moveTo(in.left, in.top);
        m_path.lineTo(in.right, in.top);
        m_path.moveTo(in.left, in.bottom);
        m_path.lineTo(in.right, in.bottom);
        StrokeOutline(pDC, 0, caps, PS_JOIN_MITER);
        m_path.moveTo(in.left, in.top);
        m_path.lineTo(in.left, in.bottom);
        m_path.moveTo(in.right, in.top);
        m_path.lineTo(in.right, in.bottom);
        StrokeOutline(pDC, 1, caps, PS_JOIN_MITER);
    } else if (m_bThinPrintPen) {
        // One device pixel at least, whatever the mapping would make of the pen.
        LxRect device = r;
        // Rect and pen width must be converted before the mapping mode changes below, while the
        // logical mapping still holds.
        pDC->LPtoDP(device);
        const int width = std::max(1, pDC->LPtoDPX(m_nWidth));
        const int saved = pDC->SaveDC();
        pDC->SetMapMode(MM_TEXT);
        pDC->SetWindowOrg(0, 0);
        pDC->SetViewportOrg(0, 0);
        pDC->SelectPen(LxPen(m_nStyle, width, m_color));
        pDC->Rectangle(device);
        // Restores the mapping and also the pen selected since SaveDC.
        pDC->RestoreDC(saved);
    } else {
        pDC->Rectangle(rect);
    }
}

void CDrawDashLine::DrawRoundRect(LxDC* pDC, const RECT& rect, POINT corner)
{
    BeginOutline();
    if (!IsThickStyled()) {
        pDC->RoundRect(rect, corner.x, corner.y);
        return;
    }
    const LxRect r = Normalized(rect);
    FillShape(pDC, 1, r, corner, nullptr, 0);
    const UINT caps = m_bRoundCaps ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
    const RECT in = InsetRect(r);
    // Half the corner size is the radius, held to half the inset side so that opposite arcs cannot
    // overlap. The inner max keeps the upper limit from going below 0 on a rect smaller than the
    // pen.
    const int rx = std::clamp(std::abs(corner.x) / 2, 0, std::max(0, (in.right - in.left) / 2));
    const int ry = std::clamp(std::abs(corner.y) / 2, 0, std::max(0, (in.bottom - in.top) / 2));
    // Sides and arcs have walkers of their own, so the pattern starts anew with a full dash on
    // each.
    const auto side = [&](POINT a, POINT b) {
        Walker walker;
        StartFigure(walker, a);
        WalkLineTo(walker, b);
    };
    side({in.left + rx, in.top}, {in.right - rx, in.top});
    side({in.left + rx, in.bottom}, {in.right - rx, in.bottom});
    StrokeOutline(pDC, 0, caps, PS_JOIN_MITER);
    side({in.left, in.top + ry}, {in.left, in.bottom - ry});
    side({in.right, in.top + ry}, {in.right, in.bottom - ry});
    StrokeOutline(pDC, m_nPrintOutline == 2 ? 1 : 0, caps, PS_JOIN_MITER);
    // The control fraction refers to the full width, twice the radius: a radius of 100 puts the
    // control points about 55 from the arc's ends.
    const double kx = 2 * kEllipseControl * rx, ky = 2 * kEllipseControl * ry;
    const auto arc = [&](QPointF a, QPointF c1, QPointF c2, QPointF b) {
        Walker walker;
        StartFigure(walker, Rounded(a));
        WalkBezierNear(walker, c1, c2, b);
    };
    const double l = in.left, t = in.top, rr = in.right, b = in.bottom;
    arc({rr - rx, t}, {rr - rx + kx, t}, {rr, t + ry - ky}, {rr, t + ry});
    arc({rr, b - ry}, {rr, b - ry + ky}, {rr - rx + kx, b}, {rr - rx, b});
    arc({l + rx, b}, {l + rx - kx, b}, {l, b - ry + ky}, {l, b - ry});
    arc({l, t + ry}, {l, t + ry - ky}, {l + rx - kx, t}, {l + rx, t});
    StrokeOutline(pDC, 0, caps, PS_JOIN_MITER);
}

// Rounds the control points to whole units: a width of 200 gives kx = 55. The last point repeats
// the first, which closes the ellipse.
void CDrawDashLine::EllipseArcs(const RECT& rect)
{
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    const int kx = int(std::lround(kEllipseControl * (r - l)));
    const int ky = int(std::lround(kEllipseControl * (b - t)));
    const POINT points[13] = {{cx, t},      {cx + kx, t}, {r, cy - ky}, {r, cy},      {r, cy + ky},
                              {cx + kx, b}, {cx, b},      {cx - kx, b}, {l, cy + ky}, {l, cy},
                              {l, cy - ky}, {cx - kx, t}, {cx, t}};
    std::copy(points, points + 13, m_ellipse);
    m_ellipseBounds = rect;
}

void CDrawDashLine::DrawEllipse(LxDC* pDC, const RECT& rect)
{
    BeginOutline();
    if (!IsThickStyled()) {
        pDC->Ellipse(rect);
        return;
    }
    const LxRect r = Normalized(rect);
    FillShape(pDC, 2, r, POINT(), nullptr, 0);
    EllipseArcs(InsetRect(r));
    Walker walker;
    StartFigure(walker, m_ellipse[0]);
    // Takes the quarter arcs at 1, 4, 7 and 10 with one walker, so the pattern runs on from arc to
    // arc.
    for (int i = 1; i + 2 < 13; i += 3) {
        WalkBezierNear(walker, QPointF(m_ellipse[i].x, m_ellipse[i].y), QPointF(m_ellipse[i + 1].x, m_ellipse[i + 1].y),
                       QPointF(m_ellipse[i + 2].x, m_ellipse[i + 2].y));
    }
    StrokeOutline(pDC, 0, m_bRoundCaps ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT, PS_JOIN_MITER);
}
