// A scrolling grid of equal cells, several per row, whose items the parent draws (WM_DRAWITEM),
// like an owner-drawn list box laid out in columns. It takes the place of a placeholder
// control of a dialog, keeps one current item, follows mouse, wheel and keys, tells the parent
// of selections (code 1) and double clicks (code 2) as list boxes do, and copies all its cells,
// drawn by the parent at an adjustable zoom, to the clipboard as one bitmap.
#pragma once

#include "platform/framework/IconButton.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/Wnd.h"

#include <QString>
#include <QWidget>

#include <list>
#include <vector>

class LxDC;
class QScrollBar;

constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT ODA_DRAWENTIRE = 1;

// What the parent is asked to draw: one cell of the list into the context.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    LxDC* hDC = nullptr;
    RECT rcItem;
    uintptr_t itemData = 0;
};

class CMultiCell : public QWidget, public CWnd {
    DECLARE_DYNAMIC(CMultiCell)
    DECLARE_MESSAGE_MAP()
public:
    CMultiCell();
    ~CMultiCell() override;

    // Puts the list in place of the dialog's control `id`: same place, number and style.
    BOOL ReplaceDlgItem(QWidget* dialog, int id);
    // Count, columns and rows per page (at least 1 each); with `clear` item data and texts
    // go. Neither repaints nor moves the current item.
    void SetItemCount(int count, int columns, int rows, BOOL clear);
    // Makes the item current (clamped; -1 on an empty list), scrolls to it and repaints.
    void SetCurSel(int index);
    int GetCurSel() const { return m_nCurSel; }
    int GetCount() const { return m_nCount; }
    // The first item whose data, as a text, equals `text` ignoring case, else -1; that item
    // (or item 0) becomes current.
    int FindItemText(const QString& text);
    // Keeps a copy of the text and makes it the item's data; answers the index.
    virtual int AddItemText(int index, const QString& text);
    // The default painting of a cell by its state, which owners call first.
    void DrawCellSelection(DRAWITEMSTRUCT* dis);
    // (0, 0, cell width, cell height), fixed at its first computation.
    RECT GetCellRect();
    // Case-insensitive; a null argument compares equal.
    static int CompareItemText(const QString* a, const QString* b);
    // The user's collation ignoring case (names of files sort so, whatever the directory's
    // own order).
    static int CompareTextNoCase(const QString& a, const QString& b);
    // The first visible row.
    int GetTopRow() const;
    // The keyboard handling as its message: virtual key codes.
    void OnKeyDown(UINT key);
    // Vertical scrolling by rows with the scroll bar's codes.
    void OnVScroll(UINT code, int position);
    // Draws every item into one bitmap at the "CopyListZoom" zoom and puts it on the clipboard.
    void OnEditCopy();
    // The bitmap OnEditCopy puts on the clipboard; null for an empty list and for a bitmap past
    // 16,384 pixels on a side or 256 MiB.
    QImage RenderCopy();
    // The zoom of the copy: "Settings" "CopyListZoom", 150 by default, within 10 to 1000.
    static int CopyZoom();

    BOOL m_bContextMenu = TRUE;
    int m_nColumns = 1;
    int m_nRows = 1;
    int m_nCurSel = 0;
    int m_nCount = 0;
    BOOL m_bSelFrame = FALSE;
    std::vector<uintptr_t> m_arrItemData;
    std::list<QString> m_listText;
    COLORREF m_clrBack;
    RECT m_rcCell;

protected:
    // A drawing request the parent left unanswered (0) comes back here: lists that draw their
    // own cells answer it. TRUE when drawn.
    virtual BOOL OnReflectedDrawItem(DRAWITEMSTRUCT* /*dis*/) { return FALSE; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int ItemRows() const;
    void UpdateScrollBar();
    void RedrawCell(int index);
    void NotifyParent(int code);
    void DrawItem(LxDC& dc, int index, const RECT& rect, UINT state);
    QRect ClientRect() const;

    QScrollBar* m_pScrollBar = nullptr;
};
