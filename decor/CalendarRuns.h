// The texts of one calendar's month sheets, shaped: a calendar draws the same day numbers,
// weekday names, month numbers and years at every draw and in every month, so each distinct
// text in each size is shaped once and drawn again from what its shaping gave, until the
// calendar's font changes.
#pragma once

#include "text/LxFontInfo.h"
#include "text/LxString.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <unordered_map>

class CCalendarRuns {
public:
    // At most this many runs are kept: a calendar resized again and again asks for new sizes,
    // and past it the kept ones are dropped.
    static constexpr size_t kMaxRuns = 512;

    // The run of `text` in `font` (its size and character width included), shaped before when
    // it was asked for since the font last changed, and in the font's text colour.
    CLxString& Run(const CLxFontInfo& font, const QString& text);
    size_t Size() const { return m_runs.size(); }
    // Runs made and shaped by any calendar since the process started.
    static qint64 ShapedCount();

private:
    struct Key {
        QString text;
        int size = 0;
        int charWidth = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    // What the kept runs share: the font without its size, character width and colour.
    static CLxFontInfo SharedPart(const CLxFontInfo& font);

    CLxFontInfo m_font;
    std::unordered_map<Key, std::unique_ptr<CLxString>, KeyHash> m_runs;
};
