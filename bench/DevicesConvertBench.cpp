// The driver-buffer converters on blocks of 256 samples against a memcpy of the same bytes.
// Counter:
//   memcpy_share_pct   the converter's bytes per second as a share of memcpy's (goal: 30 or more)
#include "devices/AsioConvert.h"
#include "platform/audio/AsioDriver.h"
#include "dsp/Dither.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kSamples = 256;

// Bytes per second of a memcpy of `bytes`, measured once per size.
double MemcpyRate(int32_t bytes)
{
    std::vector<uint8_t> from(static_cast<size_t>(bytes), 1), to(static_cast<size_t>(bytes));
    const auto start = std::chrono::steady_clock::now();
    const int32_t rounds = 200000;
    for (int32_t i = 0; i < rounds; ++i)
    {
        std::memcpy(to.data(), from.data(), static_cast<size_t>(bytes));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(bytes) * rounds / seconds;
}

void Report(benchmark::State& state, int32_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["memcpy_share_pct"] = benchmark::Counter(
        100.0 * bytes / MemcpyRate(bytes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FloatToAsio(benchmark::State& state)
{
    const int32_t type = static_cast<int32_t>(state.range(0));
    halmora::SetDitherSettings(halmora::kDitherNone, 0.5f);
    std::vector<float> floats(kSamples);
    for (int32_t i = 0; i < kSamples; ++i) floats[static_cast<size_t>(i)] = std::sin(i * 0.01f) * 0.5f;
    std::vector<uint8_t> out(static_cast<size_t>(kSamples) * 8);
    for (auto _ : state)
    {
        uint8_t* d = out.data();
        halmora::FloatToAsio(type, &d, floats.data(), kSamples, 1, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, kSamples * halmora::GetAsioSampleBytes(type));
    halmora::SetDitherSettings(halmora::kDitherTriangular, 0.5f);
}
BENCHMARK(BM_FloatToAsio)->Arg(kAsioInt16Lsb)->Arg(kAsioInt24Lsb)->Arg(kAsioInt32Lsb)->Arg(kAsioFloat32Lsb)->Arg(kAsioInt32Msb);

void BM_AsioToFloat(benchmark::State& state)
{
    const int32_t type = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> in(static_cast<size_t>(kSamples) * 8, 0x11), scratch(static_cast<size_t>(kSamples) * 8);
    std::vector<float> out(kSamples);
    for (auto _ : state)
    {
        halmora::AsioToFloat(type, in.data(), out.data(), kSamples, false, scratch.data());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, kSamples * halmora::GetAsioSampleBytes(type));
}
BENCHMARK(BM_AsioToFloat)->Arg(kAsioInt16Lsb)->Arg(kAsioInt24Lsb)->Arg(kAsioInt32Lsb)->Arg(kAsioFloat32Lsb)->Arg(kAsioInt32Msb);
} // namespace

BENCHMARK_MAIN();
