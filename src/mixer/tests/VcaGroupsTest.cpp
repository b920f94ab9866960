#include "mixer/model/MixerValueLaws.h"
#include "mixer/model/VcaGroups.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace halmora::mixer;

namespace
{
class VcaGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        tracks_.assign(6, SampleInfo{});
        channels_.assign(6, MixerChannel{});
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            halmora::InitMixerChannel(&channels_[i]);
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_Index = static_cast<LONG>(i);
            tracks_[i].si_MixerChannel = &channels_[i];
            names_[i] = "Track " + std::to_string(i);
            tracks_[i].si_Name = names_[i].data();
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
    }
    SampleInfo* T(size_t i) { return &tracks_[i]; }

    ProjektInfo projekt_{};
    std::vector<SampleInfo> tracks_;
    std::vector<MixerChannel> channels_;
    std::string names_[6];
};

TEST_F(VcaGroups, AssignTestToggleAndRemove)
{
    EXPECT_EQ(AssignToVca(&projekt_, T(1), T(0), -2), 0);
    EXPECT_EQ(AssignToVca(&projekt_, T(1), T(0), 1), 1);
    EXPECT_EQ(channels_[1].mc_VcaMaster, 1);
    EXPECT_TRUE(tracks_[0].si_TypeFlags & kTrackVcaMaster);
    EXPECT_EQ(VcaMasterOf(&projekt_, T(1)), T(0));
    EXPECT_EQ(AssignToVca(&projekt_, T(1), T(0), -2), 1);
    EXPECT_EQ(AssignToVca(&projekt_, T(1), T(0), -1), 0) << "a toggle of a member removes it";
    EXPECT_EQ(channels_[1].mc_VcaMaster, 0);
    // A master with extra channels cannot lead.
    tracks_[2].si_ExtraChannelCount = 2;
    channels_[3].mc_VcaMaster = 3;
    EXPECT_EQ(AssignToVca(&projekt_, T(3), T(2), 1), 0);
    EXPECT_EQ(channels_[3].mc_VcaMaster, 0);
}

TEST_F(VcaGroups, CommandTakesSelectionOrFolderAndGroupsDoNotNest)
{
    tracks_[2].si_TrackFlags |= SIT_SELECTED;
    tracks_[4].si_TrackFlags |= SIT_SELECTED;
    EXPECT_TRUE(VcaCommand(&projekt_, T(0), -1));
    EXPECT_EQ(channels_[2].mc_VcaMaster, 1);
    EXPECT_EQ(channels_[4].mc_VcaMaster, 1);
    EXPECT_EQ(channels_[1].mc_VcaMaster, 0);
    EXPECT_EQ(channels_[0].mc_VcaMaster, 0);

    // A folder track as master takes its child tracks.
    tracks_[2].si_TrackFlags &= ~SIT_SELECTED;
    tracks_[4].si_TrackFlags &= ~SIT_SELECTED;
    tracks_[1].si_TrackFlags |= SIT_FOLDER;
    tracks_[1].si_FolderSpan = 3;
    EXPECT_TRUE(VcaCommand(&projekt_, T(1), 1));
    EXPECT_EQ(channels_[2].mc_VcaMaster, 2);
    EXPECT_EQ(channels_[3].mc_VcaMaster, 2);
    EXPECT_EQ(channels_[4].mc_VcaMaster, 1);

    // A member of group 1 made master of another loses its own membership.
    channels_[1].mc_VcaMaster = 1;
    AssignToVca(&projekt_, T(5), T(1), 1);
    EXPECT_EQ(channels_[1].mc_VcaMaster, 0);

    // Dissolving releases every member.
    EXPECT_FALSE(VcaCommand(&projekt_, T(1), -1));
    EXPECT_EQ(channels_[2].mc_VcaMaster, 0);
    EXPECT_EQ(channels_[5].mc_VcaMaster, 0);
    EXPECT_FALSE(tracks_[1].si_TypeFlags & kTrackVcaMaster);
}

TEST_F(VcaGroups, MarkerGainAndButtonText)
{
    AssignToVca(&projekt_, T(3), T(0), 1);
    channels_[0].mc_Volume = DbToVolumeWord(-6.0);
    channels_[3].mc_Volume = 32767.0f;
    EXPECT_NEAR(VcaMarkerPosition(&projekt_, T(3), kVcaMasterWord, 0), FaderDbToPos(-6.0f, 0), 1e-5);
    EXPECT_NEAR(VcaMarkerPosition(&projekt_, T(3), -32768.0f, 0), FaderDbToPos(-96.0f, 0), 1e-6);
    EXPECT_EQ(VcaMarkerPosition(&projekt_, T(2), kVcaMasterWord, 0), -1.0);
    EXPECT_NEAR(VcaGain(&projekt_, T(3)), 0.501187, 2e-5);
    EXPECT_EQ(VcaGain(&projekt_, T(2)), 1.0f);
    char vca[] = "vca 1";
    tracks_[0].si_Name = vca;
    EXPECT_EQ(VcaButtonText(&projekt_, T(3)), "VCA1");
    EXPECT_EQ(VcaButtonText(&projekt_, T(2)), "VCA");
    tracks_[0].si_Name = names_[0].data();
    EXPECT_EQ(VcaButtonText(&projekt_, T(3)), "Track 0");
}
} // namespace
