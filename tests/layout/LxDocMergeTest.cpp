// The document's merge application: values put into the page's objects, the data-changed
// entry, binding objects to fields by name after a layout was applied, and the bindings a
// linked layout loses when it is opened.
#include "RecordingMergeLink.h"

#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "platform/LxLocale.h"
#include "platform/LxDC.h"
#include "layout/LxView.h"
#include "layout/UserProfile.h"
#include "layout/files/LegacyLayoutBuilder.h"
#include "layout/undo/UndoManager.h"
#include "text/TextObj.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HintView : public CLxView {
public:
    void OnUpdate(CLxView*, intptr_t hint, CObject*) override { hints.push_back(hint); }
    std::vector<intptr_t> hints;
};

class MergeDoc : public CLxDoc {
public:
    bool HasDocTemplate() const override { return withTemplate; }
    bool withTemplate = false;
};

// A table whose cells hold the given objects.
class MergeCellTable : public CLxObj, public LxObjCells {
public:
    MergeCellTable() : CLxObj(RECT(0, 0, 50, 50)) {}
    ~MergeCellTable() override
    {
        for (CLxObj* obj : cells)
            obj->Delete();
    }
    int GetCellCount() override { return int(cells.size()); }
    CLxObj* GetCellObject(int index) override { return cells[size_t(index)]; }
    LxObjPtr DetachCellObject(int index) override { return LxObjPtr(std::exchange(cells[size_t(index)], nullptr)); }
    void SetCellObject(int index, LxObjPtr obj) override { cells[size_t(index)] = obj.release(); }
    std::vector<CLxObj*> cells;
};

// A group of member objects.
class MergeGroup : public CLxObj, public LxObjGroup {
public:
    MergeGroup() : CLxObj(RECT(0, 0, 50, 50)) {}
    ~MergeGroup() override { members.DeleteAll(); }
    CLxObjList& GetMemberList() override { return members; }
    CLxObjList members;
};

class DocMergeTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        link.columns = {QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("Street"), QStringLiteral("City")};
        link.rows = {{"Ann", "Lee", "1 Main St", "Oslo"}, {"Bob", "Kim", "2 High St", "Rome"}, {"Cy", "Ng", "3 Low Rd", "Lima"}};
        link.linkedDocument = &database;
        doc.InitNewDocument(FALSE);
        doc.SetMergeLink(&link);
        doc.AddView(&view);
    }
    void TearDown() override
    {
        doc.RemoveView(&view);
        ObjectTest::TearDown();
    }
    // A text object with the automatic-content mark, as a layout style leaves it.
    CTextObj* AddText(const QString& name, int mark = 1)
    {
        auto* t = new CTextObj(RECT(0, 0, 3000, 400));
        doc.AddObject(t, FALSE);
        t->m_strName = name;
        t->m_byMark = BYTE(mark);
        return t;
    }
    static QString TextOf(CLxObj* obj)
    {
        QString s;
        obj->GetText(s);
        return s;
    }

    RecordingMergeLink link;
    CDocument database;
    HintView view;
    MergeDoc doc;
};

}  // namespace

TEST_F(DocMergeTest, ApplyingARecordClearsValuesUnlessKeptAndShowsNamesOnRequest)
{
    CTextObj* t = AddText(QStringLiteral("First"));
    ASSERT_TRUE(link.BindObjectField(t, QStringLiteral("First"), 202, FALSE));
    doc.SetModifiedFlag(FALSE);
    t->m_varMerge = 7;

    doc.ApplyMergeToObjects(TRUE, TRUE);
    EXPECT_EQ(TextOf(t), QStringLiteral("Ann"));
    EXPECT_EQ(t->m_varMerge, QVariant(7));
    EXPECT_FALSE(doc.IsModified());

    link.current = 1;
    doc.ApplyMergeToObjects(TRUE, FALSE);
    EXPECT_EQ(TextOf(t), QStringLiteral("Bob"));
    EXPECT_FALSE(t->m_varMerge.isValid());

    doc.ApplyMergeToObjects(FALSE, TRUE);
    EXPECT_EQ(TextOf(t), QStringLiteral("[First]"));

    // Without a data source every object stays as it is.
    doc.ApplyMergeToObjects(TRUE, TRUE);
    link.linkCount = 0;
    link.current = 2;
    t->m_varMerge = 7;
    doc.ApplyMergeToObjects(TRUE, FALSE);
    EXPECT_EQ(TextOf(t), QStringLiteral("Bob"));
    EXPECT_EQ(t->m_varMerge, QVariant(7));
}

// A value longer than a merged value may be refuses the whole record, wherever its object
// sits: every object shows its field's name, and the message names the field and the bound.
TEST_F(DocMergeTest, ARecordWithAValuePastTheBoundIsRefusedNamingItsField)
{
    LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    CTextObj* first = AddText(QStringLiteral("First"));
    ASSERT_TRUE(link.BindObjectField(first, QStringLiteral("First"), 202, FALSE));
    // The street in a group inside a table's cell, the next record's.
    auto street = MakeLxObj<CTextObj>(RECT(0, 0, 3000, 400));
    ASSERT_TRUE(link.BindObjectField(street.get(), QStringLiteral("Street"), 202, FALSE));
    street->m_nRecordOffset = 1;
    auto group = MakeLxObj<MergeGroup>();
    group->members.AddTail(street.release());
    auto table = MakeLxObj<MergeCellTable>();
    table->cells = {group.release()};
    doc.AddObject(table.release(), FALSE);

    const struct {
        qsizetype length;
        bool refused;
    } rows[] = {{65536, false}, {65537, true}, {0, false}};
    for (const auto& row : rows) {
        link.rows[1][2] = QString(row.length, QLatin1Char('s'));
        doc.ApplyMergeToObjects(TRUE, TRUE);
        if (row.refused) {
            EXPECT_EQ(doc.m_strRecordRefusal,
                      QStringLiteral("The value of the field \"Street\" is too long to print: a "
                                     "merged value may hold at most 65,536 characters. Shorten "
                                     "it in the data source."));
            EXPECT_EQ(TextOf(first), QStringLiteral("[First]"));
        } else {
            EXPECT_EQ(doc.m_strRecordRefusal, QString()) << row.length;
            EXPECT_EQ(TextOf(first), QStringLiteral("Ann")) << row.length;
        }
    }
    LxLocale::SetUserLocaleName(QString());
}

TEST_F(DocMergeTest, DataChangedFollowsOnlyItsDatabaseDocumentWhileNotBlocked)
{
    CTextObj* t = AddText(QStringLiteral("City"));
    ASSERT_TRUE(link.BindObjectField(t, QStringLiteral("City"), 202, FALSE));
    CDocument other;
    const int32_t savedDrawFlags = GetUserProfile().DrawObject;
    const struct {
        CDocument* document;
        BOOL blocked;
        int wParam;
        int drawFlags;  // bit 0x10 marks the fields over the values
        BOOL answer;
        const char* text;
        bool valueKept;
    } rows[] = {
        {&database, FALSE, 0, 0x4040A, TRUE, "Rome", true}, {&database, FALSE, 1, 0x4040A, TRUE, "Rome", false},
        {&database, FALSE, 0, 0x4041A, TRUE, "Rome", true}, {&other, FALSE, 1, 0x4040A, FALSE, "", true},
        {&database, TRUE, 1, 0x4040A, FALSE, "", true},
    };
    for (const auto& row : rows) {
        GetUserProfile().DrawObject = row.drawFlags;
        t->SetText(QString(), 0);
        t->m_varMerge = 3;
        view.hints.clear();
        link.current = 1;
        link.SetBlocking(row.blocked);
        EXPECT_EQ(doc.GetMergeLink()->IsBlocking(), row.blocked);
        // The main frame passes keepValues = (wParam == 0).
        EXPECT_EQ(doc.GoToMergeRecord(row.document, row.wParam == 0), row.answer);
        EXPECT_EQ(TextOf(t), QString::fromLatin1(row.text));
        EXPECT_EQ(t->m_varMerge.isValid(), row.valueKept);
        const std::vector<intptr_t> expected = row.answer ? std::vector<intptr_t>{5, 5} : std::vector<intptr_t>{};
        std::vector<intptr_t> afterUndo;
        for (intptr_t h : view.hints) {
            if (h == 5)
                afterUndo.push_back(h);
        }
        EXPECT_EQ(afterUndo, expected);
        if (row.answer) {
            ASSERT_GE(view.hints.size(), 2u);
            EXPECT_EQ(view.hints.front(), 5);
            EXPECT_EQ(view.hints.back(), 5);
        }
    }
    link.SetBlocking(FALSE);
    // An empty book has no contact to show: the fields' names stand in the objects, also
    // after an undo.
    link.rows.clear();
    link.current = 0;
    EXPECT_TRUE(doc.GoToMergeRecord(&database, TRUE));
    EXPECT_EQ(TextOf(t), QStringLiteral("[City]"));
    link.rows = {{"Ann", "Lee", "1 Main St", "Oslo"}};
    doc.RefreshAfterUndo();
    EXPECT_EQ(TextOf(t), QStringLiteral("Oslo"));
    GetUserProfile().DrawObject = savedDrawFlags;
}

namespace {

// Notes the drawing flags it is given.
class FlagsObject : public CLxObj {
public:
    FlagsObject() : CLxObj(RECT(0, 0, 100, 100)) {}
    bool DrawContent(LxDC*, DWORD flags) override
    {
        drawn.push_back(flags);
        return false;
    }
    std::vector<DWORD> drawn;
};

}  // namespace

// The profile's bit 0x10 marks the merge fields over the values on the screen, never on paper.
TEST_F(DocMergeTest, DrawObjectBit0x10MarksTheFieldsOnTheScreen)
{
    auto owned = std::make_unique<FlagsObject>();
    FlagsObject* obj = owned.get();
    doc.AddObject(owned.release(), FALSE);
    const int32_t savedDrawFlags = GetUserProfile().DrawObject;
    QImage image(64, 64, QImage::Format_RGB32);
    const struct {
        int32_t profile;
        bool printing;
        bool marked;
    } rows[] = {{0x10, false, true}, {0x2, false, false}, {0x10, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.profile);
        GetUserProfile().DrawObject = row.profile;
        obj->drawn.clear();
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetPrinting(row.printing);
        doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        ASSERT_EQ(obj->drawn.size(), 1u);
        EXPECT_EQ((obj->drawn[0] & LxDraw::MergeMark) != 0, row.marked);
    }
    GetUserProfile().DrawObject = savedDrawFlags;
}

TEST_F(DocMergeTest, BindingStepsInOrder)
{
    link.expressions.entries = {{QStringLiteral("Zed"), QStringLiteral("[City]")},
                                {CLxObj::GetPresetName(1), QStringLiteral("[Street]")}};
    doc.m_listUseDefFields = {QStringLiteral(" [First] [Last] ")};

    // Template name first, though the object's name is another field.
    CTextObj* byTemplate = AddText(QStringLiteral("First"));
    byTemplate->m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::Database, LxTemplateMerge::Field, 1);
    // A bracketed template name becomes a joined field before the name's field is tried.
    CTextObj* byTemplateTokens = AddText(QStringLiteral("City"));
    byTemplateTokens->m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::LabelList, LxTemplateMerge::UserDef, 0);
    // Receivers of inserted content keep the field they have, whatever their name says.
    CTextObj* insertion = AddText(QStringLiteral("[@ins_1]"));
    CTextObj* userInfo = AddText(QStringLiteral("City"));
    userInfo->m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::UserInfo, LxTemplateMerge::Field, 2);
    FakeMergeField kept(QStringLiteral("kept"));
    insertion->m_pMergeField = &kept;
    userInfo->m_pMergeField = &kept;
    // Expressions in the map's order: the name "Zed" comes before the preset's name.
    CTextObj* byExpression = AddText(QStringLiteral("Zed"));
    byExpression->m_nID = 1;
    // A field name in brackets, though the name also holds a token of a field.
    CTextObj* byBracketedName = AddText(QStringLiteral("[Street]"));
    CTextObj* byPlainName = AddText(QStringLiteral("Last"));
    // The own name with a token, trimmed.
    CTextObj* byOwnTokens = AddText(QStringLiteral(" [Last], [First] "));
    // Nothing matches: the field goes and the record offset is 0.
    CTextObj* unmatched = AddText(QStringLiteral("Phone"));
    unmatched->m_pMergeField = &kept;
    unmatched->m_nRecordOffset = 2;
    // Not for binding: no mark, or locked.
    CTextObj* unmarked = AddText(QStringLiteral("First"), 0);
    CTextObj* locked = AddText(QStringLiteral("First"));
    locked->m_nLock = LxLock::User;
    CTextObj* created = AddText(QStringLiteral("First"));
    created->m_nLock = LxLock::Created;
    // A table's cells are bound one by one.
    auto* table = new MergeCellTable;
    auto* cell = new CTextObj(RECT(0, 0, 100, 100));
    table->cells.push_back(cell);
    doc.AddObject(table, FALSE);
    cell->m_strName = QStringLiteral("City");
    cell->m_byMark = 1;

    doc.BindMergeFields();
    auto source = [](CLxObj* obj) { return obj->m_pMergeField ? obj->m_pMergeField->GetSourceText() : QStringLiteral("-"); };
    EXPECT_EQ(source(byTemplate), QStringLiteral("Last"));
    EXPECT_EQ(source(byTemplateTokens), QStringLiteral("[First] [Last]"));
    EXPECT_EQ(source(insertion), QStringLiteral("kept"));
    EXPECT_EQ(source(userInfo), QStringLiteral("kept"));
    EXPECT_EQ(source(byExpression), QStringLiteral("[City]"));
    EXPECT_EQ(source(byBracketedName), QStringLiteral("Street"));
    EXPECT_EQ(source(byPlainName), QStringLiteral("Last"));
    EXPECT_EQ(source(byOwnTokens), QStringLiteral("[Last], [First]"));
    EXPECT_EQ(source(unmatched), QStringLiteral("-"));
    EXPECT_EQ(unmatched->m_nRecordOffset, 0);
    EXPECT_EQ(source(unmarked), QStringLiteral("-"));
    EXPECT_EQ(source(locked), QStringLiteral("-"));
    EXPECT_EQ(source(created), QStringLiteral("-"));
    EXPECT_EQ(source(cell), QStringLiteral("City"));
    EXPECT_EQ(link.binds,
              (QStringList{"field:Last", "joined:[First] [Last]", "joined:[City]", "field:Street", "field:Last",
                           "joined:[Last], [First]", "removed", "field:City"}));
    // Joined fields are checked against the recordset and registered as they bind.
    EXPECT_EQ(link.expressions.registered, (QStringList{"[First] [Last]", "[Last], [First]"}));
    EXPECT_EQ(link.attaches, 1);

    // Plain fields alone change nothing that needs the joined fields attached again.
    link.attaches = 0;
    link.expressions.entries.clear();
    MergeDoc plain;
    plain.InitNewDocument(FALSE);
    plain.SetMergeLink(&link);
    auto* t = new CTextObj(RECT(0, 0, 100, 100));
    plain.AddObject(t, FALSE);
    t->m_strName = QStringLiteral("Street");
    t->m_byMark = 1;
    plain.BindMergeFields();
    EXPECT_EQ(source(t), QStringLiteral("Street"));
    EXPECT_EQ(link.attaches, 0);
}

TEST_F(DocMergeTest, AFieldTypeTheObjectRefusesIsPassedOver)
{
    // A text object takes no binary column: its name's field is refused and the field goes.
    link.types[QStringLiteral("Street")] = 205;
    CTextObj* t = AddText(QStringLiteral("Street"));
    doc.BindMergeFields();
    EXPECT_EQ(t->m_pMergeField, nullptr);
    EXPECT_EQ(link.binds, QStringList{"removed"});
}

TEST_F(DocMergeTest, OpeningALinkedLayoutWithATemplateDropsBindingsAndUndo)
{
    // A linked layout of two pages, each with a bound object and an undo step.
    MergeDoc source;
    source.InitNewDocument(FALSE);
    RecordingMergeLink writer;
    source.SetMergeLink(&writer);
    auto* first = new CTextObj(RECT(0, 0, 2000, 400));
    source.AddObject(first, TRUE);
    writer.GetMergeField(0)->SetStyleName(QStringLiteral("Name"));
    first->SetMergeField(writer.GetMergeField(0), 0);
    const QString path = m_dir.filePath(QStringLiteral("linked.lbx"));
    ASSERT_TRUE(source.OnSaveDocument(path));

    for (bool withTemplate : {false, true}) {
        MergeDoc opened;
        opened.withTemplate = withTemplate;
        RecordingMergeLink reader;
        opened.InitNewDocument(FALSE);
        opened.SetMergeLink(&reader);
        ASSERT_TRUE(opened.OnOpenDocument(path)) << withTemplate;
        ASSERT_EQ(opened.GetCurrentPageObjList()->GetCount(), 1);
        CLxObj* obj = opened.GetCurrentPageObjList()->GetAt(0);
        EXPECT_EQ(obj->m_pMergeField == nullptr, withTemplate);
        EXPECT_EQ(reader.binds.contains(QStringLiteral("removed")), withTemplate);
    }

    // Every page loses its fields and its undo history; the document is modified.
    MergeDoc two;
    two.withTemplate = true;
    two.InitNewDocument(FALSE);
    two.SetMergeLink(&link);
    CLayoutPage* second = two.GetPageList()->AddPage(std::make_unique<CLayoutPage>(2));
    FakeMergeField field(QStringLiteral("First"));
    for (CLayoutPage* page : {two.GetPageList()->GetAt(0), second}) {
        auto* t = new CTextObj(RECT(0, 0, 100, 100));
        page->objects.AddTail(t);
        t->m_pDocument = &two;
        t->m_pMergeField = &field;
        page->undo.BeginStep(1200);
        ASSERT_TRUE(page->undo.CanUndo());
    }
    two.SetModifiedFlag(FALSE);
    EXPECT_EQ(two.LocateLinkedDatabase(nullptr, path), 0);
    for (CLayoutPage* page : {two.GetPageList()->GetAt(0), second}) {
        EXPECT_EQ(page->objects.GetAt(0)->m_pMergeField, nullptr);
        EXPECT_FALSE(page->undo.CanUndo());
        EXPECT_EQ(page->undo.GetStepCount(), 0);
    }
    EXPECT_TRUE(two.IsModified());
}

TEST_F(DocMergeTest, FieldMarksOfAnOldestFormatImportBecomeColumnFieldsOrGo)
{
    // The import leaves marks; without a link in use they are dropped.
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    LegacyLayoutBuilder::Object marked;
    marked.baseFlags = 0x20;
    page.objects = {marked};
    b.pages = {page};
    const QString path = m_dir.filePath(QStringLiteral("old.lbl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(b.Build());
    file.close();
    MergeDoc imported;
    RecordingMergeLink unused;
    unused.linkCount = 0;
    imported.InitNewDocument(FALSE);
    imported.SetMergeLink(&unused);
    ASSERT_TRUE(imported.OnOpenDocument(path));
    ASSERT_EQ(imported.GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_EQ(imported.GetCurrentPageObjList()->GetAt(0)->m_pMergeField, nullptr);

    // With the link in use each mark becomes the field of the column the object's text names.
    CTextObj* named = AddText(QStringLiteral("a"));
    named->SetText(QStringLiteral("[City]"), 0);
    named->m_pMergeField = CLxObj::LegacyMergeFieldMark();
    CTextObj* unknown = AddText(QStringLiteral("b"));
    unknown->SetText(QStringLiteral("Phone"), 0);
    unknown->m_pMergeField = CLxObj::LegacyMergeFieldMark();
    doc.RebindMergeFieldPointers();
    ASSERT_NE(named->m_pMergeField, nullptr);
    EXPECT_EQ(named->m_pMergeField->GetSourceText(), QStringLiteral("City"));
    EXPECT_EQ(unknown->m_pMergeField, nullptr);
}

TEST(MergeLinkTest, TheBarcodeFormsOfALinkWithoutThemAreItsText)
{
    FakeMergeLink plain;
    FakeMergeField field(QStringLiteral("Zo\u00EB \u20AC \u3042"));
    LxMergeLink& link = plain;
    EXPECT_EQ(link.GetMergeFieldTextEx(&field, 2, 1, TRUE, TRUE), QStringLiteral("Zo\u00EB \u20AC \u3042@2"));
    // In the ANSI code page: what it lacks becomes its default character.
    EXPECT_EQ(link.GetMergeFieldTextA(&field, 1, 1, FALSE, 2, FALSE, FALSE), QByteArray("Zo\xEB \x80 ?@1"));
}
