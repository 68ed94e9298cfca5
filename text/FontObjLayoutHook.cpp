// Text-bearing objects settle after a layout style through their own virtual operation.
#include "layout/LxLayoutAppliedHook.h"
#include "text/FontObj.h"

namespace {

void SettleFontObject(CLxObj* obj)
{
    if (auto* text = dynamic_cast<CFontObj*>(obj))
        text->OnLayoutApplied();
}

const bool g_hookInstalled = (LxLayoutAppliedHook::Install(&SettleFontObject), true);

}  // namespace
