// The outline of one glyph: closed contours of line, quadratic and cubic segments, with
// coordinates in 1/64 layout unit relative to the glyph's pen position, y up. Cubic segments
// come from CFF outlines and are kept as they are.
#pragma once

#include <QPainterPath>
#include <QTransform>

#include <cstdint>
#include <vector>

class LxGlyphOutline {
public:
    enum class Kind : uint8_t { Move, Line, Quadratic, Cubic };
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    // Move and Line use p[0]; Quadratic p[0] (control) and p[1]; Cubic p[0], p[1] (controls)
    // and p[2]. Every contour starts with a Move and ends on its starting point.
    struct Segment {
        Kind kind = Kind::Move;
        Point p[3];
        Point End() const;
    };

    static constexpr int kUnitsPerLayoutUnit = 64;

    const std::vector<Segment>& Segments() const { return m_segments; }
    bool IsEmpty() const { return m_segments.empty(); }
    int ContourCount() const;
    // Number of points over all segments (each Move, Line end and control point counts).
    int PointCount() const;
    bool HasKind(Kind kind) const;
    // True when every contour starts with a Move and ends where it started.
    bool ContoursClosed() const;

    void Clear() { m_segments.clear(); }
    void MoveTo(Point p);
    void LineTo(Point p);
    void QuadTo(Point c, Point p);
    void CubicTo(Point c1, Point c2, Point p);
    // Closes the open contour with a line when it does not end on its start.
    void CloseContour();

    // Adds the contours to `path` (winding fill), mapping outline layout units through `t`;
    // the caller's transform decides the y direction.
    void AppendTo(QPainterPath& path, const QTransform& t) const;

private:
    std::vector<Segment> m_segments;
    size_t m_contourStart = 0;
};
