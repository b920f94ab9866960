// The volume stage (order codes 71 and 72), the stereo pan stage (order code 75) with the
// stereo tools of a pan record, dual pan, and the short fades of a track's mute changes.
// Every change of fader or pan moves over at most 256 frames instead of jumping.
// Render thread of the track; float engine.
#pragma once

#include <cstdint>

namespace halmora
{
struct TrackRenderContext;

constexpr int32_t kClickFreeFrames = 256;

// The pan settings of a channel or object: flag byte (bits 0..1 channel mode: 1 left on both,
// 2 right on both, 3 exchanged; bit 2 invert left, bit 3 invert right, bit 4 dual pan, bit 5
// two gains, bit 6 balance), law depth A (0..32768), B (left value, 2^-15 units) and C
// (right value or width, -1..1).
struct PanRecord
{
    uint32_t flags = 0;
    int32_t depth = 0;
    float left = 0.0f;
    float right = 0.0f;
};
enum : uint32_t
{
    PanModeMask = 0x3,
    PanInvertLeft = 0x4,
    PanInvertRight = 0x8,
    PanDual = 0x10,
    PanTwoGains = 0x20,
    PanBalance = 0x40,
};
// Results of StereoTools.
enum : int32_t
{
    ToolsPanDone = 0x1,
    ToolsCallAgainPost = 0x2,
    ToolsNoCurvePan = 0x4,
};

// Applies the channel's fader (second volume with `second`) to the context's block; a change
// since the last block ramps over min(frames, 256) frames. A context with a linked channel uses
// that channel's fader. Returns 1, or 0 when nothing was done.
int32_t VolumeStage(TrackRenderContext& context, bool second);

// The stereo pan of the channel on the context's stereo block (or from `source` into it when
// given). Unless forced, nothing when the channel's pan flag 0x2000 is set. A pan change since
// the last block crossfades old and new pan over min(frames, 256) frames. Returns 0.
int32_t PanStage(TrackRenderContext& context, bool forced, const float* source);

// Channel mode, invert, crossfeed, dual pan and two gains of a pan record on stereo frames.
int32_t StereoTools(const PanRecord& record, float* buffer, int32_t frames, bool post, bool curve);

// Dual-pan coefficients LL, RL, LR, RR for left and right positions a, b (-1..1) and the law
// depth A; false when a = -1 and b = 1 (nothing to do).
bool DualPanCoefficients(float a, float b, int32_t depth, float coefficients[4]);
void DualPanFloat(float* buffer, int32_t frames, float a, float b, int32_t depth);
// The same on 16-bit stereo frames; results saturate (counted as gain-stage clips).
void DualPan16(int16_t* buffer, int32_t frames, float a, float b, int32_t depth);

// Engine states of a track's mute change.
enum : uint32_t
{
    TrackStateBecameSilent = 0x80000,
    TrackStateBecameAudible = 0x100000,
};
// Fades a mute change over min(frames, 256) frames; a track that became silent is silent
// after the fade.
void ApplyMuteFade(uint32_t state, float* buffer, int32_t frames, int32_t channels);
} // namespace halmora
