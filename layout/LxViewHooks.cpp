/*
 * Holds one process-wide pointer to the hooks in force; Get falls back to a shared base instance
 * with the default answers while that pointer is null.
 */
#include "layout/LxViewHooks.h"

#include "platform/framework/CmdUI.h"

#include <utility>

namespace {
LxViewHooks* g_viewHooks = nullptr;
}  // namespace

LxViewHooks& LxViewHooks::Get()
{
    static LxViewHooks empty;
    return g_viewHooks ? *g_viewHooks : empty;
}

LxViewHooks* LxViewHooks::Installed()
{
    return g_viewHooks;
}

LxViewHooks* LxViewHooks::Install(LxViewHooks* hooks)
{
    return std::exchange(g_viewHooks, hooks);
}

void LxViewHooks::UpdatePrint(CLxView* /*view*/, CCmdUI* ui)
{
    ui->Enable(FALSE);
}
