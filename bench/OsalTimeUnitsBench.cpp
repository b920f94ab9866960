// Cost of one call of the time-unit formatting and parsing per unit.
#include "osal/TimeUnits.h"

#include <benchmark/benchmark.h>

static void BM_FormatPosition(benchmark::State& state)
{
    const int32_t unit = static_cast<int32_t>(state.range(0));
    char buffer[kTimeTextSize];
    int64_t position = 123456789;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FormatPositionAs(unit, nullptr, position, buffer, sizeof buffer, 0, 1, 0));
        position += 4410;
    }
}
BENCHMARK(BM_FormatPosition)
    ->Arg(TimeUnitSamples)
    ->Arg(TimeUnitMilliseconds)
    ->Arg(TimeUnitBarsBeatsTicks)
    ->Arg(TimeUnitCdTime)
    ->Arg(TimeUnitSmpte25)
    ->Arg(TimeUnitSmpte30Drop)
    ->Arg(TimeUnitFeetFrames35mm);

static void BM_ParsePosition(benchmark::State& state)
{
    const int32_t unit = static_cast<int32_t>(state.range(0));
    char buffer[kTimeTextSize];
    FormatPositionAs(unit, nullptr, 123456789, buffer, sizeof buffer, 0, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParsePositionAs(unit, nullptr, buffer, 0, 0));
}
BENCHMARK(BM_ParsePosition)
    ->Arg(TimeUnitSamples)
    ->Arg(TimeUnitMilliseconds)
    ->Arg(TimeUnitBarsBeatsTicks)
    ->Arg(TimeUnitCdTime)
    ->Arg(TimeUnitSmpte25)
    ->Arg(TimeUnitSmpte30Drop)
    ->Arg(TimeUnitFeetFrames35mm);

BENCHMARK_MAIN();
