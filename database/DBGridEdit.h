// The grid's record commands as far as they need the document and the grid only: a new
// record with a value for every required field, and deleting the selected rows or records.
// The grid view runs them for its commands and then refreshes its rows.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <functional>

class CDBDoc;
class CVSFlexGrid;
class QWidget;

class CDBGridEdit {
public:
    // Adds a record: a required field gets the empty text when it may be empty, else its
    // default, else what the user types in the new-value dialog (Cancel adds nothing). The
    // new row becomes the document's row to undo. FALSE when nothing was added.
    static BOOL AddNewRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent);
    // After 17824 is answered Yes: the selected rows, or the records the selection covers,
    // through deleteRows when given (the view's own step), else DeleteSelectedRows. FALSE
    // when the user said No or nothing was deleted. The caller refreshes the rows.
    static BOOL DeleteRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent,
                             const std::function<BOOL()>& deleteRows = nullptr);
    // Whole selected rows go; otherwise (or with rangeOnly) a cell selection of the whole
    // table deletes every record, any smaller one the current record only. progress hears
    // how far a delete of many rows has come.
    static BOOL DeleteSelectedRows(CDBDoc* doc, CVSFlexGrid* grid, BOOL rangeOnly,
                                   const std::function<void(size_t done, size_t total)>& progress = nullptr);

    // Writes a cell's text through the connection (empty: null where the column takes it);
    // FALSE when the cell is no field cell or the write failed.
    static BOOL SetCellText(CDBDoc* doc, CVSFlexGrid* grid, int row, int col, const QString& text);
    // The field of the column may be written (and, with nullable, be left empty).
    static BOOL IsColumnWritable(CDBDoc* doc, CVSFlexGrid* grid, int col, BOOL nullable);
    // The current cell alone is selected (whole rows reach the last column: never one cell).
    static BOOL IsSingleCell(CVSFlexGrid* grid);
    // Empties the selected cells of the columns that may be emptied.
    static void ClearSelection(CDBDoc* doc, CVSFlexGrid* grid);
    // Chooses every row as a whole row.
    static void SelectAll(CVSFlexGrid* grid);
    // Cut puts the single selected cell's text on the clipboard and empties the cell; paste
    // writes the clipboard's text into it. Each answers whether it acted; the update tests
    // tell whether the command is offered.
    static BOOL Cut(CDBDoc* doc, CVSFlexGrid* grid);
    static BOOL CanCut(CDBDoc* doc, CVSFlexGrid* grid, BOOL editing);
    static BOOL Paste(CDBDoc* doc, CVSFlexGrid* grid);
    static BOOL CanPaste(CDBDoc* doc, CVSFlexGrid* grid, BOOL editing);
};
