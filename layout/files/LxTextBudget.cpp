#include "layout/files/LxTextBudget.h"

#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"
#include "resources/CnStringIds.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_textScope = nullptr;
thread_local qint64 t_charged = 0;
// The charges refused on this thread: the text a refused operation still asked to lay out, to
// be measured.
LxWorkProbe g_refused("LxTextBudget.RefusedInAll", LxWorkProbe::Scope::Thread);
std::atomic<qint64> g_textBound{LxTextBudget::kMaxCost};

thread_local quint64 t_scopes = 0;
// The text being laid out in the innermost scope, if any.
thread_local LxTextBudget::Text* t_text = nullptr;

}  // namespace

LxTextBudget::Scope::Scope() : LxBudgetScope(t_textScope, g_textBound.load()), m_serial(++t_scopes)
{
}

LxTextBudget::Text::Text(Mark& mark, qint64 characters, const std::function<qint64()>& ownRuns,
                         std::function<qint64()> runs)
    : m_outer(t_text)
{
    if (!t_textScope)
        return;
    m_mark = &mark;
    m_runs = std::move(runs);
    t_text = this;
    const quint64 scope = static_cast<const Scope*>(t_textScope)->m_serial;
    qint64 cost = 0;
    if (mark.m_scope != scope) {
        // The text as it stands: its own runs, each shaped at least once.
        mark.m_scope = scope;
        mark.m_characters = 0;
        mark.m_runs = ownRuns();
        mark.m_lines = 0;
        cost = mark.m_runs * kRunCost;
    }
    cost += std::max<qint64>(characters - mark.m_characters, 0);
    mark.m_characters = std::max(mark.m_characters, characters);
    m_admitted = Charge(cost) && ChargeLines();
}

LxTextBudget::Text::~Text()
{
    if (!m_mark)
        return;
    // The runs the layout kept, parted at its line ends: the operation is refused if they
    // pass the budget.
    ChargeLines();
    t_text = m_outer;
}

bool LxTextBudget::Text::ChargeLines()
{
    const qint64 lines = m_runs() - m_mark->m_runs;
    if (lines <= m_mark->m_lines)
        return !Exceeded();
    const qint64 more = lines - m_mark->m_lines;
    m_mark->m_lines = lines;
    return Charge(more * kLineCost);
}

LxTextBudget::Apart::Apart() : m_outer(t_text)
{
    t_text = nullptr;
}

LxTextBudget::Apart::~Apart()
{
    t_text = m_outer;
}

qint64 LxTextBudget::SetBound(qint64 cost)
{
    return g_textBound.exchange(cost);
}

bool LxTextBudget::ChargeRun(qint64 characters)
{
    if (t_text)
        return !Exceeded();
    return Charge(kRunCost + std::max<qint64>(characters, 0));
}

bool LxTextBudget::Charge(qint64 cost)
{
    if (!LxBudgetScope::ChargeInnermost(t_textScope, std::max<qint64>(cost, 0))) {
        g_refused.Add();
        return false;
    }
    t_charged += std::max<qint64>(cost, 0);
    return true;
}

bool LxTextBudget::Admits(qint64 characters)
{
    const qint64 cost = std::max<qint64>(characters, 0);
    if (!LxBudgetScope::ChargeInnermost(t_textScope, cost)) {
        g_refused.Add();
        return false;
    }
    LxBudgetScope::ChargeInnermost(t_textScope, -cost);
    return true;
}

qint64 LxTextBudget::ChargedInAll()
{
    return t_charged;
}

bool LxTextBudget::Exceeded()
{
    return LxBudgetScope::InnermostExceeded(t_textScope);
}

QString LxTextBudget::Message()
{
    return LxResourceStrings::LoadString(CnStr::TextBudget);
}
