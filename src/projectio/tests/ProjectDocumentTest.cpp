// Opening a project file as a document: the lock on the file and its ".ze~" record, what a
// second opener is told, stale locks with backups, releasing only our own lock files, the
// lock held through saves, and save as with its time stamps and its failure path.
#include "ZezTestSupport.h"
#include "devices/DeviceOptions.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "osal/ProgramPaths.h"
#include "model/projects/ProjektClose.h"
#include "osal/seams/AppServices.h"
#include "model/base/ExecListOps.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/BatchServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/RecordingServices.h"
#include "platform/testing/ToolRunner.h"
#include "model/waveviews/WaveView.h"
#include "projectio/WaveProjektPlacement.h"
#include "projectio/ZezSourceFiles.h"
#include "platform/files/WriteFaults.h"
#include "platform/kernel/SystemInfo.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ProjectLock.h"
#include "projectio/ProjectSave.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeztest;
using halmora::model::PromptAnswer;
using halmora::model::PromptKind;
using halmora::model::ScriptedPromptBackend;

namespace
{
std::vector<std::string> g_boxes;
std::vector<WPARAM> g_posted;
void DocBox(const char* text) { g_boxes.emplace_back(text); }
void DocLog(const char*, int32_t) {}
BOOL DocPost(HWND, UINT, WPARAM w, LPARAM)
{
    g_posted.push_back(w);
    return TRUE;
}
PromptAnswer Answer(int32_t result)
{
    PromptAnswer a;
    a.result = result;
    return a;
}
HWND DocMainFrame() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234)); }

std::string HostName()
{
    char name[64] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return name;
}

class ProjectDocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        g_boxes.clear();
        g_posted.clear();
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = DocBox;
        hooks.writeLog = DocLog;
        hooks.postMessage = DocPost;
        oldHooks_ = halmora::seams::Install(hooks);
        halmora::seams::AppServices app{};
        app.mainFrameWindow = DocMainFrame;
        oldApp_ = halmora::seams::Install(app);
        oldPrompts_ = halmora::model::InstallPromptBackend(&prompts_);
    }
    void TearDown() override
    {
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(oldApp_);
        halmora::seams::Install(oldHooks_);
        EXPECT_EQ(prompts_.Remaining(), 0u);
        EXPECT_TRUE(unexpected_.empty()) << unexpected_.front();
    }

    // A saved project of a few tracks at path.
    void SaveProject(const std::string& path, int tracks = 2)
    {
        ProjektInfo* p = NewZezProjekt(48000, 48000);
        for (int t = 0; t < tracks; ++t)
            AddZezTrack(p, ("Track " + std::to_string(t)).c_str());
        ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
        DeleteProjekt(p);
    }

    std::vector<std::string> unexpected_;
    ScriptedPromptBackend prompts_{[this](const std::string& s) { unexpected_.push_back(s); }};
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    halmora::model::ModelHooks oldHooks_{};
    halmora::seams::AppServices oldApp_{};
    TempDir dir_;
};

TEST(ProjectLockRecord, MatchesItsGoldenBytes)
{
    Bytes golden(200, 0);
    std::memcpy(golden.data(), "MVAI", 4);
    golden[4] = 200;
    std::memcpy(golden.data() + 8, "STUDIO2", 7);
    std::memcpy(golden.data() + 72, "Halmora", 7);
    const ProjectLockBytes record = MakeProjectLockRecord("STUDIO2", "Halmora");
    EXPECT_EQ(Bytes(record.begin(), record.end()), golden);

    // Names that do not fit are cut inside their fields; the reader never passes the 64 bytes.
    const ProjectLockBytes longNames = MakeProjectLockRecord(std::string(100, 'c').c_str(), std::string(300, 'p').c_str());
    EXPECT_EQ(longNames[71], 0);
    EXPECT_EQ(longNames[199], 0);
    Bytes unterminated(200, 'x');
    std::memcpy(unterminated.data(), "MVAI", 4);
    unterminated[4] = 200, unterminated[5] = unterminated[6] = unterminated[7] = 0;
    std::string name;
    ASSERT_TRUE(ReadProjectLockRecord(unterminated.data(), unterminated.size(), &name));
    EXPECT_EQ(name, std::string(64, 'x'));
    EXPECT_FALSE(ReadProjectLockRecord(unterminated.data(), 0, &name));
    EXPECT_EQ(ProjectLockPath("/a/b.c/Song.zez"), "/a/b.c/Song.ze~");
    EXPECT_EQ(ProjectLockPath("/a/b.c/Song"), "/a/b.c/Song.ze~");
}

TEST_F(ProjectDocument, OpeningLocksTheFileAndClosingRemovesOnlyItsOwnLockFile)
{
    const std::string path = dir_ / "Song.zez";
    const std::string lock = dir_ / "Song.ze~";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(std::filesystem::exists(lock));
    const ProjectLockBytes own = OwnProjectLockRecord();
    EXPECT_EQ(ReadFile(lock), Bytes(own.begin(), own.end()));
    ASSERT_NE(p->pi_LockFileName, nullptr);
    EXPECT_EQ(std::string(p->pi_LockFileName), lock);
    DeleteProjekt(p);
    EXPECT_FALSE(std::filesystem::exists(lock));

    // A lock file someone else wrote over ours stays when the project closes.
    p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    const Bytes theirs = [] {
        const ProjectLockBytes r = MakeProjectLockRecord("OTHER", "Halmora");
        return Bytes(r.begin(), r.end());
    }();
    WriteFile(lock, theirs);
    DeleteProjekt(p);
    EXPECT_EQ(ReadFile(lock), theirs);
}

TEST_F(ProjectDocument, ASecondProcessIsToldWhoHoldsTheProject)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    const std::string expected = "The project: " + path + " is already opened by user: " + HostName();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child answers Cancel; it exits 0 only when it was asked with the expected text.
        bool asked = false;
        ScriptedPromptBackend script([](const std::string&) {});
        script.Expect(PromptKind::TwoButton, expected, Answer(0));
        halmora::model::InstallPromptBackend(&script);
        int cancelled = 0;
        HANDLE h = LockProjectFile(path.c_str(), nullptr, 1, &cancelled, 0);
        asked = script.Remaining() == 0;
        ::_exit(asked && cancelled == 1 && h == nullptr ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DeleteProjekt(p);
}

TEST_F(ProjectDocument, AnEmptyLockFileGivesTheShortQuestionAndContinueWritesNoLockFile)
{
    const std::string path = dir_ / "Song.zez";
    const std::string lock = dir_ / "Song.ze~";
    SaveProject(path);
    HANDLE held = LockProjectFile(path.c_str(), nullptr, 0, nullptr, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteFile(lock, {});
    prompts_.Expect(PromptKind::TwoButton, "The project: " + path + " is already opened.", Answer(1));
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_LockHandle, nullptr);
    EXPECT_EQ(ReadFile(lock), Bytes{});
    DeleteProjekt(p);
    EXPECT_TRUE(std::filesystem::exists(lock)); // not ours to delete
    ReleaseLockHandle(held);
}

TEST_F(ProjectDocument, AStaleLockBesideABackupOffersTheAutoSaveButNotForTheTemplate)
{
    for (const std::string title : {"Song", "Template"})
    {
        const std::string path = dir_ / (title + ".zez");
        SaveProject(path);
        WriteFile(dir_ / (title + ".ze~"), Bytes(200, 0)); // left behind by a crash
        WriteFile(dir_ / (title + "_BAK001.zez"), Bytes(10, 1));
        g_posted.clear();
        ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
        ASSERT_NE(p, nullptr);
        const bool offered = std::find(g_posted.begin(), g_posted.end(), kCommandProjectAutoSave) != g_posted.end();
        EXPECT_EQ(offered, title == "Song") << title;
        DeleteProjekt(p);
    }
}

TEST_F(ProjectDocument, AReaderFailureLeavesNoLockBehind)
{
    const std::string path = dir_ / "Broken.zez";
    SaveProject(path);
    Bytes file = ReadFile(path);
    file.resize(file.size() - 7); // a chunk cut by the end of the file
    WriteFile(path, file);
    EXPECT_EQ(OpenZezFile(path.c_str(), 0, 0, 0, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Broken.ze~"));
    // Nobody holds the file: a new lock is taken without a question.
    HANDLE again = LockProjectFile(path.c_str(), nullptr, 1, nullptr, 0);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    ReleaseLockHandle(again);
}

TEST_F(ProjectDocument, TheLockHoldsThroughASave)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    const auto before = std::filesystem::status(path);
    AddZezTrack(p, "New");
    ASSERT_EQ(SaveProjekt(p, 0, 0, 1, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Song.ze~"));
    // The replaced file is locked as the old one was: another opener is asked.
    prompts_.Expect(PromptKind::TwoButton, "is already opened by user", Answer(0));
    int cancelled = 0;
    EXPECT_EQ(LockProjectFile(path.c_str(), nullptr, 1, &cancelled, 0), nullptr);
    EXPECT_EQ(cancelled, 1);
    (void)before;
    DeleteProjekt(p);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Song.ze~"));
}

// The load log at level 1 holds the start and failure lines only; level 2 adds every passed
// check point.
TEST_F(ProjectDocument, TheLoadLogWritesItsLinesByLevel)
{
    char crash[MAX_PATH] = {};
    GetProgramPath(58, crash, sizeof crash);
    const std::string log = std::filesystem::path(crash).parent_path().string() + "/LoadLog.log";
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    const auto linesOf = [&log](const std::string& needle) {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(needle) != std::string::npos;
        return n;
    };
    halmora::model::SetSettingsProgramProfile((dir_ / "program.ini").c_str());
    for (int level : {1, 2})
    {
        std::filesystem::remove(log);
        halmora::model::WriteSettingsInt("", "Setup", "LoadLogging", level);
        ResetLoadLogLevel();
        ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
        ASSERT_NE(p, nullptr);
        DeleteProjekt(p);
        WriteLoadLog(3329, 0, "missing.zez");
        EXPECT_EQ(linesOf("Load failed Line 3329 (missing.zez)"), 1) << level;
        EXPECT_EQ(linesOf("Load Passed Line 3276 (" + path + ")"), level == 2 ? 1 : 0) << level;
        EXPECT_EQ(linesOf("Load Passed Line 3563"), level == 2 ? 1 : 0) << level;
    }
    halmora::model::SetSettingsProgramProfile(nullptr);
    ResetLoadLogLevel();
}

TEST(ProjectCopyStamp, ReplacesAnEarlierStampInsteadOfAddingOne)
{
    std::tm first{};
    first.tm_year = 126, first.tm_mon = 11, first.tm_mday = 17, first.tm_hour = 9, first.tm_min = 5, first.tm_sec = 7;
    std::tm second = first;
    second.tm_min = 6;
    const std::string once = StampedTitle("Song", first);
    EXPECT_EQ(once, "Song_2026-12-17_09-05-07");
    EXPECT_EQ(StampedTitle(once, second), "Song_2026-12-17_09-06-07");
    // A title of exactly the stamp's length that looks like a stamp is not cut.
    EXPECT_FALSE(HasCopyTimeStamp("_2026-12-17_09-05-07"));
    EXPECT_EQ(StampedTitle("_2026-12-17_09-05-07", second), "_2026-12-17_09-05-07_2026-12-17_09-06-07");
}

namespace
{
int FailAllWrites(const char* path, size_t) { return std::string(path).find("~") != std::string::npos ? ENOSPC : 0; }
} // namespace

TEST_F(ProjectDocument, SaveAsRenamesTheProjectAndAFailedSaveAsPutsTheOldNameBack)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    p->pi_Changes = 2;
    const std::string target = dir_ / "Other.ZEZ";
    PromptAnswer chosen = Answer(1);
    chosen.path = target;
    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    auto previous = halmora::files::InstallWriteFaultHook(FailAllWrites);
    EXPECT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, 0, nullptr, nullptr), 0);
    halmora::files::InstallWriteFaultHook(previous);
    EXPECT_STREQ(p->pi_Name, "Song.zez");
    EXPECT_EQ(std::string(p->pi_Folder), dir_ / "");
    EXPECT_EQ(p->pi_Changes, 2);
    EXPECT_FALSE(std::filesystem::exists(target));

    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    char written[MAX_PATH] = {};
    EXPECT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, 0, written, nullptr), 1);
    EXPECT_EQ(std::string(written), target);
    EXPECT_STREQ(p->pi_Name, "Other.ZEZ");
    EXPECT_EQ(p->pi_Changes, 0);
    // The project now holds the new file's lock and gave the old one back.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Other.ze~"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Song.ze~"));

    // A time-stamped copy: the project keeps its own name, file and change counter.
    p->pi_Changes = 4;
    char copied[MAX_PATH] = {};
    EXPECT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, SAVEAS_COPY | SAVEAS_NO_DIALOG, copied, nullptr), 1);
    EXPECT_STREQ(p->pi_Name, "Other.ZEZ");
    EXPECT_EQ(p->pi_Changes, 4);
    const std::string copyName = std::filesystem::path(copied).filename().string();
    EXPECT_TRUE(copyName.rfind("Other_", 0) == 0 && copyName.size() == std::string("Other.ZEZ").size() + 20) << copyName;
    EXPECT_TRUE(std::filesystem::exists(copied));
    EXPECT_FALSE(std::filesystem::exists(std::string(copied).substr(0, std::string(copied).size() - 4) + ".ze~"));
    DeleteProjekt(p);
}

// A folder the user may not write to (the test runs as root: the save runs in a child that drops
// to another user): save as says why and writes nothing; the project keeps its name and changes.
TEST_F(ProjectDocument, SaveAsIntoAFolderWithoutWriteAccessSaysWhyAndKeepsTheProject)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    p->pi_Changes = 3;
    std::filesystem::create_directories(dir_ / "closed");
    ASSERT_EQ(::chmod((dir_ / "").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ / "closed").c_str(), 0755), 0);
    const std::string target = dir_ / "closed/Other.ZEZ";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Exit codes name what went wrong: 2 no drop, 3 a result of 1, 4 no reason shown,
        // 5 the project changed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ScriptedPromptBackend script([](const std::string&) {});
        PromptAnswer chosen = Answer(1);
        chosen.path = target;
        script.Expect(PromptKind::FileDialog, "", chosen);
        halmora::model::InstallPromptBackend(&script);
        g_boxes.clear();
        if (SaveProjektAs(p, 0, nullptr, nullptr, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        const bool told = g_boxes.size() == 1 && g_boxes[0].find(target) != std::string::npos
                          && g_boxes[0].find("write access") != std::string::npos
                          && g_boxes[0].find(std::strerror(EACCES)) != std::string::npos;
        if (!told)
            ::_exit(4);
        ::_exit(std::string(p->pi_Name) == "Song.zez" && p->pi_Changes == 3 ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::directory_iterator(dir_ / "closed"), std::filesystem::directory_iterator());
    DeleteProjekt(p);
}

// A name typed with an extension the project's kind does not write (a virtual project saved
// as "Mix.wav") is shown as it will be written before anything is; cancelling writes nothing.
TEST_F(ProjectDocument, SaveAsShowsTheNameItWritesWhenItDiffersFromTheOneTyped)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    PromptAnswer chosen = Answer(1);
    chosen.path = dir_ / "Mix.wav";
    const std::string written = dir_ / "Mix.ZEZ";
    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    prompts_.Expect(PromptKind::TwoButton, "The project is saved as\n" + written, Answer(0));
    EXPECT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Mix.wav"));
    EXPECT_STREQ(p->pi_Name, "Song.zez");

    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    prompts_.Expect(PromptKind::TwoButton, "The project is saved as\n" + written, Answer(1));
    char out[MAX_PATH] = {};
    EXPECT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, 0, out, nullptr), 1);
    EXPECT_EQ(std::string(out), written);
    EXPECT_TRUE(std::filesystem::exists(written));
    DeleteProjekt(p);
}
} // namespace

// ---- the engine start after an open, save as with companions, copies, templates and the
// ---- database link of a save
namespace
{
struct OpenRecord
{
    std::vector<std::string> statuses;
    std::vector<std::string> recent;
    std::vector<DWORD> checks;
    std::vector<int32_t> monitoringRates;
    int dropped = 0;
    int databaseNotices = 0;
    std::string linkPath;
    std::vector<std::string> trackNamesBuilt;
};
OpenRecord g_open;

// The owners the opener and the save call, standing in for the driver, the record engine, the
// application, the track names and the database link.
class ProjectDocumentOwners : public ProjectDocument
{
protected:
    void SetUp() override
    {
        ProjectDocument::SetUp();
        g_open = OpenRecord{};
        halmora::seams::ReplaceSlot(&halmora::seams::AppServices::addToRecentFiles,
                                    +[](const char* path) { g_open.recent.emplace_back(path); });
        halmora::seams::ReplaceSlot(&halmora::seams::AppServices::checkProjectStructure,
                                    +[](const ProjektInfo*, DWORD flags) { g_open.checks.push_back(flags); });
        // The driver is the selected device type (no driver named: its start does nothing);
        // no input is monitored through it.
        options_ = halmora::GetOptionWord(4);
        SelectDriver();
        halmora::seams::RecordingServices recording{};
        recording.startInputMonitoring = [](ProjektInfo*, int32_t rate, int32_t) {
            g_open.monitoringRates.push_back(rate);
        };
        recording.recordingState = [](const ProjektInfo*) -> int32_t { return 0; };
        recording_ = halmora::seams::Install(recording);
        halmora::seams::DocumentServices document{};
        document.loadStatus = [](const char* text) { g_open.statuses.emplace_back(text); };
        document.loadCancelRequested = [] { return false; };
        document_ = halmora::seams::Install(document);
        halmora::seams::ArrangerServices arranger{};
        arranger_ = halmora::seams::Install(arranger);
        halmora::seams::TracksServices tracks{};
        tracks.trackFileNamingMode = []() -> int32_t { return 0; };
        tracks.buildTrackFileName = [](ProjektInfo* projekt, SampleInfo*) {
            g_open.trackNamesBuilt.emplace_back(projekt->pi_Name);
            int n = 0;
            for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
                std::snprintf(static_cast<SampleInfo*>(t)->si_RecordName, sizeof static_cast<SampleInfo*>(t)->si_RecordName,
                              "%.*s_%02d.wav", static_cast<int>(std::strcspn(projekt->pi_Name, ".")), projekt->pi_Name, ++n);
        };
        tracks_ = halmora::seams::Install(tracks);
        halmora::seams::BatchServices batch{};
        batch.databaseLinkPath = [](const ProjektInfo*, std::string& path) {
            path = g_open.linkPath;
            return !path.empty();
        };
        batch.dropBroadcastLink = [](ProjektInfo*) { ++g_open.dropped; };
        batch.writeProjectDescription = [](ProjektInfo*) {};
        batch.databaseProjectSaved = [](ProjektInfo*) { ++g_open.databaseNotices; };
        batch_ = halmora::seams::Install(batch);
    }
    void TearDown() override
    {
        halmora::seams::Install(batch_);
        halmora::seams::Install(tracks_);
        halmora::seams::Install(arranger_);
        halmora::seams::Install(document_);
        halmora::seams::Install(recording_);
        halmora::SetOptionWord(4, options_);
        ProjectDocument::TearDown();
    }

    // Before each open: a driver that did not start leaves the wave devices selected.
    void SelectDriver()
    {
        halmora::SetOptionWord(4, (options_ | halmora::kFlags4AsioDevice) & ~halmora::kFlags4LowLatencyMonitor);
    }
    uint32_t options_ = 0;
    halmora::seams::RecordingServices recording_{};
    halmora::seams::DocumentServices document_{};
    halmora::seams::ArrangerServices arranger_{};
    halmora::seams::TracksServices tracks_{};
    halmora::seams::BatchServices batch_{};
};

bool FileHas(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}
} // namespace

// An open that starts the engine runs the driver and the input monitoring for the project at its
// rate, checks its records after loading (flags 7) and lists its file; the options that keep the
// driver out, a background load and an open without the engine leave the parts they name out.
TEST_F(ProjectDocumentOwners, AnOpenStartsTheEngineChecksTheProjectAndListsItsFile)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    struct Case
    {
        int32_t startEngine;
        int32_t addToRecent;
        uint64_t options;
        int driverStarts;
        size_t monitored;
        size_t checked;
        size_t listed;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 1, 1, 1},
        {1, 0, LOAD_BACKGROUND, 0, 1, 1, 0},
        {1, 1, LOAD_NO_DRIVER, 0, 0, 1, 1},
        {0, 1, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        g_open = OpenRecord{};
        SelectDriver();
        ProjektInfo* p = OpenZezFile(path.c_str(), 0, c.addToRecent, c.startEngine, c.options);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::count(g_open.statuses.begin(), g_open.statuses.end(), "Start ASIO"), c.driverStarts)
            << c.options;
        ASSERT_EQ(g_open.monitoringRates.size(), c.monitored) << c.options;
        if (c.monitored)
            EXPECT_EQ(g_open.monitoringRates.front(), p->pi_SampleRate);
        ASSERT_EQ(g_open.checks.size(), c.checked) << c.options;
        if (c.checked)
            EXPECT_EQ(g_open.checks.front(), 7u);
        ASSERT_EQ(g_open.recent.size(), c.listed) << c.options;
        if (c.listed)
            EXPECT_EQ(g_open.recent.front(), path);
        DeleteProjekt(p);
    }
    // The load window tells the steps in their order.
    g_open = OpenRecord{};
    SelectDriver();
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 1, 0);
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> steps = {"Start ASIO", "Start Monitoring", "Check ZEZ", "Prepare ZEZ"};
    std::vector<std::string> shown;
    for (const std::string& s : g_open.statuses)
        if (std::find(steps.begin(), steps.end(), s) != steps.end())
            shown.push_back(s);
    EXPECT_EQ(shown, steps);
    DeleteProjekt(p);
    // A file that cannot be opened is not listed.
    g_open = OpenRecord{};
    EXPECT_EQ(OpenZezFile((dir_ / "Missing.zez").c_str(), 0, 1, 1, LOAD_QUIET_OPEN), nullptr);
    EXPECT_TRUE(g_open.recent.empty());
    EXPECT_TRUE(g_open.checks.empty());
}

// Save as of a project never written: the ".mcp" beside it and the wave file recorded for it
// (named after its title, played by its objects) take the new title on the disk, the project
// file names the renamed wave, and the record names are rebuilt from the new title.
TEST_F(ProjectDocumentOwners, SaveAsRenamesTheCompanionsOnTheDisk)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string recorded = dir_ / "Song_01.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", recorded, "synth", "0.5",
                                           "sine", "440"})
                    .has_value());
    ProjektInfo* zez = NewZezProjekt(44100, 44100);
    ASSERT_NE(zez, nullptr);
    std::snprintf(zez->pi_Folder, sizeof zez->pi_Folder, "%s", (dir_ / "").c_str());
    std::snprintf(zez->pi_Name, sizeof zez->pi_Name, "Song.ZEZ");
    zez->pi_Named = 0;
    AddZezTrack(zez, "Voice");
    ProjektInfo* wave = OpenWaveFileAsProjekt(recorded.c_str(), nullptr);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(InsertWaveProjektAsObject(wave, zez, 0, 40, 0), nullptr);
    { std::ofstream(dir_ / "Song.mcp") << "mcp"; }
    zez->pi_Comment = nullptr;

    const std::string target = dir_ / "Album.ZEZ";
    PromptAnswer chosen = Answer(1);
    chosen.path = target;
    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    char written[MAX_PATH] = {};
    ASSERT_EQ(SaveProjektAs(zez, 1, nullptr, nullptr, 0, written, nullptr), 1);
    EXPECT_EQ(std::string(written), target);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Album.mcp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Song.mcp"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Album_01.wav"));
    EXPECT_FALSE(std::filesystem::exists(recorded));
    EXPECT_TRUE(FileHas(target, "Album_01.wav"));
    EXPECT_FALSE(FileHas(target, "Song_01.wav"));
    // The renamed wave is still a wave file other programs read.
    const auto info = halmora::testing::RunTool({"sox", "--i", "-s", dir_ / "Album_01.wav"});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(std::stol(*info), 22050);
    ASSERT_FALSE(g_open.trackNamesBuilt.empty());
    EXPECT_EQ(g_open.trackNamesBuilt.back(), "Album.ZEZ");
    EXPECT_STREQ(static_cast<SampleInfo*>(GetHead(&zez->pi_Tracks))->si_RecordName, "Album_01.wav");
    ASSERT_EQ(g_open.recent.size(), 1u);
    EXPECT_EQ(g_open.recent.front(), target);
    DeleteProjekt(zez); // and the wave project nothing plays any more
}

namespace
{
int FailAlbumWrites(const char* path, size_t) { return std::string(path).find("Album~") != std::string::npos ? ENOSPC : 0; }
} // namespace

// A save as that cannot write the new file gives the companions their old name back; a copy
// and a template rename nothing and leave the project with its own name, record names and
// changes.
TEST_F(ProjectDocumentOwners, AFailedSaveAsACopyAndATemplateLeaveTheCompanionsAlone)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    { std::ofstream(dir_ / "Song.mcp") << "mcp"; }
    auto* first = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    std::snprintf(first->si_RecordName, sizeof first->si_RecordName, "Take.wav");
    p->pi_Changes = 3;

    auto previous = halmora::files::InstallWriteFaultHook(FailAlbumWrites);
    EXPECT_EQ(SaveProjektUnder(p, (dir_ / "Album.ZEZ").c_str(), 0, 0, nullptr), 0);
    halmora::files::InstallWriteFaultHook(previous);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Song.mcp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Album.mcp"));
    EXPECT_STREQ(p->pi_Name, "Song.zez");
    EXPECT_EQ(p->pi_Changes, 3);

    char copied[MAX_PATH] = {};
    ASSERT_EQ(SaveProjektAs(p, 0, nullptr, nullptr, SAVEAS_COPY | SAVEAS_NO_DIALOG, copied, nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(copied));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Song.mcp"));
    EXPECT_STREQ(p->pi_Name, "Song.zez");
    EXPECT_STREQ(first->si_RecordName, "Take.wav");
    EXPECT_EQ(p->pi_Changes, 3);

    const std::string templates = dir_ / "Templates";
    std::filesystem::create_directories(templates);
    PromptAnswer chosen = Answer(1);
    chosen.path = templates + "/Song.ZEZ";
    prompts_.Expect(PromptKind::FileDialog, "", chosen);
    ASSERT_EQ(SaveProjektAsTemplate(p, templates.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(templates + "/Song.ZEZ"));
    EXPECT_FALSE(std::filesystem::exists(templates + "/Song.mcp"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Song.mcp"));
    EXPECT_STREQ(p->pi_Name, "Song.zez");
    EXPECT_EQ(std::string(p->pi_Folder), dir_ / "");
    EXPECT_EQ(p->pi_Changes, 3);
    EXPECT_TRUE(g_open.recent.empty()) << "copies and templates are not listed by these calls";
    DeleteProjekt(p);
}

// A project of a database saved outside the database's folder asks first: "&Cancel" writes
// nothing and keeps the link; "&OK" saves, dissolves the link and tells nobody. Saved inside
// the folder, the database is told and the file is not listed; an automatic save asks nothing.
TEST_F(ProjectDocumentOwners, ADatabaseProjectSavedElsewhereLeavesTheDatabaseAfterTheQuestion)
{
    const std::string path = dir_ / "Song.zez";
    SaveProject(path);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    alignas(8) static unsigned char link[96];
    const auto linked = [&] { p->pi_BroadcastLink = reinterpret_cast<BroadcastLinkInfo*>(link); };
    const auto before = std::filesystem::last_write_time(path);
    g_open.dropped = 0; // the project deleted by SaveProject let go of its (absent) link

    linked();
    g_open.linkPath = "/srv/database/Song.zez";
    prompts_.Expect(PromptKind::TwoButton, "dissolve the database link", Answer(0));
    EXPECT_EQ(SaveProjekt(p, 1, 1, 0, 0), 0);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_NE(p->pi_BroadcastLink, nullptr);
    EXPECT_EQ(g_open.dropped, 0);

    EXPECT_EQ(SaveProjekt(p, 1, 1, 1, 0), 1) << "an automatic save asks nothing";
    EXPECT_EQ(g_open.databaseNotices, 0);
    EXPECT_TRUE(g_open.recent.empty());

    prompts_.Expect(PromptKind::TwoButton, "dissolve the database link", Answer(1));
    EXPECT_EQ(SaveProjekt(p, 1, 1, 0, 0), 1);
    EXPECT_EQ(p->pi_BroadcastLink, nullptr);
    EXPECT_EQ(g_open.dropped, 1);
    EXPECT_EQ(g_open.databaseNotices, 0);
    ASSERT_EQ(g_open.recent.size(), 1u);

    linked();
    g_open.linkPath = path;
    EXPECT_EQ(SaveProjekt(p, 1, 1, 0, 0), 1);
    EXPECT_EQ(g_open.databaseNotices, 1);
    EXPECT_EQ(g_open.recent.size(), 1u) << "a database project is reached through its database";
    EXPECT_EQ(SaveProjekt(p, 1, 1, 0, SAVE_TEMPLATE), 1);
    EXPECT_EQ(g_open.databaseNotices, 1);
    p->pi_BroadcastLink = nullptr;
    DeleteProjekt(p);
}

// A multitrack project that edits a wave file saves into that file: unchanged, it hands its
// markers over and commits the wave project without writing a project file; changed, it renders
// into the file, and a read-only file fails the save (the changes stay) and sends the save
// command to save as.
TEST_F(ProjectDocumentOwners, AWaveEditingProjectSavesIntoItsWaveFile)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string source = dir_ / "Take.wav";
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", source, "synth", "0.2",
                                           "sine", "440"})
                    .has_value());
    ProjektInfo* wave = OpenWaveFileAsProjekt(source.c_str(), nullptr);
    ASSERT_NE(wave, nullptr);
    ProjektInfo* zez = NewZezProjekt(wave->pi_Length, 44100);
    ASSERT_NE(zez, nullptr);
    AddZezTrack(zez, "Take");
    LinkZezToWaveProjekt(zez, wave);
    zez->pi_Named = 1;
    ASSERT_STREQ(zez->pi_Name, "Take.wav");

    zez->pi_Changes = 0;
    EXPECT_EQ(SaveProjekt(zez, 1, 0, 0, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Take.ZEZ"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Take~.wav"));

    std::filesystem::permissions(source, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    zez->pi_Changes = 2;
    prompts_.Expect(PromptKind::MessageBox, "This project is read-only!", {});
    EXPECT_EQ(SaveProjekt(zez, 1, 0, 0, 0), 0);
    EXPECT_EQ(zez->pi_Changes, 2);
    prompts_.Expect(PromptKind::FileDialog, "", Answer(0));
    EXPECT_EQ(SaveProjektCommand(zez), 0);
    std::filesystem::permissions(source, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    zez->pi_Changes = 0;
    zez->pi_Linked = nullptr;
    zez->pi_Flags &= ~PI_F_WAVE_VIEW;
    wave->pi_Flags &= ~PI_F_WAVE_VIEW;
    DeleteProjekt(zez);
}
