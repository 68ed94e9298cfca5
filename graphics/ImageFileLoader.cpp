#include "graphics/ImageFileLoader.h"

#include "platform/DibHelpers.h"
#include "graphics/ImageExchangingProgress.h"
#include "graphics/ImageFileHelpers.h"
#include "platform/ImageFileData.h"
#include "platform/LxMessageBox.h"
#include "platform/LxMetafile.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace {
constexpr UINT IDS_DECOMPRESSING = 6302;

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

// Reads the header and every row into `out`; false for what is not taken. Libjpeg errors
// jump out of here, so nothing in it has a destructor.
bool ReadJpegRows(jpeg_decompress_struct* info, LxPackedDib* out, int* dots)
{
    jpeg_read_header(info, TRUE);
    const int w = int(info->image_width), h = int(info->image_height);
    const J_COLOR_SPACE space = info->jpeg_color_space;
    if ((space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) || w <= 0 || h <= 0
        || w > CImageFileLoader::MaxPictureSide || h > CImageFileLoader::MaxPictureSide
        || qint64(w) * h * 4 > CImageFileLoader::MaxPictureBytes)
        return false;
    info->out_color_space = JCS_EXT_BGR;
    *out = LxPackedDib::Create(w, h, 24, 0, 0, 0, false);
    const auto l = out->Check();
    if (!l)
        return false;
    jpeg_start_decompress(info);
    const size_t padding = size_t(l->stride - qint64(w) * 3);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->StoredRow(*l, h - 1 - int(info->output_scanline));
        if (padding)
            std::memset(row + qint64(w) * 3, 0, padding);
        jpeg_read_scanlines(info, &row, 1);
    }
    dots[0] = JpegDotsPerMeter(info->density_unit, info->X_density);
    dots[1] = JpegDotsPerMeter(info->density_unit, info->Y_density);
    jpeg_finish_decompress(info);
    return true;
}

// Decodes a JPEG with one or three colour channels straight into the bottom-up 24-bit rows of
// a packed DIB, without the 32-bit picture and the repack that a generic decode needs. Null for
// what it does not take (CMYK, damage, sizes beyond the limits): the generic decoder tries then.
LxPackedDib DecodeJpegToDib(const QByteArray& bytes)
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
    if (!ReadJpegRows(&info, out.get(), dots)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_destroy_decompress(&info);
    LxPackedDib dib = std::move(*out);
    BITMAPINFOHEADER header = dib.InfoHeader();
    header.biSizeImage = 0;
    header.biXPelsPerMeter = PelsPerMeter(dots[0]);
    header.biYPelsPerMeter = PelsPerMeter(dots[1]);
    dib.SetInfoHeader(header);
    return dib;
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

QByteArray DecodeRasterData(const QByteArray& bytes, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (bytes.isEmpty())
        return QByteArray();
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        const LxPackedDib dib = DecodeJpegToDib(bytes);
        if (!dib.IsNull())
            return dib.Bytes();
    }
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&buffer);
    // Pictures keep the orientation they were stored with, as layouts made elsewhere show them.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(CImageFileLoader::MaxPictureBytes >> 20));
    // The header's size is refused before any pixel memory is taken.
    const auto refuse = [tooLarge] {
        if (tooLarge)
            *tooLarge = true;
        return QByteArray();
    };
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > CImageFileLoader::MaxPictureSide || size.height() > CImageFileLoader::MaxPictureSide
            || qint64(size.width()) * size.height() * 4 > CImageFileLoader::MaxPictureBytes))
        return refuse();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QByteArray();
    if (image.width() > CImageFileLoader::MaxPictureSide || image.height() > CImageFileLoader::MaxPictureSide)
        return refuse();
    const int dotsX = image.dotsPerMeterX(), dotsY = image.dotsPerMeterY();
    if (image.hasAlphaChannel()) {
        QImage white(image.size(), QImage::Format_RGB32);
        if (white.isNull())
            return QByteArray();
        white.fill(Qt::white);
        QPainter painter(&white);
        painter.drawImage(0, 0, image);
        painter.end();
        image = white;
    }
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
