// A recordset persisted as XML (the rowset schema followed by the rows), read into columns
// with their ADO types and rows of typed values. A value that does not read as its column's
// type is kept as its text; an attribute missing from a row is null. Rows of pending inserts
// and the new side of pending updates count as rows; pending deletes do not.
#pragma once

#include "platform/db/LxSourceTable.h"
#include "platform/db/LxVariant.h"

#include <QByteArrayView>

#include <vector>

class LxXmlRowsetReader {
public:
    // Bounds on what a file may declare.
    static constexpr int kMaxColumns = 1024;
    static constexpr qsizetype kMaxRows = 4 * 1024 * 1024;

    // False when the bytes are no well-formed persisted recordset or pass a bound.
    bool Parse(QByteArrayView bytes);
    const std::vector<LxSourceTable::Column>& Columns() const { return m_columns; }
    const std::vector<std::vector<LxVariant>>& Rows() const { return m_rows; }

private:
    std::vector<LxSourceTable::Column> m_columns;
    std::vector<std::vector<LxVariant>> m_rows;
};
