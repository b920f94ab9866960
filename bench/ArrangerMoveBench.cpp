// Moving selected objects by one grid step: a project of 100 tracks with 1,000 objects each
// (100,000 objects), of which a given number are selected, nudged right and back by one beat
// through the move family's limit and apply passes (limit, edit, moved lists, merge). The
// argument is the number of selected objects, to show the cost grow with the number moved; one
// selected object shows what the walk over the whole project costs alone.
#include "arranger/model/ArrangerState.h"
#include "arranger/GridSteps.h"
#include "arranger/MoveCommands.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "BenchStore.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/tracks/ObjectRecords.h"
#include "projectio/ZezProjektRecords.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTracks = 100;
constexpr int32_t kObjectsPerTrack = 1000;
constexpr int64_t kObjectLength = 40000;
constexpr int64_t kSpacing = 50000;

struct BenchProject
{
    ProjektInfo* projekt = nullptr;
    std::vector<PlayListEntry*> objects;
};

BenchProject& Project()
{
    static BenchProject bench = [] {
        halmora::bench::StartBenchStore();
        BenchProject b;
        b.projekt = NewZezProjektWithTracks(kSpacing * (kObjectsPerTrack + 1), 44100, kTracks, 0, nullptr);
        for (int32_t t = 0; t < kTracks; ++t)
        {
            SampleInfo* track = TrackAtIndex(b.projekt, t);
            for (int32_t i = 0; i < kObjectsPerTrack; ++i)
            {
                PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
                o->ple_StartZeit = i * kSpacing;
                o->ple_EndZeit = o->ple_SavedEnd = o->ple_StartZeit + kObjectLength;
                o->ple_SourceStart = o->ple_StretchedSourceStart = 1000;
                o->ple_SourceEnd = o->ple_StretchedSourceEnd = 1000 + kObjectLength;
                o->ple_StretchFactor = 1.0f;
                o->ple_Volume = 65535;
                AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
                b.objects.push_back(o);
            }
        }
        return b;
    }();
    return bench;
}

void Select(BenchProject& b, int64_t count)
{
    const int64_t every = static_cast<int64_t>(b.objects.size()) / count;
    for (size_t i = 0; i < b.objects.size(); ++i)
    {
        PlayListEntry* o = b.objects[i];
        const bool selected = static_cast<int64_t>(i) % every == 0;
        o->ple_Flags = selected ? 0x1 : 0;
        o->ple_Handles = selected ? 0x3 : 0;
    }
}

void BM_MoveSelectedByOneGridStep(benchmark::State& state)
{
    BenchProject& b = Project();
    Select(b, state.range(0));
    ResetMoveAspects();
    GetMoveAspects().object = 1;
    SetObjectEditModeSetting(kEditModeNormal);
    // One beat at 120 BPM: the grid step of the bars and beats unit.
    const int64_t step = GridStepForUnit(b.projekt, 0, nullptr, 6);
    int64_t sign = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ApplyObjectMove(b.projekt, sign * step, 1.0, 33913, false, false));
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Select(b, 1);
}
BENCHMARK(BM_MoveSelectedByOneGridStep)->Arg(1)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole "Move Object(s) Right" command (handle sides, position snapshot with the crossfade
// pass of every track, ripple marks, limit, apply, merge, follow-up) without its undo step:
// the program profile of the run switches undo off.
void BM_MoveCommandWithoutUndo(benchmark::State& state)
{
    BenchProject& b = Project();
    static const std::string profile = [] {
        const std::string path = std::filesystem::temp_directory_path() / "halmora-bench-arranger.ini";
        halmora::model::SetSettingsProgramProfile(path.c_str());
        halmora::model::WriteSettingsInt("", "Factors", "UndoFlags", 0);
        return path;
    }();
    Select(b, state.range(0));
    SetObjectEditModeSetting(kEditModeNormal);
    const int64_t step = GridStepForUnit(b.projekt, 0, nullptr, 6);
    int64_t sign = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ExecuteObjectMoveCommand(b.projekt, sign > 0 ? 33913 : 33912, step, nullptr));
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Select(b, 1);
}
BENCHMARK(BM_MoveCommandWithoutUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
