// Start-up never waits for a printer: queues made with a generic model whose printers are
// silent or answer late are listed with what their queues say while the window comes up, and
// a late answer binds its queue, the current printer and the page from then on.
#include "LatePrinter.h"
#include "ScenarioSupport.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/LxApp.h"
#include "app/MainFrame.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/VirtualPrinter.h"
#include "layout/LayoutSheet.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/LxCupsDestinations.h"
#include "printing/model/PrinterEnum.h"
#include "printing/model/PrinterList.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Settings");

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
        bool chosenBefore;  // the late queue is the saved current printer
    } cases[] = {{"first start", false}, {"a start with the late queue chosen before", true}};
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
        const LxCupsDestinations::Lister previous = LxCupsDestinations::SetLister([&] {
            return QList<LxCupsDestination>{GenericQueue(silent, silentPrinter.Uri()),
                                            GenericQueue(late, latePrinter.Uri())};
        });
        if (c.chosenBefore)
            LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kSettingsKey, QStringLiteral("DefPrn"), late);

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
        CLXPrinter* before = sheet->printer;
        ASSERT_NE(before, nullptr);
        // Until the answer, a queue chosen before is the other printer its queue describes;
        // else the description stands in.
        EXPECT_EQ(before->GetPrinterName(), c.chosenBefore ? late : QStringLiteral("Quenral LX-620"));
        EXPECT_EQ(before->GetModelInfo() != nullptr, !c.chosenBefore);
        const QString titleBefore = frame->windowTitle();

        latePrinter.Release();
        ASSERT_TRUE(Pump(
            [&] {
                return sheet->printer && sheet->printer->GetPrinterName() == late && sheet->printer->GetModelInfo();
            },
            30000))
            << "the sheet's printer: " << (sheet->printer ? sheet->printer->GetPrinterName().toStdString() : "none");
        EXPECT_EQ(latePrinter.Answered(), 1);
        // The same printer object where the queue was open already: pages keep pointing to it.
        if (c.chosenBefore)
            EXPECT_EQ(sheet->printer, before);
        EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), late);
        EXPECT_EQ(LabelPrinterNames(), QStringList{late});
        EXPECT_EQ(LxProfile::Instance().GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn")), late);
        QApplication::processEvents();
        EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("[%1]").arg(sheet->GetMediaName())))
            << frame->windowTitle().toStdString();
        if (c.chosenBefore)
            EXPECT_NE(frame->windowTitle(), titleBefore);
        // The silent printer never answered, and its queue stays another printer.
        EXPECT_EQ(silentPrinter.Answered(), 0);
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;

        EndProgram(app);
        LxCupsDestinations::SetLister(previous);
        LxPrinterDescription::SetFolders({});
    }
}
