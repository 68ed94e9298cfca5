// The baseline of the text benchmarks: HarfBuzz alone shaping a text on a face file at a
// size, once per iteration, in the same run as the program's own code.
#pragma once

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <hb.h>

#include <vector>

// What a text is shaped with. With a script, the buffer takes the direction, script and
// language given (no language: none, as the program's Western texts); without one, HarfBuzz
// guesses them from the text and the process locale, and a direction given replaces its guess.
struct HbShaping {
    hb_direction_t direction = HB_DIRECTION_INVALID;
    hb_script_t script = HB_SCRIPT_INVALID;
    hb_language_t language = HB_LANGUAGE_INVALID;
    std::vector<hb_feature_t> features;

    // Shapes the buffer's text.
    void Shape(hb_font_t* font, hb_buffer_t* buffer) const
    {
        if (script != HB_SCRIPT_INVALID) {
            hb_buffer_set_direction(buffer, direction);
            hb_buffer_set_script(buffer, script);
            if (language != HB_LANGUAGE_INVALID)
                hb_buffer_set_language(buffer, language);
        } else {
            hb_buffer_guess_segment_properties(buffer);
            if (direction != HB_DIRECTION_INVALID)
                hb_buffer_set_direction(buffer, direction);
        }
        hb_shape(font, buffer, features.data(), unsigned(features.size()));
    }
};

// The program's shaping of a simple script's text (Latin, Greek, Cyrillic; East Asian text
// in a font of one glyph a character): left to right, without kerning and ligatures.
inline HbShaping SimpleScriptShaping(hb_script_t script, hb_language_t language = HB_LANGUAGE_INVALID)
{
    HbShaping s{HB_DIRECTION_LTR, script, language, {}};
    for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('l', 'i', 'g', 'a'), HB_TAG('c', 'l', 'i', 'g'),
                         HB_TAG('c', 'a', 'l', 't')})
        s.features.push_back({tag, 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    return s;
}

// A face file's HarfBuzz font at a size in layout units, given back with it; without the
// file, none and the benchmark skipped.
class HbFontAtSize {
public:
    HbFontAtSize(benchmark::State& state, const char* faceFile, int size)
    {
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(faceFile);
        if (!blob) {
            state.SkipWithError("font missing");
            return;
        }
        m_face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        m_font = hb_font_create(m_face);
        hb_font_set_scale(m_font, size * 64, size * 64);
    }
    ~HbFontAtSize()
    {
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
    }
    HbFontAtSize(const HbFontAtSize&) = delete;
    HbFontAtSize& operator=(const HbFontAtSize&) = delete;
    hb_font_t* Font() const { return m_font; }

private:
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
};

// Shapes every text once per iteration; false (and the benchmark skipped) without the face.
inline bool ShapeEachWithHarfBuzz(benchmark::State& state, const char* faceFile, const QStringList& texts, int size,
                                  const HbShaping& shaping)
{
    const HbFontAtSize sized(state, faceFile, size);
    hb_font_t* font = sized.Font();
    if (!font)
        return false;
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        for (const QString& text : texts) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, text.utf16(), int(text.size()), 0, int(text.size()));
            shaping.Shape(font, buffer);
            unsigned n = 0;
            benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &n));
        }
    }
    hb_buffer_destroy(buffer);
    return true;
}

// One text; the items are its characters. `direction`, when given, replaces the one guessed
// from the text (top to bottom for vertical).
inline void ShapeWithHarfBuzz(benchmark::State& state, const char* faceFile, const QString& text, int size,
                              hb_direction_t direction = HB_DIRECTION_INVALID)
{
    if (ShapeEachWithHarfBuzz(state, faceFile, QStringList{text}, size,
                              HbShaping{direction, HB_SCRIPT_INVALID, HB_LANGUAGE_INVALID, {}}))
        state.SetItemsProcessed(state.iterations() * text.size());
}

// A list of texts, all shaped one after the other per iteration; the items are the texts.
inline void ShapeAllWithHarfBuzz(benchmark::State& state, const char* faceFile, const QStringList& texts, int size,
                                 const HbShaping& shaping = {})
{
    if (ShapeEachWithHarfBuzz(state, faceFile, texts, size, shaping))
        state.SetItemsProcessed(state.iterations() * texts.size());
}
