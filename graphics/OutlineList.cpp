/*
 * Turns numbered artwork items into polygons in device pixels and paints them. A drawing call
 * converts its layout rectangle to device units, loads copies of the item's shapes, moves or
 * scales their points in place, draws them under a plain pixel mapping and empties the list. The
 * conversion has to come before the mapping is switched, because it depends on the caller's
 * mapping. The enabled flag outlives the call: once a load has met an empty rectangle, later
 * drawing calls on the same list fail as well.
 */
#include "graphics/OutlineList.h"

#include "layout/drawing/PatternFill.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxOutlineArt.h"
#include "platform/LxPen.h"

#include <cmath>

namespace {

// Light shapes: red + green + blue above this.
constexpr int kLightSum = 383;

// A sum of exactly 383 still counts as dark: (128, 128, 127) is dark, while (128, 128, 128) adds
// up to 384 and is light.
bool IsLight(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c) > kLightSum;
}

// Rounds toward zero: 2.7 gives 2 and -2.7 gives -2. The clamp comes before the cast because
// converting a double outside the integer's range is undefined.
LONG OutlineTrunc(double v)
{
    return LONG(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The offset that centres `box` in `rect`.
LxPoint CentreOffset(const RECT& box, const RECT& rect)
{
    // Half the spare room plus the distance between the near edges. A box from 10 to 30 in a
    // rectangle from 100 to 200 gives (200 + 10 - 30 - 100) / 2 = 40, then 40 + 100 - 10 = 130, so
    // it lands at 140 to 160. The 64-bit first operand keeps the sums from overflowing.
    return LxPoint(LONG((int64_t(rect.right) + box.left - box.right - rect.left) / 2 + rect.left - box.left),
                   LONG((int64_t(rect.bottom) + box.top - box.bottom - rect.top) / 2 + rect.top - box.top));
}

// Drawing happens in device units; the context's state comes back afterwards.
class DeviceUnits {
public:
    // The state is saved in the initialiser list, before the body touches the mapping, so the
    // destructor returns to the caller's mapping on every way out of the scope.
    explicit DeviceUnits(LxDC* dc) : m_dc(dc), m_saved(dc->SaveDC())
    {
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
    }
    ~DeviceUnits() { m_dc->RestoreDC(m_saved); }

private:
    LxDC* m_dc;
    int m_saved;
};

}  // namespace

COutlineList::COutlineList(int category) : m_nCategory(category)
{
}

COutlineList::~COutlineList()
{
    Clear();
}

// Once the item is looked up, the list ends up with all of its shapes or none: a copy that fails
// part way clears the ones already taken. An item with zero shapes loads successfully and leaves
// the list empty.
BOOL COutlineList::Load(int item, const RECT& deviceRect, int angle)
{
    if (deviceRect.IsRectEmpty()) {
        m_bEnabled = FALSE;
        return FALSE;
    }
    m_rect = deviceRect;
    Clear();
    LxOutlineItemRecord* record = LxOutlineArt_GetItem(m_nCategory, item, &deviceRect, angle);
    if (!record)
        return FALSE;
    BOOL ok = record->shapeCount >= 0 && (record->shapeCount == 0 || record->shapes);
    for (int i = 0; ok && i < record->shapeCount; ++i) {
        auto shape = std::make_unique<CPolyPolygon>();
        if (!shape->CopyFrom(record->shapes[i]))
            ok = FALSE;
        else
            m_shapes.push_back(std::move(shape));
    }
    // The shapes are copies, so the record can go here, on the failure path too.
    LxOutlineArt_FreeItem(record);
    if (!ok)
        Clear();
    return ok;
}

void COutlineList::Clear()
{
    m_shapes.clear();
}

CPolyPolygon* COutlineList::GetFirst() const
{
    if (!m_bEnabled || m_shapes.empty())
        return nullptr;
    return m_shapes.front().get();
}

BOOL COutlineList::ScaleToRect()
{
    // The box starts inside out, so the first shape with points replaces all four edges.
    RECT box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    bool any = false;
    for (const auto& s : m_shapes) {
        if (s->m_points.empty())
            continue;
        const RECT b = s->GetBounds();
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
        any = true;
    }
    if (!any || box.Width() == 0 || box.Height() == 0)
        return FALSE;
    // With a box from 10 to 30 and a target 60 wide starting at 100, the factor is 3 and x = 20
    // becomes 3 * 10 + 100 = 130.
    const double fx = double(m_rect.Width()) / box.Width(), fy = double(m_rect.Height()) / box.Height();
    for (const auto& s : m_shapes)
        for (POINT& p : s->m_points)
            p = POINT(OutlineTrunc(fx * (double(p.x) - box.left) + m_rect.left),
                      OutlineTrunc(fy * (double(p.y) - box.top) + m_rect.top));
    return TRUE;
}

BOOL COutlineList::Begin(LxDC* pDC, const RECT& rect, RECT& device) const
{
    if (!pDC || !m_bEnabled)
        return FALSE;
    device = rect;
    pDC->LPtoDP(device);
    return TRUE;
}

BOOL COutlineList::DrawFitted(LxDC* pDC, int item, int angle, const RECT& rect)
{
    RECT device;
    if (item <= 0 || !Begin(pDC, rect, device) || !Load(item, device, angle))
        return FALSE;
    {
        DeviceUnits units(pDC);
        for (const auto& s : m_shapes) {
            // The offset is worked out per shape, so the shapes do not keep their positions
            // relative to each other.
            const LxPoint d = CentreOffset(s->GetBounds(), device);
            s->Offset(d.x, d.y);
            s->Draw(pDC);
        }
    }
    Clear();
    return TRUE;
}

BOOL COutlineList::DrawColored(LxDC* pDC, int item, int mode, int angle, COLORREF colorA, COLORREF colorB,
                               const RECT& rect)
{
    RECT device;
    if (item <= 0 || !Begin(pDC, rect, device) || !Load(item, device, angle))
        return FALSE;
    const bool outlineLight = (LxOutlineArt_GetItemFlags(m_nCategory, item) & 7) != 0;
    {
        DeviceUnits units(pDC);
        RECT box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (const auto& s : m_shapes) {
            if (s->m_points.empty())
                continue;
            const RECT b = s->GetBounds();
            box = RECT(std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                       std::max(box.bottom, b.bottom));
        }
        // The box is still inside out when no shape has points; nothing is moved then. Otherwise
        // one offset serves all the shapes and keeps their arrangement.
        const LxPoint d = box.left <= box.right ? CentreOffset(box, device) : LxPoint(0, 0);
        pDC->SetPolyFillMode(WINDING);
        const COLORREF text = pDC->GetTextColor(), back = pDC->GetBkColor();
        bool first = true;
        for (const auto& s : m_shapes) {
            s->Offset(d.x, d.y);
            COLORREF fill;
            LxPen pen;
            if (mode == 1) {
                const bool light = IsLight(s->m_color);
                fill = light ? back : text;
                // A light shape is filled with the background colour, so a text-coloured edge is
                // what sets it off. The first shape goes without that edge, as do all shapes when
                // the item's low three flag bits are clear.
                pen = light && !first && outlineLight ? LxPen(PS_SOLID, 1, text) : LxPen(PS_SOLID, 0, fill);
            } else {
                fill = s->m_color == 0 ? colorA : colorB;
                pen = LxPen(PS_SOLID, 0, fill);
            }
            const LxPen oldPen = pDC->SelectPen(pen);
            const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Solid(fill));
            s->Draw(pDC);
            pDC->SelectBrush(oldBrush);
            pDC->SelectPen(oldPen);
            first = false;
        }
    }
    Clear();
    return TRUE;
}

BOOL COutlineList::DrawOriented(LxDC* pDC, int first, int second, int angle, const RECT& rect)
{
    RECT device;
    if (!Begin(pDC, rect, device))
        return FALSE;
    if (first <= 0 && second <= 0)
        return TRUE;
    const int64_t W = device.Width(), H = device.Height();
    // Each item is loaded in a square with the longer side and then scaled per axis. For a 200 x
    // 100 target s is 200, the factors are 1 and 0.5, and the point (100, 100) lands 100 right of
    // and 50 below the origin.
    const int s = int(std::max(W, H));
    const LONG nudge = OutlineTrunc(0.12 * double(W));
    LxPoint origin;
    switch (angle) {
    case 0:
        origin = LxPoint(device.left, device.top);
        break;
    case 90:
        origin = LxPoint(device.left + nudge, device.bottom);
        break;
    case 180:
        // One full height below the bottom edge: top 50 and bottom 150 give 250.
        origin = LxPoint(device.left, LONG(2 * int64_t(device.bottom) - device.top));
        break;
    case 270:
        origin = LxPoint(device.left - nudge, device.bottom);
        break;
    default:
        break;
    }
    BOOL drawn = FALSE;
    DeviceUnits units(pDC);
    // The second item is painted over the first. An item that is absent or fails to load is
    // skipped without stopping the other.
    for (int item : {first, second}) {
        if (item <= 0 || !Load(item, RECT(0, 0, s, s), angle))
            continue;
        CPolyPolygon* shape = GetFirst();
        if (shape && s > 0) {
            for (POINT& p : shape->m_points)
                p = POINT(OutlineTrunc(origin.x + double(W) / s * p.x), OutlineTrunc(origin.y + double(H) / s * p.y));
        }
        if (shape && shape->Draw(pDC))
            drawn = TRUE;
        Clear();
    }
    return drawn;
}

BOOL COutlineList::DrawStretched(LxDC* pDC, int item, const RECT& rect, int angle, BOOL keepEnds)
{
    RECT device;
    if (item <= 0 || !Begin(pDC, rect, device))
        return FALSE;
    // Folds the angle into 0..179, negative ones included: 0 and 180 run along the width, 90, 270
    // and -90 along the height. The item is then loaded in a square on the side across that
    // direction.
    const bool along = ((angle % 180) + 180) % 180 < 45;
    RECT square = device;
    if (along)
        square.right = square.left + device.Height();
    else
        square.bottom = square.top + device.Width();
    // The device's aspect: the size of 1440 x 1440 layout units.
    const int64_t sx = std::abs(int64_t(pDC->LPtoDPX(1440))), sy = std::abs(int64_t(pDC->LPtoDPY(1440)));
    if (!Load(item, square, angle))
        return FALSE;
    CPolyPolygon* shape = GetFirst();
    const RECT box = shape ? shape->GetBounds() : RECT();
    const int64_t bw = box.Width(), bh = box.Height();
    // The box sizes and the aspect values are divisors below, and the aspect values must also fit
    // the 32-bit arguments of MulDiv.
    if (!shape || bw == 0 || bh == 0 || sx == 0 || sy == 0 || sx > INT_MAX || sy > INT_MAX) {
        Clear();
        return FALSE;
    }
    const int64_t W = device.Width(), H = device.Height();
    const int64_t hx = (bw - 1) / 2, hy = (bh - 1) / 2;
    // Ends are kept only if the target is longer in proportion than the shape; otherwise both axes
    // scale plainly.
    const bool keepX = keepEnds && along && W * bh > H * bw;
    const bool keepY = keepEnds && !along && H * bw > W * bh;
    const auto mul = [](int64_t a, int64_t b, int64_t c) {
        return int64_t(MulDiv(int32_t(std::clamp<int64_t>(a, INT_MIN, INT_MAX)), int32_t(b), int32_t(c)));
    };
    for (POINT& p : shape->m_points) {
        const int64_t d = int64_t(p.x) - box.left, e = int64_t(p.y) - box.top;
        int64_t x, y;
        // For a 40 x 40 box in a 300 x 40 target with equal aspect, hx is 19. Offset 10 stays 10
        // from the left edge, offset 20 is stretched to 300 * 20 / 40 = 150, and offset 30 goes to
        // 300 - (40 - 30) - 1 = 289.
        if (!keepX || (hx < d && d <= bw - hx)) {
            x = device.left + W * d / bw;
        } else {
            // The offset is scaled by the height, so it counts vertical pixels; sx / sy turns it
            // into horizontal ones.
            const int64_t o = H * d / bh;
            x = d <= hx ? device.left + mul(o, sx, sy) : device.right - mul(mul(bw, H, bh) - o, sx, sy) - 1;
        }
        if (!keepY || (hy < e && e <= bh - hy)) {
            y = device.top + H * e / bh;
        } else {
            const int64_t t = W * e / bw;
            y = e <= hy ? device.top + mul(t, sy, sx) : device.bottom - mul(mul(bh, W, bw) - t, sy, sx) - 1;
        }
        p = POINT(LONG(std::clamp<int64_t>(x, INT_MIN, INT_MAX)), LONG(std::clamp<int64_t>(y, INT_MIN, INT_MAX)));
    }
    {
        DeviceUnits units(pDC);
        shape->Draw(pDC);
    }
    Clear();
    return TRUE;
}

bool LoadOutlineLibraryBitmap(QImage& out, UINT id)
{
    return LxOutlineArt_LoadBitmap(id, out);
}
