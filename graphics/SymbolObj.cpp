/*
 * Shows one character of a symbol font stretched to fill its frame at any quarter turn. SymbolFont
 * describes the font, Glyph finds the character in it and MeasureGlyph reports its ink.
 * DrawContent uses them twice, first to measure at the frame's height and then with the corrected
 * size, while FitFrameToGlyph goes the other way and sizes the frame to the glyph. The character
 * code and font name are the state that copying and both serializers carry.
 */
#include "graphics/SymbolObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

// Each record carries its own version word: any stored schema reads.
IMPLEMENT_SERIAL(CSymbolObj, CLxObj, VERSIONABLE_SCHEMA | 1)

namespace {

// The version written and the version from which the extra block is present are separate facts:
// raising the first must leave the second alone, or records of version 120 would be misread.
constexpr WORD kArchiveVersion = 120;
constexpr WORD kFirstVersionWithExtra = 120;
constexpr UINT kStringSymbol = 1174;
constexpr UINT kSymbolCapabilities = 0x29;
constexpr UINT kSymbolPlaceholderBitmap = 566;
constexpr int kPictureKind = 85;
constexpr BYTE kNonAntialiased = 3;
constexpr DWORD kDraftFlag = 0x10000;
constexpr char16_t kDefaultFont[] = u"DI Rovudari 1";

struct Abc {
    int a = 0;
    UINT b = 0;
};

// Gives the ink's offset from the glyph origin and its width. Both are zero for glyph 0 or a
// failed call, so a caller that divides by the width must guard it.
Abc MeasureGlyph(const LxFont& font, WORD glyph)
{
    GLYPHMETRICS gm;
    if (!glyph || font.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm) == GDI_ERROR)
        return {};
    return {gm.gmptGlyphOrigin.x, gm.gmBlackBoxX};
}

bool AcrossFrame(int angle)
{
    return angle % 180 != 0;
}

}  // namespace

CSymbolObj::CSymbolObj() = default;

CSymbolObj::CSymbolObj(const RECT& rect) : CLxObj(rect) {}

void CSymbolObj::CopyFrom(const CSymbolObj& other)
{
    CLxObj::CopyFrom(other);
    m_nCode = other.m_nCode;
    m_strFontName = other.m_strFontName;
}

// A negative height asks GDI for the character height, a positive one for the cell height. The
// name is cut to leave the last element for the terminating null.
LOGFONTW CSymbolObj::SymbolFont(int height) const
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfCharSet = SYMBOL_CHARSET;
    const qsizetype n = std::min<qsizetype>(m_strFontName.size(), LF_FACESIZE - 1);
    for (qsizetype i = 0; i < n; ++i)
        lf.lfFaceName[i] = m_strFontName.at(i).unicode();
    return lf;
}

// Symbol fonts often keep their characters in the private-use range from 0xF000, so a code that
// yields glyph 0 is tried again there: 0x41 becomes 0xF041.
WORD CSymbolObj::Glyph(const LxFont& font) const
{
    const WCHAR code = WCHAR(m_nCode);
    WORD glyph = 0;
    font.GetGlyphIndices(&code, 1, &glyph, 1);
    if (!glyph && code >= 0x20 && code <= 0xFF) {
        const WCHAR mapped = WCHAR(0xF000 + code);
        font.GetGlyphIndices(&mapped, 1, &glyph, 1);
    }
    return glyph;
}

// Keeps the corner where the turned glyph's top-left lies and moves the opposite one, writing
// m_rect directly. At 90 with right 300, top 100, cell height 40 and ink width 25, left becomes
// 260 and bottom 125. The same font goes to out and to the caller.
LOGFONTW CSymbolObj::FitFrameToGlyph(LOGFONTW& out, int size)
{
    out = SymbolFont(-size);
    const LxFont font(out);
    TEXTMETRICW tm;
    font.GetTextMetrics(&tm);
    const Abc abc = MeasureGlyph(font, Glyph(font));
    const int64_t H = tm.tmHeight, B = abc.b;
    RECT& r = m_rect;
    switch (m_nAngle) {
    case 0:
        r.bottom = ClampToLong(r.top + H);
        r.right = ClampToLong(r.left + B);
        break;
    case 90:
        r.left = ClampToLong(r.right - H);
        r.bottom = ClampToLong(r.top + B);
        break;
    case 180:
        r.top = ClampToLong(r.bottom - H);
        r.left = ClampToLong(r.right - B);
        break;
    default:
        r.right = ClampToLong(r.left + H);
        r.top = ClampToLong(r.bottom - B);
        break;
    }
    return out;
}

void CSymbolObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kArchiveVersion << LONG(m_nCode);
        ar.WriteUnicodeString(m_strFontName);
        // The first value is the byte size of the block after it, here one LONG; the two must
        // change together.
        ar << LONG(4) << LONG(0);
        return;
    }
    WORD version;
    LONG code;
    ar >> version >> code;
    const QString font = ar.ReadString();
    if (version >= kFirstVersionWithExtra) {
        LONG extra;
        ar >> extra;
        // The block holds nothing this version uses; a negative size is damage.
        if (extra < 0)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        // The buffer is capped so that a huge stored size can't force a huge allocation; 10000
        // bytes are skipped as 4096, 4096 and 1808.
        std::vector<BYTE> skipped(std::min<size_t>(size_t(extra), 4096));
        for (LONG left = extra; left > 0;) {
            const UINT n = UINT(std::min<LONG>(left, LONG(skipped.size())));
            ar.EnsureRead(skipped.data(), n);
            left -= LONG(n);
        }
    }
    m_nCode = code;
    m_strFontName = font;
}

void CSymbolObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringSymbol);
}

UINT CSymbolObj::GetCapabilities(UINT mask) const
{
    return mask & kSymbolCapabilities;
}

LxObjPtr CSymbolObj::Clone()
{
    auto copy = MakeLxObj<CSymbolObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

bool CSymbolObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (m_bTextSet) {
        DrawPlaceholder(pDC, kSymbolPlaceholderBitmap);
        return true;
    }
    const RECT r = m_rect.Normalized();
    const int64_t W = int64_t(r.right) - r.left, H = int64_t(r.bottom) - r.top;
    const int angle = m_nAngle;
    const bool across = AcrossFrame(angle);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);

    // The font at the frame's height, measured to find how far to stretch it.
    const int h0 = -int(std::min<int64_t>(across ? W : H, INT32_MAX));
    const LxFont first(SymbolFont(h0));
    TEXTMETRICW tm1;
    first.GetTextMetrics(&tm1);
    const WORD glyph1 = Glyph(first);
    const Abc abc1 = MeasureGlyph(first, glyph1);
    const LxSize viewport = pDC->GetViewportExt();
    const int64_t vx = viewport.cx ? viewport.cx : 1, vy = viewport.cy ? viewport.cy : 1;
    const int64_t b = std::max<UINT>(abc1.b, 1);
    const int64_t tmH = tm1.tmHeight ? tm1.tmHeight : 1;
    const int64_t avg = tm1.tmAveCharWidth;
    int64_t height, width;
    if (!across) {
        // Scales the font so that its cell, not its character height, fills the frame: H 200 and
        // tmH 250 turn -200 into -160. The width scales the average character width by frame over
        // ink: W 100, avg 90 and b 150 give 60.
        height = H * h0 / tmH;
        width = (W * avg / b) * vx / vy;
    } else {
        width = H * avg / b;
        height = W * h0 / tmH;
        if (flags & LxDraw::DirectPrint)
            width = vx * width / vy;
        else
            height = vx * height / vy;
    }
    LOGFONTW lf = SymbolFont(int(std::clamp<int64_t>(height, INT32_MIN + 1, INT32_MAX)));
    lf.lfWidth = LONG(std::clamp<int64_t>(width, INT32_MIN + 1, INT32_MAX));
    // Escapement counts tenths of a degree anticlockwise, the object's angle clockwise. Angle 90
    // gives -900, which runAngle below turns back into 900. Adding 360 keeps a negative angle's
    // sum positive.
    lf.lfEscapement = LONG((3600 - 10 * int64_t(angle % 360 + 360)) % 3600);
    if (flags & (LxDraw::NoDecorations | kDraftFlag))
        lf.lfQuality = kNonAntialiased;
    const LxFont font(lf);
    const WORD glyph = Glyph(font);
    const Abc abc2 = MeasureGlyph(font, glyph);
    // Taken from the final font, as stretching changes it. Subtracting it along the reading
    // direction puts the ink, not the cell, on the frame's edge.
    int64_t a = abc2.a;
    if (vx != vy && across && !(flags & LxDraw::DirectPrint))
        a = a * vx / vy;

    int64_t ox, oy;
    switch (angle) {
    case 0:
        ox = r.left - a, oy = r.top;
        break;
    case 90:
        ox = r.right, oy = r.top - a;
        break;
    case 180:
        ox = r.right + a, oy = r.bottom;
        break;
    default:
        ox = r.left, oy = r.bottom + a;
        break;
    }
    const COLORREF colour = (flags & LxDraw::MonoMask) ? pDC->GetTextColor() : GetColor(LxColorKind::Brush);
    if (glyph) {
        // The origin is the cell's top-left; the run is placed by its baseline, one ascent
        // towards the glyph's foot. The run angle counts clockwise where escapement counts
        // the other way.
        const int runAngle = int((3600 - lf.lfEscapement) % 3600);
        TEXTMETRICW tm;
        font.GetTextMetrics(&tm);
        const double theta = qDegreesToRadians(runAngle / 10.0);
        // Steps one ascent at right angles to the run: with an ascent of 160, an unturned glyph's
        // baseline is at oy + 160, and at 90 it is at ox - 160.
        const QPointF baseline(double(ox) - std::sin(theta) * tm.tmAscent, double(oy) + std::cos(theta) * tm.tmAscent);
        const int advance = 0;
        LxGlyphRun run;
        run.glyphs = &glyph;
        run.advances = &advance;
        run.count = 1;
        LxTextDraw::FillRun(*pDC, font, run, baseline, runAngle, colour, lf.lfQuality != kNonAntialiased);
    }
    pDC->SetBkMode(oldMode);
    return true;
}

int CSymbolObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    // Answers 1 even when out is null, so a caller may ask without wanting the rectangle.
    case LxQuery::DisplayRect:
        if (out) {
            RECT square = m_rect.Normalized();
            MakeSquareRect(square);
            *static_cast<RECT*>(out) = square;
        }
        return 1;
    case LxQuery::KeepsOwnPicture:
    case LxQuery::KeepsAspect:
        return 1;
    case LxQuery::ContentKind:
        return kPictureKind;
    case LxQuery::PlaceholderState:
        return m_bTextSet ? 2 : CLxObj::Query(code, param, out);
    case LxQuery::ContentExchangeable: return LxContentExchange::Exchangeable;
    default:
        return CLxObj::Query(code, param, out);
    }
}

void CSymbolObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(QStringLiteral("draw:symbolStyle"), element);
        SetStringAttribute(QStringLiteral("fontName"), m_strFontName, style);
        SetIntAttribute(QStringLiteral("code"), m_nCode, style);
        return;
    }
    const LxXmlElement style = GetChildElement(QStringLiteral("draw:symbolStyle"), element, 0);
    // Loading sets both members: a missing attribute gives the default font or code 0, not the
    // value held before.
    m_strFontName = GetStringAttribute(QStringLiteral("fontName"), style, QString::fromUtf16(kDefaultFont));
    m_nCode = GetIntAttribute(QStringLiteral("code"), style, 0);
}
