// Steps of the contact grid's searches on a book of 100,000 contacts in an SQLite file:
// a LIKE search that finds nothing (against SQLite's own LIKE over the same column), the
// "other" index tab's scan to the end, and a contains find to the end. Each step must stay
// within the grid's budget of 50 ms.
#include "ContactBookFile.h"
#include "database/DBCtl.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxVariant.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;

ContactBookFile& TheBook()
{
    static ContactBookFile book(kRows);
    return book;
}

// The book opened as the address book opens it: the contact query over its columns.
struct OpenBook {
    CDBCtl ctl{nullptr};
    OpenBook()
    {
        LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
        ContactBookFile& book = TheBook();
        ctl.Open(book.path, QStringLiteral("book.idx"), QStringLiteral("idx"), TRUE, FALSE);
        ctl.OpenContactQuery(QStringLiteral("Personal"), {QStringLiteral("Name"), QStringLiteral("City"),
                                                          QStringLiteral("Phone"), QStringLiteral("Member")},
                             QStringLiteral("Name"), -1, {}, 0, {}, 0, {});
    }
};

void BM_FindLikeByNameNothing(benchmark::State& state)
{
    OpenBook book;
    for (auto _ : state) {
        book.ctl.MoveFirst();
        if (book.ctl.FindLikeByName(QStringLiteral("Name"), QStringLiteral("zzz%")))
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindLikeByNameNothing)->Unit(benchmark::kMillisecond);

void BM_SqliteLikeNothing(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(TheBook().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM Personal WHERE Name LIKE 'zzz%'", -1, &st, nullptr);
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteLikeNothing)->Unit(benchmark::kMillisecond);

void BM_FindWithoutPrefixToEnd(benchmark::State& state)
{
    OpenBook book;
    for (auto _ : state) {
        book.ctl.MoveFirst();
        if (book.ctl.FindWithoutPrefix(QStringLiteral("Name"), {QStringLiteral("n"), QStringLiteral("a")}))
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindWithoutPrefixToEnd)->Unit(benchmark::kMillisecond);

void BM_FindNextContainsToEnd(benchmark::State& state)
{
    OpenBook book;
    const std::vector<int32_t> fields = {0, 1, 2};
    for (auto _ : state) {
        LxVariant mark;
        int cursor = -1;
        if (book.ctl.FindNext(mark, QStringLiteral("qqq"), fields, cursor, FALSE, FALSE, 1, kRows, nullptr, nullptr, 0,
                              LxVariant()))
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindNextContainsToEnd)->Unit(benchmark::kMillisecond);

}  // namespace
