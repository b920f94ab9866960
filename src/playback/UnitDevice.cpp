// The units' device halves on the device layer's wave-out units.
#include "playback/UnitDevice.h"

#include "devices/DeviceOptions.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "playback/AudioOutUnit.h"

#include <algorithm>
#include <cstdio>

namespace halmora
{
namespace
{
WaveOutUnit* DeviceHalf(const AudioOutUnit* unit) { return unit ? GetWaveOutUnit(unit->aou_Index) : nullptr; }
} // namespace

uint32_t OpenUnitOutput(AudioOutUnit* unit, int32_t device, const WAVEFORMATEX* format, bool query)
{
    WaveOutUnit* w = DeviceHalf(unit);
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

uint32_t CloseUnitOutput(AudioOutUnit* unit)
{
    WaveOutUnit* w = DeviceHalf(unit);
    if (!w)
        return MMSYSERR_INVALPARAM;
    const MMRESULT r = CloseWaveOutDevice(w);
    if (r == MMSYSERR_NOERROR)
        unit->aou_Handle = 0;
    return r;
}

void AttachUnitBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header, uint8_t* data)
{
    WaveOutUnit* w = DeviceHalf(unit);
    if (!w || block < 0 || block >= kMaxUnitBlocks)
        return;
    w->aou_Hdr[block] = header;
    w->aou_Data[block] = data;
    w->aou_BlockRec[block].device = header ? w->aou_hWaveOut : nullptr;
}

uint32_t PrepareUnitHeader(AudioOutUnit* unit, WAVEHDR* header)
{
    WaveOutUnit* w = DeviceHalf(unit);
    return w ? PrepareWaveOutHeader(w, w->aou_hWaveOut, header) : MMSYSERR_INVALPARAM;
}

uint32_t UnprepareUnitHeader(AudioOutUnit* unit, WAVEHDR* header)
{
    WaveOutUnit* w = DeviceHalf(unit);
    return w ? UnprepareWaveOutHeader(w, w->aou_hWaveOut, header) : MMSYSERR_INVALPARAM;
}

int32_t WriteUnitBlock(AudioOutUnit* unit, int32_t block, WAVEHDR* header)
{
    WaveOutUnit* w = DeviceHalf(unit);
    if (!w || block < 0 || block >= kMaxUnitBlocks)
        return static_cast<int32_t>(MMSYSERR_INVALPARAM);
    return WriteWaveOutBlock(w, &w->aou_BlockRec[block], header);
}

uint32_t StopUnitDevice(AudioOutUnit* unit) { return ResetWaveOut(DeviceHalf(unit)); }
uint32_t RestartUnitDevice(AudioOutUnit* unit) { return RestartWaveOut(DeviceHalf(unit)); }

// Frames played: the byte position over the unit's frame size (not a fixed 4 bytes).
int32_t UnitDevicePeriodFrames(AudioOutUnit* unit)
{
    WaveOutUnit* w = DeviceHalf(unit);
    if (!w || !w->aou_hWaveOut || w->aou_hWaveOut == AsioWaveOutHandle())
        return 0;
    return audio::WaveOutPeriodFrames(w->aou_hWaveOut);
}

int64_t UnitDevicePosition(AudioOutUnit* unit)
{
    WaveOutUnit* w = DeviceHalf(unit);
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

bool OutputDeviceName(int32_t device, char* name, int32_t size)
{
    if (!name || size < 1)
        return false;
    char full[256] = {};
    WAVEOUTCAPSA caps{};
    const bool ok = device >= 0 && GetWaveOutDeviceName(device, &caps, full) == MMSYSERR_NOERROR;
    std::snprintf(name, static_cast<size_t>(size), "%s", ok ? full : "");
    return ok;
}

bool InputDeviceName(int32_t device, char* name, int32_t size)
{
    if (!name || size < 1)
        return false;
    char full[256] = {};
    WAVEINCAPSA caps{};
    const bool ok = device >= 0 && GetWaveInDeviceName(device, &caps, full) == MMSYSERR_NOERROR;
    std::snprintf(name, static_cast<size_t>(size), "%s", ok ? full : "");
    return ok;
}

int32_t LinkedDevicePairs(AudioOutUnit* unit)
{
    WaveOutUnit* w = DeviceHalf(unit);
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
void LinkDeviceGroups()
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

int32_t StartLinkedDevices() { return IsAsioDeviceMode() ? 1 : SendAllMultiChannelBlocks(); }

int32_t SendLinkedBlock(AudioOutUnit* unit, WAVEHDR* header)
{
    return SendMultiChannelBlockSet(DeviceHalf(unit), header, 0) & 1;
}
} // namespace halmora
