// Text drawing and fitting.
// Drawing: a 40-character run drawn into a 300 dpi image with each effect, against QPainter
// filling a path built once from the same glyph outlines, in the same run.
// Fitting: one shrink-to-fit of a three-line label whose text is three times too tall,
// against HarfBuzz alone shaping its text once; the layouts made per fit are counted.
#include "RawHarfBuzz.h"

#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"
#include "text/TextObj.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kDpi = 300;
const char* const kFaceFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

CLxFontInfo Font(int size)
{
    CLxFontInfo f;
    f.SetFaceName(u"Liberation Sans");
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = ANSI_CHARSET;
    f.SetSize(size);
    f.Resolve();
    return f;
}

// A one-line text object of 40 characters at 20 points.
std::unique_ptr<CTextObj> FortyCharacters(int effect)
{
    auto t = std::make_unique<CTextObj>(RECT(0, 0, 7200, 400));
    CLxFontInfo font = Font(200);
    font.effect = effect;
    t->fontInfo = font;
    t->SetTextMode(3);
    t->layoutPending = 0;
    t->m_pen.lopnStyle = PS_NULL;
    auto run = std::make_unique<CLxString>(font);
    run->SetString(QStringLiteral("Forty characters of label text, drawn!!!"));
    t->text = run->GetString();
    t->runs.push_back(std::move(run));
    t->length = int(t->text.size());
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

QImage Page() { return QImage(3000, 180, QImage::Format_RGB32); }

void BM_RunDraw(benchmark::State& state)
{
    const int effect = int(state.range(0));
    auto t = FortyCharacters(effect);
    if (t->lineRuns.size() != 1 || t->lineRuns[0]->GetSize() != 40) {
        state.SkipWithError("not one run of 40 characters");
        return;
    }
    CLxString* run = t->lineRuns[0];
    QImage image = Page();
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, kDpi, kDpi);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(kDpi, kDpi);
    for (auto _ : state) {
        run->Draw(&dc, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

void BM_QPainterPathFill(benchmark::State& state)
{
    auto t = FortyCharacters(0);
    const CLxString* run = t->lineRuns[0];
    const LxFont font(run->MeasureLogFont());
    LxGlyphRun glyphs;
    glyphs.glyphs = run->glyphs.data();
    glyphs.advances = run->advances.data();
    glyphs.offsets = run->glyphOffsets.data();
    glyphs.count = int(run->glyphs.size());
    QPainterPath path = LxTextDraw::RunPath(font, glyphs, QPointF(run->penX, run->penY), 0);
    path = QTransform::fromScale(double(kDpi) / 720, double(kDpi) / 720).map(path);
    QImage image = Page();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (auto _ : state) {
        painter.fillPath(path, Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

const QString kLabel = QStringLiteral("Anna Example\rLabel Street 12\r1234 Sample Town");

void BM_ShrinkToFit(benchmark::State& state)
{
    auto t = std::make_unique<CTextObj>(RECT(0, 0, 4000, 800));
    t->fontInfo = Font(200);
    t->SetTextMode(2);  // a fixed frame that shrinks its text, keeping the aspect
    t->layoutPending = 0;
    t->m_pen.lopnStyle = PS_NULL;
    t->orgPoint = 200;
    WCHAR previous = 0xFFFF;
    for (const QChar c : kLabel) {
        t->InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
    t->RecalcLayout(TRUE, TRUE, 0);
    // Three lines three times as tall as the frame at the design size.
    const int natural = t->textRect.Height() * 10000 / std::max(1, t->fitScale);
    t->m_rect = RECT(0, 0, 4000, natural / 3);
    for (auto _ : state) {
        t->RecalcLayout(TRUE, TRUE, 0);
        benchmark::DoNotOptimize(t->textRect);
    }
    const RECT frame = t->m_rect;
    state.counters["layouts_per_fit"] = double(LxWorkProbe::Read("CTextObj.FitLayouts"));
    state.counters["fit_scale"] = t->fitScale;
    state.counters["fits"] = t->textRect.Height() <= frame.Height() && t->textRect.Width() <= frame.Width();
    state.counters["lines"] = double(t->lineRuns.size());
}

void BM_RawHarfBuzzLabel(benchmark::State& state)
{
    ShapeWithHarfBuzz(state, kFaceFile, kLabel, 200);
}

}  // namespace

BENCHMARK(BM_RunDraw)->DenseRange(0, 7)->ArgName("effect")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPainterPathFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShrinkToFit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzzLabel)->Unit(benchmark::kMicrosecond);
