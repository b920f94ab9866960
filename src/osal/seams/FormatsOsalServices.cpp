// The pending stand-ins of FormatsOsalServices, the table of the file-format readers (what the platform layer
// asks of them): each logs its name once and answers what its callers rely on until the owner installs its
// function.
#include "osal/seams/FormatsOsalServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<FormatsOsalServices> g_formatsOsalServices{FormatsOsalServices{
    .companionRequest = [](int32_t, int32_t*) -> bool
    {
        HALMORA_PENDING("Quillon32Client::Call");
        return false;
    },
}};
const TableRegistration<FormatsOsalServices> g_formatsOsalRegistration{"FormatsOsalServices"};
} // namespace

template <> ServiceTable<FormatsOsalServices>& Storage<FormatsOsalServices>()
{
    return g_formatsOsalServices;
}
} // namespace halmora::seams
