// Face montages: the default face drawn at printer and screen resolution, and, as the floor
// under it, Qt filling the parts' glyph outlines (taken once) in their boxes.
#include "decor/EmbedFont.h"
#include "decor/MontageObj.h"

#include "layout/ProcessValues.h"
#include "platform/LxDC.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kMontageDpi = 300;
// A one-inch square.
const RECT kMontageFrame(0, 0, 720, 720);

QImage MontagePage(int dpi)
{
    QImage image(kMontageFrame.Width() * dpi / 720, kMontageFrame.Height() * dpi / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void DrawMontageInto(QImage& image, int dpi, CMontageObj& montage, DWORD flags)
{
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    montage.Draw(&dc, flags);
}

bool MontageFontsReady(benchmark::State& state)
{
    static const bool installed = [] {
        SetProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        return InstallFaceFonts() != FALSE;
    }();
    if (!installed)
        state.SkipWithError("the face-part fonts are not beside the program");
    return installed;
}

void BM_MontageDefaultFace(benchmark::State& state)
{
    if (!MontageFontsReady(state))
        return;
    CMontageObj montage(kMontageFrame);
    const int dpi = int(state.range(0));
    QImage image = MontagePage(dpi);
    // At printer resolution as a print band draws it, on the screen with the decorations.
    const DWORD flags = dpi == kMontageDpi ? DWORD(LxDraw::NoDecorations) : DWORD(0);
    for (auto _ : state)
        DrawMontageInto(image, dpi, montage, flags);
    benchmark::DoNotOptimize(image.constBits());
}

// The parts' glyph outlines of the default face at 300 dpi, made once, filled by QPainter.
void BM_MontageQtFill(benchmark::State& state)
{
    if (!MontageFontsReady(state))
        return;
    CMontageObj montage(kMontageFrame);
    const LxRect device(0, 0, 300, 300);
    std::vector<QPainterPath> paths;
    for (int part : MontagePaintOrder) {
        const int v = montage.face.partNumbers[part];
        const CMontageObj::PartBox box = montage.GetPartBox(part, device);
        if (v <= 0 || box.width <= 2 || box.height <= 2)
            continue;
        const LxFont font(
            CMontageObj::CreateFacePartFont(MontagePartTable[part].font, box.height * 5 / 4, box.width, 0));
        const WCHAR code = WCHAR(0xF000 + BYTE(MontagePartTable[part].firstGlyph + v - 1));
        WORD glyph = 0;
        font.GetGlyphIndices(&code, 1, &glyph, 1);
        const int advance = 0;
        LxGlyphRun run;
        run.glyphs = &glyph;
        run.advances = &advance;
        run.count = 1;
        paths.push_back(LxTextDraw::RunPath(font, run, QPointF(box.clip.left, box.clip.bottom), 0));
    }
    QImage image = MontagePage(kMontageDpi);
    for (auto _ : state) {
        QPainter painter(&image);
        for (const QPainterPath& path : paths)
            painter.fillPath(path, Qt::black);
    }
    benchmark::DoNotOptimize(image.constBits());
}

}  // namespace

BENCHMARK(BM_MontageDefaultFace)->Arg(kMontageDpi)->Arg(96)->ArgName("dpi")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontageQtFill)->Unit(benchmark::kMicrosecond);
