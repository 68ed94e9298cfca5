// What shaping gave for recent texts on this thread, by characters, font and item: a page of
// labels repeats most of its values (the same record on every label, a company or town on
// many), and a value shaped once is then taken from here by every run that holds it. A text is
// kept only once it was seen shaped before, so a merge of values that never repeat only marks
// them. Bounded in texts, lengths and marks; emptied when the installed fonts or font instances
// change.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LxShapeCache {
public:
    // What shaping a run gives (the members are named as the run's).
    struct Shaping {
        QString text;
        LOGFONTW logFont{};
        SCRIPT_ANALYSIS analysisIn{}, analysisOut{};
        int naturalCharWidth = 0;
        std::shared_ptr<const OUTLINETEXTMETRICW> outlineMetrics;
        std::vector<WORD> glyphs, clusters;
        std::vector<SCRIPT_VISATTR> visAttrs;
        std::vector<int> advances;
        std::vector<GOFFSET> glyphOffsets;
        std::vector<GLYPHMETRICS> glyphMetrics;
    };
    // The longest text kept, in UTF-16 units; the number of texts and of marks kept at most.
    static constexpr int kLongestText = 64;
    static constexpr size_t kTexts = 1024;
    static constexpr size_t kMarks = 4096;

    static LxShapeCache& ForThread();

    // A text's key: its hash over the characters, the font record and the item shaping starts
    // from. Zero for a text too long to keep.
    static size_t KeyOf(const QString& text, const LOGFONTW& logFont, const SCRIPT_ANALYSIS& analysisIn);
    // The shaping kept for these, or null.
    const Shaping* Find(size_t key, const QString& text, const LOGFONTW& logFont, const SCRIPT_ANALYSIS& analysisIn);
    // The entry to fill with the shaping of these when they were seen before (its key fields
    // are set), else null: then they are only marked as seen.
    Shaping* Admit(size_t key, const QString& text, const LOGFONTW& logFont, const SCRIPT_ANALYSIS& analysisIn);
    void Clear();

private:
    // Empties the cache when the fonts it was filled from changed.
    void FollowFonts();

    std::unordered_map<size_t, Shaping> m_kept;
    std::unordered_set<size_t> m_seen;
    int m_fontGeneration = -1, m_fontEpoch = -1;
};
