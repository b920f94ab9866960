// The pending stand-ins of QtPanelsServices, the table of the Qt panels: each logs its name once and answers
// what its callers rely on until the owner installs its function.
#include "model/store/seams/QtPanelsServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<QtPanelsServices> g_qtPanelsServices{QtPanelsServices{
    .createProgramListeners = []() -> CGeneralProgramListenerAccu*
    {
        HALMORA_PENDING("CGeneralProgramListenerAccu");
        return nullptr;
    },
    .deleteProgramListeners = [](CGeneralProgramListenerAccu*) { HALMORA_PENDING("GetStoreQtObject"); },
}};
const TableRegistration<QtPanelsServices> g_qtPanelsRegistration{"QtPanelsServices"};
} // namespace

template <> ServiceTable<QtPanelsServices>& Storage<QtPanelsServices>()
{
    return g_qtPanelsServices;
}
} // namespace halmora::seams
