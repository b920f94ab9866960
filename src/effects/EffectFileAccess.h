// The effect data files as the audio host offers them to effect modules: the file-manager
// access (host-access id 25) and the noise-sample manager a module asks for.
#pragma once

#include "model/effectchains/EffectDataFiles.h"

#include <cstdint>

// ---- host interfaces ------------------------------------------------------------------------
struct ProjectHandle;

// Host-access id 25.
class IEffectFileManagerAccess
{
public:
    virtual int32_t ReadEffectFileData(ProjectHandle* project, int32_t kind, int32_t index, float* buffer,
                                       int32_t bufferLength, int32_t start, int32_t count, int32_t part) = 0;
    virtual bool CheckEffectFileSize(ProjectHandle* project, int32_t kind, int32_t index, int32_t valueCount,
                                     bool exact) = 0;
    virtual bool AcquireEffectFile(ProjectHandle* project, int32_t kind, int32_t* index) = 0;
    virtual bool WriteEffectFile(ProjectHandle* project, int32_t kind, int32_t index, const void* data1,
                                 const void* data2, int32_t size1, int32_t size2) = 0;
    virtual bool SetEffectFileKeep(ProjectHandle* project, int32_t kind, int32_t index, int32_t value) = 0;
    virtual bool ReleaseEffectFile(ProjectHandle* project, int32_t kind, int32_t index) = 0;
    virtual int32_t Reserved1() = 0;
    virtual bool GetEffectFileExtension(ProjectHandle* project, int32_t kind, char* buffer, int32_t length,
                                        bool temporary) = 0;
    virtual int32_t Reserved2() = 0;

protected:
    ~IEffectFileManagerAccess() = default;
};

class CEffectFileManagerAccess final : public IEffectFileManagerAccess
{
public:
    int32_t ReadEffectFileData(ProjectHandle* project, int32_t kind, int32_t index, float* buffer,
                               int32_t bufferLength, int32_t start, int32_t count, int32_t part) override;
    bool CheckEffectFileSize(ProjectHandle* project, int32_t kind, int32_t index, int32_t valueCount,
                             bool exact) override;
    bool AcquireEffectFile(ProjectHandle* project, int32_t kind, int32_t* index) override;
    bool WriteEffectFile(ProjectHandle* project, int32_t kind, int32_t index, const void* data1, const void* data2,
                         int32_t size1, int32_t size2) override;
    bool SetEffectFileKeep(ProjectHandle* project, int32_t kind, int32_t index, int32_t value) override;
    bool ReleaseEffectFile(ProjectHandle* project, int32_t kind, int32_t index) override;
    int32_t Reserved1() override { return 0; }
    bool GetEffectFileExtension(ProjectHandle* project, int32_t kind, char* buffer, int32_t length,
                                bool temporary) override;
    int32_t Reserved2() override { return 0; }
};

// Made by the audio host on request (CreateNoiseSampleManager); the module that asked deletes it.
class IDspNoiseSampleManager
{
public:
    virtual bool AcquireNoiseSample(int32_t* index) = 0;
    virtual bool StoreNoiseSampleFile(int32_t index, const char* source) = 0;
    virtual void MarkProjectChanged() = 0;
    virtual bool GetNoiseSampleFilePath(int32_t index, char* buffer, int32_t length) = 0;
    virtual const char* GetNoiseSampleSourceName(uint32_t flags) = 0;
    virtual bool GetNoisePrintFolder(char* buffer) = 0;
    virtual void InitForActiveProject() = 0;
    virtual bool Init(ProjektInfo* project) = 0;
    virtual int32_t GetSampleRate() = 0;
    virtual void FreeNoiseSampleCopy(void* copy) = 0;
    virtual void* RestoreNoiseSampleCopy(void* copy) = 0;
    virtual void* MakeNoiseSampleCopy(int32_t index) = 0;
    virtual int32_t Reserved() = 0;
    virtual ~IDspNoiseSampleManager() = default;
};

class CIDspNoiseSampleManager final : public IDspNoiseSampleManager
{
public:
    bool AcquireNoiseSample(int32_t* index) override;
    bool StoreNoiseSampleFile(int32_t index, const char* source) override;
    void MarkProjectChanged() override;
    bool GetNoiseSampleFilePath(int32_t index, char* buffer, int32_t length) override;
    const char* GetNoiseSampleSourceName(uint32_t flags) override;
    bool GetNoisePrintFolder(char* buffer) override;
    void InitForActiveProject() override;
    bool Init(ProjektInfo* project) override;
    int32_t GetSampleRate() override;
    void FreeNoiseSampleCopy(void* copy) override;
    void* RestoreNoiseSampleCopy(void* copy) override;
    void* MakeNoiseSampleCopy(int32_t index) override;
    int32_t Reserved() override { return 0; }

private:
    ProjektInfo* project_ = nullptr;
    CDspEffectFileManager* manager_ = nullptr;
};
