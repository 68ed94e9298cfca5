/*
 * Looks up pop-ups by position and commands by number in a menu tree; the returned pointers point
 * into the template's own vectors and last only as long as those stay unchanged.
 */
#include "platform/LxMenuTemplate.h"

namespace {
const LxMenuTemplate::Item* FindIn(const std::vector<LxMenuTemplate::Item>& items, UINT command)
{
    for (const LxMenuTemplate::Item& item : items) {
        // A pop-up is only descended into, so its own id can't match.
        if (item.IsPopup()) {
            if (const LxMenuTemplate::Item* found = FindIn(item.items, command))
                return found;
        } else if (!item.IsSeparator() && item.id == command) {
            return &item;
        }
    }
    return nullptr;
}
} // namespace

const LxMenuTemplate::Item* LxMenuTemplate::Popup(int position) const
{
    if (position < 0 || size_t(position) >= items.size() || !items[size_t(position)].IsPopup())
        return nullptr;
    return &items[size_t(position)];
}

const LxMenuTemplate::Item* LxMenuTemplate::FindCommand(UINT command) const { return FindIn(items, command); }
