// Outline drawing of line and shape objects: the dash patterns, the dash walker on lines,
// polylines and Bézier arcs, and the arrowheads, checked on the paths that are stroked and on
// the pixels they give.
#include "common/GeometryPrinter.h"
#include "layout/drawing/DrawArrow.h"
#include "layout/drawing/DrawDashLine.h"
#include "platform/LxDC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Figure = std::vector<POINT>;

// The figures of a path that draw something: the points of each subpath, curves by their end
// points.
std::vector<Figure> Figures(const QPainterPath& path)
{
    std::vector<Figure> figures;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            figures.emplace_back();
        if (e.type == QPainterPath::CurveToDataElement && i + 1 < path.elementCount()
            && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement)
            continue;
        if (e.isCurveTo())
            continue;
        if (!figures.empty())
            figures.back().push_back(POINT(LONG(std::lround(e.x)), LONG(std::lround(e.y))));
    }
    std::erase_if(figures, [](const Figure& f) { return f.size() < 2; });
    return figures;
}

struct Canvas {
    Canvas(int w = 200, int h = 120) : image(w, h, QImage::Format_RGB32), dc(LxDC::ForImage(image, 96, 96))
    {
        image.fill(Qt::white);
    }
    bool Dark(int x, int y) const { return qGray(image.pixel(x, y)) < 128; }
    int DarkCount() const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += Dark(x, y);
        return n;
    }
    QImage image;
    LxDC dc;
};

TEST(DashPattern, LengthsByStyleAndCaps)
{
    struct Row {
        UINT style;
        bool round;
        std::vector<int> pattern;
    };
    const Row rows[] = {
        {PS_DASH, false, {18, 6}},
        {PS_DASH, true, {12, 12}},
        {PS_DOT, false, {6, 6}},
        {PS_DOT, true, {2, 12}},
        {PS_DASHDOT, false, {18, 6, 6, 6}},
        {PS_DASHDOTDOT, true, {12, 12, 2, 12, 2, 12}},
        {PS_SOLID, false, {}},
        {PS_INSIDEFRAME, false, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CDrawDashLine::BuildDashPattern(r.style, 3, r.round), r.pattern) << r.style << r.round;
}

TEST(DashLine, ThinDashedPenDrawsPlain)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASH, 2, 0));
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    dash.DrawLine(&c.dc, POINT(0, 10), POINT(100, 10));
    EXPECT_TRUE(dash.Outlines().empty());
    EXPECT_GT(c.DarkCount(), 0);
}

TEST(DashLine, WidePenIsCutIntoDashes)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASH, 3, 0));
    CDrawDashLine flat(&c.dc, 0, 0, 0, nullptr);
    flat.DrawLine(&c.dc, POINT(0, 10), POINT(100, 10));
    ASSERT_EQ(flat.Outlines().size(), 1u);
    const std::vector<Figure> expected = {{{0, 10}, {18, 10}},  {{24, 10}, {42, 10}}, {{48, 10}, {66, 10}},
                                          {{72, 10}, {90, 10}}, {{96, 10}, {100, 10}}};
    EXPECT_EQ(Figures(flat.Outlines()[0]), expected);
    EXPECT_TRUE(c.Dark(10, 10));
    EXPECT_FALSE(c.Dark(21, 10));  // a gap
    EXPECT_TRUE(c.Dark(30, 10));

    // Either end with round caps makes all dashes 12 on 12.
    CDrawDashLine round(&c.dc, 0, 1, 0, nullptr);
    round.DrawLine(&c.dc, POINT(0, 50), POINT(100, 50));
    const std::vector<Figure> rounded = {{{0, 50}, {12, 50}},  {{24, 50}, {36, 50}}, {{48, 50}, {60, 50}},
                                         {{72, 50}, {84, 50}}, {{96, 50}, {100, 50}}};
    EXPECT_EQ(Figures(round.Outlines()[0]), rounded);
}

TEST(DashLine, DiagonalStepsOnTheMajorAxis)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASH, 3, 0));
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    dash.DrawLine(&c.dc, POINT(0, 0), POINT(40, 20));
    // 18 steps along x take y to 9; the gap ends at x 24, y 12.
    const std::vector<Figure> expected = {{{0, 0}, {18, 9}}, {{24, 12}, {40, 20}}};
    EXPECT_EQ(Figures(dash.Outlines()[0]), expected);
}

TEST(DashLine, PhaseRunsOnAroundCorners)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASHDOT, 3, 0));
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    // Pattern 18, 6, 6, 6: the first dash turns the corner at (10, 0).
    const POINT bend[] = {{0, 0}, {10, 0}, {10, 30}};
    dash.DrawPolyline(&c.dc, bend, 3);
    ASSERT_EQ(dash.Outlines().size(), 1u);
    const std::vector<Figure> expected = {{{0, 0}, {10, 0}, {10, 8}}, {{10, 14}, {10, 20}}, {{10, 26}, {10, 30}}};
    EXPECT_EQ(Figures(dash.Outlines()[0]), expected);

    // A gap that spans the corner: the dot starts 4 units after it.
    const POINT gap[] = {{0, 0}, {20, 0}, {20, 40}};
    dash.DrawPolyline(&c.dc, gap, 3);
    const std::vector<Figure> after = {{{0, 0}, {18, 0}}, {{20, 4}, {20, 10}}, {{20, 16}, {20, 34}}};
    EXPECT_EQ(Figures(dash.Outlines()[0]), after);
}

TEST(DashLine, PolygonClosesAndRectangleRunsFromItsOuterEdge)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DOT, 4, 0));
    c.dc.SelectBrush(LxBrush::Solid(RGB(255, 0, 0)));
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    const POINT tri[] = {{10, 10}, {90, 10}, {50, 90}};
    dash.DrawPolygon(&c.dc, tri, 3);
    ASSERT_EQ(dash.Outlines().size(), 1u);
    const std::vector<Figure> figs = Figures(dash.Outlines()[0]);
    ASSERT_FALSE(figs.empty());
    // The closing side is dashed too, and the fill is there.
    const POINT last = figs.back().back();
    EXPECT_LT(last.x, 50);
    EXPECT_NEAR(last.y, 2 * (last.x - 10) + 10, 1);
    EXPECT_EQ(c.image.pixel(50, 40), qRgb(255, 0, 0));

    // Width 4: inset 2 left and top, 2 right and bottom; from the outer left edge along the
    // bottom first.
    dash.DrawRectangle(&c.dc, RECT(100, 10, 190, 110));
    const std::vector<Figure> sides = Figures(dash.Outlines()[0]);
    ASSERT_FALSE(sides.empty());
    EXPECT_EQ(sides.front().front(), POINT(100, 108));
    EXPECT_EQ(sides.front().back(), POINT(108, 108));  // dot 8
}

TEST(DashLine, EllipseArcsAreDashedByLength)
{
    Canvas c(240, 240);
    c.dc.SelectPen(LxPen(PS_DASH, 3, 0));
    c.dc.SelectBrush(LxBrush::Null());
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    dash.DrawEllipse(&c.dc, RECT(10, 10, 213, 213));
    ASSERT_EQ(dash.Outlines().size(), 1u);
    const QPainterPath& path = dash.Outlines()[0];
    // Every whole dash measures 18 along the curve; the circle of radius 100 holds 26.
    int whole = 0;
    QPainterPath piece;
    const auto flush = [&]() {
        if (piece.elementCount() > 1 && std::abs(piece.length() - 18) < 0.75)
            ++whole;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            piece = QPainterPath(QPointF(e.x, e.y));
        } else if (e.isLineTo()) {
            piece.lineTo(e.x, e.y);
        } else if (e.isCurveTo()) {
            piece.cubicTo(QPointF(e.x, e.y), path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    flush();
    EXPECT_EQ(whole, int(2 * M_PI * 100 / 24));
    EXPECT_TRUE(c.Dark(111, 11));  // on the outline at the top
}

TEST(DashLine, RoundRectRestartsEachSide)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASH, 3, 0));
    CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
    dash.DrawRoundRect(&c.dc, RECT(10, 10, 111, 91), POINT(40, 40));
    // Horizontal sides, vertical sides, corner arcs.
    ASSERT_EQ(dash.Outlines().size(), 3u);
    const std::vector<Figure> horizontal = Figures(dash.Outlines()[0]);
    // Inset: left 11, right 109; the top side runs from 31 to 89 and starts a fresh dash.
    EXPECT_EQ(horizontal.front(), (Figure{{31, 11}, {49, 11}}));
    const auto bottom =
        std::find_if(horizontal.begin(), horizontal.end(), [](const Figure& f) { return f.front().y != 11; });
    ASSERT_NE(bottom, horizontal.end());
    EXPECT_EQ(*bottom, (Figure{{31, 89}, {49, 89}}));
}

TEST(Arrows, LineHeadsTipOnTheEndsAndTheLineStopsInside)
{
    EXPECT_DOUBLE_EQ(CDrawArrow::ArrowLength(16, 5), 34.5);
    EXPECT_DOUBLE_EQ(CDrawArrow::ArrowLength(18, 8), 51.0);
    EXPECT_DOUBLE_EQ(CDrawArrow::ArrowLength(19, 4), 57.0);
    EXPECT_EQ(CDrawArrow::ArrowLength(17, 5), 0);
    EXPECT_EQ(CDrawArrow::GetArrowLength(16, 19, 5), 57);
    EXPECT_EQ(CDrawArrow::GetArrowLength(0, 1, 5), 0);

    Canvas c(220, 100);
    c.dc.SelectPen(LxPen(PS_SOLID, 5, 0));
    CDrawArrow arrow(&c.dc);
    POINT a(0, 50), b(200, 50);
    arrow.SetLineArrows(a, b, 16, 16);
    EXPECT_EQ(a, POINT(31, 50));
    EXPECT_EQ(b, POINT(168, 50));
    ASSERT_TRUE(arrow.BeginHead() && arrow.EndHead());
    const POINT* begin = arrow.BeginHead();
    const POINT* end = arrow.EndHead();
    EXPECT_EQ(begin[0], POINT(0, 50));
    EXPECT_EQ(begin[1], POINT(34, 32));
    EXPECT_EQ(begin[2], POINT(34, 67));
    EXPECT_EQ(end[0], POINT(200, 50));
    EXPECT_EQ(end[1], POINT(165, 32));
    EXPECT_EQ(end[2], POINT(165, 67));

    arrow.DrawArrowHeads(&c.dc);
    EXPECT_TRUE(c.Dark(20, 50));
    EXPECT_TRUE(c.Dark(30, 40));  // well off the line: the head's body
    EXPECT_TRUE(c.Dark(175, 58));
}

TEST(Arrows, NoHeadForOtherCodesOrTheNullPen)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_SOLID, 5, 0));
    CDrawArrow arrow(&c.dc);
    POINT a(0, 50), b(200, 50);
    arrow.SetLineArrows(a, b, 17, 1);
    EXPECT_EQ(a, POINT(0, 50));
    EXPECT_EQ(b, POINT(200, 50));
    EXPECT_FALSE(arrow.BeginHead());
    EXPECT_FALSE(arrow.EndHead());
    arrow.DrawArrowHeads(&c.dc);
    EXPECT_EQ(c.DarkCount(), 0);

    arrow.SetLineArrows(a, b, 16, 16);
    c.dc.SelectPen(LxPen::Null());
    arrow.DrawArrowHeads(&c.dc);
    EXPECT_EQ(c.DarkCount(), 0);
}

TEST(Arrows, PolylineHeadsCentreOnTheEnds)
{
    Canvas c;
    c.dc.SelectPen(LxPen(PS_SOLID, 8, 0));
    CDrawArrow arrow(&c.dc);
    const auto centroid = [](const POINT* t) {
        return POINT((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3);
    };
    const std::vector<std::vector<POINT>> cases = {
        {{0, 0}, {100, 0}},
        {{0, 0}, {100, 0}, {100, 100}},
        {{10, 10}, {60, 5}, {100, 50}, {120, 90}, {80, 110}},
    };
    for (const auto& pts : cases) {
        arrow.SetPolylineArrows(pts.data(), int(pts.size()), 18, 19);
        ASSERT_TRUE(arrow.BeginHead() && arrow.EndHead());
        EXPECT_EQ(centroid(arrow.BeginHead()), pts.front());
        EXPECT_EQ(centroid(arrow.EndHead()), pts.back());
    }
    // Three points: the end head points from the mean of the first two, (50, 0), so its tip
    // lies beyond (100, 100) down and to the right.
    const POINT bend[] = {{0, 0}, {100, 0}, {100, 100}};
    arrow.SetPolylineArrows(bend, 3, 0, 16);
    EXPECT_FALSE(arrow.BeginHead());
    EXPECT_GT(arrow.EndHead()[0].x, 100);
    EXPECT_GT(arrow.EndHead()[0].y, 100);
}

}  // namespace

namespace {

// The figures of a path that lie in the box, each cut to it.
std::vector<QPolygonF> FiguresIn(const QPainterPath& path, const QRectF& box)
{
    std::vector<QPolygonF> in;
    for (const QPolygonF& figure : path.toSubpathPolygons())
        // Level and upright figures have bounds without area.
        if (figure.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5).intersects(box))
            in.push_back(figure);
    return in;
}

}  // namespace

TEST(DashLine, OutlinesFarLargerThanTheCanvasAreDashedNearItOnly)
{
    // A 200 x 120 canvas and outlines 2,000,000 units across: the dashes made are those near
    // the canvas, and there they lie where dashing the whole outline puts them.
    Canvas c;
    c.dc.SelectPen(LxPen(PS_DASH, 3, 0));
    c.dc.SelectBrush(LxBrush::Null());
    const QRectF canvas(0, 0, 200, 120);
    struct Case {
        const char* name;
        std::function<void(CDrawDashLine&)> draw;
        size_t made;  // figures at most
    };
    // The line starts 1,000,008 units before the canvas, a whole number of 24-unit patterns.
    const Case cases[] = {
        {"line", [&](CDrawDashLine& d) { d.DrawLine(&c.dc, POINT(-1000008, 60), POINT(1000000, 60)); }, 20},
        {"polyline",
         [&](CDrawDashLine& d) {
             const POINT zigzag[] = {{-1000008, 20}, {1000000, 20}, {1000000, 100}, {-1000000, 100}};
             d.DrawPolyline(&c.dc, zigzag, 4);
         },
         40},
        {"ellipse", [&](CDrawDashLine& d) { d.DrawEllipse(&c.dc, RECT(-1000000, 10, 1000000, 2000010)); }, 40},
        {"rounded box",
         [&](CDrawDashLine& d) { d.DrawRoundRect(&c.dc, RECT(-1000000, 10, 1000000, 2000010), POINT(400, 400)); }, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CDrawDashLine dash(&c.dc, 0, 0, 0, nullptr);
        k.draw(dash);
        size_t figures = 0, inCanvas = 0;
        for (const QPainterPath& outline : dash.Outlines()) {
            figures += size_t(outline.toSubpathPolygons().size());
            inCanvas += FiguresIn(outline, canvas).size();
        }
        EXPECT_LE(figures, k.made);
        EXPECT_GE(inCanvas, 5u);
    }
    // The line's dashes in the canvas keep the phase of the whole line: 18 on, 6 off from x 0.
    CDrawDashLine line(&c.dc, 0, 0, 0, nullptr);
    line.DrawLine(&c.dc, POINT(-1000008, 60), POINT(1000000, 60));
    const std::vector<QPolygonF> seen = FiguresIn(line.Outlines()[0], canvas);
    ASSERT_GE(seen.size(), 2u);
    const auto at = [&](double x) {
        return std::find_if(seen.begin(), seen.end(), [x](const QPolygonF& f) {
                   return std::abs(f.first().x() - x) < 0.5 && std::abs(f.last().x() - (x + 18)) < 0.5;
               }) != seen.end();
    };
    EXPECT_TRUE(at(0));
    EXPECT_TRUE(at(24));
    EXPECT_TRUE(at(168));
}
