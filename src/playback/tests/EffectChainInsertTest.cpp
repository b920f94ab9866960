#include "playback/EffectChainInsert.h"

#include "effects/AudioEffChain.h"
#include "playback/ChannelSetup.h"
#include "playback/ChannelSteps.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"

#include "EngineFormatGuard.h"
#include "EffectTestKit.h"
#include "platform/testing/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace halmora;

// Counts the allocations of the calling thread while counting is on: the render path of the
// insert must make none. The thread sanitizer brings its own operators: there the count is
// not kept and the check is skipped.
namespace effect_chain_insert_test
{
// Atomics: the compiler must not keep either in a register across an allocation.
thread_local std::atomic<bool> counting{false};
thread_local std::atomic<int64_t> allocations{0};
void CountAllocation()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace effect_chain_insert_test

HALMORA_COUNTING_ALLOCATOR(effect_chain_insert_test::CountAllocation)

namespace
{
// Multiplies every sample by a known factor: the whole buffer, or every channel of a set.
class InsertTestGain : public CAudioEffect
{
public:
    explicit InsertTestGain(float gain) : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE), gain_(gain) {}
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override
    {
        for (int32_t c = 0; c < (set ? set->GetChannelCount() : 1); ++c)
        {
            auto* s = reinterpret_cast<float*>(set ? set->GetChannel(c) : static_cast<uint8_t*>(buffer));
            for (int32_t i = 0; i < length / 4; ++i)
                s[i] *= gain_;
        }
        return 0;
    }

private:
    float gain_;
};

struct EffectReleaser
{
    void operator()(IAudioEffect* e) const { e->Release(); }
};
using EffectHandle = std::unique_ptr<IAudioEffect, EffectReleaser>;

FormatEnv InsertTestEnv()
{
    FormatEnv env;
    env.sampleRate = 48000;
    env.engineFormat = kEngineFloat;
    env.engineBlockFrames = 64;
    return env;
}
} // namespace

// A track channel with a chain of a gain and a delay in its effect step gives the gain's
// output delayed by the chain's latency, continuing across blocks, and reports that latency.
TEST(EffectChainInsert, TrackChannelRunsTheComposedChain)
{
    EngineFormatGuard engine(kEngineFloat);
    EffectHandle chain(new CAudioEffChain);
    ASSERT_EQ(chain->AddEffect(new InsertTestGain(0.5f)), 0);
    ASSERT_EQ(chain->AddEffect(new fxtest::FixedLatencyDelay(3)), 0);
    EffectChainInsert insert(chain.get());

    auto channel = std::make_unique<MixerChannel>();
    auto master = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    InitMixerChannel(master.get());
    channel->mc_Flags |= MC_F_TRACK | MC_F_INSERTS_ON;
    ChannelInsert* effects[1] = {&insert};
    channel->mc_Effects = effects;
    channel->mc_EffectCount = 1;

    const ProcessFormat format = MakeTrackProcessFormat(InsertTestEnv(), channel.get(), 0, false, false);
    ASSERT_EQ(format.sampleCode, SampleCodeFloatStereo);
    ASSERT_EQ(insert.Start(format), 1);
    EXPECT_EQ(insert.SampleCode(), AE_SF_FLOAT_STEREO);
    EXPECT_EQ(insert.Latency(), 3);
    EXPECT_EQ(insert.TrailingLatency(), 0);
    EXPECT_TRUE(chain->TestStateFlag(EFFECT_GLOBAL_PLAYING | EFFECT_LOCAL_PLAYING));

#if !HALMORA_COUNTING_ALLOCATOR_ACTIVE
    GTEST_SKIP() << "allocations are not counted under the thread sanitizer";
#endif
    // The counter sees allocations at all.
    effect_chain_insert_test::allocations = 0;
    effect_chain_insert_test::counting = true;
    // A direct call: a new-expression whose result is unused may be left out by the compiler.
    void* probe = ::operator new(sizeof(int));
    effect_chain_insert_test::counting = false;
    ::operator delete(probe);
    ASSERT_EQ(effect_chain_insert_test::allocations.load(), 1);

    constexpr int32_t kFrames = 16;
    std::vector<float> input, output;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        std::vector<float> block(kFrames * 2);
        for (int32_t f = 0; f < kFrames; ++f)
            for (int32_t c = 0; c < 2; ++c)
                block[f * 2 + c] = static_cast<float>(pass * kFrames + f + 1) * (c == 0 ? 1.0f : -1.0f);
        input.insert(input.end(), block.begin(), block.end());
        TrackRenderContext x;
        x.channel = channel.get();
        x.master = master.get();
        x.buffer = block.data();
        x.frames = kFrames;
        x.channels = 2;
        x.sampleRate = 48000;
        effect_chain_insert_test::allocations = 0;
        effect_chain_insert_test::counting = true;
        RunChannelStep(x, kStepEffects);
        effect_chain_insert_test::counting = false;
        EXPECT_EQ(effect_chain_insert_test::allocations.load(), 0) << "block " << pass << " allocated";
        output.insert(output.end(), block.begin(), block.end());
    }
    for (int32_t f = 0; f < 2 * kFrames; ++f)
        for (int32_t c = 0; c < 2; ++c)
        {
            const float expected = f < 3 ? 0.0f : 0.5f * input[static_cast<size_t>((f - 3) * 2 + c)];
            ASSERT_FLOAT_EQ(output[static_cast<size_t>(f * 2 + c)], expected) << "frame " << f << " channel " << c;
        }

    insert.Stop();
    EXPECT_FALSE(insert.IsStarted());
    EXPECT_FALSE(chain->TestStateFlag(EFFECT_GLOBAL_PLAYING | EFFECT_LOCAL_PLAYING));
    std::vector<float> after = {1.0f, 2.0f};
    EXPECT_EQ(insert.Process(after.data(), 1, 2, 0), 0) << "a stopped insert leaves the block alone";
    EXPECT_EQ(after[0], 1.0f);
}

// Per-channel formats (a mono track whose effects come before the pan, a track with extra
// channels) hand the channels as a set: each channel is delayed on its own.
TEST(EffectChainInsert, PerChannelFormatsRunEachChannelAlone)
{
    EngineFormatGuard engine(kEngineFloat);
    auto channel = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    struct Case
    {
        int32_t extraChannels;
        bool mono;
        int32_t channels;
    };
    for (const Case& k : {Case{0, true, 1}, Case{2, false, 2}})
    {
        EffectHandle delay(new fxtest::FixedLatencyDelay(2));
        EffectChainInsert insert(delay.get());
        const ProcessFormat format =
            MakeTrackProcessFormat(InsertTestEnv(), channel.get(), k.extraChannels, k.mono, false);
        ASSERT_EQ(format.sampleCode, SampleCodeFloatPerChannel);
        ASSERT_EQ(insert.Start(format), 1);
        EXPECT_EQ(insert.SampleCode(), AE_SF_FLOAT_MONO);
        EXPECT_EQ(insert.Latency(), 2);
        constexpr int32_t kFrames = 8;
        std::vector<float> block(static_cast<size_t>(kFrames * k.channels));
        for (int32_t f = 0; f < kFrames; ++f)
            for (int32_t c = 0; c < k.channels; ++c)
                block[static_cast<size_t>(f * k.channels + c)] = static_cast<float>(100 * c + f + 1);
        const std::vector<float> input = block;
        effect_chain_insert_test::allocations = 0;
        effect_chain_insert_test::counting = true;
        const int32_t processed = insert.Process(block.data(), kFrames, k.channels, 0);
        effect_chain_insert_test::counting = false;
        ASSERT_EQ(processed, 1);
        EXPECT_EQ(effect_chain_insert_test::allocations.load(), 0);
        for (int32_t f = 0; f < kFrames; ++f)
            for (int32_t c = 0; c < k.channels; ++c)
                EXPECT_FLOAT_EQ(block[static_cast<size_t>(f * k.channels + c)],
                                f < 2 ? 0.0f : input[static_cast<size_t>((f - 2) * k.channels + c)])
                    << "channels " << k.channels << " frame " << f << " channel " << c;
        // A block larger than the format announced is left alone rather than grown for.
        std::vector<float> large(static_cast<size_t>(4096 * k.channels), 1.0f);
        EXPECT_EQ(insert.Process(large.data(), 4096, k.channels, 0), 0);
        EXPECT_EQ(large[0], 1.0f);
        insert.Stop();
    }
}

// Several stages: the later ones are the trailing latency; a stage that refuses to start
// leaves every stage stopped and the insert refusing.
TEST(EffectChainInsert, StagesLatencyAndRefusedStart)
{
    EngineFormatGuard engine(kEngineFloat);
    EffectHandle first(new fxtest::FixedLatencyDelay(3));
    EffectHandle second(new fxtest::FixedLatencyDelay(5));
    IAudioEffect* stages[2] = {first.get(), second.get()};
    const ProcessFormat format = MakeObjectDefaultFormat(InsertTestEnv());
    {
        EffectChainInsert insert(stages, 2, 1);
        ASSERT_EQ(insert.Start(format), 1);
        EXPECT_EQ(insert.Latency(), 3);
        EXPECT_EQ(insert.TrailingLatency(), 5);
        insert.Stop();
        EffectChainInsert all(stages, 2);
        ASSERT_EQ(all.Start(format), 1);
        EXPECT_EQ(all.Latency(), 8);
        EXPECT_EQ(all.TrailingLatency(), 0);
        std::vector<float> block(16, 1.0f);
        EXPECT_EQ(all.Process(block.data(), 8, 2, 0), 1);
        EXPECT_EQ(block[0], 0.0f) << "the object default's pull kind runs in place";
        all.Stop();
    }
    second->SetState(EFFECT_CLOSED);
    EffectChainInsert refused(stages, 2);
    EXPECT_EQ(refused.Start(format), 0);
    EXPECT_FALSE(refused.IsStarted());
    EXPECT_FALSE(first->TestStateFlag(EFFECT_GLOBAL_PLAYING));
    EXPECT_FALSE(first->TestStateFlag(EFFECT_LOCAL_PLAYING));
    std::vector<float> block(16, 1.0f);
    EXPECT_EQ(refused.Process(block.data(), 8, 2, 0), 0);
    EXPECT_EQ(block[0], 1.0f);
    second->SetState(EFFECT_OPENED);

    EffectChainInsert empty(nullptr, 0);
    EXPECT_EQ(empty.Start(format), 0);
    EXPECT_EQ(empty.Latency(), 0);
}
