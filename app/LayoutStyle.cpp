/*
 * Applies the layout of a loaded style document to a live document while keeping the user's
 * content. LoadTemplate comes first; Apply then clears what an earlier style left, works out
 * targetArea and walks the style's objects in order. FindMatches pairs a style object with page
 * objects, and depending on the kind the matches are moved into the style's place or their content
 * goes into a clone of the style object; without a match the clone stands alone. GetTargetRect
 * maps positions from templateLabelRect to targetArea, usedObjects keeps content from being taken
 * twice, and changes to page objects are recorded for undo before they are made.
 */
#include "app/LayoutStyle.h"

#include "app/CnDoc.h"
#include "graphics/BitmapObj.h"
#include "graphics/BkgrObj.h"
#include "graphics/LxOleObj.h"
#include "layout/GeometryHelpers.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjGroup.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "platform/PathHelpers.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"
#include "text/TextObj.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr int kResizeAsGiven = 3;
constexpr UINT kUnboundMask = 0x402FF;
constexpr UINT kFontOverAllText = 0x400;
constexpr DWORD kSyncAfterStyle = 0xC0000E1E;
constexpr int kLockedBits = LxLock::User | LxLock::Created;

int KindOf(CLxObj* obj)
{
    return obj->QueryInt(LxQuery::ContentKind);
}

bool IsLocked(const CLxObj* obj)
{
    return (obj->m_nLock & kLockedBits) != 0;
}

// The style object is of the page object's class or of a class derived from it.
bool IsKindOfClassOf(const CLxObj* style, const CLxObj* page)
{
    return style->IsKindOf(page->GetRuntimeClass());
}

void SendToMainWindow(UINT command)
{
    CWinApp* app = CWinApp::Instance();
    // Without an application or a main window the command is dropped, so a style can also be
    // loaded where no window exists.
    if (CWnd* main = app ? app->GetMainWnd() : nullptr)
        main->SendMessage(WM_COMMAND, command, 0);
}

// Every object of the list, with the members of groups and the objects of table cells.
void CollectTree(const CLxObjList& list, std::vector<CLxObj*>& out)
{
    for (CLxObj* obj : list) {
        out.push_back(obj);
        if (auto* group = dynamic_cast<LxObjGroup*>(obj))
            CollectTree(group->GetMemberList(), out);
        if (auto* cells = dynamic_cast<LxObjCells*>(obj)) {
            for (int i = 0; i < cells->GetCellCount(); ++i) {
                // An object in a cell is added itself but not opened further, unlike group
                // members, which are walked recursively.
                if (CLxObj* inCell = cells->GetCellObject(i))
                    out.push_back(inCell);
            }
        }
    }
}

}  // namespace

// ---- Pure helpers ----------------------------------------------------------------------------

void InsertObjectSorted(CLxObjList* list, CLxObj* obj)
{
    const RECT r = obj->m_rect.Normalized();
    for (int i = 0; i < list->GetCount(); ++i) {
        const RECT e = list->GetAt(i)->m_rect.Normalized();
        // The list must already be in this order, top first and then left. Both comparisons are
        // strict, so an object at the same position goes behind those already there: (top 10, left
        // 50) lands before (10, 80) and after (5, 90).
        if (e.top > r.top || (e.top == r.top && e.left > r.left)) {
            list->InsertAt(i, obj);
            return;
        }
    }
    list->AddTail(obj);
}

int CollectObjectsOfKind(const CLxObjList* source, CLxObjList* out, CLxObj* reference, BOOL includePlaceholders)
{
    // The result is emptied before the source is read, so the two must be different lists.
    out->RemoveAll();
    const int kind = reference ? KindOf(reference) : 0;
    for (CLxObj* obj : *source) {
        if (reference && KindOf(obj) != kind)
            continue;
        if (!includePlaceholders && obj->QueryInt(LxQuery::PlaceholderState))
            continue;
        InsertObjectSorted(out, obj);
    }
    return out->GetCount();
}

void ArrangeObjectsInRect(const CLxObjList* objects, const RECT* target, std::map<CLxObj*, RECT>& result, BOOL keepAspect,
                          const CLxObj* reference)
{
    result.clear();
    if (!objects || !target || objects->IsEmpty())
        return;
    const RECT R = target->Normalized();
    LONG W = 0, H = 0;
    for (CLxObj* obj : *objects) {
        const RECT r = obj->m_rect.Normalized();
        // The largest width and height become the smallest possible line length, so even the
        // biggest object fits on a line.
        W = std::max(W, r.Width());
        H = std::max(H, r.Height());
    }
    if (keepAspect) {
        LxRect grown;
        FitAspectRect(LxRect(0, 0, W, H), R, grown, 1);
        W = std::max(W, grown.Normalized().Width());
        H = std::max(H, grown.Normalized().Height());
    }

    // Rows across a portrait target, columns down any other: `along` is the direction a
    // line grows in, `across` the one lines follow each other in.
    const bool rows = R.Width() < R.Height();
    const LONG limit = rows ? W : H;
    std::vector<std::pair<CLxObj*, RECT>> placed;
    LONG along = 0, across = 0, lineExtent = 0;
    LxRect U;
    for (CLxObj* obj : *objects) {
        const RECT r = obj->m_rect.Normalized();
        const LONG length = rows ? r.Width() : r.Height(), thickness = rows ? r.Height() : r.Width();
        // The first object of a line is placed without this test, so no line stays empty. With a
        // limit of 60 and objects 60, 30 and 30 wide and 20 high in rows, the first fills line one
        // and the others share line two at (0, 20) and (30, 20), which makes the union 60 x 40.
        if (along > 0 && int64_t(along) + length > limit) {
            along = 0;
            across += lineExtent;
            lineExtent = 0;
        }
        const LONG x = rows ? along : across, y = rows ? across : along;
        placed.emplace_back(obj, RECT(x, y, x + r.Width(), y + r.Height()));
        along += length;
        lineExtent = std::max(lineExtent, thickness);
        LxRect unionRect;
        UnionNormalizedRect(unionRect, U, placed.back().second);
        U = unionRect;
    }

    LONG dx = 0, dy = 0;
    // When proportions count, the union is first extended to the target's shape, so that mapping
    // it onto the target does not distort the objects. The shift places the block by the
    // reference's anchor and stays zero without a reference.
    if (keepAspect) {
        if (reference) {
            LxRect inside;
            FitAspectRect(R, U, inside, 0);
            RECT aligned;
            AlignRectAtAnchor(aligned, R, inside, reference->m_byAnchor);
            dx = aligned.left - R.left;
            dy = aligned.top - R.top;
        }
        LxRect around;
        FitAspectRect(U, R, around, 1);
        U = around.Normalized();
    }
    for (auto& [obj, rect] : placed) {
        LxRect mapped = rect;
        MapRectToFrame(R, U, mapped);
        mapped.OffsetRect(dx, dy);
        result[obj] = mapped;
    }
}

// Placed clones carry user field indexes that count in the style's name list, while the live
// document has its own. With style names A, B and live names B, C, name A is appended at 2 and its
// objects go from 0 to 2; B is found at 0 and its objects go from 1 to 0.
void RemapUserFields(CLxDoc* styleDoc, CLxDoc* doc)
{
    if (!styleDoc || !doc)
        return;
    const QStringList styleNames = styleDoc->m_listUseDefFields;
    QStringList& liveNames = doc->m_listUseDefFields;
    std::vector<CLxObj*> objects;
    CollectTree(*doc->GetCurrentPageObjList(), objects);
    std::set<CLxObj*> remapped;
    std::set<CLxObj*> recorded;
    const auto setIndex = [&](CLxObj* obj, int index) {
        CLxObj* root = obj->GetRootParent();
        // The undo record is made before the index changes and once per root, so it holds the
        // root's state from before the first change to one of its members.
        if (recorded.insert(root).second)
            doc->GetCurrentUndoManager()->RecordObject(doc->GetCurrentPageObjList(), root, LxUndo::Changed);
        const int v = obj->m_nTemplateMerge;
        obj->m_nTemplateMerge =
            LxTemplateMerge::Make(LxTemplateMerge::TargetOf(v), LxTemplateMerge::TypeOf(v), index);
        // A new index may equal another style index. Without this set, a later pass of the loop
        // would take the object for that other field and change it again.
        remapped.insert(obj);
    };
    const auto userDefined = [&](CLxObj* obj) {
        return !remapped.count(obj) && LxTemplateMerge::TypeOf(obj->m_nTemplateMerge) == LxTemplateMerge::UserDef;
    };
    const int liveCount = int(liveNames.size());
    int appended = 0;
    for (int i = 0; i < styleNames.size(); ++i) {
        const QString& name = styleNames.at(i);
        const int k = int(liveNames.indexOf(name));
        if (k >= 0) {
            for (CLxObj* obj : objects) {
                if (!userDefined(obj))
                    continue;
                const int j = LxTemplateMerge::IdOf(obj->m_nTemplateMerge);
                if (j >= styleNames.size())
                    setIndex(obj, 0);
                else if (styleNames.at(j) == name)
                    setIndex(obj, k);
            }
        } else {
            const int m = liveCount + appended;
            liveNames.append(name);
            ++appended;
            for (CLxObj* obj : objects) {
                if (userDefined(obj) && LxTemplateMerge::IdOf(obj->m_nTemplateMerge) == i)
                    setIndex(obj, m);
            }
        }
    }
}

// ---- The style ---------------------------------------------------------------------------------

CLayoutStyle::CLayoutStyle() = default;

CLayoutStyle::~CLayoutStyle() = default;

std::unique_ptr<CCnDoc> CLayoutStyle::CreateTemplateDocument()
{
    return std::make_unique<CCnDoc>();
}

BOOL CLayoutStyle::LoadTemplate(const QString& path)
{
    // The previous style is released before the new file is opened, so a failed load does not
    // bring it back.
    templateDocument.reset();
    templateDocument = CreateTemplateDocument();
    if (!templateDocument || !templateDocument->OnOpenDocument(path))
        return FALSE;
    templateDocument->GetSheetRects(nullptr, &templateLabelRect, TRUE);
    SendToMainWindow(CnCmd::RefreshViews);
    return TRUE;
}

BOOL CLayoutStyle::IsLastOfKind(int index) const
{
    const CLxObjList* list = templateDocument->GetCurrentPageObjList();
    CLxObj* style = list->GetAt(index);
    // Images compare by content kind, other objects by class, just as FindMatches pairs them. The
    // answer matters because the last style object of a kind takes the remaining matches, an
    // earlier one a single match. In a style of text, image, text, index 0 is not the last and
    // index 2 is.
    const bool imageLike = KindOf(style) == LxContentKind::Image;
    for (int i = index + 1; i < list->GetCount(); ++i) {
        CLxObj* later = list->GetAt(i);
        if (imageLike ? KindOf(later) == LxContentKind::Image : IsKindOfClassOf(style, later))
            return FALSE;
    }
    return TRUE;
}

BOOL CLayoutStyle::Apply(CLxDoc* doc, const QString& path, int applySheet)
{
    // Having nothing to apply is not a failure; the document stays untouched.
    if (!doc || !templateDocument)
        return TRUE;
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    const CLayoutSheet* styleSheet = templateDocument->GetCurrentSheet();

    // 1. One step, the sheet (with the background) first.
    if (CUndoList* step = doc->BeginUndoStep(CnCmd::SelectLayout))
        step->AddSheetRecord(doc, sheet, LxUndo::Changed);

    // 2. The style's label type and title.
    if (applySheet) {
        // The sheet has to take the style's label type before the rectangles are measured in step
        // 6.
        sheet->SetAttribute(LxSheetAttr::WholeSheet, reinterpret_cast<intptr_t>(styleSheet), FALSE, nullptr);
        doc->SelectSheetTheme(styleSheet->backgroundTheme);
        doc->SetTitle(GetFileBaseName(path));
    }

    // 3, 4. What a style put on the page goes; the user's content stays.
    usedObjects.RemoveAll();
    document = doc;
    CLxObjList* page = doc->GetCurrentPageObjList();
    // The walk uses a copy because RemoveRecorded takes objects out of the page's list. A non-zero
    // m_byMark is what PlaceClone gives to clones without user content, so applying a second style
    // clears those of the first, while clones filled with the user's text carry 0 and stay.
    for (CLxObj* obj : std::vector<CLxObj*>(page->begin(), page->end())) {
        if (obj->QueryInt(LxQuery::PlaceholderState) || obj->QueryInt(LxQuery::IsEmpty) || obj->m_byMark)
            RemoveRecorded(obj);
    }

    // 5. Orientation.
    if (applyOrientation && sheet->orientation != styleSheet->orientation)
        sheet->SetAttribute(LxSheetAttr::Orientation, styleSheet->orientation, FALSE, nullptr);

    // 6. Where the style's label goes on the page.
    RECT plain;
    doc->GetSheetRects(nullptr, &plain, FALSE);
    LxRect fitted;
    FitAspectRect(plain, templateLabelRect, fitted, 0);
    const RECT R1 = fitted.Normalized();
    RECT withAutoLength;
    const int answered = doc->GetSheetRects(nullptr, &withAutoLength, TRUE);
    targetArea = withAutoLength;
    // The fitted label replaces the measured one when there is no measurement, or when an
    // automatic length currently leaves less room than the style needs: a measured 60 x 30 against
    // a fitted 60 x 90 gives 60 x 90.
    if (!answered || (sheet->autoLength && (R1.Width() > withAutoLength.Width() || R1.Height() > withAutoLength.Height())))
        targetArea = R1;

    // 7. The style's text direction; the objects' change belongs to the step.
    if (CLxDoc::HasBidiSupport() && doc->m_bRightToLeft != templateDocument->m_bRightToLeft) {
        // Recorded before SetRightToLeft runs, since a later record would hold the objects in
        // their changed state.
        for (CLxObj* obj : *page)
            doc->GetCurrentUndoManager()->RecordObject(page, obj, LxUndo::Changed);
    }
    doc->SetRightToLeft(templateDocument->m_bRightToLeft);

    // 8. The user's objects in reading order.
    CLxObjList pageObjects;
    // The list is taken before cloning starts, so clones made below are not candidates for
    // matching. Objects removed from the page later remain in it, and usedObjects keeps them from
    // being matched again.
    for (CLxObj* obj : *page)
        InsertObjectSorted(&pageObjects, obj);
    CLxObjList* styleList = templateDocument->GetCurrentPageObjList();
    templateDocument->ClearObjectLinks(*styleList);

    // 9. Each style object takes over matching content or is placed as a clone.
    const int count = styleList->GetCount();
    for (int i = 0; i < count; ++i) {
        CLxObj* style = styleList->GetAt(i);
        if (dynamic_cast<CLxOleObj*>(style))
            continue;
        if (style->IsUserInfoField()) {
            // User info fields skip the matching. Mark 1 lets the next style remove the clone
            // again.
            if (CLxObj* clone = PlaceClone(style, nullptr, 1))
                clone->InsertUserInfo();
            continue;
        }
        const BOOL last = IsLastOfKind(i);
        CLxObjList matches;
        switch (FindMatches(style, last, pageObjects, matches)) {
        case LxContentKind::Table:
        case LxContentKind::Image: {
            // The first style object (a single one counts as first) puts its matches behind
            // the rest, the last one in front.
            const intptr_t marker = i == 0 ? -1 : i == count - 1 ? 0 : reinterpret_cast<intptr_t>(style);
            PlaceMatched(style, matches, marker);
            break;
        }
        case LxContentKind::Frame:
            // The clone goes in at the frame's place in the page's order and the old frame leaves
            // afterwards; if cloning fails, the user's frame stays.
            if (PlaceClone(style, matches.GetHead(), 0))
                RemoveRecorded(matches.GetHead());
            break;
        case LxContentKind::Barcode: TransferValue(style, matches); break;
        case LxContentKind::Text: TransferText(style, matches); break;
        // Reached when nothing matches, which includes a locked style object. The first one goes
        // to the bottom so that it lies behind the rest.
        default: PlaceClone(style, i == 0 ? CLxDoc::AtBottom : nullptr, 1); break;
        }
        // Matches count as used even where a transfer left them on the page, so a later style
        // object does not pick them up.
        for (CLxObj* match : matches)
            usedObjects.AddTail(match);
    }
    usedObjects.RemoveAll();

    // 11. The style's page background.
    auto* background = dynamic_cast<CBkgrObj*>(doc->GetCurrentBackground());
    auto* styleBackground = dynamic_cast<CBkgrObj*>(templateDocument->GetCurrentBackground());
    if (background && styleBackground) {
        background->CopyFrom(*styleBackground);
        background->SetDocument(doc);
    }

    // 12. Links, user fields, views and the printer.
    doc->ValidateObjectLinks(*page, TRUE);
    // Runs after the loop because it rewrites the indexes of the clones now on the page.
    RemapUserFields(templateDocument.get(), doc);
    doc->RefreshViews();
    sheet->SyncWithPrinter(kSyncAfterStyle);
    return TRUE;
}

void CLayoutStyle::RemoveRecorded(CLxObj* obj)
{
    if (!obj || !document)
        return;
    CLxObjList* page = document->GetCurrentPageObjList();
    // An object that is not directly on the page is left alone, so a repeated removal does
    // nothing.
    if (page->Find(obj) < 0)
        return;
    // The record comes first, while the object still has its place in the list.
    document->GetCurrentUndoManager()->RecordObject(page, obj, LxUndo::Removed);
    document->RemoveObject(obj, FALSE);
}

int CLayoutStyle::FindMatches(CLxObj* style, BOOL last, const CLxObjList& pageObjects, CLxObjList& matches)
{
    if (IsLocked(style))
        return 0;
    const int kind = KindOf(style);
    matches.RemoveAll();
    const auto used = [this](const CLxObj* obj) { return usedObjects.Find(obj) >= 0; };

    if (!last) {
        for (CLxObj* obj : pageObjects) {
            // An identifier or name match goes before the search by content, provided the class
            // fits, and takes this one object.
            if (!used(obj) && style->MatchesIdOrName(obj->m_nID, obj->m_strName) && IsKindOfClassOf(style, obj)) {
                matches.AddTail(obj);
                return kind;
            }
        }
    }

    int styleCapacity = -1;
    for (CLxObj* obj : pageObjects) {
        // A style object that is not the last of its kind passes over objects with an identifier,
        // leaving them to a style object that asks for them by identifier or name, or to the last
        // one.
        if (used(obj) || KindOf(obj) != kind || (!last && obj->m_nID != 0))
            continue;
        bool take = false;
        switch (kind) {
        case LxContentKind::Table:
        case LxContentKind::Frame:
        case LxContentKind::Barcode: take = IsKindOfClassOf(style, obj); break;
        case LxContentKind::Image: take = true; break;
        case LxContentKind::Text: {
            if (!IsKindOfClassOf(style, obj))
                break;
            if (last || obj->QueryInt(LxQuery::HasMergeField)) {
                take = true;
                break;
            }
            const auto* styleText = dynamic_cast<const CTextObj*>(style);
            const auto* pageText = dynamic_cast<const CTextObj*>(obj);
            if (!styleText || !pageText)
                break;
            int capacity[2];
            if (styleCapacity < 0) {
                styleText->GetCharCapacity(capacity);
                styleCapacity = capacity[0] * capacity[1];
            }
            pageText->GetCharCapacity(capacity);
            // The style's text must hold at least half of the page text's capacity, rounded up. A
            // page text of 7 x 3 = 21 needs (21 + 1) / 2 = 11, so a style capacity of 11 is taken
            // and 10 is not.
            take = styleCapacity >= (capacity[0] * capacity[1] + 1) / 2;
            break;
        }
        default: break;
        }
        if (!take)
            continue;
        matches.AddTail(obj);
        if (!last)
            break;
    }
    return matches.IsEmpty() ? 0 : kind;
}

RECT CLayoutStyle::GetTargetRect(CLxObj* style, const CLxObjList* matches) const
{
    const RECT own = style->m_rect.Normalized();
    LxRect result = own;
    MapRectToFrame(targetArea, templateLabelRect, result);
    result = result.Normalized();
    if (!matches || matches->IsEmpty() || !document || !document->GetCurrentSheet()->autoLength)
        return result;
    // With automatic length, growth is allowed just at an edge where the style object reaches the
    // label's own edge; elsewhere it could run into neighbouring objects.
    const bool reachesRight = own.right >= templateLabelRect.right;
    const bool reachesBottom = own.bottom >= templateLabelRect.bottom;
    if (!reachesRight && !reachesBottom)
        return result;
    LxRect B;
    for (CLxObj* obj : *matches) {
        LxRect joined;
        UnionNormalizedRect(joined, B, obj->m_rect);
        B = joined;
    }
    RECT LR;
    document->GetSheetRects(nullptr, &LR, FALSE);
    // The width grows to that of the joined matches but stops at the label's edge: from 0 to 100
    // with matches 150 wide and an edge at 120, right becomes 120. The 64-bit sum cannot overflow.
    if (reachesRight && result.Width() < B.Width())
        result.right = LONG(std::min<int64_t>(LR.right, int64_t(result.left) + B.Width()));
    if (reachesBottom && result.Height() < B.Height())
        result.bottom = LONG(std::min<int64_t>(LR.bottom, int64_t(result.top) + B.Height()));
    return result;
}

CLxObj* CLayoutStyle::PlaceClone(CLxObj* style, CLxObj* where, BYTE mark)
{
    const RECT R = GetTargetRect(style, nullptr);
    // The raw pointer leaves the unique_ptr because the clone is handed to the document by
    // AddObject below.
    CLxObj* clone = style->Clone().release();
    if (!clone)
        return nullptr;
    clone->m_byMark = mark;
    CLxObjList* page = document->GetCurrentPageObjList();
    document->AddObject(clone, FALSE, where);
    document->GetCurrentUndoManager()->RecordObject(page, clone, LxUndo::Inserted);
    // Entered as used, so that the clone is not treated as content for a later style object.
    usedObjects.AddTail(clone);
    CopyMergeSettings(style, clone);
    // The rectangle is set after the merge settings are copied, so the clone ends up at the mapped
    // place whatever those calls did to its size.
    clone->SetRectAnchored(R, kResizeAsGiven, clone->m_byAnchor);
    if (auto* image = dynamic_cast<CBitmapObj*>(clone))
        image->m_rcSaved = image->m_rect;
    return clone;
}

void CLayoutStyle::CopyMergeSettings(CLxObj* source, CLxObj* target)
{
    auto* sourceCells = dynamic_cast<LxObjCells*>(source);
    auto* targetCells = dynamic_cast<LxObjCells*>(target);
    if (sourceCells && targetCells) {
        const int n = std::min(sourceCells->GetCellCount(), targetCells->GetCellCount());
        for (int i = 0; i < n; ++i) {
            CLxObj* from = sourceCells->GetCellObject(i);
            // Cells are paired by index up to the smaller count, and an empty cell on either side
            // is skipped. The table itself keeps its settings, as the branch returns.
            CLxObj* to = targetCells->GetCellObject(i);
            if (from && to)
                CopyMergeSettings(from, to);
        }
        return;
    }
    target->SetMergeField(nullptr, kUnboundMask);
    // A clone may still point at the style document's field.
    target->m_pMergeField = nullptr;
    target->m_nRecordOffset = 0;
    target->m_strName = source->m_strName;
    // A user field index still counts in the style's name list here; RemapUserFields translates it
    // at the end of Apply.
    target->m_nTemplateMerge = source->m_nTemplateMerge;
}

void CLayoutStyle::PlaceMatched(CLxObj* style, CLxObjList& matches, intptr_t marker)
{
    // Matched images and tables are moved rather than cloned. Their target and arrangement are
    // worked out from their present rectangles, before the list is reordered.
    const RECT R = GetTargetRect(style, &matches);
    std::map<CLxObj*, RECT> rects;
    ArrangeObjectsInRect(&matches, &R, rects, style->QueryInt(LxQuery::KeepsAspect), style);

    // Other marker values leave the stacking order alone. For the front, the count is read after
    // the matches are taken out, so the index is that of the last remaining object.
    if (marker == -1 || marker == 0) {
        document->RemoveObjects(matches);
        if (marker == -1)
            document->InsertObjectsBefore(matches, 0);
        else
            document->InsertObjectsAfter(matches, document->GetCurrentPageObjList()->GetCount() - 1);
    }
    for (CLxObj* obj : matches) {
        const auto it = rects.find(obj);
        if (it == rects.end())
            continue;
        document->GetCurrentUndoManager()->RecordObject(document->GetCurrentPageObjList(), obj->GetRootParent(),
                                                        LxUndo::Changed);
        obj->SetRect(it->second);
    }
}

void CLayoutStyle::TransferText(CLxObj* style, CLxObjList& matches)
{
    if (!dynamic_cast<CTextObj*>(style))
        return;
    // This rectangle takes the matches into account and may be longer than the one PlaceClone
    // gives the clone; it serves as the limit for the finished text below.
    const RECT R = GetTargetRect(style, &matches);
    auto* clone = dynamic_cast<CTextObj*>(PlaceClone(style, matches.GetHead(), 0));
    if (!clone)
        return;
    int n = 0;
    // A copy: RemoveRecorded takes matches out of the list being walked.
    std::vector<CLxObj*> snapshot;
    snapshot.reserve(size_t(matches.GetCount()));
    for (CLxObj* match : matches)
        snapshot.push_back(match);
    for (CLxObj* match : snapshot) {
        if (match->m_nLock & LxLock::User)
            continue;
        // A field is taken over only while no plain text has been joined, and it ends the loop.
        // For plain A, field F, plain B the clone holds A and B and F stays on the page; with F
        // first, the clone holds F and the others stay.
        if (match->m_pMergeField) {
            if (n > 0)
                continue;
            clone->SetText(match->m_pMergeField->GetSourceText(), 0);
            clone->SetMergeField(match->m_pMergeField, kUnboundMask);
            // The match's mark is kept, so a later style treats the clone as it would have treated
            // the original.
            clone->m_byMark = match->m_byMark;
            RemoveRecorded(match);
            break;
        }
        if (auto* text = dynamic_cast<CTextObj*>(match))
            clone->AppendTextOf(text);
        RemoveRecorded(match);
        ++n;
    }
    // Nothing was joined: either a field was taken over or the matches are locked by the user, and
    // the clone keeps the look it was placed with.
    if (n == 0)
        return;
    // Comes after the texts are joined, so that the style's font covers them too. The layout is
    // then recalculated before the size is compared with the target.
    clone->CopyStyle(style, kFontOverAllText);
    clone->selStart = clone->selEnd = clone->caret;
    clone->RecalcLayout();
    const RECT now = clone->m_rect.Normalized();
    if (now.Width() > R.Width() || now.Height() > R.Height())
        clone->SetRectAnchored(R, kResizeAsGiven, clone->m_byAnchor);
    else
        clone->FitFrameToLongText();
}

void CLayoutStyle::TransferValue(CLxObj* style, CLxObjList& matches)
{
    CLxObj* match = matches.GetHead();
    if (!match)
        return;
    QString text;
    // Read before the clone is made and the match removed, because the match is the source of the
    // value.
    match->GetText(text);
    CLxObj* clone = PlaceClone(style, match, 0);
    if (!clone)
        return;
    if (match->m_pMergeField) {
        clone->SetMergeField(match->m_pMergeField, kUnboundMask);
        clone->m_byMark = match->m_byMark;
    } else {
        clone->SetText(text, 0);
    }
    // Removed last, since its field and mark are still read above; if cloning fails, the user's
    // barcode stays on the page.
    RemoveRecorded(match);
}
