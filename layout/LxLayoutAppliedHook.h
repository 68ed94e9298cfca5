// After a layout style has been applied the document gives every text-bearing object of the
// page the chance to settle (fit its text, refresh its fonts). Those objects live in the text
// folder above this one, which installs the function that does it.
#pragma once

#include <utility>

class CLxObj;

class LxLayoutAppliedHook {
public:
    // Called for every object of the page and of its tables' cells; it acts on the
    // text-bearing ones.
    using Settle = void (*)(CLxObj* obj);

    // Installs `settle` (none: nothing settles) and answers the previous one.
    static Settle Install(Settle settle) { return std::exchange(s_settle, settle); }
    static Settle Installed() { return s_settle; }

private:
    // Constant-initialised, so installing from another file's static initialiser is safe.
    static inline Settle s_settle = nullptr;
};
