// Dashed and dotted outlines and arrowheads as they look on the screen at 100 % and on a
// 600 dpi printer, and the same page through PDF.
#include "common/GoldenImage.h"
#include "layout/drawing/DrawArrow.h"
#include "layout/drawing/DrawDashLine.h"
#include "platform/LxDC.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Draws one scene of outlines and arrowheads through LxDC and compares the results: the images at
// 96 and 600 dpi with stored golden images, and the PDF, turned back into pixels, with the direct
// 600 dpi image. Each route runs the same OutlineScene on its own device context and takes its
// pixel size from PageSize, so a mismatch in the PDF test comes from the route and not from the
// scene.
constexpr COLORREF OutlineNavy = RGB(0, 0, 128), OutlineRed = RGB(200, 0, 0), OutlineGreen = RGB(0, 140, 0),
                   OutlineYellow = RGB(255, 230, 120);

// One inch by three quarters, in layout units.
void OutlineScene(LxDC& dc, int dpi)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    // The scene is laid out at 720 units to the inch on each device, so the 20-unit pen is 20 * 96
    // / 720 = 2.7 pixels wide at 96 dpi and 16.7 at 600.
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);

    dc.SelectBrush(LxBrush::Solid(OutlineYellow));
    dc.SelectPen(LxPen(PS_DASH, 20, OutlineNavy));
    CDrawDashLine(&dc, 0, 0, 0, nullptr).DrawRectangle(&dc, RECT(20, 20, 340, 250));

    dc.SelectPen(LxPen(PS_DOT, 15, OutlineRed));
    CDrawDashLine(&dc, 1, 1, 0, nullptr).DrawEllipse(&dc, RECT(380, 20, 700, 250));

    dc.SelectBrush(LxBrush::Null());
    dc.SelectPen(LxPen(PS_DASHDOT, 12, OutlineGreen));
    CDrawDashLine(&dc, 0, 0, 0, nullptr).DrawRoundRect(&dc, RECT(20, 290, 340, 520), POINT(120, 90));

    // A dashed polyline with heads centred on its ends, and a solid line stopping inside its heads.
    dc.SelectPen(LxPen(PS_DASHDOTDOT, 10, OutlineNavy));
    const POINT zigzag[] = {{400, 330}, {480, 480}, {560, 330}, {660, 470}};
    CDrawArrow polyArrows(&dc);
    // The same 16 and 19 go to the arrows and to the dash line below, so keep them equal. The
    // heads are drawn last and lie over the line's ends.
    polyArrows.SetPolylineArrows(zigzag, 4, 16, 19);
    CDrawDashLine(&dc, 16, 19, 0, nullptr).DrawPolyline(&dc, zigzag, 4);
    polyArrows.DrawArrowHeads(&dc);

    dc.SelectPen(LxPen(PS_SOLID, 8, OutlineRed));
    POINT a(400, 510), b(700, 510);
    CDrawArrow lineArrows(&dc);
    lineArrows.SetLineArrows(a, b, 18, 16);
    CDrawDashLine(&dc, 18, 16, 0, nullptr).DrawLine(&dc, a, b);
    lineArrows.DrawArrowHeads(&dc);
}

QSize PageSize(int dpi)
{
    return QSize(dpi, dpi * 3 / 4);
}

QImage RenderImage(int dpi)
{
    QImage img(PageSize(dpi), QImage::Format_RGB32);
    img.fill(Qt::white);
    LxDC dc = LxDC::ForImage(img, dpi, dpi);
    OutlineScene(dc, dpi);
    return img;
}

QImage RenderOutlinePdf(int dpi)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("outlines.pdf"));
    const QSize size = PageSize(dpi);
    {
        // The block destroys the device context first and then the writer, so the PDF is complete
        // before pdftoppm opens it.
        QPdfWriter writer(pdf);
        writer.setResolution(dpi);
        // At 600 dpi the 600 x 450 pixels become 72 x 54 points; ExactMatch keeps Qt from choosing
        // a nearby standard size.
        writer.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / dpi, size.height() * 72.0 / dpi), QPageSize::Point,
                                     QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        LxDC dc = LxDC::ForPrinter(writer, dpi, dpi);
        OutlineScene(dc, dpi);
    }
    const QString out = dir.filePath(QStringLiteral("outlines"));
    const int rc = QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"), QStringLiteral("no"),
                                      QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, out});
    EXPECT_EQ(rc, 0) << "pdftoppm (poppler-utils) failed";
    // Cropping gives both images of the comparison the same size, even if pdftoppm rounds a side
    // up.
    return QImage(out + QStringLiteral(".png")).copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
}

TEST(OutlineRender, ScreenAndPrinterMatchTheirGoldenImages)
{
    EXPECT_TRUE(GoldenImage::Matches(RenderImage(96), QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("outlines_96"),
                                     {2, 0.001}));
    EXPECT_TRUE(GoldenImage::Matches(RenderImage(600), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("outlines_600"), {2, 0.001}));
}

TEST(OutlineRender, PdfOutputMatchesTheImage)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) << "poppler-utils is needed";
    EXPECT_TRUE(
        GoldenImage::Similar(RenderOutlinePdf(600), RenderImage(600), QStringLiteral("pdf-outlines"), {48, 0.02}));
}

}  // namespace
