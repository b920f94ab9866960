// Cost of sends in the offline render: 256 stereo tracks, each on unit 0 and with 0 or 8 sends
// spread over 16 buses, in 1024-frame blocks at 48 kHz on the block thread alone. The
// "per_send_ns" counter of the 8-send run minus the 0-send run's block time per send, set beside
// BM_StereoBlockAdd (one scaled stereo block addition, measured in the same program), shows what
// one send costs against the addition it must at least do: the target is at most 1.5 x.
#include "playback/MixBuffer.h"
#include "playback/tests/OfflineProjectFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace halmora;
using halmora::offline::OfflineProject;

namespace
{
constexpr int32_t kFrames = 1024;
constexpr int32_t kRate = 48000;
constexpr int64_t kLength = 10 * kRate;
constexpr int32_t kTracks = 256;
constexpr int32_t kBuses = 16;

class FlatReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return kLength; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        for (int32_t i = 0; i < 2 * frames; ++i)
            destination[i] = 0.01f * static_cast<float>((position + i / 2) % 97);
        return 1;
    }
};

void BM_TrackSends(benchmark::State& state)
{
    const int32_t sends = static_cast<int32_t>(state.range(0));
    FlatReader reader;
    OfflineProject p(kFrames);
    p.engine.sampleRate = kRate;
    p.engine.env.objects.sampleRate = kRate;
    int32_t buses[kBuses];
    for (int32_t b = 0; b < kBuses; ++b)
    {
        buses[b] = p.AddTrack({}, 0, true);
        p.RouteToUnit(buses[b], 0.5f);
    }
    for (int32_t i = 0; i < kTracks; ++i)
    {
        const int32_t t = p.AddTrack({}, 0, false, &reader);
        p.RouteToUnit(t, 0.1f);
        for (int32_t s = 0; s < sends; ++s)
            p.Send(t, buses[(i + s * 3) % kBuses], 0.2f);
    }
    if (p.Prepare(kLength) != 1)
    {
        state.SkipWithError("prepare failed");
        return;
    }
    StartPlayMultiCpuThreads(0);
    UnitOpenSettings settings;
    settings.block.studioBuffer = kFrames;
    if (OpenBounceOutputUnits(&p.engine, nullptr, 0, 0, settings) != 1)
    {
        state.SkipWithError("open failed");
        return;
    }
    AudioOutUnit* unit = GetAudioOutUnit(0);
    for (auto _ : state)
    {
        if (!RenderUnitBlock(unit, 0, true))
        {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(unit->aou_WorkBuffer[0]);
    }
    CloseBounceOutputUnits(&p.engine);
    state.counters["per_send_ns"] = benchmark::Counter(
        sends > 0 ? static_cast<double>(kTracks * sends) : 1.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StereoBlockAdd(benchmark::State& state)
{
    std::vector<float> src(2 * kFrames, 0.25f), dst(2 * kFrames, 0.0f);
    for (auto _ : state)
    {
        MixBufferAddScaled(dst.data(), src.data(), 2 * kFrames, 0.2f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_StereoBlockAdd)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackSends)->Arg(0)->Arg(8)->ArgName("sends")->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
