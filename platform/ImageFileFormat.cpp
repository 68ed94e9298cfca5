/*
 * Names the format of an image from its leading bytes and, for raster formats, has Qt's decoder
 * confirm it. DetectImageDataFormat wraps the bytes in a read-only buffer and passes it to
 * DetectImageDeviceFormat, which peeks at the head and matches signatures. Metafile codes rest on
 * the signature alone, since ImageReaderFormat has no decoder name for them.
 */
#include "platform/ImageFileFormat.h"

#include "platform/LxMetafile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <array>
#include <cstring>

namespace {

// The order must follow ImageFileFormat, because the code is the index. Detection never returns 5,
// 8 or 10; those entries only serve callers that already hold such a code.
constexpr std::array<const char*, 11> kImageExtensions = {"bmp", "tif", "ico",  "gif", "jpg", "dib",
                                                          "wmf", "emf", "jpeg", "png", "tiff"};

// The length is passed in because some signatures contain zero bytes, where a string comparison
// would stop early.
bool ImageHeadStartsWith(const QByteArray& head, const char* magic, int length)
{
    return head.size() >= length && std::memcmp(head.constData(), magic, size_t(length)) == 0;
}

// A standard metafile header: type 1 or 2, nine words long, version 1 or 3.
bool IsStandardWmfHead(const QByteArray& head)
{
    if (head.size() < 18)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint16 type = qFromLittleEndian<quint16>(p);
    const quint16 words = qFromLittleEndian<quint16>(p + 2);
    const quint16 version = qFromLittleEndian<quint16>(p + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

int ImageMagicFormat(const QByteArray& head)
{
    if (ImageHeadStartsWith(head, "BM", 2))
        return IMAGE_FORMAT_BMP;
    if (ImageHeadStartsWith(head, "II*\0", 4) || ImageHeadStartsWith(head, "MM\0*", 4))
        return IMAGE_FORMAT_TIFF;
    if (ImageHeadStartsWith(head, "\0\0\1\0", 4))
        return IMAGE_FORMAT_ICON;
    if (ImageHeadStartsWith(head, "GIF87a", 6) || ImageHeadStartsWith(head, "GIF89a", 6))
        return IMAGE_FORMAT_GIF;
    if (ImageHeadStartsWith(head, "\xFF\xD8\xFF", 3))
        return IMAGE_FORMAT_JPEG;
    if (head.size() >= 4 && qFromLittleEndian<quint32>(head.constData()) == LxMetafile::PlaceableKey)
        return IMAGE_FORMAT_WMF;
    if (IsStandardWmfHead(head))
        return IMAGE_FORMAT_WMF;
    // A leading 1 is too common to prove anything, so the " EMF" mark at offset 40 is needed too;
    // hence at least 40 + 4 bytes.
    if (head.size() >= 44 && qFromLittleEndian<quint32>(head.constData()) == 1 &&
        std::memcmp(head.constData() + 40, " EMF", 4) == 0)
        return IMAGE_FORMAT_EMF;
    if (ImageHeadStartsWith(head, "\x89PNG\r\n\x1A\n", 8))
        return IMAGE_FORMAT_PNG;
    return IMAGE_FORMAT_UNKNOWN;
}

}  // namespace

// The DIB code and the aliases 8 and 10 get null as well.
const char* ImageReaderFormat(int code)
{
    switch (code) {
    case IMAGE_FORMAT_BMP: return "bmp";
    case IMAGE_FORMAT_TIFF: return "tiff";
    case IMAGE_FORMAT_ICON: return "ico";
    case IMAGE_FORMAT_GIF: return "gif";
    case IMAGE_FORMAT_JPEG: return "jpeg";
    case IMAGE_FORMAT_PNG: return "png";
    default: return nullptr;
    }
}

void HoldReaderToFormat(QImageReader& reader)
{
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
}

QString GetImageFileExtension(int code)
{
    if (code < 0 || code >= int(kImageExtensions.size()))
        return QString();
    return QString::fromLatin1(kImageExtensions[size_t(code)]);
}

int DetectImageDeviceFormat(QIODevice& device)
{
    // Peeking leaves the position alone, and 64 bytes cover the longest check, which needs 44.
    const QByteArray head = device.peek(64);
    const int code = ImageMagicFormat(head);
    const char* readerFormat = ImageReaderFormat(code);
    if (!readerFormat)
        return code;
    QImageReader reader(&device, readerFormat);
    const qint64 start = device.pos();
    const bool readable = reader.canRead();
    // The decoder may have moved the device while probing, so the caller's position is put back.
    device.seek(start);
    // A text that merely begins with "BM" ends here as unknown.
    return readable ? code : IMAGE_FORMAT_UNKNOWN;
}

int DetectImageDataFormat(QByteArrayView bytes, QString* extension)
{
    // The buffer only reads; the bytes are not copied.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    int code = IMAGE_FORMAT_UNKNOWN;
    if (buffer.open(QIODevice::ReadOnly))
        code = DetectImageDeviceFormat(buffer);
    if (extension)
        *extension = GetImageFileExtension(code);
    return code;
}
