// The modules of one built matrix symbol (QR Code, Micro QR, Data Matrix, MaxiCode, Aztec
// Code): its width and height and whether each module is dark. A series keeps one a symbol.
#pragma once

#include <cstdint>
#include <vector>

class BcdModuleMatrix {
public:
    BcdModuleMatrix() = default;
    BcdModuleMatrix(int width, int height);

    // Rows of bits as the code layer hands them over: least significant first within each
    // byte, `rowBytes` bytes a row.
    static BcdModuleMatrix FromBitRows(int width, int height, const char* bits, int rowBytes);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Light outside the matrix.
    bool Get(int x, int y) const;
    void Set(int x, int y, bool dark);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_modules;  // row after row, one byte a module
};
