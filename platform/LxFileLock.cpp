#include "platform/LxFileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Open-file-description locks conflict between two descriptors of the same process too, which
// is what keeps two documents of one program apart; process locks would not.
bool SetLock(int fd, short type, int command)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    int rc;
    do {
        rc = fcntl(fd, command, &lock);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}
}  // namespace

int LxFileLock::Acquire(const QString& path)
{
    if (path.isEmpty())
        return -1;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!SetLock(fd, F_WRLCK, F_OFD_SETLK)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool LxFileLock::Lock(const QString& path)
{
    Unlock();
    const int fd = Acquire(path);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    return true;
}

void LxFileLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the description releases its lock
    m_fd = -1;
    m_path.clear();
}

bool LxFileLock::IsLockedElsewhere(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_GETLK, &lock);
    } while (rc == -1 && errno == EINTR);
    ::close(fd);
    return rc == 0 && lock.l_type != F_UNLCK;
}
