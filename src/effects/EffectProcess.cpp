// Block processing of the base effect: the in-place and asynchronous kinds, the calculation
// over the channel streams, sample-format conversion and the latency values.
#include "effects/AudioEffect.h"
#include "effects/ThreadSlot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int32_t ConvertSampleFormatInPlace(void* buffer, int32_t destBytes, int32_t from, int32_t to)
{
    if (from == to)
        return 0;
    const bool supported = (from == 4 && (to == 5 || to == 6 || to == 7)) || (from == 5 && to == 7) ||
                           (from == 6 && to == 7);
    if (!supported)
        return (to >= 4 && to <= 6) ? AE_ERR_NOT_POSSIBLE : AE_ERR_SAMPLE_FORMAT;
    if (buffer == nullptr || destBytes <= 0)
        return 0;
    const int32_t frames = destBytes / SampleFormatFrameBytes(to);
    auto* i16 = static_cast<int16_t*>(buffer);
    auto* f32 = static_cast<float*>(buffer);
    constexpr float kScale = 1.0f / 32768.0f;
    // Backwards, so that the wider samples never overwrite samples not yet read.
    for (int32_t n = frames - 1; n >= 0; --n)
    {
        if (from == 4 && to == 5)
            f32[n] = static_cast<float>(i16[n]) * kScale;
        else if (from == 4 && to == 6)
            i16[2 * n + 1] = i16[2 * n] = i16[n];
        else if (from == 4 && to == 7)
            f32[2 * n + 1] = f32[2 * n] = static_cast<float>(i16[n]) * kScale;
        else if (from == 5 && to == 7)
            f32[2 * n + 1] = f32[2 * n] = f32[n];
        else // 6 -> 7
        {
            const float r = static_cast<float>(i16[2 * n + 1]) * kScale;
            const float l = static_cast<float>(i16[2 * n]) * kScale;
            f32[2 * n] = l;
            f32[2 * n + 1] = r;
        }
    }
    return 0;
}

int32_t CAudioEffect::SetChannelBufferCount(int32_t count, int32_t capacity)
{
    if (count <= 0)
        return 0;
    count = std::min(count, 32);
    while (static_cast<int32_t>(channelStreams_.size()) < count)
        channelStreams_.push_back(std::make_unique<EffectStreamBuffer>());
    channelStreams_.resize(static_cast<size_t>(count));
    if (capacity > 0)
        for (auto& stream : channelStreams_)
            if (stream->capacity < capacity) // a raised capacity is doubled
                GetWriteRegion(*stream, capacity * 2, 0, host_);
    return count;
}

void CAudioEffect::ReserveChannelStreams()
{
    const int32_t block = std::max(format_.blockSize, 0);
    const int32_t needed = 2 * block + std::max(GetLatency(false, false), 0);
    if (needed <= 0)
        return;
    for (auto& stream : channelStreams_)
        if (stream->capacity - GetKept(*stream) - GetUnread(*stream) < needed)
            GetWriteRegion(*stream, needed, 0, host_);
}

EffectStreamBuffer* CAudioEffect::GetChannelStream(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(channelStreams_.size()))
        return nullptr;
    return channelStreams_[static_cast<size_t>(index)].get();
}

int32_t CAudioEffect::GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned)
{
    if (latencyFrames != nullptr)
        *latencyFrames = 0;
    if (tailFrames != nullptr)
        *tailFrames = -1; // not reported
    if (blockAligned != nullptr)
        *blockAligned = false;
    return 0;
}

// Whether the effect would calculate now: processing enabled and, before its calculation
// started, not bypassed (unless it can run bypassed) and able to process alone.
bool CAudioEffect::CalculatesNow()
{
    if (!IsProcessingEnabled())
        return false;
    if (TestStateFlag(EFFECT_CALC_STARTED))
        return true;
    if (IsBypassed() && QueryCapability(4) == 0)
        return false;
    return CanProcessAlone();
}

int32_t CAudioEffect::UpdateLatency(bool force)
{
    const int32_t oldFrames = latencyFrames_;
    const int32_t oldBytes = latencyBytes_;
    // An effect that does not calculate delays nothing: its latency stays undetermined (0 to
    // the engine's delay compensation and to a chain's sum) unless the query is forced.
    latencyFrames_ = latencyBytes_ = tailFrames_ = tailBytes_ = kUndetermined;
    latencyBlockAligned_ = false;
    if (!force && !TestModeBits(512) && !CalculatesNow())
    {
        if (oldFrames != latencyFrames_ || oldBytes != latencyBytes_)
            extraLatency_ = kUndetermined;
        return latencyFrames_;
    }
    int32_t frames = 0;
    int32_t tail = -1;
    bool aligned = false;
    GetLatencyInfo(&frames, &tail, &aligned);
    queriedLatency_ = frames;
    latencyFrames_ = frames;
    // An unreported tail means a plain effect (or a derived chain of class 3) looks ahead
    // through its channel buffers: its output is held back by the whole latency. A chain
    // holds nothing back of its own: its latency is its members', who delay (and silence) in
    // their own processing, so holding its stream back as well would delay twice.
    const int32_t cls = GetEffectClass();
    tailFrames_ = tail >= 0 ? tail : (cls == AE_CLASS_PLAIN || cls == 3) ? frames : 0;
    latencyBlockAligned_ = aligned;
    reportedLatency_ = frames;
    const int32_t frameBytes = SampleFormatFrameBytes(hostFormat_);
    if (frameBytes > 0)
    {
        latencyBytes_ = frames * frameBytes;
        tailBytes_ = tailFrames_ * frameBytes;
    }
    if (oldFrames != latencyFrames_ || oldBytes != latencyBytes_)
        extraLatency_ = kUndetermined;
    return latencyFrames_;
}

int32_t CAudioEffect::GetLatency(bool withoutExtra, bool withoutLookAhead)
{
    int32_t bytes = std::max(latencyBytes_, 0);
    if (!withoutExtra && extraLatency_ >= 0)
        bytes += extraLatency_;
    if (!withoutLookAhead && lookAhead_ >= 0)
        bytes += lookAhead_;
    return bytes;
}

int32_t CAudioEffect::GetLatencySamples(bool update, bool raw)
{
    if (update)
        UpdateLatency(false);
    return (latencyFrames_ < 0 && !raw) ? 0 : latencyFrames_;
}

void CAudioEffect::ResetLatency(bool force)
{
    if (!force && !TestStateFlag(EFFECT_HELD) && TestStateFlag(EFFECT_LOCAL_PLAYING))
        return;
    latencyFrames_ = latencyBytes_ = tailFrames_ = tailBytes_ = kUndetermined;
    lookAhead_ = reportedLatency_ = queriedLatency_ = kUndetermined;
    latencyBlockAligned_ = false;
}

int32_t CAudioEffect::SetExtraLatency(int32_t bytes)
{
    extraLatency_ = std::max(bytes, kUndetermined);
    return kUndetermined;
}

int32_t CAudioEffect::ReadChannelBuffersInto(uint8_t* buffer, int32_t length, EffectChannelBuffers* set)
{
    if ((buffer == nullptr && set == nullptr) || length == 0)
        return AE_ERR_NULL;
    if (channelStreams_.empty())
        return AE_ERR_STATE;
    int32_t result = 0;
    for (size_t i = 0; i < channelStreams_.size(); ++i)
    {
        uint8_t* dest = set != nullptr ? set->GetChannel(static_cast<int32_t>(i)) : (i == 0 ? buffer : nullptr);
        if (dest == nullptr)
            continue;
        const uint8_t* src = ReadStream(*channelStreams_[i], length, host_);
        if (src == nullptr)
        {
            result = AE_ERR_BLOCK;
            continue;
        }
        std::memcpy(dest, src, static_cast<size_t>(length));
    }
    return result;
}

int32_t CAudioEffect::Calc(void* buffer, int32_t length, EffectRateRecord*, EffectChannelBuffers* set)
{
    const bool setOk = set != nullptr && set->GetChannelCount() >= 1 && set->GetChannelBytes() >= length;
    if (set != nullptr ? !setOk : (buffer == nullptr || length <= 0))
        return AE_ERR_SAMPLE_FORMAT;
    const uint32_t kind = GetProcessingKind();
    if (kind == AE_KIND_PULL)
    {
        const int32_t fetched = PullInput(buffer, length, nullptr);
        if (fetched < 0)
            return fetched;
    }
    else if (kind == AE_KIND_BUFFERED || kind == AE_KIND_ASYNCH)
    {
        const int32_t fetched = ReadChannelBuffersInto(static_cast<uint8_t*>(buffer), length, set);
        if (fetched < 0)
            return fetched;
    }
    else if (kind != AE_KIND_IN_PLACE)
    {
        return AE_ERR_FAILED;
    }
    if (!TestEffectFlags(AE_FLAG_IN_PLACE))
        return AE_ERR_NOT_POSSIBLE;
    const uint32_t before = GetState();
    SetState(EFFECT_CALC);
    const int32_t hook = ProcessInPlace(buffer, length, set);
    SetState(before);
    return hook;
}

int32_t CAudioEffect::HostBytes(int32_t effectBytes) const
{
    if (hostFormat_ == 0 || effectFormat_ == 0 || hostFormat_ == effectFormat_)
        return effectBytes;
    return ConvertByteCount(effectBytes, hostFormat_, effectFormat_);
}

int32_t CAudioEffect::ProcessBuffered(void* buffer, int32_t length, const EffectRenderSource* source,
                                      EffectChannelBuffers* set)
{
    format_.processingThreadSlot = halmora::effects::CurrentThreadSlot();
    const int32_t channels = set != nullptr ? set->GetChannelCount() : 1;
    if (set != nullptr)
        length = std::min(length, set->GetChannelBytes());
    if (length == 0)
        return 1;
    if (channels < 1 || length <= 3)
        return AE_ERR_NULL;
    if (!TestEffectFlags(AE_FLAG_BUFFERED) || GetEffectClass() == AE_CLASS_PROXY)
        return AE_ERR_NOT_POSSIBLE;
    const uint32_t kind = GetProcessingKind();
    const bool pull = kind == AE_KIND_PULL;
    if (pull)
        SetupBlockSize(channels, length, 0, false);
    const EffectRenderSource* lentBefore = renderSource_;
    if (source != nullptr)
        renderSource_ = source;
    int32_t result = AE_ERR_STATE;
    const uint32_t st = GetState();
    if (TestStateFlag(EFFECT_LOCAL_PLAYING) && (st == EFFECT_OPENED || st == EFFECT_CALC_ASYNCH) &&
        (!pull || fill_ != nullptr))
        result = (pull || kind == AE_KIND_BUFFERED || kind == AE_KIND_ASYNCH) ? 0 : AE_ERR_KIND;
    const int32_t depth = processDepth_.fetch_add(1) + 1;
    const bool calculate = IsProcessingEnabled() && depth == 1 && !TestStateFlag(EFFECT_STATIC) &&
                           !(state_.load() & 0x80000000u) && !IsBypassed();
    // The pull kind works in the effect's own sample format and hands the caller's format back;
    // a chain that calculates leaves that to its members. The channel-buffer kinds keep the
    // caller's format in their streams.
    const int32_t cls = GetEffectClass();
    const bool convert = pull && hostFormat_ != 0 && effectFormat_ != 0 && hostFormat_ != effectFormat_ &&
                         ((cls != AE_CLASS_CHAIN && cls != 4) || !calculate);
    const int32_t block = convert ? ConvertByteCount(length, effectFormat_, hostFormat_) : length;
    if (result == 0 && block == 0)
        result = AE_ERR_NOT_POSSIBLE;
    if (result == 0 && block > length)
        result = AE_ERR_SAMPLE_FORMAT; // the caller's buffer cannot hold the effect's format
    if (result == 0)
    {
        if (calculate)
            result = CalculateBlock(buffer, block, length, channels, set);
        else
            result = PassThroughChannelBuffers(static_cast<uint8_t*>(buffer), block, channels, set);
    }
    currentBlockLength_ = 0;
    processDepth_.fetch_sub(1);
    if (convert && result >= 0)
    {
        int32_t converted = buffer != nullptr ? ConvertSampleFormatInPlace(buffer, length, effectFormat_, hostFormat_) : 0;
        for (int32_t c = 0; set != nullptr && c < channels && converted >= 0; ++c)
            converted = ConvertSampleFormatInPlace(set->GetChannel(c), length, effectFormat_, hostFormat_);
        if (converted < 0)
            result = converted;
    }
    if (pull && result < 0)
    {
        // Whatever the calculation left behind the block is not this block's output.
        if (buffer != nullptr)
            std::memset(buffer, 0, static_cast<size_t>(length));
        if (set != nullptr)
            set->ZeroChannels(length);
    }
    renderSource_ = lentBefore;
    return result;
}

// The calculation of one block: block bytes of the effect format, length bytes of the caller's.
int32_t CAudioEffect::CalculateBlock(void* buffer, int32_t block, int32_t length, int32_t channels,
                                     EffectChannelBuffers* set)
{
    if (!TestStateFlag(EFFECT_CALC_STARTED))
        StartCalc();
    const uint32_t before = GetState();
    SetState(EFFECT_CALC_ASYNCH);
    for (auto& stream : channelStreams_)
        MarkOutputPosition(*stream);
    EffectRateRecord rate;
    rate.channels = channels;
    rate.host = host_;
    currentBlockLength_ = block;
    const int32_t calc = Calc(buffer, block, &rate, set);
    if (EffectRenderContext* context = LiveContext())
        context->output = nullptr;
    // A changed rate (or a NaN) or a discard request drops the held input: the effect read more
    // or less than it gave out.
    const bool rateChanged = !(std::fabs(rate.factor - 1.0f) <= 0.000001f) || rate.discard != 0;
    const uint32_t kind = GetProcessingKind();
    const bool streamed = kind == AE_KIND_BUFFERED || kind == AE_KIND_ASYNCH;
    const int32_t granule = std::max(SampleFormatFrameBytes(effectFormat_), 1);
    int32_t result = channelStreams_.empty() ? std::min(calc, 0) : 0;
    for (auto& stream : channelStreams_)
    {
        ClearMark(*stream);
        if (rateChanged)
        {
            ReleaseStream(*stream, GetKept(*stream) + GetUnread(*stream), 1.0, 1);
            continue;
        }
        const bool shortRead = streamed && (stream->bufferFlags & kStreamShortRead) != 0;
        if (calc < 0)
            result = shortRead ? AE_ERR_BLOCK : calc;
        else if (shortRead)
            result = AE_ERR_BLOCK;
        if (result >= 0)
            ReleaseStream(*stream, block, rate.factor, granule);
    }
    outputPosition_ += length;
    SetState(before);
    return result;
}

// Switched off or bypassed: the waiting input leaves unprocessed and in stream order, so the
// output keeps the delay the effect reports (the caller's buffer holds newer input than the
// stream hands out). What the streams cannot give is pulled straight from the fill function
// in the pull kind and silence in the others. Streams that are not level, or not one a
// channel, deliver nothing: the channel-buffer kinds leave the caller's block as it is, the
// pull kind (whose buffer holds no input) leaves silence.
int32_t CAudioEffect::PassThroughChannelBuffers(uint8_t* buffer, int32_t length, int32_t channels,
                                                EffectChannelBuffers* set)
{
    if (TestStateFlag(EFFECT_CALC_STARTED) && !TestStateFlag(EFFECT_SUSPENDED))
        StopCalc();
    const bool pull = GetProcessingKind() == AE_KIND_PULL;
    const auto silence = [&]() {
        if (buffer != nullptr)
            std::memset(buffer, 0, static_cast<size_t>(length));
        if (set != nullptr)
            set->ZeroChannels(length);
    };
    if (channelStreams_.empty())
    {
        if (pull)
            silence();
        return AE_ERR_NULL;
    }
    for (auto& stream : channelStreams_)
        RewindRead(*stream);
    const int32_t fill = GetUnread(*channelStreams_[0]);
    bool level = static_cast<int32_t>(channelStreams_.size()) == channels;
    for (auto& stream : channelStreams_)
        level = level && GetUnread(*stream) == fill;
    if (!level)
    {
        if (pull)
            silence();
        return 0;
    }
    const int32_t take = std::min(fill, length);
    int32_t result = 0;
    int32_t pulled = 0;
    for (size_t i = 0; i < channelStreams_.size(); ++i)
    {
        EffectStreamBuffer& stream = *channelStreams_[i];
        uint8_t* dest = set != nullptr ? set->GetChannel(static_cast<int32_t>(i)) : (i == 0 ? buffer : nullptr);
        const uint8_t* src = take > 0 ? ReadStream(stream, take, host_) : nullptr;
        if (dest != nullptr)
        {
            if (src != nullptr)
                std::memcpy(dest, src, static_cast<size_t>(take));
            const int32_t from = src != nullptr ? take : 0;
            if (pull && set == nullptr && length > from)
            {
                result = PullInput(dest + from, length - from, nullptr);
                pulled = result >= 0 ? length - from : 0;
            }
            else
            {
                std::memset(dest + from, 0, static_cast<size_t>(length - from));
            }
        }
        if (src != nullptr)
            ReleaseStream(stream, take, 1.0, 1);
    }
    outputPosition_ += pull ? HostBytes(take + pulled) : take;
    inputPosition_ = outputPosition_ + GetUnread(*channelStreams_[0]);
    return result;
}

int32_t CAudioEffect::ProcessAsynch(uint8_t* buffer, int32_t bytes, int32_t block, EffectChannelBuffers* set,
                                    EffectChannelBuffers* spare)
{
    if (GetState() == EFFECT_CALC_ASYNCH)
        return AE_ERR_NOT_OPENED;
    if (!TestStateFlag(EFFECT_SUSPENDED) && TestStateFlag(EFFECT_RESTART_PENDING))
    {
        ClearStateFlag(EFFECT_RESTART_PENDING);
        if (inputPosition_ > 0)
            SetStateFlag(EFFECT_WARMUP);
        for (auto& stream : channelStreams_)
            RestartStream(*stream);
        OnStart();
        currentBlockLength_ = 0;
        inputPosition_ = outputPosition_ = referencePosition_ = 0;
        UpdateLatency(false);
    }
    const int64_t consumed64 =
        referencePosition_ == -1 ? INT64_MAX : std::min<int64_t>(inputPosition_ - referencePosition_, INT32_MAX);
    const int64_t consumed = consumed64;
    const int64_t latency = std::max(GetLatency(true, false), 0);
    const int64_t tail = std::max(tailBytes_, 0) + std::max(extraLatency_, 0);
    bool warmup = TestStateFlag(EFFECT_WARMUP);
    if (warmup && consumed >= std::max(latency, tail))
    {
        ClearStateFlag(EFFECT_WARMUP);
        warmup = false;
    }
    int64_t skip = 0;
    int64_t silence = 0;
    if (!latencyBlockAligned_ || tail < latency || (bytes > 0 && tail % bytes != 0))
    {
        skip = std::max<int64_t>(0, std::min<int64_t>(bytes, tail - consumed));
        if (consumed < tail)
            silence = std::min(std::max<int64_t>(bytes - skip, 0), latency - tail);
        else
            silence = std::min<int64_t>(bytes, latency - consumed);
        silence = std::max<int64_t>(silence, 0);
    }
    else
    {
        skip = std::max<int64_t>(0, std::min<int64_t>(bytes, tail - consumed - bytes));
    }
    const int32_t channels = set != nullptr ? set->GetChannelCount() : 1;
    int32_t dry = 0;
    if (warmup && silence >= 1 && spare != nullptr && spare->GetChannelBytes() >= silence &&
        spare->GetChannelCount() >= channels)
        dry = static_cast<int32_t>(silence);
    if (channelStreams_.empty())
        return AE_ERR_STATE;
    int32_t pushed = 0;
    for (int32_t c = 0; c < channels && c < static_cast<int32_t>(channelStreams_.size()); ++c)
    {
        const uint8_t* data = set != nullptr ? set->GetChannel(c) : buffer;
        const int32_t r = WriteStream(*channelStreams_[static_cast<size_t>(c)], data, block, 0, host_);
        if (r < 0)
            pushed = r;
    }
    if (pushed < 0)
        return pushed;
    inputPosition_ += block;
    const int32_t v = static_cast<int32_t>(skip);
    int32_t result = 0;
    if (bytes - v >= 1)
    {
        if (set != nullptr)
        {
            set->ApplyOffset(v);
            if (dry > 0)
                spare->CopyIn(set, nullptr, 0, dry);
            result = ProcessBuffered(nullptr, bytes - v, nullptr, set);
            if (dry > 0)
                set->CopyIn(spare, nullptr, 0, dry);
            set->RemoveOffset(v);
        }
        else
        {
            if (dry > 0)
                std::memcpy(spare->GetChannel(0), buffer + v, static_cast<size_t>(dry));
            result = ProcessBuffered(buffer + v, bytes - v, nullptr, nullptr);
            if (dry > 0)
                std::memcpy(buffer + v, spare->GetChannel(0), static_cast<size_t>(dry));
        }
    }
    const int64_t quiet = std::min<int64_t>(bytes, silence + skip);
    if (!warmup && quiet > 0)
    {
        for (int32_t c = 0; c < channels; ++c)
            std::memset(set != nullptr ? set->GetChannel(c) : buffer, 0, static_cast<size_t>(quiet));
    }
    if (result == AE_ERR_BLOCK && !TestStateFlag(EFFECT_RESTART_PENDING))
    {
        SetStateFlag(EFFECT_RESTART_PENDING);
        inputPosition_ -= block;
    }
    return result;
}

int32_t CAudioEffect::Process(void* buffer, int32_t length, int32_t blockLength, EffectChannelBuffers* set,
                              EffectChannelBuffers* spare)
{
    if (TestStateFlag(EFFECT_HELD) && !IsActive())
    {
        if (latencyFrames_ != kUndetermined || format_.processingThreadSlot != 0)
        {
            ResetLatency(true);
            for (auto& stream : channelStreams_)
                RestartStream(*stream);
            format_.processingThreadSlot = 0;
        }
        return 0;
    }
    if (TestStateFlag(EFFECT_RESTART_REQUEST | EFFECT_RESTART_RESET))
    {
        ClearStateFlag(EFFECT_RESTART_REQUEST | EFFECT_RESTART_RESET);
        SetStateFlag(EFFECT_RESTART_PENDING);
    }
    format_.processingThreadSlot = halmora::effects::CurrentThreadSlot();
    const int32_t channels = set != nullptr ? set->GetChannelCount() : 1;
    const int32_t bytes = set != nullptr ? set->GetChannelBytes() : length;
    if (channels < 1 || bytes < 4 || (set == nullptr && buffer == nullptr))
        return AE_ERR_NULL;
    if (GetEffectClass() == AE_CLASS_PROXY)
        return AE_ERR_NOT_POSSIBLE;
    const uint32_t st = GetState();
    if (st != EFFECT_OPENED && st != EFFECT_CALC_ASYNCH)
        return AE_ERR_FAILED;
    if (!TestStateFlag(EFFECT_GLOBAL_PLAYING))
        return AE_ERR_STATE;
    if (!TestStateFlag(EFFECT_LOCAL_PLAYING))
    {
        LocalPlayStart(0);
        if (!TestStateFlag(EFFECT_LOCAL_PLAYING))
            return 0;
    }
    // Sized when play started; grows here only when a caller hands a larger block than announced.
    SetupBlockSize(channels, bytes, 0, false);
    const int32_t block = blockLength < 0 ? bytes : blockLength;
    switch (format_.flags & AE_KIND_MASK)
    {
    case AE_KIND_IN_PLACE:
    {
        if (!IsProcessingEnabled() || IsBypassed())
            return 0;
        if (!TestEffectFlags(AE_FLAG_IN_PLACE))
            return AE_ERR_NOT_POSSIBLE;
        if (block < 1)
            return AE_ERR_NULL;
        processDepth_.fetch_add(1);
        const uint32_t before = GetState();
        SetState(EFFECT_CALC);
        const int32_t hook = ProcessInPlace(buffer, block, set);
        SetState(before);
        processDepth_.fetch_sub(1);
        return hook == 0 ? block : 0;
    }
    case AE_KIND_ASYNCH:
    {
        const int32_t r = ProcessAsynch(static_cast<uint8_t*>(buffer), bytes, block, set, spare);
        return r < 0 ? r : bytes;
    }
    case AE_KIND_BUFFERED:
    {
        for (int32_t c = 0; c < channels; ++c)
            WriteStream(*channelStreams_[static_cast<size_t>(c)], set != nullptr ? set->GetChannel(c) : buffer, block, 0,
                        host_);
        for (int32_t c = 0; c < channels; ++c)
            if (GetUnread(*channelStreams_[static_cast<size_t>(c)]) < GetLatency(false, false))
                return 0;
        const int32_t r = ProcessBuffered(buffer, bytes, nullptr, set);
        return r < 0 ? r : bytes;
    }
    default: return AE_ERR_KIND;
    }
}
