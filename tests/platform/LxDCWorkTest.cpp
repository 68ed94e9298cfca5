// The work of one page's drawing: every drawing call counts what it does, and past the page's
// bound the call that would pass it and every later one draw nothing, on the page's context
// and on the contexts that draw parts of it.
#include "common/PageWorkBound.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace {

constexpr COLORREF WorkRed = RGB(255, 0, 0), WorkBlack = RGB(0, 0, 0), WorkWhite = RGB(255, 255, 255);

QImage WhitePage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

QImage BluePicture(bool mono)
{
    QImage picture(16, 16, mono ? QImage::Format_Mono : QImage::Format_RGB32);
    if (mono) {
        picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        picture.fill(0);
    } else {
        picture.fill(QColor(0, 0, 255));
    }
    return picture;
}

// Every drawing call, each drawing something into the 48 x 48 pixels from the origin.
struct DrawingCall {
    const char* name;
    std::function<void(LxDC&)> draw;
};

std::vector<DrawingCall> EveryDrawingCall()
{
    const auto points = [] { return std::vector<LxPoint>{{4, 4}, {40, 10}, {20, 40}, {6, 30}}; };
    // The polygon as a path, then drawn by `use`.
    const auto usePath = [points](LxDC& dc, bool (LxDC::*use)()) {
        dc.BeginPath();
        dc.Polygon(points().data(), 4);
        dc.EndPath();
        (dc.*use)();
    };
    return {
        {"Rectangle", [](LxDC& dc) { dc.Rectangle(LxRect(4, 4, 40, 40)); }},
        {"Ellipse", [](LxDC& dc) { dc.Ellipse(LxRect(4, 4, 40, 40)); }},
        {"RoundRect", [](LxDC& dc) { dc.RoundRect(LxRect(4, 4, 40, 40), 10, 10); }},
        {"Polygon", [points](LxDC& dc) { dc.Polygon(points().data(), 4); }},
        {"PolyPolygon",
         [points](LxDC& dc) {
             const int counts[] = {3, 4};
             std::vector<LxPoint> p = points();
             p.insert(p.begin(), {LxPoint(30, 30), LxPoint(44, 30), LxPoint(44, 44)});
             dc.PolyPolygon(p.data(), counts, 2);
         }},
        {"Polyline", [points](LxDC& dc) { dc.Polyline(points().data(), 4); }},
        {"LineTo",
         [](LxDC& dc) {
             dc.MoveTo(4, 4);
             dc.LineTo(40, 40);
         }},
        {"PolyBezier", [points](LxDC& dc) { dc.PolyBezier(points().data(), 4); }},
        {"FillRect", [](LxDC& dc) { dc.FillRect(LxRect(4, 4, 40, 40), LxBrush::Solid(WorkRed)); }},
        {"FrameRect", [](LxDC& dc) { dc.FrameRect(LxRect(4, 4, 40, 40), LxBrush::Solid(WorkRed)); }},
        {"PatBlt", [](LxDC& dc) { dc.PatBlt(4, 4, 36, 36, PATCOPY); }},
        {"PatBltRects",
         [](LxDC& dc) {
             dc.PatBltRects({LxRect(4, 4, 10, 40), LxRect(20, 4, 26, 40)}, PATCOPY);
         }},
        {"FillRgn", [](LxDC& dc) { dc.FillRgn(LxRegion::Ellipse(LxRect(4, 4, 40, 40)), LxBrush::Solid(WorkRed)); }},
        {"PaintRgn", [](LxDC& dc) { dc.PaintRgn(LxRegion::Ellipse(LxRect(4, 4, 40, 40))); }},
        {"StrokePath", [usePath](LxDC& dc) { usePath(dc, &LxDC::StrokePath); }},
        {"FillPath", [usePath](LxDC& dc) { usePath(dc, &LxDC::FillPath); }},
        {"StrokeAndFillPath", [usePath](LxDC& dc) { usePath(dc, &LxDC::StrokeAndFillPath); }},
        {"BitBlt", [](LxDC& dc) { dc.BitBlt(4, 4, 16, 16, BluePicture(false), 0, 0, SRCCOPY); }},
        {"StretchBlt", [](LxDC& dc) { dc.StretchBlt(4, 4, 36, 36, BluePicture(false), 0, 0, 16, 16, SRCCOPY); }},
        {"TransparentBlt",
         [](LxDC& dc) { dc.TransparentBlt(4, 4, 36, 36, BluePicture(false), 0, 0, 16, 16, WorkWhite); }},
        {"BlitMasked", [](LxDC& dc) { dc.BlitMasked(4, 4, 16, 16, BluePicture(true), 0, 0, true); }},
        {"DrawMasked",
         [](LxDC& dc) { dc.DrawMasked(R2_MASKPEN, true, [&dc] { dc.Rectangle(LxRect(4, 4, 40, 40)); }); }},
        {"DrawImage",
         [](LxDC& dc) { dc.DrawImage(LxRect(4, 4, 40, 40), BluePicture(false), QRect(0, 0, 16, 16), true); }},
        {"FillAlpha",
         [](LxDC& dc) {
             QPainterPath path;
             path.addEllipse(QRectF(4, 4, 36, 36));
             dc.FillAlpha(path, WorkRed, 255, true);
         }},
        {"StrokeAlpha",
         [](LxDC& dc) {
             QPainterPath path;
             path.addEllipse(QRectF(4, 4, 36, 36));
             dc.StrokeAlpha(path, WorkRed, 255, 2.0, true);
         }},
        {"DevicePainter", [](LxDC& dc) { dc.DevicePainter().fillRect(QRect(4, 4, 36, 36), Qt::red); }},
        {"Spans",
         [](LxDC& dc) {
             LxDC::SpanSink sink;
             if (dc.BeginSpans(WorkRed, sink)) {
                 for (int y = 4; y < 40; ++y)
                     sink.Fill(y, 4, 36);
             }
         }},
    };
}

void SelectRedAndBlack(LxDC& dc)
{
    dc.SelectPen(LxPen(PS_SOLID, 1, WorkBlack));
    dc.SelectBrush(LxBrush::Solid(WorkRed));
}

}  // namespace

TEST(LxDCWork, EveryDrawingCallCountsAndDrawsNothingOnceThePageHasStopped)
{
    for (const DrawingCall& call : EveryDrawingCall()) {
        SCOPED_TRACE(call.name);
        // Drawn once: counted.
        qint64 once = 0;
        {
            QImage img = WhitePage(96, 48);
            LxDC dc = LxDC::ForImage(img, 96, 96);
            SelectRedAndBlack(dc);
            call.draw(dc);
            once = dc.PageWork();
            EXPECT_GT(once, 0);
            EXPECT_FALSE(dc.Stopped());
            EXPECT_NE(img, WhitePage(96, 48));
        }
        // On a page that takes one such call, the same call beside it passes the bound: it and
        // every later call draw nothing, while the context's state still follows its calls.
        const PageWorkBound bound(once);
        QImage img = WhitePage(96, 48);
        LxDC dc = LxDC::ForImage(img, 96, 96);
        SelectRedAndBlack(dc);
        call.draw(dc);
        EXPECT_FALSE(dc.Stopped());
        const QImage first = img.copy();
        dc.SetViewportOrg(48, 0);
        call.draw(dc);
        EXPECT_TRUE(dc.Stopped());
        dc.FillRect(LxRect(0, 0, 48, 48), LxBrush::Solid(WorkBlack));
        dc.SetViewportOrg(0, 0);
        dc.FillRect(LxRect(0, 0, 48, 48), LxBrush::Solid(WorkBlack));
        EXPECT_EQ(img, first);
        EXPECT_EQ(img.copy(48, 0, 48, 48), WhitePage(48, 48));
        EXPECT_LE(dc.PageWork(), once);
        dc.IntersectClipRect(LxRect(0, 0, 10, 10));
        LxRect box;
        dc.GetClipBox(box);
        EXPECT_EQ(box, LxRect(0, 0, 10, 10));
    }
}

TEST(LxDCWork, AVectorDeviceCountsEveryDrawingCallToo)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    LxDC dc = LxDC::ForPrinter(writer, 96, 96);
    SelectRedAndBlack(dc);
    for (const DrawingCall& call : EveryDrawingCall()) {
        if (std::string_view(call.name) == "Spans")
            continue;  // rows are written into images only
        SCOPED_TRACE(call.name);
        const qint64 before = dc.PageWork();
        call.draw(dc);
        EXPECT_GT(dc.PageWork(), before);
    }
}

TEST(LxDCWork, BandsCountOnTheirPageAndTheNextPageStartsAgain)
{
    // A page of two bands: together they pass what the page may take.
    qint64 band = 0;
    {
        QImage img = WhitePage(48, 48);
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.FillRect(LxRect(0, 0, 48, 48), LxBrush::Solid(WorkRed));
        band = dc.PageWork();
    }
    const PageWorkBound bound(band * 3 / 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    LxDC page = LxDC::ForPrinter(writer, 96, 96);
    for (int pageNumber = 0; pageNumber < 2; ++pageNumber) {
        SCOPED_TRACE(pageNumber);
        std::vector<QImage> bands(2, WhitePage(48, 48));
        for (QImage& image : bands) {
            LxDC mem = LxDC::ForImage(image, 96, 96);
            mem.CountWorkOn(page);
            mem.FillRect(LxRect(0, 0, 48, 48), LxBrush::Solid(WorkRed));
        }
        EXPECT_EQ(LxColor::FromQRgb(bands[0].pixel(10, 10)), WorkRed);
        EXPECT_EQ(bands[1], WhitePage(48, 48));
        EXPECT_TRUE(page.Stopped());
        ASSERT_TRUE(page.NewPage());
        EXPECT_FALSE(page.Stopped());
        EXPECT_EQ(page.PageWork(), 0);
    }
}

// ---- Shapes far larger than the page: the work is what can be seen --------------------------

namespace {

// A 64 x 48 page whose drawing may take a small page's work only: a shape far larger than the
// page has to be cut to it before anything is made, or it is refused.
constexpr int kPageWidth = 64, kPageHeight = 48;
constexpr qint64 kSmallPageWork = 20000;
// A shape 4,000 pages tall, reaching far past every side.
constexpr int kFar = 100000;

struct FarCall {
    const char* name;
    std::function<void(LxDC&)> draw;
};

qint64 ProbeGrowth(const char* probe, const std::function<void()>& draw)
{
    const qint64 before = LxWorkProbe::Read(probe);
    draw();
    return LxWorkProbe::Read(probe) - before;
}

// Draws on an image page, which must come out drawn (its middle red) and not stopped.
qint64 CountOnImage(const char* probe, const FarCall& call, LxPen pen)
{
    const PageWorkBound bound(kSmallPageWork);
    QImage img = WhitePage(kPageWidth, kPageHeight);
    LxDC dc = LxDC::ForImage(img, 96, 96);
    dc.SelectPen(pen);
    dc.SelectBrush(LxBrush::Solid(WorkRed));
    dc.IntersectClipRect(LxRect(0, 0, kPageWidth, kPageHeight));
    const qint64 count = ProbeGrowth(probe, [&] { call.draw(dc); });
    EXPECT_FALSE(dc.Stopped());
    EXPECT_NE(img, WhitePage(kPageWidth, kPageHeight));
    return count;
}

// Draws with the pen and no brush on a PDF page of the page's 64 x 48 pixels at 96 dpi, which
// must not be stopped.
void OnPdfPage(const LxPen& pen, const std::function<void(LxDC&)>& draw)
{
    const PageWorkBound bound(kSmallPageWork);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QSizeF(48, 36), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    LxDC dc = LxDC::ForPrinter(writer, 96, 96);
    dc.SelectPen(pen);
    dc.SelectBrush(LxBrush::Null());
    dc.IntersectClipRect(LxRect(0, 0, kPageWidth, kPageHeight));
    draw(dc);
    EXPECT_FALSE(dc.Stopped());
}

}  // namespace

TEST(LxDCWork, AFillFarLargerThanThePageFillsTheBandsThatCanBeSeen)
{
    const LxRect far(-kFar, -kFar, kFar, kFar);
    const std::vector<FarCall> calls = {
        {"FillRect", [far](LxDC& dc) { dc.FillRect(far, LxBrush::Solid(WorkRed)); }},
        {"PatBlt", [](LxDC& dc) { dc.PatBlt(-kFar, -kFar, 2 * kFar, 2 * kFar, PATCOPY); }},
        {"FrameRect", [](LxDC& dc) { dc.FrameRect(LxRect(-kFar, 10, kFar, 30), LxBrush::Solid(WorkRed)); }},
        {"FillRgn", [far](LxDC& dc) { dc.FillRgn(LxRegion::Rect(far), LxBrush::Solid(WorkRed)); }},
        {"Rectangle", [far](LxDC& dc) { dc.Rectangle(far); }},
    };
    // Bands of 32 rows: the page's 48 rows are two.
    for (const FarCall& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_LE(CountOnImage("LxDC.FillBands", call, LxPen::Null()), 2);
    }
}

TEST(LxDCWork, AShapeFarLargerThanThePageScansTheRowsThatCanBeSeen)
{
    const std::vector<LxPoint> triangle = {{-kFar, -kFar}, {kFar, 0}, {-kFar, kFar}};
    // An open figure whose first line crosses the page.
    const std::vector<LxPoint> corner = {{-kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}};
    const auto polyline = [corner](LxDC& dc) { dc.Polyline(corner.data(), 3); };
    const std::vector<FarCall> calls = {
        {"Ellipse", [](LxDC& dc) { dc.Ellipse(LxRect(-kFar, -kFar, kFar, 24)); }},
        {"RoundRect", [](LxDC& dc) { dc.RoundRect(LxRect(-kFar, -kFar, kFar, kFar), 1000, 1000); }},
        {"Polygon", [triangle](LxDC& dc) { dc.Polygon(triangle.data(), 3); }},
        {"Polyline", polyline},
        {"StrokeAndFillPath",
         [triangle](LxDC& dc) {
             dc.BeginPath();
             dc.Polygon(triangle.data(), 3);
             dc.EndPath();
             dc.StrokeAndFillPath();
         }},
    };
    // Each shape's fill and its wide pen make regions of the page's rows and a few beyond
    // (the pen's width), where the whole shape has 200,000.
    for (const LxPen& pen : {LxPen::Null(), LxPen(PS_SOLID, 5, WorkBlack), LxPen(PS_DASH, 4, WorkBlack)}) {
        for (const FarCall& call : calls) {
            if (pen.IsNull() && std::string_view(call.name) == "Polyline")
                continue;
            SCOPED_TRACE(testing::Message() << call.name << " pen " << pen.Width() << " style " << pen.Style());
            EXPECT_LE(CountOnImage("LxRegion.RowsScanned", call, pen), 2 * (kPageHeight + 12));
        }
    }
}

TEST(LxDCWork, AWideStyledPenFarLargerThanThePageDashesWhatCanBeSeen)
{
    const std::vector<LxPoint> zigzag = {{-kFar, 10}, {kFar, 20}, {-kFar, 30}, {kFar, 40}};
    const std::vector<FarCall> calls = {
        {"Ellipse", [](LxDC& dc) { dc.Ellipse(LxRect(-kFar, -kFar, kFar, 24)); }},
        {"Rectangle", [](LxDC& dc) { dc.Rectangle(LxRect(-kFar, 20, kFar, kFar)); }},
        {"Polyline", [zigzag](LxDC& dc) { dc.Polyline(zigzag.data(), 4); }},
    };
    // Dashes of 3 x 4 pixels and gaps of 4: the page's width holds about 6 of each line.
    const LxPen dashed(PS_DASH, 4, WorkBlack);
    for (const FarCall& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_LE(CountOnImage("LxDC.WideDashes", call, dashed), 60);
        // A vector device makes the same dashes and writes them as one outline.
        OnPdfPage(dashed, [&](LxDC& dc) { EXPECT_LE(ProbeGrowth("LxDC.WideDashes", [&] { call.draw(dc); }), 60); });
    }
}

TEST(LxDCWork, AOnePixelOutlineFarLargerThanThePageIsLaidWhereItCanBeSeen)
{
    const std::vector<FarCall> calls = {
        {"Ellipse", [](LxDC& dc) { dc.Ellipse(LxRect(-kFar, -kFar, kFar, 24)); }},
        {"RoundRect", [](LxDC& dc) { dc.RoundRect(LxRect(-kFar, -kFar, kFar, kFar), 1000, 1000); }},
    };
    // The fill's rows and the outline's four sides' are the page's rows and one beyond each
    // edge, where the whole shape has 200,000.
    const auto count = [](const std::function<void()>& draw) {
        LxWorkProbe::Find("LxRegion.RowsScanned").Reset();
        LxWorkProbe::Find("LxDC.OutlineRows").Reset();
        draw();
        EXPECT_LE(LxWorkProbe::Read("LxRegion.RowsScanned"), kPageHeight);
        EXPECT_LE(LxWorkProbe::Read("LxDC.OutlineRows"), 4 * (kPageHeight + 2));
    };
    for (const LxPen& pen :
         {LxPen(PS_SOLID, 1, WorkBlack), LxPen(PS_DASH, 1, WorkBlack), LxPen(PS_DOT, 1, WorkBlack)}) {
        for (const FarCall& call : calls) {
            SCOPED_TRACE(testing::Message() << call.name << " style " << pen.Style());
            count([&] { CountOnImage("LxRegion.RowsScanned", call, pen); });
            if (pen.Style() == PS_SOLID)
                continue;
            // A vector device lays the styled outline's dashes itself, where they can be seen.
            OnPdfPage(pen, [&](LxDC& dc) { count([&] { call.draw(dc); }); });
        }
    }
}

// A styled one-pixel outline cut by the clip keeps the dashes it has when drawn whole.
TEST(LxDCWork, AOnePixelOutlineCutByTheClipKeepsItsDashes)
{
    const auto draw = [](const LxRect& clip, const std::function<void(LxDC&)>& shape) {
        QImage img = WhitePage(240, 180);
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.SelectPen(LxPen(PS_DASHDOT, 1, WorkBlack));
        dc.SelectBrush(LxBrush::Solid(WorkRed));
        dc.IntersectClipRect(clip);
        shape(dc);
        return img;
    };
    const std::vector<FarCall> calls = {
        {"Ellipse", [](LxDC& dc) { dc.Ellipse(LxRect(7, 5, 232, 170)); }},
        {"RoundRect", [](LxDC& dc) { dc.RoundRect(LxRect(7, 5, 232, 170), 90, 61); }},
    };
    const LxRect whole(0, 0, 240, 180);
    // Bands across the top, the middle and the bottom rows, and one through the middle columns.
    for (const LxRect& band :
         {LxRect(0, 3, 240, 30), LxRect(0, 80, 240, 95), LxRect(0, 160, 240, 180), LxRect(100, 0, 140, 180)}) {
        for (const FarCall& call : calls) {
            SCOPED_TRACE(testing::Message() << call.name << " rows " << band.top << "-" << band.bottom);
            const QRect r(band.left, band.top, band.Width(), band.Height());
            EXPECT_EQ(draw(band, call.draw).copy(r), draw(whole, call.draw).copy(r));
        }
    }
}

TEST(LxDCWork, AHatchUnderARasterOperationIsScannedOnlyWhereItIsCharged)
{
    const auto hatchedPage = [](const std::function<void(LxDC&)>& draw, bool& stopped) {
        QImage img = WhitePage(kPageWidth, kPageHeight);
        LxDC dc = LxDC::ForImage(img, 96, 96);
        dc.SelectPen(LxPen::Null());
        dc.SelectBrush(LxBrush::Hatched(HS_DIAGCROSS, WorkRed));
        dc.SetBkMode(TRANSPARENT);
        draw(dc);
        stopped = dc.Stopped();
        return img;
    };
    const LxRect far(-kFar, -kFar, kFar, kFar);
    bool stopped = false;
    // The masked drawing's operations each leave the destination alone in one colour: the
    // hatch is a texture, scanned nowhere, and it reaches the page.
    QImage img;
    EXPECT_EQ(ProbeGrowth("LxDC.HatchRows",
                          [&] {
                              img = hatchedPage(
                                  [&](LxDC& dc) { dc.DrawMasked(R2_MASKPEN, true, [&] { dc.Rectangle(far); }); },
                                  stopped);
                          }),
              0);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(LxColor::FromQRgb(img.pixel(8, 8)), WorkRed);
    EXPECT_EQ(LxColor::FromQRgb(img.pixel(9, 8)), WorkWhite);
    // An operation without such a colour paints through the lines it finds pixel by pixel: on a
    // page that may take the rectangle but not that scan, it stops before scanning a row.
    const PageWorkBound bound(200);
    EXPECT_EQ(ProbeGrowth("LxDC.HatchRows",
                          [&] {
                              img = hatchedPage(
                                  [&](LxDC& dc) {
                                      dc.SetROP2(R2_NOTMASKPEN);
                                      dc.Rectangle(far);
                                  },
                                  stopped);
                          }),
              0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(img, WhitePage(kPageWidth, kPageHeight));
}

// Objects on a round paper each clip to their frame and the paper's rows: a vector device is
// given only the rows where each object's ink falls, and draws what it drew with the whole clip.
// With the paper's clip saved beneath, it serves the squares inside their frames, and every
// other square is cut by its frame.
TEST(LxDCWork, AClipOfManyRowsIsGivenWhereTheInkFalls)
{
    const LxRegion paper = LxRegion::Ellipse(LxRect(0, 0, 400, 400));
    const auto drawSquares = [&paper](LxDC& dc, bool saved, bool ink) {
        dc.SelectClipRgn(&paper);
        int index = 0;
        for (int y = 20; y < 380; y += 20)
            for (int x = 20; x < 380; x += 20, ++index) {
                const LxRect square(x, y, x + 12, y + 12);
                const LxRegion frame = LxRegion::Rect(LxRect(x - 100, y - 50, x + (index % 2 ? 6 : 100), y + 50));
                const int depth = saved ? dc.SaveDC() : 0;
                if (!saved)
                    dc.SelectClipRgn(&paper);
                dc.SelectClipRgn(&frame, RGN_AND);
                if (ink)
                    dc.BeginInkBounds(square);
                dc.FillRect(square, LxBrush::Solid(WorkRed));
                dc.EndInkBounds();
                if (saved)
                    dc.RestoreDC(depth);
            }
    };
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        {
            LxDC dc = LxDC::ForPrinter(writer, 96, 96);
            LxWorkProbe::Find("LxDC.ClipRectsSet").Reset();
            drawSquares(dc, saved, true);
        }
        // 324 squares, each of 12 rows and the margin the ink is given; a frame's rows on the
        // paper are 100, the paper's 400.
        EXPECT_LE(LxWorkProbe::Read("LxDC.ClipRectsSet"), 324 * 16);

        QImage whole = WhitePage(400, 400), cut = WhitePage(400, 400);
        {
            LxDC dc = LxDC::ForImage(whole, 96, 96);
            drawSquares(dc, saved, false);
        }
        {
            LxDC dc = LxDC::ForImage(cut, 96, 96);
            drawSquares(dc, saved, true);
        }
        EXPECT_EQ(cut, whole);
        EXPECT_NE(cut, WhitePage(400, 400));
    }
}

// Many objects draw one picture: its pixels are hashed once, and the document holds it once.
// A copy of the same pixels is hashed once more and then known as the first.
TEST(LxDCWork, APictureDrawnByManyObjectsIsHashedOnce)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    QImage copy = picture.copy();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        LxDC dc = LxDC::ForPrinter(writer, 96, 96);
        LxWorkProbe::Find("LxDC.DrawnBytesHashed").Reset();
        for (int i = 0; i < 50; ++i) {
            const QImage& shown = i % 2 ? copy : picture;
            dc.DrawImage(LxRect(i * 4, 0, i * 4 + 16, 16), shown, shown.rect(), false);
        }
    }
    EXPECT_EQ(LxWorkProbe::Read("LxDC.DrawnBytesHashed"), 2 * picture.sizeInBytes());
    EXPECT_EQ(buffer.data().count("/Subtype /Image"), 1);
}
