// Lines, polylines and polygons: point merging, handles, scaling, the hit test, the three
// stored forms (with their damaged records) and the line-art records of the oldest layouts.
#include "ShapeObjectSupport.h"

#include "graphics/PolyObj.h"
#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "layout/files/LxLegacyLayout.h"
#include "platform/ArchiveException.h"
#include "platform/LxRegion.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

namespace {

using PolyObjTest = ObjectTest;

// Handles are numbered from 1. Mode 2 gives the shape's own points, where mode 1 gives a polygon
// the eight handles of its frame, so the result can be compared with a list of points.
std::vector<POINT> Handles(const CPolyObj& obj)
{
    std::vector<POINT> out;
    for (int i = 1; i <= obj.GetHandleCount(2); ++i)
        out.push_back(obj.GetHandlePoint(i, 2));
    return out;
}

// Builds a shape with the given points kept as they are: FALSE turns off the merging of straight
// runs. The pen is set before the points because the frame is worked out from its width as points
// are added.
CPolyObj Make(int kind, std::initializer_list<POINT> points, int penWidth = 1)
{
    CPolyObj obj(RECT(0, 0, 0, 0));
    obj.m_nKind = kind;
    obj.m_pen.lopnWidth = POINT(penWidth, penWidth);
    for (const POINT& p : points)
        obj.AddPoint(p, nullptr, FALSE);
    return obj;
}

TEST_F(PolyObjTest, AddingPointsMergesStraightRuns)
{
    // The middle point (10, 0) lies on the way from (0, 0) to (20, 0), so it drops out. Half of
    // the pen's 5 is rounded up to 3, hence a frame from -3 to 23.
    CPolyObj obj(RECT(0, 0, 0, 0));
    obj.m_pen.lopnWidth = POINT(5, 5);
    for (const POINT& p : {POINT(0, 0), POINT(10, 0), POINT(20, 0)})
        obj.AddPoint(p, nullptr, TRUE);
    EXPECT_EQ(obj.m_points, (std::vector<POINT>{{0, 0}, {20, 0}}));
    // The frame is the points' box widened by half the pen width, and the object takes it.
    EXPECT_EQ(obj.m_rcPoints, RECT(-3, -3, 23, 3));
    EXPECT_EQ(obj.m_rect, obj.m_rcPoints);
    obj.AddPoint(POINT(10, 0), nullptr, TRUE);  // back along the run: kept
    EXPECT_EQ(obj.GetPointCount(), 3);
    // A repeat of the last point adds nothing, while the reversal before it had to stay because it
    // changes direction.
    obj.AddPoint(POINT(10, 0), nullptr, TRUE);  // the same point again
    EXPECT_EQ(obj.GetPointCount(), 3);
    // Slots are made ahead of need: three points sit in room for 10.
    EXPECT_EQ(obj.m_nCapacity, 10);
    EXPECT_EQ(obj.TrimPolygonInProgress(1), 2);
}

TEST_F(PolyObjTest, HandlesAndScaling)
{
    CPolyObj line = Make(CPolyObj::Line, {{10, 20}, {300, 120}});
    EXPECT_EQ(line.GetHandleCount(1), 2);
    EXPECT_EQ(line.GetHandlePoint(2, 0), POINT(300, 120));
    CPolyObj polygon = Make(CPolyObj::Polygon, {{0, 0}, {100, 0}, {50, 80}});
    EXPECT_EQ(polygon.GetHandleCount(1), 8);
    EXPECT_EQ(polygon.GetHandleCount(2), 3);
    // In mode 1 handle 8 is the frame's lower right corner, not a point: the box ends at (100, 80)
    // and the pen of 1 widens it by 1.
    EXPECT_EQ(polygon.GetHandlePoint(8, 1), POINT(101, 81));

    // Twice as wide: twice the horizontal distances, the heights kept.
    CPolyObj curve = Make(CPolyObj::Polyline, {{0, 0}, {100, 50}, {200, 0}});
    ASSERT_EQ(curve.m_rect, RECT(-1, -1, 201, 51));
    // The old frame is mapped onto the new one, pen margin included. Its width goes from 202 to
    // 404, so x = 0, which is 1 from the left edge, lands 2 from it at 1, and x = 100 lands at -1
    // + 101 * 2 = 201.
    ASSERT_TRUE(curve.SetRect(RECT(-1, -1, 403, 51)));
    EXPECT_EQ(Handles(curve), (std::vector<POINT>{{1, 0}, {201, 50}, {401, 0}}));

    // Moving a line's end keeps the frame around the points.
    EXPECT_TRUE(line.MoveHandleTo(1, 0, 0, 1));
    // The first end already stands at (0, 0), so the same move reports no change.
    EXPECT_FALSE(line.MoveHandleTo(1, 0, 0, 1));
    EXPECT_EQ(line.m_rect, RECT(-1, -1, 301, 121));
}

TEST_F(PolyObjTest, HitTestFollowsTheSegments)
{
    CPolyObj line = Make(CPolyObj::Polyline, {{0, 0}, {1000, 0}, {1000, 1000}}, 5);
    struct Case {
        RECT test;
        bool hit;
    };
    // The frame alone must not decide. The fourth case is a hit because it lies about 20 left of
    // the segment at x = 1000, within the same tolerance of 30.
    const Case cases[] = {
        {RECT(500, 20, 501, 21), true},      // within 30 of the first segment
        {RECT(500, 40, 501, 41), false},
        {RECT(500, 500, 510, 510), false},   // inside the frame, away from both segments
        {RECT(980, 500, 981, 501), true},
        {RECT(-100, -100, -50, -50), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(line.Intersects(c.test)), c.hit) << c.test.left << "," << c.test.top;

    // A polygon is hit through its inside as well. The slanted side runs where x + y = 1000, so
    // (100, 100) is inside, and (900, 900) is beyond it although the bounding box holds it.
    CPolyObj polygon = Make(CPolyObj::Polygon, {{0, 0}, {1000, 0}, {0, 1000}});
    EXPECT_TRUE(polygon.Intersects(RECT(100, 100, 101, 101)));
    EXPECT_FALSE(polygon.Intersects(RECT(900, 900, 901, 901)));
    // Arrowheads widen the tolerance.
    line.m_byArrowEnd = 19;
    // The test rectangle is 100 to the right of the last segment, too far for the earlier
    // tolerance of 30. The frame was worked out for the pen of 5 and ends at 1003, so the hit also
    // shows that the search reaches past it.
    line.m_pen.lopnWidth = POINT(40, 40);
    EXPECT_TRUE(line.Intersects(RECT(1100, 950, 1101, 951)));
}

TEST_F(PolyObjTest, TheLabelsExtentScansFewRowsOfTallShapes)
{
    // 2,000 polylines and polygons 20,000 units tall on the page, all within the label: the
    // label's extent meets each at its first rows instead of scanning every row of each.
    constexpr int kObjects = 2000;
    // A hundred columns 100 units apart hold 20 shapes each. The last column starts at 9900, so
    // with its width of 80 and the pen margin of 1 the extent ends at 9981.
    for (int i = 0; i < kObjects; ++i) {
        const int x = (i % 100) * 100;
        auto* obj = new CPolyObj(Make(i % 2 ? CPolyObj::Polygon : CPolyObj::Polyline,
                                      {{x, 0}, {x + 80, 0}, {x + 60, 10000}, {x + 40, 20000}}));
        m_doc.AddObject(obj, FALSE);
    }
    const RECT label(-100, -100, 10100, 20100);
    // The probe keeps a running count, so the difference is what this call scanned.
    const qint64 before = LxWorkProbe::Read("LxRegion.RowsScanned");
    RECT extent;
    EXPECT_EQ(m_doc.GetObjectsExtent(extent, &label), kObjects);
    // An average of four rows a shape is allowed; scanning them in full would take about 20,000
    // for each.
    EXPECT_LE(LxWorkProbe::Read("LxRegion.RowsScanned") - before, 4 * kObjects);
    EXPECT_EQ(extent, RECT(-1, -1, 9981, 20001));
}

TEST_F(PolyObjTest, ArchiveRecord)
{
    CPolyObj line = Make(CPolyObj::Line, {{10, 20}, {-30, 40}}, 3);
    line.m_byArrowBegin = 16;
    // Numbers are stored low byte first. The first line starts with the version and ends with the
    // point count 2 and the slot count 10. The frame follows as -32, 18, 12, 42, which is the
    // points' box widened by 2 for a pen of 3, and then the two points.
    EXPECT_EQ(OwnRecord(line), Hex("0100 0200 10 00 0100 0200 0a00"
                                   "e0ffffff 12000000 0c000000 2a000000"
                                   "0a000000 14000000 e2ffffff 28000000"));
    CPolyObj read;
    ReadBaseRecord(read, WriteBaseRecord(line, 81), 81, &m_doc);
    EXPECT_EQ(read.m_nKind, CPolyObj::Line);
    EXPECT_EQ(read.m_byArrowBegin, 16);
    EXPECT_EQ(read.m_points, line.m_points);
    EXPECT_EQ(read.m_rcPoints, line.m_rcPoints);

    // Version 0 records have round ends; more points than slots still read whole.
    CPolyObj old;
    // Version 0 with both arrow bytes at 16, which come back as 1. The record claims one slot for
    // three points, so the reader has to make room by the count and not trust the slots.
    ReadBaseRecord(old, WithBaseRecord(Hex("0000 0100 10 10 0100 0300 0100 00000000 00000000 0a000000 0a000000"
                                           "01000000 02000000 03000000 04000000 05000000 06000000")),
                   81, &m_doc);
    EXPECT_EQ(old.m_byArrowBegin, 1);
    EXPECT_EQ(old.m_byArrowEnd, 1);
    EXPECT_EQ(old.m_points, (std::vector<POINT>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_GE(old.m_nCapacity, 3);

    // A count beyond the bytes of the file ends in the archive's error.
    CPolyObj damaged;
    // The count says 65,535 points where the bytes of one follow. The read must throw and leave
    // the object without points, not with the part that could be read.
    ExpectArchiveError(
        [&] {
            ReadBaseRecord(damaged, WithBaseRecord(Hex("0100 0100 00 00 0100 ffff 0200 00000000 00000000 0a000000 0a000000"
                                                       "01000000 02000000")),
                           81, &m_doc);
        },
        CArchiveException::endOfFile);
    EXPECT_EQ(damaged.GetPointCount(), 0);
}

TEST_F(PolyObjTest, PackageForm)
{
    // Units are tenths of a point in the package: the frame runs from -1 to 36 across, written as
    // x -0.1pt and width 3.7pt.
    CPolyObj curve = Make(CPolyObj::Polyline, {{0, 0}, {20, 15}, {35, 0}});
    curve.m_byArrowBegin = 19;
    curve.m_byArrowEnd = 17;
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("draw:poly"), writer.body);
    curve.XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    EXPECT_TRUE(xml.contains("<draw:polyStyle shape=\"POLYLINE\" arrowBegin=\"ARROW1\" arrowEnd=\"\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<draw:polyOrgPos x=\"-0.1pt\" y=\"-0.1pt\" width=\"3.7pt\" height=\"1.7pt\"/>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("points=\"0pt,0pt 2pt,1.5pt 3.5pt,0pt\"")) << xml.constData();

    CPolyObj read;
    // The arrow codes pass through names: 19 is written as ARROW1 and read as 16, and 17 is
    // written as an empty name and read as 0. The other fields compared here return unchanged.
    XmlRoundTrip(curve, read, &m_doc, QStringLiteral("draw:poly"));
    EXPECT_EQ(read.m_nKind, CPolyObj::Polyline);
    EXPECT_EQ(read.m_byArrowBegin, 16);
    EXPECT_EQ(read.m_byArrowEnd, 0);
    EXPECT_EQ(read.m_points, curve.m_points);
    EXPECT_EQ(read.m_rcPoints, curve.m_rcPoints);
    EXPECT_EQ(read.m_nCapacity, 10);
}

TEST_F(PolyObjTest, OldestFormatLineRecord)
{
    // The record's own 14 bytes follow a base of 24, hence 38 bytes taken. The second word is the
    // pen style, where 0 becomes PS_INSIDEFRAME, and the third is the width, where 4 becomes 10.
    const QByteArray own = Hex("0200 0000 0400 0000000000000000");
    CPolyObj line;
    qint64 end = 0;
    ASSERT_EQ(ImportLegacyBytes(line, LegacyBaseRecord(4, 10, 20, 110, 70) + own, &end), 38);
    EXPECT_EQ(end, 38);
    EXPECT_EQ(line.m_nKind, CPolyObj::Line);
    EXPECT_EQ(line.m_pen.lopnStyle, UINT(PS_INSIDEFRAME));
    EXPECT_EQ(line.m_pen.lopnWidth, POINT(10, 10));
    EXPECT_EQ(line.m_nRop2, 9);
    // The record stores no points for a line; its ends are the corners of the base record's frame.
    EXPECT_EQ(line.m_points, (std::vector<POINT>{{10, 20}, {110, 70}}));

    CPolyObj other;
    ASSERT_EQ(ImportLegacyBytes(other, LegacyBaseRecord(5, 10, 20, 110, 70) + Hex("0100 0100 0200 0000000000000000")), 38);
    EXPECT_EQ(other.m_nKind, CPolyObj::Polyline);
    EXPECT_EQ(other.m_pen.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(other.GetPointCount(), 0);
    // One byte short of the 14: the import answers 0 instead of a size.
    EXPECT_EQ(ImportLegacyBytes(other, LegacyBaseRecord(4, 0, 0, 1, 1) + own.left(13)), 0);
}

// A line-art record: pen, the drawing's coordinate rectangle, the point count and the points.
QByteArray LineArt(int count, const QByteArray& points, int style = 2)
{
    // Pairs of byte offset and value, written low byte first into the zeroed block. The count is
    // passed apart from the points so that a test can make the two disagree.
    QByteArray own(30, '\0');
    const int values[][2] = {{2, style}, {4, 8}, {14, 0}, {16, 0}, {18, 100}, {20, 100}, {24, count}};
    for (const auto& v : values) {
        own[v[0]] = char(v[1] & 0xFF);
        own[v[0] + 1] = char((v[1] >> 8) & 0xFF);
    }
    return LegacyBaseRecord(8, 1000, 1000, 2000, 1500) + own + points;
}

TEST_F(PolyObjTest, LineArtRunsBecomePolylines)
{
    // Three runs between two breaks; the drawing's 100 x 100 maps onto the 1000 x 500 frame.
    const QByteArray points = Hex("00000000 0a000a00 ff7fff7f 32000000 64006400 ff7fff7f 64000000");
    QBuffer file;
    file.setData(LineArt(7, points));
    file.open(QIODevice::ReadOnly);
    CLxObjList list;
    // The count of 7 includes the two breaks, each stored as a point of 32767, 32767, so the
    // points take 7 * 4 = 28 bytes.
    ASSERT_EQ(ImportLegacyLineArt(file, 49, LegacyContext(), list, &m_doc), 24 + 30 + 28);
    ASSERT_EQ(list.GetCount(), 3);
    // Across, one drawing unit is 10 on the page, and down it is 5: (10, 10) becomes (1000 + 100,
    // 1000 + 50). The last run has a single point and still becomes an object.
    const std::vector<std::vector<POINT>> expected = {
        {{1000, 1000}, {1100, 1050}}, {{1500, 1000}, {2000, 1500}}, {{2000, 1000}}};
    for (int i = 0; i < 3; ++i) {
        auto* run = dynamic_cast<CPolyObj*>(list.GetAt(i));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->m_nKind, CPolyObj::Polyline);
        EXPECT_EQ(run->m_points, expected[size_t(i)]) << i;
        EXPECT_EQ(run->m_pen.lopnStyle, UINT(PS_DOT));
        EXPECT_EQ(run->m_pen.lopnWidth, POINT(20, 20));
        EXPECT_EQ(run->m_nRop2, 9);
        EXPECT_EQ(run->m_pDocument, &m_doc);
    }
    list.DeleteAll();

    // Fewer than two points make nothing; a count beyond the record is refused.
    QBuffer one;
    one.setData(LineArt(1, Hex("00000000")));
    one.open(QIODevice::ReadOnly);
    // The answer is 24 + 30: the single point's four bytes are not counted.
    EXPECT_EQ(ImportLegacyLineArt(one, 49, LegacyContext(), list, &m_doc), 54);
    EXPECT_EQ(list.GetCount(), 0);
    QBuffer beyond;
    beyond.setData(LineArt(0x7000, points));
    beyond.open(QIODevice::ReadOnly);
    EXPECT_EQ(ImportLegacyLineArt(beyond, 49, LegacyContext(), list, &m_doc), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(PolyObjTest, OldestLayoutReaderTakesLineArtWholeOrNotAtAll)
{
    // Puts a 10-byte header before the record: its length, header included, low byte first, then
    // the type 8 that the base record also carries.
    const auto chain = [](const QByteArray& body) {
        QByteArray header(10, '\0');
        const uint32_t length = uint32_t(body.size() + 10);
        for (int i = 0; i < 4; ++i)
            header[i] = char(length >> (8 * i));
        header[4] = 8;
        return header + body;
    };
    struct Case {
        QByteArray record;
        int objects, leftOut;
    };
    // The first record is two single points with a break between them, so it makes two objects.
    // The third holds the same readable points, but two spare bytes make the reader drop all of
    // it.
    const Case cases[] = {
        {chain(LineArt(3, Hex("00000000 ff7fff7f 0a000a00"))), 2, 0},
        {chain(LineArt(5, Hex("00000000 ff7fff7f 0a000a00"))), 0, 1},           // count beyond the record
        {chain(LineArt(3, Hex("00000000 ff7fff7f 0a000a00 0000"))), 0, 1},      // bytes left over
    };
    for (const Case& c : cases) {
        QBuffer file;
        file.setData(c.record);
        file.open(QIODevice::ReadOnly);
        CLxObjList list;
        int leftOut = 0;
        // The whole size is returned for the refused records too: the reader steps over them and
        // counts them in leftOut.
        EXPECT_EQ(
            LxLegacyLayout::ReadLegacyObjects(file, c.record.size(), list, 49, LegacyContext(), &m_doc, 0, &leftOut),
            c.record.size());
        EXPECT_EQ(list.GetCount(), c.objects);
        EXPECT_EQ(leftOut, c.leftOut);
        list.DeleteAll();
    }
}

}  // namespace
