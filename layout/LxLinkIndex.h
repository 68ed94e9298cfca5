// Where a page's link children sit, for passing a parent's text on: per link ID, the exact
// children of that ID in page order, each with the group or table it sits in; and the page's
// parents by their place in that order. One walk of the page serves every parent of an update,
// each child takes the text itself, and each container that holds a changed child is fitted
// to it once when the update ends, so the update does work in proportion to the page's
// objects, not to their square. The link functions count the objects they look at, for those
// who bound their work.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class CLxObj;
class CLxObjList;

class LxLinkIndex {
public:
    struct Child {
        CLxObj* obj;
        int position;   // in page order, the order a record is applied in
        int container;  // the group or table it sits in (an index of this walk), -1 on the page
    };

    // With `onlyID`, the children of that ID only, for passing one parent's text on.
    explicit LxLinkIndex(const CLxObjList& page, std::optional<int> onlyID = std::nullopt);

    // The exact children of the ID; null when the page holds none.
    const std::vector<Child>* ChildrenOf(int linkID) const;
    // The parent's place in page order (an index of the whole page); -1 when it is no parent
    // of the page. The pointer is only compared: an object queued for an update may be gone.
    int PositionOf(const CLxObj* parent) const;

    // A member of the container took a text: it and the containers around it are fitted again.
    void MarkChanged(int container);
    // Fits each marked container once, innermost first, as it fits itself after a member
    // changed: a group its frame to its members (member groups first), a table its grid.
    void RefitChanged();

    // Objects the link functions of the document have looked at, counted with the index's own.
    static void CountVisits(int64_t objects);

private:
    struct Container {
        CLxObj* obj;
        int outer;  // -1 on the page
        bool group;
        bool changed = false;
    };
    void Add(CLxObj* obj, int container);

    std::unordered_map<int, std::vector<Child>> m_children;
    std::unordered_map<const CLxObj*, int> m_parents;
    std::vector<Container> m_containers;
    std::optional<int> m_onlyID;
    int m_position = 0;
};
