// The pending stand-ins of ProjectioServices, the table of the project file code (load, save, import
// dispatch): each logs its name once and answers what its callers rely on until the owner installs its
// function.
#include "model/store/seams/ProjectioServices.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "platform/base/Pending.h"

#include <cstdio>
#include <strings.h>

namespace halmora::seams
{
namespace
{
// A file of a track (or its overview levels) of an open project.
bool ProjectioFileInUse(const char* path)
{
    if (!g_ProjectStore) return false;
    for (const CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* p = list->cl_List.lh_Head; p && p->ln_Succ; p = p->ln_Succ)
            for (ListNode* t = static_cast<ProjektInfo*>(p)->pi_Tracks.lh_Head; t && t->ln_Succ;
                 t = t->ln_Succ)
                for (auto* s = static_cast<SampleInfo*>(t); s; s = s->si_Linked)
                    if (s->si_Extension && strcasecmp(s->si_Extension->ext_FileName, path) == 0) return true;
    return false;
}

bool ProjectioDeleteIfFile(const char* path)
{
    DWORD attributes = 0;
    if (!*path || GetFileAttributesChecked(path, &attributes) != 0 || ProjectioFileInUse(path)) return false;
    return DeleteFileChecked(path, 0, 0) != 0;
}

// The names a wave project's files have: the project file, its channel files (".WAV" with
// channel numbers, as the project names them), their overview files and split continuation
// parts. Only these exact names are deleted; nothing is matched by pattern, so files of the
// folder that merely look alike stay, and a file an open project still uses is never deleted.
int32_t ProjectioDeleteCompanions(const char* path)
{
    if (!path || !*path) return 0;
    int32_t deleted = 0;
    auto deleteWithParts = [&deleted](const char* file)
    {
        if (ProjectioDeleteIfFile(file)) ++deleted;
        for (int32_t part = 1; part < MAX_WAVE_PARTS; ++part)
        {
            char partName[MAX_PATH];
            char extension[16];
            MakeSplitWaveName(file, part, partName, extension);
            if (!ProjectioDeleteIfFile(partName)) break;
            ++deleted;
        }
        for (bool family : {true, false})
        {
            char overview[MAX_PATH];
            std::snprintf(overview, sizeof overview, "%s", file);
            SetOverviewFileExtensionFamily(overview, 0, family);
            if (ProjectioDeleteIfFile(overview)) ++deleted;
        }
    };
    char projectFile[MAX_PATH];
    std::snprintf(projectFile, sizeof projectFile, "%s", path);
    deleteWithParts(projectFile);
    for (int32_t count : {1, 2})
        for (int32_t channel = 0; channel < count; ++channel)
        {
            char channelFile[MAX_PATH];
            BuildChannelFileName(projectFile, channel, channelFile, 0x20, count);
            if (*channelFile && strcasecmp(channelFile, projectFile) != 0) deleteWithParts(channelFile);
        }
    return deleted > 0 ? 1 : 0;
}

constinit ServiceTable<ProjectioServices> g_projectioServices{ProjectioServices{
    .saveProjekt = [](ProjektInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING("SaveProjekt");
        return 0;
    },
    .saveProjektAs = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("SaveProjektAs");
        return 0;
    },
    .savePlayListProjekt = [](ProjektInfo*, DWORD) -> int32_t
    {
        HALMORA_PENDING("SavePlayListProjekt");
        return 0;
    },
    .saveWaveProjekt = [](ProjektInfo*, const char*) -> int32_t
    {
        HALMORA_PENDING("SaveWaveProjekt");
        return 0;
    },
    .saveProjektCommand = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("SaveProjektCommand");
        return false;
    },
    .readProjectDataFrames = [](const char*, HMMIO) -> int64_t
    {
        HALMORA_PENDING("ReadProjectDataHeader");
        return -1;
    },
    .importFileIntoZez = [](const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportFileIntoZez");
        return nullptr;
    },
    .setUpVideoObjects = [](ProjektInfo*) { HALMORA_PENDING("CreateVideoObjects"); },
    .loadOverviewFromFile = [](SampleInfo*, const char*) -> int32_t
    {
        HALMORA_PENDING("LoadOverviewFile");
        return 0;
    },
    .deleteSampleFileWithCompanions = [](const char* path) -> int32_t
    {
        HALMORA_PENDING("DeleteSampleFileWithCompanions");
        return ProjectioDeleteCompanions(path);
    },
    .deleteLockFile = [](ProjektInfo*) { HALMORA_PENDING("DeleteLockFile"); },
    .freeKeptRecords = [](ProjektInfo*) { HALMORA_PENDING("FreeKeptProjectRecords"); },
    .forgetTrackRecords = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("ForgetKeptTrackRecords"); },
    .loadPeakFileIfCurrent = [](ProjektInfo*, SiExtension*) -> int32_t
    {
        HALMORA_PENDING("LoadPeakFileIfCurrent");
        return 0;
    },
    .overviewUpdated = [](ProjektInfo*) { HALMORA_PENDING("UpdateProjektOverviewRange"); },
}};
const TableRegistration<ProjectioServices> g_projectioRegistration{"ProjectioServices"};
} // namespace

template <> ServiceTable<ProjectioServices>& Storage<ProjectioServices>()
{
    return g_projectioServices;
}
} // namespace halmora::seams
