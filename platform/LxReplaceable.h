// The slot behind a class's SetHandler: one process-wide handler that tests and tools put in
// place of a dialog or a call into the system. An empty handler leaves the real one in use.
#pragma once

#include <utility>

// `Owner` is the class the slot belongs to, which keeps apart slots of the same handler type.
template <typename Handler, typename Owner>
class LxReplaceable {
public:
    static Handler& Get()
    {
        static Handler handler;
        return handler;
    }

    // Puts `handler` in place; returns the one it replaces.
    static Handler Replace(Handler handler) { return std::exchange(Get(), std::move(handler)); }
};
