// A CUPS scheduler that is away holds nothing up and loses nothing: a start against a scheduler
// that takes connections and never answers, one that answers a byte every 0.8 s, one that
// answers only for its default printer, a stopped one and a frozen one shows its window within
// a few seconds and opens Printer Setup at once, the description stands in for the default
// printer without being written over it, and a scheduler that answers again has its queue
// picked up as the default printer. One that answers only for its default printer is not
// taken for back: the window does not ask it again.
#include "common/LatePrinter.h"
#include "ScenarioSupport.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/LxApp.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/SetterScope.h"
#include "common/SlowScheduler.h"
#include "common/VirtualPrinter.h"
#include "layout/LayoutSheet.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "printer/LXPrinter.h"
#include "printer/LxProbeBackoff.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The settings profile where the program keeps it once started.
LxProfile& ProgramProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.SetRegistryKey(LxResourceStrings::LoadString(CnStr::RegistryKey));
    profile.SetProfileName(LxResourceStrings::LoadString(CnStr::ProfileName));
    return profile;
}

QString DefaultPrinterSetting()
{
    return ProgramProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"));
}

}  // namespace

TEST(SilentScheduler, AStartWithoutAnAnsweringSchedulerHoldsNothingUpAndKeepsTheDefaultPrinter)
{
    SKIP_WITHOUT_PRINTER();
    // A queue of a name of its own: the printer list keeps what earlier starts of the process
    // opened, the README's queue among them.
    const QString queue = QStringLiteral("Away620");
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"),
                              VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")) &&
                printer.StartScheduler(queue))
        << printer.Error().toStdString();
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    LatePrinter silent;
    ASSERT_TRUE(silent.Ok());
    SlowScheduler trickling(SlowScheduler::Kind::Trickle);
    ASSERT_TRUE(trickling.Ok());
    SlowScheduler defaultOnly(SlowScheduler::Kind::DefaultOnly);
    ASSERT_TRUE(defaultOnly.Ok());
    // The away scheduler is asked again soon, not after the seconds a user's is.
    const SetterScope<int> probeWait(&LxProbeBackoff::SetFirstWaitMs, 300);

    enum class Scheduler { Silent, Trickling, DefaultOnly, Stopped, Frozen };
    const struct {
        const char* what;
        Scheduler scheduler;
    } cases[] = {{"stopped", Scheduler::Stopped},
                 {"takes connections and never answers", Scheduler::Silent},
                 {"answers a byte every 0.8 s", Scheduler::Trickling},
                 {"answers only for its default printer", Scheduler::DefaultOnly},
                 {"frozen, then answering again", Scheduler::Frozen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioHome home;
        // The queue the label printer was set up on is the default printer.
        for (const QString& entry : {QStringLiteral("DefPrn"), QStringLiteral("DefLxPrn")})
            ASSERT_TRUE(ProgramProfile().WriteProfileString(QStringLiteral("Settings"), entry, queue));
        std::unique_ptr<SchedulerAt> server;
        if (c.scheduler == Scheduler::Silent)
            server = std::make_unique<SchedulerAt>("127.0.0.1:" + QByteArray::number(silent.Port()));
        else if (c.scheduler == Scheduler::Trickling)
            server = std::make_unique<SchedulerAt>(trickling.Server());
        else if (c.scheduler == Scheduler::DefaultOnly)
            server = std::make_unique<SchedulerAt>(defaultOnly.Server());
        else if (c.scheduler == Scheduler::Stopped)
            server = std::make_unique<SchedulerAt>("127.0.0.1:" + QByteArray::number(VirtualPrinter::FreePort()));
        else
            ASSERT_TRUE(printer.FreezeScheduler(true));

        MessageRecorder messages;
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        QElapsedTimer clock;
        clock.start();
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        const qint64 shownAfter = clock.elapsed();
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_LT(shownAfter, 3000);
        if (c.scheduler == Scheduler::Silent) {
            EXPECT_GE(silent.Requests(), 1);
        }
        if (c.scheduler == Scheduler::Trickling) {
            EXPECT_GE(trickling.Requests(), 1);
        }

        // The description stands in for the queue, and the queue stays the default printer.
        CLayoutSheet* sheet = GetLayoutDoc()->GetCurrentSheet();
        ASSERT_NE(sheet->printer, nullptr);
        EXPECT_EQ(sheet->printer->GetPrinterName(), QStringLiteral("Quenral LX-620"));
        EXPECT_EQ(DefaultPrinterSetting(), queue);

        // File > Printer Setup... opens at once and lists what is known without the scheduler.
        QStringList listed;
        WhenModalShows<CCnPrintSetupDlg>([&listed](CCnPrintSetupDlg* d) {
            if (auto* names = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter))) {
                for (int i = 0; i < names->count(); ++i)
                    listed << names->itemText(i);
            }
            QTest::keyClick(d, Qt::Key_Escape);
        });
        clock.restart();
        EXPECT_TRUE(ClickMenuItem(frame, CnCmd::PrintSetup));
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(listed, QStringList{QStringLiteral("Quenral LX-620")});

        if (c.scheduler == Scheduler::DefaultOnly) {
            // Every question the window asks of the queues asks where they print; the prober
            // asks twice whether the scheduler is back. It holds the prober's question as it
            // held the window's, so it is not taken for back and the window does not ask again:
            // the one wait at the start is the only one.
            const auto window = [&] { return defaultOnly.Requests(QByteArray(), "device-uri"); };
            EXPECT_TRUE(Pump([&] { return defaultOnly.Requests() - window() >= 2; }, 20000));
            QApplication::processEvents();
            EXPECT_EQ(window(), 1);
        }
        if (c.scheduler == Scheduler::Frozen) {
            // Answering again, the scheduler's queue is the default printer once more.
            ASSERT_TRUE(printer.FreezeScheduler(false));
            EXPECT_TRUE(Pump([&] { return sheet->printer && sheet->printer->GetPrinterName() == queue; }, 20000))
                << sheet->printer->GetPrinterName().toStdString();
            EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), queue);
        }
        EXPECT_EQ(DefaultPrinterSetting(), queue);
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;
        EndProgram(app);
    }
}
