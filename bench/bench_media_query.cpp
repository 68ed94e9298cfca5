// One media query of the media monitor against the virtual label printer: the round trip a
// media check costs, on a kept connection and on a fresh one.
#include "common/VirtualPrinter.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrinterDescription.h"
#include "printer/MediaMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Benchmark functions receive only their state, so main hands over its printers through these
// pointers. They point to locals of main and are set just before the benchmarks run.
VirtualPrinter* g_printer = nullptr;
CLXPrinter* g_label = nullptr;
CLXPrinter* g_other = nullptr;

// The binding is pasted in directly before "[Driver]", so it must end with its own newline, or be
// empty for a printer without an address. A partial write counts as failure.
bool WriteDescription(const QString& path, const QByteArray& name, const QByteArray& binding)
{
    QFile f(path);
    const QByteArray text = "[Printer]\nName=" + name + "\n" + binding +
                            "[Driver]\nResolutions=300x300\nCopies=50\n"
                            "[Model]\nCode=4X\nInfoFlags=0x800010\n"
                            "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\n"
                            "[Tape 2]\nId=274\nName=62mm x 29mm\nWidth=620\nLength=290\nFlags=0x10\n";
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

// The connection stays: each query is one Get-Printer-Attributes.
static void BM_QueryMediaKept(benchmark::State& state)
{
    CMediaMonitor monitor;
    for (auto _ : state) {
        // The expected answer holds the width in the high word and the length in the low one: 0x3E
        // is 62 and 0x1D is 29, the 62 x 29 mm labels the virtual printer is started with.
        if (monitor.QueryMedia(g_label, TRUE) != 0x003E001D) {
            state.SkipWithError("no media");
            break;
        }
    }
}
BENCHMARK(BM_QueryMediaKept)->Unit(benchmark::kMicrosecond);

// Switching printers each time: connect, first answer, then the query.
static void BM_QueryMediaReattached(benchmark::State& state)
{
    CMediaMonitor monitor;
    for (auto _ : state) {
        // Asking the other printer makes the monitor leave g_label, so the next query has to
        // attach again. The answer is ignored, but the time of this call is part of the result.
        monitor.QueryMedia(g_other, TRUE);
        if (monitor.QueryMedia(g_label, TRUE) != 0x003E001D) {
            state.SkipWithError("no media");
            break;
        }
    }
}
BENCHMARK(BM_QueryMediaReattached)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // When the virtual printer's requirements are missing, the program explains why and ends with
    // 0, so that it does not count as a failure; a printer that fails to start gives 1.
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 0;
    }
    VirtualPrinter printer;
    if (!printer.Start(QStringLiteral("Bench"),
                       VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\""))) {
        std::fprintf(stderr, "virtual printer: %s\n", qPrintable(printer.Error()));
        return 1;
    }
    QTemporaryDir dir;
    LxPrinterDescription::SetFolders({dir.path()});
    CLXPrinter label, other;
    // The conditions run left to right, so both descriptions are on disk before either printer is
    // opened by the name written in them. Only the first file carries the virtual printer's
    // address.
    if (!WriteDescription(dir.filePath(QStringLiteral("a.ini")), "Quenral LX-900", "Uri=" + printer.Uri().toLatin1() + "\n") ||
        !WriteDescription(dir.filePath(QStringLiteral("b.ini")), "Quenral LX-901", QByteArray()) ||
        !label.Open(QStringLiteral("Quenral LX-900")) || !other.Open(QStringLiteral("Quenral LX-901"))) {
        std::fprintf(stderr, "cannot open the bench printers\n");
        return 1;
    }
    g_printer = &printer;
    g_label = &label;
    g_other = &other;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
