// The curve object: its 100 points for the sine and the arc, the level handles and their
// drag, the band hit test and both stored forms.
#include "common/GeometryPrinter.h"
#include "common/GoldenImage.h"
#include "graphics/SineObj.h"
#include "layout/ObjectTestSupport.h"
#include "platform/ArchiveException.h"
#include "platform/LxDC.h"

#include <gtest/gtest.h>

namespace {

using SineObjTest = ObjectTest;

// ComputePoints writes into the caller's buffer, which must hold kPointCount points. The rectangle
// is passed separately from the object's own, so a test can compute the curve for another frame.
std::vector<POINT> Points(const CSineObj& obj, const RECT& r)
{
    std::vector<POINT> pts(CSineObj::kPointCount);
    EXPECT_EQ(obj.ComputePoints(pts.data(), r.left, r.top, r.right, r.bottom), 100);
    return pts;
}

TEST_F(SineObjTest, SineAndArcPoints)
{
    CSineObj sine(RECT(0, 0, 990, 400));
    auto pts = Points(sine, sine.m_rect);
    EXPECT_EQ(pts[0], POINT(0, 200));
    EXPECT_EQ(pts[25], POINT(250, 1));
    EXPECT_EQ(pts[50], POINT(500, 200));
    EXPECT_EQ(pts[75], POINT(750, 399));
    // The x positions divide the width by 99, so the last point reaches the right edge, but the
    // phase advances in hundredths of a cycle. At 99/100 the sine is about -0.063, which leaves
    // the point some 13 units below the base line at 200.
    EXPECT_EQ(pts[99], POINT(990, 213));

    CSineObj arc(RECT(0, 0, 990, 400));
    arc.m_nShape = CSineObj::Arc;
    pts = Points(arc, arc.m_rect);
    EXPECT_EQ(pts[0], POINT(0, 200));
    EXPECT_EQ(pts[50], POINT(495, 0));
    // The arc steps by hundredths of the width, 99 * 990 / 100 = 980, and stops short of the edge.
    // The circle through (0, 200), (495, 0) and (990, 200) has a radius of about 712.6, which puts
    // y at 191 there.
    EXPECT_EQ(pts[99], POINT(980, 191));

    // A quarter turn: the curve runs down from the top, the hump towards the right edge.
    arc.m_nAngle = 90;
    pts = Points(arc, RECT(0, 0, 400, 990));
    // The turn maps (x, y) of the flat frame to (400 - y, x), so the last point (980, 191) becomes
    // (209, 980).
    EXPECT_EQ(pts[0], POINT(200, 0));
    EXPECT_EQ(pts[50], POINT(400, 495));
    EXPECT_EQ(pts[99], POINT(209, 980));

    // The peak below the base turns the hump away from the reference edge.
    sine.m_nMinMax = 100;
    // Level 100 mirrors the swing about the base, so the point that was at 1 is now at 399.
    EXPECT_EQ(Points(sine, sine.m_rect)[25], POINT(250, 399));
}

TEST_F(SineObjTest, FlatArcIsItsBaseline)
{
    // Equal levels or no depth: no circle passes through the three points.
    CSineObj arc(RECT(0, 0, 990, 400));
    arc.m_nShape = CSineObj::Arc;
    arc.m_nMinMax = 50;
    // Base and peak are both 50 for these two frames, so the second one is flat for both reasons
    // at once. The object below keeps its default levels and tests the missing depth alone.
    for (const RECT& r : {RECT(0, 0, 990, 400), RECT(0, 100, 990, 100)}) {
        const auto pts = Points(arc, r);
        const LONG baseline = r.top + (r.bottom - r.top) / 2;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(pts[size_t(i)], POINT(LONG(i * 990 / 100), baseline)) << i;
    }
    CSineObj flat(RECT(0, 100, 990, 100));
    flat.m_nShape = CSineObj::Arc;
    EXPECT_EQ(Points(flat, flat.m_rect)[50], POINT(495, 100));
}

TEST_F(SineObjTest, LevelHandlesAndTheirDrag)
{
    CSineObj sine(RECT(0, 0, 400, 1000));
    EXPECT_EQ(sine.GetHandleCount(2), 2);
    EXPECT_EQ(sine.GetHandleCount(1), 8);
    sine.m_nAngle = 90;
    EXPECT_EQ(sine.GetHandlePoint(1, 2), POINT(200, 0));
    // Handle 2 sits where the sine first peaks, a quarter of the way along: 1000 / 4 = 250. Its
    // level of 0 lies on the right edge after the quarter turn.
    EXPECT_EQ(sine.GetHandlePoint(2, 2), POINT(400, 250));
    EXPECT_EQ(sine.GetHandlePoint(8, 1), POINT(400, 1000));

    // A sine's levels follow the handle anywhere, also past each other.
    sine.m_nAngle = 0;
    EXPECT_TRUE(sine.MoveHandleTo(2, 0, 900, 2));
    EXPECT_EQ(sine.m_nMinMax, 90);
    // Levels are whole percentages of the depth, so 905 of 1000 is still 90 and the drag answers
    // FALSE.
    EXPECT_FALSE(sine.MoveHandleTo(2, 0, 905, 2));
    // A position outside the frame is clamped to the nearest level, here 0.
    EXPECT_TRUE(sine.MoveHandleTo(1, 0, -50, 2));
    EXPECT_EQ(sine.m_nBase, 0);

    CSineObj arc(RECT(0, 0, 400, 1000));
    arc.m_nShape = CSineObj::Arc;
    // The pointer asks for level 45, but an arc keeps its peak at least 10 from the base of 50.
    EXPECT_TRUE(arc.MoveHandleTo(2, 0, 450, 2));
    EXPECT_EQ(arc.m_nMinMax, 40);
    // The answer is TRUE although the level stays at 40, so for an arc it does not prove that the
    // value changed.
    EXPECT_TRUE(arc.MoveHandleTo(2, 0, 480, 2));
    EXPECT_EQ(arc.m_nMinMax, 40);  // stops 10 short of the base
    // The pointer asks for level 2, and the limit of 40 + 10 holds the base at 50.
    EXPECT_TRUE(arc.MoveHandleTo(1, 0, 20, 2));
    EXPECT_EQ(arc.m_nBase, 50);  // at least 10 past the peak
    arc.m_nMinMax = 0;
    EXPECT_TRUE(arc.MoveHandleTo(1, 0, 50, 2));
    EXPECT_EQ(arc.m_nBase, 10);

    // Without depth a drag has nowhere to go.
    CSineObj flat(RECT(0, 100, 990, 100));
    // A level is a share of the depth, and with a depth of 0 that share cannot be computed.
    EXPECT_FALSE(flat.MoveHandleTo(1, 0, 300, 2));
    EXPECT_EQ(flat.m_nBase, 50);
}

TEST_F(SineObjTest, HitTestUsesTheSwingBand)
{
    CSineObj sine(RECT(0, 0, 1000, 1000));
    sine.m_nBase = 50;
    sine.m_nMinMax = 40;  // swings between 400 and 600
    EXPECT_FALSE(sine.Intersects(RECT(100, 100, 200, 300)));
    EXPECT_TRUE(sine.Intersects(RECT(100, 350, 200, 450)));
    EXPECT_FALSE(sine.Intersects(RECT(2000, 2000, 2100, 2100)));
    // The tolerance widens only the first test: just outside the frame still misses the band.
    EXPECT_FALSE(sine.Intersects(RECT(-20, 450, -1, 500)));
    sine.m_nAngle = 270;  // the band runs from x 400 to 600
    // At this height the curve itself runs close to x 500 and does not touch the tested rectangle.
    // It still counts as a hit because the whole band is tested, not the line.
    EXPECT_TRUE(sine.Intersects(RECT(450, 10, 460, 20)));
    EXPECT_FALSE(sine.Intersects(RECT(100, 10, 200, 20)));
}

TEST_F(SineObjTest, ArchiveRecord)
{
    CSineObj sine(RECT(0, 0, 990, 400));
    sine.m_nShape = CSineObj::Arc;
    sine.m_nBase = 70;
    sine.m_nMinMax = 12;
    CLxObj base(RECT(0, 0, 990, 400));
    // A plain object with the same rectangle gives the length of the base part, so the rest of the
    // longer record is the curve's own.
    const QByteArray baseBytes = WriteBaseRecord(base, 81);
    const QByteArray bytes = WriteBaseRecord(sine, 81);
    ASSERT_EQ(bytes.size(), baseBytes.size() + 12);
    // After a word of 0 come the shape (1), the base (0x46 = 70) and the peak (0x0c = 12) as
    // little-endian words, then four more bytes.
    EXPECT_EQ(bytes.mid(baseBytes.size()), QByteArray::fromHex("0000010046000c0001000000"));

    CSineObj read;
    ReadBaseRecord(read, bytes, 81, &m_doc);
    EXPECT_EQ(read.m_nShape, CSineObj::Arc);
    EXPECT_EQ(read.m_nBase, 70);
    EXPECT_EQ(read.m_nMinMax, 12);

    CSineObj shortRead;
    try {
        // The missing byte belongs to the last field, so the read must fail even though shape and
        // levels are complete.
        ReadBaseRecord(shortRead, bytes.left(bytes.size() - 1), 81, &m_doc);
        ADD_FAILURE() << "a short record reads";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST_F(SineObjTest, PackageForm)
{
    CSineObj sine(RECT(0, 0, 990, 400));
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("draw:sine"), writer.body);
    sine.XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    // The levels are percentages but are written like lengths, at ten to the point: 50 becomes
    // 5pt. The reader has to undo the same scale.
    EXPECT_TRUE(xml.contains("base=\"5pt\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("minMax=\"0pt\"")) << xml.constData();

    sine.m_nBase = 80;
    sine.m_nMinMax = 15;
    sine.m_nShape = CSineObj::Arc;
    CSineObj read;
    XmlRoundTrip(sine, read, &m_doc, QStringLiteral("draw:sine"));
    EXPECT_EQ(read.m_nBase, 80);
    EXPECT_EQ(read.m_nMinMax, 15);
    EXPECT_EQ(read.m_nShape, CSineObj::Arc);

    // Without its style element a curve keeps what it holds.
    CLxObj plain(RECT(0, 0, 10, 10));
    CSineObj kept;
    // 33 differs from the default of 50, so a reader that reset the level would be noticed.
    kept.m_nBase = 33;
    XmlRoundTrip(plain, kept, &m_doc, QStringLiteral("draw:sine"));
    EXPECT_EQ(kept.m_nBase, 33);
}

}  // namespace

namespace {

using SineObjRender = ObjectTest;

TEST_F(SineObjRender, CurvesMatchTheirGoldenImage)
{
    QImage image(QSize(288, 192), QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    struct Curve {
        RECT rect;
        int shape, angle, base, minMax;
        LOGPEN pen;
    };
    // For the turned curves the roles of the sides change: at 90 and 270 the curve runs along the
    // height of 640, and its levels are shares of the width.
    const Curve curves[] = {
        {RECT(40, 40, 1040, 640), CSineObj::Sine, 0, 50, 0, LOGPEN{PS_SOLID, {20, 20}, RGB(0, 0, 160)}},
        {RECT(1160, 40, 2120, 640), CSineObj::Arc, 0, 90, 10, LOGPEN{PS_DASH, {15, 15}, RGB(200, 0, 0)}},
        {RECT(40, 760, 1040, 1400), CSineObj::Arc, 90, 70, 0, LOGPEN{PS_SOLID, {10, 10}, RGB(0, 140, 0)}},
        {RECT(1160, 760, 2120, 1400), CSineObj::Sine, 270, 50, 20, LOGPEN{PS_DOT, {20, 20}, RGB(0, 0, 0)}},
    };
    for (const Curve& c : curves) {
        CSineObj obj(c.rect);
        obj.m_nShape = c.shape;
        obj.m_nAngle = c.angle;
        obj.m_nBase = c.base;
        obj.m_nMinMax = c.minMax;
        obj.m_pen = c.pen;
        obj.Draw(&dc, 0);
    }
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("curves"), {2, 0.001}));
}

}  // namespace
