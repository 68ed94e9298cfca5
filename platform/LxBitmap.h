// Helpers for the bitmaps that drawing code blits and tiles. A 1-bit bitmap is a QImage in
// Format_Mono whose pixel index is the bit; on a colour device 0 bits take the text colour
// and 1 bits the background colour.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

class LxBitmap {
public:
    // A 1-bit bitmap with every bit 0; null when the size is not positive or too large.
    static QImage CreateMono(int width, int height);
    static bool IsMono(const QImage& image);
    // Colour to 1 bit as a transfer into a monochrome bitmap does it: pixels of the source's
    // background colour become 1, all others 0. A 1-bit source is copied unchanged.
    static QImage ToMono(const QImage& source, COLORREF background);
    // The source rectangle stretched (nearest pixel) to a new 1-bit bitmap of the given size,
    // colour sources converted with ToMono; parts of the rectangle outside the source read as
    // 1 bits. Null when the size is not positive.
    static QImage StretchToMono(const QImage& source, const QRect& sourceRect, const QSize& size, COLORREF background);
    // A 1-bit bitmap in the given colours, as an opaque 32-bit image.
    static QImage Colorize(const QImage& mono, COLORREF zeroColor, COLORREF oneColor);
    // The 8 x 8 cells of the hatch styles (0 bits are the hatch lines) and of the halftone
    // brush (a checkerboard).
    static QImage HatchCell(int hatchStyle);
    static QImage HalftoneCell();
};
