#include "routing/AuxSends.h"
#include "routing/TrackRoutes.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora::routing;

namespace
{
class AuxSends : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        halmora::InitMixerChannel(&master_);
        projekt_.pi_MasterChannel = &master_;
        tracks_.assign(4, SampleInfo{});
        channels_.assign(4, MixerChannel{});
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            halmora::InitMixerChannel(&channels_[i]);
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_Index = static_cast<LONG>(i);
            tracks_[i].si_MixerChannel = &channels_[i];
            InitList(&tracks_[i].si_Objects, nullptr);
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
        tracks_[2].si_TypeFlags |= SITY_AUX_BUS;
        tracks_[3].si_TypeFlags |= SITY_AUX_BUS;
    }
    void TearDown() override
    {
        for (MixerChannel& c : channels_)
            FreeTrackRouteTable(&c.mc_Routes);
    }
    SampleInfo* T(size_t i) { return &tracks_[i]; }

    ProjektInfo projekt_{};
    MixerChannel master_{};
    std::vector<SampleInfo> tracks_;
    std::vector<MixerChannel> channels_;
};

TEST_F(AuxSends, KnobLevelsTakeTheNextAuxBusAndLiftTheBypass)
{
    EXPECT_TRUE(SetAuxSendLevel(&projekt_, T(0), 0, 0.5, AuxPageSends));
    TrackRoute* first = GetRouteEntry(T(0), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tr_Target, 2);
    EXPECT_FLOAT_EQ(first->tr_Gain, 1.0f) << "position 0.5 is 0 dB";
    channels_[0].mc_Routes->rt_Flags |= RT_BYPASS_SENDS;
    EXPECT_TRUE(SetAuxSendLevel(&projekt_, T(0), 1, 0.25, AuxPageSends));
    EXPECT_EQ(GetRouteEntry(T(0), 1)->tr_Target, 3);
    EXPECT_FLOAT_EQ(GetRouteEntry(T(0), 1)->tr_Gain, 0.5f);
    EXPECT_FALSE(channels_[0].mc_Routes->rt_Flags & RT_BYPASS_SENDS);
    EXPECT_EQ(SelectedSend(), 1);
    EXPECT_FALSE(SetAuxSendLevel(&projekt_, T(0), 2, 0.5, AuxPageSends)) << "no AUX bus left";
    channels_[1].mc_Flags |= MC_F_MASTER_TRACK;
    EXPECT_FALSE(SetAuxSendLevel(&projekt_, T(1), 0, 0.5, AuxPageSends));
}

TEST_F(AuxSends, SendModesByMask)
{
    TrackRoute* e = GetTrackRoute(T(0), 2, true, nullptr, 0, -1);
    e->tr_Gain = 1.0f;
    struct Step
    {
        int32_t toggle;
        uint32_t flags; // after the toggle
        int32_t post, pre, direct;
    } const steps[] = {
        {ROUTE_PRE, ROUTE_PRE, 0, 1, 0},
        {ROUTE_DIRECT, ROUTE_DIRECT, 0, 0, 1},
        {ROUTE_PRE, ROUTE_PRE, 0, 1, 0},
        {kSendModePost, 0, 1, 0, 0},
        {kSendModePost, 0, 1, 0, 0},
        {ROUTE_SIDECHAIN, ROUTE_SIDECHAIN, 1, 0, 0},
        {ROUTE_SIDECHAIN, 0, 1, 0, 0},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(ToggleSendMode(&projekt_, T(0), 0, s.toggle), 1);
        EXPECT_EQ(e->tr_Flags, s.flags) << s.toggle;
        EXPECT_EQ(GetSendMode(T(0), 0, kSendModePost), s.post);
        EXPECT_EQ(GetSendMode(T(0), 0, ROUTE_PRE), s.pre);
        EXPECT_EQ(GetSendMode(T(0), 0, ROUTE_DIRECT), s.direct);
    }
    EXPECT_EQ(ToggleSendMode(&projekt_, T(0), 5, ROUTE_PRE), -1);
    EXPECT_EQ(GetSendMode(T(1), 0, ROUTE_PRE), -1);
}

TEST_F(AuxSends, ResetByPage)
{
    GetTrackRoute(T(0), 2, true, nullptr, 0, -1)->tr_Gain = 1.0f;
    GetTrackRoute(T(0), 3, true, nullptr, ROUTE_BUS, -1)->tr_Gain = 1.0f;
    GetTrackRoute(T(0), 1, true, nullptr, ROUTE_OUTPUT, -1)->tr_Gain = 1.0f;
    TrackRouteTable* table = channels_[0].mc_Routes;
    ResetSends(&projekt_, T(0), AuxPageOutputs);
    EXPECT_EQ(table->Entries()[1].tr_Target, kRouteFree);
    EXPECT_EQ(table->Entries()[1].tr_Flags, static_cast<uint32_t>(ROUTE_BUS)) << "flags kept";
    EXPECT_EQ(table->Entries()[2].tr_Target, kRouteFree);
    EXPECT_EQ(table->Entries()[0].tr_Target, 2);
    GetTrackRoute(T(0), kRouteSoloMonitor, true, nullptr, ROUTE_OUTPUT, -1);
    table = channels_[0].mc_Routes;
    ResetSends(&projekt_, T(0), AuxPageMonitoring);
    EXPECT_EQ(table->Entries()[1].tr_Target, kRouteFree);
    EXPECT_EQ(table->Entries()[1].tr_Flags, 0u);
    ResetSends(&projekt_, T(0), AuxPageSends);
    EXPECT_EQ(table->Entries()[0].tr_Target, kRouteFree);

    EXPECT_EQ(AuxPage(&projekt_, 2, true), 2);
    EXPECT_EQ(GetAuxPageOfView(7), 2);
    EXPECT_EQ(GetAuxPageOfView(1), 0);
    AuxPage(&projekt_, 0, true);

    AutomationCurve send{};
    send.ac_Id = MakePluginCurveId(kSendCurveEffect, 5);
    EXPECT_EQ(CurveSendIndex(&send), 5);
    send.ac_Id = MakePluginCurveId(72, 5);
    EXPECT_EQ(CurveSendIndex(&send), -1);
    send.ac_Id = 0;
    EXPECT_EQ(CurveSendIndex(&send), -1);
}
} // namespace
