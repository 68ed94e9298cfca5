// What one shaping leaves for the placement that follows it: shaping positions every glyph
// at once, and placement hands those positions out when it is asked for the same glyphs in
// the same font. Clear() frees it, as the platform's cache is freed after each run.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <vector>

class LxFontInstance;

class LxScriptCache {
public:
    void Clear();
    // The positions are swapped in, not copied: `advances` and `offsets` (one entry a glyph)
    // are left holding the cache's earlier storage, of no set size or content.
    void Store(const LxFontInstance* font, const WORD* glyphs, std::vector<int>& advances,
               std::vector<GOFFSET>& offsets);
    // True when the stored glyphs are `glyphs` in `font`; then the positions are copied out.
    bool Take(const LxFontInstance* font, const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const;
    // As Take, but the positions are swapped out into the vectors (copied when their storage is
    // far larger than they), and the cache keeps the vectors' storage; it holds no positions
    // after.
    bool Take(const LxFontInstance* font, const WORD* glyphs, int count, std::vector<int>& advances,
              std::vector<GOFFSET>& offsets);

private:
    bool Holds(const LxFontInstance* font, const WORD* glyphs, int count) const;

    const LxFontInstance* m_font = nullptr;
    std::vector<WORD> m_glyphs;
    std::vector<int> m_advances;
    std::vector<GOFFSET> m_offsets;
};
