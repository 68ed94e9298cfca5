// Whole scenes drawn through LxDC: compared with golden images on an image target, and drawn
// to PDF, rasterised with pdftoppm at the same resolution and compared with the image.
#include "common/GoldenImage.h"
#include "common/MonoRows.h"
#include "common/PdfRaster.h"
#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"

#include <QFileInfo>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

using Scene = std::function<void(LxDC&)>;

constexpr COLORREF SceneRed = RGB(220, 30, 30), SceneBlue = RGB(30, 60, 210), SceneGreen = RGB(20, 150, 60),
                   SceneYellow = RGB(250, 220, 40), SceneGrey = RGB(150, 150, 150), SceneBlack = RGB(0, 0, 0),
                   SceneWhite = RGB(255, 255, 255), ScenePurple = RGB(140, 40, 160);

// Scenes are laid out in 1/720 inch, as layouts are.
void LayoutMapping(LxDC& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
}

const QImage& Arrow()
{
    static const QImage mono = MonoFromRows({"01111111", "00011111", "00000111", "00011111", "01111111", "01111111"});
    return mono;
}

const QImage& Swatch()
{
    static const QImage img = [] {
        QImage s(4, 3, QImage::Format_RGB32);
        const COLORREF colours[] = {SceneRed,   SceneGreen, SceneBlue, SceneYellow, ScenePurple, SceneGrey,
                                    SceneBlack, SceneWhite, SceneRed,  SceneYellow, SceneGreen,  SceneBlue};
        for (int i = 0; i < 12; ++i)
            s.setPixel(i % 4, i / 4, LxColor::ToQRgb(colours[i]));
        return s;
    }();
    return img;
}

void SceneShapes(LxDC& dc)
{
    LayoutMapping(dc);
    dc.SelectPen(LxPen(PS_SOLID, 0, SceneRed));
    dc.SelectBrush(LxBrush::Solid(SceneBlue));
    dc.Rectangle(LxRect(40, 40, 300, 200));
    dc.SelectPen(LxPen::Null());
    dc.SelectBrush(LxBrush::Solid(SceneGreen));
    dc.Rectangle(LxRect(340, 40, 600, 200));
    dc.SelectPen(LxPen(PS_INSIDEFRAME, 30, SceneBlack));
    dc.SelectBrush(LxBrush::Solid(SceneYellow));
    dc.Rectangle(LxRect(640, 40, 900, 200));
    dc.SelectPen(LxPen(PS_SOLID, 30, ScenePurple));
    dc.Rectangle(LxRect(960, 60, 1380, 200));

    dc.SelectPen(LxPen(PS_SOLID, 0, SceneBlack));
    dc.SelectBrush(LxBrush::Solid(SceneRed));
    dc.Ellipse(LxRect(40, 260, 300, 480));
    dc.SelectPen(LxPen(PS_INSIDEFRAME, 30, SceneBlue));
    dc.SelectBrush(LxBrush::Solid(SceneYellow));
    dc.Ellipse(LxRect(340, 260, 600, 480));
    dc.SelectPen(LxPen(PS_SOLID, 15, SceneGreen));
    dc.SelectBrush(LxBrush::Null());
    dc.RoundRect(LxRect(640, 260, 900, 480), 120, 90);
    dc.SelectPen(LxPen(PS_DOT, 0, SceneBlack));
    dc.SetBkColor(SceneYellow);
    dc.SelectBrush(LxBrush::Solid(SceneGrey));
    dc.RoundRect(LxRect(960, 260, 1380, 480), 160, 160);

    const LxPoint star[] = {{170, 520}, {260, 900}, {40, 660}, {300, 660}, {80, 900}};
    dc.SelectPen(LxPen(PS_SOLID, 0, SceneBlack));
    dc.SelectBrush(LxBrush::Solid(SceneGreen));
    dc.Polygon(star, 5);
    LxPoint star2[5];
    for (int i = 0; i < 5; ++i)
        star2[i] = LxPoint(star[i].x + 320, star[i].y);
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star2, 5);
    dc.SelectPen(LxPen(PS_DASHDOT, 0, SceneRed));
    dc.SetBkMode(TRANSPARENT);
    dc.SelectBrush(LxBrush::Null());
    dc.Ellipse(LxRect(700, 540, 1380, 900));
}

void SceneLines(LxDC& dc)
{
    LayoutMapping(dc);
    dc.SetBkColor(SceneYellow);
    const UINT styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        dc.SelectPen(LxPen(styles[i], 0, SceneBlue));
        dc.SetBkMode(OPAQUE);
        dc.MoveTo(40, 40 + i * 45);
        dc.LineTo(680, 40 + i * 45);
        dc.SetBkMode(TRANSPARENT);
        dc.MoveTo(740, 40 + i * 45);
        dc.LineTo(1380, 40 + i * 45);
    }
    dc.SelectPen(LxPen(PS_SOLID, 0, SceneRed));
    for (int i = 0; i < 6; ++i) {
        dc.MoveTo(40, 300);
        dc.LineTo(40 + i * 60, 620 - i * 50);
    }
    dc.SelectPen(LxPen(PS_DOT, 0, SceneBlack));
    const LxPoint zigzag[] = {{420, 620}, {520, 300}, {620, 620}, {720, 300}, {820, 620}};
    dc.Polyline(zigzag, 5);
    dc.SelectPen(LxPen(PS_SOLID, 0, SceneGreen));
    const LxPoint curve[] = {{880, 620}, {900, 260}, {1300, 700}, {1370, 300}};
    dc.PolyBezier(curve, 4);

    dc.SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 40, ScenePurple));
    const LxPoint vee[] = {{60, 700}, {260, 900}, {460, 700}};
    dc.Polyline(vee, 3);
    dc.SelectPen(LxPen(PS_SOLID, 40, SceneBlue));
    dc.MoveTo(560, 720);
    dc.LineTo(900, 880);
    dc.SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 20, SceneRed));
    dc.MoveTo(980, 760);
    dc.LineTo(1380, 760);
    dc.SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 20, SceneGreen));
    dc.MoveTo(1000, 880);
    dc.LineTo(1360, 880);
}

void SceneBrushes(LxDC& dc)
{
    LayoutMapping(dc);
    dc.SelectPen(LxPen::Null());
    dc.SetBkColor(SceneYellow);
    dc.FillSolidRect(LxRect(0, 250, 1440, 420), SceneGrey);
    for (int h = int(HS_HORIZONTAL); h <= int(HS_DIAGCROSS); ++h) {
        dc.SelectBrush(LxBrush::Hatched(h, SceneBlue));
        dc.SetBkColor(SceneYellow);
        dc.SetBkMode(OPAQUE);
        dc.Rectangle(LxRect(40 + h * 230, 40, 240 + h * 230, 220));
        dc.SetBkMode(TRANSPARENT);
        dc.Rectangle(LxRect(40 + h * 230, 280, 240 + h * 230, 460));
    }
    const QImage pattern = MonoFromRows({"00011000", "00111100", "01111110", "11111111", "11111111", "01111110",
                                         "00111100", "00011000"});
    dc.SetTextColor(SceneRed);
    dc.SetBkColor(SceneWhite);
    dc.SelectBrush(LxBrush::Pattern(pattern));
    dc.Rectangle(LxRect(40, 520, 440, 900));
    dc.SetTextColor(SceneBlue);
    dc.SetBkColor(SceneYellow);
    dc.SetBrushOrg(4, 4);
    dc.Ellipse(LxRect(480, 520, 880, 900));
    dc.SetBrushOrg(0, 0);
    dc.SetTextColor(SceneBlack);
    dc.SetBkColor(SceneWhite);
    dc.FillRect(LxRect(920, 520, 1120, 900), LxBrush::Halftone());
    dc.FillRect(LxRect(1160, 520, 1400, 900), LxBrush::Pattern(Swatch()));
}

void SceneClip(LxDC& dc)
{
    LayoutMapping(dc);
    dc.SelectPen(LxPen::Null());
    const LxRegion ellipse = LxRegion::Ellipse(LxRect(10, 10, 90, 70));
    dc.SelectClipRgn(&ellipse);
    dc.FillRect(LxRect(0, 0, 720, 540), LxBrush::Hatched(HS_DIAGCROSS, SceneRed));
    dc.ExcludeClipRect(LxRect(200, 200, 400, 300));
    dc.FillRect(LxRect(0, 0, 720, 540), LxBrush::Solid(SceneBlue));

    const LxPoint tri[] = {{100, 90}, {180, 10}, {180, 90}};
    LxRegion shape = LxRegion::RoundRect(LxRect(110, 30, 170, 120), 30, 30);
    shape.Combine(shape, LxRegion::Polygon(tri, 3, ALTERNATE), RGN_XOR);
    dc.SelectClipRgn(&shape);
    dc.FillRect(LxRect(0, 0, 1440, 960), LxBrush::Solid(SceneGreen));

    dc.SelectClipRgn(nullptr);
    dc.BeginPath();
    dc.Ellipse(LxRect(80, 600, 700, 940));
    dc.Rectangle(LxRect(240, 700, 540, 840));
    dc.EndPath();
    dc.SelectClipPath(RGN_COPY);
    dc.FillRect(LxRect(0, 0, 1440, 960), LxBrush::Hatched(HS_CROSS, ScenePurple));

    dc.SelectClipRgn(nullptr);
    dc.SelectPen(LxPen(PS_SOLID, 0, SceneBlack));
    dc.SelectBrush(LxBrush::Solid(SceneYellow));
    dc.BeginPath();
    dc.MoveTo(800, 600);
    dc.LineTo(1380, 620);
    dc.LineTo(1100, 940);
    dc.CloseFigure();
    dc.EndPath();
    dc.StrokeAndFillPath();
}

void SceneBitmaps(LxDC& dc)
{
    LayoutMapping(dc);
    dc.SetTextColor(SceneRed);
    dc.SetBkColor(SceneYellow);
    // Device-unit transfers of a 1-bit picture: as is, magnified, mirrored.
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.BitBlt(8, 8, 8, 6, Arrow(), 0, 0, SRCCOPY);
    dc.StretchBlt(24, 8, 24, 18, Arrow(), 0, 0, 8, 6, SRCCOPY);
    dc.StretchBlt(80, 8, -24, 18, Arrow(), 0, 0, 8, 6, SRCCOPY);
    dc.StretchBlt(88, 8, 24, 18, Arrow(), 0, 0, 8, 6, NOTSRCCOPY);
    dc.StretchBlt(120, 8, 48, 36, Swatch(), 0, 0, 4, 3, SRCCOPY);
    dc.TransparentBlt(8, 48, 32, 24, Swatch(), 0, 0, 4, 3, SceneYellow);
    dc.RestoreDC(-1);
    // Logical transfers follow the mapping.
    dc.StretchBlt(400, 360, 600, 450, Arrow(), 0, 0, 8, 6, SRCCOPY);
    // Enlarging repeats pixels in the halftone mode too.
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(1040, 360, 360, 270, Swatch(), 0, 0, 4, 3, SRCCOPY);
}

// The raster-operation pairs of masked drawing, drawn over stripes.
void SceneMasked(LxDC& dc, bool secondPass)
{
    LayoutMapping(dc);
    dc.SetTextColor(ScenePurple);
    dc.SetBkColor(SceneWhite);
    dc.SelectPen(LxPen(PS_DASH, 0, SceneGreen));
    dc.SelectBrush(LxBrush::Solid(RGB(255, 140, 0)));
    dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.Rectangle(LxRect(40, 40, 660, 440)); });
    dc.SelectPen(LxPen(PS_INSIDEFRAME, 20, SceneBlue));
    dc.SelectBrush(LxBrush::Hatched(HS_DIAGCROSS, RGB(0, 130, 130)));
    dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.Ellipse(LxRect(740, 40, 1400, 440)); });
    dc.SelectPen(LxPen::Null());
    dc.SelectBrush(LxBrush::Pattern(LxBitmap::HatchCell(HS_BDIAGONAL)));
    dc.DrawMasked(R2_MASKPEN, secondPass, [&] { dc.RoundRect(LxRect(40, 500, 660, 920), 200, 200); });
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.BlitMasked(104, 70, 8, 6, Arrow(), 0, 0, secondPass);
    dc.BlitMasked(120, 70, 8, 6, Arrow(), 0, 0, secondPass);
    dc.RestoreDC(-1);
}

void Stripes(QImage& img)
{
    const COLORREF stripes[] = {RGB(230, 80, 80),  RGB(80, 200, 100), RGB(90, 90, 230),
                                RGB(240, 240, 90), SceneWhite,        RGB(120, 120, 120)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, LxColor::ToQRgb(stripes[(x / 9 + y / 23) % 6]));
}

void SceneRops(LxDC& dc)
{
    // Every drawing mode with a brush and a pen over the stripes.
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        const int x = ((rop - 1) % 8) * 24 + 2, y = ((rop - 1) / 8) * 60 + 4;
        dc.SetROP2(rop);
        dc.SelectPen(LxPen(PS_SOLID, 3, RGB(0, 90, 200)));
        dc.SelectBrush(LxBrush::Solid(RGB(200, 60, 20)));
        dc.Rectangle(LxRect(x, y, x + 20, y + 24));
        dc.SelectPen(LxPen(PS_SOLID, 0, RGB(20, 160, 20)));
        dc.SelectBrush(LxBrush::Hatched(HS_FDIAGONAL, RGB(20, 160, 20)));
        dc.SetBkMode(TRANSPARENT);
        dc.Ellipse(LxRect(x, y + 28, x + 20, y + 54));
        dc.SetBkMode(OPAQUE);
    }
}

void SceneAlpha(LxDC& dc)
{
    LayoutMapping(dc);
    dc.FillSolidRect(LxRect(0, 300, 1440, 600), SceneBlue);
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(100, 100, 800, 700), 100, 100);
    dc.FillAlpha(shadow, SceneBlack, 0x60, true);
    QPainterPath band;
    band.addRect(QRectF(700, 200, 600, 600));
    dc.FillAlpha(band, SceneWhite, 0x32, false);
    dc.StrokeAlpha(band, RGB(0x50, 0x50, 0x50), 0x64, 1, true);
    dc.DrawImage(LxRect(1000, 60, 1400, 360), Swatch(), QRect(0, 0, 4, 3), false);
}

QImage RenderImage(const QSize& size, int dpiX, int dpiY, const Scene& scene, bool rasterOps = true,
                   bool stripes = false)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (stripes)
        Stripes(img);
    LxDC dc = LxDC::ForImage(img, dpiX, dpiY);
    EXPECT_TRUE(dc.IsValid());
    dc.SetRasterOpsAllowed(rasterOps);
    scene(dc);
    return img;
}

const QSize PageSize(192, 128);

struct NamedScene {
    const char* name;
    Scene scene;
    // Share of pixels a PDF rasteriser may place differently: it thickens thin diagonal
    // strokes, smooths pictures and takes in one more pixel at clip-path edges.
    double pdfFraction;
};

const std::vector<NamedScene>& Scenes()
{
    static const std::vector<NamedScene> scenes = {
        {"dc_shapes", SceneShapes, 0.025},
        {"dc_lines", SceneLines, 0.02},
        {"dc_brushes", SceneBrushes, 0.005},
        {"dc_clip", SceneClip, 0.015},
        {"dc_bitmaps", SceneBitmaps, 0.012},
        {"dc_alpha", SceneAlpha, 0.015},
        {"dc_masked_paper", [](LxDC& dc) { SceneMasked(dc, false); }, 0.01},
    };
    return scenes;
}

}  // namespace

TEST(LxDCRender, ScenesMatchTheirGoldenImages)
{
    for (const NamedScene& s : Scenes()) {
        const QImage img = RenderImage(PageSize, 96, 96, s.scene);
        EXPECT_TRUE(GoldenImage::Matches(img, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(s.name), {2, 0.001}));
    }
    const QImage rops = RenderImage(QSize(194, 124), 96, 96, SceneRops, true, true);
    EXPECT_TRUE(GoldenImage::Matches(rops, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("dc_rops"), {2, 0.001}));
    const QImage masked = RenderImage(PageSize, 96, 96, [](LxDC& dc) { SceneMasked(dc, true); }, true, true);
    EXPECT_TRUE(GoldenImage::Matches(masked, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("dc_masked"), {2, 0.001}));
}

TEST(LxDCRender, MaskedDrawingLooksTheSameWithAndWithoutRasterOperations)
{
    for (bool secondPass : {true, false}) {
        const Scene scene = [secondPass](LxDC& dc) { SceneMasked(dc, secondPass); };
        // The pair works over any background; a first pass alone is drawn as on white paper.
        const QImage raster = RenderImage(PageSize, 96, 96, scene, true, secondPass);
        const QImage once = RenderImage(PageSize, 96, 96, scene, false, secondPass);
        EXPECT_TRUE(GoldenImage::Similar(once, raster, QStringLiteral("masked-pass-%1").arg(secondPass), {}));
    }
}

TEST(LxDCRender, PdfOutputMatchesTheImage)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) << "poppler-utils is needed";
    // At 192 dpi, so that the edges where renderers differ are a small share of the page.
    const QSize size = PageSize * 2;
    for (const NamedScene& s : Scenes()) {
        const QImage img = RenderImage(size, 192, 192, s.scene, false);
        const QImage pdf = RenderPdf(size, 192, 192, s.scene);
        EXPECT_TRUE(GoldenImage::Similar(pdf, img, QStringLiteral("pdf-") + QString::fromLatin1(s.name), {48, s.pdfFraction}));
    }
}

TEST(LxDCRender, PrinterTargetsStartNewPages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        LxDC dc = LxDC::ForPrinter(writer, 96, 96);
        dc.FillSolidRect(LxRect(0, 0, 50, 50), SceneRed);
        EXPECT_TRUE(dc.NewPage());
        dc.FillSolidRect(LxRect(0, 0, 50, 50), SceneBlue);
    }
    const QString out = dir.filePath(QStringLiteral("page2"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("2"),
                                 QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, out}),
              0);
    const QImage page2(out + QStringLiteral(".png"));
    ASSERT_FALSE(page2.isNull());
    EXPECT_EQ(LxColor::FromQRgb(page2.pixel(10, 10)), SceneBlue);

    QImage img(4, 4, QImage::Format_RGB32);
    LxDC screen = LxDC::ForImage(img, 96, 96);
    EXPECT_FALSE(screen.NewPage());
    QImage mono = LxBitmap::CreateMono(4, 4);
    EXPECT_FALSE(LxDC::ForImage(mono, 96, 96).IsValid());
}

TEST(LxDCRender, BlackAndWhitePicturesReachThePdfAsTheyAre)
{
    // Printed bands: pictures of black and white alone go to a PDF as one bit a pixel, others
    // (one grey pixel is enough) as they are. Rasterised, the two differ in that pixel alone.
    QImage picture(61, 23, QImage::Format_RGB32);
    int black = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool ink = (x * x + 3 * y) % 7 < 3;
            black += ink;
            picture.setPixel(x, y, ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    QImage withGrey = picture;
    withGrey.setPixel(5, 5, qRgb(128, 128, 128));
    const QSize size(96, 48);
    auto pdf = [&size](const QImage& p) {
        return RenderPdf(size, 96, 96, [&p](LxDC& dc) { dc.BitBlt(17, 9, p.width(), p.height(), p, 0, 0, SRCCOPY); });
    };
    const QImage bw = pdf(picture), grey = pdf(withGrey);
    EXPECT_LE(GoldenImage::DifferingFraction(bw, grey, 48) * size.width() * size.height(), 1.0);
    int inked = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            inked += qGray(bw.pixel(x, y)) < 128;
    // Neither blank nor inverted; the rasteriser resamples a picture's edges a little.
    EXPECT_NEAR(inked, black, black / 5);
}

// Lines of ink, each in a frame of its own within a label's clip, as a label's text is
// printed: every line starts left of the label, which cuts it; the third one also crosses its
// frame's bottom. With `declare` the context is told where each line's ink lies; with
// `after`, each frame then takes a fill of no stated bounds across it.
void SceneFramedLines(LxDC& dc, bool declare, bool after)
{
    const auto fill = [&dc](const QRectF& r, COLORREF color) {
        QPainterPath path;
        path.addRect(r);
        dc.FillAlpha(path, color, 255, false);
    };
    dc.IntersectClipRect(LxRect(20, 10, 180, 120));
    for (int line = 0; line < 4; ++line) {
        const int top = 12 + line * 28;
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(LxRect(10, top, 170, top + 24));
        const LxRect ink(14, top + 4, 120, line == 2 ? top + 30 : top + 18);
        if (declare)
            dc.BeginInkBounds(ink);
        fill(QRectF(ink.left, ink.top, ink.Width(), ink.Height()), RGB(0, 0, 0));
        if (declare)
            dc.EndInkBounds();
        if (after)
            fill(QRectF(0, top + 20, 200, 10), RGB(200, 0, 0));
        dc.RestoreDC(saved);
    }
}

TEST(LxDCRender, InkInsideItsClipDrawsAsClippedAndLeavesTheClipUnwritten)
{
    const QSize size = PageSize;
    for (bool after : {false, true}) {
        const QImage clipped = RenderImage(size, 96, 96, [after](LxDC& dc) { SceneFramedLines(dc, false, after); });
        const QImage declared = RenderImage(size, 96, 96, [after](LxDC& dc) { SceneFramedLines(dc, true, after); });
        EXPECT_EQ(GoldenImage::DifferingFraction(declared, clipped, 0), 0.0) << after;
    }
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) << "poppler-utils is needed";
    QTemporaryDir dir;
    const QString clippedPdf = dir.filePath(QStringLiteral("clipped.pdf")),
                  declaredPdf = dir.filePath(QStringLiteral("declared.pdf"));
    const QImage clipped = RenderPdf(
        size, 96, 96, [](LxDC& dc) { SceneFramedLines(dc, false, false); }, clippedPdf);
    const QImage declared = RenderPdf(
        size, 96, 96, [](LxDC& dc) { SceneFramedLines(dc, true, false); }, declaredPdf);
    EXPECT_EQ(GoldenImage::DifferingFraction(declared, clipped, 0), 0.0);
    // Each line's frame clip, against the label's clip for the lines inside their frames
    // (set again after the line that needs its own).
    EXPECT_EQ(PdfClipCount(clippedPdf), 4);
    EXPECT_EQ(PdfClipCount(declaredPdf), 3);
}

// Glyph runs as the text layer draws them: two of one frame and colour in a row, one of another
// frame and colour, a fill after them and a run under a clip that cuts it.
void SceneGlyphRuns(LxDC& dc)
{
    LayoutMapping(dc);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    const auto run = [&raw](const QString& text, QPointF at) {
        const QList<quint32> ids = raw.glyphIndexesForString(text);
        QList<QPointF> positions;
        for (const QPointF& advance : raw.advancesForGlyphIndexes(ids)) {
            positions.append(at);
            at += advance;
        }
        QGlyphRun glyphs;
        glyphs.setRawFont(raw);
        glyphs.setGlyphIndexes(ids);
        glyphs.setPositions(positions);
        return glyphs;
    };
    dc.DrawGlyphRun(run(QStringLiteral("Label"), {60, 150}), QTransform(), SceneRed);
    dc.DrawGlyphRun(run(QStringLiteral("Label"), {60, 300}), QTransform(), SceneRed);
    dc.DrawGlyphRun(run(QStringLiteral("Wide"), {30, 330}), QTransform::fromScale(2, 1.5), SceneBlue);
    QPainterPath box;
    box.addRect(QRectF(1100, 60, 240, 240));
    dc.FillAlpha(box, SceneGreen, 255, false);
    dc.IntersectClipRect(LxRect(0, 0, 1440, 780));
    dc.DrawGlyphRun(run(QStringLiteral("Cut"), {60, 810}), QTransform(), SceneRed);
}

TEST(LxDCRender, GlyphRunsInARowShareTheirStateAndLeaveNoneBehind)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) << "poppler-utils is needed";
    const QSize size = PageSize * 2;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.pdf"));
    const QImage img = RenderImage(size, 192, 192, SceneGlyphRuns, false);
    const QImage pdf = RenderPdf(size, 192, 192, SceneGlyphRuns, path);
    EXPECT_TRUE(GoldenImage::Similar(pdf, img, QStringLiteral("pdf-glyph-runs"), {48, 0.02}));
    // The fill after the runs lies where the context's own mapping puts it, on both targets.
    const QPoint boxCentre(325, 48);
    for (const QImage* page : {&img, &pdf}) {
        const QRgb p = page->pixel(boxCentre);
        EXPECT_TRUE(qGreen(p) > 120 && qRed(p) < 60 && qBlue(p) < 100) << QColor(p).name().toStdString();
    }
    // The page's own matrix, then one for the two red runs, the wide run and the run after the
    // fill and the clip.
    EXPECT_EQ(PdfContentCount(path, QRegularExpression(QStringLiteral("\\bcm\\n"))), 4);
}

TEST(LxDCRender, PdfOutputKeepsUnequalResolutions)
{
    // A 180 x 360 dpi printer: device pixels are twice as tall as wide.
    const QSize size(360, 480);
    const QImage img = RenderImage(size, 180, 360, SceneShapes, false);
    const QImage pdf = RenderPdf(size, 180, 360, SceneShapes);
    EXPECT_TRUE(GoldenImage::Similar(pdf, img, QStringLiteral("pdf-180x360"), {48, 0.02}));
}

// Solid one-pixel pens on an image under a clip of one rectangle go straight into the rows;
// under a clip of several rectangles they take the general way through runs. A clip with a
// one-pixel hole takes the general way and differs in that pixel alone, so both ways must
// give the same bytes everywhere else.
TEST(LxDCRender, DirectPenPixelsMatchTheGeneralWay)
{
    const auto render = [&](const Scene& scene, const QRect& area, const QPoint* hole) {
        return RenderImage(PageSize, 96, 96, [&](LxDC& dc) {
            QRegion region(area);
            if (hole)
                region -= QRegion(QRect(*hole, QSize(1, 1)));
            const LxRegion clip(region);
            ASSERT_EQ(clip.ToQRegion().rectCount() > 1, hole != nullptr);
            dc.SelectClipRgn(&clip);
            scene(dc);
        });
    };
    // Shapes, outlines and curves that cross the clip's edges, in copy and XOR modes.
    const Scene crossing = [](LxDC& dc) {
        LayoutMapping(dc);
        const LxPoint star[] = {{170, 120}, {300, 900}, {-40, 360}, {1500, 360}, {80, 900}};
        dc.SelectPen(LxPen(PS_SOLID, 0, SceneRed));
        dc.SelectBrush(LxBrush::Solid(SceneGreen));
        dc.Polygon(star, 5);
        dc.SelectPen(LxPen(PS_SOLID, 0, SceneBlue));
        dc.SelectBrush(LxBrush::Hatched(HS_DIAGCROSS, ScenePurple));
        dc.Ellipse(LxRect(-100, 500, 900, 1100));
        dc.SetROP2(R2_XORPEN);
        dc.SelectPen(LxPen(PS_SOLID, 0, SceneYellow));
        dc.Rectangle(LxRect(400, -60, 1200, 400));
        dc.SetROP2(R2_COPYPEN);
        dc.SelectPen(LxPen(PS_SOLID, 0, SceneBlack));
        const LxPoint curve[] = {{-30, 620}, {900, 60}, {1300, 1100}, {1500, 300}};
        dc.PolyBezier(curve, 4);
        dc.MoveTo(0, 0);
        dc.LineTo(1440, 960);
    };
    const QRect whole(QPoint(0, 0), PageSize), inner(30, 20, 120, 80);
    int sceneIndex = 0;
    // (Stretched pictures are left out: Qt places their edges a pixel apart under a clip of
    // several rectangles, which says nothing about pens.)
    for (const Scene& scene : {Scene(SceneShapes), Scene(SceneLines), Scene(SceneBrushes), crossing}) {
        ++sceneIndex;
        for (const QRect& area : {whole, inner}) {
            const QPoint hole = area.topLeft() + QPoint(1, 1);
            const QImage direct = render(scene, area, nullptr);
            QImage general = render(scene, area, &hole);
            general.setPixel(hole, direct.pixel(hole));
            EXPECT_EQ(direct, general) << "scene " << sceneIndex << ", area " << area.width() << " x " << area.height();
        }
    }
}

// A fill met again is painted from the pixels kept for it: the second and third fills of the
// same path must give the bytes of the first, drawn directly, smoothed and not, over a
// background that is not white, on both image formats that keep them, also under a clip of
// several rectangles.
TEST(LxDCRender, RepeatedFillsGiveTheBytesOfTheFirst)
{
    // Curves, overlapping figures and a hole at positions that fall between pixels.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(103.37, 97.19, 281.5, 177.25));
    path.addEllipse(QRectF(301.11, 150.71, 160.3, 230.9));
    path.moveTo(520.4, 140.2);
    path.cubicTo(700.9, 60.3, 780.1, 420.7, 560.6, 380.3);
    path.quadTo(610.2, 260.8, 520.4, 140.2);
    path.addRect(QRectF(131.6, 301.3, 91.45, 12.125));
    int combination = 0;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const bool smooth : {true, false}) {
            for (const bool clipped : {false, true}) {
                // A path of its own for each case, so that its first fill is a direct one.
                ++combination;
                const QPainterPath shape = path.translated(combination * 1.37, combination * 0.61);
                QImage first;
                for (int round = 0; round < 3; ++round) {
                    QImage img(PageSize, format);
                    Stripes(img);
                    LxDC dc = LxDC::ForImage(img, 96, 96);
                    LayoutMapping(dc);
                    if (clipped) {
                        const LxRegion clip(QRegion(10, 10, 60, 90) + QRegion(40, 30, 120, 50));
                        dc.SelectClipRgn(&clip);
                    }
                    dc.FillAlpha(shape, smooth ? SceneBlue : SceneRed, 255, smooth);
                    if (round == 0)
                        first = img;
                    else
                        EXPECT_EQ(img, first) << "format " << format << ", smooth " << smooth << ", clipped " << clipped
                                              << ", round " << round;
                }
            }
        }
    }
}

// A frame on an image is filled a rectangle at a time, in bands, not through a clip region of
// its own, which Qt builds over the device's height for each fill: a screen of 20,000
// placeholder frames spent most of its time there. The pixels stay those of the clipped fill
// (a region of many rectangles still takes that way), with the brush origin set, over a clip
// of one rectangle and of several.
TEST(LxDCRender, FramesFillLikeAClippedRegionWithoutAClipOfTheirOwn)
{
    const QSize size(200, 260);
    const LxRect frames[] = {
        {3, 2, 197, 258}, {20, 40, 60, 240}, {70, 5, 71, 255}, {80, 100, 190, 102}, {100, 30, 150, 230}};
    // Far outside the image: they make the reference region one of many rectangles and paint
    // nothing.
    QRegion beyond;
    for (int i = 0; i < 9; ++i)
        beyond += QRect(1000 + 10 * i, 1000, 5, 5);
    const QRegion clipOfOne(QRect(10, 10, 170, 220));
    const QRegion clipOfSeveral = clipOfOne - QRegion(QRect(50, 60, 90, 70));
    const struct {
        const char* name;
        LxBrush brush;
    } brushes[] = {{"halftone", LxBrush::Halftone()},
                   {"solid", LxBrush::Solid(SceneBlue)},
                   {"hatch", LxBrush::Hatched(HS_DIAGCROSS, ScenePurple)}};
    for (const auto& b : brushes) {
        for (const QRegion* clip : {static_cast<const QRegion*>(nullptr), &clipOfOne, &clipOfSeveral}) {
            const auto prepare = [&](LxDC& dc) {
                if (clip) {
                    const LxRegion lxClip(*clip);
                    dc.SelectClipRgn(&lxClip);
                }
                dc.SetBrushOrg(5, 3);
                dc.SetTextColor(SceneRed);
                dc.SetBkColor(SceneYellow);
            };
            qint64 before = LxWorkProbe::Read("LxDC.ClipRegionFills");
            const QImage framed = RenderImage(
                size, 96, 96,
                [&](LxDC& dc) {
                    prepare(dc);
                    for (const LxRect& r : frames)
                        dc.FrameRect(r, b.brush);
                },
                true, true);
            const qint64 framedClips = LxWorkProbe::Read("LxDC.ClipRegionFills") - before;
            before = LxWorkProbe::Read("LxDC.ClipRegionFills");
            const QImage reference = RenderImage(
                size, 96, 96,
                [&](LxDC& dc) {
                    prepare(dc);
                    for (const LxRect& r : frames) {
                        const QRect d(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
                        const QRegion frame = QRegion(d) - QRegion(d.adjusted(1, 1, -1, -1));
                        dc.FillRgn(LxRegion(frame + beyond), b.brush);
                    }
                },
                true, true);
            const qint64 referenceClips = LxWorkProbe::Read("LxDC.ClipRegionFills") - before;
            const int clipRects = clip ? clip->rectCount() : 0;
            EXPECT_EQ(framed, reference) << b.name << ", clip of " << clipRects << " rectangles";
            EXPECT_EQ(framedClips, 0) << b.name << ", clip of " << clipRects << " rectangles";
            EXPECT_EQ(referenceClips, std::size(frames)) << b.name << ", clip of " << clipRects << " rectangles";
        }
    }
}
