// The effect objects of a channel step or an object stage seen as one ChannelInsert: a single
// effect, a chain (CAudioEffChain) or several of them in a row (an object's chains). The
// effects are borrowed: their owner keeps them alive while the insert is in use and stops it
// (Stop) before it releases them.
//
// The engine hands every processor float blocks, whatever its own resolution (16-bit blocks
// run through a float scratch), so the effects always see the float sample codes: 7 for
// interleaved stereo, 5 per channel (the per-channel codes hand the channels as an
// EffectChannelBuffers set). The block is processed where it is: a format's pull kind (the
// object and master defaults) and asynchronous kind (track channels) both become the in-place
// kind, because the engine has already read the source into the block and the effects' own
// latency is what the latency compensation accounts for.
//
// Threads: Start and Stop on the set-up thread (they may allocate and take the effects' locks);
// Process on the render thread, allocation-free; Latency on any thread.
#pragma once

#include "playback/ChannelInsert.h"

#include <cstdint>
#include <memory>
#include <vector>

class IAudioEffect;
class EffectChannelBuffers;

namespace halmora
{
class EffectChainInsert final : public ChannelInsert
{
public:
    // One stage: a single effect or a chain.
    explicit EffectChainInsert(IAudioEffect* effect);
    // Several stages run in order. The first `insertStages` count as the insert's latency,
    // the later ones as its trailing latency (an object's later chains); a negative count
    // counts every stage as an insert stage.
    EffectChainInsert(IAudioEffect* const* stages, int32_t count, int32_t insertStages = -1);
    ~EffectChainInsert() override;
    EffectChainInsert(const EffectChainInsert&) = delete;
    EffectChainInsert& operator=(const EffectChainInsert&) = delete;

    int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t flags) override;
    int32_t Latency() const override;
    int32_t TrailingLatency() const override;
    int32_t Start(const ProcessFormat& format) override;
    void Stop() override;

    bool IsStarted() const { return started_; }
    // The sample code the effects were started with (5 or 7; 0 before Start).
    int32_t SampleCode() const { return sampleCode_; }

private:
    int32_t SumLatency(size_t from, size_t to) const;
    int32_t ProcessPerChannel(float* block, int32_t frames, int32_t channels);

    std::vector<IAudioEffect*> stages_;
    size_t insertStages_ = 0;
    bool started_ = false;
    int32_t sampleCode_ = 0;
    // Per-channel scratch, sized at Start for maxFrames_ frames of maxChannels_ channels.
    std::vector<float> scratch_;
    int32_t maxFrames_ = 0;
    int32_t maxChannels_ = 0;
    std::unique_ptr<EffectChannelBuffers> set_;
};
} // namespace halmora
