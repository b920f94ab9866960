// The pending stand-ins of TempoServices, the table of the tempo analysis, resampling and take
// synchronisation: each logs its name once and answers what its callers rely on until the owner installs its
// function.
#include "model/seams/TempoServices.h"

#include "model/records/ProjektInfo.h"
#include "model/tempo/TempoMap.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<TempoServices> g_tempoServices{TempoServices{
    .resampledProjektCopy = [](ProjektInfo*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ConvertProjektSampleRate");
        return nullptr;
    },
    .createVarispeed = [](int32_t) -> halmora::UnitVarispeed*
    {
        HALMORA_PENDING("CreateUnitVarispeed");
        return nullptr;
    },
    .initBeatMarkers = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("InitBeatMarkers"); },
    .takeSyncMarkers = [](ProjektInfo*) { HALMORA_PENDING("TakeSyncNotifyMarker"); },
    .takeSyncPosition = [](ProjektInfo*, int64_t, int32_t) { HALMORA_PENDING("TakeSyncCursor"); },
    .takeSyncRefresh = [](ProjektInfo*) { HALMORA_PENDING("TakeSyncRefresh"); },
    .changeProjectTempo = [](ProjektInfo* projekt, double tempo)
    {
        HALMORA_PENDING("ChangeProjectTempo");
        if (!projekt)
            return;
        projekt->pi_Tempo = tempo;
        UpdateTempoMap(projekt, 0, nullptr);
    },
    .timeStretchSpeedFactor = []() -> double
    {
        HALMORA_PENDING("GetTimeStretchSpeedFactor");
        return 1.0;
    },
}};
const TableRegistration<TempoServices> g_tempoRegistration{"TempoServices"};
} // namespace

template <> ServiceTable<TempoServices>& Storage<TempoServices>()
{
    return g_tempoServices;
}
} // namespace halmora::seams
