// A virtual project made with the data model's records (tracks with their mixer channels and
// route tables, objects on WAV files that sox wrote) and rendered through the program's path:
// the production preparation, the output units and the unit block entry.
#include "model/records/ObjectVolume.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "model/tracks/SampleLife.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "playback/ChannelInsert.h"
#include "playback/ChannelRecords.h"
#include "playback/LatencyCompensation.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectPlayback.h"
#include "playback/UnitFades.h"

#include "EngineFormatGuard.h"
#include "ModelProjectFixture.h"

#include "EffectTestKit.h"
#include "effects/EffectSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halmora;

namespace
{
constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = 4800; // the sources: 0.1 s of stereo 16-bit
constexpr int32_t kBlock = 1024;

class ProjectPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!halmora::testing::ToolExists("sox"))
            GTEST_SKIP() << "sox is not installed";
        // Pool blocks are never given back (as in the program): the pools outlive the test.
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        store_ = std::make_unique<ProjectStore>();
        modelproject::StartModelStore(*store_, *keptPools->back());
        dir_ = std::filesystem::temp_directory_path() /
               ("halmora-playback-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        if (!store_)
            return;
        playback_.reset();
        FreeMasterChains(project_); // made by the preparation (the effect set-up is not installed here)
        modelproject::DeleteChannelProject(project_);
        for (SampleInfo* s : sources_)
            DeleteSample(nullptr, s, 0);
        for (auto& c : channels_)
            FreeTrackRouteTable(&c->mc_Routes);
        g_ProjectStore = nullptr;
        model::SetStorePools(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // A stereo 16-bit WAV file of two sines written by sox, opened as a source track.
    SampleInfo* Source(const std::string& name, int32_t hz)
    {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", std::to_string(kRate), "-b", "16", "-c", "2", path, "synth",
                                      std::to_string(static_cast<double>(kFrames) / kRate), "sine",
                                      std::to_string(hz), "sine", std::to_string(hz * 3 / 2), "vol", "0.4"})
                        .has_value());
        SampleInfo* si = modelproject::OpenStereoWav(path, kFrames, kRate);
        EXPECT_NE(si, nullptr) << path;
        if (si)
        {
            sources_.push_back(si);
            values_[si] = RawValues(path);
        }
        return si;
    }
    // What sox reads from the file: the reference.
    static std::vector<float> RawValues(const std::string& path)
    {
        const auto raw = halmora::testing::RunTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
        std::vector<float> v;
        if (!raw)
            return v;
        for (size_t i = 0; i + 1 < raw->size(); i += 2)
        {
            int16_t x;
            std::memcpy(&x, raw->data() + i, 2);
            v.push_back(static_cast<float>(x) / 32768.0f);
        }
        return v;
    }
    float Value(SampleInfo* source, int64_t frame, int32_t side)
    {
        const std::vector<float>& v = values_[source];
        const size_t i = static_cast<size_t>(2 * frame + side);
        return frame >= 0 && i < v.size() ? v[i] : 0.0f;
    }

    // A virtual project of `tracks` tracks, each with a default track channel on unit 0.
    ProjektInfo* Project(int32_t tracks)
    {
        project_ = modelproject::NewChannelProject(tracks, kRate, kFrames, dir_.string() + "/", channels_);
        EXPECT_NE(project_, nullptr);
        return project_;
    }
    SampleInfo* TrackAt(int32_t index) { return modelproject::TrackAt(project_, index); }
    static PlayListEntry* AddObject(SampleInfo* track, SampleInfo* source, int64_t start, int64_t end)
    {
        return modelproject::AddSourceObject(track, source, start, end);
    }
    static TrackRoute* Route(MixerChannel* channel, int32_t target, uint32_t kind, float gain)
    {
        int32_t slot = -1;
        TrackRoute* r = FindTrackRouteSlot(&channel->mc_Routes, target, true, &slot, kind, -1);
        if (r)
            r->tr_Gain = gain;
        return r;
    }

    // Bounces the prepared project through unit 0: `blocks` blocks, stop at the end.
    std::vector<float> Bounce(int32_t blocks)
    {
        std::vector<float> out;
        UnitOpenSettings settings;
        settings.block.studioBuffer = kBlock;
        settings.playMode = 0x8;
        if (OpenBounceOutputUnits(&playback_->Engine(), project_, 0, 0, settings) != 1)
            return out;
        AudioOutUnit* unit = GetAudioOutUnit(0);
        for (int32_t b = 0; b < blocks && RenderUnitBlock(unit, 0, true); ++b)
            out.insert(out.end(), unit->aou_WorkBuffer.get(), unit->aou_WorkBuffer.get() + 2 * kBlock);
        CloseBounceOutputUnits(&playback_->Engine());
        return out;
    }
    bool Prepare()
    {
        playback_ = std::make_unique<PlaybackProject>();
        PlaybackSetupSettings settings;
        settings.maxFrames = kBlock;
        return PreparePlaybackProject(project_, settings, *playback_) == 1;
    }

    EngineFormatGuard format_{kEngineFloat};
    std::unique_ptr<ProjectStore> store_;
    std::filesystem::path dir_;
    ProjektInfo* project_ = nullptr;
    std::vector<SampleInfo*> sources_;
    std::map<SampleInfo*, std::vector<float>> values_;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
    std::unique_ptr<PlaybackProject> playback_;
};
} // namespace

// Track 0 plays A at main-output level 0.5 and sends a quarter of it to the bus; track 1
// plays B from frame 1000 into the bus (its main output is the bus, by the state bit); the bus
// plays to unit 0.
TEST_F(ProjectPlaybackTest, RecordsOfTracksChannelsRoutesAndObjectsRenderThroughTheUnit)
{
    SampleInfo* a = Source("a.wav", 440);
    SampleInfo* b = Source("b.wav", 1000);
    ASSERT_TRUE(a && b && Project(3));
    SampleInfo* t0 = TrackAt(0);
    SampleInfo* t1 = TrackAt(1);
    SampleInfo* bus = TrackAt(2);
    AddObject(t0, a, 0, kFrames);
    AddObject(t1, b, 1000, kFrames);
    Route(t0->si_MixerChannel, kRouteMainOutput, ROUTE_OUTPUT, 0.5f);
    Route(t0->si_MixerChannel, 2, 0, 0.25f);
    t1->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    t1->si_MixerChannel->mc_Output = 2;
    bus->si_TypeFlags |= SITY_SUBMIX_BUS | SITY_AUX_BUS;
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(playback_->ReaderCount(), 2);

    const std::vector<float> out = Bounce(5);
    ASSERT_EQ(out.size(), 2u * 5 * kBlock);
    for (int64_t k = 0; k < 5 * kBlock; ++k)
        for (int32_t c = 0; c < 2; ++c)
        {
            // The project (and the bounce, which stops at its end) is kFrames long.
            const float expected =
                k < kFrames ? 0.5f * Value(a, k, c) + 0.25f * Value(a, k, c) + Value(b, k - 1000, c) : 0.0f;
            ASSERT_NEAR(out[static_cast<size_t>(2 * k + c)], expected, 1e-6f) << "frame " << k << " side " << c;
        }
}

// The second track of a linked pair (marked in its sample flags) hears one side: with only its
// own channel marked, its left side is cleared; the first track of the pair plays both.
TEST_F(ProjectPlaybackTest, TheSecondTrackOfALinkedPairPlaysTheSideItsChannelMarkLeaves)
{
    SampleInfo* a = Source("a.wav", 440);
    ASSERT_TRUE(a && Project(2));
    AddObject(TrackAt(0), a, 0, kFrames);
    AddObject(TrackAt(1), a, 0, kFrames);
    TrackAt(1)->si_Flags |= SI_ODD_TRACK;
    TrackAt(0)->si_MixerChannel->mc_Flags &= ~MC_F_TRACK;
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(playback_->Track(0)->pairPartner, nullptr);
    EXPECT_EQ(playback_->Track(1)->pairPartner, playback_->Track(0));
    const std::vector<float> out = Bounce(1);
    ASSERT_EQ(out.size(), 2u * kBlock);
    for (int64_t k = 0; k < kBlock; ++k)
    {
        ASSERT_NEAR(out[static_cast<size_t>(2 * k)], Value(a, k, 0), 1e-6f) << "frame " << k;
        ASSERT_NEAR(out[static_cast<size_t>(2 * k + 1)], 2.0f * Value(a, k, 1), 1e-6f) << "frame " << k;
    }
}

// Every track opens a reader for its source, however many there are: each pins a page of the
// page pool, whose limit grows while the project is prepared.
TEST_F(ProjectPlaybackTest, ProjectOfManyTracksOpensEveryReader)
{
    constexpr int32_t kTracks = 20;
    ASSERT_TRUE(Project(kTracks));
    float sum = 0.0f;
    for (int32_t i = 0; i < kTracks; ++i)
    {
        SampleInfo* source = Source("s" + std::to_string(i) + ".wav", 200 + 50 * i);
        ASSERT_TRUE(source);
        AddObject(TrackAt(i), source, 0, kFrames);
        sum += Value(source, 500, 0);
    }
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(playback_->ReaderCount(), kTracks);
    EXPECT_EQ(store_->sb_PageLimit, 8 + kTracks * SampleSourceReader::kPinnedPages);
    const std::vector<float> out = Bounce(1);
    ASSERT_EQ(out.size(), 2u * kBlock);
    EXPECT_NEAR(out[2 * 500], sum, 1e-5f);
    ReleasePlaybackProject(*playback_);
    EXPECT_EQ(store_->sb_PageLimit, 8);
}

// Tracks on the master's output play through the master bus track (whose effects run); a
// playing unit meters the tracks into their settings blocks and level queues, marks the clips
// of a track driven past full scale, and fades its blocks at the start and at a stop.
TEST_F(ProjectPlaybackTest, MasterBusTrackMetersClipsAndFadesOfAPlayingUnit)
{
    fxtest::RegisterTestEffect(700, fxtest::GainRecipe());
    SampleInfo* a = Source("a.wav", 440);
    SampleInfo* b = Source("b.wav", 1000);
    ASSERT_TRUE(a && b && Project(3));
    AddObject(TrackAt(0), a, 0, kFrames);
    halmora::model::SetObjectVolumeWord(*AddObject(TrackAt(1), b, 0, kFrames),
                                        4 * 65535); // b four times louder: it clips
    MixerChannel* masterTrack = TrackAt(2)->si_MixerChannel;
    masterTrack->mc_Flags |= MC_F_MASTER_TRACK | MC_F_INSERTS_ON;
    // The master chain (its fader at unity) ends with an effect that halves the signal.
    InitProjectMasterChain(project_);
    IAudioEffect* half = CreateAudioEffect(700, nullptr, 0);
    half->SetParameterValueById(0, 0.5f, false);
    ASSERT_EQ(project_->pi_MasterEffects[0]->AddEffect(half), 0);
    ASSERT_TRUE(Prepare());

    UnitOpenSettings settings;
    settings.block.studioBuffer = kBlock;
    AudioOutUnit* unit = GetAudioOutUnit(0);
    ASSERT_EQ(OpenAudioOutUnit(unit, &playback_->Engine(), project_, -1, nullptr, 0, settings), 1);
    ASSERT_EQ(PreLoadRenderUnit(unit), 1);
    unit->aou_Port = 0;
    unit->aou_FadeFlags = UNIT_FADE_IN_NEXT; // as a start asks
    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    const float* w = unit->aou_WorkBuffer.get();
    for (int64_t k = 0; k < kBlock; ++k)
    {
        const float fade = static_cast<float>(16383.0 / 16384.0 * 65535.0 / 65536.0 * static_cast<double>(k) / kBlock);
        ASSERT_NEAR(w[2 * k + 1], fade * 0.5f * (Value(a, k, 1) + 4.0f * Value(b, k, 1)), 1e-5f) << k;
    }

    const auto* peaks = reinterpret_cast<const float*>(GetTrackSettingsBlock(TrackAt(0), 0)) + 1608;
    float peak = 0.0f;
    for (int64_t k = 0; k < kBlock; ++k)
        peak = std::max(peak, std::fabs(Value(a, k, 0)) * 32768.0f);
    EXPECT_NEAR(peaks[0], peak, 1.0f);
    LevelEvent e;
    int32_t events = 0;
    while (playback_->TrackLevels(0)->Pop(&e))
        ++events;
    EXPECT_EQ(events, 11) << "1024 frames in chunks of 102";
    const auto* loud = reinterpret_cast<const float*>(GetTrackSettingsBlock(TrackAt(1), 0)) + 1608;
    EXPECT_EQ(loud[0], 33000.0f) << "the clip mark";
    EXPECT_EQ(loud[10], 33000.0f);
    EXPECT_GT(playback_->Engine().masterPeaks[0], 0.0f);

    // A stop fades the block out, to one step above silence.
    unit->aou_FadeFlags = UNIT_STOP_REQUESTED;
    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    EXPECT_LT(std::fabs(w[2 * (kBlock - 1)]), 0.002f * std::fabs(w[2]) + 1e-6f);
    EXPECT_NE(w[2], 0.0f);
    masterTrack->mc_Effects = nullptr;
    masterTrack->mc_EffectCount = 0;
    CloseAudioOutUnit(unit);
}
