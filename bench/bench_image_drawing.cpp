// Image objects as a page draws them: 50 pictures of 640 x 480, scaled into their frames,
// turned by 0, 90, 180 and 270 degrees, half of them with a colour key and some trimmed, at
// screen resolution (100 %) and at 600 dpi print resolution; against raw QPainter drawing the
// same turned and keyed images into the same rectangles. The first draw, which prepares each
// object's image, is measured apart.
#include "graphics/BitmapObj.h"
#include "platform/DibHelpers.h"
#include "platform/LxDC.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// A 6 x 6 inch page in layout units.
constexpr int PageSide = 4320;

QByteArray Photo(int seed)
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y, ((x / 40 + y / 40) % 5 == 0) ? qRgb(255, 255, 255)
                                                               : qRgb((x + seed * 13) % 256, (y * 2) % 256, (seed * 40) % 256));
    return CreateDibFromBitmap(image, LxSize(1693, 1270)).Bytes();  // 96 dpi
}

std::vector<std::unique_ptr<CBitmapObj>> MakePage()
{
    std::mt19937 rng(30);
    std::uniform_int_distribution<int> side(500, 1100), x(0, PageSide - 1100), y(0, PageSide - 1100);
    std::vector<std::unique_ptr<CBitmapObj>> objects;
    for (int i = 0; i < 50; ++i) {
        auto obj = std::make_unique<CBitmapObj>(RECT(0, 0, 10, 10));
        obj->SetImageData(Photo(i));
        obj->UpdateOriginalData(FALSE);
        obj->m_rcSource = RECT(0, 0, 640, 480);
        obj->Rotate(90 * (i % 4));
        const int w = side(rng), h = side(rng), left = x(rng), top = y(rng);
        obj->SetFrame(POINT(left, top), POINT(left + w, top + h), 1);
        if (i % 2) {
            obj->m_bTransparent = 1;
            obj->m_clrTransparent = RGB(255, 255, 255);
        }
        if (i % 5 == 0) {
            obj->m_bTrimming = 1;
            const LxSize size = obj->GetImageSize();
            obj->m_rcSource = RECT(size.cx / 8, size.cy / 8, size.cx * 7 / 8, size.cy * 7 / 8);
            obj->SetFrame(POINT(left, top), POINT(left + w, top + h), 1);
        }
        objects.push_back(std::move(obj));
    }
    return objects;
}

QImage PageImage(int dpi)
{
    return QImage(PageSide * dpi / 720, PageSide * dpi / 720, QImage::Format_RGB32);
}

void Draw(QImage& image, int dpi, const std::vector<std::unique_ptr<CBitmapObj>>& objects)
{
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    dc.SetPrinting(dpi > 96);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    for (const auto& obj : objects)
        obj->Draw(&dc, 0);
}

void BM_ImageObjects(benchmark::State& state)
{
    const int dpi = int(state.range(0));
    auto objects = MakePage();
    QImage image = PageImage(dpi);
    Draw(image, dpi, objects);  // prepares the images
    for (auto _ : state) {
        Draw(image, dpi, objects);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ImageObjects)->Arg(96)->Arg(600)->Unit(benchmark::kMillisecond);

// The first draw of new objects: each picture is made into its image.
void BM_ImageObjectsFirstDraw(benchmark::State& state)
{
    const int dpi = int(state.range(0));
    QImage image = PageImage(dpi);
    for (auto _ : state) {
        state.PauseTiming();
        auto objects = MakePage();
        state.ResumeTiming();
        Draw(image, dpi, objects);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ImageObjectsFirstDraw)->Arg(96)->Arg(600)->Unit(benchmark::kMillisecond);

// The same turned and keyed images drawn straight with QPainter into the same device
// rectangles, clipped the same way for the trimmed ones, smoothed when scaled.
void BM_QPainterImages(benchmark::State& state)
{
    const int dpi = int(state.range(0));
    struct Item {
        QImage image;
        QRectF target;
        QRect source;
        QRect clip;
    };
    std::vector<Item> items;
    for (const auto& obj : MakePage()) {
        QImage image = CPreparedImage::FromDib(obj->m_imageData);
        if (obj->m_bTransparent) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                        row[x] = 0;
            }
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        const RECT dest = obj->m_bTrimming ? obj->m_rect : obj->m_rcPlacement;
        const RECT source = obj->m_bTrimming ? obj->m_rcSource : RECT(0, 0, image.width(), image.height());
        auto scale = [dpi](int v) { return v * dpi / 720.0; };
        const QRectF target(scale(dest.left), scale(dest.top), scale(dest.Width()), scale(dest.Height()));
        items.push_back({image, target, QRect(source.left, source.top, source.Width(), source.Height()),
                         target.toAlignedRect()});
    }
    QImage page = PageImage(dpi);
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter painter(&page);
        for (const Item& it : items) {
            painter.setClipRect(it.clip);
            const bool scaled = std::abs(it.target.width() - it.image.width()) > 1 ||
                                std::abs(it.target.height() - it.image.height()) > 1;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
            painter.drawImage(it.target, it.image, it.source);
        }
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_QPainterImages)->Arg(96)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace
