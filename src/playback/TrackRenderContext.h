// The per-track record of one block render: what the channel steps, the volume and pan stages
// and the object renderer are handed. Filled by the track renderer on the render thread.
#pragma once

#include <cstdint>

struct AutomationCurve;
struct PlayListEntry;
struct MixerChannel;
class IAudioEffect;

namespace halmora
{
using ::MixerChannel;
struct CurveEnv;
struct EqAutomation;
class ChannelInsert;

// One step of the master chain on the master track: a wrapper of a section of the channel (its
// order code; skipped while the wrapper is off or bypassed) or an insert of the chain's other
// members (code 200).
struct MasterChainStep
{
    uint8_t code = 0;
    IAudioEffect* member = nullptr;  // the wrapper (code other than 200)
    ChannelInsert* insert = nullptr; // code 200
};

// The send points of a channel's order string (the route table's send point: 0 post-fader,
// ROUTE_PRE, ROUTE_DIRECT, ROUTE_POINT_J), as bits of TrackRenderContext::sendPoints.
enum : uint32_t
{
    SendPointPost = 0x1,   // code 73
    SendPointPre = 0x2,    // code 74
    SendPointDirect = 0x4, // code 105
    SendPointJ = 0x8,      // code 106
};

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
    // The channel of the track's VCA master (null: none): the volume stage multiplies its gain in.
    const MixerChannel* vcaMaster = nullptr;
    // Where the pre-fader send point copies the block (stereo; null: no pre-fader send).
    float* preTap = nullptr;
    // Send points the order string reached this block (SendPoint* bits): the block renderer
    // sums a track's sends of a point only when its step ran (a bypassed master holds them).
    uint32_t sendPoints = 0;
    const EqAutomation* eqAutomation = nullptr; // the channel equaliser's automation, or none
    // The master track: its chain's steps (null: the channel's effect objects at code 200).
    const MasterChainStep* masterSteps = nullptr;
    int32_t masterStepCount = 0;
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
