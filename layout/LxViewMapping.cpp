/*
 * Turns the size, zoom and sheet fields into a mapping where kUnitsPerInch layout units span the
 * extent in pixels. ViewportExtent comes first, as its result is what ViewportOrigin, ToDevice and
 * ToLayout take. A positive zoom scales by the screen's dpi; zero or below fits the larger of
 * paper and theme into the client area. Nothing is cached, so a result reflects the fields at the
 * moment of the call.
 */
#include "layout/LxViewMapping.h"

#include "platform/LxMath.h"

#include <algorithm>
#include <cstdint>

namespace {

// 64-bit products, integer division; a zero size counts as one unit.
LONG PixelsPerInchToFit(LONG clientPixels, LONG units)
{
    // 800 client pixels over 7200 units give 800 * 720 / 7200 = 80 pixels per inch. Rounding down
    // keeps the fitted page from outgrowing the client.
    const int64_t scale = int64_t(clientPixels) * LxViewMapping::kUnitsPerInch / std::max<LONG>(units, 1);
    return LONG(std::clamp<int64_t>(scale, 0, INT32_MAX));
}

}  // namespace

LxSize LxViewMapping::ThemeOrPaper() const
{
    return themed ? LxSize(theme.Width(), theme.Height()) : paper;
}

int LxViewMapping::FitScale() const
{
    const LxSize t = ThemeOrPaper();
    return std::min(PixelsPerInchToFit(client.cx, std::max(paper.cx, t.cx)),
                    PixelsPerInchToFit(client.cy, std::max(paper.cy, t.cy)));
}

int LxViewMapping::ResolveZoom() const
{
    if (zoom == 1)
        return oneToOneZoom;
    if (zoom > 0)
        return zoom;
    const LxSize t = ThemeOrPaper();
    const LONG sx = PixelsPerInchToFit(client.cx, std::max(paper.cx, t.cx));
    const LONG sy = PixelsPerInchToFit(client.cy, std::max(paper.cy, t.cy));
    return std::min(MulDiv(sx, 1000, std::max(dpiX, 1)), MulDiv(sy, 1000, std::max(dpiY, 1)));
}

bool LxViewMapping::ViewportExtent(LxSize& extent) const
{
    if (client.cx <= 0 || client.cy <= 0)
        return false;
    if (zoom > 0) {
        const int z = ResolveZoom();
        extent = LxSize(MulDiv(dpiX, z, 1000), MulDiv(dpiY, z, 1000));
    } else {
        const int s = FitScale();
        extent = LxSize(s, s);
    }
    return true;
}

LxPoint LxViewMapping::ViewportOrigin(const LxSize& extent) const
{
    const LONG labelX = ToDevice(paper.cx, extent.cx), labelY = ToDevice(paper.cy, extent.cy);
    LxPoint m(0, 0);
    // Solves for the origin that puts the theme's corner 2 pixels inside the client: a corner at
    // -144 units under extent 96 lies at -19 pixels, so the origin becomes 21.
    if (themed)
        m = LxPoint(2 - ToDevice(themeCorner.x, extent.cx), 2 - ToDevice(themeCorner.y, extent.cy));
    if (zoom > 0)
        m = LxPoint(std::max<LONG>(m.x, kMarginX), std::max<LONG>(m.y, kMarginY));
    const LONG spareX = std::max<LONG>(0, (client.cx - labelX - 4) / 2);
    const LONG spareY = std::max<LONG>(0, (client.cy - labelY - 4) / 2);
    // At a positive zoom m already reaches the margin, so the spare room has no effect. In an
    // unthemed fit the page is centred until the margin caps it: 18 spare pixels give 18, 198 give
    // 72.
    return LxPoint(std::min<LONG>(std::max<LONG>(m.x, kMarginX), m.x + spareX) - scroll.x,
                   std::min<LONG>(std::max<LONG>(m.y, kMarginY), m.y + spareY) - scroll.y);
}

void LxViewMapping::ScrollSizes(LxSize& total, LxSize& page, LxSize& line) const
{
    const int z = ResolveZoom();
    LONG unitsX = paper.cx, unitsY = paper.cy, marginX = 0, marginY = 0;
    if (zoom > 0) {
        unitsX = std::max(paper.cx + kExtraUnits, kMinWidthUnits);
        unitsY = std::max(paper.cy + kExtraUnits, kMinHeightUnits);
        if (themed && !theme.IsRectEmpty()) {
            unitsX = std::max(unitsX - theme.left, theme.Width());
            unitsY = std::max(unitsY - theme.top, theme.Height());
        }
        marginX = kMarginX;
        marginY = kMarginY;
    }
    total = LxSize(MulDiv(MulDiv(unitsX, dpiX, kUnitsPerInch), z, 1000) + marginX,
                   MulDiv(MulDiv(unitsY, dpiY, kUnitsPerInch), z, 1000) + marginY);
    line = LxSize(std::min<LONG>(client.cx / 10, 16), std::min<LONG>(client.cy / 10, 16));
    page = LxSize(client.cx - line.cx, client.cy - line.cy);
}

LxSize LxViewMapping::Tolerances() const
{
    // A fit on an empty client resolves to 0, which must not become the divisor below. At 96 dpi 5
    // pixels are 37.5 units, rounded to 38, and zoom 2000 halves that to 19.
    const int z = std::max(ResolveZoom(), 1);
    return LxSize(MulDiv(MulDiv(kTolerancePixels, kUnitsPerInch, std::max(dpiX, 1)), 1000, z),
                  MulDiv(MulDiv(kTolerancePixels, kUnitsPerInch, std::max(dpiY, 1)), 1000, z));
}

LONG LxViewMapping::ToDevice(LONG units, LONG extent)
{
    return MulDiv(units, extent, kUnitsPerInch);
}

LONG LxViewMapping::ToLayout(LONG pixels, LONG extent)
{
    return extent ? MulDiv(pixels, kUnitsPerInch, extent) : 0;
}

COLORREF DarkenBackgroundColor(COLORREF color)
{
    const double r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const double y = (0.29891 * r + 0.58661 * g + 0.11448 * b) * 0.7;
    // Chroma comes from the undarkened colour, so channels can leave the byte range and need the
    // clamp: pure red (255, 0, 0) gives about (232, -23, -23) and ends as (232, 0, 0).
    const double cb = 0.5 * b - 0.33126 * g - 0.16874 * r;
    const double cr = 0.5 * r - 0.41869 * g - 0.08131 * b;
    const auto channel = [](double v) { return BYTE(std::clamp(int(v), 0, 255)); };
    return RGB(channel(y + 1.402 * cr), channel(y - 0.34414 * cb - 0.71414 * cr), channel(y + 1.772 * cb));
}
