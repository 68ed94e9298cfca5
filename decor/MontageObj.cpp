/*
 * Draws a face as a stack of symbol-font glyphs and carries that face through styles, copies and
 * stored forms. DrawContent turns the frame into device pixels and calls DrawPart for the parts
 * from back to front; GetPartBox gives the cell, and two font records follow, one to measure the
 * glyph and one to stretch it into the cell. The shared montage panel supplies the face of a new
 * object and takes it back through the style methods. Archive, old binary and XML forms let the
 * base class handle its own record first, then the face.
 */
#include "decor/MontageObj.h"

#include "decor/EmbedFont.h"
#include "decor/MontagePanel.h"
#include "layout/GeometryHelpers.h"
#include "layout/LxPanelList.h"
#include "layout/drawing/LxGdi.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxFormat.h"
#include "platform/LxMath.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CMontageObj, CLxObj, 1)

namespace {

constexpr UINT kStringMontage = 1165;
constexpr UINT kMontagePlaceholderBitmap = 566;
constexpr UINT kMontageCapabilities = 0x2F;
// The clip precision of fonts embedded in a document.
constexpr BYTE kMontageClipEmbedded = 0x80;
constexpr int kMontageTextSetState = 2;
// Boxes this small or smaller in either direction are left out.
constexpr LONG kMontageSmallestBox = 2;
constexpr int kMontageHairRecentreLimit = 2;
constexpr BYTE kHeadUnderChar = 125;
constexpr BYTE kHeadSunburnChar = 126;
// Ages 1 to 5 add to this code and give 119 to 123.
constexpr BYTE kHeadAgeChar = 118;
// The head's fills sit 63 codes below its outlines: 191 to 244 pair with 128 to 181.
constexpr int kHeadFillOffset = 63;
// Of the other parts only the ears are Filled: their glyphs 241 to 254 have fills at 227 to 240.
constexpr int kPartFillOffset = 14;
constexpr const char16_t* kMontageRaceNames = u"ASIA=1";
constexpr const char16_t* kMontageFeatureNames = u"AVERAGE=0,NARROW,WIDE,CHILD,EYES_CLOSE,EYES_APART";
constexpr const char16_t* kMontageEffectNames[CMontageFace::EffectCount] = {u"effectBright", u"effectSunburn",
                                                                            u"effectAge", u"effectAngle"};

const LxRect& DesignSpace()
{
    static const LxRect space(0, 0, CMontageFace::kDesignSize, CMontageFace::kDesignSize);
    return space;
}

// The glyph of a character byte of a symbol-encoded face; 0 when the face has none.
WORD FacePartGlyph(const LxFont& font, BYTE code)
{
    // Symbol fonts have their bytes mapped into the private range from U+F000, so code 191 is
    // looked up as U+F0BF.
    const WCHAR mapped = WCHAR(0xF000 + code);
    WORD glyph = 0;
    font.GetGlyphIndices(&mapped, 1, &glyph, 1);
    return glyph;
}

// Left bearing, ink width and right bearing of a glyph in pixels; their sum is its advance.
struct MontageAbc {
    int a = 0;
    int b = 0;
    int c = 0;
};

MontageAbc MeasureFacePartGlyph(const LxFont& font, WORD glyph)
{
    GLYPHMETRICS gm;
    if (!glyph || font.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm) == GDI_ERROR)
        return {};
    const int a = gm.gmptGlyphOrigin.x, b = int(gm.gmBlackBoxX);
    return {a, b, gm.gmCellIncX - a - b};
}

// One character at a cell whose top edge has its middle at `origin` (the text alignment
// of centre and top), the run turned by `angle` tenths of a degree clockwise.
void DrawFacePartChar(LxDC& dc, const LxFont& font, BYTE code, QPointF origin, int angle, COLORREF color)
{
    const WORD glyph = FacePartGlyph(font, code);
    if (!glyph)
        return;
    GLYPHMETRICS gm;
    TEXTMETRICW tm;
    if (font.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm) == GDI_ERROR || !font.GetTextMetrics(&tm))
        return;
    const double theta = qDegreesToRadians(angle / 10.0);
    const QPointF along(std::cos(theta), std::sin(theta));
    // y grows downwards on the device, so 90 degrees makes along (0, 1) and down (-1, 0).
    const QPointF down(-along.y(), along.x());
    // Back by half the advance, then down by the ascent: at angle 0 an origin of (100, 50),
    // advance 40 and ascent 30 put the baseline start at (80, 80).
    const QPointF baseline = origin - along * (gm.gmCellIncX / 2.0) + down * double(tm.tmAscent);
    const int advance = 0;
    LxGlyphRun run;
    run.glyphs = &glyph;
    run.advances = &advance;
    run.count = 1;
    LxTextDraw::FillRunAsText(dc, font, run, baseline, angle, color, false);
}

}  // namespace

CMontageObj::CMontageObj()
{
    TakePanelStyle();
}

CMontageObj::CMontageObj(const RECT& rect) : CLxObj(rect)
{
    TakePanelStyle();
}

void CMontageObj::TakePanelStyle()
{
    CLxPanel* panel = GetPanel();
    // The base version is called by name, because this class's own override skips the base style
    // for RequestAll.
    CLxObj::LoadStyleFromPanel(LxAttr::RequestAll, 0, panel);
    if (auto* montage = dynamic_cast<CMontagePanel*>(panel))
        face = montage->face;
}

LOGFONTW CMontageObj::CreateFacePartFont(int fontNumber, int height, int width, int angle)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    // GDI counts escapement counterclockwise in tenths of a degree, while the object turns
    // clockwise: 90 becomes 2700, and 0 stays 0 instead of 3600.
    lf.lfEscapement = angle ? LONG(3600 - 10 * int64_t(angle)) : 0;
    lf.lfOrientation = 0;
    lf.lfWeight = 0;
    lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0;
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = kMontageClipEmbedded;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    const QString name = LxFormat::Sprintf(u"RU Riva D%d", {fontNumber});
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), WCHAR(0));
    std::copy_n(name.utf16(), std::min<qsizetype>(name.size(), LF_FACESIZE - 1), lf.lfFaceName);
    return lf;
}

CMontageObj::PartBox CMontageObj::GetPartBox(int part, const LxRect& deviceFrame) const
{
    PartBox box;
    if (part < 0 || part >= CMontageFace::PartCount)
        return box;
    const RECT& r = face.partRects[part];
    LxPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    RotatePointsAboutCenter(DesignSpace(), corners, 2, m_nAngle);
    // Turning can swap left with right or top with bottom, so the corners are put in order before
    // the mapping.
    LxRect mapped = LxRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y).Normalized();
    MapRectToFrame(deviceFrame, DesignSpace(), mapped);
    mapped.NormalizeRect();
    const LONG w = ClampToLong(int64_t(mapped.right) - mapped.left);
    const LONG h = ClampToLong(int64_t(mapped.bottom) - mapped.top);
    const LONG cx = ClampToLong((int64_t(mapped.left) + mapped.right) / 2);
    const LONG cy = ClampToLong((int64_t(mapped.top) + mapped.bottom) / 2);
    box.clip = mapped;
    // The angle is rounded to a quarter turn: 0 gives case 0, 90 gives 135 / 90 = 1, 270 gives 3.
    // The empty default box makes DrawPart skip the part.
    switch ((int64_t(m_nAngle) + 45) / 90) {
    case 0: box.width = w, box.height = h, box.origin = {cx, mapped.top}; break;
    // After a quarter turn clockwise the text runs down the box and its top faces right, so width
    // and height trade places and the origin is the middle of the right edge.
    case 1: box.width = h, box.height = w, box.origin = {mapped.right, cy}; break;
    case 2: box.width = w, box.height = h, box.origin = {cx, mapped.bottom}; break;
    case 3: box.width = h, box.height = w, box.origin = {mapped.left, cy}; break;
    default: box = PartBox(); break;
    }
    return box;
}

bool CMontageObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (m_bTextSet) {
        DrawPlaceholder(pDC, kMontagePlaceholderBitmap);
        return true;
    }
    const COLORREF faceColor = (flags & LxDraw::MonoMask) ? pDC->GetTextColor() : GetColor(LxColorKind::Pen);
    const LxRect frame = m_rect.Normalized();
    if (frame.IsRectEmpty() || !QueryInt(LxQuery::Usable))
        return true;

    const int saved = pDC->SaveDC();
    LxRect device = frame;
    // The frame must be converted while the old mapping is in force; after the reset below,
    // logical and device units are the same and the glyph arithmetic works in pixels.
    pDC->LPtoDP(device);
    device.NormalizeRect();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    CLxGdi gdi;
    gdi.Select(pDC, this, flags);
    pDC->SetBkMode(TRANSPARENT);
    for (int part : MontagePaintOrder)
        DrawPart(pDC, part, device, faceColor);
    pDC->RestoreDC(saved);
    gdi.Restore(pDC);
    return true;
}

void CMontageObj::DrawPart(LxDC* pDC, int part, const LxRect& deviceFrame, COLORREF faceColor)
{
    const int v = face.partNumbers[part];
    if (v <= 0)
        return;
    const PartBox box = GetPartBox(part, deviceFrame);
    if (box.width <= kMontageSmallestBox || box.height <= kMontageSmallestBox)
        return;
    const MontagePart& row = MontagePartTable[part];
    // Head 30 gives 191 + 30 - 1 = 220. The byte cannot wrap as long as the number is within the
    // table's range.
    const BYTE g = BYTE(row.firstGlyph + v - 1);

    // Measured at the box's height, then stretched so that the glyph's ascent is the box's
    // height and its advance the box's width.
    const LxFont measure(CreateFacePartFont(row.font, box.height, 0, m_nAngle));
    TEXTMETRICW tm;
    if (!measure.FaceFound() || !measure.GetTextMetrics(&tm))
        return;
    const MontageAbc abc = MeasureFacePartGlyph(measure, FacePartGlyph(measure, g));
    // Font height counts the whole cell, of which the ascent is a share: a box 200 high measured
    // as cell 200, ascent 160 asks for 250, whose ascent is 200.
    const int height = MulDiv(box.height, tm.tmHeight, tm.tmAscent);
    const int width = MulDiv(box.width, tm.tmAveCharWidth, abc.a + abc.b + abc.c);
    // lfWidth 0 would bring back the natural proportions, so a result that rounds to 0 ends the
    // part here.
    if (height <= 0 || width <= 0)
        return;
    const LxFont font(CreateFacePartFont(row.font, height, width, m_nAngle));

    QPointF origin(box.origin.x, box.origin.y);
    if (row.flags & MontagePartFlag::Recentred) {
        // The bearings are measured again on the stretched font, as the shift is in final pixels.
        // With a 4 and c 10, d is 3 and both sides end up at 7.
        const MontageAbc drawn = MeasureFacePartGlyph(font, FacePartGlyph(font, g));
        const int d = (drawn.c - drawn.a) / 2;
        if (part != CMontageFace::Hair || std::abs(d) <= kMontageHairRecentreLimit) {
            if (m_nAngle % 180 < 45)
                origin.rx() += d;
            else
                origin.ry() -= d;
        }
    }
    // Hair, Bangs, Eyeblows and Wmb keep the context's text colour; the other parts take
    // faceColor.
    const COLORREF textColor = (row.flags & MontagePartFlag::KeepsTextColor) ? pDC->GetTextColor() : faceColor;
    const int angle = int((int64_t(m_nAngle) % 360 + 360) % 360 * 10);
    const int clip = pDC->SaveDC();
    // Each part is clipped to its own rectangle; the RestoreDC at the end lifts the clip, so it
    // does not narrow the next part.
    pDC->IntersectClipRect(box.clip);
    if (row.flags & MontagePartFlag::Filled) {
        const COLORREF back = pDC->GetBkColor();
        const bool head = part == CMontageFace::Head;
        if (head) {
            // The head's layers go down in order: under glyph, sunburn, fill, age, then the part
            // itself. The fill is in the background colour and would cover age marks drawn before
            // it.
            DrawFacePartChar(*pDC, font, kHeadUnderChar, origin, angle, back);
            if (face.effects[CMontageFace::EffectSunburn])
                DrawFacePartChar(*pDC, font, kHeadSunburnChar, origin, angle, faceColor);
        }
        DrawFacePartChar(*pDC, font, BYTE(g - (head ? kHeadFillOffset : kPartFillOffset)), origin, angle, back);
        if (head && face.effects[CMontageFace::EffectAge])
            DrawFacePartChar(*pDC, font, BYTE(kHeadAgeChar + face.effects[CMontageFace::EffectAge]), origin, angle,
                             textColor);
    }
    DrawFacePartChar(*pDC, font, g, origin, angle, textColor);
    pDC->RestoreDC(clip);
}

// ---- Style and panel ----------------------------------------------------------------------------

void CMontageObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringMontage);
}

CLxPanel* CMontageObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CMontagePanel>();
}

UINT CMontageObj::GetCapabilities(UINT mask) const
{
    return mask & kMontageCapabilities;
}

int CMontageObj::CopyStyle(const CLxObj* source, UINT mask)
{
    // -1 asks for everything and has its top bit set, so it is tested apart; other masks with that
    // bit skip the base style.
    if (mask == UINT(-1) || int(mask) >= 0)
        CLxObj::CopyStyle(source, mask);
    // The face is copied whatever the mask; a source of another class leaves it alone.
    if (const auto* other = dynamic_cast<const CMontageObj*>(source))
        face = other->face;
    return 1;
}

int CMontageObj::LoadStyleFromPanel(UINT mask, int selector, CLxPanel* panel)
{
    int result = 1;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::LoadStyleFromPanel(mask, selector, panel);
    // The face moves with whole-style requests; a request for single attributes leaves it.
    if (mask == UINT(-1) || mask == LxAttr::RequestAll) {
        if (auto* montage = dynamic_cast<CMontagePanel*>(panel ? panel : GetPanel()))
            face = montage->face;
    }
    return result;
}

int CMontageObj::StoreStyleToPanel(UINT mask, int selector, CLxPanel* panel)
{
    int result = 1;
    if (mask != LxAttr::RequestAll)
        result = CLxObj::StoreStyleToPanel(mask, selector, panel);
    if (mask == UINT(-1) || mask == LxAttr::RequestAll) {
        if (auto* montage = dynamic_cast<CMontagePanel*>(panel ? panel : GetPanel()))
            montage->face = face;
    }
    return result;
}

LxObjPtr CMontageObj::Clone()
{
    // The constructor first takes the panel's face; CopyStyle with -1 then replaces it with this
    // object's.
    auto copy = MakeLxObj<CMontageObj>(m_rect);
    copy->CopyFrom(*this);
    copy->CopyStyle(this, UINT(-1));
    return copy;
}

int CMontageObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    // The first font stands for all four here. InstallFaceFonts adds them in turn, so a later one
    // may still be absent; DrawPart checks FaceFound for that.
    case LxQuery::Usable: return FaceFonts()[0].m_strPath.isEmpty() ? 0 : 1;
    case LxQuery::DisplayRect:
        if (out) {
            RECT square = m_rect.Normalized();
            MakeSquareRect(square);
            *static_cast<RECT*>(out) = square;
        }
        return 1;
    case LxQuery::ContentKind: return LxContentKind::Image;
    case LxQuery::PlaceholderState: return m_bTextSet ? kMontageTextSetState : CLxObj::Query(code, param, out);
    case LxQuery::KeepsAspect: return 1;
    case LxQuery::ContentExchangeable: return LxContentExchange::Exchangeable;
    default: return CLxObj::Query(code, param, out);
    }
}

// ---- Stored forms -------------------------------------------------------------------------------

void CMontageObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    face.Serialize(ar);
}

int CMontageObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    BYTE record[24];
    const int base = ReadLegacyRecord(file, header, record);
    if (base <= 0)
        return 0;
    const int read = face.ImportLegacy(file, version);
    // A failure in either record gives 0; otherwise the result is base plus the face's 140 bytes.
    return read ? base + read : 0;
}

void CMontageObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (loading) {
        XmlLoadFace(package, element);
        return;
    }
    if (!package)
        return;
    const QString races = QString::fromUtf16(kMontageRaceNames), features = QString::fromUtf16(kMontageFeatureNames);
    LxXmlElement style = package->CreateElement(QStringLiteral("image:faceStyle"), element);
    SetEnumAttribute(QStringLiteral("race"), CMontageFace::kRaceAsia, style, races);
    SetEnumAttribute(QStringLiteral("feature"), face.feature, style, features);
    for (int i = 0; i < CMontageFace::EffectCount; ++i)
        SetIntAttribute(QString::fromUtf16(kMontageEffectNames[i]), face.effects[i], style);
    // A part's element is named after the table: Hair becomes image:faceHair, and XmlLoadFace
    // builds the same name.
    for (int part = 0; part < CMontageFace::PartCount; ++part) {
        LxXmlElement e = package->CreateElement(
            QStringLiteral("image:face") + QString::fromUtf16(MontagePartTable[part].xmlName), element);
        const RECT& r = face.partRects[part];
        SetStringAttribute(QStringLiteral("rect"),
                           LxFormat::Sprintf(u"%s %s %s %s", {FormatLength(r.left), FormatLength(r.top),
                                                              FormatLength(r.right), FormatLength(r.bottom)}),
                           e);
        SetIntAttribute(QStringLiteral("value"), face.partNumbers[part], e);
    }
}

void CMontageObj::XmlLoadFace(CLayoutPackage*, LxXmlElement element)
{
    CMontageFace f = face;
    const LxXmlElement style = GetChildElement(QStringLiteral("image:faceStyle"), element, 0);
    f.race = GetEnumAttribute(QStringLiteral("race"), style, QString::fromUtf16(kMontageRaceNames), 1);
    f.feature =
        std::clamp(GetEnumAttribute(QStringLiteral("feature"), style, QString::fromUtf16(kMontageFeatureNames), 0), 0,
                   CMontageFace::FeatureCount - 1);
    for (int i = 0; i < CMontageFace::EffectCount; ++i)
        f.effects[i] = std::clamp(GetIntAttribute(QString::fromUtf16(kMontageEffectNames[i]), style, 0), 0,
                                  CMontageFace::kEffectHighest[i]);
    RECT defaults[CMontageFace::PartCount];
    // The present rectangles stand in first, so they remain the fallback if DefaultRects finds no
    // full string. The feature must be read and held before this.
    std::copy(std::begin(f.partRects), std::end(f.partRects), defaults);
    CMontageFace::DefaultRects(f.feature, defaults);
    for (int part = 0; part < CMontageFace::PartCount; ++part) {
        const LxXmlElement e = GetChildElement(
            QStringLiteral("image:face") + QString::fromUtf16(MontagePartTable[part].xmlName), element, 0);
        const QStringList edges =
            GetStringAttribute(QStringLiteral("rect"), e, QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (edges.size() == 4) {
            int64_t l = ParseLength(edges[0]), t = ParseLength(edges[1]), r = ParseLength(edges[2]),
                    b = ParseLength(edges[3]);
            // Moved back into the design space, not resized.
            const int64_t size = CMontageFace::kDesignSize;
            // Left -20 and right 80 shift by 20 to 0 and 100; left 330 and right 430 shift by -30
            // to 300 and 400. A negative left is handled before a right edge past 400.
            const int64_t dx = l < 0 ? -l : (r > size ? size - r : 0);
            const int64_t dy = t < 0 ? -t : (b > size ? size - b : 0);
            l += dx, r += dx, t += dy, b += dy;
            f.partRects[part] = RECT(ClampToLong(l), ClampToLong(t), ClampToLong(r), ClampToLong(b));
        } else {
            f.partRects[part] = defaults[part];
        }
        // A missing value reads as 0, which HoldPartNumber raises to 1 for the head and leaves as
        // an absent part elsewhere.
        f.partNumbers[part] = CMontageFace::HoldPartNumber(part, GetIntAttribute(QStringLiteral("value"), e, 0));
    }
    face = f;
}
