#include "routing/MonitoringSection.h"

#include "mixer/model/MixerValueLaws.h"
#include "model/base/ExecListOps.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/testing/GuiHarness.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace halmora::routing;

namespace
{
// The monitoring project's three tracks (Monitor 1, Monitor 2, TalkBack) made by hand.
class MonitoringSection : public halmora::testing::GuiTest
{
protected:
    void SetUp() override
    {
        Make(monitor_, monitorTracks_, monitorChannels_, {"Monitor 1", "Monitor 2", "TalkBack"});
    }
    void TearDown() override
    {
        for (MixerChannel& c : monitorChannels_)
            FreeTrackRouteTable(&c.mc_Routes);
        for (MixerChannel& c : activeChannels_)
            FreeTrackRouteTable(&c.mc_Routes);
        SetActiveProject(nullptr);
        halmora::testing::GuiTest::TearDown(); // runs the deferred calls of the active project
    }
    void Make(ProjektInfo& p, std::vector<SampleInfo>& tracks, std::vector<MixerChannel>& channels,
              const std::vector<std::string>& names)
    {
        p.pi_Kind = PI_KIND_ZEZ;
        InitList(&p.pi_Tracks, nullptr);
        tracks.assign(names.size(), SampleInfo{});
        channels.assign(names.size(), MixerChannel{});
        for (size_t i = 0; i < names.size(); ++i)
        {
            halmora::InitMixerChannel(&channels[i]);
            tracks[i].si_Projekt = &p;
            tracks[i].si_Index = static_cast<LONG>(i);
            tracks[i].si_MixerChannel = &channels[i];
            texts_.push_back(names[i]);
            AddTailLocked(&p.pi_Tracks, &tracks[i], nullptr, -2);
        }
        for (size_t i = 0; i < names.size(); ++i)
            tracks[i].si_Name = texts_[texts_.size() - names.size() + i].data();
    }
    float DimGain(int32_t bus)
    {
        int32_t slot = -1;
        const TrackRoute* e = FindTrackRouteSlot(&monitorChannels_[static_cast<size_t>(bus)].mc_Routes,
                                                 kRouteMainOutput, false, &slot, ROUTE_OUTPUT, -1);
        return e ? e->tr_Gain : -1.0f;
    }

    ProjektInfo monitor_{}, active_{};
    std::vector<SampleInfo> monitorTracks_, activeTracks_;
    std::vector<MixerChannel> monitorChannels_, activeChannels_;
    std::vector<std::string> texts_ = std::vector<std::string>();

public:
    MonitoringSection() { texts_.reserve(32); }
};

TEST_F(MonitoringSection, DimLevelIsCappedAndTalkbackRestoresEachBus)
{
    float stored = 0.9f;
    MonitoringSectionModel m(&monitor_, &stored, 5);
    EXPECT_FLOAT_EQ(stored, 0.89f);
    m.setDimVolume(1.0f, -1);
    EXPECT_FLOAT_EQ(m.dimVolume(), 0.89f);
    m.setDimVolume(0.5f, -1);

    m.setDim(0, 1, 0);
    m.setDimFlag(0, true);
    EXPECT_TRUE(m.isDimmed(0));
    EXPECT_FALSE(m.isDimmed(1));
    EXPECT_FLOAT_EQ(DimGain(0), 0.5f);
    EXPECT_FLOAT_EQ(DimGain(1), -1.0f) << "no dim entry until dim is first switched on";

    m.setTalkback(1);
    EXPECT_TRUE(m.talkback());
    EXPECT_TRUE(m.isDimmed(0));
    EXPECT_TRUE(m.isDimmed(1));
    m.setTalkback(-1);
    EXPECT_FALSE(m.talkback()) << "the talkback flag follows the talkback track's input switch";
    EXPECT_TRUE(m.isDimmed(0));
    EXPECT_FLOAT_EQ(DimGain(1), 1.0f);
    // The dim level follows into dimmed buses only.
    m.setDimVolume(0.25f, -1);
    EXPECT_FLOAT_EQ(DimGain(0), 0.25f);
    EXPECT_FLOAT_EQ(DimGain(1), 1.0f);
    // Switching the talkback track's input off elsewhere ends talkback as well.
    m.setTalkback(1);
    m.setControlValue(MonitorParamInputSwitch, 2, -1, 0.0);
    EXPECT_FALSE(m.talkback());
}

TEST_F(MonitoringSection, BusActivationLinkAndVolumeTransfer)
{
    MonitoringSectionModel m(&monitor_, nullptr, 2);
    m.setControlValue(MonitorParamMute, 1, -1, 1.0);
    m.setBusActive(1, -1, true);
    EXPECT_EQ(m.controlValue(MonitorParamMute, 1, -1), 0);
    EXPECT_EQ(m.controlValue(MonitorParamMute, 0, -1), 1) << "exclusive: the other bus is muted";
    m.setControlValue(MonitorParamMute, 0, -1, 0.0);
    m.setBusActive(1, 1, false);
    EXPECT_EQ(m.controlValue(MonitorParamMute, 0, -1), 0);

    m.setControlValue(MonitorParamVolume, 0, -1, halmora::mixer::FaderDbToPos(-10.0f, 0));
    m.setControlValue(MonitorParamLink, 0, -1, 1.0);
    m.transferVolume(2);
    EXPECT_NE(monitorChannels_[1].mc_Volume, monitorChannels_[0].mc_Volume);
    m.transferVolume(0);
    EXPECT_NEAR(monitorChannels_[1].mc_Volume, monitorChannels_[0].mc_Volume, 0.01);
    EXPECT_TRUE(m.isLinked());
    EXPECT_NEAR(halmora::mixer::VolumeWordToDb(monitorChannels_[1].mc_Volume), -10.0, 1e-3);
    EXPECT_EQ(m.controlValue(MonitorParamMute, 0, -1), 0);
    MonitoringSectionModel none(nullptr, nullptr, 2);
    EXPECT_EQ(none.controlValue(MonitorParamMute, 0, -1), -1);
}

TEST_F(MonitoringSection, SourcesMarkTheActiveProjectsTrack)
{
    Make(active_, activeTracks_, activeChannels_, {"Drums", "Bass Bus", "Vocals"});
    SetActiveProject(&active_);
    MonitoringSectionModel m(&monitor_, nullptr, 2);
    m.setSource(0, "bass bus", 0.5);
    m.setSource(1, "In:3+4", 2.0);
    m.setSource(2, "Missing", 1.0);
    m.setSource(3, "", 1.0);
    int32_t changes = 0;
    m.monitoringSourceChanged = [&] { ++changes; };
    m.applySources();
    EXPECT_TRUE(activeTracks_[1].si_MidiMonitorFlags & kMonitorSourceBit);
    EXPECT_FLOAT_EQ(m.monitorSourceGain(&activeTracks_[1]), 0.5f);
    EXPECT_TRUE(m.found(0) && m.found(1) && m.found(3));
    EXPECT_FALSE(m.found(2));
    EXPECT_EQ(changes, 1);

    m.toggleSource(1);
    EXPECT_FALSE(activeTracks_[1].si_MidiMonitorFlags & kMonitorSourceBit);
    EXPECT_EQ(m.busInputPair(), 1);
    EXPECT_EQ(m.controlValue(MonitorParamInputSwitch, 0, -1), 1);
    m.toggleSource(1);
    EXPECT_EQ(m.selectedSource(), -1);
    EXPECT_EQ(m.controlValue(MonitorParamInputSwitch, 0, -1), 0);
    EXPECT_EQ(m.controlValue(MonitorParamInputSwitch, 1, -1), 0);

    EXPECT_EQ(MonitoringSectionModel::sourceInputPair("In:1+2"), 0);
    EXPECT_EQ(MonitoringSectionModel::sourceInputPair("In:3+4"), 1);
    EXPECT_EQ(MonitoringSectionModel::sourceInputPair("In:0+1"), -1);
    EXPECT_EQ(MonitoringSectionModel::sourceInputPair("Master"), -1);
}

TEST_F(MonitoringSection, PeaksFallBackWithTheirTimeConstant)
{
    MonitoringSectionModel m(&monitor_, nullptr, 2);
    m.updatePeak(0, 3, 0.5f, 1000);
    m.updatePeak(0, 3, 0.1f, 1333);
    EXPECT_NEAR(m.peak(0, 3), 0.184f, 0.0005f);
    m.updatePeak(3, 0, 1.0f, 0);
    m.updatePeak(0, 32, 1.0f, 0);
    m.updatePeak(2, 31, 0.7f, 5);
    EXPECT_FLOAT_EQ(m.peak(2, 31), 0.7f);
}
} // namespace
