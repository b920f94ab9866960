// Offline loudness measurement (integrated, range and true peak) beside libebur128 in the same
// modes, and the cost of one metering feed against a memcpy of its block. Goals: at least
// libebur128's speed; a feed at most twice its memcpy.
#include "metering/LoudnessTypes.h"
#include "metering/OfflineLoudnessMeter.h"
#include "metering/VisuDataEngine.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kRate = 48000;

// One minute of varying noise, measured 60 times over for an hour.
const std::vector<float>& MinuteOf(int32_t channels)
{
    static std::vector<float> minutes[8];
    std::vector<float>& v = minutes[channels];
    if (v.empty())
    {
        uint32_t state = 12345;
        double z = 0.0;
        for (int64_t i = 0; i < int64_t{kRate} * 60 * channels; ++i)
        {
            state = state * 1664525u + 1013904223u;
            z = 0.7 * z + 0.3 * (static_cast<int32_t>(state) / 2147483648.0);
            const double level = std::pow(10.0, (-30.0 + 10.0 * std::sin(i / (kRate * 3.0 * channels))) / 20.0);
            v.push_back(static_cast<float>(z * level * 4.0));
        }
    }
    return v;
}

void BM_OfflineLoudnessHour(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const std::vector<float>& minute = MinuteOf(channels);
    for (auto _ : state)
    {
        halmora::OfflineLoudnessMeter meter;
        meter.MeasureAtRate(kRate, channels, 0);
        for (int32_t m = 0; m < 60; ++m)
            meter.PushInterleaved(minute.data(), static_cast<int32_t>(minute.size() / channels));
        meter.Flush();
        benchmark::DoNotOptimize(meter.Results().integrated);
    }
}
BENCHMARK(BM_OfflineLoudnessHour)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_Libebur128Hour(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const std::vector<float>& minute = MinuteOf(channels);
    for (auto _ : state)
    {
        ebur128_state* st = ebur128_init(static_cast<unsigned>(channels), kRate,
                                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        if (channels == 6)
        {
            ebur128_set_channel(st, 3, EBUR128_UNUSED);
            ebur128_set_channel(st, 4, EBUR128_LEFT_SURROUND);
            ebur128_set_channel(st, 5, EBUR128_RIGHT_SURROUND);
        }
        for (int32_t m = 0; m < 60; ++m)
            ebur128_add_frames_float(st, minute.data(), minute.size() / static_cast<size_t>(channels));
        double lufs = 0.0, lra = 0.0;
        ebur128_loudness_global(st, &lufs);
        ebur128_loudness_range(st, &lra);
        benchmark::DoNotOptimize(lufs + lra);
        ebur128_destroy(&st);
    }
}
BENCHMARK(BM_Libebur128Hour)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

constexpr int32_t kFeedFrames = 512;

void BM_FeedBlock(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    halmora::CVisuDataEngine engine(2);
    engine.SetRingFormat(0, channels);
    const std::vector<float> block(static_cast<size_t>(kFeedFrames * channels), 0.25f);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.Feed(false, false, block.data(), halmora::kVisuFormatFloat, channels,
                                             kFeedFrames, 0, kFeedFrames, 0, 0));
}
BENCHMARK(BM_FeedBlock)->Arg(2)->Arg(6);

void BM_MemcpyBlock(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const std::vector<float> block(static_cast<size_t>(kFeedFrames * channels), 0.25f);
    std::vector<float> ring(static_cast<size_t>(halmora::kVisuMinRingFrames * channels));
    size_t at = 0;
    for (auto _ : state)
    {
        std::memcpy(ring.data() + at, block.data(), block.size() * sizeof(float));
        at = (at + block.size()) % (ring.size() - block.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBlock)->Arg(2)->Arg(6);
} // namespace
BENCHMARK_MAIN();
