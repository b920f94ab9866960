// The effect modules' way to the project's effect data files: host-access id 25 and the
// noise-print manager the audio host makes on request.
#include "effects/AudioHost.h"
#include "effects/EffectFileAccess.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"

#include <cstring>

namespace
{
CDspEffectFileManager* EfaManager(ProjectHandle* handle, int32_t kind)
{
    if (handle == nullptr || handle->project == nullptr || kind < 0 || kind > 1)
        return nullptr;
    return GetEffectFileManager(static_cast<ProjektInfo*>(handle->project), kind);
}
} // namespace

// Reading, the size check and writing always go to the spectrum manager: noise prints are read
// through their file path.
int32_t CEffectFileManagerAccess::ReadEffectFileData(ProjectHandle* project, int32_t kind, int32_t index,
                                                     float* buffer, int32_t bufferLength, int32_t start,
                                                     int32_t count, int32_t part)
{
    CDspEffectFileManager* manager = EfaManager(project, kind) ? EfaManager(project, 0) : nullptr;
    return manager ? manager->ReadEffectFileData(index, buffer, bufferLength, start, count, part) : 0;
}

bool CEffectFileManagerAccess::CheckEffectFileSize(ProjectHandle* project, int32_t kind, int32_t index,
                                                   int32_t valueCount, bool exact)
{
    CDspEffectFileManager* manager = EfaManager(project, kind) ? EfaManager(project, 0) : nullptr;
    return manager && manager->CheckEffectFileSize(index, valueCount, exact);
}

bool CEffectFileManagerAccess::AcquireEffectFile(ProjectHandle* project, int32_t kind, int32_t* index)
{
    CDspEffectFileManager* manager = EfaManager(project, kind);
    return manager && manager->AcquireEffectFile(index);
}

bool CEffectFileManagerAccess::WriteEffectFile(ProjectHandle* project, int32_t kind, int32_t index,
                                               const void* data1, const void* data2, int32_t size1, int32_t size2)
{
    CDspEffectFileManager* manager = EfaManager(project, kind) ? EfaManager(project, 0) : nullptr;
    return manager && manager->WriteSpectrumFile(index, data1, data2, size1, size2);
}

bool CEffectFileManagerAccess::SetEffectFileKeep(ProjectHandle* project, int32_t kind, int32_t index, int32_t value)
{
    CDspEffectFileManager* manager = EfaManager(project, kind);
    return manager && manager->SetEffectFileKeep(index, value);
}

bool CEffectFileManagerAccess::ReleaseEffectFile(ProjectHandle* project, int32_t kind, int32_t index)
{
    CDspEffectFileManager* manager = EfaManager(project, kind);
    return manager && manager->ReleaseRef(index);
}

bool CEffectFileManagerAccess::GetEffectFileExtension(ProjectHandle*, int32_t kind, char* buffer, int32_t length,
                                                      bool temporary)
{
    if (buffer == nullptr || length < 1 || kind < 0 || kind > 1)
        return false;
    const char* text = kind == 0 ? (temporary ? "SCPTMP" : "SCP") : (temporary ? "NRWTMP" : "NRW");
    std::strncpy(buffer, text, static_cast<size_t>(length));
    buffer[length - 1] = '\0';
    return true;
}

// ---- the noise-print manager of a module ------------------------------------------------------

bool CIDspNoiseSampleManager::AcquireNoiseSample(int32_t* index)
{
    return manager_ != nullptr && manager_->AcquireEffectFile(index);
}

bool CIDspNoiseSampleManager::StoreNoiseSampleFile(int32_t index, const char* source)
{
    return manager_ != nullptr && manager_->StoreNoiseSampleFile(index, source);
}

void CIDspNoiseSampleManager::MarkProjectChanged()
{
    if (project_ != nullptr)
        ++project_->pi_Changes;
}

bool CIDspNoiseSampleManager::GetNoiseSampleFilePath(int32_t index, char* buffer, int32_t length)
{
    return manager_ != nullptr && manager_->GetEntryFilePath(index, buffer, length);
}

const char* CIDspNoiseSampleManager::GetNoiseSampleSourceName(uint32_t flags)
{
    if (flags & 1)
        return "NoiseSampleExtern";
    if (flags & 8)
        return "NoiseSampleWizard";
    return "NoiseSampleIntern";
}

bool CIDspNoiseSampleManager::GetNoisePrintFolder(char* buffer)
{
    if (buffer == nullptr)
        return false;
    buffer[0] = '\0';
    return CAudioHost::Instance().GetEffectPresetFolder("NoisePrintSamples", nullptr, buffer) && buffer[0] != '\0';
}

void CIDspNoiseSampleManager::InitForActiveProject()
{
    Init(GetActiveProject());
}

bool CIDspNoiseSampleManager::Init(ProjektInfo* project)
{
    project_ = project;
    manager_ = project != nullptr ? project->pi_NoiseSampleManager : nullptr;
    return project != nullptr && manager_ != nullptr;
}

int32_t CIDspNoiseSampleManager::GetSampleRate()
{
    return project_ != nullptr ? project_->pi_SampleRate : 44100;
}

void CIDspNoiseSampleManager::FreeNoiseSampleCopy(void* copy)
{
    if (manager_ != nullptr)
        manager_->FreeEntryCopy(static_cast<EffectFileEntryCopy*>(copy));
}

void* CIDspNoiseSampleManager::RestoreNoiseSampleCopy(void* copy)
{
    return manager_ != nullptr ? manager_->RestoreEntryCopy(static_cast<EffectFileEntryCopy*>(copy)) : nullptr;
}

void* CIDspNoiseSampleManager::MakeNoiseSampleCopy(int32_t index)
{
    return manager_ != nullptr ? manager_->MakeEntryCopy(index) : nullptr;
}

void* CAudioHost::CreateNoiseSampleManager()
{
    return static_cast<IDspNoiseSampleManager*>(new CIDspNoiseSampleManager());
}
