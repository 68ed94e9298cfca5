// The select tool: a click selects the object under the pointer (Shift or Ctrl adds it), a
// click on the paper empties the selection, a double click opens the object or asks for the
// page setup or the background. In this program a drag scrolls the view but neither moves
// objects nor draws a rubber band.
#pragma once

#include "layout/LxTool.h"

class CSelectTool : public CLxTool {
public:
    CSelectTool() : CLxTool(LxToolType::Select) {}

    void OnLButtonDown(CLxView* view, UINT flags, const POINT& point) override;
    void OnLButtonDblClk(CLxView* view, UINT flags, const POINT& point) override;
    void OnLButtonUp(CLxView* view, UINT flags, const POINT& point) override;
    void OnMouseMove(CLxView*, UINT, const POINT&) override {}
    // With exactly one selected object (or, for 32901 in a part selection, the table part's
    // object): its properties dialog in one undo step 1204, withdrawn when declined.
    void EditProperties(CLxView* view, UINT id) override;
    void DrawDragFeedback(CLxView* view, const POINT& point) override;

    // The label's size handles at a client point: 257 the corner, 260 the right edge, 261 the
    // bottom edge, 0 none.
    static int HitTestSizeHandles(CLxView* view, const POINT& clientPoint);
    // An automatic-length sheet's length grip at a layout point: 260 or 261 by the feed
    // direction on the grip, 1 just past the label's end, 0 elsewhere.
    static int HitTestLength(CLxView* view, const POINT& layoutPoint);
};
