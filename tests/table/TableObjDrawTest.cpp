// Drawing a table: one-pixel device borders shared by neighbouring cells, guide lines for a
// table without pen on screen only, pattern cells, and the contents inside.
#include "TableTestSupport.h"

#include "platform/LxColor.h"
#include "platform/LxDC.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr COLORREF kTableWhite = 0xFFFFFF;

// The table drawn 1:1 at 96 dots per inch on a page of the given colour.
QImage DrawTable(CTableObj& table, DWORD flags, COLORREF page = kTableWhite, bool printing = false)
{
    QImage image(QSize(120, 120), QImage::Format_RGB32);
    image.fill(LxColor::ToQRgb(page));
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetPrinting(printing);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    dc.SetTextColor(0);
    dc.SetBkColor(page);
    table.Draw(&dc, flags);
    return image;
}

COLORREF At(const QImage& image, int x, int y)
{
    return LxColor::FromQRgb(image.pixel(x, y));
}

// The x positions in row y whose pixel differs from the page.
std::vector<int> MarkedColumns(const QImage& image, int y, COLORREF page)
{
    std::vector<int> out;
    for (int x = 0; x < image.width(); ++x) {
        if (At(image, x, y) != page)
            out.push_back(x);
    }
    return out;
}

}  // namespace

using TableDraw = ObjectTest;

TEST_F(TableDraw, BordersAreOnePixelLinesSharedByNeighbours)
{
    // Two columns of 375 units (50 pixels) and a black pen of no width.
    TablePtr t = MakeGridTable({0, 375, 750}, {0, 375});
    t->m_pen = LOGPEN{PS_SOLID, {0, 0}, 0};
    const QImage image = DrawTable(*t, LxDraw::NoDecorations);
    EXPECT_EQ(MarkedColumns(image, 25, kTableWhite), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(At(image, 0, 25), COLORREF(0));
    EXPECT_EQ(At(image, 25, 0), COLORREF(0));
    EXPECT_EQ(At(image, 25, 50), COLORREF(0));
    EXPECT_EQ(At(image, 25, 25), kTableWhite);

    // A pen 5 units wide is still one device pixel at this scale.
    t->m_pen.lopnWidth.x = 5;
    t->Relayout(0);
    const QImage wide = DrawTable(*t, LxDraw::NoDecorations);
    EXPECT_EQ(MarkedColumns(wide, 25, kTableWhite).size(), 3u);
}

TEST_F(TableDraw, NoPenShowsGuidesOnScreenOnly)
{
    struct Case {
        const char* name;
        COLORREF page;
        bool printing;
        DWORD flags;
        COLORREF border;
    };
    const Case cases[] = {
        {"screen", kTableWhite, false, 0, 0xC0C0C0},
        {"screen over a grey page", 0xC0C0C0, false, 0, 0x808080},
        {"printed", kTableWhite, true, LxDraw::NoDecorations, kTableWhite},
        {"screen, only unexported parts", kTableWhite, false, 0x10000, kTableWhite},
    };
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable({0, 375, 750}, {0, 375});
        t->m_pen = LOGPEN{PS_NULL, {0, 0}, 0};
        const QImage image = DrawTable(*t, c.flags, c.page, c.printing);
        EXPECT_EQ(At(image, 50, 25), c.border) << c.name;
        EXPECT_EQ(At(image, 25, 25), c.page) << c.name;
    }
}

TEST_F(TableDraw, PatternCellsFillOnlyTheirCell)
{
    TablePtr t = MakeGridTable({0, 375, 750}, {0, 375});
    t->m_pen = LOGPEN{PS_NULL, {0, 0}, 0};
    // Pattern cell 4 is a checkerboard of the brush and background colours.
    t->GetCellAt(1, 1)->m_brush = LOGBRUSH{BS_PATTERN, 0x0000FF, 4};
    t->GetCellAt(1, 1)->m_clrBack = 0x00FF00;
    // A solid brush paints nothing.
    t->GetCellAt(2, 1)->m_brush = LOGBRUSH{BS_SOLID, 0x0000FF, 0};
    const QImage image = DrawTable(*t, LxDraw::NoDecorations, kTableWhite, true);
    int red = 0, green = 0;
    for (int y = 1; y < 50; ++y) {
        for (int x = 1; x < 50; ++x) {
            red += At(image, x, y) == 0x0000FF;
            green += At(image, x, y) == 0x00FF00;
        }
    }
    EXPECT_EQ(red, 1201);
    EXPECT_EQ(green, 1200);
    for (int y = 1; y < 50; ++y) {
        for (int x = 52; x < 100; ++x)
            ASSERT_EQ(At(image, x, y), kTableWhite) << x << "," << y;
    }
}
