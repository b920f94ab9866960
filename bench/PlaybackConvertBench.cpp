// Cost of the device hand-over conversions per sample: one 1024-frame stereo float block to
// 16, 24 and 32 bits with triangular table dither, with POW-r noise shaping, and the
// smart-dither gate on a block that falls silent.
#include "dsp/Dither.h"
#include "dsp/EngineFormat.h"
#include "playback/SampleConvert.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kFrames = 1024;

std::vector<float> MakeBlock()
{
    std::vector<float> block(2 * kFrames);
    for (int32_t i = 0; i < 2 * kFrames; ++i) block[i] = 0.7f * std::sin(0.003f * i);
    return block;
}

void SetPerSample(benchmark::State& state)
{
    state.counters["time_per_sample"] = benchmark::Counter(
        2.0 * kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <int32_t OutputType>
void BM_TableDither(benchmark::State& state)
{
    const uint32_t mode = EnterRenderThreadFloatMode();
    SetEngineSampleFormat(kEngineFloat);
    SetDitherSettings(kDitherTriangular, 0.5f);
    const std::vector<float> block = MakeBlock();
    std::vector<int32_t> out(2 * kFrames);
    OutputDither unit;
    unit.masterOutput = true;
    for (auto _ : state)
    {
        ConvertEngineBlockForDevice(&unit, OutputType, out.data(), block.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetPerSample(state);
    RestoreRenderThreadFloatMode(mode);
}
BENCHMARK_TEMPLATE(BM_TableDither, kOutput16Bit);
BENCHMARK_TEMPLATE(BM_TableDither, kOutput24Bit);
BENCHMARK_TEMPLATE(BM_TableDither, kOutput32Bit);

void BM_PowrDither16(benchmark::State& state)
{
    SetEngineSampleFormat(kEngineFloat);
    SetDitherSettings(kDitherPowr3, 0.5f);
    const std::vector<float> block = MakeBlock();
    std::vector<int16_t> out(2 * kFrames);
    OutputDither unit;
    unit.masterOutput = true;
    PrepareDitherPair(16, 48000, &unit.left, &unit.right);
    for (auto _ : state)
    {
        ConvertEngineBlockForDevice(&unit, kOutput16Bit, out.data(), block.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetPerSample(state);
    SetDitherSettings(kDitherTriangular, 0.5f);
}
BENCHMARK(BM_PowrDither16);

void BM_SmartGate16(benchmark::State& state)
{
    SetEngineSampleFormat(kEngineFloat);
    SetDitherSettings(kDitherTriangular, 0.5f);
    std::vector<float> block = MakeBlock();
    for (int32_t i = kFrames; i < 2 * kFrames; ++i) block[i] = 0.0f;
    std::vector<int16_t> out(2 * kFrames);
    OutputDither unit;
    unit.masterOutput = true;
    for (auto _ : state)
    {
        unit.gateState = 0;
        ConvertEngineBlockForDevice(&unit, kOutput16Bit, out.data(), block.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetPerSample(state);
}
BENCHMARK(BM_SmartGate16);
} // namespace

BENCHMARK_MAIN();
