// The toolbox that image objects, the import, frames and printing use on packed DIBs: header
// rules, depth conversion to 24 bits, expansion of compressed pictures, quarter-turn rotation,
// pictures from bitmaps and colour tables for 8-bit screens. Every operation checks its input
// first; bad input gives no result and leaves the caller's block as it was. Operations that
// take an rvalue consume their input only when they answer a result.
#pragma once

#include "platform/LxPackedDib.h"

#include <QImage>

#include <optional>
#include <vector>

// Fills the file header for a block of the given info header: "BM", the size rule, bfOffBits
// after the colour table.
void MakeDibFileHeader(const BITMAPINFOHEADER& info, BITMAPFILEHEADER& file);
// Colour-table bytes as the file header counts them.
qint64 GetDibColorTableSize(const BITMAPINFOHEADER& info);
// Colour-table bytes inside a header-and-bits block (masks of a bit-field picture included).
qint64 GetDibPaletteBytes(const BITMAPINFOHEADER& info);
// Size of the whole block, headers included; -1 for no header.
qint64 GetDibFileSize(const BITMAPINFOHEADER* info);
// The info header; none when the block is too short to hold one.
std::optional<BITMAPINFOHEADER> GetDibInfoHeader(const LxPackedDib& dib);
// "BM" and not a 32-bit picture with any compression.
bool IsUsableBmpImage(const LxPackedDib& dib);

// An uncompressed 16-bit picture as a new 24-bit one; the input is not changed.
LxPackedDib ConvertDib16To24(const LxPackedDib& dib);
// Any picture (run-length, bit-field, colour-table or deeper) as a new 24-bit one.
LxPackedDib ConvertCompressedDibTo24(const LxPackedDib& dib);
// A run-length or bit-field picture as an uncompressed one of the same depth.
LxPackedDib ExpandCompressedDib(LxPackedDib&& dib);
// Quarter turns -4..3, positive clockwise. 16- and 32-bit pictures come back at 24 bits.
LxPackedDib RotateDib(LxPackedDib&& dib, int quarterTurns);
// Turns the bitmap by a multiple of 90 degrees; true when turned or when the angle is 0.
bool RotateBitmapByAngle(QImage& bitmap, int angle);

// A picture that arrived as a BMP (a clipboard DIB, a package part) in the form the image code
// takes: top-down rows flipped, run-length and 16-bit pictures made 24-bit. 32-bit pictures
// and blocks that do not check are refused (null); the input is not changed.
LxPackedDib NormalizeImportedDib(const LxPackedDib& dib);

// A packed DIB of the bitmap: 1 bit with its two colours for Format_Mono, else 24 bits.
// `dimension` is the bitmap's size in 0.1 mm; when both parts are positive it gives the
// resolution, otherwise the resolution fields stay 0.
LxPackedDib CreateDibFromBitmap(const QImage& bitmap, LxSize dimension = {});

// A colour table for showing the picture on an 8-bit screen: its own colours, else the 256
// most frequent colours of its pixels; empty when the block does not check.
std::vector<PALETTEENTRY> BuildDibPalette(const LxPackedDib& dib);
// The fixed 256-colour table: 8 levels of red and green, 4 of blue.
std::vector<PALETTEENTRY> CreateFixedPalette();
// The 6 x 6 x 6 colour cube answered for bit-field masks that are not one run of bits.
std::vector<PALETTEENTRY> CreateHalftonePalette();
