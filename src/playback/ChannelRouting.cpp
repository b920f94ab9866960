#include "playback/ChannelRouting.h"

#include "playback/EngineFormat.h"
#include "playback/MixBuffer.h"

#include <algorithm>

namespace halmora
{
namespace
{
constexpr uint32_t kRouteMixFlags = RB_MIX_RESERVE; // arm an empty target on first delivery

int32_t RouteFrameBytes() { return GetEngineSampleFormat() == kEngineFloat ? 8 : 4; }

bool DeliverRoute(RenderBuffer* target, int32_t delay, const RouteSource& source, float gain,
                  uint32_t extraFlags)
{
    if (!target || !source.buffer || source.frames < 1)
        return false;
    target->rb_FrameBytes = RouteFrameBytes();
    target->rb_Flags |= source.contextFlags;
    RenderGain record;
    record.gain = gain;
    record.previousGain = -1.0f;
    const uint32_t flags = kRouteMixFlags | extraFlags | (source.mono ? MixMonoToBoth : 0u);
    return RenderBufferMix(target, delay, source.buffer, source.offset, source.frames, flags, &record) == 1;
}

bool IsRouteEntryActive(const LatencyTrack& t, const LatencyRoute& r)
{
    if (r.flags & ROUTE_OFF)
        return false;
    return !(t.routeTableFlags & 1) || (r.flags & (ROUTE_TO_UNIT | ROUTE_SUBMIX_ACCEPTED));
}

// Whether a send entry may deliver into `target`.
bool AcceptsSend(const LatencyProject& p, int32_t source, const LatencyRoute& r, int32_t master)
{
    const LatencyTrack& target = p.tracks[r.target];
    if (r.target == source && !(r.flags & ROUTE_KEEP_EXCLUDED))
        return false;
    if (target.busState & TRACK_PLUGIN_ONLY)
        return false;
    if (r.target == master)
        return true;
    if (target.busState & TRACK_AUX_BUS)
        return true;
    return (target.busState & TRACK_SUBMIX_BUS) &&
           (r.flags & (ROUTE_SUBMIX_ACCEPTED | ROUTE_KEEP_EXCLUDED));
}
} // namespace

int32_t MixChannelSends(const LatencyProject& project, int32_t track, uint32_t kind,
                        const RouteSource& source, RouteTargets& targets, int32_t masterTrack)
{
    const int32_t count = static_cast<int32_t>(project.tracks.size());
    if (track < 0 || track >= count)
        return 0;
    const LatencyTrack& self = project.tracks[track];
    if (self.bank[AbsorbedLatency] > 0) // an absorbed chain delivers nothing of its own
        return 0;
    int32_t delivered = 0;
    for (const LatencyRoute& r : self.routes)
    {
        if (!IsRouteEntryActive(self, r) || r.target == -1 || (r.flags & ROUTE_KIND_MASK) != kind)
            continue;
        if (static_cast<int32_t>(r.gain * 32767.0f) == 0)
            continue;
        RenderBuffer* target = nullptr;
        int32_t targetDelay = 0;
        if (r.flags & ROUTE_TO_UNIT)
        {
            target = targets.UnitBuffer(r.target);
            targetDelay = project.projectLatency;
        }
        else
        {
            if (r.target < 0 || r.target >= count || !AcceptsSend(project, track, r, masterTrack))
                continue;
            const LatencyTrack& bus = project.tracks[r.target];
            const bool flagged = (r.flags & ROUTE_FLAGGED) != 0;
            target = targets.TrackBuffer(r.target, flagged ? kFlaggedSendSlot : kMainInputSlot);
            targetDelay = bus.bank[InputDelay] + (flagged ? bus.bank[FlaggedPluginLatency] : 0);
        }
        const int32_t delay = SendDelay(self, kind, targetDelay, project.projectLatency);
        if (DeliverRoute(target, delay, source, r.gain, 0))
            ++delivered;
    }
    return delivered;
}

bool MixIntoRouteTarget(const LatencyProject& project, int32_t track, int32_t target,
                        const RouteSource& source, RouteTargets& targets, float gain)
{
    const int32_t count = static_cast<int32_t>(project.tracks.size());
    if (track < 0 || track >= count)
        return false;
    const bool own = target == -2;
    const int32_t number = own ? track : target;
    if (number < 0 || number >= count)
        return false;
    const LatencyTrack& self = project.tracks[track];
    const LatencyTrack& bus = project.tracks[number];
    if (!own && (!(bus.busState & TRACK_SUBMIX_BUS) || (bus.busState & TRACK_PLUGIN_ONLY)))
        return false;
    int32_t delay = bus.bank[InputDelay];
    if (!own)
        delay -= self.bank[InputDelay] + self.bank[PluginLatency];
    delay = std::clamp(delay, 0, std::max(project.projectLatency, 0));
    // A plug-in-only bus feeding its own input replaces what it held.
    const uint32_t replace = own && (bus.busState & TRACK_PLUGIN_ONLY) ? MixReplace : 0u;
    return DeliverRoute(targets.TrackBuffer(number, kMainInputSlot), delay, source, gain, replace);
}
RenderBuffer* ChannelRouteTargets::TrackBuffer(int32_t track, int32_t slot)
{
    if (!channels_ || track < 0 || track >= trackCount_)
        return nullptr;
    return GetChannelRenderBuffer(channels_[track], slot);
}

RenderBuffer* ChannelRouteTargets::UnitBuffer(int32_t unit)
{
    return units_ && unit >= 0 && unit < unitCount_ ? units_[unit] : nullptr;
}
} // namespace halmora
