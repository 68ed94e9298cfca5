// The grid geometry of the table and the relayout engine that fits grid, frame and contents.
#include "table/TableObj.h"

#include "layout/LxDoc.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxMath.h"
#include "platform/LxWorkProbe.h"
#include "table/TableCell.h"
#include "text/TextObj.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// How many relayouts tables have made, and how many grid lines cell fits have mapped to the
// frame, for those who bound the work.
LxWorkProbe g_relayouts("CTableObj.Relayouts");
LxWorkProbe g_linesMapped("CTableObj.GridLinesMapped");

// The remainder in C++ takes the sign of the angle, so a negative one is brought up by a full
// turn: -90 gives 270, and 450 gives 90.
int NormalizedAngle(int angle)
{
    int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

bool IsQuarterTurn(int angle)
{
    const int a = NormalizedAngle(angle);
    return a == 90 || a == 270;
}

// The frame positions of a table's grid lines, mapped once for the rectangles of every cell:
// a point's x follows the column line and its y the row line, or the other way round at a
// quarter turn.
struct TableFrameGridLines {
    std::vector<POINT> columns, rows;
    bool columnsAlongX = true;
    bool Holds(const CTableCell& cell) const
    {
        const auto within = [](int line, size_t count) { return line >= 0 && size_t(line) < count; };
        return within(cell.m_nColumn - 1, columns.size()) && within(cell.m_nRow - 1, rows.size()) &&
               within(cell.m_nColumn + cell.m_nColumnSpan - 1, columns.size()) &&
               within(cell.m_nRow + cell.m_nRowSpan - 1, rows.size());
    }
    // Gives the same rectangle as GetGridRect for the cell, but from the mapped lines. The corners
    // need normalizing because at 180 the first one lies right of and below the second. The
    // increments take in the pixel of the far line: lines at 0 and 50 give a right edge of 51.
    RECT CellRect(const CTableCell& cell) const
    {
        const auto at = [this](int i, int j) {
            const POINT c = columns[size_t(i)], r = rows[size_t(j)];
            return columnsAlongX ? POINT(c.x, r.y) : POINT(r.x, c.y);
        };
        const POINT p1 = at(cell.m_nColumn - 1, cell.m_nRow - 1);
        const POINT p2 = at(cell.m_nColumn + cell.m_nColumnSpan - 1, cell.m_nRow + cell.m_nRowSpan - 1);
        RECT r = RECT(p1.x, p1.y, p2.x, p2.y).Normalized();
        ++r.right;
        ++r.bottom;
        return r;
    }
};

// The frame positions of the table's grid lines, counted for those who bound the work.
void MapFrameGridLines(const CTableObj& table, TableFrameGridLines& lines)
{
    lines.columnsAlongX = !IsQuarterTurn(table.m_nAngle);
    for (int i = 0; i <= table.m_nColumns; ++i)
        lines.columns.push_back(table.GetGridPoint(table.m_nAngle, i, 0));
    for (int j = 0; j <= table.m_nRows; ++j)
        lines.rows.push_back(table.GetGridPoint(table.m_nAngle, 0, j));
    g_linesMapped.Add(int64_t(table.m_nColumns) + table.m_nRows + 2);
}

}  // namespace

bool CTableObj::HasGrid() const
{
    return m_nColumns >= 1 && m_nRows >= 1 && m_columnGrid.GetSize() == m_nColumns + 1 &&
           m_rowGrid.GetSize() == m_nRows + 1;
}

bool CTableObj::IsRightAngle() const
{
    const int a = NormalizedAngle(m_nAngle);
    return a == 0 || a == 90 || a == 180 || a == 270;
}

POINT CTableObj::GetGridPoint(int angle, int i, int j) const
{
    if (!HasGrid())
        return POINT(m_rect.left, m_rect.top);
    const int x0 = m_columnGrid[i];
    const int y0 = m_rowGrid[j];
    const int w = m_columnGrid[m_nColumns] - x0;
    const int h = m_rowGrid[m_nRows] - y0;
    POINT p(0, 0);
    switch (NormalizedAngle(angle)) {
    case 0: p = POINT(x0, y0); break;
    case 90: p = POINT(h, x0); break;
    case 180: p = POINT(w, h); break;
    case 270: p = POINT(y0, w); break;
    default: break;
    }
    return GridToFrame(p);
}

// Scales a turned grid point so that the last line falls on the last pixel inside the half pen:
// with an inner width of 201 and a last line of 100, 50 becomes 100. It reads the last lines
// unchecked, so the grid must exist; GetGridPoint tests that first.
POINT CTableObj::GridToFrame(POINT point) const
{
    RECT inner = m_rect.Normalized();
    const int half = GetPenHalf();
    inner.DeflateRect(half, half);
    const int a = NormalizedAngle(m_nAngle);
    const int columnEnd = m_columnGrid[m_nColumns];
    const int rowEnd = m_rowGrid[m_nRows];
    if (a == 0 || a == 180) {
        point.x = MulDiv(point.x, inner.Width() - 1, columnEnd);
        point.y = MulDiv(point.y, inner.Height() - 1, rowEnd);
    } else if (a == 90 || a == 270) {
        point.x = MulDiv(point.x, inner.Width() - 1, rowEnd);
        point.y = MulDiv(point.y, inner.Height() - 1, columnEnd);
    }
    point.x += inner.left;
    point.y += inner.top;
    return point;
}

RECT CTableObj::GetGridRect(int column1, int row1, int column2, int row2) const
{
    if (column1 > column2)
        std::swap(column1, column2);
    if (row1 > row2)
        std::swap(row1, row2);
    const POINT p1 = GetGridPoint(m_nAngle, column1 - 1, row1 - 1);
    const POINT p2 = GetGridPoint(m_nAngle, column2 - 1, row2 - 1);
    RECT r = RECT(p1.x, p1.y, p2.x, p2.y).Normalized();
    ++r.right;
    ++r.bottom;
    return r;
}

RECT CTableObj::GetCellRect(const CTableCell* cell, int kind) const
{
    RECT r = GetGridRect(cell->m_nColumn, cell->m_nRow, cell->m_nColumn + cell->m_nColumnSpan,
                         cell->m_nRow + cell->m_nRowSpan);
    if (kind == 0) {
        // Kind 0 is the room for contents: the margin, and 1 more for the grid line's own pixel.
        // FitCellContents uses the same inset, so the two must change together. Kinds other than 0
        // and 2 keep the border lines in the rectangle.
        const int d = GetCellMargin() + 1;
        r.DeflateRect(d, d);
    } else if (kind == 2) {
        const int d = GetDragInset();
        r.DeflateRect(d, d);
    }
    return r;
}

// Sizes the frame so that GridToFrame maps one to one. A last column line of 100 and a half pen of
// 2 give a width of 105; taking the pen off leaves 101, whose last pixel is 100 again. At an angle
// that is no right angle the frame becomes empty.
void CTableObj::UpdateFrameFromGrid()
{
    const int a = NormalizedAngle(m_nAngle);
    if (!HasGrid())
        return;
    if (!IsRightAngle()) {
        m_rect = RECT(0, 0, 0, 0);
        return;
    }
    // In 64 bits: a crafted grid may end at INT_MAX; the frame then ends at the int range.
    const int64_t half = GetPenHalf();
    const int64_t columnExtent = int64_t(m_columnGrid[m_nColumns]) + 1 + 2 * half;
    const int64_t rowExtent = int64_t(m_rowGrid[m_nRows]) + 1 + 2 * half;
    const bool turned = a == 90 || a == 270;
    const int64_t width = turned ? rowExtent : columnExtent;
    const int64_t height = turned ? columnExtent : rowExtent;
    const RECT frame = m_rect.Normalized();
    // The corner the frame keeps: top left at 0, top right at 90, bottom right at 180.
    const bool keepsRight = a == 90 || a == 180;
    const bool keepsBottom = a == 180 || a == 270;
    const int64_t left = keepsRight ? int64_t(frame.right) - width : frame.left;
    const int64_t top = keepsBottom ? int64_t(frame.bottom) - height : frame.top;
    m_rect = RECT(SaturateInt(left), SaturateInt(top), SaturateInt(left + width), SaturateInt(top + height));
}

// Stretches the lines up to the given counts until the last of them reaches the inner frame's last
// pixel; 0 means all lines. For an inner width of 101 and a last line of 200, a line at 50 moves
// to 25. Lines after the given counts stay where they are.
void CTableObj::ScaleGridToFrame(int columns, int rows)
{
    if (!HasGrid())
        return;
    if (columns == 0)
        columns = m_nColumns;
    if (rows == 0)
        rows = m_nRows;
    RECT inner = m_rect.Normalized();
    const int half = GetPenHalf();
    inner.DeflateRect(half, half);
    int width = inner.Width();
    int height = inner.Height();
    // At a quarter turn the columns run along the frame's height.
    if (IsQuarterTurn(m_nAngle))
        std::swap(width, height);
    const int lastColumn = m_columnGrid[columns];
    for (int i = 1; i <= columns; ++i)
        m_columnGrid.ElementAt(i) = MulDiv(m_columnGrid[i], width - 1, lastColumn);
    const int lastRow = m_rowGrid[rows];
    for (int j = 1; j <= rows; ++j)
        m_rowGrid.ElementAt(j) = MulDiv(m_rowGrid[j], height - 1, lastRow);
}

void CTableObj::ResetGrid(int columns, int rows)
{
    m_nColumns = columns;
    m_nRows = rows;
    m_columnGrid.SetSize(columns + 1);
    m_rowGrid.SetSize(rows + 1);
    m_columnGrid.ElementAt(0) = 0;
    m_rowGrid.ElementAt(0) = 0;
}

void CTableObj::InitGrid(int mode, int column, int row)
{
    ResetGrid(m_nColumns, m_nRows);
    const int g = GetMinimumGap();
    if (mode == 0) {
        RECT inner = m_rect.Normalized();
        const int half = GetPenHalf();
        inner.DeflateRect(half, half);
        // In 64 bits: a wide pen's gap times the count passes int, and the lines stop at its end.
        auto split = [g](CTableGrid& grid, int count, int64_t extent) {
            const int64_t q = extent / count;
            const int64_t r = extent % count;
            for (int j = 1; j <= count; ++j) {
                const int64_t width = j <= r ? q + 1 : q;
                grid.ElementAt(j) = SaturateInt(grid[j - 1] + std::max<int64_t>(g, width) - 1);
            }
        };
        if (column != m_nColumns)
            split(m_columnGrid, m_nColumns, int64_t(inner.right) - inner.left);
        if (row != m_nRows)
            split(m_rowGrid, m_nRows, int64_t(inner.bottom) - inner.top);
    } else if (mode == 1) {
        for (int j = 1; j <= m_nColumns; ++j)
            m_columnGrid.ElementAt(j) = SaturateInt(int64_t(m_columnGrid[j - 1]) + g);
        for (int j = 1; j <= m_nRows; ++j)
            m_rowGrid.ElementAt(j) = SaturateInt(int64_t(m_rowGrid[j - 1]) + g);
    } else if (mode == 2) {
        if (column >= 1) {
            for (int i = column + 1; i <= m_nColumns; ++i)
                m_columnGrid.ElementAt(i) = m_columnGrid[i - 1] + m_columnGrid[column] - m_columnGrid[column - 1];
        }
        if (row >= 1) {
            for (int j = row + 1; j <= m_nRows; ++j)
                m_rowGrid.ElementAt(j) = m_rowGrid[j - 1] + m_rowGrid[row] - m_rowGrid[row - 1];
        }
    }
}

void CTableObj::BuildCells()
{
    RebuildCells(true);
}

// Brings the cell list in line with the counts: kept cells move to the front in their order, the
// others are destroyed, and each place the map marks 0 gets a new cell. Pointers to dropped cells
// are dead afterwards.
void CTableObj::RebuildCells(bool checkLinks)
{
    const int c = m_nColumns;
    const int r = m_nRows;
    std::vector<CTableCellList::Place> places;
    places.reserve(m_cells.size());
    for (const auto& cell : m_cells)
        places.push_back({cell->m_nColumn, cell->m_nRow, cell->m_nColumnSpan, cell->m_nRowSpan});
    std::vector<bool> keep;
    const std::vector<BYTE> map = CTableCellList::Repair(places, c, r, keep);
    // Columns and rows count from 1, the map runs row by row from 0: in a table of 4 columns,
    // column 3 of row 2 is entry 6.
    auto at = [&](int column, int row) { return map[size_t(row - 1) * size_t(c) + size_t(column - 1)]; };
    size_t kept = 0;
    for (size_t k = 0; k < m_cells.size(); ++k) {
        if (!keep[k])
            continue;
        CTableCell* cell = m_cells[k].get();
        // A cell in column 3 of 4 can span 2 at most. The clamp needs an upper bound of at least
        // 1, so a kept cell must start inside the grid.
        cell->m_nColumnSpan = std::clamp(cell->m_nColumnSpan, 1, c + 1 - cell->m_nColumn);
        cell->m_nRowSpan = std::clamp(cell->m_nRowSpan, 1, r + 1 - cell->m_nRow);
        if (kept != k)
            m_cells[kept] = std::move(m_cells[k]);
        ++kept;
    }
    m_cells.resize(kept);
    for (int row = 1; row <= r; ++row) {
        for (int column = 1; column <= c; ++column) {
            if (at(column, row) != 0)
                continue;
            auto cell = std::make_unique<CTableCell>();
            cell->m_nColumn = column;
            cell->m_nRow = row;
            cell->m_pOwner = this;
            m_cells.push_back(std::move(cell));
        }
    }
    // Links are checked only once the list is settled, since cells have been destroyed and added
    // above.
    if (checkLinks && m_pDocument && m_pDocument->GetCurrentPage())
        m_pDocument->ValidateObjectLinks(*m_pDocument->GetCurrentPageObjList(), FALSE);
}

void CTableObj::FitColumns(int mode)
{
    FitGridLines(mode, true);
}

void CTableObj::FitRows(int mode)
{
    FitGridLines(mode, false);
}

// Moves the lines of one direction to suit the contents. Mode 0 takes the contents' size, lines
// without contents keeping their old width; modes 1, 2 and 3 only widen cells at first, and mode 3
// then takes growth back from lines without contents.
void CTableObj::FitGridLines(int mode, bool columns)
{
    if (!HasGrid())
        return;
    const int count = columns ? m_nColumns : m_nRows;
    CTableGrid& grid = columns ? m_columnGrid : m_rowGrid;
    const int margin = GetCellMargin();
    const int g = GetMinimumGap();
    // A content's extent along the grid: its frame's width for columns of an upright table.
    const bool alongWidth = columns != IsQuarterTurn(m_nAngle);

    // The cells by the line they end at, in list order: a line looks at its own cells only,
    // where walking every cell for every line would cost a tall table the square of its rows.
    std::vector<std::vector<CTableCell*>> endingAt(size_t(count) + 1);
    for (const auto& cell : m_cells) {
        const int start = columns ? cell->m_nColumn : cell->m_nRow;
        int& span = columns ? cell->m_nColumnSpan : cell->m_nRowSpan;
        span = std::min(span, count - start + 1);
        const int end = start - 1 + span;
        if (end >= 1 && end <= count)
            endingAt[size_t(end)].push_back(cell.get());
    }
    // Lines are summed in 64 bits and brought back into int at the end: a crafted file's
    // contents and grid can be as wide as int allows.
    std::vector<int64_t> n(size_t(count) + 1, 0);
    std::vector<char> flexible(size_t(count) + 1, 0);
    int flexibleCount = 0;
    for (int i = 1; i <= count; ++i) {
        n[size_t(i)] = 0;
        int64_t keep = 0;
        bool hasContent = false;
        // The line goes to the furthest position a cell ending here asks for. Each cell counts
        // from its own starting line, which for a span of at least 1 has been settled earlier in
        // this walk.
        for (CTableCell* cell : endingAt[size_t(i)]) {
            const int start = columns ? cell->m_nColumn : cell->m_nRow;
            int64_t need = 2 * int64_t(margin);
            if (CLxObj* obj = cell->m_pContent.get()) {
                const RECT& f = obj->m_rect;
                need += alongWidth ? int64_t(f.right) - f.left : int64_t(f.bottom) - f.top;
                hasContent = true;
            }
            const int64_t old = int64_t(grid[i]) - grid[start - 1] - 1;
            const int64_t base = n[size_t(start - 1)] + 1;
            int64_t candidate = base;
            switch (mode) {
            case 0:
                keep = base + old;
                candidate = base + need;
                break;
            case 1:
            case 3: candidate = base + std::max(need, old); break;
            case 2:
                candidate = base + std::max(need, old);
                // Written back at once, so that cells starting at this line measure their old
                // width from its new place.
                grid.ElementAt(i) = SaturateInt(candidate);
                break;
            default: break;
            }
            n[size_t(i)] = std::max(n[size_t(i)], candidate);
        }
        if (mode == 0 && !hasContent)
            n[size_t(i)] = keep;
        // A line where no cell ends is still 0 and does not count as flexible.
        if (mode == 3 && n[size_t(i)] > 0 && !hasContent) {
            flexible[size_t(i)] = 1;
            ++flexibleCount;
        }
    }
    const int64_t growth = n[size_t(count)] - grid[count];
    if (flexibleCount > 0 && growth > 0) {
        std::vector<int64_t> width(size_t(count) + 1, 0);
        // Widths are taken before the loop below rewrites the positions they come from.
        for (int i = 1; i <= count; ++i)
            width[size_t(i)] = n[size_t(i)] - n[size_t(i - 1)];
        const int64_t share = growth / flexibleCount;
        int seen = 0;
        for (int i = 1; i <= count; ++i) {
            // An unset line stays 0. The next line's width was measured from that 0 too, so the
            // sum still holds.
            if (n[size_t(i)] <= 0)
                continue;
            int64_t w = width[size_t(i)];
            if (flexible[size_t(i)]) {
                ++seen;
                // The last flexible line also gives the remainder: a growth of 10 over 3 lines is
                // 3, 3 and 4. The minimum gap limits what a line gives, so some growth may remain.
                const int64_t give = seen == flexibleCount ? growth - (flexibleCount - 1) * share : share;
                w = std::max<int64_t>(w - give, g);
            }
            n[size_t(i)] = n[size_t(i - 1)] + w;
        }
    }
    CTableGrid fitted;
    for (int64_t v : n)
        fitted.Add(SaturateInt(v));
    fitted.SpreadUnsetLines();
    grid = fitted;
}

// Mode 0 sizes each content to its cell and returns false if one stays too large; mode 2 only
// narrows contents that are too wide; other modes just align. Only mode 0 can turn the result
// false.
bool CTableObj::FitCellContents(int mode)
{
    bool fits = true;
    if (!HasGrid())
        return fits;
    const int d = GetCellMargin() + 1;
    // The contents change, the grid and the frame do not: their lines are mapped once, when
    // the first content is met. A table of empty cells (a cable label's blocks) maps none: it
    // is fitted again each time its frame moves.
    TableFrameGridLines lines;
    bool mapped = false;
    for (const auto& cell : m_cells) {
        // An operation refused for its work lays out no more cells: it fails.
        if (LxSymbolBudget::OperationRefused())
            break;
        CLxObj* obj = cell->m_pContent.get();
        if (!obj)
            continue;
        if (!mapped) {
            MapFrameGridLines(*this, lines);
            mapped = true;
        }
        RECT r = lines.Holds(*cell) ? lines.CellRect(*cell)
                                    : GetGridRect(cell->m_nColumn, cell->m_nRow, cell->m_nColumn + cell->m_nColumnSpan,
                                                  cell->m_nRow + cell->m_nRowSpan);
        r.DeflateRect(d, d);
        if (mode == 0) {
            if (auto* text = dynamic_cast<CTextObj*>(obj)) {
                if (!m_bAutoSize)
                    text->ResetToShrinkFit();
                obj->SetRect(r);
            } else if (obj->Query(LxQuery::KeepsAspect, 0, nullptr)) {
                const RECT before = obj->m_rect;
                obj->SetRectAnchored(r, 1, 0);
                // A content that would vanish gets its former frame back and counts as not
                // fitting.
                if (obj->m_rect.Width() == 0 || obj->m_rect.Height() == 0) {
                    obj->m_rect = before;
                    fits = false;
                }
            } else {
                obj->SetRect(r);
            }
            // Measured again after sizing, because the object may not have taken the size it was
            // given.
            const RECT f = obj->m_rect.Normalized();
            if (f.Width() > r.Width() || f.Height() > r.Height())
                fits = false;
        } else if (mode == 2) {
            if (obj->m_rect.Normalized().Width() > r.Width())
                obj->SetRectAnchored(r, 2, 0);
        }
        if (cell->m_pOwner == this)
            cell->AlignContent(r);
        else
            cell->AlignContent();
    }
    return fits;
}

// The order matters. The grid is scaled to the frame first, so that line distances and content
// sizes share one unit; then the lines are fitted, the frame follows them, and the contents are
// aligned to the final cells. With auto-size and mode 0 the contents keep their size and the table
// adapts; otherwise they are first sized to the present cells.
void CTableObj::Relayout(int mode)
{
    g_relayouts.Add();
    Invalidate(nullptr);
    int fitMode = 0;
    if (!m_bAutoSize || mode != 0) {
        FitCellContents(0);
        fitMode = mode == 1 ? 1 : 3;
    }
    ScaleGridToFrame(0, 0);
    FitColumns(fitMode);
    FitRows(fitMode);
    UpdateFrameFromGrid();
    FitCellContents(1);
    // Called again because the frame may have moved since the first call.
    Invalidate(nullptr);
}
