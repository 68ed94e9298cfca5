// The pattern in the layout package: the "style:userPatternDetail" element under the
// background's element, the font and text beside it for a text pattern, and a part file for
// a picture pattern.
#include "decor/UserPatternObj.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxPictureBudget.h"
#include "platform/DibHelpers.h"
#include "platform/GifDecoder.h"
#include "platform/LxDC.h"
#include "platform/ImageFileFormat.h"
#include "platform/LxMetafile.h"
#include "platform/LxPackedDib.h"
#include "platform/LxWorkProbe.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

const QString kDetailElement = QStringLiteral("style:userPatternDetail");
// The side in pixels of the rendering that tells whether a metafile is grey.
constexpr int kGreyTestSide = 128;

// A part of the package's own working folder: one plain name, no folder and no way out.
bool IsPlainPartName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(u':') && !name.contains(QChar(0));
}

// What a load keeps of each picture part for the next pattern that names it.
const QString kPatternTag = QStringLiteral("pattern");
const QString kPatternOriginalTag = QStringLiteral("pattern original");
const QString kPatternGreyTag = QStringLiteral("pattern grey");

LxWorkProbe g_rastersDecoded("CUserPatternObj.RastersDecoded");

// A picture of one byte a pixel as an 8-bit block with a table of 256 colours: a third of the
// 24-bit block, made with no 32-bit copy on the way. Entries no pixel uses are black, so that the
// table tells only what the pixels show (a grey picture stays grey), and so are those past the
// picture's own.
QByteArray IndexedPatternDib(const QImage& image, const QList<QRgb>& colours)
{
    const int w = image.width(), h = image.height();
    LxPackedDib dib = LxPackedDib::Create(w, h, 8, 256, 0, 0, false);
    // The bits are read back with no stated image size, as every decoded picture's are.
    BITMAPINFOHEADER info = dib.InfoHeader();
    info.biSizeImage = 0;
    dib.SetInfoHeader(info);
    const std::optional<LxPackedDib::Layout> layout = dib.Check();
    if (!layout)
        return QByteArray();
    std::array<bool, 256> used{};
    for (int y = 0; y < h; ++y) {
        BYTE* row = dib.StoredRow(*layout, h - 1 - y);
        std::memcpy(row, image.constScanLine(y), size_t(w));
        std::memset(row + w, 0, size_t(layout->stride - w));
        for (int x = 0; x < w; ++x)
            used[row[x]] = true;
    }
    for (int i = 0; i < 256; ++i) {
        const QRgb c = used[size_t(i)] && i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        dib.SetColorAt(*layout, i, {BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    }
    return dib.Bytes();
}

// The 256 greys of a grey picture's levels.
QList<QRgb> GreyLevels()
{
    QList<QRgb> levels;
    for (int i = 0; i < 256; ++i)
        levels.append(qRgb(i, i, i));
    return levels;
}

// Whether a picture of a colour table is drawn as its table says: every colour opaque.
bool OpaqueTable(const QImage& image)
{
    const QList<QRgb> table = image.colorTable();
    return std::all_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) == 255; });
}

// The bytes the reader decodes a picture of the size into: its own format's pixels, 32 bits a
// pixel when it does not tell.
qint64 ReaderDecodedBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

// A GIF decoded straight into 24-bit rows, never beside the reader's 32-bit picture; charged as
// the reader's decode is. Null for one the direct decoder leaves (damaged, or narrower than its
// screen): *charged tells whether the budget took it already.
QByteArray DecodePatternGif(const QByteArray& bytes, bool* charged)
{
    CGifDecoder gif(bytes);
    const qint64 pixels = gif.ReadHeader() ? qint64(gif.Size().width()) * gif.Size().height() : 0;
    if (pixels == 0 || 3 * pixels > LxPackedDib::MaxPixelBytes)
        return QByteArray();
    *charged = true;
    if (!LxPictureBudget::Charge(2 * pixels))
        return QByteArray();
    g_rastersDecoded.Add();
    return gif.Decode().Bytes();
}

// A raster picture decoded in memory into a packed DIB; empty when it cannot be read or its
// pixels pass the picture budget. Only the picture import's formats are read, by what the
// header says: a format the reader would pick by content (a vector document, say) costs its
// elements, not its pixels. The decode and the image the pattern is drawn through are charged
// before anything is decoded (after, for a file that does not tell its size first); a picture
// the reader would refuse for its size is refused as too large, not drawn as nothing.
QByteArray DecodePatternRaster(const QByteArray& bytes)
{
    const int code = DetectImageDataFormat(bytes);
    const char* format = ImageReaderFormat(code);
    if (!format)
        return QByteArray();
    bool charged = false;
    if (code == IMAGE_FORMAT_GIF) {
        QByteArray gif = DecodePatternGif(bytes, &charged);
        if (!gif.isEmpty() || LxPictureBudget::Exceeded())
            return gif;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&buffer, format);
    HoldReaderToFormat(reader);
    const QSize size = reader.size();
    if (size.isValid() && ReaderDecodedBytes(size, reader.imageFormat()) > qint64(reader.allocationLimit()) << 20) {
        LxPictureBudget::Refuse();
        return QByteArray();
    }
    if (size.isValid() && !charged && !LxPictureBudget::Charge(2 * qint64(size.width()) * size.height()))
        return QByteArray();
    g_rastersDecoded.Add();
    const QImage image = reader.read();
    if (image.isNull() ||
        (!size.isValid() && !charged && !LxPictureBudget::Charge(2 * qint64(image.width()) * image.height())))
        return QByteArray();
    // A picture of a byte a pixel (grey, or a palette) is kept at that.
    if (image.format() == QImage::Format_Grayscale8)
        return IndexedPatternDib(image, GreyLevels());
    if (image.format() == QImage::Format_Indexed8 && OpaqueTable(image))
        return IndexedPatternDib(image, image.colorTable());
    return CreateDibFromBitmap(image).Bytes();
}

}  // namespace

void CUserPatternObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement detail = package->CreateElement(kDetailElement, element);
        if (!detail)
            return;
        SetBoolAttribute(QStringLiteral("watermark"), watermark ? TRUE : FALSE, detail);
        SetBoolAttribute(QStringLiteral("seamless"), seamless == 1 ? TRUE : FALSE, detail);
        SetBoolAttribute(QStringLiteral("vertical"), vertical ? TRUE : FALSE, detail);
        SetIntAttribute(QStringLiteral("angle"), angle, detail);
        SetIntAttribute(QStringLiteral("offset"), offset, detail);
        SetIntAttribute(QStringLiteral("charSpace"), charSpace, detail);
        SetIntAttribute(QStringLiteral("colorDepth"), watermark ? watermarkDepth : colorDepth, detail);
        if (isText) {
            SetIntAttribute(QStringLiteral("lineSpace"), textLineSpace, detail);
            SetIntAttribute(QStringLiteral("columnSpace"), textColumnSpace, detail);
            fontInfo.XmlSerialize(package, element, TRUE);
            package->AddTextElement(QStringLiteral("lx:data"), text, element, QString(), FALSE);
        } else {
            SetIntAttribute(QStringLiteral("lineSpace"), pictureLineSpace, detail);
            SetIntAttribute(QStringLiteral("columnSpace"), pictureColumnSpace, detail);
            WritePicturePart(package, detail);
        }
        return;
    }
    const LxXmlElement detail = GetChildElement(kDetailElement, element, 0);
    watermark = GetBoolAttribute(QStringLiteral("watermark"), detail, FALSE) ? 1 : 0;
    seamless = savedSeamless = GetBoolAttribute(QStringLiteral("seamless"), detail, FALSE) ? 1 : 0;
    vertical = isText && GetBoolAttribute(QStringLiteral("vertical"), detail, FALSE) ? 1 : 0;
    const int depth = GetIntAttribute(QStringLiteral("colorDepth"), detail, 100);
    if (watermark) {
        watermarkDepth = depth;
        colorDepth = 0;
    } else {
        colorDepth = watermarkDepth = depth;
    }
    charSpace = GetIntAttribute(QStringLiteral("charSpace"), detail, 0);
    offset = GetIntAttribute(QStringLiteral("offset"), detail, 0);
    angle = GetIntAttribute(QStringLiteral("angle"), detail, 0);
    const int columns = GetIntAttribute(QStringLiteral("columnSpace"), detail, 0);
    const int lines = GetIntAttribute(QStringLiteral("lineSpace"), detail, 0);
    if (isText) {
        fontInfo.XmlSerialize(package, element, FALSE);
        textColumnSpace = columns;
        textLineSpace = lines;
        QString data;
        GetChildText(QStringLiteral("lx:data"), data, element, 0, FALSE);
        SetText(data, 0);
        return;
    }
    pictureColumnSpace = columns;
    pictureLineSpace = lines;
    fileName = GetStringAttribute(QStringLiteral("fileName"), detail, QString());
    ReadPicturePart(package);
}

void CUserPatternObj::WritePicturePart(CLayoutPackage* package, LxXmlElement detail) const
{
    const QByteArray bytes = !originalBytes.isEmpty() ? originalBytes : pictureData.left(PictureDataSize(pictureData));
    QString extension;
    DetectImageDataFormat(bytes, &extension);
    if (bytes.isEmpty() || extension.isEmpty())
        return;
    SetStringAttribute(QStringLiteral("fileName"), package->WritePartFile(bytes, extension), detail);
}

void CUserPatternObj::ReadPicturePart(CLayoutPackage* package)
{
    pictureData.clear();
    originalBytes.clear();
    monoPicture.clear();
    greyscale = 0;
    if (!package || !IsPlainPartName(fileName))
        return;
    // A part is read and decoded once a load: every pattern that names it shares the picture.
    QByteArray grey;
    if (package->FindDerived(fileName, kPatternGreyTag, grey)) {
        package->FindDerived(fileName, kPatternTag, pictureData);
        package->FindDerived(fileName, kPatternOriginalTag, originalBytes);
        greyscale = grey.isEmpty() ? 0 : 1;
        return;
    }
    const auto decode = [this, package] {
        // What is made of the bytes is kept for the next pattern, not the bytes themselves.
        const QByteArray bytes = package->ReadPart(fileName, false);
        if (bytes.isNull())
            return;
        const int format = DetectImageDataFormat(bytes);
        // A bitmap is kept as it is when its header fits the bytes, and is no picture when it
        // does not; one whose rows are in runs (RLE8, RLE4), which the block does not take as
        // it is, is decoded as the other rasters are.
        const auto layout = format == IMAGE_FORMAT_BMP || format == IMAGE_FORMAT_WMF || format == IMAGE_FORMAT_EMF
                                ? LxPackedDib(bytes.left(PictureDataSize(bytes))).Check()
                                : std::nullopt;
        const quint32 compression = bytes.size() >= 34 ? qFromLittleEndian<quint32>(bytes.constData() + 30) : 0;
        const bool inRuns = format == IMAGE_FORMAT_BMP && !layout && (compression == 1 || compression == 2);
        if (format == IMAGE_FORMAT_BMP && !layout && !inRuns)
            return;
        if ((format == IMAGE_FORMAT_BMP && layout) || format == IMAGE_FORMAT_WMF || format == IMAGE_FORMAT_EMF) {
            // A metafile plays only when its whole chain checks.
            if (format != IMAGE_FORMAT_BMP && !LxMetafile::CheckChain(bytes))
                return;
            // The picture as taken in and the image it is drawn through.
            if (layout && !LxPictureBudget::Charge(2 * qint64(layout->width) * layout->height))
                return;
            SetPicture(bytes, bytes);
            if (pictureData.isEmpty())
                originalBytes.clear();
            return;
        }
        const QByteArray dib = DecodePatternRaster(bytes);
        if (dib.isEmpty())
            return;
        SetPicture(dib, IsJpegFormat(format) ? bytes : QByteArray());
    };
    decode();
    package->KeepDerived(fileName, kPatternTag, pictureData);
    package->KeepDerived(fileName, kPatternOriginalTag, originalBytes);
    package->KeepDerived(fileName, kPatternGreyTag, greyscale ? QByteArray("1") : QByteArray());
}

bool CUserPatternObj::IsGreyscalePicture(const QByteArray& data)
{
    if (LxMetafile::KindOf(data) != LxMetafile::None) {
        // A metafile is tested on a rendering of itself, white where it draws nothing.
        QImage image(kGreyTestSide, kGreyTestSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            LxDC dc = LxDC::ForImage(image, kGreyTestSide, kGreyTestSide);
            if (!LxMetafile::Play(dc, data, LxRect(0, 0, kGreyTestSide, kGreyTestSide)))
                return false;
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(row[x]) != qGreen(row[x]) || qGreen(row[x]) != qBlue(row[x]))
                    return false;
            }
        }
        return true;
    }
    const LxPackedDib dib{data};
    const std::optional<LxPackedDib::Layout> layout = dib.Check();
    if (!layout)
        return false;
    if (layout->bitCount <= 8 && layout->colors > 0) {
        for (int i = 0; i < layout->colors; ++i) {
            const RGBQUAD c = dib.ColorAt(*layout, i);
            if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue)
                return false;
        }
        return true;
    }
    if (layout->bitCount != 24 || layout->compression != BI_RGB)
        return false;
    for (int row = 0; row < layout->height; ++row) {
        const BYTE* p = dib.StoredRow(*layout, row);
        for (int x = 0; x < layout->width; ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2])
                return false;
        }
    }
    return true;
}
