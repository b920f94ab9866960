#include "routing/TrackRoutes.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/BusNumbers.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halmora::routing;

namespace
{
// Six tracks made by hand with their channels, all on unit 0; the project's master plays to
// unit 0 as well.
class TrackRoutes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        halmora::InitMixerChannel(&master_);
        projekt_.pi_MasterChannel = &master_;
        tracks_.assign(6, SampleInfo{});
        channels_.assign(6, MixerChannel{});
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            halmora::InitMixerChannel(&channels_[i]);
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_Index = static_cast<LONG>(i);
            tracks_[i].si_MixerChannel = &channels_[i];
            tracks_[i].si_Identifier = 500 + static_cast<int64_t>(i);
            names_[i] = "T" + std::to_string(i);
            tracks_[i].si_Name = names_[i].data();
            InitList(&tracks_[i].si_Objects, nullptr);
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
    }
    void TearDown() override
    {
        for (MixerChannel& c : channels_)
            FreeTrackRouteTable(&c.mc_Routes);
    }
    SampleInfo* T(size_t i) { return &tracks_[i]; }
    TrackRouteTable*& Routes(size_t i) { return channels_[i].mc_Routes; }

    ProjektInfo projekt_{};
    MixerChannel master_{};
    std::vector<SampleInfo> tracks_;
    std::vector<MixerChannel> channels_;
    std::string names_[6];
};

TEST_F(TrackRoutes, MainOutputAndAdditionalRoutes)
{
    // A bus route beside the main output is an entry; the exclusive state makes it the main output
    // and clears the bus and output entries.
    SetTrackRoute(&projekt_, T(0), 4, 1, RouteTypeBus);
    EXPECT_EQ(channels_[0].mc_Output, 0);
    DWORD flags = 0;
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(0), 4, RouteQueryBus, &flags), 1);
    EXPECT_EQ(flags, static_cast<DWORD>(ROUTE_BUS));
    SetTrackRoute(&projekt_, T(0), 3, 1, RouteTypeOutput);
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(0), 3, RouteQueryOutput, nullptr), 2);
    SetTrackRoute(&projekt_, T(0), 5, RouteStateExclusive, RouteTypeBus);
    EXPECT_EQ(channels_[0].mc_Output, 5);
    EXPECT_TRUE(tracks_[0].si_TypeFlags & SITY_OUTPUT_TO_BUS);
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(0), 5, RouteQueryBus, nullptr), -1);
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(0), 4, RouteQueryBus, nullptr), 0);
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(0), 3, RouteQueryOutput, nullptr), 0);
    EXPECT_EQ(GetBusOutputTarget(T(0)), 5);
    // Toggling the main output off leaves the track without one.
    SetTrackRoute(&projekt_, T(0), 5, -1, RouteTypeBus);
    EXPECT_EQ(channels_[0].mc_Output, -1);
    EXPECT_FALSE(tracks_[0].si_TypeFlags & SITY_OUTPUT_TO_BUS);
    EXPECT_EQ(GetBusOutputTarget(T(0)), -1);

    // The main-output switch: a bus query that counts the -3 entry.
    SetTrackRoute(&projekt_, T(1), 5, RouteStateExclusive, RouteTypeBus);
    int32_t slot = -1;
    FindTrackRouteSlot(&Routes(1), kRouteMainOutput, true, &slot, ROUTE_OUTPUT, -1)->tr_Gain = 0.0f;
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(1), 5, RouteQueryBusWithSwitch, nullptr), 0);
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(1), 5, RouteQueryBus, nullptr), -1);
    // The master output: the track plays to the master's output unit.
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(2), 0, RouteQueryMaster, nullptr), -1);
    master_.mc_Output = 1;
    EXPECT_EQ(GetTrackRoutingState(&projekt_, T(2), 0, RouteQueryMaster, nullptr), 0);
}

TEST_F(TrackRoutes, EntryStatesClearAndSideChains)
{
    EXPECT_FALSE(SetRouteEntryState(&projekt_, T(0), 3, 0, 0, -1)) << "state 0 makes nothing";
    EXPECT_TRUE(SetRouteEntryState(&projekt_, T(0), 3, -1, 0, -1)) << "a silent send switched on gets unity";
    EXPECT_FLOAT_EQ(Routes(0)->Entries()[0].tr_Gain, 1.0f);
    EXPECT_FALSE(SetRouteEntryState(&projekt_, T(0), 3, -1, 0, -1));
    EXPECT_TRUE(Routes(0)->Entries()[0].tr_Flags & ROUTE_OFF);
    EXPECT_TRUE(SetRouteEntryState(&projekt_, T(0), 3, 1, 0, -1));
    DWORD flags = 0;
    EXPECT_EQ(GetTrackSendTo(T(0), T(3), 0, &flags), 1);
    EXPECT_EQ(GetTrackSendTo(T(0), T(3), 1, &flags), 0) << "not a side-chain feed";
    EXPECT_TRUE(TableHasActiveRoute(Routes(0), 0, -1));
    EXPECT_FALSE(TableHasActiveRoute(Routes(0), 0, 1));

    // A bus entry keeps its flags when its kind is cleared; kind 0 clears them.
    SetRouteEntryState(&projekt_, T(0), 4, 1, ROUTE_BUS, ROUTE_BUS | ROUTE_DIRECT);
    ClearTrackRoutes(&Routes(0), 4, ROUTE_BUS);
    EXPECT_EQ(Routes(0)->Entries()[1].tr_Target, kRouteFree);
    EXPECT_EQ(Routes(0)->Entries()[1].tr_Flags, static_cast<uint32_t>(ROUTE_BUS | ROUTE_DIRECT));
    ClearTrackRoutes(&Routes(0), -1, 0);
    EXPECT_EQ(Routes(0)->Entries()[0].tr_Target, kRouteFree);
    EXPECT_EQ(Routes(0)->Entries()[0].tr_Flags, 0u);

    EXPECT_EQ(ToggleSideChainSource(&projekt_, T(5), 2, 1), 1);
    EXPECT_TRUE(tracks_[5].si_TypeFlags & SITY_AUX_BUS);
    EXPECT_EQ(GetTrackSendTo(T(2), T(5), 1, &flags), 1);
    EXPECT_EQ(flags, static_cast<DWORD>(ROUTE_SIDECHAIN | ROUTE_PRE));
    ToggleSideChainSource(&projekt_, T(5), 2, 0);
    EXPECT_EQ(GetTrackSendTo(T(2), T(5), 1, &flags), 0);
    ToggleSideChainSource(&projekt_, T(5), 2, 1);
    EXPECT_EQ(GetTrackSendTo(T(2), T(5), 1, &flags), 1);
    EXPECT_EQ(ToggleSideChainSource(&projekt_, nullptr, 2, 1), 0);

    TrackRoute* send = GetTrackRoute(T(1), 3, true, nullptr, 0, ROUTE_PRE | ROUTE_DIRECT);
    send->tr_Pan.tp_Flags = 0x1000;
    ClearRouteSendPoint(send);
    EXPECT_EQ(send->tr_Flags, 0u);
    EXPECT_EQ(send->tr_Pan.tp_Flags, 0u);
    SetAllRouteMarks(Routes(1), true);
    EXPECT_TRUE(Routes(1)->Entries()[3].tr_Flags & ROUTE_MARK);
    StoreRouteTargetIdentities(&projekt_, T(1));
    EXPECT_EQ(send->tr_TargetId, 503);
    EXPECT_STREQ(send->tr_TargetName, "T3");
}

TEST_F(TrackRoutes, NextAuxBusGoesToTheFreeSlot)
{
    tracks_[2].si_TypeFlags |= SITY_AUX_BUS;
    tracks_[4].si_TypeFlags |= SITY_AUX_BUS;
    ASSERT_TRUE(ResizeTrackRouteTable(&Routes(0), 4));
    GetTrackRoute(T(0), 2, true, nullptr, 0, -1); // slot 0 reaches the first AUX bus already
    EXPECT_EQ(AssignNextAuxBus(&projekt_, &Routes(0), 1), 1);
    EXPECT_EQ(Routes(0)->Entries()[1].tr_Target, 4);
    EXPECT_EQ(AssignNextAuxBus(&projekt_, &Routes(0), 2), 0) << "no further AUX bus";
    EXPECT_EQ(GetAuxBusTrack(&projekt_, 1), T(4));
    EXPECT_EQ(halmora::model::GetAuxBusNumber(&projekt_, T(3)), 3);
    tracks_[1].si_TypeFlags |= SITY_SUBMIX_BUS;
    channels_[5].mc_Flags |= MC_F_MASTER_TRACK;
    tracks_[5].si_TypeFlags |= SITY_SUBMIX_BUS;
    EXPECT_EQ(CountSubmixBuses(&projekt_), 1);
    EXPECT_EQ(GetSubmixBusNumber(&projekt_, T(0)), 2);
    EXPECT_EQ(CountTracksWithStateFlags(&projekt_, SITY_AUX_BUS | SITY_SUBMIX_BUS), 4);
}

// References follow inserted, deleted and moved tracks: main outputs to buses, table targets (not
// unit outputs) and the channels' VCA references.
TEST_F(TrackRoutes, ReferencesFollowTrackChanges)
{
    struct Case
    {
        const char* what;
        int32_t first, last;
        uint32_t mode;
        int32_t count;
        int32_t main, send, vca; // after the change; -1 dropped
    } const cases[] = {
        {"insert before", 1, 2, RemapInsert, 0, 6, 5, 7},
        {"insert after", 5, 5, RemapInsert, 0, 4, 3, 6},
        {"delete the bus", 4, 4, RemapDelete, 0, -1, 3, 4},
        {"delete before", 0, 1, RemapDelete, 0, 2, 1, 3},
        {"drop without shifting", 3, 3, RemapEntriesOnly, 0, 4, -1, 5},
        {"move the bus up", 4, 1, RemapMove, 1, 1, 4, 5},
        {"move others down", 1, 5, RemapMove, 1, 3, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Track 0 plays into bus 4, sends to 3, outputs to unit 2 and follows VCA master 5.
        SetTrackRoute(&projekt_, T(0), 4, RouteStateExclusive, RouteTypeBus);
        GetTrackRoute(T(0), 3, true, nullptr, 0, -1)->tr_Gain = 1.0f;
        GetTrackRoute(T(0), 2, true, nullptr, ROUTE_OUTPUT, -1);
        channels_[0].mc_VcaMaster = 6;
        EXPECT_EQ(RemapTrackReferences(&projekt_, c.first, c.last, c.mode, c.count), 1);
        EXPECT_EQ(GetBusOutputTarget(T(0)), c.main);
        EXPECT_EQ(Routes(0)->Entries()[0].tr_Target, c.send);
        EXPECT_EQ(Routes(0)->Entries()[1].tr_Target, 2) << "unit outputs are no track references";
        EXPECT_EQ(channels_[0].mc_VcaMaster, c.vca + 1);
    }
}

TEST_F(TrackRoutes, AFolderMadeASubmixBusTakesItsChildren)
{
    tracks_[1].si_TrackFlags |= SIT_FOLDER;
    tracks_[1].si_FolderSpan = 4;
    for (size_t i = 2; i < 5; ++i)
        tracks_[i].si_FolderDepth = i == 4 ? 2 : 1;
    SetTrackStateFlags(T(1), SITY_SUBMIX_BUS, 1);
    EXPECT_TRUE(tracks_[1].si_TypeFlags & SITY_SUBMIX_BUS);
    EXPECT_EQ(GetBusOutputTarget(T(2)), 1);
    EXPECT_EQ(GetBusOutputTarget(T(3)), 1);
    EXPECT_EQ(GetBusOutputTarget(T(4)), -1) << "two levels down";
    EXPECT_EQ(GetBusOutputTarget(T(5)), -1);
    SetTrackStateFlags(T(1), SITY_SUBMIX_BUS, 1);
    EXPECT_TRUE(tracks_[1].si_TypeFlags & SITY_SUBMIX_BUS) << "setting a set bit does nothing";
    SetTrackStateFlags(T(1), SITY_SUBMIX_BUS, -1);
    EXPECT_FALSE(tracks_[1].si_TypeFlags & SITY_SUBMIX_BUS);
}

TEST_F(TrackRoutes, AutomationModeQueries)
{
    struct Case
    {
        DWORD mode;
        int32_t query;
        bool want;
    } const cases[] = {
        {0, 0, true}, {0x101, 0, true}, {1, 0, false}, {0, 4096, true}, {static_cast<DWORD>(-1), 4096, false},
        {2, 8192, true}, {0x102, 8192, false}, {3, 3, true}, {3, 4, false},
    };
    for (const Case& c : cases)
    {
        tracks_[0].si_AutomationMode = c.mode;
        EXPECT_EQ(TestTrackAutomationMode(&projekt_, T(0), c.query, -1), c.want) << c.mode << " " << c.query;
    }
}
} // namespace
