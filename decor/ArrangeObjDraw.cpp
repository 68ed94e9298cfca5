// Drawing of arranged text: every glyph has its own place, direction and height on the guide,
// so each is drawn alone, as its outline flattened into polygons under one transform and
// filled with the winding rule, as often as the font effect asks.
#include "decor/ArrangeObj.h"

#include "decor/ArrangeScreenFont.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxRegion.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxGlyphOutline.h"
#include "text/LxFontInfo.h"
#include "text/LxGlyphPolygons.h"
#include "text/LxString.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// The turn that each orientation mode gives the shaped offsets, in degrees.
constexpr int kOrientOffsetTurn[6] = {0, 180, 0, 90, 180, 270};

LONG ArrangeDrawClamp(double value)
{
    if (!(value > double(INT_MIN)))
        return INT_MIN;
    return value < double(INT_MAX) ? LONG(value) : INT_MAX;
}

// (w + 1) rounded down to an even number, at least 2: the pens of the effects.
int EvenPen(int w)
{
    return std::max(2, (w + 1) & ~1);
}

// Only rows outside the stripes show the glyph: W rows taken out every P rows, counted from
// the top of the clip box, so 6 and 18 layout units in device pixels. Only the stripes over
// the glyph's own rows (`ink`, device pixels) are made.
void ArrangeStripedFill(LxDC* pDC, const LxGlyphPolygons& polygons, const LxRect& ink, COLORREF color)
{
    const LxSize we = pDC->GetWindowExt(), ve = pDC->GetViewportExt();
    int stripe = 1, period = 2;
    if (we.cy != 0) {
        stripe = std::max(1, int(std::abs(int64_t(ve.cy) * 6 / we.cy)));
        period = std::max(stripe + 1, int(std::abs(int64_t(ve.cy) * 18 / we.cy)));
    }
    LxRect box;
    pDC->GetClipBox(box);
    pDC->LPtoDP(box);
    box.NormalizeRect();
    const int64_t top = std::max<int64_t>(box.top, ink.top), bottom = std::min<int64_t>(box.bottom, ink.bottom);
    if (top >= bottom)
        return;
    LxRegion region = LxRegion::Rect(LxRect(box.left, LONG(top), box.right, LONG(bottom)));
    const int64_t first = box.top + (top - box.top) / period * period;
    for (int64_t row = first; row < bottom; row += period)
        region.Combine(
            region,
            LxRegion::Rect(LxRect(box.left, LONG(row), box.right, LONG(std::min<int64_t>(row + stripe, bottom)))),
            RGN_DIFF);
    const int saved = pDC->SaveDC();
    pDC->SelectClipRgn(&region, RGN_AND);
    polygons.Draw(pDC, 0, 0, 0, color);
    pDC->RestoreDC(saved);
}

}  // namespace

void CArrangeObj::DrawText(LxDC* pDC, DWORD flags)
{
    if (!pDC)
        return;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    if (!(flags & LxDraw::MonoMask)) {
        pDC->SetTextColor(fontInfo.textColor);
        pDC->SetBkColor(m_clrBack);
    }
    // The guides do not change while the glyphs are placed: their paths are made once.
    m_keepPaths = true;
    m_paths[0] = m_paths[1] = GuidePath();
    Placement placement;
    if (!ComputeGlyphPositions(placement)) {
        m_keepPaths = false;
        pDC->RestoreDC(saved);
        return;
    }
    const int n = int(glyphs.size());
    const int distance = MaxGuideDistance(placement.positions);
    guideDistance = distance;
    const int height = std::min(fontInfo.size, distance);
    glyphHeight = height;

    // Ratios of the screen font scale the glyph height; the current font's lift a flipped glyph.
    TEXTMETRICW screen{};
    double cellRatio = 2;  // 1 + descent / height + internal leading / height
    if (CArrangeScreenFont::GetMetrics(screen) && screen.tmHeight != 0)
        cellRatio = 1 + double(screen.tmDescent) / screen.tmHeight + double(screen.tmInternalLeading) / screen.tmHeight;
    TEXTMETRICW current{};
    const bool haveCurrent = orient == 1 && LxFont(fontInfo.logFont).GetTextMetrics(&current);
    LOGFONTW tallest = fontInfo.logFont;
    tallest.lfEscapement = 0;
    tallest.lfHeight = std::max<LONG>(1, ArrangeDrawClamp(cellRatio * height));
    m_passHeight = tallest.lfHeight;
    m_passFont = tallest.lfWidth != 0 ? std::make_shared<LxFont>(tallest) : nullptr;
    const int offsetTurn = orient >= 0 && orient < kOrientCount ? kOrientOffsetTurn[orient] : 0;
    const int q = int(((int64_t(offsetTurn) + m_nAngle) % 360 + 360) % 360);

    int slot = 0;
    for (int i = 0; i < n; ++i) {
        // A glyph without advance shares the slot of the glyph it belongs to.
        if (AdvanceAt(i) != 0)
            slot = i;
        const int param = placement.positions[size_t(reverse ? n - 1 - slot : slot)];
        LOGFONTW lf = fontInfo.logFont;
        POINT at;
        int direction = lf.lfEscapement;
        int local = 0;
        if (!GetGlyphAnchor(param, at, &direction, &local))
            continue;
        lf.lfEscapement = direction;
        if (local != 0)
            lf.lfHeight = std::max<LONG>(1, ArrangeDrawClamp(cellRatio * height * local / std::max(1, distance)));

        const double e = lf.lfEscapement * std::numbers::pi / 1800.0;
        const double lift = double(height) * offsetFromBaseline;
        double x = at.x - std::trunc(std::sin(e) * lift / 100);
        double y = at.y - std::trunc(std::cos(e) * lift / 100);
        if (orient == 1) {
            const double k2 =
                haveCurrent && current.tmHeight != 0
                    ? double(current.tmAscent - current.tmExternalLeading) / current.tmHeight * lf.lfHeight
                    : double(lf.lfHeight);
            if (verticalAlignment == TOP) {
                x -= std::sin(e) * k2;
                y -= std::cos(e) * k2;
            } else if (verticalAlignment != MIDDLE) {
                x += std::sin(e) * k2;
                y += std::cos(e) * k2;
            }
        }
        const GOFFSET offset = size_t(i) < glyphOffsets.size() ? glyphOffsets[size_t(i)] : GOFFSET();
        switch (q) {
        case 90: x += offset.dv, y += offset.du; break;
        case 180: x -= offset.du, y += offset.dv; break;
        case 270: x -= offset.dv, y -= offset.du; break;
        default: x += offset.du, y -= offset.dv; break;
        }
        // The slot is the glyph a mark belongs to: a run of marks does not search back for it.
        DrawGlyph(pDC, lf, ArrangeDrawClamp(x), ArrangeDrawClamp(y), i, flags, slot);
    }
    m_keepPaths = false;
    m_paths[0] = m_paths[1] = GuidePath();
    m_passFont.reset();
    pDC->RestoreDC(saved);
}

void CArrangeObj::DrawGlyph(LxDC* pDC, const LOGFONTW& lf, int x, int y, int glyph, DWORD flags, int owner)
{
    if (!pDC || glyph < 0 || size_t(glyph) >= glyphs.size())
        return;
    // A glyph of the drawing's width no taller than its tallest glyph is that glyph's outline
    // scaled in height: outlines are unhinted, and the width alone sets their horizontal scale.
    double heightScale = 1;
    LxFont font;
    if (m_passFont && m_passFont->IsValid() && lf.lfWidth == m_passFont->LogFont().lfWidth && lf.lfHeight > 0 &&
        lf.lfHeight <= m_passHeight) {
        font = *m_passFont;
        heightScale = double(lf.lfHeight) / m_passHeight;
    } else {
        font = LxFont(lf);
    }
    // A font that cannot be made draws nothing; the other glyphs go on.
    if (!font.IsValid())
        return;

    // Effect thickness d and the six-unit floor Q in device pixels.
    const int unit = fontInfo.size / 30;
    const bool alongX = (flags & LxDraw::DirectPrint) && m_pDocument && m_pDocument->GetCurrentPage() &&
                        m_pDocument->GetCurrentSheet()->orientation == 0;
    const int d = std::max(1, alongX ? pDC->LPtoDPX(unit) : pDC->LPtoDPY(unit));
    const int sixPx = std::max(1, std::min(pDC->LPtoDPX(6), pDC->LPtoDPY(6)));

    const UINT glyphFormat = glyphIndexFlag ? GGO_GLYPH_INDEX : 0;
    GLYPHMETRICS gm{};
    LxGlyphOutline outline;
    if (font.GetGlyphOutline(glyphs[size_t(glyph)], GGO_NATIVE | glyphFormat, &gm, &outline) < 0) {
        gm = GLYPHMETRICS();
        outline.Clear();
    }
    // Half the advance centres the glyph on its anchor; a mark without advance is centred
    // over the glyph it belongs to.
    int hx = (AdvanceAt(glyph) != 0 ? gm.gmCellIncX : 0) / 2;
    int hy = int(gm.gmCellIncY * heightScale) / 2;
    if (AdvanceAt(glyph) == 0 && glyph > 0) {
        if (owner < 0 || owner >= glyph) {
            owner = glyph - 1;
            while (owner > 0 && AdvanceAt(owner) == 0)
                --owner;
        }
        GLYPHMETRICS om{};
        if (font.GetGlyphOutline(glyphs[size_t(owner)], GGO_METRICS | glyphFormat, &om) >= 0) {
            hx -= om.gmCellIncX / 2;
            hy -= int(om.gmCellIncY * heightScale) / 2;
        }
    }

    // TOP and CENTER hang the glyph below the anchor by its ascent (half of it), along the
    // glyph's own down direction.
    double drop = 0;
    TEXTMETRICW screen{};
    if ((verticalAlignment == TOP || verticalAlignment == MIDDLE) && CArrangeScreenFont::GetMetrics(screen) &&
        screen.tmHeight != 0) {
        drop = double(screen.tmAscent - screen.tmInternalLeading - screen.tmExternalLeading) / screen.tmHeight *
               lf.lfHeight;
        if (verticalAlignment == MIDDLE)
            drop /= 2;
    }
    const double e = lf.lfEscapement * std::numbers::pi / 1800.0;
    const QPointF anchor(x + std::sin(e) * drop, y + std::cos(e) * drop);

    // Outline units (layout, y up, pen at 0) to device pixels: back by half the advance,
    // turned by the escapement, y down, onto the anchor.
    const QTransform toDevice = QTransform::fromScale(1, heightScale) *
                                QTransform::fromTranslate(-double(hx), -double(hy)) *
                                QTransform().rotate(lf.lfEscapement / 10.0) *
                                QTransform(1, 0, 0, -1, anchor.x(), anchor.y()) * CLxString::LogicalToDevice(*pDC);
    // The fills of the effect: their pen and how far their copies move to the lower right.
    int pen = 0, steps = 0;
    switch (fontInfo.effect) {
    case LxFontEffect::ShadowLight: steps = d <= 2 ? d + 1 : std::max(sixPx, MulDiv(d, 2, 3) + 1); break;
    case LxFontEffect::Shadow:
        pen = EvenPen(std::max(sixPx, MulDiv(d, 2, 3)));
        steps = d <= 2 ? d : std::max(sixPx, MulDiv(d, 2, 3));
        break;
    case LxFontEffect::Outline: pen = EvenPen(std::max(sixPx, d)); break;
    case LxFontEffect::Surround: pen = 2 * std::max(sixPx, (d + 1) & ~1); break;
    default: break;
    }
    // What the fills can reach of the device box of the ink, in layout units. A glyph that
    // reaches no pixel that shows is not drawn: a long text on a long guide draws only the
    // glyphs on the page. The others are told that nothing of them lies outside, so that the
    // clip is not given again for each glyph, as a printer's page would then record it.
    const int reach = pen / 2 + 2;
    const auto inkArea = [&](const QRectF& box) {
        LxRect ink(ArrangeDrawClamp(std::floor(box.left()) - reach), ArrangeDrawClamp(std::floor(box.top()) - reach),
                   ArrangeDrawClamp(std::ceil(box.right()) + reach + steps),
                   ArrangeDrawClamp(std::ceil(box.bottom()) + reach + steps));
        return ink;
    };
    const auto visible = [pDC](const LxRect& ink) {
        LxRect logical = ink;
        pDC->DPtoLP(logical);
        logical.NormalizeRect();
        return std::pair(pDC->RectVisible(logical), logical);
    };
    // A curve lies within its control points: a glyph whose points all lie off the page is
    // left before its curves are flattened.
    if (!outline.IsEmpty()) {
        QPolygonF controls;
        controls.reserve(outline.PointCount());
        for (const LxGlyphOutline::Segment& s : outline.Segments()) {
            const int count = s.kind == LxGlyphOutline::Kind::Cubic       ? 3
                              : s.kind == LxGlyphOutline::Kind::Quadratic ? 2
                                                                          : 1;
            for (int k = 0; k < count; ++k)
                controls.append(QPointF(s.p[k].x, s.p[k].y) / LxGlyphOutline::kUnitsPerLayoutUnit);
        }
        if (!visible(inkArea(toDevice.map(controls).boundingRect())).first)
            return;
    }
    LxGlyphPolygons polygons;
    polygons.Append(outline, toDevice, LxGlyphPolygons::FontPixelUnit());
    if (polygons.IsEmpty())
        return;

    const auto [minX, maxX] = std::minmax_element(polygons.Points().begin(), polygons.Points().end(),
                                                  [](const LxPoint& a, const LxPoint& b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(polygons.Points().begin(), polygons.Points().end(),
                                                  [](const LxPoint& a, const LxPoint& b) { return a.y < b.y; });
    const LxRect ink = inkArea(QRectF(QPointF(minX->x, minY->y), QPointF(maxX->x, maxY->y)));
    const auto [shows, logicalInk] = visible(ink);
    if (!shows)
        return;
    pDC->BeginInkBounds(logicalInk);

    const COLORREF text = pDC->GetTextColor(), back = pDC->GetBkColor();
    switch (fontInfo.effect) {
    case LxFontEffect::ShadowLight: {
        for (int m = 0; m <= steps; ++m)
            polygons.Draw(pDC, m, m, 0, text);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    }
    case LxFontEffect::Shadow: {
        for (int m = 0; m <= steps; ++m)
            polygons.Draw(pDC, m, m, pen, text);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    }
    case LxFontEffect::Horizontal: ArrangeStripedFill(pDC, polygons, ink, text); break;
    case LxFontEffect::Outline:
        polygons.Draw(pDC, 0, 0, pen, text);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    case LxFontEffect::Surround: {
        polygons.Draw(pDC, 0, 0, pen, text);
        polygons.Draw(pDC, 0, 0, pen / 2, back);
        polygons.Draw(pDC, 0, 0, 0, text);
        break;
    }
    case LxFontEffect::Reversal:
        polygons.Draw(pDC, 0, 0, 0, RGB(255 - GetRValue(text), 255 - GetGValue(text), 255 - GetBValue(text)));
        break;
    default: polygons.Draw(pDC, 0, 0, 0, text); break;
    }
    pDC->EndInkBounds();
}
