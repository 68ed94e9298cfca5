#include "layout/LxLinkIndex.h"

#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"
#include "platform/LxWorkProbe.h"

namespace {

// How many objects the link functions have looked at.
LxWorkProbe g_visits("LxLinkIndex.Visits");

// Indexes made: one per batch of link updates, not one per parent.
LxWorkProbe g_builds("LxLinkIndex.Builds");

}  // namespace

LxLinkIndex::LxLinkIndex(const CLxObjList& page, std::optional<int> onlyID) : m_onlyID(onlyID)
{
    g_builds.Add();
    for (CLxObj* top : page)
        Add(top, -1);
}

void LxLinkIndex::Add(CLxObj* obj, int container)
{
    if (!obj)
        return;
    g_visits.Add();
    const int position = m_position++;
    auto* group = dynamic_cast<LxObjGroup*>(obj);
    auto* table = dynamic_cast<LxObjCells*>(obj);
    if (!m_onlyID && (obj->m_nLinkStatus & LxLink::Parent))
        m_parents.emplace(obj, position);
    if (!group && !table) {
        // A group or a table never takes a text itself: its members do.
        if ((obj->m_nLinkStatus & LxLink::Child) && (!m_onlyID || obj->m_nLinkID == *m_onlyID))
            m_children[obj->m_nLinkID].push_back({obj, position, container});
        return;
    }
    const int self = int(m_containers.size());
    m_containers.push_back({obj, container, group != nullptr});
    if (group) {
        for (CLxObj* member : group->GetMemberList())
            Add(member, self);
    }
    if (table) {
        for (int cell = 0; cell < table->GetCellCount(); ++cell)
            Add(table->GetCellObject(cell), self);
    }
}

const std::vector<LxLinkIndex::Child>* LxLinkIndex::ChildrenOf(int linkID) const
{
    const auto found = m_children.find(linkID);
    return found == m_children.end() ? nullptr : &found->second;
}

int LxLinkIndex::PositionOf(const CLxObj* parent) const
{
    const auto found = m_parents.find(parent);
    return found == m_parents.end() ? -1 : found->second;
}

void LxLinkIndex::MarkChanged(int container)
{
    // A marked container's outer ones are marked already.
    while (container >= 0 && !m_containers[size_t(container)].changed) {
        m_containers[size_t(container)].changed = true;
        container = m_containers[size_t(container)].outer;
    }
}

void LxLinkIndex::RefitChanged()
{
    // The walk numbers a container before those inside it: backwards, the inner ones come first.
    for (size_t i = m_containers.size(); i-- > 0;) {
        Container& c = m_containers[i];
        if (!c.changed)
            continue;
        c.changed = false;
        // A group fits the groups among its members before itself.
        if (c.group && c.outer >= 0 && m_containers[size_t(c.outer)].group)
            continue;
        c.obj->Query(LxQuery::MemberChanged, 0, nullptr);
    }
}

void LxLinkIndex::CountVisits(int64_t objects)
{
    g_visits.Add(objects);
}
