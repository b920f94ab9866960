// Reading automation: 64 tracks with a volume and a pan curve applied to one 64-frame block each
// per iteration, with curves of 2 and of 10,000 points (the cost per block should not grow with
// the points: the evaluation starts at the segment it found last); and a 1,000,000-point curve
// made from its file form (appended in order: linear in the points).
#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/StorePools.h"
#include "playback/CurveStages.h"
#include "projectio/ZezCurves.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace halmora;

void TracksBenchPools()
{
    static auto* pools = [] {
        auto* p = new StorePools{};
        model::InitStorePools(p);
        model::SetStorePools(p);
        return p;
    }();
    (void)pools;
}

constexpr int kTracks = 64;
constexpr int kBlock = 64;

void BM_CurveBlocks(benchmark::State& state)
{
    TracksBenchPools();
    const int points = static_cast<int>(state.range(0));
    const int64_t span = 480LL * 10000; // the same stretch of time for both point counts
    CurveList list;
    InitCurveList(&list);
    std::vector<AutomationCurve*> curves;
    for (int t = 0; t < 2 * kTracks; ++t)
    {
        AutomationCurve* c = CreateListCurve(&list.cl_List, &list.cl_Count, t, true);
        c->ac_Flags |= kCurveHoldEnds;
        for (int i = 0; i < points; ++i)
            AppendPointToCurve(c, span * i / std::max(points - 1, 1), static_cast<float>((i * 7919) % 60000 - 30000),
                               0, 0.0, 0);
        curves.push_back(c);
    }
    std::vector<float> buffer(2 * kBlock, 0.5f);
    const CurveEnv env;
    int64_t position = 0;
    for (auto _ : state)
    {
        for (int t = 0; t < kTracks; ++t)
        {
            ApplyVolumeCurve(curves[2 * t], env, buffer.data(), kBlock, 2, position, 0xFFFF, nullptr);
            ApplyPanCurve(curves[2 * t + 1], env, buffer.data(), kBlock, position, -32768.0f, 32767.0f, nullptr);
        }
        benchmark::DoNotOptimize(buffer.data());
        position = position + kBlock < span ? position + kBlock : 0;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
    ClearCurveList(&list.cl_List, &list.cl_Count);
}
BENCHMARK(BM_CurveBlocks)->Arg(2)->Arg(10000);

void BM_CurveFromFileForm(benchmark::State& state)
{
    TracksBenchPools();
    std::vector<ZezTrackCurve> curves(1);
    curves[0].id = 0;
    for (int64_t i = 0; i < state.range(0); ++i)
        curves[0].points.push_back({480 * i, static_cast<double>(i % 1000), 0x1, 0});
    SampleInfo track{};
    InitList(&track.si_CurvePoints, &track.si_CurvePointCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(SetZezTrackCurves(&track, curves));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ClearCurveList(&track.si_CurvePoints, &track.si_CurvePointCount);
}
BENCHMARK(BM_CurveFromFileForm)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
