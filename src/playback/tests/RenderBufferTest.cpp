#include "playback/RenderBuffer.h"

#include "EngineFormatGuard.h"
#include "dsp/EngineFormat.h"
#include "playback/MixBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

namespace
{
// Stereo float block whose frame i holds (base + i, -(base + i)).
std::vector<float> Ramp(int32_t frames, float base)
{
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i)
    {
        v[2 * i] = base + static_cast<float>(i);
        v[2 * i + 1] = -(base + static_cast<float>(i));
    }
    return v;
}

float LeftAt(const RenderBuffer& b, int32_t frame)
{
    return reinterpret_cast<const float*>(b.rb_Data)[2 * frame];
}

class RenderBufferFloat : public ::testing::Test
{
protected:
    EngineFormatGuard guard{kEngineFloat};
    RenderBuffer buffer;
    void SetUp() override
    {
        buffer.rb_FrameBytes = 8;
        ASSERT_EQ(RenderBufferEnsure(&buffer, 64 * 8), 2);
    }
};
} // namespace

TEST_F(RenderBufferFloat, GapIsZeroedOverlapAddsAndTheRestReplaces)
{
    // Stale content in the allocation must not leak into the gap.
    std::fill_n(reinterpret_cast<float*>(buffer.rb_Memory), 16, 9.0f);
    const std::vector<float> a = Ramp(4, 1.0f), b = Ramp(4, 100.0f);
    ASSERT_EQ(RenderBufferMix(&buffer, 5, a.data(), 0, 4, 0, nullptr), 1);
    EXPECT_EQ(buffer.rb_ValidFrames, 9);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(LeftAt(buffer, i), 0.0f) << i;
    EXPECT_EQ(LeftAt(buffer, 5), 1.0f);

    // Frames 7 and 8 overlap and add; 9 and 10 are new.
    ASSERT_EQ(RenderBufferMix(&buffer, 7, b.data(), 0, 4, 0, nullptr), 1);
    EXPECT_EQ(buffer.rb_ValidFrames, 11);
    EXPECT_EQ(LeftAt(buffer, 6), 2.0f);
    EXPECT_EQ(LeftAt(buffer, 7), 3.0f + 100.0f);
    EXPECT_EQ(LeftAt(buffer, 8), 4.0f + 101.0f);
    EXPECT_EQ(LeftAt(buffer, 10), 103.0f);
}

TEST_F(RenderBufferFloat, WriteBeyondCapacityIsRefused)
{
    const int32_t frames = buffer.rb_Capacity / 8;
    const std::vector<float> a = Ramp(8, 1.0f);
    EXPECT_EQ(RenderBufferMix(&buffer, frames - 4, a.data(), 0, 8, 0, nullptr), 0);
    EXPECT_EQ(buffer.rb_ValidFrames, 0);
    EXPECT_EQ(RenderBufferMix(&buffer, frames - 8, a.data(), 0, 8, 0, nullptr), 1);
}

TEST_F(RenderBufferFloat, RingWriteAndReadCrossTheEndInOrder)
{
    buffer.rb_Flags |= RB_F_RING;
    const int32_t frames = buffer.rb_Capacity / 8;
    // Move the data pointer to 3 frames before the end of the allocation.
    const std::vector<float> fill = Ramp(frames - 3, 0.0f);
    ASSERT_EQ(RenderBufferMix(&buffer, 0, fill.data(), 0, frames - 3, 0, nullptr), 1);
    RenderBufferConsume(&buffer, frames - 3);
    EXPECT_EQ(buffer.rb_ValidFrames, 0);
    buffer.rb_ValidFrames = 0;
    ASSERT_EQ(RenderBufferEnsure(&buffer, 0), 2); // arming resets the data pointer...
    RenderBufferMix(&buffer, 0, fill.data(), 0, frames - 3, 0, nullptr);
    RenderBufferConsume(&buffer, frames - 4); // ...so leave one frame held near the end
    ASSERT_EQ(buffer.rb_ValidFrames, 1);
    ASSERT_EQ(buffer.rb_Data, buffer.rb_Memory + static_cast<int64_t>(frames - 4) * 8);

    const std::vector<float> a = Ramp(6, 50.0f);
    ASSERT_EQ(RenderBufferMix(&buffer, 1, a.data(), 0, 6, 0, nullptr), 1);
    EXPECT_EQ(buffer.rb_ValidFrames, 7);
    // Three frames fit before the end, the other three start the allocation.
    EXPECT_EQ(reinterpret_cast<float*>(buffer.rb_Memory)[0], 53.0f);

    std::vector<float> out(14, -1.0f);
    RenderBufferRead(&buffer, out.data(), 7, MixReplace | MixForceFloat | RB_MIX_CONSUME, nullptr, 0);
    EXPECT_EQ(out[0], static_cast<float>(frames - 4));
    for (int32_t i = 1; i < 7; ++i)
        EXPECT_EQ(out[2 * i], 49.0f + static_cast<float>(i)) << i;
    EXPECT_EQ(buffer.rb_ValidFrames, 0);

    // A skipped read in ring mode starts at the skipped frame, across the wrap as well.
    RenderBufferMix(&buffer, 0, a.data(), 0, 6, 0, nullptr);
    std::vector<float> part(4, 0.0f);
    RenderBufferRead(&buffer, part.data(), 2, MixReplace | MixForceFloat, nullptr, 3);
    EXPECT_EQ(part[0], 53.0f);
    EXPECT_EQ(part[2], 54.0f);
}

TEST_F(RenderBufferFloat, ReserveKeepAndConsumeEdges)
{
    const int32_t capacity = buffer.rb_Capacity;
    RenderBufferReserve(&buffer, capacity * 4, true);
    EXPECT_EQ(buffer.rb_Capacity, capacity);
    EXPECT_NE(buffer.rb_Memory, nullptr);

    const std::vector<float> a = Ramp(10, 0.0f);
    RenderBufferMix(&buffer, 0, a.data(), 0, 10, 0, nullptr);
    RenderBufferConsume(&buffer, 4);
    EXPECT_EQ(buffer.rb_ValidFrames, 6);
    EXPECT_EQ(LeftAt(buffer, 0), 4.0f); // linear mode moves the rest to the front
    uint8_t* data = buffer.rb_Data;
    RenderBufferConsume(&buffer, 100);
    EXPECT_EQ(buffer.rb_ValidFrames, 0);
    EXPECT_EQ(buffer.rb_Data, data);

    // Growing reallocates with the slack, rounded to 8.
    EXPECT_EQ(RenderBufferEnsure(&buffer, 10001), 2);
    EXPECT_EQ(buffer.rb_Capacity, 11008);
}

TEST_F(RenderBufferFloat, GainChangeRampsTheNewFrames)
{
    const std::vector<float> ones(2 * 8, 1.0f);
    RenderGain gain;
    gain.gain = 0.5f;
    gain.previousGain = 1.0f;
    ASSERT_EQ(RenderBufferMix(&buffer, 0, ones.data(), 0, 8, 0, &gain), 1);
    EXPECT_FLOAT_EQ(gain.previousGain, 0.5f);
    const float* d = reinterpret_cast<const float*>(buffer.rb_Data);
    EXPECT_NEAR(d[0], 1.0f, 0.07f);
    for (int32_t i = 1; i < 8; ++i)
        EXPECT_LT(d[2 * i], d[2 * (i - 1)]) << i;
    EXPECT_NEAR(d[14], 0.5f, 0.07f);
}

TEST_F(RenderBufferFloat, MixFromCarriesHeldFramesAndConsumes)
{
    RenderBuffer target;
    target.rb_FrameBytes = 8;
    ASSERT_EQ(RenderBufferEnsure(&target, 64 * 8), 2);
    const std::vector<float> a = Ramp(6, 10.0f);
    RenderBufferMix(&buffer, 0, a.data(), 0, 6, 0, nullptr);
    RenderBufferMixFrom(&buffer, &target, 2, 4, RB_MIX_CONSUME, nullptr, 1);
    EXPECT_EQ(target.rb_ValidFrames, 6);
    EXPECT_EQ(LeftAt(target, 1), 0.0f);
    EXPECT_EQ(LeftAt(target, 2), 11.0f);
    EXPECT_EQ(LeftAt(target, 5), 14.0f);
    EXPECT_EQ(buffer.rb_ValidFrames, 2);
}

TEST(RenderBufferLocking, BusyLockDropsTheMixInsteadOfWritingUnlocked)
{
    EngineFormatGuard guard(kEngineFloat);
    RenderBuffer b;
    b.rb_FrameBytes = 8;
    ASSERT_EQ(RenderBufferEnsure(&b, 256), 2);
    b.rb_Flags |= RB_F_WORKERS;
    b.rb_Lock = 1; // another producer holds it
    const std::vector<float> a = Ramp(4, 1.0f);
    const int32_t before = GetRenderBufferStats().lockFailures.load();
    EXPECT_EQ(RenderBufferMix(&b, 0, a.data(), 0, 4, 0, nullptr), 0);
    EXPECT_EQ(b.rb_ValidFrames, 0);
    EXPECT_EQ(GetRenderBufferStats().lockFailures.load(), before + 1);
    // The caller that serialises producers itself passes the no-lock flag.
    EXPECT_EQ(RenderBufferMix(&b, 0, a.data(), 0, 4, RB_MIX_NO_LOCK, nullptr), 1);
    b.rb_Lock = 0;
    EXPECT_EQ(RenderBufferMix(&b, 4, a.data(), 0, 4, 0, nullptr), 1);
    EXPECT_EQ(b.rb_Lock, 0);
    EXPECT_EQ(b.rb_ValidFrames, 8);
}
