#include "graphics/ImageFileLoader.h"

#include "platform/DibHelpers.h"
#include "graphics/ImageExchangingProgress.h"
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
// Dots per metre as the Qt decoder states a JPEG's density (unit 1 dots per inch, 2 dots per
// centimetre), or an image's default for no unit, so that both decoders agree.
int JpegDotsPerMeter(int unit, int density)
{
    if (unit == 1)
        return int(100.0 * density / 2.54);
    if (unit == 2)
        return int(100.0 * density);
    static const int fallback = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    return fallback;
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
// a picture with transparency, and zeroes the row's padding.
void PackRgbaOnWhite(const png_byte* rgba, BYTE* out, int width, qint64 stride)
{
    for (int x = 0; x < width; ++x, rgba += 4, out += 3) {
        const uint a = rgba[3];
        if (a == 255) {
            out[0] = rgba[2];
            out[1] = rgba[1];
            out[2] = rgba[0];
            continue;
        }
        const uint back = MulAlpha(255, 255 - a);
        out[0] = BYTE(MulAlpha(rgba[2], a) + back);
        out[1] = BYTE(MulAlpha(rgba[1], a) + back);
        out[2] = BYTE(MulAlpha(rgba[0], a) + back);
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
    if (depth == 16)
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
    if (png_get_rowbytes(png, info) != size_t(w) * (alpha ? 4 : 3))
        return false;
    *out = LxPackedDib::Create(w, h, 24, 0, 0, 0, false);
    const auto l = out->Check();
    if (!l)
        return false;
    const size_t padding = size_t(l->stride - qint64(w) * 3);
    if (alpha)
        *row = std::make_unique<png_byte[]>(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        BYTE* target = out->StoredRow(*l, h - 1 - y);
        if (!alpha) {
            png_read_row(png, target, nullptr);
            std::memset(target + qint64(w) * 3, 0, padding);
            continue;
        }
        png_read_row(png, row->get(), nullptr);
        PackRgbaOnWhite(row->get(), target, w, l->stride);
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
    static const int fallback = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    int dots[2] = {fallback, fallback};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, PngRead);
    // Chunks beside the pixels (text, profiles) are bounded as the pixels are.
    png_set_chunk_malloc_max(png, png_alloc_size_t(CImageFileLoader::MaxPictureBytes));
    const bool read = ReadPngRows(png, info, out.get(), row.get(), dots, charge);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return {};
    return WithResolution(std::move(*out), dots);
}

// The picture as the generic reader decodes it (32 bits a pixel when it does not say), and the
// DIB made from it beside it.
qint64 ReaderDecodedBytes(qint64 width, qint64 height, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (width * bits + 31) / 32 * 4 * height;
}
qint64 ReaderDibBytes(qint64 width, qint64 height, QImage::Format format)
{
    const bool mono = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    return (mono ? (width + 31) / 32 * 4 : (width * 3 + 3) / 4 * 4) * height;
}

// What a decode through the generic reader holds at its peak: the decoded picture and its 32-bit
// form while one is made of the other, then that and the DIB beside it.
qint64 ReaderHeldBytes(qint64 width, qint64 height, QImage::Format format)
{
    const qint64 decoded = ReaderDecodedBytes(width, height, format);
    const qint64 dib = ReaderDibBytes(width, height, format);
    const bool kept = format == QImage::Format_Invalid || format == QImage::Format_RGB32 ||
                      format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    if (kept)
        return decoded + dib;
    const qint64 rgb32 = width * 4 * height;
    return std::max(decoded + rgb32, rgb32 + dib);
}

// One that could not be held is refused (*over); else it is charged before it is done, the
// decoded copy in pixels of the DIB's 3 bytes besides the pixels the caller asks for.
bool ChargeReaderDecode(QSize size, QImage::Format format, PixelCharge* charge, bool* over)
{
    const qint64 w = size.width(), h = size.height();
    const qint64 decoded = ReaderDecodedBytes(w, h, format);
    const qint64 held = ReaderHeldBytes(w, h, format);
    *over = !WithinLimits(w, h) || held > CImageFileLoader::MaxPictureBytes;
    if (*over)
        return false;
    if (!charge->charged)
        g_readerHeldBytes.Add(held);
    return charge->Take(w, h, decoded / 3);
}

// Lays a picture with transparency on white in its own pixels, as the painter lays it: no second
// copy is made beside it.
void LayOnWhite(QImage& image)
{
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(image.rect(), Qt::white);
    painter.end();
    image.convertTo(QImage::Format_RGB32);
}

// Decodes through the generic reader, in the import format the bytes' header names and only
// that: a format outside the picture import (a vector document, say) is never picked by its
// content. *over tells a good picture too large to hold (the reader's own allocation limit
// included); damaged bytes give null without it.
QByteArray DecodeWithReader(const QByteArray& bytes, PixelCharge* charge, bool* over)
{
    const char* format = ImageReaderFormat(DetectImageDataFormat(bytes));
    if (!format)
        return QByteArray();
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Pictures keep the orientation they were stored with, as layouts made elsewhere show them.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(CImageFileLoader::MaxPictureBytes >> 20));
    // The header's size is refused, or charged, before any pixel memory is taken.
    const QSize size = reader.size();
    if (size.isValid() && !ChargeReaderDecode(size, reader.imageFormat(), charge, over))
        return QByteArray();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QByteArray();
    if (!ChargeReaderDecode(image.size(), image.format(), charge, over))
        return QByteArray();
    const int dotsX = image.dotsPerMeterX(), dotsY = image.dotsPerMeterY();
    if (image.hasAlphaChannel())
        LayOnWhite(image);
    // The 32-bit form the DIB is packed from replaces the decoded picture before the DIB is made.
    if (image.depth() != 1 && image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    LxPackedDib dib = CreateDibFromBitmap(image);
    image = QImage();  // the decoded pixels go before the block is finished
    if (dib.IsNull())
        return QByteArray();
    BITMAPINFOHEADER info = dib.InfoHeader();
    info.biXPelsPerMeter = PelsPerMeter(dotsX);
    info.biYPelsPerMeter = PelsPerMeter(dotsY);
    dib.SetInfoHeader(info);
    return dib.Bytes();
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
