// The lock a document keeps on its open layout file. The file is held open for reading and
// writing with an exclusive advisory lock of the open file description, so another document
// of this program (in this process or another) cannot take the same file while it is held:
// its Lock fails, and a save onto a locked file is refused (IsLockedElsewhere). Programs that
// ignore advisory locks can still write the file; Linux offers nothing stronger.
#pragma once

#include <QString>

class LxFileLock {
public:
    LxFileLock() = default;
    ~LxFileLock() { Unlock(); }
    LxFileLock(const LxFileLock&) = delete;
    LxFileLock& operator=(const LxFileLock&) = delete;

    // Opens an existing file and locks it; any lock held before is released first. False
    // when the file is missing, cannot be opened for writing or is locked by someone else.
    bool Lock(const QString& path);
    void Unlock();

    bool IsLocked() const { return m_fd >= 0; }
    // The locked file; empty while nothing is locked.
    QString GetPath() const { return m_path; }

    // The locking step alone, for holders that keep the descriptor themselves: a descriptor
    // holding the lock (closing it releases the lock), -1 when Lock would fail.
    static int Acquire(const QString& path);
    // True when another holder (another lock object or process) locks the file.
    static bool IsLockedElsewhere(const QString& path);

private:
    int m_fd = -1;
    QString m_path;
};
