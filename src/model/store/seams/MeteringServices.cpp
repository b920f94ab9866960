// The pending stand-ins of MeteringServices, the table of the metering engine: each logs its name once and
// answers what its callers rely on until the owner installs its function (the play unit's feed, called on the
// block thread, only notes its name).
#include "model/store/seams/MeteringServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<MeteringServices> g_meteringServices{MeteringServices{
    .releaseMeteringProject = [](ProjektInfo*) { HALMORA_PENDING("ReleaseMeteringProject"); },
    .bindMeteringProject = [](ProjektInfo*) {
        HALMORA_PENDING("VisuBindProject");
        return false;
    },
    .armMeteringPlaybackStart = [] { HALMORA_PENDING("VisuArmPlaybackStart"); },
    .rebindMeteringTrack = [](ProjektInfo*, bool) { HALMORA_PENDING("VisuRebindCurrentTrack"); },
    .meteringEvent = [](int32_t) { HALMORA_PENDING("VisualisationNotify"); },
    .feedPlayUnit = [](const MeterPlayUnit*, const void*, int32_t, int32_t, int32_t, int64_t, int32_t) {
        HALMORA_PENDING_RT("VisuFeedPlayUnit");
        return 0;
    },
    .feedRecordMeters = [](RecordUnit*, const uint8_t*, int32_t, bool) { HALMORA_PENDING_RT("FeedRecordMeters"); },
    .feedDeviceMeters = [](int32_t, const float*, int32_t) { HALMORA_PENDING_RT("FeedMeters"); },
    .meteredDevicePair = []() -> int32_t
    {
        HALMORA_PENDING_RT("MeteredOutputPair");
        return -1;
    },
    .measureProjectLoudness = [](ProjektInfo*, SHORT*) -> int32_t
    {
        HALMORA_PENDING("Loudness measurement");
        return -1;
    },
}};
const TableRegistration<MeteringServices> g_meteringRegistration{"MeteringServices"};
} // namespace

template <> ServiceTable<MeteringServices>& Storage<MeteringServices>()
{
    return g_meteringServices;
}
} // namespace halmora::seams
