// The outline list: loading an item and the four drawings (coloured, fitted, oriented,
// stretched), each checked on the pixels it leaves or the points it computes.
#include "common/GeometryPrinter.h"
#include "graphics/OutlineList.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A white image drawn 1:1 (layout units are pixels), black text on white.
struct Canvas {
    explicit Canvas(int w = 200, int h = 200) : image(w, h, QImage::Format_RGB32), dc(LxDC::ForImage(Init(image), 96, 96))
    {
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
    }
    static QImage& Init(QImage& image)
    {
        image.fill(Qt::white);
        return image;
    }
    // The bounding box of every pixel that is not white; empty when none.
    RECT Ink() const
    {
        RECT r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kWhite)
                    r = RECT(std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                             std::max<LONG>(r.bottom, y + 1));
        return r.left == INT_MAX ? RECT() : r;
    }
    QImage image;
    LxDC dc;
};

TEST(OutlineList, ColouredDrawingInMonochromeAndInTwoColours)
{
    // The star item: a dark star with a light circle in its middle.
    {
        Canvas c;
        COutlineList list(207);
        ASSERT_TRUE(list.DrawColored(&c.dc, 1, 1, 0, RGB(255, 0, 0), RGB(0, 0, 255), RECT(0, 0, 200, 200)));
        EXPECT_EQ(c.image.pixel(100, 110), kWhite);  // the light circle: background colour
        EXPECT_EQ(c.image.pixel(100, 30), kBlack);   // the star's upper arm: text colour
        EXPECT_TRUE(list.Shapes().empty());          // cleared after drawing
    }
    {
        Canvas c;
        COutlineList list(207);
        ASSERT_TRUE(list.DrawColored(&c.dc, 1, 0, 0, RGB(255, 0, 0), RGB(0, 0, 255), RECT(0, 0, 200, 200)));
        EXPECT_EQ(c.image.pixel(100, 110), qRgb(0, 0, 255));
        EXPECT_EQ(c.image.pixel(100, 30), qRgb(255, 0, 0));
    }
    // Items 0 and below, unknown items and a missing context draw nothing.
    Canvas c;
    COutlineList list(207);
    EXPECT_FALSE(list.DrawColored(&c.dc, 0, 0, 0, 0, 0, RECT(0, 0, 100, 100)));
    EXPECT_FALSE(list.DrawColored(&c.dc, 99, 0, 0, 0, 0, RECT(0, 0, 100, 100)));
    EXPECT_FALSE(list.DrawColored(nullptr, 1, 0, 0, 0, 0, RECT(0, 0, 100, 100)));
    EXPECT_EQ(c.Ink(), RECT());
}

TEST(OutlineList, ZeroWidthRectangleDisablesTheList)
{
    Canvas c;
    COutlineList list(205);
    EXPECT_FALSE(list.DrawColored(&c.dc, 1, 0, 0, 0, 0, RECT(10, 10, 10, 100)));
    EXPECT_FALSE(list.IsEnabled());
    EXPECT_FALSE(list.DrawColored(&c.dc, 1, 0, 0, 0, 0, RECT(0, 0, 100, 100)));
    EXPECT_FALSE(list.DrawFitted(&c.dc, 1, 0, RECT(0, 0, 100, 100)));
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(c.Ink(), RECT());
}

TEST(OutlineList, ScaleToRectMapsTheCommonBoxOntoTheLoadRectangle)
{
    // The banner spans the whole width but only 7..42 of the height at 100 x 50.
    COutlineList list(205);
    ASSERT_TRUE(list.Load(3, RECT(0, 0, 100, 50), 0));
    ASSERT_EQ(list.GetFirst()->GetBounds(), RECT(0, 7, 100, 42));
    ASSERT_TRUE(list.ScaleToRect());
    const std::vector<POINT> expected = {POINT(0, 0),   POINT(100, 0), POINT(85, 25),
                                         POINT(100, 50), POINT(0, 50), POINT(15, 25)};
    EXPECT_EQ(list.GetFirst()->m_points, expected);
    EXPECT_EQ(list.GetFirst()->m_nPolygons, 1);
}

TEST(OutlineList, StretchedFrameWithAndWithoutKeptEnds)
{
    // Design 1 of category 204 at 100 x 100: border box 4..96, hole 13..87. Drawn over
    // 400 x 100 the hole's left edge lands at 400 * 9 / 92 = 39 when stretched evenly, at 9
    // when the ends keep their proportions.
    for (bool keep : {false, true}) {
        Canvas c(420, 120);
        c.dc.SelectPen(LxPen::Null());
        c.dc.SelectBrush(LxBrush::Solid(RGB(0, 0, 0)));
        COutlineList list(204);
        ASSERT_TRUE(list.DrawStretched(&c.dc, 1, RECT(0, 0, 400, 100), 0, keep ? TRUE : FALSE));
        EXPECT_EQ(c.image.pixel(1, 50), kBlack) << keep;
        EXPECT_EQ(c.image.pixel(398, 50), kBlack) << keep;
        EXPECT_EQ(c.image.pixel(200, 98), kBlack) << keep;
        EXPECT_EQ(c.image.pixel(410, 50), kWhite) << keep;
        EXPECT_EQ(c.image.pixel(20, 50), keep ? kWhite : kBlack) << keep;
        EXPECT_EQ(c.image.pixel(5, 50), kBlack) << keep;
        EXPECT_EQ(c.image.pixel(200, 50), kWhite) << keep;
        EXPECT_EQ(c.image.pixel(200, 5), kBlack) << keep;
        EXPECT_EQ(c.image.pixel(385, 50), keep ? kWhite : kBlack) << keep;
    }
    // Upright, the same frame keeps its ends along y.
    Canvas c(120, 420);
    c.dc.SelectPen(LxPen::Null());
    c.dc.SelectBrush(LxBrush::Solid(RGB(0, 0, 0)));
    COutlineList list(204);
    ASSERT_TRUE(list.DrawStretched(&c.dc, 1, RECT(0, 0, 100, 400), 90, TRUE));
    EXPECT_EQ(c.image.pixel(50, 20), kWhite);
    EXPECT_EQ(c.image.pixel(50, 5), kBlack);
    EXPECT_FALSE(list.DrawStretched(&c.dc, 0, RECT(0, 0, 100, 400), 0, TRUE));
}

TEST(OutlineList, OrientedPartsStayInsideAtEveryQuarterTurn)
{
    const RECT target(20, 30, 140, 130);
    for (int angle : {0, 90, 180, 270}) {
        Canvas c(160, 160);
        c.dc.SelectPen(LxPen::Null());
        c.dc.SelectBrush(LxBrush::Solid(RGB(0, 0, 0)));
        COutlineList list(201);
        ASSERT_TRUE(list.DrawOriented(&c.dc, 251, 101, angle, target)) << angle;
        const RECT ink = c.Ink();
        ASSERT_FALSE(ink.IsRectEmpty()) << angle;
        // A pixel of slack for edges that fall on the rectangle's far sides.
        EXPECT_GE(ink.left, target.left - 1) << angle;
        EXPECT_GE(ink.top, target.top - 1) << angle;
        EXPECT_LE(ink.right, target.right + 1) << angle;
        EXPECT_LE(ink.bottom, target.bottom + 1) << angle;
    }
    Canvas c;
    COutlineList list(201);
    EXPECT_TRUE(list.DrawOriented(&c.dc, 0, 0, 0, target));
    EXPECT_EQ(c.Ink(), RECT());
}

TEST(OutlineList, FittedShapesAreCentredEachOnItsOwn)
{
    Canvas c(220, 120);
    c.dc.SelectPen(LxPen::Null());
    c.dc.SelectBrush(LxBrush::Solid(RGB(0, 0, 0)));
    COutlineList list(203);
    // A three-pointed star fitted into a wide rectangle sits in its middle.
    ASSERT_TRUE(list.DrawFitted(&c.dc, 801, 0, RECT(10, 10, 210, 110)));
    const RECT ink = c.Ink();
    EXPECT_NEAR((ink.left + ink.right) / 2, 110, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 60, 2);
}

TEST(OutlineList, PatternBitmapsComeInTheirTwoForms)
{
    QImage colour, mono;
    ASSERT_TRUE(LoadOutlineLibraryBitmap(colour, 559));
    ASSERT_TRUE(LoadOutlineLibraryBitmap(mono, 560));
    EXPECT_NE(colour.format(), QImage::Format_Mono);
    EXPECT_EQ(mono.format(), QImage::Format_Mono);
    QImage none;
    EXPECT_FALSE(LoadOutlineLibraryBitmap(none, 1));
}

}  // namespace
