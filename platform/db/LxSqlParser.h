// Reads the query text the program builds (one-table SELECT with * or a bracketed column
// list; WHERE with comparisons, Like and Not Like, Is Null, And, Or, Not and parentheses;
// ORDER BY with several keys) and the conditions and sort lists of filters, finds and sorts,
// into statements for SQLite. Names are checked against the table's columns and literals
// become bound values of the compared column's type, so no text of the caller's reaches
// SQLite as SQL. Anything outside that dialect is refused with a provider error.
#pragma once

#include "platform/db/LxFieldInfo.h"
#include "platform/db/LxSqlStatement.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LxSqlParser {
public:
    // The columns of a table or view, none when there is no such table.
    using TableColumns = std::function<std::optional<std::vector<LxFieldInfo>>(const QString& table)>;

    static LxSqlStatement ParseSelect(const QString& text, const TableColumns& columns);
    // A condition alone (a filter or a find criterion): only where and params are set.
    static LxSqlStatement ParseCondition(const QString& text, const std::vector<LxFieldInfo>& columns);
    // A sort list ("[Name] ASC, [City] DESC"); an empty text gives no keys.
    static std::vector<LxSqlStatement::SortKey> ParseSort(const QString& text,
                                                          const std::vector<LxFieldInfo>& columns);
};
