// The text object's layout: lines built unwrapped or wrapped into the free stretches of each
// band, the text rectangle placed by the alignments, the frame following the text where the
// mode asks for it, and every run given its pen position and baseline.
#include "text/TextObj.h"

#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxEmbeddedObjects.h"
#include "layout/files/LxTextBudget.h"
#include "platform/LxMath.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxScriptItemize.h"
#include "text/TextPanel.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace {

// Covered bands in a row after which the images are no longer avoided, so that an image of
// any size cannot make the layout run on for ever.
constexpr int kMaxCoveredLines = 1000;

bool IsOnlyCR(const CLxString* run)
{
    return run->GetSize() == 1 && run->GetAt(0) == CLxString::kCR;
}

bool IsSpace(WCHAR ch)
{
    return ch == 0x20 || ch == 0x3000;
}

const TEXTMETRICW& Metrics(const CLxString* run)
{
    return run->outlineMetrics->otmTextMetrics;
}

// The spacing a run's character spacing puts after a character.
int RunSpacing(const CLxString* run)
{
    return run->CharSpacing();
}

// An embedded object (not text) taller than the line makes room for itself, half above.
void MakeRoomForObject(const CLxString* run, int& ascent, int& descent)
{
    const CLxObj* obj = run->GetEmbeddedObject();
    if (!obj || IsEmbeddedTextObject(obj) || IsEmbeddedDateTime(obj))
        return;
    const int objectHeight = std::abs(run->vertical ? obj->m_rect.Width() : obj->m_rect.Height());
    const int excess = objectHeight - (ascent + descent);
    if (excess > 0) {
        ascent += excess / 2;
        descent += excess - excess / 2;
    }
}

// The empty line after a final paragraph end (or of an empty text); its height.
int AppendEmptyLine(std::vector<CLineInfo>& lines, int height, int lineSpace)
{
    if (!lines.empty())
        height = SaturateInt(int64_t(height) * (lineSpace + 100) / 100);
    CLineInfo empty;
    empty.ascent = height;
    empty.areas.emplace_back();
    empty.areas.back().minLeft = empty.areas.back().rightOverhang = 0;
    lines.push_back(std::move(empty));
    return height;
}

// A line's ascent with the line spacing added above it, in 64 bits: crafted fonts and objects
// make lines of any height.
int SpacedAscent(int ascent, int descent, int lineSpace)
{
    return SaturateInt(ascent + (int64_t(ascent) + descent) * lineSpace / 100);
}

// No extra spacing in or before the run (what SetCharSpacing without spacing leaves).
bool HasNoCharSpacing(const CLxString* run)
{
    return run->startExtra == 0 && int(run->charExtra.size()) == run->GetSize() &&
           std::all_of(run->charExtra.begin(), run->charExtra.end(), [](UINT extra) { return extra == 0; });
}

int Along(const RECT& r, int lineAngle)
{
    return lineAngle == 90 || lineAngle == 270 ? r.Height() : r.Width();
}

}  // namespace

// ---- Geometry helpers --------------------------------------------------------------------------

int CTextObj::GetLineAngle() const
{
    // Layouts ask often; a horizontal object's angle within a turn is its line angle.
    if (!vertical && m_nAngle >= 0 && m_nAngle < 360)
        return m_nAngle;
    return (((m_nAngle + (vertical ? 90 : 0)) % 360) + 360) % 360;
}

int CTextObj::GetPenMargin() const
{
    return m_pen.lopnStyle == PS_NULL ? 0 : int(m_pen.lopnWidth.x) + 10;
}

RECT CTextObj::GetLayoutRect() const
{
    RECT r = m_rect.Normalized();
    const int m = GetPenMargin();
    r.DeflateRect(m, m);
    return r;
}

int CTextObj::GetEffectiveVerticalAlignment() const
{
    if (avoidImage) {
        const RECT frame(0, 0, m_rect.Width(), m_rect.Height());
        for (const RECT& r : avoidRects) {
            RECT common;
            if (common.IntersectRect(frame.Normalized(), r))
                return 0;
        }
    }
    return verticalAlignment;
}

int CTextObj::MeasureFontHeight(const CLxFontInfo& record, int size) const
{
    LOGFONTW lf = record.logFont;
    const int clamped = CLxFontInfo::ClampSize(size);
    lf.lfHeight = -clamped;
    lf.lfEscapement = 0;
    TEXTMETRICW tm;
    if (!LxFont(lf).GetTextMetrics(&tm))
        return clamped;
    return tm.tmHeight;
}

// ---- Entry point ---------------------------------------------------------------------------------

namespace {

// Rounded down on both sides of 0, so that a text centred in a frame moves with it exactly.
LONG LayoutMiddle(LONG low, LONG high)
{
    return LONG((qint64(low) + high) >> 1);
}

RECT MovedRect(const RECT& r, int dx, int dy)
{
    RECT out = r;
    out.OffsetRect(dx, dy);
    return out;
}

// Byte by byte: the record holds integers and no padding, so equal bytes are equal members, and
// one comparison of the block costs far less than its name fields character by character.
bool SameFontRecord(const CLxFontInfo& a, const CLxFontInfo& b)
{
    static_assert(std::has_unique_object_representations_v<CLxFontInfo>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The layouts taken from the shared one (for measurements).
LxWorkProbe s_sharedLayouts("CTextObj.SharedLayouts");

}  // namespace

std::array<CTextObj::SharedLayout, 4>& CTextObj::Shared()
{
    static std::array<SharedLayout, 4> shared;
    return shared;
}

void CTextObj::ForgetSharedLayout()
{
    for (SharedLayout& entry : Shared()) {
        entry.hasInput = entry.hasOutput = false;
        entry.output.runs.clear();
    }
}

namespace {

// Holds the object's base direction for one layout: without a document it is a setting, and
// each read of a setting looks at the settings file, so it is asked once, not at every step.
class BidiLevelScope {
public:
    BidiLevelScope(int& level, int base) : m_level(level), m_was(level)
    {
        if (m_level < 0)
            m_level = base;
    }
    ~BidiLevelScope() { m_level = m_was; }
    BidiLevelScope(const BidiLevelScope&) = delete;
    BidiLevelScope& operator=(const BidiLevelScope&) = delete;

private:
    int& m_level;
    int m_was;
};

}  // namespace

LxTextBudget::Text CTextObj::ChargeAsOneText()
{
    return {textCharge, text.size(), [this] { return CountUnlikeRuns(); }, [this] { return qint64(runs.size()); }};
}

void CTextObj::RecalcLayout(BOOL updateFrame, BOOL refitObjects, int alignFlags)
{
    // Past the text budget the text is left as it was.
    const LxTextBudget::Text charge = ChargeAsOneText();
    if (!charge)
        return;
    const BidiLevelScope level(layoutBidiLevel, BaseBidiLevel());
    // The input is built in scratch storage that keeps its capacity from text to text.
    thread_local std::unique_ptr<LayoutInput> input = std::make_unique<LayoutInput>();
    if (!MakeLayoutInput(*input, updateFrame, refitObjects, alignFlags)) {
        LayOut(updateFrame, refitObjects, alignFlags);
        return;
    }
    static unsigned uses = 0;
    const POINT origin = m_rect.Normalized().TopLeft();
    std::array<SharedLayout, 4>& shared = Shared();
    SharedLayout* oldest = &shared[0];
    for (SharedLayout& entry : shared) {
        if (entry.hasInput && *entry.input == *input) {
            entry.lastUse = ++uses;
            if (entry.hasOutput) {
                TakeLayoutOutput(entry.output, origin);
                // As the layout itself leaves its key.
                hasLayoutKey = updateFrame && alignFlags == 0 && MakeLayoutKey(layoutKey);
                s_sharedLayouts.Add();
            } else {
                LayOut(updateFrame, refitObjects, alignFlags);
                // A layout cut short by the text budget is no layout to share.
                entry.hasOutput = !LxTextBudget::Exceeded() && KeepLayoutOutput(entry.output, origin);
            }
            return;
        }
        if (!entry.hasInput || (oldest->hasInput && entry.lastUse < oldest->lastUse))
            oldest = &entry;
    }
    LayOut(updateFrame, refitObjects, alignFlags);
    // Swapped, so that each side keeps its storage for the next text.
    std::swap(oldest->input, input);
    oldest->hasInput = true;
    oldest->hasOutput = false;
    oldest->lastUse = ++uses;
}

bool CTextObj::MakeLayoutInput(LayoutInput& in, BOOL updateFrame, BOOL refitObjects, int alignFlags) const
{
    if (!IsLongText() || layoutPending || avoidImage || typeid(*this) != typeid(CTextObj))
        return false;
    in.state = GetLayoutState();
    in.environment = GetLayoutEnvironment();
    in.call = {updateFrame, refitObjects, alignFlags};
    in.text = text;
    in.locale = LxUserLocaleName();
    const POINT origin = m_rect.Normalized().TopLeft();
    in.frame = MovedRect(m_rect, -origin.x, -origin.y);
    in.textRect = MovedRect(textRect, -origin.x, -origin.y);
    in.pen = m_pen;
    in.font = fontInfo;
    in.visualToLogical = visualToLogical;
    in.logicalToVisual = logicalToVisual;
    in.numAreas.clear();
    for (const LXNUMAREA& area : numAreas)
        in.numAreas.emplace_back(area.begin, area.end);
    in.lineRuns.clear();
    for (size_t k = 0; k < lineRuns.size(); ++k)
        in.lineRuns.push_back(k < runs.size() && runs[k].get() == lineRuns[k] ? k : RunIndex(lineRuns[k]));
    in.runs.resize(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        const CLxString* run = runs[r].get();
        if (run->GetEmbeddedObject())
            return false;
        LayoutInputRun& k = in.runs[r];
        k.font = run->fontInfo;
        ReadRunState(*run, k.state);
        // The pens are where the text stood before; the layout sets them anew.
        k.state.fields.penX = k.state.fields.penY = 0;
    }
    return true;
}

static_assert(CTextLayoutFields{}.horizontalAlignment == CTextObj::LEFT &&
              CTextLayoutFields{}.control == CTextObj::FREE);

CTextObj::LayoutState CTextObj::GetLayoutState() const
{
    return {*this, m_nAngle};
}

void CTextObj::SetLayoutState(const LayoutState& state)
{
    static_cast<CTextLayoutFields&>(*this) = state.fields;
    m_nAngle = state.angle;
}

CTextObj::LayoutEnvironment CTextObj::GetLayoutEnvironment() const
{
    return {int(BaseBidiLevel()), LxFontCatalog::Generation(), LxFontCache::Epoch()};
}

void CTextObj::ReadRunState(const CLxString& run, LayoutRunState& state)
{
    state.text = run.GetString();
    state.fields = run;
    const std::vector<UINT>& extra = run.charExtra;
    if (std::all_of(extra.begin(), extra.end(), [](UINT e) { return e == 0; })) {
        state.charExtra.clear();
        state.zeroExtras = qsizetype(extra.size());
    } else {
        state.charExtra = extra;
        state.zeroExtras = 0;
    }
}

bool CTextObj::KeepLayoutOutput(LayoutOutput& out, POINT origin) const
{
    // The pens of the runs are where the last placement put them, else they are what the text
    // had before and are no part of the layout to share.
    if (placedRuns != int(runs.size()) || lineRuns.size() != runs.size())
        return false;
    // The runs' indices in line order, each looked for first where the line stands: mostly
    // there, and a text of many lines has as many runs to walk through. Nothing of `out` is
    // used when this fails.
    out.lineRuns.clear();
    std::vector<bool> placed(runs.size(), false);
    for (size_t k = 0; k < lineRuns.size(); ++k) {
        const CLxString* run = lineRuns[k];
        const size_t index = runs[k].get() == run ? k : RunIndex(run);
        if (index >= runs.size() || placed[index])
            return false;
        placed[index] = true;
        out.lineRuns.push_back(index);
    }
    out.state = GetLayoutState();
    out.frame = MovedRect(m_rect, -origin.x, -origin.y);
    out.textRect = MovedRect(textRect, -origin.x, -origin.y);
    out.font = fontInfo;
    out.visualToLogical = visualToLogical;
    out.logicalToVisual = logicalToVisual;
    out.numAreas = numAreas;
    out.runs.resize(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        if (!out.runs[r])
            out.runs[r] = std::make_unique<CLxString>();
        out.runs[r]->Assign(*runs[r]);
        out.runs[r]->reservedValue = runs[r]->reservedValue;
        out.runs[r]->penX -= origin.x;
        out.runs[r]->penY -= origin.y;
    }
    return true;
}

void CTextObj::TakeLayoutOutput(const LayoutOutput& out, POINT origin)
{
    SetLayoutState(out.state);
    m_rect = MovedRect(out.frame, origin.x, origin.y);
    textRect = MovedRect(out.textRect, origin.x, origin.y);
    fontInfo = out.font;
    visualToLogical = out.visualToLogical;
    logicalToVisual = out.logicalToVisual;
    numAreas = out.numAreas;
    while (runs.size() > out.runs.size()) {
        RetireRun(std::move(runs.back()));
        runs.pop_back();
    }
    for (size_t r = 0; r < out.runs.size(); ++r) {
        if (r == runs.size())
            runs.push_back(std::make_unique<CLxString>());
        CLxString& run = *runs[r];
        run.Assign(*out.runs[r]);
        run.reservedValue = out.runs[r]->reservedValue;
        run.penX += origin.x;
        run.penY += origin.y;
    }
    lineRuns.clear();
    for (size_t index : out.lineRuns)
        lineRuns.push_back(index < runs.size() ? runs[index].get() : nullptr);
    // The images above are the page's around this frame, as the layout collects them.
    CollectAvoidRects();
}

void CTextObj::LayOut(BOOL updateFrame, BOOL refitObjects, int alignFlags)
{
    placedRuns = 0;
    // The marks of the last layout go first, so that itemisation groups the lines afresh.
    ClearRunMarks();
    const BidiLevelScope level(layoutBidiLevel, BaseBidiLevel());
    Itemize();
    hasLayoutKey = false;
    if (IsLongText() && !layoutPending) {
        if (control == LONGTEXTFIXED || (control == FIXEDFRAME && shrink && aspectNormal))
            LayoutLongTextFixed();
        else
            LayoutLongText(refitObjects);
    } else if (!IsLongText() && !layoutPending && control == FIXEDFRAME && shrink) {
        LayoutShrinkToFit(updateFrame);
    } else if (control == AUTOLEN && autoLenActive) {
        LayoutAutoLength(updateFrame, alignFlags);
    } else {
        LayoutPlain(updateFrame, alignFlags);
    }
    // Only a wrapped layout made as a fixed frame's SetRect makes it can stand for one.
    if (IsLongText() && !layoutPending && updateFrame && alignFlags == 0)
        hasLayoutKey = MakeLayoutKey(layoutKey);
}

bool CTextObj::MakeLayoutKey(LayoutKey& key) const
{
    if (avoidImage)
        return false;
    key.frame = m_rect;
    key.textRect = textRect;
    key.pen = m_pen;
    key.font = fontInfo;
    key.text = text;
    key.document = m_pDocument;
    key.state = LayoutKeyState();
    key.environment = GetLayoutEnvironment();
    key.runs.resize(runs.size());
    key.fonts.clear();
    for (size_t r = 0; r < runs.size(); ++r) {
        const CLxString* run = runs[r].get();
        if (run->GetEmbeddedObject())
            return false;
        LayoutRunKey& k = key.runs[r];
        k.run = run;
        if (key.fonts.empty() || !SameFontRecord(key.fonts.back(), run->fontInfo))
            key.fonts.push_back(run->fontInfo);
        k.font = key.fonts.size() - 1;
        ReadRunState(*run, k.state);
    }
    key.lineRuns = lineRuns;
    return true;
}

CTextObj::LayoutState CTextObj::LayoutKeyState() const
{
    // The auto-length switch that setting a text turns on for its layout steers no wrapped one;
    // the caret, the item count and the reserved values steer none.
    LayoutState state = GetLayoutState();
    CTextLayoutFields& f = state.fields;
    f.autoLenActive = f.joinWithLineFeed = f.itemCount = f.caret = f.avoidImage = 0;
    f.reservedA = f.reservedC = f.reservedD = f.reservedE = f.reservedF = f.reservedG = f.reservedH = f.reservedI = 0;
    f.reservedB = 0;
    return state;
}

bool CTextObj::LayoutKeyHolds() const
{
    // What MakeLayoutKey would build, compared where it stands, the cheapest first: a table
    // asks it of every cell at every relayout.
    if (!hasLayoutKey || avoidImage)
        return false;
    const LayoutKey& key = layoutKey;
    if (!(key.frame == m_rect && key.textRect == textRect && key.pen == m_pen && key.document == m_pDocument &&
          key.runs.size() == runs.size() && key.lineRuns == lineRuns && key.state == LayoutKeyState() &&
          key.environment == GetLayoutEnvironment()))
        return false;
    thread_local LayoutRunState state;
    for (size_t r = 0; r < runs.size(); ++r) {
        const CLxString* run = runs[r].get();
        const LayoutRunKey& k = key.runs[r];
        if (run->GetEmbeddedObject() || k.run != run || k.font >= key.fonts.size() ||
            !SameFontRecord(key.fonts[k.font], run->fontInfo))
            return false;
        ReadRunState(*run, state);
        if (!(state == k.state))
            return false;
    }
    return key.text == text && SameFontRecord(key.font, fontInfo);
}

void CTextObj::ClearRunMarks(size_t first)
{
    for (size_t r = first; r < runs.size(); ++r) {
        CLxString* run = runs[r].get();
        run->lineEnd = run->lineEndLogical = run->lineEndB = run->lineEndLogicalB = 0;
    }
}

void CTextObj::LayoutPlain(BOOL updateFrame, int alignFlags)
{
    for (CLxString* run : lineRuns) {
        CLxFontInfo font = run->fontInfo;
        if (aspectNormal)
            font.logFont.lfWidth = 0;
        run->SetFontInfo(font, 2);
        if (!HasNoCharSpacing(run))
            run->SetCharSpacing(nullptr, 0);
        run->lineEnd = run->lineEndLogical = run->lineEndB = run->lineEndLogicalB = 0;
        run->indent = 0;
        run->Shape();
    }
    LayoutLines(GetLineAngle(), updateFrame, alignFlags, GetLayoutRect(), TRUE);
}

void CTextObj::LayoutLines(int lineAngle, BOOL updateFrame, int alignFlags, const RECT& layoutRect, BOOL runsShaped)
{
    const int widest = BuildUnwrappedLines(&textRect, lineStore, &layoutRect, runsShaped);
    PlaceBuiltLines(lineStore, widest, lineAngle, updateFrame, alignFlags);
}

void CTextObj::PlaceBuiltLines(const std::vector<CLineInfo>& lines, int widest, int lineAngle, BOOL updateFrame, int alignFlags)
{
    PositionTextRect(horizontalAlignment, verticalAlignment, alignFlags);
    if (updateFrame)
        UpdateFrameFromText(lineAngle);
    if (length > 0)
        PlaceLines(lines, widest, lineAngle);
}

void CTextObj::LayoutLongText(BOOL refitObjects)
{
    for (const auto& run : runs) {
        run->SetCharSpacing(nullptr, 0);
        if (run->fontInfo.logFont.lfWidth != 0 || run->GetEmbeddedObject()) {
            CLxFontInfo font = run->fontInfo;
            font.logFont.lfWidth = 0;
            run->fontInfo = font;
            refitObjects = TRUE;
        }
        run->indent = 0;
    }
    const std::vector<bool> shaped = ShapePartedRunsTogether();
    for (size_t r = 0; r < runs.size(); ++r) {
        CLxString* run = runs[r].get();
        if (!shaped[r])
            run->Shape(nullptr, refitObjects);
        run->lineEnd = run->lineEndLogical = run->lineEndB = run->lineEndLogicalB = 0;
    }
    std::vector<CLineInfo> lines;
    BuildWrappedLines(&textRect, lines);
    PositionTextRect(horizontalAlignment, GetEffectiveVerticalAlignment(), 0);
    if (!clipFrame) {
        RECT grown = textRect;
        const int m = GetPenMargin();
        grown.InflateRect(m, m);
        RECT frame = m_rect.Normalized();
        RECT united(std::min(frame.left, grown.left), std::min(frame.top, grown.top), std::max(frame.right, grown.right),
                    std::max(frame.bottom, grown.bottom));
        m_rect = united.IsRectNull() ? grown : united;
    }
    if (deferredPlacement) {
        deferredPlacement->due = length > 0;
        deferredPlacement->lines = std::move(lines);
        return;
    }
    if (length > 0)
        PlaceLongTextLines(lines);
}

void CTextObj::PlaceLongTextLines(const std::vector<CLineInfo>& lines)
{
    PlaceLines(lines, Along(GetLayoutRect(), GetLineAngle()), GetLineAngle());
}

std::vector<bool> CTextObj::ShapePartedRunsTogether()
{
    std::vector<bool> shaped(runs.size(), false);
    std::vector<CLxString*> pieces;
    for (size_t r = 0; r < runs.size();) {
        const size_t first = r;
        pieces.assign(1, runs[r].get());
        while (++r < runs.size() && pieces.back()->ShapesWith(*runs[r]))
            pieces.push_back(runs[r].get());
        if (CLxString::ShapeTogether(pieces))
            std::fill(shaped.begin() + qsizetype(first), shaped.begin() + qsizetype(r), true);
    }
    return shaped;
}

// ---- Lines -------------------------------------------------------------------------------------

void CTextObj::MeasureArea(std::span<CLxString* const> ordered, CAreaInfo& area, CLineInfo& line, bool wrapped,
                           bool paragraphEnd) const
{
    const AreaRunsExtent extent = MeasureAreaRuns(ordered, area, line);
    // The gaps are gathered here and given to the area once: a line of several words would
    // grow the area's list a step at a time.
    QVarLengthArray<UINT, 64> gaps;
    if (wrapped)
        MeasureAreaSpaces(ordered, area, gaps);
    const int pen = extent.pen;
    int maxRight = extent.maxRight;
    area.advance = pen;
    if (area.minLeft == INT_MAX)
        area.minLeft = 0;
    if (maxRight == INT_MIN)
        maxRight = pen;
    area.rightOverhang = maxRight - pen;
    const bool endsWithCR = !ordered.empty() && ordered.back()->EndsWithCR();
    if (!wrapped) {
        area.lastChar = extent.chars - 1 - (endsWithCR ? 1 : 0);
        area.lastUnit = extent.units - 1 - (endsWithCR ? 1 : 0);
        return;
    }
    MeasureHangingSpaces(ordered, area);
    if (endsWithCR)
        ++area.trailCount;
    area.lastChar = extent.chars - (area.trailCount + 1);
    area.lastUnit = extent.units - (area.trailCount + area.leadCount + area.hangCount + 1);
    if (paragraphEnd)
        area.gapPositions.clear();
    else
        area.gapPositions.insert(area.gapPositions.end(), gaps.begin(), gaps.end());
}

CTextObj::AreaRunsExtent CTextObj::MeasureAreaRuns(std::span<CLxString* const> ordered, CAreaInfo& area,
                                                   CLineInfo& line) const
{
    AreaRunsExtent extent;
    int& pen = extent.pen;
    const CLxString* previous = nullptr;
    // Only lines of equal length are spread at every break unit: the others do not count them.
    const bool spreadAtUnits = horizontalAlignment == EQUALLEN;
    for (size_t k = 0; k < ordered.size(); ++k) {
        const CLxString* run = ordered[k];
        if (previous && previous->width != 0 && run->width != 0)
            pen += RunSpacing(previous);
        area.minLeft = std::min(area.minLeft, pen + run->leftOverhang);
        pen += run->width;
        if (!(k > 0 && IsOnlyCR(run)))
            extent.maxRight = std::max(extent.maxRight, pen + run->rightOverhang);
        line.ascent = std::max(line.ascent, run->ascent);
        line.descent = std::max(line.descent, run->height - run->ascent);
        line.maxLeading = std::max(line.maxLeading, int(Metrics(run).tmInternalLeading));
        extent.chars += run->GetSize();
        if (spreadAtUnits)
            extent.units += run->CountBreakUnits();
        previous = run;
    }
    return extent;
}

void CTextObj::MeasureAreaSpaces(std::span<CLxString* const> ordered, CAreaInfo& area,
                                 QVarLengthArray<UINT, 64>& gaps) const
{
    const bool rtlArea = BaseBidiLevel() != 0;
    // The spaces the line starts and ends with (a paragraph end counts as neither space nor
    // other character) and, of a justified line, the gaps between its words: only justified
    // lines are spread at their gaps.
    const auto spaceWidth = [](const CLxString* run, int i, std::optional<RECT>& margins) {
        // The run's margins, asked once for all its spaces.
        if (!margins)
            margins = run->GetCharBoxMargins();
        GLYPHMETRICS box;
        run->GetCharBox(i, &box, *margins);
        return int(box.gmCellIncX);
    };
    if (horizontalAlignment == JUSTIFY) {
        bool seenOther = false, seenNonSpace = false, gapOpen = false;
        int gapAt = -1, start = 0;
        for (const CLxString* run : ordered) {
            const QChar* runChars = run->GetString().constData();
            std::optional<RECT> margins;
            for (int i = 0; i < run->GetSize(); ++i) {
                const WCHAR ch = runChars[i].unicode();
                const int index = start + i;
                if (IsSpace(ch)) {
                    const int w = spaceWidth(run, i, margins);
                    area.trailWidth += w;
                    ++area.trailCount;
                    if (rtlArea && !seenOther) {
                        area.leadWidth += w;
                        ++area.leadCount;
                    }
                    if (seenNonSpace && !gapOpen) {
                        gapOpen = true;
                        gapAt = index;
                    }
                } else if (ch != CLxString::kCR) {
                    area.trailWidth = area.trailCount = 0;
                    seenOther = true;
                    seenNonSpace = true;
                    if (gapOpen && gapAt >= 0)
                        gaps.push_back(UINT(gapAt));
                    gapOpen = false;
                }
            }
            start += run->GetSize();
        }
    } else {
        // Without gaps to find, only the spaces at either end are looked at: from the end (or
        // the start) up to the first character other than a space or a paragraph end.
        const auto endSpaces = [&](bool fromEnd, int& width, int& count) {
            const int runs = int(ordered.size());
            for (int r = 0; r < runs; ++r) {
                const CLxString* run = ordered[size_t(fromEnd ? runs - 1 - r : r)];
                const QChar* runChars = run->GetString().constData();
                const int n = run->GetSize();
                std::optional<RECT> margins;
                for (int k = 0; k < n; ++k) {
                    const int i = fromEnd ? n - 1 - k : k;
                    const WCHAR ch = runChars[i].unicode();
                    if (IsSpace(ch)) {
                        width += spaceWidth(run, i, margins);
                        ++count;
                    } else if (ch != CLxString::kCR) {
                        return;
                    }
                }
            }
        };
        endSpaces(true, area.trailWidth, area.trailCount);
        if (rtlArea)
            endSpaces(false, area.leadWidth, area.leadCount);
    }
}

void CTextObj::MeasureHangingSpaces(std::span<CLxString* const> ordered, CAreaInfo& area) const
{
    // The trailing spaces of a marked line end that does not end the line visually hang.
    const CLxString* logicalLast = nullptr;
    for (const CLxString* run : ordered) {
        if (!logicalLast || RunIndex(run) > RunIndex(logicalLast))
            logicalLast = run;
    }
    if (logicalLast && logicalLast->lineEndLogical) {
        const bool atEnd = logicalLast->IsRightToLeft() ? ordered.front() == logicalLast : ordered.back() == logicalLast;
        if (!atEnd) {
            int start = 0;
            for (const CLxString* run : ordered) {
                if (run == logicalLast)
                    break;
                start += run->GetSize();
            }
            int n = logicalLast->GetSize();
            while (n > 0 && IsSpace(logicalLast->GetAt(n - 1))) {
                GLYPHMETRICS box;
                logicalLast->GetCharBox(n - 1, &box);
                area.hangWidth += box.gmCellIncX;
                ++area.hangCount;
                --n;
            }
            area.hangStart = start + n;
        }
    }
}

int CTextObj::UnwrappedWidthFloor(const RECT& rect, const RECT* layoutRect) const
{
    if ((control == LONGTEXTFIXED || (control == FIXEDFRAME && shrink && aspectNormal)) &&
        (!layoutPending || horizontalAlignment == EQUALLEN)) {
        const int lineAngle = GetLineAngle();
        return std::max(Along(rect, lineAngle), layoutRect ? Along(*layoutRect, lineAngle) : 0);
    }
    return 0;
}

int CTextObj::BuildUnwrappedLines(RECT* rect, std::vector<CLineInfo>& lines, const RECT* layoutRect, BOOL runsShaped,
                                  UnwrappedExtent* extent)
{
    for (CLxString* run : lineRuns) {
        // Shaping a shaped run again in the same font, without spacing, gives what it has.
        const bool noSpacing = HasNoCharSpacing(run);
        const bool shaped = runsShaped && !run->GetEmbeddedObject() &&
                            (!aspectNormal || run->fontInfo.logFont.lfWidth == 0) && noSpacing;
        if (aspectNormal)
            run->fontInfo.logFont.lfWidth = 0;
        if (!noSpacing)
            run->SetCharSpacing(nullptr, 0);
        run->lineEnd = run->lineEndLogical = run->lineEndB = run->lineEndLogicalB = 0;
        if (!shaped)
            run->Shape();
    }
    int linesWidest = INT_MIN;
    int64_t total = 0;
    size_t k = 0;
    // The records already in `lines` are filled again: a text laid out anew allocates none.
    size_t count = 0;
    while (k < lineRuns.size()) {
        // A line's runs stand together in the line order: they are measured where they are.
        const size_t first = k;
        for (; k < lineRuns.size(); ++k) {
            if (lineRuns[k]->EndsWithCR() || lineRuns[k]->lineEnd) {
                ++k;
                break;
            }
        }
        const std::span<CLxString* const> ordered(lineRuns.data() + first, k - first);
        if (count == lines.size())
            lines.emplace_back();
        CLineInfo& line = lines[count];
        // Measured as a new line, its areas added after.
        std::vector<CAreaInfo> areas = std::move(line.areas);
        line = CLineInfo();
        areas.clear();
        CAreaInfo& area = areas.emplace_back();
        MeasureArea(ordered, area, line, false, true);
        linesWidest = std::max(linesWidest, area.advance + area.rightOverhang - area.minLeft);
        if (count > 0)
            line.ascent = SpacedAscent(line.ascent, line.descent, lineSpace);
        total += int64_t(line.ascent) + line.descent;
        line.areas = std::move(areas);
        ++count;
    }
    lines.resize(count);
    const CLxString* last = runs.empty() ? nullptr : runs.back().get();
    if (!last || last->EndsWithCR() || last->lineEnd) {
        int h;
        if (last && vertical && !fontInfo.GetMultiByteCharsetKind())
            h = last->height;
        else
            h = MeasureFontHeight(fontInfo, last ? last->fontInfo.size : int(qint64(fitScale) * fontInfo.size / 10000));
        total += AppendEmptyLine(lines, h, lineSpace);
    }
    const int widest = std::max(UnwrappedWidthFloor(*rect, layoutRect), linesWidest);
    SetTextRectByAlignment(rect, widest, SaturateInt(total));
    if (extent)
        *extent = {linesWidest, SaturateInt(total)};
    return widest;
}

// The wrapped-line builder's working lists: the thread's, kept from one layout to the next, so
// that a new text object laid out once does not allocate each of them again.
struct CTextObj::WrapScratch {
    // The breaks of every line, with the bands they fill.
    std::vector<PendingBreak> breaks;
    // The bands' stretches one line after another, and where each line's begin: one list for
    // all lines rather than one a line.
    std::vector<LXSTRAREA> lineAreas;
    std::vector<size_t> lineAreaStarts;
    // The stretches of the band at hand.
    std::vector<LXSTRAREA> areas;
    // The runs of the area at hand, in visual order.
    std::vector<CLxString*> ordered;
};

int CTextObj::BuildWrappedLines(RECT* rect, std::vector<CLineInfo>& lines)
{
    lines.clear();
    const int lineAngle = GetLineAngle();
    const int lineLength = Along(GetLayoutRect(), lineAngle);
    CollectAvoidRects();
    // Taken while in use, so that a layout inside this one starts lists of its own.
    thread_local WrapScratch keptScratch;
    WrapScratch scratch = std::move(keptScratch);
    FindBandBreaks(lineLength, scratch);
    ApplyPendingBreaks(scratch.breaks);
    int64_t total = 0;
    const int widest = BuildLinesFromBands(lineLength, scratch, lines, total);
    keptScratch = std::move(scratch);
    BuildLineRuns(TRUE);
    int along = Along(m_rect.Normalized(), lineAngle);
    if (control != LONGTEXT)
        along = std::max(along, widest);
    SetTextRectByAlignment(rect, along - 2 * GetPenMargin(), SaturateInt(total));
    return widest;
}

void CTextObj::FindBandBreaks(int lineLength, WrapScratch& scratch)
{
    // The first run that ends after the position before the line's start, carried along the
    // lines: the runs before it end before every position the line asks about, and walking
    // them again for each line would make many paragraphs cost their square.
    size_t cursorRun = 0;
    int cursorStart = 0;
    const auto moveCursor = [&](int lineBegin) {
        while (cursorRun < runs.size() && cursorStart + runs[cursorRun]->GetSize() <= lineBegin - 1) {
            cursorStart += runs[cursorRun]->GetSize();
            ++cursorRun;
        }
    };

    // The runs between two text positions, for the heights of a band.
    auto tallest = [&](int from, int to, int* ascent, int* descent) {
        int h = 0, a = 0, d = 0, start = cursorStart;
        for (size_t r = cursorRun; r < runs.size(); ++r) {
            const CLxString* run = runs[r].get();
            const int end = start + run->GetSize();
            if (end > from && start < std::max(to, from + 1)) {
                h = std::max(h, run->height);
                a = std::max(a, run->ascent);
                d = std::max(d, run->height - run->ascent);
                MakeRoomForObject(run, a, d);
            }
            if (start >= std::max(to, from + 1))
                break;
            start = end;
        }
        if (ascent)
            *ascent = a;
        if (descent)
            *descent = d;
        return h;
    };

    std::vector<PendingBreak>& breaks = scratch.breaks;
    breaks.clear();
    std::vector<LXSTRAREA>& lineAreas = scratch.lineAreas;
    std::vector<size_t>& lineAreaStarts = scratch.lineAreaStarts;
    lineAreas.clear();
    lineAreaStarts.clear();
    pendingBreaks = &breaks;
    struct PendingScope {
        std::vector<PendingBreak>*& pending;
        ~PendingScope() { pending = nullptr; }
    } pendingScope{pendingBreaks};
    int64_t total = 0;
    int coveredInRow = 0, lineStart = 0;
    std::vector<LXSTRAREA>& areas = scratch.areas;
    std::vector<RECT> setAside;
    while (lineStart < length) {
        moveCursor(lineStart);
        int h = 0;
        {
            // The band's height from the runs that could fill the line.
            int width = 0, start = cursorStart;
            bool first = true;
            for (size_t r = cursorRun; r < runs.size(); ++r) {
                const CLxString* run = runs[r].get();
                const int end = start + run->GetSize();
                start = end;
                if (end <= lineStart)
                    continue;
                h = std::max(h, run->height);
                width += run->width;
                if (width - (first ? run->leftOverhang : 0) + run->rightOverhang > lineLength || run->EndsWithCR())
                    break;
                first = false;
            }
        }
        int next = lineStart;
        const size_t breaksBefore = breaks.size();
        bool none = false;
        for (int attempt = 0;; ++attempt) {
            const int start = SaturateInt(total + (lineAreaStarts.empty() ? 0 : int64_t(h) * lineSpace / 100));
            if (ComputeStringAreas(start, SaturateInt(int64_t(start) + h), areas) <= 0) {
                none = true;
                break;
            }
            next = FindLineBreak(lineStart, areas, int(cursorRun), cursorStart);
            const int h2 = tallest(lineStart, next, nullptr, nullptr);
            if (h2 <= h || attempt > 8)
                break;
            h = h2;
            breaks.resize(breaksBefore);
        }
        if (none)
            break;
        coveredInRow = next == lineStart ? coveredInRow + 1 : 0;
        if (coveredInRow > kMaxCoveredLines && !avoidRects.empty()) {
            setAside.swap(avoidRects);
            breaks.resize(breaksBefore);
            continue;
        }
        int ascent = 0, descent = 0;
        if (next > lineStart) {
            tallest(lineStart, next, &ascent, &descent);
        } else {
            // An empty line is as tall as the run before it.
            tallest(std::max(0, lineStart - 1), lineStart, &ascent, &descent);
        }
        if (!lineAreaStarts.empty())
            ascent = SpacedAscent(ascent, descent, lineSpace);
        total += int64_t(ascent) + descent;
        lineAreaStarts.push_back(lineAreas.size());
        lineAreas.insert(lineAreas.end(), areas.begin(), areas.end());
        lineStart = std::max(next, lineStart);
    }
    if (!setAside.empty())
        avoidRects.swap(setAside);
}

int CTextObj::BuildLinesFromBands(int lineLength, WrapScratch& scratch, std::vector<CLineInfo>& lines, int64_t& total)
{
    std::vector<LXSTRAREA>& lineAreas = scratch.lineAreas;
    std::vector<size_t>& lineAreaStarts = scratch.lineAreaStarts;
    total = 0;
    int widest = 0;
    size_t firstRun = 0;
    // Kept from area to area: a text of many lines would allocate it again at each.
    std::vector<CLxString*>& ordered = scratch.ordered;
    lineAreaStarts.push_back(lineAreas.size());
    // A line a band, and the empty line that may follow the last.
    lines.reserve(lineAreaStarts.size());
    for (size_t l = 0; l + 1 < lineAreaStarts.size() && firstRun < runs.size(); ++l) {
        const std::span<const LXSTRAREA> bandAreas(lineAreas.data() + lineAreaStarts[l],
                                                   lineAreaStarts[l + 1] - lineAreaStarts[l]);
        CLineInfo line;
        bool lineDone = false;
        size_t areaIndex = 0;
        while (!lineDone && firstRun < runs.size()) {
            size_t last = firstRun;
            while (last + 1 < runs.size() && !runs[last]->EndsWithCR() && !runs[last]->lineEndLogical &&
                   !runs[last]->lineEndLogicalB)
                ++last;
            const CLxString* end = runs[last].get();
            const bool paragraphEnd = end->EndsWithCR() || last + 1 == runs.size();
            lineDone = paragraphEnd || end->lineEndLogical || !end->lineEndLogicalB;
            ordered.clear();
            OrderLineRuns(firstRun, last, FALSE, ordered);
            CAreaInfo area;
            const LXSTRAREA stretch = areaIndex < bandAreas.size() ? bandAreas[areaIndex] : LXSTRAREA{0, lineLength, 0};
            area.areaLength = stretch.end - stretch.begin;
            for (CLxString* run : ordered) {
                run->indent = stretch.begin;
                MakeRoomForObject(run, line.ascent, line.descent);
            }
            MeasureArea(ordered, area, line, true, paragraphEnd);
            widest = std::max(widest, area.advance + area.rightOverhang - area.minLeft);
            line.areas.push_back(std::move(area));
            firstRun = last + 1;
            ++areaIndex;
        }
        if (!lines.empty())
            line.ascent = SpacedAscent(line.ascent, line.descent, lineSpace);
        total += int64_t(line.ascent) + line.descent;
        lines.push_back(std::move(line));
    }

    const CLxString* last = runs.empty() ? nullptr : runs.back().get();
    if (!last || last->EndsWithCR() || last->lineEndLogical) {
        int h = MeasureFontHeight(fontInfo, last ? last->fontInfo.size : fontInfo.size);
        total += AppendEmptyLine(lines, h, lineSpace);
    }
    return widest;
}

// ---- Text rectangle and frame -------------------------------------------------------------------

void CTextObj::SetTextRectByAlignment(RECT* rect, int width, int height) const
{
    const RECT layout = GetLayoutRect();
    const int angle = GetLineAngle();
    // In 64 bits and saturated: a text of crafted fonts is taller than any frame holds.
    const auto add = [](LONG from, int64_t by) { return LONG(SaturateInt(from + by)); };
    const auto centre = [&add](LONG& low, LONG& high, int size) {
        const int64_t d = size - (int64_t(high) - low);
        low = add(low, -d / 2);
        high = add(low, size);
    };
    RECT& r = *rect;
    switch (verticalAlignment) {
    case 1:
        if (angle == 0 || angle == 180)
            centre(r.top, r.bottom, height);
        else
            centre(r.left, r.right, height);
        break;
    case 2:
        switch (angle) {
        case 90: r.right = add(r.left, height); break;
        case 180: r.bottom = add(r.top, height); break;
        case 270: r.left = add(r.right, -int64_t(height)); break;
        default: r.top = add(r.bottom, -int64_t(height)); break;
        }
        break;
    default:
        switch (angle) {
        case 90: r.left = add(r.right, -int64_t(height)); break;
        case 180: r.top = add(r.bottom, -int64_t(height)); break;
        case 270: r.right = add(r.left, height); break;
        default: r.bottom = add(r.top, height); break;
        }
        break;
    }
    switch (horizontalAlignment) {
    case CENTER:
        if (angle == 0 || angle == 180)
            centre(r.left, r.right, width);
        else
            centre(r.top, r.bottom, width);
        break;
    case RIGHT:
        switch (angle) {
        case 90: r.top = add(r.bottom, -int64_t(width)); break;
        case 180: r.right = add(r.left, width); break;
        case 270: r.bottom = add(r.top, width); break;
        default: r.left = add(r.right, -int64_t(width)); break;
        }
        break;
    case EQUALLEN:
        switch (angle) {
        case 90: r.top = layout.top, r.bottom = add(r.top, width); break;
        case 180: r.right = layout.right, r.left = add(r.right, -int64_t(width)); break;
        case 270: r.bottom = layout.bottom, r.top = add(r.bottom, -int64_t(width)); break;
        default: r.left = layout.left, r.right = add(r.left, width); break;
        }
        break;
    default:  // LEFT, JUSTIFY
        switch (angle) {
        case 90: r.bottom = add(r.top, width); break;
        case 180: r.left = add(r.right, -int64_t(width)); break;
        case 270: r.top = add(r.bottom, -int64_t(width)); break;
        default: r.right = add(r.left, width); break;
        }
        break;
    }
}

void CTextObj::PositionTextRect(int hAlign, int vAlign, int alignFlags)
{
    const RECT layout = GetLayoutRect();
    RECT& r = textRect;
    if (placeAtOrigin) {
        r.MoveToXY(layout.left, layout.top);
        placeAtOrigin = 0;
        return;
    }
    const int angle = GetLineAngle();
    const bool alongX = angle == 0 || angle == 180;
    // Along the line.
    if (hAlign == LEFT || hAlign == JUSTIFY || hAlign == RIGHT) {
        const bool start = hAlign != RIGHT;
        switch (angle) {
        case 90: start ? r.OffsetRect(0, layout.top - r.top) : r.OffsetRect(0, layout.bottom - r.bottom); break;
        case 180: start ? r.OffsetRect(layout.right - r.right, 0) : r.OffsetRect(layout.left - r.left, 0); break;
        case 270: start ? r.OffsetRect(0, layout.bottom - r.bottom) : r.OffsetRect(0, layout.top - r.top); break;
        default: start ? r.OffsetRect(layout.left - r.left, 0) : r.OffsetRect(layout.right - r.right, 0); break;
        }
    } else if (hAlign == CENTER) {
        if (alongX)
            r.OffsetRect(LayoutMiddle(layout.left, layout.right) - LayoutMiddle(r.left, r.right), 0);
        else
            r.OffsetRect(0, LayoutMiddle(layout.top, layout.bottom) - LayoutMiddle(r.top, r.bottom));
    }
    // Across the lines.
    if (vAlign == 0 || vAlign == 2) {
        const bool first = vAlign == 0;
        switch (angle) {
        case 90: first ? r.OffsetRect(layout.right - r.right, 0) : r.OffsetRect(layout.left - r.left, 0); break;
        case 180: first ? r.OffsetRect(0, layout.bottom - r.bottom) : r.OffsetRect(0, layout.top - r.top); break;
        case 270: first ? r.OffsetRect(layout.left - r.left, 0) : r.OffsetRect(layout.right - r.right, 0); break;
        default: first ? r.OffsetRect(0, layout.top - r.top) : r.OffsetRect(0, layout.bottom - r.bottom); break;
        }
    } else if (vAlign == 1) {
        if (alongX)
            r.OffsetRect(0, LayoutMiddle(layout.top, layout.bottom) - LayoutMiddle(r.top, r.bottom));
        else
            r.OffsetRect(LayoutMiddle(layout.left, layout.right) - LayoutMiddle(r.left, r.right), 0);
    }
    if (alignFlags & 4)
        r.OffsetRect(layout.right - r.right, 0);
    if (alignFlags & 8)
        r.OffsetRect(0, layout.bottom - r.bottom);
    if (alignFlags & 1)
        r.OffsetRect(layout.left - r.left, 0);
    if (alignFlags & 2)
        r.OffsetRect(0, layout.top - r.top);
}

void CTextObj::UpdateFrameFromText(int lineAngle)
{
    const int m = GetPenMargin();
    RECT grown = textRect;
    grown.InflateRect(m, m);
    switch (control) {
    case FIXEDFRAME:
    case LONGTEXTFIXED:
        if (layoutPending)
            m_rect = grown;
        break;
    case LONGTEXT:
        if (layoutPending) {
            m_rect = grown;
        } else {
            const RECT frame = m_rect.Normalized();
            const RECT united(std::min(frame.left, grown.left), std::min(frame.top, grown.top),
                              std::max(frame.right, grown.right), std::max(frame.bottom, grown.bottom));
            m_rect = united.IsRectNull() ? grown : united;
        }
        break;
    case AUTOLEN:
        if (!autoLenActive) {
            m_rect = grown;
        } else if (lineAngle == 90 || lineAngle == 270) {
            m_rect.top = grown.top;
            m_rect.bottom = grown.bottom;
        } else {
            m_rect.left = grown.left;
            m_rect.right = grown.right;
        }
        break;
    default:  // FREE
        m_rect = grown;
        break;
    }
}

// ---- Placement -----------------------------------------------------------------------------------

int CTextObj::GetLineStartIndex(int line) const
{
    int count = 0, current = 0;
    for (const CLxString* run : lineRuns) {
        if (current >= line)
            break;
        count += run->GetSize();
        if (run->EndsWithCR() || run->lineEnd)
            ++current;
    }
    return count;
}

void CTextObj::ComputeJustifySpacing(const CAreaInfo& area, int firstChar, int freeSpace, std::vector<UINT>& spacing) const
{
    spacing.assign(size_t(std::max(0, area.lastChar + 1)), 0);
    if (freeSpace <= 0 || area.lastChar <= 0)
        return;
    if (horizontalAlignment == EQUALLEN && area.lastUnit > 0) {
        // Where the character after a position may not be parted from it, no space goes in.
        auto allowed = [&](int i) {
            if (i < area.leadCount || (i >= area.hangStart && i < area.hangStart + area.hangCount))
                return false;
            CLxString* run = nullptr;
            const int offset = GetRunAt(firstChar + i + 1, run, true);
            if (!run || offset <= 0)
                return true;
            if (!run->vertical && run->IsInsideCluster(offset, TRUE))
                return false;
            return !run->IsNoBreakPair(offset, TRUE);
        };
        const int share = freeSpace / area.lastUnit;
        for (int i = 0; i < area.lastChar; ++i) {
            if (allowed(i))
                spacing[size_t(i)] = UINT(share);
        }
        const int rest = freeSpace % area.lastUnit;
        for (int j = 0, given = 0; given < rest && j < area.lastChar * 2; ++j) {
            const int i = j % area.lastChar;
            if (allowed(i)) {
                ++spacing[size_t(i)];
                ++given;
            }
        }
        return;
    }
    if (horizontalAlignment == JUSTIFY && !area.gapPositions.empty()) {
        const UINT share = UINT(freeSpace / int(area.gapPositions.size()));
        for (const UINT gap : area.gapPositions) {
            if (int(gap) >= area.leadCount && gap < spacing.size())
                spacing[gap] = share;
        }
    }
}

int CTextObj::PlaceLines(const std::vector<CLineInfo>& lines, int lineLength, int lineAngle)
{
    const bool rtlDocument = BaseBidiLevel() != 0;
    const bool spread = horizontalAlignment == JUSTIFY || horizontalAlignment == EQUALLEN;
    placedRuns = 0;
    // In 64 bits: lines of crafted heights pass int together; each run's baseline saturates.
    int64_t baseline = 0;
    size_t k = 0;
    int charIndex = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        const CLineInfo& line = lines[l];
        baseline += line.ascent;
        for (const CAreaInfo& area : line.areas) {
            if (k >= lineRuns.size())
                break;
            const size_t first = k;
            for (; k < lineRuns.size(); ++k) {
                const CLxString* run = lineRuns[k];
                if (run->EndsWithCR() || run->lineEnd || run->lineEndB) {
                    ++k;
                    break;
                }
            }
            const std::span<CLxString* const> areaRuns(lineRuns.data() + first, k - first);
            const int a = IsLongText() && area.areaLength >= 1 ? area.areaLength : lineLength;
            const int ink = area.advance + area.rightOverhang - area.minLeft;
            const int freeSpace = a - ink + area.leadWidth + area.trailWidth + area.hangWidth;
            // Only justified and equal-length lines spread their characters.
            std::vector<UINT> spacing;
            if (spread) {
                int firstLogical = INT_MAX;
                for (const CLxString* run : areaRuns)
                    firstLogical = std::min(firstLogical, GetRunStart(int(RunIndex(run))));
                ComputeJustifySpacing(area, firstLogical == INT_MAX ? charIndex : firstLogical, freeSpace, spacing);
            }

            int pen;
            bool asRight = horizontalAlignment == RIGHT;
            if (rtlDocument && ((horizontalAlignment == JUSTIFY && area.gapPositions.empty()) ||
                                (horizontalAlignment == EQUALLEN && area.lastUnit < 1)))
                asRight = true;
            if (asRight)
                pen = a + area.trailWidth + area.hangWidth - ink;
            else if (horizontalAlignment == CENTER)
                pen = (a - ink) / 2;
            else
                pen = -area.leadWidth;
            pen -= area.minLeft;

            int A = line.ascent;
            if (l > 0 && lineSpace != 0 && 100 / lineSpace != 0)
                A = SaturateInt((int64_t(A) * 100 / lineSpace - line.descent) / (100 / lineSpace));
            int inArea = 0;
            for (CLxString* run : areaRuns) {
                if (run->IsRightToLeft() && run->lineEndLogical)
                    pen -= area.hangWidth;
                const TEXTMETRICW& tm = Metrics(run);
                int64_t runBaseline = baseline;
                switch (inLineAlignment) {
                case 1: runBaseline += int64_t(run->ascent) + line.maxLeading - tm.tmInternalLeading - A; break;
                case 2: runBaseline += (int64_t(line.descent) + A - run->height) / 2 + run->ascent - A; break;
                case 3: runBaseline += int64_t(run->ascent) + line.descent - run->height; break;
                default: break;
                }
                int lastExtra = 0;
                if (spread && !spacing.empty()) {
                    const int before = run->width;
                    int old = 0;
                    for (int i = 0; i + 1 < run->GetSize() && i < int(run->charExtra.size()); ++i)
                        old += int(run->charExtra[size_t(i)]);
                    run->SetCharSpacing(&spacing, inArea);
                    int added = 0;
                    for (int i = 0; i + 1 < run->GetSize(); ++i)
                        added += int(run->charExtra[size_t(i)]);
                    // The same width a new shaping gives: the spacing inside the run is added.
                    run->width = before - old + added;
                    if (run->GetSize() > 0)
                        lastExtra = int(run->charExtra[size_t(run->GetSize() - 1)]);
                }
                run->PlaceAt(lineAngle * 10, textRect, pen, SaturateInt(runBaseline));
                ++placedRuns;
                run->lineAscent = line.ascent;
                run->lineDescent = line.descent;
                pen += run->width + lastExtra + RunSpacing(run);
                if (!run->IsRightToLeft() && run->lineEndLogical)
                    pen -= area.hangWidth;
                inArea += run->GetSize();
                charIndex += run->GetSize();
            }
        }
        baseline += line.descent;
    }
    return SaturateInt(baseline);
}
