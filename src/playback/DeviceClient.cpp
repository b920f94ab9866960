// The engine on the device layer: the callbacks it registers with the devices (a block came
// back, the next block of a merged device, the wake of the "Play" thread, the render workers,
// the play state the devices follow). The units' device halves are playback/UnitDevice.cpp.
#include "playback/DeviceClient.h"

#include "devices/AsioEngine.h"
#include "devices/EngineClient.h"
#include "devices/WaveOut.h"
#include "dsp/BounceState.h"
#include "playback/AudioOutUnit.h"
#include "playback/EffectChains.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/PortTables.h"
#include "playback/RenderWorkers.h"
#include "playback/SampleConvert.h"
#include "playback/TrackQueries.h"
#include "playback/Transport.h"

namespace halmora
{
namespace
{
// The engine's callbacks.
constexpr DeviceEngineClient kEngine{
    .start = []
    {
        LoadPortLists(false);
        StartPlayThread();
    },
    .prepareRender = []() -> int32_t
    {
        int32_t count = 0;
        StartAsioMultiCpuThreads(&count, 0);
        return count;
    },
    .stopRender = &StopAsioRenderWorkers,
    .stop = &StopPlayThread,
    .stopOutput = &StopOutput,
    .blockDone = [](WAVEHDR* header, int32_t noWake) { WomDone_Corvi35Callback(WOM_DONE, header, noWake); },
    .processBlock = [](WAVEHDR* header, uint32_t flags) -> int32_t
    { return SendOneBuffer(header, static_cast<int32_t>(flags & 1)); },
    .wake = &WakePlayThread,
    .renderWorkers = &GetAsioWorkerCount,
    .unit = [](int32_t index, DeviceUnitView* view) -> bool
    {
        AudioOutUnit* u = index >= 0 && index < kAudioOutUnitCount ? GetAudioOutUnit(index) : nullptr;
        if (!u || !view)
            return false;
        view->device = u->aou_Device;
        view->started = u->aou_State.load() == UnitStarted;
        view->project = u->aou_Projekt;
        view->channels = u->aou_Channels;
        view->bits = u->aou_BitsPerSample;
        view->blockCount = u->aou_BufferCount;
        view->blockBytes = u->aou_BlockBytes;
        view->queuedBlocks = &u->aou_QueuedBlocks;
        return true;
    },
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
    .packTo24 = [](uint8_t* destination, const float* source, int32_t values, int32_t mode)
    { FloatTo24BitDithered(destination, source, 0, 0, values, nullptr, nullptr, mode, nullptr); },
};
} // namespace

void RegisterPlaybackWithDevices() { RegisterEngineClient(kEngine); }
} // namespace halmora
