// States, the play lifecycle, resource and calculation phases, suspension and twins.
#include "effects/AudioEffect.h"

#include <chrono>
#include <thread>

const char* GetEffectStateName(uint32_t v)
{
    switch (v)
    {
    case EFFECT_STATE_UNKNOWN: return "EFFECT_STATE_UNKNOWN";
    case EFFECT_CLOSED: return "EFFECT_CLOSED";
    case EFFECT_OPENED: return "EFFECT_OPENED";
    case EFFECT_CALC: return "EFFECT_CALC";
    case EFFECT_CALC_ASYNCH: return "EFFECT_CALC_ASYNCH";
    case EFFECT_GLOBAL_PLAYING: return "EFFECT_GLOBAL_PLAYING";
    case EFFECT_LOCAL_PLAYING: return "EFFECT_LOCAL_PLAYING";
    case EFFECT_WAS_RESETED: return "EFFECT_WAS_RESETED";
    case EFFECT_DEFAULT: return "EFFECT_DEFAULT";
    case EFFECT_HAS_ASYNCH_FILL_FUNC: return "EFFECT_HAS_ASYNCH_FILL_FUNC";
    default: return "??? (this is not a known state)";
    }
}

IAudioEffect* CAudioEffect::CloneNew()
{
    return CreateAudioEffect(GetEffectType(), &format_, 0);
}

int32_t CAudioEffect::GlobalPlayStart(EffectFormat* format)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!CheckState(EFFECT_OPENED))
        return TestStateFlag(EFFECT_STATIC) ? 0 : AE_ERR_NOT_OPENED;
    if (TestStateFlag(EFFECT_GLOBAL_PLAYING))
        return 0;
    if (format == nullptr)
        return AE_ERR_KIND;
    if (format->blockSize < format->minBlockSize)
        format->blockSize = format->minBlockSize;
    const int32_t channelsBefore = format_.channelCount;
    const uint32_t oldFactoryBit = format_.flags & 0x400;
    SetFormat(format);
    if ((format->flags & 0x800) && TestEffectFlags(AE_FLAG_OWN_CHANNELS))
        format_.channelCount = channelsBefore;
    format_.flags |= oldFactoryBit;
    const uint32_t kind = format_.flags & AE_KIND_MASK;
    if (kind != AE_KIND_PULL && kind != AE_KIND_IN_PLACE && kind != AE_KIND_BUFFERED && kind != AE_KIND_ASYNCH)
        return AE_ERR_KIND;
    if (format->sampleRate > 0)
        sampleRate_ = format->sampleRate;
    SetStateFlag(EFFECT_GLOBAL_PLAYING);
    // The render context of the pull kind is made here, in the set-up, not on a render thread.
    if (kind == AE_KIND_PULL)
        MakeRenderContext();
    int32_t result = 0;
    if (IsActive() || GetEffectType() == 24)
    {
        result = AllocateResources();
        if (result < 0)
            ClearStateFlag(EFFECT_GLOBAL_PLAYING);
        else
            result = 0;
    }
    else
    {
        ResetLatency(true);
    }
    return result;
}

int32_t CAudioEffect::GlobalPlayStop()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (TestStateFlag(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    int32_t result = 0;
    if (TestStateFlag(EFFECT_GLOBAL_PLAYING))
    {
        result = FreeResources();
        ClearStateFlag(EFFECT_GLOBAL_PLAYING);
    }
    channelStreams_.clear();
    ResetLatency(true);
    reportedLatency_ = kUndetermined;
    format_.processingThreadSlot = 0;
    return result;
}

int32_t CAudioEffect::LocalPlayStart(int32_t flags)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    int32_t result = 0;
    if (!TestStateFlag(EFFECT_GLOBAL_PLAYING))
    {
        result = AE_ERR_STATE;
    }
    else if (!TestStateFlag(EFFECT_LOCAL_PLAYING))
    {
        const uint32_t kind = format_.flags & AE_KIND_MASK;
        if ((kind == AE_KIND_IN_PLACE && inputFormat_ != hostFormat_) ||
            ((inputFormat_ & 1) && !(hostFormat_ & 1)))
            result = AE_ERR_NOT_POSSIBLE;
        else if (inputFormat_ == 0 || hostFormat_ == 0)
            result = AE_ERR_SAMPLE_FORMAT;
        else if (!TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC) &&
                 ((TestEffectFlags(AE_FLAG_NEEDS_FLOAT) && !(inputFormat_ & 1)) ||
                  (TestEffectFlags(AE_FLAG_NEEDS_STEREO) && !(inputFormat_ & 2))))
            result = AE_ERR_FAILED;
        if (result >= 0)
        {
            if (!(flags & 1))
                UpdateLatency(false);
            ReserveChannelStreams();
            SetStateFlag(EFFECT_LOCAL_PLAYING);
            // A bypassed effect starts its calculation only when it can run bypassed.
            const bool mayRun = !IsBypassed() || QueryCapability(4) != 0;
            if (IsActive() && mayRun && CanProcessAlone() && StartCalc() < 0)
                ClearStateFlag(EFFECT_LOCAL_PLAYING);
        }
    }
    currentBlockLength_ = 0;
    inputPosition_ = outputPosition_ = referencePosition_ = 0;
    ClearStateFlag(0x10000 | 0x20000 | 0x200000 | 0x4000000 | 0x10000000 | 0x8000000);
    return result;
}

int32_t CAudioEffect::LocalPlayStop()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (TestStateFlag(EFFECT_LOCAL_PLAYING))
    {
        StopCalc();
        DropRenderContext();
        startPosition_ = -1;
        for (auto& stream : channelStreams_)
            RestartStream(*stream);
        inputFormat_ = 0;
        hostFormat_ = 0;
        ClearStateFlag(EFFECT_LOCAL_PLAYING);
        if (TestStateFlag(EFFECT_INITIALIZED))
            DeinitializeEffect();
        format_.processingThreadSlot = 0;
    }
    return 0;
}

int32_t CAudioEffect::AllocateResources()
{
    if (TestStateFlag(EFFECT_ALLOCATED))
        return 0;
    const int32_t hook = OnAllocate();
    if (hook < 0)
        return hook;
    SetStateFlag(EFFECT_ALLOCATED);
    ApplyPendingChanges();
    const int32_t channels = format_.channelCount >= 1 && format_.channelCount <= 32 ? format_.channelCount : 1;
    SetChannelBufferCount(channels, format_.blockSize > 0 ? format_.blockSize : 0);
    return hook;
}

int32_t CAudioEffect::FreeResources()
{
    if (!TestStateFlag(EFFECT_ALLOCATED))
        return 0;
    const int32_t hook = OnFree();
    ClearStateFlag(EFFECT_ALLOCATED);
    return hook;
}

int32_t CAudioEffect::StartCalc()
{
    if (TestStateFlag(EFFECT_CALC_STARTED))
        return 0;
    if (!TestStateFlag(EFFECT_INITIALIZED))
    {
        if (InitializeEffect() < 0)
            return AE_ERR_STATE;
        SetStateFlag(EFFECT_STARTING);
    }
    const int32_t hook = OnStart();
    ClearStateFlag(EFFECT_STARTING);
    if (hook >= 0)
        SetStateFlag(EFFECT_CALC_STARTED);
    return hook;
}

int32_t CAudioEffect::StopCalc()
{
    if (!TestStateFlag(EFFECT_CALC_STARTED))
        return 0;
    const int32_t hook = OnStop();
    // Kept bytes become unread again, so a restart sees the overlap it needs.
    for (auto& stream : channelStreams_)
        RewindRead(*stream);
    ClearStateFlag(EFFECT_CALC_STARTED | EFFECT_RESTART_PENDING | EFFECT_RESTART_RESET);
    return hook;
}

int32_t CAudioEffect::InitializeEffect()
{
    SetStateFlag(EFFECT_SUSPENDED);
    int32_t answer = AE_HOOK_INITIALISED;
    if (!TestStateFlag(EFFECT_INITIALIZED))
    {
        if (OnInitialize() >= 0)
            SetStateFlag(EFFECT_INITIALIZED);
        else
            answer = AE_ERR_STATE;
    }
    ClearStateFlag(EFFECT_SUSPENDED);
    return answer;
}

int32_t CAudioEffect::DeinitializeEffect()
{
    SetStateFlag(EFFECT_SUSPENDED);
    const int32_t hook = OnDeinitialize();
    ClearStateFlag(EFFECT_SUSPENDED);
    if (hook >= 0)
        ClearStateFlag(EFFECT_INITIALIZED);
    return hook;
}

int32_t CAudioEffect::SuspendProcessing(uint32_t& request)
{
    if (request & 8)
    {
        suspendCount_.fetch_add(1);
        return AE_HOOK_SUSPENSION_HELD;
    }
    processDepth_.fetch_add(1);
    for (int i = 0; i < 999 && processDepth_.load() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (processDepth_.load() > 1)
    {
        processDepth_.fetch_sub(1);
        return AE_ERR_SUSPEND_TIMEOUT;
    }
    SetStateFlag(EFFECT_SUSPENDED);
    request |= 8;
    suspendCount_.fetch_add(1);
    processDepth_.fetch_sub(1);
    return 0;
}

void CAudioEffect::ResumeProcessing(uint32_t& request)
{
    if (suspendCount_.fetch_sub(1) == 1)
    {
        ClearStateFlag(EFFECT_SUSPENDED);
        request &= ~8u;
    }
}

int32_t CAudioEffect::BeginSettingsChange()
{
    uint32_t request = 0;
    const int32_t r = SuspendProcessing(request);
    if (r < 0)
        return r;
    SetStateFlag(EFFECT_SETTINGS_CHANGE);
    return 0;
}

int32_t CAudioEffect::EndSettingsChange()
{
    ClearStateFlag(EFFECT_SETTINGS_CHANGE);
    uint32_t request = 8;
    ResumeProcessing(request);
    return 0;
}

// Twins: an edit copy stands in the chain while the original waits beside it, so that the
// edit can be taken back (RevertToTwin) or accepted (DeleteTwin).
bool CAudioEffect::HasTwin()
{
    return twin_ != nullptr;
}

IAudioEffect* CAudioEffect::CreateTwinInChain(IAudioEffect* chain)
{
    if (chain == nullptr)
        return nullptr;
    IAudioEffect* copy = Clone(4);
    if (copy == nullptr)
        return nullptr;
    auto* base = dynamic_cast<CAudioEffect*>(copy);
    if (base == nullptr)
    {
        copy->Release();
        return nullptr;
    }
    // The chain's reference on this effect passes to the copy's twin record.
    if (chain->ReplaceEffectWith(this, copy, false, false) != copy)
    {
        copy->Release();
        return nullptr;
    }
    base->twin_ = this;
    base->twinChain_ = chain;
    base->editor_.TakeFrom(&editor_); // the open editor now shows the copy
    return copy;
}

int32_t CAudioEffect::DeleteTwin()
{
    Lock(14);
    IAudioEffect* twin = twin_;
    twin_ = nullptr;
    twinChain_ = nullptr;
    Unlock(14);
    if (twin == nullptr)
        return AE_ERR_FAILED;
    twin->Release();
    return 0;
}

IAudioEffect* CAudioEffect::RevertToTwin()
{
    Lock(15);
    IAudioEffect* twin = twin_;
    IAudioEffect* chain = twinChain_;
    twin_ = nullptr;
    twinChain_ = nullptr;
    Unlock(15);
    if (twin == nullptr)
        return nullptr;
    if (chain != nullptr)
    {
        // The twin's reference passes back to the chain; the chain's reference on this copy
        // is given up (deferred, an audio thread may stand on it).
        if (chain->ReplaceEffectWith(this, twin, true, true) == twin)
            return twin;
    }
    // Not in a chain (or no longer): the caller gets the twin's reference and this copy goes.
    Release();
    return twin;
}

IAudioEffect* CAudioEffect::GetTwinReference()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return twin_ != nullptr ? twin_->Clone(0) : nullptr;
}
