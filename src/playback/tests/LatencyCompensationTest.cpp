#include "model/SampleInfo.h"
#include "playback/LatencyCompensation.h"
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
#include <gtest/gtest.h>
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
#include <vector>
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
using namespace halmora;
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
namespace
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
LatencyTrack PlainTrack(int32_t outputBus, int32_t pluginLatency = 0)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    LatencyTrack t;
#include "model/SampleInfo.h"
    t.outputBus = outputBus;
#include "model/SampleInfo.h"
    if (pluginLatency > 0)
#include "model/SampleInfo.h"
        t.plugins.push_back({'A', pluginLatency, 0, false});
#include "model/SampleInfo.h"
    return t;
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
LatencyTrack Bus(uint32_t state, int32_t outputBus)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    LatencyTrack t = PlainTrack(outputBus);
#include "model/SampleInfo.h"
    t.busState = state;
#include "model/SampleInfo.h"
    return t;
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
LatencyRoute Send(int32_t target, uint32_t kind = 0x200)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    return LatencyRoute{target, kind, 1.0f};
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"
} // namespace
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
// Track 0 (plug-in of 256) and track 1 (dry) feed bus 2; track 3 plays straight to the unit:
#include "model/SampleInfo.h"
// the bus waits for the late track, and every unit plays as late as the project. (That the
#include "model/SampleInfo.h"
// signals then line up at bus and output is tested on the render path, OfflineRenderTest.)
#include "model/SampleInfo.h"
TEST(LatencyCompensation, BusWaitsForItsLatestInput)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    LatencyProject p;
#include "model/SampleInfo.h"
    p.tracks = {PlainTrack(2, 256), PlainTrack(2), Bus(SITY_SUBMIX_BUS, -1), PlainTrack(-1)};
#include "model/SampleInfo.h"
    p.unitOutputLatency = {-1, -1};
#include "model/SampleInfo.h"
    ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
    ASSERT_TRUE(p.message.empty());
#include "model/SampleInfo.h"
    EXPECT_EQ(p.projectLatency, 256);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[2].bank[InputDelay], 256);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 256);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.unitOutputLatency[0], 256);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.unitOutputLatency[1], 256); // a unit that got nothing takes the project latency
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
// Loops between two buses, closed by a send or by a main output: the closing route is cut, the
#include "model/SampleInfo.h"
// message is given, and a second computation finds nothing more.
#include "model/SampleInfo.h"
TEST(LatencyCompensation, FeedbackRouteIsCutWithItsMessage)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    struct Case
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        const char* name;
#include "model/SampleInfo.h"
        bool throughSend;
#include "model/SampleInfo.h"
    };
#include "model/SampleInfo.h"
    for (const Case c : {Case{"send closes the loop", true}, Case{"main output closes the loop", false}})
#include "model/SampleInfo.h"
    {
#include "model/SampleInfo.h"
        SCOPED_TRACE(c.name);
#include "model/SampleInfo.h"
        LatencyProject p;
#include "model/SampleInfo.h"
        p.unitOutputLatency = {-1};
#include "model/SampleInfo.h"
        p.tracks = {PlainTrack(1), Bus(SITY_SUBMIX_BUS | SITY_AUX_BUS, -1),
#include "model/SampleInfo.h"
                    Bus(SITY_SUBMIX_BUS | SITY_AUX_BUS, -1)};
#include "model/SampleInfo.h"
        if (c.throughSend)
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            p.tracks[1].outputBus = 2;
#include "model/SampleInfo.h"
            p.tracks[2].routes.push_back(Send(1));
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
        else
#include "model/SampleInfo.h"
        {
#include "model/SampleInfo.h"
            p.tracks[1].routes.push_back(Send(2));
#include "model/SampleInfo.h"
            p.tracks[2].outputBus = 1;
#include "model/SampleInfo.h"
        }
#include "model/SampleInfo.h"
        ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
        EXPECT_EQ(p.message, "Feedback routing detected. Corresponding AUX or submix bus sends were deactivated.");
#include "model/SampleInfo.h"
        if (c.throughSend)
#include "model/SampleInfo.h"
            EXPECT_TRUE(p.tracks[2].routes[0].flags & ROUTE_OFF);
#include "model/SampleInfo.h"
        else
#include "model/SampleInfo.h"
            EXPECT_TRUE(p.tracks[2].stateWord & TRACK_OUTPUT_FEEDBACK);
#include "model/SampleInfo.h"
        ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
        EXPECT_TRUE(p.message.empty());
#include "model/SampleInfo.h"
    }
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
TEST(LatencyCompensation, BackwardRoutesInSeparateBranchesDeepenTheLevels)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    // track 9 -> bus 2; track 8 -> bus 7 -> bus 6; track 5 -> bus 3.
#include "model/SampleInfo.h"
    LatencyProject p;
#include "model/SampleInfo.h"
    p.unitOutputLatency = {-1};
#include "model/SampleInfo.h"
    p.tracks.resize(10);
#include "model/SampleInfo.h"
    for (int32_t bus : {2, 3, 6, 7})
#include "model/SampleInfo.h"
        p.tracks[bus].busState = SITY_SUBMIX_BUS;
#include "model/SampleInfo.h"
    p.tracks[9].outputBus = 2;
#include "model/SampleInfo.h"
    p.tracks[8].outputBus = 7;
#include "model/SampleInfo.h"
    p.tracks[7].outputBus = 6;
#include "model/SampleInfo.h"
    p.tracks[5].outputBus = 3;
#include "model/SampleInfo.h"
    ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
    EXPECT_TRUE(p.message.empty());
#include "model/SampleInfo.h"
    EXPECT_EQ(p.highestOrderLevel, 2);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[6].orderLevel, 2);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[7].orderLevel, 1);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[9].orderLevel, 0);
#include "model/SampleInfo.h"
}
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
TEST(LatencyCompensation, SelfSendIsSwitchedOffAndDisabledCompensationClears)
#include "model/SampleInfo.h"
{
#include "model/SampleInfo.h"
    LatencyProject p;
#include "model/SampleInfo.h"
    p.unitOutputLatency = {-1};
#include "model/SampleInfo.h"
    p.tracks = {PlainTrack(-1, 300), Bus(SITY_AUX_BUS, -1)};
#include "model/SampleInfo.h"
    p.tracks[1].routes.push_back(Send(1));
#include "model/SampleInfo.h"
    ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.projectLatency, 300);
#include "model/SampleInfo.h"
    EXPECT_TRUE(p.tracks[1].routes[0].flags & ROUTE_OFF);
#include "model/SampleInfo.h"

#include "model/SampleInfo.h"
    p.compensationDisabled = true;
#include "model/SampleInfo.h"
    ComputeLatencyCompensation(p);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.projectLatency, 0);
#include "model/SampleInfo.h"
    EXPECT_EQ(p.tracks[0].bank[PluginLatency], 0);
#include "model/SampleInfo.h"
}
