#include "LayoutRender.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"

#include "platform/LxDC.h"
#include "platform/LxMath.h"

#include <QImage>

bool LayoutRender::Render(CLxDoc& doc, const Options& options, const QString& path, QString* error)
{
    CLayoutPageList* pages = doc.GetPageList();
    CLayoutPage* page = pages->GetAt(options.page - 1);
    if (!page) {
        *error = QStringLiteral("the layout has no page %1").arg(options.page);
        return false;
    }
    pages->SelectPage(page->name);

    RECT paper;
    doc.GetSheetRects(&paper, nullptr, TRUE);
    const int width = std::max(1, MulDiv(paper.Width(), options.dpi, 720));
    const int height = std::max(1, MulDiv(paper.Height(), options.dpi, 720));
    if (qint64(width) * height > 400'000'000) {
        *error = QStringLiteral("the page is too large to draw at %1 dpi").arg(options.dpi);
        return false;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(image, options.dpi, options.dpi);
        dc.SetPrinting(options.print);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(options.dpi, options.dpi);
        dc.SetWindowOrg(paper.left, paper.top);
        if (page->background)
            page->background->Draw(&dc, options.print ? 0x20 : 0);
        for (CLxObj* obj : page->objects)
            obj->Draw(&dc, options.print ? 0x20 : 0);
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
