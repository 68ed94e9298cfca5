// A long-text object 50 mm wide laid out (itemisation, shaping, line breaking, placement)
// against HarfBuzz shaping the same text once on the same face and size, for Latin and
// Japanese text of 1,000 and 10,000 characters. Laying out again keeps the runs' shaping; the
// first layout of a new text object shapes it all, and is set against the floor of what it
// must do for Latin, Japanese and Arabic text of 100 and 10,000 characters: the glyphs and
// advances the program takes for the script, found through HarfBuzz as the program finds
// them, and ICU's line breaks filling lines of the same width.
#include "RawHarfBuzz.h"

#include "text/LxShapeCache.h"
#include "text/TextObj.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// How the program finds the glyphs of a sample's text: by shaping it with the features of its
// script, or, in a font of a multi-byte character set, character by character from the face's
// character map, each glyph with its own advance.
enum class Glyphs { Shaped, LookedUp };

struct Sample {
    const char16_t* face;
    const char* file;
    BYTE charset;
    QString sentence;
    Glyphs glyphs;
    HbShaping shaping;
};

const Sample& sample(int which)
{
    static const Sample samples[] = {
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ANSI_CHARSET,
         QStringLiteral("The quick brown fox jumps over the lazy dog, then prints 24 labels. "), Glyphs::Shaped,
         SimpleScriptShaping(HB_SCRIPT_LATIN)},
        {u"IPAGothic",
         "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
         SHIFTJIS_CHARSET,
         QStringLiteral("日本語のテキストをラベルに印刷します。住所録から宛名を差し込みます。"),
         Glyphs::LookedUp,
         {}},
        // A complex script: every default feature, in the character set's language.
        {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ARABIC_CHARSET,
         QStringLiteral("يطبع البرنامج العناوين على الملصقات من دفتر العناوين كل يوم. "), Glyphs::Shaped,
         HbShaping{HB_DIRECTION_RTL, HB_SCRIPT_ARABIC, hb_language_from_string("ar", -1), {}}},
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

// A new text object laid out once, its lines counted. The first layouts and their floors are
// calls of their own, so that instruction counts (callgrind) give the work of one.
[[gnu::noinline]] std::size_t LayOutNewText(const CLxFontInfo& font, const QString& text)
{
    // New text: nothing of it shaped before on this thread.
    LxShapeCache::ForThread().Clear();
    const std::unique_ptr<CTextObj> t = NewTextObject(font, text);
    t->RecalcLayout(TRUE, TRUE, 0);
    benchmark::DoNotOptimize(t->textRect);
    return t->runs.size();
}

// A new text object each iteration, laid out once: nothing of an earlier layout is there to keep.
void BM_FirstLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QStringList texts = newTexts(which, int(state.range(1)));
    const CLxFontInfo font = ResolvedFont(sample(which));
    std::size_t lines = 0, next = 0;
    for (auto _ : state)
        lines = LayOutNewText(font, texts[qsizetype(next++ % 8)]);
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

// The advances of a text's characters as the program finds them for the sample's script, each
// cluster's on its first character: `advances` holds one more entry than the text.
class FloorGlyphs {
public:
    explicit FloorGlyphs(const Sample& sample) : m_sample(sample), m_buffer(hb_buffer_create()) {}
    ~FloorGlyphs() { hb_buffer_destroy(m_buffer); }
    FloorGlyphs(const FloorGlyphs&) = delete;
    FloorGlyphs& operator=(const FloorGlyphs&) = delete;

    // False when the face lacks a character the text looks up.
    bool Advances(hb_font_t* font, const QString& text, std::vector<int>& advances)
    {
        const int n = int(text.size());
        std::fill(advances.begin(), advances.end(), 0);
        if (m_sample.glyphs == Glyphs::Shaped) {
            hb_buffer_clear_contents(m_buffer);
            hb_buffer_add_utf16(m_buffer, text.utf16(), n, 0, n);
            m_sample.shaping.Shape(font, m_buffer);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(m_buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(m_buffer, &count);
            for (unsigned g = 0; g < count; ++g)
                advances[infos[g].cluster] += positions[g].x_advance;
            return true;
        }
        // The characters' glyphs from the face's character map, then the glyphs' advances.
        m_chars.clear();
        m_at.clear();
        for (int i = 0; i < n;) {
            m_at.push_back(i);
            UChar32 c;
            U16_NEXT(text.utf16(), i, n, c);
            m_chars.push_back(hb_codepoint_t(c));
        }
        const auto count = unsigned(m_chars.size());
        m_glyphs.resize(count);
        m_advances.resize(count);
        if (hb_font_get_nominal_glyphs(font, count, m_chars.data(), sizeof(hb_codepoint_t), m_glyphs.data(),
                                       sizeof(hb_codepoint_t)) != count)
            return false;
        hb_font_get_glyph_h_advances(font, count, m_glyphs.data(), sizeof(hb_codepoint_t), m_advances.data(),
                                     sizeof(hb_position_t));
        for (unsigned k = 0; k < count; ++k)
            advances[std::size_t(m_at[k])] = m_advances[k];
        return true;
    }

private:
    const Sample& m_sample;
    hb_buffer_t* m_buffer;
    std::vector<hb_codepoint_t> m_chars, m_glyphs;
    std::vector<hb_position_t> m_advances;
    std::vector<int> m_at;
};

// The floor of a first layout: the text's advances as the program finds them (see Sample),
// then filled into lines `width` wide at ICU's line break opportunities, each line as wide as
// its characters' advances. The lines, or 0 when the face lacks a character of the text.
[[gnu::noinline]] int FloorLayout(FloorGlyphs& glyphs, hb_font_t* font, UBreakIterator* breaks, const QString& text,
                                  std::vector<int>& advances, int width)
{
    if (!glyphs.Advances(font, text, advances))
        return 0;
    UErrorCode error = U_ZERO_ERROR;
    ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()), int(text.size()), &error);
    int lines = 1;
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
    return lines;
}

void BM_RawFirstLayout(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QStringList texts = newTexts(which, int(state.range(1)));
    const HbFontAtSize sized(state, sample(which).file, kSize);
    hb_font_t* font = sized.Font();
    if (!font)
        return;
    const int width = kWidth * 64;
    const auto n = int(state.range(1));
    std::vector<int> advances(std::size_t(n) + 1);
    FloorGlyphs glyphs(sample(which));
    std::size_t next = 0;
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", nullptr, 0, &error);
    int lines = 0;
    for (auto _ : state) {
        lines = FloorLayout(glyphs, font, breaks, texts[qsizetype(next++ % 8)], advances, width);
        if (lines == 0) {
            state.SkipWithError("the face lacks a character of the text");
            break;
        }
    }
    ubrk_close(breaks);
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
