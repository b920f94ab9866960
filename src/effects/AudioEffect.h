// CAudioEffect: the base implementation every effect class derives from. It keeps the
// reference count, the state, mode and flag words, the format, the parameters, the stream
// counters and latency values, and the processing of the four kinds around the one hook a
// concrete effect fills, ProcessInPlace.
//
// Threads: the mode word, state word, effect flags and parameter values are atomics, so the
// user interface may change them while an audio thread processes. Play operations, Release
// and copies run under the effect lock.
#pragma once

#include "effects/ChannelBuffers.h"
#include "effects/EffectEditor.h"
#include "effects/IAudioEffect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "effects/MRList.h"

// A named set of parameter values. A name given with leading "__", "--" or "++" markers has
// them removed and the matching flag set; "++" marks a list's flagged preset.
struct AudioEffectPreset
{
    char name[65] = {};
    std::vector<float> values;
    std::vector<int32_t> ids;
    bool underscoreFlag = false;
    bool dashFlag = false;
    bool plusFlag = false;
};

// One parameter of an effect.
struct EffectParameter
{
    int32_t id = 0;
    char name[32] = {};
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    uint32_t flags = 0;
    std::atomic<float> value{0.0f};
};

class CAudioEffect : public IAudioEffect
{
public:
    static constexpr int32_t kUndetermined = -4;
    static constexpr int32_t kInterfaceVersion = 9900;

    CAudioEffect(uint32_t mode, uint32_t effectFlags, const EffectFormat* format = nullptr);
    ~CAudioEffect() override;

    int64_t GetPosition(int32_t kind) override;
    IAudioHost* GetHost() override { return host_; }
    void SetHost(IAudioHost* host) override { host_ = host; }
    int32_t GetMaxChannels() override { return 32; }
    int32_t Release(bool forced = false) override;
    void Reset() override;
    int32_t GetProcessDepth() override { return processDepth_.load(); }
    bool SetActive(bool on, bool own = false, bool remember = false) override;
    bool RestoreActive() override;
    bool IsActive(bool recursive = false) override;
    bool SetBypass(bool on, bool own = false, bool remember = false) override;
    bool RestoreBypass() override;
    bool IsBypassed(bool recursive = false) override;
    const char* GetName() override;
    int32_t GetEffectType() override { return effectType_; }
    void SetEffectType(int32_t type) override { effectType_ = type; }
    int32_t GetEffectClass() override { return AE_CLASS_PLAIN; }
    const EffectFormat* GetFormat() override { return &format_; }
    int32_t GetChannelCount() override { return format_.channelCount; }
    int32_t SetFormat(const EffectFormat* format) override;
    IAudioEffect* GetInnerEffect() override { return nullptr; }

    int32_t GetParameterCount() override { return static_cast<int32_t>(parameters_.size()); }
    const char* GetParameterName(int32_t index) override;
    float GetParameterValueById(int32_t id) override;
    float GetParameterValue(int32_t index) override;
    int32_t GetParameterId(int32_t index) override;
    int32_t SetParameterValueById(int32_t id, float value, bool notify = true) override;
    int32_t SetParameterValue(int32_t index, float value, bool notify = true) override;
    int32_t ParameterChanged(int32_t) override { return 1; }

    int32_t SetFormatValue(int32_t key, int32_t value) override;
    int32_t GetFormatValue(int32_t key, int32_t* target) override;
    uint32_t SetState(uint32_t state) override;
    uint32_t GetState() override { return state_.load() & 0xFF; }
    uint32_t GetStateFlags() override { return state_.load() & ~0xFFu; }
    uint32_t SetStateFlag(uint32_t bits) override { return state_.fetch_or(bits & ~0xFFu) | (bits & ~0xFFu); }
    uint32_t ClearStateFlag(uint32_t bits) override { return state_.fetch_and(~(bits & ~0xFFu)) & ~(bits & ~0xFFu); }
    bool TestStateFlag(uint32_t bits, bool inverted = false) override;
    uint32_t SetMode(uint32_t mode, bool notify = false) override;
    uint32_t GetMode() override { return mode_.load(); }
    uint32_t SetModeBits(uint32_t bits, bool notify = false) override { return SetMode(GetMode() | bits, notify); }
    uint32_t ClearModeBits(uint32_t bits, bool notify = false) override { return SetMode(GetMode() & ~bits, notify); }
    uint32_t TestModeBits(uint32_t bits) override { return GetMode() & bits; }
    bool TakeModified(bool clear, bool recursive = false) override;
    bool TakeWasReset(bool clear) override;
    bool IsProcessingEnabled() override;
    bool CanProcessAlone() override { return true; }
    uint32_t SetEffectFlags(uint32_t bits) override;
    uint32_t ClearEffectFlags(uint32_t bits) override;
    uint32_t TestEffectFlags(uint32_t bits) override { return effectFlags_.load() & bits; }
    uint32_t GetEffectFlags() override { return effectFlags_.load(); }
    int32_t QueryCapability(int32_t) override { return 0; }

    int32_t AddEffect(IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t InsertEffect(IAudioEffect*, IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffect(IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsByType(const int32_t*, int32_t, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveAllEffects(bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsNotInList(const int32_t*, int32_t) override { return 0; }
    int32_t RemoveUnusedEffects(uint32_t) override { return 0; }
    int32_t GetEffectOrder(int32_t*, int32_t) override { return 0; }
    int32_t GetPendingReleaseCount() override { return 0; }
    void BeginEffectWalk() override {}
    void EndEffectWalk() override {}
    int32_t GetEffectCount() override { return 0; }
    IAudioEffect* GetEffectAt(int32_t) override { return nullptr; }
    IAudioEffect* FindEffect(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEffect(int32_t, uint32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectWith(IAudioEffect*, IAudioEffect*, bool, bool) override { return nullptr; }
    int32_t SwapEffects(IAudioEffect*, IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t ApplyEffectOrder() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t SetEffectOrder(const int32_t*, int32_t) override { return AE_ERR_NOT_A_CHAIN; }

    bool HasTwin() override;
    IAudioEffect* CreateTwinInChain(IAudioEffect* chain) override;
    int32_t DeleteTwin() override;
    IAudioEffect* RevertToTwin() override;
    IAudioEffect* GetTwinReference() override;
    int32_t CopySettingsFrom(IAudioEffect* source, uint32_t flags) override;
    IAudioEffect* Clone(uint32_t flags) override;
    IAudioEffect* GetReference(uint32_t flags) override { return (flags & 1) ? Clone(0) : this; }

    int32_t GlobalPlayStart(EffectFormat* format) override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart(int32_t flags) override;
    int32_t LocalPlayStop() override;
    int32_t AllocateResources() override;
    int32_t FreeResources() override;
    int32_t StartCalc() override;
    int32_t StopCalc() override;

    int32_t Process(void* buffer, int32_t length, int32_t blockLength, EffectChannelBuffers* set,
                    EffectChannelBuffers* spare) override;
    int32_t ProcessBuffered(void* buffer, int32_t length, EffectChannelBuffers* set) override;

    int32_t UpdateLatency(bool force) override;
    int32_t GetLatency(bool withoutExtra, bool withoutLookAhead) override;
    int32_t GetLatencySamples(bool update, bool raw) override;
    void ResetLatency(bool force) override;
    int32_t SetExtraLatency(int32_t bytes) override;

    bool Lock(int32_t) override
    {
        lock_.lock();
        return true;
    }
    void Unlock(int32_t) override { lock_.unlock(); }
    int32_t GetRefCount() override { return refCount_.load(); }
    int32_t BeginSettingsChange() override;
    int32_t EndSettingsChange() override;
    int32_t GetInterfaceVersion() override { return kInterfaceVersion; }
    int64_t Dispatch(int32_t code, void* pointer, void* target, int32_t size, float value) override;
    int32_t GetObjectSize() override { return static_cast<int32_t>(sizeof(CAudioEffect)); }

    int32_t OnAllocate() override { return 0; }
    int32_t OnFree() override { return 0; }
    int32_t OnStart() override { return 0; }
    int32_t OnStop() override { return 0; }
    int32_t OnInitialize() override { return AE_HOOK_BASE; }
    int32_t OnDeinitialize() override { return AE_HOOK_BASE; }
    int32_t OnParameterChange(int32_t, float) override { return AE_HOOK_BASE; }
    int32_t GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned) override;
    int32_t ProcessInPlace(void*, int32_t, EffectChannelBuffers*) override { return 0; }
    int32_t Calc(void* buffer, int32_t length, EffectChannelBuffers* set) override;

    // Parameters with reserved ids 16385..16652 belong to the host.
    static bool IsReservedParameterId(int32_t id) { return id >= 16385 && id <= 16652; }
    int32_t RemoveParameter(int32_t id);
    void ResetParameters();

    // Presets of list 0 (the effect's own; preset 0 resets, preset 1 is the default) and 1.
    // Non-audio threads.
    int32_t AddPreset(const char* name, const float* values, const int32_t* ids, int32_t count, int32_t list);
    int32_t AddPresetForAll(const char* name, const float* values, int32_t count, int32_t list);
    int32_t GetPresetCount(int32_t list);
    const char* GetPresetName(int32_t index, int32_t list);
    const AudioEffectPreset* GetPreset(int32_t index, int32_t list);
    int32_t DeletePresets(int32_t list);
    float SetPresetTolerance(float tolerance);
    int32_t FindMatchingPresetIndex(int32_t list);
    int32_t FindPresetByValues(const int32_t* ids, int32_t count, int32_t list);
    int32_t ApplyPreset(int32_t index, int32_t list);
    // The state blob: type, mode and every parameter as a normalised value. Owned by the
    // effect until the next call or FreeStateBlob.
    const int32_t* GetStateBlob(int32_t* count);
    void FreeStateBlob() { stateBlob_.clear(); }
    int32_t SetStateBlob(const int32_t* blob);

    // The editor window block (main thread).
    EffectEditorBlock& Editor() noexcept { return editor_; }

    // Not in the interface.
    bool CheckState(uint32_t required, bool inverted = false);
    int32_t SuspendProcessing(uint32_t& request);
    void ResumeProcessing(uint32_t& request);
    int32_t GetSampleFormat(int32_t kind);
    int32_t SetChannelBufferCount(int32_t count, int32_t capacity);
    // The channel buffer of a channel (tests; the calculation).
    CAEStreamBuffer* GetChannelStream(int32_t index);
    int32_t GetLatencyFrames() const noexcept { return latencyFrames_; }
    // A chain whose channel-count word is 2 or more takes only multichannel effects.
    int32_t GetChainChannelCountWord() const noexcept { return chainChannelCount_; }
    void SetChainChannelCountWord(int32_t count) noexcept { chainChannelCount_ = count; }
    int32_t GetLatencyBytes() const noexcept { return latencyBytes_; }

protected:
    // A fresh effect of this one's kind for Clone with flag 4; the base asks the factory.
    virtual IAudioEffect* CloneNew();
    // Parameters are set up by derived effects at construction (not while processing).
    EffectParameter& AddParameter(int32_t id, const char* name, float minimum, float maximum,
                                  float defaultValue);
    // The checked form: 0, -16 (default outside the range), -17 (reserved id, or 50/51 twice).
    int32_t AddCheckedParameter(int32_t id, const char* name, float minimum, float maximum, float defaultValue,
                                uint32_t flags);
    int32_t FindMatchingPresetExcept(const int32_t* ids, int32_t count, int32_t list, bool onlyListed);
    EffectParameter* FindParameter(int32_t id);
    void CopyCommonSettings(CAudioEffect& from);
    int32_t InitializeEffect();
    int32_t DeinitializeEffect();
    int32_t ProcessAsynch(uint8_t* buffer, int32_t bytes, int32_t blockLength, EffectChannelBuffers* set,
                          EffectChannelBuffers* spare);
    int32_t ReadChannelBuffersInto(uint8_t* buffer, int32_t length, EffectChannelBuffers* set);

    std::recursive_mutex lock_;
    std::atomic<int32_t> refCount_{1};
    std::atomic<uint32_t> state_{EFFECT_OPENED | EFFECT_DEFAULT};
    std::atomic<uint32_t> mode_;
    std::atomic<uint32_t> effectFlags_;
    int32_t sampleRate_ = 44100;
    int32_t effectType_ = 3;
    int32_t inputFormat_ = 0;
    int32_t effectFormat_ = 0;
    int32_t hostFormat_ = 0;
    int64_t inputPosition_ = 0;
    int64_t referencePosition_ = 0;
    int64_t outputPosition_ = 0;
    int64_t startPosition_ = -1;
    int32_t currentBlockLength_ = 0;
    EffectFormat format_;
    std::atomic<int32_t> processDepth_{0};
    std::atomic<int32_t> suspendCount_{0};
    int32_t latencyFrames_ = kUndetermined;
    int32_t latencyBytes_ = kUndetermined;
    int32_t tailFrames_ = kUndetermined;
    int32_t tailBytes_ = kUndetermined;
    int32_t extraLatency_ = kUndetermined;
    int32_t lookAhead_ = kUndetermined;
    int32_t reportedLatency_ = kUndetermined;
    int32_t queriedLatency_ = kUndetermined;
    bool latencyBlockAligned_ = false;
    std::vector<std::unique_ptr<EffectParameter>> parameters_;
    std::vector<CAEStreamBuffer> channelStreams_;
    IAudioHost* host_ = nullptr;
    // The effect this one was copied from while it is edited (copies and twins).
    IAudioEffect* twin_ = nullptr;
    IAudioEffect* twinChain_ = nullptr;
    char fullName_[64] = {};
    std::unique_ptr<CMRList<AudioEffectPreset>> presets_[2];
    float presetTolerance_ = 0.000001f;
    std::vector<int32_t> stateBlob_;
    EffectEditorBlock editor_;
    int32_t chainChannelCount_ = 0;
};

// Type names of the catalogue entries this build knows (others answer "").
const char* GetEffectTypeName(int32_t type);

// The effect factory: a new effect of a type with a format (may be null), or null.
IAudioEffect* CreateAudioEffect(int32_t type, const EffectFormat* format, int32_t creationFlags);
