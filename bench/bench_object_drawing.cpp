// Layout objects drawn as their classes draw them: attributes selected through CLxGdi, pattern
// cells tiled, masked frame borders, groups, and the base decorations (dotted frames, merge
// marks, link badges). A page of 200 objects repainted into an image at several zooms, and a
// pattern fill of a 100 x 60 mm label at 600 dpi. The same page drawn through the document:
// sheet, page background and objects, as the layout view paints it.
#include "LayoutBenchMain.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxPanelList.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxGdi.h"
#include "layout/LxMergeField.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"
#include "platform/LxResourceLibrary.h"
#include "printer/LxPrinterDescription.h"
#include "tests/layout/ShapeTestObject.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr DWORD ScreenFlags = LxDraw::DottedFrame | LxDraw::MergeMark | LxDraw::LinkBadge;

class BenchField : public LxMergeField {
public:
    QString GetSourceText() const override { return QStringLiteral("Name"); }
    QString GetDisplayText() const override { return QStringLiteral("[Name]"); }
    QString GetStyleName() const override { return {}; }
    void SetStyleName(const QString&) override {}
};

// Rectangles and ellipses, as the shape classes draw them (the tests' shape object).
using Shape = ShapeObj;

// A frame whose border is made of masked tiles of a frame sheet, in device pixels.
class Frame : public CLxObj {
public:
    Frame(const RECT& rect, const QImage& tile) : CLxObj(rect), m_tile(tile) {}
    bool DrawContent(LxDC* pDC, DWORD flags) override
    {
        CLxGdi gdi;
        gdi.Select(pDC, this, flags, TRUE);
        RECT d = m_rect.Normalized();
        pDC->LPtoDP(d);
        d.NormalizeRect();
        const int side = m_tile.height();
        pDC->SaveDC();
        pDC->SetMapMode(MM_TEXT);
        pDC->SetWindowOrg(0, 0);
        pDC->SetViewportOrg(0, 0);
        gdi.TileBlitMasked(pDC, d.left, d.top, d.Width(), side, m_tile, 0, 0, side, side);
        gdi.TileBlitMasked(pDC, d.left, d.bottom - side, d.Width(), side, m_tile, 0, 0, side, side);
        gdi.TileBlitMasked(pDC, d.left, d.top + side, side, d.Height() - 2 * side, m_tile, 0, 0, side, side);
        gdi.TileBlitMasked(pDC, d.right - side, d.top + side, side, d.Height() - 2 * side, m_tile, 0, 0, side, side);
        pDC->RestoreDC(-1);
        gdi.Restore(pDC);
        return true;
    }

private:
    QImage m_tile;
};

class Group : public CLxObj {
public:
    explicit Group(const RECT& rect) : CLxObj(rect) {}
    bool DrawContent(LxDC* pDC, DWORD flags) override
    {
        for (auto& member : members)
            member->Draw(pDC, flags);
        return true;
    }
    std::vector<std::unique_ptr<CLxObj>> members;
};

struct Page {
    std::vector<std::unique_ptr<CLxObj>> objects;
    BenchField field;
};

std::unique_ptr<Shape> MakeShape(std::mt19937& rng, const RECT& r, int kind)
{
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF), hatch(0, 5), pattern(2, 23);
    auto shape = std::make_unique<Shape>(r, kind % 2 == 1);
    switch (kind % 4) {
    case 0: shape->SetBrush(LOGBRUSH{BS_SOLID, COLORREF(colour(rng)), 0}, LxFill::None); break;
    case 1: shape->SetBrush(LOGBRUSH{BS_HATCHED, COLORREF(colour(rng)), uint32_t(hatch(rng))}, LxFill::None); break;
    case 2: shape->SetBrush(LOGBRUSH{BS_PATTERN, COLORREF(colour(rng)), uint32_t(pattern(rng))}, LxFill::Pattern); break;
    default: shape->SetBrush(LOGBRUSH{BS_PATTERN, COLORREF(colour(rng)), uint32_t(kind % 2)}, LxFill::Pattern); break;
    }
    shape->m_pen = LOGPEN{kind % 3 == 0 ? PS_SOLID : PS_INSIDEFRAME, {kind % 5 == 0 ? 30 : 5, 0}, COLORREF(colour(rng))};
    shape->m_clrBack = COLORREF(colour(rng));
    return shape;
}

// 200 objects: shapes with solid, hatched and pattern fills, 20 groups of three shapes and 20
// frames; every fourth object has a merge field and every tenth a link.
std::unique_ptr<Page> MakePage(const QImage& frameTile)
{
    auto page = std::make_unique<Page>();
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> x(0, PageWidth - 900), y(0, PageHeight - 700), w(200, 900), h(150, 700);
    for (int i = 0; i < 200; ++i) {
        const int left = x(rng), top = y(rng);
        const RECT r(left, top, left + w(rng), top + h(rng));
        std::unique_ptr<CLxObj> obj;
        if (i % 10 == 3) {
            auto group = std::make_unique<Group>(r);
            for (int k = 0; k < 3; ++k) {
                RECT part = r;
                part.left = r.left + k * r.Width() / 3;
                part.right = r.left + (k + 1) * r.Width() / 3;
                group->members.push_back(MakeShape(rng, part, k));
            }
            obj = std::move(group);
        } else if (i % 10 == 7) {
            obj = std::make_unique<Frame>(r, frameTile);
        } else {
            obj = MakeShape(rng, r, i);
        }
        if (i % 4 == 0)
            obj->m_pMergeField = &page->field;
        if (i % 10 == 5) {
            obj->m_nLinkStatus = i % 20 == 5 ? LxLink::Parent : LxLink::Child;
            obj->m_nLinkID = i;
        }
        page->objects.push_back(std::move(obj));
    }
    return page;
}

QImage FrameTile()
{
    const QImage sheet = LoadCachedBitmap(603);
    return sheet.isNull() ? QImage() : sheet.copy(0, 0, 24, 24);
}

void BM_ObjectPageRepaint(benchmark::State& state)
{
    const int zoom = int(state.range(0));  // per cent
    const int dpi = 96 * zoom / 100;
    QImage image(PageWidth * dpi / 720 + 1, PageHeight * dpi / 720 + 1, QImage::Format_RGB32);
    const std::unique_ptr<Page> page = MakePage(FrameTile());
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        dc.FillSolidRect(LxRect(0, 0, PageWidth, PageHeight), RGB(255, 255, 255));
        dc.SetTextColor(RGB(0, 0, 0));
        for (auto& obj : page->objects)
            obj->Draw(&dc, ScreenFlags);
    }
    state.counters["pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_ObjectPageRepaint)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The page through the document: sheet (paper, outline, shadow, printable area, guides),
// background and the 200 objects with the screen's flags, at 100 and 200 %.
void BM_DocumentPageRepaint(benchmark::State& state)
{
    const int zoom = int(state.range(0));  // per cent
    const int dpi = 96 * zoom / 100;
    QImage image(PageWidth * dpi / 720 + 40, PageHeight * dpi / 720 + 40, QImage::Format_RGB32);
    const std::unique_ptr<Page> page = MakePage(FrameTile());
    CLxDoc doc;
    UseA4Sheet(doc);
    for (auto& obj : page->objects)
        doc.AddObject(obj.release(), FALSE);
    for (auto _ : state) {
        image.fill(Qt::gray);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        dc.SetViewportOrg(20, 20);
        doc.SetPageColours(&dc);
        doc.DrawSheet(&dc, nullptr, 0x7F7);
        doc.DrawObjects(&dc, nullptr, nullptr, ScreenFlags);
    }
    state.counters["pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_DocumentPageRepaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A 100 x 60 mm label filled with pattern cell 14 as a 600 dpi printer gets it: 16-pixel
// cells tiled at 27 x 27 device pixels, clipped to the label (rectangle) or an ellipse.
void BM_PatternFill600dpi(benchmark::State& state)
{
    const bool ellipse = state.range(0) != 0;
    QImage image(2362, 1417, QImage::Format_RGB32);
    const RECT label(0, 0, 2835, 1701);
    const LxRegion region = LxRegion::Ellipse(RECT(0, 0, 2362, 1417));
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, 600, 600);
        dc.SetPrinting(true);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(600, 600);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        FillRegionWithPattern(&dc, label, 14, ellipse ? &region : nullptr);
    }
}
BENCHMARK(BM_PatternFill600dpi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
