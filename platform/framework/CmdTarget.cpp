/*
 * Finds the handler of a command or private message in a chain of static tables and calls it. The
 * search starts at the map of the object's own class, through the virtual GetMessageMap, and
 * climbs to the base maps. Parameters and result travel in one LxMsgCall.
 */
#include "platform/framework/CmdTarget.h"

#include "platform/framework/CmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const LxMessageMap* CCmdTarget::GetThisMessageMap()
{
    // Holds just the end marker; the null base link stops the climb here.
    static const LxMsgMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const LxMessageMap map = {nullptr, entries};
    return &map;
}

const LxMessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const LxMsgMapEntry* CCmdTarget::FindMessageEntry(UINT message, int nCode, UINT nID) const
{
    // The first match wins, so a derived class's entry hides its base's.
    for (const LxMessageMap* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const LxMsgMapEntry* e = map->lpEntries; e->nMessage != 0; ++e) {
            if (e->nMessage != message)
                continue;
            // Private messages match by number alone; code and id are ignored.
            if (message != WM_COMMAND)
                return e;
            if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    const LxMsgMapEntry* entry = FindMessageEntry(WM_COMMAND, nCode, nID);
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = entry;
        return TRUE;
    }
    LxMsgCall call;
    call.nID = nID;
    call.nCode = nCode;
    call.pExtra = pExtra;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        // A handler that calls ContinueRouting leaves the update to the next target.
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (!ui)
            return FALSE;
        // Reset before the call, so a flag left by an earlier target does not count. The flag, not
        // the handler's return value, decides the result.
        ui->m_bContinueRouting = FALSE;
        entry->pfn(this, call);
        return !ui->m_bContinueRouting;
    }
    return entry->pfn(this, call);
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands need the code and id that OnCmdMsg matches, and zero is the table's end marker.
    if (message == WM_COMMAND || message == WM_NULL)
        return FALSE;
    const LxMsgMapEntry* entry = FindMessageEntry(message, 0, 0);
    if (!entry)
        return FALSE;
    LxMsgCall call;
    call.wParam = wParam;
    call.lParam = lParam;
    entry->pfn(this, call);
    // Stays 0 when the handler sets no result.
    if (pResult)
        *pResult = call.result;
    return TRUE;
}
