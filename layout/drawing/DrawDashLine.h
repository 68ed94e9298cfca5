// Outline drawing of line- and shape-drawing objects. Dashed and dotted pens stay dashed at
// any width because wide styled outlines are cut into dashes here and stroked as a path with a
// solid geometric pen; thin outlines on label printers get the rules they need to print whole.
// It lives on the stack for one drawing call and takes the device context's current pen.
#pragma once

#include "platform/LxPen.h"
#include "platform/LxTypes.h"

#include <QPainterPath>

#include <optional>
#include <vector>

class CLxDoc;
class LxDC;

class CDrawDashLine {
public:
    CDrawDashLine(LxDC* pDC, BYTE arrowBegin, BYTE arrowEnd, DWORD flags, CLxDoc* document);

    void DrawLine(LxDC* pDC, POINT start, POINT end);
    void DrawPolyline(LxDC* pDC, const POINT* points, int count);
    void DrawPolygon(LxDC* pDC, const POINT* points, int count);
    void DrawRectangle(LxDC* pDC, const RECT& rect);
    // `corner` is the full width and height of the corner ellipse.
    void DrawRoundRect(LxDC* pDC, const RECT& rect, POINT corner);
    void DrawEllipse(LxDC* pDC, const RECT& rect);

    // Lengths alternately drawn and skipped for pen styles 1..4; empty (solid) for others.
    static std::vector<int> BuildDashPattern(UINT style, int width, bool roundCaps);

    // The paths stroked by the last drawing call, in logical units, one per stroke.
    const std::vector<QPainterPath>& Outlines() const { return m_outlines; }
    int PrintOutlineMode() const { return m_nPrintOutline; }
    bool IsThinPrintPen() const { return m_bThinPrintPen; }

private:
    // The dash walker: keeps its place in the pattern from segment to segment.
    struct Walker {
        std::vector<int> pattern;
        size_t element = 0;
        double left = 0;
        QPointF pos;
    };

    bool IsThickStyled() const;
    void BeginOutline();
    void StartFigure(Walker& walker, POINT start);
    void WalkLineTo(Walker& walker, POINT to);
    void WalkBezierTo(Walker& walker, const QPointF& c1, const QPointF& c2, const QPointF& to);
    // A curve dashed where it comes near what can be drawn; elsewhere the pattern only moves on.
    void WalkBezierNear(Walker& walker, const QPointF& c1, const QPointF& c2, const QPointF& to, int depth = 0);
    // The pattern moved on by `length` without making dashes, and the figure taken up again
    // at `to`.
    void SkipTo(Walker& walker, double length, const QPointF& to);
    void FinishElement(Walker& walker);
    void StrokeOutline(LxDC* pDC, int widen, UINT caps, UINT joins);
    void DashPolyline(const POINT* points, int count, bool closed);
    void FillShape(LxDC* pDC, int shape, const RECT& rect, POINT corner, const POINT* points, int count);
    RECT InsetRect(const RECT& rect) const;
    void EllipseArcs(const RECT& rect);

    // The pen of the device context when constructed.
    UINT m_nStyle = PS_SOLID;
    int m_nWidth = 0;
    COLORREF m_color = 0;
    bool m_bRoundCaps = false;
    LOGBRUSH m_solidBrush{};
    int m_nPrintOutline = 0;
    bool m_bThinPrintPen = false;
    // The Bézier points of one ellipse (start point and four quarter arcs) and their bounds.
    POINT m_ellipse[13] = {};
    RECT m_ellipseBounds;

    // The logical box in which dashes are made: what can be drawn, widened so that no dash
    // made outside reaches it; nothing when nothing can be drawn.
    std::optional<QRectF> m_near;

    QPainterPath m_path;
    std::vector<QPainterPath> m_outlines;
    int m_nBudget = 0;
};
