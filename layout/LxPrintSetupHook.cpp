#include "layout/LxPrintSetupHook.h"

#include "layout/LxDoc.h"

namespace {
LxPrintSetupHook::Run& Current()
{
    static LxPrintSetupHook::Run run = nullptr;
    return run;
}
}  // namespace

LxPrintSetupHook::Run LxPrintSetupHook::Install(Run run)
{
    const Run previous = Current();
    Current() = run;
    return previous;
}

LxPrintSetupHook::Run LxPrintSetupHook::Installed() { return Current(); }

// The document's side of the print set-up: the command hands the document to the printing
// folder's sheet.
BOOL CLxDoc::OnPageSetup(UINT nID)
{
    const LxPrintSetupHook::Run run = LxPrintSetupHook::Installed();
    return run ? run(this, nID, nullptr) : FALSE;
}
