#include "platform/db/LxKeysetCache.h"

#include <sqlite3.h>

namespace {

// A few books and their sort orders; a list of 100,000 rows is 800 KB.
constexpr size_t kCachedKeysets = 6;

std::optional<int64_t> PragmaNumber(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::optional<int64_t> value;
    if (sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

}  // namespace

std::optional<LxKeysetCache::Stamp> LxKeysetCache::Take(sqlite3* db)
{
    if (!db || !sqlite3_get_autocommit(db))
        return std::nullopt;
    // data_version counts other connections' commits, total_changes this connection's row
    // changes; neither sees this connection's schema changes, schema_version does.
    const std::optional<int64_t> data = PragmaNumber(db, "PRAGMA data_version");
    const std::optional<int64_t> schema = PragmaNumber(db, "PRAGMA schema_version");
    // Temporary tables made or dropped (filled as they are made, too) change neither.
    const std::optional<int64_t> tempSchema = PragmaNumber(db, "PRAGMA temp.schema_version");
    if (!data || !schema || !tempSchema)
        return std::nullopt;
    return Stamp{*data, *schema, *tempSchema, sqlite3_total_changes64(db)};
}

const LxKeysetCache::Rows* LxKeysetCache::Find(const Query& query, const Stamp& stamp)
{
    // Rows built before the data changed are of no further use.
    m_entries.remove_if([&](const Entry& e) { return !(e.stamp == stamp); });
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->query == query) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return &m_entries.front().rows;
        }
    }
    return nullptr;
}

void LxKeysetCache::Store(Query query, const Stamp& stamp, Rows rows)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->query == query) {
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_front(Entry{std::move(query), stamp, std::move(rows)});
    while (m_entries.size() > kCachedKeysets)
        m_entries.pop_back();
}
