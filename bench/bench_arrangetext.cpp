// Arranged text: a page of objects of every guide kind repainted on the screen at 100 %, one
// long text around an ellipse placed and drawn at printer resolution against HarfBuzz shaping the
// same text and Qt filling each glyph's outline under its own transform, and a long text on a
// guide of few and of many points.
#include "BenchFontInfo.h"
#include "decor/ArrangeObj.h"

#include "layout/LxGuideShape.h"
#include "platform/LxDC.h"
#include "platform/Object.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QTransform>

#include <benchmark/benchmark.h>
#include <hb.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kScreenDpi = 96;
constexpr int kPrintDpi = 300;
const char* const kArrangeSansFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// One circle text: 60 characters at 24 points around a 4-inch ellipse.
constexpr int kCircleSize = 240;
const RECT kCircleFrame(0, 0, 2880, 2880);

std::unique_ptr<CArrangeObj, LxObjDelete> ArrangeBenchObject(int category, const RECT& frame, const QString& text,
                                                             int size)
{
    auto obj = MakeLxObj<CArrangeObj>(frame);
    obj->category = category;
    obj->CreateGuides();
    obj->fontInfo = BenchFontInfo(u"Liberation Sans", size);
    if (category == CArrangeObj::CIRCLE) {
        obj->beginOfRange = 270;
        obj->endOfRange = 90;
    }
    obj->SetText(text, 0);
    return obj;
}

void ArrangeBenchMapping(LxDC& dc, int dpi)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
}

// One object drawn alone, without decorations, onto an image of its frame at `dpi`, per iteration.
void ArrangeBenchDraw(benchmark::State& state, CArrangeObj& obj, const RECT& frame, int dpi)
{
    QImage image(frame.Width() * dpi / 720, frame.Height() * dpi / 720, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        ArrangeBenchMapping(dc, dpi);
        obj.Draw(&dc, LxDraw::NoDecorations);
    }
    benchmark::DoNotOptimize(image.constBits());
}

const QString kSixtyChars = QStringLiteral("Sixty characters of arranged text go round the ellipse here");

// 20 objects of the six kinds, 30 characters each, on an 8 x 6 inch page in four columns.
void BM_ArrangedTextPage(benchmark::State& state)
{
    std::vector<std::unique_ptr<CArrangeObj, LxObjDelete>> page;
    for (int i = 0; i < 20; ++i) {
        const LONG x = (i % 4) * 1440, y = (i / 4) * 864;
        page.push_back(ArrangeBenchObject(i % 6, RECT(x, y, x + 1440, y + 864),
                                          QStringLiteral("Thirty characters on a guide %1").arg(i % 10).left(30), 120));
    }
    QImage image(8 * kScreenDpi, 6 * kScreenDpi, QImage::Format_RGB32);
    int glyphs = 0;
    for (const auto& obj : page)
        glyphs += int(obj->glyphs.size());
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, kScreenDpi, kScreenDpi);
        ArrangeBenchMapping(dc, kScreenDpi);
        for (const auto& obj : page)
            obj->Draw(&dc, 0);
    }
    benchmark::DoNotOptimize(image.constBits());
    state.counters["glyphs"] = glyphs;
}

void BM_ArrangedTextCircle(benchmark::State& state)
{
    auto obj = ArrangeBenchObject(CArrangeObj::CIRCLE, kCircleFrame, kSixtyChars, kCircleSize);
    ArrangeBenchDraw(state, *obj, kCircleFrame, kPrintDpi);
    state.SetItemsProcessed(state.iterations() * kSixtyChars.size());
}

// A long text on a straight polyline of few or many points, drawn on the screen: the same
// drawing whatever the points, so only the finding of each glyph's segment tells them apart.
void BM_ArrangedTextLongGuide(benchmark::State& state)
{
    const int points = int(state.range(0));
    const RECT frame(0, 0, 28800, 720);
    QString text;
    while (text.size() < 20000)
        text += kSixtyChars;
    auto obj = ArrangeBenchObject(CArrangeObj::POLYLINE, frame, text.left(20000), 120);
    LxObjPtr guide = CreateObjectOf<CLxObj, LxObjDelete>("CPolyObj");
    guide->m_rect = RECT(0, 0, 28800, 600);
    if (auto* shape = dynamic_cast<LxGuideShape*>(guide.get())) {
        for (int i = 0; i < points; ++i)
            shape->AddGuidePoint(POINT(LONG(int64_t(i) * 28800 / points), 400));
    }
    obj->baseGuide = std::move(guide);
    ArrangeBenchDraw(state, *obj, frame, kScreenDpi);
    state.SetItemsProcessed(state.iterations() * 20000);
}

// The same text shaped by HarfBuzz, each glyph's outline filled by Qt turned to its place on
// an ellipse of the same size.
void BM_RawHarfBuzzQtCircle(benchmark::State& state)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(kArrangeSansFile);
    if (!blob) {
        state.SkipWithError("font missing");
        return;
    }
    const double pixels = kCircleSize * kPrintDpi / 720.0;
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, int(pixels * 64), int(pixels * 64));
    hb_buffer_t* buffer = hb_buffer_create();
    const QRawFont raw(QString::fromLatin1(kArrangeSansFile), pixels);
    QImage image(kCircleFrame.Width() * kPrintDpi / 720, kCircleFrame.Height() * kPrintDpi / 720, QImage::Format_RGB32);
    const double cx = image.width() / 2.0, cy = image.height() / 2.0, radius = image.width() / 4.0;
    for (auto _ : state) {
        image.fill(Qt::white);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, kSixtyChars.utf16(), int(kSixtyChars.size()), 0, int(kSixtyChars.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        QPainter painter(&image);
        double along = 0;
        for (unsigned i = 0; i < n; ++i) {
            const double advance = pos[i].x_advance / 64.0;
            const double t = std::numbers::pi - (along + advance / 2) / radius;
            QTransform placed;
            placed.translate(cx + radius * std::cos(t), cy - radius * std::sin(t));
            placed.rotate(90 - t * 180 / std::numbers::pi);
            placed.translate(-advance / 2, 0);
            painter.fillPath(placed.map(raw.pathForGlyph(info[i].codepoint)), Qt::black);
            along += advance;
        }
    }
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations() * kSixtyChars.size());
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

}  // namespace

BENCHMARK(BM_ArrangedTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangedTextCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangedTextLongGuide)->Arg(100)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawHarfBuzzQtCircle)->Unit(benchmark::kMillisecond);
