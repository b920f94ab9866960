// The engine's view of a processor that a channel step or an object stage runs: a plug-in
// array, a DirectX graph or an effect object. The effect-chain and plug-in subsystems adapt
// their objects to it; tests implement it with small effects of known gain and latency.
//
// An effect object (IAudioEffect) maps onto it one call to one call:
//   Process    -> IAudioEffect::Process(block, bytes, bytes, null, null) with bytes =
//                 frames x channels x 4 (interleaved float, sample code 7); a result above 0
//                 is 1 here, 0 or an error code is 0 (the effect left the block alone).
//                 Per-channel formats (sample code 5) hand the channels as an
//                 EffectChannelBuffers set instead. The flag word is the plug-in array's and
//                 means nothing to an effect object.
//   Latency    -> GetLatencySamples(false, false) of the chain's insert stages;
//                 TrailingLatency -> the same of its later stages (0 for a single effect).
//   Start      -> EffectFormat from the ProcessFormat field by field (kind -> flags, block
//                 bytes -> blockSize, maximum block bytes -> minBlockSize, rate, channels,
//                 low latency, real time -> prepareAtStart, sample code -> sampleFormatWord,
//                 mode -> contextKind), input and output format (4 and 5) set to the float
//                 code of the sample code (the blocks handed here are float in either engine),
//                 then GlobalPlayStart and LocalPlayStart(0); 0 from both is 1 here. The
//                 processing kind becomes in place: the block is processed where it is.
//                 (playback/EffectChainInsert.h is this adapter.)
//   Stop       -> LocalPlayStop, then GlobalPlayStop.
//   ObjectEnded-> nothing for an effect object (a chain that pulls its source learns the end
//                 from its source job).
// Start and Stop run on the set-up thread, where the effect may take its own lock; Process
// runs on the render thread without it, as IAudioEffect's threading rules say.
#pragma once

#include <cstdint>

namespace halmora
{
struct ProcessFormat;

// Flag bits handed to Process (the plug-in array's flag word).
enum : uint64_t
{
    InsertFlagMono = 1ull << 12,
    InsertFlagGrouped = 1ull << 33,
    InsertFlagGroupValue = 1ull << 39,
};

class ChannelInsert
{
public:
    virtual ~ChannelInsert() = default;
    // Render thread. Processes frames frames of `channels` interleaved float channels in place;
    // returns 1, or 0 when it could not (the block then stays as it was).
    virtual int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t flags) = 0;
    // Any thread. Latency in frames at the project rate.
    virtual int32_t Latency() const { return 0; }
    // Any thread. Latency of later stages of an object's chain that Latency() does not count;
    // the object path catches up with it step by step (see RenderObjectSourceCompensated).
    virtual int32_t TrailingLatency() const { return 0; }
    // Set-up thread. Starts (or restarts) processing with the format; 1 started, 0 refused.
    virtual int32_t Start(const ProcessFormat& /*format*/) { return 1; }
    // Set-up thread. Ends processing; the next Start begins from a clean state.
    virtual void Stop() {}
    // Render thread. The object this processor belongs to reached its end.
    virtual void ObjectEnded() {}
};
} // namespace halmora
