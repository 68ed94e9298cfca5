// The ordered row ids of a cursor: what a SELECT found when it ran, kept while values are
// read by row id on demand. Recordsets and their clones share one; added rows join its
// end, deleted rows leave it, and the version tells sharers that positions moved.
#pragma once

#include "platform/db/LxKeysetCache.h"
#include "platform/db/LxSqlStatement.h"

#include <QString>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class LxSqliteDatabase;

class LxKeyset {
public:
    // The rows of the source (a quoted table name) that pass every condition, in the order
    // of the keys, ties by row id; without keys in row-id order.
    static std::shared_ptr<LxKeyset> Build(LxSqliteDatabase& db, const QString& source,
                                           const std::vector<const LxSqlStatement*>& conditions,
                                           const std::vector<LxSqlStatement::SortKey>& keys);

    // The same rows, counted now but read and sorted only when a row is first asked for:
    // a window can then show how many rows a large book holds before their order is known.
    // Built at once where nothing could tell whether the data changed in between (inside a
    // transaction, a temporary source) or where no keys make the order cheap.
    static std::shared_ptr<LxKeyset> BuildOnDemand(const std::shared_ptr<LxSqliteDatabase>& db, const QString& source,
                                                   const std::vector<const LxSqlStatement*>& conditions,
                                                   const std::vector<LxSqlStatement::SortKey>& keys);
    // Whether the rows are still to be read and sorted; Complete reads and sorts them now.
    bool IsPending() const { return m_pending != nullptr; }
    void Complete() const;
    // Sorts a pending keyset now if the data changed since it was counted: positions taken
    // from it before then stay true only while the rows are the ones counted.
    void CompleteIfChanged() const;

    int Count() const { return m_pending ? m_pending->count : int(m_rows.size()); }
    int64_t At(int index) const { return m_pending ? PendingAt(index) : m_rows[size_t(index)]; }
    // -1 when the row is not in the keyset.
    int IndexOf(int64_t rowid) const;
    uint64_t Version() const { return m_version; }
    // Equal for two keysets only while both hold the rows of one build unchanged: a keyset
    // copied from the connection's cache keeps the identity of the build it copies, so
    // what a caller worked out for those rows stays good.
    uint64_t Identity() const { return m_identity; }

    void Append(int64_t rowid);
    void InsertAt(int index, int64_t rowid);
    void RemoveAt(int index);
    bool Remove(int64_t rowid);
    // Many rows in one pass: those whose index is flagged in `gone` (one flag a row) leave,
    // and come back listed with the indices they had, ascending. InsertAt puts such a list
    // back where it came from.
    std::vector<std::pair<int, int64_t>> RemoveFlagged(const std::vector<bool>& gone);
    void InsertAt(const std::vector<std::pair<int, int64_t>>& rows);

    // The filter and sort texts it was built for.
    QString filter;
    QString sort;

private:
    // The query of a keyset built on demand and what the data was when it was counted.
    struct Pending {
        std::weak_ptr<LxSqliteDatabase> db;
        QString source;
        LxKeysetCache::Query query;
        LxKeysetCache::Stamp stamp;
        int count = 0;
        std::optional<int64_t> first;
        // The first row, looked for on a connection of its own while the caller goes on.
        std::future<std::optional<int64_t>> firstAhead;
    };
    static QString QueryText(const QString& source, const std::vector<const LxSqlStatement*>& conditions,
                             const std::vector<LxSqlStatement::SortKey>& keys, std::vector<LxVariant>& params,
                             QString* where);
    // The first row of a pending keyset without sorting the others; any other completes it
    // (and throws as for a deleted row when the index is past the rows read).
    int64_t PendingAt(int index) const;
    static std::optional<int64_t> FirstRow(LxSqliteDatabase& db, const LxKeysetCache::Query& query);
    // Starts looking for the first row on another thread when a connection of its own sees
    // what `db` sees: the main file alone, with no temporary or loaded tables.
    static void LookAhead(LxSqliteDatabase& db, Pending& pending);
    static void BuildRows(LxSqliteDatabase& db, const QString& sql, const std::vector<LxVariant>& params,
                          const std::vector<LxSqlStatement::SortKey>& keys, size_t expected,
                          std::vector<int64_t>& rows);

    mutable std::vector<int64_t> m_rows;
    mutable std::unique_ptr<Pending> m_pending;
    mutable std::unordered_map<int64_t, int> m_index;
    mutable uint64_t m_indexVersion = ~uint64_t(0);
    // Lookups since the rows last changed; a few are cheaper by scanning than by rebuilding
    // the index (deleting marked rows looks one row up after each delete).
    mutable int m_scans = 0;
    mutable uint64_t m_version = 0;
    mutable uint64_t m_identity = NewIdentity();
    static uint64_t NewIdentity();
};
