// The "Play" thread's block path on the device layer's simulated output device: its clock is
// manual, so blocks come back when the test runs the device's periods, and what it played is
// read back from its capture.
#include "playback/AudioOutUnit.h"
#include "devices/DeviceOptions.h"
#include "devices/WaveOut.h"
#include "platform/audio/WaveApi.h"
#include "playback/DeviceClient.h"
#include "dsp/Dither.h"
#include "playback/FileSource.h"
#include "playback/SpecialSource.h"
#include "model/records/MidiEngineState.h"
#include "model/records/ProjektInfo.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "platform/base/Realtime.h"
#include "playback/Transport.h"

#include "model/base/ModelHooks.h"
#include "model/seams/MidiServices.h"

#include "EngineFormatGuard.h"
#include "OfflineProjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace halmora;

namespace
{
std::vector<std::string> g_logLines;
std::vector<std::string> g_status;

void FakeLog(const char* text, int32_t) { g_logLines.emplace_back(text); }
void FakeStatus(uint32_t, const char* text) { g_status.emplace_back(text); }

// The simulated output device of unit 0: `period` frames a period, the sample widths `bits`
// (what it takes), everything it plays captured.
audio::WaveDeviceSpec SimulatedOutput(int32_t period = 32, const char* bits = "16")
{
    audio::WaveDeviceSpec spec{"Sim Out", "simulated", 2, true, {}};
    spec.settings.Set("buffer", std::to_string(period));
    spec.settings.Set("bits", bits);
    spec.settings.Set("captureFrames", std::to_string(1 << 20));
    return spec;
}

HWAVEOUT UnitDevice() { return GetWaveOutUnit(0)->aou_hWaveOut; }

// Frames the device has played out of blocks (its position; a reset sets it back to 0).
int64_t DevicePlayedFrames()
{
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    return UnitDevice() && waveOutGetPosition(UnitDevice(), &t, sizeof t) == MMSYSERR_NOERROR ? t.u.sample : 0;
}

class PlayThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logLines.clear();
        g_status.clear();
        RegisterPlaybackWithDevices();
        // Wave-out devices, not the ASIO driver.
        asio_ = IsAsioDeviceMode();
        SetOptionBits(4, kFlags4AsioDevice, false);
        audio::SetWaveOutDevices({SimulatedOutput()});
        InitDeviceUnits();
        model::ModelHooks hooks = halmora::seams::Install(model::ModelHooks{});
        saved_ = hooks;
        hooks.writeLog = &FakeLog;
        hooks.factorSetting = [](int32_t id) -> int32_t { return id == 8 ? g_noFades : 0; };
        halmora::seams::Install(hooks);
        SetPlayStatusPoster(&FakeStatus);
        SetOutputDeviceCounts(2, 0);
        BuildOutputPortMaps();
        ResetPlayRingForTesting();
        project_.AddTrack(offline::Noise(20000, 7));
        project_.RouteToUnit(0, 1.0f);
        ASSERT_EQ(project_.Prepare(20000, 0, 8000), 1);
    }
    void TearDown() override
    {
        StopPlayThread();
        CloseAudioOutUnit(GetAudioOutUnit(0));
        SetPlaying(0);
        SetPlaybackStopPending(0);
        SetFirstBuffersState(0);
        SetPlayStatusPoster(nullptr);
        SetUnitsClosedWord(0);
        ClearSpeedEntries();
        halmora::seams::Install(saved_);
        audio::ResetWaveDevices();
        SetOptionBits(4, kFlags4AsioDevice, asio_);
        g_noFades = 1;
    }
    AudioOutUnit* OpenUnit(int32_t blocks = 4, int32_t frames = 512)
    {
        UnitOpenSettings settings;
        settings.block.studioBuffer = frames;
        settings.bufferNumber = blocks;
        settings.playMode = 0x8;
        settings.format.flags2 = 0x100; // ask for 32 bits
        AudioOutUnit* u = GetAudioOutUnit(0);
        u->aou_Master = 1;
        EXPECT_EQ(OpenAudioOutUnit(u, &project_.engine, nullptr, 0, nullptr, 0, settings), 1);
        return u;
    }
    // The device plays `count` of its blocks (their periods run; without a block queued a
    // period plays silence and ends the wait).
    void Return(int32_t count)
    {
        const AudioOutUnit* u = GetAudioOutUnit(0);
        const int32_t frameBytes = std::max(u->aou_Channels * u->aou_BytesPerSample, 1);
        const int64_t blockFrames = std::max(u->aou_BlockBytes / frameBytes, 1);
        const int64_t until = (DevicePlayedFrames() / blockFrames + count) * blockFrames;
        for (int32_t i = 0; i < 100000 && UnitDevice() && DevicePlayedFrames() < until; ++i)
        {
            const int64_t before = DevicePlayedFrames();
            audio::RunWaveOutPeriods(UnitDevice(), 1);
            if (DevicePlayedFrames() == before)
                break;
        }
    }
    // What the device played so far, interleaved as the unit's blocks carry it.
    std::vector<uint8_t> Played()
    {
        const AudioOutUnit* u = GetAudioOutUnit(0);
        const int32_t channels = u->aou_Channels, bytes = u->aou_BytesPerSample;
        const int64_t frames = UnitDevice() ? audio::CapturedWaveOutFrames(UnitDevice()) : 0;
        std::vector<uint8_t> all(static_cast<size_t>(frames * channels * bytes));
        std::vector<uint8_t> one(static_cast<size_t>(frames * bytes));
        for (int32_t c = 0; c < channels && frames > 0; ++c)
        {
            audio::ReadCapturedWaveOut(UnitDevice(), c, 0, frames, one.data());
            for (int64_t f = 0; f < frames; ++f)
                std::memcpy(&all[static_cast<size_t>((f * channels + c) * bytes)], &one[static_cast<size_t>(f * bytes)],
                            static_cast<size_t>(bytes));
        }
        return all;
    }
    // Blocks handed to the device: those it played and those it still holds.
    int64_t BlocksWritten()
    {
        const AudioOutUnit* u = GetAudioOutUnit(0);
        const int64_t blockFrames = std::max(u->aou_BlockBytes / std::max(u->aou_Channels * u->aou_BytesPerSample, 1), 1);
        return DevicePlayedFrames() / blockFrames + u->aou_QueuedBlocks.load();
    }

    static inline int32_t g_noFades = 1;
    EngineFormatGuard format_{kEngineFloat};
    model::ModelHooks saved_{};
    bool asio_ = false;
    offline::OfflineProject project_{512};
};

TEST_F(PlayThreadTest, UnitOnADeviceOpensPreloadsStartsAndClosesThroughTheDeviceLayer)
{
    audio::SetWaveOutDevices({SimulatedOutput(32, "16 24")});
    AudioOutUnit* u = OpenUnit();
    EXPECT_NE(UnitDevice(), nullptr);
    // Asked for 32 bits, the device takes 24: packed 24-bit blocks.
    EXPECT_EQ(u->aou_SampleType, kOutput24Bit);
    EXPECT_EQ(u->aou_BlockBytes, 512 * 2 * 3);
    EXPECT_EQ(u->aou_State.load(), UnitOpened);
    // Not preloaded: refused with the status text, and still 1.
    EXPECT_EQ(StartAOU(u), 1);
    EXPECT_EQ(u->aou_State.load(), UnitOpened);
    ASSERT_FALSE(g_status.empty());
    EXPECT_EQ(g_status.back(), "StartAOU: Unit is not PreLoaded");
    EXPECT_EQ(StartAOU(nullptr), 0);

    // Block 0 alone resets the unit; block 3 alone only sends.
    ASSERT_EQ(PreLoadAudioOutUnit(u, 0, 0), 1);
    EXPECT_EQ(BlocksWritten(), 1);
    ASSERT_EQ(PreLoadAudioOutUnit(u, 3, 0), 1);
    EXPECT_EQ(BlocksWritten(), 2);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 2);
    EXPECT_EQ(u->aou_State.load(), UnitPreloaded);
    // The preload only queues: the device is held until the start.
    audio::RunWaveOutPeriods(UnitDevice(), 1);
    EXPECT_EQ(DevicePlayedFrames(), 0);
    EXPECT_EQ(StartAOU(u), 1);
    EXPECT_EQ(u->aou_State.load(), UnitStarted);
    audio::RunWaveOutPeriods(UnitDevice(), 1);
    EXPECT_EQ(DevicePlayedFrames(), 32);
    EXPECT_EQ(GetPlayStateWords().playing, 1);

    // Close stops the device (its blocks come back) and frees the unit.
    CloseAudioOutUnit(u);
    EXPECT_EQ(UnitDevice(), nullptr);
    EXPECT_EQ(u->aou_State.load(), UnitClosed);
    EXPECT_EQ(u->aou_Handle, 0u);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 0);
    EXPECT_FALSE(u->aou_Headers[0]);
}

// Without the thread taking them, 127 blocks fit into the ring; the 128th is dropped with one
// log line, and later overloads write nothing.
TEST_F(PlayThreadTest, TheRingDropsThe128thBlockWithOneLogLine)
{
    ASSERT_EQ(StartPlayThread(), 1);
    SetPlayThreadPausedForTesting(true);
    AudioOutUnit* u = OpenUnit(1);
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    WAVEHDR* h = u->aou_Headers[0].get();
    for (int32_t i = 0; i < 127; ++i)
        WomDone_Corvi35Callback(WOM_DONE, h, 1);
    EXPECT_EQ(PlayRingCount(), 127);
    EXPECT_TRUE(g_logLines.empty());
    {
        // On the device's thread the line is only noted; the main thread writes it.
        const rt::RealtimeSection section;
        WomDone_Corvi35Callback(WOM_DONE, h, 1);
        WomDone_Corvi35Callback(WOM_DONE, h, 1);
    }
    EXPECT_EQ(PlayRingCount(), 127);
    EXPECT_TRUE(g_logLines.empty());
    ReportPlayThreadLogs();
    ReportPlayThreadLogs();
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0], "WomDone_Corvi35Callback: PlaybackThread not working, Block Overload");
    // A header that is none of the units' is not taken at all.
    WAVEHDR foreign{};
    WomDone_Corvi35Callback(WOM_DONE, &foreign, 1);
    EXPECT_EQ(g_logLines.size(), 1u);
    // Units closed: the thread empties the ring and changes no count.
    SetUnitsClosedWord(1);
    const int32_t queued = u->aou_QueuedBlocks.load();
    SetPlayThreadPausedForTesting(false);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_EQ(PlayRingCount(), 0);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), queued);
    SetUnitsClosedWord(0);
}

// A started unit refills every block that comes back; a stopped one only counts them.
TEST_F(PlayThreadTest, ReturnedBlocksAreRefilledWhilePlayingAndOnlyCountedOnceStopped)
{
    ASSERT_EQ(StartPlayThread(), 1);
    AudioOutUnit* u = OpenUnit();
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    ASSERT_EQ(StartAOU(u), 1);
    Return(2);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_EQ(BlocksWritten(), 6);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 4);
    const PlayDiagnostics d = GetPlayDiagnostics();
    EXPECT_EQ(std::string(d.playBuf).rfind("PlayBuf ", 0), 0u) << d.playBuf;

    u->aou_State = UnitStopped;
    Return(2);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_EQ(BlocksWritten(), 6);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 2);
}

// The queued blocks cover two of the device's periods: the count grows up to its limit, and a
// block size too short even then is logged.
TEST_F(PlayThreadTest, TheBlockCountCoversTwoDevicePeriods)
{
    const struct
    {
        int32_t period, blocks, frames, count;
        bool logged;
    } cases[] = {{256, 4, 512, 4, false}, {1024, 4, 512, 4, false}, {1024, 4, 256, 8, false}, {1024, 4, 64, 10, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.period << " " << c.frames);
        g_logLines.clear();
        audio::SetWaveOutDevices({SimulatedOutput(c.period)});
        AudioOutUnit* u = OpenUnit(c.blocks, c.frames);
        EXPECT_EQ(u->aou_BufferCount, c.count);
        EXPECT_TRUE(u->aou_Headers[static_cast<size_t>(c.count - 1)]);
        EXPECT_EQ(!g_logLines.empty() && g_logLines.back().find("too short for the device's period of 1024") !=
                                             std::string::npos,
                  c.logged);
        CloseAudioOutUnit(u);
    }
}

std::vector<std::string> g_boxes;
int32_t g_stopRequests = 0;

// A block the device refuses on the "Play" thread is not shown there: playback is asked to stop
// and the main thread shows the first refusal once.
TEST_F(PlayThreadTest, ADeviceRefusalOnTheBlockThreadStopsPlaybackAndIsShownOnTheMainThread)
{
    g_boxes.clear();
    g_stopRequests = 0;
    halmora::seams::ReplaceSlot(&model::ModelHooks::messageBox, +[](const char* text) { g_boxes.emplace_back(text); });
    SetPlayStopPoster(+[] { ++g_stopRequests; });
    ASSERT_EQ(StartPlayThread(), 1);
    AudioOutUnit* u = OpenUnit();
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    ASSERT_EQ(StartAOU(u), 1);
    // The device went away under the unit: its blocks' handle is no longer valid.
    WaveOutUnit* device = GetWaveOutUnit(0);
    const HWAVEOUT handle = UnitDevice();
    for (WaveBlockRecord& record : device->aou_BlockRec)
        record.device = nullptr;
    audio::RunWaveOutPeriods(handle, 2 * 512 / 32);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(g_stopRequests, 1);
    ReportPlayThreadLogs();
    ReportPlayThreadLogs();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].rfind("Cannot waveOutWrite() Error #: 5", 0), 0u) << g_boxes[0];
    for (WaveBlockRecord& record : device->aou_BlockRec)
        record.device = handle;
    u->aou_State = UnitStopped;
    Return(2);
    SetPlayStopPoster(nullptr);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
}

// The start fade covers rate x 3 / 1000 frames of every channel of the block, never more
// than the block: 132 frames at 44.1 kHz; a mono block shorter than that is faded whole and
// nothing beyond it is touched.
TEST_F(PlayThreadTest, TheStartFadeCoversItsFramesInTheUnitsChannelCount)
{
    AudioOutUnit u;
    u.aou_SampleRate = 44100;
    u.aou_SampleType = kOutput16Bit;
    struct Case
    {
        int32_t channels, frames, faded;
    };
    for (const Case c : {Case{2, 512, 132}, Case{1, 512, 132}, Case{1, 100, 100}})
    {
        u.aou_Channels = c.channels;
        std::vector<int16_t> block(static_cast<size_t>(c.frames * c.channels) + 8, 1000);
        FadeInDeviceBlock(u, reinterpret_cast<uint8_t*>(block.data()), c.frames);
        for (int32_t f = 0; f < c.frames; ++f)
            for (int32_t k = 0; k < c.channels; ++k)
            {
                const int16_t v = block[static_cast<size_t>(f * c.channels + k)];
                if (f < c.faded)
                    EXPECT_EQ(v, static_cast<int16_t>(1000.0 * f / c.faded)) << f;
                else
                    EXPECT_EQ(v, 1000) << f;
            }
        for (size_t i = static_cast<size_t>(c.frames * c.channels); i < block.size(); ++i)
            EXPECT_EQ(block[i], 1000); // past the block
    }
}

// The load is render time over audio time, measured over at least 300 ms of audio: blocks of
// under a millisecond still count, and it is a fraction (not 0 until it reaches 100 %).
TEST_F(PlayThreadTest, LoadIsMeasuredForSubMillisecondBlocks)
{
    ASSERT_EQ(StartPlayThread(), 1);
    AudioOutUnit* u = OpenUnit(4, 32); // 32 frames at 44.1 kHz: 0.73 ms
    EXPECT_EQ(u->aou_BlockMs, 0);
    EXPECT_GT(u->aou_BlockMsExact, 0.7);
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    ASSERT_EQ(StartAOU(u), 1);
    for (int32_t i = 0; i < 600 && u->aou_Load.load() == 0.0f; ++i)
    {
        Return(1);
        ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    }
    EXPECT_GT(u->aou_Load.load(), 0.0f);
    EXPECT_LT(u->aou_Load.load(), 100.0f);
}

// Every returned block re-anchors the engine clock to the device's position; a position that
// went back (a device reset) continues one block on from the last.
TEST_F(PlayThreadTest, TheEngineClockFollowsTheDevicePosition)
{
    ASSERT_EQ(StartPlayThread(), 1);
    AudioOutUnit* u = OpenUnit(4, 512);
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    ASSERT_EQ(StartAOU(u), 1);
    // Within the time a test can take, the clock moves by a few thousand frames at most.
    const int64_t slack = 44100 / 2;
    Return(3);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    ASSERT_EQ(DevicePlayedFrames(), 1536);
    EXPECT_GE(GetEngineClockPosition(), 1536);
    EXPECT_LT(GetEngineClockPosition(), 1536 + slack);
    // A reset hands every queued block back and sets the device's position to 0.
    ResetWaveOut(GetWaveOutUnit(0));
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_EQ(DevicePlayedFrames(), 0);
    EXPECT_GE(GetEngineClockPosition(), 1536 + 512);
    EXPECT_LT(GetEngineClockPosition(), 1536 + slack);
    // Played on past the last anchor, the device leads again.
    Return(8);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    const int64_t played = DevicePlayedFrames();
    ASSERT_GE(played, 4096);
    EXPECT_GE(GetEngineClockPosition(), played);
    EXPECT_LT(GetEngineClockPosition(), played + slack);
}

// The MIDI side of a playback as the stand-in MIDI layer sees it.
struct FakeMidi
{
    std::vector<std::pair<int64_t, int32_t>> clicks; // position, mode
    int32_t syncs = 0, clockStops = 0, starts = 0;
    int64_t startPosition = -1;
    double syncedMs = 0;
};
FakeMidi g_midi;

seams::MidiServices FakeMidiTable()
{
    seams::MidiServices m{};
    m.mixMetronomeClick = [](ProjektInfo*, AudioOutUnit*, void* buffer, int32_t, int64_t position, int32_t mode) {
        g_midi.clicks.emplace_back(position, mode);
        if (mode == 0)
            static_cast<float*>(buffer)[0] = 0.5f;
        else
            static_cast<int16_t*>(buffer)[0] = 1234;
    };
    m.synchMidiEngine = [](double ms, int32_t velocity, int32_t* us) -> int32_t {
        ++g_midi.syncs;
        g_midi.syncedMs = ms;
        *us = velocity * 10;
        return -3;
    };
    m.sendMidiClockStop = []() { ++g_midi.clockStops; };
    m.startMidiPosition = [](ProjektInfo*, int64_t position) {
        ++g_midi.starts;
        g_midi.startPosition = position;
    };
    m.prepareMidiOutput = [](ProjektInfo*, bool) {};
    return m;
}

// With "Flags2" bit 27 the count-in plays first: the click on silence while the project stands,
// then the project from its start. The master keeps the MIDI output in step with the played
// time every 16000 frames and says so in the sync line.
TEST_F(PlayThreadTest, CountInClickPlaysBeforeTheProjectAndMidiFollowsThePlayedTime)
{
    g_midi = FakeMidi{};
    // The MIDI engine's words: a count-in of two blocks, its timer runs.
    model::MidiEngineState& midiState = model::GetMidiEngineState();
    midiState.countInFrames.store(1024);
    midiState.timerRuns.store(true);
    // Silence stays silence: no dither noise on the count-in blocks.
    const int32_t ditherType = GetDitherType();
    const float ditherBits = GetDitherBits();
    SetDitherSettings(kDitherNone, 0.5f);
    seams::ScopedInstall<seams::MidiServices> midi(FakeMidiTable());
    ProjektInfo p{};
    p.pi_Kind = PI_KIND_ZEZ;
    UnitOpenSettings settings;
    settings.block.studioBuffer = 512;
    settings.bufferNumber = 4;
    settings.playMode = 0; // loops the range: it plays on
    settings.format.flags2 = 0x8000000;
    settings.waveMidiSync = true;
    settings.waveMidiSyncVelocity = 7;
    AudioOutUnit* u = GetAudioOutUnit(0);
    u->aou_Master = 1;
    ASSERT_EQ(OpenAudioOutUnit(u, &project_.engine, &p, 0, nullptr, 0, settings), 1);
    ASSERT_EQ(PreLoadAudioOutUnit(u, -1, 0), 1);
    EXPECT_EQ(g_midi.starts, 1);
    EXPECT_EQ(g_midi.startPosition, 0);
    ASSERT_EQ(BlocksWritten(), 4);
    // Two blocks of count-in: the click at the count-in's start and a block later, the project
    // still at its start; then two project blocks.
    ASSERT_EQ(g_midi.clicks.size(), 2u);
    EXPECT_EQ(g_midi.clicks[0], (std::pair<int64_t, int32_t>{-1024, 0}));
    EXPECT_EQ(g_midi.clicks[1], (std::pair<int64_t, int32_t>{-512, 0}));
    EXPECT_EQ(u->aou_BlockPosition, 1024);
    EXPECT_EQ(model::MidiCountInFrames(), 0);

    ASSERT_EQ(StartAOU(u), 1);
    // 32 blocks of 512 frames reach the 16000 frames of a synchronisation.
    for (int32_t b = 1; b <= 32; ++b)
        Return(1);
    // What the device played of the two count-in blocks: the click's first sample on silence.
    const std::vector<uint8_t> played = Played();
    ASSERT_GE(played.size(), 2u * 512 * 4);
    for (size_t b = 0; b < 2; ++b)
    {
        const auto block = played.begin() + static_cast<std::ptrdiff_t>(b * 512 * 4);
        int16_t first;
        std::memcpy(&first, &*block, 2);
        EXPECT_NEAR(first, 16384, 2) << b;
        EXPECT_TRUE(std::all_of(block + 4, block + 512 * 4, [](uint8_t v) { return v == 0; }));
    }
    EXPECT_EQ(g_midi.syncs, 1);
    EXPECT_NEAR(g_midi.syncedMs, 512.0 * 32 * 1000.0 / u->aou_SampleRate, 1.0);
    EXPECT_NE(std::find(g_status.begin(), g_status.end(), "MidiSynch -3% / 70 us"), g_status.end());
    ResetAudioOutUnit(u);
    EXPECT_EQ(g_midi.clockStops, 1);
    midiState.timerRuns.store(false);
    SetDitherSettings(ditherType, ditherBits);
}

// Special sources play on the global unit: the click source is silence that moves on by a
// block; a preview kind plays what its owner's render step gives; a kind without a step keeps
// the buffer as it is.
void SpecialSourceTestRender(AudioOutUnit& unit, uint8_t* buffer)
{
    auto* samples = reinterpret_cast<int16_t*>(buffer);
    for (int32_t i = 0; i < unit.aou_BlockBytes / 2; ++i)
        samples[i] = static_cast<int16_t>(unit.aou_RenderPosition + i);
    unit.aou_RenderPosition += unit.aou_CurrentBlockFrames;
}

TEST_F(PlayThreadTest, SpecialSourcesPlayTheirOwnersBlocksOnTheGlobalUnit)
{
    ProjektInfo p{};
    p.pi_Kind = PI_KIND_WAVE;
    p.pi_SampleRate = 48000;
    p.pi_LoopRange.ri_Left = 100;
    p.pi_LoopRange.ri_Right = 900;
    EXPECT_EQ(StartSpecialSourceUnit(nullptr, nullptr, kSourceKindClick, 2, 0, false), 0);
    ASSERT_EQ(StartSpecialSourceUnit(&p, nullptr, kSourceKindClick, 2, 0, false), 1);
    AudioOutUnit* u = GetAudioOutUnit(0);
    EXPECT_EQ(u->aou_State.load(), UnitStarted);
    EXPECT_EQ(u->aou_SampleRate, 48000); // the project's
    EXPECT_EQ(p.pi_LoopRange.ri_Right, 100);
    EXPECT_EQ(GetPlayStateWords().displaySuppressed, 1);
    const int32_t frames = u->aou_BlockFrames;
    EXPECT_EQ(u->aou_RenderPosition, static_cast<int64_t>(frames) * u->aou_BufferCount);
    ASSERT_EQ(BlocksWritten(), u->aou_BufferCount);
    Return(1); // without the thread the block cycle runs at once
    EXPECT_EQ(BlocksWritten(), u->aou_BufferCount + 1);
    const std::vector<uint8_t> silence = Played();
    EXPECT_FALSE(silence.empty());
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(u->aou_RenderPosition, static_cast<int64_t>(frames) * (u->aou_BufferCount + 1));

    StopAudioOutUnit(u, 0); // the device hands its blocks back
    SetSpecialSourceRender(3, &SpecialSourceTestRender);
    ASSERT_EQ(StartSpecialSourceUnit(&p, nullptr, 3, 1, 22050, true), 1);
    EXPECT_EQ(u->aou_State.load(), UnitPreloaded); // preload only
    EXPECT_EQ(u->aou_SampleRate, 22050);
    ASSERT_GE(BlocksWritten(), 2);
    // Started, the device plays the preloaded blocks: the second holds the render's frames.
    const int64_t before = audio::CapturedWaveOutFrames(UnitDevice());
    ASSERT_EQ(StartAOU(u), 1);
    Return(2);
    const std::vector<uint8_t> played = Played();
    const size_t block = static_cast<size_t>(u->aou_BlockBytes);
    const size_t second = static_cast<size_t>(before) * static_cast<size_t>(u->aou_Channels * u->aou_BytesPerSample) + block;
    ASSERT_GE(played.size(), second + 4);
    int16_t value;
    std::memcpy(&value, played.data() + second + 2, 2);
    EXPECT_EQ(value, static_cast<int16_t>(frames + 1));
    SetSpecialSourceRender(3, nullptr);
    StopAudioOutUnit(u, 0);
    CloseAllAudioOutUnits(0);
    EXPECT_EQ(u->aou_State.load(), UnitClosed);
    SetDisplaySuppressed(0);
}

// ---- file preview --------------------------------------------------------------------------
std::vector<std::string> g_messages;
void FakeMessage(const char* text) { g_messages.emplace_back(text); }

void PutLe(std::vector<uint8_t>& out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A RIFF wave file; dataClaim (when not 0) is the data length the header states.
std::string WriteWave(const char* name, int32_t tag, int32_t channels, int32_t bits, int32_t rate,
                      const std::vector<uint8_t>& data, uint32_t dataClaim = 0, int32_t align = -1)
{
    std::vector<uint8_t> f;
    const uint32_t claim = dataClaim ? dataClaim : static_cast<uint32_t>(data.size());
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    PutLe(f, 4 + 24 + 8 + claim, 4);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(f, 16, 4);
    PutLe(f, static_cast<uint32_t>(tag), 2);
    PutLe(f, static_cast<uint32_t>(channels), 2);
    PutLe(f, static_cast<uint32_t>(rate), 4);
    const int32_t a = align >= 0 ? align : bits / 8 * channels;
    PutLe(f, static_cast<uint32_t>(rate) * static_cast<uint32_t>(a), 4);
    PutLe(f, static_cast<uint32_t>(a), 2);
    PutLe(f, static_cast<uint32_t>(bits), 2);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    PutLe(f, claim, 4);
    f.insert(f.end(), data.begin(), data.end());
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("halmora-preview-" + std::to_string(::getpid()) + "-" + name + ".wav"))
                                 .string();
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

class FilePreviewTest : public PlayThreadTest
{
protected:
    void SetUp() override
    {
        PlayThreadTest::SetUp();
        g_messages.clear();
        model::ModelHooks hooks = halmora::seams::Install(model::ModelHooks{});
        hooks.messageBox = &FakeMessage;
        halmora::seams::Install(hooks);
    }
    void TearDown() override
    {
        PlayFilePreview(nullptr);
        CloseAllAudioOutUnits(0);
        for (const std::string& p : files_)
            std::remove(p.c_str());
        PlayThreadTest::TearDown();
    }
    std::string Wave(const char* name, int32_t tag, int32_t channels, int32_t bits, int32_t rate,
                     const std::vector<uint8_t>& data, uint32_t claim = 0, int32_t align = -1)
    {
        files_.push_back(WriteWave(name, tag, channels, bits, rate, data, claim, align));
        return files_.back();
    }
    // Hands every block back until the preview has ended; the bytes the device was given.
    std::vector<uint8_t> PlayOut()
    {
        for (int32_t i = 0; i < 200 && !FilePreviewEnded(); ++i)
        {
            Return(1);
            WaitForPlayThreadIdle(5000);
            // The reader's turn: a block taken before it caught up would play as silence.
            const AudioOutUnit* u = GetAudioOutUnit(0);
            for (int32_t wait = 0; wait < 5000 && u && !FileSourceReadAheadFull(*u); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Return(kMaxUnitBlocks); // what the device still holds plays out
        WaitForPlayThreadIdle(5000);
        return Played();
    }
    std::vector<std::string> files_;
};

TEST(FilePreviewFormat, OnlyWhatTheUnitPlaysIsAcceptedAndRatesSnap)
{
    struct Case
    {
        PreviewFileFormat format;
        bool accepted;
    };
    const Case cases[] = {
        {{1, 1, 8, 1, 22050}, true},      {{1, 2, 16, 4, 44100}, true},   {{3, 2, 32, 8, 48000}, true},
        {{1, 3, 16, 6, 44100}, false},    {{1, 0, 16, 0, 44100}, false},  {{1, 2, 24, 6, 44100}, false},
        {{1, 2, 32, 8, 44100}, false},    {{3, 2, 16, 4, 44100}, false},  {{1, 2, 16, 2, 44100}, false},
        {{1, 2, 16, 4, 0}, false},        {{1, 2, 16, 4, 5000000}, false}, {{1, 2, 12, 4, 44100}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPreviewFileFormat(c.format) == nullptr, c.accepted)
            << c.format.formatTag << " " << c.format.channels << " " << c.format.bits << " " << c.format.sampleRate;
    EXPECT_EQ(SnapPreviewRate(44090), 44100);
    EXPECT_EQ(SnapPreviewRate(44111), 44111);
    EXPECT_EQ(SnapPreviewRate(48010), 48000);
    EXPECT_EQ(SnapPreviewRate(22040), 22050);
    EXPECT_EQ(SnapPreviewRate(23990), 24000);
    EXPECT_EQ(SnapPreviewRate(96000), 96000);
}

// A 16-bit stereo file plays its data as it stands, block after block, on the global unit; the
// last block ends the preview, and the device got nothing after the data but silence.
TEST_F(FilePreviewTest, A16BitFilePlaysItsDataAndEnds)
{
    ASSERT_EQ(StartPlayThread(), 1);
    // More blocks than the read-ahead ring holds: the reader thread keeps it filled.
    std::vector<uint8_t> data(100000 * 4);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string path = Wave("s16", 1, 2, 16, 44095, data);
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1);
    AudioOutUnit* u = GetAudioOutUnit(0);
    ASSERT_EQ(u->aou_State.load(), UnitStarted);
    EXPECT_EQ(u->aou_SourceKind, kSourceKindFile);
    EXPECT_EQ(u->aou_SampleRate, 44100); // snapped
    EXPECT_EQ(u->aou_Channels, 2);
    EXPECT_EQ(u->aou_BitsPerSample, 16);
    EXPECT_TRUE(g_messages.empty());
    const std::vector<uint8_t> played = PlayOut();
    EXPECT_TRUE(FilePreviewEnded());
    EXPECT_EQ(GetPlayStateWords().playing, 0);
    ASSERT_GE(played.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(data.size()), played.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(u->aou_FramesSent, 100000);
    EXPECT_NE(std::find(g_status.begin(), g_status.end(), "Playing file: " + path), g_status.end());
}

// Float data plays as 16 bits; a header that claims more data than the file holds plays what
// is there; 8-bit silence is 128.
TEST_F(FilePreviewTest, FloatFilesPlayAs16BitAndShortFilesEndWithTheirData)
{
    std::vector<uint8_t> data;
    std::vector<float> values;
    for (int32_t i = 0; i < 3000; ++i)
    {
        const float v = static_cast<float>(std::sin(i * 0.01) * 0.5);
        values.push_back(v);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutLe(data, bits, 4);
    }
    const std::string path = Wave("f32", 3, 1, 32, 48000, data, 1000000);
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1);
    AudioOutUnit* u = GetAudioOutUnit(0);
    ASSERT_EQ(u->aou_State.load(), UnitStarted);
    EXPECT_EQ(u->aou_BitsPerSample, 16);
    EXPECT_EQ(u->aou_Channels, 1);
    const std::vector<uint8_t> played = PlayOut();
    EXPECT_TRUE(FilePreviewEnded());
    ASSERT_GE(played.size(), values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
    {
        int16_t s;
        std::memcpy(&s, played.data() + 2 * i, 2);
        ASSERT_NEAR(s, values[i] * 32767.0f, 2.0) << i;
    }
    EXPECT_EQ(u->aou_FramesSent, 3000);

    // An 8-bit file: the wave layer's devices take no 8-bit samples; the user is told so and no
    // device stays open.
    CloseAllAudioOutUnits(0);
    g_messages.clear();
    const std::string eight = Wave("u8", 1, 1, 8, 22050, std::vector<uint8_t>(100, 200));
    ASSERT_EQ(PlayFilePreview(eight.c_str()), 1);
    EXPECT_EQ(UnitDevice(), nullptr);
    EXPECT_NE(GetAudioOutUnit(0)->aou_State.load(), UnitStarted);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].rfind("Waveform output device 'Sim Out' can't play this format!", 0), 0u) << g_messages[0];
}

// Files the unit cannot play are refused with a message before any device opens; a file that
// is no PCM wave opens nothing either.
TEST_F(FilePreviewTest, FilesTheUnitCannotPlayAreRefused)
{
    const std::vector<uint8_t> data(600, 1);
    const std::string refused[] = {
        Wave("ch3", 1, 3, 16, 44100, data),
        Wave("rate0", 1, 2, 16, 0, data),
        Wave("ratehuge", 1, 2, 16, 2000000000, data),
        Wave("align", 1, 2, 16, 44100, data, 0, 3),
        Wave("pcm32", 1, 2, 32, 44100, data),
    };
    for (const std::string& path : refused)
    {
        g_messages.clear();
        EXPECT_EQ(PlayFilePreview(path.c_str()), 1) << path;
        EXPECT_EQ(UnitDevice(), nullptr) << path;
        EXPECT_NE(GetAudioOutUnit(0)->aou_State.load(), UnitStarted) << path;
        // Types the wave check passes on are refused with a reason.
        if (path.find("rate") != std::string::npos || path.find("align") != std::string::npos)
            EXPECT_FALSE(g_messages.empty()) << path;
    }
    const std::string text = (std::filesystem::temp_directory_path() / "halmora-preview-text.wav").string();
    FILE* out = std::fopen(text.c_str(), "wb");
    std::fputs("not a wave file at all", out);
    std::fclose(out);
    files_.push_back(text);
    EXPECT_EQ(PlayFilePreview(text.c_str()), 1);
    EXPECT_EQ(PlayFilePreview("/nonexistent/halmora.wav"), 1);
    EXPECT_EQ(UnitDevice(), nullptr);
}

// The second call with the playing file's path stops the preview; another path starts anew.
TEST_F(FilePreviewTest, TheSamePathAgainStopsThePreview)
{
    const std::string path = Wave("toggle", 1, 2, 16, 44100, std::vector<uint8_t>(400000, 9));
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1);
    EXPECT_EQ(GetPlayStateWords().playing, 1);
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1);
    EXPECT_EQ(GetPlayStateWords().playing, 0);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State.load(), UnitClosed);
    EXPECT_EQ(UnitDevice(), nullptr);
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1); // not playing: starts again
    EXPECT_EQ(GetPlayStateWords().playing, 1);
    EXPECT_NE(UnitDevice(), nullptr);
}

TEST(PlayThreadEscape, HeldEscapeIsWaitedForAtMostASecond)
{
    SetEscapeKeyQuery([](int32_t kind) -> int32_t { return kind == 1 ? 1 : 0; });
    EXPECT_EQ(EscapeHeld(16), 1);
    EXPECT_EQ(EscapeHeld(64), 0); // returns although the key never comes up
    SetEscapeKeyQuery(nullptr);
    EXPECT_EQ(EscapeHeld(16), 0);
}
} // namespace
