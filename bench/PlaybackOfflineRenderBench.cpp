// Offline render speed of the block renderer as a multiple of real time: N stereo tracks, each
// with its fader, pan and one send into an aux bus, bounced through unit 0 in 1024-frame blocks
// at 48 kHz, by number of render workers. "x_realtime" is seconds of audio per second of render.
#include "playback/tests/OfflineProjectFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace halmora;
using halmora::offline::OfflineProject;

namespace
{
constexpr int32_t kBenchFrames = 1024;
constexpr int32_t kBenchRate = 48000;
constexpr int64_t kBenchLength = 10 * kBenchRate;

class BenchSineReader : public ObjectSourceReader
{
public:
    BenchSineReader()
    {
        for (int32_t i = 0; i < 2 * kPeriod; ++i)
            table_[i] = 0.3f * static_cast<float>(std::sin(6.283185307179586 * (i / 2) / kPeriod)) * (i % 2 ? -1.0f : 1.0f);
    }
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return kBenchLength; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        // A cheap periodic signal: the benchmark measures the engine, not the source.
        int32_t p = static_cast<int32_t>(position % kPeriod);
        for (int32_t done = 0; done < frames;)
        {
            const int32_t n = std::min(frames - done, kPeriod - p);
            std::memcpy(destination + 2 * done, table_ + 2 * p, sizeof(float) * 2 * static_cast<size_t>(n));
            done += n;
            p = 0;
        }
        return 1;
    }

private:
    static constexpr int32_t kPeriod = 480;
    float table_[2 * kPeriod];
};

void BM_OfflineRender(benchmark::State& state)
{
    const int32_t tracks = static_cast<int32_t>(state.range(0));
    const int32_t workers = static_cast<int32_t>(state.range(1));
    BenchSineReader reader;
    OfflineProject p(kBenchFrames);
    p.engine.sampleRate = kBenchRate;
    p.engine.env.objects.sampleRate = kBenchRate;
    const int32_t aux = p.AddTrack({}, 0, true);
    p.RouteToUnit(aux, 0.5f);
    for (int32_t i = 0; i < tracks; ++i)
    {
        const int32_t t = p.AddTrack({}, 0, false, &reader);
        MixerChannel& ch = p.tracks[static_cast<size_t>(t)]->channel;
        ch.mc_Volume = 20000.0f;
        ch.mc_Pan = static_cast<float>((i % 17) * 1024 - 8192);
        p.RouteToUnit(t, 0.1f);
        p.Send(t, aux, 0.2f);
    }
    if (p.Prepare(kBenchLength) != 1)
    {
        state.SkipWithError("prepare failed");
        return;
    }
    // As a bounce with the default settings runs: 16 job sets.
    StartPlayMultiCpuThreads(workers, PlayWorkerSetsFor(PlayWorkerSettings{}));
    UnitOpenSettings settings;
    settings.block.studioBuffer = kBenchFrames;
    if (OpenBounceOutputUnits(&p.engine, nullptr, 0, 0, settings) != 1)
    {
        state.SkipWithError("open failed");
        return;
    }
    AudioOutUnit* unit = GetAudioOutUnit(0);
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (!RenderUnitBlock(unit, 0, true))
        {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(unit->aou_WorkBuffer[0]);
        frames += kBenchFrames;
    }
    CloseBounceOutputUnits(&p.engine);
    StartPlayMultiCpuThreads(0);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kBenchRate,
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_OfflineRender)
    ->ArgsProduct({{16, 64, 256, 1000}, {0, 1, 3, 4}})
    ->ArgNames({"tracks", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
