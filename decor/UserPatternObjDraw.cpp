// Drawing of background patterns: everything goes into one off-screen image of the area at
// device size, which reaches the target in one transfer.
#include "decor/UserPatternObj.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxGuideShape.h"
#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxMetafile.h"
#include "platform/LxPackedDib.h"
#include "platform/LxPen.h"
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"
#include "platform/MonoConversion.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxGlyphOutline.h"
#include "resources/CnCommandIds.h"
#include "text/LxGlyphPolygons.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Draw flag: the pattern fills its own frame rather than the sheet's label.
constexpr DWORD kPatternFrameArea = 0x8000;
// The largest off-screen image, in bytes.
constexpr qint64 kMaxPatternImageBytes = qint64(256) << 20;

// Maps x to (x - window origin) * scale + viewport origin: origin 100 and scale 0.5 take 300 to
// 100. Map modes other than the two scalable ones count as one pixel per unit, and a zero window
// extent as scale 1.
QTransform PatternLogicalToDevice(const LxDC& dc)
{
    const LxPoint wo = dc.GetWindowOrg(), vo = dc.GetViewportOrg();
    double sx = 1, sy = 1;
    if (dc.GetMapMode() == MM_ANISOTROPIC || dc.GetMapMode() == MM_ISOTROPIC) {
        const LxSize we = dc.GetWindowExt(), ve = dc.GetViewportExt();
        sx = we.cx ? double(ve.cx) / we.cx : 1.0;
        sy = we.cy ? double(ve.cy) / we.cy : 1.0;
    }
    return QTransform(sx, 0, 0, sy, vo.x - wo.x * sx, vo.y - wo.y * sy);
}

// f percent of `ink` over the rest of `paper`, channel by channel.
COLORREF PatternShadowColor(COLORREF ink, COLORREF paper, int depth)
{
    // Even depth 0 keeps a fifth of the ink: depth 0 gives 20 percent, 70 gives 76 and 100 gives
    // 100. Black on white at depth 70 becomes grey level 61.
    const int f = 4 * depth / 5 + 20;
    auto mix = [f](int a, int b) { return std::clamp((a * f + b * (100 - f)) / 100, 0, 255); };
    return RGB(mix(GetRValue(ink), GetRValue(paper)), mix(GetGValue(ink), GetGValue(paper)),
               mix(GetBValue(ink), GetBValue(paper)));
}

// An opaque picture stays 32-bit opaque: a premultiplied copy would only repeat it.
QImage PatternImageOfDib(const QByteArray& dib)
{
    const QImage image = QImage::fromData(dib, "BMP");
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// The level each channel's 0..255 takes at a colour depth's brightness offset: the depth's own
// effect applied to a row of every level.
std::array<uchar, 256> PatternDepthLevels(int offset)
{
    std::array<uchar, 256> levels{};
    for (int i = 0; i < 256; ++i)
        levels[size_t(i)] = uchar(i);
    // The table starts out mapping each level to itself. That is the answer for offset 0, and also
    // what remains if the changed row cannot be read back as 24 bits.
    if (offset == 0)
        return levels;
    QImage row(256, 1, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        row.setPixel(i, 0, qRgb(i, i, i));
    LxPackedDib dib = CreateDibFromBitmap(row);
    ApplyColorEffectToDib(dib, UINT(CnCmd::EffectNone), 1.0, offset);
    const std::optional<LxPackedDib::Layout> layout = dib.Check();
    if (layout && layout->bitCount == 24 && layout->width == 256) {
        const BYTE* p = dib.BottomUpRow(*layout, 0);
        // The row is grey, so one byte of each three-byte pixel is enough.
        for (int i = 0; i < 256; ++i)
            levels[size_t(i)] = p[3 * i];
    }
    return levels;
}

// Whether PatternImageOfRows reads the picture: uncompressed, of 24 bits or of 8 with a table.
bool PatternRowsReadable(const LxPackedDib::Layout& layout)
{
    return layout.compression == BI_RGB && (layout.bitCount == 24 || (layout.bitCount == 8 && layout.colors > 0));
}

// What each grey level of an opaque grey picture becomes when it takes `ink` (black) and
// `paper` (white), as PatternTintGrey maps it.
std::array<QRgb, 256> PatternTintLevels(COLORREF ink, COLORREF paper)
{
    std::array<QRgb, 256> tint{};
    for (int v = 0; v < 256; ++v) {
        // Level 0 gives the ink and 255 the paper. With ink 200 and paper 255, level 128 gives
        // (200 * 127 + 255 * 128) / 255 = 227.
        auto ch = [v](int i, int p) { return (i * (255 - v) + p * v) / 255; };
        tint[size_t(v)] = qRgb(ch(GetRValue(ink), GetRValue(paper)), ch(GetGValue(ink), GetGValue(paper)),
                               ch(GetBValue(ink), GetBValue(paper)));
    }
    return tint;
}

// Such a picture as an opaque image, each channel through `levels`; with `tint`, a grey
// picture's level then through that.
QImage PatternImageOfRows(const LxPackedDib& dib, const LxPackedDib::Layout& layout, const QRect& part,
                          const std::array<uchar, 256>& levels, const std::array<QRgb, 256>* tint)
{
    QImage image(part.width(), part.height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Has 256 entries whatever the picture's table holds, so any pixel byte is a valid index;
    // entries past the picture's own colours stay 0. Levels and tint are worked into the table
    // once, not per pixel.
    std::array<QRgb, 256> table{};
    for (int i = 0; layout.bitCount == 8 && i < layout.colors && i < 256; ++i) {
        const RGBQUAD c = dib.ColorAt(layout, i);
        table[size_t(i)] =
            tint ? (*tint)[levels[c.rgbRed]] : qRgb(levels[c.rgbRed], levels[c.rgbGreen], levels[c.rgbBlue]);
    }
    const int width = part.width();
    for (int y = 0; y < part.height(); ++y) {
        // Rows are counted from the bottom here, while part counts from the top: in a picture 100
        // high, a part starting at 10 begins with row 89. The part has to lie inside the picture,
        // which MakePreparedPicture checks beforehand.
        const BYTE* p = dib.BottomUpRow(layout, layout.height - 1 - (part.top() + y)) +
                        qsizetype(part.left()) * (layout.bitCount / 8);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (layout.bitCount == 8) {
            for (int x = 0; x < width; ++x)
                out[x] = table[p[x]];
        } else if (tint) {
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = (*tint)[levels[p[2]]];
        } else {
            // DIB pixels are stored blue, green, red, so p[2] is the red channel.
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = qRgb(levels[p[2]], levels[p[1]], levels[p[0]]);
        }
    }
    return image;
}

// Every pixel maps its grey level between `ink` (black) and `paper` (white).
void PatternTintGrey(QImage& image, COLORREF ink, COLORREF paper)
{
    // Takes the red channel as the grey level, so it suits grey pictures only, and needs 32-bit
    // pixels as PatternImageOfDib makes them. The result is multiplied by alpha to fit the
    // premultiplied format; opaque pixels are unchanged by that.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = qRed(row[x]);
            const int a = qAlpha(row[x]);
            auto ch = [v, a](int i, int p) { return ((i * (255 - v) + p * v) / 255) * a / 255; };
            row[x] = qRgba(ch(GetRValue(ink), GetRValue(paper)), ch(GetGValue(ink), GetGValue(paper)),
                           ch(GetBValue(ink), GetBValue(paper)), a);
        }
    }
}

}  // namespace

// The image of a picture as its tiles draw it, and what it was made of: the block (held, so that
// no other block takes its address) and the drawing's depth, device and colours.
struct CUserPatternObj::PreparedTile {
    QByteArray source;
    std::array<qint64, 7> how{};
    // Runs parallel to images: images[i] shows parts[i], in the picture's pixels.
    std::vector<QRect> parts;
    std::vector<QImage> images;
};

namespace {

// Weak, so that it does not keep images alive after the last pattern holding them is gone. Through
// it another pattern on this thread can pick up the set made last.
thread_local std::weak_ptr<const CUserPatternObj::PreparedTile> t_lastTile;
// The sets of images of pictures made to be drawn as tiles on this thread, and their pixels.
LxWorkProbe g_tileImagesMade("CUserPatternObj.TileImagesMade", LxWorkProbe::Scope::Thread);
LxWorkProbe g_tilePixelsMade("CUserPatternObj.TilePixelsMade", LxWorkProbe::Scope::Thread);

}  // namespace

// In frame mode there is no tape. With a length of 0, AdjustSeamless finds no condition in either
// direction and the spacing percentages stay as they are.
int CUserPatternObj::TapeLength(DWORD flags) const
{
    if (flags & kPatternFrameArea)
        return 0;
    return SheetTurned() ? m_rect.bottom - m_rect.top : m_rect.right - m_rect.left;
}

bool CUserPatternObj::SheetTurned() const
{
    const CLayoutSheet* sheet = m_pDocument ? m_pDocument->GetCurrentSheet() : nullptr;
    return sheet && sheet->orientation;
}

// Draws through a memory image of the whole area, while the clip on the target limits what shows
// to the pattern's frame. The answer is false on every path, so it does not tell whether anything
// was drawn.
bool CUserPatternObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (patternId < 0 || !pDC)
        return false;
    // Brings back the setting stored by LoadStyleFromPanel or CopyStyle, so a change made to
    // seamless alone does not last into the next drawing.
    seamless = savedSeamless;
    if (isText ? glyphs.empty() : pictureData.isEmpty())
        return false;
    // A changed font makes the shaped glyph numbers meaningless, so the text is shaped again
    // before it is measured.
    if (isText && CheckTextFont())
        ShapeText();

    LxRect area = m_rect;
    if (!(flags & kPatternFrameArea) && m_pDocument) {
        RECT label{};
        m_pDocument->GetSheetRects(nullptr, &label, FALSE);
        area = label;
    }
    LxRect device = area;
    pDC->LPtoDP(device);
    // A mapping may flip an axis and yield a negative width or height, which the size test below
    // would reject.
    device.NormalizeRect();
    const int width = device.Width(), height = device.Height();
    // At four bytes a pixel the limit is reached by 8192 by 8192 pixels. The product is taken in
    // 64 bits so that large areas do not overflow.
    if (width <= 0 || height <= 0 || qint64(width) * height * 4 > kMaxPatternImageBytes)
        return false;

    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(m_rect);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        pDC->RestoreDC(saved);
        return false;
    }
    {
        // The inner block ends the life of this context before the finished image is handed to the
        // target.
        LxDC mem = LxDC::ForImage(image, pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
        // The tiles are the page's drawing, and stop with it.
        mem.CountWorkOn(*pDC);
        mem.SetPrinting(pDC->IsPrinting());
        mem.SetMapMode(pDC->GetMapMode());
        mem.SetWindowExt(pDC->GetWindowExt().cx, pDC->GetWindowExt().cy);
        mem.SetViewportExt(pDC->GetViewportExt().cx, pDC->GetViewportExt().cy);
        mem.SetWindowOrg(pDC->GetWindowOrg().x, pDC->GetWindowOrg().y);
        // The area's corner lands on the image's corner.
        mem.SetViewportOrg(pDC->GetViewportOrg().x - device.left, pDC->GetViewportOrg().y - device.top);

        COLORREF ink = pDC->GetTextColor(), paper = pDC->GetBkColor();
        // Reversal is done by the swap alone: the ground is filled with the ink colour and the
        // text is then drawn as a plain fill in what was the paper.
        if (isText && fontInfo.effect == LxFontEffect::Reversal)
            std::swap(ink, paper);
        image.fill(QColor(GetRValue(paper), GetGValue(paper), GetBValue(paper)));
        mem.SetTextColor(ink);
        mem.SetBkColor(paper);
        if (isText)
            DrawText(mem, pDC, flags, ink, paper);
        else
            DrawPictures(mem, pDC, flags, ink, paper);
    }
    pDC->DrawImage(area, image, image.rect(), false);
    pDC->RestoreDC(saved);
    return false;
}

bool CUserPatternObj::DrawText(LxDC& mem, LxDC*, DWORD flags, COLORREF ink, COLORREF paper)
{
    // Measuring comes first, because the seamless adjustment, the grid and the guide line all work
    // from runWidth and runHeight.
    MeasureRun();
    // AdjustSeamless clears the pending mark, so later drawings keep the spacing found instead of
    // rounding it afresh.
    if (seamless == 1 && seamlessPending)
        AdjustSeamless(TapeLength(flags), SheetTurned());
    const TileGrid grid = TextTiles();
    if (grid.origins.empty())
        return false;
    if (!m_rect.IsRectEmpty())
        RebuildGuideLine();
    POINT from{}, to{};
    const auto* shape = dynamic_cast<const LxGuideShape*>(guideLine.get());
    const std::vector<POINT> shown = shape ? shape->GetGuideShownPoints() : std::vector<POINT>();
    // The points the line object shows take precedence over the computed ones; TextGuidePoints
    // steps in when there is no line object or it shows fewer than two points.
    if (shown.size() >= 2) {
        from = shown.front();
        to = shown.back();
    } else if (!TextGuidePoints(from, to)) {
        return false;
    }

    // The glyphs of one repetition as polygons in device pixels about the line's start; each
    // repetition draws them moved to its own start.
    LOGFONTW lf = fontInfo.logFont;
    lf.lfEscapement = lf.lfOrientation = 0;
    const LxFont font(lf);
    if (!font.IsValid())
        return false;
    TEXTMETRICW tm{};
    font.GetTextMetrics(&tm);
    // Tenths of a degree, brought into 0 to 3599. Vertical text stands a quarter turn further: 300
    // degrees gives 3000 + 900 = 3900, which becomes 300, or 30 degrees.
    const int glyphAngle = ((angle * 10 + (vertical ? 900 : 0)) % 3600 + 3600) % 3600;
    QTransform toDevice = PatternLogicalToDevice(mem);
    // Keeps the scale and drops the shift: the polygons are relative to the line's start, and the
    // device position is added tile by tile.
    toDevice = QTransform(toDevice.m11(), 0, 0, toDevice.m22(), 0, 0);
    const UINT format = GGO_NATIVE | (glyphIndexFlag ? GGO_GLYPH_INDEX : 0);
    const int tolerance = LxGlyphPolygons::FontPixelUnit();
    LxGlyphPolygons polygons;
    LxGlyphOutline outline;
    const double lineDx = to.x - from.x, lineDy = to.y - from.y;
    for (size_t i = 0; i < glyphs.size() && i < glyphThousandths.size(); ++i) {
        GLYPHMETRICS gm{};
        // Covers a failed call as well as a glyph without an outline, such as a space. Its place
        // in the run is kept, since positions were fixed by MeasureRun.
        if (font.GetGlyphOutline(glyphs[i], format, &gm, &outline) <= 0)
            continue;
        const double at = glyphThousandths[i] / 1000.0;
        const GOFFSET go = i < glyphOffsets.size() ? glyphOffsets[i] : GOFFSET{};
        // The stored position is the glyph's middle, so the glyph moves back by half its cell.
        // Vertical text is also centred on the line: ascent 80 and descent 20 shift it by 30.
        const double shiftX = -gm.gmCellIncX / 2.0 + (vertical ? -go.du : go.du);
        const double shiftY = (vertical ? (tm.tmAscent - tm.tmDescent) / 2.0 + go.dv : -go.dv);
        // Outlines have y pointing up, the device has it pointing down. The steps apply in the
        // order written: flip, centre, turn, then move along the line. Turning before centring
        // would swing the glyph about the wrong point.
        QTransform t = QTransform::fromScale(1, -1);
        t *= QTransform::fromTranslate(shiftX, shiftY);
        t *= QTransform().rotate(-glyphAngle / 10.0);
        t *= QTransform::fromTranslate(lineDx * at, lineDy * at);
        polygons.Append(outline, t * toDevice, tolerance);
    }
    if (polygons.IsEmpty())
        return false;

    const COLORREF shadow = PatternShadowColor(ink, paper, colorDepth);
    const int effect = fontInfo.effect;
    const bool alongX = (flags & LxDraw::DirectPrint) && m_pDocument && !SheetTurned();
    // The stroke unit for the effects is a thirtieth of the font size in device pixels, at least
    // 1, so that small text keeps a visible edge. The axis it is measured on matters when the two
    // resolutions differ.
    const int t = std::max(1, alongX ? mem.LPtoDPX(fontInfo.size / 30) : mem.LPtoDPY(fontInfo.size / 30));
    const int u = std::max(1, std::min(mem.LPtoDPX(6), mem.LPtoDPY(6)));
    const int twoThirds = MulDiv(t, 2, 3);
    // Rounds down to an even width but not below 2: 5 gives 4, 1 gives 2.
    auto evenAtLeast2 = [](int v) { return std::max(2, v & ~1); };

    const int saved = mem.SaveDC();
    if (effect == LxFontEffect::Horizontal) {
        const int r = std::max(1, mem.LPtoDPY(6));
        // In layout units, 6 of every 18 are cut out of the clip region. The period is kept at
        // least one pixel larger than the gap, otherwise a coarse device would lose the text
        // altogether.
        const int q = std::max(r + 1, mem.LPtoDPY(18));
        LxRect box(0, 0, mem.GetDeviceCaps(HORZRES), mem.GetDeviceCaps(VERTRES));
        LxRegion stripes = LxRegion::Rect(box);
        for (int y = box.top; y < box.bottom; y += q)
            stripes.Combine(stripes, LxRegion::Rect(LxRect(box.left, y, box.right, y + r)), RGN_DIFF);
        mem.SelectClipRgn(&stripes, RGN_AND);
    }
    const double c = std::cos(angle * std::numbers::pi / 180), s = std::sin(angle * std::numbers::pi / 180);
    // Plain fills take one path for all repetitions, moved from tile to tile.
    const bool plainFill = effect == LxFontEffect::NoEffect || effect == LxFontEffect::Reversal ||
                           effect == LxFontEffect::Horizontal || effect == LxFontEffect::FrameOut;
    QPainterPath glyphPath;
    if (plainFill) {
        // With winding fill, contours that overlap in the same direction stay solid, while a
        // counter running the other way remains open.
        glyphPath.setFillRule(Qt::WindingFill);
        // The points of all polygons lie in one list, so this index runs on from polygon to
        // polygon and must not restart with k.
        size_t at = 0;
        for (int count : polygons.Counts()) {
            QPolygonF polygon;
            polygon.reserve(count + 1);
            for (int k = 0; k < count; ++k, ++at)
                polygon.append(QPointF(polygons.Points()[at].x, polygons.Points()[at].y));
            glyphPath.addPolygon(polygon);
            glyphPath.closeSubpath();
        }
    }
    const int frameAdvance = vertical ? int(tm.tmHeight) : int(tm.tmAveCharWidth);
    for (const POINT& o : grid.origins) {
        // Asked before each repetition, so a stopped page does not run through the rest of the
        // grid.
        if (mem.Stopped())
            break;
        // Each start is converted from layout units by itself, so rounding to pixels does not add
        // up across the tiles.
        const LxPoint start = mem.LPtoDP(LxPoint(from.x + o.x, from.y + o.y));
        const int dx = start.x, dy = start.y;
        switch (effect) {
        case LxFontEffect::ShadowLight: {
            // The shadow is built from copies stepped down and to the left, then covered by the
            // letter in paper colour. For t = 9 two thirds are 6, so with a small u the copies
            // reach 7 pixels.
            const int k = t <= 2 ? t + 1 : std::max(u, twoThirds + 1);
            for (int j = 0; j <= k; ++j)
                polygons.Draw(&mem, dx - j, dy + j, 0, shadow);
            polygons.Draw(&mem, dx, dy, 0, paper);
            break;
        }
        case LxFontEffect::Shadow: {
            const int steps = t <= 2 ? t : std::max(u, twoThirds);
            const int p = evenAtLeast2(std::max(u, twoThirds) + 1);
            for (int j = 0; j <= steps; ++j)
                polygons.Draw(&mem, dx - j, dy + j, p, shadow);
            polygons.Draw(&mem, dx, dy, 0, paper);
            break;
        }
        case LxFontEffect::Outline:
            // The paper-coloured fill comes second and covers the inside, leaving the edge in the
            // shadow colour.
            polygons.Draw(&mem, dx, dy, evenAtLeast2(std::max(u, t) + 1), shadow);
            polygons.Draw(&mem, dx, dy, 0, paper);
            break;
        case LxFontEffect::Surround: {
            const int w = std::max(u, (t + 1) & ~1);
            // Three layers from widest to narrowest, each covering the middle of the one before:
            // outer ring, paper gap, letter. Any other order would hide a narrower layer.
            polygons.Draw(&mem, dx, dy, 2 * w, shadow);
            polygons.Draw(&mem, dx, dy, w, paper);
            polygons.Draw(&mem, dx, dy, 0, shadow);
            break;
        }
        default: {
            QPainter& painter = mem.DevicePainter();
            const QTransform base = painter.transform();
            painter.setBrush(QColor(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)));
            // The shift is put in front of the painter's own transform and taken away after the
            // path, so that shifts do not pile up from tile to tile.
            painter.setTransform(QTransform::fromTranslate(dx, dy) * base);
            painter.drawPath(glyphPath);
            painter.setTransform(base);
            break;
        }
        }
        if (effect == LxFontEffect::FrameOut) {
            // Moves the frame along by half the extra character space: an advance of 40 at 25
            // percent gives 5 units.
            const int shiftX = int(frameAdvance * 0.5 * charSpace / 100);
            const LxPoint a(from.x + o.x + shiftX, from.y + o.y), b(to.x + o.x + shiftX, to.y + o.y);
            // The frame's other side lies runHeight away at right angles to the base line; at
            // angle 0 that is straight up.
            const int ux = int(-runHeight * s), uy = int(-runHeight * c);
            const LxPoint frame[4] = {a, b, LxPoint(b.x + ux, b.y + uy), LxPoint(a.x + ux, a.y + uy)};
            const int fs = mem.SaveDC();
            mem.SelectBrush(LxBrush::Null());
            mem.SelectPen(LxPen(PS_SOLID, std::max(1, fontInfo.size / 30) / 2, shadow));
            mem.Polygon(frame, 4);
            mem.RestoreDC(fs);
        }
    }
    mem.RestoreDC(saved);
    return true;
}

// Returns one image per part in the same order, or none for a metafile or when any part fails. It
// looks first at this pattern's own set, then at the last one made on the thread, and only then
// makes new images.
std::vector<QImage> CUserPatternObj::PreparedPictures(LxDC* target, DWORD flags, COLORREF ink, COLORREF paper,
                                                      const std::vector<QRect>& parts)
{
    if (LxMetafile::KindOf(pictureData) != LxMetafile::None)
        return {};
    const bool tinted = greyscale && !target->IsPrinting() && (flags & LxDraw::MonoMask) &&
                        (flags & LxDraw::CallerDefault) && m_pDocument;
    COLORREF sheetInk = 0, sheetPaper = 0;
    if (tinted) {
        // The page colours are set on the target just to be read back; save and restore leave the
        // target as it was.
        const int s = target->SaveDC();
        m_pDocument->SetPageColours(target);
        sheetInk = target->GetTextColor();
        sheetPaper = target->GetBkColor();
        target->RestoreDC(s);
    }
    // Everything the images depend on besides the block and the parts.
    const bool monoDevice = target->IsPrinting() && target->GetDeviceCaps(BITSPIXEL) == 1;
    // Anything that changes the look of the images has to be in this list, or a stale set would be
    // reused. The sheet colours stay 0 when no tint is applied, so they do not set otherwise equal
    // drawings apart.
    const std::array<qint64, 7> how{colorDepth,  monoDevice,    qint64(flags & LxDraw::MaskSecondPass), tinted,
                                    qint64(ink), qint64(paper), (qint64(sheetInk) << 32) | sheetPaper};
    const auto same = [this, &how, &parts](const std::shared_ptr<const PreparedTile>& tile) {
        // The block is compared by address and length, not byte by byte. That is sound because a
        // prepared set holds its source array, so the address cannot pass to another block in the
        // meantime.
        return tile && tile->how == how && tile->parts == parts &&
               tile->source.constData() == pictureData.constData() && tile->source.size() == pictureData.size();
    };
    if (same(prepared))
        return prepared->images;
    if (auto last = t_lastTile.lock(); same(last)) {
        prepared = std::move(last);
        return prepared->images;
    }
    // Lets go of the old images before the new ones are made, so this pattern does not hold both
    // sets at once.
    prepared.reset();
    std::vector<QImage> images;
    for (const QRect& part : parts) {
        images.push_back(MakePreparedPicture(target, flags, ink, paper, sheetInk, sheetPaper, tinted, part));
        if (images.back().isNull())
            return {};
        g_tilePixelsMade.Add(qint64(images.back().width()) * images.back().height());
    }
    g_tileImagesMade.Add();
    auto tile = std::make_shared<const PreparedTile>(PreparedTile{pictureData, how, parts, images});
    t_lastTile = tile;
    prepared = std::move(tile);
    return images;
}

QImage CUserPatternObj::MakePreparedPicture(LxDC* target, DWORD flags, COLORREF ink, COLORREF paper, COLORREF sheetInk,
                                            COLORREF sheetPaper, bool tinted, const QRect& part)
{
    LxPackedDib dib(pictureData);
    const std::optional<LxPackedDib::Layout> layout = dib.Check();
    // A part that is empty or reaches outside the picture gives a null image, which makes
    // PreparedPictures give up the whole set.
    if (!layout || !QRect(0, 0, layout->width, layout->height).contains(part) || part.isEmpty())
        return QImage();
    // Any picture but the one read straight from its rows is made whole first.
    const auto shownPart = [&part](const QImage& whole) { return whole.rect() == part ? whole : whole.copy(part); };
    // Depth 100 gives 0, no change; 70 gives 128 - 89.6, cut to 38; 0 gives the full 128.
    const int depthOffset = int(128 - colorDepth * 128.0 / 100);
    const bool monoDevice = target->IsPrinting() && target->GetDeviceCaps(BITSPIXEL) == 1;
    const bool twoColors = layout->bitCount == 1;
    if (!monoDevice && !twoColors && PatternRowsReadable(*layout)) {
        // Read straight from the block's rows at the colour depth: no copy of the block.
        const std::array<QRgb, 256> tint = PatternTintLevels(sheetInk, sheetPaper);
        return PatternImageOfRows(dib, *layout, part, PatternDepthLevels(colorDepth != 100 ? depthOffset : 0),
                                  tinted ? &tint : nullptr);
    }
    // Any other picture goes through a copy at the colour depth, which lasts only until its
    // image is made.
    if (colorDepth != 100)
        ApplyColorEffectToDib(dib, UINT(CnCmd::EffectNone), 1.0, depthOffset);
    if (monoDevice || twoColors || ((flags & LxDraw::MaskSecondPass) && layout->bitCount == 1)) {
        // Made on first need and kept until SetPicture or CopyFrom clears it. A one-bit picture is
        // used as it is; others are uncompressed before they are reduced to two colours.
        if (monoPicture.isEmpty()) {
            LxPackedDib mono =
                layout->bitCount == 1
                    ? dib
                    : ConvertDibToMonochrome(ExpandCompressedDib(LxPackedDib(dib.Bytes())), _MONO_SETTINGS{});
            monoPicture = mono.Bytes();
        }
        LxPackedDib mono(monoPicture);
        if (const std::optional<LxPackedDib::Layout> ml = mono.Check(); ml && ml->colors >= 2) {
            const RGBQUAD c0 = mono.ColorAt(*ml, 0), c1 = mono.ColorAt(*ml, 1);
            auto level = [](const RGBQUAD& q) { return int(q.rgbRed) + q.rgbGreen + q.rgbBlue; };
            auto quad = [](COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
            // Tables may list either colour first, so the darker entry is found by the sum of its
            // channels and takes the ink. White (765) before black (0) gives entry 0 the paper and
            // entry 1 the ink.
            const bool firstDarker = level(c0) <= level(c1);
            mono.SetColorAt(*ml, 0, quad(firstDarker ? ink : paper));
            mono.SetColorAt(*ml, 1, quad(firstDarker ? paper : ink));
            return shownPart(PatternImageOfDib(mono.Bytes()));
        }
    }
    QImage image = PatternImageOfDib(dib.Bytes());
    if (tinted)
        PatternTintGrey(image, sheetInk, sheetPaper);
    return shownPart(image);
}

// Turns the visible stretch of a tile into picture pixels. For a tile 360 wide showing 96 pixels,
// with the area starting 180 into it, the first pixel is 48 - 1 = 47. The right end, 96 + 1, is
// cut back to pixel 95, giving a part 49 wide.
QRect CUserPatternObj::ShownPicturePart(POINT origin, SIZE tile, const QRectF& area, const QSize& size)
{
    const QRectF seen = area & QRectF(origin.x, origin.y, tile.cx, tile.cy);
    if (seen.isEmpty() || tile.cx <= 0 || tile.cy <= 0)
        return QRect();
    const double sx = size.width() / double(tile.cx), sy = size.height() / double(tile.cy);
    const QPoint from(int(std::floor((seen.left() - origin.x) * sx)) - 1,
                      int(std::floor((seen.top() - origin.y) * sy)) - 1);
    const QPoint to(int(std::ceil((seen.right() - origin.x) * sx)) + 1,
                    int(std::ceil((seen.bottom() - origin.y) * sy)) + 1);
    return QRect(from, to) & QRect(QPoint(0, 0), size);
}

CUserPatternObj::PictureParts CUserPatternObj::ShownPictureParts(LxDC* target, DWORD flags, COLORREF ink,
                                                                 COLORREF paper, const TileGrid& grid, SIZE tile,
                                                                 const QTransform& place, const QRectF& shown)
{
    const std::optional<LxPackedDib::Layout> layout = LxPackedDib(pictureData).Check();
    if (!layout)
        return {};
    const QSize size(layout->width, layout->height);
    bool invertible = false;
    const QTransform back = place.inverted(&invertible);
    // The area in layout units (its bounds, when the grid is turned).
    const QRectF area = invertible ? back.mapRect(shown) : QRectF(-1e9, -1e9, 2e9, 2e9);
    std::vector<QRect> parts;
    std::map<std::array<int, 4>, int> found;
    PictureParts shownParts;
    qint64 partPixels = 0;
    for (const POINT& o : grid.origins) {
        const QRect part = ShownPicturePart(o, tile, area, size);
        if (part.isEmpty())
            continue;
        // Tiles that show the same part share one image. Inner tiles all show the whole picture,
        // so usually only the cut ones at the edges add entries.
        const auto [at, added] =
            found.try_emplace({part.x(), part.y(), part.width(), part.height()}, int(parts.size()));
        if (added) {
            parts.push_back(part);
            partPixels += qint64(part.width()) * part.height();
        }
        shownParts.tiles.emplace_back(QRectF(o.x, o.y, tile.cx, tile.cy), at->second);
    }
    if (parts.empty())
        return {};
    // Parts that add up to the picture are made as the whole of it, once, and so is a picture
    // that is not read from its rows.
    const bool fromRows =
        PatternRowsReadable(*layout) && !(target->IsPrinting() && target->GetDeviceCaps(BITSPIXEL) == 1);
    // Separate parts pay only while together they hold fewer pixels than the picture and number at
    // most 64. Otherwise the whole picture becomes the single part, and all tiles point to image
    // 0.
    if (!fromRows || partPixels >= qint64(size.width()) * size.height() || parts.size() > 64) {
        parts = {QRect(QPoint(0, 0), size)};
        for (auto& t : shownParts.tiles)
            t.second = 0;
    }
    shownParts.images = PreparedPictures(target, flags, ink, paper, parts);
    // An empty answer means an image could not be made; without this the indexes below would point
    // past the list.
    if (shownParts.images.size() != parts.size())
        return {};
    const double sx = double(tile.cx) / size.width(), sy = double(tile.cy) / size.height();
    // Shrinks each tile's rectangle to the part it draws. With 96 pixels over 360 units a pixel is
    // 3.75 units, so a part from 47, 49 wide, starts at 176.25 and ends at 360, the tile's own
    // edge.
    for (auto& [where, index] : shownParts.tiles) {
        const QRect& part = parts[size_t(index)];
        where = QRectF(where.x() + part.x() * sx, where.y() + part.y() * sy, part.width() * sx, part.height() * sy);
    }
    return shownParts;
}

bool CUserPatternObj::DrawPictures(LxDC& mem, LxDC* target, DWORD flags, COLORREF ink, COLORREF paper)
{
    // Pictures need no measuring step: AdjustSeamless takes their size from PictureTileSize. It
    // still has to run before PictureTiles, which reads the pitches.
    if (seamless == 1 && seamlessPending)
        AdjustSeamless(TapeLength(flags), SheetTurned());
    const TileGrid grid = PictureTiles();
    if (grid.origins.empty())
        return false;
    const SIZE tile = PictureTileSize();
    const QTransform toDevice = PatternLogicalToDevice(mem);
    const QRectF tileDevice = toDevice.mapRect(QRectF(0, 0, tile.cx, tile.cy));
    const int tileW = std::max(1, qRound(tileDevice.width())), tileH = std::max(1, qRound(tileDevice.height()));
    const double W = m_rect.right - m_rect.left, H = m_rect.bottom - m_rect.top;
    QTransform world;
    // Qt applies these calls to a point in reverse order: the frame's centre moves to the origin,
    // the grid turns, then it goes to its place on the page. The origins from PictureTiles are
    // relative to the frame and need this.
    world.translate(m_rect.left + W / 2, m_rect.top + H / 2);
    world.rotate(-angle);
    world.translate(-W / 2, -H / 2);
    QPainter& painter = mem.DevicePainter();
    const QTransform place = world * toDevice;
    const QRectF shown(0, 0, painter.device()->width(), painter.device()->height());

    PictureParts parts;
    if (LxMetafile::KindOf(pictureData) != LxMetafile::None) {
        // The metafile is played once at the tile's device size; the tiles are copies of it.
        if (qint64(tileW) * tileH * 4 > kMaxPatternImageBytes)
            return false;
        QImage picture(tileW, tileH, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return false;
        // Where the metafile draws nothing, the tile stays transparent and the paper colour shows
        // through.
        picture.fill(Qt::transparent);
        LxDC tileDc = LxDC::ForImage(picture, mem.GetDeviceCaps(LOGPIXELSX), mem.GetDeviceCaps(LOGPIXELSY));
        tileDc.CountWorkOn(mem);
        if (!LxMetafile::Play(tileDc, pictureData, LxRect(0, 0, tileW, tileH), metafileDecodes))
            return false;
        parts.images.push_back(picture);
        for (const POINT& o : grid.origins)
            parts.tiles.emplace_back(QRectF(o.x, o.y, tile.cx, tile.cy), 0);
    } else {
        parts = ShownPictureParts(target, flags, ink, paper, grid, tile, place, shown);
    }
    if (parts.images.empty())
        return false;

    // Each tile is a picture written: counted before any is, as the drawing calls count theirs,
    // by the pixels it covers on the area. A tile larger than the area costs the area, not itself.
    qint64 pixels = 0;
    for (const auto& [at, index] : parts.tiles) {
        const QRectF covered = place.mapRect(at) & shown;
        if (!covered.isEmpty())
            pixels += qint64(std::ceil(covered.width())) * qint64(std::ceil(covered.height()));
    }
    // A refusal ends the drawing here, before the painter's state is changed, so nothing has to be
    // restored.
    if (!mem.CountDeviceItems(qint64(grid.origins.size()), pixels))
        return false;
    painter.save();
    // A turned or scaled tile falls between device pixels; smoothing blends its inside and
    // antialiasing its edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(place);
    for (const auto& [at, index] : parts.tiles) {
        if (!(place.mapRect(at) & shown).isEmpty())
            painter.drawImage(at, parts.images[size_t(index)]);
    }
    painter.restore();
    return true;
}
