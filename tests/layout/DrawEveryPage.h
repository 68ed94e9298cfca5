// Draws each page of a document small, as the view would: the damaged-layout tests and the
// fuzz targets draw what a read left behind.
#pragma once

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "platform/LxDC.h"

#include <QImage>

inline void DrawEveryPage(CLxDoc& d)
{
    CLayoutPageList* pages = d.GetPageList();
    const QString current = d.GetCurrentPage()->name;
    for (int i = 0; i < pages->GetCount(); ++i) {
        pages->SelectPage(pages->GetAt(i)->name);
        RECT paper;
        d.GetSheetRects(&paper, nullptr, TRUE);
        QImage image(48, 48, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, 10, 10);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(10, 10);
        dc.SetWindowOrg(paper.left, paper.top);
        d.SetPageColours(&dc);
        d.DrawSheet(&dc, nullptr, 0x7F7);
        d.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
    }
    pages->SelectPage(current);
}
