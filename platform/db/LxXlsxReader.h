// The worksheets and named ranges of an Office Open XML workbook (xlsx, xlsm), read over the
// zip and XML layers. Each sheet is a table "Name$" of the cells it uses; a defined name
// that refers to one rectangular range of one sheet is a table of that range. Shared and
// inline strings, Booleans, numbers and dates (number formats that show a date or time, in
// the 1900 or the 1904 system) are read; formulas give their cached value. Each part is read
// as a stream while it is inflated, and its bytes, strings, cells and characters are charged
// against their bounds as they come: what is held is the cells and strings kept.
#pragma once

#include "platform/db/LxSourceTable.h"
#include "platform/db/LxWorkbookTable.h"

#include <QString>

#include <vector>

class LxXlsxReader {
public:
    static constexpr qint64 kMaxPartBytes = qint64(256) << 20;
    // Cells of all tables together, empty ones of the used rectangles included.
    static constexpr qint64 kMaxCells = LxSourceTable::kMaxCells;

    // False when the file is no readable workbook. Throws LxDbError with a message naming the
    // bound when it passes one (the size of a part, cells, characters, strings, sheets).
    bool Read(const QString& path);
    const std::vector<LxWorkbookTable>& Tables() const { return m_tables; }

private:
    std::vector<LxWorkbookTable> m_tables;
};
