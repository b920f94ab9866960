// The whole job of an offline render: 64 stereo 16-bit 48 kHz WAV files of 60 s on disk (the
// page cache warm), each played by one object with its own gain on a track with its own pan,
// made into a virtual project with the data model's records, prepared through the production
// set-up and bounced through unit 0 into one 32-bit float WAV file, on one core or with render
// workers. One iteration is the whole render; "x_realtime" is seconds of audio per second.
//
// The WAV files are looked for in $HALMORA_BENCH_WAV_DIR (default /tmp/halmora-bench-wav) as
// t1.wav ... t64.wav; bench/project_render_vs_sox.sh writes them with sox, warms the cache,
// times `sox -m` on the same files and runs this benchmark. The mix goes to mix.wav there.
#include "model/ExecListOps.h"
#include "model/NewProjekt.h"
#include "model/ObjectRecords.h"
#include "model/PlayListEntry.h"
#include "model/ProjectStore.h"
#include "model/ProjektClose.h"
#include "model/ProjektCreate.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"
#include "model/SampleRecords.h"
#include "model/StorePools.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "playback/ChannelRecords.h"
#include "playback/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectPlayback.h"
#include "playback/RenderWorkers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kBenchTracks = 64;
constexpr int32_t kBenchRate = 48000;
constexpr int64_t kBenchFrames = 60 * kBenchRate;
constexpr int32_t kBenchBlock = 4096; // the default "StudioBuffer" of a bounce

std::string BenchWavDir()
{
    const char* dir = std::getenv("HALMORA_BENCH_WAV_DIR");
    return dir && *dir ? dir : "/tmp/halmora-bench-wav";
}

// The data model as start-up leaves it: the store, its pools and the page pool.
void StartBenchModel()
{
    static auto* store = new ProjectStore{};
    model::InitStorePools(&store->sb_Pools);
    model::SetStorePools(&store->sb_Pools);
    InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
    InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
    InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
    store->sb_PageLimit = 8;
    g_ProjectStore = store;
}

// The project of the job, from the model's records: one track per file, its object playing the
// whole file with a gain of its own, the track's channel with a pan of its own, all on unit 0.
struct BenchProject
{
    ProjektInfo* project = nullptr;
    std::vector<SampleInfo*> sources;
    std::vector<std::unique_ptr<MixerChannel>> channels;

    bool Build(const std::string& dir)
    {
        char name[] = "bench";
        char folder[] = "/tmp/";
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = kBenchTracks;
        request.np_SampleRate = kBenchRate;
        request.np_Bits = 32;
        request.np_Length = kBenchFrames;
        request.np_Name = name;
        request.np_ProjektDir = folder;
        request.np_Options = NPO_NO_MASTER_TRACK | NPO_NO_SPACE_CHECK | NPO_NEVER_REUSE | NPO_NO_DEFAULT_ROUTING;
        request.np_SampleFlags = NPS_FILES_EXIST;
        project = CreateProjekt(&request);
        if (!project)
            return false;
        project->pi_Length = kBenchFrames;
        int32_t i = 0;
        for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n), ++i)
        {
            auto* track = static_cast<SampleInfo*>(n);
            NewSample source{};
            source.ns_Length = kBenchFrames;
            source.ns_Bits = 16;
            source.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_STEREO;
            char file[MAX_PATH];
            std::snprintf(file, sizeof file, "%s/t%d.wav", dir.c_str(), i + 1);
            SampleInfo* si = CreateSample(nullptr, &source, file, 0);
            if (!si)
                return false;
            si->si_SampleRate = kBenchRate;
            sources.push_back(si);

            channels.push_back(std::make_unique<MixerChannel>());
            MixerChannel* c = channels.back().get();
            InitMixerChannel(c);
            InitTrackChannelDefaults(c, kKeepCenterReduction, 0.0f);
            c->mc_Output = 0;
            c->mc_Pan = static_cast<float>((i % 17) * 2048 - 16384);
            track->si_MixerChannel = c;

            PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
            o->ple_StartZeit = 0;
            o->ple_EndZeit = kBenchFrames;
            o->ple_SourceEnd = kBenchFrames;
            o->ple_Volume = 16384 + (i * 977) % 32768;
            o->ple_SI = si;
            AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
        }
        return true;
    }
    ~BenchProject()
    {
        if (project)
        {
            for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
                static_cast<SampleInfo*>(n)->si_MixerChannel = nullptr;
            DeleteProjekt(project);
        }
        for (SampleInfo* s : sources)
            DeleteSample(nullptr, s, 0);
    }
};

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

void BM_ProjectRender(benchmark::State& state)
{
    const int32_t workers = static_cast<int32_t>(state.range(0));
    const std::string dir = BenchWavDir();
    struct stat st{};
    if (::stat((dir + "/t" + std::to_string(kBenchTracks) + ".wav").c_str(), &st) != 0)
    {
        state.SkipWithError("no WAV files: run bench/project_render_vs_sox.sh");
        return;
    }
    SetEngineSampleFormat(kEngineFloat);
    BenchProject bench;
    if (!bench.Build(dir))
    {
        state.SkipWithError("project failed");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state)
    {
        // The whole job but the loading: preparation, the bounce and the file.
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = kBenchBlock;
        if (PreparePlaybackProject(bench.project, settings, playback) != 1)
        {
            state.SkipWithError("prepare failed");
            break;
        }
        StartPlayMultiCpuThreads(workers, 1, true);
        UnitOpenSettings unitSettings;
        unitSettings.block.studioBuffer = kBenchBlock;
        unitSettings.playMode = 0x8; // stop at the end
        FloatWavWriter out;
        if (!out.Open(dir + "/mix.wav") ||
            OpenBounceOutputUnits(&playback.Engine(), bench.project, 0, 0, unitSettings) != 1)
        {
            state.SkipWithError("open failed");
            break;
        }
        AudioOutUnit* unit = GetAudioOutUnit(0);
        for (int64_t done = 0; done < kBenchFrames;)
        {
            if (!RenderUnitBlock(unit, 0, true))
            {
                state.SkipWithError("render failed");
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
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kBenchRate,
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_ProjectRender)->Arg(0)->Arg(4)->ArgName("workers")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    StartBenchModel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
