/*
 * Builds BMP images in one byte block and measures blocks that come from elsewhere. Create() works
 * out the sizes, obtains the block and stores both headers through the setters; Check() reads them
 * back through the getters and turns them into a Layout of offsets and sizes. ColorAt() and
 * SetColorAt() add those offsets to the block's start with no test of their own, so a Layout must
 * come from Check() on the same block and is stale once the headers change. Failures come back as
 * a null picture or an empty optional.
 */
#include "platform/LxPackedDib.h"

#include "platform/MemoryHelpers.h"

#include <QtEndian>

#include <climits>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

// Works on bytes because header fields may be unaligned (biWidth lies at byte 14 + 4 = 18 of the
// block) and are little-endian whatever the processor.
template <typename T>
T Get(const BYTE* p)
{
    return qFromLittleEndian<T>(p);
}

template <typename T>
void Put(BYTE* p, T value)
{
    qToLittleEndian<T>(value, p);
}

// Rows about to be written whole are asked to come in huge pages: a picture of 192 MB then
// faults in 96 pages instead of 49,152, which halves the time its first writing takes.
void AdviseHugePages(BYTE* data, qint64 size)
{
    constexpr qint64 kHuge = qint64(2) << 20;
    // Whole huge pages inside the block only.
    const qint64 lead = (kHuge - qint64(quintptr(data) % quintptr(kHuge))) % kHuge;
    // A block of 10 MB that starts 0.5 MB past a huge-page boundary has a lead of 1.5 MB; the
    // other 8.5 MB round down to 8 MB, or 4 pages. A block smaller than its lead gives 0 and gets
    // no advice.
    const qint64 length = (size - lead) / kHuge * kHuge;
    if (length > 0)
        ::madvise(data + lead, size_t(length), MADV_HUGEPAGE);
}

} // namespace

LxPackedDib LxPackedDib::Allocate(qint64 size)
{
    // The extra megabyte leaves room for headers and colour table beside rows that use up
    // MaxPixelBytes.
    if (size > MaxPixelBytes + (qint64(1) << 20))
        return {};
    return LxPackedDib(AllocZeroed(qsizetype(size)));
}

LxPackedDib LxPackedDib::Create(int width, int height, int bitCount, int colors, LONG xPelsPerMeter, LONG yPelsPerMeter,
                                bool zeroRows)
{
    const qint64 stride = DibStride(width, bitCount);
    if (width <= 0 || height <= 0 || stride * height > MaxPixelBytes)
        return {};
    // An 8-bit picture with 256 colours has its rows at 54 + 1024 = 1078. The count is not stored
    // in the header, and Check() takes 0 as a full table for up to 8 bits, so it refuses such a
    // picture made with fewer than 1 << bitCount entries.
    const qint64 offBits = HeadersSize + qint64(colors) * 4;
    LxPackedDib dib;
    if (zeroRows) {
        dib = Allocate(offBits + stride * height);
    } else {
        try {
            dib = LxPackedDib(QByteArray(qsizetype(offBits + stride * height), Qt::Uninitialized));
        } catch (const std::bad_alloc&) {
            return {};
        }
        // Has to come before the memset, whose first writes already fault pages in.
        AdviseHugePages(dib.Data(), dib.Size());
        std::memset(dib.Data(), 0, size_t(offBits));
    }
    if (dib.IsNull())
        return dib;
    BITMAPFILEHEADER fh;
    fh.bfType = DIB_FILE_TYPE;
    fh.bfSize = DWORD(dib.Size());
    fh.bfOffBits = DWORD(offBits);
    BITMAPINFOHEADER ih;
    ih.biSize = InfoHeaderSize;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = WORD(bitCount);
    ih.biCompression = BI_RGB;
    ih.biSizeImage = DWORD(stride * height);
    ih.biXPelsPerMeter = xPelsPerMeter;
    ih.biYPelsPerMeter = yPelsPerMeter;
    dib.SetFileHeader(fh);
    dib.SetInfoHeader(ih);
    return dib;
}

// Read field by field because compilers pad the struct: bfSize stands at byte 2 of the file but
// normally at byte 4 in memory, so a plain copy would shift the fields after bfType.
BITMAPFILEHEADER LxPackedDib::FileHeader() const
{
    BITMAPFILEHEADER h;
    if (!HasHeaders())
        return h;
    const BYTE* p = Data();
    h.bfType = Get<WORD>(p);
    h.bfSize = Get<DWORD>(p + 2);
    h.bfReserved1 = Get<WORD>(p + 6);
    h.bfReserved2 = Get<WORD>(p + 8);
    h.bfOffBits = Get<DWORD>(p + 10);
    return h;
}

BITMAPINFOHEADER LxPackedDib::InfoHeader() const
{
    BITMAPINFOHEADER h;
    if (!HasHeaders())
        return h;
    const BYTE* p = Data() + FileHeaderSize;
    h.biSize = Get<DWORD>(p);
    h.biWidth = Get<LONG>(p + 4);
    h.biHeight = Get<LONG>(p + 8);
    h.biPlanes = Get<WORD>(p + 12);
    h.biBitCount = Get<WORD>(p + 14);
    h.biCompression = Get<DWORD>(p + 16);
    h.biSizeImage = Get<DWORD>(p + 20);
    h.biXPelsPerMeter = Get<LONG>(p + 24);
    h.biYPelsPerMeter = Get<LONG>(p + 28);
    h.biClrUsed = Get<DWORD>(p + 32);
    h.biClrImportant = Get<DWORD>(p + 36);
    return h;
}

void LxPackedDib::SetFileHeader(const BITMAPFILEHEADER& h)
{
    if (!HasHeaders())
        return;
    // The non-const Data() detaches a shared QByteArray, so copies of this picture keep their old
    // header.
    BYTE* p = Data();
    Put<WORD>(p, h.bfType);
    Put<DWORD>(p + 2, h.bfSize);
    Put<WORD>(p + 6, h.bfReserved1);
    Put<WORD>(p + 8, h.bfReserved2);
    Put<DWORD>(p + 10, h.bfOffBits);
}

void LxPackedDib::SetInfoHeader(const BITMAPINFOHEADER& h)
{
    if (!HasHeaders())
        return;
    BYTE* p = Data() + FileHeaderSize;
    Put<DWORD>(p, h.biSize);
    Put<LONG>(p + 4, h.biWidth);
    Put<LONG>(p + 8, h.biHeight);
    Put<WORD>(p + 12, h.biPlanes);
    Put<WORD>(p + 14, h.biBitCount);
    Put<DWORD>(p + 16, h.biCompression);
    Put<DWORD>(p + 20, h.biSizeImage);
    Put<LONG>(p + 24, h.biXPelsPerMeter);
    Put<LONG>(p + 28, h.biYPelsPerMeter);
    Put<DWORD>(p + 32, h.biClrUsed);
    Put<DWORD>(p + 36, h.biClrImportant);
}

std::optional<LxPackedDib::Layout> LxPackedDib::Check() const
{
    if (!HasHeaders())
        return std::nullopt;
    const BITMAPFILEHEADER fh = FileHeader();
    const BITMAPINFOHEADER ih = InfoHeader();
    if (fh.bfType != DIB_FILE_TYPE || ih.biSize != DWORD(InfoHeaderSize))
        return std::nullopt;
    // INT_MIN is refused because its negation below does not fit an int.
    if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == INT_MIN)
        return std::nullopt;
    const int bits = ih.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    switch (ih.biCompression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length pictures are bottom-up by definition.
        if (bits != (ih.biCompression == BI_RLE8 ? 8 : 4) || ih.biHeight < 0)
            return std::nullopt;
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }

    Layout l;
    l.width = ih.biWidth;
    l.topDown = ih.biHeight < 0;
    l.height = l.topDown ? -ih.biHeight : ih.biHeight;
    l.bitCount = bits;
    l.compression = ih.biCompression;
    // Tested while still unsigned, so that a huge count cannot turn negative in the cast to int.
    if (ih.biClrUsed > 256)
        return std::nullopt;
    // A stored 0 means a full table up to 8 bits and no table above: 4 bits give 16 entries, 24
    // bits none.
    l.colors = ih.biClrUsed || bits > 8 ? int(ih.biClrUsed) : 1 << bits;
    // The channel masks of a bit-field picture come first; an optional colour table follows.
    l.tableOffset = HeadersSize + (ih.biCompression == BI_BITFIELDS ? 12 : 0);
    l.bitsOffset = fh.bfOffBits;
    // Past this test the masks and the table end before the rows and inside the block. A bit-field
    // picture without colours needs bfOffBits of at least 54 + 12 = 66.
    if (l.tableOffset + qint64(l.colors) * 4 > l.bitsOffset || l.bitsOffset > Size())
        return std::nullopt;
    l.stride = DibStride(l.width, bits);
    // Compared by division first: a damaged header's width and height can overflow the product.
    if (l.height > 0 && l.stride > MaxPixelBytes / l.height)
        return std::nullopt;
    const qint64 pixelBytes = l.stride * l.height;
    if (pixelBytes > MaxPixelBytes)
        return std::nullopt;
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        l.bitsSize = Size() - l.bitsOffset;
        // Runs cannot be measured against the block, but a run of two bytes makes at most 255
        // pixels: a few bytes claiming a huge picture are refused before anything is allocated.
        if (l.bitsSize <= 0 || pixelBytes > MaxRunLengthRatio * l.bitsSize + (qint64(1) << 20))
            return std::nullopt;
    } else {
        // The size comes from width, height and bit count; biSizeImage is not consulted, so a
        // header that leaves it 0 still passes.
        l.bitsSize = pixelBytes;
        if (l.bitsOffset + pixelBytes > Size())
            return std::nullopt;
    }
    return l;
}

RGBQUAD LxPackedDib::ColorAt(const Layout& layout, int i) const
{
    // The stored order is blue, green, red, reserved, the same as RGBQUAD's members.
    const BYTE* p = Data() + layout.tableOffset + qint64(i) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void LxPackedDib::SetColorAt(const Layout& layout, int i, const RGBQUAD& c)
{
    BYTE* p = Data() + layout.tableOffset + qint64(i) * 4;
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
    p[3] = c.rgbReserved;
}
