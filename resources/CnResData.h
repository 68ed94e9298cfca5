// The tables of the resource library, each defined in its own source file and gathered by
// CnResTable.cpp into the one table the library exports.
#pragma once

#include "resources/LxResourceAbi.h"

extern const LxResString g_cnresStrings[];
extern const uint32_t g_cnresStringCount;
extern const LxResMenu g_cnresMenus[];
extern const uint32_t g_cnresMenuCount;
extern const LxResAccelTable g_cnresAccelerators[];
extern const uint32_t g_cnresAcceleratorCount;
extern const LxResDialog g_cnresDialogs[];
extern const uint32_t g_cnresDialogCount;
extern const LxResVersion g_cnresVersion;

// Drawn at build time by cnres-artgen (CnResArt.cpp in the build folder).
extern const LxResImage g_cnresBitmaps[];
extern const uint32_t g_cnresBitmapCount;
extern const LxResImage g_cnresIcons[];
extern const uint32_t g_cnresIconCount;
extern const LxResImage g_cnresCursors[];
extern const uint32_t g_cnresCursorCount;
