// One filled shape of the outline artwork: several polygons in one colour, drawn together so
// that holes stay empty.
#pragma once

#include "platform/LxTypes.h"
#include "platform/Object.h"

#include <vector>

class LxDC;
struct LxOutlineShapeRecord;

class CPolyPolygon : public CObject {
public:
    CPolyPolygon() = default;

    // Takes the colour, the polygon count, the point counts and their points from the
    // library's record; false (and nothing kept) for a null or inconsistent record.
    BOOL CopyFrom(const LxOutlineShapeRecord* record);
    // The sum of the point counts.
    int GetPointCount() const;
    // FALSE with no polygons; one polygon is drawn with Polygon, several with PolyPolygon,
    // in the context's pen, brush and fill mode.
    BOOL Draw(LxDC* pDC) const;
    void Offset(int dx, int dy);
    RECT GetBounds() const;

    int m_nPolygons = 0;
    std::vector<POINT> m_points;
    std::vector<int> m_counts;
    COLORREF m_color = 0;
};

// The bounding rectangle of the points; empty for none.
RECT GetPolygonBounds(int count, const POINT* points);
