/*
 * Shows the document's recordset in a flex grid and turns commands, keys and grid events into
 * record moves, marks, edits, sorts and filters. Grid row 0 holds the titles, so a record's
 * one-based position is also its grid row; the view's own moves go to the recordset first and
 * FollowRecordset then brings the grid along. Columns 0 and 1 hold the mark and the row number,
 * and data columns start at 2 with their field index as column data. Sorting and filtering detach
 * the grid, let the document do its work, and bind again if the recordset is open. Finding,
 * editing and clipboard work are handed to helper classes that receive the document or the grid.
 */
#include "database/DBView.h"

#include "database/DBCtl.h"
#include "database/DBAutoFilterDlg.h"
#include "database/DBDoc.h"
#include "database/DBGridClipboard.h"
#include "database/DBGridEdit.h"
#include "database/DBGridEditDelegate.h"
#include "database/DBGridFind.h"
#include "database/DBMerge.h"
#include "database/DBSearchDlg.h"
#include "database/DBSortDlg.h"
#include "database/VSFlexGrid.h"
#include "layout/UserProfile.h"
#include "platform/LxImageList.h"
#include "platform/LxLocale.h"
#include "platform/LxProfile.h"
#include "resources/LxResourceAbi.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/LxWindowMessages.h"
#include "platform/framework/PopupMenuInit.h"
#include "platform/framework/WaitCursor.h"
#include "platform/db/LxColumnType.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QFileInfo>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <utility>

IMPLEMENT_DYNCREATE(CDBView, CView)

namespace {

constexpr int kMarkWidth = 256;       // twips
constexpr int kRowNumberWidth = 512;  // twips, the least; wider for the book's largest row number
constexpr UINT kRecordString = 17607;
constexpr UINT kShortcutMenu = 204;
constexpr UINT kSharedImages = 560;
constexpr int kSharedImageCount = 17;
constexpr int kCurrentRowImage = 7;

const QString kLayoutSettings = QStringLiteral("Layout Settings");
const QString kCellWidths = QStringLiteral("CellWidths");

}  // namespace

// The grid's events, passed on to the view's handlers.
class CDBView::GridEvents : public CVSFlexGridEvents {
public:
    // The reference stays good because the view owns this object through m_events and unhooks it
    // from the grid in its destructor.
    explicit GridEvents(CDBView& view) : m_view(view) {}

    void OnLeaveCell() override { m_view.OnGridLeaveCell(); }
    void OnRowColChange() override { m_view.HighlightCurrentRow(); }
    void OnBeforeMouseDown(int button, int shift, int x, int y, BOOL& cancel) override
    {
        m_view.OnGridBeforeMouseDown(button, shift, x, y, cancel);
    }
    void OnMouseDown(int button, int shift, int x, int y) override { m_view.OnGridMouseDown(button, shift, x, y); }
    void OnKeyDown(int& keyCode, int shift) override { m_view.OnGridKeyDown(keyCode, shift); }
    void OnAfterUserResize(int row, int) override
    {
        // A column resize arrives with a negative row. Changes of row height are not stored.
        if (row < 0)
            m_view.SaveColumnWidths();
    }
    void OnDataLoaded() override { m_view.OnGridDataLoaded(); }
    void OnScrollTip(int row) override { m_view.OnGridRecordTip(row); }
    void OnDblClick() override { m_view.OnGridDblClick(); }
    void OnStartDrag() override { m_view.OnGridStartDrag(); }
    void OnError(int error) override { m_view.OnGridError(error); }
    BOOL OnDragDrop(const QMimeData* data) override { return m_view.OnGridDragDrop(data); }

private:
    CDBView& m_view;
};

// The range entries go by the numeric order of the command ids: every id from FirstRecord to
// LastRecord reaches OnRecordNav, and MarkOn to MarkAllOff share one enabling rule. A new id
// placed inside a range is caught by it as well.
BEGIN_MESSAGE_MAP(CDBView, CView)
    ON_COMMAND(CnCmd::Find, OnFindDialog)
    ON_COMMAND(CnCmd::FindAlso, OnFindDialog)
    ON_UPDATE_COMMAND_UI(CnCmd::Find, OnUpdateHasRecords)
    ON_COMMAND(CnCmd::Sort, OnSortDialog)
    ON_COMMAND(CnCmd::SortAscending, OnSortAscending)
    ON_COMMAND(CnCmd::SortDescending, OnSortDescending)
    ON_COMMAND(CnCmd::Filter, OnFilterDialog)
    ON_UPDATE_COMMAND_UI(CnCmd::Filter, OnUpdateFilterSettings)
    ON_COMMAND(CnCmd::CancelFilter, OnCancelFilter)
    ON_UPDATE_COMMAND_UI(CnCmd::CancelFilter, OnUpdateCancelFilter)
    ON_COMMAND(CnCmd::NewRecord, OnAddNewRecord)
    ON_UPDATE_COMMAND_UI(CnCmd::NewRecord, OnUpdateNewRecord)
    ON_COMMAND(CnCmd::DeleteRecord, OnDeleteRecord)
    ON_UPDATE_COMMAND_UI(CnCmd::DeleteRecord, OnUpdateHasRecords2)
    ON_COMMAND(CnCmd::Copy, Copy)
    ON_UPDATE_COMMAND_UI(CnCmd::Copy, OnUpdateCopy)
    ON_COMMAND(CnCmd::Cut, Cut)
    ON_UPDATE_COMMAND_UI(CnCmd::Cut, OnUpdateCut)
    ON_COMMAND(CnCmd::Paste, OnPaste)
    ON_UPDATE_COMMAND_UI(CnCmd::Paste, OnUpdatePaste)
    ON_COMMAND(CnCmd::SelectAll, OnEditSelectAll)
    ON_COMMAND(CnCmd::Undo, OnEditUndo)
    ON_UPDATE_COMMAND_UI(CnCmd::Undo, OnUpdateUndo)
    ON_COMMAND_RANGE(CnCmd::FirstRecord, CnCmd::LastRecord, OnRecordNav)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::FirstRecord, CnCmd::LastRecord, OnUpdateRecordNav)
    ON_COMMAND(CnCmd::MarkOn, OnMarkOn)
    ON_COMMAND(CnCmd::MarkOff, OnMarkOff)
    ON_COMMAND(CnCmd::MarkInvert, OnMarkInvert)
    ON_COMMAND(CnCmd::MarkAllOn, OnMarkAllOn)
    ON_COMMAND(CnCmd::MarkAllOff, OnMarkAllOff)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::MarkOn, CnCmd::MarkAllOff, OnUpdateHasRows)
    ON_COMMAND(CnCmd::ShowInContacts, OnShowInContacts)
    ON_UPDATE_COMMAND_UI(CnCmd::ShowInContacts, OnUpdateRecordsetOpen)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::NextPane, CnCmd::PreviousPane, OnUpdateAlways)
END_MESSAGE_MAP()

CDBView::CDBView(QWidget* parent)
    : QWidget(parent),
      CView(this),
      m_savedBackColour(CDBGridModel::kDefaultColour),
      m_savedForeColour(CDBGridModel::kDefaultColour),
      m_events(std::make_unique<GridEvents>(*this))
{
    // The font is loaded before there is a grid; CreateGrid hands it over once the grid exists.
    LoadGridFont(m_gridFont);
}

CDBView::~CDBView()
{
    CDBGridClipboard::RemoveMergeDataFromClipboard();
    // The grid goes before the view's members: it tells the view nothing more.
    if (m_grid) {
        m_grid->SetEvents(nullptr);
        // The edit delegate was built with the grid pointer, so it goes while the grid still
        // exists. The exchange sets m_grid to null before the delete starts.
        m_editDelegate.reset();
        delete std::exchange(m_grid, nullptr);
    }
}

CDBDoc* CDBView::GetDBDocument() const
{
    // Null when the view has no document or one of another type, so callers test the result or ask
    // IsRecordsetOpen first.
    return dynamic_cast<CDBDoc*>(GetDocument());
}

BOOL CDBView::IsRecordsetOpen() const
{
    CDBDoc* doc = GetDBDocument();
    // TRUE also means that the document and its CDBCtl exist. Many methods rely on this and use
    // GetDBDocument()->GetCtl() without a further test once this check has passed.
    return doc && doc->GetCtl() && doc->GetCtl()->IsRecordsetOpen();
}

// ---- Creating and binding -------------------------------------------------------------------

BOOL CDBView::CreateGrid()
{
    // Repeated calls are harmless: the grid is made once and kept until the view is destroyed,
    // while DetachGrid only empties it.
    if (m_gridCreated)
        return TRUE;
    m_grid = new CVSFlexGrid;
    m_grid->Create(QString(), LxRect(0, 0, width(), height()), this, kGridId);
    m_grid->SetEvents(m_events.get());
    m_grid->SetRows(1);
    m_grid->SetCols(1);
    m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    // The grid's own colours are the window colours: a cell without colours of its own has them.
    m_savedBackColour = CDBGridModel::kDefaultColour;
    m_savedForeColour = CDBGridModel::kDefaultColour;
    LxImageList images;
    if (LoadImageListBitmap(images, kSharedImages, false, kSharedImageCount))
        m_rowIndicator = images.GetImage(kCurrentRowImage);
    m_grid->SetRowIndicator(m_rowIndicator);
    m_grid->SetTextMatrix(0, 0, QStringLiteral(" "));
    // Set before SetGridFont, which returns at once while the flag is off and would leave the new
    // grid without its font and column widths.
    m_gridCreated = TRUE;
    SetGridFont(m_gridFont);
    return TRUE;
}

void CDBView::SetGridFont(const LOGFONTW& font)
{
    if (!m_gridCreated)
        return;
    m_grid->SetGridFont(font);
    m_gridFont = font;
    // Widths that fit the text depend on the font, so they are worked out again after each change.
    RestoreColumnWidths();
}

BOOL CDBView::BindGrid()
{
    if (!m_gridCreated && !CreateGrid())
        return FALSE;
    // Painting is off while rows and columns are replaced. Every way out of the method from here
    // on has to switch it back on, or the grid stays frozen.
    m_grid->SetRedraw(0);
    m_grid->GetMarks().Clear();
    // The emptied marks are saved as well, so the marks of the previous rows are not what a later
    // RestoreMarks finds.
    m_grid->GetMarks().Save();
    if (!IsRecordsetOpen()) {
        m_grid->SetRedraw(1);
        return FALSE;
    }
    CDBCtl* ctl = GetDBDocument()->GetCtl();
    m_editable = !ctl->IsReadOnly();
    m_grid->SetCols(2);
    m_grid->SetFixedCols(2);
    if (!m_grid->Bind(ctl)) {
        m_grid->SetRedraw(1);
        return FALSE;
    }
    int first = -1;
    int last = -1;
    VisibleColumns(first, last);
    // The current cell starts in the first visible data column; a hidden column 2 is passed over.
    if (first >= 0)
        m_grid->SetCol(first);
    const int rows = m_grid->GetRows();
    // Row 0 is the title row, so the colour starts at row 1, and a grid with titles alone is left
    // out.
    if (rows > 1)
        m_grid->SetCellForeColor(1, 1, rows - 1, 1, RowNumberColour());
    m_grid->SetColWidths(0, {kMarkWidth, RowNumberWidth()});
    m_grid->SetRedraw(1);
    CDBDoc* doc = GetDBDocument();
    // The finder and the edit delegate are rebuilt only for a different document. A rebind after a
    // sort or filter keeps both objects, and with them what the finder remembers; each is just
    // told about the new binding below.
    if (!m_find || m_find->GetDocument() != doc) {
        m_find = std::make_unique<CDBGridFind>(doc, m_grid);
        m_editDelegate = std::make_unique<CDBGridEditDelegate>(doc, m_grid);
    }
    m_find->OnBind();
    m_editDelegate->Install();
    return TRUE;
}

BOOL CDBView::DetachGrid()
{
    if (!m_gridCreated)
        return FALSE;
    m_grid->Unbind();
    // What remains is a single title cell, so a column or row number needed after the detach has
    // to be read before it.
    m_grid->SetRows(1);
    m_grid->SetCols(1);
    m_grid->GetMarks().Save();
    return TRUE;
}

void CDBView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // Set before BindGrid, because OnGridDataLoaded ignores the grid's loading event until the
    // flag is on. ReopenSource waits for the same flag.
    m_initialUpdateDone = TRUE;
    if (!IsRecordsetOpen())
        return;
    DetachGrid();
    BindGrid();
    CDBDoc* doc = GetDBDocument();
    CDBMerge* link = doc->GetMergeLink();
    // A merge link that already stands on a record decides where the grid opens. Records count
    // from 1, so a value below 1 leaves the recordset where it is.
    if (link && link->GetCurrentRecord() >= 1) {
        doc->GetCtl()->MoveToPosition(link->GetCurrentRecord());
        FollowRecordset();
    }
}

void CDBView::FollowRecordset()
{
    if (!m_gridCreated || !m_grid->IsBound() || !IsRecordsetOpen())
        return;
    const int position = GetDBDocument()->GetCtl()->GetPosition();
    // With 4 records the grid has 5 rows, so positions 1 to 4 are accepted and 5 is ignored. A row
    // that is already current is not set again, which spares the grid a needless change of cell.
    if (position >= 1 && position < m_grid->GetRows() && position != m_grid->GetRow())
        m_grid->SetRow(position);
}

void CDBView::SetRedraw(int redraw)
{
    if (m_gridCreated)
        m_grid->SetRedraw(redraw);
}

void CDBView::Reload()
{
    CDBDoc* doc = GetDBDocument();
    if (!doc || !doc->GetCtl())
        return;
    // The recordset has to be closed first, since ReopenSource returns without doing anything
    // while one is open.
    doc->GetCtl()->CloseRecordset();
    for (int i = 0; i < 3; ++i) {
        doc->m_sortKeys[i].clear();
        doc->m_sortDirections[i] = 0;
    }
    ReopenSource();
}

void CDBView::ReopenSource()
{
    CDBDoc* doc = GetDBDocument();
    if (!m_initialUpdateDone || !doc || !doc->GetCtl() || IsRecordsetOpen())
        return;
    DetachGrid();
    const QString extension = QFileInfo(doc->GetPath()).suffix().toLower();
    // Only text and XML sources are queried again here. The suffix was put in lower case above, so
    // LIST.CSV counts as csv.
    if (!doc->GetCtl()->Connection() ||
        (extension != u"csv" && extension != u"txt" && extension != u"xml"))
        return;
    // The table has to be named before Requery reads the source.
    if (extension == u"xml")
        doc->SetTable(QStringLiteral("XMLfile"));
    CDBGridClipboard::RemoveMergeDataFromClipboard();
    doc->SetFilter(QString());
    doc->Requery();
    // Widths are restored only after a successful bind, because the saved list is matched against
    // the columns the grid has now.
    if (IsRecordsetOpen() && BindGrid())
        RestoreColumnWidths();
    // The label preview reads the reopened source's current row.
    doc->PostUpdate();
}

void CDBView::RefreshRows()
{
    if (m_gridCreated && m_grid->IsBound()) {
        m_grid->Refresh();
        FollowRecordset();
    }
}

// ---- Columns ---------------------------------------------------------------------------------

void CDBView::VisibleColumns(int& first, int& last) const
{
    // Both stay -1 when no data column is visible, and both are the same column when just one is.
    // With 6 columns of which 2 and 5 are hidden, the result is first 3 and last 4.
    first = last = -1;
    if (!m_gridCreated)
        return;
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        if (!m_grid->GetColHidden(col)) {
            if (first < 0)
                first = col;
            last = col;
        }
    }
}

void CDBView::MapColumnsToFields()
{
    if (!IsRecordsetOpen())
        return;
    CDBCtl* ctl = GetDBDocument()->GetCtl();
    const int fields = ctl->GetFieldCount();
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        const QString title = m_grid->GetTextMatrix(0, col);
        // Hidden or left-out fields can only push a column's field to the right, so the search
        // begins at col - 2. If field 1 has no column, column 3 starts at field 1 and settles on
        // field 2. Starting there also keeps a repeated title from matching a field further left
        // than the column could show. A title without a match leaves the column's data as it was.
        for (int field = col - 2; field < fields; ++field) {
            if (ctl->GetFieldName(field) == title) {
                m_grid->SetColData(col, field);
                break;
            }
        }
    }
}

int CDBView::GetCurrentFieldIndex() const
{
    if (!m_gridCreated)
        return -1;
    const int col = m_grid->GetCol();
    // The mark and row-number columns have no field, and a hidden column does not count as
    // current; callers get -1 for these and for a missing grid.
    if (col <= 1 || col >= m_grid->GetCols() || m_grid->GetColHidden(col))
        return -1;
    return m_grid->GetColData(col);
}

void CDBView::SelectFieldColumn(int fieldIndex)
{
    if (!m_gridCreated)
        return;
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        if (m_grid->GetColData(col) == fieldIndex) {
            m_grid->SetCol(col);
            return;
        }
    }
}

BOOL CDBView::SelectColumnByTitle(const QString& title)
{
    if (!m_gridCreated)
        return FALSE;
    int found = -1;
    // There is no early exit, so among columns with the same title the last one wins. Nothing is
    // selected when the title is not found.
    for (int col = 1; col < m_grid->GetCols(); ++col) {
        if (m_grid->GetTextMatrix(0, col) == title)
            found = col;
    }
    if (found < 0)
        return FALSE;
    m_grid->SetCol(found);
    return TRUE;
}

void CDBView::AutoSizeColumns()
{
    const int cols = m_grid->GetCols();
    if (cols > 2) {
        // Only the data columns are fitted to their content. The mark column has a fixed width,
        // and the row-number column goes by the largest row number.
        m_grid->AutoSize(2, cols - 1);
        m_grid->SetColWidths(0, {kMarkWidth, RowNumberWidth()});
    } else {
        m_grid->SetColWidth(0, kMarkWidth);
    }
}

int CDBView::RowNumberWidth() const
{
    return std::max(kRowNumberWidth, m_grid->RowNumberFit());
}

void CDBView::RestoreColumnWidths()
{
    if (!m_gridCreated)
        return;
    const int cols = m_grid->GetCols();
    // Saved widths count only for an open recordset with automatic width turned off in the user's
    // profile; otherwise the columns are fitted to their content.
    if (!IsRecordsetOpen() || GetUserProfile().LabelListAutoWidth != 0) {
        AutoSizeColumns();
        return;
    }
    std::vector<int32_t> widths;
    if (!GetColumnWidths(widths))
        return;
    // An empty value holds no item: every column keeps its width.
    const QString saved = LxProfile::Instance().GetProfileString(kLayoutSettings, kCellWidths);
    const QStringList items = saved.isEmpty() ? QStringList() : saved.split(QLatin1Char(','));
    // The saved list starts at column 1, so item k belongs to column k + 1: "600,1500,2000" gives
    // columns 1, 2 and 3 those widths. Extra items are dropped, columns without an item keep the
    // width just read from the grid, and an item that is no number becomes 0.
    for (int k = 0; k < items.size() && k + 1 < cols; ++k)
        widths[size_t(k) + 1] = items[k].trimmed().toInt();
    // A width kept for a smaller book would cut the row numbers.
    if (widths.size() > 1)
        widths[1] = std::max(widths[1], m_grid->RowNumberFit());
    ApplyColumnWidths(widths);
}

BOOL CDBView::GetColumnWidths(std::vector<int32_t>& widths)
{
    widths.clear();
    if (!m_gridCreated || m_grid->GetCols() <= 1)
        return FALSE;
    widths.resize(size_t(m_grid->GetCols()));
    // Indexes equal grid columns. Column 0 gets its fixed width here rather than the one on
    // screen, so a resized mark column never finds its way into the settings.
    widths[0] = kMarkWidth;
    for (int col = 1; col < m_grid->GetCols(); ++col)
        widths[size_t(col)] = m_grid->GetColWidth(col);
    return TRUE;
}

BOOL CDBView::ApplyColumnWidths(const std::vector<int32_t>& widths)
{
    if (!m_gridCreated)
        return FALSE;
    const int count = std::min(int(widths.size()), m_grid->GetCols());
    // Holds at least one element even for an empty list, and element 0 is the fixed mark width
    // whatever the caller passed. Columns beyond the shorter of list and grid are not touched.
    std::vector<int> applied(size_t(std::max(count, 1)), kMarkWidth);
    for (int col = 1; col < count; ++col)
        applied[size_t(col)] = widths[size_t(col)];
    m_grid->SetColWidths(0, applied);
    return TRUE;
}

void CDBView::SaveColumnWidths()
{
    std::vector<int32_t> widths;
    if (!GetColumnWidths(widths))
        return;
    QStringList items;
    // Column 0 is left out, which is the offset of one that RestoreColumnWidths reckons with.
    for (size_t col = 1; col < widths.size(); ++col)
        items << QString::number(widths[col]);
    LxProfile::Instance().WriteProfileString(kLayoutSettings, kCellWidths, items.join(QLatin1Char(',')));
}

void CDBView::ScrollColumnIntoView(int col)
{
    // With the title row current or no row at all, row 1 is used, so that scrolling to a column
    // does not aim at the titles.
    m_grid->ShowCell(std::max(m_grid->GetRow(), 1), col);
}

// ---- Grid events ----------------------------------------------------------------------------

COLORREF CDBView::RowNumberColour() const
{
    CDBDoc* doc = GetDBDocument();
    // Row numbers in the highlight colour tell the user that a filter is hiding records.
    return GetSysColor(doc && !doc->GetFilter().isEmpty() ? COLOR_HIGHLIGHT : COLOR_BTNTEXT);
}

void CDBView::OnGridDataLoaded()
{
    if (!m_initialUpdateDone)
        return;
    // The field indexes come first: GetCurrentFieldIndex and SelectFieldColumn read the column
    // data set here.
    MapColumnsToFields();
    FormatColumns();
    const int row = m_grid->GetRow();
    if (row < 1)
        return;
    m_grid->SetRedraw(0);
    if (m_grid->GetCol() >= 0)
        m_grid->ShowCell(row, m_grid->GetCol());
    if (m_grid->GetCols() >= 2)
        m_grid->SetColWidth(1, RowNumberWidth());
    m_grid->SetColWidth(0, kMarkWidth);
    m_grid->SetRedraw(1);
}

void CDBView::HighlightCurrentRow()
{
    if (!m_gridCreated)
        return;
    const int row = m_grid->GetRow();
    if (row < 1)
        return;
    const int col = m_grid->GetCol();
    if (col < 2)
        return;
    const COLORREF fore = m_grid->GetCellForeColor(row, col);
    const COLORREF back = m_grid->GetCellBackColor(row, col);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    if (fore != highlightText)
        m_grid->SetCellForeColor(row, col, row, col, highlightText);
    if (back != highlight)
        m_grid->SetCellBackColor(row, col, row, col, highlight);
    // The cell's colours are remembered only when the highlight reaches a new cell. A second call
    // for the same cell reads the highlight colours set by the first; saving those would make
    // OnGridLeaveCell paint the cell highlighted for good.
    if (row != m_lastHighlightRow || col != m_lastHighlightCol) {
        m_savedForeColour = fore;
        m_savedBackColour = back;
        m_lastHighlightRow = row;
        m_lastHighlightCol = col;
    }
    m_grid->viewport()->update();
}

void CDBView::OnGridLeaveCell()
{
    const int row = m_grid->GetRow();
    const int col = m_grid->GetCol();
    // Only the cell that was highlighted has colours to give back; another cell keeps its own.
    if (col > 1 && row > 0 && row == m_lastHighlightRow && col == m_lastHighlightCol) {
        m_grid->SetCellForeColor(row, col, row, col, m_savedForeColour);
        m_grid->SetCellBackColor(row, col, row, col, m_savedBackColour);
        m_lastHighlightRow = m_lastHighlightCol = -1;
    }
    // The row number gets its colour again on every leave, also when the cell itself was not the
    // highlighted one.
    if (row > 0)
        m_grid->SetCellForeColor(row, 1, row, 1, RowNumberColour());
}

void CDBView::OnGridRecordTip(int row)
{
    if (!IsRecordsetOpen())
        return;
    // The row is capped at the record count, so row 12 of a 10-record set reads 10/10 after the
    // label.
    const int count = GetDBDocument()->GetCtl()->GetRecordCount();
    m_grid->SetScrollTipText(
        QStringLiteral("%1:%2/%3").arg(LxResources::LoadString(kRecordString)).arg(std::min(row, count)).arg(count));
}

void CDBView::OnGridBeforeMouseDown(int button, int, int, int, BOOL&)
{
    if (button != 1)
        return;
    // A press in a data column or on the titles selects cells; one in the first two columns of a
    // record row selects whole rows. ChosenRows and DeleteKey later read this mode to tell the two
    // apart.
    const int mode = m_grid->GetMouseCol() > 1 || m_grid->GetMouseRow() <= 0 ? CVSFlexGrid::flexSelectionFree
                                                                             : CVSFlexGrid::flexSelectionListBox;
    if (mode != m_grid->GetSelectionMode())
        m_grid->SetSelectionMode(mode);
}

void CDBView::RefuseCornerAction(int row, int col, BOOL& cancel)
{
    // Sets cancel in both cases: TRUE for the corner cell, where title row and mark column meet,
    // and FALSE for any other cell.
    cancel = row <= 0 && col <= 0;
}

void CDBView::OnGridMouseDown(int button, int, int, int)
{
    // Only a left press in the mark column of a record row toggles a mark; the title row and the
    // other columns are left alone.
    if (button != 1 || m_grid->GetMouseCol() != 0 || m_grid->GetMouseRow() <= 0)
        return;
    // A row never set counts as not marked, so the first click marks it.
    const int row = m_grid->GetMouseRow();
    SetRowMark(row, !IsRowMarked(row));
}

// ---- Keys -----------------------------------------------------------------------------------

void CDBView::CellSelection()
{
    if (m_grid->GetSelectionMode() != CVSFlexGrid::flexSelectionFree)
        m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
}

void CDBView::MoveRecord(BOOL previous)
{
    // Needs an open recordset, which TabKey, EnterKey and the arrow keys check before calling. The
    // grid's row is never moved directly; it takes the position the recordset ended up at, so a
    // move that fails leaves both together.
    CDBCtl* ctl = GetDBDocument()->GetCtl();
    if (previous)
        ctl->MovePrevious();
    else
        ctl->MoveNext();
    FollowRecordset();
}

void CDBView::TabKey(BOOL back)
{
    int first = -1;
    int last = -1;
    VisibleColumns(first, last);
    if (first < 0 || !IsRecordsetOpen())
        return;
    CellSelection();
    CDBCtl* ctl = GetDBDocument()->GetCtl();
    const int col = m_grid->GetCol();
    const int position = ctl->GetPosition();
    // With visible columns 2 to 4 and 10 records, Tab in column 4 of record 5 goes to column 2 of
    // record 6, and Shift+Tab in column 2 of record 6 goes back to column 4 of record 5. At the
    // outer ends, column 4 of record 10 or column 2 of record 1, StepColumn finds no further
    // column and the cell stays.
    if (back && col <= first && position >= 2) {
        m_grid->SetCol(last);
        ScrollColumnIntoView(last);
        MoveRecord(TRUE);
    } else if (!back && col >= last && position < ctl->GetRecordCount()) {
        m_grid->SetCol(first);
        ScrollColumnIntoView(first);
        MoveRecord(FALSE);
    } else {
        StepColumn(back);
    }
}

void CDBView::StepColumn(BOOL left)
{
    const int col = m_grid->GetCol();
    if (left) {
        // Hidden columns are stepped over, and the mark and row-number columns are never reached.
        // Without a visible column on that side nothing changes.
        for (int c = col - 1; c >= 2; --c) {
            if (!m_grid->GetColHidden(c)) {
                m_grid->SetCol(c);
                ScrollColumnIntoView(c);
                return;
            }
        }
    } else {
        for (int c = col + 1; c < m_grid->GetCols(); ++c) {
            if (!m_grid->GetColHidden(c)) {
                m_grid->SetCol(c);
                ScrollColumnIntoView(c);
                return;
            }
        }
    }
}

void CDBView::EnterKey(int shift)
{
    // In an editable grid Enter is not used to change records.
    if (m_editable || !IsRecordsetOpen())
        return;
    CellSelection();
    const int row = m_grid->GetRow();
    if (shift & 1) {
        if (row > 1)
            MoveRecord(TRUE);
    } else if (row < m_grid->GetRows() - 1) {
        MoveRecord(FALSE);
    }
}

void CDBView::DeleteKey()
{
    if (!IsRecordsetOpen() || GetDBDocument()->GetCtl()->IsReadOnly() || m_grid->GetRows() <= 1)
        return;
    // A selection of whole rows, or of every column from 2 to the last, means the records
    // themselves, and the delete command goes through the frame like a menu choice. Anything
    // narrower only has its cells cleared.
    if (m_grid->GetSelectionMode() == CVSFlexGrid::flexSelectionListBox ||
        (m_grid->GetCol() == 2 && m_grid->GetColSel() == m_grid->GetCols() - 1)) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, CnCmd::DeleteRecord, 0);
    } else {
        ClearSelection();
    }
}

void CDBView::OnKeyDown(UINT key, UINT, UINT)
{
    if (!m_gridCreated)
        return;
    int first = -1;
    int last = -1;
    VisibleColumns(first, last);
    const BOOL shift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    // These keys arrive at the view itself rather than at the grid, so the arrows have to move the
    // cell here. Left and Right stay within the visible columns, Up and Down within the record
    // rows.
    switch (int(key)) {
    case VK_TAB:
        TabKey(shift);
        break;
    case VK_RETURN:
        EnterKey(shift ? 1 : 0);
        break;
    case VK_LEFT:
        CellSelection();
        if (first >= 0 && m_grid->GetCol() > first)
            StepColumn(TRUE);
        break;
    case VK_RIGHT:
        CellSelection();
        if (last >= 0 && m_grid->GetCol() < last)
            StepColumn(FALSE);
        break;
    case VK_UP:
        CellSelection();
        if (IsRecordsetOpen() && m_grid->GetRow() > 1)
            MoveRecord(TRUE);
        break;
    case VK_DOWN:
        CellSelection();
        if (IsRecordsetOpen() && m_grid->GetRow() < m_grid->GetRows() - 1)
            MoveRecord(FALSE);
        break;
    case VK_DELETE:
        DeleteKey();
        break;
    case VK_F3:
        CellSelection();
        if (shift)
            FindPrevious();
        else
            FindNext();
        break;
    default:
        break;
    }
}

void CDBView::OnGridKeyDown(int& keyCode, int shift)
{
    if (!m_gridCreated)
        return;
    switch (keyCode) {
    case VK_TAB:
        // The view's table decides where Tab goes: to the next record after the last
        // visible column, never round from the last record to the first.
        TabKey(shift & 1);
        // Setting the code to 0 tells the grid that the key is used up; otherwise it would act on
        // it a second time. The arrow keys below keep their code, so the grid makes those moves
        // itself.
        keyCode = 0;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        CellSelection();
        break;
    case VK_RETURN:
        EnterKey(shift);
        keyCode = 0;
        break;
    case VK_DELETE:
        DeleteKey();
        keyCode = 0;
        break;
    case VK_F3:
        CellSelection();
        if (shift & 1)
            FindPrevious();
        else
            FindNext();
        keyCode = 0;
        break;
    default:
        break;
    }
}

void CDBView::keyPressEvent(QKeyEvent* event)
{
    MSG msg;
    // Once translated to a key-down message, the key is accepted even if OnKeyDown has no case for
    // it. Everything else goes on to Qt's own handling.
    if (CWnd::TranslateEvent(this, event, &msg) && msg.message == WM_KEYDOWN) {
        OnKeyDown(UINT(msg.wParam), 1, 0);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CDBView::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->globalPos();
    OnContextMenu(this, LxPoint(at.x(), at.y()));
    event->accept();
}

void CDBView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_gridCreated) {
        m_grid->setGeometry(0, 0, event->size().width(), event->size().height());
        m_grid->show();
    }
}

// ---- Marks ----------------------------------------------------------------------------------

BOOL CDBView::IsRowMarked(int gridRow)
{
    return m_gridCreated && m_grid->GetCellChecked(gridRow) == CVSFlexGrid::flexChecked;
}

void CDBView::SetRowMark(int gridRow, BOOL on)
{
    if (m_gridCreated)
        m_grid->SetCellChecked(gridRow, gridRow, on ? CVSFlexGrid::flexChecked : CVSFlexGrid::flexUnchecked);
}

int CDBView::GetRows()
{
    // Without a grid the answer is 1, the same as for a grid with only its title row, so callers
    // can take rows - 1 as the number of records.
    return m_gridCreated ? m_grid->GetRows() : 1;
}

std::vector<int> CDBView::ChosenRows() const
{
    // In the row selection mode the grid knows the chosen rows itself. The rest of the method is
    // for free cell selection, whose mode value is 0.
    if (m_grid->GetSelectionMode() > 0)
        return m_grid->GetSelectedRows();
    std::vector<int> rows;
    const int count = m_grid->GetRows();
    int first = -1;
    int last = -1;
    VisibleColumns(first, last);
    const int col = m_grid->GetCol();
    const int colSel = m_grid->GetColSel();
    int row1 = m_grid->GetRow();
    int row2 = row1;
    // A cell range counts as several rows only if it spans all visible columns. With visible
    // columns 2 to 6 the span must be 4 and start or end at column 2; a range from column 2 to 5
    // yields just the current row.
    if (std::abs(col - colSel) >= last - first && (col == first || colSel == first))
        row2 = m_grid->GetRowSel();
    if (row1 > row2)
        std::swap(row1, row2);
    // Starts at row 1 at the earliest, so a range dragged up into the titles does not mark the
    // title row. The result may be empty.
    for (int row = std::max(row1, 1); row <= row2 && row < count; ++row)
        rows.push_back(row);
    return rows;
}

void CDBView::OnMarkOn()
{
    if (m_gridCreated) {
        for (int row : ChosenRows())
            SetRowMark(row, TRUE);
    }
}

void CDBView::OnMarkOff()
{
    if (m_gridCreated) {
        for (int row : ChosenRows())
            SetRowMark(row, FALSE);
    }
}

void CDBView::OnMarkInvert()
{
    if (m_gridCreated) {
        for (int row : ChosenRows())
            SetRowMark(row, !IsRowMarked(row));
    }
}

void CDBView::OnMarkAllOn()
{
    if (m_gridCreated && m_grid->GetRows() > 1)
        m_grid->SetCellChecked(1, m_grid->GetRows() - 1, CVSFlexGrid::flexChecked);
}

void CDBView::OnMarkAllOff()
{
    if (m_gridCreated && m_grid->GetRows() > 1)
        m_grid->SetCellChecked(1, m_grid->GetRows() - 1, CVSFlexGrid::flexUnchecked);
}

void CDBView::OnUpdateHasRows(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gridCreated && m_grid->GetRows() > 1);
}

void CDBView::SaveMarks()
{
    if (m_gridCreated)
        m_grid->GetMarks().Save();
}

void CDBView::RestoreMarks()
{
    if (m_gridCreated) {
        m_grid->GetMarks().Restore();
        // Restoring changes the marks behind the model's back, so the model is told which rows to
        // show anew. With titles alone there is no range to report.
        if (m_grid->GetRows() > 1)
            m_grid->GetModel()->MarksChanged(1, m_grid->GetRows() - 1);
    }
}

// ---- Commands -------------------------------------------------------------------------------

void CDBView::OnUpdateHasRecords(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsRecordsetOpen() && GetDBDocument()->GetCtl()->GetRecordCount() > 0);
}

void CDBView::OnUpdateHasRecords2(CCmdUI* pCmdUI)
{
    OnUpdateHasRecords(pCmdUI);
}

void CDBView::OnUpdateNewRecord(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_editDelegate || !m_editDelegate->IsEditing());
}

void CDBView::OnUpdateUndo(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && !doc->GetUndoRow().IsEmpty());
}

void CDBView::OnEditUndo()
{
    CDBDoc* doc = GetDBDocument();
    if (!doc)
        return;
    // The name is read before Undo, so the test below does not depend on what Undo leaves in the
    // document.
    const QString field = doc->GetUndoFieldName();
    doc->Undo();
    // The grid reads the restored value again and keeps the column the undo chose.
    if (!field.isEmpty())
        RefreshRows();
}

void CDBView::OnUpdateRecordNav(CCmdUI* pCmdUI)
{
    if (CDBDoc* doc = GetDBDocument())
        doc->OnUpdateRecordNav(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

void CDBView::OnRecordNav(UINT id)
{
    if (CDBDoc* doc = GetDBDocument()) {
        doc->OnRecordNav(id);
        // The document moves only the recordset; the grid has to be brought to the new position
        // here.
        FollowRecordset();
    }
}

void CDBView::OnShowInContacts()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_COMMAND, CnCmd::ShowInContactsFrame, 0);
}

void CDBView::OnUpdateRecordsetOpen(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsRecordsetOpen());
}

void CDBView::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CDBView::OnDestroy()
{
    DetachGrid();
}

int CDBView::OnCreate()
{
    // The grid is made by the first binding, not here.
    return 0;
}

// ---- Find, sort and filter ------------------------------------------------------------------

void CDBView::NotifyFrame()
{
    CDBDoc* doc = GetDBDocument();
    // Sent, not posted: the frame has dealt with the change by the time this returns. Callers
    // therefore bind the grid first.
    if (CFrameWnd* frame = GetParentFrame(); frame && doc)
        frame->SendMessage(CnMsg::DataChanged, 0, doc->GetHandle());
}

void CDBView::FindDialog()
{
    if (!m_gridCreated || !m_find || !IsRecordsetOpen())
        return;
    CDBSearchDlg dlg(m_find.get(), this);
    // The dialog paints the searched range while the current cell carries the highlight. These two
    // saved colours are what OnGridLeaveCell gives back, so they have to change with the range, or
    // the cell would return to its colour from before the painting.
    dlg.m_setCurrentRowColours = [this](COLORREF back, COLORREF fore) {
        m_savedBackColour = back;
        m_savedForeColour = fore;
    };
    dlg.m_isActiveView = [this] {
        CFrameWnd* frame = GetParentFrame();
        return frame && frame->GetActiveView() == this;
    };
    dlg.DoModal();
}

void CDBView::FindNext()
{
    if (m_find)
        m_find->FindNext(this);
}

void CDBView::FindPrevious()
{
    if (m_find)
        m_find->FindPrevious(this);
}

void CDBView::SortAscending()
{
    SortByCurrentColumn(FALSE);
}

void CDBView::SortDescending()
{
    SortByCurrentColumn(TRUE);
}

void CDBView::SortByCurrentColumn(BOOL descending)
{
    if (!m_gridCreated)
        return;
    CWaitCursor wait;
    // Field and column are read before the detach, which cuts the grid down to one column.
    const int field = GetCurrentFieldIndex();
    if (field < 0)
        return;
    const int col = m_grid->GetCol();
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc->GetCtl();
    // The record stays current across the sort when its table has an auto-increment key.
    QString keyName;
    // Stays 0 when the table has no auto-increment field or its value cannot be read; 0 then means
    // that there is no record to return to.
    int64_t key = 0;
    const int keyField = doc->FindAutoIncrementField(doc->GetTable());
    if (keyField >= 0) {
        keyName = ctl->GetFieldName(keyField);
        LxVariant value;
        if (ctl->GetFieldValue(keyField, 0, value, FALSE))
            key = value.ToInt64().value_or(0);
    }
    DetachGrid();
    doc->SortByColumn(field, descending);
    if (IsRecordsetOpen())
        BindGrid();
    // The bind may have failed or been skipped, in which case the grid has no data column to
    // return to.
    if (m_grid->GetCols() > 2) {
        m_grid->SetCol(col);
        ScrollColumnIntoView(col);
    }
    if (IsRecordsetOpen()) {
        // FindByKey takes an int, so a key such as 3,000,000,000 is not cut down to a wrong
        // number; the first record becomes current instead.
        if (key > 0 && key <= INT32_MAX)
            ctl->FindByKey(keyName, int(key));
        else
            ctl->MoveFirst();
        FollowRecordset();
    }
    NotifyFrame();
    // The label preview shows the row the grid has current now.
    doc->PostUpdate();
}

void CDBView::SortDialog()
{
    if (!m_gridCreated)
        return;
    CDBDoc* doc = GetDBDocument();
    CDBSortDlg dlg(doc, m_grid, this);
    // On Cancel nothing has been detached yet, so the grid stays as it was. On OK the dialog has
    // already written the keys to the document, where ApplySort finds them.
    if (dlg.DoModal() != IDOK)
        return;
    DetachGrid();
    doc->ApplySort();
    if (IsRecordsetOpen())
        BindGrid();
    if (m_grid->GetCols() > 2)
        m_grid->SetCol(2);
    NotifyFrame();
    // The rows moved under the grid's current row: the label preview reads it anew.
    doc->PostUpdate();
}

void CDBView::FilterDialog()
{
    CDBDoc* doc = GetDBDocument();
    if (!doc)
        return;
    CDBAutoFilterDlg dlg(doc, m_grid, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The field name goes into brackets so that names with spaces work: for field Home Town and
    // condition ='Oslo' the filter becomes ([Home Town]='Oslo').
    doc->SetFilter(QStringLiteral("([") + dlg.GetFieldName() + QStringLiteral("]") + dlg.GetCondition() +
                   QStringLiteral(")"));
    DetachGrid();
    doc->Requery();
    // If the requery leaves no open recordset, the grid stays detached and the frame is not
    // notified.
    if (IsRecordsetOpen()) {
        BindGrid();
        NotifyFrame();
    }
    // The label preview shows the filtered list's current row, as Cancel Filtering does.
    doc->PostUpdate();
}

void CDBView::CancelFilter()
{
    CDBDoc* doc = GetDBDocument();
    if (!doc)
        return;
    doc->SetFilter(QString());
    // The filter settings kept in the document are emptied along with the filter, so they do not
    // outlive it.
    for (auto& settings : doc->m_filterSettings)
        settings = {};
    DetachGrid();
    doc->Requery();
    if (IsRecordsetOpen()) {
        BindGrid();
        NotifyFrame();
    }
    doc->PostUpdate();
}

void CDBView::OnUpdateFilterSettings(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && doc->GetSourceKind() == 0);
}

void CDBView::OnToggleFilter()
{
    const CDBDoc* doc = GetDBDocument();
    if (doc && !doc->GetFilter().isEmpty())
        CancelFilter();
    else
        FilterDialog();
}

void CDBView::OnUpdateCancelFilter(CCmdUI* pCmdUI)
{
    CDBDoc* doc = GetDBDocument();
    pCmdUI->Enable(doc && !doc->GetFilter().isEmpty());
}

// ---- Records and the clipboard ----------------------------------------------------------------

BOOL CDBView::IsEditing() const
{
    return m_editDelegate && m_editDelegate->IsEditing();
}

void CDBView::AddNewRecord()
{
    if (!m_gridCreated || IsEditing())
        return;
    CDBGridEdit::AddNewRecord(GetDBDocument(), m_grid, this);
    RefreshRows();
}

void CDBView::DeleteRecord()
{
    if (!m_gridCreated)
        return;
    // Painting stays off until RefreshRows has read the remaining rows and set the current one, so
    // no half-updated state is shown. The callback lets the record deletion come back to the view
    // for the selected rows.
    SetRedraw(0);
    CDBGridEdit::DeleteRecord(GetDBDocument(), m_grid, this, [this] { return DeleteSelectedRows(FALSE); });
    RefreshRows();
    SetRedraw(1);
}

BOOL CDBView::DeleteSelectedRows(BOOL rangeOnly)
{
    return m_gridCreated && CDBGridEdit::DeleteSelectedRows(GetDBDocument(), m_grid, rangeOnly);
}

void CDBView::ClearSelection()
{
    if (m_gridCreated)
        CDBGridEdit::ClearSelection(GetDBDocument(), m_grid);
}

void CDBView::OnEditSelectAll()
{
    if (m_gridCreated)
        CDBGridEdit::SelectAll(m_grid);
}

void CDBView::Cut()
{
    if (m_gridCreated)
        CDBGridEdit::Cut(GetDBDocument(), m_grid);
}

void CDBView::OnUpdateCut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gridCreated && CDBGridEdit::CanCut(GetDBDocument(), m_grid, IsEditing()));
}

void CDBView::Paste()
{
    if (m_gridCreated)
        CDBGridEdit::Paste(GetDBDocument(), m_grid);
}

void CDBView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gridCreated && CDBGridEdit::CanPaste(GetDBDocument(), m_grid, IsEditing()));
}

void CDBView::Copy()
{
    if (m_gridCreated)
        CDBGridClipboard::Copy(m_grid);
}

void CDBView::OnUpdateCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gridCreated && !IsEditing() && m_grid->GetRows() > 1);
}

void CDBView::OnGridBeforeEdit(int row, int col, BOOL& cancel)
{
    // BeforeEdit returns TRUE to refuse the edit. Without a delegate every edit is refused.
    cancel = !m_editDelegate || m_editDelegate->BeforeEdit(row, col);
}

void CDBView::OnGridStartDrag()
{
    // Only a drag that starts on a column title, right of the mark column, carries merge fields.
    if (!m_gridCreated || m_grid->GetMouseRow() != 0 || m_grid->GetMouseCol() < 1)
        return;
    int first = m_grid->GetMouseCol();
    int last = first;
    // With records present the whole selected span is dragged, whichever way it was selected:
    // current column 5 and selection end 3 give columns 3 to 5. A grid with titles alone offers
    // just the column under the mouse.
    if (m_grid->GetRows() > 1) {
        first = std::min(m_grid->GetCol(), m_grid->GetColSel());
        last = std::max(m_grid->GetCol(), m_grid->GetColSel());
    }
    QMimeData* data = PutMergeFields(first, last);
    if (!data)
        return;
    // The drag owns the data and goes when it ends.
    auto* drag = new QDrag(m_grid);
    drag->setMimeData(data);
    // Blocks until the drop or its cancellation, so the drag object is still needed up to the next
    // line.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    drag->deleteLater();
}

QMimeData* CDBView::PutMergeFields(int firstCol, int lastCol)
{
    return m_gridCreated ? CDBGridClipboard::MergeFields(GetDBDocument(), m_grid, firstCol, lastCol) : nullptr;
}

BOOL CDBView::OnGridDragDrop(const QMimeData* data)
{
    return CDBGridClipboard::DropFiles(data, GetParentFrame());
}

void CDBView::OnGridError(int error)
{
    CDBGridEditDelegate::ReportGridError(error, this);
}

void CDBView::PrintGrid(const QString& title, int option)
{
    if (m_gridCreated)
        m_grid->PrintGrid(title.isEmpty() ? QStringLiteral("Lumarix Database") : title, option);
}

void CDBView::FormatColumns()
{
    if (!m_gridCreated)
        return;
    // "$" is the grid's locale-dependent currency sign, not a dollar.
    QString format = QStringLiteral("$,###");
    // Two currency digits give "$,###.##"; a currency without decimals keeps "$,###" and gets no
    // trailing point.
    if (const int digits = LxLocale::CurrencyDigits(QLocale()); digits > 0)
        format += QLatin1Char('.') + QString(digits, QLatin1Char('#'));
    for (int c = 2; c < m_grid->GetCols(); ++c) {
        if (m_grid->GetColDataType(c) == adCurrency)
            m_grid->SetColFormat(c, format);
    }
}

namespace {

void FillContextMenu(QMenu* menu, const std::vector<LxMenuTemplate::Item>& items, CCmdTarget* target,
                     const std::vector<UINT>& leaveOut)
{
    for (const LxMenuTemplate::Item& item : items) {
        if (item.IsPopup()) {
            // A submenu is filled by the same function, so the ids to leave out apply at every
            // depth.
            FillContextMenu(menu->addMenu(item.text), item.items, target, leaveOut);
        } else if (item.IsSeparator() || item.id == 0) {
            // An entry without a command id has nothing to run and becomes a separator too.
            menu->addSeparator();
        } else if (std::find(leaveOut.begin(), leaveOut.end(), item.id) == leaveOut.end()) {
            menu->addAction(LxCommandRegistry::MenuCommand(menu, item.id, item.text, target));
        }
    }
    // Each level connects its own menu, since a submenu is opened, and its commands enabled or
    // disabled, on its own. The target is held as a plain pointer and must outlive the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] { UpdatePopupMenuUI(target, menu, TRUE); });
}

}  // namespace

std::unique_ptr<QMenu> CDBView::LoadContextMenu(CCmdTarget* target, QWidget* parent, const std::vector<UINT>& leaveOut)
{
    LxMenuTemplate resource;
    // Null without a target, when the menu resource cannot be loaded, or when it has no first
    // popup; callers have to test for it.
    if (!target || !LxResources::LoadMenu(kShortcutMenu, resource) || !resource.Popup(0))
        return nullptr;
    // The menu is owned by the returned pointer but is also a Qt child of the parent. It has to be
    // released before the parent is destroyed, or it would be deleted twice.
    auto menu = std::make_unique<QMenu>(parent);
    FillContextMenu(menu.get(), resource.Popup(0)->items, target, leaveOut);
    return menu;
}

std::unique_ptr<QMenu> CDBView::CreateContextMenu()
{
    CCmdTarget* target = GetParentFrame();
    // Commands go to the frame so that they take the same route as those of the main menu; without
    // a frame the view handles them itself.
    return LoadContextMenu(target ? target : this, this);
}

void CDBView::OnContextMenu(CWnd*, const LxPoint& point)
{
    if (std::unique_ptr<QMenu> menu = CreateContextMenu())
        menu->exec(QPoint(point.x, point.y));
}
