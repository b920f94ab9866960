#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/ChannelRecords.h"
#include "playback/TrackQueries.h"

#include <gtest/gtest.h>

using namespace halmora;

TEST(TrackQueries, SilentAndNonAudioTracksFromTheirRecords)
{
    struct Case
    {
        DWORD trackFlags;
        DWORD typeFlags;
        int32_t folderSpan;
        int32_t silentInPlayback; // mode -1
        int32_t silentForMonitoring; // mode 2
        bool nonAudio;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, false},
        {SIT_MUTE, 0, 0, 1, 1, false},
        {SIT_MUTE | SIT_SOLO, 0, 0, 0, 0, false},
        {0x10, 0, 0, 1, 1, false},                  // muted by a solo elsewhere
        {SIT_VIDEO, 0, 0, 1, 1, true},
        {SIT_FOLDER, 0, 3, 1, 1, true},             // a folder without audio of its own
        {SIT_FOLDER, SITY_SUBMIX_BUS, 3, 0, 0, true}, // a bus folder is heard, but is a bus
        {0, SITY_AUX_BUS, 0, 0, 0, true},
        {0, 0x80000, 0, 1, 1, true},                // disabled
    };
    for (const Case& c : cases)
    {
        SampleInfo track{};
        track.si_TrackFlags = c.trackFlags;
        track.si_TypeFlags = c.typeFlags;
        track.si_FolderSpan = c.folderSpan;
        SCOPED_TRACE(::testing::Message() << std::hex << c.trackFlags << " " << c.typeFlags);
        EXPECT_EQ(IsTrackSilent(nullptr, &track, -1), c.silentInPlayback);
        EXPECT_EQ(IsTrackSilent(nullptr, &track, 2), c.silentForMonitoring);
        EXPECT_EQ(IsNonAudioTrack(&track), c.nonAudio);
    }
    EXPECT_EQ(IsTrackSilent(nullptr, nullptr, -1), 1);
    EXPECT_TRUE(IsNonAudioTrack(nullptr));
}

// Outputs a project plays on: the master's, a track's main output unless it goes to a bus, and
// output routes that are on.
TEST(TrackQueries, OutputsAProjectUses)
{
    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    InitList(&project.pi_Tracks, nullptr);
    EXPECT_EQ(IsOutputDeviceUsedByProject(nullptr, 5), 1);
    EXPECT_EQ(IsOutputDeviceUsedByProject(&project, 0), 0);

    MixerChannel master, plain, toBus, routed;
    for (MixerChannel* c : {&master, &plain, &toBus, &routed})
        InitMixerChannel(c);
    master.mc_Output = 1;
    plain.mc_Output = 2;
    toBus.mc_Output = 3; // a bus track index here, not an output
    routed.mc_Output = 2;
    project.pi_MasterChannel = &master;
    SampleInfo a{}, b{}, c{};
    a.si_MixerChannel = &plain;
    b.si_MixerChannel = &toBus;
    b.si_TypeFlags = SITY_OUTPUT_TO_BUS;
    c.si_MixerChannel = &routed;
    for (SampleInfo* t : {&a, &b, &c})
        AddTailLocked(&project.pi_Tracks, t, nullptr, -2);
    int32_t slot = -1;
    TrackRoute* extra = FindTrackRouteSlot(&routed.mc_Routes, 6, true, &slot, ROUTE_OUTPUT, -1);
    ASSERT_NE(extra, nullptr);
    TrackRoute* off = FindTrackRouteSlot(&routed.mc_Routes, 7, true, &slot, ROUTE_OUTPUT, -1);
    ASSERT_NE(off, nullptr);
    off->tr_Flags |= ROUTE_OFF;

    const struct
    {
        int32_t output;
        int32_t used;
    } expected[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {6, 1}, {7, 0}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(IsOutputDeviceUsedByProject(&project, e.output), e.used) << "output " << e.output;
    FreeTrackRouteTable(&routed.mc_Routes);
}
