#include "playback/ChannelRouting.h"
#include "model/records/PlayListEntry.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRender.h"

#include "EngineFormatGuard.h"
#include "playback/EngineFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace halmora;

namespace
{
class TestTargets : public RouteTargets
{
public:
    RenderBuffer* TrackBuffer(int32_t track, int32_t slot) override { return Get(track * 100 + slot); }
    RenderBuffer* UnitBuffer(int32_t unit) override { return Get(-1 - unit); }
    RenderBuffer& Track(int32_t track, int32_t slot = kMainInputSlot) { return *Get(track * 100 + slot); }
    RenderBuffer& Unit(int32_t unit) { return *Get(-1 - unit); }

private:
    RenderBuffer* Get(int32_t key)
    {
        std::unique_ptr<RenderBuffer>& b = buffers_[key];
        if (!b)
        {
            b = std::make_unique<RenderBuffer>();
            RenderBufferReserve(b.get(), 4096 * 8, false);
        }
        return b.get();
    }
    std::map<int32_t, std::unique_ptr<RenderBuffer>> buffers_;
};

constexpr int32_t kFrames = 16;

// Source track 0 (input delay 0, chain 128), plain bus 1, aux 2, submix 3, plug-in-only 4,
// master 5 (a submix bus) with input delays of 512.
LatencyProject Graph()
{
    LatencyProject p;
    p.projectLatency = 1000;
    p.tracks.resize(6);
    p.tracks[0].bank[PluginLatency] = 128;
    p.tracks[2].busState = TRACK_AUX_BUS;
    p.tracks[3].busState = TRACK_SUBMIX_BUS;
    p.tracks[4].busState = TRACK_AUX_BUS | TRACK_PLUGIN_ONLY;
    p.tracks[5].busState = TRACK_SUBMIX_BUS;
    for (LatencyTrack& t : p.tracks)
        t.bank[InputDelay] = t.busState ? 512 : 0;
    return p;
}

float RoutedLeftAt(const RenderBuffer& b, int32_t frame) { return reinterpret_cast<const float*>(b.rb_Data)[2 * frame]; }
float RoutedRightAt(const RenderBuffer& b, int32_t frame) { return reinterpret_cast<const float*>(b.rb_Data)[2 * frame + 1]; }
} // namespace

TEST(ChannelRouting, SendTargetsAreAcceptedByBusKindAndFlags)
{
    EngineFormatGuard guard(kEngineFloat);
    struct Case
    {
        const char* name;
        int32_t source;
        int32_t target;
        uint32_t flags;
        bool delivered;
    };
    const Case cases[] = {
        {"aux bus to itself", 2, 2, 0x200, false},
        {"aux bus to itself kept", 2, 2, 0x200 | ROUTE_KEEP_EXCLUDED, true},
        {"plain track to itself kept", 0, 0, 0x200 | ROUTE_KEEP_EXCLUDED, false},
        {"aux bus", 0, 2, 0x200, true},
        {"submix bus without acceptance", 0, 3, 0x200, false},
        {"submix bus accepted", 0, 3, 0x200 | ROUTE_SUBMIX_ACCEPTED, true},
        {"plug-in-only bus", 0, 4, 0x200, false},
        {"master bus", 0, 5, 0x200, true},
        {"switched off", 0, 2, 0x200 | ROUTE_OFF, false},
        {"other kind", 0, 2, 0x400, false},
    };
    std::vector<float> block(2 * kFrames, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LatencyProject p = Graph();
        p.tracks[c.source].routes = {LatencyRoute{c.target, c.flags, 1.0f}};
        TestTargets targets;
        RouteSource source{block.data(), 0, kFrames, false, 0};
        EXPECT_EQ(MixChannelSends(p, c.source, 0x200, source, targets, 5), c.delivered ? 1 : 0);
    }
}

TEST(ChannelRouting, SendsAreDelayedToTheTargetAndMonoReachesBothSides)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p = Graph();
    p.tracks[0].routes = {LatencyRoute{2, 0x200, 0.5f}, LatencyRoute{0, 0x200 | ROUTE_TO_UNIT, 1.0f},
                          LatencyRoute{2, 0x200, 1e-5f}}; // a level of 0 is not delivered
    TestTargets targets;
    std::vector<float> mono(kFrames, 0.0f);
    mono[0] = 1.0f;
    RouteSource source{mono.data(), 0, kFrames, true, 0};
    EXPECT_EQ(MixChannelSends(p, 0, 0x200, source, targets, 5), 2);
    // Bus input delay 512 - chain 128 = 384.
    const RenderBuffer& aux = targets.Track(2);
    EXPECT_EQ(aux.rb_ValidFrames, 384 + kFrames);
    EXPECT_EQ(RoutedLeftAt(aux, 383), 0.0f);
    EXPECT_EQ(RoutedLeftAt(aux, 384), 0.5f);
    EXPECT_EQ(RoutedRightAt(aux, 384), 0.5f);
    // Into a unit the reference is the project latency.
    EXPECT_EQ(RoutedLeftAt(targets.Unit(0), 1000 - 128), 1.0f);

    p.projectLatency = 300; // the delay never exceeds the project latency
    TestTargets clamped;
    MixChannelSends(p, 0, 0x200, source, clamped, 5);
    EXPECT_EQ(RoutedLeftAt(clamped.Track(2), 300), 0.5f);
}

TEST(ChannelRouting, FlaggedSendGoesToItsSlotAlignedToTheFlaggedLatency)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p = Graph();
    p.tracks[2].bank[FlaggedPluginLatency] = 64;
    p.tracks[0].routes = {LatencyRoute{2, 0x400 | ROUTE_FLAGGED, 1.0f}};
    TestTargets targets;
    std::vector<float> block(2 * kFrames, 0.0f);
    block[0] = 1.0f;
    RouteSource source{block.data(), 0, kFrames, false, 0};
    ASSERT_EQ(MixChannelSends(p, 0, 0x400, source, targets, 5), 1);
    EXPECT_EQ(targets.Track(2).rb_Data, nullptr); // the main input is untouched
    EXPECT_EQ(RoutedLeftAt(targets.Track(2, kFlaggedSendSlot), 512 + 64), 1.0f); // kind 0x400: no chain
}

TEST(ChannelRouting, MainOutputIntoSubmixBusOnly)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p = Graph();
    std::vector<float> block(2 * kFrames, 0.0f);
    block[0] = 1.0f;
    RouteSource source{block.data(), 0, kFrames, false, 0};
    TestTargets targets;
    EXPECT_FALSE(MixIntoRouteTarget(p, 0, 2, source, targets, 1.0f)); // aux, not submix
    EXPECT_FALSE(MixIntoRouteTarget(p, 0, 4, source, targets, 1.0f)); // plug-in-only
    ASSERT_TRUE(MixIntoRouteTarget(p, 0, 3, source, targets, 0.25f));
    EXPECT_EQ(RoutedLeftAt(targets.Track(3), 384), 0.25f);
    ASSERT_TRUE(MixIntoRouteTarget(p, 0, -2, source, targets, 1.0f)); // own input, own delay 0
    EXPECT_EQ(RoutedLeftAt(targets.Track(0), 0), 1.0f);
}

namespace
{
class RoutedConstantReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 2; }
    int64_t LengthFrames() const override { return 1 << 20; }
    int32_t Read(int64_t, int32_t frames, float* destination) override
    {
        std::fill_n(destination, 2 * frames, 1.0f);
        return 1;
    }
};
class RoutedHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return &reader; }
    RoutedConstantReader reader;
};
} // namespace

TEST(ChannelRouting, TrackBlockFeedsItsSendsAndItsBus)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p = Graph();
    p.tracks[0].routes = {LatencyRoute{2, 0, 0.5f}};
    TestTargets targets;
    RoutedHost host;
    MixerChannel channel, master;
    InitMixerChannel(&channel);
    InitMixerChannel(&master);
    ASSERT_EQ(PrepareChannelEngine(&channel, 64), 1);
    channel.mc_Order[0] = kStepSendMode0;
    channel.mc_Order[1] = 0;
    PlayListEntry o{};
    o.ple_EndZeit = 1000;
    o.ple_Volume = o.ple_Gain = 65535;
    PlayListEntry* objects[1] = {&o};
    std::vector<float> trackBuffer(2 * 64), objectBuffer(2 * 64), unit(2 * 64, 0.0f);
    PlaybackTrack t;
    t.channel = &channel;
    t.objects = objects;
    t.objectCount = 1;
    t.trackBuffer = trackBuffer.data();
    t.objectBuffer = objectBuffer.data();
    t.capacityFrames = 64;
    t.index = 0;
    t.busTarget = 3;
    t.routeGain = 0.25f;
    TrackBlockEnv env;
    env.objects.host = &host;
    env.master = &master;
    env.routing = &p;
    env.routeTargets = &targets;
    env.masterTrack = 5;
    ASSERT_EQ(RenderTrackBlock(env, t, unit.data(), 0, kFrames), 1);
    const RenderBuffer& aux = targets.Track(2);
    ASSERT_GT(aux.rb_ValidFrames, kFrames);
    EXPECT_EQ(RoutedLeftAt(aux, aux.rb_ValidFrames - 1), 0.5f);
    EXPECT_EQ(RoutedLeftAt(targets.Track(3), 384), 0.25f);
    EXPECT_EQ(unit[0], 0.0f) << "a track on a bus never reaches the units";

    // The master's bypass holds the send back.
    master.mc_Flags |= MC_F_MASTER_BYPASS;
    TestTargets quiet;
    env.routeTargets = &quiet;
    RenderTrackBlock(env, t, unit.data(), kFrames, kFrames);
    EXPECT_EQ(quiet.Track(2).rb_ValidFrames, 0);
    FreeChannelEngine(&channel);
}

TEST(ChannelRouting, ChannelTargetsAreTheTracksRenderBuffers)
{
    EngineFormatGuard guard(kEngineFloat);
    LatencyProject p = Graph();
    p.tracks[0].routes = {LatencyRoute{2, 0x200, 1.0f}, LatencyRoute{1, 0x200 | ROUTE_TO_UNIT, 1.0f}};
    std::vector<MixerChannel> channels(6);
    std::vector<MixerChannel*> table;
    for (MixerChannel& c : channels)
    {
        InitMixerChannel(&c);
        table.push_back(&c);
    }
    ASSERT_EQ(PrepareChannelRenderBuffer(&channels[2], kMainInputSlot, 1024), 1);
    RenderBuffer unit1;
    RenderBufferReserve(&unit1, 4096 * 8, false);
    RenderBuffer* units[2] = {nullptr, &unit1};
    ChannelRouteTargets targets(table.data(), 6, units, 2);
    EXPECT_EQ(targets.TrackBuffer(6, 0), nullptr);
    EXPECT_EQ(targets.TrackBuffer(2, kChannelRenderBuffers), nullptr);
    EXPECT_EQ(targets.UnitBuffer(0), nullptr);
    std::vector<float> block(2 * kFrames, 0.0f);
    block[0] = 1.0f;
    RouteSource source{block.data(), 0, kFrames, false, 0};
    EXPECT_EQ(MixChannelSends(p, 0, 0x200, source, targets, 5), 2);
    EXPECT_EQ(RoutedLeftAt(channels[2].mc_RenderBuffers[kMainInputSlot], 384), 1.0f);
    EXPECT_EQ(RoutedLeftAt(unit1, 1000 - 128), 1.0f);
}
