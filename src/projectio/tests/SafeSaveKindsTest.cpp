// Every kind of file a user saves goes through the safe save: a save killed at any moment
// leaves the old or the new file byte for byte, a save that fails on a full disk or without
// write access leaves the old file and no temporary file, answers 0 and says why, and a save
// that works answers 1.
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "platform/files/WriteFaults.h"
#include "projectio/EdlFile.h"
#include "projectio/LoadOptions.h"
#include "projectio/MixerFiles.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ProjectLock.h"
#include "projectio/ProjectSave.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeztest;

// Named: the unity build joins this file with others that have helpers of the same names.
namespace safesavekinds
{
std::vector<std::string> g_messages;
void KeepMessage(const char* text) { g_messages.emplace_back(text); }
void QuietLog(const char*, int32_t) {}

bool Told(const std::string& part)
{
    for (const std::string& m : g_messages)
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

// The time of saving in a project's settings is the one field two saves of the same state
// differ in; it is cleared before files are compared.
Bytes WithoutSaveTime(Bytes file)
{
    if (file.size() < 12 || std::string(file.begin() + 8, file.begin() + 12) != "QOLF")
        return file;
    for (const Found& f : TopLevel(file))
        if (f.id == "PROI" && f.size >= 488)
            std::fill(file.begin() + static_cast<ptrdiff_t>(f.data + 484), file.begin() + static_cast<ptrdiff_t>(f.data + 488), 0);
    return file;
}

// The file dialog answers with the path the test chose; everything else as a silent run.
class ChosenPathPrompts : public halmora::model::PromptBackend
{
public:
    halmora::model::PromptAnswer Ask(const halmora::model::PromptRequest& request) override
    {
        halmora::model::PromptAnswer answer = silent_.Ask(request);
        if (request.kind == halmora::model::PromptKind::FileDialog)
        {
            answer.result = 1;
            answer.path = path;
        }
        return answer;
    }
    std::string path;

private:
    halmora::model::SilentPromptBackend silent_;
};

// A RAM wave project of one channel whose audio is `length` bytes of `seed`.
struct RamWave
{
    ProjektInfo* projekt;
    std::unique_ptr<SampleInfo> track;
    std::unique_ptr<BlockEntry> block;
    std::vector<BYTE> audio;

    RamWave(int64_t length, BYTE seed)
    {
        projekt = NewZezProjekt(length, 48000, PI_KIND_WAVE);
        projekt->pi_SampleFlags = SI_MEM_RAM;
        track = std::make_unique<SampleInfo>();
        InitList(&track->si_BlockList, &track->si_Blocks);
        track->si_Bits = 16;
        track->si_ValueSize = 2;
        track->si_Channels = 1;
        audio.assign(static_cast<size_t>(length * 2), seed);
        block = std::make_unique<BlockEntry>();
        block->be_Memory = audio.data();
        block->be_Size = static_cast<LONG>(audio.size());
        AddTailLocked(&track->si_BlockList, block.get(), &track->si_Blocks, -2);
        AddTailLocked(&projekt->pi_Tracks, track.get(), &projekt->pi_Mode, -2);
    }
    ~RamWave()
    {
        while (RemHead_NoProtection(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
        {
        }
        DeleteProjekt(projekt);
    }
};

constexpr const char* kShortNotes = "short notes";
constexpr const char* kLongNotes = "the longer notes of the project";

struct SaveKind
{
    const char* name;
    const char* file;
};

const SaveKind kKinds[] = {
    {"project", "Song.ZEZ"},   {"mixer setup", "Song.MIX"}, {"track preset", "Bass.TRK"},
    {"object file", "Take.OBJ"}, {"RAM wave project", "Take.rap"}, {"load preset", "Mine.load"},
    {"edit list", "Song.EDL"}, {"project notes", "Song.ASC"},
};

// Fails the n-th write into a temporary file of a save (0: none) with `error`; counts them.
int g_failAt = 0;
int g_writes = 0;
int g_failWith = ENOSPC;
int FailNthWrite(const char* path, size_t)
{
    if (std::string(path).find('~') == std::string::npos)
        return 0;
    return ++g_writes == g_failAt ? g_failWith : 0;
}

class SafeSaveKinds : public ::testing::TestWithParam<SaveKind>
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = KeepMessage;
        hooks.writeLog = QuietLog;
        old_ = halmora::seams::Install(hooks);
        oldPrompts_ = halmora::model::InstallPromptBackend(&prompts_);
        path_ = dir_ / GetParam().file;
        prompts_.path = path_;
        versions_[0] = Project(2, 1000, 0.5f);
        versions_[1] = Project(12, 90000, 0.25f);
        waves_[0] = std::make_unique<RamWave>(2000, 7);
        waves_[1] = std::make_unique<RamWave>(60000, 9);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
        {
            p->pi_Comment = nullptr;
            DeleteProjekt(p);
        }
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(old_);
    }

    ProjektInfo* Project(int tracks, int64_t length, float volume)
    {
        ProjektInfo* p = NewZezProjekt(length, 48000);
        projects_.push_back(p);
        for (int t = 0; t < tracks; ++t)
        {
            SampleInfo* track = AddZezTrack(p, ("Track " + std::to_string(t)).c_str());
            ZezChannelFieldsOf(p, track).volume = volume * (t + 1);
            for (int o = 0; o < 4; ++o)
                AddZezObject(track, o * 1000, o * 1000 + 900, 0, ("take " + std::to_string(o)).c_str())->ple_Flags |=
                    PLE_F_SELECTED;
        }
        const size_t slash = path_.find_last_of('/');
        std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s", path_.substr(0, slash + 1).c_str());
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "Song.ZEZ");
        // The notes are the fixture's; they are taken back before the project goes.
        p->pi_Comment = const_cast<char*>(tracks < 5 ? kShortNotes : kLongNotes);
        return p;
    }

    // Saves version 0 or 1 of the kind's file through the program's own save call.
    int32_t Save(int version)
    {
        ProjektInfo* p = versions_[version];
        const std::string kind = GetParam().name;
        if (kind == "project")
            return SaveZezFile(p, path_.c_str(), 0);
        if (kind == "mixer setup")
            return WriteMixFile(p, path_.c_str(), kMixSlotWithoutSnapshots, nullptr);
        if (kind == "track preset")
            return WriteMixFile(p, path_.c_str(), kMixSlotWithoutSnapshots,
                                static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)));
        if (kind == "object file")
            return SaveObjectsFile(p, 0, 0);
        if (kind == "RAM wave project")
            return WriteWaveProjektFile(waves_[version]->projekt, path_.c_str());
        if (kind == "load preset")
        {
            LoadPreset preset;
            preset.sortMode = version ? 2 : 1;
            preset.copyLocal = version;
            preset.convert = 1 - version;
            preset.group = version;
            preset.loadLR = version;
            preset.eachFileInATrack = 1 - version;
            preset.loadMultichannelFolder = version;
            return WriteLoadPreset(path_.c_str(), preset) ? 1 : 0;
        }
        if (kind == "edit list")
            return SaveProjektAsEdl(p);
        if (kind == "project notes")
        {
            // The notes go beside the project file.
            WriteProjektNotesFile(p);
            return std::filesystem::exists(path_) && ReadFile(path_) == Bytes(p->pi_Comment, p->pi_Comment + std::strlen(p->pi_Comment)) ? 1 : 0;
        }
        ADD_FAILURE() << "no save for " << kind;
        return 0;
    }

    Bytes Saved(int version)
    {
        EXPECT_EQ(Save(version), 1);
        return WithoutSaveTime(ReadFile(path_));
    }

    // The folder holds the file and nothing else of the save.
    void ExpectOnlyTheFile(const char* when)
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / ""))
            EXPECT_EQ(entry.path().string(), path_) << when;
    }

    ChosenPathPrompts prompts_;
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    halmora::model::ModelHooks old_{};
    std::vector<ProjektInfo*> projects_;
    ProjektInfo* versions_[2] = {};
    std::unique_ptr<RamWave> waves_[2];
    TempDir dir_;
    std::string path_;
};

TEST_P(SafeSaveKinds, AFullDiskLeavesTheOldFileNoTemporaryAndSaysSo)
{
    const Bytes before = Saved(0);
    g_failAt = 0;
    g_writes = 0;
    g_failWith = ENOSPC;
    auto previous = halmora::files::InstallWriteFaultHook(FailNthWrite);
    const Bytes after = Saved(1);
    const int writes = g_writes;
    halmora::files::InstallWriteFaultHook(previous);
    ASSERT_NE(after, before);
    ASSERT_GE(writes, 1);

    // The first write, the last, and one between them fail in turn.
    for (int n : {1, (writes + 1) / 2, writes})
    {
        WriteFile(path_, before);
        g_messages.clear();
        g_failAt = n;
        g_writes = 0;
        previous = halmora::files::InstallWriteFaultHook(FailNthWrite);
        const int32_t result = Save(1);
        halmora::files::InstallWriteFaultHook(previous);
        EXPECT_EQ(result, 0) << "write " << n;
        EXPECT_EQ(ReadFile(path_), before) << "write " << n;
        EXPECT_TRUE(Told("The disk is full.")) << "write " << n;
        ExpectOnlyTheFile("after a full disk");
    }
    EXPECT_EQ(Saved(1), after);
    ExpectOnlyTheFile("after the save");
}

// Without write access to the folder (a child that gave up root), the file stays and the
// message names the cause.
TEST_P(SafeSaveKinds, NoWriteAccessLeavesTheOldFileAndSaysSo)
{
    const Bytes before = Saved(0);
    ASSERT_EQ(::chmod((dir_ / "").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        g_messages.clear();
        const bool failed = Save(1) == 0;
        const bool told = Told("There is no write access to this folder.");
        ::_exit(failed && told ? 0 : failed ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save answered success, 2: it did not name the cause";
    EXPECT_EQ(WithoutSaveTime(ReadFile(path_)), before);
    ExpectOnlyTheFile("after a save without write access");
}

// A child saves the two versions in turn until it is killed: whatever moment the kill lands
// on, the file is one of the two, byte for byte. A temporary file the killed save left is
// removed by the next save.
TEST_P(SafeSaveKinds, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const Bytes a = Saved(0);
    const Bytes b = Saved(1);
    ASSERT_NE(a, b);
    // The kills are spread over about two rounds of the child's loop, however fast this machine
    // saves: both versions must turn up, or the child never got to save.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Saved(1), b);
    ASSERT_EQ(Saved(0), a);
    const auto loop = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(4321);
    std::uniform_int_distribution<int64_t> delayUs(0, 2 * loop.count() + 500);
    int sawA = 0;
    int sawB = 0;
    for (int round = 0; round < 60; ++round)
    {
        // The delay counts from the end of the child's first round, not from the fork: a child
        // of a sanitized process copies every page it touches first, so its first saves take
        // far longer than the parent's.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(ready[0]);
            Save(1);
            Save(0);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(4);
            for (;;)
            {
                Save(1);
                Save(0);
            }
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const Bytes now = WithoutSaveTime(ReadFile(path_));
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB)++;
    }
    RecordProperty("old", sawA);
    RecordProperty("new", sawB);
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    EXPECT_EQ(Saved(1), b);
    ExpectOnlyTheFile("after the next save");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SafeSaveKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SaveKind>& info)
                         {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// A "~" file a killed project save left goes at the next start, unless the project is open.
TEST(ProjectSaveLeftover, GoesAtStartUnlessTheProjectIsOpenElsewhere)
{
    TempDir dir;
    const std::string project = dir / "Song.ZEZ";
    const std::string leftover = dir / "Song~.ZEZ";
    WriteFile(project, Bytes(64, 1));
    WriteFile(leftover, Bytes(32, 2));
    WriteFile(ProjectLockPath(project.c_str()), Bytes(200, 0));
    EXPECT_EQ(RemoveProjectSaveLeftover(project.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(leftover));
    std::filesystem::remove(ProjectLockPath(project.c_str()));
    EXPECT_EQ(RemoveProjectSaveLeftover(project.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(ReadFile(project), Bytes(64, 1));
    EXPECT_EQ(RemoveProjectSaveLeftover(project.c_str()), 0);
}
} // namespace safesavekinds
