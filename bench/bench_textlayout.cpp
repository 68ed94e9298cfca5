// A long-text object 50 mm wide laid out (itemisation, shaping, line breaking, placement)
// against HarfBuzz shaping the same text once on the same face and size, for Latin and
// Japanese text of 1,000 and 10,000 characters. Laying out again keeps the runs' shaping; the
// first layout of a new text object shapes it all, and is set against HarfBuzz shaping the
// text plus ICU's line breaks filling lines of the same width, for Latin, Japanese and Arabic
// text of 100 and 10,000 characters.
#include "RawHarfBuzz.h"

#include "text/LxShapeCache.h"
#include "text/TextObj.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ARABIC_CHARSET,
         QStringLiteral("يطبع البرنامج العناوين على الملصقات من دفتر العناوين كل يوم. ")},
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

// Texts of `length` characters that differ from one another, more of them than the layouts a
// text object keeps for reuse: laying them out in turn lays out new text every time.
QStringList newTexts(int which, int length)
{
    QStringList texts;
    for (int shift = 0; shift < 8; ++shift)
        texts << textOf(which, length + shift * 7).mid(shift * 7);
    return texts;
}

constexpr int kSize = 100;                   // 10 points
constexpr int kWidth = 50 * 720 * 10 / 254;  // 50 mm in 1/720 inch

// The sample's face at the benchmarks' size, resolved once as the baselines open their face
// once: a new text object of the program takes the font its panel already resolved.
CLxFontInfo ResolvedFont(const Sample& s)
{
    CLxFontInfo font;
    font.SetFaceName(s.face);
    font.logFont.lfWeight = FW_NORMAL;
    font.logFont.lfCharSet = s.charset;
    font.SetSize(kSize);
    font.Resolve();
    return font;
}

// A text object 50 mm wide in `font` holding `text` as one run, not yet laid out.
std::unique_ptr<CTextObj> NewTextObject(const CLxFontInfo& font, const QString& text)
{
    auto t = std::make_unique<CTextObj>(RECT(0, 0, kWidth, 720));
    t->fontInfo = font;
    t->SetTextMode(3);
    t->layoutPending = 0;
    auto run = std::make_unique<CLxString>(t->fontInfo);
    run->SetString(text);
    t->text = run->GetString();
    t->runs.push_back(std::move(run));
    t->length = int(text.size());
    return t;
}

void BM_LongTextLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int length = int(state.range(1));
    const std::unique_ptr<CTextObj> text = NewTextObject(ResolvedFont(sample(which)), textOf(which, length));
    CTextObj& t = *text;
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

// A new text object each iteration, laid out once: nothing of an earlier layout is there to keep.
void BM_FirstLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QStringList texts = newTexts(which, int(state.range(1)));
    const CLxFontInfo font = ResolvedFont(sample(which));
    std::size_t lines = 0, next = 0;
    for (auto _ : state) {
        // New text: nothing of it shaped before on this thread.
        LxShapeCache::ForThread().Clear();
        const std::unique_ptr<CTextObj> t = NewTextObject(font, texts[qsizetype(next++ % 8)]);
        t->RecalcLayout(TRUE, TRUE, 0);
        lines = t->runs.size();
        benchmark::DoNotOptimize(t->textRect);
    }
    if (lines < 2)
        state.SkipWithError("the text did not wrap");
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * state.range(1));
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

// The floor of a first layout: the text shaped once, then filled into lines of the object's
// width at ICU's line break opportunities, each line as wide as its characters' advances.
void BM_RawFirstLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QStringList texts = newTexts(which, int(state.range(1)));
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(sample(which).file);
    if (!blob) {
        state.SkipWithError("font missing");
        return;
    }
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, kSize * 64, kSize * 64);
    const int width = kWidth * 64;
    const auto n = int(state.range(1));
    std::vector<int> advances(std::size_t(n) + 1);
    std::size_t next = 0;
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", nullptr, 0, &error);
    int lines = 0;
    for (auto _ : state) {
        const QString& text = texts[qsizetype(next++ % 8)];
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, text.utf16(), n, 0, n);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::fill(advances.begin(), advances.end(), 0);
        for (unsigned g = 0; g < count; ++g)
            advances[infos[g].cluster] += positions[g].x_advance;
        ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()), n, &error);
        lines = 1;
        int lineWidth = 0, at = 0;
        for (int next = ubrk_following(breaks, 0); next != UBRK_DONE; next = ubrk_next(breaks)) {
            int piece = 0;
            for (int i = at; i < next; ++i)
                piece += advances[std::size_t(i)];
            if (lineWidth + piece > width && lineWidth > 0) {
                ++lines;
                lineWidth = 0;
            }
            lineWidth += piece;
            at = next;
        }
        hb_buffer_destroy(buffer);
        benchmark::DoNotOptimize(lines);
    }
    ubrk_close(breaks);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * n);
}

void firstArgs(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2})
        for (int length : {100, 10000})
            b->Args({which, length});
    b->ArgNames({"script", "chars"});
    b->Unit(benchmark::kMicrosecond);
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
BENCHMARK(BM_FirstLayout)->Apply(firstArgs);
BENCHMARK(BM_RawFirstLayout)->Apply(firstArgs);
