// What a grid tells the view that owns it, called directly from the grid as things happen.
// Rows and columns are the grid's own: row 0 is the header row, columns from 0 (the mark
// and row-number columns come first in a database grid). Every call does nothing unless
// overridden.
#pragma once

#include "platform/LxTypes.h"

class QMimeData;

class CVSFlexGridEvents {
public:
    virtual ~CVSFlexGridEvents() = default;

    // The current cell is about to change: the old cell is still current.
    virtual void OnLeaveCell() {}
    // The current cell has changed (and a bound grid's recordset has moved with it).
    virtual void OnRowColChange() {}
    // A button went down over the grid, before the grid acts on it; cancel keeps the grid
    // from acting. Buttons 1 left, 2 right, 4 middle; shift bits 1 Shift, 2 Control, 4 Alt;
    // x and y in pixels from the grid's top-left. The grid's mouse row and column tell
    // where it went down.
    virtual void OnBeforeMouseDown(int button, int shift, int x, int y, BOOL& cancel) {}
    // The same press after the grid acted on it.
    virtual void OnMouseDown(int button, int shift, int x, int y) {}
    // A key went down in the grid, before the grid acts on it: a virtual-key code, which the
    // view may set to 0 to keep the grid from acting.
    virtual void OnKeyDown(int& keyCode, int shift) {}
    // The user finished resizing a column (row -1) or a row.
    virtual void OnAfterUserResize(int row, int col) {}
    // A bound grid has (re)loaded its rows from its recordset.
    virtual void OnDataLoaded() {}
    // The scroll thumb is being dragged and would put this row at the top; the view may set
    // the grid's scroll tip text.
    virtual void OnScrollTip(int row) {}
    // A double click of the left button; the grid's mouse row and column tell where.
    virtual void OnDblClick() {}
    // The left button went down on the header row and the mouse moved far enough to drag;
    // the grid's mouse row and column tell where it went down.
    virtual void OnStartDrag() {}
    // A value typed into a cell does not suit its field (error 130) or cannot be written
    // for another reason; the cell keeps its value.
    virtual void OnError(int error) {}
    // Something was dropped on the cells; TRUE when the view took it.
    virtual BOOL OnDragDrop(const QMimeData* data) { return FALSE; }
};
