// One operation's share of a bounded kind of work (barcode modules, picture pixels, text laid
// out): what the operation has charged, and whether it passed the bound. Each budget keeps its
// own stack of scopes on each thread; scopes nest, and a budget charges the innermost one.
#pragma once

#include <QtGlobal>

class LxBudgetScope {
public:
    LxBudgetScope(const LxBudgetScope&) = delete;
    LxBudgetScope& operator=(const LxBudgetScope&) = delete;

    // A charge was refused: the operation passed the bound.
    bool Exceeded() const { return m_exceeded; }
    qint64 Charged() const { return m_charged; }
    qint64 Bound() const { return m_bound; }

    // A budget's charge and question for its innermost scope (null outside every scope, where
    // all work goes ahead).
    static bool ChargeInnermost(LxBudgetScope* innermost, qint64 cost) { return !innermost || innermost->Take(cost); }
    static bool InnermostExceeded(const LxBudgetScope* innermost) { return innermost && innermost->Exceeded(); }

protected:
    // `innermost` is the budget's innermost scope of this thread: this scope takes its place
    // until it ends.
    LxBudgetScope(LxBudgetScope*& innermost, qint64 bound);
    ~LxBudgetScope();

    // Charges `cost` (a negative one gives back what an estimate took too much, down to
    // nothing): false once the charged work would pass the bound, and from then on for every
    // charge, for the operation is refused.
    bool Take(qint64 cost);

private:
    LxBudgetScope*& m_innermost;
    LxBudgetScope* m_outer;
    qint64 m_bound;
    qint64 m_charged = 0;
    bool m_exceeded = false;
};
