// The object base's geometry: handles, hit-testing, resizing with a kept aspect ratio,
// quarter-turn rotation, tracking feedback, invalidation, and the decorations that the base
// part of Draw adds (dotted frame, merge-field mark, link badge).
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/GeometryHelpers.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/drawing/LxGdi.h"
#include "layout/LxView.h"
#include "platform/LxDC.h"

#include <cstdlib>

namespace {

// Works out where an object's handles lie, what a point hits, and which frame a drag, move or turn
// gives, with m_rect as the shared state. A handle number from HitTest can go on to
// ConstrainHandlePoint and MoveHandleTo. The resizing methods end in SetRect, while Offset and
// Rotate write m_rect themselves and leave repainting to a call of Invalidate. Because m_rect may
// have swapped edges, tests and fills use a normalised copy.
constexpr UINT kMergeMarkBitmap = 563;
constexpr int kActiveInflate = 6;
constexpr int kInactiveInflate = 1;
constexpr intptr_t kHintObject = 1;

constexpr int kHandleModeResize = 1;
constexpr int kHandleModeSecond = 2;
constexpr int kBaseHandles = 8;

bool IsHandleMode(int mode)
{
    return mode == kHandleModeResize || mode == kHandleModeSecond;
}

}  // namespace

POINT CLxObj::GetHandlePoint(int handle, int) const
{
    return GetRectHandlePoint(m_rect, handle);
}

// The tolerance is added on each side, so a tolerance of 3 gives a width of 6 around the handle
// point; without a view the rectangle keeps zero size.
RECT CLxObj::GetHandleRect(int handle, CLxView* view, int mode) const
{
    const POINT p = GetHandlePoint(handle, mode);
    RECT r(p, p);
    if (view)
        r.InflateRect(view->m_nToleranceX, view->m_nToleranceY);
    return r;
}

void CLxObj::DrawHandles(LxDC* pDC, int mode)
{
    if (!pDC || !IsHandleMode(mode))
        return;
    const int count = GetHandleCount(mode);
    for (int handle = 1; handle <= count; ++handle) {
        // Only resize mode with more than eight handles uses the other image: with ten, handles 9
        // and 10 get it.
        const bool ordinary = handle <= kBaseHandles || mode == kHandleModeSecond || count <= kBaseHandles;
        DrawHandleImage(GetHandlePoint(handle, mode), pDC, ordinary ? LxHandleImage::Ordinary : LxHandleImage::BeyondEighth);
    }
}

// Handles count from 1, so 0 is a miss. In any other mode 1 means the body was hit, not handle 1.
int CLxObj::HitTest(POINT point, CLxView* view, int mode) const
{
    if (IsHandleMode(mode)) {
        // The last handle drawn lies on top, so it is asked first.
        for (int handle = GetHandleCount(mode); handle >= 1; --handle) {
            if (GetHandleRect(handle, view, mode).PtInRect(point))
                return handle;
        }
        return 0;
    }
    return m_rect.Normalized().PtInRect(point) ? 1 : 0;
}

BOOL CLxObj::Intersects(const RECT& rect) const
{
    RECT common;
    return common.IntersectRect(m_rect.Normalized(), rect.Normalized()) ? TRUE : FALSE;
}

BOOL CLxObj::MoveHandleTo(int handle, int x, int y, int)
{
    RECT r = m_rect;
    SetRectHandlePoint(handle, r, x, y);
    return SetRect(r);
}

POINT CLxObj::ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference)
{
    const bool corner = handle == LxAnchor::TopLeft || handle == LxAnchor::TopRight || handle == LxAnchor::BottomLeft
                        || handle == LxAnchor::BottomRight;
    if (mode != kHandleModeResize || !corner)
        return point;
    // The corner opposite the one dragged stays where it is.
    const LONG fixedX = (handle == LxAnchor::TopLeft || handle == LxAnchor::BottomLeft) ? m_rect.right : m_rect.left;
    const LONG fixedY = (handle == LxAnchor::TopLeft || handle == LxAnchor::TopRight) ? m_rect.bottom : m_rect.top;
    const int64_t w = int64_t(reference.right) - reference.left;
    const int64_t h = int64_t(reference.bottom) - reference.top;
    // A reference without width or height has no ratio and would cause a division by zero below,
    // so that extent is held at zero instead.
    if (w == 0)
        return POINT(fixedX, point.y);
    if (h == 0)
        return POINT(point.x, fixedY);

    // Take the fixed corner at (0, 0), a 200 by 100 reference and the point (100, 80). The height
    // needs a width of 200 * 80 / 100 = 160, so x becomes 160; the width needs a height of only
    // 50, so y stays 80. At most one of the two changes.
    const int64_t dx = int64_t(point.x) - fixedX, dy = int64_t(point.y) - fixedY;
    POINT result = point;
    // The smaller extent grows to the reference proportions of the larger one.
    const int64_t neededWidth = std::llabs(w * dy / h);
    if (std::llabs(dx) < neededWidth)
        result.x = ClampToLong(int64_t(fixedX) + (dx >= 0 ? neededWidth : -neededWidth));
    const int64_t neededHeight = std::llabs(dx * h / w);
    if (std::llabs(dy) < neededHeight)
        result.y = ClampToLong(int64_t(fixedY) + (dy >= 0 ? neededHeight : -neededHeight));
    return result;
}

void CLxObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out)
{
    // The object really takes on the tracked frame while DrawShape runs, so the frame and the
    // handle's point must both be noted before the move.
    const RECT saved = m_rect;
    const POINT before = GetHandlePoint(handle, mode);
    MoveHandleTo(handle, x, y, mode);
    DrawShape(pDC, m_rect);
    // Copied before the handle goes back, or the caller would get the old frame.
    if (out)
        *out = m_rect;
    MoveHandleTo(handle, before.x, before.y, mode);
    // The centre handle's point is not the corner it moves: putting it back that way would
    // shift the object.
    if (m_rect != saved)
        SetRect(saved);
}

// Unlike DrawTrackingFeedback this changes only a copy of the frame, so nothing has to be undone.
RECT CLxObj::DrawResizeFeedback(LxDC* pDC, int handle, int x, int y)
{
    RECT r = m_rect;
    SetRectHandlePoint(handle, r, x, y);
    DrawShape(pDC, r);
    return r;
}

BOOL CLxObj::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    // Frames read from files may lie anywhere; a move saturates rather than wraps.
    m_rect = RECT(ClampToLong(int64_t(m_rect.left) + dx), ClampToLong(int64_t(m_rect.top) + dy),
                  ClampToLong(int64_t(m_rect.right) + dx), ClampToLong(int64_t(m_rect.bottom) + dy));
    return TRUE;
}

BOOL CLxObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (mode != kHandleModeResize)
        return SetRect(rect);
    // The current m_rect takes part in the fit, so this must come before SetRect. An anchor
    // outside TopLeft to Center leaves the result where FitAspectRect put it.
    RECT fitted;
    FitAspectRect(rect, m_rect, fitted, 0);
    if (anchor >= LxAnchor::TopLeft && anchor <= LxAnchor::Center) {
        RECT placed;
        AlignRectAtAnchor(placed, rect, fitted, anchor);
        fitted = placed;
    }
    return SetRect(fitted);
}

BOOL CLxObj::Rotate(int angle)
{
    if (!IsRotatable() || angle == m_nAngle)
        return FALSE;
    // Two opposite corners are enough for quarter turns. A frame (0, 0, 40, 20) turned once about
    // (20, 10) gets the corners (30, -10) and (10, 30), which normalise to (10, -10, 30, 30).
    POINT corners[2] = {m_rect.TopLeft(), m_rect.BottomRight()};
    // m_rect already stands at m_nAngle, so only the difference is turned: from 90 to 180 that is
    // 90.
    RotatePointsAboutCenter(m_rect, corners, 2, int(int64_t(angle) - m_nAngle));
    m_rect = RECT(corners[0], corners[1]).Normalized();
    m_nAngle = angle;
    return TRUE;
}

// With a view only that view is repainted; without one the document tells its views. A given view
// repaints just the present m_rect, so the old place of a moved object needs its own call before
// the move.
void CLxObj::Invalidate(CLxView* view)
{
    if (m_pDocument)
        m_pDocument->AddChangedObject(this);
    if (view) {
        RECT r = view->LayoutToDeviceRect(m_rect);
        const int inflate = InvalidateMargin(view);
        // Added after the conversion to device units, so the margin does not scale with the zoom.
        r.InflateRect(inflate, inflate);
        view->InvalidateRect(r, FALSE);
    } else if (m_pDocument) {
        m_pDocument->UpdateAllViews(nullptr, kHintObject, this);
    }
}

int CLxObj::InvalidateMargin(CLxView* view)
{
    return (view->m_bActive || Query(LxQuery::PlaceholderState, 0, nullptr)) ? kActiveInflate : kInactiveInflate;
}

bool CLxObj::IsRotatable() const
{
    return GetCapabilities(LxAttr::Rotation) != 0;
}

void CLxObj::Draw(LxDC* pDC, DWORD flags)
{
    // Past the page's bound nothing more is drawn: members of groups and cells included.
    if (!pDC || pDC->Stopped())
        return;
    bool shown = false;
    if (SelectsDrawingAttributes()) {
        CLxGdi gdi;
        gdi.Select(pDC, this, flags);
        shown = DrawContent(pDC, flags);
        gdi.Restore(pDC);
    } else {
        shown = DrawContent(pDC, flags);
    }
    // Content that reports nothing shown gets no decorations either; the drawing attributes have
    // been restored by then in both cases.
    if (!shown)
        return;
    DrawDecorations(pDC, flags);
    DrawOverDecorations(pDC, flags);
}

bool CLxObj::DrawContent(LxDC*, DWORD)
{
    return true;
}

bool CLxObj::SelectsDrawingAttributes() const
{
    return false;
}

void CLxObj::DrawOverDecorations(LxDC*, DWORD)
{
}

void CLxObj::DrawDecorations(LxDC* pDC, DWORD flags) const
{
    // Stands before the NoDecorations test, so that flag does not suppress the frame. The null
    // brush keeps Rectangle from filling over the content, and transparent mode leaves the gaps
    // between the dots unpainted.
    if (flags & LxDraw::DottedFrame) {
        const LxPen oldPen = pDC->SelectPen(LxPen(PS_DOT, 1, pDC->GetTextColor()));
        const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Null());
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        pDC->Rectangle(m_rect);
        pDC->SelectPen(oldPen);
        pDC->SelectBrush(oldBrush);
        pDC->SetBkMode(oldMode);
    }
    if (flags & LxDraw::NoDecorations)
        return;
    // Stays 0 when no mark is drawn. The badge call takes this width, so the mark has to be
    // handled first.
    int markWidth = 0;
    if ((flags & LxDraw::MergeMark) && m_pMergeField) {
        const QImage mark = LoadCachedBitmap(kMergeMarkBitmap);
        DrawBitmapAnchored(pDC, m_rect, LxAnchor::TopRight, mark);
        markWidth = mark.width();
    }
    if ((flags & LxDraw::LinkBadge) && m_nLinkStatus != LxLink::None)
        DrawLinkBadge(pDC, m_rect, m_nLinkStatus, m_nLinkID, markWidth);
}

void CLxObj::DrawPlaceholder(LxDC* pDC, UINT bitmapId) const
{
    if (!pDC || pDC->IsPrinting())
        return;
    // The fill comes first because it would cover the bitmap and the frame.
    pDC->FillSolidRect(m_rect.Normalized(), pDC->GetBkColor());
    if (bitmapId)
        DrawBitmapAnchored(pDC, m_rect, LxAnchor::Center, LoadCachedBitmap(bitmapId));
    DrawHalftoneFrame(pDC, m_rect, FALSE);
}
