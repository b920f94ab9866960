// One hour of 48 kHz stereo 16-bit audio in memory: a copy into another track, a tail move by
// one second inside the track, and the exchange an undo makes, each against memmove of the same
// bytes (the exchange also with spans that do not start on a block boundary). Goal: the three
// at least half the speed of memmove. Also the overview builder's work for that hour (both
// levels from the source values, as it does chunk by chunk after reading a file). Goal: at least
// 1 GB of source a second on one core.
#include "BenchStore.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektClose.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/SampleMoves.h"
#include "model/store/SampleOverview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int64_t kBenchFrames = int64_t{48000} * 3600;

struct EditBenchProjects
{
    ProjektInfo* a = nullptr;
    ProjektInfo* b = nullptr;

    EditBenchProjects()
    {
        halmora::bench::StartBenchStore();
        a = Make("BenchA.rap");
        b = Make("BenchB.rap");
    }

    static ProjektInfo* Make(const char* name)
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_WAVE;
        request.np_Tracks = 1;
        request.np_Length = kBenchFrames;
        request.np_Bits = 16;
        request.np_SampleFlags = NPS_RAM | SI_STEREO;
        request.np_SampleRate = 48000;
        request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW | NPO_NO_SPACE_CHECK;
        char file[64];
        std::snprintf(file, sizeof file, "%s", name);
        char folder[] = "/tmp/";
        request.np_Name = file;
        request.np_ProjektDir = folder;
        return CreateProjekt(&request);
    }

    static SampleInfo* Track(ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); }
};

EditBenchProjects& Projects()
{
    static EditBenchProjects projects;
    return projects;
}

constexpr int64_t kBenchValues = kBenchFrames * 2;

void BM_EditCopySampleData(benchmark::State& state)
{
    auto& p = Projects();
    for (auto _ : state)
        benchmark::DoNotOptimize(halmora::model::CopySampleData(p.Track(p.a), p.Track(p.b), 0, 0, kBenchValues, 21303, 0));
    state.SetBytesProcessed(state.iterations() * kBenchValues * 2);
}

void BM_EditTailMove(benchmark::State& state)
{
    auto& p = Projects();
    const int64_t shift = 48000 * 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            halmora::model::MoveSampleDataBackward(p.Track(p.a), p.Track(p.a), 0, shift, kBenchValues - shift, 21303, 0));
    state.SetBytesProcessed(state.iterations() * (kBenchValues - 48000 * 2) * 2);
}

// The exchange an undo makes between the project, from frame `frame`, and its undo project.
void TimeUndoExchange(benchmark::State& state, int64_t frame)
{
    auto& p = Projects();
    const int64_t offset = frame * 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            halmora::model::SwapSampleData(p.Track(p.a), p.Track(p.b), offset, 0, kBenchValues - offset));
    state.SetBytesProcessed(state.iterations() * (kBenchValues - offset) * 2);
}

void BM_EditUndoExchange(benchmark::State& state) { TimeUndoExchange(state, 0); }

// The exchange of an undo step whose edit did not start on a block boundary of the project:
// the values themselves change places (the aligned case above hands whole blocks over).
void BM_EditUndoExchangeUnaligned(benchmark::State& state) { TimeUndoExchange(state, 1000); }

// The same where the edit started between two vectors of the summary (an odd frame): the
// sample whose span starts there is summarised after each run instead of in the pass.
void BM_EditUndoExchangeOddFrame(benchmark::State& state) { TimeUndoExchange(state, 1001); }

// Level 1 from the hour's values in the builder's chunks, then level 2 from level 1.
void BM_EditOverviewBuild(benchmark::State& state)
{
    auto& p = Projects();
    SampleInfo* channel = p.Track(p.a);
    std::vector<int16_t> source(static_cast<size_t>(kBenchValues));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
    constexpr int64_t kChunkValues = int64_t{1} << 21; // 4 MB of 16-bit values
    for (auto _ : state)
    {
        for (int64_t first = 0; first < kBenchValues; first += kChunkValues)
            BuildSubSampleForData(channel, first, std::min(kChunkValues, kBenchValues - first),
                                  source.data() + first);
        benchmark::DoNotOptimize(BuildSecondOverviewLevel(channel, 0, 0));
    }
    state.SetBytesProcessed(state.iterations() * kBenchValues * 2);
}

void BM_EditMemmoveBaseline(benchmark::State& state)
{
    std::vector<char> from(static_cast<size_t>(kBenchValues * 2), 1);
    std::vector<char> to(from.size(), 0);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(from.data());
        std::memmove(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBenchValues * 2);
}
} // namespace

BENCHMARK(BM_EditCopySampleData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditTailMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditUndoExchange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditUndoExchangeUnaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditUndoExchangeOddFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditOverviewBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditMemmoveBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
