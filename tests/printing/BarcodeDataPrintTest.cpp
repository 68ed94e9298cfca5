// Barcodes carry exactly the data they are given, end to end: layouts saved as packages and
// printed by lxprint (merged from a CSV file or with their own text), rasterised at 300 dpi and
// read by zxing-cpp and, where it reads the symbology, by zbar.
#include "common/PrinterModels.h"
#include "common/ToolRun.h"
#include "common/ZbarRead.h"
#include "CsvLayoutSupport.h"

#include "barcode/BcdObj.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeField.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "printer/LXPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef LXPRINT_PATH

namespace {

using ZXing::BarcodeFormat;

// One barcode of a layout: its protocol, frame and settings, and either its own text or the
// CSV column it is bound to.
struct PrintedBarcode {
    int protocol;
    RECT rect;
    std::function<void(CBcdObj&)> settings;
    QString text;
    QString column;
};

class BarcodeDataPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UsePrinterModels();
        ASSERT_TRUE(printer.Open(kLabelPrinter));
        _MEDIA_SETTING s = printer.m_mediaSetting;
        s.mediaId = 274;
        ASSERT_TRUE(printer.SetMediaSetting(LxMediaChange::MediaId, &s));
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }

    // The CSV file of one column "Text" with the values, UTF-8.
    QString WriteCsv(const std::vector<QString>& values)
    {
        QString path = dir.filePath(QStringLiteral("values.csv"));
        QFile csv(path);
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Text\r\n");
        for (const QString& v : values)
            csv.write("\"" + v.toUtf8() + "\"\r\n");
        return path;
    }

    // Saves the layout of the barcodes (bound to `csv`'s columns where they name one) and
    // prints it with lxprint; the pages' images at 300 dpi.
    std::vector<QImage> Print(const std::vector<PrintedBarcode>& barcodes, const QString& csv, int pages)
    {
        const QString layout = dir.filePath(QStringLiteral("layout.lbx"));
        {
            CLxDoc doc;
            EXPECT_TRUE(NewLayoutOnPrinter(doc, printer));
            CLayoutPage* page = doc.GetCurrentPage();
            std::unique_ptr<CDBDoc> database;
            if (!csv.isEmpty()) {
                database = LinkCsvSource(doc, csv);
                EXPECT_TRUE(database);
            }
            for (const PrintedBarcode& b : barcodes) {
                auto owned = std::make_unique<CBcdObj>(b.rect);
                CBcdObj* obj = owned.get();
                obj->m_style.Protocol = b.protocol;
                obj->m_style.LengthAuto = 1;
                obj->m_style.Char = 0;
                obj->m_qrCode.CellSize = 3;
                obj->m_dataMatrix.CellSize = 3;
                obj->m_aztec.CellSize = 3;
                if (b.settings)
                    b.settings(*obj);
                page->objects.AddTail(owned.release());
                obj->SetDocument(&doc);
                if (b.column.isEmpty()) {
                    obj->SetText(b.text, 0);
                } else {
                    CDBMergeField field;
                    field.fieldName = b.column;
                    EXPECT_TRUE(static_cast<CDBMerge*>(doc.GetMergeLink())->SetObjectField(obj, &field));
                }
            }
            EXPECT_TRUE(doc.SaveLbx(layout, FALSE));
            doc.GetCurrentPage()->sheet.printer = nullptr;
        }
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        // lxprint prints a page per record: a layout of its own text takes a source of one.
        const QString source = csv.isEmpty() ? WriteCsv({QStringLiteral("one")}) : csv;
        const QStringList args{layout, QStringLiteral("--source"), source, QStringLiteral("--out"), out};
        const ToolRun run = RunTool(QStringLiteral(LXPRINT_PATH), args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("%1 pages").arg(pages));
        const ToolRun r = RunTool(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), out, out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::vector<QImage> images;
        images.reserve(size_t(pages));
        const int digits = int(QString::number(pages).size());
        for (int p = 0; p < pages; ++p)
            images.push_back(QImage(out + QStringLiteral("-%1.png").arg(p + 1, digits, 10, QLatin1Char('0')))
                                 .convertToFormat(QImage::Format_Grayscale8));
        return images;
    }

    QTemporaryDir dir;
    CLXPrinter printer;
};

std::vector<ZXing::Result> ReadAll(const QImage& image, ZXing::BarcodeFormats formats, bool pure = false)
{
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    return ZXing::ReadBarcodes(view, ZXing::DecodeHints().setFormats(formats).setTryHarder(true).setIsPure(pure));
}

std::string Bytes(const ZXing::Result& result)
{
    return std::string(result.bytes().begin(), result.bytes().end());
}

// The merged values of the script samples: Japanese, Greek, Latin-1 and the euro sign.
const std::vector<QString> kScriptSamples = {QStringLiteral(u"日本語 Ωμέγα café"), QStringLiteral(u"Ωμέγα 42"),
                                             QStringLiteral(u"Grüße, Ærø ½ café"), QStringLiteral(u"Preis 5 € netto")};

}  // namespace

TEST_F(BarcodeDataPrintTest, Gs1ElementStringsKeepTheirSeparators)
{
    const auto images = Print({{LxBcd::Ean128,
                                RECT(60, 60, 1700, 300),
                                [](CBcdObj& o) { o.m_style.Width = 0; },
                                QStringLiteral("(01)04912345123459(10)ABC123(21)XYZ"),
                                {}},
                               {LxBcd::DataBar,
                                RECT(60, 420, 1000, 700),
                                [](CBcdObj& o) { o.m_rss.Model = 5, o.m_rss.Auto01 = 0; },
                                QStringLiteral("(10)ABC(21)XYZ"),
                                {}}},
                              {}, 1);
    ASSERT_EQ(images.size(), 1u);
    // FNC1 after a variable-length element reads as the group separator; the reader shows
    // the DataBar's element strings apart.
    const std::string gs1128 =
        "0104912345123459"
        "10ABC123\x1d"
        "21XYZ";
    std::vector<std::string> code128, expanded;
    for (const ZXing::Result& r : ReadAll(images[0], BarcodeFormat::Code128))
        code128.push_back(Bytes(r));
    for (const ZXing::Result& r : ReadAll(images[0], BarcodeFormat::DataBarExpanded))
        expanded.push_back(r.text());
    EXPECT_EQ(code128, std::vector<std::string>{gs1128});
    EXPECT_EQ(expanded, std::vector<std::string>{"(10)ABC(21)XYZ"});
    EXPECT_EQ(ZbarReadType(images[0], "CODE-128"), std::vector<std::string>{gs1128});
}

// MaxiCode is read from the modules its object built (BcdObjTest): the reader finds no
// printed MaxiCode on a page.
TEST_F(BarcodeDataPrintTest, EveryTwoDimensionalKindCarriesEveryScript)
{
    const QString csv = WriteCsv(kScriptSamples);
    const struct {
        int protocol;
        BarcodeFormat format;
        bool zbar;
    } kinds[] = {
        {LxBcd::QrCode, BarcodeFormat::QRCode, true},
        {LxBcd::Pdf417, BarcodeFormat::PDF417, false},
        {LxBcd::DataMatrix, BarcodeFormat::DataMatrix, false},
        {LxBcd::Aztec, BarcodeFormat::Aztec, false},

    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.protocol);
        const auto images = Print({{kind.protocol, RECT(100, 60, 1000, 800), nullptr, {}, QStringLiteral("Text")}}, csv,
                                  int(kScriptSamples.size()));
        for (size_t p = 0; p < images.size(); ++p) {
            SCOPED_TRACE(p);
            const auto read = ReadAll(images[p], kind.format, true);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].text(), kScriptSamples[p].toStdString());
            if (kind.zbar) {
                EXPECT_EQ(ZbarReadType(images[p], "QR-Code"),
                          std::vector<std::string>{kScriptSamples[p].toStdString()});
            }
        }
    }
}

TEST_F(BarcodeDataPrintTest, MicroQrTakesKanjiAndNothingPrintsWhatItsSymbolCannotCarry)
{
    const QString kanji = QStringLiteral(u"日本語");
    const auto images = Print({{LxBcd::MicroQr, RECT(100, 100, 500, 500), nullptr, kanji, {}},
                               {LxBcd::MicroQr, RECT(900, 100, 1300, 500), nullptr, QStringLiteral(u"Ωμέγα"), {}},
                               {LxBcd::Code128, RECT(100, 560, 1700, 760), nullptr, QStringLiteral(u"Ωμέγα"), {}}},
                              {}, 1);
    ASSERT_EQ(images.size(), 1u);
    // Shift-JIS lacks accented Greek and no linear symbology carries Greek: both are invalid
    // and print nothing, least of all question marks. The kanji symbol is the page's only one.
    const auto micro = ReadAll(images[0], BarcodeFormat::MicroQRCode, true);
    ASSERT_EQ(micro.size(), 1u);
    EXPECT_EQ(micro[0].text(), kanji.toStdString());
    EXPECT_TRUE(ReadAll(images[0], BarcodeFormat::Code128).empty());
    EXPECT_TRUE(ZbarRead(images[0]).empty());
}

TEST_F(BarcodeDataPrintTest, FiftyMergedDataMatrixAndUtf8QrCodesReadAsTheirRecords)
{
    std::vector<QString> values;
    values.reserve(50);
    const char16_t* const names[] = {u"DM001 Ωμέγα", u"大阪, Müller-Straße 1", u"Ольга Смирнова", u"café ½",
                                     u"ASCII only"};
    for (int r = 0; r < 50; ++r)
        values.push_back(QStringLiteral("%1 %2").arg(r).arg(QString::fromUtf16(names[r % 5])));
    const QString csv = WriteCsv(values);
    const auto images = Print({{LxBcd::DataMatrix, RECT(100, 100, 600, 600), nullptr, {}, QStringLiteral("Text")},
                               {LxBcd::QrCode,
                                RECT(900, 100, 1500, 700),
                                [](CBcdObj& o) { o.m_qrCode.Mbcs = 65001; },
                                {},
                                QStringLiteral("Text")}},
                              csv, int(values.size()));
    for (size_t p = 0; p < images.size(); ++p) {
        SCOPED_TRACE(p);
        const std::string expected = values[p].toStdString();
        // Each symbol alone in its half of the label, read as a scanner pointed at it.
        const int half = images[p].width() * 800 / 1757;
        const QImage left = images[p].copy(0, 0, half, images[p].height());
        const QImage right = images[p].copy(half, 0, images[p].width() - half, images[p].height());
        for (const auto& [image, format] :
             {std::pair{left, BarcodeFormat::DataMatrix}, {right, BarcodeFormat::QRCode}}) {
            std::vector<std::string> read;
            for (const ZXing::Result& r : ReadAll(image, format, true))
                read.push_back(r.text());
            EXPECT_EQ(read, std::vector<std::string>{expected}) << ZXing::ToString(format);
        }
        EXPECT_EQ(ZbarReadType(images[p], "QR-Code"), std::vector<std::string>{expected});
    }
}

#endif
