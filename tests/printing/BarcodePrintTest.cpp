// Merged barcodes end to end: a Code 128 and a QR Code bound to columns of a generated contact
// CSV file, printed record by record to a PDF file, in process through the print loop as
// lxprint drives it and by lxprint itself from the saved layout package; every page,
// rasterised at 300 dpi, reads back as its record's values. A record whose values make more
// barcode work than a layout may do, bound directly or through links, stops the print.
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/PrintToPdf.h"
#include "common/ToolRun.h"
#include "CsvLayoutSupport.h"

#include "barcode/BcdObj.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeField.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/files/LxSymbolBudget.h"
#include "printer/LXPrinter.h"
#include "text/TextObj.h"
#include "text/TextTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kBarcodeRecords = 20;

struct BarcodeContact {
    QString name;          // printed as text, in several scripts
    std::string customer;  // Code 128: customer number and postcode
    std::string contact;   // QR Code: the whole contact, with a comma the CSV file quotes
};

std::vector<BarcodeContact> GeneratedContacts()
{
    static const char16_t* const names[] = {u"Ada Lovelace", u"山田 太郎", u"Νίκος Παππάς", u"Ольга Смирнова",
                                            u"ليلى حداد"};
    static const char* const romanised[] = {"Lovelace, Ada", "Yamada, Taro", "Pappas, Nikos", "Smirnova, Olga",
                                            "Haddad, Layla"};
    static const char* const streets[] = {"12 Turin Road", "3 Fjord Lane", "77 Lima Street", "5 Harbour Row"};
    std::vector<BarcodeContact> out;
    for (int r = 0; r < kBarcodeRecords; ++r) {
        const QString postcode = QString::number(1000 + r * 137);
        const QString customer = QStringLiteral("C%1-%2").arg(40000 + r * 911).arg(postcode);
        const QString contact =
            QStringLiteral(
                "%1 / Northgate Printing Works Ltd / %2 / %3 / +44 20 7946 0%4 / mobile +44 7700 900%5 / "
                "contact%6@example.org / ref %7")
                .arg(QLatin1String(romanised[r % 5]), QLatin1String(streets[r % 4]), postcode, QString::number(100 + r),
                     QString::number(100 + r), QString::number(r), customer);
        out.push_back({QString::fromUtf16(names[r % 5]), customer.toStdString(), contact.toStdString()});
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
        csv.write("Name,Customer,Contact\r\n");
        for (const BarcodeContact& c : contacts)
            csv.write(c.name.toUtf8() + QByteArray::fromStdString("," + c.customer + ",\"" + c.contact + "\"\r\n"));
        csv.close();
        ASSERT_TRUE(printer.Open(kLabelPrinter));
        _MEDIA_SETTING s = printer.m_mediaSetting;
        s.mediaId = 274;
        ASSERT_TRUE(printer.SetMediaSetting(LxMediaChange::MediaId, &s));
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }

    // The layout on the fixture printer: the two barcodes and a line of text, bound to the
    // CSV file's columns by name. The link reads the source's records from `database`.
    void BuildLayout(CLxDoc& doc, std::unique_ptr<CDBDoc>& database)
    {
        ASSERT_TRUE(NewLayoutOnPrinter(doc, printer));
        CLayoutPage* page = doc.GetCurrentPage();
        database = LinkCsvSource(doc, dir.filePath(QStringLiteral("contacts.csv")));
        ASSERT_TRUE(database);
        auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());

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
        auto* name = new CTextObj(RECT(700, 60, 1700, 260));
        name->fontInfo = TestFont(u"DejaVu Serif", 100);
        name->SetTextMode(3);
        name->layoutPending = 0;
        page->objects.AddTail(name);
        name->SetDocument(&doc);
        name->SetText(QStringLiteral("Name"), 0);
        CDBMergeField field;
        field.fieldName = QStringLiteral("Name");
        ASSERT_TRUE(link->SetObjectField(name, &field));
    }

    // Both symbols on every page of the PDF file, rasterised at 300 dpi, are the page's
    // record's values.
    void ExpectEveryPageReadsAsItsRecord(const QString& pdf)
    {
        const ToolRun r = RunTool(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // pdftoppm pads the page number to the width of the largest.
        const int digits = int(QString::number(kBarcodeRecords).size());
        for (int p = 0; p < kBarcodeRecords; ++p) {
            SCOPED_TRACE(p);
            const QImage image = QImage(pdf + QStringLiteral("-%1.png").arg(p + 1, digits, 10, QLatin1Char('0')))
                                     .convertToFormat(QImage::Format_Grayscale8);
            ASSERT_FALSE(image.isNull());
            const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                        int(image.bytesPerLine()));
            std::set<std::string> read;
            for (const ZXing::Result& result : ZXing::ReadBarcodes(
                     view,
                     ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode)))
                read.insert(result.text());
            EXPECT_EQ(read, (std::set<std::string>{contacts[size_t(p)].customer, contacts[size_t(p)].contact}));
        }
    }

    // Prints every record of the layout (or the current one, range choice 1) to the PDF file;
    // the job's page count.
    int PrintToPdf(CLxDoc& doc, const QString& out, int rangeChoice = 0)
    {
        const int pages = PrintLayoutToPdf(doc, printer, out, rangeChoice);
        doc.GetCurrentPage()->sheet.printer = nullptr;
        return pages;
    }

    QTemporaryDir dir;
    CLXPrinter printer;
    const std::vector<BarcodeContact> contacts = GeneratedContacts();
};

TEST_F(BarcodePrintTest, EveryPrintedPageReadsAsItsRecord)
{
    CLxDoc doc;
    std::unique_ptr<CDBDoc> database;
    BuildLayout(doc, database);
    if (HasFatalFailure())
        return;
    doc.ApplyMergeToObjects(TRUE, TRUE);

    const QString out = dir.filePath(QStringLiteral("labels.pdf"));
    ASSERT_EQ(PrintToPdf(doc, out), kBarcodeRecords);
    ExpectEveryPageReadsAsItsRecord(out);
}

TEST_F(BarcodePrintTest, ARecordWhoseBarcodesHoldTooMuchDataStopsThePrint)
{
    // Seventy QR Codes bound to one column: a short first record, then 7,000 digits, which make
    // version-40 symbols, past a layout's budget. The print stops at that record with the
    // budget's message and leaves no file; lxprint ends the same way.
    constexpr int symbols = 70;
    constexpr int length = 7000;
    ASSERT_GT(symbols * (LxSymbolBudget::kObjectCost + 177 * 177), LxSymbolBudget::kMaxCost);
    const QString csv = dir.filePath(QStringLiteral("long.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray digits;
        for (int i = 0; i < length; ++i)
            digits += char('0' + i * 7 % 10);
        file.write("Contact\r\nshort\r\n" + digits + "\r\n");
    }
    const QString layout = dir.filePath(QStringLiteral("long.lbx"));
    const QString out = dir.filePath(QStringLiteral("long.pdf"));
    {
        CLxDoc doc;
        ASSERT_TRUE(NewLayoutOnPrinter(doc, printer));
        const std::unique_ptr<CDBDoc> database = LinkCsvSource(doc, csv);
        ASSERT_TRUE(database);
        auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
        for (int i = 0; i < symbols; ++i) {
            auto* obj = new CBcdObj(RECT(60, 60, 600, 600));
            obj->m_style.Protocol = LxBcd::QrCode;
            obj->m_qrCode.Level = 0;
            doc.GetCurrentPage()->objects.AddTail(obj);
            obj->SetDocument(&doc);
            CDBMergeField field;
            field.fieldName = QStringLiteral("Contact");
            ASSERT_TRUE(link->SetObjectField(obj, &field));
        }
        ASSERT_TRUE(doc.SaveLbx(layout, FALSE));
        doc.ApplyMergeToObjects(TRUE, TRUE);
        EXPECT_FALSE(doc.m_recordOverBudget);

        MessageRecorder messages;
        PrintToPdf(doc, out);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(LxSymbolBudget::TooLarge));
        EXPECT_FALSE(QFile::exists(out));
    }
#ifdef LXPRINT_PATH
    const ToolRun run =
        RunTool(QStringLiteral(LXPRINT_PATH), {layout, QStringLiteral("--source"), csv, QStringLiteral("--out"), out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("lxprint: ") + LxSymbolBudget::Message(LxSymbolBudget::TooLarge)))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
#endif
}

TEST_F(BarcodePrintTest, ARecordOverTheBudgetThroughLinksLeavesTheSaveAndTheNextRecordAlone)
{
    // Text parents bound to one column, each with a QR Code child that shows the parent's text:
    // a record of 1,200 letters makes every child a large symbol, one child more than the
    // budget takes. The record is over the budget; saving the layout then writes it and says
    // nothing, and the next record, a short one, prints.
    QString letters;
    for (int i = 0; i < 1200; ++i)
        letters += QLatin1Char(char('a' + i * 7 % 26));
    const QString csv = dir.filePath(QStringLiteral("linked.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Contact\r\n" + letters.toLatin1() + "\r\nshort\r\n");
    }
    qint64 perChild = 0;
    {
        const LxSymbolBudget::Scope measure;
        CBcdObj probe(RECT(60, 60, 600, 600));
        probe.m_style.Protocol = LxBcd::QrCode;
        probe.m_strTextW = letters;
        probe.BuildSymbol();
        perChild = measure.Charged();
    }
    const int pairs = int(LxSymbolBudget::kMaxCost / perChild) + 1;

    CLxDoc doc;
    ASSERT_TRUE(NewLayoutOnPrinter(doc, printer));
    const std::unique_ptr<CDBDoc> database = LinkCsvSource(doc, csv);
    ASSERT_TRUE(database);
    auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
    for (int i = 0; i < pairs; ++i) {
        auto* parent = new CTextObj(RECT(700, 60, 1700, 260));
        parent->m_nLinkStatus = LxLink::Parent;
        parent->m_nLinkID = i + 1;
        doc.GetCurrentPage()->objects.AddTail(parent);
        parent->SetDocument(&doc);
        CDBMergeField field;
        field.fieldName = QStringLiteral("Contact");
        ASSERT_TRUE(link->SetObjectField(parent, &field));
        auto* child = new CBcdObj(RECT(60, 60, 600, 600));
        child->m_style.Protocol = LxBcd::QrCode;
        child->m_nLinkStatus = LxLink::Child;
        child->m_nLinkID = i + 1;
        doc.GetCurrentPage()->objects.AddTail(child);
        child->SetDocument(&doc);
    }
    doc.ApplyMergeToObjects(TRUE, TRUE);
    EXPECT_EQ(doc.m_recordOverBudget.excess, LxSymbolBudget::TooLarge);

    MessageRecorder messages;
    const QString saved = dir.filePath(QStringLiteral("linked.lbl"));
    EXPECT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_GT(QFileInfo(saved).size(), 0);

    database->GetCtl()->MoveToPosition(2);
    link->SetCurrentRecord(2);
    doc.ApplyMergeToObjects(TRUE, TRUE);
    EXPECT_FALSE(doc.m_recordOverBudget);
    const QString out = dir.filePath(QStringLiteral("linked.pdf"));
    EXPECT_EQ(PrintToPdf(doc, out, 1), 1);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(QFile::exists(out));
}

#ifdef LXPRINT_PATH
// The same layout saved as a package and printed by lxprint from the CSV file: the barcodes
// keep their protocols and fields through the file, and each page also carries its record's
// name in its own script.
TEST_F(BarcodePrintTest, LxprintPrintsTheSavedPackageRecordByRecord)
{
    const QString layout = dir.filePath(QStringLiteral("contacts.lbx"));
    {
        CLxDoc doc;
        std::unique_ptr<CDBDoc> database;
        BuildLayout(doc, database);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(doc.SaveLbx(layout, FALSE));
        doc.GetCurrentPage()->sheet.printer = nullptr;
    }
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    const ToolRun run = RunTool(QStringLiteral(LXPRINT_PATH),
                                {layout, QStringLiteral("--source"), dir.filePath(QStringLiteral("contacts.csv")),
                                 QStringLiteral("--out"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("%1 pages").arg(kBarcodeRecords));
    ExpectEveryPageReadsAsItsRecord(out);

    const auto comparable = [](const QString& t) {
        return t.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
    };
    for (int p = 0; p < kBarcodeRecords; ++p) {
        SCOPED_TRACE(p);
        const QString page = QString::number(p + 1);
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), page, QStringLiteral("-l"),
                                                                   page, out, QStringLiteral("-")});
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        EXPECT_TRUE(comparable(text.out).contains(comparable(contacts[size_t(p)].name)))
            << contacts[size_t(p)].name.toStdString() << " not in " << text.out.toStdString();
    }
}
#endif

}  // namespace
