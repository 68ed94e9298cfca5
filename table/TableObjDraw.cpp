// Drawing the table: cell pattern fills, bands of one-pixel device lines for the borders (both
// cells of a shared edge draw it, on the same pixels), then the contents.
#include "table/TableObj.h"

#include "layout/LxPanel.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/LxRegion.h"
#include "table/TableCell.h"

#include <algorithm>
#include <cstdint>

namespace {

// With this flag set, DrawContent skips contents whose INI export kind is neither 0 nor 4, and
// GridLinePen adds no guide lines in place of a null pen.
constexpr DWORD kDrawOnlyUnexported = 0x10000;
constexpr COLORREF kTableGuideColor = 0xC0C0C0;
constexpr COLORREF kTableGuideColorOnGrey = 0x808080;

// One matching channel is enough, so dark red 0x0000C0 counts as grey just as 0xC0C0C0 does, and
// the darker guide colour is then used.
bool HasGreyByte(COLORREF color)
{
    return (color & 0xFF) == 0xC0 || ((color >> 8) & 0xFF) == 0xC0 || ((color >> 16) & 0xFF) == 0xC0;
}

}  // namespace

// A table with a null pen still shows its grid on screen, in a guide colour that stands out from
// what lies under it. On a printer the null pen is returned as it is, and the border callback in
// DrawContent then draws no edges.
LxPen CTableObj::GridLinePen(LxDC* pDC, COLORREF under, DWORD flags)
{
    LxPen pen = pDC->GetPen();
    if (pen.Style() == PS_NULL && !pDC->IsPrinting() && !(flags & kDrawOnlyUnexported))
        pen = LxPen(PS_SOLID, 0, HasGreyByte(under) ? kTableGuideColorOnGrey : kTableGuideColor);
    return pen;
}

// Fills and borders of the whole table are finished before the first content is drawn, so the
// background of a later cell cannot cover the content of an earlier one.
bool CTableObj::DrawContent(LxDC* pDC, DWORD flags)
{
    DrawCellBackgrounds(pDC, flags, [&](const CTableCell& cell, const RECT& r, const LxPen& pen) {
        // The last column and row a cell covers decide whether its far edges are outer ones: a
        // cell at column 2 with span 2 ends in column 3.
        if (pen.Style() != PS_NULL)
            DrawCellBorders(pDC, pen, cell.m_nColumn + cell.m_nColumnSpan - 1, cell.m_nRow + cell.m_nRowSpan - 1, r);
    });

    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        if (!obj)
            continue;
        if (flags & kDrawOnlyUnexported) {
            const int kind = obj->Query(LxQuery::IniExportKind, 0, nullptr);
            if (kind != 0 && kind != 4)
                continue;
        }
        obj->Draw(pDC, flags & ~DWORD(LxDraw::DottedFrame));
    }
    return true;
}

void CTableObj::DrawCellBackgrounds(LxDC* pDC, DWORD flags, const CellBorderDrawer& border)
{
    if (Query(LxQuery::PlaceholderState, 0, nullptr) && !(flags & LxDraw::NoDecorations))
        DrawHalftoneFrame(pDC, m_rect, TRUE);
    if (!HasGrid())
        return;
    // The guide colour is chosen against what the table is drawn over.
    const COLORREF under = pDC->GetBkColor();
    CLxGdi gdi;
    gdi.Select(pDC, this, flags);
    // GridLinePen reads the pen selected in the DC, so this has to come after Select and before
    // Restore.
    const LxPen pen = GridLinePen(pDC, under, flags);
    // The borders of all cells are painted together, each part of them before a background
    // is painted over it, so that the picture is that of each cell painted in turn.
    m_gatherEdges = true;
    // While m_gatherEdges is set, DrawEdgeLines collects bands without painting them. The bands
    // still waiting after the loop are painted before Restore puts the DC back.
    for (const auto& cell : m_cells) {
        const RECT r = GetGridRect(cell->m_nColumn, cell->m_nRow, cell->m_nColumn + cell->m_nColumnSpan,
                                   cell->m_nRow + cell->m_nRowSpan);
        FillCellBackground(pDC, &*cell, r, flags);
        border(*cell, r, pen);
    }
    m_gatherEdges = false;
    m_edgeBands.Paint(pDC);
    gdi.Restore(pDC);
}

// A pattern brush of the cell wins over the fill of the table. Any other brush style falls through
// to m_nFillKind, and if that names no pattern either, nothing is painted and the gathered edges
// stay where they are.
void CTableObj::FillCellBackground(LxDC* pDC, const CTableCell* cell, const RECT& rect, DWORD flags)
{
    const UINT style = cell->m_brush.lbStyle;
    if (style == BS_DIBPATTERN || style == BS_DIBPATTERNPT)
        FillCellBackground(pDC, rect, flags, true, cell->m_brush, cell->m_clrBack);
    else if (style == BS_PATTERN)
        FillCellBackground(pDC, rect, flags, false, cell->m_brush, cell->m_clrBack);
    else if (m_nFillKind == LxFill::PicturePattern)
        FillCellBackground(pDC, rect, flags, true, m_brush, m_clrBack);
    else if (m_nFillKind == LxFill::Pattern)
        FillCellBackground(pDC, rect, flags, false, m_brush, m_clrBack);
}

void CTableObj::FillCellBackground(LxDC* pDC, const RECT& rect, DWORD flags, bool libraryPattern, const LOGBRUSH& brush,
                                   COLORREF background)
{
    RECT area = rect;
    if (CLxPanel::AdjustDraw() > 0)
        AdjustRectForPen(pDC, area);
    area = area.Normalized();
    LxRect device = area;
    pDC->LPtoDP(device);
    // The clip region is built in device units, while the area handed to the fill stays logical.
    const LxRegion region = LxRegion::Rect(device.Normalized());
    // Bands gathered so far that lie under this area must reach the DC now; left to the final
    // Paint, they would come out on top of this fill.
    m_edgeBands.PaintUnder(pDC, device);
    // For a mono mask the colours of the DC stay as the caller set them.
    const bool colours = !(flags & LxDraw::MonoMask);
    COLORREF oldBack = 0;
    COLORREF oldText = 0;
    if (colours) {
        oldBack = pDC->SetBkColor(background);
        oldText = pDC->SetTextColor(brush.lbColor);
    }
    if (libraryPattern) {
        FillRegionWithLibraryPattern(pDC, area, int(brush.lbHatch), &region, !colours);
    } else {
        QImage cell;
        // A pattern that cannot be loaded leaves the cell unfilled, but the colours below are
        // still restored.
        if (LoadPatternCell(cell, int(brush.lbHatch), pDC))
            TileBitmap(pDC, area, cell, &region, FALSE);
    }
    if (colours) {
        pDC->SetBkColor(oldBack);
        pDC->SetTextColor(oldText);
    }
}

// Switches the DC to plain device pixels for drawing edges. Each call needs a matching
// EndDeviceEdges, which uses the saved state and the old pen held in the result.
CTableObj::DeviceEdges CTableObj::BeginDeviceEdges(LxDC* pDC, const LxPen& pen, const RECT& rect)
{
    LxRect r = rect;
    --r.right;
    --r.bottom;
    LxPoint corners[2] = {LxPoint(r.left, r.top), LxPoint(r.right, r.bottom)};
    // The corners and pen widths are converted while the logical mapping is still in force; after
    // the switch to MM_TEXT the same calls would return them unscaled.
    pDC->LPtoDP(corners, 2);
    const int wx = std::max(1, pDC->LPtoDPX(pen.Width()));
    const int wy = std::max(1, pDC->LPtoDPY(pen.Width()));
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    // The selected pen is one pixel wide because thickness comes from drawing several lines side
    // by side, wx or wy of them. A pen of width 0 still gives one line.
    const LxPen oldPen = pDC->SelectPen(LxPen(pen.Style(), 1, pen.Color()));
    pDC->SetBkMode(TRANSPARENT);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y, wx, wy, saved, oldPen};
}

void CTableObj::EndDeviceEdges(LxDC* pDC, const DeviceEdges& e)
{
    pDC->SelectPen(e.oldPen);
    pDC->RestoreDC(e.saved);
}

void CTableObj::DrawCellBorders(LxDC* pDC, const LxPen& pen, int lastColumn, int lastRow, const RECT& rect)
{
    const DeviceEdges e = BeginDeviceEdges(pDC, pen, rect);
    // Top and left edges are placed as inner ones even on the table's border; the bottom and right
    // edges count as outer when the cell reaches the last row or column.
    DrawHorizontalEdge(pDC, false, e.left, e.top, e.right, e.wx, e.wy);
    DrawHorizontalEdge(pDC, lastRow == m_nRows, e.left, e.bottom, e.right, e.wx, e.wy);
    DrawVerticalEdge(pDC, false, e.left, e.top, e.bottom, e.wx, e.wy);
    DrawVerticalEdge(pDC, lastColumn == m_nColumns, e.right, e.top, e.bottom, e.wx, e.wy);
    EndDeviceEdges(pDC, e);
}

// Centres wy lines on y. With wy = 4 an inner edge starts at y - 1 and an outer one at y - 2, so
// an even width leans back into the table; with an odd width both start at the same line. The ends
// are lengthened by about half the vertical edges' width, so that the corners are filled.
void CTableObj::DrawHorizontalEdge(LxDC* pDC, bool outer, int x1, int y, int x2, int wx, int wy)
{
    const int64_t first = int64_t(y) - (wy - (outer ? 0 : 1)) / 2;
    DrawEdgeLines(pDC, true, first, wy, int64_t(x1) - (wx - 1) / 2, int64_t(x2) + wx / 2);
}

void CTableObj::DrawVerticalEdge(LxDC* pDC, bool outer, int x, int y1, int y2, int wx, int wy)
{
    const int64_t first = int64_t(x) - (wx - (outer ? 0 : 1)) / 2;
    DrawEdgeLines(pDC, false, first, wx, int64_t(y1) - (wy - 1) / 2, int64_t(y2) + wy / 2);
}

void CTableObj::DrawEdgeLines(LxDC* pDC, bool horizontal, int64_t first, int count, int64_t from, int64_t to)
{
    m_edgeBands.Add(pDC, horizontal, first, count, from, to);
    // Outside the gathering loop there is no later flush, so the band is painted at once.
    if (!m_gatherEdges)
        m_edgeBands.Paint(pDC);
}
