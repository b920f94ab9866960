#include "playback/TrackRender.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"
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

namespace
{
// Frame p of the source holds p on both sides.
class TrackRampReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return 1 << 24; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        ++reads;
        for (int32_t i = 0; i < frames; ++i)
            destination[2 * i] = destination[2 * i + 1] = static_cast<float>(position + i);
        return 1;
    }
    int32_t reads = 0;
};
class TrackRampHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return &reader; }
    TrackRampReader reader;
};
} // namespace

TEST(TrackRender, RenderAheadWrapsAtTheCycleEndAndRangeEnd)
{
    TrackFixture f;
    TrackRampHost ramp;
    f.env.objects.host = &ramp;
    f.AddObject(0, 1 << 20);
    f.channel->mc_Order[0] = 0; // no processing: the unit hears the source
    f.track.absorbedLatency = 100;
    f.env.unitMode = 0;
    f.env.cycleStart = 1000;
    f.env.cycleEnd = 2000;
    // Block [1850, 1914) is rendered from 1950: 50 frames up to the cycle end, then from 1000.
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 1850, 64), 1);
    EXPECT_EQ(f.unit[0], 1950.0f);
    EXPECT_EQ(f.unit[2 * 49], 1999.0f);
    EXPECT_EQ(f.unit[2 * 50], 1000.0f);
    EXPECT_EQ(f.unit[2 * 63 + 1], 1013.0f);
    // A render position beyond the cycle end moves back by whole cycles.
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 3920, 8);
    EXPECT_EQ(f.unit[0], 1020.0f);
    // Without bit 3 of the setting the track is rendered ahead without wrapping.
    f.env.multiCpuExtension = 0;
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 1850, 64);
    EXPECT_EQ(f.unit[2 * 63], 2013.0f);
    // Range playback continues at the range's second start.
    f.env.multiCpuExtension = 111;
    f.env.unitMode = 2048;
    f.env.rangeEnd = 5000;
    f.env.rangeSecondStart = 7000;
    std::fill(f.unit.begin(), f.unit.end(), 0.0f);
    RenderTrackBlock(f.env, f.track, f.unit.data(), 4880, 64);
    EXPECT_EQ(f.unit[2 * 19], 4999.0f);
    EXPECT_EQ(f.unit[2 * 20], 7000.0f);
}

TEST(TrackRender, PendingAbsorptionPrimesTheEffectsBeforeTheBlock)
{
    TrackFixture f;
    TrackRampHost ramp;
    f.env.objects.host = &ramp;
    f.AddObject(0, 1 << 20);
    // A processor that remembers the last value it saw: the priming passes feed it.
    struct LastValue : ChannelInsert
    {
        int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t) override
        {
            ++calls;
            last = block[(frames - 1) * channels];
            lasts.push_back(last);
            return 1;
        }
        int32_t calls = 0;
        float last = -1.0f;
        std::vector<float> lasts;
    } insert;
    f.channel->mc_Flags |= MC_F_INSERTS_ON;
    f.channel->mc_Plugins = &insert;
    f.channel->mc_Order[0] = kStepInsertsA;
    f.channel->mc_Order[1] = 0;
    f.track.absorbedLatency = 200;
    f.track.pendingAbsorption = 150; // 150 = 64 + 64 + 22: a part-block pass, then two whole ones
    ASSERT_EQ(RenderTrackBlock(f.env, f.track, f.unit.data(), 1000, 64), 1);
    EXPECT_EQ(insert.calls, 4);
    EXPECT_EQ(f.track.pendingAbsorption, 0);
    EXPECT_EQ(f.unit[0], 1200.0f) << "the real pass is rendered ahead by the whole latency";
    EXPECT_EQ(insert.last, 1263.0f);
    // The primed spans run without a gap up to the block's own render position.
    EXPECT_EQ(insert.lasts, (std::vector<float>{1071.0f, 1135.0f, 1199.0f, 1263.0f}));
    f.channel->mc_Plugins = nullptr;
}

TEST(TrackRender, LinkedPairHalvesKeepTheirSide)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.channel->mc_Order[0] = 0;
    MixerChannel partnerChannel;
    InitMixerChannel(&partnerChannel);
    PlaybackTrack partner;
    partner.channel = &partnerChannel;
    f.track.silence.userFlags |= TrackUserLinkedPair;
    f.track.silence.channels = 1; // a half of a linked mono pair
    f.track.pairPartner = &partner;
    f.track.silence.linked = &partner.silence;
    struct Case
    {
        bool own, other;
        float left, right;
    } cases[] = {{true, false, 0.0f, 1.0f}, {false, true, 1.0f, 0.0f}, {true, true, 1.0f, 1.0f}, {false, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.own * 2 + c.other);
        f.channel->mc_Flags = c.own ? (f.channel->mc_Flags | MC_F_TRACK) : (f.channel->mc_Flags & ~MC_F_TRACK);
        partnerChannel.mc_Flags = c.other ? MC_F_TRACK : 0;
        std::fill(f.unit.begin(), f.unit.end(), 0.0f);
        RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 16);
        EXPECT_EQ(f.unit[0], c.left);
        EXPECT_EQ(f.unit[1], c.right);
    }
}

TEST(TrackRender, ChannelWithoutPanStepIsPannedOnTheWayOut)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.channel->mc_Order[0] = 0;
    f.channel->mc_PanFlags = MC_PAN_SKIP_STEREO_PAN;
    f.channel->mc_Pan = 32768.0f; // hard right
    RenderTrackBlock(f.env, f.track, f.unit.data(), 0, 512);
    EXPECT_EQ(f.unit[2 * 500], 0.0f);
    EXPECT_GT(f.unit[2 * 500 + 1], 0.9f);
}

TEST(TrackRender, ArmedTrackMonitorsItsInputInsteadOfObjects)
{
    TrackFixture f;
    TrackRampHost ramp;
    f.env.objects.host = &ramp;
    f.AddObject(0, 100000);
    f.env.armedRecording = true;
    f.track.silence.userFlags |= TrackRecordArmed;
    // No record unit: silence and no object read.
    std::vector<float> b(2 * 8, 5.0f);
    int32_t written = 0;
    ASSERT_EQ(RenderTrackObjects(f.env, f.track, b.data(), 0, 8, &written), 1);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ramp.reader.reads, 0);
    // 16-bit and 32-bit input blocks are converted; a mono track takes the left side.
    const int16_t pcm16[8] = {16384, -16384, 8192, 0, 0, 0, 0, 0};
    const int32_t pcm32[4] = {1 << 30, -(1 << 30), 0, 0};
    RecordInputView in16{pcm16, 0, 4}, in32{pcm32, 5, 2};
    f.track.recordInput = &in16;
    ASSERT_EQ(RenderTrackObjects(f.env, f.track, b.data(), 0, 4, &written), 1);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], -0.5f);
    EXPECT_EQ(b[2], 0.25f);
    f.track.recordInput = &in32;
    f.track.objectView.channels = 1;
    std::fill(b.begin(), b.end(), 5.0f);
    RenderTrackObjects(f.env, f.track, b.data(), 0, 4, &written);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[3], 0.0f) << "frames the input block lacks are silence";
    EXPECT_EQ(ramp.reader.reads, 0);
    // Armed but recording not armed: the objects play.
    f.env.armedRecording = false;
    f.track.objectView.channels = 2;
    written = 0;
    RenderTrackObjects(f.env, f.track, b.data(), 10, 4, &written);
    EXPECT_EQ(b[0], 10.0f);
}

TEST(TrackRender, ObjectHeldByAnotherThreadIsSkippedAndCounted)
{
    TrackFixture f;
    f.AddObject(0, 100000);
    f.objects[0].ple_Access = 1; // an edit holds the object
    const int32_t before = GetSkippedObjectRenders();
    std::vector<float> b(2 * 8, 5.0f);
    int32_t written = 0;
    ASSERT_EQ(RenderTrackObjects(f.env, f.track, b.data(), 0, 8, &written), 1);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(GetSkippedObjectRenders(), before + 1);
    EXPECT_EQ(f.objects[0].ple_Access, 1) << "the holder's claim is left as it was";
    f.objects[0].ple_Access = 0;
    RenderTrackObjects(f.env, f.track, b.data(), 0, 8, &written);
    EXPECT_EQ(written, 8);
    EXPECT_EQ(f.objects[0].ple_Access, 0);
}

TEST(TrackRender, ExtraChannelBuffersAreExtendedWithSilence)
{
    MixerChannel a, b, c;
    for (MixerChannel* ch : {&a, &b, &c})
        InitMixerChannel(ch);
    ASSERT_TRUE(RenderBufferAlloc(&a.mc_RenderBuffers[2], 64 * 4));
    ASSERT_TRUE(RenderBufferAlloc(&b.mc_RenderBuffers[2], 16 * 4)); // too small for the block
    a.mc_RenderBuffers[2].rb_FrameBytes = 4;
    auto* da = reinterpret_cast<float*>(a.mc_RenderBuffers[2].rb_Memory);
    std::fill_n(da, 64, 3.0f);
    a.mc_RenderBuffers[2].rb_Data = a.mc_RenderBuffers[2].rb_Memory;
    a.mc_RenderBuffers[2].rb_ValidFrames = 10; // ten frames delivered, the rest is stale
    MixerChannel* extra[3] = {&a, &b, &c};
    ExtendChannelBuffers(extra, 3, 2, 32);
    EXPECT_EQ(a.mc_RenderBuffers[2].rb_ValidFrames, 32);
    EXPECT_EQ(da[9], 3.0f);
    EXPECT_EQ(da[10], 0.0f);
    EXPECT_EQ(da[31], 0.0f);
    EXPECT_EQ(da[32], 3.0f);
    EXPECT_EQ(b.mc_RenderBuffers[2].rb_ValidFrames, 0);
    EXPECT_EQ(c.mc_RenderBuffers[2].rb_Memory, nullptr) << "no memory is made on the render path";

    ChannelBufferView views[3];
    GetChannelBufferViews(extra, 3, 2, views);
    EXPECT_EQ(views[0].validFrames, 32);
    EXPECT_EQ(views[2].data, nullptr);
    EXPECT_FALSE(AreTrackInputsSilent(views, 3, 32));
    std::fill_n(da, 10, 0.0f);
    EXPECT_TRUE(AreTrackInputsSilent(views, 3, 32));
}

TEST(TrackRender, NestedProjectMixesItsAudibleTracks)
{
    EngineFormatGuard format{kEngineFloat};
    auto nested = std::make_unique<ProjektInfo>();
    nested->pi_Kind = PI_KIND_ZEZ;
    struct NestedHost : ObjectRenderHost
    {
        ObjectSourceReader* SourceOf(const PlayListEntry& o) override
        {
            return o.ple_SourceProjekt ? nullptr : &reader;
        }
        int32_t RenderNestedProject(const ProjektInfo* p, float* buffer, int64_t position, int32_t frames) override
        {
            return RenderNestedProjectTracks(*env, p, tracks, 3, buffer, position, frames);
        }
        ConstantReader reader;
        const TrackBlockEnv* env = nullptr;
        PlaybackTrack* tracks = nullptr;
    } host;
    TrackBlockEnv env;
    env.objects.host = &host;
    host.env = &env;

    // Three tracks of the nested project: stereo, mono, and a muted one; the stereo track also
    // holds an object that names the nested project itself.
    PlayListEntry plain{}, self{};
    plain.ple_EndZeit = self.ple_EndZeit = 1000;
    plain.ple_Volume = plain.ple_Gain = self.ple_Volume = self.ple_Gain = 65535;
    self.ple_SourceProjekt = nested.get();
    PlayListEntry* stereoObjects[2] = {&plain, &self};
    PlayListEntry* otherObjects[1] = {&plain};
    std::vector<std::vector<float>> buffers(6, std::vector<float>(2 * 64));
    PlaybackTrack tracks[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        tracks[i].objects = i == 0 ? stereoObjects : otherObjects;
        tracks[i].objectCount = i == 0 ? 2 : 1;
        tracks[i].trackBuffer = buffers[2 * i].data();
        tracks[i].objectBuffer = buffers[2 * i + 1].data();
        tracks[i].capacityFrames = 64;
    }
    tracks[1].objectView.channels = 1;
    tracks[2].silence.userFlags = TrackMute;
    host.tracks = tracks;

    // An object of the outer project plays the nested project.
    PlayListEntry outer{};
    outer.ple_EndZeit = 1000;
    outer.ple_Volume = outer.ple_Gain = 65535;
    outer.ple_SourceProjekt = nested.get();
    std::vector<float> objectBuffer(2 * 64), trackBuffer(2 * 64, 0.0f);
    ObjectTrackView view;
    int32_t written = 0;
    ASSERT_EQ(RenderObjectIntoTrack(env.objects, outer, nullptr, view, objectBuffer.data(), trackBuffer.data(), 32, 0,
                                    0, &written),
              1);
    EXPECT_EQ(trackBuffer[0], 2.0f) << "stereo 1 + mono 1 on both sides; the muted track adds nothing";
    EXPECT_EQ(trackBuffer[2 * 31 + 1], 2.0f);
}

TEST(TrackRender, InitTrackRenderContextClearsInPlace)
{
    InitTrackRenderContext(nullptr);
    MixerChannel channel{};
    TrackRenderContext c;
    c.channel = &channel;
    c.frames = 512;
    c.trackIndex = 4;
    c.renderSlot = 7;
    InitTrackRenderContext(&c);
    EXPECT_EQ(c.channel, nullptr);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.trackIndex, -1);
    EXPECT_EQ(c.renderSlot, -1);
    EXPECT_EQ(c.channels, 2);
}
