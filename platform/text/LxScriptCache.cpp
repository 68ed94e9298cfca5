/*
 * Keeps the glyph positions of the latest shaping, keyed by font and glyphs, until a matching Take
 * hands them out by copy or by swap, or Clear or another Store replaces them.
 */
#include "platform/text/LxScriptCache.h"

#include "platform/text/LxShortCopy.h"

#include <algorithm>

void LxScriptCache::Clear()
{
    m_font = nullptr;
    m_glyphs.clear();
    m_advances.clear();
    m_offsets.clear();
}

void LxScriptCache::Store(const LxFontInstance* font, const WORD* glyphs, std::vector<int>& advances,
                          std::vector<GOFFSET>& offsets)
{
    m_font = font;
    // The glyph count is read from `advances`, so this must precede the swap that takes its
    // contents away.
    LxAssignShort(m_glyphs, glyphs, advances.size());
    m_advances.swap(advances);
    m_offsets.swap(offsets);
}

bool LxScriptCache::Holds(const LxFontInstance* font, const WORD* glyphs, int count) const
{
    // An empty cache has no font and matches nothing, not even zero glyphs; the count is compared
    // before `glyphs` is read.
    return m_font && font == m_font && count == int(m_glyphs.size()) &&
           std::equal(m_glyphs.begin(), m_glyphs.end(), glyphs);
}

bool LxScriptCache::Take(const LxFontInstance* font, const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const
{
    if (!Holds(font, glyphs, count))
        return false;
    std::copy(m_advances.begin(), m_advances.end(), advances);
    if (offsets)
        std::copy(m_offsets.begin(), m_offsets.end(), offsets);
    return true;
}

bool LxScriptCache::Take(const LxFontInstance* font, const WORD* glyphs, int count, std::vector<int>& advances,
                         std::vector<GOFFSET>& offsets)
{
    if (!Holds(font, glyphs, count))
        return false;
    // The storage came from the thread's shaping and may have held a far longer run: the
    // caller keeps it, so storage much larger than the positions is copied from instead.
    const size_t roomy = 2 * size_t(count) + 16;
    // For 10 glyphs the limit is 36 entries; a capacity of 40 in either vector makes both be
    // copied.
    if (m_advances.capacity() <= roomy && m_offsets.capacity() <= roomy) {
        advances.swap(m_advances);
        offsets.swap(m_offsets);
    } else {
        LxAssignShort(advances, m_advances);
        LxAssignShort(offsets, m_offsets);
    }
    Clear();
    return true;
}
