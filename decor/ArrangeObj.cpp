/*
 * Draws a text object whose letters run along guide shapes it owns, inside one frame. Text arrives
 * through SetText, the art-text constructor or a copy; outside a copy, ShapeText then runs on it,
 * and DrawContent draws letters only once there are glyphs. The guides' places are kept relative
 * to the frame, so a new frame or angle ends in PlaceGuides, while a plain move shifts guides and
 * frame alike. Style flows one way: DrawContent copies the object's own style onto the guides
 * before each drawing. CJK text forces a multi-byte font, which is checked when text is set, when
 * a font is set and again on drawing.
 */
#include "decor/ArrangeObj.h"

#include "decor/ArrangeTxtStatus.h"
#include "decor/ArtObj.h"
#include "layout/LxReturnAddress.h"
#include "layout/LxDoc.h"
#include "layout/drawing/DecorationDrawing.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"
#include "text/TextStatus.h"

#include <QCursor>

#include <algorithm>

// Any stored schema reads: the record carries its own schema word.
IMPLEMENT_SERIAL(CArrangeObj, CFontObj, VERSIONABLE_SCHEMA | 2)

namespace {

constexpr UINT kArrangeCapabilities = 0x313F;
constexpr int kMergeKinds = 0x40AFF;
constexpr UINT kParagraphGroup = 0x200;
// Art-text orientations 0-5 as arranged-text orientations.
constexpr int kArtOrientToOrient[6] = {0, 2, 3, 4, 5, 1};

// Tests one UTF-16 unit, not a whole character: the second range stops at 0xD7FF, just before the
// surrogates. For example 0x3042 counts through the first range, and 0x0041 through none.
bool IsCJK(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The first integer of the value the style operations pass for the paragraph group.
bool ArrangeStyleValue(CLxPanel* value, int& out)
{
    // The parameter's type is nominal: what arrives is the address of a CObject, whose run-time
    // class tells which status it is. An object of another class leaves `out` untouched.
    const auto* object = reinterpret_cast<const CObject*>(value);
    if (!object)
        return false;
    if (object->IsKindOf(RUNTIME_CLASS(CArrangeTxtStatus))) {
        out = static_cast<const CArrangeTxtStatus*>(object)->values[0];
        return true;
    }
    if (object->IsKindOf(RUNTIME_CLASS(CTextStatus))) {
        out = static_cast<const CTextStatus*>(object)->value;
        return true;
    }
    return false;
}

}  // namespace

CArrangeObj::CArrangeObj()
{
    ResetArrange();
}

CArrangeObj::CArrangeObj(const RECT& rect) : CFontObj(rect)
{
    ResetArrange();
}

// Turns another object, usually art text, into arranged text. A null source gives an empty frame
// with the defaults of ResetArrange.
CArrangeObj::CArrangeObj(CLxObj* artText) : CFontObj(artText ? artText->m_rect : RECT())
{
    ResetArrange();
    if (!artText)
        return;
    // Kept before the source's font overwrites fontInfo and put back below, so the new object
    // takes the source's face but not its size.
    const int panelSize = fontInfo.size;
    CLxObj::CopyFrom(*artText);
    if (const auto* source = dynamic_cast<const CFontObj*>(artText)) {
        singleByteFont = source->singleByteFont;
        multiByteFont = source->multiByteFont;
        complexFont = source->complexFont;
        fontInfo = source->fontInfo;
        mergeFieldFlag = source->mergeFieldFlag;
        // Runs while `text` is not yet filled from the source, so the CJK test in SetFontInfo has
        // nothing to refuse the font for.
        SetFontInfo(source->fontInfo);
    }
    // The source's fill colour becomes the letters' colour. The pen, brush and fill that
    // CLxObj::CopyFrom brought along are then switched off again, because here they would apply to
    // the guides.
    fontInfo.textColor = m_brush.lbColor;
    fontInfo.SetSize(panelSize);
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_nFillKind = 0;
    artText->GetText(text);
    if (const auto* art = dynamic_cast<const CArtObj*>(artText)) {
        category = art->shape;
        const int o = art->orientation;
        // The range test comes before the table is read; an orientation outside it becomes 0.
        // Orientation 5, for instance, becomes 1.
        orient = o >= 0 && o < kOrientCount ? kArtOrientToOrient[o] : 0;
        reverse = art->reverseOrder;
    }
    alignment = CENTER;
    verticalAlignment = BOTTOM;
    if (category == CIRCLE) {
        // Equal ends are meaningful on a circle only: DrawContent still draws the text there, but
        // skips it for other categories.
        beginOfRange = 180;
        endOfRange = 180;
    } else {
        beginOfRange = 0;
        endOfRange = 100;
    }
    // Cuts the angle back to a whole quarter turn without rounding to the nearest: 137 gives 1 x
    // 90 = 90, and 89 gives 0.
    m_nAngle = m_nAngle % 360 / 90 * 90;
    // Shaped now, so that fitting the frame to the guides counts the glyphs.
    ShapeText();
}

CArrangeObj::~CArrangeObj() = default;

// The state shared by every constructor. It leaves the text and the glyph arrays alone.
void CArrangeObj::ResetArrange()
{
    baseGuide.reset();
    subGuide.reset();
    centerGuide.reset();
    baseRect = RECT();
    subRect = RECT();
    centerRect = RECT();
    category = LINE;
    orient = 0;
    reverse = 0;
    charWidth = 100;
    charGap = 0;
    offsetFromBaseline = 0;
    beginOfRange = 0;
    endOfRange = 100;
    alignment = CENTER;
    verticalAlignment = BOTTOM;
    glyphIndexFlag = 0;
    mergeFieldFlag = 0;
    glyphHeight = 0;
    guideDistance = 0;
    m_nLock = 0;
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_nFillKind = 0;
}

// Copies everything but the guides, which Clone duplicates itself. The four shaping arrays are
// appended to, so the target must start with empty ones, as the fresh object in Clone does.
void CArrangeObj::CopyFrom(const CArrangeObj& source)
{
    CLxObj::CopyFrom(source);
    CFontObj::CopyStyle(&source, 0xFFFFFFFFu);
    mergeFieldFlag = source.mergeFieldFlag;
    glyphs.insert(glyphs.end(), source.glyphs.begin(), source.glyphs.end());
    clusterMap.insert(clusterMap.end(), source.clusterMap.begin(), source.clusterMap.end());
    advances.insert(advances.end(), source.advances.begin(), source.advances.end());
    glyphOffsets.insert(glyphOffsets.end(), source.glyphOffsets.begin(), source.glyphOffsets.end());
    glyphIndexFlag = source.glyphIndexFlag;
    alignment = source.alignment;
    verticalAlignment = source.verticalAlignment;
    beginOfRange = source.beginOfRange;
    endOfRange = source.endOfRange;
    charGap = source.charGap;
    charWidth = source.charWidth;
    baseRect = source.baseRect;
    subRect = source.subRect;
    category = source.category;
    orient = source.orient;
    offsetFromBaseline = source.offsetFromBaseline;
    reverse = source.reverse;
    text = source.text;
}

LxObjPtr CArrangeObj::Clone()
{
    auto copy = MakeLxObj<CArrangeObj>();
    // Each guide is cloned, not shared, so moving or rotating the copy cannot disturb this
    // object's guides.
    if (baseGuide)
        copy->baseGuide = baseGuide->Clone();
    if (subGuide)
        copy->subGuide = subGuide->Clone();
    if (centerGuide)
        copy->centerGuide = centerGuide->Clone();
    copy->CopyFrom(*this);
    return copy;
}

// ---- Contract --------------------------------------------------------------------------------

void CArrangeObj::DrawHandles(LxDC* pDC, int mode)
{
    if (mode != kGuideMode) {
        CLxObj::DrawHandles(pDC, mode);
        return;
    }
    if (!pDC)
        return;
    const int count = GetHandleCount(mode);
    // Handle numbers start at 1, so the count itself is the last valid number.
    for (int handle = 1; handle <= count; ++handle)
        DrawHandleImage(GetHandlePoint(handle, mode), pDC, LxHandleImage::BeyondEighth);
}

BOOL CArrangeObj::Intersects(const RECT& rect) const
{
    return CLxObj::Intersects(rect);
}

void CArrangeObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(CnStr::ArrangeText);
    // The resource may hold two parts split by a line feed, and the name is the second: "a\nb"
    // gives "b". Without a line feed the whole string is used.
    const qsizetype feed = name.indexOf(QLatin1Char('\n'));
    if (feed >= 0)
        name = name.mid(feed + 1);
}

UINT CArrangeObj::GetCapabilities(UINT mask) const
{
    return mask & kArrangeCapabilities;
}

int CArrangeObj::LoadStyleFromPanel(UINT mask, int selector, CLxPanel* panel)
{
    // A font change that CFontObj refuses ends the call with 0, before anything is shaped again.
    if ((mask & kFontStyleGroup) && !CFontObj::LoadStyleFromPanel(mask, selector, panel))
        return 0;
    int value = 0;
    // The group is compared for equality, so a mask that mixes it with other bits leaves the gap
    // alone. The order of the tests matters too: the panel is read as a CObject only once the mask
    // and selector have matched.
    if (mask == kParagraphGroup && (selector & 8) && ArrangeStyleValue(panel, value))
        charGap = value;
    if ((mask & kFontStyleGroup) && (selector & 5))
        ShapeText();
    return 1;
}

void CArrangeObj::SetDocument(CLxDoc* document)
{
    CLxObj::SetDocument(document);
    for (CLxObj* guide : {baseGuide.get(), subGuide.get(), centerGuide.get()}) {
        if (guide)
            guide->SetDocument(document);
    }
}

void CArrangeObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    // The guides' places for a frame the object does not have yet.
    const RECT frame = m_rect;
    // Swapped in so that the guide rectangles are mapped against the trial frame. The real frame
    // must be put back on every way out, so an early return may not be added between here and the
    // end.
    m_rect = rect;
    RECT r;
    if (baseGuide) {
        MapGuideRect(r, baseRect, PercentToLayout);
        baseGuide->DrawShape(pDC, r);
    }
    if (subGuide) {
        MapGuideRect(r, subRect, PercentToLayout);
        subGuide->DrawShape(pDC, r);
    }
    m_rect = frame;
}

BOOL CArrangeObj::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    if (baseGuide)
        baseGuide->Offset(dx, dy);
    if (subGuide)
        subGuide->Offset(dx, dy);
    // The stored guide rectangles need no change, since the guides and the frame move by the same
    // distance.
    m_rect.OffsetRect(dx, dy);
    return TRUE;
}

BOOL CArrangeObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    PlaceGuides();
    return TRUE;
}

BOOL CArrangeObj::Rotate(int angle)
{
    // The parameter is the new angle itself, not a turn to add to the current one.
    if (angle == m_nAngle)
        return FALSE;
    CLxObj::Rotate(angle);
    if (baseGuide)
        baseGuide->Rotate(angle);
    if (subGuide)
        subGuide->Rotate(angle);
    PlaceGuides();
    return TRUE;
}

int CArrangeObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    // Bit 1 of the link status withdraws both content replacement and the merge kinds.
    case LxQuery::AutoContentReplaceable: return (m_nLinkStatus & 1) ? 0 : 1;
    case LxQuery::MergeKinds: return (m_nLinkStatus & 1) ? 0 : kMergeKinds;
    case LxQuery::KeepsOwnPicture: return 0;
    case LxQuery::PointOnEditablePart:
    case LxQuery::Code34:
    case LxQuery::CableLabelPart: return 1;
    case LxQuery::ContentKind: return LxContentKind::Barcode;
    case LxQuery::Supported:
        // Without a base guide there is no older platform to refuse on.
        return baseGuide ? baseGuide->Query(code, param, out) : 1;
    default: return CFontObj::Query(code, param, out);
    }
}

void CArrangeObj::GetText(QString& out) const
{
    out = text;
}

bool CArrangeObj::HasCJKText() const
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return IsCJK(c.unicode()); });
}

void CArrangeObj::SetText(const QString& newText, int)
{
    if (m_nLock & LxLock::User)
        return;
    // Clearing the flag here means a marked object skips the guide creation further down. The mark
    // itself stays as long as a merge field is attached.
    if (m_byMark) {
        mergeFieldFlag = 0;
        if (!m_pMergeField)
            m_byMark = 0;
    }
    glyphs.clear();
    QString flat = newText;
    // Two-character line ends go first, so that "a\r\nb" becomes "a b" with one space; replacing
    // single characters first would leave two.
    flat.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text = flat;
    // Has to follow the assignment to `text`, which HasCJKText reads.
    if (fontInfo.GetMultiByteCharsetKind() == 0 && HasCJKText())
        UseMultiByteFont();
    ShapeText();
    // Set by SetMergeField and used once: the first text after it creates the guides if there are
    // none.
    if (mergeFieldFlag) {
        if (!baseGuide)
            CreateGuides();
        mergeFieldFlag = 0;
    }
    if ((m_nLinkStatus & 2) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
}

int CArrangeObj::ImportData(const QMimeData* data, UINT, int)
{
    // Only a null `data` has an effect, putting in the click-to-enter text.
    if (!data)
        SetText(GetClickToEnterText(), 0);
    return 0;
}

int CArrangeObj::SetMergeField(LxMergeField* field, UINT)
{
    m_pMergeField = field;
    mergeFieldFlag = 1;
    return 1;
}

BOOL CArrangeObj::InsertUserInfo()
{
    return InsertReturnAddress(*this);
}

void CArrangeObj::SetRightToLeft(BOOL rightToLeft)
{
    ShapeText();
    // The mirrored alignment goes with selector 1, which the style operation does not act on.
    CArrangeTxtStatus status;
    status.values[0] = alignment;
    if (rightToLeft && alignment == LEFT)
        status.values[0] = RIGHT;
    else if (!rightToLeft && alignment == RIGHT)
        status.values[0] = LEFT;
    // Cast to CObject first, because ArrangeStyleValue reads such a pointer back as a CObject and
    // needs exactly that address.
    LoadStyleFromPanel(kParagraphGroup, 1, reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&status)));
    Invalidate(nullptr);
}

void CArrangeObj::GetTextOrigin(POINT& out)
{
    const RECT bounds = GetRangeBounds();
    out = POINT(bounds.left, bounds.top);
}

COLORREF CArrangeObj::SetFontInfo(const CLxFontInfo& record)
{
    // A font without a multi-byte charset is refused while the text holds CJK characters. The
    // caller then gets the colour of the font that stays in force.
    if (HasCJKText() && record.GetMultiByteCharsetKind() == 0)
        return fontInfo.textColor;
    fontInfo = record;
    fontInfo.UpdateGlyphFlag();
    fontInfo.SetSize(fontInfo.size);
    return fontInfo.textColor;
}

void CArrangeObj::UseMultiByteFont()
{
    CLxFontInfo font;
    GetMultiByteFontInfo(font);
    // Italic and bold are read from the old font before it is replaced; weight 700 counts as bold,
    // 400 does not.
    const int flags = (fontInfo.logFont.lfItalic ? LxFontFlag::Italic : 0) |
                      (fontInfo.logFont.lfWeight >= 500 ? LxFontFlag::Bold : 0);
    font.SelectFaceVariant(font.FaceName(), flags);
    fontInfo = font;
    ShapeText();
}

// ---- Drawing -------------------------------------------------------------------------------

bool CArrangeObj::DrawContent(LxDC* pDC, DWORD flags)
{
    m_rect.NormalizeRect();
    // Repeated from SetText because text can also arrive without it, as in the art-text
    // constructor.
    if (fontInfo.GetMultiByteCharsetKind() == 0 && HasCJKText())
        UseMultiByteFont();
    // Cleared before the style is copied to the guides below.
    m_byArrowBegin = 0;
    m_byArrowEnd = 0;
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(m_rect);
    if (baseGuide) {
        baseGuide->CopyStyle(this, 0xFFFFFFFFu);
        // The sub guide is drawn first, with the object's own brush, so the base guide lies over
        // it.
        if (subGuide) {
            subGuide->CopyStyle(this, 0xFFFFFFFFu);
            subGuide->Draw(pDC, flags & ~LxDraw::DottedFrame);
        }
        // The base guide is drawn hollow whatever the object's brush.
        const UINT brushStyle = m_brush.lbStyle;
        // CopyStyle reads from this object, so the brush and fill are emptied for the copy and
        // restored after the guide is drawn.
        const int fillKind = m_nFillKind;
        m_brush.lbStyle = BS_NULL;
        m_nFillKind = 0;
        baseGuide->CopyStyle(this, LxAttr::Brush);
        baseGuide->Draw(pDC, flags & ~LxDraw::DottedFrame);
        m_brush.lbStyle = brushStyle;
        m_nFillKind = fillKind;
    }
    pDC->IntersectClipRect(m_rect);
    if (fontInfo.effect == LxFontEffect::FrameOut) {
        // In a monochrome drawing the frame takes the device's text colour instead of the font's.
        const COLORREF frame = (flags & LxDraw::MonoMask) ? pDC->GetTextColor() : fontInfo.textColor;
        const int frameSaved = pDC->SaveDC();
        pDC->SelectPen(LxPen(PS_SOLID, 1, frame));
        pDC->SelectBrush(LxBrush::Null());
        pDC->Rectangle(m_rect);
        pDC->RestoreDC(frameSaved);
    }
    if (!glyphs.empty() && (GuideCategory() == CIRCLE || beginOfRange != endOfRange))
        DrawText(pDC, flags);
    pDC->RestoreDC(saved);
    return true;
}
