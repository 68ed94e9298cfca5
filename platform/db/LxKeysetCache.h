// The row lists of the last few keyset builds of one connection, kept with what the file
// held when they were built. Running the same query and sort again on unchanged data (a
// book shown again, a filter cancelled, a re-query) then copies the rows instead of reading
// and sorting every row. Anything that may have changed the data misses: a change through
// this connection or another one, a schema change, an open transaction (its changes could
// still roll back).
#pragma once

#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxVariant.h"

#include <QString>

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

struct sqlite3;

class LxKeysetCache {
public:
    // What the database holds, as far as a keyset can tell; none inside a transaction.
    struct Stamp {
        int64_t dataVersion = 0;   // commits of other connections
        int64_t schemaVersion = 0;
        int64_t tempSchemaVersion = 0;  // a temporary table can take a main table's name
        int64_t changes = 0;       // rows changed through this connection
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> Take(sqlite3* db);

    struct Query {
        QString sql;
        std::vector<LxVariant> params;
        std::vector<LxSqlStatement::SortKey> keys;
        bool operator==(const Query&) const = default;
    };
    struct Rows {
        std::vector<int64_t> rows;
        uint64_t identity = 0;
    };
    // The rows built for the query while the database was as stamped, or none.
    const Rows* Find(const Query& query, const Stamp& stamp);
    void Store(Query query, const Stamp& stamp, Rows rows);
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        Query query;
        Stamp stamp;
        Rows rows;
    };
    std::list<Entry> m_entries;  // most recently used first
};
