// Input channel modes and the mono flag of tracks, alone, in folders and in groups, and new MIDI
// tracks.
#include "tracks/TrackInputs.h"
#include "model/projects/UndoGroup.h"
#include "tracks/TrackPredicates.h"

#include "model/seams/MidiServices.h"
#include "model/store/seams/RecordingServices.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
void InputsSilentBox(const char*) {}
void InputsSilentLog(const char*, int32_t) {}

// (input, track index, channel mode) of every disarm request.
std::vector<std::tuple<int32_t, int32_t, int32_t>> g_disarms;
std::vector<SampleInfo*> g_reopened;

class TrackInputsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_ProjectStore)
            return;
        static auto* store = new ProjectStore{};
        model::InitStorePools(&store->sb_Pools);
        model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        store->sb_PageLimit = 8;
        g_ProjectStore = store;
    }
    void SetUp() override
    {
        model::ModelHooks hooks{};
        hooks.messageBox = InputsSilentBox;
        hooks.writeLog = InputsSilentLog;
        oldHooks_ = seams::Install(hooks);
        g_disarms.clear();
        g_reopened.clear();
        seams::RecordingServices record = oldRecording_ = seams::Recording();
        record.disarmSharingInput = [](ProjektInfo*, int32_t input, int32_t index, int32_t mode) {
            g_disarms.emplace_back(input, index, mode);
        };
        record.reopenTrackInput = [](ProjektInfo*, SampleInfo* track) { g_reopened.push_back(track); };
        seams::Install(record);
        seams::MidiServices midi = oldMidi_ = seams::Midi();
        midi.midiInputQuantize = []() { return true; };
        midi.setMidiRecordMode = [](ProjektInfo*, SampleInfo*, int32_t) {};
        seams::Install(midi);
        projekt_ = NewZezProjekt(48000, 48000);
        for (const char* name : {"Drums", "Vox L", "Vox R", "Bass"})
        {
            SampleInfo* t = AddZezTrack(projekt_, name);
            t->si_Projekt = projekt_;
            t->si_RecChannelMode = SI_REC_STEREO;
            t->si_RecInput = 3;
            tracks_.push_back(t);
        }
    }
    void TearDown() override
    {
        DeleteProjekt(projekt_);
        seams::Install(oldMidi_);
        seams::Install(oldRecording_);
        seams::Install(oldHooks_);
    }
    std::vector<int32_t> Modes() const
    {
        std::vector<int32_t> out;
        for (SampleInfo* t : tracks_)
            out.push_back(t->si_RecChannelMode | (IsSampleMono(t) ? 0x100 : 0));
        return out;
    }

    model::ModelHooks oldHooks_{};
    seams::RecordingServices oldRecording_{};
    seams::MidiServices oldMidi_{};
    ProjektInfo* projekt_ = nullptr;
    std::vector<SampleInfo*> tracks_;
};

constexpr int32_t kMono = 0x100;

TEST_F(TrackInputsTest, MonoTakesTheChannelsOfOneStereoInputInTurnAndStereoComesBack)
{
    SetTrackMono(tracks_[1], 1);
    SetTrackMono(tracks_[2], 1);
    EXPECT_EQ(Modes(), (std::vector<int32_t>{4, 1 | kMono, 2 | kMono, 4}));
    // Another input: the left channel again.
    tracks_[3]->si_RecInput = 4;
    SetTrackMono(tracks_[3], 1);
    EXPECT_EQ(tracks_[3]->si_RecChannelMode, 1);
    // Mono on a mono track changes nothing; a toggle makes it stereo without the flag.
    SetTrackMono(tracks_[1], 1);
    EXPECT_EQ(tracks_[1]->si_RecChannelMode, 1);
    SetTrackMono(tracks_[1], -1);
    EXPECT_EQ(tracks_[1]->si_RecChannelMode, 4);
    EXPECT_FALSE(IsSampleMono(tracks_[1]));
    // A mono mix keeps its mode and only gains the flag.
    tracks_[0]->si_RecChannelMode = SI_REC_MONO_MIX;
    SetTrackMono(tracks_[0], 1);
    EXPECT_EQ(tracks_[0]->si_RecChannelMode, 8);
    EXPECT_TRUE(IsSampleMono(tracks_[0]));
}

TEST_F(TrackInputsTest, AFolderTakesItsSubTracksAlong)
{
    tracks_[0]->si_FolderSpan = 3; // "Drums" heads "Vox L" and "Vox R"
    SetTrackMono(tracks_[0], -1);
    EXPECT_EQ(Modes(), (std::vector<int32_t>{1 | kMono, 1 | kMono, 2 | kMono, 4}));
    // The folder and its sub tracks change in one undo group: one step for the command.
    const int32_t steps = projekt_->pi_UndoCount[0];
    ChangeTrackInputChannelMode(projekt_, tracks_[0], SI_REC_STEREO, 0, true);
    EXPECT_EQ(Modes(), (std::vector<int32_t>{4, 4, 4, 4}));
    EXPECT_EQ(model::UndoGroupDepth(projekt_), 0);
    EXPECT_EQ(projekt_->pi_UndoCount[0], steps + 1);
}

TEST_F(TrackInputsTest, AChangedModeDisarmsOverlappingTracksReopensTheInputAndMakesOneUndoStep)
{
    tracks_[2]->si_TrackFlags |= SIT_RECORD_ARMED;
    const int32_t steps = projekt_->pi_UndoCount[0];
    ChangeTrackInputChannelMode(projekt_, tracks_[2], SI_REC_RIGHT, -10, false);
    EXPECT_EQ(tracks_[2]->si_RecChannelMode, 2);
    EXPECT_FALSE(IsSampleMono(tracks_[2])); // a negative mono leaves the flag
    EXPECT_EQ(g_disarms, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{3, 2, 2}}));
    EXPECT_EQ(g_reopened, (std::vector<SampleInfo*>{tracks_[2]}));
    EXPECT_EQ(projekt_->pi_UndoCount[0], steps + 1);

    // The same mode again with no mono change: the input stays as it is.
    g_reopened.clear();
    SetTrackInputChannelMode(projekt_, tracks_[2], SI_REC_RIGHT, true, -1);
    EXPECT_TRUE(g_reopened.empty());
}

TEST_F(TrackInputsTest, ANewMidiTrackIsNamedUnarmedAndQuantisesItsInput)
{
    SampleInfo* t = tracks_[3];
    t->si_TrackFlags |= SIT_RECORD_ARMED;
    MakeMidiTrack(projekt_, t);
    EXPECT_TRUE(t->si_Flags & SI_MIDI);
    EXPECT_FALSE(t->si_TrackFlags & SIT_RECORD_ARMED);
    EXPECT_TRUE(t->si_TrackFlags & 0x8);
    EXPECT_STREQ(t->si_Name, "MIDI");
    EXPECT_NE(t->si_Curves, nullptr);
}
} // namespace
