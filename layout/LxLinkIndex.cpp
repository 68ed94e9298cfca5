#include "layout/LxLinkIndex.h"

#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"

namespace {

// The link functions run on the user-interface thread only.
int64_t g_visits = 0;

}  // namespace

LxLinkIndex::LxLinkIndex(const CLxObjList& page, std::optional<int> onlyID) : m_onlyID(onlyID)
{
    for (CLxObj* top : page)
        Add(top, top);
}

void LxLinkIndex::Add(CLxObj* top, CLxObj* obj)
{
    if (!obj)
        return;
    ++g_visits;
    if ((obj->m_nLinkStatus & LxLink::Child) && (!m_onlyID || obj->m_nLinkID == *m_onlyID)) {
        std::vector<CLxObj*>& held = m_holders[obj->m_nLinkID];
        if (held.empty() || held.back() != top)
            held.push_back(top);
    }
    if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
        for (CLxObj* member : group->GetMemberList())
            Add(top, member);
    }
    if (auto* table = dynamic_cast<LxObjCells*>(obj)) {
        for (int cell = 0; cell < table->GetCellCount(); ++cell)
            Add(top, table->GetCellObject(cell));
    }
}

const std::vector<CLxObj*>* LxLinkIndex::HoldersOf(int linkID) const
{
    const auto found = m_holders.find(linkID);
    return found == m_holders.end() ? nullptr : &found->second;
}

int64_t LxLinkIndex::Visits()
{
    return g_visits;
}

void LxLinkIndex::CountVisits(int64_t objects)
{
    g_visits += objects;
}
