// Arranged text drawn whole at screen and printer resolution, compared with goldens; the
// printer pages also go through a PDF. A printed page records only the glyphs on it, and
// the clip once.
#include "decor/ArrangeObj.h"

#include "DecorTestSupport.h"
#include "common/CountingPageDevice.h"
#include "common/GoldenImage.h"
#include "common/LayoutFileObject.h"
#include "common/LayoutImage.h"
#include "common/PdfRaster.h"
#include "layout/ObjectTestSupport.h"

#include <algorithm>
#include <functional>

namespace {

// Draws arranged text from a table of scenes and checks the pixels, then counts what printing such
// text records. Each scene carries a factory; the parameterised test calls it with its own
// document, draws the object at 96 and 300 dpi against stored images, and at 300 dpi also prints
// it to an image and to a PDF and compares those two. The factories keep one order: category and
// angle, then guides, then font, and the text last. Object coordinates are 720 to the inch. A
// separate test bounds the recorded paths and clip changes for a very long text and a short one.
const ImageTolerance kArrangeTolerance{8, 0.004};
// Used between the printed image and the rasterised PDF. The channel limit is the same 8, but a
// larger fraction may differ, because two different output routes are compared.
const ImageTolerance kArrangePrintTolerance{8, 0.006};

using ArrangeScenePtr = std::unique_ptr<CArrangeObj, LxObjDelete>;

// The name does more than label a scene: it forms the golden's file name and the test's name, and
// the test looks in it for "hebrew" and "reversal" to choose the text direction and the backdrop.
// Renaming a scene can therefore change how it is drawn.
struct ArrangeScene {
    const char* name;
    QSize inches100;  // the page in 1/100 inch
    // A factory rather than a finished object, because the document it needs belongs to the
    // fixture and exists only while a test runs. The caller owns the result.
    std::function<ArrangeScenePtr(CLxDoc*)> make;
};

// An object of a category in a 2.5 x 1 inch frame (turned frames stand upright), black text.
ArrangeScenePtr ArrangeOn(CLxDoc* doc, int category, const QString& text, int orient = 0, int angle = 0,
                          CLxFontInfo font = DecorTestFont(240))
{
    // The long side is 1800 units, 2.5 inches, and the short one 720. An angle of 90 gives 90 %
    // 180 = 90, so the frame is 720 wide and 1800 high and needs the 125 by 275 page; 0 and 180
    // keep it lying down.
    const RECT frame = angle % 180 != 0 ? RECT(36, 36, 756, 1836) : RECT(36, 36, 1836, 756);
    auto obj = MakeLxObj<CArrangeObj>(frame);
    obj->SetDocument(doc);
    obj->category = category;
    obj->m_nAngle = angle;
    obj->orient = orient;
    // Has to follow the category and the angle, since the guides are made to suit both.
    obj->CreateGuides();
    obj->fontInfo = font;
    // Only a circle gets a range here. 270 and 90 lie half a turn apart, so the text has half of
    // the circle to stand on.
    if (category == CArrangeObj::CIRCLE) {
        obj->beginOfRange = 270;
        obj->endOfRange = 90;
    }
    obj->SetText(text, 0);
    return obj;
}

// Text, category and size are the same for each effect, so their goldens differ by the effect
// alone. The effect is put into the font before ArrangeOn, which sets the text as its last step.
ArrangeScenePtr Effect(CLxDoc* doc, int effect)
{
    CLxFontInfo font = DecorTestFont(240);
    font.effect = effect;
    auto obj = ArrangeOn(doc, CArrangeObj::SINE, QStringLiteral("Effect text"), 0, 0, font);
    return obj;
}

// A text running down a vertical line.
ArrangeScenePtr DownALine(CLxDoc* doc, const QString& text, int orient, const CLxFontInfo& font)
{
    auto obj = MakeLxObj<CArrangeObj>(RECT(36, 36, 756, 1836));
    obj->SetDocument(doc);
    obj->category = CArrangeObj::LINE;
    // At a quarter turn the line guides run from their top-left to their bottom-right corner.
    obj->m_nAngle = 90;
    obj->CreateGuides();
    // The quarter turn was wanted only while the guides were made. Object and guides go back to 0
    // together, and the rectangles below then place the lines directly, so no turn is left to add
    // to them.
    obj->m_nAngle = 0;
    obj->baseGuide->m_nAngle = obj->subGuide->m_nAngle = 0;
    // Both guides have no width, which makes them vertical lines of 1660 units. The second one
    // runs 210 units to the left of the first.
    obj->baseGuide->SetRect(RECT(500, 100, 500, 1760));
    obj->subGuide->SetRect(RECT(290, 100, 290, 1760));
    obj->orient = orient;
    obj->fontInfo = font;
    obj->SetText(text, 0);
    return obj;
}

class ArrangeTextRenderTest : public ObjectTest, public testing::WithParamInterface<ArrangeScene> {};

TEST_P(ArrangeTextRenderTest, MatchesGoldensAndPrintsTheSame)
{
    const ArrangeScene& scene = GetParam();
    // Set before the factory runs, because the text is already set on the object inside it.
    m_doc.m_bRightToLeft = QByteArray(scene.name).contains("hebrew") ? 1 : 0;
    ArrangeScenePtr obj = scene.make(&m_doc);
    for (int dpi : {96, 300}) {
        // Multiplying before dividing keeps the integer arithmetic exact: 275 * 96 / 100 is 264
        // pixels, while 96 / 100 on its own would be 0.
        const QSize size(scene.inches100.width() * dpi / 100, scene.inches100.height() * dpi / 100);
        // Reversed black text shows white on black.
        const bool dark = QByteArray(scene.name).contains("reversal");
        // Shared by the screen, print and PDF passes, so that each new surface gets the same
        // backdrop before the object is drawn over it.
        const auto draw = [&](LxDC& dc, DWORD flags) {
            if (dark)
                dc.FillSolidRect(obj->m_rect, RGB(0, 0, 0));
            obj->Draw(&dc, flags);
        };
        const QImage image = PaintLayoutImage(size, dpi, [&](LxDC& dc) { draw(dc, 0); });
        const QString name =
            QStringLiteral("arrange_") + QString::fromLatin1(scene.name) + QStringLiteral("_%1").arg(dpi);
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), name, kArrangeTolerance));
        // The 96 dpi pass ends with its golden. Only 300 dpi goes on to the printer checks.
        if (dpi != 300)
            continue;
        const auto print = [&](LxDC& dc) {
            dc.SetPrinting(true);
            draw(dc, LxDraw::NoDecorations);
        };
        const QImage printed = PaintLayoutImage(size, dpi, print);
        const QImage pdf = RenderPdf(size, dpi, dpi, [&](LxDC& dc) {
            // The PDF context gets its scale here: 720 units become dpi device units, so at 300
            // dpi the frame's right edge at 1836 falls on pixel 765 of 825.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            print(dc);
        });
        // Measured in both directions and judged by the larger result, so that a mark found in
        // only one of the two pictures counts whichever one it is in.
        const double differ = std::max(StrayFraction(pdf, printed, kArrangePrintTolerance.channel),
                                       StrayFraction(printed, pdf, kArrangePrintTolerance.channel));
        EXPECT_LE(differ, kArrangePrintTolerance.fraction) << name.toStdString();
        // Reached only after the expectation above has failed. The result is not used, so this
        // call does not decide the test.
        if (differ > kArrangePrintTolerance.fraction)
            GoldenImage::Similar(pdf, printed, name + QStringLiteral("_pdf"), kArrangePrintTolerance);
    }
    m_doc.m_bRightToLeft = 0;
}

const QString kSample = QStringLiteral("Arranged text");

// The first six scenes take each category once, with the orientation as the number in the name;
// the next eight go through the font effects, and the rest through scripts and fonts. The last
// argument turns the scene name into the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Objects, ArrangeTextRenderTest,
    testing::Values(
        ArrangeScene{
            "line_0_turned", {125, 275}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::LINE, kSample, 0, 90); }},
        ArrangeScene{
            "polyline_1", {275, 125}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::POLYLINE, kSample, 1); }},
        ArrangeScene{"circle_2", {275, 125}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::CIRCLE, kSample, 2); }},
        ArrangeScene{
            "rectangle_0", {275, 125}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::RECTANGLE, kSample, 0); }},
        ArrangeScene{"arc_1", {275, 125}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::ARC, kSample, 1); }},
        ArrangeScene{"sine_2", {275, 125}, [](CLxDoc* d) { return ArrangeOn(d, CArrangeObj::SINE, kSample, 2); }},
        ArrangeScene{"effect_none", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::NoEffect); }},
        ArrangeScene{"effect_shadowlight", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::ShadowLight); }},
        ArrangeScene{"effect_shadow", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::Shadow); }},
        ArrangeScene{"effect_horizontal", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::Horizontal); }},
        ArrangeScene{"effect_outline", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::Outline); }},
        ArrangeScene{"effect_surround", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::Surround); }},
        ArrangeScene{"effect_frameout", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::FrameOut); }},
        ArrangeScene{"effect_reversal", {275, 125}, [](CLxDoc* d) { return Effect(d, LxFontEffect::Reversal); }},
        ArrangeScene{"combining_accent",
                     {275, 125},
                     [](CLxDoc* d) {
                         // Three letters, each followed by a combining mark, six code units in
                         // all. Unicode has no single character for the accented x or q, so their
                         // marks have to be placed over the letters.
                         return ArrangeOn(d, CArrangeObj::LINE, QString::fromUtf16(u"x\u0301y\u0308q\u0303"), 0, 0,
                                          DecorTestFont(360, u"DejaVu Sans"));
                     }},
        ArrangeScene{"hebrew_rtl",
                     {275, 125},
                     [](CLxDoc* d) {
                         return ArrangeOn(d, CArrangeObj::ARC, QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD abc"), 0,
                                          0, DecorTestFont(300, u"DejaVu Sans"));
                     }},
        ArrangeScene{"cjk_line",
                     {275, 125},
                     [](CLxDoc* d) {
                         return ArrangeOn(d, CArrangeObj::LINE,
                                          QString::fromUtf16(u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57"), 0, 0,
                                          DecorTestFont(300, u"IPAGothic", SHIFTJIS_CHARSET));
                     }},
        ArrangeScene{"cjk_upright_down",
                     {125, 275},
                     [](CLxDoc* d) {
                         // The same six characters as in the scene before, now down a vertical
                         // line, with the page turned to hold the upright frame.
                         return DownALine(d, QString::fromUtf16(u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57"), 2,
                                          DecorTestFont(300, u"IPAGothic", SHIFTJIS_CHARSET));
                     }},
        ArrangeScene{"cff_curves",
                     {275, 125},
                     [](CLxDoc* d) {
                         return ArrangeOn(d, CArrangeObj::ARC, QStringLiteral("CFF curves"), 0, 0,
                                          DecorTestFont(300, u"Nimbus Sans"));
                     }}),
    [](const testing::TestParamInfo<ArrangeScene>& info) { return std::string(info.param.name); });

using ArrangeTextPrintTest = ObjectTest;

TEST_F(ArrangeTextPrintTest, APrintedPageRecordsTheGlyphsOnItAndTheClipOnce)
{
    // A layout whose 50,000 letters stand on a polyline guide across a frame 139 inches long,
    // centred on it, far past the end of a label of 40 inches: few of them reach the page.
    CLxDoc doc;
    CArrangeObj* longText =
        OpenLayoutFileObject<CArrangeObj>(doc, QStringLiteral(CARDENO_TEST_DATA "/arrange_long_text.lbx"), m_dir);
    ASSERT_NE(longText, nullptr);
    // Makes sure the file really brought in the long text; with few glyphs the limit on paths
    // below would prove nothing.
    ASSERT_EQ(longText->glyphs.size(), 50000u);
    // The page size is in points: 2880 by 72 is 40 inches by 1.
    const PaintCounts counted = PrintCounted(*longText, QSizeF(2880, 72), 300);
    // Without a lower bound, a page on which nothing was drawn would pass the limit that follows.
    EXPECT_GT(counted.paths, 0);
    EXPECT_LE(counted.paths, 1000);
    // A clip set anew for each glyph would make this number grow with the paths.
    EXPECT_LE(counted.clipChanges, 2);

    // Every glyph of a text on the page is recorded, one fill each, under one clip.
    ArrangeScenePtr sample = ArrangeOn(&m_doc, CArrangeObj::SINE, QStringLiteral("Arranged text"));
    const PaintCounts shown = PrintCounted(*sample, QSizeF(198, 90), 300);
    // The text has 13 characters, but the space has nothing to fill: 8 letters and 4 make 12
    // paths.
    EXPECT_EQ(shown.paths, 12);
    EXPECT_LE(shown.clipChanges, 2);
}

}  // namespace
