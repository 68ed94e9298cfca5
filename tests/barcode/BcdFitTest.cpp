// Barcode frames fitted to requested sizes: the parameters each kind of symbol steps through,
// the natural size the frame then takes, and the kinds that only move.
#include "barcode/BcdObj.h"
#include "common/PrinterModels.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "printing/model/LXPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
