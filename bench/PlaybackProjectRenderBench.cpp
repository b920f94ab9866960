// The whole job of an offline render: 64 stereo 16-bit 48 kHz WAV files of 60 s on disk (the
// page cache warm), each played by one object with its own gain on a track with its own pan,
// made into a virtual project with the program's records and saved as a project file; the file
// is loaded through the program's loader (start-up's engine wiring: sources opened, channels
// given), prepared through the production set-up and bounced through unit 0 into one 32-bit
// float WAV file, on one core or with render workers. BM_ProjectRender is the render of the
// loaded project ("x_realtime" is seconds of audio per second); BM_ProjectLoad times the load
// alone.
//
// The WAV files are looked for in $HALMORA_BENCH_WAV_DIR (default /tmp/halmora-bench-wav) as
// t1.wav ... t64.wav; bench/project_render_vs_sox.sh writes them with sox, warms the cache,
// times `sox -m` on the same files and runs this benchmark. The project file (bench.ZEZ) and
// the mix (mix.wav) go there.
#include "BenchStore.h"
#include "app/EngineWiring.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectPlayback.h"
#include "playback/RenderWorkers.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kBenchTracks = 64;
constexpr int32_t kBenchRate = 48000;
constexpr int64_t kBenchFrames = 60 * kBenchRate;
constexpr int32_t kBenchBlock = 4096; // the default "StudioBuffer" of a bounce

// Set by any failed run: the program then exits with 1, so that scripts see the failure.
bool g_benchFailed = false;

void BenchFail(benchmark::State& state, const char* why)
{
    g_benchFailed = true;
    state.SkipWithError(why);
}

std::string BenchWavDir()
{
    const char* dir = std::getenv("HALMORA_BENCH_WAV_DIR");
    return dir && *dir ? dir : "/tmp/halmora-bench-wav";
}

std::string BenchProjectPath() { return BenchWavDir() + "/bench.ZEZ"; }

// The data model and the engine wiring as start-up leaves them: the store, its pools and the
// page pool, then the engine's, the routing's and the project file's services.
void StartBenchProgram()
{
    halmora::bench::StartBenchStore(8);
    app::InstallEngineServices();
}

// Every open project: the loaded one and the wave projects its file opened.
void DeleteBenchProjects()
{
    while (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List))
        DeleteProjekt(static_cast<ProjektInfo*>(n));
    while (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List))
        DeleteProjekt(static_cast<ProjektInfo*>(n));
}

// The factors of a source's left and right channel in the mix, by the laws the engine
// documents: the object's gain and volume (65535 is unity), the track's fader ((volume +
// 32768) / 65535) and its pan (a balance without pan law, else the law's two sides), the
// master's fader.
std::pair<double, double> BenchTrackGains(const PlayListEntry& o, const MixerChannel& ch, const MixerChannel* master)
{
    const double object = static_cast<double>(o.ple_Gain) / 65535.0 * static_cast<double>(o.ple_Volume) / 65535.0;
    const double fader = (ch.mc_Volume + 32768.0) / 65535.0;
    const double masterFader = master ? (master->mc_Volume + 32768.0) / 65535.0 : 1.0;
    const double pan = ch.mc_Pan;
    const double law = ch.mc_CenterReduction;
    double left = pan > 0 ? (32768.0 - pan) / 32768.0 : 1.0;
    double right = pan < 0 ? (32768.0 + pan) / 32768.0 : 1.0;
    if (law != 0)
    {
        const double t = pan / 32768.0, base = 32768.0 - law;
        left = (t >= 0 ? base * (1.0 - t) : base - law * t) / 32768.0;
        right = (t >= 0 ? base + law * t : base * (1.0 + t)) / 32768.0;
    }
    const double g = object * fader * masterFader;
    return {g * left, g * right};
}

// The project of the job, saved to its file: one track per WAV file, its object playing the
// whole file with a gain of its own, the track's channel with a pan of its own, all on the
// master's output. Nothing stays open.
bool SaveBenchProject(const std::string& dir)
{
    std::vector<std::pair<double, double>> gains;
    ProjektInfo* project = NewZezProjektWithTracks(kBenchFrames, kBenchRate, kBenchTracks, 0, BenchProjectPath().c_str());
    bool ok = project != nullptr;
    ListNode* n = project ? GetHead(&project->pi_Tracks) : nullptr;
    for (int32_t i = 0; ok && i < kBenchTracks && n; ++i, n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        std::string why;
        ProjektInfo* wave = OpenWaveFileAsProjekt((dir + "/t" + std::to_string(i + 1) + ".wav").c_str(), &why);
        PlayListEntry* o = wave ? AddZezObject(track, 0, kBenchFrames, 0, ("t" + std::to_string(i + 1)).c_str()) : nullptr;
        ok = o && track->si_MixerChannel;
        if (!ok)
        {
            std::fprintf(stderr, "track %d: %s\n", i + 1, why.c_str());
            break;
        }
        SetZezObjectSource(o, static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks)));
        o->ple_Gain = 16384 + (i * 977) % 32768;
        track->si_MixerChannel->mc_Pan = static_cast<float>((i % 17) * 2048 - 16384);
    }
    for (ListNode* t = project ? GetHead(&project->pi_Tracks) : nullptr; ok && t; t = GetSucc(t))
    {
        auto* track = static_cast<SampleInfo*>(t);
        if (const auto* o = static_cast<const PlayListEntry*>(GetHead(&track->si_Objects)))
            gains.push_back(BenchTrackGains(*o, *track->si_MixerChannel, project->pi_MasterChannel));
    }
    ok = ok && SaveZezFile(project, BenchProjectPath().c_str(), 0) == 1;
    DeleteBenchProjects();
    // What each source contributes to the left and the right of the mix, for the script's
    // reference mix made by sox.
    if (ok)
    {
        std::FILE* f = std::fopen((dir + "/mix-gains.txt").c_str(), "w");
        ok = f != nullptr;
        for (const auto& [left, right] : gains)
            ok = ok && std::fprintf(f, "%.9f %.9f\n", left, right) > 0;
        ok = f && std::fclose(f) == 0 && ok;
    }
    return ok;
}

// The saved project through the program's loader, or null.
ProjektInfo* LoadBenchProject()
{
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(BenchProjectPath().c_str(), 0, &result);
    if (!p)
        std::fprintf(stderr, "load: %s\n", result.failure);
    return p;
}

bool BenchFilesExist(benchmark::State& state)
{
    struct stat st{};
    if (::stat((BenchWavDir() + "/t" + std::to_string(kBenchTracks) + ".wav").c_str(), &st) != 0)
    {
        BenchFail(state, "no WAV files: run bench/project_render_vs_sox.sh");
        return false;
    }
    static const bool saved = SaveBenchProject(BenchWavDir());
    if (!saved)
        BenchFail(state, "the project could not be made and saved");
    return saved;
}

// A 32-bit float stereo WAV file written block by block; the sizes are set when it closes.
class FloatWavWriter
{
public:
    bool Open(const std::string& path)
    {
        file_ = std::fopen(path.c_str(), "wb");
        bytes_ = 0;
        return file_ && WriteHeader();
    }
    bool Write(const float* frames, int32_t count)
    {
        const size_t n = 2 * static_cast<size_t>(count);
        bytes_ += static_cast<uint32_t>(n * sizeof(float));
        return std::fwrite(frames, sizeof(float), n, file_) == n;
    }
    bool Close()
    {
        if (!file_)
            return false;
        const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && WriteHeader();
        return std::fclose(file_) == 0 && ok;
    }

private:
    // RIFF, "fmt " of 18 bytes (IEEE float, no extension), "fact" with the frame count, "data".
    bool WriteHeader()
    {
        auto u32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
        auto u16 = [](uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); };
        uint8_t h[58];
        std::memcpy(h, "RIFF", 4);
        u32(h + 4, 50 + bytes_);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        u32(h + 16, 18);
        u16(h + 20, 3); // IEEE float
        u16(h + 22, 2);
        u32(h + 24, kBenchRate);
        u32(h + 28, kBenchRate * 8);
        u16(h + 32, 8);
        u16(h + 34, 32);
        u16(h + 36, 0);
        std::memcpy(h + 38, "fact", 4);
        u32(h + 42, 4);
        u32(h + 46, bytes_ / 8);
        std::memcpy(h + 50, "data", 4);
        u32(h + 54, bytes_);
        return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    }
    std::FILE* file_ = nullptr;
    uint32_t bytes_ = 0;
};

void BM_ProjectLoad(benchmark::State& state)
{
    if (!BenchFilesExist(state))
        return;
    for (auto _ : state)
    {
        if (!LoadBenchProject())
        {
            BenchFail(state, "load failed");
            break;
        }
        state.PauseTiming();
        DeleteBenchProjects();
        state.ResumeTiming();
    }
}

void BM_ProjectRender(benchmark::State& state)
{
    const int32_t workers = static_cast<int32_t>(state.range(0));
    if (!BenchFilesExist(state))
        return;
    SetEngineSampleFormat(kEngineFloat);
    ProjektInfo* project = LoadBenchProject();
    if (!project)
    {
        BenchFail(state, "load failed");
        return;
    }
    const std::string dir = BenchWavDir();
    int64_t frames = 0;
    for (auto _ : state)
    {
        // The whole job but the loading: preparation, the bounce and the file.
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = kBenchBlock;
        if (PreparePlaybackProject(project, settings, playback) != 1)
        {
            BenchFail(state, "prepare failed");
            break;
        }
        StartPlayMultiCpuThreads(workers, 1, true);
        UnitOpenSettings unitSettings;
        unitSettings.block.studioBuffer = kBenchBlock;
        unitSettings.playMode = 0x8; // stop at the end
        FloatWavWriter out;
        if (!out.Open(dir + "/mix.wav") || OpenBounceOutputUnits(&playback.Engine(), project, 0, 0, unitSettings) != 1)
        {
            BenchFail(state, "open failed");
            break;
        }
        AudioOutUnit* unit = GetAudioOutUnit(0);
        for (int64_t done = 0; done < kBenchFrames;)
        {
            if (!RenderUnitBlock(unit, 0, true))
            {
                BenchFail(state, "render failed");
                break;
            }
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBenchBlock, kBenchFrames - done));
            out.Write(unit->aou_WorkBuffer.get(), n);
            done += n;
        }
        CloseBounceOutputUnits(&playback.Engine());
        out.Close();
        StartPlayMultiCpuThreads(0);
        frames += kBenchFrames;
    }
    DeleteBenchProjects();
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kBenchRate,
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_ProjectLoad)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRender)->Arg(0)->Arg(4)->ArgName("workers")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    StartBenchProgram();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_benchFailed ? 1 : 0;
}
