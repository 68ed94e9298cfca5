#include "layout/GeometryHelpers.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <ostream>

static std::ostream& operator<<(std::ostream& os, const LxRect& r)
{
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

TEST(MapRectToFrame, MapsEdgesProportionallyAndCentresDegenerateAxes)
{
    struct Case { LxRect target, source, rect, expected; };
    const Case cases[] = {
        // Rounding of each edge by MulDiv.
        {{100, 100, 300, 200}, {0, 0, 1000, 1000}, {333, 500, 667, 1000}, {167, 150, 233, 200}},
        // A zero-width source puts both x edges on the target's centre.
        {{0, 0, 100, 200}, {10, 10, 10, 50}, {10, 20, 10, 30}, {50, 50, 50, 100}},
        // A source without any extent gives the target frame.
        {{0, 0, 100, 200}, {5, 5, 5, 5}, {1, 2, 3, 4}, {0, 0, 100, 200}},
        // A mirrored target mirrors the rectangle.
        {{300, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 25, 50}, {300, 0, 250, 50}},
    };
    for (const Case& c : cases) {
        LxRect r = c.rect;
        MapRectToFrame(c.target, c.source, r);
        EXPECT_EQ(r, c.expected) << "source " << c.source;
    }
}

TEST(ScaleRect, FarEdgeScalesExactly)
{
    LxRect out;
    // Position and size rounded separately would give a right edge of 4.
    ScaleRect(out, LxRect(1, 1, 2, 2), LxSize(3, 3), LxSize(2, 2));
    EXPECT_EQ(out, LxRect(2, 2, 3, 3));
    ScaleRect(out, LxRect(10, 20, 110, 70), LxSize(1, 2), LxSize(10, 1));
    EXPECT_EQ(out, LxRect(1, 40, 11, 140));
}

TEST(FitAspectRect, InsideAndAroundInTheDragDirection)
{
    struct Case { LxRect drag, ref; int around; LxRect expected; };
    const Case cases[] = {
        // A drag from (100,100) to (0,0) with a 2:1 reference: upper left, 100 x 50.
        {{100, 100, 0, 0}, {0, 0, 200, 100}, 0, {100, 100, 0, 50}},
        {{100, 100, 0, 0}, {0, 0, 200, 100}, 1, {100, 100, -100, 0}},
        {{0, 0, 300, 100}, {0, 0, 200, 100}, 0, {0, 0, 200, 100}},
        {{0, 0, 300, 100}, {0, 0, 200, 100}, 1, {0, 0, 300, 150}},
        {{0, 0, 300, 100}, {200, 100, 0, 0}, 0, {0, 0, 200, 100}},  // the reference's own direction does not matter
        // A reference without width or height leaves that drag extent as it is.
        {{0, 0, 50, 80}, {0, 0, 0, 10}, 0, {0, 0, 50, 80}},
        {{0, 0, 50, 80}, {0, 0, 0, 0}, 1, {0, 0, 50, 80}},
    };
    for (const Case& c : cases) {
        LxRect out;
        FitAspectRect(c.drag, c.ref, out, c.around);
        EXPECT_EQ(out, c.expected) << "drag " << c.drag << " around " << c.around;
    }
}

TEST(CenterRectOn, MovesTheCentre)
{
    LxRect r(0, 0, 10, 20);
    CenterRectOn(LxRect(0, 0, 100, 100), r);
    EXPECT_EQ(r, LxRect(45, 40, 55, 60));
}

TEST(MakeSquareRect, ShrinksTheLongerSideKeepingDirection)
{
    struct Case { LxRect in, expected; };
    const Case cases[] = {
        {{0, 0, 100, 40}, {30, 0, 70, 40}},
        {{100, 0, 0, 40}, {70, 0, 30, 40}},
        {{0, 0, 100, 41}, {30, 0, 71, 41}},
        {{0, 0, 40, 100}, {0, 30, 40, 70}},
        {{0, 100, 40, 0}, {0, 70, 40, 30}},
        {{5, 5, 25, 25}, {5, 5, 25, 25}},
    };
    for (const Case& c : cases) {
        LxRect r = c.in;
        MakeSquareRect(r);
        EXPECT_EQ(r, c.expected) << "in " << c.in;
    }
}

TEST(RotatePointsAboutCenter, QuarterTurnsOnlyTruncatedTowardZero)
{
    struct Case { LxRect rect; LxPoint p; int angle; LxPoint expected; };
    const Case cases[] = {
        {{0, 0, 100, 50}, {100, 25}, 90, {50, 75}},  // clockwise on the page
        {{0, 0, 100, 50}, {100, 25}, -270, {50, 75}},
        {{0, 0, 100, 50}, {100, 25}, 270, {50, -25}},
        {{0, 0, 100, 50}, {100, 25}, -90, {50, -25}},
        {{0, 0, 100, 50}, {100, 0}, 180, {0, 50}},
        {{0, 0, 100, 50}, {100, 0}, -180, {0, 50}},
        {{0, 0, 100, 50}, {100, 0}, 45, {100, 0}},
        {{0, 0, 100, 50}, {100, 0}, 360, {100, 0}},
        // Half-unit centres: (-0.5, 0.5) truncates to (0, 0), not to (-1, 0).
        {{0, 0, -1, 0}, {0, 0}, 90, {0, 0}},
        {{0, 0, 5, 5}, {1, 0}, 90, {5, 1}},
    };
    for (const Case& c : cases) {
        LxPoint p = c.p;
        RotatePointsAboutCenter(c.rect, &p, 1, c.angle);
        EXPECT_EQ(p, c.expected) << "angle " << c.angle << " rect " << c.rect;
    }
    LxPoint two[2] = {{0, 0}, {100, 50}};
    RotatePointsAboutCenter(LxRect(0, 0, 100, 50), two, 2, 90);
    EXPECT_EQ(two[0], LxPoint(75, -25));
    EXPECT_EQ(two[1], LxPoint(25, 75));
}

TEST(UnionNormalizedRect, BoundsBothIncludingEmptyOnes)
{
    LxRect out;
    UnionNormalizedRect(out, LxRect(), LxRect(10, 10, 0, 0));
    EXPECT_EQ(out, LxRect(0, 0, 10, 10));
    UnionNormalizedRect(out, LxRect(50, 50, 40, 40), LxRect(0, 0, 10, 10));
    EXPECT_EQ(out, LxRect(0, 0, 50, 50));
    // A line (no width) still counts.
    UnionNormalizedRect(out, LxRect(0, 0, 1, 1), LxRect(5, 5, 5, 20));
    EXPECT_EQ(out, LxRect(0, 0, 5, 20));
}

namespace {
// Signed area of the flattened outline; negative when it runs counter-clockwise on the page.
double SignedArea(const QPainterPath& path)
{
    const QPolygonF poly = path.toFillPolygon();
    double a = 0;
    for (int i = 0; i + 1 < poly.size(); ++i)
        a += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    a += poly.back().x() * poly.front().y() - poly.front().x() * poly.back().y();
    return a / 2;
}
}  // namespace

TEST(AddRoundRectPath, CounterClockwiseFromTheLeftEdgeWithRoundCorners)
{
    QPainterPath path;
    EXPECT_EQ(AddRoundRectPath(LxRect(0, 0, 100, 60), path, 10), LxPathOk);
    ASSERT_GT(path.elementCount(), 8);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 10));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(0, 50));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 60));
    EXPECT_EQ(path.currentPosition(), QPointF(0, 10));
    const double cornerLoss = (4 - M_PI) * 10 * 10;
    EXPECT_NEAR(SignedArea(path), -(6000 - cornerLoss), 12.0);  // flattened arcs lose a little
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    EXPECT_FALSE(path.contains(QPointF(99, 59)));
    EXPECT_TRUE(path.contains(QPointF(50, 30)));

    // Without a radius the arcs fail and the outline is the plain rectangle.
    QPainterPath plain;
    EXPECT_EQ(AddRoundRectPath(LxRect(0, 0, 100, 60), plain, 0), LxPathInvalidParameter);
    EXPECT_NEAR(SignedArea(plain), -6000, 0.001);

    // The outline joins a figure that is already open.
    QPainterPath open;
    open.moveTo(-50, -50);
    AddRoundRectPath(LxRect(0, 0, 100, 60), open, 10);
    EXPECT_TRUE(open.elementAt(1).isLineTo());
    EXPECT_EQ(QPointF(open.elementAt(1)), QPointF(0, 10));
}
