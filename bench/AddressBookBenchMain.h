// The main of the address-book benchmarks: the settings and the contact database in folders of
// their own, the resource library from the program's folder, the application's registry
// profile, and every message answered with OK.
#pragma once

#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"

#include "addressbook/ContactDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QStringList>

#include <QTemporaryDir>

#include <functional>
#include <variant>
#include <vector>

// The baseline of the contact benchmarks: sqlite3 alone counts the book's rows and reads the
// first page of the contact query in its sort order.
inline void RawContactQuery(benchmark::State& state, const QString& file, const QString& book, int rows, int page)
{
    const QByteArray path = file.toUtf8();
    QStringList columns;
    GetContactColumnNames(columns);
    const QByteArray sql = ("SELECT \"" + columns.join(QStringLiteral("\",\"")) +
                            QStringLiteral("\",\"INDEX\",Temporary FROM %1 ORDER BY Temporary DESC, "
                                           "\"Last Name\" ASC, \"INDEX\" ASC").arg(book))
                               .toUtf8();
    const QByteArray count = QStringLiteral("SELECT count(*) FROM %1").arg(book).toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* counted = nullptr;
        sqlite3_prepare_v2(db, count.constData(), -1, &counted, nullptr);
        sqlite3_step(counted);
        if (sqlite3_column_int(counted, 0) != rows)
            state.SkipWithError("wrong row count");
        sqlite3_finalize(counted);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &read, nullptr);
        for (int r = 0; r < page && sqlite3_step(read) == SQLITE_ROW; ++r) {
            for (int f = 0; f < sqlite3_column_count(read); ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(read, f));
        }
        sqlite3_finalize(read);
        sqlite3_close(db);
    }
}

// What a benchmark's shared fixture must undo while the application still exists (its widgets,
// say), run after the last benchmark.
inline std::vector<std::function<void()>>& AddressBookTeardowns()
{
    static std::vector<std::function<void()>> teardowns;
    return teardowns;
}

// Runs the benchmarks; an Extra object (the framework's application, say) lives while they run.
template <class Application, class Extra = std::monostate>
int RunAddressBookBenchmarks(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    Application app(argc, argv);
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder())
        return 1;
    resources.Install();
    LxRegistry::ResetInstance();
    LxProfile::ResetInstance();
    LxProfile::Instance().SetRegistryKey(LxResourceStrings::LoadString(110));
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    [[maybe_unused]] Extra extra;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& teardown : AddressBookTeardowns())
        teardown();
    AddressBookTeardowns().clear();
    return 0;
}
