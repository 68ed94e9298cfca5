// The ordered row ids of a cursor: what a SELECT found when it ran, kept while values are
// read by row id on demand. Recordsets and their clones share one; added rows join its
// end, deleted rows leave it, and the version tells sharers that positions moved.
#pragma once

#include "platform/db/LxSqlStatement.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class LxSqliteDatabase;

class LxKeyset {
public:
    // The rows of the source (a quoted table name) that pass every condition, in the order
    // of the keys, ties by row id; without keys in row-id order.
    static std::shared_ptr<LxKeyset> Build(LxSqliteDatabase& db, const QString& source,
                                           const std::vector<const LxSqlStatement*>& conditions,
                                           const std::vector<LxSqlStatement::SortKey>& keys);

    int Count() const { return int(m_rows.size()); }
    int64_t At(int index) const { return m_rows[size_t(index)]; }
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

    // The filter and sort texts it was built for.
    QString filter;
    QString sort;

private:
    static void BuildRows(LxSqliteDatabase& db, const QString& sql, const std::vector<LxVariant>& params,
                          const std::vector<LxSqlStatement::SortKey>& keys, size_t expected,
                          std::vector<int64_t>& rows);

    std::vector<int64_t> m_rows;
    mutable std::unordered_map<int64_t, int> m_index;
    mutable uint64_t m_indexVersion = ~uint64_t(0);
    // Lookups since the rows last changed; a few are cheaper by scanning than by rebuilding
    // the index (deleting marked rows looks one row up after each delete).
    mutable int m_scans = 0;
    uint64_t m_version = 0;
    uint64_t m_identity = NewIdentity();
    static uint64_t NewIdentity();
};
