// Shaping of arranged text: the whole text is itemised once, and the items are shaped in
// visual order into one glyph array, so that the glyphs can be laid along the guide one by one.
#include "decor/ArrangeObj.h"

#include "layout/LxDoc.h"
#include "layout/LxDocShell.h"
#include "layout/LxView.h"
#include "layout/files/LxTextBudget.h"
#include "platform/LxProfile.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptItemize.h"
#include "platform/text/LxScriptShape.h"

#include <algorithm>

namespace {

// The digit rule of the user locale last seen; recorded again only when the locale changes.
struct ArrangeDigits {
    QString locale;
    bool recorded = false;
    SCRIPT_DIGITSUBSTITUTE sds;
};

ArrangeDigits& ArrangeDigitRule()
{
    // One record serves every arranged object and lasts for the rest of the run, so the locale's
    // digit rule is not looked up for each text.
    static ArrangeDigits digits;
    return digits;
}

}  // namespace

// The first source found decides: the object's own document, then the document of the layout view
// pane, then the active layout document, and last the stored profile setting. An object not yet
// placed in a document thus follows the layout the user is looking at.
bool CArrangeObj::ReadsRightToLeft() const
{
    if (m_pDocument)
        return m_pDocument->m_bRightToLeft != 0;
    LxDocShell& shell = LxDocShell::Instance();
    CLxView* pane = shell.GetLayoutViewPane();
    const CLxDoc* viewDocument = pane ? dynamic_cast<CLxDoc*>(pane->GetDocument()) : nullptr;
    if (!viewDocument)
        viewDocument = shell.GetActiveLayoutDocument();
    if (viewDocument)
        return viewDocument->m_bRightToLeft != 0;
    return LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("RTLMode"), 0) != 0;
}

// The member arrays are lent to ShapeLine and taken back afterwards. ShapeLine clears them on
// every path before filling them, so the old glyphs contribute only their storage and never mix
// with the new ones.
void CArrangeObj::ShapeText()
{
    ShapedGlyphs shaped;
    shaped.glyphs = std::move(glyphs);
    shaped.clusters = std::move(clusterMap);
    shaped.advances = std::move(advances);
    shaped.offsets = std::move(glyphOffsets);
    // An empty text skips the direction query. The old flag goes in because ShapeLine hands it
    // back unchanged when no item gets shaped.
    glyphIndexFlag = ShapeLine(fontInfo, text, !text.isEmpty() && ReadsRightToLeft(), shaped, glyphIndexFlag);
    glyphs = std::move(shaped.glyphs);
    clusterMap = std::move(shaped.clusters);
    advances = std::move(shaped.advances);
    glyphOffsets = std::move(shaped.offsets);
}

// Glyphs, advances and offsets grow in step, one entry per glyph, while clusters gets one entry
// per character, item after item in visual order. The answer is 1 when the glyph array holds glyph
// indices and 0 when it holds character codes; MeasureGlyphWidths needs it to ask for the right
// outlines.
int CArrangeObj::ShapeLine(const CLxFontInfo& fontRecord, const QString& text, bool rightToLeft, ShapedGlyphs& out,
                           int indexFlag)
{
    std::vector<WORD>& glyphs = out.glyphs;
    std::vector<WORD>& clusterMap = out.clusters;
    std::vector<int>& advances = out.advances;
    std::vector<GOFFSET>& glyphOffsets = out.offsets;
    int glyphIndexFlag = indexFlag;
    const int length = int(text.size());
    if (length == 0) {
        glyphs.clear();
        clusterMap.clear();
        advances.clear();
        glyphOffsets.clear();
        return glyphIndexFlag;
    }
    // Past the operation's text budget the text is left without glyphs.
    if (!LxTextBudget::ChargeRun(length)) {
        clusterMap.clear();
        glyphs.clear();
        advances.clear();
        glyphOffsets.clear();
        return glyphIndexFlag;
    }
    const LxFont font(fontRecord.logFont);
    // Room for one item's glyphs, sized for the whole text because a single item may cover all of
    // it: 10 characters give 36 entries.
    const int room = length * 2 + 16;

    SCRIPT_STATE state;
    state.fGcpClusters = 1;
    // An odd embedding level reads right to left, so 1 makes that the base direction of the whole
    // text.
    state.uBidiLevel = rightToLeft ? 1 : 0;
    SCRIPT_CONTROL control;
    ArrangeDigits& digits = ArrangeDigitRule();
    const QString locale = LxUserLocaleName();
    if (!digits.recorded || locale != digits.locale) {
        LxScriptRecordDigitSubstitution(locale, &digits.sds);
        digits.locale = locale;
        digits.recorded = true;
    }
    LxScriptApplyDigitSubstitution(&digits.sds, &control, &state);

    const auto* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    std::vector<SCRIPT_ITEM> items(static_cast<size_t>(length) + 1);
    int itemCount = 0;
    // A failure counts as no items: the loop below does not run and the text ends up without
    // glyphs.
    if (FAILED(LxScriptItemize(chars, length, length + 1, &control, &state, items.data(), &itemCount)) ||
        itemCount <= 0)
        itemCount = 0;
    std::vector<BYTE> levels(static_cast<size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i)
        levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
    // Entry v names the logical item standing at place v from the left. Levels 0, 1, 1, 0 give the
    // order 0, 2, 1, 3.
    std::vector<int> visualToLogical(static_cast<size_t>(itemCount));
    if (itemCount > 0)
        LxScriptLayout(itemCount, levels.data(), visualToLogical.data(), nullptr);

    clusterMap.clear();
    glyphs.clear();
    advances.clear();
    glyphOffsets.clear();

    std::vector<WORD> itemGlyphs(static_cast<size_t>(room));
    std::vector<WORD> itemClusters(static_cast<size_t>(length));
    std::vector<SCRIPT_VISATTR> attrs(static_cast<size_t>(room));
    std::vector<int> itemAdvances(static_cast<size_t>(room));
    std::vector<GOFFSET> itemOffsets(static_cast<size_t>(room));
    LxScriptCache cache;
    for (int v = 0; v < itemCount; ++v) {
        const int item = visualToLogical[size_t(v)];
        const int start = items[size_t(item)].iCharPos;
        // An item ends where the next one in logical order starts, not the next in visual order;
        // the last ends with the text.
        const int end = item + 1 < itemCount ? items[size_t(item) + 1].iCharPos : length;
        const int count = std::max(0, end - start);
        SCRIPT_ANALYSIS sa = items[size_t(item)].a;
        // Depends on the font alone, so every item of a text gets the same flag. fNoGlyphIndex is
        // its inverse and must be set before shaping.
        glyphIndexFlag = fontRecord.GetMultiByteCharsetKind() != 0 || (font.GetFontLanguageInfo() & FLI_GLYPHS) ? 1 : 0;
        sa.fNoGlyphIndex = glyphIndexFlag ? 0 : 1;
        int glyphCount = 0;
        HRESULT hr = LxScriptShape(font, &cache, chars + start, count, room, &sa, itemGlyphs.data(),
                                   itemClusters.data(), attrs.data(), &glyphCount);
        // The font lacks this script: a second try without script rules still yields glyphs, if
        // only the font's missing-glyph sign.
        if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
            sa.eScript = SCRIPT_UNDEFINED;
            hr = LxScriptShape(font, &cache, chars + start, count, room, &sa, itemGlyphs.data(), itemClusters.data(),
                               attrs.data(), &glyphCount);
        }
        glyphCount = std::clamp(glyphCount, 0, room);
        // Clusters come back counted from the item's first glyph and are shifted to the whole
        // array: after 5 glyphs, an item's clusters 0 and 1 become 5 and 6.
        const auto before = WORD(glyphs.size());
        // The arrays are padded with zeros so that they stay in step. A zero advance makes
        // MeasureGlyphWidths count no width of its own for the glyph.
        if (FAILED(hr)) {
            clusterMap.insert(clusterMap.end(), size_t(count), WORD(0));
            glyphs.insert(glyphs.end(), size_t(glyphCount), WORD(0));
            advances.insert(advances.end(), size_t(glyphCount), 0);
            glyphOffsets.insert(glyphOffsets.end(), size_t(glyphCount), GOFFSET());
            cache.Clear();
            continue;
        }
        for (int k = 0; k < count; ++k)
            clusterMap.push_back(WORD(before + itemClusters[size_t(k)]));
        glyphs.insert(glyphs.end(), itemGlyphs.begin(), itemGlyphs.begin() + glyphCount);
        if (SUCCEEDED(LxScriptPlace(font, &cache, itemGlyphs.data(), glyphCount, attrs.data(), &sa, itemAdvances.data(),
                                    itemOffsets.data(), nullptr))) {
            advances.insert(advances.end(), itemAdvances.begin(), itemAdvances.begin() + glyphCount);
            glyphOffsets.insert(glyphOffsets.end(), itemOffsets.begin(), itemOffsets.begin() + glyphCount);
        } else {
            // Glyphs that could not be placed are kept, with zero advances and offsets.
            advances.insert(advances.end(), size_t(glyphCount), 0);
            glyphOffsets.insert(glyphOffsets.end(), size_t(glyphCount), GOFFSET());
        }
        cache.Clear();
    }
    return glyphIndexFlag;
}
