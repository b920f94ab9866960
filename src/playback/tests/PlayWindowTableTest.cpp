// The play-window table by mode, the speed rule of a wave project's unit, its channel-mute and
// mono bits, and the 16.16 speed steps across block boundaries.
#include "playback/PlayWindowTable.h"
#include "playback/WaveUnitSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora
{
namespace
{
TEST(PlayWindowTableTest, WindowByMode)
{
    PlayWindowInput in;
    in.rangeLeft = 1000;
    in.rangeRight = 3000;
    in.length = 10000;
    in.preRoll = 500;
    in.postRoll = 700;
    in.playStart = 200;
    struct Case
    {
        uint32_t mode;
        int64_t start, end;
    } cases[] = {
        {0, 1000, 3000},        {1, 0, 10000},          {9, 0, 10000},         {128, 1000, 1700},
        {256, 3000, 3700},      {512, 500, 1000},       {2048, 500, 1000},     {1024, 2500, 3000},
        {0x2000000, 500, 3700}, {0x8000000, 1000, 3000}, {0x8400008, 1000, 3000}, {8, 1000, 3000},
        {0x40, 1000, 1000},     {0x50, 1000, 10000},    {0x4000, 1000, 3000}, // no crossfade: the range
    };
    for (const Case& c : cases)
    {
        int64_t s = -1, e = -1;
        GetPlayWindow(in, c.mode, 4, &s, &e);
        EXPECT_EQ(s, c.start) << std::hex << c.mode;
        EXPECT_EQ(e, c.end) << std::hex << c.mode;
    }
    // Post-roll never passes the end; pre-roll never goes before 0.
    in.rangeLeft = 200;
    in.rangeRight = 9800;
    int64_t s = 0, e = 0;
    GetPlayWindow(in, 0x2000000, 4, &s, &e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 10000);
    // An empty range with LoopRangeMode and fewer than 2 blocks plays the whole project.
    in.rangeLeft = in.rangeRight = 4000;
    GetPlayWindow(in, 0, 1, &s, &e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 10000);
    GetPlayWindow(in, 0, 4, &s, &e);
    EXPECT_EQ(s, 4000);
    EXPECT_EQ(e, 4000);
    // A stored locate position starts locate play.
    in.locatePosition = 123;
    GetPlayWindow(in, 0x8000000, 4, &s, &e);
    EXPECT_EQ(s, 123);
    // Loop play without LoopRangeMode starts at the play start.
    in.loopRangeMode = false;
    in.rangeLeft = 1000;
    in.rangeRight = 3000;
    GetPlayWindow(in, 0x40, 4, &s, &e);
    EXPECT_EQ(s, 200);
    EXPECT_EQ(e, 1000);
    // A crossfade: its edit point starts, the post-roll follows its end.
    in.crossfade = true;
    in.crossfadeStart = 5000;
    in.crossfadeEnd = 5400;
    in.incomingStart = 5100;
    GetPlayWindow(in, 0x4000, 4, &s, &e);
    EXPECT_EQ(s, 5100);
    EXPECT_EQ(e, 6100);
    GetPlayWindow(in, 4096, 4, &s, &e);
    EXPECT_EQ(s, 4500);
    EXPECT_EQ(e, 6100);
}

TEST(PlayWindowTableTest, NormalSpeedAfterQuantising)
{
    EXPECT_TRUE(IsNormalPlaySpeed(QuantisePlaySpeed(1.00001)));
    EXPECT_TRUE(IsNormalPlaySpeed(QuantisePlaySpeed(-1.00001)));
    EXPECT_FALSE(IsNormalPlaySpeed(QuantisePlaySpeed(1.0001)));
    EXPECT_DOUBLE_EQ(QuantisePlaySpeed(-0.5), 0.5);
    EXPECT_DOUBLE_EQ(QuantisePlaySpeed(10.0), 4.0);
}

TEST(PlayWindowTableTest, ChannelMuteAndMono)
{
    std::vector<float> b = {0.5f, -0.25f, 0.125f, 1.0f};
    auto block = b;
    MuteUnitChannel(kWaveMuteRight | kWaveMuteLeft, block.data(), 2); // right wins
    EXPECT_EQ(block, (std::vector<float>{0.5f, 0.0f, 0.125f, 0.0f}));
    block = b;
    MuteUnitChannel(kWaveMuteLeft, block.data(), 2);
    EXPECT_EQ(block, (std::vector<float>{0.0f, -0.25f, 0.0f, 1.0f}));
    block = b;
    SumUnitBlockToMono(kWaveProjectMono, block.data(), 2);
    EXPECT_EQ(block, (std::vector<float>{0.125f, 0.125f, 0.5625f, 0.5625f}));
}

// Cut into blocks of any length, the speed steps give the same frames as one long block, and
// their source frames add up.
TEST(PlayWindowTableTest, SpeedStepsCarryAcrossBlocks)
{
    for (const double speed : {0.5, 0.37, 1.5, 3.2})
    {
        const int64_t step = static_cast<int64_t>(speed * 65536.0 + 0.5);
        std::vector<float> ramp(2 * 4000);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<float>(i / 2) * (i % 2 ? -1.0f : 1.0f);
        auto run = [&](int32_t block, int32_t total) {
            std::vector<float> out;
            std::vector<float> src(2 * (4 * static_cast<size_t>(block) + 4));
            int64_t used = 0, acc = 65536 - step;
            src[2] = ramp[0];
            src[3] = ramp[1];
            used = 1;
            std::vector<float> t(2 * static_cast<size_t>(block));
            for (int32_t done = 0; done < total; done += block)
            {
                const int64_t a = PlaySpeedSourceFrames(block, step, acc);
                for (int64_t k = 0; k < 2 * a; ++k)
                    src[4 + static_cast<size_t>(k)] = ramp[static_cast<size_t>(2 * used + k)];
                used += a;
                ApplyPlaySpeedToBlock(src.data(), t.data(), block, step, &acc);
                out.insert(out.end(), t.begin(), t.end());
                std::copy(src.begin() + 2 * a, src.begin() + 2 * a + 4, src.begin());
            }
            return out;
        };
        const std::vector<float> whole = run(768, 768);
        const std::vector<float> parts = run(64, 768);
        ASSERT_EQ(whole.size(), parts.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(whole[i], parts[i], 1e-3) << speed << " " << i;
        // Frame j plays source position j x speed (a ramp shows it directly).
        EXPECT_NEAR(whole[2 * 100], 100 * speed, 1e-2) << speed;
        EXPECT_NEAR(whole[2 * 100 + 1], -100 * speed, 1e-2) << speed;
    }
}
} // namespace
} // namespace halmora
