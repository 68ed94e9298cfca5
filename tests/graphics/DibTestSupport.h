// Hand-built packed DIBs for the graphics tests, and pixel reads that count rows from the top.
#pragma once

#include "platform/LxPackedDib.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace dibtest {

// Packs a short description of a bitmap into a DIB and reads the pixel values back, so that tests
// can compare pictures as plain lists of numbers. FromValues lays its values out in padded rows
// and passes them in a Spec to Build, which writes masks, colour table and bits after the headers.
// Values undoes that packing and gives the same top-first order, whichever way the rows are
// stored. Build checks nothing, so a Spec may contradict itself; Values returns an empty list when
// Check refuses the picture.
struct Spec {
    int width = 0;
    int height = 0;          // negative: top-down rows
    int bits = 24;
    DWORD compression = BI_RGB;
    DWORD clrUsed = 0;
    std::vector<RGBQUAD> table{}; // written after the header (and after masks)
    std::vector<DWORD> masks{};   // red, green, blue for bit fields
    QByteArray pixels{};          // stored bits exactly as given
    LONG xppm = 0, yppm = 0;
};

inline LxPackedDib Build(const Spec& s)
{
    // Masks and colours take four bytes each: three masks and two colours put the pixels 20 bytes
    // after the headers.
    const qint64 tableBytes = qint64(s.masks.size()) * 4 + qint64(s.table.size()) * 4;
    const qint64 off = LxPackedDib::HeadersSize + tableBytes;
    QByteArray bytes(qsizetype(off), '\0');
    bytes.append(s.pixels);
    LxPackedDib dib(bytes);
    BITMAPINFOHEADER ih;
    ih.biSize = 40;
    ih.biWidth = s.width;
    ih.biHeight = s.height;
    ih.biPlanes = 1;
    ih.biBitCount = WORD(s.bits);
    ih.biCompression = s.compression;
    // Taken from the Spec and not counted from the table, so a test can state a number of colours
    // that differs from those stored.
    ih.biClrUsed = s.clrUsed;
    ih.biXPelsPerMeter = s.xppm;
    ih.biYPelsPerMeter = s.yppm;
    BITMAPFILEHEADER fh;
    fh.bfType = DIB_FILE_TYPE;
    fh.bfSize = DWORD(bytes.size());
    fh.bfOffBits = DWORD(off);
    dib.SetFileHeader(fh);
    dib.SetInfoHeader(ih);
    BYTE* p = dib.Data() + LxPackedDib::HeadersSize;
    for (DWORD m : s.masks) {
        qToLittleEndian<DWORD>(m, p);
        p += 4;
    }
    for (const RGBQUAD& c : s.table) {
        // A colour table stores blue first, so the members are written one by one in that order.
        p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed, p[3] = c.rgbReserved;
        p += 4;
    }
    return dib;
}

// Uncompressed pixels from values given top row first (indices, 16/32-bit words, or 0xRRGGBB
// at 24 bits), stored bottom-up (or top-down for a negative height) with padded rows.
inline LxPackedDib FromValues(int width, int height, int bits, const std::vector<uint32_t>& topFirst,
                              std::vector<RGBQUAD> table = {})
{
    const int rows = height < 0 ? -height : height;
    const qint64 stride = DibStride(width, bits);
    QByteArray pixels(qsizetype(stride * rows), '\0');
    for (int y = 0; y < rows; ++y) {
        // With three rows, the top one (y = 0) goes to stored row 2, or to stored row 0 when the
        // height is negative.
        auto* row = reinterpret_cast<BYTE*>(pixels.data()) + (height < 0 ? y : rows - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // The index is not checked: the caller must give at least width times rows values.
            const uint32_t v = topFirst[size_t(y) * width + x];
            switch (bits) {
            case 1:
                if (v)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                break;
            case 4:
                // The even pixel takes the high half of the byte: 0xA followed by 0x3 is stored as
                // 0xA3. OR works because the buffer starts zeroed.
                row[x / 2] |= BYTE(x % 2 ? v & 0xF : v << 4);
                break;
            case 8:
                row[x] = BYTE(v);
                break;
            case 16:
                qToLittleEndian<WORD>(WORD(v), row + 2 * x);
                break;
            case 24:
                row[3 * x] = BYTE(v), row[3 * x + 1] = BYTE(v >> 8), row[3 * x + 2] = BYTE(v >> 16);
                break;
            case 32:
                qToLittleEndian<DWORD>(v, row + 4 * x);
                break;
            }
        }
    }
    Spec s;
    s.width = width;
    s.height = height;
    s.bits = bits;
    s.table = std::move(table);
    s.pixels = pixels;
    return Build(s);
}

// Pixel values of a checked uncompressed picture, top row first, in the form FromValues takes.
inline std::vector<uint32_t> Values(const LxPackedDib& dib)
{
    std::vector<uint32_t> out;
    const auto l = dib.Check();
    if (!l)
        return out;
    // BottomUpRow counts from the bottom, so running down from height - 1 yields the top row
    // first.
    for (int y = l->height - 1; y >= 0; --y) {
        const BYTE* row = dib.BottomUpRow(*l, y);
        for (int x = 0; x < l->width; ++x) {
            switch (l->bitCount) {
            case 1:
                out.push_back((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                out.push_back(x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4);
                break;
            case 8:
                out.push_back(row[x]);
                break;
            case 16:
                out.push_back(qFromLittleEndian<WORD>(row + 2 * x));
                break;
            case 24:
                out.push_back(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
                break;
            case 32:
                out.push_back(qFromLittleEndian<DWORD>(row + 4 * x));
                break;
            }
        }
    }
    return out;
}

inline std::vector<RGBQUAD> Greys(int count)
{
    std::vector<RGBQUAD> t;
    for (int i = 0; i < count; ++i) {
        // Spreads the greys evenly from 0 to 255: 16 entries step by 17. A single entry is black,
        // which also avoids dividing by zero.
        const BYTE v = BYTE(count > 1 ? i * 255 / (count - 1) : 0);
        t.push_back({v, v, v, 0});
    }
    return t;
}

} // namespace dibtest
