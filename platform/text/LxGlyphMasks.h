// Aliased glyphs drawn from kept pixel rows instead of filling their outlines again.
//
// An aliased fill sets a pixel when its centre lies inside the outline, so a run's fill is
// the union of its glyphs' fills; and the rasterizer's grid moves with whole device pixels.
// A glyph placed at the same fraction of a pixel as before therefore sets the same pixels,
// moved: they are kept as rows per face, glyph, turn, scale and fraction, and written
// straight into the image. Each glyph's rows come from the same device path and the same
// fill that the outlines of the whole run would get. The rasterizer steps each edge from the
// first row of the path it fills, so a glyph filled alone can differ from the whole run's
// fill in a rare pixel on an edge.
#pragma once

#include "platform/LxDC.h"
#include "platform/text/LxTextDraw.h"

class LxFont;

// A glyph as a run holds it, and where it goes: glyph space to layout units
// (LxTextDraw::GlyphPlacement).
struct LxMaskedGlyph {
    WORD glyph = 0;
    QTransform placement;
};

class LxGlyphMasks {
public:
    // Fills the glyphs aliased in `color`, setting the pixels that filling all their outlines
    // (LxTextDraw::AppendGlyph) in one path would set. False, with nothing drawn, where the
    // device cannot take pixels straight (then fill the outlines).
    static bool Fill(LxDC& dc, const LxFont& font, const LxMaskedGlyph* glyphs, int count, bool glyphIndices,
                     COLORREF color);
    // Drops every kept glyph (tests; the store also empties itself when full or when the
    // installed fonts change).
    static void Clear();
};
