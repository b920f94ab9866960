// The batch step over whole files: a file without its protocol or bext loudness values is
// measured once, the protocol written beside it (accepted by xmllint) and the bext fields
// written into the file in place (read back by mediainfo, the other bext texts kept); a second
// run finds nothing to do.
#include "LoudnessSignals.h"
#include "LoudnessWaveFile.h"
#include "ModelProjectFixture.h"
#include "metering/LoudnessFileMeasure.h"
#include "metering/LoudnessProtocol.h"
#include "metering/OfflineLoudnessMeter.h"

#include "formats/FormatsInstall.h"
#include "model/store/seams/ProjectioServices.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "model/records/ProjectStore.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/testing/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <unistd.h>

namespace halmora
{
namespace
{
std::string MediaInfo(const std::string& path)
{
    auto out = halmora::testing::RunTool({"mediainfo", "--Full", path});
    return out ? *out : std::string();
}

std::string Field(const std::string& text, const char* field)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(field) + R"(\s*:\s*(\S+))")))
        return "(missing)";
    return m[1].str();
}

int32_t g_flags11 = 0;
int32_t FakeSetting(const char* key, int32_t fallback)
{
    return std::strcmp(key, "Flags11") == 0 ? g_flags11 : fallback;
}

class LoudnessFileMeasureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_ProjectStore)
        {
            static auto* store = new ProjectStore{};
            static StorePools pools;
            modelproject::StartModelStore(*store, pools);
        }
        formats::InstallFormatsIntoStore();
        // Closing a project saves through the project-file owner, as in the program.
        projectio_ = halmora::seams::Install(ProvidedProjectioServices());
        previous_ = model::Seams().getSetting;
        model::Seams().getSetting = FakeSetting;
        options_ = GetLoudnessProtocolOptions();
        dir_ = std::filesystem::temp_directory_path() / ("halmora-batch-loudness-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        model::Seams().getSetting = previous_;
        halmora::seams::Install(projectio_);
        SetLoudnessProtocolOptions(options_);
        g_flags11 = 0;
        std::filesystem::remove_all(dir_);
    }

    decltype(model::SampleStoreSeams::getSetting) previous_ = nullptr;
    halmora::seams::ProjectioServices projectio_{};
    int32_t options_ = 0;
    std::filesystem::path dir_;
};

TEST(LoudnessFileMeasure, WaveFamilyByExtension)
{
    for (const char* yes : {"a.wav", "/x/B.WAV", "c.bwf", "d.RF64"})
        EXPECT_TRUE(IsWaveFamilyFile(yes)) << yes;
    for (const char* no : {"a.flac", "wav", "/x.wav/name", "a.wave", ""})
        EXPECT_FALSE(IsWaveFamilyFile(no)) << no;
}

TEST_F(LoudnessFileMeasureTest, MeasuresOnceAndWritesProtocolAndBext)
{
    if (!halmora::testing::ToolExists("mediainfo") || !halmora::testing::ToolExists("xmllint"))
        GTEST_SKIP() << "mediainfo or xmllint missing";
    const int32_t rate = 48000;
    const std::vector<float> frames = loudnesstest::SineSequence(rate, {{6.0, -23.0}}, {0.0, 0.0});
    BroadcastRecord bext{};
    bext.Version = 1;
    std::strcpy(bext.Description, "kept description");
    const std::string path = (dir_ / "tone.wav").string();
    ASSERT_TRUE(loudnesstest::WriteFloatWave(path, frames, rate, 2, &bext));

    // Nothing asked for: nothing done.
    EXPECT_TRUE(BatchMeasureFileLoudness(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".xml"));

    SetLoudnessProtocolOptions(kLoudnessProtocolOnly);
    g_flags11 = 0x4;
    EXPECT_FALSE(BatchMeasureFileLoudness(path)) << "measured";
    ASSERT_TRUE(std::filesystem::exists(path + ".xml"));
    EXPECT_TRUE(halmora::testing::RunTool({"xmllint", "--noout", path + ".xml"}).has_value());

    // mediainfo reads the values a measurement of the frames themselves gives.
    const std::string info = MediaInfo(path);
    const LoudnessResults direct = loudnesstest::MeasureFrames(frames, rate, 2);
    BroadcastRecord expected{};
    StoreBextLoudness(&expected, direct);
    const auto hundredths = [](SHORT v) {
        char s[32];
        std::snprintf(s, sizeof s, "%.2f", v / 100.0);
        return std::string(s);
    };
    EXPECT_EQ(Field(info, "LoudnessValue"), "-23.00");
    EXPECT_EQ(Field(info, "LoudnessValue"), hundredths(expected.LoudnessValue));
    EXPECT_EQ(Field(info, "LoudnessRange"), hundredths(expected.LoudnessRange));
    EXPECT_EQ(Field(info, "MaxTruePeakLevel"), hundredths(expected.MaxTruePeakLevel));
    EXPECT_EQ(Field(info, "MaxMomentaryLoudness"), hundredths(expected.MaxMomentaryLoudness));
    EXPECT_EQ(Field(info, "MaxShortTermLoudness"), hundredths(expected.MaxShortTermLoudness));
    EXPECT_NE(info.find("kept description"), std::string::npos) << "the other bext fields stay";

    // Both are there now.
    EXPECT_TRUE(BatchMeasureFileLoudness(path));
}

// A 5.1 file (which the wave loader does not open as a project) is read through the format
// layer with the weights of its layout: its loud LFE does not count.
TEST_F(LoudnessFileMeasureTest, SurroundFilesCountWithoutTheirLfe)
{
    if (!halmora::testing::ToolExists("mediainfo"))
        GTEST_SKIP() << "mediainfo missing";
    const int32_t rate = 48000;
    // L and R at −23 dBFS, the LFE at full scale, the others silent.
    const std::vector<float> frames =
        loudnesstest::SineSequence(rate, {{4.0, -23.0}}, {0.0, 0.0, -200.0, 23.0, -200.0, -200.0});
    BroadcastRecord bext{};
    bext.Version = 2;
    const std::string path = (dir_ / "surround.wav").string();
    ASSERT_TRUE(loudnesstest::WriteFloatWave(path, frames, rate, 6, &bext));
    OfflineLoudnessMeter meter;
    ASSERT_TRUE(MeasureFileLoudness(path, &meter));
    EXPECT_NEAR(PowerToLufs(meter.Results().integrated), -23.0, 0.1);
    EXPECT_EQ(meter.ChannelCount(), 6);

    g_flags11 = 0x4;
    EXPECT_FALSE(BatchMeasureFileLoudness(path));
    EXPECT_EQ(Field(MediaInfo(path), "LoudnessValue"), "-23.00");
    EXPECT_TRUE(BatchMeasureFileLoudness(path)) << "the values are there now";
}

// Every file of the folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FolderState(const std::filesystem::path& dir)
{
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> state;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        state[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    return state;
}

// A measurement opens the file as a hidden project and closes it again: the folder is as it
// was, to the modification times (set well into the past, so a rewrite within the same second
// shows).
TEST_F(LoudnessFileMeasureTest, MeasuringWritesNothing)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    const std::string path = (dir_ / "song.wav").string();
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", path, "synth", "2",
                                            "sine", "997", "vol", "0.1"})
                    .has_value());
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(24));
    const auto before = FolderState(dir_);
    OfflineLoudnessMeter meter;
    ASSERT_TRUE(MeasureFileLoudness(path, &meter));
    EXPECT_LT(PowerToLufs(meter.Results().integrated), -10.0);
    // Opening a wave file builds its overview cache beside it, as every opening does; nothing
    // else may appear or change.
    auto after = FolderState(dir_);
    char overview[MAX_PATH];
    std::snprintf(overview, sizeof overview, "%s", path.c_str());
    SetOverviewFileExtensionFamily(overview, 0, false);
    after.erase(std::filesystem::path(overview).filename().string());
    EXPECT_EQ(after, before);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, 0) << "the hidden project is closed";
}

TEST_F(LoudnessFileMeasureTest, AFileThatCannotBeMeasuredGetsNothing)
{
    SetLoudnessProtocolOptions(kLoudnessProtocolWithProgressions);
    const std::string missing = (dir_ / "missing.wav").string();
    EXPECT_FALSE(BatchMeasureFileLoudness(missing));
    EXPECT_FALSE(std::filesystem::exists(missing + ".xml"));
    const std::string text = (dir_ / "not-audio.wav").string();
    {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(text.c_str(), "wb"), std::fclose);
        std::fputs("no riff here", f.get());
    }
    EXPECT_FALSE(BatchMeasureFileLoudness(text));
    EXPECT_FALSE(std::filesystem::exists(text + ".xml"));
    OfflineLoudnessMeter meter;
    EXPECT_FALSE(MeasureFileLoudness(text, &meter));
    EXPECT_FALSE(MeasureFileLoudness(missing, nullptr));
}
} // namespace
} // namespace halmora
