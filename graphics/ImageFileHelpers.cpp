#include "graphics/ImageFileHelpers.h"

#include "layout/DataFolders.h"
#include "layout/ProcessValues.h"
#include "platform/FileHelpers.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxMetafile.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryFile>
#include <QtEndian>

#include <array>
#include <cstring>

namespace {

constexpr UINT IDS_FILTER_ALL = 6011;
constexpr UINT IDS_FILTER_LAST = 6018;
constexpr int PICTURE_FOLDER_SLOT = 2;

constexpr std::array<const char*, 11> kExtensions = {"bmp", "tif", "ico", "gif", "jpg", "dib",
                                                      "wmf", "emf", "jpeg", "png", "tiff"};

bool StartsWith(const QByteArray& head, const char* magic, int length)
{
    return head.size() >= length && std::memcmp(head.constData(), magic, size_t(length)) == 0;
}

// A standard metafile header: type 1 or 2, nine words long, version 1 or 3.
bool IsStandardWmfHeader(const QByteArray& head)
{
    if (head.size() < 18)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint16 type = qFromLittleEndian<quint16>(p);
    const quint16 words = qFromLittleEndian<quint16>(p + 2);
    const quint16 version = qFromLittleEndian<quint16>(p + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// The decoder's plugin name for each raster code.
const char* ReaderFormat(int code)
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

int MagicFormat(const QByteArray& head)
{
    if (StartsWith(head, "BM", 2))
        return IMAGE_FORMAT_BMP;
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4))
        return IMAGE_FORMAT_TIFF;
    if (StartsWith(head, "\0\0\1\0", 4))
        return IMAGE_FORMAT_ICON;
    if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6))
        return IMAGE_FORMAT_GIF;
    if (StartsWith(head, "\xFF\xD8\xFF", 3))
        return IMAGE_FORMAT_JPEG;
    if (head.size() >= 4 && qFromLittleEndian<quint32>(head.constData()) == LxMetafile::PlaceableKey)
        return IMAGE_FORMAT_WMF;
    if (IsStandardWmfHeader(head))
        return IMAGE_FORMAT_WMF;
    if (head.size() >= 44 && qFromLittleEndian<quint32>(head.constData()) == 1
        && std::memcmp(head.constData() + 40, " EMF", 4) == 0)
        return IMAGE_FORMAT_EMF;
    if (StartsWith(head, "\x89PNG\r\n\x1A\n", 8))
        return IMAGE_FORMAT_PNG;
    return IMAGE_FORMAT_UNKNOWN;
}

// "Description (pattern;pattern)" as the open dialog wants it: patterns separated by spaces
// inside the last parentheses.
QString DialogFilter(QString description, const QString& patterns)
{
    const int open = description.lastIndexOf(QLatin1String(" ("));
    if (open > 0 && description.endsWith(u')'))
        description.truncate(open);
    return description + QStringLiteral(" (") + QString(patterns).replace(u';', u' ') + u')';
}

}  // namespace

QString GetImageFileExtension(int code)
{
    if (code < 0 || code >= int(kExtensions.size()))
        return QString();
    return QString::fromLatin1(kExtensions[size_t(code)]);
}

int DetectImageDeviceFormat(QIODevice& device)
{
    const QByteArray head = device.peek(64);
    const int code = MagicFormat(head);
    const char* readerFormat = ReaderFormat(code);
    if (!readerFormat)
        return code;
    QImageReader reader(&device, readerFormat);
    const qint64 start = device.pos();
    const bool readable = reader.canRead();
    device.seek(start);
    return readable ? code : IMAGE_FORMAT_UNKNOWN;
}

int DetectImageFileFormat(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return IMAGE_FORMAT_UNKNOWN;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IMAGE_FORMAT_UNKNOWN;
    return DetectImageDeviceFormat(file);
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

QString SetImageFileExtension(const QString& name, int code)
{
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return name;
    QString result = name;
    result.replace(dot + 1, 3, GetImageFileExtension(code));
    return result;
}

QString WriteImageTempFile(QByteArrayView bytes)
{
    const QString folder = GetTempFolderPath();
    if (folder.isEmpty())
        return QString();
    // A unique name made and opened in one step: a fixed name in a shared folder could be
    // taken or planted by someone else.
    QString extension;
    DetectImageDataFormat(bytes, &extension);
    QString pattern = folder + QStringLiteral("ImgTempXXXXXX");
    if (!extension.isEmpty())
        pattern += u'.' + extension;
    QTemporaryFile file(pattern);
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        return QString();
    }
    return path;
}

QString BuildImageFileFilter()
{
    QString filter;
    for (UINT id = IDS_FILTER_ALL; id <= IDS_FILTER_LAST; ++id)
        filter += LxResourceStrings::LoadString(id);
    return filter + u'|';
}

bool ChooseImageFile(QString& path, bool startInRememberedFolder)
{
    LxFileRequest request;
    request.open = true;
    if (startInRememberedFolder)
        SetDialogInitialFolder(PICTURE_FOLDER_SLOT, QString(), request);
    const QStringList parts = BuildImageFileFilter().split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty() && !parts[i + 1].isEmpty())
            request.filters.append(DialogFilter(parts[i], parts[i + 1]));
    }
    if (!LxFilePrompt::Ask(request))
        return false;
    RememberDialogFolder(PICTURE_FOLDER_SLOT, request.fileName);
    path = request.fileName;
    return true;
}
