// The pull kind of the base effect: render contexts and their fill functions, connected
// sources, the input of a block, offline rendering and the sizing of the channel buffers.
#include "effects/AudioEffect.h"

#include <algorithm>
#include <cstring>

namespace effectpull_detail
{
// The fill function of a connected source: the source effect produces the block.
int32_t FillFromSource(EffectRenderContext* context)
{
    if (context == nullptr || !context->hasSource || context->source.link == nullptr)
        return AE_ERR_NULL;
    if (context->source.kind != 5)
        return AE_ERR_RANGE;
    return context->source.link->ProcessBuffered(context->output, context->length, nullptr, nullptr);
}
} // namespace effectpull_detail

void FreeMarkerList(CMRList<TAEMarker>* list)
{
    // An empty list is left alone: walking it would allocate a cursor entry, and the fills of
    // every block empty their lists.
    if (list == nullptr || list->GetCount() == 0)
        return;
    list->BeginIteration(true);
    for (TAEMarker* m = list->GetFirst(); m != nullptr; m = list->GetFirst())
        delete list->RemoveCurrent(false);
    list->EndIteration(true);
}

void MoveMarkerList(CMRList<TAEMarker>* from, CMRList<TAEMarker>* to)
{
    if (from == nullptr || to == nullptr || from->GetCount() == 0)
        return;
    from->BeginIteration(true);
    for (TAEMarker* m = from->GetFirst(); m != nullptr; m = from->GetFirst())
        to->AddTail(from->RemoveCurrent(false));
    from->EndIteration(true);
}

IAudioEffect* CAudioEffect::GetContextSource()
{
    EffectRenderContext* context = LiveContext();
    if (context == nullptr || !context->hasSource || context->source.kind != 5)
        return nullptr;
    return context->source.link;
}

IAudioEffect* CAudioEffect::FindContextEffect(int32_t kind)
{
    if (LiveContext() == nullptr)
        return nullptr;
    if (GetEffectClass() == AE_CLASS_CHAIN && format_.contextKind == kind)
        return this;
    IAudioEffect* source = kind == 5 ? GetContextSource() : nullptr;
    return source != nullptr ? source->FindContextEffect(kind) : nullptr;
}

IAudioEffect* CAudioEffect::FindContextChain(int32_t kind)
{
    if (LiveContext() == nullptr)
        return nullptr;
    if (GetEffectClass() == AE_CLASS_CHAIN && format_.contextKind == kind)
        return this;
    IAudioEffect* source = GetContextSource();
    return source != nullptr ? source->FindContextChain(kind) : nullptr;
}

void CAudioEffect::SetAutomationTime(int64_t time)
{
    for (int32_t kind : {0, 3, 4})
        if (IAudioEffect* chain = FindContextChain(kind))
        {
            chain->SetAutomationPosition(time);
            return;
        }
}

void CAudioEffect::MakeRenderContext()
{
    if (context_)
        return;
    contextMarkers_ = std::make_unique<CMRList<TAEMarker>>(false, false, false);
    context_ = std::make_unique<EffectRenderContext>();
    context_->markers = contextMarkers_.get();
}

void CAudioEffect::DropRenderContext()
{
    contextLive_ = false;
    if (context_)
    {
        FreeMarkerList(context_->markers);
        context_->fill = nullptr;
        context_->output = nullptr;
        context_->length = 0;
        context_->hasSource = false;
    }
    fill_ = nullptr;
    ClearStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
    if (source_ != nullptr)
    {
        source_->Release();
        source_ = nullptr;
    }
}

int32_t CAudioEffect::SetRenderContext(const EffectRenderSource* source, int64_t startFrame, EffectFillFn fill)
{
    DropRenderContext();
    if (source == nullptr || startFrame < 0)
        return AE_ERR_NULL;
    if (source->kind < 0 || source->kind > 5)
        return AE_ERR_RANGE;
    MakeRenderContext();
    EffectRenderContext& context = *context_;
    context.host = host_;
    context.owner = this;
    context.fill = fill;
    context.startFrame = startFrame;
    context.output = nullptr;
    context.length = 0;
    context.inputFormat = inputFormat_;
    context.floatInput = (inputFormat_ & 1) != 0;
    context.source = *source;
    context.hasSource = true;
    context.flags = 0;
    context.handOn = 0;
    context.markerPosition = 0;
    fill_ = fill;
    startPosition_ = startFrame;
    contextLive_ = true;
    SetStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
    return 0;
}

int32_t CAudioEffect::ConnectSource(IAudioEffect* source)
{
    if (source == nullptr)
        return AE_ERR_NULL;
    if (source == this)
        return AE_ERR_RANGE; // it would ask itself for its own input
    EffectRenderSource record;
    record.kind = 5;
    record.link = source;
    int64_t start = 0;
    if (TestEffectFlags(AE_FLAG_SOURCE_START))
    {
        start = std::max<int64_t>(source->GetPosition(3), 0);
        OnConnectInput(nullptr);
    }
    // Held while connected: the fill function calls it for every block.
    source->Clone(0);
    const int32_t r = SetRenderContext(&record, start, &effectpull_detail::FillFromSource);
    if (r < 0)
    {
        source->Release();
        return r;
    }
    source_ = source;
    return 0;
}

int32_t CAudioEffect::PullFromFillFunction(void* buffer, int32_t length)
{
    if (buffer == nullptr || length <= 0)
        return AE_ERR_NULL;
    if (GetState() != EFFECT_CALC_ASYNCH && !TestStateFlag(EFFECT_LOCAL_PLAYING))
        return AE_ERR_STATE;
    EffectRenderContext* context = LiveContext();
    if (context == nullptr || context->fill == nullptr)
        return AE_ERR_STATE;
    context->output = buffer;
    context->length = ConvertByteCount(length, inputFormat_, effectFormat_);
    inputPosition_ += length;
    context->inputFormat = inputFormat_;
    context->floatInput = (inputFormat_ & 1) != 0;
    if (context->length < 1)
        return AE_ERR_FAILED;
    const bool lend = !context->hasSource && renderSource_ != nullptr;
    if (lend)
    {
        context->source = *renderSource_;
        context->hasSource = true;
    }
    const bool active = IsActive();
    if (active)
        OnBeforeFill();
    const int32_t answer = context->fill(context);
    if (!contextLive_)
        return AE_ERR_STATE;
    if (active)
        OnAfterFill();
    int32_t result = 0;
    if (context->hasSource && context->source.kind == 5)
        result = answer;
    else
        result = answer == 0 ? AE_ERR_FAILED : 0;
    if (lend)
        context->hasSource = false;
    if (result >= 0 && inputFormat_ != effectFormat_)
    {
        const int32_t converted = ConvertSampleFormatInPlace(buffer, length, inputFormat_, effectFormat_);
        if (converted < 0)
            result = converted;
    }
    return result;
}

int32_t CAudioEffect::PullInput(void* buffer, int32_t length, EffectChannelBuffers* set)
{
    if (buffer == nullptr && set == nullptr)
        return AE_ERR_NULL;
    if (length == 0)
        return 0;
    int32_t result = AE_ERR_KIND;
    switch (GetProcessingKind())
    {
    case AE_KIND_PULL: result = PullFromFillFunction(buffer, length); break;
    case AE_KIND_BUFFERED:
    case AE_KIND_ASYNCH: result = ReadChannelBuffersInto(static_cast<uint8_t*>(buffer), length, set); break;
    default: break;
    }
    if (result < 0)
    {
        // A failed input leaves silence, never stale data.
        if (buffer != nullptr && length > 0)
            std::memset(buffer, 0, static_cast<size_t>(length));
        if (set != nullptr)
            set->ZeroChannels(length);
    }
    return result;
}

int32_t CAudioEffect::RenderOffline(void* buffer, int32_t length, const EffectRenderSource* source, int64_t startFrame,
                                   int32_t inputFormat, int32_t hostFormat, EffectFillFn fill)
{
    // A new position restarts the stream only for effects that ask for it.
    const int64_t current = GetPosition(3);
    if (current >= 0 && current != startFrame && TestEffectFlags(AE_FLAG_RESTART_ON_SEEK) &&
        TestStateFlag(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    int32_t result = 0;
    if (!TestStateFlag(EFFECT_LOCAL_PLAYING))
    {
        SetFormatValue(4, inputFormat);
        SetFormatValue(5, hostFormat);
        result = SetRenderContext(source, startFrame, fill);
        if (result >= 0)
            result = LocalPlayStart(0);
        if (result < 0)
            DropRenderContext();
    }
    if (result >= 0 && TestStateFlag(EFFECT_LOCAL_PLAYING) && fill_ != nullptr)
        return ProcessBuffered(buffer, length, source, nullptr);
    if (buffer != nullptr && length > 0)
        std::memset(buffer, 0, static_cast<size_t>(length));
    return result;
}

int32_t CAudioEffect::SetupBlockSize(int32_t channels, int32_t blockBytes, int32_t sampleFormat, bool prepare)
{
    int32_t bytes = std::max(blockBytes, 0);
    int32_t format = hostFormat_ != 0 ? hostFormat_ : sampleFormat;
    const bool sideInput = (GetMode() & AE_MODE_SIDE_INPUT) && (format_.contextKind == 3 || format_.sideInput);
    if (sideInput)
    {
        format &= ~2;
        if (prepare && channels == 1)
        {
            channels = 3;
            bytes /= 2;
        }
    }
    const int32_t frame = SampleFormatFrameBytes(format);
    int32_t extra = reportedLatency_ >= 0 && frame > 0 ? reportedLatency_ * frame : 0;
    if (format_.blockSize > 0 && format_.blockSize != bytes)
    {
        if (bytes > format_.blockSize)
            format_.blockSize = bytes;
        else
            bytes = format_.blockSize;
    }
    if (format_.prepareAtStart != 0 && frame > 0)
        extra = std::max(extra, std::max({latencyFrames_, tailFrames_, 0}) * frame);
    return SetChannelBufferCount(std::clamp(channels, 1, 32), bytes + extra);
}

int32_t CAudioEffect::CopyMarkersTo(CMRList<TAEMarker>* list)
{
    if (list == nullptr)
        return AE_ERR_NULL;
    FreeMarkerList(list);
    EffectRenderContext* context = LiveContext();
    if (context == nullptr || context->markers == nullptr || context->markers->GetCount() == 0)
        return 0;
    int32_t copied = 0;
    context->markers->BeginIteration(true);
    for (TAEMarker* m = context->markers->GetFirst(); m != nullptr; m = context->markers->GetNext())
    {
        list->AddTail(new TAEMarker(*m));
        ++copied;
    }
    context->markers->EndIteration(true);
    return copied;
}
