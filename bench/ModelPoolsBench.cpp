// The costs the engine pays on every record and message: taking and returning pool records
// under list-access lock 0, a lock-0 list insert and removal, a peak-position take without a
// lock, and one store and drain of the posting ring.
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/PostRing.h"
#include "model/records/PoolRecords.h"
#include "model/records/StorePools.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
StorePools* BenchStorePools()
{
    static auto* pools = [] {
        auto* p = new StorePools{};
        halmora::model::InitStorePools(p);
        halmora::model::SetStorePools(p);
        return p;
    }();
    return pools;
}

void BM_MarkerTakeAndReturn(benchmark::State& state)
{
    BenchStorePools();
    for (auto _ : state)
    {
        MarkerListEntry* marker = CreateMarkerListEntry();
        benchmark::DoNotOptimize(marker);
        FreeMarkerListEntry(marker);
    }
}
BENCHMARK(BM_MarkerTakeAndReturn);

void BM_CurvePointTakeAndReturn(benchmark::State& state)
{
    BenchStorePools();
    for (auto _ : state)
    {
        RubberListEntry* point = CreateRubberListEntry(__FILE__, __LINE__);
        benchmark::DoNotOptimize(point);
        FreeRubberListEntry(point);
    }
}
BENCHMARK(BM_CurvePointTakeAndReturn);

void BM_LockedAddTailRemHead(benchmark::State& state)
{
    ListHeader list{};
    int32_t count = 0;
    InitList(&list, &count);
    ListNode node{};
    for (auto _ : state)
    {
        AddTailLocked(&list, &node, &count, 0);
        benchmark::DoNotOptimize(RemHeadLocked(&list, &count, 0));
    }
}
BENCHMARK(BM_LockedAddTailRemHead);

void BM_PeakPositionTakeAndReturn(benchmark::State& state)
{
    BenchStorePools();
    CreatePeakPositionListEntry(__FILE__, __LINE__, 0 | halmora::model::kPeakPositionCreateOnly);
    for (auto _ : state)
    {
        PeakPositionListEntry* entry = CreatePeakPositionListEntry(__FILE__, __LINE__, 0);
        benchmark::DoNotOptimize(entry);
        FreePeakPositionListEntry(entry, 0);
    }
}
BENCHMARK(BM_PeakPositionTakeAndReturn);

int32_t BenchRealtimeSlot() { return 33; }
BOOL BenchDropPost(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

void BM_PostRingStoreAndDrain(benchmark::State& state)
{
    halmora::model::ModelHooks hooks{};
    hooks.threadSlot = BenchRealtimeSlot;
    const halmora::model::ModelHooks previous = halmora::seams::Install(hooks);
    CreatePostRing();
    for (auto _ : state)
    {
        PostMessageDeferred(reinterpret_cast<HWND>(uintptr_t{1}), 1024, 1, 2);
        FlushPostRing(99, BenchDropPost);
    }
    FreePostRing();
    halmora::seams::Install(previous);
}
BENCHMARK(BM_PostRingStoreAndDrain);
} // namespace

BENCHMARK_MAIN();
