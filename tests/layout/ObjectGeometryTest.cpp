// The object base's geometry: handle points and codes, anchors, handle hit tests, constrained
// drags, rotation, tracking feedback, anchored resizing and invalidation.
#include "ObjectTestSupport.h"
#include "common/GeometryPrinter.h"
#include "common/TestResourceLibrary.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/LxView.h"
#include "platform/LxDC.h"
#include "platform/LxImageList.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

// A view that keeps the rectangles it is asked to repaint.
class RepaintRecordingView : public CLxView {
public:
    void InvalidateRect(const RECT& rect, BOOL erase) override { calls.emplace_back(rect, erase); }
    std::vector<std::pair<RECT, BOOL>> calls;
};

class NoRotationObj : public CLxObj {
public:
    using CLxObj::CLxObj;
    UINT GetCapabilities(UINT mask) const override { return CLxObj::GetCapabilities(mask) & ~UINT(LxAttr::Rotation); }
};

// An image-like object showing its empty placeholder.
class PlaceholderObj : public CLxObj {
public:
    using CLxObj::CLxObj;
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::PlaceholderState ? 2 : CLxObj::Query(code, param, out);
    }
};

// An object with two handles beyond the eight of the frame.
class TenHandleObj : public CLxObj {
public:
    using CLxObj::CLxObj;
    int GetHandleCount(int) const override { return 10; }
    POINT GetHandlePoint(int handle, int mode) const override
    {
        return handle == 9 ? POINT(60, 20) : handle == 10 ? POINT(80, 20) : CLxObj::GetHandlePoint(handle, mode);
    }
};

class ObjectGeometry : public ObjectTest {};

TEST(HandleGeometry, HandlePointsComeFromTheRectAsGiven)
{
    // Right of left and above the bottom: the raw edges are used, not the normalised ones.
    const RECT r(200, 10, 100, 51);
    const std::pair<int, POINT> cases[] = {
        {0, {200, 10}},  {1, {200, 10}},  {2, {150, 10}}, {3, {100, 10}}, {4, {200, 30}},  {5, {100, 30}},
        {6, {200, 51}},  {7, {150, 51}},  {8, {100, 51}}, {9, {150, 30}}, {10, {200, 10}}, {-3, {200, 10}},
    };
    for (const auto& [code, point] : cases)
        EXPECT_EQ(GetRectHandlePoint(r, code), point) << "code " << code;
    // Midpoints truncate toward zero.
    EXPECT_EQ(GetRectHandlePoint(RECT(-5, -5, 0, 0), 9), POINT(-2, -2));
}

TEST(HandleGeometry, MovingAHandleMovesTheEdgesThatBelongToIt)
{
    const std::pair<int, RECT> cases[] = {
        {1, {7, 9, 100, 100}}, {2, {0, 9, 100, 100}}, {3, {0, 9, 7, 100}}, {4, {7, 0, 100, 100}},
        {5, {0, 0, 7, 100}},   {6, {7, 0, 100, 9}},   {7, {0, 0, 100, 9}}, {8, {0, 0, 7, 9}},
        {9, {7, 9, 100, 100}}, {0, {7, 9, 100, 100}}, {42, {7, 9, 100, 100}},
    };
    for (const auto& [code, expected] : cases) {
        RECT r(0, 0, 100, 100);
        SetRectHandlePoint(code, r, 7, 9);
        EXPECT_EQ(r, expected) << "code " << code;
    }
}

TEST(HandleGeometry, AligningPutsTheSameAnchorPointsTogether)
{
    const RECT reference(300, 200, 100, 100);  // normalised first: (100, 100, 300, 200)
    const std::pair<int, RECT> cases[] = {
        {1, {100, 100, 140, 120}}, {2, {180, 100, 220, 120}}, {3, {260, 100, 300, 120}}, {4, {100, 140, 140, 160}},
        {5, {260, 140, 300, 160}}, {6, {100, 180, 140, 200}}, {7, {180, 180, 220, 200}}, {8, {260, 180, 300, 200}},
        {9, {180, 140, 220, 160}}, {0, {100, 100, 140, 120}}, {12, {100, 100, 140, 120}},
    };
    for (const auto& [code, expected] : cases) {
        RECT out;
        EXPECT_EQ(AlignRectAtAnchor(out, reference, RECT(0, 0, 40, 20), code), expected) << "code " << code;
        EXPECT_EQ(out, expected);
        // A size given against the axes counts by its extent.
        EXPECT_EQ(AlignRectAtAnchor(out, reference, RECT(40, 20, 0, 0), code), expected) << "code " << code;
    }
}

TEST_F(ObjectGeometry, HitTestsAskTheLastHandleFirstAndExcludeFarEdges)
{
    CLxObj obj(RECT(0, 0, 40, 40));
    CLxView view;
    view.m_nToleranceX = view.m_nToleranceY = 15;
    struct Case {
        POINT point;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {{4, 4}, 1, 1},     // only the top-left handle
        {{14, 14}, 1, 4},   // handles 1, 2 and 4 overlap: the highest answers
        {{12, 2}, 2, 2},    // mode 2 asks the same handles
        {{15, 2}, 1, 2},    // x = 15 is the right edge of handle 1's square, not in it
        {{60, 60}, 1, 0},
        {{39, 39}, 0, 1},   // any other mode: the object itself
        {{40, 10}, 0, 0},   // the right edge is outside
        {{10, 10}, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(obj.HitTest(c.point, &view, c.mode), c.expected) << c.point.x << "," << c.point.y << " mode " << c.mode;
    // Without a view a handle is a bare point, which contains nothing.
    EXPECT_EQ(obj.HitTest(POINT(0, 0), nullptr, 1), 0);
    // The frame is normalised for the object test.
    CLxObj mirrored(RECT(40, 40, 0, 0));
    EXPECT_EQ(mirrored.HitTest(POINT(10, 10), nullptr, 0), 1);
    EXPECT_EQ(obj.GetHandleRect(8, &view, 1), RECT(25, 25, 55, 55));
}

TEST_F(ObjectGeometry, IntersectionNeedsACommonArea)
{
    CLxObj obj(RECT(100, 100, 0, 0));
    EXPECT_TRUE(obj.Intersects(RECT(50, 50, 60, 60)));
    EXPECT_TRUE(obj.Intersects(RECT(60, 60, 50, 50)));
    EXPECT_FALSE(obj.Intersects(RECT(100, 0, 200, 50))) << "touching edges share no area";
    CLxObj line(RECT(10, 0, 10, 100));
    EXPECT_FALSE(line.Intersects(RECT(0, 0, 100, 100))) << "a zero-width object never intersects";
}

TEST_F(ObjectGeometry, ConstrainedDragsKeepTheReferenceProportions)
{
    CLxObj obj(RECT(0, 0, 200, 100));
    const RECT twoToOne(0, 0, 200, 100);
    struct Case {
        int handle;
        POINT point;
        int mode;
        RECT reference;
        POINT expected;
    };
    const Case cases[] = {
        // Moved only horizontally from the fixed corner (0, 0): a dy of 0 counts as downwards.
        {8, {100, 0}, 1, twoToOne, {100, 50}},
        // The smaller extent grows; the larger one stays.
        {8, {100, 100}, 1, twoToOne, {200, 100}},
        {1, {0, 90}, 1, twoToOne, {0, 0}},
        {3, {50, 100}, 1, twoToOne, {50, 125}},
        {6, {250, -20}, 1, twoToOne, {250, -25}},
        {8, {-100, 0}, 1, twoToOne, {-100, 50}},
        // Only corners in mode 1 are constrained.
        {2, {100, 7}, 1, twoToOne, {100, 7}},
        {8, {100, 0}, 2, twoToOne, {100, 0}},
        // A reference without width or height pins that coordinate to the fixed corner.
        {8, {150, 70}, 1, RECT(5, 0, 5, 100), {0, 70}},
        {1, {150, 70}, 1, RECT(0, 5, 200, 5), {150, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(obj.ConstrainHandlePoint(c.handle, c.point, c.mode, c.reference), c.expected)
            << "handle " << c.handle << " at " << c.point.x << "," << c.point.y << " mode " << c.mode;
}

TEST_F(ObjectGeometry, RotationTurnsTheFrameAboutItsCentre)
{
    CLxObj obj(RECT(0, 0, 200, 100));
    EXPECT_TRUE(obj.Rotate(90));
    EXPECT_EQ(obj.m_rect, RECT(50, -50, 150, 150));
    EXPECT_EQ(obj.m_nAngle, 90);
    EXPECT_FALSE(obj.Rotate(90)) << "already at that angle";
    EXPECT_TRUE(obj.Rotate(0));
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 200, 100));
    EXPECT_TRUE(obj.Rotate(270));
    EXPECT_EQ(obj.m_rect, RECT(50, -50, 150, 150));
    EXPECT_TRUE(obj.Rotate(90)) << "a half turn from 270";
    EXPECT_EQ(obj.m_rect, RECT(50, -50, 150, 150));

    NoRotationObj fixed(RECT(0, 0, 200, 100));
    EXPECT_FALSE(fixed.Rotate(90));
    EXPECT_EQ(fixed.m_rect, RECT(0, 0, 200, 100));
    EXPECT_EQ(fixed.m_nAngle, 0);
}

TEST_F(ObjectGeometry, TrackingFeedbackLeavesTheObjectWhereItWas)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    for (int handle = 0; handle <= 9; ++handle) {
        CLxObj obj(RECT(10, 20, 40, 50));
        RECT expected = obj.m_rect;
        SetRectHandlePoint(handle, expected, 60, 5);
        RECT out;
        obj.DrawTrackingFeedback(&dc, handle, 60, 5, 1, &out);
        EXPECT_EQ(out, expected) << "handle " << handle;
        EXPECT_EQ(obj.m_rect, RECT(10, 20, 40, 50)) << "handle " << handle;
        EXPECT_EQ(obj.DrawResizeFeedback(&dc, handle, 60, 5), expected) << "handle " << handle;
        EXPECT_EQ(obj.m_rect, RECT(10, 20, 40, 50));
    }
    // The feedback shape is drawn with the device context's pen.
    EXPECT_EQ(image.pixel(10, 5), qRgb(0, 0, 0));

    CLxObj obj(RECT(10, 20, 40, 50));
    EXPECT_FALSE(obj.MoveHandleTo(8, 40, 50, 1)) << "the handle is already there";
    EXPECT_TRUE(obj.MoveHandleTo(8, 45, 55, 1));
    EXPECT_EQ(obj.m_rect, RECT(10, 20, 45, 55));
    EXPECT_FALSE(obj.Offset(0, 0));
    EXPECT_TRUE(obj.Offset(5, -5));
    EXPECT_EQ(obj.m_rect, RECT(15, 15, 50, 50));
    // A frame at the end of the range stops there instead of wrapping around.
    CLxObj far(RECT(INT_MAX - 20, 0, INT_MAX - 10, 10));
    EXPECT_TRUE(far.Offset(100, 0));
    EXPECT_EQ(far.m_rect, RECT(INT_MAX, 0, INT_MAX, 10));
}

TEST_F(ObjectGeometry, AnchoredResizingKeepsTheAspectRatioInMode1)
{
    struct Case {
        RECT requested;
        int mode;
        int anchor;
        RECT expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, 1, 0, {0, 0, 100, 50}},
        {{0, 0, 100, 100}, 1, 9, {0, 25, 100, 75}},
        {{0, 0, 100, 100}, 1, 8, {0, 50, 100, 100}},
        {{0, 0, 100, 100}, 1, 2, {0, 0, 100, 50}},
        // A drag to the upper left keeps its direction without an anchor.
        {{100, 100, 0, 0}, 1, 0, {100, 100, 0, 50}},
        {{100, 100, 0, 0}, 1, 7, {0, 50, 100, 100}},
        {{0, 0, 100, 100}, 0, 9, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, 3, 0, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        CLxObj obj(RECT(0, 0, 200, 100));
        EXPECT_TRUE(obj.SetRectAnchored(c.requested, c.mode, c.anchor));
        EXPECT_EQ(obj.m_rect, c.expected) << "mode " << c.mode << " anchor " << c.anchor;
    }
    CLxObj same(RECT(0, 0, 200, 100));
    EXPECT_FALSE(same.SetRectAnchored(RECT(0, 0, 200, 100), 1, 0));
}

TEST_F(ObjectGeometry, InvalidationWidensTheAreaForHandlesAndPlaceholders)
{
    RepaintRecordingView view;
    // At zoom 1000 on a 96 dpi screen the layout origin sits at client (72, 48).
    view.resize(800, 600);
    view.SetZoom(1000);
    // One inch from the origin: 96 pixels.
    const RECT frame(720, 720, 1440, 1080);
    const RECT device(168, 144, 264, 192);
    auto inflated = [&](int by) {
        RECT r = device;
        r.InflateRect(by, by);
        return r;
    };

    CLxObj obj(frame);
    obj.Invalidate(&view);
    view.m_bActive = TRUE;
    obj.Invalidate(&view);
    view.m_bActive = FALSE;
    PlaceholderObj placeholder(RECT(1440, 1080, 720, 720));
    placeholder.Invalidate(&view);
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].first, inflated(1));
    EXPECT_EQ(view.calls[1].first, inflated(6));
    EXPECT_EQ(view.calls[2].first, inflated(6));
    for (const auto& call : view.calls)
        EXPECT_FALSE(call.second) << "repainted without erasing";

    // Without a view the document asks its views, and queues the object once.
    view.calls.clear();
    m_doc.AddView(&view);
    obj.m_pDocument = &m_doc;
    obj.Invalidate(nullptr);
    obj.Invalidate(nullptr);
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].first, inflated(1));
    EXPECT_EQ(m_doc.m_changedObjects.GetCount(), 1);
    EXPECT_EQ(m_doc.m_changedObjects.GetHead(), &obj);
    m_doc.RemoveView(&view);

    // The handle half-size is 5 pixels in layout units.
    EXPECT_EQ(view.m_nToleranceX, 38);
    EXPECT_EQ(obj.GetHandleRect(1, &view, 1), RECT(682, 682, 758, 758));
}

TEST_F(ObjectGeometry, HandlesAreDrawnFromTheHandleImageList)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    LxImageList handles;
    ASSERT_TRUE(LoadHandleImageList(handles));
    ASSERT_EQ(handles.GetImageCount(), 4);
    ASSERT_EQ(handles.GetImageSize(), LxSize(11, 11));

    // What a handle image looks like on white paper, 10 x 10 pixels of it.
    auto expectedHandle = [&](int image) {
        QImage paper(10, 10, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter p(&paper);
        p.drawImage(0, 0, handles.GetImage(image));
        return paper;
    };

    TenHandleObj obj(RECT(20, 20, 100, 60));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(image, 96, 96);
        obj.DrawHandles(&dc, 0);
        EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255)) << "only modes 1 and 2 draw handles";
        SetHandleImageList(&handles);
        obj.DrawHandles(&dc, 1);
        SetHandleImageList(nullptr);
    }
    // The list holds four images: the ordinary handle (4) is its first, the one beyond the
    // eighth (5) its second.
    const std::pair<POINT, int> drawn[] = {{{20, 20}, 0}, {{60, 60}, 0}, {{100, 60}, 0}, {{60, 20}, 1}, {{80, 20}, 1}};
    for (const auto& [point, cell] : drawn)
        EXPECT_EQ(image.copy(point.x - 5, point.y - 5, 10, 10), expectedHandle(cell)) << point.x << "," << point.y;
    EXPECT_NE(expectedHandle(0), expectedHandle(1));
}

}  // namespace
