// The grid view of a database document: one row per record under a header row, column 0 each
// record's mark check box, column 1 its row number with the current-row picture, the fields
// from column 2. The grid is bound to the document's main recordset: a move in the grid moves
// the recordset, and the view moves the grid after every completed move of the recordset
// (FollowRecordset). The view's own virtual operations are the contract that the address-book
// view overrides; they come in the order of that contract.
#pragma once

#include "platform/LxTypes.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/View.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CCmdUI;
class CDBDoc;
class CDBGridEditDelegate;
class CDBGridFind;
class CVSFlexGrid;
class QMenu;
class QMimeData;

class CDBView : public QWidget, public CView {
    DECLARE_DYNCREATE(CDBView)
public:
    static constexpr UINT kGridId = 17200;

    explicit CDBView(QWidget* parent = nullptr);
    ~CDBView() override;

    CDBDoc* GetDBDocument() const;
    // Null until the first binding creates it.
    CVSFlexGrid* GetGrid() const { return m_grid; }

    // ---- The contract, in its order ---------------------------------------------------------
    // Binds the grid to the document's open recordset: marks clear, rows numbered, the first
    // visible field current. FALSE when the recordset is not open.
    virtual BOOL BindGrid();
    // Widths from "Layout Settings"/"CellWidths", or fitted to the content with automatic
    // widths on (or without an open recordset).
    virtual void RestoreColumnWidths();
    // One row and one column left, nothing bound.
    virtual BOOL DetachGrid();
    virtual void SortDescending();
    virtual void SortAscending();
    // The grid on the current printer with the title ("Lumarix Database" when empty) on each
    // page; nothing without a grid.
    virtual void PrintGrid(const QString& title, int option);
    virtual void ClearSelection();
    virtual void OnUpdateHasRecords(CCmdUI* pCmdUI);
    virtual void OnUpdateFilterSettings(CCmdUI* pCmdUI);
    virtual void OnUpdateCancelFilter(CCmdUI* pCmdUI);
    virtual void CancelFilter();
    virtual void FilterDialog();
    // Cancels the filter when one is set, else asks for one (the address-book view binds it).
    void OnToggleFilter();
    virtual void OnUpdateNewRecord(CCmdUI* pCmdUI);
    // The same test as OnUpdateHasRecords, in a slot of its own.
    virtual void OnUpdateHasRecords2(CCmdUI* pCmdUI);
    virtual void OnUpdateUndo(CCmdUI* pCmdUI);
    virtual void AddNewRecord();
    virtual void DeleteRecord();
    // A left click on a data row's mark toggles it.
    virtual void OnGridMouseDown(int button, int shift, int x, int y);
    virtual void SortDialog();
    virtual void FindDialog();
    virtual void SaveMarks();
    virtual void RestoreMarks();
    virtual void FormatColumns();
    virtual void OnUpdatePaste(CCmdUI* pCmdUI);
    virtual void Paste();
    virtual void OnUpdateCut(CCmdUI* pCmdUI);
    virtual void OnDestroy();
    virtual int OnCreate();
    // The row picture and the highlight of the current cell.
    virtual void HighlightCurrentRow();
    // The keyboard table of the view (virtual-key codes; flags unused).
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnGridKeyDown(int& keyCode, int shift);
    virtual void OnContextMenu(CWnd* window, const LxPoint& point);
    virtual BOOL DeleteSelectedRows(BOOL rangeOnly);
    // Closes the recordset, forgets the sort keys and reopens the source (ReopenSource).
    virtual void Reload();
    // After the recordset was closed: a text-like source (csv, txt, xml) is queried again
    // without a filter and bound; other sources leave the grid empty until their owner
    // reopens them. Nothing before the initial update or while the recordset is open.
    void ReopenSource();
    virtual void OnGridBeforeEdit(int row, int col, BOOL& cancel);
    virtual void RefreshRows();

    // ---- What the document and the merge link call ------------------------------------------
    // Grid row r + 1 shows record row r (row 0 is the header).
    virtual BOOL IsRowMarked(int gridRow);
    virtual void SetRowMark(int gridRow, BOOL on);
    // The grid's row count, header row included.
    virtual int GetRows();
    // Columns 1 to n - 1 take the widths in order; column 0 keeps its 256 twips.
    virtual BOOL ApplyColumnWidths(const std::vector<int32_t>& widths);
    // Entry 0 is 256, entry c the width of column c; FALSE (none) with one column or less.
    virtual BOOL GetColumnWidths(std::vector<int32_t>& widths);
    // Makes the last column whose header is the title current; FALSE when there is none.
    virtual BOOL SelectColumnByTitle(const QString& title);
    // 0 suspends drawing, any other value resumes it.
    virtual void SetRedraw(int redraw);
    // Puts the grid's current row on the recordset's position (after a move, requery, sort,
    // filter or delete that the grid did not make itself).
    virtual void FollowRecordset();

    // ---- Operations of their own ------------------------------------------------------------
    BOOL CreateGrid();
    void MapColumnsToFields();
    int GetCurrentFieldIndex() const;
    void SelectFieldColumn(int fieldIndex);
    void SaveColumnWidths();
    void SetGridFont(const LOGFONTW& font);
    void OnGridLeaveCell();
    void OnGridDataLoaded();
    void OnGridRecordTip(int row);
    void OnGridBeforeMouseDown(int button, int shift, int x, int y, BOOL& cancel);
    void RefuseCornerAction(int row, int col, BOOL& cancel);
    // Find Next and Find Previous with the settings the find dialog left.
    void FindNext();
    void FindPrevious();
    void Cut();
    void Copy();
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnEditSelectAll();
    // A data error of the grid.
    void OnGridError(int error);
    // The first pop-up of shortcut menu 204 with its commands going to the target, the listed
    // commands left out; each pop-up asks the target's update handlers before it shows.
    // Null without the menu.
    static std::unique_ptr<QMenu> LoadContextMenu(CCmdTarget* target, QWidget* parent,
                                                  const std::vector<UINT>& leaveOut = {});
    // The view's shortcut menu, its commands going to the parent frame; the caller runs it.
    virtual std::unique_ptr<QMenu> CreateContextMenu();
    // A double click on the grid; the mouse row and column say where.
    virtual void OnGridDblClick() {}
    // A drag on the header row takes the selected columns out as merge fields.
    void OnGridStartDrag();
    // The merge fields of the grid's columns first to last; null when there are none.
    QMimeData* PutMergeFields(int firstCol, int lastCol);
    // A data file dropped on the grid goes to the frame (0xC15); TRUE when it was one.
    BOOL OnGridDragDrop(const QMimeData* data);

    // Mark commands.
    void OnMarkOn();
    void OnMarkOff();
    void OnMarkInvert();
    void OnMarkAllOn();
    void OnMarkAllOff();
    void OnUpdateHasRows(CCmdUI* pCmdUI);

    void OnInitialUpdate() override;

    // The find settings of the last find; null until the first binding.
    CDBGridFind* GetFind() const { return m_find.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The shortcut menu at the pointer, through OnContextMenu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A cell editor is open.
    BOOL IsEditing() const;
    // Fits the field columns to their contents; the mark column keeps its fixed width, the
    // number column takes RowNumberWidth.
    void AutoSizeColumns();
    // Twips of column 1: its fixed width, wider when the largest row number needs more.
    int RowNumberWidth() const;

private:
    class GridEvents;

    // The first and last data columns that are not hidden; -1 when none is.
    void VisibleColumns(int& first, int& last) const;
    // Whole-row selection becomes cell selection.
    void CellSelection();
    // Tab and Shift+Tab of the keyboard table.
    void TabKey(BOOL back);
    // Left and Right: a column over, without changing the row.
    void StepColumn(BOOL left);
    void MoveRecord(BOOL previous);
    // Delete: whole rows go through the delete command of the frame; cells are emptied.
    void DeleteKey();
    void EnterKey(int shift);
    void ScrollColumnIntoView(int col);
    // The rows the mark commands act on.
    std::vector<int> ChosenRows() const;
    COLORREF RowNumberColour() const;
    BOOL IsRecordsetOpen() const;

    void OnEditUndo();
    void OnUpdateRecordNav(CCmdUI* pCmdUI);
    void OnRecordNav(UINT id);
    // Passes the view's command on to the frame as the frame's own.
    void OnShowInContacts();
    void OnUpdateRecordsetOpen(CCmdUI* pCmdUI);
    // The next-pane and previous-pane commands.
    void OnUpdateAlways(CCmdUI* pCmdUI);
    void OnFindDialog() { FindDialog(); }
    void OnSortDialog() { SortDialog(); }
    void OnSortAscending() { SortAscending(); }
    void OnSortDescending() { SortDescending(); }
    // Sorts by the current column's field, keeping the current record and column.
    void SortByCurrentColumn(BOOL descending);
    void OnFilterDialog() { FilterDialog(); }
    void OnCancelFilter() { CancelFilter(); }
    void OnAddNewRecord() { AddNewRecord(); }
    void OnDeleteRecord() { DeleteRecord(); }
    void OnPaste() { Paste(); }
    // 0xC12 to the parent frame, naming the document.
    void NotifyFrame();

    BOOL m_gridCreated = FALSE;
    COLORREF m_savedBackColour;
    COLORREF m_savedForeColour;
    std::unique_ptr<GridEvents> m_events;
    // Both made by the first binding, over the document and the grid.
    std::unique_ptr<CDBGridFind> m_find;
    std::unique_ptr<CDBGridEditDelegate> m_editDelegate;  // a child of the grid, deleted before it
    BOOL m_initialUpdateDone = FALSE;
    CVSFlexGrid* m_grid = nullptr;  // a child widget of the view
    BOOL m_editable = FALSE;
    LOGFONTW m_gridFont;
    QImage m_rowIndicator;
    int m_lastHighlightRow = -1;
    int m_lastHighlightCol = -1;

    DECLARE_MESSAGE_MAP()
};
