// Pixel work on a 4000 x 3000 photograph at 24 bits, each beside the nearest Qt operation in
// the same run: quarter-turn rotation, ordered dither and error diffusion to 1 bit, and the
// colour effect and photo enhancement in milliseconds per megapixel.
#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "platform/MonoConversion.h"
#include "resources/CnCommandIds.h"

#include <QGuiApplication>
#include <QImage>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

constexpr int Width = 4000, Height = 3000;

// A photograph-like picture: smooth gradients with some noise, so that dithers and
// histograms have work to do.
const QImage& Photo()
{
    static const QImage image = [] {
        QImage img(Width, Height, QImage::Format_RGB888);
        std::mt19937 rng(7);
        for (int y = 0; y < Height; ++y) {
            uchar* p = img.scanLine(y);
            for (int x = 0; x < Width; ++x, p += 3) {
                const int noise = int(rng() % 24);
                p[0] = uchar((x * 255 / Width + noise) & 0xFF);
                p[1] = uchar((y * 255 / Height + noise) & 0xFF);
                p[2] = uchar(((x + y) * 255 / (Width + Height)) & 0xFF);
            }
        }
        return img;
    }();
    return image;
}

const LxPackedDib& PhotoDib()
{
    static const LxPackedDib dib = CreateDibFromBitmap(Photo());
    return dib;
}

// Both pictures are made before the first timed run.
void Prepare(const benchmark::State&) { PhotoDib(); }

// Seconds per megapixel (shown with an SI prefix: 2.5m is 2.5 ms).
void PerMegapixel(benchmark::State& state)
{
    state.counters["s/MP"] = benchmark::Counter(Width * Height / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}

void BM_RotateDib90(benchmark::State& state)
{
    for (auto _ : state) {
        LxPackedDib input = PhotoDib(); // shares the bytes; the rotation reads them
        benchmark::DoNotOptimize(RotateDib(std::move(input), 1));
    }
}
BENCHMARK(BM_RotateDib90)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_QtTransformed90(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Photo().transformed(QTransform().rotate(90)));
}
BENCHMARK(BM_QtTransformed90)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_MonoOrderedDither(benchmark::State& state)
{
    _MONO_SETTINGS s;
    s.nOperation = MONO_DITHER;
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertDibToMonochrome(PhotoDib(), s));
}
BENCHMARK(BM_MonoOrderedDither)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_QtMonoOrderedDither(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Photo().convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::OrderedDither));
}
BENCHMARK(BM_QtMonoOrderedDither)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_MonoErrorDiffusion(benchmark::State& state)
{
    _MONO_SETTINGS s;
    s.nOperation = MONO_ERRORDIFFUSION;
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertDibToMonochrome(PhotoDib(), s));
}
BENCHMARK(BM_MonoErrorDiffusion)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_QtMonoDiffuseDither(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Photo().convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither));
}
BENCHMARK(BM_QtMonoDiffuseDither)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_ColorEffectSepiaGamma(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LxPackedDib dib(QByteArray(PhotoDib().Bytes().constData(), PhotoDib().Size()));
        state.ResumeTiming();
        ApplyColorEffectToDib(dib, CnCmd::EffectSepia, 1.6, 20);
        benchmark::DoNotOptimize(dib.Data());
    }
    PerMegapixel(state);
}
BENCHMARK(BM_ColorEffectSepiaGamma)->Setup(Prepare)->Unit(benchmark::kMillisecond);

void BM_PhotoEnhancePreset4(benchmark::State& state)
{
    for (auto _ : state) {
        _PHOTO_ENHANCE p;
        InitPhotoEnhanceParams(4, p);
        benchmark::DoNotOptimize(PhotoEnhanceDib(PhotoDib(), p));
    }
    PerMegapixel(state);
}
BENCHMARK(BM_PhotoEnhancePreset4)->Setup(Prepare)->Unit(benchmark::kMillisecond);

}  // namespace
