#include "graphics/PreparedImage.h"

#include "platform/DibHelpers.h"

#include <array>

const QImage& CPreparedImage::Get(const QByteArray& dib, const Options& options)
{
    if (!m_source.isNull() && m_source.constData() == dib.constData() && m_source.size() == dib.size() &&
        m_options == options)
        return m_image;
    m_source = dib;
    m_options = options;
    m_image = FromDib(dib);
    ++m_builds;
    if (m_image.isNull())
        return m_image;
    if (options.keyed) {
        m_image = m_image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = qRgb(GetRValue(options.key), GetGValue(options.key), GetBValue(options.key));
        for (int y = 0; y < m_image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
        }
    }
    if (options.tinted)
        Tint(m_image, options.fore, options.back);
    if (options.flip >= 1 && options.flip <= 3)
        m_image = m_image.mirrored(options.flip != 2, options.flip != 1);
    if (m_image.format() == QImage::Format_ARGB32)
        m_image = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return m_image;
}

void CPreparedImage::Clear()
{
    m_source = QByteArray();
    m_image = QImage();
}

QImage CPreparedImage::FromDib(const QByteArray& bytes)
{
    LxPackedDib dib(bytes);
    auto layout = dib.Check();
    if (!layout)
        return QImage();
    const bool indexed = layout->bitCount <= 8;
    if (layout->compression != BI_RGB || !(indexed || layout->bitCount == 24)) {
        dib = ConvertCompressedDibTo24(dib);
        layout = dib.Check();
        if (!layout || layout->bitCount != 24)
            return QImage();
    }
    QImage image(layout->width, layout->height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    std::array<QRgb, 256> table{};
    for (int i = 0; i < layout->colors && i < 256; ++i) {
        const RGBQUAD c = dib.ColorAt(*layout, i);
        table[size_t(i)] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    const int bits = layout->bitCount;
    for (int y = 0; y < layout->height; ++y) {
        const BYTE* src = dib.BottomUpRow(*layout, layout->height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bits == 24) {
            for (int x = 0; x < layout->width; ++x, src += 3)
                out[x] = qRgb(src[2], src[1], src[0]);
            continue;
        }
        const int perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < layout->width; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = table[size_t((src[x / perByte] >> shift) & mask)];
        }
    }
    return image;
}

void CPreparedImage::Tint(QImage& image, COLORREF fore, COLORREF back)
{
    // One lookup table per channel: level v of 255 lies at v / 255 between fore and back.
    std::array<std::array<uchar, 256>, 3> lut{};
    const int f[3] = {GetRValue(fore), GetGValue(fore), GetBValue(fore)};
    const int b[3] = {GetRValue(back), GetGValue(back), GetBValue(back)};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            lut[size_t(c)][size_t(v)] = uchar(std::clamp((f[c] * 255 + (b[c] - f[c]) * v + 127) / 255, 0, 255));
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(lut[0][size_t(qRed(p))], lut[1][size_t(qGreen(p))], lut[2][size_t(qBlue(p))], qAlpha(p));
        }
    }
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool CPreparedImage::IsGrey24(const QByteArray& bytes)
{
    const LxPackedDib dib(bytes);
    const auto layout = dib.Check();
    if (!layout || layout->bitCount != 24 || layout->compression != BI_RGB)
        return false;
    for (int y = 0; y < layout->height; ++y) {
        const BYTE* p = dib.StoredRow(*layout, y);
        for (int x = 0; x < layout->width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}
