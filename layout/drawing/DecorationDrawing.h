// The editing decorations that objects draw on screen: handle images, bitmaps placed at an
// anchor of a rectangle, the halftone frame of placeholders and the link badge, together with
// the handle image list they take their pictures from.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

class LxDC;
class LxImageList;

// Handle images of the handle image list.
namespace LxHandleImage {
enum : int { Ordinary = 4, BeyondEighth = 5 };
}

// The application's handle image list (not owned; null removes it). Without one no handle is
// drawn.
void SetHandleImageList(const LxImageList* list);
const LxImageList* GetHandleImageList();
// Fills a list with the handle bitmap of the resource library (11-pixel cells, magenta
// transparent); false when the bitmap cannot be loaded.
bool LoadHandleImageList(LxImageList& list);

// A bitmap resource, decoded once per resource source; a null image when absent.
QImage LoadCachedBitmap(UINT id);

// Draws handle image `image` 10 x 10 device pixels with its top-left corner 5 pixels up and
// left of the layout point. The handle bitmap has four cells: images asked for beyond the
// list's end are taken from its start again (4 becomes 0, 5 becomes 1).
void DrawHandleImage(const POINT& point, LxDC* pDC, int image);

// Draws the bitmap unscaled at anchor point `code` of the normalised rect, clipped to the
// rect: at most as much of the bitmap as the rect holds in device pixels. A 1-bit bitmap
// takes the text and background colours.
void DrawBitmapAnchored(LxDC* pDC, const RECT& rect, int code, const QImage& bitmap);

// A two-pixel frame of the halftone brush around the rect in device space, inflated by two
// pixels first when asked.
void DrawHalftoneFrame(LxDC* pDC, const RECT& rect, BOOL inflate);

// The link badge of a linked object at the top right of `rect` (normalised), left of a merge
// mark of `markWidth` device pixels: a grey shadow and a red (parent) or blue (child) box with
// the link ID in white. Answers the badge box in layout units.
RECT DrawLinkBadge(LxDC* pDC, const RECT& rect, int linkStatus, int linkID, int markWidth);
