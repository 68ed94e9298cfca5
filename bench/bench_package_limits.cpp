// Opening the packages built to exhaust the reader (the package tests make them), and an
// ordinary large layout of 5,000 objects on 50 sheets: time per open, and the peak resident
// memory while it runs ("peak_MB", the high-water mark reset before each input; "grew_MB",
// that mark above what the process held before the open). Each hostile input should end
// within 2 s and 300 MB. The largest files the limits let through are measured too.
#include "tests/layout/files/HostilePackages.h"

#include "layout/LxDoc.h"
#include "layout/files/PackageLimits.h"
#include "platform/LxMessageBox.h"
#include "printer/LxPrinterDescription.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in MB.
double StatusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// Resets the resident high-water mark to what the process holds now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<HostilePackages::Input> Inputs()
{
    std::vector<HostilePackages::Input> inputs = HostilePackages::All();
    for (HostilePackages::Input& input : HostilePackages::AtTheLimits(PackageLimits::kMaxObjects, PackageLimits::kMaxElements))
        inputs.push_back(std::move(input));
    return inputs;
}

void BM_OpenPackage(benchmark::State& state)
{
    const HostilePackages::Input input = Inputs()[size_t(state.range(0))];
    state.SetLabel(input.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.lbx"));
    if (!input.write(path, dir.filePath(QStringLiteral("scratch.zip")))) {
        state.SkipWithError("cannot write the input");
        return;
    }
    QFile::remove(dir.filePath(QStringLiteral("scratch.zip")));
    double peak = 0, grew = 0;
    bool loaded = false;
    for (auto _ : state) {
        CLxDoc doc;
        doc.InitNewDocument(FALSE);
        const double before = StatusMB("VmRSS");
        ResetPeak();
        loaded = doc.OnOpenDocument(path);
        peak = std::max(peak, StatusMB("VmHWM"));
        grew = std::max(grew, StatusMB("VmHWM") - before);
        doc.CloseLockFile();
    }
    if (loaded != input.loads)
        state.SkipWithError(input.loads ? "did not load" : "loaded");
    state.counters["peak_MB"] = peak;
    state.counters["grew_MB"] = grew;
}
BENCHMARK(BM_OpenPackage)->DenseRange(0, int(Inputs().size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
