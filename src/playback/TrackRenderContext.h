// The per-track record of one block render: what the channel steps, the volume and pan stages
// and the object renderer are handed. Filled by the track renderer on the render thread.
#pragma once

#include <cstdint>

struct AutomationCurve;
struct PlayListEntry;
struct MixerChannel;

namespace halmora
{
using ::MixerChannel;
struct CurveEnv;
struct LatencyProject;
class RouteTargets;
struct EqAutomation;

// Mode flag bits of the context.
enum : uint32_t
{
    ContextModeGroupedPass = 0x1, // handed to the EQ and dynamics records as their flag 16
    ContextModeSecondPass = 0x2,
};

struct TrackRenderContext
{
    MixerChannel* channel = nullptr;      // the track's channel 0
    MixerChannel* master = nullptr;       // the project's master channel
    MixerChannel* linkedChannel = nullptr; // a linked track whose fader is used instead
    float* buffer = nullptr;              // interleaved float block
    int32_t frames = 0;
    int32_t channels = 2;                 // 1 or 2
    int32_t renderSlot = 0;
    int32_t groupValue = 0;               // V: 0 for ordinary rendering
    uint32_t mode = 0;
    float** channelBuffers = nullptr;     // per-channel buffers of a multichannel track
    int32_t channelBufferCount = 0;
    int32_t extraChannels = 0;            // extra channels of the track
    MixerChannel* const* extraChannelRecords = nullptr; // their records; channel i plays
                                                         // channelBuffers[i] (mono)
    const PlayListEntry* object = nullptr; // when the steps run for an object's chain
    int64_t position = 0;                 // project position of the block's first frame
    int32_t sampleRate = 44100;
    bool monoTrack = false;
    // Active, untouched curves of the track (null: the fader and pan values apply), read at the
    // block position minus the plug-in latency before their stage.
    const AutomationCurve* volumeCurve = nullptr;
    const AutomationCurve* panCurve = nullptr;
    const CurveEnv* curveEnv = nullptr;
    const CurveEnv* panCurveEnv = nullptr;
    int64_t volumeCurveLatency = 0;
    int64_t panCurveLatency = 0;
    // Routing of the send steps (73, 74, 105, 106): the latency graph of the project, where
    // routed audio goes, this track's index in the graph and the master bus track's. Without a
    // graph or targets the send steps deliver nothing.
    const LatencyProject* routing = nullptr;
    RouteTargets* routeTargets = nullptr;
    int32_t trackIndex = -1;
    int32_t masterTrack = -1;
    uint32_t routeContextFlags = 0; // RB_F_WORKERS, RB_F_BOUNCE while they apply
    const EqAutomation* eqAutomation = nullptr; // the channel equaliser's automation, or none
};

// Clears a context in place to the state of a new one, with no render slot (-1), for callers
// that keep one across blocks (effect chains). Nothing for a null context.
inline void InitTrackRenderContext(TrackRenderContext* context)
{
    if (!context)
        return;
    *context = TrackRenderContext{};
    context->renderSlot = -1;
}
} // namespace halmora
