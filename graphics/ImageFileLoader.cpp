#include "graphics/ImageFileLoader.h"

#include "graphics/DibHelpers.h"
#include "graphics/ImageExchangingProgress.h"
#include "graphics/ImageFileHelpers.h"
#include "platform/ImageFileData.h"
#include "platform/LxMessageBox.h"
#include "platform/LxMetafile.h"
#include "platform/LxResources.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace {
constexpr UINT IDS_FILE_NOT_OPENED = 6301;
constexpr UINT IDS_DECOMPRESSING = 6302;

// Dots per inch x 10000 / 254 + 0.5, truncated, from the decoder's dots per metre.
LONG PelsPerMeter(int dotsPerMeter)
{
    const double dpi = dotsPerMeter * 0.0254;
    return LONG(std::floor(dpi * 10000.0 / 254.0 + 0.5));
}
}  // namespace

CImageFileLoader::CImageFileLoader(const QString& path, bool show) : m_path(path), m_show(show) {}

CImageFileLoader::~CImageFileLoader() { delete m_progress; }

QByteArray CImageFileLoader::Load(bool show)
{
    m_shownText.clear();
    m_format = DetectImageFileFormat(m_path);
    if (!IsJpegFormat(m_format) || !show || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return LoadDib(m_format);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress = new CImageExchangingProgress(QApplication::activeWindow());
    if (m_progress->OnInitDialog()) {
        m_progress->SetStatusText(LxResources::LoadString(IDS_DECOMPRESSING));
        m_progress->SetFileNameText(QFileInfo(m_path).fileName());
        m_progress->show();
        m_progress->repaint();
        m_shownText = {m_progress->StatusText(), m_progress->FileNameText()};
    }
    QByteArray result = LoadDib(m_format);
    delete m_progress;
    m_progress = nullptr;
    QApplication::restoreOverrideCursor();
    return result;
}

QByteArray CImageFileLoader::LoadDib(int format)
{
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

QByteArray CImageFileLoader::DecodeRaster() const
{
    CImageFileData file(m_path, nullptr);
    if (file.data.isNull())
        return QByteArray();
    return DecodeRasterData(file.data);
}

QByteArray DecodeRasterData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QByteArray();
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&buffer);
    // Pictures keep the orientation they were stored with, as layouts made elsewhere show them.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(CImageFileLoader::MaxPictureBytes >> 20));
    // The header's size is refused before any pixel memory is taken.
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > CImageFileLoader::MaxPictureSide || size.height() > CImageFileLoader::MaxPictureSide
            || qint64(size.width()) * size.height() * 4 > CImageFileLoader::MaxPictureBytes))
        return QByteArray();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QByteArray();
    if (image.width() > CImageFileLoader::MaxPictureSide || image.height() > CImageFileLoader::MaxPictureSide)
        return QByteArray();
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
            LxMessageBox::ShowId(IDS_FILE_NOT_OPENED, MB_ICONEXCLAMATION);
        return QByteArray();
    }
    const QByteArray& data = fileData.data;
    if (data.size() < 4 || qFromLittleEndian<quint32>(data.constData()) != LxMetafile::PlaceableKey
        || !LxMetafile::CheckChain(data))
        return QByteArray();
    return fileData.CopyForOwner();
}
