// What the layout model and its view reach in the object families and in printing, which
// build on them. Printing implements it (LxFamilyHooks) and every entry point that draws or
// prints installs that one; until then each operation does the safe thing given below.
#pragma once

#include "platform/LxTypes.h"

class CCmdUI;
class CLayoutSheet;
class CLxDoc;
class CLxObj;
class CLxView;
class QImage;
class QWidget;

class LxViewHooks {
public:
    virtual ~LxViewHooks() = default;

    // The installed hooks, or hooks that answer nothing.
    static LxViewHooks& Get();
    // Null when none is installed.
    static LxViewHooks* Installed();
    // Installs hooks (not owned); null goes back to the empty ones. Returns the previous.
    static LxViewHooks* Install(LxViewHooks* hooks);

    // The print commands 57607 to 57609 and their update handlers; disabled until set.
    virtual void Print(CLxView* /*view*/, UINT /*id*/) {}
    virtual void UpdatePrint(CLxView* view, CCmdUI* ui);
    // Whether trimming is disabled for an image object; disabled until set.
    virtual BOOL IsTrimmingDisabled(CLxObj* /*image*/) { return TRUE; }
    // The cell code of the cell of `table` that holds `obj`, 0 when none.
    virtual int GetCellHitCode(const CLxObj* /*table*/, const CLxObj* /*obj*/) { return 0; }
    // The object in the cell of `table` with the code, null when none.
    virtual CLxObj* GetCellObject(CLxObj* /*table*/, int /*cellCode*/) { return nullptr; }
    // Whether the object is a polygon or rectangle object (for 32923 a rectangle-shaped one).
    virtual bool IsRectOrPolyObj(const CLxObj* /*obj*/, UINT /*id*/) { return false; }
    // A text-bearing object settles after a layout style was applied (fits its text,
    // refreshes its fonts); other objects are left alone.
    virtual void SettleAfterLayoutStyle(CLxObj* /*obj*/) {}
    // Shows the print set-up for the document's current sheet; `command` tells where it
    // starts. TRUE when it ran.
    virtual BOOL RunPrintSetup(CLxDoc* /*doc*/, UINT /*command*/, QWidget* /*parent*/) { return FALSE; }
    // Whether a layout made for the label of `layout` would print on other media on the
    // printer that answered `answered`; never until set.
    virtual bool IsOtherMedia(const CLayoutSheet& /*layout*/, const CLayoutSheet& /*answered*/) { return false; }
    // A bitmap of the outline artwork library (library patterns); false when there is none.
    virtual bool LoadOutlineBitmap(QImage& /*out*/, UINT /*id*/) { return false; }
};
