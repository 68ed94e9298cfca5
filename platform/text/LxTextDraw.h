// Drawing of shaped runs as filled glyph outlines, so that screen, print and PDF output
// agree whatever the device: the run's glyphs are placed along the run's angle from its
// origin and filled with the winding rule. A vector device may take plain glyphs as text
// instead, at the same places, so that a PDF can be searched and stays small.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>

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

// One glyph of a run (a value as LxGlyphRun's) at its origin, in layout units with y down.
struct LxPlacedGlyph {
    WORD glyph = 0;
    QPointF at;
};

namespace LxTextDraw {

// Where RunPath puts a glyph `pen` layout units along a run from `origin` turned by `angle`,
// moved by its offset (du, dv): glyph space (y up) to layout units (y down).
QTransform GlyphPlacement(QPointF origin, int angle, double pen, double du, double dv);
// Adds one glyph's outline placed so; false, adding nothing, for a glyph without one (and
// glyph 0 as a character).
bool AppendGlyph(QPainterPath& path, const LxFont& font, WORD glyph, bool glyphIndices, const QTransform& placement);

// The run's outlines in layout units with y down. `origin` is the baseline start; `angle`
// (tenths of a degree) turns the pen direction as the text engine counts it: at 0 the pen
// moves right, at 900 down, at 1800 left, at 2700 up; the glyphs' up side turns with it.
// Glyph 0 is the face's missing glyph; as a character (glyphIndices false) it is not drawn.
QPainterPath RunPath(const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle);

// Fills the run's outlines in `color` through the painter's current transform (one layout
// unit per painter unit).
void FillRun(QPainter& painter, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, const QColor& color);

// Fills the run's outlines through the device context's mapping and clip, the way every
// layout object draws its text on screen, print bands and PDF alike. Outlines are smoothed
// unless `antialias` is false (monochrome print bands).
void FillRun(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, COLORREF color,
             bool antialias = true);

// Draws the glyphs as text on a vector device (a PDF embeds a subset of each face), each at
// its origin, turned by `angle` (tenths of a degree, as RunPath's) and stretched and slanted as
// the font's outlines are; glyphs of synthetic bold get their outlines filled over them.
// False, with nothing drawn, on an image, in vertical writing, or when the window system's
// font database cannot give one of the faces (draw the outlines then).
bool DrawAsText(LxDC& dc, const LxFont& font, const LxPlacedGlyph* glyphs, int count, bool glyphIndices, int angle,
                COLORREF color);

// FillRun for runs drawn many times over on a page (a barcode's text, a montage's parts): a
// vector device takes the glyphs as text at the same places where DrawAsText can, so that a
// PDF writes each face once instead of each glyph's outline at every draw; an image and a
// run DrawAsText refuses get the outlines.
void FillRunAsText(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, COLORREF color,
                   bool antialias = true);

}  // namespace LxTextDraw
