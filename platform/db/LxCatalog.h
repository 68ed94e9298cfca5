// The schema of an open database: its tables and views with their types, saved queries,
// and per column the ADO type, nullability, default, keys and auto-numbering. New tables
// are declared here too, so that every declared type names an ADO type.
#pragma once

#include "platform/db/LxCatalogColumn.h"
#include "platform/db/LxCatalogKey.h"

#include <QString>
#include <QStringList>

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
    // Saved queries that take parameters (kept from an Access source); SQLite keeps none.
    QStringList Procedures() const;

    // Throws DB_E_NOTABLE when there is no such table or view.
    std::vector<LxCatalogColumn> Columns(const QString& table) const;
    std::vector<LxCatalogKey> Keys(const QString& table) const;

    // Creates a table; an auto-numbered column becomes the row id and the table's primary
    // key. Names the engine would not take back unchanged are refused before anything is
    // written.
    void AppendTable(const QString& name, const std::vector<LxCatalogColumn>& columns,
                     const std::vector<LxCatalogKey>& keys);

private:
    std::shared_ptr<LxSqliteDatabase> m_db;
};
