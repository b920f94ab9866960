// The pending stand-ins of SurroundServices, the table of the surround panning: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/SurroundServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<SurroundServices> g_surroundServices{SurroundServices{
    .resetSurroundSpeakers = [](ProjektInfo*) { HALMORA_PENDING("ResetSurroundSpeakerSettings"); },
    .surroundBusName = [](ProjektInfo*, SampleInfo*, int32_t, char*) -> bool
    {
        HALMORA_PENDING("GetSurroundSpeakerSettings");
        return false;
    },
    .surroundFollowRange = [](ProjektInfo*) { HALMORA_PENDING("FollowRangeWithSurroundPan"); },
    .surroundPannerAt = [](ProjektInfo*, int64_t) { HALMORA_PENDING("PannerFollowCursor"); },
    .releaseSurroundObject = [](ProjektInfo*) { HALMORA_PENDING("ReleaseSurroundObject"); },
    .freeSurroundProjectData = [](ProjektInfo*) { HALMORA_PENDING("FreeSurroundProjectData"); },
    .initTrackPanner = [](SampleInfo*) { HALMORA_PENDING("PanSurTrack"); },
    .destroyObjectPan = [](PlayListEntry*) { HALMORA_PENDING("DestroyObjectSurroundPan"); },
    .copyObjectPan = [](PlayListEntry*, const PlayListEntry*) { HALMORA_PENDING("GetObjectSurroundPan"); },
    .retainPanner = [](PanSurTrack*) { HALMORA_PENDING("RetainSurroundPanner"); },
    .releasePanner = [](PanSurTrack*) { HALMORA_PENDING("ReleaseSurroundPanner"); },
}};
const TableRegistration<SurroundServices> g_surroundRegistration{"SurroundServices"};
} // namespace

template <> ServiceTable<SurroundServices>& Storage<SurroundServices>()
{
    return g_surroundServices;
}
} // namespace halmora::seams
