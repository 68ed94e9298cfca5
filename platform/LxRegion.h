// A clip or hit-test region in device pixels with the platform's region semantics: rectangles
// exclude their right and bottom edges, and a shape holds the pixels whose centres it covers.
#pragma once

#include "platform/LxTypes.h"

#include <QRegion>

class QPainterPath;

class LxRegion {
public:
    LxRegion() = default;
    explicit LxRegion(const QRegion& region) : m_region(region) {}

    // Shapes; rectangles are normalised first. With `within` (not empty) only the part of the
    // shape inside it is made, and only its rows are scanned: a shape far larger than the page
    // costs the rows that can be seen.
    static LxRegion Rect(const LxRect& rect);
    static LxRegion Ellipse(const LxRect& rect, const QRect& within = QRect());
    // Corners are quarters of an ellipse of the given width and height.
    static LxRegion RoundRect(const LxRect& rect, int ellipseWidth, int ellipseHeight, const QRect& within = QRect());
    // The pixels [from, to) of row y of RoundRect(rect, ellipseWidth, ellipseHeight), false when
    // the row holds none, and the exact half width of the shape's straight middle plus corners
    // at that row, which grows steadily towards the middle rows: an outline is laid along a
    // shape's rows from it without making the region.
    static bool RoundRectRow(const LxRect& rect, int ellipseWidth, int ellipseHeight, int y, int& from, int& to,
                             double& halfWidth);
    // fillMode ALTERNATE or WINDING; fewer than 3 points give an empty region.
    static LxRegion Polygon(const LxPoint* points, int count, int fillMode, const QRect& within = QRect());
    static LxRegion PolyPolygon(const LxPoint* points, const int* counts, int polygonCount, int fillMode,
                                const QRect& within = QRect());
    // The pixels whose centres lie inside the path, by the path's fill rule.
    static LxRegion FromPath(const QPainterPath& path, const QRect& within = QRect());
    // Polygon(points, count, fillMode).RectInRegion(rect), scanning only the rows of `rect`
    // and only up to the first pixel found in it: a hit test then costs the rows it needs, not
    // every row of a tall shape.
    static bool PolygonMeetsRect(const LxPoint* points, int count, int fillMode, const LxRect& rect);

    // This region becomes a combined with b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY);
    // answers the kind of the result, RGN_ERROR for an unknown mode (this region unchanged).
    int Combine(const LxRegion& a, const LxRegion& b, int mode);
    int Offset(int dx, int dy);
    bool PtInRegion(int x, int y) const;
    // Whether any part of the normalised rectangle lies in the region.
    bool RectInRegion(const LxRect& rect) const;
    // The bounding box (empty rectangle for an empty region); answers the kind.
    int GetRgnBox(LxRect& box) const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    bool IsEmpty() const { return m_region.isEmpty(); }
    bool operator==(const LxRegion& o) const { return m_region == o.m_region; }
    const QRegion& ToQRegion() const { return m_region; }

private:
    QRegion m_region;
};
