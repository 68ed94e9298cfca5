/*
 * Gives a layout object its font state: the current font in fontInfo, beside a single-byte, a
 * multi-byte and a complex-script font. The constructors seed all four from the shared font panel.
 * Later panel changes go through LoadFontStyle to SetFontInfo, which files the record under the
 * script it fits and passes size, colour and effects to its counterpart. The SwitchTo methods go
 * the other way and make a script font current. Serialize handles only fontInfo, so the script
 * fonts do not travel with it. The drawing helpers at the end take logical rectangles and convert
 * to device units themselves.
 */
#include "text/FontObj.h"

#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxPanel.h"
#include "layout/drawing/FrameOutline.h"
#include "layout/drawing/PatternFill.h"
#include "platform/Archive.h"
#include "platform/LxBrush.h"
#include "platform/LxCodePage.h"
#include "platform/LxDC.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxPen.h"
#include "platform/LxRegion.h"
#include "platform/LxResourceStrings.h"
#include "text/FontPanel.h"

#include <QRegion>

#include <algorithm>

IMPLEMENT_SERIAL(CFontObj, CLxObj, 1)

namespace {

constexpr UINT kStringFont = 14040;

// Reads a little-endian signed value: bytes F6 FF give 0xFFF6, which is -10. The caller must make
// sure that offset + 1 lies inside the view.
int16_t GetInt16(QByteArrayView in, qsizetype offset)
{
    return int16_t(uint16_t(uint8_t(in[offset]) | (uint8_t(in[offset + 1]) << 8)));
}

// A name of the oldest font block: `units` UTF-16 units at most, whatever terminators it has.
QString LegacyName(QByteArrayView in, qsizetype offset, int units)
{
    QString name;
    for (int i = 0; i < units; ++i) {
        const auto unit = char16_t(uint16_t(GetInt16(in, offset + 2 * i)));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return name;
}

}  // namespace

CFontObj::CFontObj()
{
    InitFontsFromPanel();
}

CFontObj::CFontObj(const RECT& rect) : CLxObj(rect)
{
    InitFontsFromPanel();
}

// Without a panel the four fonts stay as their own constructors left them; only mergeFieldFlag is
// reset.
void CFontObj::InitFontsFromPanel()
{
    mergeFieldFlag = 0;
    const CFontPanel* panel = GetFontPanel();
    if (!panel)
        return;
    singleByteFont = panel->singleByteFont;
    panel->GetMultiByteFontInfo(multiByteFont);
    complexFont = panel->complexFont;
    panel->GetDefaultFont(fontInfo);
}

// Both conditions count: on a system that is not double-byte, even a record with a multi-byte
// charset is filed as single-byte. SetFontInfo and ImportLegacyFont share this test so that they
// sort records alike.
bool CFontObj::IsMultiByteRecord(const CLxFontInfo& record)
{
    return record.GetMultiByteCharsetKind() != 0 && CFontPanel::IsDbcsSystem();
}

// The record is a fixed-size block, wide or ANSI by format version, then the text colour and one
// unused DWORD. The reader learns from a marker in the block's flags whether those two DWORDs
// follow.
void CFontObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    if (ar.IsStoring()) {
        CLxFontInfo stored = fontInfo;
        // The marker goes into a copy, so the live flags never hold it. The flags have to fit in
        // the low byte: a higher bit would alter the sum, the reader would not recognise the
        // marker, and the eight bytes after the block would be left in the stream.
        stored.flags += kColorMarker;
        const QByteArray block = unicode ? stored.ToStoredBlock() : stored.ToAnsiBlock();
        ar.Write(block.constData(), UINT(block.size()));
        ar << DWORD(fontInfo.textColor) << DWORD(0);
        return;
    }
    QByteArray block(unicode ? CLxFontInfo::kStoredBlockSize : CLxFontInfo::kAnsiBlockSize, '\0');
    ar.EnsureRead(block.data(), UINT(block.size()));
    CLxFontInfo read = fontInfo;
    if (unicode)
        read.FromStoredBlock(block);
    else
        read.FromAnsiBlock(block);
    // The low byte holds style flags and is masked out before the comparison. Without the marker
    // nothing more may be read, or the archive would run out of step.
    if ((read.flags & ~0xFF) == kColorMarker) {
        DWORD colour = 0, dropped = 0;
        ar >> colour >> dropped;
        read.textColor = colour;
    }
    // The stored flags, marker included, are dropped; the style bits are set again from the record
    // once Resolve has run.
    read.flags = 0;
    fontInfo = read;
    fontInfo.Resolve();
    fontInfo.flags |= fontInfo.StyleFlags();
}

void CFontObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    // The font record takes the direction flag in the opposite sense to the base class, hence the
    // negation.
    fontInfo.XmlSerialize(package, element, !loading);
}

void CFontObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringFont);
}

CLxPanel* CFontObj::GetPanel() const
{
    return GetFontPanel();
}

UINT CFontObj::GetCapabilities(UINT mask) const
{
    return mask & kFontStyleGroup;
}

// The top bit of the mask asks for the font alone: 0x80000000 skips the base class, while
// 0xFFFFFFFF runs both parts. The font is copied whenever the source is a CFontObj, and the result
// is then 1; otherwise the base result stands. Only fontInfo is taken over, not the script fonts.
int CFontObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CLxObj::CopyStyle(source, mask);
    const auto* other = source && source->IsKindOf(GetRuntimeClass()) ? static_cast<const CFontObj*>(source) : nullptr;
    if (!other)
        return result;
    const CLxFontInfo& f = other->fontInfo;
    fontInfo.logFont = f.logFont;
    fontInfo.SetSize(f.size);
    fontInfo.flags = f.flags;
    std::copy(std::begin(f.fullName), std::end(f.fullName), fontInfo.fullName);
    std::copy(std::begin(f.styleName), std::end(f.styleName), fontInfo.styleName);
    fontInfo.effect = f.effect;
    fontInfo.underline = f.underline;
    fontInfo.strikeout = f.strikeout;
    fontInfo.textColor = f.textColor;
    fontInfo.orgSize = f.orgSize;
    return 1;
}

int CFontObj::LoadStyleFromPanel(UINT flags, int mask, CLxPanel* panel)
{
    // The object protocol's request for every group carries no font mask: the base groups
    // then still come from the panel, as for every other object.
    if (mask == 0)
        return CLxObj::LoadStyleFromPanel(flags, 0, panel);
    // A null panel or one of another class falls back to the shared font panel; if that is missing
    // too, a default-constructed record is applied.
    const CFontPanel* fonts = panel && panel->IsKindOf(RUNTIME_CLASS(CFontPanel)) ? static_cast<const CFontPanel*>(panel)
                                                                                    : GetFontPanel();
    CLxFontInfo record;
    if (fonts)
        fonts->GetDefaultFont(record);
    return LoadFontStyle(mask, record);
}

// Bit 1 takes the face name and charset, bit 2 the weight, bit 4 the italic setting; -1 takes
// these and the underline, strikeout and effect. With mask 2, for example, the face name stays and
// only the weight comes from the record.
int CFontObj::LoadFontStyle(int mask, const CLxFontInfo& record)
{
    Invalidate(nullptr);
    if (mask & 1) {
        fontInfo.SetFaceName(record.FaceName());
        std::copy(std::begin(record.fullName), std::end(record.fullName), fontInfo.fullName);
        fontInfo.logFont.lfCharSet = record.logFont.lfCharSet;
    }
    if (mask & 2)
        fontInfo.logFont.lfWeight = record.logFont.lfWeight;
    if (mask & 4)
        fontInfo.logFont.lfItalic = record.logFont.lfItalic;
    // A change of name, weight or italic can call for another face of the family. The wanted style
    // is read after the assignments above, and the single-byte and multi-byte fonts get it under
    // their own names, so the scripts keep matching.
    if (mask & 7) {
        const int wanted = fontInfo.StyleFlags();
        fontInfo.SelectFaceVariant(fontInfo.FaceName(), wanted);
        singleByteFont.SelectFaceVariant(singleByteFont.FaceName(), wanted);
        multiByteFont.SelectFaceVariant(multiByteFont.FaceName(), wanted);
        fontInfo.flags = wanted;
    }
    if (mask == -1) {
        fontInfo.underline = record.underline;
        fontInfo.strikeout = record.strikeout;
        fontInfo.effect = record.effect;
        if (record.size != fontInfo.size)
            fontInfo.logFont.lfWidth = 0;
    }
    SetFontInfo(fontInfo);
    Invalidate(nullptr);
    return 1;
}

// Flags of exactly 0x80000000 leave out the base class. The fonts are stored only when the font
// group is requested and the target is a font panel.
int CFontObj::StoreStyleToPanel(UINT flags, int value, CLxPanel* panel)
{
    int result = 0;
    if (flags != 0x80000000u)
        result = CLxObj::StoreStyleToPanel(flags, value, panel);
    if (!panel)
        panel = GetPanel();
    if (!(flags & kFontStyleGroup) || !panel || !panel->IsKindOf(RUNTIME_CLASS(CFontPanel)))
        return result;
    // The shared panel is updated along with the given one; when they are the same object it
    // simply receives the fonts twice.
    CFontPanel* targets[] = {static_cast<CFontPanel*>(panel), GetFontPanel()};
    for (CFontPanel* target : targets) {
        if (!target)
            continue;
        // fontInfo goes last, so where one store overwrites another, the current font is what
        // remains in the panel.
        for (const CLxFontInfo* f : {&complexFont, &multiByteFont, &singleByteFont, &fontInfo})
            target->StoreFont(*f);
    }
    return 1;
}

LxObjPtr CFontObj::Clone()
{
    auto copy = MakeLxObj<CFontObj>(m_rect);
    copy->CopyFrom(*this);
    copy->CopyStyle(this, 0xFFFFFFFFu);
    // CopyStyle does not carry this flag, so it is set by hand.
    copy->mergeFieldFlag = mergeFieldFlag;
    return copy;
}

void CFontObj::GetText(QString& text) const
{
    text.clear();
}

// Kind 3 gives the merge field's source with each backslash-n outside square brackets turned into
// a line break. So a\nb becomes two lines, while [a\nb] stays as it is, brackets included. A stray
// ] is ignored by the depth count, and an unclosed [ protects the rest of the text.
QString CFontObj::GetDisplayName(int kind) const
{
    if (kind != 3)
        return CLxObj::GetDisplayName(kind);
    if (!m_pMergeField)
        return {};
    const QString source = m_pMergeField->GetSourceText();
    QString out;
    int depth = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'[')
            ++depth;
        else if (c == u']' && depth > 0)
            --depth;
        if (depth == 0 && c == u'\\' && i + 1 < source.size() && source[i + 1] == u'n') {
            out += QStringLiteral("\r\n");
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// Without a merge field the text is left alone. With one, but with neither namesOnly nor a link,
// the text is set to empty.
void CFontObj::ApplyMergeRecord(LxMergeLink* link, BOOL namesOnly)
{
    if (!m_pMergeField)
        return;
    QString text;
    if (namesOnly)
        text = m_pMergeField->GetDisplayText();
    else if (link)
        text = link->GetMergeFieldText(m_pMergeField, m_nRecordOffset);
    SetText(text, 0);
}

void CFontObj::GetTextOrigin(POINT& out)
{
    out = POINT(m_rect.left, m_rect.top);
}

void CFontObj::GetFontInfo(CLxFontInfo& out)
{
    out = fontInfo;
}

// The counterpart font keeps its own face, charset and weight and takes only the settings that
// scripts share: effect, lines, size, flags and colour.
COLORREF CFontObj::SetFontInfo(const CLxFontInfo& record)
{
    const CLxFontInfo copy = record;  // `record` may be one of our own fields
    CLxFontInfo* other = nullptr;
    if (IsMultiByteRecord(copy)) {
        multiByteFont = copy;
        other = &singleByteFont;
    } else {
        singleByteFont = copy;
        if (CFontPanel::ComplexScripts() && copy.IsComplexScriptFont())
            complexFont = copy;
        // Off a double-byte system there is no counterpart, so this points at the font just
        // assigned and the copies below change nothing.
        other = CFontPanel::IsDbcsSystem() ? &multiByteFont : &singleByteFont;
    }
    other->effect = copy.effect;
    other->underline = copy.underline;
    other->strikeout = copy.strikeout;
    other->SetSize(copy.size);
    other->flags = copy.flags;
    other->textColor = copy.textColor;
    fontInfo = copy;
    return fontInfo.textColor;
}

void CFontObj::DrawTracker(LxDC* pDC)
{
    if (!pDC)
        return;
    // The tracker is drawn in device units, where its line is one pixel wide.
    LxRect device = m_rect.Normalized();
    // The conversion needs the caller's mapping, so it must come before the switch to MM_TEXT.
    pDC->LPtoDP(device);
    pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    pDC->SelectPen(LxPen(PS_SOLID, 1, 0));
    pDC->SelectBrush(LxBrush::Null());
    pDC->Rectangle(device);
    // -1 undoes the latest SaveDC, which brings back the mapping, origins, pen and brush changed
    // above.
    pDC->RestoreDC(-1);
}

void CFontObj::SetTextString(const QString& text)
{
    SetText(text, 0);
}

int CFontObj::OnLayoutApplied()
{
    return 0;
}

int CFontObj::Reserved()
{
    return 1;
}

// Returns whether Resolve changed the record, so a caller can tell if anything needs updating.
BOOL CFontObj::RefreshFontInfo()
{
    const CLxFontInfo before = fontInfo;
    fontInfo.Resolve();
    return !(before == fontInfo);
}

// Unlike CopyStyle, this takes the three script fonts and the merge flag as well.
void CFontObj::CopyFontPart(const CFontObj& source)
{
    fontInfo = source.fontInfo;
    singleByteFont = source.singleByteFont;
    multiByteFont = source.multiByteFont;
    complexFont = source.complexFont;
    mergeFieldFlag = source.mergeFieldFlag;
}

// Combines the multi-byte face with the current font's size and style. Width, weight and italic
// are written after SelectFaceVariant, so they match the current font whatever the chosen variant
// put there. The colour stays that of multiByteFont.
void CFontObj::GetMultiByteFontInfo(CLxFontInfo& out)
{
    out = multiByteFont;
    out.SelectFaceVariant(out.FaceName(), fontInfo.StyleFlags());
    out.SetSize(fontInfo.size);
    out.effect = fontInfo.effect;
    out.underline = fontInfo.underline;
    out.strikeout = fontInfo.strikeout;
    out.logFont.lfWidth = fontInfo.logFont.lfWidth;
    out.logFont.lfWeight = fontInfo.logFont.lfWeight;
    out.logFont.lfItalic = fontInfo.logFont.lfItalic;
}

// Reads the oldest font block by fixed byte offsets. A block that is too short returns false
// before anything is changed.
bool CFontObj::ImportLegacyFont(QByteArrayView block)
{
    if (block.size() < kLegacyFontSize)
        return false;
    fontInfo.Clear();
    LOGFONTW& lf = fontInfo.logFont;
    lf.lfHeight = GetInt16(block, 0);
    lf.lfWidth = GetInt16(block, 2);
    lf.lfEscapement = GetInt16(block, 4);
    lf.lfOrientation = GetInt16(block, 6);
    lf.lfWeight = GetInt16(block, 8);
    lf.lfItalic = BYTE(block[10]);
    lf.lfUnderline = BYTE(block[11]);
    lf.lfStrikeOut = BYTE(block[12]);
    lf.lfCharSet = BYTE(block[13]);
    lf.lfOutPrecision = BYTE(block[14]);
    // Byte 15, the clip precision in LOGFONT order, is skipped and keeps the value Clear gave it.
    lf.lfQuality = BYTE(block[16]);
    lf.lfPitchAndFamily = BYTE(block[17]);
    // Each name ends where the next field begins, terminated or not.
    fontInfo.SetFaceName(LegacyName(block, 18, 16));
    CopyToNameField(fontInfo.fullName, LF_FULLFACESIZE, LegacyName(block, 50, 32));
    fontInfo.SetStyleName(LegacyName(block, 114, 16));
    const int points = GetInt16(block, 146);
    // The block holds whole points and the record tenths: 12 becomes 120. Values below 2, negative
    // ones included, become 10, and large ones stop at kMaxSize.
    fontInfo.SetSize(points < 2 ? 10 : std::min(points * 10, CLxFontInfo::kMaxSize));
    fontInfo.underline = GetInt16(block, 148);
    fontInfo.strikeout = GetInt16(block, 150);
    static constexpr int kEffects[] = {LxFontEffect::NoEffect, LxFontEffect::ShadowLight, LxFontEffect::Shadow,
                                       LxFontEffect::Outline,  LxFontEffect::Surround,    LxFontEffect::Horizontal,
                                       LxFontEffect::FrameOut};
    // Read as unsigned, -1 becomes 65535 and fails the range test below, so a negative value
    // cannot index the table.
    const int effect = uint16_t(GetInt16(block, 152));
    fontInfo.effect = effect < int(std::size(kEffects)) ? kEffects[effect] : LxFontEffect::NoEffect;
    fontInfo.SelectFaceVariant(fontInfo.FaceName(), fontInfo.StyleFlags());

    const CFontPanel* panel = GetFontPanel();
    // The imported font fills the slot of its script, and the other slot is taken from the panel,
    // or stays as it was if there is none.
    if (IsMultiByteRecord(fontInfo)) {
        multiByteFont = fontInfo;
        if (panel)
            singleByteFont = panel->singleByteFont;
    } else {
        singleByteFont = fontInfo;
        if (panel)
            panel->GetMultiByteFontInfo(multiByteFont);
        if (fontInfo.IsComplexScriptFont())
            complexFont = fontInfo;
    }
    return true;
}

namespace {

// Takes everything from the script font except width, weight and italic. The bold and italic flags
// are rebuilt from the values kept, since those copied from the script font may disagree with
// them.
void TakeScriptFont(CLxFontInfo& current, const CLxFontInfo& script)
{
    const LONG width = current.logFont.lfWidth, weight = current.logFont.lfWeight;
    const BYTE italic = current.logFont.lfItalic;
    current = script;
    current.logFont.lfWidth = width;
    current.logFont.lfWeight = weight;
    current.logFont.lfItalic = italic;
    current.flags = (current.flags & ~(LxFontFlag::Italic | LxFontFlag::Bold)) | current.StyleFlags();
}

}  // namespace

// Does nothing when the current font already has a multi-byte charset, so repeated calls do not
// overwrite it.
void CFontObj::SwitchToMultiByteFont()
{
    if (!fontInfo.GetMultiByteCharsetKind())
        TakeScriptFont(fontInfo, multiByteFont);
}

void CFontObj::SwitchToComplexFont()
{
    if (CFontPanel::ComplexScripts() && !fontInfo.IsComplexScriptFont())
        TakeScriptFont(fontInfo, complexFont);
}

// The order of the replacements matters. Backslashes are doubled before line breaks and commas add
// their own, so a,b becomes a\,b with a single backslash. CR LF goes before the lone CR, or its LF
// would be left behind the new \n.
void CFontObj::EscapeProfileText(QString& text)
{
    text.replace(QStringLiteral("{{"), QStringLiteral("'{{'"));
    text.replace(QStringLiteral("}}"), QStringLiteral("'}}'"));
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QStringLiteral("\r"), QStringLiteral("\\n"));
    text.replace(QStringLiteral(","), QStringLiteral("\\,"));
    // Where the ANSI code page puts the yen sign on the backslash's byte, it is one.
    if (LxCodePage::FromUnicode(QStringView(u"\u00A5")) == QByteArray("\\"))
        text.replace(QChar(0x00A5), QStringLiteral("\\\\"));
}

void CFontObj::DrawFrame(LxDC* pDC, const RECT& rect, DWORD drawFlags)
{
    if (!pDC)
        return;
    RECT r = rect;
    if (CLxPanel::AdjustDraw())
        AdjustRectForPen(pDC, r);
    LxFrameOutline::Draw(pDC, r, *this, drawFlags);
}

// Fill kind 2 draws from the pattern library; other kinds tile a cell loaded by the same pattern
// number, and if no cell loads nothing is painted.
void CFontObj::FillPattern(LxDC* pDC, const RECT& rect, DWORD drawFlags)
{
    if (!pDC)
        return;
    RECT r = rect;
    if (CLxPanel::AdjustDraw())
        AdjustRectForPen(pDC, r);
    r.NormalizeRect();
    LxRect device = r;
    pDC->LPtoDP(device);
    // A mapping whose y axis points up swaps top and bottom in the conversion, so the rectangle is
    // normalised again; the region needs a positive width and height.
    device.NormalizeRect();
    const LxRegion region(QRegion(device.left, device.top, device.right - device.left, device.bottom - device.top));
    const int pattern = int(m_brush.lbHatch);
    if (m_nFillKind == 2) {
        FillRegionWithLibraryPattern(pDC, r, pattern, &region, (drawFlags & LxDraw::MonoMask) != 0);
        return;
    }
    QImage cell;
    if (LoadPatternCell(cell, pattern, pDC))
        TileBitmap(pDC, r, cell, &region, FALSE);
}

// Draws the bitmap at one device pixel per bitmap pixel and never enlarges it. Each axis is cut
// down to the rectangle separately, so the proportions may change.
void CFontObj::DrawBitmapStretched(LxDC* pDC, const QImage& bitmap, const RECT& rect)
{
    if (!pDC || bitmap.isNull())
        return;
    const LxRect r = rect.Normalized();
    LxRect device = r;
    pDC->LPtoDP(device);
    device.NormalizeRect();
    const int width = std::min(bitmap.width(), device.right - device.left);
    const int height = std::min(bitmap.height(), device.bottom - device.top);
    // Back to layout units through the scale of the rectangle itself.
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    const int dw = device.right - device.left, dh = device.bottom - device.top;
    // A bitmap 100 pixels wide in a rectangle of 2000 units and 400 pixels gets 100 * 2000 / 400 =
    // 500 units. The product is 64-bit to avoid overflow, and a rectangle of zero device width
    // gives 0 instead of a division by zero.
    const int lw = dw ? int(int64_t(width) * rw / dw) : 0;
    const int lh = dh ? int(int64_t(height) * rh / dh) : 0;
    // Subtracting the height from r.bottom anchors the picture at the left and bottom edges, so
    // spare room is left at the other two.
    pDC->StretchBlt(r.left, r.bottom - lh, lw, lh, bitmap, 0, 0, bitmap.width(), bitmap.height(), SRCCOPY);
}
