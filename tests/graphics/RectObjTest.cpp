// The box, rounded box and ellipse: corner roundness through resizing, handle 9 and quarter
// turns, the shape hit test, the three stored forms and their damaged records.
#include "ShapeObjectSupport.h"

#include "common/GoldenImage.h"
#include "common/PageWorkBound.h"
#include "graphics/GrpObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "layout/files/LayoutXml.h"
#include "platform/ArchiveException.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

namespace {

using RectObjTest = ObjectTest;

// The constructor already sets both roundness values to a quarter of the shorter side, so only the
// shape changes here: a 100 x 60 box gets 60 / 4 = 15. A test that needs other corners overwrites
// the fields afterwards.
CRectObj Rounded(const RECT& r)
{
    CRectObj obj(r);
    obj.m_nShape = CRectObj::ROUNDRECTANGLE;
    return obj;
}

TEST_F(RectObjTest, RoundnessFollowsTheSmallerSide)
{
    CRectObj box = Rounded(RECT(0, 0, 100, 60));
    EXPECT_EQ(box.m_nRoundnessX, 15);
    EXPECT_EQ(box.m_nRoundnessY, 15);
    // A resize scales the roundness by the ratio of the shorter sides: 15 * 120 / 60 = 30.
    EXPECT_TRUE(box.SetRect(RECT(0, 0, 200, 120)));
    EXPECT_EQ(box.m_nRoundnessX, 30);
    EXPECT_EQ(box.m_nRoundnessY, 30);
    // SetRect answers whether the rectangle changed, so repeating the same one gives FALSE.
    EXPECT_FALSE(box.SetRect(RECT(0, 0, 200, 120)));

    // The rectangle tool starts from a point: the first resize divides by 0 and clamps to 1.
    CRectObj tool = Rounded(RECT(50, 50, 50, 50));
    EXPECT_EQ(tool.m_nRoundnessX, 0);
    EXPECT_TRUE(tool.SetRect(RECT(50, 50, 150, 110)));
    EXPECT_EQ(tool.m_nRoundnessX, 1);
    EXPECT_EQ(tool.m_nRoundnessY, 1);
    // The shorter side grows from 60 to 180 and takes the roundness from 1 to 3, where the widths,
    // 100 to 600, would have given 6. Had the value stayed 0 instead of being clamped to 1, no
    // later scaling could have raised it.
    EXPECT_TRUE(tool.SetRect(RECT(50, 50, 650, 230)));
    EXPECT_EQ(tool.m_nRoundnessX, 3);
}

TEST_F(RectObjTest, RoundnessHandle)
{
    // Right and bottom lie before left and top, so the box really spans x 0 to 100 and y 40 to
    // 100. Its roundness is still 60 / 4 = 15, and the handle is measured from the true top left
    // corner (0, 40).
    CRectObj box = Rounded(RECT(100, 100, 0, 40));  // unnormalised
    EXPECT_EQ(box.GetHandleCount(1), 9);
    // The handle sits half the roundness in from the corner on both axes: 15 / 2 = 7, which gives
    // (0 + 7, 40 + 7).
    EXPECT_EQ(box.GetHandlePoint(9, 1), POINT(7, 47));
    // A drag turns that around, doubling the distance from the corner on each axis by itself: (30
    // - 0) * 2 = 60 and (50 - 40) * 2 = 20.
    EXPECT_TRUE(box.MoveHandleTo(9, 30, 50, 1));
    EXPECT_EQ(box.m_nRoundnessX, 60);
    EXPECT_EQ(box.m_nRoundnessY, 20);
    // Beyond the centre the box's extent bounds it; above and left of the corner gives 1.
    EXPECT_TRUE(box.MoveHandleTo(9, 500, 500, 1));
    // Doubling gives 1000 and 920, which are cut to the width of 100 and the height of 60.
    EXPECT_EQ(box.m_nRoundnessX, 100);
    EXPECT_EQ(box.m_nRoundnessY, 60);
    EXPECT_TRUE(box.MoveHandleTo(9, -10, -10, 1));
    EXPECT_EQ(box.m_nRoundnessX, 1);
    EXPECT_EQ(box.m_nRoundnessY, 1);
    // Dragging handle 9 touches the roundness alone; the rectangle even keeps its unnormalised
    // edges.
    EXPECT_EQ(box.m_rect, RECT(100, 100, 0, 40));

    // A box and an ellipse have 8 handles; handle 9 of a box moves its centre's edges.
    CRectObj plain(RECT(0, 0, 100, 60));
    EXPECT_EQ(plain.GetHandleCount(2), 8);
    plain.m_nShape = CRectObj::ELLIPSE;
    EXPECT_EQ(plain.GetHandleCount(1), 8);
}

TEST_F(RectObjTest, QuarterTurnSwapsTheCorners)
{
    CRectObj box = Rounded(RECT(0, 0, 200, 100));
    // Unequal values make the swap visible; the constructor would have set both to 100 / 4 = 25.
    box.m_nRoundnessX = 40;
    box.m_nRoundnessY = 20;
    ASSERT_TRUE(box.Rotate(90));
    EXPECT_EQ(box.m_nRoundnessX, 20);
    EXPECT_EQ(box.m_nRoundnessY, 40);
    // The argument is the angle to reach, not one to add. Going from 90 to 270 is a half turn, so
    // the corners keep their values, and asking for 270 once more changes nothing and answers
    // FALSE.
    ASSERT_TRUE(box.Rotate(270));
    EXPECT_EQ(box.m_nRoundnessX, 20);
    EXPECT_EQ(box.m_nRoundnessY, 40);
    EXPECT_FALSE(box.Rotate(270));
}

TEST_F(RectObjTest, ShapeHitTest)
{
    struct Case {
        int shape;
        RECT test;
        bool hit;
    };
    // The frame of every case runs from 1000 to 1200, so the ellipse has its centre at 1100 and a
    // radius of 100. The point (1010, 1010) is 90 away on both axes, about 127 from the centre,
    // and misses although it lies inside the frame. The rounded box misses at its corner but is
    // hit on the straight part of its left edge.
    const Case cases[] = {
        {CRectObj::ELLIPSE, RECT(1000, 1000, 1010, 1010), false},  // only the corner of its rect
        {CRectObj::ELLIPSE, RECT(1090, 1090, 1110, 1110), true},
        {CRectObj::ROUNDRECTANGLE, RECT(1000, 1000, 1003, 1003), false},
        {CRectObj::ROUNDRECTANGLE, RECT(1000, 1040, 1003, 1050), true},
        {CRectObj::RECTANGLE, RECT(1000, 1000, 1003, 1003), true},
        {CRectObj::ELLIPSE, RECT(1300, 1000, 1400, 1400), false},  // outside the frame
    };
    for (const Case& c : cases) {
        CRectObj obj(RECT(1000, 1000, 1200, 1200));
        obj.m_nShape = c.shape;
        EXPECT_EQ(bool(obj.Intersects(c.test)), c.hit) << c.shape << " " << c.test.left << "," << c.test.top;
    }
    // A label's extent meets an ellipse far larger than the label at the label's rows.
    CRectObj far(RECT(-100000, -100000, 100000, 100000));
    far.m_nShape = CRectObj::ELLIPSE;
    // The probe is a running counter, so only the difference between two readings says what these
    // tests cost.
    const qint64 before = LxWorkProbe::Read("LxRegion.RowsScanned");
    EXPECT_TRUE(far.Intersects(RECT(0, 0, 680, 2000)));
    EXPECT_FALSE(far.Intersects(RECT(-100000, -100000, -99000, -99000)));
    // The two tested rectangles are 2000 and 1000 rows high. The limit is their sum, so the work
    // has to follow the tested rows and not the 200,000 rows of the ellipse.
    EXPECT_LE(LxWorkProbe::Read("LxRegion.RowsScanned") - before, 2000 + 1000);
}

TEST_F(RectObjTest, ArchiveRecord)
{
    CRectObj box = Rounded(RECT(0, 0, 100, 60));
    box.m_nRoundnessY = -2;  // stored as it stands
    // The record is little-endian: a word of 0, the shape as a word (1), then both roundness
    // values as signed 32-bit numbers, 15 and -2. The spaces are only for reading, as fromHex
    // skips them.
    EXPECT_EQ(OwnRecord(box), Hex("0000 0100 0f000000 feffffff"));
    CRectObj read;
    ReadBaseRecord(read, WriteBaseRecord(box, 81), 81, &m_doc);
    EXPECT_EQ(read.m_nShape, CRectObj::ROUNDRECTANGLE);
    EXPECT_EQ(read.m_nRoundnessX, 15);
    EXPECT_EQ(read.m_nRoundnessY, -2);

    // A shape outside the three is a box; a short record ends in the archive's error.
    CRectObj damaged;
    // The shape word holds 7 here, with two valid roundness values behind it.
    ReadBaseRecord(damaged, WithBaseRecord(Hex("0000 0700 0a000000 0a000000")), 81, &m_doc);
    EXPECT_EQ(damaged.m_nShape, CRectObj::RECTANGLE);
    EXPECT_EQ(damaged.GetHandleCount(1), 8);
    EXPECT_FALSE(damaged.GetTypeNameText().isEmpty());
    // The last roundness has three of its four bytes, so the reader runs out inside the final
    // field.
    ExpectArchiveError([&] { ReadBaseRecord(damaged, WithBaseRecord(Hex("0000 0100 0a000000 0a0000")), 81, &m_doc); },
                       CArchiveException::endOfFile);
}

TEST_F(RectObjTest, PackageForm)
{
    CRectObj box = Rounded(RECT(0, 0, 100, 60));
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("draw:rect"), writer.body);
    box.XmlSerialize(&writer.package, element, FALSE);
    // Lengths are written in points at ten units to the point, so 15 becomes 1.5pt.
    EXPECT_TRUE(writer.Bytes().contains("<draw:rectStyle shape=\"ROUNDRECTANGLE\" roundnessX=\"1.5pt\" roundnessY=\"1.5pt\"/>"))
        << writer.Bytes().constData();

    box.m_nShape = CRectObj::ELLIPSE;
    // The two values now differ, so a reader that mixed up the axes would be caught. The roundness
    // is stored for an ellipse as well.
    box.m_nRoundnessX = 7;
    CRectObj read;
    XmlRoundTrip(box, read, &m_doc, QStringLiteral("draw:rect"));
    EXPECT_EQ(read.m_nShape, CRectObj::ELLIPSE);
    EXPECT_EQ(read.m_nRoundnessX, 7);
    EXPECT_EQ(read.m_nRoundnessY, 15);

    // Without its style element the object keeps what it held; missing lengths read as 1.
    CLxObj plain(RECT(0, 0, 10, 10));
    CRectObj fresh;
    XmlRoundTrip(plain, fresh, &m_doc, QStringLiteral("draw:rect"));
    EXPECT_EQ(fresh.m_nShape, CRectObj::RECTANGLE);
    // A missing style element leaves the 0 of a new object alone, unlike a style element without
    // lengths, which sets 1 further down.
    EXPECT_EQ(fresh.m_nRoundnessX, 0);
    PackageWriter partialWriter(&m_doc);
    LxXmlElement rect = partialWriter.package.CreateElement(QStringLiteral("draw:rect"), partialWriter.body);
    LxXmlElement style = partialWriter.package.CreateElement(QStringLiteral("draw:rectStyle"), rect);
    ASSERT_TRUE(SetStringAttribute(QStringLiteral("shape"), QStringLiteral("ELLIPSE"), style));
    PackageReader reader(&m_doc, partialWriter.Bytes());
    ASSERT_TRUE(reader.loaded);
    CRectObj partial;
    partial.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(partial.m_nShape, CRectObj::ELLIPSE);
    EXPECT_EQ(partial.m_nRoundnessX, 1);
}

TEST_F(RectObjTest, OldestFormatRecord)
{
    // The first five numbers go into the stored record; the remaining fields are what the object
    // must hold after the import.
    struct Case {
        int kind, style, width, pattern, noFill;
        int shape;
        UINT penStyle;
        int penWidth;
        UINT brushStyle;
        uint32_t brushPattern;
        int fillKind;
    };
    const Case cases[] = {
        {3, 0, 4, 3, 0, CRectObj::ROUNDRECTANGLE, PS_INSIDEFRAME, 10, BS_PATTERN, 5, LxFill::Pattern},
        {1, 2, 2, 30, 0, CRectObj::ELLIPSE, PS_DOT, 5, BS_PATTERN, 1, LxFill::Pattern},
        {0, 1, 1, -4, 0, CRectObj::RECTANGLE, PS_DASH, 3, BS_PATTERN, 0, LxFill::Pattern},
        {7, 5, 0, 8, 1, CRectObj::RECTANGLE, PS_NULL, 0, BS_NULL, 0, LxFill::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The five values fill ten bytes as 16-bit little-endian words, and the last four bytes
        // stay 0. A negative value keeps its two's complement form: -4 becomes FC FF.
        QByteArray own(14, '\0');
        const int values[] = {c.kind, c.style, c.width, c.pattern, c.noFill};
        for (int i = 0; i < 5; ++i) {
            own[2 * i] = char(values[i] & 0xFF);
            own[2 * i + 1] = char((values[i] >> 8) & 0xFF);
        }
        CRectObj obj;
        qint64 end = 0;
        // The 24-byte base record and the 14 bytes of the box make 38. A mismatch ends the test
        // here, since the fields below would then mean nothing.
        ASSERT_EQ(ImportLegacyBytes(obj, LegacyBaseRecord(3, 0, 0, 1000, 200) + own, &end), 38);
        EXPECT_EQ(end, 38);
        EXPECT_EQ(obj.m_nShape, c.shape);
        EXPECT_EQ(obj.m_pen.lopnStyle, c.penStyle);
        // In these cases a stored width unit is worth 2.5 layout units with halves rounded up: 1
        // gives 3, 2 gives 5 and 4 gives 10.
        EXPECT_EQ(obj.m_pen.lopnWidth, POINT(c.penWidth, c.penWidth));
        EXPECT_EQ(obj.m_brush.lbStyle, c.brushStyle);
        if (c.brushStyle == BS_PATTERN) {
            EXPECT_EQ(obj.m_brush.lbHatch, c.brushPattern);
        }
        EXPECT_EQ(obj.m_nFillKind, c.fillKind);
        EXPECT_EQ(obj.m_nRop2, R2_COPYPEN);
        if (c.shape == CRectObj::ROUNDRECTANGLE) {
            // Unlike the constructor, the import takes a quarter of each side by itself: 1000 / 4
            // = 250, cut to 720 / 6 = 120, and 200 / 4 = 50.
            EXPECT_EQ(obj.m_nRoundnessX, 120);  // 250 capped at 1/6 inch
            EXPECT_EQ(obj.m_nRoundnessY, 50);
        }
    }
    CRectObj shortRecord;
    // One byte short of the 38, the import answers 0 instead of a partial count.
    EXPECT_EQ(ImportLegacyBytes(shortRecord, LegacyBaseRecord(3, 0, 0, 10, 10) + QByteArray(13, '\0')), 0);
}

// Rounded boxes, ellipses, polygons and pattern fills as the screen shows them, and a group
// of arrowed lines.
TEST_F(RectObjTest, ShapesMatchTheirGoldenImage)
{
    QImage image(QSize(288, 192), QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // 720 layout units map to 96 pixels, one inch at this resolution, so the 288 x 192 image shows
    // 2160 x 1440 units. Coordinates beyond that would not appear in the comparison.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    struct Shape {
        RECT rect;
        int shape;
        LOGPEN pen;
        LOGBRUSH brush;
        int fillKind;
    };
    const Shape shapes[] = {
        {RECT(40, 40, 680, 500), CRectObj::ROUNDRECTANGLE, LOGPEN{PS_SOLID, {20, 20}, RGB(0, 0, 160)},
         LOGBRUSH{BS_PATTERN, RGB(200, 0, 0), 5}, LxFill::Pattern},
        {RECT(760, 40, 1400, 500), CRectObj::ELLIPSE, LOGPEN{PS_DASH, {15, 15}, RGB(0, 120, 0)},
         LOGBRUSH{BS_PATTERN, RGB(0, 0, 200), 19}, LxFill::Pattern},
        {RECT(1480, 40, 2120, 500), CRectObj::RECTANGLE, LOGPEN{PS_NULL, {5, 5}, 0},
         LOGBRUSH{BS_PATTERN, RGB(0, 0, 0), 13}, LxFill::Pattern},
        {RECT(40, 580, 1040, 1040), CRectObj::ROUNDRECTANGLE, LOGPEN{PS_DASHDOT, {12, 12}, RGB(160, 0, 160)},
         LOGBRUSH{BS_SOLID, RGB(255, 230, 120), 0}, LxFill::None},
        {RECT(1120, 580, 2120, 1040), CRectObj::RECTANGLE, LOGPEN{PS_DOT, {25, 25}, RGB(0, 0, 0)},
         LOGBRUSH{BS_NULL, 0, 0}, LxFill::None},
    };
    for (const Shape& s : shapes) {
        CRectObj obj(s.rect);
        obj.m_nShape = s.shape;
        obj.m_pen = s.pen;
        obj.m_brush = s.brush;
        obj.m_nFillKind = s.fillKind;
        obj.m_clrBack = RGB(255, 255, 255);
        obj.Draw(&dc, 0);
    }

    CPolyObj polygon(RECT(0, 0, 0, 0));
    polygon.m_nKind = CPolyObj::Polygon;
    polygon.m_pen = LOGPEN{PS_DASH, {10, 10}, RGB(0, 0, 0)};
    polygon.m_brush = LOGBRUSH{BS_PATTERN, RGB(0, 120, 120), 16};
    polygon.m_nFillKind = LxFill::Pattern;
    // The fourth point lies above the line between the first and third, so the polygon is concave
    // and its pattern must leave the notch at the bottom empty.
    for (const POINT& p : {POINT(60, 1380), POINT(360, 1120), POINT(660, 1380), POINT(360, 1260)})
        polygon.AddPoint(p, nullptr, FALSE);
    polygon.Draw(&dc, 0);

    LxObjPtr group(new CGrpObj);
    auto* polyline = new CPolyObj(RECT(0, 0, 0, 0));
    polyline->m_pen = LOGPEN{PS_SOLID, {12, 12}, RGB(200, 0, 0)};
    polyline->m_byArrowBegin = 16;
    polyline->m_byArrowEnd = 19;
    for (const POINT& p : {POINT(800, 1380), POINT(1000, 1140), POINT(1200, 1380), POINT(1400, 1140)})
        polyline->AddPoint(p, nullptr, FALSE);
    auto* line = new CPolyObj(RECT(0, 0, 0, 0));
    line->m_nKind = CPolyObj::Line;
    line->m_pen = LOGPEN{PS_DASHDOT, {15, 15}, RGB(0, 0, 160)};
    line->m_byArrowBegin = 18;
    line->m_byArrowEnd = 16;
    line->AddPoint(POINT(1520, 1380), nullptr, FALSE);
    line->AddPoint(POINT(2100, 1160), nullptr, FALSE);
    static_cast<CGrpObj*>(group.get())->AddObject(polyline);
    static_cast<CGrpObj*>(group.get())->AddObject(line);
    // The group draws both of its lines in this one call, and it is the only object here drawn
    // with a flag.
    group->Draw(&dc, LxDraw::DottedFrame);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("shapes"), {2, 0.001}));
}

// Pattern fills of shapes 200,000 device pixels a side around a 96 x 64 page whose drawing
// may take a small page's work: the shapes' rows are made where the page shows them (for the
// pattern and for the brush's fill of the rounded shapes), and the page is filled.
TEST_F(RectObjTest, PatternFillsFarLargerThanThePageScanTheRowsThatCanBeSeen)
{
    // The bound is a local of the test, so it stays in force for all three drawings.
    const PageWorkBound bound(20000);
    const RECT far(-100000, -100000, 100000, 100000);
    // Draws the object on a fresh white page and answers how many region rows that took. Every
    // call sets the same pen and brush, so the results differ by shape alone.
    const auto draw = [](CLxObj& obj) {
        QImage image(QSize(96, 64), QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        // Without an outline, whatever appears on the page comes from the fill.
        obj.m_pen = LOGPEN{PS_NULL, {0, 0}, 0};
        obj.m_brush = LOGBRUSH{BS_PATTERN, RGB(200, 0, 0), 5};
        obj.m_nFillKind = LxFill::Pattern;
        obj.m_clrBack = RGB(255, 255, 255);
        const qint64 before = LxWorkProbe::Read("LxRegion.RowsScanned");
        obj.Draw(&dc, 0);
        // EXPECT is needed here because the ASSERT macros return without a value, which a lambda
        // with a result cannot do.
        EXPECT_FALSE(dc.Stopped());
        QImage white(image.size(), image.format());
        white.fill(Qt::white);
        // Without this check, a drawing that skipped the fill would pass with 0 rows.
        EXPECT_NE(image, white);
        return LxWorkProbe::Read("LxRegion.RowsScanned") - before;
    };
    for (const int shape : {CRectObj::ROUNDRECTANGLE, CRectObj::ELLIPSE}) {
        SCOPED_TRACE(shape);
        CRectObj obj(far);
        obj.m_nShape = shape;
        // The page has 64 rows, and a rounded shape may scan them twice, once for the pattern and
        // once for the brush's fill.
        EXPECT_LE(draw(obj), 2 * 64);
    }
    CPolyObj polygon(RECT(0, 0, 0, 0));
    polygon.m_nKind = CPolyObj::Polygon;
    // At x = 0 the triangle reaches from y -50,000 to 50,000, so it covers the whole page while
    // its corners lie far outside.
    for (const POINT& p : {POINT(-100000, -100000), POINT(100000, 0), POINT(-100000, 100000)})
        polygon.AddPoint(p, nullptr, FALSE);
    // A polygon gets a single pass over the 64 rows.
    EXPECT_LE(draw(polygon), 64);
}

}  // namespace
