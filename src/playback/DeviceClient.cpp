// The engine on the device layer: the callbacks it registers with the devices (a block came
// back, the next block of a merged device, the wake of the "Play" thread, the render workers,
// the play state the devices follow) and its units' device halves opened, fed and stopped
// through the device layer's functions.
#include "playback/DeviceClient.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DiskCache.h"
#include "devices/EngineClient.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "playback/AudioOutUnit.h"
#include "playback/BounceState.h"
#include "playback/EffectChains.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/PortTables.h"
#include "playback/RenderWorkers.h"
#include "playback/SampleConvert.h"
#include "playback/TrackQueries.h"
#include "playback/seams/UnitDeviceServices.h"

#include <algorithm>
#include <cstdio>

namespace halmora
{
namespace
{
WaveOutUnit* PlaybackDeviceHalf(const AudioOutUnit* unit) { return unit ? GetWaveOutUnit(unit->aou_Index) : nullptr; }

uint32_t PlaybackOpenDevice(AudioOutUnit* unit, int32_t device, const WAVEFORMATEX* format, bool query)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w || !format)
        return MMSYSERR_INVALPARAM;
    WAVEFORMATEX f = *format;
    if (query)
        return OpenWaveOutDevice(w, nullptr, device, &f, WAVE_FORMAT_QUERY, 0);
    HWAVEOUT handle = nullptr;
    const MMRESULT r = OpenWaveOutDevice(w, &handle, device, &f, 0, 0);
    if (r != MMSYSERR_NOERROR)
        return r;
    if (!w->aou_hWaveOut)
        w->aou_hWaveOut = handle;
    // Held until the units start together: the preload only queues.
    PauseWaveOut(w);
    unit->aou_Handle = reinterpret_cast<uint64_t>(handle);
    // A port of a multichannel device shares its handle: the group's driver writes for it.
    unit->aou_Options &= ~UnitOptionGroupBits;
    if (w->aou_Flags & kUnitSharedHandle)
        unit->aou_Options |= UnitOptionPartnerWrites | UnitOptionGroupMember;
    return r;
}

uint32_t PlaybackCloseDevice(AudioOutUnit* unit)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w)
        return MMSYSERR_INVALPARAM;
    const MMRESULT r = CloseWaveOutDevice(w);
    if (r == MMSYSERR_NOERROR)
        unit->aou_Handle = 0;
    return r;
}

void PlaybackAttachBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header, uint8_t* data)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w || block < 0 || block >= kMaxUnitBlocks)
        return;
    w->aou_Hdr[block] = header;
    w->aou_Data[block] = data;
    w->aou_BlockRec[block].device = header ? w->aou_hWaveOut : nullptr;
}

uint32_t PlaybackPrepareHeader(AudioOutUnit* unit, WAVEHDR* header)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    return w ? PrepareWaveOutHeader(w, w->aou_hWaveOut, header) : MMSYSERR_INVALPARAM;
}

uint32_t PlaybackUnprepareHeader(AudioOutUnit* unit, WAVEHDR* header)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    return w ? UnprepareWaveOutHeader(w, w->aou_hWaveOut, header) : MMSYSERR_INVALPARAM;
}

int32_t PlaybackWriteBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w || block < 0 || block >= kMaxUnitBlocks)
        return static_cast<int32_t>(MMSYSERR_INVALPARAM);
    return WriteWaveOutBlock(w, &w->aou_BlockRec[block], header);
}

uint32_t PlaybackStopDevice(AudioOutUnit* unit) { return ResetWaveOut(PlaybackDeviceHalf(unit)); }
uint32_t PlaybackRestartDevice(AudioOutUnit* unit) { return RestartWaveOut(PlaybackDeviceHalf(unit)); }

// Frames played: the byte position over the unit's frame size (not a fixed 4 bytes).
int32_t PlaybackDevicePeriod(AudioOutUnit* unit)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w || !w->aou_hWaveOut || w->aou_hWaveOut == AsioWaveOutHandle())
        return 0;
    return audio::WaveOutPeriodFrames(w->aou_hWaveOut);
}

int64_t PlaybackDevicePosition(AudioOutUnit* unit)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    // -1: the output reports no position (ASIO, or the device refused).
    if (!w || !w->aou_hWaveOut || w->aou_hWaveOut == AsioWaveOutHandle())
        return -1;
    MMTIME t{};
    t.wType = TIME_BYTES;
    if (waveOutGetPosition(w->aou_hWaveOut, &t, sizeof t) != MMSYSERR_NOERROR)
        return -1;
    // A linked group's device plays the merged frames of all its pairs.
    const int64_t channels = unit->aou_LinkedPairs > 0 ? 2 * unit->aou_LinkedPairs + 2 : unit->aou_Channels;
    const int64_t frame = channels * unit->aou_BytesPerSample;
    if (t.wType == TIME_SAMPLES)
        return t.u.sample;
    return frame > 0 ? static_cast<int64_t>(t.u.cb) / frame : -1;
}

int32_t PlaybackStartOutput(ProjektInfo* project, uint64_t flags)
{
    return StartAudioOutput(project, static_cast<uint32_t>(flags));
}

bool PlaybackDeviceName(int32_t device, char* name, int32_t size)
{
    if (!name || size < 1)
        return false;
    char full[256] = {};
    WAVEOUTCAPSA caps{};
    const bool ok = device >= 0 && GetWaveOutDeviceName(device, &caps, full) == MMSYSERR_NOERROR;
    std::snprintf(name, static_cast<size_t>(size), "%s", ok ? full : "");
    return ok;
}

bool PlaybackInputDeviceName(int32_t device, char* name, int32_t size)
{
    if (!name || size < 1)
        return false;
    char full[256] = {};
    WAVEINCAPSA caps{};
    const bool ok = device >= 0 && GetWaveInDeviceName(device, &caps, full) == MMSYSERR_NOERROR;
    std::snprintf(name, static_cast<size_t>(size), "%s", ok ? full : "");
    return ok;
}

int32_t PlaybackLinkedPairs(AudioOutUnit* unit)
{
    WaveOutUnit* w = PlaybackDeviceHalf(unit);
    if (!w || !(w->aou_Flags & kUnitSharedHandle) || IsAsioDeviceMode())
        return 0;
    const DevicePortEntry* entry = GetOutputPortEntry(w->Device());
    if (!entry)
        return 0;
    const DevicePortEntry* device = entry->dp_MultiFlags & kPortIsPair ? GetOutputPortEntry(entry->dp_PairLink) : entry;
    const int32_t pairs = std::max(device ? device->dp_PairsOpen : 0, entry->dp_PairsOpen);
    return std::clamp(pairs, 0, 3);
}

// The driver of each group writes the merged blocks: its buffers hold all pairs. Its device is
// held until the units start (the opening could not pause a port that was not its driver yet).
void PlaybackLinkDeviceGroups()
{
    if (IsAsioDeviceMode())
        return;
    ChooseMultiChannelMasters();
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
    {
        WaveOutUnit* w = GetWaveOutUnit(i);
        AudioOutUnit* u = w ? GetAudioOutUnit(i) : nullptr;
        if (!u)
            continue;
        u->aou_Options &= ~(UnitOptionGroupDriver | UnitOptionGroupBuffers);
        w->aou_Flags &= ~kUnitBlocksForMerge;
        if ((w->aou_Flags & kUnitMaster) && (w->aou_Flags & kUnitSharedHandle) && u->aou_State != UnitClosed)
        {
            u->aou_Options |= UnitOptionGroupDriver | UnitOptionGroupBuffers;
            w->aou_Flags |= kUnitBlocksForMerge;
            PauseWaveOut(w);
        }
    }
}

int32_t PlaybackStartLinkedDevices() { return IsAsioDeviceMode() ? 1 : SendAllMultiChannelBlocks(); }

int32_t PlaybackSendLinkedBlock(AudioOutUnit* unit, WAVEHDR* header)
{
    return SendMultiChannelBlockSet(PlaybackDeviceHalf(unit), header, 0) & 1;
}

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

void RegisterPlaybackWithDevices()
{
    RegisterEngineClient(kEngine);
    UnitDeviceServices s{};
    s.openDevice = &PlaybackOpenDevice;
    s.closeDevice = &PlaybackCloseDevice;
    s.attachBlock = &PlaybackAttachBlock;
    s.prepareHeader = &PlaybackPrepareHeader;
    s.unprepareHeader = &PlaybackUnprepareHeader;
    s.writeBlock = &PlaybackWriteBlock;
    s.stopDevice = &PlaybackStopDevice;
    s.restartDevice = &PlaybackRestartDevice;
    s.devicePosition = &PlaybackDevicePosition;
    s.devicePeriodFrames = &PlaybackDevicePeriod;
    s.startDeviceOutput = &PlaybackStartOutput;
    s.deviceName = &PlaybackDeviceName;
    s.asioOutput = [] { return IsAsioDeviceMode(); };
    s.showAsioControlPanel = [] { ShowAsioControlPanel(); };
    s.inputDeviceName = &PlaybackInputDeviceName;
    s.linkedPairs = &PlaybackLinkedPairs;
    s.linkDeviceGroups = &PlaybackLinkDeviceGroups;
    s.startLinkedDevices = &PlaybackStartLinkedDevices;
    s.sendLinkedBlock = &PlaybackSendLinkedBlock;
    s.diskCacheRead = &ReadFromDiskCacheForRender;
    s.diskCachePosition = &UpdateCachePosition;
    InstallUnitDeviceServices(s);
}
} // namespace halmora
