// Shaping through the text layer (font lookup, itemisation, shaping and placement of every
// item into the text engine's arrays) against HarfBuzz alone on the same face and size, for
// Latin, Japanese and Arabic text of 100 and 10,000 characters. The font caches are warm.
#include "platform/text/LxFont.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptItemize.h"
#include "platform/text/LxScriptShape.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <vector>

namespace {

// One script's test text with its font given twice: `face` is the name the text layer looks up,
// `file` is what HarfBuzz opens directly. Both must mean the same font, or the two benchmarks no
// longer compare like with like.
struct Sample {
    const char* face;
    const char* file;
    BYTE charset;
    int baseLevel;
    QString sentence;
};

// `which` is not range-checked: only 0, 1 and 2 are valid. The table is static, so the returned
// reference stays good.
const Sample& sample(int which)
{
    static const Sample samples[] = {
        {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ANSI_CHARSET, 0,
         QStringLiteral("The quick brown fox jumps over the lazy dog, then prints 24 labels. ")},
        {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", SHIFTJIS_CHARSET, 0,
         QStringLiteral("日本語のテキストをラベルに印刷します。住所録から宛名を差し込みます。")},
        {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ARABIC_CHARSET, 1,
         QStringLiteral("مرحبا بالعالم، هذا نص عربي للطباعة على الملصقات. ")},
    };
    return samples[which];
}

// Repeats the sentence until it is long enough, then cuts it to exactly `length` UTF-16 units. The
// Latin sentence has 68, so for 100 two copies make 136 and the last 36 are dropped.
QString textOf(int which, int length)
{
    QString s;
    while (s.size() < length)
        s += sample(which).sentence;
    return s.left(length);
}

LOGFONTW logFont(const Sample& s)
{
    LOGFONTW lf;
    // A negative height asks for the em size rather than the cell height, which matches the 240 in
    // the HarfBuzz font scale below.
    lf.lfHeight = -240;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = s.charset;
    const QString face = QString::fromLatin1(s.face);
    for (int i = 0; i < face.size(); ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    return lf;
}

void BM_Layer(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int length = int(state.range(1));
    const Sample& s = sample(which);
    const QString text = textOf(which, length);
    const WCHAR* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    const LOGFONTW lf = logFont(s);
    // One entry more than the characters, because the loop reads the start of the following entry
    // to find where an item ends.
    std::vector<SCRIPT_ITEM> items(size_t(length) + 1);
    // Room for more glyphs than characters, 216 for 100. Each item writes from the start of the
    // arrays, so the whole capacity is free for every call.
    const int max = 2 * length + 16;
    std::vector<WORD> glyphs(static_cast<size_t>(max)), clusters(static_cast<size_t>(length));
    std::vector<SCRIPT_VISATTR> attrs(static_cast<size_t>(max));
    std::vector<int> advances(static_cast<size_t>(max));
    std::vector<GOFFSET> offsets(static_cast<size_t>(max));
    LxScriptCache cache;
    SCRIPT_STATE scriptState;
    scriptState.uBidiLevel = WORD(s.baseLevel);
    if (!LxFont(lf).IsValid()) {
        state.SkipWithError("font missing");
        return;
    }
    for (auto _ : state) {
        // Built inside the loop so that the font lookup is part of the measured time.
        const LxFont font(lf);
        int count = 0;
        LxScriptItemize(chars, length, length + 1, nullptr, &scriptState, items.data(), &count);
        for (int i = 0; i < count; ++i) {
            const int start = items[size_t(i)].iCharPos;
            const int n = items[size_t(i) + 1].iCharPos - start;
            // A copy that shaping receives by pointer and placement then reads, so both calls must
            // use the same one.
            SCRIPT_ANALYSIS sa = items[size_t(i)].a;
            int g = 0;
            LxScriptShape(font, &cache, chars + start, n, max, &sa, glyphs.data(), clusters.data(), attrs.data(), &g);
            LxScriptPlace(font, &cache, glyphs.data(), g, attrs.data(), &sa, advances.data(), offsets.data(), nullptr);
            // Emptied after each item, so no item profits from what an earlier one left in this
            // cache.
            cache.Clear();
            benchmark::DoNotOptimize(advances.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * length);
}

void BM_RawHarfBuzz(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int length = int(state.range(1));
    const Sample& s = sample(which);
    const QString text = textOf(which, length);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(s.file);
    if (!blob) {
        state.SkipWithError("font missing");
        return;
    }
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // 64 units to each unit of size, so 240 becomes 15360 per em and advances keep their
    // fractions.
    hb_font_set_scale(font, 240 * 64, 240 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, text.utf16(), length, 0, length);
        // Clearing the buffer also drops direction, script and language, so they are guessed from
        // the text again on every pass.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &n));
    }
    state.SetItemsProcessed(state.iterations() * length);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

// Both benchmarks take these same six pairs, so each layer result has a HarfBuzz result to stand
// against.
void args(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2})
        for (int length : {100, 10000})
            b->Args({which, length});
    b->ArgNames({"script", "chars"});
}

}  // namespace

BENCHMARK(BM_Layer)->Apply(args);
BENCHMARK(BM_RawHarfBuzz)->Apply(args);
