// Opening, preloading, starting, stopping and closing record units, their pre-record rings, and
// the driver messages of input monitoring and speed.
#include "osal/seams/AppServices.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordPunch.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/MonitoringMatrix.h"
#include "devices/RecordFillBuffers.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/Pending.h"
#include "platform/profile/PrivateProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/sysinfo.h>

namespace
{
constexpr int32_t kMemRecordData = 13;
constexpr int32_t kMemRecordHeaders = 14;
constexpr int32_t kRecordSlack = 1000;
constexpr UINT kDriverMonitoringMessage = 16446;
constexpr UINT kDriverSpeedMessage = 16439;
constexpr uint32_t kFlagsLiveInput = 0x8;
constexpr uint32_t kFlagsToggleRecord = 0x4;
constexpr uint32_t kFlagsCopyBuffers = 0x8;
constexpr uint32_t kFlagsPlayWhileRecording = 0x200;
constexpr uint32_t kFlags2HighResQuery = 0x100;
constexpr uint32_t kFlags2No24Query = 0x200;
constexpr uint32_t kFlags2DriverMonitoring = 0x4;
constexpr uint32_t kFlags3MonitorWanted = 0x2;
constexpr uint32_t kFlags10PreRecord = 0x1;
constexpr int32_t kSettingNoZlmWhilePlaying = 4;

// What the opener allocated for a unit, so that every block is freed with its size.
struct RecordUnitBlocks
{
    int32_t bufBytes = 0;
    int32_t sideBytes = 0;
    int32_t peakBytes = 0;
    int32_t vsOutBytes = 0;
    int32_t vsInBytes = 0;
    int32_t convBytes = 0;
    int32_t preBytes = 0;
};
RecordUnitBlocks g_unitBlocks[kRecordUnits];

RecordUnitBlocks& UnitBlocks(const RecordUnit* unit) { return g_unitBlocks[GetRecordUnitIndex(unit)]; }

uint8_t* UnitsAlloc(int32_t bytes) { return static_cast<uint8_t*>(MyGlobalAllocMemPtr(bytes, kMemRecordData)); }
template <class T> void UnitsFree(T*& block, int32_t bytes)
{
    if (block)
        MyGlobalFreeMemPtr(block, bytes, kMemRecordData);
    block = nullptr;
}

void UnitsStatus(int32_t pane, const char* text, uint32_t flags) { halmora::seams::App().statusPaneText(pane, text, flags); }

bool UnitsMonitoringOpen() { return GetRecordSession().monitoringLock.load(); }

void UnitsMessage(int32_t show, const char* text)
{
    if (show)
        halmora::seams::App().statusPaneText(0, text, 0);
}

// The format query of the device; queries switched off ("NoWaveFormatQuery") count as yes.
bool UnitsQuery(RecordUnit* unit, WAVEFORMATEX* format)
{
    if (halmora::model::Settings().noWaveFormatQuery())
        return true;
    return halmora::QueryRecordFormat(unit->ru_Device.load(), unit, format) == 0;
}

WAVEFORMATEX UnitsFormat(const RecordUnit* unit, int32_t rate, int32_t bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(unit->ru_Channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(unit->ru_Channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// The device resolution above 16 bits when the takes are 24 or 32 bits.
void UnitsChooseResolution(RecordUnit* unit, int32_t keep16)
{
    const uint32_t chosen = GetRecordFormatFlags() & (kRecordFormat24 | kRecordFormat32);
    if (!chosen || keep16)
        return;
    const bool quiet = UnitsMonitoringOpen();
    if (halmora::OptionBit(2, kFlags2HighResQuery) || halmora::IsAsioDeviceMode())
    {
        WAVEFORMATEX f = UnitsFormat(unit, unit->ru_SampleRate, 32);
        if (UnitsQuery(unit, &f))
        {
            unit->ru_Format = 5;
            unit->ru_Bits = 32;
            unit->ru_BytesPerSample = 4;
            if (!quiet)
                UnitsStatus(2, halmora::IsAsioDeviceMode() && (chosen & kRecordFormat24) ? "24 Bit Recording"
                                                                                          : "32 Bit Recording",
                            0x60002);
        }
    }
    if (halmora::OptionBit(2, kFlags2No24Query) || unit->ru_Format == 5)
        return;
    WAVEFORMATEX f = UnitsFormat(unit, unit->ru_SampleRate, 24);
    if (UnitsQuery(unit, &f))
    {
        unit->ru_Format = 4;
        unit->ru_Bits = 24;
        unit->ru_BytesPerSample = 3;
        if (!quiet)
            UnitsStatus(2, "24 Bit Recording", 0x60002);
        return;
    }
    unit->ru_Bits = 16;
    unit->ru_BytesPerSample = 2;
}

int32_t UnitsSwappedRate(int32_t rate) { return rate == 44100 ? 48000 : 44100; }

void UnitsFailure(RecordUnit* unit, int32_t show, const char* format, const char* reason)
{
    char name[260] = "";
    GetAudioInDeviceName(unit->ru_Device.load(), name, sizeof name, 0);
    char text[800];
    std::snprintf(text, sizeof text, format, name, reason);
    UnitsMessage(show, text);
}

bool UnitsAllocateBuffers(RecordUnit* unit)
{
    RecordUnitBlocks& b = UnitBlocks(unit);
    b.bufBytes = unit->ru_BufLen + kRecordSlack;
    for (int32_t i = 0; i < unit->ru_BufCount; ++i)
    {
        if (!unit->ru_WaveHdr[i])
            unit->ru_WaveHdr[i] = static_cast<WAVEHDR*>(MyGlobalAllocMemPtr(sizeof(WAVEHDR), kMemRecordHeaders));
        if (!unit->ru_BufInfo[i])
            unit->ru_BufInfo[i] =
                static_cast<RecordBufferInfo*>(MyGlobalAllocMemPtr(sizeof(RecordBufferInfo), kMemRecordHeaders));
        if (!unit->ru_WaveHdr[i] || !unit->ru_BufInfo[i])
            return false;
        *unit->ru_BufInfo[i] = RecordBufferInfo{};
        *unit->ru_WaveHdr[i] = WAVEHDR{};
        unit->ru_BufInfo[i]->rbi_Header = unit->ru_WaveHdr[i];
        unit->ru_BufInfo[i]->rbi_Unit = unit;
        unit->ru_BufInfo[i]->rbi_Index = static_cast<int16_t>(i);
        unit->ru_WaveHdr[i]->dwUser = reinterpret_cast<DWORD_PTR>(unit->ru_BufInfo[i]);
        unit->ru_BufData[i] = UnitsAlloc(b.bufBytes);
        if (!unit->ru_BufData[i])
            return false;
        if (halmora::OptionBit(1, kFlagsCopyBuffers) && i < 9)
        {
            unit->ru_CopyBuf[i] = UnitsAlloc(b.bufBytes);
            if (!unit->ru_CopyBuf[i])
                return false;
        }
    }
    return true;
}

bool UnitsAllocateWork(RecordUnit* unit)
{
    RecordUnitBlocks& b = UnitBlocks(unit);
    const bool resampler = UsesResampler() != 0;
    unit->ru_Conv32Len = unit->ru_BufLen * 4;
    b.convBytes = unit->ru_Conv32Len + kRecordSlack;
    if (unit->ru_Sides <= 1)
    {
        unit->ru_PeakLen = unit->ru_BufLen * 2 / 128 * 2;
        b.peakBytes = unit->ru_BufLen * 2 / 128 * 4 + kRecordSlack;
        unit->ru_SideLen = unit->ru_BufLen;
        b.vsOutBytes = b.vsInBytes = unit->ru_SideLen * 2 + kRecordSlack;
    }
    else
    {
        unit->ru_SideLen = unit->ru_BufLen / 2;
        b.sideBytes = unit->ru_SideLen * 2 + kRecordSlack;
        unit->ru_PeakLen = unit->ru_SideLen / 128 * 2;
        b.peakBytes = unit->ru_PeakLen * 2 + kRecordSlack;
        b.vsOutBytes = b.vsInBytes = unit->ru_SideLen * 4 + kRecordSlack;
        for (int32_t s = 0; s < 2; ++s)
            if (!(unit->ru_SideBuf16[s] = reinterpret_cast<int16_t*>(UnitsAlloc(b.sideBytes))))
                return false;
    }
    // The block after a slow-down is up to twice as long as the block (factor above 0.5).
    b.vsOutBytes = std::max(b.vsOutBytes, 2 * unit->ru_BufLen + 2 * 24 + kRecordSlack);
    b.vsInBytes = std::max(b.vsInBytes, unit->ru_BufLen + 24 + kRecordSlack);
    // A float conversion of a varispeed block that grew to twice the block.
    b.convBytes = std::max(b.convBytes, 4 * b.vsOutBytes);
    for (int32_t s = 0; s < std::min(unit->ru_Sides, 2); ++s)
    {
        unit->ru_PeakBuf[s] = reinterpret_cast<int16_t*>(UnitsAlloc(b.peakBytes));
        unit->ru_Conv32[s] = reinterpret_cast<int32_t*>(UnitsAlloc(b.convBytes));
        if (!unit->ru_PeakBuf[s] || !unit->ru_Conv32[s])
            return false;
    }
    unit->ru_VsOut = UnitsAlloc(b.vsOutBytes);
    if (!resampler)
        unit->ru_VsIn = UnitsAlloc(b.vsInBytes);
    return unit->ru_VsOut && (resampler || unit->ru_VsIn);
}

void UnitsFreePreRing(RecordUnit* unit)
{
    if (!unit->ru_PreBuf)
        return;
    LockListAccess lock(true, halmora::kDeviceLock);
    UnitsFree(unit->ru_PreBuf, UnitBlocks(unit).preBytes);
    unit->ru_PreSize = 0;
}

void UnitsResetPreRing(RecordUnit* unit)
{
    unit->ru_PreWrite.store(0);
    unit->ru_PreAsioPos.store(0);
    unit->ru_PreMark = -1;
    unit->ru_PreMarkLen = 0;
    unit->ru_PreFill.store(0);
    for (int32_t s = 0; s < 2; ++s)
        unit->ru_PreStart[s] = unit->ru_PrePos[s] = -1;
}

bool UnitsPreRecordMode()
{
    return halmora::OptionBit(10, kFlags10PreRecord) && halmora::IsAsioDeviceMode() &&
           !RecordsThroughExportWriter();
}

bool UnitsValid(const RecordUnit* unit) { return unit && GetRecordUnitIndex(unit) >= 0; }

// The system's text for a wave-in result.
const char* UnitsErrorText(MMRESULT code)
{
    switch (code)
    {
    case MMSYSERR_INVALHANDLE:
        return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER:
        return "There is no driver installed on your system.";
    case MMSYSERR_NOMEM:
        return "There is not enough memory available for this task. Quit one or more applications to increase "
               "available memory, and then try again.";
    case WAVERR_STILLPLAYING:
        return "There are still buffers in the queue.";
    default:
        return "An error number was specified that is not defined in the system.";
    }
}
} // namespace

// ---- opening and closing ---------------------------------------------------------------------------
int32_t OpenAudioInUnit(RecordUnit* unit, int32_t rate, int32_t bits, uint32_t mode, int32_t sides, int32_t device,
                        HWND notify, int32_t frames, int32_t buffers, int32_t showMessages, int32_t keep16)
{
    if (!UnitsValid(unit) || rate <= 0 || frames <= 0 || buffers <= 0)
        return 0;
    const bool monitoring = UnitsMonitoringOpen();
    unit->ru_Flags.fetch_and(~0x40FFu);
    unit->ru_CopyIdx = 0;
    unit->ru_VsCarry = 0;
    unit->ru_BlockCount = 0;
    unit->ru_PunchCount = 0;
    unit->ru_SampleRate = rate;
    unit->ru_Bits = bits;
    unit->ru_BytesPerSample = bits / 8;
    unit->ru_Device.store(MapRecordInput(device));
    unit->ru_Sides = unit->ru_SideCount = std::clamp(sides, 1, 2);
    unit->ru_Mode = mode;
    for (RecordPunch& p : unit->ru_Punch)
        p = RecordPunch{1, 0, -1, -1};
    unit->ru_Channels = unit->ru_Sides > 1 || (mode & RU_MODE_STEREO_TAKE) ? 2 : 1;
    unit->ru_Format = 0;
    ResetRecordVarispeed(unit);
    if (!monitoring)
        UnitsStatus(2, "16 Bit Recording", 0x60002);
    UnitsChooseResolution(unit, keep16);

    unit->ru_Notify = notify;
    unit->ru_NextDoneSeq = 1;
    unit->ru_Queued = 0;
    unit->ru_BufCount = std::min(buffers, 9);

    WAVEFORMATEX format = UnitsFormat(unit, rate, unit->ru_Bits);
    if (!UnitsQuery(unit, &format))
    {
        format = UnitsFormat(unit, UnitsSwappedRate(rate), unit->ru_Bits);
        if (!monitoring || !UnitsQuery(unit, &format))
        {
            UnitsFailure(unit, showMessages,
                         "The Waveform Input Device '%s' can't record this format!\nReason:\n%s",
                         halmora::IsAsioDeviceMode() ? "Wrong bit resolution!" : "The format is not supported.");
            CloseAudioInUnit(unit);
            return 0;
        }
        unit->ru_SampleRate = UnitsSwappedRate(rate);
    }
    HWAVEIN handle = nullptr;
    if (halmora::OpenWaveInDevice(unit, &handle, unit->ru_Device.load(), &format, CALLBACK_FUNCTION, 0) !=
        MMSYSERR_NOERROR)
    {
        UnitsFailure(unit, showMessages,
                     "Can't open waveform input device '%s' !\n(%s)\n\nChange driver bit resolution to 16 Bit or "
                     "switch driver system to WDM compatible in system options.",
                     "The device could not be opened.");
        CloseAudioInUnit(unit);
        return 0;
    }
    unit->ru_BufLen = frames * (unit->ru_Bits / 8) * unit->ru_Channels;
    if (!UnitsAllocateBuffers(unit) || !UnitsAllocateWork(unit))
    {
        CloseAudioInUnit(unit);
        return 0;
    }
    if (UsesResampler() && !monitoring)
        HALMORA_PENDING("RecordResampler"); // the simple varispeed converts meanwhile
    if (UnitsPreRecordMode())
    {
        AllocatePreRecordRing(unit);
        if (monitoring)
            UnitsResetPreRing(unit);
    }
    else
        UnitsFreePreRing(unit);
    unit->ru_State.store(RU_STATE_OPENED);
    return 1;
}

void CloseAudioInUnit(RecordUnit* unit)
{
    if (!UnitsValid(unit))
        return;
    if (unit->ru_hWaveIn)
    {
        halmora::ResetWaveIn(unit);
        // The buffers the reset gave back are taken before the device goes.
        if (!AreUnitsIdle(unit->ru_Proj))
            TakeLastRecordedBlocks(unit->ru_Proj, halmora::IsAsioDeviceMode() ? 200 : 2000);
        unit->ru_State.store(unit->ru_State.load() == RU_STATE_STARTED ? RU_STATE_STOPPED : unit->ru_State.load());
        const MMRESULT closed = halmora::CloseWaveInDevice(unit);
        if (closed != MMSYSERR_NOERROR)
        {
            char text[400];
            std::snprintf(text, sizeof text, "Can't close waveform input device!\nReason:\n%s", UnitsErrorText(closed));
            MessageBoxText(text, 0);
            return; // the buffers stay with the device that still holds them
        }
    }
    unit->ru_Queued = 0;
    RecordUnitBlocks& b = UnitBlocks(unit);
    for (int32_t i = 0; i < kRecordUnitBuffers; ++i)
    {
        UnitsFree(unit->ru_BufData[i], b.bufBytes);
        if (i < 9)
            UnitsFree(unit->ru_CopyBuf[i], b.bufBytes);
        if (unit->ru_WaveHdr[i])
            MyGlobalFreeMemPtr(unit->ru_WaveHdr[i], sizeof(WAVEHDR), kMemRecordHeaders);
        if (unit->ru_BufInfo[i])
            MyGlobalFreeMemPtr(unit->ru_BufInfo[i], sizeof(RecordBufferInfo), kMemRecordHeaders);
        unit->ru_WaveHdr[i] = nullptr;
        unit->ru_BufInfo[i] = nullptr;
    }
    for (int32_t s = 0; s < 2; ++s)
    {
        UnitsFree(unit->ru_SideBuf16[s], b.sideBytes);
        UnitsFree(unit->ru_PeakBuf[s], b.peakBytes);
        UnitsFree(unit->ru_Conv32[s], b.convBytes);
    }
    UnitsFree(unit->ru_VsOut, b.vsOutBytes);
    UnitsFree(unit->ru_VsIn, b.vsInBytes);
    UnitsFreePreRing(unit);
    const int32_t pre = b.preBytes;
    b = RecordUnitBlocks{};
    b.preBytes = pre;
    unit->ru_BufCount = 0;
}

void AllocatePreRecordRing(RecordUnit* unit)
{
    if (!UnitsValid(unit))
        return;
    const int32_t seconds = halmora::model::Settings().preRecordingLen();
    halmora::model::Settings().setPreRecordingLen(seconds);
    // 64-bit arithmetic: at 600 s of high rates a 32-bit product would wrap.
    int64_t bytes = int64_t{unit->ru_SampleRate} * unit->ru_Channels * unit->ru_BytesPerSample * seconds;
    bytes = std::min<int64_t>(bytes, INT32_MAX - kRecordSlack) / 65536 * 65536;
    if (unit->ru_Format == 4)
        bytes = bytes / 6 * 6;
    if (unit->ru_PreBuf && unit->ru_PreSize != bytes)
        UnitsFreePreRing(unit);
    if (unit->ru_PreBuf || bytes <= 0)
        return;
    struct sysinfo info{};
    const bool known = sysinfo(&info) == 0;
    const int64_t avail = known ? static_cast<int64_t>(info.freeram + info.bufferram) * info.mem_unit : 0;
    const int64_t page = known ? static_cast<int64_t>(info.freeram + info.bufferram + info.freeswap) * info.mem_unit : 0;
    if (bytes < avail - (16 << 20) && bytes < page - (64 << 20))
    {
        unit->ru_PreBuf = UnitsAlloc(static_cast<int32_t>(bytes));
        if (unit->ru_PreBuf)
        {
            UnitBlocks(unit).preBytes = static_cast<int32_t>(bytes);
            unit->ru_PreSize = static_cast<int32_t>(bytes);
            UnitsResetPreRing(unit);
            return;
        }
    }
    UnitsStatus(2, "Not enough memory for PreRecording !", 0);
}

int32_t PreLoadAudioInUnit(RecordUnit* unit, int32_t queueMode)
{
    if (!UnitsValid(unit))
        return 0;
    if (RecordsThroughExportWriter() && queueMode == 2)
        HALMORA_PENDING("InitRecordFormatWriters"); // compressed takes wait for the format writers
    unit->ru_PeakHi = 0;
    unit->ru_PeakLo = INT32_MAX;
    unit->ru_PeakHold[0] = unit->ru_PeakHold[1] = 0;
    unit->ru_Silence = -1;
    unit->ru_Queued = 0;
    for (int32_t i = 0; i < unit->ru_BufCount; ++i)
    {
        WAVEHDR* h = unit->ru_WaveHdr[i];
        RecordBufferInfo* info = unit->ru_BufInfo[i];
        if (!h || !info)
        {
            StopAudioInUnit(unit);
            CloseAudioInUnit(unit);
            return 0;
        }
        h->dwUser = reinterpret_cast<DWORD_PTR>(info);
        info->rbi_Header = h;
        info->rbi_Device = unit->ru_hWaveIn;
        info->rbi_Data = unit->ru_BufData[i];
        info->rbi_Index = static_cast<int16_t>(i);
        info->rbi_Unit = unit;
        if (!PrepareRecordBuffer(h, unit->ru_BufLen, static_cast<uint32_t>(queueMode)))
        {
            StopAudioInUnit(unit);
            CloseAudioInUnit(unit);
            return 0;
        }
        unit->ru_State.store(RU_STATE_PRELOADED);
    }
    return 1;
}

int32_t PrepareRecordBuffer(WAVEHDR* header, int32_t length, uint32_t mode)
{
    auto* info = header ? reinterpret_cast<RecordBufferInfo*>(header->dwUser) : nullptr;
    if (!info || !info->rbi_Unit)
        return 0;
    RecordUnit* unit = info->rbi_Unit;
    info->rbi_Header = header;
    info->rbi_Mode = mode;
    header->lpData = reinterpret_cast<LPSTR>(info->rbi_Data);
    header->dwBufferLength = static_cast<DWORD>(length);
    header->dwBytesRecorded = 0;
    header->dwFlags = 0;
    if (halmora::AddRecordBufferByHeader(unit, header) < 0)
    {
        halmora::seams::App().statusPaneText(0, "Failed to waveInAddBuffer from device !", 0);
        return 0;
    }
    ++unit->ru_Queued;
    return 1;
}

// ---- start and stop --------------------------------------------------------------------------------
int32_t StartAIU(RecordUnit* unit, int32_t syncStart)
{
    if (!UnitsValid(unit))
        return 0;
    if (unit->ru_State.load() != RU_STATE_PRELOADED)
    {
        UnitsStatus(1, "StartAIU: Unit is not PreLoaded", 0);
        return 0;
    }
    RecordSessionState& session = GetRecordSession();
    // The pre-record ring becomes the head of each take (the toggle mode does it at the punch-in).
    if (UnitsPreRecordMode() && !halmora::OptionBit(1, kFlagsToggleRecord) && session.recordRunning.load())
        for (int32_t side = 0; side < 2; ++side)
            if (unit->ru_SideOn[side])
                InsertPreRecordData(unit, side);
    unit->ru_Elapsed = unit->ru_Recorded = -unit->ru_Latency;
    halmora::StartWaveIn(unit, syncStart);
    unit->ru_State.store(RU_STATE_STARTED);
    session.forcedStop.store(false, std::memory_order_release);
    session.overload.store(false, std::memory_order_release);
    session.diskFull.store(false, std::memory_order_release);
    const bool quietWhilePlaying =
        halmora::OptionBit(1, kFlagsPlayWhileRecording) && halmora::model::Hooks().factorSetting(kSettingNoZlmWhilePlaying) != 0;
    const bool on = UnitsMonitoringOpen() ||
                    (!halmora::OptionBit(1, kFlagsToggleRecord | kFlagsLiveInput) && !quietWhilePlaying);
    SetUnitMonitoring(unit, on ? 1 : 0, 0, 0);
    return 1;
}

void StopAudioInUnit(RecordUnit* unit)
{
    if (!UnitsValid(unit))
        return;
    SetUnitMonitoring(unit, 0, 0, 0);
    if (unit->ru_hWaveIn)
    {
        halmora::StopWaveIn(unit);
        halmora::ResetWaveIn(unit);
    }
    // The device layer's stopped and reset bits stay until the device starts again: they tell
    // the fill buffers to hand the nodes still held to the buffers the engine gives back.
    unit->ru_State.store(RU_STATE_STOPPED);
}

void PrepareAllPreRecordBuffers()
{
    const bool on = UnitsPreRecordMode();
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* unit = GetRecordUnit(i);
        if (on && unit->ru_hWaveIn)
        {
            AllocatePreRecordRing(unit);
            UnitsResetPreRing(unit);
        }
        else if (!on)
            UnitsFreePreRing(unit);
    }
}

// ---- driver monitoring and speed -------------------------------------------------------------------
namespace
{
DWORD_PTR UnitsMonitoringArgument(const RecordUnit* unit)
{
    if (!GetRecordSession().driverMonitoring.load())
        return 0x10001;
    if (unit->ru_Sides < 2 || (unit->ru_SideOn[0] && unit->ru_SideOn[1]))
        return 0;
    return unit->ru_SideOn[1] ? 1 : 0x10000;
}

bool UnitsRealHandle(const RecordUnit* unit)
{
    return unit->ru_hWaveIn && unit->ru_hWaveIn != halmora::AsioWaveInHandle();
}
} // namespace

int32_t ProbeDriverMonitoring(int32_t deviceNumber)
{
    if (halmora::IsAsioDeviceMode())
        return 0;
    RecordUnit* unit = FindUnitByDevice(deviceNumber);
    if (unit && UnitsRealHandle(unit))
        return waveInMessage(unit->ru_hWaveIn, kDriverMonitoringMessage, UnitsMonitoringArgument(unit), 0) ==
                       MMSYSERR_NOERROR
                   ? 1
                   : 0;
    const DWORD_PTR argument = GetRecordSession().driverMonitoring.load() ? 0 : 0x10001;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEIN probe = nullptr;
    if (waveInOpen(&probe, static_cast<UINT>(deviceNumber), &f, 0, 0, 0) != MMSYSERR_NOERROR)
        return 1;
    const MMRESULT r = waveInMessage(probe, kDriverMonitoringMessage, argument, 0);
    waveInClose(probe);
    return r == MMSYSERR_NOERROR ? 1 : 0;
}

void SetUnitMonitoring(RecordUnit* unit, int32_t on, int32_t force, int32_t update)
{
    if (!UnitsValid(unit))
        return;
    RecordSessionState& session = GetRecordSession();
    if (halmora::IsAsioDeviceMode())
    {
        if (unit->ru_Lead || update)
            halmora::UpdateMonitoringMatrixGains(unit->ru_Proj, true);
        session.driverMonitoring.store(on != 0);
        return;
    }
    if (!halmora::OptionBit(2, kFlags2DriverMonitoring))
        return;
    if (!(force || halmora::OptionBit(3, kFlags3MonitorWanted) || (!on && session.driverMonitoring.load())))
        return;
    if (!UnitsRealHandle(unit))
        return;
    if (on)
    {
        session.driverMonitoring.store(true);
        waveInMessage(unit->ru_hWaveIn, kDriverMonitoringMessage, UnitsMonitoringArgument(unit), 0);
    }
    else
    {
        waveInMessage(unit->ru_hWaveIn, kDriverMonitoringMessage, 0x10001, 0);
        session.driverMonitoring.store(false);
    }
}

void SetAllUnitsMonitoring(int32_t on, int32_t force)
{
    for (int32_t i = 0; i < kRecordUnits; ++i)
        SetUnitMonitoring(GetRecordUnit(i), on, force, 0);
}

void SetDriverInputSpeed(RecordUnit* unit, double factor)
{
    if (!UnitsValid(unit) || halmora::IsAsioDeviceMode() || !UnitsRealHandle(unit))
        return;
    waveInMessage(unit->ru_hWaveIn, kDriverSpeedMessage, static_cast<DWORD_PTR>(static_cast<int32_t>(factor * 65536.0)), 0);
}
