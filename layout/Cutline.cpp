/*
 * Turns a page's regular pitch and its free cuts into the list of effective cuts, and that list
 * into segments for drawing, clipping and printing. Limits and margins come from the sheet of the
 * document's current page, so the document link must be set first. After a change to the pitch,
 * the free cuts or the sheet, Rebuild makes the list anew and GetCutCount then takes the count;
 * the segment functions use that stored count, which Rebuild leaves alone. The effective cuts are
 * not saved, so they need a Rebuild after loading too.
 */
#include "layout/Cutline.h"

#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/files/LayoutXml.h"
#include "layout/LxPageDocument.h"
#include "printer/LXPrinter.h"

#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxRegion.h"

#include <QStringList>

IMPLEMENT_SERIAL(CCutline, CObject, 1)

namespace {

// Sets the edges along the feed: top and bottom in portrait, left and right in landscape.
void SetFeedEdges(RECT& r, bool portrait, LONG from, LONG to)
{
    if (portrait) {
        r.top = from;
        r.bottom = to;
    } else {
        r.left = from;
        r.right = to;
    }
}

}  // namespace

CCutline::CCutline() = default;
CCutline::~CCutline() = default;

const CLayoutSheet* CCutline::CurrentSheet() const
{
    const CLayoutPage* page = document ? document->GetCurrentPage() : nullptr;
    return page ? &page->sheet : nullptr;
}

// The cut line is a member of its page, so comparing addresses tells whether the current page's
// sheet is its own.
bool CCutline::IsCurrentPageCutline() const
{
    const CLayoutPage* page = document ? document->GetCurrentPage() : nullptr;
    return page && &page->cutline == this;
}

// Either pointer may be null when just one rectangle is wanted. Without a page document the
// rectangles come back empty.
void CCutline::SheetRects(RECT* paper, RECT* label) const
{
    LxPageDocument* doc = LxPageDocument::Of(document);
    if (doc) {
        doc->GetSheetRects(paper, label, TRUE);
        return;
    }
    if (paper)
        paper->SetRectEmpty();
    if (label)
        label->SetRectEmpty();
}

BOOL CCutline::IsCuttingAvailable(CLxDoc* doc)
{
    const CLayoutPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page)
        return FALSE;
    const CLayoutSheet& s = page->sheet;
    const _MODEL_INFO* m = s.GetModelInfo();
    // A sheet without model information gets family 0, which passes the model test; media and tape
    // flags then decide alone.
    const char family = m ? m->FamilyChar() : 0;
    return (s.media == 0 || s.media == 4) && family != '8' && !(s.tapeFlags & LxTape::DieCutKinds);
}

int CCutline::GetMinSegment() const
{
    const CLayoutSheet* s = CurrentSheet();
    if (!s)
        return 28;
    const _MODEL_INFO* m = s->GetModelInfo();
    const LONG ydpi = s->printer ? s->GetPrinterResolution().cy : 720;
    // Converts the model's minimum length from printer dots to 1/720 inch: 60 dots at 180 dpi are
    // 240. Without a printer the resolution counts as 720, which leaves the number as it is.
    const int minLength = m ? MulDiv(m->MinLength(), 720, ydpi) : 0;
    return std::max(minLength, int(s->minMargins.top + s->minMargins.bottom + 28));
}

// Keeps the first and the last segment long enough for the minimum segment and for the margins.
// With a minimum of 240, small margins and a height of 2000 the range is 240 to 1760. On a label
// too short for two segments the upper limit is raised to the lower one, so the range shrinks to a
// single position and never turns round.
void CCutline::GetCutRange(int& low, int& high) const
{
    low = high = 0;
    const CLayoutSheet* s = CurrentSheet();
    if (!s)
        return;
    const int m = GetMinSegment();
    low = std::max(m, int(s->margins.top + s->minMargins.bottom));
    if (s->tapeFlags & LxTape::LengthFloor)
        low = std::max(low, s->fixedLength);
    high = std::max(low, s->height - std::max(m, int(s->minMargins.top + s->margins.bottom)));
}

RECT CCutline::GetCutRangeRect() const
{
    const CLayoutSheet* s = CurrentSheet();
    if (!s)
        return RECT();
    RECT r;
    s->GetPaperRect(r);
    int low, high;
    GetCutRange(low, high);
    SetFeedEdges(r, s->orientation, low, high);
    return r;
}

void CCutline::Rebuild()
{
    cuts.clear();
    if (!document || !IsCuttingAvailable(document))
        return;
    const CLayoutSheet* s = CurrentSheet();
    int low, high;
    GetCutRange(low, high);
    // Free cuts outside the range drop out of the effective list but stay in freeCuts, so they
    // return when the label grows again.
    std::vector<DWORD> inRange;
    for (DWORD p : freeCuts) {
        if (int64_t(p) >= low && int64_t(p) <= high)
            inRange.push_back(p);
    }
    if (pitch == 0) {
        cuts = std::move(inRange);
        return;
    }
    const int m = GetMinSegment();
    // Besides widening a pitch that is too small, this keeps the step of the loop below from being
    // negative.
    pitch = std::max(pitch, m);

    // Regular positions join the free cuts unless one lies closer than a minimum segment.
    // Merged in one pass: a long tape with many free cuts must not cost a copy per position.
    size_t i = 0;
    // Holds the free cut last looked at. The start value 0 stands for the label's start, which a
    // regular position clears by at least one pitch, so without free cuts each position in range
    // is taken.
    int64_t c = 0;
    // Relies on the free cuts being in ascending order. With a minimum of 100, a pitch of 300,
    // free cuts at 320 and 700 and a range of 100 to 1200, position 300 is dropped as too close to
    // 320, and the result is 320, 600, 700, 900, 1200.
    for (int64_t b = pitch; b < s->height; b += pitch) {
        if (b < low || b > high)
            continue;
        for (; i < inRange.size(); ++i) {
            c = inRange[i];
            if (std::abs(b - c) < m || b <= c)
                break;
            cuts.push_back(inRange[i]);
        }
        if (std::abs(b - c) >= m)
            cuts.push_back(DWORD(b));
    }
    cuts.insert(cuts.end(), inRange.begin() + std::ptrdiff_t(i), inRange.end());
}

int CCutline::GetCutCount(BOOL checkLength)
{
    // Nothing to count against: the count last taken, none before that.
    if (!document)
        return std::max(cachedCount, 0);
    // The sheet at hand belongs to the current page, so the cut line of another page keeps the
    // count taken while its own sheet was current.
    if (!IsCurrentPageCutline() && cachedCount >= 0)
        return cachedCount;
    int n = int(cuts.size());
    const CLayoutSheet* s = CurrentSheet();
    if (checkLength && s && s->autoLength) {
        RECT paper;
        SheetRects(&paper, nullptr);
        const int64_t extent = s->orientation ? paper.Height() : paper.Width();
        // The last segment must keep the minimum length too. With an extent of 1000 and a minimum
        // of 240, cuts at 300 and 600 count and one at 900 does not.
        const int64_t limit = extent - GetMinSegment();
        n = 0;
        while (n < int(cuts.size()) && int64_t(cuts[size_t(n)]) <= limit)
            ++n;
    }
    cachedCount = n;
    return n;
}

// The stored count may be older than the list, so it is capped by the list's size to keep the cut
// indexes in range.
int CCutline::SegmentCount() const
{
    const int all = int(cuts.size());
    return cachedCount >= 0 ? std::min(cachedCount, all) : all;
}

// With n cuts there are n + 1 segments, so index n is valid. For a label from 0 to 1000 cut at 400
// with minimum margins of 20, the label segments are 0 to 380 and 420 to 1000; the paper segments
// meet at 400.
RECT CCutline::Segment(int index, const RECT& whole, bool label) const
{
    const int count = SegmentCount();
    if (count == 0)
        return whole;
    if (index < 0 || index > count)
        return RECT();
    const CLayoutSheet* s = CurrentSheet();
    // Along the feed: top to bottom in portrait, left to right in landscape.
    const bool portrait = s && s->orientation;
    LONG from = portrait ? whole.top : whole.left;
    LONG to = portrait ? whole.bottom : whole.right;
    if (index > 0) {
        from = LONG(cuts[size_t(index - 1)]);
        if (label && s)
            from += s->minMargins.top;
    }
    if (index < count) {
        to = LONG(cuts[size_t(index)]);
        if (label && s)
            to -= s->minMargins.bottom;
    }
    RECT r = whole;
    SetFeedEdges(r, portrait, from, to);
    return r;
}

RECT CCutline::GetSegmentLabelRect(int index) const
{
    RECT label;
    SheetRects(nullptr, &label);
    return Segment(index, label, true);
}

RECT CCutline::GetSegmentPaperRect(int index) const
{
    RECT paper;
    SheetRects(&paper, nullptr);
    return Segment(index, paper, false);
}

int CCutline::ClipToSegments(LxDC* dc)
{
    const int count = SegmentCount();
    if (count <= 0 || !dc)
        return count;
    RECT label;
    SheetRects(nullptr, &label);
    std::vector<LxRegion> pieces;
    pieces.reserve(size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        RECT r = Segment(i, label, true);
        if (r.IsRectEmpty())
            continue;
        // The clip region is in device units, while the segments are in layout units.
        dc->LPtoDP(r);
        pieces.push_back(LxRegion::Rect(r));
    }
    // Joined pairwise, so that no join grows with the number of segments already joined.
    while (pieces.size() > 1) {
        const size_t n = pieces.size();
        for (size_t k = 0; k + 1 < n; k += 2) {
            LxRegion joined;
            joined.Combine(pieces[k], pieces[k + 1], RGN_OR);
            pieces[k / 2] = std::move(joined);
        }
        // An odd last piece moves up unjoined, so five regions become three, then two, then one.
        if (n % 2)
            pieces[n / 2] = std::move(pieces[n - 1]);
        pieces.resize((n + 1) / 2);
    }
    // An empty region clips everything away.
    LxRegion clip = pieces.empty() ? LxRegion() : std::move(pieces.front());
    dc->SelectClipRgn(&clip);
    return count;
}

int CCutline::GetDeviceCutPositions(std::vector<int>& out, LxDC* dc, BOOL vertical)
{
    if (!dc)
        return 0;
    // Cuts beyond an automatic-length label are left out just while printing; on other devices the
    // full list counts.
    const int count = std::min(GetCutCount(dc->IsPrinting()), int(cuts.size()));
    for (int i = 0; i < count; ++i) {
        const int v = int(cuts[size_t(i)]);
        const POINT p = dc->LPtoDP(vertical ? POINT(0, v) : POINT(v, 0));
        out.push_back(vertical ? p.y : p.x);
    }
    return count;
}

int CCutline::HitTestCut(POINT point, BOOL vertical, int tolerance) const
{
    const int64_t at = vertical ? point.y : point.x;
    for (DWORD c : cuts) {
        // A distance equal to the tolerance still hits, and the first cut in range wins even if a
        // later one is nearer.
        if (std::abs(at - int64_t(c)) > tolerance)
            continue;
        if (pitch == 0)
            return 1;
        return std::find(freeCuts.begin(), freeCuts.end(), c) != freeCuts.end() ? 1 : 2;
    }
    return 0;
}

void CCutline::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << LONG(pitch);
        ar.WriteDWordArray(freeCuts);
    } else {
        LONG p = 0;
        ar >> p;
        pitch = p;
        ar.ReadDWordArray(freeCuts);
        // The link becomes null when the archive's document is not a layout document.
        document = dynamic_cast<CLxDoc*>(ar.m_pDocument);
    }
}

void CCutline::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    if (storing) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("style:cutLine"), parent);
        if (!e)
            return;
        SetStringAttribute(QStringLiteral("regularCut"), FormatLength(pitch), e);
        QStringList items;
        for (DWORD c : freeCuts)
            items.append(FormatLength(int(c)));
        SetStringAttribute(QStringLiteral("freeCut"), items.join(QLatin1Char(' ')), e);
        return;
    }
    const LxXmlElement e = GetChildElement(QStringLiteral("style:cutLine"), parent, 0);
    pitch = ParseLength(GetStringAttribute(QStringLiteral("regularCut"), e, QStringLiteral("0pt")));
    freeCuts.clear();
    const QString text = GetStringAttribute(QStringLiteral("freeCut"), e, QString());
    // Empty parts are skipped, so an empty attribute gives no free cuts instead of one at 0.
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        freeCuts.push_back(DWORD(ParseLength(item)));
    if (package)
        document = package->layoutDocument;
}
