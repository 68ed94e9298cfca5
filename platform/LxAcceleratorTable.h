// A table of keyboard accelerators: keys with their modifiers (FVIRTKEY, FSHIFT, FCONTROL,
// FALT) and the command they post.
#pragma once

#include "resources/LxResourceAbi.h"
#include "platform/LxTypes.h"

#include <QKeySequence>
#include <vector>

struct LxAcceleratorTable {
    struct Entry {
        WORD flags = 0;
        WORD key = 0;
        UINT command = 0;
    };

    UINT id = 0;
    std::vector<Entry> entries;

    // The key as Qt names it, for menus and shortcuts; empty for keys it cannot express.
    static QKeySequence KeySequence(const Entry& entry);
};
