// The pending stand-ins of DockingServices, the table of the docking windows and toolbars: each logs its name
// once and answers what its callers rely on until the owner installs its function.
#include "model/seams/DockingServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<DockingServices> g_dockingServices{DockingServices{
    .dockedWindowOf = [](ProjektInfo*) -> void*
    {
        HALMORA_PENDING("GetDockingManager::Find");
        return nullptr;
    },
    .dockedWindowExists = [](void*) -> bool
    {
        HALMORA_PENDING("GetDockingManager::Exists");
        return false;
    },
    .dropDockedWindow = [](void*) { HALMORA_PENDING("GetDockingManager::Drop"); },
    .bringDocumentToFront = [](ProjektInfo*, bool) { HALMORA_PENDING("GetDockingManager::Activate"); },
}};
const TableRegistration<DockingServices> g_dockingRegistration{"DockingServices"};
} // namespace

template <> ServiceTable<DockingServices>& Storage<DockingServices>()
{
    return g_dockingServices;
}
} // namespace halmora::seams
