#include "layout/drawing/PatternFill.h"

#include "layout/LxObj.h"
#include "layout/LxViewHooks.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxPageDrawing.h"
#include "platform/LxBitmap.h"
#include "platform/LxBrush.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxRegion.h"

#include <climits>
#include <cstring>

namespace {

constexpr UINT kScreenPatterns = 256, kPrinterPatterns = 257;
constexpr int kScreenCell = 8, kPrinterCell = 16;
constexpr UINT kLibraryMonochrome = 559, kLibraryColour = 529;
// Pattern numbers beyond any bitmap: refused before an id is computed from them.
constexpr int kMaxPatternNumber = 0xFFFF;

// A bitmap pixel of a tiled pattern is 1/360 inch; 225 pixels per inch is where printers
// start to get the large cells.
constexpr int kTileUnit = 360;
constexpr int kHighResolution = 225;

// Above this many pixels a tiled area is blitted one row of tiles at a time.
constexpr qint64 kMaxSpanPixels = qint64(1) << 22;
constexpr qint64 kMaxRowPixels = qint64(1) << 28;

// Pen-width corrections, indexed by MulDiv(width, 4, 10) modulo 12.
constexpr signed char kPenTable1[12] = {1, 2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1};
constexpr signed char kPenTable2[12] = {0, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0};

bool IsHighResolutionPrinter(const LxDC* pDC)
{
    if (!pDC || !pDC->IsPrinting() || pDC->GetMapMode() != MM_ANISOTROPIC)
        return false;
    const SIZE ext = pDC->GetViewportExt();
    return ext.cx > kHighResolution && ext.cy > kHighResolution;
}

// A 1-bit bitmap whose 0 bits are ink (dark) and 1 bits paper, whatever the colour table it
// was decoded with; colour bitmaps become 1 where they are white.
QImage InkMono(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!LxBitmap::IsMono(image))
        return LxBitmap::ToMono(image, RGB(255, 255, 255));
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    if (mono.colorCount() >= 2 && qGray(mono.color(0)) > qGray(mono.color(1))) {
        mono.invertPixels();
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return mono;
}

// Repeats the tile across a span that starts on a tile boundary: the first row of tiles is
// written pixel by pixel, every later row is a copy of the row one tile higher.
QImage RepeatTile(const QImage& tile, int width, int height)
{
    const int tw = tile.width(), th = tile.height();
    if (LxBitmap::IsMono(tile)) {
        QImage span = LxBitmap::CreateMono(width, height);
        if (span.isNull())
            return {};
        for (int y = 0; y < std::min(th, height); ++y)
            for (int x = 0; x < width; ++x)
                span.setPixel(x, y, uint(tile.pixelIndex(x % tw, y)));
        for (int y = th; y < height; ++y)
            std::memcpy(span.scanLine(y), span.constScanLine(y - th), size_t(span.bytesPerLine()));
        return span;
    }
    QImage span(width, height, QImage::Format_RGB32);
    if (span.isNull())
        return {};
    for (int y = 0; y < std::min(th, height); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(span.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[x % tw];
    }
    for (int y = th; y < height; ++y)
        std::memcpy(span.scanLine(y), span.constScanLine(y - th), size_t(span.bytesPerLine()));
    return span;
}

// The index of the first tile at or after `from`, for tiles of `size` starting at `origin`.
int FirstTile(int origin, int from, int size)
{
    return from <= origin ? 0 : int((int64_t(from) - origin) / size);
}

}  // namespace

int CorrectedPenWidth(int width, DWORD flags)
{
    const signed char* table = (flags & 0x80) ? kPenTable1 : (flags & 0x100000) ? kPenTable2 : nullptr;
    if (!table)
        return width;
    const int index = MulDiv(width, 4, 10);
    if (index < 1)
        return width;
    return int(std::min<int64_t>(int64_t(width) + table[index % 12], INT_MAX));
}

BOOL DrawShapeMasked(LxDC* pDC, CLxObj* obj, DWORD flags)
{
    if (!pDC || !obj || (obj->m_nRop2 != R2_MASKPEN && obj->m_nRop2 != R2_NOTMASKPEN))
        return FALSE;
    const bool firstPassOnly = (flags & 0x100) != 0;
    const int firstPass = firstPassOnly && obj->m_nRop2 == R2_NOTMASKPEN ? R2_MERGENOTPEN : R2_MASKPEN;
    pDC->DrawMasked(firstPass, !firstPassOnly, [&] { obj->DrawShape(pDC, obj->m_rect); });
    return TRUE;
}

void FillRegionWithPattern(LxDC* pDC, const RECT& rect, int pattern, const LxRegion* region)
{
    QImage cell;
    if (LoadPatternCell(cell, pattern, pDC))
        TileBitmap(pDC, rect, cell, region, FALSE);
}

void FillRegionWithLibraryPattern(LxDC* pDC, const RECT& rect, int pattern, const LxRegion* region, BOOL monochrome)
{
    if (pattern < 0 || pattern > kMaxPatternNumber)
        return;
    QImage image;
    const UINT id = (monochrome ? kLibraryMonochrome : kLibraryColour) + UINT(pattern);
    if (LxViewHooks::Get().LoadOutlineBitmap(image, id) && !image.isNull())
        TileBitmap(pDC, rect, image, region, TRUE);
}

void TileBitmap(LxDC* pDC, const RECT& rect, const QImage& bitmap, const LxRegion* region, BOOL library)
{
    if (!pDC || bitmap.isNull())
        return;
    int scaleX = kTileUnit, scaleY = kTileUnit;
    if (pDC->GetMapMode() == MM_ANISOTROPIC) {
        const SIZE ext = pDC->GetViewportExt();
        if (!pDC->IsPrinting() || ext.cx == ext.cy || (ext.cx > kHighResolution && ext.cy > kHighResolution)) {
            scaleX = std::max<int>(ext.cx, kTileUnit);
            scaleY = std::max<int>(ext.cy, kTileUnit);
        } else {
            // Low-resolution printers with unequal directions get pattern cells at twice the size.
            const int factor = library ? 1 : 2;
            scaleX = int(std::clamp<int64_t>(int64_t(ext.cx) * factor, 0, INT_MAX));
            scaleY = int(std::clamp<int64_t>(int64_t(ext.cy) * factor, 0, INT_MAX));
        }
    }
    const int tileWidth = MulDiv(bitmap.width(), scaleX, kTileUnit);
    const int tileHeight = MulDiv(bitmap.height(), scaleY, kTileUnit);
    if (tileWidth <= 0 || tileHeight <= 0)
        return;

    const LxRect area = LxPageDrawing::ToDevice(*pDC, rect);
    LxRect clip;
    pDC->GetClipBox(clip);
    clip = LxPageDrawing::ToDevice(*pDC, clip);

    const int saved = LxPageDrawing::SaveInDeviceUnits(*pDC);
    if (region) {
        pDC->SelectClipRgn(region, RGN_AND);
    } else {
        LxRect visible;
        visible.IntersectRect(area, clip);
        pDC->IntersectClipRect(visible);
    }

    // Only the tiles that meet what can be drawn; they are laid out from the area's corner.
    LxRect box;
    pDC->GetClipBox(box);
    LxRect span;
    if (span.IntersectRect(box, area)) {
        const int firstColumn = FirstTile(area.left, span.left, tileWidth);
        const int firstRow = FirstTile(area.top, span.top, tileHeight);
        const int64_t left = int64_t(area.left) + int64_t(firstColumn) * tileWidth;
        const int64_t top = int64_t(area.top) + int64_t(firstRow) * tileHeight;
        const int64_t columns = (int64_t(span.right) - left + tileWidth - 1) / tileWidth;
        const int64_t rows = (int64_t(span.bottom) - top + tileHeight - 1) / tileHeight;
        const int64_t width = columns * tileWidth, height = rows * tileHeight;

        const QImage tile = LxBitmap::IsMono(bitmap)
                                ? LxBitmap::StretchToMono(InkMono(bitmap), bitmap.rect(), QSize(tileWidth, tileHeight),
                                                          RGB(255, 255, 255))
                                : bitmap.convertToFormat(QImage::Format_RGB32)
                                      .scaled(tileWidth, tileHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const DWORD rop = pDC->GetROP2() == R2_NOTCOPYPEN ? NOTSRCCOPY : SRCCOPY;
        // One transfer for the whole area keeps vector output to one picture; very large
        // areas go one row of tiles at a time.
        const int64_t bandRows = width * height <= kMaxSpanPixels ? rows : 1;
        const int64_t bandHeight = bandRows * tileHeight;
        if (!tile.isNull() && width * bandHeight <= kMaxRowPixels) {
            const QImage band = RepeatTile(tile, int(width), int(bandHeight));
            for (int64_t row = 0; row < rows && !band.isNull(); row += bandRows) {
                const int64_t y = top + row * tileHeight;
                pDC->BitBlt(int(left), int(y), int(width), int(bandHeight), band, 0, 0, rop);
            }
        }
    }
    pDC->RestoreDC(saved);
}

BOOL LoadPatternCell(QImage& out, int pattern, const LxDC* pDC)
{
    const bool large = IsHighResolutionPrinter(pDC);
    const int size = large ? kPrinterCell : kScreenCell;
    if (pattern < 0 || pattern > kMaxPatternNumber)
        return FALSE;
    const QImage strip = LoadCachedBitmap(large ? kPrinterPatterns : kScreenPatterns);
    if (strip.isNull() || strip.height() < size || int64_t(pattern + 1) * size > strip.width())
        return FALSE;
    return ExtractMonoBitmap(strip, out, RECT(pattern * size, 0, (pattern + 1) * size, size), RECT(0, 0, size, size));
}

BOOL ExtractMonoBitmap(const QImage& source, QImage& target, const RECT& sourceRect, const RECT& targetRect)
{
    const LxRect from = sourceRect.Normalized(), to = targetRect.Normalized();
    QImage mono = LxBitmap::StretchToMono(InkMono(source), QRect(from.left, from.top, from.Width(), from.Height()),
                                          QSize(to.Width(), to.Height()), RGB(255, 255, 255));
    if (mono.isNull())
        return FALSE;
    target = mono;
    return TRUE;
}

BOOL CreatePatternBrushFrom(LxBrush& brush, const QImage& bitmap)
{
    if (bitmap.isNull())
        return FALSE;
    brush = LxBrush::Pattern(bitmap);
    return TRUE;
}

void AdjustRectForPen(LxDC* pDC, RECT& rect)
{
    if (!pDC || pDC->GetPenDeviceWidth() <= 1)
        return;
    auto pull = [](LONG& a, LONG& b, int pixel) {
        const int64_t extent = std::abs(int64_t(b) - a);
        const LONG step = LONG(std::min<int64_t>(pixel, extent));
        (b >= a ? b : a) -= step;
    };
    pull(rect.left, rect.right, std::abs(pDC->DPtoLPX(1)));
    pull(rect.top, rect.bottom, std::abs(pDC->DPtoLPY(1)));
}
