/*
 * Handles the mouse for selecting objects in the layout view and for opening them with a double
 * click. A press picks the object, updates the selection and fills the shared s_drag; the release
 * ends the capture and refreshes the views, and a double click reuses the stored press when it
 * passes control to the text tool. Edits follow one pattern: record an undo step, run the edit,
 * then mark the document modified or discard the step. Hit tests use two coordinate systems: the
 * size handles take client points, the length grip and the objects take layout points.
 */
#include "layout/SelectTool.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxTextObjects.h"
#include "layout/LxView.h"
#include "layout/LxViewHooks.h"
#include "layout/undo/UndoBuf.h"
#include "resources/CnCommandIds.h"

namespace {

constexpr int kCornerHandle = 257;
constexpr int kRightHandle = 260;
constexpr int kBottomHandle = 261;
constexpr int kTextHitArea = 10;
constexpr int kTextTool = 8;

// Right and bottom edges lie outside, so rectangles that share an edge never both contain a point.
bool SelectRectContains(const RECT& r, const POINT& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

void CSelectTool::OnLButtonDown(CLxView* view, UINT flags, const POINT& point)
{
    const POINT p = SnapToGrid(view, point);
    s_drag.hitObject = nullptr;
    if (CLxDoc* doc = view->GetLxDoc()) {
        // Selected objects are tried first, so one that lies under another can still be grabbed.
        CLxObj* hit = doc->ObjectFromPointInList(p, view->m_selection);
        if (!hit)
            hit = doc->ObjectFromPoint(p);
        // A hit on a selected object leaves the selection alone, so a group stays together; the
        // object is only noted in s_drag. On empty ground Shift keeps the selection, while Ctrl
        // alone clears it.
        if (hit && view->IsSelected(hit))
            s_drag.hitObject = hit;
        else if (hit)
            view->Select(hit, (flags & (MK_SHIFT | MK_CONTROL)) ? TRUE : FALSE);
        else if (!(flags & MK_SHIFT))
            view->Select(nullptr, FALSE);
    }
    // Takes both points: the raw one as it came from the mouse and the one snapped to the grid.
    BeginDrag(view, flags, point, p);
    DrawDragFeedback(view, p);
}

void CSelectTool::OnLButtonUp(CLxView* view, UINT, const POINT& point)
{
    // Without the capture there is no drag of this tool to finish.
    if (!view->HasToolCapture()) {
        view->ReleaseToolCapture();
        return;
    }
    DrawDragFeedback(view, s_drag.last);
    view->ReleaseToolCapture();
    if (IsClick(point))
        return;
    CLxDoc* doc = view->GetLxDoc();
    if (CLxObj* text = view->m_selText.textObj) {
        text->Invalidate(nullptr);
        text->Invalidate(nullptr);
        if (doc)
            doc->SetModifiedFlag(TRUE);
    } else if (doc) {
        doc->UpdateAllViews(nullptr, LxViewHint::Selection, nullptr);
        doc->UpdateAllViews(nullptr, LxViewHint::Selection, nullptr);
    }
}

int CSelectTool::HitTestSizeHandles(CLxView* view, const POINT& clientPoint)
{
    CLxDoc* doc = view->GetLxDoc();
    if (!doc)
        return 0;
    RECT label;
    doc->GetSheetRects(nullptr, &label, TRUE);
    const RECT l = view->LayoutToDeviceRect(label);
    // The corner is L-shaped, from two 5 by 10 pixel bars that overlap. With the label's corner at
    // (200, 100) this one covers x 197 to 201 and y 92 to 101.
    const RECT upright(l.right - 3, l.bottom - 8, l.right + 2, l.bottom + 2);
    const RECT flat(l.right - 8, l.bottom - 3, l.right + 2, l.bottom + 2);
    if (SelectRectContains(upright, clientPoint) || SelectRectContains(flat, clientPoint))
        return kCornerHandle;
    // The side strips run through the corner, so they may be tested only after it.
    if (SelectRectContains(RECT(upright.left, l.top, upright.right, upright.bottom), clientPoint))
        return kRightHandle;
    if (SelectRectContains(RECT(l.left, flat.top, flat.right, flat.bottom), clientPoint))
        return kBottomHandle;
    return 0;
}

// Takes a layout point and answers only for sheets with automatic length: a handle number on the
// grip at the label's end, 1 elsewhere on the label or shortly past it, 0 otherwise.
int CSelectTool::HitTestLength(CLxView* view, const POINT& p)
{
    CLxDoc* doc = view->GetLxDoc();
    if (!doc || !doc->GetCurrentSheet()->autoLength)
        return 0;
    RECT label;
    doc->GetSheetRects(nullptr, &label, TRUE);
    // Tapes feed along x in landscape and along y in portrait; the grip is the label's end.
    const bool alongY = doc->GetCurrentSheet()->orientation != 0;
    const int tol = alongY ? view->m_nToleranceY : view->m_nToleranceX;
    RECT grip = label;
    // The grip reaches three tolerances into the label and one beyond. With the end at 1000 and a
    // tolerance of 10 it covers 970 to 1009, and the wider zone below ends at 1039.
    if (alongY) {
        grip.top = label.bottom - 3 * tol;
        grip.bottom = label.bottom + tol;
    } else {
        grip.left = label.right - 3 * tol;
        grip.right = label.right + tol;
    }
    if (SelectRectContains(grip, p))
        return alongY ? kBottomHandle : kRightHandle;
    RECT past = label;
    if (alongY)
        past.bottom += 4 * tol;
    else
        past.right += 4 * tol;
    return SelectRectContains(past, p) ? 1 : 0;
}

void CSelectTool::OnLButtonDblClk(CLxView* view, UINT flags, const POINT& point)
{
    CLxDoc* doc = view->GetLxDoc();
    if (!doc)
        return;
    const POINT p = SnapToGrid(view, point);
    // A text being edited takes the double click wherever it falls.
    CLxObj* target = view->m_selText.textObj ? view->m_selText.textObj : doc->ObjectFromPoint(p);

    // Shift on an object only deselects it. Without an object the place decides the command, and
    // the order counts because the handle and grip zones overlap the label.
    if ((flags & MK_SHIFT) || !target) {
        if (target) {
            view->Deselect(target);
            return;
        }
        RECT label;
        doc->GetSheetRects(nullptr, &label, TRUE);
        UINT command = CnCmd::OutsideLabel;
        // This test needs the client point, the next one the snapped layout point.
        if (HitTestSizeHandles(view, point))
            command = CnCmd::PageSetup;
        else if (HitTestLength(view, p))
            command = CnCmd::AutoLengthGrip;
        else if (label.Normalized().PtInRect(p))
            command = CnCmd::EditBackground;
        view->PostMessage(WM_COMMAND, command, 0);
        return;
    }
    if (view->m_nSelectMode == LxSelectMode::Part) {
        LxTableCellQuery cell;
        cell.cellCode = view->m_nCellCode;
        if (target->Query(LxQuery::TableCell, 2, &cell) == 1) {
            EditProperties(view, CnCmd::EditProperties);
            return;
        }
    }
    if (target->QueryInt(LxQuery::PlaceholderState) == 2) {
        // Our framework's code 0: code 1 would read as a control's notification.
        view->PostMessage(WM_COMMAND, CnCmd::ChangeImage, 0);
        return;
    }
    const CRuntimeClass* artClass = CRuntimeClass::FromName("CArtObj");
    // The class is looked up by name and may be null when it is not registered, so it is tested
    // before use.
    if (artClass && target->IsKindOf(artClass)) {
        EditProperties(view, CnCmd::EditProperties);
        return;
    }
    if (dynamic_cast<LxEditableText*>(target)) {
        // In-place editing starts only on the text area of an object without a merge field or user
        // lock. Otherwise the double click on such a text ends here and does not reach Open below.
        if (target->HitTest(p, view, 2) == kTextHitArea && !target->QueryInt(LxQuery::HasMergeField)
            && !(target->m_nLock & LxLock::User)) {
            // Sent, not posted: the command has to be handled before the text tool receives the
            // press kept in s_drag.
            view->SendMessage(WM_COMMAND, CnCmd::TextTool, 0);
            s_bCellEdit = FALSE;
            if (CLxTool* textTool = FindTool(kTextTool))
                textTool->OnLButtonDown(view, s_drag.flags, s_drag.downPoint);
            doc->RecordUndoTagged(target, LxUndo::Changed, LxUndoTag::PropertyChange);
        }
        return;
    }
    // Recorded before Open, while the object still has its old state; if Open returns false the
    // step is discarded, so undo holds no empty entry.
    doc->RecordUndoTagged(target, LxUndo::Changed, LxUndoTag::PropertyChange);
    if (target->Open(view)) {
        doc->SetModifiedFlag(TRUE);
        target->Invalidate(nullptr);
        target->m_bTextSet = 0;
    } else {
        doc->DiscardUndoSteps(LxUndoTag::PropertyChange);
    }
}

void CSelectTool::EditProperties(CLxView* view, UINT id)
{
    CLxDoc* doc = view->GetLxDoc();
    // Works on exactly one selected object; with none or several nothing happens.
    if (!doc || view->m_selection.GetCount() != 1)
        return;
    CLxObj* selected = view->m_selection.GetHead();
    CLxObj* target = selected;
    bool tablePart = false;
    if (id == CnCmd::EditProperties && view->m_nSelectMode == LxSelectMode::Part) {
        // In part mode the cell's own object is edited. If the hook returns none, the selected
        // object remains the target.
        if (CLxObj* part = LxViewHooks::Get().GetCellObject(selected, view->m_nCellCode)) {
            target = part;
            tablePart = true;
        }
    }
    // The target may be a cell inside a table, so the step is recorded for its outermost parent.
    doc->RecordUndoTagged(target->GetRootParent(), LxUndo::Changed, LxUndoTag::PropertyChange);
    if (id != CnCmd::EditPropertiesNoDialog && target->EditProperties()) {
        // The edit went to the cell object, so the selected table has to be told that a member
        // changed.
        if (tablePart)
            selected->Query(LxQuery::MemberChanged, 0, nullptr);
        doc->SetModifiedFlag(TRUE);
        target->Invalidate(nullptr);
        target->m_bTextSet = 0;
        return;
    }
    doc->DiscardUndoSteps(LxUndoTag::PropertyChange);
}

void CSelectTool::DrawDragFeedback(CLxView*, const POINT&)
{
    // Drag mode 0, the only one in this program, shows no feedback.
}
