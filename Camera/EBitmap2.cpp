/*
 * Writes a frame as an uncompressed 24-bit BMP file. SaveBMP converts the picture to RGB if
 * needed, builds both headers byte by byte in a buffer, then writes the rows from the bottom up
 * with red and blue swapped.
 */
#include "Camera/EBitmap2.h"

#include <QFile>
#include <QString>

namespace {

void PutWord(char*& out, uint16_t v)
{
    *out++ = char(v & 0xFF);
    *out++ = char(v >> 8);
}

// Lowest byte first, whatever the machine's own order: 54 is written as 36 00 00 00 in hex.
void PutDword(char*& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *out++ = char((v >> (8 * i)) & 0xFF);
}

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

}  // namespace

BOOL EBitmap2::SaveBMP(const QString& path) const
{
    if (m_picture.isNull())
        return FALSE;
    const QImage rgb =
        m_picture.format() == QImage::Format_RGB888 ? m_picture : m_picture.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // Rows of a 24-bit bitmap are padded to whole 32-bit words.
    const qint64 stride = ((qint64(width) * 24 + 31) / 32) * 4;
    // For 638 pixels the row is 1914 bytes, padded to 1916. The sizes are 64-bit so that the check
    // below sees a total too large for the header's 32-bit field.
    const qint64 imageSize = stride * height;
    const qint64 fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
    if (fileSize > qint64(UINT32_MAX))
        return FALSE;

    char headers[kFileHeaderSize + kInfoHeaderSize];
    char* out = headers;
    PutWord(out, 0x4D42);  // "BM"
    PutDword(out, uint32_t(fileSize));
    PutWord(out, 0);
    PutWord(out, 0);
    PutDword(out, kFileHeaderSize + kInfoHeaderSize);
    PutDword(out, kInfoHeaderSize);
    PutDword(out, uint32_t(width));
    PutDword(out, uint32_t(height));  // positive: bottom row first
    PutWord(out, 1);
    PutWord(out, 24);
    PutDword(out, 0);  // uncompressed
    PutDword(out, uint32_t(imageSize));
    PutDword(out, 0);
    PutDword(out, 0);
    PutDword(out, 0);
    PutDword(out, 0);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FALSE;
    if (file.write(headers, sizeof headers) != qint64(sizeof headers))
        return FALSE;
    // Zero-filled once; the loop writes only the pixel bytes, so the padding stays zero in every
    // row.
    QByteArray row(stride, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        char* dst = row.data();
        // Blue, green, red in the file.
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
        if (file.write(row) != stride)
            return FALSE;
    }
    // Closing flushes buffered data, so a full disk may show only now; the error is therefore read
    // afterwards.
    file.close();
    return file.error() == QFileDevice::NoError ? TRUE : FALSE;
}
