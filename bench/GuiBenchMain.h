// The main of benchmarks that draw: an offscreen GUI application around the benchmark run.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

inline int RunGuiBenchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
