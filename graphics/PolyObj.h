// Straight lines, open polylines and closed polygons. The points are kept in the coordinates
// of their own frame, so that moving or resizing the object scales them; the points frame is
// the points' bounding box widened by half the pen width.
#pragma once

#include "layout/LxGuideShape.h"
#include "layout/LxObj.h"

#include <vector>

class CLxObjList;

class CPolyObj : public CLxObj, public LxGuideShape {
    DECLARE_SERIAL(CPolyObj)
public:
    enum Kind : int { Polygon = 0, Polyline = 1, Line = 2 };
    // Counts are 16-bit in the stored record.
    static constexpr int kMaxPoints = 0xFFFF;

    CPolyObj();
    explicit CPolyObj(const RECT& rect);

    // Appends a point given in layout coordinates. With `merge`, a last point lying straight
    // between its neighbour and the new point is dropped first; a point equal to the last one
    // is not added.
    void AddPoint(POINT point, CLxView* view, BOOL merge);
    // The polygon tool's cancel of the segment being drawn: back to the points fixed so far,
    // never below 2. Answers the new count.
    int TrimPolygonInProgress(int fixedCount);
    // With `apply`, first maps the points into the object rectangle (a resized object scales
    // its points); then the points frame becomes their bounding box widened by half the pen
    // width, and with `apply` the object rectangle too.
    int RecalcBounds(BOOL apply);
    // The points mapped linearly from `source` into `target`.
    static void MapPointsBetweenRects(POINT* points, int count, const RECT& target, const RECT& source);

    int GetPointCount() const { return int(m_points.size()); }
    // The points mapped into the rectangle.
    std::vector<POINT> MappedPoints(const RECT& rect) const;

    void Serialize(CArchive& ar) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    QCursor GetHandleCursor(int handle) const override;
    BOOL Intersects(const RECT& rect) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    POINT ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    LxObjPtr Clone() override;
    void DrawShape(LxDC* pDC, const RECT& rect) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    void Invalidate(CLxView* view) override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    int GetGuideShape() const override { return m_nKind; }
    void SetGuideShape(int shape) override { m_nKind = shape; }
    void AddGuidePoint(POINT point) override;
    std::vector<POINT> GetGuideShownPoints() const override { return MappedPoints(m_rect.Normalized()); }

    int32_t m_nKind = Polyline;
    int32_t m_nCapacity = 0;
    std::vector<POINT> m_points;
    RECT m_rcPoints;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool SelectsDrawingAttributes() const override;

private:
    bool EditsPoints(int mode) const;
    int HalfPen() const;
    RECT PenAdjusted(LxDC* pDC, const RECT& rect) const;
};

// Reads a line-art record of the oldest layouts: runs of points that each become a polyline
// appended to the list. Answers the bytes consumed, 0 when the record is damaged.
int ImportLegacyLineArt(QIODevice& file, int version, QByteArrayView header, CLxObjList& list, CLxDoc* doc);
