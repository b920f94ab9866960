// Cost of an effect chain around its members: chains of 1, 4, 16 and 32 pass-through effects
// (the base effect's hook does nothing) on float mono blocks of 64 to 4096 frames, processed
// on an audio thread slot. Counters:
//   ns_per_effect      time of one block divided by the members
//   block_share_pct    a block's chain overhead as a share of the block's duration at 48 kHz
//   allocs_per_block   heap allocations per block in steady state (goal: 0)
#include "effects/AudioEffChain.h"
#include "effects/ThreadSlot.h"
#include "platform/kernel/Threads.h"

#include <benchmark/benchmark.h>

#include "platform/testing/CountingAllocator.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<int64_t> benchAllocations{0};

class PassThrough : public CAudioEffect
{
public:
    PassThrough() : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE) { SetEffectType(500); }
};

void BM_ChainOverhead(benchmark::State& state)
{
    const int32_t members = static_cast<int32_t>(state.range(0));
    const int32_t frames = static_cast<int32_t>(state.range(1));
    SetPlayThreadId(GetCurrentThreadId()); // the "Play" thread
    auto* chain = new CAudioEffChain();
    for (int32_t i = 0; i < members; ++i)
        chain->AddEffect(new PassThrough());
    EffectFormat f;
    f.flags = AE_KIND_IN_PLACE;
    f.blockSize = frames * 4;
    f.channelCount = 1;
    chain->GlobalPlayStart(&f);
    chain->SetFormatValue(4, AE_SF_FLOAT_MONO);
    chain->SetFormatValue(5, AE_SF_FLOAT_MONO);
    chain->LocalPlayStart(0);
    std::vector<float> block(static_cast<size_t>(frames), 0.25f);
    chain->Process(block.data(), frames * 4, -1, nullptr, nullptr); // warm
    const int64_t allocationsBefore = benchAllocations.load();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(chain->Process(block.data(), frames * 4, -1, nullptr, nullptr));
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double blocks = static_cast<double>(state.iterations());
    state.counters["allocs_per_block"] = static_cast<double>(benchAllocations.load() - allocationsBefore) / blocks;
    state.counters["ns_per_effect"] = benchmark::Counter(
        static_cast<double>(members) * blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
    // Share of the block's duration: wall time per block over frames / 48000, in percent.
    state.counters["block_share_pct"] = seconds / blocks / (static_cast<double>(frames) / 48000.0) * 100.0;
    chain->GlobalPlayStop();
    chain->Release();
    SetPlayThreadId(0);
}
} // namespace

BENCHMARK(BM_ChainOverhead)->ArgsProduct({{1, 4, 16, 32}, {64, 128, 1024, 4096}});

// Every heap allocation of the program is counted, so a block that allocates shows up.
namespace
{
void CountBenchAllocation()
{
    benchAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace
HALMORA_COUNTING_ALLOCATOR(CountBenchAllocation)

BENCHMARK_MAIN();
