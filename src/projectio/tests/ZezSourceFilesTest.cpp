// The wave files a project file names: opened as wave projects through the data model (in place,
// or read into memory as floats when the sample store cannot page their values), found again
// when open, reported when missing; and the fixture project over such files, saved and loaded
// with every stored field.
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"

#include "model/ExecListOps.h"
#include "model/ModelHooks.h"
#include "model/PagedMemory.h"
#include "model/ProjectStore.h"
#include "model/PlayListEntry.h"
#include "model/ProjektClose.h"
#include "model/ProjektNames.h"
#include "model/SampleInfo.h"
#include "model/VPointer.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace zeztest;

namespace
{
std::vector<std::string> g_sourceMessages;
void SourcesBox(const char* text) { g_sourceMessages.emplace_back(text); }
void SourcesLog(const char*, int32_t) {}

class ZezSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffmpeg"))
            GTEST_SKIP() << "sox or ffmpeg missing";
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = SourcesBox;
        hooks.writeLog = SourcesLog;
        old_ = halmora::model::InstallHooks(hooks);
        g_sourceMessages.clear();
        g_ProjectStore->sb_PageLimit = 8; // as start-up sets it
    }
    void TearDown() override
    {
        DeleteAllProjects();
        FreePagePool();
        g_ProjectStore->sb_PageLimit = 0;
        halmora::model::InstallHooks(old_);
    }
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

SampleInfo* FirstTrack(ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); }

// The first values of a source as sox decodes them, in full scale 1.0.
std::vector<float> SoxValues(const std::string& path, size_t count)
{
    auto raw = halmora::testing::RunTool({"sox", path, "-t", "f32", "-"});
    std::vector<float> values(count, 0.0f);
    if (raw && raw->size() >= count * 4)
        std::memcpy(values.data(), raw->data(), count * 4);
    return values;
}

TEST_F(ZezSources, WaveFilesOpenInPlaceOrAsFloatsAndAreFoundAgain)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 48000, &sources));
    for (const FixtureSource& s : sources)
    {
        SCOPED_TRACE(s.path);
        std::string why;
        ProjektInfo* wave = OpenWaveFileAsProjekt(s.path.c_str(), &why);
        ASSERT_NE(wave, nullptr) << why;
        EXPECT_EQ(wave->pi_Kind, PI_KIND_WAVE);
        EXPECT_EQ(wave->pi_SampleRate, 48000);
        EXPECT_EQ(wave->pi_Mode, 1);
        SampleInfo* track = FirstTrack(wave);
        EXPECT_EQ(track->si_Channels, s.channels);
        EXPECT_EQ(track->si_Length, 48000 * s.channels);
        // 16-bit files are paged in place; 24-bit values live in memory as floats.
        EXPECT_EQ(track->si_Bits, s.bits == 16 ? 16 : 32);
        EXPECT_EQ((track->si_Flags & SI_MEM_RAM) != 0, s.bits == 24);
        EXPECT_STREQ(GetProjektFileName(wave, 0, 0), s.path.c_str()) << "a project file names the original";
        EXPECT_EQ(OpenWaveFileAsProjekt(s.path.c_str(), nullptr), wave) << "an open project is found again";
        // The values as sox reads them.
        const std::vector<float> expected = SoxValues(s.path, 64);
        VPointer* vp = CreateSamplePointer(track, 0, VP_READ, __FILE__, __LINE__, 1);
        ASSERT_NE(vp, nullptr);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(ReadSampleAsFloat(vp) / 32768.0f, expected[i], 1.0f / 32768.0f) << i;
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    std::string why;
    EXPECT_EQ(OpenWaveFileAsProjekt((dir_ / "none.wav").c_str(), &why), nullptr);
    EXPECT_EQ(why, "no such file");
    WriteFile(dir_ / "text.wav", Bytes(100, 'x'));
    EXPECT_EQ(OpenWaveFileAsProjekt((dir_ / "text.wav").c_str(), &why), nullptr);
    EXPECT_EQ(why, "no wave file of integer or float values");
}

// Saved, deleted and loaded, the fixture project plays from its files again; saved and loaded
// once more, every stored field of every track and object is the same. projectio keeps the
// channel fields here (no routing code).
TEST_F(ZezSources, FixtureProjectLoadsWithItsSourcesAndEveryStoredField)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 44100, &sources));
    ProjektInfo* built = BuildFixtureProject(dir_ / "", 44100, sources);
    ASSERT_NE(built, nullptr);
    const std::string first = dir_ / "First.ZEZ";
    ASSERT_EQ(SaveZezFile(built, first.c_str(), 0), 1);
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(first.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ExpectSameZezProject(built, loaded);
    DeleteAllProjects();

    // From the files alone: every object plays from its source file's track again.
    loaded = LoadZez(first.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_TRUE(g_sourceMessages.empty());
    int tracked = 0;
    for (ListNode* t = GetHead(&loaded->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o), ++tracked)
        {
            const auto* object = static_cast<PlayListEntry*>(o);
            ASSERT_NE(object->ple_SI, nullptr) << object->ple_Name;
            EXPECT_EQ(object->ple_SI->si_Projekt, object->ple_SourceProjekt);
            EXPECT_EQ(object->ple_SI->si_Users, 1);
            EXPECT_EQ(std::string(GetProjektFileName(object->ple_SourceProjekt, 0, 0)),
                      sources[static_cast<size_t>(tracked)].path);
        }
    EXPECT_EQ(tracked, kFixtureAudioTracks);
    auto* take = static_cast<PlayListEntry*>(GetHead(&FirstTrack(loaded)->si_Objects));
    EXPECT_EQ(take->ple_Volume, 30000);
    EXPECT_EQ(take->ple_Pan, 1234.0f);
    EXPECT_EQ(take->ple_Flags3, 0x200001u);
    const ZezChannelFields* firstTrack = FindZezChannelFields(loaded, FirstTrack(loaded));
    ASSERT_NE(firstTrack, nullptr);
    ASSERT_NE(firstTrack->routes.get(), nullptr);
    EXPECT_EQ(firstTrack->routes.get()->Entries()[0].tr_Target, kFixtureBusTrack);
    EXPECT_EQ(firstTrack->routes.get()->Entries()[0].tr_Gain, 0.5f);

    const std::string second = dir_ / "Second.ZEZ";
    ASSERT_EQ(SaveZezFile(loaded, second.c_str(), 0), 1);
    ProjektInfo* again = LoadZez(second.c_str(), 0, &result);
    ASSERT_NE(again, nullptr) << result.failure;
    ExpectSameZezProject(loaded, again);
}

// A file of the table that is gone is named to the user; its objects stay without a source and
// the rest of the project loads.
TEST_F(ZezSources, MissingFileIsReportedAndTheLoadGoesOn)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 44100, &sources));
    ProjektInfo* built = BuildFixtureProject(dir_ / "", 44100, sources);
    ASSERT_NE(built, nullptr);
    const std::string path = dir_ / "Gone.ZEZ";
    ASSERT_EQ(SaveZezFile(built, path.c_str(), 0), 1);
    DeleteAllProjects();
    std::filesystem::remove(sources[2].path);

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_EQ(g_sourceMessages.size(), 1u);
    EXPECT_NE(g_sourceMessages[0].find(sources[2].path), std::string::npos) << g_sourceMessages[0];
    EXPECT_NE(g_sourceMessages[0].find("no such file"), std::string::npos) << g_sourceMessages[0];
    int index = 0;
    for (ListNode* t = GetHead(&loaded->pi_Tracks); t && index < kFixtureAudioTracks; t = GetSucc(t), ++index)
    {
        const auto* object = static_cast<PlayListEntry*>(GetHead(&static_cast<SampleInfo*>(t)->si_Objects));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->ple_SI == nullptr, index == 2) << index;
    }
    // Saved again, the missing file keeps its place in the file table for the next load.
    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1);
    DeleteAllProjects();
    g_sourceMessages.clear();
    loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(g_sourceMessages.size(), 1u);
    EXPECT_EQ(ZezFileTable(loaded).size(), static_cast<size_t>(kFixtureAudioTracks));
}
} // namespace
