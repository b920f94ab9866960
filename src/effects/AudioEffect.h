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
#include "effects/RenderContext.h"
#include "effects/StreamBuffer.h"
#include "model/effectchains/IAudioEffect.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "effects/MRList.h"

struct EffectSettingsHeader;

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
    int32_t automationLink = -1;
};

// One data buffer of an effect: a named block of bytes for settings that are no single
// number (curves, noise prints, display data). Derived effects create them.
struct CAEDataBuffer
{
    int32_t id = 0;
    char name[64] = {};
    std::atomic<int32_t> useCount{0};
    uint32_t flags = 0;
    int32_t type = 0; // 8: a text buffer
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t elementSize = 1;
    std::vector<uint8_t> initial;
    uint8_t* shadow = nullptr;
    int32_t shadowSize = 0;

    CAEDataBuffer() = default;
    CAEDataBuffer(const CAEDataBuffer&) = delete;
    CAEDataBuffer& operator=(const CAEDataBuffer&) = delete;
    ~CAEDataBuffer();
};

constexpr int32_t kDisplayDataBufferId = 48;
constexpr int32_t kDisplayRecordBackPointer = 32; // offset of the buffer pointer in the display record

class CAudioEffect : public IAudioEffect
{
public:
    static constexpr int32_t kUndetermined = -4;
    static constexpr int32_t kInterfaceVersion = 9900;

    CAudioEffect(uint32_t mode, uint32_t effectFlags, const EffectFormat* format = nullptr);
    ~CAudioEffect() override;

    int64_t GetPosition(int32_t kind) override;
    bool IsLatencyBlockAligned() override { return latencyBlockAligned_; }
    IAudioHost* GetHost() override { return host_; }
    void SetHost(IAudioHost* host) override { host_ = host; }
    int32_t Reserved1() override { return 0; }
    int32_t GetMaxChannels() override { return 32; }
    int32_t Release(bool forced = false) override;
    void Reset() override;
    void ResetParameters() override;
    void ClearDataBuffers() override;
    void* GetRenderContext() override { return contextLive_ ? context_.get() : nullptr; }
    int32_t GetProcessDepth() override { return processDepth_.load(); }
    int32_t GetSuspendCount() override { return suspendCount_.load(); }
    bool SetActive(bool on, bool own = false, bool remember = false) override;
    bool RestoreActive() override;
    bool IsActive(bool recursive = false) override;
    bool SetBypass(bool on, bool own = false, bool remember = false) override;
    bool RestoreBypass() override;
    bool IsBypassed(bool recursive = false) override;
    const char* GetName() override;
    const char* GetFullName() override;
    bool GetSettingsName(char* buffer, int32_t length, int32_t group) override;
    int32_t GetEffectType() override { return effectType_; }
    void SetEffectType(int32_t type) override { effectType_ = type; }
    int32_t GetEffectClass() override { return AE_CLASS_PLAIN; }
    const EffectFormat* GetFormat() override { return &format_; }
    int32_t GetContextKind() override { return format_.contextKind; }
    int32_t GetChannelCount() override { return format_.channelCount; }
    bool SupportsProcessingKind(uint32_t kind, bool forced) override;
    int32_t SetFormat(const EffectFormat* format) override;
    void SetFormatOption(const EffectFormat* format) override;
    void SetChannelCount(int32_t count) override { format_.channelCount = count; }
    IAudioEffect* GetInnerEffect() override { return nullptr; }
    int32_t FillFromPrevious(EffectRenderContext*) override { return AE_ERR_NOT_A_CHAIN; }

    int32_t GetParameterCount() override { return static_cast<int32_t>(parameters_.size()); }
    const char* GetParameterNameById(int32_t id) override;
    const char* GetParameterName(int32_t index) override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* defaultValue) override;
    int32_t GetParameterRange(int32_t index, float* minimum, float* maximum, float* defaultValue) override;
    float GetParameterValueById(int32_t id) override;
    float GetParameterValue(int32_t index) override;
    int32_t GetParameterId(int32_t index) override;
    int32_t RemoveParameter(int32_t id) override;
    bool TestParameterFlagsById(int32_t id, uint32_t flags) override;
    bool TestParameterFlags(int32_t index, uint32_t flags) override;
    int32_t SetParameterValueById(int32_t id, float value, bool notify = true) override;
    int32_t SetParameterValue(int32_t index, float value, bool notify = true) override;
    int32_t CanStoreSettings() override { return 1; }
    int32_t ParameterChanged(int32_t) override { return 1; }

    int32_t GetDataBufferSize(int32_t id) override;
    int32_t GetDataBufferElementCount(int32_t id) override;
    int32_t GrowDataBuffer(int32_t id, int32_t bytes) override;
    int32_t SetDataBufferString(const char* text, int32_t id, bool shadow) override;
    int32_t GetDataBufferString(char* target, int32_t id, int32_t length) override;
    void LockDataBuffers() override { dataLock_.lock(); }
    void UnlockDataBuffers() override { dataLock_.unlock(); }
    void* GetDataBuffer(int32_t id, int32_t* size, int32_t minimumBytes, int32_t* idTarget, char* name,
                        int32_t nameLength) override;
    int32_t ReleaseDataBuffer(int32_t id) override;
    int32_t WriteDataBuffer(int32_t id, const void* data, int32_t bytes, bool exact) override
    {
        return WriteDataBufferEx(id, data, bytes, 0, 1, exact, false);
    }
    int32_t WriteDataBufferEx(int32_t id, const void* data, int32_t bytes, int32_t offset, int32_t stride, bool exact,
                              bool shadow) override;
    bool TestDataBufferFlags(int32_t id, uint32_t bits) override;
    void* LockDisplayData(bool exclusive) override;
    bool ResetDisplayData() override;
    void UnlockDisplayData(void* record) override;
    int32_t* NewIdList() override;
    float GetMeterLevel(int32_t side) override { return side == 0 || side == 1 ? meterLevels_[side] : -1.0f; }
    int32_t GetMeterRange(int32_t side, float* minimum, float* maximum, float* reference) override;
    int32_t NotifyAllChanged() override { return ParameterChanged(-3); }
    int32_t NotifyFormatChanged() override { return ParameterChanged(-2); }

    float SetPresetTolerance(float tolerance) override;
    int32_t GetPresetCount(int32_t list) override;
    int32_t FindMatchingPresetIndex(int32_t list) override;
    const char* GetFirstPresetName(bool* dashFlag, int32_t list) override;
    const char* GetNextPresetName(bool* underscoreFlag, bool* dashFlag, int32_t list) override;
    const char* GetPresetName(int32_t index, int32_t list) override;
    const char* GetMatchingPresetName(int32_t* index, int32_t list) override;
    const char* GetFirstPresetTitle(bool* dashFlag, int32_t list) override;
    const char* GetNextPresetTitle(bool* underscoreFlag, bool* dashFlag, int32_t list) override;
    const char* GetPresetTitle(int32_t index, int32_t list) override;
    const char* GetMatchingPresetTitle(int32_t* index, int32_t list) override;
    int32_t FindPresetByOtherValues(const int32_t* ids, int32_t count, int32_t list) override
    {
        return FindMatchingPresetExcept(ids, count, list, false);
    }
    int32_t FindPresetByValues(const int32_t* ids, int32_t count, int32_t list) override;
    bool HasPresetList(int32_t list) override;
    bool HasPreset(int32_t index, int32_t list) override { return GetPreset(index, list) != nullptr; }
    int32_t ApplyPreset(int32_t index, int32_t list) override;

    int32_t SetFormatValue(int32_t key, int32_t value) override;
    int32_t GetFormatValue(int32_t key, int32_t* target) override;
    uint32_t SetState(uint32_t state) override;
    uint32_t GetState() override { return state_.load() & 0xFF; }
    uint32_t GetStateFlags() override { return state_.load() & ~0xFFu; }
    bool CheckState(uint32_t required, bool inverted = false) override;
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
    int32_t GetInfo(EffectInfo* info) override;

    int32_t GetSettingsVersion() override { return settingsVersion_; }
    void SetSettingsVersion(int32_t version) override { settingsVersion_ = version; }
    int32_t ReadSettingsChunk(void* file, void* chunk, const void* header, const EffectFormat* context) override;
    int32_t WriteSettingsChunk(void* file, uint32_t flag, int32_t version) override;
    int32_t OnSettingsRead() override { return 0; }
    int32_t LoadSettings(const char* file, int32_t group) override;
    int32_t SaveSettings(const char* file, int32_t group) override;
    int32_t GetBlockSize() override;
    int32_t QueryCapability(int32_t) override { return 0; }
    int32_t GetBandCount() override;
    int32_t SetupBlockSize(int32_t channels, int32_t blockBytes, int32_t sampleFormat, bool prepare) override;
    // A chain whose channel-count word is 2 or more takes only multichannel effects.
    int32_t GetChainChannelCount() override { return chainChannelCount_; }
    void SetChainChannelCount(int32_t count) override { chainChannelCount_ = count; }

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
    IAudioEffect* FindEffect(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEffect(int32_t, uint32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectWith(IAudioEffect*, IAudioEffect*, bool, bool) override { return nullptr; }
    IAudioEffect* ReplaceEffect(IAudioEffect*, int32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectAt(int32_t, IAudioEffect*) override { return nullptr; }
    int32_t SwapEffects(IAudioEffect*, IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t ApplyEffectOrder() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t SetEffectOrder(const int32_t*, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t PrepareEffect(int32_t what, void* first, void* second) override
    {
        return OnPrepareEffect(what, first, second);
    }

    bool HasTwin() override;
    IAudioEffect* CloneTwin(uint32_t flags) override;
    IAudioEffect* CreateTwinInChain(IAudioEffect* chain) override;
    IAudioEffect* CreateTwin(void* automationSource) override;
    int32_t DeleteTwin() override;
    IAudioEffect* RevertToTwin() override;
    IAudioEffect* GetTwinReference() override;
    int32_t SetFormatFromSource(const EffectFormat* format, int32_t ignored, bool quiet) override;

    int32_t UpdateLatency(bool force) override;
    int32_t UpdateReportedLatency() override;
    int32_t GetLatency(bool withoutExtra, bool withoutLookAhead) override;
    int32_t SetExtendedValue(int32_t, float) override { return -1; }

    IAudioEffect* FindContextEffect(int32_t kind) override;
    IAudioEffect* FindContextChain(int32_t kind) override;
    void SetAutomationTime(int64_t time) override;
    void InvalidateAutomation() override {}
    float GetAutomationValue(int32_t, int64_t) override { return 0.0f; }
    int32_t GetAutomationMode(int32_t) override { return 0; }
    void SetAutomationPosition(int64_t) override {}
    int32_t ReadAutomation(void*, int32_t) override { return -1; }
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

    int32_t CopyDataBuffersFrom(IAudioEffect* source, int32_t id) override;
    int32_t ExportDataBuffers(IAudioEffect* target) override;
    int32_t CopySettingsFrom(IAudioEffect* source, uint32_t flags) override;
    IAudioEffect* Clone(uint32_t flags) override;
    IAudioEffect* GetReference(uint32_t flags) override { return (flags & 1) ? Clone(0) : this; }
    EffectChannelBuffers* GetInputBuffers(bool) override { return nullptr; }
    EffectChannelBuffers* GetWorkBuffers(int32_t, int32_t) override { return nullptr; }

    int32_t GlobalPlayStart(EffectFormat* format) override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart(int32_t flags) override;
    int32_t LocalPlayStop() override;
    int32_t SetupChannels(bool, int32_t, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t GetSampleFormat(int32_t kind) override;
    bool HasUnevenBuffers() override;
    int32_t AllocateResources() override;
    int32_t FreeResources() override;
    int32_t StartCalc() override;
    int32_t StopCalc() override;
    int32_t ConnectInput(void* input) override { return OnConnectInput(input); }
    int32_t SetRenderContext(const EffectRenderSource* source, int64_t startFrame, EffectFillFn fill) override;
    int32_t ConnectSource(IAudioEffect* source) override;
    int32_t NotifySwitchOn(int32_t on) override { return OnSwitchOn(on); }
    int32_t GetBufferFill(int32_t channel) override;

    int32_t Process(void* buffer, int32_t length, int32_t blockLength, EffectChannelBuffers* set,
                    EffectChannelBuffers* spare) override;
    int32_t ProcessBuffered(void* buffer, int32_t length, const EffectRenderSource* source,
                            EffectChannelBuffers* set) override;
    int32_t RenderOffline(void* buffer, int32_t length, const EffectRenderSource* source, int64_t startFrame,
                          int32_t inputFormat, int32_t hostFormat, EffectFillFn fill) override;
    int32_t CopyMarkersTo(CMRList<TAEMarker>* list) override;

    int32_t GetLatencySamples(bool update, bool raw) override;
    int32_t GetTailLength() override { return tailFrames_; }
    int32_t GetReportedLatency(bool raw) override { return raw ? reportedLatency_ : std::max(reportedLatency_, 0); }
    int32_t QueryLatency() override;
    void ResetLatency(bool force) override;

    bool Lock(int32_t) override
    {
        lock_.lock();
        return true;
    }
    void Unlock(int32_t) override { lock_.unlock(); }
    int32_t GetRefCount() override { return refCount_.load(); }
    int32_t WaitForCalcEnd() override;
    int32_t Reserved16() override { return 0; }
    int32_t AttachToObject(void* owner, IAudioEffect* ownerChain) override;
    int32_t Reserved17() override { return -1; }
    int32_t Reserved18() override { return -1; }
    int32_t BeginSettingsChange() override;
    int32_t EndSettingsChange() override;
    int32_t ChangeSettings(int32_t what, int32_t value) override;
    int32_t RequestSettingsChange(uint32_t mask, int32_t value) override;
    int32_t OnApplyPendingChanges(uint32_t, uint32_t) override { return AE_HOOK_BASE; }

    // The state blob: type, mode and every parameter as a normalised value. Owned by the
    // effect until the next call or FreeStateBlob.
    const int32_t* GetStateBlob(int32_t* count) override;
    void FreeStateBlob() override { stateBlob_.clear(); }
    int32_t SetStateBlob(const int32_t* blob, int32_t count) override;

    int32_t RefreshEditor() override { return editor_.Refresh(); }
    int32_t ReopenEditor(IAudioEffect* chain) override;
    IEffectEditorWindow* AttachEditorWindow(IEffectEditorWindow* window, IEffectEditorWindow** ownerSlot, int32_t kind,
                                            bool restore) override
    {
        return editor_.Attach(window, ownerSlot, kind, restore);
    }
    bool IsEditorVisible(IAudioEffect* mirror) override;
    void SendEditorUpdate(int32_t value) override { editor_.SendUpdate(value); }
    void SendEditorRefresh() override { editor_.SendRefresh(); }
    int32_t TakeEditorFrom(IAudioEffect* other) override;
    int32_t StoreEditorPosition(int32_t x, int32_t y) override { return editor_.StorePosition(x, y); }
    IEffectEditorWindow* GetEditorWindow() override { return editor_.GetWindow(); }
    IEffectEditorWindow** GetEditorWindowSlot() override { return editor_.GetWindowSlot(); }
    void ClearEditor() override { editor_.Clear(); }
    void SetEditorPosition(int32_t x, int32_t y) override { editor_.SetPosition(x, y); }
    void GetEditorPosition(int32_t* x, int32_t* y) override { editor_.GetPosition(x, y); }
    int32_t Reserved19() override { return 0; }
    int32_t Reserved20() override { return 0; }
    int32_t Reserved21() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t Reserved22() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t Reserved23() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t Reserved24() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t Reserved25() override { return 0; }
    void Reserved26() override {}
    int32_t GetInterfaceVersion() override { return kInterfaceVersion; }
    char GetFirstChar(const char* text) override { return text != nullptr ? text[0] : '\0'; }
    int64_t Dispatch(int32_t code, void* pointer, void* target, int32_t size, float value) override;

    // ---- the operations the base effect adds to the interface, in table order ----
    virtual int32_t GetObjectSize() { return static_cast<int32_t>(sizeof(CAudioEffect)); }
    virtual int32_t OnSwitchOn(int32_t) { return AE_HOOK_BASE; }
    virtual int32_t Reserved27() { return 0; }
    virtual int32_t SetParameterRangeById(int32_t id, float minimum, float maximum, float defaultValue);
    virtual int32_t SetParameterRange(int32_t index, float minimum, float maximum, float defaultValue);
    virtual float GetAutomationSourceValue(int32_t id, int32_t contextKind);
    virtual int32_t OnAllocate() { return 0; }
    virtual int32_t OnFree() { return 0; }
    virtual int32_t OnStart() { return 0; }
    virtual int32_t OnStop() { return 0; }
    virtual int32_t OnInitialize() { return AE_HOOK_BASE; }
    virtual int32_t OnDeinitialize() { return AE_HOOK_BASE; }
    virtual int32_t OnPrepareEffect(int32_t, void*, void*) { return AE_HOOK_BASE; }
    virtual int32_t OnDispatchRequest(int32_t, void*, void*) { return AE_HOOK_BASE; }
    virtual int32_t OnConnectInput(void*) { return AE_HOOK_BASE; }
    virtual int32_t Reserved28() { return AE_HOOK_BASE; }
    virtual void OnReset() {}
    virtual void OnBeforeFill() {}
    virtual void OnAfterFill() {}
    virtual void Reserved29() {}
    virtual int32_t GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned);
    virtual int32_t SetExtraLatency(int32_t bytes);
    virtual int32_t GetExtraLatency() { return extraLatency_; }
    virtual int32_t ProcessInPlace(void*, int32_t, EffectChannelBuffers*) { return 0; }
    // Fetches the input and runs ProcessInPlace in state EFFECT_CALC; the base leaves the rate
    // record as it is.
    virtual int32_t Calc(void* buffer, int32_t length, EffectRateRecord* rate, EffectChannelBuffers* set);
    virtual int32_t OnAttach(void*, IAudioEffect*) { return -1; }
    virtual const char* FormatPresetName(int32_t number, const char* name, bool* flag, int32_t buffer);
    virtual const AudioEffectPreset* GetFlaggedPreset(int32_t list, int32_t* index);
    virtual int32_t ApplyFlaggedPreset(int32_t list);
    virtual AudioEffectPreset* CreatePreset(const char* name, const float* values, const int32_t* ids, int32_t count);
    virtual int32_t DeletePresets(int32_t list);
    virtual const AudioEffectPreset* GetPreset(int32_t index, int32_t list);
    virtual const AudioEffectPreset* FindMatchingPreset(int32_t* index, int32_t list);
    virtual int32_t AddPreset(const char* name, const float* values, const int32_t* ids, int32_t count, int32_t list);
    virtual int32_t AddPresetForAll(const char* name, const float* values, int32_t count, int32_t list);
    virtual int32_t InsertPreset(int32_t position, const char* name, const float* values, const int32_t* ids,
                                 int32_t count, int32_t list);
    virtual int32_t InsertPresetForAll(int32_t position, const char* name, const float* values, int32_t count,
                                       int32_t list);
    virtual int32_t OnParameterChange(int32_t, float) { return AE_HOOK_BASE; }
    virtual int32_t OnChangeSettings(int32_t, int32_t, uint32_t) { return AE_HOOK_BASE; }
    virtual int32_t IsChangeRelevant(int32_t, int32_t) { return 0; }
    virtual const void* GetExtraChunk(int32_t* size)
    {
        if (size != nullptr)
            *size = 0;
        return nullptr;
    }
    virtual int32_t SetExtraChunk(const void* chunk, int32_t) { return chunk != nullptr ? 0 : AE_ERR_NULL; }
    // The stored extra chunks: number `index` (from 0) with its size, null when there is none
    // more; the base has the one of GetExtraChunk. The reader hands each one back with its
    // number; a non-zero answer fails the read.
    virtual const void* GetExtraChunkAt(int32_t index, int32_t* size);
    virtual int32_t ReadExtraChunk(const void* data, int32_t size, int32_t blockId);
    // The parts of the settings form (effects/EffectSettings.h); `file` is an EffectRiffFile*.
    virtual int32_t ReadParameterChunk(void* file, int32_t size);
    virtual int32_t ReadDataBufferChunk(void* file, void* list);
    virtual int32_t WriteSettingsContent(void* file, uint32_t flag);
    virtual int32_t WriteParameterChunk(void* file, int32_t index);
    virtual int32_t WriteDataBufferChunk(void* file, CAEDataBuffer* buffer, uint32_t flag);
    virtual int32_t WriteDataChunk(void* file, const void* data, int32_t size, int32_t blockId, int32_t kind);
    virtual int32_t LoadSettingsFromProfile(const char* file, const char* section);
    virtual int32_t LoadParameterRecord(const char* file, const char* section, int32_t index);
    virtual int32_t LoadBankRecord(const char* file, const char* section, CAEDataBuffer* buffer);
    virtual int32_t SaveSettingsToProfile(const char* file, const char* section);
    // The records of SaveSettingsToProfile, written into `file` (the copy the safe save replaces
    // the file with).
    int32_t SaveSettingsRecords(const char* file, const char* section);
    virtual int32_t SaveParameterRecord(const char* file, const char* section, int32_t index);
    virtual int32_t SaveBankRecord(const char* file, const char* section, CAEDataBuffer* buffer);
    virtual void* GetEditorParent() { return nullptr; }
    virtual void OnEditorClosed() {}
    virtual void Reserved30() {}

    // The editor window block (main thread).
    EffectEditorBlock& Editor() noexcept { return editor_; }

    // Not in the table.
    int32_t SuspendProcessing(uint32_t& request);
    void ResumeProcessing(uint32_t& request);
    // Pending settings changes: 11 when something was queued.
    int32_t QueueChange(uint32_t maskA, uint32_t maskB);
    int32_t ApplyPendingChanges();
    int32_t SetChannelBufferCount(int32_t count, int32_t capacity);
    // Sizes the stream buffers for the latency plus two blocks before processing starts, so
    // the audio threads do not grow them.
    void ReserveChannelStreams();
    // The stream buffer of a channel (tests; the calculation).
    EffectStreamBuffer* GetChannelStream(int32_t index);
    int32_t GetLatencyFrames() const noexcept { return latencyFrames_; }
    int32_t GetLatencyBytes() const noexcept { return latencyBytes_; }
    // Parameters with reserved ids 16385..16652 belong to the host.
    static bool IsReservedParameterId(int32_t id) { return id >= 16385 && id <= 16652; }

protected:
    // A fresh effect of this one's kind for Clone with flag 4; the base asks the factory.
    virtual IAudioEffect* CloneNew();
    // The parts of the stored settings that a chain does its own way: the header it writes,
    // its members written into its content list, and a member's list met while reading.
    virtual void FillSettingsHeader(EffectSettingsHeader& header, int32_t version);
    virtual int32_t WriteMemberSettings(void* file, uint32_t flag);
    virtual int32_t ReadMemberSettings(void* file, void* list, const EffectFormat* context);
    // Parameters are set up by derived effects at construction (not while processing).
    EffectParameter& AddParameter(int32_t id, const char* name, float minimum, float maximum,
                                  float defaultValue);
    // The checked form: 0, -16 (default outside the range), -17 (reserved id, or 50/51 twice).
    int32_t AddCheckedParameter(int32_t id, const char* name, float minimum, float maximum, float defaultValue,
                                uint32_t flags);
    // A data buffer of size bytes (initial contents optional); derived effects, at construction.
    CAEDataBuffer* AddDataBuffer(int32_t id, const char* name, int32_t type, int32_t size, int32_t elementSize,
                                 const void* initial, int32_t initialSize, uint32_t flags);
    int32_t FindMatchingPresetExcept(const int32_t* ids, int32_t count, int32_t list, bool onlyListed);
    EffectParameter* FindParameter(int32_t id);
    // The data buffer with an id (-10 first, -9 next, -8 current); raises its use count.
    CAEDataBuffer* FindDataBuffer(int32_t id);
    void CopyCommonSettings(CAudioEffect& from);
    int32_t InitializeEffect();
    int32_t DeinitializeEffect();
    int32_t ProcessAsynch(uint8_t* buffer, int32_t bytes, int32_t blockLength, EffectChannelBuffers* set,
                          EffectChannelBuffers* spare);
    bool CalculatesNow();
    int32_t PassThroughChannelBuffers(uint8_t* buffer, int32_t length, int32_t channels, EffectChannelBuffers* set);
    int32_t CalculateBlock(void* buffer, int32_t block, int32_t length, int32_t channels, EffectChannelBuffers* set);
    // Bytes of the host format that hold as many frames as effectBytes of the effect format.
    int32_t HostBytes(int32_t effectBytes) const;
    int32_t ReadChannelBuffersInto(uint8_t* buffer, int32_t length, EffectChannelBuffers* set);
    // The input of a block: from the fill function (pull kind) or the channel buffers; on
    // failure the buffer and the set are silent for length bytes.
    int32_t PullInput(void* buffer, int32_t length, EffectChannelBuffers* set);
    // length bytes of the effect format through the render context's fill function.
    int32_t PullFromFillFunction(void* buffer, int32_t length);
    // Calls the fill function for inputBytes of the input format, without conversion.
    int32_t FillRaw(void* buffer, int32_t inputBytes);
    // The processing kind word of the format.
    uint32_t GetProcessingKind() const noexcept { return format_.flags & AE_KIND_MASK; }
    // Forgets the render context, its fill function and a connected source.
    void DropRenderContext();
    // The effect a kind-5 render context reads from (a linked member: its chain), or null.
    IAudioEffect* GetContextSource();
    // The live render context, or null.
    EffectRenderContext* LiveContext() noexcept { return contextLive_ ? context_.get() : nullptr; }
    // Makes the render context record (with its marker list) when there is none yet.
    void MakeRenderContext();

    std::recursive_mutex lock_;
    std::atomic<int32_t> refCount_{1};
    std::atomic<uint32_t> state_{EFFECT_OPENED | EFFECT_DEFAULT};
    std::atomic<uint32_t> mode_;
    std::atomic<uint32_t> effectFlags_;
    int32_t sampleRate_ = 44100;
    int32_t settingsVersion_ = 0;
    int32_t effectType_ = 3;
    int32_t inputFormat_ = 0;
    int32_t effectFormat_ = 0;
    int32_t hostFormat_ = 0;
    int64_t inputPosition_ = 0;
    int64_t referencePosition_ = 0;
    int64_t outputPosition_ = 0;
    int64_t startPosition_ = -1;
    int32_t currentBlockLength_ = 0;
    EffectFillFn fill_ = nullptr;
    // The render context is made once and kept for the effect's life, so dropping and making
    // it again on a render thread (a restart at a new position) does not allocate.
    std::unique_ptr<EffectRenderContext> context_;
    std::unique_ptr<CMRList<TAEMarker>> contextMarkers_;
    bool contextLive_ = false;
    // The render source lent by the caller of the current processing call, or null.
    const EffectRenderSource* renderSource_ = nullptr;
    IAudioEffect* source_ = nullptr; // a source connected with ConnectSource (one reference)
    EffectFormat format_;
    std::atomic<int32_t> processDepth_{0};
    std::atomic<int32_t> suspendCount_{0};
    std::atomic<int32_t> displayHolders_{0};
    std::mutex changeLock_;
    uint32_t pendingMaskA_ = 0;
    uint32_t pendingMaskB_ = 0;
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
    std::vector<std::unique_ptr<EffectStreamBuffer>> channelStreams_;
    std::recursive_mutex dataLock_;
    std::unique_ptr<CMRList<CAEDataBuffer>> dataBuffers_;
    std::unique_ptr<int32_t[]> idList_;
    float meterLevels_[2] = {0.0f, 0.0f};
    IAudioHost* host_ = nullptr;
    // The effect this one was copied from while it is edited (copies and twins).
    IAudioEffect* twin_ = nullptr;
    IAudioEffect* twinChain_ = nullptr;
    char fullName_[64] = {};
    std::unique_ptr<CMRList<AudioEffectPreset>> presets_[2];
    int32_t presetTitleCounters_[2] = {0, 0};
    char presetTitles_[2][64] = {};
    float presetTolerance_ = 0.000001f;
    std::vector<int32_t> stateBlob_;
    EffectEditorBlock editor_;
    int32_t chainChannelCount_ = 0;
};

// Converts samples in place, from the end backwards so that growing samples never overwrite
// unread ones. The buffer has room for destBytes; 0, -1 or -8 (unsupported pair).
int32_t ConvertSampleFormatInPlace(void* buffer, int32_t destBytes, int32_t from, int32_t to);

// Names of the states and named state flags; "??? (this is not a known state)" otherwise.
const char* GetEffectStateName(uint32_t stateOrFlag);

// Type names of the catalogue entries this build knows (others answer "").
const char* GetEffectTypeName(int32_t type);

// The effect factory: a new effect of a type with a format (may be null), or null.
IAudioEffect* CreateAudioEffect(int32_t type, const EffectFormat* format, int32_t creationFlags);
// A new chain with a new effect for each non-zero id in list order (ids that cannot be made
// are left out; proxy effects are not added), with the given host (null: the format's, else
// the program's). Null without ids or when the chain cannot be made.
IAudioEffect* CreateEffectChainFromTypes(const int32_t* types, int32_t count, const EffectFormat* format,
                                         IAudioHost* host);
