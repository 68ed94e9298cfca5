/*
 * Draws an object's frame through the drawer that was set or, without one, as a plain rectangle in
 * the object's own pen.
 */
#include "layout/drawing/FrameOutline.h"

#include "layout/LxObj.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"

namespace {

LxFrameOutline::Drawer g_drawer = nullptr;

}  // namespace

void LxFrameOutline::SetDrawer(Drawer drawer)
{
    g_drawer = drawer;
}

void LxFrameOutline::Draw(LxDC* pDC, const RECT& rect, const CLxObj& object, DWORD drawFlags)
{
    if (!pDC)
        return;
    if (g_drawer) {
        g_drawer(pDC, rect, object, drawFlags);
        return;
    }
    if (object.m_pen.lopnStyle == PS_NULL)
        return;
    const LxPen oldPen = pDC->SelectPen(LxPen(object.m_pen));
    // The null brush keeps the rectangle hollow, so what was drawn inside it stays visible.
    const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Null());
    pDC->Rectangle(rect);
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
}
