// Layout packages whose objects name picture and item parts, written by hand so that many
// objects can name one part, as the program itself never writes them: the pictures (PNG and
// JPEG, made here) and the elements of image objects, embedded items and groups.
#pragma once

#include "platform/LxZipArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace PicturePackages {

// A gradient across and down, as a PNG file; with `twoColours` dithered to black and white.
inline QByteArray Png(int w, int h, bool twoColours = false)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    if (twoColours)
        image = image.convertToFormat(QImage::Format_Mono);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A photo-sized JPEG file, its rows made one at a time: no picture of its size is held here.
// With `cmyk` its pixels are inks, as printing programs write them, black the same throughout.
inline QByteArray Jpeg(int w, int h, bool cmyk = false)
{
    const int components = cmyk ? 4 : 3;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * size_t(components), JSAMPLE(200));
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < w; ++x) {
            JSAMPLE* pixel = row.data() + size_t(x) * size_t(components);
            pixel[0] = JSAMPLE(x * 255 / w);
            pixel[1] = JSAMPLE(y * 255 / h);
            pixel[2] = JSAMPLE((x ^ y) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library's buffer, which it allocates with malloc.
    const std::unique_ptr<unsigned char, void (*)(void*)> written(out, std::free);
    return QByteArray(reinterpret_cast<const char*>(written.get()), qsizetype(size));
}

inline QByteArray ObjectStyle(int x, int width, int height)
{
    return QStringLiteral("<lx:objectStyle x=\"%1pt\" y=\"0pt\" width=\"%2pt\" height=\"%3pt\"/>")
        .arg(x)
        .arg(width)
        .arg(height)
        .toUtf8();
}

// An image object of width x height points at x, naming the part, with the effect named as the
// package names it ("NONE", "PHOTO"...).
inline QByteArray ImageElement(const QString& part, int x, int width, int height,
                               const QString& effect = QStringLiteral("NONE"))
{
    return "<image:image>" + ObjectStyle(x, width, height) +
           QStringLiteral(
               "<image:imageStyle fileName=\"%1\"><image:orgPos x=\"%2pt\" y=\"0pt\" width=\"%3pt\" "
               "height=\"%4pt\"/><image:effect effect=\"%5\"/></image:imageStyle></image:image>")
               .arg(part)
               .arg(x)
               .arg(width)
               .arg(height)
               .arg(effect)
               .toUtf8();
}

// An embedded item with an extent of 100 x 50 points, naming the part.
inline QByteArray OleElement(const QString& part, int x)
{
    return "<draw:oleObject>" + ObjectStyle(x, 20, 20) +
           QStringLiteral("<draw:oleStyle width=\"100pt\" height=\"50pt\" fileName=\"%1\"/></draw:oleObject>")
               .arg(part)
               .toUtf8();
}

inline QByteArray Group(const QByteArray& members)
{
    return "<lx:group>" + ObjectStyle(0, 100, 100) + "<lx:objects>" + members + "</lx:objects></lx:group>";
}

// Writes a package of one sheet holding `objects` (elements inside "lx:objects") and the part.
inline bool Write(const QString& path, const QByteArray& objects, const QString& part, const QByteArray& bytes)
{
    const QByteArray label =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lx:document "
        "xmlns:lx=\"http://schemas.quenral.com/lumarix/2007/lbx/main\" "
        "xmlns:style=\"http://schemas.quenral.com/lumarix/2007/lbx/style\" "
        "xmlns:draw=\"http://schemas.quenral.com/lumarix/2007/lbx/draw\" "
        "xmlns:image=\"http://schemas.quenral.com/lumarix/2007/lbx/image\" version=\"1.4\">"
        "<lx:body currentSheet=\"Sheet1\"><style:sheet name=\"Sheet1\"><lx:objects>" +
        objects + "</lx:objects></style:sheet></lx:body></lx:document>";
    return LxZipArchive::Create(path, {{QStringLiteral("label.xml"), QString(), label}, {part, QString(), bytes}});
}

}  // namespace PicturePackages
