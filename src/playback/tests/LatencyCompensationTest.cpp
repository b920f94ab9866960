#include "playback/LatencyCompensation.h"

#include "EngineFormatGuard.h"
#include "playback/EngineFormat.h"
#include "playback/MixBuffer.h"
#include "playback/RenderBuffer.h"
#include "playback/UnitDelayRing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

namespace
{
LatencyTrack PlainTrack(int32_t outputBus, int32_t pluginLatency = 0)
{
    LatencyTrack t;
    t.outputBus = outputBus;
    if (pluginLatency > 0)
        t.plugins.push_back({'A', pluginLatency, 0, false});
    return t;
}

LatencyTrack Bus(uint32_t state, int32_t outputBus)
{
    LatencyTrack t = PlainTrack(outputBus);
    t.busState = state;
    return t;
}

LatencyRoute Send(int32_t target, uint32_t kind = 0x200)
{
    return LatencyRoute{target, kind, 1.0f};
}
} // namespace

// Track 0 (plug-in of 256) and track 1 (dry) feed bus 2; track 3 plays straight to the unit. An
// impulse at source frame 100 of every track must reach the bus and the unit at one frame.
TEST(LatencyCompensation, ImpulsesLineUpAtBusAndOutput)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p;
    p.tracks = {PlainTrack(2, 256), PlainTrack(2), Bus(TRACK_SUBMIX_BUS, -1), PlainTrack(-1)};
    p.unitOutputLatency = {-1, -1};
    ComputeLatencyCompensation(p);
    ASSERT_TRUE(p.message.empty());
    EXPECT_EQ(p.projectLatency, 256);
    EXPECT_EQ(p.tracks[2].bank[InputDelay], 256);
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 256);
    EXPECT_EQ(p.unitOutputLatency[0], 256);
    EXPECT_EQ(p.unitOutputLatency[1], 256); // a unit that got nothing takes the project latency

    constexpr int32_t kFrames = 1024;
    constexpr int32_t kAt = 100;
    auto trackOutput = [&](int32_t track) {
        std::vector<float> v(2 * kFrames, 0.0f);
        const int32_t late = p.tracks[track].bank[PluginLatency]; // what its plug-ins do
        v[2 * (kAt + late)] = 1.0f;
        return v;
    };

    RenderBuffer bus;
    bus.rb_FrameBytes = 8;
    ASSERT_EQ(RenderBufferEnsure(&bus, (kFrames + p.projectLatency) * 8), 2);
    for (int32_t track : {0, 1})
    {
        const int32_t delay = RouteTargetDelay(p.tracks[track], p.tracks[2], p.projectLatency);
        const std::vector<float> out = trackOutput(track);
        ASSERT_EQ(RenderBufferMix(&bus, delay, out.data(), 0, kFrames, 0, nullptr), 1);
    }
    std::vector<float> busBlock(2 * kFrames, 0.0f);
    RenderBufferRead(&bus, busBlock.data(), kFrames, MixReplace | MixForceFloat | RB_MIX_CONSUME, nullptr, 0);
    EXPECT_EQ(busBlock[2 * (kAt + 256)], 2.0f);

    UnitDelayRing unit;
    ASSERT_TRUE(PrepareUnitRing(unit, kFrames, p.projectLatency));
    unit.outputLatency = p.unitOutputLatency[0];
    UnitDelayRing* rings[] = {&unit};
    AdvanceUnitRing(rings, 1, 0, kFrames, p.projectLatency);
    std::vector<float> unitBlock(2 * kFrames, 0.0f);
    auto latencyOf = [&](int32_t t) { return p.tracks[t].bank[InputDelay] + p.tracks[t].bank[PluginLatency]; };
    MixTrackIntoUnit(unit, unitBlock.data(), busBlock.data(), 0, kFrames, 0, 1.0f, latencyOf(2), p.projectLatency);
    const std::vector<float> direct = trackOutput(3);
    MixTrackIntoUnit(unit, unitBlock.data(), direct.data(), 0, kFrames, 0, 1.0f, latencyOf(3), p.projectLatency);
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(unitBlock[2 * i], i == kAt + 256 ? 3.0f : 0.0f) << i;
}

// Loops between two buses, closed by a send or by a main output: the closing route is cut, the
// message is given, and a second computation finds nothing more.
TEST(LatencyCompensation, FeedbackRouteIsCutWithItsMessage)
{
    struct Case
    {
        const char* name;
        bool throughSend;
    };
    for (const Case c : {Case{"send closes the loop", true}, Case{"main output closes the loop", false}})
    {
        SCOPED_TRACE(c.name);
        LatencyProject p;
        p.unitOutputLatency = {-1};
        p.tracks = {PlainTrack(1), Bus(TRACK_SUBMIX_BUS | TRACK_AUX_BUS, -1),
                    Bus(TRACK_SUBMIX_BUS | TRACK_AUX_BUS, -1)};
        if (c.throughSend)
        {
            p.tracks[1].outputBus = 2;
            p.tracks[2].routes.push_back(Send(1));
        }
        else
        {
            p.tracks[1].routes.push_back(Send(2));
            p.tracks[2].outputBus = 1;
        }
        ComputeLatencyCompensation(p);
        EXPECT_EQ(p.message, "Feedback routing detected. Corresponding AUX or submix bus sends were deactivated.");
        if (c.throughSend)
            EXPECT_TRUE(p.tracks[2].routes[0].flags & ROUTE_OFF);
        else
            EXPECT_TRUE(p.tracks[2].stateWord & TRACK_OUTPUT_FEEDBACK);
        ComputeLatencyCompensation(p);
        EXPECT_TRUE(p.message.empty());
    }
}

TEST(LatencyCompensation, BackwardRoutesInSeparateBranchesDeepenTheLevels)
{
    // track 9 -> bus 2; track 8 -> bus 7 -> bus 6; track 5 -> bus 3.
    LatencyProject p;
    p.unitOutputLatency = {-1};
    p.tracks.resize(10);
    for (int32_t bus : {2, 3, 6, 7})
        p.tracks[bus].busState = TRACK_SUBMIX_BUS;
    p.tracks[9].outputBus = 2;
    p.tracks[8].outputBus = 7;
    p.tracks[7].outputBus = 6;
    p.tracks[5].outputBus = 3;
    ComputeLatencyCompensation(p);
    EXPECT_TRUE(p.message.empty());
    EXPECT_EQ(p.highestOrderLevel, 2);
    EXPECT_EQ(p.tracks[6].orderLevel, 2);
    EXPECT_EQ(p.tracks[7].orderLevel, 1);
    EXPECT_EQ(p.tracks[9].orderLevel, 0);
}

TEST(LatencyCompensation, SelfSendIsSwitchedOffAndDisabledCompensationClears)
{
    LatencyProject p;
    p.unitOutputLatency = {-1};
    p.tracks = {PlainTrack(-1, 300), Bus(TRACK_AUX_BUS, -1)};
    p.tracks[1].routes.push_back(Send(1));
    ComputeLatencyCompensation(p);
    EXPECT_EQ(p.projectLatency, 300);
    EXPECT_TRUE(p.tracks[1].routes[0].flags & ROUTE_OFF);

    p.compensationDisabled = true;
    ComputeLatencyCompensation(p);
    EXPECT_EQ(p.projectLatency, 0);
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 0);
}

TEST(LatencyCompensation, RouteDelaysByKind)
{
    LatencyTrack source;
    source.bank[InputDelay] = 0;
    source.bank[PluginLatency] = 128;
    source.bank[StageLatency0] = 32;
    source.bank[StageLatency1] = 64;
    LatencyTrack bus;
    bus.bank[InputDelay] = 512;
    struct Case
    {
        uint32_t kind;
        int32_t projectLatency;
        int32_t expected;
    };
    for (const Case c : {Case{0x200, 1000, 384}, Case{0x200, 300, 300}, Case{0x400, 1000, 512},
                         Case{2, 1000, 480}, Case{0, 1000, 416}})
        EXPECT_EQ(SendDelay(source, c.kind, 512, c.projectLatency), c.expected) << c.kind;
    EXPECT_EQ(RouteTargetDelay(source, bus, 1000), 384);
    EXPECT_EQ(RouteTargetDelay(source, bus, 300), 300);
    source.bank[InputDelay] = 900; // a source later than the bus is never moved earlier
    EXPECT_EQ(RouteTargetDelay(source, bus, 1000), 0);
    EXPECT_EQ(SendDelay(source, 0x200, 0, 1000), 0);
}
