// Drawing through LxDC: a page of 200 layout-like objects repainted into an image at several
// zooms, and a pattern fill of a large label at printer resolution.
#include "platform/LxBitmap.h"
#include "platform/LxDC.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

// An A4 page in layout units (1/720 inch).
constexpr int PageWidth = 5953, PageHeight = 8419;

QImage PatternCell()
{
    QImage cell = LxBitmap::CreateMono(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell.setPixel(x, y, ((x + 2 * y) % 5) ? 1 : 0);
    return cell;
}

struct Object {
    int kind;
    LxRect rect;
    LOGPEN pen;
    LOGBRUSH brush;
    COLORREF background;
};

std::vector<Object> MakePage()
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> x(0, PageWidth - 900), y(0, PageHeight - 700), w(200, 900), h(150, 700),
        colour(0, 0xFFFFFF), hatch(0, 5);
    std::vector<Object> objects;
    for (int i = 0; i < 200; ++i) {
        Object o;
        o.kind = i % 5;
        const int left = x(rng), top = y(rng);
        o.rect = LxRect(left, top, left + w(rng), top + h(rng));
        o.pen.lopnStyle = i % 3 == 0 ? PS_SOLID : PS_INSIDEFRAME;
        o.pen.lopnWidth = LxPoint(i % 4 == 0 ? 30 : 5, 0);
        o.pen.lopnColor = COLORREF(colour(rng));
        o.brush.lbStyle = o.kind == 1 ? BS_HATCHED : BS_SOLID;
        o.brush.lbColor = COLORREF(colour(rng));
        o.brush.lbHatch = uint32_t(hatch(rng));
        o.background = COLORREF(colour(rng));
        objects.push_back(o);
    }
    return objects;
}

// Draws the page as the document's drawing loop does: every object selects its attributes,
// draws and restores them.
void DrawPage(LxDC& dc, const std::vector<Object>& objects, const QImage& cell)
{
    dc.FillSolidRect(LxRect(0, 0, PageWidth, PageHeight), RGB(255, 255, 255));
    for (const Object& o : objects) {
        const COLORREF text = dc.SetTextColor(o.brush.lbColor);
        const COLORREF bk = dc.SetBkColor(o.background);
        const LxPen pen = dc.SelectPen(LxPen(o.pen));
        const LxBrush brush = dc.SelectBrush(o.kind == 2 ? LxBrush::Pattern(cell) : LxBrush(o.brush));
        switch (o.kind) {
        case 0:
        case 1:
        case 2:
            dc.Rectangle(o.rect);
            break;
        case 3:
            dc.Ellipse(o.rect);
            break;
        default:
            dc.RoundRect(o.rect, 120, 120);
            break;
        }
        dc.SelectPen(pen);
        dc.SelectBrush(brush);
        dc.SetTextColor(text);
        dc.SetBkColor(bk);
    }
}

void BM_PageRepaint(benchmark::State& state)
{
    const int zoom = int(state.range(0));  // per cent
    const int dpi = 96 * zoom / 100;
    QImage image(PageWidth * dpi / 720 + 1, PageHeight * dpi / 720 + 1, QImage::Format_RGB32);
    const std::vector<Object> objects = MakePage();
    const QImage cell = PatternCell();
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        DrawPage(dc, objects, cell);
    }
    state.counters["pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_PageRepaint)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// A 100 x 60 mm label filled with a pattern brush at 600 dpi.
void BM_PatternBrush600dpi(benchmark::State& state)
{
    QImage image(2362, 1417, QImage::Format_RGB32);
    const QImage cell = PatternCell();
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, 600, 600);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(600, 600);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        dc.FillRect(LxRect(0, 0, 2835, 1701), LxBrush::Pattern(cell));
    }
}
BENCHMARK(BM_PatternBrush600dpi)->Unit(benchmark::kMillisecond);

// The same fill as pattern cells are tiled: 16-pixel cells stretched to 27 x 27 device pixels,
// one transfer per tile, in device units.
void BM_PatternTiles600dpi(benchmark::State& state)
{
    QImage image(2362, 1417, QImage::Format_RGB32);
    QImage cell = LxBitmap::CreateMono(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            cell.setPixel(x, y, ((x + 2 * y) % 5) ? 1 : 0);
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, 600, 600);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        for (int y = 0; y < image.height(); y += 27)
            for (int x = 0; x < image.width(); x += 27)
                dc.StretchBlt(x, y, 27, 27, cell, 0, 0, 16, 16, SRCCOPY);
    }
}
BENCHMARK(BM_PatternTiles600dpi)->Unit(benchmark::kMillisecond);

}  // namespace
