// The track options dialog's routing data paths: outputs to devices and submix buses (with the
// linked partner), record inputs in mono and stereo, record file names and naming patterns.
#include "routing/TrackChannels.h"
#include "routing/TrackOptionsRouting.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"
#include "projectio/ZezProjektRecords.h"
#include "tracks/TrackCurves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace halmora;
using namespace halmora::routing;

class TrackOptionsRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        routing_ = seams::Install(routing::ProvidedServices());
        projekt_ = NewZezProjektWithTracks(1000, 44100, 8, 0, nullptr);
        ASSERT_NE(projekt_, nullptr);
        for (ListNode* n = GetHead(&projekt_->pi_Tracks); n; n = GetSucc(n))
            tracks_.push_back(static_cast<SampleInfo*>(n));
        ASSERT_GE(tracks_.size(), 6u);
        for (SampleInfo* t : tracks_)
            ASSERT_NE(t->si_MixerChannel, nullptr);
        // The master track stands apart: the tests use the others.
        std::erase_if(tracks_, [](SampleInfo* t) { return (t->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK) != 0; });
        ASSERT_GE(tracks_.size(), 6u);
    }
    void TearDown() override
    {
        DeleteProjekt(projekt_);
        seams::Install(routing_);
    }
    seams::RoutingServices routing_{};
    ProjektInfo* projekt_ = nullptr;
    std::vector<SampleInfo*> tracks_;
};

TEST_F(TrackOptionsRouting, OutputsGoToDevicesOrSubmixBuses)
{
    constexpr int32_t kDevices = 3;
    tracks_[5]->si_TypeFlags |= SITY_SUBMIX_BUS;
    SetTrackName(tracks_[5], "Drums");
    const std::vector<OutputEntry> entries = PlaybackOutputEntries(projekt_, kDevices);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].bus, tracks_[5]);
    EXPECT_EQ(entries[3].text.rfind("Submix: Drums (Track ", 0), 0u) << entries[3].text;

    // Track 0 and its linked partner (track 1) feed the bus, then an output device again.
    tracks_[0]->si_Flags |= tracks::kTrackLinkedToNext;
    SelectPlaybackOutput(projekt_, tracks_[0], 3, kDevices);
    for (SampleInfo* t : {tracks_[0], tracks_[1]})
    {
        EXPECT_EQ(t->si_MixerChannel->mc_Output, 5);
        EXPECT_TRUE(t->si_TypeFlags & SITY_OUTPUT_TO_BUS);
    }
    EXPECT_EQ(PlaybackOutputSelection(projekt_, tracks_[0], kDevices), 3);
    tracks_[0]->si_TypeFlags |= 0x100000;
    SelectPlaybackOutput(projekt_, tracks_[0], 2, kDevices);
    for (SampleInfo* t : {tracks_[0], tracks_[1]})
    {
        EXPECT_EQ(t->si_MixerChannel->mc_Output, 2);
        EXPECT_FALSE(t->si_TypeFlags & (SITY_OUTPUT_TO_BUS | 0x100000));
    }
    EXPECT_EQ(PlaybackOutputSelection(projekt_, tracks_[0], kDevices), 2);
    SelectPlaybackOutput(projekt_, tracks_[2], 4, kDevices);
    EXPECT_FALSE(tracks_[2]->si_TypeFlags & SITY_OUTPUT_TO_BUS) << "no entry beyond the buses";

    SetPlaybackOutputOfAllTracks(projekt_, tracks_[0]);
    for (SampleInfo* t : tracks_)
        EXPECT_EQ(t->si_MixerChannel->mc_Output, 2);
    EXPECT_EQ(PlaybackOutputEntries(projekt_, 0).size(), 1u) << "the master track is no submix bus";
}

TEST_F(TrackOptionsRouting, RecordInputsInMonoAndStereo)
{
    SampleInfo* t = tracks_[0];
    t->si_RecChannelMode = SI_REC_LEFT;
    t->si_RecInput = 2;
    EXPECT_EQ(RecordInputEntries(t->si_RecChannelMode, 4), 8);
    EXPECT_EQ(RecordInputSelection(t), 4);
    ChooseStereoInput(projekt_, t);
    EXPECT_EQ(t->si_RecChannelMode, SI_REC_STEREO);
    EXPECT_EQ(RecordInputEntries(t->si_RecChannelMode, 4), 4);
    EXPECT_EQ(RecordInputSelection(t), 2);
    ChooseMonoInput(projekt_, t, true);
    EXPECT_EQ(t->si_RecChannelMode, SI_REC_RIGHT);
    SelectRecordInput(projekt_, t, 7, true);
    EXPECT_EQ(t->si_RecInput, 3);
    EXPECT_EQ(t->si_RecChannelMode, SI_REC_RIGHT);
    ChooseMonoMixInput(projekt_, t);
    EXPECT_EQ(t->si_RecChannelMode, SI_REC_MONO_MIX);
    SelectRecordInput(projekt_, t, 1, false);
    EXPECT_EQ(t->si_RecInput, 1);
    SetRecordInputOfAllTracks(projekt_, t);
    for (SampleInfo* other : tracks_)
        EXPECT_EQ(other->si_RecInput, 1);
}

TEST_F(TrackOptionsRouting, RecordFileNamesAndPatterns)
{
    SampleInfo* t = tracks_[0];
    EXPECT_EQ(StoreRecordFileName(t, "/data/takes/take.wav", false), "take.HDP");
    EXPECT_STREQ(t->si_RecordName, "take.HDP");
    EXPECT_EQ(StoreRecordFileName(t, "/data/takes/take.wav", true), "take.rap");
    SetRecordOnlyToRam(t, false);
    EXPECT_STREQ(t->si_RecordName, "take.HDP");
    EXPECT_FALSE(t->si_TrackFlags & 0x20000000);
    SetRecordOnlyToRam(t, true);
    EXPECT_STREQ(t->si_RecordName, "take.rap");

    EXPECT_EQ(RecordNamePrefix("Guitar_03", 3), "Guitar");
    EXPECT_EQ(RecordNamePrefix("03", 3), "03") << "not longer than the digits";
    EXPECT_EQ(RecordNamePrefix("Guitar_04", 3), "Guitar_04");
    for (int32_t pattern : {0, 1, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(RecordNamePatternOfCommand(RecordNamePatternCommand(pattern)), pattern);
    EXPECT_EQ(RecordNamePatternCommand(2), 39760u);
    EXPECT_EQ(RecordNamePatternOfCommand(12345), -1);

    std::strcpy(tracks_[2]->si_RecordName, "Guitar_03.wav");
    ApplyRecordNamePattern(projekt_, tracks_[2], 39761);
    EXPECT_STREQ(tracks_[0]->si_RecordName, "Guitar_01.wav");
    EXPECT_STREQ(tracks_[2]->si_RecordName, "Guitar_03.wav");
}

// The record folder typed into its field is stored with a trailing separator; "Effects/Routing"
// switches the plug-in (post) section on.
TEST_F(TrackOptionsRouting, RecordFolderAndEffectsRouting)
{
    char dir[] = "/tmp/halmora-recfolder-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EQ(StoreRecordFolder(projekt_, dir), std::string(dir) + "/");
    EXPECT_EQ(StoreRecordFolder(projekt_, ""), std::string(dir) + "/") << "an empty text keeps the folder";
    rmdir(dir);
    tracks_[0]->si_MixerChannel->mc_Flags &= ~MC_F_INSERTS_ON;
    OpenTrackEffectsRouting(projekt_, tracks_[0]);
    EXPECT_TRUE(tracks_[0]->si_MixerChannel->mc_Flags & MC_F_INSERTS_ON);
}
} // namespace
