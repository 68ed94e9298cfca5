// Opening a CSV of 100,000 contacts with 28 columns through the data-source connection
// (decode, split, guess types, load the snapshot), against SQLite's own bulk insert of the
// same rows already split (prepared INSERT, one transaction) into a memory database.
#include "database/DBCtl.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxCsvReader.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Generates the contacts once and keeps them both as a CSV file and as rows already split, in one
// object that the benchmarks share and fetch before their loops. One benchmark opens the file
// through CDBCtl, one decodes and splits bytes already in memory, and one binds the split rows to
// a prepared INSERT.
constexpr int kRows = 100000;
constexpr int kColumns = 28;

struct ContactCsv {
    QTemporaryDir dir;
    QString path;
    std::vector<QStringList> rows;

    ContactCsv()
    {
        path = dir.filePath(QStringLiteral("contacts.csv"));
        QByteArray text;
        for (int c = 0; c < kColumns; ++c)
            text += (c ? "," : "") + QByteArray("Field") + QByteArray::number(c);
        text += "\r\n";
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c)
                    text += ',';
                // Four kinds of field repeat across the columns. In row 5, column 0 is Name 35,
                // column 1 is 010005 with its leading zero, column 2 is 7, and column 3 is "Street
                // 5, ""Flat"" 3", whose comma must not split the field.
                switch (c % 4) {
                case 0: text += "Name " + QByteArray::number(r * 7 + c); break;
                case 1: text += "0" + QByteArray::number(10000 + r % 9000); break;
                case 2: text += QByteArray::number(r + c); break;
                default: text += "\"Street " + QByteArray::number(r) + ", \"\"Flat\"\" " + QByteArray::number(c) + "\""; break;
                }
            }
            text += "\r\n";
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        LxCsvReader reader;
        reader.Parse(LxCsvReader::Decode(text));
        rows = reader.Rows();
    }
};

ContactCsv& Csv()
{
    static ContactCsv csv;
    return csv;
}

void BM_OpenCsv(benchmark::State& state)
{
    ContactCsv& csv = Csv();
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    for (auto _ : state) {
        // A new control per pass makes each one open the file afresh; its destruction is timed
        // too.
        CDBCtl ctl(nullptr);
        if (!ctl.Open(csv.path, QStringLiteral("contacts.csv"), QStringLiteral("csv"), TRUE, TRUE))
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenCsv)->Unit(benchmark::kMillisecond);

// The reader's share of the open: decoding and splitting the file's bytes.
void BM_ParseCsv(benchmark::State& state)
{
    ContactCsv& csv = Csv();
    QFile f(csv.path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state) {
        LxCsvReader reader;
        reader.Parse(LxCsvReader::Decode(bytes));
        // Uses the result so that the compiler cannot drop the parse as dead work.
        benchmark::DoNotOptimize(reader.Rows().size());
    }
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

void BM_SqliteBulkInsert(benchmark::State& state)
{
    ContactCsv& csv = Csv();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        QByteArray create = "CREATE TABLE t (";
        QByteArray marks;
        for (int c = 0; c < kColumns; ++c) {
            create += (c ? ",F" : "F") + QByteArray::number(c) + " TEXT";
            marks += c ? ",?" : "?";
        }
        sqlite3_exec(db, create + ")", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (" + marks + ")", -1, &st, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Row 0 holds the header names, so the data starts at 1.
        for (size_t r = 1; r < csv.rows.size(); ++r) {
            // SQLITE_STATIC makes SQLite read the strings in place, which works because csv.rows
            // outlives the statement and is not changed here. Lengths are in bytes, two per UTF-16
            // unit: Name 35 passes 14.
            for (int c = 0; c < kColumns; ++c)
                sqlite3_bind_text16(st, c + 1, csv.rows[r][c].utf16(), int(csv.rows[r][c].size() * 2), SQLITE_STATIC);
            sqlite3_step(st);
            // Without the reset, binding the next row's values would fail.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SqliteBulkInsert)->Unit(benchmark::kMillisecond);

}  // namespace
