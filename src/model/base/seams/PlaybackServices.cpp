// The pending stand-ins of PlaybackServices, the table of the playback engine: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/base/seams/PlaybackServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<PlaybackServices> g_playbackServices{PlaybackServices{
    .isPlaying = []() -> bool
    {
        HALMORA_PENDING("PlaybackRunning");
        return false;
    },
    .blockFrames = []() -> int32_t
    {
        HALMORA_PENDING("EngineBlockFrames");
        return 4096;
    },
    .waitForEngineIdle = [](int32_t) -> bool
    {
        HALMORA_PENDING("WaitForEngineIdle");
        return true;
    },
    // -1: the effects' "not possible".
    .attachChainToEngine = [](IAudioEffect*, EffectFormat*, int32_t) -> int32_t
    {
        HALMORA_PENDING("AttachChainToEngine");
        return -1;
    },
    .startObjectChain = [](IAudioEffect*, EffectFormat*, int32_t, PlayListEntry*) -> int32_t
    {
        HALMORA_PENDING("StartObjectChain");
        return 0;
    },
    .stopOutput = [](int32_t) { HALMORA_PENDING("StopOutput"); },
    .playProjekt = [](uint32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("GetPlayProjekt");
        return nullptr;
    },
    .togglePlayback = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("TogglePlayback"); },
    .releaseOutputReferences = [](ProjektInfo*) { HALMORA_PENDING("SetPlayProjekt"); },
    .audioOutUnits = [](size_t* unitSize) -> const void*
    {
        HALMORA_PENDING("AudioOutUnits");
        if (unitSize) *unitSize = 0;
        return nullptr;
    },
    .refreshMixer = [](ProjektInfo*) { HALMORA_PENDING("RefreshMixer"); },
    .getMasterChannel = [](ProjektInfo*, int32_t, bool) -> void*
    {
        HALMORA_PENDING("GetMasterChannel");
        return nullptr;
    },
    .freeChannelEngineData = [](SampleInfo*, DWORD) { HALMORA_PENDING("FreeChannelEngineData"); },
    .freeProjectChannels = [](ProjektInfo*) { HALMORA_PENDING("FreeProjectChannels"); },
    .firstChannelFlags = [](SampleInfo*) -> DWORD
    {
        HALMORA_PENDING("GetTrackChannelFlags");
        return 0;
    },
    .setFirstChannelFlags = [](SampleInfo*, DWORD) { HALMORA_PENDING("SetTrackChannelFlags"); },
    .resetTrackChannel = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("ResetTrackChannel"); },
    .resetMasterChannel = [](ProjektInfo*) { HALMORA_PENDING("ResetMasterChannel"); },
    .resetMasterEffects = [](ProjektInfo*) { HALMORA_PENDING("ResetMasterFxChain"); },
    .clearMasterChannelBits = [](ProjektInfo*, DWORD) { HALMORA_PENDING("ClearMasterChannelFlags"); },
    .copyMasterChannelSettings = [](ProjektInfo*, ProjektInfo*)
    { HALMORA_PENDING("CopyMasterChannelSettings"); },
    .freeEqBlock = [](PlayListEntry*) { HALMORA_PENDING("FreeObjectEqBlock"); },
    .releaseDynamics = [](PlayListEntry*) { HALMORA_PENDING("ReleaseDynamicsState"); },
    .copyEqBlock = [](PlayListEntry*, const PlayListEntry*) -> bool
    {
        HALMORA_PENDING("CreateObjectEqBlock");
        return false;
    },
    .copyDynamicsBlock = [](PlayListEntry*, const PlayListEntry*, int32_t) -> bool
    {
        HALMORA_PENDING("GetObjectDynamicsBlock");
        return false;
    },
    .playPosition = [](const ProjektInfo*) -> int64_t
    {
        HALMORA_PENDING("GetPlayPosition");
        return -1;
    },
    .playRange = [](int64_t*, int64_t*) -> bool
    {
        HALMORA_PENDING("GetPlayRange");
        return false;
    },
    .scrubbingActive = []() -> bool
    {
        HALMORA_PENDING_RT("IsScrubbingActive");
        return false;
    },
    .relocatePlayback = [](ProjektInfo*, int64_t) { HALMORA_PENDING("RelocatePlayback"); },
}};
const TableRegistration<PlaybackServices> g_playbackRegistration{"PlaybackServices"};
} // namespace

template <> ServiceTable<PlaybackServices>& Storage<PlaybackServices>()
{
    return g_playbackServices;
}
} // namespace halmora::seams
