// The bounce core on a virtual project of the data model over files sox wrote: the files it
// writes (float, 24-bit through the wave writer, 24-bit FLAC, RF64) equal the engine's offline
// render of the same range, read back by outside tools; cancels and write failures leave no
// file; peak, silence and loudness results.
#include "bounce/BouncingIntern.h"
#include "osal/PathUtils.h"
#include "bounce/BounceRuns.h"
#include "bounce/BounceTrackMarks.h"
#include "bounce/BounceVariants.h"
#include "bounce/BounceInstall.h"
#include "model/projects/ProjektClose.h"

#include "EffectTestKit.h"
#include "ModelProjectFixture.h"

#include "devices/DeviceOptions.h"
#include "effects/AudioEffChain.h"
#include "effects/AudioEffect.h"
#include "effects/EffectSetup.h"
#include "model/tracks/TrackRouteTable.h"
#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"
#include "metering/LoudnessTypes.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/store/RiffAccess.h"
#include "model/store/VPointer.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/PlayState.h"
#include "playback/ProjectPlayback.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"
#include "playback/SampleConvert.h"
#include "playback/UnitBlockEntry.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halmora::bounce
{
namespace
{
using halmora::testing::RunTool;
using halmora::testing::ToolExists;

constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = 24000;

std::vector<float> ReadFloats(const std::string& path, const char* type = "f32")
{
    std::vector<float> v;
    const auto raw = RunTool({"sox", path, "-t", type, "-"});
    if (!raw)
        return v;
    v.resize(raw->size() / 4);
    std::memcpy(v.data(), raw->data(), v.size() * 4);
    return v;
}
// The first index where two sample lists differ (the size when they agree), for messages.
template <class T> size_t FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return i;
    return a.size() == b.size() ? a.size() : n;
}

std::vector<int32_t> ReadInts(const std::string& path)
{
    std::vector<int32_t> v;
    const auto raw = RunTool({"sox", path, "-t", "s32", "-"});
    if (!raw)
        return v;
    v.resize(raw->size() / 4);
    std::memcpy(v.data(), raw->data(), v.size() * 4);
    return v;
}

// The float samples of a float wave file of ours (58 header bytes), read as they are stored.
std::vector<float> StoredFloats(const std::string& path)
{
    std::ifstream raw(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::vector<float> v(bytes.size() > 58 ? (bytes.size() - 58) / 4 : 0);
    std::memcpy(v.data(), bytes.data() + 58, v.size() * 4);
    return v;
}

class BouncingInternTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static ProjectStore store{};
        static StorePools pools{};
        if (!g_ProjectStore)
            modelproject::StartModelStore(store, pools);
    }
    void SetUp() override
    {
        if (!ToolExists("sox"))
            GTEST_SKIP() << "sox is not installed";
        previousFormat_ = GetEngineSampleFormat();
        SetEngineSampleFormat(kEngineFloat);
        dir_ = std::filesystem::temp_directory_path() / ("halmora-bounce-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string a = Path("a.wav"), b = Path("b.wav");
        ASSERT_TRUE(RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", a, "synth", "0.5", "sine", "440",
                             "sine", "660", "vol", "0.4"}));
        ASSERT_TRUE(RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", b, "synth", "0.5", "pinknoise",
                             "vol", "0.3"}));
        // Track 0 plays at main-output level 0.5 and sends a quarter to the bus (track 2); track 1
        // plays into the bus; the master bus track (3) runs the master chain, which ends with a
        // delay of fixed latency.
        project_ = modelproject::NewChannelProject(4, kRate, kFrames, dir_.string() + "/", channels_);
        ASSERT_NE(project_, nullptr);
        SampleInfo* t0 = modelproject::TrackAt(project_, 0);
        SampleInfo* t1 = modelproject::TrackAt(project_, 1);
        SampleInfo* bus = modelproject::TrackAt(project_, 2);
        int32_t slot = -1;
        FindTrackRouteSlot(&t0->si_MixerChannel->mc_Routes, kRouteMainOutput, true, &slot, ROUTE_OUTPUT, -1)->tr_Gain =
            0.5f;
        FindTrackRouteSlot(&t0->si_MixerChannel->mc_Routes, 2, true, &slot, 0, -1)->tr_Gain = 0.25f;
        t1->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
        t1->si_MixerChannel->mc_Output = 2;
        bus->si_TypeFlags |= SITY_SUBMIX_BUS | SITY_AUX_BUS;
        modelproject::TrackAt(project_, 3)->si_MixerChannel->mc_Flags |= MC_F_MASTER_TRACK | MC_F_INSERTS_ON;
        InitProjectMasterChain(project_);
        ASSERT_EQ(project_->pi_MasterEffects[0]->AddEffect(new fxtest::FixedLatencyDelay(300)), 0);
        sources_[0] = modelproject::OpenStereoWav(a, kFrames, kRate);
        sources_[1] = modelproject::OpenStereoWav(b, kFrames, kRate);
        ASSERT_TRUE(sources_[0] && sources_[1]);
        modelproject::AddSourceObject(modelproject::TrackAt(project_, 0), sources_[0], 0, kFrames);
        modelproject::AddSourceObject(modelproject::TrackAt(project_, 1), sources_[1], 2000, kFrames);
        modelproject::TrackAt(project_, 1)->si_MixerChannel->mc_Volume = static_cast<float>(0.7 * 65535.0 - 32768.0);
        model::WriteSettingsInt(nullptr, "Factors", "StudioBuffer", 1024);
        model::WriteSettingsInt(nullptr, "Factors", "MilliSecondsAfterObject", 0);
        SetOptionWord(1, 0);
        SetOptionWord(11, 0);
        BounceUiHooks hooks;
        hooks.abortRequested = [] { return false; };
        hooks.progress = [](const char*, int64_t, int64_t) {};
        hooks.showReport = [](const char* text) { Reported() = text; };
        SetBounceUiHooks(hooks);
        Reported().clear();
    }
    void TearDown() override
    {
        if (project_)
        {
            FreeMasterChains(project_);
            modelproject::DeleteChannelProject(project_);
        }
        for (SampleInfo* s : sources_)
            if (s)
                DeleteSample(nullptr, s, 0);
        for (auto& c : channels_)
            FreeTrackRouteTable(&c->mc_Routes);
        SetEngineSampleFormat(previousFormat_);
        SetBounceWriteFaultForTest(-1);
        SetOptionWord(1, 0);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static std::string& Reported()
    {
        static std::string text;
        return text;
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // The engine's offline render of the project, the same block size, stereo float.
    std::vector<float> OfflineRender(int64_t frames)
    {
        std::vector<float> out;
        const RangeInfo saved = project_->pi_RangeInfo;
        project_->pi_RangeInfo.ri_Left = 0;
        project_->pi_RangeInfo.ri_Right = frames + 1024;
        project_->pi_RangeInfo.ri_StartChannel = -1;
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = 1024;
        settings.rangeStart = 0;
        settings.rangeEnd = frames + 1024;
        settings.meters = false;
        if (PreparePlaybackProject(project_, settings, playback) != 1)
            return out;
        UnitOpenSettings unit;
        unit.block.studioBuffer = unit.block.ramBuffer = 1024;
        unit.block.sampleRate = kRate;
        unit.playMode = 0x8;
        if (OpenBounceOutputUnits(&playback.Engine(), project_, 0, kBounceNoDither, unit) == 1)
        {
            AudioOutUnit* u = GetAudioOutUnit(0);
            while (static_cast<int64_t>(out.size()) < 2 * frames && RenderUnitBlock(u, -1, true) == 1)
                out.insert(out.end(), u->aou_WorkBuffer.get(), u->aou_WorkBuffer.get() + 2 * u->aou_CurrentBlockFrames);
        }
        CloseBounceOutputUnits(&playback.Engine());
        ReleasePlaybackProject(playback);
        out.resize(static_cast<size_t>(2 * frames));
        project_->pi_RangeInfo = saved;
        return out;
    }

    BounceArguments Args(char* file, uint64_t flags = kBounceNoDither)
    {
        BounceArguments a;
        a.project = project_;
        a.wholeProject = 1;
        a.fileName = file;
        a.bounceFlags = flags;
        return a;
    }

    std::filesystem::path dir_;
    int32_t previousFormat_ = kEngineFloat;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
    ProjektInfo* project_ = nullptr;
    SampleInfo* sources_[2] = {nullptr, nullptr};
};

TEST_F(BouncingInternTest, FilesEqualTheOfflineRender)
{
    const std::vector<float> reference = OfflineRender(kFrames);
    ASSERT_EQ(reference.size(), static_cast<size_t>(2 * kFrames));
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.1f);

    // 32-bit float: bit for bit.
    char floatFile[MAX_PATH];
    std::snprintf(floatFile, sizeof floatFile, "%s", Path("mix.wav").c_str());
    BounceArguments a = Args(floatFile);
    a.floatOutput = 1;
    // A caller's own progress (short bounces show no status-bar progress).
    struct Reporter : ThreadSafeProgress
    {
        int64_t done = 0, total = 0;
        void SetPosition(int64_t d, int64_t t) override
        {
            done = d;
            total = t;
        }
    } reporter;
    a.progress = &reporter;
    BounceOutcome o;
    ASSERT_TRUE(RunBounce(a, &o));
    EXPECT_EQ(o.framesWritten, kFrames);
    EXPECT_EQ(reporter.done, kFrames);
    EXPECT_EQ(reporter.total, kFrames);
    EXPECT_EQ(FirstDifference(StoredFloats(floatFile), reference), reference.size());
    // sox reads through 32-bit integers and back (one step of the float near full scale);
    // ffmpeg copies the samples as they are.
    const std::vector<float> viaSox = ReadFloats(floatFile);
    ASSERT_EQ(viaSox.size(), reference.size());
    double worst = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(viaSox[i]) - reference[i]));
    EXPECT_LE(worst, 1.0 / 16777216.0);
    if (ToolExists("ffmpeg"))
    {
        const auto raw = RunTool({"ffmpeg", "-v", "error", "-i", floatFile, "-f", "f32le", "-"});
        ASSERT_TRUE(raw);
        std::vector<float> viaFfmpeg(raw->size() / 4);
        std::memcpy(viaFfmpeg.data(), raw->data(), viaFfmpeg.size() * 4);
        EXPECT_EQ(FirstDifference(viaFfmpeg, reference), reference.size());
    }
    if (ToolExists("ffprobe"))
        EXPECT_EQ(*RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate",
                            "-of", "default=nw=1", floatFile}),
                  "codec_name=pcm_f32le\nsample_rate=48000\nchannels=2\n");

    // Its exact 24-bit quantisation (no dither: truncation), through the wave writer and FLAC.
    std::vector<int32_t> expected24(reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        expected24[i] = static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(reference[i]) * 8388608.0),
                                                        -8388608.0, 8388607.0))
                        * 256;
    char wave24[MAX_PATH];
    std::snprintf(wave24, sizeof wave24, "%s", Path("mix24.wav").c_str());
    ASSERT_TRUE(RunBounce(Args(wave24, kBounceNoDither | kBounce24Bit), &o));
    EXPECT_EQ(FirstDifference(ReadInts(wave24), expected24), expected24.size());
    if (ToolExists("ffprobe"))
        EXPECT_EQ(*RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bits_per_sample", "-of",
                            "default=nw=1", wave24}),
                  "codec_name=pcm_s24le\nbits_per_sample=24\n");

    if (ToolExists("flac"))
    {
        std::unique_ptr<VideoExport2> flac(CreateVideoExport(kExportFlac, 0));
        ASSERT_TRUE(flac);
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = kRate;
        f.wBitsPerSample = 24;
        ASSERT_EQ(flac->ShowSetupDialog(&f, 0, 0), S_OK);
        char flacFile[MAX_PATH];
        std::snprintf(flacFile, sizeof flacFile, "%s", Path("mix.flac").c_str());
        BounceArguments b = Args(flacFile, kBounceNoDither | kBounce24Bit);
        b.writer = flac.get();
        b.formatKind = kExportFlac;
        ASSERT_TRUE(RunBounce(b, &o));
        EXPECT_TRUE(RunTool({"flac", "-t", "-s", flacFile}).has_value());
        const std::string decoded = Path("decoded.wav");
        ASSERT_TRUE(RunTool({"flac", "-d", "-s", "-f", "-o", decoded, flacFile}).has_value());
        EXPECT_EQ(FirstDifference(ReadInts(decoded), expected24), expected24.size());
    }

    // RF64 (its size limit lowered): the same samples, an RF64 header.
    SetRf64SizeLimitOverride(1000);
    char rf64[MAX_PATH];
    std::snprintf(rf64, sizeof rf64, "%s", Path("mix64.wav").c_str());
    const bool rf = RunBounce(Args(rf64, kBounceNoDither | kBounce24Bit), &o);
    SetRf64SizeLimitOverride(0);
    ASSERT_TRUE(rf);
    std::ifstream in(rf64, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "RF64");
    if (ToolExists("ffprobe"))
        EXPECT_EQ(*RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "default=nw=1",
                            rf64}),
                  "duration_ts=" + std::to_string(kFrames) + "\n");
    // The last bounce path names the target; no passing file stays behind.
    EXPECT_EQ(GetLastBouncePath(), rf64);
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find(".bouncing"), std::string::npos) << e.path();
}

// A cancel and a short write leave no new file, and an existing file keeps its content.
TEST_F(BouncingInternTest, CancelAndWriteFailuresLeaveNoFile)
{
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("gone.wav").c_str());
    static int calls;
    calls = 0;
    BounceUiHooks hooks;
    hooks.abortRequested = [] { return ++calls > 5; };
    SetBounceUiHooks(hooks);
    BounceOutcome o;
    EXPECT_FALSE(RunBounce(Args(file), &o));
    EXPECT_EQ(o.status, BounceStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(file));
    hooks.abortRequested = [] { return false; };
    SetBounceUiHooks(hooks);

    SetBounceWriteFaultForTest(10000);
    EXPECT_FALSE(RunBounce(Args(file), &o));
    EXPECT_EQ(o.status, BounceStatus::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NE(Reported().find("could not be written"), std::string::npos) << "the user hears of it";

    std::ofstream(file) << "old content";
    SetBounceWriteFaultForTest(10000);
    EXPECT_FALSE(RunBounce(Args(file), &o));
    std::ifstream back(file);
    std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old content");
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find(".bouncing"), std::string::npos) << e.path();
}

// A disk too small for the target, and one that fills up during the bounce: a small tmpfs mounted in a namespace of the test's own
// (a child process) takes the target. The bounce fails and leaves nothing on it.
TEST_F(BouncingInternTest, FullDiskLeavesNoFile)
{
    const std::string mount = Path("full");
    std::filesystem::create_directories(mount);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        auto put = [](const char* path, const std::string& text)
        {
            FILE* f = std::fopen(path, "w");
            const bool ok = f && std::fputs(text.c_str(), f) >= 0;
            return f && std::fclose(f) == 0 && ok;
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny")
            || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s/mix.wav", mount.c_str());
        BounceArguments a = Args(file);
        a.floatOutput = 1; // 192 KB of data for 64 KB of disk
        // The space check of the target's folder sees the file cannot fit: nothing is begun.
        BounceOutcome o;
        const bool refused = !RunBounce(a, &o) && o.status == BounceStatus::Cancelled;
        // A disk that fills while the bounce writes (the check passed): the write fails.
        const auto previous = SetFreeBytesProbeForTesting(+[](const char*, int64_t* bytes) {
            *bytes = int64_t{1} << 40;
            return true;
        });
        const bool done = RunBounce(a, &o);
        SetFreeBytesProbeForTesting(previous);
        const bool empty = std::filesystem::is_empty(mount);
        _exit(refused && !done && o.status == BounceStatus::WriteFailed && empty ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no user and mount namespace for a tmpfs";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Range mode 0 ends at the last object plus a tail that is cut where it falls silent; the peak,
// the silence runs, the report, the peak file and the loudness of what was written.
TEST_F(BouncingInternTest, SilentTailPeakReportAndLoudness)
{
    project_->pi_Length = 4 * kFrames;
    model::WriteSettingsInt(nullptr, "Factors", "MilliSecondsAfterObject", 500);
    model::WriteSettingsInt(nullptr, "Factors", "WritePeakFilesToo", 1);
    SetOptionWord(1, 0x10);      // calculate the maximum amplitude
    SetOptionWord(11, 0x10000);  // and write the loudness protocol
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("tail.wav").c_str());
    BounceArguments a = Args(file);
    a.wholeProject = 0;
    a.rangeMode = 0;
    a.floatOutput = 1;
    BounceOutcome o;
    ASSERT_TRUE(RunBounce(a, &o));
    model::WriteSettingsInt(nullptr, "Factors", "WritePeakFilesToo", 0);
    EXPECT_EQ(o.range.tail, kRate / 2);
    // The silent tail was cut: at the end of the block where the sound ends (the master's delay
    // carries it 300 frames past the last object).
    EXPECT_GE(o.framesWritten, kFrames + 300);
    EXPECT_LE(o.framesWritten, kFrames + 300 + 1024);
    const std::vector<float> written = StoredFloats(file);
    ASSERT_EQ(written.size(), static_cast<size_t>(2 * o.framesWritten));
    EXPECT_TRUE(IsBlockSilent(written.data() + 2 * (kFrames + 300), 2 * (o.framesWritten - kFrames - 300)));
    float peak = 0.0f;
    for (float v : written)
        peak = std::max(peak, std::fabs(v));
    ASSERT_TRUE(o.peakMeasured);
    EXPECT_FLOAT_EQ(o.results.peak, peak * 32768.0f);
    EXPECT_FLOAT_EQ(GetPublishedBounceResults().peak, o.results.peak);
    EXPECT_EQ(o.report, FormatPeakReport(o.results.peak, 0));
    std::ifstream peaks(PeakFilePath(file));
    std::string text((std::istreambuf_iterator<char>(peaks)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, o.report);
    EXPECT_EQ(std::max(GetBounceMeasureResults(0).peakLeft, GetBounceMeasureResults(0).peakRight), o.results.peak);

    ASSERT_TRUE(o.loudnessMeasured);
    const LoudnessProtocolList& protocols = GetBounceMeasureResults(0).protocols;
    ASSERT_EQ(protocols.size(), 1u);
    ASSERT_EQ(protocols[0].streams.size(), 1u);
    EXPECT_EQ(protocols[0].streams[0].files.at(0), file);
    EXPECT_FLOAT_EQ(protocols[0].streams[0].results.integrated, o.loudness.integrated);
    EXPECT_TRUE(std::filesystem::exists(MakeProtocolFilePath(file)));
    {
        std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
            ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK),
            [](ebur128_state* s) { ebur128_destroy(&s); });
        ebur128_add_frames_float(st.get(), written.data(), written.size() / 2);
        double lufs = 0.0, lra = 0.0, peakLeft = 0.0, peakRight = 0.0;
        ebur128_loudness_global(st.get(), &lufs);
        ebur128_loudness_range(st.get(), &lra);
        ebur128_true_peak(st.get(), 0, &peakLeft);
        ebur128_true_peak(st.get(), 1, &peakRight);
        EXPECT_NEAR(PowerToLufs(o.loudness.integrated), lufs, 0.1);
        // Half a second has no loudness range (it needs three seconds of short-term values).
        EXPECT_EQ(lra, 0.0);
        EXPECT_EQ(o.loudness.range, 0.0f);
        EXPECT_NEAR(AmplitudeToDb(o.loudness.truePeakMax), AmplitudeToDb(std::max(peakLeft, peakRight)), 0.1);
    }
    if (ToolExists("ffmpeg"))
    {
        const auto log = RunTool({"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af", "ebur128=peak=true", "-f",
                                  "null", "-"},
                                 true);
        ASSERT_TRUE(log);
        const size_t summary = log->rfind("Integrated loudness:");
        ASSERT_NE(summary, std::string::npos);
        const double integrated = std::atof(log->c_str() + log->find("I:", summary) + 2);
        EXPECT_NEAR(PowerToLufs(o.loudness.integrated), integrated, 0.1);
    }
}

// One file per track: the tracks' files add up to the mix (the bus passes what its members
// play; the master's delay is linear), the bus and the master track get no file, the peak
// report names every file and lies beside them.
TEST_F(BouncingInternTest, MultitrackBounceWritesOneFilePerTrack)
{
    char mixFile[MAX_PATH];
    std::snprintf(mixFile, sizeof mixFile, "%s", Path("mix.wav").c_str());
    BounceArguments a = Args(mixFile);
    a.floatOutput = 1;
    ASSERT_TRUE(RunBounce(a, nullptr));
    const std::vector<float> mix = StoredFloats(mixFile);

    SetOptionWord(1, 0x10);
    BouncingHandler h;
    h.Range = 2;
    h.Bits32Float = 1;
    h.DitherAlgo = 1;
    h.SampleRate = kRate;
    const std::string folder = Path("tracks");
    std::filesystem::create_directories(folder);
    const MultitrackResult r = RunMultitrackBounce(h, project_, folder, "Mix", nullptr, 0, kRunTrackBouncing);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].rfind(folder + "/Mix01", 0), 0u) << r.files[0];
    EXPECT_EQ(r.files[1].rfind(folder + "/Mix02", 0), 0u) << r.files[1];
    EXPECT_EQ(r.tracks, (std::vector<int32_t>{0, 1}));
    const std::vector<float> one = StoredFloats(r.files[0]);
    const std::vector<float> two = StoredFloats(r.files[1]);
    ASSERT_EQ(one.size(), mix.size());
    ASSERT_EQ(two.size(), mix.size());
    double worst = 0.0, energyOne = 0.0, energyTwo = 0.0;
    for (size_t i = 0; i < mix.size(); ++i)
    {
        worst = std::max(worst, std::fabs(static_cast<double>(one[i]) + two[i] - mix[i]));
        energyOne += one[i] * one[i];
        energyTwo += two[i] * two[i];
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(energyOne, 1.0);
    EXPECT_GT(energyTwo, 1.0);
    ASSERT_EQ(r.peaks.size(), 2u);
    EXPECT_EQ(r.peakFile, folder + "/Mix_peaks.txt");
    std::ifstream peaks(r.peakFile);
    std::string text((std::istreambuf_iterator<char>(peaks)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, r.report);
    EXPECT_NE(text.find("Track 1:"), std::string::npos);
    EXPECT_NE(text.find("Track 2:"), std::string::npos);
    EXPECT_EQ(Reported(), r.report);
    // The marks are gone again.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(modelproject::TrackAt(project_, i)->si_TrackFlags & (kTrackNotTakingPart | kTrackTakingPartByRoute), 0u);
}

// A range of the project as 16-bit stereo for the video copy; a short write answers 0 and the
// file goes. The temporary bounce writes the whole content.
TEST_F(BouncingInternTest, RangeAsWaveAndTemporaryWave)
{
    const std::string path = Path("range.wav");
    ASSERT_EQ(WriteProjectRangeAsWave(project_, path.c_str(), 8000, 2000), 1);
    if (ToolExists("ffprobe"))
        EXPECT_EQ(*RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,duration_ts", "-of",
                            "default=nw=1", path}),
                  "codec_name=pcm_s16le\nchannels=2\nduration_ts=8000\n");
    SetBounceWriteFaultForTest(1000);
    EXPECT_EQ(WriteProjectRangeAsWave(project_, Path("short.wav").c_str(), 8000, 2000), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("short.wav")));
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 0); // the range is back

    const std::string temp = BounceToTemporaryWave(project_, true);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(StoredFloats(temp).size(), static_cast<size_t>(2 * kFrames));
    std::filesystem::remove(temp);
}

// Another rate: the target gets exactly its planned length at that rate; range mode 2 always
// writes 44100 Hz.
TEST_F(BouncingInternTest, RateConversionGivesThePlannedLength)
{
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("rate.wav").c_str());
    BounceArguments a = Args(file);
    a.floatOutput = 1;
    a.sampleRate = 96000;
    BounceOutcome o;
    ASSERT_TRUE(RunBounce(a, &o));
    EXPECT_EQ(o.sampleRate, 96000);
    EXPECT_EQ(o.framesWritten, 2 * kFrames);
    if (ToolExists("ffprobe"))
        EXPECT_EQ(*RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,duration_ts", "-of",
                            "default=nw=1", file}),
                  "sample_rate=96000\nduration_ts=" + std::to_string(2 * kFrames) + "\n");
    // The converted signal keeps its level (a 2 to 1 ratio: every other sample near the source's).
    const std::vector<float> reference = OfflineRender(kFrames);
    const std::vector<float> up = StoredFloats(file);
    double a2 = 0.0, b2 = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
        a2 += static_cast<double>(reference[i]) * reference[i];
    for (size_t i = 0; i < up.size(); ++i)
        b2 += static_cast<double>(up[i]) * up[i];
    EXPECT_NEAR(std::sqrt(b2 / 2 / a2), 1.0, 0.05);

    a.sampleRate = 0;
    a.wholeProject = 0;
    a.rangeMode = 2;
    ASSERT_TRUE(RunBounce(a, &o));
    EXPECT_EQ(o.sampleRate, 44100);
    EXPECT_EQ(o.framesWritten, std::llround(kFrames * 44100.0 / kRate));
}

// The data model's wave-view render reaches the bounce through its table once start-up installed
// it: the view's file is written and comes back as a wave project.
TEST_F(BouncingInternTest, WaveViewRenderThroughTheModelsTable)
{
    seams::ScopedInstall<seams::BounceServices> installed(ProvidedBounceServices());
    const std::string path = Path("view.wav");
    seams::WaveViewRenderRequest request{};
    request.targetPath = path.c_str();
    request.floatOutput = 1;
    ProjektInfo* wave = seams::Bounce().bounceZezToWaveFile(project_, request);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->pi_Kind, PI_KIND_WAVE);
    EXPECT_EQ(wave->pi_Length, kFrames);
    EXPECT_EQ(StoredFloats(path), OfflineRender(kFrames));
    DeleteProjekt(wave);
}

// Without a name the user chooses one; an existing file is overwritten only when the user says
// so, and the chosen path comes back in the caller's buffer.
TEST_F(BouncingInternTest, FileRequesterLoop)
{
    model::ScriptedPromptBackend prompts{[](const std::string& what) { ADD_FAILURE() << "unexpected " << what; }};
    model::InstallPromptBackend(&prompts);
    const std::string chosen = Path("chosen.wav");
    model::PromptAnswer pick;
    pick.result = 1;
    pick.path = chosen;
    prompts.Expect(model::PromptKind::FileDialog, "", pick);
    char buffer[MAX_PATH] = "";
    BounceArguments a = Args(buffer);
    BounceOutcome o;
    EXPECT_TRUE(RunBounce(a, &o));
    EXPECT_EQ(o.path, chosen);
    EXPECT_STREQ(buffer, chosen.c_str());

    // The file exists now: "&Cancel" asks for a name again, and cancelling that ends the run.
    const auto size = std::filesystem::file_size(chosen);
    buffer[0] = 0;
    model::PromptAnswer no;
    no.result = 0;
    model::PromptAnswer cancel;
    cancel.result = 0;
    prompts.Expect(model::PromptKind::FileDialog, "", pick);
    prompts.Expect(model::PromptKind::TwoButton, "already exists", no);
    prompts.Expect(model::PromptKind::FileDialog, "", cancel);
    EXPECT_FALSE(RunBounce(a, &o));
    EXPECT_EQ(o.status, BounceStatus::Cancelled);
    EXPECT_EQ(std::filesystem::file_size(chosen), size);
    EXPECT_EQ(prompts.Remaining(), 0u);
    model::InstallPromptBackend(nullptr);
}

// A wave project bounces through the unit's wave branch: forwards it is its own samples, with the
// project's reverse bit the frames come out backwards, and at transport speed 0.5 the whole range
// takes twice as long, as sox's speed effect plays it.
TEST_F(BouncingInternTest, WaveProjectForwardReversedAndHalfSpeed)
{
    const std::string source = Path("wave.wav");
    ASSERT_TRUE(RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", source, "synth", "0.25", "sine", "200",
                         "sine", "300", "vol", "0.5"}));
    std::string why;
    ProjektInfo* wave = OpenWaveFileAsProjekt(source.c_str(), &why);
    ASSERT_NE(wave, nullptr) << why;
    const std::vector<float> samples = ReadFloats(source);
    const size_t frames = samples.size() / 2;
    ASSERT_EQ(frames, 12000u);
    auto bounce = [&](const char* name) {
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s", Path(name).c_str());
        BounceArguments a = Args(file);
        a.project = wave;
        a.floatOutput = 1;
        BounceOutcome o;
        EXPECT_TRUE(RunBounce(a, &o)) << name;
        return StoredFloats(file);
    };
    EXPECT_EQ(bounce("forward.wav"), samples);

    wave->pi_PlayFlags |= 0x10;
    std::vector<float> reversed(samples.size());
    for (size_t j = 0; j < frames; ++j)
    {
        reversed[2 * j] = samples[2 * (frames - 1 - j)];
        reversed[2 * j + 1] = samples[2 * (frames - 1 - j) + 1];
    }
    const std::vector<float> back = bounce("reversed.wav");
    EXPECT_EQ(FirstDifference(back, reversed), reversed.size());
    wave->pi_PlayFlags &= ~0x10u;

    SetPlayFactor(0.5, 0);
    const std::vector<float> slow = bounce("slow.wav");
    SetPlayFactor(1.0, 0);
    ASSERT_EQ(slow.size(), 2 * samples.size());
    // The first frame plays at once, every other output frame is a source frame.
    for (size_t j = 0; j < frames; j += 997)
        EXPECT_FLOAT_EQ(slow[4 * j], samples[2 * j]) << j;
    const auto outside = RunTool({"sox", source, "-t", "f32", "-", "speed", "0.5"});
    ASSERT_TRUE(outside);
    std::vector<float> sox(outside->size() / 4);
    std::memcpy(sox.data(), outside->data(), sox.size() * 4);
    ASSERT_GE(sox.size(), slow.size() - 64);
    double worst = 0.0;
    for (size_t i = 2000; i + 2000 < slow.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(slow[i]) - sox[i]));
    EXPECT_LT(worst, 2e-3);
    DeleteProjekt(wave);
}

// The finished result: the markers of a bounced range keep their distance from its start, a
// "Take1" take range covers the result, and after the generation options the result becomes an
// object in the bounced project (with an undo step) or in a new virtual project.
TEST_F(BouncingInternTest, ResultMarkersTakeAndGeneratedObjects)
{
    MarkerListEntry* marker = AddZezMarker(project_, 0, 5000, "m");
    ASSERT_NE(marker, nullptr);
    AddZezMarker(project_, 0, 20000, "outside");
    project_->pi_RangeInfo.ri_Left = 4000;
    project_->pi_RangeInfo.ri_Right = 12000;
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("range.wav").c_str());
    ProjektInfo* result = BouncingIntern(project_, 0, 0, 1, 0, 1, file, nullptr, 0, nullptr, 0, nullptr, 0,
                                         kBounceNoDither, 0, -1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->pi_Length, 8000);
    ASSERT_EQ(result->pi_MarkerCount[0], 1);
    EXPECT_EQ(static_cast<MarkerListEntry*>(GetHead(&result->pi_Markers[0]))->mle_Position, 1000);
    ASSERT_EQ(result->pi_RangeCount, 1);
    const auto* take = static_cast<MarkerListEntry*>(GetHead(&result->pi_RangeList));
    EXPECT_STREQ(take->mle_Name, "Take1");
    EXPECT_EQ(take->mle_Position, 0);
    EXPECT_EQ(take->mle_End, 8000);
    EXPECT_EQ(take->mle_RangeKind, MLE_RANGE_TAKE);
    EXPECT_EQ(take->mle_TakeReference, 4000);
    DeleteProjekt(result);

    // "Flags2" 0x40: an object in the source at the range start, on a track free there, undoable.
    SetOptionWord(2, 0x40);
    const LONG undoBefore = project_->pi_UndoCount[0];
    PlayListEntry* object = nullptr;
    std::snprintf(file, sizeof file, "%s", Path("object.wav").c_str());
    result = BouncingIntern(project_, 0, 0, 1, 0, 1, file, nullptr, 0, nullptr, 0, nullptr, 0, kBounceNoDither, 0,
                            -1, "Bounce", &object, nullptr, nullptr);
    SetOptionWord(2, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ple_StartZeit, 4000);
    EXPECT_EQ(object->ple_EndZeit, 12000);
    EXPECT_EQ(object->ple_SourceProjekt, result);
    EXPECT_EQ(project_->pi_UndoCount[0], undoBefore + 1);
    bool onFreeTrack = false;
    for (ListNode* t = GetHead(&project_->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
            if (n == object)
                onFreeTrack = static_cast<SampleInfo*>(t)->si_ObjectCount == 1;
    EXPECT_TRUE(onFreeTrack);

    // "Flags2" 0x80: a new virtual project "NEW.ZEZ" plays the result from 0 on its first track.
    SetOptionWord(2, 0x80);
    std::snprintf(file, sizeof file, "%s", Path("new.wav").c_str());
    PlayListEntry* inNew = nullptr;
    ProjektInfo* second = BouncingIntern(project_, 0, 0, 1, 0, 1, file, nullptr, 0, nullptr, 0, nullptr, 0,
                                         kBounceNoDither, 0, -1, nullptr, &inNew, nullptr, nullptr);
    SetOptionWord(2, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(inNew, nullptr);
    EXPECT_EQ(inNew->ple_StartZeit, 0);
    EXPECT_EQ(inNew->ple_SourceProjekt, second);
    ProjektInfo* zez = nullptr;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n && !zez; n = GetSucc(n))
        if (std::strcmp(static_cast<ProjektInfo*>(n)->pi_Name, "NEW.ZEZ") == 0)
            zez = static_cast<ProjektInfo*>(n);
    ASSERT_NE(zez, nullptr);
    EXPECT_EQ(static_cast<SampleInfo*>(GetHead(&zez->pi_Tracks))->si_ObjectCount, 1);
    DeleteProjekt(zez);
}

// The marked range rendered into a 16-bit stereo wave project at a frame position (the disc's
// image): the target's file holds the mix there (dithered to 16 bits) and keeps the rest; other
// target formats and ranges that do not fit are refused untouched.
TEST_F(BouncingInternTest, RangeIntoWaveProject)
{
    const std::string image = Path("image.wav");
    ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", image, "trim", "0", "0.5"}));
    std::string why;
    ProjektInfo* target = OpenWaveFileAsProjekt(image.c_str(), &why);
    ASSERT_NE(target, nullptr) << why;
    project_->pi_RangeInfo.ri_Left = 10000;
    project_->pi_RangeInfo.ri_Right = 2000;
    ASSERT_EQ(BounceRangeIntoWave(project_, target, 1000), 1);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 10000);
    const std::vector<float> reference = OfflineRender(10000);
    const std::vector<int32_t> written = ReadInts(image);
    ASSERT_EQ(written.size(), 2u * 24000u);
    // A render that starts at the range has no history before it (the master chain's delay line,
    // the bus): its first 300 latency frames differ from the render from 0.
    int32_t worst = 0;
    for (size_t i = 2 * 400; i < 2 * 8000; ++i)
    {
        const int32_t want = static_cast<int32_t>(std::lround(reference[2 * 2000 + i] * 32768.0f));
        worst = std::max(worst, std::abs((written[2 * 1000 + i] >> 16) - want));
    }
    EXPECT_LE(worst, 2);
    for (size_t i = 0; i < 2 * 1000; ++i)
        ASSERT_EQ(written[i], 0) << i;
    for (size_t i = 2 * 9000; i < written.size(); ++i)
        ASSERT_EQ(written[i], 0) << i;

    // Past the target's end, and a mono target: refused, nothing written.
    EXPECT_EQ(BounceRangeIntoWave(project_, target, 20000), 0);
    DeleteProjekt(target);
    const std::string mono = Path("mono.wav");
    ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", mono, "trim", "0", "0.5"}));
    ProjektInfo* monoTarget = OpenWaveFileAsProjekt(mono.c_str(), &why);
    ASSERT_NE(monoTarget, nullptr) << why;
    EXPECT_EQ(BounceRangeIntoWave(project_, monoTarget, 0), 0);
    DeleteProjekt(monoTarget);
    for (int32_t v : ReadInts(mono))
        ASSERT_EQ(v, 0);
}

// Too little room in the target's folder: "Other &Directory" opens the file requester for another
// place (checked again), "&Cancel" ends the run without a file.
TEST_F(BouncingInternTest, DiskSpaceAsksForAnotherPlace)
{
    model::ScriptedPromptBackend prompts{[](const std::string& what) { ADD_FAILURE() << "unexpected " << what; }};
    model::InstallPromptBackend(&prompts);
    const auto previous =
        SetFreeBytesProbeForTesting(+[](const char*, int64_t* bytes) {
            *bytes = 1000;
            return true;
        });
    model::PromptAnswer other;
    other.result = 1;
    model::PromptAnswer cancel;
    cancel.result = 2;
    model::PromptAnswer pick;
    pick.result = 1;
    pick.path = Path("elsewhere.wav");
    prompts.Expect(model::PromptKind::ThreeButton, "free disk space", other);
    prompts.Expect(model::PromptKind::FileDialog, "", pick);
    prompts.Expect(model::PromptKind::ThreeButton, "free disk space", cancel);
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("full.wav").c_str());
    BounceOutcome o;
    EXPECT_FALSE(RunBounce(Args(file), &o));
    EXPECT_EQ(o.status, BounceStatus::Cancelled);
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(Path("elsewhere.wav")));
    SetFreeBytesProbeForTesting(previous);
    model::InstallPromptBackend(nullptr);
}

// A given wave project as the target: the take is appended at its end (or, with flag 20, written
// from its start) in its own format; its file holds the old audio and the take afterwards. A
// cancelled bounce leaves it as it was.
TEST_F(BouncingInternTest, BounceIntoAGivenWaveProject)
{
    const std::string path = Path("given.wav");
    ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", path, "synth", "0.1", "sine", "100",
                         "vol", "0.25"}));
    const std::vector<int32_t> before = ReadInts(path);
    ASSERT_EQ(before.size(), 2u * 4800u);
    std::string why;
    ProjektInfo* target = OpenWaveFileAsProjekt(path.c_str(), &why);
    ASSERT_NE(target, nullptr) << why;
    project_->pi_RangeInfo.ri_Left = 0;
    project_->pi_RangeInfo.ri_Right = 6000;
    char name[MAX_PATH] = "";
    ProjektInfo* result = BouncingIntern(project_, 0, 0, 1, 0, 0, name, nullptr, 0, nullptr, 0, target, 0,
                                         kBounceNoDither | kBounceNoTake, 0, -1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(result, target);
    EXPECT_EQ(target->pi_Length, 4800 + 6000);
    EXPECT_STREQ(name, path.c_str());
    const std::vector<int32_t> after = ReadInts(path);
    ASSERT_EQ(after.size(), 2u * 10800u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    // The take equals the render of the range; its first frames hold the master chain's latency
    // pre-roll, which a range bounce renders differently from a render of the whole project.
    const std::vector<float> reference = OfflineRender(6000);
    int32_t worst = 0;
    for (size_t i = 2 * 300; i < 2 * 6000; ++i)
    {
        const int32_t want = std::clamp<int32_t>(static_cast<int32_t>(reference[i] * 32768.0f), -32768, 32767);
        worst = std::max(worst, std::abs((after[2 * 4800 + i] >> 16) - want));
    }
    EXPECT_LE(worst, 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".take.wav"));

    // A cancelled bounce: nothing changes.
    SetBounceWriteFaultForTest(1000);
    EXPECT_EQ(BouncingIntern(project_, 0, 0, 1, 0, 0, name, nullptr, 0, nullptr, 0, target, 0, kBounceNoDither, 0, -1,
                             nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(target->pi_Length, 10800);
    EXPECT_EQ(ReadInts(path), after);

    // From the start (flag 20): the take overwrites the beginning, the length stays.
    ASSERT_EQ(BouncingIntern(project_, 0, 0, 1, 0, 0, name, nullptr, 0, nullptr, 0, target, 0,
                             kBounceNoDither | kBounceFromTargetStart | kBounceNoTake, 0, -1, nullptr, nullptr, nullptr,
                             nullptr),
              target);
    EXPECT_EQ(target->pi_Length, 10800);
    // (The master chain's delay line still holds the end of the last bounce for its first 300
    // frames.)
    const std::vector<int32_t> again = ReadInts(path);
    ASSERT_EQ(again.size(), after.size());
    EXPECT_TRUE(std::equal(again.begin() + 2 * 300, again.begin() + 2 * 6000, after.begin() + 2 * (4800 + 300)));
    EXPECT_TRUE(std::equal(again.begin() + 2 * 6000, again.end(), after.begin() + 2 * 6000));
    DeleteProjekt(target);
}

// The RAM road: the bounced audio becomes a RAM wave project (".rap" beside the file), the
// bounced file goes, and the RAM project holds the same samples.
TEST_F(BouncingInternTest, RamProjectFromTheResult)
{
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("ram.wav").c_str());
    ProjektInfo* result = BouncingIntern(project_, 1, 0, 0, 0, 0, file, nullptr, 0, nullptr, 0, nullptr, 0,
                                         kBounceNoDither | kBounceNoTake, 0, -1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    const std::vector<int32_t> bounced = ReadInts(file);
    ASSERT_EQ(bounced.size(), 2u * kFrames);
    ProjektInfo* ram = MakeRamProjectFromResult(result);
    ASSERT_NE(ram, nullptr);
    ASSERT_NE(ram, result);
    EXPECT_EQ(ram->pi_Kind, PI_KIND_WAVE);
    EXPECT_EQ(ram->pi_Length, kFrames);
    EXPECT_EQ(std::string(ram->pi_Name), "ram.rap");
    EXPECT_FALSE(std::filesystem::exists(file));
    auto* t = static_cast<SampleInfo*>(GetHead(&ram->pi_Tracks));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->si_Channels, 2);
    EXPECT_TRUE(t->si_Flags & SI_MEM_RAM);
    VPointer* vp = CreateSamplePointer(t, 0, VP_READ, __FILE__, __LINE__, 1);
    ASSERT_NE(vp, nullptr);
    for (size_t i = 0; i < bounced.size(); ++i)
        ASSERT_EQ(static_cast<int32_t>(ReadSampleAsFloat(vp)), bounced[i] >> 16) << i;
    FreeVPointer(vp, __FILE__, __LINE__);
    DeleteProjekt(ram);
}

// Refused requests name their reason and write nothing.
TEST_F(BouncingInternTest, RequestsNotServedWriteNothing)
{
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", Path("no.wav").c_str());
    BounceArguments a = Args(file);
    BounceOutcome o;
    a.bounceFlags |= kBounceSurround;
    EXPECT_FALSE(RunBounce(a, &o));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The output unit is taken by someone else: the target made for the run goes again.
    a.bounceFlags = kBounceNoDither;
    {
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = 1024;
        ASSERT_EQ(PreparePlaybackProject(project_, settings, playback), 1);
        UnitOpenSettings unit;
        unit.block.studioBuffer = unit.block.ramBuffer = 1024;
        ASSERT_EQ(OpenBounceOutputUnits(&playback.Engine(), project_, 0, 0, unit), 1);
        EXPECT_FALSE(RunBounce(a, &o));
        EXPECT_EQ(o.status, BounceStatus::Refused);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(std::string(file) + ".bouncing"));
        CloseBounceOutputUnits(&playback.Engine());
        ReleasePlaybackProject(playback);
    }
    a.project = nullptr;
    EXPECT_FALSE(RunBounce(a, &o));
    EXPECT_EQ(o.status, BounceStatus::NoProject);
}
} // namespace
} // namespace halmora::bounce
