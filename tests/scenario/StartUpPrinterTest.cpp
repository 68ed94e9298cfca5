// Start-up never waits for a printer: queues made with a generic model whose printers are
// silent or answer late are listed with what their queues say while the window comes up, and
// a late answer binds its queue, the current printer and the page from then on. The media
// monitor's printer is asked once, on a thread of its own.
#include "common/LatePrinter.h"
#include "ScenarioSupport.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/LxApp.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/SetterScope.h"
#include "common/VirtualPrinter.h"
#include "layout/LayoutSheet.h"
#include "layout/MediaDetect.h"
#include "printing/LxIppMediaQuery.h"
#include "platform/LxProfile.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxIppPrinter.h"
#include "printer/PrinterEnum.h"
#include "printer/PrinterList.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

LxCupsDestination GenericQueue(const QString& name, const QString& uri)
{
    return {name,
            uri,
            false,
            QStringLiteral("Printer - IPP Everywhere"),
            QStringLiteral("Quenral"),
            QStringLiteral("Printer")};
}

QStringList LabelPrinterNames()
{
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    QStringList names;
    for (const _PRINTER_ITEM& item : items)
        names << item.name;
    return names;
}

// What the program looks like the moment its main window is shown.
class ShownWindow : public QObject {
public:
    ShownWindow() { qApp->installEventFilter(this); }
    ~ShownWindow() override { qApp->removeEventFilter(this); }
    std::function<void()> onShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CMainFrame*>(watched) && onShow) {
            onShow();
            onShow = nullptr;
        }
        return false;
    }
};

}  // namespace

TEST(StartUpPrinter, ASilentPrinterHoldsNothingUpAndALateAnswerBindsItsQueueThen)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"),
                              VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << printer.Error().toStdString();

    const struct {
        const char* what;
        bool openedBefore;  // the late queue is opened before its printer answers, as Printer Setup opens it
    } cases[] = {{"first start", false}, {"the late queue opened before the answer", true}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers are kept per queue for the run: each start has queues of its own.
        const QString late = QStringLiteral("Late%1").arg(++run);
        const QString silent = QStringLiteral("Silent%1").arg(run);
        ScenarioHome home;
        QTemporaryDir descriptions;
        ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
        LatePrinter silentPrinter;
        LatePrinter latePrinter(printer.Port());
        ASSERT_TRUE(silentPrinter.Ok() && latePrinter.Ok());
        const PrinterSourcesScope queues([&] {
            return QList<LxCupsDestination>{GenericQueue(silent, silentPrinter.Uri()),
                                            GenericQueue(late, latePrinter.Uri())};
        });

        MessageRecorder messages;
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        ShownWindow shown;
        bool heldAtShow = false;
        QStringList listedAtShow;
        shown.onShow = [&] {
            // Both printers have the request and have answered nothing.
            heldAtShow = silentPrinter.WaitForRequest(10000) && latePrinter.WaitForRequest(10000);
            listedAtShow = LabelPrinterNames();
        };
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(heldAtShow);
        EXPECT_EQ(listedAtShow, QStringList{QStringLiteral("Quenral LX-620")});
        CLayoutSheet* sheet = GetLayoutDoc()->GetCurrentSheet();
        ASSERT_NE(sheet->printer, nullptr);
        // Until the answer the description stands in, and the queue opens as the other printer
        // it describes.
        EXPECT_EQ(sheet->printer->GetPrinterName(), QStringLiteral("Quenral LX-620"));
        CLXPrinter* opened = c.openedBefore ? CPrinterList::Instance().GetPrinter(late, 0, FALSE) : nullptr;
        // Printer Setup open meanwhile lists the printers as they were then.
        CCnPrintSetupDlg setup;
        if (c.openedBefore) {
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(opened->m_strInfoLibrary.isEmpty());
            setup.m_sheet.CopyFrom(*sheet);
            ASSERT_TRUE(setup.Create(CCnPrintSetupDlg::IDD));
            setup.show();
            EXPECT_EQ(setup.m_cboPrinter->currentText(), QStringLiteral("Quenral LX-620"));
        }

        latePrinter.Release();
        ASSERT_TRUE(Pump(
            [&] {
                return sheet->printer && sheet->printer->GetPrinterName() == late &&
                       !sheet->printer->m_strInfoLibrary.isEmpty();
            },
            30000))
            << "the sheet's printer: " << (sheet->printer ? sheet->printer->GetPrinterName().toStdString() : "none");
        // Asked once what it is.
        EXPECT_EQ(latePrinter.Requests("printer-make-and-model"), 1);
        // A queue open already is bound in place: whatever points to it keeps pointing to it.
        if (c.openedBefore) {
            EXPECT_EQ(sheet->printer, opened);
            // and Printer Setup lists the queue as the label printer it is.
            ASSERT_EQ(setup.m_cboPrinter->count(), 1);
            EXPECT_EQ(setup.m_cboPrinter->currentText(), late);
            setup.hide();
        }
        EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), late);
        EXPECT_EQ(LabelPrinterNames(), QStringList{late});
        EXPECT_EQ(LxProfile::Instance().GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn")), late);
        QApplication::processEvents();
        EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("[%1]").arg(sheet->GetMediaName())))
            << frame->windowTitle().toStdString();
        // The silent printer never answered, and its queue stays another printer.
        EXPECT_EQ(silentPrinter.Answered(), 0);
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;

        EndProgram(app);
    }
}

// The current printer is a queue that names its label printer, on a printer that takes
// connections: the window maps while the media monitor's request waits, and the start-up media
// check waits for that request instead of sending one of its own. A silent printer gets that
// one request; one that answers late has its loaded labels found then.
TEST(StartUpPrinter, TheCurrentPrintersMediaIsAskedOnceAndNeverHoldsTheWindow)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"),
                              VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << printer.Error().toStdString();
    // As the program's entry point does.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    const struct {
        const char* what;
        bool answers;
    } cases[] = {{"silent", false}, {"answers late", true}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString queue = QStringLiteral("LX620-%1").arg(++run);
        ScenarioHome home;
        QTemporaryDir descriptions;
        ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
        LatePrinter listener(c.answers ? printer.Port() : 0);
        ASSERT_TRUE(listener.Ok());
        const PrinterSourcesScope queues([&] {
            return QList<LxCupsDestination>{{queue, listener.Uri(), true, QStringLiteral("Quenral LX-620"),
                                             QStringLiteral("Quenral"), QStringLiteral("LX-620")}};
        });

        // The silent printer's question is given up at a short wait.
        std::optional<SetterScope<int>> wait;
        if (!c.answers)
            wait.emplace(&LxIppPrinter::SetTimeoutMs, 3000);

        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        ShownWindow shown;
        bool heldAtShow = false;
        shown.onShow = [&] { heldAtShow = listener.WaitForRequest(10000); };
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_TRUE(heldAtShow);
        CLayoutSheet* sheet = GetLayoutDoc()->GetCurrentSheet();
        EXPECT_EQ(sheet->GetPrinterName(), queue);
        // The description's default is the 62 mm roll.
        EXPECT_NE(sheet->format, DWORD(kDieCut62x29));
        if (c.answers) {
            listener.Release();
            EXPECT_TRUE(Pump([&] { return sheet->format == DWORD(kDieCut62x29); }, 30000)) << sheet->format;
        } else {
            // The request is given up after its timeout, and the media check with it.
            EXPECT_TRUE(Pump([&] { return listener.Held() == 0 && !CMediaDetect::IsBusy(); }, 30000));
            EXPECT_EQ(listener.Requests(), 1);
        }
        CMediaDetect::Wait();
        EndProgram(app);
    }
    CMediaDetect::SetMediaQuery(nullptr);
}

// The current printer is a queue whose printer has not said yet what it is: Printer Setup
// opens on that queue, also where another label printer is listed first, so that OK with
// nothing changed keeps it.
TEST(StartUpPrinter, PrinterSetupKeepsTheQueueWhosePrinterHasNotAnswered)
{
    const QString queue = QStringLiteral("Unanswered");
    ScenarioHome home;
    QTemporaryDir descriptions;
    ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARDENO_SOURCE_DIR "/printer/models/quenral-lx580r.ini"),
                            descriptions.path() + QStringLiteral("/quenral-lx580r.ini")));
    LatePrinter silentPrinter;
    ASSERT_TRUE(silentPrinter.Ok());
    const PrinterSourcesScope queues(
        [&] { return QList<LxCupsDestination>{GenericQueue(queue, silentPrinter.Uri())}; });
    LxProfile& profile = LxProfile::Instance();
    profile.SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
    profile.SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
    profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), queue);
    profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn"), queue);

    MessageRecorder messages;
    // The opening dialog is closed before the test goes on: its driver must not outlive the test.
    auto opened = std::make_shared<bool>(false);
    WhenModalShows<CCnOpeningDlg>([opened](CCnOpeningDlg* d) {
        *opened = true;
        d->OnCancel();
    });
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(Pump([opened] { return *opened && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_TRUE(silentPrinter.WaitForRequest(10000));
    CLayoutSheet* sheet = GetLayoutDoc()->GetCurrentSheet();
    ASSERT_NE(sheet->printer, nullptr);
    ASSERT_EQ(sheet->printer->GetPrinterName(), queue);
    ASSERT_TRUE(sheet->printer->m_strInfoLibrary.isEmpty());

    CCnPrintSetupDlg setup;
    setup.m_sheet.CopyFrom(*sheet);
    ASSERT_TRUE(setup.Create(CCnPrintSetupDlg::IDD));
    EXPECT_EQ(setup.m_cboPrinter->currentText(), queue);
    EXPECT_GE(setup.m_cboPrinter->findText(QStringLiteral("Quenral LX-580R")), 0);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;
    EndProgram(app);
}
