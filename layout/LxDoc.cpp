/*
 * Keeps the objects of the current page consistent while they are added, replaced, linked, undone
 * and drawn. Adding, replacing or removing a single object changes the page's list and calls
 * SetModifiedFlag, which empties the cached automatic-length paper so that GetSheetRects measures
 * it again. List order is drawing order, so hit-testing runs from the tail. The text of a link
 * parent reaches its children through an index of the page, at once or, inside a LinkUpdateBatch,
 * when the outermost batch ends. Views hold plain object pointers, so they must let go of an
 * object before it is deleted.
 */
#include "layout/LxDoc.h"

#include "layout/BkgrTheme.h"
#include "layout/LxUserPattern.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "layout/files/ElementClassTable.h"
#include "layout/LxMergeField.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjGroup.h"
#include "layout/LxLinkIndex.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/drawing/LxPageDrawing.h"
#include "platform/LxProfileUtil.h"
#include "layout/LxView.h"
#include "layout/UserProfile.h"
#include "printer/LXPrinter.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxPen.h"
#include "platform/LxBrush.h"
#include "platform/LxRegion.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxFileTime.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

IMPLEMENT_DYNAMIC(CLxDoc, CDocument)

namespace {

// The profile's "DrawObject" bit that marks the merge fields over their values on the screen.
constexpr DWORD kMergeMarksOverValues = 0x10;
const QString kDocSettings = QStringLiteral("Settings");

// Shared by all documents of the process; SetRightToLeft does nothing while it is false.
bool g_bidiSupport = false;

// The desktop's dark shadow colour; the classic dark grey without a desktop.
COLORREF DarkShadowColour()
{
    // The palette belongs to QGuiApplication, so a run with a plain core application, or with
    // none, takes the fixed grey below.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QColor c = QGuiApplication::palette().color(QPalette::Shadow);
        return RGB(c.red(), c.green(), c.blue());
    }
    return RGB(0x40, 0x40, 0x40);
}

}  // namespace

CLxDoc::CLxDoc()
{
    m_pPages = std::make_unique<CLayoutPageList>(this);
    ResetPages();
    m_clrShadow = DarkShadowColour();
}

CLxDoc::~CLxDoc()
{
    // The pages, and with them their objects, go while the document's other members still exist.
    // The merge link is let go last: the call with nullptr picks the plain pointer overload, which
    // deletes a link the document owns and leaves a borrowed one alone.
    m_pSummaryInfo.reset();
    m_pPages.reset();
    CloseLockFile();
    if (!m_strTempFile.isEmpty())
        QFile::remove(m_strTempFile);
    SetMergeLink(nullptr);
}

void CLxDoc::SetBidiSupport(bool available)
{
    g_bidiSupport = available;
}

bool CLxDoc::HasBidiSupport()
{
    return g_bidiSupport;
}

void CLxDoc::CloseLockFile()
{
    m_hLockFile.Unlock();
}

void CLxDoc::SetMergeLink(LxMergeLink* link)
{
    // Passing the link already held turns it from owned into borrowed: release() gives up
    // ownership without deleting, and the caller must then delete it. A different pointer deletes
    // an owned link first and is itself held as borrowed.
    if (link == m_pDBMerge) {
        static_cast<void>(m_ownedMerge.release());
        return;
    }
    m_ownedMerge.reset();
    m_pDBMerge = link;
}

void CLxDoc::SetMergeLink(std::unique_ptr<LxMergeLink> link)
{
    if (link && link.get() == m_ownedMerge.get()) {
        // Already ours: the second owner must not delete it.
        static_cast<void>(link.release());
        return;
    }
    // The plain pointer is taken before the move, which leaves `link` empty. The move then deletes
    // the link owned before.
    m_pDBMerge = link.get();
    m_ownedMerge = std::move(link);
}

LxMergeLink* CLxDoc::CreateDBMerge()
{
    return m_pDBMerge;
}

// ---- Life cycle ----------------------------------------------------------------------------

void CLxDoc::ResetPages()
{
    m_pPages->Reset();
    // The page list binds the background; the current page's background must know us.
    if (CLxObj* background = GetCurrentBackground())
        background->SetDocument(this);
}

void CLxDoc::NewSummaryInfo()
{
    auto info = std::make_unique<CSummaryInfo>(
        LxProfile::Instance().GetProfileString(kDocSettings, QStringLiteral("UserName")));
    const uint64_t now = LxFileTime::Now();
    info->SetOpenTime(now);
    info->SetCreated(now);
    info->SetPageCount(1);
    info->SetAppName(LxResourceStrings::LoadString(CnStr::AppName));
    m_pSummaryInfo = std::move(info);
}

BOOL CLxDoc::InitNewDocument(BOOL flag)
{
    // The framework's step: contents deleted, not modified, no path.
    DeleteContents();
    // Set after DeleteContents and before the sheet is applied, so the new document starts
    // unmodified and without a path.
    m_bModified = FALSE;
    m_strPathName.clear();

    ResetPages();
    ApplySheetChange(0);
    NewSummaryInfo();
    // Without the flag the document keeps the reading direction it had; the profile's direction is
    // not looked at.
    if (flag)
        SetRightToLeft(GetUserProfile().RTLMode != 0);
    return TRUE;
}

BOOL CLxDoc::OnNewDocument()
{
    if (!InitNewDocument(TRUE))
        return FALSE;
    // Posted, not sent: the media detection runs from the message loop, after the new document has
    // been set up.
    if (GetUserProfile().NewSize == 2)
        PostToMainWindow(CnCmd::DetectMedia);
    return TRUE;
}

bool CLxDoc::PostToMainWindow(UINT command)
{
    CWinApp* app = CWinApp::Instance();
    CWnd* main = app ? app->GetMainWnd() : nullptr;
    return main && main->PostMessage(WM_COMMAND, command, 0);
}

void CLxDoc::OnDocumentEvent(DocumentEvent event)
{
    CWinApp* app = CWinApp::Instance();
    if (app && app->AllowsDocumentEvents() && m_pDocTemplate)
        CDocument::OnDocumentEvent(event);
}

void CLxDoc::DeleteContents()
{
    // The views let go of their selection and caret first, because the objects they point to are
    // deleted with the pages further down.
    for (CLxView* view : LayoutViews()) {
        view->Select(nullptr, FALSE);
        view->HideCaret();
    }
    m_rcAutoPaper.SetRectEmpty();
    if (m_pDBMerge)
        m_pDBMerge->Clear();
    // The pages go with their objects: nothing queued may outlive them.
    m_changedObjects.RemoveAll();
    m_changedIndex.clear();
    // Waiting link parents are plain pointers into the pages that are about to go, so a batch
    // still open must not find them when it ends.
    DropLinkUpdates();
    // The size has to be saved before ResetPages, which discards the sheet it is read from. The
    // flag is cleared afterwards, so the same change is not saved twice.
    if (m_bSheetChanged)
        GetCurrentSheet()->SaveDefaultSize();
    ResetPages();
    m_bSheetChanged = 0;
    m_bObjectsChanged = 0;
    m_nObjectNumber = 0;
    m_strText.clear();
    m_bObjectsLeftOut = FALSE;
}

BOOL CLxDoc::SetModifiedFlag(BOOL modified)
{
    // An empty rectangle is the sign that the automatic paper must be measured again. It is
    // emptied whatever value is passed, and the objects count as changed even with FALSE, so a
    // call that clears the modified state still leads to a new measurement and a new fit in
    // FlushObjectChanges.
    m_rcAutoPaper.SetRectEmpty();
    m_bObjectsChanged = 1;
    if (GetCurrentSheet()->autoLength)
        UpdateAllViews(nullptr, LxHint::AutoLength);
    m_bModified = modified;
    // Returns the value passed in, not a success code. AddObject hands this on as its own result,
    // which is TRUE because it passes TRUE.
    return modified;
}

void CLxDoc::SetPathName(const QString& path, BOOL)
{
    // While a document of the oldest format is imported, its path is not taken over and the title
    // stays as it was. The open mode is cleared at the end either way, so the exception holds for
    // one call and the next one sets the path.
    if (!(m_nOpenMode & LxOpenMode::OldestFormatImport)) {
        m_strPathName = path;
        // The window caption names the file, as it does for a document opened from it.
        m_strTitle = QFileInfo(path).fileName();
    }
    m_nOpenMode = 0;
}

void CLxDoc::FlushObjectChanges()
{
    // Objects are asked to apply a waiting fit just when something has changed since the last
    // flush; repeated calls in between cost nothing.
    if (m_bObjectsChanged) {
        for (CLxObj* obj : *GetCurrentPageObjList())
            obj->Query(LxQuery::ApplyPendingFit, 0, nullptr);
    }
    m_bObjectsChanged = 0;
}

// ---- Element look-ups ----------------------------------------------------------------------

LxObjPtr CLxDoc::CreateObjectFromElement(LxXmlElement element)
{
    return ElementClassTable::CreateObject(element);
}

QString CLxDoc::GetElementQName(const CLxObj* obj) const
{
    return ElementClassTable::QualifiedName(obj);
}

QString CLxDoc::GetElementNamespace(const CLxObj* obj) const
{
    return ElementClassTable::NamespaceURI(obj);
}

void CLxDoc::OnObjectListLoaded(CLxObjList* list)
{
    // A page's list only: a group's members are checked with the page that holds the group.
    if (!list || !GetCurrentPage() || list != GetCurrentPageObjList())
        return;
    // Links are checked before text is passed: children without a parent and surplus parents have
    // lost their link by the time UpdateAllLinks looks for parents. No undo is recorded, as
    // loading is not an edit.
    ValidateObjectLinks(*list, FALSE);
    UpdateAllLinks(*list);
}

// ---- Views ---------------------------------------------------------------------------------

std::vector<CLxView*> CLxDoc::LayoutViews() const
{
    std::vector<CLxView*> views;
    for (CView* view : GetViewList()) {
        if (auto* layoutView = dynamic_cast<CLxView*>(view))
            views.push_back(layoutView);
    }
    return views;
}

void CLxDoc::AddChangedObject(CLxObj* obj)
{
    if (!obj)
        return;
    // The list is public: one emptied or cut outside these functions is taken as it stands.
    if (m_changedIndex.size() != size_t(m_changedObjects.GetCount()))
        m_changedIndex = {m_changedObjects.begin(), m_changedObjects.end()};
    // The set answers whether the object is already queued, so a second change adds nothing and
    // the list keeps the order of first changes. Code that takes an object out must remove it from
    // both the list and the set, as RemoveObject does.
    if (m_changedIndex.insert(obj).second)
        m_changedObjects.AddTail(obj);
}

// ---- What pages, sheets, cut lines and undo records ask --------------------------------------

void CLxDoc::OnObjectChanged(CLxObj* object)
{
    if (object)
        UpdateAllViews(nullptr, LxHint::Object, object);
}

void CLxDoc::RefreshObjectText(CLxObj* object)
{
    AddChangedObject(object);
}

void CLxDoc::EmptyInvalidRect()
{
    m_rcAutoPaper.SetRectEmpty();
}

// ---- Objects of the current page -------------------------------------------------------------

namespace {

RECT PointRect(POINT point)
{
    // One unit wide and high, because a rectangle without extent counts as empty: the point (10,
    // 20) gives (10, 20, 11, 21).
    return RECT(point.x, point.y, point.x + 1, point.y + 1);
}

bool MeetsPoint(CLxObj* obj, POINT point)
{
    return obj->Intersects(PointRect(point)) != FALSE;
}

LxObjCells* AsTable(CLxObj* obj)
{
    return dynamic_cast<LxObjCells*>(obj);
}

// Every object of the list, the members of groups and the objects in table cells, each
// container before what it holds.
void CollectTree(const CLxObjList& list, std::vector<CLxObj*>& out);

void CollectObject(CLxObj* obj, std::vector<CLxObj*>& out)
{
    if (!obj)
        return;
    out.push_back(obj);
    if (auto* group = dynamic_cast<LxObjGroup*>(obj))
        CollectTree(group->GetMemberList(), out);
    if (LxObjCells* table = AsTable(obj)) {
        for (int i = 0; i < table->GetCellCount(); ++i)
            CollectObject(table->GetCellObject(i), out);
    }
}

void CollectTree(const CLxObjList& list, std::vector<CLxObj*>& out)
{
    for (CLxObj* obj : list)
        CollectObject(obj, out);
}

std::vector<CLxObj*> Tree(const CLxObjList& list)
{
    // The result is a flat copy of the pointers, so a caller may change the list while it walks
    // the result, but must not delete objects still to come.
    std::vector<CLxObj*> out;
    CollectTree(list, out);
    return out;
}

bool IsDocLinkParent(CLxObj* obj)
{
    return (obj->m_nLinkStatus & LxLink::Parent) != 0;
}

bool IsLinkChild(CLxObj* obj)
{
    return (obj->m_nLinkStatus & LxLink::Child) != 0;
}

// Gives the parent's text to each child of its ID, which takes it only when it is an exact
// child, and marks the containers the children sit in. With `keepAfter`, a record was applied
// while the text waited: a child bound to a field of its own that comes later in page order
// than the parent took its value after the parent's, and keeps it.
void PassLinkedText(CLxObj* parent, LxLinkIndex& index, std::optional<int> keepAfter = std::nullopt)
{
    const int id = parent->m_nLinkID;
    const std::vector<LxLinkIndex::Child>* children = index.ChildrenOf(id);
    if (!children)
        return;
    QString text;
    parent->GetText(text);
    LxLinkIndex::CountVisits(int64_t(children->size()));
    for (const LxLinkIndex::Child& child : *children) {
        // A parent can also carry the child bit for its own ID; it must not be fed its own text.
        if (child.obj == parent)
            continue;
        // With the parent at position 4, a child at 7 that has a merge field keeps the value the
        // record gave it, while a child at 2, or one at 7 without a field, takes the parent's
        // text.
        if (keepAfter && child.position > *keepAfter && child.obj->QueryInt(LxQuery::HasMergeField))
            continue;
        child.obj->UpdateLinked(text, id);
        index.MarkChanged(child.container);
    }
}

bool IsTextBearing(CLxObj* obj)
{
    // The class is looked up by name at run time. If no class of that name is registered the
    // answer is false for every object.
    const CRuntimeClass* fontClass = CRuntimeClass::FromName("CFontObj");
    return obj && fontClass && obj->IsKindOf(fontClass);
}

int64_t Area(const RECT& r)
{
    // Widened before multiplying: 50000 by 50000 units is 2,500,000,000, more than a 32-bit int
    // holds.
    return r.IsRectEmpty() ? 0 : int64_t(r.Width()) * r.Height();
}

}  // namespace

// A marker value, not an object. It may be compared but not dereferenced, so AddObject tests for
// it before it uses `where` as a list entry.
CLxObj* const CLxDoc::AtBottom = reinterpret_cast<CLxObj*>(intptr_t(-1));

BOOL CLxDoc::AddObject(CLxObj* obj, BOOL recordUndo, CLxObj* where)
{
    if (!obj)
        return FALSE;
    CLxObjList* list = GetCurrentPageObjList();
    // The tail is drawn last and so lies on top, the head lies at the bottom, and a given object
    // gets the new one directly beneath it. If `where` is not on the page, the new object goes on
    // top.
    if (!where) {
        list->AddTail(obj);
    } else if (where == AtBottom) {
        list->AddHead(obj);
    } else {
        const int index = list->Find(where);
        if (index < 0)
            list->AddTail(obj);
        else
            list->InsertAt(index, obj);
    }
    // A page object has no container: an object taken out of a group must not be recorded
    // as the group it left.
    obj->m_pParent = nullptr;
    if (recordUndo) {
        // RemoveObject looks for a newest step with this very tag when it takes an object back, so
        // both must use the same one.
        BeginUndoStep(LxUndoTag::AddObject);
        GetCurrentUndoManager()->RecordObject(list, obj, LxUndo::Inserted);
    }
    obj->SetDocument(this);
    // An object bound to a merge field is named after the field. Others get their type name and a
    // running number; the counter does not go down when an object is removed and starts again at 0
    // in DeleteContents.
    if (obj->m_pMergeField) {
        obj->m_strName = obj->m_pMergeField->GetSourceText();
    } else {
        ++m_nObjectNumber;
        obj->m_strName = obj->GetTypeNameText() + QString::number(m_nObjectNumber);
    }
    return SetModifiedFlag(TRUE);
}

void CLxDoc::ReplaceObject(CLxObj* oldObj, CLxObj* newObj, UINT* pendingTag)
{
    CLxObjList* list = GetCurrentPageObjList();
    if (!oldObj || !newObj || list->Find(oldObj) < 0)
        return;
    OpenUndoStep(pendingTag);
    CUndoManager* undo = GetCurrentUndoManager();
    // Inserting in front of the old object and then removing the old one keeps the place in the
    // drawing order. With the old object at index 2, the new one takes 2, the old moves to 3 and
    // is removed.
    list->InsertAt(list->Find(oldObj), newObj);
    newObj->m_pParent = nullptr;
    newObj->SetDocument(this);
    undo->RecordObject(list, newObj, LxUndo::Inserted);
    // Recorded while the object is still in the list. The result tells who owns it from now on:
    // TRUE means an undo record holds it, FALSE that it must be deleted here.
    const BOOL kept = undo->RecordObject(list, oldObj, LxUndo::Removed);
    list->Remove(oldObj);
    if (!kept) {
        // No step holds the old object: nobody else would ever delete it.
        m_changedObjects.Remove(oldObj);
        m_changedIndex.erase(oldObj);
        for (CLxView* view : LayoutViews())
            ForgetObject(view, oldObj);
        oldObj->Delete();
    }
    SetModifiedFlag(TRUE);
}

void CLxDoc::ForgetObject(CLxView* view, CLxObj* obj)
{
    // A view can point to the object through its selection and through its tracking pointer; both
    // must go before the object is deleted.
    view->Deselect(obj);
    if (view->m_pTrackObject == obj)
        view->m_pTrackObject = nullptr;
}

void CLxDoc::RemoveObject(CLxObj* obj, BOOL deleteIt)
{
    CLxObjList* list = GetCurrentPageObjList();
    if (!obj || list->Find(obj) < 0)
        return;
    // The object leaves the list and the views in either case. Without `deleteIt` it stays alive,
    // no undo is recorded, and it belongs to the caller.
    list->Remove(obj);
    for (CLxView* view : LayoutViews())
        ForgetObject(view, obj);
    SetModifiedFlag(TRUE);
    if (!deleteIt)
        return;
    obj->Invalidate(nullptr);
    CUndoManager* undo = GetCurrentUndoManager();
    // Only the step that added this very object goes: older steps are other edits.
    if (CUndoList* newest = undo->GetNewestStep(); newest && newest->tag == LxUndoTag::AddObject && !undo->redoStep) {
        const bool addedHere = std::any_of(newest->records.begin(), newest->records.end(), [obj](const auto& r) {
            return r->kind == LxUndo::Inserted && r->expected == obj;
        });
        // The step that inserted the object is thrown away with it, since undoing that step would
        // have to remove an object that no longer exists.
        if (addedHere)
            undo->DiscardBackTo(LxUndoTag::AddObject);
    }
    // No record may look for the object once it is gone.
    undo->ReplaceExpectedObject(obj, nullptr);
    m_changedObjects.Remove(obj);
    m_changedIndex.erase(obj);
    obj->Delete();
}

void CLxDoc::RemoveObjects(CLxObjList& objects)
{
    CLxObjList* list = GetCurrentPageObjList();
    CUndoManager* undo = GetCurrentUndoManager();
    // A copy is walked because `objects` may be the page's own list, which shrinks in the loop.
    // Objects not on the page are skipped.
    const std::vector<CLxObj*> items(objects.begin(), objects.end());
    for (CLxObj* obj : items) {
        if (list->Find(obj) < 0)
            continue;
        // Recorded before the removal, while the object still has a place in the list. No step is
        // opened and the document is not marked as modified here; both are left to the caller, and
        // the objects are not deleted.
        undo->RecordObject(list, obj, LxUndo::RemovedShared);
        list->Remove(obj);
    }
}

void CLxDoc::InsertObjectsBefore(CLxObjList& objects, int position)
{
    CLxObjList* list = GetCurrentPageObjList();
    CUndoManager* undo = GetCurrentUndoManager();
    // Positions outside the list are pulled to its ends. Counting up after each insertion keeps
    // the given order: two objects inserted at 2 land at 2 and 3.
    int at = std::clamp(position, 0, list->GetCount());
    for (CLxObj* obj : objects) {
        list->InsertAt(at++, obj);
        obj->SetDocument(this);
        obj->m_pParent = nullptr;
        // Recorded once the object is in place, into the step the caller has opened. The loop
        // walks `objects` itself, so it must not be the page's own list.
        undo->RecordObject(list, obj, LxUndo::InsertedShared);
        obj->Invalidate(nullptr);
    }
}

void CLxDoc::InsertObjectsAfter(CLxObjList& objects, int position)
{
    // Behind position 2 means in front of 3. A position of -1 therefore inserts at the very
    // beginning, and the last index inserts at the end.
    InsertObjectsBefore(objects, position + 1);
}

void CLxDoc::MoveObjects(int dx, int dy, BOOL recordUndo)
{
    CLxObjList* list = GetCurrentPageObjList();
    for (CLxObj* obj : *list) {
        // The record is made before the move, so that it can hold the old rectangle. The caller
        // opens the undo step; without one of its own, the moves would join whatever step is
        // current.
        if (recordUndo)
            GetCurrentUndoManager()->RecordObject(list, obj, LxUndo::RectChanged);
        obj->Offset(dx, dy);
    }
}

// ---- Hit-testing -----------------------------------------------------------------------------

CLxObj* CLxDoc::ObjectFromPoint(POINT point) const
{
    const CLxObjList* list = GetCurrentPageObjList();
    // From the tail down, because the last object is drawn on top: the first hit is the one the
    // user sees.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        if (MeetsPoint(list->GetAt(i), point))
            return list->GetAt(i);
    }
    return nullptr;
}

CLxObj* CLxDoc::ObjectFromPointInList(POINT point, const CLxObjList& selection) const
{
    const CLxObjList* list = GetCurrentPageObjList();
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        CLxObj* obj = list->GetAt(i);
        // Membership is tested before geometry, so an unselected object on top does not hide a
        // selected one beneath it.
        if (selection.Find(obj) >= 0 && MeetsPoint(obj, point))
            return obj;
    }
    return nullptr;
}

// Steps through objects stacked at a point. The search starts next to the topmost selected object
// under the point, walks in the wanted direction, and then starts over from the far end. With
// objects 0 to 3 all under the point, 2 selected and `downwards` set, it tries 1, 0 and then 3.
// Selected objects are passed over, so the result is null when everything there is selected.
CLxObj* CLxDoc::NextObjectAtPoint(POINT point, const CLxObjList& selection, BOOL downwards, int code) const
{
    const CLxObjList* list = GetCurrentPageObjList();
    const int count = list->GetCount();
    auto candidate = [&](int i) -> CLxObj* {
        CLxObj* obj = list->GetAt(i);
        if (!MeetsPoint(obj, point) || selection.Find(obj) >= 0)
            return nullptr;
        // Code 0 accepts any object; another code is put as a query that the object must answer
        // with non-zero.
        if (code != 0 && !obj->QueryInt(code))
            return nullptr;
        return obj;
    };
    const int step = downwards ? -1 : 1;
    int start = -1;
    for (int i = count - 1; i >= 0; --i) {
        if (selection.Find(list->GetAt(i)) >= 0 && MeetsPoint(list->GetAt(i), point)) {
            start = i;
            break;
        }
    }
    if (start >= 0) {
        for (int i = start + step; i >= 0 && i < count; i += step) {
            if (CLxObj* obj = candidate(i))
                return obj;
        }
    }
    // This pass covers the whole list, including places the first pass has tried. Those have
    // failed already and fail again, so no separate end point is needed.
    for (int i = downwards ? count - 1 : 0; i >= 0 && i < count; i += step) {
        if (CLxObj* obj = candidate(i))
            return obj;
    }
    return nullptr;
}

// ---- Queries over objects ----------------------------------------------------------------------

namespace {

// Continues a search behind the object `after`. `passed` starts as true when there is no such
// object, so the search then begins with the first one. `found` is set to 1 when `after` is met
// and is not touched otherwise, so the caller has to set it to 0 beforehand.
struct QuerySearch {
    int code;
    CLxObj* after;
    bool descend;
    int* found;
    bool passed;

    CLxObj* Visit(CLxObj* obj)
    {
        if (!obj)
            return nullptr;
        // The object `after` ends the waiting phase but is not itself a result; repeated calls
        // with the last hit therefore move on.
        if (!passed) {
            if (obj == after) {
                passed = true;
                if (found)
                    *found = 1;
            }
        } else if (obj->QueryInt(code)) {
            return obj;
        }
        // Reached for `after` as well, so a search that continues from a table goes on with the
        // objects in its cells. Members of groups are not visited.
        if (descend) {
            if (LxObjCells* table = AsTable(obj)) {
                for (int i = 0; i < table->GetCellCount(); ++i) {
                    if (CLxObj* hit = Visit(table->GetCellObject(i)))
                        return hit;
                }
            }
        }
        return nullptr;
    }
};

}  // namespace

CLxObj* CLxDoc::FindObjectByQuery(CLxObjList* list, int code, CLxObj* after, BOOL descend, int* found) const
{
    if (!list)
        list = GetCurrentPageObjList();
    QuerySearch search{code, after, descend != FALSE, found, after == nullptr};
    for (CLxObj* obj : *list) {
        if (CLxObj* hit = search.Visit(obj))
            return hit;
    }
    return nullptr;
}

CLxObj* CLxDoc::FindObjectByQueryEx(CLxObjList& list, int code, CLxObj* after, int* found)
{
    QuerySearch search{code, after, false, found, after == nullptr};
    for (CLxObj* obj : list) {
        if (CLxObj* hit = search.Visit(obj))
            return hit;
    }
    return nullptr;
}

RECT CLxDoc::GetObjectListBounds(const CLxObjList* list)
{
    if (!list)
        return RECT(0, 0, 1, 1);
    RECT bounds;
    for (CLxObj* obj : *list)
        bounds.UnionRect(bounds, obj->m_rect.Normalized());
    return bounds;
}

int CLxDoc::GetObjectsExtent(RECT& rect, const RECT* clip) const
{
    rect.SetRectEmpty();
    int count = 0;
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        // The clip chooses objects but does not cut them: an object from 700 to 900 that meets a
        // clip ending at 800 still extends the result to 900.
        if (clip && !obj->Intersects(*clip))
            continue;
        ++count;
        rect.UnionRect(rect, obj->m_rect.Normalized());
    }
    // An empty union gives 0 even when objects were counted, so a non-zero result guarantees a
    // usable rectangle.
    return rect.IsRectEmpty() ? 0 : count;
}

int CLxDoc::GetRecordOffsetSpan() const
{
    // Both ends start at 0, so the current record belongs to the span. Offsets 2 and 5 give 5, not
    // 3; offsets -1 and 2 give 3.
    int low = 0, high = 0;
    for (CLxObj* obj : Tree(*GetCurrentPageObjList())) {
        if (!obj->QueryInt(LxQuery::HasMergeField))
            continue;
        low = std::min(low, int(obj->m_nRecordOffset));
        high = std::max(high, int(obj->m_nRecordOffset));
    }
    return high - low;
}

void CLxDoc::GetLayoutStatistics(LayoutStatistics& stats, BOOL withAreas)
{
    // Cleared first, so with `withAreas` off the areas and the image count are left at their
    // initial values.
    stats = LayoutStatistics();
    CLxObjList* list = GetCurrentPageObjList();
    for (CLxObj* obj : *list) {
        if (obj->QueryInt(LxQuery::HasMergeField))
            ++stats.mergeObjects;
        if (obj->QueryInt(LxQuery::HoldsNumbering))
            ++stats.numberingObjects;
    }
    if (!withAreas)
        return;
    RECT label;
    GetSheetRects(nullptr, &label, TRUE);
    stats.labelArea = Area(label);
    for (CLxObj* obj : *list) {
        RECT inside;
        // Just the part on the label counts towards the areas. Overlapping objects are added
        // separately, so the sums can exceed the label's own area.
        inside.IntersectRect(obj->m_rect.Normalized(), label);
        const int kind = obj->QueryInt(LxQuery::ImageStatistics);
        if (kind) {
            stats.imageArea += Area(inside);
            if (kind == 2)
                ++stats.imageObjects;
        } else {
            stats.otherArea += Area(inside);
        }
    }
}

// ---- Direction and user information -----------------------------------------------------------

void CLxDoc::SetRightToLeft(BOOL rightToLeft)
{
    // Brought to 0 or 1 before the comparison; another non-zero BOOL would otherwise look like a
    // change.
    const int value = rightToLeft ? 1 : 0;
    if (!HasBidiSupport() || value == m_bRightToLeft)
        return;
    m_bRightToLeft = value;
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        obj->SetRightToLeft(value);
        AddChangedObject(obj);
    }
}

void CLxDoc::ReinsertUserInfo()
{
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        if (!obj->m_byMark)
            continue;
        // The hint goes out before and after the insertion, so the views meet the object with its
        // old content and again with its new one.
        UpdateAllViews(nullptr, LxHint::UserInfo, obj);
        obj->InsertUserInfo();
        UpdateAllViews(nullptr, LxHint::UserInfo, obj);
    }
}

// ---- Links -------------------------------------------------------------------------------------

void CLxDoc::AssignLinkID(CLxObj* obj)
{
    if (!obj)
        return;
    const std::vector<CLxObj*> all = Tree(*GetCurrentPageObjList());
    LxLinkIndex::CountVisits(int64_t(all.size()));
    std::unordered_set<int> used;
    // IDs of children count as used too, and so do those in groups and table cells, so a new
    // parent cannot pick up children of another link by accident.
    for (CLxObj* o : all)
        used.insert(o->m_nLinkID);
    // The smallest free number from 1 on: with 1, 2 and 4 in use the result is 3. ID 0 stands for
    // no link and is not handed out.
    int id = 1;
    while (used.contains(id))
        ++id;
    obj->m_nLinkID = id;
    obj->m_nLinkStatus |= LxLink::Parent;
}

void CLxDoc::UpdateLinkedObjects(CLxObj* parent)
{
    if (!parent)
        return;
    if (m_nLinkBatches > 0) {
        // Passed on with the text the parent has when the batch ends.
        m_pendingLinkParents.push_back(parent);
        return;
    }
    // The index is built afresh for this one ID. The children get their text first and their
    // containers are refitted once afterwards, so a table with many linked cells is not refitted
    // for each of them.
    LxLinkIndex index(*GetCurrentPageObjList(), parent->m_nLinkID);
    PassLinkedText(parent, index);
    index.RefitChanged();
    RefreshViews();
}

CLxDoc::LinkUpdateBatch::LinkUpdateBatch(CLxDoc* doc) : m_doc(doc)
{
    // Batches nest by counting. A batch opened inside another one just raises the count, and its
    // end passes nothing on.
    if (m_doc)
        ++m_doc->m_nLinkBatches;
}

CLxDoc::LinkUpdateBatch::~LinkUpdateBatch()
{
    // The flush runs in the destructor of the outermost batch, after the count has reached 0. A
    // link update caused by the flush itself is therefore carried out at once and not queued
    // again.
    if (m_doc && --m_doc->m_nLinkBatches == 0)
        m_doc->FlushLinkUpdates();
}

void CLxDoc::LinkUpdateBatch::AppliesRecord() const
{
    // Marks the whole outermost batch, not just this nested one: FlushLinkUpdates then lets later
    // merge children keep their own values.
    if (m_doc)
        m_doc->m_bLinkRecordApplied = true;
}

void CLxDoc::LinkUpdateBatch::Drop()
{
    if (m_doc)
        m_doc->DropLinkUpdates();
}

void CLxDoc::DropLinkUpdates()
{
    m_pendingLinkParents.clear();
    m_bLinkRecordApplied = false;
}

void CLxDoc::FlushLinkUpdates()
{
    // Taken and reset before the early return, so that a batch without waiting parents does not
    // leave its mark to the next one.
    const bool record = std::exchange(m_bLinkRecordApplied, false);
    if (m_pendingLinkParents.empty())
        return;
    std::vector<CLxObj*> parents;
    parents.swap(m_pendingLinkParents);
    // A parent changed twice in the batch passes its last text once.
    std::unordered_set<CLxObj*> seen;
    // One index of the whole page serves all waiting parents. It is built at the end of the batch,
    // so it reflects the page as the batch left it.
    LxLinkIndex index(*GetCurrentPageObjList());
    for (CLxObj* parent : parents) {
        if (!seen.insert(parent).second)
            continue;
        // One that left the page while the batch lasted (replaced after a read) is not touched.
        const int position = index.PositionOf(parent);
        if (position < 0)
            continue;
        // The position is passed on just for a batch that applied a record. Otherwise there is no
        // limit and the parent's text also reaches children that have a merge field.
        PassLinkedText(parent, index, record ? std::optional<int>(position) : std::nullopt);
    }
    index.RefitChanged();
    RefreshViews();
}

void CLxDoc::UpdateAllLinks(CLxObjList& list)
{
    const std::vector<CLxObj*> all = Tree(list);
    LxLinkIndex::CountVisits(int64_t(all.size()));
    std::vector<CLxObj*> parents;
    for (CLxObj* obj : all) {
        // Parents are collected from the given list, groups and table cells included, while their
        // children are looked up on the whole current page.
        if (obj->QueryLinkStatus(0) & LxLink::Parent)
            parents.push_back(obj);
    }
    if (parents.empty())
        return;
    // Passing the text changes no link, so one index serves every parent, and the views are
    // refreshed once for all of them.
    LxLinkIndex index(*GetCurrentPageObjList());
    for (CLxObj* parent : parents)
        PassLinkedText(parent, index);
    index.RefitChanged();
    // What a batch holds of these parents is passed on now (a read's barcodes as they were built).
    if (!m_pendingLinkParents.empty()) {
        const std::unordered_set<CLxObj*> passed(parents.begin(), parents.end());
        // Without this, the end of the batch would pass the same parents' text a second time.
        std::erase_if(m_pendingLinkParents, [&passed](CLxObj* parent) { return passed.contains(parent); });
    }
    RefreshViews();
}

void CLxDoc::ClearObjectLinks(CLxObjList& list)
{
    // Reaches into groups and table cells. Neither undo records nor repaints come from here; a
    // caller that needs them has to see to them.
    for (CLxObj* obj : Tree(list)) {
        if (obj->m_nLinkStatus != LxLink::None || obj->m_nLinkID != 0) {
            obj->m_nLinkStatus = LxLink::None;
            obj->m_nLinkID = 0;
        }
    }
}

// Applies three rules in turn: a child needs a parent with its ID, a parent needs a child other
// than itself, and an ID has one parent. The order matters, because a child dropped by the first
// rule must not keep a parent alive in the second. With `recordUndo` the records join the current
// step.
void CLxDoc::ValidateObjectLinks(CLxObjList& list, BOOL recordUndo)
{
    const std::vector<CLxObj*> all = Tree(list);
    // Per ID, the objects linked to it as children; kept current from the second rule on,
    // where a parent that is also a child may lose its ID.
    std::unordered_map<int, int> children;
    auto change = [&](CLxObj* obj, int clearBits, bool clearID) {
        // Recorded before the fields are touched, so the undo record can hold the old link.
        if (recordUndo)
            GetCurrentUndoManager()->RecordObject(GetCurrentPageObjList(), obj, LxUndo::Changed);
        obj->m_nLinkStatus &= ~clearBits;
        // An object that stays a child while its ID is cleared moves from the count of its old ID
        // to that of 0. In the first rule the child bit is already gone at this point, so the
        // counts, not yet filled then, stay untouched.
        if (clearID && IsLinkChild(obj)) {
            --children[obj->m_nLinkID];
            ++children[0];
        }
        if (clearID)
            obj->m_nLinkID = 0;
        obj->Invalidate(nullptr);
    };
    // The five passes below.
    LxLinkIndex::CountVisits(5 * int64_t(all.size()));
    // The first rule changes no parent, so the parents' IDs hold for all of it.
    std::unordered_set<int> parentIDs;
    for (CLxObj* obj : all) {
        if (IsDocLinkParent(obj))
            parentIDs.insert(obj->m_nLinkID);
    }
    for (CLxObj* obj : all) {
        if (!IsLinkChild(obj))
            continue;
        // A child with ID 0 has no ID to clear; just its bit goes.
        if (obj->m_nLinkID == 0)
            change(obj, LxLink::Child, false);
        else if (!parentIDs.contains(obj->m_nLinkID))
            change(obj, LxLink::Child, true);
    }
    for (CLxObj* obj : all) {
        if (IsLinkChild(obj))
            ++children[obj->m_nLinkID];
    }
    for (CLxObj* obj : all) {
        // A parent that is also a child of its own ID does not count as its own child.
        if (IsDocLinkParent(obj) && children[obj->m_nLinkID] == (IsLinkChild(obj) ? 1 : 0))
            change(obj, LxLink::Parent, true);
    }
    std::unordered_set<int> kept;
    for (CLxObj* obj : all) {
        // The first parent in tree order keeps the ID. Of two parents with ID 5 the second loses
        // both its parent bit and its ID, and the children of 5 follow the first one from then on.
        if (IsDocLinkParent(obj) && !kept.insert(obj->m_nLinkID).second)
            change(obj, LxLink::Parent, true);
    }
}

bool CLxDoc::HoldsUnsavableObjects() const
{
    if (m_bObjectsLeftOut)
        return true;
    for (int i = 0; i < m_pPages->GetCount(); ++i) {
        // A user-pattern background keeps its pattern's content only through the pattern's
        // own class.
        const CLxObj* background = m_pPages->GetAt(i)->background.get();
        if (background && (background->m_nFillKind == 3 || background->m_nFillKind == 4) && !IsUserPatternAvailable())
            return true;
    }
    return false;
}

// ---- Undo steps --------------------------------------------------------------------------------

CUndoList* CLxDoc::BeginUndoStep(UINT tag)
{
    return GetCurrentUndoManager()->BeginStep(tag);
}

void CLxDoc::OpenUndoStep(UINT* pendingTag)
{
    if (pendingTag && *pendingTag) {
        // The tag is set to 0 once the step is open, so a series of calls with the same variable
        // ends up in a single undo step, and a series that records nothing opens none.
        BeginUndoStep(*pendingTag);
        *pendingTag = 0;
    }
}

void CLxDoc::RecordUndoTagged(CLxObj* obj, int kind, UINT tag)
{
    if (tag)
        BeginUndoStep(tag);
    GetCurrentUndoManager()->RecordObject(GetCurrentPageObjList(), obj, kind);
}

void CLxDoc::RecordUndo(CLxObj* obj, int kind, UINT* pendingTag)
{
    OpenUndoStep(pendingTag);
    GetCurrentUndoManager()->RecordObject(GetCurrentPageObjList(), obj, kind);
}

void CLxDoc::RecordChangeUndo(CLxObj* obj)
{
    // The value -1 means that the next change opens a step. It becomes 0 here, so further changes
    // join that step until the field is set to -1 again.
    if (m_nChangeStep == -1) {
        BeginUndoStep(LxUndoTag::PropertyChange);
        m_nChangeStep = 0;
    }
    GetCurrentUndoManager()->RecordObject(GetCurrentPageObjList(), obj, LxUndo::Changed);
}

void CLxDoc::DiscardUndoSteps(UINT tag)
{
    CUndoManager* undo = GetCurrentUndoManager();
    // Without a step of that tag there is nothing of that action to take back: the rest of
    // the history stays.
    const bool present = std::any_of(undo->steps.begin(), undo->steps.end(), [tag](const auto& s) { return s->tag == tag; });
    if (present)
        undo->DiscardBackTo(tag);
}

// ---- Views -------------------------------------------------------------------------------------

void CLxDoc::SelectObjectInViews(CLxObj* obj, int mode)
{
    for (CLxView* view : LayoutViews())
        view->Select(obj, mode);
}

void CLxDoc::HideCaretUnlessText(CLxObj* obj)
{
    if (IsTextBearing(obj))
        return;
    if (CLxView* view = GetLayoutView())
        view->HideCaret();
}

CLxView* CLxDoc::GetLayoutView() const
{
    for (CLxView* view : LayoutViews()) {
        // Views without a window are passed over; the result is null when none has one.
        if (view->HasWindow())
            return view;
    }
    return nullptr;
}

void CLxDoc::RefreshViews()
{
    for (CLxView* view : LayoutViews())
        view->RefreshScrollState();
    UpdateAllViews(nullptr, LxHint::None);
}

void CLxDoc::RefreshAfterUndo()
{
    for (CLxView* view : LayoutViews())
        view->RefreshScrollState();
    // Merging is applied again before the repaint, so that objects put back by the step follow the
    // current choice between field names and values.
    ApplyMergeToObjects(ShowsMergeValues(), TRUE);
    UpdateAllViews(nullptr, LxHint::AfterUndo);
}

// ---- Commands ----------------------------------------------------------------------------------

BOOL CLxDoc::CanUndo() const
{
    return GetCurrentUndoManager()->CanUndo();
}

BOOL CLxDoc::CanRedo() const
{
    return GetCurrentUndoManager()->CanRedo();
}

void CLxDoc::UndoOrRedo(bool redo)
{
    // The selection is cleared before the step runs, because the step may take selected objects
    // off the page.
    for (CLxView* view : LayoutViews()) {
        view->Select(nullptr, FALSE);
        view->HideCaret();
    }
    CUndoManager* undo = GetCurrentUndoManager();
    {
        // A step may put back thousands of link parents (a refit, a change of every object):
        // their text is passed on once all are back.
        const LinkUpdateBatch links(this);
        if (redo)
            undo->Redo();
        else
            undo->Undo();
    }
    GetCurrentCutline()->Rebuild();
    RefreshAfterUndo();
    SetModifiedFlag(TRUE);
}

void CLxDoc::OnEditUndo()
{
    if (CanUndo())
        UndoOrRedo(false);
}

void CLxDoc::OnEditRedo()
{
    if (CanRedo())
        UndoOrRedo(true);
}

void CLxDoc::OnEditBackground()
{
    CLxObj* background = GetCurrentBackground();
    if (!background)
        return;
    CUndoList* step = BeginUndoStep(LxUndoTag::Background);
    // The background is recorded before the dialog opens, since the dialog edits the object
    // itself. Any result other than 1 throws the step away again, and the document is not marked
    // as modified.
    step->AddSheetRecord(this, GetCurrentSheet(), LxUndo::Background);
    if (background->EditProperties() != 1) {
        DiscardUndoSteps(LxUndoTag::Background);
        return;
    }
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, LxHint::None);
}

void CLxDoc::OnMonochromeDisplay()
{
    CLayoutSheet* sheet = GetCurrentSheet();
    // A matter of display: no undo step is opened and the document is not marked as modified.
    sheet->monochromeDisplay = sheet->monochromeDisplay ? 0 : 1;
    UpdateAllViews(nullptr, LxHint::None);
}

void CLxDoc::OnToggleGrid()
{
    // The settings record is written back at exit; a change made in the file alone would be
    // overwritten then.
    CUserProfile& profile = GetUserProfile();
    profile.Grid = profile.Grid ? 0 : 1;
}

// ---- Paper and label rectangles ----------------------------------------------------------------

namespace {

// Start and end of a rectangle along the feed: y in portrait, x in landscape.
LONG& LengthStart(RECT& r, bool portrait) { return portrait ? r.top : r.left; }
LONG& LengthEnd(RECT& r, bool portrait) { return portrait ? r.bottom : r.right; }

}  // namespace

// Gives the paper and label rectangles, either of which may be null. With automatic length wanted
// and switched on, the end of the paper follows the content and the result is the number of
// objects measured, which can be 0. Otherwise the full sheet is given and the result is 1,
// whatever the page holds. The measured paper is kept in m_rcAutoPaper until it is emptied, so
// code that moves objects has to empty it.
int CLxDoc::GetSheetRects(RECT* paper, RECT* label, BOOL autoLength)
{
    CLayoutSheet* sheet = GetCurrentSheet();
    RECT fullPaper, fullLabel;
    sheet->GetPaperRect(fullPaper);
    sheet->GetLabelRect(fullLabel, fullPaper);
    if (!autoLength || !sheet->autoLength) {
        if (paper)
            *paper = fullPaper;
        if (label)
            *label = fullLabel;
        return 1;
    }
    if (m_rcAutoPaper.IsRectEmpty()) {
        const bool portrait = sheet->orientation != 0;
        RECT minPaper, minLabel;
        sheet->GetMinimumPaperSize(minPaper);
        sheet->GetLabelRect(minLabel, minPaper);

        RECT extent;
        // Objects wholly outside the full label do not lengthen the paper.
        const int count = GetObjectsExtent(extent, &fullLabel);
        const LONG labelStart = LengthStart(fullLabel, portrait);
        const LONG fullEnd = LengthEnd(fullLabel, portrait);
        // Without objects nothing lies beyond the label start.
        LONG end = 0;
        // Example in portrait with the label from 40 to 1944 on a paper of 1984: content from 100
        // to 600 ends at 600, and where the space in front is repeated, at 600 + (100 - 40) = 660.
        if (count > 0) {
            end = LengthEnd(extent, portrait);
            // Tape repeats the space before the content after it.
            if (sheet->IsMedia04NotAG())
                end += LengthStart(extent, portrait) - labelStart;
        }
        // Not shorter than the smallest label and not longer than the full one. A smallest label
        // end of 300 and content to 660 give 660; content to 2500 gives 1944.
        LONG labelEnd = std::min(std::max(LengthEnd(minLabel, portrait), end), fullEnd);
        if (count == 0)
            labelEnd = std::max({labelEnd, labelStart + sheet->minMargins.top, std::min<LONG>(fullEnd, 720)});
        RECT autoPaper = fullPaper;
        // The margin behind the label is added back: 660 + (1984 - 1944) makes a paper of 700. An
        // empty page with the same sheet gets a label end of at least 720, one inch, and so a
        // paper of 760.
        LengthEnd(autoPaper, portrait) = labelEnd + (LengthEnd(fullPaper, portrait) - fullEnd);
        m_rcAutoPaper = autoPaper;
        m_nAutoObjects = count;
    }
    if (paper)
        *paper = m_rcAutoPaper;
    if (label)
        sheet->GetLabelRect(*label, m_rcAutoPaper);
    return m_nAutoObjects;
}

// ---- Page drawing ------------------------------------------------------------------------------

namespace {

constexpr COLORREF kAppWorkspace = RGB(0xAB, 0xAB, 0xAB);
constexpr COLORREF kBandLine = 0x505050;
constexpr int kShadowOffset = 24;        // layout units
// Themes with this flag belong to one media and are not drawn as a sheet's theme here.
constexpr int kThemeKeepsMedia = 0x1000;

// The caption colour over the view's background colour.
COLORREF CaptionColour()
{
    const COLORREF view = COLORREF(GetUserProfile().BkgrColor);
    // The weights add up to 1, so the result lies between 0 and 255. A grey of 0xAB gives 171 and
    // a white caption; a white view gives 255 and a grey one.
    const double luminance = 0.58661 * GetGValue(view) + 0.29891 * GetRValue(view) + 0.11448 * GetBValue(view);
    return luminance < 200 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x80, 0x80, 0x80);
}

constexpr int kCaptionAlpha = 0xB4;
// Device pixels between the "Auto" caption and the paper's end.
constexpr int kAutoCaptionGap = 5;

LxPageDrawing::Caption AutoLengthCaption()
{
    return LxPageDrawing::Caption(LxResourceStrings::LoadString(CnStr::Auto),
                                  int(LxPageDrawing::GuiFontHeight * 1.3 + 0.5), 700);
}

bool MediaShowsGuides(WORD media)
{
    // For these media kinds DrawSheet leaves out the band behind the paper and the media name.
    return media != 2 && media != 4 && media != 10;
}

}  // namespace

DWORD CLxDoc::GetProfileDrawFlags()
{
    return DWORD(GetUserProfile().DrawObject);
}

void CLxDoc::SetPageColours(LxDC* dc) const
{
    if (!dc)
        return;
    const CLayoutSheet* sheet = GetCurrentSheet();
    // Black on white holds unless the sheet shows monochrome. Then `workFlag` chooses between the
    // colours of the settings profile and the sheet's own.
    COLORREF ink = RGB(0, 0, 0), paper = RGB(0xFF, 0xFF, 0xFF);
    if (sheet->monochromeDisplay) {
        if (sheet->workFlag) {
            ink = CLayoutSheet::GetSettings().monoInkColor;
            paper = CLayoutSheet::GetSettings().monoPaperColor;
        } else {
            ink = sheet->paperInk;
            paper = sheet->paperColor;
        }
    }
    dc->SetTextColor(ink);
    dc->SetBkColor(paper);
}

int CLxDoc::GetZoomFactorForPrinter() const
{
    const CLayoutSheet* sheet = GetCurrentSheet();
    if (!sheet->printer)
        return 720;
    // Printer dots per screen dot in thousandths: 180 dpi on a 96 dpi screen gives 1875.
    // ScreenResolution does not return 0 or less, so the division is sound.
    return MulDiv(sheet->GetPrinterResolution().cx, 1000, ScreenResolution());
}

int CLxDoc::ScreenResolution()
{
    int screen = 96;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        screen = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    return screen > 0 ? screen : 96;
}

bool CLxDoc::DrawSheetTheme(LxDC* dc, const RECT& paper, const RECT* clip, bool round)
{
    const CLayoutSheet& sheet = GetCurrentPage()->sheet;
    const CLayoutSheet::Settings& settings = CLayoutSheet::GetSettings();
    // Preview has a switch of its own; printing and the screen share the other one.
    if (!(dc->IsPreview() ? settings.showBkgrThemePreview : settings.showBkgrTheme))
        return false;
    const int id = sheet.backgroundTheme;
    // Themes are drawn on the tape kinds 0 and 4 alone, and 0 stands for no theme. The result
    // tells DrawSheet whether to leave out shadows and the media name.
    if ((sheet.media != 0 && sheet.media != 4) || id == 0)
        return false;
    CBkgrTheme themes;
    themes.SelectThemeSet(&sheet);
    if (themes.m_nThemeSet < 0 || BkgrTheme_GetThemeIndex(themes.m_nThemeSet, id) < 0 ||
        (BkgrTheme_GetThemeFlag(id) & kThemeKeepsMedia))
        return false;
    // Print output uses a fixed colour, so it does not depend on the view colour the user has
    // chosen.
    const COLORREF colour = dc->IsPrinting() ? kAppWorkspace
                                             : ReadProfileColor(QStringLiteral("Settings"), QStringLiteral("BkgrColor"),
                                                                kAppWorkspace);
    // Round labels take the theme over the paper as well as the clip.
    RECT area;
    if (round && clip)
        area.UnionRect(paper, *clip);
    DrawBkgrTheme(dc, id, &paper, round && clip ? &area : clip, colour);
    return true;
}

void CLxDoc::DrawSheet(LxDC* dc, const RECT* clip, DWORD flags)
{
    if (!dc)
        return;
    CLayoutPage* page = GetCurrentPage();
    CLayoutSheet* sheet = &page->sheet;
    RECT paper, label;
    // Measured with automatic length, so the drawn paper ends where the content does.
    GetSheetRects(&paper, &label, TRUE);

    // The paper, with everything in device pixels that the later steps need.
    LxSheetDrawing s;
    s.shape = LxSheetShape::Measure(*sheet, paper, label);
    s.portrait = sheet->orientation != 0;
    s.back = dc->GetBkColor();
    s.paperDev = LxPageDrawing::ToDevice(*dc, paper);
    s.labelDev = LxPageDrawing::ToDevice(*dc, label);
    s.printDev = LxPageDrawing::ToDevice(*dc, s.shape.printArea);
    s.holeDev = LxPageDrawing::ToDevice(*dc, s.shape.holeArea);
    // A rounded label keeps a corner of at least one pixel, even at a zoom where the radius would
    // round down to 0.
    s.cornerDev = s.shape.rounded ? std::max(1, dc->LPtoDPX(s.shape.corner)) : 0;
    const bool themeDrawn = (flags & LxSheetDraw::BackgroundTheme) && DrawSheetTheme(dc, paper, clip, s.shape.round);
    if (flags)
        LxPageDrawing::FillPaper(*dc, s);

    if (flags & LxSheetDraw::CutLines) {
        s.cutCount = page->cutline.GetCutCount(TRUE);
        if (s.cutCount > 0) {
            page->cutline.GetDeviceCutPositions(s.cuts, dc, s.portrait);
            // Runs up to and including the count, since 3 cuts make 4 segments.
            for (int i = 0; i <= s.cutCount; ++i)
                s.segments.push_back(LxPageDrawing::ToDevice(*dc, page->cutline.GetSegmentLabelRect(i)));
        }
    }

    DrawPageBackground(dc, s, flags);

    // When the clip lies more than 2 pixels inside the paper on all sides, no edge needs drawing
    // and the rest is skipped. With the paper from 0 to 400, a clip from 10 to 390 stops here and
    // one starting at 2 does not. Cuts, splits and round labels have lines inside the paper and
    // rule this out. The device context has not been saved yet, so returning needs no restore.
    if (clip && sheet->split <= 1 && s.cutCount == 0 && !s.shape.round) {
        const RECT c = LxPageDrawing::ToDevice(*dc, *clip);
        const RECT& p = s.paperDev;
        if (c.left > p.left + 2 && c.top > p.top + 2 && c.right < p.right - 2 && c.bottom < p.bottom - 2)
            return;
    }

    // The longest paper the printer takes, for the unprintable band.
    RECT bandDev;
    if (flags & LxSheetDraw::UnprintableBand) {
        RECT limits;
        sheet->GetPrinterSizeLimits(limits);
        RECT band = paper;
        // The band reaches from the end of the paper to the model's maximum length, which is
        // `bottom` in either orientation. With a paper from 0 to 1984 and a limit of 7200 it runs
        // from 1984 to 7200; a paper of full length leaves it empty.
        if (s.portrait) {
            band.top = paper.bottom;
            band.bottom = paper.top + limits.bottom;
        } else {
            band.left = paper.right;
            band.right = paper.left + limits.bottom;
        }
        if (!band.IsRectEmpty())
            bandDev = LxPageDrawing::ToDevice(*dc, band);
    }
    // Converted while layout units are still in force; after the switch to device units below,
    // LPtoDPX would no longer scale.
    const int shadowDX = dc->LPtoDPX(kShadowOffset), shadowDY = dc->LPtoDPY(kShadowOffset);
    s.split = sheet->split;
    s.splitLength = s.portrait ? s.labelDev.Height() : s.labelDev.Width();
    s.shadow = m_clrShadow;

    LxPageDrawing::SaveInDeviceUnits(*dc);
    // Ties the 8-pixel brush pattern to the paper's corner, so it moves with the paper when the
    // view scrolls. The second addition is needed because % keeps the sign in C++: -3 gives -3,
    // then 5.
    dc->SetBrushOrg(((s.paperDev.left % 8) + 8) % 8, ((s.paperDev.top % 8) + 8) % 8);
    s.grey = LxPageDrawing::Lightness(s.back) < 128 ? 0xC0C0C0 : 0x808080;
    // If the shadow colour equals the background, the outline would vanish, so the workspace grey
    // replaces it.
    s.outline = themeDrawn ? s.grey : m_clrShadow == s.back ? kAppWorkspace : m_clrShadow;

    if (flags & LxSheetDraw::CentreHole)
        LxPageDrawing::DrawCentreHole(*dc, s);
    if (flags & LxSheetDraw::PrintableArea)
        LxPageDrawing::DrawPrintableArea(*dc, s);
    if (flags & LxSheetDraw::LabelOutline) {
        const bool withShadow = (flags & LxSheetDraw::OutlineShadow) && !s.shape.round && !themeDrawn;
        LxPageDrawing::DrawLabelOutline(*dc, s, withShadow, (flags & LxSheetDraw::TapeEdges) != 0);
    }
    if ((flags & LxSheetDraw::CutLines) && s.cutCount > 0)
        LxPageDrawing::DrawCutLines(*dc, s, (flags & LxSheetDraw::CutMarks) != 0, (flags & LxSheetDraw::PrintableArea) != 0);
    if ((flags & LxSheetDraw::TranslucentShadow) && !themeDrawn)
        LxPageDrawing::DrawTranslucentShadow(*dc, s, shadowDX, shadowDY);
    // `bandDev` is empty when the band was not asked for or the paper already has its full length.
    if ((flags & LxSheetDraw::UnprintableBand) && !s.shape.round && !s.shape.rounded &&
        MediaShowsGuides(sheet->media) && !bandDev.IsRectEmpty())
        DrawAutoLengthBand(dc, s.paperDev, bandDev);
    if ((flags & LxSheetDraw::MediaName) && MediaShowsGuides(sheet->media) && !themeDrawn)
        DrawMediaName(dc, s.paperDev);

    // Undoes the switch to device units. A return added between the two would leave the caller's
    // context in the wrong units.
    dc->RestoreDC(-1);
}

void CLxDoc::DrawPageBackground(LxDC* dc, const LxSheetDrawing& s, DWORD sheetFlags)
{
    CLayoutPage* page = GetCurrentPage();
    CLxObj* background = page->background.get();
    if (!background)
        return;
    // The background has no lasting size of its own: it is fitted to the current print area before
    // each drawing, and so follows a paper whose length changes.
    background->SetRect(s.shape.printArea2);
    DWORD bgFlags = page->sheet.monochromeDisplay ? DWORD(LxDraw::MonoMask) : 0;
    if (sheetFlags & LxSheetDraw::BackgroundDefault)
        bgFlags |= LxDraw::CallerDefault;
    dc->SaveDC();
    // The gaps between cut segments are kept free on print output; on the screen the background
    // runs through.
    if (s.cutCount > 0 && dc->IsPrinting())
        page->cutline.ClipToSegments(dc);
    if (s.shape.round) {
        // Both shapes limit the background, and the result is combined with the clip already in
        // force, so an update region set by the caller still holds.
        LxRegion region = LxRegion::Ellipse(LxPageDrawing::ToDevice(*dc, s.shape.minArea));
        region.Combine(region, LxRegion::Rect(s.labelDev), RGN_AND);
        dc->SelectClipRgn(&region, RGN_AND);
    }
    background->Draw(dc, bgFlags);
    dc->RestoreDC(-1);
}

void CLxDoc::DrawAutoLengthBand(LxDC* dc, const RECT&, const RECT& band) const
{
    const CLayoutSheet* sheet = GetCurrentSheet();
    const bool portrait = sheet->orientation != 0;
    // The band is twice as strong with automatic length, 100 against 50 of 255, because the paper
    // can then grow into it.
    const int alpha = sheet->autoLength ? 0x64 : 0x32;
    QPainterPath area;
    area.addRect(QRectF(band.left, band.top, band.Width(), band.Height()));
    dc->FillAlpha(area, dc->GetBkColor(), alpha, false);
    // The two sides and the far end, on the band's edge pixels.
    QPainterPath edges;
    // Half a pixel inwards puts a line one pixel wide exactly on a pixel row: a left edge of 100
    // is drawn at 100.5 and covers 100 to 101. The side that touches the paper stays open.
    const double l = band.left + 0.5, t = band.top + 0.5, r = band.right - 0.5, b = band.bottom - 0.5;
    if (portrait) {
        edges.moveTo(l, t);
        edges.lineTo(l, b);
        edges.lineTo(r, b);
        edges.lineTo(r, t);
    } else {
        edges.moveTo(l, t);
        edges.lineTo(r, t);
        edges.lineTo(r, b);
        edges.lineTo(l, b);
    }
    dc->StrokeAlpha(edges, kBandLine, alpha, 1.0, true);
    if (!sheet->autoLength)
        return;

    // The caption stands on the band, next to where the paper ends.
    const LxPageDrawing::Caption caption = AutoLengthCaption();
    const int width = caption.Width();
    // Flush right in portrait and flush left in landscape. If the text and both gaps do not fit,
    // it is centred: a width of 50 in a band of 55 starts 2.5 pixels from the left.
    double x = portrait ? band.right - kAutoCaptionGap - width : band.left + kAutoCaptionGap;
    if (width + 2 * kAutoCaptionGap > band.Width())
        x = band.left + (band.Width() - width) / 2.0;
    caption.Draw(*dc, x, band.top + kAutoCaptionGap, 0, CaptionColour(), kCaptionAlpha);
}

int CLxDoc::AutoLengthCaptionReach()
{
    // The caption stands past the paper's end by its height in portrait and by its width in
    // landscape; the larger of the two covers both. A caption of 50 by 18 pixels gives 5 + 50 + 1
    // = 56.
    const LxPageDrawing::Caption caption = AutoLengthCaption();
    // One pixel more for the smoothed edge of the glyphs.
    return kAutoCaptionGap + std::max(caption.Width(), caption.LineHeight()) + 1;
}

void CLxDoc::DrawMediaName(LxDC* dc, const RECT& paper) const
{
    const QString name = GetCurrentSheet()->GetMediaName();
    if (name.isEmpty())
        return;
    const bool portrait = GetCurrentSheet()->orientation != 0;
    // Two lines: the second begins with the first "x".
    QStringList lines;
    const qsizetype split = name.indexOf(QLatin1Char('x'));
    // The name "29x90" becomes "29" and "x90". A name that begins with "x" or has none stays on
    // one line.
    if (split > 0) {
        lines << name.left(split).trimmed() << name.mid(split).trimmed();
    } else {
        lines << name;
    }
    const int height = int(LxPageDrawing::GuiFontHeight * 1.8 + 0.5);
    std::vector<LxPageDrawing::Caption> captions;
    int lineHeight = 0;
    // The greatest line height is found before anything is drawn, because centring the block needs
    // its full height.
    for (const QString& line : lines) {
        captions.emplace_back(line, height, 700);
        lineHeight = std::max(lineHeight, captions.back().LineHeight());
    }
    const int blockHeight = lineHeight * int(captions.size());
    const QPoint centre((paper.left + paper.right) / 2, (paper.top + paper.bottom) / 2);
    const COLORREF colour = CaptionColour();
    for (size_t i = 0; i < captions.size(); ++i) {
        const int width = captions[i].Width();
        if (!portrait) {
            // The length runs along x: the name reads upwards.
            const double x = centre.x() - blockHeight / 2.0 + double(i) * lineHeight;
            const double y = centre.y() - width / 2.0;
            captions[i].Draw(*dc, x, y, 2700, colour, kCaptionAlpha);
        } else {
            const double x = centre.x() - width / 2.0;
            const double y = centre.y() - blockHeight / 2.0 + double(i) * lineHeight;
            captions[i].Draw(*dc, x, y, 0, colour, kCaptionAlpha);
        }
    }
}

// Draws the given list, or the page's objects when it is null. Flags of -1 mean the profile's
// choice. The result is false when the device context was stopped, so a caller can tell a
// cancelled job from a finished one.
bool CLxDoc::DrawObjects(LxDC* dc, CLxObjList* list, const RECT* clip, DWORD flags, DrawProgress* progress)
{
    if (!dc)
        return true;
    const bool ownList = list == nullptr;
    if (!list)
        list = GetCurrentPageObjList();
    const bool defaultFlags = flags == DWORD(-1);
    if (defaultFlags)
        flags = GetProfileDrawFlags() | LxDraw::CallerDefault;
    const CLayoutSheet* sheet = GetCurrentSheet();
    const DWORD modelFlags = sheet->GetModelFlags();

    dc->SaveDC();
    if (dc->IsPrinting()) {
        RECT paper, label;
        GetSheetRects(&paper, &label, TRUE);
        const LxSheetShape shape = LxSheetShape::Measure(*sheet, paper, label);
        const int after = (flags & 0x200) ? 2 : 1;
        // The clip is a little larger than the label, by 1 unit at the start and 1 or 2 at the
        // end, so that content lying right on the edge is not cut off.
        label.InflateRect(1, 1, after, after);
        const LxRegion region = LxPageDrawing::LabelClip(*dc, shape, label);
        dc->SelectClipRgn(&region, RGN_AND);
        flags |= 0x30;
        if (defaultFlags && (!sheet->GetModelInfo() || CLayoutSheet::GetSettings().directPrint != 0))
            flags |= 0x230;
        if (!dc->IsPreview()) {
            const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
            // Devices with unequal resolutions need another pen correction, chosen by the lower
            // one: 360 by 180 dpi has 180, below 226, and takes PenCorrection2; 600 by 300 takes
            // the other flag.
            if (dpiX != dpiY)
                flags |= (std::min(dpiX, dpiY) < 226) ? DWORD(LxDraw::PenCorrection2) : 0x800;
            if (sheet->printer && sheet->printer->m_dwLengthAdjust != 0)
                flags |= 0x1000;
        }
    } else if (!ownList) {
        // A list handed in by the caller is drawn on the screen without the four lowest flags. The
        // page's own objects keep them.
        flags &= ~DWORD(0xF);
    } else if (flags & kMergeMarksOverValues) {
        flags |= LxDraw::MergeMark;
    }
    if (flags & LxDraw::MergeMark)
        flags |= 0x280000;
    if (sheet->monochromeDisplay)
        flags |= LxDraw::MonoMask;
    if (modelFlags & LxModel::PenCorrection)
        flags |= LxDraw::PenCorrection1;

    if (progress) {
        progress->count = 0;
        progress->total = 0;
        // Counted ahead with the same clip test as the drawing loop, so `count` reaches `total`
        // unless the drawing is stopped.
        for (CLxObj* obj : *list) {
            if (!clip || obj->Intersects(*clip))
                ++progress->total;
        }
    }
    // Objects may be drawn while a progress callback runs; walk a copy.
    const std::vector<CLxObj*> objects(list->begin(), list->end());
    for (CLxObj* obj : objects) {
        // Asked before each object, so a stop requested from the progress callback takes effect
        // with the next one.
        if (dc->Stopped())
            break;
        if (clip && !obj->Intersects(*clip))
            continue;
        obj->Draw(dc, flags);
        if (progress) {
            ++progress->count;
            if (progress->callback)
                progress->callback(*progress);
        }
    }
    dc->RestoreDC(-1);
    return !dc->Stopped();
}

bool CLxDoc::DrawLayout(LxDC* dc, const RECT* clip, DWORD flags, DWORD dropMask)
{
    if (!dc)
        return true;
    if (flags == DWORD(-1))
        flags = LxDraw::CallerDefault;
    if (GetCurrentSheet()->monochromeDisplay)
        flags |= LxDraw::MonoMask;
    if (m_pDBMerge && m_pDBMerge->HasOpenConnection())
        flags |= 0x10;
    // Must come before DrawSheet, which reads the background colour from the device context.
    SetPageColours(dc);
    DWORD sheetFlags = LxSheetDraw::LabelOutline;
    // With a database document attached the label gets the shadow that belongs to its outline,
    // otherwise the translucent one.
    sheetFlags |= (m_pDBMerge && m_pDBMerge->HasDatabaseDocument()) ? LxSheetDraw::OutlineShadow : LxSheetDraw::TranslucentShadow;
    if (flags & LxDraw::CallerDefault)
        sheetFlags |= LxSheetDraw::BackgroundDefault;
    DrawSheet(dc, clip, sheetFlags);

    const DWORD profile = GetProfileDrawFlags();
    dc->SaveDC();
    // Set after the sheet has been drawn and inside the saved state, so it limits the objects
    // alone and is gone after RestoreDC.
    if (clip)
        dc->IntersectClipRect(*clip);
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        if (dc->Stopped())
            break;
        // Worked on as a copy, so what is added or removed for one object does not carry over to
        // the next.
        DWORD f = flags;
        if (obj->m_nLock & (LxLock::User | LxLock::Created))
            f &= ~DWORD(LxDraw::DottedFrame);
        if (profile & 8) {
            // Objects locked by the user go without these bits, except tables.
            if (!(obj->m_nLock & LxLock::User) || obj->QueryInt(LxQuery::IsTable))
                f |= 0x80008;
            f |= 0x200000;
        }
        // The mask is applied last and so also removes bits that the profile or the lock rules
        // have just added.
        obj->Draw(dc, f & ~dropMask);
    }
    dc->RestoreDC(-1);
    return !dc->Stopped();
}
