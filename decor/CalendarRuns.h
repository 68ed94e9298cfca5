// The texts of calendars' month sheets, shaped: a calendar draws the same day numbers, weekday
// names, month numbers and years at every draw and in every month, and the calendars of a
// layout mostly in the same font and sizes. So each distinct text in each font and size is
// shaped once on a thread and drawn again from what its shaping gave.
#pragma once

#include "text/LxFontInfo.h"
#include "text/LxString.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <unordered_map>

class CCalendarRuns {
public:
    // At most this many runs are kept, all dropped when one more is needed: calendars of many
    // fonts or sizes (a calendar resized again and again) would otherwise hold runs without end.
    static constexpr size_t kMaxRuns = 256;

    // The runs of the calendars drawn on this thread.
    static CCalendarRuns& ForThread();

    // The run of `text` in `font` (its size and character width included), shaped when it was
    // not kept, and in the font's text colour.
    CLxString& Run(const CLxFontInfo& font, const QString& text);
    size_t Size() const { return m_runs.size(); }
    void Clear() { m_runs.clear(); }

private:
    // The text and its font, without the colour it is drawn in.
    struct Key {
        QString text;
        CLxFontInfo font;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    std::unordered_map<Key, std::unique_ptr<CLxString>, KeyHash> m_runs;
};
