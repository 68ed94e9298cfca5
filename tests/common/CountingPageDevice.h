// A printer page that paints nothing and counts what a drawing asks of it: the calls that put
// ink on the page, the device pixels their boxes cover, and the changes of the clip. LxDC
// draws into it as into a PDF writer of the given page, so a test can bound the work a
// printout costs rather than its time.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxDC.h"

#include <QPaintEngine>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>

#include <cstdint>

struct PaintCounts {
    // Calls that put ink on the page, and the rectangles, paths and polygons they carry.
    int64_t inkCalls = 0;
    int64_t rects = 0;
    int64_t paths = 0;
    int64_t polygons = 0;
    int64_t images = 0;
    int64_t texts = 0;
    // The device pixels the boxes of what was painted cover, clipped or not.
    double area = 0;
    int64_t clipChanges = 0;
    // The page's drawing work as LxDC counted it, and whether it passed the page's bound.
    int64_t pageWork = 0;
    bool stopped = false;
};

class CountingPaintEngine : public QPaintEngine {
public:
    CountingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    PaintCounts counts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled))
            ++counts.clipChanges;
        m_transform = state.transform();
    }
    void drawRects(const QRect* r, int count) override
    {
        ++counts.inkCalls;
        counts.rects += count;
        for (int i = 0; i < count; ++i)
            AddBox(QRectF(r[i]));
    }
    void drawRects(const QRectF* r, int count) override
    {
        ++counts.inkCalls;
        counts.rects += count;
        for (int i = 0; i < count; ++i)
            AddBox(r[i]);
    }
    void drawPath(const QPainterPath& path) override
    {
        ++counts.inkCalls;
        ++counts.paths;
        AddBox(path.boundingRect());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        ++counts.inkCalls;
        ++counts.polygons;
        AddBox(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode) override
    {
        ++counts.inkCalls;
        ++counts.polygons;
        AddBox(QPolygonF(QPolygon(QList<QPoint>(points, points + count))).boundingRect());
    }
    // Lines and points count as paths, one a piece.
    void drawLines(const QLineF*, int count) override { AddPaths(count); }
    void drawLines(const QLine*, int count) override { AddPaths(count); }
    void drawEllipse(const QRectF& r) override
    {
        AddPaths(1);
        AddBox(r);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPoints(const QPointF*, int count) override { AddPaths(count); }
    void drawPoints(const QPoint*, int count) override { AddPaths(count); }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        ++counts.inkCalls;
        ++counts.images;
        AddBox(r);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override
    {
        ++counts.inkCalls;
        ++counts.images;
        AddBox(r);
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        ++counts.inkCalls;
        ++counts.images;
        AddBox(r);
    }
    void drawTextItem(const QPointF&, const QTextItem&) override
    {
        ++counts.inkCalls;
        ++counts.texts;
    }

private:
    void AddPaths(int count)
    {
        ++counts.inkCalls;
        counts.paths += count;
    }
    void AddBox(const QRectF& box)
    {
        const QRectF mapped = m_transform.mapRect(box);
        counts.area += mapped.width() * mapped.height();
    }

    QTransform m_transform;
};

// A PDF writer's page (its size, margins and resolution) whose painting is only counted.
class CountingPageDevice : public QPdfWriter {
public:
    // A page of the size in points at the resolution.
    // No file is written: the writer's own engine never starts.
    CountingPageDevice(const QSizeF& points, int dpi) : QPdfWriter(QString())
    {
        setResolution(dpi);
        setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    mutable CountingPaintEngine engine;

protected:
    QPaintEngine* paintEngine() const override { return &engine; }
};

// What printing the object at `dpi` on a page of the size in points asks of the page.
inline PaintCounts PrintCounted(CLxObj& obj, const QSizeF& points, int dpi)
{
    CountingPageDevice page(points, dpi);
    {
        LxDC dc = LxDC::ForPrinter(page, dpi, dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        obj.Draw(&dc, LxDraw::NoDecorations | LxDraw::DirectPrint);
        page.engine.counts.pageWork = dc.PageWork();
        page.engine.counts.stopped = dc.Stopped();
    }
    return page.engine.counts;
}
