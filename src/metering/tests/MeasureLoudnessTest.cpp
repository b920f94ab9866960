#include "LoudnessSignals.h"
#include "ModelProjectFixture.h"
#include "metering/LoudnessNormalization.h"
#include "metering/MeasureLoudness.h"
#include "metering/OfflineLoudnessMeter.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "model/store/SampleCancel.h"
#include "model/store/VPointer.h"
#include "model/tracks/SampleLife.h"
#include "effects/EffectSetup.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>

namespace halmora
{
namespace
{
using loudnesstest::SineSequence;

// Wave projects of the program's list whose first track is a 16-bit memory sample holding the
// given interleaved frames.
class MeasureLoudnessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_ProjectStore)
            return;
        static auto* store = new ProjectStore{};
        model::InitStorePools(&store->sb_Pools);
        model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        store->sb_PageLimit = 8;
        g_ProjectStore = store;
    }
    void TearDown() override
    {
        ResetSampleCancelState();
        for (auto& p : projects_)
        {
            if (!unlisted_.count(p.get()))
                RemoveLocked(p.get(), &g_ProjectStore->sb_Projekts.cl_Count, -2);
            while (ListNode* node = RemHeadLocked(&p->pi_Tracks, &p->pi_Mode, -2))
            {
                auto* s = static_cast<SampleInfo*>(node);
                MyGlobalFreeMemPtr(s->si_Extension, sizeof(SiExtension), 9);
                s->si_Extension = nullptr;
                DeleteSample(nullptr, s, 0);
            }
        }
        projects_.clear();
        unlisted_.clear();
    }

    // Out of the program's list: deleting a virtual project closes the wave projects it no
    // longer uses, and these records are the fixture's.
    void Unlist(ProjektInfo* p)
    {
        RemoveLocked(p, &g_ProjectStore->sb_Projekts.cl_Count, -2);
        unlisted_.insert(p);
    }

    ProjektInfo* WaveProject(const std::vector<float>& frames, int32_t channels, int32_t rate = 48000,
                             const std::string& file = "", DWORD extraFlags = 0)
    {
        const auto length = static_cast<int64_t>(frames.size()) / channels;
        auto p = std::make_unique<ProjektInfo>();
        p->pi_Kind = PI_KIND_WAVE;
        p->pi_Length = length;
        p->pi_SampleRate = rate;
        InitList(&p->pi_Tracks, &p->pi_Mode);
        NewSample request{};
        request.ns_Length = static_cast<int64_t>(frames.size());
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM;
        SampleInfo* s = CreateSample(nullptr, &request, nullptr, 0);
        EXPECT_NE(s, nullptr);
        s->si_Channels = channels;
        s->si_Flags |= extraFlags;
        s->si_Projekt = p.get();
        s->si_SampleRate = rate;
        auto* ext = static_cast<SiExtension*>(MyGlobalAllocMemPtr(sizeof(SiExtension), 9));
        std::memset(static_cast<void*>(ext), 0, sizeof(SiExtension));
        std::snprintf(ext->ext_FileName, sizeof ext->ext_FileName, "%s", file.c_str());
        s->si_Extension = ext;
        VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, __FILE__, __LINE__, 1);
        for (const float v : frames)
        {
            WriteSampleScaled(vp, std::round(v * 32767.0f));
        }
        FreeVPointer(vp, __FILE__, __LINE__);
        AddTailLocked(&p->pi_Tracks, s, &p->pi_Mode, -2);
        AddTailLocked(&g_ProjectStore->sb_Projekts.cl_List, p.get(), &g_ProjectStore->sb_Projekts.cl_Count, -2);
        projects_.push_back(std::move(p));
        return projects_.back().get();
    }

    static LoudnessAnalyzerParas NoTruePeak()
    {
        LoudnessAnalyzerParas params;
        params.bTruePeakMeasure = false;
        return params;
    }

    std::vector<std::unique_ptr<ProjektInfo>> projects_;
    std::set<ProjektInfo*> unlisted_;
};

TEST_F(MeasureLoudnessTest, WaveProjectRangesAndDualMonoObjects)
{
    const int32_t rate = 48000;
    ProjektInfo* stereo = WaveProject(SineSequence(rate, {{10, -23}}, {0, 0}), 2, rate);
    LoudnessResults r;
    ASSERT_TRUE(MeasureLoudness(stereo, &r, NoTruePeak(), -1, -1, 0, nullptr, nullptr));
    EXPECT_NEAR(PowerToLufs(r.integrated), -23.0, 0.1);
    EXPECT_NEAR(PowerToLufs(r.shortTerm), -23.0, 0.1);

    // A range: 2 s of −26 dBFS in front of 10 s at −20; measured only the second part.
    ProjektInfo* steps = WaveProject(SineSequence(rate, {{2, -26}, {10, -20}}, {0, 0}), 2, rate);
    LoudnessResults tail;
    ASSERT_TRUE(MeasureLoudness(steps, &tail, NoTruePeak(), 2 * rate, -1, 0, nullptr, nullptr));
    EXPECT_NEAR(PowerToLufs(tail.integrated), -20.0, 0.1);

    // A mono object's source measured as two equal channels: 3 dB above one channel.
    ProjektInfo* mono = WaveProject(SineSequence(rate, {{10, -23}}, {0}), 1, rate);
    LoudnessResults single;
    ASSERT_TRUE(MeasureLoudness(mono, &single, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    PlayListEntry object{};
    object.ple_SI = static_cast<SampleInfo*>(GetHead(&mono->pi_Tracks));
    object.ple_Gain = 65535;
    LoudnessResults dual;
    ASSERT_TRUE(MeasureLoudness(nullptr, &dual, NoTruePeak(), 0, -1, 0, nullptr, &object));
    EXPECT_NEAR(PowerToLufs(dual.integrated) - PowerToLufs(single.integrated), 3.01, 0.02);
    // Not built yet: the object bounce falls back to the source, measured the same way.
    LoudnessResults bounced;
    ASSERT_TRUE(MeasureLoudness(nullptr, &bounced, NoTruePeak(), 0, -1, kLoudnessBounceObject, nullptr, &object));
    EXPECT_FLOAT_EQ(bounced.integrated, dual.integrated);
}

TEST_F(MeasureLoudnessTest, SurroundWeightsComeFromTheLayout)
{
    const int32_t rate = 48000;
    // 5.1 with a loud LFE: the LFE does not count, the surrounds weigh 1.41.
    const std::vector<float> frames = SineSequence(rate, {{5, -26}}, {0, 0, 0, 6, 0, 0});
    ProjektInfo* p = WaveProject(frames, 6, rate);
    LoudnessResults r;
    ASSERT_TRUE(MeasureLoudness(p, &r, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    const LoudnessResults reference = loudnesstest::MeasureLoudnessOnly(frames, rate, 6);
    EXPECT_NEAR(PowerToLufs(r.integrated), PowerToLufs(reference.integrated), 0.01);
    // Three fronts at 1 and two surrounds at 1.41 over one −26 dBFS sine per channel.
    EXPECT_NEAR(PowerToLufs(r.integrated), -26.0 - 3.01 + 10 * std::log10(3 + 2 * 1.41), 0.1);
}

TEST_F(MeasureLoudnessTest, FailuresLeaveTheResultsAndACancelKeepsThePart)
{
    const int32_t rate = 48000;
    ProjektInfo* p = WaveProject(SineSequence(rate, {{6, -23}}, {0, 0}), 2, rate);
    LoudnessResults untouched;
    untouched.integrated = 0.5f;
    EXPECT_FALSE(MeasureLoudness(nullptr, &untouched, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    ProjektInfo stranger{};
    InitList(&stranger.pi_Tracks, &stranger.pi_Mode);
    stranger.pi_Length = 100;
    EXPECT_FALSE(MeasureLoudness(&stranger, &untouched, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    EXPECT_FALSE(MeasureLoudness(p, &untouched, NoTruePeak(), 100, 100, 0, nullptr, nullptr));
    EXPECT_EQ(untouched.integrated, 0.5f);

    // The progress clears the continue flag after 3 s: false, with those 3 s measured.
    struct CancelAt : LoudnessProgress
    {
        int64_t at;
        int64_t last = 0;
        explicit CancelAt(int64_t a) : at(a) {}
        void SetPosition(int64_t done, int64_t) override
        {
            last = done;
            if (done >= at)
                GetSampleCancelState().continueFlag = 0;
        }
    } cancel(3 * rate);
    LoudnessResults part;
    EXPECT_FALSE(MeasureLoudness(p, &part, NoTruePeak(), 0, -1, 0, &cancel, nullptr));
    EXPECT_EQ(cancel.last, 3 * rate);
    EXPECT_NEAR(PowerToLufs(part.integrated), -23.0, 0.1);
    EXPECT_EQ(part.framesMeasured, 3 * rate);
}

TEST_F(MeasureLoudnessTest, SplitChannelSetsReadEveryFileOfTheSet)
{
    const int32_t rate = 48000;
    // Six channel files of one set; the LFE file carries a loud tone that must not count.
    const std::vector<double> gains = {0, 0, 0, 10, 0, 0};
    ProjektInfo* first = nullptr;
    for (int32_t c = 0; c < 6; ++c)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/set/take_ch%03d.wav", c + 1);
        ProjektInfo* p = WaveProject(SineSequence(rate, {{4, -26}}, {gains[static_cast<size_t>(c)]}), 1, rate, name,
                                     SI_SPLIT_CHANNELS);
        if (c == 2)
            first = p;
    }
    LoudnessResults r;
    ASSERT_TRUE(MeasureLoudness(first, &r, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    EXPECT_NEAR(PowerToLufs(r.integrated), -26.0 - 3.01 + 10 * std::log10(3 + 2 * 1.41), 0.1);

    // A set with a channel missing is not measured.
    ProjektInfo* lonely = WaveProject(SineSequence(rate, {{1, -26}}, {0}), 1, rate, "/tmp/other/a_ch002.wav",
                                      SI_SPLIT_CHANNELS);
    LoudnessResults none;
    EXPECT_FALSE(MeasureLoudness(lonely, &none, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
}

TEST_F(MeasureLoudnessTest, BextFieldsOfAProjectAndOfAMeterRange)
{
    const int32_t rate = 48000;
    ProjektInfo* p = WaveProject(SineSequence(rate, {{6, -23}}, {0, 0}), 2, rate);
    int16_t fields[5] = {};
    ASSERT_EQ(MeasureProjectBextLoudness(p, fields), 0);
    EXPECT_NEAR(fields[0], -2300, 10);
    EXPECT_NEAR(fields[2], -2300, 10); // a sine of −23 dBFS peaks at −23 dBTP
    EXPECT_EQ(MeasureProjectBextLoudness(nullptr, fields), -1);

    OfflineLoudnessMeter meter;
    ASSERT_TRUE(meter.Measure(p, 0, 0));
    ASSERT_TRUE(meter.MeasureRange(0, -1));
    EXPECT_NEAR(PowerToLufs(meter.Results().integrated), -23.0, 0.1);
    auto* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    meter.WriteBextLoudness(track);
    EXPECT_EQ(track->si_Extension->ext_Broadcast.LoudnessValue, fields[0]);
    LoudnessResults back;
    ASSERT_TRUE(ReadBextLoudness(track, &back));
    EXPECT_NEAR(PowerToLufs(back.integrated), fields[0] / 100.0, 1e-3);
}
// A virtual project is measured as the bounce renders it: one track playing a stereo file of a
// −23 dBFS sine (written by sox) through a unity channel reads −23 LUFS; the fader counts.
TEST_F(MeasureLoudnessTest, VirtualProjectsAreMeasuredThroughTheRenderer)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox is not installed";
    const int32_t rate = 48000;
    const int64_t frames = 6 * rate;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halmora-measure-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "tone.wav").string();
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", file, "synth", "6",
                                           "sine", "1000", "vol", std::to_string(std::pow(10.0, -23.0 / 20.0))})
                    .has_value());
    const int32_t previousFormat = GetEngineSampleFormat();
    SetEngineSampleFormat(kEngineFloat);
    std::vector<std::unique_ptr<MixerChannel>> channels;
    ProjektInfo* project = modelproject::NewChannelProject(1, rate, frames, dir.string() + "/", channels);
    ASSERT_NE(project, nullptr);
    SampleInfo* source = modelproject::OpenStereoWav(file, frames, rate);
    ASSERT_NE(source, nullptr);
    SampleInfo* track = modelproject::TrackAt(project, 0);
    modelproject::AddSourceObject(track, source, 0, frames);
    track->si_MixerChannel->mc_CenterReduction = 0;

    LoudnessResults r;
    EXPECT_TRUE(MeasureLoudness(project, &r, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    EXPECT_NEAR(PowerToLufs(r.integrated), -23.0, 0.1);
    EXPECT_EQ(r.framesMeasured, frames);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State, UnitClosed); // the unit is free again

    // Half the fader's gain: 6 dB less.
    track->si_MixerChannel->mc_Volume =
        static_cast<float>(0.5 * 65535.0 - 32768.0);
    LoudnessResults quieter;
    EXPECT_TRUE(MeasureLoudness(project, &quieter, NoTruePeak(), 0, -1, 0, nullptr, nullptr));
    EXPECT_NEAR(PowerToLufs(quieter.integrated), -23.0 - 6.02, 0.1);

    FreeMasterChains(project);
    modelproject::DeleteChannelProject(project);
    DeleteSample(nullptr, source, 0);
    SetEngineSampleFormat(previousFormat);
    std::filesystem::remove_all(dir);
}
// Normalisation over the objects of a virtual project whose sources are wave projects.
TEST_F(MeasureLoudnessTest, NormalisationSetsObjectGains)
{
    const int32_t rate = 48000;
    const int64_t frames = 12 * rate;
    ProjektInfo* quiet = WaveProject(SineSequence(rate, {{12, -30}}, {0, 0}), 2, rate);
    ProjektInfo* right = WaveProject(SineSequence(rate, {{12, -23.4}}, {0, 0}), 2, rate);
    std::vector<std::unique_ptr<MixerChannel>> channels;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halmora-normalise-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ProjektInfo* project = modelproject::NewChannelProject(2, rate, frames, dir.string() + "/", channels);
    ASSERT_NE(project, nullptr);
    const auto first = [](ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); };
    PlayListEntry* a = modelproject::AddSourceObject(modelproject::TrackAt(project, 0), first(quiet), 0, frames);
    PlayListEntry* b = modelproject::AddSourceObject(modelproject::TrackAt(project, 1), first(right), 0, frames);
    // An object whose measurement fails (an empty source range) keeps its gain.
    PlayListEntry* failed = modelproject::AddSourceObject(modelproject::TrackAt(project, 1), first(quiet), 0, 0);
    failed->ple_Gain = 40000;

    LoudnessSettings settings;
    settings.normalization.shortProgramDurationInSeconds = 5.0;
    settings.normalization.ofxCalculation = 0;
    settings.meter.analyzer.bTruePeakMeasure = false;
    const auto reset = [&](LONG gainA, LONG gainB) {
        a->ple_Gain = gainA;
        b->ple_Gain = gainB;
    };

    // Measuring only changes nothing and keeps the results.
    reset(65535, 30000);
    std::vector<ObjectLoudnessResult> measured;
    MeasureObjectsLoudness(project, &measured, &settings);
    ASSERT_EQ(measured.size(), 3u);
    EXPECT_EQ(a->ple_Gain, 65535);
    EXPECT_NEAR(PowerToLufs(measured[0].results.integrated), -30.0, 0.1);
    EXPECT_FALSE(measured[2].measured);

    // −30 LUFS gets +7 dB; −23.4 lies inside the tolerance and goes back to unity.
    std::string report;
    EXPECT_TRUE(NormalizeObjectsLoudness(project, &report, &measured, &settings, false));
    EXPECT_NEAR(a->ple_Gain, 65535 * std::pow(10.0, 7.0 / 20.0), 65535 * 0.012);
    EXPECT_EQ(b->ple_Gain, 65535);
    EXPECT_EQ(failed->ple_Gain, 40000);
    EXPECT_TRUE(report.empty());

    // One common change: the most restrictive ratio (0.5 for b at twice unity) for both.
    reset(65535, 131070);
    settings.normalization.lnpFlags |= kLnpCommonGain;
    settings.meter.analyzer.luRef = -30.0f; // a needs unity, b about a quarter of its gain
    EXPECT_TRUE(NormalizeObjectsLoudness(project, &report, nullptr, &settings, true));
    const double ratio = std::pow(10.0, -(PowerToLufs(measured[1].results.integrated) + 30.0) / 20.0) / 2.0;
    EXPECT_NEAR(a->ple_Gain, 65535 * ratio, 30);
    EXPECT_NEAR(b->ple_Gain, 131070 * ratio, 30);

    // A gain beyond the object's range is clamped.
    reset(65535, 65535);
    settings.normalization.lnpFlags = 0;
    settings.normalization.truePeakAction = 0;
    settings.meter.analyzer.luRef = 80.0f;
    NormalizeObjectsLoudness(project, &report, nullptr, &settings, false);
    EXPECT_EQ(a->ple_Gain, kMaxObjectGainWord);

    Unlist(quiet);
    Unlist(right);
    FreeMasterChains(project);
    modelproject::DeleteChannelProject(project);
    std::filesystem::remove_all(dir);
}
} // namespace
} // namespace halmora
