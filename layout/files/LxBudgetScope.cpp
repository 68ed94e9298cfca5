/*
 * Links each scope into its budget's stack and puts the outer one back at the end, so scopes must
 * end in reverse order.
 */
#include "layout/files/LxBudgetScope.h"

#include <algorithm>

LxBudgetScope::LxBudgetScope(LxBudgetScope*& innermost, qint64 bound)
    : m_innermost(innermost), m_outer(innermost), m_bound(bound)
{
    m_innermost = this;
}

LxBudgetScope::~LxBudgetScope()
{
    m_innermost = m_outer;
}

bool LxBudgetScope::Take(qint64 cost)
{
    if (m_exceeded)
        return false;
    if (cost < 0) {
        m_charged = std::max<qint64>(m_charged + cost, 0);
        return true;
    }
    // Compared by subtraction, so that a huge cost cannot overflow the sum.
    if (cost > m_bound - m_charged) {
        m_exceeded = true;
        return false;
    }
    m_charged += cost;
    return true;
}
