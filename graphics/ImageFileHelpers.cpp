/*
 * Tells a picture file's format, swaps extensions, writes picture bytes to a temporary file and
 * asks the user for a picture. Failures come back as an unknown format, an empty path or false,
 * without a message from here. For the dialog, the filter text is built as one string, split at
 * its bars and reshaped pair by pair.
 */
#include "graphics/ImageFileHelpers.h"

#include "layout/DataFolders.h"
#include "layout/ProcessValues.h"
#include "platform/FileHelpers.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QTemporaryFile>

namespace {

// The strings are loaded by counting from the first id to the last, so the ids must stay
// consecutive.
constexpr UINT IDS_FILTER_ALL = 6011;
constexpr UINT IDS_FILTER_LAST = 6018;
constexpr int PICTURE_FOLDER_SLOT = 2;

// "Description (pattern;pattern)" as the open dialog wants it: patterns separated by spaces
// inside the last parentheses.
QString DialogFilter(QString description, const QString& patterns)
{
    // "Bitmaps (*.bmp;*.dib)" loses its own pattern list here and gets the one from `patterns`:
    // "Bitmaps (*.bmp *.dib)".
    const int open = description.lastIndexOf(QLatin1String(" ("));
    if (open > 0 && description.endsWith(u')'))
        description.truncate(open);
    return description + QStringLiteral(" (") + QString(patterns).replace(u';', u' ') + u')';
}

}  // namespace

int DetectImageFileFormat(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return IMAGE_FORMAT_UNKNOWN;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IMAGE_FORMAT_UNKNOWN;
    return DetectImageDeviceFormat(file);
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
    // Otherwise the file would be deleted when `file` goes out of scope, before the caller could
    // use the path.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    qint64 done = 0;
    // A write may take fewer bytes than offered: if 6 of 10 go out, the next round offers 4 from
    // offset 6.
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    // Buffered bytes can still fail to reach the disk, so flush counts as part of the write. A
    // partial file is removed, never handed out.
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
    // "A|*.a||" splits into "A", "*.a", "" and "": the first two make a filter, the empty pair
    // from the closing bar is skipped.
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
