// Pages drawn through the document, compared with golden images: the label shapes, cut lines
// with their marks, the auto-length band with its caption, monochrome display, and objects
// with their editing decorations on screen and without them in print.
#include "layout/ObjectTestSupport.h"
#include "layout/ShapeTestObject.h"
#include "common/GoldenImage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/drawing/LxPageDrawing.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "printer/LXPrinter.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Renders document pages into small images and compares them with golden images, with each other
// or with single pixels, and checks the measured sheet shape and the flags that objects receive.
// The fixture holds one document: a sheet helper attaches a printer and fixes the geometry,
// AddShape puts coloured shapes on the page, and Render draws sheet and objects at 96 dpi. The
// order matters: set up the sheet first, then add objects, then render, as Sheet syncs with the
// printer before the helpers store their own sizes.
constexpr COLORREF ViewGrey = RGB(0x99, 0x99, 0x99);
constexpr int Margin = 24;  // device pixels around the paper

class PageDrawing : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        doc = std::make_unique<CLxDoc>();
        doc->SetMergeLink(&m_link);
    }
    void TearDown() override
    {
        // The document goes first because it holds a pointer to m_link, and its sheet holds a raw
        // pointer to a printer in `printers`.
        doc.reset();
        ObjectTest::TearDown();
    }

    CLayoutSheet& Sheet(const QString& printerName)
    {
        // Each call opens a further printer and keeps the earlier ones, so a test may call this
        // repeatedly on the one document. The sheet only borrows the pointer.
        printers.push_back(std::make_unique<CLXPrinter>());
        EXPECT_TRUE(printers.back()->Open(printerName));
        CLayoutSheet& sheet = *doc->GetCurrentSheet();
        sheet.printer = printers.back().get();
        // The sync comes before the callers write their fields; run after them, it could replace
        // the fixed geometry with the printer's own.
        sheet.SyncWithPrinter(0);
        doc->EmptyInvalidRect();
        return sheet;
    }
    // A sheet of fixed geometry, portrait: 1000 x 700 units with 40-unit margins.
    CLayoutSheet& LabelSheet(const QString& printerName, DWORD tapeFlags)
    {
        CLayoutSheet& s = Sheet(printerName);
        s.media = 1;
        s.orientation = 1;
        s.autoLength = 0;
        s.monochromeDisplay = 0;
        s.width = 700;
        s.height = 1000;
        s.margins = RECT(40, 40, 40, 40);
        s.printArea = RECT(60, 60, 60, 60);
        s.minMargins = RECT(20, 20, 20, 20);
        s.printArea2 = RECT(0, 0, 0, 0);
        s.labelArea = RECT(250, 400, 200, 200);  // x, y, width, height
        s.tapeFlags = tapeFlags;
        s.split = 1;
        doc->EmptyInvalidRect();
        return s;
    }
    // A landscape tape 340 units across with 28- and 57-unit margins.
    CLayoutSheet& TapeSheet(int length, BOOL autoLength)
    {
        CLayoutSheet& s = Sheet(kTapePrinter);
        s.media = 0;
        s.orientation = 0;
        s.autoLength = autoLength;
        s.monochromeDisplay = 0;
        s.width = 340;
        // For tape, `width` is the size across and `height` the length along it. A length of 2400
        // gives 320 pixels at 96 dpi, which with 24 pixels at either end fits the 380-pixel image
        // of the cut line test.
        s.height = length;
        s.margins = RECT(28, 57, 28, 57);
        doc->EmptyInvalidRect();
        return s;
    }
    ShapeObj* AddShape(const RECT& rect, bool ellipse, COLORREF fill, COLORREF pen)
    {
        auto* obj = new ShapeObj(rect, ellipse);
        obj->SetBrush(LOGBRUSH{BS_SOLID, fill, 0}, LxFill::None);
        obj->m_pen = LOGPEN{PS_SOLID, {10, 10}, pen};
        obj->m_clrBack = RGB(255, 255, 255);
        // The document takes over the object, so the returned pointer is for setting fields only
        // and must not be deleted or used once the page's list is emptied.
        doc->AddObject(obj, FALSE);
        return obj;
    }

    // The page at 100 % on the view's grey, the paper `Margin` pixels in.
    QImage Render(const QSize& size, DWORD sheetFlags, DWORD drawFlags, bool printing = false)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(LxColor::ToQRgb(ViewGrey));
        // At 96 dpi one pixel is 7.5 units. The 700 x 1000 label becomes about 93 x 133 pixels
        // and, with 24 on each side, fits the 150 x 190 images.
        LxDC dc = LxDC::ForImage(image, 96, 96);
        // Printing is set before anything is drawn, because DrawObjects chooses its flags and
        // decorations by it.
        dc.SetPrinting(printing);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        dc.SetViewportOrg(Margin, Margin);
        doc->SetPageColours(&dc);
        // With no sheet flags the sheet itself is not drawn, which leaves only the objects on the
        // grey.
        if (sheetFlags)
            doc->DrawSheet(&dc, nullptr, sheetFlags);
        doc->DrawObjects(&dc, nullptr, nullptr, drawFlags);
        return image;
    }

    std::vector<std::unique_ptr<CLXPrinter>> printers;  // outlive the document
    std::unique_ptr<CLxDoc> doc;
};

const DWORD ShapeFlags = LxSheetDraw::LabelOutline | LxSheetDraw::PrintableArea | LxSheetDraw::TranslucentShadow |
                         LxSheetDraw::CentreHole;

TEST_F(PageDrawing, EachLabelShapeMatchesItsGoldenImage)
{
    struct Case {
        const char* name;
        QString printer;
        DWORD tapeFlags;
    };
    // The first and last cases both pass 0 as tape flags and differ only in the printer, so the
    // last one shows a shape that comes from the printer and not from the sheet's flags.
    const Case cases[] = {
        {"page_shape_rectangle", kLabelPrinter, 0},
        {"page_shape_round", kLabelPrinter, 0x200},
        {"page_shape_rounded", kLabelPrinter, 0x08},
        {"page_shape_hole", kLabelPrinter, 0x400},
        {"page_shape_round_model", kRoundPrinter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelSheet(c.printer, c.tapeFlags);
        // The cases share one document, so the shape of the previous case must go or the objects
        // would pile up.
        doc->GetCurrentPageObjList()->DeleteAll();
        // An object that pokes out of the label is clipped on paper.
        AddShape(RECT(-60, 60, 400, 420), false, RGB(250, 220, 40), RGB(20, 20, 120));
        const QImage screen = Render(QSize(150, 190), ShapeFlags, 0);
        EXPECT_TRUE(GoldenImage::Matches(screen, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(c.name),
                                         {16, 0.003}));
        // The sheet flags are 0 here, so this image shows how the object alone is clipped, without
        // outline or shadow to hide an error at the edge.
        const QImage print = Render(QSize(150, 190), 0, 0, true);
        EXPECT_TRUE(GoldenImage::Matches(print, QStringLiteral(CARDENO_TEST_DATA),
                                         QString::fromLatin1(c.name) + QStringLiteral("_print"), {16, 0.003}));
    }
}

TEST_F(PageDrawing, ARoundedCornerNeverExceeds200Units)
{
    CLayoutSheet& s = LabelSheet(kLabelPrinter, 0x10);
    s.margins = RECT(90, 90, 90, 90);
    RECT paper, label;
    doc->GetSheetRects(&paper, &label, TRUE);
    const LxSheetShape shape = LxSheetShape::Measure(s, paper, label);
    EXPECT_TRUE(shape.rounded);
    EXPECT_EQ(shape.corner, 200);
    s.margins = RECT(30, 40, 30, 40);
    // `paper` and `label` are still those measured with the margins of 90, so the drop from 200 to
    // 120 comes from the margins that Measure reads from the sheet. It also shows that 200 is a
    // ceiling and not a fixed radius.
    EXPECT_EQ(LxSheetShape::Measure(s, paper, label).corner, 120);
    s.width = 0x8000;
    // The width has changed, so the rectangles have to be fetched anew before the shape is
    // measured.
    doc->EmptyInvalidRect();
    doc->GetSheetRects(&paper, &label, TRUE);
    EXPECT_FALSE(LxSheetShape::Measure(s, paper, label).rounded) << "too large for rounded corners";
}

TEST_F(PageDrawing, TheHoleIsPlacedByPositionAndSize)
{
    CLayoutSheet& s = LabelSheet(kLabelPrinter, 0x400);
    RECT paper, label;
    doc->GetSheetRects(&paper, &label, TRUE);
    // The stored width and height are added to the position: 250 + 200 = 450 and 400 + 200 = 600.
    EXPECT_EQ(LxSheetShape::Measure(s, paper, label).holeArea, RECT(250, 400, 450, 600));
    s.labelArea = RECT(100, 50, 300, 600);
    EXPECT_EQ(LxSheetShape::Measure(s, paper, label).holeArea, RECT(100, 50, 400, 650));
    // Landscape turns the stored rectangle with the margins.
    s.orientation = 0;
    doc->EmptyInvalidRect();
    doc->GetSheetRects(&paper, &label, TRUE);
    // The stored x 100, y 50, width 300, height 600 are turned by a quarter. The old y becomes the
    // left edge, 50, and the old height the new width, so the right edge is 650. The top is
    // counted from the far side of the 700-unit width: 700 - 100 - 300 = 300, and the bottom is
    // 600.
    EXPECT_EQ(LxSheetShape::Measure(s, paper, label).holeArea, RECT(50, 300, 650, 600));
}

TEST_F(PageDrawing, CutLinesWithTheirMarks)
{
    TapeSheet(2400, FALSE);
    CCutline* cutline = doc->GetCurrentCutline();
    // Cuts lie at least the printer's shortest label (one inch) from either end.
    cutline->freeCuts = {800, 1500};
    cutline->Rebuild();
    // A cut dropped by Rebuild fails here with a clear number instead of as an image difference.
    // The cuts leave 800 units before the first and 2400 - 1500 = 900 after the last, both above
    // 720.
    ASSERT_EQ(cutline->GetCutCount(TRUE), 2);
    AddShape(RECT(100, 80, 500, 260), true, RGB(120, 200, 120), RGB(0, 90, 0));
    const DWORD flags = LxSheetDraw::LabelOutline | LxSheetDraw::CutLines | LxSheetDraw::CutMarks |
                        LxSheetDraw::PrintableArea | LxSheetDraw::MediaName | LxSheetDraw::TapeEdges;
    const QImage image = Render(QSize(380, 100), flags, 0);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("page_cutlines"),
                                     {16, 0.003}));
}

TEST_F(PageDrawing, TheAutoLengthBandShowsItsCaption)
{
    TapeSheet(7200, TRUE);
    // The left edge at 157 lies 100 units past the margin of 57. The same 100 is added after the
    // right edge, 800 + 100 = 900, and the end margin brings the paper to 957 units.
    AddShape(RECT(157, 60, 800, 280), false, RGB(200, 220, 250), RGB(30, 60, 210));
    // The automatic length depends on the objects, so this follows AddShape and comes before the
    // page is drawn.
    doc->EmptyInvalidRect();
    const DWORD flags = LxSheetDraw::LabelOutline | LxSheetDraw::UnprintableBand;
    const QImage image = Render(QSize(260, 100), flags, 0);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("page_autolength"),
                                     {16, 0.003}));
    // The paper ends after the object plus the space before it: 900 + 57 units, 127.6 pixels.
    EXPECT_EQ(image.pixel(Margin + 125, 50), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(Margin + 130, 50), qRgb(255, 255, 255));
}

TEST_F(PageDrawing, MonochromeDisplayDrawsInThePaperColours)
{
    CLayoutSheet& s = LabelSheet(kLabelPrinter, 0);
    s.monochromeDisplay = 1;
    s.paperColor = RGB(250, 240, 150);
    s.paperInk = RGB(20, 20, 140);
    // None of the shapes uses the paper's two colours, so a colour that slips through shows up in
    // the image.
    AddShape(RECT(100, 100, 600, 400), false, RGB(255, 0, 0), RGB(0, 160, 0));
    AddShape(RECT(150, 500, 550, 900), true, RGB(0, 0, 255), RGB(0, 0, 0));
    const QImage image = Render(QSize(150, 190), LxSheetDraw::LabelOutline | LxSheetDraw::OutlineShadow, 0);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("page_monochrome"),
                                     {16, 0.003}));
    // Ten pixels in is 75 units, inside the paper but short of the first object, which starts at
    // 100.
    EXPECT_EQ(image.pixel(Margin + 10, Margin + 10), qRgb(250, 240, 150)) << "the paper colour";
}

TEST_F(PageDrawing, ObjectsShowTheirDecorationsOnScreenAndNoneInPrint)
{
    LabelSheet(kLabelPrinter, 0);
    ShapeObj* merged = AddShape(RECT(80, 80, 620, 300), false, RGB(250, 220, 40), RGB(20, 20, 120));
    merged->m_pMergeField = m_link.GetMergeField(0);
    ShapeObj* parent = AddShape(RECT(80, 380, 620, 600), true, RGB(200, 220, 250), RGB(30, 60, 210));
    parent->m_nLinkStatus = LxLink::Parent;
    parent->m_nLinkID = 4;
    ShapeObj* child = AddShape(RECT(80, 680, 620, 900), false, RGB(220, 250, 220), RGB(20, 120, 20));
    // The child carries the same link number, 4, as the parent, and also a merge field, so one
    // object has both kinds of decoration.
    child->m_nLinkStatus = LxLink::Child;
    child->m_nLinkID = 4;
    child->m_pMergeField = m_link.GetMergeField(1);

    const DWORD sheetFlags = LxSheetDraw::LabelOutline | LxSheetDraw::TranslucentShadow;
    const QImage screen = Render(QSize(150, 190), sheetFlags, LxDraw::DottedFrame | LxDraw::MergeMark);
    EXPECT_TRUE(GoldenImage::Matches(screen, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("page_objects_screen"),
                                     {16, 0.003}));
    // In print the merge marks and link badges stay away; the objects look as drawn plainly.
    const QImage print = Render(QSize(150, 190), sheetFlags, LxDraw::MergeMark, true);
    const QImage plain = Render(QSize(150, 190), sheetFlags, 0, true);
    EXPECT_TRUE(GoldenImage::Similar(print, plain, QStringLiteral("page_objects_print"), {}));
    // This guards the comparison above: if the screen showed no decorations either, print and
    // plain would match without proving anything.
    EXPECT_GT(GoldenImage::DifferingFraction(screen, print, 16), 0.01);
    // The screen with the print flag shows no badge or mark either.
    const QImage undecorated = Render(QSize(150, 190), sheetFlags, LxDraw::MergeMark | LxDraw::NoDecorations);
    // Both images are drawn with printing off, so here it is the NoDecorations flag alone that has
    // to keep the marks away.
    const QImage bare = Render(QSize(150, 190), sheetFlags, 0);
    EXPECT_TRUE(GoldenImage::Similar(undecorated, bare, QStringLiteral("page_objects_nodecorations"), {}));
}

TEST_F(PageDrawing, PrinterResolutionsChooseThePenCorrection)
{
    LabelSheet(kLabelPrinter, 0);
    // Draws nothing and keeps the flags of its latest draw, so the test can read what DrawObjects
    // passed down.
    struct Recorder : CLxObj {
        using CLxObj::CLxObj;
        bool DrawContent(LxDC*, DWORD flags) override
        {
            seen = flags;
            return false;
        }
        DWORD seen = 0;
    };
    auto* obj = new Recorder(RECT(100, 100, 200, 200));
    doc->AddObject(obj, FALSE);
    struct Case {
        int dpiX, dpiY;
        DWORD set, clear;
    };
    // The caller passes 0, so the bits found come from DrawObjects. 180 x 360 and 300 x 600 each
    // bring a different correction bit, and the square 300 x 300 brings neither.
    const Case cases[] = {
        {180, 360, LxDraw::PenCorrection2, 0x800},
        {300, 600, 0x800, LxDraw::PenCorrection2},
        {300, 300, 0, 0x800 | LxDraw::PenCorrection2},
    };
    for (const Case& c : cases) {
        QImage image(40, 40, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, c.dpiX, c.dpiY);
        dc.SetPrinting(true);
        doc->DrawObjects(&dc, nullptr, nullptr, 0);
        EXPECT_EQ(obj->seen & c.set, c.set) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(obj->seen & c.clear, 0u) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(obj->seen & 0x30, 0x30u);
    }
    // On screen an explicit list loses the low four bits; the merge mark brings the badges.
    QImage image(40, 40, QImage::Format_RGB32);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    CLxObjList list;
    list.AddTail(obj);
    doc->DrawObjects(&dc, &list, nullptr, 0xF);
    // An exact comparison: the 0x30 and the pen correction bits of the printing cases must not
    // appear on screen either.
    EXPECT_EQ(obj->seen, 0u);
    doc->DrawObjects(&dc, nullptr, nullptr, LxDraw::MergeMark);
    EXPECT_EQ(obj->seen, LxDraw::MergeMark | 0x280000u);
    // A clip that misses the object leaves it out.
    obj->seen = 0;
    const RECT away(1000, 1000, 1100, 1100);
    CLxDoc::DrawProgress progress;
    int calls = 0;
    progress.callback = [&calls](CLxDoc::DrawProgress&) { ++calls; };
    doc->DrawObjects(&dc, nullptr, &away, 0, &progress);
    EXPECT_EQ(obj->seen, 0u);
    // The total is what tells a skipped object from one drawn with flags of 0.
    EXPECT_EQ(progress.total, 0);
    doc->DrawObjects(&dc, nullptr, nullptr, 0, &progress);
    EXPECT_EQ(progress.total, 1);
    // The counter runs over both calls, so 1 means that the clipped draw never reported progress
    // and the full one did so once for its single object.
    EXPECT_EQ(calls, 1);
}

}  // namespace
