// Cost of one track block through the block renderer: objects with fades read from a sine
// source, the channel's default order string (volume, pan, equaliser on) and the unit's sum.
// "tracks_per_core" is how many such tracks one core renders in real time at 48 kHz.
#include "model/records/PlayListEntry.h"
#include "dsp/EngineFormat.h"
#include "playback/EngineProject.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectBlockRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kFrames = 1024;
constexpr int32_t kRate = 48000;

class SineReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return int64_t{1} << 30; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        for (int32_t i = 0; i < frames; ++i)
            destination[2 * i] = destination[2 * i + 1] =
                0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(position + i)));
        return 1;
    }
};

class BenchHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return &reader; }
    SineReader reader;
};

void BM_TrackBlock(benchmark::State& state)
{
    SetEngineSampleFormat(kEngineFloat);
    BenchHost host;
    auto channel = std::make_unique<MixerChannel>();
    auto master = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    InitMixerChannel(master.get());
    channel->mc_Flags &= ~MC_F_EQ_OFF;
    channel->mc_Eq.bands[1].gain = 3.0f;
    channel->mc_Pan = -8000.0f;
    PrepareChannelEngine(channel.get(), kFrames);

    // Objects of 3000 frames with 500-frame fades, overlapping by their fades.
    std::vector<PlayListEntry> objects(64);
    std::vector<PlayListEntry*> list;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        PlayListEntry& o = objects[i];
        o = PlayListEntry{};
        o.ple_StartZeit = static_cast<int64_t>(i) * 2500;
        o.ple_EndZeit = o.ple_StartZeit + 3000;
        o.ple_FadeInLen = o.ple_FadeOutLen = 500;
        o.ple_FadeInCurve = 50;
        o.ple_Flags = i % 2 ? 0x100u : 0x2000000u;
        o.ple_Volume = o.ple_Gain = 65535;
        list.push_back(&o);
    }
    std::vector<float> trackBuffer(2 * kFrames), objectBuffer(2 * kFrames), unit(2 * kFrames);
    PlaybackTrack track;
    track.channel = channel.get();
    track.objects = list.data();
    track.objectCount = static_cast<int32_t>(list.size());
    track.objectView.userFlags = 0x1000;
    track.trackBuffer = trackBuffer.data();
    track.objectBuffer = objectBuffer.data();
    track.capacityFrames = kFrames;
    EngineProject project;
    project.env.objects.host = &host;
    project.env.objects.sampleRate = kRate;
    project.env.master = project.master = master.get();
    project.length = 64 * 2500;
    EngineTrackSetup setup;
    setup.track = &track;
    if (PrepareEngineProject(project, {setup}, kFrames) != 1)
    {
        state.SkipWithError("prepare failed");
        return;
    }
    float* targets[1] = {unit.data()};
    ProjectBlockRequest request;
    request.frames = kFrames;
    request.unitTargets = targets;
    request.unitTargetCount = 1;

    const uint32_t mode = EnterRenderThreadFloatMode();
    for (auto _ : state)
    {
        RenderProjectBlock(project, request);
        request.start = (request.start + kFrames) % (64 * 2500);
        benchmark::DoNotOptimize(unit.data());
    }
    RestoreRenderThreadFloatMode(mode);
    const double blockSeconds = static_cast<double>(kFrames) / kRate;
    state.counters["tracks_per_core"] = benchmark::Counter(
        blockSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    FreeEngineProject(project);
    FreeChannelEngine(channel.get());
}
BENCHMARK(BM_TrackBlock);
} // namespace

BENCHMARK_MAIN();
