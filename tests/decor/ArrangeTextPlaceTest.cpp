// Arranged text laid along its guides: fitting, spreading, path parameters, anchors, and the
// glyphs drawn one by one.
#include "decor/ArrangeObj.h"

#include "DecorTestSupport.h"
#include "common/LayoutImage.h"
#include "layout/LxGuideShape.h"
#include "layout/ObjectTestSupport.h"
#include "platform/Object.h"
#include "platform/text/LxFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

using ArrangePtr = std::unique_ptr<CArrangeObj, LxObjDelete>;

class ArrangeTextPlaceTest : public ObjectTest {
protected:
    ArrangePtr Make(int category, const QString& text, const RECT& frame = RECT(0, 0, 2000, 600), int size = 200,
                    const char16_t* face = u"Liberation Sans")
    {
        auto obj = MakeLxObj<CArrangeObj>(frame);
        obj->SetDocument(&m_doc);
        obj->category = category;
        obj->CreateGuides();
        obj->fontInfo = DecorTestFont(size, face);
        obj->SetText(text, 0);
        return obj;
    }
    // The cell advance of a glyph of the object at its current width.
    static int Advance(const CArrangeObj& obj, int glyph)
    {
        GLYPHMETRICS gm{};
        LxFont(obj.fontInfo.logFont)
            .GetGlyphOutline(obj.glyphs[size_t(glyph)], GGO_METRICS | (obj.glyphIndexFlag ? GGO_GLYPH_INDEX : 0), &gm);
        return gm.gmCellIncX;
    }
    static int64_t PathLength(const CArrangeObj& obj)
    {
        CArrangeObj::GuideMeasure m;
        obj.MeasureGuide(m);
        return m.total;
    }
    static QImage Render(CArrangeObj& obj, QSize size = QSize(300, 100), int dpi = 96)
    {
        return PaintLayoutImage(size, dpi, [&](LxDC& dc) { obj.Draw(&dc, 0); });
    }
    // Columns (or rows) of the image that hold dark ink: first and last, -1 when none.
    static std::pair<int, int> InkSpan(const QImage& image, bool across = false)
    {
        int first = -1, last = -1;
        const int n = across ? image.height() : image.width();
        for (int i = 0; i < n; ++i) {
            bool ink = false;
            for (int j = 0; j < (across ? image.width() : image.height()) && !ink; ++j)
                ink = qGray(across ? image.pixel(j, i) : image.pixel(i, j)) < 128;
            if (ink) {
                last = i;
                if (first < 0)
                    first = i;
            }
        }
        return {first, last};
    }
};

TEST_F(ArrangeTextPlaceTest, PlacesByAlignmentOnALine)
{
    auto obj = Make(CArrangeObj::LINE, QStringLiteral("AVW"));
    obj->charGap = 10;
    const int64_t total = PathLength(*obj);
    CArrangeObj::Placement p;
    obj->alignment = CArrangeObj::LEFT;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    TEXTMETRICW tm{};
    LOGFONTW natural = obj->fontInfo.logFont;
    natural.lfWidth = 0;
    LxFont(natural).GetTextMetrics(&tm);
    const int gap = 10 * tm.tmAveCharWidth / 100;
    // Half a glyph's width with its gap, in per mille of the path.
    auto half = [&](int glyph) {
        const int units = (Advance(*obj, glyph) + gap) / 2;
        return 1000.0 * units / double(total);
    };
    // The first glyph's parameter is half its width with its gap, in per mille of the path.
    EXPECT_NEAR(p.positions[0], half(0), 1.0);
    EXPECT_EQ(p.gap, 10);
    obj->alignment = CArrangeObj::RIGHT;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    // The last glyph ends at the range end.
    EXPECT_NEAR(p.positions[2] + half(2), 1000.0, 2.0);
    obj->alignment = CArrangeObj::CENTER;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    EXPECT_NEAR(p.positions[0] - half(0), 1000.0 - p.positions[2] - half(2), 2.0);
    // JUSTIFY spreads the slack into equal shares around every glyph.
    obj->SetText(QStringLiteral("nnnn"), 0);
    obj->alignment = CArrangeObj::JUSTIFY;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    const int step = p.positions[1] - p.positions[0];
    EXPECT_NEAR(p.positions[2] - p.positions[1], step, 1);
    EXPECT_NEAR(p.positions[3] - p.positions[2], step, 1);
    EXPECT_NEAR(p.positions[0], 1000 - p.positions[3], 4);
    // A range that is not the whole path holds the text within it.
    obj->beginOfRange = 20;
    obj->endOfRange = 60;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    EXPECT_GT(p.positions[0], 200);
    EXPECT_LT(p.positions[3], 600);
}

TEST_F(ArrangeTextPlaceTest, LowersTheGapBeforeNarrowingAndSpreadsNarrowedTextEvenly)
{
    // A guide just long enough for the text without its gap: the gap goes, the width stays.
    auto obj = Make(CArrangeObj::LINE, QStringLiteral("nnnnnn"), RECT(0, 0, 900, 300));
    obj->charGap = 5;
    obj->alignment = CArrangeObj::LEFT;
    TEXTMETRICW tm{};
    LOGFONTW natural = obj->fontInfo.logFont;
    natural.lfWidth = 0;
    LxFont(natural).GetTextMetrics(&tm);
    const int64_t bare = 6 * int64_t(Advance(*obj, 0));
    obj->baseGuide->SetRect(RECT(0, 200, LONG(bare + 6 * (5 * tm.tmAveCharWidth / 100) / 2), 200));
    const int64_t total = PathLength(*obj);
    ASSERT_GT(total, bare);
    ASSERT_LT(total, bare + 6 * (5 * tm.tmAveCharWidth / 100));
    CArrangeObj::Placement p;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    EXPECT_LT(p.gap, 5);
    EXPECT_EQ(obj->charGap, 5);
    EXPECT_EQ(obj->fontInfo.logFont.lfWidth, tm.tmAveCharWidth);
    EXPECT_EQ(p.alignment, CArrangeObj::LEFT);

    // Too long even without a gap: the gap is 0, the glyphs narrower, spread over the range.
    struct Case {
        int category;
        int alignment;
        int expected;
    } cases[] = {
        {CArrangeObj::LINE, CArrangeObj::LEFT, CArrangeObj::kSpreadEvenly},
        {CArrangeObj::SINE, CArrangeObj::CENTER, CArrangeObj::kSpreadEvenly},
        {CArrangeObj::POLYLINE, CArrangeObj::JUSTIFY, CArrangeObj::JUSTIFY},
        {CArrangeObj::CIRCLE, CArrangeObj::CENTER, CArrangeObj::CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        auto narrow = Make(c.category, QStringLiteral("nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"), RECT(0, 0, 900, 300));
        narrow->charGap = 5;
        narrow->alignment = c.alignment;
        ASSERT_TRUE(narrow->ComputeGlyphPositions(p));
        EXPECT_EQ(p.gap, 0);
        EXPECT_EQ(narrow->charGap, 5);
        EXPECT_LT(narrow->fontInfo.logFont.lfWidth, tm.tmAveCharWidth);
        EXPECT_EQ(p.alignment, c.expected);
        if (c.category == CArrangeObj::LINE) {
            // Equal glyphs spread evenly: equal steps, half a step at each end.
            const int step = p.positions[1] - p.positions[0];
            for (size_t i = 2; i < p.positions.size(); ++i)
                EXPECT_NEAR(p.positions[i] - p.positions[i - 1], step, 1) << i;
            EXPECT_NEAR(p.positions.front(), 1000 - p.positions.back(), 5);
        }
    }
}

TEST_F(ArrangeTextPlaceTest, FitsInBoundedStepsWhateverTheStoredWidthAndGap)
{
    for (int stored : {INT_MAX, INT_MIN, 1000000}) {
        SCOPED_TRACE(stored);
        auto obj = Make(CArrangeObj::LINE, QStringLiteral("Arranged text"), RECT(0, 0, 900, 300));
        obj->charWidth = stored;
        obj->charGap = stored;
        CArrangeObj::Placement p;
        ASSERT_TRUE(obj->ComputeGlyphPositions(p));
        EXPECT_EQ(obj->charWidth, stored);
        EXPECT_EQ(obj->charGap, stored);
        EXPECT_EQ(p.gap, 0);
        // Drawn, it stays within the frame.
        const QImage image = Render(*obj, QSize(200, 60));
        EXPECT_LE(InkSpan(image).second, 900 * 96 / 720 + 1);
    }
}

TEST_F(ArrangeTextPlaceTest, RunsACircleRangeFrom270To90OverTheUpperHalfLeftToRight)
{
    auto obj = Make(CArrangeObj::CIRCLE, QStringLiteral("ABCDEFGH"), RECT(0, 0, 1000, 1000));
    obj->beginOfRange = 270;
    obj->endOfRange = 90;
    CArrangeObj::Placement p;
    ASSERT_TRUE(obj->ComputeGlyphPositions(p));
    const RECT base = obj->baseGuide->m_rect;
    const LONG cy = (base.top + base.bottom) / 2;
    POINT previous(INT_MIN, 0);
    for (int param : p.positions) {
        POINT at;
        ASSERT_TRUE(obj->PointOnGuide(obj->baseGuide.get(), param, &at, nullptr));
        EXPECT_LE(at.y, cy);
        EXPECT_GT(at.x, previous.x);
        previous = at;
    }
    // Centred: as far from the left end as from the right.
    POINT first, last;
    obj->PointOnGuide(obj->baseGuide.get(), p.positions.front(), &first, nullptr);
    obj->PointOnGuide(obj->baseGuide.get(), p.positions.back(), &last, nullptr);
    EXPECT_NEAR(first.x - base.left, base.right - last.x, 3);
}

TEST_F(ArrangeTextPlaceTest, AnchorsByVerticalAlignment)
{
    auto obj = Make(CArrangeObj::LINE, QStringLiteral("A"));
    POINT base, sub;
    obj->PointOnGuide(obj->baseGuide.get(), 500, &base, nullptr);
    obj->PointOnGuide(obj->subGuide.get(), 500, &sub, nullptr);
    const int expectedDistance = obj->GuideDistanceAt(500);
    struct Case {
        int alignment;
        POINT expected;
    } cases[] = {
        {CArrangeObj::BOTTOM, base},
        {CArrangeObj::TOP, sub},
        {CArrangeObj::MIDDLE, POINT((base.x + sub.x) / 2, (base.y + sub.y) / 2)},
        {7, base},
    };
    for (const Case& c : cases) {
        obj->verticalAlignment = c.alignment;
        POINT at;
        int direction = 0, distance = -1;
        ASSERT_TRUE(obj->GetGlyphAnchor(500, at, &direction, &distance));
        EXPECT_EQ(at, c.expected) << c.alignment;
        EXPECT_EQ(distance, expectedDistance);
        // The guide rises to the right: a direction a little above 0, counter-clockwise.
        EXPECT_GT(direction, 0);
        EXPECT_LT(direction, 100);
    }
    // Without a sub guide the distance is 0; the base point holds.
    obj->subGuide.reset();
    obj->verticalAlignment = CArrangeObj::TOP;
    POINT at;
    int distance = -1;
    ASSERT_TRUE(obj->GetGlyphAnchor(500, at, nullptr, &distance));
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(at, base);
}

TEST_F(ArrangeTextPlaceTest, ReversedTextLaysTheFirstCharacterAtTheLastSlot)
{
    auto reversed = Make(CArrangeObj::LINE, QStringLiteral("IW."));
    reversed->reverse = 1;
    auto plain = Make(CArrangeObj::LINE, QStringLiteral(".WI"));
    const QImage a = Render(*reversed), b = Render(*plain);
    EXPECT_GE(InkSpan(a).first, 0);
    EXPECT_EQ(a, b);
}

TEST_F(ArrangeTextPlaceTest, DrawsACombiningMarkOverItsBaseLetter)
{
    // No precomposed letter: the mark stays a glyph of its own.
    auto base = Make(CArrangeObj::LINE, QStringLiteral("x"), RECT(0, 0, 2000, 600), 400, u"DejaVu Sans");
    auto marked = Make(CArrangeObj::LINE, QString::fromUtf16(u"x\u0301"), RECT(0, 0, 2000, 600), 400, u"DejaVu Sans");
    ASSERT_EQ(marked->glyphs.size(), 2u);
    ASSERT_EQ(marked->advances[1], 0);
    const QImage plainImage = Render(*base, QSize(830, 250), 300);
    const QImage markedImage = Render(*marked, QSize(830, 250), 300);
    const auto letter = InkSpan(plainImage), withMark = InkSpan(markedImage);
    // The accent lies within the letter's columns, and adds ink above it.
    EXPECT_GE(withMark.first, letter.first - 2);
    EXPECT_LE(withMark.second, letter.second + 2);
    EXPECT_LT(InkSpan(markedImage, true).first, InkSpan(plainImage, true).first - 5);
}

TEST_F(ArrangeTextPlaceTest, AGlyphThatCannotBeReadDrawsNothingAndTheOthersDraw)
{
    auto whole = Make(CArrangeObj::LINE, QStringLiteral("HIH"));
    auto broken = Make(CArrangeObj::LINE, QStringLiteral("HIH"));
    ASSERT_EQ(broken->glyphIndexFlag, 1);
    broken->glyphs[1] = 0xFFF0;
    // Letters are separate columns of ink: three, then two.
    auto letters = [](const QImage& image) {
        int count = 0;
        bool previous = false;
        for (int x = 0; x < image.width(); ++x) {
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                ink = qGray(image.pixel(x, y)) < 128;
            count += ink && !previous ? 1 : 0;
            previous = ink;
        }
        return count;
    };
    EXPECT_EQ(letters(Render(*whole)), 3);
    EXPECT_EQ(letters(Render(*broken)), 2);
}

TEST_F(ArrangeTextPlaceTest, DegenerateGuidesDrawWithinTheFrameOrNothing)
{
    struct Case {
        const char* name;
        int category;
        RECT base, sub;
    } cases[] = {
        {"coincident line points", CArrangeObj::LINE, {500, 300, 500, 300}, {500, 100, 500, 100}},
        {"zero-size ellipses", CArrangeObj::CIRCLE, {500, 300, 500, 300}, {500, 300, 500, 300}},
        {"equal rectangles", CArrangeObj::RECTANGLE, {100, 100, 900, 500}, {100, 100, 900, 500}},
        {"equal sines", CArrangeObj::SINE, {0, 0, 1000, 600}, {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = Make(c.category, QStringLiteral("Degenerate"), RECT(0, 0, 1000, 600));
        obj->baseGuide->SetRect(c.base);
        obj->subGuide->SetRect(c.sub);
        const QImage image = Render(*obj, QSize(200, 100));
        const auto span = InkSpan(image);
        EXPECT_LE(span.second, 1000 * 96 / 720 + 1);
        EXPECT_LE(InkSpan(image, true).second, 600 * 96 / 720 + 1);
    }
    // Equal rectangles leave a band: the base guide is drawn in by 10 all round.
    auto equal = Make(CArrangeObj::RECTANGLE, QStringLiteral("Band"), RECT(0, 0, 1000, 600));
    equal->baseGuide->SetRect(RECT(100, 100, 900, 500));
    equal->subGuide->SetRect(RECT(100, 100, 900, 500));
    Render(*equal);
    EXPECT_EQ(equal->baseGuide->m_rect, RECT(110, 110, 890, 490));
    EXPECT_EQ(equal->guideDistance, 10);
}

TEST_F(ArrangeTextPlaceTest, FindsEveryParameterOnTheSegmentThatHoldsIt)
{
    // A staircase of unequal steps, 1000 units long: a point taken from the wrong segment is off
    // the path, and every parameter that is a multiple of ten per mille starts or ends one.
    auto obj = Make(CArrangeObj::POLYLINE, QStringLiteral("stairs"), RECT(0, 0, 4000, 1000));
    LxObjPtr guide = CreateObjectOf<CLxObj, LxObjDelete>("CPolyObj");
    guide->m_rect = RECT(0, 0, 4000, 1000);
    auto* shape = dynamic_cast<LxGuideShape*>(guide.get());
    ASSERT_NE(shape, nullptr);
    POINT at(100, 500);
    shape->AddGuidePoint(at);
    for (int i = 0; i < 20; ++i) {
        at.x += i % 2 == 0 ? 20 : 30;
        shape->AddGuidePoint(at);
        at.y += i % 2 == 0 ? 25 : -25;
        shape->AddGuidePoint(at);
    }
    obj->baseGuide = std::move(guide);
    std::vector<POINT> points;
    std::vector<int64_t> segments;
    const int64_t total = obj->GetGuidePolyline(obj->baseGuide.get(), points, segments);
    ASSERT_EQ(segments.size(), 40u);
    ASSERT_EQ(total, 10000);
    // The path's own rule: segments summed from the first while the next does not pass the
    // target, the last one beyond the path.
    auto expected = [&](int param, POINT& at, int& direction) {
        const int64_t target = int64_t(param) * total / 1000;
        size_t k = 0;
        int64_t before = 0;
        while (k + 1 < segments.size() && before + segments[k] <= target)
            before += segments[k++];
        const POINT a = points[k], b = points[k + 1];
        at = POINT(LONG(a.x + (int64_t(b.x) - a.x) * (target - before) / segments[k]),
                   LONG(a.y + (int64_t(b.y) - a.y) * (target - before) / segments[k]));
        const int d = 3600 - int(std::atan2(double(b.y) - a.y, double(b.x) - a.x) * 1800.0 / std::numbers::pi);
        direction = (d % 3600 + 3600) % 3600;
    };
    std::vector<int> params;
    for (int param = -30; param <= 1030; ++param)
        params.push_back(param);
    for (int param : params) {
        POINT want, got;
        int wantDirection = 0, gotDirection = 0;
        expected(param, want, wantDirection);
        ASSERT_TRUE(obj->PointOnGuide(obj->baseGuide.get(), param, &got, &gotDirection));
        EXPECT_EQ(got, want) << param;
        EXPECT_EQ(gotDirection, wantDirection) << param;
    }
    // Drawn, the glyphs take the same places as the path answers outside a drawing.
    auto anchors = [&] {
        CArrangeObj::Placement p;
        EXPECT_TRUE(obj->ComputeGlyphPositions(p));
        std::vector<POINT> out;
        for (int param : p.positions) {
            POINT at;
            obj->PointOnGuide(obj->baseGuide.get(), param, &at, nullptr);
            out.push_back(at);
        }
        return out;
    };
    const std::vector<POINT> before = anchors();
    const QImage image = Render(*obj, QSize(600, 160));
    EXPECT_EQ(anchors(), before);
    EXPECT_GE(InkSpan(image).first, 0);
}

TEST_F(ArrangeTextPlaceTest, RangesAtTheIntExtremesLayTextAsTheirTurnOrTheirEndsDo)
{
    // On an ellipse the range is in degrees: only the degree within the turn counts, and a range
    // of more than a turn is one turn. INT_MIN is 232 degrees into its turn, INT_MAX 127.
    struct CircleCase {
        int begin, end, sameBegin, sameEnd;
    } circles[] = {
        {INT_MIN, INT_MAX, 232, 232},
        {INT_MAX, INT_MAX, 127, 127},
        {INT_MIN, INT_MIN + 180, 232, 52},
        {INT_MAX - 90, INT_MAX, 37, 127},
    };
    for (const CircleCase& c : circles) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        auto extreme = Make(CArrangeObj::CIRCLE, QStringLiteral("Around"), RECT(0, 0, 1000, 1000));
        auto same = Make(CArrangeObj::CIRCLE, QStringLiteral("Around"), RECT(0, 0, 1000, 1000));
        extreme->beginOfRange = c.begin;
        extreme->endOfRange = c.end;
        same->beginOfRange = c.sameBegin;
        same->endOfRange = c.sameEnd;
        CArrangeObj::Placement a, b;
        ASSERT_TRUE(extreme->ComputeGlyphPositions(a));
        ASSERT_TRUE(same->ComputeGlyphPositions(b));
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(Render(*extreme, QSize(140, 140)), Render(*same, QSize(140, 140)));
        EXPECT_EQ(extreme->beginOfRange, c.begin);
        EXPECT_EQ(extreme->endOfRange, c.end);
    }
    // A range that runs backwards by many turns holds nothing: every glyph at its end.
    auto backwards = Make(CArrangeObj::CIRCLE, QStringLiteral("Around"), RECT(0, 0, 1000, 1000));
    backwards->beginOfRange = INT_MAX;
    backwards->endOfRange = INT_MIN;
    CArrangeObj::Placement p;
    ASSERT_TRUE(backwards->ComputeGlyphPositions(p));
    EXPECT_EQ(std::count(p.positions.begin(), p.positions.end(), p.positions.front()), 6);
    Render(*backwards, QSize(140, 140));

    // On the other guides the range is in percent of the path: a text at the near end of a
    // range lies where it lies in a range of that end and a sane length, and every glyph stays
    // within ten times the ends that an int holds.
    struct PathCase {
        int alignment, begin, end, sameBegin, sameEnd;
    } paths[] = {
        {CArrangeObj::LEFT, 0, INT_MAX, 0, 100},        {CArrangeObj::LEFT, 20, INT_MAX, 20, 100},
        {CArrangeObj::RIGHT, INT_MIN, 100, 0, 100},     {CArrangeObj::CENTER, INT_MIN, INT_MAX, -100, 100},
        {CArrangeObj::LEFT, INT_MIN, -214748300, 0, 0},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(testing::Message() << c.alignment << ": " << c.begin << ".." << c.end);
        for (int category : {CArrangeObj::LINE, CArrangeObj::SINE}) {
            auto placed = [&](int begin, int end) {
                auto obj = Make(category, QStringLiteral("Along"));
                obj->alignment = c.alignment;
                obj->beginOfRange = begin;
                obj->endOfRange = end;
                CArrangeObj::Placement p;
                EXPECT_TRUE(obj->ComputeGlyphPositions(p));
                Render(*obj);
                return p.positions;
            };
            const std::vector<int> a = placed(c.begin, c.end);
            for (int param : a) {
                EXPECT_GE(param, std::clamp(c.begin, INT_MIN / 10, INT_MAX / 10) * 10);
                EXPECT_LT(param, std::clamp(c.end, INT_MIN / 10, INT_MAX / 10) * 10);
            }
            if (c.sameBegin == c.sameEnd)
                continue;
            const std::vector<int> b = placed(c.sameBegin, c.sameEnd);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(a[i], b[i], 1) << i;
        }
    }
}

}  // namespace
