#include "devices/EngineClient.h"

#include "platform/base/Pending.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceState.h"
#include "playback/EffectChains.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/RenderWorkers.h"
#include "playback/TrackQueries.h"

#include <array>
#include <cstring>

namespace halmora
{
namespace
{
// Without an engine nothing plays: blocks are dropped, nothing is rendered or carried.
constexpr DeviceEngineClient kStandIn{
    .prepareRender = []() -> int32_t
    {
        HALMORA_PENDING("StartAsioRenderWorkers");
        return 0;
    },
    .stopRender = [] { HALMORA_PENDING("StopAsioRenderWorkers"); },
    .stop = [] { HALMORA_PENDING("StopPlayThread"); },
    .blockDone = [](WAVEHDR*, int32_t) { HALMORA_PENDING_RT("WomDone"); },
    .processBlock = [](WAVEHDR*, uint32_t) -> int32_t
    {
        HALMORA_PENDING_RT("SendOneBuffer");
        return 0;
    },
    .wake = [] { HALMORA_PENDING_RT("WakePlayThread"); },
    .renderWorkers = []() -> int32_t
    {
        HALMORA_PENDING_RT("GetAsioWorkerCount");
        return 0;
    },
    .playing = []() -> bool
    {
        HALMORA_PENDING_RT("IsPlaying");
        return false;
    },
    .multiUnit = []() -> bool
    {
        HALMORA_PENDING_RT("MultiUnitWord");
        return false;
    },
    .bouncing = [](uint64_t* flags) -> bool
    {
        if (flags)
            *flags = 0;
        HALMORA_PENDING_RT("BounceState");
        return false;
    },
    .playProject = []() -> ProjektInfo*
    {
        HALMORA_PENDING_RT("GetPlayProjekt");
        return nullptr;
    },
    .playPosition = [](const ProjektInfo*) -> int64_t
    {
        HALMORA_PENDING_RT("GetPlayPosition");
        return 0;
    },
    .playFactor = []() -> double
    {
        HALMORA_PENDING_RT("GetPlayFactor");
        return 1.0;
    },
    .blockFrames = []() -> int32_t
    {
        HALMORA_PENDING("EngineBlockFrames");
        return 0;
    },
    .deviceCounts = [](int32_t, int32_t) { HALMORA_PENDING("SetOutputDeviceCounts"); },
    .unitOfDevice = [](int32_t) -> int32_t
    {
        HALMORA_PENDING("FindUnitForPort");
        return -1;
    },
    .outputUsed = [](ProjektInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING("IsOutputDeviceUsedByProject");
        return 1;
    },
    .trackSilent = [](ProjektInfo*, SampleInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING("IsTrackSilent");
        return 0;
    },
    .nonAudioTrack = [](const SampleInfo*) -> bool
    {
        HALMORA_PENDING("IsNonAudioTrack");
        return false;
    },
    .channelMix = [](const ::MixerChannel*, ChannelMixValues*) -> bool
    {
        HALMORA_PENDING("ChannelMixValues");
        return false;
    },
};

using Entry = void (*)();
constexpr size_t kEntries = sizeof(DeviceEngineClient) / sizeof(Entry);
static_assert(sizeof(DeviceEngineClient) == kEntries * sizeof(Entry), "the client holds function pointers only");

// Every entry that `over` sets replaces the one of `base`.
DeviceEngineClient Merged(const DeviceEngineClient& base, const DeviceEngineClient& over)
{
    std::array<Entry, kEntries> b{}, o{};
    std::memcpy(b.data(), &base, sizeof base);
    std::memcpy(o.data(), &over, sizeof over);
    for (size_t i = 0; i < kEntries; ++i)
        if (o[i])
            b[i] = o[i];
    DeviceEngineClient result;
    std::memcpy(&result, b.data(), sizeof result);
    return result;
}

// The playback engine's entries.
constexpr DeviceEngineClient kEngine{
    .prepareRender = []() -> int32_t
    {
        int32_t count = 0;
        StartAsioMultiCpuThreads(&count, 0);
        return count;
    },
    .stopRender = &StopAsioRenderWorkers,
    .stop = &StopPlayThread,
    .blockDone = [](WAVEHDR* header, int32_t noWake) { WomDone_Corvi35Callback(WOM_DONE, header, noWake); },
    .processBlock = [](WAVEHDR* header, uint32_t flags) -> int32_t
    { return SendOneBuffer(header, static_cast<int32_t>(flags & 1)); },
    .wake = &WakePlayThread,
    .renderWorkers = &GetAsioWorkerCount,
    .playing = []() -> bool { return GetPlayStateWords().playing != 0; },
    .multiUnit = []() -> bool { return GetPlayStateWords().multiUnit != 0; },
    .bouncing = [](uint64_t* flags) -> bool
    {
        const uint64_t active = GetActiveBounceFlags();
        if (flags)
            *flags = active;
        return active != 0 || GetBounceStateWord() != 0;
    },
    .playProject = []() -> ProjektInfo* { return GetPlayProjekt(0); },
    .playPosition = [](const ProjektInfo* project) -> int64_t { return GetPlayPosition(project, 0); },
    .playFactor = []() -> double { return GetPlayFactor(0); },
    .blockFrames = &EngineBlockFrames,
    .deviceCounts = &SetOutputDeviceCounts,
    .unitOfDevice = [](int32_t device) -> int32_t
    {
        const AudioOutUnit* unit = FindUnitForPort(device);
        return unit ? unit->aou_Index : -1;
    },
    .outputUsed = &IsOutputDeviceUsedByProject,
    .trackSilent = &IsTrackSilent,
    .nonAudioTrack = &IsNonAudioTrack,
    .channelMix = [](const ::MixerChannel* channel, ChannelMixValues* values) -> bool
    {
        if (!channel || !values)
            return false;
        values->volume = channel->mc_Volume;
        values->rightVolume = channel->mc_Volume2 != kUnsetValue ? channel->mc_Volume2 : channel->mc_Volume;
        values->panFlags = channel->mc_PanFlags;
        values->pan = channel->mc_Pan;
        values->output = channel->mc_Output;
        return true;
    },
};

constinit DeviceEngineClient g_registered = kEngine;
constinit DeviceEngineClient g_current = kEngine;
} // namespace

const DeviceEngineClient& EngineClient() { return g_current; }

void RegisterEngineClient(const DeviceEngineClient& client)
{
    g_registered = Merged(kStandIn, client);
    g_current = g_registered;
}

void OverrideEngineClient(const DeviceEngineClient& client) { g_current = Merged(g_current, client); }

void ResetEngineClient() { g_current = g_registered; }
} // namespace halmora
