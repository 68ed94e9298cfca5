// Geometry of the text object: moves, turns and resizes (a fixed frame lays its text out
// again, a free one scales its fonts with the frame) and the frame helpers that tables and
// layout styles call.
#include "text/TextObj.h"

#include "layout/LxObjCodes.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/LxMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Resizing runs at most this many single-unit width corrections after its three passes.
constexpr int kMaxCorrections = 200;

// The text extent, each side taken as 1 when below 2.
std::pair<int, int> TextExtent(const RECT& r)
{
    // Callers divide by these sides, so an empty or reversed text rectangle must still give at
    // least 1.
    const int w = r.Width() < 2 ? 1 : r.Width();
    const int h = r.Height() < 2 ? 1 : r.Height();
    return {w, h};
}

// The top left corner stays put and only the right and bottom sides move. Null is accepted because
// ScaleRunsBy passes on whatever a run's GetEmbeddedObject gives.
void ScaleObjectFrame(CLxObj* obj, double sx, double sy)
{
    if (!obj)
        return;
    RECT r = obj->m_rect;
    r.right = r.left + LONG(std::lround(r.Width() * sx));
    r.bottom = r.top + LONG(std::lround(r.Height() * sy));
    obj->SetRect(r);
}

}  // namespace

// The base moves the frame first. If it refuses, nothing here has changed yet, so frame, text
// rectangle and pens stay in step.
BOOL CTextObj::Offset(int dx, int dy)
{
    if (!CLxObj::Offset(dx, dy))
        return FALSE;
    // As the frame: a text read from a file may lie anywhere, and a move saturates.
    const auto moved = [](int value, int by) { return SaturateInt(int64_t(value) + by); };
    textRect =
        RECT(moved(textRect.left, dx), moved(textRect.top, dy), moved(textRect.right, dx), moved(textRect.bottom, dy));
    // Pens are page positions, not offsets from the frame, so each is moved here in place of a new
    // layout.
    for (CLxString* run : lineRuns) {
        run->penX = moved(run->penX, dx);
        run->penY = moved(run->penY, dy);
        if (CLxObj* obj = run->GetEmbeddedObject())
            obj->Offset(dx, dy);
    }
    return TRUE;
}

BOOL CTextObj::Rotate(int angle)
{
    // A combined-characters block standing in vertical writing is handed the column's line
    // angle; a quarter turn back keeps its characters upright, side by side across the column.
    const auto* host = dynamic_cast<const CTextObj*>(m_pParent);
    const bool inVertical = vertical || (host && host->vertical);
    // In a vertical host with m_nAngle 0 the line angle is 90, and (90 + 270) % 360 = 0 leaves the
    // characters upright.
    const int target = combinedChars && inVertical ? (angle + 270) % 360 : angle;
    if (!CLxObj::Rotate(target))
        return FALSE;
    m_rect.NormalizeRect();
    for (CLxString* run : lineRuns) {
        // Runs hold tenths of a degree, objects whole degrees: 90 becomes 900. m_nAngle is read
        // after the base call, so runs and embedded objects follow the angle the base stored.
        run->angle = (m_nAngle * 10) % 3600;
        if (CLxObj* obj = run->GetEmbeddedObject())
            obj->Rotate(m_nAngle);
    }
    // Called on both sides of the layout, since the layout moves textRect and can also grow
    // m_rect.
    Invalidate(nullptr);
    RecalcLayout(FALSE, FALSE, 0);
    Invalidate(nullptr);
    return TRUE;
}

void CTextObj::LowerPlaceholderFont(const RECT& frame, int lineAngle)
{
    // An empty long-text block keeps its font no larger than the frame across the lines.
    if (!nullBlock || !IsLongText())
        return;
    // Only lowers the size, never raises it. With horizontal lines, a 400 by 30 frame and a font
    // size of 48, the size is cut to 30, subject to ClampSize.
    const int across = AlongX(lineAngle) ? frame.Height() : frame.Width();
    if (across < fontInfo.size)
        fontInfo.SetSize(CLxFontInfo::ClampSize(across));
}

// Fixed and long-text modes take the frame and wrap or shrink the text into it. Other modes, and
// any mode while layoutPending is set, scale the run fonts by the ratio of new frame to present
// text.
BOOL CTextObj::SetRect(const RECT& rect)
{
    // Its passes and their layouts lay out one text.
    const LxTextBudget::Text charge = ChargeAsOneText();
    RECT target = rect.Normalized();
    const int lineAngle = GetLineAngle();
    LowerPlaceholderFont(target, lineAngle);
    if ((control == FIXEDFRAME || control == LONGTEXT || control == LONGTEXTFIXED) && !layoutPending) {
        // Must come before LayoutKeyHolds, which compares m_rect with the frame of the last
        // layout. Setting an unchanged frame on an unchanged text then costs no layout.
        m_rect = target;
        if (!LayoutKeyHolds())
            RecalcLayout(TRUE, FALSE, 0);
        return TRUE;
    }

    // A free frame scales the fonts so that the text keeps filling it.
    const int m = GetPenMargin();
    // Taken before the passes, because their layouts with updateFrame set can rewrite m_rect and
    // the old sides are needed for the edge test below.
    const RECT old = m_rect.Normalized();
    target.DeflateRect(m, m);
    const bool single = m_pParent && !dynamic_cast<CTextObj*>(m_pParent);
    const bool keepAspect = control == AUTOLEN || (control == FREE && aspectNormal);
    // The pen margins can use up a small frame. The floor of 1 keeps the ratios above zero.
    const int newAlong = std::max(1, AlongX(lineAngle) ? int(target.Width()) : int(target.Height()));
    const int newAcross = std::max(1, AlongX(lineAngle) ? int(target.Height()) : int(target.Width()));
    // Fonts do not grow exactly in proportion, so each pass measures the text again. For a target
    // of 200 and a text of 100 the first ratio is 2; if that gives 196, the next is about 1.02.
    for (int pass = 0; pass < 3; ++pass) {
        const auto [tw, th] = TextExtent(textRect);
        double along = double(newAlong) / (AlongX(lineAngle) ? tw : th);
        double across = double(newAcross) / (AlongX(lineAngle) ? th : tw);
        // The smaller ratio fits both ways: a 100 by 50 text in a 400 by 100 target gives 4 and 2,
        // and both become 2.
        if (keepAspect || single)
            along = across = std::min(along, across);
        if (single) {
            // Inside a table cell or a group one ratio scales the sizes only.
            for (CLxString* run : lineRuns) {
                CLxFontInfo font = run->fontInfo;
                font.SetSize(CLxFontInfo::ClampSize(int(std::lround(font.size * across))));
                // Width 0 lets the font choose its natural width for the new size.
                if (aspectNormal)
                    font.logFont.lfWidth = 0;
                run->fontInfo = font;
                run->Shape();
            }
            RecalcLayout(FALSE, TRUE, 0);
        } else {
            ScaleRunsBy(along, across, lineAngle);
            RecalcLayout(TRUE, TRUE, 0);
        }
    }
    // Narrowing works on lfWidth, which the single case does not scale.
    if (!single)
        NarrowRunsToFit(target, lineAngle);
    target.InflateRect(m, m);
    const RECT compare = single ? textRect : old;
    // Bits for the sides that did not move: 1 left, 2 top, 4 right, 8 bottom. PositionTextRect
    // holds the text to them, left and top applied last so that they win. Dragging only the right
    // side gives 1 + 2 + 8 = 11, and the text stays at the top left.
    int edges = 0;
    if (target.left == compare.left)
        edges |= 1;
    if (target.top == compare.top)
        edges |= 2;
    if (target.right == compare.right)
        edges |= 4;
    if (target.bottom == compare.bottom)
        edges |= 8;
    m_rect = target;
    // updateFrame is FALSE so that a plain layout keeps the requested frame instead of closing it
    // around the text.
    RecalcLayout(FALSE, FALSE, edges);
    if (!runs.empty())
        fontInfo = runs.front()->fontInfo;
    return TRUE;
}

// The ratios are relative to the lines, not the page. In vertical writing a run without a
// multi-byte font swaps them: its size follows the lines and its width goes across.
void CTextObj::ScaleRunsBy(double along, double across, int lineAngle)
{
    for (CLxString* run : lineRuns) {
        CLxFontInfo font = run->fontInfo;
        // Widths scale from naturalCharWidth because lfWidth may be 0, which no ratio could
        // enlarge.
        const int base = std::max(1, run->naturalCharWidth);
        if (vertical && !run->IsMultiByteFont()) {
            font.SetSize(CLxFontInfo::ClampSize(int(std::lround(font.size * along))));
            font.logFont.lfWidth = LONG(std::lround(across * base));
        } else {
            font.SetSize(CLxFontInfo::ClampSize(int(std::lround(font.size * across))));
            font.logFont.lfWidth = std::max(LONG(std::lround(along * base)), LONG(10));
        }
        run->fontInfo = font;
        run->Shape();
        // Object frames are in page axes, so the ratios are turned back: at a line angle of 90, x
        // takes the across ratio and y the along ratio.
        ScaleObjectFrame(run->GetEmbeddedObject(), AlongX(lineAngle) ? along : across,
                         AlongX(lineAngle) ? across : along);
    }
}

// Each step takes one unit off the widths that lie in the overflowing direction and lays out
// again. It ends when the text fits, no run can give way, or a layout leaves textRect unchanged.
void CTextObj::NarrowRunsToFit(const RECT& target, int lineAngle)
{
    RECT before = textRect;
    for (int step = 0; step < kMaxCorrections; ++step) {
        const bool tooWide = textRect.Width() > target.Width(), tooTall = textRect.Height() > target.Height();
        if (!tooWide && !tooTall)
            break;
        bool changed = false;
        for (CLxString* run : lineRuns) {
            // Tells whether this run's character width lies along the page's y axis, and so
            // whether narrowing it helps a text that is too tall or one that is too wide.
            const bool alongY = AlongX(lineAngle) ? (vertical && !run->IsMultiByteFont())
                                                  : (!vertical || run->IsMultiByteFont());
            // Stops at 9 and also skips width 0. A plain layout with aspectNormal set resets
            // widths to 0, so such runs are not narrowed.
            if ((alongY ? tooTall : tooWide) && run->fontInfo.logFont.lfWidth > 9) {
                --run->fontInfo.logFont.lfWidth;
                run->Shape();
                changed = true;
            }
        }
        if (!changed)
            break;
        RecalcLayout(FALSE, TRUE, 0);
        if (textRect == before)
            break;
        before = textRect;
    }
}

void CTextObj::ScaleRunsToFrame(int handle, int lineAngle, const RECT& rect)
{
    const RECT r = rect.Normalized();
    const bool keepAspect = control == AUTOLEN || (control == FREE && aspectNormal);
    for (int pass = 0; pass < 3; ++pass) {
        const auto [tw, th] = TextExtent(textRect);
        const double hr = double(std::max(1, int(r.Height()))) / th;
        const double wr = double(std::max(1, int(r.Width()))) / tw;
        double along = 0, across = 0;
        // Dragging the right side of a 100 by 20 text to 150 gives a width ratio of 1.5 and a
        // height ratio of 1. With the aspect kept both use 1.5, and the text becomes about 30
        // tall.
        if (AlongX(lineAngle)) {
            along = wr;
            // Dragging a side along the lines keeps the glyphs' proportions.
            across = keepAspect && (handle == LxAnchor::Left || handle == LxAnchor::Right) ? wr : hr;
        } else {
            along = hr;
            across = keepAspect && (handle == LxAnchor::Top || handle == LxAnchor::Bottom) ? hr : wr;
        }
        ScaleRunsBy(along, across, lineAngle);
        RecalcLayout(FALSE, TRUE, 0);
    }
}

BOOL CTextObj::MoveHandleTo(int handle, int x, int y, int)
{
    RECT target = m_rect;
    SetRectHandlePoint(handle, target, x, y);
    // A handle dragged past the opposite side leaves the rectangle reversed.
    const RECT normal = target.Normalized();
    const int lineAngle = GetLineAngle();
    LowerPlaceholderFont(normal, lineAngle);
    if (control != FREE && control != AUTOLEN && !layoutPending) {
        m_rect = normal;
        RecalcLayout(TRUE, TRUE, 0);
        if (!aspectNormal && !runs.empty())
            fontInfo = runs.front()->fontInfo;
        return TRUE;
    }
    const int m = GetPenMargin();
    RECT layout = normal;
    // textRect lies inside the pen margins, so the ratios must be taken against the frame without
    // them.
    layout.DeflateRect(m, m);
    ScaleRunsToFrame(handle, lineAngle, layout);
    NarrowRunsToFit(layout, lineAngle);
    m_rect = normal;
    // Unlike SetRect, this lets the frame follow the text, which may not fill the dragged
    // rectangle exactly. m_rect is set first because the text is positioned within it.
    RecalcLayout(TRUE, TRUE, 0);
    if (!runs.empty())
        fontInfo = runs.front()->fontInfo;
    return TRUE;
}

BOOL CTextObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (rect == m_rect)
        return FALSE;
    if (IsLongText()) {
        BOOL handled = FALSE;
        int result = 0;
        if (mode == 1)
            result = ResizeLongTextProportional(&rect, &handled);
        else if (mode == 2)
            result = ResizeLongTextWidth(&rect, mode, anchor, &handled);
        else if (mode == 3 || mode == 4)
            result = ResizeLongTextByArea(&rect, mode, &handled);
        // A mode outside 1 to 4, or a resize that reports itself not handled, falls through to the
        // base class.
        if (handled)
            return result;
    }
    // A placeholder block keeps its font through the resize.
    const CLxFontInfo font = fontInfo;
    const BOOL result = CLxObj::SetRectAnchored(rect, mode, anchor);
    if (nullBlock)
        fontInfo = font;
    return result;
}

// An estimate from the font size alone: out[0] is characters a line, at half the size each, and
// out[1] is lines. A 220 by 120 frame with margin 10 and size 20 gives 200 / 10 = 20 and 100 / 20
// = 5.
void CTextObj::GetCharCapacity(int out[2]) const
{
    const int m = GetPenMargin();
    const RECT frame = m_rect.Normalized();
    const int lineAngle = GetLineAngle();
    const int along = AlongX(lineAngle) ? frame.Width() : frame.Height();
    const int across = AlongX(lineAngle) ? frame.Height() : frame.Width();
    const int g = std::max(1, fontInfo.size);
    out[1] = std::max(1, (across - 2 * m) / g);
    out[0] = std::max(0, (along - 2 * m) / std::max(1, g / 2));
}

void CTextObj::ResetFitScale()
{
    // In ten-thousandths, so 10000 is the full font size.
    fitScale = 10000;
    const RECT frame = m_rect.Normalized();
    orgPoint = AlongX(GetLineAngle()) ? frame.Height() : frame.Width();
}

// Sets modes only and lays nothing out; the next RecalcLayout acts on them. layoutPending steers a
// free text away from the wrapped and shrinking layouts.
void CTextObj::SetFreeLayout(bool free)
{
    clipFrame = 0;
    if (free) {
        control = FREE;
        shrink = autoLF = aspectNormal = 0;
        layoutPending = 1;
    } else {
        control = FIXEDFRAME;
        shrink = autoLF = aspectNormal = 1;
        layoutPending = 0;
    }
    // 0 counts as not set; an existing value is kept.
    if (orgPoint == 0)
        orgPoint = fontInfo.size;
    horizontalAlignment = BaseBidiLevel() && !vertical ? RIGHT : LEFT;
}

void CTextObj::ResetToShrinkFit()
{
    // FIXEDFRAME and LONGTEXTFIXED objects keep all their settings, including shrink and
    // clipFrame.
    if (control != LONGTEXT && control != AUTOLEN && control != FREE)
        return;
    control = FIXEDFRAME;
    shrink = autoLF = aspectNormal = 1;
    clipFrame = avoidImage = 0;
    layoutPending = 0;
    if (orgPoint == 0)
        orgPoint = fontInfo.size;
}

// Reads textRect as the last layout left it and starts no new one, so the layout must be current.
void CTextObj::FitFrameToLongText()
{
    if (control != LONGTEXT)
        return;
    const int m = GetPenMargin();
    // Lines lie along the page's x axis at 0 and 180 degrees of line angle.
    const bool horizontalLines = AlongX(GetLineAngle());
    RECT frame = m_rect.Normalized();
    if (verticalAlignment == 1) {
        frame.DeflateRect(m, m);
        if (horizontalLines) {
            // Both sides give way equally: an inner height of 100 with a text of 40 gives d = 60,
            // so the top moves down 30 and the bottom ends 40 below it. A taller text makes d
            // negative and the frame grows.
            const int d = frame.Height() - textRect.Height();
            frame.top += d / 2;
            frame.bottom = frame.top + textRect.Height();
        } else {
            const int d = frame.Width() - textRect.Width();
            frame.left += d / 2;
            frame.right = frame.left + textRect.Width();
        }
        frame.InflateRect(m, m);
    } else {
        // Only the side the lines advance towards moves; the side of the first line stays. At 90
        // degrees lines follow one another from right to left, so the left side closes up.
        switch (GetLineAngle()) {
        case 0: frame.bottom = textRect.bottom + m; break;
        case 90: frame.left = textRect.left - m; break;
        case 180: frame.top = textRect.top - m; break;
        default: frame.right = textRect.right + m; break;
        }
    }
    m_rect = frame;
}
