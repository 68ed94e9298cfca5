// A query of the accepted dialect after parsing: the table, the chosen columns, the
// condition as SQLite text with "?" placeholders and the storage-form values that bind to
// them, and the sort keys. Names are the columns' own names, checked and quoted.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>
#include <QStringList>

#include <vector>

struct LxSqlStatement {
    struct SortKey {
        QString column;
        int adoType = 0;
        bool descending = false;
        bool operator==(const SortKey&) const = default;
    };

    QString table;
    QStringList columns;  // empty: every column
    QString where;        // empty: no condition
    std::vector<LxVariant> params;
    std::vector<SortKey> order;

    // The SELECT that SQLite runs for the statement.
    QString Sql() const;
    // The ORDER BY items alone ("\"Name\" COLLATE LXTEXT ASC"); empty without keys.
    static QString OrderSql(const std::vector<SortKey>& keys);
    static QString QuoteName(const QString& name);
};
