#include "projectio/ProjectFileServicesInstall.h"

#include "model/base/ExecListOps.h"
#include "model/projectfiles/ProjectFileServices.h"
#include "model/projects/ProjectLifeServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "model/tracks/ModelNeighbours.h"
#include "model/waveviews/WaveViewServices.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

namespace
{
using halmora::model::ProjectLifeServices;

// What was installed before ours; ours runs first and then hands on.
void (*g_PfsNextProjectParts)(ProjektInfo*) = nullptr;
void (*g_PfsNextOwnedRecords)(ProjektInfo*) = nullptr;
void (*g_PfsNextTrackRecords)(ProjektInfo*, SampleInfo*) = nullptr;

// Before the tracks and objects go: the kept state is keyed by their addresses, and a later
// project at the same address must not inherit it.
void PfsFreeProjectParts(ProjektInfo* projekt)
{
    ReleaseZezKeptChunks(projekt);
    if (g_PfsNextProjectParts)
        g_PfsNextProjectParts(projekt);
}

void PfsFreeOwnedRecords(ProjektInfo* projekt)
{
    FreeZezOwnedRecords(projekt);
    if (g_PfsNextOwnedRecords)
        g_PfsNextOwnedRecords(projekt);
}

// A single track that goes (the edit code's delete): what was kept for it and for the objects
// only it holds must not pass to a later record at the same address. An object an undo step
// still shares keeps its record: the step may bring it back.
void PfsReleaseTrackRecords(ProjektInfo* projekt, SampleInfo* track)
{
    if (projekt && track && FindZezKeptChunks(projekt))
    {
        for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
            if (static_cast<PlayListEntry*>(n)->ple_RefCount <= 1)
                ForgetZezKeptRecord(projekt, n);
        ForgetZezKeptRecord(projekt, track);
    }
    if (g_PfsNextTrackRecords)
        g_PfsNextTrackRecords(projekt, track);
}

int32_t PfsSavePlayListProjekt(ProjektInfo* projekt, DWORD /*flags*/)
{
    if (!projekt || !projekt->pi_Name[0])
        return 0;
    char path[MAX_PATH];
    JoinPath(projekt->pi_Folder, projekt->pi_Name, path);
    return SaveZezFile(projekt, path, 0) ? 1 : 0;
}

ProjektInfo* PfsOpenZezFile(const char* path) { return LoadZez(path, 0, nullptr); }
} // namespace

void InstallProjectFileServices()
{
    ProjectLifeServices life = halmora::model::LifeServices();
    // A second call (or a set that still holds ours) must not chain ours behind itself.
    if (life.freeProjectParts != PfsFreeProjectParts)
    {
        g_PfsNextProjectParts = life.freeProjectParts;
        life.freeProjectParts = PfsFreeProjectParts;
    }
    if (life.freeOwnedRecords != PfsFreeOwnedRecords)
    {
        g_PfsNextOwnedRecords = life.freeOwnedRecords;
        life.freeOwnedRecords = PfsFreeOwnedRecords;
    }
    halmora::model::InstallLifeServices(life);

    halmora::model::ModelNeighbours neighbours = halmora::model::Neighbours();
    if (neighbours.releaseTrackRecords != PfsReleaseTrackRecords)
    {
        g_PfsNextTrackRecords = neighbours.releaseTrackRecords;
        neighbours.releaseTrackRecords = PfsReleaseTrackRecords;
        halmora::model::InstallNeighbours(neighbours);
    }

    halmora::model::ProjectFileServices files = halmora::model::FileServices();
    files.savePlayListProjekt = PfsSavePlayListProjekt;
    files.openZezFile = PfsOpenZezFile;
    halmora::model::RegisterProjectFileServices(files);

    // A loaded project's objects play from the wave files its file table names.
    halmora::model::WaveViewServices wave{};
    wave.findProjektByName = FindProjektByName;
    halmora::model::InstallWaveViewServices(wave);
    SetZezReferencedFileLoader(LoadZezReferencedWave);
}
