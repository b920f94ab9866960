// Object edits on a large virtual project: 999 tracks with 100 objects each (99,900 objects).
// - the engine's walk over every object (an opcode that changes nothing), reported per object;
// - split at the cursor of one selected object (the walk over all tracks plus the split);
// - delete the selected object (with its undo step);
// - one undo step after one object changed, with the shared entries and with full copies, and
//   the memory the step holds (bytes_per_step).
// Goals: the walk at most 50 ns per object; a shared step at most a tenth of the memory of full
// copies and no slower to make.
#include "arranger/ArrangerInstall.h"
#include "arranger/model/ObjectLookup.h"
#include "BenchStore.h"
#include "edit/EditServicesInstall.h"
#include "edit/ObjectOps.h"
#include "model/base/ExecListOps.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/ObjectRecords.h"
#include "projectio/ZezProjektRecords.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32_t kTracks = 999;
constexpr int32_t kObjectsPerTrack = 100;
constexpr int64_t kObjectLength = 40000;
constexpr int64_t kSpacing = 50000;

struct BenchProject
{
    ProjektInfo* projekt = nullptr;
    std::vector<PlayListEntry*> objects;
};

void InstallOwners(bool sharedSteps)
{
    halmora::seams::Install(halmora::arranger::ProvidedArrangerServices());
    halmora::seams::EditServices edit = ProvidedEditServices();
    if (!sharedSteps)
        edit.copyTrackObjectsForUndo = halmora::model::CopyTrackObjectsPlain;
    halmora::seams::Install(edit);
}

BenchProject& Project()
{
    static BenchProject bench = [] {
        halmora::bench::StartBenchStore();
        InstallOwners(true);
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
                o->ple_SourceStart = 1000;
                o->ple_SourceEnd = 1000 + kObjectLength;
                AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
                b.objects.push_back(o);
            }
        }
        return b;
    }();
    return bench;
}

void BM_EngineWalk(benchmark::State& state)
{
    BenchProject& b = Project();
    for (auto _ : state)
        benchmark::DoNotOptimize(halmora::edit::ApplyObjectOperationToAllTracks(b.projekt, 0, 0,
                                                                                halmora::edit::kOpClearMarks));
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(b.objects.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineWalk)->Unit(benchmark::kMillisecond);

void BM_SplitAtCursor(benchmark::State& state)
{
    BenchProject& b = Project();
    SampleInfo* track = TrackAtIndex(b.projekt, kTracks / 2);
    for (auto _ : state)
    {
        state.PauseTiming();
        PlayListEntry* o = static_cast<PlayListEntry*>(GetHead(&track->si_Objects));
        o->ple_Flags |= halmora::edit::kObjSelected;
        state.ResumeTiming();
        halmora::edit::SplitSelectedObjectsAtCursor(b.projekt, 20000, 20000, 0, 0);
        state.PauseTiming();
        // Heal the piece back so every pass splits the same object.
        o->ple_Flags |= halmora::edit::kObjSelected;
        halmora::edit::UnsplitObjects(b.projekt, 0);
        o->ple_Flags &= ~halmora::edit::kObjSelected;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitAtCursor)->Unit(benchmark::kMillisecond);

void BM_DeleteSelectedObject(benchmark::State& state)
{
    BenchProject& b = Project();
    SampleInfo* track = TrackAtIndex(b.projekt, kTracks / 3);
    for (auto _ : state)
    {
        state.PauseTiming();
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        o->ple_StartZeit = kSpacing * kObjectsPerTrack;
        o->ple_EndZeit = o->ple_SavedEnd = o->ple_StartZeit + kObjectLength;
        o->ple_Flags = halmora::edit::kObjSelected;
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, 0);
        state.ResumeTiming();
        // With its undo step "Remove selected objects".
        halmora::edit::DeleteSelectedObjects(b.projekt, halmora::edit::kOpDeleteSelected);
    }
}
BENCHMARK(BM_DeleteSelectedObject)->Unit(benchmark::kMillisecond);

int64_t StepBytes(ProjektInfo* step)
{
    int64_t bytes = 0;
    for (ListNode* t = GetHead(&step->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
            bytes += static_cast<PlayListEntry*>(n)->ple_Kind == PLE_KIND_PROXY
                         ? static_cast<int64_t>(sizeof(UndoPlayListEntry))
                         : static_cast<int64_t>(sizeof(PlayListEntry));
    return bytes;
}

// range(0): 1 shared entries, 0 full copies.
void BM_UndoStepAfterOneChange(benchmark::State& state)
{
    BenchProject& b = Project();
    InstallOwners(state.range(0) != 0);
    // The step every later one shares with.
    CreateUndoProjekt(b.projekt, 0, 0, 0, nullptr);
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        b.objects[12345]->ple_Volume ^= 1;
        state.ResumeTiming();
        ProjektInfo* step = CreateUndoProjekt(b.projekt, 0, 0, 0, nullptr);
        state.PauseTiming();
        bytes = step ? StepBytes(step) : 0;
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = static_cast<double>(bytes);
    InstallOwners(true);
}
BENCHMARK(BM_UndoStepAfterOneChange)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
