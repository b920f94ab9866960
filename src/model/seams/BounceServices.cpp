// The pending stand-ins of BounceServices, the table of the bounce, mixdown and option dialogs: each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/BounceServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<BounceServices> g_bounceServices{BounceServices{
    .bounceZezToWaveFile = [](ProjektInfo*, const WaveViewRenderRequest&) -> ProjektInfo*
    {
        HALMORA_PENDING("BounceZezToWaveFile");
        return nullptr;
    },
    .askSampleRate = [](ProjektInfo*, ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("CChangeSamplerate");
        return 1;
    },
    .runCompleteSaveDialog = [](int64_t) -> bool
    {
        HALMORA_PENDING("CompleteSaveDialog");
        return false;
    },
    .openFrozenProjects = [](ProjektInfo*) { HALMORA_PENDING("GetFrozenObjectSource::Open"); },
    .frozenZezs = [](ProjektInfo*) -> std::vector<FrozenZezRef>
    {
        HALMORA_PENDING("GetFrozenObjectSource");
        return {};
    },
    .relocatePlayback = [](ProjektInfo*, int32_t, DWORD) { HALMORA_PENDING("RelocatePlayback"); },
}};
const TableRegistration<BounceServices> g_bounceRegistration{"BounceServices"};
} // namespace

template <> ServiceTable<BounceServices>& Storage<BounceServices>()
{
    return g_bounceServices;
}
} // namespace halmora::seams
