#include "playback/PlayState.h"
#include "playback/Transport.h"

#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

using namespace halmora;

namespace
{
UnitUseProject AllOnPort(int32_t port, int32_t click)
{
    UnitUseProject u;
    for (int32_t i = 0; i < 3; ++i)
    {
        UnitUseTrack t;
        t.outputPort = port;
        u.tracks.push_back(t);
    }
    u.clickActive = true;
    u.clickDevice = click;
    return u;
}

TEST(Transport, SingleOutputPortChoice)
{
    ProjektInfo p{};
    p.pi_OutputMode = 2;
    // The click on the tracks' port: one port, single output.
    EXPECT_EQ(ChooseSingleOutputPort(&p, AllOnPort(3, 3), 0, 0), 3);
    EXPECT_EQ(p.pi_OutputMode, 1);
    // The click elsewhere: multi-output.
    EXPECT_EQ(ChooseSingleOutputPort(&p, AllOnPort(3, 5), 0, 0), -1);
    EXPECT_EQ(p.pi_OutputMode, 2);
    // Low-latency monitoring keeps single output (options 0).
    EXPECT_EQ(ChooseSingleOutputPort(&p, AllOnPort(3, 5), 0, 1), 3);
    EXPECT_EQ(p.pi_OutputMode, 1);
    EXPECT_EQ(ChooseSingleOutputPort(&p, AllOnPort(3, 5), 0x40000, 1), -1);
    // A track routed into a bus has no port of its own.
    UnitUseProject bus = AllOnPort(2, -1);
    bus.clickActive = false;
    bus.tracks[1].routedToBus = true;
    bus.tracks[1].outputPort = 7;
    EXPECT_EQ(ChooseSingleOutputPort(&p, bus, 0, 0), 2);
}

TEST(Transport, LoopRangeMode)
{
    ProjektInfo p{};
    // Neither loop nor range: loop play.
    EXPECT_EQ(ApplyLoopRangeMode(&p, 0), kPlayModeLoop);
    p.pi_LoopRange.ri_Left = 1000;
    p.pi_LoopRange.ri_Right = 2000;
    p.pi_RangeInfo.ri_Left = 2500;
    p.pi_RangeInfo.ri_Right = 3000;
    EXPECT_EQ(ApplyLoopRangeMode(&p, 0), kPlayModeAfterLoop);
    p.pi_RangeInfo.ri_Left = 1500;
    EXPECT_EQ(ApplyLoopRangeMode(&p, 0), kPlayModeLoop);
    // Other mode bits: unchanged.
    EXPECT_EQ(ApplyLoopRangeMode(&p, kPlayModeRange), kPlayModeRange);
}
} // namespace
