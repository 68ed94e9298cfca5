/*
 * Times two small helpers: MulDiv, where each masked result feeds the next call, and Sprintf
 * filling a wide format with two strings and a number.
 */
#include "platform/LxFormat.h"
#include "platform/LxMath.h"

#include <benchmark/benchmark.h>

static void BM_MulDiv(benchmark::State& state)
{
    int32_t a = 12345;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a = MulDiv(a, 7200, 254) & 0xFFFF);
    }
}
BENCHMARK(BM_MulDiv);

static void BM_Sprintf(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(LxFormat::Sprintf(u"%s - [%s] - [%d]", {QStringLiteral("Layout"), QStringLiteral("Sheet1"), 3}));
    }
}
BENCHMARK(BM_Sprintf);
