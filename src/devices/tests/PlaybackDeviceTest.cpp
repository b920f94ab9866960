// The program's playback path on output devices: a project made of model records (tracks on
// WAV files that sox wrote) is played with the play/stop toggle through the audio-out units,
// the "Play" thread and the device layer onto simulated wave-out devices (and JACK's dummy
// back-end when jackd is installed); what the devices played is compared with the offline
// render of the same project through the same renderer.
#include "DeviceTestSupport.h"

#include "devices/DeviceInstall.h"
#include "devices/WaveOut.h"
#include "effects/EffectSetup.h"
#include "model/base/ChangeChannel.h"
#include "model/records/ProjectStore.h"
#include "model/store/seams/GuiServices.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/SampleLife.h"
#include "platform/audio/WaveApi.h"
#include "platform/testing/RealtimeCheck.h"
#include "platform/testing/ToolRunner.h"
#include "playback/DeviceClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/Dither.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/ProjectPlayback.h"
#include "playback/RenderWorkers.h"
#include "playback/SampleConvert.h"
#include "playback/Transport.h"
#include "model/projects/ProjektClose.h"
#include "projectio/ZezSourceFiles.h"

#include "EngineFormatGuard.h"
#include "ModelProjectFixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace halmora;

constexpr int32_t kPlayRate = 48000;
constexpr int64_t kPlayFrames = 9000;
constexpr int32_t kPlayBlock = 1024;
constexpr int32_t kPlayPeriod = 64;

std::atomic<int32_t> g_playStopCommands{0};
void PlayCountStopCommand() { g_playStopCommands.fetch_add(1); }
// "NoPlayStartStopFades" on: the device output is the render, sample for sample.
int32_t PlayNoFades(int32_t id) { return id == 8 ? 1 : 0; }

audio::WaveDeviceSpec PlaySimulated(const char* name)
{
    audio::WaveDeviceSpec spec{name, "simulated", 2, true, {}};
    spec.settings.Set("buffer", std::to_string(kPlayPeriod));
    spec.settings.Set("rate", std::to_string(kPlayRate));
    spec.settings.Set("captureFrames", "65536");
    return spec;
}

class PlaybackDeviceTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (!halmora::testing::ToolExists("sox"))
            GTEST_SKIP() << "sox is not installed";
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        store_ = std::make_unique<ProjectStore>();
        modelproject::StartModelStore(*store_, *keptPools->back());
        dir_ = std::filesystem::temp_directory_path() /
               ("halmora-playdev-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        model::ModelHooks hooks = halmora::seams::Install(model::ModelHooks{});
        hooks.factorSetting = &PlayNoFades;
        halmora::seams::Install(hooks);
        SetOptionBits(4, kFlags4AsioDevice, false);
        SetDitherSettings(kDitherNone, 0.5f);
        model::WriteSettingsInt(nullptr, "Factors", "StudioBuffer", kPlayBlock);
        model::WriteSettingsInt(nullptr, "Factors", "BufferNumber", 4);
        model::WriteSettingsInt(nullptr, "Factors", "Flags2", 0x200); // 16-bit output
        RegisterPlaybackWithDevices();
        SetPlayStopPoster(&PlayCountStopCommand);
        g_playStopCommands = 0;
        ASSERT_EQ(StartPlayThread(), 1);
    }
    void TearDown() override
    {
        if (store_)
        {
            StopOutput(17);
            ReleasePlaybackSession();
            StopPlayThread();
            SetMultiUnitWord(0);
            FreeMasterChains(project_);
            modelproject::DeleteChannelProject(project_);
            for (SampleInfo* s : sources_)
                DeleteSample(nullptr, s, 0);
            audio::ResetWaveDevices();
            g_ProjectStore = nullptr;
            model::SetStorePools(nullptr);
            std::filesystem::remove_all(dir_);
        }
        SetPlayStopPoster(nullptr);
        SetDitherSettings(kDitherTriangular, 0.5f);
        DeviceFixture::TearDown();
    }

    void StartDevices(const std::vector<audio::WaveDeviceSpec>& devices)
    {
        audio::SetWaveOutDevices(devices);
        CountWaveDevices(&store_->sb_WaveInDevCount, &store_->sb_WaveOutDevCount);
        InitDeviceUnits();
        InitMultiChannelMMEPlayback();
    }
    SampleInfo* Source(const std::string& name, int32_t hz, int64_t frames = kPlayFrames)
    {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", std::to_string(kPlayRate), "-b", "16", "-c", "2", path,
                                               "synth", std::to_string(static_cast<double>(frames) / kPlayRate), "sine",
                                               std::to_string(hz), "sine", std::to_string(hz * 3 / 2), "vol", "0.4"})
                        .has_value());
        SampleInfo* si = modelproject::OpenStereoWav(path, frames, kPlayRate);
        EXPECT_NE(si, nullptr);
        if (si)
            sources_.push_back(si);
        return si;
    }
    // Two tracks (a on output 0 from frame 0, b on output `outputB` from frame 700).
    ProjektInfo* Project(int32_t outputB)
    {
        SampleInfo* a = Source("a.wav", 440);
        SampleInfo* b = Source("b.wav", 1000);
        project_ = modelproject::NewChannelProject(2, kPlayRate, kPlayFrames, dir_.string() + "/", channels_);
        if (!project_ || !a || !b)
            return nullptr;
        objects_.push_back(modelproject::AddSourceObject(modelproject::TrackAt(project_, 0), a, 0, kPlayFrames));
        objects_.push_back(modelproject::AddSourceObject(modelproject::TrackAt(project_, 1), b, 700, kPlayFrames));
        modelproject::TrackAt(project_, 1)->si_MixerChannel->mc_Output = outputB;
        project_->pi_RangeInfo.ri_Left = project_->pi_RangeInfo.ri_Right = 0;
        project_->pi_PlayFlags = 0;
        return project_;
    }
    // `tracks` tracks on two sources of `frames` frames, each with an equaliser band and the
    // compressor on.
    ProjektInfo* EqDynamicsProject(int32_t tracks, int64_t frames = kPlayFrames)
    {
        SampleInfo* a = Source("a.wav", 440, frames);
        SampleInfo* b = Source("b.wav", 1000, frames);
        project_ = modelproject::NewChannelProject(tracks, kPlayRate, frames, dir_.string() + "/", channels_);
        if (!project_ || !a || !b)
            return nullptr;
        for (int32_t t = 0; t < tracks; ++t)
        {
            SampleInfo* track = modelproject::TrackAt(project_, t);
            objects_.push_back(modelproject::AddSourceObject(track, t % 2 ? b : a, 100 * t, frames));
            MixerChannel& ch = *track->si_MixerChannel;
            ch.mc_Flags &= ~static_cast<uint32_t>(MC_F_EQ_OFF);
            ch.mc_Eq.bands[1].type = 5;
            ch.mc_Eq.bands[1].gain = 3.0f;
            ch.mc_Eq.bands[1].frequency = 800.0f + 100.0f * static_cast<float>(t);
            ch.mc_Dyn.flags |= DYN_F_DYN_ON;
        }
        project_->pi_RangeInfo.ri_Left = project_->pi_RangeInfo.ri_Right = 0;
        project_->pi_PlayFlags = 0;
        return project_;
    }
    // The same project rendered offline through unit 0 without a device, converted to 16 bits
    // as the device unit converts it: output `output`'s interleaved samples.
    std::vector<int16_t> OfflineRender(int32_t output, int32_t units)
    {
        PlaybackProject playback;
        PlaybackSetupSettings setup;
        setup.maxFrames = kPlayBlock;
        setup.rangeStart = 0;
        setup.rangeEnd = kPlayFrames;
        EXPECT_EQ(PreparePlaybackProject(project_, setup, playback), 1);
        UnitOpenSettings settings;
        settings.block.studioBuffer = kPlayBlock;
        settings.playMode = 0x8;
        std::vector<int16_t> out;
        if (OpenBounceOutputUnits(&playback.Engine(), project_, units > 1 ? kStartMultiUnitBounce : 0,
                                  units > 1 ? kBounceOptionMultiUnit : 0, settings) != 1)
            return out;
        AudioOutUnit* master = GetAudioOutUnit(0);
        AudioOutUnit* unit = GetAudioOutUnit(output);
        OutputDither dither;
        std::vector<int16_t> block(2 * kPlayBlock);
        for (int64_t done = 0; done < kPlayFrames + kPlayBlock; done += kPlayBlock)
        {
            if (!RenderUnitBlock(master, 0, true))
                break;

            ConvertEngineBlockForDevice(&dither, kOutput16Bit, block.data(), unit->aou_WorkBuffer.get(), kPlayBlock);
            out.insert(out.end(), block.begin(), block.end());
        }
        CloseBounceOutputUnits(&playback.Engine());
        ReleasePlaybackProject(playback);
        return out;
    }
    // Runs the devices a block at a time (the "Play" thread refills between) until the end of
    // playback is due.
    void PlayToEnd(const std::vector<HWAVEOUT>& devices, int32_t maxBlocks)
    {
        for (int32_t b = 0; b < maxBlocks && !PlaybackEndPending(); ++b)
        {
            for (HWAVEOUT d : devices)
                ASSERT_EQ(audio::RunWaveOutPeriods(d, kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
            ASSERT_TRUE(WaitForPlayThreadIdle(5000));
        }
        AudioOutUnit* u = GetAudioOutUnit(0);
        ASSERT_TRUE(PlaybackEndPending()) << "queued " << u->aou_QueuedBlocks.load() << " sent " << u->aou_FramesSent
                                          << " at " << u->aou_BlockPosition << " end " << u->aou_EndState.load() << " played "
                                          << audio::CapturedWaveOutFrames(devices[0]) << " ring " << PlayRingCount();
    }
    static std::vector<int16_t> Captured(HWAVEOUT device, int64_t frames, int32_t firstChannel = 0)
    {
        std::vector<int16_t> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        audio::ReadCapturedWaveOut(device, firstChannel, 0, frames, left.data());
        audio::ReadCapturedWaveOut(device, firstChannel + 1, 0, frames, right.data());
        std::vector<int16_t> out;
        for (int64_t i = 0; i < frames; ++i)
        {
            out.push_back(left[static_cast<size_t>(i)]);
            out.push_back(right[static_cast<size_t>(i)]);
        }
        return out;
    }
    static HWAVEOUT Handle(int32_t unit) { return reinterpret_cast<HWAVEOUT>(GetAudioOutUnit(unit)->aou_Handle); }

    EngineFormatGuard format_{kEngineFloat};
    std::unique_ptr<ProjectStore> store_;
    std::filesystem::path dir_;
    ProjektInfo* project_ = nullptr;
    std::vector<SampleInfo*> sources_;
    std::vector<PlayListEntry*> objects_;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
};

TEST_F(PlaybackDeviceTest, TheToggleOnAProjectPlaysTheOfflineRenderOnTheDevice)
{
    StartDevices({PlaySimulated("Sim A")});
    ASSERT_NE(Project(0), nullptr);
    const std::vector<int16_t> expected = OfflineRender(0, 1);
    ASSERT_GE(expected.size(), 2u * kPlayFrames);

    halmora::model::DeliverChanges();
    std::vector<halmora::model::Change> transport;
    halmora::model::ChangeSubscription starts(halmora::model::KindBit(halmora::model::ChangeKind::Transport),
                                              [&](const halmora::model::Change& c) { transport.push_back(c); });
    MySpace(project_, 0);
    ASSERT_EQ(GetPlayStateWords().playing, 1);
    // The views hear of the start, with its project.
    halmora::model::DeliverChanges();
    ASSERT_EQ(transport.size(), 1u);
    EXPECT_EQ(transport[0].project, project_);
    EXPECT_EQ(transport[0].transport.detail, 6);
    AudioOutUnit* unit = GetAudioOutUnit(0);
    EXPECT_EQ(unit->aou_State.load(), UnitStarted);
    EXPECT_EQ(unit->aou_SampleType, kOutput16Bit);
    const HWAVEOUT device = Handle(0);
    ASSERT_NE(device, nullptr);
    PlayToEnd({device}, 40);
    EXPECT_EQ(g_playStopCommands.load(), 1);
    EXPECT_EQ(unit->aou_EndState, UnitEndReturned);

    const std::vector<int16_t> played = Captured(device, kPlayFrames);
    for (int64_t i = 0; i < 2 * kPlayFrames; ++i)
        ASSERT_EQ(played[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << "sample " << i;

    StopOutput(17);
    EXPECT_EQ(GetPlayStateWords().playing, 0);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State.load(), UnitClosed);
    EXPECT_EQ(CurrentPlaybackSession(), nullptr);
}

// A wave project plays through the same unit entry: the toggle plays its samples as they are.
TEST_F(PlaybackDeviceTest, TheToggleOnAWaveProjectPlaysItsSamples)
{
    StartDevices({PlaySimulated("Sim A")});
    ASSERT_NE(Project(0), nullptr);
    const std::string path = (dir_ / "wave.wav").string();
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-D", "-n", "-r", std::to_string(kPlayRate), "-b", "16", "-c", "2",
                                           path, "synth", std::to_string(static_cast<double>(kPlayFrames) / kPlayRate),
                                           "sine", "300", "sine", "500", "vol", "0.4"})
                    .has_value());
    const auto raw = halmora::testing::RunTool({"sox", path, "-t", "s16", "-"});
    ASSERT_TRUE(raw.has_value());
    std::vector<int16_t> samples(raw->size() / 2);
    std::memcpy(samples.data(), raw->data(), samples.size() * 2);
    ASSERT_EQ(samples.size(), 2u * kPlayFrames);
    std::string why;
    ProjektInfo* wave = OpenWaveFileAsProjekt(path.c_str(), &why);
    ASSERT_NE(wave, nullptr) << why;
    wave->pi_PlayFlags = 0;
    wave->pi_RangeInfo.ri_Left = wave->pi_RangeInfo.ri_Right = 0;

    MySpace(wave, 0);
    ASSERT_EQ(GetPlayStateWords().playing, 1);
    const HWAVEOUT device = Handle(0);
    ASSERT_NE(device, nullptr);
    PlayToEnd({device}, 40);
    const std::vector<int16_t> played = Captured(device, kPlayFrames);
    for (int64_t i = 0; i < 2 * kPlayFrames; ++i)
        ASSERT_EQ(played[static_cast<size_t>(i)], samples[static_cast<size_t>(i)]) << "sample " << i;
    StopOutput(17);
    EXPECT_EQ(CurrentPlaybackSession(), nullptr);
    DeleteProjekt(wave);
}
} // namespace

namespace
{
// Two outputs on two devices: the units preload block by block across each other, start
// together, play what the offline render gives each output and stop at their common end.
TEST_F(PlaybackDeviceTest, TwoUnitsOnTwoDevicesPlayTheirOutputsAndEndTogether)
{
    StartDevices({PlaySimulated("Sim A"), PlaySimulated("Sim B")});
    ASSERT_NE(Project(1), nullptr);
    project_->pi_OutputMode = 2;
    const std::vector<int16_t> expected0 = OfflineRender(0, 2);
    const std::vector<int16_t> expected1 = OfflineRender(1, 2);
    ASSERT_GE(expected1.size(), 2u * kPlayFrames);

    MySpace(project_, 0);
    ASSERT_EQ(GetPlayStateWords().multiUnit, 1);
    AudioOutUnit* u0 = GetAudioOutUnit(0);
    AudioOutUnit* u1 = GetAudioOutUnit(1);
    ASSERT_EQ(u0->aou_State.load(), UnitStarted);
    ASSERT_EQ(u1->aou_State.load(), UnitStarted);
    EXPECT_EQ(u0->aou_Master, 1);
    EXPECT_EQ(u1->aou_Master, 0);
    EXPECT_EQ(u0->aou_QueuedBlocks.load(), 4);
    EXPECT_EQ(u1->aou_QueuedBlocks.load(), 4);
    PlayToEnd({Handle(0), Handle(1)}, 40);
    EXPECT_EQ(u0->aou_EndState, UnitEndReturned);
    EXPECT_EQ(u1->aou_EndState, UnitEndReturned);
    EXPECT_EQ(g_playStopCommands.load(), 1);
    const std::vector<int16_t> played0 = Captured(Handle(0), kPlayFrames);
    const std::vector<int16_t> played1 = Captured(Handle(1), kPlayFrames);
    for (int64_t i = 0; i < 2 * kPlayFrames; ++i)
    {
        ASSERT_EQ(played0[static_cast<size_t>(i)], expected0[static_cast<size_t>(i)]) << "unit 0 sample " << i;
        ASSERT_EQ(played1[static_cast<size_t>(i)], expected1[static_cast<size_t>(i)]) << "unit 1 sample " << i;
    }
    StopOutput(17);
    EXPECT_EQ(u0->aou_State.load(), UnitClosed);
    EXPECT_EQ(u1->aou_State.load(), UnitClosed);
}

// Two outputs on the two stereo ports of one four-channel device (its own pair and its "3+4"
// port): the ports share the device's one open handle, their driver writes blocks of four
// channels that carry both outputs, and the group ends together.
TEST_F(PlaybackDeviceTest, TwoPortsOfOneMultichannelDevicePlayMergedOnItsHandle)
{
    SetOptionBits(4, kFlags4ExtensibleWave, true);
    audio::WaveDeviceSpec four = PlaySimulated("Sim M");
    four.channels = 4;
    const std::string file = (dir_ / "merged.wav").string();
    four.settings.Set("captureFile", file);
    StartDevices({four});
    ASSERT_EQ(store_->sb_WaveOutPairCount, 1);
    ASSERT_NE(Project(1), nullptr);
    project_->pi_OutputMode = 2;
    const std::vector<int16_t> expected0 = OfflineRender(0, 2);
    const std::vector<int16_t> expected1 = OfflineRender(1, 2);
    ASSERT_GE(expected1.size(), 2u * kPlayFrames);

    MySpace(project_, 0);
    ASSERT_EQ(GetPlayStateWords().multiUnit, 1);
    AudioOutUnit* u0 = GetAudioOutUnit(0);
    AudioOutUnit* u1 = GetAudioOutUnit(1);
    ASSERT_EQ(u0->aou_State.load(), UnitStarted);
    ASSERT_EQ(u1->aou_State.load(), UnitStarted);
    EXPECT_EQ(u0->aou_Handle, u1->aou_Handle) << "one open of the device";
    EXPECT_TRUE(u0->aou_Options & UnitOptionGroupDriver);
    EXPECT_FALSE(u1->aou_Options & UnitOptionGroupDriver);
    EXPECT_TRUE(u1->aou_Options & UnitOptionPartnerWrites);
    EXPECT_EQ(u0->aou_LinkedPairs, 1);
    EXPECT_GE(u0->aou_BufferBytes[0], 2 * u0->aou_BlockBytes);
    EXPECT_EQ(u0->aou_QueuedBlocks.load(), 4) << "the merged preload";
    EXPECT_EQ(u1->aou_QueuedBlocks.load(), 0);
    PlayToEnd({Handle(0)}, 40);
    EXPECT_EQ(u0->aou_EndState, UnitEndReturned);
    EXPECT_EQ(u1->aou_EndState, UnitEndReturned);
    EXPECT_EQ(g_playStopCommands.load(), 1);
    const std::vector<int16_t> played0 = Captured(Handle(0), kPlayFrames, 0);
    const std::vector<int16_t> played1 = Captured(Handle(0), kPlayFrames, 2);
    for (int64_t i = 0; i < 2 * kPlayFrames; ++i)
    {
        ASSERT_EQ(played0[static_cast<size_t>(i)], expected0[static_cast<size_t>(i)]) << "channels 1+2 sample " << i;
        ASSERT_EQ(played1[static_cast<size_t>(i)], expected1[static_cast<size_t>(i)]) << "channels 3+4 sample " << i;
    }
    StopOutput(17);
    EXPECT_EQ(u0->aou_State.load(), UnitClosed);
    EXPECT_EQ(u1->aou_State.load(), UnitClosed);
    SetOptionBits(4, kFlags4ExtensibleWave, false);
    // What the device wrote is a four-channel file to sox.
    EXPECT_EQ(halmora::testing::RunTool({"soxi", "-c", file}).value_or(""), "4\n");
}

// A project whose outputs all play to the "3+4" port plays through the global unit alone: it
// opens the device for both pairs, drives it, and the device's own pair stays silent.
TEST_F(PlaybackDeviceTest, APairPortAlonePlaysOnTheMultichannelDevice)
{
    SetOptionBits(4, kFlags4ExtensibleWave, true);
    audio::WaveDeviceSpec four = PlaySimulated("Sim M");
    four.channels = 4;
    StartDevices({four});
    ASSERT_NE(Project(1), nullptr);
    modelproject::TrackAt(project_, 0)->si_MixerChannel->mc_Output = 1;
    MySpace(project_, 0);
    ASSERT_EQ(GetPlayStateWords().multiUnit, 0);
    AudioOutUnit* u = GetAudioOutUnit(0);
    ASSERT_EQ(u->aou_State.load(), UnitStarted);
    EXPECT_TRUE(u->aou_Options & UnitOptionGroupDriver);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 4);
    PlayToEnd({Handle(0)}, 40);
    const std::vector<int16_t> own = Captured(Handle(0), kPlayFrames, 0);
    const std::vector<int16_t> pair = Captured(Handle(0), kPlayFrames, 2);
    EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(pair.begin(), pair.end(), [](int16_t v) { return v != 0; }));
    StopOutput(17);
    EXPECT_EQ(u->aou_State.load(), UnitClosed);
    SetOptionBits(4, kFlags4ExtensibleWave, false);
}

// "Play with Preload" (toggle flag bit 0): the preload dialog runs when the buffers are queued
// and the output starts when it is closed.
TEST_F(PlaybackDeviceTest, ThePreloadDialogRunsBetweenThePreloadAndTheStart)
{
    StartDevices({PlaySimulated("Sim A")});
    ASSERT_NE(Project(0), nullptr);
    static int32_t stateAtDialog = -1, queuedAtDialog = -1;
    seams::GuiServices gui{};
    gui.runPreloadDialog = []() {
        stateAtDialog = GetAudioOutUnit(0)->aou_State.load();
        queuedAtDialog = GetAudioOutUnit(0)->aou_QueuedBlocks.load();
    };
    seams::ScopedInstall<seams::GuiServices> dialogs(gui);
    MySpace(project_, 1);
    EXPECT_EQ(stateAtDialog, UnitPreloaded);
    EXPECT_EQ(queuedAtDialog, 4);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State.load(), UnitStarted);
    StopOutput(17);
}

// A speed change reaches both units at one played position: the unit ahead adopts it first
// and queues it where it was; the other follows when it reaches that point.
TEST_F(PlaybackDeviceTest, ASpeedChangeReachesTwoUnitsAtOnePlayedPosition)
{
    StartDevices({PlaySimulated("Sim A"), PlaySimulated("Sim B")});
    ASSERT_NE(Project(1), nullptr);
    project_->pi_OutputMode = 2;
    MySpace(project_, 0);
    AudioOutUnit* u0 = GetAudioOutUnit(0);
    AudioOutUnit* u1 = GetAudioOutUnit(1);
    // Unit 0 is one block ahead when the target changes.
    ASSERT_EQ(audio::RunWaveOutPeriods(Handle(0), kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    SetSpeedTarget(0.5);
    ASSERT_EQ(audio::RunWaveOutPeriods(Handle(0), kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_DOUBLE_EQ(GetUnitSpeed(u0), 0.5);
    EXPECT_DOUBLE_EQ(GetUnitSpeed(u1), 1.0);
    EXPECT_EQ(GetQueuedSpeedChanges(), 1);
    ASSERT_EQ(audio::RunWaveOutPeriods(Handle(1), kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_DOUBLE_EQ(GetUnitSpeed(u1), 1.0); // one block behind the change
    ASSERT_EQ(audio::RunWaveOutPeriods(Handle(1), kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_DOUBLE_EQ(GetUnitSpeed(u1), 0.5);
    // Once both are past it the change leaves the queue.
    for (int32_t b = 0; b < 2; ++b)
        for (HWAVEOUT d : {Handle(0), Handle(1)})
        {
            ASSERT_EQ(audio::RunWaveOutPeriods(d, kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
            ASSERT_TRUE(WaitForPlayThreadIdle(5000));
        }
    EXPECT_EQ(GetQueuedSpeedChanges(), 0);
    StopOutput(17);
    SetSpeedTarget(1.0);
    ClearSpeedEntries();
}
} // namespace

namespace
{
// Where a stop leaves the cursor and the play mode: mode 8 keeps a selected range, 0x88 moves
// the cursor onto the stop position; a stop after an object play restores the play mode
// unless mode bit 9 keeps the object play's.
TEST_F(PlaybackDeviceTest, StopModesLeaveCursorAndPlayModeAsAsked)
{
    StartDevices({PlaySimulated("Sim A")});
    ASSERT_NE(Project(0), nullptr);
    auto playBlocks = [](int32_t blocks) {
        for (int32_t b = 0; b < blocks; ++b)
        {
            ASSERT_EQ(audio::RunWaveOutPeriods(Handle(0), kPlayBlock / kPlayPeriod), kPlayBlock / kPlayPeriod);
            ASSERT_TRUE(WaitForPlayThreadIdle(5000));
        }
    };
    project_->pi_RangeInfo.ri_Left = 2000;
    project_->pi_RangeInfo.ri_Right = 6000;
    project_->pi_PlayFlags = kPlayModeRange;
    MySpace(project_, 0);
    ASSERT_EQ(GetPlayStateWords().playing, 1);
    playBlocks(2);
    EXPECT_EQ(GetPlayPosition(project_, 0), 2000 + 2 * kPlayBlock);
    StopOutput(8);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 2000);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Right, 6000);
    EXPECT_EQ(project_->pi_LastPlayPosition, 2000 + 2 * kPlayBlock);
    EXPECT_EQ(GetPlayStateWords().playing, 0);

    MySpace(project_, 0);
    playBlocks(2);
    StopOutput(0x88);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 2000 + 2 * kPlayBlock);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Right, 2000 + 2 * kPlayBlock);

    // The object play sets range play over the object and saves the play mode it replaced.
    project_->pi_PlayFlags = kPlayModeLoop;
    project_->pi_RangeInfo.ri_Left = project_->pi_RangeInfo.ri_Right = 0;
    PlaySelectedObject(project_, objects_[1], 1, 0);
    ASSERT_EQ(GetPlayStateWords().playing, 1);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 700);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Right, kPlayFrames);
    // The other object is silent for this play; the played object's track is marked.
    EXPECT_EQ(objects_[0]->ple_Handles & 0x4000u, 0x4000u);
    EXPECT_EQ(objects_[1]->ple_Handles & 0x4000u, 0u);
    EXPECT_EQ(modelproject::TrackAt(project_, 1)->si_PlayState & 0x8000000u, 0x8000000u);
    EXPECT_EQ(modelproject::TrackAt(project_, 0)->si_PlayState & 0x8000000u, 0u);
    playBlocks(1);
    StopOutput(0);
    EXPECT_EQ(objects_[0]->ple_Handles & 0x4000u, 0u);
    EXPECT_EQ(modelproject::TrackAt(project_, 1)->si_PlayState & 0x8000000u, 0u);
    EXPECT_EQ(project_->pi_PlayFlags, kPlayModeLoop);
    EXPECT_EQ(project_->pi_SavedPlayFlags, -1);
    PlaySelectedObject(project_, objects_[1], 1, 0);
    playBlocks(1);
    StopOutput(0x200);
    EXPECT_EQ(project_->pi_PlayFlags & (kPlayModeRange | kPlayModeLoop), kPlayModeRange);
    EXPECT_EQ(project_->pi_SavedPlayFlags, static_cast<LONG>(kPlayModeLoop));

    // A stop while nothing plays changes no project state.
    const RangeInfo before = project_->pi_RangeInfo;
    StopOutput(17);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, before.ri_Left);
    EXPECT_EQ(project_->pi_SavedPlayFlags, static_cast<LONG>(kPlayModeLoop));
}
} // namespace

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALMORA_PLAYDEV_TSAN 1
#endif
#endif
#ifndef HALMORA_PLAYDEV_TSAN
#define HALMORA_PLAYDEV_TSAN 0
#endif

namespace
{
bool PlayHaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A jackd of our own on the dummy back-end, stopped by its pid.
class PlayJackServer
{
public:
    bool Start(const std::string& name)
    {
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i)
        {
            if (audio::JackServerAnswers(name))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~PlayJackServer()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Two units on two devices of a real back-end: they start together and end together (the
// device runs on its own clock here).
void PlayTwoUnitsToTheEnd(PlaybackDeviceTest* test, ProjektInfo* project)
{
    project->pi_OutputMode = 2;
    MySpace(project, 0);
    ASSERT_EQ(GetPlayStateWords().playing, 1);
    ASSERT_EQ(GetAudioOutUnit(1)->aou_State.load(), UnitStarted);
    for (int32_t i = 0; i < 1000 && !PlaybackEndPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(PlaybackEndPending());
    EXPECT_EQ(GetAudioOutUnit(0)->aou_EndState, UnitEndReturned);
    EXPECT_EQ(GetAudioOutUnit(1)->aou_EndState, UnitEndReturned);
    StopOutput(17);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State.load(), UnitClosed);
    (void)test;
}

TEST_F(PlaybackDeviceTest, TwoUnitsPlayToTheirCommonEndOnJack)
{
    if (HALMORA_PLAYDEV_TSAN)
        GTEST_SKIP() << "the JACK server's hand-over between clients is invisible to the thread sanitizer";
    if (!PlayHaveProgram("jackd"))
        GTEST_SKIP() << "jackd is not installed (scripts/packages.txt brings it)";
    const std::string server = "halmora-play-" + std::to_string(::getpid());
    PlayJackServer jackd;
    ASSERT_TRUE(jackd.Start(server));
    std::vector<audio::WaveDeviceSpec> devices;
    for (const char* name : {"Jack A", "Jack B"})
    {
        audio::WaveDeviceSpec spec{name, "jack", 2, true, {}};
        spec.settings.Set("server", server);
        spec.settings.Set("client", name[5] == 'A' ? "halmora-a" : "halmora-b");
        devices.push_back(spec);
    }
    StartDevices(devices);
    ASSERT_NE(Project(1), nullptr);
    PlayTwoUnitsToTheEnd(this, project_);
}

TEST_F(PlaybackDeviceTest, TwoUnitsPlayToTheirCommonEndOnAlsa)
{
    // ALSA's file plugin over its null device stands for a sound card (none is needed).
    const std::string conf = (dir_ / "asoundrc").string();
    {
        std::ofstream out(conf);
        for (const char* name : {"a", "b"})
            out << "pcm.halmora_play_" << name << " { type file slave.pcm \"null\" file \"" << (dir_ / name).string()
                << ".raw\" format \"raw\" }\n";
    }
    if (!std::filesystem::exists("/usr/share/alsa/alsa.conf"))
        GTEST_SKIP() << "no ALSA configuration on this machine";
    ::setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
    std::vector<audio::WaveDeviceSpec> devices;
    for (const char* name : {"a", "b"})
    {
        audio::WaveDeviceSpec spec{std::string("Alsa ") + name, "alsa", 2, true, {}};
        spec.settings.Set("playback", std::string("halmora_play_") + name);
        spec.settings.Set("inputs", "0");
        spec.settings.Set("rate", std::to_string(kPlayRate));
        devices.push_back(spec);
    }
    StartDevices(devices);
    ASSERT_NE(Project(1), nullptr);
    PlayTwoUnitsToTheEnd(this, project_);
    ::unsetenv("ALSA_CONFIG_PATH");
    EXPECT_GE(std::filesystem::file_size(dir_ / "a.raw"), static_cast<uintmax_t>(kPlayFrames) * 4);
}
} // namespace

namespace
{
// The real-time path of a playing project (the soak's set-up, small): the device's period
// callback, the "Play" thread's block cycles and the render workers' shares neither allocate
// nor wait (the play-buffer lock of the block cycle aside) from the start to the end. The
// counts come from the real-time check of this program (NoAllocationTest.cpp), not timing.
class RealtimePathTest : public PlaybackDeviceTest
{
protected:
    void SetUp() override
    {
        PlaybackDeviceTest::SetUp();
        if (IsSkipped())
            return;
        if (!HALMORA_REALTIME_CHECK_ACTIVE)
            GTEST_SKIP() << "the thread sanitizer owns the functions the real-time check replaces";
        model::WriteSettingsInt(nullptr, "Factors", "StudioBuffer", 256);
        // Every worker takes part, however late the machine lets it start.
        SetWorkerLateLimitNs(int64_t{1} << 40);
    }
    void TearDown() override
    {
        SetWorkerLateLimitNs(kWorkerLateNs);
        PlaybackDeviceTest::TearDown();
    }
    // Plays the project to its end and returns what the real-time sections did meanwhile.
    rtcheck::Counts PlayCounted(const std::function<void()>& runToEnd)
    {
        rtcheck::Reset();
        MySpace(project_, 0);
        EXPECT_EQ(GetPlayStateWords().playing, 1);
        runToEnd();
        const rtcheck::Counts counts = rtcheck::Take();
        EXPECT_TRUE(PlaybackEndPending());
        StopOutput(17);
        return counts;
    }
};

TEST_F(RealtimePathTest, TheBlockPathOnASimulatedDeviceNeitherAllocatesNorWaits)
{
    StartDevices({PlaySimulated("Sim A")});
    // Long enough for the load line, which the thread writes every 300 ms of audio.
    ASSERT_NE(EqDynamicsProject(6, 24000), nullptr);
    const rtcheck::Counts counts = PlayCounted([this] { PlayToEnd({Handle(0)}, 40); });
    EXPECT_STRNE(GetPlayDiagnostics().load, "");
    EXPECT_GT(GetPlayWorkerCount(), 0) << "the workers render shares of the blocks";
    EXPECT_EQ(counts.Total(), 0) << counts.Describe();
}

// Two units on two devices: the master hands its rendered blocks to the other unit.
TEST_F(RealtimePathTest, TwoUnitsOnTwoDevicesNeitherAllocateNorWait)
{
    StartDevices({PlaySimulated("Sim A"), PlaySimulated("Sim B")});
    ASSERT_NE(EqDynamicsProject(4), nullptr);
    modelproject::TrackAt(project_, 1)->si_MixerChannel->mc_Output = 1;
    modelproject::TrackAt(project_, 3)->si_MixerChannel->mc_Output = 1;
    project_->pi_OutputMode = 2;
    const rtcheck::Counts counts = PlayCounted([this] {
        ASSERT_EQ(GetPlayStateWords().multiUnit, 1);
        PlayToEnd({Handle(0), Handle(1)}, 40);
    });
    EXPECT_EQ(counts.Total(), 0) << counts.Describe();
}

TEST_F(RealtimePathTest, TheBlockPathOnJackNeitherAllocatesNorWaits)
{
    if (HALMORA_PLAYDEV_TSAN)
        GTEST_SKIP() << "the JACK server's hand-over between clients is invisible to the thread sanitizer";
    if (!PlayHaveProgram("jackd"))
        GTEST_SKIP() << "jackd is not installed (scripts/packages.txt brings it)";
    const std::string server = "halmora-rt-" + std::to_string(::getpid());
    PlayJackServer jackd;
    ASSERT_TRUE(jackd.Start(server));
    audio::WaveDeviceSpec spec{"Jack A", "jack", 2, true, {}};
    spec.settings.Set("server", server);
    spec.settings.Set("client", "halmora-rt");
    StartDevices({spec});
    ASSERT_NE(EqDynamicsProject(6), nullptr);
    const rtcheck::Counts counts = PlayCounted([] {
        for (int32_t i = 0; i < 1000 && !PlaybackEndPending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    EXPECT_EQ(counts.Total(), 0) << counts.Describe();
}
} // namespace
