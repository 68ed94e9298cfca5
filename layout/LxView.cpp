#include "layout/LxView.h"

#include "layout/LxObj.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"

#include <utility>

namespace {
constexpr int kLayoutUnitsPerInch = 720;
constexpr int kTolerancePixels = 5;
constexpr intptr_t kHintObject = 1;
}  // namespace

IMPLEMENT_DYNAMIC(CLxView, CView)

CLxView::CLxView() = default;

CLxView::~CLxView() = default;

void CLxView::SetScreenMapping(int dpiX, int dpiY, int zoom, const POINT& origin)
{
    if (dpiX <= 0 || dpiY <= 0 || zoom <= 0)
        return;
    m_sizeViewport = SIZE(MulDiv(dpiX, zoom, 1000), MulDiv(dpiY, zoom, 1000));
    m_ptOrigin = origin;
    m_nToleranceX = MulDiv(MulDiv(kTolerancePixels, kLayoutUnitsPerInch, dpiX), 1000, zoom);
    m_nToleranceY = MulDiv(MulDiv(kTolerancePixels, kLayoutUnitsPerInch, dpiY), 1000, zoom);
}

void CLxView::PrepareDC(LxDC& dc) const
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(kLayoutUnitsPerInch, kLayoutUnitsPerInch);
    dc.SetViewportExt(m_sizeViewport.cx, m_sizeViewport.cy);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(m_ptOrigin.x, m_ptOrigin.y);
}

POINT CLxView::LayoutToDevice(const POINT& point) const
{
    return POINT(MulDiv(point.x, m_sizeViewport.cx, kLayoutUnitsPerInch) + m_ptOrigin.x,
                 MulDiv(point.y, m_sizeViewport.cy, kLayoutUnitsPerInch) + m_ptOrigin.y);
}

RECT CLxView::LayoutToDeviceRect(const RECT& rect) const
{
    return RECT(LayoutToDevice(rect.TopLeft()), LayoutToDevice(rect.BottomRight())).Normalized();
}

void CLxView::InvalidateRect(const RECT&, BOOL)
{
}

void CLxView::OnUpdate(CLxView*, intptr_t hint, CObject* hintObject)
{
    if (hint == kHintObject) {
        if (auto* obj = dynamic_cast<CLxObj*>(hintObject))
            obj->Invalidate(this);
    }
}

void CLxView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    OnUpdate(dynamic_cast<CLxView*>(sender), hint, hintObject);
}

void CLxView::Select(CLxObj* obj, BOOL add)
{
    if (!add) {
        for (CLxObj* selected : m_selection)
            selected->Invalidate(this);
        m_selection.RemoveAll();
    }
    if (obj && !IsSelected(obj)) {
        m_selection.AddTail(obj);
        obj->Invalidate(this);
    }
}

void CLxView::Deselect(CLxObj* obj)
{
    if (!IsSelected(obj))
        return;
    obj->Invalidate(this);
    m_selection.Remove(obj);
}

void CLxView::HideCaret()
{
}

bool CLxView::HasWindow() const
{
    return false;
}

void CLxView::RefreshScrollState()
{
}

namespace {
LxViewPrinting* g_viewPrinting = nullptr;
}

LxViewPrinting* LxViewPrinting::Get()
{
    return g_viewPrinting;
}

LxViewPrinting* LxViewPrinting::Install(LxViewPrinting* printing)
{
    return std::exchange(g_viewPrinting, printing);
}
