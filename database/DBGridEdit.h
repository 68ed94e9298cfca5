// The grid's record commands as far as they need the document and the grid only: a new
// record with a value for every required field, and deleting the selected rows or records.
// The grid view runs them for its commands and then refreshes its rows.
#pragma once

#include "platform/LxTypes.h"

class CDBDoc;
class CVSFlexGrid;
class QWidget;

class CDBGridEdit {
public:
    // Adds a record: a required field gets the empty text when it may be empty, else its
    // default, else what the user types in the new-value dialog (Cancel adds nothing). The
    // new row becomes the document's row to undo. FALSE when nothing was added.
    static BOOL AddNewRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent);
    // After 17824 is answered Yes: the selected rows, or the records the selection covers.
    // FALSE when the user said No or nothing was deleted. The caller refreshes the rows.
    static BOOL DeleteRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent);
    // Whole selected rows go; otherwise (or with rangeOnly) a cell selection of the whole
    // table deletes every record, any smaller one the current record only.
    static BOOL DeleteSelectedRows(CDBDoc* doc, CVSFlexGrid* grid, BOOL rangeOnly);
};
