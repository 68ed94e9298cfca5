// Backing up and restoring the contact database so that a crash, a full disk or a bad file
// never leaves either file half written: the database path and the backup path hold the old
// or the new complete file at every instant.
//
// A copy is always made into a temporary file in the destination's folder through SQLite's
// online backup API (committed data only), checked with quick_check, flushed to disk and
// then renamed over the destination, after which the folder is flushed too. A temporary file
// that a crash left behind is removed by the next backup or restore.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CDBDocEx;

class CContactBackup {
public:
    // What a chosen backup file is. Bad: not a contact database of this language (another
    // program's file, another language's database, a damaged or truncated one).
    enum class Kind { Bad, Sqlite, Jet };

    // Called at every step boundary and after every chunk of a copy, with the step's name.
    // Tests install one to stop a process at a known point; there is none otherwise.
    using StepHook = std::function<void(const char* step)>;
    static StepHook SetStepHook(StepHook hook);

    // Copies the committed contents of the database file into `target`. False with the
    // reason when any step fails; `target` is then as it was.
    static bool Backup(const QString& databasePath, const QString& target, QString& error);

    // Opens the file as the contact database is opened (a journal a crash left beside a
    // writable file is rolled back first; a write-protected file is only read): an SQLite file
    // must pass quick_check, and each of the five books (SQLite or Jet) must have exactly these
    // field names in this order.
    static Kind Check(const QString& path, const QStringList& fields);

    // Makes the checked copy of a backup beside the database (a Jet file is converted) and
    // answers its path; empty with the reason on failure, leaving nothing behind.
    static QString PrepareRestore(const QString& backupPath, Kind kind, const QString& databasePath,
                                  const QStringList& fields, QString& error);
    // Flushes the prepared copy and renames it over the database, then flushes the folder.
    // The database's connection must be closed. On failure the copy is removed.
    static bool CommitRestore(const QString& preparedPath, const QString& databasePath, QString& error);

    // The temporary files of a backup to `target` and of a restore into the database.
    static QString BackupTemporaryPath(const QString& target);
    static QString RestoreTemporaryPath(const QString& databasePath);
    // Removes a temporary file and its journal; true when none is left.
    static bool RemoveTemporary(const QString& path);
    // Removes what a crashed restore into the database, or a crashed backup to any folder,
    // left behind.
    static void RemoveLeftovers(const QString& databasePath);
    // The database has a journal or write-ahead log beside it (it was not closed cleanly).
    static bool HasJournal(const QString& databasePath);
    // Calls the hook, when there is one.
    static void Step(const char* step);

private:
    // Flushes the temporary file, renames it over the target and flushes the folder; the
    // steps are named after the operation. On failure the temporary file is removed.
    static bool PutInPlace(const QString& temporary, const QString& target, const char* operation, QString& error);
};
