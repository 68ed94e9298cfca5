// A container of cells that each hold at most one object (the table object). Tables live in
// the object families above this folder; they implement this so that the object-tree
// walkers can reach the cells' objects and let them replace themselves.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxObjList.h"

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

// Every object of a list, a table standing for the objects of its cells.
template <typename Visit>
void ForEachObjectOrCell(CLxObjList& list, Visit visit)
{
    for (CLxObj* obj : list) {
        if (auto* cells = dynamic_cast<LxObjCells*>(obj)) {
            for (int i = 0; i < cells->GetCellCount(); ++i) {
                if (CLxObj* inCell = cells->GetCellObject(i))
                    visit(inCell);
            }
        } else {
            visit(obj);
        }
    }
}
