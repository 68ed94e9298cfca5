// The address-label scenario's print at scale: the program started as main() starts it, 999
// contacts imported into Business (the print dialog refuses a job of more than 999 pages with
// message 12156), the address layout selected in the layout tree, every
// contact marked, and Print with "Marked Contact(s)" to a PDF file, one 62 x 29 mm label a
// page. Reports the time from the print command to the closed PDF (merge, layout, PDF), the
// process's peak resident size and the PDF's size.
//
//   bench_scenario_print [--records N]
#include "../tests/scenario/ScenarioSupport.h"
#include "resources/CnCommandIds.h"

#include "addressbook/DBDocEx.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/LxTreeView.h"
#include "database/VSFlexGrid.h"
#include "layout/DataFolders.h"
#include "printing/PrintDlgLabel.h"
#include "platform/LxMessageBox.h"
#include "printer/LxCupsDestinations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<QStringList> Contacts(int count)
{
    const char* cities[] = {"München", "Málaga", "Besançon", "Kraków", "Göteborg", "Tromsø", "Praha", "Lima"};
    std::vector<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({QStringLiteral("Zoë %1").arg(i), QStringLiteral("Brontë-Müller %1").arg(i),
                        QStringLiteral("Company %1, Ltd.").arg(i), QStringLiteral("%1 Hauptstraße").arg(i + 1),
                        QString::fromUtf8(cities[i % 8]), QStringLiteral("%1").arg(10000 + i), QStringLiteral("Europe")});
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    int records = 999;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            records = std::atoi(argv[++i]);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    QApplication qapp(argc, argv);

    ScenarioHome home;
    // Messages are reported and answered Yes, as a user going on would.
    LxMessageBox::SetHandler([](const LxMessage& m) {
        std::fprintf(stderr, "message %u: %s\n", m.id, qPrintable(m.text));
        return IDYES;
    });
    QTemporaryDir descriptions;
    if (!SeedLabelPrinter(descriptions.path())) {
        std::fprintf(stderr, "cannot seed the printer description\n");
        return 1;
    }
    LxCupsDestinations::SetLister([] { return QList<LxCupsDestination>{}; });
    const QString csv = home.File(QStringLiteral("contacts.csv"));
    if (!WriteCsvFile(csv, Contacts(records))) {
        std::fprintf(stderr, "cannot write the contacts\n");
        return 1;
    }

    CLxApp app;
    // The opening dialog is not part of the measurement.
    AnswerNextModal<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    Pump([] { return false; }, 300);
    CDBViewEx* view = ContactView();
    auto* contacts = view ? dynamic_cast<CDBDocEx*>(view->GetDBDocument()) : nullptr;
    if (!contacts) {
        std::fprintf(stderr, "no contact pane\n");
        return 1;
    }
    contacts->ImportCsv(csv, QLatin1Char(','), TRUE);
    view->RefreshRows();

    const QString layout = GetDataFolder(LxDataKind::LayoutStyle) + QStringLiteral("/Address 62 x 29/Name and Address.lbx");
    auto* tree = dynamic_cast<CLxTreeView*>(GetTreeViewPane());
    if (!WriteAddressLayout(layout) || !tree) {
        std::fprintf(stderr, "cannot make the layout\n");
        return 1;
    }
    tree->Populate();
    tree->setCurrentItem(tree->FindItemByPath(layout).Item());
    QApplication::processEvents();
    const int rows = view->GetGrid()->GetRows() - 1;
    for (int row = 1; row <= rows; ++row)
        view->SetRowMark(row, TRUE);

    const QString pdf = home.File(QStringLiteral("marked.pdf"));
    FileAnswers answers({pdf});
    AnswerNextModal<CPrintDlgLabel>([](CPrintDlgLabel* d) {
        qobject_cast<QAbstractButton*>(d->GetDlgItem(12053))->click();
        d->OnOK();
    });
    QElapsedTimer wall;
    // The dialog's own time (shown, answered by a timer) is counted too: at most tens of ms.
    const double cpu0 = CpuSeconds();
    wall.start();
    Command(CnCmd::PrintFirst);
    Pump([&] { return QFileInfo(pdf).size() > 0; }, 60000);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d marked of %d contacts: %.3f s wall, %.3f s CPU, peak RSS %.1f MiB, PDF %.1f KiB\n", rows, records,
                seconds, cpu, double(usage.ru_maxrss) / 1024.0, double(QFileInfo(pdf).size()) / 1024.0);
    EndProgram(app);
    return QFileInfo(pdf).size() > 0 ? 0 : 1;
}
