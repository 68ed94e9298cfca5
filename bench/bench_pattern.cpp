// Background patterns: a text pattern over a 62 x 29 mm label at printer resolution, against
// QPainter filling the same glyph outlines at the same places.
#include "decor/UserPatternObj.h"

#include "platform/LxDC.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPatternDpi = 300;
// 62 x 29 mm in 1/720 inch.
const RECT kPatternLabel(0, 0, 1757, 822);

QImage PatternLabelImage()
{
    QImage image(kPatternLabel.Width() * kPatternDpi / 720, kPatternLabel.Height() * kPatternDpi / 720,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void PatternBenchSetUp(CUserPatternObj& pattern)
{
    // 6-point Liberation Sans.
    pattern.fontInfo.SetFaceName(u"Liberation Sans");
    pattern.fontInfo.SetSize(120);
    pattern.fontInfo.Resolve();
    pattern.fontInfo.textColor = 0;
    pattern.angle = 30;
    pattern.colorDepth = 100;
    pattern.SetText(QStringLiteral("Cardeno"), 0);
}

void BM_TextPattern(benchmark::State& state)
{
    CUserPatternObj pattern(kPatternLabel);
    PatternBenchSetUp(pattern);
    QImage image = PatternLabelImage();
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, kPatternDpi, kPatternDpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kPatternDpi, kPatternDpi);
        pattern.Draw(&dc, 0x8000 | LxDraw::NoDecorations);
    }
    benchmark::DoNotOptimize(image.constBits());
    state.counters["tiles"] = double(pattern.TextTiles().origins.size());
}

// QPainter alone: the same text as one path, filled at every tile of the pattern's grid, turned
// as the pattern turns it.
void BM_TextPatternQPainter(benchmark::State& state)
{
    CUserPatternObj pattern(kPatternLabel);
    PatternBenchSetUp(pattern);
    pattern.MeasureRun();
    const CUserPatternObj::TileGrid grid = pattern.TextTiles();
    POINT from{}, to{};
    pattern.TextGuidePoints(from, to);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(120 * kPatternDpi / 720);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("Cardeno"));
    const double scale = kPatternDpi / 720.0;
    QImage image = PatternLabelImage();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const POINT& o : grid.origins) {
            painter.save();
            painter.translate((from.x + o.x) * scale, (from.y + o.y) * scale);
            painter.rotate(-pattern.angle);
            painter.drawPath(text);
            painter.restore();
        }
    }
    benchmark::DoNotOptimize(image.constBits());
    state.counters["tiles"] = double(grid.origins.size());
}

}  // namespace

BENCHMARK(BM_TextPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPatternQPainter)->Unit(benchmark::kMillisecond);
