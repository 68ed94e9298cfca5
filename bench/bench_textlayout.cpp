// A long-text object 50 mm wide laid out (itemisation, shaping, line breaking, placement)
// against HarfBuzz shaping the same text once on the same face and size, for Latin and
// Japanese text of 1,000 and 10,000 characters.
#include "RawHarfBuzz.h"

#include "text/TextObj.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

struct Sample {
    const char16_t* face;
    const char* file;
    BYTE charset;
    QString sentence;
};

const Sample& sample(int which)
{
    static const Sample samples[] = {
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ANSI_CHARSET,
         QStringLiteral("The quick brown fox jumps over the lazy dog, then prints 24 labels. ")},
        {u"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", SHIFTJIS_CHARSET,
         QStringLiteral("日本語のテキストをラベルに印刷します。住所録から宛名を差し込みます。")},
    };
    return samples[which];
}

QString textOf(int which, int length)
{
    QString s;
    while (s.size() < length)
        s += sample(which).sentence;
    return s.left(length);
}

constexpr int kSize = 100;        // 10 points
constexpr int kWidth = 50 * 720 * 10 / 254;  // 50 mm in 1/720 inch

void BM_LongTextLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int length = int(state.range(1));
    const Sample& s = sample(which);
    CTextObj t(RECT(0, 0, kWidth, 720));
    t.fontInfo.SetFaceName(s.face);
    t.fontInfo.logFont.lfWeight = FW_NORMAL;
    t.fontInfo.logFont.lfCharSet = s.charset;
    t.fontInfo.SetSize(kSize);
    t.fontInfo.Resolve();
    t.SetTextMode(3);
    t.layoutPending = 0;
    auto run = std::make_unique<CLxString>(t.fontInfo);
    run->SetString(textOf(which, length));
    t.text = run->GetString();
    t.runs.push_back(std::move(run));
    t.length = length;
    t.RecalcLayout(TRUE, TRUE, 0);
    if (t.runs.size() < 2) {
        state.SkipWithError("the text did not wrap");
        return;
    }
    state.counters["lines"] = double(t.runs.size());
    for (auto _ : state) {
        t.m_rect = RECT(0, 0, kWidth, 720);
        t.RecalcLayout(TRUE, TRUE, 0);
        benchmark::DoNotOptimize(t.textRect);
    }
    state.SetItemsProcessed(state.iterations() * length);
}

// A text of many short paragraphs, one run each, as a crafted layout may hold: the lines'
// bands and breaks are found from the run each line starts in.
void BM_ManyParagraphs(benchmark::State& state)
{
    const int paragraphs = int(state.range(0));
    CTextObj t(RECT(0, 0, kWidth, 720));
    t.fontInfo.SetFaceName(sample(0).face);
    t.fontInfo.logFont.lfWeight = FW_NORMAL;
    t.fontInfo.SetSize(kSize);
    t.fontInfo.Resolve();
    t.SetTextMode(3);
    t.layoutPending = 0;
    for (int i = 0; i < paragraphs; ++i) {
        auto run = std::make_unique<CLxString>(t.fontInfo);
        run->SetString(QStringLiteral("Line") + QChar(CLxString::kCR));
        t.text += run->GetString();
        t.runs.push_back(std::move(run));
    }
    t.length = int(t.text.size());
    for (auto _ : state) {
        t.m_rect = RECT(0, 0, kWidth, 720);
        t.RecalcLayout(TRUE, TRUE, 0);
        benchmark::DoNotOptimize(t.textRect);
    }
    state.counters["runs"] = double(t.runs.size());
}
BENCHMARK(BM_ManyParagraphs)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_RawHarfBuzz(benchmark::State& state)
{
    const int which = int(state.range(0));
    ShapeWithHarfBuzz(state, sample(which).file, textOf(which, int(state.range(1))), kSize);
}

void args(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1})
        for (int length : {1000, 10000})
            b->Args({which, length});
    b->ArgNames({"script", "chars"});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_LongTextLayout)->Apply(args);
BENCHMARK(BM_RawHarfBuzz)->Apply(args);
