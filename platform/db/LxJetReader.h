// Access databases (mdb, accdb, and the old address books' Jet "idx" files), read with
// libmdb into tables with their ADO types. System tables are left out; saved select
// queries are kept as their SQL text with their parameter names. The first page is read
// first: its database password (kept under the header's fixed mask and the creation-date
// mask) is what a typed password is checked against, since libmdb itself ignores it.
// Every count and length read from the file is bounded before it is used.
#pragma once

#include "platform/db/LxSourceTable.h"
#include "platform/db/LxVariant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LxJetReader {
public:
    static constexpr qint64 kMaxFileBytes = qint64(1) << 31;
    static constexpr qint64 kMaxCells = qint64(64) << 20;

    struct Header {
        // 0 Jet 3, 1 Jet 4, 2 and above the Access 2007 format and later.
        int version = 0;
        QString password;
        // The pages are encrypted with a key of the database (not the password).
        bool encoded = false;
    };
    struct Table {
        QString name;
        std::vector<LxSourceTable::Column> columns;
        std::vector<std::vector<LxVariant>> rows;
    };
    struct Query {
        QString name;
        QString sql;
        QStringList parameters;
    };

    // The header of a file's first page; none when it is no Jet database.
    static std::optional<Header> ReadHeader(QByteArrayView firstPage);

    // False when the file is no readable database.
    bool Read(const QString& path);
    const std::vector<Table>& Tables() const { return m_tables; }
    const std::vector<Query>& Queries() const { return m_queries; }

private:
    std::vector<Table> m_tables;
    std::vector<Query> m_queries;
};
