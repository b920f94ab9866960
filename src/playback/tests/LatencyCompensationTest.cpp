#include "model/records/SampleInfo.h"
#include "playback/LatencyCompensation.h"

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

// Track 0 (plug-in of 256) and track 1 (dry) feed bus 2; track 3 plays straight to the unit:
// the bus waits for the late track, and every unit plays as late as the project. (That the
// signals then line up at bus and output is tested on the render path, OfflineRenderTest.)
TEST(LatencyCompensation, BusWaitsForItsLatestInput)
{
    LatencyProject p;
    p.tracks = {PlainTrack(2, 256), PlainTrack(2), Bus(SITY_SUBMIX_BUS, -1), PlainTrack(-1)};
    p.unitOutputLatency = {-1, -1};
    ComputeLatencyCompensation(p);
    ASSERT_TRUE(p.message.empty());
    EXPECT_EQ(p.projectLatency, 256);
    EXPECT_EQ(p.tracks[2].bank[InputDelay], 256);
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 256);
    EXPECT_EQ(p.unitOutputLatency[0], 256);
    EXPECT_EQ(p.unitOutputLatency[1], 256); // a unit that got nothing takes the project latency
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
        p.tracks = {PlainTrack(1), Bus(SITY_SUBMIX_BUS | SITY_AUX_BUS, -1),
                    Bus(SITY_SUBMIX_BUS | SITY_AUX_BUS, -1)};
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
        p.tracks[bus].busState = SITY_SUBMIX_BUS;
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
    p.tracks = {PlainTrack(-1, 300), Bus(SITY_AUX_BUS, -1)};
    p.tracks[1].routes.push_back(Send(1));
    ComputeLatencyCompensation(p);
    EXPECT_EQ(p.projectLatency, 300);
    EXPECT_TRUE(p.tracks[1].routes[0].flags & ROUTE_OFF);

    p.compensationDisabled = true;
    ComputeLatencyCompensation(p);
    EXPECT_EQ(p.projectLatency, 0);
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 0);
}
