// What the program asks of the SQLite engine outside its connections: the quick check of a
// file before it is opened, a consistent copy of one file into another through the online
// backup, and the engine's version.
#pragma once

#include <QString>

#include <functional>

class LxSqliteFile {
public:
    // What the quick check found. Damaged: the engine calls the file no database or corrupt;
    // Unreadable: any other failure (locked, no permission, I/O).
    enum class Health { Sound, Damaged, Unreadable };

    // Opens the file (for writing when `writable`, so that a journal left by a crash is rolled
    // back first) and runs the quick check. reason: the first problem the check reports, or
    // the engine's message.
    static Health QuickCheck(const QString& path, bool writable, QString* reason = nullptr);

    // Copies the committed contents of `source` into the new file `target` and checks the
    // copy; `chunk` is called after every part copied. False with the reason when a step
    // fails; a busy source is waited for a while first.
    static bool Copy(const QString& source, const QString& target, const std::function<void()>& chunk, QString& error);

    // The engine's version number as the program was built against it, and as it runs.
    static int BuiltVersion();
    static int RunningVersion();
};
