// Decodes the first picture of a GIF file straight into the bottom-up 24-bit rows of a packed
// DIB, a row of colour indices at a time: the picture is held once, never beside a 32-bit copy.
#pragma once

#include "platform/LxPackedDib.h"

#include <QByteArray>
#include <QSize>

#include <array>

class CGifDecoder {
public:
    explicit CGifDecoder(const QByteArray& bytes) : m_bytes(bytes) {}

    // Reads the headers up to the first picture's pixels. False for what is not taken here (a
    // first picture that does not cover the screen, or has no colour table): the generic reader
    // decodes those.
    bool ReadHeader();
    QSize Size() const { return {m_width, m_height}; }
    // The picture laid on white where it is transparent, with no resolution or image size
    // stated; null for damaged pixel data (a code outside the table, an index past the colours,
    // too few pixels).
    LxPackedDib Decode();

private:
    bool ReadColours(int count);
    bool SkipSubBlocks();
    bool ReadExtension();
    // The next LZW code of `bits` bits across the data sub-blocks; -1 when they end.
    int NextCode(int bits);
    bool PutRow(LxPackedDib& dib, const LxPackedDib::Layout& layout, const BYTE* indices);

    // A shared copy (no bytes are copied), so that a decoder may outlive the caller's array.
    const QByteArray m_bytes;
    qsizetype m_at = 0;
    int m_width = 0, m_height = 0;
    int m_colours = 0;
    int m_transparent = -1;
    bool m_interlaced = false;
    int m_minCodeBits = 0;
    std::array<BYTE, 256 * 3> m_palette{};
    // The bit reader over the data sub-blocks.
    qsizetype m_blockLeft = 0;
    quint32 m_bitBuffer = 0;
    int m_bitCount = 0;
    // Rows written so far, in the order the file gives them.
    int m_rowsDone = 0;
};
