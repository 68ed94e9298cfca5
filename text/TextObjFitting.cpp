// Fitting of the text object: shrink-to-fit of a fixed frame, the automatic length of tape
// text and long text kept inside a fixed frame. Each search takes coarse steps first and ends
// with single ones (a long text's, which may be thousands, found by a search of their number),
// and every loop is bounded: text that cannot fit at size 10 overflows.
#include "text/TextObj.h"

#include "layout/files/LxTextBudget.h"
#include "platform/LxWorkProbe.h"

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// A single-step search never runs longer than the sizes it can pass through.
constexpr int kMaxSteps = CLxFontInfo::kMaxSize;

bool Fits(const RECT& text, const RECT& layout)
{
    return text.Width() <= layout.Width() && text.Height() <= layout.Height();
}

int InkWidth(const CLxString* run)
{
    return run->width + run->rightOverhang - run->leftOverhang;
}

// One text's sizes before a search, by character, and those of the texts nested in its runs, in
// the order of the runs. A search sets the sizes of any step whole from these, so that it can go
// back to fewer steps (a step back would move a run held at the end of the range off it).
struct TextSizes {
    std::vector<int> sizes;  // by character; a text of none keeps its first run's
    std::vector<TextSizes> nested;

    void Take(const CTextObj& text)
    {
        sizes.clear();
        nested.clear();
        for (const auto& run : text.runs) {
            sizes.insert(sizes.end(), size_t(run->GetSize()), run->fontInfo.size);
            if (const auto* inner = dynamic_cast<const CTextObj*>(run->GetEmbeddedObject()))
                nested.emplace_back().Take(*inner);
        }
        if (sizes.empty() && !text.runs.empty())
            sizes.push_back(text.runs.front()->fontInfo.size);
    }

    // Each run takes `sizeOf` its first character's size. A nested text's runs are set before
    // the run holding it, as a step changes them.
    template <typename SizeOf>
    void Set(CTextObj& text, const SizeOf& sizeOf) const
    {
        size_t next = 0;
        int start = 0;
        for (const auto& run : text.runs) {
            if (auto* inner = dynamic_cast<CTextObj*>(run->GetEmbeddedObject()); inner && next < nested.size())
                nested[next++].Set(*inner, sizeOf);
            CLxFontInfo font = run->fontInfo;
            font.SetSize(sizeOf(SizeAt(start, run->GetSize())));
            run->SetFontInfo(font, 0x100);
            text.fontInfo.SetSize(run->fontInfo.size);
            start += run->GetSize();
        }
    }

    // The least and the largest size, nested texts' among them.
    void Range(int& least, int& largest) const
    {
        for (int size : sizes) {
            least = std::min(least, size);
            largest = std::max(largest, size);
        }
        for (const TextSizes& inner : nested)
            inner.Range(least, largest);
    }

    // An empty run stands where the character before it ends a line, and takes its size.
    int SizeAt(int start, int count) const
    {
        const int at = count > 0 ? start : start - 1;
        return sizes[size_t(std::clamp(at, 0, int(sizes.size()) - 1))];
    }
};

// The sizes the single steps of a fixed long text pass through. After n steps each character
// has the size it started from moved by n, held within the size range, and so has each
// character of the texts nested in its runs, at any depth: a step changes those with the
// runs holding them.
class StepSizes {
public:
    void Take(const CTextObj& text, int direction)
    {
        m_direction = direction;
        m_text.Take(text);
        m_least = CLxFontInfo::kMaxSize;
        m_largest = CLxFontInfo::kMinSize;
        for (const auto& run : text.runs) {
            m_least = std::min(m_least, run->fontInfo.size);
            m_largest = std::max(m_largest, run->fontInfo.size);
        }
    }

    // The runs take their sizes of step n, as the text's object size takes its last run's. Like
    // runs are joined while no size is held: only then are runs of one size of one start.
    void Set(CTextObj& text, int n) const
    {
        const int shift = m_direction * n;
        m_text.Set(
            text, [shift](int size) { return std::clamp(size + shift, CLxFontInfo::kMinSize, CLxFontInfo::kMaxSize); });
        if (m_least + shift >= CLxFontInfo::kMinSize && m_largest + shift <= CLxFontInfo::kMaxSize)
            text.MergeLikeShapedRuns();
    }

private:
    TextSizes m_text;
    int m_direction = 1;
    int m_least = 0, m_largest = 0;
};

// The sizes the shrinking steps of a fixed long text pass through: each step takes a share of
// each character's size, held within the size range, as ChangeRunSizes does, and of the
// characters of the texts nested in its runs.
class ShrinkSizes {
public:
    void Take(const CTextObj& text, int perTenThousand)
    {
        m_share = perTenThousand;
        m_text.Take(text);
        int least = CLxFontInfo::kMaxSize;
        int largest = CLxFontInfo::kMinSize;
        m_text.Range(least, largest);
        m_oneSize = m_text.nested.empty() && least == largest;
        m_last = std::max(Steps(least), Steps(largest));
    }

    // The steps after which no size changes: the most sizes take to reach the end of the range
    // (the steps a size takes grow with it).
    int Last() const { return m_last; }

    // The runs take their sizes of step n. Runs of sizes that steps have made equal are joined
    // only where all started at one size: a search going back to fewer steps could not part
    // them again.
    void Set(CTextObj& text, int n) const
    {
        m_text.Set(text, [this, n](int size) { return Scaled(size, n); });
        if (m_oneSize)
            text.MergeLikeShapedRuns();
    }

    // What n steps make of a size.
    int Scaled(int size, int n) const
    {
        for (int i = 0; i < n; ++i) {
            const int next = Step(size);
            if (next == size)
                break;
            size = next;
        }
        return size;
    }

private:
    int Step(int size) const
    {
        return std::clamp(int(qint64(size) * m_share / 10000), CLxFontInfo::kMinSize, CLxFontInfo::kMaxSize);
    }
    int Steps(int size) const
    {
        int n = 0;
        for (int next = Step(size); next != size; next = Step(size)) {
            size = next;
            ++n;
        }
        return n;
    }

    TextSizes m_text;
    int m_share = 10000;
    int m_last = 0;
    bool m_oneSize = true;
};

// The single steps that end a fixed long text's search, in `direction` (1 up, -1 down): they go
// on while `goOn` holds for the text as laid out, at most kMaxSteps of them, and a walk up
// takes back the step that ended it. The number of steps is searched instead (doubling, then
// halving the span), and lands where the walk does wherever fitting changes with the size in
// one direction only. The last two layouts are those the walk ends with, so that the runs are
// parted at the same line ends. `text` is laid out at its sizes; `step` takes one step.
template <typename GoOn, typename LayOut, typename Step>
void StepLongTextSizes(CTextObj& text, int direction, GoOn goOn, LayOut layOut, Step step)
{
    // Past the text budget no size is tried: the operation is refused.
    if (!goOn() || LxTextBudget::Exceeded())
        return;
    StepSizes sizes;
    sizes.Take(text, direction);
    int at = 0;  // the step the text is laid out at
    const auto probe = [&](int n) {
        sizes.Set(text, n);
        at = n;
        layOut();
        return goOn() && !LxTextBudget::Exceeded();
    };
    int lo = 0;          // goOn holds here
    int hi = kMaxSteps;  // the first step where it does not, or where the walk stops
    for (int n = 1; n < kMaxSteps; n *= 2) {
        if (!probe(n)) {
            hi = n;
            break;
        }
        lo = n;
    }
    while (hi - lo > 1 && !LxTextBudget::Exceeded()) {
        const int mid = lo + (hi - lo) / 2;
        if (probe(mid))
            lo = mid;
        else
            hi = mid;
    }
    if (LxTextBudget::Exceeded())
        return;
    const int last = direction > 0 ? hi : lo;
    if (at != last) {
        sizes.Set(text, last);
        layOut();
    }
    step(-1);
}

}  // namespace

void CTextObj::ScaleRunSizes(double factor)
{
    for (CLxString* run : lineRuns) {
        CLxFontInfo font = run->fontInfo;
        font.SetSize(CLxFontInfo::ClampSize(int(font.size * factor)));
        font.logFont.lfWidth = 0;
        run->SetFontInfo(font, 2);
    }
}

namespace {

// The line layouts the last shrink-to-fit or fixed long text made (for measurements).
LxWorkProbe s_fitLayouts("CTextObj.FitLayouts");

}  // namespace

void CTextObj::LayoutShrinkToFit(BOOL updateFrame)
{
    s_fitLayouts.Reset();
    s_fitLayouts.Add(2);  // the measurement and the final layout
    const RECT layout = GetLayoutRect();
    const int lineAngle = GetLineAngle();
    int largest = 1;
    for (const CLxString* run : lineRuns)
        largest = std::max(largest, run->fontInfo.size);
    const double r = aspectNormal && orgPoint > 0 ? double(orgPoint) / largest : 1.0;
    for (CLxString* run : lineRuns) {
        CLxFontInfo font = run->fontInfo;
        font.SetSize(CLxFontInfo::ClampSize(int(font.size * r + 0.5)));
        font.logFont.lfWidth = aspectNormal ? 0 : LONG(font.logFont.lfWidth * r + 0.5);
        run->SetFontInfo(font, 2);
        run->Shape();
    }
    RECT measured(0, 0, 0, 0);
    std::vector<CLineInfo>& lines = lineStore;
    UnwrappedExtent extent;
    BuildUnwrappedLines(&measured, lines, nullptr, TRUE, &extent);
    const int w = std::max<int>(1, measured.Width()), h = std::max<int>(1, measured.Height());
    double sx = AlongX(lineAngle) ? double(layout.Width()) / w : double(layout.Height()) / h;
    double sy = AlongX(lineAngle) ? double(layout.Height()) / h : double(layout.Width()) / w;
    if (length == 0)
        sx = sy = 1.0;

    // Every run has been shaped at its last size by the search (not by the scaling below).
    const bool searched = aspectNormal && length > 0;
    // The lines the search built last into the text rectangle from the frame, while no run has
    // changed since: the final layout would build them again the same.
    bool linesBuilt = false;
    int builtWidest = 0;
    if (searched) {
        double s = std::min(sx, sy);
        if (s >= 1.0)
            s = 1.0;
        fitScale = std::min(10000, int(s * 10000));
        // The text is measured against the frame, not against an earlier text rectangle.
        textRect = layout;
        // Held in place for the few runs a shrinking text mostly has.
        QVarLengthArray<int, 8> remembered;
        // No run changed since the measurement: its lines are those the first step would build.
        bool asMeasured = true;
        for (CLxString* run : lineRuns) {
            remembered.push_back(run->fontInfo.size);
            const int size = CLxFontInfo::ClampSize(int(run->fontInfo.size * s));
            // A run that keeps its size is shaped as it is already (by the measurement above).
            const bool same = size == run->fontInfo.size && run->fontInfo.logFont.lfHeight == -size;
            run->fontInfo.SetSize(size);
            if (!same || run->GetEmbeddedObject()) {
                run->Shape();
                asMeasured = false;
            }
        }
        for (int step = 0; step < kMaxSteps; ++step) {
            textRect = layout;
            if (step == 0 && asMeasured) {
                builtWidest = std::max(UnwrappedWidthFloor(textRect, &layout), extent.linesWidest);
                SetTextRectByAlignment(&textRect, builtWidest, extent.total);
            } else {
                builtWidest = BuildUnwrappedLines(&textRect, lines, &layout, TRUE);
            }
            linesBuilt = true;
            s_fitLayouts.Add();
            // Past the text budget no size is tried again: the operation is refused.
            if (Fits(textRect, layout) || LxTextBudget::Exceeded())
                break;
            // The scale goes down by 0.001 until some run takes a smaller size: a step that
            // changes no size would only lay out the same text again, and stopping there
            // would leave text that still can shrink overflowing its frame.
            bool changed = false;
            while (!changed) {
                s -= 0.001;
                if (s <= 0)
                    break;
                for (size_t i = 0; i < lineRuns.size() && i < size_t(remembered.size()); ++i) {
                    const int size = int(remembered[qsizetype(i)] * s);
                    if (size >= CLxFontInfo::kMinSize && size != lineRuns[i]->fontInfo.size) {
                        lineRuns[i]->fontInfo.SetSize(size);
                        lineRuns[i]->Shape();
                        changed = true;
                    }
                }
            }
            if (!changed)
                break;
            linesBuilt = false;
        }
    } else {
        fitScale = std::min(10000, int(sx * 10000));
        for (CLxString* run : lineRuns) {
            run->SetCharSpacing(nullptr, 0);
            run->ScaleToFit(nullptr, 0, std::max(8, int(InkWidth(run) * sx)), int(run->height * sy));
        }
        if (sx < 1.0)
            fontInfo.SetSize(CLxFontInfo::ClampSize(int(fontInfo.size * sx)));
    }
    // A run with an embedded object is shaped again by every line building (its object laid
    // out again), so that the lines are built again for it.
    if (linesBuilt && std::none_of(lineRuns.begin(), lineRuns.end(), [](const CLxString* run) { return run->GetEmbeddedObject(); })) {
        PlaceBuiltLines(lines, builtWidest, lineAngle, updateFrame, 0);
        return;
    }
    textRect = layout;
    LayoutLines(lineAngle, updateFrame, 0, layout, searched);
}

void CTextObj::LayoutAutoLength(BOOL updateFrame, int alignFlags)
{
    const RECT layout = GetLayoutRect();
    const int lineAngle = GetLineAngle();
    for (CLxString* run : lineRuns) {
        CLxFontInfo font = run->fontInfo;
        font.logFont.lfWidth = 0;
        run->SetFontInfo(font, 2);
        run->Shape();
    }
    RECT measured(0, 0, 0, 0);
    BuildUnwrappedLines(&measured, lineStore, nullptr, TRUE);
    int across = AlongX(lineAngle) ? measured.Height() : measured.Width();
    if (across < 2)
        across = 1;
    const double x = double(AlongX(lineAngle) ? layout.Height() : layout.Width()) / across;
    for (CLxString* run : lineRuns) {
        run->SetCharSpacing(nullptr, 0);
        run->ScaleToFit(nullptr, INT_MAX, std::max(8, int(InkWidth(run) * x)), int(run->height * x));
    }
    fontInfo.SetSize(CLxFontInfo::ClampSize(int(fontInfo.size * x)));
    LayoutLines(lineAngle, updateFrame, alignFlags, layout);
}

namespace {

// The step whose sizes would make a text of `text` fit `layout` if it grew and shrank with them:
// where the search of the first step that fits starts.
int GuessStep(const ShrinkSizes& sizes, const RECT& text, const RECT& layout, int largest)
{
    if (text.Width() <= 0 || text.Height() <= 0)
        return 1;
    const double ratio = std::min(double(layout.Width()) / text.Width(), double(layout.Height()) / text.Height());
    int n = 1;
    while (n < sizes.Last() && sizes.Scaled(largest, n) > largest * ratio)
        ++n;
    return n;
}

}  // namespace

int CTextObj::ShrinkLongTextBy(int perTenThousand, const RECT* layoutRect, const RECT* previousTextRect)
{
    const RECT layout = layoutRect ? *layoutRect : GetLayoutRect();
    const RECT frame = m_rect;
    // The first step whose layout fits is searched from where the sizes would make the text fit,
    // doubling the steps and halving back, as the single steps after it are: a text in a cell
    // far smaller than its letters took a layout a step. A text that fits at no step is taken
    // step by step: where a step leaves its extent as it was, the steps end.
    ShrinkSizes sizes;
    sizes.Take(*this, perTenThousand);
    int at = 0;  // the step the text is laid out at
    const auto probe = [&](int n) {
        sizes.Set(*this, n);
        at = n;
        m_rect = frame;
        LayoutLongText(FALSE);
        s_fitLayouts.Add();
        return Fits(textRect, layout) || layout.IsRectEmpty() || LxTextBudget::Exceeded();
    };
    int largest = CLxFontInfo::kMinSize;
    for (const auto& run : runs)
        largest = std::max(largest, run->fontInfo.size);
    int lo = 0;                          // no layout fits up to here
    int hi = std::max(sizes.Last(), 1);  // the first step that fits
    const int guess = GuessStep(sizes, textRect, layout, largest);
    bool fits = guess < hi && probe(guess);
    if (fits)
        hi = guess;
    else if (guess < hi)
        lo = guess;
    if (!fits && !probe(hi)) {
        sizes.Set(*this, 0);
        m_rect = frame;
        return ShrinkLongTextStepByStep(perTenThousand, &layout, previousTextRect);
    }
    for (int d = 1; hi - lo > 1 && !LxTextBudget::Exceeded(); d *= 2) {
        const int n = fits ? std::max(lo + 1, hi - d) : std::min(hi - 1, lo + d);
        const bool ok = probe(n);
        (ok ? hi : lo) = n;
        if (ok != fits)
            break;
    }
    while (hi - lo > 1 && !LxTextBudget::Exceeded()) {
        const int mid = lo + (hi - lo) / 2;
        (probe(mid) ? hi : lo) = mid;
    }
    if (LxTextBudget::Exceeded())
        return 1;
    // Laid out at the step found, its like runs joined as the steps one at a time join them.
    const size_t before = runs.size();
    if (at != hi)
        sizes.Set(*this, hi);
    MergeLikeShapedRuns();
    if (at != hi || runs.size() != before) {
        m_rect = frame;
        LayoutLongText(FALSE);
        s_fitLayouts.Add();
    }
    return 1;
}

int CTextObj::ShrinkLongTextStepByStep(int perTenThousand, const RECT* layoutRect, const RECT* previousTextRect)
{
    RECT previous = previousTextRect ? *previousTextRect : RECT();
    const RECT layout = layoutRect ? *layoutRect : GetLayoutRect();
    const RECT frame = m_rect;
    // A step that leaves every run at its size (all at the smallest) and every run as the last
    // layout found and left it would lay out the same runs again and end the search with what
    // that layout gave: it ends without. Embedded objects may change with any step.
    std::vector<LONG> heights;
    size_t laidOutRuns = 0;
    bool laidOutWhole = false;
    for (int step = 0; step < kMaxSteps; ++step) {
        heights.clear();
        bool same = laidOutWhole;
        for (size_t r = 0; same && r < runs.size(); ++r) {
            same = !runs[r]->GetEmbeddedObject();
            heights.push_back(runs[r]->fontInfo.logFont.lfHeight);
        }
        const LONG objectHeight = fontInfo.logFont.lfHeight;
        ChangeRunSizes(0x100, 0x80, perTenThousand);
        MergeLikeShapedRuns();
        same = same && objectHeight == fontInfo.logFont.lfHeight && runs.size() == laidOutRuns &&
               std::equal(heights.begin(), heights.end(), runs.begin(), runs.end(),
                          [](LONG height, const auto& run) { return run->fontInfo.logFont.lfHeight == height; });
        if (same)
            return 1;
        laidOutRuns = runs.size();
        m_rect = frame;
        LayoutLongText(FALSE);
        s_fitLayouts.Add();
        // The layout parted no run: the runs it leaves are those it started from.
        laidOutWhole = runs.size() == laidOutRuns;
        if (Fits(textRect, layout) || layout.IsRectEmpty() || textRect == previous || LxTextBudget::Exceeded())
            return 1;
        previous = textRect;
    }
    return 1;
}

void CTextObj::LayoutLongTextFixed()
{
    const int editingBefore = editing;
    if (selStart == selEnd)
        editing = 0;
    const int controlBefore = control;
    control = LONGTEXT;
    const RECT frame = m_rect;
    const RECT layout = GetLayoutRect();
    // Only the chosen size's lines are placed. An embedded object is placed with its run, and
    // the next layout may measure it again: then each layout places its lines.
    DeferredPlacement placement;
    struct DeferScope {
        DeferredPlacement*& slot;
        ~DeferScope() { slot = nullptr; }
    } deferScope{deferredPlacement};
    if (std::none_of(runs.begin(), runs.end(), [](const auto& run) { return run->GetEmbeddedObject(); }))
        deferredPlacement = &placement;
    s_fitLayouts.Reset();
    auto layOut = [&] {
        m_rect = frame;
        LayoutLongText(FALSE);
        s_fitLayouts.Add();
    };
    auto step = [&](int amount) {
        ChangeRunSizes(0x100, 0x100, amount);
        MergeLikeShapedRuns();
        layOut();
    };
    int largest = CLxFontInfo::kMinSize;
    for (const auto& run : runs)
        largest = std::max(largest, run->fontInfo.size);
    bool canGrow = false;
    if (largest < orgPoint) {
        ChangeRunSizes(0x100, 0x100, 1);
        layOut();
        canGrow = Fits(textRect, layout);
        step(-1);
    } else {
        layOut();
    }
    // Past the text budget no size is searched: the operation is refused.
    if (length > 0 && !LxTextBudget::Exceeded() && (!Fits(textRect, layout) || canGrow)) {
        const RECT before = textRect;
        ShrinkLongTextBy(9000, &layout, &before);
        if (Fits(textRect, layout) || layout.IsRectEmpty()) {
            // Up while the text fits, and back the step that made it overflow.
            StepLongTextSizes(
                *this, 1,
                [&] {
                    return Fits(textRect, layout) && fontInfo.size <= orgPoint && fontInfo.size < CLxFontInfo::kMaxSize;
                },
                layOut, step);
        } else {
            StepLongTextSizes(
                *this, -1, [&] { return !Fits(textRect, layout) && fontInfo.size > CLxFontInfo::kMinSize; }, layOut,
                step);
        }
    }
    deferredPlacement = nullptr;
    if (placement.due)
        PlaceLongTextLines(placement.lines);
    BuildLineRuns(TRUE);
    control = controlBefore;
    m_rect = frame;
    editing = editingBefore;
}

// ---- Long-text resizing ----------------------------------------------------------------------

int CTextObj::ResizeLongTextProportional(const RECT* newFrame, BOOL* handled)
{
    *handled = FALSE;
    const RECT old = m_rect.Normalized();
    const RECT target = newFrame->Normalized();
    const double s = std::min(double(target.Height()) / std::max<LONG>(1, old.Height()),
                              double(target.Width()) / std::max<LONG>(1, old.Width()));
    ScaleRunSizes(s);
    const RECT scaled(old.left, old.top, old.left + LONG(old.Width() * s), old.top + LONG(old.Height() * s));
    m_rect = scaled;
    if (length == 0) {
        *handled = TRUE;
        return 1;
    }
    RecalcLayout(TRUE, TRUE, 0);
    for (int n = 0; n < kMaxSteps && (textRect.Width() > scaled.Width() || textRect.Height() > scaled.Height()); ++n) {
        bool atMinimum = false;
        for (CLxString* run : lineRuns) {
            CLxFontInfo font = run->fontInfo;
            font.SetSize(std::max(CLxFontInfo::kMinSize, font.size - 1));
            atMinimum = atMinimum || font.size == CLxFontInfo::kMinSize;
            run->SetFontInfo(font, 2);
        }
        m_rect = scaled;
        RecalcLayout(TRUE, TRUE, 0);
        if (atMinimum)
            break;
    }
    m_rect = scaled;
    return 0;
}

int CTextObj::ResizeLongTextWidth(const RECT* newFrame, int mode, int anchor, BOOL* handled)
{
    *handled = FALSE;
    const RECT target = newFrame->Normalized();
    clipFrame = 0;
    // Detached from its group or table, the long text sets the frame's height itself.
    CLxObj* parent = std::exchange(m_pParent, nullptr);
    const BOOL result = SetRect(RECT(target.left, target.top, target.right, target.top + 1));
    m_pParent = parent;
    for (const auto& run : runs) {
        CLxObj* obj = run->GetEmbeddedObject();
        if (!obj)
            continue;
        RECT r = obj->m_rect.Normalized();
        if (r.left < target.left || r.right > target.right) {
            r.left = std::max(r.left, target.left);
            r.right = std::min(r.right, target.right);
            obj->SetRectAnchored(r, mode, anchor);
        }
    }
    return result;
}

int CTextObj::ResizeLongTextByArea(const RECT* newFrame, int mode, BOOL* handled)
{
    *handled = FALSE;
    const int m = GetPenMargin();
    RECT oldLayout = GetLayoutRect();
    RECT newLayout = newFrame->Normalized();
    newLayout.DeflateRect(m, m);
    const double oldArea = std::max(1.0, double(oldLayout.Width()) * oldLayout.Height());
    const double s = std::sqrt(std::max(0.0, double(newLayout.Width()) * newLayout.Height()) / oldArea);
    if (mode == 4 && s >= 1.0)
        return 0;
    fitScale = std::min(10000, int(s * 10000));
    if (mode != 3 && length > 0)
        fontInfo.SetSize(CLxFontInfo::ClampSize(int(fontInfo.size * s)));
    ScaleRunSizes(s);
    const RECT frame = newFrame->Normalized();
    m_rect = frame;
    if (length == 0) {
        PositionTextRect(horizontalAlignment, verticalAlignment, 0);
        *handled = TRUE;
        return 1;
    }
    RecalcLayout(TRUE, TRUE, 0);
    for (int n = 0; n < kMaxSteps && !Fits(textRect, newLayout); ++n) {
        bool above = false;
        if (mode != 3 && fontInfo.size > CLxFontInfo::kMinSize)
            fontInfo.SetSize(fontInfo.size - 1);
        for (CLxString* run : lineRuns) {
            if (run->fontInfo.size > CLxFontInfo::kMinSize) {
                CLxFontInfo font = run->fontInfo;
                font.SetSize(font.size - 1);
                run->SetFontInfo(font, 2);
                above = true;
            }
        }
        if (!above)
            break;
        m_rect = frame;
        RecalcLayout(TRUE, TRUE, 0);
    }
    return 0;
}
