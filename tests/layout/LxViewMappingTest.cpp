// The layout view's screen arithmetic without a window: scale, label placement, scroll area,
// tolerances, the grid snap and the darkened background colour.
#include "layout/LxTool.h"
#include "layout/LxViewMapping.h"
#include "platform/LxMath.h"

#include <gtest/gtest.h>

namespace {

// 100 x 50 mm in layout units.
constexpr LONG kMm100 = 2835, kMm50 = 1417;

LxViewMapping Mapping(LxSize client, int zoom, LxSize paper)
{
    LxViewMapping m;
    m.client = client;
    m.zoom = zoom;
    m.paper = paper;
    m.oneToOneZoom = 3125;  // a 300 dpi printer on a 96 dpi screen
    return m;
}

TEST(LxViewMapping, ZoomScalesInchesToScreenPixelsAndKeepsTheOriginMargins)
{
    struct Case {
        int zoom;
        int effective;
        LxSize extent;
    };
    const Case cases[] = {
        {1000, 1000, {96, 96}},
        {2000, 2000, {192, 192}},
        {250, 250, {24, 24}},
        {1, 3125, {300, 300}},  // the document's 1:1 size
    };
    for (const Case& c : cases) {
        const LxViewMapping m = Mapping({800, 600}, c.zoom, {kMm100, kMm50});
        EXPECT_EQ(m.ResolveZoom(), c.effective) << c.zoom;
        LxSize extent;
        ASSERT_TRUE(m.ViewportExtent(extent));
        EXPECT_EQ(extent, c.extent) << c.zoom;
        // At a positive zoom the label is never centred.
        EXPECT_EQ(m.ViewportOrigin(extent), LxPoint(72, 48)) << c.zoom;
    }
    const LxViewMapping m = Mapping({800, 600}, 1000, {kMm100, kMm50});
    EXPECT_EQ(LxViewMapping::ToDevice(720, 96), 96);
    EXPECT_EQ(LxViewMapping::ToLayout(96, 96), 720);

    // Scrolling moves the origin by the scroll position.
    LxViewMapping scrolled = m;
    scrolled.scroll = LxPoint(30, 10);
    EXPECT_EQ(scrolled.ViewportOrigin({96, 96}), LxPoint(42, 38));

    // An empty client area maps nothing.
    LxSize extent;
    EXPECT_FALSE(Mapping({0, 600}, 1000, {kMm100, kMm50}).ViewportExtent(extent));
}

TEST(LxViewMapping, FitFillsOneDirectionAndCentresTheOtherWhileTheRoomIsSmall)
{
    // A label ten inches wide and one inch high.
    const LxSize wide(7200, 720);
    struct Case {
        LxSize client;
        LxSize extent;
        LxPoint origin;
    };
    const Case cases[] = {
        // 800 / 10 inches: 80 pixels an inch; 600 - 80 - 4 leaves 258 each side: kept at 48.
        {{800, 600}, {80, 80}, {0, 48}},
        // 150 high: 33 pixels of room above the label, under 48: centred.
        {{800, 150}, {80, 80}, {0, 33}},
        // A tall client around a wide label wider than it: width decides, x stays 0.
        {{400, 800}, {40, 40}, {0, 48}},
    };
    for (int zoom : {0, -1}) {
        for (const Case& c : cases) {
            const LxViewMapping m = Mapping(c.client, zoom, wide);
            LxSize extent;
            ASSERT_TRUE(m.ViewportExtent(extent));
            EXPECT_EQ(extent, c.extent) << c.client.cx << "x" << c.client.cy;
            EXPECT_EQ(m.ViewportOrigin(extent), c.origin) << c.client.cx << "x" << c.client.cy;
        }
    }
    // Fit mode answers the scale it fits to, in per mille of the screen's resolution.
    EXPECT_EQ(Mapping({800, 600}, -1, wide).ResolveZoom(), 833);
    EXPECT_EQ(Mapping({800, 600}, 0, wide).ResolveZoom(), 833);
    // A label smaller than the client sits centred horizontally, no further in than 72.
    LxViewMapping small = Mapping({800, 600}, -1, {720, 720});
    LxSize extent;
    ASSERT_TRUE(small.ViewportExtent(extent));
    EXPECT_EQ(extent, LxSize(600, 600));
    EXPECT_EQ(small.ViewportOrigin(extent), LxPoint(72, 0));
}

TEST(LxViewMapping, ScrollAreaLeavesRoomAndHasAnA4WidthAtLeast)
{
    LxSize total, page, line;
    Mapping({800, 600}, 1000, {kMm100, kMm50}).ScrollSizes(total, page, line);
    // 5954 units at 96 dpi are 794 pixels, plus the 72-pixel margin; 3600 units plus 48.
    EXPECT_EQ(total, LxSize(794 + 72, 480 + 48));
    EXPECT_EQ(line, LxSize(16, 16));
    EXPECT_EQ(page, LxSize(784, 584));

    // A long label gets two inches of room beyond it; zoom doubles the pixels.
    Mapping({800, 600}, 2000, {14400, 720}).ScrollSizes(total, page, line);
    EXPECT_EQ(total, LxSize(2 * 2112 + 72, 2 * 480 + 48));

    // Fit mode scrolls over the paper alone; small clients have small lines.
    Mapping({120, 90}, -1, {7200, 720}).ScrollSizes(total, page, line);
    EXPECT_EQ(total, LxSize(120, 12));
    EXPECT_EQ(line, LxSize(12, 9));
    EXPECT_EQ(page, LxSize(108, 81));

    // A theme larger than the paper widens the area by its own size.
    LxViewMapping themed = Mapping({800, 600}, 1000, {kMm100, kMm50});
    themed.themed = true;
    themed.theme = RECT(-720, -360, 7200, 4320);
    themed.ScrollSizes(total, page, line);
    EXPECT_EQ(total, LxSize(MulDiv(7920, 96, 720) + 72, MulDiv(4680, 96, 720) + 48));
}

TEST(LxViewMapping, ToleranceIsFivePixelsInLayoutUnits)
{
    EXPECT_EQ(Mapping({800, 600}, 1000, {kMm100, kMm50}).Tolerances(), LxSize(38, 38));
    EXPECT_EQ(Mapping({800, 600}, 2000, {kMm100, kMm50}).Tolerances(), LxSize(19, 19));
    LxViewMapping m = Mapping({800, 600}, 1000, {kMm100, kMm50});
    m.dpiY = 192;
    EXPECT_EQ(m.Tolerances(), LxSize(38, 19));
}

TEST(LxViewMapping, ThemeCornerSitsTwoPixelsFromTheEdgeInFitMode)
{
    LxViewMapping m = Mapping({800, 600}, -1, {7200, 720});
    m.themed = true;
    m.theme = RECT(-720, -720, 8640, 1440);
    m.themeCorner = LxPoint(-720, -720);
    LxSize extent;
    ASSERT_TRUE(m.ViewportExtent(extent));
    // The theme is 13 inches wide: 800 / 13 inches.
    EXPECT_EQ(extent, LxSize(61, 61));
    // The theme's corner at 2 pixels puts the origin one inch (61 pixels) further in; across,
    // the label still goes no further in than 72.
    EXPECT_EQ(m.ViewportOrigin(extent), LxPoint(72, 63));
}

TEST(LxViewMapping, GridSnapCountsFromTheLabelEdge)
{
    struct Case {
        LONG value;
        LONG expected;
    };
    // Label from 100 to 1000, grid 20.
    const Case cases[] = {
        {109, 100}, {110, 120}, {129, 120}, {991, 1000}, {990, 1000}, {89, 80}, {91, 100}, {100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLxTool::SnapCoordinate(c.value, 100, 1000, 20), c.expected) << c.value;
    EXPECT_EQ(CLxTool::SnapCoordinate(109, 100, 1000, 0), 109);
}

TEST(LxViewMapping, BackgroundDarkensItsLumaOnce)
{
    EXPECT_EQ(DarkenBackgroundColor(RGB(255, 255, 255)), RGB(178, 178, 178));
    EXPECT_EQ(DarkenBackgroundColor(RGB(0, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(DarkenBackgroundColor(RGB(255, 0, 0)), RGB(232, 0, 0));
    EXPECT_EQ(DarkenBackgroundColor(RGB(0xC0, 0xC8, 0xD0)), RGB(132, 140, 148));
}

}  // namespace
