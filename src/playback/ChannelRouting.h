// Delivery of a channel's sends and main output into the render buffers of buses and output
// units, delayed so that everything meeting at a target lines up (the delays come from
// ComputeLatencyCompensation). Render threads, possibly several at once for one target: the
// target buffers serialise producers by their own lock word while workers are active.
//
// The routing records are handed in as the latency graph's tracks and routes; the buffers come
// through RouteTargets, which ChannelRouteTargets answers from the tracks' mixer channels. Pan,
// stereo tools, send-level curves and surround buses are not applied here yet.
#pragma once

#include "playback/LatencyCompensation.h"
#include "playback/MixerChannel.h"
#include "playback/RenderBuffer.h"

#include <cstdint>

namespace halmora
{
// Render slots of a channel's buffers.
constexpr int32_t kMainInputSlot = 0;
constexpr int32_t kFlaggedSendSlot = 35;

// Where routed audio goes. Null: the target has no buffer this block.
class RouteTargets
{
public:
    virtual ~RouteTargets() = default;
    virtual RenderBuffer* TrackBuffer(int32_t track, int32_t slot) = 0;
    virtual RenderBuffer* UnitBuffer(int32_t unit) = 0;
};

// The render buffers of the project's tracks (channel 0 of track i, entry `slot` of its
// mc_RenderBuffers) and of the units in use. The tables are borrowed; set up before playback.
class ChannelRouteTargets final : public RouteTargets
{
public:
    ChannelRouteTargets(MixerChannel* const* trackChannels, int32_t trackCount, RenderBuffer* const* unitBuffers,
                        int32_t unitCount)
        : channels_(trackChannels), trackCount_(trackCount), units_(unitBuffers), unitCount_(unitCount)
    {
    }
    RenderBuffer* TrackBuffer(int32_t track, int32_t slot) override;
    RenderBuffer* UnitBuffer(int32_t unit) override;

private:
    MixerChannel* const* channels_;
    int32_t trackCount_;
    RenderBuffer* const* units_;
    int32_t unitCount_;
};

struct RouteSource
{
    const void* buffer = nullptr; // stereo (or mono with `mono`) block in the engine resolution
    int32_t offset = 0;           // first frame
    int32_t frames = 0;
    bool mono = false;
    uint32_t contextFlags = 0; // ORed into the target buffers' flags (RB_F_WORKERS, RB_F_BOUNCE)
};

// Delivers the active sends of one route kind (0, 2, 0x200 or 0x400) of `track`: a send to the
// track itself only with ROUTE_KEEP_EXCLUDED; to an aux bus, to a submix bus only with
// ROUTE_SUBMIX_ACCEPTED (or ROUTE_KEEP_EXCLUDED), to the master bus track always, never to a
// plug-in-only bus; ROUTE_TO_UNIT sends go to the unit's buffer delayed by the project latency.
// A send whose level is 0 on the 32767 scale is not delivered. Returns the sends delivered.
int32_t MixChannelSends(const LatencyProject& project, int32_t track, uint32_t kind,
                        const RouteSource& source, RouteTargets& targets, int32_t masterTrack);

// Delivers the main output of `track` to submix bus `target` (-2: the track's own main input),
// aligned to the bus's input delay, at `gain`. True when delivered.
bool MixIntoRouteTarget(const LatencyProject& project, int32_t track, int32_t target,
                        const RouteSource& source, RouteTargets& targets, float gain);
} // namespace halmora
