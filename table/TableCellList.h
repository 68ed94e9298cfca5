// The cells of a table in list order; the list owns them.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <memory>
#include <vector>

class CLayoutPackage;
class CTableCell;

class CTableCellList : public std::vector<std::unique_ptr<CTableCell>> {
public:
    // A cell's address and spans, as the repair of a list sees them.
    struct Place {
        int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
    };

    // The cells element of `element`: written from the cells, read into new cells appended
    // to the list. Given a grid (columns and rows above 0), the list is repaired for it
    // before any cell is made, so that no content is built for a cell the repair deletes.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing, int columns = 0, int rows = 0);

    // The repair of a cell list on a grid of columns x rows, from the last cell to the first:
    // `keep` tells which cells stay (not one outside the grid, nor one covered by another's
    // span or by a later cell at its address); the answer marks every grid position, row by
    // row: 0 free, 1 a cell's own, 2 under a span.
    static std::vector<BYTE> Repair(const std::vector<Place>& places, int columns, int rows, std::vector<bool>& keep);
};
