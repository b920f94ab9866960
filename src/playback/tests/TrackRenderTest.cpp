#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "dsp/BounceState.h"
#include "playback/TrackRender.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"
#include "playback/VolumePanStages.h"

#include "EngineFormatGuard.h"
#include "OfflineProjectFixture.h"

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
        halmora::model::SetObjectVolumeWord(o, 65535);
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
    plain.ple_Gain = self.ple_Gain = 65535;
    halmora::model::SetObjectVolumeWord(plain, 65535);
    halmora::model::SetObjectVolumeWord(self, 65535);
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
    outer.ple_Gain = 65535;
    halmora::model::SetObjectVolumeWord(outer, 65535);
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
    c.renderSlot = 7;
    InitTrackRenderContext(&c);
    EXPECT_EQ(c.channel, nullptr);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.renderSlot, -1);
    EXPECT_EQ(c.channels, 2);
}

// The per-track steps as the block renderer runs them: one track of a project routed to unit 0,
// rendered block by block.
namespace
{
// Frame p of the source holds `constant` on both sides, or p when constant is negative.
class PathReader : public ObjectSourceReader
{
public:
    explicit PathReader(float constant) : constant_(constant) {}
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return 1 << 24; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        for (int32_t i = 0; i < frames; ++i)
            destination[2 * i] = destination[2 * i + 1] = constant_ >= 0.0f ? constant_ : static_cast<float>(position + i);
        return 1;
    }

private:
    float constant_;
};

struct TrackPath
{
    EngineFormatGuard format{kEngineFloat};
    PathReader reader;
    offline::OfflineProject p;
    int32_t index = 0;

    explicit TrackPath(float constant = 1.0f) : reader(constant), p(1024)
    {
        index = p.AddTrack({}, 0, false, &reader);
        p.RouteToUnit(index, 1.0f);
    }
    PlaybackTrack& Track() { return p.Track(index).track; }
    MixerChannel& Channel() { return p.Track(index).channel; }
    PlayListEntry& Object() { return p.Track(index).object; }
    bool Prepare() { return p.Prepare(1 << 24) == 1; }
    std::vector<float> Block(int64_t start, int32_t frames, int64_t clock = 0) { return p.RenderBlock(start, frames, clock); }
};
} // namespace

TEST(TrackRender, FaderRampsAndTheMainOutputCarriesItsGain)
{
    TrackPath f;
    ASSERT_TRUE(f.Prepare());
    std::vector<float> out = f.Block(0, 512);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[2 * 511 + 1], 1.0f);
    // Fader to silence: it ramps over 256 frames.
    f.Channel().mc_Volume = -32768.0f;
    out = f.Block(512, 512);
    EXPECT_NEAR(out[2 * 128], 0.5f * 65535.0f / 65536.0f, 1e-3f);
    EXPECT_EQ(out[2 * 300], 0.0f);
    EXPECT_EQ(out[2 * 511 + 1], 0.0f);

    // The main output's gain scales the output; a track without output gives nothing.
    f.Channel().mc_Volume = 32767.0f;
    ResetChannelLevels(&f.Channel());
    f.p.RouteToUnit(f.index, 0.5f);
    ASSERT_TRUE(f.Prepare());
    out = f.Block(1024, 64);
    EXPECT_FLOAT_EQ(out[10], 0.5f);
    f.Track().output = -1;
    out = f.Block(1088, 64);
    EXPECT_EQ(out[10], 0.0f);
}

TEST(TrackRender, MonoTrackBecomesStereoAndItsMuteFades)
{
    TrackPath f;
    f.Track().objectView.channels = 1;
    ASSERT_TRUE(f.Prepare());
    std::vector<float> out = f.Block(0, 512);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], out[0]);
    f.Track().silence.userFlags |= TrackMute;
    out = f.Block(512, 512);
    EXPECT_GT(out[0], 0.99f) << "the fade starts at the old level";
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[2 * 300 + 1], 0.0f);
}

TEST(TrackRender, PunchRecordingSilencesInsideTheWindow)
{
    TrackPath f;
    f.Track().silence.userFlags = TrackRecordArmed;
    f.p.engine.env.silencing.recordOptions = 0x4;
    f.p.engine.env.punch = PunchWindow{100, 300};
    ASSERT_TRUE(f.Prepare());
    // Block [0, 512): plays up to the punch-in, silent inside, plays again from the punch-out.
    const std::vector<float> out = f.Block(0, 512);
    EXPECT_EQ(out[2 * 99], 1.0f);
    EXPECT_EQ(out[2 * 100], 0.0f);
    EXPECT_EQ(out[2 * 299 + 1], 0.0f);
    EXPECT_EQ(out[2 * 300], 1.0f);
    EXPECT_EQ(out[2 * 511], 1.0f);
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
    TrackPath f;
    ChannelInsert* effects[1] = {&effect};
    f.Channel().mc_Effects = effects;
    f.Channel().mc_EffectCount = 1;
    f.Channel().mc_Flags |= MC_F_INSERTS_ON; // effect objects run with the inserts on
    f.Track().sleep.releaseLength = 1024;
    f.Object().ple_StartZeit = 4096;
    f.Object().ple_EndZeit = 8192;
    ASSERT_TRUE(f.Prepare());
    // Four silent blocks of 512: processed until 1024 silent frames, then asleep.
    for (int64_t p = 0; p < 2048; p += 512)
        f.Block(p, 512);
    EXPECT_EQ(effect.calls, 2);
    EXPECT_TRUE(f.Track().sleep.asleep);
    // The object's signal wakes the track.
    const std::vector<float> out = f.Block(4096, 512);
    EXPECT_FALSE(f.Track().sleep.asleep);
    EXPECT_EQ(effect.calls, 3);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(TrackRender, MetersShowThePeaksLateByTheDisplayDelayAndMarkClips)
{
    TrackPath f;
    // A second track with 100 frames of latency: the units play the first one 100 frames late.
    const int32_t late = f.p.AddTrack(std::vector<float>(2 * 1024, 0.0f), 100);
    f.p.RouteToUnit(late, 1.0f);
    f.Channel().mc_Volume = -32768.0f + 65535.0f * 0.5f; // half gain
    LevelEventRing ring(64);
    float peaks[20] = {};
    f.Track().levelQueue = &ring;
    f.Track().meterId = 7;
    f.Track().peakValues = peaks;
    ASSERT_TRUE(f.Prepare());
    EXPECT_EQ(f.Track().displayDelay, 100);
    f.Block(0, 1024, 5000);
    EXPECT_NEAR(peaks[0], 16384.0f, 1.0f); // after the fader
    EXPECT_NEAR(peaks[10], 16384.0f, 1.0f);
    LevelEvent e;
    int32_t events = 0;
    while (ring.Pop(&e))
    {
        ++events;
        EXPECT_EQ(e.meterId, 7);
    }
    EXPECT_EQ(events, 11) << "1024 frames in chunks of 102";
    EXPECT_EQ(e.position, 5100 + 11 * 102);

    // Full scale on both sides: both peak values carry the clip mark, and a clip event follows.
    f.Channel().mc_Volume = 32767.0f;
    ResetChannelLevels(&f.Channel());
    f.Block(1024, 1024, 6024);
    EXPECT_EQ(peaks[0], 33000.0f);
    EXPECT_EQ(peaks[10], 33000.0f);
    bool clipEvent = false;
    while (ring.Pop(&e))
        clipEvent = clipEvent || (e.left == kClipPeak && e.right == kClipPeak);
    EXPECT_TRUE(clipEvent);

    // While bouncing no meter is shown.
    peaks[0] = 0.0f;
    SetBounceStateWord(BounceRunning);
    f.Block(2048, 1024, 7048);
    SetBounceStateWord(0);
    EXPECT_FALSE(ring.Pop(&e));
    EXPECT_EQ(peaks[0], 0.0f);
}

TEST(TrackRender, RenderAheadWrapsAtTheCycleEndAndRangeEnd)
{
    TrackPath f(-1.0f);
    f.Channel().mc_Order[0] = 0; // no processing: the unit hears the source
    f.Track().absorbedLatency = 100;
    TrackBlockEnv& env = f.p.engine.env;
    env.unitMode = 0;
    env.cycleStart = 1000;
    env.cycleEnd = 2000;
    ASSERT_TRUE(f.Prepare());
    // Block [1850, 1914) is rendered from 1950: 50 frames up to the cycle end, then from 1000.
    std::vector<float> out = f.Block(1850, 64);
    EXPECT_EQ(out[0], 1950.0f);
    EXPECT_EQ(out[2 * 49], 1999.0f);
    EXPECT_EQ(out[2 * 50], 1000.0f);
    EXPECT_EQ(out[2 * 63 + 1], 1013.0f);
    // A render position beyond the cycle end moves back by whole cycles.
    out = f.Block(3920, 8);
    EXPECT_EQ(out[0], 1020.0f);
    // Without bit 3 of the setting the track is rendered ahead without wrapping.
    env.multiCpuExtension = 0;
    out = f.Block(1850, 64);
    EXPECT_EQ(out[2 * 63], 2013.0f);
    // Range playback continues at the range's second start.
    env.multiCpuExtension = 111;
    env.unitMode = 2048;
    env.rangeEnd = 5000;
    env.rangeSecondStart = 7000;
    out = f.Block(4880, 64);
    EXPECT_EQ(out[2 * 19], 4999.0f);
    EXPECT_EQ(out[2 * 20], 7000.0f);
}

TEST(TrackRender, PendingAbsorptionPrimesTheEffectsBeforeTheBlock)
{
    TrackPath f(-1.0f);
    // A processor that remembers the last value it saw: the priming passes feed it.
    struct LastValue : ChannelInsert
    {
        int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t) override
        {
            lasts.push_back(block[(frames - 1) * channels]);
            return 1;
        }
        std::vector<float> lasts;
    } insert;
    f.Channel().mc_Flags |= MC_F_INSERTS_ON;
    f.Channel().mc_Plugins = &insert;
    f.Channel().mc_Order[0] = kStepInsertsA;
    f.Channel().mc_Order[1] = 0;
    f.Track().absorbedLatency = 200;
    f.Track().pendingAbsorption = 150; // 150 = 64 + 64 + 22: a part-block pass, then two whole ones
    ASSERT_TRUE(f.Prepare());
    const std::vector<float> out = f.Block(1000, 64);
    EXPECT_EQ(f.Track().pendingAbsorption, 0);
    EXPECT_EQ(out[0], 1200.0f) << "the real pass is rendered ahead by the whole latency";
    // The primed spans run without a gap up to the block's own render position.
    EXPECT_EQ(insert.lasts, (std::vector<float>{1071.0f, 1135.0f, 1199.0f, 1263.0f}));
    f.Channel().mc_Plugins = nullptr;
}

TEST(TrackRender, LinkedPairHalvesKeepTheirSide)
{
    TrackPath f;
    f.Channel().mc_Order[0] = 0;
    MixerChannel partnerChannel;
    InitMixerChannel(&partnerChannel);
    PlaybackTrack partner;
    partner.channel = &partnerChannel;
    f.Track().silence.userFlags |= TrackUserLinkedPair;
    f.Track().silence.channels = 1; // a half of a linked mono pair
    f.Track().pairPartner = &partner;
    f.Track().silence.linked = &partner.silence;
    ASSERT_TRUE(f.Prepare());
    struct Case
    {
        bool own, other;
        float left, right;
    } cases[] = {{true, false, 0.0f, 1.0f}, {false, true, 1.0f, 0.0f}, {true, true, 1.0f, 1.0f}, {false, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.own * 2 + c.other);
        MixerChannel& ch = f.Channel();
        ch.mc_Flags = c.own ? (ch.mc_Flags | MC_F_TRACK) : (ch.mc_Flags & ~MC_F_TRACK);
        partnerChannel.mc_Flags = c.other ? MC_F_TRACK : 0;
        const std::vector<float> out = f.Block(0, 16);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST(TrackRender, ChannelWithoutPanStepIsPannedOnTheWayOut)
{
    TrackPath f;
    f.Channel().mc_Order[0] = 0;
    f.Channel().mc_PanFlags = MC_PAN_SKIP_STEREO_PAN;
    f.Channel().mc_Pan = 32768.0f; // hard right
    ASSERT_TRUE(f.Prepare());
    const std::vector<float> out = f.Block(0, 512);
    EXPECT_EQ(out[2 * 500], 0.0f);
    EXPECT_GT(out[2 * 500 + 1], 0.9f);
}

TEST(TrackRender, SendsRunOnlyWhereTheOrderStringReachesTheirStep)
{
    TrackPath f;
    const int32_t aux = f.p.AddTrack({}, 0, true);
    f.p.RouteToUnit(f.index, 0.0f); // only the send is heard
    f.p.RouteToUnit(aux, 1.0f);
    f.p.Send(f.index, aux, 0.5f);
    ASSERT_TRUE(f.Prepare());
    EXPECT_FLOAT_EQ(f.Block(0, 64)[10], 0.5f);
    // A track without output of its own still sends.
    f.Track().output = -1;
    EXPECT_FLOAT_EQ(f.Block(64, 64)[10], 0.5f);
    f.Track().output = 0;
    // The master's bypass holds the post-fader sends back.
    f.p.Master().mc_Flags |= MC_F_MASTER_BYPASS;
    EXPECT_EQ(f.Block(64, 64)[10], 0.0f);
    f.p.Master().mc_Flags &= ~MC_F_MASTER_BYPASS;
    // An order string without the send step sends nothing.
    uint8_t* order = f.Channel().mc_Order;
    std::remove(order, order + kOrderLength, kStepSendMode0);
    order[kOrderLength - 1] = 0;
    EXPECT_EQ(f.Block(128, 64)[10], 0.0f);
}

TEST(TrackRender, PositionResetOnJumpsAndOnceASecond)
{
    struct Case
    {
        int64_t stored, start;
        bool reset;
        int64_t after;
    } cases[] = {
        {0, 512, true, 512},         // nothing stored yet
        {512, 1024, false, 512},     // follows within a second
        {512, 44612, true, 44612},   // a second later
        {5000, 1000, true, 1000},    // a jump back
        {5000, 5000, true, 5000},    // the same position again
    };
    for (const Case& c : cases)
    {
        int64_t stored = c.stored;
        EXPECT_EQ(NotePositionReset(&stored, c.start), c.reset) << c.stored << " " << c.start;
        EXPECT_EQ(stored, c.after);
    }
}
