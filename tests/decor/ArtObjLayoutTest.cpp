// Art text laid out in its shapes as it is, before any conversion: where the characters go,
// how they turn, when nothing is drawn, the handle rules and the hit regions.
#include "decor/ArtObj.h"

#include "DecorTestSupport.h"
#include "common/LayoutImage.h"
#include "layout/ObjectTestSupport.h"
#include "text/LxString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using ArtPtr = std::unique_ptr<CArtObj, LxObjDelete>;

class ArtObjLayoutTest : public ObjectTest {
protected:
    static ArtPtr Make(int shape, const QString& text, int orientation = 0, bool fit = false,
                       const RECT& frame = RECT(0, 0, 2000, 1000))
    {
        auto art = MakeLxObj<CArtObj>(frame);
        art->shape = uint8_t(shape);
        art->orientation = orientation;
        art->fitToGuide = fit ? 1 : 0;
        art->fontInfo = DecorTestFont(300);
        static constexpr int32_t kBand[6] = {90, 90, 10, 10, 0, 0};
        static constexpr int32_t kBent[6] = {90, 60, 90, 50, 20, 50};
        static constexpr int32_t kRing[6] = {95, 95, 50, 50, 0, 0};
        const int32_t* v = shape == CArtObj::StraightBand                            ? kBand
                           : shape == CArtObj::Circle || shape == CArtObj::Rectangle ? kRing
                                                                                     : kBent;
        std::copy(v, v + CArtObj::kHandleValues, art->handleValues);
        art->SetText(text, 0);
        return art;
    }
    static QImage Render(CArtObj& art, int dpi = 72)
    {
        const RECT r = art.m_rect;
        return PaintLayoutImage(QSize(int(r.right) * dpi / 720 + 2, int(r.bottom) * dpi / 720 + 2), dpi,
                                [&](LxDC& dc) { art.Draw(&dc, 0); });
    }
    static int InkCount(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return count;
    }
    // The run angle of a cell, as a turn between -1800 and 1800 tenths.
    static int RunTurn(const CArtObj& art, int k)
    {
        const int a = art.runs.items[size_t(k)]->angle % 3600;
        return a > 1800 ? a - 3600 : a;
    }
};

TEST_F(ArtObjLayoutTest, EveryShapeAndOrientationDrawsInsideItsFrame)
{
    for (int shape = CArtObj::StraightBand; shape <= CArtObj::WaveBand; ++shape) {
        for (int orientation : {0, 2, 5}) {
            for (bool fit : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "shape " << shape << " orientation " << orientation << " fit " << fit);
                auto art = Make(shape, QStringLiteral("Art text"), orientation, fit);
                const QImage image = Render(*art);
                EXPECT_EQ(art->layoutState, 0u);
                EXPECT_GT(InkCount(image), 50);
                // Natural proportion lays out in the text's own proportions and stretches that
                // onto the frame: still drawn, still inside.
                art->naturalProportion = 1;
                art->layoutState = 3;
                EXPECT_GT(InkCount(Render(*art)), 50);
                EXPECT_EQ(art->layoutState, 0u);
            }
        }
    }
}

TEST_F(ArtObjLayoutTest, FailedPlacementsDrawNothingAndKeepTheStateSet)
{
    struct Case {
        const char* name;
        int shape;
        QString text;
        RECT frame;
    } cases[] = {
        {"coincident lower handles", CArtObj::StraightBand, QStringLiteral("AB"), RECT(500, 0, 500, 1000)},
        {"only spaces", CArtObj::BentBand, QStringLiteral("   "), RECT(0, 0, 2000, 1000)},
        {"empty text", CArtObj::WaveBand, QString(), RECT(0, 0, 2000, 1000)},
        {"zero radius", CArtObj::Circle, QStringLiteral("AB"), RECT(500, 500, 500, 500)},
        {"no inner width", CArtObj::Rectangle, QStringLiteral("AB"), RECT(500, 0, 500, 1000)},
        {"unknown shape", 7, QStringLiteral("AB"), RECT(0, 0, 2000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto art = Make(c.shape, c.text, 0, false, c.frame);
        EXPECT_EQ(InkCount(PaintLayoutImage(QSize(220, 120), 72, [&](LxDC& dc) { art->Draw(&dc, 0); })), 0);
        EXPECT_NE(art->layoutState, 0u);
    }
    // A leading space does not take the scale: the first character with ink does.
    auto spaced = Make(CArtObj::BentBand, QStringLiteral(" AB"));
    EXPECT_GT(InkCount(Render(*spaced)), 50);
    EXPECT_EQ(spaced->layoutState, 0u);
}

TEST_F(ArtObjLayoutTest, FittedStraightBandRunsFromHandle11To12)
{
    auto art = Make(CArtObj::StraightBand, QStringLiteral("HIJKL"), 0, true);
    const QImage image = Render(*art);
    const POINT h11 = art->GetHandlePoint(11, 0), h12 = art->GetHandlePoint(12, 0);
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    const int tolerance = 4;  // pixels of 10 units: about a tenth of a character
    EXPECT_NEAR(first * 10, h11.x, tolerance * 10);
    EXPECT_NEAR(last * 10, h12.x, tolerance * 10);
    // Each character sits on the lower line, in the order of the text.
    for (int k = 1; k < art->charCount; ++k)
        EXPECT_GT(art->cells[k].x, art->cells[k - 1].x);
}

TEST_F(ArtObjLayoutTest, CircleCentresOrientation0OnTopAnd5OnTheBottomBothReadingLeftToRight)
{
    for (int orientation : {0, 5}) {
        SCOPED_TRACE(orientation);
        auto art = Make(CArtObj::Circle, QStringLiteral("ABCDE"), orientation, false, RECT(0, 0, 1000, 1000));
        ASSERT_TRUE(art->LayOut());
        const CArtObj::Cell& middle = art->cells[2];
        EXPECT_NEAR(middle.x, 500, 10);
        if (orientation == 0)
            EXPECT_LT(middle.y, 500);
        else
            EXPECT_GT(middle.y, 500);
        for (int k = 1; k < art->charCount; ++k)
            EXPECT_GT(art->cells[k].x, art->cells[k - 1].x) << k;
        // Upright in the middle, leaning with the curve either side.
        EXPECT_NEAR(RunTurn(*art, 2), 0, 50);
        EXPECT_NE(RunTurn(*art, 0), 0);
        EXPECT_EQ(RunTurn(*art, 0) > 0, RunTurn(*art, 4) < 0);
    }
}

TEST_F(ArtObjLayoutTest, RectangleCentresOnItsTopSideOrStartsAtTheInnerCorner)
{
    struct Case {
        int orientation;
        bool fit;
    } cases[] = {{0, false}, {5, false}, {0, true}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.fit);
        auto art = Make(CArtObj::Rectangle, c.fit ? QStringLiteral("ABCDEFGHIJ") : QStringLiteral("ABC"), c.orientation,
                        c.fit);
        ASSERT_TRUE(art->LayOut());
        const POINT inner = art->ShapeHandle(10);
        const LONG innerBottom = 1000 - inner.y;
        if (!c.fit) {
            // Centred on the top side (the bottom side for 5), in the band outside it.
            EXPECT_NEAR(art->cells[1].x, 1000, 80);
            for (int k = 0; k < 3; ++k) {
                if (c.orientation == 0)
                    EXPECT_LT(art->cells[k].y, inner.y);
                else
                    EXPECT_GT(art->cells[k].y, innerBottom);
            }
        } else {
            // Once round, starting at the inner top-left corner (bottom-left for 5).
            EXPECT_LT(art->cells[0].x, inner.x + 200);
            EXPECT_EQ(art->cells[0].y < 500, c.orientation == 0);
        }
    }
    // Positions at or past the end of the way round stay on the left side, in its band.
    auto longText = Make(CArtObj::Rectangle, QString(60, QLatin1Char('M')), 0, false);
    ASSERT_TRUE(longText->LayOut());
    const CArtObj::Cell& last = longText->cells[longText->charCount - 1];
    const POINT outer = longText->ShapeHandle(9), inner = longText->ShapeHandle(10);
    EXPECT_GE(last.x, outer.x);
    EXPECT_LE(last.x, inner.x);
}

TEST_F(ArtObjLayoutTest, ConstrainsShapeHandlesPerShape)
{
    struct Case {
        int shape;
        int handle;
        double fx, fy;  // the point dragged to, in fractions of the frame
        int32_t expected[6];
    } cases[] = {
        // Circle and rectangle: the larger value replaces the smaller.
        {CArtObj::Circle, 9, 0.2, 0.4, {60, 60, 50, 50, 0, 0}},
        {CArtObj::Rectangle, 10, 0.3, 0.2, {95, 95, 60, 60, 0, 0}},
        // Bent and arch bands: 9 and 11 take the moved value, and so do 12 and 14.
        {CArtObj::BentBand, 9, 0.05, 0.3, {70, 60, 70, 50, 20, 50}},
        {CArtObj::ArchBand, 14, 0.95, 0.6, {90, 60, 90, 40, 20, 40}},
        // Straight band and wave band add nothing beyond their limits; a lower handle dragged
        // above its upper one stops below it and does not push it.
        {CArtObj::StraightBand, 11, 0.05, 0.5, {90, 90, 50, 10, 0, 0}},
        {CArtObj::StraightBand, 11, 0.05, 0.0, {90, 90, 85, 10, 0, 0}},
        {CArtObj::WaveBand, 12, 0.05, 0.7, {90, 85, 90, 30, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " handle " << c.handle);
        auto art = Make(c.shape, QStringLiteral("A"));
        const POINT p(LONG(2000 * c.fx), LONG(1000 * c.fy));
        const POINT result = art->ConstrainHandlePoint(c.handle, p, 1, art->m_rect);
        EXPECT_EQ(std::vector<int32_t>(art->handleValues, art->handleValues + 6),
                  std::vector<int32_t>(c.expected, c.expected + 6));
        EXPECT_EQ(result, art->GetHandlePoint(c.handle, 1));
        EXPECT_EQ(art->layoutState, 3u);
    }
}

TEST_F(ArtObjLayoutTest, HitRegionsFollowTheBand)
{
    struct Case {
        int shape;
        RECT onBand, offBand;
    } cases[] = {
        {CArtObj::StraightBand, {900, 400, 1000, 500}, {900, 20, 1000, 60}},
        {CArtObj::BentBand, {150, 300, 200, 350}, {950, 900, 1050, 980}},
        {CArtObj::ArchBand, {150, 300, 200, 350}, {950, 900, 1050, 980}},
        {CArtObj::WaveBand, {150, 300, 200, 350}, {600, 900, 700, 980}},
        {CArtObj::Circle, {950, 30, 1050, 60}, {10, 10, 60, 60}},
        {CArtObj::Rectangle, {950, 30, 1050, 60}, {0, 0, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        auto art = Make(c.shape, QStringLiteral("A"));
        EXPECT_TRUE(art->Intersects(c.onBand));
        EXPECT_FALSE(art->Intersects(c.offBand));
        EXPECT_FALSE(art->Intersects(RECT(3000, 3000, 3100, 3100)));
        // Turned a quarter, the band turns with the object.
        art->m_nAngle = 90;
        const POINT centre(1000, 500);
        const auto turn = [&](POINT p) { return POINT(centre.x - (p.y - centre.y), centre.y + (p.x - centre.x)); };
        const POINT a = turn(POINT(c.onBand.left, c.onBand.top)), b = turn(POINT(c.onBand.right, c.onBand.bottom));
        art->m_rect = RECT(500, -500, 1500, 1500);
        EXPECT_TRUE(
            art->Intersects(RECT(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))));
    }
}

}  // namespace
