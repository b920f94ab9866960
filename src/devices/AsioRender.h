// The low-latency render of the ASIO path as the device layer drives it: the render state of
// the playback engine seen through AsioRenderSource, and the varispeed, direction and stop
// logic around it (speed from the transport or scrubbing, playing backwards, scrub stops,
// fades at starts, stops and direction changes, the ring of rendered playback buffers and the
// queued position jumps).
//
// The playback engine's render state implements AsioRenderSource (not built yet: until it
// is, a pending stand-in answers "not ready" and renders nothing; tests install their own).
//
// Threads: the source is installed and prepared on the main thread while the driver is
// stopped; everything per block runs on the driver's thread. The values the main thread
// sets while the driver runs (scrub stop, stop countdown, position jumps) are atomics.
#pragma once

#include "devices/SampleBlocks.h"

#include <atomic>
#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// One rendered playback buffer of the ring: its start position (-1 free) and flags.
struct AsioRingEntry
{
    int64_t start = -1;
    uint32_t flags = 0;
};
constexpr uint32_t kAsioRingBackwards = 0x8;
constexpr uint32_t kAsioRingIgnore = 0x10;

class AsioRenderSource
{
public:
    virtual ~AsioRenderSource() = default;
    // Main thread: sizes the state for blocks of blockLength (at most maxLength), tracks and
    // output buffers; false when it cannot.
    virtual bool Prepare(int32_t blockLength, int32_t maxLength, int32_t tracks, int32_t outputs, uint32_t flags) = 0;
    virtual void Free() = 0;
    virtual void SetMonitoringMode(int32_t mode) = 0;
    // Driver thread: whether it was prepared for blocks of this length.
    virtual bool Ready(int32_t blockLength) const = 0;
    // The frames rendered beyond what a block consumes: 1, or 8 with the high-quality resampler.
    virtual int32_t RenderLead() const = 0;
    // The hold bit of its mode word: the ring does not move.
    virtual bool Holding() const = 0;
    // Renders one block into the next ring buffer and the pairs' output (flags: 1 active,
    // 8 low-latency).
    virtual void RenderBlock(ProjektInfo* project, int32_t blockLength, uint32_t flags) = 0;
    virtual int32_t RingCount() const = 0;        // "BufferNumber"
    virtual int32_t RingBufferFrames() const = 0; // frames of one ring buffer
    virtual AsioRingEntry& Ring(int32_t index) = 0;
    // A played ring buffer goes back to the playback side, which renders it again.
    virtual void CompleteRingBuffer(int32_t index) = 0;
    // A pair's rendered output (interleaved stereo): whether it holds frames; a copy of the
    // next frames without taking them (returns how many it had); taking frames.
    virtual bool PairHasData(int32_t pair) const = 0;
    // A track's rendered side for the monitoring matrix (interleaved stereo), or null.
    virtual const float* TrackOutput(int32_t track) const = 0;
    virtual int32_t ReadPair(int32_t pair, float* out, int32_t frames) = 0;
    virtual void AdvancePair(int32_t pair, int32_t frames) = 0;
    // The pair's output unit is finished for this block (flags: render flags).
    virtual void FinishPair(int32_t pair, uint32_t flags) = 0;
    // A position reset queued by the transport is applied on the next active block.
    virtual void ApplyPositionReset() = 0;
};

// Main thread, driver stopped. Null: the pending stand-in.
void SetAsioRenderSource(AsioRenderSource* source);
AsioRenderSource& GetAsioRenderSource();

// ---- the values around the render ------------------------------------------------------------
// The part of the render state that the varispeed logic keeps.
struct AsioRenderState
{
    double storedFactor = 0.0;
    double currentFactor = 0.0;
    int32_t storedDirection = 0; // -1 backwards, 0 forwards
    int32_t directionState = 3;  // 3 forwards, 2 forwards after a change, -3 / -2 backwards
    bool fadeInPending = false;
    bool ignoreNext = false;
    bool varispeedUsed = false;
    int32_t ringIndex = 0;
    int32_t ringOffset = 0;
};

// The position jumps the transport queues: at a position, continue at another.
constexpr int32_t kPositionJumpSlots = 10;
struct PositionJump
{
    std::atomic<int64_t> at{-1};
    std::atomic<int64_t> to{-1};
};

struct AsioRenderValues
{
    AsioRenderState state;
    int32_t fillLevel = 0;
    int64_t varispeedPosition = -1;
    std::atomic<int64_t> scrubStopPosition{-1};
    std::atomic<bool> scrubStopReached{false};
    bool previousActive = false;
    PositionJump jumps[kPositionJumpSlots];
    int32_t jumpRead = 0;
    std::atomic<bool> jumpsDisabled{false};
    // Shared with the audio-out units' reset (WaveOut.h): 1000 keep rendering, 999 fade out,
    // 998..1 silence, 0 idle.
    std::atomic<int32_t> stopCountdown{0};
    // The play position of the ASIO render and its pending reset (SetAsioPlayPosition).
    std::atomic<int64_t> playPosition{0};
    std::atomic<bool> positionResetPending{false};
    uint32_t positionBaseTime = 0;
    int64_t secondPositionCounter = 0;
    bool previousFactorWasOne = true;
    // The varispeed's input (the pair's frames of one block) and its interpolation state per pair.
    static constexpr int32_t kVarispeedFrames = 8192;
    float varispeedBuffer[2 * kVarispeedFrames + 16] = {};
    float directBuffer[2 * kVarispeedFrames + 16] = {};
    VarispeedState pairVarispeed[128];
};
AsioRenderValues& GetAsioRenderValues();
// Main thread: back to the start values (driver stopped).
void ResetAsioRenderValues();

// What the render decided for one block (speed, direction, fades, the samples it consumes and
// the render position); the output of the pairs reads it.
struct AsioBlockRender
{
    bool active = false;       // the engine runs and the project is monitored in low-latency mode
    double factor = 1.0;       // signed
    double magnitude = 1.0;
    int32_t direction = 0;
    int32_t needed = 0;
    bool ignore = false, fadeIn = false, fadeOut = false, keepRendering = false;
    int64_t renderPosition = -1;
    bool dataRendered = false;
    int32_t renderFlags = 0;
};

// The per-block steps (driver thread).
double GetAsioPlaySpeed(AsioRenderState& state, double* magnitude, bool active, int32_t blockLength, int32_t* direction);
void UpdateAsioPlayDirection(AsioRenderState& state, double factor, bool active, double* magnitude, int32_t blockLength,
                             int32_t direction, bool* ignore, bool* fadeIn, bool* fadeOut, int32_t* needed);
int64_t CheckAsioRenderAmount(AsioRenderState& state, int32_t blockLength, int32_t* needed, double* magnitude,
                              bool* ignore, bool* fadeOut, bool* keepRendering, bool* enough);
void AfterAsioRenderBlock(AsioRenderState& state, int64_t renderPosition, int32_t blockLength, double factor,
                          double* magnitude, bool* ignore, bool* fadeIn, bool* fadeOut);
int32_t AdvanceAsioRenderRing(AsioRenderState& state, int32_t blockLength, int32_t* samples);
int64_t GetAsioRenderPosition(AsioRenderState& state);
void ConsumePositionQueue(AsioRenderValues& values, int64_t* playPosition, int32_t blockLength);
void ResetAsioRenderPosition();
void SetAsioPlayPosition(int64_t position, int32_t apply, uint32_t blockTime);

// The render of one block in the driver's callback: speed, direction, fades and the whole
// blocks rendered until the fill level covers the block. `active` is the render's active-and-low-latency state.
void RunAsioRender(AsioBlockRender& block, ProjektInfo* project, bool active, int32_t blockLength, uint32_t renderFlags);
// The render's output of one pair for the block: at factor 1 the pair's output is
// added into the mix, otherwise the varispeed output is written; then the fades.
void WriteAsioRenderOutput(const AsioBlockRender& block, int32_t pair, float* mix, int32_t blockLength, bool firstPair);
void RenderVarispeedOutput(const AsioBlockRender& block, int32_t pair, float* mix, int32_t blockLength, bool firstPair);
// Fades over min(2 x block length, 264) interleaved samples at the end (out) or start (in) of
// the mix; limited to the block length when both are due.
void ApplyAsioRenderFades(float* mix, int32_t blockLength, bool fadeIn, bool fadeOut);

// Main thread (transport, scrubbing): queue a jump; set where scrubbing stops.
bool QueuePositionJump(int64_t at, int64_t to);
void SetAsioScrubStop(int64_t position);
} // namespace halmora
