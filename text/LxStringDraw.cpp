#include "text/LxString.h"

#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxPen.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

namespace {

// Draw flag that asks for unsmoothed glyphs besides printing.
constexpr DWORD kNoAntialias = 0x10000;
// Draw flag an embedded object's run drops before the object draws itself.
constexpr DWORD kEmbeddedRunFlag = 0x200000;

int NormalAngle(int angle) { return ((angle % 3600) + 3600) % 3600; }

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

QPainterPath CLxString::GlyphPath() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int n = GetSize();
    int count = int(std::min(glyphs.size(), advances.size()));
    if (n == 0 || count == 0)
        return path;
    // A final CR is never drawn.
    if (text.back().unicode() == kCR)
        --count;
    const bool doubleByteVertical = vertical && IsMultiByteFont();
    LOGFONTW lf = MeasureLogFont();
    if (doubleByteVertical && !plainVerticalFace && lf.lfFaceName[0] != u'@') {
        // The vertical-writing face stands the double-byte characters upright.
        WCHAR face[LF_FACESIZE];
        face[0] = u'@';
        int k = 0;
        for (; k < LF_FACESIZE - 2 && lf.lfFaceName[k]; ++k)
            face[k + 1] = lf.lfFaceName[k];
        face[k + 1] = 0;
        std::copy(face, face + LF_FACESIZE, lf.lfFaceName);
    }
    const LxFont font(lf);
    if (!font.IsValid())
        return path;
    const TEXTMETRICW& tm = outlineMetrics.otmTextMetrics;
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    // Upright single-byte glyphs of vertical writing keep the run's angle and stand centred
    // on the column; the others turn with the pen.
    const bool centred = vertical && !IsMultiByteFont();
    const int glyphAngle = centred ? NormalAngle(angle) : penAngle;

    QPointF start(penX, penY);
    if (textAlign == 30)
        start -= Turn((width + leftOverhang + rightOverhang) / 2.0 + leftOverhang, 0, penAngle);
    if (doubleByteVertical)
        start += Turn(0, tm.tmAscent - tm.tmHeight / 2, penAngle);

    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        const WORD glyph = glyphs[size_t(i)];
        if (glyph != 0) {
            const GOFFSET off = i < int(glyphOffsets.size()) ? glyphOffsets[size_t(i)] : GOFFSET();
            QPointF at = start + QPointF(x, y) + Turn(off.du, -off.dv, penAngle);
            if (centred)
                at -= Turn(advances[size_t(i)] / 2.0, 0, glyphAngle);
            const int zero = 0;
            LxGlyphRun one;
            one.glyphs = &glyph;
            one.advances = &zero;
            one.count = 1;
            one.glyphIndices = !analysis.fNoGlyphIndex;
            path.addPath(LxTextDraw::RunPath(font, one, at, glyphAngle));
        }
        AdvancePen(&x, &y, &tm, i, penAngle);
    }
    return path;
}

void CLxString::DrawGlyphs(LxDC* pDC, DWORD drawFlags, COLORREF color, bool antialias) const
{
    const QPainterPath glyphPath = GlyphPath();
    if (glyphPath.isEmpty())
        return;
    const int effect = fontInfo.effect;
    if (effect == LxFontEffect::NoEffect || effect == LxFontEffect::FrameOut) {
        pDC->FillAlpha(glyphPath, color, 255, antialias);
        return;
    }
    const COLORREF back = (drawFlags & LxDraw::MonoMask) ? pDC->GetBkColor() : backColor;
    // Device pixels in layout units, per axis; strokes and shadow steps are counted in pixels.
    const double pxX = 1000.0 / std::max(1, pDC->LPtoDPX(1000)), pxY = 1000.0 / std::max(1, pDC->LPtoDPY(1000));
    const double px = std::min(pxX, pxY);
    const int unitPx = std::max(1, pDC->LPtoDPX(effectUnit));
    const int sixPx = std::max(1, std::min(pDC->LPtoDPX(6), pDC->LPtoDPY(6)));
    auto even = [](int w) { return std::max(2, w + (w & 1)); };
    auto fill = [&](const QPainterPath& p, COLORREF c) { pDC->FillAlpha(p, c, 255, antialias); };
    auto stroked = [&](const QPainterPath& p, int widthPx) {
        QPainterPathStroker stroker;
        stroker.setWidth(widthPx * px);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        QPainterPath outline = stroker.createStroke(p);
        outline.setFillRule(Qt::WindingFill);
        return outline;
    };
    auto shifted = [&](int step) { return glyphPath.translated(step * pxX, step * pxY); };
    const int spread = unitPx <= 2 ? unitPx : std::max(sixPx, MulDiv(unitPx, 2, 3));
    switch (effect) {
    case LxFontEffect::ShadowLight: {
        const int steps = unitPx <= 2 ? unitPx + 1 : std::max(sixPx, MulDiv(unitPx, 2, 3) + 1);
        for (int k = 0; k <= steps; ++k)
            fill(shifted(k), color);
        fill(glyphPath, back);
        break;
    }
    case LxFontEffect::Shadow: {
        const int w = even(std::max(sixPx, MulDiv(unitPx, 2, 3)));
        for (int k = 0; k <= spread; ++k) {
            const QPainterPath copy = shifted(k);
            fill(stroked(copy, w), color);
            fill(copy, color);
        }
        fill(glyphPath, back);
        break;
    }
    case LxFontEffect::Outline:
        fill(stroked(glyphPath, even(std::max(sixPx, unitPx))), color);
        fill(glyphPath, color);
        fill(glyphPath, back);
        break;
    case LxFontEffect::Surround: {
        const int e = std::max(sixPx, unitPx);
        const int ee = e + (e & 1);
        fill(stroked(glyphPath, 2 * ee + 2), color);
        fill(stroked(glyphPath, ee), back);
        fill(glyphPath, color);
        break;
    }
    case LxFontEffect::Reversal:
        fill(glyphPath, RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color)));
        break;
    case LxFontEffect::Horizontal: {
        // Gaps of 6 units every 18 units across the lines cut through the letters.
        const QRectF box = glyphPath.boundingRect();
        const bool acrossY = NormalAngle(angle) % 1800 == 0;
        const double s = std::max(1, acrossY ? pDC->LPtoDPY(6) : pDC->LPtoDPX(6)) * (acrossY ? pxY : pxX);
        const double period = std::max(s + (acrossY ? pxY : pxX), 18.0);
        LxRect clip;
        pDC->GetClipBox(clip);
        QPainterPath stripes;
        if (acrossY) {
            for (double y = clip.top; y < box.bottom(); y += period)
                if (y + s > box.top())
                    stripes.addRect(QRectF(box.left(), y, box.width(), s));
        } else {
            for (double x = clip.left; x < box.right(); x += period)
                if (x + s > box.left())
                    stripes.addRect(QRectF(x, box.top(), s, box.height()));
        }
        fill(glyphPath.subtracted(stripes), color);
        break;
    }
    default:
        fill(glyphPath, color);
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
    const TEXTMETRICW& tm = outlineMetrics.otmTextMetrics;
    const int t = std::max(1, int(outlineMetrics.otmsStrikeoutSize));
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    const bool rtl = analysis.fRTL != 0;

    int length = width + charSpace * (IsVerticalSingleByte() ? tm.tmHeight : tm.tmAveCharWidth) / 100 + CharExtraAt(n - 1);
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
        const int v = vertical ? -(tm.tmAscent - tm.tmHeight / 2) : -int(outlineMetrics.otmsStrikeoutPosition);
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

BOOL CLxString::DrawFrameOut(LxDC* pDC, DWORD drawFlags, BOOL openStart, BOOL openEnd) const
{
    if (!pDC || fontInfo.effect != LxFontEffect::FrameOut)
        return FALSE;
    const TEXTMETRICW& tm = outlineMetrics.otmTextMetrics;
    const COLORREF color = (drawFlags & LxDraw::MonoMask) ? pDC->GetTextColor() : fontInfo.textColor;
    const int pen = std::max(6, effectUnit) / 2;
    const int penAngle = NormalAngle(angle + (vertical ? 900 : 0));
    const int n = GetSize();
    int length = width + charSpace * (IsVerticalSingleByte() ? tm.tmHeight : tm.tmAveCharWidth) / 100;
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
    const int saved = pDC->SaveDC();
    pDC->SelectPen(LxPen(PS_SOLID, pen, color));
    auto line = [&](int u1, int v1, int u2, int v2) {
        const QPointF p = QPointF(penX, penY) + Turn(u1, v1, penAngle);
        const QPointF q = QPointF(penX, penY) + Turn(u2, v2, penAngle);
        pDC->MoveTo(qRound(p.x()), qRound(p.y()));
        pDC->LineTo(qRound(q.x()), qRound(q.y()));
    };
    line(a, top, b, top);
    line(a, bottom, b, bottom);
    if (!openStart)
        line(a, top, a, bottom);
    if (!openEnd)
        line(b, top, b, bottom);
    pDC->RestoreDC(saved);
    return TRUE;
}
