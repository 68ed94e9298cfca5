/*
 * Gives every tool its default handling of mouse and keys: drags, scrolling, commands and undoable
 * edits. A button press runs through SnapToGrid and BeginDrag, which fills the shared s_drag and
 * takes the capture; OnCancel ends the drag through the virtual OnLButtonUp, which releases it.
 * Edits record their undo step before the object changes and set the modified flag afterwards.
 */
#include "layout/LxTool.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxTextObjects.h"
#include "layout/LxView.h"
#include "layout/SelectTool.h"
#include "layout/UserProfile.h"
#include "layout/undo/UndoBuf.h"
#include "platform/LxAcceleratorTable.h"
#include "platform/LxResources.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cstdlib>
#include <vector>

int CLxTool::s_nCurrentType = LxToolType::Select;
BOOL CLxTool::s_bCellEdit = FALSE;
CLxTool::DragState CLxTool::s_drag;

namespace {

// Only the select tool exists: the creation tools are never activated in this program.
std::vector<CLxTool*>& Registry()
{
    // The tool is built on first use and before the vector that stores its address, so nothing
    // depends on the order in which static objects of the program are initialised.
    static CSelectTool selectTool;
    static std::vector<CLxTool*> tools{&selectTool};
    return tools;
}

}  // namespace

CLxTool* CLxTool::FindTool(int type)
{
    for (CLxTool* tool : Registry()) {
        if (tool->m_nToolType == type)
            return tool;
    }
    return nullptr;
}

void CLxTool::DeactivateCurrentTool(CLxView* view)
{
    CLxTool* tool = CurrentTool();
    if (!view || !tool)
        return;
    CLxDoc* doc = view->GetLxDoc();
    // Ending a drag can run a derived tool's button-up, which may touch the flag, so its value is
    // taken before OnCancel and put back after it.
    const BOOL modified = doc ? doc->IsModified() : FALSE;
    tool->OnCancel(view);
    if (doc && doc->IsModified() != modified)
        doc->SetModifiedFlag(modified);
}

LONG CLxTool::SnapCoordinate(LONG value, LONG low, LONG high, int grid)
{
    if (grid <= 0)
        return value;
    // The far edge wins within half a grid step, even when it is no multiple of the grid. With low
    // 0, high 105 and grid 10, 102 becomes 105, while 98 is 7 away and becomes 100.
    if (std::llabs(int64_t(value) - high) < grid / 2)
        return high;
    // Integer division cuts towards zero, so half a step is added on the value's own side of
    // `low`. With low 0 and grid 10, 14 gives 19 / 10 = 1 and so 10, 15 gives 20, and -15 gives
    // -20.
    const int64_t shift = value < low ? -(grid / 2) : grid / 2;
    return LONG(low + int64_t(grid) * ((int64_t(value) + shift - low) / grid));
}

POINT CLxTool::SnapToGrid(CLxView* view, const POINT& clientPoint, POINT* unsnapped)
{
    POINT p = view->DeviceToLayout(clientPoint);
    if (unsnapped)
        *unsnapped = p;
    const CUserProfile& profile = GetUserProfile();
    CLxDoc* doc = view->GetLxDoc();
    if (!doc || !profile.Grid || LxKeyboardState::IsDown(VK_MENU) || doc->GetCurrentSheet()->IsMedia10Flagged()
        || profile.GridWidth <= 0)
        return p;
    // The grid is counted from the label's left and top edges, not the paper's, and both
    // directions use GridWidth.
    RECT label;
    doc->GetSheetRects(nullptr, &label, TRUE);
    p.x = SnapCoordinate(p.x, label.left, label.right, profile.GridWidth);
    p.y = SnapCoordinate(p.y, label.top, label.bottom, profile.GridWidth);
    return p;
}

void CLxTool::BeginDrag(CLxView* view, UINT flags, const POINT& clientPoint, const POINT& layoutPoint)
{
    s_drag.flags = flags;
    s_drag.downPoint = clientPoint;
    s_drag.start = s_drag.last = layoutPoint;
    s_drag.dragRect = RECT(layoutPoint, layoutPoint);
    s_drag.selectionBounds = CLxDoc::GetObjectListBounds(&view->m_selection);
    if (!view->HasToolCapture())
        view->TakeToolCapture();
}

bool CLxTool::IsClick(const POINT& point)
{
    // The platform gives one distance for both directions.
    const int half = QGuiApplication::styleHints()->mouseDoubleClickDistance() / 2;
    // The comparison is strict and made for each axis: with a distance of 10 the half is 5, so 4
    // pixels off is still a click and 5 is a drag.
    return std::abs(point.x - s_drag.downPoint.x) < half && std::abs(point.y - s_drag.downPoint.y) < half;
}

void CLxTool::OnLButtonDown(CLxView* view, UINT flags, const POINT& point)
{
    BeginDrag(view, flags, point, SnapToGrid(view, point));
}

void CLxTool::OnLButtonDblClk(CLxView*, UINT, const POINT&)
{
}

void CLxTool::OnLButtonUp(CLxView* view, UINT, const POINT&)
{
    view->ReleaseToolCapture();
}

void CLxTool::OnMouseMove(CLxView* view, UINT, const POINT&)
{
    view->ShowArrowCursor();
}

void CLxTool::OnRButtonDown(CLxView* view, UINT, const POINT&)
{
    if (view->HasToolCapture())
        OnCancel(view);
}

void CLxTool::OnCancel(CLxView* view)
{
    // Passing the button-down point makes the release look like one without movement.
    if (view->HasToolCapture())
        OnLButtonUp(view, MK_SHIFT, s_drag.downPoint);
    if (view->m_nSelectMode != LxSelectMode::Objects) {
        view->m_nSelectMode = LxSelectMode::Objects;
        view->UpdateHint(LxViewHint::Selection);
    }
}

void CLxTool::EditProperties(CLxView* view, UINT)
{
    CLxObj* text = view->m_selText.textObj;
    CLxDoc* doc = view->GetLxDoc();
    if (!text || !doc)
        return;
    CLxObj* outer = text->GetRootParent();
    // The step is recorded for the outermost parent before the dialog opens, because it must hold
    // the state before the edit. If the dialog changes nothing, the step is thrown away again by
    // its tag.
    doc->RecordUndoTagged(outer, LxUndo::TextChanged, LxUndoTag::TextEdit);
    if (text->EditProperties()) {
        outer->Query(LxQuery::MemberChanged, 0, nullptr);
        doc->SetModifiedFlag(TRUE);
        text->Invalidate(nullptr);
    } else {
        doc->DiscardUndoSteps(LxUndoTag::TextEdit);
    }
}

void CLxTool::DrawDragFeedback(CLxView*, const POINT&)
{
}

void CLxTool::OnChar(CLxView*, UINT ch, UINT, UINT)
{
    LxAcceleratorTable table;
    if (!LxResources::LoadAccelerators(kKeyTable, table))
        return;
    const bool shift = LxKeyboardState::IsDown(VK_SHIFT), ctrl = LxKeyboardState::IsDown(VK_CONTROL);
    for (const LxAcceleratorTable::Entry& e : table.entries) {
        if (e.key != ch)
            continue;
        // Shift and Ctrl must match exactly for virtual-key entries; entries without FVIRTKEY
        // match whatever modifiers are held. The first matching entry ends the search.
        if ((e.flags & FVIRTKEY) && ((e.flags & FSHIFT) != 0) != shift)
            continue;
        if ((e.flags & FVIRTKEY) && ((e.flags & FCONTROL) != 0) != ctrl)
            continue;
        // Our framework's accelerators carry code 0; code 1 is a control's notification.
        CWinApp* app = CWinApp::Instance();
        // The command is posted, so it runs after this key event has been dealt with.
        if (CWnd* main = app ? app->GetMainWnd() : nullptr)
            main->PostMessage(WM_COMMAND, e.command, 0);
        return;
    }
}

void CLxTool::OnKeyDown(CLxView* view, UINT key, UINT, UINT)
{
    const bool shift = LxKeyboardState::IsDown(VK_SHIFT);
    const auto scroll = [&](UINT code) {
        // The code's low byte moves the horizontal bar, the high byte the vertical one.
        view->OnScroll(shift ? (0xFF00 | code) : (UINT(code) << 8 | 0xFF), 0, TRUE);
    };
    switch (key) {
    case VK_PRIOR: scroll(SB_PAGEUP); break;
    case VK_NEXT: scroll(SB_PAGEDOWN); break;
    case VK_HOME: scroll(SB_TOP); break;
    case VK_END: scroll(SB_BOTTOM); break;
    case VK_DELETE: view->PostMessage(WM_COMMAND, CnCmd::Delete, 0); break;
    case VK_F5:
        if (LxKeyboardState::IsDown(VK_CONTROL))
            FitSelectionToContent(view);
        break;
    case VK_F9: view->SendMessage(WM_COMMAND, CnCmd::TextTransform, 0); break;
    default: break;
    }
}

void CLxTool::OnKeyUp(CLxView*, UINT, UINT, UINT)
{
}

void CLxTool::FitSelectionToContent(CLxView* view)
{
    CLxDoc* doc = view->GetLxDoc();
    if (!doc)
        return;
    // The one variable is handed to every RecordUndo call so that all changed objects share a
    // step; it must stay outside the loop.
    UINT pendingTag = LxUndoTag::Refit;
    for (CLxObj* obj : view->m_selection) {
        // The query starts from the current rectangle, so an object that leaves it untouched
        // compares equal and is skipped.
        RECT content = obj->m_rect;
        obj->QueryDisplayRect(content);
        if (content == obj->m_rect)
            continue;
        doc->RecordUndo(obj->GetRootParent(), LxUndo::Changed, &pendingTag);
        // Invalidated before and after the move, because both the old and the new area need
        // painting.
        obj->Invalidate(nullptr);
        obj->SetRect(content);
        obj->Invalidate(nullptr);
        doc->SetModifiedFlag(TRUE);
    }
}
