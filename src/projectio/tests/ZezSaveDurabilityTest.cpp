// A project save never leaves a broken project file: the "~" file is flushed before it
// replaces the project and the folder after it, a failed flush fails the save, and a save
// killed at any moment leaves the old or the new file.
#include "ZezTestSupport.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "platform/testing/DurableSyncRecorder.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeztest;

namespace
{
std::vector<std::string> g_saveMessages;
void SaveMessage(const char* text) { g_saveMessages.emplace_back(text); }
void SaveQuietLog(const char*, int32_t) {}

// The file with the time of saving in the project settings cleared: the one field that
// differs between two saves of one project.
Bytes WithoutSaveTime(Bytes file)
{
    for (const Found& f : TopLevel(file))
        if (f.id == "PROI" && f.size >= 488)
            std::fill(file.begin() + static_cast<ptrdiff_t>(f.data + 484), file.begin() + static_cast<ptrdiff_t>(f.data + 488), 0);
    return file;
}

class ZezSaveDurability : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_saveMessages.clear();
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = SaveMessage;
        hooks.writeLog = SaveQuietLog;
        old_ = halmora::seams::Install(hooks);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            DeleteProjekt(p);
        halmora::seams::Install(old_);
    }

    // A project with `tracks` tracks of a few objects each.
    ProjektInfo* Project(int tracks, int64_t length)
    {
        ProjektInfo* p = NewZezProjekt(length, 48000);
        for (int t = 0; t < tracks; ++t)
        {
            SampleInfo* track = AddZezTrack(p, ("Track " + std::to_string(t)).c_str());
            for (int o = 0; o < 4; ++o)
                AddZezObject(track, o * 1000, o * 1000 + 900, 0, ("take " + std::to_string(o)).c_str());
        }
        projects_.push_back(p);
        return p;
    }

    Bytes Saved(ProjektInfo* p, const std::string& path)
    {
        EXPECT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
        return ReadFile(path);
    }

    halmora::model::ModelHooks old_{};
    std::vector<ProjektInfo*> projects_;
    TempDir dir_;
};

TEST_F(ZezSaveDurability, TheNewFileIsFlushedBeforeItReplacesTheProjectAndTheFolderAfter)
{
    const std::string path = dir_ / "Song.ZEZ";
    const Bytes before = Saved(Project(1, 1000), path);
    ProjektInfo* changed = Project(2, 5000);
    halmora::testing::DurableSyncRecorder recorder(path);
    ASSERT_EQ(SaveZezFile(changed, path.c_str(), 0), 1);
    const auto& f = recorder.flushes();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].kind, "file");
    EXPECT_EQ(f[0].path, dir_ / "Song~.ZEZ");
    EXPECT_EQ(f[0].watched, std::string(before.begin(), before.end()));
    EXPECT_EQ(f[1].kind, "folder");
    const Bytes after = ReadFile(path);
    EXPECT_EQ(f[1].watched, std::string(after.begin(), after.end()));
    EXPECT_NE(after, before);
}

TEST_F(ZezSaveDurability, AFlushThatFailsFailsTheSaveAndKeepsTheProject)
{
    const std::string path = dir_ / "Song.ZEZ";
    const Bytes before = Saved(Project(1, 1000), path);
    halmora::testing::DurableSyncRecorder failing(path, EIO);
    EXPECT_EQ(SaveZezFile(Project(3, 9000), path.c_str(), 0), 0);
    EXPECT_EQ(ReadFile(path), before);
    ASSERT_FALSE(g_saveMessages.empty());
    EXPECT_NE(g_saveMessages.back().find("Can't create the file"), std::string::npos);
}

TEST_F(ZezSaveDurability, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const std::string path = dir_ / "Song.ZEZ";
    ProjektInfo* small = Project(2, 1000);
    ProjektInfo* large = Project(40, 90000);
    const Bytes a = WithoutSaveTime(Saved(small, path));
    const Bytes b = WithoutSaveTime(Saved(large, path));
    ASSERT_NE(a, b);
    ASSERT_EQ(WithoutSaveTime(Saved(small, path)), a);

    // The child saves the two projects in turn until it is killed, so the kill lands in the
    // middle of a save far more often than between two.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int sawA = 0;
    int sawB = 0;
    for (int round = 0; round < 200; ++round)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (;;)
            {
                SaveZezFile(large, path.c_str(), 0);
                SaveZezFile(small, path.c_str(), 0);
            }
        }
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const Bytes now = WithoutSaveTime(ReadFile(path));
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB)++;
    }
    RecordProperty("old", sawA);
    RecordProperty("new", sawB);
}
} // namespace
