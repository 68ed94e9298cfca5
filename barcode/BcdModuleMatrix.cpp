#include "barcode/BcdModuleMatrix.h"

#include <algorithm>
#include <cstddef>

BcdModuleMatrix::BcdModuleMatrix(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_modules(size_t(m_width) * size_t(m_height), 0)
{
}

BcdModuleMatrix BcdModuleMatrix::FromBitRows(int width, int height, const char* bits, int rowBytes)
{
    BcdModuleMatrix matrix(width, height);
    for (int y = 0; y < matrix.m_height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(bits) + ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < matrix.m_width; ++x)
            matrix.Set(x, y, (row[x / 8] >> (x % 8)) & 1);
    }
    return matrix;
}

bool BcdModuleMatrix::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return m_modules[size_t(y) * size_t(m_width) + size_t(x)] != 0;
}

void BcdModuleMatrix::Set(int x, int y, bool dark)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_modules[size_t(y) * size_t(m_width) + size_t(x)] = dark ? 1 : 0;
}
