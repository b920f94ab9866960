// Splitting a stereo wave project into two mono projects, writing a view back into its wave
// project and its file, silence in a wave view, and the placement helpers of the insertion.
#include "WaveViewFixture.h"
#include "formats/RiffMetadata.h"

#include "model/projects/WaveViewLinks.h"
#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/seams/ProjectioServices.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace halmora::model::test
{
namespace
{
class WaveViewEditsTest : public WaveViewFixture
{
protected:
    PromptAnswer Answer(int32_t result)
    {
        PromptAnswer a;
        a.result = result;
        return a;
    }
    PlayListEntry* InsertWhole(ProjektInfo* zez, ProjektInfo* wave, int64_t position, int32_t track)
    {
        wave->pi_RangeInfo.ri_Left = 0;
        wave->pi_RangeInfo.ri_Right = wave->pi_Length;
        SetInsertSourceProjekt(wave);
        return InsertObjectFromWaveProjekt(zez, position, track, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0);
    }
};
} // namespace

TEST_F(WaveViewEditsTest, SplitStereoMovesTheSecondChannelAndItsObjects)
{
    ProjektInfo* wave = MakeWave("pair", 2, 1500);
    ProjektInfo* zez = MakeZez(2);
    ASSERT_NE(InsertWhole(zez, wave, 0, 0), nullptr);
    for (int32_t t = 0; t < 2; ++t)
        Objects(zez, t).at(0)->ple_Flags |= PLE_F_SELECTED;
    auto* right = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head->ln_Succ);

    ASSERT_EQ(SplitObjectsStereoProjects(zez), 1);
    EXPECT_EQ(wave->pi_Mode, 1);
    ProjektInfo* created = right->si_Projekt;
    ASSERT_NE(created, wave);
    EXPECT_STREQ(created->pi_Name, "pair1.HDP");
    EXPECT_EQ(created->pi_Mode, 1);
    EXPECT_EQ(created->pi_Length, 1500);
    EXPECT_EQ(created->pi_Changes, 0) << "the new channel's data is committed to its file";
    EXPECT_EQ(ReadValues(right), PatternValues(1500, 1));
    EXPECT_EQ(Objects(zez, 0).at(0)->ple_SourceProjekt, wave);
    EXPECT_EQ(Objects(zez, 1).at(0)->ple_SourceProjekt, created) << "the object follows its channel";
    EXPECT_EQ(Objects(zez, 1).at(0)->ple_Flags & PLE_F_SELECTED, 0u);
}

TEST_F(WaveViewEditsTest, SplitStereoStopsOnANameClashOrAWrongCount)
{
    ProjektInfo* wave = MakeWave("pair", 2, 100);
    WriteWholeFile(dir_ / "pair1.wav", "the user's");
    script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", Answer(0));
    EXPECT_EQ(SplitStereoWaveProjekt(wave, 0), nullptr);
    EXPECT_EQ(wave->pi_Mode, 2);
    EXPECT_EQ(ReadWholeFile(dir_ / "pair1.wav"), "the user's");

    ProjektInfo* mono = MakeWave("one", 1, 100);
    ExpectMessage("Wrong track count!");
    EXPECT_EQ(SplitStereoWaveProjekt(mono, 0), nullptr);

    ProjektInfo* zez = MakeZez(1);
    ASSERT_NE(InsertWhole(zez, wave, 0, 0), nullptr);
    ExpectMessage("Project is used in a ZEZ");
    EXPECT_EQ(SplitStereoWaveProjektCommand(wave), 0);
}

TEST_F(WaveViewEditsTest, SplitStereoReportsANewProjectThatCannotBeMade)
{
    ProjektInfo* wave = MakeWave("pair", 2, 100);
    seams::DocumentServices refusing = seams::Document();
    refusing.runNewProjectCommand = [](NewProjekt*) -> ProjektInfo* { return nullptr; };
    const seams::ScopedInstall<seams::DocumentServices> installed(refusing);
    ExpectMessage("Could not open new project");
    EXPECT_EQ(SplitStereoWaveProjekt(wave, 0), nullptr);
    EXPECT_EQ(wave->pi_Mode, 2) << "the wave keeps both channels";
    EXPECT_STREQ(wave->pi_Name, "pair.HDP");
}

TEST_F(WaveViewEditsTest, SplitStereoAsksBeforeTheRemainingChannelTakesAUsersFileName)
{
    // The channel that stays is renamed to the one-channel name "pair.wav"; that rename replaces
    // without asking, so the split must ask first.
    ProjektInfo* wave = MakeWave("pair", 2, 100);
    WriteWholeFile(dir_ / "pair.wav", "the user's");
    script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", Answer(0));
    EXPECT_EQ(SplitStereoWaveProjekt(wave, 0), nullptr);
    EXPECT_EQ(wave->pi_Mode, 2);
    EXPECT_STREQ(wave->pi_Name, "pair.HDP");
    EXPECT_EQ(ReadWholeFile(dir_ / "pair.wav"), "the user's");

    // "New File Name": the remaining project takes the chosen name, with the ".HDP" extension.
    script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", Answer(1));
    PromptAnswer chosen = Answer(1);
    chosen.path = dir_ / "duo.wav";
    script_.Expect(PromptKind::FileDialog, "", chosen);
    ProjektInfo* created = SplitStereoWaveProjekt(wave, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(wave->pi_Name, "duo.HDP");
    EXPECT_EQ(wave->pi_Mode, 1);
    EXPECT_EQ(created->pi_Mode, 1);
    EXPECT_EQ(ReadWholeFile(dir_ / "pair.wav"), "the user's");
}

TEST_F(WaveViewEditsTest, BothSplitsAskBeforeReplacingAFileAndCancelKeepsEverything)
{
    // The one-channel names of the new project ("pair1.wav") and of the project that stays
    // ("pair.wav"), through the split of a virtual project's objects and the wave command.
    for (const char* clash : {"pair1.wav", "pair.wav"})
        for (const bool command : {false, true})
        {
            SCOPED_TRACE(std::string(clash) + (command ? " command" : " split"));
            ProjektInfo* wave = MakeWave("pair", 2, 50);
            WriteWholeFile(dir_ / clash, "the user's");
            script_.Expect(PromptKind::TwoButton, "Error while renaming Wave File", Answer(0));
            if (command)
                EXPECT_EQ(SplitStereoWaveProjektCommand(wave), 0);
            else
                EXPECT_EQ(SplitStereoWaveProjekt(wave, 0), nullptr);
            EXPECT_EQ(wave->pi_Mode, 2);
            EXPECT_EQ(ReadWholeFile(dir_ / clash), "the user's");
            std::filesystem::remove(dir_ / clash);
            Close(wave);
        }
}

TEST_F(WaveViewEditsTest, SyncWritesMetadataBehindTheAudioAndKeepsItReadable)
{
    ProjektInfo* wave = MakeWave("tagged", 1, 800);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    zez->pi_RangeInfo.ri_Left = 5;
    zez->pi_RangeInfo.ri_Right = 50;
    // The view's texts pass to the wave project and are written behind its audio.
    NewStringFromText(&zez->pi_InfoTexts[4], "abc"); // ISFT

    SyncWaveViewProjekt(zez);
    EXPECT_EQ(wave->pi_RangeInfo.ri_Right, 50);
    EXPECT_STREQ(wave->pi_InfoTexts[4], "abc");
    for (ProjektInfo* p : {zez, wave})
        for (char*& text : p->pi_InfoTexts)
            AssignStringIfChanged(&text, ""); // the fixture's projects do not free their texts
    const std::string path = dir_ / "tagged_1.wav";
    EXPECT_GE(FileSizeOf(path), 44 + 1600 + 24); // the audio, then at least the list "INFO" with "ISFT"
    if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffprobe"))
        GTEST_SKIP() << "sox or ffprobe missing";
    auto raw = halmora::testing::RunTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    ASSERT_TRUE(raw);
    const auto values = PatternValues(800, 0);
    EXPECT_TRUE(*raw == std::string(reinterpret_cast<const char*>(values.data()), 1600));
    auto tags = halmora::testing::RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                           "default=noprint_wrappers=1", path});
    ASSERT_TRUE(tags);
    EXPECT_NE(tags->find("=abc"), std::string::npos) << *tags;
}

TEST_F(WaveViewEditsTest, CommitDeletesOnlyTheViewsOwnEditCopies)
{
    ProjektInfo* wave = MakeWave("main", 1, 100);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ProjektInfo* copy = MakeWave("main_FX", 1, 100);
    copy->pi_PathFlags |= PI_P_TEMP_SOURCE;
    ProjektInfo* users = MakeWave("drums", 1, 100);
    ASSERT_NE(InsertWhole(zez, copy, 200, 0), nullptr);
    ASSERT_NE(InsertWhole(zez, users, 400, 0), nullptr);
    WriteAllPagesForProjekt(copy);

    CommitWaveViewProjekt(zez);
    EXPECT_TRUE(Objects(zez, 0).empty());
    EXPECT_EQ(closed_, (std::vector<std::string>{"main_FX.HDP"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "main_FX_1.wav")) << "an edit copy's files go";
    EXPECT_TRUE(std::filesystem::exists(dir_ / "drums_1.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "main_1.wav"));
}

TEST_F(WaveViewEditsTest, SilenceLengthensTheWaveAndPlaysFromTheNewPart)
{
    ProjektInfo* wave = MakeWave("gap", 1, 1000);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    ASSERT_EQ(InsertSilenceInWaveView(zez, 500, 200, 0, 1), 1);
    EXPECT_EQ(wave->pi_Length, 1200);
    const auto values = ReadValues(static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head));
    ASSERT_EQ(values.size(), 1200u);
    EXPECT_EQ(std::vector<int16_t>(values.begin(), values.begin() + 1000), PatternValues(1000, 0));
    EXPECT_EQ(std::vector<int16_t>(values.begin() + 1000, values.end()), std::vector<int16_t>(200, 0));
    const auto objects = Objects(zez, 0);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1]->ple_StartZeit, 500);
    EXPECT_EQ(objects[1]->ple_SourceStart, 1000);
    EXPECT_EQ(objects[1]->ple_SourceEnd, 1200);
}

TEST_F(WaveViewEditsTest, FreeTrackSearchAndSaveQuestion)
{
    ProjektInfo* wave = MakeWave("free", 1, 1000);
    ProjektInfo* zez = MakeZez(3);
    ASSERT_NE(InsertWhole(zez, wave, 0, 0), nullptr);
    wave->pi_RangeInfo.ri_Right = 100;
    SetInsertSourceProjekt(wave);
    SampleInfo* track = nullptr;
    ASSERT_NE(InsertObjectOnFreeTrack(zez, 500, 0, 0, 0, 0, nullptr, 0, &track), nullptr);
    EXPECT_EQ(Objects(zez, 1).size(), 1u) << "track 0 is taken at 500";
    EXPECT_EQ(track, static_cast<SampleInfo*>(zez->pi_Tracks.lh_Head->ln_Succ));

    script_.Expect(PromptKind::ThreeButton, "must saved", Answer(2));
    EXPECT_EQ(AskSaveProject(zez, 1), 0);
    halmora::seams::ProjectioServices files = halmora::seams::Projectio();
    files.saveProjekt = [](ProjektInfo*, int32_t) { return 1; };
    files.saveProjektAs = [](ProjektInfo*) { return 0; };
    halmora::seams::Install(files);
    script_.Expect(PromptKind::ThreeButton, "was changed and not saved", Answer(1));
    EXPECT_EQ(AskSaveProject(zez, 0), 1);
    script_.Expect(PromptKind::ThreeButton, "was changed", Answer(5));
    EXPECT_EQ(AskSaveProject(zez, 0), 0) << "a failed save-as";
}
} // namespace halmora::model::test
