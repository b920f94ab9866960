// The unit block entry at speeds other than 1: the rate converter's pull through the play
// window, backward play, standstill and the monitoring level of a unit with a device.
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "playback/PlayState.h"
#include "playback/SourceCallbacks.h"
#include "playback/UnitBlockEntry.h"
#include "model/seams/TempoServices.h"
#include "model/store/seams/RecordingServices.h"

#include "EngineFormatGuard.h"
#include "OfflineProjectFixture.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halmora;
using halmora::offline::OfflineProject;

namespace unitspeed_test
{
std::vector<float> Ramp(int64_t length)
{
    // Distinct values per frame and channel, so a wrong frame shows.
    std::vector<float> v(2 * static_cast<size_t>(length));
    for (int64_t k = 0; k < length; ++k)
    {
        v[static_cast<size_t>(2 * k)] = static_cast<float>(k + 1) / 4096.0f;
        v[static_cast<size_t>(2 * k + 1)] = -static_cast<float>(k + 1) / 8192.0f;
    }
    return v;
}

// One track straight to the output; content position k plays frame k of the signal.
struct SpeedProject
{
    static constexpr int64_t kLength = 3000;
    std::vector<float> signal = Ramp(kLength);
    OfflineProject p{256};

    explicit SpeedProject(int64_t rangeStart = 0, int64_t rangeEnd = 0)
    {
        p.RouteToUnit(p.AddTrack(signal), 1.0f);
        EXPECT_EQ(p.Prepare(kLength, rangeStart, rangeEnd), 1);
    }
    float At(int64_t k, int32_t c) const
    {
        return k < 0 || k >= kLength ? 0.0f : signal[static_cast<size_t>(2 * k + c)];
    }
    // Opens unit 0 without a device and without a bounce, rewound to the range.
    AudioOutUnit* Open(uint32_t playMode, int32_t frames = 256, int32_t preRender = 0)
    {
        UnitOpenSettings s;
        s.block.studioBuffer = frames;
        s.preRenderFrames = preRender;
        s.playMode = playMode;
        AudioOutUnit* u = GetAudioOutUnit(0);
        EXPECT_EQ(OpenAudioOutUnit(u, &p.engine, nullptr, -1, nullptr, 0, s), 1);
        EXPECT_EQ(PreLoadRenderUnit(u), 1);
        return u;
    }
    ~SpeedProject() { CloseAudioOutUnit(GetAudioOutUnit(0)); }
};

// A nearest-frame rate converter that pulls exactly what each output block consumes.
struct ConverterLog
{
    int32_t made = 0, starts = 0, stops = 0;
    double rate = 0.0;
    bool fail = false;
};
ConverterLog g_Log;

class NearestConverter final : public UnitVarispeed
{
public:
    bool LocallyStarted() const override { return started_; }
    int32_t LocalPlayStart(UnitSourceJob&) override
    {
        ++g_Log.starts;
        started_ = true;
        phase_ = 0.0;
        return 1;
    }
    void SetRate(double rate) override { g_Log.rate = rate_ = rate; }
    int32_t Process(float* target, int32_t frames, UnitSourceJob& job) override
    {
        if (g_Log.fail)
            return -1;
        const double total = phase_ + frames * rate_;
        const int32_t m = static_cast<int32_t>(std::floor(total));
        pulled_.assign(2 * static_cast<size_t>(m + 1), 0.0f);
        job.buffer = pulled_.data();
        job.bufferBytes = m * 8;
        if (m > 0 && UnitRenderCallback(job) != 1)
            return -1;
        for (int32_t i = 0; i < frames; ++i)
        {
            const int32_t k = std::min(static_cast<int32_t>(std::floor(phase_ + i * rate_)), std::max(m - 1, 0));
            target[2 * i] = pulled_[static_cast<size_t>(2 * k)];
            target[2 * i + 1] = pulled_[static_cast<size_t>(2 * k + 1)];
        }
        phase_ = total - m;
        return 1;
    }
    void Stop() override
    {
        ++g_Log.stops;
        started_ = false;
    }

private:
    bool started_ = false;
    double rate_ = 1.0, phase_ = 0.0;
    std::vector<float> pulled_;
};

UnitVarispeed* MakeNearest(int32_t)
{
    ++g_Log.made;
    return new NearestConverter();
}
UnitVarispeed* MakeNone(int32_t)
{
    ++g_Log.made;
    return nullptr;
}

// The rate converters come from the owner of rate conversion's table (null: none is made).
struct FactoryGuard
{
    using Make = UnitVarispeed* (*)(int32_t);
    explicit FactoryGuard(Make f)
    {
        g_Log = ConverterLog{};
        seams::TempoServices t{};
        t.createVarispeed = f ? f : &MakeNone;
        previous_ = seams::Install(t);
    }
    ~FactoryGuard() { seams::Install(previous_); }
    seams::TempoServices previous_;
};


std::vector<std::pair<int64_t, int64_t>> g_Spans;
void NoteSpan(AudioOutUnit*, int64_t start, int64_t frames) { g_Spans.emplace_back(start, frames); }

int32_t g_RecordingState = 0;
std::vector<std::pair<int64_t, int64_t>> g_Grown;
int32_t RecordingState(const ProjektInfo*) { return g_RecordingState; }
void ProjectGrown(ProjektInfo*, int64_t oldLength, int64_t newLength, int32_t) { g_Grown.emplace_back(oldLength, newLength); }
} // namespace unitspeed_test

using namespace unitspeed_test;

// Playback on wave devices: no input is monitored through the low-latency path (which never
// changes the speed).
struct NoLowLatencyMonitoring
{
    NoLowLatencyMonitoring() { SetOptionWord(4, saved & ~kFlags4LowLatencyMonitor); }
    ~NoLowLatencyMonitoring() { SetOptionWord(4, saved); }
    const uint32_t saved = GetOptionWord(4);
};

TEST(UnitSpeed, ConverterPullsFromThePlayPositionAndStaysOnceUsed)
{
    EngineFormatGuard format(kEngineFloat);
    NoLowLatencyMonitoring monitoring;
    FactoryGuard factory(MakeNearest);
    SpeedProject r;
    AudioOutUnit* u = r.Open(0x8);
    ASSERT_TRUE(u->aou_SpeedEffect);

    // Speed 1 without a stream: rendered directly, the converter stays unused.
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_EQ(g_Log.starts, 0);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[2 * 10], r.At(10, 0));
    EXPECT_EQ(u->aou_BlockPosition, 256);

    // Speed 2: the stream starts at the play position and plays every second frame.
    u->aou_Speed = 2.0;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_EQ(g_Log.starts, 1);
    EXPECT_DOUBLE_EQ(g_Log.rate, 2.0);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(u->aou_WorkBuffer[static_cast<size_t>(2 * i + 1)], r.At(256 + 2 * i, 1)) << i;
    EXPECT_EQ(u->aou_BlockPosition, 256 + 512);
    EXPECT_EQ(u->aou_RenderPosition, 256 + 512);
    const BufferPositionEntry& e = u->aou_PositionRing[(u->aou_PositionRingIndex + u->aou_BufferCount - 1) %
                                                       u->aou_BufferCount];
    EXPECT_EQ(e.start, 256);

    // Back at speed 1 the converter stays in the path at rate 1; the stream goes on.
    u->aou_Speed = 1.0;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_EQ(g_Log.starts, 1);
    EXPECT_DOUBLE_EQ(g_Log.rate, 1.0);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(u->aou_WorkBuffer[static_cast<size_t>(2 * i)], r.At(768 + i, 0)) << i;
    EXPECT_EQ(u->aou_BlockPosition, 1024);

    // Half speed: every frame twice; the play position moves by half a block.
    u->aou_Speed = 0.5;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(u->aou_WorkBuffer[static_cast<size_t>(2 * i)], r.At(1024 + i / 2, 0)) << i;
    EXPECT_EQ(u->aou_BlockPosition, 1024 + 128);
    EXPECT_EQ(g_Log.made, 1);

    // A failing converter: the block fails, the stream is stopped and nothing moves.
    g_Log.fail = true;
    const int64_t q = u->aou_BlockPosition, rp = u->aou_RenderPosition;
    EXPECT_EQ(RenderUnitBlock(u, 0, true), 0);
    EXPECT_EQ(g_Log.stops, 1);
    EXPECT_EQ(u->aou_BlockPosition, q);
    EXPECT_EQ(u->aou_RenderPosition, rp);

    // Closing releases it.
    CloseAudioOutUnit(u);
    EXPECT_FALSE(u->aou_SpeedEffect);
}

TEST(UnitSpeed, WithoutAConverterTheBlockPlaysUnconvertedAndThePositionFollowsTheSpeed)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(MakeNone);
    SpeedProject r;
    AudioOutUnit* u = r.Open(0x8);
    EXPECT_EQ(g_Log.made, 1);
    EXPECT_FALSE(u->aou_SpeedEffect);
    u->aou_Speed = 1.5;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[2 * 100], r.At(100, 0));
    EXPECT_EQ(u->aou_BlockPosition, 384);
    EXPECT_EQ(u->aou_RenderPosition, 256);
}

TEST(UnitSpeed, BackwardPlayReversesSpansAndWrapsToTheLoopEnd)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    struct Case
    {
        int64_t start, end;
        uint32_t mode;
    };
    // A loop longer than the block, one shorter (rendered once and repeated), and a range
    // that stops at its start.
    for (const Case c : {Case{1000, 1700, 0}, Case{600, 700, 0}, Case{1000, 1700, 0x8}})
    {
        SCOPED_TRACE(c.start);
        SpeedProject r(c.start, c.end);
        AudioOutUnit* u = r.Open(c.mode);
        u->aou_Speed = -1.0;
        const int64_t loop = c.end - c.start;
        for (int32_t b = 0; b < 6; ++b)
        {
            ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
            for (int32_t i = 0; i < 256; ++i)
            {
                const int64_t j = 256 * b + i;
                const float want = c.mode && j >= loop ? 0.0f : r.At(c.end - 1 - j % loop, 0);
                ASSERT_FLOAT_EQ(u->aou_WorkBuffer[static_cast<size_t>(2 * i)], want) << j;
            }
            const BufferPositionEntry& e =
                u->aou_PositionRing[(u->aou_PositionRingIndex + u->aou_BufferCount - 1) % u->aou_BufferCount];
            if (e.start >= 0)
                EXPECT_EQ(e.flags & 8, 8);
        }
        if (c.mode)
        {
            EXPECT_EQ(u->aou_EndState, UnitEndPlayed);
            EXPECT_EQ(u->aou_BlockPosition, c.end);
        }
        else
        {
            // The play position runs down from the range start, wrapping to the end.
            EXPECT_EQ(u->aou_BlockPosition, c.end - (6 * 256) % loop);
        }
    }
}

TEST(UnitSpeed, StandstillIsSilentAndKeepsThePositions)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    SpeedProject r;
    AudioOutUnit* u = r.Open(0x8);
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    u->aou_Speed = 0.0005;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    for (int32_t i = 0; i < 512; ++i)
        ASSERT_EQ(u->aou_WorkBuffer[static_cast<size_t>(i)], 0.0f);
    const BufferPositionEntry& e =
        u->aou_PositionRing[(u->aou_PositionRingIndex + u->aou_BufferCount - 1) % u->aou_BufferCount];
    EXPECT_EQ(e.start, 256);
    EXPECT_EQ(e.end, -1);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(u->aou_BlockPosition, 256);
    EXPECT_EQ(u->aou_RenderPosition, 256);

    // Low-latency monitoring never stands still: speed 0 plays forwards at speed 1, or
    // backwards with the backwards play flag.
    // (the device options as a new installation has them: the low-latency path monitors)
    const uint32_t options = GetOptionWord(4);
    SetOptionWord(4, kFlags4Default);
    ProjektInfo monitored{};
    monitored.pi_Kind = PI_KIND_ZEZ;
    ASSERT_EQ(GetLowLatencyMonitorMode(&monitored), 1);
    u->aou_Projekt = &monitored;
    u->aou_Speed = 0.0;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[0], r.At(256, 0));
    EXPECT_EQ(u->aou_BlockPosition, 512);
    u->aou_PlayMode |= 0x10;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[0], r.At(511, 0));
    EXPECT_EQ(u->aou_BlockPosition, 256);
    SetOptionWord(4, options);
    u->aou_Projekt = nullptr;
}

TEST(UnitSpeed, MonitoringAndSoloLevels)
{
    struct Case
    {
        UnitLevelSettings s;
        bool bouncing;
        int32_t solo;
        float gain;
    };
    const Case cases[] = {
        {{-1, 0.25f, 0.5f}, false, 0, 0.5f},
        {{-1, 0.25f, 0.5f}, false, 2, 0.125f},
        {{0, 0.25f, 0.5f}, false, 2, 1.0f},  // a separate solo output: no level
        {{-1, 0.25f, 0.5f}, true, 2, 1.0f},  // a bounce is never levelled
        {{-1, 1.0f, NAN}, false, 0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UnitMonitoringGain(c.s, c.bouncing, c.solo), c.gain);

    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    SetUnitLevelSettings({-1, 1.0f, 0.5f});
    SpeedProject r;
    AudioOutUnit* u = r.Open(0x8);
    // A unit with a device is levelled; without one (a bounce's unit) it is not.
    ASSERT_EQ(RenderUnitBlock(u, 0, false), 1);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[2 * 7], 0.5f * r.At(7, 0));
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[2 * 7], r.At(256 + 7, 0));
    SetUnitLevelSettings(UnitLevelSettings{});
}

TEST(UnitSpeed, RenderAheadServesShortSpansAndIsDroppedAfterAJump)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    SpeedProject r(100, 1000);
    AudioOutUnit* u = r.Open(0, 64, 256);
    ASSERT_TRUE(u->aou_PreRender);
    int64_t expected = 100;
    for (int32_t b = 0; b < 40; ++b)
    {
        if (b == 21)
        {
            // A jump: the frames kept ahead belong elsewhere.
            EXPECT_GT(u->aou_PreRenderLeft, 0);
            u->aou_RenderPosition = 500;
            expected = 500;
        }
        ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        if (b == 0)
            EXPECT_EQ(u->aou_PreRenderLeft, 192);
        for (int32_t i = 0; i < 64; ++i)
        {
            const int64_t k = 100 + (expected - 100 + i) % 900;
            ASSERT_FLOAT_EQ(u->aou_WorkBuffer[static_cast<size_t>(2 * i)], r.At(k, 0)) << b << " " << i;
        }
        expected = 100 + (expected - 100 + 64) % 900;
    }
    // Widening never passes the range end: the block before it is rendered as it is.
    EXPECT_LE(u->aou_PreRenderPosition + u->aou_PreRenderLeft, 1000);
}

TEST(UnitSpeed, LatencyStatusIsAppendedForFourSeconds)
{
    SetLatencyStatus(441, 44100, 1000);
    char text[64];
    GetLatencyStatusText(text, sizeof(text));
    EXPECT_STREQ(text, "Plugin Latency 441 smpl (10 ms)");
    char line[80] = "Play";
    AppendLatencyStatus(1000 + 3999, line, sizeof(line));
    EXPECT_STREQ(line, "Play  Plugin Latency 441 smpl (10 ms)");
    char late[80] = "Play";
    AppendLatencyStatus(1000 + 4000, late, sizeof(late));
    EXPECT_STREQ(late, "Play");
    // Bounded by the size; a rate below 1 counts as 44100.
    SetLatencyStatus(882, 0, 0);
    char small[12] = "Play";
    AppendLatencyStatus(5, small, sizeof(small));
    EXPECT_STREQ(small, "Play  Plugi");
    AppendLatencyStatus(5, nullptr, 10);
    SetLatencyStatus(0, 44100, 0);
    GetLatencyStatusText(text, sizeof(text));
    EXPECT_STREQ(text, "");
    char none[16] = "Play";
    AppendLatencyStatus(5, none, sizeof(none));
    EXPECT_STREQ(none, "Play");
}

TEST(UnitSpeed, RecordExtendGrowsTheProjectWhileRecording)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    seams::RecordingServices hooks{};
    hooks.recordingState = RecordingState;
    hooks.projectGrown = ProjectGrown;
    seams::ScopedInstall<seams::RecordingServices> slots(hooks);
    SetPlaying(1);
    for (int32_t recording : {1, 0})
    {
        SCOPED_TRACE(recording);
        g_RecordingState = recording;
        g_Grown.clear();
        SpeedProject r;
        AudioOutUnit* u = r.Open(kPlayRecordExtend);
        for (int32_t b = 0; b < 14; ++b)
            ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        if (recording)
        {
            // Past the end at block 12: one minute more, playback goes on.
            ASSERT_EQ(g_Grown.size(), 1u);
            EXPECT_EQ(g_Grown[0].first, 3000);
            EXPECT_EQ(g_Grown[0].second, 3000 + 44100 * 60);
            EXPECT_EQ(r.p.engine.length, 3000 + 44100 * 60);
            EXPECT_EQ(u->aou_EndState, UnitRunning);
            EXPECT_EQ(u->aou_RenderPosition, 14 * 256);
        }
        else
        {
            // Without a recording the project end stops playback.
            EXPECT_TRUE(g_Grown.empty());
            EXPECT_EQ(r.p.engine.length, 3000);
            EXPECT_EQ(u->aou_EndState, UnitEndPlayed);
            EXPECT_FLOAT_EQ(u->aou_WorkBuffer[0], 0.0f);
        }
    }
    SetPlaying(0);
}

TEST(UnitSpeed, PlayedSpansFollowThePlayPosition)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    seams::RecordingServices reporter{};
    reporter.reportPlayedSpan = NoteSpan;
    seams::ScopedInstall<seams::RecordingServices> slots(reporter);
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    {
        // Range 0..1000 looping, blocks of 256 (the play position is moved to 900 first).
        SpeedProject r(0, 1000);
        AudioOutUnit* u = r.Open(0);
        u->aou_BlockPosition = 900;
        g_Spans.clear();
        ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        EXPECT_EQ(g_Spans, (Spans{{900, 100}, {0, 156}}));
        EXPECT_EQ(u->aou_BlockPosition, 156);
        // Half speed: half a block is played.
        u->aou_Speed = 0.5;
        g_Spans.clear();
        ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        EXPECT_EQ(g_Spans, (Spans{{156, 128}}));
    }
    {
        // A loop shorter than the block is passed whole several times; backwards too. The spans
        // add up to the block.
        SpeedProject r(600, 700);
        AudioOutUnit* u = r.Open(0);
        g_Spans.clear();
        ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        EXPECT_EQ(g_Spans, (Spans{{600, 100}, {600, 100}, {600, 56}}));
        EXPECT_EQ(u->aou_BlockPosition, 656);
        u->aou_Speed = -1.0;
        g_Spans.clear();
        ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
        EXPECT_EQ(g_Spans, (Spans{{656, 56}, {700, 100}, {700, 100}}));
        EXPECT_EQ(u->aou_BlockPosition, 700);
    }
}

namespace unitspeed_test
{
// An object insert that passes audio through and counts its stops.
class StopCountingInsert : public ChannelInsert
{
public:
    int32_t Process(float*, int32_t, int32_t, uint64_t) override { return 1; }
    void Stop() override { ++stops; }
    int32_t stops = 0;
};
} // namespace unitspeed_test

TEST(UnitSpeed, ALoopWrapStartsTheObjectsOver)
{
    EngineFormatGuard format(kEngineFloat);
    FactoryGuard factory(nullptr);
    SpeedProject r(1000, 1300);
    StopCountingInsert insert;
    r.p.Host().inserts[&r.p.tracks[0]->object] = &insert;
    AudioOutUnit* u = r.Open(0);
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1); // 1000..1256
    EXPECT_EQ(insert.stops, 0);
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1); // wraps at 1300
    EXPECT_EQ(insert.stops, 1);
    EXPECT_TRUE(u->aou_Options & UnitOptionPositionJumped);
    // The audio is unchanged by it.
    EXPECT_FLOAT_EQ(u->aou_WorkBuffer[2 * 44], r.At(1000, 0));
    // Backwards too: from 1212 down through the loop start, then 1256 down to it exactly.
    u->aou_Speed = -1.0;
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_EQ(insert.stops, 2);
    ASSERT_EQ(RenderUnitBlock(u, 0, true), 1);
    EXPECT_EQ(insert.stops, 3);
}
