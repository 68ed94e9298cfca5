// The library's one export: the table of all its resources.
#include "resources/CnResApp.h"
#include "resources/CnResData.h"

namespace {
const LxResTable* BuildTable()
{
    // The values are matched to the fields of LxResTable by position, so their order must follow
    // its declaration. Being static, the table outlives the call and its address can be handed
    // out.
    static const LxResTable table = {
        kLxResourceAbiVersion,
        sizeof(LxResTable),
        g_cnresStringCount, g_cnresStrings,
        g_cnresMenuCount, g_cnresMenus,
        g_cnresAcceleratorCount, g_cnresAccelerators,
        g_cnresDialogCount, g_cnresDialogs,
        g_cnresBitmapCount, g_cnresBitmaps,
        g_cnresIconCount, g_cnresIcons,
        g_cnresCursorCount, g_cnresCursors,
        &g_cnresVersion,
    };
    return &table;
}
} // namespace

extern "C" __attribute__((visibility("default"))) const LxResTable* CnResGetTable(void)
{
    // The caller gets null while the application object is not initialised.
    return CnResApp().IsInitialised() ? BuildTable() : nullptr;
}
