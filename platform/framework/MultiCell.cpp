/*
 * Draws and drives a scrolling grid of equal cells whose items are numbered row by row. The scroll
 * bar's value is the top row; painting, hit testing and keys combine it with the column count to
 * turn cells into item numbers and back. Mouse and keys move m_nCurSel, repaint the cells
 * concerned and tell the parent by WM_COMMAND. Screen and clipboard bitmap both draw through
 * DrawItem, which offers an item to the parent first. SetItemCount leaves selection and scroll
 * range alone, so SetCurSel belongs after it.
 */
#include "platform/framework/MultiCell.h"

#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxSysColor.h"
#include "platform/framework/WaitCursor.h"
#include "resources/CnCommandIds.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

IMPLEMENT_DYNAMIC(CMultiCell, CWnd)

BEGIN_MESSAGE_MAP(CMultiCell, CWnd)
    ON_COMMAND(CnCmd::Copy, OnEditCopy)
END_MESSAGE_MAP()

namespace {

constexpr int kDefaultZoom = 150, kMinZoom = 10, kMaxZoom = 1000;
// The copy is one bitmap of every cell: a long list at a high zoom would ask for more than
// any clipboard reader can take, so beyond these bounds nothing is copied.
constexpr qint64 kMaxCopySide = 16384, kMaxCopyBytes = qint64(256) << 20;
constexpr UINT kCopyMenuText = 1333;
constexpr int kNotifySelect = 1, kNotifyDoubleClick = 2;

}  // namespace

CMultiCell::CMultiCell() : CWnd(this), m_clrBack(GetSysColor(COLOR_BTNFACE))
{
    setFocusPolicy(Qt::StrongFocus);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setRange(0, 0);
    // A new scroll value shows other items in the same cells, so the whole list is repainted. The
    // bar is a child widget, and Qt deletes it with the list.
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int) { update(); });
}

CMultiCell::~CMultiCell() = default;

// The area for cells: the bar's strip is taken off even when there is nothing to scroll, so the
// cell width does not depend on the item count.
QRect CMultiCell::ClientRect() const
{
    const int bar = m_pScrollBar->sizeHint().width();
    return QRect(0, 0, std::max(0, width() - bar), height());
}

void CMultiCell::resizeEvent(QResizeEvent*)
{
    const int bar = m_pScrollBar->sizeHint().width();
    m_pScrollBar->setGeometry(width() - bar, 0, bar, height());
}

// Puts this control in the place of a dialog's placeholder, taking over its id, name, geometry,
// direction, help text, stacking and tab position. FALSE, with nothing changed, when there is no
// dialog or no such control. The placeholder is deleted, so pointers to it must not be kept.
BOOL CMultiCell::ReplaceDlgItem(QWidget* dialog, int id)
{
    // Looked up before this control takes the same id, so the search cannot find the list itself.
    QWidget* placeholder = dialog ? LxControlId::Find(dialog, id) : nullptr;
    if (!placeholder)
        return FALSE;
    setParent(dialog);
    LxControlId::Set(this, id);
    setObjectName(placeholder->objectName());
    setGeometry(placeholder->geometry());
    setLayoutDirection(placeholder->layoutDirection());
    setWhatsThis(placeholder->whatsThis());
    stackUnder(placeholder);
    // Needs both widgets in the same window, hence after setParent. The list follows the
    // placeholder and inherits its position once that is gone.
    QWidget::setTabOrder(placeholder, this);
    // setParent hides a widget, so visibility is set again. isHidden tells an explicit hide,
    // whereas isVisible would also be false for a dialog not shown yet.
    setVisible(!placeholder->isHidden());
    delete placeholder;
    return TRUE;
}

// Sets the grid's size; a negative count becomes 0, and columns and rows are at least 1, so the
// divisions by them are sound. Without `clear` the surviving items keep their data and added ones
// start at 0.
void CMultiCell::SetItemCount(int count, int columns, int rows, BOOL clear)
{
    m_nCount = std::max(count, 0);
    m_arrItemData.resize(size_t(m_nCount), 0);
    m_nColumns = std::max(columns, 1);
    m_nRows = std::max(rows, 1);
    if (clear) {
        // Item data may point into m_listText, so the pointers are zeroed along with the strings
        // they refer to.
        std::fill(m_arrItemData.begin(), m_arrItemData.end(), 0);
        m_listText.clear();
    }
}

int CMultiCell::ItemRows() const
{
    // Rounds up, so a partly filled last row counts: 10 items in 3 columns give 12 / 3 = 4 rows.
    return (m_nCount + m_nColumns - 1) / m_nColumns;
}

int CMultiCell::GetTopRow() const
{
    return m_pScrollBar->value();
}

void CMultiCell::UpdateScrollBar()
{
    // Keeps valueChanged from asking for a repaint while the range and value are being set;
    // SetCurSel asks for one itself.
    const QSignalBlocker block(m_pScrollBar);
    m_pScrollBar->setRange(0, std::max(0, ItemRows() - m_nRows));
    m_pScrollBar->setPageStep(m_nRows);
    const int row = m_nCurSel >= 0 ? m_nCurSel / m_nColumns : 0;
    // Puts the selected row at the bottom of the view: row 7 with 4 visible rows makes row 4 the
    // top. A selection in the first rows gives 0.
    m_pScrollBar->setValue(std::max(0, row - m_nRows + 1));
}

void CMultiCell::SetCurSel(int index)
{
    // The lower bound comes first, so that an empty list ends at -1, no selection, and not at 0.
    index = std::max(index, 0);
    index = std::min(index, m_nCount - 1);
    m_nCurSel = index;
    UpdateScrollBar();
    update();
}

// Selects the first item whose text matches without regard to case. With no match it returns -1
// but still selects item 0, so the caller must go by the result and not by the selection.
int CMultiCell::FindItemText(const QString& text)
{
    int found = -1;
    for (int i = 0; i < m_nCount; ++i) {
        // Reads the item data as a QString pointer, as AddItemText stores it; a list holding other
        // data must not be searched this way. Items with data 0 are skipped.
        const auto* item = reinterpret_cast<const QString*>(m_arrItemData[size_t(i)]);
        if (item && item->compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    SetCurSel(found >= 0 ? found : 0);
    return found;
}

int CMultiCell::AddItemText(int index, const QString& text)
{
    m_listText.push_back(text);
    // The item keeps the address of the string inside m_listText, so that container must not move
    // its elements while items refer to them. An index out of range stores the text but links no
    // item to it.
    if (index >= 0 && size_t(index) < m_arrItemData.size())
        m_arrItemData[size_t(index)] = reinterpret_cast<uintptr_t>(&m_listText.back());
    return index;
}

int CMultiCell::CompareItemText(const QString* a, const QString* b)
{
    // An item without text compares equal to everything.
    if (!a || !b)
        return 0;
    return CompareTextNoCase(*a, *b);
}

int CMultiCell::CompareTextNoCase(const QString& a, const QString& b)
{
    // Built once per thread and reused, since setting up a collator costs far more than one
    // comparison.
    thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

RECT CMultiCell::GetCellRect()
{
    // The size is worked out once and kept while m_rcCell is not empty. The division drops the
    // remainder: 100 pixels in 3 columns give cells of 33, leaving one pixel unused at the right.
    if (RECT(m_rcCell).IsRectEmpty()) {
        const QRect client = ClientRect();
        m_rcCell = RECT(0, 0, client.width() / m_nColumns, client.height() / m_nRows);
    }
    return m_rcCell;
}

void CMultiCell::DrawCellSelection(DRAWITEMSTRUCT* dis)
{
    if (!dis || !dis->hDC)
        return;
    LxDC& dc = *dis->hDC;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
    // Focus is tested first because the focused selection carries both flags. The colours are set
    // on the dc in frame mode too, for the text drawn afterwards.
    if (dis->itemState & ODS_FOCUS) {
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        back = GetSysColor(COLOR_HIGHLIGHT);
    } else if (dis->itemState & ODS_SELECTED) {
        text = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
        back = GetSysColor(COLOR_INACTIVECAPTION);
    }
    dc.SetTextColor(text);
    dc.SetBkColor(back);
    if (!m_bSelFrame) {
        dc.FillSolidRect(dis->rcItem, back);
        if (dis->itemState & ODS_FOCUS) {
            const LxPen oldPen = dc.SelectPen(LxPen(PS_DOT, 1, text));
            const LxBrush oldBrush = dc.SelectBrush(LxBrush::Null());
            dc.Rectangle(dis->rcItem);
            dc.SelectBrush(oldBrush);
            dc.SelectPen(oldPen);
        }
        return;
    }
    if (!(dis->itemState & ODS_SELECTED))
        return;
    // With m_bSelFrame the cell's content stays and only an outline is drawn, thicker when the
    // list has the focus.
    const int width = (dis->itemState & ODS_FOCUS) ? 3 : 2;
    const LxPen oldPen = dc.SelectPen(LxPen(PS_INSIDEFRAME, width, GetSysColor(COLOR_HIGHLIGHT)));
    const LxBrush oldBrush = dc.SelectBrush(LxBrush::Null());
    dc.Rectangle(dis->rcItem);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CMultiCell::DrawItem(LxDC& dc, int index, const RECT& rect, UINT state)
{
    CWnd* parent = GetParent();
    DRAWITEMSTRUCT dis;
    dis.CtlID = UINT(GetDlgCtrlID());
    dis.itemID = UINT(index);
    dis.itemState = state;
    dis.hwndItem = GetSafeHwnd();
    dis.hDC = &dc;
    dis.rcItem = rect;
    // The cast makes a negative index huge, so one comparison covers both ends; an item out of
    // range gets 0.
    dis.itemData = size_t(index) < m_arrItemData.size() ? m_arrItemData[size_t(index)] : 0;
    // A parent that does not draw the item reflects the request back to the list.
    if (!parent || !parent->SendMessage(WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis)))
        OnReflectedDrawItem(&dis);
}

void CMultiCell::paintEvent(QPaintEvent* event)
{
    const QRect client = ClientRect();
    if (client.isEmpty())
        return;
    // Cells are drawn into an image first and copied in one go, which avoids flicker. The inner
    // block ends the dc's life before the image is painted onto the widget.
    QImage buffer(client.size(), QImage::Format_RGB32);
    buffer.fill(LxColor::ToQColor(m_clrBack));
    {
        LxDC dc = LxDC::ForImage(buffer, 96, 96);
        const RECT cell = GetCellRect();
        const int top = GetTopRow();
        for (int r = 0; r < m_nRows; ++r) {
            for (int c = 0; c < m_nColumns; ++c) {
                // With the top row at 2 and 3 columns, the cell in visible row 1, column 2 is item
                // (2 + 1) * 3 + 2 = 11.
                const int index = (top + r) * m_nColumns + c;
                RECT rect(c * cell.Width(), r * cell.Height(), (c + 1) * cell.Width(), (r + 1) * cell.Height());
                if (!event->rect().intersects(QRect(rect.left, rect.top, rect.Width(), rect.Height())))
                    continue;
                if (index < m_nCount) {
                    // Whoever draws the item may change pens, colours or fonts; saving and
                    // restoring keeps that from reaching the next cell.
                    const int saved = dc.SaveDC();
                    UINT state = 0;
                    if (index == m_nCurSel)
                        state = hasFocus() ? (ODS_SELECTED | ODS_FOCUS) : ODS_SELECTED;
                    DrawItem(dc, index, rect, state);
                    dc.RestoreDC(saved);
                } else {
                    dc.FillSolidRect(rect, m_clrBack);
                }
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

void CMultiCell::RedrawCell(int index)
{
    // Callers pass the old selection unchecked, and it may be -1.
    if (index < 0 || index >= m_nCount)
        return;
    const RECT cell = GetCellRect();
    const int row = index / m_nColumns - GetTopRow();
    if (row < 0 || row > m_nRows)
        return;
    const int column = index % m_nColumns;
    update(column * cell.Width(), row * cell.Height(), cell.Width(), cell.Height());
}

void CMultiCell::NotifyParent(int code)
{
    // The low word holds the control id and the high word the code, as in Windows control
    // notifications; lParam carries the list's handle.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(WORD(GetDlgCtrlID()), WORD(code)), LPARAM(GetSafeHwnd()));
}

void CMultiCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const RECT cell = m_rcCell;
    // Stays 0 while the cell size is still unknown. Otherwise, with cells of 30 x 20, top row 2
    // and 3 columns, a click at (70, 45) gives column 2 and visible row 2, so item 2 + (2 + 2) * 3
    // = 14.
    int hit = 0;
    if (cell.Width() > 0 && cell.Height() > 0) {
        const QPoint p = event->position().toPoint();
        // The strip right of the last whole column belongs to no column.
        const int column = p.x() / cell.Width();
        hit = column < m_nColumns ? column + (p.y() / cell.Height() + GetTopRow()) * m_nColumns : m_nCount;
    }
    if (hit < m_nCount && hit != m_nCurSel) {
        const int old = m_nCurSel;
        m_nCurSel = hit;
        RedrawCell(old);
        RedrawCell(hit);
    }
    // Sent for each left press, even one that hits no item or the item already selected, so the
    // parent cannot take it as proof of a change.
    NotifyParent(kNotifySelect);
}

// The first press has already selected the item. The base handler, which would treat this as
// another press, is not called, so no second select notice goes out.
void CMultiCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        NotifyParent(kNotifyDoubleClick);
}

void CMultiCell::wheelEvent(QWheelEvent* event)
{
    // One line per message, whatever the delta.
    OnVScroll(event->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    event->accept();
}

void CMultiCell::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The selected cell looks different with and without the focus, so it is repainted on both
    // changes.
    RedrawCell(m_nCurSel);
}

void CMultiCell::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    RedrawCell(m_nCurSel);
}

void CMultiCell::keyPressEvent(QKeyEvent* event)
{
    static const std::pair<int, UINT> kKeys[] = {{Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, VK_END},
                                                 {Qt::Key_Home, VK_HOME},  {Qt::Key_Left, VK_LEFT},    {Qt::Key_Up, VK_UP},
                                                 {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN}};
    for (const auto& [qt, vk] : kKeys) {
        if (event->key() == qt) {
            OnKeyDown(vk);
            event->accept();
            return;
        }
    }
    // Keys outside the table go to the base class, which leaves them unaccepted for the parent
    // widget.
    QWidget::keyPressEvent(event);
}

void CMultiCell::OnKeyDown(UINT key)
{
    const int n = m_nColumns, page = m_nRows * m_nColumns;
    // In a right-to-left layout the arrow keys swap their steps, so Left moves to the next item.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target = m_nCurSel;
    switch (key) {
    case 0x21:
        target -= page;
        break;
    case 0x22:
        target += page;
        break;
    case VK_END:
        target = m_nCount - 1;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_LEFT:
        target += rtl ? 1 : -1;
        break;
    case VK_RIGHT:
        target += rtl ? -1 : 1;
        break;
    case VK_UP:
        target -= n;
        break;
    case VK_DOWN:
        target += n;
        break;
    default:
        return;
    }
    // A move past either end stays in its column: before the start it lands in the first row, past
    // the end on the column's last item. With 10 items in 3 columns, page down from 4 gives 4 + 3
    // * ((10 - 4 - 1) / 3) = 7. Right from the last item gives that item again, and nothing
    // happens.
    if (target < 0)
        target = m_nCurSel % n;
    else if (target >= m_nCount)
        target = m_nCurSel + n * ((m_nCount - m_nCurSel - 1) / n);
    if (target == m_nCurSel || target < 0)
        return;
    const int old = m_nCurSel;
    m_nCurSel = target;
    RedrawCell(old);
    const int top = GetTopRow(), row = target / n;
    if (row < top || row >= top + m_nRows) {
        // Scrolls by as many rows as the selection moved, so it keeps its height in the view: with
        // top 0 and 4 visible rows, going from row 3 to row 4 makes 1 the top. The clamp stops at
        // both ends of the list.
        const int wanted = std::clamp(top + row - old / n, 0, std::max(0, ItemRows() - m_nRows));
        OnVScroll(SB_THUMBPOSITION, wanted);
    }
    RedrawCell(target);
    NotifyParent(kNotifySelect);
}

void CMultiCell::OnVScroll(UINT code, int position)
{
    const int last = std::max(0, ItemRows() - m_nRows);
    const int current = GetTopRow();
    int wanted = current;
    switch (code) {
    case SB_LINEUP:
        wanted = current - 1;
        break;
    case SB_LINEDOWN:
        wanted = current + 1;
        break;
    case SB_PAGEUP:
        wanted = current - m_nRows;
        break;
    case SB_PAGEDOWN:
        wanted = current + m_nRows;
        break;
    case SB_TOP:
        wanted = 0;
        break;
    case SB_BOTTOM:
        wanted = last;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        wanted = position;
        break;
    default:
        return;
    }
    // The codes above may overshoot; the clamp brings them back into the list, and a list that
    // fits the view has `last` 0 and does not scroll.
    wanted = std::clamp(wanted, 0, last);
    if (wanted == current)
        return;
    m_pScrollBar->setValue(wanted);
    update();
}

void CMultiCell::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_bContextMenu)
        return;
    QString text;
    if (!LxResourceStrings::LoadString(kCopyMenuText, text))
        text = QStringLiteral("&Copy the List Data");
    QMenu menu(this);
    QAction* copy = menu.addAction(text);
    copy->setEnabled(m_nCount > 0);
    // A menu opened from the keyboard appears at the mouse pointer, not at the position in the
    // event.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : event->globalPos();
    // exec returns null when the menu is dismissed. The choice goes through the message map to
    // OnEditCopy, the same way as a Copy command from elsewhere.
    if (menu.exec(at) == copy)
        SendMessage(WM_COMMAND, CnCmd::Copy, 0);
}

int CMultiCell::CopyZoom()
{
    const int zoom =
        LxProfile::Instance().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("CopyListZoom"), kDefaultZoom);
    // A percentage: whatever the profile holds, the copy is between a tenth and ten times the
    // screen size.
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

// Draws the whole list, not just the visible rows, at the copy zoom. The result is a null image
// when the list is empty, a bound is exceeded or the memory cannot be had.
QImage CMultiCell::RenderCopy()
{
    if (m_nCount <= 0)
        return QImage();
    const RECT base = GetCellRect();
    const int zoom = CopyZoom();
    const int cw = MulDiv(base.Width(), zoom, 100), ch = MulDiv(base.Height(), zoom, 100);
    const int rows = ItemRows();
    // Widened before multiplying, so that a long list cannot overflow an int ahead of the checks.
    // At 4 bytes a pixel the byte bound is the tighter one for large images: 16384 x 4096 just
    // fits, while 16384 on both sides does not.
    const qint64 width = qint64(cw) * m_nColumns, height = qint64(ch) * rows;
    if (cw <= 0 || ch <= 0 || width > kMaxCopySide || height > kMaxCopySide || width * height * 4 > kMaxCopyBytes)
        return QImage();
    QImage bitmap(int(width), int(height), QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::white);
    LxDC dc = LxDC::ForImage(bitmap, 96, 96);
    for (int i = 0; i < m_nCount; ++i) {
        const int c = i % m_nColumns, r = i / m_nColumns;
        const int saved = dc.SaveDC();
        // State 0 leaves the selection and focus marks out of the copy.
        DrawItem(dc, i, RECT(c * cw, r * ch, (c + 1) * cw, (r + 1) * ch), 0);
        dc.RestoreDC(saved);
    }
    return bitmap;
}

void CMultiCell::OnEditCopy()
{
    CWaitCursor wait;
    const QImage bitmap = RenderCopy();
    // Nothing to copy leaves the clipboard's present content as it is.
    if (bitmap.isNull())
        return;
    auto* data = new QMimeData;
    data->setImageData(bitmap);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}
