// The worksheets of a binary workbook (xls), read with freexl: each sheet is a table "Name$"
// of the cells it uses. The library gives no defined names, so named ranges are not tables.
// A workbook protected by a password is not read.
#pragma once

#include "platform/db/LxSourceTable.h"
#include "platform/db/LxWorkbookTable.h"

#include <QString>

#include <vector>

class LxXlsReader {
public:
    // Cells of all sheets together, empty ones of the used rectangles included.
    static constexpr qint64 kMaxCells = LxSourceTable::kMaxCells;

    // False when the file is no readable workbook.
    bool Read(const QString& path);
    const std::vector<LxWorkbookTable>& Tables() const { return m_tables; }

private:
    std::vector<LxWorkbookTable> m_tables;
};
