#include "platform/text/LxScriptCache.h"

#include <algorithm>

void LxScriptCache::Clear()
{
    m_font = nullptr;
    m_glyphs.clear();
    m_advances.clear();
    m_offsets.clear();
}

void LxScriptCache::Store(const LxFontInstance* font, const WORD* glyphs, const int* advances, const GOFFSET* offsets, int count)
{
    m_font = font;
    m_glyphs.assign(glyphs, glyphs + count);
    m_advances.assign(advances, advances + count);
    m_offsets.assign(offsets, offsets + count);
}

bool LxScriptCache::Take(const LxFontInstance* font, const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const
{
    if (!m_font || font != m_font || count != int(m_glyphs.size()) || !std::equal(m_glyphs.begin(), m_glyphs.end(), glyphs))
        return false;
    std::copy(m_advances.begin(), m_advances.end(), advances);
    if (offsets)
        std::copy(m_offsets.begin(), m_offsets.end(), offsets);
    return true;
}
