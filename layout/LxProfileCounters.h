// What one INI export of a layout carries from object to object: the running numbers of the
// text, image, barcode and two-dimensional-barcode sections (each counted up before it names
// a section) and the export mode that objects get as the parameter of the INI-kind query.
#pragma once

#include "platform/LxTypes.h"

struct LxProfileCounters {
    int text = 0;
    int image = 0;
    int barcode = 0;
    int barcode2D = 0;
    // Option bits of the export (0x1, 0x2, 0x100, 0x1000).
    UINT exportMode = 0;
};
