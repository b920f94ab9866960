// Host-access interfaces that the audio host gives out by id: sample and chunk-file access
// (ids 1 and 27), audio object access (ids 10 and 37), work progress (id 3) and multi-select
// access (ids 11 and 30). Their operation order is a fixed contract with the effect modules:
// a later generation only appends, and the last operation of a first generation answers 0.
//
// The access objects belong to the host, are made when the host is built and live until
// program exit; callers never free them.
#pragma once

#include "effects/AudioHost.h"
#include "platform/files/Mmio.h"

#include <cstdint>

struct VPointer;

// ---- id 1 ------------------------------------------------------------------------------
class ISampleAccess
{
public:
    // A sample pointer on the track's sample data in the track's own format; null for an
    // empty handle. file and line label the pointer for diagnostics.
    virtual VPointer* CreateTrackSamplePointer(const TrackHandle* track, int64_t position, uint32_t access,
                                               const char* file, int32_t line, int32_t quiet) = 0;
    // The value at the pointer (8- and 16-bit sign-extended, 32-bit raw), then one step on.
    virtual int32_t ReadSampleInt(VPointer* pointer) = 0;
    // The value at the pointer in 16-bit scale, then one step on.
    virtual float ReadSampleFloat(VPointer* pointer) = 0;
    virtual void SkipSample(VPointer* pointer) = 0;
    virtual void FreeTrackSamplePointer(VPointer* pointer, const char* file, int32_t line) = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~ISampleAccess() = default;
};

class CSampleAccess final : public ISampleAccess
{
public:
    VPointer* CreateTrackSamplePointer(const TrackHandle* track, int64_t position, uint32_t access, const char* file,
                                       int32_t line, int32_t quiet) override;
    int32_t ReadSampleInt(VPointer* pointer) override;
    float ReadSampleFloat(VPointer* pointer) override;
    void SkipSample(VPointer* pointer) override;
    void FreeTrackSamplePointer(VPointer* pointer, const char* file, int32_t line) override;
    int32_t Reserved() override { return 0; }
};

// ---- id 27 -----------------------------------------------------------------------------
class IMmioAccess
{
public:
    virtual MMRESULT DescendChunk(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) = 0;
    virtual MMRESULT AscendChunk(HMMIO file, MMCKINFO* chunk, UINT flags) = 0;
    virtual MMRESULT CreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags) = 0;
    virtual LONG ReadChunkData(HMMIO file, char* buffer, LONG bytes) = 0;
    virtual LONG WriteChunkData(HMMIO file, const char* buffer, LONG bytes) = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~IMmioAccess() = default;
};

class CMmioAccess final : public IMmioAccess
{
public:
    MMRESULT DescendChunk(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) override;
    MMRESULT AscendChunk(HMMIO file, MMCKINFO* chunk, UINT flags) override;
    MMRESULT CreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags) override;
    LONG ReadChunkData(HMMIO file, char* buffer, LONG bytes) override;
    LONG WriteChunkData(HMMIO file, const char* buffer, LONG bytes) override;
    int32_t Reserved() override { return 0; }
};

// ---- ids 10 and 37 ---------------------------------------------------------------------
class IAudioObjectAccess
{
public:
    // kind 1 tempo (BPM), 2 sample rate, 7 play-speed factor; other kinds 0.0.
    virtual double GetEffectContextValue(IAudioEffect* effect, int32_t kind, int32_t option) = 0;
    virtual bool Unused1() = 0;
    virtual bool Unused2() = 0;
    virtual bool Unused3() = 0;
    virtual double PassValue1(float first, float second, double value) = 0;
    virtual double PassValue2(float first, float second, double value) = 0;
    virtual bool SetChainEffectParameter(IAudioEffect* chain, int32_t effectType, int32_t parameterId, float value,
                                         bool notify) = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~IAudioObjectAccess() = default;
};

class IAudioObjectAccess2 : public IAudioObjectAccess
{
public:
    virtual bool Unused4() = 0;
    virtual bool Unused5() = 0;
    virtual bool Unused6() = 0;
    virtual bool MarkChainModified(IAudioEffect* chain) = 0;
    virtual IAudioEffect* AsEffectChain(IAudioEffect* effect) = 0;
    virtual IAudioEffect* FindChainEffect(IAudioEffect* chain, int32_t effectType) = 0;
    virtual IAudioEffect* TempoPitchChainCommand(int32_t command, IAudioEffect* chain, IAudioEffect* effect,
                                                 int32_t ignored, bool replace) = 0;
    virtual int32_t EffectQuery(IAudioEffect* effect) = 0;
    virtual bool Unused7() = 0;
    virtual int32_t GetResampleEffectType() = 0;
    virtual bool Unused8() = 0;

protected:
    ~IAudioObjectAccess2() = default;
};

class CAudioObjectAccess final : public IAudioObjectAccess2
{
public:
    double GetEffectContextValue(IAudioEffect* effect, int32_t kind, int32_t option) override;
    bool Unused1() override { return false; }
    bool Unused2() override { return false; }
    bool Unused3() override { return false; }
    double PassValue1(float, float, double value) override { return value; }
    double PassValue2(float, float, double value) override { return value; }
    bool SetChainEffectParameter(IAudioEffect* chain, int32_t effectType, int32_t parameterId, float value,
                                 bool notify) override;
    int32_t Reserved() override { return 0; }
    bool Unused4() override { return false; }
    bool Unused5() override { return false; }
    bool Unused6() override { return false; }
    bool MarkChainModified(IAudioEffect* chain) override;
    IAudioEffect* AsEffectChain(IAudioEffect* effect) override;
    IAudioEffect* FindChainEffect(IAudioEffect* chain, int32_t effectType) override;
    IAudioEffect* TempoPitchChainCommand(int32_t command, IAudioEffect* chain, IAudioEffect* effect, int32_t ignored,
                                         bool replace) override;
    int32_t EffectQuery(IAudioEffect*) override { return 0; }
    bool Unused7() override { return false; }
    int32_t GetResampleEffectType() override { return 149; }
    bool Unused8() override { return false; }
};

// ---- id 3 ------------------------------------------------------------------------------
class IWorkSimpleAccess
{
public:
    // textKind: 0 "Creating noise sample...", 1 "Analysing noise...", 2 "Analysing", else none.
    virtual void BeginWork(int64_t rangeStart, int64_t rangeEnd, int32_t textKind, int32_t option1,
                           int32_t option2) = 0;
    virtual void EndWork() = 0;
    // mode 1: pending paint and progress messages are pumped first.
    virtual void SetWorkProgress(int64_t value, int32_t mode, int32_t option) = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~IWorkSimpleAccess() = default;
};

class CWorkSimpleAccess final : public IWorkSimpleAccess
{
public:
    void BeginWork(int64_t rangeStart, int64_t rangeEnd, int32_t textKind, int32_t option1, int32_t option2) override;
    void EndWork() override;
    void SetWorkProgress(int64_t value, int32_t mode, int32_t option) override;
    int32_t Reserved() override { return 0; }
};

// ---- ids 11 and 30 ---------------------------------------------------------------------
class IMultiSelectAccess
{
public:
    virtual bool Unused1() = 0;
    virtual int32_t OnEffectEdited(IAudioEffect* effect, void* ignored1, void* ignored2, void* ignored3,
                                   uint32_t flags) = 0;
    virtual bool Unused2() = 0;
    virtual bool Unused3() = 0;
    virtual bool Unused4() = 0;
    virtual int32_t Reserved() = 0;

protected:
    ~IMultiSelectAccess() = default;
};

class IMultiSelectAccess2 : public IMultiSelectAccess
{
public:
    virtual bool ApplyToSelection(IAudioEffect* effect, int32_t mode) = 0;

protected:
    ~IMultiSelectAccess2() = default;
};

constexpr int32_t kSettingMultiSelectEffects = 283;

class CMultiSelectAccess final : public IMultiSelectAccess2
{
public:
    bool Unused1() override { return false; }
    int32_t OnEffectEdited(IAudioEffect* effect, void*, void*, void*, uint32_t flags) override;
    bool Unused2() override { return false; }
    bool Unused3() override { return false; }
    bool Unused4() override { return false; }
    int32_t Reserved() override { return 0; }
    bool ApplyToSelection(IAudioEffect* effect, int32_t mode) override;

    // Empties the track half of the cache (a track change of type 2).
    void ClearTrackCache();
    // mode 0 release, 1 apply and refresh, 2 apply while editing.
    bool ApplyMultiSelect(IAudioEffect* effect, int32_t mode);

private:
    IAudioEffect* trackKey_ = nullptr;
    void* track_ = nullptr; // SampleInfo
    IAudioEffect* objectKey_ = nullptr;
    void* object_ = nullptr; // PlayListEntry
};
