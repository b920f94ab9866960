// A chain in the asynchronous kind behaves as one effect whose latency is the sum of its
// members': that much silence at the start of a stream (or of unprocessed input when a
// running stream restarts), reported once, and nothing more of its own.
#include "TestEffects.h"
#include "osal/ThreadSlots.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/testing/CountingAllocator.h"

#include <atomic>

// Counts the allocations of the calling thread while counting is on (for every effects test):
// the processing path of a chain must make none.
namespace chain_asynch_test
{
void CountAllocation()
{
    if (effects_test_alloc::counting.load(std::memory_order_relaxed))
        effects_test_alloc::allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace chain_asynch_test

HALMORA_COUNTING_ALLOCATOR(chain_asynch_test::CountAllocation)

namespace chain_asynch_test
{
using effects_test_alloc::allocations;
using effects_test_alloc::counting;
constexpr int16_t kInput = 100;
constexpr int32_t kBlockBytes = 400; // 200 frames of 16-bit mono

struct Member
{
    int32_t latencyFrames;
    int32_t tailFrames; // -1: not reported (looks ahead through its channel buffers)
};

// A started chain of fixed-latency test effects; the last member's marker is 7 + count - 1.
struct RunningChain
{
    CAudioEffChain* chain = new CAudioEffChain();
    std::vector<TestLatencyEffect*> members;
    int16_t lastMarker = 0;

    RunningChain(uint32_t kind, const std::vector<Member>& list)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            lastMarker = static_cast<int16_t>(7 + i);
            members.push_back(new TestLatencyEffect(list[i].latencyFrames, lastMarker, list[i].tailFrames));
            chain->AddEffect(members.back());
        }
        EffectFormat f;
        f.flags = kind;
        f.blockSize = kBlockBytes;
        f.channelCount = 1;
        EXPECT_EQ(chain->GlobalPlayStart(&f), 0);
        chain->SetFormatValue(4, AE_SF_INT16_MONO);
        chain->SetFormatValue(5, AE_SF_INT16_MONO);
        EXPECT_EQ(chain->LocalPlayStart(0), 0);
    }
    ~RunningChain()
    {
        chain->GlobalPlayStop();
        chain->Release();
    }
    std::vector<int32_t> Capacities()
    {
        std::vector<int32_t> result;
        auto add = [&result](CAudioEffect* e) {
            EffectStreamBuffer* s = e->GetChannelStream(0);
            result.push_back(s != nullptr ? s->capacity : -1);
        };
        add(chain);
        for (TestLatencyEffect* m : members)
            add(m);
        return result;
    }
};

// How the samples of the first blocks of a stream come out: leading silent or dry (unprocessed)
// bytes, then calculated ones (the last member's marker); anything else out of that order is
// counted as misplaced.
struct StreamShape
{
    int32_t silentBytes = 0;
    int32_t dryBytes = 0;
    int32_t calculatedBytes = 0;
    int32_t misplacedBytes = 0;
    int64_t allocations = 0;
    bool operator==(const StreamShape&) const = default;
};

std::ostream& operator<<(std::ostream& os, const StreamShape& s)
{
    return os << "{silent " << s.silentBytes << ", dry " << s.dryBytes << ", calculated " << s.calculatedBytes
              << ", misplaced " << s.misplacedBytes << ", allocations " << s.allocations << "}";
}

StreamShape RunBlocks(RunningChain& run, int32_t blocks, EffectChannelBuffers* spare)
{
    StreamShape shape;
    bool started = false; // a calculated sample was seen
    for (int32_t b = 0; b < blocks; ++b)
    {
        int16_t block[kBlockBytes / 2];
        for (auto& s : block)
            s = kInput;
        EffectChannelBuffers set;
        set.AttachChannel(0, block, kBlockBytes);
        allocations = 0;
        counting = true;
        const int32_t produced = run.chain->Process(nullptr, kBlockBytes, -1, &set, spare);
        counting = false;
        shape.allocations += allocations.load();
        EXPECT_EQ(produced, kBlockBytes);
        for (int16_t s : block)
        {
            if (s == run.lastMarker)
            {
                started = true;
                shape.calculatedBytes += 2;
            }
            else if (started || (s != 0 && s != kInput))
                shape.misplacedBytes += 2;
            else
                (s == 0 ? shape.silentBytes : shape.dryBytes) += 2;
        }
    }
    return shape;
}

TEST(ChainAsynch, StartOfStreamSilencesTheSumOfTheMembersOnce)
{
    struct Case
    {
        const char* name;
        uint32_t kind;
        std::vector<Member> members;
        int32_t latencyFrames; // reported by the chain
        int32_t silentBytes;   // at the start of the stream
    };
    const Case cases[] = {
        {"asynchronous, one member", AE_KIND_ASYNCH, {{500, 0}}, 500, 1000},
        {"asynchronous, two members", AE_KIND_ASYNCH, {{500, 0}, {250, 0}}, 750, 1500},
        {"asynchronous, one look-ahead member", AE_KIND_ASYNCH, {{500, -1}}, 500, 1000},
        {"asynchronous, two look-ahead members", AE_KIND_ASYNCH, {{500, -1}, {250, -1}}, 750, 1500},
        {"asynchronous, mixed members", AE_KIND_ASYNCH, {{250, -1}, {500, 0}}, 750, 1500},
        {"in place, two members", AE_KIND_IN_PLACE, {{500, 0}, {250, 0}}, 750, 0},
    };
    SetPlayThreadId(GetCurrentThreadId());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunningChain run(c.kind, c.members);
        EXPECT_EQ(run.chain->GetLatencySamples(false, false), c.latencyFrames);
        EXPECT_EQ(run.chain->GetReportedLatency(false), c.latencyFrames);
        EXPECT_EQ(run.chain->GetLatency(true, true), 2 * c.latencyFrames);
        const std::vector<int32_t> reserved = run.Capacities();
        constexpr int32_t kBlocks = 8;
        const StreamShape expected{c.silentBytes, 0, kBlocks * kBlockBytes - c.silentBytes, 0, 0};
        EXPECT_EQ(RunBlocks(run, kBlocks, nullptr), expected);
        EXPECT_EQ(run.Capacities(), reserved); // no stream grew on the processing path
    }
    SetPlayThreadId(0);
}

TEST(ChainAsynch, RestartInARunningStreamWarmsUpOverTheSumOnce)
{
    const std::vector<Member> lists[] = {{{500, 0}}, {{500, 0}, {250, -1}}};
    SetPlayThreadId(GetCurrentThreadId());
    for (const std::vector<Member>& list : lists)
    {
        SCOPED_TRACE(list.size());
        RunningChain run(AE_KIND_ASYNCH, list);
        const int32_t latencyBytes = run.chain->GetLatency(true, true);
        RunBlocks(run, 8, nullptr);
        int16_t spareData[kBlockBytes / 2];
        EffectChannelBuffers spare;
        spare.AttachChannel(0, spareData, kBlockBytes);
        run.chain->SetStateFlag(EFFECT_RESTART_REQUEST);
        constexpr int32_t kBlocks = 6;
        EXPECT_EQ(RunBlocks(run, kBlocks, &spare),
                  (StreamShape{0, latencyBytes, kBlocks * kBlockBytes - latencyBytes, 0, 0}));
        EXPECT_FALSE(run.chain->TestStateFlag(EFFECT_WARMUP));
    }
    SetPlayThreadId(0);
}

// Passes its input through unchanged; with its tail unreported it delays by looking ahead.
class PassThroughLatency : public TestLatencyEffect
{
public:
    explicit PassThroughLatency(int32_t latencyFrames) : TestLatencyEffect(latencyFrames, 0, -1) {}
    int32_t ProcessInPlace(void*, int32_t, EffectChannelBuffers*) override { return 0; }
};

TEST(ChainAsynch, DeliveredDelayIsTheReportedLatency)
{
    auto* chain = new CAudioEffChain();
    chain->AddEffect(new PassThroughLatency(500));
    chain->AddEffect(new PassThroughLatency(250));
    EffectFormat f;
    f.flags = AE_KIND_ASYNCH;
    f.blockSize = kBlockBytes;
    f.channelCount = 1;
    ASSERT_EQ(chain->GlobalPlayStart(&f), 0);
    chain->SetFormatValue(4, AE_SF_INT16_MONO);
    chain->SetFormatValue(5, AE_SF_INT16_MONO);
    ASSERT_EQ(chain->LocalPlayStart(0), 0);
    const int32_t delay = chain->GetLatencySamples(false, false);
    EXPECT_EQ(delay, 750);
    // A ramp of frame numbers (from 1) comes out as the same ramp, later by the latency.
    std::vector<int16_t> out;
    int16_t next = 1;
    for (int32_t b = 0; b < 10; ++b)
    {
        int16_t block[kBlockBytes / 2];
        for (auto& s : block)
            s = next++;
        EffectChannelBuffers set;
        set.AttachChannel(0, block, kBlockBytes);
        ASSERT_EQ(chain->Process(nullptr, kBlockBytes, -1, &set, nullptr), kBlockBytes);
        out.insert(out.end(), block, block + kBlockBytes / 2);
    }
    int32_t wrong = 0;
    for (size_t n = 0; n < out.size(); ++n)
        wrong += out[n] != (static_cast<int32_t>(n) < delay ? 0 : static_cast<int16_t>(n + 1 - delay));
    EXPECT_EQ(wrong, 0) << "first frame out " << out[static_cast<size_t>(delay)];
    chain->GlobalPlayStop();
    chain->Release();
}
} // namespace chain_asynch_test
