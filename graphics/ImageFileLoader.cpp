#include "graphics/ImageFileLoader.h"

#include "platform/DibHelpers.h"
#include "graphics/ImageExchangingProgress.h"
#include "platform/GifDecoder.h"
#include "graphics/ImageFileHelpers.h"
#include "layout/files/LxPictureBudget.h"
#include "platform/ImageFileData.h"
#include "platform/LxMessageBox.h"
#include "platform/LxMetafile.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {
constexpr UINT IDS_DECOMPRESSING = 6302;

// Bytes that decodes through the generic reader hold, counted as they are charged.
LxWorkProbe g_readerHeldBytes("ImageFileLoader.ReaderHeldBytes");

// Dots per inch x 10000 / 254 + 0.5, truncated, from the decoder's dots per metre.
LONG PelsPerMeter(int dotsPerMeter)
{
    const double dpi = dotsPerMeter * 0.0254;
    return LONG(std::floor(dpi * 10000.0 / 254.0 + 0.5));
}
// The dots per metre the generic decoder states for a picture that names none.
int DefaultDotsPerMeter()
{
    static const int dots = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    return dots;
}

// Dots per metre as the Qt decoder states a JPEG's density (unit 1 dots per inch, 2 dots per
// centimetre), or an image's default for no unit, so that both decoders agree.
int JpegDotsPerMeter(int unit, int density)
{
    if (unit == 1)
        return int(100.0 * density / 2.54);
    if (unit == 2)
        return int(100.0 * density);
    return DefaultDotsPerMeter();
}

// A decode's pixels (so many times over), charged once to the operation it belongs to however
// many decoders try the file, before any pixel memory is taken.
struct PixelCharge {
    int times = 1;
    bool charged = false;
    bool refused = false;
    // `extra`: pixels of work beside the decode's own, the same however many times it is taken.
    bool Take(qint64 width, qint64 height, qint64 extra = 0)
    {
        if (!charged) {
            charged = true;
            refused = !LxPictureBudget::Charge(width * height * times + extra);
        }
        return !refused;
    }
};

bool WithinLimits(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= CImageFileLoader::MaxPictureSide &&
           height <= CImageFileLoader::MaxPictureSide && width * height * 4 <= CImageFileLoader::MaxPictureBytes;
}

// A picture decoded into rows, with the decoder's dots per metre stated and no image size.
LxPackedDib WithResolution(LxPackedDib dib, const int* dots)
{
    BITMAPINFOHEADER header = dib.InfoHeader();
    header.biSizeImage = 0;
    header.biXPelsPerMeter = PelsPerMeter(dots[0]);
    header.biYPelsPerMeter = PelsPerMeter(dots[1]);
    dib.SetInfoHeader(header);
    return dib;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings (a truncated scan, say) leave the rest of the picture grey, as the Qt decoder does.
void JpegSilent(j_common_ptr, int) {}

// Packs the inverted CMYK pixels that printing programs write into 24-bit DIB pixels (blue
// first), each channel scaled by K as the generic decoder does.
void PackCmyk(const JSAMPLE* cmyk, BYTE* out, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, out += 3) {
        const int k = cmyk[3];
        out[0] = BYTE(k * cmyk[2] / 255);
        out[1] = BYTE(k * cmyk[1] / 255);
        out[2] = BYTE(k * cmyk[0] / 255);
    }
}

// Reads the header and every row into `out`; false for what is not taken. Libjpeg errors
// jump out of here, so nothing in it has a destructor.
bool ReadJpegRows(jpeg_decompress_struct* info, LxPackedDib* out, int* dots, PixelCharge* charge)
{
    jpeg_read_header(info, TRUE);
    const int w = int(info->image_width), h = int(info->image_height);
    const J_COLOR_SPACE space = info->jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    if ((space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB && !cmyk) || !WithinLimits(w, h) ||
        !charge->Take(w, h))
        return false;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    *out = LxPackedDib::Create(w, h, 24, 0, 0, 0, false);
    const auto l = out->Check();
    if (!l)
        return false;
    jpeg_start_decompress(info);
    // A CMYK row is read into one row of the decoder's own, freed with it.
    JSAMPARRAY cmykRow =
        cmyk ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, JDIMENSION(w) * 4, 1)
             : nullptr;
    const size_t padding = size_t(l->stride - qint64(w) * 3);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->StoredRow(*l, h - 1 - int(info->output_scanline));
        if (padding)
            std::memset(row + qint64(w) * 3, 0, padding);
        if (!cmyk) {
            jpeg_read_scanlines(info, &row, 1);
            continue;
        }
        jpeg_read_scanlines(info, cmykRow, 1);
        PackCmyk(cmykRow[0], row, w);
    }
    dots[0] = JpegDotsPerMeter(info->density_unit, info->X_density);
    dots[1] = JpegDotsPerMeter(info->density_unit, info->Y_density);
    jpeg_finish_decompress(info);
    return true;
}

// Decodes a JPEG of grey, colour or CMYK straight into the bottom-up 24-bit rows of a packed
// DIB, without the 32-bit picture and the repack that a generic decode needs. Null for what it
// does not take (damage, sizes beyond the limits): the generic decoder tries then.
LxPackedDib DecodeJpegToDib(const QByteArray& bytes, PixelCharge* charge)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilent;
    const std::unique_ptr<LxPackedDib> out = std::make_unique<LxPackedDib>();
    int dots[2] = {0, 0};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    // The coefficient buffers of a progressive file are bounded as the pixels are.
    info.mem->max_memory_to_use = long(2 * CImageFileLoader::MaxPictureBytes);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    if (!ReadJpegRows(&info, out.get(), dots, charge)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_destroy_decompress(&info);
    return WithResolution(std::move(*out), dots);
}

struct PngSource {
    const png_byte* data;
    size_t size;
    size_t at;
};

void PngRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

[[noreturn]] void PngErrorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngSilent(png_structp, png_const_charp)
{
}

// One channel times an alpha of 255ths, rounded as the painter blends.
inline uint MulAlpha(uint c, uint a)
{
    const uint t = c * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// Packs RGBA pixels into 24-bit DIB pixels (blue first), each laid on white as the painter lays
// a picture with transparency, and zeroes the row's padding. `step` is the bytes between the
// samples of one pixel: 1 for 8-bit samples, 2 for the big-endian 16-bit samples of a PNG, of
// which the high byte is taken.
void PackRgbaOnWhite(const png_byte* rgba, BYTE* out, int width, qint64 stride, int step = 1)
{
    const int r = 0, g = step, b = 2 * step, alpha = 3 * step, pixel = 4 * step;
    for (int x = 0; x < width; ++x, rgba += pixel, out += 3) {
        const uint a = rgba[alpha];
        if (a == 255) {
            out[0] = rgba[b];
            out[1] = rgba[g];
            out[2] = rgba[r];
            continue;
        }
        const uint back = MulAlpha(255, 255 - a);
        out[0] = BYTE(MulAlpha(rgba[b], a) + back);
        out[1] = BYTE(MulAlpha(rgba[g], a) + back);
        out[2] = BYTE(MulAlpha(rgba[r], a) + back);
    }
    std::memset(out, 0, size_t(stride - qint64(width) * 3));
}

// Reads an 8- or 16-bit PNG into `out` row by row, 16 bits cut to 8; false for what is not taken
// here (depths under 8, interlaced files): the generic decoder tries those. Libpng errors
// jump out of here, so nothing in it has a destructor.
bool ReadPngRows(png_structp png, png_infop info, LxPackedDib* out, std::unique_ptr<png_byte[]>* row, int* dots,
                 PixelCharge* charge)
{
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if ((depth != 8 && depth != 16) || interlace != PNG_INTERLACE_NONE || !WithinLimits(width, height) ||
        !charge->Take(width, height))
        return false;
    const int w = int(width), h = int(height);
    // Every picture arrives as blue, green, red; one with transparency with its alpha after
    // them, and is laid on white.
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Rows with alpha are packed from their 16-bit samples here, in the one pass that lays them
    // on white; the others are cut to 8 bits as they are read.
    const int step = depth == 16 && alpha ? 2 : 1;
    if (depth == 16 && step == 1)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (!alpha)
        png_set_bgr(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * (alpha ? 4 * step : 3))
        return false;
    *out = LxPackedDib::Create(w, h, 24, 0, 0, 0, false);
    const auto l = out->Check();
    if (!l)
        return false;
    const size_t padding = size_t(l->stride - qint64(w) * 3);
    if (alpha)
        *row = std::make_unique<png_byte[]>(size_t(w) * 4 * size_t(step));
    for (int y = 0; y < h; ++y) {
        BYTE* target = out->StoredRow(*l, h - 1 - y);
        if (!alpha) {
            png_read_row(png, target, nullptr);
            std::memset(target + qint64(w) * 3, 0, padding);
            continue;
        }
        png_read_row(png, row->get(), nullptr);
        PackRgbaOnWhite(row->get(), target, w, l->stride, step);
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0) {
        dots[0] = int(resX);
        dots[1] = int(resY);
    }
    png_read_end(png, nullptr);
    return true;
}

// Decodes an 8- or 16-bit PNG straight into the bottom-up 24-bit rows of a packed DIB, a row at a
// time: the picture is held once, never beside a 32-bit copy of itself. Null for what it does
// not take or cannot read: the generic decoder tries then.
LxPackedDib DecodePngToDib(const QByteArray& bytes, PixelCharge* charge)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorExit, PngSilent);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngSource source{reinterpret_cast<const png_byte*>(bytes.constData()), size_t(bytes.size()), 0};
    const std::unique_ptr<LxPackedDib> out = std::make_unique<LxPackedDib>();
    const std::unique_ptr<std::unique_ptr<png_byte[]>> row = std::make_unique<std::unique_ptr<png_byte[]>>();
    int dots[2] = {DefaultDotsPerMeter(), DefaultDotsPerMeter()};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, PngRead);
    // Every chunk's checksum already covers the compressed rows; the stream's own checksum of
    // what they inflate to would be one more pass over the whole picture.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Chunks beside the pixels (text, profiles) are bounded as the pixels are.
    png_set_chunk_malloc_max(png, png_alloc_size_t(CImageFileLoader::MaxPictureBytes));
    const bool read = ReadPngRows(png, info, out.get(), row.get(), dots, charge);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return {};
    return WithResolution(std::move(*out), dots);
}

// Decodes a GIF's first picture straight into the 24-bit rows of a packed DIB. Null for what it
// does not take or cannot read: the generic decoder tries then.
LxPackedDib DecodeGifToDib(const QByteArray& bytes, PixelCharge* charge)
{
    CGifDecoder decoder(bytes);
    if (!decoder.ReadHeader())
        return {};
    const QSize size = decoder.Size();
    if (!WithinLimits(size.width(), size.height()) || !charge->Take(size.width(), size.height()))
        return {};
    LxPackedDib dib = decoder.Decode();
    if (dib.IsNull())
        return {};
    // The format states no resolution.
    const int dots[2] = {DefaultDotsPerMeter(), DefaultDotsPerMeter()};
    return WithResolution(std::move(dib), dots);
}

// The picture as the generic reader decodes it (32 bits a pixel when it does not say), and the
// DIB made from it.
qint64 ReaderDecodedBytes(qint64 width, qint64 height, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (width * bits + 31) / 32 * 4 * height;
}
bool IsMono(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}
qint64 ReaderDibBytes(qint64 width, qint64 height, QImage::Format format)
{
    return DibStride(width, IsMono(format) ? 1 : 24) * height;
}

// The readers that decode into an image they are handed of the size and format their header
// names; the others (icons, GIFs the direct decoder leaves) make their own, and the DIB is made
// beside it.
bool ReadsIntoGivenImage(int code)
{
    return code == IMAGE_FORMAT_TIFF || code == IMAGE_FORMAT_TIFF2 || code == IMAGE_FORMAT_PNG ||
           code == IMAGE_FORMAT_BMP;
}

// What a decode through the generic reader holds at its peak: one block, the decoded picture
// turned into the DIB in its own memory, or the reader's picture and the DIB beside it.
qint64 ReaderHeldBytes(qint64 width, qint64 height, QImage::Format format, bool inPlace)
{
    const qint64 decoded = ReaderDecodedBytes(width, height, format);
    const qint64 dib = ReaderDibBytes(width, height, format);
    return inPlace ? std::max(decoded, dib) : decoded + dib;
}

// One that could not be held is refused (*over); else it is charged before it is done, what it
// holds beyond the DIB in pixels of the DIB's 3 bytes besides the pixels the caller asks for.
bool ChargeReaderDecode(QSize size, QImage::Format format, bool inPlace, PixelCharge* charge, bool* over)
{
    const qint64 w = size.width(), h = size.height();
    const qint64 held = ReaderHeldBytes(w, h, format, inPlace);
    *over = !WithinLimits(w, h) || held > CImageFileLoader::MaxPictureBytes;
    if (*over)
        return false;
    return charge->Take(w, h, (held - ReaderDibBytes(w, h, format)) / 3);
}

// The block a decode is turned into a DIB in: the pixels start this far in, past the headers and
// a two-colour table, on a boundary the decoders' rows take.
constexpr qint64 kPixelsAt = 64;

QByteArray AllocateBlock(qint64 pixelBytes)
{
    try {
        QByteArray block(qsizetype(kPixelsAt + pixelBytes), Qt::Uninitialized);
        g_readerHeldBytes.Add(pixelBytes);
        return block;
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
}

// Row y of the decoded picture as 24-bit DIB pixels laid on white, as the painter lays a picture
// with transparency, padding zeroed.
void PackRowOnWhite(const QImage& image, int y, BYTE* out, qint64 stride)
{
    QImage line(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
    if (!image.colorTable().isEmpty())
        line.setColorTable(image.colorTable());
    const QImage rgba = line.convertToFormat(QImage::Format_RGBA8888);
    PackRgbaOnWhite(rgba.constBits(), out, image.width(), stride);
}

// Row y of a two-colour picture as DIB bits, padding zeroed.
void PackMonoRow(const QImage& image, int y, BYTE* out, qint64 stride)
{
    const qint64 bytes = (image.width() + 7) / 8;
    if (image.format() == QImage::Format_Mono) {
        std::memmove(out, image.constScanLine(y), size_t(bytes));
    } else {
        QImage line(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
        std::memcpy(out, line.convertToFormat(QImage::Format_Mono).constBits(), size_t(bytes));
    }
    // Bits past the last pixel are left as the decoder left its memory.
    if (image.width() % 8)
        out[bytes - 1] &= BYTE(0xFF << (8 - image.width() % 8));
    std::memset(out + bytes, 0, size_t(stride - bytes));
}

// Packs the decoded picture's rows top-down into the block's pixels at kPixelsAt. The picture
// may lie in the block itself: each row is read before its packed form is written, in the order
// in which a packed row never lands on a row still to be read.
void PackRows(const QImage& image, QByteArray& block, qint64 stride)
{
    const bool mono = IsMono(image.format());
    BYTE* pixels = reinterpret_cast<BYTE*>(block.data()) + kPixelsAt;
    const int h = image.height();
    const bool upwards = image.bytesPerLine() < stride;
    for (int i = 0; i < h; ++i) {
        const int y = upwards ? h - 1 - i : i;
        if (mono)
            PackMonoRow(image, y, pixels + y * stride, stride);
        else
            PackRowOnWhite(image, y, pixels + y * stride, stride);
    }
}

// What the DIB's headers say of the decoded picture.
struct DecodedPicture {
    int width = 0, height = 0;
    bool mono = false;
    int dotsX = 0, dotsY = 0;
    QList<QRgb> colors;
};

// Turns the top-down rows at kPixelsAt into a packed DIB in the same block: rows swapped in
// place to bottom-up, moved up against the headers, the block cut to its size.
QByteArray FinishBlock(QByteArray block, const DecodedPicture& picture, qint64 stride)
{
    const int h = picture.height;
    BYTE* pixels = reinterpret_cast<BYTE*>(block.data()) + kPixelsAt;
    std::vector<BYTE> spare(static_cast<size_t>(stride));
    for (int y = 0; y < h / 2; ++y) {
        BYTE* a = pixels + y * stride;
        BYTE* b = pixels + (h - 1 - y) * stride;
        std::memcpy(spare.data(), a, size_t(stride));
        std::memcpy(a, b, size_t(stride));
        std::memcpy(b, spare.data(), size_t(stride));
    }
    const qint64 offBits = LxPackedDib::HeadersSize + (picture.mono ? 8 : 0);
    std::memmove(block.data() + offBits, pixels, size_t(stride * h));
    block.resize(qsizetype(offBits + stride * h));
    block.squeeze();
    std::memset(block.data(), 0, size_t(offBits));
    LxPackedDib dib(std::move(block));
    BITMAPFILEHEADER fh;
    fh.bfType = DIB_FILE_TYPE;
    fh.bfSize = DWORD(dib.Size());
    fh.bfOffBits = DWORD(offBits);
    BITMAPINFOHEADER ih;
    ih.biSize = LxPackedDib::InfoHeaderSize;
    ih.biWidth = picture.width;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = WORD(picture.mono ? 1 : 24);
    ih.biCompression = BI_RGB;
    ih.biXPelsPerMeter = PelsPerMeter(picture.dotsX);
    ih.biYPelsPerMeter = PelsPerMeter(picture.dotsY);
    dib.SetFileHeader(fh);
    dib.SetInfoHeader(ih);
    const auto l = dib.Check();
    for (int i = 0; picture.mono && l && i < 2; ++i) {
        const QRgb c = i < picture.colors.size() ? picture.colors[i] : (i ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        dib.SetColorAt(*l, i, {BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    }
    return dib.Bytes();
}

// Decodes through the generic reader, in the import format the bytes' header names and only
// that: a format outside the picture import (a vector document, say) is never picked by its
// content. A reader that decodes into the image it is handed decodes into the DIB's own block,
// where the picture is then turned into the DIB: one copy lives at a time. *over tells a good
// picture too large to hold (the reader's own allocation limit included); damaged bytes give
// null without it.
QByteArray DecodeWithReader(const QByteArray& bytes, PixelCharge* charge, bool* over)
{
    const int code = DetectImageDataFormat(bytes);
    const char* format = ImageReaderFormat(code);
    if (!format)
        return QByteArray();
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&buffer, format);
    HoldReaderToFormat(reader);
    reader.setAllocationLimit(int(CImageFileLoader::MaxPictureBytes >> 20));
    // The header's size is refused, or charged, before any pixel memory is taken.
    const QSize size = reader.size();
    const QImage::Format stated = reader.imageFormat();
    const bool inPlace = ReadsIntoGivenImage(code) && size.isValid() && stated != QImage::Format_Invalid;
    if (size.isValid() && !ChargeReaderDecode(size, stated, inPlace, charge, over))
        return QByteArray();
    QByteArray block;
    QImage image;
    if (inPlace) {
        const qint64 decodedStride = ReaderDecodedBytes(size.width(), 1, stated);
        block = AllocateBlock(ReaderHeldBytes(size.width(), size.height(), stated, true));
        if (block.isNull())
            return QByteArray();
        image = QImage(reinterpret_cast<uchar*>(block.data()) + kPixelsAt, size.width(), size.height(),
                       qsizetype(decodedStride), stated);
    }
    const uchar* given = image.constBits();
    if (!reader.read(&image) || image.isNull())
        return QByteArray();
    const bool decodedInBlock = given && image.constBits() == given;
    if (!decodedInBlock) {
        g_readerHeldBytes.Add(image.sizeInBytes());
        if (!ChargeReaderDecode(image.size(), image.format(), false, charge, over))
            return QByteArray();
    }
    const qint64 stride = DibStride(image.width(), IsMono(image.format()) ? 1 : 24);
    if (!decodedInBlock && block.size() < kPixelsAt + stride * image.height()) {
        block = QByteArray();
        block = AllocateBlock(stride * image.height());
        if (block.isNull())
            return QByteArray();
    }
    PackRows(image, block, stride);
    const DecodedPicture picture{image.width(),         image.height(),        IsMono(image.format()),
                                 image.dotsPerMeterX(), image.dotsPerMeterY(), image.colorTable()};
    // The decoded pixels go before the block is finished: in the block, they are the DIB's now.
    image = QImage();
    return FinishBlock(std::move(block), picture, stride);
}

}  // namespace

CImageFileLoader::CImageFileLoader(const QString& path, bool show) : m_path(path), m_show(show) {}

CImageFileLoader::~CImageFileLoader() = default;

QByteArray CImageFileLoader::Load(bool show)
{
    m_shownText.clear();
    m_tooLarge = false;
    m_format = DetectImageFileFormat(m_path);
    if (!IsJpegFormat(m_format) || !show || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return LoadDib(m_format);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress = std::make_unique<CImageExchangingProgress>(QApplication::activeWindow());
    if (m_progress->OnInitDialog()) {
        m_progress->SetStatusText(LxResourceStrings::LoadString(IDS_DECOMPRESSING));
        m_progress->SetFileNameText(QFileInfo(m_path).fileName());
        m_progress->show();
        m_progress->repaint();
        m_shownText = {m_progress->StatusText(), m_progress->FileNameText()};
    }
    QByteArray result = LoadDib(m_format);
    m_progress.reset();
    QApplication::restoreOverrideCursor();
    return result;
}

QByteArray CImageFileLoader::LoadDib(int format)
{
    m_tooLarge = false;
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile() || unsigned(format) > IMAGE_FORMAT_TIFF2)
        return QByteArray();
    if (format == IMAGE_FORMAT_WMF)
        return ReadPlaceableMetafile(CImageFileData(m_path, this));
    if (format == IMAGE_FORMAT_EMF) {
        QByteArray emf = CImageFileData(m_path, this).CopyEmfData();
        // A chain with a damaged record is no picture.
        if (!emf.isNull() && !LxMetafile::CheckChain(emf))
            return QByteArray();
        return emf;
    }
    return DecodeRaster();
}

QByteArray CImageFileLoader::DecodeRaster()
{
    CImageFileData file(m_path, nullptr);
    if (file.data.isNull())
        return QByteArray();
    return DecodeRasterData(file.data, &m_tooLarge);
}

QByteArray DecodeRasterData(const QByteArray& bytes, bool* tooLarge, int charges)
{
    if (tooLarge)
        *tooLarge = false;
    if (bytes.isEmpty())
        return QByteArray();
    PixelCharge charge;
    charge.times = charges;
    LxPackedDib direct;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        direct = DecodeJpegToDib(bytes, &charge);
    else if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        direct = DecodePngToDib(bytes, &charge);
    else if (bytes.startsWith("GIF8"))
        direct = DecodeGifToDib(bytes, &charge);
    if (!direct.IsNull())
        return direct.Bytes();
    // Past the pixel budget nothing else tries.
    if (charge.refused)
        return QByteArray();
    bool over = false;
    QByteArray dib = DecodeWithReader(bytes, &charge, &over);
    if (over) {
        // A good picture too large to hold is told as such, never left empty without a word.
        if (tooLarge)
            *tooLarge = true;
        else
            LxPictureBudget::Refuse();
    }
    return dib;
}

QByteArray UnusablePictureFormat(const QByteArray& bytes)
{
    if (DetectImageDataFormat(bytes) != IMAGE_FORMAT_UNKNOWN)
        return QByteArray();
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    // Only the readers' tests of the first bytes run here.
    QByteArray format = QImageReader::imageFormat(&buffer);
    for (int code = 0; !format.isEmpty() && code <= IMAGE_FORMAT_TIFF2; ++code) {
        const char* taken = ImageReaderFormat(code);
        if (taken && format == taken)
            return QByteArray();
    }
    return format;
}

void CImageFileLoader::CompleteProgress()
{
    if (!IsJpegFormat(m_format) || !m_progress)
        return;
    m_progress->SetProgress(100);
}

QByteArray ReadPlaceableMetafile(const CImageFileData& fileData)
{
    const bool showMessages = fileData.owner && fileData.owner->ShowsMessages();
    if (fileData.data.isNull()) {
        if (showMessages)
            LxMessageBox::ShowId(CnStr::FileNotOpened, MB_ICONEXCLAMATION);
        return QByteArray();
    }
    const QByteArray& data = fileData.data;
    if (data.size() < 4 || qFromLittleEndian<quint32>(data.constData()) != LxMetafile::PlaceableKey
        || !LxMetafile::CheckChain(data))
        return QByteArray();
    return fileData.CopyForOwner();
}
