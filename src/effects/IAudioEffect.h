// IAudioEffect: the interface of everything that stands in an effect slot (single effects,
// chains, wrappers of built-in blocks, effects created by effect modules).
//
// The operation table is shared with separately built effect modules: operations keep their
// order, and new ones are only ever inserted at their place in the table before a module
// build is published (see DspDllContract.h for the version handshake).
//
// Threads: Process, ProcessBuffered, Calc and ProcessInPlace run on audio threads without the
// effect lock; every other operation belongs to the non-audio threads unless it says so.
#pragma once

#include "effects/EffectTypes.h"

#include <cstdint>

class IAudioEffect;
class EffectChannelBuffers;

class IAudioEffect
{
public:
    virtual ~IAudioEffect() = default;

    // Identity, references, host.
    virtual int64_t GetPosition(int32_t kind) = 0;
    virtual IAudioHost* GetHost() = 0;
    virtual void SetHost(IAudioHost* host) = 0;
    virtual int32_t GetMaxChannels() = 0;
    virtual int32_t Release(bool forced = false) = 0;
    virtual void Reset() = 0;
    virtual int32_t GetProcessDepth() = 0;
    virtual bool SetActive(bool on, bool own = false, bool remember = false) = 0;
    virtual bool RestoreActive() = 0;
    virtual bool IsActive(bool recursive = false) = 0;
    virtual bool SetBypass(bool on, bool own = false, bool remember = false) = 0;
    virtual bool RestoreBypass() = 0;
    virtual bool IsBypassed(bool recursive = false) = 0;
    virtual const char* GetName() = 0;
    virtual int32_t GetEffectType() = 0;
    virtual void SetEffectType(int32_t type) = 0;
    virtual int32_t GetEffectClass() = 0;
    virtual const EffectFormat* GetFormat() = 0;
    virtual int32_t GetChannelCount() = 0;
    virtual int32_t SetFormat(const EffectFormat* format) = 0;
    virtual IAudioEffect* GetInnerEffect() = 0;

    // Parameters (Parts of the chain route them by effect type and occurrence).
    virtual int32_t GetParameterCount() = 0;
    virtual const char* GetParameterName(int32_t index) = 0;
    virtual float GetParameterValueById(int32_t id) = 0;
    virtual float GetParameterValue(int32_t index) = 0;
    virtual int32_t GetParameterId(int32_t index) = 0;
    virtual int32_t SetParameterValueById(int32_t id, float value, bool notify = true) = 0;
    virtual int32_t SetParameterValue(int32_t index, float value, bool notify = true) = 0;
    virtual int32_t ParameterChanged(int32_t id) = 0;

    // Format values, state word, mode word, effect flags.
    virtual int32_t SetFormatValue(int32_t key, int32_t value) = 0;
    virtual int32_t GetFormatValue(int32_t key, int32_t* target) = 0;
    virtual uint32_t SetState(uint32_t state) = 0;
    virtual uint32_t GetState() = 0;
    virtual uint32_t GetStateFlags() = 0;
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
    virtual int32_t QueryCapability(int32_t code) = 0;

    // Chain operations (-21 or 0 on a single effect).
    virtual int32_t AddEffect(IAudioEffect* effect) = 0;
    virtual int32_t InsertEffect(IAudioEffect* effect, IAudioEffect* anchor, bool after) = 0;
    virtual int32_t RemoveEffect(IAudioEffect* effect, bool release) = 0;
    virtual int32_t RemoveEffectsByType(const int32_t* types, int32_t count, bool release) = 0;
    virtual int32_t RemoveAllEffects(bool keepFormatMembers) = 0;
    virtual int32_t RemoveEffectsNotInList(const int32_t* types, int32_t count) = 0;
    virtual int32_t RemoveUnusedEffects(uint32_t flags) = 0;
    virtual int32_t GetEffectOrder(int32_t* types, int32_t capacity) = 0;
    virtual int32_t GetPendingReleaseCount() = 0;
    virtual void BeginEffectWalk() = 0;
    virtual void EndEffectWalk() = 0;
    virtual int32_t GetEffectCount() = 0;
    virtual IAudioEffect* GetEffectAt(int32_t index) = 0;
    virtual IAudioEffect* FindEffect(int32_t type, uint32_t flags) = 0;
    virtual IAudioEffect* FindNextEffect(int32_t type, uint32_t flags) = 0;
    virtual IAudioEffect* ReplaceEffectWith(IAudioEffect* old, IAudioEffect* fresh, bool releaseOld,
                                            bool deferred) = 0;
    virtual int32_t SwapEffects(IAudioEffect* a, IAudioEffect* b) = 0;
    virtual int32_t ApplyEffectOrder() = 0;
    virtual int32_t SetEffectOrder(const int32_t* types, int32_t count) = 0;

    // Copies and twins.
    virtual bool HasTwin() = 0;
    virtual IAudioEffect* CreateTwinInChain(IAudioEffect* chain) = 0;
    virtual int32_t DeleteTwin() = 0;
    virtual IAudioEffect* RevertToTwin() = 0;
    virtual IAudioEffect* GetTwinReference() = 0;
    virtual int32_t CopySettingsFrom(IAudioEffect* source, uint32_t flags) = 0;
    virtual IAudioEffect* Clone(uint32_t flags) = 0;
    virtual IAudioEffect* GetReference(uint32_t flags) = 0;

    // Play lifecycle.
    virtual int32_t GlobalPlayStart(EffectFormat* format) = 0;
    virtual int32_t GlobalPlayStop() = 0;
    virtual int32_t LocalPlayStart(int32_t flags) = 0;
    virtual int32_t LocalPlayStop() = 0;
    virtual int32_t AllocateResources() = 0;
    virtual int32_t FreeResources() = 0;
    virtual int32_t StartCalc() = 0;
    virtual int32_t StopCalc() = 0;

    // Processing (audio threads). Lengths are bytes of the host sample format.
    virtual int32_t Process(void* buffer, int32_t length, int32_t blockLength,
                            EffectChannelBuffers* set, EffectChannelBuffers* spare) = 0;
    virtual int32_t ProcessBuffered(void* buffer, int32_t length, EffectChannelBuffers* set) = 0;

    // Latency.
    virtual int32_t UpdateLatency(bool force) = 0;
    virtual int32_t GetLatency(bool withoutExtra, bool withoutLookAhead) = 0;
    virtual int32_t GetLatencySamples(bool update, bool raw) = 0;
    virtual void ResetLatency(bool force) = 0;
    virtual int32_t SetExtraLatency(int32_t bytes) = 0;

    // Locks, counts, requests.
    virtual bool Lock(int32_t reason) = 0;
    virtual void Unlock(int32_t reason) = 0;
    virtual int32_t GetRefCount() = 0;
    virtual int32_t BeginSettingsChange() = 0;
    virtual int32_t EndSettingsChange() = 0;
    virtual int32_t GetInterfaceVersion() = 0;
    virtual int64_t Dispatch(int32_t code, void* pointer, void* target, int32_t size, float value) = 0;
    virtual int32_t GetObjectSize() = 0;

    // Hooks of derived effects (the base answers fixed values).
    virtual int32_t OnAllocate() = 0;
    virtual int32_t OnFree() = 0;
    virtual int32_t OnStart() = 0;
    virtual int32_t OnStop() = 0;
    virtual int32_t OnInitialize() = 0;
    virtual int32_t OnDeinitialize() = 0;
    virtual int32_t OnParameterChange(int32_t index, float value) = 0;
    virtual int32_t GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned) = 0;
    virtual int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) = 0;
    virtual int32_t Calc(void* buffer, int32_t length, EffectChannelBuffers* set) = 0;
};
