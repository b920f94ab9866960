// The pending stand-ins of ManagerServices, the table of the manager window, clip store and take table: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/ManagerServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ManagerServices> g_managerServices{ManagerServices{
    .releaseManagerProject = [](ProjektInfo*) { HALMORA_PENDING("ReleaseManagerProject"); },
    .freeTables = [](ProjektInfo*) { HALMORA_PENDING("FreeClipStoreAndTakeTables"); },
    .copyTakeTable = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("CopyTakeTable"); },
    .copyClipStoreTable = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("CopyClipStoreTable"); },
    .updateTakeEntries = [](const char*, const char*) { HALMORA_PENDING("UpdateTakePaths"); },
    .prepareClipStoreAndTakes = [](ProjektInfo*) { HALMORA_PENDING("ClipStoreTable::Prepare"); },
    .clipStoreHoldsWaveProjekt = [](ProjektInfo*, ProjektInfo*) -> bool
    {
        HALMORA_PENDING("ClipStoreHoldsWaveProjekt");
        return false;
    },
    .findClipStoreZezPlaying = [](ProjektInfo*, ProjektInfo*) -> ProjektInfo*
    {
        HALMORA_PENDING("FindClipStoreZezPlaying");
        return nullptr;
    },
    .takeTableUsesWaveProjekt = [](ProjektInfo*, ProjektInfo*) -> bool
    {
        HALMORA_PENDING("TakeTableUsesWaveProjekt");
        return false;
    },
    .retargetClipStore = [](ProjektInfo*, const char*, const char*, ProjektInfo*, ProjektInfo*)
    { HALMORA_PENDING("ClipStoreTable::Retarget"); },
    .retargetTakes = [](ProjektInfo*, const char*, const char*) -> int32_t
    {
        HALMORA_PENDING("TakeTable::Move");
        return 0;
    },
    .saveClipStoreZezs = [](ProjektInfo*, const char*) { HALMORA_PENDING("ClipStoreTable::Save"); },
    .addToClipStore = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("AddToClipStore"); },
    .addTakeEntry = [](ProjektInfo*, const RecordTakeEntry*) { HALMORA_PENDING("AddTakeEntry"); },
}};
const TableRegistration<ManagerServices> g_managerRegistration{"ManagerServices"};
} // namespace

template <> ServiceTable<ManagerServices>& Storage<ManagerServices>()
{
    return g_managerServices;
}
} // namespace halmora::seams
