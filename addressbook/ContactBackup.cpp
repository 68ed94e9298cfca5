/*
 * Backup and restore both build a complete temporary file next to its destination and give it to
 * PutInPlace, which swaps it in with one rename. Backup does this in one call; a restore is split
 * into PrepareRestore and CommitRestore, so that the caller can close the database in between.
 * Step reports progress to a single hook shared by the whole process. A backup's temporary file
 * can lie in any folder, so its path is kept in the profile, while that of a restore is derived
 * from the database path.
 */
#include "addressbook/ContactBackup.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBMergeEx.h"
#include "database/DBCtl.h"
#include "platform/LxProfile.h"
#include "platform/db/LxSqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where a backup's temporary file is noted while it exists, so that the next backup or
// restore can remove one that a crash left in another folder.
const QString kBackupSection = QStringLiteral("Database");
const QString kPendingBackup = QStringLiteral("BackupPartial");

CContactBackup::StepHook& Hook()
{
    // Built at first use, so it is ready however early a hook is installed.
    static CContactBackup::StepHook hook;
    return hook;
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString SystemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, Native(path), QString::fromLocal8Bit(std::strerror(errno)));
}

// Copies the database file into a new temporary file and checks the copy; the hook hears
// the step after every chunk.
bool CopyFile(const QString& source, const QString& temporary, const char* step, QString& error)
{
    const auto chunk = [step] { CContactBackup::Step(step); };
    return LxSqliteFile::Copy(source, temporary, chunk, error);
}

bool SyncFile(const QString& path, QString& error)
{
    // A read-only descriptor is enough for fsync, and a folder cannot be opened for writing, so
    // this serves SyncFolderOf too.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // The message reads errno, so it is built before close can change it.
        error = SystemError(QStringLiteral("Cannot flush"), path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool SyncFolderOf(const QString& path, QString& error)
{
    // A rename changes the folder's entry, which flushing the file alone need not bring to disk.
    return SyncFile(QFileInfo(path).absolutePath(), error);
}

}  // namespace

CContactBackup::StepHook CContactBackup::SetStepHook(StepHook hook)
{
    StepHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void CContactBackup::Step(const char* step)
{
    if (const auto& hook = Hook())
        hook(step);
    // A long copy keeps the windows painting.
    CContactWorkProgress::Pump();
}

QString CContactBackup::BackupTemporaryPath(const QString& target) { return target + QStringLiteral(".partial"); }

QString CContactBackup::RestoreTemporaryPath(const QString& databasePath)
{
    // The contact extension stays last: the copy is opened as a contact database.
    const QFileInfo info(databasePath);
    // "LxCardeno2057.idx" gives "LxCardeno2057.restoring.idx" in the same folder, where a rename
    // needs no copying between file systems.
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".restoring.") + info.suffix());
}

bool CContactBackup::RemoveTemporary(const QString& path)
{
    // The main file goes last: when a companion cannot be removed, the main file stays and Backup
    // keeps its note of it. Files that do not exist count as removed.
    for (const QString& file : {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
                                path + QStringLiteral("-shm"), path}) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            return false;
    }
    return true;
}

bool CContactBackup::HasJournal(const QString& databasePath)
{
    // A "-shm" file is not looked for, as it only indexes the write-ahead log and holds no
    // contents of its own.
    return QFileInfo::exists(databasePath + QStringLiteral("-journal")) ||
           QFileInfo::exists(databasePath + QStringLiteral("-wal"));
}

bool CContactBackup::Backup(const QString& databasePath, const QString& target, QString& error)
{
    // Renamed over the open database, the copy would take the file from under the
    // connection, and every later edit would go to the replaced file.
    const QFileInfo database(databasePath);
    // Canonical paths also catch a target that reaches the database through a symbolic link. A
    // path that does not exist gives an empty one, so the database must exist before the two are
    // compared.
    if (database.exists() && QFileInfo(target).canonicalFilePath() == database.canonicalFilePath()) {
        error = Native(target);
        return false;
    }
    // Must run before the new path is noted below, which overwrites the note of an earlier crashed
    // backup.
    RemoveLeftovers(databasePath);
    const QString temporary = BackupTemporaryPath(target);
    if (!RemoveTemporary(temporary)) {
        error = SystemError(QStringLiteral("Cannot remove"), temporary);
        return false;
    }
    LxProfile& profile = LxProfile::Instance();
    // Noted before the copy begins, so that a crash during it can be cleaned up later.
    profile.WriteProfileString(kBackupSection, kPendingBackup, temporary);
    Step("backup:start");
    // A connection of its own reads what is committed, whatever the program's is doing.
    bool done = CopyFile(databasePath, temporary, "backup:copy", error);
    if (!done)
        RemoveTemporary(temporary);
    if (done) {
        Step("backup:checked");
        done = PutInPlace(temporary, target, "backup", error);
    }
    // Once renamed or removed, the file needs no note. If it could not be removed, the note stays
    // for the next RemoveLeftovers.
    if (!QFileInfo::exists(temporary))
        profile.WriteProfileString(kBackupSection, kPendingBackup, QString());
    return done;
}

void CContactBackup::RemoveLeftovers(const QString& databasePath)
{
    RemoveTemporary(RestoreTemporaryPath(databasePath));
    LxProfile& profile = LxProfile::Instance();
    const QString pending = profile.GetProfileString(kBackupSection, kPendingBackup, QString());
    // The note is cleared only after the removal succeeds, which includes the case that the file
    // is already gone.
    if (!pending.isEmpty() && RemoveTemporary(pending))
        profile.WriteProfileString(kBackupSection, kPendingBackup, QString());
}

bool CContactBackup::PutInPlace(const QString& temporary, const QString& target, const char* operation,
                                QString& error)
{
    const QByteArray name(operation);
    // The contents must reach the disk before the rename; otherwise a power loss could leave the
    // target's name on an incomplete file.
    bool done = SyncFile(temporary, error);
    if (done) {
        Step((name + ":synced").constData());
        // The system's rename replaces an existing target in one step, whereas QFile::rename
        // refuses when the target exists.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            error = SystemError(QStringLiteral("Cannot rename to"), target);
            done = false;
        }
    }
    if (!done) {
        RemoveTemporary(temporary);
        return false;
    }
    Step((name + ":renamed").constData());
    if (!SyncFolderOf(target, error))
        return false;
    Step((name + ":done").constData());
    return true;
}

CContactBackup::Kind CContactBackup::Check(const QString& path, const QStringList& fields)
{
    Kind kind = Kind::Bad;
    // The probe's default argument makes it check an SQLite file in full instead of accepting a
    // remembered stamp.
    switch (ProbeContactFile(path)) {
    case ContactFileKind::Sqlite:
        kind = Kind::Sqlite;
        break;
    case ContactFileKind::Jet:
        kind = Kind::Jet;
        break;
    default:
        // Missing, damaged and unreadable files all end here as Bad.
        return Kind::Bad;
    }
    QStringList books;
    GetBookNames(books);
    // Without the full set of books or any field names there is nothing to compare the file with,
    // so it is refused.
    if (books.size() != CDBDocEx::kBooks || fields.isEmpty())
        return Kind::Bad;
    for (const QString& book : books) {
        if (!CDBCtl::VerifyTableFields(path, book, fields))
            return Kind::Bad;
    }
    return kind;
}

namespace {

// The books of a Jet backup copied into a new contact database at `target`.
bool ConvertJet(const QString& source, const QString& target, QString& error)
{
    QStringList columns;
    GetContactColumnNames(columns);
    CDBDocEx reader;
    reader.m_lstColumns = columns;
    // Opened as a contact file whatever its name: read-only, through the Access reader.
    if (!reader.GetCtl()->Open(source, QFileInfo(source).fileName(), QStringLiteral("idx"), TRUE, TRUE)) {
        error = Native(source);
        return false;
    }
    CDBDocEx writer;
    writer.m_lstColumns = columns;
    // CreateContactBooks leaves the connection closed, so the new file is opened again for the
    // copying.
    if (!CreateContactBooks(*writer.GetCtl(), target) || !writer.OpenFile(target, FALSE)) {
        error = Native(target);
        return false;
    }
    CDBMergeEx::CopyBooks(reader, writer, int(columns.size()), true);
    reader.GetCtl()->Close();
    return true;
}

}  // namespace

QString CContactBackup::PrepareRestore(const QString& backupPath, Kind kind, const QString& databasePath,
                                       const QStringList& fields, QString& error)
{
    RemoveLeftovers(databasePath);
    const QString temporary = RestoreTemporaryPath(databasePath);
    if (!RemoveTemporary(temporary)) {
        error = SystemError(QStringLiteral("Cannot remove"), temporary);
        return QString();
    }
    bool done = false;
    if (kind == Kind::Sqlite) {
        // An SQLite backup needs no conversion, and CopyFile checks the copy itself.
        done = CopyFile(backupPath, temporary, "restore:copy", error);
    } else if (kind == Kind::Jet) {
        done = ConvertJet(backupPath, temporary, error);
        if (done) {
            // The conversion's own result is held to the rules of any restored file.
            done = LxSqliteFile::QuickCheck(temporary, false, &error) == LxSqliteFile::Health::Sound;
            // A passed check must not leave text behind that looks like a failure reason.
            if (done)
                error.clear();
        }
        // The converted file must now count as SQLite and have the expected fields in each book,
        // just like a backup chosen by the user.
        if (done && Check(temporary, fields) != Kind::Sqlite) {
            error = Native(temporary);
            done = false;
        }
    } else {
        error = Native(backupPath);
    }
    // Failures of either kind meet here, so an empty answer comes with the temporary file cleaned
    // up.
    if (!done) {
        RemoveTemporary(temporary);
        return QString();
    }
    Step("restore:copied");
    return temporary;
}

bool CContactBackup::CommitRestore(const QString& preparedPath, const QString& databasePath, QString& error)
{
    // A failure uses up the prepared copy, so another attempt has to begin with PrepareRestore.
    return PutInPlace(preparedPath, databasePath, "restore", error);
}
