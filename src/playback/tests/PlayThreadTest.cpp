// The "Play" thread's block path over a stand-in device layer: a device that keeps what it was
// given and hands blocks back when the test says so.
#include "playback/AudioOutUnit.h"
#include "dsp/Dither.h"
#include "playback/FileSource.h"
#include "playback/SpecialSource.h"
#include "model/records/MidiEngineState.h"
#include "model/records/ProjektInfo.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "platform/base/Realtime.h"
#include "playback/Transport.h"
#include "playback/seams/UnitDeviceServices.h"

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
// The stand-in device: written headers queue up in order until Return hands them back.
struct FakeDevice
{
    std::mutex lock;
    std::deque<WAVEHDR*> queued;
    std::vector<std::vector<uint8_t>> played;
    int32_t restarts = 0, stops = 0, opens = 0, closes = 0;
    int32_t acceptsBits = 16; // the widest format the device takes
    std::atomic<int64_t> position{0}; // frames played, as the device reports them
    int32_t periodFrames = 0;         // frames the device takes per period (0: none)
};
FakeDevice* g_fake = nullptr;
std::vector<std::string> g_logLines;
std::vector<std::string> g_status;

void FakeLog(const char* text, int32_t) { g_logLines.emplace_back(text); }
void FakeStatus(uint32_t, const char* text) { g_status.emplace_back(text); }

UnitDeviceServices FakeTable()
{
    UnitDeviceServices s{};
    s.openDevice = [](AudioOutUnit* u, int32_t, const WAVEFORMATEX* f, bool query) -> uint32_t {
        if (f->wBitsPerSample > g_fake->acceptsBits)
            return WAVERR_BADFORMAT;
        if (!query)
        {
            ++g_fake->opens;
            u->aou_Handle = 0x77;
        }
        return MMSYSERR_NOERROR;
    };
    s.closeDevice = [](AudioOutUnit* u) -> uint32_t {
        std::lock_guard<std::mutex> guard(g_fake->lock);
        if (!g_fake->queued.empty())
            return WAVERR_STILLPLAYING;
        ++g_fake->closes;
        u->aou_Handle = 0;
        return MMSYSERR_NOERROR;
    };
    s.attachBlock = [](AudioOutUnit*, int32_t, WAVEHDR*, uint8_t*) {};
    s.prepareHeader = [](AudioOutUnit*, WAVEHDR* h) -> uint32_t {
        h->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    };
    s.unprepareHeader = [](AudioOutUnit*, WAVEHDR* h) -> uint32_t {
        h->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    };
    s.writeBlock = [](AudioOutUnit*, int32_t, WAVEHDR* h) -> int32_t {
        std::lock_guard<std::mutex> guard(g_fake->lock);
        h->dwFlags &= ~WHDR_DONE;
        g_fake->queued.push_back(h);
        g_fake->played.emplace_back(reinterpret_cast<uint8_t*>(h->lpData),
                                    reinterpret_cast<uint8_t*>(h->lpData) + h->dwBufferLength);
        return 0;
    };
    s.stopDevice = [](AudioOutUnit*) -> uint32_t {
        ++g_fake->stops;
        std::deque<WAVEHDR*> back;
        {
            std::lock_guard<std::mutex> guard(g_fake->lock);
            back.swap(g_fake->queued);
        }
        for (WAVEHDR* h : back)
        {
            h->dwFlags |= WHDR_DONE;
            WomDone_Corvi35Callback(WOM_DONE, h, 0);
        }
        return MMSYSERR_NOERROR;
    };
    s.restartDevice = [](AudioOutUnit*) -> uint32_t {
        ++g_fake->restarts;
        return MMSYSERR_NOERROR;
    };
    s.devicePosition = [](AudioOutUnit*) -> int64_t { return g_fake->position.load(); };
    s.devicePeriodFrames = [](AudioOutUnit*) -> int32_t { return g_fake->periodFrames; };
    s.startDeviceOutput = [](ProjektInfo*, uint64_t) -> int32_t { return 0; };
    s.deviceName = [](int32_t, char* name, int32_t size) -> bool {
        std::snprintf(name, static_cast<size_t>(size), "Fake");
        return true;
    };
    s.asioOutput = []() -> bool { return false; };
    return s;
}

class PlayThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fake = &device_;
        g_logLines.clear();
        g_status.clear();
        table_ = std::make_unique<seams::ScopedInstall<UnitDeviceServices>>(FakeTable());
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
    // The device hands back its oldest block.
    void Return(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            WAVEHDR* h = nullptr;
            {
                std::lock_guard<std::mutex> guard(device_.lock);
                if (device_.queued.empty())
                    return;
                h = device_.queued.front();
                device_.queued.pop_front();
            }
            h->dwFlags |= WHDR_DONE;
            WomDone_Corvi35Callback(WOM_DONE, h, 0);
        }
    }

    static inline int32_t g_noFades = 1;
    EngineFormatGuard format_{kEngineFloat};
    FakeDevice device_;
    std::unique_ptr<seams::ScopedInstall<UnitDeviceServices>> table_;
    model::ModelHooks saved_{};
    offline::OfflineProject project_{512};
};

TEST_F(PlayThreadTest, UnitOnADeviceOpensPreloadsStartsAndClosesThroughTheDeviceLayer)
{
    device_.acceptsBits = 24;
    AudioOutUnit* u = OpenUnit();
    EXPECT_EQ(device_.opens, 1);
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
    EXPECT_EQ(device_.played.size(), 1u);
    ASSERT_EQ(PreLoadAudioOutUnit(u, 3, 0), 1);
    EXPECT_EQ(device_.played.size(), 2u);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 2);
    EXPECT_EQ(u->aou_State.load(), UnitPreloaded);
    EXPECT_EQ(StartAOU(u), 1);
    EXPECT_EQ(u->aou_State.load(), UnitStarted);
    EXPECT_EQ(device_.restarts, 1);
    EXPECT_EQ(GetPlayStateWords().playing, 1);

    // Close stops the device (its blocks come back) and frees the unit.
    CloseAudioOutUnit(u);
    EXPECT_EQ(device_.closes, 1);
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
    EXPECT_EQ(device_.played.size(), 6u);
    EXPECT_EQ(u->aou_QueuedBlocks.load(), 4);
    const PlayDiagnostics d = GetPlayDiagnostics();
    EXPECT_EQ(std::string(d.playBuf).rfind("PlayBuf ", 0), 0u) << d.playBuf;

    u->aou_State = UnitStopped;
    Return(2);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_EQ(device_.played.size(), 6u);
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
    } cases[] = {{0, 4, 512, 4, false}, {1024, 4, 512, 4, false}, {1024, 4, 256, 8, false}, {1024, 4, 64, 10, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.period << " " << c.frames);
        g_logLines.clear();
        device_.periodFrames = c.period;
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
    const auto accepts = halmora::seams::ReplaceSlot(&UnitDeviceServices::writeBlock,
                                                     +[](AudioOutUnit*, int32_t, WAVEHDR*) -> int32_t { return 5; });
    Return(2);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(g_stopRequests, 1);
    ReportPlayThreadLogs();
    ReportPlayThreadLogs();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].rfind("Cannot waveOutWrite() Error #: 5", 0), 0u) << g_boxes[0];
    halmora::seams::ReplaceSlot(&UnitDeviceServices::writeBlock, accepts);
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
    device_.position = 300000;
    Return(1);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_GE(GetEngineClockPosition(), 300000);
    EXPECT_LT(GetEngineClockPosition(), 300000 + slack);
    device_.position = 50;
    Return(1);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_GE(GetEngineClockPosition(), 300512);
    EXPECT_LT(GetEngineClockPosition(), 300512 + slack);
    device_.position = 400000;
    Return(1);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_GE(GetEngineClockPosition(), 400000);
    EXPECT_LT(GetEngineClockPosition(), 400000 + slack);
    // A device that cannot tell (ASIO) leaves the clock running on.
    device_.position = -1;
    Return(1);
    ASSERT_TRUE(WaitForPlayThreadIdle(5000));
    EXPECT_GE(GetEngineClockPosition(), 400000);
    EXPECT_LT(GetEngineClockPosition(), 400000 + slack);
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
    ASSERT_EQ(device_.played.size(), 4u);
    // Two blocks of count-in: the click at the count-in's start and a block later, the project
    // still at its start; then two project blocks.
    ASSERT_EQ(g_midi.clicks.size(), 2u);
    EXPECT_EQ(g_midi.clicks[0], (std::pair<int64_t, int32_t>{-1024, 0}));
    EXPECT_EQ(g_midi.clicks[1], (std::pair<int64_t, int32_t>{-512, 0}));
    for (size_t b = 0; b < 2; ++b)
    {
        int16_t first;
        std::memcpy(&first, device_.played[b].data(), 2);
        EXPECT_NEAR(first, 16384, 2) << b;
        EXPECT_TRUE(std::all_of(device_.played[b].begin() + 4, device_.played[b].end(), [](uint8_t v) { return v == 0; }));
    }
    EXPECT_EQ(u->aou_BlockPosition, 1024);
    EXPECT_EQ(model::MidiCountInFrames(), 0);

    ASSERT_EQ(StartAOU(u), 1);
    // 32 blocks of 512 frames reach the 16000 frames of a synchronisation.
    for (int32_t b = 1; b <= 32; ++b)
    {
        device_.position = 512 * b;
        Return(1);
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
    ASSERT_EQ(device_.played.size(), static_cast<size_t>(u->aou_BufferCount));
    for (const auto& block : device_.played)
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
    Return(1); // without the thread the block cycle runs at once
    EXPECT_EQ(device_.played.size(), static_cast<size_t>(u->aou_BufferCount) + 1);
    EXPECT_EQ(u->aou_RenderPosition, static_cast<int64_t>(frames) * (u->aou_BufferCount + 1));

    StopAudioOutUnit(u, 0); // the device hands its blocks back
    SetSpecialSourceRender(3, &SpecialSourceTestRender);
    device_.played.clear();
    ASSERT_EQ(StartSpecialSourceUnit(&p, nullptr, 3, 1, 22050, true), 1);
    EXPECT_EQ(u->aou_State.load(), UnitPreloaded); // preload only
    EXPECT_EQ(u->aou_SampleRate, 22050);
    ASSERT_FALSE(device_.played.empty());
    int16_t second;
    std::memcpy(&second, device_.played[1].data() + 2, 2);
    EXPECT_EQ(second, static_cast<int16_t>(frames + 1));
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
        std::vector<uint8_t> all;
        for (const auto& block : device_.played)
            all.insert(all.end(), block.begin(), block.end());
        return all;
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

    CloseAllAudioOutUnits(0);
    device_.played.clear();
    const std::string eight = Wave("u8", 1, 1, 8, 22050, std::vector<uint8_t>(100, 200));
    ASSERT_EQ(PlayFilePreview(eight.c_str()), 1);
    const std::vector<uint8_t> bytes = PlayOut();
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 100, [](uint8_t b) { return b == 200; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.end(), [](uint8_t b) { return b == 128; }));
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
        EXPECT_EQ(device_.opens, 0) << path;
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
    EXPECT_EQ(device_.opens, 0);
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
    EXPECT_EQ(device_.closes, 1);
    ASSERT_EQ(PlayFilePreview(path.c_str()), 1); // not playing: starts again
    EXPECT_EQ(GetPlayStateWords().playing, 1);
    EXPECT_EQ(device_.opens, 2);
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
