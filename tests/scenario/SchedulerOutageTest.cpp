// The README's queue is the current printer and the CUPS scheduler goes away, frozen or
// stopped: File > Printer Setup opens on the queue and an unchanged OK keeps it, a print ends in
// a message that names the print service, and once the description's PDF file is chosen a
// Cancel in its file dialog says nothing. Widgets get mouse and key events only.
#include "LabelQueue.h"
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBImportDlg.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/LxApp.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/QStringPrinter.h"
#include "common/VirtualPrinter.h"
#include "layout/LayoutSheet.h"
#include "layout/MediaDetect.h"
#include "printing/LxIppMediaQuery.h"
#include "printing/PrintDlgLabel.h"
#include "resources/CnCommandIds.h"

#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString SheetPrinter()
{
    CLxDoc* doc = GetLayoutDoc();
    return doc ? doc->GetCurrentSheet()->GetPrinterName() : QString();
}

// File > Printer Setup...: notes the printer the dialog opens on, then chooses `choose` with
// the arrow keys (empty: leaves the list alone) and presses Enter.
QString PrinterSetup(const QString& choose = QString())
{
    QString openedOn;
    WhenModalShows<CCnPrintSetupDlg>([&openedOn, choose](CCnPrintSetupDlg* d) {
        auto* names = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter));
        ASSERT_NE(names, nullptr);
        openedOn = names->currentText();
        const int wanted = choose.isEmpty() ? names->currentIndex() : names->findText(choose);
        ASSERT_GE(wanted, 0) << choose.toStdString();
        names->setFocus();
        while (names->currentIndex() != wanted)
            QTest::keyClick(names, names->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(d, Qt::Key_Return);
    });
    SessionMenuCommand(CnCmd::PrintSetup);
    QApplication::processEvents();
    return openedOn;
}

// File > Print...: Enter in the print dialog.
void PrintWithEnter()
{
    WhenModalShows<CPrintDlgLabel>([](CPrintDlgLabel* d) { QTest::keyClick(d, Qt::Key_Return); });
    SessionMenuCommand(CnCmd::PrintFirst);
}

}  // namespace

TEST(SchedulerOutage, PrinterSetupKeepsTheQueueAndAPrintSaysWhyItDidNotStart)
{
    SKIP_WITHOUT_PRINTER();
    enum class Outage { Frozen, Stopped };
    const struct {
        const char* what;
        Outage outage;
    } cases[] = {{"frozen", Outage::Frozen}, {"stopped", Outage::Stopped}};
    // As the program's entry point does: a printer chosen in Printer Setup is asked for its media.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioHome home;
        QTemporaryDir descriptions;
        const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
        VirtualPrinter printer;
        // A second label printer, listed first: what Printer Setup fell back to.
        ASSERT_TRUE(StartLabelQueueAndSecondPrinter(printer, descriptions.path()));
        MessageRecorder messages;
        CLxApp app;
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(Pump([] { return ContactView() && !QApplication::activeModalWidget(); }, 10000));
        // A contact to print, imported with File > Import > CSV File... and Enter in its dialogs.
        const QString csv = home.File(QStringLiteral("contact.csv"));
        ASSERT_TRUE(WriteCsvFile(
            csv, {{QStringLiteral("Ada"), QStringLiteral("Lovelace"), QString(), QStringLiteral("12 Turin Road"),
                   QStringLiteral("London"), QStringLiteral("NW1 4RY"), QStringLiteral("United Kingdom")}}));
        WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { QTest::keyClick(d, Qt::Key_Return); });
        {
            FileAnswers files({csv});
            SessionMenuCommand(CnCmd::ImportCsv);
        }
        ASSERT_EQ(ContactView()->GetGrid()->GetRows(), 2);
        // The queue, chosen while the scheduler answers; the page follows the labels it holds.
        PrinterSetup(kLabelQueue);
        ASSERT_EQ(SheetPrinter(), kLabelQueue);
        ASSERT_TRUE(Pump(
            [] { return GetLayoutDoc()->GetCurrentSheet()->GetMediaName() == QStringLiteral("62mm x 29mm"); }, 10000))
            << GetLayoutDoc()->GetCurrentSheet()->GetMediaName().toStdString();

        ASSERT_TRUE(c.outage == Outage::Frozen ? printer.FreezeScheduler(true) : printer.StopScheduler());
        // Printer Setup opens on the queue, and OK with nothing changed keeps it.
        EXPECT_EQ(PrinterSetup(), kLabelQueue);
        EXPECT_EQ(SheetPrinter(), kLabelQueue);

        // The print does not start, and the user is told why.
        {
            FileAnswers files({});
            PrintWithEnter();
            ASSERT_TRUE(Pump([&] { return !messages.messages.empty(); }, 20000));
            EXPECT_TRUE(files.asked.isEmpty());
        }
        ASSERT_EQ(messages.ids(), std::vector<UINT>{61702});
        EXPECT_EQ(messages.messages.front().text,
                  QStringLiteral("Could not start print job.\nThe print service (CUPS) does not answer."));
        messages.messages.clear();

        // On the description, which prints to a PDF file, Escape in the file dialog cancels
        // the print without a word.
        PrinterSetup(QStringLiteral("Quenral LX-620"));
        ASSERT_EQ(SheetPrinter(), QStringLiteral("Quenral LX-620"));
        // (What is said before the file dialog, about the media, is not the print's end.)
        bool asked = false;
        size_t before = 0;
        WhenModalShows<QFileDialog>([&](QFileDialog* d) {
            asked = true;
            before = messages.messages.size();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        PrintWithEnter();
        EXPECT_TRUE(Pump([&] { return asked && !QApplication::activeModalWidget(); }, 20000));
        Pump([] { return false; }, 300);
        ASSERT_EQ(messages.messages.size(), before) << messages.messages.back().text.toStdString();

        if (c.outage == Outage::Frozen) {
            ASSERT_TRUE(printer.FreezeScheduler(false));
        }
        EndProgram(app);
    }
    CMediaDetect::Wait();
    CMediaDetect::SetMediaQuery(nullptr);
}
