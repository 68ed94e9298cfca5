/*
 * Scrolls a drawing by keeping the position in the two scroll bars alone and repainting the
 * viewport when they move. SetScrollSizes and resizing lead to UpdateBars, which sets ranges and
 * steps; OnScroll turns a code into a distance, and OnScrollBy clamps the target and moves the
 * bars. Painting runs from paintEvent through RenderClientRect, which has OnPrepareDC shift the
 * origin before OnDraw, so drawing code works in coordinates of the whole drawing.
 */
#include "platform/framework/ScrollView.h"

#include "platform/LxDC.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <climits>

IMPLEMENT_DYNAMIC(CScrollView, CView)

CScrollView::CScrollView(QWidget* parent) : QAbstractScrollArea(parent), CView(this)
{
    // Qt need not erase first: paintEvent covers the whole invalid rectangle with its buffer.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CScrollView::SetScrollSizes(int nMapMode, const LxSize& sizeTotal, const LxSize& sizePage, const LxSize& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalDev = LxSize(std::max(sizeTotal.cx, 0), std::max(sizeTotal.cy, 0));
    m_pageDev = sizePage;
    if (m_pageDev.cx <= 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy <= 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    // Settled after the page, from which its default derives: a total of 1000 gives a page of 100
    // and a line of 10.
    m_lineDev = sizeLine;
    if (m_lineDev.cx <= 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy <= 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    UpdateBars();
    viewport()->update();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, LxSize& sizeTotal, LxSize& sizePage, LxSize& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::UpdateBars()
{
    // A total of 1000 in a client of 300 scrolls from 0 to 700; a drawing that fits gets the range
    // 0 to 0.
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, m_totalDev.cx - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_totalDev.cy - client.height()));
    horizontalScrollBar()->setPageStep(std::max(1, m_pageDev.cx));
    verticalScrollBar()->setPageStep(std::max(1, m_pageDev.cy));
    horizontalScrollBar()->setSingleStep(std::max(1, m_lineDev.cx));
    verticalScrollBar()->setSingleStep(std::max(1, m_lineDev.cy));
}

LxPoint CScrollView::GetScrollPosition() const
{
    return LxPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CScrollView::ScrollToPosition(const LxPoint& pt)
{
    horizontalScrollBar()->setValue(pt.x);
    verticalScrollBar()->setValue(pt.y);
}

BOOL CScrollView::OnScrollBy(const LxSize& sizeScroll, BOOL bDoScroll)
{
    const LxPoint from = GetScrollPosition();
    // Sums are made in 64 bits so that a large amount cannot overflow before the clamp. At 650
    // with a maximum of 700, adding 100 lands on 700; a second such call answers FALSE.
    const auto clampTo = [](qint64 v, int max) { return int(std::clamp<qint64>(v, 0, max)); };
    const LxPoint to(clampTo(qint64(from.x) + sizeScroll.cx, horizontalScrollBar()->maximum()),
                     clampTo(qint64(from.y) + sizeScroll.cy, verticalScrollBar()->maximum()));
    if (to == from)
        return FALSE;
    if (bDoScroll)
        ScrollToPosition(to);
    return TRUE;
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    const LxPoint pos = GetScrollPosition();
    const auto step = [nPos](UINT code, qint64 value, int line, int page) -> qint64 {
        switch (code) {
        case SB_TOP: return 0;
        case SB_BOTTOM: return INT_MAX;
        case SB_LINEUP: return value - line;
        case SB_LINEDOWN: return value + line;
        case SB_PAGEUP: return value - page;
        case SB_PAGEDOWN: return value + page;
        case SB_THUMBTRACK: return qint64(nPos);
        default: return value;
        }
    };
    // Code 0xFF01 moves one line right: the low byte is 1, and 0xFF in the high byte falls to the
    // default and keeps y.
    const qint64 x = step(nScrollCode & 0xFF, pos.x, m_lineDev.cx, m_pageDev.cx);
    const qint64 y = step((nScrollCode >> 8) & 0xFF, pos.y, m_lineDev.cy, m_pageDev.cy);
    const auto delta = [](qint64 v, int from) { return LONG(std::clamp<qint64>(v - from, INT_MIN, INT_MAX)); };
    return OnScrollBy(LxSize(delta(x, pos.x), delta(y, pos.y)), bDoScroll);
}

void CScrollView::OnPrepareDC(LxDC* pDC)
{
    if (!pDC)
        return;
    const LxPoint pos = GetScrollPosition();
    pDC->OffsetViewportOrg(-pos.x, -pos.y);
}

LxRect CScrollView::GetClientRect() const
{
    return LxRect(0, 0, viewport()->width(), viewport()->height());
}

void CScrollView::InvalidateRect(const LxRect& rect, BOOL)
{
    const LxRect r = rect.Normalized();
    viewport()->update(r.left, r.top, r.Width(), r.Height());
}

QImage CScrollView::RenderClientRect(const QRect& rect)
{
    // An image of zero size is null and cannot be painted on, hence at least one pixel each way.
    QImage buffer(rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(buffer, viewport()->logicalDpiX(), viewport()->logicalDpiY());
        // Client coordinates land in the buffer at the rectangle's corner.
        dc.SetViewportOrg(-rect.x(), -rect.y());
        // Adds the scroll offset to the origin just set, so it must come second: a rectangle at
        // (40, 60) with a scroll of (0, 200) gives the origin (-40, -260).
        OnPrepareDC(&dc);
        OnDraw(&dc);
    }  // the drawing is finished before the image leaves
    return buffer;
}

void CScrollView::paintEvent(QPaintEvent* event)
{
    const QRect r = event->rect();
    if (r.isEmpty())
        return;
    const QImage buffer = RenderClientRect(r);
    QPainter painter(viewport());
    painter.drawImage(r.topLeft(), buffer);
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void CScrollView::scrollContentsBy(int, int)
{
    // The whole viewport is redrawn from the bars' new values, so the distances are not needed.
    viewport()->update();
}
