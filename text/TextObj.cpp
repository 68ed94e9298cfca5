/*
 * Keeps a text as one string together with a list of owned runs, each a stretch of characters with
 * one font or an embedded object. The two are edited together, and a character index becomes a run
 * and an offset by adding up run sizes. InsertChar and DeleteSelection change the string, then the
 * runs, then the numbering areas, and last the length and caret. Itemize joins like runs, cuts
 * them again at script items and rebuilds lineRuns, which holds bare pointers to the same runs in
 * visual order. StepNumbering counts the marked areas up or down from their last character, with a
 * carry, and then asks for a new layout.
 */
#include "text/TextObj.h"

#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPanelList.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxScriptItemize.h"
#include "text/TextPanel.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_SERIAL(CTextObj, CFontObj, 1)

namespace {

constexpr UINT kStringText = 14000;

// Runs a deletion steps over, changes and moves.
LxWorkProbe g_deleteSteps("CTextObj.DeleteSteps");

// Covers the tone marks U+0E48 to U+0E4B and the cancellation mark U+0E4C, which are written above
// a consonant.
bool IsThaiTone(WCHAR c)
{
    return c >= 0x0E48 && c <= 0x0E4C;
}
// Combining vowel signs and marks above or below a consonant. They need a base character, and
// CheckThaiSequence refuses two of them in a row.
bool IsThaiSign(WCHAR c)
{
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || c == 0x0E47 || c == 0x0E4D;
}
// U+0E33 also needs a consonant before it, but it is kept out of IsThaiSign so that the test for
// two signs in a row lets it follow a sign.
bool IsThaiSignOrAm(WCHAR c)
{
    return IsThaiSign(c) || c == 0x0E33;
}
// Vowels that take a place of their own in the line, so a tone or sign cannot sit on them.
bool IsThaiVowel(WCHAR c)
{
    return c == 0x0E30 || c == 0x0E32 || (c >= 0x0E40 && c <= 0x0E44);
}

// The digit rule recorded for the user locale, recorded again only when that locale changes.
struct DigitSubstitution {
    QString locale;
    // Needed beside the name: a locale with an empty name would equal the initial value, and no
    // rule would be recorded for it.
    bool recorded = false;
    SCRIPT_DIGITSUBSTITUTE sds;
};
DigitSubstitution& Digits()
{
    static DigitSubstitution digits;
    return digits;
}

}  // namespace

// These stay zero until the first InitDefaults fills them all; s_fullDigitZero doubles as the mark
// that this has been done. StepChar reads them, which works because both constructors run
// InitDefaults.
WCHAR CTextObj::s_fullDigitZero = 0;
WCHAR CTextObj::s_fullDigitNine = 0;
WCHAR CTextObj::s_fullUpperA = 0;
WCHAR CTextObj::s_fullUpperZ = 0;
WCHAR CTextObj::s_fullLowerA = 0;
WCHAR CTextObj::s_fullLowerZ = 0;
WCHAR CTextObj::s_ideographicSpace = 0;

CTextObj::CTextObj()
{
    layoutPending = 1;
    InitDefaults();
    // Set after InitDefaults, which puts orgPoint back to 0.
    orgPoint = fontInfo.size;
    textRect = RECT{0, 0, 0, 0};
}

CTextObj::CTextObj(const RECT& rect) : CFontObj(rect)
{
    vertical = 0;
    InitDefaults();
    textRect = m_rect;
    orgPoint = fontInfo.size;
    // InitDefaults has just taken these flags from the panel's options; an object made from a
    // rectangle replaces them with fixed values, so the order matters.
    autoLF = 0;
    shrink = 1;
    clipFrame = 0;
    layoutPending = 1;
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_nFillKind = 0;
}

CTextObj::~CTextObj()
{
    DeleteRuns();
}

void CTextObj::DeleteRuns()
{
    // Emptied first because it points at the runs that are about to go.
    lineRuns.clear();
    for (const auto& run : runs) {
        // A run with an embedded object is left out here and is simply destroyed with its object
        // pointer by the clear below.
        if (run && !run->GetEmbeddedObject())
            run->GiveStorageToThread();
    }
    runs.clear();
}

CTextPanel* CTextObj::TextPanel()
{
    return CLxPanelList::Instance().Singleton<CTextPanel>();
}

void CTextObj::InitDefaults()
{
    text.clear();
    vertical = 0;
    combinedChars = 0;
    autoLenActive = 0;
    joinWithLineFeed = 0;
    orgPoint = 0;
    visualToLogical.clear();
    logicalToVisual.clear();
    itemCount = 0;
    reservedA = -1;
    reservedB = 0;
    reservedC = 0;
    horizontalAlignment = LEFT;
    verticalAlignment = 1;
    inLineAlignment = 0;
    caret = length = selStart = selEnd = 0;
    editing = 0;
    reservedD = 1;
    numAreas.clear();
    control = FREE;
    placeAtOrigin = 0;
    avoidRects.clear();
    fitScale = 10000;
    reservedE = 0;
    reservedF = reservedG = -1;
    nullBlock = 0;
    reservedH = 0;
    charSpace = lineSpace = 0;
    reservedI = 0;
    m_nLock = 0;

    // Read after control is set, since control picks the option. Without a panel a default-made
    // option is used.
    const CTextPanel* panel = TextPanel();
    const TextModeOption option = panel ? panel->modeOptions[control] : TextModeOption{};
    shrink = option.shrink;
    autoLF = option.autoLF;
    aspectNormal = option.fontAspect;
    avoidImage = option.avoidImage;
    clipFrame = control == FIXEDFRAME && !option.shrink ? 1 : 0;

    if (!s_fullDigitZero) {
        s_fullDigitZero = 0xFF10;
        s_fullDigitNine = 0xFF19;
        s_fullUpperA = 0xFF21;
        s_fullUpperZ = 0xFF3A;
        s_fullLowerA = 0xFF41;
        s_fullLowerZ = 0xFF5A;
        s_ideographicSpace = 0x3000;
    }
}

// Turns the flags back into the mode number that SetTextMode takes. In a fixed frame autoLF is
// tested before clipFrame, because mode 3 may have both set and would otherwise be reported as
// mode 1.
int CTextObj::GetTextMode() const
{
    switch (control) {
    case FIXEDFRAME:
        if (autoLF)
            return shrink ? 6 : 3;
        if (clipFrame)
            return 1;
        return aspectNormal ? 2 : 4;
    case LONGTEXT:
        return 3;
    case AUTOLEN:
        return 5;
    case LONGTEXTFIXED:
        return 7;
    default:
        return 0;
    }
}

void CTextObj::SetTextMode(int mode)
{
    auto set = [this](int c, int s, int lf, int aspect, int clip) {
        control = c;
        shrink = s;
        autoLF = lf;
        aspectNormal = aspect;
        clipFrame = clip;
    };
    switch (mode) {
    case 1: set(FIXEDFRAME, 0, 0, 1, 1); break;
    case 2: set(FIXEDFRAME, 1, 0, 1, 0); break;
    // The old clipFrame decides the kind, and the arguments are worked out before set() overwrites
    // it. After mode 1 it is 1, so the object stays a fixed frame that wraps; after mode 2 it is 0
    // and the object becomes LONGTEXT. GetTextMode gives 3 for both.
    case 3: set(clipFrame ? FIXEDFRAME : LONGTEXT, 0, 1, 1, clipFrame); break;
    case 4: set(FIXEDFRAME, 1, 0, 0, 0); break;
    case 5: set(AUTOLEN, 1, 0, 1, 0); break;
    case 6: set(FIXEDFRAME, 1, 1, 1, 0); break;
    case 7: set(LONGTEXTFIXED, 1, 1, 1, 0); break;
    // Any other number gives mode 0, which leaves aspectNormal as it was.
    default: set(FREE, 0, 0, aspectNormal, 0); break;
    }
}

void CTextObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringText);
}

CLxPanel* CTextObj::GetPanel() const
{
    return TextPanel();
}

UINT CTextObj::GetCapabilities(UINT mask) const
{
    return mask & kCapabilities;
}

std::unique_ptr<CLxString> CTextObj::CopyRun(const CLxString& source)
{
    auto run = std::make_unique<CLxString>();
    run->Assign(source);
    // The embedded object has to name this object as its parent and share its document, not those
    // of the source run's owner.
    if (CLxObj* obj = run->GetEmbeddedObject()) {
        obj->m_pParent = this;
        obj->m_pDocument = m_pDocument;
    }
    return run;
}

LxObjPtr CTextObj::Clone()
{
    auto copy = MakeLxObj<CTextObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

void CTextObj::CopyFrom(const CTextObj& source)
{
    // Copying onto itself would lose the text's runs, because DeleteRuns empties the list before
    // it is read.
    if (&source == this)
        return;
    CLxObj::CopyFrom(source);
    CopyFontPart(source);
    // Comes before the runs are copied: it hands the object's font to each run present, which
    // would flatten a source with mixed fonts. It also sets the selection to the whole text, so
    // the source's selection is copied after it.
    CopyStyle(&source, 0xFFFFFFFFu);
    text = source.text;
    avoidRects = source.avoidRects;
    textRect = source.textRect;
    numAreas = source.numAreas;
    caret = source.caret;
    length = source.length;
    selStart = source.selStart;
    selEnd = source.selEnd;
    nullBlock = source.nullBlock;
    layoutPending = source.layoutPending;
    orgPoint = source.orgPoint;
    combinedChars = source.combinedChars;
    control = source.control;
    shrink = source.shrink;
    autoLF = source.autoLF;
    aspectNormal = source.aspectNormal;
    clipFrame = source.clipFrame;
    avoidImage = source.avoidImage;
    reservedA = source.reservedA;
    reservedI = source.reservedI;
    DeleteRuns();
    runs.reserve(source.runs.size());
    for (const auto& run : source.runs)
        runs.push_back(CopyRun(*run));
    visualToLogical = source.visualToLogical;
    logicalToVisual = source.logicalToVisual;
    itemCount = source.itemCount;
    // The source's lineRuns point at the source's runs and cannot be copied. The new list starts
    // in logical order; BuildLineRuns puts it in visual order.
    lineRuns = RunPointers();
    m_rect = source.m_rect;
    layoutPending = 0;
}

int CTextObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    // The full mask contains the top bit too, so it is tested by itself. In a partial mask the top
    // bit leaves out the font part done by the base class.
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CFontObj::CopyStyle(source, mask);
    // From here on the mask no longer selects fields: a text source gives all its text settings,
    // while another kind of source ends with the base class result.
    const auto* other = dynamic_cast<const CTextObj*>(source);
    if (!other)
        return result;
    vertical = other->vertical;
    reservedC = other->reservedC;
    horizontalAlignment = other->horizontalAlignment;
    verticalAlignment = other->verticalAlignment;
    inLineAlignment = other->inLineAlignment;
    control = other->control;
    shrink = other->shrink;
    autoLF = other->autoLF;
    aspectNormal = other->aspectNormal;
    clipFrame = other->clipFrame;
    avoidImage = other->avoidImage;
    charSpace = other->charSpace;
    lineSpace = other->lineSpace;
    orgPoint = other->orgPoint;
    fitScale = other->fitScale;
    reservedB = 0;
    editing = 0;
    reservedH = 0;
    selStart = 0;
    selEnd = length;
    for (const auto& run : runs) {
        // With 0x400 in a partial mask a run takes just the face name and size and keeps the rest
        // of its own font. Otherwise it gets the object's whole font.
        if (mask != 0xFFFFFFFFu && (mask & 0x400)) {
            CLxFontInfo font = run->fontInfo;
            font.SetFaceName(fontInfo.FaceName());
            font.SetSize(fontInfo.size);
            run->SetFontInfo(font, 1);
        } else {
            run->SetFontInfo(fontInfo, -1);
        }
    }
    layoutPending = 0;
    return 1;
}

// ---- Itemisation and line-run order ------------------------------------------------------------

BYTE CTextObj::BaseBidiLevel() const
{
    // The level comes from the first source that has one: a value set for this layout, then the
    // document, then the profile. 1 means right to left, and a negative layoutBidiLevel means that
    // none was set.
    if (layoutBidiLevel >= 0)
        return BYTE(layoutBidiLevel);
    if (m_pDocument)
        return m_pDocument->m_bRightToLeft ? 1 : 0;
    // Every layout asks; the profile is read again only after something may have changed it.
    thread_local struct {
        std::uint64_t revision = 0;
        BYTE level = 0;
    } kept;
    const std::uint64_t revision = LxProfile::Revision();
    if (kept.revision != revision) {
        const int mode =
            LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("RTLMode"), 0);
        kept.level = mode ? 1 : 0;
        kept.revision = revision;
    }
    return kept.level;
}

void CTextObj::Itemize()
{
    // Undoes the cuts of earlier passes. Without it each layout would start from the pieces of the
    // last one, and runs of like font would stay apart.
    MergeLikeRuns();
    SCRIPT_STATE state;
    state.fGcpClusters = 1;
    state.uBidiLevel = BaseBidiLevel();
    SCRIPT_CONTROL scriptControl;
    DigitSubstitution& digits = Digits();
    const QString& locale = LxUserLocaleName();
    if (!digits.recorded || locale != digits.locale) {
        LxScriptRecordDigitSubstitution(locale, &digits.sds);
        digits.locale = locale;
        digits.recorded = true;
    }
    LxScriptApplyDigitSubstitution(&digits.sds, &scriptControl, &state);

    // Both limits are needed: length may not run past the string that is handed to the itemiser.
    const int len = std::clamp(length, 0, int(text.size()));
    // Scratch arrays kept by the thread: itemising allocates only when a text is longer than any before.
    thread_local std::vector<SCRIPT_ITEM> items;
    thread_local std::vector<BYTE> levels;
    thread_local std::vector<int> v2l, l2v;
    // Itemising writes every item it gives and the end after them: none is cleared before.
    if (items.size() < size_t(len) + 1)
        items.resize(size_t(len) + 1);
    // Zeroed before the call, so that an itemiser which gives nothing is noticed by the test that
    // follows.
    itemCount = 0;
    if (len > 0)
        LxScriptItemize(reinterpret_cast<const WCHAR*>(text.utf16()), len, len + 1, &scriptControl, &state, items.data(), &itemCount);
    if (len > 0 && (itemCount <= 0 || itemCount > len)) {
        // A non-empty text keeps its runs: without items it stays one left-to-right item.
        itemCount = 1;
        items[0] = SCRIPT_ITEM{};
        items[1] = SCRIPT_ITEM{};
        items[1].iCharPos = len;
    }

    levels.assign(size_t(std::max(itemCount, 0)), 0);
    for (int i = 0; i < itemCount; ++i)
        levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
    // An entry a character; past the items, and for one item, the zeros already there.
    visualToLogical.assign(size_t(len), 0);
    logicalToVisual.assign(size_t(len), 0);
    // The arrays have a place for each character but are filled by item number. Three items with
    // levels 0, 1, 1 give logicalToVisual 0, 2, 1: the two right-to-left items change places.
    if (itemCount > 1) {
        v2l.assign(size_t(itemCount), 0);
        l2v.assign(size_t(itemCount), 0);
        LxScriptLayout(itemCount, levels.data(), v2l.data(), l2v.data());
        const auto order = qsizetype(std::min(itemCount, len));
        std::copy_n(v2l.begin(), order, visualToLogical.begin());
        std::copy_n(l2v.begin(), order, logicalToVisual.begin());
    }

    // Cut the runs at item starts.
    int start = 0;
    // A pass cuts at the first item start inside the run, and the remainder becomes the next run,
    // which the next pass looks at. One run of 8 characters with items at 0, 3 and 5 becomes runs
    // of 3, 2 and 3. Afterwards no run spans two items.
    for (size_t r = 0; r < runs.size(); ++r) {
        int end = start + runs[r]->GetSize();
        for (int i = 1; i < itemCount; ++i) {
            const int pos = items[size_t(i)].iCharPos;
            if (pos > start && pos < end) {
                SplitRunAtItem(runs[r].get(), pos - start);
                end = pos;
                break;
            }
        }
        start = end;
    }

    // Match runs to items.
    start = 0;
    int item = 0;
    size_t r = 0;
    for (; r < runs.size(); ++r) {
        // An empty text stops here at once, so all its runs are dropped below.
        if (itemCount <= 0 || start >= len)
            break;
        // Runs and items both ascend, so the item number just moves forward and is not searched
        // for again from the start.
        while (item + 1 < itemCount && items[size_t(item) + 1].iCharPos <= start)
            ++item;
        CLxString* run = runs[r].get();
        run->itemCharPos = items[size_t(item)].iCharPos;
        run->analysis = items[size_t(item)].a;
        run->itemIndex = item;
        run->FitClustersToText();
        // Decided anew for each run, because it depends on the run's font while one item's
        // analysis may serve several runs. It is set for a multi-byte font that does not run right
        // to left, and for a font whose language information lacks FLI_GLYPHS.
        run->analysis.fNoGlyphIndex = 0;
        if (run->IsMultiByteFont() && !run->analysis.fRTL) {
            run->analysis.fNoGlyphIndex = 1;
        } else {
            if (!(LxFont::LanguageInfoOf(run->MeasureLogFont()) & FLI_GLYPHS))
                run->analysis.fNoGlyphIndex = 1;
        }
        start += run->GetSize();
    }
    // Runs beyond the last item hold no text.
    while (runs.size() > r) {
        const CLxString* extra = runs.back().get();
        lineRuns.erase(std::remove(lineRuns.begin(), lineRuns.end(), extra), lineRuns.end());
        runs.pop_back();
    }
    // TRUE clears the visual line end marks of the former order before new ones are set.
    BuildLineRuns(TRUE);
}

// Cuts a run in two and returns the index of the second part, or -1 when the run is not in the
// list or the offset lies at an edge. Cutting 8 characters at 3 leaves 3 in the given run, whose
// pointer stays valid, and puts 5 in a new run after it. lineRuns does not know the new run until
// BuildLineRuns is called.
int CTextObj::SplitRunAtItem(CLxString* run, int offset)
{
    const size_t at = RunIndex(run);
    if (at == runs.size() || offset <= 0 || offset >= run->GetSize())
        return -1;
    const int index = int(at);
    auto second = std::make_unique<CLxString>(*run);
    second->RemoveChars(0, offset);
    second->itemIndex = run->itemIndex;
    second->analysis = run->analysis;
    run->RemoveChars(offset, run->GetSize() - offset);
    runs.insert(runs.begin() + index + 1, std::move(second));
    return index + 1;
}

// Gives runs.size() when the run is not in the list, so callers must test for that before using
// the index.
size_t CTextObj::RunIndex(const CLxString* run) const
{
    const auto it = std::find_if(runs.begin(), runs.end(), [run](const auto& owned) { return owned.get() == run; });
    return size_t(it - runs.begin());
}

std::vector<CLxString*> CTextObj::RunPointers() const
{
    std::vector<CLxString*> out;
    out.reserve(runs.size());
    for (const auto& run : runs)
        out.push_back(run.get());
    return out;
}

// Divides the runs into lines and orders each line by itself, since visual order does not reach
// across a line end. A line closes at a run that ends with a CR or carries a logical line end
// mark, or else at the last run.
void CTextObj::BuildLineRuns(BOOL reset)
{
    lineRuns.clear();
    // Every run takes one place in the line order.
    lineRuns.reserve(runs.size());
    size_t first = 0;
    while (first < runs.size()) {
        size_t last = first;
        for (; last < runs.size(); ++last) {
            const CLxString* run = runs[last].get();
            if (run->EndsWithCR() || run->lineEndLogical || run->lineEndLogicalB)
                break;
        }
        if (last == runs.size())
            last = runs.size() - 1;
        OrderLineRuns(first, last, reset, lineRuns);
        first = last + 1;
    }
}

// Appends the runs first to last, both included, to out in the order they appear on the line. The
// caller must give a range that is not empty and lies within runs.
void CTextObj::OrderLineRuns(size_t first, size_t last, BOOL reset, std::vector<CLxString*>& out) const
{
    const CLxString* end = runs[last].get();
    const bool byMark = !end->EndsWithCR() && (end->lineEndLogical || end->lineEndLogicalB);
    const bool lastLine = last + 1 == runs.size();

    // A run that ends with CR is kept out of the ordering and added last, whatever its direction.
    // BuildLineRuns closes a line at such a run, so there is at most one.
    CLxString* heldCR = nullptr;
    int lineEndMark = 0, areaEndMark = 0;
    // minPos keeps UINT_MAX when the line holds nothing but its CR run, and the ordering loop
    // below is then skipped.
    UINT minPos = UINT_MAX, maxPos = 0;
    // A run without a valid item counts as position 0, so it still gets a place in the line.
    auto visualPos = [this](const CLxString* run) {
        const int item = run->itemIndex;
        return item >= 0 && size_t(item) < logicalToVisual.size() ? logicalToVisual[size_t(item)] : 0u;
    };
    for (size_t k = first; k <= last; ++k) {
        CLxString* run = runs[k].get();
        if (run->lineEndLogical)
            lineEndMark = run->lineEndLogical;
        if (run->lineEndLogicalB)
            areaEndMark = run->lineEndLogicalB;
        if (reset)
            run->lineEnd = run->lineEndB = 0;
        if (run->EndsWithCR())
            heldCR = run;
        else {
            minPos = std::min(minPos, visualPos(run));
            maxPos = std::max(maxPos, visualPos(run));
        }
    }
    const size_t lineStart = out.size();
    for (UINT v = minPos; v <= maxPos && minPos != UINT_MAX; ++v) {
        // Of one item, the right-to-left runs come first, last one first, then the others in order.
        for (size_t k = last + 1; k-- > first;) {
            CLxString* run = runs[k].get();
            if (run != heldCR && visualPos(run) == v && run->IsRightToLeft())
                out.push_back(run);
        }
        for (size_t k = first; k <= last; ++k) {
            CLxString* run = runs[k].get();
            if (run != heldCR && visualPos(run) == v && !run->IsRightToLeft())
                out.push_back(run);
        }
    }
    // The mark was found on a run in logical order but belongs to the run that ends the line
    // visually. If A and B are one right-to-left item and B carries the mark, the order is B, A
    // and lineEnd goes to A. A line closed by CR and the last line get no such mark.
    if (byMark && !lastLine && reset && out.size() > lineStart) {
        if (lineEndMark)
            out.back()->lineEnd = lineEndMark;
        if (areaEndMark)
            out.back()->lineEndB = areaEndMark;
    }
    if (heldCR)
        out.push_back(heldCR);
}

int CTextObj::ChangeRunSizes(int flags, int mode, int amount)
{
    // With mode 0x80 the amount is in ten-thousandths, so 10000 would leave each size as it is; 0
    // tells the caller that nothing changed.
    if ((mode & 0x80) && amount == 10000)
        return 0;
    for (const auto& run : runs) {
        // Nested text objects are visited even when flags lack 0x100; that bit just decides
        // whether the runs at each level change their own font.
        if (auto* nested = dynamic_cast<CTextObj*>(run->GetEmbeddedObject()))
            nested->ChangeRunSizes(flags, mode, amount);
        if (!(flags & 0x100))
            continue;
        CLxFontInfo font = run->fontInfo;
        if (mode & 2)
            font.StepSize(amount);
        // The product is taken in 64 bits so that it cannot overflow, and the fraction is cut off:
        // size 105 with amount 15000 gives 157. The result is held between 10 and 9999.
        if (mode & 0x80)
            font.SetSize(std::clamp(int(qint64(font.size) * amount / 10000), 10, 9999));
        if (mode & 0x100)
            font.SetSize(std::clamp(font.size + amount, 10, 9999));
        run->SetFontInfo(font, mode);
        // Overwritten at each run, so the object's own size ends up as that of the last run.
        fontInfo.SetSize(run->fontInfo.size);
    }
    return 1;
}

// ---- Editing -------------------------------------------------------------------------------------

int CTextObj::FindRun(int index) const
{
    if (runs.empty())
        return -1;
    // Finds the first run whose end lies beyond index. With runs of 3 and 2 characters, index 2
    // gives run 0 and index 3 gives run 1. An index at or past the end gives the last run, so
    // callers that read a character must still compare the offset with the run's size.
    int end = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        end += runs[r]->GetSize();
        if (end > index)
            return int(r);
    }
    return int(runs.size()) - 1;
}

int CTextObj::GetRunStart(int runIndex) const
{
    int start = 0;
    for (int r = 0; r < runIndex && size_t(r) < runs.size(); ++r)
        start += runs[size_t(r)]->GetSize();
    return start;
}

// Returns the offset inside the run and sets out, or returns -1 with out null. Unless logical is
// true, the run must also be in lineRuns. An index at the end of the text gives the last run with
// an offset equal to its size.
int CTextObj::GetRunAt(int index, CLxString*& out, bool logical) const
{
    out = nullptr;
    const int r = FindRun(index);
    if (r < 0)
        return -1;
    CLxString* run = runs[size_t(r)].get();
    if (!logical && std::find(lineRuns.begin(), lineRuns.end(), run) == lineRuns.end())
        return -1;
    out = run;
    return index - GetRunStart(r);
}

// Reads from the runs, not from the string, and gives 0xFFFF where there is no character.
WCHAR CTextObj::GetCharAt(int index) const
{
    if (index < 0 || runs.empty())
        return 0xFFFF;
    const int r = FindRun(index);
    const int offset = index - GetRunStart(r);
    const CLxString* run = runs[size_t(r)].get();
    return offset < run->GetSize() ? run->GetAt(offset) : WCHAR(0xFFFF);
}

// Differs from GetCharAt at the end: an index at or past length gives 0, while a negative one
// still gives 0xFFFF.
WCHAR CTextObj::GetChar(int index) const
{
    return index >= length ? WCHAR(0) : GetCharAt(index);
}

void CTextObj::SetChar(int index, WCHAR ch)
{
    if (index < 0 || index >= length)
        return;
    const int r = FindRun(index);
    CLxString* run = runs[size_t(r)].get();
    const int offset = index - GetRunStart(r);
    if (offset >= run->GetSize())
        return;
    // The placeholder character stands for the embedded object, so overwriting it has to detach
    // the object as well.
    if (run->GetAt(offset) == CLxString::kObjectChar && run->GetEmbeddedObject())
        run->SetEmbeddedObject(nullptr);
    run->SetAt(offset, ch);
    if (index < text.size())
        text[index] = QChar(ch);
}

// Tells whether a character in the object's current font needs a run of its own instead of joining
// the run at index. That holds at the end of the text, beside an embedded object, and where the
// fonts differ.
int CTextObj::NeedsNewRun(int index) const
{
    const int r = FindRun(index);
    if (r < 0 || index == length)
        return 1;
    const CLxString* run = runs[size_t(r)].get();
    if (run->GetEmbeddedObject())
        return 1;
    return run->fontInfo.logFont.lfWidth != fontInfo.logFont.lfWidth || CLxFontInfo::Differs(run->fontInfo, fontInfo);
}

// Returns 1 when ch may be typed at index and 0 when it would be a Thai mark without a fitting
// base. Characters outside the Thai block pass at once.
int CTextObj::CheckThaiSequence(int index, WCHAR ch) const
{
    if (ch < 0x0E00 || ch > 0x0E7F)
        return 1;
    const WCHAR p = index > 0 ? GetCharAt(index - 1) : WCHAR(0);
    // At the start of the text or of a paragraph there is no consonant to carry a mark.
    if (runs.empty() || index == 0 || p == CLxString::kCR || p == 0) {
        if (IsThaiTone(ch) || IsThaiSignOrAm(ch))
            return 0;
    }
    // From index 2 on, stacked marks are refused too: a tone after another tone, or two signs in a
    // row such as U+0E34 and U+0E35.
    if (index > 1) {
        if (p >= 0x0E47 && p <= 0x0E4C && (IsThaiTone(ch) || ch == 0x0E47))
            return 0;
        if (IsThaiSign(p) && IsThaiSign(ch))
            return 0;
    }
    if (index > 0 && IsThaiVowel(p) && (IsThaiTone(ch) || IsThaiSignOrAm(ch)))
        return 0;
    // What the pair rules let through is left to the run at this place. Where there is no run, the
    // character is accepted.
    CLxString* run = nullptr;
    const int offset = GetRunAt(index, run, true);
    return run && offset >= 0 ? (run->IsValidThaiInput(offset, ch) ? 1 : 0) : 1;
}

// Keeps one run for NewEmptyRun to use again; a later one takes the place of the earlier. A run
// with an embedded object is not kept and ends with this call.
void CTextObj::RetireRun(std::unique_ptr<CLxString> run)
{
    if (!run->GetEmbeddedObject())
        retiredRun = std::move(run);
}

std::unique_ptr<CLxString> CTextObj::NewEmptyRun()
{
    // A run made for this object: it takes the object's angle and writing direction with its
    // font, so that new text in a turned object (a linked copy given its master's text) is
    // drawn turned as the text it replaces.
    if (retiredRun) {
        // This run may still hold its deleted characters, because RemoveRunRange retires whole
        // runs untouched. Renew therefore has to come before anything is inserted.
        std::unique_ptr<CLxString> run = std::move(retiredRun);
        run->Renew(*this);
        return run;
    }
    return std::make_unique<CLxString>(*this);
}

std::unique_ptr<CLxString> CTextObj::NewRun(WCHAR ch, CLxObj* embedded)
{
    std::unique_ptr<CLxString> run = NewEmptyRun();
    run->InsertChars(0, &ch, 1);
    if (embedded) {
        embedded->m_pDocument = m_pDocument;
        embedded->m_pParent = this;
        run->SetEmbeddedObject(embedded);
    }
    return run;
}

// Inserts at the start of the text or just after a CR. A CR ends its run, so the caret stands at
// the start of a run here, and the character can join that run at offset 0 when the font fits.
// Otherwise a new run goes in front of it, or at the end of the list.
void CTextObj::InsertNewRun(WCHAR ch, CLxObj* embedded)
{
    if (!NeedsNewRun(caret) && ch != CLxString::kCR && !embedded) {
        runs[size_t(FindRun(caret))]->InsertChars(0, &ch, 1);
        return;
    }
    std::unique_ptr<CLxString> run = NewRun(ch, embedded);
    const int r = caret < length ? FindRun(caret) : -1;
    if (r >= 0)
        runs.insert(runs.begin() + r, std::move(run));
    else
        runs.push_back(std::move(run));
}

// Works from the run before the caret, so typed text continues what precedes it. The caller must
// make sure that there is a run. If a character of another font goes in at caret 1 of "abc", the
// run is cut into "a" and "bc" and the new run is put between them.
void CTextObj::InsertIntoRun(WCHAR ch, CLxObj* embedded)
{
    const int r = FindRun(caret - 1);
    CLxString* q = runs[size_t(r)].get();
    const int offset = caret - GetRunStart(r);
    if (NeedsNewRun(caret - 1) || embedded) {
        if (offset < q->GetSize())
            SplitRunAtItem(q, offset);
        runs.insert(runs.begin() + r + 1, NewRun(ch, embedded));
        return;
    }
    q->InsertChars(offset, &ch, 1);
    // Keeps the rule that a CR is the last character of its run, on which the line division and
    // InsertNewRun depend.
    if (ch == CLxString::kCR && offset + 1 < q->GetSize())
        SplitRunAtItem(q, offset + 1);
}

// Returns the new caret, or 0 when the Thai check refuses the character. previous is the character
// before the caret if the caller knows it; 0xFFFF has it looked up in the runs.
int CTextObj::InsertChar(WCHAR ch, CLxObj* embedded, WCHAR previous)
{
    // Checked before the selection is deleted, so a refused character leaves the text as it was.
    if (!CheckThaiSequence(caret, ch))
        return 0;
    // With nullBlock set, the typed character replaces the whole text, whatever was selected.
    if (nullBlock) {
        selStart = 0;
        selEnd = length;
        caret = 0;
    }
    DeleteSelection();
    nullBlock = 0;
    caret = std::clamp(caret, 0, length);
    text.insert(caret, QChar(ch));
    bool newRun;
    if (previous == 0xFFFF) {
        const WCHAR before = caret > 0 ? GetCharAt(caret - 1) : WCHAR(0);
        newRun = caret == 0 || before == CLxString::kCR || before == 0;
    } else {
        newRun = previous == CLxString::kCR || previous == 0;
    }
    if (newRun)
        InsertNewRun(ch, embedded);
    else
        InsertIntoRun(ch, embedded);
    // Called with the caret not yet moved on, so that it is the index of the new character.
    ShiftNumberingAreas(caret);
    // Raised after the runs are changed: NeedsNewRun and InsertNewRun compare the caret with the
    // old length to recognise the end of the text.
    ++length;
    ++caret;
    selStart = selEnd = caret;
    if (embedded && embedded->m_pMergeField && m_pDocument)
        embedded->ApplyMergeRecord(m_pDocument->GetMergeLink(), FALSE);
    return caret;
}

// Returns 1 when characters were removed and 0 when the object is locked or nothing is selected.
// The selection may run backwards or reach past the text; it is sorted and clamped first.
int CTextObj::DeleteSelection()
{
    if (m_nLock & 1)
        return 0;
    const int min = std::clamp(std::min(selStart, selEnd), 0, length);
    const int max = std::clamp(std::max(selStart, selEnd), 0, length);
    const int count = max - min;
    if (count == 0)
        return 0;
    text.remove(min, count);
    // Rebuilt below; it must not point at a run this deletion frees.
    lineRuns.clear();
    RemoveRunRange(min, max);
    // FALSE leaves the visual line end marks on the remaining runs, because no new layout has been
    // made here.
    BuildLineRuns(FALSE);
    AdjustNumberingAreasForDelete(min, max);
    length -= count;
    caret = selStart = selEnd = min;
    return 1;
}

// Removes the characters min to max, max excluded, from the runs alone; the string, the length and
// lineRuns are the caller's task. With runs of 3, 4 and 3 and the range 2 to 8, the first loses
// one character, the second is retired whole and the third loses one, which leaves 2 and 2.
void CTextObj::RemoveRunRange(int min, int max)
{
    // One walk and one erase: a long value that a layout cut into thousands of runs is
    // replaced in time linear in its runs.
    size_t r = 0;
    int start = 0;
    while (r < runs.size() && start + runs[r]->GetSize() <= min)
        start += runs[r++]->GetSize();
    const size_t first = r;
    size_t kept = first;
    for (; r < runs.size() && start < max; ++r) {
        CLxString* run = runs[r].get();
        const int size = run->GetSize();
        const int from = std::max(min, start) - start;
        const int to = std::min(max, start + size) - start;
        start += size;
        // A run deleted whole goes as it is: it is cleared when it serves again.
        const bool whole = from == 0 && to == size && !run->GetEmbeddedObject();
        if (to > from && !whole)
            run->RemoveChars(from, to - from);
        // Runs that stay are moved down over the gaps. When none has gone yet, a run is moved onto
        // its own place, which leaves a unique_ptr unchanged.
        if (whole || run->GetSize() == 0)
            RetireRun(std::move(runs[r]));
        else
            runs[kept++] = std::move(runs[r]);
    }
    runs.erase(runs.begin() + std::ptrdiff_t(kept), runs.begin() + std::ptrdiff_t(r));
    g_deleteSteps.Add(int64_t(r + runs.size() - kept));
}

// Cuts so that a run starts at index. Nothing happens at either end of the text or when index
// equals limit.
void CTextObj::SplitRunAt(int index, int limit)
{
    if (index == limit || index <= 0 || index >= length)
        return;
    const int r = FindRun(index);
    if (r >= 0)
        SplitRunAtItem(runs[size_t(r)].get(), index - GetRunStart(r));
}

// With nullBlock set the selection is left alone, since InsertChar then takes the whole text by
// itself.
void CTextObj::SelectAllText()
{
    if (nullBlock)
        return;
    selStart = 0;
    selEnd = caret = length;
}

// True when cur can be joined to prev: the fonts are alike, neither has an embedded object, and
// prev does not end with a CR, so paragraphs stay apart.
bool CTextObj::LaidOutWithPrevious(const CLxString& prev, const CLxString& cur)
{
    // Runs cut at line breaks share one record: comparing it whole is enough for them.
    return !prev.EndsWithCR() && prev.fontInfo.logFont.lfWidth == cur.fontInfo.logFont.lfWidth &&
           (prev.fontInfo == cur.fontInfo || !CLxFontInfo::Differs(prev.fontInfo, cur.fontInfo)) &&
           !prev.GetEmbeddedObject() && !cur.GetEmbeddedObject();
}

// Counts the groups of like neighbours without joining them: runs in fonts A, A, B, A count as 3.
qint64 CTextObj::CountUnlikeRuns() const
{
    qint64 count = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i == 0 || !LaidOutWithPrevious(*runs[i - 1], *runs[i]))
            ++count;
    }
    return count;
}

void CTextObj::MergeLikeRuns()
{
    // One pass: a paragraph cut at every line break joins again in linear time.
    std::vector<std::unique_ptr<CLxString>> removed;
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        CLxString* cur = runs[i].get();
        CLxString* prev = kept > 0 ? runs[kept - 1].get() : nullptr;
        if (prev && LaidOutWithPrevious(*prev, *cur)) {
            // The first run of a group takes in the text of the others and stays in place, so
            // pointers to it remain valid.
            prev->InsertChars(prev->GetSize(), reinterpret_cast<const WCHAR*>(cur->GetString().utf16()), cur->GetSize());
            removed.push_back(std::move(runs[i]));
        } else {
            if (kept != i)
                runs[kept] = std::move(runs[i]);
            ++kept;
        }
    }
    runs.resize(kept);
    if (removed.empty())
        return;
    // The joined runs are still held by removed while their pointers are taken out of lineRuns.
    // Sorting the pointers allows a binary search for each entry instead of a scan of all of them.
    std::vector<const CLxString*> gone;
    gone.reserve(removed.size());
    for (const auto& run : removed)
        gone.push_back(run.get());
    std::sort(gone.begin(), gone.end());
    std::erase_if(lineRuns, [&gone](CLxString* run) { return std::binary_search(gone.begin(), gone.end(), run); });
}

// ---- Numbering -----------------------------------------------------------------------------------

CTextObj* CTextObj::CombinedBlockAt(int index) const
{
    // Gives the embedded text object at index if it has combinedChars set. Other characters, other
    // objects and an index outside the text give null.
    if (index < 0 || index >= length)
        return nullptr;
    const int r = FindRun(index);
    const CLxString* run = runs[size_t(r)].get();
    const int offset = index - GetRunStart(r);
    if (offset >= run->GetSize() || run->GetAt(offset) != CLxString::kObjectChar)
        return nullptr;
    auto* block = dynamic_cast<CTextObj*>(run->GetEmbeddedObject());
    return block && block->combinedChars ? block : nullptr;
}

// Adds n to each numbering area, one unit at a time, going left for as long as StepChar reports a
// carry. One step up turns "09" into "10", while "99" becomes "00" because a carry past the area's
// first character is dropped. Layout and linked objects are updated once, after all the steps.
void CTextObj::StepNumbering(int n)
{
    if (n == 0)
        return;
    const int direction = n > 0 ? 1 : -1;
    const size_t count = numAreas.size();
    for (int step = 0; step < std::abs(n); ++step) {
        for (size_t a = 0; a < count && a < numAreas.size(); ++a) {
            const LXNUMAREA area = numAreas[a];
            int i = area.end - 1;
            while (i >= area.begin && StepChar(i, direction, int(a)))
                --i;
        }
    }
    RecalcLayout(1, 1, 0);
    if ((m_nLinkStatus & 2) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
}

// Steps one character and returns 1 when the one to its left must step too. A character that does
// not count stays and passes the carry on, so "A-9" goes up to "B-0".
int CTextObj::StepChar(int index, int direction, int area)
{
    if (direction == 0 || index < 0 || index >= length)
        return 0;
    // A combined block counts within itself from its last character. Its carry ends there, because
    // the placeholder character returns 0 below.
    if (CTextObj* block = CombinedBlockAt(index)) {
        int j = block->length - 1;
        while (j >= 0 && block->StepChar(j, direction, 0))
            --j;
    }
    const WCHAR ch = GetChar(index);
    if (ch == CLxString::kObjectChar)
        return 0;
    // An area number that is not valid stands for the whole text.
    const LXNUMAREA bounds = area >= 0 && size_t(area) < numAreas.size() ? numAreas[size_t(area)] : LXNUMAREA{0, length};
    bool blank = false;
    if (index > 0) {
        const WCHAR left = GetChar(index - 1);
        // True when a 1 going down should turn into a space instead of 0, as the leading digit of
        // a padded number. The place must have a space to its left and be neither the first nor
        // the last of the area. Thus "  10" goes down to "   9".
        blank = (left == u' ' || left == s_ideographicSpace) && bounds.begin < index && bounds.end != index + 1;
    }
    auto in = [ch](WCHAR lo, WCHAR hi) { return ch >= lo && ch <= hi; };
    WCHAR out = ch;
    int carry = 0;
    // Going up, a space acts as an empty place and becomes 1, so " 9" goes to "10". Digits and
    // letters wrap within their own kind with a carry, as in "AZ" to "BA", and full-width
    // characters stay full-width.
    if (direction > 0) {
        if (ch == u' ')
            out = u'1';
        else if (ch == u'9')
            out = u'0', carry = 1;
        else if (ch == s_fullDigitNine)
            out = s_fullDigitZero, carry = 1;
        else if (ch == s_ideographicSpace)
            out = WCHAR(s_fullDigitZero + 1);
        else if (ch == u'Z')
            out = u'A', carry = 1;
        else if (ch == u'z')
            out = u'a', carry = 1;
        else if (ch == s_fullUpperZ)
            out = s_fullUpperA, carry = 1;
        else if (ch == s_fullLowerZ)
            out = s_fullLowerA, carry = 1;
        else if (in(u'0', u'8') || in(u'A', u'Y') || in(u'a', u'y') || in(s_fullDigitZero, WCHAR(s_fullDigitNine - 1)) ||
                 in(s_fullUpperA, WCHAR(s_fullUpperZ - 1)) || in(s_fullLowerA, WCHAR(s_fullLowerZ - 1)))
            out = WCHAR(ch + 1);
        else
            carry = 1;
    } else {
        // Going down, a space borrows just as 0 does, so "  0" wraps to "999".
        if (ch == u' ' || ch == u'0')
            out = u'9', carry = 1;
        else if (ch == s_fullDigitZero || ch == s_ideographicSpace)
            out = s_fullDigitNine, carry = 1;
        else if (ch == u'A')
            out = u'Z', carry = 1;
        else if (ch == u'a')
            out = u'z', carry = 1;
        else if (ch == s_fullUpperA)
            out = s_fullUpperZ, carry = 1;
        else if (ch == s_fullLowerA)
            out = s_fullLowerZ, carry = 1;
        else if (ch == u'1' && blank)
            out = u' ';
        else if (ch == WCHAR(s_fullDigitZero + 1) && blank)
            out = s_ideographicSpace;
        else if (in(u'1', u'9') || in(u'B', u'Z') || in(u'b', u'z') || in(WCHAR(s_fullDigitZero + 1), s_fullDigitNine) ||
                 in(WCHAR(s_fullUpperA + 1), s_fullUpperZ) || in(WCHAR(s_fullLowerA + 1), s_fullLowerZ))
            out = WCHAR(ch - 1);
        else
            carry = 1;
    }
    if (out != ch)
        SetChar(index, out);
    return carry;
}

void CTextObj::AddNumberingArea()
{
    const int min = std::clamp(std::min(selStart, selEnd), 0, length);
    const int max = std::clamp(std::max(selStart, selEnd), 0, length);
    if (min == max)
        return;
    // Areas that lie wholly inside the selection give way to the new one, and combined blocks at
    // their start go back to one area over their whole text. The walk is from the back, so that
    // erasing does not shift areas still to be seen. Areas cut by the selection's border are not
    // tested here but in CanMakeNumberingArea.
    for (size_t a = numAreas.size(); a-- > 0;) {
        if (numAreas[a].begin >= min && numAreas[a].end <= max) {
            if (CTextObj* block = CombinedBlockAt(numAreas[a].begin))
                block->ResetNumberingToAll();
            numAreas.erase(numAreas.begin() + qsizetype(a));
        }
    }
    numAreas.push_back({min, max});
    if (CTextObj* block = CombinedBlockAt(min))
        block->ResetNumberingToAll();
}

void CTextObj::ResetNumberingToAll()
{
    numAreas.assign(1, LXNUMAREA{0, length});
}

// Makes room for one character put in at index. For an area 2 to 5, index 2 moves it to 3 to 6,
// index 3 widens it to 2 to 6, and index 5 leaves it, since the end is excluded.
void CTextObj::ShiftNumberingAreas(int index)
{
    for (LXNUMAREA& area : numAreas) {
        if (area.begin < index) {
            if (index < area.end)
                ++area.end;
        } else {
            ++area.begin;
            ++area.end;
        }
    }
}

void CTextObj::AdjustNumberingAreasForDelete(int min, int max)
{
    const int count = max - min;
    // A bound past the deleted range moves left by its size, and one inside it falls back to min.
    // Deleting 3 to 6 turns the area 4 to 8 into 3 to 5. An area whose bounds meet has lost all
    // its text and is erased.
    auto adjust = [&](int32_t& v) {
        if (v >= max)
            v -= count;
        else if (v > min)
            v = min;
    };
    for (size_t a = numAreas.size(); a-- > 0;) {
        adjust(numAreas[a].begin);
        adjust(numAreas[a].end);
        if (numAreas[a].begin == numAreas[a].end)
            numAreas.erase(numAreas.begin() + qsizetype(a));
    }
}

// Returns 0 when the selection cannot become an area, 1 when it can, and 2 when it already
// contains an area that AddNumberingArea would replace.
int CTextObj::CanMakeNumberingArea() const
{
    const int min = std::min(selStart, selEnd), max = std::max(selStart, selEnd);
    if (min == max || m_pMergeField)
        return 0;
    // Goes through all the areas before the test for contained ones, because a selection may hold
    // one area and cut another. With an area 2 to 6, the selection 4 to 8 gives 0 and 0 to 8 gives
    // 2.
    for (const LXNUMAREA& area : numAreas) {
        if ((area.begin < min && min < area.end) || (area.begin < max && max < area.end))
            return 0;
    }
    for (const LXNUMAREA& area : numAreas) {
        if (area.begin >= min && area.end <= max)
            return 2;
    }
    // A single combined block is allowed, so it must be recognised before the scan below refuses
    // placeholder characters.
    if (max - min == 1 && CombinedBlockAt(min))
        return 1;
    for (int i = min; i < max; ++i) {
        if (GetChar(i) == CLxString::kObjectChar)
            return 0;
    }
    return 1;
}

// Returns 1 for plain text, 2 for one combined block and 0 for a selection that fits neither. A
// selection that matches an area exactly is judged by its first character; otherwise touching an
// area gives 0.
int CTextObj::GetSelectionNumberingState() const
{
    const int min = std::min(selStart, selEnd), max = std::max(selStart, selEnd);
    if (min == max)
        return 0;
    auto embeddedAt = [this](int i) -> const CLxObj* {
        if (GetChar(i) != CLxString::kObjectChar)
            return nullptr;
        const int r = FindRun(i);
        return runs[size_t(r)]->GetEmbeddedObject();
    };
    for (const LXNUMAREA& area : numAreas) {
        if (area.begin == min && area.end == max) {
            if (!embeddedAt(min))
                return 1;
            return CombinedBlockAt(min) ? 2 : 0;
        }
    }
    for (int i = min; i < max; ++i) {
        for (const LXNUMAREA& area : numAreas) {
            if (area.begin <= i && i < area.end)
                return 0;
        }
        // The first embedded object settles the answer: it is accepted as a combined block
        // selected by itself, but not among other characters.
        if (embeddedAt(i))
            return CombinedBlockAt(i) && max - min == 1 ? 2 : 0;
    }
    return 1;
}
