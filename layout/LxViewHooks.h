// What the layout view reaches in families and subsystems that build on the layout model:
// each of them plugs its part in here when it starts. Until one is set the view does the
// safe thing (nothing, or the answer given below).
#pragma once

#include "platform/LxTypes.h"

#include <functional>

class CCmdUI;
class CLayoutSheet;
class CLxObj;
class CLxView;

struct LxViewHooks {
    // The print commands 57607 to 57609 and their update handlers (printing).
    std::function<void(CLxView* view, UINT id)> print;
    std::function<void(CLxView* view, CCmdUI* ui)> updatePrint;
    // The message of command 35000 with its choice not to show it again (application).
    std::function<void(CLxView* view)> showTipMessage;
    // Whether trimming is disabled for an image object (images); disabled until set.
    std::function<BOOL(const CLxObj* image)> trimmingDisabled;
    // The cell code of the cell of `table` that holds `obj`, 0 when none (tables).
    std::function<int(const CLxObj* table, const CLxObj* obj)> cellHitCode;
    // The object in the cell of `table` with the code, null when none (tables).
    std::function<CLxObj*(CLxObj* table, int cellCode)> cellObject;

    // Whether the object is a polygon or rectangle object (for 32923 a rectangle-shaped one)
    // (shapes); disabled until set.
    std::function<bool(const CLxObj* obj, UINT id)> isRectOrPoly;

    // The main frame's colour-follow switch: non-zero when a reported media also brings its
    // tape and ink colours into the sheet (application); off until set.
    std::function<DWORD()> colourFollow;

    // Whether a layout made for the label of `layout` would print on other media on the printer
    // that answered `answered` (printing); never until set.
    std::function<bool(const CLayoutSheet& layout, const CLayoutSheet& answered)> otherMedia;

    static LxViewHooks& Get();
};
