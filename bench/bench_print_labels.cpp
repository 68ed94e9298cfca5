// Prints 1,000 address labels (62 x 29 mm die-cut, one per page) to a PDF file through the
// merge link over a generated CSV file and the view's print loop, and reports the time from
// the open source to the closed PDF, the process's peak resident size and the PDF's size.
//
//   bench_print_labels [--banded] [--records N]
//
// The five address lines are text objects bound to the CSV columns; each starts with a
// typical address text, which the merge replaces with the record's value.
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/LxView.h"
#include "platform/db/LxColumnType.h"
#include "platform/LxResourceLibrary.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/LxPdfPrintTarget.h"
#include "printing/model/LxPrinterDescription.h"
#include "text/TextObj.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

const char* const kColumns[5] = {"Name", "Company", "Street", "City", "Country"};

// A line of the address in a fixed frame, its text typed as the user types it.
CTextObj* AddressLine(const RECT& frame, const QString& text)
{
    auto* t = new CTextObj(frame);
    t->fontInfo.SetFaceName(u"DejaVu Sans");
    t->fontInfo.logFont.lfWeight = FW_NORMAL;
    t->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
    t->fontInfo.SetSize(90);
    t->fontInfo.Resolve();
    t->SetTextMode(3);
    t->layoutPending = 0;
    t->m_pen.lopnStyle = PS_NULL;
    WCHAR previous = 0xFFFF;
    for (QChar c : text) {
        t->InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    QApplication app(argc, argv);
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    LxPrinterDescription::SetFolders({QStringLiteral(CARDENO_SOURCE_DIR "/printing/model/models")});
    const QStringList args = QApplication::arguments();
    const bool banded = args.contains(QStringLiteral("--banded"));
    int records = 1000;
    if (const qsizetype i = args.indexOf(QStringLiteral("--records")); i > 0 && i + 1 < args.size())
        records = args[i + 1].toInt();

    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("addresses.csv"));
    {
        QFile csv(csvPath);
        if (!csv.open(QIODevice::WriteOnly))
            return 1;
        csv.write("Name,Company,Street,City,Country\r\n");
        for (int i = 1; i <= records; ++i)
            csv.write(QStringLiteral("Contact %1,Firm %2,%3 Long Street,Town %4,Land\r\n")
                          .arg(i)
                          .arg(i % 97)
                          .arg(i * 7)
                          .arg(i % 31)
                          .toUtf8());
    }
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));

    CLXPrinter printer;
    if (!printer.Open(QStringLiteral("Quenral LX-620"))) {
        std::fprintf(stderr, "cannot open the printer\n");
        return 1;
    }
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;
    printer.SetMediaSetting(LxMediaChange::MediaId, &s);

    QElapsedTimer timer;
    timer.start();
    const double cpu0 = CpuSeconds();
    auto doc = std::make_unique<CLxDoc>();
    doc->InitNewDocument(FALSE);
    CLayoutPage* page = doc->GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    const QString typical[5] = {QStringLiteral("Contact 500"), QStringLiteral("Firm 15"), QStringLiteral("3500 Long Street"),
                                QStringLiteral("Town 4"), QStringLiteral("Land")};
    CTextObj* lines[5];
    for (int line = 0; line < 5; ++line) {
        lines[line] = AddressLine(RECT(60, 40 + line * 140, 1500, 150 + line * 140), typical[line]);
        page->objects.AddTail(lines[line]);
        lines[line]->SetDocument(doc.get());
    }
    doc->SetMergeLink(std::make_unique<CDBMerge>());
    auto* link = static_cast<CDBMerge*>(doc->GetMergeLink());
    CDBMergeList list;
    list.databasePath = csvPath;
    list.mergeTable = QFileInfo(csvPath).fileName();
    list.document = new CDBDoc;
    link->SetMergeList(list);
    if (!link->OpenDatabase(&csvPath, TRUE)) {
        std::fprintf(stderr, "cannot open the source\n");
        return 1;
    }
    const std::unique_ptr<CDBDoc> database(link->GetDocument());
    for (int line = 0; line < 5; ++line) {
        CDBMergeField column;
        column.fieldName = QString::fromLatin1(kColumns[line]);
        column.fieldPosition = int16_t(line);
        column.fieldType = adVarWChar;
        CDBMergeField* field = link->AddMergeField(&column);
        if (!field) {
            std::fprintf(stderr, "no field %s in the source\n", kColumns[line]);
            return 1;
        }
        lines[line]->SetMergeField(field, 0);
    }

    LxPrintTarget::SetFactory([&](const QString&, const LxDevMode* devMode) {
        return std::unique_ptr<LxPrintTarget>(std::make_unique<LxPdfPrintTarget>(
            pdf, printer.m_driver, devMode ? *devMode : printer.m_devMode, printer.m_resolution));
    });
    CLxViewPrint::SetDialogHook([&](CLxDoc*, CPrintInfo* info) {
        info->dialog.target = printer.CreatePrintDialogDC();
        return info->dialog.target != nullptr;
    });
    CLxView view;
    doc->AddView(&view);
    _PRINT_JOB job;
    job.InitFromDocument(doc.get());
    job.InitFromContent(doc.get());
    job.rangeChoice = 0;
    job.directOutput = banded ? 0 : 1;
    CPrintInfo info;
    info.job = &job;
    CLxViewPrint printing;
    printing.PrintLayout(&view, &info);
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    doc->RemoveView(&view);

    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %d pages, %.3f s wall, %.3f s CPU, peak RSS %.1f MiB, PDF %.1f KiB\n",
                banded ? "banded" : "direct", job.totalPages, wall, cpu, double(usage.ru_maxrss) / 1024.0,
                double(QFileInfo(pdf).size()) / 1024.0);
    return job.totalPages == records ? 0 : 1;
}
