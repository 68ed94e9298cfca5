// One undo step: the records of one user action and the identifier that opened it.
#pragma once

#include "platform/Object.h"
#include "platform/LxTypes.h"

#include <memory>
#include <vector>

class CLayoutSheet;
class CLxDoc;
class CLxObj;
class CLxObjList;
class CUndoBuf;

class CUndoList : public CObject {
    DECLARE_DYNAMIC(CUndoList)
public:
    explicit CUndoList(UINT tag = 0);
    ~CUndoList() override;
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;

    // Appends a record of the object (which must be in the list); FALSE, nothing added, when
    // it is not there or its snapshot cannot be made.
    BOOL AddRecord(CLxObjList* list, CLxObj* object, int kind);
    // Appends a record of the current page's sheet; FALSE when `sheet` is not that sheet.
    BOOL AddSheetRecord(CLxDoc* document, CLayoutSheet* sheet, int kind);

    UINT tag = 0;
    std::vector<std::unique_ptr<CUndoBuf>> records;
};
