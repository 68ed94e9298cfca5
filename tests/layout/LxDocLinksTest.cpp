// The document's link bookkeeping: which links survive a check, where a parent's text goes
// (children in groups and tables among them), and that the work stays in proportion to the
// page's objects.
#include "ObjectTestSupport.h"
#include "graphics/GrpObj.h"
#include "layout/LxDoc.h"
#include "layout/LxLinkIndex.h"
#include "layout/LxObjCodes.h"
#include "layout/LxView.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A view that keeps the hints it receives.
class LinksHintView : public CLxView {
public:
    void OnUpdate(CLxView*, intptr_t hint, CObject*) override { hints.push_back(hint); }
    std::vector<intptr_t> hints;
};

// An object with a text of its own that counts what the link functions ask of it.
class VisitCountingObj : public CLxObj {
public:
    explicit VisitCountingObj(int64_t* calls) : CLxObj(RECT(0, 0, 10, 10)), m_calls(calls) {}
    int Query(int code, intptr_t param, void* out) override
    {
        ++*m_calls;
        return CLxObj::Query(code, param, out);
    }
    void GetText(QString& text) const override
    {
        ++*m_calls;
        text = m_text;
    }
    void SetText(const QString& text, int) override { m_text = text; }
    void UpdateLinked(const QString& text, int linkID) override
    {
        ++*m_calls;
        CLxObj::UpdateLinked(text, linkID);
    }

    QString m_text;

private:
    int64_t* m_calls;
};

class DocLinksTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        doc = std::make_unique<CLxDoc>();
        doc->InitNewDocument(FALSE);
        doc->AddView(&view);
    }
    void TearDown() override
    {
        doc.reset();
        ObjectTest::TearDown();
    }
    CLxObjList& Page() { return *doc->GetCurrentPageObjList(); }
    // What a read does once the page's objects are in.
    void CheckAndUpdate()
    {
        doc->ValidateObjectLinks(Page(), FALSE);
        doc->UpdateAllLinks(Page());
    }
    static void Link(CLxObj* obj, int status, int id)
    {
        obj->m_nLinkStatus = status;
        obj->m_nLinkID = id;
    }

    LinksHintView view;
    std::unique_ptr<CLxDoc> doc;
};

CTextObj* LinkText(const char* chars, int status = LxLink::None, int id = 0)
{
    auto* text = new CTextObj(RECT(0, 0, 2000, 400));
    text->SetText(QString::fromLatin1(chars), 0);
    text->m_nLinkStatus = status;
    text->m_nLinkID = id;
    return text;
}

// A table of one row of empty cells.
auto OneRowTable(int columns, int width)
{
    auto table = MakeLxObj<CTableObj>(RECT(0, 0, width, 1000));
    table->m_nColumns = columns;
    table->m_nRows = 1;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    return table;
}

QString LinkTextOf(const CLxObj* obj)
{
    QString text;
    obj->GetText(text);
    return text;
}

TEST_F(DocLinksTest, ChecksKeepTheirRulesAndOrder)
{
    // Each object: where it sits (0 on the page, 1 in a group, 2 in a table's cell), its link
    // before and after the check.
    struct Obj {
        int where;
        int status, id;
        int statusAfter, idAfter;
    };
    struct Case {
        const char* name;
        std::vector<Obj> objects;
    };
    constexpr int P = LxLink::Parent, C = LxLink::Child, PC = LxLink::ParentChild;
    const Case cases[] = {
        {"the first of two parents keeps the ID", {{0, P, 3, P, 3}, {0, P, 3, 0, 0}, {0, C, 3, C, 3}}},
        {"the first parent is the one in the group", {{1, P, 3, P, 3}, {0, P, 3, 0, 0}, {0, C, 3, C, 3}}},
        {"two IDs duplicated",
         {{0, P, 4, P, 4}, {0, P, 3, P, 3}, {0, C, 3, C, 3}, {0, P, 4, 0, 0}, {0, P, 3, 0, 0}, {2, C, 4, C, 4}}},
        {"a child and a parent of ID 0", {{0, C, 0, 0, 0}, {0, P, 0, 0, 0}}},
        {"an orphan and a childless parent", {{0, C, 9, 0, 0}, {0, P, 4, 0, 0}}},
        {"children in a group and a table keep their parent", {{1, C, 5, C, 5}, {0, P, 5, P, 5}, {2, C, 5, C, 5}}},
        {"a parent only in a table cell", {{2, P, 6, P, 6}, {0, C, 6, C, 6}}},
        {"a parent that is its own child only", {{0, PC, 3, C, 0}}},
        // The first parent-child loses its ID, and with it the second parent its only child.
        {"a parent-child before a parent", {{0, PC, 3, C, 0}, {0, P, 3, 0, 0}}},
        {"a parent before a parent-child", {{0, P, 3, P, 3}, {0, PC, 3, C, 0}}},
        {"a parent-child with a child of its own", {{0, PC, 7, PC, 7}, {1, C, 7, C, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnNewDocument());
        auto group = MakeLxObj<CGrpObj>();
        auto table = OneRowTable(int(c.objects.size()), 4000);
        std::vector<CLxObj*> made;
        for (size_t i = 0; i < c.objects.size(); ++i) {
            const Obj& o = c.objects[i];
            auto* obj = new CLxObj(RECT(0, 0, 10, 10));
            Link(obj, o.status, o.id);
            made.push_back(obj);
            if (o.where == 0)
                doc->AddObject(obj, FALSE);
            else if (o.where == 1)
                group->AddObject(obj);
            else
                table->GetCellAt(int(i) + 1, 1)->SetContent(LxObjPtr(obj));
        }
        // The group and the table come first in the page's order.
        doc->AddObject(table.release(), FALSE, CLxDoc::AtBottom);
        doc->AddObject(group.release(), FALSE, CLxDoc::AtBottom);
        doc->ValidateObjectLinks(Page(), FALSE);
        for (size_t i = 0; i < c.objects.size(); ++i) {
            EXPECT_EQ(made[i]->m_nLinkStatus, c.objects[i].statusAfter) << "object " << i;
            EXPECT_EQ(made[i]->m_nLinkID, c.objects[i].idAfter) << "object " << i;
        }
    }
}

TEST_F(DocLinksTest, ChildrenInGroupsAndTablesTakeTheirParentsText)
{
    CTextObj* hello = LinkText("Hello", LxLink::Parent, 3);
    CTextObj* world = LinkText("World", LxLink::Parent, 4);
    auto group = MakeLxObj<CGrpObj>();
    CTextObj* inGroup = LinkText("", LxLink::Child, 3);
    CTextObj* plainInGroup = LinkText("plain");
    CTextObj* otherInGroup = LinkText("", LxLink::Child, 4);
    group->AddObject(inGroup);
    group->AddObject(plainInGroup);
    group->AddObject(otherInGroup);

    // A table: a child, a nested table holding a child, a group holding a child, a plain text.
    auto table = OneRowTable(4, 8000);
    CTextObj* inCell = LinkText("", LxLink::Child, 3);
    table->GetCellAt(1, 1)->SetContent(LxObjPtr(inCell));
    auto inner = OneRowTable(1, 2000);
    CTextObj* inInner = LinkText("", LxLink::Child, 4);
    inner->GetCellAt(1, 1)->SetContent(LxObjPtr(inInner));
    table->GetCellAt(2, 1)->SetContent(std::move(inner));
    auto cellGroup = MakeLxObj<CGrpObj>();
    CTextObj* inCellGroup = LinkText("", LxLink::Child, 3);
    cellGroup->AddObject(inCellGroup);
    table->GetCellAt(3, 1)->SetContent(std::move(cellGroup));
    CTextObj* plainInCell = LinkText("cell");
    table->GetCellAt(4, 1)->SetContent(LxObjPtr(plainInCell));

    CTextObj* onPage = LinkText("", LxLink::Child, 4);
    // A parent-child passes its text on but takes none: only exact children do.
    CTextObj* both = LinkText("own", LxLink::ParentChild, 5);
    CTextObj* ofBoth = LinkText("", LxLink::Child, 5);
    for (CLxObj* obj : std::vector<CLxObj*>{group.release(), table.release(), hello, onPage, both, world, ofBoth})
        doc->AddObject(obj, FALSE);

    CheckAndUpdate();
    const struct {
        const char* name;
        CTextObj* obj;
        const char* text;
    } expected[] = {
        {"child in a group", inGroup, "Hello"},
        {"plain member", plainInGroup, "plain"},
        {"other child in the group", otherInGroup, "World"},
        {"child in a cell", inCell, "Hello"},
        {"child in a nested table", inInner, "World"},
        {"child in a group in a cell", inCellGroup, "Hello"},
        {"plain cell", plainInCell, "cell"},
        {"child on the page", onPage, "World"},
        {"parent-child", both, "own"},
        {"child of the parent-child", ofBoth, "own"},
        {"parent", hello, "Hello"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(LinkTextOf(e.obj), QString::fromLatin1(e.text)) << e.name;
    EXPECT_EQ(both->m_nLinkStatus, LxLink::ParentChild);
}

TEST_F(DocLinksTest, UpdatesOverTenThousandPairsLookAtEachObjectAFewTimes)
{
    constexpr int kPairs = 10000;
    constexpr int kGroups = 100;
    int64_t calls = 0;
    std::vector<VisitCountingObj*> children;
    for (int i = 0; i < kPairs; ++i) {
        auto parent = MakeLxObj<VisitCountingObj>(&calls);
        parent->m_text = QString::number(i);
        Link(parent.get(), LxLink::Parent, i + 1);
        auto child = MakeLxObj<VisitCountingObj>(&calls);
        Link(child.get(), LxLink::Child, i + 1);
        children.push_back(child.get());
        doc->AddObject(parent.release(), FALSE);
        doc->AddObject(child.release(), FALSE);
    }
    // Groups holding no child: no parent's text concerns them.
    for (int g = 0; g < kGroups; ++g) {
        auto group = MakeLxObj<CGrpObj>();
        group->AddObject(MakeLxObj<VisitCountingObj>(&calls).release());
        doc->AddObject(group.release(), FALSE);
    }
    // The last parent's child sits in a group.
    auto group = MakeLxObj<CGrpObj>();
    doc->RemoveObject(children.back(), FALSE);
    group->AddObject(children.back());
    doc->AddObject(group.release(), FALSE);
    const int64_t objects = 2 * kPairs + 2 * kGroups + 1;

    view.hints.clear();
    calls = 0;
    const int64_t before = LxLinkIndex::Visits();
    CheckAndUpdate();
    const int64_t visits = LxLinkIndex::Visits() - before;
    EXPECT_GE(visits, objects);
    EXPECT_LE(visits, 10 * objects);
    EXPECT_LE(calls, 4 * objects);
    EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), LxHint::None), 1) << "the views are refreshed once";
    for (int i = 0; i < kPairs; ++i)
        ASSERT_EQ(children[size_t(i)]->m_text, QString::number(i)) << i;
}

}  // namespace
