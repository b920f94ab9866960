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
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileLocate.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"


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
    s.deleteLockFile = PfsDeleteLockFile;
    s.freeKeptRecords = FreeZezOwnedRecords;
    s.forgetTrackRecords = PfsForgetTrackRecords;
    s.importFileIntoZez = PfsImportFileIntoZez;
    s.deleteSampleFileWithCompanions = [](const char* path) { return DeleteSampleFileWithCompanions(path, 0, 0); };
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
