// The shaped texts of one calendar's month sheets.
#include "decor/CalendarRuns.h"

#include <QHash>

#include <atomic>
#include <utility>

namespace {

std::atomic<qint64> s_shaped{0};

}  // namespace

size_t CCalendarRuns::KeyHash::operator()(const Key& key) const
{
    return size_t(qHashMulti(0, key.text, key.size, key.charWidth));
}

CLxFontInfo CCalendarRuns::SharedPart(const CLxFontInfo& font)
{
    CLxFontInfo shared = font;
    shared.size = 0;
    shared.logFont.lfHeight = 0;
    shared.logFont.lfWidth = 0;
    shared.textColor = 0;
    return shared;
}

CLxString& CCalendarRuns::Run(const CLxFontInfo& font, const QString& text)
{
    if (CLxFontInfo shared = SharedPart(font); !(shared == m_font)) {
        m_runs.clear();
        m_font = shared;
    }
    Key key{text, font.size, int(font.logFont.lfWidth)};
    auto found = m_runs.find(key);
    if (found == m_runs.end()) {
        if (m_runs.size() >= kMaxRuns)
            m_runs.clear();
        auto run = std::make_unique<CLxString>(font);
        run->SetString(text);
        run->Shape();
        s_shaped.fetch_add(1, std::memory_order_relaxed);
        found = m_runs.emplace(std::move(key), std::move(run)).first;
    }
    CLxString& run = *found->second;
    run.fontInfo.textColor = font.textColor;
    return run;
}

qint64 CCalendarRuns::ShapedCount()
{
    return s_shaped.load(std::memory_order_relaxed);
}
