// The bitmaps, icons and cursors of the resource library: sizes, cells, depths and masks.
#include "common/TestResourceLibrary.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QIcon>

#include <set>

namespace {

// Compares the bitmaps, icons and cursors of the resource library with values written out here,
// and related pictures with each other. The library must load before a test body runs; the tests
// then fetch pictures through LxResources, and ask the library object itself for id lists, bitmap
// formats and icon images. The kBitmaps table drives the tests of ids, sizes, depths, cells and
// masks. The remaining bitmap tests compare pixels of paired sheets, so a change to one sheet of a
// pair needs the same change in its partner.
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kSilver = 0xC0C0C0;
// Marks a bitmap without a mask colour. BitmapFormat must report this same value for it, and the
// mask test passes over such rows.
constexpr COLORREF kNone = CLR_INVALID;

// COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the parts are taken out and
// put together again. The two masks in use read the same both ways, but 0x0000FF would turn from
// red to blue. qRgb also sets full alpha, as pixel() returns for Format_RGB32.
QRgb ToRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Width and height are those of the whole bitmap, while cells counts all rows of cells: 602 is 480
// by 96 with cells 48 wide, so its 20 cells are 10 across and 2 down.
struct BitmapCase {
    UINT id;
    int width, height, bpp;
    int cellWidth, cells;
    COLORREF mask;
};

// Sizes and depths as the program expects them; cells and masks where the program cuts the
// bitmap into images or draws it transparently.
const BitmapCase kBitmaps[] = {
    {256, 192, 8, 1, 8, 24, kNone},       {257, 384, 16, 1, 16, 24, kNone},
    {154, 96, 16, 4, 16, 6, kSilver},     {500, 340, 140, 8, 340, 1, kNone},    {503, 114, 24, 4, 19, 6, kSilver},
    {512, 480, 8, 1, 8, 60, kNone},       {513, 960, 16, 1, 16, 60, kNone},     {536, 120, 15, 4, 15, 8, kSilver},
    {538, 64, 16, 4, 16, 4, kSilver},     {552, 160, 15, 8, 16, 10, kSilver},   {560, 187, 9, 4, 11, 17, kSilver},
    {561, 192, 32, 4, 32, 6, kSilver},    {562, 52, 13, 4, 13, 4, kSilver},     {563, 13, 11, 1, 13, 1, kNone},
    {564, 17, 14, 4, 17, 1, kNone},       {566, 17, 14, 4, 17, 1, kNone},       {567, 44, 11, 4, 11, 4, kMagenta},
    {581, 245, 42, 24, 35, 7, kMagenta},  {582, 245, 42, 24, 35, 7, kMagenta},  {583, 245, 42, 24, 35, 7, kMagenta},
    {584, 800, 80, 24, 800, 1, kNone},    {585, 8, 80, 24, 8, 1, kNone},        {586, 210, 32, 24, 35, 6, kMagenta},
    {587, 210, 32, 24, 35, 6, kMagenta},  {588, 210, 32, 24, 35, 6, kMagenta},  {589, 800, 60, 24, 800, 1, kNone},
    {591, 64, 15, 8, 16, 4, kMagenta},    {592, 135, 15, 4, 15, 9, kMagenta},   {593, 128, 32, 4, 32, 4, kSilver},
    {594, 125, 125, 24, 125, 1, kNone},   {600, 480, 48, 1, 48, 10, kNone},     {601, 960, 96, 1, 96, 10, kNone},
    {602, 480, 96, 1, 48, 20, kNone},     {603, 240, 48, 1, 24, 20, kNone},     {604, 480, 96, 1, 48, 20, kNone},
    {605, 240, 48, 1, 24, 20, kNone},     {606, 480, 48, 1, 48, 10, kNone},     {607, 960, 96, 1, 96, 10, kNone},
    {5701, 8, 8, 4, 8, 1, kNone},         {5702, 8, 8, 4, 8, 1, kNone},         {5703, 8, 8, 4, 8, 1, kNone},
    {12081, 1800, 41, 4, 100, 18, kNone}, {12082, 1800, 41, 4, 100, 18, kNone}, {13910, 16, 12, 1, 16, 1, kNone},
    {14500, 21, 10, 1, 21, 1, kNone},     {17110, 26, 13, 4, 13, 2, kSilver},   {17111, 26, 13, 4, 13, 2, kSilver},
    {30996, 33, 11, 4, 11, 3, kNone},
};

class Pictures : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test reports dozens of
    // missing pictures when the library itself did not load.
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << qPrintable(m_lib.Library().ErrorString()); }
    TestResourceLibrary m_lib;
};

TEST_F(Pictures, LibraryHoldsExactlyTheBitmapsTheProgramUses)
{
    std::set<UINT> expected;
    for (const BitmapCase& c : kBitmaps)
        expected.insert(c.id);
    const QList<UINT> held = m_lib.Library().BitmapIds();
    EXPECT_EQ(std::set<UINT>(held.begin(), held.end()), expected);
    // The set comparison swallows repeats, so an id listed twice would pass it; the count of the
    // list does not let it through. 48 is the number of rows in kBitmaps and changes with them.
    EXPECT_EQ(held.size(), 48);
    // The print set-up page's button images and the outline library's patterns are not part of it.
    for (UINT id : {534u, 559u})
        EXPECT_TRUE(LxResources::LoadBitmap(id).isNull()) << id;
}

TEST_F(Pictures, BitmapsLoadAtTheirSizeDepthAndCells)
{
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE(c.id);
        const QImage image = LxResources::LoadBitmap(c.id);
        // Ends the whole test, not just this turn of the loop, so rows after a missing bitmap go
        // unchecked until it is there.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);

        int bpp = 0, cellWidth = 0, cellHeight = 0;
        COLORREF mask = 0;
        ASSERT_TRUE(m_lib.Library().BitmapFormat(c.id, &bpp, &cellWidth, &cellHeight, &mask));
        EXPECT_EQ(bpp, c.bpp);
        EXPECT_EQ(cellWidth, c.cellWidth);
        EXPECT_EQ(mask, c.mask);
        // The table holds no cell height, so it is checked through this product: 581 is 245 by 42
        // with cells 35 wide, and 7 cells leave room for a single row.
        EXPECT_EQ((c.width / cellWidth) * (c.height / cellHeight), c.cells);

        switch (c.bpp) {
        case 1:
            EXPECT_EQ(image.format(), QImage::Format_Mono);
            EXPECT_LE(image.colorCount(), 2);
            break;
        case 4:
        case 8:
            EXPECT_EQ(image.format(), QImage::Format_Indexed8);
            // QImage has no format of 4 bits a pixel, so these bitmaps share Format_Indexed8 with
            // the 8-bit ones. The colour table still tells them apart: at most 16 entries for 4
            // bits, 256 for 8.
            EXPECT_LE(image.colorCount(), 1 << c.bpp);
            break;
        default:
            EXPECT_FALSE(image.hasAlphaChannel());
        }
    }
}

TEST_F(Pictures, MaskedStripsHaveTheMaskAroundAPictureInEveryCell)
{
    for (const BitmapCase& c : kBitmaps) {
        if (c.mask == kNone)
            continue;
        SCOPED_TRACE(c.id);
        const QImage image = LxResources::LoadBitmap(c.id).convertToFormat(QImage::Format_RGB32);
        const QRgb mask = ToRgb(c.mask);
        // Counting across the width is enough because the masked bitmaps in the table have one row
        // of cells each.
        for (int cell = 0; cell < c.width / c.cellWidth; ++cell) {
            int drawn = 0, masked = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = cell * c.cellWidth; x < (cell + 1) * c.cellWidth; ++x)
                    (image.pixel(x, y) == mask ? masked : drawn) += 1;
            // A cell with nothing drawn points to a wrong cell width or an empty picture; one
            // without mask pixels points to a wrong mask colour.
            EXPECT_GT(drawn, 0) << "cell " << cell;
            EXPECT_GT(masked, 0) << "cell " << cell;
        }
    }
}

TEST_F(Pictures, CutStripsShowCellsOnTheirBackground)
{
    // The print dialog fills around a cell with the strip's top-left colour.
    for (UINT id : {12081u, 12082u}) {
        const QImage strip = LxResources::LoadBitmap(id).convertToFormat(QImage::Format_RGB32);
        const QRgb background = strip.pixel(0, 0);
        // Cell 0 supplied the background colour, so the comparison starts with the next one. Each
        // cell is 100 by 41, which puts (50, 20) in its middle.
        for (int cell = 1; cell < 18; ++cell) {
            const QImage image = strip.copy(cell * 100, 0, 100, 41);
            EXPECT_EQ(image.pixel(0, 0), background) << id << " cell " << cell;
            EXPECT_NE(image.pixel(50, 20), background) << id << " cell " << cell;
        }
    }
    // Mirror printing shows a picture of its own.
    EXPECT_NE(LxResources::LoadBitmap(12081), LxResources::LoadBitmap(12082));
}

TEST_F(Pictures, FrameSheetsOfBothResolutionsDrawTheSameTiles)
{
    const std::pair<UINT, UINT> pairs[] = {{601, 600}, {602, 603}, {604, 605}, {607, 606}};
    for (const auto& [high, low] : pairs) {
        const QImage h = LxResources::LoadBitmap(high).convertToFormat(QImage::Format_RGB32);
        const QImage l = LxResources::LoadBitmap(low).convertToFormat(QImage::Format_RGB32);
        // Fatal, because the loops below read the larger sheet at twice the smaller one's
        // coordinates.
        ASSERT_EQ(h.size(), l.size() * 2);
        // Only the top-left pixel of each 2 by 2 block of the larger sheet is compared, so finer
        // detail there may differ.
        int differing = 0;
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x)
                differing += h.pixel(x * 2, y * 2) != l.pixel(x, y);
        EXPECT_EQ(differing, 0) << high << "/" << low;
    }
}

TEST_F(Pictures, FillPatternCellsShowTheSamePatternAtBothSizes)
{
    // Drawing code reads bit 0 as ink (black) and bit 1 as paper (white).
    const QImage small = LxResources::LoadBitmap(256);
    const QImage large = LxResources::LoadBitmap(257);
    ASSERT_EQ(small.format(), QImage::Format_Mono);
    ASSERT_EQ(large.size(), small.size() * 2);
    const QImage s = small.convertToFormat(QImage::Format_RGB32), l = large.convertToFormat(QImage::Format_RGB32);
    for (int n = 0; n < 24; ++n) {
        int differing = 0, ink = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Pattern n starts at 8n in the small strip and 16n in the large one: pixel (2, 3)
                // of pattern 5 is (42, 3) in the first and (84, 6) in the second.
                differing += s.pixel(n * 8 + x, y) != l.pixel(n * 16 + x * 2, y * 2);
                ink += qGray(s.pixel(n * 8 + x, y)) < 128;
            }
        EXPECT_EQ(differing, 0) << "pattern " << n;
        // Pattern 0 is plain paper and pattern 1 solid ink; every other one is a pattern.
        if (n == 0)
            EXPECT_EQ(ink, 0);
        else if (n == 1)
            EXPECT_EQ(ink, 64);
        else
            EXPECT_TRUE(ink > 0 && ink < 64) << "pattern " << n;
    }
    // Pixel (8, 0) is the first of pattern 1, the solid ink one. The comparisons above see colours
    // only and would pass with index and colour table both swapped, so the raw index is checked
    // too.
    EXPECT_EQ(small.pixelIndex(8, 0), 0);
    EXPECT_EQ(qGray(small.color(0)), 0);
}

TEST_F(Pictures, IconGroupsHoldTheirSizes)
{
    // The sizes stand in the order in which IconImages must return them; a size may occur twice,
    // as in 129.
    const std::pair<UINT, std::vector<int>> groups[] = {
        {128, {16, 32}}, {129, {16, 32, 32}}, {11220, {32}}, {11221, {32}}, {11222, {32}}};
    int total = 0;
    for (const auto& [id, sizes] : groups) {
        const QList<QImage> images = m_lib.Library().IconImages(id);
        ASSERT_EQ(images.size(), qsizetype(sizes.size())) << id;
        for (size_t k = 0; k < sizes.size(); ++k) {
            EXPECT_EQ(images[qsizetype(k)].width(), sizes[k]) << id;
            EXPECT_EQ(images[qsizetype(k)].height(), sizes[k]) << id;
            EXPECT_TRUE(images[qsizetype(k)].hasAlphaChannel()) << id;
        }
        total += int(images.size());
    }
    // 2 + 3 + 1 + 1 + 1 images.
    EXPECT_EQ(total, 8);
    EXPECT_FALSE(LxResources::LoadIcon(11221).isNull());
    EXPECT_EQ(LxResources::LoadIconImage(128, 16).width(), 16);
    EXPECT_TRUE(LxResources::LoadIcon(130).isNull());
}

TEST_F(Pictures, CursorsCarryAHotSpotInsideTheImage)
{
    const UINT ids[] = {250, 252, 253, 254, 255, 256, 257, 259, 260, 261, 263, 264, 265, 266, 267, 269, 30978};
    for (UINT id : ids) {
        // Starts outside any image, so a call that leaves the hot spot unset fails the check
        // below.
        QPoint hot(-1, -1);
        const QImage image = LxResources::LoadCursorImage(id, &hot);
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(32, 32)) << id;
        EXPECT_TRUE(image.rect().contains(hot)) << id;
        QCursor cursor;
        EXPECT_TRUE(LxResources::LoadCursor(id, cursor)) << id;
        EXPECT_EQ(cursor.hotSpot(), hot) << id;
    }
    // Gaps in the run of cursor numbers from 250 to 269, which must be refused and not answered
    // with a neighbour.
    for (UINT id : {251u, 258u, 262u, 268u}) {
        QCursor cursor;
        EXPECT_FALSE(LxResources::LoadCursor(id, cursor)) << id;
    }
}

} // namespace
