// Wave-in devices, the wave-in worker and multichannel input devices as stereo pairs.
#include "devices/WaveIn.h"

#include "devices/AsioEngine.h"
#include "devices/BoundedQueue.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/RecordFillBuffers.h"
#include "devices/SyncPorts.h"
#include "model/base/Diagnostics.h"
#include "model/base/EngineLocks.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/projects/ProjektLists.h"
#include "model/base/Prompts.h"
#include "model/records/SampleInfo.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "osal/seams/AppServices.h"
#include "model/seams/BatchServices.h"
#include "model/seams/VideoServices.h"
#include "devices/EngineClient.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace halmora
{
namespace
{
constexpr uint32_t kUnitSharedPair = 0x200 | 0x1000;
constexpr uint32_t kUnitRecordMaster = 0x800;
constexpr uint32_t kFlagsStartSyncValues = 0x4 | 0x8 | 0x200;
constexpr uint32_t kSyncStopValues = 0x1 | 0x8 | 0x80;
constexpr int32_t kDeviceBlockMemType = 13;

struct WaveInQueueEntry
{
    RecordUnit* unit = nullptr;
    WAVEHDR* header = nullptr;
    HWAVEIN device = nullptr;
};

// The unit's device buffers: six headers and six data areas in one block.
struct DeviceBufferBlock
{
    WAVEHDR headers[kDeviceBuffersPerUnit];
    int32_t length;
    int32_t spare;
    uint8_t* Data(int32_t i) { return reinterpret_cast<uint8_t*>(this + 1) + static_cast<size_t>(i) * length; }
    static int32_t BytesFor(int32_t length)
    {
        return static_cast<int32_t>(sizeof(DeviceBufferBlock)) + kDeviceBuffersPerUnit * length;
    }
};

struct WaveInState
{
    HANDLE worker = nullptr;
    std::atomic<DWORD> workerId{0};
    HANDLE workEvent = nullptr;
    HANDLE idleEvent = nullptr;
    std::atomic<bool> stop{false};
    // A place for every device buffer that can be out: six per unit.
    BoundedQueue<WaveInQueueEntry> queue{static_cast<size_t>(kRecordUnits) * kDeviceBuffersPerUnit};
    std::atomic<int32_t> queued{0};
    std::atomic<int32_t> outstanding{0};
    std::atomic<int64_t> asioRecordStart{0};
    std::atomic<int32_t> cachedInputCount{-1};
};
WaveInState g_waveIn;
DevicePortEntry g_inputPorts[kMaxWaveInEntries];

int32_t InDevCount() { return g_ProjectStore ? g_ProjectStore->sb_WaveInDevCount : 0; }
int32_t InPairCount() { return g_ProjectStore ? g_ProjectStore->sb_WaveInPairCount : 0; }
bool InIsPhysical(int32_t index) { return index >= 0 && index < InDevCount(); }
bool InIsPairEntry(int32_t index)
{
    return index >= InDevCount() && index < InDevCount() + InPairCount() && index < kMaxWaveInEntries &&
           (g_inputPorts[index].dp_MultiFlags & kPortIsPair);
}
bool InIsStopped(const RecordUnit* u)
{
    return (u->ru_Flags.load() & (RU_F_DEVICE_STOPPED | RU_F_DEVICE_RESET)) != 0;
}
bool InIsRealHandle(const RecordUnit* u) { return u->ru_hWaveIn && u->ru_hWaveIn != AsioWaveInHandle(); }
// Marks the unit stopped or reset. The caller holds the device lock, which the worker holds for
// a whole block: a block it is splitting between the pairs of a device reaches every pair whole,
// also the pair being stopped (stopped between two of its copies, it would keep only part).
void InMarkStopped(RecordUnit* u, uint32_t flag) { u->ru_Flags.fetch_or(flag); }

MMRESULT InOpen(HWAVEIN* handle, int32_t device, const WAVEFORMATEX* format, RecordUnit* unit, DWORD flags)
{
    return waveInOpen(handle, static_cast<UINT>(device), format, reinterpret_cast<DWORD_PTR>(&WaveInCallback),
                      reinterpret_cast<DWORD_PTR>(unit), flags);
}

MMRESULT InPlainOpen(RecordUnit* unit, HWAVEIN* handle, int32_t device, WAVEFORMATEX* format, DWORD flags)
{
    if (!(flags & WAVE_FORMAT_QUERY))
        halmora::seams::Batch().reserveAudioDevice(device, false);
    if (device < 0)
        return MMSYSERR_ERROR;
    if (OptionBit(4, kFlags4ExtensibleWave))
    {
        const WAVEFORMATEXTENSIBLE x = MakeExtensibleFormat(*format, format->nChannels, format->nChannels == 1 ? 4u : 3u);
        if (InOpen(handle, device, &x.Format, unit, flags) == MMSYSERR_NOERROR)
            return MMSYSERR_NOERROR;
    }
    return InOpen(handle, device, format, unit, flags);
}

DeviceBufferBlock* InBlock(const RecordUnit* u) { return static_cast<DeviceBufferBlock*>(u->ru_IdleHdrs); }

void InFreeBlock(RecordUnit* u)
{
    if (DeviceBufferBlock* block = InBlock(u))
        MyGlobalFreeMemPtr(block, DeviceBufferBlock::BytesFor(block->length), kDeviceBlockMemType);
    u->ru_IdleHdrs = nullptr;
}

// Waits until the worker has no device buffer of the unit left (it may still be copying one).
void InWaitForWorker(RecordUnit* u)
{
    for (int32_t waited = 0; u->ru_QueuedHeaders.load() > 0; ++waited)
    {
        if (waited == 10000)
            WriteLogFile("Wave-in: the worker still holds device buffers of a unit being closed; waiting on", 0);
        Sleep(1);
    }
}

// Feeds one block into the unit's fill buffers; what finds no room is dropped (only after the
// recording was ended for want of memory).
void InFeedBytes(RecordUnit* u, const uint8_t* data, int32_t bytes)
{
    halmora::RecordClient().updateRecordPeaks(u, data, bytes);
    while (bytes > 0)
    {
        int32_t space = 0;
        uint8_t* fill = IO_GetRecordFillBuffer(u, &space);
        if (!fill)
            return;
        const int32_t n = std::min(space, bytes);
        std::memcpy(fill, data, static_cast<size_t>(n));
        IO_ReturnRecordFillBuffer(u, fill, n);
        data += n;
        bytes -= n;
    }
}

void InProcess(const WaveInQueueEntry& e)
{
    RecordUnit* u = e.unit;
    WAVEHDR* h = e.header;
    LockListAccess lock(true, kDeviceLock);
    if (u->ru_State.load() != RU_STATE_STARTED || InIsStopped(u) || g_waveIn.stop.load())
    {
        waveInUnprepareHeader(e.device, h, sizeof *h);
        return;
    }
    if (u->ru_Flags.load() & 0x1000)
        SplitMultiChannelRecordBlock(u, h);
    else
        InFeedBytes(u, reinterpret_cast<const uint8_t*>(h->lpData), static_cast<int32_t>(h->dwBytesRecorded));
    h->dwBytesRecorded = 0;
    h->dwFlags &= ~WHDR_DONE;
    h->dwLoops = 0;
    g_waveIn.outstanding.fetch_add(1);
    if (waveInAddBuffer(e.device, h, sizeof *h) != MMSYSERR_NOERROR)
        g_waveIn.outstanding.fetch_sub(1);
}

DWORD WaveInThreadProc(LPVOID)
{
    for (;;)
    {
        SetEvent(g_waveIn.idleEvent);
        WaitForSingleObject(g_waveIn.workEvent, INFINITE);
        ResetEvent(g_waveIn.idleEvent);
        if (g_waveIn.stop.load())
            break;
        WaveInQueueEntry e;
        while (g_waveIn.queue.Pop(&e))
        {
            g_waveIn.queued.fetch_sub(1);
            if (e.unit && e.header)
                InProcess(e);
            if (e.unit)
                e.unit->ru_QueuedHeaders.fetch_sub(1);
        }
    }
    // Buffers still queued are given up: the device layer ends.
    WaveInQueueEntry e;
    while (g_waveIn.queue.Pop(&e))
    {
        g_waveIn.queued.fetch_sub(1);
        if (e.unit)
            e.unit->ru_QueuedHeaders.fetch_sub(1);
    }
    SetEvent(g_waveIn.idleEvent);
    return 0;
}

// Lost device buffers of a multitrack recording: a mark where the loss happened.
void InMarkLoss(RecordUnit* u)
{
    u->ru_Drops.fetch_add(1);
    LostBufferMark mark;
    mark.unit = GetRecordUnitIndex(u);
    mark.errorNumber = u->ru_ErrorCount++;
    mark.takeLength = u->ru_RecLen[0];
    if (u->ru_Proj && IsPLProjekt(u->ru_Proj))
        mark.projectPosition = u->ru_Pos > 0 ? u->ru_Pos : u->ru_Recorded + u->ru_StartPos;
    QueueLostBufferMark(mark);
}
} // namespace

DevicePortEntry* GetInputPortEntry(int32_t index)
{
    return index >= 0 && index < kMaxWaveInEntries ? &g_inputPorts[index] : nullptr;
}

void InitMultiChannelMMERecord()
{
    if (!g_ProjectStore)
        return;
    g_ProjectStore->sb_WaveInPairCount = 0;
    const int32_t n = static_cast<int32_t>(waveInGetNumDevs());
    if (halmora::model::Settings().noMultiChannelMme() ||
        !OptionBit(4, kFlags4ExtensibleWave) || n >= kMaxWaveInEntries)
        return;
    try
    {
        g_ProjectStore->sb_WaveInPairCount = BuildPairEntries(
            g_inputPorts, n, kMaxWaveInEntries, [](int32_t device, const WAVEFORMATEX* format) {
                return waveInOpen(nullptr, static_cast<UINT>(device), format, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
            });
    }
    catch (...)
    {
        halmora::model::CountDiagnosticMessage("InitMultiChannelMMERecord");
    }
}

int32_t GetWaveInDeviceCount(uint32_t flags)
{
    if (IsAsioDeviceMode())
    {
        const int32_t cached = g_waveIn.cachedInputCount.load();
        if ((flags & 0x20) && cached >= 0)
            return cached;
        if (IsAsioRunning() || EnsureAsioRunning(0))
        {
            const int32_t count = std::min(GetAsioEngine().inputChannels / 2, 128);
            g_waveIn.cachedInputCount.store(count);
            return count;
        }
    }
    return static_cast<int32_t>(std::min<UINT>(waveInGetNumDevs(), 128));
}

MMRESULT GetWaveInDeviceName(int32_t index, WAVEINCAPSA* caps, char* name)
{
    WAVEINCAPSA local{};
    WAVEINCAPSA* c = caps ? caps : &local;
    if (InIsPairEntry(index))
    {
        const int32_t device = g_inputPorts[index].dp_PairLink;
        const MMRESULT r = waveInGetDevCapsA(static_cast<UINT_PTR>(device), c, sizeof *c);
        if (r != MMSYSERR_NOERROR)
            return r;
        NamePairEntry(c->szPname, sizeof c->szPname, index - g_inputPorts[device].dp_PairLink, name);
        return MMSYSERR_NOERROR;
    }
    const MMRESULT r = waveInGetDevCapsA(static_cast<UINT_PTR>(index), c, sizeof *c);
    if (r == MMSYSERR_NOERROR && name)
        halmora::Format(name, 32, "%.31s", c->szPname);
    return r;
}

MMRESULT OpenWaveInDevice(RecordUnit* unit, HWAVEIN* handle, int32_t index, WAVEFORMATEX* format, DWORD openFlags,
                          int32_t noAsio)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (IsAsioDeviceMode() && !noAsio)
    {
        if (!PrepareAsioOpen(format))
            return static_cast<MMRESULT>(-1);
        if (handle)
            *handle = AsioWaveInHandle();
        if (unit)
        {
            unit->ru_hWaveIn = AsioWaveInHandle();
            ClearRecordOverflow(unit);
        }
        return MMSYSERR_NOERROR;
    }
    const bool query = (openFlags & WAVE_FORMAT_QUERY) != 0;
    HWAVEIN local = nullptr;
    HWAVEIN* out = handle ? handle : &local;
    MMRESULT result = MMSYSERR_NOERROR;
    const WAVEFORMATEX* used = format;
    WAVEFORMATEXTENSIBLE multi{};
    bool sharedHandle = false;
    {
        LockListAccess lock(true, kDeviceLock);
        if (!unit)
            return InPlainOpen(nullptr, out, index, format, openFlags);
        unit->ru_Flags.fetch_and(~kUnitSharedPair);
        if (index >= 0 && index < kMaxWaveInEntries)
            g_inputPorts[index].dp_MultiFlags &= ~kPortPlaysShared;

        int32_t device = index;
        RecordUnit* owner = nullptr;
        bool multichannel = false;
        if (InIsPairEntry(index) && InIsPhysical(g_inputPorts[index].dp_PairLink))
        {
            device = g_inputPorts[index].dp_PairLink;
            owner = halmora::RecordClient().findUnitByDevice(device);
            if (owner && owner->ru_hWaveIn && !query)
            {
                *out = owner->ru_hWaveIn;
                unit->ru_hWaveIn = owner->ru_hWaveIn;
                unit->ru_Flags.fetch_or(kUnitSharedPair);
                g_inputPorts[index].dp_MultiFlags |= kPortPlaysShared;
                sharedHandle = true; // its own fill state starts afresh below
            }
            else
                multichannel = g_inputPorts[device].dp_PairCount != 0;
        }
        else if (InIsPhysical(index) && (g_inputPorts[index].dp_MultiFlags & kPortHasPairs) &&
                 (unit->ru_Flags.load() & kUnitRecordMaster))
        {
            if (InIsRealHandle(unit) && !query)
            {
                *out = unit->ru_hWaveIn;
                unit->ru_Flags.fetch_or(kUnitSharedPair);
                g_inputPorts[index].dp_MultiFlags |= kPortPlaysShared;
                sharedHandle = true; // its own fill state starts afresh below
            }
            else
                multichannel = true;
        }

        if (multichannel)
        {
            const int32_t pairs = g_inputPorts[device].dp_PairCount;
            if (!query)
                halmora::seams::Batch().reserveAudioDevice(device, false);
            static const DWORD kMasks[4] = {0, 0x33, 0x3F, 0xFF};
            multi = MakeExtensibleFormat(*format, static_cast<WORD>(2 * pairs + 2), kMasks[std::clamp(pairs, 0, 3)]);
            used = &multi.Format;
            result = InOpen(out, device, used, unit, openFlags);
            if (result == MMSYSERR_NOERROR && !query)
            {
                if (owner)
                    owner->ru_hWaveIn = *out;
                unit->ru_hWaveIn = *out;
                unit->ru_Flags.fetch_or(kUnitSharedPair);
                g_inputPorts[index].dp_MultiFlags |= kPortPlaysShared;
                g_inputPorts[device].dp_PairsOpen = pairs;
            }
        }
        else if (!sharedHandle)
        {
            result = InPlainOpen(unit, out, device, format, openFlags);
            if (result == MMSYSERR_NOERROR && !query)
                unit->ru_hWaveIn = *out;
        }
    }
    if (result == MMSYSERR_NOERROR && !query)
    {
        StartWaveInThread();
        ClearRecordOverflow(unit);
        if (!sharedHandle && !PrepareDeviceBuffers(unit, *out, used))
            result = MMSYSERR_NOMEM;
    }
    return result;
}

int32_t PrepareDeviceBuffers(RecordUnit* unit, HWAVEIN device, const WAVEFORMATEX* format)
{
    if (!unit || !format || format->nBlockAlign == 0)
        return 0;
    const int32_t length = kDeviceBufferFrames * format->nBlockAlign;
    DeviceBufferBlock* block = InBlock(unit);
    if (block && block->length != length)
    {
        InFreeBlock(unit);
        block = nullptr;
    }
    if (!block)
    {
        block = static_cast<DeviceBufferBlock*>(
            MyGlobalAllocMemPtr(DeviceBufferBlock::BytesFor(length), kDeviceBlockMemType));
        if (!block)
            return 0;
        block->length = length;
        unit->ru_IdleHdrs = block;
    }
    for (int32_t i = 0; i < kDeviceBuffersPerUnit; ++i)
    {
        WAVEHDR& h = block->headers[i];
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(block->Data(i));
        h.dwBufferLength = static_cast<DWORD>(length);
        h.dwUser = static_cast<DWORD_PTR>(i);
        if (waveInPrepareHeader(device, &h, sizeof h) != MMSYSERR_NOERROR)
            continue;
        g_waveIn.outstanding.fetch_add(1);
        if (waveInAddBuffer(device, &h, sizeof h) != MMSYSERR_NOERROR)
            g_waveIn.outstanding.fetch_sub(1);
    }
    return 1;
}

MMRESULT CloseWaveInDevice(RecordUnit* unit)
{
    if (!unit)
        return MMSYSERR_NOERROR;
    if (IsAsioDeviceMode() || unit->ru_hWaveIn == AsioWaveInHandle())
    {
        GetDeviceLayerState().asioRecordRunning.store(false);
        unit->ru_hWaveIn = nullptr;
        return MMSYSERR_NOERROR;
    }
    if (!unit->ru_hWaveIn)
        return MMSYSERR_NOERROR;
    // The device gives its buffers back (the worker unprepares them: the unit is reset), and
    // the block is freed only once the worker holds none of them.
    {
        LockListAccess lock(true, kDeviceLock);
        InMarkStopped(unit, RU_F_DEVICE_RESET);
        if (unit->ru_IdleHdrs)
            waveInReset(unit->ru_hWaveIn);
    }
    InWaitForWorker(unit);
    MMRESULT result = MMSYSERR_NOERROR;
    constexpr uint32_t kMultiBits = kUnitSharedPair | kUnitRecordMaster;
    {
        LockListAccess lock(true, kDeviceLock);
        int32_t index = unit->ru_Device.load();
        if (index >= 0 && index < kMaxWaveInEntries)
            g_inputPorts[index].dp_MultiFlags &= ~kPortPlaysShared;
        const uint32_t flags = unit->ru_Flags.load();
        // A multichannel device's one handle is closed once, by the unit that opened it; the
        // other units of its pairs only let go of their copy.
        if (!(flags & 0x1000) || unit->ru_IdleHdrs)
        {
            if (InIsPairEntry(index))
                index = g_inputPorts[index].dp_PairLink;
            GetDeviceLayerState().closePending.fetch_or(0x2);
            result = waveInClose(unit->ru_hWaveIn);
            halmora::seams::Batch().releaseAudioDevice(index, false);
            for (int32_t i = 0; i < kRecordUnits; ++i)
                if (RecordUnit* other = GetRecordUnit(i); other != unit && other->ru_hWaveIn == unit->ru_hWaveIn)
                {
                    other->ru_hWaveIn = nullptr;
                    other->ru_Flags.fetch_and(~kMultiBits);
                }
        }
        unit->ru_Flags.fetch_and(~kMultiBits);
        unit->ru_hWaveIn = nullptr;
        InFreeBlock(unit);
    }
    return result;
}

int32_t StartWaveIn(RecordUnit* unit, int32_t syncStart)
{
    if (!unit)
        return 0;
    StartSyncForRecordUnit(unit, syncStart, syncStart ? (GetOptionWord(1) & kFlagsStartSyncValues) : 0);
    unit->ru_Flags.fetch_and(~(RU_F_DEVICE_STOPPED | RU_F_DEVICE_RESET));
    if (IsAsioDeviceMode() || !InIsRealHandle(unit))
        return 0;
    const int32_t index = unit->ru_Device.load();
    if (!InIsPairEntry(index) || (unit->ru_Flags.load() & kUnitRecordMaster) ||
        !(unit->ru_Flags.load() & kUnitSharedPair))
    {
        LockListAccess lock(true, kDeviceLock);
        waveInStart(unit->ru_hWaveIn);
    }
    return 0;
}

MMRESULT StopWaveIn(RecordUnit* unit)
{
    ClearSyncFlags(kSyncStopValues);
    if (!unit)
        return MMSYSERR_NOERROR;
    if (IsAsioDeviceMode() || unit->ru_hWaveIn == AsioWaveInHandle())
    {
        unit->ru_Flags.fetch_or(RU_F_DEVICE_STOPPED);
        FlushRecordFillBuffers(unit);
        return MMSYSERR_NOERROR;
    }
    LockListAccess lock(true, kDeviceLock);
    InMarkStopped(unit, RU_F_DEVICE_STOPPED);
    return InIsRealHandle(unit) ? waveInStop(unit->ru_hWaveIn) : MMSYSERR_NOERROR;
}

MMRESULT ResetWaveIn(RecordUnit* unit)
{
    ClearSyncFlags(kSyncStopValues);
    if (!unit)
        return MMSYSERR_NOERROR;
    if (IsAsioDeviceMode() || unit->ru_hWaveIn == AsioWaveInHandle())
    {
        GetDeviceLayerState().asioRecordRunning.store(false);
        return MMSYSERR_NOERROR;
    }
    if (!InIsRealHandle(unit))
        return MMSYSERR_NOERROR;
    MMRESULT result;
    {
        LockListAccess lock(true, kDeviceLock);
        InMarkStopped(unit, RU_F_DEVICE_RESET);
        result = waveInReset(unit->ru_hWaveIn);
    }
    InWaitForWorker(unit);
    FlushRecordFillBuffers(unit);
    return result;
}

int32_t QueryRecordFormat(int32_t device, RecordUnit* unit, WAVEFORMATEX* format)
{
    if (!format)
        return -1;
    if (!IsAsioDeviceMode())
        return static_cast<int32_t>(OpenWaveInDevice(unit, nullptr, device, format, WAVE_FORMAT_QUERY, 1));
    if (IsAsioRunning() || EnsureAsioRunning(0))
        return format->wBitsPerSample <= 16 || format->wBitsPerSample == GetAsioInputBits() ? 0 : -1;
    SetOptionBits(4, kFlags4AsioDevice | kFlags4LowLatencyMonitor, false);
    return -1;
}

namespace
{
int32_t InSetAsioRate(int32_t rate, int32_t showMessage)
{
    if (!IsAsioDeviceMode())
        return rate;
    if (!EnsureAsioRunning(1))
        return 0;
    int32_t now = GetAsioDriverSampleRate();
    bool differs = false;
    if (now != rate)
    {
        ASIOSetSampleRate(rate);
        now = GetAsioDriverSampleRate();
        differs = now != rate;
    }
    SetAsioSampleRateValue(now);
    halmora::seams::App().clearSettingsChangedWarning();
    if (differs && showMessage)
    {
        char text[256];
        halmora::Format(text, sizeof text,
                        "Could not set sample rate %d Hz.\n\nYour audio card is synchronised to a external clock.", rate);
        halmora::model::Hooks().messageBox(text);
    }
    return now;
}
} // namespace

int32_t SetAsioRecordRate(int32_t rate, int32_t showMessage) { return InSetAsioRate(rate, showMessage); }
int32_t SetAsioPlayRate(int32_t rate, int32_t showMessage) { return InSetAsioRate(rate, showMessage); }

void MarkAsioRecordStart(ProjektInfo* project, uint32_t flags)
{
    if (IsAsioDeviceMode())
    {
        g_waveIn.asioRecordStart.store(0);
        auto capture = [flags] {
            g_waveIn.asioRecordStart.store(GetAsioSamplePosition64() - GetAsioBufferSize(0));
            if (!(flags & 0x100))
                GetDeviceLayerState().asioRecordRunning.store(true);
        };
        if (flags & 0x200000)
            capture();
        else
        {
            LockListAccess lock(true, kDeviceLock);
            capture();
            GetAsioEngine().lostBufferCount.store(0);
        }
    }
    if (!(flags & 0x800000))
        return;
    ProjektInfo* p = project ? project : (g_ProjectStore ? g_ProjectStore->sb_CurrentProjekt : nullptr);
    if (!p || (flags & 0x2000))
        return;
    for (ListNode* n = p->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* t = static_cast<SampleInfo*>(n);
        if ((t->si_RecFlags & 0x400) && (t->si_RecFlags2 & 0x2))
        {
            halmora::seams::Video().storeVideoCaptureDelay(p, t);
            return;
        }
    }
}

int64_t GetAsioRecordStartPosition() { return g_waveIn.asioRecordStart.load(); }

int32_t EnsureAsioForRecord()
{
    if (!IsAsioDeviceMode())
        return 1;
    return IsAsioRunning() || EnsureAsioRunning(1) ? 1 : 0;
}

void StartWaveInThread()
{
    g_waveIn.stop.store(false);
    if (!g_waveIn.workEvent)
        g_waveIn.workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!g_waveIn.idleEvent)
        g_waveIn.idleEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!g_waveIn.worker && g_waveIn.workEvent && g_waveIn.idleEvent)
    {
        DWORD id = 0;
        g_waveIn.worker = CreateThread(nullptr, 0, &WaveInThreadProc, nullptr, 0, &id);
        g_waveIn.workerId.store(id);
        if (g_waveIn.worker)
        {
            SetThreadPriority(g_waveIn.worker, THREAD_PRIORITY_TIME_CRITICAL);
            halmora::kernel::SetThreadName(id, "WaveIn");
        }
    }
}

void WaveInCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* u = reinterpret_cast<RecordUnit*>(instance);
    if (message == WIM_CLOSE)
    {
        GetDeviceLayerState().closePending.fetch_and(~static_cast<uint32_t>(0x2));
        return;
    }
    if (message != WIM_DATA)
        return;
    g_waveIn.outstanding.fetch_sub(1);
    auto* h = reinterpret_cast<WAVEHDR*>(param1);
    if (GetRecordUnitIndex(u) >= 0 && g_waveIn.worker)
    {
        u->ru_QueuedHeaders.fetch_add(1);
        g_waveIn.queued.fetch_add(1);
        if (g_waveIn.queue.Push(WaveInQueueEntry{u, h, reinterpret_cast<HWAVEIN>(device)}))
            SetEvent(g_waveIn.workEvent);
        else
        {
            // Never reached while the queue holds a place for every device buffer.
            g_waveIn.queued.fetch_sub(1);
            u->ru_QueuedHeaders.fetch_sub(1);
            u->ru_Drops.fetch_add(1);
        }
    }
    if (!GetRecordSession().recordRunning.load() || !u || GetRecordUnitIndex(u) < 0 ||
        u->ru_State.load() != RU_STATE_STARTED || InIsStopped(u) || !InBlock(u))
        return;
    // The device buffers that came back and wait for the worker (the worker writes their headers
    // meanwhile: the count it keeps is read, not their flags).
    const int32_t waiting = u->ru_QueuedHeaders.load();
    if (waiting < 2)
        return;
    const bool transportWord = g_ProjectStore && (g_ProjectStore->sb_Status & 0x6) != 0;
    if (waiting == kDeviceBuffersPerUnit && (!OptionBit(1, 0x4) || transportWord))
        InMarkLoss(u);
    char text[64];
    halmora::Format(text, sizeof text, "Record Buf: %d/%d   Err: %d", waiting, kDeviceBuffersPerUnit, u->ru_Drops.load());
    halmora::seams::App().statusPaneText(1, text, 0x4);
}

void ChooseMultiChannelRecordMasters()
{
    const int32_t devices = InDevCount();
    for (int32_t d = 0; d < devices && d < kMaxWaveInEntries; ++d)
    {
        const DevicePortEntry& entry = g_inputPorts[d];
        if (!(entry.dp_MultiFlags & kPortHasPairs))
            continue;
        RecordUnit* deviceUnit = halmora::RecordClient().findUnitByDevice(d);
        for (int32_t k = 0; k < entry.dp_PairCount; ++k)
            if (RecordUnit* pairUnit = halmora::RecordClient().findUnitByDevice(entry.dp_PairLink + k))
                pairUnit->ru_Flags.fetch_and(~kUnitRecordMaster);
        if (deviceUnit)
            deviceUnit->ru_Flags.fetch_and(~kUnitRecordMaster);
        if (deviceUnit && (deviceUnit->ru_Flags.load() & 0x1000))
        {
            deviceUnit->ru_Flags.fetch_or(kUnitRecordMaster);
            continue;
        }
        for (int32_t k = 0; k < entry.dp_PairCount; ++k)
        {
            RecordUnit* pairUnit = halmora::RecordClient().findUnitByDevice(entry.dp_PairLink + k);
            if (pairUnit && (pairUnit->ru_Flags.load() & 0x1000))
            {
                pairUnit->ru_Flags.fetch_or(kUnitRecordMaster);
                break;
            }
        }
    }
}

void SplitMultiChannelRecordBlock(RecordUnit* unit, WAVEHDR* header)
{
    if (!unit || !header)
        return;
    int32_t device = unit->ru_Device.load();
    if (InIsPairEntry(device))
        device = g_inputPorts[device].dp_PairLink;
    if (!InIsPhysical(device))
        return;
    const DevicePortEntry& physical = g_inputPorts[device];
    const int32_t pairs = physical.dp_PairsOpen;
    if (pairs < 1 || pairs > 3)
        return;
    RecordUnit* deviceUnit = halmora::RecordClient().findUnitByDevice(device);
    RecordUnit* pairUnits[3] = {};
    bool master = deviceUnit && (physical.dp_MultiFlags & kPortPlaysShared) &&
                  (deviceUnit->ru_Flags.load() & kUnitRecordMaster);
    for (int32_t k = 0; k < pairs; ++k)
    {
        const int32_t index = physical.dp_PairLink + k;
        if (g_inputPorts[index].dp_MultiFlags & kPortPlaysShared)
        {
            pairUnits[k] = halmora::RecordClient().findUnitByDevice(index);
            if (!pairUnits[k])
                return;
            master = master || (pairUnits[k]->ru_Flags.load() & kUnitRecordMaster);
        }
    }
    if (!master)
        return;
    if (deviceUnit && (physical.dp_MultiFlags & kPortPlaysShared))
        CopyPairIntoRecordUnit(deviceUnit, header, 0, pairs);
    for (int32_t k = 0; k < pairs; ++k)
        if (pairUnits[k])
            CopyPairIntoRecordUnit(pairUnits[k], header, 2 + 2 * k, pairs);
}

void CopyPairIntoRecordUnit(RecordUnit* unit, WAVEHDR* header, int32_t firstChannel, int32_t pairs)
{
    if (!unit || !header || unit->ru_BytesPerSample <= 0)
        return;
    const int32_t sourceFrame = unit->ru_BytesPerSample * (2 * pairs + 2);
    const int32_t targetFrame = unit->ru_BytesPerSample * std::max(unit->ru_Channels, 1);
    int32_t frames = static_cast<int32_t>(header->dwBytesRecorded) / sourceFrame;
    const auto* source = reinterpret_cast<const uint8_t*>(header->lpData);
    while (frames > 0)
    {
        int32_t space = 0;
        uint8_t* fill = IO_GetRecordFillBuffer(unit, &space);
        if (!fill)
            return;
        const int32_t f = std::min(space / targetFrame, frames);
        if (f <= 0)
        {
            IO_ReturnRecordFillBuffer(unit, fill, 0);
            return;
        }
        CopyChannelFromMultiChannelFrame(unit, source, fill, f, firstChannel, 0, pairs);
        halmora::RecordClient().updateRecordPeaks(unit, fill, f * targetFrame);
        IO_ReturnRecordFillBuffer(unit, fill, f * targetFrame);
        source += static_cast<size_t>(f) * sourceFrame;
        frames -= f;
    }
}

void CopyChannelFromMultiChannelFrame(RecordUnit* unit, const uint8_t* source, uint8_t* target, int32_t frames,
                                      int32_t sourceChannel, int32_t targetChannel, int32_t pairs)
{
    const int32_t bytes = unit->ru_BytesPerSample;
    if (bytes != 2 && bytes != 3 && bytes != 4)
        return;
    const int32_t channels = unit->ru_Channels == 2 ? 2 : 1;
    const int32_t sourceFrame = bytes * (2 * pairs + 2);
    const int32_t targetFrame = bytes * std::max(unit->ru_Channels, 1);
    for (int32_t f = 0; f < frames; ++f)
        std::memcpy(target + static_cast<size_t>(f) * targetFrame + targetChannel * bytes,
                    source + static_cast<size_t>(f) * sourceFrame + sourceChannel * bytes,
                    static_cast<size_t>(bytes * channels));
}

int32_t GetOutstandingDeviceBuffers() { return g_waveIn.outstanding.load(); }
int32_t GetQueuedDeviceBuffers() { return g_waveIn.queued.load(); }

void ExitWaveInLayer()
{
    if (g_waveIn.worker)
    {
        g_waveIn.stop.store(true);
        SetEvent(g_waveIn.workEvent);
        WaitForSingleObject(g_waveIn.worker, INFINITE);
        CloseHandle(g_waveIn.worker);
        g_waveIn.worker = nullptr;
        g_waveIn.workerId.store(0);
    }
    StopRecordOverflowKeeper();
}

bool WaveInWorkerExists() { return g_waveIn.worker != nullptr; }
} // namespace halmora
