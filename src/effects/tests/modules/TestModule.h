// The module side of the effect contract: a base that implements every operation of
// IAudioEffect in the module itself, so that a module links nothing of the host (it sees the
// contract headers only). A module derives its effects from TestModuleEffect and fills
// ProcessSamples, its parameters and, when it delays the audio, ModuleLatencyFrames.
//
// The operations a module has no use for answer neutral values (null, 0, false; chain
// operations -21, as single effects do).
#pragma once

#include "effects/ChannelBuffers.h"
#include "effects/DspDllContract.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

inline std::atomic<int32_t> testModuleLiveEffects{0};

class TestModuleEffect : public IAudioEffect
{
public:
    TestModuleEffect(int32_t type, const char* name, const EffectFormat* format) : type_(type), name_(name)
    {
        if (format != nullptr)
            format_ = *format;
        testModuleLiveEffects.fetch_add(1);
    }
    ~TestModuleEffect() override { testModuleLiveEffects.fetch_sub(1); }

    // What the module's effect does: in place on float samples of one channel.
    virtual void ProcessSamples(int32_t channel, float* samples, int32_t count) = 0;
    virtual int32_t ModuleLatencyFrames() { return 0; }
    virtual IAudioEffect* CloneNew() = 0;

    // ---- references, identity, host ----
    // The host's Release contract: a static effect (one a chain took out with deferral) stays
    // alive at its last reference until the chain's purge releases it with force.
    int32_t Release(bool forced = false) override
    {
        int32_t count = refs_.load();
        while (count > 1)
            if (refs_.compare_exchange_weak(count, count - 1))
                return count - 1;
        if (TestStateFlag(EFFECT_STATIC) && !forced)
        {
            refs_.store(0);
            return 0;
        }
        refs_.store(0);
        delete this;
        return 0;
    }
    int32_t GetRefCount() override { return refs_.load(); }
    IAudioEffect* Clone(uint32_t flags) override
    {
        if (flags & 4)
            return CloneNew();
        refs_.fetch_add(1);
        return this;
    }
    IAudioEffect* GetReference(uint32_t flags) override { return (flags & 1) ? Clone(0) : this; }
    IAudioHost* GetHost() override { return format_.host; }
    void SetHost(IAudioHost* host) override { format_.host = host; }
    int32_t GetMaxChannels() override { return 32; }
    const char* GetName() override { return name_.c_str(); }
    const char* GetFullName() override { return name_.c_str(); }
    int32_t GetEffectType() override { return type_; }
    void SetEffectType(int32_t type) override { type_ = type; }
    IAudioEffect* FindEffect(int32_t type, uint32_t) override { return type == type_ ? this : nullptr; }
    int32_t GetInterfaceVersion() override { return 9900; }
    char GetFirstChar(const char* text) override { return text != nullptr ? text[0] : '\0'; }
    int64_t Dispatch(int32_t code, void*, void*, int32_t, float) override
    {
        return code == 16 ? 64 : code == 17 ? 7 : 0;
    }
    int32_t ParameterChanged(int32_t) override { return 1; }
    int32_t CanStoreSettings() override { return 1; }

    // ---- format ----
    const EffectFormat* GetFormat() override { return &format_; }
    int32_t GetContextKind() override { return format_.contextKind; }
    int32_t GetChannelCount() override { return format_.channelCount; }
    void SetChannelCount(int32_t count) override { format_.channelCount = count; }
    int32_t SetFormat(const EffectFormat* format) override
    {
        if (format == nullptr)
            return AE_ERR_NULL;
        const uint32_t group = format_.groupWord;
        IAudioHost* host = format_.host;
        format_ = *format;
        format_.groupWord = group;
        if (format_.host == nullptr)
            format_.host = host;
        return 0;
    }
    int32_t SetFormatValue(int32_t key, int32_t value) override
    {
        switch (key)
        {
        case 1: format_.sampleRate = value; return 0;
        case 4: inputFormat_ = value; return 0;
        case 5: hostFormat_ = value; return 0;
        case 11: effectFormat_ = value; return 0;
        default: return -1;
        }
    }
    int32_t GetFormatValue(int32_t key, int32_t* target) override
    {
        if (target == nullptr)
            return AE_ERR_NULL;
        switch (key)
        {
        case 1: *target = format_.sampleRate > 0 ? format_.sampleRate : 44100; return 0;
        case 4: *target = inputFormat_; return 0;
        case 5: *target = hostFormat_; return 0;
        case 11: *target = effectFormat_; return 0;
        case 18: *target = format_.channelCount; return 0;
        default: return -1;
        }
    }
    int32_t GetSampleFormat(int32_t kind) override { return kind == 4 ? AE_SF_FLOAT_MONO : 0; }

    // ---- state, mode, flags ----
    uint32_t SetState(uint32_t state) override
    {
        state_.store((state_.load() & ~0xFFu) | (state & 0xFF));
        return state & 0xFF;
    }
    uint32_t GetState() override { return state_.load() & 0xFF; }
    uint32_t GetStateFlags() override { return state_.load() & ~0xFFu; }
    bool CheckState(uint32_t required, bool inverted = false) override { return (GetState() == required) != inverted; }
    uint32_t SetStateFlag(uint32_t bits) override { return state_.fetch_or(bits & ~0xFFu) | (bits & ~0xFFu); }
    uint32_t ClearStateFlag(uint32_t bits) override { return state_.fetch_and(~(bits & ~0xFFu)) & ~(bits & ~0xFFu); }
    bool TestStateFlag(uint32_t bits, bool inverted = false) override { return ((state_.load() & bits) != 0) != inverted; }
    uint32_t SetMode(uint32_t mode, bool = false) override
    {
        mode_.store(mode);
        return mode;
    }
    uint32_t GetMode() override { return mode_.load(); }
    uint32_t SetModeBits(uint32_t bits, bool notify = false) override { return SetMode(GetMode() | bits, notify); }
    uint32_t ClearModeBits(uint32_t bits, bool notify = false) override { return SetMode(GetMode() & ~bits, notify); }
    uint32_t TestModeBits(uint32_t bits) override { return GetMode() & bits; }
    bool SetActive(bool on, bool = false, bool = false) override
    {
        on ? ClearModeBits(2) : SetModeBits(2);
        return IsActive();
    }
    bool IsActive(bool = false) override { return (GetMode() & 2) == 0; }
    bool SetBypass(bool on, bool = false, bool = false) override
    {
        on ? SetModeBits(1) : ClearModeBits(1);
        return IsBypassed();
    }
    bool IsBypassed(bool = false) override { return (GetMode() & 1) != 0; }
    bool IsProcessingEnabled() override { return IsActive(); }
    bool CanProcessAlone() override { return true; }
    uint32_t SetEffectFlags(uint32_t bits) override { return flags_.fetch_or(bits) | bits; }
    uint32_t ClearEffectFlags(uint32_t bits) override { return flags_.fetch_and(~bits) & ~bits; }
    uint32_t TestEffectFlags(uint32_t bits) override { return flags_.load() & bits; }
    uint32_t GetEffectFlags() override { return flags_.load(); }

    // ---- parameters ----
    int32_t GetParameterCount() override { return static_cast<int32_t>(parameters_.size()); }
    const char* GetParameterNameById(int32_t id) override
    {
        const Parameter* p = Find(id);
        return p != nullptr ? p->name.c_str() : "";
    }
    const char* GetParameterName(int32_t index) override
    {
        return InRange(index) ? parameters_[static_cast<size_t>(index)].name.c_str() : "";
    }
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* defaultValue) override
    {
        const Parameter* p = Find(id);
        if (p == nullptr)
            return 0;
        if (minimum != nullptr)
            *minimum = p->minimum;
        if (maximum != nullptr)
            *maximum = p->maximum;
        if (defaultValue != nullptr)
            *defaultValue = p->defaultValue;
        return 1;
    }
    int32_t GetParameterRange(int32_t index, float* minimum, float* maximum, float* defaultValue) override
    {
        return InRange(index) ? GetParameterRangeById(parameters_[static_cast<size_t>(index)].id, minimum, maximum,
                                                      defaultValue)
                              : 0;
    }
    float GetParameterValueById(int32_t id) override
    {
        const Parameter* p = Find(id);
        return p != nullptr ? p->value.load() : 0.0f;
    }
    float GetParameterValue(int32_t index) override
    {
        return InRange(index) ? parameters_[static_cast<size_t>(index)].value.load() : 0.0f;
    }
    int32_t GetParameterId(int32_t index) override
    {
        return InRange(index) ? parameters_[static_cast<size_t>(index)].id : -1;
    }
    int32_t SetParameterValueById(int32_t id, float value, bool = true) override
    {
        Parameter* p = Find(id);
        if (p == nullptr)
            return AE_ERR_FAILED;
        p->value.store(value < p->minimum ? p->minimum : value > p->maximum ? p->maximum : value);
        return 0;
    }
    int32_t SetParameterValue(int32_t index, float value, bool notify = true) override
    {
        return InRange(index) ? SetParameterValueById(parameters_[static_cast<size_t>(index)].id, value, notify)
                              : AE_ERR_RANGE;
    }

    // ---- play and processing (in place on float samples) ----
    int32_t GlobalPlayStart(EffectFormat* format) override
    {
        if (format != nullptr)
            SetFormat(format);
        SetStateFlag(EFFECT_GLOBAL_PLAYING);
        return 0;
    }
    int32_t GlobalPlayStop() override
    {
        LocalPlayStop();
        ClearStateFlag(EFFECT_GLOBAL_PLAYING);
        return 0;
    }
    int32_t LocalPlayStart(int32_t) override
    {
        if (!TestStateFlag(EFFECT_GLOBAL_PLAYING))
            return AE_ERR_STATE;
        SetStateFlag(EFFECT_LOCAL_PLAYING);
        return 0;
    }
    int32_t LocalPlayStop() override
    {
        ClearStateFlag(EFFECT_LOCAL_PLAYING);
        return 0;
    }
    int32_t GetProcessDepth() override { return depth_.load(); }
    int32_t Process(void* buffer, int32_t length, int32_t blockLength, EffectChannelBuffers* set,
                    EffectChannelBuffers*) override
    {
        if (!IsActive() || IsBypassed())
            return 0;
        const int32_t bytes = blockLength >= 0 ? blockLength : (set != nullptr ? set->GetChannelBytes() : length);
        depth_.fetch_add(1);
        const int32_t channels = set != nullptr ? set->GetChannelCount() : 1;
        for (int32_t c = 0; c < channels; ++c)
        {
            void* samples = set != nullptr ? set->GetChannel(c) : buffer;
            if (samples != nullptr)
                ProcessSamples(c, static_cast<float*>(samples), bytes / 4);
        }
        depth_.fetch_sub(1);
        return bytes;
    }
    int32_t UpdateLatency(bool) override { return ModuleLatencyFrames(); }
    int32_t GetLatency(bool, bool) override { return ModuleLatencyFrames() * 4; }
    int32_t GetLatencySamples(bool, bool) override { return ModuleLatencyFrames(); }
    int32_t GetReportedLatency(bool) override { return ModuleLatencyFrames(); }
    bool Lock(int32_t) override
    {
        lock_.lock();
        return true;
    }
    void Unlock(int32_t) override { lock_.unlock(); }
    int32_t WaitForCalcEnd() override { return 1000; }

    // ---- everything else: neutral answers ----
    int64_t GetPosition(int32_t) override { return 0; }
    bool IsLatencyBlockAligned() override { return false; }
    int32_t Reserved1() override { return 0; }
    void Reset() override {}
    void ResetParameters() override {}
    void ClearDataBuffers() override {}
    void* GetRenderContext() override { return nullptr; }
    int32_t GetSuspendCount() override { return 0; }
    bool RestoreActive() override { return false; }
    bool RestoreBypass() override { return false; }
    bool GetSettingsName(char*, int32_t, int32_t) override { return false; }
    int32_t GetEffectClass() override { return 0; }
    bool SupportsProcessingKind(uint32_t, bool) override { return false; }
    void SetFormatOption(const EffectFormat*) override {}
    IAudioEffect* GetInnerEffect() override { return nullptr; }
    int32_t FillFromPrevious(EffectRenderContext*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveParameter(int32_t) override { return 0; }
    bool TestParameterFlagsById(int32_t, uint32_t) override { return false; }
    bool TestParameterFlags(int32_t, uint32_t) override { return false; }
    int32_t GetDataBufferSize(int32_t) override { return 0; }
    int32_t GetDataBufferElementCount(int32_t) override { return 0; }
    int32_t GrowDataBuffer(int32_t, int32_t) override { return 0; }
    int32_t SetDataBufferString(const char*, int32_t, bool) override { return 0; }
    int32_t GetDataBufferString(char*, int32_t, int32_t) override { return 0; }
    void LockDataBuffers() override {}
    void UnlockDataBuffers() override {}
    void* GetDataBuffer(int32_t, int32_t*, int32_t, int32_t*, char*, int32_t) override { return nullptr; }
    int32_t ReleaseDataBuffer(int32_t) override { return 0; }
    int32_t WriteDataBuffer(int32_t, const void*, int32_t, bool) override { return 0; }
    int32_t WriteDataBufferEx(int32_t, const void*, int32_t, int32_t, int32_t, bool, bool) override { return 0; }
    bool TestDataBufferFlags(int32_t, uint32_t) override { return false; }
    void* LockDisplayData(bool) override { return nullptr; }
    bool ResetDisplayData() override { return false; }
    void UnlockDisplayData(void*) override {}
    int32_t* NewIdList() override { return nullptr; }
    float GetMeterLevel(int32_t) override { return 0.0f; }
    int32_t GetMeterRange(int32_t, float*, float*, float*) override { return 0; }
    int32_t NotifyAllChanged() override { return 0; }
    int32_t NotifyFormatChanged() override { return 0; }
    float SetPresetTolerance(float) override { return 0.0f; }
    int32_t GetPresetCount(int32_t) override { return 0; }
    int32_t FindMatchingPresetIndex(int32_t) override { return 0; }
    const char* GetFirstPresetName(bool*, int32_t) override { return nullptr; }
    const char* GetNextPresetName(bool*, bool*, int32_t) override { return nullptr; }
    const char* GetPresetName(int32_t, int32_t) override { return nullptr; }
    const char* GetMatchingPresetName(int32_t*, int32_t) override { return nullptr; }
    const char* GetFirstPresetTitle(bool*, int32_t) override { return nullptr; }
    const char* GetNextPresetTitle(bool*, bool*, int32_t) override { return nullptr; }
    const char* GetPresetTitle(int32_t, int32_t) override { return nullptr; }
    const char* GetMatchingPresetTitle(int32_t*, int32_t) override { return nullptr; }
    int32_t FindPresetByOtherValues(const int32_t*, int32_t, int32_t) override { return 0; }
    int32_t FindPresetByValues(const int32_t*, int32_t, int32_t) override { return 0; }
    bool HasPresetList(int32_t) override { return false; }
    bool HasPreset(int32_t, int32_t) override { return false; }
    int32_t ApplyPreset(int32_t, int32_t) override { return 0; }
    bool TakeModified(bool, bool) override { return false; }
    bool TakeWasReset(bool) override { return false; }
    int32_t GetInfo(EffectInfo*) override { return 0; }
    int32_t GetSettingsVersion() override { return 0; }
    void SetSettingsVersion(int32_t) override {}
    int32_t ReadSettingsChunk(void*, void*, const void*, const EffectFormat*) override { return 0; }
    int32_t WriteSettingsChunk(void*, uint32_t, int32_t) override { return 0; }
    int32_t OnSettingsRead() override { return 0; }
    int32_t LoadSettings(const char*, int32_t) override { return 0; }
    int32_t SaveSettings(const char*, int32_t) override { return 0; }
    int32_t GetBlockSize() override { return 0; }
    int32_t QueryCapability(int32_t) override { return 0; }
    int32_t GetBandCount() override { return 0; }
    int32_t SetupBlockSize(int32_t, int32_t, int32_t, bool) override { return 0; }
    int32_t GetChainChannelCount() override { return 0; }
    void SetChainChannelCount(int32_t) override {}
    int32_t AddEffect(IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t AddEffectByType(int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t InsertEffect(IAudioEffect*, IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffect(IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsByType(const int32_t*, int32_t, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveAllEffects(bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsNotInList(const int32_t*, int32_t) override { return 0; }
    int32_t RemoveUnusedEffects(uint32_t) override { return 0; }
    int32_t GetEffectOrder(int32_t*, int32_t) override { return 0; }
    int32_t Reserved2() override { return 0; }
    int32_t GetPendingReleaseCount() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4() override { return 0; }
    void BeginEffectWalk() override {}
    void EndEffectWalk() override {}
    int32_t GetEffectCount() override { return 0; }
    IAudioEffect* GetEffectAt(int32_t) override { return nullptr; }
    IAudioEffect* FindNextEffect(int32_t, uint32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectWith(IAudioEffect*, IAudioEffect*, bool, bool) override { return nullptr; }
    IAudioEffect* ReplaceEffect(IAudioEffect*, int32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectAt(int32_t, IAudioEffect*) override { return nullptr; }
    int32_t SwapEffects(IAudioEffect*, IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t ApplyEffectOrder() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t SetEffectOrder(const int32_t*, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t PrepareEffect(int32_t, void*, void*) override { return 0; }
    bool HasTwin() override { return false; }
    IAudioEffect* CloneTwin(uint32_t) override { return nullptr; }
    IAudioEffect* CreateTwinInChain(IAudioEffect*) override { return nullptr; }
    IAudioEffect* CreateTwin(void*) override { return nullptr; }
    int32_t DeleteTwin() override { return 0; }
    IAudioEffect* RevertToTwin() override { return nullptr; }
    IAudioEffect* GetTwinReference() override { return nullptr; }
    int32_t SetFormatFromSource(const EffectFormat*, int32_t, bool) override { return 0; }
    int32_t UpdateReportedLatency() override { return 0; }
    int32_t SetExtendedValue(int32_t, float) override { return 0; }
    IAudioEffect* FindContextEffect(int32_t) override { return nullptr; }
    IAudioEffect* FindContextChain(int32_t) override { return nullptr; }
    void SetAutomationTime(int64_t) override {}
    void InvalidateAutomation() override {}
    float GetAutomationValue(int32_t, int64_t) override { return 0.0f; }
    int32_t GetAutomationMode(int32_t) override { return 0; }
    void SetAutomationPosition(int64_t) override {}
    int32_t ReadAutomation(void*, int32_t) override { return 0; }
    int32_t Reserved5() override { return 0; }
    void Reserved6() override {}
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    int32_t Reserved9() override { return 0; }
    int32_t Reserved10() override { return 0; }
    int32_t Reserved11() override { return 0; }
    void Reserved12() override {}
    int32_t Reserved13() override { return 0; }
    int32_t Reserved14() override { return 0; }
    int32_t Reserved15() override { return 0; }
    int32_t CopyDataBuffersFrom(IAudioEffect*, int32_t) override { return 0; }
    int32_t ExportDataBuffers(IAudioEffect*) override { return 0; }
    int32_t CopySettingsFrom(IAudioEffect*, uint32_t) override { return 0; }
    EffectChannelBuffers* GetInputBuffers(bool) override { return nullptr; }
    EffectChannelBuffers* GetWorkBuffers(int32_t, int32_t) override { return nullptr; }
    int32_t SetupChannels(bool, int32_t, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    bool HasUnevenBuffers() override { return false; }
    int32_t AllocateResources() override { return 0; }
    int32_t FreeResources() override { return 0; }
    int32_t StartCalc() override { return 0; }
    int32_t StopCalc() override { return 0; }
    int32_t ConnectInput(void*) override { return 0; }
    int32_t SetRenderContext(const EffectRenderSource*, int64_t, EffectFillFn) override { return AE_ERR_KIND; }
    int32_t ConnectSource(IAudioEffect*) override { return AE_ERR_KIND; }
    int32_t NotifySwitchOn(int32_t) override { return 0; }
    int32_t GetBufferFill(int32_t) override { return 0; }
    int32_t ProcessBuffered(void*, int32_t, const EffectRenderSource*, EffectChannelBuffers*) override { return AE_ERR_KIND; }
    int32_t RenderOffline(void*, int32_t, const EffectRenderSource*, int64_t, int32_t, int32_t, EffectFillFn) override
    {
        return AE_ERR_KIND;
    }
    int32_t CopyMarkersTo(CMRList<TAEMarker>*) override { return 0; }
    int32_t GetTailLength() override { return 0; }
    int32_t QueryLatency() override { return 0; }
    void ResetLatency(bool) override {}
    int32_t Reserved16() override { return 0; }
    int32_t AttachToObject(void*, IAudioEffect*) override { return 0; }
    int32_t Reserved17() override { return 0; }
    int32_t Reserved18() override { return 0; }
    int32_t BeginSettingsChange() override { return 0; }
    int32_t EndSettingsChange() override { return 0; }
    int32_t ChangeSettings(int32_t, int32_t) override { return 0; }
    int32_t RequestSettingsChange(uint32_t, int32_t) override { return 0; }
    int32_t OnApplyPendingChanges(uint32_t, uint32_t) override { return 0; }
    const int32_t* GetStateBlob(int32_t*) override { return nullptr; }
    void FreeStateBlob() override {}
    int32_t SetStateBlob(const int32_t*, int32_t) override { return AE_ERR_FAILED; }
    int32_t RefreshEditor() override { return 0; }
    int32_t ReopenEditor(IAudioEffect*) override { return 0; }
    IEffectEditorWindow* AttachEditorWindow(IEffectEditorWindow*, IEffectEditorWindow**, int32_t, bool) override { return nullptr; }
    bool IsEditorVisible(IAudioEffect*) override { return false; }
    void SendEditorUpdate(int32_t) override {}
    void SendEditorRefresh() override {}
    int32_t TakeEditorFrom(IAudioEffect*) override { return 0; }
    int32_t StoreEditorPosition(int32_t, int32_t) override { return 0; }
    IEffectEditorWindow* GetEditorWindow() override { return nullptr; }
    IEffectEditorWindow** GetEditorWindowSlot() override { return nullptr; }
    void ClearEditor() override {}
    void SetEditorPosition(int32_t, int32_t) override {}
    void GetEditorPosition(int32_t*, int32_t*) override {}
    int32_t Reserved19() override { return 0; }
    int32_t Reserved20() override { return 0; }
    int32_t Reserved21() override { return 0; }
    int32_t Reserved22() override { return 0; }
    int32_t Reserved23() override { return 0; }
    int32_t Reserved24() override { return 0; }
    int32_t Reserved25() override { return 0; }
    void Reserved26() override {}

protected:
    void AddParameter(int32_t id, const char* name, float minimum, float maximum, float defaultValue)
    {
        parameters_.emplace_back(id, name, minimum, maximum, defaultValue);
    }
    EffectFormat format_;

private:
    struct Parameter
    {
        Parameter(int32_t i, const char* n, float lo, float hi, float d)
            : id(i), name(n), minimum(lo), maximum(hi), defaultValue(d), value(d)
        {
        }
        Parameter(Parameter&& other) noexcept
            : id(other.id), name(std::move(other.name)), minimum(other.minimum), maximum(other.maximum),
              defaultValue(other.defaultValue), value(other.value.load())
        {
        }
        int32_t id;
        std::string name;
        float minimum, maximum, defaultValue;
        std::atomic<float> value;
    };
    bool InRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(parameters_.size()); }
    Parameter* Find(int32_t id)
    {
        for (Parameter& p : parameters_)
            if (p.id == id)
                return &p;
        return nullptr;
    }

    int32_t type_;
    std::string name_;
    std::atomic<int32_t> refs_{1};
    std::atomic<uint32_t> state_{EFFECT_OPENED | EFFECT_DEFAULT};
    std::atomic<uint32_t> mode_{0};
    std::atomic<uint32_t> flags_{AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE | AE_FLAG_NEEDS_FLOAT};
    std::atomic<int32_t> depth_{0};
    int32_t inputFormat_ = 0;
    int32_t hostFormat_ = 0;
    int32_t effectFormat_ = 0;
    std::vector<Parameter> parameters_;
    std::recursive_mutex lock_;
};

inline bool TestModuleHandshake(int32_t* hostMajor, int32_t* hostMinor, int32_t* errorCode)
{
    if (hostMajor == nullptr || hostMinor == nullptr || errorCode == nullptr || *hostMajor != kDspDllHostMajor)
    {
        if (hostMajor != nullptr)
            *hostMajor = kDspDllHostMajor;
        if (errorCode != nullptr)
            *errorCode = DSPDLL_ERR_WRONG_MAJOR;
        return false;
    }
    return true;
}

#define TEST_MODULE_LIVE_COUNT                                                                     \
    TEST_MODULE_EXPORT int32_t DspDllLiveEffects()                                                 \
    {                                                                                              \
        return testModuleLiveEffects.load();                                                       \
    }
