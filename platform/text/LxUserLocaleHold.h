// Keeps the user locale's name while a batch of texts is laid out, such as a page's objects
// taking a record: each layout asks for the name, and asking the platform takes a lock each
// time. Nothing in such a batch changes the locale. A hold within a hold keeps the outer one's
// name.
#pragma once

#include <QString>

class LxUserLocaleHold {
public:
    LxUserLocaleHold();
    ~LxUserLocaleHold();
    LxUserLocaleHold(const LxUserLocaleHold&) = delete;
    LxUserLocaleHold& operator=(const LxUserLocaleHold&) = delete;

    // The name kept on this thread; null when no hold is open.
    static const QString* Held();

private:
    bool m_outer;
};
