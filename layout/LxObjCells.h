// A container of cells that each hold at most one object (the table object). Tables live in
// the object families above this folder; they implement this so that the object-tree
// walkers can reach the cells' objects and let them replace themselves.
#pragma once

#include "layout/LxObj.h"

class LxObjCells {
public:
    virtual ~LxObjCells() = default;
    virtual int GetCellCount() = 0;
    // The cell's object, or null for an empty cell or an index out of range.
    virtual CLxObj* GetCellObject(int cell) = 0;
    // Empties the cell and clears its object's parent pointer; the object goes to the caller.
    virtual LxObjPtr DetachCellObject(int cell) = 0;
    // The cell's set-content operation: puts the object into the (empty) cell and makes the
    // table its parent and the table's document its document.
    virtual void SetCellObject(int cell, LxObjPtr obj) = 0;
};
