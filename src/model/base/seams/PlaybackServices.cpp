// The pending stand-ins of PlaybackServices, the table of the playback engine: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/base/seams/PlaybackServices.h"

#include "platform/base/Pending.h"

#include <algorithm>
#include <cmath>

namespace halmora::seams
{
namespace
{
int32_t RoundWithoutDither(float v, float scale, float low, float high)
{
    return static_cast<int32_t>(std::lrint(std::clamp(v * scale, low, high)));
}

constinit ServiceTable<PlaybackServices> g_playbackServices{PlaybackServices{
    .isPlaying = []() -> bool
    {
        HALMORA_PENDING("PlaybackRunning");
        return false;
    },
    .floatEngine = []() -> bool
    {
        HALMORA_PENDING("EngineSampleFormat");
        return true;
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
    .bounceRunning = []() -> bool
    {
        HALMORA_PENDING("GetBounceStateWord");
        return false;
    },
    .startPlayThread = []() { HALMORA_PENDING("StartPlayThread"); },
    .releaseOutputReferences = [](ProjektInfo*) { HALMORA_PENDING("SetPlayProjekt"); },
    .audioOutUnits = [](size_t* unitSize) -> const void*
    {
        HALMORA_PENDING("AudioOutUnits");
        if (unitSize) *unitSize = 0;
        return nullptr;
    },
    .refreshMixer = [](ProjektInfo*) { HALMORA_PENDING("RefreshMixer"); },
    .ditherNoiseTable = []() -> const float*
    {
        HALMORA_PENDING("DitherNoiseTable");
        static const float silence[80000] = {};
        return silence;
    },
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
    .prepareOutputDithers = [](int32_t, int32_t, int32_t) -> void*
    {
        HALMORA_PENDING("PrepareOutputDithers");
        return nullptr;
    },
    .freeOutputDithers = [](void*) { HALMORA_PENDING("FreeOutputDithers"); },
    .floatTo16 = [](void*, int16_t* destination, const float* source, int32_t count, uint32_t)
    {
        HALMORA_PENDING("FloatTo16BitDithered");
        for (int32_t i = 0; i < count; ++i)
            destination[i] = static_cast<int16_t>(RoundWithoutDither(source[i], 32768.0f, -32768.0f, 32767.0f));
    },
    .floatTo24 = [](void*, uint8_t* destination, const float* source, int32_t count, uint32_t)
    {
        HALMORA_PENDING("FloatTo24BitDithered");
        for (int32_t i = 0; i < count; ++i)
        {
            const auto v = static_cast<uint32_t>(RoundWithoutDither(source[i], 8388608.0f, -8388608.0f, 8388607.0f));
            destination[3 * i] = static_cast<uint8_t>(v);
            destination[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            destination[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
    },
    .floatTo32 = [](void*, int32_t* destination, const float* source, int32_t count, uint32_t)
    {
        HALMORA_PENDING("FloatTo32BitDithered");
        for (int32_t i = 0; i < count; ++i)
        {
            const double v =
                std::clamp(static_cast<double>(source[i]) * 2147483648.0, -2147483648.0, 2147483647.0);
            destination[i] = static_cast<int32_t>(std::llrint(v));
        }
    },
}};
const TableRegistration<PlaybackServices> g_playbackRegistration{"PlaybackServices"};
} // namespace

template <> ServiceTable<PlaybackServices>& Storage<PlaybackServices>()
{
    return g_playbackServices;
}
} // namespace halmora::seams
