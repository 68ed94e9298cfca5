// The baseline of the text benchmarks: HarfBuzz alone shaping a text on a face file at a
// size, once per iteration, in the same run as the program's own code.
#pragma once

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <hb.h>

// Shapes every text once per iteration; false (and the benchmark skipped) without the face.
// `direction`, when given, replaces the one guessed from the text (top to bottom for vertical).
inline bool ShapeEachWithHarfBuzz(benchmark::State& state, const char* faceFile, const QStringList& texts, int size,
                                  hb_direction_t direction = HB_DIRECTION_INVALID)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(faceFile);
    if (!blob) {
        state.SkipWithError("font missing");
        return false;
    }
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, size * 64, size * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        for (const QString& text : texts) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, text.utf16(), int(text.size()), 0, int(text.size()));
            hb_buffer_guess_segment_properties(buffer);
            if (direction != HB_DIRECTION_INVALID)
                hb_buffer_set_direction(buffer, direction);
            hb_shape(font, buffer, nullptr, 0);
            unsigned n = 0;
            benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &n));
        }
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return true;
}

// One text; the items are its characters.
inline void ShapeWithHarfBuzz(benchmark::State& state, const char* faceFile, const QString& text, int size,
                              hb_direction_t direction = HB_DIRECTION_INVALID)
{
    if (ShapeEachWithHarfBuzz(state, faceFile, QStringList{text}, size, direction))
        state.SetItemsProcessed(state.iterations() * text.size());
}

// A list of texts, all shaped one after the other per iteration; the items are the texts.
inline void ShapeAllWithHarfBuzz(benchmark::State& state, const char* faceFile, const QStringList& texts, int size)
{
    if (ShapeEachWithHarfBuzz(state, faceFile, texts, size))
        state.SetItemsProcessed(state.iterations() * texts.size());
}
