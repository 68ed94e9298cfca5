/*
 * Changes records and cells through the document's connection, while the grid supplies the
 * selection and the field behind each column. The selection is the current cell and its opposite
 * corner, and field columns begin at 2. Cut, paste and clearing all write through SetCellText,
 * which checks the column, moves the recordset to the row and then writes. The recordset therefore
 * stays on the last row written. Record commands work on the recordset's own position, so a delete
 * has to remember and restore it.
 */
#include "database/DBGridEdit.h"

#include "database/DBAddNewDlg.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxVariant.h"
#include "resources/CnStringIds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The most characters taken from the new-value dialog; longer input is cut off.
constexpr int kMaxTypedValue = 65535;

}  // namespace

BOOL CDBGridEdit::AddNewRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !ctl->IsRecordsetOpen() || ctl->IsReadOnly())
        return FALSE;
    QStringList fields;
    std::vector<LxVariant> values;
    const int count = ctl->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        const QString name = ctl->GetFieldName(i);
        const int type = ctl->GetFieldType(i);
        // A column that may be null is left out of the new record, unless the table still demands
        // a value for it.
        if ((ctl->GetColumnAttributes(i) & CDBCtl::adColNullable) && !ctl->ColumnNeedsValue(doc->GetTable(), name))
            continue;
        // The data source numbers these itself, so no value is passed.
        if (ctl->IsAutoIncrement(name))
            continue;
        LxVariant value;
        if (type == adLongVarBinary) {
            // One zero byte serves as the value, so a binary field never brings up the dialog.
            value = LxVariant::Bytes(QByteArray(1, '\0'));
        } else if (ctl->AllowsZeroLength(name)) {
            value = LxVariant::Str(QString());
        } else {
            value = ctl->GetColumnDefault(doc->GetTable(), name);
            // A yes/no field does not ask the user either: a default that is no boolean, or a
            // missing one, becomes false.
            if (type == adBoolean) {
                if (value.vt() != VT_BOOL)
                    value = LxVariant::Bool(false);
            } else if (value.IsEmptyOrNull()) {
                CDBAddNewDlg dialog(parent);
                dialog.m_fieldName = name;
                // Cancel leaves before AddRecord is reached, so the values gathered for earlier
                // fields are dropped and no half-filled record remains.
                if (dialog.DoModal() != IDOK)
                    return FALSE;
                value = LxVariant::Str(dialog.m_value.left(kMaxTypedValue));
            }
        }
        fields << name;
        values.push_back(value);
    }
    BOOL added;
    // No field needs a value, so there is no list to pass and the document adds the row itself.
    if (fields.isEmpty()) {
        added = doc->AddEmptyRecord();
    } else {
        added = ctl->AddRecord(fields, values);
        if (CDBMerge* link = doc->GetMergeLink(); link && link->GetNotifyWindow())
            doc->NotifyDataChanged(1);
    }
    if (added)
        doc->RecordUndo(QString());
    if (grid)
        grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    return added;
}

BOOL CDBGridEdit::DeleteRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent, const std::function<BOOL()>& deleteRows)
{
    if (LxMessageBox::ShowId(CnStr::DeleteQuestion, MB_YESNO, parent) != IDYES)
        return FALSE;
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || ctl->IsReadOnly() || !grid)
        return FALSE;
    // The bookmark is taken before the delete, which may move the current record; a delete that
    // fails goes back to it.
    LxVariant remembered;
    const BOOL hadRow = ctl->GetBookmark(remembered, FALSE);
    const BOOL deleted = deleteRows ? deleteRows() : DeleteSelectedRows(doc, grid, FALSE);
    if (deleted) {
        // An undo kept for a row that may now be gone is dropped first. Then the recordset leaves
        // the deleted record for the next one, or steps back when that runs past the end.
        doc->ClearUndo();
        ctl->MoveNext();
        if (ctl->IsEOF())
            ctl->MovePrevious();
    } else if (hadRow) {
        ctl->SetBookmark(FALSE, remembered);
    }
    // Draws the selection in to the current column before free selection is switched on again.
    if (grid->GetCol() > 1)
        grid->SetColSel(grid->GetCol());
    grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    return deleted;
}

BOOL CDBGridEdit::DeleteSelectedRows(CDBDoc* doc, CVSFlexGrid* grid, BOOL rangeOnly,
                                     const std::function<void(size_t done, size_t total)>& progress)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !grid)
        return FALSE;
    const int rows = grid->GetRows();
    const std::vector<int> selected = grid->GetSelectedRows();
    if (!selected.empty() && !rangeOnly)
        return ctl->DeleteRecordsAt(std::vector<int32_t>(selected.begin(), selected.end()), progress);
    const int row = grid->GetRow();
    const int col = grid->GetCol();
    if (row < 1 || col < 1)
        return FALSE;
    // A corner above or to the left of the current cell is moved onto it, so the test below sees
    // only how far the selection reaches down and to the right.
    int bottom = grid->GetRowSel();
    if (bottom > 0 && bottom < row)
        bottom = row;
    int right = grid->GetColSel();
    if (right > 0 && right < col)
        right = col;
    // The whole table is a selection from row 1, column 2 to the last row and column. With 11 rows
    // and 6 columns the corner is 10, 5, and rows 1 to 10 are collected; row 0 is the header.
    if (bottom == rows - 1 && right == grid->GetCols() - 1 && row == 1 && col == 2 && !rangeOnly) {
        std::vector<int32_t> all;
        for (int r = 1; r < rows; ++r)
            all.push_back(r);
        // A failed delete is no success: the caller goes back to the row it remembered.
        return ctl->DeleteRecordsAt(all, progress);
    }
    // This deletes the record the recordset stands on; the grid row read above is not passed.
    return ctl->DeleteRecord();
}

BOOL CDBGridEdit::IsColumnWritable(CDBDoc* doc, CVSFlexGrid* grid, int col, BOOL nullable)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !grid || col < 2 || col >= grid->GetCols())
        return FALSE;
    // The column's data is the index of its field in the recordset, so the field is looked up and
    // not worked out from the column number.
    const int field = grid->GetColData(col);
    return ctl->IsFieldEditable(field) && (!nullable || (ctl->GetColumnAttributes(field) & CDBCtl::adColNullable));
}

BOOL CDBGridEdit::SetCellText(CDBDoc* doc, CVSFlexGrid* grid, int row, int col, const QString& text)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || ctl->IsReadOnly() || !IsColumnWritable(doc, grid, col, FALSE))
        return FALSE;
    // SetFieldValue writes to the current record, so the recordset must reach this row first.
    // Without the move the text would land in another record; a row without a bookmark is refused.
    const LxVariant bookmark = grid->GetRowBookmark(row);
    if (bookmark.IsEmptyOrNull() || !ctl->SetBookmark(FALSE, bookmark))
        return FALSE;
    const int field = grid->GetColData(col);
    // Empty text becomes null only in a nullable column. Elsewhere the empty string itself is
    // passed on, and the result of the write tells whether it was taken.
    const bool null = text.isEmpty() && (ctl->GetColumnAttributes(field) & CDBCtl::adColNullable);
    const BOOL written = ctl->SetFieldValue(field, null ? LxVariant::Null() : LxVariant::Str(text));
    grid->GetModel()->RowChanged(row);
    return written;
}

BOOL CDBGridEdit::IsSingleCell(CVSFlexGrid* grid)
{
    if (!grid || grid->GetSelectionMode() == CVSFlexGrid::flexSelectionListBox)
        return FALSE;
    return grid->GetRowSel() == grid->GetRow() && grid->GetColSel() == grid->GetCol();
}

void CDBGridEdit::ClearSelection(CDBDoc* doc, CVSFlexGrid* grid)
{
    if (!grid || grid->GetRow() < 1)
        return;
    // The corner may lie on any side of the current cell. Current cell 5, 4 with corner 2, 3
    // clears rows 2 to 5 in columns 3 and 4.
    const int row1 = std::min(grid->GetRow(), grid->GetRowSel()), row2 = std::max(grid->GetRow(), grid->GetRowSel());
    const int col1 = std::min(grid->GetCol(), grid->GetColSel()), col2 = std::max(grid->GetCol(), grid->GetColSel());
    for (int col = std::max(col1, 2); col <= col2; ++col) {
        // A column that may not be null is skipped as a whole, and a cell that cannot be written
        // does not stop the others.
        if (!IsColumnWritable(doc, grid, col, TRUE))
            continue;
        for (int row = std::max(row1, 1); row <= row2; ++row)
            SetCellText(doc, grid, row, col, QString());
    }
}

void CDBGridEdit::SelectAll(CVSFlexGrid* grid)
{
    if (!grid || (grid->GetRows() < 2 && grid->GetCols() < 3))
        return;
    grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    grid->SetRowsSelected(1, grid->GetRows() - 1, TRUE);
}

// The command needs a single cell whose field may be null, since a cut leaves it empty. An open
// cell editor turns it off.
BOOL CDBGridEdit::CanCut(CDBDoc* doc, CVSFlexGrid* grid, BOOL editing)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    return ctl && !ctl->IsReadOnly() && !editing && grid && grid->GetRow() > 0 && grid->GetCol() > 1 &&
           IsSingleCell(grid) && IsColumnWritable(doc, grid, grid->GetCol(), TRUE);
}

BOOL CDBGridEdit::Cut(CDBDoc* doc, CVSFlexGrid* grid)
{
    if (!grid || grid->GetRow() < 1 || grid->GetCol() < 1 || !IsSingleCell(grid))
        return FALSE;
    const int row = grid->GetRow(), col = grid->GetCol();
    if (!IsColumnWritable(doc, grid, col, FALSE))
        return FALSE;
    // The text is read before the cell is emptied and reaches the clipboard only after the write
    // succeeded, so a refused cut leaves the clipboard as it was.
    const QString text = grid->GetTextMatrix(row, col);
    if (!SetCellText(doc, grid, row, col, QString()))
        return FALSE;
    QGuiApplication::clipboard()->setText(text);
    return TRUE;
}

// Unlike the test for a cut, this does not ask for a nullable column; a writable one is enough.
BOOL CDBGridEdit::CanPaste(CDBDoc* doc, CVSFlexGrid* grid, BOOL editing)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && grid && grid->GetRows() > 1 && ctl && !ctl->IsReadOnly() && !editing &&
           grid->GetRow() >= 1 && grid->GetCol() >= 2 && IsSingleCell(grid) &&
           IsColumnWritable(doc, grid, grid->GetCol(), FALSE);
}

BOOL CDBGridEdit::Paste(CDBDoc* doc, CVSFlexGrid* grid)
{
    // The clipboard or the selection may have changed since the command was offered, so the tests
    // run again. FALSE is passed for editing, so the caller must know that no cell editor is open.
    if (!CanPaste(doc, grid, FALSE))
        return FALSE;
    return SetCellText(doc, grid, grid->GetRow(), grid->GetCol(), QGuiApplication::clipboard()->text());
}
