// The tools the layout view hands its mouse and keyboard input to. Tools are process-wide
// singletons found by their type; the current tool type is process-wide too, 0 (the select
// tool) or 10 while a table cell is being edited, which has no tool object. The drag state
// is shared by all views.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/LxWindowMessages.h"

class CLxObj;
class CLxView;

namespace LxToolType {
enum : int { Select = 0, CellEdit = 10 };
}

class CLxTool {
public:
    explicit CLxTool(int type) : m_nToolType(type) {}
    virtual ~CLxTool() = default;
    CLxTool(const CLxTool&) = delete;
    CLxTool& operator=(const CLxTool&) = delete;

    // ---- The operations, in declaration order (points in client pixels) ----------------------
    // Snaps the point and begins the drag.
    virtual void OnLButtonDown(CLxView* view, UINT flags, const POINT& point);
    virtual void OnLButtonDblClk(CLxView* view, UINT flags, const POINT& point);
    // Releases the capture (and so the auto-scroll timer).
    virtual void OnLButtonUp(CLxView* view, UINT flags, const POINT& point);
    virtual void OnMouseMove(CLxView* view, UINT flags, const POINT& point);
    // Cancels while the view holds the capture.
    virtual void OnRButtonDown(CLxView* view, UINT flags, const POINT& point);
    // Ends a drag as a Shift button-up at the button-down point; a part selection goes back
    // to whole objects.
    virtual void OnCancel(CLxView* view);
    // The properties of the text object being edited, as one undo step 1205.
    virtual void EditProperties(CLxView* view, UINT id);
    virtual void DrawDragFeedback(CLxView* view, const POINT& point);
    // Looks the character up in the tools' key table and posts its command to the main window.
    virtual void OnChar(CLxView* view, UINT ch, UINT repeat, UINT flags);
    // Scrolling keys, Delete, Ctrl+F5 (fit to content) and F9.
    virtual void OnKeyDown(CLxView* view, UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(CLxView* view, UINT key, UINT repeat, UINT flags);

    int m_nToolType;

    // ---- The registry and the process-wide state ---------------------------------------------
    // The first registered tool of the type; null for types without a tool (8, 9, 10).
    static CLxTool* FindTool(int type);
    static CLxTool* CurrentTool() { return FindTool(s_nCurrentType); }
    // Cancels the current tool, leaving the document's modified flag as it was.
    static void DeactivateCurrentTool(CLxView* view);
    // The client point in layout units, snapped to the grid when the profile asks for it and
    // Alt is not held; `unsnapped` receives the point before snapping.
    static POINT SnapToGrid(CLxView* view, const POINT& clientPoint, POINT* unsnapped = nullptr);
    // Snaps one coordinate to the grid of width `grid` counted from `low`, or onto `high`.
    static LONG SnapCoordinate(LONG value, LONG low, LONG high, int grid);
    // Stores the drag state and takes the capture with the auto-scroll timer.
    static void BeginDrag(CLxView* view, UINT flags, const POINT& clientPoint, const POINT& layoutPoint);
    // Ctrl+F5: each selected object takes its content rectangle (query 5); the objects that
    // change are recorded in one step 1213, none when nothing changes.
    static void FitSelectionToContent(CLxView* view);
    // Whether a button-up at `point` ends a click rather than a drag.
    static bool IsClick(const POINT& point);
    // The tools' key table resource.
    static constexpr UINT kKeyTable = 152;

    static int s_nCurrentType;
    static BOOL s_bCellEdit;

    struct DragState {
        UINT flags = 0;
        POINT downPoint;       // client
        POINT start;           // snapped, layout
        POINT last;            // last snapped drag point, layout
        RECT selectionBounds;  // layout
        RECT dragRect;
        CLxObj* hitObject = nullptr;
        int handle = 0;
        int mode = 0;          // nothing in this program sets another drag mode
    };
    static DragState s_drag;
};
