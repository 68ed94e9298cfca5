/*
 * Builds a fixed grid of panes and swaps real windows into it. CreateStatic fills the cells with
 * placeholders; CreateView makes an object from its runtime class, and PlacePane puts its widget
 * where the placeholder stood, numbers it and records it in m_panes. A nested splitter enters its
 * outer one through the same PlacePane. CreateStatic must come first: until then the grid has no
 * rows and the range checks refuse every cell.
 */
#include "platform/framework/SplitterWnd.h"

#include "platform/LxControlId.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd(QWidget* parent) : QSplitter(parent), CWnd(this)
{
}

BOOL CSplitterWnd::CreateStatic(QWidget* pParent, int nRows, int nCols, int nID)
{
    if (m_nRows || nRows < 1 || nCols < 1 || nRows > kMaxPanes || nCols > kMaxPanes)
        return FALSE;
    if (auto* outer = dynamic_cast<CSplitterWnd*>(pParent)) {
        // The number is turned back into a cell: an offset of 18 gives row 18 / 16 = 1 and column
        // 18 % 16 = 2. The limit of 16 columns keeps this unambiguous. A refusal comes before
        // m_nRows is set, so this splitter still counts as not created.
        const int pane = nID - IdFromRowCol(0, 0);
        if (pane < 0 || !outer->PlacePane(pane / 16, pane % 16, this))
            return FALSE;
    } else if (pParent) {
        setParent(pParent);
    }
    m_nRows = nRows;
    m_nCols = nCols;
    m_panes.assign(size_t(nRows * nCols), QPointer<QWidget>());
    setChildrenCollapsible(false);
    if (nRows == 1) {
        setOrientation(Qt::Horizontal);
    } else {
        setOrientation(Qt::Vertical);
        if (nCols > 1) {
            for (int r = 0; r < nRows; ++r)
                addWidget(new QSplitter(Qt::Horizontal, this));
        }
    }
    // Placeholders keep the panes in their places until their views come.
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            RowSplitter(r)->addWidget(new QWidget);
        }
    }
    return TRUE;
}

QSplitter* CSplitterWnd::RowSplitter(int row) const
{
    // A grid with one row or one column has no inner splitters; this object holds the panes
    // itself.
    if (m_nRows == 1 || m_nCols == 1)
        return const_cast<CSplitterWnd*>(this);
    return static_cast<QSplitter*>(widget(row));
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, const LxSize& sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || m_panes[size_t(row * m_nCols + col)])
        return FALSE;
    if (!pViewClass || !pViewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)))
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    auto* wnd = static_cast<CWnd*>(object);
    if (!wnd)
        return FALSE;
    QWidget* widget = wnd->GetWidget();
    if (!widget) {
        delete object;
        return FALSE;
    }
    PlacePane(row, col, widget);
    // A frame in a pane builds its own client from the context, as a frame window does.
    if (auto* frame = dynamic_cast<CFrameWnd*>(wnd); frame && !frame->OnCreateClient(pContext))
        return FALSE;
    // One positive size is enough; the other is raised to 1, so 200 by 0 becomes 200 by 1.
    if (sizeInit.cx > 0 || sizeInit.cy > 0)
        widget->resize(std::max(sizeInit.cx, 1), std::max(sizeInit.cy, 1));
    if (pContext && pContext->m_pCurrentDoc) {
        if (auto* view = dynamic_cast<CView*>(wnd))
            pContext->m_pCurrentDoc->AddView(view);
    }
    return TRUE;
}

BOOL CSplitterWnd::PlacePane(int row, int col, QWidget* widget)
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || m_panes[size_t(row * m_nCols + col)])
        return FALSE;
    QSplitter* owner = RowSplitter(row);
    // A single column is indexed by row; in other grids the column counts within the row's
    // splitter.
    const int index = m_nCols == 1 ? row : col;
    QWidget* placeholder = owner->widget(index);
    owner->replaceWidget(index, widget);
    delete placeholder;
    LxControlId::Set(widget, IdFromRowCol(row, col));
    m_panes[size_t(row * m_nCols + col)] = widget;
    return TRUE;
}

// Gives one pane its size and settles the difference on the last. With sizes 100, 100, 300 and an
// ideal of 150 for index 0, the total 500 less 250 leaves 250 for the last pane. A remainder below
// 1 becomes 1.
void CSplitterWnd::KeepIdealSize(QSplitter* splitter, int index, int ideal)
{
    const int last = splitter->count() - 1;
    if (index < 0 || index >= last)
        return;
    // Only the last pane stretches, so a pane keeps its size when the window grows or shrinks.
    for (int i = 0; i <= last; ++i)
        splitter->setStretchFactor(i, i == last ? 1 : 0);
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    sizes[index] = std::max(0, ideal);
    int others = 0;
    for (int i = 0; i < last; ++i)
        others += sizes[i];
    sizes[last] = std::max(1, total - others);
    splitter->setSizes(sizes);
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal)
{
    // In a single row this splitter is horizontal, and a row index would resize a column.
    if (m_nRows > 1)
        KeepIdealSize(this, row, cyIdeal);
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal)
{
    if (m_nCols < 2)
        return;
    for (int r = 0; r < m_nRows; ++r)
        KeepIdealSize(RowSplitter(r), col, cxIdeal);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols)
        return nullptr;
    return CWnd::FromWidget(m_panes[size_t(row * m_nCols + col)]);
}
