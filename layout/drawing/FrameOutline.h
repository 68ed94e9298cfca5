// Draws the outline of an object's rectangle with the object's pen. Object families share it
// without including each other: the plain outline is drawn until a dashed-line drawer with
// arrowheads installs itself here.
#pragma once

#include "platform/LxTypes.h"

class CLxObj;
class LxDC;

class LxFrameOutline {
public:
    using Drawer = void (*)(LxDC* pDC, const RECT& rect, const CLxObj& object, DWORD drawFlags);

    static void Draw(LxDC* pDC, const RECT& rect, const CLxObj& object, DWORD drawFlags);
    // Null puts the plain outline back.
    static void SetDrawer(Drawer drawer);
};
