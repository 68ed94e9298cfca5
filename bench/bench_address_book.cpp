// Opening an address book of 100,000 contacts as start-up does (the merge link opens the
// contact database on the book, the document runs the contact query), then the row count and
// the first 50 rows of every column; against SQLite's own query of the same file in the same
// run (count, then the sorted query's first 50 rows). Target: under 1 s.
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBMergeEx.h"
#include "database/DBCtl.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxVariant.h"

#include "AddressBookBenchMain.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 100000;

// A contact database of its own: the profile's, made by a first start, copied and its
// Business book emptied, then the contacts written straight into Business. The other
// benchmarks of the program add contacts to the profile's database, in any order when they
// are interleaved.
QString MakeBook()
{
    CDBMergeEx link;
    link.OpenAddressBook(GetContactDatabasePath(), link.GetBookName());
    delete link.GetDocument();
    static QTemporaryDir folder;
    const QString path = folder.filePath(GetContactDatabaseFileName());
    sqlite3* db = nullptr;
    sqlite3_open(GetContactDatabasePath().toUtf8().constData(), &db);
    const QByteArray copy = "VACUUM INTO '" + path.toUtf8().replace("'", "''") + "'";
    sqlite3_exec(db, copy.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM Business", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Business (\"First Name\", \"Last Name\", Company, City, Phone, \"E-mail\", "
                       "\"Print Count\", Temporary) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int r = 0; r < kRows; ++r) {
        const QByteArray texts[] = {
            "First " + QByteArray::number(r % 977),   "Last " + QByteArray::number(r * 7919 % kRows),
            "Company " + QByteArray::number(r % 313), "City " + QByteArray::number(r % 500),
            "0" + QByteArray::number(100000 + r),     "p" + QByteArray::number(r) + "@example.org"};
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(insert, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, r % 5);
        sqlite3_bind_int(insert, 8, r % 1000 == 0 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

const QString& Book()
{
    static const QString path = MakeBook();
    return path;
}

void BM_OpenAddressBook(benchmark::State& state)
{
    const QString path = Book();
    for (auto _ : state) {
        CDBMergeEx link;
        link.OpenAddressBook(path, QStringLiteral("Business"));
        CDBDocEx* doc = link.GetAddressBookDocument();
        if (!doc) {
            state.SkipWithError("the book did not open");
            break;
        }
        CDBCtl* ctl = doc->GetCtl();
        if (ctl->GetRecordCount() != kRows)
            state.SkipWithError("wrong row count");
        const int fields = ctl->GetFieldCount();
        ctl->MoveFirst();
        for (int r = 0; r < 50 && !ctl->IsEOF(); ++r, ctl->MoveNext()) {
            for (int f = 0; f < fields; ++f) {
                LxVariant value;
                ctl->GetFieldValue(f, 0, value, FALSE);
                benchmark::DoNotOptimize(value);
            }
        }
        delete doc;
    }
}
BENCHMARK(BM_OpenAddressBook)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RawSqliteContactQuery(benchmark::State& state)
{
    RawContactQuery(state, Book(), QStringLiteral("Business"), kRows, 50);
}
BENCHMARK(BM_RawSqliteContactQuery)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
