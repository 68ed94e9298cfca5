// The group: its frame as the union of its members through offset, resize, rotation and
// stacking, ungrouping, the undo exchange, merging, and both stored forms.
#include "ShapeObjectSupport.h"

#include "graphics/GrpObj.h"
#include "graphics/RectObj.h"
#include "layout/LayoutPage.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"

#include <gtest/gtest.h>

namespace {

// Exercises a group of two boxes and checks that the group and its members stay consistent
// whenever either changes. Each test builds the group with TwoBoxes, acts on the group or on a
// member reached through Member, then compares rectangles, angles, parents or bindings on both
// sides. Member indices follow the order of adding, so 0 is the large box and 1 the small one.
// TwoBoxes returns a bare pointer, so each test must hand the group to an LxObjPtr, a list or the
// page.
class GrpObjTest : public ObjectTest {
protected:
    // Two boxes: (0, 0, 100, 100) and (200, 0, 300, 50).
    CGrpObj* TwoBoxes()
    {
        auto* group = new CGrpObj;
        // Set before the boxes are added; the first test checks that a member added afterwards
        // carries this document.
        group->SetDocument(&m_doc);
        group->AddObject(new CRectObj(RECT(0, 0, 100, 100)));
        group->AddObject(new CRectObj(RECT(200, 0, 300, 50)));
        return group;
    }
    static CLxObj* Member(CGrpObj& g, int i) { return g.m_list.GetAt(i); }
};

TEST_F(GrpObjTest, FrameIsTheUnionOfTheMembers)
{
    LxObjPtr group(TwoBoxes());
    auto& g = static_cast<CGrpObj&>(*group);
    // The right edge comes from the second box and the bottom from the first, so neither member
    // alone would give this frame.
    EXPECT_EQ(g.m_rect, RECT(0, 0, 300, 100));
    EXPECT_EQ(Member(g, 1)->m_pParent, &g);
    EXPECT_EQ(Member(g, 1)->m_pDocument, &m_doc);

    EXPECT_TRUE(g.Offset(10, 10));
    // A move by nothing reports no change.
    EXPECT_FALSE(g.Offset(0, 0));
    EXPECT_EQ(g.m_rect, RECT(10, 10, 310, 110));
    EXPECT_EQ(Member(g, 1)->m_rect, RECT(210, 10, 310, 60));

    // A member moved on its own: the group follows once asked.
    Member(g, 1)->Offset(100, 0);
    // Asking is what refreshes the frame: the second box now ends at 410. The same query further
    // down returns 0 because the frame already fits.
    EXPECT_EQ(g.QueryInt(LxQuery::MemberChanged), 1);
    EXPECT_EQ(g.m_rect, RECT(10, 10, 410, 110));
    EXPECT_EQ(g.QueryInt(LxQuery::MemberChanged), 0);

    // Twice the size: every member scales with it.
    EXPECT_FALSE(g.SetRect(g.m_rect));
    // The frame grows from 400 by 100 to 800 by 200 with its corner kept. The second member began
    // 300 from the left edge, so it now begins 600 from it, at 610.
    EXPECT_TRUE(g.SetRect(RECT(10, 10, 810, 210)));
    EXPECT_EQ(Member(g, 0)->m_rect, RECT(10, 10, 210, 210));
    EXPECT_EQ(Member(g, 1)->m_rect, RECT(610, 10, 810, 110));

    // Stacking: members one below the other at the left edge; a wider one is fitted.
    EXPECT_TRUE(g.SetRectAnchored(RECT(0, 0, 200, 50), 2, 0));
    // Both members are already 200 wide and keep their sizes; the second starts at 200, where the
    // first ends. The area's height of 50 does not limit the stack, which reaches 300.
    EXPECT_EQ(Member(g, 0)->m_rect, RECT(0, 0, 200, 200));
    EXPECT_EQ(Member(g, 1)->m_rect, RECT(0, 200, 200, 300));
    EXPECT_EQ(g.m_rect, RECT(0, 0, 200, 300));
    // A member wider than the area is fitted to its edges.
    EXPECT_TRUE(g.SetRectAnchored(RECT(0, 0, 100, 40), 2, 0));
    // Fitting takes the area's height as well as its width: the second member was 200 by 100 and
    // becomes 100 by 40, not the 100 by 50 that equal scaling would give.
    EXPECT_EQ(Member(g, 0)->m_rect, RECT(0, 0, 100, 40));
    EXPECT_EQ(Member(g, 1)->m_rect, RECT(0, 40, 100, 80));
}

TEST_F(GrpObjTest, RotationTurnsMembersAboutTheGroup)
{
    LxObjPtr group(TwoBoxes());
    auto& g = static_cast<CGrpObj&>(*group);
    // Chosen so that a quarter turn passes the full circle: 300 + 90 = 390, which must come out as
    // 30.
    Member(g, 1)->m_nAngle = 300;
    const RECT first = Member(g, 0)->m_rect, second = Member(g, 1)->m_rect;
    EXPECT_TRUE(g.Rotate(90));
    EXPECT_EQ(g.m_nAngle, 90);
    EXPECT_EQ(Member(g, 0)->m_nAngle, 90);
    EXPECT_EQ(Member(g, 1)->m_nAngle, 30);
    // The group's frame turns about its centre (150, 50): 100 wide, 300 high.
    EXPECT_EQ(g.m_rect.Width(), 100);
    EXPECT_EQ(g.m_rect.Height(), 300);
    // The argument is the angle to reach, not a step to add, so 0 undoes the quarter turn and the
    // second member goes from 30 back to 300.
    EXPECT_TRUE(g.Rotate(0));
    EXPECT_EQ(Member(g, 0)->m_nAngle, 0);
    EXPECT_EQ(Member(g, 1)->m_nAngle, 300);
    // Exact equality: turning there and back may not shift a member by even one unit through
    // rounding.
    EXPECT_EQ(Member(g, 0)->m_rect, first);
    EXPECT_EQ(Member(g, 1)->m_rect, second);
}

TEST_F(GrpObjTest, UngroupDeletesEmptyMembers)
{
    CLxObjList list;
    list.AddTail(new CRectObj(RECT(0, 0, 5, 5)));
    auto* group = TwoBoxes();
    group->AddObject(new CRectObj(RECT(40, 40, 40, 40)));  // empty: deleted
    // Fetched before ungrouping, because the group's own list is empty afterwards.
    CLxObj* a = Member(*group, 0);
    CLxObj* b = Member(*group, 1);
    list.AddTail(group);
    list.AddTail(new CRectObj(RECT(9, 9, 10, 10)));
    EXPECT_TRUE(group->Ungroup(&list));
    // Three entries plus the two surviving boxes; the group itself is still in the list.
    ASSERT_EQ(list.GetCount(), 5);
    // The members land directly behind the group, in their old order and ahead of the last box, so
    // the stacking order is kept.
    EXPECT_EQ(list.GetAt(2), a);
    EXPECT_EQ(list.GetAt(3), b);
    EXPECT_EQ(a->m_pParent, nullptr);
    EXPECT_TRUE(group->m_list.IsEmpty());
    // Ungroup leaves the group to the caller, so it is taken out and deleted separately; DeleteAll
    // then frees the rest, including the two former members.
    list.Remove(group);
    group->Delete();
    list.DeleteAll();
}

TEST_F(GrpObjTest, UndoExchangesTheMembersInPlace)
{
    CLayoutPage* page = m_doc.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    auto* group = TwoBoxes();
    page->objects.AddTail(group);
    CLxObj* before = Member(*group, 0);

    // An older record that names a member follows it to the member now in the group.
    page->undo.BeginStep(1);
    page->undo.GetNewestStep()->records.push_back(std::make_unique<CUndoBuf>());
    CUndoBuf& older = *page->undo.GetNewestStep()->records.back();
    older.kind = LxUndo::RectChanged;
    older.saved.reset(before);

    page->undo.BeginStep(2);
    // The state must be recorded before the move and the renaming below, since this is what Undo
    // brings back.
    ASSERT_TRUE(page->undo.RecordObject(&page->objects, group, LxUndo::Changed));
    group->Offset(50, 50);
    group->m_strName = QStringLiteral("moved");
    page->undo.Undo();
    EXPECT_EQ(page->objects.GetAt(0), group);
    EXPECT_EQ(group->m_rect, RECT(0, 0, 300, 100));
    EXPECT_TRUE(group->m_strName.isEmpty());
    EXPECT_EQ(Member(*group, 0)->m_pParent, group);
    // The group keeps its address in the page while its members are replaced by other objects, so
    // a member pointer taken before the undo no longer names a current member.
    EXPECT_NE(Member(*group, 0), before);
    EXPECT_EQ(older.saved.get(), Member(*group, 0));
    page->undo.Clear();
}

TEST_F(GrpObjTest, MergingUnbindsRemovedFields)
{
    LxObjPtr group(TwoBoxes());
    auto& g = static_cast<CGrpObj&>(*group);
    EXPECT_EQ(g.QueryInt(LxQuery::HasMergeField), 0);
    // A local field that does not come from m_link, standing for one the data source no longer
    // has.
    FakeMergeField removed(QStringLiteral("Fax"));
    Member(g, 0)->m_pMergeField = m_link.GetMergeField(1);
    Member(g, 1)->m_pMergeField = &removed;
    // Set to a non-zero value so that the reset to 0 along with the binding can be seen.
    Member(g, 1)->m_nRecordOffset = 3;
    EXPECT_EQ(g.QueryInt(LxQuery::HasMergeField), 1);
    g.ApplyMergeRecord(&m_link, FALSE);
    EXPECT_EQ(Member(g, 1)->m_pMergeField, nullptr);
    EXPECT_EQ(Member(g, 1)->m_nRecordOffset, 0);
    EXPECT_EQ(Member(g, 0)->m_pMergeField, m_link.GetMergeField(1));
    EXPECT_EQ(Member(g, 0)->m_bTextSet, 1);  // the record reached the bound member

    Member(g, 0)->m_nLinkStatus = LxLink::Child;
    Member(g, 1)->m_nLinkStatus = LxLink::Parent;
    // One child and one parent among the members combine into a single status for the group.
    EXPECT_EQ(g.QueryLinkStatus(0), LxLink::ParentChild);
}

TEST_F(GrpObjTest, StoredForms)
{
    LxObjPtr group(TwoBoxes());
    auto& g = static_cast<CGrpObj&>(*group);
    g.m_strText = QStringLiteral("G1");
    const QByteArray own = OwnRecord(g);
    // A word of 1 announces the text, followed by the Unicode string marker, the length 2 and "G1"
    // in UTF-16 little-endian. Only the start of the record is compared.
    EXPECT_TRUE(own.startsWith(Hex("0100 ff feff 02 4700 3100"))) << own.toHex().constData();
    EXPECT_EQ(g.QueryInt(LxQuery::ContentExchangeable), 1025);

    std::unique_ptr<CLxObj> read = ArchiveRoundTrip(g, 81, &m_doc);
    auto* copy = dynamic_cast<CGrpObj*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_strText, QStringLiteral("G1"));
    ASSERT_EQ(copy->m_list.GetCount(), 2);
    EXPECT_EQ(Member(*copy, 1)->m_rect, RECT(200, 0, 300, 50));
    // Parents must be set anew on reading: the member has to point to the copy, not to the group
    // that was written.
    EXPECT_EQ(Member(*copy, 1)->m_pParent, copy);

    // A zero word: no text follows.
    CGrpObj plain;
    ReadBaseRecord(plain, WithBaseRecord(Hex("0000 0000")), 81, &m_doc);
    EXPECT_TRUE(plain.m_strText.isEmpty());

    CGrpObj fromXml;
    XmlRoundTrip(g, fromXml, &m_doc, QStringLiteral("lx:group"));
    ASSERT_EQ(fromXml.m_list.GetCount(), 2);
    EXPECT_EQ(Member(fromXml, 0)->m_rect, RECT(0, 0, 100, 100));
    EXPECT_EQ(Member(fromXml, 0)->m_pParent, &fromXml);
    EXPECT_TRUE(fromXml.m_strText.isEmpty());  // the package keeps no text
}

}  // namespace
