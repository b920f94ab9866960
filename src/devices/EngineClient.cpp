#include "devices/EngineClient.h"

#include "platform/base/Pending.h"

#include <array>
#include <cstring>

namespace halmora
{
namespace
{
// Without an engine nothing plays: blocks are dropped, nothing is rendered or carried.
constexpr DeviceEngineClient kStandIn{
    .start = [] { HALMORA_PENDING("StartPlayThread"); },
    .prepareRender = []() -> int32_t
    {
        HALMORA_PENDING("StartAsioRenderWorkers");
        return 0;
    },
    .stopRender = [] { HALMORA_PENDING("StopAsioRenderWorkers"); },
    .stop = [] { HALMORA_PENDING("StopPlayThread"); },
    .stopOutput = [](int32_t) { HALMORA_PENDING("StopOutput"); },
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
    .unit = [](int32_t, DeviceUnitView*) -> bool
    {
        HALMORA_PENDING_RT("AudioOutUnit");
        return false;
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
    .scrubbing = []() -> bool
    {
        HALMORA_PENDING_RT("IsScrubbingActive");
        return false;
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
    .packTo24 = [](uint8_t* destination, const float*, int32_t values, int32_t)
    {
        HALMORA_PENDING("FloatTo24BitDithered");
        if (destination && values > 0)
            std::memset(destination, 0, static_cast<size_t>(values) * 3);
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

constinit DeviceEngineClient g_registered = kStandIn;
constinit DeviceEngineClient g_current = kStandIn;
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
