// Three merged address labels with text, printed through the print loop onto 62 x 29 mm labels:
// to PDF files directly and in bands of 100 x 37 pixels, rasterised with pdftoppm and compared
// with each other and with the page drawn into an image at the same resolution; and to the
// virtual printer, which gets the job as PDF and as PWG raster.
#include "DriverFixture.h"
#include "common/InkPixels.h"
#include "common/MessageRecorder.h"
#include "PrintTestSupport.h"
#include "common/ToolRun.h"
#include "common/VirtualPrinter.h"
#include "text/TextTestSupport.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "layout/LxPanelList.h"
#include "graphics/RectObj.h"
#include "printing/LxJobWatch.h"
#include "printing/LxPrintingDialog.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsPrintTarget.h"
#include "printer/LxPdfPrintTarget.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/raster.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kDpi = 300;
// Pixels of a printed page on the other side of the ink threshold from the page drawn into an
// image: text edges that the PDF rasteriser or the bands anti-alias otherwise.
constexpr int kStrayPixels = 1;
const char16_t* const kContacts[3][2] = {{u"Ada Lovelace", u"12 Turin Road"}, {u"Bert Olsen", u"3 Fjord Lane"},
                                         {u"Cleo Martinez", u"77 Lima Street"}};

// An address block bound to the record: each record's two lines are text objects of their
// own, laid out once, and the block draws the current record's.
class AddressBlock : public CLxObj {
public:
    explicit AddressBlock(const RECT& rect) : CLxObj(rect)
    {
        for (const auto& contact : kContacts) {
            Lines lines;
            for (int i = 0; i < 2; ++i) {
                auto* t = new CTextObj(RECT(rect.left, rect.top + i * 160, rect.right, rect.top + i * 160 + 150));
                t->fontInfo = TestFont(u"DejaVu Sans", i == 0 ? 120 : 100);
                t->SetTextMode(3);
                t->layoutPending = 0;
                t->m_pen.lopnStyle = PS_NULL;
                TypeText(*t, QString::fromUtf16(contact[i]));
                t->RecalcLayout(TRUE, TRUE, 0);
                lines[i].reset(t);
            }
            m_records.push_back(std::move(lines));
        }
    }
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::HasMergeField ? 1 : CLxObj::Query(code, param, out);
    }
    void ApplyMergeRecord(LxMergeLink* link, BOOL) override
    {
        m_record = std::clamp(link->GetPosition() - 1, 0, int(m_records.size()) - 1);
    }
    bool DrawContent(LxDC* dc, DWORD flags) override
    {
        for (auto& line : m_records[size_t(m_record)])
            line->Draw(dc, flags);
        return false;
    }

private:
    using Lines = std::array<std::unique_ptr<CTextObj>, 2>;
    std::vector<Lines> m_records;
    int m_record = 0;
};

// Handles the window's events until `done` or `ms` have passed.
template <typename Done>
bool PumpUntil(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

bool OpenOnLabels(CLXPrinter& printer)
{
    if (!printer.Open(QString::fromLatin1(DriverFixture::kRich)))
        return false;
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;
    return printer.SetMediaSetting(LxMediaChange::MediaId, &s) && printer.m_mediaSetting.mediaId == 274;
}

class PrintEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = CLayoutSheet::GetSettings();
        CLayoutSheet::GetSettings().xBand = 100;
        CLayoutSheet::GetSettings().yBand = 37;
        previousHook = CLxViewPrint::SetDialogHook([](CLxDoc*, CPrintInfo*) { return TRUE; });
    }
    void TearDown() override
    {
        if (doc) {
            doc->RemoveView(&view);
            doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
        }
        doc.reset();
        CLxPanelList::Instance().DeleteAll();
        CLxViewPrint::SetDialogHook(previousHook);
        CLayoutSheet::GetSettings() = saved;
    }

    // The layout on the opened printer: a frame and the address block, over three records.
    void MakeLayout()
    {
        doc = std::make_unique<CLxDoc>();
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        CLayoutPage* page = doc->GetCurrentPage();
        page->sheet.printer = &printer;
        page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
        auto* frame = new CRectObj(RECT(40, 40, 1500, 700));
        frame->m_clrBack = RGB(255, 255, 255);
        page->objects.AddTail(frame);
        frame->SetDocument(doc.get());
        auto* block = new AddressBlock(RECT(120, 120, 1450, 500));
        page->objects.AddTail(block);
        block->SetDocument(doc.get());
        link.count = 3;
        doc->SetMergeLink(&link);
        doc->AddView(&view);
    }

    // Every record, each label once, to the target; `pages` in all.
    void Print(std::unique_ptr<LxPrintTarget> target, int directOutput, int pages = 3)
    {
        _PRINT_JOB job;
        job.InitFromDocument(doc.get());
        job.InitFromContent(doc.get());
        job.rangeChoice = 0;
        job.directOutput = directOutput;
        CPrintInfo info;
        info.job = &job;
        info.dialog.target = std::move(target);
        printing.PrintLayout(&view, &info);
        EXPECT_EQ(job.totalPages, pages);
    }

    // Record r's page drawn into an image as the preview draws it, into the part of the page
    // from the printer's printable corner on, as the printer's pages are.
    QImage Drawn(int r, QSize size)
    {
        link.current = r;
        doc->ApplyMergeToObjects(TRUE, TRUE);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        _PRINT_JOB job;
        job.InitFromDocument(doc.get());
        CPrintInfo info;
        info.job = &job;
        info.preview = TRUE;
        const POINT origin = PrintableOrigin();
        QImage printable(image.bits() + origin.y * image.bytesPerLine() + origin.x * 4, size.width() - int(origin.x),
                         size.height() - int(origin.y), image.bytesPerLine(), QImage::Format_RGB32);
        {
            LxDC dc = LxDC::ForImage(printable, kDpi, kDpi);
            dc.SetPrinting(true);
            dc.SetPreview(true);
            printing.PreparePrinterDC(&view, &dc, &info);
            printing.OnPrint(&view, &dc, &info);
        }
        return image;
    }

    QImage Raster(const QString& pdf, int pageNumber)
    {
        const QString out = dir.filePath(QStringLiteral("page"));
        const ToolRun r = RunTool(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), QString::number(pageNumber),
                                   QStringLiteral("-l"), QString::number(pageNumber), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), pdf, out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    // A PDF file made by the printer as a job's target is: its pages start at the printer's
    // printable corner.
    std::unique_ptr<LxPrintTarget> PdfFile(const QString& path)
    {
        const LxPrintTarget::Factory previous = LxPrintTarget::SetFactory([&](const QString&, const LxDevMode*) {
            return std::unique_ptr<LxPrintTarget>(
                std::make_unique<LxPdfPrintTarget>(path, printer.m_driver, printer.m_devMode, printer.m_resolution));
        });
        std::unique_ptr<LxPrintTarget> target = printer.CreatePrintDialogDC();
        LxPrintTarget::SetFactory(previous);
        return target;
    }

    POINT PrintableOrigin() { return PdfFile(dir.filePath(QStringLiteral("unused.pdf")))->PrintableOrigin(); }

    DriverFixture fixture;
    QTemporaryDir dir;
    CLayoutSheet::Settings saved;
    CLxViewPrint::DialogHook previousHook;
    CLXPrinter printer;
    MemoryLink link;
    std::unique_ptr<CLxDoc> doc;
    CLxView view;
    CLxViewPrint printing;
};

TEST_F(PrintEndToEndTest, DirectAndBandedPdfsShowTheDrawnPages)
{
    ASSERT_TRUE(fixture.WriteRich());
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    const QString direct = dir.filePath(QStringLiteral("direct.pdf")), banded = dir.filePath(QStringLiteral("banded.pdf"));
    Print(PdfFile(direct), 1);
    Print(PdfFile(banded), 0);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QImage a = Raster(direct, r + 1), b = Raster(banded, r + 1);
        ASSERT_FALSE(a.isNull());
        EXPECT_NEAR(a.width(), 732, 3);  // 62 x 29 mm
        EXPECT_NEAR(a.height(), 343, 3);
        const QImage drawn = Drawn(r, a.size());
        EXPECT_GT(InkPixels(a), 3000);
        // Text in bands is a picture of the text, and the direct PDF holds it as text that the
        // viewer's font rasteriser draws: either way at most one anti-aliased edge pixel falls
        // on the other side of the ink threshold.
        EXPECT_LE(DifferentPixels(b, drawn), kStrayPixels);
        EXPECT_LE(DifferentPixels(a, drawn), kStrayPixels);
    }
    // Each page is its own record's.
    EXPECT_GT(DifferentPixels(Raster(direct, 1), Raster(direct, 2)), 100);
}

TEST_F(PrintEndToEndTest, PdfPagesCountThePrintersPixels)
{
    // The PDF is written at a multiple of the printer's resolution; its drawing context still
    // has the page's pixels at the printer's own, as a writer at that resolution counts them.
    ASSERT_TRUE(fixture.WriteRich());
    ASSERT_TRUE(OpenOnLabels(printer));
    const std::unique_ptr<LxPrintTarget> target = PdfFile(dir.filePath(QStringLiteral("size.pdf")));
    ASSERT_TRUE(target->StartDoc(QStringLiteral("size")));
    ASSERT_TRUE(target->StartPage());
    QPdfWriter reference(dir.filePath(QStringLiteral("reference.pdf")));
    reference.setResolution(printer.m_resolution.cx);
    const QSizeF mm = LxPdfPrintTarget::PageSizeMm(printer.m_driver.get(), printer.m_devMode, 0, printer.m_resolution);
    reference.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                        QPageLayout::Portrait, QMarginsF()));
    // The context starts at the printable corner and runs to the page's edges.
    const POINT origin = target->PrintableOrigin();
    EXPECT_EQ(target->DC()->GetDeviceCaps(HORZRES), reference.width() - origin.x);
    EXPECT_EQ(target->DC()->GetDeviceCaps(VERTRES), reference.height() - origin.y);
    EXPECT_TRUE(target->EndPage());
    EXPECT_TRUE(target->EndDoc());
}

TEST_F(PrintEndToEndTest, AMarkPrintsAtItsPlaceOnTheLabel)
{
    // The printer cannot print the label's edge: its pages start at the printable corner, and
    // the print loop maps the layout so that the label's corner is the page's.
    ASSERT_TRUE(fixture.WriteRich());
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    CLayoutPage* page = doc->GetCurrentPage();
    page->objects.DeleteAll();
    const RECT mark(360, 288, 720, 432);  // 150, 120 to 300, 180 pixels at 300 dpi
    auto* rect = new CRectObj(mark);
    rect->m_pen.lopnStyle = PS_NULL;
    rect->m_brush.lbStyle = BS_SOLID;
    rect->m_brush.lbColor = RGB(0, 0, 0);
    page->objects.AddTail(rect);
    rect->SetDocument(doc.get());
    const POINT origin = PrintableOrigin();
    EXPECT_EQ(origin, POINT(18, 18));  // 1.5 mm at 300 dpi

    for (int direct : {1, 0}) {
        SCOPED_TRACE(direct);
        const QString pdf = dir.filePath(QStringLiteral("mark%1.pdf").arg(direct));
        Print(PdfFile(pdf), direct, 1);
        const QImage raster = Raster(pdf, 1);
        ASSERT_FALSE(raster.isNull());
        QRect inked;
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                if (qGray(raster.pixel(x, y)) < 128)
                    inked |= QRect(x, y, 1, 1);
        EXPECT_NEAR(inked.left(), 150, 1);
        EXPECT_NEAR(inked.top(), 120, 1);
        EXPECT_NEAR(inked.right() + 1, 300, 1);
        EXPECT_NEAR(inked.bottom() + 1, 180, 1);
    }
}

TEST_F(PrintEndToEndTest, TheJobReachesTheVirtualPrinterAsPdf)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Labels"), VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    Print(printer.CreatePrintDialogDC(), 1);
    ASSERT_TRUE(vp.WaitForSpooled(1, 20000));
    const QString spooled = vp.SpooledFiles().front();
    ASSERT_TRUE(spooled.endsWith(QStringLiteral(".pdf"))) << spooled.toStdString();
    for (int r = 0; r < 3; ++r) {
        const QImage page = Raster(spooled, r + 1);
        ASSERT_FALSE(page.isNull()) << r;
        EXPECT_LE(DifferentPixels(page, Drawn(r, page.size())), kStrayPixels) << r;
    }
}

TEST_F(PrintEndToEndTest, TheJobReachesTheVirtualPrinterAsPwgRaster)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Raster"), VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"image/pwg-raster\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    Print(printer.CreatePrintDialogDC(), 0);
    ASSERT_TRUE(vp.WaitForSpooled(1, 20000));
    const QString spooled = vp.SpooledFiles().front();
    const int fd = open(QFile::encodeName(spooled).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    cups_page_header2_t header;
    int pages = 0;
    while (cupsRasterReadHeader2(raster, &header)) {
        ASSERT_EQ(header.cupsBitsPerPixel, 8u);
        QImage page(int(header.cupsWidth), int(header.cupsHeight), QImage::Format_Grayscale8);
        for (unsigned y = 0; y < header.cupsHeight; ++y)
            ASSERT_EQ(cupsRasterReadPixels(raster, page.scanLine(int(y)), header.cupsBytesPerLine), header.cupsBytesPerLine);
        const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(DifferentPixels(rgb, Drawn(pages, rgb.size())), 0) << pages;
        ++pages;
    }
    cupsRasterClose(raster);
    close(fd);
    EXPECT_EQ(pages, 3);
}

// The records' link that presses the progress window's Cancel as the job moves on to the
// third record: two pages have gone out by then.
class CancellingLink : public MemoryLink {
public:
    BOOL MoveNextInRange() override
    {
        const BOOL moved = MemoryLink::MoveNextInRange();
        if (moved && at == 2) {
            if (target)
                jobId = target->JobId();
            CLxPrintingDialog::Current()->OnCancel();
        }
        return moved;
    }
    const LxCupsPrintTarget* target = nullptr;
    int jobId = 0;
};

// Raster pages in the printer's spool files that arrived whole.
int SpooledRasterPages(const QStringList& files)
{
    int pages = 0;
    for (const QString& file : files) {
        const int fd = open(QFile::encodeName(file).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
        cups_page_header2_t header;
        std::vector<unsigned char> line;
        while (raster && cupsRasterReadHeader2(raster, &header)) {
            line.resize(header.cupsBytesPerLine);
            unsigned y = 0;
            while (y < header.cupsHeight &&
                   cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine)
                ++y;
            if (y < header.cupsHeight)
                break;
            ++pages;
        }
        if (raster)
            cupsRasterClose(raster);
        close(fd);
    }
    return pages;
}

TEST_F(PrintEndToEndTest, ARasterJobCancelledMidwayIsCancelledOnThePrinter)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Raster"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"image/pwg-raster\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    CancellingLink cancelling;
    doc->SetMergeLink(&cancelling);
    std::unique_ptr<LxPrintTarget> target = printer.CreatePrintDialogDC();
    cancelling.target = dynamic_cast<const LxCupsPrintTarget*>(target.get());
    ASSERT_NE(cancelling.target, nullptr);
    MessageRecorder messages;
    Print(std::move(target), 0);
    CLxPrintingDialog::SetUserAbort(false);

    // The loop stopped at the cancel: the third record was never drawn.
    EXPECT_EQ(cancelling.at, 2);
    ASSERT_GT(cancelling.jobId, 0);
    // The job ends cancelled (or aborted, its document cut off), never printed: a document
    // ended after two pages would be a whole job of two labels.
    const int state = vp.WaitForJobEnd(cancelling.jobId, 20000);
    EXPECT_TRUE(state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) << state;
    // What reached the printer before the cancel is at most the two pages that were ended.
    EXPECT_LE(SpooledRasterPages(vp.SpooledFiles()), 2);
    // The user's cancel is no failure: nothing is said.
    EXPECT_TRUE(messages.ids().empty());
}

// A printer that will not make the job at all: the print ends at its first page with message
// 61702, and the printer holds no job.
TEST_F(PrintEndToEndTest, AJobThePrinterWillNotMakeEndsThePrintAtOnce)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Narrow"), VirtualPrinter::Narrow29Conf())) << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    MessageRecorder messages;
    Print(printer.CreatePrintDialogDC(), 1);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{61702});
    EXPECT_TRUE(vp.JobIds().empty());
    EXPECT_TRUE(vp.SpooledFiles().isEmpty());
}

// After the document has gone out its job is followed while the window goes on: a job the
// printer prints says nothing; one its queue passes on and the printer refuses gives a
// message that names the printer and the reason the job carries.
TEST_F(PrintEndToEndTest, AJobThePrinterRefusesIsReported)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Labels"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    if (!vp.StartScheduler(QStringLiteral("LabelQueue")))
        GTEST_SKIP() << "cupsd cannot run here: " << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Queue=LabelQueue\n"));
    ASSERT_TRUE(OpenOnLabels(printer));
    MakeLayout();
    MessageRecorder messages;
    // The printer holds the job until the watch has been seen following it.
    ASSERT_TRUE(vp.HoldJobs(true));
    Print(printer.CreatePrintDialogDC(), 1);
    // The print is over; its job is still followed.
    LxJobWatch* watch = LxJobWatch::Of(view.window());
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->IsBusy());
    ASSERT_TRUE(vp.HoldJobs(false));
    ASSERT_TRUE(PumpUntil([&] { return !watch->IsBusy(); }, LxJobWatch::kFollowMs + 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(vp.JobIds().size(), 1u);
    EXPECT_EQ(vp.GetJob(vp.JobIds()[0]).state, IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(messages.messages.empty());

    ASSERT_TRUE(vp.LoadMedia(VirtualPrinter::Narrow29Conf())) << vp.Error().toStdString();
    Print(printer.CreatePrintDialogDC(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !messages.messages.empty(); }, LxJobWatch::kFollowMs + 10000));
    ASSERT_EQ(messages.ids(), std::vector<UINT>{CnStr::JobRefused});
    const QString& text = messages.messages[0].text;
    EXPECT_TRUE(text.contains(printer.GetPrinterName())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Printer cannot print with supplied options."))) << text.toStdString();
}

}  // namespace
