/*
 * Decodes the first picture of a GIF into a 24-bit DIB. ReadHeader must succeed first: it fills in
 * the size, colour table and transparent index and leaves m_at at the first data block. Decode
 * then pulls LZW codes of growing width through NextCode, expands them to colour indices and hands
 * each full row to PutRow. The read position, bit buffer and row count are members that Decode
 * advances but does not reset. A truncated or invalid stream gives an empty result, not a partial
 * picture.
 */
#include "platform/GifDecoder.h"

#include "platform/LxWorkProbe.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {
// Rows decoded straight into a DIB, so that a caller is seen to take this road.
LxWorkProbe g_rowsDecoded("CGifDecoder.RowsDecoded");

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;

// Row y of the picture that the n-th row of an interlaced file fills: every eighth row from 0,
// every eighth from 4, every fourth from 2, then every second from 1.
int InterlacedRow(int n, int height)
{
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        // Rounds up the number of rows in this pass. With height 10 the passes hold 2, 1, 2 and 5
        // rows, so n = 3 skips the first two passes and gives row 2.
        const int rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (n < rows)
            return starts[pass] + n * steps[pass];
        n -= rows;
    }
    return -1;
}
}  // namespace

bool CGifDecoder::ReadColours(int count)
{
    if (m_bytes.size() - m_at < qsizetype(count) * 3)
        return false;
    std::memcpy(m_palette.data(), m_bytes.constData() + m_at, size_t(count) * 3);
    m_at += qsizetype(count) * 3;
    // A picture's own table replaces the global one together with its count, so leftover entries
    // of a longer global table are out of range for PutRow.
    m_colours = count;
    return true;
}

bool CGifDecoder::SkipSubBlocks()
{
    while (m_at < m_bytes.size()) {
        const int length = uchar(m_bytes[m_at++]);
        if (length == 0)
            return true;
        m_at += length;
    }
    return false;
}

bool CGifDecoder::ReadExtension()
{
    if (m_at >= m_bytes.size())
        return false;
    const int label = uchar(m_bytes[m_at++]);
    // The graphic control block before the picture names its transparent index.
    if (label == 0xF9 && m_bytes.size() - m_at >= 5 && uchar(m_bytes[m_at]) >= 4) {
        const int flags = uchar(m_bytes[m_at + 1]);
        m_transparent = (flags & 1) ? uchar(m_bytes[m_at + 4]) : -1;
    }
    return SkipSubBlocks();
}

bool CGifDecoder::ReadHeader()
{
    const auto* p = reinterpret_cast<const uchar*>(m_bytes.constData());
    if (m_bytes.size() < 13 || (std::memcmp(p, "GIF87a", 6) != 0 && std::memcmp(p, "GIF89a", 6) != 0))
        return false;
    m_width = qFromLittleEndian<quint16>(p + 6);
    m_height = qFromLittleEndian<quint16>(p + 8);
    m_at = 13;
    if ((p[10] & 0x80) && !ReadColours(2 << (p[10] & 7)))
        return false;
    while (m_at < m_bytes.size()) {
        const int block = p[m_at++];
        if (block == 0x21) {
            if (!ReadExtension())
                return false;
            continue;
        }
        // The picture descriptor takes 9 bytes, and at least one more must follow for the code
        // size.
        if (block != 0x2C || m_bytes.size() - m_at < 10)
            return false;
        const uchar* d = p + m_at;
        m_at += 9;
        // The picture must cover the whole screen, since PutRow writes full-width rows with no
        // offset.
        if (qFromLittleEndian<quint16>(d) != 0 || qFromLittleEndian<quint16>(d + 2) != 0 ||
            qFromLittleEndian<quint16>(d + 4) != m_width || qFromLittleEndian<quint16>(d + 6) != m_height)
            return false;
        if ((d[8] & 0x80) && !ReadColours(2 << (d[8] & 7)))
            return false;
        m_interlaced = (d[8] & 0x40) != 0;
        if (m_at >= m_bytes.size())
            return false;
        m_minCodeBits = p[m_at++];
        return m_colours > 0 && m_width > 0 && m_height > 0 && m_minCodeBits >= 2 && m_minCodeBits <= 8;
    }
    return false;
}

int CGifDecoder::NextCode(int bits)
{
    while (m_bitCount < bits) {
        if (m_at >= m_bytes.size())
            return -1;
        // Codes run across sub-block borders, so the length byte is taken out here without
        // touching the bits already held; a zero length ends the data.
        if (m_blockLeft == 0) {
            m_blockLeft = uchar(m_bytes[m_at++]);
            if (m_blockLeft == 0 || m_at >= m_bytes.size())
                return -1;
        }
        m_bitBuffer |= quint32(uchar(m_bytes[m_at++])) << m_bitCount;
        m_bitCount += 8;
        --m_blockLeft;
    }
    const int code = int(m_bitBuffer & ((1u << bits) - 1));
    m_bitBuffer >>= bits;
    m_bitCount -= bits;
    return code;
}

bool CGifDecoder::PutRow(LxPackedDib& dib, const LxPackedDib::Layout& layout, const BYTE* indices)
{
    const int y = m_interlaced ? InterlacedRow(m_rowsDone, m_height) : m_rowsDone;
    ++m_rowsDone;
    g_rowsDecoded.Add();
    BYTE* out = dib.StoredRow(layout, m_height - 1 - y);
    for (int x = 0; x < m_width; ++x, out += 3) {
        const int i = indices[x];
        // Tested before the range check, so a transparent index beyond the table gives white
        // rather than failure.
        if (i == m_transparent) {
            out[0] = out[1] = out[2] = 255;
            continue;
        }
        if (i >= m_colours)
            return false;
        out[0] = m_palette[size_t(i) * 3 + 2];
        out[1] = m_palette[size_t(i) * 3 + 1];
        out[2] = m_palette[size_t(i) * 3];
    }
    // Clears the padding up to the stride: a width of 5 uses 15 bytes of 16.
    std::memset(out, 0, size_t(layout.stride - qint64(m_width) * 3));
    return true;
}

LxPackedDib CGifDecoder::Decode()
{
    LxPackedDib dib = LxPackedDib::Create(m_width, m_height, 24, 0, 0, 0, false);
    // The bits are read back with no stated image size, as every decoded picture's are.
    BITMAPINFOHEADER info = dib.InfoHeader();
    info.biSizeImage = 0;
    dib.SetInfoHeader(info);
    const auto layout = dib.Check();
    if (!layout)
        return {};
    std::vector<quint16> prefix(kMaxCodes);
    std::vector<BYTE> suffix(kMaxCodes);
    std::vector<BYTE> first(kMaxCodes);  // each string's first index
    std::vector<BYTE> stack(kMaxCodes + 1);
    std::vector<BYTE> row(static_cast<size_t>(m_width));
    // clear + 1 is the end code and strings start at clear + 2. With 2 code bits, clear is 4, the
    // end code 5 and the first string 6.
    const int clear = 1 << m_minCodeBits;
    int bits = m_minCodeBits + 1, next = clear + 2, previous = -1, x = 0;
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = first[size_t(i)] = BYTE(i);
    while (m_rowsDone < m_height) {
        const int code = NextCode(bits);
        if (code < 0 || code == clear + 1)
            return {};
        if (code == clear) {
            bits = m_minCodeBits + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        // After a clear code only a single index may come, as there is no previous string to
        // extend.
        if (previous < 0 ? code > clear : code > next || (code == next && next == kMaxCodes))
            return {};
        // The code's string, last index first; a code one past the table is the previous
        // string and its own first index.
        int depth = 0, c = code;
        if (previous >= 0 && code == next) {
            stack[size_t(depth++)] = first[size_t(previous)];
            c = previous;
        }
        while (c >= clear) {
            stack[size_t(depth++)] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        stack[size_t(depth++)] = BYTE(c);
        // The new entry is the previous string plus the first index of this one, which c holds
        // after the walk. A full table stays as it is until the next clear code.
        if (previous >= 0 && next < kMaxCodes) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = BYTE(c);
            first[size_t(next)] = first[size_t(previous)];
            // The width grows once the next entry no longer fits: with 3 bits, when next reaches
            // 8. At 12 bits it stays.
            if (++next == (1 << bits) && bits < kMaxCodeBits)
                ++bits;
        }
        previous = code;
        // A string may cross row ends, so x carries over between codes; indices past the last row
        // are dropped.
        while (depth > 0 && m_rowsDone < m_height) {
            row[size_t(x++)] = stack[size_t(--depth)];
            if (x < m_width)
                continue;
            x = 0;
            if (!PutRow(dib, *layout, row.data()))
                return {};
        }
    }
    return dib;
}
