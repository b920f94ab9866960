#include "playback/EffectChainInsert.h"

#include "effects/ChannelBuffers.h"
#include "model/effectchains/IAudioEffect.h"
#include "playback/ChannelSetup.h"

#include <algorithm>

namespace halmora
{
namespace
{
bool EffectChainInsertPerChannel(uint8_t sampleCode)
{
    return sampleCode == SampleCode16PerChannel || sampleCode == SampleCodeFloatPerChannel;
}

void EffectChainInsertStopStage(IAudioEffect* effect)
{
    if (effect->TestStateFlag(EFFECT_LOCAL_PLAYING))
        effect->LocalPlayStop();
    if (effect->TestStateFlag(EFFECT_GLOBAL_PLAYING))
        effect->GlobalPlayStop();
}
} // namespace

EffectChainInsert::EffectChainInsert(IAudioEffect* effect)
    : EffectChainInsert(&effect, effect ? 1 : 0, -1)
{
}

EffectChainInsert::EffectChainInsert(IAudioEffect* const* stages, int32_t count, int32_t insertStages)
    : set_(std::make_unique<EffectChannelBuffers>())
{
    for (int32_t i = 0; stages && i < count; ++i)
        if (stages[i])
            stages_.push_back(stages[i]);
    insertStages_ = insertStages < 0 ? stages_.size() : std::min(stages_.size(), static_cast<size_t>(insertStages));
}

// The effects are borrowed: their owner stops the insert before it releases them.
EffectChainInsert::~EffectChainInsert() = default;

int32_t EffectChainInsert::Start(const ProcessFormat& format)
{
    if (started_)
        Stop();
    if (stages_.empty())
        return 0;
    const bool perChannel = EffectChainInsertPerChannel(format.sampleCode);
    sampleCode_ = perChannel ? AE_SF_FLOAT_MONO : AE_SF_FLOAT_STEREO;

    EffectFormat ef;
    ef.flags = (static_cast<uint32_t>(format.kind) & ~AE_KIND_MASK) | AE_KIND_IN_PLACE;
    ef.blockSize = format.blockBytes;
    ef.minBlockSize = format.maxBlockBytes;
    if (format.sampleRate > 0)
        ef.sampleRate = format.sampleRate;
    ef.channelCount = format.channels;
    ef.reserved20 = format.lowLatency;
    ef.reserved21 = format.reserved;
    ef.prepareAtStart = format.realTime;
    ef.sampleFormatWord = static_cast<uint8_t>(sampleCode_);
    ef.contextKind = format.mode;

    // The per-channel scratch: every channel of the largest block the format announces (the
    // 16-bit engine's byte counts give the most frames).
    const int32_t bytes = std::max(format.blockBytes, format.maxBlockBytes);
    maxChannels_ = perChannel ? std::max(format.channels, 2) : 0;
    maxFrames_ = perChannel ? std::max(bytes / 2, 1) : 0;
    scratch_.assign(static_cast<size_t>(maxChannels_) * static_cast<size_t>(maxFrames_), 0.0f);

    const int32_t channels = std::clamp(format.channels, 1, EffectChannelBuffers::kMaxChannels);
    for (IAudioEffect* e : stages_)
    {
        e->SetFormatValue(4, sampleCode_);
        e->SetFormatValue(5, sampleCode_);
        EffectFormat copy = ef;
        const int32_t global = e->GlobalPlayStart(&copy);
        // Channel streams sized now, so the first block does not have to.
        if (global >= 0)
            e->SetupBlockSize(channels, std::max(format.blockBytes, 4), sampleCode_, true);
        const int32_t local = global >= 0 ? e->LocalPlayStart(0) : global;
        if (global < 0 || local < 0)
        {
            for (IAudioEffect* s : stages_)
                EffectChainInsertStopStage(s);
            sampleCode_ = 0;
            return 0;
        }
    }
    started_ = true;
    return 1;
}

void EffectChainInsert::Stop()
{
    for (IAudioEffect* e : stages_)
        EffectChainInsertStopStage(e);
    started_ = false;
}

int32_t EffectChainInsert::Process(float* block, int32_t frames, int32_t channels, uint64_t /*flags*/)
{
    if (!started_ || !block || frames < 1 || channels < 1)
        return 0;
    if (sampleCode_ == AE_SF_FLOAT_MONO)
        return ProcessPerChannel(block, frames, channels);
    const int64_t bytes = static_cast<int64_t>(frames) * channels * 4;
    if (bytes > INT32_MAX)
        return 0;
    bool changed = false;
    for (IAudioEffect* e : stages_)
        changed = e->Process(block, static_cast<int32_t>(bytes), -1, nullptr, nullptr) > 0 || changed;
    return changed ? 1 : 0;
}

int32_t EffectChainInsert::ProcessPerChannel(float* block, int32_t frames, int32_t channels)
{
    if (frames > maxFrames_ || channels > maxChannels_)
        return 0; // larger than announced at Start: left alone rather than allocate here
    EffectChannelBuffers& set = *set_;
    set.ResetChannelBuffers();
    for (int32_t c = 0; c < channels; ++c)
    {
        float* lane = scratch_.data() + static_cast<size_t>(c) * static_cast<size_t>(maxFrames_);
        for (int32_t i = 0; i < frames; ++i)
            lane[i] = block[static_cast<int64_t>(i) * channels + c];
        set.AttachChannel(c, lane, frames * 4);
    }
    bool changed = false;
    for (IAudioEffect* e : stages_)
        changed = e->Process(set.GetChannel(0), frames * 4, -1, &set, nullptr) > 0 || changed;
    if (changed)
        for (int32_t c = 0; c < channels; ++c)
        {
            const float* lane = scratch_.data() + static_cast<size_t>(c) * static_cast<size_t>(maxFrames_);
            for (int32_t i = 0; i < frames; ++i)
                block[static_cast<int64_t>(i) * channels + c] = lane[i];
        }
    set.ResetChannelBuffers();
    return changed ? 1 : 0;
}

int32_t EffectChainInsert::SumLatency(size_t from, size_t to) const
{
    int32_t sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += std::max(stages_[i]->GetLatencySamples(false, false), 0);
    return sum;
}

int32_t EffectChainInsert::Latency() const
{
    return SumLatency(0, insertStages_);
}

int32_t EffectChainInsert::TrailingLatency() const
{
    return SumLatency(insertStages_, stages_.size());
}
} // namespace halmora
