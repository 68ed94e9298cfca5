/*
 * Records the current page's sheet settings and background, or the background alone, and exchanges
 * them with the page on each toggle. It works through `document` and leaves the base class's list
 * unset.
 */
#include "layout/undo/UndoBufSheet.h"

#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxPageDocument.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CUndoBufSheet, CUndoBuf, 1)

CUndoBufSheet::CUndoBufSheet() = default;

// The base destructor would release a Background copy without deleting it, so it is deleted here
// first.
CUndoBufSheet::~CUndoBufSheet()
{
    // The background copy is this record's whatever its kind.
    saved.reset();
}

BOOL CUndoBufSheet::Capture(CLxDoc* doc, CLayoutSheet* sheet, int recordKind)
{
    CLayoutPage* page = doc ? doc->GetCurrentPage() : nullptr;
    // Compared by address: the sheet must be the page's own member, not an equal copy.
    if (!page || !sheet || &page->sheet != sheet)
        return FALSE;
    if (recordKind == LxUndo::Changed) {
        sheetCopy = std::make_unique<CLayoutSheet>();
        sheetCopy->CopyFrom(*sheet);
    }
    if (recordKind == LxUndo::Changed || recordKind == LxUndo::Background) {
        // A page without a background cannot be recorded with either kind.
        saved = page->background ? page->background->Clone() : nullptr;
        if (!saved)
            return FALSE;
    }
    kind = BYTE(recordKind);
    document = doc;
    return TRUE;
}

BOOL CUndoBufSheet::Toggle(CUndoManager*)
{
    // The page is looked up afresh, so the recorded page must be current again by now.
    CLayoutPage* page = document ? document->GetCurrentPage() : nullptr;
    if (!page)
        return FALSE;
    if (kind == LxUndo::Changed && sheetCopy) {
        // The third sheet holds the page's settings while both sides are overwritten, so a second
        // toggle restores them.
        CLayoutSheet previous;
        previous.CopyFrom(page->sheet);
        page->sheet.CopyFrom(*sheetCopy);
        sheetCopy->CopyFrom(previous);
    }
    if ((kind == LxUndo::Changed || kind == LxUndo::Background) && saved) {
        std::swap(page->background, saved);
        if (LxPageDocument* doc = LxPageDocument::Of(document))
            doc->RefreshViews();
    }
    return TRUE;
}
