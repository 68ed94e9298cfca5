// Times the print path as a user runs it: lxprint as a whole process, from its start to the
// closed file, printing N address labels (62 x 29 mm die-cut, one per page, five merged text
// lines, the first bold) from a CSV file to a PDF file, and to the queue of the virtual label
// printer. Against it, the floor: print_floor beside this program, a process linked with Qt
// alone that writes N pages of the same five lines through QPdfWriter and QPainter::drawText.
// Each run gives its wall time (the benchmark's time), user and system time, peak resident
// size (measured_run beside this program measures them) and the size of what was written; the
// memory runs print 10 x N and 50 x N labels and give the growth of the peak resident size a
// label between them, past the peak of starting and of the first pages.
//
//   bench_print_labels [--records N] [BENCHMARK ARGS]   N defaults to 1,000
//   bench_print_labels --keep DIR                       writes the layout, the sources and the
//                                                       outputs into DIR and keeps them (for
//                                                       profiling lxprint)

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/LxResourceLibrary.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrinterDescription.h"
#include "text/TextObj.h"

#include "common/VirtualPrinter.h"

#include "AddressLines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

extern char** environ;

namespace {

const char* const kColumns[5] = {"Name", "Company", "Street", "City", "Country"};
// A line of the address in a fixed frame, its text typed as the user types it.
CTextObj* AddressLineObject(const RECT& frame, const QString& text, bool bold)
{
    auto* t = new CTextObj(frame);
    t->fontInfo.SetFaceName(u"DejaVu Sans");
    t->fontInfo.logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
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

bool WriteCsv(const QString& path, int records)
{
    QFile csv(path);
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    csv.write("Name,Company,Street,City,Country\r\n");
    for (int i = 1; i <= records; ++i) {
        QStringList fields;
        for (int f = 0; f < 5; ++f)
            fields << AddressLine(f, i);
        csv.write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    }
    return true;
}

// The address label with its five lines bound to the CSV file's columns, saved as a layout.
bool SaveLayout(const QString& path, const QString& csvPath)
{
    CLXPrinter printer;
    if (!printer.Open(QStringLiteral("Quenral LX-620")))
        return false;
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;  // 62 x 29 mm die-cut labels
    printer.SetMediaSetting(LxMediaChange::MediaId, &s);
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    CLayoutPage* page = doc.GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    doc.SetMergeLink(std::make_unique<CDBMerge>());
    auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
    CDBMergeList list;
    list.databasePath = csvPath;
    list.mergeTable = QFileInfo(csvPath).fileName();
    list.document = std::make_unique<CDBDoc>().release();
    link->SetMergeList(list);
    if (!link->OpenDatabase(&csvPath, TRUE))
        return false;
    const std::unique_ptr<CDBDoc> database(link->GetDocument());
    bool bound = true;
    for (int line = 0; line < 5; ++line) {
        CTextObj* t =
            AddressLineObject(RECT(60, 40 + line * 140, 1500, 150 + line * 140), AddressLine(line, 500), line == 0);
        page->objects.AddTail(t);
        t->SetDocument(&doc);
        CDBMergeField field;
        field.fieldName = QString::fromLatin1(kColumns[line]);
        bound = link->SetObjectField(t, &field) && bound;
    }
    const bool saved = bound && doc.SaveLbx(path, FALSE);
    page->sheet.printer = nullptr;
    return saved;
}

struct ProcessRun {
    bool ok = false;
    double wall = 0, user = 0, sys = 0, peakMiB = 0;
};

// Runs a program to its end through measured_run beside this program, which measures it as
// /usr/bin/time does: started from here, the program would carry this process's peak resident
// size into its own.
ProcessRun Run(const QStringList& args)
{
    std::vector<QByteArray> bytes{
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/measured_run"))};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ProcessRun r;
    int report[2];
    if (pipe(report) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], 1);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    QByteArray line;
    char chunk[256];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;)
        line.append(chunk, n);
    close(report[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return r;
    int code = -1;
    long peakKiB = 0;
    if (std::sscanf(line.constData(), "%d %lf %lf %lf %ld", &code, &r.wall, &r.user, &r.sys, &peakKiB) != 5)
        return r;
    r.peakMiB = double(peakKiB) / 1024.0;
    r.ok = code == 0;
    return r;
}

// The layout, its sources and the outputs, made once for every benchmark of the run.
struct Setup {
    QTemporaryDir dir;
    QString kept;
    QString lxprint, floor, layout;
    int records = 1000;
    bool ok = false;

    QString Path(const QString& name) const { return kept.isEmpty() ? dir.filePath(name) : QDir(kept).filePath(name); }
    QString Csv(int count) const { return Path(QStringLiteral("labels-%1.csv").arg(count)); }
    bool Make()
    {
        if (!kept.isEmpty() && !QDir().mkpath(kept))
            return false;
        layout = Path(QStringLiteral("address62.lbx"));
        for (const int count : {records, records * 10, records * 50}) {
            if (!WriteCsv(Csv(count), count))
                return false;
        }
        return SaveLayout(layout, Csv(records));
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

const QString kModel = QStringLiteral("Quenral LX-620");

// lxprint printing `count` labels to a PDF file, or the floor writing as many pages.
ProcessRun PrintPdf(bool floor, int count, qint64* bytes)
{
    const Setup& s = TheSetup();
    const QString n = QString::number(count);
    const QString out =
        s.Path(QStringLiteral("%1-%2.pdf").arg(floor ? QStringLiteral("floor") : QStringLiteral("labels"), n));
    const ProcessRun r = floor ? Run({s.floor, n, out})
                               : Run({s.lxprint, s.layout, QStringLiteral("--source"), s.Csv(count),
                                      QStringLiteral("--printer"), kModel, QStringLiteral("--out"), out});
    *bytes = QFileInfo(out).size();
    return r;
}

void Count(benchmark::State& state, const ProcessRun& r, qint64 bytes)
{
    state.counters["user_s"] = r.user;
    state.counters["sys_s"] = r.sys;
    state.counters["peak_MiB"] = r.peakMiB;
    state.counters["out_KiB"] = double(bytes) / 1024.0;
}

void PrintToPdf(benchmark::State& state, bool floor)
{
    if (!TheSetup().ok) {
        state.SkipWithError("cannot write the layout and its sources");
        return;
    }
    for (auto _ : state) {
        qint64 bytes = 0;
        const ProcessRun r = PrintPdf(floor, int(state.range(0)), &bytes);
        if (!r.ok) {
            state.SkipWithError("the print failed");
            return;
        }
        state.SetIterationTime(r.wall);
        Count(state, r, bytes);
    }
}

void BM_LxprintPdf(benchmark::State& state)
{
    PrintToPdf(state, false);
}
void BM_PrintFloor(benchmark::State& state)
{
    PrintToPdf(state, true);
}

// 10 x N and 50 x N labels: the peak's growth a label between them, where what starting and the
// first pages take is behind. The time is the larger run's.
void MemoryPast(benchmark::State& state, bool floor)
{
    if (!TheSetup().ok) {
        state.SkipWithError("cannot write the layout and its sources");
        return;
    }
    const int n = TheSetup().records;
    for (auto _ : state) {
        qint64 bytes = 0;
        const ProcessRun small = PrintPdf(floor, n * 10, &bytes);
        const ProcessRun large = PrintPdf(floor, n * 50, &bytes);
        if (!small.ok || !large.ok) {
            state.SkipWithError("the print failed");
            return;
        }
        state.SetIterationTime(large.wall);
        Count(state, large, bytes);
        state.counters["KiB_a_label"] = (large.peakMiB - small.peakMiB) * 1024.0 / double(n * 40);
    }
}

void BM_LxprintMemoryPast10000(benchmark::State& state)
{
    MemoryPast(state, false);
}
void BM_PrintFloorMemoryPast10000(benchmark::State& state)
{
    MemoryPast(state, true);
}

// The queue's job: lxprint ends when the scheduler has the whole document.
void BM_LxprintQueue(benchmark::State& state)
{
    const Setup& s = TheSetup();
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty() || !s.ok) {
        state.SkipWithError(why.isEmpty() ? "cannot write the layout and its sources" : qPrintable(why));
        return;
    }
    static const QString kQueueName = QStringLiteral("LX620");
    VirtualPrinter printer;
    if (!printer.Start(QStringLiteral("Labels"),
                       VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")) ||
        !printer.StartScheduler(kQueueName)) {
        state.SkipWithError(qPrintable(printer.Error()));
        return;
    }
    int jobs = 0;
    for (auto _ : state) {
        const ProcessRun r = Run({s.lxprint, s.layout, QStringLiteral("--source"), s.Csv(int(state.range(0))),
                                  QStringLiteral("--printer"), kQueueName});
        if (!r.ok || !printer.WaitForSpooled(++jobs, 120000)) {
            state.SkipWithError("the job did not reach the queue");
            return;
        }
        state.SetIterationTime(r.wall);
        const QStringList spooled = printer.SpooledFiles();
        Count(state, r, spooled.isEmpty() ? 0 : QFileInfo(spooled.back()).size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    const QString bin = QCoreApplication::applicationDirPath();
    LxPrinterDescription::SetFolders({bin + QStringLiteral("/printers")});
    Setup& setup = TheSetup();
    setup.lxprint = bin + QStringLiteral("/lxprint");
    setup.floor = bin + QStringLiteral("/print_floor");
    if (const qsizetype i = args.indexOf(QStringLiteral("--records")); i > 0 && i + 1 < args.size())
        setup.records = args[i + 1].toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--keep")); i > 0 && i + 1 < args.size())
        setup.kept = QDir(args[i + 1]).absolutePath();
    setup.ok = setup.Make();
    if (!setup.ok)
        std::fprintf(stderr, "cannot write the layout and its sources\n");

    const auto each = [&setup](benchmark::internal::Benchmark* b) {
        b->Arg(setup.records)->ArgName("labels")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    each(benchmark::RegisterBenchmark("BM_LxprintPdf", BM_LxprintPdf));
    each(benchmark::RegisterBenchmark("BM_PrintFloor", BM_PrintFloor));
    // Named after the default N, which the ratio table asks for.
    using Function = void (*)(benchmark::State&);
    for (const auto& [name, run] :
         {std::pair<const char*, Function>("BM_LxprintMemoryPast10000", BM_LxprintMemoryPast10000),
          std::pair<const char*, Function>("BM_PrintFloorMemoryPast10000", BM_PrintFloorMemoryPast10000)})
        benchmark::RegisterBenchmark(name, run)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    each(benchmark::RegisterBenchmark("BM_LxprintQueue", BM_LxprintQueue));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return setup.ok ? 0 : 1;
}
