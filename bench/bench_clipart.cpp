// Clip art as the clip-art object draws it: 1,000 items of the outline artwork at varying
// sizes through the outline list's coloured drawing (loaded per device rectangle, cached per
// size and angle), against raw QPainter::drawPolygon filling the same polygons.
#include "graphics/OutlineList.h"
#include "platform/LxDC.h"
#include "platform/LxOutlineArt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// An 8 x 10 inch page in layout units, at 96 dpi.
constexpr int PageWidth = 5760, PageHeight = 7200, Dpi = 96;

struct Item {
    int category, item;
    RECT rect;
    COLORREF a, b;
};

std::vector<Item> MakePage()
{
    const std::pair<int, int> kinds[] = {{207, 1}, {207, 2}, {207, 3}, {206, 1}, {216, 1}, {216, 2},
                                         {205, 1}, {205, 2}, {205, 4}, {205, 5}, {205, 6}};
    std::mt19937 rng(52);
    std::uniform_int_distribution<int> kind(0, std::size(kinds) - 1), size(4, 20), x(0, PageWidth - 1500),
        y(0, PageHeight - 1500), colour(0, 0xFFFFFF);
    std::vector<Item> items;
    for (int i = 0; i < 1000; ++i) {
        const auto [category, item] = kinds[kind(rng)];
        // Sizes in steps of 72 units (about 10 pixels), so that the caches see repeats.
        const int w = size(rng) * 72, h = size(rng) * 72, left = x(rng), top = y(rng);
        items.push_back({category, item, RECT(left, top, left + w, top + h), COLORREF(colour(rng)), 0xFFFFFF});
    }
    return items;
}

QImage PageImage()
{
    return QImage(PageWidth * Dpi / 720, PageHeight * Dpi / 720, QImage::Format_RGB32);
}

void BM_ClipArtItems(benchmark::State& state)
{
    const auto items = MakePage();
    QImage image = PageImage();
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, Dpi, Dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(Dpi, Dpi);
        for (const Item& it : items) {
            COutlineList list(it.category);
            list.DrawColored(&dc, it.item, 0, 0, it.a, it.b, it.rect);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ClipArtItems)->Unit(benchmark::kMillisecond);

// Only the loading: what the outline list adds before any pixel is drawn.
void BM_ClipArtLoading(benchmark::State& state)
{
    const auto items = MakePage();
    for (auto _ : state) {
        for (const Item& it : items) {
            COutlineList list(it.category);
            RECT device(it.rect.left * Dpi / 720, it.rect.top * Dpi / 720, it.rect.right * Dpi / 720,
                        it.rect.bottom * Dpi / 720);
            benchmark::DoNotOptimize(list.Load(it.item, device, 0));
        }
    }
}
BENCHMARK(BM_ClipArtLoading)->Unit(benchmark::kMillisecond);

// The same shapes, scaled once outside the loop, filled by QPainter in device pixels with
// the same colours and one-pixel outlines.
void BM_QPainterPolygons(benchmark::State& state)
{
    struct Shape {
        QPainterPath path;
        QColor colour;
    };
    std::vector<Shape> shapes;
    for (const Item& it : MakePage()) {
        RECT device(it.rect.left * Dpi / 720, it.rect.top * Dpi / 720, it.rect.right * Dpi / 720,
                    it.rect.bottom * Dpi / 720);
        LxOutlineItemRecord* record = LxOutlineArt_GetItem(it.category, it.item, &device, 0);
        if (!record)
            continue;
        for (int s = 0; s < record->shapeCount; ++s) {
            const LxOutlineShapeRecord* shape = record->shapes[s];
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            const POINT* pt = shape->points;
            for (int p = 0; p < shape->polygonCount; ++p) {
                QPolygon polygon;
                for (int i = 0; i < shape->pointCounts[p]; ++i, ++pt)
                    polygon << QPoint(pt->x, pt->y);
                path.addPolygon(polygon);
                path.closeSubpath();
            }
            const COLORREF c = shape->color == 0 ? it.a : it.b;
            shapes.push_back({path, QColor(GetRValue(c), GetGValue(c), GetBValue(c))});
        }
        LxOutlineArt_FreeItem(record);
    }
    QImage image = PageImage();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const Shape& s : shapes) {
            painter.setPen(QPen(s.colour, 0));
            painter.setBrush(s.colour);
            painter.drawPath(s.path);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterPolygons)->Unit(benchmark::kMillisecond);

}  // namespace
