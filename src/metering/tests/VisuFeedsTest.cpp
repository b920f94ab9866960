// The feeds as the program reaches them: a block the render engine plays through a unit's output
// stage, and a block the record engine takes from a device, arrive in the metering engines;
// the feeds allocate nothing.
#include "ModelProjectFixture.h"
#include "metering/MeteringInstall.h"
#include "metering/VisuAnalyzer.h"
#include "metering/VisuFeeds.h"
#include "metering/VisuViews.h"

#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "playback/DeviceClient.h"
#include "devices/RecordUnit.h"
#include "effects/EffectSetup.h"
#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/tracks/SampleLife.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/ProjectPlayback.h"
#include "recording/AsioRecordInputs.h"
#include "recording/RecordInputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

// The counting allocator of VisuDataEngineTest.cpp (one per program).
namespace visu_data_engine_test
{
extern thread_local bool t_countAllocations;
extern thread_local int64_t t_allocations;
} // namespace visu_data_engine_test

namespace halmora
{
namespace
{
// A view that only keeps its engine fed.
struct FeedViewStub : VisuPainter
{
    int32_t MeterKind() const override { return kMeterPeak; }
    uint32_t SettingsFlags() const override { return 0; }
    uint32_t ActivationStamp() const override { return 0; }
    int32_t SourceEngineIndex() const override { return -1; }
    bool RefreshTitle(bool) override { return true; }
    void Reset(bool, uint8_t) override {}
    bool Connect(CVisuDataEngine*, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool Reinitialise(bool) override { return true; }
    bool LoadKind(int32_t) override { return true; }
    void Invalidate() override {}
};

// Keeps every frame delivered, interleaved.
class KeepingAnalyzer : public VisuAnalyzer
{
public:
    KeepingAnalyzer(CVisuDataEngine* engine, int32_t channels) : VisuAnalyzer(engine)
    {
        Configure(VISU_ANA_CONTINUOUS, 8192, channels);
    }
    bool Analyze() override
    {
        int32_t total = 0;
        for (int32_t n = ReadBlock(); n > 0; n = ReadBlock())
        {
            for (int32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < channelCount; ++c)
                    received.push_back(block.data[c][i]);
            total += n;
        }
        return total > 0;
    }
    bool Prepare(uint32_t how) override
    {
        if (how & 1)
            received.clear();
        return true;
    }
    std::vector<float> received;
};

std::atomic<int64_t> g_feedsClock{0};
int64_t FeedsClock() { return g_feedsClock.load(); }

// One of the program's engines with a view, a ring and an analyser for the test's length.
class FedEngine
{
public:
    FedEngine(int32_t index, int32_t channels) : engine_(CVisuMain::Main(index))
    {
        view_ = new FeedViewStub;
        engine_.AddPainter(view_);
        engine_.SetRingFormat(kVisuMinRingFrames, channels);
        analyzer_ = new KeepingAnalyzer(&engine_, channels);
        id_ = engine_.RegisterAnalyzer(analyzer_, 0);
    }
    ~FedEngine()
    {
        delete engine_.UnregisterAnalyzer(id_);
        engine_.RemovePainter(view_);
        engine_.DeleteRemovedPainters();
        engine_.FreeRingIfUnused();
    }
    CVisuMain& Engine() { return engine_; }
    KeepingAnalyzer& Analyzer() { return *analyzer_; }

private:
    CVisuMain& engine_;
    FeedViewStub* view_ = nullptr;
    KeepingAnalyzer* analyzer_ = nullptr;
    int32_t id_ = 0;
};

class VisuFeedsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        metering::InstallMeteringServices();
        RegisterPlaybackWithDevices();
    }
    void TearDown() override
    {
        seams::Reset<seams::MeteringServices>();
        ResetEngineClient();
        CVisuMain::Main(0).SetClockSource(&GetEngineClockPosition);
    }
};

// The render engine's blocks of a virtual project reach the playback engine through the unit's
// output stage: the meters receive exactly the frames rendered, block after block.
TEST_F(VisuFeedsTest, APlayedBlockReachesThePlaybackEngine)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox is not installed";
    if (!g_ProjectStore)
    {
        static auto* store = new ProjectStore{};
        static StorePools pools;
        modelproject::StartModelStore(*store, pools);
    }
    const int32_t rate = 48000;
    const int64_t frames = rate;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halmora-feeds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "tone.wav").string();
    ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", file, "synth", "1",
                                           "sine", "1000", "vol", "0.5"})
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

    FedEngine fed(0, 2);
    fed.Engine().SetClockSource(&FeedsClock);
    fed.Engine().SelectOutput(-1); // the master output

    const int32_t blockLength = 4800;
    PlaybackProject playback;
    PlaybackSetupSettings settings;
    settings.maxFrames = blockLength;
    settings.rangeStart = 0;
    settings.rangeEnd = frames;
    settings.meters = false;
    ASSERT_EQ(PreparePlaybackProject(project, settings, playback), 1);
    UnitOpenSettings unitSettings;
    unitSettings.block.studioBuffer = blockLength;
    unitSettings.block.ramBuffer = blockLength;
    unitSettings.block.sampleRate = rate;
    unitSettings.playMode = 0x8;
    ASSERT_EQ(OpenBounceOutputUnits(&playback.Engine(), project, 0, 0, unitSettings), 1);
    AudioOutUnit* unit = GetAudioOutUnit(0);
    // The unit plays as a device's would: no bounce runs (a bounce is not metered).
    SetBounceStateWord(0);
    std::vector<float> rendered;
    for (int32_t b = 0; b < 6; ++b)
    {
        ASSERT_EQ(RenderUnitBlock(unit, -1, true), 1);
        const float* w = unit->aou_WorkBuffer.get();
        rendered.insert(rendered.end(), w, w + 2 * blockLength);
        fed.Engine().Refresh(); // the 30 ms timer
    }

    // The first block starts the ring over (a reset the main thread applies): the second is the
    // first kept, and the play clock has reached 20,000 frames past it. Only what was heard is
    // delivered.
    g_feedsClock = blockLength + 20000;
    fed.Analyzer().Analyze();
    const std::vector<float>& got = fed.Analyzer().received;
    ASSERT_EQ(got.size(), 2u * 20000);
    EXPECT_TRUE(fed.Analyzer().flags & VISU_ANA_AT_LIMIT);
    float peak = 0.0f;
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(got[i], rendered[2 * blockLength + i]) << "sample " << i;
        peak = std::max(peak, std::fabs(got[i]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.01f);

    // The track shown instead: the track renderer's blocks arrive, the output's stay out.
    fed.Engine().SelectTrack(project, 0, true);
    fed.Engine().Refresh();
    EXPECT_TRUE(fed.Analyzer().received.empty());
    for (int32_t b = 0; b < 4; ++b)
    {
        ASSERT_EQ(RenderUnitBlock(unit, -1, true), 1);
        fed.Engine().Refresh();
    }
    g_feedsClock = 6 * blockLength + 10000;
    fed.Analyzer().Analyze();
    ASSERT_EQ(fed.Analyzer().received.size(), 2u * 10000);
    peak = 0.0f;
    for (const float v : fed.Analyzer().received)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    CloseBounceOutputUnits(&playback.Engine());
    ReleasePlaybackProject(playback);

    fed.Engine().SelectOutput(-1);

    FreeMasterChains(project);
    modelproject::DeleteChannelProject(project);
    DeleteSample(nullptr, source, 0);
    SetEngineSampleFormat(previousFormat);
    std::filesystem::remove_all(dir);
}

// The ASIO path asks which pair is metered (the master's output of the shown project, or the
// selected pair) and hands that pair's mix over; with nothing playing it is shown as it comes.
TEST_F(VisuFeedsTest, TheAsioMixOfTheMeteredPairReachesThePlaybackEngine)
{
    auto project = std::make_unique<ProjektInfo>();
    MixerChannel master{};
    master.mc_Output = 3;
    project->pi_MasterChannel = &master;
    EXPECT_EQ(halmora::seams::Metering().meteredDevicePair(), -1); // no meter open
    {
        FedEngine fed(0, 2);
        fed.Engine().SelectTrack(project.get(), -1, true);
        EXPECT_EQ(halmora::seams::Metering().meteredDevicePair(), 3);
        std::vector<float> mix(2 * 512);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = static_cast<float>(i) / 2048.0f;
        for (int32_t b = 0; b < 3; ++b)
        {
            halmora::seams::Metering().feedDeviceMeters(3, mix.data(), 512);
            fed.Engine().Refresh();
        }
        fed.Analyzer().Analyze();
        ASSERT_GE(fed.Analyzer().received.size(), mix.size());
        for (size_t i = 0; i < mix.size(); ++i)
            ASSERT_EQ(fed.Analyzer().received[i], mix[i]) << "sample " << i;
        fed.Engine().SelectOutput(1);
        EXPECT_EQ(halmora::seams::Metering().meteredDevicePair(), 1);
        fed.Engine().SelectOutput(-1);
    }
    project->pi_MasterChannel = nullptr;
}

std::vector<uint8_t> Packed24(int32_t frames, int32_t channels)
{
    std::vector<uint8_t> bytes;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t v = ((f * 37 + c * 1000) % 8000 - 4000) * 1024;
            bytes.push_back(static_cast<uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            bytes.push_back(static_cast<uint8_t>((v >> 16) & 0xFF));
        }
    return bytes;
}

// A record unit of 4 channels hands 1,024 frames of packed 24-bit samples (12,288 bytes) to the
// record engine's block path: 1,024 frames of 4 channels reach the recording engine.
TEST_F(VisuFeedsTest, ARecordedBlockReachesTheRecordingEngine)
{
    ClearRecordUnits();
    RecordUnit* unit = GetRecordUnit(0);
    unit->ru_Format = 4;
    unit->ru_BytesPerSample = 3;
    unit->ru_Channels = 4;
    unit->ru_Track[0] = -1;
    FedEngine fed(1, 4);
    const std::vector<uint8_t> block = Packed24(1024, 4);
    ASSERT_EQ(block.size(), 12288u);
    UpdateRecordPeaks(unit, block.data(), 12288); // the first block starts the ring over
    fed.Engine().Refresh();
    unit->ru_Written[0] = 1024;
    UpdateRecordPeaks(unit, block.data(), 12288);
    UpdateRecordPeaks(unit, block.data(), 12288);
    fed.Analyzer().Analyze();
    const std::vector<float>& got = fed.Analyzer().received;
    ASSERT_GE(got.size(), 4u * 1024);
    for (size_t i = 0; i < 4u * 1024; ++i)
    {
        int32_t v = (block[3 * i] << 8) | (block[3 * i + 1] << 16) | (block[3 * i + 2] << 24);
        ASSERT_EQ(got[i], static_cast<float>(v / 2147483648.0)) << "sample " << i;
    }

    // Another unit than the lead or unit 0 does not feed the engine.
    RecordUnit* other = GetRecordUnit(1);
    other->ru_Format = 4;
    other->ru_BytesPerSample = 3;
    other->ru_Channels = 4;
    other->ru_Written[0] = 4096;
    EXPECT_EQ(VisuFeedRecordUnit(other, block.data(), 12288, -1, false), 0);
    ClearRecordUnits();
}

// No view: nothing is fed and the ring is never touched; with views, feeds allocate nothing.
TEST_F(VisuFeedsTest, FeedsWithoutViewsDoNothingAndFeedsAllocateNothing)
{
    std::vector<float> block(2 * 512, 0.25f);
    auto project = std::make_unique<ProjektInfo>();
    seams::MeterPlayUnit as;
    as.project = project.get();
    as.projectKind = 1;
    as.blockFrames = 512;
    as.blockPosition = 512;
    as.lastCompletedPosition = 512;
    ASSERT_EQ(CVisuMain::Main(0).FeedViewCount(), 0);
    EXPECT_EQ(VisuFeedPlayUnit(&as, block.data(), 512, -1, 0, 512, -1), 0);
    EXPECT_EQ(VisuFeedDocumentOutput(as.project, block.data(), 512, 2), 0);
    EXPECT_FALSE(CVisuMain::Main(0).HasRing());

    FedEngine fed(0, 2);
    FedEngine recorded(1, 2);
    ClearRecordUnits();
    RecordUnit* unit = GetRecordUnit(0);
    unit->ru_Format = 16;
    unit->ru_BytesPerSample = 4;
    unit->ru_Channels = 2;
    unit->ru_Track[0] = -1;
    unit->ru_Written[0] = 0;
    // Format changes and resets are asked for on the first feeds and applied here.
    VisuFeedPlayUnit(&as, block.data(), 512, -1, 0, 512, -1);
    VisuFeedRecordUnit(unit, reinterpret_cast<const uint8_t*>(block.data()), 4096, -1, true);
    fed.Engine().Refresh();
    recorded.Engine().Refresh();
    unit->ru_Written[0] = 512;

    using visu_data_engine_test::t_allocations;
    using visu_data_engine_test::t_countAllocations;
    t_allocations = 0;
    t_countAllocations = true;
    int32_t written = 0;
    for (int32_t i = 0; i < 8; ++i)
    {
        written += VisuFeedPlayUnit(&as, block.data(), 512, -1, 0, 512, -1);
        written += VisuFeedRecordUnit(unit, reinterpret_cast<const uint8_t*>(block.data()), 4096, -1, true);
        written += VisuFeedDocumentOutput(as.project, block.data(), 512, 2);
    }
    t_countAllocations = false;
    EXPECT_GT(written, 0);
    if (HALMORA_COUNTING_ALLOCATOR_ACTIVE)
        EXPECT_EQ(t_allocations, 0);
    ClearRecordUnits();
}
} // namespace
} // namespace halmora
