// Placing and drawing a date or time in its frame, turned with the object.
#include "decor/DateTimeDraw.h"

#include "layout/LxObjCodes.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "text/LxFontInfo.h"
#include "text/LxString.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

RECT Normalized(const RECT& r) { return r.Normalized(); }

}  // namespace

// FrameOut does not count, because DrawTextInFrame adds it as a frame after the text is drawn.
// CCalendarObj::ChargeSheets picks the cost of a sheet by this answer.
bool CDateTimeDraw::EffectDrawsOutlines(int effect)
{
    return effect != LxFontEffect::NoEffect && effect != LxFontEffect::FrameOut;
}

// Turns the point about the centre of the rectangle through its distance and direction. With y
// growing downwards a positive angle turns clockwise: at 90 degrees a point 10 to the right of the
// centre lands 10 below it.
POINT CDateTimeDraw::RotatePoint(const RECT& about, POINT point) const
{
    const double cx = (about.left + about.right) / 2.0, cy = (about.top + about.bottom) / 2.0;
    const double dx = point.x - cx, dy = point.y - cy;
    const double distance = std::hypot(dx, dy);
    if (distance == 0)
        return point;
    // The same sense as a run's turn, so that an origin turned here lands where the turned
    // run starts.
    const double direction = std::atan2(dy, dx) + angle * kPi / 180.0;
    return POINT(LONG(std::lround(cx + distance * std::cos(direction))),
                 LONG(std::lround(cy + distance * std::sin(direction))));
}

// Turns two opposite corners about the rectangle's own centre and spans an upright rectangle
// between them. At 90 degrees (0, 0, 100, 40) becomes (30, -30, 70, 70), so width and height trade
// places. Only at quarter turns is this the turned rectangle itself.
RECT CDateTimeDraw::RotateRect(const RECT& rect, BOOL back) const
{
    CDateTimeDraw turn(*this);
    turn.angle = back ? 360 - angle : angle;
    const POINT a = turn.RotatePoint(rect, POINT(rect.left, rect.top));
    const POINT b = turn.RotatePoint(rect, POINT(rect.right, rect.bottom));
    return Normalized(RECT(a.x, a.y, b.x, b.y));
}

void CDateTimeDraw::DrawDate(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame) const
{
    QString text;
    GetDateText(text);
    // The frame arrives as it lies on the page, so it is turned back to lay out the text upright;
    // with the flag it is taken as upright already.
    const RECT upright = (drawFlags & kFrameInTextOrientation) ? Normalized(frame) : RotateRect(frame, TRUE);
    DrawTextInFrame(pDC, font, drawFlags, upright, text);
}

void CDateTimeDraw::DrawTime(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame) const
{
    QString text;
    GetTimeText(text);
    const RECT upright = (drawFlags & kFrameInTextOrientation) ? Normalized(frame) : RotateRect(frame, TRUE);
    DrawTextInFrame(pDC, font, drawFlags, upright, text);
}

void CDateTimeDraw::DrawTextInFrame(LxDC* pDC, CLxFontInfo& font, DWORD drawFlags, const RECT& frame,
                                    QString text) const
{
    if (!pDC || text.isEmpty())
        return;
    if (font.GetMultiByteCharsetKind() != 0)
        ToFullWidthDigits(text);
    const int saved = pDC->SaveDC();
    // The clip must lie where the turned text lands, so the upright frame is turned forward again.
    // RestoreDC below removes it.
    pDC->IntersectClipRect(RotateRect(frame, FALSE));

    CLxFontInfo runFont = font;
    if (aspectNormal)
        runFont.logFont.lfWidth = 0;
    CLxString run(runFont);
    run.SetString(text);
    run.textAlign = 6;

    const int frameWidth = frame.Width(), frameHeight = frame.Height();
    POINT origin;
    const bool inRun = (drawFlags & kFrameInTextOrientation) != 0;
    if (inRun) {
        run.Shape(pDC);
        run.ScaleToFit(pDC, runFont.orgSize, frameWidth, frameHeight);
        const RECT ink = run.GetBlackBoxRect(pDC);
        // Centres the ink rather than the advance width: in a frame from 0 to 100, ink from 4 to
        // 64 gives origin 16 and lands at 20 to 80.
        origin = POINT((frame.left + frame.right) / 2 - (ink.left + ink.right) / 2,
                       (frame.top + frame.bottom) / 2 - (ink.top + ink.bottom) / 2);
    } else {
        if (vertical)
            run.SetVertical(TRUE);
        run.SetCharSpace(charSpace);
        run.Shape(nullptr);
        // Vertical text runs down the frame, so its length is fitted to the height. With
        // aspectNormal but no fixedFrame nothing is scaled and the text keeps its size.
        const int alongWidth = vertical ? frameHeight : frameWidth;
        const int acrossHeight = vertical ? frameWidth : frameHeight;
        if (aspectNormal && fixedFrame)
            run.ScaleToFit(nullptr, runFont.orgSize, alongWidth, acrossHeight);
        else if (!aspectNormal)
            run.ScaleToFit(nullptr, 0, alongWidth, acrossHeight);

        const int w = run.width, h = run.height, a = run.ascent;
        const int l = run.leftOverhang, t = run.rightOverhang;
        const bool centred = horizontalAlignment == 1 || (vertical && !fixedFrame);
        const int o = centred ? (l + t) / 2 : horizontalAlignment == 2 ? t : l;
        if (!vertical) {
            const int x = horizontalAlignment == 0   ? frame.left
                          : horizontalAlignment == 1 ? frame.left + (frameWidth - w) / 2
                                                     : frame.right - w;
            // This is the baseline, not the top of the text: with frame height 100, h 20 and a 16
            // it lies 16, 56 or 96 below the frame's top.
            const int y = verticalAlignment == 0   ? frame.top + a
                          : verticalAlignment == 1 ? frame.top + (frameHeight - h) / 2 + a
                                                   : frame.bottom - h + a;
            origin = POINT(x - o, y);
        } else {
            // For vertical text horizontalAlignment places the run along the height and
            // verticalAlignment places it across the width.
            const int y = centred                     ? frame.top + (frameHeight - w) / 2
                          : horizontalAlignment == 0 ? frame.top
                                                     : frame.bottom - w;
            const bool middle = verticalAlignment == 1 || !fixedFrame;
            const int x = middle                   ? (frame.left + frame.right) / 2
                          : verticalAlignment == 0 ? frame.right - a
                                                   : frame.left + h - a;
            origin = POINT(x, y - o);
        }
    }

    // The layout above is upright; turning the origin and giving the run the same angle together
    // turn the whole text about the frame's centre.
    const POINT turned = RotatePoint(frame, origin);
    run.penX = turned.x;
    run.penY = turned.y;
    // Reduced before scaling: a damaged file may hold any angle.
    run.angle = ((angle % 360) * 10 + 3600) % 3600;
    // The origin found above is where the baseline starts, which our runs draw from with
    // baseline alignment (their centred alignments centre the underline too).
    run.textAlign = 24;
    run.Draw(pDC, drawFlags);
    if (run.fontInfo.effect == LxFontEffect::FrameOut)
        DrawFrameOut(pDC, run, drawFlags, frame);
    pDC->RestoreDC(saved);
    // Hands the run's font back to the caller, including a width zeroed for aspectNormal. The
    // early return above leaves the caller's font as it was.
    font = run.fontInfo;
}

void CDateTimeDraw::DrawFrameOut(LxDC* pDC, CLxString& run, DWORD drawFlags, const RECT& frame) const
{
    if ((drawFlags & kFrameInTextOrientation) || fixedFrame) {
        run.textAlign = 24;
        run.lineAscent = run.ascent;
        // For horizontal text the two add up to the run's height, such as 16 and 4 for 20; fixed
        // vertical text gets the ascent on both sides of its baseline.
        run.lineDescent = (vertical && fixedFrame) ? run.ascent : run.height - run.ascent;
        run.DrawFrameOut(pDC, drawFlags, FALSE, FALSE);
        return;
    }
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : run.fontInfo.textColor;
    const int saved = pDC->SaveDC();
    pDC->SelectPen(LxPen(PS_SOLID, 1, color));
    // Rectangle fills with the selected brush, so a null one is needed to keep the text already
    // drawn inside.
    pDC->SelectBrush(LxBrush::Null());
    pDC->Rectangle(RotateRect(frame, FALSE));
    pDC->RestoreDC(saved);
}
