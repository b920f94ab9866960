// Saving a complete project with its data into a target folder: the tree it leaves, the
// questions about existing files and free space, and the wave view's project file.
#include "StoreFixture.h"
#include "osal/PathUtils.h"

#include "ModelTempFolder.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/projectfiles/CompleteSave.h"
#include "model/records/PlayListEntry.h"
#include "model/tracks/ObjectRecords.h"
#include "model/seams/BounceServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/EffectsServices.h"
#include "model/projects/DiskSpace.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "formats/MarkerChunk.h"
#include "model/store/seams/ProjectioServices.h"
#include "osal/seams/AppServices.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
namespace fs = std::filesystem;

PromptAnswer CompleteSaveReply(int32_t result, bool askUnticked)
{
    PromptAnswer a;
    a.result = result;
    a.askUnticked = askUnticked;
    return a;
}

// The tests' answers for the owners' slots the complete save calls; the fixture installs slots
// that forward here and puts the stand-ins back after each test.
struct CompleteSaveProbes
{
    std::function<ProjektInfo*(ProjektInfo* wave, const char* path)> copyWave;
    std::function<int32_t(ProjektInfo*)> savePlayList;
    std::function<void(ProjektInfo*)> close;
    std::function<void(ProjektInfo*)> openFrozen = [](ProjektInfo*) {};
    std::function<std::vector<halmora::seams::FrozenZezRef>(ProjektInfo*)> frozenZezs = [](ProjektInfo*) {
        return std::vector<halmora::seams::FrozenZezRef>{};
    };
    std::function<bool(int64_t)> completeSaveDialog = [](int64_t) { return false; };
    std::function<int64_t(ProjektInfo*)> effectFilesBytes = [](ProjektInfo*) { return int64_t{0}; };
    std::function<bool(UINT, const char*, const char*, std::string&)> browse =
        [](UINT, const char*, const char*, std::string&) { return false; };
};
CompleteSaveProbes g_saveProbes;

void InstallCompleteSaveProbes()
{
    namespace sm = halmora::seams;
    sm::ProjectioServices projectio = sm::Projectio();
    projectio.savePlayListProjekt = [](ProjektInfo* p, DWORD) { return g_saveProbes.savePlayList(p); };
    projectio.saveWaveProjekt = [](ProjektInfo* p, const char*) {
        std::ofstream(std::string(p->pi_Folder) + p->pi_Name) << "ram";
        return int32_t{1};
    };
    sm::Install(projectio);
    sm::EditServices edit = sm::Edit();
    edit.writeWaveProjektCopy = [](ProjektInfo*, ProjektInfo* wave, const char* path) { return g_saveProbes.copyWave(wave, path); };
    edit.decodeWaveProjektCopy = edit.writeWaveProjektCopy;
    sm::Install(edit);
    sm::ReplaceSlot(&sm::ProjectRoutinesServices::closeProjekt, +[](ProjektInfo* p, int32_t) {
        g_saveProbes.close(p);
        return int32_t{1};
    });
    sm::BounceServices bounce = sm::Bounce();
    bounce.openFrozenProjects = [](ProjektInfo* zez) { g_saveProbes.openFrozen(zez); };
    bounce.frozenZezs = [](ProjektInfo* zez) { return g_saveProbes.frozenZezs(zez); };
    bounce.runCompleteSaveDialog = [](int64_t needed) { return g_saveProbes.completeSaveDialog(needed); };
    sm::Install(bounce);
    sm::ReplaceSlot(&sm::EffectsServices::effectFilesBytes, +[](ProjektInfo* zez) { return g_saveProbes.effectFilesBytes(zez); });
    sm::ReplaceSlot(&sm::AppServices::browseForFolder, +[](UINT id, const char* caption, const char* start, std::string& out) {
        return g_saveProbes.browse(id, caption, start, out);
    });
}

class CompleteSaveTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        previousPrompts_ = InstallPromptBackend(&script_);
        ResetSeams();
        SetSettingsProgramProfile(temp_.File("program.ini").c_str());
        GetCompleteSaveOptions() = CompleteSaveOptions{};
        project_ = temp_.File("proj") + "/";
        target_ = temp_.File("target") + "/";
        fs::create_directories(project_);
        fs::create_directories(target_);

        g_saveProbes = CompleteSaveProbes{};
        g_saveProbes.copyWave = [this](ProjektInfo* wave, const char* path) {
            fs::copy_file(std::string(wave->pi_Folder) + wave->pi_Name, path, fs::copy_options::overwrite_existing);
            copied_.push_back(path);
            return wave;
        };
        g_saveProbes.savePlayList = [](ProjektInfo* p) {
            std::ofstream(std::string(p->pi_Folder) + p->pi_Name) << "zez";
            return int32_t{1};
        };
        g_saveProbes.close = [this](ProjektInfo* p) { closed_.push_back(p); };
        InstallCompleteSaveProbes();

        zez_ = MakeProjekt(PI_KIND_ZEZ);
        std::snprintf(zez_->pi_Folder, sizeof zez_->pi_Folder, "%s", project_.c_str());
        std::snprintf(zez_->pi_Name, sizeof zez_->pi_Name, "Song.ZEZ");
        std::ofstream(project_ + "Song.ZEZ") << "zez";
        std::ofstream(project_ + "Song.ASC") << "companion";
    }
    void TearDown() override
    {
        EXPECT_EQ(script_.Remaining(), 0u);
        SetSettingsProgramProfile(nullptr);
        InstallPromptBackend(previousPrompts_);
        ResetSeams();
        GetCompleteSaveOptions() = CompleteSaveOptions{};
        StoreFixture::TearDown();
    }

    // A hard-disk wave project whose file lies in `folder` (made when missing).
    ProjektInfo* Wave(const std::string& folder, const std::string& name, bool used = true, DWORD flags = SI_FILE)
    {
        ProjektInfo* w = MakeProjekt(PI_KIND_WAVE);
        fs::create_directories(folder);
        std::snprintf(w->pi_Folder, sizeof w->pi_Folder, "%s", folder.c_str());
        std::snprintf(w->pi_Name, sizeof w->pi_Name, "%s", name.c_str());
        w->pi_SampleFlags = flags;
        std::ofstream(folder + name) << "audio of " << name;
        if (used)
            PlayedBySong(w);
        return w;
    }

    // An object of the ZEZ plays the wave project (a placeholder channel of it).
    void PlayedBySong(ProjektInfo* wave)
    {
        SampleInfo* source = AddTrack(wave, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
        auto* track = static_cast<SampleInfo*>(GetHead(&zez_->pi_Tracks));
        if (!track)
            track = AddTrack(zez_, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
        PlayListEntry* object = CreatePlayListEntry("test", __LINE__, PLE_KIND_OBJECT);
        object->ple_SI = source;
        AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
    }

    std::set<std::string> TargetTree() const
    {
        std::set<std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(target_))
            tree.insert(fs::relative(entry.path(), target_).string() + (entry.is_directory() ? "/" : ""));
        return tree;
    }

    ModelTempFolder temp_;
    std::string project_;
    std::string target_;
    ProjektInfo* zez_ = nullptr;
    std::vector<std::string> copied_;
    std::vector<ProjektInfo*> closed_;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
};

TEST_F(CompleteSaveTest, TargetTreeHoldsTheProjectAndItsDataFolders)
{
    ProjektInfo* take = Wave(project_, "Take1.wav");
    Wave(project_ + "Audio/", "Take2.wav");
    Wave(project_ + "FreezeData/", "Frozen.wav");
    ProjektInfo* already = Wave(target_, "Already.wav");
    Wave(project_, "Unused.wav", false);
    ProjektInfo* ram = Wave(project_, "Ram.rap", true, SI_MEM_RAM);

    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);

    const std::set<std::string> expected = {"Song.ZEZ",      "Song.ASC",   "Take1.wav",   "Audio/", "Audio/Take2.wav",
                                            "FreezeData/",   "FreezeData/Frozen.wav", "Already.wav", "Ram.rap"};
    EXPECT_EQ(TargetTree(), expected);
    EXPECT_EQ(std::string(zez_->pi_Folder), target_);
    EXPECT_EQ(zez_->pi_Changes, 0);
    EXPECT_EQ(copied_.size(), 3u) << "a project already in the target is not copied";
    EXPECT_TRUE(take->pi_PathFlags & PI_P_COPIED);
    EXPECT_FALSE(already->pi_PathFlags & PI_P_COPIED);
    EXPECT_EQ(closed_.size(), 3u);
    EXPECT_EQ(std::string(ram->pi_Folder), target_);
}

TEST_F(CompleteSaveTest, FrozenProjectsGoIntoFreezeData)
{
    GetCompleteSaveOptions().copyUnfreezeData = true;
    ProjektInfo* frozen = MakeProjekt(PI_KIND_ZEZ);
    std::snprintf(frozen->pi_Folder, sizeof frozen->pi_Folder, "%s", project_.c_str());
    std::snprintf(frozen->pi_Name, sizeof frozen->pi_Name, "Freeze1.ZEZ");
    char freezePath[MAX_PATH] = {};
    int opened = 0;
    g_saveProbes.openFrozen = [&](ProjektInfo*) { ++opened; };
    g_saveProbes.frozenZezs = [&](ProjektInfo* zez) {
        std::vector<halmora::seams::FrozenZezRef> refs;
        if (zez == zez_)
            refs.push_back({frozen, freezePath});
        return refs;
    };
    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(fs::exists(target_ + "FreezeData/Freeze1.ZEZ"));
    EXPECT_EQ(std::string(freezePath), target_ + "FreezeData/Freeze1.ZEZ");
    EXPECT_EQ(std::string(frozen->pi_Folder), target_ + "FreezeData/");
    EXPECT_EQ(std::count(closed_.begin(), closed_.end(), frozen), 1);
}

TEST_F(CompleteSaveTest, SubFolderOptionKeepsOnlyFreezeData)
{
    GetCompleteSaveOptions().dropSubFolders = true;
    Wave(project_ + "Audio/", "Take2.wav");
    Wave(project_ + "FreezeData/", "Frozen.wav");
    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
    const std::set<std::string> tree = TargetTree();
    EXPECT_TRUE(tree.count("Take2.wav"));
    EXPECT_FALSE(tree.count("Audio/"));
    EXPECT_TRUE(tree.count("FreezeData/Frozen.wav"));
}

TEST_F(CompleteSaveTest, ExistingFilesAreListedThreeAndDots)
{
    for (const char* name : {"A.wav", "B.wav", "C.wav", "D.wav"})
    {
        Wave(project_, name);
        std::ofstream(target_ + name) << "old";
    }
    script_.Expect(PromptKind::TwoButton, "Following files already exist:", CompleteSaveReply(1, true));
    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
    ASSERT_EQ(script_.Asked().size(), 1u);
    const std::string asked = script_.Asked()[0];
    EXPECT_NE(asked.find("A.wav\nB.wav\nC.wav\n...\nWould you like"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("D.wav"), std::string::npos);
    EXPECT_FALSE(CompleteSaveDoNotAsk()) << "the box stayed checked";
}

TEST_F(CompleteSaveTest, ClearedBoxStopsTheQuestionForGood)
{
    Wave(project_, "A.wav");
    std::ofstream(target_ + "A.wav") << "old";
    script_.Expect(PromptKind::TwoButton, "Following files already exist:", CompleteSaveReply(1, false));
    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
    EXPECT_TRUE(CompleteSaveDoNotAsk());
    EXPECT_NE(temp_.Read("program.ini").find("Flags3=1"), std::string::npos) << "kept across program runs";

    // The next save overwrites without asking (the script has nothing more to answer).
    std::snprintf(zez_->pi_Folder, sizeof zez_->pi_Folder, "%s", project_.c_str());
    ASSERT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
}

TEST_F(CompleteSaveTest, CancelledQuestionSavesNothing)
{
    Wave(project_, "A.wav");
    std::ofstream(target_ + "A.wav") << "old";
    script_.Expect(PromptKind::TwoButton, "Following files already exist:", CompleteSaveReply(0, true));
    EXPECT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 0);
    EXPECT_TRUE(copied_.empty());
    EXPECT_EQ(std::string(zez_->pi_Folder), project_);
    EXPECT_EQ(temp_.Read("target/A.wav"), "old");
}

TEST_F(CompleteSaveTest, ExistingProjectFileIsAskedAbout)
{
    std::ofstream(target_ + "Song.ZEZ") << "other";
    script_.Expect(PromptKind::TwoButton, "already exists!", CompleteSaveReply(0, true));
    EXPECT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(temp_.Read("target/Song.ZEZ"), "other");
}

TEST_F(CompleteSaveTest, FreeSpaceDecidesBetweenOtherFolderCancelAndContinue)
{
    SetFreeBytesProbeForTesting(+[](const char*, int64_t* bytes) { *bytes = 100; return true; });
    script_.Expect(PromptKind::TwoButton, "but the project needs", CompleteSaveReply(1, true));
    EXPECT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), -1);
    script_.Expect(PromptKind::TwoButton, "but the project needs", CompleteSaveReply(0, true));
    EXPECT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 0);
    SetFreeBytesProbeForTesting(+[](const char*, int64_t* bytes) { *bytes = -1; return true; });
    script_.Expect(PromptKind::TwoButton, "can't be determined", CompleteSaveReply(1, true));
    EXPECT_EQ(SaveCompleteZezTo(zez_, target_.c_str(), 0, 1, 1, 0, 0, 0), 1);
    SetFreeBytesProbeForTesting(nullptr);
}

TEST_F(CompleteSaveTest, OnlyVirtualProjectsAreSaved)
{
    ProjektInfo* wave = Wave(project_, "A.wav");
    EXPECT_EQ(SaveCompleteZezTo(wave, target_.c_str(), 0, 1, 1, 0, 0, 0), 0);
}

TEST_F(CompleteSaveTest, CopyTargetFolders)
{
    ProjektInfo* audio = Wave(project_ + "Audio/", "a.wav");
    ProjektInfo* frozen = Wave(project_ + "freezedata/", "f.wav");
    ProjektInfo* outside = Wave(temp_.File("elsewhere") + "/", "o.wav");
    char out[MAX_PATH];
    GetCopyTargetFolder(zez_, audio, target_.c_str(), out, 0);
    EXPECT_EQ(std::string(out), target_ + "Audio/");
    EXPECT_TRUE(fs::is_directory(out));
    GetCopyTargetFolder(zez_, outside, target_.c_str(), out, 1);
    EXPECT_EQ(std::string(out), target_ + "ClipStore/");
    EXPECT_TRUE(fs::is_directory(out));
    GetCompleteSaveOptions().dropSubFolders = true;
    GetCopyTargetFolder(zez_, audio, target_.c_str(), out, 0);
    EXPECT_EQ(std::string(out), target_);
    GetCopyTargetFolder(zez_, frozen, target_.c_str(), out, 0);
    EXPECT_EQ(std::string(out), target_ + "freezedata/") << "FreezeData (any case) is always kept";

    char a[MAX_PATH] = "/Music/Take/";
    char b[MAX_PATH] = "/music/take";
    EXPECT_EQ(SamePathIgnoringSeparator(a, b), 0);
    EXPECT_STREQ(a, "/Music/Take");
    char c[MAX_PATH] = "/music/taken";
    EXPECT_NE(SamePathIgnoringSeparator(a, c), 0);
}

TEST_F(CompleteSaveTest, UndoStepsCountAsChangedAfterTheMove)
{
    ProjektInfo steps[2]{};
    InitList(&zez_->pi_Undo[0], &zez_->pi_UndoCount[0]);
    steps[1].pi_Changes = 5;
    for (ProjektInfo& step : steps)
        AddTailLocked(&zez_->pi_Undo[0], &step, &zez_->pi_UndoCount[0], -2);
    MarkUndoStepsChanged(zez_);
    EXPECT_EQ(steps[0].pi_Changes, 1);
    EXPECT_EQ(steps[1].pi_Changes, 5);
    InitList(&zez_->pi_Undo[0], &zez_->pi_UndoCount[0]);
}

TEST_F(CompleteSaveTest, CommandCreatesAMissingFolderAndSaves)
{
    const std::string chosen = temp_.File("new/folder");
    int64_t data = -1;
    g_saveProbes.completeSaveDialog = [&](int64_t needed) { return needed == data; };
    g_saveProbes.effectFilesBytes = [](ProjektInfo*) { return int64_t(1234567); };
    GetCompleteSaveOptions().copyEffectFiles = true;
    std::string caption;
    g_saveProbes.browse = [&](UINT titleId, const char* text, const char*, std::string& out) {
        EXPECT_EQ(titleId, 1032u);
        caption = text;
        out = chosen;
        return true;
    };
    ProjektInfo* take = Wave(project_, "Take1.wav");
    data = halmora::model::GetProjectSizeOnDisk(zez_);
    ASSERT_EQ(data, 51200 + halmora::model::GetProjectSizeOnDisk(take))
        << "the song's own estimate and the wave project its objects play";
    script_.Expect(PromptKind::TwoButton, "does not exist!", CompleteSaveReply(1, true));
    EXPECT_EQ(SaveCompleteZez(zez_), 1);
    EXPECT_EQ(GetLastUsedPath(42), chosen) << "the last complete-save folder";
    EXPECT_EQ(caption, "Project: 1.295.751") << "the project data (61,184 bytes) and the effect files";
    EXPECT_TRUE(fs::exists(chosen + "/Song.ZEZ"));
    EXPECT_TRUE(fs::exists(chosen + "/Take1.wav"));
}

TEST_F(CompleteSaveTest, WaveViewProjectFileLiesInTheProjectFilesFolder)
{
    const auto previousFolder = Seams().projectFilesFolder;
    Seams().projectFilesFolder = [] { return "/projectfiles/"; };
    ProjektInfo* wave = Wave(project_ + "Audio/", "Take1.wav");
    ProjektInfo* view = MakeProjekt(PI_KIND_ZEZ);
    std::snprintf(view->pi_Folder, sizeof view->pi_Folder, "/views/");
    std::snprintf(view->pi_Name, sizeof view->pi_Name, "View.ZEZ");
    EXPECT_EQ(SaveWaveViewZez(view), 0) << "no linked wave project";
    view->pi_Linked = wave;
    view->pi_Changes = 2;
    std::string savedAt;
    g_saveProbes.savePlayList = [&](ProjektInfo* p) {
        savedAt = std::string(p->pi_Folder) + p->pi_Name;
        return int32_t{1};
    };
    EXPECT_EQ(SaveWaveViewZez(view), 1);
    EXPECT_EQ(savedAt, "/projectfiles/Take1.ZEZ");
    EXPECT_STREQ(view->pi_Folder, "/views/");
    EXPECT_STREQ(view->pi_Name, "View.ZEZ");
    EXPECT_TRUE(view->pi_Flags & (1u << 27));
    Seams().projectFilesFolder = previousFolder;
}
} // namespace
} // namespace halmora::model::test
