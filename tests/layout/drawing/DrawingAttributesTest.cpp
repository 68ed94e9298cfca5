// Drawing attributes of layout objects: colours and drawing modes for the screen and the
// monochrome mask pass, pen-width correction, brushes, pattern cells and their tile sizes,
// the pull-in for wide pens, masked shapes and masked tiling.
#include "layout/ObjectTestSupport.h"
#include "common/GeometryPrinter.h"
#include "common/TestResourceLibrary.h"
#include "graphics/OutlineList.h"
#include "layout/drawing/LxGdi.h"
#include "layout/LxViewHooks.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws into small images through an LxDC and checks either the attributes left in the device
// context or the pixels painted. An object made by the fixture is handed to CLxGdi::Select, which
// puts its pen, brush, colours and drawing mode into the context until Restore brings the earlier
// ones back. The free functions for pattern cells, tiling, pen pull-in and masked shapes are
// called directly, with the context's mapping, printing flag and colours as their input. Flag
// values steer the passes: 0x40 takes colours from the context and 0x100 stops masked drawing
// after its first pass. Tests that read pixels fill the image first.
constexpr COLORREF AttrRed = RGB(255, 0, 0), AttrGreen = RGB(0, 128, 0), AttrYellow = RGB(255, 255, 0),
                   AttrCyan = RGB(0, 255, 255);
// Both differ from the object's colours above, so a wrong source for a colour shows up in the
// comparison.
constexpr COLORREF DcText = RGB(10, 20, 30), DcBack = RGB(200, 210, 220);

class NoPenNoBrushObj : public CLxObj {
public:
    using CLxObj::CLxObj;
    // Clearing the two bits after asking the base class keeps its other capabilities. Select must
    // then choose a null pen and a null brush, whatever m_pen and m_brush hold.
    UINT GetCapabilities(UINT mask) const override { return CLxObj::GetCapabilities(mask) & ~UINT(LxAttr::Brush | LxAttr::Pen); }
};

void LayoutMapping(LxDC& dc, int viewportX, int viewportY)
{
    // The mode comes first because GDI ignores extents in the fixed mapping modes. With 720 units
    // across the viewport extent, 96 gives 7.5 units to a pixel and 600 gives 1.2. The anisotropic
    // mode lets the two axes differ, which the tile tests use.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(viewportX, viewportY);
}

// A cell with one ink pixel (0 bit) in its top-left corner.
QImage DotCell(int size)
{
    QImage cell = LxBitmap::CreateMono(size, size);
    cell.fill(1);
    // With a single ink pixel per cell, the distance between dark runs in the top row or left
    // column of a tiled area equals the tile size.
    cell.setPixel(0, 0, 0);
    return cell;
}

// Where runs of dark pixels start along a row or a column.
std::vector<int> RunStarts(const QImage& image, bool alongRow, int at)
{
    std::vector<int> starts;
    bool inRun = false;
    const int length = alongRow ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb p = alongRow ? image.pixel(i, at) : image.pixel(at, i);
        const bool dark = qGray(p) < 128;
        // Only the change from light to dark counts, so an ink pixel stretched to several device
        // pixels still gives one start. A run that touches the image edge starts at 0.
        if (dark && !inRun)
            starts.push_back(i);
        inRun = dark;
    }
    return starts;
}

class DrawingAttributes : public ObjectTest {
protected:
    CLxObj MakeObject(int rop)
    {
        // The corner at (1000, 500) matters to the brush origin test, which aligns patterns to it.
        CLxObj obj(RECT(0, 0, 1000, 500));
        obj.m_pen = LOGPEN{PS_SOLID, {10, 10}, AttrRed};
        obj.m_brush = LOGBRUSH{BS_SOLID, AttrGreen, 0};
        obj.m_clrBack = AttrYellow;
        obj.m_nRop2 = rop;
        return obj;
    }
    // A new QImage has undefined contents, and loops within one test share this image, so it is
    // filled before its pixels are compared.
    QImage m_image{64, 64, QImage::Format_RGB32};
};

TEST_F(DrawingAttributes, ColoursAndDrawingModeForScreenAndMaskPasses)
{
    struct Case {
        int rop;
        DWORD flags;
        COLORREF text, back;
        int drawRop;
        COLORREF pen, brush;
    };
    // R2_MASKPEN selects plain copying here. For inverted drawing the mask pass exchanges the two
    // context colours and copies; with 0x100 added, as in the last row, the colours stay in place
    // and R2_NOTCOPYPEN itself does the inverting.
    const Case cases[] = {
        {R2_COPYPEN, 0, AttrGreen, AttrYellow, R2_COPYPEN, AttrRed, AttrGreen},
        {R2_MASKPEN, 0, AttrGreen, AttrYellow, R2_COPYPEN, AttrRed, AttrGreen},
        // Inverted drawing: brush and background exchanged, the pen in its inverse colour.
        {R2_NOTCOPYPEN, 0, AttrYellow, AttrGreen, R2_COPYPEN, AttrCyan, AttrYellow},
        {R2_XORPEN, 0, AttrYellow, AttrGreen, R2_COPYPEN, AttrCyan, AttrYellow},
        // The mask pass takes its colours from the device context.
        {R2_COPYPEN, 0x40, DcText, DcBack, R2_COPYPEN, DcText, DcText},
        {R2_MASKPEN, 0x140, DcText, DcBack, R2_COPYPEN, DcText, DcText},
        {R2_NOTCOPYPEN, 0x40, DcBack, DcText, R2_COPYPEN, DcBack, DcBack},
        {R2_NOTCOPYPEN, 0x140, DcText, DcBack, R2_NOTCOPYPEN, DcText, DcText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rop " << c.rop << " flags " << c.flags);
        LxDC dc = LxDC::ForImage(m_image, 96, 96);
        dc.SetTextColor(DcText);
        dc.SetBkColor(DcBack);
        // This mode, like the dashed pen below, is not a result of any case, so the checks after
        // Restore can't pass on values that Select left behind.
        dc.SetROP2(R2_MERGEPEN);
        dc.SelectPen(LxPen(PS_DASH, 0, RGB(1, 2, 3)));
        CLxObj obj = MakeObject(c.rop);
        CLxGdi gdi;
        gdi.Select(&dc, &obj, c.flags);
        EXPECT_EQ(dc.GetTextColor(), c.text);
        EXPECT_EQ(dc.GetBkColor(), c.back);
        EXPECT_EQ(dc.GetROP2(), c.drawRop);
        EXPECT_EQ(dc.GetPen().Color(), c.pen);
        EXPECT_EQ(dc.GetBrush().Style(), BS_SOLID);
        EXPECT_EQ(dc.GetBrush().Color(), c.brush);
        EXPECT_EQ(gdi.Flags(), c.flags);
        gdi.Restore(&dc);
        EXPECT_EQ(dc.GetTextColor(), DcText);
        EXPECT_EQ(dc.GetBkColor(), DcBack);
        EXPECT_EQ(dc.GetROP2(), R2_MERGEPEN);
        EXPECT_EQ(dc.GetPen(), LxPen(PS_DASH, 0, RGB(1, 2, 3)));
        EXPECT_EQ(dc.GetBrush(), LxBrush());
    }
}

TEST_F(DrawingAttributes, PenWidthCorrectionTables)
{
    struct Case {
        int width;
        DWORD flags;
        int expected;
    };
    // The quotients in the notes are about two fifths of the width, rounded: 38 gives 15. Taken
    // modulo 12 they index a table whose entry is added to the width, so 38 uses entry 3, which is
    // 2, and becomes 40. Flag 0x80 picks the first table and 0x100000 the second; with neither the
    // width stays as it is.
    const Case cases[] = {
        {10, 0x80, 12},        // MulDiv gives 4, entry 4 of the first table is 2
        {1, 0x80, 1},          // MulDiv gives 0: no correction
        {13, 0x80, 14},        // entry 5 is 1
        {25, 0x80, 26},        // entry 10 is 1
        {38, 0x80, 40},        // 15 modulo 12 is entry 3
        {30, 0x100000, 30},    // 12 modulo 12 is entry 0 of the second table
        {5, 0x100000, 7},
        {15, 0x100000, 15},    // entry 6 is 0
        {10, 0x100080, 12},    // the first table wins
        {10, 0, 10},
        {0, 0x80, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorrectedPenWidth(c.width, c.flags), c.expected) << c.width << " flags " << c.flags;
        LxDC dc = LxDC::ForImage(m_image, 96, 96);
        CLxObj obj = MakeObject(R2_COPYPEN);
        // The 99 in y must have no effect, since a LOGPEN keeps its width in x alone.
        obj.m_pen.lopnWidth = POINT(c.width, 99);
        CLxGdi gdi;
        gdi.Select(&dc, &obj, c.flags);
        EXPECT_EQ(dc.GetPen().Width(), c.expected) << c.width << " flags " << c.flags;
        EXPECT_EQ(dc.GetPen().Style(), PS_SOLID);
    }
    EXPECT_EQ(CorrectedPenWidth(INT_MAX, 0x80), INT_MAX) << "no overflow on widths read from files";

    // Classes without the pen and brush groups draw with neither.
    LxDC dc = LxDC::ForImage(m_image, 96, 96);
    NoPenNoBrushObj bare(RECT(0, 0, 100, 100));
    CLxGdi gdi;
    gdi.Select(&dc, &bare, 0);
    EXPECT_TRUE(dc.GetPen().IsNull());
    EXPECT_TRUE(dc.GetBrush().IsNull());
}

TEST_F(DrawingAttributes, BrushesAndPatternCells)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    struct Case {
        UINT style;
        uint32_t hatch;
        BOOL cells;
        UINT expected;
    };
    // For BS_PATTERN the hatch field is the cell number. Hatch 9 is past the GDI hatch styles and
    // pattern 2 gives no brush here, so both end as a null brush, as do the DIB and 8X8 styles.
    // The same pattern 1 is drawn or dropped depending on the cells argument of Select.
    const Case cases[] = {
        {BS_SOLID, 0, TRUE, BS_SOLID},         {BS_HATCHED, HS_CROSS, TRUE, BS_HATCHED},
        {BS_HATCHED, 9, TRUE, BS_NULL},        {BS_NULL, 0, TRUE, BS_NULL},
        {BS_DIBPATTERN, 3, TRUE, BS_NULL},     {BS_DIBPATTERNPT, 3, TRUE, BS_NULL},
        {BS_PATTERN, 0, TRUE, BS_PATTERN},     {BS_PATTERN, 1, TRUE, BS_PATTERN},
        {BS_PATTERN, 2, TRUE, BS_NULL},        {BS_PATTERN, 1, FALSE, BS_NULL},
        {BS_PATTERN8X8, 0, TRUE, BS_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " hatch " << c.hatch);
        QImage image(200, 100, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        LayoutMapping(dc, 96, 96);
        CLxObj obj = MakeObject(R2_COPYPEN);
        obj.m_brush = LOGBRUSH{c.style, AttrGreen, c.hatch};
        CLxGdi gdi;
        gdi.Select(&dc, &obj, 0, c.cells);
        EXPECT_EQ(dc.GetBrush().Style(), c.expected);
        // The object's corner at (1000, 500) maps to 1000 / 7.5 = 133 and 500 / 7.5 = 67 pixels.
        // Modulo the 8-pixel cell that leaves 5 and 3 as the brush origin. A null brush has
        // nothing to align.
        if (c.expected != BS_NULL) {
            // Aligned to the object's bottom-right corner, (133, 67) in device pixels.
            EXPECT_EQ(dc.GetBrushOrg(), POINT(5, 3));
        }
        if (c.expected == BS_PATTERN) {
            const QImage cell = dc.GetBrush().PatternImage();
            ASSERT_EQ(cell.size(), QSize(8, 8));
            // Cell 0 is paper (1 bits), cell 1 solid ink (0 bits).
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(cell.pixelIndex(x, y), c.hatch == 0 ? 1 : 0);
        }
    }
}

TEST_F(DrawingAttributes, PatternCellsAreLargeOnlyForHighResolutionPrinters)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    struct Case {
        bool printing;
        int mapMode;
        int vx, vy;
        int pattern;
        int expectedSize;  // 0: no cell
    };
    // The 16-pixel cell needs printing, the anisotropic mode and more than 225 on both axes: 226
    // by 226 qualifies, 225 by 600 does not. The mapping decides, not the 600 dpi of the context,
    // which is the same in all rows. Pattern 23 still loads, while 24 and -1 are out of range.
    const Case cases[] = {
        {false, MM_ANISOTROPIC, 600, 600, 14, 8},  {true, MM_ANISOTROPIC, 600, 600, 14, 16},
        {true, MM_ANISOTROPIC, 226, 226, 14, 16},  {true, MM_ANISOTROPIC, 225, 600, 14, 8},
        {true, MM_ANISOTROPIC, 600, 225, 14, 8},   {true, MM_TEXT, 600, 600, 14, 8},
        {true, MM_ANISOTROPIC, 600, 600, 23, 16},  {true, MM_ANISOTROPIC, 600, 600, 24, 0},
        {false, MM_TEXT, 1, 1, 24, 0},             {false, MM_TEXT, 1, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printing << " " << c.vx << "x" << c.vy << " pattern " << c.pattern);
        LxDC dc = LxDC::ForImage(m_image, 600, 600);
        dc.SetPrinting(c.printing);
        if (c.mapMode == MM_ANISOTROPIC)
            LayoutMapping(dc, c.vx, c.vy);
        QImage cell;
        EXPECT_EQ(LoadPatternCell(cell, c.pattern, &dc), c.expectedSize != 0);
        // The cell starts as a null image of width 0, so the expected size 0 also shows that a
        // failed load leaves it empty.
        EXPECT_EQ(cell.width(), c.expectedSize);
        EXPECT_EQ(cell.height(), c.expectedSize);
    }
    QImage cell;
    // Without a device context the small monochrome cell is chosen.
    EXPECT_TRUE(LoadPatternCell(cell, 3, nullptr));
    EXPECT_EQ(cell.size(), QSize(8, 8));
    EXPECT_TRUE(LxBitmap::IsMono(cell));
}

TEST_F(DrawingAttributes, TilesHaveAFixedPhysicalSize)
{
    struct Case {
        bool printing;
        int mapMode;
        int vx, vy;
        BOOL library;
        int cell;
        int tileWidth, tileHeight;
    };
    // A tile measures cell x extent / 360, rounded, with the extent raised to at least 360 on
    // screen or when both axes are equal. So 16 x 600 / 360 gives 27, while 300 by 300 keeps 16. A
    // printer with unequal axes gets no such minimum: the doubled cell gives 16 x 200 / 360 = 9
    // and 16 x 300 / 360 = 13, the undoubled library picture 4 and 7.
    const Case cases[] = {
        {false, MM_ANISOTROPIC, 96, 96, FALSE, 8, 8, 8},       // screen at 100 %: 1:1
        {false, MM_ANISOTROPIC, 192, 192, FALSE, 8, 8, 8},     // 200 %: still at least 360
        {false, MM_ANISOTROPIC, 384, 384, FALSE, 8, 9, 9},     // 400 %: 8 x 384 / 360
        {true, MM_ANISOTROPIC, 600, 600, FALSE, 16, 27, 27},   // 600 dpi: the 16-pixel cell becomes 27
        {true, MM_ANISOTROPIC, 300, 300, FALSE, 16, 16, 16},
        {true, MM_ANISOTROPIC, 200, 300, FALSE, 8, 9, 13},     // low, unequal: pattern cells doubled
        {true, MM_ANISOTROPIC, 200, 300, TRUE, 8, 4, 7},       // library pictures are not
        {false, MM_ANISOTROPIC, 200, 300, FALSE, 8, 8, 8},     // on screen never
        {true, MM_TEXT, 1, 1, FALSE, 8, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printing << " " << c.vx << "x" << c.vy << " library " << c.library);
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            LxDC dc = LxDC::ForImage(image, 600, 600);
            dc.SetPrinting(c.printing);
            if (c.mapMode == MM_ANISOTROPIC)
                LayoutMapping(dc, c.vx, c.vy);
            // The area is far larger than the image in each mapping used here, so its edges can't
            // cut the tiles that are measured. The null region means no clipping.
            TileBitmap(&dc, RECT(0, 0, 100000, 100000), DotCell(c.cell), nullptr, c.library);
        }
        std::vector<int> across = RunStarts(image, true, 0), down = RunStarts(image, false, 0);
        // Three starts are needed for the two distances below; stopping here keeps the indexing in
        // range.
        ASSERT_GE(across.size(), 3u);
        ASSERT_GE(down.size(), 3u);
        EXPECT_EQ(across[0], 0);
        EXPECT_EQ(across[1] - across[0], c.tileWidth);
        // A second equal distance shows that tiles advance by whole pixels: 8 x 384 / 360 is 8.53,
        // yet each step is 9 and not a mix of 8 and 9.
        EXPECT_EQ(across[2] - across[1], c.tileWidth);
        EXPECT_EQ(down[1] - down[0], c.tileHeight);
        EXPECT_EQ(down[2] - down[1], c.tileHeight);
    }
}

TEST_F(DrawingAttributes, PatternFillsStartAtTheAreaAndStayInsideIt)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    // Bricks (pattern 14) at 600 dpi: their upright joints repeat every 27 pixels from the
    // area's left edge, on the rows between two courses.
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(image, 600, 600);
        dc.SetPrinting(true);
        LayoutMapping(dc, 600, 600);
        // Device (10, 5) to (180, 110).
        FillRegionWithPattern(&dc, RECT(12, 6, 216, 132), 14, nullptr);
    }
    // The first joint lies on the left edge at 10 and the last at 10 + 6 x 27 = 172. The next
    // would be at 199, beyond the right edge at 180.
    EXPECT_EQ(RunStarts(image, true, 10), (std::vector<int>{10, 37, 64, 91, 118, 145, 172}));
    EXPECT_EQ(RunStarts(image, false, 13).front(), 5);
    EXPECT_EQ(image.pixel(180, 5), qRgb(255, 255, 255)) << "the right edge is outside";
    EXPECT_EQ(image.pixel(50, 110), qRgb(255, 255, 255)) << "the bottom edge is outside";
    EXPECT_EQ(image.pixel(9, 5), qRgb(255, 255, 255));

    // A region clips the tiles; the inverting drawing mode inverts the cell.
    QImage clipped(64, 64, QImage::Format_RGB32);
    clipped.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(clipped, 96, 96);
        dc.SetTextColor(AttrRed);
        dc.SetBkColor(AttrGreen);
        const LxRegion region = LxRegion::Ellipse(RECT(0, 0, 64, 64));
        FillRegionWithPattern(&dc, RECT(0, 0, 64, 64), 1, &region);
        // Set between the two fills, so the mode affects only the second one. That fill covers 16
        // x 16 pixels and has no region, so it also paints the corner the ellipse left white,
        // while the centre pixel keeps the first fill's colour.
        dc.SetROP2(R2_NOTCOPYPEN);
        FillRegionWithPattern(&dc, RECT(0, 0, 16, 16), 1, nullptr);
    }
    EXPECT_EQ(clipped.pixel(32, 32), LxColor::ToQRgb(AttrRed)) << "ink takes the text colour";
    EXPECT_EQ(clipped.pixel(62, 62), qRgb(255, 255, 255)) << "outside the ellipse";
    // The mask drops the high byte that the complement sets, leaving the 24 colour bits: red
    // becomes cyan.
    EXPECT_EQ(clipped.pixel(3, 3), LxColor::ToQRgb(~AttrRed & 0xFFFFFF)) << "inverted";
}

TEST_F(DrawingAttributes, LibraryPatternsComeFromTheInstalledLoader)
{
    // Static because a member function of a local struct can't use the automatic variables of the
    // enclosing function. It outlives the test, so it is cleared before use in case the test runs
    // again in the same process.
    static std::vector<UINT> asked;
    asked.clear();
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // The library's bitmaps come through the families' hooks; without them nothing is drawn.
    LxViewHooks* previous = LxViewHooks::Install(nullptr);
    FillRegionWithLibraryPattern(&dc, RECT(0, 0, 32, 32), 2, nullptr, TRUE);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "no library, nothing drawn";

    struct BlueLibrary : LxViewHooks {
        bool LoadOutlineBitmap(QImage& out, UINT id) override
        {
            asked.push_back(id);
            // Picture 7 is made to fail, to show that a failed load paints nothing.
            if (id == 529 + 7)
                return false;
            out = QImage(4, 4, QImage::Format_RGB32);
            out.fill(qRgb(0, 0, 255));
            return true;
        }
    } hooks;
    LxViewHooks::Install(&hooks);
    FillRegionWithLibraryPattern(&dc, RECT(0, 0, 32, 32), 7, nullptr, FALSE);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "the picture could not be loaded";
    // The last argument picks the range of bitmap numbers: FALSE asked for 529 + 7 = 536 above,
    // TRUE asks for 559 + 2 = 561. The index -1 in the next call must not reach the loader at all.
    FillRegionWithLibraryPattern(&dc, RECT(0, 0, 32, 32), 2, nullptr, TRUE);
    FillRegionWithLibraryPattern(&dc, RECT(0, 0, 32, 32), -1, nullptr, TRUE);
    // The hooks object is local to this test, so the earlier hooks must be back before it goes out
    // of scope.
    LxViewHooks::Install(previous);
    EXPECT_EQ(asked, (std::vector<UINT>{536, 561}));
    // The picture is only 4 x 4, so blue in the far corner shows that it was tiled over the whole
    // area.
    EXPECT_EQ(image.pixel(31, 31), qRgb(0, 0, 255));
}

TEST_F(DrawingAttributes, WidePensPullTheFarEdgesIn)
{
    // A pen wider than one pixel moves the larger coordinate of each axis in by one pixel: 720 - 8
    // = 712. In a reversed rectangle that is left and top. The move stops at the opposite edge, so
    // a width of 3 shrinks to 0 and not to -5, and an empty rectangle stays unchanged.
    struct Case {
        LxPen pen;
        RECT rect;
        RECT expected;
    };
    // At 96 dpi one pixel is 7.5 layout units, 8 when rounded.
    const Case cases[] = {
        {LxPen(PS_SOLID, 0, 0), {0, 0, 720, 720}, {0, 0, 720, 720}},
        {LxPen(PS_SOLID, 7, 0), {0, 0, 720, 720}, {0, 0, 720, 720}},  // one pixel wide
        {LxPen::Null(), {0, 0, 720, 720}, {0, 0, 720, 720}},
        {LxPen(PS_SOLID, 30, 0), {0, 0, 720, 720}, {0, 0, 712, 712}},
        {LxPen(PS_SOLID, 30, 0), {720, 720, 0, 0}, {712, 712, 0, 0}},
        {LxPen(PS_INSIDEFRAME, 30, 0), {0, 0, 3, 720}, {0, 0, 0, 712}},
        {LxPen(PS_SOLID, 30, 0), {10, 5, 10, 5}, {10, 5, 10, 5}},
    };
    for (const Case& c : cases) {
        LxDC dc = LxDC::ForImage(m_image, 96, 96);
        LayoutMapping(dc, 96, 96);
        dc.SelectPen(c.pen);
        // AdjustRectForPen changes its argument in place, so it works on a copy.
        RECT r = c.rect;
        AdjustRectForPen(&dc, r);
        EXPECT_EQ(r, c.expected) << "pen width " << c.pen.Width();
    }
}

TEST_F(DrawingAttributes, OnlyMaskedModesDrawMaskedShapes)
{
    for (int rop : {R2_COPYPEN, R2_NOTCOPYPEN, R2_MASKPEN, R2_NOTMASKPEN}) {
        for (DWORD flags : {DWORD(0), DWORD(0x100)}) {
            m_image.fill(Qt::white);
            LxDC dc = LxDC::ForImage(m_image, 96, 96);
            // Without an outline, only the brush can colour the pixel that is checked.
            dc.SelectPen(LxPen::Null());
            // Solid ink as a 1-bit pattern, which the passes paint in the text colour.
            dc.SelectBrush(LxBrush::Pattern(LxBitmap::CreateMono(8, 8)));
            dc.SetTextColor(AttrRed);
            CLxObj obj(RECT(8, 8, 40, 40));
            obj.m_nRop2 = rop;
            const bool masked = rop == R2_MASKPEN || rop == R2_NOTMASKPEN;
            // The result tells the caller whether the shape was drawn. For the two copying modes
            // it is FALSE and the image stays white, leaving the drawing to the caller.
            EXPECT_EQ(DrawShapeMasked(&dc, &obj, flags), masked ? TRUE : FALSE) << rop;
            // The first pass alone leaves the black mask; the second paints it in the text
            // colour. A lone first pass of the inverted mode only lightens: nothing on white.
            QRgb expected = qRgb(255, 255, 255);
            if (masked && flags == 0)
                expected = LxColor::ToQRgb(AttrRed);
            else if (rop == R2_MASKPEN && flags == 0x100)
                expected = qRgb(0, 0, 0);
            EXPECT_EQ(m_image.pixel(20, 20), expected) << "rop " << rop << " flags " << flags;
            // Both attributes must be as they were before the call, whether it made two passes,
            // one or none.
            EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
            EXPECT_EQ(dc.GetTextColor(), AttrRed);
        }
    }
}

TEST_F(DrawingAttributes, MaskedTilingUsesWholeCellsOnly)
{
    const QImage solid = LxBitmap::CreateMono(16, 16);  // all ink
    for (DWORD flags : {DWORD(0), DWORD(0x100)}) {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            LxDC dc = LxDC::ForImage(image, 96, 96);
            dc.SetTextColor(AttrRed);
            CLxObj obj(RECT(0, 0, 10, 10));
            CLxGdi gdi;
            gdi.Select(&dc, &obj, flags);
            // Select may replace the text colour with the object's own, as it does for flags 0, so
            // red is set again for the ink.
            dc.SetTextColor(AttrRed);
            // An area of 50 x 20 holds three whole 16-pixel cells across and one down. Ink
            // therefore ends at x 47 and y 15, and the remaining 2 columns and 4 rows stay white.
            // The flags given to Select decide whether the second pass follows.
            gdi.TileBlitMasked(&dc, 0, 0, 50, 20, solid, 0, 0, 16, 16);
            // A single blit takes just an 8 x 8 part of the cell and lands at (50, 16), clear of
            // the tiles, so the pixel at (53, 20) can only come from it.
            gdi.BlitMasked(&dc, 50, 16, 8, 8, solid, 0, 0);
            gdi.Restore(&dc);
        }
        // With 0x100 only the mask pass runs and leaves black; otherwise the second pass colours
        // the ink red.
        const QRgb ink = flags ? qRgb(0, 0, 0) : LxColor::ToQRgb(AttrRed);
        EXPECT_EQ(image.pixel(0, 0), ink);
        EXPECT_EQ(image.pixel(47, 15), ink);
        EXPECT_EQ(image.pixel(48, 0), qRgb(255, 255, 255)) << "a part cell is left out";
        EXPECT_EQ(image.pixel(10, 16), qRgb(255, 255, 255)) << "a part row is left out";
        EXPECT_EQ(image.pixel(53, 20), ink);
    }
}

}  // namespace
