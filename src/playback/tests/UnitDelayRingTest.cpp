#include "playback/UnitDelayRing.h"

#include "EngineFormatGuard.h"
#include "playback/EngineFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kBlock = 1024;
constexpr int32_t kLatency = 256;

// Stereo block of a test stream: frame k of the stream is (k + 1, -(k + 1)), delayed by
// `lateness` frames (what a plug-in of that latency does), 0 before the stream starts.
std::vector<float> StreamBlock(int64_t position, int32_t lateness)
{
    std::vector<float> v(2 * kBlock, 0.0f);
    for (int32_t i = 0; i < kBlock; ++i)
    {
        const int64_t k = position + i - lateness;
        if (k >= 0)
        {
            v[2 * i] = static_cast<float>(k + 1);
            v[2 * i + 1] = -static_cast<float>(k + 1);
        }
    }
    return v;
}
} // namespace

// Eight blocks through a ring that holds five blocks' worth, so that the block and its carried
// tail wrap to the ring start. A dry track and a track whose plug-ins are 256 frames late must
// arrive aligned, 256 frames after the dry source, both on a unit that renders into its block
// (tail through the ring) and on one fed only through the ring.
TEST(UnitDelayRing, LatencyCompensatedStreamsLineUpAcrossTheWrap)
{
    EngineFormatGuard guard(kEngineFloat);
    UnitDelayRing direct, ringOnly;
    ASSERT_TRUE(PrepareUnitRing(direct, kBlock, kLatency));
    ASSERT_TRUE(PrepareUnitRing(ringOnly, kBlock, kLatency));
    direct.outputLatency = ringOnly.outputLatency = kLatency;
    UnitDelayRing* rings[] = {&direct, &ringOnly};
    bool wrapped = false;

    for (int32_t b = 0; b < 8; ++b)
    {
        const int64_t position = int64_t{b} * kBlock;
        AdvanceUnitRing(rings, 2, position, kBlock, kLatency);
        wrapped = wrapped || (b > 0 && direct.slots[direct.current].data == direct.ring.get());
        const std::vector<float> dry = StreamBlock(position, 0), late = StreamBlock(position, kLatency);

        std::vector<float> unitBlock(2 * kBlock, 99.0f);
        void* dst = unitBlock.data();
        int32_t needed = kBlock;
        int64_t served = position;
        ServeUnitFromRing(direct, &dst, &needed, &served);
        ASSERT_EQ(needed, 0);
        EXPECT_EQ(served, position + kBlock);
        ASSERT_EQ(MixTrackIntoUnit(direct, unitBlock.data(), dry.data(), 0, kBlock, 0, 1.0f, 0, kLatency), 1);
        ASSERT_EQ(MixTrackIntoUnit(direct, unitBlock.data(), late.data(), 0, kBlock, 0, 1.0f, kLatency, kLatency), 1);

        ASSERT_EQ(MixTrackIntoUnit(ringOnly, nullptr, dry.data(), 0, kBlock, 0, 1.0f, 0, kLatency), 1);
        ASSERT_EQ(MixTrackIntoUnit(ringOnly, nullptr, late.data(), 0, kBlock, 0, 1.0f, kLatency, kLatency), 1);
        std::vector<float> otherBlock(2 * kBlock, 99.0f);
        dst = otherBlock.data();
        needed = kBlock;
        EXPECT_EQ(ServeUnitFromRing(ringOnly, &dst, &needed, nullptr), 1);

        for (int32_t i = 0; i < kBlock; ++i)
        {
            const int64_t k = position + i - kLatency;
            const float want = k >= 0 ? 2.0f * static_cast<float>(k + 1) : 0.0f;
            ASSERT_EQ(unitBlock[2 * i], want) << "block " << b << " frame " << i;
            ASSERT_EQ(unitBlock[2 * i + 1], -want) << "block " << b << " frame " << i;
            ASSERT_EQ(otherBlock[2 * i], want) << "ring-only block " << b << " frame " << i;
        }
    }
    EXPECT_TRUE(wrapped);
}

TEST(UnitDelayRing, DelayIsClampedToProjectLatencyAndNeverNegative)
{
    EngineFormatGuard guard(kEngineFloat);
    UnitDelayRing ring;
    ASSERT_TRUE(PrepareUnitRing(ring, kBlock, kLatency));
    ring.outputLatency = 1000; // beyond the project latency
    UnitDelayRing* rings[] = {&ring};
    AdvanceUnitRing(rings, 1, 0, kBlock, kLatency);
    std::vector<float> impulse(2 * kBlock, 0.0f), block(2 * kBlock, 0.0f);
    impulse[0] = 1.0f;
    MixTrackIntoUnit(ring, block.data(), impulse.data(), 0, kBlock, 0, 1.0f, 0, kLatency);
    EXPECT_EQ(block[2 * kLatency], 1.0f);
    // A track later than the unit's output latency is not moved earlier.
    std::fill(block.begin(), block.end(), 0.0f);
    MixTrackIntoUnit(ring, block.data(), impulse.data(), 0, kBlock, 0, 1.0f, 5000, kLatency);
    EXPECT_EQ(block[0], 1.0f);
}

TEST(UnitDelayRing, BusyUnitLockDropsTheTrackBlock)
{
    EngineFormatGuard guard(kEngineFloat);
    UnitDelayRing ring;
    ASSERT_TRUE(PrepareUnitRing(ring, kBlock, 0));
    ring.outputLatency = 0;
    UnitDelayRing* rings[] = {&ring};
    AdvanceUnitRing(rings, 1, 0, kBlock, 0);
    std::vector<float> source(2 * kBlock, 0.5f), block(2 * kBlock, 0.0f);
    ring.counterLock = 1;
    const int32_t before = UnitRingLockFailures().load();
    EXPECT_EQ(MixTrackIntoUnit(ring, block.data(), source.data(), 0, kBlock, 0, 1.0f, 0, 0), 0);
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_EQ(UnitRingLockFailures().load(), before + 1);
    ring.counterLock = 0;
}

TEST(UnitDelayRing, MoveBlockFramesHandlesOverlap)
{
    EngineFormatGuard guard(kEngineFloat);
    std::vector<float> v = {1, 1, 2, 2, 3, 3, 4, 4, 0, 0};
    MoveBlockFrames(v.data(), 3, 0, 2);
    EXPECT_EQ(v, (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3}));
}

TEST(UnitDelayRing, DeviceFadesTouchAtMost1024FramesInEveryFormat)
{
    constexpr int32_t kFrames = 1500;
    {
        std::vector<float> v(2 * kFrames, 1.0f);
        uint32_t flags = UNIT_FADE_IN_NEXT;
        FadeDeviceBuffer(&flags, kDeviceFloat, v.data(), kFrames);
        EXPECT_EQ(v[0], 0.0f);
        EXPECT_GT(v[2 * 1023], 0.999f);
        EXPECT_LT(v[2 * 1000], v[2 * 1001]);
        EXPECT_EQ(v[2 * 1024], 1.0f);
        EXPECT_EQ(flags, 0u);
    }
    {
        std::vector<int16_t> v(2 * kFrames, 20000);
        uint32_t flags = UNIT_STOP_REQUESTED;
        FadeDeviceBuffer(&flags, kDeviceInt16, v.data(), kFrames);
        EXPECT_EQ(v[2 * (kFrames - 1024) - 1], 20000);
        EXPECT_EQ(v[2 * kFrames - 1], 0);
        EXPECT_EQ(flags, UNIT_FADE_IN_NEXT); // the next buffer fades in
    }
    {
        // Packed 24-bit: -1000 in every sample, fading in over a short buffer of 3 frames.
        std::vector<uint8_t> v;
        for (int32_t i = 0; i < 6; ++i)
            v.insert(v.end(), {0x18, 0xFC, 0xFF});
        uint32_t flags = UNIT_FADE_IN_NEXT;
        FadeDeviceBuffer(&flags, kDevicePacked24, v.data(), 3);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[2], 0);
        const int32_t last = static_cast<int32_t>(v[15] << 8 | v[16] << 16 | v[17] << 24) >> 8;
        EXPECT_EQ(last, -999);
    }
}
