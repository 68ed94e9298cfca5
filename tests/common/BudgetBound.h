// Sets the bound of the scopes a layout budget (LxSymbolBudget, LxTextBudget) opens while it
// lives, so that a test reaches the bound with a small layout.
#pragma once

#include <QtGlobal>

template <class Budget>
class BudgetBound {
public:
    explicit BudgetBound(qint64 cost) : m_previous(Budget::SetBound(cost)) {}
    ~BudgetBound() { Budget::SetBound(m_previous); }
    BudgetBound(const BudgetBound&) = delete;
    BudgetBound& operator=(const BudgetBound&) = delete;

private:
    qint64 m_previous;
};
