#include "projectio/ProjectFileServicesInstall.h"

#include "model/FileNames.h"
#include "model/ProjectFileServices.h"
#include "model/ProjectLifeServices.h"
#include "model/ProjektInfo.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"

namespace
{
using halmora::model::ProjectLifeServices;

// What was installed before ours; ours runs first and then hands on.
void (*g_PfsNextProjectParts)(ProjektInfo*) = nullptr;
void (*g_PfsNextOwnedRecords)(ProjektInfo*) = nullptr;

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

    halmora::model::ProjectFileServices files = halmora::model::FileServices();
    files.savePlayListProjekt = PfsSavePlayListProjekt;
    files.openZezFile = PfsOpenZezFile;
    halmora::model::RegisterProjectFileServices(files);
}
