// What the layout view's tools do with a table: hit codes for frame handles, grid lines and
// cells, dragging grid lines, dropping objects into cells and taking them out, and pasting CSV.
#include "table/TableObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxView.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/RuntimeClass.h"
#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/LxDC.h"
#include "table/CsvFile.h"
#include "table/TableCell.h"
#include "text/TextObj.h"

#include <QMimeData>

#include <algorithm>

namespace {

// HitTest in frame mode tries the eight frame handles before grid lines; in parts mode it looks
// for grid lines and then cells.
constexpr int kTableHandleModeFrame = 1, kTableHandleModeParts = 2;
// These are frame handle codes, not indexes; RotateEdgeHandle gives them their clockwise order.
constexpr int kEdgeTop = 2, kEdgeRight = 5, kEdgeBottom = 7, kEdgeLeft = 4;

// The remainder of a negative angle is negative in C++, so -90 is lifted to 270, while 450 becomes
// 90.
int TableAngle(int angle)
{
    int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

// The class is looked up by its runtime name; if no such class is registered, no object counts as
// a cable.
bool IsCableObject(const CLxObj* obj)
{
    const CRuntimeClass* cable = CRuntimeClass::FromName("CCableObj");
    return obj && cable && obj->IsKindOf(cable);
}

}  // namespace

int CTableObj::GetHandleCount(int) const
{
    return m_nColumns + m_nRows + 10;
}

// The handle of a grid line sits halfway along it. At 90 or 270 degrees column lines run
// horizontally, so the coordinate replaced by the frame's middle is the other one. The sums are
// made in 64 bits because two large coordinates could overflow.
POINT CTableObj::GetHandlePoint(int handle, int) const
{
    const int a = TableAngle(m_nAngle);
    const bool upright = a == 0 || a == 180;
    switch (ClassifyHitCode(handle)) {
    case HitFrame: return GetRectHandlePoint(m_rect, handle);
    case HitColumnLine: {
        POINT p = GetGridPoint(m_nAngle, GetGridLineIndex(handle), 0);
        if (upright)
            p.y = LONG((int64_t(m_rect.top) + m_rect.bottom) / 2);
        else
            p.x = LONG((int64_t(m_rect.left) + m_rect.right) / 2);
        return p;
    }
    case HitRowLine: {
        POINT p = GetGridPoint(m_nAngle, 0, GetGridLineIndex(handle));
        if (upright)
            p.x = LONG((int64_t(m_rect.left) + m_rect.right) / 2);
        else
            p.y = LONG((int64_t(m_rect.top) + m_rect.bottom) / 2);
        return p;
    }
    case HitCell: {
        const POINT address = GetCellAddress(handle);
        // This is the centre of a single grid position; the span of a cell is not considered.
        return GetGridRect(address.x, address.y, address.x + 1, address.y + 1).CenterPoint();
    }
    default: return POINT(0, 0);
    }
}

RECT CTableObj::GetHandleRect(int handle, CLxView* view, int mode) const
{
    const int kind = ClassifyHitCode(handle);
    if (kind == HitFrame)
        return CLxObj::GetHandleRect(handle, view, mode);
    if (kind != HitColumnLine && kind != HitRowLine)
        return RECT(0, 0, 0, 0);
    const POINT p = GetHandlePoint(handle, mode);
    RECT r(p, p);
    const int h = GetLineStripHalfWidth();
    const int a = TableAngle(m_nAngle);
    const bool upright = a == 0 || a == 180;
    const int halfWidth = m_rect.Normalized().Width() / 2;
    const int halfHeight = m_rect.Normalized().Height() / 2;
    // Strips run across the line and along the whole frame.
    if ((kind == HitColumnLine) == upright)
        r.InflateRect(h, halfHeight);
    else
        r.InflateRect(halfWidth, h);
    return r;
}

int CTableObj::HitTest(POINT point, CLxView* view, int mode) const
{
    if (mode == 0) {
        const int hit = CLxObj::HitTest(point, view, mode);
        return hit > 0 ? hit : 0;
    }
    if (mode != kTableHandleModeFrame && mode != kTableHandleModeParts)
        return 0;
    // A grid line hidden under a spanning cell cannot be taken there.
    auto underSpan = [&]() {
        for (const auto& cell : m_cells) {
            if ((cell->m_nColumnSpan > 1 || cell->m_nRowSpan > 1) && GetCellRect(cell.get(), 0).PtInRect(point))
                return true;
        }
        return false;
    };
    if (mode == kTableHandleModeFrame) {
        // Frame handles are tried first, so where one overlaps the strip of a grid line the handle
        // wins.
        for (int i = 1; i <= 8; ++i) {
            if (GetHandleRect(i, view, 1).PtInRect(point))
                return i;
        }
        const int code = CLxObj::HitTest(point, view, mode);
        const int kind = ClassifyHitCode(code);
        // In frame mode a line under a spanning cell gives no hit at all, whereas in parts mode
        // the same point goes on to the cell test.
        if ((kind == HitColumnLine || kind == HitRowLine) && underSpan())
            return 0;
        return code;
    }
    const int code = CLxObj::HitTest(point, view, mode);
    const int kind = ClassifyHitCode(code);
    if ((kind == HitColumnLine || kind == HitRowLine) && !underSpan())
        return code;
    if (const CTableCell* cell = GetCellAtPoint(1, point.x, point.y))
        return GetCellCode(cell->m_nColumn, cell->m_nRow);
    return 0;
}

BOOL CTableObj::MoveHandleTo(int handle, int x, int y, int)
{
    switch (ClassifyHitCode(handle)) {
    case HitFrame: {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        return SetRect(r);
    }
    case HitColumnLine:
    case HitRowLine: return DragGridLine(handle, true, x, y);
    default: return FALSE;
    }
}

// Steps clockwise, one place for each 90 degrees: the left edge (index 3) turned by 180 gives (3 +
// 2) % 4 = 1, the right edge. An unknown edge, such as 0 for none, comes back unchanged.
int CTableObj::RotateEdgeHandle(int edge, int angle)
{
    static constexpr int kOrder[4] = {kEdgeTop, kEdgeRight, kEdgeBottom, kEdgeLeft};
    const int a = TableAngle(angle);
    const int* at = std::find(std::begin(kOrder), std::end(kOrder), edge);
    if (a == 0 || at == std::end(kOrder))
        return edge;
    return kOrder[(int(at - std::begin(kOrder)) + a / 90) % 4];
}

// Names the side of the frame, as seen on screen, that moves with a grid line, or 0 if the frame
// keeps its size. With Ctrl an inner line pushes all later lines along, so it is the far edge that
// moves.
int CTableObj::GetGridLineEdge(int code, int angle, bool ctrl) const
{
    int edge = 0;
    if (code == 9)
        edge = kEdgeLeft;
    else if (code == m_nColumns + 9 || (ctrl && IsInnerColumnLine(code)))
        edge = kEdgeRight;
    else if (code == m_nColumns + 10)
        edge = kEdgeTop;
    else if (code == m_nColumns + m_nRows + 10 || (ctrl && IsInnerRowLine(code)))
        edge = kEdgeBottom;
    return RotateEdgeHandle(edge, angle);
}

// Moves one line in the unrotated grid, then rebuilds the frame from the grid and shifts it so
// that the side opposite the drag stays put. Without apply the contents are not refitted, but the
// grid and frame members are still changed, and the caller must put them back. Returns 0 if the
// code is no grid line or there is no grid.
int CTableObj::DragGridLine(int code, bool apply, int x, int y, const GridLineRule& rule)
{
    const int kind = ClassifyHitCode(code);
    if ((kind != HitColumnLine && kind != HitRowLine) || !HasGrid())
        return 0;
    const int angle = m_nAngle;
    const RECT savedFrame = m_rect;
    LxPoint p(x, y);
    // The mouse point is turned back about the centre of the frame before Rotate(0) can change
    // that frame.
    RotatePointsAboutCenter(m_rect, &p, 1, -angle);
    CLxObj::Rotate(0);
    m_nAngle = 0;
    const bool ctrl = LxKeyboardState::IsDown(VK_CONTROL);

    const bool column = kind == HitColumnLine;
    const int i = GetGridLineIndex(code);
    const int n = column ? m_nColumns : m_nRows;
    CTableGrid& grid = column ? m_columnGrid : m_rowGrid;
    const int g = GetMinimumGap();
    int d = 0;
    // A rule that returns true replaces the standard move: it is then the rule's task to change
    // the grid and to set d, which the frame shift below relies on.
    if (!rule || !rule(column, i, p, d)) {
        const int old = grid[i];
        const POINT now = column ? GetGridPoint(0, i, 0) : GetGridPoint(0, 0, i);
        int line = int(int64_t(old) + (column ? p.x - now.x : p.y - now.y));
        // With Ctrl there is no upper limit, as the later lines move along.
        if (i < n && !ctrl)
            line = std::min(line, grid[i + 1] - g);
        if (i > 0)
            line = std::max(line, grid[i - 1] + g);
        // If both neighbours are too close for the minimum gap, the line stays. With neighbours at
        // 100 and 115 and a gap of 10, the limits give first 105, then 110; 110 + 10 passes 115,
        // so the old position returns.
        if (i < n && !ctrl && line + g > grid[i + 1])
            line = old;
        grid.ElementAt(i) = line;
        d = line - old;
        if (ctrl && i > 0) {
            for (int k = i + 1; k <= n; ++k)
                grid.ElementAt(k) += d;
        }
    }
    for (CTableGrid* g2 : {&m_columnGrid, &m_rowGrid}) {
        const int origin = (*g2)[0];
        for (int k = 0; k < g2->GetSize(); ++k)
            g2->ElementAt(k) -= origin;
    }

    // The real frame and angle must be back before the frame is computed from the grid.
    m_rect = savedFrame;
    m_nAngle = angle;
    UpdateFrameFromGrid();
    if (apply) {
        FitCellContents(0);
        FitColumns(2);
        FitRows(2);
        Invalidate(nullptr);
        FitCellContents(0);
        ScaleGridToFrame(0, 0);
        FitColumns(1);
        FitRows(1);
        UpdateFrameFromGrid();
        FitCellContents(1);
        Invalidate(nullptr);
    }
    const RECT normalSaved = savedFrame.Normalized();
    // Resizing may have moved the frame's corner, so the old top left is restored first; the shift
    // by d below starts from there.
    if (m_rect.left != normalSaved.left || m_rect.top != normalSaved.top) {
        m_rect.OffsetRect(normalSaved.left - m_rect.left, normalSaved.top - m_rect.top);
        if (apply)
            FitCellContents(1);
    }
    const int edge = GetGridLineEdge(code, angle, ctrl);
    const int a = TableAngle(angle);
    if (edge == kEdgeLeft) {
        // With the corner fixed, growth shows on the right, so a drag on the left side needs this
        // shift. At 0 and 270 degrees a first grid line lies there, and d has the sign of the
        // movement; at 90 and 180 it is a last line, where a positive d means growth to the left.
        m_rect.OffsetRect(a == 0 || a == 270 ? d : -d, 0);
        if (apply)
            FitCellContents(1);
    } else if (edge == kEdgeTop) {
        // The same for the top side, where the first line lies at 0 and 90 degrees.
        m_rect.OffsetRect(0, a == 0 || a == 90 ? d : -d);
        if (apply)
            FitCellContents(1);
    }
    return 1;
}

// Shows what a drag would give without keeping it. The frame case works on a copy of the
// rectangle; for a grid line the drag is really carried out on the members and then undone.
void CTableObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int, RECT* out)
{
    switch (ClassifyHitCode(handle)) {
    case HitFrame: {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        DrawShape(pDC, r);
        if (out)
            *out = r;
        return;
    }
    case HitCell:
        if (CLxObj* obj = GetContentAtCode(handle)) {
            RECT r = obj->m_rect;
            r.OffsetRect(x - r.left, y - r.top);
            obj->DrawShape(pDC, r);
        }
        return;
    case HitColumnLine:
    case HitRowLine: {
        const CTableGrid columns = m_columnGrid;
        const CTableGrid rows = m_rowGrid;
        const RECT frame = m_rect;
        if (DragGridLine(handle, false, x, y)) {
            // Read after the trial drag, so this is the line's new position. Outer lines need no
            // line of their own, since the frame outline drawn below shows them.
            const POINT p = GetHandlePoint(handle, 1);
            const int a = TableAngle(m_nAngle);
            const bool upright = a == 0 || a == 180;
            if (IsInnerColumnLine(handle) || IsInnerRowLine(handle)) {
                const bool vertical = IsInnerColumnLine(handle) == upright;
                if (vertical) {
                    pDC->MoveTo(p.x, m_rect.top);
                    pDC->LineTo(p.x, m_rect.bottom);
                } else {
                    pDC->MoveTo(m_rect.left, p.y);
                    pDC->LineTo(m_rect.right, p.y);
                }
            }
            DrawShape(pDC, m_rect);
            if (out)
                *out = m_rect;
        }
        // Put back even if the drag was refused. The angle needs no copy here because DragGridLine
        // restores it.
        m_columnGrid = columns;
        m_rowGrid = rows;
        m_rect = frame;
        return;
    }
    default: return;
    }
}

// ---- Cells and their objects -------------------------------------------------------------------

int CTableObj::CanDropIntoCell(POINT point, CLxView* view, CLxObj* obj) const
{
    // Mode 2 is the one that reports cells. A point on a visible grid line gives the code of the
    // line, and the drop is refused.
    const int code = HitTest(point, view, 2);
    if (ClassifyHitCode(code) != HitCell)
        return 0;
    const CTableCell* cell = GetCellAtCode(code);
    // A null object passes this test, so DropIntoCell checks for it separately.
    return cell && !cell->m_pContent && !IsCableObject(obj) ? 1 : 0;
}

int CTableObj::DropIntoCell(POINT point, CLxView* view, CLxObj* obj)
{
    const int code = HitTest(point, view, 2);
    CTableCell* cell = ClassifyHitCode(code) == HitCell ? GetCellAtCode(code) : nullptr;
    if (!obj || !CanDropIntoCell(point, view, obj))
        return 0;
    // The cell receives a clone, and the object passed in remains the caller's.
    LxObjPtr clone = obj->Clone();
    if (auto* table = dynamic_cast<CTableObj*>(clone.get()))
        table->ClearCellLinks();
    if (cell) {
        // Parent and document are set before the refit below, which already works with the new
        // content.
        clone->m_pParent = this;
        if (m_pDocument)
            clone->SetDocument(m_pDocument);
        cell->m_pContent = std::move(clone);
    }
    Invalidate(nullptr);
    int fitMode = 0;
    // A table that does not size itself gets its contents fitted first and uses fit mode 3 for
    // columns and rows instead of 0.
    if (!m_bAutoSize) {
        FitCellContents(0);
        fitMode = 3;
    }
    ScaleGridToFrame(0, 0);
    FitColumns(fitMode);
    FitRows(fitMode);
    UpdateFrameFromGrid();
    FitCellContents(1);
    Invalidate(nullptr);
    FitCellContents(0);
    return 1;
}

// Not const: without Ctrl the content the table owns is deleted.
LxObjPtr CTableObj::TakeObjectFromCell(int code)  // NOLINT(readability-make-member-function-const)
{
    CTableCell* cell = GetCellAtCode(code);
    if (!cell || !cell->m_pContent)
        return nullptr;
    // The caller gets a copy that it owns, with or without Ctrl; the difference is whether the
    // original stays in the cell. The copy is detached from the table because it leaves it.
    LxObjPtr copy = cell->m_pContent->Clone();
    copy->m_pParent = nullptr;
    if (!LxKeyboardState::IsDown(VK_CONTROL))
        cell->DetachContent().reset();
    if (auto* text = dynamic_cast<CTextObj*>(copy.get()))
        text->RestoreFreeFrame();
    return copy;
}

// The first cell containing the point decides: if its content is no text, or it is empty, the
// result is null and no further cell is tried.
CLxObj* CTableObj::GetTextObjAt(POINT point) const
{
    for (const auto& cell : m_cells) {
        if (GetCellRect(cell.get(), 0).PtInRect(point))
            return dynamic_cast<CTextObj*>(cell->m_pContent.get());
    }
    return nullptr;
}

int CTableObj::GetCellHitCode(const CLxObj* obj) const
{
    for (const auto& cell : m_cells) {
        if (obj && cell->m_pContent.get() == obj)
            return GetCellCode(cell->m_nColumn, cell->m_nRow);
    }
    return 0;
}

// Right and bottom are exclusive, and a cell counts by its own address, so one that merely spans
// into the range is left out. The list holds plain pointers to objects that the cells still own.
int CTableObj::GetCellObjectsInRange(std::vector<CLxObj*>& list, int left, int top, int right, int bottom) const
{
    list.clear();
    for (const auto& cell : m_cells) {
        if (cell->m_pContent && left <= cell->m_nColumn && cell->m_nColumn < right && top <= cell->m_nRow &&
            cell->m_nRow < bottom)
            list.push_back(cell->m_pContent.get());
    }
    return int(list.size());
}

int CTableObj::GetAllCellObjects(std::vector<CLxObj*>& list) const
{
    // Addresses start at 1, hence the + 1 on the exclusive ends.
    return GetCellObjectsInRange(list, 1, 1, m_nColumns + 1, m_nRows + 1);
}

// ---- Clipboard data --------------------------------------------------------------------------

int CTableObj::ImportData(const QMimeData* data, UINT format, int length)
{
    static const UINT csvFormat = LxClipboardFormats::Register(QStringLiteral("Csv"));
    if (format == csvFormat && csvFormat != 0)
        return PasteCsv(data);
    if (!data) {
        // A call without data is passed on to every content, but reports nothing as taken.
        m_bTextSet = 1;
        for (const auto& cell : m_cells) {
            if (cell->m_pContent)
                cell->m_pContent->ImportData(nullptr, format, 0);
        }
        return 0;
    }
    const CRuntimeClass* imageClass = CRuntimeClass::FromName("CImageObj");
    int taken = 0;
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        // Set anew for each cell, because the query gets its address and may change it.
        int accepted = length;
        if (!obj || !obj->Query(LxQuery::AcceptsClipboard, intptr_t(format), &accepted))
            continue;
        // Importing may change the size of an image, so its earlier rectangle is kept and the new
        // picture is fitted to it afterwards.
        const RECT saved = obj->m_rect;
        taken |= obj->ImportData(data, format, length);
        if (imageClass && obj->IsKindOf(imageClass)) {
            if (obj->Query(LxQuery::KeepsAspect, 0, nullptr))
                obj->SetRectAnchored(saved, 1, 1);
            else
                obj->SetRectAnchored(saved, 3, 0);
        }
        // Data of length 0 or 1 goes to the first cell that takes it; longer data is offered to
        // the remaining cells as well.
        if (taken && length <= 1)
            break;
    }
    return taken;
}

int CTableObj::PasteCsv(const QMimeData* dataObject)
{
    CCsvFile csv;
    // The second reader is tried only if the first fails; if both do, the table is left untouched.
    if (!csv.ReadClipboard(dataObject) && !csv.ReadTextCsv(dataObject))
        return 0;
    // Data past the bounds is refused before a cell is touched: each cell's text and its
    // layout cost many times the characters.
    if (csv.IsOverPasteBounds())
        return 0;
    const int csvColumns = csv.GetColumnCount();
    const int csvRecords = csv.GetRecordCount();
    if (!m_pDocument) {
        // Inflating by 720 on each side gives an empty frame some extent, 1440 units each way if
        // it was a point, for InitGrid to divide.
        if (m_rect.IsRectEmpty())
            m_rect.InflateRect(720, 720);
        // A new table takes at most as many cells as a file may hold.
        m_nColumns = std::clamp(csvColumns, 1, kMaxCount);
        m_nRows = std::clamp(csvRecords, 1, kMaxCount);
        StoreStyleToPanel(UINT(-1));
        InitGrid(1, 0, 0);
        BuildCells();
    }
    if (!HasGrid())
        return 1;
    for (const auto& cell : m_cells) {
        // An existing table is not enlarged: surplus data is dropped, and cells beyond the data
        // keep their content. With 3 records, row 4 is skipped because 4 - 1 >= 3.
        if (cell->m_nRow - 1 >= csvRecords || cell->m_nColumn - 1 >= csvColumns)
            continue;
        // The old content goes before the field is looked at, so an empty field clears its cell.
        cell->DetachContent().reset();
        // A short record leaves the cells that its missing fields would fill empty.
        const QString* field = csv.GetCellField(cell->m_nColumn, cell->m_nRow);
        if (!field || field->isEmpty())
            continue;
        if (CLxObj* text = CTableCell::CreateTextContent(cell.get()))
            text->SetText(*field, 0);
    }
    // Text may need more room than the old grid gave, so columns and rows are fitted before the
    // frame is taken from the grid and the contents are placed in it.
    ScaleGridToFrame(0, 0);
    FitColumns(1);
    FitRows(1);
    UpdateFrameFromGrid();
    FitCellContents(1);
    return 1;
}
