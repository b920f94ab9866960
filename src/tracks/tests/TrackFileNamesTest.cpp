#include "tracks/TrackCurves.h"
#include "tracks/TrackFileNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace halmora::tracks;

namespace
{
// A project of named tracks, made by hand: the naming reads the track list, names and flags.
class TrackFileNames : public ::testing::Test
{
protected:
    void Make(const std::vector<std::string>& names, const char* file = "Live Set.ZEZ")
    {
        std::snprintf(projekt_.pi_Name, sizeof projekt_.pi_Name, "%s", file);
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        names_ = names;
        for (size_t i = 0; i < names.size(); ++i)
        {
            tracks_[i] = SampleInfo{};
            tracks_[i].si_Name = names_[i].data();
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < names_.size(); ++i)
            out.push_back(tracks_[i].si_RecordName);
        return out;
    }

    ProjektInfo projekt_{};
    std::array<SampleInfo, 4> tracks_{};
    std::vector<std::string> names_;
};
} // namespace

TEST_F(TrackFileNames, PatternsFormTheirTitles)
{
    struct Case
    {
        int32_t pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"Live_Set_01.wav", "Live_Set_02.wav", "Live_Set_03.wav"}},
        {3, {"Vox.wav", "vox2.wav", "a_b.wav"}},
        {4, {"01_Vox.wav", "02_vox.wav", "03_a_b.wav"}},
        {5, {"Live_Set_Vox.wav", "Live_Set_vox.wav", "Live_Set_a_b.wav"}},
        {6, {"Live_Set_01_Vox.wav", "Live_Set_02_vox.wav", "Live_Set_03_a_b.wav"}},
    };
    for (const Case& c : cases)
    {
        Make({"Vox", "vox", "a.b"});
        BuildTrackFileName(&projekt_, c.pattern, nullptr, nullptr);
        EXPECT_EQ(Names(), c.expected) << "pattern " << c.pattern;
    }
    for (int32_t unchanged : {2, 9})
    {
        BuildTrackFileName(&projekt_, unchanged, nullptr, nullptr);
        EXPECT_EQ(Names(), cases[4].expected);
    }
}

TEST_F(TrackFileNames, TrackNamesAreMadeUniqueIgnoringCase)
{
    Make({"Vox", "Vox", "Vox"});
    BuildTrackFileName(&projekt_, 3, nullptr, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Vox.wav", "Vox2.wav", "Vox3.wav"}));
    std::strcpy(tracks_[0].si_RecordName, "Other.wav");
    BuildTrackFileName(&projekt_, 3, nullptr, &tracks_[2]);
    EXPECT_STREQ(tracks_[2].si_RecordName, "Vox.wav") << "free among the other tracks";
    BuildTrackFileName(&projekt_, 3, nullptr, &tracks_[0]);
    EXPECT_STREQ(tracks_[0].si_RecordName, "Vox3.wav");
    Make({"a.b", "a_b"});
    BuildTrackFileName(&projekt_, 3, nullptr, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a_b.wav", "a_b2.wav"}));
}

TEST_F(TrackFileNames, TakeNamesForSingleTrackRecording)
{
    Make({"Bass", "Drums", "Keys"});
    std::strcpy(projekt_.pi_TakeName, "Take 5");
    tracks_[1].si_TrackFlags |= 0x100; // armed
    BuildTrackFileName(&projekt_, 7, nullptr, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"01_Take_5.wav", "Take_5.wav", "03_Take_5.wav"}));
    tracks_[2].si_TrackFlags |= 0x100;
    BuildTrackFileName(&projekt_, 8, nullptr, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bass_Take_5.wav", "Drums_Take_5.wav", "Keys_Take_5.wav"}));
}

TEST_F(TrackFileNames, LongTitlesAreCutOnACharacterBoundary)
{
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9"; // two bytes each
    Make({longName});
    BuildTrackFileName(&projekt_, 5, std::string(100, 'p').c_str(), nullptr);
    const std::string name = tracks_[0].si_RecordName;
    ASSERT_GE(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    EXPECT_LT(name.size(), sizeof tracks_[0].si_RecordName);
    const std::string title = name.substr(101, name.size() - 105);
    EXPECT_EQ(title.size() % 2, 0u) << "no half character";
}

TEST_F(TrackFileNames, LinkedPairsFindTheirPartners)
{
    Make({"L", "R", "Monitored", "Solo"});
    tracks_[0].si_Flags |= kTrackLinkedToNext;
    tracks_[1].si_Flags |= kTrackLinkedToPrevious;
    EXPECT_EQ(GetLinkedTrack(&tracks_[0]), &tracks_[1]);
    EXPECT_EQ(GetLinkedTrack(&tracks_[1]), &tracks_[0]);
    // Input monitoring (0x800 of the track flags) and the record-arm bits say nothing of a pair.
    tracks_[2].si_TrackFlags |= SIT_MONITOR | SIT_RECORD_ARMED | 0x1000;
    EXPECT_EQ(GetLinkedTrack(&tracks_[2]), nullptr);
    EXPECT_EQ(GetLinkedTrack(&tracks_[3]), nullptr);
    tracks_[3].si_Flags |= kTrackLinkedToNext; // the last track: no successor
    EXPECT_EQ(GetLinkedTrack(&tracks_[3]), nullptr);
}
