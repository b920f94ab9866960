// The pending stand-ins of EffectsOsalServices, the table of the effect host (what the platform layer asks of
// it): each logs its name once and answers what its callers rely on until the owner installs its function.
#include "osal/seams/EffectsOsalServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<EffectsOsalServices> g_effectsOsalServices{EffectsOsalServices{
    .firstEffectModuleFolder = []() -> std::string
    {
        HALMORA_PENDING("EffectModuleFolders");
        return {};
    },
}};
const TableRegistration<EffectsOsalServices> g_effectsOsalRegistration{"EffectsOsalServices"};
} // namespace

template <> ServiceTable<EffectsOsalServices>& Storage<EffectsOsalServices>()
{
    return g_effectsOsalServices;
}
} // namespace halmora::seams
