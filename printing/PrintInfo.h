// What one print command carries through the print loop: the job, the printer's target and
// context (owned, released with the print information), the page's draw rectangle, the job
// number and the continue flag.
#pragma once

#include "platform/LxTypes.h"
#include "printer/LxPrintTarget.h"

#include <memory>

struct _PRINT_JOB;

class CPrintInfo {
public:
    // The printer the dialog chose: its target gives each page's device context.
    struct Dialog {
        std::unique_ptr<LxPrintTarget> target;
        int minPage = 1;
        int maxPage = 1;
        int fromPage = 1;
        int toPage = 1;
    };

    _PRINT_JOB* job = nullptr;  // the command's job (not owned)
    Dialog dialog;
    RECT drawRect;              // the page's printable rectangle in layout units
    int jobNumber = 0;
    BOOL continuePrinting = TRUE;
    BOOL preview = FALSE;
    BOOL direct = FALSE;        // no dialog
    int previewPages = 1;
};
