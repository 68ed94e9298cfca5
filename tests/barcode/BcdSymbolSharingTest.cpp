// Barcodes of one kind, settings and data share their built symbol: many copies and every
// rebuild when a record is applied encode it once, and each copy comes out as it would alone.
// Printed, a symbol's modules are one path.
#include "BcdObjTestSupport.h"

#include "barcode/AztecSeries.h"
#include "barcode/BcdSymbolCache.h"
#include "barcode/LxCode2D.h"
#include "common/MessageRecorder.h"
#include "common/PdfRaster.h"
#include "common/PrinterModels.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"
#include "printer/LXPrinter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class BcdSymbolSharingTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// Encodings made anew by the two-dimensional code layer and the Aztec encoder.
int64_t EncoderRuns()
{
    return LxWorkProbe::Read("LxCode2D.EncoderRuns") + LxWorkProbe::Read("AztecSeries.EncoderRuns");
}

std::unique_ptr<CBcdObj> MakeSymbol(int protocol, const std::function<void(CBcdObj&)>& settings, const QString& text)
{
    auto obj = std::make_unique<CBcdObj>(RECT(100, 100, 200, 200));
    obj->m_style.Protocol = protocol;
    obj->m_style.Margin = 1;
    if (settings)
        settings(*obj);
    obj->SetText(text, 0);
    return obj;
}

// 1,200 letters, as a hostile layout repeats them.
QString Letters()
{
    QString letters;
    for (int i = 0; i < 1200; ++i)
        letters += QLatin1Char(char('a' + i % 26));
    return letters;
}

}  // namespace

TEST_F(BcdSymbolSharingTest, CopiesOfOneSymbolEncodeItOnceAndBuildAsItWouldAlone)
{
    // Each run of the test takes data no earlier run encoded, so that the first object of
    // each case encodes it.
    static int round = 0;
    const QString tag = QString::number(++round);
    const auto composite = [](CBcdObj& o) { o.m_gs1Composite.Model = 0; };
    struct Case {
        const char* name;
        int protocol;
        std::function<void(CBcdObj&)> settings;
        QString text;
        int state;
    } cases[] = {
        {"qr code", 783, nullptr, Letters() + tag, 783},
        {"qr code series fitted to the label", 783,
         [](CBcdObj& o) { o.m_qrCode.JointFlag = 1, o.m_qrCode.JointAuto = 1, o.m_qrCode.JointData = 2; },
         Letters() + tag, 783},
        {"qr code past its capacity", 783, [](CBcdObj& o) { o.m_qrCode.Level = 0; },
         QString(7090, QLatin1Char('1')) + tag, 255},
        {"micro qr", 785, nullptr, QStringLiteral("1234") + tag, 785},
        {"data matrix", 784, nullptr, Letters() + tag, 784},
        {"pdf417", 782, nullptr, QStringLiteral("PDF417 shared ") + tag, 782},
        {"maxicode", 787, nullptr, QStringLiteral("MAXI ") + tag, 787},
        {"aztec", 789, nullptr, Letters() + tag, 789},
        {"aztec series of two", 789, [](CBcdObj& o) { o.m_aztec.Append = 1, o.m_aztec.AppendBlocks = 2; },
         Letters() + tag, 789},
        {"databar", 18, nullptr, QString::number(1000000000000LL + round), 18},
        {"composite", 788, composite, QStringLiteral("0123456789012\r\n10ABC") + tag, 788},
        {"composite wrong check digit", 788, composite, QStringLiteral("04912345123450\r\n10ABC") + tag, 223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = EncoderRuns();
        const auto alone = MakeSymbol(c.protocol, c.settings, c.text);
        const int64_t runs = EncoderRuns() - before;
        EXPECT_GT(runs, 0);
        ASSERT_EQ(alone->DataState(), c.state);
        constexpr int copyCount = 20;
        std::vector<std::unique_ptr<CBcdObj>> copies;
        copies.reserve(copyCount);
        for (int i = 0; i < copyCount; ++i)
            copies.push_back(MakeSymbol(c.protocol, c.settings, c.text));
        // Printing applies each record to every object, which rebuilds it.
        for (const auto& copy : copies)
            copy->ApplyMergeRecord(nullptr, FALSE);
        EXPECT_EQ(EncoderRuns() - before, runs);
        for (const auto& copy : copies) {
            EXPECT_EQ(copy->DataState(), alone->DataState());
            EXPECT_EQ(copy->StateMessage(), alone->StateMessage());
            EXPECT_EQ(copy->m_rect, alone->m_rect);
            EXPECT_EQ(copy->m_qrCode.Version, alone->m_qrCode.Version);
            EXPECT_EQ(copy->m_aztec.SymbolSize, alone->m_aztec.SymbolSize);
            EXPECT_EQ(copy->m_nSymbolCount, alone->m_nSymbolCount);
            EXPECT_EQ(copy->m_nAztecCount, alone->m_nAztecCount);
            EXPECT_EQ(copy->m_rss.rowBytes, alone->m_rss.rowBytes);
            EXPECT_EQ(copy->m_gs1Composite.parts[0].rowBytes, alone->m_gs1Composite.parts[0].rowBytes);
            if (c.state == c.protocol && c.protocol != 788) {
                EXPECT_EQ(BcdObjectRows(*copy), BcdObjectRows(*alone));
            }
        }
        if (c.state == c.protocol && c.protocol != 788) {
            EXPECT_FALSE(ReadBcdText(*copies.back()).empty());
        }
    }
}

TEST_F(BcdSymbolSharingTest, FiveHundredCopiesOfALargeSymbolAreRefusedAfterOneEncoding)
{
    // Packages of 500 QR Code and Aztec Code symbols of the same 1,200 letters: far more
    // modules to draw than a layout's budget, whatever sharing saves in the encoding.
    UsePrinterModels();
    for (const char* name : {"qr-copies.lbx", "aztec-copies.lbx"}) {
        SCOPED_TRACE(name);
        MessageRecorder messages;
        const int64_t before = EncoderRuns();
        CLxDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(QStringLiteral(CARDENO_SOURCE_DIR "/tests/barcode/data/") + name));
        EXPECT_LE(EncoderRuns() - before, 1);
        EXPECT_EQ(doc.GetCurrentPageObjList()->GetCount(), 0);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(LxSymbolBudget::TooLarge));
    }
}

// Symbols printed on the label printer's page: the PDF a printer gets, and the image the
// same drawing makes.
class BcdPrintedSymbolTest : public BcdSymbolSharingTest {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        ASSERT_TRUE(m_printer.Open(kLabelPrinter));
        m_original = m_doc.GetCurrentPage()->sheet.printer;
        m_doc.GetCurrentPage()->sheet.printer = &m_printer;
    }
    void TearDown() override { m_doc.GetCurrentPage()->sheet.printer = m_original; }

    std::unique_ptr<CBcdObj> Printed(int protocol, const QString& text, int dpi)
    {
        m_printer.m_resolution = SIZE(dpi, dpi);
        auto symbol = MakeSymbol(protocol, nullptr, text);
        symbol->SetDocument(&m_doc);
        symbol->m_style.Char = 0;
        symbol->BuildSymbol();
        return symbol;
    }
    static std::function<void(LxDC&)> Scene(int dpi, const std::vector<std::unique_ptr<CBcdObj>>& symbols)
    {
        return [dpi, &symbols](LxDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            for (const auto& symbol : symbols)
                symbol->Draw(&dc, 0x10);
        };
    }
    static QImage OnImage(const QSize& size, int dpi, const std::function<void(LxDC&)>& scene)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        dc.SetPrinting(true);
        scene(dc);
        return image;
    }

    CLxDoc m_doc;
    CLXPrinter m_printer;
    CLXPrinter* m_original = nullptr;
    QTemporaryDir m_dir;
};

TEST_F(BcdPrintedSymbolTest, APrintedSymbolIsOnePathOfItsModulesAndPrintsAsOnPaper)
{
    // Three symbols of each kind on a page: each fills its background and then its modules,
    // one path each (MaxiCode adds its bullseye's three rings, and at 600 dpi its hexagons'
    // outline), and the page is the drawing an image gets.
    struct Case {
        const char* name;
        int protocol;
        QString text;
        int dpi;
        int paths;
        bool exact;  // the same pixels (MaxiCode's rings and hexagons are curves and slopes)
    } cases[] = {
        {"qr code", 783, Letters().left(200), 300, 2, true},
        // 72 / 203 has no exact decimal: the page's scale puts edges a hair off the pixels.
        {"qr code at 203 dpi", 783, Letters().left(200), 203, 2, true},
        {"data matrix", 784, QStringLiteral("Data Matrix in a path"), 300, 2, true},
        {"aztec", 789, QStringLiteral("Aztec in a path"), 300, 2, true},
        {"pdf417", 782, QStringLiteral("PDF417 in a path"), 300, 2, true},
        {"maxicode", 787, QStringLiteral("MaxiCode in a path"), 300, 5, false},
        {"maxicode of outlined hexagons", 787, QStringLiteral("MaxiCode in a path"), 600, 6, false},
        {"code128", 7, QStringLiteral("Cardeno-128"), 300, 2, true},
        {"databar at 203 dpi", 18, QStringLiteral("0123456789012"), 203, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CBcdObj>> symbols;
        for (int i = 0; i < 3; ++i) {
            symbols.push_back(Printed(c.protocol, c.text, c.dpi));
            symbols.back()->m_rect.OffsetRect(i * 1100, 0);
            ASSERT_EQ(symbols.back()->DataState(), c.protocol);
        }
        const QSize size(5 * c.dpi, 2 * c.dpi);
        const auto scene = Scene(c.dpi, symbols);
        const QString pdf = m_dir.filePath(QStringLiteral("symbols.pdf"));
        const QImage fromPdf = RenderPdf(size, c.dpi, c.dpi, scene, pdf);
        EXPECT_EQ(PdfContentCount(pdf, QRegularExpression(QStringLiteral("(^|\\s)[fSB]\\*?\\s"))), 3 * c.paths);
        const QImage image = OnImage(size, c.dpi, scene);
        if (c.exact) {
            EXPECT_TRUE(fromPdf == image);
        } else {
            EXPECT_EQ(StrayFraction(fromPdf, image, 0), 0.0);
        }
    }
}

TEST_F(BcdPrintedSymbolTest, ModulesOffThePageAreNotWritten)
{
    // A QR Code wholly on the page, and the same with three quarters of it left of the page:
    // the second writes the rectangles of the part that shows, and prints as on paper.
    constexpr int dpi = 300;
    std::vector<std::unique_ptr<CBcdObj>> symbols;
    symbols.push_back(Printed(783, Letters().left(300), dpi));
    CBcdObj& symbol = *symbols.back();
    ASSERT_EQ(symbol.DataState(), 783);
    const QSize size(3 * dpi, 3 * dpi);
    const auto scene = Scene(dpi, symbols);
    const QString pdf = m_dir.filePath(QStringLiteral("symbol.pdf"));
    const QRegularExpression rectangle(QStringLiteral("\\bre\\b"));
    RenderPdf(size, dpi, dpi, scene, pdf);
    const int whole = PdfContentCount(pdf, rectangle);
    ASSERT_GT(whole, 100);
    symbol.m_rect.OffsetRect(-symbol.m_rect.left - symbol.m_rect.Width() * 3 / 4, 0);
    const QImage fromPdf = RenderPdf(size, dpi, dpi, scene, pdf);
    const int shown = PdfContentCount(pdf, rectangle);
    EXPECT_GT(shown, 1);
    EXPECT_LT(shown, whole / 2);
    EXPECT_TRUE(fromPdf == OnImage(size, dpi, scene));
}

TEST(BcdSymbolCache, KeepsTheRecentlyUsedAnswersWithinItsBound)
{
    // Room for four answers of 100 bytes with their requests; an answer above a quarter of
    // the bound is not kept.
    constexpr qsizetype entry = 100 + 1 + 128;
    BcdSymbolCache<int> cache(4 * entry);
    const auto keep = [&](char request, int answer, qsizetype bytes = 100) {
        cache.Keep(QByteArray(1, request), std::make_shared<const int>(answer), bytes);
    };
    for (const char request : {'a', 'b', 'c', 'd'})
        keep(request, request - 'a');
    ASSERT_NE(cache.Find("a"), nullptr);
    keep('e', 4);  // b is the least recently used
    EXPECT_EQ(cache.Find("b"), nullptr);
    for (const char request : {'a', 'c', 'd', 'e'}) {
        const std::shared_ptr<const int> answer = cache.Find(QByteArray(1, request));
        ASSERT_NE(answer, nullptr) << request;
        EXPECT_EQ(*answer, request - 'a');
    }
    keep('f', 5, entry);
    EXPECT_EQ(cache.Find("f"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr);
}
