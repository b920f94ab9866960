#include "bounce/BounceRuns.h"

#include "devices/DeviceOptions.h"
#include "model/base/Prompts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace halmora::bounce
{
namespace
{
void ClearOptionWords()
{
    for (int32_t w = 1; w <= 12; ++w)
        SetOptionWord(w, 0);
}

// What the dialog starts with is what the last run published, for every remembered choice.
TEST(BounceRuns, OptionWordsBothWays)
{
    struct Choice
    {
        int32_t range, generate, close, realtime, stereo, calc, only, multi, surroundTracks, ac3, routing, bits;
    };
    const Choice choices[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16},  {2, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 24},
        {1, 2, 0, 1, 2, 0, 0, 1, 2, 0, 0, 32},  {2, 3, 1, 1, 3, 1, 1, 0, 3, 0, 1, 8},
        {1, 0, 0, 0, 4, 0, 0, 0, 1, 1, 0, 16},  {2, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 16},
    };
    for (const Choice& c : choices)
    {
        ClearOptionWords();
        BouncingHandler a;
        a.Range = c.range;
        a.Generate = c.generate;
        a.CloseWaveAfterBouncing = c.close;
        a.RealtimeBouncing = c.realtime;
        a.Stereo = c.stereo;
        a.CalcDB = c.calc;
        a.OnlySelectedTracks = c.only;
        a.MultiTrackBounce = c.multi;
        a.SurroundTracks = c.surroundTracks;
        a.AC3Encoder = c.ac3;
        a.Routing = c.routing;
        a.Bits8 = c.bits == 8;
        a.Bits24 = c.bits == 24;
        a.Bits32Float = c.bits == 32;
        a.SplitStereo = 1;
        PublishSettingsToOptionWords(a, kRunTrackBouncing, 1);
        BuildBounceOptionWord(a, kRunTrackBouncing, 0, 0); // the written bit depth
        BouncingHandler b;
        FillSettingsFromOptionWords(b, kRunTrackBouncing, 1, false);
        const std::string what = "range " + std::to_string(c.range) + " stereo " + std::to_string(c.stereo);
        EXPECT_EQ(b.Range, a.Range) << what;
        EXPECT_EQ(b.Generate, a.Generate) << what;
        EXPECT_EQ(b.CloseWaveAfterBouncing, a.CloseWaveAfterBouncing) << what;
        EXPECT_EQ(b.RealtimeBouncing, a.RealtimeBouncing) << what;
        EXPECT_EQ(b.Stereo, a.Stereo) << what;
        EXPECT_EQ(b.CalcDB, a.CalcDB) << what;
        EXPECT_EQ(b.OnlySelectedTracks, a.OnlySelectedTracks) << what;
        EXPECT_EQ(b.MultiTrackBounce, a.MultiTrackBounce) << what;
        EXPECT_EQ(b.SurroundTracks, 0) << what; // no multitrack project: surround is not allowed
        EXPECT_EQ(b.AC3Encoder, a.AC3Encoder) << what;
        EXPECT_EQ(b.Routing, a.Routing) << what;
        EXPECT_EQ(b.SplitStereo, 1) << what;
        EXPECT_EQ(BitResolutionOf(b), c.bits) << what;
    }
    // With a marked range the dialog opens on range 0; split stereo stays for output mode 1 only.
    BouncingHandler c;
    FillSettingsFromOptionWords(c, kRunTrackBouncing, 9, true);
    EXPECT_EQ(c.Range, 0);
    EXPECT_EQ(c.SplitStereo, 0);
    // Saving in a new format turns range 1 into 2 and clears the bounce-only choices.
    ClearOptionWords();
    SetOptionWord(2, 0x400000 | 0x40);
    BouncingHandler d;
    FillSettingsFromOptionWords(d, kRunSaveInNewFormat, 1, false);
    EXPECT_EQ(d.Range, 2);
    EXPECT_EQ(d.Generate, 0);
    EXPECT_EQ(d.SaveInNewFormat, 1);
    ClearOptionWords();
}

TEST(BounceRuns, OptionWordOfOneTarget)
{
    ClearOptionWords();
    BouncingHandler h;
    h.RF64 = 1;
    h.Routing = 4;
    h.Bits24 = 1;
    h.DitherAlgo = 1;
    uint64_t f = BuildBounceOptionWord(h, kRunTrackBouncing, 0, 0);
    EXPECT_EQ(f & ((1ull << 32) | (1ull << 44) | kBounce24Bit | kBounceNoDither),
              (1ull << 32) | (1ull << 44) | kBounce24Bit | kBounceNoDither);
    EXPECT_EQ(GetOptionWord(4) & 7u, 2u);
    h.Routing = 3;
    h.Bits24 = 0;
    h.Bits32Float = 1;
    h.RF64 = 0;
    f = BuildBounceOptionWord(h, kRunSaveInNewFormat, 0, 0);
    EXPECT_TRUE(f & (1ull << 33));
    EXPECT_FALSE(f & (1ull << 32));
    EXPECT_TRUE(f & kBounceLargeFile);
    EXPECT_TRUE(f & kBounceTextSaving);
    EXPECT_EQ(GetOptionWord(4) & 7u, 4u);
    h.Stereo = 8;
    h.AllTracksMono = 1;
    EXPECT_EQ(ResolveChannelMode(h), 3);
    h.AllTracksMono = 0;
    EXPECT_EQ(ResolveChannelMode(h), 0);
    ClearOptionWords();
}

TEST(BounceRuns, NamesOfWrittenFiles)
{
    EXPECT_EQ(StripChannelSuffix("/a/Mix_LsRs.wav"), "/a/Mix.wav");
    EXPECT_EQ(StripChannelSuffix("/a/Mix_L.wav"), "/a/Mix.wav");
    EXPECT_EQ(StripChannelSuffix("/a/Mix_LFE.wav"), "/a/Mix.wav");
    EXPECT_EQ(StripChannelSuffix("/a/_L.wav"), "/a/_L.wav"); // too short
    EXPECT_EQ(RateConvertedName("Take_44kHz", 96000), "Take_96kHz.wav");
    EXPECT_EQ(RateConvertedName("Take_192kHz", 96000), "Take_96kHz.wav");
    EXPECT_EQ(RateConvertedName("Take", 8000), "Take_08kHz.wav");
    EXPECT_EQ(RateConvertedName("A44kHz", 48000), "A44kHz_48kHz.wav"); // six characters keep it

    EXPECT_EQ(MultitrackFileName("/f", "Song", 4, 1, false, "Bass", ".wav"), "/f/Song05_Bass.wav");
    EXPECT_EQ(MultitrackFileName("/f", "Song", 4, 2, false, "Bass", ".wav"), "/f/Song052_Bass.wav");
    EXPECT_EQ(MultitrackFileName("/f", "Song", 4, 3, true, "Bass", ".wav"), "/f/Song0053_Bass.wav");
    EXPECT_EQ(MultitrackFileName("/f", "Song", 4, 1, true, "S: Sub", ".wav"), "/f/Song005.wav");
    EXPECT_EQ(MultitrackFileName("/f", "Song", 0, 1, false, "a/b:c", ".wav"), "/f/Song01_abc.wav");
    const std::string longName(400, 'x');
    EXPECT_LT(MultitrackFileName("/f", "Song", 0, 1, false, longName, ".wav").size(), 255u);
}

TEST(BounceRuns, MultitrackPeakReport)
{
    const std::string text = FormatMultitrackPeakReport({16384.0f, 0.0f, 32768.0f}, {0, 2, 5}, {"a", "b", "c", "d", "e", "f"},
                                                        false);
    EXPECT_EQ(text, "Maximum amplitude is 0.00 dB.\r\n"
                    "\r\nTrack 1:\t-6.02 dB    \t[a]"
                    "\r\nTrack 3:\t -inf  dB    \t[c]"
                    "\r\nTrack 6:\t0.00 dB    \t[f]");
    EXPECT_NE(FormatMultitrackPeakReport({40000.0f}, {0}, {"a"}, false).find("(> 0 dB !)"), std::string::npos);
    EXPECT_EQ(FormatMultitrackPeakReport({0.0f}, {0}, {"a"}, false), "The marked range contains zero values only!");
    // Left and right files of one track are both named after it.
    const std::string pair = FormatMultitrackPeakReport({100.0f, 200.0f}, {3}, {"", "", "", "v"}, true);
    EXPECT_NE(pair.find("Track 4:"), pair.rfind("Track 4:"));
    EXPECT_NE(pair.find("[v]"), pair.rfind("[v]"));
}

class BounceJobPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("halmora-bounce-jobs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        model::InstallPromptBackend(&prompts_);
    }
    void TearDown() override
    {
        model::InstallPromptBackend(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    model::ScriptedPromptBackend prompts_{[](const std::string& what) { ADD_FAILURE() << "unexpected " << what; }};
};

TEST_F(BounceJobPaths, NumberedNamesConfinedFoldersAndTheLastName)
{
    const std::string folder = dir_.string();
    EXPECT_EQ(MultiFormatJobPath(folder, "MP3 high", "Song.ZEZ", ".mp3"), folder + "/MP3 high/Song.mp3");
    std::ofstream(folder + "/MP3 high/Song.mp3") << "x";
    EXPECT_EQ(MultiFormatJobPath(folder, "MP3 high", "Song.ZEZ", ".mp3"), folder + "/MP3 high/Song_b02.mp3");
    // A job name cannot leave the chosen folder.
    EXPECT_EQ(MultiFormatJobPath(folder, "../../etc", "Song", ".wav"), folder + "/....etc/Song.wav");
    EXPECT_EQ(MultiFormatJobPath(folder, "..", "Song", ".wav"), "");
    EXPECT_EQ(MultiFormatJobPath(folder, "/", "Song", ".wav"), "");
    // _b02 to _b99 taken: the user decides about overwriting _b99.
    for (int n = 2; n <= 99; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/MP3 high/Song_b%02d.mp3", n);
        std::ofstream(folder + name) << "x";
    }
    model::PromptAnswer no;
    no.result = 0;
    prompts_.Expect(model::PromptKind::TwoButton, "already exists", no);
    EXPECT_EQ(MultiFormatJobPath(folder, "MP3 high", "Song", ".mp3"), "");
    model::PromptAnswer yes;
    yes.result = 1;
    prompts_.Expect(model::PromptKind::TwoButton, "already exists", yes);
    EXPECT_EQ(MultiFormatJobPath(folder, "MP3 high", "Song", ".mp3"), folder + "/MP3 high/Song_b99.mp3");
    EXPECT_EQ(prompts_.Remaining(), 0u);
}
} // namespace
} // namespace halmora::bounce

namespace halmora::bounce
{
namespace
{
// The switches in any case; the preset and the target keep their case (a different file here).
TEST(BounceRuns, AutomationCommand)
{
    const struct
    {
        const char* command;
        const char* presetPath;
        const char* presetName;
        const char* target;
        int32_t flags;
    } cases[] = {
        {"Master.bou /Out/Mix.WAV /EXIT", "Master.bou", "Master", "/Out/Mix.WAV", 1},
        {"/force Master.BOU /Out/Mix.wav /Overwrite", "Master.BOU", "Master", "/Out/Mix.wav", 6},
        {"/Out/Take.wav", "", "", "/Out/Take.wav", 0},
        {"Master.bou", "Master.bou", "Master", "", 0},
        {"/exit", "", "", "", 1},
    };
    for (const auto& c : cases)
    {
        const BounceAutomationCommand r = ParseBounceAutomationCommand(c.command);
        EXPECT_EQ(r.presetPath, c.presetPath) << c.command;
        EXPECT_EQ(r.presetName, c.presetName) << c.command;
        EXPECT_EQ(r.target, c.target) << c.command;
        EXPECT_EQ(r.commandFlags, c.flags) << c.command;
    }
}
} // namespace
} // namespace halmora::bounce

#include "bounce/MonitoringMode.h"
#include "model/records/ProjektInfo.h"

namespace halmora::bounce
{
namespace
{
TEST(MonitoringMode, CodesFlagsAndRangeStart)
{
    EXPECT_EQ(ResolveMonitoringMode(-6), kMonitoringOff);
    EXPECT_EQ(ResolveMonitoringMode(-3), kMonitoringTrackFx);
    EXPECT_EQ(ResolveMonitoringMode(0x100000), kMonitoringMixerFxHybrid);
    constexpr uint32_t kOther = 0x20000 | 0x1;
    const uint32_t hybrid = MonitoringFlags4After(kOther, kMonitoringHardwareHybrid);
    EXPECT_EQ(hybrid, kOther | 0x80300000u);
    EXPECT_EQ(MonitoringFlags4After(hybrid, kMonitoringTrackFx), kOther | 0x80000000u);
    EXPECT_EQ(MonitoringFlags4After(hybrid, kMonitoringSoftware), kOther);
    EXPECT_EQ(MonitoringFlags4After(hybrid, kMonitoringHardware), kOther | 0x200000u);
    EXPECT_EQ(MonitoringFlags4After(kOther, kMonitoringMixerFxHybrid), kOther | 0x80100000u);

    // Without the low-latency engine, hardware monitoring only sets "Flags2" 0x4.
    SetOptionWord(4, 0);
    SetOptionWord(2, 0);
    SetMonitoringMode(-1, 0);
    EXPECT_EQ(GetOptionWord(2), 0x4u);
    EXPECT_EQ(GetOptionWord(4), 0u);
    SetOptionWord(2, 0);

    ProjektInfo p{};
    p.pi_RangeInfo.ri_Left = 500;
    p.pi_RangeInfo.ri_Right = 200;
    EXPECT_EQ(GetRangeStart(&p), 200);
    EXPECT_EQ(GetRangeStart(nullptr), 0);
}
} // namespace
} // namespace halmora::bounce
