// A view that scrolls over a larger drawing: total, page and line sizes in pixels, the scroll
// position, scrolling by amount or by scroll-bar code. It paints the invalid rectangle into
// an image first (LxDC::ForImage), so that raster operations see what is drawn under them,
// and then puts the image on the screen.
#pragma once

#include "platform/framework/View.h"

#include <QAbstractScrollArea>
#include <QImage>

// Scroll-bar codes of OnScroll: the low byte for the horizontal bar, the high byte for the
// vertical one; 0xFF leaves a bar alone.
constexpr UINT SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
               SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
               SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;

class CScrollView : public QAbstractScrollArea, public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    explicit CScrollView(QWidget* parent = nullptr);

    // Sizes in pixels (MM_TEXT is the only mapping mode views scroll in). A page defaults to a
    // tenth of the total, a line to a tenth of a page.
    void SetScrollSizes(int nMapMode, const LxSize& sizeTotal, const LxSize& sizePage = LxSize(),
                        const LxSize& sizeLine = LxSize());
    LxSize GetTotalSize() const { return m_totalDev; }
    void GetDeviceScrollSizes(int& nMapMode, LxSize& sizeTotal, LxSize& sizePage, LxSize& sizeLine) const;
    LxPoint GetScrollPosition() const;
    // Clamped to the scrollable range.
    void ScrollToPosition(const LxPoint& pt);
    // Scrolls by the amount, clamped; FALSE when the position would not change. Without
    // bDoScroll it only answers whether it could.
    virtual BOOL OnScrollBy(const LxSize& sizeScroll, BOOL bDoScroll = TRUE);
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);

    // Moves the origin by the scroll position.
    void OnPrepareDC(LxDC* pDC) override;
    // The visible part (the viewport).
    LxRect GetClientRect() const override;
    void InvalidateRect(const LxRect& rect, BOOL bErase = TRUE) override;
    // The view drawn as it would be painted: `rect` (client coordinates) through the back
    // buffer. Views that paint more than their drawing around it replace it.
    virtual QImage RenderClientRect(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void UpdateBars();

    int m_nMapMode = MM_TEXT;
    LxSize m_totalDev;
    LxSize m_pageDev;
    LxSize m_lineDev;
};
