#include "text/LxString.h"

#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QPainterPath>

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
    DrawGlyphs(pDC, color, antialias);
    pDC->RestoreDC(saved);
    saved = pDC->SaveDC();
    DrawLines(pDC, color);
    pDC->RestoreDC(saved);
}

void CLxString::DrawGlyphs(LxDC* pDC, COLORREF color, bool antialias) const
{
    const int n = GetSize();
    int count = int(std::min(glyphs.size(), advances.size()));
    if (n == 0 || count == 0)
        return;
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
        return;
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

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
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
    if (!path.isEmpty())
        pDC->FillAlpha(path, color, 255, antialias);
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
