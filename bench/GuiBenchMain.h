// The main of benchmarks that draw: an offscreen GUI application around the benchmark run.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

// Benchmarks of widgets run under a QApplication.
template <class Application = QGuiApplication>
int RunGuiBenchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
