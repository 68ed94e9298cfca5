// The text object's style: fonts of the current font and of the runs, colours, reading
// direction, and the style groups that move between objects, panels and property toolbars.
#include "text/TextObj.h"

#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPanel.h"
#include "layout/LxView.h"
#include "text/FontPanel.h"
#include "text/FontStatus.h"
#include "text/TextPanel.h"
#include "text/TextStatus.h"

namespace {

constexpr UINT kParagraphGroup = 0x200;
constexpr UINT kColourGroup = LxAttr::Colors;
constexpr int kInvalidateInflate = 12;

const CObject* AsObject(CLxPanel* value)
{
    // The panel argument of the style operations carries any style value object.
    return reinterpret_cast<const CObject*>(value);
}

// The status' attributes by selector bits onto a record; `styleFlags` are the italic and
// bold bits to look a new face up with; `keepFace` refuses the face.
void ApplyFontStatus(CLxFontInfo& font, const CFontStatus& status, int selector, int styleFlags, bool keepFace)
{
    // The face is changed before the style, because the style lookup below starts from the font's
    // current face name. The character width is saved around both lookups so that a new variant
    // does not alter it.
    if ((selector & 1) && !keepFace) {
        const LONG width = font.logFont.lfWidth;
        font.SelectFaceVariant(status.faceName, styleFlags);
        font.logFont.lfWidth = width;
    }
    if (selector & 4) {
        const LONG width = font.logFont.lfWidth;
        font.SelectFaceVariant(font.FaceName(), status.styleIndex);
        font.logFont.lfWidth = width;
    }
    if (selector & 2)
        font.SetSize(status.size);
    if (selector & 8)
        font.effect = status.effect;
    if (selector & 0x20)
        font.underline = status.underline;
    if (selector & 0x10)
        font.strikeout = status.strikeOut;
    if (selector & 0x40)
        font.textColor = status.textColor;
}

}  // namespace

// Sets a run in the given font, but keeps the face of a run with CJK characters when the font has
// no multi-byte character set. Such a run takes over only size, effects, underline, strikeout,
// italic and weight, so its characters remain displayable.
void CTextObj::ApplyFontToRun(CLxString* run, const CLxFontInfo& font) const
{
    // A run already in the font keeps its shaping (merge values are set in the current font).
    if (!run->GetEmbeddedObject() && run->fontInfo == font)
        return;
    if (!font.GetMultiByteCharsetKind() && run->IsMultiByteFont() && run->HasCJKChars()) {
        CLxFontInfo kept = run->fontInfo;
        kept.SetSize(font.size);
        // The height is copied after SetSize so that the exact height of the given font stands.
        kept.logFont.lfHeight = font.logFont.lfHeight;
        kept.effect = font.effect;
        kept.underline = font.underline;
        kept.strikeout = font.strikeout;
        kept.logFont.lfItalic = font.logFont.lfItalic;
        kept.logFont.lfWeight = font.logFont.lfWeight;
        run->SetFontInfo(kept, -1);
        return;
    }
    run->SetFontInfo(font, -1);
}

void CTextObj::ApplyStyleToRange(UINT flags, int selector, const CObject* status)
{
    if (length == 0 || runs.empty())
        return;
    // Outside editing the whole text is changed. During editing only the selection is, and an
    // empty selection changes no run.
    int first = 0, last = length;
    if (editing) {
        first = std::min(selStart, selEnd);
        last = std::max(selStart, selEnd);
        if (first == last)
            return;
    }
    if (fontInfo.size < 0)
        fontInfo.SetSize(240);
    // Splitting at both ends makes each run lie wholly inside or outside the range, so the loop
    // can judge by the run's start. A run of 10 with a selection from 3 to 7 becomes runs starting
    // at 0, 3 and 7, and only the one at 3 passes.
    SplitRunAt(first, length);
    SplitRunAt(last, length);
    const auto* fontStatus = status && status->IsKindOf(RUNTIME_CLASS(CFontStatus)) ? static_cast<const CFontStatus*>(status)
                                                                                    : nullptr;
    int start = 0;
    for (const auto& run : runs) {
        const int runStart = start;
        start += run->GetSize();
        if (runStart < first || runStart >= last)
            continue;
        if (auto* inner = dynamic_cast<CTextObj*>(run->GetEmbeddedObject())) {
            // Horizontal alignment belongs to the outer text, so it is not handed to embedded text
            // objects. For the others a selector of 0 is turned into -1, which has every attribute
            // bit set.
            const bool horizontalAlignment = (flags & kParagraphGroup) && selector == 0x10;
            if (!horizontalAlignment)
                inner->LoadStyleFromPanel(flags, selector ? selector : -1, reinterpret_cast<CLxPanel*>(const_cast<CObject*>(status)));
        }
        if (flags & kFontStyleGroup) {
            if (fontStatus) {
                CLxFontInfo font = run->fontInfo;
                // The new face is tried on a copy first. If it turns out to have no multi-byte
                // character set while the run holds CJK characters, the run keeps its face and
                // takes the other selected attributes.
                const bool keepFace = (selector & 1) && run->IsMultiByteFont() && run->HasCJKChars() && [&] {
                    CLxFontInfo probe = font;
                    probe.SelectFaceVariant(fontStatus->faceName, fontInfo.StyleFlags());
                    return probe.GetMultiByteCharsetKind() == 0;
                }();
                ApplyFontStatus(font, *fontStatus, selector, fontInfo.StyleFlags(), keepFace);
                if (selector & 4)
                    font.flags = fontInfo.flags;
                run->SetFontInfo(font, selector);
            } else {
                ApplyFontToRun(run.get(), fontInfo);
            }
        }
        if (flags & kParagraphGroup)
            run->SetCharSpace(charSpace);
        if (flags & kColourGroup)
            run->backColor = m_clrBack;
    }
}

// Takes a style from a font status, a text status or a real panel, which CFontObj handles. The
// values go into this object's members first, and ApplyStyleToRange then carries them from there
// to the runs, which is why it is called without a status. Layout and the parent's notice come
// last.
int CTextObj::LoadStyleFromPanel(UINT flags, int selector, CLxPanel* value)
{
    if (!value) {
        // The object protocol's request for every group takes the panel defaults.
        if (flags & LxAttr::RequestAll)
            return CFontObj::LoadStyleFromPanel(flags, selector, value);
        return 1;
    }
    const CObject* object = AsObject(value);
    const auto* fontStatus = object->IsKindOf(RUNTIME_CLASS(CFontStatus)) ? static_cast<const CFontStatus*>(object) : nullptr;
    const auto* textStatus = object->IsKindOf(RUNTIME_CLASS(CTextStatus)) ? static_cast<const CTextStatus*>(object) : nullptr;
    int result = 1;
    if (fontStatus) {
        if (flags & kFontStyleGroup) {
            ApplyFontStatus(fontInfo, *fontStatus, selector, fontInfo.StyleFlags(), false);
            CFontObj::SetFontInfo(fontInfo);
        }
    } else if (!textStatus) {
        result = CFontObj::LoadStyleFromPanel(flags, selector, value);
    }
    if ((flags & kParagraphGroup) && textStatus) {
        // One call sets one paragraph value, and the lowest selector bit wins: a selector of 0x18
        // changes only the character spacing. That value is clamped to the range CLxString allows.
        if (selector & 8)
            charSpace = std::clamp(textStatus->value, CLxString::kMinCharSpace, CLxString::kMaxCharSpace);
        else if (selector & 0x10)
            horizontalAlignment = textStatus->value;
        else if (selector & 0x20)
            verticalAlignment = textStatus->value;
        result = 1;
    }
    // This runs only when the size alone is changed. For part of the text being edited, orgPoint
    // can only grow: from 240, a selection set to 180 leaves it at 240, and one set to 360 raises
    // it to 360.
    if ((flags & kFontStyleGroup) && selector == 2) {
        const bool wholeText = std::min(selStart, selEnd) == 0 && std::max(selStart, selEnd) == length;
        if (wholeText || !editing)
            orgPoint = fontInfo.size;
        else
            orgPoint = std::max(orgPoint, fontInfo.size);
    }
    if (flags & (kFontStyleGroup | kParagraphGroup | kColourGroup))
        ApplyStyleToRange(flags, 0, nullptr);
    // ApplyStyleToRange replaces a negative size itself, so one is still found here only if that
    // method was not called or returned early, as it does for empty text.
    if (fontInfo.size < 0)
        fontInfo.SetSize(360);
    if (result && m_pDocument) {
        Invalidate(nullptr);
        RecalcLayout(TRUE, TRUE, 0);
        if (placeAtOrigin)
            RecalcLayout(TRUE, TRUE, 0);
        // The parent is told after the layout, so it sees the member's new frame.
        if (m_pParent)
            m_pParent->Query(LxQuery::MemberChanged, 0, nullptr);
    }
    if (length > 0)
        layoutPending = 0;
    return result;
}

int CTextObj::StoreStyleToPanel(UINT flags, int selector, CLxPanel* panel)
{
    int result = CFontObj::StoreStyleToPanel(flags, selector, panel);
    // Any argument other than a CTextPanel, null included, leads to the object's own TextPanel().
    // The paragraph group then overwrites the values held there.
    CTextPanel* target = panel && panel->IsKindOf(RUNTIME_CLASS(CTextPanel)) ? static_cast<CTextPanel*>(panel) : TextPanel();
    if (!target)
        return result;
    if (flags & kParagraphGroup) {
        target->spareMode = control;
        target->spareA = shrink;
        target->spareB = autoLF;
        target->aspectNormal = aspectNormal;
        target->adjustFrame = clipFrame;
        target->avoidImages = avoidImage;
        target->orientation = vertical;
        target->horizontalAlignment = horizontalAlignment;
        target->verticalAlignment = verticalAlignment;
        target->charPitch = charSpace;
        target->linePitch = lineSpace;
        return 1;
    }
    return result;
}

// Answers with the font of the first run. Without runs it takes the panel's default font and text
// colour, or else the current font, and also stores that answer as the current font, so a call on
// an empty object can change it.
void CTextObj::GetFontInfo(CLxFontInfo& out)
{
    if (!runs.empty()) {
        out = runs.front()->fontInfo;
        return;
    }
    if (const CFontPanel* fonts = GetFontPanel()) {
        fonts->GetDefaultFont(out);
        if (const CTextPanel* panel = TextPanel())
            out.textColor = panel->textColor;
    } else {
        out = fontInfo;
    }
    fontInfo = out;
}

COLORREF CTextObj::SetFontInfo(const CLxFontInfo& record)
{
    // The caller's record may refer to this object's font or to a run's, which the code below
    // overwrites, so it works from a copy.
    const CLxFontInfo copy = record;
    const COLORREF color = CFontObj::SetFontInfo(copy);
    // Only combined characters and merge fields have their runs changed here. In other objects
    // just the current font changes, and existing text keeps its own.
    if (!combinedChars && !m_pMergeField)
        return color;
    for (const auto& run : runs) {
        // In a merge field, a run with CJK characters is left untouched by a font that has no
        // multi-byte character set.
        if (m_pMergeField && !copy.GetMultiByteCharsetKind() && run->IsMultiByteFont() && run->HasCJKChars())
            continue;
        run->SetFontInfo(copy, -1);
        run->Shape();
    }
    RecalcLayout(TRUE, TRUE, 0);
    return color;
}

// Resolves the current font and each run's font again and lays the text out anew. ApplyFontToRun
// skips a run whose font comes out unchanged, so its shaping is kept. Editing ends as a side
// effect.
BOOL CTextObj::RefreshFontInfo()
{
    fontInfo.Resolve();
    for (const auto& run : runs) {
        CLxFontInfo font = run->fontInfo;
        font.Resolve();
        ApplyFontToRun(run.get(), font);
    }
    editing = 0;
    RecalcLayout(TRUE, TRUE, 0);
    return 0;
}

// Returns the object's own previous colour; the previous colours of embedded objects are dropped.
COLORREF CTextObj::SetColor(int kind, COLORREF color)
{
    const COLORREF previous = CFontObj::SetColor(kind, color);
    for (const auto& run : runs) {
        if (CLxObj* embedded = run->GetEmbeddedObject())
            embedded->SetColor(kind, color);
    }
    return previous;
}

void CTextObj::SetRightToLeft(BOOL rightToLeft)
{
    int value = horizontalAlignment;
    // Only left and right are exchanged, and only in horizontal text. Other alignments, and
    // vertical text, keep their value.
    if (!vertical) {
        if (rightToLeft && value == LEFT)
            value = RIGHT;
        else if (!rightToLeft && value == RIGHT)
            value = LEFT;
    }
    CTextStatus status;
    status.value = value;
    // The pointer goes through CObject before the reinterpret_cast because AsObject casts straight
    // back to CObject. Casting from CTextStatus directly would rely on both having the same
    // address.
    LoadStyleFromPanel(kParagraphGroup, 0x10, reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&status)));
    Invalidate(nullptr);
}

BOOL CTextObj::HasCJKText() const
{
    for (const auto& run : runs) {
        if (run->HasCJKChars())
            return 1;
    }
    return 0;
}

// Reports the object as changed, then repaints one view or, when view is null, all views of the
// document. Without a view and a document nothing happens.
void CTextObj::Invalidate(CLxView* view)
{
    if (m_pDocument)
        m_pDocument->AddChangedObject(this);
    if (view) {
        RECT r = view->LayoutToDeviceRect(m_rect.Normalized());
        // The margin is added after the conversion to device coordinates, so it stays the same at
        // every zoom.
        r.InflateRect(kInvalidateInflate, kInvalidateInflate);
        view->InvalidateRect(r, FALSE);
    } else if (m_pDocument) {
        m_pDocument->UpdateAllViews(nullptr, LxHint::Object, this);
    }
}
