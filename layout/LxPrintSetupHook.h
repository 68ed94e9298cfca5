// The print set-up belongs to the printing folder above this one. The layout document's
// Printer Setup commands (57605, 57606) and the main frame's system command 0xE100 reach it
// through the function that folder installs here.
#pragma once

#include "platform/LxTypes.h"

class CLxDoc;
class QWidget;

struct LxPrintSetupHook {
    // Shows the print set-up for the document's current sheet; `command` tells where it
    // starts. TRUE when it ran.
    using Run = BOOL (*)(CLxDoc* doc, UINT command, QWidget* parent);

    // Installs `run` (none: nothing to run) and answers the previous one.
    static Run Install(Run run);
    static Run Installed();
};
