// Drawing a cable label: cell backgrounds as the table paints them, then the lines its kind
// asks for (cell edges, patch-panel separators or punch-down blocks) as one-pixel device
// lines, then the contents. Without a pen nothing is printed; the screen shows guides.
#include "table/CableObj.h"

#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "table/TableCell.h"

#include <algorithm>

namespace {

enum class CableSide { Left, Top, Right, Bottom };

// The sides of a cell across the label, before and after it in the direction of the columns.
CableSide NearSide(int angle)
{
    // Expects an angle from NormalCableAngle: 270 gives Bottom, but -90 would fall through to
    // Left.
    switch (angle) {
    case 90: return CableSide::Top;
    case 180: return CableSide::Right;
    case 270: return CableSide::Bottom;
    default: return CableSide::Left;
    }
}

CableSide FarSide(int angle)
{
    switch (angle) {
    case 90: return CableSide::Bottom;
    case 180: return CableSide::Left;
    case 270: return CableSide::Top;
    default: return CableSide::Right;
    }
}

int NormalCableAngle(int angle)
{
    const int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

}  // namespace

bool CCableObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // The address is inclusive, hence the -1: a cell in column 2 with a span of 2 covers columns 2
    // to 3.
    DrawCellBackgrounds(pDC, flags, [&](const CTableCell& cell, const RECT& r, const LxPen& pen) {
        const RECT address(cell.m_nColumn, cell.m_nRow, cell.m_nColumn + cell.m_nColumnSpan - 1,
                           cell.m_nRow + cell.m_nRowSpan - 1);
        DrawCellBorder(pDC, r, flags, pen, &address);
    });
    // A second pass, after all backgrounds and borders, so no neighbouring cell is painted over
    // contents that reach beyond their own cell.
    for (const auto& cell : m_cells) {
        // A cell may have no content. The DottedFrame bit is cleared for the contents and so
        // reaches only the cell pass above.
        if (CLxObj* obj = cell->m_pContent.get())
            obj->Draw(pDC, flags & ~DWORD(LxDraw::DottedFrame));
    }
    return true;
}

void CCableObj::DrawCellBorder(LxDC* pDC, const RECT& rect, DWORD flags, const LxPen& pen, const RECT* address)
{
    if (pen.Style() == PS_NULL)
        return;
    DrawCellBorderLines(pDC, rect, flags, pen, address);
}

void CCableObj::DrawCellBorderLines(LxDC* pDC, const RECT& rect, DWORD, const LxPen& pen, const RECT* address)
{
    // Paired with EndDeviceEdges below. The early returns sit in the two helpers, so the closing
    // call is reached for each kind.
    const DeviceEdges e = BeginDeviceEdges(pDC, pen, rect);
    if (CableType == PATCHPANEL) {
        DrawPatchPanelSeparators(pDC, e.left, e.top, e.right, e.bottom, e.wx, e.wy, address);
    } else if (CableType == PUNCHDOWN) {
        DrawPunchDownBlocks(pDC, e.left, e.top, e.right, e.bottom, e.wx, e.wy, address);
    } else {
        // Without an address no cell counts as last. Only the bottom edge of the last row and the
        // right edge of the last column pass true to the edge routines.
        const bool lastRow = address && address->bottom == m_nRows;
        const bool lastColumn = address && address->right == m_nColumns;
        DrawHorizontalEdge(pDC, false, e.left, e.top, e.right, e.wx, e.wy);
        DrawHorizontalEdge(pDC, lastRow, e.left, e.bottom, e.right, e.wx, e.wy);
        DrawVerticalEdge(pDC, false, e.left, e.top, e.bottom, e.wx, e.wy);
        DrawVerticalEdge(pDC, lastColumn, e.right, e.top, e.bottom, e.wx, e.wy);
    }
    EndDeviceEdges(pDC, e);
}

void CCableObj::DrawPatchPanelSeparators(LxDC* pDC, int left, int top, int right, int bottom, int wx, int wy,
                                         const RECT* address)
{
    if (CableType != PATCHPANEL || !pDC || !address)
        return;
    const int separator = m_patchPanel.Separator;
    // The range test relies on NONE being the lowest separator value and FRAME the highest;
    // anything outside draws nothing.
    if (separator < CCablePatchpanelData::NONE || separator > CCablePatchpanelData::FRAME)
        return;
    const int column = address->left;
    const int lastColumn = address->right;
    // SetSeparatorPen gives NONE a null pen, which DrawCellBorder turns away, so NONE arrives here
    // only when the caller hands in some other pen. It then gets the same full frame as FRAME.
    if (separator == CCablePatchpanelData::NONE || separator == CCablePatchpanelData::FRAME) {
        DrawHorizontalEdge(pDC, false, left, top, right, wx, wy);
        DrawHorizontalEdge(pDC, address->bottom == m_nRows, left, bottom, right, wx, wy);
        DrawVerticalEdge(pDC, false, left, top, bottom, wx, wy);
        DrawVerticalEdge(pDC, lastColumn == m_nColumns, right, top, bottom, wx, wy);
        return;
    }
    const int a = NormalCableAngle(m_nAngle);
    const bool alongX = a == 0 || a == 180;
    // The block's two edges across the label; the label's ends are not boundaries.
    const CableSide nearSide = NearSide(a), farSide = FarSide(a);
    const bool ticks = separator == CCablePatchpanelData::TIC;
    // A tick is a tenth of the cell's size across the label: a height of 200 gives 20 at each end
    // and leaves 160 open. Below 10 device units it is cut to 0.
    const int tick = alongX ? (bottom - top) / 10 : (right - left) / 10;
    // The side is Left or Right when the label runs along x, and Top or Bottom otherwise, so one
    // comparison settles the position.
    auto boundary = [&](CableSide side) {
        if (alongX) {
            const int x = side == CableSide::Left ? left : right;
            if (ticks) {
                DrawVerticalEdge(pDC, false, x, top, top + tick, wx, wy);
                DrawVerticalEdge(pDC, false, x, bottom - tick, bottom, wx, wy);
            } else {
                DrawVerticalEdge(pDC, false, x, top, bottom, wx, wy);
            }
        } else {
            const int y = side == CableSide::Top ? top : bottom;
            if (ticks) {
                DrawHorizontalEdge(pDC, false, left, y, left + tick, wx, wy);
                DrawHorizontalEdge(pDC, false, right - tick, y, right, wx, wy);
            } else {
                DrawHorizontalEdge(pDC, false, left, y, right, wx, wy);
            }
        }
    };
    // An inner boundary is drawn from both cells that share it. Four single columns have three
    // boundaries, and the outer ends stay open.
    if (column != 1)
        boundary(nearSide);
    if (lastColumn != m_nColumns)
        boundary(farSide);
}

void CCableObj::DrawPunchDownBlocks(LxDC* pDC, int left, int top, int right, int bottom, int wx, int wy,
                                    const RECT* address)
{
    if (CableType != PUNCHDOWN || !pDC || !address)
        return;
    const int a = NormalCableAngle(m_nAngle);
    const int column = address->left;
    const int lastColumn = address->right;
    // Only one of the two rows draws the shared line: the first at 0 and 90 degrees, the last at
    // 180 and 270, where the order of the rows is reversed.
    const int row = address->top;
    auto edge = [&](CableSide side, bool outer) {
        switch (side) {
        case CableSide::Left: DrawVerticalEdge(pDC, outer, left, top, bottom, wx, wy); break;
        case CableSide::Right: DrawVerticalEdge(pDC, outer, right, top, bottom, wx, wy); break;
        case CableSide::Top: DrawHorizontalEdge(pDC, outer, left, top, right, wx, wy); break;
        case CableSide::Bottom: DrawHorizontalEdge(pDC, outer, left, bottom, right, wx, wy); break;
        }
    };
    // The line between the two rows.
    if ((a == 0 || a == 90) && row == 1)
        edge(a == 0 ? CableSide::Bottom : CableSide::Left, false);
    else if ((a == 180 || a == 270) && row == m_nRows)
        edge(a == 180 ? CableSide::Bottom : CableSide::Left, false);

    const int blockType = m_punchDown.BlockType;
    // A backbone is closed at its start, after every blockType columns and at its end. With a
    // blockType of 4 and ten columns, lines stand before column 1 and after columns 4, 8 and 10.
    if (m_punchDown.SequenceType == CCablePunchDownData::BACKBONE) {
        if (column == 1)
            edge(NearSide(a), false);
        // The end is always closed, even when the last block is not full, and only there is the
        // edge drawn as an outer one.
        const bool last = lastColumn == m_nColumns;
        // Without a block type there are no blocks to close.
        if (last || (blockType > 0 && lastColumn % blockType == 0))
            edge(FarSide(a), last);
    } else if (blockType != 0) {
        // In the other sequences each cell gets both its edges whatever the size of blockType; a
        // blockType of 0 leaves just the line between the rows.
        edge(NearSide(a), false);
        edge(FarSide(a), lastColumn == m_nColumns);
    }
}
