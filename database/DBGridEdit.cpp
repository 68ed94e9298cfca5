#include "database/DBGridEdit.h"

#include "database/DBAddNewDlg.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxVariant.h"

#include <QStringList>

#include <vector>

namespace {

constexpr UINT kDeleteQuestion = 17824;
constexpr int32_t kColumnNullable = 2;
constexpr int adBoolean = 11;
constexpr int adLongVarBinary = 205;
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
        if ((ctl->GetColumnAttributes(i) & kColumnNullable) && !ctl->ColumnNeedsValue(doc->GetTable(), name))
            continue;
        if (ctl->IsAutoIncrement(name))
            continue;
        LxVariant value;
        if (type == adLongVarBinary) {
            value = LxVariant::Bytes(QByteArray(1, '\0'));
        } else if (ctl->AllowsZeroLength(name)) {
            value = LxVariant::Str(QString());
        } else {
            value = ctl->GetColumnDefault(doc->GetTable(), name);
            if (type == adBoolean) {
                if (value.vt() != VT_BOOL)
                    value = LxVariant::Bool(false);
            } else if (value.IsEmptyOrNull()) {
                CDBAddNewDlg dialog(parent);
                dialog.m_fieldName = name;
                if (dialog.DoModal() != IDOK)
                    return FALSE;
                value = LxVariant::Str(dialog.m_value.left(kMaxTypedValue));
            }
        }
        fields << name;
        values.push_back(value);
    }
    BOOL added;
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

BOOL CDBGridEdit::DeleteRecord(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent)
{
    if (LxMessageBox::ShowId(kDeleteQuestion, MB_YESNO, parent) != IDYES)
        return FALSE;
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || ctl->IsReadOnly() || !grid)
        return FALSE;
    LxVariant remembered;
    const BOOL hadRow = ctl->GetBookmark(remembered, FALSE);
    const BOOL deleted = DeleteSelectedRows(doc, grid, FALSE);
    if (deleted) {
        doc->ClearUndo();
        ctl->MoveNext();
        if (ctl->IsEOF())
            ctl->MovePrevious();
    } else if (hadRow) {
        ctl->SetBookmark(FALSE, remembered);
    }
    if (grid->GetCol() > 1)
        grid->SetColSel(grid->GetCol());
    grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    return deleted;
}

BOOL CDBGridEdit::DeleteSelectedRows(CDBDoc* doc, CVSFlexGrid* grid, BOOL rangeOnly)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !grid)
        return FALSE;
    const int rows = grid->GetRows();
    std::vector<int32_t> listed;
    for (int row = 1; row < rows; ++row) {
        if (grid->GetIsSelected(row))
            listed.push_back(row);
    }
    if (!listed.empty() && !rangeOnly)
        return ctl->DeleteRecordsAt(listed);
    const int row = grid->GetRow();
    const int col = grid->GetCol();
    if (row < 1 || col < 1)
        return FALSE;
    int bottom = grid->GetRowSel();
    if (bottom > 0 && bottom < row)
        bottom = row;
    int right = grid->GetColSel();
    if (right > 0 && right < col)
        right = col;
    if (bottom == rows - 1 && right == grid->GetCols() - 1 && row == 1 && col == 2 && !rangeOnly) {
        std::vector<int32_t> all;
        for (int r = 1; r < rows; ++r)
            all.push_back(r);
        // A failed delete is no success: the caller goes back to the row it remembered.
        return ctl->DeleteRecordsAt(all);
    }
    return ctl->DeleteRecord();
}
