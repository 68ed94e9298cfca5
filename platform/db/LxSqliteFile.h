// What the program asks of the SQLite engine outside its connections: the quick check of a
// file before it is opened, a stamp that tells whether a file changed since it was checked,
// a consistent copy of one file into another through the online backup, and the engine's
// version.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class LxSqliteFile {
public:
    // What the quick check found. Damaged: the engine calls the file no database or corrupt;
    // Unreadable: any other failure (locked, no permission, I/O).
    enum class Health { Sound, Damaged, Unreadable };

    // Opens the file (for writing when `writable`, so that a journal left by a crash is rolled
    // back first) and runs the quick check. reason: the first problem the check reports, or
    // the engine's message.
    static Health QuickCheck(const QString& path, bool writable, QString* reason = nullptr);

    // One state of a file, read without reading the file through: which file it is, its
    // size, its modification and change times, and the engine's change counter (header
    // bytes 24 to 27, zero in a shorter file), with the time the stamp was taken. Times are
    // nanoseconds since the epoch.
    struct Stamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modified = 0;
        int64_t changed = 0;
        uint32_t counter = 0;
        int64_t taken = 0;

        // True when the file is in the state the stamp records, whenever either was taken.
        bool SameState(const Stamp& other) const;
        // A write within the tick of the modification time leaves it as it was: the stamp
        // tells a change only when the file was last modified a while before it was taken.
        bool Settled() const;
        QByteArray ToBytes() const;
        // Nothing when the bytes are not a stamp's.
        static std::optional<Stamp> FromBytes(QByteArrayView bytes);
    };
    // Nothing when the file cannot be opened or its status read.
    static std::optional<Stamp> ReadStamp(const QString& path);
    // True when a journal or write-ahead log with contents lies beside the file: opening the
    // file may roll it back or replay it.
    static bool HasJournal(const QString& path);

    // Copies the committed contents of `source` into the new file `target` and checks the
    // copy; `chunk` is called after every part copied. False with the reason when a step
    // fails; a busy source is waited for a while first.
    static bool Copy(const QString& source, const QString& target, const std::function<void()>& chunk, QString& error);

    // The engine's version number as the program was built against it, and as it runs.
    static int BuiltVersion();
    static int RunningVersion();
};
