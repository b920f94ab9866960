// projectio as the data model sees it: its functions registered in the model's seams.
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projectfiles/CompleteSave.h"
#include "model/projects/ProjektClose.h"
#include "model/records/LeakCheck.h"
#include "model/seams/MidiServices.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace zeztest;

namespace
{
void JoinQuietBox(const char*) {}
void JoinQuietLog(const char*, int32_t) {}

class ZezModelJoin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = JoinQuietBox;
        hooks.writeLog = JoinQuietLog;
        old_ = halmora::seams::Install(hooks);
        GetCompleteSaveOptions() = CompleteSaveOptions{};
    }
    void TearDown() override { halmora::seams::Install(old_); }
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

int g_joinOwnedCalls = 0;

// projectio's table installed twice is the same table; deleting a project gives back what
// projectio kept for it, and another owner's part of the deletion runs once.
TEST_F(ZezModelJoin, InstallingTwiceKeepsOneReleaseOfEachPart)
{
    halmora::seams::MidiServices midi{};
    midi.freeMidiList = [](ProjektInfo*) { ++g_joinOwnedCalls; };
    const halmora::seams::MidiServices previousMidi = halmora::seams::Install(midi);
    halmora::seams::Install(ProvidedProjectioServices());
    const halmora::seams::ProjectioServices once = halmora::seams::Projectio();
    halmora::seams::Install(ProvidedProjectioServices());
    EXPECT_EQ(std::memcmp(&once, &halmora::seams::Projectio(), sizeof once), 0);
    const auto before = halmora::model::ModelLeakSnapshot::Take();
    ProjektInfo* p = NewZezProjekt(100, 44100);
    ASSERT_NE(p, nullptr);
    AddZezRange(p, 0, 10, "Outro");
    DeleteProjekt(p);
    EXPECT_EQ(g_joinOwnedCalls, 1);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, halmora::model::ModelLeakSnapshot::Take()), "");
    halmora::seams::Install(previousMidi);
}

// A track the edit code deletes alone takes what was kept for it and its objects along.
TEST_F(ZezModelJoin, DeletingOneTrackForgetsWhatWasKeptForItAndItsObjects)
{
    ProjektInfo* p = NewZezProjekt(48000, 48000);
    ASSERT_NE(p, nullptr);
    AddZezObject(AddZezTrack(p, "Drums"), 0, 4800, 0, "Loop");
    AddZezObject(AddZezTrack(p, "Voice"), 0, 4800, 0, "Line");
    const std::string path = dir_ / "Two.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    DeleteProjekt(p);

    ProjektInfo* loaded = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    auto* drums = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    auto* voice = static_cast<SampleInfo*>(GetSucc(drums));
    const void* loop = GetHead(&drums->si_Objects);
    const void* line = GetHead(&voice->si_Objects);
    const ZezKeptState* kept = FindZezKeptChunks(loaded);
    ASSERT_NE(kept, nullptr);
    for (const void* record : {static_cast<const void*>(drums), loop, static_cast<const void*>(voice), line})
        ASSERT_EQ(kept->records.count(record), 1u);

    RemoveLocked(drums, &loaded->pi_Mode, 0);
    DeleteOneSample(loaded, drums, 0, 0);
    EXPECT_EQ(kept->records.count(drums), 0u);
    EXPECT_EQ(kept->records.count(loop), 0u);
    EXPECT_EQ(kept->records.count(voice), 1u);
    EXPECT_EQ(kept->records.count(line), 1u);
    DeleteProjekt(loaded);
}

// The complete save writes a real project file through the registered save; the file in the
// target folder loads back through the registered open.
TEST_F(ZezModelJoin, CompleteSaveWritesAProjectFileThatLoadsBack)
{
    std::filesystem::create_directories(dir_ / "project");
    std::filesystem::create_directories(dir_ / "target");
    ProjektInfo* p = NewZezProjekt(48000, 48000);
    ASSERT_NE(p, nullptr);
    AddZezObject(AddZezTrack(p, "Drums"), 0, 4800, 0, "Loop");
    AddZezTrack(p, "Voice");
    AddZezMarker(p, 0, 100, "Verse");
    std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s/", (dir_ / "project").c_str());
    std::snprintf(p->pi_Name, sizeof p->pi_Name, "Song.ZEZ");
    p->pi_Changes = 3;

    const std::string target = dir_ / "target";
    ASSERT_EQ(SaveCompleteZezTo(p, target.c_str(), 0, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(p->pi_Changes, 0);
    const std::string written = target + "/Song.ZEZ";
    ASSERT_TRUE(std::filesystem::exists(written));

    ProjektInfo* back = OpenZezFile(written.c_str(), 0, 1, 1, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->pi_Mode, 3); // and the master track a loaded project always has
    auto* first = static_cast<SampleInfo*>(GetHead(&back->pi_Tracks));
    EXPECT_STREQ(first->si_Name, "Drums");
    EXPECT_EQ(first->si_ObjectCount, 1);
    EXPECT_EQ(back->pi_MarkerCount[0], 1);
    EXPECT_STREQ(back->pi_Name, "Song.ZEZ");
    DeleteProjekt(back);
    DeleteProjekt(p);
}
} // namespace
