// A project save never leaves a broken project file: the "~" file is flushed before it
// replaces the project and the folder after it, a failed flush or write fails the save (the
// project stays marked as changed), and a save killed at any moment leaves the old or the new
// file.
#include "ZezTestSupport.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "platform/files/WriteFaults.h"
#include "platform/testing/DurableSyncRecorder.h"
#include "projectio/ProjectSave.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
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

    // The project named after path, saved there through the program's save path.
    void NameAfter(ProjektInfo* p, const std::string& path)
    {
        const size_t slash = path.find_last_of('/');
        std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s", path.substr(0, slash + 1).c_str());
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "%s", path.substr(slash + 1).c_str());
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
    EXPECT_NE(g_saveMessages.back().find("Can't save the file"), std::string::npos);
    EXPECT_NE(g_saveMessages.back().find("The drive reported an error while writing."), std::string::npos);
}

TEST_F(ZezSaveDurability, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const std::string path = dir_ / "Song.ZEZ";
    ProjektInfo* small = Project(2, 1000);
    ProjektInfo* large = Project(40, 90000);
    NameAfter(small, path);
    NameAfter(large, path);
    const Bytes a = WithoutSaveTime(Saved(small, path));
    const Bytes b = WithoutSaveTime(Saved(large, path));
    ASSERT_NE(a, b);
    ASSERT_EQ(WithoutSaveTime(Saved(small, path)), a);

    // The child saves the two projects in turn through the program's save path until it is
    // killed, so the kill lands in the middle of a save far more often than between two.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int sawA = 0;
    int sawB = 0;
    for (int round = 0; round < 300; ++round)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (;;)
            {
                SavePlayListProjekt(large, 0, 1, 0);
                SavePlayListProjekt(small, 0, 1, 0);
            }
        }
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const Bytes now = WithoutSaveTime(ReadFile(path));
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB)++;
        // Besides the project, at most the "~" file and the lock file of the killed child.
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / ""))
        {
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "Song.ZEZ" || name == "Song~.ZEZ" || name == "Song.ze~") << name;
        }
        if (round % 50 == 0)
        {
            ProjektInfo* back = LoadZez(path.c_str(), 0, nullptr);
            ASSERT_NE(back, nullptr) << "round " << round;
            EXPECT_EQ(back->pi_Mode, (now == a ? small->pi_Mode : large->pi_Mode) + 1); // and its master track
            DeleteProjekt(back);
        }
    }
    RecordProperty("old", sawA);
    RecordProperty("new", sawB);
}

// A file layer that fails the n-th write of a save (a full disk or a failing device), for
// every n the save makes: the old file stays, the save answers 0 with message 393 and the
// project stays marked as changed.
namespace
{
int g_failAt = 0;
int g_writes = 0;
int g_failWith = ENOSPC;
int FailNthWrite(const char* path, size_t)
{
    if (std::string(path).find("Song~.ZEZ") == std::string::npos)
        return 0;
    return ++g_writes == g_failAt ? g_failWith : 0;
}
} // namespace

TEST_F(ZezSaveDurability, AWriteFailingAtAnyPointKeepsTheOldFileAndTheChangedMark)
{
    const std::string path = dir_ / "Song.ZEZ";
    // Large enough for several writes of the save's buffer.
    ProjektInfo* p = Project(30, 60000);
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        for (int o = 4; o < 80; ++o)
            AddZezObject(static_cast<SampleInfo*>(n), o * 1000, o * 1000 + 900, 0, "more");
    NameAfter(p, path);
    const Bytes before = Saved(Project(1, 1000), path);

    g_failAt = 0;
    g_writes = 0;
    auto previous = halmora::files::InstallWriteFaultHook(FailNthWrite);
    p->pi_Changes = 1;
    ASSERT_EQ(SavePlayListProjekt(p, 1, 1, 0), 1);
    const int writes = g_writes;
    ASSERT_GE(writes, 3);
    const Bytes good = ReadFile(path);
    WriteFile(path, before);

    for (int n = 1; n <= writes; ++n)
    {
        g_failAt = n;
        g_writes = 0;
        g_failWith = n % 2 ? ENOSPC : EIO;
        g_saveMessages.clear();
        p->pi_Changes = 5;
        EXPECT_EQ(SaveProjekt(p, 1, 0, 0, 0), 0) << "write " << n;
        EXPECT_EQ(ReadFile(path), before) << "write " << n;
        EXPECT_EQ(p->pi_Changes, 5) << "write " << n;
        bool told = false;
        for (const std::string& m : g_saveMessages)
            told = told || m.find(n % 2 ? "The disk is full." : "The drive reported an error while writing.") !=
                               std::string::npos;
        EXPECT_TRUE(told) << "write " << n;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "Song~.ZEZ")) << "write " << n;
    }
    halmora::files::InstallWriteFaultHook(previous);
    EXPECT_EQ(SaveProjekt(p, 1, 0, 0, 0), 1);
    EXPECT_EQ(p->pi_Changes, 0);
    EXPECT_EQ(WithoutSaveTime(ReadFile(path)), WithoutSaveTime(good));
}
} // namespace
