// Arrowheads at the ends of lines, polylines and curves: filled triangles in the pen colour.
// Lines are shortened so that their ends stop inside the heads; polylines and curves keep
// their ends and get heads centred on them. It lives on the stack for one drawing call.
#pragma once

#include "platform/LxTypes.h"

class LxDC;

class CDrawArrow {
public:
    // Takes the current pen's width and colour.
    explicit CDrawArrow(LxDC* pDC);

    // The heads of a straight line; the ends move to where the line stops inside them.
    void SetLineArrows(POINT& start, POINT& end, BYTE beginCode, BYTE endCode);
    // The heads of a polyline or curve (at least 2 points), their centroids on the end points.
    void SetPolylineArrows(const POINT* points, int count, BYTE beginCode, BYTE endCode);
    // Fills the given triangles (either may be null) unless the current pen is the null pen.
    void DrawArrowHeads(LxDC* pDC, const POINT* first, const POINT* second);
    void DrawArrowHeads(LxDC* pDC) { DrawArrowHeads(pDC, BeginHead(), EndHead()); }

    // The triangles set last; null where that end has no head.
    const POINT* BeginHead() const { return m_bBegin ? m_begin : nullptr; }
    const POINT* EndHead() const { return m_bEnd ? m_end : nullptr; }

    // The head length of an arrow code at a pen width; 0 for codes without a head.
    static double ArrowLength(BYTE code, int penWidth);
    // The longer of the two ends' heads, truncated; objects widen hit tests and redraws by it.
    static int GetArrowLength(BYTE beginCode, BYTE endCode, int penWidth);

private:
    // The heads of the segment from a to b with the begin and end lengths; the begin head has
    // its tip on a, the end head on b.
    static void ComputeArrowHeads(POINT a, POINT b, double lb, double le, POINT begin[3], POINT end[3]);

    int m_nWidth = 0;
    COLORREF m_color = 0;
    POINT m_begin[3] = {};
    POINT m_end[3] = {};
    bool m_bBegin = false;
    bool m_bEnd = false;
};
