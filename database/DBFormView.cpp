/*
 * Shows the current record of a database document as a form, with a label, a text editor and a
 * check box for each shown grid column. SetGrid builds these controls, LoadRecord fills them from
 * the recordset, and the commit methods write edits back to the record and tell the grid's model
 * which row changed. The controls, their grid columns and the texts last loaded sit in parallel
 * vectors under one field number, so they must grow and empty together. Edits go to whichever row
 * is current, so CommitEdits has to run before the recordset moves and LoadRecord after it.
 */
#include "database/DBFormView.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/EditForm.h"
#include "database/DBView.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

IMPLEMENT_DYNCREATE(CDBFormView, CFormView)

namespace {

constexpr int kLongText = 2000;
constexpr int kShortText = 255;

}  // namespace

CDBFormView::CDBFormView(QWidget* parent) : CFormView(kTemplate, parent)
{
}

CDBFormView::~CDBFormView()
{
    DestroyFieldControls();
}

BEGIN_MESSAGE_MAP(CDBFormView, CFormView)
    ON_COMMAND(CnCmd::Copy, OnCopy)
    ON_UPDATE_COMMAND_UI(CnCmd::Copy, OnUpdateCopy)
    ON_COMMAND(CnCmd::FindAlso, OnFind)
    ON_COMMAND(CnCmd::ShowInContacts, OnShowInContacts)
    ON_UPDATE_COMMAND_UI(CnCmd::ShowInContacts, OnUpdateShowInContacts)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::NextPane, CnCmd::PreviousPane, OnUpdateAlways)
END_MESSAGE_MAP()

CDBFormView* CDBFormView::FindFormView(CDBDoc* doc)
{
    if (!doc)
        return nullptr;
    for (CView* view : doc->GetViewList()) {
        if (auto* form = dynamic_cast<CDBFormView*>(view))
            return form;
    }
    return nullptr;
}

CDBDoc* CDBFormView::GetDBDocument() const
{
    return dynamic_cast<CDBDoc*>(GetDocument());
}

// Discards the old controls before building new ones. With a null grid, or a document without a
// connection, the form is left with no fields.
void CDBFormView::SetGrid(CVSFlexGrid* grid)
{
    m_pGrid = grid;
    DestroyFieldControls();
    CreateFieldControls();
}

void CDBFormView::CreateFieldControls()
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!m_pGrid || !ctl)
        return;
    auto* form = new QWidget;
    auto* layout = new QGridLayout(form);
    // Columns 0 and 1 get no controls, so field 0 belongs to column 2: a grid of 7 columns gives
    // fields 0 to 4.
    for (int col = 2; col < m_pGrid->GetCols(); ++col) {
        const int field = int(m_arrLabel.size());
        auto* label = new QLabel(m_pGrid->GetTextMatrix(0, col), form);
        // Both an editor and a check box are made for each field, because LoadRecord may later
        // point the field at a column of another type and then only swaps which one is visible.
        auto* editor = new CEditForm(this, field, form);
        auto* check = new QCheckBox(form);
        // eventFilter reads this property back to learn which field a check box stands for.
        check->setProperty("fieldNumber", field);
        check->installEventFilter(this);
        layout->addWidget(label, field, 0);
        layout->addWidget(editor, field, 1);
        layout->addWidget(check, field, 2);
        const bool boolean = ctl->GetFieldType(m_pGrid->GetColData(col)) == adBoolean;
        editor->setVisible(!boolean);
        check->setVisible(boolean);
        m_arrLabel.push_back(label);
        m_arrEdit.push_back(editor);
        m_arrCheck.push_back(check);
        m_columns.push_back(col);
        m_loadedTexts.emplace_back();
    }
    form->adjustSize();
    SetForm(form);
}

BOOL CDBFormView::DestroyFieldControls()
{
    // The vectors hold plain pointers to widgets the form owns, so they are emptied before SetForm
    // deletes those widgets.
    m_arrLabel.clear();
    m_arrEdit.clear();
    m_arrCheck.clear();
    m_columns.clear();
    m_loadedTexts.clear();
    SetForm(nullptr);  // deletes the controls with their form
    return TRUE;
}

int CDBFormView::ColumnField(int col) const
{
    // The grid keeps the recordset's field index as column data. The result is -1 without a grid
    // or for a column outside it, and callers take a negative index as no field.
    return m_pGrid && col >= 0 && col < m_pGrid->GetCols() ? m_pGrid->GetColData(col) : -1;
}

BOOL CDBFormView::LoadRecord()
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !m_pGrid || !m_pGrid->IsBound())
        return FALSE;
    const int n = FieldCount();
    const int cols = m_pGrid->GetCols();
    // The grid now has fewer data columns than the form has fields. The controls are dropped, and
    // the form stays empty until SetGrid builds them again.
    if (cols - 2 < n) {
        DestroyFieldControls();
        return FALSE;
    }
    if (doc->m_formAnchorColumn >= cols)
        doc->m_formAnchorColumn = cols - 1;
    if (doc->m_formStartColumn >= cols)
        doc->m_formStartColumn = cols - 1;
    const int anchor = doc->m_formAnchorColumn;
    const bool rows = ctl->GetRecordCount() > 0;
    for (int i = 0; i < n; ++i) {
        // With no anchor, field 0 shows column 2. Otherwise the fields start just after the
        // smaller of the anchor and start columns: anchor 5 and start 3 put field 0 on column 4.
        // In a grid of 10 columns field 5 then shows column 9, and field 6 falls past the end,
        // where ColumnField gives -1 and the field is empty and read-only.
        const int col = anchor == -1 ? i + 2 : std::min(anchor, doc->m_formStartColumn) + i + 1;
        m_columns[size_t(i)] = col;
        const int field = ColumnField(col);
        LxVariant value;
        const bool read = field >= 0 && ctl->GetFieldValue(field, 0, value, FALSE);
        const QString text = read ? ctl->FormatValue(1, value) : QString();
        const int type = field >= 0 ? ctl->GetFieldType(field) : -1;
        const bool editable = !ctl->IsReadOnly() && field >= 0 && ctl->IsFieldEditable(field) && rows;
        CEditForm* editor = m_arrEdit[size_t(i)];
        QCheckBox* check = m_arrCheck[size_t(i)];
        m_arrLabel[size_t(i)]->setText(m_pGrid->GetTextMatrix(0, col));
        m_arrLabel[size_t(i)]->show();
        if (type == adBoolean) {
            check->setEnabled(editable);
            check->setChecked(read && value.BoolValue());
            check->show();
            editor->hide();
            editor->setEnabled(false);
        } else {
            check->hide();
            check->setEnabled(false);
            editor->setEnabled(true);
            const int limit = type == 201 || type == 203 ? kLongText : kShortText;
            editor->setMaxLength(limit);
            editor->setText(text.left(kLongText));
            // CommitEdits writes editors that are marked modified, so filling one from the record
            // must not count as an edit.
            editor->setModified(false);
            editor->setReadOnly(!editable);
            editor->show();
        }
        // Taken from the editor rather than from the value, so a refused write restores what the
        // user saw, after any cut to the length limit.
        m_loadedTexts[size_t(i)] = editor->text();
    }
    if (m_nFocusField >= 0 && m_nFocusField < n)
        FocusField(m_nFocusField);
    return TRUE;
}

void CDBFormView::CommitEdits()
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    for (int i = 0; i < FieldCount(); ++i) {
        CEditForm* editor = m_arrEdit[size_t(i)];
        if (editor->isModified()) {
            OnCommitField(i);
            editor->setModified(false);
        }
        // A check box is not tracked by a modified flag, so its state is compared with the value
        // in the current row and written only when the two differ.
        QCheckBox* check = m_arrCheck[size_t(i)];
        const int field = ColumnField(m_columns[size_t(i)]);
        LxVariant value;
        if (ctl && check->isVisible() && field >= 0 && ctl->GetFieldValue(field, 0, value, FALSE) &&
            value.vt() == VT_BOOL && value.BoolValue() != check->isChecked())
            OnCommitCheck(i);
    }
}

void CDBFormView::OnCommitField(int number)
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || number < 0 || number >= FieldCount())
        return;
    CEditForm* editor = m_arrEdit[size_t(number)];
    // The column the field was read from, wherever the form starts in the grid.
    const int field = ColumnField(m_columns[size_t(number)]);
    const QString text = editor->text();
    bool written = false;
    if (field >= 0) {
        // Empty text is stored as Null where the column allows it, otherwise as a zero-length
        // string where that is allowed. If neither is, the user is told that the field is required
        // and nothing is written.
        if (!text.isEmpty()) {
            written = ctl->SetFieldValue(field, LxVariant::Str(text));
        } else if (ctl->GetColumnAttributes(field) & CDBCtl::adColNullable) {
            written = ctl->SetFieldValue(field, LxVariant::Null());
        } else if (ctl->AllowsZeroLength(ctl->GetFieldName(field))) {
            written = ctl->SetFieldValue(field, LxVariant::Str(QString()));
        } else {
            LxMessageBox::ShowId(CnStr::FieldRequired, MB_OK, this);
        }
    }
    if (!written) {
        editor->setText(m_loadedTexts[size_t(number)]);
    } else {
        m_loadedTexts[size_t(number)] = text;
        // A successful write implies a field index from ColumnField, which needs a grid, so
        // m_pGrid is not null here.
        m_pGrid->GetModel()->RowChanged(ctl->GetPosition());
    }
    editor->setModified(false);
}

void CDBFormView::OnCommitCheck(int number)
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || number < 0 || number >= FieldCount())
        return;
    QCheckBox* check = m_arrCheck[size_t(number)];
    const int field = ColumnField(m_columns[size_t(number)]);
    // The box already shows the new state when this runs, so a refused write flips it back to
    // match the record.
    if (field < 0 || !ctl->SetFieldValue(field, LxVariant::Bool(check->isChecked())))
        check->setChecked(!check->isChecked());
    else
        m_pGrid->GetModel()->RowChanged(ctl->GetPosition());
}

void CDBFormView::FocusField(int field)
{
    if (field < 0 || field >= FieldCount())
        return;
    // LoadRecord hides and disables the editor of a boolean field, and focus then goes to the
    // check box.
    CEditForm* editor = m_arrEdit[size_t(field)];
    QWidget* control = editor->isVisible() && editor->isEnabled() ? static_cast<QWidget*>(editor)
                                                                   : m_arrCheck[size_t(field)];
    control->setFocus();
    ScrollIntoView(control);
}

void CDBFormView::ScrollIntoView(QWidget* control)
{
    QWidget* form = GetForm();
    if (!control || !form)
        return;
    const QRect rect(control->mapTo(form, QPoint(0, 0)), control->size());
    LxPoint at = GetScrollPosition();
    const QSize shown = viewport()->size();
    // Scrolls no further than needed. In a view 200 high scrolled to 100, a control spanning 310
    // to 329 moves the position to 329 + 1 - 200 = 130. The minimum makes a control taller than
    // the view show its top.
    if (rect.top() < at.y)
        at.y = rect.top();
    else if (rect.bottom() >= at.y + shown.height())
        at.y = std::min(rect.top(), rect.bottom() + 1 - shown.height());
    if (rect.left() < at.x)
        at.x = rect.left();
    else if (rect.right() >= at.x + shown.width())
        at.x = std::min(rect.left(), rect.right() + 1 - shown.width());
    ScrollToPosition(at);
}

void CDBFormView::OnCopy()
{
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        edit->copy();
}

void CDBFormView::OnUpdateCopy(CCmdUI* pCmdUI)
{
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    pCmdUI->Enable(edit && edit->hasSelectedText());
}

void CDBFormView::OnFind()
{
    if (CDBDoc* doc = GetDBDocument(); doc && doc->GetGridView())
        doc->GetGridView()->FindDialog();
}

void CDBFormView::OnShowInContacts()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_COMMAND, CnCmd::ShowInContactsFrame, 0);
}

void CDBFormView::OnUpdateShowInContacts(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && doc->GetCtl() && doc->GetCtl()->IsRecordsetOpen());
}

void CDBFormView::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

std::unique_ptr<QMenu> CDBFormView::CreateContextMenu()
{
    CWinApp* app = AfxGetApp();
    // Commands go to the main window if there is one, then to the parent frame, and to this view
    // as the last resort.
    CCmdTarget* target = app && app->m_pMainWnd ? static_cast<CCmdTarget*>(app->m_pMainWnd) : GetParentFrame();
    if (!target)
        target = this;
    return CDBView::LoadContextMenu(target, this, {CnCmd::Cut, CnCmd::Paste});
}

void CDBFormView::contextMenuEvent(QContextMenuEvent* event)
{
    if (std::unique_ptr<QMenu> menu = CreateContextMenu())
        menu->exec(event->globalPos());
    event->accept();
}

void CDBFormView::OnMoveField(BOOL remember, int field, BOOL shift)
{
    // With remember set, only the field number is noted, and neither the focus nor the record
    // moves.
    if (remember) {
        m_nFocusField = field;
        return;
    }
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    const int n = FieldCount();
    // Controls exist only while a grid is set, so the code below can use m_pGrid without testing
    // it.
    if (n == 0)
        return;
    if (shift) {
        if (field > 0 && field < n) {
            FocusField(field - 1);
            return;
        }
        // Positions count from 1. Going back from field 0 moves to the previous record's last
        // field; on the first record the focus just wraps to the last field.
        if (ctl && ctl->GetPosition() > 1) {
            CommitEdits();
            ctl->MovePrevious();
            m_pGrid->SetRow(ctl->GetPosition());
            LoadRecord();
        }
        m_nFocusField = n - 1;
        // LoadRecord may have dropped the controls, leaving n out of date; FocusField checks the
        // range itself.
        FocusField(n - 1);
        return;
    }
    if (field >= 0 && field < n - 1) {
        FocusField(field + 1);
        return;
    }
    // Going on from the last field moves to the next record's field 0. On the last record nothing
    // is committed or moved, and the focus wraps to field 0.
    if (ctl && ctl->GetPosition() < ctl->GetRecordCount()) {
        CommitEdits();
        ctl->MoveNext();
        m_pGrid->SetRow(ctl->GetPosition());
        LoadRecord();
    }
    m_nFocusField = 0;
    FocusField(0);
}

void CDBFormView::OnJumpToField(int field, QChar letter)
{
    // A gives field 0 and Z field 25. Pressing Z again from field 25 on steps through the later
    // fields: with 30 fields it goes 26, 27, 28, 29 and then back to 25.
    int index = letter.toUpper().unicode() - 'A';
    if (letter.toUpper() == QLatin1Char('Z') && field >= 25)
        index = field + 1 < FieldCount() ? field + 1 : 25;
    if (index >= 0 && index < FieldCount())
        FocusField(index);
}

bool CDBFormView::eventFilter(QObject* watched, QEvent* event)
{
    auto* check = qobject_cast<QCheckBox*>(watched);
    if (check && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            OnMoveField(FALSE, check->property("fieldNumber").toInt(),
                        (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE);
            // Reporting the key as handled keeps Qt from also acting on it, for example by moving
            // the focus a second time.
            return true;
        }
    } else if (check && event->type() == QEvent::FocusIn) {
        // Remembered so that LoadRecord can return the focus to this field after the record
        // changes.
        m_nFocusField = check->property("fieldNumber").toInt();
    }
    return CFormView::eventFilter(watched, event);
}
