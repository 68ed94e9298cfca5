#include "platform/db/LxKeyset.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxHugePages.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace {

// About the rows a table holds, from its largest row id (more where rows were deleted): the
// sort's arrays are sized once instead of growing through copies of themselves. Reserving
// only claims addresses; pages are taken as rows fill them.
size_t ExpectedRows(LxSqliteDatabase& db, const QString& source)
{
    constexpr int64_t kMostExpected = 1 << 22;
    LxSqliteStatement st(db.CheckedDb(), QStringLiteral("SELECT max(rowid) FROM ") + source);
    return st.Step() ? size_t(std::clamp<int64_t>(sqlite3_column_int64(st.Get(), 0), 0, kMostExpected)) : 0;
}

// One sort value of one row. Classes order as SQLite orders storage classes: null, number,
// text, blob; nulls therefore come first in ascending order. Text keeps its first 18 ranks
// (or 16 sort-key bytes) packed into two words, which decide most comparisons alone.
struct Cell {
    uint64_t p0 = 0;
    uint64_t p1 = 0;
    double number = 0;
    uint32_t offset = 0;   // of the text's bytes in the arena
    uint32_t length = 0;
    int32_t original = -1; // index of the original text, for text that is not ranked
    uint8_t cls = 0;
    bool ranked = false;   // printable ASCII compared through the rank table
};

// What the sort moves: the first key's class and packed words inline, the rest by row.
struct Entry {
    uint64_t p0 = 0;
    uint64_t p1 = 0;
    int64_t rowid = 0;
    uint32_t row = 0;
    uint8_t cls = 0;
    bool ranked = false;
};

// Doubles as unsigned words in the same order.
uint64_t OrderedBits(double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
}

constexpr uint32_t kPackedRanks = 18;
constexpr uint32_t kPackedBytes = 16;

void PackRanks(const LxTextCollator& c, const char* s, uint32_t n, Cell& cell)
{
    for (uint32_t i = 0; i < kPackedRanks; ++i) {
        const uint64_t r = i < n ? c.Rank(s[i]) : 0;
        if (i < 9)
            cell.p0 |= r << (7 * (8 - i));
        else
            cell.p1 |= r << (7 * (17 - i));
    }
}

void PackBytes(const char* s, uint32_t n, Cell& cell)
{
    for (uint32_t i = 0; i < kPackedBytes; ++i) {
        const uint64_t b = i < n ? uint8_t(s[i]) : 0;
        if (i < 8)
            cell.p0 |= b << (8 * (7 - i));
        else
            cell.p1 |= b << (8 * (15 - i));
    }
}

class Sorter {
public:
    // The arena and the original texts live on between builds: a re-sort then writes into
    // memory it already has instead of faulting in fresh pages.
    Sorter(const LxTextCollator& collator, std::string& arena, std::vector<QString>& originals)
        : m_collator(collator), m_arena(arena), m_originals(originals)
    {
        m_arena.clear();
        m_originals.clear();
    }

    void ReadCell(sqlite3_stmt* s, int col, bool textColumn, Cell& cell)
    {
        const int type = sqlite3_column_type(s, col);
        if (type == SQLITE_NULL)
            return;
        if (type == SQLITE_BLOB) {
            cell.cls = 3;
            Store(static_cast<const char*>(sqlite3_column_blob(s, col)), uint32_t(sqlite3_column_bytes(s, col)), cell);
            PackBytes(m_arena.data() + cell.offset, cell.length, cell);
            return;
        }
        if (!textColumn && type != SQLITE_TEXT) {
            cell.cls = 1;
            cell.number = sqlite3_column_double(s, col);
            cell.p0 = OrderedBits(cell.number);
            return;
        }
        cell.cls = 2;
        const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        const uint32_t n = uint32_t(sqlite3_column_bytes(s, col));
        if (m_collator.IsRanked(utf8, n)) {
            cell.ranked = true;
            Store(utf8, n, cell);
            PackRanks(m_collator, utf8, n, cell);
        } else {
            const QString text = QString::fromUtf8(utf8, qsizetype(n));
            const std::string key =
                m_collator.SortKey(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
            Store(key.data(), uint32_t(key.size()), cell);
            PackBytes(key.data(), uint32_t(key.size()), cell);
            cell.original = int32_t(m_originals.size());
            m_originals.push_back(text);
        }
    }

    int Compare(const Cell& a, const Cell& b) const
    {
        if (a.cls != b.cls)
            return a.cls < b.cls ? -1 : 1;
        switch (a.cls) {
        case 1:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case 2:
            if (a.ranked == b.ranked) {
                if (a.p0 != b.p0)
                    return a.p0 < b.p0 ? -1 : 1;
                if (a.p1 != b.p1)
                    return a.p1 < b.p1 ? -1 : 1;
                const uint32_t packed = a.ranked ? kPackedRanks : kPackedBytes;
                if (a.length <= packed && b.length <= packed)
                    return 0;
                if (a.ranked)
                    return m_collator.CompareRanked(m_arena.data() + a.offset + packed, a.length - packed,
                                                    m_arena.data() + b.offset + packed, b.length - packed);
                return Bytes(a, packed).compare(Bytes(b, packed));
            }
            return CompareMixed(a, b);
        case 3:
            return Bytes(a, 0).compare(Bytes(b, 0));
        default:
            return 0;
        }
    }

private:
    void Store(const char* s, uint32_t n, Cell& cell)
    {
        cell.offset = uint32_t(m_arena.size());
        cell.length = n;
        m_arena.append(s, n);
    }

    std::string_view Bytes(const Cell& c, uint32_t from) const
    {
        return from >= c.length ? std::string_view() : std::string_view(m_arena.data() + c.offset + from, c.length - from);
    }

    // Ranked text against other text: the collator itself decides.
    int CompareMixed(const Cell& a, const Cell& b) const
    {
        thread_local std::u16string x, y;
        auto text = [this](const Cell& c, std::u16string& out) {
            if (c.ranked) {
                out.assign(m_arena.data() + c.offset, m_arena.data() + c.offset + c.length);
            } else {
                const QString& o = m_originals[size_t(c.original)];
                out.assign(reinterpret_cast<const char16_t*>(o.utf16()), size_t(o.size()));
            }
        };
        text(a, x);
        text(b, y);
        return m_collator.Compare(x.data(), int(x.size()), y.data(), int(y.size()));
    }

    const LxTextCollator& m_collator;
    std::string& m_arena;
    std::vector<QString>& m_originals;
};

// The sort's arrays are kept for the next sort while they are small; a large book's go back
// to the system once its rows are in order (those of a book of 170,000 contacts held over
// 50 MB until the program ended). True when the array was given back.
constexpr size_t kKeptScratchBytes = size_t(1) << 20;

template <class Array>
bool ReleaseIfLarge(Array& array)
{
    if (array.capacity() * sizeof(typename Array::value_type) <= kKeptScratchBytes)
        return false;
    Array().swap(array);
    return true;
}

// Rows whose keys are all nulls, numbers or ranked text, put in the order of the
// comparison in BuildRows through one byte string per row: each key as a class byte and
// its value (a number's ordered bits, text's ranks ended by a zero; every byte inverted
// for a descending key), then the row id. The strings compare as bytes, mostly by their
// first 32 bytes held in the entry, so the sort rarely leaves the array it moves.
struct Packed {
    uint64_t w[4];
    uint32_t offset;
    uint32_t length;
    uint32_t from;
};

// True when it gave back arrays of its own (ReleaseIfLarge).
bool SortByBytes(const LxTextCollator& collator, const std::string& arena, const LxHugeVector<Cell>& cells,
                 const std::vector<LxSqlStatement::SortKey>& keys, LxHugeVector<Entry>::iterator begin,
                 LxHugeVector<Entry>::iterator end)
{
    thread_local LxHugeVector<uint8_t> bytes;
    thread_local LxHugeVector<Packed> packed;
    thread_local LxHugeVector<Entry> copy;
    bytes.clear();
    packed.clear();
    const size_t count = keys.size();
    const size_t n = size_t(end - begin);
    packed.reserve(n);
    // The length first, then the bytes written in place.
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = begin[ptrdiff_t(i)];
        total += 8;
        for (size_t k = 0; k < count; ++k) {
            const Cell& c = cells[e.row * count + k];
            total += c.cls == 0 ? 1 : (c.cls == 1 ? 9 : c.length + 2);
        }
    }
    bytes.resize(total);
    uint8_t* out = bytes.data();
    auto put64 = [&out](uint64_t v) {
        for (int i = 7; i >= 0; --i)
            *out++ = uint8_t(v >> (8 * i));
    };
    const uint8_t* base = out;
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = begin[ptrdiff_t(i)];
        const uint8_t* start = out;
        for (size_t k = 0; k < count; ++k) {
            const Cell& c = cells[e.row * count + k];
            uint8_t* keyStart = out;
            if (c.cls == 0) {
                *out++ = 1;
            } else if (c.cls == 1) {
                *out++ = 2;
                // The first key orders by the bits (as its packed words do), the others by
                // value, where minus zero equals zero.
                put64(k == 0 || c.number != 0 ? c.p0 : OrderedBits(0.0));
            } else {
                *out++ = 3;
                const char* text = arena.data() + c.offset;
                for (uint32_t j = 0; j < c.length; ++j)
                    *out++ = collator.Rank(text[j]);
                *out++ = 0;
            }
            if (keys[k].descending) {
                for (uint8_t* b = keyStart; b != out; ++b)
                    *b = uint8_t(~*b);
            }
        }
        put64(uint64_t(e.rowid) ^ 0x8000000000000000ULL);
        Packed p{};
        p.offset = uint32_t(start - base);
        p.length = uint32_t(out - start);
        p.from = uint32_t(i);
        packed.push_back(p);
    }
    for (Packed& p : packed) {
        uint8_t head[32] = {};
        std::memcpy(head, bytes.data() + p.offset, std::min<size_t>(p.length, sizeof head));
        for (int w = 0; w < 4; ++w) {
            uint64_t v = 0;
            for (int j = 0; j < 8; ++j)
                v = (v << 8) | head[w * 8 + j];
            p.w[w] = v;
        }
    }
    // The row id at the end makes every string unique, and no key's bytes are the start of
    // another value's: strings differ before the shorter one ends.
    std::sort(packed.begin(), packed.end(), [](const Packed& a, const Packed& b) {
        for (int w = 0; w < 4; ++w) {
            if (a.w[w] != b.w[w])
                return a.w[w] < b.w[w];
        }
        const uint32_t common = std::min(a.length, b.length);
        if (common > 32) {
            const int d = std::memcmp(bytes.data() + a.offset + 32, bytes.data() + b.offset + 32, common - 32);
            if (d)
                return d < 0;
        }
        return a.length < b.length;
    });
    copy.assign(begin, end);
    for (size_t i = 0; i < n; ++i)
        begin[ptrdiff_t(i)] = copy[packed[i].from];
    const bool bytesGone = ReleaseIfLarge(bytes);
    const bool packedGone = ReleaseIfLarge(packed);
    const bool copyGone = ReleaseIfLarge(copy);
    return bytesGone || packedGone || copyGone;
}

}  // namespace

QString LxKeyset::QueryText(const QString& source, const std::vector<const LxSqlStatement*>& conditions,
                            const std::vector<LxSqlStatement::SortKey>& keys, std::vector<LxVariant>& params,
                            QString* whereText)
{
    QString sql = QStringLiteral("SELECT rowid");
    for (const auto& k : keys)
        sql += QLatin1Char(',') + LxSqlStatement::QuoteName(k.column);
    sql += QLatin1String(" FROM ") + source;
    QStringList where;
    for (const LxSqlStatement* c : conditions) {
        if (!c || c->where.isEmpty())
            continue;
        where << QLatin1Char('(') + c->where + QLatin1Char(')');
        params.insert(params.end(), c->params.begin(), c->params.end());
    }
    if (!where.isEmpty()) {
        if (whereText)
            *whereText = QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    }
    if (keys.empty())
        sql += QLatin1String(" ORDER BY rowid");
    return sql;
}

std::shared_ptr<LxKeyset> LxKeyset::BuildOnDemand(const std::shared_ptr<LxSqliteDatabase>& db, const QString& source,
                                                  const std::vector<const LxSqlStatement*>& conditions,
                                                  const std::vector<LxSqlStatement::SortKey>& keys)
{
    std::optional<LxKeysetCache::Stamp> stamp;
    if (!keys.empty() && !source.startsWith(QLatin1String("temp."), Qt::CaseInsensitive))
        stamp = LxKeysetCache::Take(db->CheckedDb());
    if (!stamp)
        return Build(*db, source, conditions, keys);
    std::vector<LxVariant> params;
    QString where;
    QString sql = QueryText(source, conditions, keys, params, &where);
    LxKeysetCache::Query query{std::move(sql), std::move(params), keys};
    // Rows kept from an earlier build cost no more than counting.
    if (db->KeysetCache().Find(query, *stamp))
        return Build(*db, source, conditions, keys);
    LxSqliteStatement count(db->CheckedDb(), QStringLiteral("SELECT count(*) FROM ") + source + where);
    count.Bind(query.params);
    auto keyset = std::make_shared<LxKeyset>();
    keyset->m_pending = std::make_unique<Pending>();
    Pending& pending = *keyset->m_pending;
    pending.db = db;
    pending.source = source;
    pending.query = std::move(query);
    pending.stamp = *stamp;
    pending.count = count.Step() ? int(sqlite3_column_int64(count.Get(), 0)) : 0;
    if (pending.count > 0)
        LookAhead(*db, pending);
    return keyset;
}

void LxKeyset::Complete() const
{
    if (!m_pending)
        return;
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    const std::shared_ptr<LxSqliteDatabase> db = pending->db.lock();
    if (!db || !db->Db()) {
        ++m_version;
        return;
    }
    const std::optional<LxKeysetCache::Stamp> stamp = LxKeysetCache::Take(db->CheckedDb());
    const LxKeysetCache::Query& query = pending->query;
    try {
        BuildRows(*db, query.sql, query.params, query.keys, ExpectedRows(*db, pending->source), m_rows);
    } catch (...) {
        m_rows.clear();
        ++m_version;
        m_identity = NewIdentity();
        throw;
    }
    if (stamp && *stamp == pending->stamp) {
        db->KeysetCache().Store(query, *stamp, LxKeysetCache::Rows{m_rows, m_identity});
    } else {
        // The data changed after the rows were counted: sharers learn that positions moved.
        ++m_version;
        m_identity = NewIdentity();
    }
}

void LxKeyset::CompleteIfChanged() const
{
    if (!m_pending)
        return;
    const std::shared_ptr<LxSqliteDatabase> db = m_pending->db.lock();
    const std::optional<LxKeysetCache::Stamp> stamp =
        db && db->Db() ? LxKeysetCache::Take(db->Db()) : std::optional<LxKeysetCache::Stamp>();
    if (!stamp || !(*stamp == m_pending->stamp))
        Complete();
}

void LxKeyset::LookAhead(LxSqliteDatabase& db, Pending& pending)
{
    sqlite3* own = db.CheckedDb();
    const char* file = sqlite3_db_filename(own, "main");
    if (!file || !*file || !db.DeferredTables().isEmpty() || !db.SavedQueries().empty())
        return;
    // Another connection would not see a temporary table that takes a main table's name,
    // nor an attached database.
    LxSqliteStatement temporary(own, QStringLiteral("SELECT 1 FROM temp.sqlite_schema"));
    if (temporary.Step())
        return;
    LxSqliteStatement attached(own, QStringLiteral("PRAGMA database_list"));
    while (attached.Step()) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(attached.Get(), 1));
        if (!name || (std::strcmp(name, "main") != 0 && std::strcmp(name, "temp") != 0))
            return;
    }
    pending.firstAhead = std::async(std::launch::async, [path = QString::fromUtf8(file), query = pending.query] {
        try {
            LxSqliteDatabase reader(path, true, false);
            return FirstRow(reader, query);
        } catch (...) {
            return std::optional<int64_t>();
        }
    });
}

int64_t LxKeyset::PendingAt(int index) const
{
    // A first row looked for ahead is taken before the data is compared with what was
    // counted: it was read in between, so it is the counted rows' while nothing changed.
    if (m_pending && m_pending->firstAhead.valid()) {
        const std::optional<int64_t> ahead = m_pending->firstAhead.get();
        if (!m_pending->first)
            m_pending->first = ahead;
    }
    CompleteIfChanged();
    if (m_pending && index == 0 && m_pending->count > 0) {
        if (!m_pending->first) {
            if (const std::shared_ptr<LxSqliteDatabase> db = m_pending->db.lock())
                m_pending->first = FirstRow(*db, m_pending->query);
        }
        if (m_pending->first)
            return *m_pending->first;
    }
    Complete();
    if (index < 0 || size_t(index) >= m_rows.size())
        throw LxDbError(DB_E_DELETEDROW,
                        QStringLiteral("Row handle referred to a deleted row or a row marked for deletion."));
    return m_rows[size_t(index)];
}

std::optional<int64_t> LxKeyset::FirstRow(LxSqliteDatabase& db, const LxKeysetCache::Query& query)
{
    LxSqliteStatement st(db.CheckedDb(), query.sql);
    st.Bind(query.params);
    sqlite3_stmt* s = st.Get();
    const std::vector<LxSqlStatement::SortKey>& keys = query.keys;
    const size_t count = keys.size();
    const LxTextCollator& collator = db.Collator();
    std::string arena;
    std::vector<QString> originals;
    Sorter sorter(collator, arena, originals);
    std::vector<bool> textKey(count);
    for (size_t k = 0; k < count; ++k)
        textKey[k] = LxColumnType::IsText(keys[k].adoType);
    // One key of the row against the least row's, as BuildRows orders them: the first key by
    // its class and packed words before the sorter's comparison, the others by the comparison.
    // Ranked text against ranked text is compared where it stands, without packing it: the
    // rank order of the whole text is what the packed words and the rest together give.
    std::vector<Cell> best(count);
    Cell cell;
    auto compareKey = [&](size_t k) {
        const Cell& y = best[k];
        if (y.cls == 2 && y.ranked && sqlite3_column_type(s, int(k) + 1) == SQLITE_TEXT) {
            const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(s, int(k) + 1));
            const size_t n = size_t(sqlite3_column_bytes(s, int(k) + 1));
            if (collator.IsRanked(utf8, n))
                return collator.CompareRanked(utf8, n, arena.data() + y.offset, y.length);
        }
        const size_t mark = arena.size();
        const size_t marked = originals.size();
        cell = Cell();
        sorter.ReadCell(s, int(k) + 1, textKey[k], cell);
        int d = 0;
        if (k > 0)
            d = sorter.Compare(cell, y);
        else if (cell.cls != y.cls)
            d = cell.cls < y.cls ? -1 : 1;
        else if (cell.ranked == y.ranked && cell.p0 != y.p0)
            d = cell.p0 < y.p0 ? -1 : 1;
        else if (cell.ranked == y.ranked && cell.p1 != y.p1)
            d = cell.p1 < y.p1 ? -1 : 1;
        else if (cell.cls >= 2)
            d = sorter.Compare(cell, y);
        // The cell was read for this comparison only.
        arena.resize(mark);
        originals.resize(marked);
        return d;
    };
    std::optional<int64_t> bestId;
    while (st.Step()) {
        const int64_t id = sqlite3_column_int64(s, 0);
        // Keys are read only until one tells the row from the least so far: most rows are
        // passed over on their first differing key.
        int d = bestId ? 0 : -1;
        for (size_t k = 0; k < count && d == 0; ++k) {
            d = compareKey(k);
            if (keys[k].descending)
                d = -d;
        }
        if (d == 0)
            d = id < *bestId ? -1 : 1;
        if (d < 0) {
            arena.clear();
            originals.clear();
            for (size_t k = 0; k < count; ++k) {
                best[k] = Cell();
                sorter.ReadCell(s, int(k) + 1, textKey[k], best[k]);
            }
            bestId = id;
        }
    }
    return bestId;
}

std::shared_ptr<LxKeyset> LxKeyset::Build(LxSqliteDatabase& db, const QString& source,
                                          const std::vector<const LxSqlStatement*>& conditions,
                                          const std::vector<LxSqlStatement::SortKey>& keys)
{
    std::vector<LxVariant> params;
    const QString sql = QueryText(source, conditions, keys, params, nullptr);

    auto keyset = std::make_shared<LxKeyset>();
    // Temporary tables (snapshots) change outside what the stamp sees; they are not kept.
    const std::optional<LxKeysetCache::Stamp> stamp =
        source.startsWith(QLatin1String("temp."), Qt::CaseInsensitive) ? std::nullopt
                                                                       : LxKeysetCache::Take(db.CheckedDb());
    LxKeysetCache::Query query;
    if (stamp) {
        query = LxKeysetCache::Query{sql, params, keys};
        if (const LxKeysetCache::Rows* kept = db.KeysetCache().Find(query, *stamp)) {
            keyset->m_rows = kept->rows;
            keyset->m_identity = kept->identity;
            return keyset;
        }
    }
    BuildRows(db, sql, params, keys, keys.empty() ? 0 : ExpectedRows(db, source), keyset->m_rows);
    if (stamp)
        db.KeysetCache().Store(std::move(query), *stamp, LxKeysetCache::Rows{keyset->m_rows, keyset->m_identity});
    return keyset;
}

void LxKeyset::BuildRows(LxSqliteDatabase& db, const QString& sql, const std::vector<LxVariant>& params,
                         const std::vector<LxSqlStatement::SortKey>& keys, size_t expected, std::vector<int64_t>& rows)
{
    LxSqliteStatement st(db.CheckedDb(), sql);
    st.Bind(params);
    sqlite3_stmt* s = st.Get();
    if (keys.empty()) {
        while (st.Step())
            rows.push_back(sqlite3_column_int64(s, 0));
        return;
    }

    thread_local std::string arena;
    thread_local std::vector<QString> originals;
    thread_local LxHugeVector<Entry> entries;
    thread_local LxHugeVector<Cell> cells;  // every key of every row, row by row
    entries.clear();
    cells.clear();
    Sorter sorter(db.Collator(), arena, originals);
    const size_t count = keys.size();
    entries.reserve(expected);
    cells.reserve(expected * count);
    std::vector<bool> textKey(count);
    for (size_t k = 0; k < count; ++k)
        textKey[k] = LxColumnType::IsText(keys[k].adoType);
    while (st.Step()) {
        Entry e;
        e.rowid = sqlite3_column_int64(s, 0);
        e.row = uint32_t(entries.size());
        for (size_t k = 0; k < count; ++k) {
            cells.emplace_back();
            sorter.ReadCell(s, int(k) + 1, textKey[k], cells.back());
        }
        const Cell& first = cells[e.row * count];
        e.p0 = first.p0;
        e.p1 = first.p1;
        e.cls = first.cls;
        e.ranked = first.ranked;
        entries.push_back(e);
    }
    const bool firstDown = keys[0].descending;
    auto less = [&](const Entry& a, const Entry& b) {
        int d = 0;
        if (a.cls != b.cls) {
            d = a.cls < b.cls ? -1 : 1;
        } else if (a.ranked == b.ranked && a.p0 != b.p0) {
            d = a.p0 < b.p0 ? -1 : 1;
        } else if (a.ranked == b.ranked && a.p1 != b.p1) {
            d = a.p1 < b.p1 ? -1 : 1;
        } else if (a.cls >= 2) {
            d = sorter.Compare(cells[a.row * count], cells[b.row * count]);
        }
        if (d)
            return firstDown ? d > 0 : d < 0;
        for (size_t k = 1; k < count; ++k) {
            d = sorter.Compare(cells[a.row * count + k], cells[b.row * count + k]);
            if (d)
                return keys[k].descending ? d > 0 : d < 0;
        }
        return a.rowid < b.rowid;
    };
    // Text the rank table cannot order needs the collator whenever it meets ranked text.
    // Sorting the two kinds apart and merging them needs it only where they interleave,
    // which in a real list of names is a handful of places.
    const auto split = std::partition(entries.begin(), entries.end(), [&](const Entry& e) {
        for (size_t k = 0; k < count; ++k) {
            const Cell& c = cells[e.row * count + k];
            if (c.cls == 3 || (c.cls == 2 && !c.ranked))
                return false;
        }
        return true;
    });
    bool released = SortByBytes(db.Collator(), arena, cells, keys, entries.begin(), split);
    std::sort(split, entries.end(), less);
    rows.reserve(entries.size());
    auto a = entries.begin();
    auto b = split;
    const auto aEnd = split;
    const auto bEnd = entries.end();
    auto take = [&](auto& from, auto end, const Entry& limit) {
        // Every entry of the run before the limit: found by galloping, then by halving.
        size_t known = 0;
        size_t probe = 1;
        const size_t left = size_t(end - from);
        while (probe < left && less(from[probe], limit)) {
            known = probe;
            probe = probe * 2 + 1;
        }
        const auto stop = std::partition_point(from + known + 1, from + std::min(probe, left),
                                               [&](const Entry& e) { return less(e, limit); });
        for (; from != stop; ++from)
            rows.push_back(from->rowid);
    };
    while (a != aEnd && b != bEnd) {
        if (less(*a, *b))
            take(a, aEnd, *b);
        else
            take(b, bEnd, *a);
    }
    for (; a != aEnd; ++a)
        rows.push_back(a->rowid);
    for (; b != bEnd; ++b)
        rows.push_back(b->rowid);
    // Text held for the sort is not kept past it.
    originals.clear();
    for (bool gone : {ReleaseIfLarge(arena), ReleaseIfLarge(originals), ReleaseIfLarge(entries), ReleaseIfLarge(cells)})
        released = released || gone;
    // Blocks this large come from the heap's free lists next time, which keep them: trimmed,
    // their pages go back now.
    if (released)
        malloc_trim(0);
}

uint64_t LxKeyset::NewIdentity()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

int LxKeyset::IndexOf(int64_t rowid) const
{
    if (m_pending)
        Complete();
    if (m_indexVersion != m_version && m_scans < 8) {
        ++m_scans;
        const auto it = std::find(m_rows.begin(), m_rows.end(), rowid);
        return it == m_rows.end() ? -1 : int(it - m_rows.begin());
    }
    if (m_indexVersion != m_version) {
        m_index.clear();
        m_index.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_index.emplace(m_rows[i], int(i));
        m_indexVersion = m_version;
    }
    const auto it = m_index.find(rowid);
    return it == m_index.end() ? -1 : it->second;
}

void LxKeyset::Append(int64_t rowid)
{
    if (m_pending)
        Complete();
    const bool current = m_indexVersion == m_version;
    m_rows.push_back(rowid);
    ++m_version;
    m_identity = NewIdentity();
    m_scans = 0;
    if (current) {
        m_index.emplace(rowid, int(m_rows.size()) - 1);
        m_indexVersion = m_version;
    }
}

void LxKeyset::InsertAt(int index, int64_t rowid)
{
    if (m_pending)
        Complete();
    index = std::clamp(index, 0, Count());
    m_rows.insert(m_rows.begin() + index, rowid);
    ++m_version;
    m_identity = NewIdentity();
    m_scans = 0;
}

void LxKeyset::RemoveAt(int index)
{
    if (m_pending)
        Complete();
    m_rows.erase(m_rows.begin() + index);
    ++m_version;
    m_identity = NewIdentity();
    m_scans = 0;
}

std::vector<std::pair<int, int64_t>> LxKeyset::RemoveFlagged(const std::vector<bool>& gone)
{
    if (m_pending)
        Complete();
    std::vector<std::pair<int, int64_t>> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i < gone.size() && gone[i])
            removed.emplace_back(int(i), m_rows[i]);
        else
            m_rows[kept++] = m_rows[i];
    }
    if (removed.empty())
        return removed;
    m_rows.resize(kept);
    ++m_version;
    m_identity = NewIdentity();
    m_scans = 0;
    return removed;
}

void LxKeyset::InsertAt(const std::vector<std::pair<int, int64_t>>& rows)
{
    if (m_pending)
        Complete();
    if (rows.empty())
        return;
    // As InsertAt one row after the other in ascending order would, in one pass.
    std::vector<int64_t> merged;
    merged.reserve(m_rows.size() + rows.size());
    size_t from = 0;
    for (const auto& [index, rowid] : rows) {
        while (merged.size() < size_t(std::max(index, 0)) && from < m_rows.size())
            merged.push_back(m_rows[from++]);
        merged.push_back(rowid);
    }
    merged.insert(merged.end(), m_rows.begin() + std::ptrdiff_t(from), m_rows.end());
    m_rows.swap(merged);
    ++m_version;
    m_identity = NewIdentity();
    m_scans = 0;
}

bool LxKeyset::Remove(int64_t rowid)
{
    const int i = IndexOf(rowid);
    if (i < 0)
        return false;
    RemoveAt(i);
    return true;
}
