// Glyph outlines flattened into polygons in device pixels, for the text effects that shadow,
// outline and stroke glyphs: curves (quadratic and cubic) are cut into straight pieces until
// they lie within the profile's flatness tolerance of the true curve, then the polygons are
// filled with the winding rule and, for strokes, outlined with a pen of so many pixels.
#pragma once

#include "platform/LxTypes.h"

#include <QTransform>

#include <vector>

class LxDC;
class LxGlyphOutline;

class LxGlyphPolygons {
public:
    // The flatness tolerance in 1/64 device pixel: "FontPixelUnit" of the profile section
    // "Font" (default 64, one pixel), read once and limited to 1..64.
    static int FontPixelUnit();
    // Reads the profile value again (after the settings changed).
    static void ReloadFontPixelUnit();
    static int ClampFontPixelUnit(int value) { return value < 1 ? 1 : (value > 64 ? 64 : value); }

    // Appends the outline's contours as closed polygons; `toDevice` maps outline units (1/64
    // layout unit, y up) to device pixels. `tolerance` is in 1/64 device pixel. Answers the
    // number of polygons added.
    int Append(const LxGlyphOutline& outline, const QTransform& toDevice, int tolerance);
    void Clear();
    bool IsEmpty() const { return m_counts.empty(); }
    int PolygonCount() const { return int(m_counts.size()); }
    int PointCount() const { return int(m_points.size()); }
    const std::vector<LxPoint>& Points() const { return m_points; }
    const std::vector<int>& Counts() const { return m_counts; }

    // Fills the polygons moved by (dx, dy) device pixels in `color` with the winding rule and,
    // when `penWidth` is above 0, strokes their contours with a solid pen of that many pixels
    // in the same colour. The device context is left as it was.
    void Draw(LxDC* pDC, int dx, int dy, int penWidth, COLORREF color) const;

private:
    // Adds a point given in 1/64 device pixel, rounded to the nearest pixel corner; repeated
    // points are dropped.
    void AddPoint(double x64, double y64);
    void ClosePolygon();

    std::vector<LxPoint> m_points;
    std::vector<int> m_counts;
    size_t m_polygonStart = 0;
};
