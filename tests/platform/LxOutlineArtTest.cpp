// The outline artwork library: which items exist, where turned items land, the shared scaled
// copies, the colour conventions the drawing code relies on and the pattern bitmaps.
#include "platform/LxOutlineArt.h"

#include "common/GeometryPrinter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Hands the record back through the library's own free function instead of delete. unique_ptr
// skips its deleter for null, so a failed lookup needs no special case.
struct ItemFree {
    void operator()(LxOutlineItemRecord* r) const { LxOutlineArt_FreeItem(r); }
};
using Item = std::unique_ptr<LxOutlineItemRecord, ItemFree>;

// Wraps the raw result so that a null return becomes an empty Item, which the tests check directly
// as true or false.
Item Get(int category, int item, const RECT& rect, int angle = 0)
{
    return Item(LxOutlineArt_GetItem(category, item, &rect, angle));
}

// Treats a shape's polygons as lying back to back in one point array, so the sum of pointCounts is
// the number of points to visit. The start value is inside out, so the first point replaces all
// four sides; an item without points would return it unchanged. Right and bottom are the largest
// coordinates themselves, not one past them.
RECT Bounds(const LxOutlineItemRecord& item)
{
    RECT b(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int s = 0; s < item.shapeCount; ++s) {
        const LxOutlineShapeRecord* shape = item.shapes[s];
        int n = 0;
        for (int p = 0; p < shape->polygonCount; ++p)
            n += shape->pointCounts[p];
        for (int i = 0; i < n; ++i) {
            b.left = std::min(b.left, shape->points[i].x);
            b.top = std::min(b.top, shape->points[i].y);
            b.right = std::max(b.right, shape->points[i].x);
            b.bottom = std::max(b.bottom, shape->points[i].y);
        }
    }
    return b;
}

TEST(LxOutlineArt, ItemsThatExistAndThoseThatDoNot)
{
    const RECT r(0, 0, 200, 100);
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Get(205, i, r)) << "clip shape " << i;
    // Every design of the three outline frame categories.
    for (auto [category, count] : {std::pair{204, 45}, {300, 30}, {301, 28}})
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(Get(category, i, r)) << category << "/" << i;
    // Refused here are the numbers on either side of the valid 1 to 6, an unknown category, and
    // rectangles of zero, negative or enormous width. The null rectangle goes straight to the
    // library, since Get takes a reference.
    EXPECT_FALSE(Get(205, 7, r));
    EXPECT_FALSE(Get(205, 0, r));
    EXPECT_FALSE(Get(999, 1, r));
    EXPECT_FALSE(Get(205, 1, RECT(10, 10, 10, 50)));
    EXPECT_FALSE(Get(205, 1, RECT(10, 10, 5, 50)));
    EXPECT_EQ(LxOutlineArt_GetItem(205, 1, nullptr, 0), nullptr);
    EXPECT_FALSE(Get(205, 1, RECT(0, 0, 1 << 30, 10)));
}

TEST(LxOutlineArt, TurnedItemsLandWhereTheHeaderSays)
{
    // The zigzag fills its whole box, so its bounds are the placed rectangle.
    const int W = 400, H = 200, L = 1000, T = 2000;
    struct Case {
        int angle;
        RECT expected;
    };
    // With these numbers a turn of 90 gives (952, 1800, 1352, 2000) and one of 180 gives (1000,
    // 1600, 1400, 1800). Width and height are not swapped on quarter turns, and 45 lands exactly
    // where 0 does.
    const Case cases[] = {
        {0, RECT(L, T, L + W, T + H)},
        {90, RECT(L - 48, T - H, L - 48 + W, T)},
        {180, RECT(L, T - 2 * H, L + W, T - H)},
        {270, RECT(L + 48, T - H, L + 48 + W, T)},
        {45, RECT(L, T, L + W, T + H)},
    };
    for (const Case& c : cases) {
        const Item item = Get(205, 1, RECT(L, T, L + W, T + H), c.angle);
        ASSERT_TRUE(item);
        EXPECT_EQ(Bounds(*item), c.expected) << c.angle;
    }
}

TEST(LxOutlineArt, CachedScalingGivesTheSamePointsAtAnyCorner)
{
    // Empties the cache so that scaled copies left by earlier tests play no part. Both rectangles
    // measure 300 by 300 and differ only in their corner, so the points may differ only by the
    // offset (50, -20).
    LxOutlineArt_ClearCache();
    const Item a = Get(207, 2, RECT(0, 0, 300, 300));
    const Item b = Get(207, 2, RECT(50, -20, 350, 280));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->shapeCount, b->shapeCount);
    for (int s = 0; s < a->shapeCount; ++s) {
        ASSERT_EQ(a->shapes[s]->polygonCount, b->shapes[s]->polygonCount);
        EXPECT_EQ(a->shapes[s]->points[0].x + 50, b->shapes[s]->points[0].x);
        EXPECT_EQ(a->shapes[s]->points[0].y - 20, b->shapes[s]->points[0].y);
    }
}

TEST(LxOutlineArt, InkShapesAreColourZeroAndPaperShapesLight)
{
    const Item star = Get(207, 1, RECT(0, 0, 100, 100));
    ASSERT_TRUE(star);
    ASSERT_EQ(star->shapeCount, 2);
    EXPECT_EQ(star->shapes[0]->color, 0u);
    const COLORREF light = star->shapes[1]->color;
    // The three channels add up to at most 765, so more than 383 means brighter than the middle.
    EXPECT_GT(GetRValue(light) + GetGValue(light) + GetBValue(light), 383);
    // Only the low three flag bits are compared. An unknown item also reports 0, so 0 does not
    // prove that an item exists.
    EXPECT_EQ(LxOutlineArt_GetItemFlags(207, 1) & 7, 0);
    EXPECT_NE(LxOutlineArt_GetItemFlags(207, 2) & 7, 0);
    EXPECT_EQ(LxOutlineArt_GetItemFlags(999, 1), 0);
}

TEST(LxOutlineArt, PatternBitmaps)
{
    struct Case {
        UINT id;
        bool exists;
        bool mono;
    };
    // The ids sit on the edges of each range: 528 and 589 are just outside, and the one-bit format
    // is expected at 560 but not yet at 559.
    const Case cases[] = {{528, false, false}, {529, true, false}, {558, true, false}, {559, true, false},
                          {560, true, true},   {588, true, true},  {589, false, false}};
    for (const Case& c : cases) {
        QImage image;
        ASSERT_EQ(LxOutlineArt_LoadBitmap(c.id, image), c.exists) << c.id;
        if (!c.exists)
            continue;
        EXPECT_EQ(image.format() == QImage::Format_Mono, c.mono) << c.id;
        EXPECT_EQ(image.size(), QSize(32, 32));
    }
    // The colour pattern has colour; its black-and-white twin only black and white.
    QImage colour, mono;
    ASSERT_TRUE(LxOutlineArt_LoadBitmap(529, colour));
    // The twin lies 30 ids above its colour pattern. It is not stored as Format_Mono, so its black
    // and white are checked as full pixel values.
    ASSERT_TRUE(LxOutlineArt_LoadBitmap(559, mono));
    EXPECT_EQ(colour.pixel(8, 8), qRgb(0xD0, 0x30, 0x30));
    EXPECT_EQ(mono.pixel(8, 8), qRgb(0, 0, 0));
    EXPECT_EQ(mono.pixel(0, 20), qRgb(255, 255, 255));
}

}  // namespace
