#include "platform/db/LxSqliteFile.h"

#include "platform/FileHelpers.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages copied between two calls of the chunk callback: about a megabyte.
constexpr int kBackupPagesPerStep = 256;
// A busy source is waited for this many times 20 ms, then the copy fails.
constexpr int kBackupBusyRetries = 250;
// A stamp taken this soon after the file's modification may share its tick with a later
// write: 2 s, the coarsest modification times of the file systems a home may lie on.
constexpr int64_t kSettledNanoseconds = 2'000'000'000;
// Where the engine keeps the change counter in a file's header, big-endian.
constexpr off_t kChangeCounterOffset = 24;

int64_t Nanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A connection of its own to one file, closed whatever happened to it.
struct SqliteFileConnection {
    sqlite3* db = nullptr;
    ~SqliteFileConnection() { sqlite3_close_v2(db); }
    QString Message() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }
    // The engine's result code; the reason is its message when it fails.
    int Open(const QString& path, int flags, QString& error)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK)
            error = db ? Message() : QString::fromUtf8(sqlite3_errstr(rc));
        return rc;
    }
};

// The result code of PRAGMA quick_check on an open connection, SQLITE_CORRUPT when it reports
// a problem; text: its first row ("ok" when it found none), else the engine's message.
int RunQuickCheck(sqlite3* db, QString& text)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            rc = text == u"ok" ? SQLITE_OK : SQLITE_CORRUPT;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return rc;
}

}  // namespace

LxSqliteFile::Health LxSqliteFile::QuickCheck(const QString& path, bool writable, QString* reason)
{
    SqliteFileConnection c;
    QString message;
    int rc = c.Open(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, message);
    // The check reads every page once: through a mapping of the file, not copied into
    // buffers of its own.
    if (rc == SQLITE_OK)
        sqlite3_exec(c.db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = RunQuickCheck(c.db, message);
    if (rc == SQLITE_OK)
        return Health::Sound;
    if (reason)
        *reason = message;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? Health::Damaged : Health::Unreadable;
}

bool LxSqliteFile::Stamp::SameState(const Stamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed && counter == other.counter;
}

bool LxSqliteFile::Stamp::Settled() const
{
    return modified <= taken - kSettledNanoseconds;
}

QByteArray LxSqliteFile::Stamp::ToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(device) << quint64(inode) << qint64(size) << qint64(modified) << qint64(changed) << quint32(counter)
        << qint64(taken);
    return bytes;
}

std::optional<LxSqliteFile::Stamp> LxSqliteFile::Stamp::FromBytes(QByteArrayView bytes)
{
    const QByteArray copy = bytes.toByteArray();
    QDataStream in(copy);
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    quint32 counter = 0;
    qint64 taken = 0;
    in >> device >> inode >> size >> modified >> changed >> counter >> taken;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return Stamp{.device = device,
                 .inode = inode,
                 .size = size,
                 .modified = modified,
                 .changed = changed,
                 .counter = counter,
                 .taken = taken};
}

std::optional<LxSqliteFile::Stamp> LxSqliteFile::ReadStamp(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<Stamp> stamp;
    if (::fstat(fd, &st) == 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        stamp = Stamp{.device = uint64_t(st.st_dev),
                      .inode = uint64_t(st.st_ino),
                      .size = int64_t(st.st_size),
                      .modified = Nanoseconds(st.st_mtim),
                      .changed = Nanoseconds(st.st_ctim),
                      .taken = Nanoseconds(now)};
        std::array<unsigned char, 4> counter{};
        if (::pread(fd, counter.data(), counter.size(), kChangeCounterOffset) == ssize_t(counter.size()))
            stamp->counter = qFromBigEndian<uint32_t>(counter.data());
    }
    ::close(fd);
    return stamp;
}

bool LxSqliteFile::HasJournal(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal"}) {
        struct stat st {};
        if (::stat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0 && st.st_size > 0)
            return true;
    }
    return false;
}

bool LxSqliteFile::Copy(const QString& source, const QString& target, const std::function<void()>& chunk,
                        QString& error)
{
    SqliteFileConnection from;
    SqliteFileConnection to;
    // A copy holds all that the database holds: a new one is the user's alone, and so are
    // its journals, which take its permissions.
    if (!QFileInfo::exists(target) && !CreatePrivateFile(target)) {
        error = QStringLiteral("Cannot create %1").arg(target);
        return false;
    }
    if (from.Open(source, SQLITE_OPEN_READONLY, error) != SQLITE_OK ||
        to.Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error) != SQLITE_OK)
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup) {
        error = to.Message();
        return false;
    }
    int rc = SQLITE_OK;
    int busy = 0;
    do {
        rc = sqlite3_backup_step(backup, kBackupPagesPerStep);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            if (chunk)
                chunk();
        } else if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < kBackupBusyRetries) {
            sqlite3_sleep(20);
            rc = SQLITE_OK;
        }
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    if (sqlite3_errcode(to.db) != SQLITE_OK && sqlite3_errcode(to.db) != SQLITE_DONE) {
        error = to.Message();
        return false;
    }
    QString check;
    RunQuickCheck(to.db, check);
    if (check != u"ok") {
        error = check;
        return false;
    }
    if (sqlite3_close(to.db) != SQLITE_OK) {
        error = to.Message();
        return false;
    }
    to.db = nullptr;
    return true;
}

int LxSqliteFile::BuiltVersion()
{
    return SQLITE_VERSION_NUMBER;
}

int LxSqliteFile::RunningVersion()
{
    return sqlite3_libversion_number();
}
