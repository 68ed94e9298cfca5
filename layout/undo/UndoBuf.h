// One record of an undo step: an object inserted or removed, a rectangle changed, or an
// object replaced by a snapshot. Toggling a record switches between the state before and
// after the change; toggling twice restores it.
#pragma once

#include "layout/LxObj.h"
#include "platform/Object.h"
#include "platform/LxTypes.h"

class CLxObjList;
class CUndoManager;

// Record kinds.
namespace LxUndo {
enum : BYTE {
    None = 0,
    Inserted = 1,         // object inserted; toggles to Removed
    Removed = 2,          // object removed, held by the record; toggles to Inserted
    Changed = 3,          // properties changed: a snapshot of the object
    InsertedShared = 4,   // as 1, for an object owned elsewhere
    RemovedShared = 5,    // as 2, the record does not own the object
    RectChanged = 6,
    TextChanged = 7,      // as 3, then the text is refreshed
    Background = 8,       // sheet records: the page background alone
};
}

class CUndoBuf : public CObject {
    DECLARE_SERIAL(CUndoBuf)
public:
    CUndoBuf() = default;
    // Deletes `saved` for the kinds that own it (2, 3, 7).
    ~CUndoBuf() override;
    CUndoBuf(const CUndoBuf&) = delete;
    CUndoBuf& operator=(const CUndoBuf&) = delete;

    // Takes the state of the object before the change. FALSE when the object is not in the
    // list or its snapshot cannot be made.
    BOOL Capture(CLxObjList* list, CLxObj* object, int kind);
    // Switches the record's change; `manager` is the history the record belongs to.
    virtual BOOL Toggle(CUndoManager* manager);

    // ---- Fields, in declaration order ------------------------------------------------
    BYTE kind = LxUndo::None;
    CLxObjList* list = nullptr;
    int index = 0;
    // Owned for the kinds 2, 3 and 7; the shared kinds let go of it unharmed.
    LxObjPtr saved;
    RECT rect;
    // The object the record expects at `index` (null while the object is out of the list).
    // Before toggling, a record whose index no longer holds it looks it up in the list and
    // skips the toggle when it is gone, so that no record ever changes the wrong object.
    CLxObj* expected = nullptr;

    // Points `saved` at another object without deleting the one it held (the history
    // re-points records when an object changes places with its snapshot).
    void RepointSaved(CLxObj* object);

protected:
    bool OwnsSaved() const;
};
