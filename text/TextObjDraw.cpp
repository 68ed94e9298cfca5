// Drawing of the text object: frame, fill and base decorations, then its placed runs clipped
// to the frame.
#include "text/TextObj.h"

#include "layout/LxObjCodes.h"
#include "layout/LxPanel.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/LxResources.h"

#include <algorithm>

// False comes back only for a block that is not null and whose rectangle is empty, before anything
// is drawn. A null block goes on to fill and frame even with an empty rectangle. The runs are not
// drawn here but in DrawOverDecorations.
bool CTextObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (nullBlock) {
        // An empty block shows only where it is, and only while it is not being typed into.
        if (ShowsText(flags))
            DrawHalftoneFrame(pDC, m_rect.Normalized(), FALSE);
    } else if (m_rect.Normalized().IsRectEmpty()) {
        return false;
    }

    CLxGdi gdi;
    gdi.Select(pDC, this, flags, TRUE);
    if (m_nFillKind == LxFill::Pattern || m_nFillKind == LxFill::PicturePattern)
        FillPattern(pDC, m_rect, flags);
    // Without MonoMask the test short-circuits and DrawShapeMasked is not called. With it, the
    // plain frame is drawn only when DrawShapeMasked returns false.
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags))
        DrawFrame(pDC, m_rect, flags);
    gdi.Restore(pDC);
    return true;
}

bool CTextObj::ShowsText(DWORD flags) const
{
    return !nullBlock || (!editing && !(flags & LxDraw::NoDecorations));
}

// The runs lie over the decorations.
void CTextObj::DrawOverDecorations(LxDC* pDC, DWORD flags)
{
    // Taken before the frame narrows the clipping, so the long-text test further down compares
    // runs with the caller's clip box.
    LxRect clip;
    pDC->GetClipBox(clip);
    // Clipping and background mode changed from here on are undone by the one RestoreDC at the
    // end, so an early return in between would leave them on the DC.
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    RECT frame = m_rect.Normalized();
    if (!clipFrame) {
        // Overhangs of the glyphs may reach just past an unclipped frame.
        const int dx = pDC->DPtoLPX(2), dy = pDC->DPtoLPY(2);
        frame.left -= dx;
        frame.right += dx;
        frame.top -= dy;
        frame.bottom += dy;
    }
    pDC->IntersectClipRect(frame);

    if (!dynamic_cast<CTextObj*>(m_pParent)) {
        // Framed runs side by side on one line share one frame.
        auto framed = [](const CLxString* r) { return r && r->fontInfo.effect == LxFontEffect::FrameOut; };
        auto endsLine = [](const CLxString* r) {
            return r->lineEnd || (r->GetSize() > 0 && r->GetString().back().unicode() == CLxString::kCR);
        };
        for (size_t k = 0; k < lineRuns.size(); ++k) {
            const CLxString* run = lineRuns[k];
            if (!framed(run) || run->GetSize() == 0)
                continue;
            const CLxString* before = k > 0 ? lineRuns[k - 1] : nullptr;
            const CLxString* after = k + 1 < lineRuns.size() ? lineRuns[k + 1] : nullptr;
            // A side is left open where a framed neighbour continues on the same line. Of framed
            // runs A, B, C on one line, A is open at its end, B on both sides and C at its start;
            // if B ends the line, B and C are closed towards each other.
            const BOOL openStart = before && !endsLine(before) && framed(before);
            const BOOL openEnd = after && !endsLine(run) && framed(after);
            run->DrawFrameOut(pDC, flags, openStart, openEnd, m_pDocument);
        }
    }

    if (ShowsText(flags)) {
        const COLORREF background = GetColor(LxColorKind::Background);
        // At 0 or 180 degrees the lines run horizontally, so a run is tested against the clip by
        // top and bottom; at 90 or 270 by left and right.
        const bool alongX = GetLineAngle() % 180 == 0;
        for (CLxString* run : lineRuns) {
            if (!run || run->GetSize() == 0)
                continue;
            if (IsLongText()) {
                const RECT r = run->GetCharRect(0, run->GetSize());
                const bool outside = alongX ? (r.bottom < clip.top || r.top > clip.bottom) : (r.right < clip.left || r.left > clip.right);
                if (outside)
                    continue;
            }
            run->backColor = background;
            run->Draw(pDC, flags);
        }
        if ((flags & 2) && !(flags & LxDraw::NoDecorations))
            DrawNumberingMarks(pDC);
    }
    pDC->RestoreDC(saved);
}

void CTextObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    if (!pDC)
        return;
    RECT r = rect;
    if (CLxPanel::AdjustDraw() > 0)
        AdjustRectForPen(pDC, r);
    pDC->Rectangle(r);
}

void CTextObj::DrawNumberingMarks(LxDC* pDC)
{
    if (!pDC || numAreas.empty() || dynamic_cast<CTextObj*>(m_pParent))
        return;
    static const QImage mark = LxResources::LoadBitmap(14500);
    // R2_NOT inverts the pixels already there, whatever the pen colour, so the dotted boxes show
    // on light and dark ground alike.
    const int oldRop = pDC->SetROP2(R2_NOT);
    const LxPen oldPen = pDC->SelectPen(LxPen(PS_DOT, 0, pDC->GetTextColor()));
    const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Null());
    for (const LXNUMAREA& area : numAreas) {
        // The runs the area touches; a change of reading direction inside it gets no mark.
        bool mixed = false;
        int direction = -1;
        int start = 0;
        for (const auto& run : runs) {
            // start and end are positions in the whole text, and areas are half-open: area 3 to 8
            // over runs of 5 and 6 characters touches both, 0 to 5 and 5 to 11.
            const int end = start + run->GetSize();
            if (end > area.begin && start < area.end) {
                if (direction >= 0 && direction != int(run->IsRightToLeft()))
                    mixed = true;
                direction = int(run->IsRightToLeft());
            }
            start = end;
        }
        if (mixed)
            continue;
        // One box per line: the characters of the area on that line.
        RECT box{0, 0, 0, 0};
        bool open = false;
        // Closes the current box and draws it where it meets textRect. Calling it with no open box
        // draws nothing, so it may run at each line end.
        auto flush = [&] {
            RECT r = box;
            r.NormalizeRect();
            RECT clipped;
            if (open && clipped.IntersectRect(r, textRect)) {
                pDC->Rectangle(clipped);
                DrawBitmapStretched(pDC, mark, clipped);
            }
            open = false;
        };
        start = 0;
        for (const auto& run : runs) {
            const int end = start + run->GetSize();
            // For area 3 to 8 the run at 5 to 11 gives first 5 and last 8, so three characters
            // from its start are measured. A run outside the area gives first >= last and is
            // passed over.
            const int first = std::max(start, area.begin), last = std::min(end, area.end);
            if (first < last) {
                const RECT r = run->GetCharRect(first - start, last - first);
                if (open) {
                    box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
                    box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
                } else {
                    box = r;
                    open = true;
                }
            }
            const bool lineEnds = run->lineEndLogical || (run->GetSize() > 0 && run->GetString().back().unicode() == CLxString::kCR);
            if (lineEnds)
                flush();
            start = end;
        }
        // The last line may have no line end to close its box.
        flush();
    }
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
    pDC->SetROP2(oldRop);
}
