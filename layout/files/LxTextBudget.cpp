#include "layout/files/LxTextBudget.h"

#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"
#include "resources/CnStringIds.h"

#include <algorithm>
#include <atomic>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_textScope = nullptr;
thread_local qint64 t_charged = 0;
// The charges refused on this thread: the text a refused operation still asked to lay out, to
// be measured.
LxWorkProbe g_refused("LxTextBudget.RefusedInAll", LxWorkProbe::Scope::Thread);
std::atomic<qint64> g_textBound{LxTextBudget::kMaxCost};

}  // namespace

LxTextBudget::Scope::Scope() : LxBudgetScope(t_textScope, g_textBound.load())
{
}

qint64 LxTextBudget::SetBound(qint64 cost)
{
    return g_textBound.exchange(cost);
}

bool LxTextBudget::ChargeRun(qint64 characters)
{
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
