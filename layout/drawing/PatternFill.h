// Fill patterns and masked drawing of layout objects: the program's monochrome pattern cells
// (8-pixel cells for the screen, 16-pixel cells for high-resolution printers), tiling a bitmap
// over an area at a fixed physical size, the two-pass masked drawing of an object's shape,
// the pen-width correction tables and the pull-in of a rectangle's far edges for wide pens.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

class CLxObj;
class LxBrush;
class LxDC;
class LxRegion;

// A pen width corrected by the table that the draw flags choose (0x80 first, else 0x100000);
// the width unchanged without either flag.
int CorrectedPenWidth(int width, DWORD flags);

// For objects drawn in the masked modes MASKPEN and NOTMASKPEN: draws the object's shape in
// the two masked passes (only the first with draw flag 0x100) and answers TRUE; FALSE, drawing
// nothing, for every other drawing mode.
BOOL DrawShapeMasked(LxDC* pDC, CLxObj* obj, DWORD flags);

// Tiles pattern cell `pattern` over the rect (layout units), clipped to the region (device
// pixels) when one is given.
void FillRegionWithPattern(LxDC* pDC, const RECT& rect, int pattern, const LxRegion* region);
// The same with picture pattern `pattern` of the outline library (its monochrome or colour
// form); nothing when the library cannot give it.
void FillRegionWithLibraryPattern(LxDC* pDC, const RECT& rect, int pattern, const LxRegion* region, BOOL monochrome);

// Tiles the bitmap from the rect's top-left corner at a fixed physical size: a bitmap pixel
// is 1/360 inch at the device's viewport extent (at least 360), on printers with a low
// unequal resolution twice that for pattern cells. Each tile copies the whole bitmap, inverted
// when the drawing mode is NOTCOPYPEN; 1-bit bitmaps take the text and background colours.
void TileBitmap(LxDC* pDC, const RECT& rect, const QImage& bitmap, const LxRegion* region, BOOL library);

// A 1-bit bitmap of pattern cell `pattern`: 16 x 16 when the context is a printer mapped
// above 225 pixels per inch in both directions, else 8 x 8. FALSE when the cell does not
// exist or the pattern bitmap cannot be loaded.
BOOL LoadPatternCell(QImage& out, int pattern, const LxDC* pDC);

// The source rect stretched into a new 1-bit bitmap of the target rect's size (colours other
// than white become 0 bits); FALSE when it cannot be made.
BOOL ExtractMonoBitmap(const QImage& source, QImage& target, const RECT& sourceRect, const RECT& targetRect);

// A pattern brush from the bitmap; FALSE for a null bitmap.
BOOL CreatePatternBrushFrom(LxBrush& brush, const QImage& bitmap);

// With a current pen wider than one device pixel, moves the larger of left and right and the
// larger of top and bottom inward by one device pixel (in layout units), never by more than
// the rect's extent on that axis.
void AdjustRectForPen(LxDC* pDC, RECT& rect);
