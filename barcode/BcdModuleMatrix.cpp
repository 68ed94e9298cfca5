/*
 * Stores a symbol's modules as packed bits and reads or changes them one at a time. FromBitRows
 * takes over finished rows, and Get and Set share one addressing rule: module 10 of a row is bit 2
 * of byte 1.
 */
#include "barcode/BcdModuleMatrix.h"

#include <algorithm>
#include <cstring>

// Negative sizes become 0. RowBytes reads m_width, so m_width must stay declared before m_bits; a
// width of 177 gives 23 bytes a row.
BcdModuleMatrix::BcdModuleMatrix(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_bits(qsizetype(RowBytes()) * m_height, '\0')
{
}

BcdModuleMatrix BcdModuleMatrix::FromBitRows(int width, int height, const QByteArray& bits, int rowBytes)
{
    BcdModuleMatrix matrix;
    matrix.m_width = std::max(width, 0);
    matrix.m_height = std::max(height, 0);
    const qsizetype size = qsizetype(matrix.RowBytes()) * matrix.m_height;
    if (rowBytes == matrix.RowBytes() && bits.size() == size) {
        // The rows as they are: the matrix shares them with the code layer's answer.
        matrix.m_bits = bits;
    } else {
        // Rows of another length are copied one by one. Copying stops at the first row that `bits`
        // does not hold completely, and the rows after it stay light.
        matrix.m_bits = QByteArray(size, '\0');
        const int copied = std::min(rowBytes, matrix.RowBytes());
        for (int y = 0; y < matrix.m_height && qsizetype(y + 1) * rowBytes <= bits.size(); ++y)
            std::memcpy(matrix.m_bits.data() + qsizetype(y) * matrix.RowBytes(),
                        bits.constData() + qsizetype(y) * rowBytes, size_t(std::max(copied, 0)));
    }
    return matrix;
}

bool BcdModuleMatrix::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return (uint8_t(m_bits.constData()[qsizetype(y) * RowBytes() + x / 8]) >> (x % 8)) & 1;
}

void BcdModuleMatrix::Set(int x, int y, bool dark)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    // The non-const index detaches the byte array first, so other matrices sharing these rows keep
    // their modules.
    char& byte = m_bits[qsizetype(y) * RowBytes() + x / 8];
    const auto bit = char(1 << (x % 8));
    byte = char(dark ? byte | bit : byte & ~bit);
}
