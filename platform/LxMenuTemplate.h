// A menu as the resource library describes it: pop-ups, commands and separators with their
// texts ("&File", "&Print...\tCtrl+P"), command numbers and initial states (MF_ flags).
#pragma once

#include "resources/LxResourceAbi.h"
#include "platform/LxTypes.h"

#include <QString>
#include <vector>

struct LxMenuTemplate {
    struct Item {
        UINT id = 0; // command number; 0 for pop-ups and separators
        QString text;
        UINT flags = 0; // MF_ values
        std::vector<Item> items; // the pop-up's items

        bool IsPopup() const { return (flags & MF_POPUP) != 0; }
        bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    };

    UINT id = 0;
    std::vector<Item> items; // the menu bar, or the pop-ups of a menu of pop-ups

    // The pop-up at a position of the top level, null when there is none.
    const Item* Popup(int position) const;
    // The first command item with this number, searched depth first; null when absent.
    const Item* FindCommand(UINT command) const;
};
