// The contact grid's steps over a 100,000-row contact table: re-sort by a text column,
// re-filter with a Like prefix, and jump to a position and read a screen of 40 rows. Each
// has a twin that lets SQLite do the same ORDER BY or WHERE with its built-in NOCASE
// collation and LIKE, for comparison. The re-sort and re-filter also run after a change
// committed by another connection, where nothing the layer kept can be reused.
#include "RawCollatedSort.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxRecordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct ContactFile {
    QTemporaryDir dir;
    QString path;

    ContactFile()
    {
        path = dir.filePath(QStringLiteral("contacts.db"));
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Contacts (\"INDEX\" INTEGER PRIMARY KEY, Name VARWCHAR(50), Company VARWCHAR(50), "
                     "City VARWCHAR(50), Phone VARWCHAR(30), Mail VARWCHAR(80), Born DATETIME, Printed INTEGER, "
                     "Temporary INTEGER)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Contacts VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, 0)", -1, &st, nullptr);
        const char* first[] = {"Anna", "ben", "Carla", "David", "Emma", "frank", "Greta", "Hugo", "Ines", "Jonas",
                               "Karin", "Lars", "Mona", "Nils", "Olga", "Paul"};
        const char* last[] = {"Smith", "Baker", "adams", "Clark", "Evans", "Fischer", "garcia", "Hughes", "Ito",
                              "Jensen", "Klein", "Lopez", "Meyer", "Novak", "Olsen", "Petit", "Quinn", "Rossi",
                              "Sato", "Tanaka", "\xC3\x96" "berg", "\xC3\x87" "elik", "\xE7\x94\xB0\xE4\xB8\xAD"};
        const char* cities[] = {"London", "Paris", "Lyon", "Berlin", "Osaka", "Oslo", "Rome", "Madrid"};
        std::mt19937 random(7);
        for (int i = 0; i < kRows; ++i) {
            const std::string name = std::string(last[random() % std::size(last)]) + ", " +
                                     first[random() % std::size(first)] + " " + std::to_string(random() % 1000);
            const std::string company = "Company " + std::to_string(random() % 5000);
            const std::string mail = "user" + std::to_string(i) + "@example.org";
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, company.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, cities[random() % std::size(cities)], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, std::to_string(1000000 + random() % 9000000).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, mail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 6, 20000.0 + double(random() % 20000));
            sqlite3_bind_int(st, 7, int(random() % 3));
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

const ContactFile& File()
{
    static const ContactFile file;
    return file;
}

// SQLite's own connection, with the page cache the layer gives its connections.
sqlite3* OpenPlain()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(File().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    return db;
}

// The rowids SQLite gives for a query, collected as the keyset collects its own.
size_t SqliteRowids(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<int64_t> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return rows.size();
}

// A change committed by another connection: the layer may reuse the rows of a query it ran
// on unchanged data, and the runs with this step measure the whole re-sort or re-filter.
void ChangeData(benchmark::State& state)
{
    static sqlite3* other = [] {
        sqlite3* db = nullptr;
        sqlite3_open(File().path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        return db;
    }();
    static int count = 0;
    const std::string sql = "UPDATE Contacts SET Phone = '" + std::to_string(++count) + "' WHERE rowid = 1";
    state.PauseTiming();
    if (sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError("the change failed");
    state.ResumeTiming();
}

// Arg: 1 commits a change before each re-sort.
void BM_ResortByText(benchmark::State& state)
{
    LxDbConnection c;
    c.Open(File().path);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Contacts]"), c);
    bool down = false;
    for (auto _ : state) {
        if (state.range(0))
            ChangeData(state);
        rs.SetSort(down ? QStringLiteral("[Name] DESC") : QStringLiteral("[Name] ASC"));
        down = !down;
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_ResortByText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteOrderByNocase(benchmark::State& state)
{
    sqlite3* db = OpenPlain();
    bool down = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SqliteRowids(db, down ? "SELECT rowid FROM Contacts ORDER BY Name COLLATE NOCASE DESC"
                                                       : "SELECT rowid FROM Contacts ORDER BY Name COLLATE NOCASE ASC"));
        down = !down;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteOrderByNocase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The re-sort's floor after a change: the sort column read again and sorted with the collator.
void BM_RawCollatedResort(benchmark::State& state)
{
    sqlite3* db = OpenPlain();
    const LxTextCollator collator;
    bool down = false;
    for (auto _ : state) {
        ChangeData(state);
        benchmark::DoNotOptimize(RawCollatedSort(db, "SELECT rowid, Name FROM Contacts", collator, down).size());
        down = !down;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawCollatedResort)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: kept sorted; 1 commits a change before each re-filter.
void BM_RefilterLikePrefix(benchmark::State& state)
{
    LxDbConnection c;
    c.Open(File().path);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Contacts]"), c);
    if (state.range(0))
        rs.SetSort(QStringLiteral("[Name] ASC"));
    bool other = false;
    for (auto _ : state) {
        if (state.range(1))
            ChangeData(state);
        rs.SetFilter(other ? QStringLiteral("[Name] LIKE 'ba%'") : QStringLiteral("[Name] LIKE 'sm%'"));
        other = !other;
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_RefilterLikePrefix)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SqliteLikePrefix(benchmark::State& state)
{
    sqlite3* db = OpenPlain();
    bool other = false;
    for (auto _ : state) {
        if (state.range(0))
            benchmark::DoNotOptimize(SqliteRowids(db, other ? "SELECT rowid FROM Contacts WHERE Name LIKE 'ba%' ORDER BY Name COLLATE NOCASE"
                                                            : "SELECT rowid FROM Contacts WHERE Name LIKE 'sm%' ORDER BY Name COLLATE NOCASE"));
        else
            benchmark::DoNotOptimize(SqliteRowids(db, other ? "SELECT rowid FROM Contacts WHERE Name LIKE 'ba%'"
                                                            : "SELECT rowid FROM Contacts WHERE Name LIKE 'sm%'"));
        other = !other;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteLikePrefix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JumpAndRead40(benchmark::State& state)
{
    LxDbConnection c;
    c.Open(File().path);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Contacts]"), c);
    rs.SetSort(QStringLiteral("[Name] ASC"));
    std::mt19937 random(3);
    const int fields = rs.FieldCount();
    for (auto _ : state) {
        rs.SetAbsolutePosition(1 + int(random() % (kRows - 40)));
        for (int row = 0; row < 40; ++row) {
            for (int f = 0; f < fields; ++f)
                benchmark::DoNotOptimize(rs.Field(f).Value());
            rs.MoveNext();
        }
    }
}
BENCHMARK(BM_JumpAndRead40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteOffsetRead40(benchmark::State& state)
{
    sqlite3* db = OpenPlain();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Contacts ORDER BY Name COLLATE NOCASE LIMIT 40 OFFSET ?", -1, &st, nullptr);
    std::mt19937 random(3);
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, int(random() % (kRows - 40)));
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < sqlite3_column_count(st); ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(st, f));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteOffsetRead40)->Unit(benchmark::kMillisecond)->UseRealTime();

// Deleting 1,000 marked rows the way the grid does it: positions become bookmarks, then one
// transaction deletes row after row by bookmark. Rolled back so every run starts alike.
void BM_DeleteMarkedRows(benchmark::State& state)
{
    LxDbConnection c;
    c.SetMode(adModeReadWrite);
    c.Open(File().path);
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [Contacts]"), c, adOpenKeyset, adLockOptimistic);
    rs.SetSort(QStringLiteral("[Name] ASC"));
    std::vector<LxVariant> marks;
    for (int position = 1; position <= kRows; position += kRows / 1000) {
        rs.SetAbsolutePosition(position);
        marks.push_back(rs.Bookmark());
    }
    for (auto _ : state) {
        c.BeginTrans();
        for (const LxVariant& mark : marks) {
            rs.SetBookmark(mark);
            rs.Delete();
        }
        c.RollbackTrans();
    }
}
BENCHMARK(BM_DeleteMarkedRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
