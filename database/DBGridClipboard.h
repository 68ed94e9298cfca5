// The grid's data on the clipboard and in drags: the selected cells as text/plain (tabs and
// line feeds) and, for more than one cell, text/csv (each cell quoted, inner quotes doubled,
// rows ended by CR LF); header columns dragged out as merge fields in the type
// application/x-lxemerge; data files dropped on the grid.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/LxWindowMessages.h"

#include <QString>

class CDBDoc;
class CVSFlexGrid;
class CWnd;
class QMimeData;

// A data file was dropped on the grid: wParam a path atom (CDBGridClipboard::TakePathAtom).
constexpr UINT WM_DB_FILEDROPPED = 0xC15;

class CDBGridClipboard {
public:
    static const char* const kMergeMimeType;  // "application/x-lxemerge"

    // The selection as the copy command puts it on the clipboard: text/plain always,
    // text/csv when it has more than one cell. Null when no data cell is selected.
    static QMimeData* CopySelection(CVSFlexGrid* grid);
    // Copies the selection to the clipboard; FALSE when nothing was selected.
    static BOOL Copy(CVSFlexGrid* grid);
    // The merge fields of the grid columns first to last (in either order): one field per
    // column name, used as often as its columns.
    static QMimeData* MergeFields(CDBDoc* doc, CVSFlexGrid* grid, int firstCol, int lastCol);
    // Takes merge data off the clipboard, keeping every other type there.
    static void RemoveMergeDataFromClipboard();
    // A dropped file whose extension the document imports: posts WM_DB_FILEDROPPED with its
    // path to the frame and answers TRUE. Any other drop: FALSE.
    static BOOL DropFiles(const QMimeData* data, CWnd* frame);
    // The path of a dropped file's atom, released as it is taken; empty when unknown.
    static QString TakePathAtom(WPARAM atom);
};
