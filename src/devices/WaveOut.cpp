// Wave-out devices, the ASIO slot ring, multichannel devices as stereo pairs, and the device
// layer's start and end.
#include "devices/WaveOut.h"

#include "devices/AsioEngine.h"
#include "devices/AsioProcess.h"
#include "devices/AsioRender.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/SyncPorts.h"
#include "devices/DiskCache.h"
#include "devices/OverviewBuilder.h"
#include "devices/WaveIn.h"
#include "model/base/Diagnostics.h"
#include "model/base/EngineLocks.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "model/projects/ProjektLists.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/MmTimer.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "model/base/Diagnostics.h"
#include "osal/seams/AppServices.h"
#include "model/seams/BatchServices.h"
#include "model/seams/MidiServices.h"
#include "devices/LowLatencyMonitor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace halmora
{
namespace
{
constexpr int32_t kSettingNoPlayStartStopFades = 8;

WaveOutUnit g_waveOutUnits[kAudioOutUnitCount];
DevicePortEntry g_mmePorts[kMaxWaveOutEntries];
DevicePortEntry g_asioPorts[kMaxWaveOutEntries];
DeviceLayerState g_deviceLayer;

int32_t WaveDevCount() { return g_ProjectStore ? g_ProjectStore->sb_WaveOutDevCount : 0; }
int32_t WavePairCount() { return g_ProjectStore ? g_ProjectStore->sb_WaveOutPairCount : 0; }

bool WaveIsAsio() { return IsAsioDeviceMode(); }
bool WaveIsPhysical(int32_t index) { return index >= 0 && index < WaveDevCount(); }
bool WaveIsPairEntry(int32_t index)
{
    return index >= WaveDevCount() && index < WaveDevCount() + WavePairCount() &&
           (g_mmePorts[index].dp_MultiFlags & kPortIsPair);
}

int32_t WaveBytesPerSample(const WaveOutUnit* u) { return std::max(u->Bits() / 8, 1); }

bool WaveIsAsioHandle(const WaveOutUnit* u) { return u && u->aou_hWaveOut == AsioWaveOutHandle(); }

// A unit on a physical device, or the master of a multichannel device, talks to the device.
bool WaveGatePasses(const WaveOutUnit* u)
{
    if (!u)
        return true;
    return !WaveIsPairEntry(u->Device()) || (u->aou_Flags & kUnitMaster);
}

MMRESULT WaveOpen(HWAVEOUT* handle, int32_t device, const WAVEFORMATEX* format, WaveOutUnit* unit, DWORD flags)
{
    return waveOutOpen(handle, static_cast<UINT>(device), format, reinterpret_cast<DWORD_PTR>(&WaveOutCallback),
                       reinterpret_cast<DWORD_PTR>(unit), CALLBACK_FUNCTION | flags);
}

// A plain open, the extensible form first when "Flags4" bit 14 asks for it.
MMRESULT WavePlainOpen(WaveOutUnit* unit, HWAVEOUT* handle, int32_t device, WAVEFORMATEX* format, DWORD flags)
{
    if (!(flags & WAVE_FORMAT_QUERY))
        halmora::seams::Batch().reserveAudioDevice(device, true);
    if (OptionBit(4, kFlags4ExtensibleWave))
    {
        const WAVEFORMATEXTENSIBLE x = MakeExtensibleFormat(*format, format->nChannels, format->nChannels == 1 ? 4u : 3u);
        if (WaveOpen(handle, device, &x.Format, unit, flags) == MMSYSERR_NOERROR)
            return MMSYSERR_NOERROR;
    }
    return WaveOpen(handle, device, format, unit, flags);
}

void WaveMarkDone(WAVEHDR* h)
{
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

int32_t WaveBlockOfHeader(const WaveOutUnit* u, const WAVEHDR* h)
{
    for (int32_t b = 0; b < kMaxUnitBlocks; ++b)
        if (u->aou_Hdr[b] == h)
            return b;
    return -1;
}

void WaveCopySample(uint8_t* to, const uint8_t* from, int32_t bytes) { std::memmove(to, from, static_cast<size_t>(bytes)); }
} // namespace

WAVEFORMATEXTENSIBLE MakeExtensibleFormat(const WAVEFORMATEX& f, WORD channels, DWORD mask)
{
    WAVEFORMATEXTENSIBLE x{};
    x.Format = f;
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.nChannels = channels;
    x.Format.nBlockAlign = static_cast<WORD>(f.wBitsPerSample * channels / 8);
    x.Format.nAvgBytesPerSec = x.Format.nBlockAlign * f.nSamplesPerSec;
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = f.wBitsPerSample;
    x.dwChannelMask = mask;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return x;
}

WaveOutUnit* GetWaveOutUnit(int32_t index)
{
    return index >= 0 && index < kAudioOutUnitCount ? &g_waveOutUnits[index] : nullptr;
}

WaveOutUnit* GetWaveOutUnitOfDevice(int32_t device)
{
    return GetWaveOutUnit(EngineClient().unitOfDevice(device));
}

DevicePortEntry* GetOutputPortEntry(int32_t index)
{
    if (index < 0 || index >= kMaxWaveOutEntries)
        return nullptr;
    return WaveIsAsio() ? &g_asioPorts[index] : &g_mmePorts[index];
}

DeviceLayerState& GetDeviceLayerState() { return g_deviceLayer; }

void CountWaveDevices(LONG* inputs, LONG* outputs)
{
    if (inputs) *inputs = static_cast<LONG>(std::min<UINT>(waveInGetNumDevs(), kMaxWaveOutEntries));
    if (outputs) *outputs = static_cast<LONG>(std::min<UINT>(waveOutGetNumDevs(), kMaxWaveOutEntries));
}

void InitDeviceUnits()
{
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
    {
        WaveOutUnit& u = g_waveOutUnits[i];
        u.index = i;
        u.aou_hWaveOut = nullptr;
        u.aou_Flags = 0;
        u.aou_Lead = 0;
        for (int32_t b = 0; b < kMaxUnitBlocks; ++b)
        {
            u.aou_BlockRec[b] = WaveBlockRecord{};
            u.aou_Hdr[b] = nullptr;
            u.aou_Data[b] = nullptr;
        }
        u.aou_Written.store(0);
        u.aou_LastDevPos = u.aou_PosOffset = 0;
        u.aou_LostBlocks.store(0);
        ResetAsioOutputSlots(&u);
    }
}

int32_t BuildPairEntries(DevicePortEntry* ports, int32_t devices, int32_t limit,
                         bool (*takes)(int32_t device, const WAVEFORMATEX* format))
{
    struct Layout
    {
        int32_t pairs;
        WORD channels;
        DWORD mask;
    };
    static const Layout kLayouts[] = {{3, 8, 0xFF}, {2, 6, 0x3F}, {1, 4, 0x33}};
    int32_t made = 0;
    int32_t next = devices;
    for (int32_t d = 0; d < devices; ++d)
    {
        DevicePortEntry& entry = ports[d];
        entry = DevicePortEntry{};
        const WAVEFORMATEX base{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        for (const Layout& l : kLayouts)
        {
            if (made + devices + l.pairs > limit)
                continue;
            const WAVEFORMATEXTENSIBLE x = MakeExtensibleFormat(base, l.channels, l.mask);
            if (!takes(d, &x.Format))
                continue;
            entry.dp_PairCount = l.pairs;
            entry.dp_PairLink = next;
            entry.dp_MultiFlags |= kPortHasPairs;
            for (int32_t k = 0; k < l.pairs; ++k)
            {
                DevicePortEntry& pair = ports[next + k];
                pair = DevicePortEntry{};
                pair.dp_MultiFlags = kPortIsPair;
                pair.dp_PairCount = l.pairs;
                pair.dp_PairLink = d;
            }
            next += l.pairs;
            made += l.pairs;
            break;
        }
    }
    return made;
}

void NamePairEntry(char* deviceName, int32_t size, int32_t k, char* name)
{
    char suffix[32];
    halmora::Format(suffix, sizeof suffix, " (%ld+%ld)", 3 + 2 * k, 4 + 2 * k);
    const std::string full = std::string(deviceName) + suffix;
    halmora::Format(deviceName, static_cast<size_t>(size), "%s", full.c_str());
    if (name)
        halmora::Format(name, 64, "%s", full.c_str());
}

bool PrepareAsioOpen(const WAVEFORMATEX* format)
{
    if (!EnsureAsioRunning(1))
        return false;
    const int32_t rate = GetAsioDriverSampleRate();
    if (rate != static_cast<int32_t>(format->nSamplesPerSec))
    {
        ASIOSetSampleRate(format->nSamplesPerSec);
        SetAsioSampleRateValue(GetAsioDriverSampleRate());
    }
    else
        SetAsioSampleRateValue(rate);
    halmora::seams::App().clearSettingsChangedWarning();
    return true;
}

void InitMultiChannelMMEPlayback()
{
    if (!g_ProjectStore)
        return;
    g_ProjectStore->sb_WaveOutPairCount = 0;
    // Entries of an earlier set-up go: a device must not keep pairs it no longer has.
    for (DevicePortEntry& entry : g_mmePorts)
        entry = DevicePortEntry{};
    const int32_t n = static_cast<int32_t>(waveOutGetNumDevs());
    if (halmora::model::Settings().noMultiChannelMme() ||
        !OptionBit(4, kFlags4ExtensibleWave) || n >= kMaxWaveOutEntries)
    {
        EngineClient().deviceCounts(WaveDevCount(), 0);
        return;
    }
    try
    {
        g_ProjectStore->sb_WaveOutPairCount = BuildPairEntries(
            g_mmePorts, n, kMaxWaveOutEntries, [](int32_t device, const WAVEFORMATEX* format) {
                return waveOutOpen(nullptr, static_cast<UINT>(device), format, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
            });
    }
    catch (...)
    {
        halmora::model::CountDiagnosticMessage("InitMultiChannelMMEPlayback");
    }
    EngineClient().deviceCounts(WaveDevCount(), WavePairCount());
}

int32_t GetWaveOutDeviceCount(uint32_t flags)
{
    if (WaveIsAsio())
    {
        const int32_t cached = g_deviceLayer.cachedOutputCount.load();
        if ((flags & 0x20) && cached >= 0)
            return cached;
        if (IsAsioRunning() || EnsureAsioRunning(0))
        {
            const int32_t count = std::min(GetAsioEngine().outputChannels / 2, kMaxWaveOutEntries);
            g_deviceLayer.cachedOutputCount.store(count);
            return count;
        }
    }
    return static_cast<int32_t>(std::min<UINT>(waveOutGetNumDevs(), kMaxWaveOutEntries));
}

MMRESULT GetWaveOutDeviceName(int32_t index, WAVEOUTCAPSA* caps, char* name)
{
    WAVEOUTCAPSA local{};
    WAVEOUTCAPSA* c = caps ? caps : &local;
    if (WaveIsPairEntry(index))
    {
        const DevicePortEntry& pair = g_mmePorts[index];
        const int32_t device = pair.dp_PairLink;
        const MMRESULT r = waveOutGetDevCapsA(static_cast<UINT_PTR>(device), c, sizeof *c);
        if (r != MMSYSERR_NOERROR)
            return r;
        NamePairEntry(c->szPname, sizeof c->szPname, index - g_mmePorts[device].dp_PairLink, name);
        return MMSYSERR_NOERROR;
    }
    const MMRESULT r = waveOutGetDevCapsA(static_cast<UINT_PTR>(index), c, sizeof *c);
    if (r == MMSYSERR_NOERROR && name)
        halmora::Format(name, 32, "%.31s", c->szPname);
    return r;
}

MMRESULT OpenWaveOutDevice(WaveOutUnit* unit, HWAVEOUT* handle, int32_t index, WAVEFORMATEX* format, DWORD openFlags,
                           int32_t noAsio)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (WaveIsAsio() && !noAsio)
    {
        if (!PrepareAsioOpen(format))
            return static_cast<MMRESULT>(-1);
        if (handle)
            *handle = AsioWaveOutHandle();
        if (unit)
            unit->aou_hWaveOut = AsioWaveOutHandle();
        ResetAsioOutputSlots(unit);
        return MMSYSERR_NOERROR;
    }
    LockListAccess lock(true, kDeviceLock);
    g_deviceLayer.outputFrameSize = format->nBlockAlign;
    const bool query = (openFlags & WAVE_FORMAT_QUERY) != 0;
    HWAVEOUT local = nullptr;
    HWAVEOUT* out = handle ? handle : &local;
    if (!unit)
        return WavePlainOpen(nullptr, out, index, format, openFlags);
    unit->aou_LastDevPos = 0;
    unit->aou_Flags &= ~(kUnitWrittenByMaster | kUnitSharedHandle);
    if (index >= 0 && index < kMaxWaveOutEntries)
        g_mmePorts[index].dp_MultiFlags &= ~kPortPlaysShared;

    int32_t device = index;
    bool multichannel = false;
    WaveOutUnit* deviceUnit = nullptr;
    if (WaveIsPairEntry(index))
    {
        device = g_mmePorts[index].dp_PairLink;
        if (!WaveIsPhysical(device))
            return WavePlainOpen(unit, out, index, format, openFlags);
        deviceUnit = GetWaveOutUnitOfDevice(device);
        if (deviceUnit && deviceUnit->aou_hWaveOut)
        {
            if (!query)
            {
                *out = deviceUnit->aou_hWaveOut;
                unit->aou_hWaveOut = deviceUnit->aou_hWaveOut;
                unit->aou_Flags |= kUnitWrittenByMaster | kUnitSharedHandle;
                g_mmePorts[index].dp_MultiFlags |= kPortPlaysShared;
            }
            return MMSYSERR_NOERROR;
        }
        multichannel = true;
    }
    else if (WaveIsPhysical(index) && (g_mmePorts[index].dp_MultiFlags & kPortHasPairs))
    {
        ProjektInfo* project = unit->Project();
        const DevicePortEntry& entry = g_mmePorts[index];
        if (project && IsPLProjekt(project) && EngineClient().multiUnit())
            for (int32_t k = 0; k < entry.dp_PairCount && !multichannel; ++k)
                if (EngineClient().outputUsed(project, entry.dp_PairLink + k))
                    multichannel = true;
        deviceUnit = unit;
    }
    if (!multichannel)
        return WavePlainOpen(unit, out, index, format, openFlags);

    // One open of the device for the pairs in use.
    const DevicePortEntry& physical = g_mmePorts[device];
    int32_t pairs = physical.dp_PairCount;
    if (pairs == 0)
        return WavePlainOpen(unit, out, index, format, openFlags);
    if (pairs == 3)
    {
        WaveOutUnit* third = GetWaveOutUnitOfDevice(physical.dp_PairLink + 2);
        if (!third || !EngineClient().outputUsed(unit->Project(), physical.dp_PairLink + 2))
            pairs = 2;
    }
    if (openFlags != WAVE_FORMAT_QUERY)
        halmora::seams::Batch().reserveAudioDevice(device, true);
    static const DWORD kMasks[4] = {0, 0x33, 0x3F, 0xFF};
    const WAVEFORMATEXTENSIBLE x = MakeExtensibleFormat(*format, static_cast<WORD>(2 * pairs + 2), kMasks[pairs]);
    const MMRESULT r = WaveOpen(out, device, &x.Format, unit, openFlags);
    if (r == MMSYSERR_NOERROR && !query)
    {
        unit->aou_hWaveOut = *out;
        if (deviceUnit && deviceUnit != unit)
            deviceUnit->aou_hWaveOut = *out;
        unit->aou_Flags |= kUnitWrittenByMaster | kUnitSharedHandle;
        g_mmePorts[index].dp_MultiFlags |= kPortPlaysShared;
        g_mmePorts[index].dp_PairsOpen = pairs;
        g_mmePorts[device].dp_PairsOpen = pairs;
    }
    return r;
}

MMRESULT CloseWaveOutDevice(WaveOutUnit* unit)
{
    if (!unit || WaveIsAsio() || WaveIsAsioHandle(unit))
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    const int32_t index = unit->Device();
    if (index >= 0 && index < kMaxWaveOutEntries)
        g_mmePorts[index].dp_MultiFlags &= ~kPortPlaysShared;
    MMRESULT result = MMSYSERR_NOERROR;
    constexpr uint32_t kMultiBits = kUnitWrittenByMaster | kUnitMaster | kUnitSharedHandle;
    if (WaveIsPairEntry(index))
    {
        const int32_t device = g_mmePorts[index].dp_PairLink;
        if (WaveIsPhysical(device) && (unit->aou_Flags & kUnitMaster))
        {
            WaveOutUnit* owner = GetWaveOutUnitOfDevice(device);
            if (owner && owner->aou_hWaveOut)
            {
                g_deviceLayer.closePending.fetch_or(0x4);
                result = waveOutClose(owner->aou_hWaveOut);
                owner->aou_hWaveOut = nullptr;
                owner->aou_Flags &= ~kMultiBits;
            }
        }
        unit->aou_Flags &= ~kMultiBits;
        unit->aou_hWaveOut = nullptr;
        return result;
    }
    unit->aou_Flags &= ~kMultiBits;
    if (unit->aou_hWaveOut)
    {
        g_deviceLayer.closePending.fetch_or(0x4);
        result = waveOutClose(unit->aou_hWaveOut);
        unit->aou_hWaveOut = nullptr;
        halmora::seams::Batch().releaseAudioDevice(index, true);
    }
    return result;
}

MMRESULT PauseWaveOut(WaveOutUnit* unit)
{
    if (WaveIsAsio())
    {
        g_deviceLayer.asioPlayRunning.store(false);
        return MMSYSERR_NOERROR;
    }
    if (!WaveGatePasses(unit) || !unit || !unit->aou_hWaveOut)
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    return waveOutPause(unit->aou_hWaveOut);
}

MMRESULT ResetWaveOut(WaveOutUnit* unit)
{
    g_deviceLayer.closePending.fetch_and(~static_cast<uint32_t>(0x1));
    SetOptionBits(kSyncOptionWord, 0x8, false);
    if (WaveIsAsio() || WaveIsAsioHandle(unit))
    {
        AsioRenderValues& rv = GetAsioRenderValues();
        if (g_deviceLayer.asioPlayRunning.load() && IsAsioRunning() &&
            halmora::model::Hooks().factorSetting(kSettingNoPlayStartStopFades) == 0)
        {
            {
                LockListAccess lock(true, kDeviceLock);
                ProjektInfo* project = unit ? unit->Project() : nullptr;
                rv.stopCountdown.store(project && GetLowLatencyMonitorMode(project) ? 1000 : 1);
                ResetEvent(GetAsioStopEvent());
            }
            WaitForSingleObject(GetAsioStopEvent(), 500);
        }
        g_deviceLayer.asioPlayRunning.store(false);
        int32_t expected = 1000;
        rv.stopCountdown.compare_exchange_strong(expected, 0);
        FlushAsioOutputBlocks(unit);
        return MMSYSERR_NOERROR;
    }
    if (!WaveGatePasses(unit) || !unit || !unit->aou_hWaveOut)
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    const MMRESULT r = waveOutReset(unit->aou_hWaveOut);
    unit->aou_LastDevPos = 0;
    return r;
}

MMRESULT RestartWaveOut(WaveOutUnit* unit)
{
    if (WaveIsAsio())
    {
        g_deviceLayer.asioPlayStart.store(GetAsioSamplePosition64() + GetAsioBufferSize(0));
        return MMSYSERR_NOERROR;
    }
    if (!WaveGatePasses(unit) || !unit || !unit->aou_hWaveOut)
        return MMSYSERR_NOERROR;
    StartSyncOutputForUnit(unit);
    LockListAccess lock(true, kDeviceLock);
    return waveOutRestart(unit->aou_hWaveOut);
}

MMRESULT SetWaveOutPitch(WaveOutUnit* unit, DWORD pitch)
{
    if (WaveIsAsio() || !WaveGatePasses(unit) || !unit || !unit->aou_hWaveOut)
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    return waveOutSetPitch(unit->aou_hWaveOut, pitch);
}

MMRESULT PrepareWaveOutHeader(WaveOutUnit* unit, HWAVEOUT device, WAVEHDR* header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (WaveIsAsio() || device == AsioWaveOutHandle())
    {
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    if (unit && !WaveGatePasses(unit))
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    return waveOutPrepareHeader(device, header, sizeof(WAVEHDR));
}

MMRESULT UnprepareWaveOutHeader(WaveOutUnit* unit, HWAVEOUT device, WAVEHDR* header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (WaveIsAsio() || device == AsioWaveOutHandle())
    {
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    if (unit && !WaveGatePasses(unit))
        return MMSYSERR_NOERROR;
    LockListAccess lock(true, kDeviceLock);
    return waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
}

int32_t WriteWaveOutBlock(WaveOutUnit* unit, WaveBlockRecord* record, WAVEHDR* header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (WaveIsAsio() || WaveIsAsioHandle(unit))
    {
        for (int32_t b = 0; unit && b < unit->BlockCount(); ++b)
            if (unit->aou_Data[b] == reinterpret_cast<uint8_t*>(header->lpData))
            {
                QueueAsioOutputBlock(unit, b);
                return 0;
            }
        return -1;
    }
    // The block write is the one device call without the device lock.
    return static_cast<int32_t>(waveOutWrite(record ? record->device : unit->aou_hWaveOut, header, sizeof(WAVEHDR)));
}

int32_t StartAudioOutput(ProjektInfo* project, uint32_t startFlags)
{
    auto startMidiTimer = [&]() -> int32_t {
        if (!project)
            return 0;
        if (!halmora::seams::Midi().startMidiPlaybackTimer(project))
        {
            halmora::seams::Midi().stopMidiPlayback(project);
            static char text[] = "MidiTimer is not available !";
            PostToMainFrame(1144, 1, reinterpret_cast<LPARAM>(text));
            return 0;
        }
        return 1;
    };
    if (!WaveIsAsio())
        return startMidiTimer();
    g_deviceLayer.asioPlayStart.store(0);
    auto capture = [&] {
        g_deviceLayer.asioPlayStart.store(GetAsioSamplePosition64() + GetAsioBufferSize(0));
        GetAsioEngine().intervalHistoryCount = 0;
        g_deviceLayer.asioPlayRunning.store(true);
        if (startFlags & 0x100)
            g_deviceLayer.asioRecordRunning.store(true);
    };
    if (startFlags & 0x200000)
        capture();
    else
    {
        LockListAccess lock(true, kDeviceLock);
        capture();
        GetAsioEngine().lostBufferCount.store(0);
    }
    if (!project)
        return 0;
    for (int32_t waited = 0; waited < 500 && GetAsioSamplePosition64() < g_deviceLayer.asioPlayStart.load(); waited += 5)
        Sleep(5);
    StartSyncOutputForUnit(GetWaveOutUnit(0));
    startMidiTimer();
    return 0;
}

void WaveOutCallback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* unit = reinterpret_cast<WaveOutUnit*>(instance);
    if (message == WOM_DONE && unit)
        EngineClient().blockDone(reinterpret_cast<WAVEHDR*>(param1), 0);
    else if (message == WOM_CLOSE)
        g_deviceLayer.closePending.fetch_and(~static_cast<uint32_t>(0x4));
}

// ---- multichannel -----------------------------------------------------------------------------
void ChooseMultiChannelMasters()
{
    const int32_t first = WaveDevCount();
    for (int32_t i = first; i < first + WavePairCount();)
    {
        const DevicePortEntry& entry = g_mmePorts[i];
        WaveOutUnit* u0 = GetWaveOutUnitOfDevice(i);
        WaveOutUnit* u1 = entry.dp_PairCount > 1 ? GetWaveOutUnitOfDevice(i + 1) : nullptr;
        WaveOutUnit* u2 = entry.dp_PairCount > 2 ? GetWaveOutUnitOfDevice(i + 2) : nullptr;
        if (u0)
            u0->aou_Flags &= ~kUnitMaster;
        const int32_t device = entry.dp_PairLink;
        WaveOutUnit* ud = GetWaveOutUnitOfDevice(device);
        if (ud && (ud->aou_Flags & kUnitSharedHandle))
            ud->aou_Flags |= kUnitMaster;
        else if (u0 && (u0->aou_Flags & kUnitSharedHandle))
        {
            WaveOutUnit* master = u1 && u1->aou_Lead ? u1 : u2 && u2->aou_Lead ? u2 : u0;
            master->aou_Flags |= kUnitMaster;
            if (ud)
                ud->aou_Flags &= ~kUnitMaster;
        }
        i = g_mmePorts[device].dp_PairLink + g_mmePorts[device].dp_PairCount;
        if (i <= first)
            break;
    }
}

int32_t SendMultiChannelBlockSet(WaveOutUnit* unit, WAVEHDR* header, uint32_t sendFlags)
{
    if (!unit || !(unit->aou_Flags & kUnitBlocksForMerge))
        return 0;
    const int32_t block = WaveBlockOfHeader(unit, header);
    const int32_t index = unit->Device();
    if (block < 0 || index < 0 || index >= kMaxWaveOutEntries)
        return 0;
    const int32_t device = WaveIsPairEntry(index) ? g_mmePorts[index].dp_PairLink : index;
    int32_t ok = 1;
    WaveOutUnit* owner = GetWaveOutUnitOfDevice(device);
    if (owner && (g_mmePorts[device].dp_MultiFlags & kPortPlaysShared) && (owner->aou_Flags & kUnitSharedHandle))
        ok &= EngineClient().processBlock(owner->aou_Hdr[block], sendFlags) & 1;
    const int32_t pairs = g_mmePorts[index].dp_PairsOpen;
    for (int32_t k = 0; k < pairs; ++k)
    {
        const int32_t entry = g_mmePorts[device].dp_PairLink + k;
        WaveOutUnit* pu = GetWaveOutUnitOfDevice(entry);
        if (pu && (g_mmePorts[entry].dp_MultiFlags & kPortPlaysShared) && (pu->aou_Flags & kUnitSharedHandle))
            ok &= EngineClient().processBlock(pu->aou_Hdr[block], sendFlags) & 1;
    }
    return ok & MergeAndWriteMultiChannelBlock(unit, block);
}

int32_t SendAllMultiChannelBlocks()
{
    int32_t ok = 1;
    for (WaveOutUnit& u : g_waveOutUnits)
        if ((u.aou_Flags & kUnitMaster) && u.BlockCount() > 0)
            for (int32_t b = 0; b < u.BlockCount(); ++b)
                ok &= MergeAndWriteMultiChannelBlock(&u, b);
    return ok;
}

void CopyChannelIntoMultiChannelBlock(WaveOutUnit* unit, const uint8_t* source, uint8_t* destination,
                                      int32_t sourceChannel, int32_t destinationChannel, int32_t pairs)
{
    const int32_t bytes = WaveBytesPerSample(unit);
    const int32_t channels = std::max(unit->Channels(), 1);
    const int32_t frames = unit->BlockBytes() / bytes / channels;
    const int32_t width = 2 * pairs + 2;
    for (int32_t f = frames - 1; f >= 0; --f)
        WaveCopySample(destination + (f * width + destinationChannel) * bytes, source + (f * channels + sourceChannel) * bytes,
                       bytes);
}

void ClearChannelPairOfMultiChannelBlock(WaveOutUnit* unit, uint8_t* destination, int32_t firstChannel, int32_t pairs)
{
    const int32_t bytes = WaveBytesPerSample(unit);
    const int32_t channels = std::max(unit->Channels(), 1);
    const int32_t frames = unit->BlockBytes() / bytes / channels;
    const int32_t width = 2 * pairs + 2;
    for (int32_t f = frames - 1; f >= 0; --f)
        std::memset(destination + (f * width + firstChannel) * bytes, 0, static_cast<size_t>(2 * bytes));
}

int32_t MergeAndWriteMultiChannelBlock(WaveOutUnit* unit, int32_t block)
{
    if (!unit || block < 0 || block >= kMaxUnitBlocks)
        return 0;
    const int32_t index = unit->Device();
    if (index < 0 || index >= kMaxWaveOutEntries)
        return 0;
    const int32_t device = WaveIsPairEntry(index) ? g_mmePorts[index].dp_PairLink : index;
    const int32_t pairs = g_mmePorts[device].dp_PairsOpen;
    if (pairs < 1 || pairs > 3)
        return 1;
    // The units of the device and of its pairs, slot 0 the device's own pair.
    WaveOutUnit* units[4] = {GetWaveOutUnitOfDevice(device), nullptr, nullptr, nullptr};
    int32_t entries[4] = {device, 0, 0, 0};
    for (int32_t k = 0; k < pairs; ++k)
    {
        entries[k + 1] = g_mmePorts[device].dp_PairLink + k;
        units[k + 1] = GetWaveOutUnitOfDevice(entries[k + 1]);
    }
    for (int32_t k = 0; k <= pairs; ++k)
        if (!units[k])
            return 0;
    int32_t slot = -1;
    for (int32_t k = 0; k <= pairs && slot < 0; ++k)
        if ((g_mmePorts[entries[k]].dp_MultiFlags & kPortPlaysShared) && (units[k]->aou_Flags & kUnitMaster))
            slot = k;
    if (slot < 0)
        return 1;
    WaveOutUnit* target = units[slot];
    uint8_t* data = target->aou_Data[block];
    if (!data || !target->aou_Hdr[block])
        return 0;
    // The target's own pair is widened in place first, then the other pairs are copied in.
    auto place = [&](int32_t k, const uint8_t* source) {
        WaveOutUnit* u = units[k];
        if (u->Channels() == 1)
        {
            CopyChannelIntoMultiChannelBlock(u, source, data, 0, 2 * k + 1, pairs);
            CopyChannelIntoMultiChannelBlock(u, source, data, 0, 2 * k, pairs);
        }
        else
        {
            CopyChannelIntoMultiChannelBlock(u, source, data, 0, 2 * k, pairs);
            CopyChannelIntoMultiChannelBlock(u, source, data, 1, 2 * k + 1, pairs);
        }
    };
    if (g_mmePorts[entries[slot]].dp_MultiFlags & kPortPlaysShared)
        place(slot, data);
    for (int32_t k = 0; k <= pairs; ++k)
    {
        if (k == slot)
            continue;
        if ((g_mmePorts[entries[k]].dp_MultiFlags & kPortPlaysShared) && units[k]->aou_Data[block])
            place(k, units[k]->aou_Data[block]);
        else
            ClearChannelPairOfMultiChannelBlock(target, data, 2 * k, pairs);
    }
    const int32_t bytes = WaveBytesPerSample(target);
    const int32_t frames = target->BlockBytes() / bytes / std::max(target->Channels(), 1);
    target->aou_Hdr[block]->dwBufferLength = static_cast<DWORD>(frames * (2 * pairs + 2) * bytes);
    // The engine counts the block as queued before the write: it may come back before the
    // write returns.
    std::atomic<int32_t>* queued = target->Engine().queuedBlocks;
    if (queued)
        queued->fetch_add(1, std::memory_order_acq_rel);
    if (WriteWaveOutBlock(target, &target->aou_BlockRec[block], target->aou_Hdr[block]) != 0)
    {
        if (queued)
            queued->fetch_sub(1, std::memory_order_acq_rel);
        return 0;
    }
    target->aou_Written.fetch_add(1);
    return 1;
}

// ---- the ASIO slot ring -------------------------------------------------------------------------
void QueueAsioOutputBlock(WaveOutUnit* unit, int32_t block)
{
    if (!unit || block < 0 || block >= kMaxUnitBlocks)
        return;
    if (WAVEHDR* h = unit->aou_Hdr[block])
        h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    unit->aou_AsioFill[block].store(0, std::memory_order_relaxed);
    const int32_t write = unit->aou_AsioWrite.load(std::memory_order_relaxed);
    unit->aou_AsioRing[write].store(block, std::memory_order_release);
    unit->aou_AsioWrite.store((write + 1) % kMaxUnitBlocks, std::memory_order_release);
}

uint8_t* GetAsioOutputReadPointer(WaveOutUnit* unit, int32_t* bytes)
{
    if (!unit || !bytes)
        return nullptr;
    const int32_t block = unit->aou_AsioRing[unit->aou_AsioRead.load(std::memory_order_relaxed)].load(std::memory_order_acquire);
    if (block < 0 || block >= unit->BlockCount())
        return nullptr;
    const int32_t fill = unit->aou_AsioFill[block].load(std::memory_order_relaxed);
    if (fill < 0 || fill >= unit->BlockBytes() || !unit->aou_Data[block])
        return nullptr;
    *bytes = std::min(*bytes, unit->BlockBytes() - fill);
    return unit->aou_Data[block] + fill;
}

int32_t ConsumeAsioOutput(WaveOutUnit* unit, const uint8_t* readPointer, int32_t bytes)
{
    if (!unit)
        return 0;
    const int32_t read = unit->aou_AsioRead.load(std::memory_order_relaxed);
    const int32_t block = unit->aou_AsioRing[read].load(std::memory_order_acquire);
    if (block < 0 || block >= unit->BlockCount() || !unit->aou_Data[block] || readPointer < unit->aou_Data[block] ||
        readPointer >= unit->aou_Data[block] + unit->BlockBytes())
        return 0;
    const int32_t fill = unit->aou_AsioFill[block].load(std::memory_order_relaxed) + bytes;
    unit->aou_AsioFill[block].store(fill, std::memory_order_relaxed);
    if (fill < unit->BlockBytes())
        return 0;
    unit->aou_AsioFill[block].store(-1, std::memory_order_relaxed);
    unit->aou_AsioRing[read].store(-1, std::memory_order_release);
    unit->aou_AsioRead.store((read + 1) % kMaxUnitBlocks, std::memory_order_release);
    if (WAVEHDR* h = unit->aou_Hdr[block])
    {
        WaveMarkDone(h);
        EngineClient().blockDone(h, 1);
    }
    return 1;
}

int32_t CompleteAsioOutputBlock(WaveOutUnit* unit, int32_t block)
{
    if (unit && block >= 0 && block < kMaxUnitBlocks)
        if (WAVEHDR* h = unit->aou_Hdr[block])
        {
            WaveMarkDone(h);
            EngineClient().blockDone(h, 1);
        }
    return 1;
}

void FlushAsioOutputBlocks(WaveOutUnit* unit)
{
    if (!unit)
        return;
    {
        LockListAccess lock(true, kDeviceLock);
        for (int32_t b = 0; b < kMaxUnitBlocks; ++b)
            if (unit->aou_AsioFill[b].load() >= 0)
            {
                unit->aou_AsioFill[b].store(-1);
                if (WAVEHDR* h = unit->aou_Hdr[b])
                {
                    WaveMarkDone(h);
                    EngineClient().blockDone(h, 0);
                }
            }
    }
    ResetAsioOutputSlots(unit);
}

void ResetAsioOutputSlots(WaveOutUnit* unit)
{
    if (!unit)
        return;
    for (int32_t b = 0; b < kMaxUnitBlocks; ++b)
    {
        unit->aou_AsioFill[b].store(-1);
        unit->aou_AsioRing[b].store(-1);
    }
    unit->aou_AsioRead.store(0);
    unit->aou_AsioWrite.store(0);
}

// ---- the device layer -----------------------------------------------------------------------------
int32_t InitDeviceLayer()
{
    g_deviceLayer.outputFrameSize = 4;
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
        return 0;
    return BuildMidiInPorts() ? 1 : 0;
}

void ExitDeviceLayer()
{
    EngineClient().stop();
    ExitWaveInLayer();
    StopOverviewThread();
    StopCacheThread();
}

bool HasDeckLinkWaveIn()
{
    const UINT n = waveInGetNumDevs();
    for (UINT i = 0; i < n; ++i)
    {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        std::string name(caps.szPname);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("blackmagic decklink") != std::string::npos)
            return true;
    }
    return false;
}
} // namespace halmora
