// Barcode frames fitted to requested sizes: the parameters each kind of symbol steps through,
// the natural size the frame then takes, and the kinds that only move.
#include "barcode/BcdObj.h"
#include "common/PrinterModels.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "printer/LXPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

class BcdFitTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
    void SetUp() override
    {
        ASSERT_TRUE(tape.Open(kTapePrinter));  // 180 x 360 dpi
        ASSERT_TRUE(label.Open(kLabelPrinter));
        original = doc.GetCurrentPage()->sheet.printer;
        doc.GetCurrentPage()->sheet.printer = &label;
    }
    void TearDown() override { doc.GetCurrentPage()->sheet.printer = original; }

    std::unique_ptr<CBcdObj> Make(int protocol, const QString& text,
                                  const std::function<void(CBcdObj&)>& settings = nullptr)
    {
        auto obj = std::make_unique<CBcdObj>(RECT(100, 100, 400, 400));
        obj->SetDocument(&doc);
        obj->m_style.Protocol = protocol;
        obj->m_style.LengthAuto = 1;
        obj->m_style.Width = 2;
        obj->m_style.Margin = 1;
        obj->m_style.Char = 0;
        if (settings)
            settings(*obj);
        obj->SetText(text, 0);
        return obj;
    }

    CLxDoc doc;
    CLXPrinter tape, label;
    CLXPrinter* original = nullptr;
};

}  // namespace

TEST_F(BcdFitTest, LinearDragsChooseTheBarWidthIndexTheFrameCanHold)
{
    for (CLXPrinter* printer : {&tape, &label}) {
        SCOPED_TRACE(printer == &tape ? "180 dpi" : "300 dpi");
        doc.GetCurrentPage()->sheet.printer = printer;
        const auto obj = Make(0, "CODE39");
        ASSERT_EQ(obj->DataState(), 0);
        int lowest = 3, highest = 0;
        for (int width : {1, 200, 600, 900, 1200, 1600, 5000}) {
            obj->MoveHandleTo(5, obj->m_rect.left + width, obj->m_rect.bottom, 0);
            lowest = std::min(lowest, int(obj->m_style.Width));
            highest = std::max(highest, int(obj->m_style.Width));
            // The frame is the symbol's natural length, no longer than asked unless the
            // smallest index is longer still.
            EXPECT_EQ(obj->m_rect.Width(), obj->NaturalSize(obj->m_rect.Height()).cx);
            EXPECT_TRUE(obj->m_rect.Width() <= width || obj->m_style.Width == lowest) << width;
        }
        EXPECT_EQ(lowest, printer == &tape ? 1 : 0);  // index 0 only above 225 dpi
        EXPECT_EQ(highest, 3);
    }
}

TEST_F(BcdFitTest, TwoDimensionalSymbolsTakeTheirModuleSizeFromTheRequest)
{
    const auto pdf = Make(782, "PDF417 fitted");
    ASSERT_EQ(pdf->DataState(), 782);
    const int cols = pdf->m_nPdfSeriesWidth;
    pdf->FitSize((cols + 4) * 12, pdf->m_rect.Height(), 5);
    EXPECT_EQ(pdf->m_pdf417.Width, 12);
    pdf->FitSize((cols + 4) * 12 - 1, pdf->m_rect.Height(), 5);
    EXPECT_EQ(pdf->m_pdf417.Width, 8);

    const auto qr = Make(783, "HELLO");
    ASSERT_EQ(qr->DataState(), 783);
    qr->SetRect(RECT(0, 0, 100000, 100000));
    EXPECT_EQ(qr->m_qrCode.CellSize, 6);
    EXPECT_EQ(qr->m_rect, RECT(0, 0, (21 + 4) * 24, (21 + 4) * 24));
    qr->SetRect(RECT(10, 10, 12, 12));
    EXPECT_EQ(qr->m_qrCode.CellSize, 2);
    EXPECT_EQ(qr->m_rect, RECT(10, 10, 10 + 25 * 8, 10 + 25 * 8));

    // Anchored at the centre the cell size steps by one toward the request.
    qr->m_qrCode.CellSize = 4;
    qr->SetRectAnchored(RECT(0, 0, 100000, 100000), 0, 5);
    EXPECT_EQ(qr->m_qrCode.CellSize, 5);
}

TEST_F(BcdFitTest, FixedSymbolsAndUnusableDataKeepTheirSize)
{
    const auto maxi = Make(787, "MAXI");
    ASSERT_EQ(maxi->DataState(), 787);
    maxi->MoveHandleTo(8, 5000, 5000, 0);
    EXPECT_EQ(maxi->m_rect.Width(), 800);
    EXPECT_EQ(maxi->m_rect.Height(), 777);

    const auto postnet = Make(9, "12345");
    const RECT before = postnet->m_rect;
    EXPECT_TRUE(postnet->MoveHandleTo(8, 5000, 5000, 0));
    EXPECT_EQ(postnet->m_rect, before);

    const auto invalid = Make(0, "abc");
    ASSERT_EQ(invalid->DataState(), 255);
    const RECT size = invalid->m_rect;
    invalid->SetRect(RECT(1000, 2000, 1001, 2001));
    EXPECT_EQ(invalid->m_rect, RECT(1000, 2000, 1000 + size.Width(), 2000 + size.Height()));
}

TEST_F(BcdFitTest, VersionFittingSkipsVersionsTooSmallForTheData)
{
    struct Case {
        const char* name;
        int protocol;
        QString text;
        int start, lowest, highest;
    } cases[] = {
        {"qr", 783, QString(60, QLatin1Char('A')), 10, 3, 40},
        {"micro qr", 785, "12345", 4, 2, 4},  // M1 has no level M
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = Make(c.protocol, c.text, [&](CBcdObj& o) {
            o.m_qrCode.VersionByMouse = 1;
            o.m_qrCode.VersionAuto = 0;
            o.m_qrCode.Version = c.start;
        });
        ASSERT_EQ(obj->DataState(), c.protocol);
        obj->FitSize(1, 1, 8);
        EXPECT_EQ(obj->m_qrCode.Version, c.lowest);
        EXPECT_EQ(obj->DataState(), c.protocol);
        obj->FitSize(100000, 100000, 8);
        EXPECT_EQ(obj->m_qrCode.Version, c.highest);
    }
}

namespace {

// A parameter that fitting steps through, smallest first, as the object holds it.
struct FitStepper {
    const char* name;
    int protocol;
    QString text;
    std::vector<int> steps;  // on the 300-dpi printer; the 180-dpi one lacks the first
    int& (*param)(CBcdObj&);
};

const FitStepper kFitSteppers[] = {
    {"code39 bar width", 0, "CODE39", {0, 1, 2, 3}, [](CBcdObj& o) -> int& { return o.m_style.Width; }},
    {"pdf417 width", 782, "PDF417 fitted", {6, 8, 12, 16}, [](CBcdObj& o) -> int& { return o.m_pdf417.Width; }},
    {"databar width", 18, "0123456789012", {0, 1, 2, 3}, [](CBcdObj& o) -> int& { return o.m_rss.Width; }},
    {"qr cell size", 783, "HELLO", {2, 3, 4, 5, 6}, [](CBcdObj& o) -> int& { return o.m_qrCode.CellSize; }},
    {"composite",
     788,
     "0123456789012\r\n10ABC",
     {0, 1, 2, 3},
     [](CBcdObj& o) -> int& { return o.m_gs1Composite.Width; }},
};

// The symbol's natural width with the parameter at `value`; the parameter is left there.
int NaturalWidthAt(CBcdObj& obj, const FitStepper& s, int value)
{
    s.param(obj) = value;
    return obj.NaturalSize(obj.m_rect.Height()).cx;
}

}  // namespace

TEST_F(BcdFitTest, BothRulesStepAtTheirThresholds)
{
    // Largest that fits steps up where the next step's width is reached, nearest midway
    // between two steps' widths. Heights are left free, so only the width decides.
    for (const FitStepper& s : kFitSteppers) {
        SCOPED_TRACE(s.name);
        const auto obj = Make(s.protocol, s.text);
        ASSERT_EQ(obj->DataState(), s.protocol);
        const int height = 100000;
        const auto fitted = [&](int width, bool nearest) {
            if (nearest)
                obj->FitSizeNearest(width, s.protocol == 783 ? width : height);
            else
                obj->FitSize(width, height, 5);
            return s.param(*obj);
        };
        for (size_t i = 0; i + 1 < s.steps.size(); ++i) {
            const int low = s.steps[i], high = s.steps[i + 1];
            const int lowWidth = NaturalWidthAt(*obj, s, low), highWidth = NaturalWidthAt(*obj, s, high);
            ASSERT_LT(lowWidth, highWidth);
            EXPECT_EQ(fitted(highWidth - 1, false), low);
            EXPECT_EQ(fitted(highWidth, false), high);
            const int midway = int(std::ceil((lowWidth + highWidth) / 2.0));
            EXPECT_EQ(fitted(midway - 1, true), low);
            EXPECT_EQ(fitted(midway, true), high);
            // The composite's linear and separator parts take its index.
            if (s.protocol == 788) {
                for (const CBcdRssData& part : obj->m_gs1Composite.parts)
                    EXPECT_EQ(part.Width, high);
            }
        }
        // Below the smallest step the smallest; the 180-dpi printer has no index 0 or
        // PDF417 width 6.
        EXPECT_EQ(fitted(1, false), s.steps.front());
        EXPECT_EQ(fitted(1, true), s.steps.front());
        doc.GetCurrentPage()->sheet.printer = &tape;
        const int lowResolution = s.protocol == 783 ? s.steps.front() : s.steps[1];
        EXPECT_EQ(fitted(1, false), lowResolution);
        EXPECT_EQ(fitted(1, true), lowResolution);
        doc.GetCurrentPage()->sheet.printer = &label;
    }
}

TEST_F(BcdFitTest, Pdf417HandlesChangeWidthAndRowHeightApart)
{
    const auto pdf = Make(782, "PDF417 fitted", [](CBcdObj& o) {
        o.m_pdf417.Width = 8;
        o.m_pdf417.Aspect = 3;
    });
    ASSERT_EQ(pdf->DataState(), 782);
    const int cols = pdf->m_nPdfSeriesWidth, rows = pdf->m_nPdfSeriesHeight;
    // Wide enough for width 16; as high as aspect 2 needs at the width the handle leaves.
    const int wide = (cols + 4) * 16;
    const auto high = [&](int width) { return (2 * rows + 4) * width; };
    struct Case {
        int handle;
        int width, aspect;
    } cases[] = {
        {7, 8, 2},   // bottom: the row height only
        {2, 8, 2},   // top
        {5, 16, 3},  // right: the module width only
        {4, 16, 3},  // left
        {8, 16, 2},  // corner: both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        pdf->m_pdf417.Width = 8;
        pdf->m_pdf417.Aspect = 3;
        const bool rowHeight = c.handle == 8 || c.handle == 2 || c.handle == 7;
        const SIZE natural = pdf->FitSize(wide, rowHeight ? high(c.width) : 100000, c.handle);
        EXPECT_EQ(pdf->m_pdf417.Width, c.width);
        EXPECT_EQ(pdf->m_pdf417.Aspect, c.aspect);
        EXPECT_EQ(natural, SIZE((cols + 4) * c.width, (rows * c.aspect + 4) * c.width));
    }
    // One row height short of aspect 2 gives 1; aspect 4 at most.
    pdf->FitSize(wide, high(16) - 1, 8);
    EXPECT_EQ(pdf->m_pdf417.Aspect, 1);
    pdf->FitSize(wide, 100000, 8);
    EXPECT_EQ(pdf->m_pdf417.Aspect, 4);
}

TEST_F(BcdFitTest, AnchoredAtTheCentreTheParametersStepByOne)
{
    // Asked for far more, far less or exactly the natural size, each kind moves its parameter
    // one step toward the request (not past its ends) and takes the new natural size at the
    // requested corner.
    for (const FitStepper& s : kFitSteppers) {
        for (CLXPrinter* printer : {&label, &tape}) {
            SCOPED_TRACE(testing::Message() << s.name << (printer == &tape ? " at 180 dpi" : " at 300 dpi"));
            doc.GetCurrentPage()->sheet.printer = printer;
            const auto obj = Make(s.protocol, s.text);
            ASSERT_EQ(obj->DataState(), s.protocol);
            // Linear symbols may go down to index 0 on any printer.
            const bool lowest0 = printer == &label || s.protocol == 0;
            const int first = s.protocol == 783 || lowest0 ? 0 : 1;
            const int last = int(s.steps.size()) - 1;
            for (int start = first; start <= last; ++start) {
                for (int direction : {-1, 0, 1}) {
                    s.param(*obj) = s.steps[size_t(start)];
                    const SIZE natural = obj->NaturalSize(obj->m_rect.Height());
                    const int width = direction < 0 ? 1 : direction > 0 ? 100000 : natural.cx;
                    const int height = direction < 0 ? 1 : direction > 0 ? 100000 : natural.cy;
                    obj->SetRectAnchored(RECT(50, 60, 50 + width, 60 + height), 0, 5);
                    const int expected = std::clamp(start + direction, first, last);
                    EXPECT_EQ(s.param(*obj), s.steps[size_t(expected)]) << start << " " << direction;
                    const SIZE after = obj->NaturalSize(obj->m_rect.Height());
                    EXPECT_EQ(obj->m_rect, RECT(50, 60, 50 + after.cx, 60 + after.cy));
                }
            }
        }
    }
    doc.GetCurrentPage()->sheet.printer = &label;
}
