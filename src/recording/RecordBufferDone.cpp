// The buffer-done notification of record units (MM_WIM_DATA): buffers are put back into their
// fill order, handed to the block processing, queued again, and the recorded time, the limits,
// the stop key and the pre-record ring are looked after. Also the level peaks of blocks that
// the device threads take.
//
// The handler runs on the main thread or on the "Play" worker: it stops nothing itself and
// shows nothing; stops and status texts are posted to the main frame as values.
#include "recording/AsioRecordInputs.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordPeaks.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "model/base/InternalFailure.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/store/SampleStoreSeams.h"
#include "model/records/ProjektInfo.h"
#include "platform/msg/WindowTable.h"
#include "platform/profile/PrivateProfile.h"
#include "model/base/SettingsTable.h"
#include "osal/TimeUnits.h"
#include "playback/PlayState.h"
#include "osal/seams/AppServices.h"
#include "model/store/seams/MeteringServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
constexpr uint32_t kFlagsEscapeAlone = 1u << 29;
constexpr uint32_t kFlags9IgnoreStopKey = 1u << 11;
constexpr uint32_t kFlags10PreRecordOn = 0x1;
constexpr uint32_t kRunFlagTimedStop = 1u << 18;
constexpr int kStopKey = 0x1B;
constexpr int kShiftKey = 0x10, kControlKey = 0x11, kAltKey = 0x12;

std::atomic<int64_t> g_handlerMicros{0};
std::atomic<bool> g_stopPosted{false};

int64_t DoneNowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The header among the units' own: the notification is trusted only when it names one.
RecordBufferInfo* DoneFindBuffer(WAVEHDR* header)
{
    for (int32_t u = 0; u < kRecordUnits; ++u)
    {
        RecordUnit* unit = GetRecordUnit(u);
        for (int32_t i = 0; i < unit->ru_BufCount && i < kRecordUnitBuffers; ++i)
            if (unit->ru_WaveHdr[i] == header)
            {
                RecordBufferInfo* info = unit->ru_BufInfo[i];
                if (!info || reinterpret_cast<RecordBufferInfo*>(header->dwUser) != info || info->rbi_Size != 104)
                    return nullptr;
                return info;
            }
    }
    return nullptr;
}

void DonePostStop(WPARAM reason, const RecordUnit* unit)
{
    if (!g_stopPosted.exchange(true))
        halmora::PostToMainFrame(kRecordStopMessage, reason, GetRecordUnitIndex(unit));
}

bool DoneStopKey()
{
    if (halmora::OptionBit(9, kFlags9IgnoreStopKey) || !halmora::seams::App().isForegroundProcess())
        return false;
    if (!(halmora::msg::AsyncKeyState(kStopKey) & 0x8000))
        return false;
    if (halmora::OptionBit(1, kFlagsEscapeAlone))
        for (int key : {kShiftKey, kControlKey, kAltKey})
            if (halmora::msg::AsyncKeyState(key) & 0x8000)
                return false;
    return true;
}

bool DoneProjectPlays()
{
    const halmora::PlayStateWords w = halmora::GetPlayStateWords();
    return w.playing != 0;
}

bool DonePreRecordCopies(const RecordUnit* unit)
{
    if (!halmora::OptionBit(10, kFlags10PreRecordOn) || !halmora::IsAsioDeviceMode() || !unit->ru_PreBuf ||
        RecordsThroughExportWriter())
        return false;
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_PreStart[side] != -1)
            return false;
    return true;
}

void DoneFeedPreRecord(RecordUnit* unit, const WAVEHDR* header)
{
    const auto* from = reinterpret_cast<const uint8_t*>(header->lpData);
    auto remaining = static_cast<int32_t>(header->dwBytesRecorded);
    while (remaining > 0)
    {
        const int32_t chunk = std::min(remaining, unit->ru_PreSize - unit->ru_PreWrite.load());
        if (chunk <= 0)
            break;
        std::memcpy(unit->ru_PreBuf + unit->ru_PreWrite.load(), from, static_cast<size_t>(chunk));
        from += chunk;
        remaining -= chunk;
        LockListAccess lock(true, halmora::kDeviceLock);
        int32_t write = unit->ru_PreWrite.load() + chunk;
        if (write >= unit->ru_PreSize)
            write = 0;
        unit->ru_PreFill.store(std::min(unit->ru_PreFill.load() + chunk, unit->ru_PreSize));
        if (write == unit->ru_PreMark)
        {
            write += unit->ru_PreMarkLen;
            if (write >= unit->ru_PreSize)
                write = 0;
            unit->ru_PreMark = -1;
            unit->ru_PreMarkLen = 0;
        }
        else if (unit->ru_PreMark >= 0 && write > unit->ru_PreMark && write - unit->ru_PreMark < unit->ru_PreSize / 2)
        {
            unit->ru_PreMark = -1;
            unit->ru_PreMarkLen = 0;
        }
        unit->ru_PreWrite.store(write);
    }
}

// The recorded time and the limits after a block that counted.
void DoneCount(RecordUnit* unit, int32_t frames)
{
    RecordSessionState& session = GetRecordSession();
    unit->ru_Elapsed += frames;
    unit->ru_Recorded += frames;
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_RecLen[side] >= kMaxRecordFrames)
        {
            DonePostStop(kRecordStopLimit, unit);
            return;
        }
    if (session.stopNow.exchange(false, std::memory_order_acq_rel))
    {
        DonePostStop(kRecordStopLimit, unit);
        return;
    }
    if (unit->ru_Lead && unit->ru_Proj && (session.sessionFlags.load() & kRunFlagTimedStop))
    {
        const char* profile = halmora::model::SettingsProgramProfile();
        const auto limit = static_cast<int32_t>(GetPrivateProfileIntA("Factors", "RecordLengthTime", 0, profile));
        const double factor = std::max(GetRecordSpeedFactor(), 1e-6);
        const int32_t ms = SamplesToMsAtRate(unit->ru_SampleRate, static_cast<int64_t>(unit->ru_Elapsed / factor + 0.5));
        if (ms >= limit)
            DonePostStop(kRecordStopLimit, unit);
    }
}
} // namespace

int64_t GetRecordHandlerMilliseconds() { return g_handlerMicros.load() / 1000; }

int32_t OnRecordBufferDone(HWAVEIN device, WAVEHDR* header)
{
    if (!device || !header)
        return 0;
    RecordBufferInfo* info = DoneFindBuffer(header);
    if (!info)
        return 0;
    RecordUnit* unit = info->rbi_Unit;
    if (!unit)
        return 1;
    // Fill order: the buffer that comes next is handled first, whichever was notified.
    for (int32_t i = 0; i < unit->ru_BufCount; ++i)
    {
        RecordBufferInfo* other = unit->ru_BufInfo[i];
        if (other && other->rbi_Sequence == unit->ru_NextDoneSeq && other->rbi_Header &&
            (other->rbi_Header->dwFlags & WHDR_DONE))
        {
            info = other;
            header = other->rbi_Header;
            break;
        }
    }
    // A notification of a buffer that was handled already (in its turn, through another one).
    if (!(header->dwFlags & WHDR_DONE))
        return 1;
    ++unit->ru_NextDoneSeq;
    --unit->ru_Queued;
    if (unit->ru_State.load() == RU_STATE_STOPPED && header->dwBytesRecorded == 0)
    {
        header->dwFlags &= ~WHDR_DONE;
        if (DonePreRecordCopies(unit) && unit->ru_PreMark == unit->ru_PreWrite.load())
        {
            LockListAccess lock(true, halmora::kDeviceLock);
            int32_t write = unit->ru_PreWrite.load() + unit->ru_PreMarkLen;
            if (write >= unit->ru_PreSize)
                write = 0;
            unit->ru_PreWrite.store(write);
            unit->ru_PreMark = -1;
            unit->ru_PreMarkLen = 0;
        }
        return 1;
    }
    // A stopped unit's last buffer is partly filled: only its recorded bytes are taken (the
    // take ends at its last recorded frame instead of a padding of silence).
    if (unit->ru_Format == 0 || unit->ru_Format == 4 || unit->ru_Format == 5)
        HandleRecordedBuffer(info, header);
    return 1;
}

void HandleRecordedBuffer(RecordBufferInfo* buffer, WAVEHDR* header)
{
    const int64_t t0 = DoneNowMicros();
    RecordSessionState& session = GetRecordSession();
    RecordUnit* unit = buffer ? buffer->rbi_Unit : nullptr;
    bool requeued = false;
    if (session.recordRunning.load(std::memory_order_acquire) && buffer && (buffer->rbi_Mode & 2))
    {
        // A stop request goes to the main thread, which asks first while the project plays. Until
        // then the recording goes on with this block and its buffer, so that a "no" leaves neither
        // a gap in the take nor one buffer fewer at the device; while nothing plays the stop goes
        // ahead without a question and the block is not taken.
        const bool stopRequested =
            unit && (session.forcedStop.load(std::memory_order_acquire) || DoneStopKey());
        if (stopRequested)
        {
            session.forcedStop.store(false, std::memory_order_release);
            DonePostStop(kRecordStopKey, unit);
        }
        if (!unit)
            ReportInternalFailure("No RU while WimData", "Record", 4999, 0);
        else if (stopRequested && !DoneProjectPlays())
        {
            // The stop goes ahead unasked: the block is not taken.
        }
        else if (ProcessRecordBlock(unit, header))
        {
            if (unit->ru_State.load() == RU_STATE_STARTED || unit->ru_OverflowCount > 0)
                requeued = PrepareRecordBuffer(header, unit->ru_BufLen, 2) != 0;
            if (session.recordRunning.load(std::memory_order_acquire))
            {
                const int32_t frameBytes = std::max(unit->ru_Channels * unit->ru_Bits / 8, 1);
                const auto frames = static_cast<int32_t>(header->dwBytesRecorded) / frameBytes;
                if (!session.recordPaused.load(std::memory_order_acquire))
                    DoneCount(unit, frames);
                const double factor = GetRecordSpeedFactor();
                if (unit->ru_Lead && !DoneProjectPlays() && (factor < 0.99999 || factor > 1.00001))
                    halmora::PostToMainFrame(kRecordStatusMessage, kRecordStatusResampleLoad,
                                             GetRecordConversionLoad());
            }
        }
        else
        {
            const bool tooLong = (unit->ru_SideOn[0] && unit->ru_RecLen[0] > kMaxRecordFrames) ||
                                 (unit->ru_SideOn[1] && unit->ru_RecLen[1] > kMaxRecordFrames);
            DonePostStop(tooLong ? kRecordStopTooLong : kRecordStopRefused, unit);
            session.recordRunning.store(false, std::memory_order_release);
        }
    }
    else if (session.monitoringLock.load() && unit)
        requeued = PrepareRecordBuffer(header, unit->ru_BufLen, 1) != 0;
    if (!requeued && header)
        header->dwFlags &= ~WHDR_DONE;
    if (unit && header && DonePreRecordCopies(unit))
        DoneFeedPreRecord(unit, header);
    g_handlerMicros.fetch_add(DoneNowMicros() - t0);
}

void HandleRecordStopRequest(WPARAM reason, LPARAM unitIndex)
{
    g_stopPosted.store(false);
    RecordUnit* unit = GetRecordUnit(static_cast<int32_t>(unitIndex));
    ProjektInfo* project = unit ? unit->ru_Proj : nullptr;
    if (reason == kRecordStopKey && DoneProjectPlays() && !ConfirmRecordStop())
        return;
    StopMultiRecord(project, 0, 0);
    if (reason == kRecordStopTooLong)
        MessageBoxText("The size of a  wave file must not be larger than 2.000.000.000 Samples. Processing is stopped. "
                       "Please copy your audio data to several smaller files!",
                       0);
    GetRecordSession().recordRunning.store(false, std::memory_order_release);
}

void FormatRecordStatusValue(WPARAM kind, LPARAM value, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    switch (kind)
    {
    case kRecordStatusCodecLoad:
        std::snprintf(buffer, static_cast<size_t>(size), "Codec: %d %%", static_cast<int32_t>(value));
        break;
    case kRecordStatusResampleLoad:
        std::snprintf(buffer, static_cast<size_t>(size), "Resampling DSP: %d %%", static_cast<int32_t>(value));
        break;
    case kRecordStatusLostSynch:
        std::snprintf(buffer, static_cast<size_t>(size), "Lost Synch");
        break;
    case kRecordStatusMidiSynch:
    {
        const auto r = static_cast<int32_t>(static_cast<int64_t>(value) >> 32);
        const auto us = static_cast<int32_t>(static_cast<int64_t>(value) & 0xFFFFFFFF);
        std::snprintf(buffer, static_cast<size_t>(size), "MidiSynch %s%d%% / %d us",
                      r == 0 ? " " : r > 0 ? "+" : "-", r < 0 ? -r : r, us);
        break;
    }
    default:
        buffer[0] = 0;
    }
}

// ---- level peaks (device threads) ------------------------------------------------------------------
namespace
{
void DoneRaise(int32_t& word, int32_t value)
{
    std::atomic_ref<int32_t> a(word);
    int32_t now = a.load(std::memory_order_relaxed);
    while (value > now && !a.compare_exchange_weak(now, value, std::memory_order_relaxed))
    {
    }
}
} // namespace

void UpdateRecordPeaks(RecordUnit* unit, const uint8_t* data, int32_t bytes)
{
    if (!unit || !data || bytes <= 0)
        return;
    int32_t left = 0, right = 0;
    MeasureStereoBlockPeaks(unit, data, bytes, &left, &right);
    unit->ru_PeakHi = std::max({unit->ru_PeakHi, left, right});
    unit->ru_PeakLo = std::min({unit->ru_PeakLo, left, right});
    unit->ru_Peak[0] = left;
    unit->ru_Peak[1] = right;
    DoneRaise(unit->ru_PeakHold[0], left);
    DoneRaise(unit->ru_PeakHold[1], right);
    const bool feeds = unit->ru_Lead || GetRecordUnitIndex(unit) == 0;
    halmora::seams::Metering().feedRecordMeters(unit, data, bytes, feeds);
}

// ---- the timed start --------------------------------------------------------------------------------
void CheckTimedRecordStart(RecordUnit* unit)
{
    const char* profile = halmora::model::SettingsProgramProfile();
    const auto start = static_cast<int32_t>(GetPrivateProfileIntA("Factors", "RecordStartTime", 0, profile));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    if (seconds >= start && seconds < start + 60)
        SetRecordPause(0, unit->ru_Proj);
}
