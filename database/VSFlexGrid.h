// The grid of the database views: a table view over CDBGridModel, driven by the views
// through the named operations below. Row 0 is the header row; the first FixedCols columns
// (a database grid's mark and row-number columns) stay in place while the others scroll.
// Bound to a connection, its rows are the main recordset's rows: a move in the grid moves
// the recordset, and the view moves the grid when the recordset moves. Widths are in twips
// (pixels = twips x logical dpi / 1440). Events reach the view through CVSFlexGridEvents.
#pragma once

#include "database/DBGridModel.h"
#include "database/DBRowMarks.h"
#include "database/VSFlexGridEvents.h"
#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QImage>
#include <QTableView>

#include <cstdint>
#include <vector>

class CDBCtl;
class LxPrintTarget;
class QItemSelectionModel;

// The grid font from the profile section "Database\Font"; the application font when no face
// is set there. Always TRUE.
BOOL LoadGridFont(LOGFONTW& font);

class CVSFlexGrid : public QTableView, public CWnd {
    DECLARE_DYNCREATE(CVSFlexGrid)
public:
    static constexpr COLORREF kDefaultColour = CDBGridModel::kDefaultColour;
    // Selection modes: single cells and ranges of them, or whole rows chosen as in a list.
    static constexpr int flexSelectionFree = 0;
    static constexpr int flexSelectionListBox = 3;
    // A row's mark (check-box state of column 0).
    static constexpr int flexChecked = 1;
    static constexpr int flexUnchecked = 2;

    CVSFlexGrid();
    ~CVSFlexGrid() override;

    // A visible child of the parent covering the rectangle, with the control id. One row
    // and one column, unbound.
    BOOL Create(const QString& windowName, const LxRect& rect, CWnd* parent, UINT id);
    void SetEvents(CVSFlexGridEvents* events) { m_events = events; }
    // Tells the view of a data error of the grid's editing (CVSFlexGridEvents::OnError).
    void RaiseError(int error)
    {
        if (m_events)
            m_events->OnError(error);
    }

    // ---- Binding -----------------------------------------------------------------------------
    // Binds to the connection's open main recordset: one row per record after the header,
    // FixedCols columns then one per field. Marks, cell colours and the field columns'
    // widths, hidden flags and data values start afresh. FALSE (and unbound) when the
    // recordset is not open. Data loaded follows.
    BOOL Bind(CDBCtl* ctl);
    // One row, one column, nothing bound, no marks.
    void Unbind();
    BOOL IsBound() const { return m_model->IsBound(); }
    // Reads the rows again after the recordset changed under the grid (requery, sort,
    // filter, added or deleted rows); marks of records that are gone are dropped. The
    // current row follows the recordset. Data loaded follows.
    void Refresh();

    // ---- Shape -------------------------------------------------------------------------------
    int GetRows() const { return m_model->Rows(); }
    int GetCols() const { return m_model->Cols(); }
    // Counts of an unbound grid; a bound grid's follow its recordset.
    void SetRows(int rows);
    void SetCols(int cols);
    int GetFixedCols() const { return m_fixedCols; }
    void SetFixedCols(int cols);

    // ---- Current cell and selection ----------------------------------------------------------
    // The current row (0 when there is none) and column (-1 when there is none).
    int GetRow() const;
    int GetCol() const;
    void SetRow(int row);
    void SetCol(int col);
    // The other corner of the selection; the current cell's own row and column when only
    // it is selected, -1 without a current cell.
    int GetRowSel() const;
    int GetColSel() const;
    // Selects from the current cell to the given corner.
    void SetRowSel(int row);
    void SetColSel(int col);
    // The selected range with its first row and column before its last ones; the current
    // cell when nothing else is selected (-1 each without a current cell).
    void GetSelection(int& row1, int& col1, int& row2, int& col2) const;
    int GetSelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode);
    BOOL GetIsSelected(int row) const;
    void SetIsSelected(int row, BOOL selected);
    // Rows row1 to row2 join the selection as whole rows, or leave it, as one range: the
    // cost does not grow with the rows the range holds or the ranges already selected.
    void SetRowsSelected(int row1, int row2, BOOL selected);
    // The selection becomes these rows as whole rows, each run of consecutive rows one
    // range; the order of `rows` does not matter.
    void SetSelectedRows(std::vector<int> rows);
    // The rows whose every cell is selected, ascending, read from the selection's ranges
    // rather than row by row.
    std::vector<int> GetSelectedRows() const;
    // Where the mouse last went down: row 0 the header, -1 outside the cells.
    int GetMouseRow() const { return m_mouseRow; }
    int GetMouseCol() const { return m_mouseCol; }

    // ---- Columns -----------------------------------------------------------------------------
    int32_t GetColData(int col) const;
    void SetColData(int col, int32_t value);
    // The ADO type of a field column's values (adCurrency for currency); 0 for other columns.
    int GetColDataType(int col) const { return m_model->ColDataType(col); }
    // How a column shows its numbers (CDBGridModel::FormatNumber); the cell texts stay.
    QString GetColFormat(int col) const { return m_model->ColFormat(col); }
    void SetColFormat(int col, const QString& format) { m_model->SetColFormat(col, format); }
    BOOL GetColHidden(int col) const;
    void SetColHidden(int col, BOOL hidden);
    // Hides or shows the columns from `first` on, one per entry (columns past the grid are
    // left out), and lays the grid out once for all of them.
    void SetColsHidden(int first, const std::vector<bool>& hidden);
    // Twips; a width set is read back as set until the user resizes the column.
    int GetColWidth(int col) const;
    void SetColWidth(int col, int twips);
    // Sets the widths of the columns from `first` on, one per entry (columns past the grid are
    // left out), and lays the grid out once for all of them.
    void SetColWidths(int first, const std::vector<int>& twips);
    // Fits the widths of the columns to their header text and the rows on screen.
    void AutoSize(int col1, int col2);
    // Twips that show the largest row number of column 1 whole, beside the current row's picture;
    // 0 without data rows.
    int RowNumberFit() const;

    // ---- Cells -------------------------------------------------------------------------------
    QString GetTextMatrix(int row, int col) const { return m_model->CellText(row, col); }
    // The header row of any grid, every cell of an unbound one.
    BOOL SetTextMatrix(int row, int col, const QString& text);
    // Colours read back exactly as set; kDefaultColour where none was set, and setting it
    // gives a cell the grid's colour again.
    COLORREF GetCellBackColor(int row, int col) const { return m_model->CellColour(CDBGridModel::Back, row, col); }
    COLORREF GetCellForeColor(int row, int col) const { return m_model->CellColour(CDBGridModel::Fore, row, col); }
    void SetCellBackColor(int row1, int col1, int row2, int col2, COLORREF colour);
    void SetCellForeColor(int row1, int col1, int row2, int col2, COLORREF colour);
    // The record identity of a data row of a bound grid; empty for other rows.
    LxVariant GetRowBookmark(int row) const { return m_model->RowBookmark(row); }

    // ---- Marks -------------------------------------------------------------------------------
    // flexChecked or flexUnchecked for a data row of a bound grid, 0 for other rows.
    int GetCellChecked(int row) const;
    // Marks (flexChecked) or unmarks (anything else) the records of rows row1 to row2.
    void SetCellChecked(int row1, int row2, int state);
    CDBRowMarks& GetMarks() { return m_marks; }

    // ---- Look --------------------------------------------------------------------------------
    // 0 suspends drawing, any other value resumes it.
    void SetRedraw(int redraw);
    void ShowCell(int row, int col);
    // Scrolls so that the data row is the first one shown, as far as the rows below allow.
    void SetTopRow(int row);
    // The picture of the current row in column 1.
    void SetRowIndicator(const QImage& image) { m_model->SetRowIndicator(image); }
    // The tip shown beside the scroll thumb while it is dragged.
    void SetScrollTipText(const QString& text);
    // lfHeight holds the size in points.
    void SetGridFont(const LOGFONTW& font);

    // ---- Printing ----------------------------------------------------------------------------
    // Prints the grid as it is shown on the printer that the print set-up made current: a job
    // on its queue, or a PDF file for a printer bound to none. `option` is the caller's; the
    // grid asks nothing before it prints. FALSE when there is no printer or it took no page.
    BOOL PrintGrid(const QString& title, int option);
    // The same onto a target: the columns that are not hidden at their widths, the fixed ones
    // again at the left of every page; rows that do not fit go on further pages, columns that
    // do not fit across on pages of their own beside them. Every page starts with the title
    // and the header row. FALSE (the document aborted) when the target refused a page.
    BOOL PrintGrid(LxPrintTarget& target, const QString& title);

    CDBGridModel* GetModel() const { return m_model; }
    // The view that shows the fixed columns (tests).
    QTableView* GetFixedView() const;

    // Typing does not search the rows: a search would read every row's values.
    void keyboardSearch(const QString& search) override;

protected:
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Anything may be dragged over the cells (files to link, anything else to move); a drop
    // goes to the view.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FixedView;
    class PictureDelegate;
    class SelectionModel;
    class SpaceHeader;
    friend class FixedView;
    friend class SelectionModel;

    // A press at the row and column: the view hears of it before `base` acts on it (true
    // when the view cancelled it, and `base` never ran) and after.
    template <class Base>
    bool Press(QWidget* surface, int row, int col, QMouseEvent* event, const Base& base);
    template <class Base>
    void PressCells(QTableView* view, QMouseEvent* event, const Base& base);
    // A double click of the left button on a cell of either view.
    void DoubleClickCells(QTableView* view, QMouseEvent* event);
    void BeforeCurrentChange();
    void AfterCurrentChange();
    void MoveRecordset(int row);
    void SetCurrent(int row, int col);
    // The corner of the selection opposite the current cell; the current cell when it is
    // not inside a selected range.
    QModelIndex SelectionCorner() const;
    // Puts widths, hidden flags and the fixed area on both views.
    void ApplyColumns();
    void ApplyColumn(int col);
    void ColumnResized(int col, int pixels);
    int FixedWidth() const;
    int ToPixels(int twips) const;
    int ToTwips(int pixels) const;
    void FitColumnArrays(int keep);
    void SetRowHeights();

    CDBGridModel* m_model;
    SelectionModel* m_selection = nullptr;
    FixedView* m_fixed = nullptr;
    SpaceHeader* m_space = nullptr;
    CVSFlexGridEvents* m_events = nullptr;
    CDBRowMarks m_marks;
    int m_fixedCols = 0;
    int m_selectionMode = flexSelectionFree;
    int m_pendingCol = -1;  // the current column while there is no data row
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    std::vector<int> m_widths;  // twips, -1 for the default width
    std::vector<char> m_hidden;
    std::vector<int32_t> m_colData;
    bool m_applying = false;
    int m_userResized = -1;
    bool m_changing = false;
    // A left press on the header row, where a drag of its columns may start.
    QPoint m_headerPress;
    bool m_headerPressed = false;
    QString m_scrollTip;
};
