// Identity, references, mode and flag words, format values, parameters and copies of the
// base effect.
#include "effects/AudioEffect.h"

#include "effects/AudioHost.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace
{
EffectFormat DefaultEffectFormat()
{
    return EffectFormat{};
}
} // namespace

CAudioEffect::CAudioEffect(uint32_t mode, uint32_t effectFlags, const EffectFormat* format)
    : mode_(mode), effectFlags_(effectFlags | AE_FLAG_REMEMBER_BYPASS | AE_FLAG_REMEMBER_ACTIVE)
{
    format_ = format != nullptr ? *format : DefaultEffectFormat();
    if (format_.sampleRate <= 0)
        format_.sampleRate = 44100;
    sampleRate_ = format_.sampleRate;
    // The host of the record (an effect module's effects get the program's host this way),
    // else the program's own.
    host_ = format_.host != nullptr ? format_.host : &CAudioHost::Instance();
    ResetLatency(true);
}

CAudioEffect::~CAudioEffect()
{
    if (state_.load() & EFFECT_INITIALIZED)
        DeinitializeEffect();
    if (twin_ != nullptr)
        twin_->Release();
    if (source_ != nullptr)
        source_->Release();
    FreeMarkerList(contextMarkers_.get());
    DeletePresets(-1);
    if (dataBuffers_)
    {
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetFirst())
            delete dataBuffers_->RemoveCurrent(false);
        dataBuffers_->EndIteration(false);
    }
}

int64_t CAudioEffect::GetPosition(int32_t kind)
{
    switch (kind)
    {
    case 0: return inputPosition_;
    case 1: return outputPosition_;
    case 2: return startPosition_;
    case 3:
    case 4:
    {
        const int32_t frame = SampleFormatFrameBytes(kind == 3 ? hostFormat_ : inputFormat_);
        if (startPosition_ < 0)
            return -1;
        return startPosition_ + (frame > 0 ? outputPosition_ / frame : 0);
    }
    default: return -1;
    }
}

int32_t CAudioEffect::Release(bool forced)
{
    // More references held: drop one. The decrement is a compare-exchange so that two last
    // releases on different threads cannot both see 1.
    int32_t count = refCount_.load();
    while (count > 1)
        if (refCount_.compare_exchange_weak(count, count - 1))
            return count - 1;
    const bool isStatic = (state_.load() & EFFECT_STATIC) != 0;
    if (isStatic && !forced && count <= 0)
        return 0;
    Lock(2);
    SetStateFlag(EFFECT_RELEASING);
    if (!isStatic || forced)
    {
        if (state_.load() & EFFECT_LOCAL_PLAYING)
            LocalPlayStop();
        if (state_.load() & EFFECT_GLOBAL_PLAYING)
            GlobalPlayStop();
        if (!isStatic && GetState() != EFFECT_OPENED)
        {
            ClearStateFlag(EFFECT_RELEASING);
            Unlock(2);
            return -1;
        }
    }
    Unlock(2);
    // The editor goes with the effect; a window that stays (hidden) is its owner's to delete.
    editor_.Close(nullptr);
    ClearEffectFlags(0x8000);
    SetState(EFFECT_CLOSED);
    if (isStatic && !forced)
    {
        refCount_.store(0);
        return 0;
    }
    refCount_.store(0);
    delete this;
    return 0;
}

void CAudioEffect::Reset()
{
    ResetParameters();
    ClearDataBuffers();
    OnReset();
    if (IsActive())
        ParameterChanged(-1);
    SetStateFlag(EFFECT_WAS_RESETED);
    ClearStateFlag(EFFECT_MODIFIED);
}

bool CAudioEffect::SetActive(bool on, bool, bool remember)
{
    if (remember && TestEffectFlags(AE_FLAG_REMEMBER_ACTIVE))
    {
        const uint32_t mode = GetMode();
        const uint32_t saved = (mode & AE_MODE_OFF) ? AE_MODE_SAVED_OFF : 0;
        SetMode((mode & ~AE_MODE_SAVED_OFF) | AE_MODE_OFF_SAVED | saved);
    }
    Lock(26);
    if (on)
        ClearModeBits(AE_MODE_OFF, true);
    else
        SetModeBits(AE_MODE_OFF, true);
    Unlock(26);
    SetStateFlag(EFFECT_MODIFIED);
    return ((GetMode() & AE_MODE_OFF) == 0) == on;
}

bool CAudioEffect::RestoreActive()
{
    const uint32_t mode = GetMode();
    if (TestEffectFlags(AE_FLAG_REMEMBER_ACTIVE) && (mode & AE_MODE_OFF_SAVED))
    {
        ClearModeBits(AE_MODE_OFF_SAVED);
        SetActive((mode & AE_MODE_SAVED_OFF) == 0);
    }
    return IsActive();
}

bool CAudioEffect::IsActive(bool)
{
    return (GetMode() & AE_MODE_OFF) == 0;
}

bool CAudioEffect::SetBypass(bool on, bool, bool remember)
{
    if (remember && TestEffectFlags(AE_FLAG_REMEMBER_BYPASS))
    {
        const uint32_t mode = GetMode();
        const uint32_t saved = (mode & AE_MODE_BYPASS) ? AE_MODE_SAVED_BYPASS : 0;
        SetMode(((mode & ~AE_MODE_SAVED_BYPASS) | AE_MODE_BYPASS_SAVED | saved));
    }
    Lock(27);
    if (on)
        SetModeBits(AE_MODE_BYPASS, true);
    else
        ClearModeBits(AE_MODE_BYPASS, true);
    Unlock(27);
    SetStateFlag(EFFECT_MODIFIED);
    return ((GetMode() & AE_MODE_BYPASS) != 0) == on;
}

bool CAudioEffect::RestoreBypass()
{
    const uint32_t mode = GetMode();
    if (TestEffectFlags(AE_FLAG_REMEMBER_BYPASS) && (mode & AE_MODE_BYPASS_SAVED))
    {
        ClearModeBits(AE_MODE_BYPASS_SAVED);
        SetBypass((mode & AE_MODE_SAVED_BYPASS) != 0);
    }
    return IsBypassed();
}

bool CAudioEffect::IsBypassed(bool)
{
    return (GetMode() & AE_MODE_BYPASS) != 0;
}

const char* CAudioEffect::GetName()
{
    return GetEffectTypeName(GetEffectType());
}

int32_t CAudioEffect::SetFormat(const EffectFormat* format)
{
    if (format == nullptr)
        return AE_ERR_NULL;
    const uint32_t group = format_.groupWord;
    format_ = *format;
    format_.groupWord = group;
    if (format_.host == nullptr)
        format_.host = host_;
    if (format_.sampleRate <= 0)
        format_.sampleRate = 44100;
    return (format_.flags & AE_KIND_MASK) == AE_KIND_PULL ? 0 : AE_ERR_RANGE;
}

uint32_t CAudioEffect::SetState(uint32_t state)
{
    const uint32_t value = state <= 10 ? state : EFFECT_STATE_UNKNOWN;
    uint32_t old = state_.load();
    while (!state_.compare_exchange_weak(old, (old & ~0xFFu) | value))
    {
    }
    return (old & ~0xFFu) | value;
}

bool CAudioEffect::TestStateFlag(uint32_t bits, bool inverted)
{
    const bool any = (state_.load() & bits & ~0xFFu) != 0;
    return inverted ? !any : any;
}

bool CAudioEffect::CheckState(uint32_t required, bool inverted)
{
    const bool same = GetState() == required;
    return inverted ? !same : same;
}

uint32_t CAudioEffect::SetMode(uint32_t mode, bool notify)
{
    const uint32_t flags = GetEffectFlags();
    if (flags & AE_FLAG_NO_BYPASS)
        mode &= ~AE_MODE_BYPASS;
    if (flags & AE_FLAG_NO_OFF)
        mode &= ~AE_MODE_OFF;
    Lock(25);
    const uint32_t old = mode_.load();
    const bool switchesOn = (old & AE_MODE_OFF) && !(mode & AE_MODE_OFF);
    const bool switchesOff = !(old & AE_MODE_OFF) && (mode & AE_MODE_OFF);
    if (switchesOn)
    {
        if (state_.load() & EFFECT_GLOBAL_PLAYING)
        {
            if (!(state_.load() & EFFECT_ALLOCATED))
                AllocateResources();
            UpdateLatency(true);
        }
        if ((state_.load() & EFFECT_LOCAL_PLAYING) && !(state_.load() & EFFECT_CALC_STARTED) && CanProcessAlone())
        {
            StartCalc();
            SetStateFlag(EFFECT_RESTART_PENDING | EFFECT_WARMUP);
        }
        mode_.store(mode);
        ClearStateFlag(EFFECT_HELD);
    }
    else
    {
        mode_.store(mode);
        if (switchesOff && (state_.load() & EFFECT_CALC_STARTED) && !IsProcessingEnabled())
            StopCalc();
    }
    Unlock(25);
    if (notify && mode != old)
        ParameterChanged(-1);
    return mode;
}

bool CAudioEffect::TakeModified(bool clear, bool)
{
    const bool set = TestStateFlag(EFFECT_MODIFIED);
    if (set && clear)
        ClearStateFlag(EFFECT_MODIFIED);
    return set;
}

bool CAudioEffect::TakeWasReset(bool clear)
{
    const bool set = TestStateFlag(EFFECT_WAS_RESETED);
    if (set && clear)
        ClearStateFlag(EFFECT_WAS_RESETED);
    return set;
}

bool CAudioEffect::IsProcessingEnabled()
{
    return IsActive() && !TestStateFlag(EFFECT_SUSPENDED);
}

uint32_t CAudioEffect::SetEffectFlags(uint32_t bits)
{
    const uint32_t old = effectFlags_.fetch_or(bits);
    if ((bits & AE_FLAG_HIDDEN) && !(old & AE_FLAG_HIDDEN))
        SetStateFlag(EFFECT_MODIFIED);
    return old | bits;
}

uint32_t CAudioEffect::ClearEffectFlags(uint32_t bits)
{
    const uint32_t old = effectFlags_.fetch_and(~bits);
    if ((bits & AE_FLAG_HIDDEN) && (old & AE_FLAG_HIDDEN))
        SetStateFlag(EFFECT_MODIFIED);
    return old & ~bits;
}

int32_t CAudioEffect::GetSampleFormat(int32_t kind)
{
    if (kind != 4)
        return 0;
    const uint32_t flags = GetEffectFlags();
    return 4 + ((flags & AE_FLAG_NEEDS_FLOAT) ? 1 : 0) + ((flags & AE_FLAG_NEEDS_STEREO) ? 2 : 0);
}

int32_t CAudioEffect::SetFormatValue(int32_t key, int32_t value)
{
    const auto validFormat = [](int32_t v) { return v >= AE_SF_INT16_MONO && v <= AE_SF_FLOAT_STEREO; };
    switch (key)
    {
    case 1:
        sampleRate_ = value;
        return 0;
    case 4:
    case 5:
    case 11:
    {
        int32_t& field = key == 4 ? inputFormat_ : key == 5 ? hostFormat_ : effectFormat_;
        if (!validFormat(value))
        {
            field = 0;
            return AE_ERR_SAMPLE_FORMAT;
        }
        field = value;
        if (key == 4)
        {
            const uint32_t flags = GetEffectFlags();
            effectFormat_ = value | ((flags & AE_FLAG_NEEDS_STEREO) ? 2 : 0) | ((flags & AE_FLAG_NEEDS_FLOAT) ? 1 : 0);
            format_.sampleFormatWord = static_cast<uint8_t>(effectFormat_);
        }
        return 0;
    }
    case 12: return SetChannelBufferCount(value, -1);
    case 16:
        format_.minBlockSize = value;
        return 0;
    default: return AE_ERR_NOT_POSSIBLE;
    }
}

int32_t CAudioEffect::GetFormatValue(int32_t key, int32_t* target)
{
    if (target == nullptr)
        return AE_ERR_NULL;
    const bool sideInput = (GetMode() & AE_MODE_SIDE_INPUT) && (format_.contextKind == 3 || format_.sideInput);
    int32_t v = 0;
    switch (key)
    {
    case 1: v = sampleRate_ > 0 ? sampleRate_ : 44100; break;
    case 2: v = ((effectFormat_ & 2) && !sideInput) ? 2 : 1; break;
    case 3: v = (effectFormat_ & 1) ? 2 : 1; break;
    case 4: v = inputFormat_; break;
    case 5: v = hostFormat_; break;
    case 11: v = sideInput ? (effectFormat_ & ~2) : effectFormat_; break;
    case 12: v = static_cast<int32_t>(channelStreams_.size()); break;
    case 15: v = (format_.flags & 0xFF) > 31 ? 1 : 0; break;
    case 16: v = format_.minBlockSize; break;
    case 17: v = (sideInput && (effectFormat_ & 2)) ? format_.blockSize / 2 : format_.blockSize; break;
    case 18: v = sideInput ? ((effectFormat_ & 2) ? 3 : 2) : format_.channelCount; break;
    case 19: v = -4; break;
    default: return AE_ERR_NOT_POSSIBLE;
    }
    *target = v;
    return v;
}

EffectParameter& CAudioEffect::AddParameter(int32_t id, const char* name, float minimum, float maximum,
                                            float defaultValue)
{
    auto p = std::make_unique<EffectParameter>();
    p->id = id;
    std::strncpy(p->name, name, sizeof(p->name) - 1);
    p->minimum = minimum;
    p->maximum = maximum;
    p->defaultValue = defaultValue;
    p->value.store(defaultValue);
    parameters_.push_back(std::move(p));
    return *parameters_.back();
}

EffectParameter* CAudioEffect::FindParameter(int32_t id)
{
    for (auto& p : parameters_)
        if (p->id == id)
            return p.get();
    return nullptr;
}

const char* CAudioEffect::GetParameterName(int32_t index)
{
    if (index < 0 || index >= GetParameterCount())
        return parameters_.empty() ? nullptr : "";
    return parameters_[static_cast<size_t>(index)]->name;
}

float CAudioEffect::GetParameterValueById(int32_t id)
{
    EffectParameter* p = FindParameter(id);
    return p != nullptr ? p->value.load(std::memory_order_relaxed) : 0.0f;
}

float CAudioEffect::GetParameterValue(int32_t index)
{
    if (index < 0 || index >= GetParameterCount())
        return 0.0f;
    return parameters_[static_cast<size_t>(index)]->value.load(std::memory_order_relaxed);
}

int32_t CAudioEffect::GetParameterId(int32_t index)
{
    if (parameters_.empty())
        return 0;
    if (index < 0 || index >= GetParameterCount())
        return -1;
    return parameters_[static_cast<size_t>(index)]->id;
}

int32_t CAudioEffect::SetParameterValueById(int32_t id, float value, bool notify)
{
    for (int32_t i = 0; i < GetParameterCount(); ++i)
        if (parameters_[static_cast<size_t>(i)]->id == id)
            return SetParameterValue(i, value, notify);
    return AE_ERR_FAILED;
}

int32_t CAudioEffect::SetParameterValue(int32_t index, float value, bool notify)
{
    if (index < 0 || index >= GetParameterCount())
        return AE_ERR_RANGE;
    EffectParameter& p = *parameters_[static_cast<size_t>(index)];
    if (p.value.load() == value)
        return 0;
    OnParameterChange(index, value);
    // Written atomically: an audio thread reads the value while it processes.
    p.value.store(value, std::memory_order_relaxed);
    if (notify)
        ParameterChanged(p.id);
    ClearStateFlag(EFFECT_DEFAULT);
    SetStateFlag(EFFECT_MODIFIED);
    return 0;
}

IAudioEffect* CAudioEffect::FindEffect(int32_t type, uint32_t flags)
{
    if ((flags & 8) && TestEffectFlags(AE_FLAG_HIDDEN) &&
        !((flags & 0x400) && TestEffectFlags(AE_FLAG_FOUND_HIDDEN)))
        return nullptr;
    if (type == 4 || IsEffectOfFamily(GetEffectType(), type))
        return this;
    return nullptr;
}

void CAudioEffect::CopyCommonSettings(CAudioEffect& from)
{
    const uint32_t copying = AE_MODE_COPYING;
    const uint32_t fromMode = from.GetMode() & ~copying;
    for (int32_t i = 0; i < from.GetParameterCount() && i < GetParameterCount(); ++i)
        parameters_[static_cast<size_t>(i)]->value.store(from.GetParameterValue(i));
    const uint32_t sharedFlags = AE_FLAG_HIDDEN | AE_FLAG_FOUND_HIDDEN;
    effectFlags_.store((effectFlags_.load() & ~sharedFlags) | (from.GetEffectFlags() & sharedFlags));
    mode_.store(fromMode);
    format_ = from.format_;
    settingsVersion_ = from.settingsVersion_;
    CopyDataBuffersFrom(&from, -1);
}

// Takes over the settings of the effect of this type in a chain (or of a single effect of
// this type): parameters, flags, mode, format and editor position.
int32_t CAudioEffect::CopySettingsFrom(IAudioEffect* source, uint32_t)
{
    if (source == nullptr)
        return AE_ERR_NULL;
    IAudioEffect* from = source;
    if (source->GetEffectClass() == AE_CLASS_CHAIN && GetEffectClass() != AE_CLASS_CHAIN)
    {
        source->BeginEffectWalk();
        from = source->FindEffect(GetEffectType(), 0x40);
        source->EndEffectWalk();
        if (from == nullptr)
            return AE_ERR_NOT_IN_CHAIN;
    }
    auto* base = dynamic_cast<CAudioEffect*>(from);
    if (base == nullptr || from->GetEffectType() != GetEffectType())
        return AE_ERR_NOT_IN_CHAIN;
    if (base == this)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (GetState() != EFFECT_OPENED)
        return AE_ERR_FAILED;
    from->Lock(3);
    CopyCommonSettings(*base);
    if (base->editor_.HasPosition())
    {
        int32_t x = 0;
        int32_t y = 0;
        base->editor_.GetPosition(&x, &y);
        editor_.SetPosition(x, y);
    }
    from->Unlock(3);
    return 0;
}

IAudioEffect* CAudioEffect::Clone(uint32_t flags)
{
    if (!(flags & 4))
    {
        refCount_.fetch_add(1);
        return this;
    }
    IAudioEffect* copy = CloneNew();
    if (copy == nullptr)
        return nullptr;
    if (auto* base = dynamic_cast<CAudioEffect*>(copy))
    {
        Lock(3);
        base->CopyCommonSettings(*this);
        if (editor_.HasPosition())
        {
            int32_t x = 0;
            int32_t y = 0;
            editor_.GetPosition(&x, &y);
            base->editor_.SetPosition(x, y);
        }
        Unlock(3);
    }
    return copy;
}

int64_t CAudioEffect::Dispatch(int32_t code, void* pointer, void* target, int32_t size, float value)
{
    switch (code)
    {
    case 8: return OnPrepareEffect(0, pointer, target);
    case 10: return OnDispatchRequest(0, pointer, target);
    case 15:
    {
        if (pointer != nullptr || target != nullptr || size < 1 || size > 65536 || value <= -0.1f)
            return -1;
        const int32_t list = static_cast<int32_t>(std::lround(value));
        for (int32_t i = 0; i < GetPresetCount(list); ++i)
        {
            const AudioEffectPreset* p = GetPreset(i, list);
            for (size_t k = 0; p != nullptr && k < p->ids.size(); ++k)
                if (p->ids[k] == 16649 && p->values[k] > 0.0f &&
                    ((static_cast<uint32_t>(size) & static_cast<uint32_t>(std::lround(p->values[k]))) & 0xFFFFu) != 0)
                    return i;
        }
        return -1;
    }
    case 19:
    {
        const EffectParameter* p = FindParameter(size);
        return p != nullptr ? p->automationLink : -1;
    }
    case 20:
        if (EffectParameter* p = FindParameter(size))
            p->automationLink = static_cast<int32_t>(value);
        return 0;
    case 21:
        return size >= 0 && size < GetParameterCount() ? parameters_[static_cast<size_t>(size)]->automationLink : -1;
    case 38:
    {
        // The program's file path.
        if (pointer == nullptr || size <= 0)
            return 0;
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0 || n >= size)
            return 0;
        path[n] = '\0';
        std::memcpy(pointer, path, static_cast<size_t>(n) + 1);
        return reinterpret_cast<int64_t>(pointer);
    }
    case 48:
    {
        if (pointer == nullptr || target == nullptr || size < 0)
            return 0;
        const int32_t id = *static_cast<const int32_t*>(pointer);
        const AudioEffectPreset* p = GetPreset(size, static_cast<int32_t>(std::lround(value)));
        for (size_t k = 0; p != nullptr && k < p->ids.size(); ++k)
            if (p->ids[k] == id)
            {
                *static_cast<float*>(target) = p->values[k];
                return reinterpret_cast<int64_t>(static_cast<IAudioEffect*>(this));
            }
        return 0;
    }
    case 50:
    {
        if (GetEffectClass() != AE_CLASS_CHAIN)
            return 0;
        const int32_t group = static_cast<int32_t>(format_.groupWord >> 16);
        if (group != size)
            format_.groupWord = (format_.groupWord & 0xFFFFu) | (static_cast<uint32_t>(size) << 16);
        return group;
    }
    case 9: return DeinitializeEffect();
    case 11: return reinterpret_cast<int64_t>(twin_);
    case 12:
        twin_ = nullptr;
        return 0;
    case 16: return 64;
    case 17: return 7;
    case 18:
        for (int32_t i = 0; i < GetParameterCount(); ++i)
            if (parameters_[static_cast<size_t>(i)]->id == size)
                return i;
        return -1;
    default: return 0;
    }
}
