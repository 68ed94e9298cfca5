// Outline drawing of line and shape objects: a page of 200 dashed boxes and ellipses, arrowed
// polylines and curves repainted at 100 %, through the drawing helpers and as layout objects
// (some of them in groups), against raw QPainter stroking the same shapes with dashed pens in
// the same run.
#include "graphics/GrpObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "graphics/SineObj.h"
#include "layout/drawing/DrawArrow.h"
#include "layout/drawing/DrawDashLine.h"
#include "platform/LxDC.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

// A 4 x 6 inch label in layout units, at 96 dpi.
constexpr int PageWidth = 2880, PageHeight = 4320, Dpi = 96;

// One entry of the page. The rect is in layout units, 720 to the inch, and the pen width uses the
// same units, so a width of 40 comes to about 5.3 pixels at 96 dpi.
struct Shape {
    int kind;  // 0 box, 1 ellipse, 2 arrowed polyline, 3 curve
    LxRect rect;
    UINT style;
    int width;
    COLORREF colour;
};

// Every call starts from the same seed, so the page benchmarks of one build draw the same 200
// shapes and their times can be compared.
std::vector<Shape> MakePage()
{
    std::mt19937 rng(29);
    // The upper bounds leave room for the largest shape: a left edge of at most 2180 plus a width
    // of 700 ends at 2880, the page width, and 3820 plus 500 ends at the page height.
    std::uniform_int_distribution<int> x(0, PageWidth - 700), y(0, PageHeight - 500), w(150, 700), h(100, 500),
        colour(0, 0xFFFFFF), style(1, 4), width(3, 40);
    std::vector<Shape> shapes;
    for (int i = 0; i < 200; ++i) {
        const int left = x(rng), top = y(rng);
        // The kind follows the index, so each of the four kinds gets 50 shapes, spread evenly
        // through the drawing order.
        shapes.push_back({i % 4, LxRect(left, top, left + w(rng), top + h(rng)), UINT(style(rng)), width(rng),
                          COLORREF(colour(rng))});
    }
    return shapes;
}

// Fills four points that go bottom, top, bottom, top, at equal steps across the rect: left 100 and
// width 300 give x = 100, 200, 300, 400.
void Zigzag(const LxRect& r, POINT out[4])
{
    out[0] = POINT(r.left, r.bottom);
    out[1] = POINT(r.left + r.Width() / 3, r.top);
    // Multiplying before dividing rounds just once: a width of 500 gives an offset of 333, where
    // twice the rounded third would give 332.
    out[2] = POINT(r.left + 2 * r.Width() / 3, r.bottom);
    out[3] = POINT(r.right, r.top);
}

void PrepareImage(QImage& image)
{
    // Gives 384 x 576 pixels. The multiplication has to come first, since Dpi / 720 is 0 in
    // integer arithmetic.
    image = QImage(PageWidth * Dpi / 720, PageHeight * Dpi / 720, QImage::Format_RGB32);
}

void BM_OutlinePage(benchmark::State& state)
{
    const auto shapes = MakePage();
    QImage image;
    PrepareImage(image);
    // Serves just to compute points. The curve object and its point buffer live outside the timed
    // loop and are reused for each curve.
    CSineObj curve;
    POINT points[CSineObj::kPointCount];
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, Dpi, Dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        // Together with the viewport extent this maps 720 layout units to 96 pixels on both axes,
        // so the shapes can be passed on unscaled.
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(Dpi, Dpi);
        dc.SelectBrush(LxBrush::Null());
        for (const Shape& s : shapes) {
            dc.SelectPen(LxPen(s.style, s.width, s.colour));
            CDrawDashLine dash(&dc, 0, 0, 0, nullptr);
            switch (s.kind) {
            case 0:
                dash.DrawRectangle(&dc, s.rect);
                break;
            case 1:
                dash.DrawEllipse(&dc, s.rect);
                break;
            case 2: {
                POINT zigzag[4];
                Zigzag(s.rect, zigzag);
                CDrawArrow arrows(&dc);
                // The arrows get the points before the line is stroked, and the heads are drawn
                // after it, so they lie on top of the line's ends. 16 and 19 are also the values
                // BM_ObjectPage sets, and the two must stay equal for the pages to match.
                arrows.SetPolylineArrows(zigzag, 4, 16, 19);
                dash.DrawPolyline(&dc, zigzag, 4);
                arrows.DrawArrowHeads(&dc);
                break;
            }
            default:
                curve.ComputePoints(points, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
                dash.DrawPolyline(&dc, points, CSineObj::kPointCount);
                break;
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OutlinePage)->Unit(benchmark::kMillisecond);

// The same shapes as layout objects, every fifth pair of them in a group, drawn as the page
// draws its objects.
void BM_ObjectPage(benchmark::State& state)
{
    const auto shapes = MakePage();
    // Building the objects is kept out of the timing; the loop below just draws them. Each new
    // object is handed either to this vector or to the open group.
    std::vector<LxObjPtr> page;
    CGrpObj* group = nullptr;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        CLxObj* obj = nullptr;
        if (s.kind <= 1) {
            auto* box = new CRectObj(s.rect);
            box->m_nShape = s.kind == 0 ? CRectObj::RECTANGLE : CRectObj::ELLIPSE;
            obj = box;
        } else if (s.kind == 2) {
            auto* line = new CPolyObj(s.rect);
            POINT zigzag[4];
            Zigzag(s.rect, zigzag);
            for (const POINT& p : zigzag)
                line->AddPoint(p, nullptr, FALSE);
            line->m_byArrowBegin = 16;
            line->m_byArrowEnd = 19;
            obj = line;
        } else {
            obj = new CSineObj(s.rect);
        }
        obj->m_pen = LOGPEN{s.style, {s.width, s.width}, s.colour};
        // The null brush and the empty fill leave just the outline to draw, like the null brush
        // selected in BM_OutlinePage.
        obj->m_brush.lbStyle = BS_NULL;
        obj->m_nFillKind = LxFill::None;
        // Indexes 8 and 9 of each ten share a group: 8 and 9 are a box and an ellipse, 18 and 19 a
        // polyline and a curve. The page ends up with 160 single objects and 20 groups.
        if (i % 10 >= 8) {
            if (!group) {
                // The new group enters the page at once and is filled afterwards through the raw
                // pointer, which is cleared after the second object so that the next pair opens
                // its own group.
                group = new CGrpObj;
                page.emplace_back(group);
            }
            group->AddObject(obj);
            if (i % 10 == 9)
                group = nullptr;
        } else {
            page.emplace_back(obj);
        }
    }
    QImage image;
    PrepareImage(image);
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, Dpi, Dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(Dpi, Dpi);
        for (const LxObjPtr& obj : page)
            obj->Draw(&dc, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ObjectPage)->Unit(benchmark::kMillisecond);

// Hit tests of an 800-point polyline (a zigzag across a label, as a crafted layout may hold):
// a probe in a gap between its segments, which every segment must be asked about, and a probe
// on its last segment.
void BM_PolylineHitTest(benchmark::State& state)
{
    constexpr int Points = 800;
    CPolyObj line(LxRect(0, 0, PageWidth, PageHeight));
    for (int i = 0; i < Points; ++i)
        line.AddPoint(POINT(i * PageWidth / Points, (i % 2) ? PageHeight : 0), nullptr, FALSE);
    // The probe covers x 1441 to 1442 near the bottom edge, where the neighbouring segments pass
    // at about x 1436 and 1443.
    const LxRect gap(PageWidth / 2 + 1, PageHeight - 40, PageWidth / 2 + 2, PageHeight - 39);
    // Repeats the rounding used for the points above, 2880 * 799 / 800 = 2876, and lies at the
    // bottom because 799 is odd. Changing one formula means changing the other.
    const POINT last(PageWidth * (Points - 1) / Points, PageHeight);
    const LxRect end(last.x - 1, last.y - 3, last.x + 1, last.y - 1);
    for (auto _ : state) {
        // Both probes run in each iteration, so the reported time is the sum of a miss and a hit.
        benchmark::DoNotOptimize(line.Intersects(gap));
        benchmark::DoNotOptimize(line.Intersects(end));
    }
}
BENCHMARK(BM_PolylineHitTest)->Unit(benchmark::kMicrosecond);

// The same shapes with Qt's own dashing, in device pixels.
void BM_QPainterPage(benchmark::State& state)
{
    const auto shapes = MakePage();
    QImage image;
    PrepareImage(image);
    CSineObj curve;
    POINT points[CSineObj::kPointCount];
    const double scale = double(Dpi) / 720;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        for (const Shape& s : shapes) {
            // A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FF is red.
            QPen pen(QColor(int(s.colour & 0xFF), int((s.colour >> 8) & 0xFF), int((s.colour >> 16) & 0xFF)));
            pen.setWidth(s.width);
            pen.setStyle(Qt::PenStyle(s.style));
            // Qt's default square cap lengthens each dash by half the pen width at both ends,
            // which would eat into the gaps.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const QRect r(s.rect.left, s.rect.top, s.rect.Width(), s.rect.Height());
            switch (s.kind) {
            case 0:
                painter.drawRect(r);
                break;
            case 1:
                painter.drawEllipse(r);
                break;
            case 2: {
                POINT zigzag[4];
                Zigzag(s.rect, zigzag);
                QPolygon poly;
                for (const POINT& p : zigzag)
                    poly << QPoint(p.x, p.y);
                painter.drawPolyline(poly);
                break;
            }
            default: {
                curve.ComputePoints(points, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
                QPolygon poly;
                for (const POINT& p : points)
                    poly << QPoint(p.x, p.y);
                painter.drawPolyline(poly);
                break;
            }
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterPage)->Unit(benchmark::kMillisecond);

}  // namespace
