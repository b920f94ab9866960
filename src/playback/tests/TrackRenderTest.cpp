#include "model/PlayListEntry.h"
#include "model/ProjektInfo.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRender.h"
#include "playback/VolumePanStages.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace halmora;

namespace
{
class ConstantReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return 1 << 24; }
    int32_t Read(int64_t, int32_t frames, float* destination) override
    {
        for (int32_t i = 0; i < frames * 2; ++i)
            destination[i] = 1.0f;
        return 1;
    }
};

class OneSourceHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return &reader; }
    ConstantReader reader;
};

struct TrackFixture
{
    EngineFormatGuard format{kEngineFloat};
    OneSourceHost host;
    TrackBlockEnv env;
    std::unique_ptr<MixerChannel> channel = std::make_unique<MixerChannel>();
    std::unique_ptr<MixerChannel> master = std::make_unique<MixerChannel>();
    std::vector<float> trackBuffer, objectBuffer, unit;
    std::vector<PlayListEntry> objects;
    std::vector<PlayListEntry*> list;
    PlaybackTrack track;

    explicit TrackFixture(int32_t capacity = 1024)
    {
        InitMixerChannel(channel.get());
        InitMixerChannel(master.get());
        PrepareChannelEngine(channel.get(), capacity);
        env.objects.host = &host;
        env.master = master.get();
        trackBuffer.assign(static_cast<size_t>(capacity) * 2, 0.0f);
        objectBuffer.assign(static_cast<size_t>(capacity) * 2, 0.0f);
        unit.assign(static_cast<size_t>(capacity) * 2, 0.0f);
        track.channel = channel.get();
        track.trackBuffer = trackBuffer.data();
        track.objectBuffer = objectBuffer.data();
        track.capacityFrames = capacity;
        objects.reserve(8);
    }
    ~TrackFixture() { FreeChannelEngine(channel.get()); }
    void AddObject(int64_t start, int64_t end)
    {
        PlayListEntry o{};
        o.ple_StartZeit = start;
        o.ple_EndZeit = end;
        o.ple_Volume = 65535;
        o.ple_Gain = 65535;
        objects.push_back(o);
        list.clear();
        for (PlayListEntry& e : objects)
            list.push_back(&e);
        track.objects = list.data();
        track.objectCount = static_cast<int32_t>(list.size());
    }
};
} // namespace

TEST(TrackRender, TestSignalsReplaceOrUnderlayObjects)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.env.testSignalSwitch = true;
    f.env.testSignal = 101;
    int32_t written = 0;
    ASSERT_EQ(RenderTrackObjects(f.env, f.track, f.trackBuffer.data(), 441, 441, &written), 1);
    EXPECT_EQ(written, 441);
    EXPECT_NEAR(f.trackBuffer[2 * 110], std::sin(2.0 * M_PI * 100.0 * 551 / 44100.0), 1e-6);
    EXPECT_EQ(f.trackBuffer[2 * 110], f.trackBuffer[2 * 110 + 1]);

    f.env.testSignal = 6; // pulses, objects on top
    written = 0;
    RenderTrackObjects(f.env, f.track, f.trackBuffer.data(), 0, 16, &written);
    EXPECT_NEAR(f.trackBuffer[2 * 3], 1.1f, 1e-6f);
    EXPECT_NEAR(f.trackBuffer[2 * 4], 1.0f, 1e-6f);
    EXPECT_NEAR(f.trackBuffer[2 * 9 + 1], 1.1f, 1e-6f);

    f.env.testSignal = 101; // a muted track gets zeros
    f.track.silence.userFlags = TrackMute;
    RenderTrackObjects(f.env, f.track, f.trackBuffer.data(), 441, 441, &written);
    EXPECT_EQ(f.trackBuffer[2 * 110], 0.0f);
}

TEST(TrackRender, ObjectWhoseSourceIsThePlayProjectIsSkipped)
{
    TrackFixture f;
    auto project = std::make_unique<ProjektInfo>();
    project->pi_Kind = PI_KIND_ZEZ;
    f.env.objects.playProject = project.get();
    f.AddObject(0, 100);
    f.objects[0].ple_SourceProjekt = project.get();
    int32_t written = 0;
    ASSERT_EQ(RenderTrackObjects(f.env, f.track, f.trackBuffer.data(), 0, 64, &written), 1);
    EXPECT_EQ(written, 0);
}

TEST(TrackRender, BlockRunsOrderStringAndRampsFaderIntoUnit)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.channel->mc_Volume = 32767.0f;
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 512), 1);
    EXPECT_FLOAT_EQ(f.unit[0], 1.0f);
    EXPECT_FLOAT_EQ(f.unit[2 * 511 + 1], 1.0f);

    // Fader to silence and pan hard right: the fader ramps over 256 frames, the pan crossfades.
    f.channel->mc_Volume = -32768.0f;
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 512, 512);
    EXPECT_NEAR(f.unit[2 * 128], 0.5f * 65535.0f / 65536.0f, 1e-3f);
    EXPECT_EQ(f.unit[2 * 300], 0.0f);
    EXPECT_EQ(f.unit[2 * 511 + 1], 0.0f);

    // The route gain scales the output; no output for output -1.
    f.channel->mc_Volume = 32767.0f;
    ResetChannelLevels(f.channel.get());
    f.track.routeGain = 0.5f;
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 1024, 64);
    EXPECT_FLOAT_EQ(f.unit[10], 0.5f);
    f.track.output = -1;
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 1024, 64);
    EXPECT_EQ(f.unit[10], 0.0f);
}

TEST(TrackRender, MonoTrackBecomesStereoAndMuteFadeRuns)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.track.objectView.channels = 1;
    f.track.silence.channels = 2;
    f.track.silence.engineState = TrackStateBecameSilent;
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 512), 1);
    EXPECT_NEAR(f.unit[0], 16383.0f / 16384.0f * 65535.0f / 65536.0f, 1e-6f);
    EXPECT_EQ(f.unit[1], f.unit[0]);
    EXPECT_EQ(f.unit[2 * 300 + 1], 0.0f);
}

TEST(TrackRender, PunchRecordingSilencesInsideTheWindow)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.track.silence.userFlags = TrackRecordArmed;
    f.track.silence.objectCount = 1;
    f.env.silencing.recordOptions = 0x4;
    f.env.punch = PunchWindow{100, 300};
    // Block [0, 512): plays up to the punch-in, silent inside, plays again from the punch-out.
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 512), 1);
    EXPECT_EQ(f.unit[2 * 99], 1.0f);
    EXPECT_EQ(f.unit[2 * 100], 0.0f);
    EXPECT_EQ(f.unit[2 * 299 + 1], 0.0f);
    EXPECT_EQ(f.unit[2 * 300], 1.0f);
    EXPECT_EQ(f.unit[2 * 511], 1.0f);
}

TEST(TrackRender, FillUnwrittenFrames)
{
    std::vector<float> b(16, 5.0f);
    int32_t w = 3;
    FillUnwrittenFrames(b.data(), 0, 8, &w, 0, false);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(b[5], 5.0f);
    EXPECT_EQ(b[6], 0.0f);
    EXPECT_EQ(b[15], 0.0f);
    std::vector<float> m(8, 5.0f);
    w = 0;
    FillUnwrittenFrames(m.data(), 0, 8, &w, 2, true);
    EXPECT_EQ(w, 0); // nothing written: left alone
    EXPECT_EQ(m[0], 5.0f);
}

TEST(TrackRender, SilentTrackRunsTailsThenSleepsAndWakes)
{
    struct CountingEffect : ChannelInsert
    {
        int32_t Process(float*, int32_t, int32_t, uint64_t) override
        {
            ++calls;
            return 1;
        }
        int calls = 0;
    } effect;
    TrackFixture f;
    ChannelInsert* effects[1] = {&effect};
    f.channel->mc_Effects = effects;
    f.channel->mc_EffectCount = 1;
    f.channel->mc_Flags |= MC_F_INSERTS_ON; // effect objects run with the inserts on
    f.track.sleep.releaseLength = 1024;
    f.AddObject(4096, 8192);
    // Four silent blocks of 512: processed until 1024 silent frames, then asleep.
    for (int64_t p = 0; p < 2048; p += 512)
        RenderTrackBlock(f.env, f.track, f.unit.data(), p, 512);
    EXPECT_EQ(effect.calls, 2);
    EXPECT_TRUE(f.track.sleep.asleep);
    // The object's signal wakes the track.
    RenderTrackBlock(f.env, f.track, f.unit.data(), 4096, 512);
    EXPECT_FALSE(f.track.sleep.asleep);
    EXPECT_EQ(effect.calls, 3);
    EXPECT_EQ(f.unit[0], 1.0f);
}

TEST(TrackRender, ClearBlockFramesAndObjectSilence)
{
    EngineFormatGuard format(kEngine16Bit);
    std::vector<int16_t> b(8, 7);
    ClearBlockFrames(b.data(), 1, 1, 0); // stereo 16-bit frame 1
    EXPECT_EQ(b, (std::vector<int16_t>{7, 7, 0, 0, 7, 7, 7, 7}));
    ClearBlockFrames(b.data(), 2, 5, 0x200); // mono values 5 and 6
    EXPECT_EQ(b, (std::vector<int16_t>{7, 7, 0, 0, 7, 0, 0, 7}));
    std::vector<float> f(4, 1.0f);
    ClearBlockFrames(f.data(), 1, 1, 0x400); // float whatever the engine
    EXPECT_EQ(f, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));

    PlayListEntry o{};
    ObjectTrackView track;
    EXPECT_FALSE(IsObjectSilent(o, track));
    o.ple_Flags = ObjectFlagMuteLeft | ObjectFlagMuteRight;
    EXPECT_TRUE(IsObjectSilent(o, track));
    track.engineState = TrackEngineNeverSilenced;
    EXPECT_FALSE(IsObjectSilent(o, track));
    o.ple_Handles = 0x100;
    EXPECT_TRUE(IsObjectSilent(o, track));
}

TEST(TrackRender, ProcessedBlockFeedsTheMeters)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.channel->mc_Volume = -32768.0f + 65535.0f * 0.5f; // half gain
    LevelEventRing ring(64);
    f.track.levelQueue = &ring;
    f.track.meterId = 7;
    f.track.displayDelay = 100;
    f.env.clockPosition = 5000;
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 1024), 1);
    EXPECT_NEAR(f.track.peakLeft, 16384.0f, 1.0f); // after the fader
    LevelEvent e;
    int32_t events = 0;
    while (ring.Pop(&e))
    {
        ++events;
        EXPECT_EQ(e.meterId, 7);
    }
    EXPECT_EQ(events, 11);
    EXPECT_EQ(e.position, 5100 + 11 * 102);
}
