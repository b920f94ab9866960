// Cost of the float render kernels per track for one 1024-frame stereo block at 48 kHz:
// gain and pan mixing alone, and with the four-band equaliser and the dynamics on. The
// "tracks_per_core" counter is how many such tracks one core renders in real time.
#include "playback/ChannelDynamics.h"
#include "playback/ChannelEq.h"
#include "dsp/EngineFormat.h"
#include "playback/GainKernels.h"
#include "playback/MixBuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kFrames = 1024;
constexpr int32_t kRate = 48000;
constexpr int32_t kTracks = 64;

struct BenchTrack
{
    std::vector<float> source = std::vector<float>(2 * kFrames);
    EqFilterState eq[4];
    EqBandSettings bands[4];
    DynamicsParams dynamics;
    int32_t pan = 0;
};

// Bell band for the benchmark: all-pass mix with gain K at the centre frequency.
EqFilterState BenchBell(float frequency, float bandwidth, float gainDb)
{
    const double w0 = 2.0 * std::numbers::pi * frequency / kRate;
    const double tb = std::tan(2.0 * std::numbers::pi * bandwidth / kRate / 2.0);
    EqFilterState s;
    s.u = static_cast<float>((1.0 - tb) / (1.0 + tb));
    s.t = static_cast<float>(-std::cos(w0) * (1.0 + s.u));
    s.o = 0.5f;
    s.v = 0.5f * std::pow(10.0f, gainDb / 20.0f);
    return s;
}

std::vector<BenchTrack> MakeTracks()
{
    std::vector<BenchTrack> tracks(kTracks);
    const float freqs[4] = {100, 1000, 5000, 10000};
    for (int32_t t = 0; t < kTracks; ++t)
    {
        BenchTrack& tr = tracks[t];
        for (int32_t i = 0; i < kFrames; ++i)
        {
            tr.source[2 * i] = 0.5f * std::sin(0.01f * (i + 7 * t));
            tr.source[2 * i + 1] = 0.4f * std::sin(0.013f * (i + 3 * t));
        }
        for (int b = 0; b < 4; ++b)
        {
            tr.bands[b].gain = b % 2 ? -3.0f : 4.0f;
            tr.eq[b] = BenchBell(freqs[b], freqs[b] / 2, tr.bands[b].gain);
        }
        tr.dynamics.attack = 10.0f;
        tr.dynamics.release = 100.0f;
        tr.dynamics.threshold = -20.0f;
        tr.dynamics.ratio = 4.0f;
        tr.dynamics.Prepare(kRate, 2, kEngineFloat, true);
        tr.pan = (t * 997) % 65536 - 32768;
    }
    return tracks;
}

void SetTrackCounters(benchmark::State& state)
{
    const double blockSeconds = static_cast<double>(kFrames) / kRate;
    state.counters["tracks_per_core"] =
        benchmark::Counter(kTracks * blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time_per_sample"] = benchmark::Counter(
        2.0 * kFrames * kTracks,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Source render stand-in, volume ramp, pan with a -3 dB law, mix into the master bus.
void MixTrack(BenchTrack& tr, float* work, float* master)
{
    std::memcpy(work, tr.source.data(), sizeof(float) * 2 * kFrames);
    RampGainFloat(work, 2 * kFrames, 16000, 16384, 65536, 2);
    PanStereo(work, 0, master, 0, kFrames, tr.pan, 0, 0, 9598);
}

void BM_TrackGainPanMix(benchmark::State& state)
{
    const uint32_t mode = EnterRenderThreadFloatMode();
    SetEngineSampleFormat(kEngineFloat);
    std::vector<BenchTrack> tracks = MakeTracks();
    std::vector<float> work(2 * kFrames), master(2 * kFrames);
    for (auto _ : state)
    {
        std::memset(master.data(), 0, sizeof(float) * master.size());
        for (BenchTrack& tr : tracks) MixTrack(tr, work.data(), master.data());
        benchmark::DoNotOptimize(master.data());
        benchmark::ClobberMemory();
    }
    SetTrackCounters(state);
    RestoreRenderThreadFloatMode(mode);
}
BENCHMARK(BM_TrackGainPanMix);

void BM_TrackEqDynamicsMix(benchmark::State& state)
{
    const uint32_t mode = EnterRenderThreadFloatMode();
    SetEngineSampleFormat(kEngineFloat);
    std::vector<BenchTrack> tracks = MakeTracks();
    std::vector<float> work(2 * kFrames), master(2 * kFrames);
    const EqFilterSetFloat filters;
    for (auto _ : state)
    {
        std::memset(master.data(), 0, sizeof(float) * master.size());
        for (BenchTrack& tr : tracks)
        {
            std::memcpy(work.data(), tr.source.data(), sizeof(float) * 2 * kFrames);
            EqCascadeFloat(filters, tr.eq, tr.bands, 4, work.data(), kFrames, 2, 0.0f, 2);
            DynamicsStereo(tr.dynamics, work.data(), kFrames);
            CleanFloatBlock(work.data(), 2 * kFrames, 1);
            RampGainFloat(work.data(), 2 * kFrames, 16000, 16384, 65536, 2);
            PanStereo(work.data(), 0, master.data(), 0, kFrames, tr.pan, 0, 0, 9598);
        }
        benchmark::DoNotOptimize(master.data());
        benchmark::ClobberMemory();
    }
    SetTrackCounters(state);
    RestoreRenderThreadFloatMode(mode);
}
BENCHMARK(BM_TrackEqDynamicsMix);

// Single kernels over one block, in ns per sample.
template <typename Fn>
void RunKernel(benchmark::State& state, Fn fn)
{
    const uint32_t mode = EnterRenderThreadFloatMode();
    SetEngineSampleFormat(kEngineFloat);
    std::vector<BenchTrack> tracks = MakeTracks();
    std::vector<float> work(tracks[0].source), master(2 * kFrames);
    for (auto _ : state)
    {
        fn(tracks[0], work.data(), master.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::DoNotOptimize(master.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_sample"] = benchmark::Counter(
        2.0 * kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    RestoreRenderThreadFloatMode(mode);
}

void BM_KernelMixBufferAdd(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack&, float* w, float* m) { MixBufferAdd(m, w, 2 * kFrames); });
}
BENCHMARK(BM_KernelMixBufferAdd);

void BM_KernelMixSampleBufferScaled(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack&, float* w, float* m) { MixSampleBuffer(m, w, 0, kFrames, 0, 0, 0.7f); });
}
BENCHMARK(BM_KernelMixSampleBufferScaled);

void BM_KernelRampGainStereo(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack&, float* w, float*) { RampGainFloat(w, 2 * kFrames, 16384, 16384, 65536, 2); });
}
BENCHMARK(BM_KernelRampGainStereo);

void BM_KernelPanStereoLaw(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack&, float* w, float* m) { PanStereo(w, 0, m, 0, kFrames, 1000, 0, 0, 9598); });
}
BENCHMARK(BM_KernelPanStereoLaw);

void BM_KernelEqCascade4(benchmark::State& state)
{
    const EqFilterSetFloat filters;
    RunKernel(state, [&](BenchTrack& tr, float* w, float*) {
        EqCascadeFloat(filters, tr.eq, tr.bands, 4, w, kFrames, 2, 0.0f, 2);
    });
}
BENCHMARK(BM_KernelEqCascade4);

void BM_KernelDynamicsStereo(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack& tr, float* w, float*) { DynamicsStereo(tr.dynamics, w, kFrames); });
}
BENCHMARK(BM_KernelDynamicsStereo);

void BM_KernelCleanFloatBlock(benchmark::State& state)
{
    RunKernel(state, [](BenchTrack&, float* w, float*) { CleanFloatBlock(w, 2 * kFrames, 1); });
}
BENCHMARK(BM_KernelCleanFloatBlock);
} // namespace
BENCHMARK_MAIN();
