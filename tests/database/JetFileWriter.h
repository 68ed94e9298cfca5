// Writes small Jet 4 database files for the tests, following the format notes that come
// with the mdbtools package: the header page with its masked password, the catalogue table
// at page 2, one table-definition page per table, data pages with rows packed from the end,
// and usage maps on page 1. Enough for libmdb and the mdbtools commands to read them.
#pragma once

#include "platform/db/LxVariant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class JetFileWriter {
public:
    // Column types of the format.
    enum Type : uint8_t {
        Bool = 0x01, Byte = 0x02, Int = 0x03, Long = 0x04, Money = 0x05, Float = 0x06, Double = 0x07,
        DateTime = 0x08, Binary = 0x09, Text = 0x0A, Ole = 0x0B, Memo = 0x0C, Guid = 0x0F, Numeric = 0x10,
    };
    struct Column {
        QString name;
        Type type;
        uint16_t size = 0;  // characters of Text, bytes of Binary
        uint8_t scale = 0;  // Numeric
    };
    // One row of the query table (attribute, expression, flag, name1, name2).
    struct QueryRow {
        int attribute;
        QString expression;
        int flag;
        QString name1, name2;
    };

    void SetVersion(uint8_t version) { m_version = version; }
    void SetPassword(const QString& password) { m_password = password; }
    // Rows hold VT_NULL, VT_BOOL, integers, VT_R8, VT_CY, VT_DATE, VT_BSTR or bytes.
    void AddTable(const QString& name, std::vector<Column> columns, std::vector<std::vector<LxVariant>> rows,
                  bool system = false);
    void AddQuery(const QString& name, std::vector<QueryRow> rows);
    QByteArray Build() const;

private:
    struct TableDef {
        QString name;
        std::vector<Column> columns;
        std::vector<std::vector<LxVariant>> rows;
        bool system;
    };
    struct QueryDef {
        QString name;
        std::vector<QueryRow> rows;
    };
    uint8_t m_version = 1;
    QString m_password;
    std::vector<TableDef> m_tables;
    std::vector<QueryDef> m_queries;
};
