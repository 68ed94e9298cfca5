// Backup and restore of a contact database of 50,000 contacts with photos through the
// address-book document, in MB/s of the database file, against copying the file with
// plain read and write and one fsync.
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The total over all the books: each book gets this number divided by the count of books, rounded
// down.
constexpr int kContacts = 50000;
constexpr int kPhotoBytes = 600;

struct Owner : CDBCtlOwner {
    QString GetCurrentTable() const override { return QStringLiteral("Personal"); }
};

struct Database {
    QTemporaryDir dir;
    QString path;
    double megabytes = 0;

    Database()
    {
        path = dir.filePath(QStringLiteral("LxCardeno2057.idx"));
        QStringList books;
        GetBookNames(books);
        {
            // The block ends the control before SQLite opens the same file directly. The owner is
            // declared first, so it outlives the control that points to it.
            Owner owner;
            CDBCtl maker(&owner);
            CreateContactBooks(maker, path);
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // One transaction for all the books: without it each insert would commit, and sync, on its
        // own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QString& book : books) {
            // A table name cannot be bound as a parameter, so the book goes into the text in
            // quotes. randomblob gives each row different photo bytes.
            const QString sql = QStringLiteral("INSERT INTO \"%1\" (\"First Name\", \"Last Name\", City, Phone, Image, "
                                               "ImageExt, Temporary) VALUES (?, ?, 'Leeds', ?, randomblob(%2), 0, 0)")
                                    .arg(book)
                                    .arg(kPhotoBytes);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
            for (int i = 0; i < kContacts / int(books.size()); ++i) {
                const QByteArray first = "Given " + QByteArray::number(i);
                // Spreads the last names out of insertion order: i = 1 gives 7919, i = 7 gives
                // 55433 % 50000 = 5433. 7919 shares no factor with 50,000, so no number repeats
                // within a book, and the largest product, about 396 million, fits an int.
                const QByteArray last = "Family " + QByteArray::number(i * 7919 % kContacts);
                const QByteArray phone = "0113 " + QByteArray::number(100000 + i);
                // SQLITE_TRANSIENT has SQLite copy the text, since these arrays die at the end of
                // each pass.
                sqlite3_bind_text(st, 1, first.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, phone.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            // Must come before sqlite3_close, which refuses to close a connection that still has
            // statements.
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Read after the commit and the close, so that the size covers all the rows.
        megabytes = double(QFileInfo(path).size()) / 1e6;
    }
};

Database& TheDatabase()
{
    // Built on the first call, which each benchmark makes before its timed loop, so filling the
    // database is never measured. All the benchmarks share it, and its directory is removed at
    // exit.
    static Database database;
    return database;
}

void Rate(benchmark::State& state)
{
    // kIsRate divides the total by the elapsed time: 40 MB over 10 iterations in 2 s shows as 200.
    // Call it after the loop, when the iteration count is complete.
    state.counters["MB/s"] = benchmark::Counter(TheDatabase().megabytes * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["MB"] = TheDatabase().megabytes;
}

// The document open on the Business book of the database, as the program has it.
bool OpenDocument(CDBDocEx& doc)
{
    GetContactColumnNames(doc.m_lstColumns);
    doc.OpenFile(TheDatabase().path, FALSE);
    doc.SetTable(QStringLiteral("Business"));
    return doc.Requery();
}

void BM_Backup(benchmark::State& state)
{
    CDBDocEx doc;
    if (!OpenDocument(doc))
        state.SkipWithError("no book");
    const QString target = TheDatabase().dir.filePath(QStringLiteral("backup.lxb"));
    for (auto _ : state) {
        if (!doc.BackupTo(target))
            state.SkipWithError("backup failed");
    }
    Rate(state);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State& state)
{
    CDBDocEx doc;
    if (!OpenDocument(doc))
        state.SkipWithError("no book");
    const QString backup = TheDatabase().dir.filePath(QStringLiteral("restore.lxb"));
    // Taken outside the timed loop and under its own name, so the restore does not depend on
    // BM_Backup having run.
    if (!doc.BackupTo(backup))
        state.SkipWithError("backup failed");
    for (auto _ : state) {
        if (!doc.RestoreFrom(backup))
            state.SkipWithError("restore failed");
    }
    Rate(state);
}
// Wall-clock time, because waiting for the disk uses no processor time.
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the file system gives: read, write and fsync the same bytes.
void BM_PlainCopy(benchmark::State& state)
{
    const QByteArray from = QFile::encodeName(TheDatabase().path);
    const QByteArray to = QFile::encodeName(TheDatabase().dir.filePath(QStringLiteral("plain.copy")));
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int in = ::open(from.constData(), O_RDONLY);
        // O_TRUNC empties the copy of the previous iteration, so each one writes the full length
        // again.
        const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t n = 0;
        while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
            // Writes n bytes and not the buffer's size, since the last block is usually shorter
            // than 1 MiB.
            if (::write(out, buffer.data(), size_t(n)) != n)
                state.SkipWithError("write failed");
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
    }
    Rate(state);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
