/*
 * Drives a text object through hit testing, picture extraction, run-wise style changes, state
 * queries and merge records, checking the outcome in its runs, fields and return codes. The tests
 * build their objects through the fixture's Make, which sets the font before the text, and then
 * write selection, editing, lock or merge state straight into the fields. Those writes must come
 * before the call under test, since the methods read them at that moment. Style values travel in a
 * status object together with a group and a selector, and are read back from the object or from
 * the runs the selection splits off.
 */
#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "text/TextTestSupport.h"

#include "graphics/BitmapObj.h"
#include "layout/LxObjList.h"
#include "layout/LxView.h"
#include "layout/RecordingMergeLink.h"
#include "text/FontStatus.h"
#include "text/TextStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Changes only the static type of the pointer, so that a font or text status can go through the
// panel parameter of LoadStyleFromPanel. The result must not be used as a real panel.
CLxPanel* AsValue(CObject* status)
{
    return reinterpret_cast<CLxPanel*>(status);
}

class TextStyleMergeTest : public ObjectTest {
protected:
    // An empty string skips SetText altogether, so tests that pass QString() start with an object
    // no text was ever put into. The test owns the result, even when it also puts the raw pointer
    // into a list.
    std::unique_ptr<CTextObj> Make(const QString& s, const RECT& frame = RECT(1000, 1000, 3000, 1400))
    {
        auto t = std::make_unique<CTextObj>(frame);
        // A plain assignment sets only the current font, so it has to be in place before SetText
        // makes the first runs.
        t->fontInfo = TestFont(u"Liberation Sans");
        t->SetTextMode(1);
        t->layoutPending = 0;
        if (!s.isEmpty())
            t->SetText(s, 0);
        return t;
    }
};

}  // namespace

TEST_F(TextStyleMergeTest, HitCodesAndHandles)
{
    CLxView view;
    // With a tolerance of 40 the top-left corner at 1000 moves out to a handle point at 960, and
    // 40 to each side of it gives the 920 to 1000 square expected below.
    view.m_nToleranceX = view.m_nToleranceY = 40;
    auto t = Make(QStringLiteral("Hello world"));
    ASSERT_EQ(t->m_rect, RECT(1000, 1000, 3000, 1400));
    // The handle rectangle stands around the handle point of the frame grown by the handle size.
    EXPECT_EQ(t->GetHandleRect(1, &view, 1), RECT(920, 920, 1000, 1000));
    // Without a view there is no tolerance to build a handle from, and the whole frame comes back.
    EXPECT_EQ(t->GetHandleRect(1, nullptr, 1), t->m_rect);

    t->selStart = 0;
    t->selEnd = t->length;
    const RECT third = t->runs.front()->GetCharRect(2, 1).Normalized();
    // The middle of the third character lies inside the selected text, so the same point can be
    // tried with and without a selection: 11 and 10.
    const POINT onSelection((third.left + third.right) / 2, (third.top + third.bottom) / 2);
    // The frame top is at 1000 and the handles reach up to 920, so y = 930 still falls in the band
    // around the frame, while y = 700 is well beyond it.
    const struct {
        POINT point;
        int mode;
        bool selected;
        int expected;
    } rows[] = {
        {POINT(1500, 930), 2, false, 9},    // just outside, away from the handles
        {POINT(1500, 700), 2, false, 0},    // far outside
        {POINT(2900, 1300), 2, false, 10},  // inside, no selection there
        {POINT(2900, 1300), 1, false, 0},   // the simple handle mode does not look inside
        {onSelection, 2, true, 11},
        {onSelection, 2, false, 10},
        {POINT(1000, 1200), 2, false, 12},  // the strip where the lines start
        {POINT(960, 960), 2, false, 1},     // the top-left handle
        {POINT(2900, 1300), 0, false, 1},   // other modes: inside the frame
    };
    // All rows share one object, so the selection is written in both cases. One left over from an
    // earlier row would turn an expected 10 into 11.
    for (const auto& row : rows) {
        if (row.selected) {
            t->selStart = 0;
            t->selEnd = t->length;
        } else {
            t->selStart = t->selEnd = 0;
        }
        EXPECT_EQ(t->HitTest(row.point, &view, row.mode), row.expected) << row.point.x << "," << row.point.y << " " << row.mode;
    }
    EXPECT_EQ(t->HitTest(POINT(2900, 1300), nullptr, 2), 0);
    // The user lock turns the 10 that this point gave in mode 2 into 0.
    t->m_nLock = LxLock::User;
    EXPECT_EQ(t->HitTest(POINT(2900, 1300), &view, 2), 0);
    EXPECT_EQ(t->HitTest(POINT(2900, 1300), &view, 1), 0);

    // Inside its frame an empty text answers as usual, but the band just outside, which gave 9 for
    // "Hello world", gives 0 here.
    auto empty = Make(QString());
    EXPECT_EQ(empty->HitTest(POINT(2900, 1300), &view, 2), 10);
    EXPECT_EQ(empty->HitTest(POINT(1500, 930), &view, 2), 0);
}

TEST_F(TextStyleMergeTest, EmbeddedPicturesSplitIntoImageObjects)
{
    auto t = Make(QString());
    // The picture takes up one placeholder character in the text. The test keeps no pointer to it.
    t->InsertChar(CLxString::kObjectChar, new CBitmapObj(RECT(0, 0, 200, 200)), 0xFFFF);
    // The space shows that blanks do not count as visible text: extraction still reports one
    // image.
    t->InsertChar(u' ', nullptr, CLxString::kObjectChar);
    std::vector<CLxObj*> out;
    EXPECT_EQ(t->ExtractEmbeddedImages(out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetRuntimeClass(), RUNTIME_CLASS(CBitmapObj));
    EXPECT_EQ(out[0]->m_pParent, nullptr);
    // The caller has to delete what it receives. The text keeps its own picture, since Ungroup
    // below still produces one after these are gone.
    for (CLxObj* obj : out)
        obj->Delete();
    // The vector must be empty again for the later check that a refused extraction adds nothing.
    out.clear();

    // Ungrouping puts the images after the text in its list.
    CLxObjList list;
    list.AddTail(t.get());
    auto* after = new CBitmapObj(RECT(0, 0, 10, 10));
    list.AddTail(after);
    // The list goes from text, after to text, image, after: the image is inserted directly behind
    // the text and not at the end.
    EXPECT_EQ(t->Ungroup(&list), 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0), t.get());
    EXPECT_EQ(list.GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CBitmapObj));
    EXPECT_NE(list.GetAt(1), after);
    EXPECT_EQ(list.GetAt(2), after);
    // The object is deleted first and its entry removed next, which brings the list back to the
    // two entries counted at the end.
    list.GetAt(1)->Delete();
    list.RemoveAt(1);

    // One visible letter is enough to refuse the split. Extraction then returns -1 instead of a
    // count, and Ungroup returns 0 and leaves the list as it was.
    t->InsertChar(u'a', nullptr, u' ');
    EXPECT_EQ(t->ExtractEmbeddedImages(out), -1);
    EXPECT_TRUE(out.empty());
    // Visible text keeps the object whole.
    EXPECT_EQ(t->Ungroup(&list), 0);
    EXPECT_EQ(list.GetCount(), 2);
    after->Delete();
}

// The call sets a direction and does not toggle: LEFT with TRUE becomes RIGHT, but RIGHT with TRUE
// stays RIGHT. Centred text and vertical text keep their alignment.
TEST_F(TextStyleMergeTest, RightToLeftTurnsOnlyLeftAndRightOfHorizontalText)
{
    const struct {
        int vertical, alignment;
        BOOL rtl;
        int expected;
    } rows[] = {
        {0, CTextObj::LEFT, TRUE, CTextObj::RIGHT},   {0, CTextObj::RIGHT, FALSE, CTextObj::LEFT},
        {0, CTextObj::CENTER, TRUE, CTextObj::CENTER}, {0, CTextObj::RIGHT, TRUE, CTextObj::RIGHT},
        {1, CTextObj::LEFT, TRUE, CTextObj::LEFT},
    };
    for (const auto& row : rows) {
        auto t = Make(QStringLiteral("abc"));
        t->vertical = row.vertical;
        t->horizontalAlignment = row.alignment;
        t->SetRightToLeft(row.rtl);
        EXPECT_EQ(t->horizontalAlignment, row.expected) << row.alignment << " " << row.rtl;
    }
}

TEST_F(TextStyleMergeTest, FontStatusSelectorsReachTheSelectedRunOnly)
{
    using Check = std::function<bool(const CLxFontInfo&)>;
    // Every field the selectors can name is filled once, and each row then picks one of them by
    // its selector bit.
    CFontStatus status;
    status.faceName = QStringLiteral("DejaVu Serif");
    status.size = 300;
    status.styleIndex = LxFontFlag::Bold;
    status.effect = LxFontEffect::Shadow;
    status.strikeOut = 1;
    status.underline = 1;
    status.textColor = 0x0000FF;
    const struct {
        int selector;
        Check changed;
    } rows[] = {
        {1, [](const CLxFontInfo& f) { return f.FaceName() == QStringLiteral("DejaVu Serif"); }},
        {2, [](const CLxFontInfo& f) { return f.size == 300 && f.logFont.lfHeight == -300; }},
        {4, [](const CLxFontInfo& f) { return f.logFont.lfWeight >= 600; }},
        {8, [](const CLxFontInfo& f) { return f.effect == LxFontEffect::Shadow; }},
        {0x10, [](const CLxFontInfo& f) { return f.strikeout == 1; }},
        {0x20, [](const CLxFontInfo& f) { return f.underline == 1; }},
        {0x40, [](const CLxFontInfo& f) { return f.textColor == 0x0000FF; }},
    };
    for (const auto& row : rows) {
        auto t = Make(QStringLiteral("abcde"));
        // A copy, because the run it comes from is split by the call below.
        const CLxFontInfo before = t->runs.front()->fontInfo;
        t->editing = 1;
        t->selStart = 1;
        t->selEnd = 3;
        t->ApplyStyleToRange(kFontStyleGroup, row.selector, &status);
        // The selection runs from 1 up to but not including 3, so "abcde" becomes "a", "bc" and
        // "de". The assertion is fatal because runs 1 and 2 are indexed next.
        ASSERT_EQ(RunTexts(*t), (QStringList{"a", "bc", "de"})) << row.selector;
        EXPECT_TRUE(row.changed(t->runs[1]->fontInfo)) << row.selector;
        EXPECT_FALSE(row.changed(t->runs[0]->fontInfo)) << row.selector;
        EXPECT_EQ(t->runs[2]->fontInfo, before) << row.selector;
    }

    // Nothing happens to an empty text, nor to an empty selection while editing.
    auto t = Make(QStringLiteral("abc"));
    t->editing = 1;
    t->selStart = t->selEnd = 1;
    t->ApplyStyleToRange(kFontStyleGroup, 2, &status);
    EXPECT_EQ(t->runs.size(), 1u);
    EXPECT_EQ(t->runs.front()->fontInfo.size, 200);
}

TEST_F(TextStyleMergeTest, TheCurrentFontKeepsTheFaceOfCjkRunsInAMultiByteFace)
{
    auto t = Make(QString());
    t->multiByteFont = TestFont(u"IPAGothic");
    t->multiByteFont.logFont.lfCharSet = SHIFTJIS_CHARSET;
    // One Latin and one Japanese character are typed in one go, and the second gets a run of its
    // own in the multi-byte font.
    t->InsertTypedText(QStringLiteral("a\u3042"));
    ASSERT_EQ(t->runs.size(), 2u);
    // Assigning fontInfo leaves the runs alone. Selector 0 with no status then applies this
    // current font to them: the Japanese run takes the new size of 360 but keeps its face.
    t->fontInfo = TestFont(u"DejaVu Sans", 360);
    t->ApplyStyleToRange(kFontStyleGroup, 0, nullptr);
    EXPECT_EQ(t->runs[0]->fontInfo.FaceName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(t->runs[1]->fontInfo.FaceName(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(t->runs[1]->fontInfo.size, 360);
}

// The current size becomes 150 in each row, while orgPoint depends on the selection. With only "b"
// selected during editing the larger value wins: 400 against 150 stays 400, and 100 against 150
// becomes 150.
TEST_F(TextStyleMergeTest, SizeFromAStyleSetsOrRaisesTheDesignSize)
{
    CFontStatus status;
    status.size = 150;
    const struct {
        int editing, selStart, selEnd, orgBefore, expected;
    } rows[] = {
        {0, 0, 0, 400, 150},  // not editing: the new size
        {1, 0, 3, 400, 150},  // the whole text selected: the new size
        {1, 1, 2, 400, 400},  // part of it while editing: raised only
        {1, 1, 2, 100, 150},
    };
    for (const auto& row : rows) {
        auto t = Make(QStringLiteral("abc"));
        t->editing = row.editing;
        t->selStart = row.selStart;
        t->selEnd = row.selEnd;
        t->orgPoint = row.orgBefore;
        EXPECT_EQ(t->LoadStyleFromPanel(kFontStyleGroup, 2, AsValue(&status)), 1);
        EXPECT_EQ(t->fontInfo.size, 150);
        EXPECT_EQ(t->orgPoint, row.expected) << row.editing << " " << row.selStart << " " << row.orgBefore;
    }
    // Paragraph values by selector; no value changes nothing.
    auto t = Make(QStringLiteral("abc"));
    // One value field serves all paragraph selectors, and the selector decides whether it is read
    // as character spacing (8), horizontal (0x10) or vertical alignment (0x20). It is therefore
    // rewritten before each call.
    CTextStatus paragraph;
    paragraph.value = 20;
    t->LoadStyleFromPanel(0x200, 8, AsValue(&paragraph));
    EXPECT_EQ(t->charSpace, 20);
    EXPECT_EQ(t->runs.front()->charSpace, 20);
    paragraph.value = CTextObj::CENTER;
    t->LoadStyleFromPanel(0x200, 0x10, AsValue(&paragraph));
    EXPECT_EQ(t->horizontalAlignment, CTextObj::CENTER);
    paragraph.value = 2;
    t->LoadStyleFromPanel(0x200, 0x20, AsValue(&paragraph));
    EXPECT_EQ(t->verticalAlignment, 2);
    // A null value is still answered with 1, so the return code does not tell whether anything
    // changed. The spacing of 20 checked next does.
    EXPECT_EQ(t->LoadStyleFromPanel(0x200, 8, nullptr), 1);
    EXPECT_EQ(t->charSpace, 20);
}

TEST_F(TextStyleMergeTest, QueryTable)
{
    auto plain = Make(QStringLiteral("a b"));
    // Space, ideographic space and paragraph break: not empty for code 16 with param 0, but
    // counted as empty with param 1.
    auto blank = Make(QStringLiteral(" \u3000\r"));
    auto empty = Make(QString());
    auto block = Make(QStringLiteral("x"));
    block->nullBlock = 1;
    auto linkChild = Make(QStringLiteral("x"));
    linkChild->m_nLinkStatus = LxLink::Child;
    auto numbered = Make(QStringLiteral("No.0001"));
    // Characters 3 to 6 of "No.0001" are the digits, and the selection marks them as the numbering
    // area. It is cleared afterwards so that the queries see the area and not a selection.
    numbered->selStart = 3;
    numbered->selEnd = 7;
    numbered->AddNumberingArea();
    numbered->selStart = numbered->selEnd = 0;
    auto withPicture = Make(QString());
    withPicture->InsertChar(CLxString::kObjectChar, new CBitmapObj(RECT(0, 0, 100, 100)), 0xFFFF);
    auto locked = Make(QStringLiteral("x"));
    locked->m_nLock = LxLock::User;
    FakeMergeField field(QStringLiteral("Name"));
    auto merged = Make(QString());
    merged->m_pMergeField = &field;
    auto framed = Make(QString());
    framed->m_pen.lopnStyle = PS_SOLID;
    auto filled = Make(QString());
    filled->m_brush.lbStyle = BS_SOLID;

    // What param means depends on the code. Code 36 is 0 for the bare empty frame and 1 as soon as
    // there is text, a merge field or a solid pen.
    const struct {
        CTextObj* obj;
        int code;
        intptr_t param;
        int expected;
    } rows[] = {
        {plain.get(), 4, 0, 1},           {linkChild.get(), 4, 0, 0},
        {plain.get(), 10, 0, 0},          {plain.get(), 11, 0, 0},
        {numbered.get(), 12, 0, 1},       {plain.get(), 12, 0, 0},
        {plain.get(), 14, 0, 0x40AFF},    {linkChild.get(), 14, 0, 0},
        {merged.get(), 15, 0, 1},         {plain.get(), 15, 0, 0},
        {empty.get(), 16, 0, 1},          {block.get(), 16, 0, 0},
        {blank.get(), 16, 0, 0},          {blank.get(), 16, 1, 1},
        {plain.get(), 16, 1, 0},          {plain.get(), 22, 0, 229},
        {block.get(), 23, 0, 1},          {plain.get(), 23, 0, 0},
        {plain.get(), 30, 1, 0},
        {numbered.get(), 30, 1, 1},       {locked.get(), 30, 0x800, 0},
        {plain.get(), 30, 0x800, 1},      {empty.get(), 36, 0, 0},
        {empty.get(), 41, 0, 0},          {merged.get(), 36, 0, 1},
        {framed.get(), 36, 0, 1},         {filled.get(), 41, 0, 1},
        {plain.get(), 36, 0, 1},          {block.get(), 38, 0, 0},
        {plain.get(), 38, 0, 1},          {withPicture.get(), 43, 0, 1},
        {plain.get(), 43, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.obj->Query(row.code, row.param, nullptr), row.expected) << "code " << row.code << " param " << row.param;
    plain->aspectNormal = 1;
    EXPECT_EQ(plain->Query(26, 0, nullptr), 0);
    plain->aspectNormal = 0;
    EXPECT_EQ(plain->Query(26, 0, nullptr), 1);
    // Codes 10 and 11 gave 0 for this object in the table. Selecting one character with editing on
    // turns both to 1, so this has to follow the loop.
    plain->selStart = 0;
    plain->selEnd = 1;
    plain->editing = 1;
    EXPECT_EQ(plain->Query(11, 0, nullptr), 1);
    EXPECT_EQ(plain->Query(10, 0, nullptr), 1);
    // Lets go of the field on the stack before the objects are destroyed.
    merged->m_pMergeField = nullptr;
}

TEST_F(TextStyleMergeTest, MergeRecordsAndEmbeddedMergeTexts)
{
    RecordingMergeLink link;
    link.columns = {QStringLiteral("Name")};
    // The line feed in the value arrives in the text as a carriage return, the text's own
    // paragraph break.
    link.rows = {{QStringLiteral("Ann\nLee")}};
    // The document now points at a local link, so the fixture's link must be put back before this
    // test returns.
    m_doc.SetMergeLink(&link);

    auto t = Make(QString());
    t->m_pDocument = &m_doc;
    FakeMergeField field(QStringLiteral("Name"));
    t->SetMergeField(&field, 0);
    EXPECT_EQ(t->mergeFieldFlag, 1);
    // FALSE fills in the record's value, and TRUE puts the bracketed field name back in its place.
    t->ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(t->text, QStringLiteral("Ann\rLee"));
    t->ApplyMergeRecord(&link, TRUE);
    EXPECT_EQ(t->text, QStringLiteral("[Name]"));

    // An embedded merge text whose field the link no longer has is flattened into plain text.
    auto outer = Make(QStringLiteral("Dear "));
    // Starts away from zero so that the reset to 0 after flattening can be seen.
    outer->m_nRecordOffset = 3;
    auto* inner = new CTextObj(RECT(0, 0, 100, 100));
    inner->fontInfo = TestFont(u"Liberation Sans");
    FakeMergeField gone(QStringLiteral("Nickname"));
    inner->m_pMergeField = &gone;
    inner->SetText(QStringLiteral("Bo"), 0);
    // The caret goes to the end so that the embedded text follows "Dear " and the flat text reads
    // "Dear Bo".
    outer->caret = outer->length;
    outer->InsertChar(CLxString::kObjectChar, inner, u' ');
    outer->SetDocument(&m_doc);
    EXPECT_EQ(inner->m_pDocument, &m_doc);
    // The outer text has no merge field of its own; the embedded one is enough for code 15.
    EXPECT_EQ(outer->Query(15, 0, nullptr), 1);
    QString flat;
    outer->GetFlatText(flat);
    EXPECT_EQ(flat, QStringLiteral("Dear Bo"));
    // Without a data source nothing can be told gone.
    link.linkCount = 0;
    outer->ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(outer->Query(15, 0, nullptr), 1);
    // With a source present, "Nickname" can be compared with the columns, which hold only "Name",
    // and the embedded text is replaced by its characters. No run holds inner after this, so only
    // outer is examined.
    link.linkCount = 1;
    outer->ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(outer->text, QStringLiteral("Dear Bo"));
    EXPECT_EQ(outer->m_nRecordOffset, 0);
    EXPECT_EQ(outer->Query(15, 0, nullptr), 0);
    EXPECT_TRUE(
        std::none_of(outer->runs.begin(), outer->runs.end(), [](const auto& r) { return r->GetEmbeddedObject(); }));

    // A locked object without a field is left alone.
    auto locked = Make(QStringLiteral("Hi "));
    auto* lockedInner = new CTextObj(RECT(0, 0, 100, 100));
    lockedInner->m_pMergeField = &gone;
    locked->caret = locked->length;
    locked->InsertChar(CLxString::kObjectChar, lockedInner, u' ');
    locked->m_nLock = LxLock::User;
    locked->ApplyMergeRecord(&link, FALSE);
    EXPECT_TRUE(locked->runs.back()->GetEmbeddedObject() != nullptr);
    // The lock kept this object embedded, so it still points at the field on the stack and is
    // detached before cleanup.
    lockedInner->m_pMergeField = nullptr;
    m_doc.SetMergeLink(&m_link);
}

// A combined-characters block stands in its run as one character and wears the run's font;
// an ordinary text object takes a new font only as its current font.
TEST_F(TextStyleMergeTest, CombinedBlockTakesTheFontOfItsRun)
{
    // Gives one "face size" entry per run, so a single list comparison checks the face, the size
    // and the number of runs.
    auto blockRuns = [](const CTextObj& block) {
        QStringList faces;
        for (const CLxString* run : block.RunPointers())
            faces << QStringLiteral("%1 %2").arg(run->fontInfo.FaceName()).arg(run->fontInfo.size);
        return faces;
    };
    auto t = Make(QStringLiteral("ab"));
    auto* block = new CTextObj(RECT(0, 0, 100, 100));
    block->combinedChars = 1;
    block->fontInfo = TestFont(u"DejaVu Serif", 120);
    block->SetText(QStringLiteral("07"), 0);
    // Inserting behind "ab" makes the block character 2 of the text, which is why the range 2 to 3
    // selects it alone further down.
    t->caret = t->selStart = t->selEnd = t->length;
    t->InsertChar(CLxString::kObjectChar, block, 0xFFFF);
    ASSERT_EQ(t->runs.back()->GetEmbeddedObject(), block);

    // The current font onto the whole text.
    t->fontInfo = TestFont(u"DejaVu Sans", 360);
    t->ApplyStyleToRange(kFontStyleGroup, 0, nullptr);
    EXPECT_EQ(blockRuns(*block), QStringList{QStringLiteral("DejaVu Sans 360")});
    EXPECT_EQ(block->fontInfo.FaceName(), QStringLiteral("DejaVu Sans"));

    // A face and a size from the toolbar onto the block's character only.
    CFontStatus status;
    status.faceName = QStringLiteral("Liberation Serif");
    status.size = 240;
    t->editing = 1;
    t->selStart = 2;
    t->selEnd = 3;
    // Selector bits combine: 1 takes the face and 2 the size from the same status. The run with
    // "ab" lies outside the selection and keeps its font.
    t->ApplyStyleToRange(kFontStyleGroup, 1 | 2, &status);
    EXPECT_EQ(blockRuns(*block), QStringList{QStringLiteral("Liberation Serif 240")});
    EXPECT_EQ(t->runs.front()->fontInfo.FaceName(), QStringLiteral("DejaVu Sans"));

    // Directly: a block's runs follow, a plain text object's runs keep their font.
    auto plain = Make(QStringLiteral("07"));
    for (CTextObj* obj : {block, plain.get()}) {
        const bool combined = obj->combinedChars;
        SCOPED_TRACE(combined ? "block" : "plain");
        // Taken before the call, as the plain object is expected to come out with the same runs
        // while its current font changes.
        const QStringList before = blockRuns(*obj);
        obj->SetFontInfo(TestFont(u"Nimbus Sans", 180));
        EXPECT_EQ(obj->fontInfo.FaceName(), QStringLiteral("Nimbus Sans"));
        EXPECT_EQ(blockRuns(*obj), combined ? QStringList{QStringLiteral("Nimbus Sans 180")} : before);
    }
}
