#include "LayoutRender.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "platform/LxProfileUtil.h"

#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QImage>

namespace {

// What the layout view asks of the sheet on the screen; a printed page gets none of it.
constexpr DWORD kViewSheetFlags = 0x7F7;
// The view's background where the paper leaves the image uncovered (round labels).
constexpr COLORREF kAppWorkspace = RGB(0xAB, 0xAB, 0xAB);

}  // namespace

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
    QImage image(width, height, QImage::Format_RGB32);
    const COLORREF outside =
        options.print ? RGB(255, 255, 255) : ReadProfileColor(QStringLiteral("Settings"), QStringLiteral("BkgrColor"), kAppWorkspace);
    image.fill(LxColor::ToQRgb(outside));
    bool whole = true;
    {
        LxDC dc = LxDC::ForImage(image, options.dpi, options.dpi);
        dc.SetPrinting(options.print);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(options.dpi, options.dpi);
        dc.SetWindowOrg(paper.left, paper.top);
        // As the layout view paints a page, or the print loop prints it: the page's colours,
        // the sheet, then the objects with the draw flags that suit the device.
        doc.SetPageColours(&dc);
        doc.DrawSheet(&dc, nullptr, options.print ? 0 : kViewSheetFlags);
        whole = doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    if (!whole) {
        // The picture shows the page as far as it was drawn, as the layout view does.
        *error = LxResourceStrings::LoadString(options.print ? CnStr::DrawingStopped : CnStr::DrawingShownInPart);
        return false;
    }
    return true;
}
