/*
 * Keeps shaping results for the calling thread under a hash of characters, font record and item. A
 * caller gets a key from KeyOf, asks Find, and after a miss shapes the text and offers it to
 * Admit, which hands out an entry to fill from the second offer on. Key 0 passes through both as
 * "not kept".
 */
#include "text/LxShapeCache.h"

#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"

#include <QHash>

#include <cstring>
#include <type_traits>

namespace {

static_assert(std::has_unique_object_representations_v<LOGFONTW>, "fonts are compared and hashed as bytes");
static_assert(sizeof(SCRIPT_ANALYSIS) == 3 * sizeof(WORD), "items are compared and hashed as bytes");

bool SameKey(const LxShapeCache::Shaping& s, const QString& text, const LOGFONTW& logFont,
             const SCRIPT_ANALYSIS& analysisIn)
{
    // Two texts can share a hash, so the parts themselves are compared, the short fixed-size ones
    // first.
    return std::memcmp(&s.analysisIn, &analysisIn, sizeof analysisIn) == 0 &&
           std::memcmp(&s.logFont, &logFont, sizeof logFont) == 0 && s.text == text;
}

}  // namespace

LxShapeCache& LxShapeCache::ForThread()
{
    thread_local LxShapeCache cache;
    return cache;
}

size_t LxShapeCache::KeyOf(const QString& text, const LOGFONTW& logFont, const SCRIPT_ANALYSIS& analysisIn)
{
    if (text.isEmpty() || text.size() > kLongestText)
        return 0;
    size_t key = qHash(text, qHashBits(&logFont, sizeof logFont, qHashBits(&analysisIn, sizeof analysisIn)));
    // Zero is taken as the mark for "not kept", so a hash that comes out as 0 moves to 1.
    return key != 0 ? key : 1;
}

void LxShapeCache::FollowFonts()
{
    const int generation = LxFontCatalog::Generation(), epoch = LxFontCache::Epoch();
    if (generation == m_fontGeneration && epoch == m_fontEpoch)
        return;
    Clear();
    m_fontGeneration = generation;
    m_fontEpoch = epoch;
}

const LxShapeCache::Shaping* LxShapeCache::Find(size_t key, const QString& text, const LOGFONTW& logFont,
                                                const SCRIPT_ANALYSIS& analysisIn)
{
    if (key == 0 || m_kept.empty())
        return nullptr;
    FollowFonts();
    const auto it = m_kept.find(key);
    return it != m_kept.end() && SameKey(it->second, text, logFont, analysisIn) ? &it->second : nullptr;
}

LxShapeCache::Shaping* LxShapeCache::Admit(size_t key, const QString& text, const LOGFONTW& logFont,
                                           const SCRIPT_ANALYSIS& analysisIn)
{
    if (key == 0)
        return nullptr;
    FollowFonts();
    if (m_seen.insert(key).second) {
        // Marks of texts that never came back are dropped all at once.
        if (m_seen.size() > kMarks) {
            m_seen.clear();
            m_seen.insert(key);
        }
        return nullptr;
    }
    // A new text beyond the 1024th empties the whole map, which ends pointers handed out earlier.
    if (m_kept.size() >= kTexts && !m_kept.count(key))
        m_kept.clear();
    // An entry already there is reused: its result fields hold the former shaping until the caller
    // overwrites them.
    Shaping& s = m_kept[key];
    s.text = text;
    s.logFont = logFont;
    s.analysisIn = analysisIn;
    return &s;
}

void LxShapeCache::Clear()
{
    m_kept.clear();
    m_seen.clear();
}
