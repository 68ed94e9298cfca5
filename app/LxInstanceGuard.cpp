#include "app/LxInstanceGuard.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <thread>

namespace {

const char kLockName[] = "LxCardeno Instance.lock";
const char kServerName[] = "LxCardeno Instance";
const char kCommand[] = "activate";
const char kAnswer[] = "ok";
// Raised when the message changes, so that mixed versions ignore each other's messages
// instead of misreading them.
constexpr qint32 kVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Only a dead owner makes the lock stale (QLockFile checks its process), never age: the first
// instance may run for weeks.
std::unique_ptr<QLockFile> TryLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    lock->tryLock(0);
    return lock;
}

// The try TryLockAhead started, for the lock file at `path`. It is short (file writes and a
// sync), so a process ending without acquiring waits for it and gives the lock up.
struct LockAhead {
    std::thread thread;
    QString path;
    std::unique_ptr<QLockFile> lock;
    ~LockAhead()
    {
        if (thread.joinable())
            thread.join();
    }
    std::unique_ptr<QLockFile> Take()
    {
        if (thread.joinable())
            thread.join();
        path.clear();
        return std::move(lock);
    }
};

LockAhead& lockAhead()
{
    static LockAhead ahead;
    return ahead;
}

} // namespace

LxInstanceGuard::LxInstanceGuard() = default;

LxInstanceGuard::~LxInstanceGuard()
{
    Release();
}

QString LxInstanceGuard::Folder()
{
    // Qt falls back to a per-user folder with mode 0700 when XDG_RUNTIME_DIR is unset, never
    // to a name in /tmp that every user shares.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString LxInstanceGuard::LockPath()
{
    const QString folder = Folder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kLockName));
}

QString LxInstanceGuard::ServerPath()
{
    const QString folder = Folder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kServerName));
}

LxInstanceGuard::Result LxInstanceGuard::Acquire(const QStringList& arguments)
{
    Release();
    const QString lockPath = LockPath();
    if (lockPath.isEmpty())
        return Result::Failed;
    const bool triedAhead = lockAhead().path == lockPath;
    std::unique_ptr<QLockFile> ahead = lockAhead().Take();
    if (!triedAhead)
        ahead.reset();
    for (int attempt = 0; attempt < m_lockAttempts; ++attempt) {
        std::unique_ptr<QLockFile> lock = attempt == 0 && ahead ? std::move(ahead) : TryLock(lockPath);
        if (lock->isLocked()) {
            m_lock = std::move(lock);
            if (Listen())
                return Result::First;
            Release();
            return Result::Failed;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return Result::Failed;
        // The lock is held: the owner may still be starting, so keep knocking until it
        // answers; one that never answers may be ending, so try the lock again after that.
        if (HandOver(arguments))
            return Result::Handed;
    }
    return Result::Failed;
}

void LxInstanceGuard::TryLockAhead()
{
    DropLockAhead();
    const QString path = LockPath();
    if (path.isEmpty())
        return;
    LockAhead& ahead = lockAhead();
    ahead.path = path;
    ahead.thread = std::thread([path, &ahead] { ahead.lock = TryLock(path); });
}

void LxInstanceGuard::DropLockAhead()
{
    lockAhead().Take().reset();
}

void LxInstanceGuard::Release()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool LxInstanceGuard::Listen()
{
    const QString path = ServerPath();
    // We hold the lock, so a socket left there belongs to a dead owner.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
    return true;
}

void LxInstanceGuard::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            QDataStream in(socket);
            in.setVersion(kStreamVersion);
            in.startTransaction();
            QByteArray command;
            qint32 version = 0;
            QStringList arguments;
            in >> command >> version;
            if (version == kVersion)
                in >> arguments;
            if (!in.commitTransaction())
                return; // wait for the rest
            if (command != kCommand || version != kVersion) {
                socket->disconnectFromServer();
                return;
            }
            socket->write(kAnswer);
            socket->flush();
            if (m_onActivate)
                m_onActivate(arguments);
            socket->disconnectFromServer();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
        // What arrived before the connection was made raises no further readyRead.
        if (socket->bytesAvailable() > 0)
            read();
    }
}

bool LxInstanceGuard::HandOver(const QStringList& arguments) const
{
    const QDeadlineTimer deadline(m_answerTimeout);
    const QString path = ServerPath();
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(50);
            continue;
        }
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << QByteArray(kCommand) << kVersion << arguments;
        socket.write(message);
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            continue;
        QByteArray answer;
        while (answer.size() < qsizetype(sizeof(kAnswer) - 1) && socket.waitForReadyRead(int(deadline.remainingTime())))
            answer += socket.readAll();
        if (answer.startsWith(kAnswer))
            return true;
    }
    return false;
}
