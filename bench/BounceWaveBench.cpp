// A 64-track virtual project bounced to a 24-bit WAV file against the engine's offline render
// of the same range alone (the same blocks, nothing written): the bounce's conversion, measuring
// and writing cost "overhead_pct" on top of the render. Goal: at most 10 %.
//
// Sources: eight 16-bit stereo files of noise written here (tracks share them by eight), in
// $HALMORA_BENCH_WAV_DIR or /tmp. The program's engine wiring is installed as start-up does.
#include "app/EngineWiring.h"
#include "bounce/BouncingIntern.h"
#include "model/records/ProjectStore.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/ProjectPlayback.h"
#include "playback/UnitBlockEntry.h"
#include "playback/tests/ModelProjectFixture.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
using namespace halmora;
using Clock = std::chrono::steady_clock;

constexpr int32_t kTracks = 64;
constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = 10 * kRate;
constexpr int32_t kBlock = 1024;

std::string Folder()
{
    const char* dir = std::getenv("HALMORA_BENCH_WAV_DIR");
    const std::string f = std::string(dir && *dir ? dir : "/tmp") + "/halmora-bounce-bench";
    std::filesystem::create_directories(f);
    return f;
}

void WriteNoiseWav(const std::string& path, uint32_t seed)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    const uint32_t data = static_cast<uint32_t>(kFrames * 4), riff = 36 + data, rate = kRate, avg = kRate * 4,
                   fmt = 16;
    const uint16_t pcm = 1, channels = 2, align = 4, bits = 16;
    std::fwrite("RIFF", 1, 4, f);
    std::fwrite(&riff, 4, 1, f);
    std::fwrite("WAVEfmt ", 1, 8, f);
    std::fwrite(&fmt, 4, 1, f);
    std::fwrite(&pcm, 2, 1, f);
    std::fwrite(&channels, 2, 1, f);
    std::fwrite(&rate, 4, 1, f);
    std::fwrite(&avg, 4, 1, f);
    std::fwrite(&align, 2, 1, f);
    std::fwrite(&bits, 2, 1, f);
    std::fwrite("data", 1, 4, f);
    std::fwrite(&data, 4, 1, f);
    std::vector<int16_t> samples(2 * static_cast<size_t>(kFrames));
    for (int16_t& s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) / 8 - 4096);
    }
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

ProjektInfo* BenchProject()
{
    static ProjektInfo* project = nullptr;
    if (project)
        return project;
    static ProjectStore store{};
    static StorePools pools{};
    modelproject::StartModelStore(store, pools);
    app::InstallEngineServices();
    SetEngineSampleFormat(kEngineFloat);
    model::Settings().setStudioBuffer(kBlock);
    static std::vector<std::unique_ptr<MixerChannel>> channels;
    project = modelproject::NewChannelProject(kTracks, kRate, kFrames, Folder() + "/", channels);
    std::vector<SampleInfo*> sources;
    for (int32_t i = 0; i < 8; ++i)
    {
        const std::string path = Folder() + "/n" + std::to_string(i) + ".wav";
        WriteNoiseWav(path, 17u * static_cast<uint32_t>(i) + 1u);
        sources.push_back(modelproject::OpenStereoWav(path, kFrames, kRate));
    }
    for (int32_t t = 0; t < kTracks; ++t)
        modelproject::AddSourceObject(modelproject::TrackAt(project, t), sources[static_cast<size_t>(t % 8)], 0,
                                      kFrames);
    return project;
}

// The render alone: the bounce's engine path without conversion and writing.
double RenderOnly(ProjektInfo* project)
{
    const auto start = Clock::now();
    PlaybackProject playback;
    PlaybackSetupSettings settings;
    settings.maxFrames = kBlock;
    settings.rangeEnd = kFrames + kBlock;
    settings.meters = false;
    if (PreparePlaybackProject(project, settings, playback) == 1)
    {
        UnitOpenSettings unit;
        unit.block.studioBuffer = unit.block.ramBuffer = kBlock;
        unit.block.sampleRate = kRate;
        unit.playMode = 0x8;
        if (OpenBounceOutputUnits(&playback.Engine(), project, 0, 0x8, unit) == 1)
        {
            AudioOutUnit* u = GetAudioOutUnit(0);
            float sink = 0.0f;
            for (int64_t done = 0; done < kFrames && RenderUnitBlock(u, -1, true) == 1; done += u->aou_CurrentBlockFrames)
                sink += u->aou_WorkBuffer[0];
            benchmark::DoNotOptimize(sink);
        }
        CloseBounceOutputUnits(&playback.Engine());
    }
    ReleasePlaybackProject(playback);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BounceTo24BitWaveAgainstRender(benchmark::State& state)
{
    ProjektInfo* project = BenchProject();
    const std::string target = Folder() + "/mix24.wav";
    double render = 0.0, bounce = 0.0;
    for (auto _ : state)
    {
        render += RenderOnly(project);
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s", target.c_str());
        bounce::BounceArguments a;
        a.project = project;
        a.wholeProject = 1;
        a.fileName = file;
        a.bounceFlags = bounce::kBounce24Bit | bounce::kBounceNoDither | bounce::kBounceNoProgress;
        bounce::BounceOutcome o;
        const auto start = Clock::now();
        if (!bounce::RunBounce(a, &o))
            state.SkipWithError("the bounce failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        bounce += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["render_s"] = render / n;
    state.counters["bounce_s"] = bounce / n;
    state.counters["overhead_pct"] = 100.0 * (bounce - render) / render;
    state.counters["x_realtime"] = static_cast<double>(kFrames) / kRate / (bounce / n);
    std::filesystem::remove(target);
}
BENCHMARK(BM_BounceTo24BitWaveAgainstRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
