// The low-latency render's speed, direction and stop logic on a render source of the test's
// own: a ring of four playback buffers, rendered in the direction of the transport's factor,
// whose frames are +1 (rendered forwards) or -1 (backwards).
#include "devices/AsioRender.h"

#include "playback/PlayState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace halmora;

constexpr int32_t kBlock = 64;
constexpr int32_t kRing = 4;

class TestRenderSource final : public AsioRenderSource
{
public:
    bool Prepare(int32_t, int32_t, int32_t, int32_t, uint32_t) override { return true; }
    void Free() override {}
    void SetMonitoringMode(int32_t) override {}
    bool Ready(int32_t) const override { return true; }
    int32_t RenderLead() const override { return 1; }
    bool Holding() const override { return false; }
    int32_t RingCount() const override { return kRing; }
    int32_t RingBufferFrames() const override { return kBlock; }
    AsioRingEntry& Ring(int32_t index) override { return ring[index]; }
    const float* TrackOutput(int32_t) const override { return nullptr; }
    void FinishPair(int32_t, uint32_t) override {}
    void ApplyPositionReset() override {}

    // The next free buffer gets a block in the transport's direction.
    void RenderBlock(ProjektInfo*, int32_t blockLength, uint32_t) override
    {
        const bool backwards = GetPlayFactor(0) < 0;
        for (int32_t k = 0; k < kRing; ++k)
        {
            const int32_t slot = (write + k) % kRing;
            if (ring[slot].start >= 0)
                continue;
            ring[slot].start = position;
            ring[slot].flags = backwards ? kAsioRingBackwards : 0;
            value[slot] = backwards ? -1.0f : 1.0f;
            position += backwards ? -blockLength : blockLength;
            write = (slot + 1) % kRing;
            ++rendered;
            return;
        }
    }
    // Played buffers go back; the play cursor follows the ring.
    void CompleteRingBuffer(int32_t index) override
    {
        ring[index].start = -1;
        playIndex = (index + 1) % kRing;
        playOffset = 0;
    }
    bool PairHasData(int32_t) const override { return true; }
    int32_t ReadPair(int32_t, float* out, int32_t frames) override
    {
        int32_t index = playIndex, offset = playOffset;
        for (int32_t f = 0; f < frames; ++f)
        {
            out[2 * f] = out[2 * f + 1] = value[index];
            if (++offset == kBlock)
            {
                offset = 0;
                index = (index + 1) % kRing;
            }
        }
        return frames;
    }
    void AdvancePair(int32_t, int32_t frames) override
    {
        playOffset += frames;
        while (playOffset >= kBlock)
        {
            playOffset -= kBlock;
            playIndex = (playIndex + 1) % kRing;
        }
    }

    // Three forward buffers already rendered ahead of the play position.
    void Prime()
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            ring[k] = AsioRingEntry{k * kBlock, 0};
            value[k] = 1.0f;
        }
        position = 3 * kBlock;
        write = 3;
    }

    AsioRingEntry ring[kRing];
    float value[kRing] = {};
    int64_t position = 0;
    int32_t write = 0;
    int32_t playIndex = 0, playOffset = 0;
    int32_t rendered = 0;
};

class AsioRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAsioRenderValues();
        SetAsioRenderSource(&source);
        source.Prime();
        SetPlayFactor(1.0, 0);
    }
    void TearDown() override
    {
        SetAsioRenderSource(nullptr);
        ResetAsioRenderValues();
        SetPlayFactor(1.0, 0);
    }
    // One block as the processing routine runs it: the render step, then pair 0's output.
    std::vector<float> Block(AsioBlockRender* decided = nullptr)
    {
        AsioBlockRender block;
        RunAsioRender(block, nullptr, true, kBlock, 0);
        std::vector<float> mix(2 * kBlock, 0.0f);
        WriteAsioRenderOutput(block, 0, mix.data(), kBlock, true);
        if (decided)
            *decided = block;
        return mix;
    }
    TestRenderSource source;
};

TEST_F(AsioRenderTest, AFlipGivesOneFadedBlockThenSilenceThenAFadeIn)
{
    // From standstill: a fade-in, then plain blocks.
    std::vector<float> first = Block();
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(first[2 * kBlock - 2], 1.0f * (kBlock - 1) / kBlock);
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<float> steady = Block();
        EXPECT_EQ(steady[0], 1.0f);
        EXPECT_EQ(steady[2 * kBlock - 1], 1.0f);
    }
    SetPlayFactor(-1.0, 0);
    // The block of the flip plays the old direction and fades out.
    AsioBlockRender decided;
    const std::vector<float> faded = Block(&decided);
    EXPECT_TRUE(decided.fadeOut);
    EXPECT_FALSE(decided.ignore);
    EXPECT_NEAR(faded[0], 1.0f - 1.0f / kBlock, 1e-6);
    for (int32_t f = 1; f < kBlock; ++f)
        EXPECT_LT(faded[2 * f], faded[2 * (f - 1)]);
    EXPECT_EQ(faded[2 * kBlock - 2], 0.0f);
    // Then silence while the ring still holds buffers of the old direction.
    const std::vector<float> silent = Block(&decided);
    EXPECT_TRUE(decided.ignore);
    for (float v : silent) EXPECT_EQ(v, 0.0f);
    // Then the new direction, faded in.
    const std::vector<float> back = Block(&decided);
    EXPECT_TRUE(decided.fadeIn);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[2 * kBlock - 2], -1.0f * (kBlock - 1) / kBlock);
    EXPECT_EQ(GetAsioRenderValues().state.directionState, -3);
    const std::vector<float> steadyBack = Block();
    EXPECT_EQ(steadyBack[0], -1.0f);
}

TEST_F(AsioRenderTest, ScrubbingStopsExactlyWhenTheNextBlockWouldPassTheStop)
{
    Block();
    SetPlayFactor(0.5, 0);
    AsioBlockRender decided;
    // Leaving factor 1: the varispeed position is tracked from the next rendered block on.
    for (int i = 0; i < 4 && GetAsioRenderValues().varispeedPosition < 0; ++i)
        Block(&decided);
    ASSERT_GE(GetAsioRenderValues().varispeedPosition, 0);
    const int64_t stop = GetAsioRenderValues().varispeedPosition + 3 * kBlock / 2 + 10;
    SetAsioScrubStop(stop);
    int32_t blocks = 0;
    while (!GetAsioRenderValues().scrubStopReached.load() && blocks < 20)
    {
        const int64_t before = GetAsioRenderValues().varispeedPosition;
        Block(&decided);
        ++blocks;
        if (!GetAsioRenderValues().scrubStopReached.load())
            EXPECT_LE(before + kBlock / 2, stop);
        else
        {
            // The block that would pass the stop is the last: it fades out.
            EXPECT_GT(before + kBlock / 2, stop);
            EXPECT_TRUE(decided.fadeOut);
        }
    }
    // Then the render stands still.
    const std::vector<float> after = Block(&decided);
    EXPECT_EQ(decided.magnitude, 0.0);
    for (float v : after) EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(GetAsioRenderValues().scrubStopReached.load());
    EXPECT_LE(blocks, 6);
    // A factor below 0.01 is a standstill.
    double magnitude = 1.0;
    int32_t direction = 0;
    SetAsioScrubStop(-1);
    SetPlayFactor(0.005, 0);
    GetAsioPlaySpeed(GetAsioRenderValues().state, &magnitude, true, kBlock, &direction);
    EXPECT_EQ(magnitude, 0.0);
}

TEST_F(AsioRenderTest, PositionJumpsAndFades)
{
    ASSERT_TRUE(QueuePositionJump(1000, 5000));
    int64_t play = 990;
    ConsumePositionQueue(GetAsioRenderValues(), &play, 64);
    EXPECT_EQ(play, 4990);
    play = 990;
    ConsumePositionQueue(GetAsioRenderValues(), &play, 64); // used once
    EXPECT_EQ(play, 990);

    // Both fades in one block are limited to the block length: 32 frames each of 64.
    std::vector<float> mix(2 * kBlock, 1.0f);
    ApplyAsioRenderFades(mix.data(), kBlock, true, true);
    EXPECT_EQ(mix[0], 0.0f);
    EXPECT_EQ(mix[2 * 31], 31.0f / 32.0f);
    EXPECT_EQ(mix[2 * 32], 1.0f - 1.0f / 32.0f);
    EXPECT_EQ(mix[2 * (kBlock - 1)], 0.0f);
    // A long block fades 132 frames (264 interleaved samples).
    std::vector<float> longMix(2 * 512, 1.0f);
    ApplyAsioRenderFades(longMix.data(), 512, false, true);
    EXPECT_EQ(longMix[2 * (512 - 133)], 1.0f);
    EXPECT_LT(longMix[2 * (512 - 132)], 1.0f);
}
} // namespace
