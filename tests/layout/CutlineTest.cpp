#include "PageTestSupport.h"

#include "layout/files/LayoutPackage.h"
#include "layout/Cutline.h"
#include "layout/files/LayoutXml.h"

#include "platform/LxDC.h"

namespace {

// A landscape tape page 10 inches long: minimum segment 1 inch (the model's shortest label),
// cuts allowed from 720 to 6480.
class CutlineTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page = doc->Page();
        UsePrinter(page, kTapePrinter);
        CLayoutSheet& s = page->sheet;
        s.autoLength = 0;
        s.height = 7200;
        s.margins = RECT(84, 56, 84, 56);
        cut = &page->cutline;
        cut->freeCuts = {500, 1000, 3000, 7000};
        cut->pitch = 100;
    }

    CLayoutPage* page = nullptr;
    CCutline* cut = nullptr;
};

}  // namespace

TEST_F(CutlineTest, RangeAndEffectiveCuts)
{
    ASSERT_EQ(cut->document, doc.get());
    EXPECT_TRUE(CCutline::IsCuttingAvailable(doc.get()));
    EXPECT_EQ(cut->GetMinSegment(), 720);
    int low, high;
    cut->GetCutRange(low, high);
    EXPECT_EQ(low, 720);
    EXPECT_EQ(high, 6480);
    EXPECT_EQ(cut->GetCutRangeRect(), RECT(720, 0, 6480, 680));

    cut->Rebuild();
    // The pitch is raised to the minimum segment for good; regular cuts closer than that to a
    // free cut are dropped; free cuts outside the range stay stored but do not cut.
    EXPECT_EQ(cut->pitch, 720);
    EXPECT_EQ(cut->cuts, (std::vector<DWORD>{1000, 2160, 3000, 4320, 5040, 5760, 6480}));
    EXPECT_EQ(cut->freeCuts.size(), 4u);
    EXPECT_EQ(cut->GetCutCount(FALSE), 7);

    EXPECT_EQ(cut->HitTestCut(POINT(1003, 0), FALSE, 5), 1);
    EXPECT_EQ(cut->HitTestCut(POINT(2160, 0), FALSE, 0), 2);
    EXPECT_EQ(cut->HitTestCut(POINT(0, 2160), FALSE, 5), 0);
    EXPECT_EQ(cut->HitTestCut(POINT(0, 2160), TRUE, 5), 2);
    cut->pitch = 0;
    cut->Rebuild();
    EXPECT_EQ(cut->cuts, (std::vector<DWORD>{1000, 3000}));
    EXPECT_EQ(cut->HitTestCut(POINT(3000, 0), FALSE, 0), 1);
}

TEST_F(CutlineTest, NoCutsWhereCuttingIsNotAvailable)
{
    page->sheet.tapeFlags = 0x10;  // die-cut labels
    cut->Rebuild();
    EXPECT_TRUE(cut->cuts.empty());
    page->sheet.tapeFlags = 0;
    page->sheet.printer->m_modelInfo.modelCode = DWORD('8') | (DWORD('A') << 8);
    EXPECT_FALSE(CCutline::IsCuttingAvailable(doc.get()));
    cut->Rebuild();
    EXPECT_TRUE(cut->cuts.empty());
    page->sheet.printer->m_modelInfo.modelCode = DWORD('0') | (DWORD('Z') << 8);
    page->sheet.media = 10;
    EXPECT_FALSE(CCutline::IsCuttingAvailable(doc.get()));
}

TEST_F(CutlineTest, CountsAndCaches)
{
    cut->Rebuild();
    // With automatic length only the cuts a minimum segment inside the label count.
    page->sheet.autoLength = 1;
    doc->autoPaper = RECT(0, 0, 3000, 680);
    EXPECT_EQ(cut->GetCutCount(TRUE), 2);
    EXPECT_EQ(cut->GetCutCount(FALSE), 7);

    int merged = -1, numbered = -1, segments = 0;
    EXPECT_TRUE(page->GetPrintCounts(merged, numbered, segments));
    EXPECT_EQ(merged, 0);
    EXPECT_EQ(numbered, 0);
    EXPECT_EQ(segments, 3);

    // A cut line that is not the current page's answers the count it last took.
    CCutline other;
    other.document = doc.get();
    other.cuts = {1000, 2000};
    EXPECT_EQ(other.GetCutCount(FALSE), 2);
    other.cuts.clear();
    EXPECT_EQ(other.GetCutCount(FALSE), 2);
    // Unbound and never counted: none.
    CCutline unbound;
    unbound.cuts = {1000};
    EXPECT_EQ(unbound.GetCutCount(TRUE), 0);
    EXPECT_EQ(unbound.cachedCount, -1);
}

TEST_F(CutlineTest, SegmentsOfTheLabel)
{
    cut->Rebuild();
    ASSERT_EQ(cut->GetCutCount(FALSE), 7);
    // Landscape: the feed runs along x; the label is the paper less the turned margins.
    RECT label;
    doc->GetSheetRects(nullptr, &label, FALSE);
    ASSERT_EQ(label, RECT(56, 84, 7144, 596));
    EXPECT_EQ(cut->GetSegmentLabelRect(0), RECT(56, 84, 1000 - 56, 596));
    EXPECT_EQ(cut->GetSegmentLabelRect(1), RECT(1000 + 56, 84, 2160 - 56, 596));
    EXPECT_EQ(cut->GetSegmentLabelRect(7), RECT(6480 + 56, 84, 7144, 596));
    EXPECT_EQ(cut->GetSegmentPaperRect(0), RECT(0, 0, 1000, 680));
    EXPECT_EQ(cut->GetSegmentPaperRect(7), RECT(6480, 0, 7200, 680));
    EXPECT_TRUE(cut->GetSegmentLabelRect(8).IsRectNull());

    // Portrait: along y.
    page->sheet.orientation = 1;
    EXPECT_EQ(cut->GetSegmentPaperRect(1), RECT(0, 1000, 680, 2160));
    cut->cuts.clear();
    cut->GetCutCount(FALSE);
    EXPECT_EQ(cut->GetSegmentPaperRect(0), RECT(0, 0, 680, 7200));
}

TEST_F(CutlineTest, RecordAndElement)
{
    cut->pitch = 720;
    cut->freeCuts = {1000, 3000};
    const QByteArray bytes = StoreRecord(*cut);
    EXPECT_EQ(bytes.toHex(), QByteArray("d00200000200e8030000b80b0000"));
    CCutline read;
    LoadRecord(read, bytes, doc.get());
    EXPECT_EQ(read.pitch, 720);
    EXPECT_EQ(read.freeCuts, (std::vector<DWORD>{1000, 3000}));
    EXPECT_EQ(read.document, doc.get());

    CLayoutPackage out(doc.get());
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    const LxXmlElement body = out.CreateBodyElement();
    cut->XmlSerialize(&out, body, TRUE);
    const QByteArray xml = out.xmlDocument->ToByteArray();
    EXPECT_TRUE(xml.contains("<style:cutLine regularCut=\"72pt\" freeCut=\"100pt 300pt\"/>")) << xml.constData();

    CLayoutPackage in(doc.get());
    ASSERT_TRUE(in.CreateDomDocument(FALSE));
    QByteArray text = xml;
    text.replace("freeCut=\"100pt 300pt\"", "freeCut=\"10pt  20pt \"");
    ASSERT_TRUE(in.xmlDocument->LoadData(text));
    CCutline fromXml;
    fromXml.XmlSerialize(&in, in.GetBodyElement(), FALSE);
    EXPECT_EQ(fromXml.pitch, 720);
    EXPECT_EQ(fromXml.freeCuts, (std::vector<DWORD>{100, 200}));
    EXPECT_EQ(fromXml.document, doc.get());

    // No element: no pitch, no cuts.
    CCutline missing;
    missing.pitch = 5;
    missing.XmlSerialize(&in, in.GetRootElement(), FALSE);
    EXPECT_EQ(missing.pitch, 0);
    EXPECT_TRUE(missing.freeCuts.empty());
}

TEST_F(CutlineTest, DeviceClipAndPositions)
{
    cut->Rebuild();
    cut->GetCutCount(FALSE);
    // One device pixel for every 10 layout units.
    QImage image(800, 80, QImage::Format_RGB32);
    LxDC dc = LxDC::ForImage(image, 72, 72);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(1, 1);
    EXPECT_EQ(cut->ClipToSegments(&dc), 7);
    LxRegion clip;
    ASSERT_TRUE(dc.GetClipRgn(clip));
    // Inside the first segment's label, on the cut's gap, inside the last segment.
    EXPECT_TRUE(clip.PtInRegion(50, 30));
    EXPECT_FALSE(clip.PtInRegion(100, 30));
    EXPECT_TRUE(clip.PtInRegion(700, 30));
    EXPECT_FALSE(clip.PtInRegion(50, 5));

    std::vector<int> positions;
    EXPECT_EQ(cut->GetDeviceCutPositions(positions, &dc, FALSE), 7);
    EXPECT_EQ(positions, (std::vector<int>{100, 216, 300, 432, 504, 576, 648}));
    // A printing context counts only the cuts inside an automatic-length label.
    page->sheet.autoLength = 1;
    doc->autoPaper = RECT(0, 0, 3000, 680);
    dc.SetPrinting(true);
    positions.clear();
    EXPECT_EQ(cut->GetDeviceCutPositions(positions, &dc, TRUE), 2);
    EXPECT_EQ(positions, (std::vector<int>{100, 216}));

    // Without cuts nothing is clipped.
    cut->cuts.clear();
    cut->cachedCount = 0;
    EXPECT_EQ(cut->ClipToSegments(&dc), 0);
}

TEST_F(CutlineTest, ARegularCutExactlyOneMinimumSegmentFromAFreeCutStays)
{
    // Minimum segment and pitch 720: the regular positions 2160 and 3600 lie one minimum
    // segment before and after a free cut at 2880 and stay; a unit closer, either goes.
    struct Case {
        DWORD freeCut;
        std::vector<DWORD> cuts;
    } cases[] = {
        {2880, {720, 1440, 2160, 2880, 3600, 4320, 5040, 5760, 6480}},
        {2881, {720, 1440, 2160, 2881, 4320, 5040, 5760, 6480}},
        {2879, {720, 1440, 2879, 3600, 4320, 5040, 5760, 6480}},
    };
    for (const Case& c : cases) {
        cut->freeCuts = {c.freeCut};
        cut->pitch = 720;
        cut->Rebuild();
        EXPECT_EQ(cut->cuts, c.cuts) << c.freeCut;
    }
}
