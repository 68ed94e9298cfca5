/*
 * Draws small scenes through LxDC, most of them into in-memory images, and checks the resulting
 * pixels, return values and device state exactly. A typical test makes a canvas in a known colour,
 * opens an LxDC on it, sets mapping, pen, brush or clip, draws, and then reads the image back as
 * single pixels, as a row of characters or as a bounding box with a pixel count. The image is
 * declared before its LxDC, so it outlives it, and many tests close the LxDC's block before they
 * look at the pixels. Where two ways of drawing must agree, both are painted from the same start
 * and the images are compared. One test prints to a PDF in memory and counts the pictures written.
 */
#include "common/GoldenImage.h"
#include "common/MonoRows.h"
#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"

#include <QBuffer>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Green = RGB(0, 128, 0), White = RGB(255, 255, 255),
                   Black = RGB(0, 0, 0), Yellow = RGB(255, 255, 0);

QImage Canvas(int w, int h, COLORREF fill = White)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(LxColor::ToQColor(fill));
    return img;
}

COLORREF At(const QImage& img, int x, int y)
{
    return LxColor::FromQRgb(img.pixel(x, y));
}

// The count goes with the rectangle so that a test can tell a solid area from an outline or one
// with holes: only a solid one has as many pixels as Width() * Height().
struct Box {
    LxRect rect;
    int count = 0;
};

// Bounding box (right and bottom exclusive) and number of the pixels of one colour.
Box BoxOf(const QImage& img, COLORREF c)
{
    Box b;
    // The box starts inside out, so the first match sets all four edges whatever its position: a
    // lone pixel at (2, 3) gives (2, 3, 3, 4).
    b.rect = LxRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (At(img, x, y) == c) {
                ++b.count;
                b.rect = LxRect(std::min(b.rect.left, x), std::min(b.rect.top, y), std::max(b.rect.right, x + 1),
                                std::max(b.rect.bottom, y + 1));
            }
    // With no match the inside-out start values would be left over. The default rectangle takes
    // their place, so a case can write LxRect() for "nothing painted".
    if (b.count == 0)
        b.rect = LxRect();
    return b;
}

// A row of pixels as text: '#' for colour a, 'o' for colour b, '.' for anything else.
std::string Row(const QImage& img, int y, int x0, int x1, COLORREF a, COLORREF b = CLR_INVALID)
{
    std::string s;
    for (int x = x0; x < x1; ++x) {
        const COLORREF c = At(img, x, y);
        // Colour a is tested first, so it wins if both are the same. Callers that leave b out
        // expect only '#' and '.' in the text.
        s += c == a ? '#' : c == b ? 'o' : '.';
    }
    return s;
}

// Appends whole units until the text is long enough and cuts off the rest: a unit of 24 characters
// is used three times for 60. The unit must not be empty, or the loop would not end.
std::string Repeat(const std::string& unit, size_t length)
{
    std::string s;
    while (s.size() < length)
        s += unit;
    return s.substr(0, length);
}

// Makes a device length logical * viewport / window on both axes, so (720, 384) turns 30 units
// into 16 pixels. The map mode has to come first because MM_TEXT ignores new extents. The origins
// are left as they are.
void SetScale(LxDC& dc, int window, int viewport)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(window, window);
    dc.SetViewportExt(viewport, viewport);
}

}  // namespace

TEST(LxDCMapping, AnisotropicMappingRoundsHalfAwayFromZero)
{
    QImage img = Canvas(4, 4);
    LxDC dc = LxDC::ForImage(img, 96, 96);
    ASSERT_TRUE(dc.IsValid());
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(100, 100);
    struct Case { int logical, device; };
    // x * 100 / 720: 18 gives 2.5, 7 gives 0.97, 3 gives 0.42, 1000 gives 138.9.
    for (const Case& c : {Case{18, 3}, Case{-18, -3}, Case{7, 1}, Case{3, 0}, Case{-3, 0}, Case{1000, 139}}) {
        EXPECT_EQ(dc.LPtoDP(LxPoint(c.logical, c.logical)), LxPoint(c.device, c.device)) << c.logical;
    }
    // Back: 3 * 720 / 100 = 21.6.
    EXPECT_EQ(dc.DPtoLP(LxPoint(3, -3)), LxPoint(22, -22));
    EXPECT_EQ(dc.LPtoDPX(5), 1);
    EXPECT_EQ(dc.DPtoLPY(1), 7);

    dc.SetWindowOrg(100, 0);
    dc.SetViewportOrg(10, 20);
    // The window origin is taken off before scaling and the viewport origin added after it: (118 -
    // 100) * 100 / 720 is 2.5, which rounds to 3, and 3 + 10 is 13.
    EXPECT_EQ(dc.LPtoDP(LxPoint(118, 0)), LxPoint(13, 20));
    // The way back need not reach the starting point: (13 - 10) * 7.2 is 21.6, rounded to 22, plus
    // 100 gives 122 and not 118.
    EXPECT_EQ(dc.DPtoLP(LxPoint(13, 20)), LxPoint(122, 0));
    // Both corners of a rectangle go through the point mapping: 72 units past the origin are 10
    // pixels, so the result runs from (10, 20) to (20, 30).
    LxRect r(100, 0, 172, 72);
    dc.LPtoDP(r);
    EXPECT_EQ(r, LxRect(10, 20, 20, 30));

    // A negative extent turns the axis over.
    dc.SetViewportExt(100, -100);
    // 18 * -100 / 720 is -2.5, which rounds away from zero to -3, and 20 - 3 is 17. Rounding
    // upwards would give 18.
    EXPECT_EQ(dc.LPtoDP(LxPoint(100, 18)), LxPoint(10, 17));

    // Zero extents are refused; MM_TEXT resets the extents and ignores new ones.
    dc.SetWindowExt(0, 5);
    // One zero is enough to refuse the whole call: the 5 given for the other axis is not taken
    // over either.
    EXPECT_EQ(dc.GetWindowExt(), LxSize(720, 720));
    // SetMapMode returns the mode that was in force before, and 0 for a mode it refuses, as
    // MM_ISOTROPIC shows below.
    EXPECT_EQ(dc.SetMapMode(MM_TEXT), MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    EXPECT_EQ(dc.GetWindowExt(), LxSize(1, 1));
    // MM_TEXT resets the extents but keeps both origins: 118 - 100 + 10 is 28, and 5 - 0 + 20 is
    // 25.
    EXPECT_EQ(dc.LPtoDP(LxPoint(118, 5)), LxPoint(28, 25));
    EXPECT_EQ(dc.SetMapMode(MM_ISOTROPIC), 0);
}

TEST(LxDCMapping, BandEdgesRoundTripOnlyWhereTheRoundingAllows)
{
    // Band printing looks for device columns whose logical position converts back exactly.
    QImage img = Canvas(4, 4);
    LxDC dc = LxDC::ForImage(img, 600, 600);
    SetScale(dc, 720, 600);
    // At 600 / 720 a unit is smaller than a pixel, so rounding to a unit moves a column by less
    // than half a pixel and it comes back. Column 1024 is 1228.8 units, rounded to 1229, and 1229
    // * 600 / 720 is 1024.2.
    for (int x : {1024, 1025, 1100}) {
        EXPECT_EQ(dc.LPtoDP(dc.DPtoLP(LxPoint(x, 0))), LxPoint(x, 0)) << x;
    }
    // Magnified mappings lose device columns: 1000 / 720 maps column 2 to unit 1 and back to 1.
    SetScale(dc, 720, 1000);
    EXPECT_EQ(dc.DPtoLP(LxPoint(2, 0)), LxPoint(1, 0));
    EXPECT_EQ(dc.LPtoDP(LxPoint(1, 0)), LxPoint(1, 0));
    // Some columns survive even when magnified: column 3 is 2.16 units, rounded to 2, and 2 * 1000
    // / 720 is 2.78, which rounds to 3.
    EXPECT_EQ(dc.LPtoDP(dc.DPtoLP(LxPoint(3, 0))), LxPoint(3, 0));
}

TEST(LxDCState, RestoreDCBringsBackMappingObjectsColoursAndClip)
{
    QImage img = Canvas(20, 20);
    LxDC dc = LxDC::ForImage(img, 96, 96);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 20);
    // Set before the first SaveDC, so red belongs to level 1 and has to come back with it, unlike
    // the other settings of that level, which are the defaults.
    dc.SetTextColor(Red);
    // SaveDC returns the number of the level it has just stored, counted from 1. RestoreDC takes
    // that number.
    EXPECT_EQ(dc.SaveDC(), 1);
    SetScale(dc, 720, 96);
    dc.SelectPen(LxPen(PS_DOT, 0, Blue));
    dc.SelectBrush(LxBrush::Hatched(HS_CROSS, Green));
    dc.SetTextColor(Blue);
    dc.SetBkMode(TRANSPARENT);
    dc.SetROP2(R2_XORPEN);
    // 30 units at 96 / 720 are 4 pixels, well inside the 20-pixel image, so the device edge does
    // not trim this clip.
    dc.IntersectClipRect(LxRect(0, 0, 30, 30));
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(Green);
    // Removes the clip after level 2 was saved, so the restore below has to bring back a clip that
    // is gone and not just one that was narrowed.
    dc.SelectClipRgn(nullptr);

    // A negative number counts back from the newest level, so -1 restores level 2. The clip box is
    // reported in logical units under the restored mapping: 4 pixels are 30 units again.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), Blue);
    LxRect box;
    EXPECT_EQ(dc.GetClipBox(box), SIMPLEREGION);
    EXPECT_EQ(box, LxRect(0, 0, 30, 30));

    // A positive number names a level directly. Level 1 was saved before the mapping, pen, brush,
    // modes and clip were changed, so the checks that follow expect the defaults.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetTextColor(), Red);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.GetPen(), LxPen());
    EXPECT_EQ(dc.GetBrush(), LxBrush());
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    // Without a clip of its own the device reports its whole area as a simple region, here the 20
    // by 20 image in MM_TEXT units.
    EXPECT_EQ(dc.GetClipBox(box), SIMPLEREGION);
    EXPECT_EQ(box, LxRect(0, 0, 20, 20));
    // Restoring a level also takes it off the stack. The stack is now empty, so a level number, 0
    // and a relative number all fail.
    EXPECT_FALSE(dc.RestoreDC(1));
    EXPECT_FALSE(dc.RestoreDC(0));
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(LxDCShapes, RectangleEdgesFollowThePen)
{
    // penBox is the outer bound of the pen's pixels and fillBox the exact area of the brush. An
    // empty penBox stands for a pen that paints nothing.
    struct Case {
        const char* name;
        LxPen pen;
        LxRect penBox, fillBox;
    };
    const LxRect rect(2, 2, 22, 16);
    // The pen runs along the pixels just inside the exclusive right and bottom, here column 21 and
    // row 15. A centred width of 3 reaches one pixel to each side, so its box is 1 to 23. A width
    // of 4 cannot be centred evenly: it takes two pixels to the left and top and one to the right
    // and bottom, columns 0 to 3 and 19 to 22.
    const Case cases[] = {
        {"one pixel", LxPen(PS_SOLID, 1, Red), rect, LxRect(3, 3, 21, 15)},
        {"width 0", LxPen(PS_SOLID, 0, Red), rect, LxRect(3, 3, 21, 15)},
        {"no pen: one pixel smaller", LxPen::Null(), LxRect(), LxRect(2, 2, 21, 15)},
        {"inside frame", LxPen(PS_INSIDEFRAME, 3, Red), rect, LxRect(5, 5, 19, 13)},
        {"centred 3", LxPen(PS_SOLID, 3, Red), LxRect(1, 1, 23, 17), LxRect(4, 4, 20, 14)},
        {"centred 4", LxPen(PS_SOLID, 4, Red), LxRect(0, 0, 23, 17), LxRect(4, 4, 19, 13)},
        {"geometric flat", LxPen::Extended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 3, Red), LxRect(1, 1, 23, 17),
         LxRect(4, 4, 20, 14)},
    };
    for (const Case& c : cases) {
        QImage img = Canvas(26, 20);
        {
            LxDC dc = LxDC::ForImage(img, 96, 96);
            dc.SelectPen(c.pen);
            dc.SelectBrush(LxBrush::Solid(Blue));
            EXPECT_TRUE(dc.Rectangle(rect));
        }
        const Box pen = BoxOf(img, Red), fill = BoxOf(img, Blue);
        EXPECT_EQ(pen.rect, c.penBox) << c.name;
        EXPECT_EQ(fill.rect, c.fillBox) << c.name;
        // The pixel count must equal the area of the box, which rules out holes and stray pixels
        // that the bounding box alone would not show.
        EXPECT_EQ(fill.count, c.fillBox.Width() * c.fillBox.Height()) << c.name;
        // The pen must cover the part of its box that the fill leaves free: for one pixel 20 * 14
        // - 18 * 12 = 64. The last factor drops the fill when there is no pen, as the count would
        // otherwise be expected to be negative.
        EXPECT_EQ(pen.count, c.penBox.Width() * c.penBox.Height() - fill.count * !c.penBox.IsRectEmpty()) << c.name;
    }
}

TEST(LxDCShapes, PenWidthsFollowTheMapping)
{
    // 400 % of a 96 dpi screen: 720 units are 384 pixels.
    QImage img = Canvas(400, 200);
    LxDC dc = LxDC::ForImage(img, 96, 96);
    SetScale(dc, 720, 384);
    dc.SelectPen(LxPen(PS_SOLID, 0, Red));
    dc.SelectBrush(LxBrush::Solid(Blue));
    // 720 by 300 units become 384 by 160 pixels, so the last pen pixel is (383, 159). The
    // zero-width pen stays one pixel wide at this scale, which is why (1, 1) already shows the
    // brush.
    dc.Rectangle(LxRect(0, 0, 720, 300));
    EXPECT_EQ(At(img, 0, 0), Red);
    EXPECT_EQ(At(img, 1, 1), Blue);
    EXPECT_EQ(At(img, 383, 159), Red);
    EXPECT_EQ(At(img, 384, 159), White);

    // 30 units are 16 pixels; a flat-capped line starts and ends at its points.
    dc.SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 30, Green));
    EXPECT_EQ(dc.GetPenDeviceWidth(), 16);
    // The line runs from 100 * 384 / 720 = 53.3, rounded to 53, to 320. Column 150 lies well
    // between the two ends, so the rows counted there are the line's full thickness.
    dc.MoveTo(100, 100);
    dc.LineTo(600, 100);
    int rows = 0;
    for (int y = 0; y < 200; ++y)
        rows += At(img, 150, y) == Green;
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(BoxOf(img, Green).rect.left, 53);
    EXPECT_EQ(BoxOf(img, Green).rect.right, 320);

    // A cosmetic pen ignores its width and the mapping. The solid pen of 1 unit would be 0.53
    // pixels and comes out as one, and only a null pen reports 0.
    dc.SelectPen(LxPen::Extended(PS_COSMETIC, 30, Green));
    EXPECT_EQ(dc.GetPenDeviceWidth(), 1);
    dc.SelectPen(LxPen(PS_SOLID, 1, Green));
    EXPECT_EQ(dc.GetPenDeviceWidth(), 1);
    dc.SelectPen(LxPen::Null());
    EXPECT_EQ(dc.GetPenDeviceWidth(), 0);
}

TEST(LxDCLines, LinesLeaveOutTheirLastPixel)
{
    QImage img = Canvas(16, 16);
    {
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.SelectPen(LxPen(PS_SOLID, 0, Red));
        dc.MoveTo(2, 1);
        EXPECT_TRUE(dc.LineTo(10, 1));
        // The current position moves to the end point although that pixel is not painted, so a
        // following LineTo would start on it and leave no gap.
        EXPECT_EQ(dc.GetCurrentPosition(), LxPoint(10, 1));
        dc.MoveTo(0, 4);
        dc.LineTo(5, 9);
        // The first point is repeated to close the square. Every line leaves out its end, which
        // the next one paints as its start, and the last line ends on the corner painted first.
        const LxPoint square[] = {{8, 4}, {13, 4}, {13, 9}, {8, 9}, {8, 4}};
        EXPECT_TRUE(dc.Polyline(square, 5));
        // One point makes no line, and the call reports failure.
        EXPECT_FALSE(dc.Polyline(square, 1));
    }
    EXPECT_EQ(Row(img, 1, 0, 12, Red), "..########..");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(img, i, 4 + i), Red) << i;
    // (5, 9) is the end point of the diagonal, so it keeps the canvas colour.
    EXPECT_EQ(At(img, 5, 9), White);
    EXPECT_EQ(Row(img, 4, 8, 15, Red), "######.");
    EXPECT_EQ(Row(img, 6, 8, 15, Red), "#....#.");
    EXPECT_EQ(Row(img, 9, 8, 15, Red), "######.");
}

TEST(LxDCLines, StyledPensRepeatTheirPatternAndFillGapsOnAnOpaqueBackground)
{
    struct Case {
        UINT style;
        std::string unit;  // '#' pen, 'o' gap
    };
    // Each unit is one full period in device pixels, starting with a dash or dot at the first
    // point of the line. The three dashed ones are 24 pixels long, so a line of 60 ends in the
    // middle of a period.
    const Case cases[] = {
        {PS_DASH, std::string(18, '#') + std::string(6, 'o')},
        {PS_DOT, "###ooo"},
        {PS_DASHDOT, std::string(9, '#') + "oooooo###oooooo"},
        {PS_DASHDOTDOT, std::string(9, '#') + "ooo###ooo###ooo"},
        {PS_SOLID, "#"},
    };
    for (const Case& c : cases) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            QImage img = Canvas(60, 3);
            {
                LxDC dc = LxDC::ForImage(img, 96, 96);
                dc.SelectPen(LxPen(c.style, 0, Red));
                dc.SetBkColor(Green);
                dc.SetBkMode(mode);
                dc.MoveTo(0, 1);
                dc.LineTo(60, 1);
            }
            std::string expected = Repeat(c.unit, 60);
            // With a transparent background the gaps are not painted at all, so the white canvas
            // shows where the background colour would be.
            if (mode == TRANSPARENT)
                std::replace(expected.begin(), expected.end(), 'o', '.');
            EXPECT_EQ(Row(img, 1, 0, 60, Red, Green), expected) << c.style << " mode " << mode;
        }
    }

    // The pattern runs on around corners.
    QImage img = Canvas(8, 12);
    {
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.SelectPen(LxPen(PS_DOT, 0, Red));
        dc.SetBkMode(TRANSPARENT);
        // The first line paints x = 0 to 3 as "###" and one gap pixel. The corner is therefore
        // place 4 of the pattern, still a gap, and the column goes on with one more gap, three pen
        // pixels and the end point that is left out.
        const LxPoint corner[] = {{0, 5}, {4, 5}, {4, 10}};
        dc.Polyline(corner, 3);
    }
    EXPECT_EQ(Row(img, 5, 0, 5, Red), "###..");
    std::string column;
    for (int y = 5; y <= 10; ++y)
        column += At(img, 4, y) == Red ? '#' : '.';
    EXPECT_EQ(column, "..###.");
}

TEST(LxDCShapes, EllipsesAndRoundedRectanglesAreSymmetricInsideTheirBox)
{
    // The sides are odd, 25 by 15, with a pen and even, 24 by 14, without one, because the null
    // pen takes off a column and a row. Symmetry is thus tried for both kinds of size.
    const LxRect rect(2, 3, 27, 18);
    for (int shape = 0; shape < 2; ++shape) {
        for (const LxPen& pen : {LxPen(PS_SOLID, 0, Red), LxPen(PS_INSIDEFRAME, 3, Red), LxPen::Null()}) {
            QImage img = Canvas(30, 22);
            {
                LxDC dc = LxDC::ForImage(img, 96, 96);
                dc.SelectPen(pen);
                dc.SelectBrush(LxBrush::Solid(Blue));
                if (shape == 0)
                    dc.Ellipse(rect);
                else
                    dc.RoundRect(rect, 10, 8);
            }
            const LxRect box = pen.IsNull() ? LxRect(2, 3, 26, 17) : rect;
            const Box painted = BoxOf(img, pen.IsNull() ? Blue : Red);
            EXPECT_EQ(painted.rect, box) << shape << " " << pen.Style();
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x) {
                    // The mirror of a pixel is left + right - 1 - x because right is exclusive: in
                    // a box from 2 to 27, column 2 pairs with column 26. ASSERT stops at the first
                    // wrong pixel and so avoids a flood of messages.
                    ASSERT_EQ(At(img, x, y), At(img, box.left + box.right - 1 - x, y)) << x << "," << y;
                    ASSERT_EQ(At(img, x, y), At(img, x, box.top + box.bottom - 1 - y)) << x << "," << y;
                }
            EXPECT_EQ(At(img, (box.left + box.right) / 2, (box.top + box.bottom) / 2), Blue);
        }
    }
}

TEST(LxDCShapes, PolygonFillModeDecidesTheCentreOfAStar)
{
    // The five points are joined across the star, so its outline crosses itself. From (20, 20) to
    // the right there are two edges, both running down: an even number, hence outside for
    // ALTERNATE, but a winding of 2, hence inside for WINDING. The tip at (20, 8) has one edge to
    // its right and is filled in both modes.
    const LxPoint star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
    for (int mode : {ALTERNATE, WINDING}) {
        QImage img = Canvas(40, 40);
        {
            LxDC dc = LxDC::ForImage(img, 96, 96);
            dc.SelectPen(LxPen::Null());
            dc.SelectBrush(LxBrush::Solid(Blue));
            dc.SetPolyFillMode(mode);
            EXPECT_TRUE(dc.Polygon(star, 5));
        }
        EXPECT_EQ(At(img, 20, 20), mode == WINDING ? Blue : White);
        EXPECT_EQ(At(img, 20, 8), Blue);
    }
}

TEST(LxDCBrushes, HatchesAreEightDevicePixelsAlignedToTheBrushOrigin)
{
    // The function tells whether a cell position, 0 to 7 on both axes, lies on a hatch line. It is
    // the expected picture, written independently of the drawing code.
    struct Case {
        int hatch;
        bool (*line)(int x, int y);
    };
    const Case cases[] = {
        {HS_HORIZONTAL, [](int, int y) { return y == 3; }},
        {HS_VERTICAL, [](int x, int) { return x == 3; }},
        {HS_FDIAGONAL, [](int x, int y) { return x == y; }},
        {HS_BDIAGONAL, [](int x, int y) { return x == 7 - y; }},
        {HS_CROSS, [](int x, int y) { return x == 3 || y == 3; }},
        {HS_DIAGCROSS, [](int x, int y) { return x == y || x == 7 - y; }},
    };
    for (const Case& c : cases) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            QImage img = Canvas(24, 24);
            {
                LxDC dc = LxDC::ForImage(img, 96, 96);
                // Magnified mapping: hatches keep their device size.
                SetScale(dc, 1, 3);
                dc.SetBrushOrg(5, 2);
                dc.SetBkColor(Yellow);
                dc.SetBkMode(mode);
                dc.SelectPen(LxPen::Null());
                dc.SelectBrush(LxBrush::Hatched(c.hatch, Black));
                // 9 units are 27 pixels, so the 24 by 24 image is still covered when the null pen
                // makes the rectangle smaller.
                dc.Rectangle(LxRect(0, 0, 9, 9));
            }
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    // Moves the pixel into the cell that starts at the brush origin (5, 2). Adding
                    // 8 first keeps the remainder from being negative: x = 0 gives 3, so a
                    // vertical hatch has its first line in column 0.
                    const COLORREF expected = c.line((x + 8 - 5) % 8, (y + 8 - 2) % 8) ? Black
                                              : mode == OPAQUE                          ? Yellow
                                                                                        : White;
                    ASSERT_EQ(At(img, x, y), expected) << c.hatch << " mode " << mode << " at " << x << "," << y;
                }
        }
    }
}

TEST(LxDCBrushes, OneBitPatternsTakeTheTextAndBackgroundColoursWhenUsed)
{
    const QImage pattern = MonoFromRows({"00001111", "00001111", "11111111", "11111111", "00000000", "00000000",
                                         "10101010", "01010101"});
    QImage img = Canvas(16, 16);
    {
        LxDC dc = LxDC::ForImage(img, 96, 96);
        // The brush is selected before the colours are set, so the test fails if a one-bit pattern
        // takes its colours at selection and not when it paints.
        dc.SelectBrush(LxBrush::Pattern(pattern));
        dc.SetTextColor(Red);
        dc.SetBkColor(Green);
        // Moves the pattern two pixels to the right. Row 0 has its text-coloured half, the 0 bits,
        // at x = 2 to 5, while x = 0 and 1 show the last two bits of the cell to the left.
        dc.SetBrushOrg(2, 0);
        dc.FillRect(LxRect(0, 0, 16, 8), dc.GetBrush());
        dc.SetTextColor(Blue);
        dc.SetBkColor(Yellow);
        dc.SetBrushOrg(0, 0);
        // This brush is passed in without being selected and must follow the new colours. It gives
        // a checkerboard that changes from pixel to pixel and from row to row.
        dc.FillRect(LxRect(0, 8, 16, 16), LxBrush::Halftone());
    }
    EXPECT_EQ(Row(img, 0, 0, 16, Red, Green), "oo####oooo####oo");
    EXPECT_EQ(Row(img, 2, 0, 16, Red, Green), std::string(16, 'o'));
    EXPECT_EQ(Row(img, 4, 0, 16, Red, Green), std::string(16, '#'));
    EXPECT_EQ(Row(img, 6, 0, 16, Red, Green), "o#o#o#o#o#o#o#o#");
    EXPECT_EQ(Row(img, 8, 0, 16, Blue, Yellow), "#o#o#o#o#o#o#o#o");
    EXPECT_EQ(Row(img, 9, 0, 16, Blue, Yellow), "o#o#o#o#o#o#o#o#");
}

TEST(LxDCBitmaps, OneBitSourcesTakeTheDestinationColoursAndStretchByWholePixels)
{
    const QImage mono = MonoFromRows({"0110", "1000"});
    QImage img = Canvas(20, 12);
    {
        // In this test 0 bits are painted in the text colour and 1 bits in the background colour,
        // so "0110" reads "#oo#".
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.SetTextColor(Red);
        dc.SetBkColor(Green);
        EXPECT_TRUE(dc.BitBlt(1, 1, 4, 2, mono, 0, 0, SRCCOPY));
        EXPECT_TRUE(dc.StretchBlt(6, 1, 8, 4, mono, 0, 0, 4, 2, SRCCOPY));
        // A negative destination width mirrors the picture.
        EXPECT_TRUE(dc.StretchBlt(19, 6, -4, 2, mono, 0, 0, 4, 2, SRCCOPY));
        // Parts outside the source read as 0 bits.
        EXPECT_TRUE(dc.BitBlt(1, 9, 3, 1, mono, 2, 1, SRCCOPY));
        // A transfer code outside the known set is refused with false.
        EXPECT_FALSE(dc.BitBlt(1, 9, 3, 1, mono, 2, 1, 0x00123456));
    }
    // The stretched copy makes every bit two pixels wide and two rows high, so rows 1 and 2 are
    // alike and row 3 starts the second source row. The mirrored copy ends before its x of 19 and
    // fills columns 15 to 18, where "1000" reads "###o".
    EXPECT_EQ(Row(img, 1, 1, 5, Red, Green), "#oo#");
    EXPECT_EQ(Row(img, 2, 1, 5, Red, Green), "o###");
    EXPECT_EQ(Row(img, 1, 6, 14, Red, Green), "##oooo##");
    EXPECT_EQ(Row(img, 2, 6, 14, Red, Green), "##oooo##");
    EXPECT_EQ(Row(img, 3, 6, 14, Red, Green), "oo######");
    EXPECT_EQ(Row(img, 6, 15, 19, Red, Green), "#oo#");
    EXPECT_EQ(Row(img, 7, 15, 19, Red, Green), "###o");
    EXPECT_EQ(Row(img, 9, 1, 4, Red, Green), "###");
}

TEST(LxDCBitmaps, TransferOperationsCombineSourceAndDestination)
{
    const COLORREF d = RGB(0x5A, 0xC3, 0x0F), s = RGB(0x33, 0x99, 0xF0), brush = RGB(0x12, 0x34, 0x56);
    QImage source(1, 1, QImage::Format_RGB32);
    source.fill(LxColor::ToQColor(s));
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // The inverted results are masked to 24 bits because ~ also sets the top byte of a COLORREF,
    // which a pixel read back does not have. For the red bytes 0x5A and 0x33, SRCAND gives 0x12
    // and SRCINVERT gives 0x69.
    const Case cases[] = {
        {SRCCOPY, s},
        {SRCAND, d & s},
        {SRCPAINT, d | s},
        {SRCINVERT, d ^ s},
        {NOTSRCCOPY, ~s & 0xFFFFFF},
        {SRCERASE, s & ~d & 0xFFFFFF},
        {NOTSRCERASE, ~(s | d) & 0xFFFFFF},
        {MERGEPAINT, (~s | d) & 0xFFFFFF},
        {PATCOPY, brush},
        {PATINVERT, d ^ brush},
        {DSTINVERT, ~d & 0xFFFFFF},
        {BLACKNESS, 0},
        {WHITENESS, White},
    };
    for (const Case& c : cases) {
        QImage img = Canvas(3, 3, d);
        {
            LxDC dc = LxDC::ForImage(img, 96, 96);
            dc.SelectBrush(LxBrush::Solid(brush));
            // The source is passed for every code, also for those that use only the brush, only
            // the destination or neither, and these must ignore it.
            EXPECT_TRUE(dc.StretchBlt(1, 1, 1, 1, source, 0, 0, 1, 1, c.rop));
        }
        EXPECT_EQ(At(img, 1, 1), c.expected) << std::hex << c.rop;
        // A pixel beside the one-pixel target shows that the operation keeps to its rectangle.
        EXPECT_EQ(At(img, 0, 0), d);
        EXPECT_EQ(qAlpha(img.pixel(1, 1)), 255);
    }
}

TEST(LxDCRop2, EveryDrawingModeCombinesPenAndDestination)
{
    const COLORREF d = RGB(0x5A, 0xC3, 0x0F), p = RGB(0x33, 0x99, 0xF0);
    // Three modes are checked against formulas written out here, before ApplyRop2 serves as the
    // expected value for what the device paints in the loop below.
    EXPECT_EQ(LxDC::ApplyRop2(R2_MASKPEN, d, p), d & p);
    EXPECT_EQ(LxDC::ApplyRop2(R2_NOTMERGEPEN, d, p), ~(d | p) & 0xFFFFFF);
    EXPECT_EQ(LxDC::ApplyRop2(R2_MERGEPENNOT, d, p), (p | ~d) & 0xFFFFFF);
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        // On an image every mode is a real raster operation, for brushes and pens alike.
        QImage img = Canvas(6, 3, d);
        {
            LxDC dc = LxDC::ForImage(img, 96, 96);
            dc.SetROP2(rop);
            dc.SelectPen(LxPen::Null());
            dc.SelectBrush(LxBrush::Solid(p));
            // With a null pen the last column and row are left out, so this fills columns 0 and 1
            // over the full image height. Columns 3 to 5 stay free for the pen.
            dc.Rectangle(LxRect(0, 0, 3, 4));
            dc.SelectPen(LxPen(PS_SOLID, 0, p));
            dc.MoveTo(4, 1);
            // The end point is left out, so the line is the single pixel (4, 1), and the one above
            // it must keep the old colour.
            dc.LineTo(5, 1);
        }
        EXPECT_EQ(At(img, 1, 1), LxDC::ApplyRop2(rop, d, p)) << "brush, mode " << rop;
        EXPECT_EQ(At(img, 4, 1), LxDC::ApplyRop2(rop, d, p)) << "pen, mode " << rop;
        EXPECT_EQ(At(img, 4, 0), d);

        // Without raster operations a mode draws what it gives on white paper.
        QImage paper = Canvas(3, 3);
        {
            LxDC dc = LxDC::ForImage(paper, 96, 96);
            dc.SetRasterOpsAllowed(false);
            dc.SetROP2(rop);
            dc.SelectPen(LxPen::Null());
            dc.SelectBrush(LxBrush::Solid(p));
            dc.Rectangle(LxRect(0, 0, 3, 3));
        }
        EXPECT_EQ(At(paper, 1, 1), LxDC::ApplyRop2(rop, White, p)) << "paper, mode " << rop;
    }
}

TEST(LxDCClip, ClipRectanglesAreLogicalAndRegionsAreDevicePixels)
{
    QImage img = Canvas(24, 24);
    LxDC dc = LxDC::ForImage(img, 96, 96);
    SetScale(dc, 1, 2);
    EXPECT_EQ(dc.IntersectClipRect(LxRect(2, 2, 10, 10)), SIMPLEREGION);
    // Cuts the pixels 8 to 12 out of the clip of 4 to 20. The clip box still reports the outer
    // bounds, in logical units, and only the kind tells that something is missing inside.
    EXPECT_EQ(dc.ExcludeClipRect(LxRect(4, 4, 6, 6)), COMPLEXREGION);
    LxRect box;
    EXPECT_EQ(dc.GetClipBox(box), COMPLEXREGION);
    EXPECT_EQ(box, LxRect(2, 2, 10, 10));
    // The points are logical: (3, 3) is pixel (6, 6) in the frame, and (5, 5) is pixel (10, 10) in
    // the hole.
    EXPECT_TRUE(dc.PtVisible(3, 3));
    EXPECT_FALSE(dc.PtVisible(5, 5));
    // Logical 10 is pixel 20, the exclusive edge of the clip. A rectangle that only touches it is
    // not visible.
    EXPECT_FALSE(dc.RectVisible(LxRect(10, 0, 12, 12)));
    dc.FillRect(LxRect(0, 0, 12, 12), LxBrush::Solid(Blue));
    EXPECT_EQ(BoxOf(img, Blue).rect, LxRect(4, 4, 20, 20));
    EXPECT_EQ(BoxOf(img, Blue).count, 16 * 16 - 4 * 4);

    // Unlike the rectangles above, the region is not scaled: its 24 pixels span the image although
    // the mapping doubles. Selecting it replaces the earlier clip, so pixels in the former hole
    // can be painted again.
    const LxRegion ellipse = LxRegion::Ellipse(LxRect(0, 0, 24, 24));
    EXPECT_EQ(dc.SelectClipRgn(&ellipse), COMPLEXREGION);
    dc.FillRect(LxRect(0, 0, 12, 12), LxBrush::Solid(Red));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(At(img, x, y) == Red, ellipse.PtInRegion(x, y)) << x << "," << y;

    const LxRegion corner = LxRegion::Rect(LxRect(0, 0, 12, 12));
    // Takes the device pixels 0 to 12 away from the ellipse. Logical (5, 5) is pixel (10, 10) and
    // now hidden, while (8, 8) is pixel (16, 16) and remains.
    EXPECT_EQ(dc.SelectClipRgn(&corner, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(dc.PtVisible(5, 5));
    EXPECT_TRUE(dc.PtVisible(8, 8));
    EXPECT_EQ(dc.SelectClipRgn(&corner, 99), RGN_ERROR);
    // A null region stands for "no clip" and is accepted with RGN_COPY only, as there is nothing
    // to combine in the other modes.
    EXPECT_EQ(dc.SelectClipRgn(nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(dc.SelectClipRgn(nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(dc.PtVisible(1, 1));

    const LxRegion outside = LxRegion::Rect(LxRect(30, 30, 40, 40));
    // A clip entirely beside the device counts as empty, and its box is the null rectangle and not
    // the region's own position.
    EXPECT_EQ(dc.SelectClipRgn(&outside), NULLREGION);
    EXPECT_EQ(dc.GetClipBox(box), NULLREGION);
    EXPECT_TRUE(box.IsRectNull());
}

TEST(LxDCClip, RectangleClipsKeepTheirKindAndBoxAtTheDeviceEdges)
{
    // Each step intersects the clip so far with a rectangle; the kind is the clip's within
    // the device, and the box is that part.
    struct Step {
        LxRect rect;
        int kind;
        LxRect box;
    };
    struct Case {
        std::optional<LxRect> region;  // a device-pixel clip selected first
        std::vector<Step> steps;
    };
    // Steps within a case build on one another. The first case is trimmed to the device, then
    // narrowed to 8 to 10, then emptied. The rectangle starting at 24 is empty because the image
    // ends there, and one of zero width is empty too. In the last case 30 to 35 remains of the
    // clip, but outside the image.
    const std::vector<Case> cases = {
        {std::nullopt,
         {{LxRect(-5, -5, 10, 10), SIMPLEREGION, LxRect(0, 0, 10, 10)},
          {LxRect(8, 8, 30, 30), SIMPLEREGION, LxRect(8, 8, 10, 10)},
          {LxRect(20, 20, 30, 30), NULLREGION, LxRect()}}},
        {std::nullopt,
         {{LxRect(20, 20, 40, 40), SIMPLEREGION, LxRect(20, 20, 24, 24)},
          {LxRect(24, 24, 40, 40), NULLREGION, LxRect()}}},
        {std::nullopt, {{LxRect(4, 4, 4, 20), NULLREGION, LxRect()}}},
        // A clip beside the device: what is left of it is not drawn on.
        {LxRect(30, 30, 40, 40),
         {{LxRect(0, 0, 35, 35), NULLREGION, LxRect()}, {LxRect(0, 0, 24, 24), NULLREGION, LxRect()}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        QImage img = Canvas(24, 24);
        LxDC dc = LxDC::ForImage(img, 96, 96);
        if (cases[c].region) {
            // The region goes out of scope before the steps run, so the LxDC has to hold the clip
            // itself and not refer to this object.
            const LxRegion region = LxRegion::Rect(*cases[c].region);
            dc.SelectClipRgn(&region);
        }
        for (size_t s = 0; s < cases[c].steps.size(); ++s) {
            const Step& step = cases[c].steps[s];
            EXPECT_EQ(dc.IntersectClipRect(step.rect), step.kind) << c << "/" << s;
            // The box starts with a rectangle that no step expects, so a call that leaves it
            // untouched fails even where the empty rectangle is wanted.
            LxRect box(1, 1, 2, 2);
            EXPECT_EQ(dc.GetClipBox(box), step.kind) << c << "/" << s;
            EXPECT_EQ(box, step.box) << c << "/" << s;
        }
    }
}

TEST(LxDCClip, PathsClipByTheirFillMode)
{
    QImage img = Canvas(20, 20);
    {
        LxDC dc = LxDC::ForImage(img, 96, 96);
        EXPECT_FALSE(dc.SelectClipPath(RGN_COPY));  // no path
        // Between BeginPath and EndPath the shapes are collected and not painted. The path can be
        // used only after EndPath, and using it consumes it.
        dc.BeginPath();
        // In the path the edges lie one pixel short of the exclusive right and bottom: 21 becomes
        // 20, the image edge, and the inner square covers 5 to 15. That leaves columns 0 to 4 and
        // 15 to 19 as the frame.
        dc.Rectangle(LxRect(0, 0, 21, 21));
        dc.Rectangle(LxRect(5, 5, 16, 16));
        EXPECT_FALSE(dc.FillPath());  // still open
        dc.EndPath();
        EXPECT_TRUE(dc.SelectClipPath(RGN_COPY));
        EXPECT_FALSE(dc.StrokePath());  // used up
        dc.FillRect(LxRect(0, 0, 20, 20), LxBrush::Solid(Blue));
    }
    // Alternate filling leaves the inner square out: the frame is 5 pixels wide.
    EXPECT_EQ(Row(img, 10, 0, 20, Blue), "#####..........#####");
    EXPECT_EQ(Row(img, 2, 0, 20, Blue), std::string(20, '#'));
}

TEST(LxDCPaths, FilledAndStrokedPathsMatchTheShapes)
{
    // A rectangle drawn directly and the same rectangle as a path give the same pixels.
    QImage direct = Canvas(20, 16), path = Canvas(20, 16);
    for (QImage* img : {&direct, &path}) {
        LxDC dc = LxDC::ForImage(*img, 96, 96);
        dc.SelectPen(LxPen(PS_SOLID, 0, Red));
        dc.SelectBrush(LxBrush::Solid(Blue));
        if (img == &direct) {
            dc.Rectangle(LxRect(2, 2, 15, 12));
        } else {
            dc.BeginPath();
            // The corners are the pen's own pixels, so they end at 14 and 11 where the rectangle
            // is given with an exclusive 15 and 12. CloseFigure adds the fourth side.
            dc.MoveTo(2, 2);
            dc.LineTo(14, 2);
            dc.LineTo(14, 11);
            dc.LineTo(2, 11);
            dc.CloseFigure();
            dc.EndPath();
            dc.StrokeAndFillPath();
        }
    }
    EXPECT_EQ(direct, path);
    // Two untouched images would also be equal. This shows that the outline was really painted,
    // and in the right place.
    EXPECT_EQ(BoxOf(path, Red).rect, LxRect(2, 2, 15, 12));
}

TEST(LxDCMasked, TwoPassesAndTheOneCallGiveTheSamePixels)
{
    // Stripes of several colours behind, so that the masks really combine.
    auto background = [] {
        QImage img = Canvas(64, 40);
        const COLORREF stripes[] = {RGB(200, 30, 30), RGB(30, 200, 60), RGB(40, 40, 220), RGB(240, 240, 40),
                                    RGB(255, 255, 255), RGB(90, 90, 90)};
        // The stripes are 5 pixels wide and shift by one colour every 13 rows, so each shape lies
        // over several colours.
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 40; ++y)
                img.setPixel(x, y, LxColor::ToQRgb(stripes[(x / 5 + y / 13) % 6]));
        return img;
    };
    const QImage mono = MonoFromRows({"0011001100110011", "0011001100110011", "1100110011001100", "1100110011001100"});
    // Draws the same scene for both ways. DrawMasked gets the drawing as a function, so that it
    // can be run as often as the chosen way needs.
    auto scene = [&](LxDC& dc, bool secondPass) {
        dc.SetTextColor(RGB(160, 0, 160));
        dc.SetBkColor(White);
        dc.SetBkMode(OPAQUE);
        dc.SelectPen(LxPen(PS_DASH, 0, RGB(0, 90, 0)));
        dc.SelectBrush(LxBrush::Solid(RGB(255, 120, 0)));
        dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.Rectangle(LxRect(2, 2, 30, 18)); });
        dc.SelectPen(LxPen(PS_SOLID, 2, RGB(0, 0, 160)));
        dc.SelectBrush(LxBrush::Hatched(HS_DIAGCROSS, RGB(0, 120, 120)));
        dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.Ellipse(LxRect(32, 2, 62, 20)); });
        dc.SelectPen(LxPen::Null());
        dc.SelectBrush(LxBrush::Pattern(LxBitmap::HatchCell(HS_BDIAGONAL)));
        dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.RoundRect(LxRect(2, 21, 30, 38), 8, 8); });
        dc.BlitMasked(32, 22, 16, 4, mono, 0, 0, secondPass);
        dc.BlitMasked(32, 27, 32, 8, mono, 0, 0, secondPass);
        // The masked calls may change colours and drawing mode while they work, but the caller's
        // settings must be in force again afterwards.
        EXPECT_EQ(dc.GetTextColor(), RGB(160, 0, 160));
        EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    };
    for (bool secondPass : {true, false}) {
        // Both images start from the same pixels. Without the second pass the canvas is white,
        // where combining with R2_MASKPEN gives the pen or brush colour itself, so the way without
        // raster operations can match it.
        QImage raster = secondPass ? background() : Canvas(64, 40), once = raster;
        {
            LxDC dc = LxDC::ForImage(raster, 96, 96);
            ASSERT_TRUE(dc.UsesRasterOps());
            scene(dc, secondPass);
        }
        {
            LxDC dc = LxDC::ForImage(once, 96, 96);
            dc.SetRasterOpsAllowed(false);
            scene(dc, secondPass);
        }
        EXPECT_TRUE(GoldenImage::Similar(once, raster, QStringLiteral("masked-%1").arg(secondPass), {}));
        if (secondPass) {
            // The net effect: shapes in their colours, 0 bits in the text colour, the rest unchanged.
            const QImage bg = background();
            EXPECT_EQ(At(raster, 10, 10), RGB(255, 120, 0));
            // The first row of the source starts "0011" and is placed at x = 32, so column 33 is a
            // 0 bit and takes the text colour, while column 34 is a 1 bit and must still show the
            // stripe behind it.
            EXPECT_EQ(At(raster, 33, 22), RGB(160, 0, 160));
            EXPECT_EQ(At(raster, 34, 22), At(bg, 34, 22));
        }
    }
}

// A vector device writes each new picture it is given into the document: parts of a source
// drawn again alike, on the page or on later pages, are given the pictures made the first
// time; a part in another colour or at another size is a picture of its own.
TEST(LxDCBitmaps, AVectorDeviceIsGivenEachPartDrawnAlikeOnce)
{
    const QImage mono = MonoFromRows({"0011001100110011", "0011001100110011", "1100110011001100", "1100110011001100"});
    struct Written {
        qint64 prepared;
        qsizetype images;
    };
    auto print = [&](int pages, int times) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The counter is read before and after and the difference taken, so pictures counted by
        // earlier prints do not matter.
        const qint64 before = LxWorkProbe::Read("LxDC.PicturesPrepared");
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(96);
            // The LxDC is declared after the writer and so is destroyed first, then the writer.
            // Only after this block is the document in the buffer complete enough to be searched.
            LxDC dc = LxDC::ForPrinter(writer, 96, 96);
            for (int page = 0; page < pages; ++page) {
                // The first page exists from the start, so NewPage is called only from the second
                // page on.
                EXPECT_TRUE(page == 0 || dc.NewPage());
                // One round makes four different pictures: the source part in two inks, and
                // another part at two sizes. The position changes with i but does not make a new
                // picture, so 40 pages of 50 rounds, 8000 drawings, still prepare four.
                for (int i = 0; i < times; ++i) {
                    for (const COLORREF ink : {Black, Red}) {
                        dc.SetTextColor(ink);
                        dc.BlitMasked(i, 0, 8, 4, mono, 0, 0, true);
                    }
                    dc.StretchBlt(i, 10, 4, 2, mono, 8, 0, 8, 4, SRCCOPY);
                    dc.StretchBlt(i, 20, 8, 4, mono, 8, 0, 8, 4, SRCCOPY);
                }
            }
            EXPECT_FALSE(dc.Stopped());
        }
        return Written{LxWorkProbe::Read("LxDC.PicturesPrepared") - before, buffer.data().count("/Subtype /Image")};
    };
    const Written once = print(1, 1), often = print(40, 50);
    EXPECT_EQ(once.prepared, 4);
    EXPECT_EQ(often.prepared, 4);
    // Only a lower limit is given because one picture may be stored as several image objects, for
    // example with a separate mask. What counts is that the long document has as many as the short
    // one.
    EXPECT_GE(once.images, 4);
    EXPECT_EQ(often.images, once.images);
}

TEST(LxDCBitmaps, HalftoneAveragesWhenShrinkingAndEveryModeRepeatsPixelsWhenEnlarging)
{
    QImage checker(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker.setPixel(x, y, (x + y) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (int mode : {HALFTONE, COLORONCOLOR}) {
        QImage img = Canvas(24, 8);
        {
            LxDC dc = LxDC::ForImage(img, 96, 96);
            EXPECT_NE(dc.SetStretchBltMode(mode), 0);
            // Halves the board, so each result pixel stands for two black and two white ones.
            // Averaging gives about 128, while COLORONCOLOR keeps existing pixels and can only
            // give 0 or 255.
            dc.StretchBlt(0, 0, 8, 8, checker, 0, 0, 16, 16, SRCCOPY);
            // Doubles a part of the board beside the first picture. Source pixels (0, 0), black,
            // and (1, 0), white, become the pairs at x = 8 and x = 10 in both modes.
            dc.StretchBlt(8, 0, 16, 8, checker, 0, 0, 8, 4, SRCCOPY);
        }
        const int grey = qRed(img.pixel(3, 3));
        if (mode == HALFTONE)
            EXPECT_NEAR(grey, 128, 8);
        else
            EXPECT_TRUE(grey == 0 || grey == 255) << grey;
        // Enlarged two times: pixel pairs.
        EXPECT_EQ(At(img, 8, 0), Black);
        EXPECT_EQ(At(img, 9, 0), Black);
        EXPECT_EQ(At(img, 10, 0), White);
    }
}

TEST(LxDCBitmaps, PicturesFollowTheDirectionOfTheMapping)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 255, 0));  // transparent
    QImage img = Canvas(4, 2, Green);
    {
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.DrawImage(LxRect(0, 0, 2, 1), picture, QRect(0, 0, 2, 1), false);
        // A mapping that turns x over draws the picture mirrored.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(-1, 1);
        // With x turned over, logical 0 to 2 runs from device 4 back to 2, so the red first pixel
        // lands in column 3. The transparent one leaves the green canvas visible in both drawings.
        dc.SetViewportOrg(4, 1);
        dc.DrawImage(LxRect(0, 0, 2, 1), picture, QRect(0, 0, 2, 1), false);
    }
    EXPECT_EQ(Row(img, 0, 0, 4, RGB(255, 0, 0), Green), "#ooo");
    EXPECT_EQ(Row(img, 1, 0, 4, RGB(255, 0, 0), Green), "ooo#");
}

TEST(LxDCShapes, PatBltRectsPaintsWhatEachPatBltPaints)
{
    // Rectangles that overlap, run past the image and the clip, are given reversed or empty,
    // under moved and scaled mappings, with brushes the rows take as they are and ones that
    // go through the painter; each image format an LxDC paints.
    const std::vector<LxRect> scattered = {LxRect(2, 2, 12, 9),    LxRect(8, 5, 30, 7),    LxRect(-5, 20, 4, 40),
                                           LxRect(25, 18, 15, 12), LxRect(10, 10, 10, 20), LxRect(28, 1, 50, 3)};
    // Bars of one height, out of order, with gaps, touching and overlapping neighbours, and a
    // duplicate; then the same among bars of other heights and one turned over.
    std::vector<LxRect> bars;
    // The bars are 3 apart and 1 to 4 wide, built from right to left: widths 1 and 2 leave a gap,
    // 3 touches the next bar and 4 overlaps it.
    for (int i = 11; i >= 0; --i)
        bars.emplace_back(-2 + i * 3, 4, -2 + i * 3 + 1 + i % 4, 24);
    // The repeated bar is the one from i = 8, 22 to 23. It is added before the list is copied, so
    // the list of several heights has it too.
    bars.push_back(bars[3]);
    std::vector<LxRect> heights = bars;
    for (int i = 0; i < 6; ++i)
        heights.emplace_back(i * 5, 2 + i % 2, i * 5 + 2, 24 + i % 2);
    // Left is greater than right and top greater than bottom, so both sizes of this bar are
    // negative.
    heights.emplace_back(20, 24, 17, 4);
    heights.emplace_back(30, 4, 33, 20);
    struct Case {
        const char* name;
        const std::vector<LxRect>* rects;
        QImage::Format format;
        bool scaled, clipped;
        LxBrush brush;
        DWORD rop;
    } cases[] = {
        {"moved", &scattered, QImage::Format_RGB32, false, false, LxBrush::Solid(Blue), PATCOPY},
        {"moved and clipped", &scattered, QImage::Format_ARGB32_Premultiplied, false, true, LxBrush::Solid(Red),
         PATCOPY},
        {"scaled", &scattered, QImage::Format_ARGB32, true, false, LxBrush::Solid(Green), PATCOPY},
        {"scaled and clipped", &scattered, QImage::Format_RGB32, true, true, LxBrush::Solid(Black), PATCOPY},
        {"hatched", &scattered, QImage::Format_RGB32, false, true, LxBrush::Hatched(HS_FDIAGONAL, Red), PATCOPY},
        {"inverted", &scattered, QImage::Format_RGB32, true, false, LxBrush::Solid(Yellow), PATINVERT},
        {"bars", &bars, QImage::Format_RGB32, false, false, LxBrush::Solid(Black), PATCOPY},
        {"bars clipped", &bars, QImage::Format_ARGB32, false, true, LxBrush::Solid(Blue), PATCOPY},
        {"bars scaled", &bars, QImage::Format_ARGB32_Premultiplied, true, false, LxBrush::Solid(Red), PATCOPY},
        {"bars of several heights", &heights, QImage::Format_RGB32, false, false, LxBrush::Solid(Black), PATCOPY},
        {"bars of several heights, scaled and clipped", &heights, QImage::Format_RGB32, true, true,
         LxBrush::Solid(Green), PATCOPY},
    };
    // A background that differs from pixel to pixel, so that a gap written from another row or
    // with the brush shows.
    QImage background(36, 30, QImage::Format_RGB32);
    // The largest values are 35 * 7 = 245, 29 * 8 = 232 and 64 * 3 = 192, so no channel runs over
    // 255 and wraps round.
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, qRgb(x * 7, y * 8, (x + y) * 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion comes first, so the start image and both results share one format and can
        // be compared directly.
        const QImage before = background.convertToFormat(c.format);
        const auto paint = [&](bool together) {
            QImage img = before.copy();
            LxDC dc = LxDC::ForImage(img, 96, 96);
            if (c.scaled) {
                // x shrinks to 3/4 and y grows to 5/4, so the edges of neighbouring bars round
                // differently on the two axes.
                dc.SetMapMode(MM_ANISOTROPIC);
                dc.SetWindowExt(4, 4);
                dc.SetViewportExt(3, 5);
            }
            dc.SetWindowOrg(-3, 2);
            // The clip is given in logical units, so it must follow the mapping and the origin.
            // Unscaled, it covers the pixels from (7, 1) to (29, 22).
            if (c.clipped)
                dc.IntersectClipRect(LxRect(4, 3, 26, 24));
            dc.SelectBrush(c.brush);
            if (together) {
                EXPECT_TRUE(dc.PatBltRects(*c.rects, c.rop));
            } else {
                // The reference paints the rectangles one by one in the given order, with negative
                // sizes passed on as they are. With PATINVERT an overlap is inverted twice and
                // gets its old colour back, so the combined call must not merge overlapping
                // rectangles into one area.
                for (const LxRect& r : *c.rects)
                    dc.PatBlt(r.left, r.top, r.Width(), r.Height(), c.rop);
            }
            return img;
        };
        const QImage each = paint(false), together = paint(true);
        EXPECT_EQ(together, each);
        // Guards against both ways painting nothing, which would make them equal as well.
        EXPECT_NE(together, before);
    }
}
