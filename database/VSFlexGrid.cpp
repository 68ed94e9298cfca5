/*
 * Shows one grid as two table views over a single model and selection model: the grid itself
 * paints the scrolling columns, and m_fixed lies over its left side with the fixed ones. Grid row
 * r is model row r - 1, row 0 being the header; columns count alike in both. A new current cell
 * passes through SelectionModel, which tells the view, moves the bound recordset and tells the
 * view again. Widths in twips, hidden flags and column data sit in parallel arrays:
 * FitColumnArrays must match them to the model before ApplyColumns hands them to both headers.
 */
#include "database/VSFlexGrid.h"

#include "database/DBCtl.h"
#include "platform/LxControlId.h"
#include "platform/LxMath.h"
#include "platform/LxProfile.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/framework/LxWindowMessages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CVSFlexGrid, CWnd)

BOOL LoadGridFont(LOGFONTW& font)
{
    const LxProfile& profile = LxProfile::Instance();
    const QString section = QStringLiteral("Database\\Font");
    font = LOGFONTW();
    QString face = profile.GetProfileString(section, QStringLiteral("Name"));
    if (face.isEmpty()) {
        face = QApplication::font().family();
        font.lfCharSet = DEFAULT_CHARSET;
    } else {
        font.lfCharSet = BYTE(profile.GetProfileInt(section, QStringLiteral("CharSet"), 0));
    }
    // The structure was zeroed above, so cutting the name to LF_FACESIZE - 1 units leaves a
    // terminating zero after the copied ones.
    face.truncate(LF_FACESIZE - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(face.utf16()), face.size(), font.lfFaceName);
    font.lfWidth = profile.GetProfileInt(section, QStringLiteral("Width"), 0);
    font.lfWeight = profile.GetProfileInt(section, QStringLiteral("Weight"), 400);
    font.lfItalic = BYTE(profile.GetProfileInt(section, QStringLiteral("Italic"), 0));
    font.lfStrikeOut = BYTE(profile.GetProfileInt(section, QStringLiteral("StrikeOut"), 0));
    font.lfUnderline = BYTE(profile.GetProfileInt(section, QStringLiteral("Underline"), 0));
    // The height holds points here, not device units: SetGridFont passes a positive one straight
    // to the point size.
    font.lfHeight = profile.GetProfileInt(section, QStringLiteral("Size"), 9);
    return TRUE;
}

namespace {

int ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int ShiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// The runs of rows that ranges narrower than the grid cover together from its first column to
// its last (cells chosen one block at a time). Rows change only at the ranges' edges: each
// band between two edges is covered or not as a whole.
void AddCoveredRuns(const std::vector<QItemSelectionRange>& narrow, int cols, std::vector<std::pair<int, int>>& runs)
{
    std::vector<int> edges;
    for (const QItemSelectionRange& range : narrow) {
        edges.push_back(range.top());
        // An edge is the first row past a range, so two neighbouring edges e and f bound the band
        // e to f - 1. With three columns, rows 0 to 4 over columns 0-1 and rows 2 to 6 over column
        // 2 give the edges 0, 2, 5 and 7; of the bands 0-1, 2-4 and 5-6 only 2-4 is covered from
        // column 0 to column 2 and becomes a run.
        edges.push_back(range.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        spans.clear();
        for (const QItemSelectionRange& range : narrow) {
            if (range.top() <= edges[i] && range.bottom() >= edges[i + 1] - 1)
                spans.emplace_back(range.left(), range.right());
        }
        std::sort(spans.begin(), spans.end());
        int reach = -1;
        for (const auto& [left, right] : spans) {
            // The spans are sorted by their left side, so a start beyond reach + 1 leaves a column
            // that no later span can fill.
            if (left > reach + 1)
                break;
            reach = std::max(reach, right);
        }
        if (reach >= cols - 1)
            runs.emplace_back(edges[i], edges[i + 1] - 1);
    }
}

// The look both views share.
void SetUpView(QTableView* view)
{
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

}  // namespace

// Keeps the space left of the scrolling cells as wide as the fixed columns: the table view
// leaves its vertical header that much room, and the fixed view lies over it.
class CVSFlexGrid::SpaceHeader : public QHeaderView {
public:
    explicit SpaceHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) { setMinimumWidth(0); }
    // The table view reads this hint in its updateGeometries, so width has to be set before that
    // call; the minimum of 0 lets the room vanish when no column is fixed.
    QSize sizeHint() const override { return QSize(width, 1); }
    int width = 0;
};

// The fixed columns, over the same rows and selection as the grid; it never takes the
// focus, so keys always reach the grid.
class CVSFlexGrid::FixedView : public QTableView {
public:
    explicit FixedView(CVSFlexGrid* grid) : QTableView(grid), m_grid(grid)
    {
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalHeader()->hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_grid->PressCells(this, event, [this](QMouseEvent* e) { QTableView::mousePressEvent(e); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        m_grid->DoubleClickCells(this, event);
    }

private:
    CVSFlexGrid* m_grid;
};

// A cell's picture lies over the cell as its text does, each at its own side: the picture
// takes no room from the text, so that the current row's marker leaves its number whole.
class CVSFlexGrid::PictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (!(cell.features & QStyleOptionViewItem::HasDecoration)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Where the style puts the picture beside the text, and the text in the whole cell.
        const QRect pictureRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &cell, widget);
        // The rectangle and the icon have to be taken while the option still has its decoration;
        // once that is removed, the style lays the text out over the whole cell.
        const QIcon picture = cell.icon;
        cell.features &= ~QStyleOptionViewItem::HasDecoration;
        cell.icon = QIcon();
        cell.decorationSize = QSize();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        // In the mode and state the style would have drawn it.
        const QIcon::Mode mode = !(cell.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : cell.state & QStyle::State_Selected ? QIcon::Selected
                                                                       : QIcon::Normal;
        picture.paint(painter, pictureRect, cell.decorationAlignment, mode,
                      cell.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
    }
};

// Every change of the current cell passes here, from either view or from the grid's own
// operations: the view hears of it before (the old cell still current) and after.
class CVSFlexGrid::SelectionModel : public QItemSelectionModel {
public:
    SelectionModel(QAbstractItemModel* model, CVSFlexGrid* grid) : QItemSelectionModel(model, grid), m_grid(grid) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        // Setting the same cell again may change the selection but is no move. While m_changing is
        // set, a change made by the leave-cell handler itself goes through without notices, so the
        // handler cannot be entered again from its own move.
        if (index == currentIndex() || m_grid->m_changing) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        m_grid->BeforeCurrentChange();
        QItemSelectionModel::setCurrentIndex(index, command);
        m_grid->AfterCurrentChange();
    }

private:
    CVSFlexGrid* m_grid;
};

CVSFlexGrid::CVSFlexGrid() : QTableView(nullptr), CWnd(this), m_model(new CDBGridModel(this))
{
    m_model->SetMarks(&m_marks);
    m_space = new SpaceHeader(this);
    setVerticalHeader(m_space);
    setModel(m_model);
    m_selection = new SelectionModel(m_model, this);
    setSelectionModel(m_selection);
    m_fixed = new FixedView(this);
    // setModel gives a view a selection model of its own, so the shared one is set after it, here
    // and for the grid above.
    m_fixed->setModel(m_model);
    m_fixed->setSelectionModel(m_selection);
    // The view is the delegate's parent and owner.
    m_fixed->setItemDelegate(new PictureDelegate(m_fixed));  // NOLINT(cppcoreguidelines-owning-memory)
    for (QTableView* view : {static_cast<QTableView*>(this), static_cast<QTableView*>(m_fixed)}) {
        SetUpView(view);
        // Header presses arrive at the header's viewport, not at the table; eventFilter turns them
        // into presses on grid row 0.
        view->horizontalHeader()->viewport()->installEventFilter(this);
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int col, int, int pixels) { ColumnResized(col, pixels); });
    }
    setCornerButtonEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The two connections do not loop, since a scroll bar emits valueChanged only when its value
    // really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // Only a drag of the thumb moves the slider this way.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        if (m_events)
            m_events->OnScrollTip(value + 1);
    });
    SetRowHeights();
    FitColumnArrays(0);
    ApplyColumns();
}

CVSFlexGrid::~CVSFlexGrid()
{
    // The view may be gone already: it hears nothing of the grid's own end.
    m_events = nullptr;
    // The fixed view shares the selection model: it goes first, and its last events find
    // the grid without it.
    horizontalHeader()->viewport()->removeEventFilter(this);
    m_fixed->horizontalHeader()->viewport()->removeEventFilter(this);
    // m_fixed is null before the deletion starts, which is what updateGeometries and eventFilter
    // test when an event still comes in.
    delete std::exchange(m_fixed, nullptr);
}

BOOL CVSFlexGrid::Create(const QString& windowName, const LxRect& rect, CWnd* parent, UINT id)
{
    setParent(parent ? parent->GetWidget() : nullptr);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    setWindowTitle(windowName);
    LxControlId::Set(this, int(id));
    Unbind();
    show();
    return TRUE;
}

QTableView* CVSFlexGrid::GetFixedView() const
{
    return m_fixed;
}

// ---- Binding ------------------------------------------------------------------------------------

BOOL CVSFlexGrid::Bind(CDBCtl* ctl)
{
    // Marks name records of the old source by id, so they must not outlive it.
    m_marks.Clear();
    m_model->Bind(ctl, m_fixedCols);
    m_pendingCol = -1;
    // The leading columns keep their width, hidden flag and data from before, while the field
    // columns start with the defaults, as they may now stand for other fields.
    FitColumnArrays(m_model->Leading());
    ApplyColumns();
    if (!IsBound())
        return FALSE;
    const int rows = GetRows();
    int row = ctl->GetPosition();
    // A recordset without a usable position puts the cursor on the first record. With a header row
    // only, row is 0 and SetCurrent merely remembers the column for later.
    if (row < 1 || row >= rows)
        row = rows > 1 ? 1 : 0;
    SetCurrent(row, std::min(m_model->Leading(), GetCols() - 1));
    if (m_events)
        m_events->OnDataLoaded();
    return TRUE;
}

void CVSFlexGrid::Unbind()
{
    m_marks.Clear();
    m_model->Bind(nullptr, 0);
    m_pendingCol = -1;
    FitColumnArrays(0);
    ApplyColumns();
}

void CVSFlexGrid::Refresh()
{
    if (!IsBound())
        return;
    const int oldRow = GetRow();
    const int oldCol = GetCol();
    const int oldCols = GetCols();
    m_model->Reload();
    // Marks stay as they are while there are no rows to check them against.
    LxRecordset* rs = m_model->BoundCtl()->GetRecordset();
    if (rs && m_model->BoundCtl()->IsRecordsetOpen()) {
        // A mark survives only while its record can still be found by id; a lookup that throws
        // counts as not found and drops the mark.
        m_marks.Retain([rs](int64_t id) {
            try {
                return rs->PositionOf(LxVariant::R8(double(id))) > 0;
            } catch (const LxDbError&) {
                return false;
            }
        });
    }
    FitColumnArrays(oldCols);
    ApplyColumns();
    const int rows = GetRows();
    int row = m_model->BoundCtl()->GetPosition();
    // The old row is cut to the rows left: from row 10 with five records remaining, rows is 6 and
    // the cursor goes to row 5. Without records the result is 0 and SetCurrent makes no cell
    // current.
    if (row < 1 || row >= rows)
        row = std::min(std::max(oldRow, 1), rows - 1);
    SetCurrent(row, oldCol >= 0 && oldCol < GetCols() ? oldCol : std::min(m_model->Leading(), GetCols() - 1));
    if (m_events)
        m_events->OnDataLoaded();
}

// ---- Shape --------------------------------------------------------------------------------------

void CVSFlexGrid::SetRows(int rows)
{
    m_model->SetRows(rows);
}

void CVSFlexGrid::SetCols(int cols)
{
    const int old = GetCols();
    m_model->SetCols(cols);
    FitColumnArrays(old);
    ApplyColumns();
}

void CVSFlexGrid::SetFixedCols(int cols)
{
    m_fixedCols = std::max(0, cols);
    ApplyColumns();
}

void CVSFlexGrid::FitColumnArrays(int keep)
{
    const size_t cols = size_t(std::max(0, GetCols()));
    // keep is the number of columns from the left that hold their values, cut to what exists both
    // before and after. A width of -1 means the header's default size. The column data of a bound
    // grid starts as the field index: with two leading columns, column 2 gets 0, column 5 gets 3
    // and the leading two get negative values.
    keep = std::clamp(keep, 0, int(std::min(cols, m_widths.size())));
    m_widths.resize(cols);
    m_hidden.resize(cols);
    m_colData.resize(cols);
    for (size_t c = size_t(keep); c < cols; ++c) {
        m_widths[c] = -1;
        m_hidden[c] = 0;
        m_colData[c] = IsBound() ? int32_t(c) - m_model->Leading() : 0;
    }
}

// ---- Current cell and selection ---------------------------------------------------------------

int CVSFlexGrid::GetRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

// Without a current cell this is the column remembered by SetCurrent or SetCol, or -1 when that
// lies past the last column; GetRow gives 0 in the same state.
int CVSFlexGrid::GetCol() const
{
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid())
        return current.column();
    return m_pendingCol < GetCols() ? m_pendingCol : -1;
}

void CVSFlexGrid::SetRow(int row)
{
    int col = GetCol();
    // With no column known yet, the cursor starts in the first column that is not fixed, or in the
    // last one when all are fixed.
    if (col < 0)
        col = std::min(m_fixedCols, GetCols() - 1);
    SetCurrent(row, col);
}

void CVSFlexGrid::SetCol(int col)
{
    const int row = GetRow();
    // No row is current, so the column only waits in m_pendingCol, where the next SetRow finds it
    // through GetCol.
    if (row < 1) {
        if (col >= 0 && col < GetCols())
            m_pendingCol = col;
        return;
    }
    SetCurrent(row, col);
}

void CVSFlexGrid::SetCurrent(int row, int col)
{
    if (col < 0 || col >= GetCols())
        return;
    m_pendingCol = col;
    if (row < 1 || row >= GetRows())
        return;
    // Moving the cursor leaves a single selected cell, except where rows are chosen as in a
    // list: that choice stays.
    const auto command = m_selectionMode == flexSelectionListBox ? QItemSelectionModel::NoUpdate
                                                                 : QItemSelectionModel::ClearAndSelect;
    m_selection->setCurrentIndex(m_model->index(row - 1, col), command);
}

void CVSFlexGrid::BeforeCurrentChange()
{
    if (!m_events || !m_selection->currentIndex().isValid())
        return;
    m_changing = true;
    m_events->OnLeaveCell();
    m_changing = false;
}

void CVSFlexGrid::AfterCurrentChange()
{
    const int row = GetRow();
    if (row >= 1)
        m_pendingCol = GetCol();
    // The order counts: the model gets the row, then the recordset moves, and only then is the
    // view told, so its handler finds the recordset on the new row unless that move failed.
    m_model->SetCurrentRow(row);
    if (IsBound() && row >= 1)
        MoveRecordset(row);
    if (m_events)
        m_events->OnRowColChange();
}

void CVSFlexGrid::MoveRecordset(int row)
{
    CDBCtl* ctl = m_model->BoundCtl();
    LxRecordset* rs = ctl->GetRecordset();
    if (!rs || !ctl->IsRecordsetOpen())
        return;
    try {
        // Grid rows and recordset positions both count from 1, so they compare directly. The test
        // also ends the circle with FollowRecordset: when the grid is following a move of the
        // recordset, the positions already agree and no second move starts.
        if (rs->AbsolutePosition() != row)
            rs->SetAbsolutePosition(row);
    } catch (const LxDbError& error) {
        ctl->ReportComError(error);
    }
}

QModelIndex CVSFlexGrid::SelectionCorner() const
{
    const QModelIndex current = m_selection->currentIndex();
    if (!current.isValid())
        return current;
    // The current cell is taken as one corner of the range that holds it, and this gives the
    // opposite one: in model rows 2 to 5 and columns 1 to 3, the current cell (2, 1) gives (5, 3)
    // and (5, 1) gives (2, 3). A current cell outside every range is its own corner.
    for (const QItemSelectionRange& range : m_selection->selection()) {
        if (range.contains(current))
            return m_model->index(current.row() == range.top() ? range.bottom() : range.top(),
                                  current.column() == range.left() ? range.right() : range.left());
    }
    return current;
}

int CVSFlexGrid::GetRowSel() const
{
    const QModelIndex corner = SelectionCorner();
    return corner.isValid() ? corner.row() + 1 : -1;
}

int CVSFlexGrid::GetColSel() const
{
    const QModelIndex corner = SelectionCorner();
    return corner.isValid() ? corner.column() : -1;
}

// Stretches the selection from the current cell to the row, keeping the column of the opposite
// corner. The current cell itself stays, so the recordset does not move; ranges elsewhere are
// dropped.
void CVSFlexGrid::SetRowSel(int row)
{
    const QModelIndex current = m_selection->currentIndex();
    const QModelIndex corner = m_model->index(std::clamp(row, 1, GetRows() - 1) - 1, GetColSel());
    if (current.isValid() && corner.isValid())
        m_selection->select(QItemSelection(current, corner), QItemSelectionModel::ClearAndSelect);
}

void CVSFlexGrid::SetColSel(int col)
{
    const QModelIndex current = m_selection->currentIndex();
    const QModelIndex corner = m_model->index(GetRowSel() - 1, std::clamp(col, 0, GetCols() - 1));
    if (current.isValid() && corner.isValid())
        m_selection->select(QItemSelection(current, corner), QItemSelectionModel::ClearAndSelect);
}

void CVSFlexGrid::GetSelection(int& row1, int& col1, int& row2, int& col2) const
{
    // GetCol may answer with a remembered column when no cell is current; the test of the row
    // keeps that out, so all four results are -1 in that case.
    const int row = GetRow() >= 1 ? GetRow() : -1;
    const int rowSel = GetRowSel();
    const int col = row >= 1 ? GetCol() : -1;
    const int colSel = GetColSel();
    row1 = std::min(row, rowSel);
    row2 = std::max(row, rowSel);
    col1 = std::min(col, colSel);
    col2 = std::max(col, colSel);
}

void CVSFlexGrid::SetSelectionMode(int mode)
{
    if (mode == m_selectionMode)
        return;
    m_selectionMode = mode;
    const auto behavior = mode == flexSelectionFree ? QAbstractItemView::SelectItems
                          : mode == 2               ? QAbstractItemView::SelectColumns
                                                    : QAbstractItemView::SelectRows;
    setSelectionBehavior(behavior);
    m_fixed->setSelectionBehavior(behavior);
    // What was chosen in the other mode means nothing in this one.
    const QModelIndex current = m_selection->currentIndex();
    // Free mode begins with just the current cell selected, the others with nothing selected;
    // clearSelection leaves the current cell where it is.
    if (mode == flexSelectionFree && current.isValid())
        m_selection->select(current, QItemSelectionModel::ClearAndSelect);
    else
        m_selection->clearSelection();
}

BOOL CVSFlexGrid::GetIsSelected(int row) const
{
    return row >= 1 && row < GetRows() && m_selection->isRowSelected(row - 1, QModelIndex());
}

void CVSFlexGrid::SetIsSelected(int row, BOOL selected)
{
    SetRowsSelected(row, row, selected);
}

void CVSFlexGrid::SetRowsSelected(int row1, int row2, BOOL selected)
{
    // The ends may come in either order, and the header row is never part of the range: rows 4 to
    // 0 become 1 to 4. Rows already selected elsewhere stay selected.
    if (row1 > row2)
        std::swap(row1, row2);
    row1 = std::max(row1, 1);
    row2 = std::min(row2, GetRows() - 1);
    if (row1 > row2 || GetCols() < 1)
        return;
    // The range spans every column already: the selection model's own widening to rows
    // merges range by range.
    const QItemSelection rows(m_model->index(row1 - 1, 0), m_model->index(row2 - 1, GetCols() - 1));
    m_selection->select(rows, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CVSFlexGrid::SetSelectedRows(std::vector<int> rows)
{
    const int last = GetRows() - 1;
    std::sort(rows.begin(), rows.end());
    QItemSelection runs;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        // A run goes on while the next row is the same or one further, so duplicates fold in: 2,
        // 3, 3, 5 gives the runs 2-3 and 5-5. The ends are then cut to the data rows, and a run
        // wholly outside them is dropped.
        while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
            ++end;
        const int top = std::max(rows[i], 1);
        const int bottom = std::min(rows[end - 1], last);
        if (top <= bottom && GetCols() > 0)
            runs.append(QItemSelectionRange(m_model->index(top - 1, 0), m_model->index(bottom - 1, GetCols() - 1)));
        i = end;
    }
    // Cleared first, so that the model compares the new ranges with no old ones: compared
    // with many old ones, every new range would meet every old one.
    m_selection->clearSelection();
    if (!runs.isEmpty())
        m_selection->select(runs, QItemSelectionModel::Select);
}

std::vector<int> CVSFlexGrid::GetSelectedRows() const
{
    std::vector<std::pair<int, int>> runs;  // model rows, first and last
    std::vector<QItemSelectionRange> narrow;
    const int cols = GetCols();
    for (const QItemSelectionRange& range : m_selection->selection()) {
        if (!range.isValid())
            continue;
        if (range.left() == 0 && range.right() >= cols - 1)
            runs.emplace_back(range.top(), range.bottom());
        else
            narrow.push_back(range);
    }
    AddCoveredRuns(narrow, cols, runs);
    std::sort(runs.begin(), runs.end());
    std::vector<int> rows;
    // Runs may overlap, and next keeps each row single: model rows 0-4 and 2-6 list grid rows 1 to
    // 5 from the first run and 6 and 7 from the second, in ascending order.
    int next = 0;  // the first model row not listed yet
    for (const auto& [top, bottom] : runs) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            rows.push_back(row + 1);
        next = std::max(next, bottom + 1);
    }
    return rows;
}

// ---- Mouse and keys -----------------------------------------------------------------------------

template <class Base>
bool CVSFlexGrid::Press(QWidget* surface, int row, int col, QMouseEvent* event, const Base& base)
{
    // Stored before any handler runs, because the handlers are passed only the position and can
    // read the cell from here.
    m_mouseRow = row;
    m_mouseCol = col;
    const QPoint at = surface->mapTo(this, event->position().toPoint());
    const int button = ButtonCode(event->button());
    const int shift = ShiftCode(event->modifiers());
    BOOL cancel = FALSE;
    if (m_events)
        m_events->OnBeforeMouseDown(button, shift, at.x(), at.y(), cancel);
    // A cancelled press reaches neither the table nor OnMouseDown. The result tells eventFilter
    // whether to withhold the press from the header; PressCells has no use for it.
    if (cancel) {
        event->accept();
        return true;
    }
    // The table acts first, so OnMouseDown finds the current cell and selection as the press left
    // them. For a header, base is empty and the header acts after this returns.
    base(event);
    if (m_events)
        m_events->OnMouseDown(button, shift, at.x(), at.y());
    return false;
}

template <class Base>
void CVSFlexGrid::PressCells(QTableView* view, QMouseEvent* event, const Base& base)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = view->indexAt(pos);
    Press(view->viewport(), index.isValid() ? index.row() + 1 : -1, view->columnAt(pos.x()), event, base);
}

void CVSFlexGrid::mousePressEvent(QMouseEvent* event)
{
    PressCells(this, event, [this](QMouseEvent* e) { QTableView::mousePressEvent(e); });
}

void CVSFlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Editing on a double click is the table's own; the view hears of it as well.
    QTableView::mouseDoubleClickEvent(event);
    DoubleClickCells(this, event);
}

void CVSFlexGrid::DoubleClickCells(QTableView* view, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = view->indexAt(pos);
    m_mouseRow = index.isValid() ? index.row() + 1 : -1;
    m_mouseCol = view->columnAt(pos.x());
    if (m_events)
        m_events->OnDblClick();
}

void CVSFlexGrid::keyPressEvent(QKeyEvent* event)
{
    MSG msg;
    int key = CWnd::TranslateEvent(this, event, &msg) ? int(msg.wParam) : 0;
    // Shift+Tab reaches the view as Backtab without its Shift.
    const int shift = ShiftCode(event->modifiers()) | (event->key() == Qt::Key_Backtab ? 1 : 0);
    if (m_events && key) {
        // The handler gets the key by reference and sets it to 0 to consume it; otherwise the
        // table handles the original event as well. A key that does not translate goes to the
        // table alone.
        m_events->OnKeyDown(key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void CVSFlexGrid::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(event->mimeData()->hasUrls() ? Qt::LinkAction : Qt::MoveAction);
    event->accept();
}

void CVSFlexGrid::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(event->mimeData()->hasUrls() ? Qt::LinkAction : Qt::MoveAction);
    event->accept();
}

void CVSFlexGrid::dropEvent(QDropEvent* event)
{
    if (m_events && m_events->OnDragDrop(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The table's own search would move the current cell to a row matching the typed letters, and with
// it the recordset; the empty body keeps typing from doing that.
void CVSFlexGrid::keyboardSearch(const QString&)
{
}

bool CVSFlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = watched == horizontalHeader()->viewport()                  ? horizontalHeader()
                          : m_fixed && watched == m_fixed->horizontalHeader()->viewport() ? m_fixed->horizontalHeader()
                                                                                          : nullptr;
    if (!header)
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The header row: the header acts on the press itself once the filter lets it by.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int col = header->logicalIndexAt(at);
        // A press on a column's edge resizes it rather than dragging.
        const int left = col >= 0 ? header->sectionViewportPosition(col) : 0;
        const int right = col >= 0 ? left + header->sectionSize(col) : 0;
        constexpr int kEdge = 5;
        // For a column that starts at 100 and is 80 wide, only a left press from x 106 to 174 can
        // begin a drag; nearer to an edge it is left to the header.
        m_headerPressed = mouse->button() == Qt::LeftButton && col >= 0 && at.x() - left > kEdge && right - at.x() > kEdge;
        m_headerPress = at;
        return Press(header->viewport(), 0, col, mouse, [](QMouseEvent*) {});
    } else if (event->type() == QEvent::MouseMove && m_headerPressed) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_headerPress).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared first, so that one press starts one drag at most even if further moves
            // arrive while the handler runs.
            m_headerPressed = false;
            if (m_events)
                m_events->OnStartDrag();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_headerPressed = false;
    }
    // ColumnResized notes the column at every step of a drag on its edge; the view hears of it
    // once, at the release.
    if (event->type() == QEvent::MouseButtonRelease && m_userResized >= 0) {
        const int col = m_userResized;
        m_userResized = -1;
        if (m_events)
            m_events->OnAfterUserResize(-1, col);
    }
    return false;
}

// ---- Columns ------------------------------------------------------------------------------------

int CVSFlexGrid::ToPixels(int twips) const
{
    // A twip is 1/1440 inch. At 96 dpi 256 twips are 17 pixels, while 17 pixels turn back into 255
    // twips, so the arrays keep the twips they were given and are not refilled from the headers.
    return MulDiv(twips, logicalDpiX(), 1440);
}

int CVSFlexGrid::ToTwips(int pixels) const
{
    return MulDiv(pixels, 1440, logicalDpiX());
}

int32_t CVSFlexGrid::GetColData(int col) const
{
    return col >= 0 && col < int(m_colData.size()) ? m_colData[size_t(col)] : 0;
}

void CVSFlexGrid::SetColData(int col, int32_t value)
{
    if (col >= 0 && col < int(m_colData.size()))
        m_colData[size_t(col)] = value;
}

BOOL CVSFlexGrid::GetColHidden(int col) const
{
    return col >= 0 && col < int(m_hidden.size()) && m_hidden[size_t(col)];
}

void CVSFlexGrid::SetColHidden(int col, BOOL hidden)
{
    if (col < 0 || col >= int(m_hidden.size()))
        return;
    SetColsHidden(col, {hidden != 0});
}

void CVSFlexGrid::SetColsHidden(int first, const std::vector<bool>& hidden)
{
    // Resizing or hiding a section makes the header emit sectionResized; without this flag
    // ColumnResized would take it for the user's drag and write the pixel width, even the 0 of a
    // hidden section, over the stored twips.
    m_applying = true;
    for (size_t i = 0; i < hidden.size(); ++i) {
        const int col = first + int(i);
        if (col < 0 || col >= int(m_hidden.size()))
            continue;
        m_hidden[size_t(col)] = hidden[i] ? 1 : 0;
        ApplyColumn(col);
    }
    m_applying = false;
    updateGeometries();
}

int CVSFlexGrid::GetColWidth(int col) const
{
    if (col < 0 || col >= int(m_widths.size()))
        return 0;
    return m_widths[size_t(col)] >= 0 ? m_widths[size_t(col)] : ToTwips(horizontalHeader()->defaultSectionSize());
}

void CVSFlexGrid::SetColWidth(int col, int twips)
{
    SetColWidths(col, {twips});
}

void CVSFlexGrid::SetColWidths(int first, const std::vector<int>& twips)
{
    bool applied = false;
    m_applying = true;
    for (size_t i = 0; i < twips.size(); ++i) {
        const int col = first + int(i);
        if (col < 0 || col >= int(m_widths.size()))
            continue;
        m_widths[size_t(col)] = std::max(0, twips[i]);
        ApplyColumn(col);
        applied = true;
    }
    m_applying = false;
    if (applied)
        updateGeometries();
}

void CVSFlexGrid::ApplyColumn(int col)
{
    // Each column exists in both views and is shown in one at most: with two fixed columns, column
    // 1 is hidden in the grid and column 2 in m_fixed, and a column flagged hidden is hidden in
    // both. Callers set m_applying around this and pass a column inside the arrays.
    const bool fixed = col < m_fixedCols;
    const bool hidden = m_hidden[size_t(col)] != 0;
    const int width = m_widths[size_t(col)];
    const int pixels = width >= 0 ? ToPixels(width) : horizontalHeader()->defaultSectionSize();
    horizontalHeader()->resizeSection(col, pixels);
    m_fixed->horizontalHeader()->resizeSection(col, pixels);
    setColumnHidden(col, fixed || hidden);
    m_fixed->setColumnHidden(col, !fixed || hidden);
}

void CVSFlexGrid::ApplyColumns()
{
    m_applying = true;
    for (int col = 0; col < int(m_widths.size()); ++col)
        ApplyColumn(col);
    m_applying = false;
    updateGeometries();
}

void CVSFlexGrid::ColumnResized(int col, int pixels)
{
    if (m_applying || col < 0 || col >= int(m_widths.size()))
        return;
    m_widths[size_t(col)] = ToTwips(pixels);
    m_userResized = col;
    // Resizing a fixed column changes the room that the scrolling cells must leave, so both views
    // are laid out again.
    if (col < m_fixedCols)
        updateGeometries();
}

void CVSFlexGrid::AutoSize(int col1, int col2)
{
    if (col1 > col2)
        std::swap(col1, col2);
    col1 = std::max(col1, 0);
    col2 = std::min(col2, GetCols() - 1);
    // The rows on screen, or the first screenful when the grid is not laid out yet.
    const int count = m_model->rowCount();
    int top = std::max(rowAt(0), 0);
    int bottom = rowAt(viewport()->height() - 1);
    // rowAt gives -1 when the rows end above the bottom of the view; the screenful is then
    // reckoned from the row height. At 200 pixels and rows of 20 the loop runs from top to top +
    // 10, or to the last row if that comes sooner.
    if (bottom < 0)
        bottom = std::min(count - 1, top + std::max(1, viewport()->height() / std::max(1, rowHeight(0))));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QFontMetrics header(horizontalHeader()->font());
    m_applying = true;
    for (int col = col1; col <= col2; ++col) {
        int pixels = header.horizontalAdvance(m_model->CellText(0, col)) + 4 * margin;
        for (int row = top; row <= bottom && row < count; ++row) {
            const QModelIndex index = m_model->index(row, col);
            pixels = std::max(pixels, itemDelegateForIndex(index)->sizeHint(option, index).width() + 1);
        }
        m_widths[size_t(col)] = ToTwips(pixels);
        ApplyColumn(col);
    }
    m_applying = false;
    updateGeometries();
}

int CVSFlexGrid::RowNumberFit() const
{
    const int rows = m_model->rowCount();
    if (rows < 1 || GetCols() < 2)
        return 0;
    // The last row has the largest number. Its text is drawn across the whole cell and the
    // current row's picture over it at the other side: room for both shows each whole.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = m_model->CellText(rows, 1);
    if (const QImage& picture = m_model->RowIndicator(); !picture.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = picture.deviceIndependentSize().toSize();
    }
    return ToTwips(style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 1);
}

int CVSFlexGrid::FixedWidth() const
{
    int width = 0;
    // The column arrays follow the model only after a column change: a fixed count set first
    // must not read past them.
    const int cols = std::min({m_fixedCols, GetCols(), int(m_hidden.size())});
    for (int col = 0; col < cols; ++col) {
        if (!m_hidden[size_t(col)])
            width += m_fixed->horizontalHeader()->sectionSize(col);
    }
    return width;
}

void CVSFlexGrid::updateGeometries()
{
    if (m_fixed)
        m_space->width = FixedWidth();
    QTableView::updateGeometries();
    if (!m_fixed)
        return;
    const int frame = frameWidth();
    // The same header height puts the first row of both views at the same level. The height below
    // takes in the header and viewport but not a horizontal scroll bar, which stays uncovered and
    // usable.
    m_fixed->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_fixed->setGeometry(frame, frame, m_space->width, horizontalHeader()->height() + viewport()->height());
    m_fixed->setVisible(m_space->width > 0);
}

// ---- Cells and marks ----------------------------------------------------------------------------

BOOL CVSFlexGrid::SetTextMatrix(int row, int col, const QString& text)
{
    return m_model->SetCellText(row, col, text);
}

void CVSFlexGrid::SetCellBackColor(int row1, int col1, int row2, int col2, COLORREF colour)
{
    m_model->SetCellColour(CDBGridModel::Back, row1, col1, row2, col2, colour);
}

void CVSFlexGrid::SetCellForeColor(int row1, int col1, int row2, int col2, COLORREF colour)
{
    m_model->SetCellColour(CDBGridModel::Fore, row1, col1, row2, col2, colour);
}

int CVSFlexGrid::GetCellChecked(int row) const
{
    // 0 says that the cell has no check box, as for the header row or an unbound grid. Marks go by
    // the record's bookmark, not the row, so they stay with their records when a sort or filter
    // changes the rows.
    if (!IsBound() || m_model->Leading() < 1 || row < 1 || row >= GetRows())
        return 0;
    return m_marks.IsMarked(GetRowBookmark(row)) ? flexChecked : flexUnchecked;
}

void CVSFlexGrid::SetCellChecked(int row1, int row2, int state)
{
    if (!IsBound() || m_model->Leading() < 1)
        return;
    if (row1 > row2)
        std::swap(row1, row2);
    row1 = std::max(row1, 1);
    row2 = std::min(row2, GetRows() - 1);
    for (int row = row1; row <= row2; ++row)
        m_marks.SetMarked(GetRowBookmark(row), state == flexChecked);
    m_model->MarksChanged(row1, row2);
}

// ---- Look ---------------------------------------------------------------------------------------

void CVSFlexGrid::SetRedraw(int redraw)
{
    setUpdatesEnabled(redraw != 0);
    if (redraw != 0) {
        viewport()->update();
        m_fixed->viewport()->update();
    }
}

void CVSFlexGrid::ShowCell(int row, int col)
{
    const QModelIndex index = m_model->index(row - 1, col);
    if (!index.isValid())
        return;
    // A fixed column is hidden in the grid itself, so m_fixed scrolls to it; the tied scroll bars
    // take the grid to the same row. The header row has no index and was turned away above.
    if (col < m_fixedCols)
        m_fixed->scrollTo(index);
    else
        scrollTo(index);
}

void CVSFlexGrid::SetTopRow(int row)
{
    // scrollTo ignores a hidden column, and the fixed ones are hidden here; the column is
    // therefore never below m_fixedCols, also when no cell is current and GetCol gives -1.
    const QModelIndex index = m_model->index(row - 1, std::max(GetCol(), m_fixedCols));
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtTop);
}

void CVSFlexGrid::SetScrollTipText(const QString& text)
{
    m_scrollTip = text;
    QScrollBar* bar = verticalScrollBar();
    // The tip stands level with the slider: with a bar 200 pixels high, values 0 to 90 and a page
    // of 10, span is 100 and a slider at 45 gives y 90. The minimum of 1 keeps an empty range from
    // dividing by zero.
    const int span = std::max(1, bar->maximum() - bar->minimum() + bar->pageStep());
    const int y = bar->height() * (bar->sliderPosition() - bar->minimum()) / span;
    QToolTip::showText(bar->mapToGlobal(QPoint(-8, y)), text, bar);
}

void CVSFlexGrid::SetGridFont(const LOGFONTW& logFont)
{
    QFont font = QApplication::font();
    const auto* face = logFont.lfFaceName;
    // The search stops at LF_FACESIZE, so a face name that fills the array without a terminating
    // zero is not read past its end.
    const QString family = QString::fromUtf16(face, std::find(face, face + LF_FACESIZE, u'\0') - face);
    if (!family.isEmpty())
        font.setFamily(family);
    // A height of 0 or less, which is no point size, becomes 9; a weight of 0 or less becomes 400,
    // and others are held to QFont's range of 1 to 1000.
    font.setPointSize(logFont.lfHeight > 0 ? int(logFont.lfHeight) : 9);
    font.setWeight(QFont::Weight(std::clamp<int>(logFont.lfWeight > 0 ? int(logFont.lfWeight) : 400, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    setFont(font);
    m_fixed->setFont(font);
    SetRowHeights();
}

void CVSFlexGrid::SetRowHeights()
{
    const int height = fontMetrics().height() + 4;
    for (QTableView* view : {static_cast<QTableView*>(this), static_cast<QTableView*>(m_fixed)}) {
        // The header's minimum is lowered when it exceeds the new height and never raised, so a
        // small font can have rows as low as it needs. Both views get the same height, or their
        // rows would not line up.
        view->verticalHeader()->setMinimumSectionSize(std::min(height, view->verticalHeader()->minimumSectionSize()));
        view->verticalHeader()->setDefaultSectionSize(height);
    }
}
