// The print loop over a stand-in merge link serving records from memory, a recording print
// target and objects that report what each page showed.
#include "PrintTestSupport.h"
#include "common/MessageRecorder.h"
#include "common/PageWorkBound.h"
#include "common/QStringPrinter.h"
#include "common/ToolRun.h"
#include "common/TestStrings.h"
#include "layout/PageTestSupport.h"

#include "layout/LxView.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "printing/LxPrintingDialog.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printer/LxPdfPrintTarget.h"
#include "printer/PrintState.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

TestStrings::Add loopStrings{{1319, QStringLiteral("Printing is not possible on this model through the interface.")},
                             {61702, QStringLiteral("Could not start print job.")},
                             {12155, QStringLiteral("Copies        :%7u  /  %-7u")},
                             {61504, QStringLiteral("on %1")}};

struct PageRecord {
    DWORD flags;
    RECT segment;
    int progress;
    int record;
    int number;
};

// What reached the target; it outlives the target, which the print information releases.
struct Recording {
    bool startOk = true;
    // How a start that fails says so: cancelled by the user, or failed for a reason.
    bool startCancelled = false;
    QString startFailure;
    QString title;
    std::function<void()> onStartPage;
    std::function<PageRecord()> onEndPage;
    std::vector<PageRecord> pages;
    std::vector<QImage> images;
    std::vector<qint64> works;  // the drawing work of each page ended
    std::vector<std::pair<int, int>> resets;
    bool ended = false;
    bool aborted = false;
    bool endOk = true;
};

class RecordingTarget : public LxPrintTarget {
public:
    RecordingTarget(Recording& recording, int width, int height, int dpiX, int dpiY)
        : r(recording), w(width), h(height), dx(dpiX), dy(dpiY)
    {
    }
    bool ResetPage(const LxDevMode&, DWORD length, int cut) override
    {
        r.resets.push_back({int(length), cut});
        return true;
    }
    bool StartDoc(const QString& t) override
    {
        r.title = t;
        if (!r.startOk && r.startCancelled)
            NoteStartCancelled();
        if (!r.startOk)
            NoteStartFailure(r.startFailure);
        return r.startOk;
    }
    bool StartPage() override
    {
        image = QImage(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        dc.reset(new LxDC(LxDC::ForImage(image, dx, dy)));
        dc->SetPrinting(true);
        if (r.onStartPage)
            r.onStartPage();
        return true;
    }
    bool EndPage() override
    {
        r.pages.push_back(r.onEndPage ? r.onEndPage() : PageRecord{});
        r.works.push_back(dc->PageWork());
        dc.reset();
        r.images.push_back(image);
        return true;
    }
    bool EndDoc() override
    {
        r.ended = true;
        return r.endOk;
    }
    void AbortDoc() override { r.aborted = true; }
    LxDC* DC() override { return dc.get(); }

private:
    Recording& r;
    int w, h, dx, dy;
    QImage image;
    std::unique_ptr<LxDC> dc;
};

// A tape page 10 inches long cut once at 3000 into two segments, on the 180 x 360 dpi tape
// printer, with one merged and numbered object.
class PrintLoopTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page = doc->Page();
        UsePrinter(page, kTapePrinter);
        page->sheet.autoLength = 0;
        page->sheet.height = 7200;
        page->cutline.freeCuts = {3000};
        obj = new ReportingObj(RECT(100, 100, 600, 400), true, true);
        page->objects.AddTail(obj);
        doc->SetMergeLink(&link);
        doc->AddView(&view);
        doc->SetTitle(QStringLiteral("A forty character document title, exact"));
        previousHook = CLxViewPrint::SetDialogHook([](CLxDoc*, CPrintInfo*) { return TRUE; });
        saved = CLayoutSheet::GetSettings();
    }
    void TearDown() override
    {
        CLayoutSheet::GetSettings() = saved;
        CLxViewPrint::SetDialogHook(previousHook);
        doc->RemoveView(&view);
        doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
        PageTest::TearDown();
    }

    // Runs the loop with the job on a target of the page's size at the printer's resolution.
    void Print(_PRINT_JOB& job)
    {
        RECT paper;
        page->sheet.GetPaperRect(paper);
        rec.onEndPage = [this, &job] {
            const CLxPrintingDialog* progress = CLxPrintingDialog::Current();
            return PageRecord{job.pageFlags, job.segmentRect, progress ? progress->GetProgress() : -1, obj->record,
                              obj->number};
        };
        CPrintInfo info;
        info.job = &job;
        const SIZE dpi = PageDpi();
        info.dialog.target =
            std::make_unique<RecordingTarget>(rec, MulDiv(paper.right - paper.left, dpi.cx, 720),
                                              MulDiv(paper.bottom - paper.top, dpi.cy, 720), dpi.cx, dpi.cy);
        printer.PrintLayout(&view, &info);
    }
    // The page's own resolutions: the turned tape page runs the feed, at the printer's finer
    // resolution, along its x.
    SIZE PageDpi() const
    {
        const CLXPrinter* tape = page->sheet.printer;
        return LxPdfPrintTarget::PageResolution(tape->m_devMode, tape->m_resolution);
    }
    _PRINT_JOB Job(int choice, int numbering, int copies)
    {
        _PRINT_JOB job;
        job.InitFromDocument(doc.get());
        job.rangeChoice = choice;
        job.numberingSteps = numbering;
        job.copies = copies;
        job.firstPage = 0;
        job.lastPage = 1;
        job.directOutput = 1;
        return job;
    }

    CLayoutPage* page = nullptr;
    ReportingObj* obj = nullptr;  // owned by the page
    MemoryLink link;
    CLxView view;
    CLxViewPrint printer;
    CLxViewPrint::DialogHook previousHook;
    CLayoutSheet::Settings saved;
    Recording rec;
};

TEST_F(PrintLoopTest, RecordsNumberingCopiesAndSegments)
{
    _PRINT_JOB job = Job(0, 2, 2);
    Print(job);
    ASSERT_EQ(rec.pages.size(), 24u);
    EXPECT_TRUE(rec.ended);
    EXPECT_FALSE(rec.aborted);
    EXPECT_EQ(rec.title, QStringLiteral("A forty character document title, exact").left(31));
    EXPECT_EQ(rec.title.size(), 31);
    const RECT first = page->cutline.GetSegmentPaperRect(0), second = page->cutline.GetSegmentPaperRect(1);
    EXPECT_NE(first, second);
    for (int k = 0; k < 24; ++k) {
        const PageRecord& p = rec.pages[size_t(k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.progress, (k + 1) * 100 / 24);
        EXPECT_EQ(p.flags, 0x80000000u | (k % 2 == 0 ? 1u : 2u));
        EXPECT_EQ(p.segment, k % 2 == 0 ? first : second);
        EXPECT_EQ(p.record, k / 8 + 1);  // 8 pages per record
        EXPECT_EQ(p.number, k / 4);      // numbering goes on across records
    }
    EXPECT_EQ(obj->number, 2);  // N steps on without reset
    EXPECT_EQ(link.ends, 1);
    ASSERT_EQ(link.ranges.size(), 1u);
    EXPECT_EQ(link.ranges[0].mode, 3);
    // Two segments: the first and last page positions reach the printer with the segment's
    // length in dots.
    ASSERT_GE(rec.resets.size(), 2u);
    EXPECT_EQ(rec.resets[0].second, 1);
    EXPECT_EQ(rec.resets[1].second, 3);
}

TEST_F(PrintLoopTest, NumberingResetAndRestart)
{
    struct Case {
        int restart, reset;
        std::vector<int> numbers;  // per record's first page
        int after;
    } cases[] = {{0, 1, {0, 2, 4}, 0}, {1, 0, {0, 0, 0}, 2}, {1, 1, {0, 0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restart * 10 + c.reset);
        obj->number = 0;
        rec = Recording();
        _PRINT_JOB job = Job(0, 2, 1);
        job.restartNumbering = c.restart;
        job.resetNumbering = c.reset;
        Print(job);
        ASSERT_EQ(rec.pages.size(), 12u);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(rec.pages[size_t(r * 4)].number, c.numbers[size_t(r)]);
        EXPECT_EQ(obj->number, c.after);
    }
}

TEST_F(PrintLoopTest, EmptyRangePrintsNothingAndEndsNormally)
{
    _PRINT_JOB job = Job(2, 2, 1);  // marked rows, none marked
    Print(job);
    EXPECT_TRUE(rec.pages.empty());
    EXPECT_TRUE(rec.ended);
    EXPECT_FALSE(rec.aborted);
    EXPECT_EQ(obj->number, 2);
    EXPECT_EQ(link.ends, 1);
}

TEST_F(PrintLoopTest, RangeThatCannotBeginAbortsTheJob)
{
    link.refuseBegin = true;
    _PRINT_JOB job = Job(0, 0, 1);
    Print(job);
    EXPECT_TRUE(rec.pages.empty());
    EXPECT_TRUE(rec.aborted);
    EXPECT_FALSE(rec.ended);
    EXPECT_EQ(link.ends, 1);
}

TEST_F(PrintLoopTest, RefusalsPrintNothing)
{
    // A start that fails says so with its reason; one the user cancelled says nothing.
    const struct {
        bool cancelled;
        const char* reason;
        std::vector<QString> shown;
    } starts[] = {{false, "", {QStringLiteral("Could not start print job.")}},
                  {false,
                   "The print service does not answer.",
                   {QStringLiteral("Could not start print job.\nThe print service does not answer.")}},
                  {true, "", {}}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.reason);
        MessageRecorder messages;
        rec = Recording();
        rec.startOk = false;
        rec.startCancelled = start.cancelled;
        rec.startFailure = QString::fromUtf8(start.reason);
        _PRINT_JOB job = Job(0, 0, 1);
        Print(job);
        EXPECT_TRUE(rec.pages.empty());
        std::vector<QString> shown;
        for (const LxMessage& m : messages.messages) {
            EXPECT_EQ(m.id, 61702u);
            shown.push_back(m.text);
        }
        EXPECT_EQ(shown, start.shown);
    }
    {
        MessageRecorder messages;
        rec = Recording();
        printers.back()->m_modelInfo.modelFlags |= 0x8000;
        _PRINT_JOB job = Job(0, 0, 1);
        Print(job);
        EXPECT_TRUE(rec.pages.empty());
        EXPECT_TRUE(rec.title.isEmpty());
        EXPECT_EQ(messages.ids(), std::vector<UINT>{1319});
        printers.back()->m_modelInfo.modelFlags &= ~DWORD(0x8000);
    }
    {
        // A queue that refuses the job once its document is sent: the same message, and the
        // layout keeps the time it was last printed.
        MessageRecorder messages;
        rec = Recording();
        rec.endOk = false;
        doc->m_pSummaryInfo = std::make_unique<CSummaryInfo>();
        doc->m_pSummaryInfo->SetLastPrinted(1234);
        _PRINT_JOB job = Job(0, 0, 1);
        Print(job);
        EXPECT_FALSE(rec.pages.empty());
        EXPECT_TRUE(rec.ended);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{61702});
        EXPECT_EQ(doc->m_pSummaryInfo->GetLastPrintedTime(), 1234u);
    }
}

TEST_F(PrintLoopTest, UnequalResolutionLeavesDirectOutputToTheProfile)
{
    printers.back()->m_devMode.dmPrintQuality = 180;
    printers.back()->m_devMode.dmYResolution = 360;
    _PRINT_JOB job = Job(0, 0, 1);
    job.directOutput = 1;
    Print(job);
    EXPECT_EQ(job.directOutput, -1);
}

TEST_F(PrintLoopTest, CancelInABandEndsTheJobAfterIt)
{
    CLayoutSheet::GetSettings().directPrint = 0;
    CLayoutSheet::GetSettings().xBand = 100;
    CLayoutSheet::GetSettings().yBand = 37;
    obj->onDraw = [] { CLxPrintingDialog::Current()->OnCancel(); };
    _PRINT_JOB job = Job(0, 0, 2);
    job.directOutput = 0;
    Print(job);
    EXPECT_EQ(obj->draws, 1);
    EXPECT_EQ(rec.pages.size(), 1u);
    EXPECT_TRUE(rec.aborted);
}

// Bands of 100 x 37 pixels meet without seams: the banded page equals the page drawn directly.
TEST_F(PrintLoopTest, BandsAgreeWithDirectDrawing)
{
    obj->m_rect = RECT(130, 70, 2900, 610);
    page->objects.AddTail(new ReportingObj(RECT(3100, 50, 3900, 500), false, false));
    CLayoutSheet::GetSettings().xBand = 100;
    CLayoutSheet::GetSettings().yBand = 37;
    _PRINT_JOB direct = Job(1, 0, 1);
    direct.directOutput = 1;
    Print(direct);
    Recording first = rec;
    rec = Recording();
    _PRINT_JOB banded = Job(1, 0, 1);
    banded.directOutput = 0;
    Print(banded);
    ASSERT_EQ(first.images.size(), 2u);
    ASSERT_EQ(rec.images.size(), 2u);
    EXPECT_GT(obj->draws, 20);  // drawn once per band it meets
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first.images[i], rec.images[i]) << i;
        QImage white(first.images[i].size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_NE(first.images[i], white) << i;
    }
}

// A page whose drawing passes its bound is never printed in part, drawn directly or in bands:
// no page of the job is ended, the job is aborted, no later band or copy is drawn, and the
// user is told why.
TEST_F(PrintLoopTest, APageThatPassesItsDrawingBoundAbortsTheJob)
{
    obj->m_rect = RECT(130, 70, 2900, 610);
    CLayoutSheet::GetSettings().xBand = 100;
    CLayoutSheet::GetSettings().yBand = 37;
    for (const int direct : {1, 0}) {
        SCOPED_TRACE(direct);
        // The tape printer's unequal resolutions leave the choice to the profile.
        CLayoutSheet::GetSettings().directPrint = direct;
        rec = Recording();
        obj->draws = 0;
        _PRINT_JOB whole = Job(0, 0, 2);
        whole.directOutput = direct;
        Print(whole);
        // Each record's copy prints the object on its first label.
        ASSERT_EQ(rec.works.size(), 12u);
        const int pageDraws = obj->draws / 6;
        const qint64 work = rec.works[0];

        rec = Recording();
        obj->draws = 0;
        MessageRecorder messages;
        const PageWorkBound bound(work / 8);
        _PRINT_JOB job = Job(0, 0, 2);
        job.directOutput = direct;
        Print(job);
        EXPECT_TRUE(rec.pages.empty());
        EXPECT_TRUE(rec.aborted);
        EXPECT_FALSE(rec.ended);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{UINT(CnStr::DrawingStopped)});
        if (direct)
            EXPECT_EQ(obj->draws, 1);
        else
            EXPECT_LT(obj->draws, pageDraws);
    }
}

TEST(PrintLoopRules, FeedLengthAndJobName)
{
    // 720 units at 360 dpi stretched by 20 per mille: 367 dots, less twice the extra offset.
    EXPECT_EQ(CLxViewPrint::FeedLengthDots(720, 360, 20, 0), 367);
    EXPECT_EQ(CLxViewPrint::FeedLengthDots(720, 360, 20, 3), 361);
    EXPECT_EQ(CLxViewPrint::FeedLengthDots(1, 360, 0, 5), 1);
    EXPECT_EQ(CLxViewPrint::JobName(QString(40, QLatin1Char('x'))).size(), 31);
}

using PrintJobTest = PrintLoopTest;

TEST_F(PrintJobTest, RangeChoiceFromTheDocument)
{
    _PRINT_JOB job;
    job.InitFromDocument(nullptr);
    EXPECT_EQ(job.directOutput, -1);
    EXPECT_EQ(job.copies, 1);

    // Without records no link is asked about marks: choice 0, each label once.
    doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.recordSource, nullptr);
    EXPECT_EQ(job.rangeChoice, 0);
    link.count = 0;
    doc->SetMergeLink(&link);
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.recordSource, nullptr);
    EXPECT_EQ(job.rangeChoice, 0);
    EXPECT_TRUE(link.ranges.empty());

    link.count = 9;
    link.marked = {0, 2, 4, 6, 8};
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.recordSource, &link);
    EXPECT_EQ(job.recordCount, 9);
    EXPECT_EQ(job.firstRecord, 1);
    EXPECT_EQ(job.markedCount, 5);
    EXPECT_EQ(job.rangeChoice, 2);
    link.marked.clear();
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.rangeChoice, 1);

    link.marked = {1};
    page->sheet.media = 10;
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.rangeChoice, 1);
    EXPECT_EQ(job.markedCount, 0);
}

TEST_F(PrintJobTest, StepRangeAndCounts)
{
    link.count = 9;
    obj->m_nRecordOffset = 0;
    auto* second = new ReportingObj(RECT(700, 100, 800, 200), true, false);
    second->m_nRecordOffset = 2;
    page->objects.AddTail(second);
    _PRINT_JOB job;
    job.InitFromDocument(doc.get());
    EXPECT_EQ(job.recordStep, 3);
    job.rangeChoice = 3;
    job.rangeFrom = 1;
    job.rangeTo = 9;
    const _PRINT_RECORD_RANGE r = job.GetRecordRange();
    EXPECT_EQ((std::vector<int>{r.mode, r.first, r.last, r.step}), (std::vector<int>{1, 0, 8, 3}));
    int records, numbering, pages;
    job.firstPage = 2;
    job.lastPage = 0;
    job.numberingSteps = 0;
    page->cutline.freeCuts = {2000, 4000};
    EXPECT_TRUE(job.GetCounts(page, records, numbering, pages));
    EXPECT_EQ(link.Rows(r), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(records, 3);
    EXPECT_EQ(numbering, 1);
    EXPECT_EQ(pages, 3);
    job.lastPage = 7;  // beyond the sheet's three segments
    job.numberingSteps = 4;
    job.GetCounts(page, records, numbering, pages);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(numbering, 4);
    // Without numbering objects N is 1 whatever the job says; without merge fields no range.
    obj->m_numbered = false;
    obj->m_merged = false;
    second->m_merged = false;
    EXPECT_FALSE(job.GetCounts(page, records, numbering, pages));
    EXPECT_EQ(numbering, 1);
    EXPECT_EQ(records, 1);

    // The content drops the source without merge fields and prints every segment.
    job.InitFromContent(doc.get());
    EXPECT_EQ(job.recordSource, nullptr);
    EXPECT_EQ(job.firstPage, 0);
    EXPECT_EQ(job.lastPage, 2);
}

// Many bands on a short job: the bar moves with each band instead of standing at 0 until the
// page ends (a step of 100 / (pages x bands) in integers is 0 here).
TEST_F(PrintLoopTest, ProgressMovesWithEachBand)
{
    CLayoutSheet::GetSettings().xBand = 100;
    CLayoutSheet::GetSettings().yBand = 37;
    std::vector<int> seen;
    obj->onDraw = [&seen] { seen.push_back(CLxPrintingDialog::Current()->GetProgress()); };
    obj->m_rect = RECT(0, 0, 7200, 720);  // meets every band
    _PRINT_JOB job = Job(1, 0, 1);
    job.directOutput = 0;
    Print(job);
    ASSERT_EQ(rec.pages.size(), 2u);
    ASSERT_GT(seen.size(), 200u);  // more bands than the bar has steps
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const size_t half = seen.size() / 2;
    // Bands the object does not meet draw nothing, so the last values lag a little.
    EXPECT_GT(seen[half - 1], 30);
    EXPECT_LE(seen[half - 1], 50);
    EXPECT_GT(seen.back(), 75);
    EXPECT_EQ(rec.pages.back().progress, 100);
}

// The progress window is a modeless window of its own while the job runs: the document,
// printer, port and counter lines, and a bar that ends at 100; the main window is disabled
// meanwhile. Printing stores the time.
TEST_F(PrintLoopTest, ProgressWindowAndLastPrintedTime)
{
    doc->m_pSummaryInfo = std::make_unique<CSummaryInfo>();
    CWinApp app(QStringLiteral("Lumarix Address Book"));
    QWidget mainWindow;
    CWnd mainWnd(&mainWindow);
    app.m_pMainWnd = &mainWnd;
    struct Seen {
        bool visible, modal, mainEnabled;
        QString title, copies, port, caption;
    };
    std::vector<Seen> seen;
    rec.onStartPage = [&] {
        CLxPrintingDialog* d = CLxPrintingDialog::Current();
        seen.push_back({d->isVisible(), d->isModal(), mainWindow.isEnabled(), d->GetItemText(LxPrintingItem::Title),
                        d->GetItemText(LxPrintingItem::Copies), d->GetItemText(LxPrintingItem::Port),
                        d->windowTitle()});
    };
    _PRINT_JOB job = Job(1, 0, 2);
    Print(job);
    app.m_pMainWnd = nullptr;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].visible);
    EXPECT_FALSE(seen[0].modal);
    EXPECT_FALSE(seen[0].mainEnabled);  // the rest of the program waits
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(seen[0].title, QStringLiteral("A forty character document title, exact").left(31));
    EXPECT_EQ(seen[0].copies, QStringLiteral("Copies        :      1  /  2      "));
    EXPECT_EQ(seen[2].copies, QStringLiteral("Copies        :      2  /  2      "));
    EXPECT_EQ(seen[0].port, QStringLiteral("on ") + printers.back()->m_strPortName);
    EXPECT_EQ(seen[0].caption, QStringLiteral("Lumarix Address Book"));
    EXPECT_EQ(CLxPrintingDialog::Current(), nullptr);
    EXPECT_NE(doc->m_pSummaryInfo->GetLastPrintedTime(), 0u);
}

// A job told to go without its window prints the same pages with no window on screen, and an
// abort left over from an earlier job does not end it.
TEST_F(PrintLoopTest, JobWithoutProgressWindow)
{
    _PRINT_JOB shown = Job(0, 2, 1);
    Print(shown);
    const std::vector<PageRecord> windowed = rec.pages;
    ASSERT_EQ(windowed.size(), 12u);

    rec = Recording();
    obj->number = 0;
    const bool previous = CLxViewPrint::SetProgressWindow(false);
    CLxPrintingDialog::SetUserAbort(true);
    bool windowOnScreen = false;
    rec.onStartPage = [&windowOnScreen] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        windowOnScreen = windowOnScreen || CLxPrintingDialog::Current() ||
                         std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
    };
    _PRINT_JOB hidden = Job(0, 2, 1);
    Print(hidden);
    CLxViewPrint::SetProgressWindow(previous);
    EXPECT_FALSE(windowOnScreen);
    EXPECT_TRUE(rec.ended);
    EXPECT_FALSE(rec.aborted);
    ASSERT_EQ(rec.pages.size(), windowed.size());
    for (size_t k = 0; k < windowed.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rec.pages[k].flags, windowed[k].flags);
        EXPECT_EQ(rec.pages[k].segment, windowed[k].segment);
        EXPECT_EQ(rec.pages[k].record, windowed[k].record);
        EXPECT_EQ(rec.pages[k].number, windowed[k].number);
        EXPECT_EQ(rec.pages[k].progress, -1);
    }
}

// A stamp's test print is drawn directly, whatever the output choice says.
TEST_F(PrintLoopTest, TestPrintDrawsDirectly)
{
    CLayoutSheet::GetSettings().xBand = 100;
    CLayoutSheet::GetSettings().yBand = 37;
    _PRINT_JOB job = Job(1, 0, 1);
    job.directOutput = 0;
    job.testPrint = 1;
    Print(job);
    ASSERT_EQ(rec.pages.size(), 2u);
    EXPECT_EQ(obj->draws, 2);  // once per page, not once per band
}

// Preview: the monochrome switch follows the sheet, the mapping is the printer's and the page
// is drawn directly; the picture equals the printed page, and no print time is stored.
TEST_F(PrintLoopTest, PreviewDrawsThePageDirectly)
{
    doc->m_pSummaryInfo = std::make_unique<CSummaryInfo>();
    _PRINT_JOB job = Job(1, 0, 1);
    Print(job);
    ASSERT_EQ(rec.images.size(), 2u);
    const QImage printed = rec.images[0];
    doc->m_pSummaryInfo = std::make_unique<CSummaryInfo>();

    for (BOOL mono : {TRUE, FALSE}) {
        SCOPED_TRACE(mono);
        page->sheet.monochromeDisplay = mono;
        Recording preview;
        CPrintInfo info;
        info.preview = TRUE;
        info.job = &job;
        const SIZE dpi = PageDpi();
        info.dialog.target =
            std::make_unique<RecordingTarget>(preview, printed.width(), printed.height(), dpi.cx, dpi.cy);
        ASSERT_TRUE(printer.OnPreparePrinting(&view, &info));
        EXPECT_EQ(GetPrintPreviewBand(), mono);
        job.pageFlags = LxPageFlag::Segmented | LxPageFlag::First;
        job.segmentRect = page->cutline.GetSegmentPaperRect(0);
        QImage image(printed.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            LxDC dc = LxDC::ForImage(image, dpi.cx, dpi.cy);
            dc.SetPreview(true);
            printer.PreparePrinterDC(&view, &dc, &info);
            printer.OnPrint(&view, &dc, &info);
        }
        EXPECT_EQ(image, printed);
        EXPECT_EQ(preview.pages.size(), 0u);
    }
    SetPrintPreviewBand(FALSE);
    EXPECT_EQ(doc->m_pSummaryInfo->GetLastPrintedTime(), 0u);
}

// Pages of unequal length reach a PDF file each at its own length: the printer is told a
// page's length before the page starts, which is when the file sizes it.
TEST_F(PrintLoopTest, EachPageOfAPdfTakesItsOwnLength)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("segments.pdf"));
    CLXPrinter* tape = printers.back().get();
    page->cutline.Rebuild();
    const RECT first = page->cutline.GetSegmentPaperRect(0), second = page->cutline.GetSegmentPaperRect(1);
    ASSERT_NE(first.right - first.left, second.right - second.left);
    _PRINT_JOB job = Job(1, 0, 1);
    CPrintInfo info;
    info.job = &job;
    info.dialog.target = std::make_unique<LxPdfPrintTarget>(pdf, tape->m_driver, tape->m_devMode, tape->m_resolution);
    printer.PrintLayout(&view, &info);
    const ToolRun r = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                          QStringLiteral("-l"), QStringLiteral("9"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::vector<double> lengths;  // inches along the tape
    static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"));
    for (auto it = line.globalMatch(r.out); it.hasNext();) {
        const auto m = it.next();
        lengths.push_back(std::max(m.captured(1).toDouble(), m.captured(2).toDouble()) / 72);
    }
    ASSERT_EQ(lengths.size(), 2u);
    // Whole dots at 180 dpi along the tape.
    EXPECT_NEAR(lengths[0], (first.right - first.left) / 720.0, 1.0 / 180);
    EXPECT_NEAR(lengths[1], (second.right - second.left) / 720.0, 1.0 / 180);
}

// A print into a file the user has keeps that file as it was unless the print ends well: a
// job refused when its records begin, a page stopped at its drawing bound, a cancel, and a
// job without pages. One that ends well replaces it; a device is written as it is.
TEST_F(PrintLoopTest, AnExistingFileIsReplacedOnlyByAPrintThatEndsWell)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("keep.pdf"));
    const QByteArray kept = "the user's own file";
    CLXPrinter* tape = printers.back().get();
    std::vector<UINT> shown;
    const auto print = [&](const QString& path, int choice) {
        MessageRecorder messages;
        _PRINT_JOB job = Job(choice, 0, 2);
        CPrintInfo info;
        info.job = &job;
        info.dialog.target =
            std::make_unique<LxPdfPrintTarget>(path, tape->m_driver, tape->m_devMode, tape->m_resolution);
        printer.PrintLayout(&view, &info);
        shown = messages.ids();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray("(no file)");
    };
    std::optional<PageWorkBound> bound;
    const struct {
        const char* what;
        std::function<void()> arrange;
        int choice;  // of the records: 0 all, 2 the marked ones (none)
    } failures[] = {
        {"refused", [this] { link.refuseBegin = true; }, 0},
        {"stopped", [&bound] { bound.emplace(1); }, 0},
        {"cancelled", [this] { obj->onDraw = [] { CLxPrintingDialog::Current()->OnCancel(); }; }, 0},
        {"no pages", [] {}, 2},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        {
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kept);
        }
        f.arrange();
        EXPECT_EQ(print(pdf, f.choice), kept);
        link.refuseBegin = false;
        obj->onDraw = nullptr;
        bound.reset();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pdf"});
    }
    EXPECT_TRUE(print(pdf, 0).startsWith("%PDF-"));
    EXPECT_EQ(shown, std::vector<UINT>());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pdf"});
    print(QStringLiteral("/dev/null"), 0);
    EXPECT_EQ(shown, std::vector<UINT>());
}

// A file that cannot be written is named with the reason when the print starts, not found
// out at the first page and left without a word.
TEST_F(PrintLoopTest, APdfThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("missing/labels.pdf"));
    CLXPrinter* tape = printers.back().get();
    MessageRecorder messages;
    _PRINT_JOB job = Job(1, 0, 1);
    CPrintInfo info;
    info.job = &job;
    info.dialog.target = std::make_unique<LxPdfPrintTarget>(pdf, tape->m_driver, tape->m_devMode, tape->m_resolution);
    printer.PrintLayout(&view, &info);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].id, 61702u);
    EXPECT_EQ(
        messages.messages[0].text,
        QStringLiteral("Could not start print job.\n%1: No such file or directory").arg(QDir::toNativeSeparators(pdf)));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

}  // namespace
