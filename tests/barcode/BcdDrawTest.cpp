// Barcode objects drawn as the print loop draws them, at the printer's resolution and turned
// by their angle, then read back from the picture; the bar geometry per printer resolution;
// the marks of unusable data on the screen and on paper.
#include "barcode/BcdObj.h"
#include "barcode/BcdPanel.h"
#include "common/CountingPageDevice.h"
#include "common/PdfRaster.h"
#include "common/PrinterModels.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPanelList.h"
#include "platform/LxDC.h"
#include "printer/LXPrinter.h"

#include "Code2DTestSupport.h"
#include "LinearEngineSupport.h"

#include <QImage>
#include <QTransform>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kDrawMerged = 0x10;
constexpr int kImageMargin = 40;

class BcdDrawTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
    void SetUp() override
    {
        folders = LxPrinterDescription::Folders();
        UseTestPrinterModels();
        ASSERT_TRUE(printer.Open(kLabelPrinter));
        ASSERT_TRUE(stamp.Open(kStampPrinter));
        ASSERT_TRUE(fine.Open(kFinePrinter));
        original = doc.GetCurrentPage()->sheet.printer;
        doc.GetCurrentPage()->sheet.printer = &printer;
        doc.GetCurrentPage()->sheet.orientation = 0;
    }
    void TearDown() override
    {
        doc.GetCurrentPage()->sheet.printer = original;
        LxPrinterDescription::SetFolders(folders);
    }

    // The fixture printer of that resolution; any other is the label printer set to it.
    CLXPrinter& PrinterAt(int dpi)
    {
        for (CLXPrinter* p : {&stamp, &printer, &fine})
            if (p->m_resolution == SIZE(dpi, dpi))
                return *p;
        printer.m_resolution = SIZE(dpi, dpi);
        return printer;
    }

    // A barcode of the document at `angle`, its frame at (144, 72).
    std::unique_ptr<CBcdObj> Make(int protocol, const QString& text, int angle,
                                  const std::function<void(CBcdObj&)>& settings = nullptr)
    {
        auto obj = std::make_unique<CBcdObj>(RECT(144, 72, 144 + 100, 72 + 300));
        obj->SetDocument(&doc);
        obj->m_nAngle = angle;
        obj->m_style.Protocol = protocol;
        obj->m_style.LengthAuto = 1;
        obj->m_style.ZeroFill = 0;
        obj->m_style.ErrCorrect = 0;
        obj->m_style.StartStop = 0;
        obj->m_style.Width = 2;
        obj->m_style.Margin = 1;
        obj->m_style.Char = 0;
        if (settings)
            settings(*obj);
        obj->SetText(text, 0);
        return obj;
    }

    // The object printed on the page's printer at `dpi`: a 1:1 print mapping of 1/720 inch,
    // into an image or into a PDF page rasterised at the same resolution.
    QImage Print(CBcdObj& obj, int dpi, bool pdf = false)
    {
        if (pdf)
            return PrintToPdf({&obj}, dpi).front();
        const PdfPage page = PageOf(obj, dpi);
        QImage image(page.size, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        dc.SetPrinting(true);
        page.scene(dc);
        return image.copy(Frame(obj, dpi));
    }

    // What `make` gives for each of `cases` cases at every angle, printed at `dpi` into an image
    // and onto a page of one PDF file that is rasterised once for them all.
    struct Printed {
        size_t index;
        int angle;
        std::unique_ptr<CBcdObj> obj;
        QImage image, pdf;
    };
    std::vector<Printed> PrintAtEveryAngle(size_t cases, int dpi,
                                           const std::function<std::unique_ptr<CBcdObj>(size_t, int)>& make)
    {
        std::vector<Printed> printed;
        std::vector<CBcdObj*> objects;
        for (size_t i = 0; i < cases; ++i)
            for (int angle : {0, 90, 180, 270}) {
                printed.push_back({i, angle, make(i, angle), {}, {}});
                printed.back().image = Print(*printed.back().obj, dpi);
                objects.push_back(printed.back().obj.get());
            }
        const std::vector<QImage> pdfs = PrintToPdf(objects, dpi);
        for (size_t i = 0; i < printed.size() && i < pdfs.size(); ++i)
            printed[i].pdf = pdfs[i];
        return printed;
    }

    // The objects printed so, each on a page of its own of one PDF file.
    std::vector<QImage> PrintToPdf(const std::vector<CBcdObj*>& objects, int dpi)
    {
        std::vector<PdfPage> pages;
        pages.reserve(objects.size());
        for (CBcdObj* obj : objects)
            pages.push_back(PageOf(*obj, dpi));
        std::vector<QImage> images = RenderPdfPages(dpi, dpi, pages);
        for (size_t i = 0; i < images.size(); ++i)
            images[i] = images[i].copy(Frame(*objects[i], dpi));
        return images;
    }

    // The page that holds the object in whole inches, so that the PDF page holds whole pixels
    // at every resolution, and the scene that prints it.
    PdfPage PageOf(CBcdObj& obj, int dpi)
    {
        doc.GetCurrentPage()->sheet.printer = &PrinterAt(dpi);
        const RECT r = obj.m_rect.Normalized();
        const auto inches = [dpi](int64_t logical) {
            return int((logical * dpi / 720 + kImageMargin) / dpi + 1) * dpi;
        };
        return {QSize(inches(r.right), inches(r.bottom)), [&obj, dpi](LxDC& dc) {
                    dc.SetMapMode(MM_ANISOTROPIC);
                    dc.SetWindowExt(720, 720);
                    dc.SetViewportExt(dpi, dpi);
                    obj.Draw(&dc, kDrawMerged);
                }};
    }

    // The reader looks for some symbols from the picture's centre: the print cut to the frame.
    static QRect Frame(const CBcdObj& obj, int dpi)
    {
        const RECT r = obj.m_rect.Normalized();
        return QRect(0, 0, int(int64_t(r.right) * dpi / 720) + kImageMargin,
                     int(int64_t(r.bottom) * dpi / 720) + kImageMargin);
    }

    CLxDoc doc;
    CLXPrinter printer, stamp, fine;
    CLXPrinter* original = nullptr;
    QStringList folders;
};

class DrawTestMergeField : public LxMergeField {
public:
    QString GetSourceText() const override { return QStringLiteral("Name"); }
    QString GetDisplayText() const override { return QStringLiteral("[Name]"); }
    QString GetStyleName() const override { return {}; }
    void SetStyleName(const QString&) override {}
};

// Pixels dark in one picture and light in the other (the pictures of one size).
int DarkDifferences(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
    return differ;
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

std::string ReadPicture(const QImage& picture, int angle, ZXing::BarcodeFormat format, bool pure = false,
                        bool addOn = false)
{
    // Turned upright first: the reader tries no more than a quarter turn itself.
    const QImage upright = picture.transformed(QTransform().rotate(-angle)).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    if (addOn)
        hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    const ZXing::Result result = ZXing::ReadBarcode(
        {upright.constBits(), upright.width(), upright.height(), ZXing::ImageFormat::Lum, int(upright.bytesPerLine())},
        hints);
    return result.isValid() ? ResultBytes(result) : std::string("<unread>");
}

// zint's whole matrix for a composite kind of the object's settings (segments per row 4).
Code2DRows ZintComposite(int kind, const char* primary)
{
    static constexpr int kinds[] = {BARCODE_DBAR_OMN_CC,    BARCODE_DBAR_OMN_CC, BARCODE_DBAR_STK_CC,
                                    BARCODE_DBAR_OMNSTK_CC, BARCODE_DBAR_LTD_CC, BARCODE_DBAR_EXP_CC,
                                    BARCODE_DBAR_EXPSTK_CC, BARCODE_EANX_CC,     BARCODE_EANX_CC,
                                    BARCODE_UPCA_CC,        BARCODE_UPCE_CC,     BARCODE_GS1_128_CC};
    const int symbology = kinds[std::min(kind / 2, 11)];
    return ZintRows({symbology, GS1_MODE, kind >= 22 ? kind - 21 : kind % 2 + 1,
                     symbology == BARCODE_DBAR_EXPSTK_CC ? 2 : 0, 0, primary},
                    "[10]ABC123[21]XYZ");
}

// The modules of `row` read from a picture row at the module pitch, from the column of the
// leftmost dark pixel, which is zint's column `first`.
std::string ReadModuleRow(const QImage& upright, int y, int x0, int first, int module, size_t width)
{
    std::string drawn;
    for (size_t x = 0; x < width; ++x) {
        const int px = x0 + (int(x) - first) * module + module / 2;
        drawn += px >= 0 && px < upright.width() && qGray(upright.pixel(px, y)) < 128 ? '1' : '0';
    }
    return drawn;
}

// The box of a picture's dark pixels.
QRect DarkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// zint's first dark column over all rows.
int ZintFirstColumn(const Code2DRows& rows)
{
    int first = rows.empty() ? 0 : int(rows[0].size());
    for (const auto& row : rows)
        first = std::min(first, int(std::find(row.begin(), row.end(), true) - row.begin()));
    return first;
}

// zint's bars of a customer barcode as the drawing's codes: 1 long, 2 ascender, 3
// descender, 4 timing bar; its three rows hold the upper half, the timing part and the
// lower half of every bar.
std::string ZintJapanPostCodes(const QByteArray& data)
{
    const Code2DRows rows = ZintRows({BARCODE_JAPANPOST, 0, 0, 0, 0, {}}, data);
    std::string codes;
    for (size_t x = 0; rows.size() == 3 && x < rows[0].size(); x += 2)
        codes += rows[0][x] && rows[2][x] ? '1' : rows[0][x] ? '2' : rows[2][x] ? '3' : '4';
    return codes;
}

}  // namespace

TEST_F(BcdDrawTest, PrintedSymbolsReadBackAtEveryAngle)
{
    using F = ZXing::BarcodeFormat;
    struct Case {
        const char* name;
        int protocol;
        QString text;
        F format;
        std::string read;
        bool addOn = false;
    } cases[] = {
        {"code128", 7, "Cardeno-128", F::Code128, "Cardeno-128"},
        {"ean13", 4, "590123412345", F::EAN13, "5901234123457"},
        {"code39", 0, "ABC-123", F::Code39, "ABC-123"},
        {"upc-a", 2, "03600029145", F::UPCA, "036000291452"},
        {"ean8", 5, "9638507", F::EAN8, "96385074"},
        {"upc-e", 3, "0123456", F::UPCE, "01234565"},
        {"itf", 1, "1234567", F::ITF, "01234567"},
        {"codabar", 6, "A123B", F::Codabar, "123"},
        {"isbn with 2", 11, "97801234567812", F::EAN13, "9780123456786 12", true},
        {"isbn with 5", 12, "97801234567854321", F::EAN13, "9780123456786 54321", true},
        {"qr", 783, "HELLO QR", F::QRCode, "HELLO QR"},
        {"micro qr", 785, "12345", F::MicroQRCode, "12345"},
        {"data matrix", 784, "Data 784", F::DataMatrix, "Data 784"},
        {"pdf417", 782, "PDF417 drawn", F::PDF417, "PDF417 drawn"},
        {"aztec", 789, "Aztec drawn", F::Aztec, "Aztec drawn"},
    };
    for (int dpi : {203, 300, 600}) {
        const auto make = [&](size_t i, int angle) { return Make(cases[i].protocol, cases[i].text, angle); };
        for (const Printed& p : PrintAtEveryAngle(std::size(cases), dpi, make)) {
            const Case& c = cases[p.index];
            SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi, " << p.angle << " degrees");
            ASSERT_EQ(p.obj->DataState(), c.protocol);
            EXPECT_EQ(ReadPicture(p.image, p.angle, c.format, false, c.addOn), c.read);
            EXPECT_EQ(ReadPicture(p.pdf, p.angle, c.format, false, c.addOn), c.read) << "PDF";
        }
    }
}

TEST_F(BcdDrawTest, LinearModulesAndMarginFollowThePrinterResolution)
{
    // CODE39 at bar width index 2: the modules are the row's module width (203 dpi row 1,
    // 300 row 2, 600 row 6) and the first bar starts 46 base units in; on the screen a
    // 360-dpi printer's index 1 gives modules of 4 units after a margin of 184, and so does a
    // printer of 1500 dpi, past the last row, in its own mapping (modules of 8 1/3 dots). A
    // narrow bar is as many modules as the row's engine width word asks for.
    struct Row {
        int dpi;
        double pitch;
        int margin, narrow;
        int width;
    } rows[] = {
        {203, 1, 51, 3, 2},
        {300, 2, 76, 4, 2},
        {600, 4, 153, 8, 2},
        {720, 4, 184, 8, 1},
        {1500, 4 * 1500 / 720.0, 383, 16, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dpi);
        const auto obj = Make(0, "A1", 0, [&](CBcdObj& o) { o.m_style.Width = r.width; });
        QImage image;
        if (r.dpi == 720) {
            doc.GetCurrentPage()->sheet.printer = &PrinterAt(360);
            image = QImage(obj->m_rect.right + kImageMargin, obj->m_rect.bottom + kImageMargin, QImage::Format_RGB32);
            image.fill(Qt::white);
            LxDC dc = LxDC::ForImage(image, 720, 720);
            obj->Draw(&dc, 0);
        } else {
            image = Print(*obj, r.dpi);
        }
        const double toDevice = r.dpi / 720.0;
        const int y = int(std::lround((obj->m_rect.top + obj->m_rect.bottom) * toDevice / 2));
        const int left = int(std::lround(obj->m_rect.left * toDevice));
        int first = left;
        while (first < image.width() && qGray(image.pixel(first, y)) >= 128)
            ++first;
        EXPECT_EQ(first - left, r.margin);
        // The narrowest bar.
        int narrow = image.width(), run = 0;
        for (int x = first; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++run;
            } else if (run) {
                narrow = std::min(narrow, run);
                run = 0;
            }
        }
        EXPECT_EQ(narrow, r.narrow);
        // The engine's modules of the drawn variant, read back at the module pitch.
        const _BCDDATA& record = obj->EngineRecord();
        std::string expected, drawn;
        for (int i = 0; i < record.moduleCount; ++i) {
            expected += (record.modules[i / 8] >> (i % 8)) & 1 ? '1' : '0';
            drawn += qGray(image.pixel(first + int((i + 0.5) * r.pitch), y)) < 128 ? '1' : '0';
        }
        EXPECT_EQ(drawn, expected);
        EXPECT_GE(qGray(image.pixel(first + int(record.moduleCount * r.pitch) + 1, y)), 128);
    }
}

// The window shows a linear symbol where and as wide as it prints, whatever modules the
// printer's resolution gives: a Code 128 of a post code in a 42 pt frame, its length
// automatic, at every bar width the printer offers (the finest only above 225 dpi), with and
// without the margin, on the screen's mapping at 720 pixels an inch.
TEST_F(BcdDrawTest, TheScreenShowsALinearSymbolAsItPrints)
{
    for (const int dpi : {180, 203, 300, 600}) {
        for (int width = dpi > 225 ? 0 : 1; width <= 3; ++width) {
            for (const int margin : {0, 1}) {
                SCOPED_TRACE(testing::Message() << dpi << " dpi, width " << width << ", margin " << margin);
                const auto obj = Make(LxBcd::Code128, "SW1A 2AA", 0, [&](CBcdObj& o) {
                    o.m_rect.bottom = o.m_rect.top + 420;
                    o.m_style.Width = width;
                    o.m_style.Margin = margin;
                });
                const QRect printed = DarkBox(Print(*obj, dpi));
                QImage screen(obj->m_rect.right + kImageMargin, obj->m_rect.bottom + kImageMargin,
                              QImage::Format_RGB32);
                screen.fill(Qt::white);
                LxDC dc = LxDC::ForImage(screen, 720, 720);
                dc.SetMapMode(MM_ANISOTROPIC);
                dc.SetWindowExt(720, 720);
                dc.SetViewportExt(720, 720);
                obj->Draw(&dc, kDrawMerged);
                const QRect shown = DarkBox(screen);
                ASSERT_FALSE(printed.isEmpty());
                const double toPrinter = dpi / 720.0;
                EXPECT_NEAR(shown.width() * toPrinter, printed.width(), 1.0);
                EXPECT_NEAR(shown.left() * toPrinter, printed.left(), 1.0);
                EXPECT_EQ(ReadPicture(screen, 0, ZXing::BarcodeFormat::Code128), "SW1A 2AA");
            }
        }
    }
}

TEST_F(BcdDrawTest, GuardBarsReachElevenBaseUnitsFurther)
{
    // EAN-13's start, centre and end guards, with and without the text band beside them.
    for (int dpi : {203, 300, 600}) {
        for (int angle : {0, 90, 180, 270}) {
            for (int text : {0, 1}) {
                SCOPED_TRACE(testing::Message() << dpi << " dpi, " << angle << " degrees, text " << text);
                const auto obj = Make(4, "590123412345", angle, [&](CBcdObj& o) { o.m_style.Char = text; });
                const QImage upright = Print(*obj, dpi).transformed(QTransform().rotate(-angle));
                const QRect box = DarkBox(upright);
                // The lower end of every bar, column by column.
                std::vector<int> bottoms;
                for (int x = box.left(); x <= box.right(); ++x) {
                    int y = box.top();
                    while (y <= box.bottom() && qGray(upright.pixel(x, y)) < 128)
                        ++y;
                    if (y > box.top())
                        bottoms.push_back(y);
                    else if (!bottoms.empty() && bottoms.back() != 0)
                        bottoms.push_back(0);
                }
                const int guards = *std::max_element(bottoms.begin(), bottoms.end());
                int bars = guards, longer = 0;
                for (size_t i = 0; i < bottoms.size(); ++i) {
                    if (bottoms[i] != 0)
                        bars = std::min(bars, bottoms[i]);
                    longer += bottoms[i] == guards && (i == 0 || bottoms[i - 1] != guards);
                }
                EXPECT_EQ(guards - bars, int(std::trunc(11 * dpi / 180.0)));
                EXPECT_EQ(longer, 6);  // two bars in each of the three guards
                EXPECT_EQ(bottoms.front(), guards);
                EXPECT_EQ(bottoms.back(), guards);
            }
        }
    }
}

TEST_F(BcdDrawTest, MaxiCodeAt600DotsKeepsTheScreenGeometry)
{
    // No hexagon table serves 600 dpi: the symbol is laid out in 1/720 inch and mapped, so it
    // is the screen's drawing at 600/720 of its size.
    const auto obj = Make(787, "MAXICODE 787", 0, [](CBcdObj& o) { o.m_maxiCode.Model = 2; });
    ASSERT_EQ(obj->DataState(), 787);
    QImage screen(obj->m_rect.right + kImageMargin, obj->m_rect.bottom + kImageMargin, QImage::Format_RGB32);
    screen.fill(Qt::white);
    LxDC dc = LxDC::ForImage(screen, 720, 720);
    obj->Draw(&dc, kDrawMerged);
    const QRect onScreen = DarkBox(screen);
    const QRect printed = DarkBox(Print(*obj, 600));
    EXPECT_NEAR(printed.left(), onScreen.left() * 600 / 720.0, 2);
    EXPECT_NEAR(printed.width(), onScreen.width() * 600 / 720.0, 2);
    EXPECT_NEAR(printed.height(), onScreen.height() * 600 / 720.0, 2);
    // 300 dpi has its table: hexagons 10 dots apart instead of 25 * 300 / 720.
    EXPECT_LT(DarkBox(Print(*obj, 300)).width(), onScreen.width() * 300 / 720.0 - 8);
}

TEST_F(BcdDrawTest, UnusableDataIsMarkedOnTheScreenAndPrintedOnlyWithErrorCorrection)
{
    struct Case {
        const char* name;
        QString text;
        int length, errCorrect, state;
        bool printed;
    } cases[] = {
        {"invalid", "abc", 0, 0, 255, false},
        {"wrong check digit", "036000291459", 11, 0, 223, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int protocol = c.length ? 2 : 0;
        const auto obj = Make(protocol, c.text, 0, [&](CBcdObj& o) {
            o.m_style.LengthAuto = c.length == 0;
            o.m_style.Length = c.length;
        });
        ASSERT_EQ(obj->DataState(), c.state);
        obj->m_rect = RECT(0, 0, 600, 300);
        EXPECT_EQ(DarkPixels(Print(*obj, 300)), 0);

        QImage screen(640, 340, QImage::Format_RGB32);
        screen.fill(Qt::white);
        LxDC dc = LxDC::ForImage(screen, 720, 720);
        obj->Draw(&dc, 0);
        EXPECT_GT(DarkPixels(screen), 600 * 300 / 20);  // the hatch
        obj->m_style.ErrCorrect = 1;
        EXPECT_GT(DarkPixels(Print(*obj, 300)), 0);
    }
}

TEST_F(BcdDrawTest, MaxiCodeAndDataBarReadBackAtEveryAngle)
{
    using F = ZXing::BarcodeFormat;
    const QString expanded = QStringLiteral("(01)09501101530003(3103)000123");
    struct Case {
        const char* name;
        int protocol;
        int model;
        QString text;
        F format;
        std::string read;
    } cases[] = {
        // 600 dpi has no hexagon table of its own: the symbol is drawn in the 720 geometry.
        {"maxicode mode 2", 787, 0, "152382802,840,1,Parcel", F::MaxiCode,
         "152382802\x1d"
         "840\x1d"
         "001\x1dParcel"},
        {"maxicode mode 3", 787, 1, "B1050,56,999,Parcel", F::MaxiCode,
         "B1050 \x1d"
         "056\x1d"
         "999\x1dParcel"},
        {"maxicode mode 4", 787, 2, "MAXICODE 787", F::MaxiCode, "MAXICODE 787"},
        {"maxicode mode 5", 787, 3, "MAXICODE 787", F::MaxiCode, "MAXICODE 787"},
        {"databar omni", 18, 0, "0123456789012", F::DataBar, "01234567890128"},
        {"databar stacked omni", 18, 3, "0123456789012", F::DataBar, "01234567890128"},
        {"databar expanded", 18, 5, expanded, F::DataBarExpanded, expanded.toStdString()},
        {"databar expanded stacked", 18, 6, expanded, F::DataBarExpanded, expanded.toStdString()},
    };
    for (int dpi : {203, 300, 600}) {
        const auto make = [&](size_t i, int angle) {
            return Make(cases[i].protocol, cases[i].text, angle, [&c = cases[i]](CBcdObj& o) {
                o.m_maxiCode.Model = c.model;
                o.m_rss.Model = c.model;
                o.m_rss.Char = 0;
                o.m_rss.Auto01 = c.model < 5;
            });
        };
        for (const Printed& p : PrintAtEveryAngle(std::size(cases), dpi, make)) {
            const Case& c = cases[p.index];
            SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi, " << p.angle << " degrees");
            ASSERT_EQ(p.obj->DataState(), c.protocol);
            EXPECT_EQ(ReadPicture(p.image, p.angle, c.format, c.protocol == 787), c.read);
            EXPECT_EQ(ReadPicture(p.pdf, p.angle, c.format, c.protocol == 787), c.read) << "PDF";
        }
    }
}

TEST_F(BcdDrawTest, PostalBarsAreZints)
{
    // Customer barcode: each bar sampled in its upper, timing and lower zone (the box of the
    // drawing runs from 16 to 41 base units). POSTNET: the tall bars along the box's top,
    // every bar along its bottom, so that all of them stand on one baseline.
    for (int dpi : {203, 300, 600}) {
        for (int angle : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, " << angle << " degrees");
            const double scale = dpi / 180.0;
            for (const char* data : {"1234567-1-2", "5400023-3-5-A10"}) {
                SCOPED_TRACE(data);
                const auto obj = Make(269, QString::fromLatin1(data), angle);
                ASSERT_EQ(obj->DataState(), 269);
                const QImage upright = Print(*obj, dpi).transformed(QTransform().rotate(-angle));
                const QRect box = DarkBox(upright);
                const int bar = int(std::trunc(4 * scale + 0.3));
                const std::string expected = ZintJapanPostCodes(data);
                std::string drawn;
                for (size_t i = 0; i < expected.size(); ++i) {
                    const int x = box.left() + 2 * bar * int(i) + bar / 2;
                    const auto dark = [&](int y) { return qGray(upright.pixel(x, y)) < 128; };
                    const bool up = dark(box.top() + int(4 * scale)), middle = dark(box.top() + int(12 * scale)),
                               down = dark(box.bottom() - int(4 * scale));
                    drawn += !middle ? '0' : up && down ? '1' : up ? '2' : down ? '3' : '4';
                }
                EXPECT_EQ(drawn, expected);
                EXPECT_LT(box.left() + 2 * bar * int(expected.size()) - bar, box.right() + 2);
            }
            for (const char* data : {"12345", "123456789"}) {
                SCOPED_TRACE(data);
                const auto obj = Make(9, QString::fromLatin1(data), angle);
                ASSERT_EQ(obj->DataState(), 9);
                const Code2DRows zint = ZintRows({BARCODE_POSTNET, 0, 0, 0, 0, {}}, data);
                ASSERT_EQ(zint.size(), 2U);
                const QImage upright = Print(*obj, dpi).transformed(QTransform().rotate(-angle));
                const QRect box = DarkBox(upright);
                const int step = int(std::trunc(4 * scale));
                EXPECT_EQ(ReadModuleRow(upright, box.top(), box.left(), 0, step, zint[0].size()),
                          ModuleString(zint[0]));
                EXPECT_EQ(ReadModuleRow(upright, box.bottom(), box.left(), 0, step, zint[1].size()),
                          ModuleString(zint[1]));
                EXPECT_EQ(box.height(), int(std::trunc(14 * scale)) + int(std::trunc(9 * scale)));
            }
        }
    }
}

TEST_F(BcdDrawTest, StackedSymbolsTheReaderDoesNotKnowAreZints)
{
    // DataBar Limited and Micro PDF417, read at their module pitch from the box of the
    // drawing: one row across the middle, or each row at its row height.
    struct Case {
        const char* name;
        std::function<void(CBcdObj&)> settings;
        int protocol;
        QString text;
        ZintRequest zint;
        QByteArray zintData;
        double module, row;  // base units; row 0 for a single row
        double round;
    } cases[] = {
        {"databar limited",
         [](CBcdObj& o) { o.m_rss.Model = 4, o.m_rss.Char = 0; },
         18,
         "0123456789012",
         {BARCODE_DBAR_LTD, 0, 0, 0, 0, {}},
         "0123456789012",
         2,
         0,
         0},
        {"micro pdf417",
         [](CBcdObj& o) { o.m_pdf417.Truncate = 2; },
         782,
         "Micro 417",
         {BARCODE_MICROPDF417, 0, 0, 0, 0, {}},
         "Micro 417",
         3,
         9,
         0.3},
    };
    for (const Case& c : cases) {
        const Code2DRows zint = ZintRows(c.zint, c.zintData);
        ASSERT_FALSE(zint.empty()) << c.name;
        for (int dpi : {203, 300, 600}) {
            for (int angle : {0, 90, 180, 270}) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi, " << angle << " degrees");
                const auto obj = Make(c.protocol, c.text, angle, c.settings);
                ASSERT_EQ(obj->DataState(), c.protocol);
                const QImage upright = Print(*obj, dpi).transformed(QTransform().rotate(-angle));
                const QRect box = DarkBox(upright);
                const double scale = dpi / 180.0;
                const int module = std::max(2, int(std::trunc(c.module * scale + c.round)));
                const int row = std::max(2, int(std::trunc(c.row * scale + c.round)));
                for (size_t r = 0; r < zint.size(); ++r) {
                    const int y = c.row ? box.top() + int(r) * row + row / 2 : box.center().y();
                    EXPECT_EQ(ReadModuleRow(upright, y, box.left(), ZintFirstColumn(zint), module, zint[r].size()),
                              ModuleString(zint[r]))
                        << "row " << r;
                }
            }
        }
    }
}

TEST_F(BcdDrawTest, AMergedBarcodeShowsItsFieldUntilItPrints)
{
    DrawTestMergeField field;
    const auto obj = Make(0, "OWN", 0, [&](CBcdObj& o) { o.m_pMergeField = &field; });
    obj->m_strMerge = "MERGED";
    obj->BuildSymbol();
    obj->m_strMergeCaption = QStringLiteral("[Name]");
    ASSERT_EQ(obj->DataState(), 0);
    for (DWORD flags : {DWORD(0), kDrawMerged}) {
        SCOPED_TRACE(flags);
        QImage screen(obj->m_rect.right + kImageMargin, obj->m_rect.bottom + kImageMargin, QImage::Format_RGB32);
        screen.fill(Qt::white);
        LxDC dc = LxDC::ForImage(screen, 720, 720);
        obj->Draw(&dc, flags);
        EXPECT_GT(DarkPixels(screen), 0);
        EXPECT_EQ(ReadPicture(screen, 0, ZXing::BarcodeFormat::Code39), flags ? "MERGED" : "<unread>");
    }
    obj->m_pMergeField = nullptr;
}

TEST_F(BcdDrawTest, DataBarShowsItsTextBelowTheRows)
{
    const auto obj = Make(18, "0123456789012", 0, [](CBcdObj& o) {
        o.m_rss.Model = 0;
        o.m_rss.Char = 1;
    });
    ASSERT_EQ(obj->DataState(), 18);
    QImage screen(obj->m_rect.right + kImageMargin, obj->m_rect.bottom + kImageMargin, QImage::Format_RGB32);
    screen.fill(Qt::white);
    LxDC dc = LxDC::ForImage(screen, 720, 720);
    obj->Draw(&dc, 0);
    // The band of the lowest 21 base units holds the text and no bars.
    const QImage band = screen.copy(0, obj->m_rect.bottom - 84, screen.width(), 84);
    EXPECT_GT(DarkPixels(band), 200);
    EXPECT_EQ(ReadPicture(screen.copy(0, 0, screen.width(), obj->m_rect.bottom - 84), 0, ZXing::BarcodeFormat::DataBar),
              "01234567890128");
}

TEST_F(BcdDrawTest, CompositePartsStandWhereZintPutsThem)
{
    // The linear text and zint's primary message per pair of kinds (CC-A, CC-B).
    struct Pair {
        const char* linear;
        const char* primary;
    } pairs[] = {
        {"01234567890128", "01234567890128"},  // omni
        {"01234567890128", "01234567890128"},  // truncated
        {"01234567890128", "01234567890128"},  // stacked
        {"01234567890128", "01234567890128"},  // stacked omni
        {"01234567890128", "01234567890128"},  // limited
        {"(01)01234567890128(10)ABC123", "[01]01234567890128[10]ABC123"},
        {"(01)01234567890128(10)ABC123", "[01]01234567890128[10]ABC123"},
        {"331234567890", "331234567890"},
        {"1234567", "1234567"},
        {"12345678901", "12345678901"},
        {"0123456", "0123456"},
        {"(01)01234567890128", "[01]01234567890128"},
    };
    for (int kind = 0; kind <= 24; ++kind) {
        const Pair& pair = pairs[std::min(kind / 2, 11)];
        const Code2DRows whole = ZintComposite(kind, pair.primary);
        ASSERT_FALSE(whole.empty()) << kind;
        const int first = ZintFirstColumn(whole);
        for (int dpi : {203, 300, 600}) {
            for (int angle : {0, 90, 180, 270}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << dpi << " dpi, " << angle << " degrees");
                const auto obj =
                    Make(788, QString::fromLatin1(pair.linear) + "\r\n10ABC123[FNC1]21XYZ", angle, [&](CBcdObj& o) {
                        o.m_gs1Composite.Model = kind;
                        o.m_gs1Composite.Auto01 = kind <= 9;
                        o.m_gs1Composite.Char = 0;
                        o.m_gs1Composite.ExpColum = 4;
                    });
                ASSERT_EQ(obj->DataState(), 788);
                // The anchor moves the printed symbol in its frame, never its parts apart.
                obj->m_byAnchor = BYTE(angle == 180 ? LxAnchor::BottomRight : LxAnchor::TopLeft);
                const QImage upright = Print(*obj, dpi).transformed(QTransform().rotate(-angle));
                const QRect box = DarkBox(upright);
                ASSERT_FALSE(box.isEmpty());
                const int x0 = box.left(), top = box.top(), bottom = box.bottom();
                const double scale = dpi / 180.0;
                const int module = int(std::trunc(2 * scale));
                const int rowHeight = int(std::trunc(6 * scale + 0.3));
                const size_t ccRows = size_t(obj->m_pdfBlocks.at(0).rows);
                for (size_t r = 0; r < ccRows; ++r)
                    EXPECT_EQ(ReadModuleRow(upright, top + int(r) * rowHeight + rowHeight / 2, x0, first, module,
                                            whole[r].size()),
                              ModuleString(whole[r]))
                        << "row " << r;
                // The separator's first row starts where the two-dimensional rows end.
                EXPECT_EQ(
                    ReadModuleRow(upright, top + int(ccRows) * rowHeight + 1, x0, first, module, whole[ccRows].size()),
                    ModuleString(whole[ccRows]))
                    << "separator";
                EXPECT_EQ(ReadModuleRow(upright, bottom - 1, x0, first, module, whole.back().size()),
                          ModuleString(whole.back()))
                    << "linear row";
            }
        }
    }
}

TEST_F(BcdDrawTest, FramesWithoutRoomDrawWhatTheRulesGiveAndLeaveTheContextAsItWas)
{
    // A frame of 0 x 0 and one narrower than every symbol, on the screen, on a 300-dpi printer
    // and on one of 1500 dpi (past the table, drawn in the screen's geometry). Linear bars
    // get no length in a frame of no height: nothing of them prints but the guard pass,
    // 11 base units from where the main bars would have ended, above the frame.
    struct Case {
        const char* name;
        int protocol;
        QString text;
        std::function<void(CBcdObj&)> settings;
        int printedUnits;  // the height of what a 0 x 0 frame prints; -1 unchecked
    } cases[] = {
        {"code39 with text", 0, "ABC", [](CBcdObj& o) { o.m_style.Char = 1; }, 0},
        {"ean13 with text", 4, "590123412345", [](CBcdObj& o) { o.m_style.Char = 1; }, 11},
        {"isbn with 5", 12, "97801234567854321", [](CBcdObj& o) { o.m_style.Char = 1; }, 11},
        {"itf with bearer", 1, "1234567", [](CBcdObj& o) { o.m_style.BearerBar = 1, o.m_style.Char = 1; }, -1},
        {"postnet", 9, "12345", nullptr, -1},
        {"customer", 269, "1234567-1-2", nullptr, -1},
        {"databar stacked omni", 18, "0123456789012", [](CBcdObj& o) { o.m_rss.Model = 3; }, -1},
        {"databar expanded stacked", 18, "(01)09501101530003(3103)000123",
         [](CBcdObj& o) { o.m_rss.Model = 6, o.m_rss.Auto01 = 0; }, -1},
        {"composite", 788, "01234567890128\r\n10ABC123", [](CBcdObj& o) { o.m_gs1Composite.Model = 4; }, -1},
        {"qr", 783, "HELLO QR", nullptr, -1},
        {"pdf417", 782, "PDF417 drawn", nullptr, -1},
        {"data matrix", 784, "Data 784", nullptr, -1},
        {"aztec", 789, "Aztec drawn", nullptr, -1},
        {"maxicode", 787, "MAXICODE 787", nullptr, -1},
    };
    for (const Case& c : cases) {
        const auto obj = Make(c.protocol, c.text, 0, c.settings);
        ASSERT_EQ(obj->DataState(), c.protocol) << c.name;
        for (const RECT& frame : {RECT(144, 72, 144, 72), RECT(144, 72, 164, 92)}) {
            for (int dpi : {720, 300, 1500}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", frame " << frame.right - frame.left << " wide, " << dpi);
                obj->m_rect = frame;
                doc.GetCurrentPage()->sheet.printer = &PrinterAt(dpi);
                QImage image(dpi, dpi, QImage::Format_RGB32);
                image.fill(Qt::white);
                LxDC dc = LxDC::ForImage(image, dpi, dpi);
                if (dpi != 720) {
                    dc.SetPrinting(true);
                    dc.SetMapMode(MM_ANISOTROPIC);
                    dc.SetWindowExt(720, 720);
                    dc.SetViewportExt(dpi, dpi);
                }
                const int mapMode = dc.GetMapMode();
                const LxSize window = dc.GetWindowExt(), viewport = dc.GetViewportExt();
                const LxPoint origin = dc.GetWindowOrg();
                const LxBrush brush = dc.GetBrush();
                obj->Draw(&dc, kDrawMerged);
                EXPECT_EQ(dc.GetMapMode(), mapMode);
                EXPECT_EQ(dc.GetWindowExt(), window);
                EXPECT_EQ(dc.GetViewportExt(), viewport);
                EXPECT_EQ(dc.GetWindowOrg(), origin);
                EXPECT_TRUE(dc.GetBrush() == brush);
                if (c.printedUnits >= 0 && frame.right == frame.left && dpi != 720) {
                    const QRect box = DarkBox(image);
                    const double units = dpi == 1500 ? 4 * 1500 / 720.0 : dpi / 180.0;
                    EXPECT_NEAR(box.height(), c.printedUnits * units, 1);
                    EXPECT_LT(box.bottom(), frame.top * dpi / 720);
                }
            }
        }
    }
}

TEST_F(BcdDrawTest, DataBarRowsWithoutRoomGetNoHeight)
{
    // Two base units across leave the full rows of a stacked symbol a negative height: they
    // are drawn 0 high, and only the three separator rows (one module each) remain.
    const auto obj = Make(18, "0123456789012", 0, [](CBcdObj& o) {
        o.m_rss.Model = 3;
        o.m_rss.Char = 0;
    });
    ASSERT_EQ(obj->DataState(), 18);
    obj->m_rect.bottom = obj->m_rect.top + 8;
    const QRect box = DarkBox(Print(*obj, 300));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.height(), 3 * int(std::trunc(4 * 300 / 180.0 / 2)));
}

TEST_F(BcdDrawTest, DataBarKeepsItsTextBandOnlyWhenTheTextFits)
{
    // The text needs 40 base units across; a lower frame gives its band to the bars. At 300
    // dpi a base unit is 5/3 dots.
    struct Row {
        int across;  // 1/720 inch
        int bars;    // dots
    } rows[] = {{120, 50 - 2}, {200, 83 - 2 - 35}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.across);
        const auto obj = Make(18, "0123456789012", 0, [](CBcdObj& o) { o.m_rss.Model = 0; });
        ASSERT_EQ(obj->DataState(), 18);
        obj->m_rect.bottom = obj->m_rect.top + r.across;
        const QImage image = Print(*obj, 300);
        const QRect box = DarkBox(image);
        // The rows' height, read in the column of the first bar.
        int y = box.top();
        while (qGray(image.pixel(box.left(), y)) < 128)
            ++y;
        EXPECT_EQ(y - box.top(), r.bars);
        EXPECT_EQ(box.bottom() > y, r.across == 200);  // the text below
    }
}

TEST_F(BcdDrawTest, HumanReadableTextGoesToAVectorDeviceAsTextWhereItsOutlinesStood)
{
    // As outlines every symbol would write each glyph anew: a page of a few thousand barcodes
    // spent seconds compressing them. As text a run is one item, and the PDF page, rasterised,
    // shows it where the print to an image puts it (a glyph moved by a stroke's width differs
    // in about as many pixels as the text has).
    struct Case {
        const char* name;
        int protocol;
        QString text;
    } cases[] = {
        {"code128", 7, "Cardeno-128"},
        {"ean13, digit by digit", 4, "590123412345"},
        {"databar", 18, "0123456789012"},
        {"composite", 788, "01234567890128\r\n10ABC123"},
    };
    for (const Case& c : cases) {
        for (int angle : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << angle << " degrees");
            const auto make = [&](int shown) {
                return Make(c.protocol, c.text, angle, [&](CBcdObj& o) {
                    // Room for the text across the bars at every angle.
                    o.m_rect.right = o.m_rect.left + 300;
                    o.m_style.Char = shown;
                    o.m_rss.Char = shown;
                    o.m_rss.Auto01 = 1;
                    o.m_gs1Composite.Char = shown;
                    o.m_gs1Composite.Auto01 = 1;
                });
            };
            const auto obj = make(1);
            ASSERT_EQ(obj->DataState(), c.protocol);
            // The text's pixels: the dark ones of the band where the print without the text
            // differs (its bars reach into the band).
            const QImage image = Print(*obj, 300);
            const QImage without = Print(*make(0), 300);
            QRect band;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((qGray(image.pixel(x, y)) < 128) != (qGray(without.pixel(x, y)) < 128))
                        band |= QRect(x, y, 1, 1);
            const int text = DarkPixels(image.copy(band));
            ASSERT_GT(text, 100);
            EXPECT_LT(DarkDifferences(image, Print(*obj, 300, true)), text / 4) << text;

            // On the printer the pictures were of (Print sets it).
            const PaintCounts counts = PrintCounted(*obj, QSizeF(288, 288), 300);
            EXPECT_EQ(counts.paths, 0);
            EXPECT_GT(counts.texts, 0);
            EXPECT_LE(counts.texts, c.protocol == 4 ? 13 : 1);
        }
    }
}
