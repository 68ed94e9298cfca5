#include "DriverFixture.h"
#include "common/SetterScope.h"
#include "common/SettingsSandbox.h"
#include "common/SlowScheduler.h"
#include "common/VirtualPrinter.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsPrintTarget.h"
#include "printer/LxJobFollower.h"
#include "printer/LxPdfPrintTarget.h"

#include "platform/LxDC.h"
#include "platform/LxFilePrompt.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <cups/raster.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Opens the rich model on the 62 x 29 mm labels (tape 274).
bool OpenModelOnLabels(CLXPrinter& printer, const QString& name)
{
    if (!printer.Open(name))
        return false;
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;
    return printer.SetMediaSetting(LxMediaChange::MediaId, &s) && printer.m_mediaSetting.mediaId == 274;
}

// Three pages, each with a black frame and a bar as wide as its number.
bool PrintThreePages(LxPrintTarget& target)
{
    if (!target.StartDoc(QStringLiteral("Labels")))
        return false;
    for (int page = 1; page <= 3; ++page) {
        if (!target.StartPage() || !target.DC())
            return false;
        LxDC& dc = *target.DC();
        dc.SaveDC();
        const int w = dc.GetDeviceCaps(HORZRES), h = dc.GetDeviceCaps(VERTRES);
        dc.FillSolidRect(LxRect(20, 20, w - 20, 40), RGB(0, 0, 0));
        dc.FillSolidRect(LxRect(20, 60, 20 + page * 100, h - 20), RGB(0, 0, 0));
        dc.RestoreDC(-1);
        if (!target.EndPage())
            return false;
    }
    return target.EndDoc();
}

// "Page    1 size: 175.748 x 82.2047 pts" lines of pdfinfo, in millimetres rounded.
QStringList PageSizes(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("99"), pdf});
    p.waitForFinished(30000);
    QStringList sizes;
    const QRegularExpression re(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto m = re.match(line);
        if (m.hasMatch())
            sizes.append(QStringLiteral("%1x%2")
                             .arg(qRound(m.captured(1).toDouble() * 25.4 / 72))
                             .arg(qRound(m.captured(2).toDouble() * 25.4 / 72)));
    }
    return sizes;
}

// Every page's size in millimetres, as pdfinfo reports it.
std::vector<QSizeF> PageSizesMm(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf});
    p.waitForFinished(30000);
    std::vector<QSizeF> sizes;
    const QRegularExpression re(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto m = re.match(line);
        if (m.hasMatch())
            sizes.emplace_back(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
    }
    return sizes;
}

// Pages of the lengths given (dots along the feed), each told to the printer before it starts
// as the print loop tells it, each with a bar.
bool PrintLengths(CLXPrinter& printer, LxPrintTarget& target, const std::vector<DWORD>& lengths)
{
    if (!target.StartDoc(QStringLiteral("Labels")))
        return false;
    for (const DWORD length : lengths) {
        printer.ResetPageDC(&target, length, 0);
        if (!target.StartPage() || !target.DC())
            return false;
        target.DC()->FillSolidRect(LxRect(20, 20, 300, 60), RGB(0, 0, 0));
        if (!target.EndPage())
            return false;
    }
    return target.EndDoc();
}

QImage Rasterise(const QString& pdf, int page)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("p"));
    QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
                       QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, out});
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

class PrintOutputTest : public ::testing::Test {
protected:
    SettingsSandbox sandbox;
    DriverFixture fixture;
};

}  // namespace

TEST_F(PrintOutputTest, JobOnTheIppPrinterIsThePdfFile)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Labels"), VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(),
                                                                             "\"application/pdf\",\"image/pwg-raster\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    ASSERT_TRUE(fixture.WriteRich(QByteArray(), "Quenral LX-901", QStringLiteral("file.ini")));
    CLXPrinter bound, unbound;
    ASSERT_TRUE(OpenModelOnLabels(bound, QStringLiteral("Quenral LX-900")));
    ASSERT_TRUE(OpenModelOnLabels(unbound, QStringLiteral("Quenral LX-901")));
    ASSERT_TRUE(bound.SetCopies(2));

    auto target = bound.CreatePrinterDC();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(PrintThreePages(*target));
    auto* job = dynamic_cast<LxCupsPrintTarget*>(target.get());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Format(), QByteArray("application/pdf"));
    ASSERT_TRUE(vp.WaitForSpooled(1, 10000));
    const QString spooled = vp.SpooledFiles().front();
    EXPECT_TRUE(spooled.endsWith(QStringLiteral(".pdf"))) << spooled.toStdString();
    EXPECT_EQ(PageSizes(spooled), (QStringList{"62x29", "62x29", "62x29"}));
    const VirtualPrinter::JobAttributes attrs = vp.GetJob(job->JobId());
    EXPECT_EQ(attrs.width, 6200);
    EXPECT_EQ(attrs.length, 2900);
    EXPECT_EQ(attrs.copies, 2);

    // The same pages through the file target: asked for at StartDoc, drawn the same.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    auto previous = LxFilePrompt::SetHandler([&](LxFileRequest& r) {
        r.fileName = file;
        return true;
    });
    auto fileTarget = unbound.CreatePrinterDC();
    ASSERT_NE(dynamic_cast<LxPdfPrintTarget*>(fileTarget.get()), nullptr);
    EXPECT_TRUE(PrintThreePages(*fileTarget));
    LxFilePrompt::SetHandler(std::move(previous));
    EXPECT_EQ(PageSizes(file), PageSizes(spooled));
    for (int page = 1; page <= 3; ++page) {
        const QImage a = Rasterise(spooled, page), b = Rasterise(file, page);
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(a, b) << "page " << page;
    }
}

// A printer that reads the document and then refuses it, or says nothing at all, fails the
// print with the reason the user is told: the document is not taken for printed.
TEST_F(PrintOutputTest, ADocumentThePrinterRefusesOrLeavesUnansweredFailsWithTheReason)
{
    const struct {
        const char* what;
        SlowScheduler::Kind kind;
        const char* reason;
    } cases[] = {
        {"refused", SlowScheduler::Kind::RefuseDocument,
         "The printer refused the print: The document format is not supported."},
        {"unanswered", SlowScheduler::Kind::SilentDocument, "The printer does not answer."},
    };
    // The printer that says nothing is given up on at a short wait.
    const SetterScope<int> wait(&LxCupsPrintTarget::SetConnectMs, 2000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowScheduler printer(c.kind);
        ASSERT_TRUE(printer.Ok());
        ASSERT_TRUE(fixture.WriteRich("Uri=ipp://" + printer.Server() + "/ipp/print\n"));
        CLXPrinter model;
        ASSERT_TRUE(OpenModelOnLabels(model, QStringLiteral("Quenral LX-900")));
        auto target = model.CreatePrinterDC();
        ASSERT_NE(dynamic_cast<LxCupsPrintTarget*>(target.get()), nullptr);
        EXPECT_FALSE(PrintThreePages(*target));
        EXPECT_EQ(target->Failure(), QString::fromLatin1(c.reason));
        EXPECT_TRUE(target->SentJobs().empty());
        // The document went whole before the answer was waited for.
        EXPECT_EQ(printer.Requests("0x0006"), 1);
    }
}

TEST_F(PrintOutputTest, PrinterWithoutPdfGetsPwgRaster)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Raster"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"image/pwg-raster\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    auto target = printer.CreatePrinterDC();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(PrintThreePages(*target));
    ASSERT_TRUE(vp.WaitForSpooled(1, 10000));
    const QString spooled = vp.SpooledFiles().front();

    const int fd = open(QFile::encodeName(spooled).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    cups_page_header2_t header;
    int pages = 0;
    while (cupsRasterReadHeader2(raster, &header)) {
        ++pages;
        EXPECT_EQ(header.HWResolution[0], 300u);
        EXPECT_EQ(header.HWResolution[1], 300u);
        // 62 x 29 mm at 300 dpi.
        EXPECT_EQ(header.cupsWidth, 732u);
        EXPECT_EQ(header.cupsHeight, 343u);
        EXPECT_EQ(header.cupsBitsPerPixel, 8u);
        std::vector<unsigned char> line(header.cupsBytesPerLine);
        int dark = 0;
        for (unsigned y = 0; y < header.cupsHeight; ++y) {
            ASSERT_EQ(cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine), header.cupsBytesPerLine);
            if (y == 100)
                dark = int(std::count(line.begin(), line.end(), 0));
        }
        // The bar of row 100 is as wide as the page's number.
        EXPECT_EQ(dark, pages * 100) << "page " << pages;
    }
    cupsRasterClose(raster);
    close(fd);
    EXPECT_EQ(pages, 3);
}

TEST_F(PrintOutputTest, AbortCancelsTheJob)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Abort"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    auto target = printer.CreatePrinterDC();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->StartDoc(QStringLiteral("Labels")));
    ASSERT_TRUE(target->StartPage());
    ASSERT_TRUE(target->EndPage());
    const int id = dynamic_cast<LxCupsPrintTarget&>(*target).JobId();
    ASSERT_GT(id, 0);
    target->AbortDoc();
    EXPECT_EQ(vp.GetJob(id).state, IPP_JSTATE_CANCELED);
    EXPECT_FALSE(target->EndDoc());
    EXPECT_TRUE(vp.SpooledFiles().isEmpty());

    // A file target that is abandoned leaves no file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gone.pdf"));
    LxPdfPrintTarget pdf(file, printer.m_driver, printer.m_devMode, printer.m_resolution);
    ASSERT_TRUE(pdf.StartDoc(QStringLiteral("Labels")));
    ASSERT_TRUE(pdf.StartPage());
    pdf.AbortDoc();
    EXPECT_FALSE(QFile::exists(file));
}

// A document dropped in the middle of a page (a page stopped at its drawing bound, a
// cancelled print) is not finished: nothing of the page or the document's end is written
// after the drop, into a device or a file, and the file is gone.
TEST_F(PrintOutputTest, ADroppedDocumentIsNotFinished)
{
    ASSERT_TRUE(fixture.WriteRich());
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dropped.pdf"));
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile);
        auto target =
            toFile ? std::make_unique<LxPdfPrintTarget>(file, printer.m_driver, printer.m_devMode, printer.m_resolution)
                   : std::make_unique<LxPdfPrintTarget>(&device, printer.m_driver, printer.m_devMode,
                                                        printer.m_resolution);
        ASSERT_TRUE(target->StartDoc(QStringLiteral("Labels")));
        ASSERT_TRUE(target->StartPage());
        LxDC& dc = *target->DC();
        for (int bar = 0; bar < 5000; ++bar) {
            const int x = (bar * 53) % 600, y = (bar * 29) % 250;
            dc.FillSolidRect(LxRect(x, y, x + 3 + bar % 7, y + 5 + bar % 5), RGB(0, 0, 0));
        }
        const qint64 written = toFile ? QFileInfo(file).size() : device.size();
        target->AbortDoc();
        EXPECT_FALSE(target->EndDoc());
        if (toFile)
            EXPECT_FALSE(QFile::exists(file));
        else
            EXPECT_EQ(device.size(), written);
    }
}

// The document goes to the printer as its pages are made, not when the job ends: bytes arrive
// while pages are still being drawn. A job dropped once part of it has arrived is cancelled;
// a job ended arrives whole.
TEST_F(PrintOutputTest, PagesReachThePrinterAsTheyAreMade)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Stream"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    const auto arrived = [&vp] {
        qint64 total = 0;
        for (const QString& f : vp.SpooledFiles())
            total += QFileInfo(f).size();
        return total;
    };
    // The dropped job first: the printer takes a new job only once the last one has printed.
    for (const bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "ended");
        auto target = printer.CreatePrinterDC();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->StartDoc(QStringLiteral("Labels")));
        const qint64 before = arrived();
        int pages = 0;
        // Pages of scattered bars, which compress little, until some of them have arrived.
        for (; pages < 3000 && arrived() == before; ++pages) {
            ASSERT_TRUE(target->StartPage());
            LxDC& dc = *target->DC();
            for (int bar = 0; bar < 40; ++bar) {
                const int x = (pages * 37 + bar * 53) % 600, y = (pages * 11 + bar * 29) % 250;
                dc.FillSolidRect(LxRect(x, y, x + 3 + bar % 7, y + 5 + bar % 5), RGB(0, 0, 0));
            }
            ASSERT_TRUE(target->EndPage());
        }
        ASSERT_LT(pages, 3000) << "nothing reached the printer before the job ended";
        const int id = dynamic_cast<LxCupsPrintTarget&>(*target).JobId();
        if (drop) {
            target->AbortDoc();
            // The printer may still be taking in what it had when it heard of the cancel; the
            // job then ends cancelled (or aborted, its document cut off), never printed.
            const int state = vp.WaitForJobEnd(id, 20000);
            EXPECT_TRUE(state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) << state;
            continue;
        }
        const qsizetype kept = vp.SpooledFiles().size();
        ASSERT_TRUE(target->EndDoc());
        ASSERT_TRUE(vp.WaitForSpooled(int(kept), 20000));
        // The printer keeps what the dropped job sent too: this job's document is the last.
        QProcess info;
        info.start(QStringLiteral("/usr/bin/pdfinfo"), {vp.SpooledFiles().back()});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(pages))));
    }
}

// A user's printer is a CUPS queue: the job goes through a scheduler of our own to the
// virtual printer, which gets it as PDF (the queue passes PDF on to a printer that takes it).
TEST_F(PrintOutputTest, JobThroughTheQueueReachesThePrinterAsPdf)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Queued"),
                         VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    if (!vp.StartScheduler(QStringLiteral("LabelQueue")))
        GTEST_SKIP() << "cupsd cannot run here: " << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Queue=LabelQueue\n"));
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    auto target = printer.CreatePrinterDC();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(PrintThreePages(*target));
    ASSERT_TRUE(vp.WaitForSpooled(1, 30000));
    const QString spooled = vp.SpooledFiles().front();
    EXPECT_TRUE(spooled.endsWith(QStringLiteral(".pdf"))) << spooled.toStdString();
    EXPECT_EQ(PageSizes(spooled), (QStringList{"62x29", "62x29", "62x29"}));
}

// A tape cut to each label's length gives pages of different lengths in one job: each page's
// context has that page's size, so a longer later page is drawn to its end, not clipped to
// the first page.
TEST_F(PrintOutputTest, EachPageOfAJobHasItsOwnLength)
{
    ASSERT_TRUE(fixture.WriteRich());
    CLXPrinter printer;
    ASSERT_TRUE(OpenModelOnLabels(printer, QStringLiteral("Quenral LX-900")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lengths.pdf"));
    LxPdfPrintTarget pdf(file, printer.m_driver, printer.m_devMode, printer.m_resolution);
    const bool landscape = printer.m_devMode.dmOrientation == DMORIENT_LANDSCAPE;
    ASSERT_TRUE(pdf.StartDoc(QStringLiteral("Labels")));
    QList<int> lengths;
    for (DWORD length : {300u, 900u, 450u}) {
        ASSERT_TRUE(pdf.ResetPage(printer.m_devMode, length, 0));
        ASSERT_TRUE(pdf.StartPage());
        LxDC& dc = *pdf.DC();
        const int along = dc.GetDeviceCaps(landscape ? HORZRES : VERTRES);
        lengths << along;
        EXPECT_NEAR(along, int(length), 1);
        // A bar across the page's far end.
        const int w = dc.GetDeviceCaps(HORZRES), h = dc.GetDeviceCaps(VERTRES);
        dc.FillSolidRect(landscape ? LxRect(w - 30, 0, w, h) : LxRect(0, h - 30, w, h), RGB(0, 0, 0));
        ASSERT_TRUE(pdf.EndPage());
    }
    ASSERT_TRUE(pdf.EndDoc());
    const QImage second = Rasterise(file, 2);
    ASSERT_FALSE(second.isNull());
    // The far end of the 900-dot page is inked.
    const QPoint end = landscape ? QPoint(second.width() - 10, second.height() / 2)
                                 : QPoint(second.width() / 2, second.height() - 10);
    EXPECT_LT(qGray(second.pixel(end)), 128) << lengths.size();
}

// A roll is asked for each label's own length: the job is made when its first page's length is
// known, and a page of another length starts a new job, as a job's media holds for all its
// pages. Die-cut labels keep one job of the label's size, whatever length their pages are
// told. The printer holds the roll it is asked for, takes every job and prints it.
TEST_F(PrintOutputTest, ARollIsAskedForEachLabelsLength)
{
    SKIP_WITHOUT_PRINTER();
    struct Job {
        int length;  // the media's, 1/100 mm
        int pages;
    };
    const struct {
        const char* what;
        WORD media;
        std::vector<DWORD> lengths;  // dots at 300 dpi
        std::vector<Job> jobs;
    } cases[] = {
        {"three labels of 30.7 mm", 259, {363, 363, 363}, {{3073, 3}}},
        // The printer takes the second job once it has printed the first.
        {"labels of two lengths", 259, {363, 363, 600}, {{3073, 2}, {5080, 1}}},
        {"die-cut labels", 274, {343, 350, 343}, {{2900, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPrinter vp;
        ASSERT_TRUE(vp.Start(
            QStringLiteral("Roll"),
            VirtualPrinter::LabelConf(c.media == 274 ? VirtualPrinter::DieCut62x29() : VirtualPrinter::Continuous62(),
                                      "\"application/pdf\"")))
            << vp.Error().toStdString();
        DriverFixture models;
        ASSERT_TRUE(models.WriteRich("Uri=" + vp.Uri().toLatin1() + "\n"));
        CLXPrinter printer;
        ASSERT_TRUE(printer.Open(QStringLiteral("Quenral LX-900")));
        _MEDIA_SETTING s = printer.m_mediaSetting;
        s.mediaId = c.media;
        ASSERT_TRUE(printer.SetMediaSetting(LxMediaChange::MediaId, &s));
        ASSERT_EQ(printer.m_resolution, SIZE(300, 300));
        auto target = printer.CreatePrintDialogDC();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(PrintLengths(printer, *target, c.lengths));
        const std::vector<LxPrintTarget::SentJob> sent = target->SentJobs();
        ASSERT_EQ(sent.size(), c.jobs.size());
        ASSERT_TRUE(vp.WaitForSpooled(int(c.jobs.size()), 30000));
        const QStringList spooled = vp.SpooledFiles();
        ASSERT_EQ(spooled.size(), qsizetype(c.jobs.size()));
        for (size_t j = 0; j < c.jobs.size(); ++j) {
            SCOPED_TRACE(j);
            // What the job asked for: the roll's width by the label's length.
            const VirtualPrinter::JobAttributes attrs = vp.GetJob(sent[j].id);
            EXPECT_EQ(attrs.width, 6200);
            EXPECT_NEAR(attrs.length, c.jobs[j].length, 10);
            // The pages that arrived have that size; a die-cut label's pages keep the lengths
            // they are told, as they did.
            const std::vector<QSizeF> pages = PageSizesMm(spooled[qsizetype(j)]);
            ASSERT_EQ(pages.size(), size_t(c.jobs[j].pages));
            for (const QSizeF& page : pages) {
                EXPECT_NEAR(page.width(), 62.0, 0.1);
                if (c.media != 274) {
                    EXPECT_NEAR(page.height(), c.jobs[j].length / 100.0, 0.1);
                }
            }
            EXPECT_EQ(vp.WaitForJobEnd(sent[j].id, 30000), IPP_JSTATE_COMPLETED);
        }
    }
}

// Through a queue added as the README says, the scheduler hands the roll's size on to the
// printer exactly: the printer takes the job at the label's length and prints it.
TEST_F(PrintOutputTest, ARollThroughTheQueueGetsTheLabelsLength)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start(QStringLiteral("Queued"),
                         VirtualPrinter::LabelConf(VirtualPrinter::Continuous62(), "\"application/pdf\"")))
        << vp.Error().toStdString();
    if (!vp.StartScheduler(QStringLiteral("LabelQueue")))
        GTEST_SKIP() << "cupsd cannot run here: " << vp.Error().toStdString();
    ASSERT_TRUE(fixture.WriteRich("Queue=LabelQueue\n"));
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(QStringLiteral("Quenral LX-900")));
    ASSERT_EQ(printer.m_mediaSetting.mediaId, 259);
    auto target = printer.CreatePrintDialogDC();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(PrintLengths(printer, *target, {363, 363, 363}));
    const std::vector<LxPrintTarget::SentJob> sent = target->SentJobs();
    ASSERT_EQ(sent.size(), 1u);
    // The queue's job ends printed, and so does the printer's.
    const LxJobFollower::Outcome outcome = LxJobFollower::Follow(sent[0], 60000);
    EXPECT_EQ(outcome.state, IPP_JSTATE_COMPLETED) << outcome.Reason().toStdString();
    const std::vector<int> onPrinter = vp.JobIds();
    ASSERT_EQ(onPrinter.size(), 1u);
    const VirtualPrinter::JobAttributes attrs = vp.GetJob(onPrinter[0]);
    EXPECT_EQ(attrs.state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(attrs.width, 6200);
    EXPECT_NEAR(attrs.length, 3073, 10);
    ASSERT_TRUE(vp.WaitForSpooled(1, 30000));
    const std::vector<QSizeF> pages = PageSizesMm(vp.SpooledFiles().front());
    ASSERT_EQ(pages.size(), 3u);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), 62.0, 0.1);
        EXPECT_NEAR(page.height(), 30.73, 0.1);
    }
}
