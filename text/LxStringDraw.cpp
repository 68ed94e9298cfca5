#include "text/LxString.h"

#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/drawing/DrawDashLine.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxPen.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxGlyphMasks.h"
#include "platform/text/LxGlyphOutline.h"
#include "platform/text/LxTextDraw.h"
#include "text/LxGlyphPolygons.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draw flag that asks for unsmoothed glyphs besides printing.
constexpr DWORD kNoAntialias = 0x10000;
// Draw flag an embedded object's run drops before the object draws itself.
constexpr DWORD kEmbeddedRunFlag = 0x200000;

// Glyphs handed to drawing by Draw; a glyph that cannot show inside the device context's clip is
// not drawn and not counted.
LxWorkProbe s_drawnGlyphs("CLxString.DrawnGlyphCount");

// What filling glyph outlines costs the smoothing rasterizer: on each pixel row a path
// crosses, each of its edges is put in order among the path's others (rows x edges x edges),
// summed over the paths filled.
LxWorkProbe s_filledRowEdgePairs("CLxString.FilledRowEdgePairs");

// The pixels a fill of a path within `bounds` (painted pixels) can touch.
QRect PixelsOf(const QRectF& bounds)
{
    const int left = int(std::floor(bounds.left())), top = int(std::floor(bounds.top()));
    return QRect(QPoint(left, top), QPoint(std::max(left, int(std::ceil(bounds.right())) - 1),
                                           std::max(top, int(std::ceil(bounds.bottom())) - 1)));
}

int NormalAngle(int angle) { return ((angle % 3600) + 3600) % 3600; }

// The sizes of the effects' strokes and shadows, in device pixels, for drawing them and for
// knowing how far they reach past a glyph.
int EvenPen(int w)
{
    return std::max(2, w + (w & 1));
}
int ShadowLightSteps(int unitPx, int sixPx)
{
    return unitPx <= 2 ? unitPx + 1 : std::max(sixPx, MulDiv(unitPx, 2, 3) + 1);
}
int ShadowPen(int unitPx, int sixPx)
{
    return EvenPen(std::max(sixPx, MulDiv(unitPx, 2, 3)));
}
int ShadowSteps(int unitPx, int sixPx)
{
    return unitPx <= 2 ? unitPx : std::max(sixPx, MulDiv(unitPx, 2, 3));
}
int OutlinePen(int unitPx, int sixPx)
{
    return EvenPen(std::max(sixPx, unitPx));
}
// The inner pen of a surround; the outer one is twice as wide and two pixels more.
int SurroundPen(int unitPx, int sixPx)
{
    const int e = std::max(sixPx, unitPx);
    return e + (e & 1);
}

// (u along the pen, v towards the descent) turned into page offsets by the pen angle.
QPointF Turn(double u, double v, int angle)
{
    switch (NormalAngle(angle) / 900) {
    case 1:
        return {-v, u};
    case 2:
        return {-u, -v};
    case 3:
        return {v, -u};
    default:
        return {u, v};
    }
}

}  // namespace

void CLxString::Draw(LxDC* pDC, DWORD drawFlags)
{
    if (!pDC)
        return;
    if (embeddedObject) {
        embeddedObject->Draw(pDC, drawFlags & ~kEmbeddedRunFlag);
        return;
    }
    const bool antialias = !(drawFlags & (LxDraw::NoDecorations | kNoAntialias));
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : fontInfo.textColor;
    int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    DrawGlyphs(pDC, drawFlags, color, antialias);
    pDC->RestoreDC(saved);
    saved = pDC->SaveDC();
    DrawLines(pDC, color);
    pDC->RestoreDC(saved);
}

LOGFONTW CLxString::DrawLogFont() const
{
    LOGFONTW lf = MeasureLogFont();
    if (vertical && IsMultiByteFont() && !plainVerticalFace && lf.lfFaceName[0] != u'@') {
        // The vertical-writing face stands the double-byte characters upright.
        WCHAR face[LF_FACESIZE];
        face[0] = u'@';
        int k = 0;
        for (; k < LF_FACESIZE - 2 && lf.lfFaceName[k]; ++k)
            face[k + 1] = lf.lfFaceName[k];
        face[k + 1] = 0;
        std::copy(face, face + LF_FACESIZE, lf.lfFaceName);
    }
    return lf;
}

QSizeF CLxString::CorrectPrintAspect(const LxDC& dc, DWORD drawFlags, int glyphAngle) const
{
    // Outlines are turned in layout space and then mapped to the device, so a turned glyph
    // already takes each device axis's own scale: the device's aspect needs no correction.
    // What is left is the factor a run asks for when it differs from that aspect, a stretch
    // of its own; no factor (0) leaves the glyph as it is.
    const LxSize ext = dc.GetViewportExt();
    if (!(drawFlags & LxDraw::NoDecorations) || ext.cx == ext.cy || ext.cx == 0 || ext.cy == 0
        || NormalAngle(glyphAngle) % 1800 == 0)
        return {1.0, 1.0};
    const double c = (1000.0 + printCorrection) / 1000.0;
    const bool matches = aspectDirection ? std::llabs(qint64(std::llround(ext.cx * c)) - ext.cy) <= 0
                                         : std::llabs(qint64(std::llround(ext.cy * c)) - ext.cx) <= 0;
    if (!(drawFlags & LxDraw::DirectPrint) || matches || c <= 0)
        return {1.0, 1.0};
    return aspectDirection ? QSizeF(c, 1.0 / c) : QSizeF(1.0 / c, c);
}

CLxString::GlyphWindow CLxString::VisibleWindow(const LxDC& dc, int reachPx, const QSizeF& aspect) const
{
    GlyphWindow window;
    window.aspect = aspect;
    LxRect box;
    window.everywhere = false;
    // An empty clip shows nothing.
    if (dc.GetClipBox(box) == NULLREGION)
        return window;
    dc.LPtoDP(box);
    box.NormalizeRect();
    window.toDevice = LogicalToDevice(dc);
    // The clip box came through logical units: it may have lost one of them on each side;
    // smoothing adds a pixel.
    const int margin =
        reachPx + 2 + int(std::ceil(std::max(std::abs(window.toDevice.m11()), std::abs(window.toDevice.m22()))));
    window.area = QRectF(box.left, box.top, box.Width(), box.Height()).adjusted(-margin, -margin, margin, margin);
    const LOGFONTW lf = MeasureLogFont();
    window.blackBoxes = !vertical && !lf.lfItalic && !IsFixedPitchUpright(lf);
    return window;
}

bool CLxString::GlyphShows(const GlyphWindow& window, int index, QPointF at, int glyphAngle) const
{
    if (window.everywhere)
        return true;
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    // Hinting at the device's size and emboldening move ink a little past the black box.
    const double slack = tm.tmHeight / 4.0 + 2;
    // Glyph space: x along the pen, y down, the origin on the baseline.
    QRectF ink;
    const GLYPHMETRICS* gm = index >= 0 && index < int(glyphMetrics.size()) ? &glyphMetrics[size_t(index)] : nullptr;
    if (gm && window.blackBoxes) {
        ink = QRectF(gm->gmptGlyphOrigin.x, -gm->gmptGlyphOrigin.y, gm->gmBlackBoxX, gm->gmBlackBoxY);
        ink.adjust(-slack, -slack, slack, slack);
    } else {
        // The measured black box does not bound what is drawn (a vertical face, a slanted
        // glyph, a fixed-pitch cell): a square around the origin that holds the glyph in any
        // of those forms.
        double r = tm.tmHeight + tm.tmMaxCharWidth + slack;
        if (gm)
            r += std::hypot(std::abs(gm->gmptGlyphOrigin.x) + double(gm->gmBlackBoxX),
                            std::abs(gm->gmptGlyphOrigin.y) + double(gm->gmBlackBoxY));
        ink = QRectF(-r, -r, 2 * r, 2 * r);
    }
    const QTransform place = QTransform::fromScale(window.aspect.width(), window.aspect.height()) *
                             GlyphFrame(at, glyphAngle) * window.toDevice;
    return place.mapRect(ink).intersects(window.area);
}

int CLxString::EffectReach(int effect, int unitPx, int sixPx)
{
    // Half a pen's width past the outline, and a shadow's steps right and down; a pixel more
    // for the pen's rounding.
    switch (effect) {
    case LxFontEffect::ShadowLight: return ShadowLightSteps(unitPx, sixPx) + 1;
    case LxFontEffect::Shadow: return ShadowSteps(unitPx, sixPx) + ShadowPen(unitPx, sixPx) / 2 + 1;
    case LxFontEffect::Outline: return OutlinePen(unitPx, sixPx) / 2 + 1;
    case LxFontEffect::Surround: return SurroundPen(unitPx, sixPx) + 2;
    default: return 0;
    }
}

int CLxString::GlyphAngle() const
{
    // Upright single-byte glyphs of vertical writing keep the run's angle; the others turn
    // with the pen.
    return vertical && !IsMultiByteFont() ? NormalAngle(angle) : NormalAngle(angle + (vertical ? 900 : 0));
}

bool CLxString::PlaceGlyphs(const std::function<void(WORD glyph, QPointF at, int glyphAngle, int index)>& visit,
                            const GlyphWindow* window) const
{
    const int n = GetSize();
    int count = int(std::min(glyphs.size(), advances.size()));
    if (n == 0 || count == 0)
        return false;
    // A final CR is never drawn.
    if (text.back().unicode() == kCR)
        --count;
    const bool doubleByteVertical = vertical && IsMultiByteFont();
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    // Upright single-byte glyphs of vertical writing stand centred on the column.
    const bool centred = vertical && !IsMultiByteFont();
    const int glyphAngle = GlyphAngle();

    QPointF start(penX, penY);
    if (textAlign == 30)
        start -= Turn((width + leftOverhang + rightOverhang) / 2.0 + leftOverhang, 0, penAngle);
    if (doubleByteVertical)
        start += Turn(0, tm.tmAscent - tm.tmHeight / 2, penAngle);
    // An upright glyph stands on its baseline, but the run's cells (its width, caret, frame
    // and black box) start at the origin: the baseline lies the ascent into the first cell.
    if (centred)
        start += Turn(tm.tmAscent, 0, penAngle);

    const std::vector<int> clusterStarts = ClusterStarts(count);
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        const WORD glyph = glyphs[size_t(i)];
        // Glyph 0 is the missing glyph's box; as a character it is nothing.
        if (glyph != 0 || !analysis.fNoGlyphIndex) {
            const GOFFSET off = i < int(glyphOffsets.size()) ? glyphOffsets[size_t(i)] : GOFFSET();
            QPointF at = start + QPointF(x, y) + Turn(off.du, -off.dv, penAngle);
            if (centred)
                at -= Turn(advances[size_t(i)] / 2.0, 0, glyphAngle);
            if (!window) {
                visit(glyph, at, glyphAngle, i);
            } else if (GlyphShows(*window, i, at, glyphAngle)) {
                s_drawnGlyphs.Add();
                visit(glyph, at, glyphAngle, i);
            }
        }
        AdvancePen(&x, &y, &tm, i, penAngle, clusterStarts.empty() ? -1 : clusterStarts[size_t(i)]);
    }
    return true;
}

std::vector<CLxString::GlyphPiece> CLxString::GlyphPieces(const QTransform& toPaint, const QSizeF& aspect,
                                                          const GlyphWindow* window) const
{
    std::vector<GlyphPiece> pieces;
    const LxFont font(DrawLogFont());
    if (!font.IsValid())
        return pieces;
    thread_local std::vector<PlacedOutline> placed;
    placed.clear();
    const int zero = 0;
    PlaceGlyphs(
        [&](WORD glyph, QPointF at, int glyphAngle, int index) {
            LxGlyphRun one;
            one.glyphs = &glyph;
            one.advances = &zero;
            one.count = 1;
            one.glyphIndices = !analysis.fNoGlyphIndex;
            QPainterPath p = LxTextDraw::RunPath(font, one, at, glyphAngle);
            if (p.isEmpty())
                return;
            if (aspect != QSizeF(1.0, 1.0))
                p = GlyphFrame(at, glyphAngle).inverted().map(p) *
                    QTransform::fromScale(aspect.width(), aspect.height()) * GlyphFrame(at, glyphAngle);
            // The control points bound the outline and every point the rasterizer flattens
            // it to.
            PlacedOutline& outline = placed.emplace_back();
            outline.pixels = PixelsOf(toPaint.mapRect(p.controlPointRect()));
            outline.path = std::move(p);
            outline.index = index;
        },
        window);
    for (const auto& [first, last] : PieceBounds(placed)) {
        GlyphPiece piece;
        piece.path.setFillRule(Qt::WindingFill);
        for (size_t k = first; k < last; ++k) {
            piece.path.addPath(placed[k].path);
            piece.pixels |= placed[k].pixels;
        }
        pieces.push_back(std::move(piece));
    }
    placed.clear();
    return pieces;
}

std::vector<std::pair<size_t, size_t>> CLxString::PieceBounds(const std::vector<PlacedOutline>& placed) const
{
    std::vector<std::pair<size_t, size_t>> bounds;
    const size_t n = placed.size();
    if (n == 0)
        return bounds;
    // The glyph that begins each cluster: the lowest of its glyphs, or the highest right to left.
    const int glyphCount = int(glyphs.size());
    std::vector<bool> begins(size_t(glyphCount), false);
    for (const WORD g : clusters)
        if (g < glyphCount)
            begins[g] = true;
    const auto clusterBoundary = [&](int before, int after) {
        const int begun = analysis.fRTL ? after - 1 : after;
        return before < after && begun >= 0 && begun < glyphCount && begins[size_t(begun)];
    };
    // The pixels of all the glyphs from each one on.
    std::vector<QRect> after(n + 1);
    for (size_t k = n; k-- > 0;)
        after[k] = after[k + 1] | placed[k].pixels;
    QRect before;
    size_t first = 0;
    for (size_t k = 1; k < n; ++k) {
        before |= placed[k - 1].pixels;
        if (k - first >= kPieceGlyphs && clusterBoundary(placed[k - 1].index, placed[k].index) &&
            !before.intersects(after[k])) {
            bounds.emplace_back(first, k);
            first = k;
        }
    }
    bounds.emplace_back(first, n);
    return bounds;
}

bool CLxString::InkBox(const std::vector<QPointF>& origins, const std::vector<int>& indices, RECT& box) const
{
    const LOGFONTW lf = DrawLogFont();
    // Fixed-pitch black boxes are widened to the cell (ink may overhang it), and a slanted
    // or turned glyph leaves its upright box.
    if (vertical || angle != 0 || lf.lfItalic || (lf.lfPitchAndFamily & 3) == FIXED_PITCH || origins.empty())
        return false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (size_t k = 0; k < origins.size(); ++k) {
        const int g = indices[k];
        if (g < 0 || g >= int(glyphMetrics.size()))
            return false;
        const GLYPHMETRICS& gm = glyphMetrics[size_t(g)];
        const double l = origins[k].x() + gm.gmptGlyphOrigin.x, t = origins[k].y() - gm.gmptGlyphOrigin.y;
        const double r = l + gm.gmBlackBoxX, b = t + gm.gmBlackBoxY;
        if (k == 0) {
            left = l, top = t, right = r, bottom = b;
        } else {
            left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
        }
    }
    box = RECT(int(std::floor(left)) - 1, int(std::floor(top)) - 1, int(std::ceil(right)) + 1,
               int(std::ceil(bottom)) + 1);
    return true;
}

bool CLxString::DrawGlyphsAsText(LxDC* pDC, COLORREF color, bool antialias, const GlyphWindow& window) const
{
    const LxFont font(DrawLogFont());
    if (!font.IsValid())
        return false;
    if (pDC->IsImage()) {
        if (antialias)
            return false;
        thread_local std::vector<LxMaskedGlyph> masked;
        masked.clear();
        PlaceGlyphs(
            [&](WORD glyph, QPointF at, int glyphAngle, int) {
                masked.push_back({glyph, LxTextDraw::GlyphPlacement(at, glyphAngle, 0, 0, 0)});
            },
            &window);
        return masked.empty() ||
               LxGlyphMasks::Fill(*pDC, font, masked.data(), int(masked.size()), !analysis.fNoGlyphIndex, color);
    }
    thread_local std::vector<LxPlacedGlyph> placed;
    thread_local std::vector<QPointF> origins;
    thread_local std::vector<int> indices;
    placed.clear();
    origins.clear();
    indices.clear();
    int runAngle = 0;
    PlaceGlyphs(
        [&](WORD glyph, QPointF at, int glyphAngle, int index) {
            placed.push_back({glyph, at});
            origins.push_back(at);
            indices.push_back(index);
            runAngle = glyphAngle;
        },
        &window);
    if (placed.empty())
        return true;
    RECT ink;
    const bool bounded = InkBox(origins, indices, ink);
    if (bounded)
        pDC->BeginInkBounds(ink);
    const bool drawn =
        LxTextDraw::DrawAsText(*pDC, font, placed.data(), int(placed.size()), !analysis.fNoGlyphIndex, runAngle, color);
    if (bounded)
        pDC->EndInkBounds();
    return drawn;
}

QTransform CLxString::GlyphFrame(QPointF at, int glyphAngle)
{
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(glyphAngle / 10.0);
    return t;
}

QTransform CLxString::LogicalToDevice(const LxDC& dc)
{
    const LxPoint wo = dc.GetWindowOrg(), vo = dc.GetViewportOrg();
    double sx = 1, sy = 1;
    if (dc.GetMapMode() == MM_ANISOTROPIC) {
        const LxSize we = dc.GetWindowExt(), ve = dc.GetViewportExt();
        sx = we.cx ? double(ve.cx) / we.cx : 1.0;
        sy = we.cy ? double(ve.cy) / we.cy : 1.0;
    }
    return QTransform(sx, 0, 0, sy, vo.x - wo.x * sx, vo.y - wo.y * sy);
}

void CLxString::DrawGlyphs(LxDC* pDC, DWORD drawFlags, COLORREF color, bool antialias) const
{
    const int effect = fontInfo.effect;
    if (effect == LxFontEffect::NoEffect || effect == LxFontEffect::FrameOut) {
        const QSizeF aspect = CorrectPrintAspect(*pDC, drawFlags, angle + (vertical ? 900 : 0));
        const GlyphWindow window = VisibleWindow(*pDC, 0, aspect);
        if (aspect == QSizeF(1.0, 1.0) && DrawGlyphsAsText(pDC, color, antialias, window))
            return;
        for (const GlyphPiece& piece : GlyphPieces(pDC->DeviceTransform(), aspect, &window)) {
            const int64_t elements = piece.path.elementCount();
            s_filledRowEdgePairs.Add(int64_t(piece.pixels.height()) * elements * elements);
            pDC->FillAlpha(piece.path, color, 255, antialias);
        }
        return;
    }
    const LxFont font(DrawLogFont());
    if (!font.IsValid())
        return;
    const COLORREF back = (drawFlags & LxDraw::MonoMask) ? pDC->GetBkColor() : backColor;
    const bool alongXOnly = (drawFlags & LxDraw::DirectPrint) && !aspectDirection;
    const int unitPx = std::max(1, alongXOnly ? pDC->LPtoDPX(effectUnit)
                                              : std::min(pDC->LPtoDPX(effectUnit), pDC->LPtoDPY(effectUnit)));
    const int sixPx = std::max(1, std::min(pDC->LPtoDPX(6), pDC->LPtoDPY(6)));

    // Glyphs are chosen by the clip box the stripes below are counted from.
    const GlyphWindow window =
        VisibleWindow(*pDC, EffectReach(effect, unitPx, sixPx), CorrectPrintAspect(*pDC, drawFlags, GlyphAngle()));
    const int saved = pDC->SaveDC();
    if (effect == LxFontEffect::Horizontal) {
        // Gaps of 6 units every 18 units across the lines, counted from the clip box's edge.
        const bool acrossY = NormalAngle(angle) % 1800 == 0;
        const int s = std::max(1, acrossY ? pDC->LPtoDPY(6) : pDC->LPtoDPX(6));
        const int period = std::max(s + 1, acrossY ? pDC->LPtoDPY(18) : pDC->LPtoDPX(18));
        LxRect box;
        pDC->GetClipBox(box);
        pDC->LPtoDP(box);
        box.NormalizeRect();
        LxRegion region = LxRegion::Rect(box);
        const int first = acrossY ? box.top : box.left, last = acrossY ? box.bottom : box.right;
        for (int at = first; at < last; at += period) {
            const LxRect gap = acrossY ? LxRect(box.left, at, box.right, at + s) : LxRect(at, box.top, at + s, box.bottom);
            region.Combine(region, LxRegion::Rect(gap), RGN_DIFF);
        }
        pDC->SelectClipRgn(&region, RGN_AND);
    }

    const QTransform toDevice = LogicalToDevice(*pDC);
    const int tolerance = LxGlyphPolygons::FontPixelUnit();
    const UINT format = GGO_NATIVE | (analysis.fNoGlyphIndex ? 0 : GGO_GLYPH_INDEX);
    LxGlyphOutline outline;
    LxGlyphPolygons polygons;
    PlaceGlyphs(
        [&](WORD glyph, QPointF at, int glyphAngle, int) {
            // A glyph whose outline cannot be read (or an empty one) draws nothing.
            if (font.GetGlyphOutline(glyph, format, nullptr, &outline) <= 0)
                return;
            polygons.Clear();
            polygons.Append(outline,
                            QTransform::fromScale(window.aspect.width(), -window.aspect.height()) *
                                GlyphFrame(at, glyphAngle) * toDevice,
                            tolerance);
            DrawEffectPolygons(pDC, polygons, effect, color, back, unitPx, sixPx);
        },
        &window);
    pDC->RestoreDC(saved);
}

void CLxString::DrawEffectPolygons(LxDC* pDC, const LxGlyphPolygons& polygons, int effect, COLORREF color,
                                   COLORREF back, int unitPx, int sixPx)
{
    switch (effect) {
    case LxFontEffect::ShadowLight: {
        const int steps = ShadowLightSteps(unitPx, sixPx);
        for (int k = 0; k <= steps; ++k)
            polygons.Draw(pDC, k, k, 0, color);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    }
    case LxFontEffect::Shadow: {
        const int w = ShadowPen(unitPx, sixPx);
        const int n = ShadowSteps(unitPx, sixPx);
        for (int k = 0; k <= n; ++k)
            polygons.Draw(pDC, k, k, w, color);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    }
    case LxFontEffect::Outline:
        polygons.Draw(pDC, 0, 0, OutlinePen(unitPx, sixPx), color);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    case LxFontEffect::Surround: {
        const int ee = SurroundPen(unitPx, sixPx);
        polygons.Draw(pDC, 0, 0, 2 * ee + 2, color);
        polygons.Draw(pDC, 0, 0, ee, back);
        polygons.Draw(pDC, 0, 0, 0, color);
        break;
    }
    case LxFontEffect::Reversal:
        polygons.Draw(pDC, 0, 0, 0, RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color)));
        break;
    default:
        polygons.Draw(pDC, 0, 0, 0, color);
        break;
    }
}

void CLxString::DrawLines(LxDC* pDC, COLORREF color) const
{
    const int n = GetSize();
    if (n == 0 || (n == 1 && text.at(0).unicode() == kCR))
        return;
    const bool strike = fontInfo.strikeout == 1 || fontInfo.strikeout == 2;
    const bool under = fontInfo.underline == 1 || fontInfo.underline == 2;
    if (!strike && !under)
        return;
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    const int t = std::max(1, int(outlineMetrics->otmsStrikeoutSize));
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    const bool rtl = analysis.fRTL != 0;

    int length = width + CharSpacing() + CharExtraAt(n - 1);
    int u0 = 0;
    if (rtl) {
        length += startExtra;
        u0 -= startExtra;
    }
    if (textAlign & 6)
        u0 -= length / 2;

    pDC->SelectPen(LxPen::Extended(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, t, color));
    auto line = [&](int v) {
        const QPointF a = QPointF(penX, penY) + Turn(u0, v, penAngle);
        const QPointF b = QPointF(penX, penY) + Turn(u0 + length, v, penAngle);
        pDC->MoveTo(qRound(a.x()), qRound(a.y()));
        pDC->LineTo(qRound(b.x()), qRound(b.y()));
    };
    if (strike) {
        const int v = vertical ? -(tm.tmAscent - tm.tmHeight / 2) : -int(outlineMetrics->otmsStrikeoutPosition);
        if (fontInfo.strikeout == 2) {
            line(v - t);
            line(v + t);
        } else {
            line(v);
        }
    }
    if (under) {
        const int v = vertical ? 3 * t - tm.tmAscent : (tm.tmHeight - tm.tmAscent) / 4;
        line(v);
        if (fontInfo.underline == 2)
            line(vertical ? v - 2 * t : v + 2 * t);
    }
}

BOOL CLxString::DrawFrameOut(LxDC* pDC, DWORD drawFlags, BOOL openStart, BOOL openEnd, CLxDoc* document) const
{
    if (!pDC || fontInfo.effect != LxFontEffect::FrameOut)
        return FALSE;
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : fontInfo.textColor;
    const int pen = std::max(6, effectUnit) / 2;
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    const int n = GetSize();
    int length = width + CharSpacing();
    int u0 = 0;
    if (!vertical) {
        if (analysis.fRTL) {
            u0 -= startExtra;
            length += startExtra + (openEnd ? CharExtraAt(n - 1) : 0);
        } else {
            length += CharExtraAt(n - 1);
        }
    }
    if (textAlign & 6)
        u0 -= length / 2;
    const int a = u0 - leftOverhang + pen / 2, b = u0 + length + rightOverhang - pen / 2;
    const int top = -lineAscent + pen / 2, bottom = lineDescent - pen / 2;
    auto at = [&](int u, int v) {
        const QPointF p = QPointF(penX, penY) + Turn(u, v, penAngle);
        return POINT(qRound(p.x()), qRound(p.y()));
    };
    const POINT startTop = at(a, top), endTop = at(b, top), endBottom = at(b, bottom), startBottom = at(a, bottom);
    const int saved = pDC->SaveDC();
    pDC->SelectPen(LxPen(PS_SOLID, pen, color));
    pDC->SelectBrush(LxBrush::Null());
    CDrawDashLine dash(pDC, 0, 0, drawFlags, document);
    if (openStart && openEnd) {
        dash.DrawLine(pDC, startTop, endTop);
        dash.DrawLine(pDC, startBottom, endBottom);
    } else if (openStart) {
        const POINT sides[4] = {startTop, endTop, endBottom, startBottom};
        dash.DrawPolyline(pDC, sides, 4);
    } else if (openEnd) {
        const POINT sides[4] = {endTop, startTop, startBottom, endBottom};
        dash.DrawPolyline(pDC, sides, 4);
    } else {
        const POINT sides[4] = {startTop, endTop, endBottom, startBottom};
        dash.DrawPolygon(pDC, sides, 4);
    }
    pDC->RestoreDC(saved);
    return TRUE;
}

void CLxString::DrawRotatedGlyph(LxDC* pDC, DWORD drawFlags) const
{
    if (!pDC || text.isEmpty())
        return;
    const LxFont upright(MeasureLogFont());
    if (!upright.IsValid())
        return;
    char32_t ch = text.at(0).unicode();
    if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        ch = QChar::surrogateToUcs4(text.at(0), text.at(1));
    GLYPHMETRICS gm{};
    LxGlyphOutline outline;
    if (upright.GetGlyphOutline(UINT(ch), GGO_NATIVE, &gm, &outline) <= 0)
        return;
    TEXTMETRICW tm{};
    upright.GetTextMetrics(&tm);
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : fontInfo.textColor;
    const COLORREF back = (drawFlags & LxDraw::MonoMask) ? pDC->GetBkColor() : backColor;

    // Centred on the run's position: back along the angle by half the black box and its
    // origin, and across by half the ascent over the descent when centred both ways.
    const int a = NormalAngle(angle);
    const QPointF shift(-(gm.gmBlackBoxX / 2.0 + gm.gmptGlyphOrigin.x), textAlign == 6 ? (tm.tmAscent - tm.tmDescent) / 2.0 : 0.0);
    const QPointF at = GlyphFrame(QPointF(penX, penY), a).map(shift);

    // The effect unit follows the glyph's height, at least a pixel and a half.
    const LxSize ext = pDC->GetViewportExt();
    double unit = tm.tmHeight / 30.0;
    if (std::abs(ext.cx) > std::abs(ext.cy) && ext.cy != 0)
        unit = unit * std::abs(ext.cx) / std::abs(ext.cy);
    unit = std::max({unit, 1.0, 1.5 * pDC->DPtoLPX(1000) / 1000.0});
    int b = int(2 * unit / 3);
    if (b < 7)
        b = 6;
    const int unitPx = std::max(1, pDC->LPtoDPX(int(std::lround(unit))));
    const int bPx = std::max(1, pDC->LPtoDPX(b));

    LxGlyphPolygons polygons;
    polygons.Append(outline, QTransform::fromScale(1, -1) * GlyphFrame(at, a) * LogicalToDevice(*pDC),
                    LxGlyphPolygons::FontPixelUnit());
    if (polygons.IsEmpty())
        return;
    switch (fontInfo.effect) {
    case LxFontEffect::ShadowLight:
    case LxFontEffect::Shadow:
        for (int k = 0; k <= bPx; ++k)
            polygons.Draw(pDC, k, k, fontInfo.effect == LxFontEffect::Shadow ? bPx : 0, color);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    case LxFontEffect::Outline:
        polygons.Draw(pDC, 0, 0, bPx, color);
        polygons.Draw(pDC, 0, 0, 0, back);
        break;
    case LxFontEffect::Surround:
        polygons.Draw(pDC, 0, 0, bPx + unitPx, color);
        polygons.Draw(pDC, 0, 0, unitPx, back);
        polygons.Draw(pDC, 0, 0, 0, color);
        break;
    case LxFontEffect::Horizontal:
        DrawStripedGlyph(pDC, polygons, color);
        break;
    default:
        polygons.Draw(pDC, 0, 0, 0, color);
        break;
    }
}

void CLxString::DrawStripedGlyph(LxDC* pDC, const LxGlyphPolygons& polygons, COLORREF color)
{
    // Only stripes s pixels high show the glyph, one every max(s + 1, 18 units) from the top
    // of its box.
    const int s = std::max(1, pDC->LPtoDPY(6));
    const int period = std::max(s + 1, pDC->LPtoDPY(18));
    LxRect box(polygons.Points().front(), polygons.Points().front());
    for (const LxPoint& p : polygons.Points()) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    if (pDC->UsesRasterOps()) {
        // On an image: the pixels under the glyph are kept and every row outside the
        // stripes is put back after the glyph is filled.
        const QRect area = QRect(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1)
                               .intersected(pDC->Image()->rect());
        const QImage under = pDC->Image()->copy(area);
        polygons.Draw(pDC, 0, 0, 0, color);
        for (int row = 0; row < area.height(); ++row)
            if ((area.top() + row - box.top) % period >= s)
                pDC->BitBlt(area.left(), area.top() + row, area.width(), 1, under, 0, row, SRCCOPY);
    } else {
        // Elsewhere the same stripes clip the glyph.
        LxRegion stripes;
        for (int y = box.top; y <= box.bottom; y += period)
            stripes.Combine(stripes, LxRegion::Rect(LxRect(box.left, y, box.right + 1, y + s)), RGN_OR);
        pDC->SelectClipRgn(&stripes, RGN_AND);
        polygons.Draw(pDC, 0, 0, 0, color);
    }
    pDC->RestoreDC(saved);
}
