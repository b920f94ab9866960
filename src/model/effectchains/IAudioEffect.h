// IAudioEffect: the interface of everything that stands in an effect slot (single effects,
// chains, wrappers of built-in blocks, effects created by effect modules).
//
// The operation table is shared with separately built effect modules: its 250 operations (and
// the destructor) keep their order exactly; CAudioEffect appends its own after them.
// See DspDllContract.h for the version handshake.
//
// Threads: Process, ProcessBuffered and RenderOffline run on audio (or render) threads without
// the effect lock; every other operation belongs to the non-audio threads unless it says so.
#pragma once

#include "model/effectchains/EffectTypes.h"

#include <cstdint>

class IAudioEffect;
class EffectChannelBuffers;
class IEffectEditorWindow;
struct TAEMarker;
struct EffectRenderSource;
struct EffectRenderContext;
template <class T>
class CMRList;

// What GetInfo fills, in this order.
struct EffectInfo
{
    const char* name = nullptr;
    int32_t effectType = 0;
    uint8_t canBuffered = 0; // effect flag 1
    uint8_t canInPlace = 0;  // effect flag 2
    uint8_t attached = 0;    // effect flag 4
    uint32_t mode = 0;
    uint32_t state = 0;
    int32_t sampleRate = 0;
    int32_t outputChannels = 0;
    int32_t zero = 0;
    uint8_t channelBuffers = 0;
};

// The fill function of a render context (effects/RenderContext.h): delivers the context's
// length bytes of input into its output.
using EffectFillFn = int32_t (*)(EffectRenderContext* context);

class IAudioEffect
{
public:
    virtual ~IAudioEffect() = default;

    // Identity, references, host.
    virtual int64_t GetPosition(int32_t kind) = 0;
    virtual bool IsLatencyBlockAligned() = 0;
    virtual IAudioHost* GetHost() = 0;
    virtual void SetHost(IAudioHost* host) = 0;
    virtual int32_t Reserved1() = 0;
    virtual int32_t GetMaxChannels() = 0;
    virtual int32_t Release(bool forced = false) = 0;
    virtual void Reset() = 0;
    virtual void ResetParameters() = 0;
    virtual void ClearDataBuffers() = 0;
    virtual void* GetRenderContext() = 0;
    virtual int32_t GetProcessDepth() = 0;
    virtual int32_t GetSuspendCount() = 0;
    virtual bool SetActive(bool on, bool own = false, bool remember = false) = 0;
    virtual bool RestoreActive() = 0;
    virtual bool IsActive(bool recursive = false) = 0;
    virtual bool SetBypass(bool on, bool own = false, bool remember = false) = 0;
    virtual bool RestoreBypass() = 0;
    virtual bool IsBypassed(bool recursive = false) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetFullName() = 0;
    virtual bool GetSettingsName(char* buffer, int32_t length, int32_t group) = 0;
    virtual int32_t GetEffectType() = 0;
    virtual void SetEffectType(int32_t type) = 0;
    virtual int32_t GetEffectClass() = 0;
    virtual const EffectFormat* GetFormat() = 0;
    virtual int32_t GetContextKind() = 0;
    virtual int32_t GetChannelCount() = 0;
    virtual bool SupportsProcessingKind(uint32_t kind, bool forced) = 0;
    virtual int32_t SetFormat(const EffectFormat* format) = 0;
    virtual void SetFormatOption(const EffectFormat* format) = 0;
    virtual void SetChannelCount(int32_t count) = 0;
    virtual IAudioEffect* GetInnerEffect() = 0;
    virtual int32_t FillFromPrevious(EffectRenderContext* request) = 0;

    // Parameters (chains route them by effect type and occurrence).
    virtual int32_t GetParameterCount() = 0;
    virtual const char* GetParameterNameById(int32_t id) = 0;
    virtual const char* GetParameterName(int32_t index) = 0;
    virtual int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* defaultValue) = 0;
    virtual int32_t GetParameterRange(int32_t index, float* minimum, float* maximum, float* defaultValue) = 0;
    virtual float GetParameterValueById(int32_t id) = 0;
    virtual float GetParameterValue(int32_t index) = 0;
    virtual int32_t GetParameterId(int32_t index) = 0;
    virtual int32_t RemoveParameter(int32_t id) = 0;
    virtual bool TestParameterFlagsById(int32_t id, uint32_t flags) = 0;
    virtual bool TestParameterFlags(int32_t index, uint32_t flags) = 0;
    virtual int32_t SetParameterValueById(int32_t id, float value, bool notify = true) = 0;
    virtual int32_t SetParameterValue(int32_t index, float value, bool notify = true) = 0;
    virtual int32_t CanStoreSettings() = 0;
    virtual int32_t ParameterChanged(int32_t id) = 0;

    // Data buffers.
    virtual int32_t GetDataBufferSize(int32_t id) = 0;
    virtual int32_t GetDataBufferElementCount(int32_t id) = 0;
    virtual int32_t GrowDataBuffer(int32_t id, int32_t bytes) = 0;
    virtual int32_t SetDataBufferString(const char* text, int32_t id, bool shadow) = 0;
    virtual int32_t GetDataBufferString(char* target, int32_t id, int32_t length) = 0;
    virtual void LockDataBuffers() = 0;
    virtual void UnlockDataBuffers() = 0;
    virtual void* GetDataBuffer(int32_t id, int32_t* size, int32_t minimumBytes, int32_t* idTarget, char* name,
                                int32_t nameLength) = 0;
    virtual int32_t ReleaseDataBuffer(int32_t id) = 0;
    virtual int32_t WriteDataBuffer(int32_t id, const void* data, int32_t bytes, bool exact) = 0;
    virtual int32_t WriteDataBufferEx(int32_t id, const void* data, int32_t bytes, int32_t offset, int32_t stride,
                                      bool exact, bool shadow) = 0;
    virtual bool TestDataBufferFlags(int32_t id, uint32_t bits) = 0;
    virtual void* LockDisplayData(bool exclusive) = 0;
    virtual bool ResetDisplayData() = 0;
    virtual void UnlockDisplayData(void* record) = 0;
    virtual int32_t* NewIdList() = 0;
    virtual float GetMeterLevel(int32_t side) = 0;
    virtual int32_t GetMeterRange(int32_t side, float* minimum, float* maximum, float* reference) = 0;
    virtual int32_t NotifyAllChanged() = 0;
    virtual int32_t NotifyFormatChanged() = 0;

    // Presets (list 0 the effect's own, list 1 the second list).
    virtual float SetPresetTolerance(float tolerance) = 0;
    virtual int32_t GetPresetCount(int32_t list) = 0;
    virtual int32_t FindMatchingPresetIndex(int32_t list) = 0;
    virtual const char* GetFirstPresetName(bool* dashFlag, int32_t list) = 0;
    virtual const char* GetNextPresetName(bool* underscoreFlag, bool* dashFlag, int32_t list) = 0;
    virtual const char* GetPresetName(int32_t index, int32_t list) = 0;
    virtual const char* GetMatchingPresetName(int32_t* index, int32_t list) = 0;
    virtual const char* GetFirstPresetTitle(bool* dashFlag, int32_t list) = 0;
    virtual const char* GetNextPresetTitle(bool* underscoreFlag, bool* dashFlag, int32_t list) = 0;
    virtual const char* GetPresetTitle(int32_t index, int32_t list) = 0;
    virtual const char* GetMatchingPresetTitle(int32_t* index, int32_t list) = 0;
    virtual int32_t FindPresetByOtherValues(const int32_t* ids, int32_t count, int32_t list) = 0;
    virtual int32_t FindPresetByValues(const int32_t* ids, int32_t count, int32_t list) = 0;
    virtual bool HasPresetList(int32_t list) = 0;
    virtual bool HasPreset(int32_t index, int32_t list) = 0;
    virtual int32_t ApplyPreset(int32_t index, int32_t list) = 0;

    // Format values, state word, mode word, effect flags.
    virtual int32_t SetFormatValue(int32_t key, int32_t value) = 0;
    virtual int32_t GetFormatValue(int32_t key, int32_t* target) = 0;
    virtual uint32_t SetState(uint32_t state) = 0;
    virtual uint32_t GetState() = 0;
    virtual uint32_t GetStateFlags() = 0;
    virtual bool CheckState(uint32_t required, bool inverted = false) = 0;
    virtual uint32_t SetStateFlag(uint32_t bits) = 0;
    virtual uint32_t ClearStateFlag(uint32_t bits) = 0;
    virtual bool TestStateFlag(uint32_t bits, bool inverted = false) = 0;
    virtual uint32_t SetMode(uint32_t mode, bool notify = false) = 0;
    virtual uint32_t GetMode() = 0;
    virtual uint32_t SetModeBits(uint32_t bits, bool notify = false) = 0;
    virtual uint32_t ClearModeBits(uint32_t bits, bool notify = false) = 0;
    virtual uint32_t TestModeBits(uint32_t bits) = 0;
    virtual bool TakeModified(bool clear, bool recursive = false) = 0;
    virtual bool TakeWasReset(bool clear) = 0;
    virtual bool IsProcessingEnabled() = 0;
    virtual bool CanProcessAlone() = 0;
    virtual uint32_t SetEffectFlags(uint32_t bits) = 0;
    virtual uint32_t ClearEffectFlags(uint32_t bits) = 0;
    virtual uint32_t TestEffectFlags(uint32_t bits) = 0;
    virtual uint32_t GetEffectFlags() = 0;
    virtual int32_t GetInfo(EffectInfo* info) = 0;

    // Stored settings. `file` is the RIFF file of the settings (an EffectRiffFile,
    // effects/EffectRiff.h) and `chunk` its MMCKINFO; `header` the 36-byte settings header
    // read before (EffectSettingsHeader, effects/EffectSettings.h); `context` the format of
    // the place the effects are read for (may be null). Results 1 success, 0 failure.
    virtual int32_t GetSettingsVersion() = 0;
    virtual void SetSettingsVersion(int32_t version) = 0;
    virtual int32_t ReadSettingsChunk(void* file, void* chunk, const void* header, const EffectFormat* context) = 0;
    virtual int32_t WriteSettingsChunk(void* file, uint32_t flag, int32_t version) = 0;
    virtual int32_t OnSettingsRead() = 0;
    // The profile form: the section named after the effect (GetSettingsName with the group)
    // of the private-profile file `file`.
    virtual int32_t LoadSettings(const char* file, int32_t group) = 0;
    virtual int32_t SaveSettings(const char* file, int32_t group) = 0;

    virtual int32_t GetBlockSize() = 0;
    virtual int32_t QueryCapability(int32_t code) = 0;
    virtual int32_t GetBandCount() = 0;
    // Sizes the channel buffers for blocks of blockBytes (of sampleFormat when the host format is
    // not set); prepare: the set-up call before play. Answers the number of channel buffers.
    virtual int32_t SetupBlockSize(int32_t channels, int32_t blockBytes, int32_t sampleFormat, bool prepare) = 0;
    virtual int32_t GetChainChannelCount() = 0;
    virtual void SetChainChannelCount(int32_t count) = 0;

    // Chain operations (-21 or 0 on a single effect).
    virtual int32_t AddEffect(IAudioEffect* effect) = 0;
    virtual int32_t AddEffectByType(int32_t type) = 0;
    virtual int32_t InsertEffect(IAudioEffect* effect, IAudioEffect* anchor, bool after) = 0;
    virtual int32_t RemoveEffect(IAudioEffect* effect, bool release) = 0;
    virtual int32_t RemoveEffectsByType(const int32_t* types, int32_t count, bool release) = 0;
    virtual int32_t RemoveAllEffects(bool keepFormatMembers) = 0;
    virtual int32_t RemoveEffectsNotInList(const int32_t* types, int32_t count) = 0;
    virtual int32_t RemoveUnusedEffects(uint32_t flags) = 0;
    virtual int32_t GetEffectOrder(int32_t* types, int32_t capacity) = 0;
    virtual int32_t Reserved2() = 0;
    virtual int32_t GetPendingReleaseCount() = 0;
    virtual int32_t Reserved3() = 0;
    virtual int32_t Reserved4() = 0;
    virtual void BeginEffectWalk() = 0;
    virtual void EndEffectWalk() = 0;
    virtual int32_t GetEffectCount() = 0;
    virtual IAudioEffect* GetEffectAt(int32_t index) = 0;
    virtual IAudioEffect* FindEffect(int32_t type, uint32_t flags) = 0;
    virtual IAudioEffect* FindNextEffect(int32_t type, uint32_t flags) = 0;
    virtual IAudioEffect* ReplaceEffectWith(IAudioEffect* old, IAudioEffect* fresh, bool releaseOld,
                                            bool deferred) = 0;
    virtual IAudioEffect* ReplaceEffect(IAudioEffect* old, int32_t type) = 0;
    virtual IAudioEffect* ReplaceEffectAt(int32_t index, IAudioEffect* fresh) = 0;
    virtual int32_t SwapEffects(IAudioEffect* a, IAudioEffect* b) = 0;
    virtual int32_t ApplyEffectOrder() = 0;
    virtual int32_t SetEffectOrder(const int32_t* types, int32_t count) = 0;
    virtual int32_t PrepareEffect(int32_t what, void* first, void* second) = 0;

    // Copies and twins.
    virtual bool HasTwin() = 0;
    virtual IAudioEffect* CloneTwin(uint32_t flags) = 0;
    virtual IAudioEffect* CreateTwinInChain(IAudioEffect* chain) = 0;
    virtual IAudioEffect* CreateTwin(void* automationSource) = 0;
    virtual int32_t DeleteTwin() = 0;
    virtual IAudioEffect* RevertToTwin() = 0;
    virtual IAudioEffect* GetTwinReference() = 0;
    virtual int32_t SetFormatFromSource(const EffectFormat* format, int32_t ignored, bool quiet) = 0;

    // Latency (1).
    virtual int32_t UpdateLatency(bool force) = 0;
    virtual int32_t UpdateReportedLatency() = 0;
    virtual int32_t GetLatency(bool withoutExtra, bool withoutLookAhead) = 0;
    virtual int32_t SetExtendedValue(int32_t kind, float value) = 0;

    // Render contexts and automation.
    virtual IAudioEffect* FindContextEffect(int32_t kind) = 0;
    virtual IAudioEffect* FindContextChain(int32_t kind) = 0;
    virtual void SetAutomationTime(int64_t time) = 0;
    virtual void InvalidateAutomation() = 0;
    virtual float GetAutomationValue(int32_t curveId, int64_t time) = 0;
    virtual int32_t GetAutomationMode(int32_t curveId) = 0;
    virtual void SetAutomationPosition(int64_t time) = 0;
    virtual int32_t ReadAutomation(void* source, int32_t flags) = 0;
    virtual int32_t Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual int32_t Reserved7() = 0;
    virtual int32_t Reserved8() = 0;
    virtual int32_t Reserved9() = 0;
    virtual int32_t Reserved10() = 0;
    virtual int32_t Reserved11() = 0;
    virtual void Reserved12() = 0;
    virtual int32_t Reserved13() = 0;
    virtual int32_t Reserved14() = 0;
    virtual int32_t Reserved15() = 0;

    // Copies.
    virtual int32_t CopyDataBuffersFrom(IAudioEffect* source, int32_t id) = 0;
    virtual int32_t ExportDataBuffers(IAudioEffect* target) = 0;
    virtual int32_t CopySettingsFrom(IAudioEffect* source, uint32_t flags) = 0;
    virtual IAudioEffect* Clone(uint32_t flags) = 0;
    virtual IAudioEffect* GetReference(uint32_t flags) = 0;
    // Chain operations: the input buffer set (create: made, or reset when it exists) and the
    // work buffer set (with count and size above 0: channels 0..count-1 of size bytes).
    virtual EffectChannelBuffers* GetInputBuffers(bool create) = 0;
    virtual EffectChannelBuffers* GetWorkBuffers(int32_t count, int32_t size) = 0;

    // Play lifecycle.
    virtual int32_t GlobalPlayStart(EffectFormat* format) = 0;
    virtual int32_t GlobalPlayStop() = 0;
    virtual int32_t LocalPlayStart(int32_t flags) = 0;
    virtual int32_t LocalPlayStop() = 0;
    // Chain operation: connects the members' sample formats (0 takes the chain's).
    virtual int32_t SetupChannels(bool convert, int32_t inputFormat, int32_t processingFormat) = 0;
    virtual int32_t GetSampleFormat(int32_t kind) = 0;
    virtual bool HasUnevenBuffers() = 0;
    virtual int32_t AllocateResources() = 0;
    virtual int32_t FreeResources() = 0;
    virtual int32_t StartCalc() = 0;
    virtual int32_t StopCalc() = 0;
    virtual int32_t ConnectInput(void* input) = 0;
    // Makes a render context for the source (copied) from a start frame on: 0, -3 without a
    // source or with a negative start, -16 for a source kind outside 0..5.
    virtual int32_t SetRenderContext(const EffectRenderSource* source, int64_t startFrame, EffectFillFn fill) = 0;
    virtual int32_t ConnectSource(IAudioEffect* source) = 0;
    virtual int32_t NotifySwitchOn(int32_t on) = 0;
    virtual int32_t GetBufferFill(int32_t channel) = 0;

    // Processing (audio threads). Lengths are bytes of the host sample format.
    virtual int32_t Process(void* buffer, int32_t length, int32_t blockLength, EffectChannelBuffers* set,
                            EffectChannelBuffers* spare) = 0;
    // The calculation over the channel buffers, or, in the pull kind, over the input its fill
    // function delivers; source (may be null) is lent to the effect for the call.
    virtual int32_t ProcessBuffered(void* buffer, int32_t length, const EffectRenderSource* source,
                                    EffectChannelBuffers* set) = 0;
    // Renders a block in the pull kind: starts local play with a render context of the source
    // from startFrame on when not playing, then ProcessBuffered. The buffer is silent on failure.
    virtual int32_t RenderOffline(void* buffer, int32_t length, const EffectRenderSource* source, int64_t startFrame,
                                  int32_t inputFormat, int32_t hostFormat, EffectFillFn fill) = 0;
    virtual int32_t CopyMarkersTo(CMRList<TAEMarker>* list) = 0;

    // Latency (2).
    virtual int32_t GetLatencySamples(bool update, bool raw) = 0;
    virtual int32_t GetTailLength() = 0;
    virtual int32_t GetReportedLatency(bool raw) = 0;
    virtual int32_t QueryLatency() = 0;
    virtual void ResetLatency(bool force) = 0;

    // Locks, counts, settings changes.
    virtual bool Lock(int32_t reason) = 0;
    virtual void Unlock(int32_t reason) = 0;
    virtual int32_t GetRefCount() = 0;
    virtual int32_t WaitForCalcEnd() = 0;
    virtual int32_t Reserved16() = 0;
    virtual int32_t AttachToObject(void* owner, IAudioEffect* ownerChain) = 0;
    virtual int32_t Reserved17() = 0;
    virtual int32_t Reserved18() = 0;
    virtual int32_t BeginSettingsChange() = 0;
    virtual int32_t EndSettingsChange() = 0;
    virtual int32_t ChangeSettings(int32_t what, int32_t value) = 0;
    virtual int32_t RequestSettingsChange(uint32_t mask, int32_t value) = 0;
    virtual int32_t OnApplyPendingChanges(uint32_t maskA, uint32_t maskB) = 0;

    // The state blob: type, mode and every parameter; owned by the effect. SetStateBlob reads
    // at most count words and answers -2 for a blob that is short or does not add up.
    virtual const int32_t* GetStateBlob(int32_t* count) = 0;
    virtual void FreeStateBlob() = 0;
    virtual int32_t SetStateBlob(const int32_t* blob, int32_t count) = 0;

    // The editor window (main thread).
    virtual int32_t RefreshEditor() = 0;
    virtual int32_t ReopenEditor(IAudioEffect* chain) = 0;
    virtual IEffectEditorWindow* AttachEditorWindow(IEffectEditorWindow* window, IEffectEditorWindow** ownerSlot,
                                                    int32_t kind, bool restore) = 0;
    virtual bool IsEditorVisible(IAudioEffect* mirror) = 0;
    virtual void SendEditorUpdate(int32_t value) = 0;
    virtual void SendEditorRefresh() = 0;
    virtual int32_t TakeEditorFrom(IAudioEffect* other) = 0;
    virtual int32_t StoreEditorPosition(int32_t x, int32_t y) = 0;
    virtual IEffectEditorWindow* GetEditorWindow() = 0;
    virtual IEffectEditorWindow** GetEditorWindowSlot() = 0;
    virtual void ClearEditor() = 0;
    virtual void SetEditorPosition(int32_t x, int32_t y) = 0;
    virtual void GetEditorPosition(int32_t* x, int32_t* y) = 0;
    virtual int32_t Reserved19() = 0;
    virtual int32_t Reserved20() = 0;
    virtual int32_t Reserved21() = 0;
    virtual int32_t Reserved22() = 0;
    virtual int32_t Reserved23() = 0;
    virtual int32_t Reserved24() = 0;
    virtual int32_t Reserved25() = 0;
    virtual void Reserved26() = 0;

    virtual int32_t GetInterfaceVersion() = 0;
    virtual char GetFirstChar(const char* text) = 0;
    virtual int64_t Dispatch(int32_t code, void* pointer, void* target, int32_t size, float value) = 0;
};
