// Where a page's link children sit, for passing a parent's text on: per link ID, the objects of
// the page that hold a child of that ID (the child itself, or the group or table it sits in),
// each once and in page order. One walk of the page serves every parent of an update, so the
// update does work in proportion to the page's objects, not to their square. The link
// functions count the objects they look at, for those who bound their work.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class CLxObj;
class CLxObjList;

class LxLinkIndex {
public:
    // With `onlyID`, the holders of children of that ID only, for passing one parent's text on.
    explicit LxLinkIndex(const CLxObjList& page, std::optional<int> onlyID = std::nullopt);

    // The holders of children of the ID; null when the page holds none.
    const std::vector<CLxObj*>* HoldersOf(int linkID) const;

    // How many objects the link functions have looked at in this process.
    static int64_t Visits();
    static void CountVisits(int64_t objects);

private:
    void Add(CLxObj* top, CLxObj* obj);

    std::unordered_map<int, std::vector<CLxObj*>> m_holders;
    std::optional<int> m_onlyID;
};
