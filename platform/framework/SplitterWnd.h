// Static panes on QSplitter: a grid of rows and columns fixed at creation, each pane made by
// CreateView and found by GetPane(row, col). Rows are a vertical splitter of horizontal ones.
#pragma once

#include "platform/framework/Wnd.h"

#include <QPointer>
#include <QSplitter>
#include <vector>

struct CCreateContext;

class CSplitterWnd : public QSplitter, public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    static constexpr int kMaxPanes = 16;

    explicit CSplitterWnd(QWidget* parent = nullptr);

    // 1 to 16 rows and columns; FALSE for other counts or a second call. Inside another
    // static splitter the new one takes that splitter's pane numbered `nID` (a nested
    // splitter); FALSE when that pane is out of range or taken.
    BOOL CreateStatic(QWidget* pParent, int nRows, int nCols, int nID = 0xE900);
    // Makes a view of the class in the pane, attached to the context's document; FALSE when
    // the pane is out of range or taken, or the class is not a view with a window.
    BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, const LxSize& sizeInit,
                    CCreateContext* pContext);
    // The pane's window, null for an empty pane or one out of range.
    CWnd* GetPane(int row, int col) const;
    // The height a row keeps and the width a column keeps (in every row) while the window
    // changes size; the last row and the last column take what is left, as they do when the
    // window first gets its size.
    void SetRowInfo(int row, int cyIdeal);
    void SetColumnInfo(int col, int cxIdeal);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    // The pane's number: 59648 + row * 16 + col.
    static int IdFromRowCol(int row, int col) { return 0xE900 + row * 16 + col; }

private:
    QSplitter* RowSplitter(int row) const;
    // Puts the widget in the empty pane in place of its placeholder.
    BOOL PlacePane(int row, int col, QWidget* widget);
    static void KeepIdealSize(QSplitter* splitter, int index, int ideal);

    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<QPointer<QWidget>> m_panes;  // row by row; a view deleted by its owner leaves an empty pane
};
