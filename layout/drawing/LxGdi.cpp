#include "layout/drawing/LxGdi.h"

#include "layout/LxObj.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxDC.h"

namespace {

// Brushes are aligned to the object's bottom-right corner on an 8-pixel grid.
constexpr int kGdiBrushCell = 8;

}  // namespace

void CLxGdi::Select(LxDC* pDC, CLxObj* obj, DWORD flags, BOOL usePatternCells)
{
    if (!pDC || !obj)
        return;
    m_dwFlags = flags;

    // Colours and drawing mode. Masked modes draw as copying here; DrawShapeMasked gives them
    // their two passes.
    const bool plain = obj->m_nRop2 == R2_COPYPEN || obj->m_nRop2 == R2_MASKPEN;
    COLORREF brushColor, penColor, background;
    int rop = R2_COPYPEN;
    if (flags & LxDraw::MonoMask) {
        if (plain || (flags & LxDraw::MaskSecondPass)) {
            brushColor = penColor = pDC->GetTextColor();
            background = pDC->GetBkColor();
            if (!plain)
                rop = R2_NOTCOPYPEN;
        } else {
            brushColor = penColor = pDC->GetBkColor();
            background = pDC->GetTextColor();
        }
    } else if (plain) {
        brushColor = obj->m_brush.lbColor;
        penColor = obj->m_pen.lopnColor;
        background = obj->m_clrBack;
    } else {
        // Inverted drawing: brush and background exchanged, the pen in its inverse colour.
        brushColor = obj->m_clrBack;
        background = obj->m_brush.lbColor;
        penColor = ~obj->m_pen.lopnColor & 0xFFFFFF;
    }
    const COLORREF oldText = pDC->SetTextColor(brushColor);
    const COLORREF oldBack = pDC->SetBkColor(background);
    const int oldRop = pDC->SetROP2(rop);
    if (!m_bSaved) {
        m_clrOldText = oldText;
        m_clrOldBack = oldBack;
        m_nOldRop = oldRop;
        m_bSaved = true;
    }

    // Brush.
    m_brush = LxBrush::Null();
    bool created = false;
    if (obj->GetCapabilities(LxAttr::Brush)) {
        const LOGBRUSH& lb = obj->m_brush;
        switch (lb.lbStyle) {
        case BS_NULL:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            break;  // picture fills are drawn by the classes themselves
        case BS_PATTERN:
            // Only the first two cells go into a brush; the classes tile the others.
            if (usePatternCells && lb.lbHatch <= 1 && LoadPatternCell(m_bitmap, int(lb.lbHatch), nullptr))
                created = CreatePatternBrushFrom(m_brush, m_bitmap) != FALSE;
            break;
        default:
            m_brush = LxBrush(LOGBRUSH{lb.lbStyle, brushColor, lb.lbHatch});
            created = !m_brush.IsNull();
            break;
        }
    }
    if (created) {
        const POINT corner = pDC->LPtoDP(obj->m_rect.BottomRight());
        pDC->SetBrushOrg(corner.x % kGdiBrushCell, corner.y % kGdiBrushCell);
    }
    const LxBrush oldBrush = pDC->SelectBrush(m_brush);
    if (!m_oldBrush)
        m_oldBrush = oldBrush;

    // Pen.
    m_pen = LxPen::Null();
    if (obj->GetCapabilities(LxAttr::Pen)) {
        LOGPEN lp = obj->m_pen;
        if (flags & (LxDraw::PenCorrection1 | LxDraw::PenCorrection2)) {
            lp.lopnWidth.x = CorrectedPenWidth(lp.lopnWidth.x, flags);
            lp.lopnWidth.y = lp.lopnWidth.x;
        }
        lp.lopnColor = penColor;
        m_pen = LxPen(lp);
    }
    const LxPen oldPen = pDC->SelectPen(m_pen);
    if (!m_oldPen)
        m_oldPen = oldPen;
}

void CLxGdi::Restore(LxDC* pDC)
{
    if (!pDC)
        return;
    if (m_oldBrush) {
        pDC->SelectBrush(*m_oldBrush);
        m_oldBrush.reset();
    }
    if (m_oldPen) {
        pDC->SelectPen(*m_oldPen);
        m_oldPen.reset();
    }
    if (m_bSaved) {
        pDC->SetTextColor(m_clrOldText);
        pDC->SetBkColor(m_clrOldBack);
        pDC->SetROP2(m_nOldRop);
        m_bSaved = false;
    }
}

void CLxGdi::BlitMasked(LxDC* pDC, int x, int y, int width, int height, const QImage& source, int sx, int sy)
{
    if (pDC)
        pDC->BlitMasked(x, y, width, height, source, sx, sy, !(m_dwFlags & LxDraw::MaskSecondPass));
}

void CLxGdi::TileBlitMasked(LxDC* pDC, int x, int y, int width, int height, const QImage& source, int sx, int sy,
                            int cellWidth, int cellHeight)
{
    if (!pDC || cellWidth <= 0 || cellHeight <= 0 || width <= 0 || height <= 0)
        return;
    LxRect clip;
    pDC->GetClipBox(clip);
    clip.NormalizeRect();
    clip.InflateRect(cellWidth, cellHeight);
    // Cells keep their places on the area's grid; the first is the first at or after the
    // widened clip box.
    auto first = [](int origin, int from, int cell) {
        if (from <= origin)
            return int64_t(origin);
        return int64_t(origin) + (int64_t(from) - origin + cell - 1) / cell * cell;
    };
    const int64_t right = std::min(int64_t(x) + width, int64_t(clip.right));
    const int64_t bottom = std::min(int64_t(y) + height, int64_t(clip.bottom));
    const bool secondPass = !(m_dwFlags & LxDraw::MaskSecondPass);
    // A page that stopped drawing takes no more cells.
    for (int64_t cy = first(y, clip.top, cellHeight); cy + cellHeight <= bottom && !pDC->Stopped(); cy += cellHeight)
        for (int64_t cx = first(x, clip.left, cellWidth); cx + cellWidth <= right && !pDC->Stopped(); cx += cellWidth)
            pDC->BlitMasked(int(cx), int(cy), cellWidth, cellHeight, source, sx, sy, secondPass);
}
