// Processing of linked chains: the chain's block comes from its last member, whose input is
// pulled through the members before it back to the chain's own input. Every member works in
// its own sample format; the formats meet where one member fills the next one's input.
#include "effects/AudioEffChain.h"

#include <algorithm>
#include <cstring>

namespace chainpull_detail
{
// Converts a block and the channels of a set in place; the first failure is answered.
int32_t ConvertBlock(void* buffer, EffectChannelBuffers* set, int32_t bytes, int32_t from, int32_t to)
{
    int32_t result = buffer != nullptr ? ConvertSampleFormatInPlace(buffer, bytes, from, to) : 0;
    for (int32_t c = 0; set != nullptr && c < set->GetChannelCount() && result >= 0; ++c)
        result = ConvertSampleFormatInPlace(set->GetChannel(c), bytes, from, to);
    return result;
}
} // namespace chainpull_detail

int32_t CAudioEffChain::FillFromChain(EffectRenderContext* context)
{
    if (context == nullptr || !context->hasSource || context->source.link == nullptr)
        return AE_ERR_NULL;
    if (context->source.kind != 5)
        return AE_ERR_RANGE;
    auto* chain = dynamic_cast<CAudioEffChain*>(context->source.link);
    if (chain == nullptr)
        return AE_ERR_NOT_IN_CHAIN;
    return chain->FillFromPrevious(context);
}

int32_t CAudioEffChain::FillFromPrevious(EffectRenderContext* request)
{
    if (request == nullptr || !request->hasSource || request->source.link == nullptr)
        return AE_ERR_NULL;
    if (request->source.kind != 5)
        return AE_ERR_RANGE;
    if (request->source.link != this)
        return AE_ERR_NOT_IN_CHAIN;
    EffectRenderContext* own = LiveContext();
    if (own != nullptr)
        own->handOn = request->handOn;
    const bool markerOnly = request->output == nullptr && request->length == 0;
    if (!markerOnly && (request->output == nullptr || request->length < 1))
        return AE_ERR_RANGE;
    IAudioEffect* asking = request->source.member;
    int32_t answer = 0;
    if (markerOnly)
    {
        // Only the markers of the next input are asked for: the chain's own fill is asked the same.
        if (own == nullptr || own->fill == nullptr)
        {
            answer = AE_ERR_RANGE;
        }
        else
        {
            own->inputFormat = inputFormat_;
            own->output = nullptr;
            own->length = 0;
            own->flags |= request->flags & (kRenderCollectMarkers | kRenderSecondMarkerMode);
            own->fill(own);
        }
    }
    else
    {
        // The walk stays open while the member before the asking one produces, so a deferred
        // removal cannot free it meanwhile; a nested walk keeps this one's cursor.
        BeginEffectWalk();
        bool found = asking != nullptr && list_.GetCurrent() == asking;
        if (!found && asking != nullptr)
            for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
                if (e == asking)
                {
                    found = true;
                    break;
                }
        IAudioEffect* provider = found ? list_.GetPrev() : nullptr;
        IAudioEffect* noMarker = nullptr;
        if (own != nullptr && markerMember_.load() == nullptr)
        {
            if ((request->flags & kRenderCollectMarkers) != 0)
            {
                markerMember_.compare_exchange_strong(noMarker, asking);
                own->flags |= kRenderCollectMarkers | (request->flags & kRenderSecondMarkerMode);
            }
            else
            {
                own->flags &= ~(kRenderCollectMarkers | kRenderSecondMarkerMode);
            }
        }
        const bool collect = own != nullptr && (own->flags & kRenderCollectMarkers) != 0;
        if (provider != nullptr)
        {
            auto* member = dynamic_cast<CAudioEffect*>(provider);
            auto* providerContext = member != nullptr ? static_cast<EffectRenderContext*>(member->GetRenderContext()) : nullptr;
            if (collect && providerContext != nullptr)
                providerContext->handOn = own->handOn;
            answer = provider->ProcessBuffered(request->output, request->length, renderSource_, nullptr);
            if (collect)
                provider->CopyMarkersTo(own->markers);
        }
        else
        {
            answer = PullInput(request->output, request->length, nullptr);
        }
        EndEffectWalk();
    }
    // The asking member gets the markers collected for this fill; others are dropped.
    FreeMarkerList(request->markers);
    if (own != nullptr)
    {
        if ((own->flags & kRenderCollectMarkers) != 0)
        {
            request->markerPosition = own->markerPosition;
            MoveMarkerList(own->markers, request->markers);
        }
        else
        {
            FreeMarkerList(own->markers);
        }
        IAudioEffect* marking = asking;
        if (asking != nullptr && markerMember_.compare_exchange_strong(marking, nullptr))
            own->flags &= ~kRenderCollectMarkers;
    }
    return answer;
}

int32_t CAudioEffChain::Calc(void* buffer, int32_t length, EffectRateRecord* rate, EffectChannelBuffers* set)
{
    if (!IsLinkedChain())
        return CAudioEffect::Calc(buffer, length, rate, set);
    const bool setOk = set != nullptr && set->GetChannelCount() >= 1 && set->GetChannelBytes() >= length;
    if (set != nullptr ? !setOk : (buffer == nullptr || length <= 0))
        return AE_ERR_SAMPLE_FORMAT;
    BeginEffectWalk();
    // Tempo, pitch and resampling members change the rate at which the chain takes input.
    for (IAudioEffect* e = list_.GetFirst(); rate != nullptr && e != nullptr; e = list_.GetNext())
    {
        if (!IsEffectOfFamily(e->GetEffectType(), 140) || !e->IsProcessingEnabled() ||
            e->TestEffectFlags(AE_FLAG_NO_STRETCH) || e->GetParameterRangeById(0, nullptr, nullptr, nullptr) == 0)
            continue;
        rate->factor *= e->GetParameterValueById(0);
        if (e->GetParameterValueById(17) > 0.5f)
            rate->discard = 1;
    }
    IAudioEffect* last = list_.GetLast();
    int32_t answer = 0;
    if (last != nullptr && IsActive())
    {
        last->Dispatch(36, nullptr, nullptr, 0, 0.0f);
        int32_t memberFormat = 0;
        last->GetFormatValue(5, &memberFormat);
        if (memberFormat == hostFormat_)
        {
            answer = last->ProcessBuffered(buffer, length, renderSource_, set);
        }
        else
        {
            const int32_t memberLength = ConvertByteCount(length, memberFormat, hostFormat_);
            if (memberLength < 1)
                answer = AE_ERR_FAILED;
            else if (memberLength > length)
                answer = AE_ERR_SAMPLE_FORMAT; // the block could not hold the member's format
            else
                answer = last->ProcessBuffered(buffer, memberLength, renderSource_, set);
            if (answer >= 0 && memberLength >= 1)
            {
                const int32_t converted = chainpull_detail::ConvertBlock(buffer, set, length, memberFormat, hostFormat_);
                if (converted < 0)
                    answer = converted;
            }
        }
    }
    else
    {
        // No member (or the chain is off): the chain's own input, in its processing format.
        const int32_t inputLength = ConvertByteCount(length, inputFormat_, hostFormat_);
        if (inputLength < 1)
            answer = AE_ERR_FAILED;
        else if (inputLength > length)
            answer = AE_ERR_SAMPLE_FORMAT;
        else
            answer = PullInput(buffer, inputLength, nullptr);
        if (answer >= 0 && inputLength >= 1 && inputFormat_ != hostFormat_)
        {
            const int32_t converted = chainpull_detail::ConvertBlock(buffer, set, length, inputFormat_, hostFormat_);
            if (converted < 0)
                answer = converted;
        }
    }
    EndEffectWalk();
    return answer;
}

EffectChannelBuffers* CAudioEffChain::GetInputBuffers(bool create)
{
    if (create)
    {
        if (inputBuffers_)
        {
            inputBuffers_->ResetChannelBuffers();
        }
        else
        {
            inputBuffers_ = std::make_unique<EffectChannelBuffers>();
            inputBuffers_->SetAttachedObject(this);
        }
    }
    return inputBuffers_.get();
}

EffectChannelBuffers* CAudioEffChain::GetWorkBuffers(int32_t count, int32_t size)
{
    if (!workBuffers_)
        workBuffers_ = std::make_unique<EffectChannelBuffers>();
    EffectChannelBuffers& work = *workBuffers_;
    if (count <= 0 || size <= 0)
        return &work;
    count = std::min(count, EffectChannelBuffers::kMaxChannels);
    bool ready = work.GetOffset() == 0 && work.GetChannelBytes() == size;
    for (int32_t i = 0; i < count && ready; ++i)
        ready = work.GetChannel(i, size) != nullptr;
    if (ready)
        return &work;
    // Laid out anew: the set keeps its own memory where it is large enough.
    work.ResetChannelBuffers();
    for (int32_t i = 0; i < count; ++i)
        if (!work.AttachChannel(i, nullptr, size))
            return nullptr;
    return &work;
}
