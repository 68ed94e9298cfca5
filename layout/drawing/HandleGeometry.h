// The nine handle and anchor codes of a rectangle (1 top-left, 2 top, 3 top-right, 4 left,
// 5 right, 6 bottom-left, 7 bottom, 8 bottom-right, 9 centre): their points, moving the edges
// that belong to a handle, and placing a rectangle at an anchor of another.
#pragma once

#include "platform/LxTypes.h"

// The point of the code on the rectangle as given (not normalised); midpoints are (a + b) / 2
// with integer division. 0 and unknown codes give the top-left corner.
POINT GetRectHandlePoint(const RECT& rect, int code);

// Moves the edges that belong to the handle to (x, y): 1 left and top, 2 top, 3 right and
// top, 4 left, 5 right, 6 left and bottom, 7 bottom, 8 right and bottom; any other code (the
// centre included) moves left and top.
void SetRectHandlePoint(int code, RECT& rect, int x, int y);

// A rectangle as wide and high as `size` (its extents, whatever its direction), placed so that its anchor point `code` lies on the
// same anchor point of the normalised reference; codes outside 2-9 put the top-left corners
// together. Stored in `out` and returned.
RECT AlignRectAtAnchor(RECT& out, const RECT& reference, const RECT& size, int code);
