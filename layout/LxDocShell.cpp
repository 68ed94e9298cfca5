/*
 * Routes callers to the installed shell, or to a static default one while the pointer is null.
 */
#include "layout/LxDocShell.h"

#include "layout/LxLayoutStyleApplier.h"

namespace {
LxDocShell g_emptyShell;
LxDocShell* g_shell = nullptr;
}  // namespace

LxDocShell& LxDocShell::Instance()
{
    return g_shell ? *g_shell : g_emptyShell;
}

LxDocShell* LxDocShell::Install(LxDocShell* shell)
{
    LxDocShell* previous = g_shell;
    g_shell = shell;
    return previous;
}

LxDocShell* LxDocShell::Installed()
{
    return g_shell;
}

// Defined out of line because destroying the unique_ptr needs the complete applier type.
std::unique_ptr<LxLayoutStyleApplier> LxDocShell::CreateLayoutStyle()
{
    return nullptr;
}
