// The layout tree of a start on a queue whose printer says what it is late: once it has, the
// tree lists the layouts of that printer's media with the last layout selected again, and the
// caption names the labels on the page, whether the answer is taken as the window shows (before
// the tree is filled and before the first paint) or after the window's first paint.
#include "LatePrinter.h"
#include "ScenarioSupport.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/VirtualPrinter.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/MediaDetect.h"
#include "platform/LxProfile.h"
#include "platform/framework/LxMessageEvent.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "printing/LxIppMediaQuery.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Calls back when the main window shows and when it first paints.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch() { qApp->installEventFilter(this); }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }
    std::function<void()> onShow;
    std::function<void()> onFirstPaint;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !dynamic_cast<CMainFrame*>(widget->window()))
            return false;
        if (event->type() == QEvent::Show && widget == widget->window() && onShow)
            std::exchange(onShow, nullptr)();
        if (event->type() == QEvent::Paint && !std::exchange(painted, true) && onFirstPaint)
            std::exchange(onFirstPaint, nullptr)();
        return false;
    }
};

bool QueueBound(const QString& queue)
{
    const CLayoutSheet* sheet = GetLayoutDoc() ? GetLayoutDoc()->GetCurrentSheet() : nullptr;
    return sheet && sheet->printer && sheet->printer->GetPrinterName() == queue &&
           !sheet->printer->m_strInfoLibrary.isEmpty();
}

// Hands the program the messages posted to it, and nothing else, until the queue is bound.
bool DeliverAnswer(const QString& queue)
{
    for (int i = 0; i < 3000 && !QueueBound(queue); ++i) {
        QCoreApplication::sendPostedEvents(nullptr, LxMessageEvent::EventType());
        if (!QueueBound(queue))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return QueueBound(queue);
}

}  // namespace

TEST(LayoutTreeAtStart, ALatePrintersLayoutsFillTheTreeWhicheverComesFirstItsAnswerOrTheFirstPaint)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"),
                              VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << printer.Error().toStdString();
    // As the program's entry point does: the printer is asked what it holds.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    // The label printer's shipped address layouts.
    const QString shipped =
        QDir(QCoreApplication::applicationDirPath()).absolutePath() + QStringLiteral("/LayoutStyle/Roll");
    const QString layout = shipped + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx");
    const struct {
        const char* what;
        bool beforePaint;
    } cases[] = {{"answered as the window shows", true}, {"answered after the first paint", false}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers are kept per queue for the run: each start has a queue of its own.
        const QString queue = QStringLiteral("LX620-tree%1").arg(++run);
        ScenarioHome home;
        QTemporaryDir descriptions;
        ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
        LatePrinter late(printer.Port());
        ASSERT_TRUE(late.Ok());
        // A queue made with the generic model: only its printer can say what it is.
        const PrinterSourcesScope queues([&] {
            return QList<LxCupsDestination>{{queue, late.Uri(), true, QStringLiteral("Printer - IPP Everywhere"),
                                             QStringLiteral("Quenral"), QStringLiteral("Printer")}};
        });
        // The queue set as the default printer, and the layout last applied on it.
        LxProfile& profile = LxProfile::Instance();
        profile.SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        profile.SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), queue);
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn"), queue);
        profile.WriteProfileString(CLxTreeView::kLastSelSection, CLxTreeView::kLastSelEntry,
                                   QFileInfo(layout).absolutePath() + QStringLiteral("\\Name and Address"));

        MessageRecorder messages;
        bool openingClosed = false;
        WhenModalShows<CCnOpeningDlg>([&](CCnOpeningDlg* d) {
            d->OnCancel();
            openingClosed = true;
        });
        FirstPaintWatch watch;
        bool boundBeforePaint = false;
        if (c.beforePaint) {
            watch.onShow = [&] {
                late.Release();
                boundBeforePaint = DeliverAnswer(queue) && !watch.painted;
            };
        } else {
            watch.onFirstPaint = [&] { late.Release(); };
        }
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        auto* tree = dynamic_cast<CLxTreeView*>(frame->GetTreeView());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(boundBeforePaint, c.beforePaint);
        if (!c.beforePaint) {
            ASSERT_TRUE(Pump([&] { return watch.painted; }, 10000));
            EXPECT_FALSE(QueueBound(queue));
        }
        const QString loaded = QStringLiteral("[62mm x 29mm]");
        EXPECT_TRUE(Pump(
            [&] {
                return QueueBound(queue) && tree->GetSelectedLayoutPath() == layout &&
                       frame->windowTitle().contains(loaded);
            },
            30000))
            << "selected: " << tree->GetSelectedLayoutPath().toStdString()
            << "; title: " << frame->windowTitle().toStdString();
        // The start's opening dialog came and went.
        EXPECT_TRUE(Pump([&] { return openingClosed; }, 10000));
        EXPECT_EQ(GetDataFolder(LxDataKind::ProgramLayoutStyle), shipped);
        // Every address layout of the printer's media is there.
        for (const char* media : {"62mm", "29mm", "62mm x 29mm"}) {
            const QString path = shipped + QStringLiteral("/Address %1/Name and Address.lbx").arg(QLatin1String(media));
            EXPECT_NE(tree->FindItemByPath(path).Item(), nullptr) << media;
        }
        EXPECT_EQ(GetLayoutDoc()->GetCurrentSheet()->GetMediaName(), QStringLiteral("62mm x 29mm"));
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;

        CMediaDetect::Wait();
        EndProgram(app);
    }
    CMediaDetect::SetMediaQuery(nullptr);
}
