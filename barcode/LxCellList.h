// The cell list in which GS1 DataBar rows and the linear parts of GS1 Composite symbols reach
// their builders: the row count as 16-bit little-endian, two bytes 0, then for each row its
// runs of equal modules, one byte each (the length, | 0x80 for a dark run), and 255 at the
// row's end. Light runs longer than 127 and dark runs longer than 126 are split into several
// runs of the same colour, so that no run byte is 255 or 0.
#pragma once

#include <QByteArray>

#include <vector>

class LxCellList {
public:
    using Row = std::vector<bool>;  // true: dark

    static QByteArray Make(const std::vector<Row>& rows);
    static void AppendRow(QByteArray& cells, const Row& row);
};
