// Finding a project's files when they are not where they were saved: a moved project finds them
// beside it, a missing file is asked for (searched, skipped, or all further ones skipped), a
// search teaches the folder for the rest of the run, and the replace pattern of the profile.
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektNames.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezFileLocate.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace zeztest;
using halmora::model::PromptAnswer;
using halmora::model::PromptKind;

namespace
{
std::vector<std::string> g_locateMessages;
void LocateBox(const char* text) { g_locateMessages.emplace_back(text); }
void LocateLog(const char*, int32_t) {}

class ZezLocate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffmpeg"))
            GTEST_SKIP() << "sox or ffmpeg missing";
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = LocateBox;
        hooks.writeLog = LocateLog;
        old_ = halmora::seams::Install(hooks);
        g_locateMessages.clear();
        g_ProjectStore->sb_PageLimit = 8;
        script_ = std::make_unique<halmora::model::ScriptedPromptBackend>(
            [](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; });
        oldPrompts_ = halmora::model::InstallPromptBackend(script_.get());
        ClearZezFolderReplacements();
        halmora::model::SetSettingsProgramProfile((dir_ / "program.ini").c_str());
    }
    void TearDown() override
    {
        if (!script_)
            return;
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::model::SetSettingsProgramProfile(nullptr);
        ClearZezFolderReplacements();
        DeleteAllProjects();
        FreePagePool();
        g_ProjectStore->sb_PageLimit = 0;
        halmora::seams::Install(old_);
    }
    // The fixture project over sources written into sourceFolder, saved at path; the file names
    // of its file table in order (read back once), or empty on failure.
    std::vector<std::string> SavedFixture(const std::string& sourceFolder, const std::string& path,
                                          std::vector<FixtureSource>* sources)
    {
        std::filesystem::create_directories(sourceFolder);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!WriteFixtureSources(sourceFolder + "/", 44100, sources))
            return {};
        ProjektInfo* built = BuildFixtureProject(sourceFolder + "/", 44100, *sources);
        if (!built || !SaveZezFile(built, path.c_str(), 0))
            return {};
        DeleteAllProjects();
        ZezLoadResult result{};
        ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
        std::vector<std::string> names;
        if (loaded)
            for (const ZezFileRef& ref : ZezFileTable(loaded))
                names.emplace_back(std::filesystem::path(ref.entry.zf_Path).filename().string());
        DeleteAllProjects();
        return names;
    }
    // Every audio object of the project and whether it found its source, in track order.
    static std::vector<std::string> Sources(ProjektInfo* p)
    {
        std::vector<std::string> files;
        int index = 0;
        for (ListNode* t = GetHead(&p->pi_Tracks); t && index < kFixtureAudioTracks; t = GetSucc(t), ++index)
        {
            const auto* o = static_cast<PlayListEntry*>(GetHead(&static_cast<SampleInfo*>(t)->si_Objects));
            files.emplace_back(o && o->ple_SI ? GetProjektFileName(o->ple_SourceProjekt, 0, 0) : "");
        }
        return files;
    }
    ProjektInfo* Load(const std::string& path)
    {
        BeginZezFileLocate(nullptr);
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        EXPECT_NE(p, nullptr) << result.failure;
        return p;
    }

    halmora::model::ModelHooks old_{};
    std::unique_ptr<halmora::model::ScriptedPromptBackend> script_;
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    TempDir dir_;
};

PromptAnswer Answer(int32_t result, const std::string& path = "")
{
    PromptAnswer a;
    a.result = result;
    a.path = path;
    return a;
}

// Saved in A with its files in A/Audio, the whole folder moved to B: every file is found in
// B/Audio without a question, and the load says that references were changed.
TEST_F(ZezLocate, MovedProjectFindsItsFilesBesideIt)
{
    std::vector<FixtureSource> sources;
    ASSERT_FALSE(SavedFixture(dir_ / "A/Audio", dir_ / "A/Song.ZEZ", &sources).empty());
    std::filesystem::rename(dir_ / "A", dir_ / "B");

    ProjektInfo* p = Load(dir_ / "B/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> found = Sources(p);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], dir_ / ("B/Audio/" + std::filesystem::path(sources[i].path).filename().string())) << i;
    const ZezLocateSummary summary = GetZezLocateSummary();
    EXPECT_NE(summary.options & LOCATE_MOVED_REFERENCES, 0u);
    EXPECT_EQ(summary.relocated, kFixtureAudioTracks);
    EXPECT_EQ(summary.asked, 0);
    EXPECT_EQ(summary.missing, 0);
    EXPECT_TRUE(g_locateMessages.empty());
    EXPECT_EQ(script_->Asked().size(), 0u);

    // Opened as a document, the user is told that the references were changed.
    DeleteAllProjects();
    script_->Expect(PromptKind::TwoButton, "was changed manually", Answer(1));
    p = OpenZezFile((dir_ / "B/Song.ZEZ").c_str(), 0, 0, 0, LOAD_NO_LOCK_FILE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(script_->Remaining(), 0u);
    EXPECT_EQ(Sources(p)[0], dir_ / ("B/Audio/" + std::filesystem::path(sources[0].path).filename().string()));
}

// Files moved into a sub-folder that the project was not saved with are found by the scan of
// the project folder's sub-folders.
TEST_F(ZezLocate, SubFolderOfTheProjectIsScanned)
{
    std::vector<FixtureSource> sources;
    ASSERT_FALSE(SavedFixture(dir_ / "P", dir_ / "P/Song.ZEZ", &sources).empty());
    std::filesystem::create_directories(dir_ / "P/Moved");
    for (const FixtureSource& s : sources)
        std::filesystem::rename(s.path, dir_ / ("P/Moved/" + std::filesystem::path(s.path).filename().string()));

    ProjektInfo* p = Load(dir_ / "P/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    for (const std::string& file : Sources(p))
        EXPECT_EQ(file.rfind(dir_ / "P/Moved/", 0), 0u) << file;
    EXPECT_EQ(GetZezLocateSummary().relocated, kFixtureAudioTracks);
    EXPECT_EQ(GetZezLocateSummary().options & LOCATE_MOVED_REFERENCES, 0u);
}

// A missing file asks; a cancelled search asks again; "&Skip" leaves one file, "Skip &all" the
// rest without further questions. Every skipped file is kept in the file table for the next save.
TEST_F(ZezLocate, MissingFilesAreAskedForAndCanBeSkipped)
{
    std::vector<FixtureSource> sources;
    ASSERT_FALSE(SavedFixture(dir_ / "S", dir_ / "S/Song.ZEZ", &sources).empty());
    for (int i : {2, 3, 5})
        std::filesystem::remove(sources[static_cast<size_t>(i)].path);
    script_->Expect(PromptKind::ThreeButton, "of the ZEZ can't be opened", Answer(1));
    script_->Expect(PromptKind::FileDialog, "", Answer(0));
    script_->Expect(PromptKind::ThreeButton, "of the ZEZ can't be opened", Answer(5));
    script_->Expect(PromptKind::ThreeButton, "of the ZEZ can't be opened", Answer(2));

    ProjektInfo* p = Load(dir_ / "S/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(script_->Remaining(), 0u);
    const std::vector<std::string> found = Sources(p);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].empty(), i == 2 || i == 3 || i == 5) << i;
    const ZezLocateSummary summary = GetZezLocateSummary();
    EXPECT_EQ(summary.asked, 2);
    EXPECT_EQ(summary.missing, 3);
    EXPECT_NE(summary.options & LOCATE_SKIP_ALL, 0u);
    EXPECT_EQ(ZezFileTable(p).size(), static_cast<size_t>(kFixtureAudioTracks));
}

// One search teaches the folder: the other files of the same old folder are found there without
// a question, in this load and in a later one.
TEST_F(ZezLocate, SearchedFolderServesTheOtherFilesAndLaterLoads)
{
    std::vector<FixtureSource> sources;
    const std::vector<std::string> names = SavedFixture(dir_ / "Old", dir_ / "Proj/Song.ZEZ", &sources);
    ASSERT_EQ(names.size(), static_cast<size_t>(kFixtureAudioTracks));
    std::filesystem::create_directories(dir_ / "Elsewhere");
    std::filesystem::rename(dir_ / "Old", dir_ / "Elsewhere/New");
    script_->Expect(PromptKind::ThreeButton, names[0], Answer(1));
    script_->Expect(PromptKind::FileDialog, "", Answer(1, dir_ / ("Elsewhere/New/" + names[0])));

    ProjektInfo* p = Load(dir_ / "Proj/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(script_->Remaining(), 0u);
    for (const std::string& file : Sources(p))
        EXPECT_EQ(file.rfind(dir_ / "Elsewhere/New/", 0), 0u) << file;
    EXPECT_EQ(GetZezLocateSummary().asked, 1);
    EXPECT_EQ(GetZezLocateSummary().relocated, kFixtureAudioTracks);

    DeleteAllProjects();
    p = Load(dir_ / "Proj/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    for (const std::string& file : Sources(p))
        EXPECT_EQ(file.rfind(dir_ / "Elsewhere/New/", 0), 0u) << file;
    EXPECT_EQ(GetZezLocateSummary().asked, 0);
}

// The replace pattern of the profile: confirmed once per open, "%ld" replaced by the entry's
// number, every other character (a "%s" too) taken literally; "&No" leaves the question.
TEST_F(ZezLocate, ReplacePatternStandsInForMissingFiles)
{
    std::vector<FixtureSource> sources;
    const std::vector<std::string> names = SavedFixture(dir_ / "R", dir_ / "R/Song.ZEZ", &sources);
    ASSERT_EQ(names.size(), static_cast<size_t>(kFixtureAudioTracks));
    const std::string gone = std::filesystem::path(sources[4].path).filename().string();
    size_t number = 0;
    while (number < names.size() && names[number] != gone)
        ++number;
    ASSERT_LT(number, names.size());
    std::filesystem::create_directories(dir_ / "pool%s");
    std::filesystem::rename(sources[4].path, dir_ / ("pool%s/take" + std::to_string(number) + ".wav"));
    WritePrivateProfileStringA("Debug", "LoadFileReplacePattern", (dir_ / "pool%s/take%ld.wav").c_str(),
                               (dir_ / "program.ini").c_str());

    script_->Expect(PromptKind::TwoButton, "Replace missing files with\n", Answer(1));
    ProjektInfo* p = Load(dir_ / "R/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Sources(p)[4], dir_ / ("pool%s/take" + std::to_string(number) + ".wav"));
    EXPECT_EQ(script_->Remaining(), 0u);

    // "&No": the pattern is not used in this open, and the file is asked for.
    DeleteAllProjects();
    script_->Expect(PromptKind::TwoButton, "Replace missing files with\n", Answer(0));
    script_->Expect(PromptKind::ThreeButton, gone, Answer(5));
    p = Load(dir_ / "R/Song.ZEZ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Sources(p)[4], "");
    EXPECT_EQ(script_->Remaining(), 0u);
}

// The moved-project rule on stored paths of the other separator and another drive.
TEST_F(ZezLocate, MovedProjectRuleRewritesFoldersOfTheOldPlace)
{
    const std::string here = dir_ / "B/Song.ZEZ";
    std::filesystem::create_directories(dir_ / "B");
    ProjektInfo* p = NewZezProjektWithTracks(44100, 44100, 1, 0, here.c_str());
    ASSERT_NE(p, nullptr);
    std::snprintf(p->pi_SavedPath, sizeof p->pi_SavedPath, "%s", "D:\\A\\Song.zez");
    struct Case
    {
        const char* folder;
        int32_t moved;
        std::string expect;
    } cases[] = {
        {"D:\\A", 1, dir_ / "B/"},
        {"d:\\a\\Audio\\Takes", 1, dir_ / "B/Audio/Takes/"},
        {"D:\\Audio", 0, "D:\\Audio"},
        {"D:\\AB\\x", 0, "D:\\AB\\x"},
    };
    for (const Case& c : cases)
    {
        std::string folder = c.folder;
        EXPECT_EQ(RelocateMovedProjectPath(p, folder), c.moved) << c.folder;
        EXPECT_EQ(folder, c.expect) << c.folder;
    }
    std::snprintf(p->pi_SavedPath, sizeof p->pi_SavedPath, "%s", here.c_str());
    std::string folder = "D:\\A";
    EXPECT_EQ(RelocateMovedProjectPath(p, folder), 0) << "not moved";
}
} // namespace
