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
    .createProjectManagers = [](ProjektInfo*) { HALMORA_PENDING("CreateProjectManagers"); },
    .updateStoredProjectNames = [](ProjektInfo*) { HALMORA_PENDING("UpdateStoredProjectNames"); },
    .freeProjectManagers = [](ProjektInfo*) { HALMORA_PENDING("FreeProjectManagers"); },
    .copyProjectManagers = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("CloneProjectManagers"); },
    .freeMasterEffectChain = [](ProjektInfo*) { HALMORA_PENDING("FreeMasterEffectChain"); },
    .releaseTrackEffectChains = [](SampleInfo*) { HALMORA_PENDING("FreeTrackChannelChains"); },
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
    .addNoiseSampleFiles = [](ProjektInfo*, std::string&, FILE*)
    { HALMORA_PENDING("CDspNoiseSampleManager::AddBurnFiles"); },
    .hasEffectFileManager = [](ProjektInfo*, int32_t) -> bool
    {
        HALMORA_PENDING("effect data-file managers");
        return false;
    },
    .loadEffectFileRecord = [](ProjektInfo*, int32_t, const BYTE*, size_t, bool) -> bool
    {
        HALMORA_PENDING("LoadEntryFromRecord");
        return false;
    },
    .nextEffectFileRecord = [](ProjektInfo*, int32_t, BYTE*, bool) -> bool
    {
        HALMORA_PENDING("EnumerateForSave");
        return false;
    },
    .ensureEffectFilesOnDisk = [](ProjektInfo*) { HALMORA_PENDING("EnsureEffectFilesOnDisk"); },
    .freeObjectEffectChain = [](PlayListEntry*) { HALMORA_PENDING("FreeObjectEffectChain"); },
    .copyEffectChain = [](PlayListEntry*, const PlayListEntry*, DWORD)
    { HALMORA_PENDING("CopyObjectEffectChain"); },
    .applyDefaultStretch = [](PlayListEntry*, ProjektInfo*) { HALMORA_PENDING("ApplyDefaultStretch"); },
    .getStretchFactor = [](PlayListEntry* object) -> float
    {
        HALMORA_PENDING("GetObjectEffectValue");
        return object->ple_StretchFactor;
    },
    .setStretchFactor =
        [](PlayListEntry* object, float value, DWORD)
    {
        HALMORA_PENDING("SetObjectEffectValue");
        object->ple_StretchFactor = value;
    },
    .isEffectFlagSet = [](PlayListEntry*, int32_t) -> bool
    {
        HALMORA_PENDING("IsObjectEffectFlagSet");
        return false;
    },
    .setStretchCurveOption = [](ProjektInfo*, PlayListEntry*, bool)
    { HALMORA_PENDING("SetObjectStretchOptions"); },
    .getStretchMode = [](PlayListEntry*) -> DWORD
    {
        HALMORA_PENDING("GetObjectStretchMode");
        return 0;
    },
    .setStretchMode = [](PlayListEntry*, DWORD, DWORD) { HALMORA_PENDING("SetObjectStretchMode"); },
    .defaultStretchMode = []() -> DWORD
    {
        HALMORA_PENDING("GetDefaultStretchMode");
        return 0;
    },
    .objectEffectParameter = [](PlayListEntry*, int32_t, int32_t, float*) -> bool
    {
        HALMORA_PENDING("GetObjectEffectParameter");
        return false;
    },
    .renderObjectIntoProject = [](ProjektInfo*, PlayListEntry*, bool, int64_t, double) -> int32_t
    {
        HALMORA_PENDING("RenderObjectEffectsIntoProject");
        return 0;
    },
    .setObjectVolume = [](PlayListEntry*, float, uint32_t, ProjektInfo*) -> bool
    {
        HALMORA_PENDING("SetObjectVolume");
        return false;
    },
    .objectUsesStretchMap = [](PlayListEntry*, uint32_t) -> bool
    {
        HALMORA_PENDING("ObjectUsesStretchMap");
        return false;
    },
    .mapObjectSourcePosition = [](PlayListEntry*, int64_t sourcePosition) -> double
    {
        HALMORA_PENDING("MapObjectSourcePosition");
        return static_cast<double>(sourcePosition);
    },
    .beginProjectLoad = [](ProjektInfo*) { HALMORA_PENDING("ClearRelocationLists"); },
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
    .effectHostBarObject = [](ProjektInfo*, PlayListEntry*, int32_t)
    { HALMORA_PENDING("EffectHostBarNotifyObject"); },
    .effectChainTrack = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("EffectChainNotifyTrack"); },
    .effectHostsMarker = [](ProjektInfo*, MarkerListEntry*, int32_t)
    { HALMORA_PENDING("EffectHostsNotifyMarker"); },
    .effectHostsPosition = [](int32_t, ProjektInfo*, int64_t)
    { HALMORA_PENDING("EffectHostsNotifyPosition"); },
    .effectHostsProject = [](int32_t, ProjektInfo*) { HALMORA_PENDING("EffectHostsNotifyProject"); },
    .effectHostsGlobal = [](int32_t) { HALMORA_PENDING("EffectHostsNotifyGlobal"); },
    .registerObjectEffectFiles = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("RegisterObjectEffectFiles"); },
}};
const TableRegistration<EffectsServices> g_effectsRegistration{"EffectsServices"};
} // namespace

template <> ServiceTable<EffectsServices>& Storage<EffectsServices>()
{
    return g_effectsServices;
}
} // namespace halmora::seams
