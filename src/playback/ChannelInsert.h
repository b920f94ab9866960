// The engine's view of a processor that a channel step or an object stage runs: a plug-in
// array, a DirectX graph or an effect object. The effect-chain and plug-in subsystems adapt
// their objects to it; tests implement it with small effects of known gain and latency.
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
    // Set-up thread. Starts (or restarts) processing with the format; 1 started, 0 refused.
    virtual int32_t Start(const ProcessFormat& /*format*/) { return 1; }
    // Set-up thread. Ends processing; the next Start begins from a clean state.
    virtual void Stop() {}
    // Render thread. The object this processor belongs to reached its end.
    virtual void ObjectEnded() {}
};
} // namespace halmora
