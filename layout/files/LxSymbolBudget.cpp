#include "layout/files/LxSymbolBudget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Each thread reads its own layouts.
thread_local LxSymbolBudget::Scope* t_current = nullptr;

}  // namespace

LxSymbolBudget::Scope::Scope() : m_outer(t_current)
{
    t_current = this;
}

LxSymbolBudget::Scope::~Scope()
{
    t_current = m_outer;
}

bool LxSymbolBudget::Scope::Take(qint64 cost, bool object)
{
    if (m_excess != NotExceeded)
        return false;
    // A symbol smaller than its estimate gives the difference back.
    if (cost < 0) {
        m_charged = std::max<qint64>(m_charged + cost, 0);
        return true;
    }
    if (cost > kMaxCost - m_charged) {
        // Where the barcodes' own share is most of the work, their number is what to cut.
        const qint64 objects = (m_objects + (object ? 1 : 0)) * kObjectCost;
        m_excess = objects * 2 >= m_charged + cost ? TooManyBarcodes : TooLarge;
        return false;
    }
    m_charged += cost;
    m_objects += object ? 1 : 0;
    return true;
}

bool LxSymbolBudget::ChargeObject()
{
    return !t_current || t_current->Take(kObjectCost, true);
}

bool LxSymbolBudget::Charge(qint64 modules)
{
    return !t_current || t_current->Take(modules, false);
}

bool LxSymbolBudget::Exceeded()
{
    return t_current && t_current->Exceeded();
}

QString LxSymbolBudget::Message(Excess excess)
{
    if (excess == TooManyBarcodes)
        return LxResourceStrings::LoadString(CnStr::SymbolBudgetCount)
            .replace(QStringLiteral("%1"), QString::number(kMaxCost / kObjectCost));
    return LxResourceStrings::LoadString(CnStr::SymbolBudget);
}
