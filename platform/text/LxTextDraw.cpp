#include "platform/text/LxTextDraw.h"

#include "platform/LxDC.h"

#include "platform/text/LxFont.h"
#include "platform/text/LxGlyphOutline.h"

#include <QPainter>

QPainterPath LxTextDraw::RunPath(const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (!font.IsValid() || !run.glyphs || !run.advances || run.count <= 0)
        return path;
    // Run space: x along the pen, y down; outlines come with y up.
    QTransform toDevice;
    toDevice.translate(origin.x(), origin.y());
    toDevice.rotate(angle / 10.0);
    const UINT format = GGO_NATIVE | (run.glyphIndices ? GGO_GLYPH_INDEX : 0);
    LxGlyphOutline outline;
    double pen = 0;
    for (int i = 0; i < run.count; ++i) {
        if (run.glyphs[i] != 0 && font.GetGlyphOutline(run.glyphs[i], format, nullptr, &outline) > 0) {
            const double du = run.offsets ? run.offsets[i].du : 0;
            const double dv = run.offsets ? run.offsets[i].dv : 0;
            const QTransform glyph = QTransform(1, 0, 0, -1, pen + du, -dv) * toDevice;
            outline.AppendTo(path, glyph);
        }
        pen += run.advances[i];
    }
    return path;
}

void LxTextDraw::FillRun(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle,
                         COLORREF color, bool antialias)
{
    const QPainterPath path = RunPath(font, run, origin, angle);
    if (!path.isEmpty())
        dc.FillAlpha(path, color, 255, antialias);
}

void LxTextDraw::FillRun(QPainter& painter, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, const QColor& color)
{
    const QPainterPath path = RunPath(font, run, origin, angle);
    if (!path.isEmpty())
        painter.fillPath(path, color);
}
