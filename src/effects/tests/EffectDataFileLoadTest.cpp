// The effects' audio files opened as projects through the program's load path (files made by
// sox), their copies at another rate found beside them, and files of a moved project found by
// the effects' own resolvers and offered to the user before they are opened.
#include "EffectTestKit.h"
#include "SampleStoreTestSupport.h"
#include "effects/EffectDataPaths.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/StorePools.h"
#include "model/seams/TempoServices.h"
#include "model/store/PagedMemory.h"
#include "osal/ProgramPaths.h"
#include "platform/base/ServiceTable.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace fxtest;
using namespace halmora::model;
namespace fs = std::filesystem;

namespace
{
std::vector<std::string> g_boxes;
std::vector<int32_t> g_conversions;

class EffectDataFileLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::SampleToolExists("sox"))
            GTEST_SKIP() << "sox missing";
        test::StartRunStore();
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        SetTempFolderRoot(dir_.path().c_str());
        SetSettingsProgramProfile((dir_ / "program.ini").c_str());
        ModelHooks hooks = Hooks();
        hooks.messageBox = [](const char* text) { g_boxes.emplace_back(text); };
        halmora::seams::Install(hooks);
        g_boxes.clear();
        // The preset folders lie in the test's own content folder.
        halmora::osal::ProgramPathEnvironment env;
        env.programFolder = dir_.path() + "/program/";
        env.programFile = dir_.path() + "/program/halmora";
        const std::string home = dir_.path() + "/home";
        env.getenv = [home](const std::string& name, std::string& value) {
            if (name != "HOME")
                return false;
            value = home;
            return true;
        };
        halmora::osal::SetProgramPathEnvironment(env);
        ClearRelocationLists();

        EffectRecipe recipe = PlainRecipe(1);
        recipe.buffers = {{17, "File", 8, 260, 1, 0, {}}};
        for (int32_t type : {240, 241, 242})
            RegisterTestEffect(type, recipe);
        const int32_t types[] = {240, 240, 241};
        chain_ = CreateEffectChainFromTypes(types, 3, nullptr, nullptr);
        ASSERT_NE(chain_, nullptr);
    }

    void TearDown() override
    {
        if (chain_ == nullptr)
            return;
        chain_->Release();
        for (int32_t type : {240, 241, 242})
            UnregisterTestEffect(type);
        while (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        FreePagePool();
        EXPECT_EQ(script_.Remaining(), 0u);
        ClearRelocationLists();
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        SetTempFolderRoot(nullptr);
        SetSettingsProgramProfile(nullptr);
        halmora::osal::ResetProgramPathEnvironment();
        halmora::seams::ResetAllTables();
        g_ProjectStore = nullptr;
    }

    // A stereo 16-bit wave of 0.1 s at the rate, made by sox.
    std::string Sox(const std::string& relative, int32_t rate)
    {
        const fs::path path = fs::path(dir_.path()) / relative;
        fs::create_directories(path.parent_path());
        const auto made = test::SampleRunTool({"sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "16", "-e",
                                               "signed-integer", "-t", "wavpcm", path.string(), "synth", "0.1", "sine",
                                               "440"});
        EXPECT_TRUE(made.has_value());
        return path.string();
    }
    void Name(int32_t member, const std::string& path)
    {
        ASSERT_GT(chain_->GetEffectAt(member)->SetDataBufferString(path.c_str(), kEffectPathBuffer, false), 0);
    }
    std::string PathOf(int32_t member)
    {
        char text[260] = "";
        chain_->GetEffectAt(member)->GetDataBufferString(text, kEffectPathBuffer, sizeof text);
        return text;
    }

    test::SampleTempDir dir_;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    IAudioEffect* chain_ = nullptr;
};

// The open project of an effect file: the RAM project a load made of it, named after it.
ProjektInfo* OpenProjectOf(const std::string& path)
{
    const fs::path p(path);
    return FindProjektByName((p.parent_path() / (p.stem().string() + ".rap")).c_str());
}
} // namespace

TEST_F(EffectDataFileLoadTest, AnEffectFileOpensAsAProjectOnceAndAtTheRateItNeeds)
{
    const std::string hall = Sox("ir/Hall.wav", 44100);
    ProjektInfo* project = LoadEffectDataFile(hall.c_str(), 0, false, 0, kEffectFileLoadFlags);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->pi_SampleRate, 44100);
    EXPECT_EQ(project->pi_Length, 4410);
    EXPECT_EQ(OpenProjectOf(hall), project);
    // Asked again, the open project answers.
    EXPECT_EQ(LoadEffectDataFile(hall.c_str(), 0, false, 0, kEffectFileLoadFlags), project);
    EXPECT_EQ(LoadEffectDataFile(hall.c_str(), 0, false, 44100, kEffectFileLoadFlags), project);

    // At 48 kHz the copy that lies beside it is opened; nothing is converted.
    const std::string copy = Sox("ir/Hall#48kHz.wav", 48000);
    g_conversions.clear();
    halmora::seams::ScopedInstall<halmora::seams::TempoServices> tempo([] {
        halmora::seams::TempoServices s = halmora::seams::Tempo();
        s.resampledProjektCopy = [](ProjektInfo*, int32_t rate) -> ProjektInfo* {
            g_conversions.push_back(rate);
            return nullptr;
        };
        return s;
    }());
    ProjektInfo* at48 = LoadEffectDataFile(hall.c_str(), 0, false, 48000, kEffectFileLoadFlags);
    ASSERT_NE(at48, nullptr);
    EXPECT_EQ(at48->pi_SampleRate, 48000);
    EXPECT_EQ(at48->pi_Length, 4800);
    EXPECT_EQ(OpenProjectOf(copy), at48);
    EXPECT_EQ(GetResampledProject(project, 48000, false, kEffectFileLoadFlags), at48);
    EXPECT_EQ(GetResampledProject(project, 0, false, kEffectFileLoadFlags), project);
    EXPECT_TRUE(g_conversions.empty());
    // Without a copy the project is converted; a conversion that fails gives no project.
    EXPECT_EQ(LoadEffectDataFile(hall.c_str(), 0, false, 32000, kEffectFileLoadFlags), nullptr);
    EXPECT_EQ(g_conversions, std::vector<int32_t>{32000});
    EXPECT_EQ(OpenProjectOf(hall), project);
}

TEST_F(EffectDataFileLoadTest, MissingFilesAndOtherKindsAreRefusedWithTheirMessages)
{
    const std::string text = (fs::path(dir_.path()) / "notes.wav").string();
    test::WriteWholeFile(text, "these are no samples at all, only words");
    struct Case
    {
        std::string path;
        bool show;
        const char* message;
    };
    const Case cases[] = {
        {"", true, nullptr},
        {dir_ / "gone.wav", true, "File was not found"},
        {dir_ / "gone.wav", false, nullptr},
        {text, true, "Wrong file format!"},
        {text, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + (c.show ? " shown" : " silent"));
        g_boxes.clear();
        EXPECT_EQ(LoadEffectDataFile(c.path.c_str(), 0, c.show, 0, kEffectFileLoadFlags), nullptr);
        if (c.message == nullptr)
            EXPECT_TRUE(g_boxes.empty());
        else
        {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_NE(g_boxes[0].find(c.message), std::string::npos) << g_boxes[0];
        }
    }
}

// The resolvers' order: beside a moved project first when its presets lay under its old folder,
// the stored path, the preset folder (a bare speaker name there as ".wav"), the room
// simulation's preset sub-folders, the standard file (status 3).
TEST_F(EffectDataFileLoadTest, ResolversLookWhereTheEffectsKeepTheirFiles)
{
    const std::string presets = EffectPresetFolder("RoomSim");
    const std::string ampPresets = EffectPresetFolder("AmpSim");
    const std::string old = dir_ / "old/";
    const std::string moved = dir_ / "new/";
    const std::string stored = old + "fx-preset/RoomSim/Hall.wav";
    std::string result;
    int32_t status = -1;

    EXPECT_FALSE(ResolveRoomSimFile(stored.c_str(), &result, old.c_str(), moved.c_str(), &status));
    EXPECT_EQ(result, "");
    EXPECT_EQ(status, 0);
    // The stored file first, then the one beside the moved project; with the presets under the
    // old project folder the moved project's copy wins.
    Sox("old/fx-preset/RoomSim/Hall.wav", 44100);
    ASSERT_TRUE(ResolveRoomSimFile(stored.c_str(), &result, (dir_ / "elsewhere/").c_str(), moved.c_str(), &status));
    EXPECT_EQ(result, stored);
    const std::string beside = Sox("new/fx-preset/RoomSim/Hall.wav", 44100);
    ASSERT_TRUE(ResolveRoomSimFile(stored.c_str(), &result, old.c_str(), moved.c_str(), &status));
    EXPECT_EQ(result, beside);
    ASSERT_TRUE(ResolveRoomSimFile(stored.c_str(), &result, (dir_ / "elsewhere/").c_str(), moved.c_str(), &status));
    EXPECT_EQ(result, stored);

    // Preset folder, its sub-folders, the standard file.
    const std::string far = dir_ / "far/Plate.wav";
    const std::string inSub = Sox(fs::relative(presets + "Plates/Plate.wav", dir_.path()).string(), 44100);
    ASSERT_TRUE(ResolveRoomSimFile(far.c_str(), &result, nullptr, nullptr, &status));
    EXPECT_EQ(result, inSub);
    const std::string direct = Sox(fs::relative(presets + "Plate.wav", dir_.path()).string(), 44100);
    ASSERT_TRUE(ResolveRoomSimFile(far.c_str(), &result, nullptr, nullptr, &status));
    EXPECT_EQ(result, direct);
    EXPECT_EQ(status, 0);
    const std::string standard =
        Sox(fs::relative(presets + "Standard-Impulseresponse.rap", dir_.path()).string(), 44100);
    ASSERT_TRUE(ResolveRoomSimFile((dir_ / "far/Gone.wav").c_str(), &result, nullptr, nullptr, &status));
    EXPECT_EQ(result, standard);
    EXPECT_EQ(status, 3);
    // The reversed chirp of the impulse-response maker is taken although it does not exist.
    ASSERT_TRUE(ResolveRoomSimFile((dir_ / "far/chirp_rev_tmp.wav").c_str(), &result, nullptr, nullptr, &status));
    EXPECT_EQ(result, dir_ / "far/chirp_rev_tmp.wav");

    // A bare speaker name is a ".wav" of the amp simulation's preset folder.
    const std::string cab = Sox(fs::relative(ampPresets + "Cab.wav", dir_.path()).string(), 44100);
    ASSERT_TRUE(ResolveAmpSimFile("Cab", &result, nullptr, nullptr, &status));
    EXPECT_EQ(result, cab);
    EXPECT_FALSE(ResolveAmpSimFile((dir_ / "far/Gone.wav").c_str(), &result, nullptr, nullptr, &status));
    EXPECT_FALSE(ResolveVocoderCarrierFile("", &result, nullptr, nullptr, &status));
}

// A project moved with its preset sub-folder: the effects' files are found beside it, offered
// once per path (the second effect takes the answer), stored and opened as projects; a speaker
// file found only as the standard file is offered with the warning.
TEST_F(EffectDataFileLoadTest, AMovedFileIsFoundOfferedStoredAndOpenedAfterALoad)
{
    const std::string moved = dir_ / "new/";
    const std::string beside = Sox("new/fx-preset/RoomSim/Hall.wav", 44100);
    const std::string speaker = Sox(fs::relative(EffectPresetFolder("AmpSim") + "Standard-Speaker.wav",
                                                 dir_.path()).string(), 44100);
    const std::string oldHall = dir_ / "old/fx-preset/RoomSim/Hall.wav";
    Name(0, oldHall);
    Name(1, oldHall);
    Name(2, dir_ / "old/Cab.wav");

    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    project.pi_SampleRate = 44100;
    InitList(&project.pi_Tracks, &project.pi_Mode);
    std::snprintf(project.pi_Folder, sizeof project.pi_Folder, "%s", moved.c_str());
    std::snprintf(project.pi_Name, sizeof project.pi_Name, "Song.ZEZ");
    std::snprintf(project.pi_SavedPath, sizeof project.pi_SavedPath, "%s", (dir_ / "old/Song.ZEZ").c_str());
    IAudioEffect* master[] = {chain_};
    project.pi_MasterEffects = master;
    project.pi_MasterEffectCount = 1;

    PromptAnswer apply;
    apply.result = 1;
    script_.Expect(PromptKind::ThreeButton, "The alternative path have been found:\n\"" + beside, apply);
    script_.Expect(PromptKind::ThreeButton, "ATTENTION! DEFAULT FILE", apply);
    EXPECT_TRUE(CheckEffectDataPaths(&project));
    EXPECT_EQ(script_.Remaining(), 0u);
    EXPECT_EQ(PathOf(0), beside);
    EXPECT_EQ(PathOf(1), beside);
    EXPECT_EQ(PathOf(2), speaker);
    EXPECT_TRUE(chain_->GetEffectAt(0)->IsActive());
    ProjektInfo* opened = OpenProjectOf(beside);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->pi_Length, 4410);
    EXPECT_NE(OpenProjectOf(speaker), nullptr);
    std::string answer;
    ASSERT_TRUE(FindRelocation(oldHall.c_str(), &answer));
    EXPECT_EQ(answer, beside);
}
