// Dizivure tracks: numbers and name suffixes, identifiers, switching between sub tracks and
// stored entries.
#include "tracks/DizivureTracks.h"
#include "tracks/TrackFolders.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"

#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
TEST(DizivureNumbers, ParseAndSuffix)
{
    EXPECT_EQ(ParseDizivureNumber("Guitar.07"), 7);
    EXPECT_EQ(ParseDizivureNumber("Guitar.42"), 42);
    EXPECT_EQ(ParseDizivureNumber("Guitar.7"), 0);
    EXPECT_EQ(ParseDizivureNumber("07"), 0);
    EXPECT_EQ(ParseDizivureNumber(".07"), 7);
    EXPECT_EQ(ParseDizivureNumber("Guitar"), 0);
    EXPECT_EQ(ParseDizivureNumber(nullptr), 0);

    EXPECT_EQ(ApplyDizivureNumberSuffix("Guitar.07", 12, 7), "Guitar.12");
    EXPECT_EQ(ApplyDizivureNumberSuffix("Guitar.07", 0, 7), "Guitar");
    EXPECT_EQ(ApplyDizivureNumberSuffix("Guitar", 3, 0), "Guitar.03");
    EXPECT_EQ(ApplyDizivureNumberSuffix("Guitar", 0, 0), "Guitar");
}

// A dizivure folder "Gtr.03" (version 3) with two sub tracks holding versions 1 and 2, and a
// plain track.
class DizivureTracksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::test::FreshStorePools();
        LoadSettingsTable(nullptr, 0);
        InitList(&projekt_.pi_Tracks, &projekt_.pi_Mode);
        projekt_.pi_Length = 100000;
        const char* names[] = {"Gtr.03", "Gtr.01", "Gtr.02", "Bass"};
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            SampleInfo& t = tracks_[i];
            InitList(&t.si_Objects, &t.si_ObjectCount);
            SetTrackName(&t, names[i]);
            AddTailLocked(&projekt_.pi_Tracks, &t, &projekt_.pi_Mode, -2);
            objects_[i].ple_StartZeit = static_cast<int64_t>(i) * 1000;
            AddTailLocked(&t.si_Objects, &objects_[i], &t.si_ObjectCount, -2);
        }
        folder().si_TypeFlags |= kTypeDizivureFolder;
        folder().si_FolderSpan = 3;
        Version(folder(), 3, 300);
        Version(tracks_[1], 1, 100);
        Version(tracks_[2], 2, 200);
    }
    void TearDown() override
    {
        for (SampleInfo& t : tracks_)
        {
            FreeDizivureTrackInfo(&t);
            MyGlobalFreeMemPtr(t.si_Name, static_cast<int32_t>(std::strlen(t.si_Name)) + 4, SAMPLE_RECORD_MEM_TYPE);
            while (RemHeadLocked(&t.si_Objects, &t.si_ObjectCount, -2))
            {
            }
        }
    }
    static void Version(SampleInfo& t, int32_t id, int64_t time)
    {
        DizivureTrackInfo* info = GetDizivureTrackInfo(&t, true);
        info->currentId = id;
        info->time = time;
    }
    SampleInfo& folder() { return tracks_[0]; }
    int32_t IdOf(SampleInfo& t) { return GetDizivureTrackInfo(&t, true)->currentId; }
    const PlayListEntry* ObjectOf(SampleInfo& t) { return static_cast<const PlayListEntry*>(GetHead(&t.si_Objects)); }

    ProjektInfo projekt_{};
    std::array<SampleInfo, 4> tracks_{};
    std::array<PlayListEntry, 4> objects_{};
};

TEST_F(DizivureTracksTest, IdentifiersNumbersAndCounts)
{
    EXPECT_EQ(NextDizivureTrackId(&projekt_, 0), 4);
    EXPECT_EQ(NextDizivureTrackId(&projekt_, 10), 10);
    GetDizivureTrackInfo(&tracks_[3], true)->entries.push_back({7, 50, 9, {}});
    EXPECT_EQ(NextDizivureTrackId(&projekt_, -1), 8);
    EXPECT_EQ(GetDizivureTrackNumber(&folder()), 3);
    EXPECT_EQ(GetDizivureTrackNumber(nullptr), -1);
    EXPECT_EQ(NextDizivureTrackNumber(&projekt_, &folder()), 4);
    EXPECT_EQ(NextDizivureTrackNumber(&projekt_, &tracks_[3]), 10);
    EXPECT_EQ(CountDizivureTracks(&folder()), 2);
    EXPECT_EQ(CountDizivureTracks(&tracks_[3]), 1);
    EXPECT_NE(FindDizivureTrackEntry(&projekt_, &tracks_[3], 7), nullptr);
    EXPECT_EQ(FindDizivureTrackEntry(&projekt_, &tracks_[3], 8), nullptr);

    SetDizivureTrackNumber(&projekt_, &tracks_[3], 5);
    EXPECT_STREQ(tracks_[3].si_Name, "Bass.05");
    EXPECT_EQ(GetDizivureTrackNumber(&tracks_[3]), 5);
}

TEST_F(DizivureTracksTest, NextAndPreviousWrapAndKeepTheSubTracksInTimeOrder)
{
    // Next from version 3: no higher id, so the first sub track (version 1) comes on; the
    // outgoing version 3 goes behind version 2, in time order.
    SwitchDizivureTrack(&projekt_, &folder(), nullptr, -1, -1);
    EXPECT_EQ(IdOf(folder()), 1);
    EXPECT_EQ(ObjectOf(folder()), &objects_[1]);
    EXPECT_STREQ(folder().si_Name, "Gtr.01");
    EXPECT_EQ(IdOf(tracks_[1]), 2);
    EXPECT_EQ(ObjectOf(tracks_[1]), &objects_[2]);
    EXPECT_STREQ(tracks_[1].si_Name, "Gtr.02");
    EXPECT_EQ(IdOf(tracks_[2]), 3);
    EXPECT_EQ(ObjectOf(tracks_[2]), &objects_[0]);
    EXPECT_STREQ(tracks_[2].si_Name, "Gtr.03");
    EXPECT_EQ(GetDizivureTrackInfo(&tracks_[2], false)->time, 300);
    for (const SampleInfo& t : tracks_)
        EXPECT_EQ(t.si_ObjectCount, 1);

    // Previous from version 1 wraps to the last sub track (version 3).
    SwitchDizivureTrack(&projekt_, &folder(), nullptr, -2, -1);
    EXPECT_EQ(IdOf(folder()), 3);
    EXPECT_EQ(ObjectOf(folder()), &objects_[0]);
    EXPECT_EQ(IdOf(tracks_[1]), 1);
    EXPECT_EQ(IdOf(tracks_[2]), 2);
}

TEST_F(DizivureTracksTest, GroupedSwitchingGivesTheOutgoingVersionsOneFreshId)
{
    // A second folder with the same version ids.
    std::array<SampleInfo, 2> more{};
    std::array<PlayListEntry, 2> moreObjects{};
    for (size_t i = 0; i < more.size(); ++i)
    {
        InitList(&more[i].si_Objects, &more[i].si_ObjectCount);
        SetTrackName(&more[i], i == 0 ? "Vox.03" : "Vox.01");
        AddTailLocked(&more[i].si_Objects, &moreObjects[i], &more[i].si_ObjectCount, -2);
        AddTailLocked(&projekt_.pi_Tracks, &more[i], &projekt_.pi_Mode, -2);
    }
    more[0].si_TypeFlags |= kTypeDizivureFolder;
    more[0].si_FolderSpan = 2;
    Version(more[0], 3, 300);
    Version(more[1], 1, 100);
    folder().si_TrackFlags |= SIT_SELECTED;
    more[0].si_TrackFlags |= SIT_SELECTED;

    SwitchDizivureTrack(&projekt_, &folder(), &tracks_[1], 0, -1);
    EXPECT_EQ(IdOf(folder()), 1);
    EXPECT_EQ(IdOf(more[0]), 1);
    // Both outgoing versions carry the same fresh id.
    const int32_t outgoing = IdOf(tracks_[2]);
    EXPECT_EQ(outgoing, 4);
    EXPECT_EQ(IdOf(more[1]), outgoing);

    for (SampleInfo& t : more)
    {
        FreeDizivureTrackInfo(&t);
        MyGlobalFreeMemPtr(t.si_Name, static_cast<int32_t>(std::strlen(t.si_Name)) + 4, SAMPLE_RECORD_MEM_TYPE);
        RemHeadLocked(&t.si_Objects, &t.si_ObjectCount, -2);
        RemoveLocked(&t, &projekt_.pi_Mode, -2);
    }
}

TEST_F(DizivureTracksTest, EntriesThatCannotBeReadAndPlainTracksChangeNothing)
{
    // A plain track ignores every switch.
    SwitchDizivureTrack(&projekt_, &tracks_[3], nullptr, -1, -1);
    EXPECT_EQ(IdOf(tracks_[3]), 0);
    EXPECT_EQ(ObjectOf(tracks_[3]), &objects_[3]);

    // A stored version whose file is gone: the track keeps its objects, record and entries.
    DizivureTrackInfo* info = GetDizivureTrackInfo(&tracks_[3], true);
    info->currentId = 5;
    DizivureTrackEntry gone{6, 10, 2, {}};
    std::snprintf(gone.path, sizeof gone.path, "/nonexistent/TrackData/Bass01.ZEZ");
    info->entries.push_back(gone);
    SwitchDizivureTrack(&projekt_, &tracks_[3], nullptr, -1, -1);
    EXPECT_EQ(info->currentId, 5);
    EXPECT_EQ(info->entries.size(), 1u);
    EXPECT_EQ(ObjectOf(tracks_[3]), &objects_[3]);
    EXPECT_EQ(LoadDizivureTrackFile(&projekt_, &tracks_[3], &gone), 0);
    EXPECT_EQ(tracks_[3].si_ObjectCount, 1);
}

TEST_F(DizivureTracksTest, ObjectListsMoveInOneSpliceAndFileNamesStayFree)
{
    ListHeader list;
    int32_t count = 0;
    InitList(&list, &count);
    MoveObjectList(&list, &count, &folder().si_Objects, &folder().si_ObjectCount);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(folder().si_ObjectCount, 0);
    EXPECT_EQ(GetHead(&list), &objects_[0]);
    MoveObjectList(&list, &count, &folder().si_Objects, &folder().si_ObjectCount); // empty: nothing
    EXPECT_EQ(count, 1);
    MoveObjectList(&folder().si_Objects, &folder().si_ObjectCount, &list, &count);

    const std::string folderPath = ::testing::TempDir() + "dizivure/";
    std::snprintf(projekt_.pi_Folder, sizeof projekt_.pi_Folder, "%s", folderPath.c_str());
    std::snprintf(projekt_.pi_Name, sizeof projekt_.pi_Name, "Song.ZEZ");
    const int64_t at = 1700000000; // a fixed second
    const std::string first = NewDizivureFilePath(&projekt_, &tracks_[3], at);
    EXPECT_EQ(first.rfind(folderPath + "TrackData/Song04_", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".ZEZ");
    std::filesystem::create_directories(folderPath + "TrackData");
    { FILE* f = std::fopen(first.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const std::string second = NewDizivureFilePath(&projekt_, &tracks_[3], at);
    EXPECT_NE(second, first);
    std::filesystem::remove_all(folderPath);
}
} // namespace
