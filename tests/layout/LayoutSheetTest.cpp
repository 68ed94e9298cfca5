#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestStrings.h"
#include "layout/files/LayoutPackage.h"
#include "layout/LayoutSheet.h"
#include "layout/files/LayoutXml.h"
#include "printer/LXPrinter.h"
#include "printer/PrintState.h"
#include "printer/PrinterList.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

namespace {

TestStrings::Add sheetStrings{{1309, QStringLiteral("Quenral ZL-350")}};

// Every sheet test binds its sheet to a printer of its own, so that no test sees what
// another did to a printer of the shared list.
class LayoutSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        CLayoutSheet::GetSettings() = CLayoutSheet::Settings();
    }
    void TearDown() override { CLayoutSheet::GetSettings() = CLayoutSheet::Settings(); }

    CLXPrinter* Printer(const QString& name)
    {
        m_printers.push_back(std::make_unique<CLXPrinter>());
        EXPECT_TRUE(m_printers.back()->Open(name));
        return m_printers.back().get();
    }
    // A sheet on its own printer, in step with the driver.
    std::unique_ptr<CLayoutSheet> Sheet(const QString& name)
    {
        auto s = std::make_unique<CLayoutSheet>();
        s->printer = Printer(name);
        s->media = s->printer->GetModelInfo()->defaultMediaKind;
        s->SyncWithPrinter(0);
        return s;
    }

    std::vector<std::unique_ptr<CLXPrinter>> m_printers;
};

QByteArray Store(CLayoutSheet& sheet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    sheet.Serialize(ar);
    ar.Close();
    return buffer.data();
}

void Load(CLayoutSheet& sheet, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    sheet.Serialize(ar);
}

}  // namespace

TEST_F(LayoutSheetTest, NewSheetTakesTheCurrentPrinter)
{
    CLayoutSheet sheet;
    ASSERT_NE(sheet.printer, nullptr);
    EXPECT_EQ(sheet.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(sheet.media, 0);
    EXPECT_EQ(sheet.width, 680);
    EXPECT_EQ(sheet.height, 1984);
    EXPECT_TRUE(sheet.monochromeDisplay);
    // A tape model of family '0' with automatic length: 2 mm along, 0.5 mm across.
    EXPECT_EQ(sheet.margins, RECT(14, 57, 14, 57));
    EXPECT_EQ(sheet.GetMarginRule(), 0);
}

TEST_F(LayoutSheetTest, MarginFamilies)
{
    struct Case {
        char family, model;
        WORD media;
        DWORD tapeFlags;
        RECT expected;
        int rule;
    };
    const Case cases[] = {
        {'4', 'P', 0, 0, RECT(43, 43, 43, 43), 2},
        {'5', 'A', 4, 0, RECT(43, 43, 43, 43), 4},
        {'0', 'Q', 0, 0, RECT(43, 43, 43, 43), 2},
        {'8', 'A', 0, 0, RECT(43, 0, 43, 0), 5},
        {'0', 'Z', 0, 0, RECT(14, 57, 14, 57), 0},
        {'0', 'A', 0, 0x10, RECT(0, 0, 0, 0), 3},
        {'1', '5', 10, 0, RECT(14, 57, 14, 57), 1},
    };
    CLayoutSheet sheet;
    sheet.printer = Printer(kTapePrinter);
    for (const Case& c : cases) {
        sheet.printer->m_modelInfo.modelCode = DWORD(BYTE(c.family)) | (DWORD(BYTE(c.model)) << 8);
        sheet.media = c.media;
        sheet.tapeFlags = c.tapeFlags;
        sheet.margins = RECT(1, 2, 3, 4);
        sheet.ResetMargins(TRUE);
        EXPECT_EQ(sheet.margins, c.expected) << c.family << c.model;
        EXPECT_EQ(sheet.GetMarginRule(), c.rule) << c.family << c.model;
    }
    // Without "all" the margins along the feed stay.
    sheet.margins = RECT(1, 2, 3, 4);
    sheet.ResetMargins(FALSE);
    EXPECT_EQ(sheet.margins, RECT(14, 2, 14, 4));
}

TEST_F(LayoutSheetTest, LandscapeTurnsTheMargins)
{
    auto sheet = Sheet(kTapePrinter);
    ASSERT_FALSE(sheet->orientation);
    EXPECT_EQ(sheet->minMargins, RECT(84, 56, 84, 56));
    EXPECT_EQ(sheet->margins, RECT(84, 56, 84, 56));

    // Side 0 of a landscape sheet is its top margin.
    EXPECT_EQ(sheet->SetMargin(0, 200), 200);
    EXPECT_EQ(sheet->margins, RECT(84, 200, 84, 56));
    int low, high;
    sheet->GetMarginLimits(0, low, high);
    EXPECT_EQ(low, 56);
    EXPECT_EQ(sheet->height, 28346);  // automatic length: the model's longest label
    EXPECT_EQ(high, (7200 - 56) / 2);  // the limit counts ten inches at most
    EXPECT_EQ(sheet->SetMargin(4, 1), -1);

    // Too large is cut to half the usable width; too small is raised to the printer minimum.
    EXPECT_TRUE(sheet->SetMargins(RECT(1000, 10, 10, 56)));
    EXPECT_EQ(sheet->margins, RECT((680 - 84) / 2, 56, 84, 56));

    RECT paper;
    sheet->GetPaperRect(paper);
    EXPECT_EQ(paper, RECT(0, 0, 28346, 680));
    RECT r(0, 0, 100, 50);
    EXPECT_TRUE(sheet->DeflateByMargins(r, RECT(1, 2, 3, 4)));
    EXPECT_EQ(r, RECT(2, 3, 96, 49));
    sheet->orientation = 1;
    r = RECT(0, 0, 100, 50);
    EXPECT_TRUE(sheet->DeflateByMargins(r, RECT(1, 2, 3, 4)));
    EXPECT_EQ(r, RECT(1, 2, 97, 46));
    EXPECT_FALSE(sheet->DeflateByMargins(r, RECT()));
    EXPECT_EQ(r, RECT(1, 2, 97, 46));
    EXPECT_EQ(sheet->SetMargin(0, 100), 100);
    EXPECT_EQ(sheet->margins.left, 100);

    // AdjustMargins keeps each pair's sum and moves it towards the minimum margins.
    EXPECT_TRUE(sheet->AdjustMargins(RECT(50, 60, 200, 60)));
    EXPECT_EQ(sheet->margins, RECT(84, 60, 166, 60));
    EXPECT_FALSE(sheet->AdjustMargins(RECT(84, 60, 90, 60)));
}

TEST_F(LayoutSheetTest, SyncRoundingAt180x360)
{
    auto sheet = Sheet(kTapePrinter);
    sheet->autoLength = 0;
    // A length of 992.5 dots goes out as 993, through the device mode's 0.1 mm (70.1 mm) and
    // back as 994 dots.
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::Length, 1985, FALSE, nullptr), 0x21Eu);
    sheet->margins = RECT(84, 57, 84, 57);
    EXPECT_TRUE(sheet->SyncWithPrinter(0x21E));
    EXPECT_EQ(sheet->height, 1988);
    EXPECT_EQ(sheet->width, 680);
    // 57 goes out as 29 and 28 dots (sum rounding) and comes back as their mean.
    EXPECT_EQ(sheet->margins, RECT(84, 57, 84, 57));
    EXPECT_EQ(sheet->printer->m_mediaSetting.margins, RECT(21, 29, 21, 28));
    EXPECT_EQ(sheet->minMargins, RECT(84, 56, 84, 56));
    EXPECT_EQ(sheet->fixedLength, 720);  // the shortest label, 25.4 mm

    // With automatic length the model's maximum length is sent.
    sheet->autoLength = 1;
    EXPECT_TRUE(sheet->SyncWithPrinter(0x21E));
    EXPECT_EQ(sheet->height, 28346);
    EXPECT_TRUE(sheet->autoLength);
    EXPECT_TRUE(CLayoutSheet::GetSettings().autoLength);
    sheet->autoLength = 0;
    sheet->height = 1984;
    EXPECT_TRUE(sheet->SyncWithPrinter(0x21E | LxSheetChange::KeepLength));
    EXPECT_EQ(sheet->height, 1984);
    EXPECT_FALSE(CLayoutSheet::GetSettings().autoLength);

    // A new tape: media, width and margins from the driver.
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::Media, 258, TRUE, nullptr), 0x1Du);
    EXPECT_TRUE(sheet->SyncWithPrinter(0x1D));
    EXPECT_EQ(sheet->format, 258u);
    EXPECT_EQ(sheet->width, 256);  // 9 mm: 64 dots
    EXPECT_EQ(sheet->minMargins, RECT(28, 56, 28, 56));
    EXPECT_EQ(sheet->GetMediaName(), QStringLiteral("9mm"));

    EXPECT_EQ(sheet->ChangePrinterResolution(SIZE(180, 180)), SIZE(180, 360));
    EXPECT_EQ(sheet->GetPrinterResolution(), SIZE(180, 180));
    sheet->printer = nullptr;
    EXPECT_EQ(sheet->GetPrinterResolution(), SIZE(720, 720));
    EXPECT_FALSE(sheet->SyncWithPrinter(0));
    EXPECT_TRUE(sheet->GetPrinterName().isEmpty());
    EXPECT_FALSE(sheet->SetMargins(RECT(1, 1, 1, 1)));
}

TEST_F(LayoutSheetTest, SyncRoundingAt203)
{
    auto sheet = Sheet(kStampPrinter);
    EXPECT_EQ(sheet->media, 10);
    EXPECT_EQ(sheet->format, 301u);
    // 80 x 480 dots: 283.7 and 1702.5 units.
    EXPECT_EQ(sheet->width, 284);
    EXPECT_EQ(sheet->height, 1702);
    // 8-dot margins come back as 28 and 29; equal dots stay equal (29), and the unit the
    // width gained by rounding goes to the left margin of a landscape sheet.
    EXPECT_EQ(sheet->minMargins, RECT(30, 29, 29, 29));
    EXPECT_EQ(sheet->margins, RECT(30, 29, 29, 29));
    EXPECT_EQ(sheet->fixedLength, 1702);
    EXPECT_FALSE(sheet->autoLength);
    EXPECT_TRUE(sheet->IsMedia10Model5or8());
    EXPECT_FALSE(sheet->IsMedia10Flagged());
    EXPECT_EQ(sheet->GetMarginRule(), 1);

    sheet->SetAttribute(LxSheetAttr::Orientation, 1, FALSE, nullptr);
    sheet->SyncWithPrinter(0x21E);
    // Portrait: orientation is not in the model's capabilities, the driver keeps landscape.
    EXPECT_FALSE(sheet->orientation);

    // 14 x 38 mm: 112 x 304 dots; the width's rounding error lands on the left again.
    sheet->SetAttribute(LxSheetAttr::Form, 304, TRUE, nullptr);
    sheet->SyncWithPrinter(0x11C | LxSheetChange::MediaId);
    EXPECT_EQ(sheet->format, 304u);
    EXPECT_EQ(sheet->width, 397);   // 397.2
    EXPECT_EQ(sheet->height, 1078); // 1078.2
    EXPECT_EQ(sheet->minMargins, RECT(29, 29, 29, 29));
}

TEST_F(LayoutSheetTest, LabelRectanglesAndShapes)
{
    auto sheet = Sheet(kRoundPrinter);
    EXPECT_EQ(sheet->format, 363u);
    EXPECT_EQ(sheet->tapeFlags, 0x610u);
    // 1 mm, 1 mm, 22 mm, 22 mm at 300 dpi: 12, 12, 260, 260 dots, back with sum rounding.
    EXPECT_EQ(sheet->labelArea, RECT(29, 29, 624, 624));
    EXPECT_TRUE(sheet->orientation);
    sheet->SetAttribute(LxSheetAttr::Form, 362, TRUE, nullptr);
    sheet->SyncWithPrinter(0x11C | LxSheetChange::MediaId);
    EXPECT_EQ(sheet->format, 362u);
    EXPECT_TRUE(sheet->labelArea.IsRectNull());
    sheet->media = 10;
    EXPECT_TRUE(sheet->IsMedia10Flagged());
    // Without a model block every model test is false, the tape flags notwithstanding.
    sheet->printer = nullptr;
    EXPECT_EQ(sheet->tapeFlags & 0x200, 0x200u);
    EXPECT_FALSE(sheet->IsMedia10Flagged());

    auto label = Sheet(kLabelPrinter);
    // The nearest die-cut label to 60 x 30 mm in portrait is 62 x 29 mm.
    EXPECT_EQ(label->FindNearestFormat(1701, 850), 274u);
    EXPECT_EQ(label->GetTapeEntryFlags(274), 0x10u);
    EXPECT_EQ(label->GetTapeEntryFlags(999), 0u);
    RECT smallest, largest;
    label->GetPaperSizeRange(&smallest, &largest);
    EXPECT_EQ(largest, RECT(0, 0, 1757, 28346));
}

TEST_F(LayoutSheetTest, SetAttributeMasks)
{
    auto sheet = Sheet(kLabelPrinter);
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::Orientation, 0, FALSE, nullptr), 0x21Eu);
    EXPECT_EQ(sheet->SetAttribute(999, 0, FALSE, nullptr), 0u);
    const RECT paper(0, 0, 500, 800);
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::PaperRect, intptr_t(&paper), FALSE, nullptr), 0x20Eu);
    sheet->split = 2;
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::PaperRect, intptr_t(&paper), FALSE, nullptr), 0xEu);
    sheet->split = 1;
    // Margins report 8 only when they changed.
    sheet->margins.top = sheet->margins.bottom = 100;
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::TopBottomMargin, 100, FALSE, nullptr), 0u);
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::TopBottomMargin, 120, FALSE, nullptr), 8u);

    // Orientation by the rectangle's shape: 3:2 or more.
    CLayoutSheet::SizeRecord size;
    size.orientationMode = 3;
    sheet->orientation = 0;
    size.rect = RECT(0, 0, 30, 40);
    sheet->SetAttribute(LxSheetAttr::SizeRecord, intptr_t(&size), FALSE, nullptr);
    EXPECT_FALSE(sheet->orientation);
    size.rect = RECT(0, 0, 30, 45);
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::SizeRecord, intptr_t(&size), FALSE, nullptr), 0x21Eu);
    EXPECT_TRUE(sheet->orientation);
    EXPECT_EQ(sheet->width, 30);
    EXPECT_EQ(sheet->height, 45);
    // A 60 x 30 mm rectangle turns the sheet to landscape: 30 mm across, 60 along is nearest
    // to the 29 x 90 mm label.
    size.matchFormat = TRUE;
    size.rect = RECT(0, 0, 1701, 850);
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::SizeRecord, intptr_t(&size), FALSE, nullptr), 0x21Fu);
    EXPECT_FALSE(sheet->orientation);
    EXPECT_EQ(sheet->format, 271u);
    size.orientationMode = 1;
    sheet->SetAttribute(LxSheetAttr::SizeRecord, intptr_t(&size), FALSE, nullptr);
    EXPECT_EQ(sheet->format, 274u);

    // Content length on a stamp model is raised to nothing (no minimum length there), but
    // follows the content's extent along the feed.
    const RECT content(0, 0, 900, 300);
    sheet->orientation = 0;
    EXPECT_EQ(sheet->SetAttribute(LxSheetAttr::AutoLength, 0, FALSE, &content), 0x21Eu);
    EXPECT_EQ(sheet->height, 900);
    EXPECT_FALSE(sheet->autoLength);

    CLayoutSheet copy;
    EXPECT_EQ(copy.SetAttribute(LxSheetAttr::WholeSheet, intptr_t(sheet.get()), FALSE, nullptr), 0xC1Fu);
    EXPECT_EQ(copy.printer, sheet->printer);
    EXPECT_EQ(copy.format, sheet->format);
    EXPECT_EQ(copy.margins, sheet->margins);
}

TEST_F(LayoutSheetTest, ArchiveRecordIsByteExact)
{
    auto sheet = Sheet(kTapePrinter);
    sheet->media = 4;
    sheet->width = 0x102;
    sheet->height = 0x304;
    sheet->margins = RECT(1, 2, 3, 4);
    sheet->orientation = 1;
    sheet->autoLength = 1;
    sheet->monochromeDisplay = 0;
    sheet->paperColor = 0x00ABCDEF;
    sheet->paperInk = 0x00123456;
    sheet->split = 2;
    sheet->format = 261;
    sheet->backgroundTheme = 7;
    const QByteArray bytes = Store(*sheet);
    const QByteArray expected = QByteArray::fromHex(
        "0100" "d0020000" "0400" "02010000" "04030000"
        "01000000" "02000000" "03000000" "04000000"
        "0300" "efcdab00" "56341200"
        "0200" "05010000" "07000000" "000000000000000000000000"
        "305a0000"
        "fffeff0e") + QByteArray("Q\0u\0e\0n\0r\0a\0l\0 \0Z\0L\0-\0" "3\0" "5\0" "0\0", 28);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    CLayoutSheet read;
    Load(read, bytes);
    EXPECT_EQ(read.media, 4);
    EXPECT_EQ(read.width, 0x102);
    EXPECT_EQ(read.height, 0x304);
    EXPECT_EQ(read.margins, RECT(1, 2, 3, 4));
    EXPECT_TRUE(read.orientation);
    EXPECT_TRUE(read.autoLength);
    EXPECT_FALSE(read.monochromeDisplay);
    EXPECT_EQ(read.paperColor, 0x00ABCDEFu);
    EXPECT_EQ(read.split, 2);
    EXPECT_EQ(read.format, 261u);
    EXPECT_EQ(read.backgroundTheme, 7);
    EXPECT_EQ(read.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(read.workFlag, 0);

    // Version 0 skips one DWORD and has one strip.
    QByteArray v0 = bytes;
    v0[0] = 0;
    v0.remove(42, 22);
    v0.insert(42, QByteArray("\x99\x99\x99\x99", 4));
    Load(read, v0);
    EXPECT_EQ(read.split, 1);
    EXPECT_EQ(read.format, 0u);
    EXPECT_EQ(read.GetPrinterName(), kTapePrinter);

    // A record cut in its size or margin block is at its end.
    for (int cut : {10, 20}) {
        try {
            Load(read, bytes.left(cut));
            ADD_FAILURE() << cut;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << cut;
        }
    }
}

TEST_F(LayoutSheetTest, EmptyCutlineRecord)
{
    CLayoutSheet sheet;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        sheet.SerializeEmptyCutline(ar);
        ar.Close();
    }
    EXPECT_EQ(buffer.data().toHex(), QByteArray("000000000000"));
    QBuffer in;
    in.setData(QByteArray::fromHex("0700000002000100000002000000"));
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    sheet.SerializeEmptyCutline(ar);
    EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST_F(LayoutSheetTest, PaperElementRoundTrip)
{
    auto sheet = Sheet(kTapePrinter);
    sheet->margins = RECT(84, 57, 84, 61);
    sheet->paperInk = RGB(1, 2, 3);
    sheet->autoLength = 0;
    sheet->height = 1984;
    CLayoutPackage out(nullptr);
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    const LxXmlElement body = out.CreateBodyElement();
    sheet->XmlSerialize(&out, body, TRUE);
    const QByteArray xml = out.xmlDocument->ToByteArray();
    EXPECT_TRUE(xml.contains(
        "<style:paper media=\"0\" width=\"68pt\" "
        "height=\"198.4pt\" marginLeft=\"8.4pt\" marginTop=\"5.7pt\" marginRight=\"8.4pt\" marginBottom=\"6.1pt\" "
        "orientation=\"landscape\" autoLength=\"false\" monochromeDisplay=\"true\" paperColor=\"#FFFFFF\" "
        "paperInk=\"#010203\" split=\"1\" format=\"261\" backgroundTheme=\"0\" printerID=\"23088\" "
        "printerName=\"Quenral ZL-350\"/>"))
        << xml.constData();

    CLayoutPackage in(nullptr);
    ASSERT_TRUE(in.CreateDomDocument(FALSE));
    ASSERT_TRUE(in.xmlDocument->LoadData(xml));
    CLayoutSheet read;
    read.XmlSerialize(&in, in.GetBodyElement(), FALSE);
    EXPECT_EQ(read.width, 680);
    EXPECT_EQ(read.height, 1984);
    EXPECT_EQ(read.margins, RECT(84, 57, 84, 61));
    EXPECT_FALSE(read.orientation);
    EXPECT_FALSE(read.autoLength);
    EXPECT_EQ(read.paperInk, RGB(1, 2, 3));
    EXPECT_EQ(read.format, 261u);
    EXPECT_EQ(read.GetPrinterName(), kTapePrinter);

    // No element: every field at its read default.
    CLayoutSheet missing;
    missing.width = 111;
    missing.paperColor = 5;
    missing.split = 3;
    missing.XmlSerialize(&in, in.GetRootElement(), FALSE);
    EXPECT_EQ(missing.width, 111);
    EXPECT_EQ(missing.paperColor, 5u);
    EXPECT_EQ(missing.split, 1);
    EXPECT_TRUE(missing.autoLength);
    EXPECT_EQ(missing.media, 0);
}

TEST_F(LayoutSheetTest, ProfileValues)
{
    SettingsSandbox sandbox;
    LxProfile& p = LxProfile::Instance();
    p.WriteProfileString("Settings\\Print", "DirectPrint", QString::number(0x10000005));
    p.WriteProfileString("Layout Settings", "MonoPaperColor", "255,128");
    p.WriteProfileString("Settings\\Print", "XBand", "300");
    CLayoutSheet::LoadLayoutSettings();
    const CLayoutSheet::Settings& s = CLayoutSheet::GetSettings();
    EXPECT_TRUE(s.directPrintChosen);
    EXPECT_EQ(s.directPrint, 5);
    EXPECT_EQ(s.monoPaperColor, RGB(255, 128, 0));
    EXPECT_EQ(s.xBand, 300);
    EXPECT_EQ(s.yBand, 512);
    CLayoutSheet::SaveLayoutSettings();
    EXPECT_EQ(p.GetProfileInt("Settings\\Print", "DirectPrint", 0), 0x10000001);
    EXPECT_EQ(p.GetProfileString("Layout Settings", "MonoPaperColor"), QStringLiteral("255,128,0"));

    // The saved default size; a split of 0 gives 1.
    auto sheet = Sheet(kTapePrinter);
    p.WriteProfileString("Layout Settings", "SheetSize", "680,2000,0,0,84,57,84,57,0");
    sheet->LoadDefaultSize();
    EXPECT_EQ(sheet->split, 1);
    EXPECT_EQ(sheet->height, 2002);  // 70.6 mm in the device mode
    EXPECT_FALSE(sheet->autoLength);
    sheet->height = 2400;
    sheet->SaveDefaultSize();
    EXPECT_EQ(p.GetProfileString("Layout Settings", "SheetSize"), QStringLiteral("680,2400,0,0,84,57,84,57,1"));

    // Bands: landscape as stored, portrait exchanged; a monochrome preview widens them.
    EXPECT_EQ(sheet->GetPrintBandSize(), SIZE(300, 512));
    SetPrintPreviewBand(TRUE);
    EXPECT_EQ(sheet->GetPrintBandSize(), SIZE(1200, 512));
    sheet->media = 10;
    sheet->orientation = 1;
    EXPECT_EQ(sheet->GetPrintBandSize(), SIZE(1024, 600));
    SetPrintPreviewBand(FALSE);
}

TEST_F(LayoutSheetTest, TheLengthsRoundingErrorGoesToTheBottomMinimumMargin)
{
    // At 300 dpi 1205 units go out as 502 dots, which come back as 1204.8: rounded 1205,
    // truncated 1204. The driver's 35-dot printable margins are 84 units on every side; the
    // unit the length gained goes to the bottom, the one the width gained (732 dots, 1756.8)
    // to the right.
    auto sheet = Sheet(kLabelPrinter);
    sheet->autoLength = 0;
    sheet->SetAttribute(1, 1205, FALSE, nullptr);
    ASSERT_TRUE(sheet->SyncWithPrinter(0x21E));
    ASSERT_EQ(sheet->printer->m_mediaSetting.length, 502u);
    ASSERT_EQ(sheet->printer->m_mediaSetting.printableArea, RECT(35, 35, 35, 35));
    EXPECT_EQ(sheet->height, 1205);
    EXPECT_EQ(sheet->minMargins, RECT(84, 84, 85, 85));
}
