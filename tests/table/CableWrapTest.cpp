// The repeated text of a cable wrap: how many copies fit, the copies linked to the master
// text and following it, switching the repeat off, and copies under a merge link.
#include "CableTestSupport.h"
#include "common/InkPixels.h"

#include "common/LayoutImage.h"
#include "common/MessageRecorder.h"
#include "layout/LxView.h"
#include "layout/LxObjList.h"
#include "platform/LxMath.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A merge link that binds and unbinds as the address book's does.
class BindingLink : public FakeMergeLink {
public:
    BOOL SetObjectField(CLxObj* object, LxMergeField* field) override
    {
        ++calls;
        object->SetMergeField(field, field ? 0xFFFFFFFF : 0x402FF);
        return TRUE;
    }
    int calls = 0;
};

}  // namespace

class CableWrap : public ObjectTest {
protected:
    // A wrap of the length on the current page, its first cell holding `text`, font size 240.
    CCableObj* PageWrap(int length, const QString& text, int angle = 0)
    {
        CablePtr wrap = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, length, 400), angle,
                                  [](CCableObj& o) { o.m_wrap.FontSize = 240; });
        wrap->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(text)));
        wrap->SetDocument(&m_doc);
        CCableObj* raw = wrap.get();
        m_doc.GetCurrentPageObjList()->AddTail(wrap.release());
        return raw;
    }
    CLxObj* Content(CCableObj* wrap, int column) { return wrap->GetCellAt(column, 1)->m_pContent.get(); }
};

TEST_F(CableWrap, CopiesFollowTheMaster)
{
    ASSERT_NE(m_doc.GetCurrentPage(), nullptr);
    CCableObj* wrap = PageWrap(7200, QStringLiteral("CAT6 A-12"));
    EXPECT_EQ(wrap->CountRepeats(), 29);  // 7200 / (240 + 8), no view to measure with
    wrap->SetWrapRepeat(TRUE);
    EXPECT_EQ(wrap->m_nColumns, 29);
    EXPECT_EQ(wrap->m_wrap.RepeatCount, 29);
    EXPECT_EQ(wrap->m_wrap.Repeat, 1);
    EXPECT_EQ(wrap->m_rect, RECT(0, 0, 7200, 400));
    CLxObj* master = Content(wrap, 1);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->m_nLinkStatus & LxLink::Parent, LxLink::Parent);
    EXPECT_NE(master->m_nLinkID, 0);
    for (int column = 2; column <= 29; ++column) {
        CLxObj* copy = Content(wrap, column);
        ASSERT_NE(copy, nullptr) << column;
        EXPECT_EQ(copy->m_nLinkStatus, LxLink::Child) << column;
        EXPECT_EQ(copy->m_nLinkID, master->m_nLinkID) << column;
        EXPECT_EQ(copy->m_pParent, wrap) << column;
        EXPECT_EQ(copy->m_nAngle, 270) << column;
        EXPECT_EQ(dynamic_cast<CTextObj*>(copy)->vertical, 0) << column;
    }
    EXPECT_EQ(master->m_nAngle, 270);

    master->SetText(QStringLiteral("CAT6 B-07"), 0);
    for (int column : {2, 15, 29})
        EXPECT_EQ(CableTextIn(*wrap, column, 1), QStringLiteral("CAT6 B-07")) << column;

    // A second turn on gives the same copies, still linked (the cells' contents are clones of
    // what they held).
    wrap->SetWrapRepeat(TRUE);
    EXPECT_EQ(wrap->m_nColumns, 29);
    master = Content(wrap, 1);
    EXPECT_EQ(Content(wrap, 29)->m_nLinkID, master->m_nLinkID);

    // Off: one column, one copy counted and the master's link mark dropped.
    wrap->SetWrapRepeat(FALSE);
    EXPECT_EQ(wrap->m_nColumns, 1);
    EXPECT_EQ(wrap->m_wrap.RepeatCount, 1);
    EXPECT_EQ(wrap->m_wrap.Repeat, 0);
    ASSERT_EQ(wrap->m_cells.size(), 1u);
    EXPECT_EQ(Content(wrap, 1)->m_nLinkStatus, 0);
    EXPECT_EQ(CableTextIn(*wrap, 1, 1), QStringLiteral("CAT6 B-07"));
}

TEST_F(CableWrap, CopiesLaidOutAfterTheMasterAreLaidOutAsEachWouldBeAlone)
{
    // The copies share the layout of equal texts in equal frames; each must still hold what a
    // layout of its own gives, at its own place along the wrap.
    CCableObj* wrap = PageWrap(7200, QStringLiteral("CAT6 A-12"));
    wrap->SetWrapRepeat(TRUE);
    ASSERT_EQ(wrap->m_nColumns, 29);
    const auto layoutOf = [](const CTextObj& t) {
        std::vector<std::vector<int>> out{{t.m_rect.left, t.m_rect.top, t.m_rect.right, t.m_rect.bottom,
                                           t.textRect.left, t.textRect.top, t.textRect.right, t.textRect.bottom,
                                           t.fontInfo.size, t.fitScale}};
        for (const CLxString* run : t.lineRuns) {
            std::vector<int> r{run->fontInfo.size, run->penX,    run->penY,          run->width,
                               run->height,        run->lineEnd, run->lineEndLogical};
            for (QChar c : run->GetString())
                r.push_back(c.unicode());
            r.insert(r.end(), run->advances.begin(), run->advances.end());
            out.push_back(std::move(r));
        }
        return out;
    };
    const QString changed = QStringLiteral("CAT6 PANEL B-07 PORT 12");
    const int64_t sharedBefore = LxWorkProbe::Read("CTextObj.SharedLayouts");
    Content(wrap, 1)->SetText(changed, 0);
    // All but the first two copies of each cell width (7200 in 29 columns: 248 or 249).
    EXPECT_GE(LxWorkProbe::Read("CTextObj.SharedLayouts") - sharedBefore, 25);
    std::vector<std::vector<std::vector<int>>> shared;
    for (int column = 1; column <= 29; ++column)
        shared.push_back(layoutOf(*dynamic_cast<CTextObj*>(Content(wrap, column))));
    for (int column = 2; column <= 29; ++column) {
        auto* copy = dynamic_cast<CTextObj*>(Content(wrap, column));
        CTextObj::ForgetSharedLayout();
        copy->SetText(changed, 0);
        EXPECT_EQ(shared[size_t(column - 1)], layoutOf(*copy)) << column;
    }
    EXPECT_NE(shared[1][0][0], shared[2][0][0]);  // the copies stand apart
}

TEST_F(CableWrap, CountsLinesAndLength)
{
    struct Case {
        const char* name;
        int length;
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"one line", 7200, "A", 29},     {"a leading CR: two lines", 7200, "\rA", 14},
        {"two CRs", 7200, "A\rB\rC", 9}, {"one copy fits", 300, "A", 1},
        {"nothing fits", 100, "A", 1},   {"beyond a hundred copies", 72000, "A", 100},
    };
    for (const Case& c : cases) {
        CCableObj* wrap = PageWrap(c.length, QString::fromLatin1(c.text));
        EXPECT_EQ(wrap->CountRepeats(), c.count) << c.name;
    }
    // Along the label at 90 degrees is the height.
    CablePtr turned =
        MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 400, 7200), 90, [](CCableObj& o) { o.m_wrap.FontSize = 240; });
    turned->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("A"))));
    EXPECT_EQ(turned->CountRepeats(), 29);
    // An empty first cell: one copy.
    CablePtr empty = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 7200, 400));
    EXPECT_EQ(empty->CountRepeats(), 1);
}

TEST_F(CableWrap, OneCopyThatFitsKeepsTheRepeatWanted)
{
    CCableObj* wrap = PageWrap(300, QStringLiteral("A"));
    wrap->SetWrapRepeat(TRUE);
    EXPECT_EQ(wrap->m_nColumns, 1);
    EXPECT_EQ(wrap->m_wrap.RepeatCount, 1);
    EXPECT_EQ(wrap->m_wrap.Repeat, 1);
    EXPECT_EQ(Content(wrap, 1)->m_nLinkStatus, 0);

    // Lengthening it by hand brings the copies.
    ASSERT_TRUE(wrap->SetRect(RECT(0, 0, 2500, 400)));
    EXPECT_EQ(wrap->m_nColumns, 10);
    EXPECT_EQ(wrap->m_wrap.UnitOfMeasure, 1);
    EXPECT_EQ(Content(wrap, 10)->m_nLinkStatus, LxLink::Child);
}

TEST_F(CableWrap, CopiesAreUnboundFromTheMergeField)
{
    BindingLink link;
    m_doc.SetMergeLink(&link);
    CCableObj* wrap = PageWrap(2500, QStringLiteral("A"));
    CLxObj* master = Content(wrap, 1);
    master->SetMergeField(link.GetMergeField(0), 0xFFFFFFFF);
    ASSERT_NE(master->m_pMergeField, nullptr);
    master->m_nLock = LxLock::User;
    wrap->SetWrapRepeat(TRUE);
    ASSERT_EQ(wrap->m_nColumns, 10);
    master = Content(wrap, 1);
    EXPECT_EQ(link.calls, 1);  // the first copy; the others are clones of it
    EXPECT_EQ(master->m_pMergeField, link.GetMergeField(0));
    for (int column = 2; column <= 10; ++column) {
        EXPECT_EQ(Content(wrap, column)->m_pMergeField, nullptr) << column;
        EXPECT_EQ(Content(wrap, column)->m_nLock, 0) << column;
    }
    m_doc.SetMergeLink(&m_link);
}

TEST_F(CableWrap, OtherKindsAndLooseLabelsHaveNoCopies)
{
    CablePtr general = MakeCable(CCableObj::GENERAL, RECT(0, 0, 7200, 400));
    general->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("A"))));
    general->SetWrapRepeat(TRUE);
    EXPECT_EQ(general->m_nColumns, 1);
    // Without a document no copy can be linked: the walk stops and the master stays alone.
    CablePtr loose =
        MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 7200, 400), 0, [](CCableObj& o) { o.m_wrap.FontSize = 240; });
    loose->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("A"))));
    EXPECT_EQ(loose->MakeLinkedCopy(loose->GetCellAt(1, 1)->m_pContent.get()), nullptr);
    loose->SetWrapRepeat(TRUE);
    EXPECT_EQ(loose->m_nColumns, 29);
    EXPECT_EQ(loose->GetCellAt(2, 1)->m_pContent.get(), nullptr);
}

namespace {

// The area of the current page as the print loop draws it, at 300 dpi.
QImage Printed(CLxDoc& doc, const RECT& area)
{
    return PaintLayoutImage(QSize(MulDiv(area.Width(), 300, 720), MulDiv(area.Height(), 300, 720)), 300, [&](LxDC& dc) {
        dc.SetPrinting(true);
        dc.SetWindowOrg(area.left, area.top);
        doc.SetPageColours(&dc);
        doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
    });
}

}  // namespace

// A copy that is given its master's text again (as every load does) is drawn as the copy that
// was saved: turned with its cell, not laid out anew unturned.
TEST_F(CableWrap, CopiesPrintAfterSaveAndReopenAsBefore)
{
    // 13 copies of the wrap's text along its length (100 + 8 each, no view to measure with).
    const RECT frame(0, 0, 1404, 400);
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CablePtr made = MakeCable(CCableObj::CABLEWRAP, frame, 0, [](CCableObj& o) { o.m_wrap.FontSize = 100; });
    made->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("SRV-01"))));
    made->SetDocument(&doc);
    CCableObj* wrap = made.get();
    doc.GetCurrentPageObjList()->AddTail(made.release());
    wrap->SetWrapRepeat(TRUE);
    ASSERT_EQ(wrap->m_nColumns, 13);
    std::vector<RECT> cells;
    std::vector<QImage> before;
    for (int column = 1; column <= 13; ++column) {
        cells.push_back(wrap->GetCellRect(wrap->GetCellAt(column, 1), 0));
        before.push_back(Printed(doc, cells.back()));
        EXPECT_GT(InkPixels(before.back()), 250) << column;
    }
    const QImage whole = Printed(doc, frame);

    // The package keeps the wrap: each copy prints as it did.
    const QString package = m_dir.filePath(QStringLiteral("wrap.lbx"));
    ASSERT_TRUE(doc.OnSaveDocument(package));
    {
        CLxDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(package));
        for (int column = 1; column <= 13; ++column)
            EXPECT_EQ(Printed(reopened, cells[size_t(column - 1)]), before[size_t(column - 1)]) << column;
        EXPECT_EQ(Printed(reopened, frame), whole);
    }
    // The older format knows no cable labels: the save says so first, and leaves it out.
    const QString archive = m_dir.filePath(QStringLiteral("wrap.lbl"));
    MessageRecorder messages(IDOK);
    ASSERT_TRUE(doc.OnSaveDocument(archive));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("left out of the file:\n\nSRV-01\n\n")))
        << messages.messages[0].text.toStdString();
    CLxDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(archive));
    EXPECT_EQ(reopened.GetCurrentPageObjList()->GetCount(), 0);
}

namespace {

// A layout view that counts as shown: the wrap measures its text through it.
class ShownView : public CLxView {
public:
    bool HasWindow() const override { return true; }
};

}  // namespace

TEST_F(CableWrap, WithAViewTheTextIsMeasuredInItsFont)
{
    CCableObj* one = PageWrap(7200, QStringLiteral("CAT6 A-12"));
    CCableObj* two = PageWrap(7200, QStringLiteral("CAT6\rA-12"));
    SIZE size{0, 0};
    EXPECT_FALSE(one->MeasureCellText(size, 1, 1));  // no view yet
    ShownView view;
    m_doc.AddView(&view);
    SIZE oneLine{0, 0}, twoLines{0, 0};
    ASSERT_TRUE(one->MeasureCellText(oneLine, 1, 1));
    ASSERT_TRUE(two->MeasureCellText(twoLines, 1, 1));
    EXPECT_FALSE(one->MeasureCellText(size, 2, 1));  // no such cell
    m_doc.RemoveView(&view);
    // A line as high as the font's line, the longer line setting the width.
    EXPECT_GT(oneLine.cy, 0);
    EXPECT_EQ(twoLines.cy, 2 * oneLine.cy);
    EXPECT_GT(oneLine.cx, twoLines.cx);
    // The measured line, not the font size, makes the repeat unit.
    m_doc.AddView(&view);
    EXPECT_EQ(one->CountRepeats(), int(7200 / (oneLine.cy + 8)));
    EXPECT_EQ(two->CountRepeats(), int(7200 / (twoLines.cy + 8)));
    m_doc.RemoveView(&view);
    EXPECT_EQ(one->CountRepeats(), 29);
}
