#include "mixer/model/MixerValueLaws.h"
#include "mixer/TrackVolume.h"
#include "mixer/model/VcaGroups.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora::mixer;

namespace
{
class TrackVolume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        projekt_.pi_Mode = 3; // the track count
        tracks_.assign(3, SampleInfo{});
        channels_.assign(3, MixerChannel{});
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            halmora::InitMixerChannel(&channels_[i]);
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_Index = static_cast<LONG>(i);
            tracks_[i].si_MixerChannel = &channels_[i];
            InitList(&tracks_[i].si_ExtraChannels, nullptr);
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
        halmora::InitMixerChannel(&extra_);
        AddTailLocked(&tracks_[2].si_ExtraChannels, reinterpret_cast<ListNode*>(&extra_), nullptr, -2);
        tracks_[2].si_ExtraChannelCount = 1;
    }
    ProjektInfo projekt_{};
    std::vector<SampleInfo> tracks_;
    std::vector<MixerChannel> channels_;
    MixerChannel extra_{};
};

TEST_F(TrackVolume, FaderPositionsAndTypedValuesBecomeWords)
{
    struct Case
    {
        float position;
        uint32_t flags;
        float word; // -1e9: compare by dB below
        double db;
    } const cases[] = {
        {90.0f / 110.0f, 0, 32767.0f, 0.0},
        {FaderDbToPos(-0.05f, 0), kNoUnitySnap, -1e9f, -0.05},
        {FaderDbToPos(-0.01f, 0), 0, 32767.0f, 0.0}, // snapped to unity
        {FaderDbToPos(-0.05f, 0), 0, -1e9f, -0.05},  // outside the snap
        {0.0f, 0, -32768.0f, -96.0},
    };
    for (const Case& c : cases)
    {
        VolumeFaderChanged(&projekt_, 0, c.position, 0, c.flags);
        if (c.word > -1e8f)
            EXPECT_FLOAT_EQ(channels_[0].mc_Volume, c.word) << c.position;
        EXPECT_NEAR(VolumeWordToDb(channels_[0].mc_Volume), c.db, 1e-3) << c.position;
    }
    SetTrackVolumeDb(&projekt_, 0, -0.05f, kNoUnitySnap, 1);
    EXPECT_NEAR(channels_[0].mc_Volume, 32390.8f, 0.05f);

    // Typed above the fader's travel: the word is stored exactly and the fader parks at the top.
    EXPECT_FLOAT_EQ(VolumeFaderTextEntered(&projekt_, 1, "20", 0), 1.0f);
    EXPECT_FLOAT_EQ(channels_[1].mc_Volume, 622582.0f);
    EXPECT_NEAR(VolumeFaderTextEntered(&projekt_, 1, "-3", 0), FaderDbToPos(-3.0f, 0), 1e-6);
    EXPECT_NEAR(VolumeWordToDb(channels_[1].mc_Volume), -3.0, 1e-3);

    // An extra channel by its number's channel bits.
    SetTrackVolumeDb(&projekt_, 2 | (1 << kTrackChannelShift), -6.0f, 0, 1);
    EXPECT_NEAR(VolumeWordToDb(extra_.mc_Volume), -6.0, 1e-3);
    EXPECT_FLOAT_EQ(channels_[2].mc_Volume, 32767.0f);
    EXPECT_EQ(GetTrackChannel(&tracks_[2], 1), &extra_);
    EXPECT_EQ(GetTrackChannel(&tracks_[2], 2), nullptr);

    // A master-flagged track loses its second word; pan stays put on it.
    channels_[0].mc_Flags |= halmora::MC_F_MASTER_TRACK;
    channels_[0].mc_Volume2 = 100.0f;
    SetTrackVolumeWord(&projekt_, &tracks_[0], 1000.0f, true, 1);
    EXPECT_EQ(channels_[0].mc_Volume2, halmora::kUnsetValue);
    EXPECT_FALSE(PanKnobChanged(&projekt_, 0, 0, 0.0f));
    EXPECT_EQ(channels_[0].mc_Pan, 0.0f);
}

TEST_F(TrackVolume, PanKnobsAndVcaMasters)
{
    EXPECT_TRUE(PanKnobChanged(&projekt_, 1, 0, 0.25f));
    EXPECT_FLOAT_EQ(channels_[1].mc_Pan, -16384.0f);
    EXPECT_TRUE(PanKnobChanged(&projekt_, 1, 2, 0.75f));
    EXPECT_FLOAT_EQ(channels_[1].mc_Pan2, 0.5f);
    // A VCA master's fader leaves its members' words alone (they follow in the engine).
    AssignToVca(&projekt_, &tracks_[2], &tracks_[1], 1);
    SetTrackVolumeDb(&projekt_, 1, -6.0f, 0, 1);
    EXPECT_FLOAT_EQ(channels_[2].mc_Volume, 32767.0f);
    EXPECT_NEAR(VcaGain(&projekt_, &tracks_[2]), 0.501187, 2e-5);
}
} // namespace
