/*
 * Charges barcode work to the thread's innermost scope and keeps the reason for its first refusal.
 * ChargeObject, Charge and ChargeSymbol all end in Scope::Take, while the current Build remembers
 * which requests it has already paid for. Refusal later joins that reason with the state of the
 * picture and text scopes opened alongside.
 */
#include "layout/files/LxSymbolBudget.h"

#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <atomic>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_current = nullptr;
thread_local LxSymbolBudget::Build* t_build = nullptr;
std::atomic<qint64> g_symbolBound{LxSymbolBudget::kMaxCost};

LxSymbolBudget::Scope* Current()
{
    // The cast holds because only LxSymbolBudget::Scope hands t_current to the base constructor.
    // Callers test t_current for null first.
    return static_cast<LxSymbolBudget::Scope*>(t_current);
}

}  // namespace

LxSymbolBudget::Scope::Scope() : LxBudgetScope(t_current, g_symbolBound.load())
{
}

LxSymbolBudget::Refused LxSymbolBudget::Scope::Refusal() const
{
    if (m_refused)
        return m_refused;
    if (m_pictures.Exceeded())
        return Refused(PicturesTooLarge, 0, m_pictures.Unusable());
    return m_text.Exceeded() ? Refused(TextTooLong) : Refused();
}

bool LxSymbolBudget::Scope::Take(qint64 cost, bool object)
{
    // Read before the charge, so that total below is the sum the refused work would have reached.
    const qint64 charged = Charged();
    if (!LxBudgetScope::Take(cost)) {
        // Later refusals in the same scope leave the first reason and count as they are.
        if (!m_refused) {
            const qint64 builds = m_objects + (object ? 1 : 0);
            const qint64 total = charged + cost;
            // Where the barcodes' own share is most of the work, their number is what to cut.
            const Excess excess = builds * kObjectCost * 2 >= total ? TooManyBarcodes : TooLarge;
            // With a bound of 2,097,152, a total of 2,098,000 and 3,000 builds, the objects' share
            // doubled is 3,072,000, so the count is blamed and 2,998 is reported. With 1,000
            // builds it is 1,024,000, and the size is blamed.
            m_refused = Refused(excess, Bound() * builds / total);
        }
        return false;
    }
    m_objects += object ? 1 : 0;
    return true;
}

LxSymbolBudget::Build::Build() : m_outer(t_build)
{
    t_build = this;
}

LxSymbolBudget::Build::~Build()
{
    // Builds form a stack through m_outer, so they must end in the reverse order of their start.
    t_build = m_outer;
}

qint64 LxSymbolBudget::SetBound(qint64 cost)
{
    return g_symbolBound.exchange(cost);
}

bool LxSymbolBudget::ChargeObject()
{
    return !t_current || Current()->Take(kObjectCost, true);
}

bool LxSymbolBudget::Charge(qint64 modules)
{
    return !t_current || Current()->Take(modules, false);
}

bool LxSymbolBudget::ChargeSymbol(const QByteArray& request, qint64 least,
                                  const std::function<std::optional<qint64>()>& make)
{
    if (t_build && t_build->m_charged.contains(request)) {
        // The caller still needs the symbol, so make runs, but its module count is not charged.
        make();
        return !Exceeded();
    }
    if (!Charge(least))
        return false;
    // A symbol that was not made did its work all the same: its estimate stays charged.
    const std::optional<qint64> modules = make();
    // An estimate of 400 for a symbol of 441 modules charges 41 more; one of 500 gives back 59.
    if (modules && !Charge(*modules - least))
        return false;
    if (t_build)
        t_build->m_charged.insert(request);
    return true;
}

bool LxSymbolBudget::Exceeded()
{
    return LxBudgetScope::InnermostExceeded(t_current);
}

bool LxSymbolBudget::OperationRefused()
{
    return t_current && Current()->Refusal();
}

QString LxSymbolBudget::Message(const Refused& refused)
{
    if (refused.excess == PicturesTooLarge)
        return LxPictureBudget::Message(refused.picture);
    if (refused.excess == TextTooLong)
        return LxTextBudget::Message();
    if (refused.excess == TooManyBarcodes)
        return LxResourceStrings::LoadString(CnStr::SymbolBudgetCount)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(refused.barcodes)));
    return LxResourceStrings::LoadString(CnStr::SymbolBudget);
}
