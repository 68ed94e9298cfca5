// The layout document as its callers use it: new documents and their contents, the modified
// flag, objects added, named, stacked, hit and cycled through, links checked, undo and redo
// through the document, the current page, and the automatic label length.
#include "ObjectTestSupport.h"
#include "common/PrinterModels.h"
#include "layout/LxDoc.h"
#include "layout/UserProfile.h"
#include "graphics/BkgrObj.h"
#include "layout/LxView.h"
#include "layout/files/SummaryInfo.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "printer/LXPrinter.h"
#include "resources/CnCommandIds.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>

namespace {

// A view that keeps the hints it receives.
class RecordingView : public CLxView {
public:
    // The hint is stored before the base class sees it, so the vector keeps the order of arrival
    // even when the base handling leads to further updates. Tests that look at one action clear it
    // first or start with an empty one.
    void OnUpdate(CLxView* sender, intptr_t hint, CObject* hintObject) override
    {
        hints.push_back(hint);
        CLxView::OnUpdate(sender, hint, hintObject);
    }
    // False until a test sets the flag, so the fixture's own view does not count as a view with a
    // window.
    bool HasWindow() const override { return window; }
    // The base class is not called: a test needs no real caret, only the number of requests.
    void HideCaret() override { ++caretsHidden; }

    std::vector<intptr_t> hints;
    bool window = false;
    int caretsHidden = 0;
};

// A document that records what it posts to the main window.
class PostingDoc : public CLxDoc {
public:
    std::vector<UINT> posted;

protected:
    // Reports success without passing the command on, so nothing runs as a result and the vector
    // holds the commands in call order.
    bool PostToMainWindow(UINT command) override
    {
        posted.push_back(command);
        return true;
    }
};

// An object that counts its own deletion.
class DeletionCountingObj : public CLxObj {
public:
    // The counter is borrowed and must outlive the object, including any time the object spends in
    // an undo record. A null pointer switches the counting off.
    DeletionCountingObj(const RECT& rect, int* deleted) : CLxObj(rect), m_deleted(deleted) {}
    ~DeletionCountingObj() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    // The copy gets a null counter, so copies that come and go do not add to the count; only the
    // death of the original shows.
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<DeletionCountingObj>(m_rect, nullptr);
        copy->CopyFrom(*this);
        return copy;
    }

private:
    int* m_deleted;
};

// The document holds a plain pointer to the view. The view is therefore a member declared before
// the document, and the document is released first, in TearDown.
class DocTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        UsePrinterModels();
        doc = std::make_unique<CLxDoc>();
        doc->AddView(&view);
    }
    void TearDown() override
    {
        // Objects on the page may still point to merge fields of the base fixture's link, so the
        // document goes before the base fixture is taken down.
        doc.reset();
        // The switch is static and would otherwise carry over from the text direction test into
        // the tests that follow.
        CLxDoc::SetBidiSupport(false);
        ObjectTest::TearDown();
    }

    // The document takes the object over; the returned pointer is only borrowed and is good until
    // the object is deleted. With undo set, the addition becomes a step in the history.
    CLxObj* Add(const RECT& rect, BOOL undo = FALSE, CLxObj* where = nullptr)
    {
        auto* obj = new CLxObj(rect);
        doc->AddObject(obj, undo, where);
        return obj;
    }
    // A copy of the current page's list, bottom of the stack first, so that a test can compare the
    // whole order in one go. It does not follow later changes.
    std::vector<CLxObj*> Order() const
    {
        const CLxObjList* list = doc->GetCurrentPageObjList();
        return std::vector<CLxObj*>(list->begin(), list->end());
    }

    RecordingView view;
    std::unique_ptr<CLxDoc> doc;
};

TEST_F(DocTest, ANewDocumentHasOnePageAndASummary)
{
    // This object and the extra page belong to the fixture's document and matter only at the end
    // of the test, where that document starts over.
    Add(RECT(0, 0, 100, 100));
    doc->GetPageList()->AddPage(std::make_unique<CLayoutPage>(2));
    PostingDoc fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    EXPECT_EQ(fresh.GetPageList()->GetCount(), 1);
    EXPECT_TRUE(fresh.GetCurrentPageObjList()->IsEmpty());
    ASSERT_NE(fresh.m_pSummaryInfo, nullptr);
    EXPECT_EQ(fresh.m_pSummaryInfo->GetPageCount(), QStringLiteral("1"));
    EXPECT_EQ(fresh.m_pSummaryInfo->GetAppName(), QStringLiteral("Lumarix Address Book"));
    EXPECT_NE(fresh.m_pSummaryInfo->GetCreatedTime(), 0u);
    EXPECT_EQ(fresh.GetCurrentBackground()->m_pDocument, &fresh);
    // "NewSize" 2 (its default) lets a new layout take the loaded media.
    EXPECT_EQ(fresh.posted, std::vector<UINT>{CnCmd::DetectMedia});

    // The record, not the file, decides.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("NewSize"), 1);
    // The value 1 was just written to the settings, but no record has been set, so the command is
    // still posted.
    PostingDoc unchanged;
    ASSERT_TRUE(unchanged.OnNewDocument());
    EXPECT_EQ(unchanged.posted, std::vector<UINT>{CnCmd::DetectMedia});
    CUserProfile profile;
    // With 1 in the record, neither OnNewDocument nor a direct InitNewDocument posts anything.
    profile.NewSize = 1;
    SetUserProfile(&profile);
    PostingDoc other;
    EXPECT_TRUE(other.OnNewDocument());
    EXPECT_TRUE(other.InitNewDocument(TRUE));
    EXPECT_TRUE(other.posted.empty());
    // The record is a local variable, so the global pointer to it is withdrawn before it goes out
    // of scope.
    SetUserProfile(nullptr);

    // A new document of a document that had pages and objects starts over as well.
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->GetPageList()->GetCount(), 1);
    EXPECT_TRUE(doc->GetCurrentPageObjList()->IsEmpty());
}

TEST_F(DocTest, DeleteContentsStartsOverWithOnePage)
{
    Add(RECT(0, 0, 100, 100));
    CLxObj* queued = Add(RECT(0, 0, 10, 10));
    doc->AddChangedObject(queued);
    doc->GetPageList()->AddPage(std::make_unique<CLayoutPage>(7));
    doc->m_bObjectsChanged = 1;
    doc->m_strText = QStringLiteral("x");
    // The object is now referred to from the page, the queue and the selection; DeleteContents has
    // to clear all three, or the last two would keep a dangling pointer.
    view.Select(queued, FALSE);
    doc->DeleteContents();
    EXPECT_EQ(doc->GetPageList()->GetCount(), 1);
    EXPECT_TRUE(doc->GetCurrentPageObjList()->IsEmpty());
    EXPECT_TRUE(doc->m_changedObjects.IsEmpty()) << "the queued objects went with their page";
    EXPECT_TRUE(view.m_selection.IsEmpty());
    EXPECT_EQ(view.caretsHidden, 1);
    EXPECT_EQ(doc->m_nObjectNumber, 0);
    EXPECT_EQ(doc->m_bObjectsChanged, 0);
    EXPECT_TRUE(doc->m_strText.isEmpty());
    // Two objects were named before. Had the counter not gone back to 0, this one would be
    // Object3.
    EXPECT_EQ(Add(RECT(0, 0, 1, 1))->m_strName, QStringLiteral("Object1"));
}

TEST_F(DocTest, TheModifiedFlagTellsAutoLengthViewsEvenWhenCleared)
{
    // With automatic length off, the flag changes without a hint to the view.
    doc->GetCurrentSheet()->autoLength = 0;
    doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(view.hints.empty());
    EXPECT_TRUE(doc->IsModified());

    doc->GetCurrentSheet()->autoLength = 1;
    doc->m_rcAutoPaper = RECT(0, 0, 5, 5);
    // The flag was set before this call and the call returns FALSE, so the result is not the
    // previous state.
    EXPECT_FALSE(doc->SetModifiedFlag(FALSE));
    // The comparison is with the whole vector: one call sends exactly one hint, here for clearing
    // the flag.
    EXPECT_EQ(view.hints, std::vector<intptr_t>{LxHint::AutoLength});
    EXPECT_FALSE(doc->IsModified());
    // The stale paper was dropped: the view measured it afresh for the hint.
    EXPECT_NE(doc->m_rcAutoPaper, RECT(0, 0, 5, 5));
    // The modified flag and this member are separate states: the first is cleared here while the
    // second is 1.
    EXPECT_EQ(doc->m_bObjectsChanged, 1);
}

TEST_F(DocTest, APathIsIgnoredOnceAfterAnImportOfTheOldestFormat)
{
    // Two mode bits are set on purpose. The first SetPathName swallows the path and resets the
    // whole mode to 0, not just the import bit, so the second path is accepted.
    doc->SetOpenMode(LxOpenMode::OldestFormatImport | LxOpenMode::BindStoredPrinter);
    doc->SetPathName(QStringLiteral("/tmp/old.lbl"));
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(doc->GetOpenMode(), 0u);
    doc->SetPathName(QStringLiteral("/tmp/new.lbx"));
    EXPECT_EQ(doc->GetPathName(), QStringLiteral("/tmp/new.lbx"));
}

TEST_F(DocTest, AChangedObjectIsQueuedOnce)
{
    CLxObj* obj = Add(RECT(0, 0, 10, 10));
    // Adding an object may queue it as well, so the queue is emptied to let the final count come
    // from the calls below alone.
    doc->m_changedObjects.RemoveAll();
    doc->AddChangedObject(obj);
    doc->AddChangedObject(obj);
    doc->AddChangedObject(nullptr);
    EXPECT_EQ(doc->m_changedObjects.GetCount(), 1);
}

TEST_F(DocTest, ADocumentReleasesItsLockAndTemporaryCopy)
{
    const QString temp = m_dir.filePath(QStringLiteral("LXA1.tmp"));
    const QString locked = m_dir.filePath(QStringLiteral("label.lbx"));
    for (const QString& path : {temp, locked}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // The inner scope ends the document's life, and its destructor has to delete the temporary
        // copy and release the lock before the checks below run.
        CLxDoc local;
        local.m_strTempFile = temp;
        ASSERT_TRUE(local.m_hLockFile.Lock(locked));
    }
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(QFile::exists(locked)) << "the lock is released, the layout stays";
    // The lock is asked for by path, since the object that held it is gone by now.
    EXPECT_FALSE(LxFileLock::IsLockedElsewhere(locked));
}

TEST_F(DocTest, AMergeLinkHandedOverGoesWithTheDocumentAndALentOneStays)
{
    // All links of the test share one counter by reference, so it shows how many have died but not
    // which.
    struct CountedLink : FakeMergeLink {
        explicit CountedLink(int& deaths) : m_deaths(deaths) {}
        ~CountedLink() override { ++m_deaths; }
        int& m_deaths;
    };
    // Declared before the links so that it outlives them. The lent link adds its own death only at
    // the end of the test, after the last check.
    int deaths = 0;
    CountedLink lent(deaths);
    {
        CLxDoc local;
        local.SetMergeLink(std::make_unique<CountedLink>(deaths));
        local.SetMergeLink(std::make_unique<CountedLink>(deaths));
        EXPECT_EQ(deaths, 1) << "a replaced owned link is deleted";
        // A plain pointer is lent, not handed over. Setting it deletes the second owned link,
        // which takes the count from 1 to 2.
        local.SetMergeLink(&lent);
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(local.GetMergeLink(), &lent);
    }
    EXPECT_EQ(deaths, 2) << "the lent link is its caller's";

    auto owned = std::make_unique<CountedLink>(deaths);
    // The plain pointer is kept because the unique_ptr is empty once it has been moved into the
    // document.
    CountedLink* kept = owned.get();
    {
        CLxDoc local;
        local.SetMergeLink(std::move(owned));
        // Passing the plain pointer of the link the document already owns turns ownership into a
        // loan. It must not be treated as a replacement, which would delete the very link being
        // set.
        local.SetMergeLink(kept);  // lets go of it
    }
    EXPECT_EQ(deaths, 2);
    // Nobody owns the link after the document let go of it, so the test takes it back to have it
    // deleted.
    const std::unique_ptr<CountedLink> back(kept);
}

TEST_F(DocTest, WhereAnObjectGoesInTheStack)
{
    CLxObj* first = Add(RECT(0, 0, 10, 10));
    CLxObj* second = Add(RECT(0, 0, 10, 10));
    // AtBottom is a marker passed in place of an object; it puts the new object before the first
    // entry of the list.
    CLxObj* bottom = Add(RECT(0, 0, 10, 10), FALSE, CLxDoc::AtBottom);
    CLxObj* before = Add(RECT(0, 0, 10, 10), FALSE, second);
    CLxObj stranger(RECT(0, 0, 1, 1));
    // An object that is not on the page gives no position, so the new one goes on top as if none
    // had been named.
    CLxObj* top = Add(RECT(0, 0, 10, 10), FALSE, &stranger);
    // Step by step: first, second; then bottom, first, second; then "before" goes directly beneath
    // second; and top is appended last.
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{bottom, first, before, second, top}));
    EXPECT_EQ(top->m_pDocument, doc.get());
    EXPECT_EQ(top->m_pParent, nullptr);
}

TEST_F(DocTest, NewObjectsAreNamedByTypeAndRunningNumberOrByTheirField)
{
    CLxObj* a = Add(RECT(0, 0, 10, 10));
    auto* merged = new CLxObj(RECT(0, 0, 10, 10));
    // The merge field with index 1 is called Company, and that becomes the object's name. No
    // number is used up, which is why the next plain object is Object2 and not Object3.
    merged->m_pMergeField = m_link.GetMergeField(1);
    doc->AddObject(merged, FALSE);
    CLxObj* b = Add(RECT(0, 0, 10, 10));
    EXPECT_EQ(a->m_strName, QStringLiteral("Object1"));
    EXPECT_EQ(merged->m_strName, QStringLiteral("Company"));
    EXPECT_EQ(b->m_strName, QStringLiteral("Object2"));
    // Numbers are not reused when an object goes.
    doc->RemoveObject(b, TRUE);
    // Object2 has just been removed, yet its number is not given out again.
    EXPECT_EQ(Add(RECT(0, 0, 10, 10))->m_strName, QStringLiteral("Object3"));
    // A loaded document counts on from its object count.
    doc->m_nObjectNumber = 5;
    // The counter is raised before it is used: 5 becomes 6, and 6 goes into the name.
    EXPECT_EQ(Add(RECT(0, 0, 10, 10))->m_strName, QStringLiteral("Object6"));
}

TEST_F(DocTest, HitTestingFindsTheTopmostAndCyclesThroughTheStack)
{
    // The first three overlap at (70, 70) and were added from the bottom up. The fourth lies far
    // away and must not turn up in any cycle.
    CLxObj* bottom = Add(RECT(0, 0, 100, 100));
    CLxObj* middle = Add(RECT(50, 50, 150, 150));
    CLxObj* top = Add(RECT(60, 60, 200, 200));
    Add(RECT(500, 500, 600, 600));
    const POINT at(70, 70);
    EXPECT_EQ(doc->ObjectFromPoint(at), top);
    EXPECT_EQ(doc->ObjectFromPoint(POINT(10, 10)), bottom);
    EXPECT_EQ(doc->ObjectFromPoint(POINT(300, 300)), nullptr);

    CLxObjList selection;
    selection.AddTail(middle);
    selection.AddTail(bottom);
    // Only the objects of the given list are candidates: top covers the point too, but it is not
    // in the selection.
    EXPECT_EQ(doc->ObjectFromPointInList(at, selection), middle);

    struct Step {
        CLxObj* selected;
        BOOL downwards;
        CLxObj* next;
    };
    // Each row reads: selected object, direction, expected next one. The cycle wraps at both ends:
    // downwards from bottom leads to top, upwards from top leads to bottom. Without a selection it
    // starts at the top.
    const Step steps[] = {
        {top, TRUE, middle},  {middle, TRUE, bottom}, {bottom, TRUE, top},
        {bottom, FALSE, middle}, {top, FALSE, bottom}, {nullptr, TRUE, top},
    };
    for (const Step& s : steps) {
        CLxObjList sel;
        if (s.selected)
            sel.AddTail(s.selected);
        // Query code 0 applies no filter, so every object under the point takes part.
        EXPECT_EQ(doc->NextObjectAtPoint(at, sel, s.downwards, 0), s.next);
    }
    // A query code keeps only the objects that answer it.
    CLxObjList sel;
    sel.AddTail(top);
    middle->m_pMergeField = m_link.GetMergeField(0);
    // The middle object is the only one with a field, and it is found from the unfiltered object
    // above it.
    EXPECT_EQ(doc->NextObjectAtPoint(at, sel, TRUE, LxQuery::HasMergeField), middle);
    sel.RemoveAll();
    sel.AddTail(middle);
    // With that object selected, no other one answers the query. The result is null and not the
    // selected object again.
    EXPECT_EQ(doc->NextObjectAtPoint(at, sel, TRUE, LxQuery::HasMergeField), nullptr);
}

TEST_F(DocTest, QueriesAndExtents)
{
    CLxObj* a = Add(RECT(100, 100, 200, 150));
    // Right is left of left and bottom is above top; put in order the rectangle is (300, 250, 400,
    // 300), and the extents below have to use it in that form.
    CLxObj* b = Add(RECT(400, 300, 300, 250));  // not normalised
    CLxObj* c = Add(RECT(1000, 1000, 1100, 1100));
    b->m_pMergeField = m_link.GetMergeField(0);
    b->m_nRecordOffset = 2;
    c->m_pMergeField = m_link.GetMergeField(1);
    c->m_nRecordOffset = -3;

    RECT extent;
    // The result is the number of objects that went into the extent.
    EXPECT_EQ(doc->GetObjectsExtent(extent, nullptr), 3);
    EXPECT_EQ(extent, RECT(100, 100, 1100, 1100));
    const RECT clip(0, 0, 500, 500);
    EXPECT_EQ(doc->GetObjectsExtent(extent, &clip), 2);
    // The third object lies outside the clip. The union of (100, 100, 200, 150) and (300, 250,
    // 400, 300) is left.
    EXPECT_EQ(extent, RECT(100, 100, 400, 300));
    // No list gives a rectangle of one unit, not an empty one.
    EXPECT_EQ(CLxDoc::GetObjectListBounds(nullptr), RECT(0, 0, 1, 1));
    // The offsets are 2 and -3, so the span is 2 - (-3) = 5.
    EXPECT_EQ(doc->GetRecordOffsetSpan(), 5);

    int found = 0;
    EXPECT_EQ(doc->FindObjectByQuery(nullptr, LxQuery::HasMergeField, nullptr, FALSE, &found), b);
    // The number reported is not the position in the list: b stands at position 1 and gives 0, c
    // stands at position 2 and gives 1.
    EXPECT_EQ(found, 0);
    // The search goes on behind the object passed in, so handing in the last hit walks through the
    // matches one by one.
    EXPECT_EQ(doc->FindObjectByQuery(nullptr, LxQuery::HasMergeField, b, FALSE, &found), c);
    EXPECT_EQ(found, 1);
    // Nothing follows c, so the search ends with null. The number is optional and may be left out
    // with a null pointer.
    EXPECT_EQ(CLxDoc::FindObjectByQueryEx(*doc->GetCurrentPageObjList(), LxQuery::HasMergeField, c, nullptr), nullptr);
    (void)a;
}

TEST_F(DocTest, LinkIDsAndLinkValidation)
{
    CLxObj* p1 = Add(RECT(0, 0, 10, 10));
    CLxObj* p2 = Add(RECT(0, 0, 10, 10));
    CLxObj* child = Add(RECT(0, 0, 10, 10));
    CLxObj* orphan = Add(RECT(0, 0, 10, 10));
    CLxObj* zero = Add(RECT(0, 0, 10, 10));
    CLxObj* lonely = Add(RECT(0, 0, 10, 10));
    // Writes the link members directly, which allows states the document would have to repair: a
    // doubled parent, a child without a parent, ID 0, a parent without children.
    auto link = [](CLxObj* o, int status, int id) {
        o->m_nLinkStatus = status;
        o->m_nLinkID = id;
    };
    link(p1, LxLink::Parent, 3);
    link(p2, LxLink::Parent, 3);
    link(child, LxLink::Child, 3);
    link(orphan, LxLink::Child, 9);
    link(zero, LxLink::Child, 0);
    link(lonely, LxLink::Parent, 4);

    // The step is opened by the caller; validation adds its records to it, so one undo takes back
    // all repairs.
    doc->BeginUndoStep(LxUndoTag::PropertyChange);
    doc->ValidateObjectLinks(*doc->GetCurrentPageObjList(), TRUE);
    struct Expect {
        CLxObj* obj;
        int status, id;
    };
    // What holds: the first parent of an ID stays, and so does a child with a parent. The second
    // parent with ID 3, the child of the unknown ID 9, the child with ID 0 and the parent without
    // children lose both status and ID.
    const Expect expected[] = {
        {p1, LxLink::Parent, 3}, {p2, 0, 0}, {child, LxLink::Child, 3}, {orphan, 0, 0}, {zero, 0, 0}, {lonely, 0, 0},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.obj->m_nLinkStatus, e.status) << e.obj->m_strName.toStdString();
        EXPECT_EQ(e.obj->m_nLinkID, e.id) << e.obj->m_strName.toStdString();
    }
    // Each change was recorded: undo brings the links back.
    doc->OnEditUndo();
    // The objects are read back by position, so the checks do not depend on the earlier pointers
    // still being in the list. Position 1 is the second parent, position 3 the orphan.
    const std::vector<CLxObj*> restored = Order();
    EXPECT_EQ(restored[1]->m_nLinkStatus, LxLink::Parent);
    EXPECT_EQ(restored[1]->m_nLinkID, 3);
    EXPECT_EQ(restored[3]->m_nLinkID, 9);

    CLxObj* fresh = Add(RECT(0, 0, 10, 10));
    // After the undo the IDs 3, 4 and 9 are in use again. With 1 taken as well, the lowest free
    // number is 2.
    Order()[0]->m_nLinkID = 1;
    doc->AssignLinkID(fresh);
    EXPECT_EQ(fresh->m_nLinkID, 2) << "1 and 3 are taken";
    EXPECT_EQ(fresh->m_nLinkStatus, LxLink::Parent);

    doc->ClearObjectLinks(*doc->GetCurrentPageObjList());
    for (CLxObj* obj : Order()) {
        EXPECT_EQ(obj->m_nLinkStatus, 0);
        EXPECT_EQ(obj->m_nLinkID, 0);
    }
}

TEST_F(DocTest, AddingWithUndoAndDroppingTheObjectLeavesNoStep)
{
    CLxObj* kept = Add(RECT(0, 0, 10, 10), TRUE);
    CUndoManager* undo = doc->GetCurrentUndoManager();
    ASSERT_EQ(undo->GetStepCount(), 1);
    CLxObj* dropped = Add(RECT(0, 0, 10, 10), TRUE);
    // The object is now known in three more places by plain pointer: the queue, the selection and
    // the view's tracking. Removing it must clear each of them.
    doc->AddChangedObject(dropped);
    view.Select(dropped, FALSE);
    view.m_pTrackObject = dropped;
    doc->RemoveObject(dropped, TRUE);
    // The count went from 1 to 2 with the second object and is back at 1: the step that created
    // the removed object has gone with it.
    EXPECT_EQ(undo->GetStepCount(), 1);
    // The step that is left must be the one of the first object, so its record is checked and not
    // just the count.
    EXPECT_EQ(undo->GetNewestStep()->records.front()->expected, kept);
    EXPECT_TRUE(view.m_selection.IsEmpty());
    EXPECT_EQ(view.m_pTrackObject, nullptr);
    EXPECT_EQ(doc->m_changedObjects.Find(dropped), -1);
}

TEST_F(DocTest, DeletingAnObjectKeepsStepsThatDidNotCreateIt)
{
    CLxObj* obj = Add(RECT(0, 0, 10, 10), TRUE);
    CLxObj* other = Add(RECT(100, 0, 110, 10), TRUE);
    doc->BeginUndoStep(LxUndoTag::PropertyChange);
    // Recorded before the object moves, so that the record holds the old rectangle.
    doc->GetCurrentUndoManager()->RecordObject(doc->GetCurrentPageObjList(), obj, LxUndo::RectChanged);
    obj->Offset(5, 5);
    CUndoManager* undo = doc->GetCurrentUndoManager();
    ASSERT_EQ(undo->GetStepCount(), 3);
    // The newest step moved the object: it is no add step, nothing is discarded.
    doc->RemoveObject(obj, TRUE);
    EXPECT_EQ(undo->GetStepCount(), 3);
    // Undoing the move of the deleted object finds nothing to change.
    doc->OnEditUndo();
    EXPECT_EQ(Order(), std::vector<CLxObj*>{other});
    EXPECT_EQ(other->m_rect, RECT(100, 0, 110, 10));
    // Redo leads back to the end of the history, so the step begun next becomes the fourth.
    doc->OnEditRedo();
    // The newest add step created another object: it stays too.
    doc->BeginUndoStep(LxUndoTag::AddObject);
    Add(RECT(0, 0, 5, 5));
    doc->RemoveObject(other, TRUE);
    EXPECT_EQ(undo->GetStepCount(), 4);
    // A history without any add step is left alone.
    undo->Clear();
    doc->BeginUndoStep(LxUndoTag::Colour);
    // Two of the three objects have been removed by now, so this one is the last on the page.
    doc->RemoveObject(Order().front(), TRUE);
    EXPECT_EQ(undo->GetStepCount(), 1);
    EXPECT_TRUE(doc->GetCurrentPageObjList()->IsEmpty());
}

TEST_F(DocTest, ReplacingWithoutAStepDeletesTheOldObject)
{
    int deleted = 0;
    auto* old = new DeletionCountingObj(RECT(0, 0, 10, 10), &deleted);
    doc->AddObject(old, FALSE);
    auto* replacement = new CLxObj(RECT(0, 0, 20, 20));
    // A tag of 0 asks for no undo step. Nothing could bring the old object back, so it is deleted
    // at once.
    UINT noTag = 0;
    doc->ReplaceObject(old, replacement, &noTag);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Order(), std::vector<CLxObj*>{replacement});

    // In a step the old object waits in the record for undo.
    auto* second = new DeletionCountingObj(RECT(0, 0, 10, 10), &deleted);
    doc->AddObject(second, FALSE);
    auto* third = new CLxObj(RECT(0, 0, 30, 30));
    // A tag other than 0 has the replacement recorded in a step of its own. It is passed by
    // address because the call sets it back to 0.
    UINT tag = LxUndoTag::PropertyChange;
    doc->ReplaceObject(second, third, &tag);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(deleted, 1);
    // The new object takes the list position of the old one, and undo and redo swap the two at
    // that position.
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{replacement, third}));
    doc->OnEditUndo();
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{replacement, second}));
    doc->OnEditRedo();
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{replacement, third}));
    // The record keeps the old object until the document goes; the counter must outlive it.
    doc.reset();
    // The second object was waiting in the undo record; its deletion takes the count from 1 to 2.
    EXPECT_EQ(deleted, 2);
}

TEST_F(DocTest, UndoAndRedoThroughTheDocument)
{
    CLxObj* a = Add(RECT(0, 0, 100, 100), TRUE);
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    doc->BeginUndoStep(LxUndoTag::PropertyChange);
    // Moves by (50, 20), from (0, 0, 100, 100) to (50, 20, 150, 120), and records the old state in
    // the step opened above.
    doc->MoveObjects(50, 20, TRUE);
    EXPECT_EQ(a->m_rect, RECT(50, 20, 150, 120));
    view.Select(a, FALSE);
    // Emptied so that an AfterUndo hint found below can only come from the undo itself.
    view.hints.clear();

    doc->OnEditUndo();
    EXPECT_EQ(a->m_rect, RECT(0, 0, 100, 100));
    EXPECT_TRUE(view.m_selection.IsEmpty());
    EXPECT_NE(std::find(view.hints.begin(), view.hints.end(), LxHint::AfterUndo), view.hints.end());
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    EXPECT_TRUE(doc->GetCurrentPageObjList()->IsEmpty());
    EXPECT_FALSE(doc->CanUndo());
    doc->OnEditUndo();  // nothing left: no effect
    doc->OnEditRedo();
    // The same pointer is back on the page: undoing an addition takes the object out but keeps it
    // for redo.
    EXPECT_EQ(Order(), std::vector<CLxObj*>{a});
    doc->OnEditRedo();
    EXPECT_EQ(a->m_rect, RECT(50, 20, 150, 120));
    EXPECT_FALSE(doc->CanRedo());

    // Property changes share one step per routed command.
    doc->m_nChangeStep = -1;
    // Starting from -1, the two calls produce one step with two records and leave m_nChangeStep at
    // 0.
    doc->RecordChangeUndo(a);
    doc->RecordChangeUndo(a);
    CUndoManager* undo = doc->GetCurrentUndoManager();
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(LxUndoTag::PropertyChange));
    EXPECT_EQ(undo->GetNewestStep()->records.size(), 2u);
    EXPECT_EQ(doc->m_nChangeStep, 0);
    // Discarding a tag no step carries keeps the history.
    const int steps = undo->GetStepCount();
    doc->DiscardUndoSteps(LxUndoTag::Background);
    EXPECT_EQ(undo->GetStepCount(), steps);
}

TEST_F(DocTest, RemovedAndReinsertedObjectsAreRecorded)
{
    CLxObj* a = Add(RECT(0, 0, 10, 10));
    CLxObj* b = Add(RECT(0, 0, 10, 10));
    CLxObj* c = Add(RECT(0, 0, 10, 10));
    CLxObjList moving;
    moving.AddTail(a);
    moving.AddTail(b);
    doc->BeginUndoStep(LxUndoTag::PropertyChange);
    // The objects are taken off the page but not deleted; the call below puts the same pointers
    // back.
    doc->RemoveObjects(moving);
    EXPECT_EQ(Order(), std::vector<CLxObj*>{c});
    // The position refers to the list after the removal. Only c is left there, at position 0, so a
    // and b follow it in their old order.
    doc->InsertObjectsAfter(moving, 0);
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{c, a, b}));
    doc->OnEditUndo();
    // One undo takes back removal and insertion together, as both were recorded in the same step.
    EXPECT_EQ(Order(), (std::vector<CLxObj*>{a, b, c}));
}

TEST_F(DocTest, TheCurrentPage)
{
    CLayoutPageList* pages = doc->GetPageList();
    CLayoutPage* first = doc->GetCurrentPage();
    // The page list takes the page over and returns a plain pointer to it. Adding a page does not
    // make it the current one.
    auto* second = pages->AddPage(std::make_unique<CLayoutPage>(2));
    EXPECT_EQ(doc->GetCurrentPage(), first) << "the page in use";
    pages->active = nullptr;
    EXPECT_EQ(doc->GetCurrentPage(), first) << "the first page when none is in use";
    pages->active = second;
    // The getters below must all follow the same page, so each result is compared by address with
    // the member of the second page.
    EXPECT_EQ(doc->GetCurrentSheet(), &second->sheet);
    EXPECT_EQ(doc->GetCurrentPageObjList(), &second->objects);
    EXPECT_EQ(doc->GetCurrentUndoManager(), &second->undo);
    EXPECT_EQ(doc->GetCurrentCutline(), &second->cutline);
    EXPECT_EQ(doc->GetCurrentBackground(), second->background.get());
    // The print loop's page comes first while it prints, and the auto-length paper follows it.
    doc->m_rcAutoPaper = RECT(0, 0, 9, 9);
    // This page overrides the active one, which is still the second.
    pages->SetCurrentPage(first);
    EXPECT_EQ(doc->GetCurrentPage(), first);
    EXPECT_TRUE(doc->m_rcAutoPaper.IsRectNull());
    pages->SetCurrentPage(nullptr);
    // Null ends the override, and the active page counts again.
    EXPECT_EQ(doc->GetCurrentPage(), second);
    // Objects go to the current page.
    CLxObj* obj = Add(RECT(0, 0, 1, 1));
    EXPECT_EQ(second->objects.Find(obj), 0);
    EXPECT_TRUE(first->objects.IsEmpty());
}

TEST_F(DocTest, TextDirectionReachesEveryObjectOnlyOnAChange)
{
    CLxObj* obj = Add(RECT(0, 0, 1, 1));
    doc->m_changedObjects.RemoveAll();
    doc->SetRightToLeft(TRUE);
    EXPECT_EQ(doc->m_bRightToLeft, 0) << "no bidirectional support";
    CLxDoc::SetBidiSupport(true);
    // The direction is already left to right, so nothing changes and no object is queued.
    doc->SetRightToLeft(FALSE);
    EXPECT_TRUE(doc->m_changedObjects.IsEmpty());
    doc->SetRightToLeft(TRUE);
    EXPECT_EQ(doc->m_bRightToLeft, 1);
    EXPECT_EQ(doc->m_changedObjects.Find(obj), 0);
}

TEST_F(DocTest, GetLayoutViewIsTheFirstViewWithAWindow)
{
    EXPECT_EQ(doc->GetLayoutView(), nullptr);
    RecordingView windowed;
    // The fixture's view was added first but has no window, so the search has to pass over it.
    windowed.window = true;
    doc->AddView(&windowed);
    EXPECT_EQ(doc->GetLayoutView(), &windowed);
    doc->HideCaretUnlessText(nullptr);
    EXPECT_EQ(windowed.caretsHidden, 1);
    // The view is a local variable and dies before the document, so it has to be signed off here.
    doc->RemoveView(&windowed);
}

// ---- Automatic label length ------------------------------------------------------------------

class AutoLengthTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        printer = std::make_unique<CLXPrinter>();
        ASSERT_TRUE(printer->Open(kTapePrinter));
        CLayoutSheet* sheet = doc->GetCurrentSheet();
        sheet->printer = printer.get();
        sheet->media = 0;
        sheet->orientation = 0;  // the length runs along x
        sheet->width = 340;
        sheet->height = 7200;
        // The margins of 57 lie at the two ends of the length: the label starts at x = 57, and the
        // paper goes on for 57 units after it.
        sheet->margins = RECT(28, 57, 28, 57);
        sheet->minMargins = RECT(0, 0, 0, 0);
        sheet->autoLength = 1;
    }
    void TearDown() override
    {
        // The sheet points to the printer, so the document goes while the printer still exists.
        // The reset in the base fixture then finds an empty pointer and has no effect.
        doc.reset();
        DocTest::TearDown();
    }

    std::unique_ptr<CLXPrinter> printer;
};

TEST_F(AutoLengthTest, AnEmptyTapeIsAnInchLongUnlessTheLabelIsShorter)
{
    RECT paper, label;
    // The result is 0 where the default length stands in for missing content; with an object on
    // the page, or for the whole sheet, the tests here get 1.
    EXPECT_EQ(doc->GetSheetRects(&paper, &label, TRUE), 0);
    EXPECT_EQ(label.right, 720);
    EXPECT_EQ(paper.right, 720 + 57);
    EXPECT_EQ(doc->m_rcAutoPaper, paper);
    // Without the auto-length request the whole sheet counts.
    EXPECT_EQ(doc->GetSheetRects(&paper, nullptr, FALSE), 1);
    EXPECT_EQ(paper.right, 7200);

    doc->GetCurrentSheet()->height = 500;
    // The height was written straight into the sheet, so the paper measured above has to be
    // dropped by hand, or the old length would be returned.
    doc->EmptyInvalidRect();
    doc->GetSheetRects(&paper, &label, TRUE);
    // The full label ends at 500 - 57 = 443. That is less than 720 and therefore wins over the
    // default.
    EXPECT_EQ(label.right, 500 - 57);
}

TEST_F(AutoLengthTest, TheSpaceBeforeTheContentIsRepeatedAfterIt)
{
    // The label starts at 57; the object 100 units later.
    Add(RECT(157, 20, 1500, 300));
    RECT paper, label;
    EXPECT_EQ(doc->GetSheetRects(&paper, &label, TRUE), 1);
    // The gap before the content is 157 - 57 = 100, so the label ends at 1500 + 100 = 1600 and the
    // paper, one margin later, at 1657.
    EXPECT_EQ(label.right, 1600);
    EXPECT_EQ(paper.right, 1657);
    // The paper is kept until the next change.
    doc->GetCurrentPageObjList()->GetHead()->m_rect.right = 3000;
    // The rectangle was changed behind the document's back, so the measured paper still applies
    // until SetModifiedFlag drops it.
    doc->GetSheetRects(&paper, &label, TRUE);
    EXPECT_EQ(label.right, 1600);
    doc->SetModifiedFlag(TRUE);
    doc->GetSheetRects(&paper, &label, TRUE);
    EXPECT_EQ(label.right, 3100);
    // Never beyond the full label.
    doc->GetCurrentPageObjList()->GetHead()->m_rect.right = 9000;
    doc->SetModifiedFlag(TRUE);
    doc->GetSheetRects(&paper, &label, TRUE);
    // Content and gap would end at 9100, so the length is cut to the end of the full label, 7143.
    EXPECT_EQ(label.right, 7200 - 57);
}

}  // namespace

namespace {

// A page background whose property dialog answers as the test says.
class EditableBackground : public CBkgrObj {
public:
    int EditProperties() override
    {
        // The colour changes whatever the answer is, so a test has to set its starting colour
        // again after a cancelled run.
        m_clrBack = RGB(1, 2, 3);
        return answer;
    }
    // CopyFrom is handed the object as its base class sees it; the answer is carried over
    // separately so that a copy behaves like its original.
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<EditableBackground>();
        copy->CopyFrom(*this);
        copy->answer = answer;
        return copy;
    }
    int answer = 1;
};

TEST_F(DocTest, TheBackgroundEditIsOneStepUnlessCancelled)
{
    CLayoutPage* page = doc->GetCurrentPage();
    auto* background = new EditableBackground;
    page->background.reset(background);
    // The background was put into the page directly, so it has to be told its document by hand.
    background->SetDocument(doc.get());
    CUndoManager* undo = doc->GetCurrentUndoManager();
    // Gives the history one step, which must still be the newest after the cancelled edit.
    Add(RECT(0, 0, 10, 10), TRUE);

    background->answer = 2;  // cancelled
    doc->OnEditBackground();
    EXPECT_EQ(undo->GetStepCount(), 1);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(LxUndoTag::AddObject));

    background->answer = 1;
    background->m_clrBack = RGB(255, 255, 255);
    doc->OnEditBackground();
    ASSERT_EQ(undo->GetStepCount(), 2);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(LxUndoTag::Background));
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    // The background is fetched from the document again and not through the pointer above, since
    // the undo may have put another object in its place.
    EXPECT_EQ(doc->GetCurrentBackground()->m_clrBack, RGB(255, 255, 255));
}

TEST_F(DocTest, MonochromeDisplayAndGridToggle)
{
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    sheet->monochromeDisplay = 0;
    doc->OnMonochromeDisplay();
    EXPECT_EQ(sheet->monochromeDisplay, 1);
    doc->OnMonochromeDisplay();
    EXPECT_EQ(sheet->monochromeDisplay, 0);
    // The record holds the switch until it is saved at exit.
    CUserProfile profile;
    SetUserProfile(&profile);
    doc->OnToggleGrid();
    EXPECT_EQ(profile.Grid, 0) << "on by default";
    doc->OnToggleGrid();
    EXPECT_EQ(profile.Grid, 1);
    SetUserProfile(nullptr);
}

}  // namespace
