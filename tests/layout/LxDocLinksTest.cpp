// The document's link bookkeeping: which links survive a check, where a parent's text goes
// (children in groups and tables among them), and that the work stays in proportion to the
// page's objects.
#include "ObjectTestSupport.h"
#include "common/MessageRecorder.h"
#include "barcode/BcdObj.h"
#include "graphics/GrpObj.h"
#include "layout/LxDoc.h"
#include "layout/LxLinkIndex.h"
#include "layout/LxObjCodes.h"
#include "layout/LxView.h"
#include "platform/LxWorkProbe.h"
#include "platform/LxZipArchive.h"
#include "resources/CnStringIds.h"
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

// A data source of one record, whose fields' values are their names.
class OneRecordLink : public FakeMergeLink {
public:
    int GetRecordCount() override { return 1; }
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

// A child's new text changes its frame: the containers around it are fitted from the
// innermost out, each to the frames its members have by then.
TEST_F(DocLinksTest, ContainersAroundAChildAreFittedFromTheInnermostOut)
{
    CTextObj* parent = LinkText("a text much longer than the one the child had", LxLink::Parent, 3);
    CTextObj* child = LinkText("short", LxLink::Child, 3);
    child->control = CTextObj::FREE;
    child->SetText(QStringLiteral("short"), 0);
    auto cellGroup = MakeLxObj<CGrpObj>();
    CGrpObj* inner = cellGroup.get();
    inner->AddObject(child);
    auto table = OneRowTable(1, 2000);
    CTableObj* cells = table.get();
    cells->m_bAutoSize = 1;
    cells->GetCellAt(1, 1)->SetContent(std::move(cellGroup));
    auto group = MakeLxObj<CGrpObj>();
    CGrpObj* outer = group.get();
    outer->AddObject(table.release());
    outer->AddObject(LinkText("beside"));
    doc->AddObject(parent, FALSE);
    doc->AddObject(group.release(), FALSE);
    const RECT childBefore = child->m_rect;
    const RECT tableBefore = cells->m_rect;

    CheckAndUpdate();
    ASSERT_EQ(LinkTextOf(child), LinkTextOf(parent));
    EXPECT_NE(child->m_rect, childBefore) << "the text changes the child's frame";
    EXPECT_NE(cells->m_rect, tableBefore) << "and the table's";
    EXPECT_FALSE(inner->RecalcBounds()) << "the group in the cell holds its member";
    const RECT fitted = cells->m_rect;
    cells->Relayout(0);
    EXPECT_EQ(cells->m_rect, fitted) << "the table is laid out to the group";
    EXPECT_FALSE(outer->RecalcBounds()) << "the outer group holds the table";
}

// A record is applied object by object in page order, a parent passing its text on as it
// takes it: of a parent and its child bound to a field of its own, the later one in page
// order shows its value, also while the parent's text waits for the record's end.
TEST_F(DocLinksTest, OfAParentAndAChildBoundToAFieldTheLaterInPageOrderWins)
{
    OneRecordLink link;
    doc->SetMergeLink(&link);
    const struct {
        const char* name;
        bool parentFirst, inGroup;
        const char* childText;
    } cases[] = {
        {"parent first", true, false, "Company@0"},
        {"child first", false, false, "Name@0"},
        {"parent first in a group", true, true, "Company@0"},
        {"child first in a group", false, true, "Name@0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnNewDocument());
        CTextObj* parent = LinkText("", LxLink::Parent, 1);
        parent->m_pMergeField = link.FindMergeField(QStringLiteral("Name"));
        CTextObj* child = LinkText("", LxLink::Child, 1);
        child->m_pMergeField = link.FindMergeField(QStringLiteral("Company"));
        // Without a field of its own a child shows its parent's value wherever it is.
        CTextObj* plain = LinkText("", LxLink::Child, 1);
        std::vector<CLxObj*> order = {child, parent, plain};
        if (c.parentFirst)
            std::swap(order[0], order[1]);
        if (c.inGroup) {
            auto group = MakeLxObj<CGrpObj>();
            for (CLxObj* obj : order)
                group->AddObject(obj);
            doc->AddObject(group.release(), FALSE);
        } else {
            for (CLxObj* obj : order)
                doc->AddObject(obj, FALSE);
        }
        doc->ApplyMergeToObjects(TRUE, FALSE);
        EXPECT_EQ(LinkTextOf(parent), QStringLiteral("Name@0"));
        EXPECT_EQ(LinkTextOf(child), QString::fromLatin1(c.childText));
        EXPECT_EQ(LinkTextOf(plain), QStringLiteral("Name@0"));
    }
    doc->DeleteContents();
    doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
}

// Reading a layout builds its barcodes, and a link parent among them passes its text on as
// it is built: the read passes them all with a few looks at the page, not one look per
// parent over the texts read before. Two thousand small Code 128 are near the most a layout
// may build of them.
TEST_F(DocLinksTest, ReadingThousandsOfBarcodeParentsLooksAtThePageAFewTimes)
{
    constexpr int kBarcodes = 2000;
    const QString path = m_dir.filePath(QStringLiteral("barcodes.lbx"));
    {
        CLxDoc made;
        made.InitNewDocument(FALSE);
        for (int i = 0; i < kBarcodes; ++i)
            made.AddObject(LinkText("-", LxLink::Child, i + 1), FALSE);
        for (int i = 0; i < kBarcodes; ++i) {
            auto* barcode = new CBcdObj(RECT(0, 0, 1440, 400));  // NOLINT(cppcoreguidelines-owning-memory)
            made.AddObject(barcode, FALSE);
            barcode->m_style.Protocol = LxBcd::Code128;
            barcode->SetText(QStringLiteral("B%1").arg(i), 0);
            Link(barcode, LxLink::Parent, i + 1);
        }
        ASSERT_TRUE(made.OnSaveDocument(path));
        made.CloseLockFile();
    }
    CLxDoc read;
    const int64_t before = LxWorkProbe::Read("LxLinkIndex.Visits");
    ASSERT_TRUE(read.OnOpenDocument(path));
    const int64_t visits = LxWorkProbe::Read("LxLinkIndex.Visits") - before;
    EXPECT_LE(visits, 10 * 2 * kBarcodes);
    const CLxObjList& page = *read.GetCurrentPageObjList();
    ASSERT_EQ(page.GetCount(), 2 * kBarcodes);
    for (int i = 0; i < kBarcodes; ++i)
        ASSERT_EQ(LinkTextOf(page.GetAt(i)), QStringLiteral("B%1").arg(i)) << i;
    read.CloseLockFile();
}

// A read that fails part way deletes what it made: here a barcode parent that was built, and
// so waits to pass its text on, before its extended protocol failed the read. Nothing of it
// is touched afterwards.
TEST_F(DocLinksTest, AFailedReadLeavesNoParentToPassItsText)
{
    const QString made = m_dir.filePath(QStringLiteral("made.lbx"));
    {
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.AddObject(LinkText("-", LxLink::Child, 1), FALSE);
        auto* barcode = new CBcdObj(RECT(0, 0, 1440, 400));  // NOLINT(cppcoreguidelines-owning-memory)
        d.AddObject(barcode, FALSE);
        barcode->m_style.Protocol = LxBcd::Code128;
        barcode->SetText(QStringLiteral("GONE"), 0);
        Link(barcode, LxLink::Parent, 1);
        ASSERT_TRUE(d.OnSaveDocument(made));
        d.CloseLockFile();
    }
    const std::optional<QByteArray> label = LxZipArchive::ReadMember(made, QStringLiteral("label.xml"), 1 << 20);
    const std::optional<QByteArray> properties = LxZipArchive::ReadMember(made, QStringLiteral("prop.xml"), 1 << 20);
    ASSERT_TRUE(label && properties);
    QByteArray failing = *label;
    failing.replace("protocol=\"CODE128\"", "protocol=\"CODE128\" extprotocolNO=\"0\"");
    ASSERT_NE(failing, *label);
    const QString labelPath = m_dir.filePath(QStringLiteral("label.xml"));
    const QString propertiesPath = m_dir.filePath(QStringLiteral("prop.xml"));
    for (const auto& [path, bytes] : {std::pair{labelPath, failing}, std::pair{propertiesPath, *properties}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString path = m_dir.filePath(QStringLiteral("failing.lbx"));
    ASSERT_TRUE(LxZipArchive::Create(
        path, {{QStringLiteral("label.xml"), labelPath}, {QStringLiteral("prop.xml"), propertiesPath}}));

    CLxDoc read;
    read.InitNewDocument(FALSE);
    MessageRecorder messages;
    EXPECT_FALSE(read.OnOpenDocument(path));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToOpen});
    EXPECT_EQ(read.GetCurrentPageObjList()->GetCount(), 0);
}

// Parents on the page, their children where a user may put them: a container that took a
// child's text is fitted once for all of them, not once per parent.
TEST_F(DocLinksTest, UpdatesOverTenThousandPairsLookAtEachObjectAFewTimes)
{
    constexpr int kPairs = 10000;
    constexpr int kSide = 100;  // kSide x kSide cells
    constexpr int kGroups = 100;
    enum class Holder { Page, Group, Table, GroupInCell };
    const struct {
        const char* name;
        Holder holder;
        int64_t recalculations, relayouts, containers;
    } cases[] = {
        {"on the page", Holder::Page, 0, 0, 0},
        {"in one group", Holder::Group, 1, 0, 1},
        {"in the cells of one table", Holder::Table, 0, 1, 1},
        // The group is fitted to its members, and again as the table's relayout fits it to its cell.
        {"in a group in a table's cell", Holder::GroupInCell, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnNewDocument());
        int64_t calls = 0;
        std::vector<VisitCountingObj*> children;
        for (int i = 0; i < kPairs; ++i) {
            auto parent = MakeLxObj<VisitCountingObj>(&calls);
            parent->m_text = QString::number(i);
            Link(parent.get(), LxLink::Parent, i + 1);
            doc->AddObject(parent.release(), FALSE);
            auto child = MakeLxObj<VisitCountingObj>(&calls);
            Link(child.get(), LxLink::Child, i + 1);
            children.push_back(child.get());
            if (c.holder == Holder::Page)
                doc->AddObject(child.release(), FALSE);
            else
                static_cast<void>(child.release());
        }
        // Groups holding no child: no parent's text concerns them.
        for (int g = 0; g < kGroups; ++g) {
            auto group = MakeLxObj<CGrpObj>();
            group->AddObject(MakeLxObj<VisitCountingObj>(&calls).release());
            doc->AddObject(group.release(), FALSE);
        }
        if (c.holder == Holder::Group || c.holder == Holder::GroupInCell) {
            auto group = MakeLxObj<CGrpObj>();
            for (VisitCountingObj* child : children)
                group->AddObject(child);
            if (c.holder == Holder::Group) {
                doc->AddObject(group.release(), FALSE);
            } else {
                auto table = OneRowTable(1, 4000);
                table->GetCellAt(1, 1)->SetContent(std::move(group));
                doc->AddObject(table.release(), FALSE);
            }
        } else if (c.holder == Holder::Table) {
            auto table = MakeLxObj<CTableObj>(RECT(0, 0, 40000, 10000));
            table->m_nColumns = kSide;
            table->m_nRows = kSide;
            table->InitGrid(0, 0, 0);
            table->BuildCells();
            for (int i = 0; i < kPairs; ++i)
                table->GetCellAt(i % kSide + 1, i / kSide + 1)->SetContent(LxObjPtr(children[size_t(i)]));
            doc->AddObject(table.release(), FALSE);
        }
        const int64_t objects = 2 * kPairs + 2 * kGroups + c.containers;

        view.hints.clear();
        calls = 0;
        const int64_t visitsBefore = LxWorkProbe::Read("LxLinkIndex.Visits");
        const int64_t recalculationsBefore = LxWorkProbe::Read("CGrpObj.BoundsRecalculations");
        const int64_t relayoutsBefore = LxWorkProbe::Read("CTableObj.Relayouts");
        CheckAndUpdate();
        const int64_t visits = LxWorkProbe::Read("LxLinkIndex.Visits") - visitsBefore;
        EXPECT_GE(visits, objects);
        EXPECT_LE(visits, 10 * objects);
        EXPECT_LE(calls, 4 * objects) << "calls on the parents and the children";
        EXPECT_EQ(LxWorkProbe::Read("CGrpObj.BoundsRecalculations") - recalculationsBefore, c.recalculations);
        EXPECT_EQ(LxWorkProbe::Read("CTableObj.Relayouts") - relayoutsBefore, c.relayouts);
        EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), LxHint::None), 1) << "the views are refreshed once";
        for (int i = 0; i < kPairs; ++i)
            ASSERT_EQ(children[size_t(i)]->m_text, QString::number(i)) << i;
    }
}

}  // namespace

// A record or a numbering step gives many parents new text at once: within a batch their
// children take it with one look at the page, not one per parent.
TEST_F(DocLinksTest, ParentsChangedInABatchPassTheirTextWithOneLookAtThePage)
{
    constexpr int kPairs = 2000;
    int64_t calls = 0;
    std::vector<VisitCountingObj*> parents, children;
    for (int i = 0; i < kPairs; ++i) {
        auto parent = MakeLxObj<VisitCountingObj>(&calls);
        Link(parent.get(), LxLink::Parent, i + 1);
        auto child = MakeLxObj<VisitCountingObj>(&calls);
        Link(child.get(), LxLink::Child, i + 1);
        parents.push_back(parent.get());
        children.push_back(child.get());
        doc->AddObject(parent.release(), FALSE);
        doc->AddObject(child.release(), FALSE);
    }
    view.hints.clear();
    const int64_t before = LxWorkProbe::Read("LxLinkIndex.Visits");
    {
        const CLxDoc::LinkUpdateBatch batch(doc.get());
        for (int i = 0; i < kPairs; ++i) {
            // As an object does when its text changes; the first parent changes twice.
            parents[size_t(i)]->m_text = QStringLiteral("record %1").arg(i);
            doc->UpdateLinkedObjects(parents[size_t(i)]);
        }
        parents.front()->m_text = QStringLiteral("last");
        doc->UpdateLinkedObjects(parents.front());
        EXPECT_TRUE(children.back()->m_text.isEmpty()) << "passed on when the batch ends";
    }
    const int64_t visits = LxWorkProbe::Read("LxLinkIndex.Visits") - before;
    EXPECT_LE(visits, 4 * 2 * kPairs);
    EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), LxHint::None), 1) << "the views are refreshed once";
    EXPECT_EQ(children.front()->m_text, QStringLiteral("last"));
    for (int i = 1; i < kPairs; ++i)
        ASSERT_EQ(children[size_t(i)]->m_text, QStringLiteral("record %1").arg(i)) << i;
}
