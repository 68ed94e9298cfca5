// A text run shaped and measured (shaping, placement, glyph boxes, extents) against HarfBuzz
// alone on the same face and size, for Latin, Japanese and Arabic runs of 100 and 10,000
// characters. Caches are warm: the realised font and the run's own glyph boxes.
#include "GuiBenchMain.h"
#include "RawHarfBuzz.h"

#include "platform/text/LxScriptItemize.h"
#include "text/LxString.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// The face name and the file must be the same font, because one benchmark selects it by name and
// the other is handed the file. baseLevel is the bidi level given to itemisation, 1 for the
// right-to-left Arabic sample.
struct Sample {
    const char16_t* face;
    const char* file;
    BYTE charset;
    int baseLevel;
    QString sentence;
};

const Sample& sample(int which)
{
    static const Sample samples[] = {
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ANSI_CHARSET, 0,
         QStringLiteral("The quick brown fox jumps over the lazy dog, then prints 24 labels. ")},
        {u"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", SHIFTJIS_CHARSET, 0,
         QStringLiteral("日本語のテキストをラベルに印刷します。住所録から宛名を差し込みます。")},
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ARABIC_CHARSET, 1,
         QStringLiteral("مرحبا بالعالم، هذا نص عربي للطباعة على الملصقات. ")},
    };
    return samples[which];
}

// Repeats the sentence until it is long enough, then cuts it to exactly length UTF-16 units, so a
// run may end in mid-word.
QString textOf(int which, int length)
{
    QString s;
    while (s.size() < length)
        s += sample(which).sentence;
    return s.left(length);
}

constexpr int kSize = 240;

void BM_RunShape(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int length = int(state.range(1));
    const Sample& s = sample(which);
    CLxFontInfo font;
    font.SetFaceName(s.face);
    font.logFont.lfWeight = FW_NORMAL;
    font.logFont.lfCharSet = s.charset;
    font.SetSize(kSize);
    CLxString run(font);
    run.SetString(textOf(which, length));
    // The run as itemisation leaves it: the script and direction of its item.
    std::vector<SCRIPT_ITEM> items(size_t(length) + 1);
    SCRIPT_STATE scriptState;
    scriptState.uBidiLevel = WORD(s.baseLevel);
    int count = 0;
    // The item array has one entry more than the text has units, enough for an item per unit and
    // the closing entry. Only the first item's analysis is used, for the whole text, however many
    // items come back.
    LxScriptItemize(reinterpret_cast<const WCHAR*>(run.GetString().utf16()), length, length + 1, nullptr, &scriptState, items.data(), &count);
    if (count > 0)
        run.analysis = items[0].a;
    // This untimed call fills the caches, and its width tells whether the font was found.
    run.Shape();
    if (run.width <= 0) {
        state.SkipWithError("font missing");
        return;
    }
    for (auto _ : state) {
        run.Shape();
        benchmark::DoNotOptimize(run.width);
    }
    // Counted in characters, so the rates at 100 and 10,000 can be compared.
    state.SetItemsProcessed(state.iterations() * length);
}

void BM_RawHarfBuzz(benchmark::State& state)
{
    const int which = int(state.range(0));
    ShapeWithHarfBuzz(state, sample(which).file, textOf(which, int(state.range(1))), kSize);
}

// The order within Args must match what the benchmarks read as state.range(0) and state.range(1).
void args(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2})
        for (int length : {100, 10000})
            b->Args({which, length});
    b->ArgNames({"script", "chars"});
}

}  // namespace

BENCHMARK(BM_RunShape)->Apply(args);
BENCHMARK(BM_RawHarfBuzz)->Apply(args);

int main(int argc, char** argv)
{
    // Set before the application starts, since Fontconfig reads the variable when it initialises;
    // the 0 keeps a value already set.
    if (QFile::exists(QStringLiteral(CARDENO_TEST_FONTS_CONF)))
        setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    return RunGuiBenchmarks(argc, argv);
}
