#include "text/LxGlyphPolygons.h"
#include "common/InkPixels.h"

#include "platform/LxDC.h"
#include "platform/LxProfile.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxGlyphOutline.h"
#include "text/TextTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One layout unit per device pixel, y down, origin at (x, y).
QTransform At(double x, double y) { return QTransform(1, 0, 0, -1, x, y); }

LxGlyphOutline GlyphOf(const char16_t* face, char16_t ch, int size)
{
    const CLxFontInfo record = TestFont(face, size);
    const LxFont font(record.logFont);
    LxGlyphOutline outline;
    EXPECT_GT(font.GetGlyphOutline(ch, GGO_NATIVE, nullptr, &outline), 0);
    return outline;
}

TEST(LxGlyphPolygons, FontPixelUnitIsReadOnceAndLimitedToOneToSixtyFour)
{
    QTemporaryDir dir;
    LxProfile::ResetInstance();
    LxProfile::Instance().SetIniFilePath(dir.filePath(QStringLiteral("profile.ini")));
    LxGlyphPolygons::ReloadFontPixelUnit();
    EXPECT_EQ(LxGlyphPolygons::FontPixelUnit(), 64);
    for (const auto& [stored, used] : {std::pair(0, 1), std::pair(200, 64), std::pair(-5, 1), std::pair(16, 16)}) {
        LxProfile::Instance().WriteProfileInt(QStringLiteral("Font"), QStringLiteral("FontPixelUnit"), stored);
        LxGlyphPolygons::ReloadFontPixelUnit();
        EXPECT_EQ(LxGlyphPolygons::FontPixelUnit(), used) << stored;
    }
    // Read once: a later change of the profile is not seen until reloaded.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Font"), QStringLiteral("FontPixelUnit"), 32);
    EXPECT_EQ(LxGlyphPolygons::FontPixelUnit(), 16);
    LxProfile::ResetInstance();
    LxGlyphPolygons::ReloadFontPixelUnit();

    // A finer tolerance cuts curves into more pieces.
    const LxGlyphOutline o = GlyphOf(u"Liberation Sans", u'O', 2000);
    LxGlyphPolygons fine, coarse;
    fine.Append(o, At(100, 1600), 1);
    coarse.Append(o, At(100, 1600), 64);
    EXPECT_EQ(fine.PolygonCount(), 2);
    EXPECT_EQ(coarse.PolygonCount(), 2);
    EXPECT_GT(fine.PointCount(), coarse.PointCount() * 2);
}

TEST(LxGlyphPolygons, CubicCurvesOfCffFacesAreFlattenedNotDropped)
{
    // Nimbus Sans is a CFF face: its "O" is made of cubic segments only.
    const LxGlyphOutline o = GlyphOf(u"Nimbus Sans", u'O', 600);
    ASSERT_TRUE(o.HasKind(LxGlyphOutline::Kind::Cubic));
    ASSERT_FALSE(o.HasKind(LxGlyphOutline::Kind::Quadratic));
    LxGlyphPolygons polygons;
    ASSERT_EQ(polygons.Append(o, At(20, 560), LxGlyphPolygons::FontPixelUnit()), 2);

    // The filled polygons cover what the curves enclose, up to the edge pixels.
    QImage flat(600, 600, QImage::Format_RGB32), curved(600, 600, QImage::Format_RGB32);
    flat.fill(Qt::white);
    curved.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(flat, 300, 300);
        polygons.Draw(&dc, 0, 0, 0, RGB(0, 0, 0));
    }
    {
        QPainterPath path;
        o.AppendTo(path, At(20, 560));
        LxDC dc = LxDC::ForImage(curved, 300, 300);
        dc.FillAlpha(path, RGB(0, 0, 0), 255, false);
    }
    const int ink = InkPixels(curved);
    ASSERT_GT(ink, 20000);
    EXPECT_NEAR(InkPixels(flat), ink, ink / 50);
}

TEST(LxGlyphPolygons, TheBufferGrowsAndNoPolygonIsDropped)
{
    // 150 contours of 100 corners: more than any fixed table of 9999 points holds.
    LxGlyphOutline outline;
    for (int c = 0; c < 150; ++c) {
        outline.MoveTo({0, c * 64 * 10});
        for (int k = 1; k < 100; ++k)
            outline.LineTo({k * 64 * 3, c * 64 * 10 + (k % 2) * 64 * 5});
        outline.CloseContour();
    }
    LxGlyphPolygons polygons;
    EXPECT_EQ(polygons.Append(outline, At(0, 0), 64), 150);
    EXPECT_GT(polygons.PointCount(), 9999);
    EXPECT_EQ(polygons.Counts().size(), 150u);
    // Every polygon is closed on its first point.
    size_t start = 0;
    for (const int count : polygons.Counts()) {
        EXPECT_EQ(polygons.Points()[start], polygons.Points()[start + size_t(count) - 1]);
        start += size_t(count);
    }
    EXPECT_EQ(start, polygons.Points().size());
}

}  // namespace
