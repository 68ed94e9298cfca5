/*
 * Renders a parsed statement as SQLite text, quoting table and column names through QuoteName;
 * where is inserted as it stands, so its placeholders still match params in order.
 */
#include "platform/db/LxSqlStatement.h"

#include "platform/db/LxColumnType.h"

QString LxSqlStatement::QuoteName(const QString& name)
{
    QString quoted = name;
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString LxSqlStatement::OrderSql(const std::vector<SortKey>& keys)
{
    QStringList items;
    for (const SortKey& k : keys) {
        QString item = QuoteName(k.column);
        // Sorts text under the same collation that the parser's comparisons name.
        if (LxColumnType::IsText(k.adoType))
            item += QLatin1String(" COLLATE LXTEXT");
        item += k.descending ? QLatin1String(" DESC") : QLatin1String(" ASC");
        items << item;
    }
    return items.join(QLatin1String(", "));
}

QString LxSqlStatement::Sql() const
{
    QString sql = QStringLiteral("SELECT ");
    if (columns.isEmpty()) {
        sql += QLatin1Char('*');
    } else {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << QuoteName(c);
        sql += quoted.join(QLatin1Char(','));
    }
    sql += QLatin1String(" FROM ") + QuoteName(table);
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    if (!order.empty())
        sql += QLatin1String(" ORDER BY ") + OrderSql(order);
    return sql;
}
