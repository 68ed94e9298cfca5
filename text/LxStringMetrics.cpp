// Metrics and placement of a run: the glyphs' metrics, the extents and overhangs measured from
// them with the effect margins, embedded objects measured and fitted, and the run's characters
// and caret placed from its pen.
#include "platform/LxWorkProbe.h"
#include "text/LxString.h"

#include "layout/LxEmbeddedObjects.h"
#include "layout/LxObj.h"
#include "platform/LxMath.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontInstance.h"
#include "text/FontObj.h"
#include "text/TextObj.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Turns a shaped run's glyph arrays into a width, height, ascent and overhangs, fits a run into a
// box, and maps its characters to rectangles once it has a pen. CollectGlyphMetrics fills the
// metrics array that SpanOf sums with the advances and offsets, so it has to run before
// MeasureShaped. An embedded object is written into the same arrays as a single glyph, which lets
// the range and box queries treat it like a character. PlaceAt sets the pen that the caret and
// character rectangles are mapped from. The clusters array links characters to glyphs throughout,
// and in a right-to-left run it counts downward.
constexpr int kMaxRounds = 3;
// Bounds the trimming loop of ScaleToFit, where each step takes one unit off and shapes the run
// again.
constexpr int kMaxFineSteps = 1000;

// Effect margins per effect unit: left, top, right, bottom.
constexpr int kEffectMargins[8][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 2, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 0, 0, 0},
};

// Work done placing glyphs: a pen step for each glyph placed, and a step for each cluster entry
// read to find the steps' spacing.
LxWorkProbe s_placementSteps("CLxString.PlacementSteps");

}  // namespace

// ---- Measuring --------------------------------------------------------------------------

void CLxString::MeasureShaped()
{
    // Needs the glyph arrays, their metrics and outlineMetrics filled beforehand. The order below
    // matters: extents first, then the fixed-pitch reset, then the margins, and last the case that
    // has no width.
    const int n = GetSize();
    const int count = int(glyphs.size());
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    // A final CR is never measured.
    int first = 0, measured = count;
    // The CR still has a glyph, so it is left out by shortening the range rather than by changing
    // the arrays.
    if (n > 0 && text.at(n - 1).unicode() == kCR && count > 0) {
        --measured;
        // Right to left, the last character's glyph stands first in the array. With four glyphs
        // the range is then 1 to 3 instead of 0 to 2.
        if (analysis.fRTL && clusters[size_t(n - 1)] == 0)
            first = 1;
    }
    ComputeExtents(first, measured, tm);
    // Cleared before the effect margins are added, so a fixed-pitch run still gets its margins as
    // overhang.
    if (IsFixedPitchUpright(MeasureLogFont()))
        leftOverhang = rightOverhang = 0;
    AddEffectMargins();
    // Comes last because the margins and the extra spacing have already been added by now. An
    // empty run or a lone paragraph end keeps its height and ascent, so its line still has a size.
    if (measured <= 0 || n == 0 || text.at(0).unicode() == kCR)
        width = leftOverhang = rightOverhang = 0;
}

void CLxString::CollectGlyphMetrics(const LxFont& font, const LOGFONTW& lf, int glyphCount)
{
    // The font instance keeps the metrics of the glyphs it loaded: a run asks it each time.
    glyphMetrics.clear();
    // The array ends up parallel to the first glyphCount glyphs, one entry for each, including
    // glyphs the font could not give.
    glyphMetrics.reserve(size_t(std::max(0, glyphCount)));
    const bool byIndex = !analysis.fNoGlyphIndex;
    // Without glyph indices the values in the glyph array are character codes, and the font has to
    // be asked by character.
    const UINT format = GGO_METRICS | (byIndex ? GGO_GLYPH_INDEX : 0);
    const bool fixedPitch = IsFixedPitchUpright(lf);
    // Glyphs lying flat: what the instance kept for them is what it would give. By character,
    // the glyph is the one the font draws the character with (a control shows the blank).
    const LxFontInstance* flat = font.Instance() && !font.Instance()->GetKey().vertical ? font.Instance() : nullptr;
    const auto metricsOf = [&](WORD glyph) {
        GLYPHMETRICS gm;
        int points = 0;
        const auto isControl = [](WORD c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
        if (!flat ||
            !flat->KeptFlatMetrics(byIndex ? glyph : flat->CharGlyph(isControl(glyph) ? u' ' : glyph), &gm, &points))
            points = font.GetGlyphOutline(glyph, format, &gm);
        // A glyph the font fails on takes the metrics of the space, asked by character code
        // whatever the run uses. If that fails too, its metrics stay zero and it takes no room.
        if (points == GDI_ERROR) {
            gm = GLYPHMETRICS();
            points = font.GetGlyphOutline(32, GGO_METRICS, &gm);
            if (points == GDI_ERROR)
                gm = GLYPHMETRICS();
        }
        // A blank glyph has no ink, so its cell stands in for the box. A space 30 wide gets a box
        // from 0 to 30, and a trailing space then adds no overhang.
        if (points != GDI_ERROR && (points == 0 || gm.gmBlackBoxX == 0 || gm.gmBlackBoxY == 0)) {
            gm.gmBlackBoxX = UINT(std::max<int>(0, gm.gmCellIncX));
            gm.gmBlackBoxY = UINT(std::max<int>(0, gm.gmCellIncY));
            gm.gmptGlyphOrigin = POINT(0, 0);
        }
        // Box and cell are made to agree, so the ink edges measured from them are the pen
        // positions themselves.
        if (fixedPitch) {
            gm.gmBlackBoxX = UINT(std::max<int>(0, gm.gmCellIncX));
            gm.gmptGlyphOrigin.x = 0;
        }
        return gm;
    };
    constexpr int kSeen = 64;
    // Kept by glyph id modulo the slots: a text's common glyphs (a script's letters, digits,
    // punctuation) then seldom push one another out.
    constexpr int kSlots = 256;
    // A short run asks for each glyph directly and does without filling the table of slots.
    if (glyphCount <= kSeen) {
        for (int g = 0; g < glyphCount; ++g)
            glyphMetrics.push_back(metricsOf(glyphs[size_t(g)]));
        return;
    }
    // Texts repeat their glyphs: a long run asks the font once for most of them. A slot holds
    // where its glyph last stands in the run, whose metrics are then already in the array: a
    // table of the metrics themselves would be several times the memory a short run touches.
    std::array<int, kSlots> seen;
    seen.fill(-1);
    for (int g = 0; g < glyphCount; ++g) {
        const WORD glyph = glyphs[size_t(g)];
        int& at = seen[glyph % kSlots];
        // The glyph is compared as well as the slot, since different glyphs share one: 5 and 261
        // both fall in slot 5. On a mismatch the font is asked, and the newer glyph takes the slot
        // over.
        const GLYPHMETRICS gm = at >= 0 && glyphs[size_t(at)] == glyph ? glyphMetrics[size_t(at)] : metricsOf(glyph);
        glyphMetrics.push_back(gm);
        at = g;
    }
}

// Walks the glyphs with a pen starting at 0 and keeps the outermost ink edges. The left overhang
// is measured from the start, the right one from the final pen. One glyph with advance 10, origin
// -2 and a box 13 wide gives width 10, left -2 and right 1.
CLxString::GlyphSpan CLxString::SpanOf(int firstGlyph, int glyphCount, const TEXTMETRICW& tm) const
{
    // Held to the advances that exist. A start past their end makes the count negative, which the
    // loops and the final return take as an empty range.
    const int count = std::min(glyphCount, int(advances.size()) - firstGlyph);
    const auto startsCluster = [this](int g) { return g < int(visAttrs.size()) && visAttrs[size_t(g)].fClusterStart; };
    // Here every glyph that advances takes a whole font height along the column, whatever its own
    // advance is, and no overhang is reported.
    if (IsVerticalSingleByte()) {
        const int spacing = SpacingOf(tm.tmHeight);
        int w = 0;
        for (int i = 0; i < count; ++i) {
            const int g = firstGlyph + i;
            if (advances[size_t(g)] != 0)
                w += tm.tmHeight;
            if (i + 1 < count && startsCluster(g + 1))
                w += spacing;
        }
        return {w, 0, 0};
    }
    const int spacing = SpacingOf(tm.tmAveCharWidth);
    int advance = 0;
    int left = INT_MAX, right = INT_MIN;
    // Measured at every line and every cut piece: the arrays are read through pointers, and
    // the checks their sizes need are made once when they agree (they mostly do).
    const int* adv = advances.data();
    const GOFFSET* offsets = glyphOffsets.data();
    const GLYPHMETRICS* metrics = glyphMetrics.data();
    const SCRIPT_VISATTR* attrs = visAttrs.data();
    const bool rtl = analysis.fRTL;
    const int end = firstGlyph + count;
    // A positive count is part of the test because the return inside has no guard: with no glyph,
    // the starting INT_MAX and INT_MIN would come out as overhangs.
    if (count > 0 && firstGlyph >= 0 && size_t(end) <= glyphMetrics.size() && size_t(end) <= visAttrs.size() &&
        size_t(end) <= glyphOffsets.size()) {
        const int step = rtl ? -1 : 1;
        int g = rtl ? end - 1 : firstGlyph;
        for (int i = 0; i < count; ++i, g += step) {
            const GLYPHMETRICS& gm = metrics[g];
            const int x = advance + gm.gmptGlyphOrigin.x - offsets[g].du;
            left = std::min(left, x);
            right = std::max(right, x + int(gm.gmBlackBoxX));
            advance += adv[g];
            // Most runs have no spacing: the next glyph's attributes are read only for one.
            const int next = g + step;
            // Spacing goes between clusters and not after the last: three glyphs of 10 with
            // spacing 2 make 34. A following glyph without advance, such as a combining mark, gets
            // none, so it stays on its base.
            if (spacing != 0 && i + 1 < count && attrs[next].fClusterStart && adv[next] != 0)
                advance += spacing;
        }
        return {advance, left, right - advance};
    }
    for (int i = 0; i < count; ++i) {
        // Right to left, the glyphs are taken from the far end.
        const int g = rtl ? firstGlyph + count - 1 - i : firstGlyph + i;
        // A glyph past the end of the metrics counts as an empty box at the pen, and its advance
        // is still added.
        const GLYPHMETRICS gm = g < int(glyphMetrics.size()) ? glyphMetrics[size_t(g)] : GLYPHMETRICS();
        const int x = advance + gm.gmptGlyphOrigin.x - glyphOffsets[size_t(g)].du;
        left = std::min(left, x);
        right = std::max(right, x + int(gm.gmBlackBoxX));
        advance += advances[size_t(g)];
        const int next = rtl ? g - 1 : g + 1;
        if (i + 1 < count && startsCluster(next) && advances[size_t(next)] != 0)
            advance += spacing;
    }
    // An empty range must not let the starting INT_MAX and INT_MIN out as overhangs.
    return {advance, count > 0 ? left : 0, count > 0 ? right - advance : 0};
}

void CLxString::ComputeExtents(int firstGlyph, int glyphCount, const TEXTMETRICW& tm)
{
    const GlyphSpan span = SpanOf(firstGlyph, glyphCount, tm);
    width = span.width;
    leftOverhang = span.leftOverhang;
    rightOverhang = span.rightOverhang;
    if (IsVerticalSingleByte()) {
        // The characters follow one another by font height here, so the extent across the column
        // comes from the widest character, with the baseline through its middle.
        height = tm.tmMaxCharWidth;
        ascent = height / 2;
    } else {
        // In a column the baseline runs through the middle of the characters: a height of 20 gives
        // an ascent of 10.
        ascent = vertical ? tm.tmHeight / 2 : tm.tmAscent;
        height = tm.tmHeight;
    }
}

RECT CLxString::GetEffectMargins(int unit) const
{
    // Held to the rows of the margin table, since the value is used as an index into it.
    const int effect = std::clamp(fontInfo.effect, 0, 7);
    const int* m = kEffectMargins[effect];
    const int l = m[0] * unit, t = m[1] * unit, r = m[2] * unit, b = m[3] * unit;
    // Asked for every run and line piece measured: margins alike on every side (most effects,
    // and none) turn into themselves.
    if (l == t && t == r && r == b)
        return RECT(l, t, r, b);
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    // The margins move round with the text. With l and t 0 and r and b 10, a turn of 900 gives
    // left 0, top 10, right 10, bottom 0. The division rounds down, so an angle of 450 counts as
    // unturned.
    switch (turn / 900) {
    case 1: return RECT(t, r, b, l);
    case 2: return RECT(r, b, l, t);
    case 3: return RECT(b, l, t, r);
    default: return RECT(l, t, r, b);
    }
}

void CLxString::AddEffectMargins()
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    effectUnit = EffectUnitOf(tm);
    // The unit is at least 6, so a tiny font still gets visible room for its effect.
    // GetBlackBoxRect uses the same floor, and the two have to stay alike.
    const RECT m = GetEffectMargins(std::max(effectUnit, 6));
    ascent += m.top;
    height += m.top + m.bottom;
    // An overhang to the left is negative, so room is added there by subtracting. With margins of
    // 6 left and 12 right, overhangs of 0 become -10 and 16. The 4 is added even without an
    // effect.
    leftOverhang -= m.left + 4;
    rightOverhang += m.right + 4;
    // Taken before the underline's room is added, so an underline makes the run taller but leaves
    // alone these two, which size the caret and the character rectangles. They are only raised
    // here, never lowered.
    lineAscent = std::max(lineAscent, ascent);
    lineDescent = std::max(lineDescent, height - ascent);
    // The ascent must take its share before the height grows. From a height of 24 it gains 4 and
    // the height becomes 32, which puts half of the new room on each side.
    if (vertical && fontInfo.underline > 0 && !plainVerticalFace) {
        ascent += height / 6;
        height += height / 3;
    } else if (fontInfo.underline != 0) {
        const int descent = height - ascent;
        const int thickness = int(outlineMetrics->otmsStrikeoutSize);
        // A damaged file's underline may be any number: widened, then held to what a height holds.
        const int64_t underlined = int64_t(ascent) + descent / 4 + int64_t(fontInfo.underline) * thickness * 2;
        // The height only grows if the underline reaches below it. With ascent 16, descent 4,
        // thickness 1 and underline 2, the line ends at 16 + 1 + 4 = 21, so a height of 20 becomes
        // 21.
        height = int(std::clamp<int64_t>(std::max<int64_t>(height, underlined), INT32_MIN, INT32_MAX));
    }
    // Summed apart from the width, which the spacing's type could alias.
    const size_t spaced = std::min(charExtra.size(), size_t(std::max(0, GetSize() - 1)));
    int extra = 0;
    for (size_t i = 0; i < spaced; ++i)
        extra += int(charExtra[i]);
    // The extra of the run's last character is left out of the width. GetRangeExtent adds it for a
    // whole run read left to right.
    width += extra;
}

void CLxString::RefreshEmbeddedObject(BOOL refitObject)
{
    CLxObj* obj = embeddedObject.get();
    if (!obj)
        return;
    if (auto* dateTime = dynamic_cast<LxEmbeddedDateTime*>(obj))
        dateTime->RelayoutInRun(refitObject);
    else if (auto* nested = dynamic_cast<CTextObj*>(obj)) {
        // The font is handed over before the layout is worked out again, so that the layout is
        // made with it.
        nested->SetFontInfo(fontInfo);
        nested->RecalcLayout();
    } else if (IsEmbeddedTextObject(obj)) {
        if (auto* textObj = dynamic_cast<CFontObj*>(obj))
            textObj->SetFontInfo(fontInfo);
    }
}

void CLxString::MeasureEmbeddedObject(const TEXTMETRICW& tm, BOOL refitObject)
{
    // Refreshing can change the object's size, so it has to come before the rectangle is read. The
    // object must exist: it is used below without a check.
    RefreshEmbeddedObject(refitObject);
    const CLxObj* obj = embeddedObject.get();
    int w = obj->m_rect.Width(), h = obj->m_rect.Height();
    // The object's angle is in degrees and the turn in tenths. An object at 90 degrees gives 900
    // in a horizontal run and swaps its sides. In a vertical run it gives 1800 and keeps them.
    const int turn = obj->m_nAngle * 10 + (vertical ? 900 : 0);
    if (turn % 1800 != 0)
        std::swap(w, h);
    const bool symbol = IsEmbeddedSymbol(obj);
    width = w;
    // A symbol in a horizontal run takes the font's height instead of its own, so it does not
    // change the height of a line of text.
    height = (!vertical && symbol) ? tm.tmHeight : h;
    const bool textBearing = dynamic_cast<const CFontObj*>(obj) != nullptr || IsEmbeddedTextObject(obj);
    // Text and symbols sit on the baseline of the surrounding font. Other objects, and any object
    // in a column, are centred on it.
    ascent = (vertical || (!textBearing && !symbol)) ? height / 2 : tm.tmAscent;
    leftOverhang = rightOverhang = 0;
    GLYPHMETRICS box;
    // One made-up glyph stands for the object. All the parallel arrays have to be replaced
    // together with one entry each, as the measuring code reads them by the same index.
    box.gmBlackBoxX = UINT(std::max(0, w));
    box.gmBlackBoxY = UINT(std::max(0, h));
    // The cell fields hold 16 bits, so a larger object is clamped here. Its full width is kept in
    // the advances.
    box.gmCellIncX = int16_t(std::clamp(w, -32768, 32767));
    box.gmCellIncY = int16_t(std::clamp(h, -32768, 32767));
    KeepMemoGlyphs(true);
    glyphMetrics = {box};
    advances = {w};
    glyphOffsets = {GOFFSET()};
    glyphs = {WORD(kObjectChar)};
    clusters = {0};
    SCRIPT_VISATTR attr;
    attr.fClusterStart = 1;
    visAttrs = {attr};
}

void CLxString::MeasureEmbeddedTextObject()
{
    const CLxObj* obj = embeddedObject.get();
    if (!obj)
        return;
    leftOverhang = rightOverhang = 0;
    width = obj->m_rect.Width();
    height = obj->m_rect.Height();
    const bool runAcross = angle == 900 || angle == 2700;
    // The extra 900 is on the other side here than in MeasureEmbeddedObject, and the test is for
    // equality. A horizontal run swaps for an object at 90 degrees (900 + 900 = 1800), a vertical
    // one for an object at 0.
    const int own = obj->m_nAngle * 10 + (vertical ? 0 : 900);
    if (runAcross || own % 1800 == 0)
        std::swap(width, height);
    reservedValue = 0;
    if (vertical)
        ascent = height / 2;
}

int CLxString::ScaleToFit(LxDC* dc, int maxSize, int boxWidth, int boxHeight)
{
    // With maxSize 0 the character width and the font size are scaled apart to fill the box.
    // Otherwise one factor serves both directions and the size is capped. The result is 0 only
    // when shaping gives no height, and the font may then already be changed.
    CLxObj* obj = embeddedObject.get();
    if (obj && GetSize() == 1 && !IsEmbeddedTextObject(obj)) {
        int turn = angle;
        if (vertical)
            turn = (turn + 900) % 3600;
        const bool across = turn % 1800 != 0;
        // Copied before SetRect, because the font is scaled by the ratio of the new sides to the
        // old ones.
        const RECT old = obj->m_rect;
        const int oldAlong = across ? old.Height() : old.Width();
        const int oldAcross = across ? old.Width() : old.Height();
        obj->SetRect(RECT(old.left, old.top, old.left + (across ? boxHeight : boxWidth),
                          old.top + (across ? boxWidth : boxHeight)));
        // The font follows the object: size 100 with the side across going from 50 to 75 becomes
        // 150. A side of 0 gives no ratio, so the font is left as it is.
        if (oldAcross != 0)
            fontInfo.SetSize(MulDiv(fontInfo.size, boxHeight, oldAcross));
        if (oldAlong != 0)
            fontInfo.logFont.lfWidth = MulDiv(fontInfo.logFont.lfWidth, boxWidth, oldAlong);
        Shape(dc, FALSE);
        return 1;
    }

    // A nested text object fits in FREE control without shrink or line breaks; its own
    // settings come back on every path.
    struct NestedControl {
        CTextObj* obj;
        int control = 0, shrink = 0, autoLF = 0, aspectNormal = 0, clipFrame = 0, avoidImage = 0;
        explicit NestedControl(CTextObj* o) : obj(o)
        {
            if (!obj)
                return;
            control = obj->control, shrink = obj->shrink, autoLF = obj->autoLF;
            aspectNormal = obj->aspectNormal, clipFrame = obj->clipFrame, avoidImage = obj->avoidImage;
            obj->control = CTextObj::FREE;
            obj->shrink = obj->autoLF = 0;
        }
        ~NestedControl()
        {
            if (!obj)
                return;
            obj->control = control, obj->shrink = shrink, obj->autoLF = autoLF;
            obj->aspectNormal = aspectNormal, obj->clipFrame = clipFrame, obj->avoidImage = avoidImage;
        }
        // A copy would restore the settings a second time when it is destroyed.
        NestedControl(const NestedControl&) = delete;
        NestedControl& operator=(const NestedControl&) = delete;
    } nested(dynamic_cast<CTextObj*>(obj));

    // In such a column the font's height runs along the line, so the size answers to the box's
    // width and the character width to its height.
    const bool swap = !IsMultiByteFont() && vertical;
    // A reference into the font, so each change is seen by the next Shape.
    LONG& charWidth = fontInfo.logFont.lfWidth;
    // Never below 1, as the box's width is divided by it.
    const auto inkWidth = [this] { return std::max(1, width + rightOverhang - leftOverhang); };

    // A lone CR measures no width, so only the height can be scaled.
    if (GetSize() == 1 && text.at(0).unicode() == kCR) {
        Shape(dc, FALSE);
        if (!swap && height != 0)
            fontInfo.SetSize(MulDiv(fontInfo.size, boxHeight, height));
        fontInfo.SetSize(fontInfo.size);
        return 1;
    }

    // Glyph sizes do not grow exactly with the font, so each round shapes again and corrects what
    // the last one left.
    for (int round = 0; round < kMaxRounds; ++round) {
        Shape(dc, FALSE);
        // A width of 0 lets the font choose its own. Scaled, it would stay 0 and be raised to the
        // minimum of 10, so the real average width is put in first.
        if (maxSize == 0 && charWidth == 0)
            charWidth = outlineMetrics->otmTextMetrics.tmAveCharWidth;
        const int w = inkWidth();
        if (height == 0)
            return 0;
        const double byWidth = double(boxWidth) / w, byHeight = double(boxHeight) / height;
        double scale;
        if (maxSize != 0) {
            // The tighter direction decides. A box of 200 by 50 around a run of 100 by 40 gives 2
            // and 1.25, so size 100 becomes 125.
            scale = std::min(byWidth, byHeight);
        } else {
            charWidth = std::max<LONG>(10, LONG(std::lround(charWidth * (swap ? byHeight : byWidth))));
            scale = swap ? byWidth : byHeight;
        }
        fontInfo.SetSize(int(std::clamp(std::lround(fontInfo.size * scale), 10L, 9999L)));
        if (maxSize != 0 && fontInfo.size > maxSize)
            fontInfo.SetSize(maxSize);
    }

    // Only shrinks, so a run that came out too small stays so. Shaping comes first in each step,
    // so a break leaves the run shaped with its final font. At a size of 10 it stops even if the
    // run does not fit.
    for (int step = 0; step < kMaxFineSteps; ++step) {
        Shape(dc, FALSE);
        if ((maxSize == 0 && charWidth <= 10) || fontInfo.size <= 10)
            break;
        const int w = inkWidth();
        if (w > boxWidth) {
            if (maxSize != 0 || swap)
                fontInfo.SetSize(fontInfo.size - 1);
            else
                --charWidth;
        } else if (height <= boxHeight) {
            break;
        }
        // Checked even if the width was just trimmed. A run too wide and too tall loses in both
        // directions in one step, and with maxSize set its size drops by two.
        if (height > boxHeight) {
            if (swap && maxSize == 0)
                --charWidth;
            else
                fontInfo.SetSize(fontInfo.size - 1);
        }
    }
    return 1;
}

// Gives the advance of the cluster's first glyph together with its spacing. Each character of a
// cluster gets the same answer, so a caller adding up a range must count a cluster once.
int CLxString::ClusterAdvance(int charIndex) const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    if (charIndex < 0 || charIndex >= int(clusters.size()))
        return 0;
    const int glyph = clusters[size_t(charIndex)];
    if (IsVerticalSingleByte()) {
        if (glyph >= int(advances.size()) || advances[size_t(glyph)] == 0)
            return 0;
        return tm.tmHeight + SpacingOf(tm.tmHeight);
    }
    if (glyph >= int(glyphMetrics.size()))
        return 0;
    const int inc = glyphMetrics[size_t(glyph)].gmCellIncX;
    // A glyph without a cell advance gets no spacing either, in line with SpanOf.
    return inc + (inc > 0 ? SpacingOf(tm.tmAveCharWidth) : 0);
}

// The spacing is a percentage of the metric, cut toward zero: 10 percent of 25 gives 2, and -10
// percent gives -2.
int CLxString::SpacingOf(int metric) const
{
    // In 64 bits: a crafted font size times the spacing passes int.
    return SaturateInt(int64_t(charSpace) * metric / 100);
}

int CLxString::CharSpacing() const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    return SpacingOf(IsVerticalSingleByte() ? tm.tmHeight : tm.tmAveCharWidth);
}

std::pair<int, int> CLxString::GetRangeExtent(int start, int end, BOOL withSpacing) const
{
    const int n = GetSize();
    // The end is inclusive, so an empty range has it before the start. Callers rely on this: the
    // extent before character 0 is asked for as 0 to -1 and comes back as 0.
    if (end < start || n == 0)
        return {0, height};
    const bool object = embeddedObject && n == 1 && text.at(0).unicode() == kObjectChar;
    // A whole run answers with its measured width instead of a sum over characters. That width has
    // no spacing after the last cluster, and withSpacing adds it. In a partial range each
    // advancing cluster brings its spacing, whatever withSpacing says.
    if ((start <= 0 && end >= n - 1) || object) {
        int advance = width + (analysis.fRTL ? startExtra : CharExtraAt(std::min(end, n - 1)));
        if (withSpacing)
            advance += CharSpacing();
        return {advance, height};
    }
    start = std::max(0, start);
    end = std::min(end, n - 1);
    if (text.at(end).unicode() == kCR)
        --end;
    int advance = 0;
    for (int i = start; i <= end; ++i) {
        advance += CharExtraAt(i);
        // A cluster's advance is added at its first character only. Two characters sharing a glyph
        // have clusters 0, 0: the first brings the whole advance, the second just its own extra.
        const bool clusterStart = i == 0 || i >= int(clusters.size()) || clusters[size_t(i)] != clusters[size_t(i - 1)];
        if (clusterStart)
            advance += ClusterAdvance(i);
    }
    return {advance, height};
}

// Takes a point measured from the pen, u along the text and v downward across it. With the pen at
// (100, 50) and a turn of 900, u 10 and v -20 land on (120, 60).
POINT CLxString::MapRunPoint(int u, int v) const
{
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    switch (turn / 900) {
    case 1: return POINT(penX - v, penY + u);
    case 2: return POINT(penX - u, penY - v);
    case 3: return POINT(penX + v, penY - u);
    default: return POINT(penX + u, penY + v);
    }
}

std::pair<POINT, SIZE> CLxString::GetCaretPos(int index) const
{
    // The caret does not stop inside a cluster, so the index moves back to where its cluster
    // starts.
    index = ClusterStart(index);
    int advance = GetRangeExtent(0, index - 1, FALSE).first;
    // Right to left, the text begins at the far edge: index 0 puts the caret at the full width.
    if (analysis.fRTL)
        advance = width - advance;
    RECT r;
    const POINT a = MapRunPoint(advance, -lineAscent), b = MapRunPoint(advance, lineDescent);
    // Turned text can bring the two ends in either order, so the smaller coordinates become the
    // corner.
    r = RECT(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    int turn = angle + (vertical ? 900 : 0);
    turn = ((turn % 3600) + 3600) % 3600;
    const int extent = lineAscent + lineDescent;
    const SIZE size = (turn == 900 || turn == 2700) ? SIZE(extent, 1) : SIZE(1, extent);
    return {POINT(r.left, r.top), size};
}

RECT CLxString::GetCharRect(int first, int count) const
{
    const int before = GetRangeExtent(0, first - 1, FALSE).first;
    const int span = GetRangeExtent(first, first + count - 1, FALSE).first;
    int u0 = before, u1 = before + span;
    // The range is mirrored within the width. With width 100, 30 before it and a span of 20, it
    // covers 50 to 70.
    if (analysis.fRTL && !vertical) {
        u0 = width - before - span;
        u1 = width - before;
    }
    const POINT a = MapRunPoint(u0, -lineAscent), b = MapRunPoint(u1, lineDescent);
    RECT r(a.x, a.y, b.x, b.y);
    // A turn can leave the corners in the wrong order.
    r.NormalizeRect();
    return r;
}

RECT CLxString::GetBlackBoxRect(LxDC* /*dc*/) const
{
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    if (IsVerticalSingleByte())
        return RECT(0, 0, GetSize() * tm.tmHeight, tm.tmMaxCharWidth);
    const RECT m = GetEffectMargins(std::max(effectUnit, 6));
    RECT box;
    bool any = false;
    int advance = 0;
    for (size_t g = 0; g < glyphMetrics.size() && g < advances.size(); ++g) {
        const GLYPHMETRICS& gm = glyphMetrics[g];
        const GOFFSET off = g < glyphOffsets.size() ? glyphOffsets[g] : GOFFSET();
        const int left = advance + gm.gmptGlyphOrigin.x + off.du;
        // A glyph's origin is measured upward from the baseline while the box grows downward,
        // hence the signs.
        const int top = -gm.gmptGlyphOrigin.y - off.dv;
        const RECT r(left - m.left, top - m.top, left + int(gm.gmBlackBoxX) + m.right,
                     top + int(gm.gmBlackBoxY) + m.bottom);
        // The first glyph sets the box, so that the starting rectangle does not become part of the
        // union.
        if (!any)
            box = r;
        else
            box = RECT(std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                       std::max(box.bottom, r.bottom));
        any = true;
        advance += advances[g];
    }
    box.right += 8;
    return box;
}

int CLxString::PlaceAt(int placeAngle, const RECT& line, int a, int b)
{
    // Saturated: a crafted text places its lines past the int range.
    const int64_t along = int64_t(a) + indent;
    // Only exact quarter turns are told apart, and any other angle is placed as upright. At 900,
    // with right 500, top 20, a 30, indent 5 and b 40, the pen goes to (460, 55).
    switch (((placeAngle % 3600) + 3600) % 3600) {
    case 900:
        penX = SaturateInt(int64_t(line.right) - b);
        penY = SaturateInt(int64_t(line.top) + along);
        break;
    case 1800:
        penX = SaturateInt(int64_t(line.right) - along);
        penY = SaturateInt(int64_t(line.bottom) - b);
        break;
    case 2700:
        penX = SaturateInt(int64_t(line.left) + b);
        penY = SaturateInt(int64_t(line.bottom) - along);
        break;
    default:
        penX = SaturateInt(int64_t(line.left) + along);
        penY = SaturateInt(int64_t(line.top) + b);
        break;
    }
    if (embeddedObject) {
        // Turned first, in whole degrees, because the rectangle read below has to be that of the
        // turned object.
        embeddedObject->Rotate(placeAngle / 10);
        // The frame starts at the pen along the line and reaches `ascent` above the baseline,
        // both turned with the line: in a column the object sits centred on the column.
        const RECT r = embeddedObject->m_rect;
        int left, top;
        switch (((placeAngle % 3600) + 3600) % 3600) {
        case 900:
            left = penX + ascent - r.Width();
            top = penY + leftOverhang;
            break;
        case 1800:
            left = penX - leftOverhang - r.Width();
            top = penY + ascent - r.Height();
            break;
        case 2700:
            left = penX - ascent;
            top = penY - leftOverhang - r.Height();
            break;
        default:
            left = penX + leftOverhang;
            top = penY - ascent;
            break;
        }
        // Moved by the difference between the wanted and the present corner, so the object keeps
        // its size.
        embeddedObject->Offset(left - r.left, top - r.top);
    }
    return along;
}

void CLxString::GetCharBox(int i, GLYPHMETRICS* box) const
{
    GetCharBox(i, box, GetCharBoxMargins());
}

void CLxString::GetCharBox(int i, GLYPHMETRICS* box, const RECT& m) const
{
    // The box is cleared before the index is checked, so a bad index gives an empty box and not
    // old values.
    if (!box)
        return;
    *box = GLYPHMETRICS();
    const int n = GetSize();
    if (i < 0 || i >= n || i >= int(clusters.size()))
        return;
    // The first character of a cluster carries the box for all of it. The others keep an empty
    // one, without margins.
    if (i > 0 && clusters[size_t(i)] == clusters[size_t(i - 1)])
        return;
    const TEXTMETRICW& tm = outlineMetrics->otmTextMetrics;
    const int glyphCount = int(std::min(glyphMetrics.size(), advances.size()));
    const int first = clusters[size_t(i)];
    const bool byGlyphs = !vertical || IsMultiByteFont();
    if (byGlyphs && i + 1 < n && i + 1 < int(clusters.size()) &&
        clusters[size_t(i) + 1] == first + (analysis.fRTL ? -1 : 1) && first >= 0 && first < glyphCount) {
        // A character of one glyph, as most are (the next character's glyph follows it in
        // the run's direction): that glyph's box.
        const GLYPHMETRICS& gm = glyphMetrics[size_t(first)];
        box->gmBlackBoxX = UINT(std::max(0, int(gm.gmBlackBoxX)));
        box->gmBlackBoxY = UINT(std::max(0, int(gm.gmBlackBoxY)));
        box->gmptGlyphOrigin = gm.gmptGlyphOrigin;
        box->gmCellIncX = int16_t(std::clamp(advances[size_t(first)], -32768, 32767));
        box->gmCellIncY = gm.gmCellIncY;
        box->gmBlackBoxX += UINT(m.left + m.right + 8);
        box->gmBlackBoxY += UINT(m.top + m.bottom);
        box->gmptGlyphOrigin.x += 4 - m.left;
        return;
    }
    // Finds where the cluster's glyphs end. It stays -1 for the last cluster, which has no
    // character after it.
    int next = -1;
    for (int k = i + 1; k < n && k < int(clusters.size()); ++k) {
        if (clusters[size_t(k)] != first) {
            next = clusters[size_t(k)];
            break;
        }
    }
    if (byGlyphs) {
        // The cluster's glyphs: up to the next cluster's first glyph, or downward right to left.
        const int step = analysis.fRTL ? -1 : 1;
        // With clusters 0, 0, 2 the first character takes glyphs 0 and 1. Right to left, with
        // clusters 3, 1, 0, it takes 3 and 2. The last cluster runs to the end of the array, or
        // down to glyph 0.
        const int stop = analysis.fRTL ? (next >= 0 ? next : -1) : (next >= 0 ? next : glyphCount);
        int advance = 0, cellY = 0;
        bool any = false;
        int left = 0, top = 0, right = 0, bottom = 0;
        for (int g = first; g != stop && g >= 0 && g < glyphCount; g += step) {
            const GLYPHMETRICS& gm = glyphMetrics[size_t(g)];
            const int l = advance + gm.gmptGlyphOrigin.x, t = gm.gmptGlyphOrigin.y;
            const int r = l + int(gm.gmBlackBoxX), bt = t - int(gm.gmBlackBoxY);
            if (!any) {
                left = l, top = t, right = r, bottom = bt;
            } else {
                // Heights count upward here, so the top is the largest value and the bottom the
                // smallest.
                left = std::min(left, l), top = std::max(top, t), right = std::max(right, r),
                bottom = std::min(bottom, bt);
            }
            any = true;
            advance += advances[size_t(g)];
            cellY += gm.gmCellIncY;
        }
        box->gmBlackBoxX = UINT(std::max(0, right - left));
        box->gmBlackBoxY = UINT(std::max(0, top - bottom));
        box->gmptGlyphOrigin = POINT(left, top);
        box->gmCellIncX = int16_t(std::clamp(advance, -32768, 32767));
        box->gmCellIncY = int16_t(std::clamp(cellY, -32768, 32767));
    } else if (first < int(advances.size()) && advances[size_t(first)] != 0) {
        box->gmBlackBoxX = UINT(tm.tmHeight);
        box->gmBlackBoxY = UINT(tm.tmAveCharWidth);
        box->gmCellIncX = int16_t(tm.tmHeight);
    }
    // The added width is shared out by moving the origin. With margins of 6 the box grows by 20
    // and starts 2 further left.
    box->gmBlackBoxX += UINT(m.left + m.right + 8);
    box->gmBlackBoxY += UINT(m.top + m.bottom);
    box->gmptGlyphOrigin.x += 4 - m.left;
}

// ---- Placement and drawing helpers -------------------------------------------------------

int CLxString::SetCharSpacing(const std::vector<UINT>* spacing, int start)
{
    const int n = GetSize();
    // Positions outside the list, and a missing list, read as no extra spacing.
    const auto at = [spacing](int i) -> UINT {
        return spacing && i >= 0 && i < int(spacing->size()) ? (*spacing)[size_t(i)] : 0;
    };
    charExtra.assign(size_t(n), 0);
    // Without spacing every character's is the zero it already holds.
    if (spacing) {
        for (int i = 0; i < n; ++i)
            charExtra[size_t(i)] = at(start + i);
    }
    // The extra of the character just before the run. A run of three starting at 5 takes entries 5
    // to 7 for itself and entry 4 here. GetRangeExtent uses it for a whole run read right to left.
    startExtra = start > 0 ? int(at(start - 1)) : 0;
    return n;
}

std::vector<int> CLxString::ClusterStarts(int glyphCount) const
{
    const int n = std::min(int(clusters.size()), GetSize());
    std::vector<int> starts;
    // Without extra spacing the result is empty, so a caller has to check its size before looking
    // up a glyph.
    if (std::all_of(charExtra.begin(), charExtra.end(), [](UINT e) { return e == 0; }))
        return starts;
    // Turns the cluster array round, from glyph to first character. Clusters 0, 0, 2 over three
    // glyphs give 0, -1, 2, where -1 marks a glyph that starts no cluster.
    starts.assign(size_t(std::max(glyphCount, 0)), -1);
    for (int c = 0; c < n; ++c) {
        const int glyph = clusters[size_t(c)];
        // The first character whose cluster starts at the glyph, as the cluster search found.
        if (glyph < glyphCount && (c == 0 || clusters[size_t(c - 1)] != glyph) && starts[size_t(glyph)] < 0)
            starts[size_t(glyph)] = c;
    }
    s_placementSteps.Add(n);
    return starts;
}

void CLxString::AdvancePen(int* x, int* y, const TEXTMETRICW* tm, int glyph, int penAngle, int clusterStart) const
{
    // A glyph outside the advances leaves the pen where it is.
    if (!x || !y || !tm || glyph < 0 || glyph >= int(advances.size()))
        return;
    s_placementSteps.Add();
    const int advance = advances[size_t(glyph)];
    // In a single-byte column an advancing glyph steps by the font's height, as in SpanOf, so that
    // the pen ends where the measured width says.
    int step = (!vertical || IsMultiByteFont()) ? advance : (advance != 0 ? tm->tmHeight : 0);
    // The spacing of the cluster that starts at this glyph.
    if (clusterStart >= 0)
        step += CharExtraAt(clusterStart);
    // A glyph without advance gets no general spacing, though it still gets the extra of a cluster
    // starting at it.
    if (advance != 0)
        step += SpacingOf(IsVerticalSingleByte() ? tm->tmHeight : tm->tmAveCharWidth);
    // Needs a quarter turn: any angle other than 0, 900 and 1800 moves the pen upward, as 2700
    // does.
    switch (((penAngle % 3600) + 3600) % 3600) {
    case 0: *x += step; break;
    case 900: *y += step; break;
    case 1800: *x -= step; break;
    default: *y -= step; break;
    }
}
