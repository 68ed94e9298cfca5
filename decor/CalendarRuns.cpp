// The shaped texts of calendars' month sheets.
#include "decor/CalendarRuns.h"

#include "platform/LxWorkProbe.h"

#include <QHash>

#include <utility>

namespace {

// Runs made and shaped by any thread.
LxWorkProbe s_shaped("CCalendarRuns.ShapedCount");

}  // namespace

size_t CCalendarRuns::KeyHash::operator()(const Key& key) const
{
    const LOGFONTW& lf = key.font.logFont;
    // Covers only some of the key's fields: equal keys still hash alike, and operator== tells
    // apart keys that differ elsewhere.
    return size_t(qHashMulti(0, key.text, key.font.size, lf.lfWidth, lf.lfWeight, key.font.effect));
}

CCalendarRuns& CCalendarRuns::ForThread()
{
    thread_local CCalendarRuns runs;
    return runs;
}

// The reference lasts only until a call finds the map full and clears it, so use a run before
// asking for the next.
CLxString& CCalendarRuns::Run(const CLxFontInfo& font, const QString& text)
{
    Key key{text, font};
    key.font.textColor = 0;
    auto found = m_runs.find(key);
    if (found == m_runs.end()) {
        if (m_runs.size() >= kMaxRuns)
            m_runs.clear();
        auto run = std::make_unique<CLxString>(font);
        run->SetString(text);
        run->Shape();
        s_shaped.Add();
        found = m_runs.emplace(std::move(key), std::move(run)).first;
    }
    CLxString& run = *found->second;
    // A kept run may carry an earlier call's colour, so it is set every time.
    run.fontInfo.textColor = font.textColor;
    return run;
}
