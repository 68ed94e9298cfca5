#include "DriverFixture.h"
#include "common/SlowScheduler.h"
#include "common/ToolRun.h"
#include "common/VirtualPrinter.h"
#include "platform/LxWorkProbe.h"
#include "printer/LXPrinter.h"
#include "printer/LxIppPrinter.h"
#include "printer/MediaMon.h"
#include "printer/MediaMonitor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A label printer of the rich model bound by "Uri" to a virtual printer with the media given.
struct BoundPrinter {
    bool Start(const DriverFixture& fixture, const QByteArray& name, const QString& file, const QByteArray& media)
    {
        if (!virtualPrinter.Start(QString::fromLatin1(name).remove(QLatin1Char(' ')),
                                  VirtualPrinter::LabelConf(media, "\"application/pdf\"")))
            return false;
        return fixture.WriteRich("Uri=" + virtualPrinter.Uri().toLatin1() + "\n", name, file) &&
               printer.Open(QString::fromLatin1(name));
    }
    VirtualPrinter virtualPrinter;
    CLXPrinter printer;
};

}  // namespace

TEST(MediaMonitorTest, LoadedMediaGivesItsTape)
{
    SKIP_WITHOUT_PRINTER();
    const struct {
        const char* what;
        QByteArray media;
        DWORD code;
        WORD tape;
        const char* tool;
    } cases[] = {
        {"62 x 29 labels", VirtualPrinter::DieCut62x29(), 0x003E001D, 274, "0x003E001D \u2192 274\n"},
        {"62 mm roll", VirtualPrinter::Continuous62(), 0x003E0000, 259, "0x003E0000 \u2192 259\n"},
        {"nothing reported", QByteArray(), 0, 0, "0x00000000 \u2192 0\n"},
        // A malformed answer reads as no media.
        {"width 0", "{ MEMBER collection media-size { MEMBER integer x-dimension 0 MEMBER integer y-dimension 2900 } }",
         0, 0, "0x00000000 \u2192 0\n"},
        // Under half a millimetre a side would read as 0 mm, a length of 0 as continuous tape.
        {"width 0.3 mm",
         "{ MEMBER collection media-size { MEMBER integer x-dimension 30 MEMBER integer y-dimension 2900 } }", 0, 0,
         "0x00000000 \u2192 0\n"},
        {"length 0.49 mm",
         "{ MEMBER collection media-size { MEMBER integer x-dimension 6200 MEMBER integer y-dimension 49 } }", 0, 0,
         "0x00000000 \u2192 0\n"},
        {"length as text",
         "{ MEMBER collection media-size { MEMBER integer x-dimension 6200 MEMBER keyword y-dimension \"long\" } }", 0,
         0, "0x00000000 \u2192 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriverFixture fixture;
        BoundPrinter p;
        ASSERT_TRUE(p.Start(fixture, "Quenral LX-900", QStringLiteral("lx900.ini"), c.media))
            << p.virtualPrinter.Error().toStdString();
        CMediaMonitor monitor;
        EXPECT_EQ(monitor.QueryMedia(&p.printer, TRUE), c.code);
        const LxDetectedMedia last = CMediaMonitor::GetLastDetected();
        EXPECT_EQ(last.mediaCode, c.code);
        if (c.code != 0) {
            EXPECT_EQ(p.printer.FindTapeId(int(c.code >> 16), int(c.code & 0xFFFF), monitor.GetMediaKind()), c.tape);
            // Black marker on white media, as the colour table has them.
            EXPECT_EQ(last.inkColor, RGB(0, 0, 0));
            EXPECT_EQ(last.paperColor, RGB(255, 255, 255));
            EXPECT_EQ(last.colorKinds, 0u);
        } else {
            EXPECT_EQ(last, LxDetectedMedia());
        }
        const ToolRun run = RunTool(QCoreApplication::applicationDirPath() + QStringLiteral("/lxprinter"),
                                    {QStringLiteral("--models"), fixture.Path(QString()), QStringLiteral("detect"),
                                     QStringLiteral("Quenral LX-900")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromUtf8(c.tool));
    }
}

TEST(MediaMonitorTest, AttachKeepsOrEndsTheConnection)
{
    SKIP_WITHOUT_PRINTER();
    DriverFixture fixture;
    BoundPrinter a;
    ASSERT_TRUE(a.Start(fixture, "Quenral LX-900", QStringLiteral("a.ini"), VirtualPrinter::DieCut62x29()))
        << a.virtualPrinter.Error().toStdString();
    // A printer with nothing to ask (bound to no printer) and one reached other than by IPP.
    ASSERT_TRUE(fixture.WriteRich(QByteArray(), "Quenral LX-901", QStringLiteral("b.ini")));
    ASSERT_TRUE(fixture.WriteRich("Uri=socket://127.0.0.1:9\n", "Quenral LX-902", QStringLiteral("c.ini")));
    CLXPrinter unbound, socket;
    ASSERT_TRUE(unbound.Open(QStringLiteral("Quenral LX-901")));
    ASSERT_TRUE(socket.Open(QStringLiteral("Quenral LX-902")));

    EXPECT_TRUE(IsPrinterPortUsable(QStringLiteral("Quenral LX-900")));
    EXPECT_FALSE(IsPrinterPortUsable(QStringLiteral("Quenral LX-901")));
    EXPECT_FALSE(IsPrinterPortUsable(QStringLiteral("Quenral LX-902")));

    CMediaMonitor monitor;
    EXPECT_EQ(monitor.QueryMedia(&a.printer, TRUE), 0x003E001Du);
    EXPECT_FALSE(monitor.AnswerUnread());
    EXPECT_EQ(monitor.QueryMedia(&a.printer, TRUE), 0x003E001Du);
    // The detection worker asks with copies of the printer that it frees: the same queue keeps
    // its connection, and each answer reads the copy asking.
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<CLXPrinter> copy = a.printer.Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(monitor.QueryMedia(copy.get(), TRUE), 0x003E001Du);
        EXPECT_EQ(monitor.GetConnection()->m_pPrinter, copy.get());
    }
    ASSERT_NE(monitor.GetConnection(), nullptr);
    EXPECT_EQ(monitor.GetConnection()->GetConnectCount(), 1u);

    // Another printer ends the connection first: with nothing to reach, the query answers 0
    // and clears what was found before.
    EXPECT_EQ(monitor.QueryMedia(&unbound, TRUE), 0u);
    EXPECT_FALSE(monitor.IsConnected());
    EXPECT_EQ(CMediaMonitor::GetLastDetected(), LxDetectedMedia());
    EXPECT_EQ(monitor.GetMediaKind(), 0);
    // Nobody was asked: no answer went unread.
    EXPECT_FALSE(monitor.AnswerUnread());
    EXPECT_FALSE(monitor.Attach(&socket, TRUE));
    EXPECT_EQ(monitor.QueryMedia(&socket, FALSE), 0u);

    EXPECT_EQ(monitor.QueryMedia(&a.printer, TRUE), 0x003E001Du);
    EXPECT_EQ(monitor.GetConnection()->GetConnectCount(), 2u);
    // A printer that stops answering leaves the connection but reads nothing.
    a.virtualPrinter.Stop();
    EXPECT_EQ(monitor.QueryMedia(&a.printer, TRUE), 0u);
    EXPECT_EQ(CMediaMonitor::GetLastDetected(), LxDetectedMedia());
    EXPECT_TRUE(monitor.AnswerUnread());
}

// A printer whose answer runs past its bound (15 MB of media names) is read no further than the
// bound, and the query says that the printer's answer went unread.
TEST(MediaMonitorTest, AnAnswerPastItsBoundGoesUnread)
{
    DriverFixture fixture;
    SlowScheduler huge(SlowScheduler::Kind::Huge);
    ASSERT_TRUE(huge.Ok());
    ASSERT_TRUE(fixture.WriteRich("Uri=ipp://" + huge.Server() + "/ipp/print\n"));
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(QStringLiteral("Quenral LX-900")));
    LxWorkProbe::Find("LxRequestDeadline.AnswerBytes").Reset();
    CMediaMonitor monitor;
    EXPECT_EQ(monitor.QueryMedia(&printer, TRUE), 0u);
    EXPECT_TRUE(monitor.AnswerUnread());
    EXPECT_EQ(huge.Requests("0x000b"), 1);
    const int64_t read = LxWorkProbe::Read("LxRequestDeadline.AnswerBytes");
    EXPECT_LE(read, int64_t(LxIppPrinter::kMaxAnswerBytes));
    EXPECT_GE(read, int64_t(LxIppPrinter::kMaxAnswerBytes) - 32768);
}

// The worker asks while the user-interface thread reads: every copy is one whole answer.
TEST(MediaMonitorTest, ReadsNeverSeeHalfAnAnswer)
{
    SKIP_WITHOUT_PRINTER();
    DriverFixture fixture;
    BoundPrinter labels, roll;
    ASSERT_TRUE(labels.Start(fixture, "Quenral LX-900", QStringLiteral("a.ini"), VirtualPrinter::DieCut62x29()))
        << labels.virtualPrinter.Error().toStdString();
    ASSERT_TRUE(roll.Start(fixture, "Quenral LX-910", QStringLiteral("b.ini"), VirtualPrinter::Continuous62()))
        << roll.virtualPrinter.Error().toStdString();
    CMediaMonitor monitor;
    const LxDetectedMedia a{0x003E001D, RGB(0, 0, 0), RGB(255, 255, 255), 0};
    const LxDetectedMedia b{0x003E0000, RGB(0, 0, 0), RGB(255, 255, 255), 0};
    // The last detected media is the process's: an earlier test's ask may have left other
    // media there. The first answer is one of the two, and the worker's first ask keeps its
    // connection.
    ASSERT_EQ(monitor.QueryMedia(&labels.printer, TRUE), a.mediaCode);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            if (monitor.QueryMedia(i % 2 ? &roll.printer : &labels.printer, TRUE) != (i % 2 ? b : a).mediaCode)
                ++wrong;
        }
        done = true;
    });
    int reads = 0;
    while (!done) {
        const LxDetectedMedia seen = CMediaMonitor::GetLastDetected();
        if (!(seen == a || seen == b || seen == LxDetectedMedia()))
            ++wrong;
        ++reads;
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(monitor.GetConnection()->GetConnectCount(), 20u);
}
