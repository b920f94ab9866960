// The pending stand-ins of GuiServices, the table of the control library (skins and language): each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "model/store/seams/GuiServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<GuiServices> g_guiServices{GuiServices{
    .primaryLanguage = []() -> int32_t
    {
        HALMORA_PENDING("GetPrimaryLanguage");
        return 9;
    },
    .getSkinMetric = [](int32_t) -> int32_t
    {
        HALMORA_PENDING("GetSkinMetric");
        return 0;
    },
    // Until the dialog exists the start does not wait for a confirmation.
    .runPreloadDialog = []() { HALMORA_PENDING("RunPreloadDialog"); },
    .runWaveOutCaps = [](int32_t) { HALMORA_PENDING("CWaveOutCaps"); },
    .derivedBackground = [](DWORD) -> int32_t
    {
        HALMORA_PENDING("DeriveSkinBackgroundColour");
        return -1;
    },
}};
const TableRegistration<GuiServices> g_guiRegistration{"GuiServices"};
} // namespace

template <> ServiceTable<GuiServices>& Storage<GuiServices>()
{
    return g_guiServices;
}
} // namespace halmora::seams
