// The text object's merge field and merge values, its answers to the query protocol, and how
// the view hits it.
#include "resources/CnCommandIds.h"
#include "text/TextObj.h"

#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjCodes.h"
#include "layout/LxView.h"
#include "layout/undo/UndoBuf.h"
#include "platform/framework/LxWindowMessages.h"

namespace {

constexpr WCHAR kIdeographicSpace = 0x3000;
constexpr int kMergeCapabilities = 0x40AFF;

bool IsLinkChild(int linkStatus)
{
    return (linkStatus & LxLink::Child) != 0;
}

// A run with no text counts as blank, and so does one that holds just spaces, ideographic spaces
// and carriage returns. A tab or a line feed makes the run count as content.
bool OnlyBlanks(const CLxString* run)
{
    for (QChar c : run->GetString()) {
        const char16_t u = c.unicode();
        if (u != u' ' && u != kIdeographicSpace && u != CLxString::kCR)
            return false;
    }
    return true;
}

}  // namespace

// ---- Merge -------------------------------------------------------------------------------------

int CTextObj::SetMergeField(LxMergeField* field, UINT)
{
    // The field may be null: ApplyMergeRecord passes null once an embedded field has vanished from
    // the data source, and the flattening below then turns the embedded merge texts into ordinary
    // text.
    m_pMergeField = field;
    mergeFieldFlag = 1;
    length = int(text.size());
    // Embedded merge texts become plain text of this object.
    for (size_t r = 0; r < runs.size(); ++r) {
        CLxString* run = runs[r].get();
        auto* inner = dynamic_cast<CTextObj*>(run->GetEmbeddedObject());
        // Only a run of size one that embeds a text object with its own merge field is flattened.
        // Other embedded objects, and text objects without a field, stay embedded.
        if (!inner || !inner->m_pMergeField || run->GetSize() != 1)
            continue;
        QString flat;
        inner->GetFlatText(flat);
        auto plain = std::make_unique<CLxString>(*run);
        plain->SetString(flat);
        // The font is copied again after SetString, so the new run ends up with the font of the
        // run it replaces whatever SetString does to it.
        plain->fontInfo = run->fontInfo;
        // lineRuns points at runs that the runs list owns. The pointer has to go before the next
        // line replaces the run, or it would dangle.
        lineRuns.erase(std::remove(lineRuns.begin(), lineRuns.end(), run), lineRuns.end());
        runs[r] = std::move(plain);
    }
    if (!nullBlock) {
        text.clear();
        for (const auto& run : runs)
            text += run->GetString();
        // The object holds a line break as a single carriage return, so each CR LF pair shrinks to
        // one unit and length is taken again: "a\r\nb" goes from 4 units to 3. Selection positions
        // count in these units.
        QString withLineFeeds;
        GetText(withLineFeeds);
        withLineFeeds.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        text = withLineFeeds;
        length = int(text.size());
    }
    BuildLineRuns(TRUE);
    RecalcLayout(TRUE, TRUE, 0);
    caret = selStart = selEnd = length;
    Invalidate(nullptr);
    return 1;
}

void CTextObj::ApplyMergeRecord(LxMergeLink* link, BOOL namesOnly)
{
    // An object with its own field has its whole text replaced and never reaches the embedded
    // objects. namesOnly is tested first, so link may be null when only field names are shown.
    // With neither, the text stays.
    if (m_pMergeField) {
        QString value;
        if (namesOnly)
            value = m_pMergeField->GetDisplayText();
        else if (link)
            value = link->GetMergeFieldText(m_pMergeField, m_nRecordOffset);
        else
            return;
        SetText(value, 0);
        if (avoidImage) {
            CollectAvoidRects();
            // Alignment is set to 0 only while the frame is fitted around the rectangles to avoid.
            // It must be restored afterwards, or the object would lose its stored setting.
            const int savedAlignment = verticalAlignment;
            if (!avoidRects.empty())
                verticalAlignment = 0;
            FitFrameToLongText();
            verticalAlignment = savedAlignment;
        } else {
            FitFrameToLongText();
        }
        if (editing && m_pDocument) {
            if (CLxView* view = m_pDocument->GetLayoutView())
                view->SendMessage(WM_COMMAND, CnCmd::SelectTool, 0);
        }
        return;
    }
    // The user lock is tested only on this path. An object with its own merge field has already
    // been filled and has returned above.
    if (m_nLock & LxLock::User)
        return;
    // Without a data source no field can be told gone: the object stays as it is.
    if (!link || link->GetRecordCount() < 0)
        return;
    bool changed = false;
    bool fieldGone = false;
    for (const auto& run : runs) {
        CLxObj* embedded = run->GetEmbeddedObject();
        if (!embedded || !embedded->Query(LxQuery::HasMergeField, 0, nullptr))
            continue;
        // The first missing field ends the loop, and SetMergeField then flattens the whole object.
        // With fields A, B and C and B missing, A already shows the new record, while B and C are
        // flattened with the text they hold.
        if (embedded->m_pMergeField && link->IndexOfMergeField(embedded->m_pMergeField) < 0) {
            fieldGone = true;
            break;
        }
        embedded->ApplyMergeRecord(link, namesOnly);
        changed = true;
    }
    if (fieldGone) {
        // SetMergeField lays the object out itself, so only the other branch has to call
        // RecalcLayout.
        SetMergeField(nullptr, 0);
        m_nRecordOffset = 0;
        changed = true;
    } else if (changed) {
        RecalcLayout(TRUE, TRUE, 0);
    }
    if (changed && (m_nLinkStatus & LxLink::Parent) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
}

void CTextObj::ClearValue()
{
    // Only the stored merge values are cleared, here and in the embedded objects. This object's
    // own runs and text are left as they are.
    for (const auto& run : runs) {
        if (CLxObj* embedded = run->GetEmbeddedObject())
            embedded->ClearValue();
    }
    m_varMerge.clear();
}

// ---- Queries -----------------------------------------------------------------------------------

int CTextObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::AutoContentReplaceable:
        return IsLinkChild(m_nLinkStatus) ? 0 : 1;
    case LxQuery::TextEditing:
        return editing;
    case LxQuery::TextHasSelection:
        return selStart != selEnd ? 1 : 0;
    case LxQuery::HoldsNumbering:
        return numAreas.empty() ? 0 : 1;
    case LxQuery::CanMakeNumberArea:
        return CanMakeNumberingArea();
    case LxQuery::MergeKinds:
        return IsLinkChild(m_nLinkStatus) ? 0 : kMergeCapabilities;
    case LxQuery::HasMergeField:
        if (m_pMergeField)
            return 1;
        // The search goes down through nested text objects, so a field at any depth is found.
        // Embedded objects of other classes are not asked.
        for (const auto& run : runs) {
            if (auto* inner = dynamic_cast<CTextObj*>(run->GetEmbeddedObject()); inner && inner->Query(code, param, out))
                return 1;
        }
        return 0;
    case LxQuery::IsEmpty:
        // Three spaces give 0 for param 0 and 1 for a nonzero param, which also accepts blanks as
        // empty. An object without runs passes the all_of test as well.
        if (length == 0 && !nullBlock)
            return 1;
        if (param == 0)
            return 0;
        return std::all_of(runs.begin(), runs.end(), [](const auto& run) { return OnlyBlanks(run.get()); }) ? 1 : 0;
    case LxQuery::ApplyPendingFit:
        if (avoidImage && AvoidRectsChanged()) {
            // Undo is recorded before the layout changes. Invalidating on both sides of
            // RecalcLayout covers the old area and the new one.
            if (m_pDocument)
                m_pDocument->RecordUndo(this, LxUndo::TextChanged, nullptr);
            Invalidate(nullptr);
            RecalcLayout(TRUE, TRUE, 0);
            Invalidate(nullptr);
        }
        return 0;
    case LxQuery::ContentKind:
        return LxContentKind::Text;
    case LxQuery::PlaceholderState:
        return nullBlock ? 1 : 0;
    case LxQuery::KeepsAspect:
        return aspectNormal ? 0 : 1;
    case LxQuery::AcceptsClipboard:
        for (const auto& run : runs) {
            if (CLxObj* embedded = run->GetEmbeddedObject()) {
                if (const int answer = embedded->Query(code, param, out))
                    return answer;
            }
        }
        return 0;
    case LxQuery::IniExportKind:
        // Bit 1 passes the question on when the only run embeds a non-text object, and otherwise
        // demands numbering areas. Bit 0x800 refuses user-locked objects. With neither bit the
        // answer is 1.
        if (param & 1) {
            if (runs.size() == 1 && runs.front()->GetEmbeddedObject() &&
                runs.front()->GetEmbeddedObject()->Query(LxQuery::ContentKind, 0, nullptr) != LxContentKind::Text &&
                !dynamic_cast<CTextObj*>(runs.front()->GetEmbeddedObject()))
                return runs.front()->GetEmbeddedObject()->Query(code, param, out);
            if (numAreas.empty())
                return 0;
        }
        if ((param & 0x800) && (m_nLock & LxLock::User))
            return 0;
        return 1;
    case LxQuery::TextNumberingState:
        return GetSelectionNumberingState();
    case LxQuery::SavablePackage:
    case LxQuery::SavableOldArchive:
        // The answer is 0 only when there is no text, field, pen or brush. IsEmpty is asked with
        // param 0, so an object of blanks still counts as savable.
        return (Query(LxQuery::IsEmpty, 0, nullptr) && !m_pMergeField && m_pen.lopnStyle == PS_NULL &&
                m_brush.lbStyle == BS_NULL)
                   ? 0
                   : 1;
    case LxQuery::CableLabelPart:
        return nullBlock ? 0 : 1;
    case LxQuery::RunHoldsObject:
        if (IsLinkChild(m_nLinkStatus))
            return 0;
        return std::any_of(runs.begin(), runs.end(),
                           [](const auto& run) { return run->GetEmbeddedObject() != nullptr; })
                   ? 1
                   : 0;
    default:
        return CFontObj::Query(code, param, out);
    }
}

// ---- Hit testing -------------------------------------------------------------------------------

int CTextObj::HitTest(POINT point, CLxView* view, int mode) const
{
    if (!view)
        return 0;
    if ((m_nLock & LxLock::User) && mode == 2)
        return 0;
    const RECT frame = m_rect.Normalized();
    if (mode != 1 && mode != 2)
        return frame.PtInRect(point) ? 1 : 0;
    const int hx = view->m_nToleranceX, hy = view->m_nToleranceY;
    RECT outer = frame;
    // GetHandleRect centres a handle one tolerance outside the frame and extends it one more, so
    // outer reaches just as far. With a tolerance of 4, outer lies 8 outside the frame and area 2
    // inside it.
    outer.InflateRect(2 * hx, 2 * hy);
    RECT area = frame;
    area.DeflateRect(hx / 2, hy / 2);
    if (frame.IsRectEmpty() || length == 0)
        return area.PtInRect(point) ? 10 : 0;
    if (!m_pParent) {
        // Counting down lets the higher handle number win where handle rectangles overlap. Objects
        // with a parent offer no handles.
        for (int handle = GetHandleCount(mode); handle >= 1; --handle) {
            if (GetHandleRect(handle, view, mode).PtInRect(point))
                return handle;
        }
    }
    // The strip lies against the side where lines begin, turned with the line angle. At angle 0,
    // with area.left at 100 and hx at 4, it covers 96 to 100.
    RECT strip = area;
    switch (GetLineAngle() % 360) {
    case 90: strip.bottom = area.top; strip.top = area.top - hy; break;
    case 180: strip.left = area.right; strip.right = area.right + hx; break;
    case 270: strip.top = area.bottom; strip.bottom = area.bottom + hy; break;
    default: strip.right = area.left; strip.left = area.left - hx; break;
    }
    if (mode == 2 && strip.PtInRect(point))
        return 12;
    // Mode 1 reports nothing for the inside, so there only the handles and the surrounding band
    // (9) can be hit. Mode 2 asks HitTestSelection for 10 or 11.
    if (area.PtInRect(point)) {
        if (mode != 2)
            return 0;
        BOOL decided = FALSE;
        return int(HitTestSelection(view, &decided, point));
    }
    return outer.PtInRect(point) ? 9 : 0;
}

UINT CTextObj::HitTestSelection(CLxView*, BOOL* decided, POINT point) const
{
    if (decided)
        *decided = TRUE;
    // The selection may run backwards, with selStart behind selEnd, so both ends are put in order
    // first.
    const int first = std::min(selStart, selEnd), last = std::max(selStart, selEnd);
    if (first == last)
        return 10;
    const RECT frame = m_rect.Normalized();
    int start = 0;
    for (const auto& run : runs) {
        const int runStart = start;
        start += run->GetSize();
        if (start <= first || runStart >= last)
            continue;
        // The selection is cut down to positions within the run. With runs of 5 and 4 units and a
        // selection from 3 to 7, the first run gives 3 to 5 and the second 0 to 2.
        const int from = std::max(first, runStart) - runStart;
        const int to = std::min(last, start) - runStart;
        RECT box = run->GetCharRect(from, to - from);
        RECT clipped;
        if (clipped.IntersectRect(box.Normalized(), frame) && clipped.PtInRect(point))
            return 11;
    }
    return 10;
}

RECT CTextObj::GetHandleRect(int handle, CLxView* view, int mode) const
{
    if (!view)
        return m_rect;
    const int hx = view->m_nToleranceX, hy = view->m_nToleranceY;
    // The handles stand outside the frame by the handle size.
    auto* self = const_cast<CTextObj*>(this);
    // GetHandlePoint takes no rectangle, so m_rect itself is enlarged for the call and put back at
    // once, although the method is const. Nothing that reads the frame may be placed between the
    // two changes.
    const RECT saved = m_rect;
    self->m_rect.InflateRect(hx, hy);
    const POINT p = GetHandlePoint(handle, mode);
    self->m_rect = saved;
    RECT r(p, p);
    r.InflateRect(hx, hy);
    return r;
}

void CTextObj::SetDocument(CLxDoc* document)
{
    m_pDocument = document;
    // Embedded objects must follow their host into the new document, and a null document is passed
    // down in the same way.
    for (const auto& run : runs) {
        if (CLxObj* embedded = run->GetEmbeddedObject())
            embedded->SetDocument(document);
    }
}
