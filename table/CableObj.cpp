/*
 * Makes a table behave as a cable label by setting its columns, rows, pen and frame from the
 * record of the current kind. ApplyKind carries a record into the table and points m_pCurrent at
 * it; SetRect and the flag drags go the other way and write new geometry back into the record. A
 * whole-style load from the panel takes the records of all kinds, while a store returns just the
 * current one. Lengths along the label are widths at 0 and 180 degrees and heights otherwise.
 */
#include "table/CableObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"
#include "table/CableCellList.h"
#include "table/CablePanel.h"
#include "table/TableCell.h"

#include <algorithm>
#include <numbers>

IMPLEMENT_SERIAL(CCableObj, CTableObj, 1)

namespace {

// The type name; the resource library does not hold it, so it is empty.
constexpr UINT kCableTypeNameString = 14041;
constexpr UINT kCableCapabilities = 0x3F;
// Kind frames are cut to these lengths along the label: 50 mm, 19.8 mm and 200 mm.
constexpr int kFacePlateLength = 1417, kWrapLength = 562, kPunchDownLength = 5669;
constexpr int kPunchDownPenWidth = 10;
constexpr int kSeparatorPenWidth = 5, kBoldSeparatorPenWidth = 10;
// Answers of the INI-kind query for a cable label.
constexpr int kCableIniKind = 1280;
constexpr intptr_t kCableIniKindFlag = 0x1000;
// The flag's middle part is at least this long on each side of the centre, its flag parts
// at least this long, and the whole flag at least the middle part plus this.
constexpr int kFlagHalfMiddle = 189, kFlagMinPart = 85, kFlagMinExtra = 170;

// The remainder keeps the sign of the angle in C++, so -90 stays -90 and needs 360 added to become
// 270; 450 becomes 90.
int CableAngle(int angle)
{
    const int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

bool AlongX(int angle)
{
    const int a = CableAngle(angle);
    return a == 0 || a == 180;
}

// Both masks ask for the records, but RequestAll skips the base class's style exchange in the two
// panel methods, while UINT(-1) runs it as well.
bool IsWholeCableRequest(UINT mask)
{
    return mask == UINT(-1) || mask == LxAttr::RequestAll;
}

LOGPEN CablePen(UINT style, int width, COLORREF color)
{
    return LOGPEN{style, POINT(width, width), color};
}

}  // namespace

CCableObj::CCableObj()
{
    // Fills the records from the shared panel, so a new label starts with the panel's settings.
    // m_pCurrent stays null until ApplyKind or CopyFrom sets it.
    CCableObj::LoadStyleFromPanel(UINT(-1));
    PrinterFont = 1;
}

CCableObj::CCableObj(const RECT& rect) : CCableObj()
{
    // Set directly and not through SetRect, so the frames taken from the panel are not
    // overwritten.
    m_rect = rect;
}

// ---- Records and kinds --------------------------------------------------------------------------

ICableData* CCableObj::GetRecord(int kind)
{
    // The answer points into this object, and is null for a number outside the eight kinds.
    switch (kind) {
    case GENERAL: return &m_general;
    case FACEPLATE: return &m_facePlate;
    case CABLEWRAP: return &m_wrap;
    case SELFLAMI: return &m_selfLami;
    case HEATSHRINK: return &m_heatShrink;
    case CABLEFLAG: return &m_flag;
    case PATCHPANEL: return &m_patchPanel;
    case PUNCHDOWN: return &m_punchDown;
    default: return nullptr;
    }
}

// CableType may change here while m_pCurrent stays where it was, so the two can disagree until
// ApplyKind runs.
void CCableObj::TakeRecordsFrom(const CCablePanel& panel)
{
    CableType = panel.CableType;
    FontName = panel.FontName;
    m_general = panel.m_general;
    m_facePlate = panel.m_facePlate;
    m_selfLami = panel.m_selfLami;
    m_heatShrink = panel.m_heatShrink;
    m_wrap = panel.m_wrap;
    m_flag = panel.m_flag;
    m_patchPanel = panel.m_patchPanel;
    m_punchDown = panel.m_punchDown;
}

void CCableObj::CopyFrom(const CCableObj& other)
{
    CTableObj::CopyFrom(other);
    if (&other == this)
        return;
    CableType = other.CableType;
    FontName = other.FontName;
    PrinterFont = other.PrinterFont;
    m_general = other.m_general;
    m_facePlate = other.m_facePlate;
    m_selfLami = other.m_selfLami;
    m_heatShrink = other.m_heatShrink;
    m_wrap = other.m_wrap;
    m_flag = other.m_flag;
    m_patchPanel = other.m_patchPanel;
    m_punchDown = other.m_punchDown;
    // Looked up among this label's own records, because copying other's pointer would leave it
    // aimed into another object that may be destroyed first.
    m_pCurrent = GetRecord(CableType);
}

LxObjPtr CCableObj::Clone()
{
    auto copy = MakeLxObj<CCableObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

// The colour is kept and only style and width change. TIC, LINE and FRAME share a pen;
// DrawPatchPanelSeparators tells them apart later. NONE and unknown values get the null pen.
void CCableObj::SetSeparatorPen(int separator)
{
    const COLORREF color = m_pen.lopnColor;
    switch (separator) {
    case CCablePatchpanelData::TIC:
    case CCablePatchpanelData::LINE:
    case CCablePatchpanelData::FRAME: m_pen = CablePen(PS_SOLID, kSeparatorPenWidth, color); break;
    case CCablePatchpanelData::DASH: m_pen = CablePen(PS_DOT, kSeparatorPenWidth, color); break;
    case CCablePatchpanelData::BOLD: m_pen = CablePen(PS_SOLID, kBoldSeparatorPenWidth, color); break;
    default: m_pen = CablePen(PS_NULL, 0, color); break;
    }
}

// Sets the counts, pen, sizing flags and frame for a kind. An unknown kind leaves the label
// untouched. CableType and the rebuilding of the cells are left to the caller.
void CCableObj::ApplyKind(int kind)
{
    ICableData* record = GetRecord(kind);
    if (!record)
        return;
    int columns = 1, rows = 1, autoSize = 0;
    // Clears the line left by the former kind; only the patch panel and the punch-down set another
    // below.
    m_pen = CablePen(PS_NULL, 0, m_pen.lopnColor);
    switch (kind) {
    case GENERAL: autoSize = m_general.AutoSize; break;
    // Checked again here because BlockNum is a public member that code can set without the field
    // table; a 0 or a 6 still gives one column.
    case FACEPLATE: columns = CCableFacePlateData::ValidBlockNum(m_facePlate.BlockNum); break;
    case CABLEWRAP: columns = CCableWrapData::ValidRepeatCount(m_wrap.RepeatCount); break;
    case SELFLAMI: autoSize = m_selfLami.AutoSize; break;
    case HEATSHRINK: autoSize = m_heatShrink.AutoSize; break;
    case CABLEFLAG: columns = 3; break;
    case PATCHPANEL:
        columns = CCablePatchpanelData::ValidBlockNum(m_patchPanel.BlockNum);
        SetSeparatorPen(m_patchPanel.Separator);
        break;
    case PUNCHDOWN:
        columns = m_punchDown.GetColumnCount();
        rows = 2;
        m_pen = CablePen(PS_SOLID, kPunchDownPenWidth, m_pen.lopnColor);
        break;
    default: break;
    }
    m_nColumns = columns;
    m_nRows = rows;
    m_bAutoSize = autoSize;
    m_bKeepSize = 1;
    // A null frame means none is stored for this kind, so the label keeps its present rectangle.
    if (!record->Frame.IsRectNull())
        m_rect = record->Frame;
    m_pCurrent = record;
}

void CCableObj::InitKindFrames(const RECT& rect)
{
    const RECT r = rect.Normalized();
    const bool alongX = AlongX(m_nAngle);
    // Keeps the left or top end and the full size across the label. The length is not limited by
    // the rectangle: a frame 1000 long still gives a face plate of 1417.
    auto cut = [&r, alongX](int length) {
        return alongX ? RECT(r.left, r.top, r.left + length, r.bottom).Normalized()
                      : RECT(r.left, r.top, r.right, r.top + length).Normalized();
    };
    m_general.Frame = r;
    m_heatShrink.Frame = r;
    m_flag.Frame = r;
    m_patchPanel.Frame = r;
    m_facePlate.Frame = cut(kFacePlateLength);
    m_wrap.Frame = cut(kWrapLength);
    m_punchDown.Frame = cut(kPunchDownLength);

    // Without a document, a page list or a page the sheet counts as not portrait. The first page
    // stands in when there is no current one.
    bool portrait = false;
    if (m_pDocument && m_pDocument->GetPageList()) {
        const CLayoutPageList* pages = m_pDocument->GetPageList();
        const CLayoutPage* page = pages->GetCurrentPage();
        if (!page && pages->GetCount() > 0)
            page = pages->GetAt(0);
        portrait = page && page->sheet.orientation == 1;
    }
    // Portrait takes the right third, otherwise the top third: from 0 to 900 the strip starts at
    // 600 or ends at 300. The 64-bit product keeps large coordinates from overflowing.
    m_selfLami.Frame = portrait ? RECT(int(r.left + int64_t(r.right - r.left) * 2 / 3), r.top, r.right, r.bottom)
                                : RECT(r.left, r.top, r.right, int(r.top + int64_t(r.bottom - r.top) / 3));
}

void CCableObj::StoreKindFrame(int kind)
{
    ICableData* record = GetRecord(kind);
    // A null rectangle is not stored, so the frame kept earlier for the kind survives.
    if (record && !m_rect.IsRectNull())
        record->Frame = m_rect;
}

// ---- Panel exchange --------------------------------------------------------------------------------

CLxPanel* CCableObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CCablePanel>();
}

// The pen style is reset whatever the mask, so a patch panel or punch-down needs ApplyKind
// afterwards to get its pen back. If the panel is not a CCablePanel, the records stay and the base
// result is returned.
int CCableObj::LoadStyleFromPanel(UINT mask, int unused, CLxPanel* panel)
{
    int result = 0;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::LoadStyleFromPanel(mask, unused, panel);  // NOLINT(bugprone-parent-virtual-call)
    // A cable label draws the lines its kind asks for, never an outline or a fill of its own.
    m_pen.lopnStyle = PS_NULL;
    m_nFillKind = LxFill::None;
    m_brush.lbStyle = BrushStyleForFillKind(LxFill::None);
    if (!panel)
        panel = GetPanel();
    const auto* own = dynamic_cast<const CCablePanel*>(panel);
    if (IsWholeCableRequest(mask) && own) {
        TakeRecordsFrom(*own);
        return 1;
    }
    return result;
}

int CCableObj::StoreStyleToPanel(UINT mask, int colorSelector, CLxPanel* panel)
{
    int result = 0;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::StoreStyleToPanel(mask, colorSelector, panel);  // NOLINT(bugprone-parent-virtual-call)
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CCablePanel*>(panel);
    if (IsWholeCableRequest(mask) && own) {
        own->CableType = CableType;
        own->FontName = FontName;
        // Only the current kind's record goes back, so the panel keeps its settings for the
        // others. If CableType has changed but ApplyKind has not yet run, m_pCurrent still marks
        // the former kind and no record is copied.
        if (ICableData* target = own->GetRecord(CableType); target && m_pCurrent == GetRecord(CableType)) {
            switch (CableType) {
            case GENERAL: own->m_general = m_general; break;
            case FACEPLATE: own->m_facePlate = m_facePlate; break;
            case CABLEWRAP: own->m_wrap = m_wrap; break;
            case SELFLAMI: own->m_selfLami = m_selfLami; break;
            case HEATSHRINK: own->m_heatShrink = m_heatShrink; break;
            case CABLEFLAG: own->m_flag = m_flag; break;
            case PATCHPANEL: own->m_patchPanel = m_patchPanel; break;
            case PUNCHDOWN: own->m_punchDown = m_punchDown; break;
            default: break;
            }
        }
        return 1;
    }
    return result;
}

// ---- The layout-object contract -------------------------------------------------------------------

void CCableObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kCableTypeNameString);
}

UINT CCableObj::GetCapabilities(UINT mask) const
{
    // Only the low six bits can pass: a mask of 0x41 answers 1.
    return mask & kCableCapabilities;
}

int CCableObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::IniExportKind: return (param & kCableIniKindFlag) ? kCableIniKind : 0;
    case LxQuery::SavablePackage:
        // The negation covers the first query alone, so an empty label still counts as savable
        // when it has a merge field.
        return !Query(LxQuery::IsEmpty, 0, nullptr) || Query(LxQuery::HasMergeField, 0, nullptr) ? 1 : 0;
    case LxQuery::SavableOldArchive:
        // Archives of the oldest formats know no cable labels.
        return 0;
    default: return CTableObj::Query(code, param, out);
    }
}

int CCableObj::GetLength(const RECT& rect) const
{
    const RECT r = rect.Normalized();
    return AlongX(m_nAngle) ? r.Width() : r.Height();
}

bool CCableObj::IsThreeColumnFlag() const
{
    // Three columns need four grid positions. The size test lets callers read indexes 0 to 3 even
    // if the column count was set before the grid was built.
    return CableType == CABLEFLAG && m_nColumns == 3 && m_columnGrid.GetSize() >= 4;
}

BOOL CCableObj::SetRect(const RECT& rect)
{
    if (!CTableObj::SetRect(rect))
        return FALSE;
    // Must come before StoreKindFrame, which overwrites the old frame compared here. A change
    // across the label alone leaves the unit as it is.
    if (CableType == CABLEWRAP && GetLength(m_rect) != GetLength(m_wrap.Frame))
        m_wrap.UnitOfMeasure = CCableWrapData::kUnitLength;
    StoreKindFrame(CableType);
    if (CableType == PATCHPANEL) {
        const int blocks = std::clamp(m_nColumns, 0, CCablePatchpanelData::kMaxBlocks);
        // The sum is cut to whole block lengths: three multipliers of 15 give 45, then 4, so a
        // label 1200 long gets a BlockLen of 300.
        uint32_t sum = 0;
        for (int i = 0; i < blocks; ++i)
            sum += uint32_t(m_patchPanel.Multipliers[size_t(i)]);
        // Multipliers are held to 10..95 on every read, so any block gives a divisor.
        if (const uint32_t tenths = sum / 10; tenths != 0)
            m_patchPanel.BlockLen = int32_t(uint32_t(GetLength(m_rect)) / tenths);
    }
    // Works GetFlagCenter backwards from the grid. A middle part of 646 leaves 534 without the
    // allowance, and 534 / pi is cut to 169; a middle part shorter than the allowance gives 0.
    if (IsThreeColumnFlag()) {
        m_flag.FlagLen = m_columnGrid[1] - m_columnGrid[0];
        const double middle = m_columnGrid[2] - m_columnGrid[1] - CCableFlagData::kWrapAllowance;
        m_flag.Dim = std::max(0, int(middle / std::numbers::pi));
    }
    if (CableType == CABLEWRAP) {
        InitGrid(0, 0, 0);
        RebuildCells();
        // The wrap is laid out again, with its flag unchanged, only if the new length holds a
        // different number of repeats than there are columns.
        if (CountRepeats() != m_nColumns)
            SetWrapRepeat(m_wrap.Repeat);
    }
    return TRUE;
}

BOOL CCableObj::Rotate(int angle)
{
    if (angle == m_nAngle)
        return FALSE;
    // The records need the difference from the present angle, while the base class is given the
    // new angle itself. The subtraction is done in 64 bits so that it cannot overflow.
    const int turn = int(int64_t(angle) - m_nAngle);
    // All kinds are turned, not just the current one, so a later change of kind finds a frame in
    // the new direction.
    for (int kind = 0; kind < kKindCount; ++kind) {
        ICableData* record = GetRecord(kind);
        const LxRect frame = record->Frame;
        // Two opposite corners are enough for a right-angle turn, but they may change places,
        // hence the Normalized call. A frame (0, 0, 400, 100) turned by 90 becomes (150, -150,
        // 250, 250).
        LxPoint corners[2] = {LxPoint(frame.left, frame.top), LxPoint(frame.right, frame.bottom)};
        RotatePointsAboutCenter(frame, corners, 2, turn);
        record->Frame = RECT(corners[0].x, corners[0].y, corners[1].x, corners[1].y).Normalized();
    }
    return CTableObj::Rotate(angle);
}

void CCableObj::RebuildCells()
{
    CCableCellList kept;
    // The copies must be taken before BuildCells works on m_cells, or there would be no contents
    // to put back.
    kept.CopyClones(m_cells);
    BuildCells();
    kept.RestoreContents(m_cells);
}

// ---- Handles and grid lines -------------------------------------------------------------------------

BOOL CCableObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    // A flag's grid lines follow its own rule and set its record; everything else is the table's.
    const int kind = ClassifyHitCode(handle);
    if (CableType != CABLEFLAG || (kind != HitColumnLine && kind != HitRowLine))
        return CTableObj::MoveHandleTo(handle, x, y, mode);
    const int moved = MoveGridLine(handle, x, y, true);
    // Brings the record in line with the dragged grid by the same rule as SetRect.
    if (IsThreeColumnFlag()) {
        m_flag.FlagLen = m_columnGrid[1] - m_columnGrid[0];
        const double middle = m_columnGrid[2] - m_columnGrid[1] - CCableFlagData::kWrapAllowance;
        m_flag.Dim = std::max(0, int(middle / std::numbers::pi));
    }
    return moved;
}

int CCableObj::MoveGridLine(int code, int x, int y, bool relayout)
{
    return DragGridLine(code, relayout, x, y, [this](bool column, int line, POINT point, int& change) {
        // Answering false leaves row lines, and grids that are not a three-column flag, to
        // DragGridLine.
        if (!column || !IsThreeColumnFlag())
            return false;
        change = line == 0 || line == 3 ? MoveFlagEdge(line, point) : MoveFlagDivider(line, point);
        return true;
    });
}

// Both inner lines follow by half the change, so the middle part keeps its length and stays
// centred. With lines at 0, 864, 1510 and 2374, moving the right end by 100 gives 0, 914, 1560 and
// 2474. An odd change leaves the two flag parts one unit apart.
int CCableObj::MoveFlagEdge(int line, POINT point)
{
    CTableGrid& g = m_columnGrid;
    const RECT frame = m_rect.Normalized();
    // With a middle part of 646 the flag cannot be dragged below 816.
    const int smallest = g[2] - g[1] + kFlagMinExtra;
    int d = 0;
    if (line == 3) {
        const int x = std::max(int(point.x), frame.left + smallest);
        d = x - frame.right;
        g.ElementAt(1) += d / 2;
        g.ElementAt(2) += d / 2;
        g.ElementAt(3) += d;
    } else {
        const int x = std::min(int(point.x), frame.right - smallest);
        d = x - frame.left;
        g.ElementAt(0) += d;
        g.ElementAt(1) += d / 2;
        g.ElementAt(2) += d / 2;
    }
    return d;
}

int CCableObj::MoveFlagDivider(int line, POINT point)
{
    CTableGrid& g = m_columnGrid;
    const int x = int(point.x - m_rect.Normalized().left);
    const int half = (g[3] - g[0]) / 2;
    const int low = line == 1 ? g[0] + kFlagMinPart : half + kFlagHalfMiddle;
    const int high = line == 1 ? half - kFlagHalfMiddle : g[3] - kFlagMinPart;
    if (low > high)
        return 0;
    const int to = std::clamp(x, low, high);
    int d = 0;
    if (line == 1) {
        d = g[1] - to;
        g.ElementAt(1) = to;
        g.ElementAt(2) += d;
    } else {
        d = g[2] - to;
        g.ElementAt(1) += d;
        g.ElementAt(2) = to;
    }
    return d;
}

void CCableObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out)
{
    const int kind = ClassifyHitCode(handle);
    if (CableType != CABLEFLAG || kind == HitCell) {
        CTableObj::DrawTrackingFeedback(pDC, handle, x, y, mode, out);
        return;
    }
    if (kind == HitFrame) {
        const RECT r = DrawResizeFeedback(pDC, handle, x, y);
        if (out)
            *out = r;
        return;
    }
    if (kind != HitColumnLine && kind != HitRowLine)
        return;
    // The preview moves the real grid, so lines and frame are saved first and put back at the end.
    const CTableGrid columns = m_columnGrid;
    const CTableGrid rows = m_rowGrid;
    const RECT frame = m_rect;
    if (MoveGridLine(handle, x, y, false)) {
        const int a = CableAngle(m_nAngle);
        const bool upright = a == 0 || a == 180;
        auto drawThrough = [&](int code) {
            const POINT p = GetHandlePoint(code, 1);
            // At 90 and 270 degrees a column line runs horizontally and a row line vertically; the
            // comparison covers both cases.
            if (IsInnerColumnLine(code) == upright) {
                pDC->MoveTo(p.x, m_rect.top);
                pDC->LineTo(p.x, m_rect.bottom);
            } else {
                pDC->MoveTo(m_rect.left, p.y);
                pDC->LineTo(m_rect.right, p.y);
            }
        };
        if (IsInnerColumnLine(handle) || IsInnerRowLine(handle)) {
            drawThrough(handle);
            // The partner line of a flag's inner line moves with it.
            if (IsThreeColumnFlag() && (handle == 10 || handle == 11))
                drawThrough(handle == 10 ? 11 : 10);
        }
        DrawShape(pDC, m_rect);
        if (out)
            *out = m_rect;
    }
    // Restored even when nothing moved, so tracking leaves no trace and only MoveHandleTo makes
    // the drag last.
    m_columnGrid = columns;
    m_rowGrid = rows;
    m_rect = frame;
}
