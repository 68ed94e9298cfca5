// The table object: a grid of cells, each holding at most one layout object (any family, a
// nested table included). The grids describe the unrotated table; the frame is the rotated,
// scaled picture of them. Every change of geometry or content ends in a relayout that makes
// grid, frame and contents agree again.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "platform/LxPen.h"
#include "table/TableCellList.h"
#include "table/TableEdgeBands.h"
#include "table/TableGrid.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CTableCell;
struct LxProfileCounters;

class CTableObj : public CLxObj, public LxObjCells {
    DECLARE_SERIAL(CTableObj)
public:
    // Kinds of hit codes (ClassifyHitCode).
    enum HitKind : int { HitNone = 0, HitFrame = 1, HitColumnLine = 3, HitRowLine = 4, HitCell = 5, HitOther = 6 };
    static constexpr int kFirstCellCode = 1024;
    static constexpr int kMaxCount = 100;
    static constexpr WORD kFormatVersion = 110;

    CTableObj();
    explicit CTableObj(const RECT& rect);
    ~CTableObj() override;
    CTableObj(const CTableObj&) = delete;
    CTableObj& operator=(const CTableObj&) = delete;

    // ---- The layout-object contract -------------------------------------------------------
    void Serialize(CArchive& ar) override;
    void DrawHandles(LxDC* pDC, int mode) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    RECT GetHandleRect(int handle, CLxView* view, int mode) const override;
    int HitTest(POINT point, CLxView* view, int mode) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void SetMark(BYTE value) override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT mask, int unused = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT mask, int colorSelector = 0, CLxPanel* panel = nullptr) override;
    void SetDocument(CLxDoc* document) override;
    LxObjPtr Clone() override;
    void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out) override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL SetRect(const RECT& rect) override;
    int EditProperties() override { return 1; }
    BOOL Rotate(int angle) override;
    int Ungroup(CLxObjList* list) override;
    void Invalidate(CLxView* view) override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportData(const QMimeData* data, UINT format, int length) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;
    void ApplyMergeRecord(LxMergeLink* link, BOOL showNames) override;
    void StepNumbering(int direction) override;
    void UpdateLinked(const QString& text, int linkID) override;
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override;
    void ClearValue() override;
    void SetRightToLeft(BOOL rightToLeft) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // ---- The cells as the object-tree walkers see them --------------------------------------
    int GetCellCount() override { return int(m_cells.size()); }
    CLxObj* GetCellObject(int cell) override;
    LxObjPtr DetachCellObject(int cell) override;
    void SetCellObject(int cell, LxObjPtr obj) override;

    // ---- Construction and copy ------------------------------------------------------------
    void CopyFrom(const CTableObj& other);
    void DeleteCells();

    // ---- Hit codes ------------------------------------------------------------------------
    int ClassifyHitCode(int code) const;
    // (column, row) of a cell code; (0, 0) for other codes.
    POINT GetCellAddress(int code) const;
    int GetCellCode(int column, int row) const { return kFirstCellCode + (row - 1) * m_nColumns + (column - 1); }
    // The column line of a column-line code, the row line of a row-line code, else -1.
    int GetGridLineIndex(int code) const;
    CTableCell* GetCellAtCode(int code) const;
    bool IsInnerColumnLine(int code) const { return code > 9 && code < m_nColumns + 9; }
    bool IsInnerRowLine(int code) const { return code > m_nColumns + 10 && code < m_nColumns + m_nRows + 10; }

    // ---- Lookups --------------------------------------------------------------------------
    CTableCell* GetCellAt(int column, int row) const;
    // Kinds of cell rectangles: 0 inner (contents), 1 whole, 2 drag area.
    CTableCell* GetCellAtPoint(int kind, int x, int y) const;
    CLxObj* GetContentAtCode(int code) const;
    bool HasNoContent() const;
    void ClearCellLinks();

    // ---- Derived lengths ------------------------------------------------------------------
    int GetCellMargin() const;
    int GetMinimumGap() const;
    // Half the pen width, rounded up: how far the pen reaches outside a line.
    int GetPenHalf() const;
    int GetDragInset() const;
    int GetLineStripHalfWidth() const;

    // ---- Layout and geometry --------------------------------------------------------------
    // Whether both grids hold count + 1 lines; a table without them has nothing to lay out.
    bool HasGrid() const;
    void ResetGrid(int columns, int rows);
    void InitGrid(int mode, int column, int row);
    void BuildCells();
    void ScaleGridToFrame(int columns, int rows);
    void FitColumns(int mode);
    void FitRows(int mode);
    void UpdateFrameFromGrid();
    bool FitCellContents(int mode);
    void Relayout(int mode);
    POINT GetGridPoint(int angle, int i, int j) const;
    POINT GridToFrame(POINT point) const;
    RECT GetGridRect(int column1, int row1, int column2, int row2) const;
    RECT GetCellRect(const CTableCell* cell, int kind) const;

    // ---- Drawing pieces (also drawn by derived objects) --------------------------------------
    void FillCellBackground(LxDC* pDC, const RECT& rect, DWORD flags, bool libraryPattern, const LOGBRUSH& brush,
                            COLORREF background);
    // The cell's own pattern or picture, else the object's fill, over the cell's rectangle.
    void FillCellBackground(LxDC* pDC, const CTableCell* cell, const RECT& rect, DWORD flags);
    void DrawCellBorders(LxDC* pDC, const LxPen& pen, int lastColumn, int lastRow, const RECT& rect);
    // The pen the grid lines take once the object's pen is selected: that pen, or on screen for a
    // pen of none the guide colour chosen against `under`, what the object is drawn over.
    static LxPen GridLinePen(LxDC* pDC, COLORREF under, DWORD flags);
    // A cell's edges in device pixels and the pen's width there. Between the two calls the
    // device context maps 1:1 in pixels with a one-pixel pen of the border's style and colour.
    struct DeviceEdges {
        int left, top, right, bottom, wx, wy;
        int saved;
        LxPen oldPen;
    };
    static DeviceEdges BeginDeviceEdges(LxDC* pDC, const LxPen& pen, const RECT& rect);
    static void EndDeviceEdges(LxDC* pDC, const DeviceEdges& e);
    void DrawHorizontalEdge(LxDC* pDC, bool outer, int x1, int y, int x2, int wx, int wy);
    void DrawVerticalEdge(LxDC* pDC, bool outer, int x, int y1, int y2, int wx, int wy);
    // count one-pixel lines from `first` on across, each from `from` to `to` along. While the
    // cells are drawn the bands are gathered and painted with the next background under them
    // or after the last cell; otherwise at once.
    void DrawEdgeLines(LxDC* pDC, bool horizontal, int64_t first, int count, int64_t from, int64_t to);

    // ---- Editing entry points of the layout view's tools ------------------------------------
    int CanDropIntoCell(POINT point, CLxView* view, CLxObj* obj) const;
    int DropIntoCell(POINT point, CLxView* view, CLxObj* obj);
    // A parentless copy of the cell's content; unless Ctrl is held the content itself is
    // deleted and the cell emptied. Owned by the caller.
    LxObjPtr TakeObjectFromCell(int code);
    CLxObj* GetTextObjAt(POINT point) const;
    int GetCellHitCode(const CLxObj* obj) const;
    int GetCellObjectsInRange(std::vector<CLxObj*>& list, int left, int top, int right, int bottom) const;
    int GetAllCellObjects(std::vector<CLxObj*>& list) const;
    int PasteCsv(const QMimeData* dataObject);
    // Moves a line of the unrotated grid towards the unrotated point and answers the change;
    // false leaves the line to the table's own rule.
    using GridLineRule = std::function<bool(bool column, int line, POINT point, int& change)>;
    int DragGridLine(int code, bool apply, int x, int y, const GridLineRule& rule = {});
    int GetGridLineEdge(int code, int angle, bool ctrl) const;
    static int RotateEdgeHandle(int edge, int angle);
    // The table format version of the table record being read (cells test it); each table
    // read sets its own and gives the outer table's back when it is done.
    static WORD ReadingFormatVersion();

    // ---- Fields, in declaration order -----------------------------------------------------
    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
    int32_t m_bAutoSize = 0;
    int32_t m_bKeepSize = 1;
    CTableGrid m_columnGrid;
    CTableGrid m_rowGrid;
    CTableCellList m_cells;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    // The first step of drawing a table: the placeholder frame and, when the grid shows, each
    // cell's background under the object's drawing attributes, after which `border` draws the
    // cell's edges with the grid line pen.
    using CellBorderDrawer = std::function<void(const CTableCell& cell, const RECT& rect, const LxPen& pen)>;
    void DrawCellBackgrounds(LxDC* pDC, DWORD flags, const CellBorderDrawer& border);

    // One table record being read: its table format version (the cells test it) and the
    // nesting depth, given back to the outer table's when it ends.
    class ReadScope {
    public:
        ReadScope();
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
        static void SetVersion(WORD version);

    private:
        WORD m_saved;
    };
    // The archive forms of a grid and of the cell list (empty texts are left out of a write).
    static void SerializeGridLines(CArchive& ar, CTableGrid& grid);
    // A read is given the grid (columns and rows from 1 to 100): the list read is repaired for
    // it, and its cells count against the layout's cell limit.
    void SerializeCellList(CArchive& ar, int columns = 0, int rows = 0);
    // The cells' element of the package, written without empty texts or read into new cells
    // for the grid, which counts against the layout's cell limit.
    void XmlSerializeCells(CLayoutPackage* package, LxXmlElement element, bool storing, int columns = 0, int rows = 0);
    // The section of the INI export that a content of the INI kind writes into, counted up;
    // false for kind 0, whose content is left out.
    static bool NextIniSection(int kind, LxProfileCounters& counters, QString& section);
    void AdoptCells();
    // After a read: counts held to 1..100, an unusable grid split evenly, the cells rebuilt.
    void RepairAfterRead();
    // After either read: owner of every cell, the repair, a repaint and the relayout, frame kept.
    void FinishRead();

private:
    // The relayout that follows a content change: the frame kept (auto-size 0) or fitted.
    void StandardRelayout() { Relayout(0); }
    void FitGridLines(int mode, bool columns);
    // The cell rebuild; the document's link check after it only outside a file read, where
    // the page is still being filled.
    void RebuildCells(bool checkLinks);
    // The contents a save of the format leaves out of their cells: empty texts, and what the
    // format cannot hold; put back after the save.
    std::vector<std::pair<CTableCell*, LxObjPtr>> TakeOutUnsavedContents(int formatVersion);
    void PutBackContents(std::vector<std::pair<CTableCell*, LxObjPtr>>& kept);
    bool IsRightAngle() const;

    // The borders drawn while the cells are drawn, not yet painted.
    CTableEdgeBands m_edgeBands;
    bool m_gatherEdges = false;
};
