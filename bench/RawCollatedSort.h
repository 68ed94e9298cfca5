// The floor under a re-sort by a text column: the column read again with raw SQLite, one
// collation key made of each value by the recordsets' own collator, the keys sorted bytewise.
#pragma once

#include "platform/db/LxTextCollator.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// `sql` selects the rowid and the text to sort by; returns the rows in their new order.
inline std::vector<int64_t> RawCollatedSort(sqlite3* db, const char* sql, const LxTextCollator& collator,
                                            bool descending)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<std::pair<std::string, int64_t>> keyed;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
        keyed.emplace_back(collator.SortKey(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size())),
                           sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    std::vector<int64_t> rows;
    rows.reserve(keyed.size());
    for (const auto& k : keyed)
        rows.push_back(k.second);
    return rows;
}
