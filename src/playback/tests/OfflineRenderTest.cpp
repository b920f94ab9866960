#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "playback/PlayState.h"
#include "playback/ProjectBlockRender.h"
#include "playback/UnitFades.h"
#include "platform/audio/WaveApi.h"

#include "EngineFormatGuard.h"
#include "OfflineProjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halmora;
using halmora::offline::Noise;
using halmora::offline::OfflineProject;

namespace
{
std::vector<float> Impulses(int64_t length, std::initializer_list<std::pair<int64_t, float>> at)
{
    std::vector<float> v(2 * static_cast<size_t>(length), 0.0f);
    for (const auto& [p, a] : at)
    {
        v[static_cast<size_t>(2 * p)] = a;
        v[static_cast<size_t>(2 * p + 1)] = -a;
    }
    return v;
}


// Tracks A (latency 64) into bus B (latency 32) and by a send into aux bus C; track D to the
// output and by a send into B; both buses to the output. What reaches the output must line up
// as if no plug-in had latency.
struct RoutedProject
{
    static constexpr int64_t kLength = 3000;
    std::vector<float> a = Impulses(kLength, {{10, 1.0f}, {700, 0.5f}, {1500, 0.25f}, {2990, 0.75f}});
    std::vector<float> d = Noise(kLength, 7);
    OfflineProject p;
    int32_t ta, tb, tc, td;

    explicit RoutedProject(int64_t rangeStart = 0, int64_t rangeEnd = 0, int32_t latencyA = 64)
    {
        ta = p.AddTrack(a, latencyA);
        td = p.AddTrack(d);
        tb = p.AddTrack({}, latencyA ? 32 : 0, true);
        tc = p.AddTrack({}, 0, true);
        p.RouteToBus(ta, tb, 0.5f);
        p.Send(ta, tc, 0.25f);
        p.RouteToUnit(td, 0.75f);
        p.Send(td, tb, 0.125f);
        p.RouteToUnit(tb, 0.5f);
        p.RouteToUnit(tc, 2.0f);
        EXPECT_EQ(p.Prepare(kLength, rangeStart, rangeEnd), 1);
    }
    // The independently summed mix at content position k.
    float Reference(int64_t k, int32_t c) const
    {
        if (k < 0 || k >= kLength)
            return 0.0f;
        const size_t i = static_cast<size_t>(2 * k + c);
        const double bus = 0.5 * a[i] + 0.125 * d[i];
        return static_cast<float>(0.5 * bus + 0.75 * d[i] + 2.0 * 0.25 * a[i]);
    }
};
} // namespace

TEST(OfflineRender, ImpulsesLineUpAndTheLatencyPreRollIsDiscarded)
{
    EngineFormatGuard format(kEngineFloat);
    RoutedProject r;
    EXPECT_EQ(r.p.engine.projectLatency, 96);
    EXPECT_TRUE(r.p.engine.message.empty());
    // Stop at the range end: 3000 frames of audio, then silence.
    const std::vector<float> out = r.p.Bounce(7, 512, 0, 0x8);
    ASSERT_EQ(out.size(), 2u * 7 * 512);
    for (int64_t k = 0; k < 7 * 512; ++k)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_NEAR(out[static_cast<size_t>(2 * k + c)], r.Reference(k, c), 1e-6) << "frame " << k;
    EXPECT_EQ(GetBounceStateWord(), 0);
}

TEST(OfflineRender, LoopsWrapAndRepeat)
{
    EngineFormatGuard format(kEngineFloat);
    {
        // A loop longer than a block wraps inside blocks.
        RoutedProject r(1000, 1700);
        const std::vector<float> out = r.p.Bounce(6, 512, 0, 0);
        ASSERT_EQ(out.size(), 2u * 6 * 512);
        for (int64_t j = 0; j < 6 * 512; ++j)
            ASSERT_NEAR(out[static_cast<size_t>(2 * j)], r.Reference(1000 + j % 700, 0), 1e-6) << j;
    }
    for (int32_t latency : {0, 64})
    {
        // A loop shorter than the block fills it by repetition; the next block goes on at loop
        // start + 512 mod 100. Without latency the loop is rendered once and copied.
        RoutedProject r(600, 700, latency);
        const std::vector<float> out = r.p.Bounce(3, 512, 0, 0);
        ASSERT_EQ(out.size(), 2u * 3 * 512);
        for (int64_t j = 0; j < 3 * 512; ++j)
            ASSERT_NEAR(out[static_cast<size_t>(2 * j + 1)], r.Reference(600 + j % 100, 1), 1e-6) << j;
    }
}

TEST(OfflineRender, FeedbackRouteIsCutWithItsMessage)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p;
    const int32_t t = p.AddTrack(Impulses(1000, {{5, 1.0f}}));
    const int32_t b = p.AddTrack({}, 0, true);
    const int32_t c = p.AddTrack({}, 0, true);
    p.RouteToBus(t, b);
    p.RouteToBus(b, c);
    p.Send(c, b, 1.0f); // closes the loop b -> c -> b
    p.RouteToUnit(c, 1.0f);
    ASSERT_EQ(p.Prepare(1000), 1);
    EXPECT_EQ(p.engine.message, kFeedbackRoutingMessage);
    const std::vector<float> out = p.Bounce(2, 512, 0, 0x8);
    ASSERT_EQ(out.size(), 2u * 2 * 512);
    EXPECT_FLOAT_EQ(out[10], 1.0f); // the impulse arrives once, never fed back
    for (size_t i = 12; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f);
}

TEST(OfflineRender, BlockLengthRule)
{
    struct Case
    {
        bool virtualProject, needsTest, recording;
        int32_t rate, asio, studio, test, expected;
    };
    const Case cases[] = {
        {true, false, false, 44100, 0, 4096, 1024, 4096},
        {false, false, false, 44100, 0, 4096, 1024, 2048}, // RamBuffer below
        {false, true, false, 44100, 0, 4096, 1024, 1024},
        {false, true, false, 192000, 0, 4096, 1024, 4096},
        {true, true, true, 44100, 0, 4096, 1024, 1024},
        {true, false, false, 44100, 256, 1000, 1024, 1024},
        {true, false, false, 44100, 256, 100, 1024, 256},
        {true, false, true, 44100, 256, 100, 300, 512},
    };
    for (const Case& c : cases)
    {
        BlockLengthSettings s;
        s.ramBuffer = 2048;
        s.virtualProject = c.virtualProject;
        s.needsTestBuffer = c.needsTest;
        s.recording = c.recording;
        s.sampleRate = c.rate;
        s.asioBuffer = c.asio;
        s.studioBuffer = c.studio;
        s.testBuffer = c.test;
        EXPECT_EQ(UnitBlockFramesFor(s), c.expected) << c.studio << " " << c.asio;
    }
}

TEST(OfflineRender, UnitOpeningAndBounceWords)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p;
    p.AddTrack(Impulses(100, {{1, 1.0f}}));
    p.RouteToUnit(0, 1.0f);
    ASSERT_EQ(p.Prepare(100), 1);
    UnitOpenSettings settings;
    settings.block.studioBuffer = 256;
    AudioOutUnit* unit = GetAudioOutUnit(5);
    EXPECT_EQ(unit->aou_Index, 5);
    // A device port, with no output device there: refused.
    audio::SetWaveOutDevices({});
    EXPECT_EQ(OpenAudioOutUnit(unit, &p.engine, nullptr, 3, nullptr, 0, settings), 0);
    audio::ResetWaveDevices();
    EXPECT_EQ(OpenAudioOutUnit(nullptr, &p.engine, nullptr, -1, nullptr, 0, settings), 0);
    ASSERT_EQ(OpenAudioOutUnit(unit, &p.engine, nullptr, -1, nullptr, 0, settings), 1);
    EXPECT_EQ(unit->aou_State, UnitOpened);
    EXPECT_EQ(unit->aou_Device, -1);
    EXPECT_EQ(unit->aou_CurrentBlockFrames, 256);
    EXPECT_EQ(unit->aou_BlockBytes, 256 * 2 * 2);
    EXPECT_EQ(UnitBlockMs(*unit), 5);
    CloseAudioOutUnit(unit);
    EXPECT_EQ(unit->aou_State, UnitClosed);

    EngineProject empty;
    EXPECT_EQ(OpenAudioOutUnit(unit, &empty, nullptr, -1, nullptr, 0, settings), 0);

    // Multi asked for without per-port units: one unit, yet the state word says multi.
    ASSERT_EQ(OpenBounceOutputUnits(&p.engine, nullptr, kStartMultiUnitBounce, 0x8, settings), 1);
    EXPECT_EQ(GetBounceStateWord(), BounceRunning | BounceMultiUnit);
    EXPECT_EQ(GetActiveBounceFlags(), 0x8u);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_Master, 1);
    CloseBounceOutputUnits(&p.engine);
    EXPECT_EQ(GetBounceStateWord(), 0);
    EXPECT_EQ(GetActiveBounceFlags(false), 0u);
    EXPECT_EQ(GetActiveBounceFlags(true), 0x8u);
    SetActiveBounceFlags(0);
}

TEST(OfflineRender, JumpLogAndPeakHolds)
{
    RenderJumpLog log;
    ResetRenderJumpLog(log);
    EXPECT_FALSE(NoteRenderedBlock(log, 0, 512));
    EXPECT_FALSE(NoteRenderedBlock(log, 512, 512));
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_TRUE(NoteRenderedBlock(log, 10 * i, 5));
    EXPECT_EQ(log.index, 1);
    EXPECT_EQ(log.ring[0].newStart, 100); // the eleventh jump overwrote the first
    EXPECT_EQ(log.ring[1].previousEnd, 5);

    PeakHolds holds;
    ResetPeakHolds(holds);
    EXPECT_NEAR(TrackPeakHold(holds, 32767.0f, 3276.7f, 100), -20.0, 1e-6);
    EXPECT_NEAR(holds.leftDb, 0.0, 1e-9);
    EXPECT_EQ(holds.leftPosition, 100);
    TrackPeakHold(holds, 100.0f, 32767.0f, -1);
    EXPECT_EQ(holds.rightPosition, 100); // a negative position keeps the old one
    EXPECT_NEAR(holds.rightDb, 0.0, 1e-9);
}

TEST(OfflineRender, MuteFadesOutAndInOutsideABounce)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(512);
    const int32_t t = p.AddTrack(std::vector<float>(2 * 4096, 0.5f));
    p.RouteToUnit(t, 1.0f);
    ASSERT_EQ(p.Prepare(4096), 1);
    std::vector<float> out(2 * 512);
    float* targets[1] = {out.data()};
    ProjectBlockRequest r;
    r.frames = 512;
    r.unitTargets = targets;
    r.unitTargetCount = 1;
    uint32_t& user = p.tracks[0]->track.silence.userFlags;
    const uint32_t& state = p.tracks[0]->track.silence.engineState;

    ASSERT_EQ(RenderProjectBlock(p.engine, r), 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    user |= TrackMute;
    r.start = 512;
    ASSERT_EQ(RenderProjectBlock(p.engine, r), 1);
    EXPECT_TRUE(state & TrackStateBecameSilent);
    EXPECT_GT(out[0], 0.4f);      // the fade starts at the old level
    EXPECT_LT(out[2 * 200], 0.2f);
    EXPECT_EQ(out[2 * 300], 0.0f); // silent after 256 frames
    r.start = 1024;
    ASSERT_EQ(RenderProjectBlock(p.engine, r), 1);
    EXPECT_FALSE(state & TrackStateBecameSilent); // only in the block where it happened
    EXPECT_EQ(out[0], 0.0f);
    user &= ~TrackMute;
    r.start = 1536;
    ASSERT_EQ(RenderProjectBlock(p.engine, r), 1);
    EXPECT_TRUE(state & TrackStateBecameAudible);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 400], 0.5f);
}

TEST(OfflineRender, MutedBusIsSilentInABounce)
{
    EngineFormatGuard format(kEngineFloat);
    RoutedProject r;
    r.p.tracks[static_cast<size_t>(r.tb)]->track.silence.userFlags |= TrackMute;
    const std::vector<float> out = r.p.Bounce(6, 512, 0, 0x8);
    ASSERT_EQ(out.size(), 2u * 6 * 512);
    for (int64_t k = 0; k < 3000; ++k)
    {
        const size_t i = static_cast<size_t>(2 * k);
        ASSERT_NEAR(out[i], 0.75f * r.d[i] + 0.5f * r.a[i], 1e-6) << k; // without bus B
    }
}

TEST(OfflineRender, MultiUnitBounceRendersEveryUsedOutput)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(256);
    p.engine.unitCount = 3;
    const std::vector<float> x = Impulses(1000, {{3, 1.0f}});
    const std::vector<float> y = Impulses(1000, {{7, 0.5f}});
    p.RouteToUnit(p.AddTrack(x), 1.0f, 0);
    p.RouteToUnit(p.AddTrack(y), 1.0f, 2); // output 1 is not used
    ASSERT_EQ(p.Prepare(1000), 1);
    UnitOpenSettings settings;
    settings.block.studioBuffer = 256;
    settings.playMode = 0x8;
    ASSERT_EQ(OpenBounceOutputUnits(&p.engine, nullptr, kStartMultiUnitBounce, kBounceOptionMultiUnit, settings), 1);
    EXPECT_EQ(GetBounceUnitCount(), 3);
    EXPECT_EQ(GetAudioOutUnit(1)->aou_State, UnitClosed);
    AudioOutUnit* master = GetAudioOutUnit(0);
    AudioOutUnit* second = GetAudioOutUnit(2);
    EXPECT_EQ(master->aou_Master, 1);
    EXPECT_EQ(second->aou_Master, 0);
    ASSERT_EQ(RenderUnitBlock(master, 0, true), 1);
    EXPECT_EQ(master->aou_WorkBuffer[6], 1.0f);
    EXPECT_EQ(master->aou_WorkBuffer[14], 0.0f);
    EXPECT_EQ(second->aou_WorkBuffer[14], 0.5f);
    EXPECT_EQ(second->aou_WorkBuffer[6], 0.0f);
    CloseBounceOutputUnits(&p.engine);
    EXPECT_EQ(GetBounceUnitCount(), 0);

    // Nothing routed to any output: no unit, yet the bounce opens.
    OfflineProject empty(256);
    empty.engine.unitCount = 2;
    empty.AddTrack(x);
    empty.setup[0].outputUnit = -1;
    ASSERT_EQ(empty.Prepare(1000), 1);
    ASSERT_EQ(OpenBounceOutputUnits(&empty.engine, nullptr, kStartMultiUnitBounce, kBounceOptionMultiUnit, settings), 1);
    EXPECT_EQ(GetBounceUnitCount(), 1);
    EXPECT_EQ(GetAudioOutUnit(0)->aou_State, UnitClosed);
    CloseBounceOutputUnits(&empty.engine);
    SetMultiUnitWord(0);
    SetActiveBounceFlags(0);
}

// A unit that plays (no bounce) runs its output stage and its start and stop fades on the
// blocks the program renders: the master's meters and peak values show, a start fades in and a
// stop request fades the block out (the next one fades in again).
TEST(OfflineRender, UnitBlocksFadeAtStartAndStopAndMeterTheMaster)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(512);
    p.RouteToUnit(p.AddTrack(std::vector<float>(2 * 8192, 0.5f)), 1.0f);
    p.Master().mc_Output = 0;
    LevelEventRing levels(256);
    p.engine.unitLevels = &levels;
    ASSERT_EQ(p.Prepare(8192), 1);
    UnitOpenSettings settings;
    settings.block.studioBuffer = 512;
    AudioOutUnit* unit = GetAudioOutUnit(0);
    ASSERT_EQ(OpenAudioOutUnit(unit, &p.engine, nullptr, -1, nullptr, 0, settings), 1);
    ASSERT_EQ(PreLoadRenderUnit(unit), 1);
    unit->aou_Port = 0;
    const float* w = unit->aou_WorkBuffer.get();

    unit->aou_FadeFlags = UNIT_FADE_IN_NEXT;
    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_GT(w[2 * 300], w[2 * 100]);
    const float top = static_cast<float>(16383.0 / 16384.0 * 65535.0 / 65536.0);
    EXPECT_NEAR(w[2 * 511], 0.5f * top * 511.0f / 512.0f, 1e-6f);
    EXPECT_EQ(unit->aou_FadeFlags, 0u);
    EXPECT_NEAR(p.engine.masterPeaks[0], 0.5f * 32768.0f, 1.0f);
    LevelEvent e;
    int32_t events = 0;
    while (levels.Pop(&e))
    {
        ++events;
        EXPECT_EQ(e.meterId, ~0);
    }
    EXPECT_EQ(events, 6) << "512 frames in chunks of 102";

    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    EXPECT_FLOAT_EQ(w[0], 0.5f) << "faded in once";

    unit->aou_FadeFlags = UNIT_STOP_REQUESTED; // the whole block of 512 frames fades out
    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    EXPECT_NEAR(w[0], 0.5f * top, 1e-6f);
    EXPECT_NEAR(w[2 * 511 + 1], 0.5f * top / 512.0f, 1e-6f) << "one step above silence";
    EXPECT_EQ(unit->aou_FadeFlags, UNIT_FADE_IN_NEXT);
    ASSERT_EQ(RenderUnitBlock(unit, 0, true), 1);
    EXPECT_EQ(w[0], 0.0f) << "after a stop the next block fades in";
    CloseAudioOutUnit(unit);
}
