#include "playback/ChannelSetup.h"
#include "model/records/PlayListEntry.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace halmora;

namespace
{
class RecordingInsert : public ChannelInsert
{
public:
    int32_t Process(float*, int32_t, int32_t, uint64_t) override { return 1; }
    int32_t Start(const ProcessFormat& format) override
    {
        started = format;
        ++starts;
        return 1;
    }
    void Stop() override { ++stops; }
    ProcessFormat started;
    int starts = 0, stops = 0;
};

class InsertHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return nullptr; }
    ChannelInsert* InsertsOf(const PlayListEntry&) override { return &objectInsert; }
    RecordingInsert objectInsert;
};
} // namespace

TEST(ProcessFormats, TrackObjectAndOutput)
{
    auto c = std::make_unique<MixerChannel>();
    InitMixerChannel(c.get());
    FormatEnv env;
    env.sampleRate = 48000;
    env.engineBlockFrames = 1024;
    env.playing = true;
    ProcessFormat t = MakeTrackProcessFormat(env, c.get(), 0, false, false);
    EXPECT_EQ(t.mode, 3);
    EXPECT_EQ(t.kind, 128);
    EXPECT_EQ(t.blockBytes, 8192);
    EXPECT_EQ(t.maxBlockBytes, -1);
    EXPECT_EQ(t.sampleCode, SampleCodeFloatStereo);
    EXPECT_EQ(t.realTime, 1);
    // A mono track whose effects (200) run before the pan (75) processes per channel; the
    // default order has 200 before 75.
    ProcessFormat m = MakeTrackProcessFormat(env, c.get(), 0, true, false);
    EXPECT_EQ(m.sampleCode, SampleCodeFloatPerChannel);
    EXPECT_EQ(m.blockBytes, 4096);
    ProcessFormat x = MakeTrackProcessFormat(env, c.get(), 6, false, true);
    EXPECT_EQ(x.kind, 128 + 2048);
    EXPECT_EQ(x.channels, 6);
    EXPECT_EQ(x.blockBytes, 256 * 4);
    EXPECT_EQ(x.maxBlockBytes, x.blockBytes);
    env.engineFormat = 1;
    EXPECT_EQ(MakeTrackProcessFormat(env, c.get(), 0, false, false).sampleCode, SampleCode16Stereo);

    env.engineFormat = 2;
    env.sampleRate = 0;
    ProcessFormat o = MakeOutputProcessFormat(env);
    EXPECT_EQ(o.sampleRate, 44100);
    EXPECT_EQ(o.maxBlockBytes, 200 * 8);
    env.engineBlockFrames = 256;
    EXPECT_EQ(MakeOutputProcessFormat(env).maxBlockBytes, 0);
    ProcessFormat d = MakeObjectDefaultFormat(env);
    EXPECT_EQ(d.mode, 4);
    EXPECT_EQ(d.kind, 16);
    EXPECT_EQ(d.maxBlockBytes, 0);

    // An object's chain on a track: the track's format, never low latency nor master.
    c->mc_Flags |= MC_F_MASTER_TRACK;
    ProcessFormat ot = MakeObjectProcessFormat(env, c.get(), 0, false);
    EXPECT_EQ(ot.mode, 4);
    EXPECT_EQ(ot.kind, 128);
    EXPECT_EQ(ot.lowLatency, 0);
    EXPECT_EQ(ot.masterTrack, 0);
    EXPECT_EQ(MakeProcessFormat(env, c.get(), nullptr, 0, false, false).masterTrack, 1);
    PlayListEntry object{};
    EXPECT_EQ(MakeProcessFormat(env, c.get(), &object, 0, false, false).kind, 16);
    EXPECT_EQ(MakeProcessFormat(env, nullptr, nullptr, 0, false, false).mode, 0);
}

TEST(PlaybackSetup, ResetsSectionsAndStartsAndStopsProcessors)
{
    auto channel = std::make_unique<MixerChannel>();
    auto master = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    InitMixerChannel(master.get());
    PrepareChannelEngine(channel.get(), 512);
    RecordingInsert inserts, effect, masterEffect;
    ChannelInsert* effects[1] = {&effect};
    ChannelInsert* masterEffects[1] = {&masterEffect};
    channel->mc_Plugins = &inserts;
    channel->mc_Effects = effects;
    channel->mc_EffectCount = 1;
    master->mc_Effects = masterEffects;
    master->mc_EffectCount = 1;
    channel->mc_SettingsBlock->lastFader = 100.0f;
    channel->mc_SettingsBlock->lastEq.outputGain = 3.0f;
    channel->mc_Eq.filters[2].state.h[1] = 0.7f;
    channel->mc_Dyn.params.gain = 0.25f;

    ObjectEqBlock eq;
    eq.last.outputGain = 2.0f;
    PlayListEntry object{};
    object.ple_EqBlock = &eq;
    PlayListEntry* objects[1] = {&object};
    PlaybackTrack track;
    track.channel = channel.get();
    track.objects = objects;
    track.objectCount = 1;
    InsertHost host;

    FormatEnv env;
    env.sampleRate = 44100;
    ASSERT_EQ(PreparePlaybackChannels(env, &track, 1, master.get(), &host), 1);
    EXPECT_EQ(channel->mc_SettingsBlock->lastFader, kUnsetValue); // the first block does not ramp
    EXPECT_EQ(channel->mc_SettingsBlock->lastEq.outputGain, kUnsetValue);
    EXPECT_EQ(channel->mc_Eq.filters[2].state.h[1], 0.0f);
    EXPECT_EQ(channel->mc_Dyn.params.gain, 1.0f);
    EXPECT_EQ(eq.last.outputGain, kUnsetValue); // no crossfade on the object's first pass
    EXPECT_EQ(inserts.starts, 1);
    EXPECT_EQ(inserts.started.mode, 3);
    EXPECT_EQ(effect.starts, 1);
    EXPECT_EQ(masterEffect.started.mode, 0);
    EXPECT_EQ(host.objectInsert.started.mode, 4);

    StopPlaybackChannels(&track, 1, master.get(), &host);
    EXPECT_EQ(inserts.stops, 1);
    EXPECT_EQ(effect.stops, 1);
    EXPECT_EQ(masterEffect.stops, 1);
    EXPECT_EQ(host.objectInsert.stops, 1);
    FreeChannelEngine(channel.get());
}

TEST(PlaybackSetup, StartingOverForgetsLevelsAndStopsObjectChainsOfUnabsorbedTracks)
{
    MixerChannel channels[2];
    PlaybackTrack tracks[2];
    ObjectEqBlock eq[2];
    PlayListEntry objects[2] = {};
    PlayListEntry* lists[2][1] = {{&objects[0]}, {&objects[1]}};
    for (int32_t i = 0; i < 2; ++i)
    {
        InitMixerChannel(&channels[i]);
        PrepareChannelEngine(&channels[i], 64);
        channels[i].mc_SettingsBlock->lastFader = 100.0f;
        eq[i].last.outputGain = 1.0f;
        objects[i].ple_EqBlock = &eq[i];
        tracks[i].channel = &channels[i];
        tracks[i].objects = lists[i];
        tracks[i].objectCount = 1;
    }
    tracks[1].absorbedLatency = 256; // rendered ahead: its objects keep their chains running
    InsertHost host;
    ResetProjectLevelMemory(tracks, 2, &host, 111);
    EXPECT_EQ(host.objectInsert.stops, 1);
    EXPECT_EQ(eq[0].last.outputGain, kUnsetValue);
    EXPECT_EQ(eq[1].last.outputGain, 1.0f);
    EXPECT_EQ(channels[0].mc_SettingsBlock->lastFader, kUnsetValue);
    EXPECT_EQ(channels[1].mc_SettingsBlock->lastFader, kUnsetValue);
    // Without bit 3 of the setting every track starts over.
    ResetProjectLevelMemory(tracks, 2, &host, 0);
    EXPECT_EQ(host.objectInsert.stops, 3);
    EXPECT_EQ(eq[1].last.outputGain, kUnsetValue);
    for (MixerChannel& c : channels)
        FreeChannelEngine(&c);
}
