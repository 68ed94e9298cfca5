// A scheduler or printer that answers a byte now and then holds no request past its deadline,
// whoever asks: the scheduler's own questions, the IPP printer's, the job follower's and the
// print tool's. And the away scheduler's prober backs off while the scheduler keeps going away
// soon after it was found back.
#include "common/SlowScheduler.h"
#include "common/ToolRun.h"

#include "printer/LxCupsDestinations.h"
#include "printer/LxCupsScheduler.h"
#include "printer/LxIppPrinter.h"
#include "printer/LxJobFollower.h"
#include "printer/LxProbeBackoff.h"

#include "platform/LxWorkProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One byte of the answer every quarter second: each wait gets its byte well within the
// second libcups waits for one, so only the request's deadline ends it. The whole answer
// (142 bytes) would take 35 s.
constexpr int kByteMs = 250;
// A printer's deadline in these tests.
constexpr int kPrinterDeadlineMs = 1500;

QString PrinterUri(const SlowScheduler& s)
{
    return QStringLiteral("ipp://") + QString::fromLatin1(s.Server()) + QStringLiteral("/ipp/print");
}

// Waits at most `ms` for the asker to close its connection, so that what was sent on it is
// logged.
bool WaitForClose(const SlowScheduler& scheduler, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (scheduler.Closed() == 0 && clock.elapsed() < ms)
        QThread::msleep(20);
    return scheduler.Closed() > 0;
}

}  // namespace

TEST(RequestDeadline, ATricklingAnswerHoldsNoRequestPastItsDeadline)
{
    // `ask` returns true when it got an answer, as it must not.
    const struct {
        const char* what;
        int deadlineMs;
        std::function<bool(const SlowScheduler&)> ask;
    } cases[] = {
        {"the scheduler's queue list", LxCupsScheduler::kRequestMs,
         [](const SlowScheduler&) { return !LxCupsDestinations::List().isEmpty() || LxCupsScheduler::Answered(); }},
        // libcups' own request, on the scheduler's connection.
        {"the scheduler's default queue", LxCupsScheduler::kRequestMs,
         [](const SlowScheduler&) { return LxCupsDestinations::Default().has_value() || LxCupsScheduler::Answered(); }},
        {"an IPP printer's attributes", kPrinterDeadlineMs,
         [](const SlowScheduler& s) {
             LxIppPrinter printer(PrinterUri(s), kPrinterDeadlineMs);
             return printer.Query({QStringLiteral("media-col-ready")});
         }},
        {"a job's state", LxJobFollower::kTimeoutMs,
         [](const SlowScheduler& s) {
             const LxPrintTarget::SentJob job{
                 QString(), QStringLiteral("ipp://") + QString::fromLatin1(s.Server()) + QStringLiteral("/ipp/print"),
                 QByteArray(), 0, 7};
             return LxJobFollower::Ask(job).state != 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowScheduler trickling(SlowScheduler::Kind::Trickle, kByteMs);
        ASSERT_TRUE(trickling.Ok());
        const SchedulerAt at(trickling.Server());
        EXPECT_FALSE(c.ask(trickling));
        EXPECT_GE(trickling.Requests(), 1);
        // The deadline shut the connection: what came of the answer is what its time allows,
        // a byte at its start and one per kByteMs, with one more for a late wake-up.
        ASSERT_TRUE(WaitForClose(trickling, 5000));
        EXPECT_LE(trickling.MostSent(), c.deadlineMs / kByteMs + 2);
        EXPECT_GE(trickling.MostSent(), 1);
    }
}

// Printers and proxies close a kept connection after it was idle a while, without a word: the
// next request goes on a connection made anew, which its deadline watches too.
TEST(RequestDeadline, APeerThatClosesIdleConnectionsHoldsNoRequestPastItsDeadline)
{
    SlowScheduler closing(SlowScheduler::Kind::CloseIdle, kByteMs);
    ASSERT_TRUE(closing.Ok());
    LxIppPrinter printer(PrinterUri(closing), kPrinterDeadlineMs);
    ASSERT_TRUE(printer.Query({QStringLiteral("printer-state")}));
    // Idle past the peer's patience: it has closed the connection.
    QThread::msleep(1000);
    EXPECT_FALSE(printer.Query({QStringLiteral("printer-state")}));
    EXPECT_EQ(closing.Requests("0x000b"), 2);
    // The second answer trickled on the new connection until its deadline shut it.
    QElapsedTimer clock;
    clock.start();
    while (closing.Closed() < 2 && clock.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_EQ(closing.Closed(), 2);
    EXPECT_LE(closing.LastSent(), kPrinterDeadlineMs / kByteMs + 2);
    EXPECT_GE(closing.LastSent(), 1);
}

// A printer's answer is read no further than its bound, however much the printer sends; the
// media check then says that it used the printer's description.
TEST(RequestDeadline, APrintersAnswerIsReadNoFurtherThanItsBound)
{
    SlowScheduler huge(SlowScheduler::Kind::Huge);
    ASSERT_TRUE(huge.Ok());
    LxWorkProbe::Find("LxRequestDeadline.AnswerBytes").Reset();
    LxIppPrinter printer(PrinterUri(huge), 20000);
    EXPECT_FALSE(printer.Query());
    const int64_t read = LxWorkProbe::Read("LxRequestDeadline.AnswerBytes");
    EXPECT_GT(read, 0);
    // The bound and, at most, one value past it.
    EXPECT_LE(read, int64_t(LxIppPrinter::kMaxAnswerBytes));
    EXPECT_GE(read, int64_t(LxIppPrinter::kMaxAnswerBytes) - 32768);
}

#ifdef LXPRINT_PATH
TEST(RequestDeadline, ATricklingSchedulerDoesNotHoldThePrintTool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString layout = QFileInfo(QStringLiteral(LXPRINT_PATH)).absolutePath() +
                           QStringLiteral("/LayoutStyle/Roll/Address 62mm x 29mm/Name and Address.lbx");
    ASSERT_TRUE(QFileInfo::exists(layout)) << layout.toStdString();
    QFile csv(dir.filePath(QStringLiteral("book.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("\"First Name\",\"Last Name\",\"City\"\r\n\"Ada\",\"Lovelace\",\"London\"\r\n");
    csv.close();

    SlowScheduler trickling(SlowScheduler::Kind::Trickle, kByteMs);
    ASSERT_TRUE(trickling.Ok());
    const SchedulerAt at(trickling.Server());
    const ToolRun run = RunTool(QStringLiteral(LXPRINT_PATH), {layout, QStringLiteral("--source"), csv.fileName(),
                                                               QStringLiteral("--printer"), QStringLiteral("LX620")});
    // The scheduler did not answer in time, which is said: not that the queue is missing.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("lxprint: The print service (CUPS) does not answer.\n"));
    ASSERT_TRUE(WaitForClose(trickling, 5000));
    EXPECT_LE(trickling.MostSent(), LxCupsScheduler::kRequestMs / kByteMs + 2);
}
#endif

TEST(ProbeBackoff, TheWaitGrowsWhileTheSchedulerGoesAwayAgainSoonAfterAProbe)
{
    using namespace std::chrono;
    const LxProbeBackoff::Clock::time_point start{};
    const auto at = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    // Each step: a probe's answer (or none) and going away some seconds later; the wait after.
    const struct {
        bool probeAnswered;
        int awayAfterSeconds;
        int waitMs;
    } steps[] = {
        {false, 0, 3000},  // away from answering on its own: the first wait
        {true, 1, 6000},   // found back, away again at once: twice as long
        {true, 2, 12000},  // and again
        {true, 1, 24000},  // and again
        {true, 1, 30000},  // at most half a minute
        {true, 1, 30000},  // and no more
        {true, 11, 3000},  // found back and answering a while: the first wait again
        {true, 9, 6000},   // found back, away within the while: twice as long
    };
    LxProbeBackoff backoff;
    EXPECT_EQ(backoff.Interval(), milliseconds(LxProbeBackoff::kFirstMs));
    int now = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(now);
        if (step.probeAnswered)
            backoff.Answered(at(now));
        now += step.awayAfterSeconds;
        backoff.WentAway(at(now));
        EXPECT_EQ(backoff.Interval(), milliseconds(step.waitMs));
        now += 60;
    }
}
