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
    void Store(const LxFontInstance* font, const WORD* glyphs, const int* advances, const GOFFSET* offsets, int count);
    // True when the stored glyphs are `glyphs` in `font`; then the positions are copied out.
    bool Take(const LxFontInstance* font, const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const;

private:
    const LxFontInstance* m_font = nullptr;
    std::vector<WORD> m_glyphs;
    std::vector<int> m_advances;
    std::vector<GOFFSET> m_offsets;
};
