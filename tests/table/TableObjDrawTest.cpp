// Drawing a table: one-pixel device borders shared by neighbouring cells, guide lines for a
// table without pen on screen only, pattern cells, and the contents inside; borders gathered
// into bands and painted once, in the pixels of the lines they stand for.
#include "TableTestSupport.h"

#include "graphics/BitmapObj.h"
#include "graphics/PreparedImage.h"
#include "platform/DibHelpers.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"

#include "common/CountingPageDevice.h"
#include "common/GoldenImage.h"
#include "common/LayoutFileObject.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <set>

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

// Two tables side by side, drawn at `dpi` on a page of the given colour: a 3 x 3 one with a
// pen 5 units wide, a cell over two columns, one over two rows and two pattern cells; and one
// without pen.
QImage DrawTablePair(int dpi, COLORREF page, bool printing)
{
    const int side = 1440;  // two inches
    QImage image(QSize(side * dpi / 720, side * dpi / 1440), QImage::Format_RGB32);
    image.fill(LxColor::ToQRgb(page));
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    dc.SetPrinting(printing);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    dc.SetTextColor(0);
    dc.SetBkColor(page);
    const DWORD flags = printing ? DWORD(LxDraw::NoDecorations) : 0u;

    TablePtr ruled = MakeGridTable({40, 240, 440, 640}, {40, 240, 440, 640}, 5);
    ruled->m_pen = LOGPEN{PS_SOLID, {5, 0}, 0x000080};
    ruled->GetCellAt(1, 1)->m_nColumnSpan = 2;
    ruled->GetCellAt(3, 2)->m_nRowSpan = 2;
    ruled->BuildCells();
    ruled->GetCellAt(1, 2)->m_brush = LOGBRUSH{BS_PATTERN, 0x0000FF, 4};
    ruled->GetCellAt(1, 2)->m_clrBack = 0x00FF00;
    ruled->GetCellAt(3, 2)->m_brush = LOGBRUSH{BS_PATTERN, 0x000000, 2};
    ruled->GetCellAt(3, 2)->m_clrBack = 0xFFFFFF;
    ruled->Relayout(0);
    ruled->Draw(&dc, flags);

    TablePtr bare = MakeGridTable({760, 1060, 1360}, {40, 340, 640});
    bare->m_pen = LOGPEN{PS_NULL, {0, 0}, 0};
    bare->Draw(&dc, flags);
    return image;
}

// A white image drawn 1:1 in device pixels with a one-pixel pen of the style, on a
// transparent background, as the table draws its borders.
struct EdgeCanvas {
    QImage image{QSize(90, 70), QImage::Format_RGB32};
    LxDC dc;
    EdgeCanvas(UINT style, COLORREF color) : dc(Make(image))
    {
        dc.SelectPen(LxPen(style, 1, color));
        dc.SetBkMode(TRANSPARENT);
        dc.SetBkColor(0x00FF00);
    }
    static LxDC Make(QImage& image)
    {
        image.fill(Qt::white);
        return LxDC::ForImage(image, 96, 96);
    }
};

// One band of one-pixel lines: `count` lines from `first` on across, each from `from` to `to`.
struct Band {
    bool horizontal;
    int first, count, from, to;
};

// The band drawn as the lines it stands for.
void DrawBandAsLines(LxDC& dc, const Band& b)
{
    for (int k = b.first; k < b.first + b.count; ++k) {
        if (b.horizontal) {
            dc.MoveTo(b.from, k);
            dc.LineTo(b.to, k);
        } else {
            dc.MoveTo(k, b.from);
            dc.LineTo(k, b.to);
        }
    }
}

}  // namespace

using TableDraw = ObjectTest;

TEST_F(TableDraw, EdgeBandsPaintThePixelsOfTheirLinesInEveryStyle)
{
    // Bands both ways, forwards and backwards, starting at every place of a dash pattern, some
    // reaching past the image; they overlap, so a gathered fill must give their union.
    std::vector<Band> bands;
    for (int start = -30; start < -6; start += 5) {
        bands.push_back({true, 3 + (start + 30) / 2, 3, start, 80 + start / 3});
        bands.push_back({false, 40 + (start + 30), 2, 75 + start, start});
    }
    bands.push_back({true, 50, 4, 85, -5});
    bands.push_back({false, 5, 3, 0, 69});
    const TablePtr table = MakeGridTable({0, 100}, {0, 100});
    for (const UINT style : {UINT(PS_SOLID), UINT(PS_DASH), UINT(PS_DOT), UINT(PS_DASHDOT), UINT(PS_DASHDOTDOT),
                             UINT(PS_ALTERNATE), UINT(PS_INSIDEFRAME)}) {
        for (const int rop : {R2_COPYPEN, R2_NOTCOPYPEN, R2_XORPEN}) {
            EdgeCanvas lines(style, 0x000080), edges(style, 0x000080), gathered(style, 0x000080);
            for (EdgeCanvas* c : {&lines, &edges, &gathered})
                c->dc.SetROP2(rop);
            CTableEdgeBands bandsOfTable;
            for (const Band& b : bands) {
                DrawBandAsLines(lines.dc, b);
                table->DrawEdgeLines(&edges.dc, b.horizontal, b.first, b.count, b.from, b.to);
                bandsOfTable.Add(&gathered.dc, b.horizontal, b.first, b.count, b.from, b.to);
            }
            bandsOfTable.Paint(&gathered.dc);
            EXPECT_EQ(edges.image, lines.image) << "style " << style << ", drawing mode " << rop;
            // Overlapping lines of a drawing mode that gives one colour paint as their union.
            if (rop != R2_XORPEN) {
                EXPECT_EQ(gathered.image, lines.image) << "style " << style << ", drawing mode " << rop;
            }
        }
    }
}

TEST_F(TableDraw, GatheredEdgesArePaintedBeforeWhatIsPaintedOverThem)
{
    EdgeCanvas canvas(PS_SOLID, 0x000080);
    CTableEdgeBands bands;
    bands.Add(&canvas.dc, true, 10, 5, 0, 90);  // rows 10-14
    const LxRect cover(20, 0, 40, 70);
    bands.PaintUnder(&canvas.dc, cover);
    canvas.dc.FillSolidRect(cover, 0x00FF00);
    bands.Add(&canvas.dc, false, 30, 3, 0, 70);  // columns 30-32, over the cover
    bands.Paint(&canvas.dc);
    EXPECT_EQ(At(canvas.image, 25, 12), COLORREF(0x00FF00));  // the band under the cover
    EXPECT_EQ(At(canvas.image, 10, 12), COLORREF(0x000080));  // the band beside it
    EXPECT_EQ(At(canvas.image, 31, 40), COLORREF(0x000080));  // the band over it
    EXPECT_EQ(At(canvas.image, 25, 40), COLORREF(0x00FF00));
    EXPECT_EQ(At(canvas.image, 60, 40), COLORREF(0xFFFFFF));
}

TEST_F(TableDraw, HugePensOnEveryCellPaintThePageOnce)
{
    // An older layout of a 100 x 100 table turned 40 degrees, whose pen is 65,536 units wide:
    // every one of its 40,000 cell edges covers the whole page.
    CLxDoc doc;
    CTableObj* table =
        OpenLayoutFileObject<CTableObj>(doc, QStringLiteral(CARDENO_TEST_DATA "/wide_pens_turned.lbl"), m_dir);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_cells.size(), 10000u);
    ASSERT_EQ(table->m_pen.lopnWidth.x, 65536);

    // A 2 x 1 inch page at 300 dots per inch: 600 x 300 pixels.
    const PaintCounts printed = PrintCounted(*table, QSizeF(144, 72), 300);
    EXPECT_LE(printed.inkCalls, 2);
    EXPECT_LE(printed.area, 600.0 * 300.0);

    const QImage image = DrawTable(*table, LxDraw::NoDecorations);
    for (const QPoint p : {QPoint(5, 5), QPoint(119, 119), QPoint(60, 60)})
        EXPECT_EQ(At(image, p.x(), p.y()), table->m_pen.lopnColor) << p.x() << "," << p.y();
}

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

TEST_F(TableDraw, SpansPatternsAndPensKeepTheirGoldenPictures)
{
    struct Case {
        const char* golden;
        int dpi;
        COLORREF page;
        bool printing;
    };
    // On screen over a grey page the table without pen shows grey guides; printed, none.
    const Case cases[] = {
        {"table_96dpi_screen", 96, 0xC0C0C0, false},
        {"table_300dpi_screen", 300, 0xC0C0C0, false},
        {"table_300dpi_print", 300, kTableWhite, true},
    };
    for (const Case& c : cases) {
        const QImage image = DrawTablePair(c.dpi, c.page, c.printing);
        EXPECT_TRUE(
            GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(c.golden), {8, 0.002}))
            << c.golden;
        // A guide of the bare table: its middle column line, halfway down.
        const int x = (1060 * c.dpi + 360) / 720;
        const int y = 340 * c.dpi / 720 / 2 + 40 * c.dpi / 720;
        EXPECT_EQ(At(image, x, y), c.printing ? kTableWhite : COLORREF(0x808080)) << c.golden;
    }
}

TEST_F(TableDraw, AWidePenDrawsOnlyWhatMeetsThePage)
{
    // A 1 x 1 table whose pen (40 pixels at 96 dpi) reaches past a small page on every side,
    // drawn there and on a page large enough for all of it: the small page shows the same
    // pixels, dashes in the same places, for every style.
    const auto draw = [](const TablePtr& t, QSize size, int origin) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(LxColor::ToQRgb(kTableWhite));
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        dc.SetViewportOrg(origin, origin);
        t->Draw(&dc, LxDraw::NoDecorations);
        return image;
    };
    for (const UINT style : {UINT(PS_SOLID), UINT(PS_DASH), UINT(PS_DOT), UINT(PS_DASHDOT), UINT(PS_DASHDOTDOT)}) {
        TablePtr t = MakeGridTable({0, 749}, {0, 374}, 300);
        t->m_pen = LOGPEN{style, {300, 0}, 0x000080};
        const QImage whole = draw(t, QSize(400, 400), 100);
        const QImage part = draw(t, QSize(50, 30), -63);
        EXPECT_EQ(part, whole.copy(163, 163, 50, 30)) << style;
        EXPECT_NE(part, whole.copy(0, 0, 50, 30)) << style;
    }
    // A pen of 2^26 units, thousands of pages wide at 300 dpi, covers the page in its colour.
    TablePtr huge = MakeGridTable({0, 749}, {0, 374}, 0);
    huge->m_pen = LOGPEN{PS_SOLID, {1 << 26, 0}, 0x000080};
    QImage page(QSize(300, 200), QImage::Format_RGB32);
    page.fill(LxColor::ToQRgb(kTableWhite));
    LxDC dc = LxDC::ForImage(page, 300, 300);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(300, 300);
    huge->Draw(&dc, LxDraw::NoDecorations);
    EXPECT_EQ(At(page, 0, 0), COLORREF(0x000080));
    EXPECT_EQ(At(page, 299, 199), COLORREF(0x000080));
    EXPECT_EQ(At(page, 150, 100), COLORREF(0x000080));
}

// A row of cells a few units apart in width, each showing one large picture: printed, the
// picture is read once into a reduced base that every size is made from, not once a size.
TEST_F(TableDraw, OneLargePictureInCellsOfDifferentWidthsIsReadOnceWhenPrinted)
{
    QImage picture(2048, 1024, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 2047, y * 255 / 1023, 128));
    const QByteArray dib = CreateDibFromBitmap(picture).Bytes();
    std::vector<int> columns{0};
    for (int i = 0; i < 12; ++i)
        columns.push_back(columns.back() + 100 + (i % 3) * 8);
    TablePtr table = MakeGridTable(columns, {0, 60});
    for (int column = 1; column <= 12; ++column) {
        auto image = MakeLxObj<CBitmapObj>(RECT(0, 0, 100, 50));
        image->SetImageData(dib);
        table->GetCellAt(column, 1)->SetContent(std::move(image));
    }
    table->Relayout(0);
    std::set<int> widths;
    for (const auto& cell : table->m_cells)
        widths.insert(cell->m_pContent->m_rect.Normalized().Width());
    ASSERT_GE(widths.size(), 3u);

    QImage page(QSize(1024, 64), QImage::Format_RGB32);
    page.fill(Qt::white);
    LxDC dc = LxDC::ForImage(page, 300, 300);
    dc.SetPrinting(true);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(300, 300);
    const qint64 before = LxWorkProbe::Read("CPreparedImage.PicturePixelsRead");
    table->Draw(&dc, DWORD(LxDraw::NoDecorations));
    EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.PicturePixelsRead") - before, 2048 * 1024);
    // Each cell shows the picture: red grows from its left to its right edge.
    for (const auto& cell : table->m_cells) {
        LxRect frame = cell->m_pContent->m_rect.Normalized();
        dc.LPtoDP(frame);
        const int y = (frame.top + frame.bottom) / 2;
        EXPECT_LT(qRed(page.pixel(frame.left + 1, y)), 64) << cell->m_nColumn;
        EXPECT_GT(qRed(page.pixel(frame.right - 2, y)), 192) << cell->m_nColumn;
    }
}
