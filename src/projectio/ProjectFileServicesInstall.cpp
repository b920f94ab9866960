#include "projectio/ProjectFileServicesInstall.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "projectio/ImportRouter.h"
#include "projectio/MixerFiles.h"
#include "projectio/ProjectLock.h"
#include "projectio/ProjectLookup.h"
#include "projectio/ProjectSave.h"
#include "projectio/WaveProjektCommit.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileLocate.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <string>

namespace
{
// The lock goes first (the project file is free for others as soon as the project closes),
// then what is kept: it is keyed by the tracks' and objects' addresses, and a later project at
// the same address must not inherit it.
void PfsDeleteLockFile(ProjektInfo* projekt)
{
    ReleaseProjectLock(projekt);
    ReleaseZezKeptChunks(projekt);
}

// A single track that goes (the edit code's delete): what was kept for it and for the objects
// only it holds must not pass to a later record at the same address. An object an undo step
// still shares keeps its record: the step may bring it back.
void PfsForgetTrackRecords(ProjektInfo* projekt, SampleInfo* track)
{
    if (!projekt || !track || !FindZezKeptChunks(projekt))
        return;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
        if (static_cast<PlayListEntry*>(n)->ple_RefCount <= 1)
            ForgetZezKeptRecord(projekt, n);
    ForgetZezKeptRecord(projekt, track);
}

// The data model's callers save without asking (closing, complete save, edits that write).
int32_t PfsSavePlayListProjekt(ProjektInfo* projekt, DWORD flags) { return SavePlayListProjekt(projekt, 0, 1, flags); }

ProjektInfo* PfsOpenZezFile(const char* path) { return OpenZezFile(path, 0, 1, 1, 0); }

// The open wave project whose file is the name (in the folder when given).
ProjektInfo* PfsFindProjektByName(const char* name, int32_t /*mode*/, DWORD /*flags*/, const char* folder)
{
    if (!name || !*name)
        return nullptr;
    if (!folder || !*folder)
        return FindProjektByName(name);
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return FindProjektByName((path + name).c_str());
}
// The data model's callers open a file as a wave project: mode 0 asks for the wave project itself.
ProjektInfo* PfsImportFileIntoZez(const char* path, int32_t mode)
{
    return ImportFileIntoZez(path, 0, mode == 0 ? IMPORT_MODE_WAVE : mode, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0.0);
}
} // namespace

halmora::seams::ProjectioServices ProvidedProjectioServices()
{
    halmora::seams::ProjectioServices s{};
    s.saveProjekt = [](ProjektInfo* projekt, int32_t mode) { return SaveProjekt(projekt, mode, 0, 0, 0); };
    s.saveProjektAs = [](ProjektInfo* projekt) { return SaveProjektAs(projekt, 1, nullptr, nullptr, 0, nullptr, nullptr); };
    s.savePlayListProjekt = PfsSavePlayListProjekt;
    s.saveProjektCommand = [](ProjektInfo* projekt) { return SaveProjektCommand(projekt) != 0; };
    s.loadingProjectFile = []() { return IsLoadingProjectFile(); };
    s.commitWaveProjektEdit = [](ProjektInfo* wave) { CommitWaveProjektEdit(wave); };
    s.findProjektByName = PfsFindProjektByName;
    s.deleteLockFile = PfsDeleteLockFile;
    s.freeKeptRecords = FreeZezOwnedRecords;
    s.forgetTrackRecords = PfsForgetTrackRecords;
    s.findClipProjekt = []() { return FindClipProjekt(PI_KIND_WAVE, 0); };
    s.isSampleUsedInProjekt = [](ProjektInfo* wave, ProjektInfo* zez) { return IsSampleUsedInProjekt(zez, wave); };
    s.importFileIntoZez = PfsImportFileIntoZez;
    s.deleteSampleFileWithCompanions = [](const char* path) { return DeleteSampleFileWithCompanions(path, 0, 0); };
    s.refreshZezsUsingSample = [](ProjektInfo* wave) { RefreshZezsUsingSample(wave, 0); };
    s.openZezFile = PfsOpenZezFile;
    s.saveWaveProjekt = [](ProjektInfo* wave, const char* path) {
        return path && *path ? WriteWaveProjektFile(wave, path) : SaveWaveProjekt(wave, 0);
    };
    return s;
}

void InstallProjectFileServices()
{
    halmora::seams::Install(ProvidedProjectioServices());
    // A loaded project's objects play from the files its file table names, looked for where a
    // moved project keeps them and asked for when they are not found.
    SetZezReferencedFileLoader(LocateZezReferencedFile);
}
