// Saving and loading a project file with many markers and ranges, and typing it: the costs a
// user feels on every save (the "~" file is typed before it replaces the project file).
#include "BenchStore.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string BenchPath()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/halmora-zezbench-" + std::to_string(getpid()) + ".ZEZ";
}

// The data model as start-up leaves it: store, pools and projectio's releases.
void BenchModel()
{
    static const bool ready = [] {
        halmora::bench::StartBenchStore();
        InstallProjectFileServices();
        return true;
    }();
    (void)ready;
}

void BenchFree(ProjektInfo* p)
{
    if (p)
        DeleteProjekt(p);
}

ProjektInfo* BenchProject(int markers)
{
    BenchModel();
    ProjektInfo* p = NewZezProjekt(48000LL * 3600, 48000);
    for (int i = 0; i < markers; ++i)
    {
        AddZezMarker(p, i & 1, 48000LL * i, ("Marker " + std::to_string(i)).c_str());
        if (i % 4 == 0)
            AddZezRange(p, 48000LL * i, 48000LL * i + 1000, "Range");
    }
    return p;
}

// Saves the project `build` makes, over and over.
void RunSave(benchmark::State& state, ProjektInfo* (*build)(int))
{
    ProjektInfo* p = build(static_cast<int>(state.range(0)));
    const std::string path = BenchPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveZezFile(p, path.c_str(), 0));
    std::remove(path.c_str());
    BenchFree(p);
}

// Loads the saved project `build` makes, over and over; freeing it is not timed.
void RunLoad(benchmark::State& state, ProjektInfo* (*build)(int))
{
    ProjektInfo* p = build(static_cast<int>(state.range(0)));
    const std::string path = BenchPath();
    SaveZezFile(p, path.c_str(), 0);
    BenchFree(p);
    for (auto _ : state)
    {
        ProjektInfo* loaded = LoadZez(path.c_str(), 0, nullptr);
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        BenchFree(loaded);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}

void BM_SaveZez(benchmark::State& state)
{
    RunSave(state, BenchProject);
}
BENCHMARK(BM_SaveZez)->Arg(100)->Arg(5000);

void BM_LoadZez(benchmark::State& state)
{
    RunLoad(state, BenchProject);
}
BENCHMARK(BM_LoadZez)->Arg(100)->Arg(1000)->Arg(5000);

// An automated mix: 32 tracks with four curves of `points` points each.
ProjektInfo* BenchCurveProject(int points)
{
    BenchModel();
    ProjektInfo* p = NewZezProjekt(48000LL * 3600, 48000);
    for (int t = 0; t < 32; ++t)
    {
        SampleInfo* track = AddZezTrack(p, ("Track " + std::to_string(t)).c_str());
        std::vector<ZezTrackCurve> curves;
        for (LONG id : {0, 1, 0x10000001, 0x10000002})
        {
            ZezTrackCurve c;
            c.id = id;
            for (int i = 0; i < points; ++i)
                c.points.push_back({480LL * i, static_cast<double>(i % 1000), 0x1, 0});
            curves.push_back(c);
        }
        SetZezTrackCurves(track, curves);
        AddZezObject(track, 0, 48000LL * 60, 0, "Take");
    }
    return p;
}

// The size a large session reaches: 999 tracks sharing `objects` objects, saved and loaded.
// Both should stay linear in the number of objects.
ProjektInfo* BenchSession(int objects)
{
    BenchModel();
    constexpr int kTracks = 999;
    ProjektInfo* p = NewZezProjekt(48000LL * 3600, 48000);
    SampleInfo* tracks[kTracks] = {};
    for (int t = 0; t < kTracks; ++t)
        tracks[t] = AddZezTrack(p, ("Track " + std::to_string(t + 1)).c_str());
    for (int i = 0; i < objects; ++i)
    {
        const int64_t start = 48000LL * (i / kTracks);
        AddZezObject(tracks[i % kTracks], start, start + 40000, 48000LL * i, "Take");
    }
    return p;
}

void BM_SaveZezSession(benchmark::State& state)
{
    RunSave(state, BenchSession);
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SaveZezSession)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadZezSession(benchmark::State& state)
{
    RunLoad(state, BenchSession);
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadZezSession)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadZezCurves(benchmark::State& state)
{
    RunLoad(state, BenchCurveProject);
}
BENCHMARK(BM_LoadZezCurves)->Arg(100)->Arg(5000);

void BM_CheckFile(benchmark::State& state)
{
    ProjektInfo* p = BenchProject(100);
    const std::string path = BenchPath();
    SaveZezFile(p, path.c_str(), 0);
    BenchFree(p);
    for (auto _ : state)
    {
        char name[MAX_PATH + 1];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
        benchmark::DoNotOptimize(CheckFile(file, path.c_str(), 1, 0, 0));
        if (file)
            mmioClose(file, 0);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_CheckFile);
} // namespace

BENCHMARK_MAIN();
