/*
 * Gathers the records that make up one undo step, in the order they were added.
 */
#include "layout/undo/UndoList.h"

#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoBufSheet.h"

IMPLEMENT_DYNAMIC(CUndoList, CObject)

CUndoList::CUndoList(UINT stepTag) : tag(stepTag) {}

CUndoList::~CUndoList() = default;

// The record joins the step only once its capture has succeeded; a failed one is destroyed on
// return and the step stays unchanged.
BOOL CUndoList::AddRecord(CLxObjList* list, CLxObj* object, int kind)
{
    auto record = std::make_unique<CUndoBuf>();
    if (!record->Capture(list, object, kind))
        return FALSE;
    records.push_back(std::move(record));
    return TRUE;
}

BOOL CUndoList::AddSheetRecord(CLxDoc* document, CLayoutSheet* sheet, int kind)
{
    auto record = std::make_unique<CUndoBufSheet>();
    if (!record->Capture(document, sheet, kind))
        return FALSE;
    records.push_back(std::move(record));
    return TRUE;
}
