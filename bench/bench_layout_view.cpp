// The layout view's paint: the whole 1280 x 800 viewport over an A4 page of 200 shape and text
// objects at 100 % and at 400 % scrolled to the middle of the page (where only the visible
// objects may be drawn), and the repaint of one object's rectangle.
#include "LayoutBenchMain.h"
#include "graphics/RectObj.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "text/TextObj.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int ViewWidth = 1280, ViewHeight = 800;

struct ViewPage {
    std::unique_ptr<CLxDoc> doc;
    std::unique_ptr<CLxView> view;
    CLxObj* sample = nullptr;
};

ViewPage MakeViewPage(int zoom)
{
    ViewPage p;
    p.doc = std::make_unique<CLxDoc>();
    UseA4Sheet(*p.doc);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(142, PageWidth - 1000), y(142, PageHeight - 800), w(200, 900), h(150, 700),
        colour(0, 0xFFFFFF);
    for (int i = 0; i < 200; ++i) {
        const int left = x(rng), top = y(rng);
        const RECT r(left, top, left + w(rng), top + h(rng));
        CLxObj* obj = nullptr;
        if (i % 2) {
            obj = new CTextObj(r);
        } else {
            auto* shape = new CRectObj(r);
            shape->m_nShape = (i % 4) ? CRectObj::ELLIPSE : CRectObj::RECTANGLE;
            shape->m_brush.lbStyle = BS_SOLID;
            shape->m_brush.lbColor = COLORREF(colour(rng));
            obj = shape;
        }
        p.doc->AddObject(obj, FALSE);
        if (i == 100)
            p.sample = obj;
    }
    p.view = std::make_unique<CLxView>();
    p.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.view->resize(ViewWidth, ViewHeight);
    p.doc->AddView(p.view.get());
    p.view->SetZoom(zoom);
    const LxSize total = p.view->GetTotalSize();
    p.view->ScrollToPosition(LxPoint((total.cx - ViewWidth) / 2, (total.cy - ViewHeight) / 2));
    return p;
}

void BM_ViewRepaint(benchmark::State& state)
{
    ViewPage p = MakeViewPage(int(state.range(0)) * 10);
    const QRect client(0, 0, ViewWidth, ViewHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.view->RenderClientRect(client));
}
BENCHMARK(BM_ViewRepaint)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What a paint costs when one object invalidates itself.
void BM_ViewRepaintObject(benchmark::State& state)
{
    ViewPage p = MakeViewPage(1000);
    p.view->ScrollToPosition(LxPoint(0, 0));
    RECT r = p.view->LayoutToDeviceRect(p.sample->m_rect);
    r.InflateRect(6, 6);
    const QRect rect(r.left, r.top, r.Width(), r.Height());
    for (auto _ : state)
        benchmark::DoNotOptimize(p.view->RenderClientRect(rect));
}
BENCHMARK(BM_ViewRepaintObject)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
