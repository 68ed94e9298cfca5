// Layout styles applied to a live page: the arrangement helpers, the matching of style objects
// to the user's objects, the user-field remapping, and whole applications of styles built in
// code (saved as layout packages where their classes can be) checked against the page before
// and after one undo.
#include "app/CnDoc.h"
#include "addressbook/DBMergeEx.h"
#include "app/LayoutStyle.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/TestResourceLibrary.h"
#include "graphics/FrameObj.h"
#include "graphics/RectObj.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDocShell.h"
#include "layout/LxPanelList.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoBufSheet.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "platform/LxProfile.h"
#include "platform/LxZipArchive.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"
#include "text/TextObj.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// An object of any kind code (query 22), keeping its aspect ratio on request (query 26).
class KindObj : public CLxObj {
public:
    // Stands in for tables, images, barcodes and frames without their real classes, so the
    // matching can be tested by kind code alone.
    KindObj(int kind, const RECT& rect, bool keepAspect = false) : CLxObj(rect), m_kind(kind), m_keepAspect(keepAspect)
    {
        // Unlocked by default, because a locked style object matches nothing and only ever comes
        // as a clone. Tests that want a lock set it afterwards.
        m_nLock = 0;
    }
    int Query(int code, intptr_t param, void* out) override
    {
        if (code == LxQuery::ContentKind)
            return m_kind;
        if (code == LxQuery::KeepsAspect)
            return m_keepAspect ? 1 : 0;
        return CLxObj::Query(code, param, out);
    }
    LxObjPtr Clone() override
    {
        // Kind, rectangle and aspect flag go through the constructor, and CopyFrom adds the base
        // part. Nothing here passes on m_text or userInfoInserted, so a text or a count found on a
        // clone was put there after cloning.
        auto copy = MakeLxObj<KindObj>(m_kind, m_rect, m_keepAspect);
        copy->CopyFrom(*this);
        return copy;
    }
    void GetText(QString& text) const override { text = m_text; }
    void SetText(const QString& text, int) override { m_text = text; }
    BOOL InsertUserInfo() override
    {
        // Counts the calls instead of inserting anything, so a test can see that the style asked
        // for the user information exactly once.
        ++userInfoInserted;
        return TRUE;
    }
    int m_kind;
    bool m_keepAspect;
    QString m_text;
    int userInfoInserted = 0;
};

// Adds without the name the document gives, so that names match only where a test says so.
void AddUnnamed(CLxDoc& doc, CLxObj* obj)
{
    doc.AddObject(obj, FALSE);
    // Cleared after adding, since it is AddObject that gives the name. A test that needs a name
    // has to set it after this call.
    obj->m_strName.clear();
}

// The caller owns the result until it is given to a document; tests that keep it off a page wrap
// it in a unique_ptr.
CTextObj* Text(const RECT& rect, const QString& text = QString(), int lock = 0)
{
    auto* obj = new CTextObj(rect);
    // At size 100 a character counts as 50 wide, so a box of 250 by 100 holds five characters on
    // one line. The widths in the matching tests rest on this.
    obj->fontInfo.SetSize(100);
    obj->m_nLock = lock;
    if (!text.isEmpty())
        obj->SetText(text, 0);
    return obj;
}

// What a page is, as far as a style application may change it.
QStringList Dump(CLxDoc& doc)
{
    // The sheet takes the first line and each object one more, in page order, so object i stands
    // at index i + 1. A changed drawing order therefore shows as a difference too.
    QStringList lines;
    const CLayoutSheet* s = doc.GetCurrentSheet();
    lines << QStringLiteral("sheet %1 %2 %3 %4 %5").arg(s->width).arg(s->height).arg(s->orientation).arg(s->format).arg(s->backgroundTheme);
    for (CLxObj* obj : *doc.GetCurrentPageObjList()) {
        QString text;
        obj->GetText(text);
        // Taken as stored, not normalised, so that swapped corners count as a change.
        const RECT r = obj->m_rect;
        lines << QStringLiteral("%1 %2,%3,%4,%5 mark %6 name %7 merge %8 text %9")
                     .arg(obj->QueryInt(LxQuery::ContentKind))
                     .arg(r.left).arg(r.top).arg(r.right).arg(r.bottom)
                     .arg(obj->m_byMark)
                     .arg(obj->m_strName)
                     .arg(obj->m_nTemplateMerge)
                     .arg(text);
    }
    return lines;
}

// Base classes are built before members, so PrinterModelsFirst has run by the time the document
// member is constructed.
class LayoutStyleTest : public ::testing::Test, protected PrinterModelsFirst {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        ASSERT_TRUE(m_dir.isValid());
        CLxPanelList::Instance().DeleteAll();
        // The profile starts anew on an ini file in this test's temporary folder, so a setting one
        // test writes, such as the return address, does not reach the next.
        LxProfile::ResetInstance();
        LxProfile::Instance().SetIniFilePath(m_dir.filePath(QStringLiteral("profile.ini")));
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        Label(doc, 2835, 1417, 1);
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }

    // A label of the size without margins or automatic length.
    static void Label(CLxDoc& d, int width, int height, int orientation)
    {
        // Without margins and with orientation 1 the label rectangle is simply 0, 0, width,
        // height, which lets tests state places as plain numbers. Automatic length is off because
        // it lets places grow.
        CLayoutSheet* sheet = d.GetCurrentSheet();
        sheet->orientation = orientation;
        sheet->width = width;
        sheet->height = height;
        sheet->margins = RECT(0, 0, 0, 0);
        sheet->autoLength = 0;
    }
    RECT LabelRect(CLxDoc& d)
    {
        RECT label;
        d.GetSheetRects(nullptr, &label, TRUE);
        return label;
    }
    // A style document held by the style as if loaded.
    CCnDoc* InMemoryStyle(CLayoutStyle& style)
    {
        // The style owns this document, so the returned pointer lives no longer than the style.
        // Skipping LoadTemplate allows objects such as KindObj that are not written to a package.
        style.templateDocument = std::make_unique<CCnDoc>();
        CCnDoc* t = style.templateDocument.get();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(t->InitNewDocument(FALSE));
        Label(*t, 2835, 1417, 1);
        // Places are mapped from this rectangle to the page's label, so it has to be filled by
        // hand here. Both labels have the same size, hence a place at 0, 0, 400, 400 stays where
        // it is.
        t->GetSheetRects(nullptr, &style.templateLabelRect, TRUE);
        return t;
    }
    QByteArray LabelXml(CLxDoc& d, const QString& name)
    {
        // Comparing the saved form also catches changes that Dump does not list. Each call needs
        // its own file name if both packages are to be kept.
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(d.SaveLbx(path, FALSE));
        return LxZipArchive::ReadMember(path, QStringLiteral("label.xml"), 1 << 24).value_or(QByteArray());
    }
    void ExpectOneStyleStep(CLxDoc& d, int stepsBefore)
    {
        // The whole application must be a single step whose first record is the sheet's. A failed
        // ASSERT in here ends only this helper, not the calling test.
        CUndoManager* undo = d.GetCurrentUndoManager();
        ASSERT_EQ(undo->GetStepCount(), stepsBefore + 1);
        CUndoList* step = undo->GetNewestStep();
        EXPECT_EQ(step->tag, CnCmd::SelectLayout);
        ASSERT_FALSE(step->records.empty());
        EXPECT_NE(dynamic_cast<CUndoBufSheet*>(step->records.front().get()), nullptr);
    }

    TestResourceLibrary m_resources;
    QTemporaryDir m_dir;
    // Declared last, so it is built after the resources and the folder and destroyed before them.
    CCnDoc doc;
};

TEST_F(LayoutStyleTest, ArrangeTable)
{
    // One arrangement: the objects share the target in equal cells, and the anchor decides where
    // the group sits when keeping proportions leaves room.
    struct Case {
        const char* what;
        std::vector<RECT> objects;
        RECT target;
        BOOL keepAspect;
        int anchor;
        std::vector<RECT> expected;
    };
    // Rows: 240 high over three objects gives 80 each. With proportions kept, two 20 by 40 objects
    // in a 400 by 100 target scale by 100 / 40 = 2.5 to 50 by 100. Together they take 100 of 400,
    // and the 300 left over goes behind them for anchor 1, before them for anchor 5, and half to
    // each side, 150, for anchor 9.
    const Case cases[] = {
        {"portrait target: rows", {{0, 0, 40, 20}, {5, 5, 45, 25}, {0, 0, 40, 20}}, {0, 0, 80, 240}, FALSE, 1,
         {{0, 0, 80, 80}, {0, 80, 80, 160}, {0, 160, 80, 240}}},
        {"landscape target: columns", {{0, 0, 40, 20}, {0, 0, 40, 20}, {40, 20, 0, 0}}, {0, 0, 240, 80}, FALSE, 1,
         {{0, 0, 80, 80}, {80, 0, 160, 80}, {160, 0, 240, 80}}},
        {"stretched without keep-aspect", {{0, 0, 20, 40}, {0, 0, 20, 40}}, {0, 0, 400, 100}, FALSE, 9,
         {{0, 0, 200, 100}, {200, 0, 400, 100}}},
        {"keep-aspect, anchor 1", {{0, 0, 20, 40}, {0, 0, 20, 40}}, {0, 0, 400, 100}, TRUE, 1,
         {{0, 0, 50, 100}, {50, 0, 100, 100}}},
        {"keep-aspect, anchor 5", {{0, 0, 20, 40}, {0, 0, 20, 40}}, {0, 0, 400, 100}, TRUE, 5,
         {{300, 0, 350, 100}, {350, 0, 400, 100}}},
        {"keep-aspect, anchor 9", {{0, 0, 20, 40}, {0, 0, 20, 40}}, {0, 0, 400, 100}, TRUE, 9,
         {{150, 0, 200, 100}, {200, 0, 250, 100}}},
    };
    for (const Case& c : cases) {
        // This vector frees the objects; the list merely points at them.
        std::vector<std::unique_ptr<CLxObj>> owned;
        CLxObjList list;
        for (const RECT& r : c.objects) {
            owned.push_back(std::make_unique<CLxObj>(r));
            list.AddTail(owned.back().get());
        }
        CLxObj reference;
        // The anchor is read from the reference object, which is not itself arranged.
        reference.m_byAnchor = BYTE(c.anchor);
        std::map<CLxObj*, RECT> result;
        // A leftover entry would make the map one larger than expected, so the size check below
        // proves that the map was cleared.
        result[&reference] = RECT();  // emptied first
        ArrangeObjectsInRect(&list, &c.target, result, c.keepAspect, &reference);
        ASSERT_EQ(result.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < owned.size(); ++i)
            EXPECT_EQ(result[owned[i].get()], c.expected[i]) << c.what << " object " << i;
        // The objects themselves stay where they were.
        EXPECT_EQ(owned[0]->m_rect, c.objects[0]) << c.what;
    }
}

TEST_F(LayoutStyleTest, ReadingOrderIsStable)
{
    // Top decides first, then left: c at top 5 leads, then d with left -5. b is a with its corners
    // swapped, so the two tie once normalised and keep the order in which they were inserted.
    CLxObj a(RECT(0, 10, 5, 20)), b(RECT(5, 20, 0, 10)), c(RECT(50, 5, 60, 8)), d(RECT(-5, 10, 0, 20));
    CLxObjList list;
    for (CLxObj* obj : {&a, &b, &c, &d})
        InsertObjectSorted(&list, obj);
    EXPECT_EQ(std::vector<CLxObj*>(list.begin(), list.end()), (std::vector<CLxObj*>{&c, &d, &a, &b}));

    // Collecting by kind keeps that order and leaves placeholders out unless asked.
    KindObj i1(85, RECT(0, 50, 10, 60)), i2(85, RECT(0, 0, 10, 10)), t1(229, RECT(0, 0, 1, 1));
    CLxObjList source, out;
    for (CLxObj* obj : {static_cast<CLxObj*>(&i1), static_cast<CLxObj*>(&t1), static_cast<CLxObj*>(&i2)})
        source.AddTail(obj);
    out.AddTail(&a);
    // The object already in the output list must go, otherwise a would still stand among the
    // results. Only kind 85 counts here, and i2 at top 0 comes before i1 at top 50.
    EXPECT_EQ(CollectObjectsOfKind(&source, &out, &i1, FALSE), 2);
    EXPECT_EQ(std::vector<CLxObj*>(out.begin(), out.end()), (std::vector<CLxObj*>{&i2, &i1}));
    // Without a sample object the kind is not compared, so the text of kind 229 is collected too.
    EXPECT_EQ(CollectObjectsOfKind(&source, &out, nullptr, FALSE), 3);
}

TEST_F(LayoutStyleTest, FindMatchesTable)
{
    CLayoutStyle style;
    style.document = &doc;
    // Capacity: characters (half the size each) per line times lines.
    std::unique_ptr<CTextObj> fiveChars(Text(RECT(0, 0, 250, 100)));
    // Characters per line times lines: 250 / 50 = 5 on a single line.
    int cap[2];
    fiveChars->GetCharCapacity(cap);
    ASSERT_EQ(cap[0] * cap[1], 5);

    // One style text looked up among the same four page texts. An expected kind of 0 means that
    // nothing was found, and the matches then stay empty.
    struct Case {
        const char* what;
        RECT styleRect;
        int styleLock, styleId;
        const char* styleName;
        BOOL last;
        int expectedKind;
        std::vector<int> expectedMatches;  // indices into the page objects
    };
    // Page objects in reading order: 0 five characters, 1 preset 1, 2 named "Addr", 3 merge-less
    // ten characters.
    const Case cases[] = {
        {"locked", {0, 0, 1000, 100}, LxLock::User, 0, "", TRUE, 0, {}},
        {"created in the program counts as locked", {0, 0, 1000, 100}, LxLock::Created, 0, "", TRUE, 0, {}},
        {"preset id alone", {0, 0, 50, 100}, 0, 1, "", FALSE, 229, {1}},
        {"name alone", {0, 0, 50, 100}, 0, 0, "Addr", FALSE, 229, {2}},
        {"three of five: half rounded up", {0, 0, 150, 100}, 0, 0, "", FALSE, 229, {0}},
        {"two of five is too small", {0, 0, 100, 100}, 0, 0, "", FALSE, 0, {}},
        {"the last takes the rest", {0, 0, 50, 100}, 0, 0, "", TRUE, 229, {0, 1, 2, 3}},
    };
    std::vector<std::unique_ptr<CTextObj>> page;
    page.emplace_back(Text(RECT(0, 0, 250, 100)));
    page.emplace_back(Text(RECT(0, 200, 2500, 300)));
    page.back()->m_nID = 1;
    page.emplace_back(Text(RECT(0, 400, 2500, 500)));
    page.back()->m_strName = QStringLiteral("Addr");
    page.emplace_back(Text(RECT(0, 600, 500, 700)));
    CLxObjList pageList;
    for (auto& obj : page)
        pageList.AddTail(obj.get());
    for (const Case& c : cases) {
        std::unique_ptr<CTextObj> s(Text(c.styleRect, QString(), c.styleLock));
        s->m_nID = WORD(c.styleId);
        s->m_strName = QString::fromLatin1(c.styleName);
        CLxObjList matches;
        EXPECT_EQ(style.FindMatches(s.get(), c.last, pageList, matches), c.expectedKind) << c.what;
        std::vector<CLxObj*> expected;
        for (int i : c.expectedMatches)
            expected.push_back(page[size_t(i)].get());
        EXPECT_EQ(std::vector<CLxObj*>(matches.begin(), matches.end()), expected) << c.what;
    }

    // Objects already taken are passed over; image-like objects match any image-like one.
    style.usedObjects.AddTail(page[0].get());
    // With object 0 taken, five characters are still half of the ten that object 3 holds, so that
    // one matches. Objects 1 and 2 are 2500 wide, hold 50 and would need 25.
    std::unique_ptr<CTextObj> s(Text(RECT(0, 0, 250, 100)));
    CLxObjList matches;
    EXPECT_EQ(style.FindMatches(s.get(), FALSE, pageList, matches), 229);
    EXPECT_EQ(matches.GetHead(), page[3].get());
    KindObj image(85, RECT(0, 0, 10, 10)), picture(85, RECT(0, 0, 10, 10));
    CLxObjList images;
    images.AddTail(&picture);
    EXPECT_EQ(style.FindMatches(&image, TRUE, images, matches), 85);
}

TEST_F(LayoutStyleTest, PlacesGrowOnAutomaticLengthLabels)
{
    CLayoutStyle style;
    style.document = &doc;
    // Target and template label differ by a factor of two, so a plain mapping doubles each
    // coordinate.
    style.templateLabelRect = RECT(0, 0, 1000, 500);
    style.targetArea = RECT(0, 0, 2000, 1000);
    // The first rectangle has its corners swapped: normalised it is 500, 0, 1000, 500 and touches
    // the top, right and bottom edges of the template label. The second touches none.
    CLxObj edge(RECT(1000, 500, 500, 0)), inner(RECT(100, 100, 400, 300)), wide(RECT(0, 0, 1800, 200)),
        tall(RECT(0, 0, 100, 1600));
    CLxObjList matches;
    matches.AddTail(&wide);
    matches.AddTail(&tall);
    // Mapped proportionally, normalised first.
    EXPECT_EQ(style.GetTargetRect(&edge, &matches), RECT(1000, 0, 2000, 1000));
    doc.GetCurrentSheet()->autoLength = 1;
    RECT plain;
    doc.GetSheetRects(nullptr, &plain, FALSE);
    // Growth is measured from the mapped place, which starts at 1000, 0. The widest match gives
    // 1000 + 1800 = 2800, which fits; the tallest would reach 1600 and is cut at the label's 1417.
    ASSERT_EQ(plain, RECT(0, 0, 2835, 1417));
    // At the right and bottom edges the place grows to the matches' extent, within the label.
    EXPECT_EQ(style.GetTargetRect(&edge, &matches), RECT(1000, 0, 2800, 1417));
    // Without matches there is no extent to grow to, so the mapped place stays as it is.
    EXPECT_EQ(style.GetTargetRect(&edge, nullptr), RECT(1000, 0, 2000, 1000));
    EXPECT_EQ(style.GetTargetRect(&inner, &matches), RECT(200, 200, 800, 600));
}

TEST_F(LayoutStyleTest, RemapUserFields)
{
    CCnDoc styleDoc;
    // The index in a merge value counts within its own document's list. B is 1 in the style but 0
    // on the page, while A is missing on the page and gets appended as 1.
    styleDoc.m_listUseDefFields = {QStringLiteral("A"), QStringLiteral("B")};
    doc.m_listUseDefFields = {QStringLiteral("B")};
    using namespace LxTemplateMerge;
    // One value for each outcome: index 1 becomes 0, index 0 becomes 1 after A is appended, index
    // 5 lies beyond the two fields and falls back to 0, and a preset value is no user field and
    // stays.
    const int present = Make(UserInfo, UserDef, 1), appended = Make(AddressBook, UserDef, 0),
              outOfRange = Make(LabelList, UserDef, 5), otherType = Make(Database, Preset, 7);
    std::vector<CLxObj*> objects;
    for (int value : {present, appended, outOfRange, otherType}) {
        auto* obj = new CRectObj(RECT(0, 0, 100, 100));
        obj->m_nTemplateMerge = value;
        doc.AddObject(obj, FALSE);
        objects.push_back(obj);
    }
    // Opened after the objects are added, so that the step holds nothing but the remapping: three
    // records, as the fourth object does not change.
    doc.BeginUndoStep(CnCmd::SelectLayout);
    RemapUserFields(&styleDoc, &doc);
    EXPECT_EQ(doc.m_listUseDefFields, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(objects[0]->m_nTemplateMerge, Make(UserInfo, UserDef, 0));
    EXPECT_EQ(objects[1]->m_nTemplateMerge, Make(AddressBook, UserDef, 1));
    EXPECT_EQ(objects[2]->m_nTemplateMerge, Make(LabelList, UserDef, 0));
    EXPECT_EQ(objects[3]->m_nTemplateMerge, otherType);
    // Each changed object is in the step, so that undo takes the indices back.
    EXPECT_EQ(doc.GetCurrentUndoManager()->GetNewestStep()->records.size(), 3u);
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetCurrentPageObjList()->GetAt(0)->m_nTemplateMerge, present);
}

// A style of a frame, a text and a plain shape saved as a package; the page holds the user's
// text and a leftover of an earlier style.
TEST_F(LayoutStyleTest, PackageStyleMovesUserTextAndUndoesInOneStep)
{
    CCnDoc styleDoc;
    ASSERT_TRUE(styleDoc.InitNewDocument(FALSE));
    // Twice the page's label in both directions, so each place has to be halved: the shape at
    // 4000, 2000 belongs at 2000, 1000.
    Label(styleDoc, 2835 * 2, 1417 * 2, 1);
    auto* frame = new CFrameObj(RECT(0, 0, 5670, 2834));
    frame->m_nLock = 0;
    styleDoc.AddObject(frame, FALSE);
    auto* styleText = Text(RECT(200, 200, 4000, 1000), QStringLiteral("Dear"));
    styleDoc.AddObject(styleText, FALSE);
    // Must be clear when the package is saved, as a locked style text would not take up the user's
    // text.
    styleText->m_nLock = 0;
    auto* shape = new CRectObj(RECT(4000, 2000, 5000, 2600));
    shape->m_nLock = 0;
    styleDoc.AddObject(shape, FALSE);
    const QString stylePath = m_dir.filePath(QStringLiteral("Greeting.lbx"));
    ASSERT_TRUE(styleDoc.SaveLbx(stylePath, FALSE));

    auto* user = Text(RECT(100, 100, 1500, 400), QStringLiteral("Ann"));
    doc.AddObject(user, FALSE);
    auto* leftover = new CRectObj(RECT(10, 10, 20, 20));
    // Mark 1 stands for content an earlier style brought, which the next application removes.
    leftover->m_byMark = 1;
    doc.AddObject(leftover, FALSE);
    doc.SetTitle(QStringLiteral("Mine"));
    // Both snapshots are taken before Apply, with the title already set, and serve as the
    // reference for the undo at the end.
    const QByteArray before = LabelXml(doc, QStringLiteral("before.lbx"));
    const QStringList dumpBefore = Dump(doc);

    CLayoutStyle style;
    ASSERT_TRUE(style.LoadTemplate(stylePath));
    // The template's merge link is the address book's, never opened.
    ASSERT_NE(style.GetTemplateDocument()->GetAddressBookMerge(), nullptr);
    EXPECT_FALSE(style.GetTemplateDocument()->GetAddressBookMerge()->HasDatabaseDocument());
    ASSERT_TRUE(style.Apply(&doc, stylePath, FALSE));
    // Starting from 0 is right because objects added with FALSE leave no undo step behind.
    ExpectOneStyleStep(doc, 0);

    // The leftover went; the style's objects came in drawing order, mapped to the half-size
    // label; the style's text took the user's characters in the user's place.
    CLxObjList* page = doc.GetCurrentPageObjList();
    // The page had two objects: the leftover goes, the frame and the shape come, and the two texts
    // become one, which makes three.
    ASSERT_EQ(page->GetCount(), 3);
    EXPECT_NE(dynamic_cast<CFrameObj*>(page->GetAt(0)), nullptr);
    EXPECT_EQ(page->GetAt(0)->m_byMark, 1);
    auto* moved = dynamic_cast<CTextObj*>(page->GetAt(1));
    ASSERT_NE(moved, nullptr);
    // Unmarked because it now carries the user's words; with a mark, the next style would throw
    // them away.
    EXPECT_EQ(moved->m_byMark, 0);
    QString text;
    moved->GetText(text);
    EXPECT_EQ(text, QStringLiteral("Dear Ann"));
    EXPECT_NE(dynamic_cast<CRectObj*>(page->GetAt(2)), nullptr);
    EXPECT_EQ(page->GetAt(2)->m_byMark, 1);
    // Everything placed lies on the page's label.
    const RECT label = LabelRect(doc);
    for (CLxObj* obj : *page) {
        RECT inside;
        // An object lies within the label exactly when intersecting the two gives back the
        // object's own rectangle.
        inside.IntersectRect(obj->m_rect.Normalized(), label);
        EXPECT_EQ(inside, obj->m_rect.Normalized());
    }
    // The sheet and title stay without applySheet.
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("Mine"));
    EXPECT_EQ(doc.GetCurrentSheet()->width, 2835);

    doc.OnEditUndo();
    EXPECT_EQ(Dump(doc), dumpBefore);
    EXPECT_EQ(LabelXml(doc, QStringLiteral("after.lbx")), before);
}

TEST_F(LayoutStyleTest, AutomaticContentIsReplacedByMarkedClones)
{
    CLayoutStyle style;
    CCnDoc* t = InMemoryStyle(style);
    for (int kind : {65, 85, 197, 71, 0}) {
        // Worked out in integers from left to right, so kind 65 starts at 650 and kind 197 at
        // 1970, inside the label of 2835.
        auto* obj = new KindObj(kind, RECT(100 * kind / 10, 0, 100 * kind / 10 + 100, 100));
        AddUnnamed(*t, obj);
    }
    for (int i = 0; i < 3; ++i) {
        // Marked images do not count as the user's own. Were they matched, the style's image place
        // would take one of them instead of bringing its clone.
        auto* earlier = new KindObj(85, RECT(0, 0, 50, 50));
        earlier->m_byMark = 1;
        AddUnnamed(doc, earlier);
    }
    // The template is already in memory, so no file of this name is needed; the name only supplies
    // the title.
    ASSERT_TRUE(style.Apply(&doc, QStringLiteral("x.lbx"), TRUE));
    const QStringList dump = Dump(doc);
    ASSERT_EQ(dump.size(), 6);
    const char* kinds[] = {"65", "85", "197", "71", "0"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(dump[i + 1].startsWith(QString::fromLatin1(kinds[i]) + QLatin1Char(' '))) << dump[i + 1].toStdString();
        EXPECT_TRUE(dump[i + 1].contains(QStringLiteral("mark 1"))) << dump[i + 1].toStdString();
    }
    // With the sheet applied the title is the style's name.
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("x"));
}

TEST_F(LayoutStyleTest, ImagesTablesBarcodesAndFramesTakeTheUsersObjects)
{
    CLayoutStyle style;
    CCnDoc* t = InMemoryStyle(style);
    // Two image places (the last keeps proportions), a table, a barcode and a frame.
    auto* firstImage = new KindObj(85, RECT(0, 0, 400, 400));
    auto* table = new KindObj(65, RECT(500, 0, 900, 400));
    auto* barcode = new KindObj(197, RECT(1000, 0, 1400, 400));
    auto* frame = new KindObj(71, RECT(0, 0, 2835, 1417));
    // Place for the images left over: 1200 by 600 gives two cells of 600. An image of 100 by 200
    // scales by 600 / 200 = 3 to 300 by 600, so the pair fills 1500 to 2100 from the left.
    auto* lastImage = new KindObj(85, RECT(1500, 0, 2700, 600), true);
    lastImage->m_byAnchor = LxAnchor::TopLeft;
    // The order of adding is the drawing order, which makes the second image the last image place.
    for (CLxObj* obj : {static_cast<CLxObj*>(firstImage), static_cast<CLxObj*>(table), static_cast<CLxObj*>(barcode),
                        static_cast<CLxObj*>(frame), static_cast<CLxObj*>(lastImage)})
        AddUnnamed(*t, obj);

    std::vector<KindObj*> images;
    for (int i = 0; i < 3; ++i) {
        // All share one top edge and step to the right, so their reading order is their index.
        images.push_back(new KindObj(85, RECT(i * 100, 1000, i * 100 + 100, 1200)));
        AddUnnamed(doc, images.back());
    }
    images[0]->m_nID = 1;  // a preset image is left to the last image place
    // The user's objects start as tiny boxes away from the style's places, so a box left unmoved
    // cannot pass for a placed one.
    auto* userTable = new KindObj(65, RECT(0, 500, 10, 510));
    auto* userBarcode = new KindObj(197, RECT(0, 600, 10, 610));
    userBarcode->m_text = QStringLiteral("4901234");
    auto* userFrame = new KindObj(71, RECT(0, 700, 10, 710));
    for (CLxObj* obj : {static_cast<CLxObj*>(userTable), static_cast<CLxObj*>(userBarcode), static_cast<CLxObj*>(userFrame)})
        AddUnnamed(doc, obj);
    const QStringList before = Dump(doc);

    ASSERT_TRUE(style.Apply(&doc, QStringLiteral("s.lbx"), TRUE));
    ExpectOneStyleStep(doc, 0);
    CLxObjList* page = doc.GetCurrentPageObjList();
    // The first image place took the first image without a preset id, moved to the back.
    EXPECT_EQ(page->GetHead(), images[1]);
    EXPECT_EQ(images[1]->m_rect, RECT(0, 0, 400, 400));
    // The last one took the other two, side by side in proportion, moved to the front.
    EXPECT_EQ(page->GetAt(page->GetCount() - 2), images[0]);
    EXPECT_EQ(page->GetTail(), images[2]);
    EXPECT_EQ(images[0]->m_rect, RECT(1500, 0, 1800, 600));
    EXPECT_EQ(images[2]->m_rect, RECT(1800, 0, 2100, 600));
    // The table kept its content in the style's place; the barcode's value went to a clone;
    // the frame was replaced by the style's.
    EXPECT_EQ(userTable->m_rect, RECT(500, 0, 900, 400));
    // Find gives -1 for an object that is not in the list; just the address is compared here.
    EXPECT_EQ(page->Find(userBarcode), -1);
    EXPECT_EQ(page->Find(userFrame), -1);
    int barcodes = 0, frames = 0;
    for (CLxObj* obj : *page) {
        auto* k = dynamic_cast<KindObj*>(obj);
        if (k && k->m_kind == 197 && k != userBarcode) {
            ++barcodes;
            // Clone does not carry the text over, so the value must have been set on the clone
            // from the user's barcode. It stays unmarked for that reason.
            EXPECT_EQ(k->m_text, QStringLiteral("4901234"));
            EXPECT_EQ(k->m_byMark, 0);
        }
        if (k && k->m_kind == 71)
            ++frames;
    }
    EXPECT_EQ(barcodes, 1);
    EXPECT_EQ(frames, 1);

    doc.OnEditUndo();
    EXPECT_EQ(Dump(doc), before);
}

TEST_F(LayoutStyleTest, LockedAndUserInformationObjectsComeAsMarkedClones)
{
    CLayoutStyle style;
    CCnDoc* t = InMemoryStyle(style);
    auto* locked = new KindObj(85, RECT(0, 0, 100, 100));
    // Kind and size would fit the user's image below; the lock alone keeps the two apart.
    locked->m_nLock = LxLock::User;
    AddUnnamed(*t, locked);
    auto* info = new KindObj(0, RECT(200, 0, 300, 100));
    AddUnnamed(*t, info);
    // Set after adding, as AddUnnamed clears the name. This name is what makes the style treat the
    // object as user information.
    info->m_strName = QStringLiteral("[@ins_1]");
    auto* userImage = new KindObj(85, RECT(0, 500, 100, 600));
    AddUnnamed(doc, userImage);

    ASSERT_TRUE(style.Apply(&doc, QStringLiteral("s.lbx"), FALSE));
    CLxObjList* page = doc.GetCurrentPageObjList();
    ASSERT_EQ(page->GetCount(), 3);
    // The user's image stays as it was; the locked style image is a marked clone in front.
    EXPECT_EQ(page->GetAt(1), userImage);
    EXPECT_EQ(userImage->m_rect, RECT(0, 500, 100, 600));
    auto* clone = dynamic_cast<KindObj*>(page->GetAt(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_byMark, 1);
    auto* infoClone = dynamic_cast<KindObj*>(page->GetTail());
    ASSERT_NE(infoClone, nullptr);
    EXPECT_EQ(infoClone->m_strName, QStringLiteral("[@ins_1]"));
    EXPECT_EQ(infoClone->m_byMark, 1);
    // The count starts at 0 on a clone, so this one call was made on the clone itself, not on the
    // template's object.
    EXPECT_EQ(infoClone->userInfoInserted, 1);
}

// A text field of the user information comes as a clone showing the stored return address,
// still marked as automatic content.
TEST_F(LayoutStyleTest, UserInformationTextCloneShowsTheReturnAddress)
{
    // Has to be stored before Apply, which reads it while the clone is made.
    LxProfile::Instance().WriteProfileString(QStringLiteral("Settings\\ReturnAddress"), QStringLiteral("TextData"),
                                             QStringLiteral("Quenral Ltd"));
    CLayoutStyle style;
    CCnDoc* t = InMemoryStyle(style);
    auto* info = Text(RECT(200, 0, 1500, 300), QStringLiteral("Sender"));
    AddUnnamed(*t, info);
    // Capitals here and small letters in the test above: both spellings are recognised.
    info->m_strName = QStringLiteral("[@INS_1]");

    ASSERT_TRUE(style.Apply(&doc, QStringLiteral("s.lbx"), FALSE));
    auto* clone = dynamic_cast<CTextObj*>(doc.GetCurrentPageObjList()->GetTail());
    ASSERT_NE(clone, nullptr);
    QString text;
    clone->GetText(text);
    EXPECT_EQ(text, QStringLiteral("Quenral Ltd"));
    // Although its text was replaced, the clone stays marked, since the words come from the
    // settings and not from the page.
    EXPECT_EQ(clone->m_byMark, 1);
}

TEST_F(LayoutStyleTest, OrientationComesWithoutTheSheet)
{
    CLayoutStyle style;
    CCnDoc* t = InMemoryStyle(style);
    // Orientation and width both differ from the page's, so the checks can tell that the first is
    // taken over and the second is not.
    t->GetCurrentSheet()->orientation = 0;
    t->GetCurrentSheet()->width = 1000;
    doc.SetTitle(QStringLiteral("Mine"));
    ASSERT_TRUE(style.Apply(&doc, QStringLiteral("s.lbx"), FALSE));
    EXPECT_EQ(doc.GetCurrentSheet()->orientation, 0);
    EXPECT_EQ(doc.GetCurrentSheet()->width, 2835);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("Mine"));
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetCurrentSheet()->orientation, 1);
}

// The document's own application reaches the style through the shell; a file that does not
// load leaves the page untouched.
TEST_F(LayoutStyleTest, DocumentAppliesThroughTheShell)
{
    struct Shell : LxDocShell {
        std::unique_ptr<LxLayoutStyleApplier> CreateLayoutStyle() override { return std::make_unique<CLayoutStyle>(); }
    } shell;
    // The previous shell is kept and installed again at the end, because this one is a local
    // object that ends with the test.
    LxDocShell* previous = LxDocShell::Install(&shell);
    auto* user = Text(RECT(100, 100, 1500, 400), QStringLiteral("Ann"));
    doc.AddObject(user, FALSE);
    const QString broken = m_dir.filePath(QStringLiteral("broken.lbx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a layout");
    // Closing writes out the buffer, so the loader finds the bytes on disk.
    file.close();
    const QStringList before = Dump(doc);
    // Catches the message by its id, so the failed load can be checked by what the user would be
    // told.
    MessageRecorder messages;
    EXPECT_FALSE(doc.ApplyLayoutStyle(broken, 1));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToOpen});
    EXPECT_EQ(Dump(doc), before);
    // The failed load must not leave an empty step that the user could undo.
    EXPECT_EQ(doc.GetCurrentUndoManager()->GetStepCount(), 0);

    CCnDoc styleDoc;
    ASSERT_TRUE(styleDoc.InitNewDocument(FALSE));
    auto* styleText = Text(RECT(200, 200, 2000, 600), QStringLiteral("Dear"));
    styleDoc.AddObject(styleText, FALSE);
    styleText->m_nLock = 0;
    const QString path = m_dir.filePath(QStringLiteral("Letter.lbx"));
    ASSERT_TRUE(styleDoc.SaveLbx(path, FALSE));
    // Cleared first, so that the flag found afterwards can only come from applying the style.
    doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(doc.ApplyLayoutStyle(path, 1));
    ExpectOneStyleStep(doc, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("Letter"));
    // One object, not two: the style's text was merged with the user's instead of being added
    // beside it.
    ASSERT_EQ(doc.GetCurrentPageObjList()->GetCount(), 1);
    QString text;
    doc.GetCurrentPageObjList()->GetHead()->GetText(text);
    EXPECT_EQ(text, QStringLiteral("Dear Ann"));
    LxDocShell::Install(previous);
}

}  // namespace
