// Copies and appends of the reference-counted string against std::string.
#include "osal/YqString.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_YqStringCopy(benchmark::State& state)
{
    const YqOSAL::YqString source('x', static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        YqOSAL::YqString copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_YqStringCopy)->Arg(16)->Arg(200)->Arg(4000);

static void BM_StdStringCopy(benchmark::State& state)
{
    const std::string source(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy)->Arg(16)->Arg(200)->Arg(4000);

// Builds a text of range(0) bytes by appending eight-byte pieces.
static void BM_YqStringAppend(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0)) / 8;
    for (auto _ : state)
    {
        YqOSAL::YqString s;
        for (int i = 0; i < pieces; ++i)
            s += "abcdefgh";
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_YqStringAppend)->Arg(64)->Arg(512)->Arg(4096);

static void BM_StdStringAppend(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0)) / 8;
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < pieces; ++i)
            s += "abcdefgh";
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAppend)->Arg(64)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();
