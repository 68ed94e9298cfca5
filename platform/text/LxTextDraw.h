// Drawing of shaped runs as filled glyph outlines, so that screen, print and PDF output
// agree whatever the device: the run's glyphs are placed along the run's angle from its
// origin and filled with the winding rule.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QColor>
#include <QPainterPath>

class LxDC;
class LxFont;
class QPainter;

struct LxGlyphRun {
    const WORD* glyphs = nullptr;
    const int* advances = nullptr;
    const GOFFSET* offsets = nullptr;  // may be null
    int count = 0;
    bool glyphIndices = true;          // false: the glyphs are characters (fNoGlyphIndex)
};

namespace LxTextDraw {

// The run's outlines in layout units with y down. `origin` is the baseline start; `angle`
// (tenths of a degree) turns the pen direction as the text engine counts it: at 0 the pen
// moves right, at 900 down, at 1800 left, at 2700 up; the glyphs' up side turns with it.
// Glyph value 0 is not drawn.
QPainterPath RunPath(const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle);

// Fills the run's outlines in `color` through the painter's current transform (one layout
// unit per painter unit).
void FillRun(QPainter& painter, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, const QColor& color);

// Fills the run's outlines through the device context's mapping and clip, the way every
// layout object draws its text on screen, print bands and PDF alike. Outlines are smoothed
// unless `antialias` is false (monochrome print bands).
void FillRun(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, COLORREF color,
             bool antialias = true);

}  // namespace LxTextDraw
