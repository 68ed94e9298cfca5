#include "platform/LxFileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Open-file-description locks conflict between two descriptors of the same process too, which
// is what keeps two documents of one program apart; process locks would not.
bool LockCommand(int fd, int command, struct flock& lock)
{
    int rc;
    do {
        rc = fcntl(fd, command, &lock);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}

// A lock of the whole file, however it grows.
struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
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
    struct flock lock = WholeFile(F_WRLCK);
    if (!LockCommand(fd, F_OFD_SETLK, lock)) {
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
    struct flock lock = WholeFile(F_WRLCK);
    const bool asked = LockCommand(fd, F_OFD_GETLK, lock);
    ::close(fd);
    return asked && lock.l_type != F_UNLCK;
}
