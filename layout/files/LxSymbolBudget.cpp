#include "layout/files/LxSymbolBudget.h"

#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Each thread reads its own layouts.
thread_local LxSymbolBudget::Scope* t_current = nullptr;
thread_local LxSymbolBudget::Build* t_build = nullptr;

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
    if (m_refused)
        return false;
    // A symbol smaller than its estimate gives the difference back.
    if (cost < 0) {
        m_charged = std::max<qint64>(m_charged + cost, 0);
        return true;
    }
    if (cost > kMaxCost - m_charged) {
        const qint64 builds = m_objects + (object ? 1 : 0);
        const qint64 total = m_charged + cost;
        // Where the barcodes' own share is most of the work, their number is what to cut.
        const Excess excess = builds * kObjectCost * 2 >= total ? TooManyBarcodes : TooLarge;
        m_refused = Refused(excess, kMaxCost * builds / total);
        return false;
    }
    m_charged += cost;
    m_objects += object ? 1 : 0;
    return true;
}

LxSymbolBudget::Build::Build() : m_outer(t_build)
{
    t_build = this;
}

LxSymbolBudget::Build::~Build()
{
    t_build = m_outer;
}

bool LxSymbolBudget::ChargeObject()
{
    return !t_current || t_current->Take(kObjectCost, true);
}

bool LxSymbolBudget::Charge(qint64 modules)
{
    return !t_current || t_current->Take(modules, false);
}

bool LxSymbolBudget::ChargeSymbol(const QByteArray& request, qint64 least,
                                  const std::function<std::optional<qint64>()>& make)
{
    if (t_build && t_build->m_charged.contains(request)) {
        make();
        return !Exceeded();
    }
    if (!Charge(least))
        return false;
    // A symbol that was not made did its work all the same: its estimate stays charged.
    const std::optional<qint64> modules = make();
    if (modules && !Charge(*modules - least))
        return false;
    if (t_build)
        t_build->m_charged.insert(request);
    return true;
}

bool LxSymbolBudget::Exceeded()
{
    return t_current && t_current->Exceeded();
}

QString LxSymbolBudget::Message(const Refused& refused)
{
    if (refused.excess == PicturesTooLarge)
        return LxPictureBudget::Message();
    if (refused.excess == TooManyBarcodes)
        return LxResourceStrings::LoadString(CnStr::SymbolBudgetCount)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(refused.barcodes)));
    return LxResourceStrings::LoadString(CnStr::SymbolBudget);
}
