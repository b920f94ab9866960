#include "playback/MixerChannel.h"
#include "playback/ProjectBlockRender.h"
#include "playback/UnitOutputStage.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

namespace
{
class RecordingOutputHost : public UnitOutputHost
{
public:
    int32_t MetronomeOutput() override { return metronomeOutput; }
    void MixMetronome(const UnitOutputView&, float* buffer, int32_t frames, int32_t mode) override
    {
        modes.push_back(mode);
        for (int32_t i = 0; i < frames * 2; ++i)
            buffer[i] += 0.25f;
    }
    void WriteTimeCode(float* buffer, int32_t, int32_t side, int64_t position, int32_t) override
    {
        timeCodeSide = side;
        timeCodePosition = position;
        buffer[side] = 0.75f;
    }
    int32_t metronomeOutput = 0;
    std::vector<int32_t> modes;
    int32_t timeCodeSide = -1;
    int64_t timeCodePosition = -1;
};

struct StageFixture
{
    EngineFormatGuard format{kEngineFloat};
    MixerChannel master;
    RecordingOutputHost host;
    LevelEventRing queue{64};
    UnitOutputEnv env;
    UnitOutputView unit;
    std::vector<float> block = std::vector<float>(2 * 256, 0.5f);
    float peakLeft = 0.0f, peakRight = 0.0f;
    PeakHolds holds;

    StageFixture()
    {
        InitMixerChannel(&master);
        master.mc_Output = 0;
        env.master = &master;
        env.host = &host;
        env.levelQueue = &queue;
        env.peakLeft = &peakLeft;
        env.peakRight = &peakRight;
        env.peakHolds = &holds;
        unit.clockPosition = 1000;
        unit.playPosition = 500;
    }
    int32_t Events()
    {
        int32_t n = 0;
        for (LevelEvent e; queue.Pop(&e);)
            ++n;
        return n;
    }
};
} // namespace

TEST(UnitOutputStage, MetersMasterMonoAndClipMarks)
{
    StageFixture f;
    f.block[0] = 1.0f; // left only: master mono makes both sides the mean
    f.master.mc_Flags |= MC_F_MONO;
    f.host.metronomeOutput = 5; // not this unit
    ASSERT_EQ(UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256), 1);
    EXPECT_EQ(f.block[0], 0.75f);
    EXPECT_EQ(f.block[1], 0.75f);
    EXPECT_EQ(f.Events(), 2) << "256 frames measure in two chunks of 128";
    EXPECT_NEAR(f.peakLeft, 0.75f * 32768.0f, 1.0f);
    EXPECT_EQ(f.holds.leftPosition, 500);

    // Both sides clipped: 33000 in both peaks and a single clip event.
    f.env.clipLeft = f.env.clipRight = true;
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_EQ(f.peakLeft, 33000.0f);
    EXPECT_EQ(f.peakRight, 33000.0f);
    LevelEvent e;
    ASSERT_TRUE(f.queue.Pop(&e));
    EXPECT_EQ(e.left, kClipPeak);
    EXPECT_EQ(e.right, kClipPeak);
    EXPECT_EQ(e.meterId, ~0);
    EXPECT_FALSE(f.queue.Pop(&e));

    // One side: a clip event for that side, then the measured chunks; the side's peak is 33000.
    f.env.clipRight = false;
    f.peakLeft = f.peakRight = 0.0f;
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    ASSERT_TRUE(f.queue.Pop(&e));
    EXPECT_EQ(e.left, kClipPeak);
    EXPECT_EQ(e.right, 0);
    EXPECT_EQ(f.peakLeft, 33000.0f);
    EXPECT_LT(f.peakRight, 33000.0f);

    // A unit that does not carry the master and is not analysed has no meters; no master: 0.
    f.unit.output = 3;
    f.Events();
    f.env.clipLeft = false;
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_EQ(f.Events(), 0);
    f.env.master = nullptr;
    EXPECT_EQ(UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256), 0);
}

TEST(UnitOutputStage, MetronomeCountInTimeCodeAndSilentFlag)
{
    StageFixture f;
    f.env.countInActive = true;
    f.env.countInEnd = 600; // the first 100 frames of the block are the count-in
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_EQ(f.host.modes, (std::vector<int32_t>{0}));
    EXPECT_EQ(f.block[2 * 99], 0.0f);
    EXPECT_EQ(f.block[2 * 100], 0.75f);

    // No click while bouncing; the second pass with global options 8 and 25.
    f.host.modes.clear();
    f.env.bouncing = true;
    f.env.countInActive = false;
    f.env.globalOptions = 0x100 | 0x2000000;
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_EQ(f.host.modes, (std::vector<int32_t>{4}));

    // Time code on the side the device number's lowest bit names, for device / 2 = output.
    f.env.globalOptions = 0;
    f.env.timeCodeOn = true;
    f.env.timeCodeDevice = 1;
    f.env.timeCodePosition = 44100;
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_EQ(f.host.timeCodeSide, 1);
    EXPECT_EQ(f.host.timeCodePosition, 44600);

    // A silent block flags the unit; the next block with signal clears it.
    std::vector<float> silence(2 * 256, 0.0f);
    f.env.timeCodeOn = false;
    UnitOutputStage(f.env, f.unit, silence.data(), 0, 256);
    EXPECT_TRUE(f.unit.flags & kUnitFlagSilent);
    UnitOutputStage(f.env, f.unit, f.block.data(), 0, 256);
    EXPECT_FALSE(f.unit.flags & kUnitFlagSilent);
    // Offline processing: the stage leaves everything alone.
    f.env.offline = true;
    UnitOutputStage(f.env, f.unit, silence.data(), 0, 256);
    EXPECT_FALSE(f.unit.flags & kUnitFlagSilent);
}
