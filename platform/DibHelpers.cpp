#include "platform/DibHelpers.h"

#include "platform/LxWorkProbe.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Bytes of the blocks the conversions here make, so that a conversion is seen to hold one.
LxWorkProbe g_blockBytesMade("DibHelpers.BlockBytesMade");

// One row of 32-bit pixels (B, G, R, X in memory) as 24-bit DIB pixels with the row's padding
// zeroed. Four pixels go into three words at a time: this repack is most of the cost of
// turning a decoded photo into a packed DIB.
void PackRgb32Row(const QRgb* s, BYTE* d, int w, qint64 stride)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, d += 12) {
        const quint32 p0 = s[x], p1 = s[x + 1], p2 = s[x + 2], p3 = s[x + 3];
        const quint32 words[3] = {qToLittleEndian((p0 & 0xFFFFFFu) | (p1 << 24)),
                                  qToLittleEndian(((p1 >> 8) & 0xFFFFu) | (p2 << 16)),
                                  qToLittleEndian(((p2 >> 16) & 0xFFu) | (p3 << 8))};
        std::memcpy(d, words, sizeof(words));
    }
    for (; x < w; ++x, d += 3) {
        const QRgb c = s[x];
        d[0] = BYTE(c), d[1] = BYTE(c >> 8), d[2] = BYTE(c >> 16);
    }
    std::memset(d, 0, size_t(stride - qint64(w) * 3));
}

// One colour channel of a 16- or 32-bit picture.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
};

// False for an empty mask or one that is not a single run of set bits.
bool MakeChannel(DWORD mask, Channel& channel)
{
    if (mask == 0)
        return false;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    const DWORD run = mask >> channel.shift;
    if ((run & (run + 1)) != 0)
        return false;
    channel.bits = std::popcount(mask);
    return true;
}

// A channel value widened (or narrowed) to 8 bits; short channels repeat their bits so that
// full scale stays full scale (5 bits: v << 3 | v >> 2).
BYTE Widen(DWORD value, int bits)
{
    if (bits >= 8)
        return BYTE(value >> (bits - 8));
    DWORD result = 0;
    for (int filled = 0; filled < 8; filled += bits)
        result |= (value << (8 - bits)) >> filled;
    return BYTE(result);
}

BYTE Extract(DWORD pixel, const Channel& c) { return Widen((pixel & c.mask) >> c.shift, c.bits); }

// Blue, green and red channels of a 16- or 32-bit picture: the stored masks of a bit-field
// picture, else the fixed 5-5-5 or 8-8-8 layout.
bool ReadChannels(const LxPackedDib& dib, const LxPackedDib::Layout& l, std::array<Channel, 3>& bgr)
{
    DWORD masks[3]; // red, green, blue
    if (l.compression == BI_BITFIELDS) {
        for (int i = 0; i < 3; ++i)
            masks[i] = qFromLittleEndian<DWORD>(dib.Data() + LxPackedDib::HeadersSize + 4 * i);
    } else if (l.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    return MakeChannel(masks[2], bgr[0]) && MakeChannel(masks[1], bgr[1]) && MakeChannel(masks[0], bgr[2]);
}

bool IsRunLength(const LxPackedDib::Layout& l) { return l.compression == BI_RLE8 || l.compression == BI_RLE4; }

void PutIndex(BYTE* row, int x, int bits, BYTE value)
{
    if (bits == 8) {
        row[x] = value;
    } else {
        BYTE& b = row[x >> 1];
        b = (x & 1) ? BYTE((b & 0xF0) | (value & 0x0F)) : BYTE((b & 0x0F) | (value << 4));
    }
}

// Walks the run-length bits, handing each pixel's colour index to write(x, y, index) for
// bottom-up row y, every pixel once: those the runs skip (the rest of a row, a jump, what
// follows the end of the picture) have index 0, so that the rows need no clearing first. False
// when the data end before the end-of-picture code or the last row.
template <typename Write>
bool WalkRunLength(const LxPackedDib& dib, const LxPackedDib::Layout& l, Write write)
{
    const int bits = l.bitCount;
    const BYTE* p = dib.Data() + l.bitsOffset;
    const BYTE* const end = p + l.bitsSize;
    int x = 0, y = 0;
    auto put = [&](BYTE value) {
        if (x < l.width && y < l.height)
            write(x, y, value);
        ++x;
    };
    // The skipped pixels from here up to (toX, toY), rows being bottom-up in the file's order.
    auto skipTo = [&](int toX, int toY) {
        for (; y < toY && y < l.height; ++y, x = 0)
            while (x < l.width)
                put(0);
        while (y < l.height && x < std::min(toX, l.width))
            put(0);
        x = std::max(x, toX);
    };
    while (end - p >= 2) {
        const int count = p[0], code = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run; at 4 bits the two nibbles of the byte alternate.
            for (int i = 0; i < count && x < l.width; ++i)
                put(bits == 8 ? BYTE(code) : BYTE(i & 1 ? code & 0x0F : code >> 4));
            continue;
        }
        switch (code) {
        case 0: // end of line
            skipTo(0, y + 1);
            if (y >= l.height)
                return true;
            break;
        case 1: // end of picture
            skipTo(0, l.height);
            return true;
        case 2: // delta
            if (end - p < 2)
                return false;
            skipTo(x + p[0], y + p[1]);
            p += 2;
            if (y >= l.height)
                return true;
            break;
        default: { // absolute run of `code` pixels, padded to a whole word
            const qint64 bytes = bits == 8 ? code : (code + 1) / 2;
            const qint64 padded = (bytes + 1) & ~qint64(1);
            if (end - p < bytes)
                return false;
            for (int i = 0; i < code && x < l.width; ++i)
                put(bits == 8 ? p[i] : BYTE(i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4));
            p += std::min(padded, qint64(end - p));
            break;
        }
        }
    }
    return false;
}

// Decodes the run-length bits into uncompressed rows of the picture's own depth.
bool DecodeRunLength(const LxPackedDib& dib, const LxPackedDib::Layout& l, BYTE* out)
{
    return WalkRunLength(dib, l, [&](int x, int y, BYTE value) { PutIndex(out + y * l.stride, x, l.bitCount, value); });
}

// A new block with the same header and colour table (everything before bfOffBits) and room
// for uncompressed rows of the given depth.
LxPackedDib NewBlockLike(const LxPackedDib& dib, const LxPackedDib::Layout& l, int bitCount)
{
    const qint64 stride = DibStride(l.width, bitCount);
    LxPackedDib out = LxPackedDib::Allocate(l.bitsOffset + stride * l.height);
    if (!out.IsNull())
        std::memcpy(out.Data(), dib.Data(), size_t(l.bitsOffset));
    g_blockBytesMade.Add(out.Size());
    return out;
}

// A new 24-bit bottom-up block of w x h pixels with the source's resolution; without
// `zeroRows`, for callers that write every byte of the rows.
LxPackedDib NewBgr24(const LxPackedDib& source, int width, int height, bool zeroRows = true)
{
    const BITMAPINFOHEADER src = source.InfoHeader();
    LxPackedDib out = LxPackedDib::Create(width, height, 24, 0, src.biXPelsPerMeter, src.biYPelsPerMeter, zeroRows);
    g_blockBytesMade.Add(out.Size());
    return out;
}

// The colour table of a picture of 8 bits or fewer as blue, green, red words; entries past its
// end are black.
std::array<uint32_t, 256> BgrTable(const LxPackedDib& dib, const LxPackedDib::Layout& l)
{
    std::array<uint32_t, 256> table{};
    for (int i = 0; l.bitCount <= 8 && i < l.colors; ++i) {
        const RGBQUAD c = dib.ColorAt(l, i);
        table[size_t(i)] = c.rgbBlue | c.rgbGreen << 8 | c.rgbRed << 16;
    }
    return table;
}

void PutBgr(BYTE* d, uint32_t bgr)
{
    d[0] = BYTE(bgr), d[1] = BYTE(bgr >> 8), d[2] = BYTE(bgr >> 16);
}

// A run-length picture straight into 24-bit rows through its colour table, never through rows
// of its own depth beside them. Pixels the runs skip have index 0, as in an expanded picture.
LxPackedDib RunLengthToBgr24(const LxPackedDib& dib, const LxPackedDib::Layout& l)
{
    LxPackedDib out = NewBgr24(dib, l.width, l.height, false);
    if (out.IsNull())
        return out;
    const auto ol = *out.Check();
    const std::array<uint32_t, 256> table = BgrTable(dib, l);
    // The walk writes every pixel; only the rows' padding is left.
    for (int y = 0; ol.stride > qint64(l.width) * 3 && y < l.height; ++y)
        std::memset(out.StoredRow(ol, y) + qint64(l.width) * 3, 0, size_t(ol.stride - qint64(l.width) * 3));
    const bool whole =
        WalkRunLength(dib, l, [&](int x, int y, BYTE index) { PutBgr(out.StoredRow(ol, y) + 3 * x, table[index]); });
    return whole ? out : LxPackedDib();
}

// Any uncompressed picture as 24 bits: colour-table pictures through their table (indices
// past its end read as black), 16 and 32 bits through their channels.
LxPackedDib UncompressedToBgr24(const LxPackedDib& dib, const LxPackedDib::Layout& l)
{
    std::array<Channel, 3> channels;
    if (l.bitCount >= 16 && l.bitCount != 24 && !ReadChannels(dib, l, channels))
        return {};
    LxPackedDib out = NewBgr24(dib, l.width, l.height);
    if (out.IsNull())
        return out;
    const auto ol = *out.Check();

    const std::array<uint32_t, 256> table = BgrTable(dib, l);
    auto split = [&channels](DWORD v) {
        return uint32_t(Extract(v, channels[0]) | Extract(v, channels[1]) << 8 | Extract(v, channels[2]) << 16);
    };
    for (int y = 0; y < l.height; ++y) {
        const BYTE* s = dib.BottomUpRow(l, y);
        BYTE* d = out.StoredRow(ol, y);
        auto put = [&d](uint32_t bgr) {
            PutBgr(d, bgr);
            d += 3;
        };
        switch (l.bitCount) {
        case 1:
            for (int x = 0; x < l.width; ++x)
                put(table[(s[x >> 3] >> (7 - (x & 7))) & 1]);
            break;
        case 4:
            for (int x = 0; x < l.width; ++x)
                put(table[(x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4]);
            break;
        case 8:
            for (int x = 0; x < l.width; ++x)
                put(table[s[x]]);
            break;
        case 16:
            for (int x = 0; x < l.width; ++x)
                put(split(qFromLittleEndian<WORD>(s + 2 * x)));
            break;
        case 24:
            std::memcpy(d, s, size_t(3 * l.width));
            break;
        case 32:
            for (int x = 0; x < l.width; ++x)
                put(split(qFromLittleEndian<DWORD>(s + 4 * x)));
            break;
        }
    }
    return out;
}

LxPackedDib ToBgr24(const LxPackedDib& dib)
{
    const auto l = dib.Check();
    if (!l)
        return {};
    return IsRunLength(*l) ? RunLengthToBgr24(dib, *l) : UncompressedToBgr24(dib, *l);
}

// Pixel access by depth for the rotation of colour-table pictures.
int GetIndex(const BYTE* row, int x, int bits)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void SetIndex(BYTE* row, int x, int bits, int value)
{
    if (bits == 1) {
        const BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = value ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
    } else if (bits == 4) {
        PutIndex(row, x, 4, BYTE(value));
    } else {
        row[x] = BYTE(value);
    }
}

// Moves the pixels of a bottom-up source into the rotated bottom-up target. Source pixel
// (x, row r from the bottom) goes to: clockwise (r, w - 1 - x), half turn (w - 1 - x,
// h - 1 - r), counter-clockwise (h - 1 - r, x).
template <int Bytes>
void RotateWhole(const LxPackedDib& src, const LxPackedDib::Layout& sl, LxPackedDib& dst,
                 const LxPackedDib::Layout& dl, int turns)
{
    const int w = sl.width, h = sl.height;
    if (turns == 2) {
        for (int r = 0; r < h; ++r) {
            const BYTE* s = src.BottomUpRow(sl, r);
            BYTE* d = dst.StoredRow(dl, h - 1 - r) + qint64(w - 1) * Bytes;
            for (int x = 0; x < w; ++x, s += Bytes, d -= Bytes)
                std::memcpy(d, s, Bytes);
        }
        return;
    }
    // Quarter turns walk tiles so that both the reads and the writes stay in the cache.
    constexpr int Tile = 32;
    BYTE* const out = dst.Data() + dl.bitsOffset;
    for (int r0 = 0; r0 < h; r0 += Tile) {
        const int r1 = std::min(h, r0 + Tile);
        for (int x0 = 0; x0 < w; x0 += Tile) {
            const int x1 = std::min(w, x0 + Tile);
            for (int r = r0; r < r1; ++r) {
                const BYTE* s = src.BottomUpRow(sl, r) + qint64(x0) * Bytes;
                const int dx = turns == 1 ? r : h - 1 - r;
                BYTE* d = out + qint64(dx) * Bytes;
                for (int x = x0; x < x1; ++x, s += Bytes) {
                    const int dy = turns == 1 ? w - 1 - x : x;
                    std::memcpy(d + dy * dl.stride, s, Bytes);
                }
            }
        }
    }
}

void RotateIndexed(const LxPackedDib& src, const LxPackedDib::Layout& sl, LxPackedDib& dst,
                   const LxPackedDib::Layout& dl, int turns)
{
    const int w = sl.width, h = sl.height, bits = sl.bitCount;
    for (int r = 0; r < h; ++r) {
        const BYTE* s = src.BottomUpRow(sl, r);
        for (int x = 0; x < w; ++x) {
            int dx, dy;
            if (turns == 1)
                dx = r, dy = w - 1 - x;
            else if (turns == 2)
                dx = w - 1 - x, dy = h - 1 - r;
            else
                dx = h - 1 - r, dy = x;
            SetIndex(dst.StoredRow(dl, dy), dx, bits, GetIndex(s, x, bits));
        }
    }
}

// Rotation of a checked, uncompressed picture of 1, 4, 8 or 24 bits.
LxPackedDib RotateUncompressed(const LxPackedDib& src, const LxPackedDib::Layout& sl, int turns)
{
    const bool quarter = turns != 2;
    const int nw = quarter ? sl.height : sl.width, nh = quarter ? sl.width : sl.height;
    const qint64 stride = DibStride(nw, sl.bitCount);
    if (stride * nh > LxPackedDib::MaxPixelBytes)
        return {};
    LxPackedDib dst = LxPackedDib::Allocate(sl.bitsOffset + stride * nh);
    if (dst.IsNull())
        return dst;
    std::memcpy(dst.Data(), src.Data(), size_t(sl.bitsOffset));
    BITMAPINFOHEADER ih = src.InfoHeader();
    ih.biWidth = nw;
    ih.biHeight = nh; // the rows are written bottom-up whatever the source's order
    if (quarter)
        std::swap(ih.biXPelsPerMeter, ih.biYPelsPerMeter);
    // A stated image size must describe the new rows, or a reader trusting it runs past them.
    if (ih.biSizeImage)
        ih.biSizeImage = DWORD(stride * nh);
    dst.SetInfoHeader(ih);
    BITMAPFILEHEADER fh = src.FileHeader();
    fh.bfSize = DWORD(sl.bitsOffset + stride * nh);
    dst.SetFileHeader(fh);
    const auto dl = dst.Check();
    if (!dl)
        return {};
    switch (sl.bitCount) {
    case 8:
        RotateWhole<1>(src, sl, dst, *dl, turns);
        break;
    case 24:
        RotateWhole<3>(src, sl, dst, *dl, turns);
        break;
    default:
        RotateIndexed(src, sl, dst, *dl, turns);
        break;
    }
    return dst;
}

} // namespace

void MakeDibFileHeader(const BITMAPINFOHEADER& info, BITMAPFILEHEADER& file)
{
    file.bfType = DIB_FILE_TYPE;
    file.bfSize = DWORD(GetDibFileSize(&info));
    file.bfReserved1 = 0;
    file.bfReserved2 = 0;
    file.bfOffBits = DWORD(GetDibColorTableSize(info) + LxPackedDib::HeadersSize);
}

qint64 GetDibColorTableSize(const BITMAPINFOHEADER& info)
{
    if (info.biClrUsed)
        return qint64(info.biClrUsed) * 4;
    switch (info.biBitCount) {
    case 1:
        return 8;
    case 4:
        return 64;
    case 8:
        return 1024;
    }
    return info.biCompression == BI_BITFIELDS ? 12 : 0;
}

qint64 GetDibPaletteBytes(const BITMAPINFOHEADER& info)
{
    const int bits = info.biBitCount;
    if (info.biSize == 12)
        return bits < 9 ? 3 * (qint64(1) << bits) : 0;
    const qint64 entries = info.biClrUsed ? qint64(info.biClrUsed) : bits < 9 ? qint64(1) << bits : 0;
    return entries * 4 + (info.biCompression == BI_BITFIELDS ? 12 : 0);
}

qint64 GetDibFileSize(const BITMAPINFOHEADER* info)
{
    if (!info)
        return -1;
    // A top-down picture stores as many rows as a bottom-up one.
    const qint64 height = info->biHeight < 0 ? -qint64(info->biHeight) : info->biHeight;
    const qint64 stride = DibStride(info->biWidth, info->biBitCount);
    // A crafted header's rows can claim more than 64 bits count: more than any block holds.
    if (height > 0 && std::abs(stride) > std::numeric_limits<qint64>::max() / 2 / height)
        return std::numeric_limits<qint64>::max();
    return stride * height + GetDibColorTableSize(*info) + LxPackedDib::HeadersSize;
}

std::optional<BITMAPINFOHEADER> GetDibInfoHeader(const LxPackedDib& dib)
{
    if (!dib.HasHeaders())
        return std::nullopt;
    return dib.InfoHeader();
}

bool IsUsableBmpImage(const LxPackedDib& dib)
{
    if (!dib.HasHeaders() || dib.FileHeader().bfType != DIB_FILE_TYPE)
        return false;
    const BITMAPINFOHEADER ih = dib.InfoHeader();
    return !(ih.biBitCount == 32 && ih.biCompression != BI_RGB);
}

LxPackedDib ConvertDib16To24(const LxPackedDib& dib)
{
    const auto l = dib.Check();
    if (!l || l->bitCount != 16 || l->compression != BI_RGB)
        return {};
    return UncompressedToBgr24(dib, *l);
}

LxPackedDib ConvertCompressedDibTo24(const LxPackedDib& dib) { return ToBgr24(dib); }

LxPackedDib ExpandCompressedDib(LxPackedDib&& dib)
{
    const auto l = dib.Check();
    if (!l || l->compression == BI_RGB)
        return {};
    LxPackedDib out = NewBlockLike(dib, *l, l->bitCount);
    if (out.IsNull())
        return out;
    if (IsRunLength(*l)) {
        if (!DecodeRunLength(dib, *l, out.Data() + l->bitsOffset))
            return {};
    } else {
        // Bit fields become the plain layout of the same depth: 5-5-5 or 8-8-8.
        std::array<Channel, 3> c;
        if (!ReadChannels(dib, *l, c))
            return {};
        for (int y = 0; y < l->height; ++y) {
            const BYTE* s = dib.BottomUpRow(*l, y);
            BYTE* d = out.Data() + l->bitsOffset + y * l->stride;
            for (int x = 0; x < l->width; ++x) {
                if (l->bitCount == 16) {
                    const DWORD v = qFromLittleEndian<WORD>(s + 2 * x);
                    const WORD p = WORD((Extract(v, c[2]) >> 3) << 10 | (Extract(v, c[1]) >> 3) << 5 | Extract(v, c[0]) >> 3);
                    qToLittleEndian<WORD>(p, d + 2 * x);
                } else {
                    const DWORD v = qFromLittleEndian<DWORD>(s + 4 * x);
                    qToLittleEndian<DWORD>(DWORD(Extract(v, c[2])) << 16 | Extract(v, c[1]) << 8 | Extract(v, c[0]),
                                           d + 4 * x);
                }
            }
        }
    }
    BITMAPINFOHEADER ih = dib.InfoHeader();
    ih.biHeight = l->height;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = 0;
    out.SetInfoHeader(ih);
    BITMAPFILEHEADER fh = dib.FileHeader();
    fh.bfSize = DWORD(out.Size());
    out.SetFileHeader(fh);
    dib = LxPackedDib();
    return out;
}

LxPackedDib RotateDib(LxPackedDib&& dib, int quarterTurns)
{
    const int turns = quarterTurns < 0 ? quarterTurns + 4 : quarterTurns;
    auto l = dib.Check();
    if (!l || turns < 0 || turns > 3)
        return {};
    if (turns == 0)
        return std::move(dib);
    LxPackedDib source = dib; // shares the bytes; the caller's block stays until we succeed
    if (l->compression != BI_RGB) {
        source = ExpandCompressedDib(std::move(source));
        l = source.Check();
        if (!l)
            return {};
    }
    // Pixels of 16 and 32 bits are not moved by the rotation: turn them into 24 bits first.
    if (l->bitCount == 16 || l->bitCount == 32) {
        source = UncompressedToBgr24(source, *l);
        l = source.Check();
        if (!l)
            return {};
    }
    LxPackedDib rotated = RotateUncompressed(source, *l, turns);
    if (!rotated.IsNull())
        dib = LxPackedDib();
    return rotated;
}

LxPackedDib NormalizeImportedDib(const LxPackedDib& dib)
{
    const auto l = dib.Check();
    if (!l || l->bitCount == 32)
        return {};
    if (l->compression != BI_RGB || l->bitCount == 16)
        return ConvertCompressedDibTo24(dib);
    if (!l->topDown)
        return dib;
    // Only the used part of the block is kept; rows go bottom-up with a positive height.
    LxPackedDib out = LxPackedDib::Allocate(l->bitsOffset + l->stride * l->height);
    if (out.IsNull())
        return out;
    std::memcpy(out.Data(), dib.Data(), size_t(l->bitsOffset));
    for (int y = 0; y < l->height; ++y)
        std::memcpy(out.StoredRow(*l, y), dib.BottomUpRow(*l, y), size_t(l->stride));
    BITMAPINFOHEADER ih = out.InfoHeader();
    ih.biHeight = l->height;
    out.SetInfoHeader(ih);
    BITMAPFILEHEADER fh = out.FileHeader();
    fh.bfSize = DWORD(out.Size());
    out.SetFileHeader(fh);
    return out;
}

LxPackedDib CreateDibFromBitmap(const QImage& bitmap, LxSize dimension)
{
    if (bitmap.isNull())
        return {};
    const bool mono = bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    const int w = bitmap.width(), h = bitmap.height();
    LONG xppm = 0, yppm = 0;
    if (dimension.cx > 0 && dimension.cy > 0) {
        xppm = LONG(qint64(w) * 10000 / dimension.cx);
        yppm = LONG(qint64(h) * 10000 / dimension.cy);
    }
    // Every byte of the 24-bit rows is written below; 1-bit rows keep their zeroed padding.
    LxPackedDib dib = LxPackedDib::Create(w, h, mono ? 1 : 24, mono ? 2 : 0, xppm, yppm, mono);
    // The bits are read back with no stated image size.
    BITMAPINFOHEADER ih = dib.InfoHeader();
    ih.biSizeImage = 0;
    dib.SetInfoHeader(ih);
    const auto l = dib.Check();
    if (!l)
        return {};
    if (mono) {
        const QImage image = bitmap.convertToFormat(QImage::Format_Mono);
        const QList<QRgb> colors = image.colorTable();
        for (int i = 0; i < 2; ++i) {
            const QRgb c = i < colors.size() ? colors[i] : (i ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            dib.SetColorAt(*l, i, {BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
        }
        const qint64 bytes = (w + 7) / 8;
        for (int y = 0; y < h; ++y)
            std::memcpy(dib.StoredRow(*l, h - 1 - y), image.constScanLine(y), size_t(bytes));
        return dib;
    }
    // Decoders give 32-bit pixels; they are packed straight into the rows in one pass.
    const QImage image = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        PackRgb32Row(reinterpret_cast<const QRgb*>(image.constScanLine(y)), dib.StoredRow(*l, h - 1 - y), w,
                     l->stride);
    return dib;
}

bool RotateBitmapByAngle(QImage& bitmap, int angle)
{
    if (angle == 0)
        return true;
    const int turns = angle / 90;
    if (turns == 0 || bitmap.isNull())
        return false;
    LxPackedDib dib = RotateDib(CreateDibFromBitmap(bitmap), turns);
    const auto l = dib.Check();
    if (!l)
        return false;
    QImage turned;
    if (l->bitCount == 1) {
        turned = QImage(l->width, l->height, QImage::Format_Mono);
        QList<QRgb> colors;
        for (int i = 0; i < 2; ++i) {
            const RGBQUAD c = dib.ColorAt(*l, i);
            colors.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
        }
        turned.setColorTable(colors);
        for (int y = 0; y < l->height; ++y)
            std::memcpy(turned.scanLine(y), dib.StoredRow(*l, l->height - 1 - y), size_t((l->width + 7) / 8));
    } else {
        turned = QImage(l->width, l->height, QImage::Format_RGB32);
        for (int y = 0; y < l->height; ++y) {
            const BYTE* s = dib.StoredRow(*l, l->height - 1 - y);
            auto* d = reinterpret_cast<QRgb*>(turned.scanLine(y));
            for (int x = 0; x < l->width; ++x, s += 3)
                d[x] = qRgb(s[2], s[1], s[0]);
        }
    }
    if (turned.isNull())
        return false;
    const bool quarter = turns % 2 != 0;
    turned.setDotsPerMeterX(quarter ? bitmap.dotsPerMeterY() : bitmap.dotsPerMeterX());
    turned.setDotsPerMeterY(quarter ? bitmap.dotsPerMeterX() : bitmap.dotsPerMeterY());
    bitmap = turned;
    return true;
}

std::vector<PALETTEENTRY> BuildDibPalette(const LxPackedDib& dib)
{
    const auto l = dib.Check();
    if (!l)
        return {};
    std::vector<PALETTEENTRY> palette;
    if (l->colors) {
        for (int i = 0; i < l->colors; ++i) {
            const RGBQUAD c = dib.ColorAt(*l, i);
            palette.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
        }
        return palette;
    }
    // The colours of deeper pictures counted at 5-6-5 bits; the most frequent 256 win.
    struct Entry {
        WORD count;
        WORD color;
    };
    std::vector<Entry> histogram(65536);
    for (int i = 0; i < 65536; ++i)
        histogram[i] = {0, WORD(i)};
    auto count = [&histogram](int r, int g, int b) {
        Entry& e = histogram[(r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)];
        if (e.count < 0xFFFF)
            ++e.count;
    };
    if (l->bitCount == 16 || l->bitCount == 32) {
        std::array<Channel, 3> c;
        if (!ReadChannels(dib, *l, c))
            return CreateHalftonePalette();
        auto channel = [](DWORD v, const Channel& ch) {
            const DWORD raw = (v & ch.mask) >> ch.shift;
            return int((ch.bits <= 8 ? raw << (8 - ch.bits) : raw >> (ch.bits - 8)) & 0xFF);
        };
        // Whole rows of 16-bit words: an odd width counts the padding word as well.
        const qint64 perRow = l->bitCount == 16 ? l->stride / 2 : l->width;
        for (int y = 0; y < l->height; ++y) {
            const BYTE* s = dib.StoredRow(*l, y);
            for (qint64 x = 0; x < perRow; ++x) {
                const DWORD v = l->bitCount == 16 ? DWORD(qFromLittleEndian<WORD>(s + 2 * x)) : qFromLittleEndian<DWORD>(s + 4 * x);
                count(channel(v, c[2]), channel(v, c[1]), channel(v, c[0]));
            }
        }
    } else if (l->bitCount == 24) {
        for (int y = 0; y < l->height; ++y) {
            const BYTE* s = dib.StoredRow(*l, y);
            for (int x = 0; x < l->width; ++x, s += 3)
                count(s[2], s[1], s[0]);
        }
    } else {
        return {};
    }
    // Largest counts first; equal counts keep the order of their colours.
    std::partial_sort(histogram.begin(), histogram.begin() + 256, histogram.end(), [](const Entry& a, const Entry& b) {
        return a.count != b.count ? a.count > b.count : a.color < b.color;
    });
    for (int i = 0; i < 256; ++i) {
        const int c = histogram[i].color;
        palette.push_back({BYTE((c >> 8) & 0xF8), BYTE((c >> 3) & 0xFC), BYTE((c << 3) & 0xFF), 0});
    }
    return palette;
}

std::vector<PALETTEENTRY> CreateFixedPalette()
{
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0};
    return palette;
}

std::vector<PALETTEENTRY> CreateHalftonePalette()
{
    std::vector<PALETTEENTRY> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({BYTE(51 * r), BYTE(51 * g), BYTE(51 * b), 0});
    return palette;
}
