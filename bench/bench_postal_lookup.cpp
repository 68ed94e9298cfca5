// 1,000 addresses resolved to their customer-barcode data against a dictionary of 120,000
// list rows that lxpostal's builder makes from a generated list, against the same SQLite
// statements, with the same parameters, replayed directly on the engine. The lookup should
// cost at most twice the replay.
#include "PostalListBuilder.h"
#include "barcode/PostalLookup.h"
#include "barcode/ZipDictionary.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Each municipality yields 56 rows: one without a town, 50 for the towns and 5 more for the towns
// with two rows. All 47 x 50 of them would make 131,600, so the row limit ends the list first.
constexpr int kPrefectures = 47;
constexpr int kMunicipalities = 50;
constexpr int kTowns = 50;
// The list stops here, within one row.
constexpr int kListRows = 120000;
constexpr int kAddresses = 1000;

// Katakana without the ones the address rules read as markers.
const QString kSyllables =
    QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネハヒフヘホマミムメモヤユヨラリルレロワ");

// Writes the index as a number whose digits are syllables, lowest digit first: index 1 with two
// syllables gives イア plus the suffix. Names stay distinct while the index fits the number of
// syllables, and four are enough for the largest town index, 117,499.
QString GeneratedName(int index, int syllables, QChar suffix)
{
    QString name;
    for (int i = 0; i < syllables; ++i) {
        name += kSyllables[index % kSyllables.size()];
        index /= int(kSyllables.size());
    }
    return name + suffix;
}

QString FullWidth(int number)
{
    QString text = QString::number(number);
    for (QChar& ch : text)
        ch = QChar(char16_t(ch.unicode() - u'0' + u'０'));
    return text;
}

// Holds the built dictionary and the addresses to look up. The constructor writes the list as CSV,
// has the builder turn it into the dictionary, and then picks addresses from the towns it listed.
struct PostalBench {
    QTemporaryDir dir;
    QString dictionary;
    std::vector<QString> addresses;
    int rows = 0;

    PostalBench()
    {
        QString list;
        int code = 1000000;
        std::vector<QString> towns;
        const auto row = [&](const QString& pref, const QString& muni, const QString& town) {
            // The first arg call puts in the code and raises it, so no two rows share one; the
            // second fills the three names in a single pass.
            list += QStringLiteral("00000,\"000  \",\"%1\",\"ｶﾅ\",\"ｶﾅ\",\"ｶﾅ\",\"%2\",\"%3\",\"%4\",0,0,0,0,0,0\r\n")
                        .arg(code++)
                        .arg(pref, muni, town);
            ++rows;
        };
        for (int p = 0; p < kPrefectures; ++p) {
            const QString pref = GeneratedName(p, 2, u'県');
            for (int m = 0; m < kMunicipalities && rows < kListRows; ++m) {
                const QString muni = GeneratedName(p * kMunicipalities + m, 3, u'市');
                row(pref, muni, QStringLiteral("以下に掲載がない場合"));
                for (int t = 0; t < kTowns && rows < kListRows; ++t) {
                    // The index counts on across municipalities and prefectures, so no town name
                    // occurs twice.
                    const QString town = GeneratedName((p * kMunicipalities + m) * kTowns + t, 4, u'町');
                    // Every tenth town area has two notes of 番地 ranges instead of one row.
                    if (t % 10 == 0) {
                        row(pref, muni, town + QStringLiteral("（１～５０番地）"));
                        row(pref, muni, town + QStringLiteral("（その他）"));
                    } else {
                        row(pref, muni, town);
                    }
                    // Stored without the note in brackets and just once for a town with two rows,
                    // since an address carries the bare town name.
                    towns.push_back(pref + muni + town);
                }
            }
        }
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(list.toUtf8());
        // Closing flushes the list to disk before the builder opens it by path.
        file.close();
        dictionary = dir.filePath(QStringLiteral("zonvek.dic"));
        QString error;
        if (!CPostalListBuilder::Build(path, dictionary, error))
            std::fprintf(stderr, "build failed: %s\n", qPrintable(error));

        // The fixed seed, with plain remainders instead of library distributions, gives the same
        // addresses with any standard library.
        std::mt19937 random(122);
        for (int i = 0; i < kAddresses; ++i) {
            const QString& town = towns[random() % towns.size()];
            // Blocks run from 1 to 80, so in a town with two rows some fall in the 1 to 50 note
            // and others in the remainder.
            const int block = int(random() % 80) + 1;
            // Every third address, 334 in all, ends in 番地; the others have the short form of
            // block, dash and number.
            addresses.push_back(i % 3 == 0 ? town + FullWidth(block) + QStringLiteral("番地")
                                           : town + FullWidth(block) + u'－' + FullWidth(int(random() % 30) + 1));
        }
    }
};

PostalBench& Bench()
{
    static PostalBench bench;
    return bench;
}

void ResolveAll(CPostalLookup& lookup, const std::vector<QString>& addresses, int& resolved)
{
    // Reset on each pass, so the counter reports the hits of one pass, not of all iterations.
    resolved = 0;
    for (const QString& address : addresses) {
        QString code;
        int consumed = 0;
        QString data;
        resolved += lookup.ResolveAddress(address, code, consumed, data) ? 1 : 0;
        benchmark::DoNotOptimize(data);
    }
}

// Opens the dictionary and resolves every address once, so that what the lookup keeps
// between builds is in place.
bool OpenWarm(CPostalLookup& lookup, benchmark::State& state, int& resolved)
{
    PostalBench& bench = Bench();
    if (!lookup.Open(bench.dictionary)) {
        state.SkipWithError("no dictionary");
        return false;
    }
    // This pass is not timed, as both callers finish it before their measured loops start.
    ResolveAll(lookup, bench.addresses, resolved);
    return true;
}

void BM_ResolveAddresses(benchmark::State& state)
{
    PostalBench& bench = Bench();
    CPostalLookup lookup;
    int resolved = 0;
    if (!OpenWarm(lookup, state, resolved))
        return;
    for (auto _ : state)
        ResolveAll(lookup, bench.addresses, resolved);
    state.counters["rows"] = bench.rows;
    state.counters["resolved"] = resolved;
}
BENCHMARK(BM_ResolveAddresses)->Unit(benchmark::kMillisecond);

void BM_ReplayStatementsRaw(benchmark::State& state)
{
    PostalBench& bench = Bench();
    std::vector<CZipDictionary::Run> runs;
    {
        // The lookup lives in this block alone, so it is gone before the raw connection opens,
        // while the recorded runs stay.
        CPostalLookup lookup;
        int resolved = 0;
        if (!OpenWarm(lookup, state, resolved))
            return;
        // Set after the warm pass, so the recording holds just the statements that a warmed-up
        // lookup still sends.
        lookup.Block()->dictionary->SetRunObserver([&](const CZipDictionary::Run& run) { runs.push_back(run); });
        ResolveAll(lookup, bench.addresses, resolved);
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench.dictionary.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Starts out as null pointers, which sqlite3_finalize accepts, so a statement that was never
    // prepared does no harm at the end.
    std::array<sqlite3_stmt*, CZipDictionary::kStatementCount> statements{};
    for (int s = 0; s < CZipDictionary::kStatementCount; ++s) {
        const QString sql = CZipDictionary::StatementText(CZipDictionary::Statement(s));
        // SQLite wants the length in bytes, two for each UTF-16 unit.
        sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &statements[size_t(s)],
                             nullptr);
    }
    const auto bindText = [](sqlite3_stmt* st, int index, const QString& text) {
        // A null pointer would bind SQL NULL, which equals nothing in a comparison, so a null
        // string is bound as empty text. SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text16(st, index, text.isNull() ? static_cast<const void*>(u"") : text.utf16(),
                            int(text.size() * 2), SQLITE_TRANSIENT);
    };
    int64_t rowsRead = 0;
    for (auto _ : state) {
        for (const CZipDictionary::Run& run : runs) {
            sqlite3_stmt* st = statements[size_t(run.statement)];
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            sqlite3_reset(st);
            switch (run.statement) {
            case CZipDictionary::kChildren:
            case CZipDictionary::kById: sqlite3_bind_int64(st, 1, run.number); break;
            case CZipDictionary::kNamed:
            case CZipDictionary::kNamedUnder:
                sqlite3_bind_int64(st, 1, run.number);
                bindText(st, 2, run.first);
                bindText(st, 3, run.second);
                break;
            case CZipDictionary::kByCode:
                bindText(st, 1, run.first);
                bindText(st, 2, run.second);
                break;
            default: break;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Reads the columns of each row, numbers here and the texts 3 and 6 below, so that
                // the replay also pays for fetching the values.
                for (int c : {0, 1, 2, 4, 5})
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                benchmark::DoNotOptimize(sqlite3_column_text16(st, 3));
                benchmark::DoNotOptimize(sqlite3_column_text16(st, 6));
                ++rowsRead;
            }
        }
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["statements"] = double(runs.size());
    // rowsRead adds up over all iterations, so it is divided to give the rows of one pass; the
    // statement count is per pass already.
    state.counters["rows read"] = double(rowsRead) / double(state.iterations());
}
BENCHMARK(BM_ReplayStatementsRaw)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, so it may appear just once in the linked program.
BENCHMARK_MAIN();
