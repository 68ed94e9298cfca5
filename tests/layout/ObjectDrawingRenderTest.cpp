// Objects drawn as the object classes draw them (attributes selected, pattern fill, shape or
// masked shape, base decorations), compared with golden images: screen decorations (dotted
// frames, merge marks, link badges, handles, placeholders) and the masked two-pass drawing.
#include "ObjectTestSupport.h"
#include "ShapeTestObject.h"
#include "common/GoldenImage.h"
#include "common/TestResourceLibrary.h"
#include "layout/LxPanel.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxImageList.h"
#include "platform/LxRegion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF Black = RGB(0, 0, 0), White = RGB(255, 255, 255), Red = RGB(220, 30, 30), Blue = RGB(30, 60, 210),
                   Green = RGB(20, 150, 60), Yellow = RGB(250, 220, 40), Navy = RGB(20, 20, 120);

using Scene = std::function<void(LxDC&)>;

// Runs a scene on a fresh 32-bit image and returns the pixels. 720 logical units map to 192
// pixels, so a unit is 4/15 of a pixel: an edge at 60 lands on pixel 16, and a 400 by 260 image
// shows 1500 by 975 units. With rasterOps false the same scene has to manage without raster
// operations, which lets a test compare the two ways of drawing.
QImage Render(const QSize& size, const Scene& scene, bool rasterOps, bool stripes)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The page is tiled with cells 11 pixels wide and 29 high, the colour moving on by one per
    // column and per row. Pixel (25, 30) has 25 / 11 = 2 and 30 / 29 = 1, so it takes colour 3.
    // Masked drawing that disturbs the page shows up against several colours instead of plain
    // white.
    if (stripes) {
        const COLORREF colours[] = {RGB(230, 80, 80), RGB(80, 200, 100), RGB(90, 90, 230), RGB(240, 240, 90), White};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, LxColor::ToQRgb(colours[(x / 11 + y / 29) % 5]));
    }
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetRasterOpsAllowed(rasterOps);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(192, 192);  // 200 %
    // The page colours.
    dc.SetTextColor(Black);
    dc.SetBkColor(White);
    scene(dc);
    return image;
}

// Fixture that owns the shapes of a scene and lends its handle images to the drawing code for the
// length of one test. Shapes point at merge fields owned by the base fixture's link; as members of
// the derived class they are destroyed before it.
class ObjectDrawing : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(m_resources.Loaded());
        ASSERT_TRUE(LoadHandleImageList(m_handles));
        // The drawing code is given a pointer to a fixture member, so TearDown has to withdraw it
        // before the fixture goes away.
        SetHandleImageList(&m_handles);
    }
    void TearDown() override
    {
        SetHandleImageList(nullptr);
        ObjectTest::TearDown();
    }

    // Appends a shape and returns a reference for further settings. The shapes are held by
    // unique_ptr, so a reference stays valid when later calls make the vector grow. The order of
    // the calls is the drawing order.
    ShapeObj& Add(const RECT& rect, bool ellipse, UINT brushStyle, uint32_t hatch, COLORREF brush, LOGPEN pen,
                  int rop = R2_COPYPEN)
    {
        m_objects.push_back(std::make_unique<ShapeObj>(rect, ellipse));
        ShapeObj& obj = *m_objects.back();
        // The fill kind is derived from the brush style, so a shape cannot be set up here with the
        // two disagreeing.
        obj.SetBrush(LOGBRUSH{brushStyle, brush, hatch}, CLxObj::FillKindForBrushStyle(brushStyle));
        obj.m_pen = pen;
        obj.m_clrBack = White;
        obj.m_nRop2 = rop;
        return obj;
    }

    TestResourceLibrary m_resources;
    LxImageList m_handles;
    std::vector<std::unique_ptr<ShapeObj>> m_objects;
};

TEST_F(ObjectDrawing, ScreenDecorationsMatchTheirGoldenImage)
{
    const LOGPEN thin{PS_SOLID, {5, 5}, Navy}, wide{PS_INSIDEFRAME, {30, 30}, Blue};
    Add(RECT(60, 60, 420, 300), false, BS_SOLID, 0, Yellow, thin);
    // The shapes from here on cover the merge mark alone, a badge alone with the one-digit number
    // 7, and both together with the three-digit number 123, where the wider badge has to make room
    // for the mark.
    ShapeObj& merged = Add(RECT(480, 60, 900, 300), true, BS_HATCHED, HS_DIAGCROSS, Green, wide);
    merged.m_pMergeField = m_link.GetMergeField(0);
    ShapeObj& parent = Add(RECT(960, 60, 1380, 300), false, BS_PATTERN, 14, Red, thin);
    parent.m_nLinkStatus = LxLink::Parent;
    parent.m_nLinkID = 7;
    ShapeObj& child = Add(RECT(60, 360, 600, 600), false, BS_PATTERN, 20, Blue, wide);
    child.m_nLinkStatus = LxLink::Child;
    child.m_nLinkID = 123;
    child.m_pMergeField = m_link.GetMergeField(1);
    // Inverted drawing and a pattern brush of the first cells.
    Add(RECT(660, 360, 960, 600), true, BS_SOLID, 0, Green, LOGPEN{PS_SOLID, {15, 15}, Red}, R2_NOTCOPYPEN);
    Add(RECT(1020, 360, 1380, 600), false, BS_PATTERN, 1, Blue, thin);
    ShapeObj& placeholder = Add(RECT(60, 660, 600, 900), false, BS_NULL, 0, Black, LOGPEN{PS_NULL, {0, 0}, 0});
    ShapeObj& selected = Add(RECT(700, 700, 1300, 860), false, BS_SOLID, 0, RGB(200, 200, 255), thin);

    const QImage image = Render(QSize(400, 260), [&](LxDC& dc) {
        for (auto& obj : m_objects) {
            // The empty shape is drawn through the placeholder path instead of Draw, but in its
            // turn within the same loop.
            if (obj.get() == &placeholder) {
                obj->DrawPlaceholder(&dc, 564);
                continue;
            }
            obj->Draw(&dc, LxDraw::DottedFrame | LxDraw::MergeMark | LxDraw::LinkBadge);
        }
        // The halftone frame uses the same rectangle as the selected shape. Frame and handles come
        // after the loop so that no shape covers them.
        DrawHalftoneFrame(&dc, RECT(700, 700, 1300, 860), TRUE);
        selected.DrawHandles(&dc, 1);
    }, true, false);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("object_decorations"),
                                     {16, 0.003}));
}

TEST_F(ObjectDrawing, PrintingStopsAfterTheDottedFrame)
{
    ShapeObj& obj = Add(RECT(60, 60, 420, 300), false, BS_NULL, 0, Black, LOGPEN{PS_NULL, {0, 0}, 0});
    obj.m_pMergeField = m_link.GetMergeField(0);
    obj.m_nLinkStatus = LxLink::Parent;
    obj.m_nLinkID = 3;
    const DWORD all = LxDraw::MergeMark | LxDraw::LinkBadge;
    const QImage decorated = Render(QSize(64, 48), [&](LxDC& dc) { obj.Draw(&dc, all); }, true, false);
    // The merge mark and link badge are still requested here; NoDecorations has to override them
    // while leaving the dotted frame, so the result must equal the image drawn with DottedFrame
    // alone.
    const QImage framed = Render(QSize(64, 48), [&](LxDC& dc) { obj.Draw(&dc, all | LxDraw::DottedFrame | LxDraw::NoDecorations); },
                                 true, false);
    const QImage frameOnly = Render(QSize(64, 48), [&](LxDC& dc) { obj.Draw(&dc, LxDraw::DottedFrame); }, true, false);
    EXPECT_EQ(framed, frameOnly);
    EXPECT_NE(decorated, frameOnly);
    // Dots on the frame's top edge: every other pixel.
    EXPECT_EQ(frameOnly.pixel(18, 16), qRgb(0, 0, 0));
    // The object's top left corner (60, 60) maps to pixel (16, 16), so row 16 is the top edge and
    // both sampled pixels lie on it. Even columns are black and odd ones keep the page's white.
    EXPECT_EQ(frameOnly.pixel(19, 16), qRgb(255, 255, 255));
}

TEST_F(ObjectDrawing, LinkBadgesGrowForThreeDigitsAndStandLeftOfTheMergeMark)
{
    // The sizes are device pixels: 99 still fits the 16-pixel badge and 100 needs 24. A markWidth
    // above zero stands for a merge mark already at the right edge, which pushes the badge left by
    // that much.
    struct Case {
        int status, id, markWidth;
        int width;
        COLORREF colour;
    };
    const Case cases[] = {
        {LxLink::Parent, 99, 0, 16, RGB(255, 0, 0)},
        {LxLink::Child, 100, 0, 24, RGB(0, 0, 255)},
        {LxLink::ParentChild, 5, 13, 16, RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        // Object right edge at device 100, top at 10.
        RECT badge = DrawLinkBadge(&dc, RECT(75, 75, 750, 375), c.status, c.id, c.markWidth);
        // The badge rectangle comes back in logical units and is converted so that the checks can
        // count pixels.
        dc.LPtoDP(badge);
        EXPECT_EQ(badge.Width(), c.width);
        EXPECT_EQ(badge.Height(), 16);
        // A quarter of its height below the top, then moved up and left by as much.
        EXPECT_EQ(badge.top, 10);
        // The quarter height is 16 / 4 = 4. Without a mark the right edge is 100 - 4 = 96, with a
        // 13-pixel mark it is 83. The top goes down 4 and up 4 again, which leaves it at 10.
        EXPECT_EQ(badge.right, 100 - c.markWidth - 4);
        EXPECT_EQ(image.pixel(badge.left + 1, badge.top + 1), LxColor::ToQRgb(c.colour));
        // This pixel lies outside the returned rectangle, to the lower right: the shadow is not
        // counted in the badge's size.
        EXPECT_EQ(image.pixel(badge.right + 2, badge.bottom + 2), qRgb(128, 128, 128)) << "shadow";
    }
}

TEST_F(ObjectDrawing, PlaceholdersAreForTheScreenOnly)
{
    ShapeObj obj(RECT(8, 8, 56, 40), false);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(12, 34, 56));
    const QImage untouched = image;
    {
        // Each half has a device context of its own, so the printing flag set here does not carry
        // over to the screen case below.
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetPrinting(true);
        obj.DrawPlaceholder(&dc, 564);
    }
    EXPECT_EQ(image, untouched);
    {
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetBkColor(RGB(255, 255, 255));
        obj.DrawPlaceholder(&dc, 0);
    }
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255)) << "filled with the background colour";
    // A two-pixel halftone frame on the rect's edge: black and white alternate along it.
    for (int y : {8, 9, 38, 39}) {
        // Exclusive-or on neighbours gives full white when they are exact opposites. The check
        // does not fix which of the two is black, so the phase of the halftone is left open. Rows
        // 38 and 39 are the last inside the rectangle, whose bottom edge 40 is exclusive.
        EXPECT_EQ(image.pixel(20, y) ^ image.pixel(21, y), 0x00FFFFFFu) << y;
        EXPECT_EQ(qGray(image.pixel(20, y)) + qGray(image.pixel(21, y)), 255) << y;
    }
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));
    // Column 7 is just left of the rectangle and must keep the colour the image was filled with.
    EXPECT_EQ(image.pixel(7, 20), qRgb(12, 34, 56));
}

// Objects in the masked drawing modes over a coloured page: filled shapes, pattern cells and
// hatches, and a frame of tiled cells.
void MaskedScene(LxDC& dc, std::vector<std::unique_ptr<ShapeObj>>& objects, DWORD flags)
{
    dc.SetTextColor(Navy);
    dc.SetBkColor(White);
    for (auto& obj : objects)
        obj->Draw(&dc, flags);
    // A border of masked cells, as frames draw theirs.
    static const QImage cell = [] {
        // The cell's pixels are 0 on the top row, the left column and both diagonals, and 1
        // elsewhere. It is static, so the renders of this scene share one copy.
        QImage c = LxBitmap::CreateMono(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                c.setPixel(x, y, (x == y || x == 7 - y || x == 0 || y == 0) ? 0 : 1);
        return c;
    }();
    CLxGdi gdi;
    ShapeObj frame(RECT(0, 0, 10, 10), false);
    // The cells are drawn between Select and Restore, which take their drawing mode from a
    // throwaway shape; its own rectangle is not drawn.
    gdi.Select(&dc, &frame, flags);
    dc.SetTextColor(Green);
    // The cells are placed in device pixels, so the mapping is switched to one unit per pixel and
    // its origins cleared. RestoreDC brings the scaled mapping back before gdi.Restore undoes the
    // selection, keeping the two pairs properly nested.
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    // The strip starts at pixel row 236, below the lowest shape, whose bottom edge 840 maps to
    // 224. Its 388 by 20 pixels are not whole multiples of the 8-pixel cell, so the tiling also
    // has to cut cells at the edges.
    gdi.TileBlitMasked(&dc, 4, 236, 388, 20, cell, 0, 0, 8, 8);
    gdi.BlitMasked(&dc, 386, 4, 8, 8, cell, 0, 0);
    dc.RestoreDC(-1);
    gdi.Restore(&dc);
}

TEST_F(ObjectDrawing, MaskedTwoPassDrawingMatchesItsGoldenImageAndEveryTarget)
{
    const LOGPEN pen{PS_SOLID, {15, 15}, Black};
    Add(RECT(60, 60, 420, 300), false, BS_SOLID, 0, Red, pen, R2_MASKPEN);
    // A pen of width 0 is one pixel wide whatever the scale, which keeps the dashes a hairline at
    // 200 %.
    Add(RECT(480, 60, 900, 300), true, BS_HATCHED, HS_BDIAGONAL, Blue, LOGPEN{PS_DASH, {0, 0}, Black}, R2_MASKPEN);
    Add(RECT(960, 60, 1380, 300), false, BS_PATTERN, 1, Black, LOGPEN{PS_NULL, {0, 0}, 0}, R2_MASKPEN);
    // Without a pen: a lone first pass of an inverted outline would lighten the object's own
    // pattern, which only raster targets can show.
    Add(RECT(60, 360, 600, 600), false, BS_PATTERN, 13, Black, LOGPEN{PS_NULL, {0, 0}, 0}, R2_NOTMASKPEN);
    Add(RECT(660, 360, 1380, 600), true, BS_SOLID, 0, Green, LOGPEN{PS_INSIDEFRAME, {40, 40}, Black}, R2_NOTMASKPEN);
    // Plain copy mode among the masked ones, so the scene also shows an ordinary pattern fill
    // under the same flags.
    Add(RECT(60, 660, 1380, 840), false, BS_PATTERN, 4, Black, pen, R2_COPYPEN);

    for (DWORD flags : {DWORD(0x40), DWORD(0x140)}) {
        SCOPED_TRACE(flags);
        // This one flag decides the background, striped or white, as well as the golden image to
        // compare with, so the three must change together.
        const bool bothPasses = !(flags & LxDraw::MaskSecondPass);
        const Scene scene = [&](LxDC& dc) { MaskedScene(dc, m_objects, flags); };
        // Both passes work over any page; a first pass alone is drawn as it looks on white paper.
        const QImage raster = Render(QSize(400, 260), scene, true, bothPasses);
        const QString name = bothPasses ? QStringLiteral("object_masked") : QStringLiteral("object_masked_first");
        EXPECT_TRUE(GoldenImage::Matches(raster, QStringLiteral(CARDENO_TEST_DATA), name, {2, 0.001}));
        // The scene is drawn again without raster operations and compared with the raster result
        // just made, not with a stored image: both kinds of target have to look alike.
        const QImage once = Render(QSize(400, 260), scene, false, bothPasses);
        EXPECT_TRUE(GoldenImage::Similar(once, raster, name + QStringLiteral("-once"), {}));
    }
}

}  // namespace
