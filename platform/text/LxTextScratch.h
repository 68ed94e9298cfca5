// The working arrays of the text layer, one set per thread: every text measured or drawn is
// itemised and shaped, and arrays kept from one call to the next save allocating them each
// time. Each group belongs to one step, so the steps may run inside one another.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct LxTextScratch {
    // The calling thread's arrays.
    static LxTextScratch& ForThread();

    struct BidiCloser {
        void operator()(UBiDi* b) const { ubidi_close(b); }
    };
    struct BufferDestroyer {
        void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
    };

    // Itemising: the bidirectional analysis, levels for text without right-to-left
    // characters, and per code unit the script and whether its digits are substituted.
    std::unique_ptr<UBiDi, BidiCloser> bidi;
    std::vector<UBiDiLevel> zeroLevels;
    std::vector<int16_t> scripts;
    std::vector<char> substituted;

    // One shaped glyph: its id (a stand-in face's glyphs as the run face's ids), its cluster's
    // first character, its position in 1/64 layout unit, synthetic bold included, and whether
    // cutting the text before its cluster changes the shaping of either side.
    struct ShapedGlyph {
        uint32_t glyph = 0;
        uint32_t cluster = 0;
        int32_t advance = 0;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        bool unsafeToBreak = false;
    };

    // Shaping: the HarfBuzz buffer, the text after digit substitution, the glyphs of the run
    // and of a stretch shaped again in a stand-in face, which characters no face of the run
    // has, the features, the glyph positions, and per code unit whether a vertical font sets
    // it upright.
    std::unique_ptr<hb_buffer_t, BufferDestroyer> buffer{hb_buffer_create()};
    std::vector<char16_t> text;
    std::vector<ShapedGlyph> shaped;
    std::vector<ShapedGlyph> part;
    std::vector<char> missing;
    std::vector<char32_t> chars;
    std::vector<hb_feature_t> features;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    std::vector<char> upright;

    // The shaping of a few characters in one font, script and direction, kept: a space or a
    // full stop that its direction parts from the letters beside it forms an item of its own
    // in text after text, and shaping one costs as much as setting up HarfBuzz for it.
    // Shaping without missing glyphs lying flat gives these again for the same characters.
    struct ShortShaping {
        static constexpr int kChars = 4;
        static constexpr int kGlyphs = 8;
        uint64_t font = 0;  // the font instance's serial; 0 while the entry holds nothing
        WORD script = 0;
        bool rtl = false;
        int length = 0;
        int count = 0;
        char16_t text[kChars] = {};
        WORD clusters[kChars] = {};
        WORD glyphs[kGlyphs] = {};
        SCRIPT_VISATTR attrs[kGlyphs];
        int advances[kGlyphs] = {};
        GOFFSET offsets[kGlyphs] = {};
    };
    std::array<ShortShaping, 8> shortShapings;
};
