// A packed DIB: the byte image of a BMP file (file header, info header, colour table, pixel
// rows) in one owned block. Every raster picture travels in this form. The headers are read
// and written field by field; Check() measures the block against them before any pixel is
// touched, since the block may come from a file.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>

#include <optional>

constexpr WORD DIB_FILE_TYPE = 0x4D42; // "BM"
constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
    constexpr bool operator==(const RGBQUAD&) const = default;
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
    constexpr bool operator==(const PALETTEENTRY&) const = default;
};

// Row size of w pixels at b bits: padded to whole 32-bit words.
constexpr qint64 DibStride(qint64 width, int bitCount) { return ((bitCount * width + 31) / 32) * 4; }

class LxPackedDib {
public:
    static constexpr int FileHeaderSize = 14;
    static constexpr int InfoHeaderSize = 40;
    static constexpr int HeadersSize = FileHeaderSize + InfoHeaderSize;
    // Bound on the pixel bytes of any picture checked or made here, so that a damaged header
    // cannot make us allocate without limit (a 4000 x 3000 photo at 24 bits needs 36 MB).
    static constexpr qint64 MaxPixelBytes = qint64(256) << 20;
    // Bound on the rows of a run-length picture per byte of its runs (beyond the first MB).
    static constexpr qint64 MaxRunLengthRatio = 256;

    // What Check() found out about a block whose headers fit it.
    struct Layout {
        int width = 0;
        int height = 0;        // always positive
        bool topDown = false;  // rows stored top row first (negative height in the header)
        int bitCount = 0;
        DWORD compression = BI_RGB;
        int colors = 0;        // colour-table entries
        qint64 tableOffset = 0;
        qint64 stride = 0;
        qint64 bitsOffset = 0;
        qint64 bitsSize = 0;   // stride x height, or the compressed bytes up to the block's end
    };

    LxPackedDib() = default;
    explicit LxPackedDib(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // A zero-filled block of `size` bytes; none when it is negative, too large or cannot be had.
    static LxPackedDib Allocate(qint64 size);
    // A new uncompressed bottom-up picture with its headers written (image size stated, colour
    // count 0) and a zeroed colour table of `colors` entries and zeroed rows; none when too large.
    // Without `zeroRows` the rows are left as allocated, for callers that write every byte of
    // them (padding included): large pictures then skip one pass over their memory.
    static LxPackedDib Create(int width, int height, int bitCount, int colors, LONG xPelsPerMeter = 0,
                              LONG yPelsPerMeter = 0, bool zeroRows = true);

    bool IsNull() const { return m_bytes.isNull(); }
    qsizetype Size() const { return m_bytes.size(); }
    const QByteArray& Bytes() const { return m_bytes; }
    BYTE* Data() { return reinterpret_cast<BYTE*>(m_bytes.data()); }
    const BYTE* Data() const { return reinterpret_cast<const BYTE*>(m_bytes.constData()); }

    bool HasHeaders() const { return m_bytes.size() >= HeadersSize; }
    // The headers as stored; all zero when the block is shorter than the two headers.
    BITMAPFILEHEADER FileHeader() const;
    BITMAPINFOHEADER InfoHeader() const;
    // Writers do nothing when the block is too short.
    void SetFileHeader(const BITMAPFILEHEADER& header);
    void SetInfoHeader(const BITMAPINFOHEADER& header);

    // The block's geometry when the headers describe a picture that fits it: "BM", a 40-byte
    // info header, positive width, non-zero height, a known bit count and compression, at most
    // 256 colours, colour table before bfOffBits, every row inside the block (run-length
    // pictures: rows in proportion to the runs) and no more than MaxPixelBytes. None otherwise.
    std::optional<Layout> Check() const;

    // Colour-table entry i of a checked block (callers keep i below layout.colors).
    RGBQUAD ColorAt(const Layout& layout, int i) const;
    void SetColorAt(const Layout& layout, int i, const RGBQUAD& color);
    // Start of the row stored at position `row` (0 is the first stored row).
    BYTE* StoredRow(const Layout& layout, int row) { return Data() + layout.bitsOffset + row * layout.stride; }
    const BYTE* StoredRow(const Layout& layout, int row) const
    {
        return Data() + layout.bitsOffset + row * layout.stride;
    }

    // Start of the row at position `row` counted from the bottom of the picture, whatever
    // order the rows are stored in; readers go through this so that top-down pictures enter
    // as bottom-up ones.
    const BYTE* BottomUpRow(const Layout& layout, int row) const
    {
        return StoredRow(layout, layout.topDown ? layout.height - 1 - row : row);
    }

private:
    QByteArray m_bytes;
};
