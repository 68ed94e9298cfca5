#include "FuzzDocument.h"

#include "FuzzEnvironment.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "platform/LxDC.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>

void FuzzDocument::CheckUsable(CLxDoc& doc)
{
    if (!doc.GetCurrentPage() || !doc.GetCurrentPageObjList()) {
        fprintf(stderr, "the document has no page to work on\n");
        std::abort();
    }
}

void FuzzDocument::DrawEveryPage(CLxDoc& doc)
{
    CLayoutPageList* pages = doc.GetPageList();
    const QString current = doc.GetCurrentPage()->name;
    for (int i = 0; i < pages->GetCount(); ++i) {
        pages->SelectPage(pages->GetAt(i)->name);
        RECT paper;
        doc.GetSheetRects(&paper, nullptr, TRUE);
        QImage image(48, 48, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, 10, 10);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(10, 10);
        dc.SetWindowOrg(paper.left, paper.top);
        doc.SetPageColours(&dc);
        doc.DrawSheet(&dc, nullptr, 0x7F7);
        doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
    }
    pages->SelectPage(current);
}

void FuzzDocument::DrawAndSave(CLxDoc& doc, const QString& saveName)
{
    CheckUsable(doc);
    DrawEveryPage(doc);
    doc.OnSaveDocument(FuzzEnvironment::Path(saveName));
}
