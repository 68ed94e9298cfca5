#include "layout/PageTestSupport.h"

#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoBufSheet.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"

namespace {

// An object that counts its live instances, so that the tests see every drop path free what
// it owns (the sanitizer sees double frees and leaks).
class CountedObj : public CLxObj {
public:
    explicit CountedObj(const RECT& r, int tag = 0) : CLxObj(r), m_tag(tag) { ++live; }
    ~CountedObj() override { --live; }
    LxObjPtr Clone() override
    {
        auto c = MakeLxObj<CountedObj>(m_rect, m_tag);
        c->CopyFrom(*this);
        return c;
    }
    int m_tag;
    static inline int live = 0;
};

class UndoTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        CountedObj::live = 0;
        page = doc->Page();
        list = &page->objects;
        history = &page->undo;
    }

    CountedObj* Add(int tag, bool record = true)
    {
        auto* obj = new CountedObj(RECT(tag, tag, tag + 10, tag + 10), tag);
        obj->m_pDocument = doc.get();
        if (record)
            history->BeginStep(1200);
        list->AddTail(obj);
        if (record)
            history->RecordObject(list, obj, LxUndo::Inserted);
        return obj;
    }
    void Remove(CLxObj* obj)
    {
        history->BeginStep(1);
        history->RecordObject(list, obj, LxUndo::Removed);
        list->Remove(obj);
    }
    std::vector<int> Tags() const
    {
        std::vector<int> tags;
        for (CLxObj* o : *list)
            tags.push_back(static_cast<CountedObj*>(o)->m_tag);
        return tags;
    }

    CLayoutPage* page = nullptr;
    CLxObjList* list = nullptr;
    CUndoManager* history = nullptr;
};

}  // namespace

TEST_F(UndoTest, AddAndRemoveUndoAndRedo)
{
    EXPECT_FALSE(history->Undo());
    EXPECT_FALSE(history->Redo());
    Add(1);
    CountedObj* b = Add(2);
    Add(3);
    Remove(b);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 3}));
    EXPECT_EQ(CountedObj::live, 3);

    history->Undo();  // the removal: back at its place
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc->changed.back(), b);
    history->Undo();  // the third add
    history->Undo();
    EXPECT_EQ(Tags(), (std::vector<int>{1}));
    history->Redo();
    history->Redo();
    history->Redo();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(CountedObj::live, 3);
}

TEST_F(UndoTest, SnapshotRectangleAndText)
{
    CountedObj* a = Add(1);
    history->BeginStep(1204);
    ASSERT_TRUE(history->RecordObject(list, a, LxUndo::Changed));
    a->m_strName = QStringLiteral("changed");
    a->m_nAngle = 90;

    history->Undo();
    // The snapshot took the object's place; the changed object is kept by the record.
    CLxObj* now = list->GetAt(0);
    ASSERT_NE(now, a);
    EXPECT_TRUE(now->m_strName.isEmpty());
    EXPECT_EQ(now->m_nAngle, 0);
    history->Redo();
    EXPECT_EQ(list->GetAt(0), a);
    EXPECT_EQ(a->m_nAngle, 90);
    EXPECT_EQ(CountedObj::live, 2);

    history->BeginStep(1);
    ASSERT_TRUE(history->RecordObject(list, a, LxUndo::RectChanged));
    a->SetRect(RECT(0, 0, 500, 500));
    history->Undo();
    EXPECT_EQ(a->m_rect, RECT(1, 1, 11, 11));
    history->Redo();
    EXPECT_EQ(a->m_rect, RECT(0, 0, 500, 500));

    history->BeginStep(1205);
    a->m_byMark = 1;
    ASSERT_TRUE(history->RecordObject(list, a, LxUndo::TextChanged));
    EXPECT_EQ(a->m_byMark, 0);  // an edited text is no longer automatic content
    history->Undo();
    EXPECT_EQ(doc->textRefreshed.back(), list->GetAt(0));

    // Nothing is recorded for an object that is not in the list, or without a step.
    CountedObj outside(RECT(0, 0, 1, 1));
    EXPECT_FALSE(history->RecordObject(list, &outside, LxUndo::Changed));
    CUndoManager empty;
    EXPECT_FALSE(empty.RecordObject(list, a, LxUndo::Changed));
}

TEST_F(UndoTest, GroupMembersAreRecordedAsTheWholeGroup)
{
    auto* group = new TestGroup;
    group->m_pDocument = doc.get();
    for (int i = 0; i < 3; ++i)
        group->Add(new CountedObj(RECT(i, i, i + 1, i + 1), i));
    list->AddTail(group);
    CLxObj* member = group->members.GetAt(1);

    history->BeginStep(1204);
    ASSERT_TRUE(history->RecordObject(list, member, LxUndo::RectChanged));
    ASSERT_EQ(history->GetNewestStep()->records.size(), 1u);
    const CUndoBuf* record = history->GetNewestStep()->records[0].get();
    EXPECT_EQ(record->kind, LxUndo::Changed);
    EXPECT_NE(dynamic_cast<TestGroup*>(record->saved.get()), nullptr);
    EXPECT_EQ(CountedObj::live, 6);
    member->SetRect(RECT(100, 100, 200, 200));

    history->Undo();
    // The group stays in the list and gets its old members back.
    EXPECT_EQ(list->GetAt(0), group);
    EXPECT_EQ(group->members.GetAt(1)->m_rect, RECT(1, 1, 2, 2));
    EXPECT_EQ(group->members.GetAt(1)->m_pParent, group);
    history->Redo();
    EXPECT_EQ(group->members.GetAt(1), member);
    EXPECT_EQ(member->m_rect, RECT(100, 100, 200, 200));
    history->Clear();
    EXPECT_EQ(CountedObj::live, 3);
}

TEST_F(UndoTest, SheetRecords)
{
    CLayoutSheet& sheet = page->sheet;
    const int width = sheet.width;
    CLxObj* background = page->background.get();
    history->BeginStep(1216);
    ASSERT_TRUE(history->GetNewestStep()->AddSheetRecord(doc.get(), &sheet, LxUndo::Changed));
    sheet.width = 1234;
    sheet.orientation = !sheet.orientation;
    page->background->m_clrBack = RGB(1, 2, 3);

    EXPECT_TRUE(history->Undo());
    EXPECT_EQ(sheet.width, width);
    EXPECT_EQ(page->background->m_clrBack, 0xFFFFFFu);
    EXPECT_NE(page->background.get(), background);
    EXPECT_EQ(doc->viewRefreshes, 1);
    EXPECT_TRUE(history->Redo());
    EXPECT_EQ(sheet.width, 1234);
    EXPECT_EQ(page->background->m_clrBack, RGB(1, 2, 3));

    history->BeginStep(1203);
    ASSERT_TRUE(history->GetNewestStep()->AddSheetRecord(doc.get(), &sheet, LxUndo::Background));
    page->background->m_nFillKind = 1;
    EXPECT_TRUE(history->Undo());
    EXPECT_EQ(page->background->m_nFillKind, 0);
    EXPECT_EQ(sheet.width, 1234);

    // Only the current page's sheet is recorded.
    CLayoutSheet other;
    EXPECT_FALSE(history->GetNewestStep()->AddSheetRecord(doc.get(), &other, LxUndo::Changed));
    // An object step toggles no sheet record.
    Add(1);
    EXPECT_FALSE(history->Undo());
}

TEST_F(UndoTest, DropPathsFreeWhatTheyOwn)
{
    // 33 steps: the oldest, which holds a removed object, goes.
    CountedObj* first = Add(1, false);
    Remove(first);
    EXPECT_EQ(CountedObj::live, 1);
    for (int i = 0; i < CUndoManager::MaxSteps; ++i)
        history->BeginStep(100 + i);
    EXPECT_EQ(history->GetStepCount(), CUndoManager::MaxSteps);
    EXPECT_EQ(history->GetStep(0)->tag, 100u);
    EXPECT_EQ(CountedObj::live, 0);

    // An undone add holds its object; a new step drops the redo tail with it.
    Add(2);
    history->Undo();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(CountedObj::live, 1);
    history->BeginStep(5);
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(CountedObj::live, 0);
    EXPECT_FALSE(history->Redo());

    // Clear frees removed objects and snapshots, never the page's own objects.
    CountedObj* kept = Add(3);
    history->BeginStep(6);
    history->RecordObject(list, kept, LxUndo::Changed);
    Remove(Add(4, false));
    EXPECT_EQ(CountedObj::live, 3);
    history->Clear();
    EXPECT_EQ(CountedObj::live, 1);
    EXPECT_EQ(history->GetStepCount(), 0);

    // Objects owned elsewhere stay with their owner.
    CountedObj shared(RECT(0, 0, 1, 1), 9);
    list->AddTail(&shared);
    history->BeginStep(7);
    history->RecordObject(list, &shared, LxUndo::RemovedShared);
    list->Remove(&shared);
    history->Clear();
    EXPECT_EQ(CountedObj::live, 2);

    // A destroyed page takes its objects and both histories with it.
    Remove(Add(5, false));
    Add(6);
    history->Undo();
    doc.reset();
    EXPECT_EQ(CountedObj::live, 1);  // only the one on the stack
}

TEST_F(UndoTest, DiscardBackTo)
{
    Add(1);
    history->BeginStep(1204);
    Add(2);
    history->BeginStep(1204);
    EXPECT_EQ(history->GetStepCount(), 4);
    // Back to and including the newest add; discarding undoes nothing.
    history->DiscardBackTo(1200);
    EXPECT_EQ(history->GetStepCount(), 2);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2}));
    history->DiscardBackTo(0);
    EXPECT_EQ(history->GetStepCount(), 2);
    // An undone step is not left behind as if it were done.
    history->Undo();
    EXPECT_TRUE(history->CanRedo());
    history->DiscardBackTo(0);
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->GetStepCount(), 1);
    history->DiscardBackTo(4711);
    EXPECT_EQ(history->GetStepCount(), 0);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2}));
}

TEST_F(UndoTest, RecordsFindTheirObjectOrLeaveItAlone)
{
    CountedObj* a = Add(1);
    CountedObj* b = Add(2);
    Add(3);
    // Something moved the objects behind the history's back: the record of b's add finds b
    // wherever it is now.
    list->Remove(a);
    list->AddTail(a);
    history->Undo();
    history->Undo();
    EXPECT_EQ(Tags(), (std::vector<int>{1}));
    EXPECT_EQ(list->GetAt(0), a);
    // b goes back where it was found.
    history->Redo();
    EXPECT_EQ(Tags(), (std::vector<int>{2, 1}));

    // An object gone from the list is not undone, and nothing else is hit in its place.
    history->BeginStep(1);
    history->RecordObject(list, b, LxUndo::RectChanged);
    list->Remove(b);
    b->Delete();
    history->Undo();
    EXPECT_EQ(list->GetAt(0)->m_rect, RECT(1, 1, 11, 11));

    // A removed object put back where the list has grown shorter is appended.
    CountedObj* c = Add(7, false);
    history->BeginStep(2);
    history->RecordObject(list, c, LxUndo::Removed);
    list->Remove(c);
    history->GetNewestStep()->records[0]->index = 40;
    history->Undo();
    EXPECT_EQ(list->GetTail(), c);
    EXPECT_EQ(history->GetNewestStep()->records[0]->index, list->GetCount() - 1);
}

TEST_F(UndoTest, SnapshotsChainAcrossSteps)
{
    CountedObj* a = Add(1);
    history->BeginStep(10);
    history->RecordObject(list, a, LxUndo::Changed);
    a->m_nAngle = 10;
    history->BeginStep(11);
    history->RecordObject(list, a, LxUndo::Changed);
    a->m_nAngle = 20;

    history->Undo();
    EXPECT_EQ(list->GetAt(0)->m_nAngle, 10);
    history->Undo();
    EXPECT_EQ(list->GetAt(0)->m_nAngle, 0);
    history->Redo();
    EXPECT_EQ(list->GetAt(0)->m_nAngle, 10);
    history->Redo();
    EXPECT_EQ(list->GetAt(0), a);
    EXPECT_EQ(a->m_nAngle, 20);
    history->Undo();
    history->Undo();
    history->Undo();  // the add
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(CountedObj::live, 3);
    history->Clear();
    EXPECT_EQ(CountedObj::live, 0);
}

TEST_F(UndoTest, TheHistoryKeepsTheNewestThirtyTwoSteps)
{
    // The cap is stated here, not read from the code: 40 steps leave the newest 32.
    for (UINT tag = 1; tag <= 40; ++tag)
        history->BeginStep(tag);
    int undone = 0;
    while (history->CanUndo() && undone < 100) {
        history->Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 32);
    EXPECT_EQ(history->GetStep(0)->tag, 9u);
    EXPECT_EQ(history->GetNewestStep()->tag, 40u);
}
