// The pending stand-ins of BuiltinFxServices, the table of the built-in effects: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/BuiltinFxServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<BuiltinFxServices> g_builtinFxServices{BuiltinFxServices{
    .closeEqEditorFor = [](PlayListEntry*) { HALMORA_PENDING("CloseEqEditorFor"); },
    .closeDynamicsEditorsFor = [](PlayListEntry*) { HALMORA_PENDING("CloseDynamicsEditorsFor"); },
}};
const TableRegistration<BuiltinFxServices> g_builtinFxRegistration{"BuiltinFxServices"};
} // namespace

template <> ServiceTable<BuiltinFxServices>& Storage<BuiltinFxServices>()
{
    return g_builtinFxServices;
}
} // namespace halmora::seams
