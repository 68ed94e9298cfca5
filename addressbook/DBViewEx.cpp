/*
 * Runs the contact grid: it switches books, sorts, filters, adds and deletes contacts, chooses the
 * columns shown and opens the contact form. Work that rebuilds the rows keeps one order: save the
 * marks by contact key, zero the document's form link, do the work, put the link back and reload
 * the form, then mark the new rows by key. The view holds the marks of each book and the column
 * flags, which live in the profile between runs; the document holds the filter and sort of each
 * book. A book switch moves these between the current settings and the book's slot.
 */
#include "addressbook/DBViewEx.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBFieldSelDlg.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBMergeEx.h"
#include "database/DBCtl.h"
#include "database/DBGridEdit.h"
#include "database/DBGridModel.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <algorithm>
#include <utility>

IMPLEMENT_DYNCREATE(CDBViewEx, CDBView)

namespace {

constexpr UINT kDefaultShown = 20227;
constexpr UINT IDS_VIEWEX_DELETING = 20314;
constexpr int kShowWindow = 5;
constexpr int32_t kColumnNullable = 2;
constexpr int kDisplayFields = 31;
constexpr int kMaxIndexTabs = 33;

const QString kViewExSection = QStringLiteral("Database");
const QString kViewField = QStringLiteral("ViewField");
const QString kIndexField = QStringLiteral("INDEX");
const QString kTemporaryField = QStringLiteral("Temporary");

// The text of a value read as a contact's name: anything but text counts as empty.
QString TextOf(const LxVariant& value)
{
    return value.vt() == VT_BSTR ? value.StringValue() : QString();
}

// A text literal of the recordset's criteria.
QString Literal(const QString& text)
{
    // Quotes inside the text are doubled so that they do not end the literal: O'Neil becomes
    // 'O''Neil'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

BEGIN_MESSAGE_MAP(CDBViewEx, CDBView)
    ON_COMMAND_RANGE(CnCmd::FirstRecord, CnCmd::LastRecord, OnContactNav)
    ON_COMMAND(CnCmd::ContactForm, OnContactForm)
    ON_UPDATE_COMMAND_UI(CnCmd::ContactForm, OnUpdateContactRows)
    ON_UPDATE_COMMAND_UI(CnCmd::SortAscending, OnUpdateMoreThanOne)
    ON_UPDATE_COMMAND_UI(CnCmd::SortDescending, OnUpdateMoreThanOne)
    ON_UPDATE_COMMAND_UI(CnCmd::DeleteRecord, OnUpdateContactRows)
    ON_COMMAND(CnCmd::NewContact, OnNewContact)
    ON_UPDATE_COMMAND_UI(CnCmd::NewContact, OnUpdateContactNew)
    ON_COMMAND(CnCmd::EditContact, OnContactForm)
    ON_UPDATE_COMMAND_UI(CnCmd::EditContact, OnUpdateContactRows)
    ON_COMMAND(CnCmd::DeleteContact, OnDeleteContact)
    ON_UPDATE_COMMAND_UI(CnCmd::DeleteContact, OnUpdateContactRows)
    ON_COMMAND(CnCmd::BackupContacts, OnBackupContacts)
    ON_COMMAND(CnCmd::RestoreContacts, OnRestoreContacts)
    ON_COMMAND(CnCmd::ImportCsv, OnImportCsv)
    ON_COMMAND(CnCmd::ImportOutlook, OnImportOutlook)
    ON_COMMAND(CnCmd::ExportCsv, OnExportCsv)
    ON_UPDATE_COMMAND_UI(CnCmd::ExportCsv, OnUpdateExportCsv)
    ON_COMMAND(CnCmd::ToggleFilter, OnToggleFilter)
    ON_UPDATE_COMMAND_UI(CnCmd::ToggleFilter, OnUpdateAlwaysOn)
    ON_COMMAND_RANGE(CnCmd::FirstBook, CnCmd::LastBook, OnBookCommand)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::FirstBook, CnCmd::LastBook, OnUpdateAlwaysOn)
    ON_COMMAND(CnCmd::DeleteKey, OnDeleteKey)
    ON_UPDATE_COMMAND_UI(CnCmd::DeleteKey, OnUpdateDeleteKey)
    ON_COMMAND(CnCmd::SelectDisplayedFields, OnSelectDisplayedFields)
    ON_UPDATE_COMMAND_UI(CnCmd::SelectDisplayedFields, OnUpdateAlwaysOn)
    ON_COMMAND(CnCmd::InvertSelection, OnInvertSelection)
    ON_UPDATE_COMMAND_UI(CnCmd::InvertSelection, OnUpdateInvertSelection)
    ON_COMMAND_RANGE(CnCmd::FirstIndexTab, CnCmd::OtherIndexTab, OnIndexTab)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::FirstIndexTab, CnCmd::OtherIndexTab, OnUpdateAlwaysOn)
END_MESSAGE_MAP()

CDBViewEx::CDBViewEx(QWidget* parent) : CDBView(parent)
{
    // The profile holds one flag per contact column, in column order. Only an item that is exactly
    // "1" shows its column, and items past kMaxShowFields are ignored.
    const QString value = LxProfile::Instance().GetProfileString(kViewExSection, kViewField, BuildDefaultViewField());
    const QStringList items = value.split(QLatin1Char(','));
    for (int i = 0; i < items.size() && i < kMaxShowFields; ++i)
        m_arrShowField[i] = items[i] == QLatin1String("1") ? 1 : 0;
}

CDBViewEx::~CDBViewEx()
{
    // The count is bounded by the flag array as well as by the column list, so a longer list
    // cannot read past m_arrShowField.
    const int count = std::min(int(LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(',')).size()),
                               kMaxShowFields);
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(m_arrShowField[i]);
    LxProfile::Instance().WriteProfileString(kViewExSection, kViewField, items.join(QLatin1Char(',')));
    // The form's parent is the frame's widget when there is a frame, so it would not go away with
    // this view. If it has already gone, the pointer is null and the delete does nothing.
    delete m_pInputDlg.data();
}

CDBDocEx* CDBViewEx::GetContactDocument() const
{
    return dynamic_cast<CDBDocEx*>(GetDBDocument());
}

CDBFrame* CDBViewEx::GetContactFrame() const
{
    return dynamic_cast<CDBFrame*>(GetParentFrame());
}

bool CDBViewEx::HasFormWindow() const
{
    return !m_pInputDlg.isNull();
}

UINT CDBViewEx::GetDocumentBook() const
{
    const QStringList books = LxResourceStrings::LoadStringList(CnStr::BookNames, QLatin1Char(','));
    CDBDoc* doc = GetDBDocument();
    // A table outside the name list, or no document at all, gives the command one past the listed
    // books. Callers must therefore test the range before using the result as an array index;
    // BookMarks does so and answers null.
    const qsizetype index = doc ? books.indexOf(doc->GetTable()) : -1;
    return CnCmd::FirstBook + UINT(index >= 0 ? index : books.size());
}

std::unordered_set<int32_t>* CDBViewEx::BookMarks(UINT book)
{
    return book >= CnCmd::FirstBook && book <= CnCmd::LastBook ? &m_aBookMarks[book - CnCmd::FirstBook] : nullptr;
}

const std::unordered_set<int32_t>& CDBViewEx::GetBookMarks(UINT book) const
{
    // The function returns a reference, so the empty set for a command out of range has to outlive
    // the call.
    static const std::unordered_set<int32_t> none;
    return book >= CnCmd::FirstBook && book <= CnCmd::LastBook ? m_aBookMarks[book - CnCmd::FirstBook] : none;
}

// ---- Marks ----------------------------------------------------------------------------------

std::unordered_set<int32_t>* CDBViewEx::BookRows(UINT book, std::vector<int32_t>& values)
{
    std::unordered_set<int32_t>* marks = BookMarks(book);
    CDBDoc* doc = GetDBDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!marks || !doc || !doc->GetCtl() || !grid || !grid->IsBound())
        return nullptr;
    // Nothing marked and nothing remembered: nothing to read.
    if (marks->empty() && grid->GetMarks().Count() == 0)
        return nullptr;
    // The control gives one key per record in row order, so grid row r belongs to values[r - 1].
    // Null tells both callers to leave everything as it is, also when the keys cannot be read.
    return doc->GetCtl()->GetIndexValues(values) ? marks : nullptr;
}

void CDBViewEx::SaveBookMarks(UINT book)
{
    std::vector<int32_t> values;
    std::unordered_set<int32_t>* marks = BookRows(book, values);
    if (!marks)
        return;
    // A contact the rows do not show now (filtered out) keeps its mark for when it returns.
    const int rows = std::min(GetGrid()->GetRows(), int(values.size()) + 1);
    // Row 0 is the header. With 4 grid rows and 3 keys the loop covers rows 1 to 3; when the two
    // counts differ, the smaller one keeps the index inside values.
    for (int row = 1; row < rows; ++row) {
        if (IsRowMarked(row))
            marks->insert(values[size_t(row - 1)]);
        else
            marks->erase(values[size_t(row - 1)]);
    }
}

void CDBViewEx::RestoreBookMarks(UINT book)
{
    std::vector<int32_t> values;
    const std::unordered_set<int32_t>* marks = BookRows(book, values);
    if (!marks)
        return;
    CVSFlexGrid* grid = GetGrid();
    const int rows = grid->GetRows();
    CDBRowMarks& rowMarks = grid->GetMarks();
    for (int row = 1; row < rows; ++row) {
        // Rows without a remembered key are set to unmarked explicitly, so a mark cannot stay on a
        // bookmark that now stands for another contact.
        const bool marked = size_t(row - 1) < values.size() && marks->count(values[size_t(row - 1)]) != 0;
        rowMarks.SetMarked(grid->GetRowBookmark(row), marked);
    }
    // One notice covers the whole range instead of one per row. With only the header there is no
    // range to report.
    if (rows > 1)
        grid->GetModel()->MarksChanged(1, rows - 1);
}

int CDBViewEx::SuspendForm()
{
    // The form saves first, while the recordset is still on its contact; the operation that
    // follows may move or replace the rows.
    if (HasFormWindow())
        m_pInputDlg->SaveContact();
    CDBDocEx* doc = GetContactDocument();
    if (!doc)
        return 0;
    // The old flag is returned rather than assumed to be 1, so ResumeForm puts back an inactive
    // link as inactive.
    return std::exchange(doc->m_bFormLink, 0);
}

void CDBViewEx::ResumeForm(int formLink)
{
    // The link is restored before the form reloads, and the form reloads only after the operation
    // has settled the current row.
    if (CDBDocEx* doc = GetContactDocument())
        doc->m_bFormLink = formLink;
    if (HasFormWindow()) {
        m_pInputDlg->LoadContact();
        m_pInputDlg->UpdateNavigation();
    }
}

// Wraps an operation that rebuilds the rows. The book is fixed before the operation, so the marks
// are saved and restored under the same book. With keepColumns the current column and the widths
// survive too, which the two filter commands ask for; sorting and deleting pass false and leave
// the columns as the base class sets them.
template <class Operation>
void CDBViewEx::WithBookMarks(bool keepColumns, const Operation& operation)
{
    const UINT book = GetDocumentBook();
    CVSFlexGrid* grid = GetGrid();
    int col = -1;
    std::vector<int32_t> widths;
    bool haveWidths = false;
    if (keepColumns && grid) {
        col = grid->GetCol();
        haveWidths = GetColumnWidths(widths);
    }
    SaveBookMarks(book);
    const int formLink = SuspendForm();
    operation();
    ResumeForm(formLink);
    RestoreBookMarks(book);
    // The grid is fetched again and the column checked against its present column count, since the
    // operation may have changed either.
    if (keepColumns && GetGrid()) {
        if (haveWidths)
            ApplyColumnWidths(widths);
        if (col >= 0 && col < GetGrid()->GetCols())
            GetGrid()->SetCol(col);
    }
}

// ---- Sorting, filtering, new and deleted contacts -----------------------------------------------

void CDBViewEx::SortAscending()
{
    WithBookMarks(false, [this] { CDBView::SortAscending(); });
}

void CDBViewEx::SortDescending()
{
    WithBookMarks(false, [this] { CDBView::SortDescending(); });
}

void CDBViewEx::CancelFilter()
{
    WithBookMarks(true, [this] { CDBView::CancelFilter(); });
}

void CDBViewEx::FilterDialog()
{
    WithBookMarks(true, [this] { CDBView::FilterDialog(); });
}

void CDBViewEx::DeleteRecord()
{
    WithBookMarks(false, [this] { CDBView::DeleteRecord(); });
}

BOOL CDBViewEx::DeleteSelectedRows(BOOL rangeOnly)
{
    CDBDoc* doc = GetDBDocument();
    // Range-only deletion, the kind DeleteCurrentContact uses, stays with the base class. The
    // other kind can take many rows, so it runs with a progress display.
    if (rangeOnly || !doc || !GetGrid())
        return CDBView::DeleteSelectedRows(rangeOnly);
    // The progress object must live until the deletion returns; its scope ends with this function.
    CContactWorkProgress progress(IDS_VIEWEX_DELETING, doc->GetTable());
    return CDBGridEdit::DeleteSelectedRows(doc, GetGrid(), FALSE, [](size_t done, size_t total) {
        CContactWorkProgress::Pump(qint64(done), qint64(total));
    });
}

void CDBViewEx::SortDialog()
{
    WithBookMarks(false, [this] {
        CDBView::SortDialog();
        CDBDocEx* doc = GetContactDocument();
        // Without a valid book there is no slot to store the sort in, and the document's own keys
        // stay in force alone.
        if (!doc || m_nBookCmd < CnCmd::FirstBook || m_nBookCmd > CnCmd::LastBook)
            return;
        // The keys are copied out after the dialog has returned, so the slot holds what the
        // document now sorts by. OnBookCommand reads the slot when the user comes back to this
        // book.
        CDBDocEx::BookSort& saved = doc->m_aBookSort[m_nBookCmd - CnCmd::FirstBook];
        for (int key = 0; key < 3; ++key) {
            saved.fields[key] = doc->m_sortKeys[key];
            saved.directions[key] = doc->m_sortDirections[key];
        }
        ShowSortColumn(true);
    });
}

// Finds the grid column whose header equals the first sort key and makes it visible and current.
// With onlyWhenHidden a column that is already visible is passed over, so the cursor stays where
// it was; OnIndexTab passes false to move the cursor there in either case.
void CDBViewEx::ShowSortColumn(bool onlyWhenHidden)
{
    CDBDoc* doc = GetDBDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !grid)
        return;
    const QString& field = doc->m_sortKeys[0];
    for (int col = 2; col < grid->GetCols(); ++col) {
        if (grid->GetTextMatrix(0, col) != field)
            continue;
        const BOOL hidden = grid->GetColHidden(col);
        if (onlyWhenHidden && !hidden)
            continue;
        if (hidden)
            grid->SetColHidden(col, FALSE);
        grid->SetCol(col);
        // Flags are counted from the first contact column, grid column 2, so column 5 uses flag 3.
        // Without setting it, the next FormatColumns would hide the column again.
        if (col - 2 < kMaxShowFields)
            m_arrShowField[col - 2] = 1;
    }
}

void CDBViewEx::AddNewRecord()
{
    CDBDocEx* doc = GetContactDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !grid || !doc->GetCtl() || IsEditing())
        return;
    CDBCtl* ctl = doc->GetCtl();
    // Drawing is off from here until the end of the function. The early return stands above this
    // line, so it cannot leave the view without redraw.
    SetRedraw(0);
    setUpdatesEnabled(false);
    const UINT book = GetDocumentBook();
    SaveBookMarks(book);
    // The count before the insert is the only evidence used for success: the steps below run only
    // if the base class has really added a row.
    const int rowsBefore = ctl->IsRecordsetOpen() ? ctl->GetRecordCount() : -1;
    CDBView::AddNewRecord();
    const int formLink = std::exchange(doc->m_bFormLink, 0);
    if (ctl->IsRecordsetOpen() && ctl->GetRecordCount() > rowsBefore) {
        LxVariant index;
        // The new contact's key is read while it is still the current row. The re-query below
        // reorders the rows, and the key is then the way back to it.
        ctl->GetFieldValueByName(kIndexField, 0, index, FALSE);
        doc->BumpPrintCount();
        doc->StampLastDate();
        // Temporary goes in with the other stamps: the contact query lists Temporary 1
        // first, so the re-query below puts the new contact at the top.
        ctl->SetFieldValueByName(kTemporaryField, LxVariant::I4(1));
        // Under a filter there is no re-query: it would put the new, still blank contact to the
        // test and could drop it from the rows.
        if (doc->GetFilter().isEmpty())
            ctl->Requery();
        RefreshRows();
        // FindByKey takes an int, so a missing key, or one outside 1 to INT32_MAX, is not looked
        // up and cannot be cut down to another contact's key.
        if (const std::optional<int64_t> key = index.ToInt64(); key && *key > 0 && *key <= INT32_MAX)
            ctl->FindByKey(kIndexField, int(*key));
        FollowRecordset();
        RestoreBookMarks(book);
        LxVariant row;
        // The bookmark for the undo state is read last, once the re-query and the search have
        // settled the current row.
        ctl->GetBookmark(row, FALSE);
        doc->RestoreUndo(QString(), LxVariant(), row);
    }
    doc->m_bFormLink = formLink;
    setUpdatesEnabled(true);
    SetRedraw(2);
}

void CDBViewEx::NewContact()
{
    AddNewRecord();
}

void CDBViewEx::OnNewContact()
{
    AddNewRecord();
    ShowContactForm(1);
}

void CDBViewEx::DeleteCurrentContact()
{
    CDBDocEx* doc = GetContactDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !grid || !doc->GetCtl())
        return;
    const UINT book = GetDocumentBook();
    // The question comes before anything is changed, so a refusal needs no clean-up.
    if (LxMessageBox::ShowId(CnStr::DeleteQuestion, MB_YESNO, this) != IDYES)
        return;
    SaveBookMarks(book);
    // SuspendForm is not used here because it would first save the form, writing to the contact
    // that is about to be deleted.
    const int formLink = std::exchange(doc->m_bFormLink, 0);
    CDBCtl* ctl = doc->GetCtl();
    if (!ctl->IsReadOnly()) {
        LxVariant kept;
        // Bookmark and position are both taken before the deletion: the position serves when it
        // succeeds, the bookmark when it fails and the same row must become current again.
        const BOOL hadRow = ctl->GetBookmark(kept, FALSE);
        const int position = ctl->GetPosition();
        if (DeleteSelectedRows(TRUE)) {
            doc->ClearUndo();
            // The row that followed the deleted one, or the one before it at the end.
            const int count = ctl->GetRecordCount();
            // Positions count from 1. Deleting row 3 of 5 leaves position 3, now the old row 4;
            // deleting row 5 of 5 clamps 5 to 4, the new last row.
            if (count > 0)
                ctl->MoveToPosition(std::clamp(position, 1, count));
        } else if (hadRow) {
            ctl->SetBookmark(FALSE, kept);
        }
    }
    doc->m_bFormLink = formLink;
    // The selection is shrunk to the current column and whole-row mode is left, so the rows that
    // moved up are not taken for selected ones.
    grid->SetColSel(grid->GetCol());
    grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    RefreshRows();
    if (HasFormWindow()) {
        m_pInputDlg->LoadContact();
        m_pInputDlg->UpdateNavigation();
    }
    RestoreBookMarks(book);
}

// ---- Columns ---------------------------------------------------------------------------------

QString CDBViewEx::BuildDefaultViewField()
{
    // The map lists column numbers by display position, while the flags are kept by column number,
    // so the map is inverted first. If position 4 of the map holds 7, display[7] becomes 4 and
    // flag 7 is taken from shown[4], which is 1 in the built-in list.
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    QString defaults;
    if (!LxResourceStrings::LoadString(kDefaultShown, defaults))
        defaults = QStringLiteral("1,1,0,1,1,0,0,1,1,0,0,0,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0");
    const QStringList shown = defaults.split(QLatin1Char(','));
    // Column number -> display position.
    std::vector<int> display(size_t(map.size()), -1);
    for (int d = 0; d < map.size(); ++d) {
        const int column = map[d].trimmed().toInt();
        // Numbers outside the map are dropped, and when a column is listed twice its first
        // position counts.
        if (column >= 0 && column < map.size() && display[size_t(column)] < 0)
            display[size_t(column)] = d;
    }
    QStringList items;
    for (int column = 0; column < map.size(); ++column) {
        const int d = display[size_t(column)];
        // A column without a display position, at a position of 31 or more, or past the end of the
        // defaults starts hidden.
        const bool on = d >= 0 && d < kDisplayFields && d < shown.size() && shown[d].trimmed().toInt() != 0;
        items << (on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return items.join(QLatin1Char(','));
}

void CDBViewEx::FormatColumns()
{
    CVSFlexGrid* grid = GetGrid();
    if (!grid)
        return;
    CDBView::FormatColumns();
    const int cols = grid->GetCols();
    // The first two grid columns are not contact fields and have no flag, so with fewer than three
    // columns there is nothing to hide.
    if (cols < 3)
        return;
    const int current = grid->GetCol();
    bool currentHidden = false;
    std::vector<bool> hidden;
    for (int col = 2; col < cols; ++col) {
        // Entry 0 of hidden stands for grid column 2. Columns beyond the flag array have no
        // setting and are hidden.
        hidden.push_back(col - 2 >= kMaxShowFields || m_arrShowField[col - 2] == 0);
        currentHidden = currentHidden || (hidden.back() && col == current);
    }
    // One layout for all the columns: each one costs the grid a pass over its headers.
    grid->SetColsHidden(2, hidden);
    if (!currentHidden)
        return;
    // The cursor must not rest on a hidden column, so it goes to the first visible one. If all of
    // them are hidden, it stays where it is.
    for (int col = 2; col < cols; ++col) {
        if (!grid->GetColHidden(col)) {
            grid->SetCol(col);
            break;
        }
    }
}

void CDBViewEx::RestoreColumnWidths()
{
    // No stored widths are applied: the columns are sized anew each time.
    if (GetGrid())
        AutoSizeColumns();
}

void CDBViewEx::OnSelectDisplayedFields()
{
    CDBFieldSelDlg dialog(this, this);
    if (dialog.DoModal() != IDOK)
        return;
    FormatColumns();
    RestoreColumnWidths();
}

// ---- The contact form ------------------------------------------------------------------------

BOOL CDBViewEx::ShowContactForm(int mode)
{
    CDBDocEx* doc = GetContactDocument();
    if (!doc)
        return FALSE;
    if (!m_pInputDlg) {
        CFrameWnd* frame = GetParentFrame();
        QWidget* parent = frame ? frame->GetWidget() : this;
        auto* form = new CDBInputDlg(this, parent);
        form->m_nMode = mode;
        doc->m_bFormLink = 1;
        if (!form->Create(CDBInputDlg::IDD, parent)) {
            // The next request tries again.
            delete form;
            return FALSE;
        }
        // The pointer is set only after Create has succeeded, so HasFormWindow never reports a
        // form without a window.
        m_pInputDlg = form;
    } else {
        m_pInputDlg->m_nMode = mode;
        doc->m_bFormLink = 1;
    }
    // The recordset is moved to the grid's current row before LoadContact, so the form opens on
    // the contact the user sees selected. Row 0 is the header and is left out.
    if (CVSFlexGrid* grid = GetGrid(); grid && grid->GetRow() >= 1 && doc->GetCtl()) {
        const LxVariant bookmark = grid->GetRowBookmark(grid->GetRow());
        if (!bookmark.IsEmptyOrNull())
            doc->GetCtl()->SetBookmark(FALSE, bookmark);
    }
    m_pInputDlg->LoadContact();
    m_pInputDlg->ShowContact(kShowWindow);
    return TRUE;
}

void CDBViewEx::OnGridDblClick()
{
    CVSFlexGrid* grid = GetGrid();
    // Only a double click in column 1 of a contact row opens the form; the header and the field
    // columns are left alone.
    if (grid && grid->GetMouseCol() == 1 && grid->GetMouseRow() > 0)
        ShowContactForm(0);
}

// ---- Keys, selection and the shortcut menu ---------------------------------------------------

void CDBViewEx::OnDeleteKey()
{
    CDBDoc* doc = GetDBDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !doc->GetCtl() || doc->GetCtl()->IsReadOnly() || !grid || grid->GetRows() < 2)
        return;
    const int col = grid->GetCol();
    // Whole rows count as selected in list-box mode, or when the range runs from the first contact
    // column to the last. The key then deletes contacts; otherwise it empties the current cell.
    if (grid->GetSelectionMode() == CVSFlexGrid::flexSelectionListBox ||
        (col == 2 && grid->GetColSel() == grid->GetCols() - 1)) {
        // The deletion goes through the frame as a command, so it takes the same path as the
        // menu's Delete.
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, CnCmd::DeleteRecord, 0);
        return;
    }
    if (col < 2 || grid->GetRow() < 1)
        return;
    // The attributes are bit flags: 6 has the nullable bit and the cell is emptied, 4 has not and
    // the cell keeps its text.
    if (doc->GetCtl()->GetColumnAttributes(grid->GetColData(col)) & kColumnNullable)
        CDBGridEdit::SetCellText(doc, grid, grid->GetRow(), col, QString());
}

void CDBViewEx::OnUpdateDeleteKey(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && doc->GetCtl() && doc->GetCtl()->IsRecordsetOpen() && doc->GetCtl()->GetRecordCount() > 0 &&
                   !IsEditing());
}

void CDBViewEx::OnInvertSelection()
{
    CVSFlexGrid* grid = GetGrid();
    if (!grid)
        return;
    const int rows = grid->GetRows();
    if (grid->GetSelectionMode() > 0) {
        const std::vector<int> selected = grid->GetSelectedRows();
        std::vector<int> others;
        others.reserve(size_t(std::max(rows, 1)));
        // Walks all rows and the selected ones side by side, which relies on the selected rows
        // being in ascending order. With contact rows 1 to 5 and 2 and 4 selected, the result is
        // 1, 3, 5.
        auto next = selected.begin();
        for (int row = 1; row < rows; ++row) {
            if (next != selected.end() && *next == row)
                ++next;
            else
                others.push_back(row);
        }
        // The inverse of a full selection is empty, and the grid then goes back to free selection.
        if (others.empty())
            grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        else
            grid->SetSelectedRows(std::move(others));
        return;
    }
    int row1, col1, row2, col2;
    grid->GetSelection(row1, col1, row2, col2);
    // In free selection only a range over all contact rows and columns can be inverted.
    if (row1 == 1 && row2 == rows - 1 && col1 == 2 && col2 == grid->GetCols() - 1) {
        // Whole-row selection starts with no row chosen.
        grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
        grid->SetRowsSelected(1, rows - 1, FALSE);
    }
}

void CDBViewEx::OnUpdateInvertSelection(CCmdUI* pCmdUI)
{
    CVSFlexGrid* grid = GetGrid();
    if (!grid) {
        pCmdUI->Enable(FALSE);
        return;
    }
    int row1, col1, row2, col2;
    grid->GetSelection(row1, col1, row2, col2);
    // This is the same test as in OnInvertSelection, so the command is offered exactly when it
    // would act. Change both together.
    const bool all = row1 == 1 && row2 == grid->GetRows() - 1 && col1 == 2 && col2 == grid->GetCols() - 1;
    pCmdUI->Enable(grid->GetSelectionMode() > 0 || all);
}

std::unique_ptr<QMenu> CDBViewEx::CreateContextMenu()
{
    std::unique_ptr<QMenu> menu = CDBView::CreateContextMenu();
    if (!menu)
        return menu;
    // findChildren searches the whole tree, so a book entry inside a submenu is found as well.
    for (QAction* action : menu->findChildren<QAction*>()) {
        if (LxCommandRegistry::CommandId(action) == m_nBookCmd) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    return menu;
}

// ---- Commands --------------------------------------------------------------------------------

void CDBViewEx::OnContactNav(UINT id)
{
    CDBDoc* doc = GetDBDocument();
    if (!doc)
        return;
    // The mode is set before the move, so the row reached is shown as a whole selected row.
    if (CVSFlexGrid* grid = GetGrid())
        grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    doc->OnRecordNav(id);
    FollowRecordset();
}

void CDBViewEx::OnUpdateMoreThanOne(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && doc->GetCtl() && doc->GetCtl()->IsRecordsetOpen() && doc->GetCtl()->GetRecordCount() > 1);
}

void CDBViewEx::OnUpdateAlwaysOn(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// ---- The book shown and the index tabs -------------------------------------------------------

void CDBViewEx::OnInitialUpdate()
{
    CDBView::OnInitialUpdate();
    const UINT book = GetDocumentBook();
    // A table that is not one of the books leaves m_nBookCmd and the book choices untouched.
    if (book > CnCmd::LastBook)
        return;
    m_nBookCmd = book;
    ShowBookChoice(book, false);
}

void CDBViewEx::ShowBookChoice(UINT id, bool uncheckOthers)
{
    CWinApp* app = AfxGetApp();
    if (auto* main = dynamic_cast<CFrameWnd*>(app ? app->m_pMainWnd : nullptr)) {
        for (UINT book = CnCmd::FirstBook; book <= CnCmd::LastBook; ++book) {
            QAction* action = main->Commands().FindAction(book);
            // Without uncheckOthers only the chosen book's action is touched; with it the loop
            // also clears the check of the book left behind.
            if (!action || (book != id && !uncheckOthers))
                continue;
            action->setCheckable(true);
            action->setChecked(book == id);
        }
    }
    if (CDBFrame* frame = GetContactFrame())
        frame->GetIndexBar().m_wndBookBox.SelectBook(id);
}

void CDBViewEx::OnBookCommand(UINT id)
{
    CDBDocEx* doc = GetContactDocument();
    if (!doc || id < CnCmd::FirstBook || id > CnCmd::LastBook)
        return;
    const QStringList books = LxResourceStrings::LoadStringList(CnStr::BookNames, QLatin1Char(','));
    const QString name = books.value(int(id - CnCmd::FirstBook));
    // A grid left detached by a failed switch comes back by choosing the book the document
    // fell back to.
    if (name == doc->GetTable() && GetGrid() && GetGrid()->IsBound())
        return;
    ShowBookChoice(id, true);
    // The book shown keeps its filter, sort and marks for its return.
    const int old = int(books.indexOf(doc->GetTable()));
    // If the document's table is not in the list there is no slot for it, and its filter, sort and
    // marks are not kept.
    if (old >= 0 && old < kBooks) {
        doc->m_aBookFilter[old] = {doc->m_filterSettings[0].field, doc->m_filterSettings[0].condition,
                                   doc->m_filterSettings[0].value};
        doc->m_aBookFilterText[old] = doc->GetFilter();
        for (int key = 0; key < 3; ++key) {
            doc->m_aBookSort[old].fields[key] = doc->m_sortKeys[key];
            doc->m_aBookSort[old].directions[key] = doc->m_sortDirections[key];
        }
        // The marks are read from the rows on screen, so this has to happen before the table
        // changes and the grid is detached.
        SaveBookMarks(CnCmd::FirstBook + UINT(old));
    }
    m_nBookCmd = id;
    const int slot = int(id - CnCmd::FirstBook);
    doc->m_filterSettings[0] = {doc->m_aBookFilter[slot].field, doc->m_aBookFilter[slot].condition,
                                doc->m_aBookFilter[slot].value};
    doc->SetFilter(doc->m_aBookFilterText[slot]);
    for (int key = 0; key < 3; ++key) {
        doc->m_sortKeys[key] = doc->m_aBookSort[slot].fields[key];
        doc->m_sortDirections[key] = doc->m_aBookSort[slot].directions[key];
    }
    doc->SetTable(name);

    // The person shown now, to be found again in the new book.
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    // Positions 1 and 4 of the display map give the column numbers of the two names, and the
    // column list turns these into field names. Both books use the same columns, so the names
    // serve for reading here and for the search in FindPerson.
    const QStringList columns = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
    const QString firstColumn = columns.value(map.value(1).toInt(), QString());
    const QString lastColumn = columns.value(map.value(4).toInt(), QString());
    QString first, last;
    CDBCtl* ctl = doc->GetCtl();
    // The table name has already changed, but the recordset still holds the old book until
    // Requery, so this reads the person of the book being left.
    if (ctl && ctl->IsRecordsetOpen()) {
        LxVariant value;
        if (!firstColumn.isEmpty() && ctl->GetFieldValueByName(firstColumn, 0, value, FALSE))
            first = TextOf(value);
        if (!lastColumn.isEmpty() && ctl->GetFieldValueByName(lastColumn, 0, value, FALSE))
            last = TextOf(value);
    }

    const int formLink = SuspendForm();
    DetachGrid();
    // The form's bookmark points into the recordset about to be replaced and must not be used on
    // the new one.
    if (HasFormWindow())
        m_pInputDlg->m_varBookmark = LxVariant();
    if (doc->Requery()) {
        doc->ClearUndo();
        BindGrid();
        if (CVSFlexGrid* grid = GetGrid())
            grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        // The merge link is told of the new book only once its rows are open, so a failed switch
        // does not change the current book there.
        if (auto* link = dynamic_cast<CDBMergeEx*>(doc->GetMergeLink()))
            link->SetCurrentBook(name);
        FindPerson(firstColumn, first, lastColumn, last);
        FollowRecordset();
        // The book shown before keeps nothing: its rows, pages and sort arrays go back.
        if (ctl)
            ctl->ReleaseMemory();
    }
    // These steps run after a failed switch too. RestoreBookMarks then does nothing, as BookRows
    // gives null for a grid that is not bound.
    ResumeForm(formLink);
    RestoreBookMarks(id);
    PostDataChanged();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) {
        if (auto* main = dynamic_cast<CFrameWnd*>(app->m_pMainWnd))
            main->DelayUpdateFrameTitle();
    }
}

void CDBViewEx::PostDataChanged()
{
    CDBDoc* doc = GetDBDocument();
    // The message is posted, not sent, so the main window handles it after the present command has
    // finished with the recordset.
    if (CWinApp* app = AfxGetApp(); doc && app && app->m_pMainWnd)
        app->m_pMainWnd->PostMessage(CnMsg::DataChanged, 1, doc->GetHandle());
}

// Makes the contact with the given names current in the new book, or the first contact when there
// is none. It searches by first name, or by last name when the first is empty, and needs at least
// one of them.
void CDBViewEx::FindPerson(const QString& firstColumn, const QString& first, const QString& lastColumn,
                           const QString& last)
{
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    LxRecordset* rs = ctl ? ctl->GetRecordset() : nullptr;
    if (!rs || !ctl->IsRecordsetOpen() || (first.isEmpty() && last.isEmpty()) || firstColumn.isEmpty() ||
        lastColumn.isEmpty())
        return;
    // One search finds the candidates the name-by-name walk would stop at; the other name
    // is then compared exactly, and a near miss (another case) lets the walk go on.
    const bool byFirst = !first.isEmpty();
    const QString& column = byFirst ? firstColumn : lastColumn;
    const QString& value = byFirst ? first : last;
    const QString& otherColumn = byFirst ? lastColumn : firstColumn;
    const QString& other = byFirst ? last : first;
    // An empty name may be stored as null or as empty text, so both are accepted. For "Ann"
    // without a last name the criteria ask for first name 'Ann' and a last name that is null or
    // ''.
    const QString otherTest = other.isEmpty() ? QStringLiteral("([%1] IS NULL OR [%1] = '')").arg(otherColumn)
                                              : QStringLiteral("[%1] = %2").arg(otherColumn, Literal(other));
    // All three texts go into one arg call, which replaces the markers in a single pass; a name
    // containing "%1" is therefore not expanded by a later replacement.
    const QString criteria = QStringLiteral("[%1] = %2 AND %3").arg(column, Literal(value), otherTest);
    try {
        rs->MoveFirst();
        for (;;) {
            rs->Find(criteria);
            if (rs->IsEOF()) {
                rs->MoveFirst();
                return;
            }
            const LxVariant found = rs->Field(otherColumn).Value();
            if (other.isEmpty() ? TextOf(found).isEmpty() : TextOf(found) == other)
                return;
            // The near miss is stepped over before the next search, so the loop moves on through
            // the rows until it finds a match or reaches the end.
            rs->MoveNext();
        }
    } catch (const LxDbError&) {
        // A database error ends the search quietly on the first contact; the switch itself goes
        // on.
        ctl->MoveFirst();
    }
}

void CDBViewEx::OnIndexTab(UINT id)
{
    CDBDoc* doc = GetDBDocument();
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !grid || !doc->GetCtl() || !doc->GetCtl()->IsRecordsetOpen())
        return;
    grid->SetRedraw(0);
    grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    const QString field = doc->m_sortKeys[0];
    const QStringList tabs = LxResourceStrings::LoadStringList(CnStr::IndexTabs, QLatin1Char(','));
    // The range is bounded by kMaxIndexTabs and the item by the list, so a tab number without a
    // text only refreshes the view. A tab text "AB" becomes the pattern "AB%".
    if (id >= CnCmd::FirstIndexTab && id < CnCmd::FirstIndexTab + kMaxIndexTabs) {
        const int item = int(id - CnCmd::FirstIndexTab);
        if (item < tabs.size())
            doc->FindNextByPrefix(field, tabs[item] + QLatin1Char('%'));
    } else if (id == CnCmd::OtherIndexTab) {
        // The last tab stands for contacts whose sort field begins with none of the tab texts.
        // Empty texts are left out because every value begins with an empty prefix.
        QStringList prefixes;
        for (int i = 0; i < tabs.size() && i < kMaxIndexTabs; ++i) {
            if (!tabs[i].isEmpty())
                prefixes << tabs[i];
        }
        doc->FindNextByOtherPrefix(field, prefixes);
    }
    // The grid must take over the recordset's row first, since the next step puts the grid's
    // current row at the top.
    FollowRecordset();
    // The contact found heads the view, as an index's entry does.
    grid->SetTopRow(grid->GetRow());
    ShowSortColumn(false);
    grid->SetRedraw(2);
}
