/*
 * Reads, writes and removes whole files, and makes files and folders that only their owner can
 * open. Opening for reading goes through OpenForReading, which admits regular files alone, and
 * both transfer loops run until all bytes are moved. WriteTempFile joins the temporary folder and
 * the name, then relies on WriteFileData. The private variants set the mode a second time, because
 * the umask can strip bits from the mode given at creation.
 */
#include "platform/FileHelpers.h"

#include "platform/MemoryHelpers.h"
#include "platform/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only regular files are read whole: a folder, pipe or device has no length to trust.
bool OpenForReading(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!info.isFile())
        return false;
    return file.open(QIODevice::ReadOnly);
}

}  // namespace

QByteArray ReadWholeFile(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return QByteArray();
    QFile file(path);
    if (!OpenForReading(file))
        return QByteArray();
    const qint64 size = file.size();
    if (size <= 0)
        return QByteArray();
    QByteArray data = AllocZeroed(size);
    if (data.isNull())
        return data;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(data.data() + done, size - done);
        // A file that shrinks during the read gives 0 here, and null is answered instead of a
        // partly filled block.
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return data;
}

qint64 GetFileLength(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return 0;
    QFile file(path);
    if (!OpenForReading(file))
        return 0;
    return file.size();
}

bool WriteFileData(const QString& path, QByteArrayView bytes)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    // Qt buffers writes, so a failure may only show when the buffer is flushed.
    return file.flush();
}

bool RemoveFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFile::remove(path);
}

QString GetTempFolderPath()
{
    // Qt answers an empty path when the folder named by TMPDIR does not exist.
    QString folder = QDir::tempPath();
    // Adding the slash to an empty path would name the root folder.
    if (folder.isEmpty())
        return folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString WriteTempFile(const QString& name, QByteArrayView bytes)
{
    // Without a temporary folder the name alone would land in the working folder.
    const QString folder = GetTempFolderPath();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QString path = MakePath(folder, name);
    if (path.isEmpty() || !WriteFileData(path, bytes))
        return QString();
    return path;
}

bool CreatePrivateFile(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return false;
    // Made private before anything is written, so no other account can open it meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The umask can only remove bits at creation: with umask 0200 the file starts as 0400, and
    // this restores 0600.
    const bool done = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return done;
}

bool CreatePrivateFolder(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return false;
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // A folder that is already there keeps its permissions.
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    // The recursion climbs until a folder exists; the root is its own parent, which ends the
    // climb. For /a/b/c with only /a present, b is made first, then c.
    if (parent == absolute || !CreatePrivateFolder(parent))
        return false;
    const QByteArray native = QFile::encodeName(absolute);
    // Another process may have made the folder since the check above, which counts as success.
    if (::mkdir(native.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    return ::chmod(native.constData(), 0700) == 0;
}

bool MakePrivate(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    // Keeps the owner's bits and the set-id and sticky bits: 0640 becomes 0600.
    return ::chmod(native.constData(), st.st_mode & 07700) == 0;
}
