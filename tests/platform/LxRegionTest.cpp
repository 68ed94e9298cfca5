/*
 * Checks the pixel rules of LxRegion and the one-bit conversions of LxBitmap on small shapes whose
 * answers can be worked out by hand. Regions are built from rectangles, ellipses, polygons and
 * paths, then questioned by point, rectangle or bounding box, and several cases reach the same
 * shape in two ways. PolygonMeetsRect needs no region from its caller, so its answers are held
 * against RectInRegion and its cost against a row counter.
 */
#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

TEST(LxRegion, RectanglesExcludeTheirRightAndBottomEdges)
{
    const LxRegion r = LxRegion::Rect(LxRect(30, 40, 10, 20));  // normalised
    EXPECT_TRUE(r.PtInRegion(10, 20));
    EXPECT_TRUE(r.PtInRegion(29, 39));
    EXPECT_FALSE(r.PtInRegion(30, 39));
    // Shares the single pixel (29, 39) with the region; the next probe starts at x 30, one column
    // past it.
    EXPECT_TRUE(r.RectInRegion(LxRect(29, 39, 50, 50)));
    EXPECT_FALSE(r.RectInRegion(LxRect(30, 0, 50, 50)));
    EXPECT_FALSE(r.RectInRegion(LxRect(15, 25, 15, 30)));  // empty rectangle
    LxRect box;
    EXPECT_EQ(r.GetRgnBox(box), SIMPLEREGION);
    EXPECT_EQ(box, LxRect(10, 20, 30, 40));
    EXPECT_TRUE(LxRegion::Rect(LxRect(5, 5, 5, 9)).IsEmpty());
}

TEST(LxRegion, EllipsesAndRoundedRectanglesHoldThePixelsTheyCover)
{
    const LxRegion e = LxRegion::Ellipse(LxRect(0, 0, 10, 10));
    // Rows of a 10 x 10 ellipse: symmetric, touching the box in the middle only.
    LxRect box;
    EXPECT_EQ(e.GetRgnBox(box), COMPLEXREGION);
    EXPECT_EQ(box, LxRect(0, 0, 10, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(e.PtInRegion(x, y), e.PtInRegion(9 - x, y)) << x << "," << y;
            ASSERT_EQ(e.PtInRegion(x, y), e.PtInRegion(x, 9 - y)) << x << "," << y;
            ASSERT_EQ(e.PtInRegion(x, y), e.PtInRegion(y, x)) << x << "," << y;
        }
    EXPECT_FALSE(e.PtInRegion(0, 0));
    // Measured from the centre (5, 5) to pixel centres, with a squared radius of 25: pixel (2, 0)
    // gives 6.25 + 20.25 = 26.5 and is out, pixel (3, 0) gives 2.25 + 20.25 = 22.5 and is in.
    EXPECT_FALSE(e.PtInRegion(2, 0));
    EXPECT_TRUE(e.PtInRegion(3, 0));
    EXPECT_TRUE(e.PtInRegion(0, 4));

    // A corner rectangle of a rounded rectangle misses it; the same rectangle meets a box.
    const LxRegion rr = LxRegion::RoundRect(LxRect(0, 0, 40, 20), 16, 16);
    // The 16 is the full width and height of the corner ellipse, so its radius is 8 and the
    // straight top edge starts at x 8, where the next probe hits.
    EXPECT_FALSE(rr.RectInRegion(LxRect(0, 0, 2, 2)));
    EXPECT_TRUE(rr.RectInRegion(LxRect(8, 0, 9, 1)));
    EXPECT_TRUE(LxRegion::RoundRect(LxRect(0, 0, 40, 20), 0, 0) == LxRegion::Rect(LxRect(0, 0, 40, 20)));
}

TEST(LxRegion, PolygonsFollowTheFillMode)
{
    const LxPoint star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
    const LxRegion alternate = LxRegion::Polygon(star, 5, ALTERNATE);
    const LxRegion winding = LxRegion::Polygon(star, 5, WINDING);
    // The star's edges wind twice round its middle: an even count is outside under ALTERNATE, a
    // nonzero one inside under WINDING. Its tips are wound once and belong to both.
    EXPECT_FALSE(alternate.PtInRegion(20, 20));
    EXPECT_TRUE(winding.PtInRegion(20, 20));
    EXPECT_TRUE(alternate.PtInRegion(20, 8));

    // A square polygon holds the same pixels as the rectangle region.
    const LxPoint square[] = {{3, 4}, {13, 4}, {13, 9}, {3, 9}};
    EXPECT_TRUE(LxRegion::Polygon(square, 4, ALTERNATE) == LxRegion::Rect(LxRect(3, 4, 13, 9)));
    QPainterPath path;
    path.addRect(3, 4, 10, 5);
    EXPECT_TRUE(LxRegion::FromPath(path) == LxRegion::Rect(LxRect(3, 4, 13, 9)));

    // Bad input gives an empty region.
    EXPECT_TRUE(LxRegion::Polygon(square, 2, ALTERNATE).IsEmpty());
    EXPECT_TRUE(LxRegion::Polygon(nullptr, 4, ALTERNATE).IsEmpty());
    // One negative count empties the whole result, although the first polygon is valid.
    const int counts[] = {4, -1};
    EXPECT_TRUE(LxRegion::PolyPolygon(square, counts, 2, ALTERNATE).IsEmpty());
    // Two corners lie 4,000,000,000 apart, more than a 32-bit int holds, so differences of
    // coordinates need a wider type.
    const LxPoint far[] = {{-2000000000, 0}, {2000000000, 0}, {0, 2000000000}};
    EXPECT_FALSE(LxRegion::Polygon(far, 3, ALTERNATE).IsEmpty());
}

TEST(LxRegion, APolygonMeetsARectAsItsRegionDoesScanningOnlyTheRowsItNeeds)
{
    // Every probe of a grid over a star, a thin sliver and a tall band answers as the whole
    // region does, in both fill modes.
    const LxPoint star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
    const LxPoint sliver[] = {{0, 0}, {40, 39}, {40, 40}};
    const LxPoint band[] = {{0, 0}, {8, 0}, {38, 40}, {30, 40}};
    for (const std::vector<LxPoint>& shape : {std::vector<LxPoint>(std::begin(star), std::end(star)),
                                              std::vector<LxPoint>(std::begin(sliver), std::end(sliver)),
                                              std::vector<LxPoint>(std::begin(band), std::end(band))}) {
        for (const int mode : {ALTERNATE, WINDING}) {
            const LxRegion region = LxRegion::Polygon(shape.data(), int(shape.size()), mode);
            // Probes start every 3 pixels from -2 to 40, so the 4-pixel ones overlap and leave no
            // gap, and some fall outside the shapes.
            for (int y = -2; y < 42; y += 3)
                for (int x = -2; x < 42; x += 3)
                    for (const int size : {1, 4}) {
                        const LxRect probe(x, y, x + size, y + size);
                        EXPECT_EQ(LxRegion::PolygonMeetsRect(shape.data(), int(shape.size()), mode, probe),
                                  region.RectInRegion(probe))
                            << shape.size() << " " << mode << " " << x << "," << y << " " << size;
                    }
        }
    }
    const LxPoint square[] = {{3, 4}, {13, 4}, {13, 9}, {3, 9}};
    EXPECT_FALSE(LxRegion::PolygonMeetsRect(square, 2, ALTERNATE, LxRect(0, 0, 20, 20)));
    EXPECT_FALSE(LxRegion::PolygonMeetsRect(square, 4, ALTERNATE, LxRect(5, 5, 5, 8)));

    // A shape 100,000 rows tall inside the probe is met at its first rows; a probe of a few
    // rows beside it scans those rows only.
    const LxPoint tall[] = {{0, 0}, {50, 0}, {50, 100000}, {0, 100000}};
    // The counter keeps running, so each check takes the difference across one call.
    qint64 before = LxWorkProbe::Read("LxRegion.RowsScanned");
    EXPECT_TRUE(LxRegion::PolygonMeetsRect(tall, 4, ALTERNATE, LxRect(-10, -10, 100, 100010)));
    EXPECT_LE(LxWorkProbe::Read("LxRegion.RowsScanned") - before, 2);
    before = LxWorkProbe::Read("LxRegion.RowsScanned");
    // Rows 500 to 504 are within the shape's height but the probe lies to the right of it, so all
    // five have to be scanned before the answer is no.
    EXPECT_FALSE(LxRegion::PolygonMeetsRect(tall, 4, ALTERNATE, LxRect(60, 500, 70, 505)));
    EXPECT_EQ(LxWorkProbe::Read("LxRegion.RowsScanned") - before, 5);
}

TEST(LxRegion, CombineAnswersTheKindOfTheResult)
{
    const LxRegion a = LxRegion::Rect(LxRect(0, 0, 10, 10)), b = LxRegion::Rect(LxRect(5, 5, 15, 15));
    LxRegion r;
    EXPECT_EQ(r.Combine(a, b, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(r == LxRegion::Rect(LxRect(5, 5, 10, 10)));
    EXPECT_EQ(r.Combine(a, b, RGN_OR), COMPLEXREGION);
    // The union is a staircase, so the corner (14, 0) of its bounding box stays outside.
    EXPECT_TRUE(r.PtInRegion(14, 14) && r.PtInRegion(0, 0) && !r.PtInRegion(14, 0));
    EXPECT_EQ(r.Combine(a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(r.PtInRegion(7, 7));
    EXPECT_EQ(r.Combine(a, b, RGN_DIFF), COMPLEXREGION);
    EXPECT_TRUE(r.PtInRegion(4, 9) && !r.PtInRegion(5, 5));
    EXPECT_EQ(r.Combine(a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(r.Combine(b, a, RGN_COPY), SIMPLEREGION);
    // An unknown mode reports an error and leaves r as it was, still equal to b from the copy
    // above.
    EXPECT_EQ(r.Combine(a, b, 0), RGN_ERROR);
    EXPECT_TRUE(r == b);
    EXPECT_EQ(r.Offset(-5, -5), SIMPLEREGION);
    EXPECT_TRUE(r == LxRegion::Rect(LxRect(0, 0, 10, 10)));
}

TEST(LxBitmap, ColourToOneBitMarksTheBackgroundColour)
{
    QImage colour(3, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(255, 255, 255));
    colour.setPixel(1, 0, qRgb(0, 0, 255));
    // One step off the background in red is enough to give 0: the match is exact.
    colour.setPixel(2, 0, qRgb(254, 255, 255));
    const QImage mono = LxBitmap::ToMono(colour, RGB(255, 255, 255));
    ASSERT_TRUE(LxBitmap::IsMono(mono));
    EXPECT_EQ(mono.pixelIndex(0, 0), 1);
    EXPECT_EQ(mono.pixelIndex(1, 0), 0);
    EXPECT_EQ(mono.pixelIndex(2, 0), 0);

    // A 16-pixel cell taken from a strip and halved: every other pixel survives; outside is 1.
    QImage strip = LxBitmap::CreateMono(32, 2);
    // Columns come in equal pairs, 0 0 1 1 and so on. Cell pixel x covers strip columns 16 + 2x
    // and 17 + 2x, both holding (8 + x) & 1, which is x & 1.
    for (int x = 0; x < 32; ++x)
        strip.setPixel(x, 0, (x / 2) & 1);
    const QImage cell = LxBitmap::StretchToMono(strip, QRect(16, 0, 16, 2), QSize(8, 1), RGB(255, 255, 255));
    ASSERT_EQ(cell.size(), QSize(8, 1));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(cell.pixelIndex(x, 0), x & 1) << x;
    // The source spans columns 30 to 33 of a strip 32 wide, so its last pixel lies outside.
    const QImage outside = LxBitmap::StretchToMono(strip, QRect(30, 0, 4, 1), QSize(4, 1), 0);
    EXPECT_EQ(outside.pixelIndex(3, 0), 1);
    EXPECT_TRUE(LxBitmap::StretchToMono(strip, QRect(0, 0, 4, 1), QSize(0, 1), 0).isNull());

    // The first colour paints index 0 and the second index 1. Both are COLORREF, with red in the
    // low byte, while qRgb keeps blue there.
    const QImage painted = LxBitmap::Colorize(strip, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(painted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(painted.pixel(2, 0), qRgb(0, 0, 255));
}
