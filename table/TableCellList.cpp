/*
 * Writes a table's cells to XML and reads them back, dropping stored cells that do not fit the
 * grid. Reading walks the child elements twice, first for their places, which go to Repair, then
 * to make the cells it keeps. Both walks must visit the same children in the same order, because
 * keep is indexed by child position.
 */
#include "table/TableCellList.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxWorkProbe.h"
#include "table/TableCell.h"

#include <algorithm>
#include <memory>

namespace {

// The cells a read has made, for those who bound the work of a refused read.
LxWorkProbe g_cellsRead("CTableCellList.CellsRead");

}  // namespace

void CTableCellList::XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing, int columns, int rows)
{
    if (storing) {
        LxXmlElement cells = package ? package->CreateElement(QStringLiteral("table:cells"), element) : LxXmlElement();
        if (!cells)
            return;
        for (const auto& cell : *this)
            cell->XmlSerialize(package, cells, true);
        return;
    }
    LxXmlElement cells = GetChildElement(QStringLiteral("table:cells"), element, 0);
    std::vector<bool> keep;
    if (columns > 0 && rows > 0) {
        std::vector<Place> places;
        for (LxXmlElement child = cells.FirstChildElement(); child; child = child.NextSiblingElement())
            places.push_back(CTableCell::ReadXmlPlace(child));
        Repair(places, columns, rows, keep);
    }
    size_t index = 0;
    for (LxXmlElement child = cells.FirstChildElement(); child; child = child.NextSiblingElement(), ++index) {
        // A read refused for its work makes no more cells: their contents would be made only
        // to be dropped, and the load fails.
        if (LxSymbolBudget::OperationRefused())
            break;
        // Without a grid keep is empty, and every child is read.
        if (!keep.empty() && !keep[index])
            continue;
        g_cellsRead.Add();
        push_back(std::make_unique<CTableCell>());
        back()->XmlSerialize(package, child, false);
    }
}

std::vector<BYTE> CTableCellList::Repair(const std::vector<Place>& places, int columns, int rows,
                                         std::vector<bool>& keep)
{
    const int c = std::max(columns, 0), r = std::max(rows, 0);
    std::vector<BYTE> map(size_t(c) * size_t(r), 0);
    auto at = [&](int column, int row) -> BYTE& { return map[size_t(row - 1) * size_t(c) + size_t(column - 1)]; };
    keep.assign(places.size(), false);
    // Going backwards lets the last of several cells at one address win.
    for (size_t k = places.size(); k-- > 0;) {
        const Place& p = places[k];
        if (p.column > c || p.row > r || p.column < 1 || p.row < 1 || at(p.column, p.row) != 0)
            continue;
        keep[k] = true;
        // A span below 1 counts as 1, and the end is cut to the grid: column 3 with span 5 on 4
        // columns ends at 4. The sum is in 64 bits because stored spans can be huge.
        const int lastColumn = int(std::min<int64_t>(c, int64_t(p.column) + std::max(p.columnSpan, 1) - 1));
        const int lastRow = int(std::min<int64_t>(r, int64_t(p.row) + std::max(p.rowSpan, 1) - 1));
        for (int row = p.row; row <= lastRow; ++row) {
            for (int column = p.column; column <= lastColumn; ++column)
                at(column, row) = 2;
        }
        // Set after the loop, which marked this position 2 as well.
        at(p.column, p.row) = 1;
    }
    // A cell kept early can still be covered by one that stands before it in the list. With A at
    // column 1 spanning 2 and then B at column 2, B is kept first, A overwrites its mark with 2,
    // and B is dropped here.
    for (size_t k = places.size(); k-- > 0;) {
        if (keep[k] && at(places[k].column, places[k].row) == 2)
            keep[k] = false;
    }
    return map;
}
