/*
 * Treats a list of objects as one: moving, resizing, turning, drawing and merging are passed on to
 * the members, which the group owns and deletes. Members hold page coordinates rather than offsets
 * from the group, so each change of place must reach them. The group's rectangle is the union of
 * theirs, and RecalcBounds restores it after operations that may change a member's size. Whenever
 * the list is filled other than through AddObject, AdoptMembers must follow to set parent and
 * document.
 */
#include "graphics/GrpObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/undo/UndoManager.h"
#include "platform/Archive.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxWorkProbe.h"

#include <algorithm>
#include <vector>

// Each record carries its own version word: any stored schema reads.
IMPLEMENT_SERIAL(CGrpObj, CLxObj, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr UINT kStringGroup = 1163;
constexpr UINT kGrpCapabilities = 0x7F;
constexpr UINT kUnboundMask = 0x402FF;
constexpr int kModeResize = 1, kModeStack = 2;

// How many frames groups have recomputed (member groups' included), for those who bound the
// work.
LxWorkProbe g_boundsRecalculations("CGrpObj.BoundsRecalculations");

}  // namespace

CGrpObj::CGrpObj() = default;

CGrpObj::CGrpObj(const RECT& rect) : CLxObj(rect) {}

CGrpObj::~CGrpObj()
{
    m_list.DeleteAll();
}

void CGrpObj::AdoptMembers()
{
    for (CLxObj* obj : m_list) {
        obj->m_pParent = this;
        obj->SetDocument(m_pDocument);
    }
}

// Takes ownership of the object and only ever enlarges the frame; a null pointer is ignored.
void CGrpObj::AddObject(CLxObj* obj)
{
    if (!obj)
        return;
    obj->SetDocument(m_pDocument);
    obj->m_pParent = this;
    m_list.AddTail(obj);
    RECT grown;
    UnionNormalizedRect(grown, m_rect.Normalized(), obj->m_rect.Normalized());
    m_rect = grown;
}

// Answers TRUE only when this group's own frame changed. Members (0, 0, 10, 10) and (20, 5, 40,
// 30) give (0, 0, 40, 30). An empty group keeps its last frame.
BOOL CGrpObj::RecalcBounds()
{
    g_boundsRecalculations.Add();
    if (m_list.IsEmpty())
        return FALSE;
    RECT bounds;
    for (CLxObj* obj : m_list) {
        // Nested groups are brought up to date first, because their frames enter the union.
        if (auto* group = dynamic_cast<CGrpObj*>(obj))
            group->RecalcBounds();
        RECT grown;
        UnionNormalizedRect(grown, bounds, obj->m_rect.Normalized());
        bounds = grown;
    }
    if (bounds == m_rect)
        return FALSE;
    m_rect = bounds;
    return TRUE;
}

// Called on the saved copy, with the live group as inList. The member objects themselves change
// places rather than being copied, so both groups stay complete and the call can be repeated to go
// back.
void CGrpObj::SwapWithUndoCopy(CLxObj* inList, CUndoBuf* record)
{
    auto* group = dynamic_cast<CGrpObj*>(inList);
    if (!group || group == this)
        return;
    const std::vector<CLxObj*> live(group->m_list.begin(), group->m_list.end());
    const std::vector<CLxObj*> saved(m_list.begin(), m_list.end());
    // RemoveAll only empties the lists; the objects live on in the two vectors until they are
    // added again.
    group->m_list.RemoveAll();
    m_list.RemoveAll();
    for (CLxObj* obj : saved)
        group->m_list.AddTail(obj);
    for (CLxObj* obj : live)
        m_list.AddTail(obj);

    // Older records that name a member follow it to the one now in the group at its place.
    CLxDoc* doc = group->m_pDocument ? group->m_pDocument : m_pDocument;
    CUndoManager* manager = doc && doc->GetCurrentPage() ? doc->GetCurrentUndoManager() : nullptr;
    if (manager) {
        // Members are paired by position, and those beyond the shorter list have no partner to
        // follow.
        for (size_t i = 0; i < std::min(live.size(), saved.size()); ++i)
            manager->ReplaceSavedObject(live[i], saved[i], record);
    }

    CLxObj base;
    base.CopyFrom(*group);
    // The qualified calls exchange just the base class state by way of the temporary; the member
    // lists were already exchanged above.
    group->CLxObj::CopyFrom(*this);
    CLxObj::CopyFrom(base);
    // Must come last: the members still name their former group as parent.
    group->AdoptMembers();
    AdoptMembers();
}

void CGrpObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The word says whether a text follows. The writer stores 1 even for an empty text, while
        // the reader also accepts records with 0 and no text.
        ar << WORD(1);
        ar.WriteUnicodeString(m_strText);
    } else {
        WORD hasText;
        ar >> hasText;
        if (hasText)
            m_strText = ar.ReadString();
    }
    m_list.Serialize(ar);
    if (ar.IsLoading())
        AdoptMembers();
}

void CGrpObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kStringGroup);
}

UINT CGrpObj::GetCapabilities(UINT mask) const
{
    return mask & kGrpCapabilities;
}

void CGrpObj::SetDocument(CLxDoc* document)
{
    CLxObj::SetDocument(document);
    for (CLxObj* obj : m_list)
        obj->SetDocument(document);
}

LxObjPtr CGrpObj::Clone()
{
    auto copy = MakeLxObj<CGrpObj>();
    copy->CopyFrom(*this);
    copy->m_strText = m_strText;
    // Members are cloned as well, so the copy shares none with the original; release hands each
    // one over to AddObject.
    for (CLxObj* obj : m_list)
        copy->AddObject(obj->Clone().release());
    return copy;
}

bool CGrpObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // Members get no dotted frame of their own.
    for (CLxObj* obj : m_list)
        obj->Draw(pDC, flags & ~DWORD(LxDraw::DottedFrame));
    return true;
}

void CGrpObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int, RECT* out)
{
    // Works on a copy of the frame, so dragging leaves group and members as they are; the new
    // frame is only handed out.
    RECT r = m_rect;
    SetRectHandlePoint(handle, r, x, y);
    DrawShape(pDC, r);
    if (out)
        *out = r;
}

BOOL CGrpObj::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    CLxObj::Offset(dx, dy);
    for (CLxObj* obj : m_list)
        obj->Offset(dx, dy);
    return TRUE;
}

BOOL CGrpObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (mode == kModeResize)
        return CLxObj::SetRectAnchored(rect, mode, anchor);
    if (mode != kModeStack)
        return SetRect(rect);
    // Stacks the members downwards from the area's top left corner. In an area 100 wide, members
    // of 80 by 20 and 60 by 10 land at tops 0 and 20, and the next one starts at 30.
    const RECT area = rect.Normalized();
    LONG top = area.top;
    for (CLxObj* obj : m_list) {
        const RECT frame = obj->m_rect.Normalized();
        if (int64_t(frame.right) - frame.left <= int64_t(area.right) - area.left)
            obj->Offset(int(int64_t(area.left) - frame.left), int(int64_t(top) - frame.top));
        else
            obj->SetRectAnchored(RECT(area.left, top, area.right, ClampToLong(int64_t(top) + area.Height())), kModeStack,
                                 anchor);
        top = obj->m_rect.Normalized().bottom;
    }
    RecalcBounds();
    return TRUE;
}

BOOL CGrpObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    for (CLxObj* obj : m_list) {
        RECT frame = obj->m_rect;
        // Each member is mapped from the old frame to the new one, so m_rect must keep its old
        // value until the loop ends. Doubling the width of a group at (0, 0, 100, 100) takes a
        // member from (10, 10, 50, 50) to (20, 10, 100, 50).
        MapRectToFrame(rect, m_rect, frame);
        obj->SetRect(frame);
    }
    m_rect = rect;
    // A member may settle on another size than it was given, so the frame is taken from the
    // results.
    RecalcBounds();
    return TRUE;
}

BOOL CGrpObj::Rotate(int angle)
{
    // The angle is absolute, so members turn by the difference from the present one.
    const int turn = int(int64_t(angle) - m_nAngle);
    for (CLxObj* obj : m_list) {
        const RECT& r = obj->m_rect;
        const POINT centre(LONG((int64_t(r.left) + r.right) >> 1), LONG((int64_t(r.top) + r.bottom) >> 1));
        POINT moved = centre;
        // The centre of m_rect is the pivot for all members, which is why the frame is
        // recalculated only after the loop.
        RotatePointsAboutCenter(m_rect, &moved, 1, turn);
        obj->Offset(int(int64_t(moved.x) - centre.x), int(int64_t(moved.y) - centre.y));
        // Members are also given absolute angles, kept within 0 to 359: 350 turned by 30 becomes
        // 20, and 10 turned by -30 becomes 340.
        int childAngle = int((int64_t(obj->m_nAngle) + turn) % 360);
        if (childAngle < 0)
            childAngle += 360;
        obj->Rotate(childAngle);
    }
    RecalcBounds();
    m_nAngle = angle;
    return TRUE;
}

int CGrpObj::Ungroup(CLxObjList* list)
{
    // Members go in directly behind the group in their own order: with the group at 3 they take 4,
    // 5 and so on. If the group is not in the list, they go to its end.
    int at = list ? list->Find(this) : -1;
    for (CLxObj* obj : m_list) {
        if (obj->Query(LxQuery::IsEmpty, 1, nullptr)) {
            obj->Delete();
            continue;
        }
        obj->m_pParent = nullptr;
        if (list) {
            if (at < 0)
                list->AddTail(obj);
            else
                list->InsertAt(++at, obj);
        }
    }
    // Empties the list without deleting, since the destructor would otherwise destroy members that
    // now belong to the other list.
    m_list.RemoveAll();
    return TRUE;
}

int CGrpObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::MemberChanged:
        return RecalcBounds();
    case LxQuery::HasMergeField:
        for (CLxObj* obj : m_list) {
            // The first member with an answer other than zero decides.
            if (const int answer = obj->Query(code, param, out))
                return answer;
        }
        return 0;
    case LxQuery::ContentExchangeable:
        if (!m_strText.isEmpty())
            return LxContentExchange::Exchangeable;
        return CLxObj::Query(code, param, out);
    case LxQuery::LinkStatus: {
        int status = 0;
        for (CLxObj* obj : m_list)
            status |= obj->Query(code, param, out);
        return status;
    }
    default:
        return CLxObj::Query(code, param, out);
    }
}

int CGrpObj::ImportData(const QMimeData*, UINT, int)
{
    return 0;
}

int CGrpObj::SetMergeField(LxMergeField* field, UINT mask)
{
    bool any = false;
    for (CLxObj* obj : m_list) {
        // Only members that already use a merge field take the new one; plain members stay
        // unbound.
        if (obj->Query(LxQuery::HasMergeField, 0, nullptr) && obj->SetMergeField(field, mask))
            any = true;
    }
    if (any)
        RecalcBounds();
    return any ? TRUE : FALSE;
}

void CGrpObj::ApplyMergeRecord(LxMergeLink* link, BOOL showNames)
{
    for (CLxObj* obj : m_list) {
        // A refused record is applied no further: it does not print.
        if (LxSymbolBudget::OperationRefused())
            break;
        if (!obj->Query(LxQuery::HasMergeField, 0, nullptr))
            continue;
        // A field removed from the merge link unbinds the members that used it.
        if (link && link->IndexOfMergeField(obj->m_pMergeField) < 0) {
            obj->SetMergeField(nullptr, kUnboundMask);
            obj->m_nRecordOffset = 0;
        } else {
            obj->ApplyMergeRecord(link, showNames);
        }
    }
    // Also runs after an early stop, since members before it may have changed size.
    RecalcBounds();
}

void CGrpObj::UpdateLinked(const QString& text, int linkID)
{
    for (CLxObj* obj : m_list)
        obj->UpdateLinked(text, linkID);
    RecalcBounds();
}

int CGrpObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    // Reads only the common record and answers its length; no members are read here.
    BYTE record[24];
    return ReadLegacyRecord(file, header, record);
}

void CGrpObj::ClearValue()
{
    for (CLxObj* obj : m_list)
        obj->ClearValue();
}

void CGrpObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    // The list expects the opposite flag, TRUE for storing, hence the inversion.
    m_list.XmlSerialize(package, element, loading ? FALSE : TRUE);
    if (loading)
        AdoptMembers();
}
