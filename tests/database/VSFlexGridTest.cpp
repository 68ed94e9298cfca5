// The grid over a real contact file: binding, the fixed columns, twips, the current cell and
// its events, colours, marks by record identity, keys, the record tip and the grid font.
#include "CtlFixture.h"
#include "common/HostPane.h"
#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "database/VSFlexGrid.h"
#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxImageList.h"
#include "platform/LxMath.h"
#include "platform/LxProfile.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/RuntimeClass.h"
#include "platform/framework/LxWindowMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

namespace {

// Every event as a line, with the grid's current cell at the time it came.
class Recorder : public CVSFlexGridEvents {
public:
    explicit Recorder(CVSFlexGrid& grid) : m_grid(grid) {}

    void OnLeaveCell() override { Log("leave"); }
    void OnRowColChange() override { Log("change"); }
    void OnBeforeMouseDown(int button, int shift, int, int, BOOL& cancel) override
    {
        Log(QStringLiteral("before %1 %2 at %3,%4").arg(button).arg(shift).arg(m_grid.GetMouseRow()).arg(m_grid.GetMouseCol()));
        cancel = cancelMouse;
    }
    void OnMouseDown(int button, int, int, int) override { Log(QStringLiteral("down %1").arg(button)); }
    void OnKeyDown(int& key, int shift) override
    {
        Log(QStringLiteral("key %1 %2").arg(key).arg(shift));
        if (swallowKeys)
            key = 0;
    }
    void OnAfterUserResize(int row, int col) override { lines << QStringLiteral("resized %1 %2").arg(row).arg(col); }
    void OnDataLoaded() override { Log("loaded"); }
    void OnDblClick() override { lines << QStringLiteral("double %1,%2").arg(m_grid.GetMouseRow()).arg(m_grid.GetMouseCol()); }
    void OnStartDrag() override { lines << QStringLiteral("drag %1,%2").arg(m_grid.GetMouseRow()).arg(m_grid.GetMouseCol()); }
    BOOL OnDragDrop(const QMimeData* data) override
    {
        lines << QStringLiteral("drop ") + data->text();
        return takeDrops;
    }
    void OnScrollTip(int row) override
    {
        lines << QStringLiteral("tip %1").arg(row);
        m_grid.SetScrollTipText(QStringLiteral("Record:%1").arg(row));
    }

    QStringList lines;
    BOOL cancelMouse = FALSE;
    bool swallowKeys = false;
    BOOL takeDrops = FALSE;

private:
    void Log(const QString& what) { lines << QStringLiteral("%1 %2,%3").arg(what).arg(m_grid.GetRow()).arg(m_grid.GetCol()); }

    CVSFlexGrid& m_grid;
};

class GridTest : public CtlFixture {
protected:
    void SetUp() override
    {
        CtlFixture::SetUp();
        WriteBook();
        ASSERT_TRUE(OpenPeople(m_ctl, {}, {}, QStringLiteral("Book")));
        m_grid.Create(QStringLiteral("grid"), LxRect(0, 0, 640, 420), &m_pane, 17200);
        m_grid.SetEvents(&m_events);
        m_pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    }

    // Binds as the database view does: two fixed columns, then the recordset.
    void BindBook()
    {
        m_grid.SetCols(2);
        m_grid.SetFixedCols(2);
        ASSERT_TRUE(m_grid.Bind(&m_ctl));
        m_events.lines.clear();
    }
    // BindBook, with the mark and number columns and the current-row marker the database view
    // gives them.
    void BindAsTheView()
    {
        BindBook();
        m_grid.SetColWidth(0, 256);
        m_grid.SetColWidth(1, 512);
        LxImageList small;
        ASSERT_TRUE(LoadImageListBitmap(small, 560, false, 17));
        m_marker = small.GetImage(7);
        m_grid.SetRowIndicator(m_marker);
    }

    int Pixels(int twips) const { return MulDiv(twips, m_grid.logicalDpiX(), 1440); }

    QString NameAt(int row) { return m_grid.GetTextMatrix(row, 2); }

    CDBCtl m_ctl{&m_owner};
    HostPane m_pane;
    CVSFlexGrid m_grid;
    Recorder m_events{m_grid};
    QImage m_marker;
};

TEST_F(GridTest, CreatedUnboundWithOneRowAndColumn)
{
    EXPECT_EQ(m_grid.GetRows(), 1);
    EXPECT_EQ(m_grid.GetCols(), 1);
    EXPECT_FALSE(m_grid.IsBound());
    EXPECT_EQ(m_grid.GetRow(), 0);
    EXPECT_EQ(m_grid.GetDlgCtrlID(), 17200);
    EXPECT_EQ(m_grid.parentWidget(), &m_pane);
    EXPECT_TRUE(m_grid.isVisible());
    // Views create it by class.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CVSFlexGrid"));
    auto* grid = dynamic_cast<CVSFlexGrid*>(made.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsKindOf(CWnd::GetThisClass()));
    EXPECT_TRUE(grid->Create(QStringLiteral("made"), LxRect(0, 0, 100, 100), &m_pane, 17201));
    EXPECT_EQ(LxControlId::Find(&m_pane, 17201), grid);
}

TEST_F(GridTest, MoreFixedColumnsThanColumnsReadsNothingPastThem)
{
    // A new grid has one column: a fixed count of two set before the columns (the order a caller
    // may choose) keeps the grid usable.
    m_grid.SetFixedCols(2);
    EXPECT_EQ(m_grid.GetCols(), 1);
    m_grid.SetCols(3);
    m_grid.SetColWidth(2, 1440);
    EXPECT_EQ(m_grid.GetColWidth(2), 1440);
}

TEST_F(GridTest, BindingShowsTheRecordsetAfterTheFixedColumns)
{
    m_grid.SetCols(2);
    m_grid.SetFixedCols(2);
    m_grid.SetTextMatrix(0, 0, QStringLiteral(" "));
    m_grid.SetCellChecked(1, 1, CVSFlexGrid::flexChecked);  // unbound: no marks to set
    ASSERT_TRUE(m_grid.Bind(&m_ctl));
    EXPECT_EQ(m_events.lines, QStringList({"change 1,2", "loaded 1,2"}));
    EXPECT_EQ(m_grid.GetRows(), 21);
    EXPECT_EQ(m_grid.GetCols(), 6);
    EXPECT_EQ(m_grid.GetTextMatrix(0, 0), QStringLiteral(" "));
    EXPECT_EQ(m_grid.GetTextMatrix(0, 1), QString());
    EXPECT_EQ(m_grid.GetTextMatrix(0, 2), QStringLiteral("Name"));
    EXPECT_EQ(m_grid.GetTextMatrix(0, 5), QStringLiteral("Phone"));
    for (int row : {1, 7, 20}) {
        EXPECT_EQ(m_grid.GetTextMatrix(row, 1), QString::number(row));
        EXPECT_EQ(NameAt(row), QStringLiteral("Person %1").arg(row, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(m_grid.GetTextMatrix(row, 4), QString::number(20 + row));
        EXPECT_EQ(m_grid.GetCellChecked(row), CVSFlexGrid::flexUnchecked);
    }
    EXPECT_EQ(m_grid.GetTextMatrix(21, 2), QString());
    EXPECT_EQ(m_grid.GetCellChecked(0), 0);
    for (int col = 2; col < 6; ++col)
        EXPECT_EQ(m_grid.GetColData(col), col - 2);
    // The header of the fixed columns is the grid's header row too.
    EXPECT_EQ(m_grid.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));

    // The row's record identity is the recordset's bookmark of that record.
    ASSERT_TRUE(m_ctl.MoveToPosition(7));
    LxVariant bookmark;
    ASSERT_TRUE(m_ctl.GetBookmark(bookmark, FALSE));
    EXPECT_EQ(m_grid.GetRowBookmark(7).ToInt64(), bookmark.ToInt64());
    EXPECT_TRUE(m_grid.GetRowBookmark(0).IsEmptyOrNull());

    m_grid.Unbind();
    EXPECT_EQ(m_grid.GetRows(), 1);
    EXPECT_EQ(m_grid.GetCols(), 1);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(GridTest, BindingAClosedRecordsetFails)
{
    CDBCtl closed(&m_owner);
    m_grid.SetFixedCols(2);
    EXPECT_FALSE(m_grid.Bind(&closed));
    EXPECT_FALSE(m_grid.IsBound());
    EXPECT_EQ(m_grid.GetRows(), 1);
    EXPECT_TRUE(m_events.lines.isEmpty());
}

TEST_F(GridTest, FixedColumnsStayWhileTheOthersScroll)
{
    BindBook();
    m_grid.SetColWidth(0, 256);
    m_grid.SetColWidth(1, 512);
    for (int col = 2; col < 6; ++col)
        m_grid.SetColWidth(col, 4000);
    QTableView* fixed = m_grid.GetFixedView();
    ASSERT_TRUE(fixed->isVisible());
    const int fixedWidth = Pixels(256) + Pixels(512);
    EXPECT_EQ(fixed->width(), fixedWidth);
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + fixedWidth);

    m_grid.ShowCell(20, 5);
    QCoreApplication::processEvents();
    EXPECT_GT(m_grid.horizontalScrollBar()->value(), 0);
    EXPECT_GT(m_grid.verticalScrollBar()->value(), 0);
    // The fixed columns have not moved, and they show the same rows as the scrolled cells.
    EXPECT_EQ(fixed->columnViewportPosition(0), 0);
    EXPECT_EQ(fixed->columnViewportPosition(1), Pixels(256));
    EXPECT_EQ(fixed->rowAt(0), m_grid.rowAt(0));
    EXPECT_TRUE(m_grid.isColumnHidden(0));
    EXPECT_TRUE(fixed->isColumnHidden(2));

    // A click on the mark of the top row lands on the fixed view, row and column as the grid's.
    const int top = m_grid.rowAt(0) + 1;
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, QPoint(3, fixed->rowViewportPosition(top - 1) + 3));
    EXPECT_EQ(m_grid.GetMouseRow(), top);
    EXPECT_EQ(m_grid.GetMouseCol(), 0);
    EXPECT_EQ(m_grid.GetRow(), top);
    EXPECT_EQ(m_grid.GetCol(), 0);

    // Hiding the row-number column narrows the fixed area.
    m_grid.SetColHidden(1, TRUE);
    EXPECT_TRUE(m_grid.GetColHidden(1));
    EXPECT_EQ(fixed->width(), Pixels(256));
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + Pixels(256));
}

// Widths set together end as one at a time would leave them: negative ones are zero, entries
// past the last column are left out, and the fixed area follows its columns.
TEST_F(GridTest, ColumnWidthsSetTogetherAsOneAtATime)
{
    BindBook();
    const QTableView* fixed = m_grid.GetFixedView();
    const int cols = m_grid.GetCols();
    m_grid.SetColWidths(0, {256, 512});
    EXPECT_EQ(fixed->width(), Pixels(256) + Pixels(512));
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + Pixels(256) + Pixels(512));

    m_grid.SetColWidths(1, {-5, 900});
    m_grid.SetColWidths(cols - 1, {1800, 2700});
    const std::vector<int> expected = {256, 0, 900};
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(m_grid.GetColWidth(col), expected[size_t(col)]);
        const QHeaderView* header = col < 2 ? fixed->horizontalHeader() : m_grid.horizontalHeader();
        EXPECT_EQ(header->sectionSize(col), Pixels(expected[size_t(col)]));
    }
    EXPECT_EQ(m_grid.GetColWidth(cols - 1), 1800);
    EXPECT_EQ(m_grid.GetCols(), cols);
    EXPECT_EQ(fixed->width(), Pixels(256));
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + Pixels(256));
}

// Columns hidden together end as one at a time would leave them: each view shows its own,
// the fixed area narrows, and entries past the last column are left out.
TEST_F(GridTest, ColumnsHiddenTogetherAsOneAtATime)
{
    BindBook();
    m_grid.SetColWidth(0, 256);
    m_grid.SetColWidth(1, 512);
    const QTableView* fixed = m_grid.GetFixedView();
    m_grid.SetColsHidden(1, {true, false, true, true, false, true, true});
    const std::vector<bool> expected = {false, true, false, true, true, false};
    ASSERT_EQ(m_grid.GetCols(), int(expected.size()));
    for (int col = 0; col < m_grid.GetCols(); ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(m_grid.GetColHidden(col) != 0, expected[size_t(col)]);
        EXPECT_EQ(m_grid.isColumnHidden(col), col < 2 || expected[size_t(col)]);
        EXPECT_EQ(fixed->isColumnHidden(col), col >= 2 || expected[size_t(col)]);
    }
    EXPECT_EQ(fixed->width(), Pixels(256));
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + Pixels(256));

    m_grid.SetColsHidden(1, {false, false});
    EXPECT_FALSE(m_grid.GetColHidden(1));
    EXPECT_FALSE(m_grid.GetColHidden(2));
    EXPECT_TRUE(m_grid.GetColHidden(3));
    EXPECT_EQ(fixed->width(), Pixels(768));
    EXPECT_EQ(m_grid.viewport()->x(), m_grid.frameWidth() + Pixels(768));
}

TEST_F(GridTest, WidthsAreTwipsReadBackAsSet)
{
    BindBook();
    m_grid.SetColWidth(0, 256);
    m_grid.SetColWidth(1, 512);
    m_grid.SetColWidth(3, 1440);
    EXPECT_EQ(m_grid.GetColWidth(0), 256);
    EXPECT_EQ(m_grid.GetColWidth(1), 512);
    EXPECT_EQ(m_grid.GetColWidth(3), 1440);
    EXPECT_EQ(m_grid.GetFixedView()->horizontalHeader()->sectionSize(1), Pixels(512));
    EXPECT_EQ(m_grid.horizontalHeader()->sectionSize(3), m_grid.logicalDpiX());
    m_grid.SetColWidth(1, 0);
    EXPECT_EQ(m_grid.GetColWidth(1), 0);
    EXPECT_EQ(m_grid.GetFixedView()->width(), Pixels(256));

    // A width the user drags is read back from its pixels, and the view hears once, on release.
    m_grid.horizontalHeader()->resizeSection(4, 150);
    EXPECT_EQ(m_grid.GetColWidth(4), MulDiv(150, 1440, m_grid.logicalDpiX()));
    EXPECT_TRUE(m_events.lines.isEmpty());
    QTest::mouseRelease(m_grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_events.lines, QStringList({"resized -1 4"}));

    // Fitting to content: wide enough for the longest name on screen, not the default.
    m_grid.SetColWidth(2, 100);
    m_grid.AutoSize(2, 5);
    const int fitted = m_grid.horizontalHeader()->sectionSize(2);
    EXPECT_GE(fitted, m_grid.fontMetrics().horizontalAdvance(QStringLiteral("Person 20")));
    EXPECT_EQ(m_grid.GetColWidth(2), MulDiv(fitted, 1440, m_grid.logicalDpiX()));
}

TEST_F(GridTest, CurrentCellMovesTheRecordsetWithEventsBeforeAndAfter)
{
    BindBook();
    m_grid.SetRow(5);
    EXPECT_EQ(m_events.lines, QStringList({"leave 1,2", "change 5,2"}));
    EXPECT_EQ(m_ctl.GetPosition(), 5);
    // The move is the recordset's own: its events reach the document once.
    EXPECT_EQ(m_owner.calls, QStringList({"CommitFormEdits", "RefreshViews"}));
    m_events.lines.clear();
    m_grid.SetCol(4);
    EXPECT_EQ(m_events.lines, QStringList({"leave 5,2", "change 5,4"}));
    m_events.lines.clear();
    m_grid.SetRow(5);  // no change, no events
    EXPECT_TRUE(m_events.lines.isEmpty());

    // A click on a data cell: before (old cell current), the move, after.
    const QModelIndex target = m_grid.model()->index(8, 3);  // row 9, column 3
    const QRect cell = m_grid.visualRect(target);
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m_events.lines, QStringList({"before 1 0 at 9,3 5,4", "leave 5,4", "change 9,3", "down 1 9,3"}));
    EXPECT_EQ(m_ctl.GetPosition(), 9);
    EXPECT_EQ(Name(m_ctl), QStringLiteral("Person 09"));

    // A cancelled press leaves the cell and the recordset where they are.
    m_events.lines.clear();
    m_events.cancelMouse = TRUE;
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, m_grid.visualRect(m_grid.model()->index(2, 2)).center());
    EXPECT_EQ(m_events.lines, QStringList({"before 1 1 at 3,2 9,3"}));
    EXPECT_EQ(m_grid.GetRow(), 9);
    EXPECT_EQ(m_ctl.GetPosition(), 9);

    // The header row: mouse row 0, nothing moves.
    m_events.lines.clear();
    m_events.cancelMouse = FALSE;
    QTest::mouseClick(m_grid.horizontalHeader()->viewport(), Qt::RightButton, {},
                      QPoint(m_grid.horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(m_events.lines, QStringList({"before 2 0 at 0,2 9,3", "down 2 9,3"}));
    EXPECT_EQ(m_grid.GetRow(), 9);
}

TEST_F(GridTest, KeysReachTheViewFirst)
{
    BindBook();
    m_grid.setFocus();
    QTest::keyClick(&m_grid, Qt::Key_Down);
    EXPECT_EQ(m_events.lines, QStringList({"key 40 0 1,2", "leave 1,2", "change 2,2"}));
    EXPECT_EQ(m_ctl.GetPosition(), 2);

    // A letter goes to the view and moves nothing: no search through the rows' values.
    m_events.lines.clear();
    QTest::keyClick(&m_grid, Qt::Key_P);
    EXPECT_EQ(m_events.lines, QStringList({"key 80 0 2,2"}));

    m_events.lines.clear();
    m_events.swallowKeys = true;
    QTest::keyClick(&m_grid, Qt::Key_Down);
    QTest::keyClick(&m_grid, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(&m_grid, Qt::Key_F3);
    QTest::keyClick(&m_grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(&m_grid, Qt::Key_Return);
    // Shift itself goes down first, as keys do.
    EXPECT_EQ(m_events.lines, QStringList({"key 40 0 2,2", "key 16 1 2,2", "key 46 1 2,2", "key 114 0 2,2",
                                           "key 16 1 2,2", "key 9 1 2,2", "key 13 0 2,2"}));
    EXPECT_EQ(m_grid.GetRow(), 2);
}

TEST_F(GridTest, HeaderDragsDoubleClicksAndDropsReachTheView)
{
    BindBook();
    // A drag on a column's header (not on its edge) starts once; a drag over cells does not.
    QHeaderView* header = m_grid.horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, middle);
    for (int step = 1; step <= 4; ++step) {
        QMouseEvent move(QEvent::MouseMove, middle + QPoint(step * 10, 0), header->viewport()->mapToGlobal(middle),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header->viewport(), &move);
    }
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, middle + QPoint(40, 0));
    const QPoint cell = m_grid.visualRect(m_grid.model()->index(1, 3)).center();
    QTest::mousePress(m_grid.viewport(), Qt::LeftButton, {}, cell);
    QMouseEvent move(QEvent::MouseMove, cell + QPoint(40, 0), m_grid.viewport()->mapToGlobal(cell), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_grid.viewport(), &move);
    QTest::mouseRelease(m_grid.viewport(), Qt::LeftButton, {}, cell + QPoint(40, 0));
    QStringList drags = m_events.lines.filter(QStringLiteral("drag"));
    EXPECT_EQ(drags, QStringList{"drag 0,3"});

    // A double click names its cell, in the fixed columns as in the others.
    m_events.lines.clear();
    QTest::mouseDClick(m_grid.viewport(), Qt::LeftButton, {}, cell);
    QTableView* fixed = m_grid.GetFixedView();
    QTest::mouseDClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(m_grid.model()->index(4, 1)).center());
    EXPECT_EQ(m_events.lines.filter(QStringLiteral("double")), (QStringList{"double 2,3", "double 5,1"}));

    // Drops go to the view, which says whether it took them.
    QMimeData data;
    data.setText(QStringLiteral("x"));
    const auto enter = [&] {
        QDragEnterEvent entered(cell, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_grid.viewport(), &entered);
        EXPECT_TRUE(entered.isAccepted());
        EXPECT_EQ(entered.dropAction(), Qt::MoveAction);
    };
    enter();
    QDropEvent drop(QPointF(cell), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_grid.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    m_events.takeDrops = TRUE;
    enter();
    QDropEvent taken(QPointF(cell), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_grid.viewport(), &taken);
    EXPECT_TRUE(taken.isAccepted());
    EXPECT_EQ(taken.dropAction(), Qt::LinkAction);
    EXPECT_EQ(m_events.lines.filter(QStringLiteral("drop")), (QStringList{"drop x", "drop x"}));
}

TEST_F(GridTest, SelectionEndsModeAndSelectedRows)
{
    BindBook();
    m_grid.SetRow(3);
    m_grid.SetCol(2);
    EXPECT_EQ(m_grid.GetRowSel(), 3);
    EXPECT_EQ(m_grid.GetColSel(), 2);
    m_grid.SetColSel(5);
    m_grid.SetRowSel(7);
    EXPECT_EQ(m_grid.GetRowSel(), 7);
    EXPECT_EQ(m_grid.GetColSel(), 5);
    EXPECT_EQ(m_grid.GetRow(), 3);
    EXPECT_TRUE(m_grid.selectionModel()->isSelected(m_grid.model()->index(6, 4)));
    EXPECT_FALSE(m_grid.GetIsSelected(4));  // cells, not rows

    m_grid.SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    EXPECT_EQ(m_grid.GetSelectionMode(), 3);
    EXPECT_FALSE(m_grid.selectionModel()->hasSelection());
    m_grid.SetIsSelected(2, TRUE);
    m_grid.SetIsSelected(4, TRUE);
    m_grid.SetIsSelected(5, TRUE);
    m_grid.SetIsSelected(4, FALSE);
    std::vector<int> selected;
    for (int row = 1; row < m_grid.GetRows(); ++row)
        if (m_grid.GetIsSelected(row))
            selected.push_back(row);
    EXPECT_EQ(selected, std::vector<int>({2, 5}));

    // A click on a row number in list mode chooses that whole row.
    QTableView* fixed = m_grid.GetFixedView();
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(m_grid.model()->index(8, 1)).center());
    EXPECT_TRUE(m_grid.GetIsSelected(9));
    EXPECT_FALSE(m_grid.GetIsSelected(2));
    EXPECT_EQ(m_grid.GetRow(), 9);
}

TEST_F(GridTest, SelectedRowsAreReadFromTheSelectionsRanges)
{
    BindBook();
    QAbstractItemModel* model = m_grid.model();
    m_grid.SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    // A run of rows is one range however long it is; a row taken out splits it.
    m_grid.SetRowsSelected(2, 8, TRUE);
    EXPECT_EQ(m_grid.selectionModel()->selection().size(), 1);
    m_grid.SetIsSelected(5, FALSE);
    EXPECT_EQ(m_grid.GetSelectedRows(), std::vector<int>({2, 3, 4, 6, 7, 8}));
    // Rows given in any order replace the selection, one range a run.
    m_grid.SetSelectedRows({9, 3, 1, 2});
    EXPECT_EQ(m_grid.selectionModel()->selection().size(), 2);
    EXPECT_EQ(m_grid.GetSelectedRows(), std::vector<int>({1, 2, 3, 9}));

    // Blocks of cells count for the rows whose every cell they cover together: grid rows 2-4
    // over the first three columns, rows 3-6 over the others.
    m_grid.SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    QItemSelection blocks(model->index(1, 0), model->index(3, 2));
    blocks.append(QItemSelectionRange(model->index(2, 3), model->index(5, m_grid.GetCols() - 1)));
    m_grid.selectionModel()->select(blocks, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(m_grid.GetSelectedRows(), std::vector<int>({3, 4}));
    for (int row = 1; row < m_grid.GetRows(); ++row)
        EXPECT_EQ(bool(m_grid.GetIsSelected(row)), row == 3 || row == 4) << row;
}

TEST_F(GridTest, CellColoursReadBackExactlyAsSet)
{
    BindBook();
    EXPECT_EQ(m_grid.GetCellBackColor(4, 3), CVSFlexGrid::kDefaultColour);
    // Row numbers in one colour over the whole column, one cell of it in another.
    m_grid.SetCellForeColor(1, 1, 20, 1, RGB(0, 0, 0x80));
    m_grid.SetCellForeColor(6, 1, 6, 1, RGB(1, 2, 3));
    EXPECT_EQ(m_grid.GetCellForeColor(5, 1), RGB(0, 0, 0x80));
    EXPECT_EQ(m_grid.GetCellForeColor(6, 1), RGB(1, 2, 3));
    EXPECT_EQ(m_grid.GetCellForeColor(6, 2), CVSFlexGrid::kDefaultColour);

    // A highlight painted over a colour other code set, then taken off with the values read
    // before it: the cell is as it was, black included.
    m_grid.SetCellBackColor(4, 3, 4, 3, RGB(0x12, 0x34, 0x56));
    m_grid.SetCellForeColor(4, 3, 4, 3, RGB(0, 0, 0));
    const COLORREF back = m_grid.GetCellBackColor(4, 3);
    const COLORREF fore = m_grid.GetCellForeColor(4, 3);
    m_grid.SetCellBackColor(4, 3, 4, 3, RGB(0, 0x78, 0xD7));
    m_grid.SetCellForeColor(4, 3, 4, 3, RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(m_grid.GetCellBackColor(4, 3), RGB(0, 0x78, 0xD7));
    m_grid.SetCellBackColor(4, 3, 4, 3, back);
    m_grid.SetCellForeColor(4, 3, 4, 3, fore);
    EXPECT_EQ(m_grid.GetCellBackColor(4, 3), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(m_grid.GetCellForeColor(4, 3), RGB(0, 0, 0));
    EXPECT_EQ(m_grid.model()->data(m_grid.model()->index(3, 3), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0x12, 0x34, 0x56));

    // A cell given the default back leaves no colour of its own, even under a range.
    m_grid.SetCellForeColor(6, 1, 6, 1, CVSFlexGrid::kDefaultColour);
    EXPECT_EQ(m_grid.GetCellForeColor(6, 1), CVSFlexGrid::kDefaultColour);
    EXPECT_EQ(m_grid.GetCellForeColor(7, 1), RGB(0, 0, 0x80));

    // The cell really is drawn in its colour.
    m_grid.SetRow(10);
    QCoreApplication::processEvents();
    const QImage shot = m_grid.viewport()->grab().toImage();
    const QRect rect = m_grid.visualRect(m_grid.model()->index(3, 3));
    EXPECT_EQ(shot.pixelColor(rect.left() + 2, rect.center().y()), QColor(0x12, 0x34, 0x56));

    // Binding again forgets every colour.
    BindBook();
    EXPECT_EQ(m_grid.GetCellBackColor(4, 3), CVSFlexGrid::kDefaultColour);
    EXPECT_EQ(m_grid.GetCellForeColor(5, 1), CVSFlexGrid::kDefaultColour);
}

TEST_F(GridTest, MarksFollowTheirRecordsThroughDeleteAndRefresh)
{
    BindBook();
    for (int row : {3, 6, 9})
        m_grid.SetCellChecked(row, row, CVSFlexGrid::flexChecked);
    EXPECT_EQ(m_grid.GetMarks().Count(), 3);
    EXPECT_EQ(m_grid.model()->data(m_grid.model()->index(5, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Delete the record of row 4 and refresh: the marked people move up with their rows.
    ASSERT_TRUE(m_ctl.MoveToPosition(4));
    ASSERT_TRUE(m_ctl.DeleteRecord());
    m_grid.Refresh();
    EXPECT_EQ(m_grid.GetRows(), 20);
    QStringList marked;
    for (int row = 1; row < m_grid.GetRows(); ++row)
        if (m_grid.GetCellChecked(row) == CVSFlexGrid::flexChecked)
            marked << NameAt(row);
    EXPECT_EQ(marked, QStringList({"Person 03", "Person 06", "Person 09"}));

    // A marked record that is deleted leaves the marks, so no later record inherits it.
    ASSERT_TRUE(m_ctl.MoveToPosition(5));
    EXPECT_EQ(Name(m_ctl), QStringLiteral("Person 06"));
    ASSERT_TRUE(m_ctl.DeleteRecord());
    m_grid.Refresh();
    EXPECT_EQ(m_grid.GetMarks().Count(), 2);

    // A re-sort keeps them on their people as well.
    ASSERT_TRUE(m_ctl.SortBy(QStringLiteral("Name"), {}, {}, 1, 0, 0));
    m_grid.Refresh();
    EXPECT_EQ(NameAt(1), QStringLiteral("Person 20"));
    marked.clear();
    for (int row = 1; row < m_grid.GetRows(); ++row)
        if (m_grid.GetCellChecked(row) == CVSFlexGrid::flexChecked)
            marked << NameAt(row);
    EXPECT_EQ(marked, QStringList({"Person 09", "Person 03"}));

    // Save, change, restore; binding empties marks and the saved copy.
    m_grid.GetMarks().Save();
    m_grid.SetCellChecked(1, m_grid.GetRows() - 1, CVSFlexGrid::flexChecked);
    EXPECT_EQ(m_grid.GetMarks().Count(), 18);
    m_grid.GetMarks().Restore();
    EXPECT_EQ(m_grid.GetMarks().Count(), 2);
    BindBook();
    EXPECT_EQ(m_grid.GetMarks().Count(), 0);
    m_grid.GetMarks().Restore();
    EXPECT_EQ(m_grid.GetMarks().Count(), 0);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(GridTest, RefreshFollowsTheRecordsetAndLoadsAgain)
{
    BindBook();
    m_grid.SetRow(12);
    ASSERT_TRUE(m_ctl.SortBy(QStringLiteral("Age"), {}, {}, 1, 0, 0));
    EXPECT_EQ(m_ctl.GetPosition(), 1);
    m_events.lines.clear();
    m_grid.Refresh();
    EXPECT_EQ(m_events.lines, QStringList({"change 1,2", "loaded 1,2"}));
    EXPECT_EQ(NameAt(1), QStringLiteral("Person 20"));
    EXPECT_EQ(m_grid.GetTextMatrix(20, 4), QStringLiteral("21"));
    // The current-row picture sits on the current row only.
    QImage picture(9, 9, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    m_grid.SetRowIndicator(picture);
    EXPECT_FALSE(m_grid.model()->data(m_grid.model()->index(0, 1), Qt::DecorationRole).isNull());
    m_grid.SetRow(4);
    EXPECT_TRUE(m_grid.model()->data(m_grid.model()->index(0, 1), Qt::DecorationRole).isNull());
    EXPECT_FALSE(m_grid.model()->data(m_grid.model()->index(3, 1), Qt::DecorationRole).isNull());
    EXPECT_EQ(m_ctl.GetPosition(), 4);
}

TEST_F(GridTest, TheCurrentRowsPictureLeavesItsNumberWhole)
{
    // As the database view sets the number column up, with numbers of three digits.
    QString more;
    for (int i = 21; i <= 120; ++i)
        more += QStringLiteral("INSERT INTO Book VALUES ('Person %1', 'Bath', %1, '0%1');").arg(i);
    Sql(more.toUtf8().constData());
    m_ctl.Requery();
    ASSERT_NO_FATAL_FAILURE(BindAsTheView());
    ASSERT_EQ(m_grid.GetRows(), 121);
    QTableView* fixed = m_grid.GetFixedView();
    // Row 111's number cell, while another row is current and while it is.
    const auto cellOf111 = [&](int current) {
        m_grid.SetRow(current);
        m_grid.SetCol(3);
        QCoreApplication::processEvents();
        return fixed->viewport()->grab().toImage().copy(fixed->visualRect(m_grid.model()->index(110, 1)));
    };
    const QImage plain = cellOf111(112);
    const QImage marked = cellOf111(111);
    ASSERT_FALSE(plain.isNull());
    // Past the picture the cell is the same: the number stays whole beside it.
    ASSERT_GT(plain.width() / 2, m_marker.width() + 3);
    const QRect number(plain.width() / 2, 0, plain.width() - plain.width() / 2, plain.height());
    EXPECT_EQ(marked.copy(number), plain.copy(number));
    bool inked = false;
    for (int y = 0; y < number.height() && !inked; ++y)
        for (int x = number.left(); x <= number.right() && !inked; ++x)
            inked = qGray(plain.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
    // The picture is drawn on the current row only.
    EXPECT_NE(marked, plain);
}

// A book of six-digit row numbers: the number column sized for the largest number shows the
// current row's picture and that number side by side, each whole.
TEST_F(GridTest, TheLargestRowNumberFitsBesideTheCurrentRowsPicture)
{
    Sql("INSERT INTO Book WITH RECURSIVE n(i) AS (SELECT 21 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "SELECT 'Person ' || i, 'Bath', i, '0' || i FROM n;");
    m_ctl.Requery();
    ASSERT_NO_FATAL_FAILURE(BindAsTheView());
    const int last = m_grid.GetRows() - 1;
    ASSERT_EQ(last, 100000);
    QTableView* fixed = m_grid.GetFixedView();
    // The last row's number cell, in a column of the given width.
    const auto lastCell = [&](int width, int current) {
        m_grid.SetColWidth(1, width);
        m_grid.SetRow(current);
        m_grid.SetCol(3);
        QCoreApplication::processEvents();
        return fixed->viewport()->grab().toImage().copy(fixed->visualRect(m_grid.model()->index(last - 1, 1)));
    };
    const auto inkedColumns = [](const QImage& cell) {
        std::vector<bool> inked(size_t(cell.width()));
        for (int x = 0; x < cell.width(); ++x)
            for (int y = 0; y < cell.height(); ++y)
                inked[size_t(x)] = inked[size_t(x)] || qGray(cell.pixel(x, y)) < 128;
        return inked;
    };
    const int fit = m_grid.RowNumberFit();
    // The last row first: it is scrolled into view, and stays there when the row above it is
    // made current.
    const QImage marked = lastCell(fit, last);
    const QImage plain = lastCell(fit, last - 1);
    ASSERT_EQ(plain.size(), marked.size());
    // The number is whole: its ink is that of the number in a column twice as wide.
    const QImage wide = lastCell(2 * fit, last - 1);
    EXPECT_EQ(wide.copy(wide.width() - plain.width(), 0, plain.width(), plain.height()), plain);
    // The picture covers none of it: the columns the picture changes hold no ink of the number.
    const std::vector<bool> number = inkedColumns(plain);
    int pictureColumns = 0, covered = 0;
    for (int x = 0; x < plain.width(); ++x) {
        if (marked.copy(x, 0, 1, marked.height()) != plain.copy(x, 0, 1, plain.height())) {
            ++pictureColumns;
            covered += number[size_t(x)] ? 1 : 0;
        }
    }
    EXPECT_GT(pictureColumns, 0);
    EXPECT_EQ(covered, 0);
}

TEST_F(GridTest, DraggingTheThumbAsksForTheRecordTip)
{
    m_grid.resize(640, 120);
    BindBook();
    QScrollBar* bar = m_grid.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    bar->setValue(2);  // not a drag: no tip
    EXPECT_TRUE(m_events.lines.isEmpty());
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    bar->setSliderDown(false);
    EXPECT_EQ(m_events.lines, QStringList({"tip 6"}));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Record:6"));
}

// What the grid reads rows with: positions to identities and identities to values, the
// cursor never moving, a row being edited showing its pending values.
TEST_F(GridTest, RowsAreReadByIdentityWithoutMovingTheCursor)
{
    LxRecordset* rs = m_ctl.GetRecordset();
    ASSERT_TRUE(m_ctl.MoveToPosition(3));
    m_owner.calls.clear();
    const LxVariant seventh = rs->BookmarkAt(7);
    EXPECT_EQ(rs->PositionOf(seventh), 7);
    std::vector<LxVariant> values = rs->RowValues(seventh);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].StringValue(), QStringLiteral("Person 07"));
    EXPECT_EQ(values[2].IntValue(), 27);
    EXPECT_EQ(m_ctl.GetPosition(), 3);
    EXPECT_TRUE(m_owner.calls.isEmpty());
    EXPECT_THROW(rs->BookmarkAt(0), LxDbError);
    EXPECT_THROW(rs->BookmarkAt(21), LxDbError);
    EXPECT_EQ(rs->PositionOf(LxVariant()), 0);

    rs->Field(0).SetValue(LxVariant::Str(QStringLiteral("Edited")));
    ASSERT_EQ(rs->EditMode(), adEditInProgress);
    EXPECT_EQ(rs->RowValues(rs->BookmarkAt(3))[0].StringValue(), QStringLiteral("Edited"));
    EXPECT_EQ(rs->RowValues(rs->BookmarkAt(4))[0].StringValue(), QStringLiteral("Person 04"));
    rs->CancelUpdate();

    // A row another program deleted: gone from the file, not from the keyset.
    Sql("DELETE FROM Book WHERE Name = 'Person 07'");
    try {
        rs->RowValues(seventh);
        ADD_FAILURE() << "a deleted row read";
    } catch (const LxDbError& error) {
        EXPECT_EQ(error.Error(), DB_E_DELETEDROW);
    }
    // The grid shows it empty rather than failing.
    BindBook();
    EXPECT_EQ(NameAt(7), QString());
    EXPECT_EQ(NameAt(8), QStringLiteral("Person 08"));
}

// The recordset closed under a bound grid: no rows, nothing read, the marks kept.
TEST_F(GridTest, RecordsetClosedUnderTheGrid)
{
    BindBook();
    m_grid.SetCellChecked(2, 2, CVSFlexGrid::flexChecked);
    ASSERT_TRUE(m_ctl.CloseRecordset());
    m_grid.Refresh();
    EXPECT_EQ(m_grid.GetRows(), 1);
    EXPECT_EQ(m_grid.GetMarks().Count(), 1);
    EXPECT_TRUE(m_grid.GetRowBookmark(1).IsEmptyOrNull());
    EXPECT_FALSE(m_pane.grab().isNull());
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(GridTest, UnboundGridKeepsTexts)
{
    m_grid.SetFixedCols(0);
    m_grid.SetCols(3);
    m_grid.SetRows(4);
    EXPECT_TRUE(m_grid.SetTextMatrix(0, 2, QStringLiteral("Field3")));
    EXPECT_TRUE(m_grid.SetTextMatrix(3, 1, QStringLiteral("x")));
    EXPECT_FALSE(m_grid.SetTextMatrix(4, 1, QStringLiteral("outside")));
    EXPECT_EQ(m_grid.GetTextMatrix(3, 1), QStringLiteral("x"));
    EXPECT_FALSE(m_grid.GetFixedView()->isVisible());
    m_grid.SetRows(2);
    m_grid.SetRows(4);
    EXPECT_EQ(m_grid.GetTextMatrix(3, 1), QString());
    EXPECT_EQ(m_grid.GetCellChecked(1), 0);
}

TEST_F(GridTest, RedrawSuspendsAndResumes)
{
    BindBook();
    m_grid.SetRedraw(0);
    EXPECT_FALSE(m_grid.updatesEnabled());
    m_grid.SetRedraw(2);
    EXPECT_TRUE(m_grid.updatesEnabled());
}

// For a person to look at: the grid over 20 rows as the database view sets it up.
TEST_F(GridTest, ScreenshotOfTwentyRows)
{
    ASSERT_NO_FATAL_FAILURE(BindAsTheView());
    m_grid.AutoSize(2, 5);
    m_grid.SetCellChecked(2, 2, CVSFlexGrid::flexChecked);
    m_grid.SetCellChecked(5, 7, CVSFlexGrid::flexChecked);
    m_grid.SetRow(4);
    m_grid.SetCol(3);
    m_grid.SetCellBackColor(4, 3, 4, 3, LxColor::FromQColor(m_grid.palette().color(QPalette::Highlight)));
    m_grid.SetCellForeColor(4, 3, 4, 3, LxColor::FromQColor(m_grid.palette().color(QPalette::HighlightedText)));
    m_grid.resize(640, 460);
    QCoreApplication::processEvents();
    const QImage shot = m_pane.grab().toImage();
    const QString path = QStringLiteral(QT_TESTCASE_BUILDDIR "/grid-20-rows.png");
    ASSERT_TRUE(shot.save(path));
    EXPECT_EQ(QImage(path).size(), shot.size());
}

TEST(GridFont, FromTheProfileOrTheApplicationFont)
{
    SettingsSandbox sandbox;
    LOGFONTW font;
    font.lfQuality = 5;
    EXPECT_TRUE(LoadGridFont(font));
    EXPECT_EQ(QString::fromUtf16(font.lfFaceName), QApplication::font().family());
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfHeight, 9);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic + font.lfUnderline + font.lfStrikeOut + font.lfWidth + font.lfQuality, 0);

    const QString section = QStringLiteral("Database\\Font");
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileString(section, QStringLiteral("Name"), QStringLiteral("DejaVu Sans Condensed Extra Long Face"));
    profile.WriteProfileInt(section, QStringLiteral("CharSet"), 128);
    profile.WriteProfileInt(section, QStringLiteral("Weight"), 700);
    profile.WriteProfileInt(section, QStringLiteral("Italic"), 1);
    profile.WriteProfileInt(section, QStringLiteral("Size"), 12);
    EXPECT_TRUE(LoadGridFont(font));
    EXPECT_EQ(QString::fromUtf16(font.lfFaceName), QStringLiteral("DejaVu Sans Condensed Extra Lon"));
    EXPECT_EQ(font.lfCharSet, 128);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfHeight, 12);

    CVSFlexGrid grid;
    profile.WriteProfileString(section, QStringLiteral("Name"), QStringLiteral("DejaVu Serif"));
    LoadGridFont(font);
    grid.SetGridFont(font);
    EXPECT_EQ(grid.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(grid.font().pointSize(), 12);
    EXPECT_TRUE(grid.font().bold());
    EXPECT_TRUE(grid.font().italic());
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), grid.fontMetrics().height() + 4);
    EXPECT_EQ(grid.GetFixedView()->verticalHeader()->defaultSectionSize(), grid.verticalHeader()->defaultSectionSize());
}

}  // namespace
