// Mute and solo switches with routing, track colours and copying track settings.
#include "tracks/TrackSettingsCopy.h"
#include "tracks/TrackSwitches.h"
#include "tracks/RedrawSuspension.h"
#include "tracks/TracksInstall.h"

#include "arranger/Solo.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/store/SampleRecords.h"
#include "model/base/SettingsTable.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/base/ServiceTable.h"
#include "playback/MixerChannel.h"
#include "playback/UnitBlockEntry.h"

#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <array>
#include <set>
#include <utility>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
// Routes of the probe: (source index, target index).
std::set<std::pair<int32_t, int32_t>> g_routes;
std::array<SampleInfo, 6>* g_tracks = nullptr;

int32_t ProbeRoutingState(ProjektInfo*, SampleInfo* track, int32_t target, int32_t)
{
    const auto index = static_cast<int32_t>(track - g_tracks->data());
    return g_routes.count({index, target}) ? 1 : 0;
}

// Six tracks: 0..2 plain tracks, 3 and 4 submix buses, 5 the master's stand-in (a bus whose
// channel carries the master mark).
class TrackSwitchesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        InitList(&projekt_.pi_Tracks, &projekt_.pi_Mode);
        projekt_.pi_Flags |= kProjectMixerSetUp;
        // No undo steps in these tests: the fixture's tracks are bare records, and the solo
        // command's undo group would write one.
        profile_ = std::filesystem::temp_directory_path() / ("track_switches_" + std::to_string(::getpid()) + ".ini");
        std::ofstream(profile_) << "[Factors]\r\nUndoFlags=0\r\n";
        halmora::model::SetSettingsProgramProfile(profile_.c_str());
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            SampleInfo& t = tracks_[i];
            InitMixerChannel(&channels_[i]);
            t.si_MixerChannel = &channels_[i];
            t.si_Identifier = 100 + static_cast<int64_t>(i);
            InitList(&t.si_Objects, &t.si_ObjectCount);
            AddTailLocked(&projekt_.pi_Tracks, &t, &projekt_.pi_Mode, -2);
        }
        tracks_[3].si_TypeFlags |= SITY_SUBMIX_BUS;
        tracks_[4].si_TypeFlags |= SITY_SUBMIX_BUS;
        tracks_[5].si_TypeFlags |= SITY_SUBMIX_BUS;
        channels_[5].mc_Flags |= MC_F_MASTER_TRACK;
        g_tracks = &tracks_;
        g_routes.clear();
        seams::RoutingServices routing = seams::Routing();
        routing.trackRoutingState = ProbeRoutingState;
        seams::Install(routing);
        SetUnitLevelSettings(UnitLevelSettings{});
    }
    void TearDown() override
    {
        seams::Reset<seams::RoutingServices>();
        halmora::model::SetSettingsProgramProfile(nullptr);
        std::filesystem::remove(profile_);
    }
    std::filesystem::path profile_;

    std::set<int32_t> Soloed() const
    {
        std::set<int32_t> out;
        for (size_t i = 0; i < tracks_.size(); ++i)
            if (tracks_[i].si_TrackFlags & kTrackSoloed)
                out.insert(static_cast<int32_t>(i));
        return out;
    }

    ProjektInfo projekt_{};
    std::array<SampleInfo, 6> tracks_{};
    std::array<MixerChannel, 6> channels_{};
};

TEST_F(TrackSwitchesTest, SoloFollowsTheRoutingOfBuses)
{
    // 0 and 1 feed bus 3, 2 feeds bus 4, bus 3 feeds bus 4; everything ends at the master (5).
    g_routes = {{0, 3}, {1, 3}, {2, 4}, {3, 4}, {3, 5}, {4, 5}};
    tracks_[1].si_TrackFlags |= kTrackMuted;

    // Soloing bus 3 solos its unmuted source and the buses it feeds (not their other sources).
    SetTrackMuteSoloState(&projekt_, &tracks_[3], 1, SwitchSolo, 0, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{0, 3, 4, 5}));
    SetTrackMuteSoloState(&projekt_, &tracks_[2], 1, SwitchSolo, 0, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{0, 2, 3, 4, 5}));

    // Releasing bus 3 releases its source; bus 4 stays soloed while track 2 still feeds it, and
    // the master while bus 4 does.
    SetTrackMuteSoloState(&projekt_, &tracks_[3], 0, SwitchSolo, 0, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{2, 4, 5}));
    SetTrackMuteSoloState(&projekt_, &tracks_[2], 0, SwitchSolo, 0, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{}));

    // Exclusive solo clears every solo first.
    SetTrackMuteSoloState(&projekt_, &tracks_[0], 1, SwitchSolo, 0, 0);
    SetTrackMuteSoloState(&projekt_, &tracks_[2], 1, SwitchSolo, 1, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{2, 4, 5}));

    // With a solo output of its own, solo switches only the track named.
    UnitLevelSettings own;
    own.soloOutputDevice = 0;
    SetUnitLevelSettings(own);
    SetTrackMuteSoloState(&projekt_, &tracks_[3], 1, SwitchSolo, 1, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{3}));
    SetUnitLevelSettings(UnitLevelSettings{});

    // Soloing the master solos nothing else; a routing loop ends after one round.
    SetTrackMuteSoloState(&projekt_, &tracks_[5], 1, SwitchSolo, 1, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{5}));
    g_routes = {{3, 4}, {4, 3}};
    SetTrackMuteSoloState(&projekt_, &tracks_[3], 1, SwitchSolo, 1, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{3, 4}));
}

TEST_F(TrackSwitchesTest, TheArrangersSoloCommandFollowsTheRouting)
{
    InstallTracksServices();
    g_routes = {{0, 3}};
    SetTrackSolo(&projekt_, 3, 0, 1);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{0, 3}));
    SetTrackSolo(&projekt_, 3, 0, 0);
    EXPECT_EQ(Soloed(), (std::set<int32_t>{}));
}

TEST_F(TrackSwitchesTest, AllTracksSetAsideAndBringBackAndEconomy)
{
    tracks_[0].si_TrackFlags |= kTrackMuted;
    tracks_[2].si_TrackFlags |= kTrackMuted;
    SetTrackMuteSoloState(&projekt_, nullptr, 0, SwitchMute, 0, 0);
    for (const SampleInfo& t : tracks_)
        EXPECT_FALSE(t.si_TrackFlags & kTrackMuted);
    SetTrackMuteSoloState(&projekt_, nullptr, 0, SwitchMute, 0, 0);
    EXPECT_TRUE(tracks_[0].si_TrackFlags & kTrackMuted);
    EXPECT_FALSE(tracks_[1].si_TrackFlags & kTrackMuted);
    EXPECT_TRUE(tracks_[2].si_TrackFlags & kTrackMuted);

    // Solo has its own set; mode -3 switches every track to economy and leaves the mutes.
    SetTrackMuteSoloState(&projekt_, nullptr, 0, SwitchSolo, 0, 0);
    SetTrackMuteSoloState(&projekt_, nullptr, 0, SwitchMute, -3, 0);
    for (const SampleInfo& t : tracks_)
        EXPECT_TRUE(t.si_TrackFlags & SIT_ECONOMY);
    EXPECT_TRUE(tracks_[0].si_TrackFlags & kTrackMuted);

    // Mute 2 also means economy; the solo-safe modes switch their own flags.
    tracks_[1].si_TrackFlags &= ~SIT_ECONOMY;
    SetTrackMuteSoloState(&projekt_, &tracks_[1], 2, SwitchMute, 0, 0);
    EXPECT_EQ(tracks_[1].si_TrackFlags & (kTrackMuted | SIT_ECONOMY), kTrackMuted | SIT_ECONOMY);
    SetTrackMuteSoloState(&projekt_, &tracks_[1], 1, SwitchSolo, -2, 0);
    SetTrackMuteSoloState(&projekt_, &tracks_[1], 1, SwitchSolo, -4, 0);
    EXPECT_EQ(tracks_[1].si_TrackFlags & (kTrackSoloSafe | kTrackSoloVariant | kTrackSoloed),
              kTrackSoloSafe | kTrackSoloVariant);
}

TEST_F(TrackSwitchesTest, ColoursReachTheObjects)
{
    EXPECT_EQ(ObjectBackgroundColour(0x00FF8000), 0x00FFB335u);
    PlayListEntry object{};
    AddTailLocked(&tracks_[0].si_Objects, &object, &tracks_[0].si_ObjectCount, -2);
    tracks_[0].si_Colour = 0x112233;
    const int32_t changes = projekt_.pi_Changes;
    SetTrackColor(&projekt_, &tracks_[0], 0x112233, 0);
    EXPECT_EQ(projekt_.pi_Changes, changes);
    SetTrackColor(&projekt_, &tracks_[0], 0x00FF8000, 1);
    EXPECT_EQ(object.ple_Colour, 0x00FF8000u);
    EXPECT_EQ(object.ple_BackColour, 0x00FFB335u);
    RemoveLocked(&object, &tracks_[0].si_ObjectCount, -2);
}

TEST_F(TrackSwitchesTest, CopyingSettingsCopiesValuesNeverTables)
{
    SampleInfo& d = tracks_[0];
    SampleInfo& s = tracks_[1];
    s.si_TrackFlags = 0xF0;
    d.si_TrackFlags = 0x0F;
    channels_[1].mc_Volume = 1234.0f;
    channels_[1].mc_Pan = -50.0f;
    channels_[1].mc_Eq.outputGain = 3.0f;
    ResizeTrackRouteTable(&channels_[1].mc_Routes, 4);
    channels_[1].mc_Routes->Entries()[0].tr_Target = 4;
    s.si_RecInput = 7;
    s.si_RecChannelMode = 2;
    s.si_GroupNumber = 9;
    d.si_TrackFlags |= SIT_RECORD_ARMED;
    ChannelStageMemory memory;
    memory.lastFader = 5.0f;
    channels_[0].mc_SettingsBlock = &memory;

    // Name only: nothing else moves.
    char name[] = "Bass";
    s.si_Name = name;
    CopyTrackSettings(&projekt_, &d, &s, 0, 0, CopyPartName);
    s.si_Name = nullptr;
    ASSERT_NE(d.si_Name, nullptr);
    EXPECT_STREQ(d.si_Name, "Bass");
    MyGlobalFreeMemPtr(d.si_Name, 8, SAMPLE_RECORD_MEM_TYPE);
    d.si_Name = nullptr;
    EXPECT_EQ(d.si_TrackFlags, 0x0Fu | SIT_RECORD_ARMED);
    EXPECT_EQ(channels_[0].mc_Volume, 32767.0f);

    // The mixer block, routes, input (which disarms) and group link under a flag mask.
    CopyTrackSettings(&projekt_, &d, &s, 0, 0xF0, CopyPartMixerBlock | CopyPartRoutes | CopyPartInput |
                                                      CopyPartInputDisarms | CopyPartGroupLink);
    EXPECT_EQ(d.si_TrackFlags & 0xFF, 0xFFu);
    EXPECT_FALSE(d.si_TrackFlags & SIT_RECORD_ARMED);
    EXPECT_EQ(channels_[0].mc_Volume, 1234.0f);
    EXPECT_EQ(channels_[0].mc_Pan, -50.0f);
    EXPECT_EQ(channels_[0].mc_Eq.outputGain, 3.0f);
    ASSERT_NE(channels_[0].mc_Routes, nullptr);
    EXPECT_NE(channels_[0].mc_Routes, channels_[1].mc_Routes);
    EXPECT_EQ(channels_[0].mc_Routes->Entries()[0].tr_Target, 4);
    EXPECT_EQ(channels_[0].mc_SettingsBlock, &memory);
    EXPECT_EQ(memory.lastFader, kUnsetValue);
    EXPECT_EQ(d.si_RecInput, 7);
    EXPECT_EQ(d.si_RecChannelMode, 2);
    EXPECT_EQ(d.si_GroupNumber, 9);

    // From the master without its part: only the flags, name and group link.
    channels_[5].mc_Volume = 99.0f;
    CopyTrackSettings(&projekt_, &d, &tracks_[5], 0, 0, CopyPartMixerBlock);
    EXPECT_EQ(channels_[0].mc_Volume, 1234.0f);
    CopyTrackSettings(&projekt_, &d, &tracks_[5], 0, 0, CopyPartMixerBlock | CopyPartMasterToo);
    EXPECT_EQ(channels_[0].mc_Volume, 99.0f);
    channels_[0].mc_SettingsBlock = nullptr;
    FreeTrackRouteTable(&channels_[0].mc_Routes);
    FreeTrackRouteTable(&channels_[1].mc_Routes);
}
} // namespace

namespace
{
TEST(RedrawSuspension, NestedGuardsOfOneProjectEndWithTheOwner)
{
    ProjektInfo a{};
    ProjektInfo b{};
    EXPECT_FALSE(IsProjectRedrawSuspended(&a));
    {
        RedrawSuspensionGuard owner(&a);
        EXPECT_TRUE(IsProjectRedrawSuspended(&a));
        {
            RedrawSuspensionGuard inner(&a);
            RedrawSuspensionGuard other(&b); // another project: no part in it
            EXPECT_EQ(RedrawSuspensionDepth(), 2);
            EXPECT_FALSE(IsProjectRedrawSuspended(&b));
        }
        EXPECT_TRUE(IsProjectRedrawSuspended(&a));
        EXPECT_EQ(RedrawSuspensionDepth(), 1);
    }
    EXPECT_FALSE(IsProjectRedrawSuspended(&a));
    EXPECT_EQ(SuspendedRedrawProject(), nullptr);
}
} // namespace
