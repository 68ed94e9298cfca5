// The modules of one built matrix symbol (QR Code, Micro QR, Data Matrix, MaxiCode, Aztec
// Code): its width and height and whether each module is dark. A series keeps one a symbol.
// The modules are rows of bits as the code layer hands them over, shared by the copies of a
// matrix until one of them is changed.
#pragma once

#include <QByteArray>

#include <cstdint>

class BcdModuleMatrix {
public:
    BcdModuleMatrix() = default;
    BcdModuleMatrix(int width, int height);

    // Rows of bits as the code layer hands them over: least significant first within each
    // byte, `rowBytes` bytes a row.
    static BcdModuleMatrix FromBitRows(int width, int height, const QByteArray& bits, int rowBytes);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Light outside the matrix.
    bool Get(int x, int y) const;
    void Set(int x, int y, bool dark);
    // Row y as bits, module x in bit x % 8 of byte x / 8; y must lie in the matrix.
    const uint8_t* Row(int y) const
    {
        return reinterpret_cast<const uint8_t*>(m_bits.constData()) + qsizetype(y) * RowBytes();
    }

private:
    int RowBytes() const { return (m_width + 7) / 8; }

    int m_width = 0;
    int m_height = 0;
    QByteArray m_bits;  // row after row, RowBytes() a row, module x in bit x % 8 of byte x / 8
};
