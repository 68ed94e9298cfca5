/*
 * Keeps a table's cells, grids and frame in step and hands requests on to the contents of the
 * cells. Moving, resizing and turning the table run on into the fitting steps, so that the
 * contents follow the frame. Hit codes number frame, lines and cells in one range of integers,
 * which the lookups turn back into a cell and its content. Changes to merge fields, numbering and
 * linked texts loop over m_cells first and lay the table out once afterwards. A cell owns its
 * content, while the content points back to the table as its parent.
 */
#include "table/TableObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "layout/LxPanelList.h"
#include "layout/LxObjList.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/Archive.h"
#include "platform/LxMath.h"
#include "platform/LxResourceStrings.h"
#include "table/TableCell.h"
#include "table/TablePanel.h"
#include "text/TextObj.h"
#include "text/TextStatus.h"

#include <algorithm>
#include <memory>

IMPLEMENT_SERIAL(CTableObj, CLxObj, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr UINT kStringTable = 1172;
constexpr UINT kTableCapabilities = 0x303F;
constexpr UINT kTableUnboundMask = 0x402FF;
constexpr int kTableModeResize = 1, kTableModeExact = 2;
constexpr UINT kTableAlignGroup = 0x200;
constexpr int kTableAlignSelector = 0x10;

// Both values ask for the whole style, but with RequestAll the load and store below skip the base
// class and carry only the table's own counts and flags.
bool IsWholeRequest(UINT mask)
{
    return mask == UINT(-1) || mask == LxAttr::RequestAll;
}

}  // namespace

CTableObj::CTableObj()
{
    CLxObj::LoadStyleFromPanel(UINT(-1), 0, GetPanel());
    if (m_pen.lopnStyle != PS_NULL)
        m_pen.lopnStyle = PS_INSIDEFRAME;
    // Only counts and flags come from the panel; the grids and m_cells stay empty until they are
    // built, so lookups in a new table find no cell.
    if (auto* panel = dynamic_cast<CTablePanel*>(GetPanel())) {
        m_nColumns = panel->m_nColumns;
        m_nRows = panel->m_nRows;
        m_bAutoSize = panel->m_bAutoSize;
        m_bKeepSize = panel->m_bKeepSize;
    }
}

CTableObj::CTableObj(const RECT& rect) : CTableObj()
{
    m_rect = rect;
}

CTableObj::~CTableObj()
{
    DeleteCells();
}

void CTableObj::DeleteCells()
{
    m_cells.clear();
}

void CTableObj::CopyFrom(const CTableObj& other)
{
    CLxObj::CopyFrom(other);
    // A copy onto itself must stop here, because DeleteCells would destroy the very cells about to
    // be cloned.
    if (&other == this)
        return;
    DeleteCells();
    for (const auto& cell : other.m_cells) {
        std::unique_ptr<CTableCell> copy = cell->Clone();
        copy->m_pOwner = this;
        if (copy->m_pContent)
            copy->m_pContent->m_pParent = this;
        m_cells.push_back(std::move(copy));
    }
    // Brings the counts and flags that the cloned cells belong to; the grids are not part of the
    // style and are copied separately.
    CopyStyle(&other, UINT(-1));
    m_columnGrid = other.m_columnGrid;
    m_rowGrid = other.m_rowGrid;
}

LxObjPtr CTableObj::Clone()
{
    auto copy = MakeLxObj<CTableObj>();
    copy->CopyFrom(*this);
    return copy;
}

// Renews the back pointers of cells that came in without them. Contents get the document only when
// the table has one; otherwise theirs is left alone.
void CTableObj::AdoptCells()
{
    for (const auto& cell : m_cells) {
        cell->m_pOwner = this;
        if (cell->m_pContent) {
            cell->m_pContent->m_pParent = this;
            if (m_pDocument)
                cell->m_pContent->SetDocument(m_pDocument);
        }
    }
}

// ---- Cells as the walkers see them ------------------------------------------------------------

CLxObj* CTableObj::GetCellObject(int cell)
{
    if (cell < 0 || cell >= GetCellCount())
        return nullptr;
    return m_cells[size_t(cell)]->m_pContent.get();
}

LxObjPtr CTableObj::DetachCellObject(int cell)
{
    return cell >= 0 && cell < GetCellCount() ? m_cells[size_t(cell)]->DetachContent() : nullptr;
}

// Takes ownership of the object; with an index outside the list it is destroyed when the call
// returns.
void CTableObj::SetCellObject(int cell, LxObjPtr obj)
{
    if (cell >= 0 && cell < GetCellCount())
        m_cells[size_t(cell)]->SetContent(std::move(obj));
}

// ---- Hit codes and lookups --------------------------------------------------------------------

int CTableObj::ClassifyHitCode(int code) const
{
    // With 3 columns and 2 rows, codes 9 to 12 are column lines, 13 to 15 are row lines, and cells
    // start at 1024. At 100 columns and 100 rows the last line code is 210, still below the cells.
    if (code == 0)
        return HitNone;
    if (code >= 1 && code <= 8)
        return HitFrame;
    if (code >= 9 && code <= m_nColumns + 9)
        return HitColumnLine;
    if (code >= m_nColumns + 10 && code <= m_nColumns + m_nRows + 10)
        return HitRowLine;
    if (code >= kFirstCellCode)
        return HitCell;
    return HitOther;
}

POINT CTableObj::GetCellAddress(int code) const
{
    if (ClassifyHitCode(code) != HitCell || m_nColumns <= 0)
        return POINT(0, 0);
    // With 3 columns, code 1028 has index 4 and gives column 2, row 2. The row is not held to
    // m_nRows here; GetCellAt answers null for one past the end.
    const int index = code - kFirstCellCode;
    return POINT(index % m_nColumns + 1, index / m_nColumns + 1);
}

int CTableObj::GetGridLineIndex(int code) const
{
    switch (ClassifyHitCode(code)) {
    case HitColumnLine: return code - 9;
    case HitRowLine: return code - m_nColumns - 10;
    default: return -1;
    }
}

CTableCell* CTableObj::GetCellAtCode(int code) const
{
    const POINT address = GetCellAddress(code);
    return GetCellAt(address.x, address.y);
}

CTableCell* CTableObj::GetCellAt(int column, int row) const
{
    if (column <= 0 || row <= 0 || column > m_nColumns || row > m_nRows)
        return nullptr;
    // Cells can span several columns and rows, so each is tested by the area it covers: one at
    // column 2 with span 2 answers for columns 2 and 3.
    for (const auto& cell : m_cells) {
        if (cell->m_nColumn <= column && column < cell->m_nColumn + cell->m_nColumnSpan && cell->m_nRow <= row &&
            row < cell->m_nRow + cell->m_nRowSpan)
            return cell.get();
    }
    return nullptr;
}

CTableCell* CTableObj::GetCellAtPoint(int kind, int x, int y) const
{
    for (const auto& cell : m_cells) {
        const RECT r = GetCellRect(cell.get(), kind);
        // Right and bottom edges are left out, so where two rectangles share an edge, a point on
        // it belongs to the right or lower cell.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return cell.get();
    }
    return nullptr;
}

CLxObj* CTableObj::GetContentAtCode(int code) const
{
    const CTableCell* cell = GetCellAtCode(code);
    return cell ? cell->m_pContent.get() : nullptr;
}

bool CTableObj::HasNoContent() const
{
    return std::none_of(m_cells.begin(), m_cells.end(), [](const auto& cell) { return cell->m_pContent != nullptr; });
}

void CTableObj::ClearCellLinks()
{
    for (const auto& cell : m_cells) {
        if (cell->m_pContent) {
            cell->m_pContent->m_nLinkStatus = 0;
            cell->m_pContent->m_nLinkID = 0;
        }
    }
}

// ---- Derived lengths ------------------------------------------------------------------------

int CTableObj::GetCellMargin() const
{
    const int w = m_pen.lopnWidth.x;
    // A pen 20 wide has half 10 and gives a margin of 20; a pen of width 0 gives none.
    return w == 0 ? 0 : SaturateInt(GetPenHalf() + int64_t(10));
}

int CTableObj::GetMinimumGap() const
{
    const int w = m_pen.lopnWidth.x;
    // Twice the drag inset until it saturates: width 20 gives (10 + 30) * 2 + 2 = 82, and width 0
    // still gives 2.
    return SaturateInt((w == 0 ? 0 : GetPenHalf() + int64_t(30)) * 2 + 2);
}

int CTableObj::GetDragInset() const
{
    const int w = m_pen.lopnWidth.x;
    return SaturateInt((w == 0 ? 0 : GetPenHalf() + int64_t(30)) + 1);
}

int CTableObj::GetLineStripHalfWidth() const
{
    return std::max(10, GetPenHalf());
}

int CTableObj::GetPenHalf() const
{
    // Computed in 64 bits so that adding 1 to the largest width cannot overflow; width 15 gives 8.
    return int((int64_t(m_pen.lopnWidth.x) + 1) / 2);
}

// ---- The layout-object contract ----------------------------------------------------------------

void CTableObj::DrawHandles(LxDC*, int)
{
}

void CTableObj::SetMark(BYTE value)
{
    CLxObj::SetMark(value);
    for (const auto& cell : m_cells) {
        if (cell->m_pContent)
            cell->m_pContent->SetMark(value);
    }
}

void CTableObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringTable);
}

CLxPanel* CTableObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CTablePanel>();
}

UINT CTableObj::GetCapabilities(UINT mask) const
{
    return mask & kTableCapabilities;
}

// Masks with the top bit set, other than all ones, skip the base class and bring only counts and
// flags. Grids and cells are not touched, so after a change of counts the caller has to bring them
// into line.
int CTableObj::CopyStyle(const CLxObj* source, UINT mask)
{
    if (mask == UINT(-1) || int(mask) >= 0)
        CLxObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CTableObj*>(source)) {
        m_nColumns = other->m_nColumns;
        m_nRows = other->m_nRows;
        m_bAutoSize = other->m_bAutoSize;
        m_bKeepSize = other->m_bKeepSize;
    }
    return 1;
}

int CTableObj::LoadStyleFromPanel(UINT mask, int unused, CLxPanel* panel)
{
    int result = 0;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::LoadStyleFromPanel(mask, unused, panel);
    // The base class may just have loaded another style, so the table's rule is applied again: its
    // pen is either none or inside the frame.
    if (m_pen.lopnStyle != PS_NULL)
        m_pen.lopnStyle = PS_INSIDEFRAME;
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CTablePanel*>(panel);
    if (IsWholeRequest(mask) && own) {
        m_nColumns = own->m_nColumns;
        m_nRows = own->m_nRows;
        m_bAutoSize = own->m_bAutoSize;
        m_bKeepSize = own->m_bKeepSize;
        return 1;
    }
    return result;
}

// Counts and flags reach the panel only on a request for the whole style, so storing single
// attributes leaves the panel's table size alone.
int CTableObj::StoreStyleToPanel(UINT mask, int colorSelector, CLxPanel* panel)
{
    int result = 0;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::StoreStyleToPanel(mask, colorSelector, panel);
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CTablePanel*>(panel);
    if (IsWholeRequest(mask) && own) {
        own->m_nColumns = m_nColumns;
        own->m_nRows = m_nRows;
        own->m_bAutoSize = m_bAutoSize;
        own->m_bKeepSize = m_bKeepSize;
        return 1;
    }
    return result;
}

void CTableObj::SetDocument(CLxDoc* document)
{
    CLxObj::SetDocument(document);
    for (const auto& cell : m_cells) {
        if (cell->m_pContent)
            cell->m_pContent->SetDocument(document);
    }
}

// The base class moves the frame; the contents have page rectangles of their own and must be
// fitted after it. A zero move answers FALSE and fits nothing.
BOOL CTableObj::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    CLxObj::Offset(dx, dy);
    FitCellContents(1);
    return TRUE;
}

BOOL CTableObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (mode == kTableModeResize)
        return CLxObj::SetRectAnchored(rect, mode, anchor);
    if (mode != kTableModeExact)
        return SetRect(rect);
    m_rect = rect;
    FitCellContents(2);
    ScaleGridToFrame(0, 0);
    FitColumns(0);
    FitRows(0);
    UpdateFrameFromGrid();
    return TRUE;
}

// The rectangle asked for is only a start: the grid is scaled to it, columns and rows are fitted,
// and the frame is then updated from the grid, so the final frame can differ. Contents are fitted
// last, once the grid is settled.
BOOL CTableObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    m_rect = rect.Normalized();
    FitCellContents(0);
    Invalidate(nullptr);
    FitCellContents(0);
    ScaleGridToFrame(0, 0);
    FitColumns(3);
    FitRows(3);
    UpdateFrameFromGrid();
    FitCellContents(1);
    Invalidate(nullptr);
    return TRUE;
}

BOOL CTableObj::Rotate(int angle)
{
    // Taken before the base class call, which may change m_nAngle and so lose the difference.
    const int turn = int(int64_t(angle) - m_nAngle);
    if (!CLxObj::Rotate(angle))
        return FALSE;
    for (const auto& cell : m_cells) {
        if (!cell->m_pContent)
            continue;
        int contentAngle = int((int64_t(cell->m_pContent->m_nAngle) + turn) % 360);
        // The remainder keeps its sign: a content at 0 in a table turned from 90 to 0 comes to
        // -90, which becomes 270.
        if (contentAngle < 0)
            contentAngle += 360;
        cell->m_pContent->Rotate(contentAngle);
    }
    FitCellContents(1);
    return TRUE;
}

// A table with a pen width answers 0 and stays whole. Otherwise the contents go into the list
// right behind the table in cell order, or at the list's end when the table is not in it, while
// empty ones are dropped. The table itself is not removed here.
int CTableObj::Ungroup(CLxObjList* list)
{
    if (m_pen.lopnWidth.x != 0)
        return 0;
    int at = list ? list->Find(this) : -1;
    for (const auto& cell : m_cells) {
        LxObjPtr obj = cell->DetachContent();
        if (!obj || obj->Query(LxQuery::IsEmpty, 1, nullptr))
            continue;
        const RECT inner = GetCellRect(cell.get(), 0);
        // Only the top is aligned: with the cell's inner top at 500 and the object's at 620 the
        // move is -120.
        obj->Offset(0, int(int64_t(inner.top) - obj->m_rect.Normalized().top));
        // 1 marks the last cell of a row: in 3 columns, a cell at column 2 with span 2 reaches 2 +
        // 2 - 1 = 3.
        if (auto* text = dynamic_cast<CTextObj*>(obj.get()))
            text->joinWithLineFeed = cell->m_nColumn + cell->m_nColumnSpan - 1 == m_nColumns ? 1 : 0;
        if (!list)
            continue;
        // The page's list holds its objects as the page's own.
        if (at < 0)
            list->AddTail(obj.release());
        else
            list->InsertAt(++at, obj.release());
    }
    return 1;
}

void CTableObj::Invalidate(CLxView* view)
{
    CLxObj::Invalidate(view);
    if (!view && m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, 7, this);
}

int CTableObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::ImageDetail:
    case LxQuery::HandlesDoubleClick:
    case LxQuery::Code29: return 0;
    case LxQuery::DisplayRect:
        if (out) {
            LxRect square = m_rect;
            MakeSquareRect(square);
            *static_cast<RECT*>(out) = square;
        }
        return 1;
    case LxQuery::MemberChanged:
        // Invalidated on both sides of the relayout, so that the old area is repainted as well as
        // the new one.
        Invalidate(nullptr);
        Relayout(0);
        Invalidate(nullptr);
        return 1;
    case LxQuery::HoldsNumbering:
    case LxQuery::HasMergeField:
    case LxQuery::AcceptsClipboard:
        // The first nonzero answer decides and later contents are not asked. Nested tables answer
        // the same way, so the search goes down through them.
        for (const auto& cell : m_cells) {
            if (cell->m_pContent) {
                if (const int answer = cell->m_pContent->Query(code, param, out))
                    return answer;
            }
        }
        return 0;
    case LxQuery::IsEmpty:
        if (param == 0)
            return CLxObj::Query(code, param, out);
        // A table with lines is not empty even when its cells are. Nested tables are asked with
        // the same parameter, so the rule holds at each depth.
        if (m_pen.lopnWidth.x != 0)
            return 0;
        for (const auto& cell : m_cells) {
            if (cell->m_pContent && !cell->m_pContent->Query(LxQuery::IsEmpty, 1, nullptr))
                return 0;
        }
        return 1;
    case LxQuery::PointOnEditablePart: {
        if (!out)
            return 0;
        const POINT p = *static_cast<const POINT*>(out);
        return GetCellAtPoint(1, p.x, p.y) ? 1 : 0;
    }
    case LxQuery::TableCell: {
        auto* record = static_cast<LxTableCellQuery*>(out);
        if (param == 1) {
            if (record)
                record->object = GetContentAtCode(record->cellCode);
            return record && record->object ? 1 : 0;
        }
        // Looks at the kind of code alone, so it answers 1 for an empty cell too, where parameter
        // 1 answers 0.
        if (param == 2)
            return record && ClassifyHitCode(record->cellCode) == HitCell ? 1 : 0;
        return 0;
    }
    case LxQuery::ContentKind: return LxContentKind::Table;
    case LxQuery::PlaceholderState: return m_bTextSet && HasNoContent() ? 4 : 0;
    case LxQuery::IsTable: return 1;
    case LxQuery::IniExportKind: return LxIniKind::None;
    default: return CLxObj::Query(code, param, out);
    }
}

int CTableObj::SetMergeField(LxMergeField* field, UINT mask)
{
    bool any = false;
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        if (obj && obj->Query(LxQuery::HasMergeField, 0, nullptr) && obj->SetMergeField(field, mask))
            any = true;
    }
    // One relayout after the loop serves all the contents that took the field, and none is run
    // when no content did.
    if (any)
        StandardRelayout();
    return any ? TRUE : FALSE;
}

void CTableObj::ApplyMergeRecord(LxMergeLink* link, BOOL showNames)
{
    for (const auto& cell : m_cells) {
        // A refused record is applied no further: it does not print.
        if (LxSymbolBudget::OperationRefused())
            break;
        CLxObj* obj = cell->m_pContent.get();
        if (!obj || !obj->Query(LxQuery::HasMergeField, 0, nullptr))
            continue;
        // A field the merge link no longer lists unbinds the content.
        if (link && obj->m_pMergeField && link->IndexOfMergeField(obj->m_pMergeField) < 0) {
            obj->SetMergeField(nullptr, kTableUnboundMask);
            // The offset goes with the field, so an unbound content does not keep a record
            // position.
            obj->m_nRecordOffset = 0;
        } else {
            obj->ApplyMergeRecord(link, showNames);
        }
    }
    Invalidate(nullptr);
    // Also reached after a refusal, so contents that had already taken the record are laid out.
    StandardRelayout();
}

void CTableObj::StepNumbering(int direction)
{
    for (const auto& cell : m_cells) {
        if (cell->m_pContent)
            cell->m_pContent->StepNumbering(direction);
    }
    // A number can change its length, as from 9 to 10, so the table is laid out again.
    StandardRelayout();
}

void CTableObj::UpdateLinked(const QString& text, int linkID)
{
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        // A nested table is passed the text whatever its own link status, since the linked content
        // may lie in one of its cells.
        if (obj &&
            ((obj->Query(LxQuery::LinkStatus, linkID, nullptr) & LxLink::Child) || dynamic_cast<CTableObj*>(obj)))
            obj->UpdateLinked(text, linkID);
    }
    StandardRelayout();
}

// Unlike StepNumbering, this runs no relayout, so the grid stays as it was until something else
// asks for one.
void CTableObj::ClearValue()
{
    for (const auto& cell : m_cells) {
        if (cell->m_pContent)
            cell->m_pContent->ClearValue();
    }
}

// Swaps left and right only. Texts aligned otherwise, vertical texts and contents that are not
// texts, nested tables included, are left as they are.
void CTableObj::SetRightToLeft(BOOL rightToLeft)
{
    for (const auto& cell : m_cells) {
        auto* text = dynamic_cast<CTextObj*>(cell->m_pContent.get());
        if (!text || text->vertical)
            continue;
        int align = text->horizontalAlignment;
        if (rightToLeft && align == CTextObj::LEFT)
            align = CTextObj::RIGHT;
        else if (!rightToLeft && align == CTextObj::RIGHT)
            align = CTextObj::LEFT;
        else
            continue;
        CTextStatus status;
        status.value = align;
        text->LoadStyleFromPanel(kTableAlignGroup, kTableAlignSelector,
                                 reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&status)));
        text->Invalidate(nullptr);
    }
}
