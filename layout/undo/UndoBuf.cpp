/*
 * Holds one change to an object in a list and flips it back and forth. Capture notes the list, the
 * index and what the kind needs: the object, its rectangle or a clone. Toggle applies the opposite
 * change and rewrites the record to describe the way back, so the same call serves undo and redo.
 * Who deletes `saved` depends on the current kind, so kind and `saved` have to change together.
 */
#include "layout/undo/UndoBuf.h"

#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPageDocument.h"
#include "layout/undo/LxUndoSwap.h"
#include "layout/undo/UndoManager.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CUndoBuf, CObject, 1)

namespace {

LxPageDocument* DocumentOf(const CLxObj* object)
{
    return object ? LxPageDocument::Of(object->m_pDocument) : nullptr;
}

// Tests a single bit, so a status of 3 passes and 1 does not. The object must not be null.
bool IsUndoLinkParent(CLxObj* object)
{
    return (object->QueryLinkStatus(0) & 2) != 0;
}

}  // namespace

// `saved` deletes what it holds once this body ends, so a kind that does not own its object has to
// let go of it first.
CUndoBuf::~CUndoBuf()
{
    if (!OwnsSaved())
        RepointSaved(nullptr);
}

// Releasing comes first because a plain reset would delete the object held until now.
void CUndoBuf::RepointSaved(CLxObj* object)
{
    // The object held is owned by whoever holds it besides this record.
    static_cast<void>(saved.release());
    saved.reset(object);
}

bool CUndoBuf::OwnsSaved() const
{
    return kind == LxUndo::Removed || kind == LxUndo::Changed || kind == LxUndo::TextChanged;
}

// On a new record a failed capture leaves `list` null, and Toggle then refuses to run.
BOOL CUndoBuf::Capture(CLxObjList* objectList, CLxObj* object, int recordKind)
{
    index = objectList && object ? objectList->Find(object) : -1;
    if (index < 0)
        return FALSE;
    switch (recordKind) {
    case LxUndo::Inserted:
    case LxUndo::InsertedShared:
        expected = object;
        break;
    case LxUndo::Removed:
    case LxUndo::RemovedShared:
        // The caller takes the object out of the list next.
        saved.reset(object);
        break;
    case LxUndo::RectChanged:
        // Moving an object needs no clone; the old rectangle is enough to go back.
        rect = object->m_rect;
        expected = object;
        break;
    case LxUndo::Changed:
    case LxUndo::TextChanged:
        // The clone keeps the state before the change, while the object itself stays in the list
        // and is edited there.
        saved = object->Clone();
        if (!saved)
            return FALSE;
        expected = object;
        break;
    default:
        break;
    }
    kind = BYTE(recordKind);
    list = objectList;
    return TRUE;
}

BOOL CUndoBuf::Toggle(CUndoManager* manager)
{
    if (!list)
        return FALSE;
    CLxObj* object = list->GetAt(index);
    const bool expectsObject = kind == LxUndo::Inserted || kind == LxUndo::InsertedShared ||
                               kind == LxUndo::RectChanged || kind == LxUndo::Changed ||
                               kind == LxUndo::TextChanged;
    // Other changes may have shifted the list. If the object was captured at index 3 and one
    // before it has gone, it is found at 2 and the record continues from there.
    if (expectsObject && object != expected) {
        const int found = list->Find(expected);
        if (found < 0)
            return FALSE;
        index = found;
        object = expected;
    }

    switch (kind) {
    case LxUndo::Inserted:
    case LxUndo::InsertedShared:
        if (!object)
            return FALSE;
        // Invalidated while it is still in the list, before it is taken out.
        object->Invalidate(nullptr);
        saved.reset(object);
        list->RemoveAt(index);
        expected = nullptr;
        // The new kind also settles ownership: Removed makes the destructor delete the object,
        // RemovedShared makes it let go.
        kind = kind == LxUndo::Inserted ? LxUndo::Removed : LxUndo::RemovedShared;
        return TRUE;

    case LxUndo::Removed:
    case LxUndo::RemovedShared: {
        if (!saved)
            return FALSE;
        CLxObj* back = saved.release();
        // The old place may no longer exist: with index 5 and three objects left, the object goes
        // to the end and index becomes 3.
        if (index >= 0 && index < list->GetCount()) {
            list->InsertAt(index, back);
        } else {
            list->AddTail(back);
            index = list->GetCount() - 1;
        }
        expected = back;
        kind = kind == LxUndo::Removed ? LxUndo::Inserted : LxUndo::InsertedShared;
        if (LxPageDocument* doc = DocumentOf(back))
            doc->OnObjectChanged(back);
        return TRUE;
    }

    case LxUndo::RectChanged: {
        if (!object)
            return FALSE;
        // This comes before SetRect so that it works on the old rectangle; the exchange below then
        // leaves that rectangle in the record for the next toggle.
        object->Invalidate(nullptr);
        const RECT previous = object->m_rect;
        object->SetRect(rect);
        rect = previous;
        if (LxPageDocument* doc = DocumentOf(object))
            doc->OnObjectChanged(object);
        return TRUE;
    }

    case LxUndo::Changed:
    case LxUndo::TextChanged: {
        if (!object || !saved)
            return FALSE;
        object->Invalidate(nullptr);
        CLxObj* copy = saved.get();
        // For such a copy `saved`, `expected` and the index stay the same, as only content changes
        // places.
        if (auto* swap = dynamic_cast<LxUndoSwap*>(copy)) {
            // A group exchanges its content with the copy and stays in its list.
            swap->SwapWithUndoCopy(object, this);
            if (LxPageDocument* doc = DocumentOf(object))
                doc->OnObjectChanged(object);
            return TRUE;
        }
        // The copy goes to the list and the object comes to this record in its place.
        static_cast<void>(saved.release());
        list->SetAt(index, copy);
        // Other records may still refer to the object that has just left the list, so the manager
        // is told which one took its place.
        if (manager) {
            manager->ReplaceSavedObject(object, copy, this);
            manager->ReplaceExpectedObject(object, copy);
        }
        expected = copy;
        // `saved` was emptied above, so nothing is deleted here. The roles are now reversed, and
        // the next toggle puts the object back.
        saved.reset(object);
        LxPageDocument* doc = DocumentOf(copy);
        if (kind == LxUndo::TextChanged) {
            // A table refreshes the text of its current cell.
            CLxObj* target = copy;
            CLxObj* cell = nullptr;
            if (copy->Query(LxQuery::TableCell, 0, &cell) && cell)
                target = cell;
            if (doc)
                doc->RefreshObjectText(target);
            copy->Invalidate(nullptr);
        } else if (doc) {
            doc->OnObjectChanged(copy);
        }
        if (doc) {
            if (IsUndoLinkParent(copy))
                doc->UpdateLinkedObjects(copy);
            // Cells can be link parents themselves, so each one present is checked as well as the
            // object that holds them.
            if (auto* cells = dynamic_cast<LxObjCells*>(copy)) {
                for (int i = 0; i < cells->GetCellCount(); ++i) {
                    CLxObj* c = cells->GetCellObject(i);
                    if (c && IsUndoLinkParent(c))
                        doc->UpdateLinkedObjects(c);
                }
            }
        }
        return TRUE;
    }

    default:
        return FALSE;
    }
}
