// The shapes of art text: their frame, guides and hit regions, and the layout that measures
// the characters, places each in the band between the two guides, turns it and draws it as a
// run of its own.
#include "decor/ArtObj.h"

#include "platform/LxDC.h"
#include "platform/LxRegion.h"
#include "text/LxString.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace {

constexpr double kArtPi = std::numbers::pi;
// Characters are measured at this one size, and the later steps use their sizes only as ratios, so
// the value sets the precision of the measurement and not the size of the drawn text.
constexpr int kMeasureSize = 480;
constexpr int kNaturalSize = 500;
constexpr UINT kAlignCenterTop = 6;        // horizontal centre, top
constexpr UINT kAlignCenterBaseline = 30;  // horizontal centre, baseline

double ArtDistance(double ax, double ay, double bx, double by)
{
    return std::hypot(bx - ax, by - ay);
}

double ArtDistance(POINT a, POINT b)
{
    return ArtDistance(a.x, a.y, b.x, b.y);
}

// The point at distance d from a towards b; a when the two coincide.
QPointF ArtAlong(POINT a, POINT b, double d)
{
    const double length = ArtDistance(a, b);
    if (length <= 0)
        return QPointF(a.x, a.y);
    // The distance is not clamped to the segment: from (0,0) towards (10,0), d = 15 gives (15,0)
    // and a negative d lies before a. Text that is longer than its guide therefore runs on in a
    // straight line.
    return QPointF(a.x + (b.x - a.x) * d / length, a.y + (b.y - a.y) * d / length);
}

// The direction of a step as the angle whose sine is its x and cosine its y part.
double ArtStepDirection(double dx, double dy)
{
    // The arguments are deliberately x first: a step to the right gives pi/2 and a step straight
    // down gives 0. BandSpot and the circle's guide subtract their own offsets to make upright
    // text come out as 0.
    return std::atan2(dx, dy);
}

int ArtTrunc(double v)
{
    // The negated test also catches NaN, which would fail a plain comparison. Values out of range
    // saturate, because converting them to int would be undefined behaviour, and the lower limit
    // stays one above the smallest int so that a result can be negated.
    if (!(v > -2147483647.0))
        return -2147483647;
    return v < 2147483647.0 ? int(v) : 2147483647;
}

// In these orientations a character advances along the guide by its height instead of its width,
// which changes the measuring, the placing and the fitting.
bool IsStacked(int orientation)
{
    return orientation == 2 || orientation == 4;
}

// Where one character lies: its position, the band's thickness there, the guide's turn for
// orientations 0 and 5, and whether its width and height are exchanged.
struct ArtSpot {
    // The position is in the frame before the object's own turn; BuildRuns applies that turn at
    // the end. The turn field counts tenths of a degree, counter-clockwise on screen.
    double x = 0;
    double y = 0;
    double thickness = 0;
    int turn = 0;
    bool exchange = false;
};

}  // namespace

CArtObj::Runs::Runs() = default;
CArtObj::Runs::~Runs() = default;
// The items are owned through unique pointers, so a copy starts with no runs instead of sharing
// them. BuildRuns makes new ones when it finds fewer runs than characters.
CArtObj::Runs::Runs(const Runs&)
{
}
CArtObj::Runs& CArtObj::Runs::operator=(const Runs& other)
{
    // Without this test an assignment to itself would throw away the object's own runs.
    if (this != &other)
        items.clear();
    return *this;
}

RECT CArtObj::ShapeFrame() const
{
    const RECT r = m_rect.Normalized();
    // The double remainder maps negative angles as well: -90 and 270 both give 90. At these angles
    // the unturned frame has its width and height exchanged, and any other angle uses the
    // rectangle as it is.
    if (((m_nAngle % 180) + 180) % 180 != 90)
        return r;
    // The exchanged frame keeps the centre. A rectangle of (0,0,100,40) has its centre at (50,20)
    // and gives (30,-30,70,70). The sums are 64-bit because adding two large coordinates could
    // overflow LONG.
    const int64_t cx = (int64_t(r.left) + r.right) / 2, cy = (int64_t(r.top) + r.bottom) / 2;
    const int64_t hw = r.Height() / 2, hh = r.Width() / 2;
    return RECT(LONG(cx - hw), LONG(cy - hh), LONG(cx - hw + r.Height()), LONG(cy - hh + r.Width()));
}

POINT CArtObj::TurnForward(double x, double y) const
{
    // The centre is kept in halves, not truncated, so that an odd width or height doesn't shift
    // the turned point. With an angle of 90 and the centre (50,20), the point (60,20) goes to
    // (50,30).
    const RECT r = m_rect.Normalized();
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double a = m_nAngle * kArtPi / 180;
    const double dx = x - cx, dy = y - cy;
    // With y growing downwards a positive angle turns clockwise, as the objects turn.
    return POINT(LONG(std::lround(cx + dx * std::cos(a) - dy * std::sin(a))),
                 LONG(std::lround(cy + dx * std::sin(a) + dy * std::cos(a))));
}

POINT CArtObj::TurnBack(POINT p) const
{
    const RECT r = m_rect.Normalized();
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    // The same rotation with the angle negated undoes TurnForward, up to the rounding to whole
    // coordinates that both of them do.
    const double a = -m_nAngle * kArtPi / 180;
    const double dx = p.x - cx, dy = p.y - cy;
    return POINT(LONG(std::lround(cx + dx * std::cos(a) - dy * std::sin(a))),
                 LONG(std::lround(cy + dx * std::sin(a) + dy * std::cos(a))));
}

// MeasureCells and BuildRuns both take their font from here, so that the characters are drawn with
// the font they were measured with. The substitute font is used only when the own font has no
// multi-byte charset kind and the text holds CJK characters.
CLxFontInfo CArtObj::LayoutFont() const
{
    CLxString probe(fontInfo);
    // Only the part of the text that can be laid out is probed, so characters past the limit don't
    // affect the choice of font.
    probe.SetString(text.left(kMaxLaidOut));
    if (fontInfo.GetMultiByteCharsetKind() != 0 || !probe.HasCJKChars())
        return fontInfo;
    CLxFontInfo font;
    const_cast<CArtObj*>(this)->GetMultiByteFontInfo(font);
    font.underline = -1;
    font.strikeout = -1;
    font.size = -1;
    return font;
}

double CArtObj::MeasureCells()
{
    const int n = int(std::min<qsizetype>(text.size(), kMaxLaidOut));
    // PlaceCells and BuildRuns loop up to this count and read the cells filled below, so measuring
    // has to come before both.
    charCount = n;
    CLxFontInfo font = LayoutFont();
    font.SetSize(kMeasureSize);
    // A negative height asks for the character height without internal leading, and a zero width
    // lets the font keep its natural proportions.
    font.logFont.lfHeight = -kMeasureSize;
    font.logFont.lfWidth = 0;
    const bool stacked = IsStacked(orientation);
    double total = 0;
    for (int k = 0; k < n; ++k) {
        // In reverse order "ABC" puts C into cell 0. Only the filling is reversed; the later steps
        // walk the cells from 0 upwards in either case.
        const QChar ch = text.at(reverseOrder ? n - 1 - k : k);
        CLxString run(font);
        run.SetString(QString(ch));
        run.textAlign = kAlignCenterBaseline;
        run.Shape();
        Cell& cell = cells[k];
        cell = Cell();
        cell.ch = ch.unicode();
        // A space has no black box, so its cell keeps a width and height of 0. PlaceCells
        // recognises such cells by that and gives them the gap only.
        const bool ink = std::any_of(run.glyphMetrics.begin(), run.glyphMetrics.end(),
                                     [](const GLYPHMETRICS& gm) { return gm.gmBlackBoxX > 0 && gm.gmBlackBoxY > 0; });
        if (ink) {
            const RECT box = run.GetBlackBoxRect();
            cell.width = std::max<LONG>(0, box.Width());
            cell.height = std::max<LONG>(0, box.Height());
        }
        total += stacked ? cell.height : cell.width;
    }
    return total;
}

namespace {

// What the guides of the shapes are made from: the shape handles 9 to 14, the frame's centre,
// the orientation and the fractions along and across the band where a character's point lies.
struct ArtGuideInput {
    POINT h9, h10, h11, h12, h13, h14;
    double cx, cy;
    int orientation;
    bool stacked, turned;
    double along, across;
};

// The guide the characters follow: its length, the scale without fitting, the stretch the text
// is centred on without fitting (negative: the guide), and where a character lies given its
// start p, scaled advance s and the fractions a along and b across.
struct ArtGuide {
    // The length and scale serve SpreadText, which turns measured sizes into guide units, while
    // locate is called once for every character that has ink.
    double length = 0;
    double bandScale = 0;
    double centreLength = -1;
    std::function<ArtSpot(double p, double s, double a, double b)> locate;
};

// A spot between a point of the lower and one of the upper guide, turned with the step
// from `from` to `to`.
ArtSpot BandSpot(QPointF lower, QPointF upper, double b, POINT from, POINT to, bool stacked)
{
    ArtSpot spot;
    spot.thickness = std::hypot(upper.x() - lower.x(), upper.y() - lower.y());
    spot.x = lower.x() + (upper.x() - lower.x()) * b;
    spot.y = lower.y() + (upper.y() - lower.y()) * b;
    // The direction is converted from radians to tenths of a degree, with a step to the right as
    // 0. A step to the lower right gives pi/4 - pi/2, that is -450, and one to the upper right
    // gives 450.
    spot.turn = ArtTrunc((ArtStepDirection(to.x - from.x, to.y - from.y) - kArtPi / 2) * 1800 / kArtPi);
    spot.exchange = stacked;
    return spot;
}

std::optional<ArtGuide> StraightGuide(const ArtGuideInput& in)
{
    const POINT h9 = in.h9, h10 = in.h10, h11 = in.h11, h12 = in.h12;
    const bool stacked = in.stacked;
    ArtGuide g;
    g.length = ArtDistance(h11, h12);
    // A guide shorter than one unit has no room for text, and the refusal makes PlaceCells and
    // LayOut fail, so nothing is drawn.
    if (g.length < 1)
        return std::nullopt;
    g.bandScale = (ArtDistance(h9, h11) + ArtDistance(h10, h12)) / 2;
    // The handles are captured by value because the guide is returned and its locate function is
    // called after the locals here are gone.
    g.locate = [=](double p, double s, double a, double b) {
        // The point lies at the fraction a of the character's own advance. The same distance is
        // used on both edges, so a longer upper edge is not followed in proportion.
        const double d = p + a * s;
        return BandSpot(ArtAlong(h11, h12, d), ArtAlong(h9, h10, d), b, h11, h12, stacked);
    };
    return g;
}

std::optional<ArtGuide> BentGuide(const ArtGuideInput& in)
{
    const POINT h9 = in.h9, h10 = in.h10, h11 = in.h11, h12 = in.h12, h13 = in.h13, h14 = in.h14;
    const bool stacked = in.stacked;
    const int first = ArtTrunc(ArtDistance(h12, h13)), second = ArtTrunc(ArtDistance(h13, h14));
    ArtGuide g;
    g.length = double(first) + second;
    if (g.length < 1)
        return std::nullopt;
    // The middle thickness counts twice because both legs share it; the result is the mean of the
    // two legs' average thicknesses. Thicknesses of 20, 40 and 20 give 30.
    g.bandScale = (ArtDistance(h9, h12) + 2 * ArtDistance(h10, h13) + ArtDistance(h11, h14)) / 4;
    const int half = ArtTrunc(g.length) / 2;
    g.locate = [=](double p, double s, double a, double b) {
        const double d = p + a * s;
        const bool onFirst = d < first;
        const QPointF lower = onFirst ? ArtAlong(h12, h13, d) : ArtAlong(h13, h14, d - half);
        const QPointF upper = onFirst ? ArtAlong(h9, h10, d) : ArtAlong(h10, h11, d - half);
        return BandSpot(lower, upper, b, onFirst ? h12 : h13, onFirst ? h13 : h14, stacked);
    };
    return g;
}

std::optional<ArtGuide> CircleGuide(const ArtGuideInput& in)
{
    const POINT h9 = in.h9, h10 = in.h10;
    const double cx = in.cx, cy = in.cy;
    POINT a = h9, b = h10;
    // For the turned orientations the two handles are first sorted into an upper left and a lower
    // right point, so that the fractions below always measure from the same corner, whichever
    // handle lies further out.
    if (in.turned) {
        a = POINT(std::min(h9.x, h10.x), std::min(h9.y, h10.y));
        b = POINT(std::max(h9.x, h10.x), std::max(h9.y, h10.y));
    }
    const double r9 = ArtDistance(cx, cy, a.x, a.y), r10 = ArtDistance(cx, cy, b.x, b.y);
    if (r9 <= 0 || r10 <= 0)
        return std::nullopt;
    // The unit vector keeps the horizontal and vertical shares apart, so radius times share gives
    // the half axes of an ellipse. With the centre at (100,100) and the handle at (50,50), both
    // half axes are 50.
    const QPointF u9((cx - a.x) / r9, (cy - a.y) / r9);
    QPointF u((cx - b.x) / r10, (cy - b.y) / r10);
    ArtGuide g;
    g.length = 2 * kArtPi * r10;
    double ri = r10;
    double ccx = cx, ccy = cy;
    if (in.turned) {
        // The reference point is moved between the two ellipses and the centre follows it. With
        // a.x = 10, b.x = 30 and cx = 100, the fraction 0.5 gives qx = 20 and the centre 100,
        // while 0.15 gives 13 and 93.
        const double qx = a.x + std::trunc((b.x - a.x) * in.along),
                     qy = a.y + std::trunc((b.y - a.y) * (1 - in.across));
        ccx = qx + std::trunc((2 * cx - a.x - b.x) / 2);
        ccy = qy + std::trunc((2 * cy - a.y - b.y) / 2);
        ri = ArtDistance(ccx, ccy, qx, qy);
        if (ri <= 0)
            return std::nullopt;
        u = QPointF((ccx - qx) / ri, (ccy - qy) / ri);
    }
    g.bandScale = r9 - ri;
    const double circumference = g.length;
    const int orient = in.orientation;
    g.locate = [=](double p, double s, double, double) {
        // The middle of the character's advance becomes an angle, a full turn for the whole
        // length. Angle 0 lies at the bottom, and growing angles go over the left side to the top,
        // clockwise on screen.
        double t = (std::trunc(s / 2) + p) / circumference * 2 * kArtPi;
        // Orientation 5 starts at the top instead and runs down the left side, counter-clockwise.
        if (orient == 5)
            t = kArtPi - t;
        const double ix = ccx - std::sin(t) * ri * u.x(), iy = ccy + std::cos(t) * ri * u.y();
        const double ox = ccx - std::sin(t) * r9 * u9.x(), oy = ccy + std::cos(t) * r9 * u9.y();
        ArtSpot spot;
        spot.x = std::trunc(ix);
        spot.y = std::trunc(iy);
        spot.thickness = ArtDistance(ix, iy, ox, oy);
        const double d = ix == ox && iy == oy ? 100 : ArtStepDirection(ox - ix, oy - iy);
        // The character points from the inner to the outer ellipse. At the top that step is
        // straight up, pi, which gives 0; at the left it is -pi/2, which gives -2700, the same as
        // 900. BuildRuns brings such values into one turn.
        spot.turn = ArtTrunc(d * 1800 / kArtPi - 1800);
        return spot;
    };
    return g;
}

std::optional<ArtGuide> RectangleGuide(const ArtGuideInput& in)
{
    const bool turned = in.turned;
    POINT outer = in.h9, inner = in.h10;
    if (turned) {
        outer = POINT(std::min(in.h9.x, in.h10.x), std::min(in.h9.y, in.h10.y));
        inner = POINT(std::max(in.h9.x, in.h10.x), std::max(in.h9.y, in.h10.y));
    }
    // The handles give one corner of each rectangle, and the opposite corner is its mirror image
    // through the centre: with cx = 100 and il = 40, ir is 160.
    const double il = inner.x, it = inner.y, ir = 2 * in.cx - il, ib = 2 * in.cy - it;
    const double ol = outer.x, ot = outer.y;
    const double w = std::fabs(ir - il), h = std::fabs(ib - it), tv = std::fabs(it - ot), th = std::fabs(il - ol);
    if (w < 1)
        return std::nullopt;
    ArtGuide g;
    g.length = 2 * (w + h);
    // Unfitted text is centred on one horizontal side, not on the whole outline. Text longer than
    // that side gets a negative start, which the two "Before" sides below take up.
    g.centreLength = w;
    g.bandScale = ArtDistance(ol, ot, il, it);
    const int orient = in.orientation;
    g.locate = [=](double p, double s, double a, double b) {
        // The middle of the character decides its side. With w = 100 and h = 40, the positions
        // -50, -10, 50, 120, 200 and 250 fall on BottomBefore, LeftBefore, Top, Right, Bottom and
        // Left. Orientation 5 uses the same sides with top and bottom exchanged.
        const double pos = p + std::trunc(s / 2);
        enum { BottomBefore, LeftBefore, Top, Right, Bottom, Left } side;
        if (pos < -h)
            side = BottomBefore;
        else if (pos < 0)
            side = LeftBefore;
        else if (pos < w)
            side = Top;
        else if (pos < w + h)
            side = Right;
        else if (pos < 2 * w + h)
            side = Bottom;
        else
            side = Left;  // at or past the end the text stays on the left side
        const bool vertical = side == LeftBefore || side == Right || side == Left;
        // Characters with a fixed turn don't follow the sides, so their fractions must. On the
        // bottom the text runs backwards and both are mirrored; on a vertical side along and
        // across change places. Orientation 1 has 0.5 and 0.15 on top, 0.5 and 0.85 on the bottom,
        // and 0.85 and 0.5 on the right.
        if (turned) {
            if (side == BottomBefore || side == Bottom) {
                a = 1 - a;
                b = 1 - b;
            } else if (vertical) {
                std::swap(a, b);
                if (side == Right && (orient == 1 || orient == 3))
                    a = 1 - a;
                if (side != Right && IsStacked(orient))
                    b = 1 - b;
            }
        }
        // Offsets are truncated one by one before they are added, so changing where the rounding
        // happens can move characters by a unit.
        const double sa = std::trunc(s * a), tvb = std::trunc(tv * b), thb = std::trunc(th * b);
        const bool five = orient == 5;
        ArtSpot spot;
        spot.thickness = vertical ? th : tv;
        switch (side) {
        case BottomBefore:
            spot.x = il - h - p - sa;
            spot.y = five ? it - tvb : ib + tvb;
            break;
        case LeftBefore:
            spot.x = il - thb;
            spot.y = five ? ib + p + sa : it - p - sa;
            break;
        case Top:
            spot.x = il + p + sa;
            spot.y = five ? ib + tvb : it - tvb;
            break;
        case Right:
            spot.x = ir + thb;
            spot.y = five ? ib + w - p - sa : it + p - w + sa;
            break;
        case Bottom:
            spot.x = ir + w + h - p - sa;
            spot.y = five ? it - tvb : ib + tvb;
            break;
        case Left:
            spot.x = il - thb;
            spot.y = five ? it + p - 2 * w - h + sa : ib + 2 * w + h - p - sa;
            break;
        }
        // Along a vertical side it is the upright orientations 1 and 3 that meet the band
        // sideways, and along a horizontal one the stacked orientations 2 and 4.
        spot.exchange = vertical ? (orient == 1 || orient == 3) : IsStacked(orient);
        const bool topSide = side == Top;
        // The turn follows from which handle lies further out. With handle 9 outside, the
        // characters point outwards; when it has been dragged inside handle 10, the comparisons
        // flip and the characters turn by half a circle. PlaceArtCell ignores this turn for
        // orientations 1 to 4.
        if (side == BottomBefore || side == Bottom)
            spot.turn = (five ? ot > it : ot < it) ? 1800 : 0;
        else if (topSide)
            spot.turn = (five ? ot < it : ot > it) ? 1800 : 0;
        else if (side == Right)
            spot.turn = ol >= il ? 900 : -900;
        else
            spot.turn = ol <= il ? 900 : -900;
        return spot;
    };
    return g;
}

std::optional<ArtGuide> ArchOrWaveGuide(const ArtGuideInput& in, bool wave)
{
    const POINT h9 = in.h9, h10 = in.h10, h11 = in.h11, h12 = in.h12, h13 = in.h13, h14 = in.h14;
    const bool stacked = in.stacked;
    ArtGuide g;
    // Only the horizontal extent counts as length, not the length of the curve, so handle 14 has
    // to lie to the right of handle 12.
    g.length = double(h14.x) - h12.x;
    if (g.length < 1)
        return std::nullopt;
    g.bandScale = ArtDistance(h9, h12);
    // An arch covers half a sine period, rising from 0 to 1 and falling back, and a wave covers a
    // full one with a crest and a trough.
    const double period = wave ? 2 * kArtPi : kArtPi;
    const int half = ArtTrunc(g.length) / 2;
    const double length = g.length;
    g.locate = [=](double p, double s, double a, double b) {
        const double c = p + std::trunc(s / 2);
        const double f = std::sin(c / length * period);
        double lower, upper;
        // The second half of an arch starts from the right end's handles, so the two ends may
        // differ in height. Where both halves meet the sine is about 1 and both formulas give the
        // height of the middle handle, so the curve stays joined.
        if (wave || c < half) {
            lower = h12.y - std::trunc((h12.y - h13.y) * f);
            upper = h9.y - std::trunc((h9.y - h10.y) * f);
        } else {
            lower = h14.y - std::trunc((h14.y - h13.y) * f);
            upper = h11.y - std::trunc((h11.y - h10.y) * f);
        }
        ArtSpot spot;
        spot.thickness = std::fabs(lower - upper);
        spot.x = h9.x + p + std::trunc(a * s);
        spot.y = lower - std::trunc(b * spot.thickness);
        // The advance is made even. For an advance below 2 it becomes 0, the rise below is 0 too,
        // and atan2 then gives a turn of 0.
        const double w2 = double(ArtTrunc(s) & ~1);
        const double k = wave || p < half ? double(h12.y) - h13.y : double(h14.y) - h13.y;
        // The rise of the curve over the character's advance, positive upwards, gives the slope of
        // its chord. A rise as large as the advance gives a turn of 450.
        const double r =
            std::trunc(k * std::sin((p + w2) / length * period)) - std::trunc(k * std::sin(p / length * period));
        spot.turn = ArtTrunc(std::atan2(r, w2) * 1800 / kArtPi);
        spot.exchange = stacked;
        return spot;
    };
    return g;
}

std::optional<ArtGuide> GuideOfShape(int shape, const ArtGuideInput& in)
{
    switch (shape) {
    case CArtObj::StraightBand: return StraightGuide(in);
    case CArtObj::BentBand: return BentGuide(in);
    case CArtObj::Circle: return CircleGuide(in);
    case CArtObj::Rectangle: return RectangleGuide(in);
    case CArtObj::ArchBand: return ArchOrWaveGuide(in, false);
    case CArtObj::WaveBand: return ArchOrWaveGuide(in, true);
    default: return std::nullopt;
    }
}

// How the text spreads along the guide: the scale of the advances, the spacing factor, the gap
// between characters and where the first one starts.
struct ArtSpread {
    double scale = 0;
    double spaceFactor = 0;
    double gap = 0;
    double start = 0;
};

ArtSpread SpreadText(const ArtGuide& guide, double sumAdvance, double total, double firstInkHeight, int n, int spacing,
                     bool fit, bool circle)
{
    ArtSpread spread;
    // Fitted text is scaled so that its advances fill the guide's length. Otherwise the first
    // character with ink is scaled to the band's thickness, and the caller has made sure that its
    // height is above 0.
    spread.scale = fit ? guide.length / total : guide.bandScale / firstInkHeight;
    const double scaledLength = sumAdvance * spread.scale;
    spread.spaceFactor = spacing * 0.3 + 1;
    // With spacing 1, a scaled length of 300 and 4 characters, 90 units are shared by 3 gaps of 30
    // and the text becomes 390 long. A single character has no gap, which also avoids a division
    // by zero.
    const int64_t gapUnits = n < 2 ? 0 : int64_t(spacing * scaledLength * 0.3) / (n - 1);
    spread.gap = double(gapUnits);
    const double textLength = n == 1 ? spread.spaceFactor * scaledLength : (n - 1) * spread.gap + scaledLength;
    // Only unfitted text is centred; fitted text starts at 0. A length of 390 on a guide of 500
    // starts at 55, and text longer than the guide starts below 0.
    if (!fit && circle)
        spread.start = std::trunc(std::trunc(guide.length - textLength) / 2);
    else if (!fit)
        spread.start = std::trunc(((guide.centreLength >= 0 ? guide.centreLength : guide.length) - textLength) / 2);
    return spread;
}

// Everything one character's placing takes besides the character.
struct ArtPlacing {
    const ArtGuideInput& in;
    const ArtGuide& guide;
    ArtSpread& spread;
    bool fit;
    bool circle;
    int angle;
};

// Places one character of `advance` at the spread's start and moves the start past it; false
// when the character collapses to nothing.
bool PlaceArtCell(CArtObj::Cell& cell, double advance, ArtPlacing& at)
{
    const ArtGuideInput& in = at.in;
    const bool fit = at.fit, stacked = in.stacked;
    const double spaceFactor = at.spread.spaceFactor;
    const double s = std::trunc(advance * at.spread.scale + 0.5);
    // The start is kept here because it is moved on below, while the circle's formula still needs
    // the old value.
    const double p = at.spread.start;
    const ArtSpot spot = at.guide.locate(p, s, in.along, in.across);
    cell.x = ArtTrunc(spot.x);
    cell.y = ArtTrunc(spot.y);
    const double thickness = spot.thickness;
    // The width is scaled with the band's thickness to keep the character's proportions, at least
    // 1 wide. This needs the measured height, so it has to come before the height is overwritten;
    // PlaceCells passes only cells with a height above 0.
    if (fit && stacked)
        cell.height = ArtTrunc(thickness);
    else
        cell.width = std::max(1, ArtTrunc(double(cell.width) * thickness / cell.height));
    const double spaced = fit ? spaceFactor * (stacked ? cell.height : cell.width) : spaceFactor * s;
    // A spacing factor or size of 0 would make the division below fail, so the character counts as
    // collapsed and the whole layout is refused.
    if (spaced == 0)
        return false;
    cell.height = ArtTrunc(thickness);
    if (fit) {
        // The size along the guide ends up as the advance divided by the spacing factor: an
        // advance of 60 with spacing 1 gives 60 / 1.3, truncated to 46.
        int& along2 = stacked ? cell.height : cell.width;
        along2 = ArtTrunc(along2 * s / spaced);
    }
    // Unfitted stacked characters move on by the band's thickness there, which is their final
    // height, and the others by the scaled advance.
    at.spread.start += (stacked && !fit ? thickness : s) + at.spread.gap;
    if (cell.width == 0)
        return false;
    if (at.circle && in.turned) {
        const double t = (std::trunc(s / 2) + p) / at.guide.length * 2 * kArtPi;
        const int T = ArtTrunc(thickness);
        const double m = std::min(s, double(T));
        // The value e slides from the smaller to the larger of advance and thickness as the
        // character moves from the top or bottom to a side. With s = 40 and T = 60 it is 40 at the
        // bottom and 60 at the left, so orientation 1 gives 60 by 80 there and 40 by 120 here.
        const double e = m + std::fabs(std::trunc(std::trunc(s - thickness) * std::sin(t)));
        if (in.orientation == 1 || in.orientation == 3) {
            cell.width = ArtTrunc(T + s - e);
            cell.height = ArtTrunc(2 * e);
        } else {
            cell.width = ArtTrunc(e);
            cell.height = ArtTrunc(2 * (T + s - e));
        }
    }
    if (spot.exchange && !at.circle) {
        // Both old sizes are saved first because each is assigned from the other.
        const int oldWidth = cell.width, oldHeight = cell.height;
        cell.height = oldWidth;
        cell.width = cell.ch >= 0x100 ? oldHeight / 2 : oldHeight;
    }
    // The object's angle is in degrees clockwise and the cell's turn in tenths counter-clockwise,
    // hence the factor -10.
    cell.turn = -10 * at.angle;
    // Orientations 1 to 4 keep a fixed turn of 0, -900, -1800 or -2700 along the whole guide; only
    // 0 and 5 follow its slope.
    if (in.turned)
        cell.turn -= (in.orientation - 1) * 900;
    else
        cell.turn += spot.turn;
    return true;
}

}  // namespace

bool CArtObj::PlaceCells(double total)
{
    const int n = charCount;
    const bool stacked = IsStacked(orientation);
    auto advanceOf = [&](const Cell& c) { return double(stacked ? c.height : c.width); };
    // The first cell with ink scales the text to the band; without one nothing is drawn.
    const Cell* firstInk = nullptr;
    for (int k = 0; k < n && !firstInk; ++k)
        if (cells[k].height > 0)
            firstInk = &cells[k];
    if (!firstInk || total <= 0)
        return false;

    // The centre comes from the unturned frame, because the shape handles are in that frame too
    // and the object's turn is applied only in BuildRuns.
    const RECT frame = ShapeFrame();
    const int64_t centreX = (int64_t(frame.left) + frame.right) / 2, centreY = (int64_t(frame.top) + frame.bottom) / 2;
    const ArtGuideInput in{ShapeHandle(9),
                           ShapeHandle(10),
                           ShapeHandle(11),
                           ShapeHandle(12),
                           ShapeHandle(13),
                           ShapeHandle(14),
                           double(centreX),
                           double(centreY),
                           orientation,
                           stacked,
                           orientation >= 1 && orientation <= 4,
                           orientation == 2   ? 0.15
                           : orientation == 4 ? 0.85
                                              : 0.5,
                           stacked            ? 0.5
                           : orientation == 3 ? 0.85
                                              : 0.15};
    const std::optional<ArtGuide> guide = GuideOfShape(shape, in);
    if (!guide)
        return false;

    double sumAdvance = 0;
    for (int k = 0; k < n; ++k)
        sumAdvance += advanceOf(cells[k]);
    const bool fit = fitToGuide != 0;
    ArtSpread spread = SpreadText(*guide, sumAdvance, total, firstInk->height, n, spacing, fit, shape == Circle);
    // The spread is held by reference, so the start that PlaceArtCell moves on is the same one
    // that the loop moves for characters without ink.
    ArtPlacing at{in, *guide, spread, fit, shape == Circle, m_nAngle};
    for (int k = 0; k < n; ++k) {
        Cell& cell = cells[k];
        const double advance = advanceOf(cell);
        // A character without ink takes no room beyond the gap.
        if (cell.height <= 0 || advance <= 0) {
            spread.start += spread.gap;
            continue;
        }
        if (!PlaceArtCell(cell, advance, at))
            return false;
    }
    return true;
}

void CArtObj::BuildRuns(bool rebuild)
{
    const int n = charCount;
    // Runs are expensive to scale, so they are kept when only their places change. The count test
    // guarantees a run for each cell in the last loop even if the caller asked for no rebuild.
    if (rebuild || int(runs.items.size()) < n) {
        runs.items.clear();
        const CLxFontInfo font = LayoutFont();
        for (int k = 0; k < n; ++k) {
            const Cell& cell = cells[k];
            auto run = std::make_unique<CLxString>(font);
            run->SetString(QString(QChar(cell.ch)));
            run->textAlign = orientation == 5 ? kAlignCenterTop : kAlignCenterBaseline;
            // The clamp also gives a valid font size to cells without ink, whose height is 0. They
            // keep a run so that run and cell indexes match.
            run->fontInfo.SetSize(std::clamp(cell.height, 10, 9999));
            run->fontInfo.logFont.lfWidth = 0;
            // Orientation 5 turns its characters by another half circle and hangs them from their
            // top instead of standing them on the baseline.
            const int turn = cell.turn + (orientation == 5 ? 1800 : 0);
            // The sign changes from counter-clockwise to clockwise, and the double remainder
            // brings the result into 0 to 3599: a turn of 900 gives 2700 and one of -450 gives
            // 450.
            run->angle = ((-turn) % 3600 + 3600) % 3600;
            if (cell.height > 0 && cell.width > 0) {
                // For stacked orientations the limits are passed exchanged, so that the cell's
                // height bounds the run's width.
                if (IsStacked(orientation))
                    run->ScaleToFit(nullptr, 0, cell.height, cell.width);
                else
                    run->ScaleToFit(nullptr, 0, cell.width, cell.height);
            }
            runs.items.push_back(std::move(run));
        }
        const bool uniform = shape == Circle || shape == Rectangle ? orientation == 0 || orientation == 5
                                                                   : orientation != 2 && orientation != 4;
        // Scaling each character by itself gives each its own font width. Where characters are
        // upright to the guide, all get the mean instead, so that the lettering looks even; the
        // runs are shaped again because the font has changed.
        if (uniform && n > 0) {
            int64_t sum = 0;
            for (const auto& run : runs.items)
                sum += run->fontInfo.logFont.lfWidth;
            const auto mean = LONG(sum / n);
            for (auto& run : runs.items) {
                CLxFontInfo f = run->fontInfo;
                f.logFont.lfWidth = mean;
                run->SetFontInfo(f, 0);
                run->Shape();
            }
        }
    }
    // Positions are written on each call, also for kept runs. This is the one place where the
    // object's turn is applied to the cells.
    for (int k = 0; k < n; ++k) {
        const POINT at = TurnForward(cells[k].x, cells[k].y);
        runs.items[size_t(k)]->penX = at.x;
        runs.items[size_t(k)]->penY = at.y;
    }
}

bool CArtObj::LayOut()
{
    if (text.isEmpty() || shape > WaveBand)
        return false;
    // A state of 0 means that the cells and runs are up to date, and bit 2 asks for new runs even
    // when their number is unchanged.
    if (layoutState == 0)
        return true;
    const double total = MeasureCells();
    if (total <= 0 || !PlaceCells(total))
        return false;
    BuildRuns((layoutState & 2) != 0 || int(runs.items.size()) != charCount);
    // The state is cleared only after success, so a layout that failed is tried again at the next
    // call.
    layoutState = 0;
    return true;
}

void CArtObj::DrawText(LxDC* pDC, DWORD flags)
{
    if (!pDC || text.isEmpty())
        return;
    m_rect.NormalizeRect();
    const RECT real = m_rect;
    RECT layoutFrame = real;
    if (naturalProportion) {
        CLxFontInfo font = fontInfo;
        font.SetSize(kNaturalSize);
        CLxString run(font);
        run.SetString(text);
        run.Shape();
        const double extentW = run.width, extentH = run.height;
        const double size = fontInfo.size;
        double w, h;
        if (shape == Circle || shape == Rectangle) {
            // The circle and the rectangle get a square natural frame; since only the proportion
            // of w to h matters below, the text's extent has no effect here beyond being above 0.
            w = h = extentW * 500 / 62.831856;
        } else {
            w = extentW * size / 60;
            h = extentH * size / 30;
        }
        const int a = m_nAngle;
        if (a == 90 || a == 270 || a == -90 || a == -270)
            std::swap(w, h);
        if (w > 0 && h > 0) {
            // The larger ratio makes the layout frame cover the real one both ways without
            // changing its proportions. A real size of 300 by 100 with w = 100 and h = 50 gives k
            // = 3 and a frame of 300 by 150, which the mapping below then squeezes into the real
            // one.
            const double k = std::max(double(real.Width()) / w, double(real.Height()) / h);
            layoutFrame = RECT(0, 0, ArtTrunc(w * k), ArtTrunc(h * k));
        }
        // LayOut and the handle and turning methods read m_rect, so the layout frame takes its
        // place for the call. It must be put back before the early return below.
        m_rect = layoutFrame;
    }
    const bool laidOut = LayOut();
    m_rect = real;
    if (!laidOut)
        return;
    for (int k = 0; k < charCount && size_t(k) < runs.items.size(); ++k) {
        CLxString& run = *runs.items[size_t(k)];
        // Every run saves and restores the context, so that the clip and the scaled extents of one
        // run don't add up with those of the next.
        const int saved = pDC->SaveDC();
        run.fontInfo.textColor = pDC->GetTextColor();
        run.backColor = pDC->GetBkColor();
        // The clip rectangle is in the caller's coordinates, so it has to be set before the
        // mapping changes.
        pDC->IntersectClipRect(real);
        if (naturalProportion && layoutFrame.Width() > 0 && layoutFrame.Height() > 0) {
            // The origin and the extents are read while the caller's mapping is still in force;
            // after SetMapMode they would no longer describe it.
            const LxPoint origin = pDC->LPtoDP(LxPoint(real.left, real.top));
            const LxSize we = pDC->GetWindowExt(), ve = pDC->GetViewportExt();
            pDC->SetMapMode(MM_ANISOTROPIC);
            pDC->SetWindowOrg(0, 0);
            // The window takes the layout size and the viewport the real one, each times the
            // current extent, so that no precision is lost to small extents.
            pDC->SetWindowExt(ArtTrunc(double(we.cx) * layoutFrame.Width()),
                              ArtTrunc(double(we.cy) * layoutFrame.Height()));
            // A viewport extent of 0 can't be mapped to, so very small objects keep at least one
            // unit.
            pDC->SetViewportExt(std::max(1, ArtTrunc(double(ve.cx) * real.Width())),
                                std::max(1, ArtTrunc(double(ve.cy) * real.Height())));
            pDC->SetViewportOrg(origin.x, origin.y);
        }
        run.DrawRotatedGlyph(pDC, flags);
        pDC->RestoreDC(saved);
    }
}

bool CArtObj::SelectsDrawingAttributes() const
{
    return true;
}

bool CArtObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // DrawText takes the colour of each run from the context, so setting it here is enough to grey
    // the whole text.
    if ((flags & 0x2000) && (flags & LxDraw::MonoMask))
        pDC->SetTextColor(RGB(0x80, 0x80, 0x80));
    DrawText(pDC, flags);
    return true;
}

// ---- Guides and hit regions ----------------------------------------------------------------

std::vector<POINT> CArtObj::SineCurve(POINT a, POINT b, bool fullPeriod) const
{
    const int m = fullPeriod ? 2 : 1;
    // The points are one x unit apart. The quarter curve needs the distance from a to b, and the
    // full period four times that, because b marks its first crest. The cap bounds the memory for
    // very wide shapes.
    const int64_t count = std::min<int64_t>(int64_t(std::llabs(int64_t(b.x) - a.x)) * m * m + 2, 1 << 20);
    // With a = (0,100) and b = (50,60), the quarter curve has 52 points and ends near y = 60. The
    // full period has 202 points, with a crest of about 60 near x = 50 and a trough of about 140
    // near x = 150.
    const double d = fullPeriod ? double(count) / 2 : 2.0 * double(count);
    std::vector<POINT> points;
    points.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const double x = b.x < a.x ? double(a.x) - i : double(a.x) + i;
        const double y = a.y + std::trunc(std::sin(double(i) / d * kArtPi) * (double(b.y) - a.y));
        points.push_back(TurnForward(x, y));
    }
    return points;
}

void CArtObj::DrawGuide(LxDC* pDC) const
{
    if (!pDC)
        return;
    // These points already include the object's turn and are drawn as they are. The points of
    // ShapeHandle don't, and go through TurnForward or SineCurve first; mixing the two would turn
    // a point twice or not at all.
    auto handle = [&](int h) { return GetHandlePoint(h, 0); };
    auto polyline = [&](const std::vector<POINT>& points) {
        std::vector<LxPoint> pts(points.begin(), points.end());
        pDC->Polyline(pts.data(), int(pts.size()));
    };
    switch (shape) {
    case StraightBand:
        polyline({handle(9), handle(10)});
        polyline({handle(11), handle(12)});
        break;
    case BentBand:
        polyline({handle(9), handle(10), handle(11)});
        polyline({handle(12), handle(13), handle(14)});
        break;
    case Circle:
    case Rectangle: {
        const RECT f = ShapeFrame();
        // Twice the centre is kept, so that mirroring a handle to the opposite corner loses no
        // half unit.
        const int64_t cx2 = int64_t(f.left) + f.right, cy2 = int64_t(f.top) + f.bottom;
        for (int h : {9, 10}) {
            const POINT p = ShapeHandle(h);
            const POINT a = TurnForward(p.x, p.y), b = TurnForward(double(cx2 - p.x), double(cy2 - p.y));
            const LxRect box = LxRect(a.x, a.y, b.x, b.y).Normalized();
            const int saved = pDC->SaveDC();
            pDC->SelectBrush(LxBrush::Null());
            if (shape == Circle)
                pDC->Ellipse(box);
            else
                pDC->Rectangle(box);
            pDC->RestoreDC(saved);
        }
        break;
    }
    case ArchBand:
        // Each edge of the arch is drawn from both ends towards the middle handle, because a
        // quarter curve always has its crest at its second point.
        polyline(SineCurve(ShapeHandle(9), ShapeHandle(10), false));
        polyline(SineCurve(ShapeHandle(11), ShapeHandle(10), false));
        polyline(SineCurve(ShapeHandle(12), ShapeHandle(13), false));
        polyline(SineCurve(ShapeHandle(14), ShapeHandle(13), false));
        break;
    case WaveBand:
        polyline(SineCurve(ShapeHandle(9), ShapeHandle(10), true));
        polyline(SineCurve(ShapeHandle(12), ShapeHandle(13), true));
        break;
    default: break;
    }
}

void CArtObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    if (!pDC)
        return;
    const RECT saved = m_rect;
    // The handles are computed from m_rect, so the given rectangle takes its place while drawing
    // and the object's own is put back at the end.
    m_rect = rect;
    DrawGuide(pDC);
    auto line = [&](int a, int b) {
        const POINT p = GetHandlePoint(a, 0), q = GetHandlePoint(b, 0);
        pDC->MoveTo(p.x, p.y);
        pDC->LineTo(q.x, q.y);
    };
    if (shape == StraightBand) {
        line(9, 11);
        line(10, 12);
    } else if (shape == BentBand || shape == ArchBand || shape == WaveBand) {
        line(9, 12);
        line(11, 14);
    }
    m_rect = saved;
}

void CArtObj::DrawHandles(LxDC* pDC, int mode)
{
    if (showGuide && pDC)
        DrawGuide(pDC);
    CFontObj::DrawHandles(pDC, mode);
}

bool CArtObj::ShapeRegion(LxRegion& region) const
{
    auto handle = [&](int h) { return GetHandlePoint(h, 0); };
    std::vector<POINT> outline;
    switch (shape) {
    // The lower edge is walked backwards, 12 before 11, so that the outline goes round the band
    // and doesn't cross itself.
    case StraightBand: outline = {handle(9), handle(10), handle(12), handle(11)}; break;
    case BentBand: outline = {handle(9), handle(10), handle(11), handle(14), handle(13), handle(12)}; break;
    case ArchBand: {
        // Upper curves left to right, lower ones right to left: the polygon bounds the band.
        outline = SineCurve(ShapeHandle(9), ShapeHandle(10), false);
        std::vector<POINT> part = SineCurve(ShapeHandle(11), ShapeHandle(10), false);
        outline.insert(outline.end(), part.rbegin(), part.rend());
        part = SineCurve(ShapeHandle(14), ShapeHandle(13), false);
        outline.insert(outline.end(), part.begin(), part.end());
        part = SineCurve(ShapeHandle(12), ShapeHandle(13), false);
        outline.insert(outline.end(), part.rbegin(), part.rend());
        break;
    }
    case WaveBand: {
        outline = SineCurve(ShapeHandle(9), ShapeHandle(10), true);
        const std::vector<POINT> lower = SineCurve(ShapeHandle(12), ShapeHandle(13), true);
        outline.insert(outline.end(), lower.rbegin(), lower.rend());
        break;
    }
    case Circle:
    case Rectangle: {
        const RECT f = ShapeFrame();
        // Only handle 9's figure is used, so the area inside handle 10's figure counts as hit as
        // well.
        const POINT p = ShapeHandle(9);
        const POINT a = TurnForward(p.x, p.y),
                    b = TurnForward(double(int64_t(f.left) + f.right - p.x), double(int64_t(f.top) + f.bottom - p.y));
        const LxRect box = LxRect(a.x, a.y, b.x, b.y).Normalized();
        region = shape == Circle ? LxRegion::Ellipse(box) : LxRegion::Rect(box);
        return true;
    }
    default: return false;
    }
    std::vector<LxPoint> pts(outline.begin(), outline.end());
    if (pts.size() < 3)
        return false;
    // With the winding rule, parts where the outline overlaps itself in the same direction still
    // count as inside.
    region = LxRegion::Polygon(pts.data(), int(pts.size()), WINDING);
    return true;
}

BOOL CArtObj::Intersects(const RECT& rect) const
{
    if (!CFontObj::Intersects(rect))
        return FALSE;
    LxRegion region;
    // The bounds have already matched at this point, so a shape that gives no region falls back to
    // that coarser answer.
    if (!ShapeRegion(region))
        return TRUE;
    return region.RectInRegion(LxRect(rect).Normalized()) ? TRUE : FALSE;
}

POINT CArtObj::ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference)
{
    // Handles up to 8 belong to the plain frame and are left to the base class.
    if (handle <= 8 || shape > WaveBand)
        return CFontObj::ConstrainHandlePoint(handle, point, mode, reference);
    // The move first stores the new values; the rules below adjust them, and the returned point is
    // computed again from the result, so it can differ from the point passed in.
    MoveHandleTo(handle, point.x, point.y, mode);
    const int i = handle - kFirstShapeHandle;
    if (shape == Circle || shape == Rectangle) {
        if (i < 0 || i > 1)
            return point;
        int32_t& vx = handleValues[2 * i];
        int32_t& vy = handleValues[2 * i + 1];
        // Both distances of the handle take the larger value, so the band is equally wide on the
        // horizontal and vertical sides.
        vx = vy = std::max(vx, vy);
    } else if (shape == BentBand || shape == ArchBand) {
        // The two ends of an edge share one value, which keeps the band symmetric: dragging handle
        // 11 moves handle 9 by the same amount, and 12 and 14 are tied in the same way. The middle
        // handles stay free.
        if (handle == 9 || handle == 11)
            handleValues[0] = handleValues[2] = handleValues[i];
        else if (handle == 12 || handle == 14)
            handleValues[3] = handleValues[5] = handleValues[i];
    }
    return GetHandlePoint(handle, mode);
}
