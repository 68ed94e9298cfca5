// Arranged text: its guides, their geometry and handles, the text rules and the shaping.
#include "decor/ArrangeObj.h"
#include "decor/ArrangeTxtStatus.h"
#include "layout/LxGuideShape.h"
#include "layout/ObjectTestSupport.h"
#include "platform/text/LxFont.h"

#include <gtest/gtest.h>

namespace {

// Objects here are built by hand with round frame sizes, so the expected coordinates can be worked
// out from percentages.
class ArrangeObjTest : public ObjectTest {
protected:
    // Category and angle must both be set before CreateGuides, because the guides are made for the
    // one and laid out by the other.
    static std::unique_ptr<CArrangeObj, LxObjDelete> Make(int category, const RECT& frame, int angle = 0)
    {
        auto obj = MakeLxObj<CArrangeObj>(frame);
        obj->category = category;
        obj->m_nAngle = angle;
        obj->CreateGuides();
        return obj;
    }
    // The points a guide shows, in their order along it. The argument must be a guide made by
    // CreateGuides, as the cast is not checked.
    static std::vector<POINT> Shown(const CLxObj* guide)
    {
        return dynamic_cast<const LxGuideShape*>(guide)->GetGuideShownPoints();
    }
    // Sets a single-byte font and, as its partner for East Asian text, a font of charset 128. Both
    // faces must be installed for the shaping tests to mean anything.
    static void UseFont(CArrangeObj& obj, const QString& face)
    {
        obj.fontInfo.SetFaceName(face);
        obj.fontInfo.logFont.lfCharSet = 0;
        obj.fontInfo.SetSize(288);
        obj.multiByteFont.SetFaceName(QStringLiteral("IPAGothic"));
        obj.multiByteFont.logFont.lfCharSet = 128;
    }
    // Asks the object's current font for the glyph of one character, without any shaping, as an
    // independent value to compare with. Call it after SetText, since shaping can replace that
    // font.
    static WORD GlyphOf(const CArrangeObj& obj, char16_t c)
    {
        const LxFont font(obj.fontInfo.logFont);
        WORD glyph = 0;
        const WCHAR text[1] = {WCHAR(c)};
        font.GetGlyphIndices(text, 1, &glyph, 1);
        return glyph;
    }
};

TEST_F(ArrangeObjTest, CreatesTheGuidesOfEachCategoryOnTheDefaultRectangles)
{
    struct Case {
        int category;
        const char* guideClass;
        int shape;
        RECT base, sub;
    } cases[] = {
        {CArrangeObj::LINE, "CPolyObj", 2, {10, 60, 90, 80}, {10, 20, 90, 40}},
        {CArrangeObj::POLYLINE, "CPolyObj", 1, {10, 60, 90, 80}, {10, 20, 90, 40}},
        {CArrangeObj::CIRCLE, "CRectObj", 2, {25, 25, 75, 75}, {0, 0, 100, 100}},
        {CArrangeObj::RECTANGLE, "CRectObj", 0, {25, 25, 75, 75}, {0, 0, 100, 100}},
        {CArrangeObj::ARC, "CSineObj", 1, {10, 60, 90, 90}, {10, 10, 90, 70}},
        {CArrangeObj::SINE, "CSineObj", 0, {0, 40, 100, 99}, {0, 0, 100, 60}},
        {9, "CSineObj", 0, {0, 40, 100, 99}, {0, 0, 100, 60}},
    };
    // The rectangles are percentages of the frame. The centre guide starts on the same rectangle
    // as the sub guide, and the unknown category 9 ends up as SINE.
    for (const Case& c : cases) {
        auto obj = Make(c.category, RECT(0, 0, 1000, 500));
        // Comes after the guides were made, so the check of m_pDocument below shows that the
        // document is handed on to guides that exist already.
        obj->SetDocument(&m_doc);
        SCOPED_TRACE(c.category);
        ASSERT_TRUE(obj->baseGuide && obj->subGuide && obj->centerGuide);
        EXPECT_STREQ(obj->baseGuide->GetRuntimeClass()->m_lpszClassName, c.guideClass);
        EXPECT_EQ(dynamic_cast<LxGuideShape*>(obj->subGuide.get())->GetGuideShape(), c.shape);
        EXPECT_EQ(obj->baseRect, c.base);
        EXPECT_EQ(obj->subRect, c.sub);
        EXPECT_EQ(obj->centerRect, c.sub);
        EXPECT_EQ(obj->centerGuide->m_pDocument, &m_doc);
        EXPECT_EQ(obj->category, c.category == 9 ? CArrangeObj::SINE : c.category);
    }
    auto circle = Make(CArrangeObj::CIRCLE, RECT(0, 0, 1000, 500));
    // 25 and 75 percent of a frame 1000 wide and 500 high: 250 to 750 across and 125 to 375 down.
    EXPECT_EQ(circle->baseGuide->m_rect, RECT(250, 125, 750, 375));
    EXPECT_EQ(circle->subGuide->m_rect, RECT(0, 0, 1000, 500));
    int base = 0, minMax = 0;
    dynamic_cast<LxGuideShape*>(Make(CArrangeObj::ARC, RECT(0, 0, 100, 100))->baseGuide.get())
        ->GetGuideLevels(base, minMax);
    EXPECT_EQ(base, 50);
    EXPECT_EQ(minMax, 0);
}

TEST_F(ArrangeObjTest, MapsGuideRectanglesBothWaysAtEveryQuarterTurn)
{
    const RECT percent(10, 20, 30, 60);
    struct Case {
        int angle;
        RECT layout;
    } cases[] = {
        {0, {200, 300, 400, 500}},   {90, {500, 250, 900, 350}}, {180, {800, 400, 1000, 600}},
        {270, {300, 550, 700, 650}}, {45, {200, 300, 400, 500}},
    };
    // The frame is 1000 wide and 500 high and away from the origin, so a mixed-up axis or a
    // forgotten offset shows in the numbers. At 0 degrees the left edge is 100 + 10% of 1000 = 200
    // and the top is 200 + 20% of 500 = 300. At 90 degrees the horizontal percentages run down the
    // height, 200 + 10% of 500 = 250, and the vertical ones count from the right edge, 1100 - 60%
    // of 1000 = 500. An angle such as 45 is mapped like 0.
    CArrangeObj obj(RECT(100, 200, 1100, 700));
    for (const Case& c : cases) {
        obj.m_nAngle = c.angle;
        RECT out, back;
        obj.MapGuideRect(out, percent, CArrangeObj::PercentToLayout);
        EXPECT_EQ(out, c.layout) << c.angle;
        // The way back must give the exact percentages, or a guide would creep a little with every
        // change.
        obj.MapGuideRect(back, out, CArrangeObj::LayoutToPercent);
        EXPECT_EQ(back, percent) << c.angle;
    }
    // A frame without extent counts as 100 wide and high.
    CArrangeObj flat(RECT(0, 0, 0, 0));
    RECT out;
    // Turning layout units into percent divides by the extent, so an empty frame needs a
    // substitute. With 100 the numbers come out unchanged.
    flat.MapGuideRect(out, RECT(10, 20, 30, 40), CArrangeObj::LayoutToPercent);
    EXPECT_EQ(out, RECT(10, 20, 30, 40));
}

TEST_F(ArrangeObjTest, LaysTheLineGuidesPointsByAngle)
{
    // The order of the points matters, since text runs along them. At 0 degrees a line begins at
    // the lower left and rises to the right; at 180 degrees the same points are turned about the
    // frame's centre, so (100, 400) becomes (900, 100).
    struct Case {
        int category, angle;
        std::vector<POINT> base, sub;
    } cases[] = {
        {CArrangeObj::LINE, 0, {{100, 400}, {900, 300}}, {{100, 200}, {900, 100}}},
        {CArrangeObj::LINE, 180, {{900, 100}, {100, 200}}, {{900, 300}, {100, 400}}},
        {CArrangeObj::POLYLINE, 0, {{100, 400}, {500, 300}, {900, 400}}, {{100, 100}, {500, 200}, {900, 100}}},
        {CArrangeObj::POLYLINE, 90, {{200, 50}, {400, 250}, {200, 450}}, {{800, 50}, {600, 250}, {800, 450}}},
        {CArrangeObj::POLYLINE, 270, {{800, 450}, {600, 250}, {800, 50}}, {{200, 450}, {400, 250}, {200, 50}}},
    };
    for (const Case& c : cases) {
        auto obj = Make(c.category, RECT(0, 0, 1000, 500), c.angle);
        SCOPED_TRACE(testing::Message() << c.category << " at " << c.angle);
        EXPECT_EQ(Shown(obj->baseGuide.get()), c.base);
        EXPECT_EQ(Shown(obj->subGuide.get()), c.sub);
    }
}

TEST_F(ArrangeObjTest, CountsGuideModeHandlesPerKind)
{
    // Each guide brings its own handles: a polyline three, an arc two, a circle one. With a base
    // and a sub guide that makes 6, 4 and 2.
    EXPECT_EQ(Make(CArrangeObj::POLYLINE, RECT(0, 0, 1000, 500))->GetHandleCount(2), 6);
    EXPECT_EQ(Make(CArrangeObj::ARC, RECT(0, 0, 1000, 500))->GetHandleCount(2), 4);
    EXPECT_EQ(Make(CArrangeObj::CIRCLE, RECT(0, 0, 1000, 500))->GetHandleCount(2), 2);
    // The same circle in another mode: the count there does not come from the guides.
    EXPECT_EQ(Make(CArrangeObj::CIRCLE, RECT(0, 0, 1000, 500))->GetHandleCount(1), 8);
    auto single = Make(CArrangeObj::POLYLINE, RECT(0, 0, 1000, 500));
    single->subGuide.reset();
    EXPECT_EQ(single->GetHandleCount(2), 3);
    // One corner per guide: the base's, then the centre guide's in the sub guide's absence.
    EXPECT_EQ(single->GetHandlePoint(1, 2), single->baseGuide->m_rect.Normalized().TopLeft());
    EXPECT_EQ(single->GetHandlePoint(2, 2), single->centerGuide->m_rect.Normalized().TopLeft());
    auto line = Make(CArrangeObj::LINE, RECT(0, 0, 1000, 500));
    // Handles are numbered from 1 through the base guide and then on through the sub guide, so 4
    // is the end of the sub line.
    EXPECT_EQ(line->GetHandlePoint(1, 2), POINT(100, 400));
    EXPECT_EQ(line->GetHandlePoint(4, 2), POINT(900, 100));
}

TEST_F(ArrangeObjTest, DraggingTheRectangleBaseGuideKeepsItCentredThroughAResize)
{
    auto obj = Make(CArrangeObj::RECTANGLE, RECT(0, 0, 1000, 1000));
    EXPECT_EQ(obj->GetHandlePoint(1, 2), POINT(250, 250));
    // The opposite corner mirrors the dragged one about the frame's centre: 1000 - 100 = 900 and
    // 1000 - 200 = 800. The percentages are updated along with the rectangle, and the frame itself
    // stays.
    EXPECT_TRUE(obj->MoveHandleTo(1, 100, 200, 2));
    EXPECT_EQ(obj->baseGuide->m_rect, RECT(100, 200, 900, 800));
    EXPECT_EQ(obj->baseRect, RECT(10, 20, 90, 80));
    EXPECT_EQ(obj->m_rect, RECT(0, 0, 1000, 1000));
    // Outside the frame the handle stops at its edge.
    obj->MoveHandleTo(2, -50, -50, 2);
    EXPECT_EQ(obj->subGuide->m_rect, RECT(0, 0, 1000, 1000));
    // A resize lays the guides out again from their percentages: 10 and 90 percent of the new
    // width of 2000 are 200 and 1800.
    EXPECT_TRUE(obj->SetRect(RECT(0, 0, 2000, 1000)));
    EXPECT_EQ(obj->baseGuide->m_rect, RECT(200, 200, 1800, 800));
    // Setting the rectangle it already has reports no change.
    EXPECT_FALSE(obj->SetRect(RECT(0, 0, 2000, 1000)));
}

TEST_F(ArrangeObjTest, ConstrainsCornerHandlesOntoTheGuideDiagonal)
{
    auto obj = Make(CArrangeObj::CIRCLE, RECT(0, 0, 1000, 1000));
    const RECT none;
    // The circle's guide is square here, so its diagonal has equal coordinates. In these cases the
    // one farther from the centre at 500 wins: 900 is 400 away and 600 only 100, so the point
    // becomes (900, 900). In the next case 100 is farther away than 450.
    EXPECT_EQ(obj->ConstrainHandlePoint(1, POINT(600, 900), 2, none), POINT(900, 900));
    EXPECT_EQ(obj->ConstrainHandlePoint(1, POINT(100, 450), 2, none), POINT(100, 100));
    EXPECT_EQ(obj->ConstrainHandlePoint(1, POINT(300, 300), 2, none), POINT(300, 300));
    auto line = Make(CArrangeObj::LINE, RECT(0, 0, 1000, 1000));
    // A line's handles are its end points and may go anywhere, so the point comes back as given.
    EXPECT_EQ(line->ConstrainHandlePoint(1, POINT(600, 900), 2, none), POINT(600, 900));
}

TEST_F(ArrangeObjTest, KeepsTheTextOnOneLine)
{
    CArrangeObj obj(RECT(0, 0, 1000, 500));
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"a\r\nb", u"a b"}, {u"a\n\rb\nc\rd", u"a b c d"}};
    // A carriage return and line feed side by side, in either order, count as one break and give
    // one space; alone, each gives a space of its own.
    for (const Case& c : cases) {
        obj.SetText(QString::fromUtf16(c.in), 0);
        QString text;
        obj.GetText(text);
        EXPECT_EQ(text, QString::fromUtf16(c.out));
    }
    // A locked object ignores the new text without any report, so the result of the last case is
    // still there.
    obj.m_nLock = LxLock::User;
    obj.SetText(QStringLiteral("locked"), 0);
    EXPECT_EQ(obj.text, QString::fromUtf16(u"a b c d"));
}

TEST_F(ArrangeObjTest, FindsPointsOnTheEllipseAndOnPaths)
{
    auto obj = Make(CArrangeObj::CIRCLE, RECT(0, 0, 1000, 600));
    ASSERT_EQ(obj->baseGuide->m_rect, RECT(250, 150, 750, 450));
    struct Case {
        int param;
        POINT expected;
    } cases[] = {{0, {750, 300}}, {900, {500, 150}}, {1800, {250, 300}}, {2700, {500, 450}}, {4500, {500, 150}}};
    // On a circle the parameter is an angle in tenths of a degree, counted counter-clockwise from
    // the right: 900 is the top at (500, 150). 4500 is a full turn and 900 more, and gives the
    // same point.
    for (const Case& c : cases) {
        POINT p;
        ASSERT_TRUE(obj->PointOnGuide(obj->baseGuide.get(), c.param, &p, nullptr));
        EXPECT_NEAR(p.x, c.expected.x, 1) << c.param;
        EXPECT_NEAR(p.y, c.expected.y, 1) << c.param;
    }
    // The orientation modes 2-5 give every glyph a fixed direction on the page.
    obj->orient = 2;
    obj->m_nAngle = 90;
    int direction = -1;
    // Either output may be null when it is not wanted.
    obj->PointOnGuide(obj->baseGuide.get(), 300, nullptr, &direction);
    EXPECT_EQ(direction, 2700);
    // A missing guide leaves the outputs as they were.
    POINT untouched(7, 8);
    direction = 5;
    EXPECT_FALSE(obj->PointOnGuide(nullptr, 0, &untouched, &direction));
    EXPECT_EQ(untouched, POINT(7, 8));
    EXPECT_EQ(direction, 5);

    // A guide whose points coincide still has a length: every segment counts a tenth.
    auto box = Make(CArrangeObj::RECTANGLE, RECT(0, 0, 1000, 1000));
    box->baseGuide->m_rect = RECT(300, 300, 300, 300);
    std::vector<POINT> points;
    std::vector<int64_t> segments;
    EXPECT_EQ(box->GetGuidePolyline(box->baseGuide.get(), points, segments), 5);
    POINT p;
    ASSERT_TRUE(box->PointOnGuide(box->baseGuide.get(), 500, &p, &direction));
    EXPECT_EQ(p, POINT(300, 300));
    EXPECT_EQ(direction, 0);

    // Along a line the point moves in per mille of its length and the direction follows it.
    auto line = Make(CArrangeObj::LINE, RECT(0, 0, 1000, 500));
    // Moves the base guide away, while the point is asked of the sub guide, which must not follow
    // it.
    line->baseGuide->SetRect(RECT(0, 0, 1000, 0));
    ASSERT_TRUE(line->PointOnGuide(line->subGuide.get(), 500, &p, &direction));
    // The sub line runs from (100, 200) to (900, 100), so 500 per mille is its middle, (500, 150).
    // Its slope of 100 over 800 is about 7.1 degrees, given as 71 tenths.
    EXPECT_NEAR(p.x, 500, 1);
    EXPECT_NEAR(p.y, 150, 1);
    EXPECT_EQ(direction, 71);  // rising 100 over 800 to the right: counter-clockwise
}

TEST_F(ArrangeObjTest, MeasuresTheMeanDistanceBetweenTheGuides)
{
    struct Case {
        int category;
        int distance;
    } cases[] = {
        {CArrangeObj::LINE, 400},
        {CArrangeObj::POLYLINE, 400},
        {CArrangeObj::CIRCLE, 250},
        {CArrangeObj::RECTANGLE, 250},
    };
    // The polylines bend towards each other: 600 apart at the ends and 200 in the middle, which is
    // 400 on average. The circles have radii of 250 and 500.
    for (const Case& c : cases) {
        auto obj = Make(c.category, RECT(0, 0, 1000, 1000));
        EXPECT_NEAR(obj->MeanGuideDistance(), c.distance, 2) << c.category;
        obj->subGuide.reset();
        // -1 says that there is no distance to give, while GuideDistanceAt below answers 0 for the
        // same object. Callers cannot treat the two alike.
        EXPECT_EQ(obj->MeanGuideDistance(), -1);
        // Without a sub guide the sub point is the base point; without a base guide there is none.
        EXPECT_EQ(obj->GuideDistanceAt(250), 0);
        obj->baseGuide.reset();
        CArrangeObj::GuideMeasure measure;
        EXPECT_FALSE(obj->MeasureGuide(measure));
    }
    for (int curve : {CArrangeObj::ARC, CArrangeObj::SINE})
        EXPECT_GT(Make(curve, RECT(0, 0, 1000, 1000))->MeanGuideDistance(), 0) << curve;
}

TEST_F(ArrangeObjTest, AnswersQueriesAndNamesItself)
{
    CArrangeObj obj(RECT(0, 0, 100, 100));
    QString name;
    obj.GetTypeName(name);
    EXPECT_EQ(name, QStringLiteral("Arrange Text"));
    EXPECT_EQ(obj.QueryInt(LxQuery::Supported), 1);  // no base guide
    EXPECT_EQ(obj.QueryInt(LxQuery::ContentKind), 197);
    EXPECT_EQ(obj.QueryInt(LxQuery::MergeKinds), 0x40AFF);
    EXPECT_EQ(obj.GetCapabilities(0xFFFFFFFFu), 0x313Fu);
}

TEST_F(ArrangeObjTest, TakesTheCharacterGapFromTheParagraphGroupOnly)
{
    CArrangeObj obj(RECT(0, 0, 100, 100));
    CArrangeTxtStatus status;
    status.values[0] = 12;
    // The status is no panel and only travels in a panel pointer. Going through CObject first
    // fixes the address that is passed to that of its CObject part.
    auto* value = reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&status));
    // Returns 1 for this group as well, though the gap is left alone: the result does not tell
    // whether the value was taken.
    EXPECT_EQ(obj.LoadStyleFromPanel(0x800, 8, value), 1);  // the settings message's group
    EXPECT_EQ(obj.charGap, 0);
    EXPECT_EQ(obj.LoadStyleFromPanel(0x200, 8, value), 1);
    EXPECT_EQ(obj.charGap, 12);
    // The mirrored alignment travels with a selector nothing acts on.
    obj.alignment = CArrangeObj::LEFT;
    obj.SetRightToLeft(TRUE);
    EXPECT_EQ(obj.alignment, CArrangeObj::LEFT);
    EXPECT_EQ(obj.charGap, 12);
}

TEST_F(ArrangeObjTest, ClonesWithItsGuidesAndSettings)
{
    auto obj = Make(CArrangeObj::ARC, RECT(0, 0, 1000, 500));
    obj->SetText(QStringLiteral("Clone"), 0);
    obj->charGap = 7;
    obj->orient = 3;
    LxObjPtr copy = obj->Clone();
    auto* arranged = dynamic_cast<CArrangeObj*>(copy.get());
    ASSERT_TRUE(arranged);
    EXPECT_EQ(arranged->text, QStringLiteral("Clone"));
    // The glyphs come along with the text, so the copy holds its shaped form too.
    EXPECT_EQ(arranged->glyphs, obj->glyphs);
    EXPECT_EQ(arranged->charGap, 7);
    EXPECT_EQ(arranged->orient, 3);
    ASSERT_TRUE(arranged->baseGuide && arranged->subGuide);
    // The copy must own guides of its own; shared ones would move in both objects when a handle of
    // one is dragged.
    EXPECT_NE(arranged->baseGuide.get(), obj->baseGuide.get());
    EXPECT_EQ(arranged->baseGuide->m_rect, obj->baseGuide->m_rect);
    EXPECT_EQ(arranged->subRect, obj->subRect);
}

// ---- Shaping --------------------------------------------------------------------------------

TEST_F(ArrangeObjTest, ShapesLatinTextIntoOneGlyphPerCharacter)
{
    CArrangeObj obj(RECT(0, 0, 1000, 500));
    UseFont(obj, QStringLiteral("DejaVu Sans"));
    obj.SetText(QStringLiteral("Abc"), 0);
    ASSERT_EQ(obj.glyphs.size(), 3u);
    EXPECT_EQ(obj.glyphIndexFlag, 1);
    EXPECT_EQ(obj.glyphs[0], GlyphOf(obj, u'A'));
    // One entry for each character, giving the index of its glyph. Here each character has one
    // glyph, so the map simply counts up.
    EXPECT_EQ(obj.clusterMap, (std::vector<WORD>{0, 1, 2}));
    ASSERT_EQ(obj.advances.size(), 3u);
    EXPECT_GT(obj.advances[0], 0);
    EXPECT_EQ(obj.glyphOffsets.size(), 3u);
    // An empty text must clear the arrays, or the glyphs of the old text would remain.
    obj.SetText(QString(), 0);
    EXPECT_TRUE(obj.glyphs.empty());
    EXPECT_TRUE(obj.advances.empty());
}

TEST_F(ArrangeObjTest, ShapesHebrewInVisualOrderInARightToLeftDocument)
{
    const QString text = QString::fromUtf16(u"ab \u05D0\u05D1");
    for (int rtl : {1, 0}) {
        m_doc.m_bRightToLeft = rtl;
        CArrangeObj obj(RECT(0, 0, 1000, 500));
        obj.SetDocument(&m_doc);
        UseFont(obj, QStringLiteral("DejaVu Sans"));
        obj.SetText(text, 0);
        // The text is a, b, a space, alef and bet. In a right-to-left document the visual order is
        // bet, alef, space, a, b; in a left-to-right one it is a, b, space, bet, alef. So b or
        // alef is the last glyph, depending on the document.
        ASSERT_EQ(obj.glyphs.size(), 5u);
        if (rtl) {
            EXPECT_EQ(obj.glyphs[0], GlyphOf(obj, u'\u05D1'));
            EXPECT_EQ(obj.glyphs[1], GlyphOf(obj, u'\u05D0'));
            EXPECT_EQ(obj.glyphs[4], GlyphOf(obj, u'b'));
        } else {
            EXPECT_EQ(obj.glyphs[0], GlyphOf(obj, u'a'));
            EXPECT_EQ(obj.glyphs[4], GlyphOf(obj, u'\u05D0'));
        }
    }
}

TEST_F(ArrangeObjTest, ShapesThaiAndSwitchesJapaneseToTheMultiByteFont)
{
    CArrangeObj thai(RECT(0, 0, 1000, 500));
    UseFont(thai, QStringLiteral("DejaVu Sans"));
    thai.SetText(QString::fromUtf16(u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"), 0);
    // The map has an entry for each of the six characters. The number of glyphs is not checked,
    // since marks may be combined with their base letters.
    EXPECT_EQ(thai.clusterMap.size(), 6u);
    ASSERT_FALSE(thai.glyphs.empty());
    // Glyph 0 is the font's sign for a missing character, so none may be left in the result.
    for (WORD g : thai.glyphs)
        EXPECT_NE(g, 0);

    CArrangeObj japanese(RECT(0, 0, 1000, 500));
    UseFont(japanese, QStringLiteral("DejaVu Sans"));
    japanese.SetText(QString::fromUtf16(u"\u65E5\u672C"), 0);
    EXPECT_NE(japanese.fontInfo.GetMultiByteCharsetKind(), 0);
    // Shaping changed the object's own font to the face of multiByteFont but kept the size set
    // before. The glyph numbers belong to that new face.
    EXPECT_EQ(japanese.fontInfo.FaceName(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(japanese.fontInfo.size, 288);
    ASSERT_EQ(japanese.glyphs.size(), 2u);
    EXPECT_NE(japanese.glyphs[0], 0);
    // A single-byte font is refused while the text holds such characters.
    CLxFontInfo latin = japanese.fontInfo;
    latin.SetFaceName(QStringLiteral("DejaVu Sans"));
    latin.logFont.lfCharSet = 0;
    // Taking this font would leave the two characters without glyphs of their own charset, so the
    // object keeps the one it has.
    japanese.SetFontInfo(latin);
    EXPECT_EQ(japanese.fontInfo.FaceName(), QStringLiteral("IPAGothic"));
}

}  // namespace
