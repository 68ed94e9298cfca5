#include "layout/files/LxTextBudget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>
#include <atomic>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_textScope = nullptr;
thread_local qint64 t_charged = 0;
thread_local qint64 t_refused = 0;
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
        ++t_refused;
        return false;
    }
    t_charged += std::max<qint64>(cost, 0);
    return true;
}

bool LxTextBudget::Admits(qint64 characters)
{
    const qint64 cost = std::max<qint64>(characters, 0);
    if (!LxBudgetScope::ChargeInnermost(t_textScope, cost)) {
        ++t_refused;
        return false;
    }
    LxBudgetScope::ChargeInnermost(t_textScope, -cost);
    return true;
}

qint64 LxTextBudget::ChargedInAll()
{
    return t_charged;
}

qint64 LxTextBudget::RefusedInAll()
{
    return t_refused;
}

bool LxTextBudget::Exceeded()
{
    return LxBudgetScope::InnermostExceeded(t_textScope);
}

QString LxTextBudget::Message()
{
    return LxResourceStrings::LoadString(CnStr::TextBudget);
}
