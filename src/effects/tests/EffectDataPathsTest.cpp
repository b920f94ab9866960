// Effects' audio files when a project is archived (collected once each, copied under names
// that never overwrite, the effects pointed at the copies only once they exist) and the
// report of the paths relocated during a load.
#include "EffectTestKit.h"
#include "effects/EffectDataPaths.h"
#include "model/base/Prompts.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace fxtest;
namespace fs = std::filesystem;

namespace
{
struct DataPathsTest : ::testing::Test
{
    fs::path dir = fs::temp_directory_path() / ("halmora-fx-paths-" + std::to_string(getpid()));
    IAudioEffect* chain = nullptr;

    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        EffectRecipe recipe = PlainRecipe(1);
        recipe.buffers = {{17, "File", 8, 260, 1, 0, {}}};
        for (int32_t type : {240, 241, 242})
            RegisterTestEffect(type, recipe);
        const int32_t types[] = {240, 240, 240, 242, 241, 240};
        chain = CreateEffectChainFromTypes(types, 6, nullptr, nullptr);
    }
    void TearDown() override
    {
        chain->Release();
        for (int32_t type : {240, 241, 242})
            UnregisterTestEffect(type);
        fs::remove_all(dir);
    }
    std::string File(const char* relative, const char* content)
    {
        std::ofstream(dir / relative, std::ios::binary) << content;
        return (dir / relative).string();
    }
    void Name(int32_t member, const std::string& path)
    {
        ASSERT_GT(chain->GetEffectAt(member)->SetDataBufferString(path.c_str(), kEffectPathBuffer, false), 0);
    }
    std::string PathOf(int32_t member)
    {
        char text[260] = "";
        chain->GetEffectAt(member)->GetDataBufferString(text, kEffectPathBuffer, sizeof text);
        return text;
    }
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};
} // namespace

TEST_F(DataPathsTest, ArchivedFilesAreCollectedOnceAndCopiedWithoutOverwriting)
{
    const std::string hallA = File("a/Hall.WAV", "first hall");
    const std::string hallB = File("b/Hall.WAV", "second hall");
    Name(0, hallA);
    Name(1, hallB);
    Name(2, hallA);                       // shares the first file
    Name(3, File("a/Voice.wav", "carrier")); // the vocoder
    Name(4, File("a/Cab.wav", "speaker"));   // the amp simulation is not archived
    Name(5, (dir / "a/Missing.wav").string());

    EffectFileList list;
    EXPECT_EQ(CollectEffectDataFiles(chain, &list), 1);
    ASSERT_EQ(list.paths.size(), 3u);
    EXPECT_EQ(list.totalBytes, 10 + 11 + 7);

    EffectCopyTarget target{(dir / "archive").string(), {}, {}};
    ASSERT_TRUE(CopyEffectDataFiles(chain, &target));
    const fs::path room = dir / "archive" / "RoomSim";
    EXPECT_EQ(PathOf(0), (room / "Hall_00.wav").string());
    EXPECT_EQ(PathOf(1), (room / "Hall_01.wav").string());
    EXPECT_EQ(PathOf(2), PathOf(0));
    EXPECT_EQ(Read(PathOf(1)), "second hall");
    EXPECT_EQ(PathOf(3), (dir / "archive" / "Vocoder" / "Voice_00.wav").string());
    EXPECT_EQ(PathOf(4), (dir / "a/Cab.wav").string());
    EXPECT_EQ(PathOf(5), (dir / "a/Missing.wav").string());

    // A second archive into the same folder keeps the first copies.
    EffectCopyTarget again{(dir / "archive").string(), {}, {}};
    Name(0, hallA);
    ASSERT_TRUE(CopyEffectDataFiles(chain, &again));
    EXPECT_EQ(PathOf(0), (room / "Hall_02.wav").string());
    EXPECT_EQ(Read((room / "Hall_00.wav").string()), "first hall");

    // A copy that cannot be made leaves the effect on its file.
    File("blocked", "a file where the folder should be");
    EffectCopyTarget blocked{(dir / "blocked").string(), {}, {}};
    Name(0, hallA);
    EXPECT_FALSE(CopyEffectDataFiles(chain, &blocked));
    EXPECT_EQ(PathOf(0), hallA);
    EXPECT_FALSE(CopyEffectDataFiles(chain, nullptr));
}

TEST_F(DataPathsTest, RelocationsOfALoadAreAnsweredAgainAndLogged)
{
    ClearRelocationLists();
    RecordRelocation("/old/Hall.wav", "/new/Hall.wav", true, false);
    RecordRelocation("/old/Voice.wav", "", false, false);
    std::string answer;
    ASSERT_TRUE(FindRelocation("/OLD/hall.wav", &answer));
    EXPECT_EQ(answer, "/new/Hall.wav");
    ASSERT_TRUE(FindRelocation("/old/Voice.wav", &answer));
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(FindRelocation("/old/Other.wav", &answer));

    ProjektInfo project{};
    std::snprintf(project.pi_Folder, sizeof project.pi_Folder, "%s/", dir.c_str());
    std::snprintf(project.pi_Name, sizeof project.pi_Name, "Song.ZEZ");
    LogRelocations(&project);
    const std::string log = Read((dir / "Song.log").string());
    EXPECT_NE(log.find("Loading information...\r\n"
                       "OldPath01: /old/Hall.wav\r\nNewPath01: /new/Hall.wav\r\n"
                       "OldPath02: /old/Voice.wav\r\nNewPath02: <no changes>\r\n"),
              std::string::npos)
        << log;

    ClearRelocationLists();
    EXPECT_FALSE(FindRelocation("/old/Hall.wav", &answer));
}

// A loaded chain whose effects name files that are gone: the user is asked once per path (the
// second effect with that path takes the answer), a chosen file is stored, a room simulation
// left without its file is switched off, and a switched-off effect is not asked about.
TEST_F(DataPathsTest, MissingFilesAreAskedForOncePerPathAfterALoad)
{
    using namespace halmora::model;
    ScriptedPromptBackend script([](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
    PromptBackend* previous = InstallPromptBackend(&script);
    SetPromptMainThread();
    ClearRelocationLists();
    const std::string found = File("a/found.wav", "RIFF");
    const std::string gone = (dir / "gone.wav").string();
    const std::string lost = (dir / "lost.wav").string();
    Name(0, gone);
    Name(1, gone);
    Name(2, lost);
    Name(3, (dir / "carrier.wav").string());
    Name(4, found); // exists: nothing asked
    Name(5, lost);
    chain->GetEffectAt(3)->SetActive(false); // off: not examined

    PromptAnswer enter;
    enter.result = 1;
    script.Expect(PromptKind::TwoButton, "The following path is invalid", enter);
    PromptAnswer chosen;
    chosen.result = 1;
    chosen.path = found;
    script.Expect(PromptKind::FileDialog, "", chosen);
    PromptAnswer keep;
    keep.result = 0;
    script.Expect(PromptKind::TwoButton, "lost.wav", keep);

    EffectRelocationContext context;
    context.ownerLabel = "TRACK 1 \"Vocals\"";
    EXPECT_EQ(CheckChainDataPaths(context, chain), 2);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(PathOf(0), found);
    EXPECT_EQ(PathOf(1), found);
    EXPECT_TRUE(chain->GetEffectAt(0)->IsActive());
    EXPECT_EQ(PathOf(2), lost);
    EXPECT_FALSE(chain->GetEffectAt(2)->IsActive());
    EXPECT_FALSE(chain->GetEffectAt(5)->IsActive());
    std::string answer;
    ASSERT_TRUE(FindRelocation(gone.c_str(), &answer));
    EXPECT_EQ(answer, found);
    ASSERT_TRUE(FindRelocation(lost.c_str(), &answer));
    EXPECT_EQ(answer, "");
    ClearRelocationLists();
    InstallPromptBackend(previous == InteractivePromptBackend() ? nullptr : previous);
}
