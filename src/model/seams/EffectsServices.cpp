// The pending stand-ins of EffectsServices, the table of the effect chain and host: each logs its name once
// and answers what its callers rely on until the owner installs its function.
#include "model/seams/EffectsServices.h"

#include "model/records/PlayListEntry.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<EffectsServices> g_effectsServices{EffectsServices{
    .savePluginStates = [](ProjektInfo*) { HALMORA_PENDING("SaveTrackPluginStates"); },
    .effectFilesBytes = [](ProjektInfo*) -> int64_t
    {
        HALMORA_PENDING("ForEachEffectChain::Size");
        return 0;
    },
    .copyEffectFiles = [](ProjektInfo*, const char*) -> int64_t
    {
        HALMORA_PENDING("ForEachEffectChain::Copy");
        return 0;
    },
    .setStretchFactor =
        [](PlayListEntry* object, float value, DWORD)
    {
        HALMORA_PENDING("SetObjectEffectValue");
        object->ple_StretchFactor = value;
    },
    .setStretchCurveOption = [](ProjektInfo*, PlayListEntry*, bool)
    { HALMORA_PENDING("SetObjectStretchOptions"); },
    .setStretchMode = [](PlayListEntry*, DWORD, DWORD) { HALMORA_PENDING("SetObjectStretchMode"); },
    .setObjectVolume = [](PlayListEntry*, float, uint32_t, ProjektInfo*) -> bool
    {
        HALMORA_PENDING("SetObjectVolume");
        return false;
    },
    .readEffectArray = [](ProjektInfo*, int32_t, void*, const BYTE*, size_t) -> int32_t
    {
        HALMORA_PENDING("ReadEffectArrayChunk (effect arrays kept as bytes)");
        return -1;
    },
    .writeEffectArray = [](ProjektInfo*, int32_t, void*, HMMIO) -> int32_t
    {
        HALMORA_PENDING("WriteEffectArrayChunk (effect arrays kept as bytes)");
        return 1;
    },
    .finishProjectLoad = [](ProjektInfo*) { HALMORA_PENDING("CompleteMasterAudioFX"); },
    .openEffectEditor = [](IAudioEffect*, const EffectEditorContext&) -> bool
    {
        HALMORA_PENDING("OpenEffectEditor (effect windows)");
        return false;
    },
    .effectHostBarTrack = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("EffectHostBarNotify"); },
    .effectChainTrack = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("EffectChainNotifyTrack"); },
    .effectHostsMarker = [](ProjektInfo*, MarkerListEntry*, int32_t)
    { HALMORA_PENDING("EffectHostsNotifyMarker"); },
    .effectHostsPosition = [](int32_t, ProjektInfo*, int64_t)
    { HALMORA_PENDING("EffectHostsNotifyPosition"); },
    .effectHostsProject = [](int32_t, ProjektInfo*) { HALMORA_PENDING("EffectHostsNotifyProject"); },
    .effectHostsGlobal = [](int32_t) { HALMORA_PENDING("EffectHostsNotifyGlobal"); },
}};
const TableRegistration<EffectsServices> g_effectsRegistration{"EffectsServices"};
} // namespace

template <> ServiceTable<EffectsServices>& Storage<EffectsServices>()
{
    return g_effectsServices;
}
} // namespace halmora::seams
