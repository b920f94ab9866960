// The pending stand-ins of ProjectioServices, the table of the project file code (load, save, import
// dispatch): each logs its name once and answers what its callers rely on until the owner installs its
// function.
#include "model/store/seams/ProjectioServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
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
    .commitWaveProjektEdit = [](ProjektInfo*) { HALMORA_PENDING("CommitWaveProjektEdit"); },
    .refreshZezsUsingSample = [](ProjektInfo*) { HALMORA_PENDING("RefreshZezsUsingSample"); },
    .readProjectDataFrames = [](const char*, HMMIO) -> int64_t
    {
        HALMORA_PENDING("ReadProjectDataHeader");
        return -1;
    },
    .findProjektByName = [](const char*, int32_t, DWORD, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("FindProjektByName");
        return nullptr;
    },
    .findClipProjekt = []() -> ProjektInfo*
    {
        HALMORA_PENDING("FindClipProjekt");
        return nullptr;
    },
    .isClipProject = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsClipProjekt");
        return false;
    },
    .isSampleUsedInProjekt = [](ProjektInfo*, ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsSampleUsedInProjekt");
        return false;
    },
    .importFileIntoZez = [](const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportFileIntoZez");
        return nullptr;
    },
    .loadingProjectFile = []() -> bool
    {
        HALMORA_PENDING("IsLoadingProjectFile");
        return false;
    },
    .setUpVideoObjects = [](ProjektInfo*) { HALMORA_PENDING("CreateVideoObjects"); },
    .loadOverviewFromFile = [](SampleInfo*, const char*) -> int32_t
    {
        HALMORA_PENDING("LoadOverviewFile");
        return 0;
    },
    .buildSampleOverview = [](ProjektInfo*, SampleInfo*, int64_t) { HALMORA_PENDING("BuildSampleOverview"); },
    .deleteSampleFileWithCompanions = [](const char*) -> int32_t
    {
        HALMORA_PENDING("DeleteSampleFileWithCompanions");
        return 0;
    },
    .deleteLockFile = [](ProjektInfo*) { HALMORA_PENDING("DeleteLockFile"); },
    .freeKeptRecords = [](ProjektInfo*) { HALMORA_PENDING("FreeKeptProjectRecords"); },
    .forgetTrackRecords = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("ForgetKeptTrackRecords"); },
}};
} // namespace

template <> ServiceTable<ProjectioServices>& Storage<ProjectioServices>()
{
    return g_projectioServices;
}
} // namespace halmora::seams
