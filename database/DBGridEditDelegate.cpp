/*
 * Takes a cell edit from the first key or click to the write into the recordset. Install sets what
 * starts an edit, and createEditor asks BeforeEdit whether the cell may be edited. Enter and Tab
 * are validated in eventFilter while the editor is still open, and setModelData validates again
 * before it writes. ValidateEdit also moves the recordset to the edited row, so it has to come
 * before the write. The methods are const, so they share the state of the edit through two mutable
 * flags.
 */
#include "database/DBGridEditDelegate.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxVariant.h"
#include "resources/CnStringIds.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr UINT kUnsupported = 61473;
constexpr int kGridFormatError = 130;

// Model rows count from 0 without the header and grid rows from 1, so model row 0 is grid row 1.
// Columns are the same in both.
int GridRow(const QModelIndex& index)
{
    return index.row() + 1;
}

}  // namespace

// As a child of the grid the delegate is destroyed with it. The document is only pointed to and
// must live as long as cells can be edited.
CDBGridEditDelegate::CDBGridEditDelegate(CDBDoc* doc, CVSFlexGrid* grid)
    : QStyledItemDelegate(grid), m_doc(doc), m_grid(grid)
{
}

void CDBGridEditDelegate::Install()
{
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    // Only a contact database is written back to its file; the other sources are copies.
    const bool editable =
        ctl && ctl->IsRecordsetOpen() && !ctl->IsReadOnly() && CDBDoc::IsWritableDatabaseFile(m_doc->GetPath());
    m_grid->GetModel()->SetEditable(editable);
    m_grid->setItemDelegate(this);
    // The triggers are set in both cases, so a grid that was editable under an earlier binding
    // stops starting edits.
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

BOOL CDBGridEditDelegate::BeforeEdit(int row, int col) const
{
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (!ctl || !m_grid->GetModel()->IsEditable())
        return TRUE;
    if (ctl->IsCurrentRowDeleted()) {
        m_grid->Refresh();
        return TRUE;
    }
    return m_grid->GetColHidden(col) || col <= 1 || row < 1 || !ctl->IsFieldEditable(m_grid->GetColData(col));
}

BOOL CDBGridEditDelegate::ValidateEdit(int row, int col, const QString& text) const
{
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (!ctl || col <= 1)
        return TRUE;
    const int field = m_grid->GetColData(col);
    if (text.isEmpty() && !(ctl->GetColumnAttributes(field) & CDBCtl::adColNullable) &&
        ctl->GetFieldType(field) != adBoolean) {
        // The message box takes the focus from the editor. While the flag is set eventFilter
        // swallows that FocusOut; otherwise the base class would commit the text and close the
        // editor behind the message.
        m_validating = true;
        LxMessageBox::ShowId(CnStr::FieldRequired, MB_OK, m_grid);
        m_validating = false;
        m_editing = FALSE;
        return FALSE;
    }
    // The write that follows goes to the current record, so the recordset is moved to the edited
    // row here.
    const LxVariant bookmark = m_grid->GetRowBookmark(row);
    if (!bookmark.IsEmptyOrNull())
        ctl->SetBookmark(FALSE, bookmark);
    return TRUE;
}

void CDBGridEditDelegate::ReportGridError(int error, QWidget* parent)
{
    LxMessageBox::ShowId(error == kGridFormatError ? CnStr::FormatMismatch : kUnsupported, MB_OK, parent);
}

QWidget* CDBGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const int row = GridRow(index), col = index.column();
    if (BeforeEdit(row, col))
        return nullptr;
    // Set only once the cell has been accepted, because a refused edit has no destroyEditor call
    // to clear it.
    m_editing = TRUE;
    if (onStartEdit && row >= 1 && col >= 2)
        onStartEdit(row, col);
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void CDBGridEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The text comes from the same call that setModelData compares with, so an untouched editor is
    // recognised as unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(m_grid->GetTextMatrix(GridRow(index), index.column()));
}

void CDBGridEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (!line || !ctl)
        return;
    const int row = GridRow(index), col = index.column();
    // A line feed in a value is written as the carriage return the data keeps.
    const QString text = line->text().replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Unchanged text ends here without touching the recordset. The comparison comes first because
    // ValidateEdit may show a message and moves the current record.
    if (text == m_grid->GetTextMatrix(row, col) || !ValidateEdit(row, col, text))
        return;
    const int field = m_grid->GetColData(col);
    const LxVariant value = text.isEmpty() ? LxVariant::Null() : LxVariant::Str(text);
    // A text the field's type cannot take is the grid's data error, not the data source's.
    try {
        // The converted value is thrown away; the call only shows, before anything is written,
        // whether the conversion throws.
        LxColumnType::ToStorage(value, ctl->GetFieldType(field), DISP_E_TYPEMISMATCH);
    } catch (const LxDbError&) {
        m_grid->RaiseError(kGridFormatError);
        return;
    }
    ctl->SetFieldValue(field, value);
    m_grid->GetModel()->RowChanged(row);
}

void CDBGridEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Cleared before the callback, so onAfterEdit already finds IsEditing false.
    m_editing = FALSE;
    if (onAfterEdit)
        onAfterEdit(GridRow(index), index.column());
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CDBGridEditDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ShiftModifier))
            return true;  // Shift+Enter does nothing in the cell editor
        // The check has to come before the base class handles the key, since that commits the text
        // and closes the editor. Swallowing the key is what keeps it open. An edit can also end by
        // loss of focus, which does not pass here, so setModelData checks again.
        if (enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const QModelIndex index = m_grid->currentIndex();
            if (index.isValid() && !ValidateEdit(GridRow(index), index.column(), line->text()))
                return true;  // the editor stays open
        }
    } else if (line && event->type() == QEvent::FocusOut && m_validating) {
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
