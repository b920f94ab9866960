// Cost of the original-semantics formatter against the C library on the same formats.
#include "platform/base/WinFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void BM_FormatGroupedSamples(benchmark::State& state)
{
    char buf[64];
    int32_t v = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(halmora::Format(buf, sizeof buf, "%ld.%03ld", v / 1000, v % 1000));
        ++v;
    }
}
BENCHMARK(BM_FormatGroupedSamples);

static void BM_SnprintfGroupedSamples(benchmark::State& state)
{
    char buf[64];
    int v = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%d.%03d", v / 1000, v % 1000));
        ++v;
    }
}
BENCHMARK(BM_SnprintfGroupedSamples);

static void BM_FormatMixed(benchmark::State& state)
{
    char buf[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            halmora::Format(buf, sizeof buf, "%-20s %08I64d %S %.3f", "Track 01", int64_t{123456789}, u"Spur", 0.5));
}
BENCHMARK(BM_FormatMixed);

BENCHMARK_MAIN();
