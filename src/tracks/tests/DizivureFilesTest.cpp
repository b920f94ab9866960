// Dizivure versions kept in files: a track's content extracted into a clip project, saved into
// the project's "TrackData" folder and loaded back when the user switches versions.
#include "tracks/DizivureTracks.h"
#include "tracks/NewProjectDefaults.h"
#include "tracks/TrackCurves.h"
#include "arranger/CurveIds.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/tracks/ObjectRecords.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ProjectLookup.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace halmora;
using namespace halmora::tracks;

namespace
{
void SilentBox(const char*) {}
void SilentLog(const char*, int32_t) {}

using ObjectKey = std::tuple<int64_t, int64_t, int64_t, std::string>;

std::vector<ObjectKey> Objects(SampleInfo* track)
{
    std::vector<ObjectKey> out;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
    {
        auto* o = static_cast<PlayListEntry*>(n);
        out.emplace_back(o->ple_StartZeit, o->ple_EndZeit, o->ple_SourceStart, o->ple_Name ? o->ple_Name : "");
    }
    return out;
}

class DizivureFilesTest : public ::testing::Test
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
        InstallProjectFileServices();
        seams::Install(ProvidedProjectioServices());
    }
    void SetUp() override
    {
        model::ModelHooks hooks{};
        hooks.messageBox = SilentBox;
        hooks.writeLog = SilentLog;
        oldHooks_ = seams::Install(hooks);
        folder_ = ::testing::TempDir() + "dizivure-files-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
        projekt_ = NewZezProjekt(10 * 48000, 48000);
        std::snprintf(projekt_->pi_Folder, sizeof projekt_->pi_Folder, "%s", folder_.c_str());
        std::snprintf(projekt_->pi_Name, sizeof projekt_->pi_Name, "Song.ZEZ");
        track_ = AddZezTrack(projekt_, "Vox");
    }
    void TearDown() override
    {
        FreeDizivureTrackInfo(track_);
        while (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        seams::Install(oldHooks_);
        std::filesystem::remove_all(folder_);
    }

    model::ModelHooks oldHooks_{};
    std::string folder_;
    ProjektInfo* projekt_ = nullptr;
    SampleInfo* track_ = nullptr;
};

TEST_F(DizivureFilesTest, ExtractedTrackHoldsEveryObjectWholeWithItsCurvesAndGoesAwayAfterSaving)
{
    AddZezObject(track_, 1000, 50000, 300, "Take 1");
    // An object beyond the project's length is not cut.
    AddZezObject(track_, 400000, 700000, 0, "Take 2");
    InsertCurvePoint(track_, 2000, 1000.0f, 0, 0, 1, nullptr, false);
    InsertCurvePoint(track_, 9000, -3000.0f, 0, 0, 1, nullptr, false);

    ProjektInfo* clip = ExtractTrackToClipProject(projekt_, track_, 0);
    ASSERT_NE(clip, nullptr);
    auto* clipTrack = static_cast<SampleInfo*>(GetHead(&clip->pi_Tracks));
    ASSERT_NE(clipTrack, nullptr);
    EXPECT_EQ(Objects(clipTrack), Objects(track_));
    EXPECT_STREQ(clipTrack->si_Name, "Vox");
    EXPECT_EQ(clip->pi_Length, 700000);
    EXPECT_EQ(clip->pi_SampleRate, projekt_->pi_SampleRate);
    AutomationCurve* copied = ::FindTrackCurve(clipTrack, 0, false);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(GetCurveValueAt(clip, clipTrack, 2000, 0, nullptr, false), 1000);
    EXPECT_EQ(GetCurveValueAt(clip, clipTrack, 9000, 0, nullptr, false), -3000);
    // The source track keeps its own objects.
    EXPECT_EQ(track_->si_ObjectCount, 2);

    // Saving with no range marked still covers the version's objects, and the clip closes.
    projekt_->pi_RangeInfo.ri_Left = projekt_->pi_RangeInfo.ri_Right = 0;
    clip->pi_Changes = 0;
    CloseProjekt(clip, 0);
    DizivureTrackEntry entry{};
    ASSERT_EQ(SaveDizivureTrackFile(projekt_, track_, &entry, nullptr, 0), 1);
    EXPECT_EQ(std::string(entry.path).rfind(folder_ + "TrackData/Song01_", 0), 0u) << entry.path;
    EXPECT_TRUE(std::filesystem::exists(entry.path));
    EXPECT_EQ(FindClipProjekt(PI_KIND_ZEZ, 4), nullptr);
}

TEST_F(DizivureFilesTest, SwitchingToAStoredVersionKeepsTheOutgoingOneInAFileOfItsOwn)
{
    AddZezObject(track_, 1000, 50000, 300, "First A");
    AddZezObject(track_, 60000, 90000, 0, "First B");
    const std::vector<ObjectKey> first = Objects(track_);

    // Version 1 goes into a file, the track gets other content (version 2).
    DizivureTrackInfo* info = GetDizivureTrackInfo(track_, true);
    DizivureTrackEntry stored{};
    ASSERT_EQ(SaveDizivureTrackFile(projekt_, track_, &stored, nullptr, 0), 1);
    stored.id = 1;
    stored.number = 1;
    stored.time = 100;
    info->entries.push_back(stored);
    while (ListNode* n = RemHeadLocked(&track_->si_Objects, &track_->si_ObjectCount, -2))
        FreePlayListEntry(static_cast<PlayListEntry*>(n), 0);
    AddZezObject(track_, 5000, 8000, 0, "Second");
    const std::vector<ObjectKey> second = Objects(track_);
    info->currentId = 2;
    info->time = 200;
    info->number = 2;

    SwitchDizivureTrack(projekt_, track_, nullptr, 0, 0);
    EXPECT_EQ(Objects(track_), first);
    EXPECT_EQ(info->currentId, 1);
    ASSERT_EQ(info->entries.size(), 2u);
    const DizivureTrackEntry& outgoing = info->entries[1];
    EXPECT_EQ(outgoing.id, 2);
    EXPECT_NE(std::string(outgoing.path), std::string(stored.path));
    EXPECT_TRUE(std::filesystem::exists(outgoing.path));

    // And back: the second version comes from its own file.
    SwitchDizivureTrack(projekt_, track_, nullptr, 0, 1);
    EXPECT_EQ(Objects(track_), second);
    EXPECT_EQ(info->currentId, 2);
    EXPECT_EQ(FindClipProjekt(PI_KIND_ZEZ, 4), nullptr);
}

// The current version is also kept in a file (entry 0, the highest id): a step past the highest
// id in either direction lands on it, and the edits made on the track since it was saved stay.
TEST_F(DizivureFilesTest, SteppingOntoTheCurrentVersionKeepsTheEditsOnTheTrack)
{
    for (const int32_t step : {-1, -2})
    {
        SCOPED_TRACE(step == -1 ? "next" : "previous");
        FreeDizivureTrackInfo(track_);
        while (ListNode* n = RemHeadLocked(&track_->si_Objects, &track_->si_ObjectCount, -2))
            FreePlayListEntry(static_cast<PlayListEntry*>(n), 0);
        AddZezObject(track_, 1000, 50000, 300, "Saved");
        DizivureTrackInfo* info = GetDizivureTrackInfo(track_, true);
        DizivureTrackEntry own{};
        ASSERT_EQ(SaveDizivureTrackFile(projekt_, track_, &own, nullptr, 0), 1);
        own.id = 4;
        own.number = 1;
        own.time = 100;
        info->entries.push_back(own);
        info->currentId = 4;
        info->time = 100;
        info->number = 1;

        AddZezObject(track_, 60000, 70000, 0, "Edit");
        const std::vector<ObjectKey> edited = Objects(track_);
        SwitchDizivureTrack(projekt_, track_, nullptr, step, -1);
        EXPECT_EQ(Objects(track_), edited);
        EXPECT_EQ(info->currentId, 4);
        ASSERT_EQ(info->entries.size(), 1u);
        EXPECT_STREQ(info->entries[0].path, own.path) << "saved into the version's own file";
    }
}

TEST(NewProjectDefaults, TimeFormatFollowsTheFirstTimeBitOfTheNewProjectFlags)
{
    struct Case
    {
        DWORD flags;
        int32_t smpteType;
        int32_t unit;
    };
    const Case cases[] = {
        {0x2 | 0x1, 0, 2},       {0x4, 2, 16},     {0x8, 3, 14},     {0x10, 5, 12},  {0x4, 6, 15},
        {0x4, 7, 20},            {0x4, 4, 13},     {0x4, 0, 13},     {0x20 | 0x1, 0, 6}, {0x1 | 0x800, 0, 1},
        {0x800, 0, 7},           {0x8000, 0, 9},   {0x40000, 0, 10}, {0x80000, 0, 11}, {0x100000, 0, 17},
        {0x40 | 0x80 | 0x100, 0, 7}, {kNewZezFlagsDefault, 0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeFormatFromNewZezFlags(c.flags, c.smpteType), c.unit) << std::hex << c.flags;

    // Without a loaded default project the word in memory decides.
    SetNewZezFlags(0x20);
    EXPECT_EQ(GetNewProjectTimeFormat(), 6);
    ForgetNewZezFlags();
}
} // namespace
