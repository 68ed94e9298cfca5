#include "layout/files/LxSymbolBudget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

LxSymbolBudget::ElementMeasure g_measure = nullptr;
// Each thread reads its own layouts.
thread_local LxSymbolBudget::Scope* t_current = nullptr;

}  // namespace

void LxSymbolBudget::SetElementMeasure(ElementMeasure measure)
{
    g_measure = measure;
}

bool LxSymbolBudget::PackageFits(LxXmlElement root)
{
    if (!g_measure || !root)
        return true;
    qint64 total = 0;
    // Depth first without recursion: the element count of a package is bounded, its depth
    // is not known here.
    LxXmlElement e = root;
    while (e) {
        if (const qint64 bytes = g_measure(e); bytes >= 0)
            total += std::max(bytes, kMinObjectBytes);
        if (total > kMaxBytes)
            return false;
        if (LxXmlElement child = e.FirstChildElement()) {
            e = child;
            continue;
        }
        while (e && e != root && !e.NextSiblingElement())
            e = e.ParentElement();
        e = e && e != root ? e.NextSiblingElement() : LxXmlElement();
    }
    return true;
}

LxSymbolBudget::Scope::Scope() : m_outer(t_current)
{
    t_current = this;
}

LxSymbolBudget::Scope::~Scope()
{
    t_current = m_outer;
}

bool LxSymbolBudget::Charge(qint64 bytes)
{
    Scope* scope = t_current;
    if (!scope)
        return true;
    bytes = std::max(bytes, kMinObjectBytes);
    if (scope->m_exceeded || bytes > kMaxBytes - scope->m_charged) {
        scope->m_exceeded = true;
        return false;
    }
    scope->m_charged += bytes;
    return true;
}

QString LxSymbolBudget::Message()
{
    return LxResourceStrings::LoadString(CnStr::SymbolBudget)
        .replace(QStringLiteral("%1"), QString::number(kMaxBytes >> 10));
}
