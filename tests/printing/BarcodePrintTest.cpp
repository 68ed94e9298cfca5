// Merged barcodes end to end: a Code 128 and a QR Code bound to columns of a generated contact
// CSV file, printed record by record to a PDF file through the print loop as lxprint drives
// it; every page, rasterised at 300 dpi, reads back as its record's values.
#include "common/PrinterModels.h"
#include "common/ToolRun.h"

#include "barcode/BcdObj.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeField.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/LxView.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/LxPdfPrintTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kBarcodeRecords = 6;

struct BarcodeContact {
    std::string customer;
    std::string contact;
};

std::vector<BarcodeContact> GeneratedContacts()
{
    static const char* const names[] = {"Ada Lovelace", "Bert Olsen", "Cleo Martinez"};
    static const char* const streets[] = {"12 Turin Road", "3 Fjord Lane", "77 Lima Street"};
    std::vector<BarcodeContact> out;
    for (int r = 0; r < kBarcodeRecords; ++r) {
        const std::string postcode = std::to_string(1000 + r * 137);
        out.push_back({"C" + std::to_string(40000 + r * 911) + "-" + postcode,
                       std::string(names[r % 3]) + " / " + streets[r % 3] + " / " + postcode + " / contact" +
                           std::to_string(r) + "@example.org"});
    }
    return out;
}

class BarcodePrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UsePrinterModels();
        QFile csv(dir.filePath(QStringLiteral("contacts.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Customer,Contact\r\n");
        for (const BarcodeContact& c : contacts)
            csv.write(QByteArray::fromStdString(c.customer + ",\"" + c.contact + "\"\r\n"));
        csv.close();
        ASSERT_TRUE(printer.Open(kLabelPrinter));
        _MEDIA_SETTING s = printer.m_mediaSetting;
        s.mediaId = 274;
        ASSERT_TRUE(printer.SetMediaSetting(LxMediaChange::MediaId, &s));
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }

    QTemporaryDir dir;
    CLXPrinter printer;
    const std::vector<BarcodeContact> contacts = GeneratedContacts();
};

TEST_F(BarcodePrintTest, EveryPrintedPageReadsAsItsRecord)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutPage* page = doc.GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    doc.SetMergeLink(std::make_unique<CDBMerge>());
    auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
    const QString csv = dir.filePath(QStringLiteral("contacts.csv"));
    CDBMergeList list;
    list.databasePath = csv;
    list.mergeTable = QFileInfo(csv).fileName();
    list.document = std::make_unique<CDBDoc>().release();
    link->SetMergeList(list);
    ASSERT_TRUE(link->OpenDatabase(&csv, TRUE));
    const std::unique_ptr<CDBDoc> database(link->GetDocument());

    const struct {
        RECT rect;
        int protocol;
        const char* column;
        int width;
    } barcodes[] = {{RECT(60, 580, 1000, 780), LxBcd::Code128, "Customer", 0},
                    {RECT(60, 60, 600, 600), LxBcd::QrCode, "Contact", 2}};
    for (const auto& b : barcodes) {
        auto owned = std::make_unique<CBcdObj>(b.rect);
        CBcdObj* obj = owned.get();
        obj->m_style.Protocol = b.protocol;
        obj->m_style.LengthAuto = 1;
        obj->m_style.Width = b.width;
        obj->m_style.Char = 0;
        obj->m_qrCode.CellSize = 3;
        page->objects.AddTail(owned.release());
        obj->SetDocument(&doc);
        CDBMergeField field;
        field.fieldName = QString::fromLatin1(b.column);
        ASSERT_TRUE(link->SetObjectField(obj, &field));
    }
    doc.ApplyMergeToObjects(TRUE, TRUE);

    // As lxprint prints: the dialog gives the PDF file the printer's driver describes.
    const QString out = dir.filePath(QStringLiteral("labels.pdf"));
    const LxPrintTarget::Factory previous = LxPrintTarget::SetFactory([&](const QString&, const LxDevMode* devMode) {
        return std::unique_ptr<LxPrintTarget>(std::make_unique<LxPdfPrintTarget>(
            out, printer.m_driver, devMode ? *devMode : printer.m_devMode, printer.m_resolution));
    });
    const auto previousHook = CLxViewPrint::SetDialogHook([&](CLxDoc*, CPrintInfo* pi) {
        pi->dialog.target = printer.CreatePrintDialogDC();
        return pi->dialog.target ? TRUE : FALSE;
    });
    CLxView view;
    doc.AddView(&view);
    CLxViewPrint printing;
    _PRINT_JOB job;
    job.InitFromDocument(&doc);
    job.InitFromContent(&doc);
    job.rangeChoice = 0;
    job.directOutput = 1;
    CPrintInfo pi;
    pi.job = &job;
    printing.PrintLayout(&view, &pi);
    doc.RemoveView(&view);
    CLxViewPrint::SetDialogHook(previousHook);
    LxPrintTarget::SetFactory(previous);
    page->sheet.printer = nullptr;
    ASSERT_EQ(job.totalPages, kBarcodeRecords);

    const ToolRun r = RunTool(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), out, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (int p = 0; p < kBarcodeRecords; ++p) {
        SCOPED_TRACE(p);
        const QImage image =
            QImage(out + QStringLiteral("-%1.png").arg(p + 1)).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull());
        const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                    int(image.bytesPerLine()));
        std::set<std::string> read;
        for (const ZXing::Result& result : ZXing::ReadBarcodes(
                 view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode)))
            read.insert(result.text());
        EXPECT_EQ(read, (std::set<std::string>{contacts[size_t(p)].customer, contacts[size_t(p)].contact}));
    }
}

}  // namespace
