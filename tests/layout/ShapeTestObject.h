// A rectangle or ellipse object drawn the way the shape classes draw themselves: attributes
// selected, pattern fill inside the outline, shape or masked shape, then the base decorations.
#pragma once

#include "layout/drawing/LxGdi.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPanel.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"

class ShapeObj : public CLxObj {
public:
    ShapeObj(const RECT& rect, bool ellipse) : CLxObj(rect), m_ellipse(ellipse) {}

    bool DrawContent(LxDC* pDC, DWORD flags) override
    {
        CLxGdi gdi;
        gdi.Select(pDC, this, flags, TRUE);
        if (m_nFillKind == LxFill::Pattern && m_brush.lbHatch >= 2) {
            // The pattern stays inside the outline.
            RECT area = m_rect.Normalized();
            pDC->LPtoDP(area);
            area.NormalizeRect();
            if (m_pen.lopnStyle != PS_NULL)
                area.DeflateRect(1, 1);
            const LxRegion region = m_ellipse ? LxRegion::Ellipse(area) : LxRegion::Rect(area);
            FillRegionWithPattern(pDC, m_rect, int(m_brush.lbHatch), &region);
        }
        if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags))
            DrawShape(pDC, m_rect);
        gdi.Restore(pDC);
        return true;
    }

    void DrawShape(LxDC* pDC, const RECT& rect) override
    {
        RECT r = rect;
        if (CLxPanel::AdjustDraw() > 0)
            AdjustRectForPen(pDC, r);
        if (m_ellipse)
            pDC->Ellipse(r);
        else
            pDC->Rectangle(r);
    }

private:
    bool m_ellipse;
};

