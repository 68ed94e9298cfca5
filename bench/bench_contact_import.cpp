// The contact import: 100,000 generated contacts of a CSV file imported into a book of a
// contact database (target: under 2 s) and the memory it keeps afterwards (target: under
// 50 MB), against raw prepared SQLite inserts of the same rows into the same table in the same
// run; and reading 10,000 vCards.
#include "addressbook/ContactImport.h"
#include "addressbook/ContactValueTable.h"
#include "addressbook/VCardReader.h"
#include "database/DBCtl.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kContacts = 100000;
constexpr int kCards = 10000;

// The 24 text columns of a contact that a CSV file fills.
QStringList TextColumns()
{
    const QStringList names = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
    const QStringList types = LxResourceStrings::LoadStringList(CnStr::ColumnTypes, QLatin1Char(','));
    QStringList text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (types.value(i) == u"203")
            text << names[i];
    }
    return text;
}

// Row r's value of text column c.
QByteArray Value(int r, int c)
{
    return "v" + QByteArray::number(c) + " contact " + QByteArray::number(r);
}

struct CsvFile {
    QTemporaryDir dir;
    QString path;
    CsvFile()
    {
        path = dir.filePath(QStringLiteral("contacts.csv"));
        const QStringList columns = TextColumns();
        QByteArray csv = columns.join(u',').toUtf8() + "\r\n";
        for (int r = 0; r < kContacts; ++r) {
            for (int c = 0; c < columns.size(); ++c)
                csv += (c ? "," : "") + Value(r, c);
            csv += "\r\n";
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(csv);
    }
};

CsvFile& TheCsv()
{
    static CsvFile file;
    return file;
}

// A new, empty contact database with the book open as the address book opens it.
struct Book {
    QTemporaryDir dir;
    QString path;
    CDBCtl ctl{nullptr};
    Book()
    {
        path = dir.filePath(QStringLiteral("contacts.idx"));
        const QStringList names = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
        std::vector<int32_t> types;
        for (const QString& t : LxResourceStrings::LoadStringList(CnStr::ColumnTypes, QLatin1Char(',')))
            types.push_back(t.toInt());
        {
            CDBCtl maker(nullptr);
            maker.CreateDatabase(path, QStringLiteral("Personal"), names, types);
        }
        ctl.Open(path, QStringLiteral("contacts.idx"), QStringLiteral("idx"), TRUE, FALSE);
        ctl.OpenContactQuery(QStringLiteral("Personal"), names, {}, 0, {}, 0, {}, 0, {});
    }
};

void BM_ImportCsv100k(benchmark::State& state)
{
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    const CsvFile& csv = TheCsv();
    CContactImport::FieldMap map;
    for (const QString& c : TextColumns())
        map.insert(c, c);
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<Book>();
        state.ResumeTiming();
        CContactImport import(book->ctl);
        if (import.ImportCsv(map, csv.path, u',', TRUE) != kContacts + 1)
            state.SkipWithError("not imported");
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCsv100k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

// The resident memory of the process, in megabytes: its own (anonymous) pages, and the pages
// of files it maps (the database's, read through a mapping: the system's file cache, which it
// takes back as it needs).
struct Resident {
    double own = 0, mapped = 0;
};
Resident ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 3)
        return {};
    const double page = double(sysconf(_SC_PAGESIZE)) / (1 << 20);
    return {(fields[1].toDouble() - fields[2].toDouble()) * page, fields[2].toDouble() * page};
}

// What an import keeps of the memory it took: its own resident memory after it, less before it
// (target: under 50 MB); and, apart, the database's pages it mapped.
void BM_ImportCsvMemory(benchmark::State& state)
{
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    const CsvFile& csv = TheCsv();
    CContactImport::FieldMap map;
    for (const QString& c : TextColumns())
        map.insert(c, c);
    Resident kept;
    for (auto _ : state) {
        auto book = std::make_unique<Book>();
        const Resident before = ResidentMegabytes();
        CContactImport import(book->ctl);
        if (import.ImportCsv(map, csv.path, u',', TRUE) != kContacts + 1)
            state.SkipWithError("not imported");
        const Resident after = ResidentMegabytes();
        kept = {after.own - before.own, after.mapped - before.mapped};
        book.reset();
    }
    state.counters["kept_mb"] = kept.own;
    state.counters["mapped_mb"] = kept.mapped;
    state.counters["file_mb"] = double(QFileInfo(csv.path).size()) / (1 << 20);
}
BENCHMARK(BM_ImportCsvMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows (the same values and stamps) as bare prepared inserts in one transaction.
void BM_RawInsert100k(benchmark::State& state)
{
    const QStringList columns = TextColumns();
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral(
                               "INSERT INTO Personal (%1, \"Print Count\", \"Last Date\", Temporary) "
                               "VALUES (%2, 0, 46000.5, 1)")
                               .arg(quoted.join(u','), marks.join(u','))
                               .toUtf8();
    // The values are made before the clock runs: only the inserts are measured.
    std::vector<QByteArray> values;
    values.reserve(size_t(kContacts) * size_t(columns.size()));
    for (int r = 0; r < kContacts; ++r) {
        for (int c = 0; c < columns.size(); ++c)
            values.push_back(Value(r, c));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<Book>();
        book->ctl.Close();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(book->path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
        size_t at = 0;
        for (int r = 0; r < kContacts; ++r) {
            for (int c = 0; c < columns.size(); ++c, ++at)
                sqlite3_bind_text(insert, c + 1, values[at].constData(), int(values[at].size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawInsert100k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

void BM_ReadVCards10k(benchmark::State& state)
{
    QByteArray file;
    for (int i = 0; i < kCards; ++i) {
        const QByteArray n = QByteArray::number(i);
        file += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Last" + n + ";First" + n + ";;;\r\nFN:First" + n + " Last" + n +
                "\r\nORG:Acme " + n + ";Sales\r\nTITLE:Clerk\r\nTEL;TYPE=WORK,VOICE:+44 20 7946 " + n +
                "\r\nTEL;TYPE=CELL:+44 7700 900" + n + "\r\nEMAIL;TYPE=INTERNET,PREF:first" + n +
                "@example.com\r\nADR;TYPE=WORK:;;" + n +
                " High Street;London;;SW1A 1AA;UK\r\n"
                "NOTE:A note that runs over the line length and is therefore folded onto a second\r\n"
                " line as writers do.\r\nEND:VCARD\r\n";
    }
    for (auto _ : state) {
        CContactValueTable table;
        CVCardReader reader;
        if (reader.Read(file, table) != CVCardReader::Result::Ok || table.Count() != size_t(kCards))
            state.SkipWithError("not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}
BENCHMARK(BM_ReadVCards10k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
