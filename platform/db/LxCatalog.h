// The schema of an open database: its tables and views with their types, saved queries,
// and per column the ADO type, nullability, default, keys and auto-numbering. New tables
// are declared here too, so that every declared type names an ADO type.
#pragma once

#include "platform/db/LxCatalogColumn.h"
#include "platform/db/LxCatalogKey.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class LxDbConnection;
class LxSqliteDatabase;

class LxCatalog {
public:
    explicit LxCatalog(LxDbConnection& connection);

    // Creates a new, empty database file; throws LxDbError when the file exists or cannot
    // be made.
    static void Create(const QString& path);

    // Tables and views in the engine's order, with the type "TABLE" or "VIEW".
    std::vector<std::pair<QString, QString>> Tables() const;
    QStringList Views() const;
    // The source's saved select queries that SQLite can run once rewritten; the engine of
    // the program's own files keeps none.
    QStringList Procedures() const;

    // Throws DB_E_NOTABLE when there is no such table or view.
    std::vector<LxCatalogColumn> Columns(const QString& table) const;
    std::vector<LxCatalogKey> Keys(const QString& table) const;

    // Creates a table; an auto-numbered column becomes the row id and the table's primary
    // key. Names the engine would not take back unchanged are refused before anything is
    // written.
    void AppendTable(const QString& name, const std::vector<LxCatalogColumn>& columns,
                     const std::vector<LxCatalogKey>& keys);

    // Gives the rows whose auto-numbered key column holds 1, 2, ... the listed keys in that
    // order and makes the numbering of new rows continue after the highest, in one
    // transaction; throws LxDbError with the table as it was.
    void Renumber(const QString& table, const QString& keyColumn, const std::vector<int64_t>& keys);

private:
    std::shared_ptr<LxSqliteDatabase> m_db;
    std::vector<std::pair<QString, QString>> m_savedQueries;
};
