#include "platform/db/LxKeyset.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace {

// One sort value of one row. Classes order as SQLite orders storage classes: null, number,
// text, blob; nulls therefore come first in ascending order.
struct Cell {
    uint8_t cls = 0;
    bool ranked = false;   // text of printable ASCII, compared through the rank table
    uint64_t prefix = 0;   // the first eight ranks, for the common quick decision
    double number = 0;
    int32_t text = -1;     // index into the texts
};

struct Text {
    std::string bytes;  // ranked: the ASCII itself; otherwise the collator's sort key
    QString original;   // only for text that is not ranked
};

struct KeyColumn {
    bool descending = false;
    bool isText = false;
    std::vector<Cell> cells;
};

uint64_t RankPrefix(const LxTextCollator& c, const char* s, size_t n)
{
    uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < n ? c.Rank(s[i]) : 0);
    return p;
}

}  // namespace

std::shared_ptr<LxKeyset> LxKeyset::Build(LxSqliteDatabase& db, const QString& source,
                                          const std::vector<const LxSqlStatement*>& conditions,
                                          const std::vector<LxSqlStatement::SortKey>& keys)
{
    QString sql = QStringLiteral("SELECT rowid");
    for (const auto& k : keys)
        sql += QLatin1Char(',') + LxSqlStatement::QuoteName(k.column);
    sql += QLatin1String(" FROM ") + source;
    std::vector<LxVariant> params;
    QStringList where;
    for (const LxSqlStatement* c : conditions) {
        if (!c || c->where.isEmpty())
            continue;
        where << QLatin1Char('(') + c->where + QLatin1Char(')');
        params.insert(params.end(), c->params.begin(), c->params.end());
    }
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    if (keys.empty())
        sql += QLatin1String(" ORDER BY rowid");

    LxSqliteStatement st(db.CheckedDb(), sql);
    st.Bind(params);
    auto keyset = std::make_shared<LxKeyset>();
    const LxTextCollator& collator = db.Collator();
    std::vector<KeyColumn> columns(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        columns[k].descending = keys[k].descending;
        columns[k].isText = LxColumnType::IsText(keys[k].adoType);
    }
    std::vector<Text> texts;
    sqlite3_stmt* s = st.Get();
    while (st.Step()) {
        keyset->m_rows.push_back(sqlite3_column_int64(s, 0));
        for (size_t k = 0; k < keys.size(); ++k) {
            const int col = int(k) + 1;
            Cell cell;
            const int type = sqlite3_column_type(s, col);
            if (type == SQLITE_NULL) {
                cell.cls = 0;
            } else if (type == SQLITE_BLOB) {
                cell.cls = 3;
                Text t;
                t.bytes.assign(static_cast<const char*>(sqlite3_column_blob(s, col)),
                               size_t(sqlite3_column_bytes(s, col)));
                cell.text = int32_t(texts.size());
                texts.push_back(std::move(t));
            } else if (!columns[k].isText && type != SQLITE_TEXT) {
                cell.cls = 1;
                cell.number = sqlite3_column_double(s, col);
            } else {
                cell.cls = 2;
                Text t;
                const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
                const size_t n = size_t(sqlite3_column_bytes(s, col));
                if (collator.IsRanked(utf8, n)) {
                    cell.ranked = true;
                    cell.prefix = RankPrefix(collator, utf8, n);
                    t.bytes.assign(utf8, n);
                } else {
                    t.original = QString::fromUtf8(utf8, qsizetype(n));
                    t.bytes = collator.SortKey(reinterpret_cast<const char16_t*>(t.original.utf16()),
                                               int(t.original.size()));
                }
                cell.text = int32_t(texts.size());
                texts.push_back(std::move(t));
            }
            columns[k].cells.push_back(cell);
        }
    }
    if (keys.empty())
        return keyset;

    auto compareText = [&](const Cell& a, const Cell& b) -> int {
        const Text& x = texts[size_t(a.text)];
        const Text& y = texts[size_t(b.text)];
        if (a.ranked && b.ranked) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix ? -1 : 1;
            return collator.CompareRanked(x.bytes.data(), x.bytes.size(), y.bytes.data(), y.bytes.size());
        }
        if (!a.ranked && !b.ranked)
            return x.bytes.compare(y.bytes);
        // Ranked text against other text: ask the collator itself.
        const QString xs = a.ranked ? QString::fromLatin1(x.bytes.data(), qsizetype(x.bytes.size())) : x.original;
        const QString ys = b.ranked ? QString::fromLatin1(y.bytes.data(), qsizetype(y.bytes.size())) : y.original;
        return collator.Compare(reinterpret_cast<const char16_t*>(xs.utf16()), int(xs.size()),
                                reinterpret_cast<const char16_t*>(ys.utf16()), int(ys.size()));
    };
    auto compareCell = [&](const Cell& a, const Cell& b) -> int {
        if (a.cls != b.cls)
            return a.cls < b.cls ? -1 : 1;
        switch (a.cls) {
        case 1:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case 2:
            return compareText(a, b);
        case 3:
            return texts[size_t(a.text)].bytes.compare(texts[size_t(b.text)].bytes);
        default:
            return 0;
        }
    };
    std::vector<int32_t> order(keyset->m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int64_t>& rows = keyset->m_rows;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (const KeyColumn& c : columns) {
            int d = compareCell(c.cells[size_t(a)], c.cells[size_t(b)]);
            if (d)
                return c.descending ? d > 0 : d < 0;
        }
        return rows[size_t(a)] < rows[size_t(b)];
    });
    std::vector<int64_t> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows[size_t(order[i])];
    keyset->m_rows = std::move(sorted);
    return keyset;
}

int LxKeyset::IndexOf(int64_t rowid) const
{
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
    const bool current = m_indexVersion == m_version;
    m_rows.push_back(rowid);
    ++m_version;
    if (current) {
        m_index.emplace(rowid, int(m_rows.size()) - 1);
        m_indexVersion = m_version;
    }
}

void LxKeyset::InsertAt(int index, int64_t rowid)
{
    index = std::clamp(index, 0, Count());
    m_rows.insert(m_rows.begin() + index, rowid);
    ++m_version;
}

void LxKeyset::RemoveAt(int index)
{
    m_rows.erase(m_rows.begin() + index);
    ++m_version;
}

bool LxKeyset::Remove(int64_t rowid)
{
    const int i = IndexOf(rowid);
    if (i < 0)
        return false;
    RemoveAt(i);
    return true;
}
