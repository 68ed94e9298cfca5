// The outline artwork library: items of coloured polygon shapes (clip shapes, clip art, frame
// designs, picture parts), handed out scaled for a device rectangle and turned by a quarter
// turn, and the picture-pattern bitmaps. The records are the library's own memory: callers
// copy what they need and give the item back with LxOutlineArt_FreeItem.
//
// Turning: an item turned by 90, 180 or 270 degrees is scaled so that it covers the rectangle
// once turned (width and height exchanged for 90 and 270) and placed relative to the
// rectangle's top-left corner (L, T), for a rectangle of width W and height H, at
//   0:   x in [L, L + W],               y in [T, T + H]
//   90:  x in [L - 0.12 W, L + 0.88 W], y in [T - H, T]
//   180: x in [L, L + W],               y in [T - 2 H, T - H]
//   270: x in [L + 0.12 W, L + 1.12 W], y in [T - H, T]
// so that the origins callers place turned parts by bring them back into the rectangle.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

#include <utility>
#include <vector>

struct LxOutlineShapeRecord {
    int32_t polygonCount = 0;
    int32_t* pointCounts = nullptr;
    POINT* points = nullptr;
    COLORREF color = 0;
};

struct LxOutlineItemRecord {
    int32_t shapeCount = 0;
    LxOutlineShapeRecord** shapes = nullptr;
    void* owner = nullptr;  // the library's block; callers leave it alone
};

// The item scaled for the rectangle (device units) and turned by the angle (0, 90, 180 or
// 270; anything else counts as 0); none for an unknown item or an empty rectangle.
LxOutlineItemRecord* LxOutlineArt_GetItem(int category, int item, const RECT* rect, int angle);
void LxOutlineArt_FreeItem(LxOutlineItemRecord* record);
// Bits 0..2: the light shapes after the first get an outline in monochrome drawing.
int LxOutlineArt_GetItemFlags(int category, int item);

// Picture patterns: 529 + n in colour, 559 + n in black and white, n from 0 to 29. Numbers
// below 560 come as 32-bit pictures, from 560 on as 1-bit pictures. False for other numbers.
bool LxOutlineArt_LoadBitmap(UINT id, QImage& out);

// Every item the library holds, as (category, item), in table order.
std::vector<std::pair<int, int>> LxOutlineArt_Items();
// Drops the scaled items kept for reuse.
void LxOutlineArt_ClearCache();
