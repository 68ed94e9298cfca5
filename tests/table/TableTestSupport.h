// Shared pieces of the table tests: tables with an evenly split grid, plain contents of a
// given size, and cells by address.
#pragma once

#include "layout/ObjectTestSupport.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TablePtr = std::unique_ptr<CTableObj, LxObjDelete>;

// A table of columns x rows over the frame, its grid split evenly and its cells built.
inline TablePtr MakeTable(int columns, int rows, const RECT& frame, int penWidth = 0)
{
    auto table = MakeLxObj<CTableObj>(frame);
    table->m_pen.lopnWidth.x = penWidth;
    table->m_nColumns = columns;
    table->m_nRows = rows;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    return table;
}

// A table whose grid lines are given (line 0 first), frame fitted to them at angle 0.
inline TablePtr MakeGridTable(const std::vector<int>& columnLines, const std::vector<int>& rowLines, int penWidth = 0)
{
    auto table = MakeLxObj<CTableObj>(RECT(0, 0, 0, 0));
    table->m_pen.lopnWidth.x = penWidth;
    table->m_nColumns = int(columnLines.size()) - 1;
    table->m_nRows = int(rowLines.size()) - 1;
    for (int v : columnLines)
        table->m_columnGrid.Add(v);
    for (int v : rowLines)
        table->m_rowGrid.Add(v);
    table->BuildCells();
    table->UpdateFrameFromGrid();
    return table;
}

inline std::vector<int> Lines(const CTableGrid& grid)
{
    std::vector<int> out;
    out.reserve(size_t(grid.GetSize()));
    for (int i = 0; i < grid.GetSize(); ++i)
        out.push_back(grid[i]);
    return out;
}

// A plain object of the given size, for contents whose frames the table only moves.
inline CLxObj* Block(int width, int height)
{
    return new CLxObj(RECT(0, 0, width, height));
}

inline CTableCell* Cell(const CTableObj& table, int column, int row)
{
    return table.GetCellAt(column, row);
}
