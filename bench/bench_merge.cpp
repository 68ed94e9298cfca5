// A merged print job of 1,000 records through the merge link: begin the range, read the
// texts of a five-field layout (one of them joined from three columns) for each record, move
// on. Budget 75 ms, a twentieth of the 1.5 s that printing 1,000 merged labels may take.
// Against it, the same values read straight from SQLite.
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "platform/LxMessageBox.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 1000;

struct Book {
    QTemporaryDir dir;
    QString path;

    Book()
    {
        path = dir.filePath(QStringLiteral("book.idx"));
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // BEGIN at the end puts the 1,000 inserts into one transaction, closed by the COMMIT
        // below. Without it SQLite would commit every row separately, which makes the set-up far
        // slower.
        sqlite3_exec(db,
                     "CREATE TABLE Personal (First VARWCHAR(50), Middle VARWCHAR(50), Last VARWCHAR(50), "
                     "Company VARWCHAR(80), Street VARWCHAR(80), City VARWCHAR(50), Zip VARWCHAR(10)); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Personal VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int r = 0; r < kRows; ++r) {
            // The middle name is "M." in every third row, 334 in all, and empty text in the
            // others. Since 7 and 1,000 share no factor, r * 7 % kRows gives each last-name number
            // once but out of order: row 142 gets 994 and row 143 gets 1.
            const QByteArray values[7] = {"First " + QByteArray::number(r),
                                          r % 3 ? QByteArray() : "M.",
                                          "Last " + QByteArray::number(r * 7 % kRows),
                                          "Company " + QByteArray::number(r % 40),
                                          QByteArray::number(r + 1) + " High Street",
                                          "City " + QByteArray::number(r % 50),
                                          "Z" + QByteArray::number(10000 + r)};
            // SQLite numbers parameters from 1, hence c + 1. SQLITE_TRANSIENT makes it take its
            // own copy of each text, so nothing depends on how long the values array lives.
            for (int c = 0; c < 7; ++c)
                sqlite3_bind_text(insert, c + 1, values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// Built on the first call and then shared, so both benchmarks read the same file and neither times
// its creation.
Book& TheBook()
{
    static Book book;
    return book;
}

// A link opened on the book, with the layout's five fields.
struct Layout {
    CDBMerge link;
    std::vector<LxMergeField*> fields;

    Layout()
    {
        // Answers every message with OK, so that a message box cannot stop the run to wait for a
        // user.
        LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
        const QString path = TheBook().path;
        CDBMergeList list;
        list.databasePath = path;
        list.mergeTable = QStringLiteral("Personal");
        list.document = new CDBDoc;
        link.SetMergeList(list);
        link.OpenDatabase(&path, TRUE);
        // The same text defines the joint and names the merge field that shows it, so both must
        // use this one string. AttachJoinedFields comes after the two have been added, when there
        // is something to connect.
        const QString name = QStringLiteral("[First] [Middle] [Last]");
        link.GetJoint().Append(std::make_unique<CDBJointCtl>(path, list.mergeTable, QString()))->AddField(name, 1, 1);
        CDBMergeField joined;
        joined.joined = 1;
        joined.fieldName = name;
        fields.push_back(link.AddMergeField(&joined));
        link.AttachJoinedFields();
        for (const char* column : {"Company", "Street", "City", "Zip"}) {
            CDBMergeField plain;
            plain.fieldName = QString::fromLatin1(column);
            // What is kept is the pointer AddMergeField returns, not the address of the local,
            // which is gone at the end of each pass.
            fields.push_back(link.AddMergeField(&plain));
        }
    }
    // Deletes the document the constructor created with new. This body runs before the members are
    // destroyed, so link still exists when it is asked for the document.
    ~Layout() { delete link.GetDocument(); }
};

void BM_MergeRange1000(benchmark::State& state)
{
    Layout layout;
    const _PRINT_RECORD_RANGE all{3, 0, 0, 1};
    size_t characters = 0;
    for (auto _ : state) {
        int records = 0;
        if (!layout.link.BeginPrintRange(all) || !layout.link.MoveToRangeStart())
            state.SkipWithError("no range");
        // MoveToRangeStart already stands on the first record, so its texts are read before the
        // first move; testing MoveNextInRange at the top would skip that record.
        do {
            for (LxMergeField* field : layout.fields)
                characters += size_t(layout.link.GetMergeFieldText(field, 0).size());
            ++records;
        } while (layout.link.MoveNextInRange());
        layout.link.EndPrintRange();
        // Guards the timing: a range that ended early would otherwise look like a fast one.
        if (records != kRows)
            state.SkipWithError("wrong record count");
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_MergeRange1000)->Unit(benchmark::kMillisecond);

void BM_SqliteValues1000(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(TheBook().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once, outside the timed loop, while the merge benchmark begins and ends its range
    // in every pass. The three name columns are read one by one and not joined, so seven values a
    // row stand against five fields.
    sqlite3_prepare_v2(db, "SELECT First, Middle, Last, Company, Street, City, Zip FROM Personal", -1, &st, nullptr);
    size_t characters = 0;
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 7; ++c) {
                // The text is fetched before its byte count is asked for, because fetching may
                // convert the value and so change its length. Making a QString keeps the
                // conversion from UTF-8 in the comparison.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                characters += size_t(QString::fromUtf8(text, sqlite3_column_bytes(st, c)).size());
            }
        }
        // Rewinds the finished statement so that the next pass starts again at the first row.
        sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(characters);
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteValues1000)->Unit(benchmark::kMillisecond);

}  // namespace
