/*
 * Draws the marks laid over a layout: handles, anchored bitmaps, halftone frames and numbered link
 * badges. Most routines convert their logical rectangle or point to device units and draw there,
 * so sizes stay fixed in pixels at any zoom; the badge instead converts its pixel sizes to logical
 * units. Each saves the device context and restores it before returning. Handles need an image
 * list that has been filled by LoadHandleImageList and registered with SetHandleImageList; bitmaps
 * come through a cache shared by the process.
 */
#include "layout/drawing/DecorationDrawing.h"

#include "layout/drawing/HandleGeometry.h"
#include "layout/LxObjCodes.h"
#include "layout/drawing/LxPageDrawing.h"
#include "platform/LxDC.h"
#include "platform/LxImageList.h"
#include "platform/LxResources.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <vector>

namespace {

constexpr UINT kHandleBitmap = 567;
constexpr int kHandleCell = 11;
constexpr COLORREF kHandleMask = 0xFF00FF;
constexpr int kHandleDrawSize = 10;
constexpr int kHandleOffset = 5;

constexpr int kBadgeWidth = 16, kWideBadgeWidth = 24, kBadgeHeight = 16;
constexpr int kWideBadgeFrom = 100;
constexpr COLORREF kBadgeShadow = 0x808080, kBadgeParent = 0x0000FF, kBadgeChild = 0xFF0000, kBadgeText = 0xFFFFFF;

// Not owned; while it is null, DrawHandleImage draws nothing.
const LxImageList* g_handleImages = nullptr;

struct CachedBitmap {
    UINT id;
    QImage image;
};

// Drawing code asks for the same few bitmaps over and over; decoding them each time would
// cost more than drawing them.
struct BitmapCache {
    // The entries belong to this resource source; another source may hold different pictures under
    // the same IDs.
    const LxResourceSource* source = nullptr;
    std::vector<CachedBitmap> entries;
};

BitmapCache& Cache()
{
    static BitmapCache cache;
    return cache;
}

// Measures the number glyph by glyph, because the run needs an advance for each glyph and their
// sum for centring. If the font or its metrics are not available, the badge stays without a
// number.
void DrawBadgeNumber(LxDC* pDC, const RECT& badge, int height, int linkID)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_BOLD;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const QString face = QStringLiteral("Arial");
    std::copy(face.utf16(), face.utf16() + face.size(), lf.lfFaceName);
    const LxFont font(lf);
    if (!font.IsValid())
        return;

    const QString text = QString::number(linkID);
    std::vector<WORD> glyphs(size_t(text.size()));
    const int count = font.GetGlyphIndices(reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()),
                                           glyphs.data(), int(glyphs.size()));
    std::vector<int> advances(size_t(std::max(count, 0)));
    int width = 0;
    for (int i = 0; i < count; ++i) {
        GLYPHMETRICS gm;
        // A glyph that cannot be measured keeps the advance 0 and the rest are still drawn.
        if (font.GetGlyphOutline(glyphs[size_t(i)], GGO_METRICS | GGO_GLYPH_INDEX, &gm) != GDI_ERROR)
            advances[size_t(i)] = gm.gmCellIncX;
        width += advances[size_t(i)];
    }
    TEXTMETRICW tm;
    if (count <= 0 || !font.GetTextMetrics(&tm))
        return;
    LxGlyphRun run;
    run.glyphs = glyphs.data();
    run.advances = advances.data();
    run.count = count;
    // Centred across the badge, at its top.
    const QPointF origin(badge.left + (badge.Width() - width) / 2.0, badge.top + tm.tmAscent);
    LxTextDraw::FillRun(*pDC, font, run, origin, 0, kBadgeText);
}

}  // namespace

void SetHandleImageList(const LxImageList* list)
{
    g_handleImages = list;
}

const LxImageList* GetHandleImageList()
{
    return g_handleImages;
}

// Fills the caller's list but does not register it. On failure of the second step the list is
// emptied again, so no half-built list is left behind.
bool LoadHandleImageList(LxImageList& list)
{
    const QImage bitmap = LoadCachedBitmap(kHandleBitmap);
    if (bitmap.isNull() || !list.Create(kHandleCell, kHandleCell))
        return false;
    if (list.Add(bitmap, kHandleMask) < 0) {
        list.DeleteImageList();
        return false;
    }
    return true;
}

QImage LoadCachedBitmap(UINT id)
{
    BitmapCache& cache = Cache();
    const LxResourceSource* source = LxResources::Source();
    if (cache.source != source) {
        cache.entries.clear();
        cache.source = source;
    }
    for (const CachedBitmap& entry : cache.entries) {
        if (entry.id == id)
            return entry.image;
    }
    // A failed load is cached as well, so a missing bitmap is not looked up again until the source
    // changes.
    QImage image = LxResources::LoadBitmap(id);
    cache.entries.push_back({id, image});
    return image;
}

void DrawHandleImage(const POINT& point, LxDC* pDC, int image)
{
    const LxImageList* list = GetHandleImageList();
    if (!pDC || !list || image < 0 || list->GetImageCount() <= 0)
        return;
    // Indexes past the end wrap round: with 5 images, 7 draws image 2.
    if (image >= list->GetImageCount())
        image %= list->GetImageCount();
    const QImage picture = list->GetImage(image);
    const POINT p = pDC->LPtoDP(point);
    const int saved = LxPageDrawing::SaveInDeviceUnits(*pDC);
    // Centres the handle on the point: device x 50 covers 45 to 55.
    const RECT dest(p.x - kHandleOffset, p.y - kHandleOffset, p.x - kHandleOffset + kHandleDrawSize,
                    p.y - kHandleOffset + kHandleDrawSize);
    pDC->DrawImage(dest, picture, QRect(0, 0, kHandleDrawSize, kHandleDrawSize), false);
    pDC->RestoreDC(saved);
}

void DrawBitmapAnchored(LxDC* pDC, const RECT& rect, int code, const QImage& bitmap)
{
    if (!pDC || bitmap.isNull())
        return;
    const RECT device = LxPageDrawing::ToDevice(*pDC, rect);
    // The bitmap is never scaled. One larger than the rectangle is cut to its top left part, since
    // the copy starts at 0, 0.
    const int width = std::min(bitmap.width(), device.Width());
    const int height = std::min(bitmap.height(), device.Height());
    if (width <= 0 || height <= 0)
        return;
    RECT dest;
    AlignRectAtAnchor(dest, device, RECT(0, 0, width, height), code);
    const int saved = LxPageDrawing::SaveInDeviceUnits(*pDC);
    pDC->IntersectClipRect(device);
    pDC->BitBlt(dest.left, dest.top, width, height, bitmap, 0, 0, SRCCOPY);
    pDC->RestoreDC(saved);
}

void DrawHalftoneFrame(LxDC* pDC, const RECT& rect, BOOL inflate)
{
    if (!pDC)
        return;
    RECT device = LxPageDrawing::ToDevice(*pDC, rect);
    // Two pixels outwards makes room for both rings, which then lie just outside the rectangle.
    if (inflate)
        device.InflateRect(2, 2);
    const int saved = LxPageDrawing::SaveInDeviceUnits(*pDC);
    // Ties the 8-pixel pattern to the frame's corner, so the dots keep their place in the frame
    // wherever it is drawn; a left edge at 21 gives an origin of 5.
    pDC->SetBrushOrg(device.left % 8, device.top % 8);
    const LxBrush halftone = LxBrush::Halftone();
    pDC->FrameRect(device, halftone);
    RECT inner = device;
    inner.DeflateRect(1, 1);
    pDC->FrameRect(inner, halftone);
    pDC->RestoreDC(saved);
}

RECT DrawLinkBadge(LxDC* pDC, const RECT& rect, int linkStatus, int linkID, int markWidth)
{
    if (!pDC)
        return {};
    const int saved = pDC->SaveDC();
    // Numbers from 100 up need the wider badge for their third digit.
    const int width = pDC->DPtoLPX(linkID >= kWideBadgeFrom ? kWideBadgeWidth : kBadgeWidth);
    const int height = pDC->DPtoLPY(kBadgeHeight);
    const int mark = markWidth > 0 ? pDC->DPtoLPX(markWidth) : 0;
    const RECT r = rect.Normalized();
    // This is the shadow's place. At one unit per pixel, a right edge of 200, a top of 100 and no
    // mark give 184 to 200 across and 104 to 120 down; the shift by a quarter of the height then
    // puts the coloured face at 180 to 196 and 100 to 116.
    RECT badge(r.right - mark - width, r.top + height / 4, r.right - mark, r.top + height / 4 + height);

    pDC->SelectPen(LxPen::Null());
    pDC->SelectBrush(LxBrush::Solid(kBadgeShadow));
    // The shadow goes first because the face covers most of it.
    pDC->Rectangle(badge);
    badge.OffsetRect(-(height / 4), -(height / 4));
    pDC->SelectBrush(LxBrush::Solid((linkStatus & LxLink::Parent) ? kBadgeParent : kBadgeChild));
    pDC->Rectangle(badge);
    pDC->SetBkMode(TRANSPARENT);
    DrawBadgeNumber(pDC, badge, height, linkID);
    pDC->RestoreDC(saved);
    // The result is the face alone, in logical units, without the shadow.
    return badge;
}
