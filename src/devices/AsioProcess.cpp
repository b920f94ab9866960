// The processing routine of the ASIO path: one call per driver block.
#include "devices/AsioProcess.h"

#include "devices/AsioConvert.h"
#include "devices/AsioEngine.h"
#include "devices/AsioHostInternal.h"
#include "devices/AsioLoadStats.h"
#include "devices/AsioPairs.h"
#include "devices/AsioRender.h"
#include "devices/AsioThreads.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/MonitoringMatrix.h"
#include "devices/SyncPorts.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "model/base/ModelHooks.h"
#include "model/base/PostRing.h"
#include "model/records/ProjektInfo.h"
#include "osal/PerformanceMonitor.h"
#include "osal/ThreadSlots.h"
#include "platform/base/Realtime.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "playback/PlayState.h"
#include "model/store/seams/MeteringServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/PluginsServices.h"
#include "model/store/seams/RecordingServices.h"
#include "devices/LowLatencyMonitor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kSettingDisableDroppedSwDetection = 124;

AsioBlockContext g_blockContext;
AsioRenderRequest g_renderRequest;
std::atomic<int64_t> g_recordStartPosition{-1};
std::atomic<int64_t> g_playbackStartPosition{-1};
std::atomic<int64_t> g_startTarget{-1};
std::atomic<bool> g_blockCarriedData{false};
bool g_engineWasActive = false;
int64_t g_audioTimecodePosition = 0;
int64_t g_appOutPosition = 0;
int64_t g_appLastPlayPosition = -1;
bool g_restartRequested = false;
AsioTime g_timeForDriver;

int64_t ProcessCounter()
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

int64_t ProcessMicroseconds(int64_t ticks) { return ticks * 1000000 / halmora::kernel::kPerformanceFrequency; }

// The first started unit among the first `count` units whose device is the pair.
WaveOutUnit* ProcessUnitOfPair(int32_t pair, int32_t count)
{
    for (int32_t i = 0; i < count && i < kMaxWaveOutEntries; ++i)
    {
        WaveOutUnit* u = GetWaveOutUnit(i);
        if (u && u->State() == UnitStarted && u->Device() == pair)
            return u;
    }
    return nullptr;
}

// Starts triggered by time code, in ASIO device mode: a pending record or playback start fires
// once the time code `tc` (the driver's, or one read from an input) reaches the chase's target,
// or, without a target, once the sample position reaches the start position.
void ProcessTimecodeStarts(const AsioEngine& e, ProjektInfo* project, int64_t tc, int64_t position, int32_t blockLength,
                           int64_t slack)
{
    const uint32_t sync = GetOptionWord(kSyncOptionWord);
    const int64_t target = g_startTarget.load();
    const bool chase = target >= 0 && tc != 0;
    const int32_t latency = project ? project->pi_LatencyOffset : 0;
    const bool lowLatency = project && GetLowLatencyMonitorMode(project);
    if (sync & kSyncRecordStartPending)
    {
        const int64_t margin = std::max<int64_t>(0, e.inputLatency - blockLength) - (lowLatency ? latency : 0);
        const int64_t start = g_recordStartPosition.load();
        if (chase ? tc + margin + slack >= target : (start >= 0 && start <= position - blockLength))
        {
            SetOptionBits(kSyncOptionWord, kSyncRecordStartPending, false);
            StartTimecodeTriggeredRecord();
        }
    }
    if (sync & kSyncPlaybackStartPending)
    {
        const int64_t margin = std::max<int64_t>(0, e.inputLatency - blockLength) + (lowLatency ? latency : 0);
        const int64_t start = g_playbackStartPosition.load();
        if (chase ? tc + margin + slack + (slack ? 2 * blockLength : 0) >= target - (slack ? 0 : 2 * blockLength)
                  : (start >= 0 && position + blockLength >= start))
        {
            SetOptionBits(kSyncOptionWord, kSyncPlaybackStartPending, false);
            StartTimecodeTriggeredPlayback();
        }
    }
}

// Audio time code: the reader decodes the configured input channel; a decoded frame sets the
// time-code position and goes to the sync check, and the pending starts are checked against it.
void ProcessAudioTimecode(const AsioEngine& e, ProjektInfo* project, int32_t half, int32_t blockLength, uint32_t now,
                          double blockMs, float* mix, void* scratch)
{
    const int32_t channel = halmora::seams::Recording().timecodeReaderInput();
    if (channel < 0)
        return;
    g_audioTimecodePosition += blockLength;
    const int32_t device = halmora::seams::Recording().mapRecordInput(channel / 2);
    const int32_t first = device >= 0 ? FindAsioInputBuffer(device) : -1;
    const int32_t buffer = first >= 0 ? first + (channel & 1) : -1;
    if (buffer < 0 || buffer >= e.inputBuffers || !e.bufferInfos[buffer].buffers[half])
        return;
    AsioToFloat(e.channelInfos[buffer].type, e.bufferInfos[buffer].buffers[half], mix, blockLength, true, scratch);
    double frameMs = 0.0;
    int32_t offset = 0;
    if (halmora::seams::Recording().readAudioTimecode(mix, blockLength, &frameMs, &offset) && frameMs > 0.0 &&
        offset < static_cast<int32_t>(e.sampleRate / 2))
    {
        const int64_t position = offset + static_cast<int64_t>(frameMs * e.sampleRate / 1000.0) - blockLength;
        g_audioTimecodePosition = position;
        CheckAsioTimecode(position * 1000.0 / e.sampleRate, position, now, blockMs, 1);
    }
    ProcessTimecodeStarts(e, project, g_audioTimecodePosition, e.samplePosition.load(), blockLength, 9);
}

// The buffered path: data of the unit's queued blocks into the mix (16-bit or float data; a
// mono unit feeds both sides), faded out while the stop countdown runs.
int32_t ProcessBufferedUnit(WaveOutUnit* unit, float* mix, int32_t blockLength, bool fading, const AsioEngine& e,
                            bool* unitBufferDone)
{
    const int32_t channels = unit->Channels() == 1 ? 1 : 2;
    const int32_t bytesPerSample = unit->Bits() == 16 ? 2 : 4;
    const int32_t fadeLength = std::max<int32_t>(1, std::min<int32_t>(blockLength * channels,
                                                                      static_cast<int32_t>(e.sampleRate * 6 / 1000)));
    int32_t frames = 0;
    int32_t faded = 0;
    while (frames < blockLength)
    {
        int32_t bytes = (blockLength - frames) * channels * bytesPerSample;
        uint8_t* read = GetAsioOutputReadPointer(unit, &bytes);
        if (!read || bytes <= 0)
            break;
        const int32_t n = bytes / (channels * bytesPerSample);
        for (int32_t f = 0; f < n; ++f)
            for (int32_t c = 0; c < 2; ++c)
            {
                const int32_t k = f * channels + (channels == 2 ? c : 0);
                float v;
                if (bytesPerSample == 2)
                {
                    int16_t s;
                    std::memcpy(&s, read + 2 * k, 2);
                    v = s * (1.0f / 32768.0f);
                }
                else
                    std::memcpy(&v, read + 4 * k, 4);
                if (fading)
                    v *= std::max(0.0f, 1.0f - static_cast<float>(faded + k) / fadeLength);
                mix[2 * (frames + f) + c] += v;
            }
        if (fading)
            faded += n * channels;
        frames += n;
        if (ConsumeAsioOutput(unit, read, n * channels * bytesPerSample))
            *unitBufferDone = true;
    }
    return frames;
}

void ProcessLostBlock(AsioEngine& e, WaveOutUnit* lostUnit, bool markErrors)
{
    const int32_t count = e.lostBufferCount.fetch_add(1) + 1;
    if (lostUnit)
        lostUnit->aou_LostBlocks.fetch_add(1);
    PostToMainFrame(kDeviceStatusValueMessage, kStatusLostAsioBuffer, count);
    if (!markErrors)
        return;
    // The markers are placed by the main thread: the driver's thread only takes the positions.
    LostBufferMark mark;
    if (halmora::seams::Recording().lostBufferMark(&mark))
        QueueLostBufferMark(mark);
}

// After the block: the play position reported to the driver as time code.
AsioTime* ProcessTimeCodeOut(const AsioEngine& e, ProjektInfo* project, const AsioBlockRender& render,
                             int32_t blockLength)
{
    std::memset(&g_timeForDriver, 0, sizeof g_timeForDriver);
    const bool playing = GetAsioRenderValues().stopCountdown.load() == 0 && GetDeviceLayerState().asioPlayRunning.load();
    int64_t position;
    if (render.renderPosition >= 0)
        position = render.renderPosition;
    else if (playing)
    {
        const int64_t play = GetPlayPosition(project, 0);
        if (play != g_appLastPlayPosition)
        {
            g_appOutPosition += blockLength;
            if (std::llabs(g_appOutPosition - play) >= 4 * blockLength)
                g_appOutPosition = play;
            g_appLastPlayPosition = play;
        }
        else
            g_appOutPosition += blockLength;
        position = g_appOutPosition;
    }
    else
        position = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    if (position < 0)
        return &g_timeForDriver;
    const int64_t samples = position + halmora::seams::Recording().syncOffsetSamples(e.sampleRate);
    g_timeForDriver.timeCode.timeCodeSamples = AsioFromInt64(samples);
    g_timeForDriver.timeCode.flags = playing ? (kAsioTcValid | kAsioTcRunning) : (kAsioTcValid | kAsioTcStill);
    return &g_timeForDriver;
}
} // namespace

const AsioBlockContext& GetAsioBlockContext() { return g_blockContext; }
const AsioRenderRequest& GetAsioRenderRequest() { return g_renderRequest; }
bool AsioBlockCarriedData() { return g_blockCarriedData.load(); }

void SetAsioStartPositions(int64_t recordStart, int64_t playbackStart, int64_t target)
{
    g_recordStartPosition.store(recordStart);
    g_playbackStartPosition.store(playbackStart);
    g_startTarget.store(target);
}

void AsioSampleRateChanged(double) {}

void AsioBufferSwitch(int32_t half, AsioBool processNow)
{
    AsioTime time{};
    if (ASIOGetSamplePosition(&time.timeInfo.samplePosition, &time.timeInfo.systemTime) == kAsioOk)
        time.timeInfo.flags = kAsioSystemTimeValid | kAsioSamplePositionValid;
    AsioBufferSwitchTimeInfo(&time, half, processNow);
}

AsioTime* AsioBufferSwitchTimeInfo(AsioTime* timeInfo, int32_t half, AsioBool processNow)
{
    // The dry pass runs on the main thread at the start; every other pass is the driver's period.
    if (processNow == kAsioDryPass)
        return AsioProcessBlock(timeInfo, half, processNow);
    const rt::RealtimeSection section;
    return AsioProcessBlock(timeInfo, half, processNow);
}

AsioTime* AsioProcessBlock(AsioTime* timeInfo, int32_t half, AsioBool processNow)
{
    AsioEngine& e = GetAsioEngine();
    AsioEngineFlags& f = GetAsioFlags();
    AsioRenderValues& rv = GetAsioRenderValues();
    const bool dry = processNow == kAsioDryPass;

    // Entry.
    f.callbackBusy.store(true);
    const DWORD now = timeGetTime();
    const int64_t start = ProcessCounter();
    if (!dry)
    {
        if (e.previousCallbackStart)
            RecordPerformanceTicks(PERF_CURVE_ASIO_TOTAL, start - e.previousCallbackStart);
        const DWORD self = GetCurrentThreadId();
        if (e.driverThread.exchange(self) != self)
            SetAsioBufferSwitchThreadId(self);
    }

    // Thread set-up, not on the program's main thread.
    if (f.threadSetupPending.load())
    {
        if (dry)
            SetupAsioCallbackThread(true);
        else if (GetCurrentThreadId() != GetAsioMainThread())
            SetupAsioCallbackThread(false);
    }

    // Time information.
    if (timeInfo)
        e.lastTimeInfo = *timeInfo;
    e.systemTime.store(static_cast<double>(now) * 1000000.0);
    const int64_t position = timeInfo && (timeInfo->timeInfo.flags & kAsioSamplePositionValid)
                                 ? AsioToInt64(timeInfo->timeInfo.samplePosition)
                                 : 0;
    const bool timeCodeValid = timeInfo && (timeInfo->timeCode.flags & kAsioTcValid);
    const int64_t tc = timeCodeValid ? AsioToInt64(timeInfo->timeCode.timeCodeSamples) : 0;
    e.samplePosition.store(position);
    e.timeCodeSamples.store(tc);
    const uint32_t delta = now - e.lastCallbackTime.load();
    e.lastCallbackTime.store(now);
    const uint32_t sync = GetOptionWord(kSyncOptionWord);
    const double rate = e.sampleRate;
    const double blockMs = rate > 0 ? position * 1000.0 / rate : 0.0;
    if (timeCodeValid)
    {
        f.supportsTimeCode.store(true);
        if (sync & kSyncAppIn)
            CheckAsioTimecode(rate > 0 ? tc * 1000.0 / rate : 0.0, tc, now, blockMs, 1);
    }

    // The block.
    const int32_t blockLength = e.bufferSize;
    const int32_t duration = rate > 0 ? static_cast<int32_t>(blockLength * 1000000.0 / rate) : 1;
    SetBlockDuration(duration);
    g_blockContext.timeMs = now;
    g_blockContext.samplePosition = position;
    g_blockContext.deltaMs = delta;
    g_blockContext.blockLength = blockLength;
    g_blockContext.half = half;
    g_blockContext.cycle = (g_blockContext.cycle + 1) % 16;
    g_blockContext.workers = EngineServices().asioRenderWorkerCount();
    int64_t playPosition = rv.playPosition.load();
    ConsumePositionQueue(rv, &playPosition, blockLength);
    rv.playPosition.store(playPosition);

    bool carriedData = false;
    bool unitBufferDone = false;
    WaveOutUnit* lostUnit = nullptr;
    AsioBlockRender render;
    {
        LockListAccess deviceLock(true, kDeviceLock);
        ProjektInfo* project = GetMonitoredProject();
        const bool projectTaken =
            project && TryEnterCounted(reinterpret_cast<LONG volatile*>(&project->pi_Access), 0, 0) == 1;
        if (!projectTaken)
            project = nullptr;

        if (IsAsioDeviceMode() && !(sync & kSyncSmpteIn))
            ProcessTimecodeStarts(e, project, tc, position, blockLength, 0);

        // The buffers were made for the block length at the start; a longer block would need
        // new ones, which the driver's thread does not allocate: the loop is restarted instead.
        float* mix = GetAsioMixBuffer();
        float* worker0 = GetAsioWorkerBuffer(0);
        uint8_t* scratch = GetAsioSwapScratch();
        const bool buffersFit = mix && worker0 && scratch && GetAsioMixBufferSamples() >= 2 * blockLength;
        if (!buffersFit && !dry && !g_restartRequested)
        {
            g_restartRequested = true;
            PostToMainFrame(WM_COMMAND, kAsioResetCommand, 0);
        }

        if (buffersFit && IsAsioDeviceMode() && (sync & kSyncSmpteIn))
            ProcessAudioTimecode(e, project, half, blockLength, now, blockMs, mix, scratch);

        // Record inputs.
        const bool recordingRuns = halmora::seams::Recording().recordingRuns();
        const bool preRecord = OptionBit(10, 0x1) && !dry;
        if (buffersFit && IsAsioDeviceMode() && (recordingRuns || preRecord))
        {
            AsioInputBlock block{blockLength,         half,   e.inputBuffers, e.bufferInfos, e.channelInfos, mix,
                                 worker0,             e.lostBufferCount.load(), recordingRuns, preRecord};
            carriedData |= halmora::seams::Recording().recordAsioInputs(block);
        }

        // Hardware lost-block check, first call.
        int32_t expectedHalf = half;
        if (f.reportsDroppedBuffers.load())
        {
            uint8_t record[16] = {};
            if (ASIOFuture(kAsioDroppedBufferSelector, record) == GetAsioDroppedBufferAnswer())
                std::memcpy(&expectedHalf, record + 12, 4);
        }

        // Render preparation.
        AsioRenderSource& source = GetAsioRenderSource();
        const int32_t tracks = project ? project->pi_Mode : 0;
        g_renderRequest = AsioRenderRequest{0, tracks, e.outputBuffers};
        const bool h = project && GetLowLatencyMonitorMode(project) && project == GetPlayProjekt(0);
        const bool engineActive =
            (GetDeviceLayerState().asioPlayRunning.load() || rv.stopCountdown.load() != 0) && IsAsioDeviceMode();
        halmora::seams::Plugins().blockStarts(playPosition, blockLength, -1, engineActive);
        for (int32_t w = 0; w < g_blockContext.workers; ++w)
            halmora::seams::Plugins().blockStarts(playPosition, blockLength, 33 + w, engineActive);
        uint32_t renderFlags = (engineActive && !g_engineWasActive) ? 0x100 : 0;
        if (OptionBit(9, 0x20000000))
            renderFlags |= 0x200;
        g_engineWasActive = engineActive;
        if (rv.positionResetPending.load() && engineActive)
        {
            source.ApplyPositionReset();
            SetAsioPlayPosition(-2, 1, now);
        }
        const bool prepared = buffersFit && project &&
                              (h || halmora::seams::Recording().isTrackInputMonitored(nullptr, -1) != 0) &&
                              source.Ready(blockLength);
        if (prepared)
        {
            RunAsioRender(render, project, engineActive && h, blockLength, renderFlags);
            carriedData |= render.dataRendered;
        }

        // Outputs, pair by pair.
        const MonitoringMatrixView matrix = GetMonitoringMatrixView();
        const bool directReplaces = OptionBit(4, kFlags4DirectMonitoring) && !h &&
                                    !halmora::seams::Recording().isAsioQuickPunchMonitoring();
        const bool fading = rv.stopCountdown.load() != 0;
        bool firstPair = true;
        for (int32_t u = 0; buffersFit && u + 1 < e.outputBuffers; u += 2)
        {
            AsioBufferInfo& left = e.bufferInfos[e.inputBuffers + u];
            AsioBufferInfo& right = e.bufferInfos[e.inputBuffers + u + 1];
            const int32_t leftType = e.channelInfos[e.inputBuffers + u].type;
            const int32_t rightType = e.channelInfos[e.inputBuffers + u + 1].type;
            const int32_t pair = left.channelNum / 2;
            WaveOutUnit* unit = engineActive && !h ? ProcessUnitOfPair(pair, e.outputBuffers / 2) : nullptr;
            std::fill(mix, mix + 2 * blockLength, 0.0f);
            if (f.monitoringMatrixActive.load())
            {
                const int32_t column = 2 * FindAsioPairIndex(pair, false);
                const int32_t rows = e.inputBuffers + 2 * tracks;
                if (matrix.gains && column >= 0 && matrix.rows >= rows && matrix.columns >= column + 2 &&
                    !ProcessLatencyPing(pair, mix, blockLength, half, scratch))
                {
                    if (!directReplaces && prepared)
                    {
                        for (int32_t t = 0; t < tracks; ++t)
                            for (int32_t s = 0; s < 2; ++s)
                                for (int32_t k = 0; k < 2; ++k)
                                {
                                    const float gain = matrix.gains[(e.inputBuffers + 2 * t + s) * matrix.columns + column + k];
                                    const float* track = source.TrackOutput(t);
                                    if (gain > 1e-6f && track)
                                        for (int32_t i = 0; i < blockLength; ++i)
                                            mix[2 * i + k] += track[2 * i + s] * gain;
                                }
                        if (h || !(renderFlags & 0x200))
                            source.FinishPair(pair, renderFlags);
                        WriteAsioRenderOutput(render, pair, mix, blockLength, firstPair);
                    }
                    else if (!directReplaces)
                    {
                        for (int32_t c = 0; c < e.inputBuffers; ++c)
                            for (int32_t k = 0; k < 2; ++k)
                            {
                                const float gain = matrix.gains[c * matrix.columns + column + k];
                                if (gain != 0.0f && e.bufferInfos[c].buffers[half])
                                    AddAsioToFloat(e.channelInfos[c].type, e.bufferInfos[c].buffers[half], mix + k,
                                                   blockLength, true, gain, scratch);
                            }
                    }
                    if (h && halmora::seams::Metering().meteredDevicePair() == pair)
                        halmora::seams::Metering().feedDeviceMeters(pair, mix, blockLength);
                }
                if (unit)
                {
                    carriedData |= ProcessBufferedUnit(unit, mix, blockLength, fading, e, &unitBufferDone) > 0;
                    lostUnit = unit;
                }
            }
            else if (unit)
            {
                carriedData |= ProcessBufferedUnit(unit, mix, blockLength, fading, e, &unitBufferDone) > 0;
                lostUnit = unit;
            }
            auto* l = static_cast<uint8_t*>(left.buffers[half]);
            auto* r = static_cast<uint8_t*>(right.buffers[half]);
            if (l) FloatToAsio(leftType, &l, mix, blockLength, 2, nullptr, &GetAsioDitherScratch());
            if (r) FloatToAsio(rightType, &r, mix + 1, blockLength, 2, nullptr, &GetAsioDitherScratch());
            firstPair = false;
        }

        // End of the block: the project and the lock go back first.
        if (projectTaken)
            LeaveCounted(reinterpret_cast<LONG volatile*>(&project->pi_Access));
        deviceLock.Unlock();

        int32_t driverHalf = half;
        if (f.reportsDroppedBuffers.load())
        {
            uint8_t record[16] = {};
            if (ASIOFuture(kAsioDroppedBufferSelector, record) == GetAsioDroppedBufferAnswer())
                std::memcpy(&driverHalf, record + 12, 4);
        }
        if (e.postOutput && !dry)
            ASIOOutputReady();
        if (e.graceCountdown.load() > 0)
            e.graceCountdown.fetch_sub(1);
        halmora::seams::Midi().flushMidiOutput();
        halmora::seams::Plugins().blockEnded(-1);
        for (int32_t w = 0; w < g_blockContext.workers; ++w)
            halmora::seams::Plugins().blockEnded(33 + w);

        // The stop countdown of an output reset.
        const int32_t countdown = rv.stopCountdown.load();
        if (countdown > 0)
        {
            const int32_t next = countdown - 1;
            if (countdown == 1 || (next < 1000 && render.renderPosition < 0 && !render.keepRendering))
            {
                rv.stopCountdown.store(0);
                SetEvent(GetAsioStopEvent());
            }
            else
                rv.stopCountdown.store(next);
        }
        if (!dry)
            FlushPostRing(33);
        const int64_t elapsed = ProcessMicroseconds(ProcessCounter() - start);

        // Lost blocks.
        if (!dry)
        {
            const bool recordingMarks = IsAsioDeviceMode() && halmora::seams::Recording().recordingActive();
            if (f.reportsDroppedBuffers.load())
            {
                if (driverHalf != half)
                    ProcessLostBlock(e, lostUnit, recordingMarks && expectedHalf != half);
            }
            else if (!halmora::model::Hooks().factorSetting(kSettingDisableDroppedSwDetection))
            {
                const int64_t end = ProcessCounter();
                if (e.previousCallbackEnd && carriedData)
                {
                    const int32_t interval = static_cast<int32_t>(ProcessMicroseconds(end - e.previousCallbackEnd));
                    int64_t sum = 0;
                    if (e.intervalHistoryCount < 8)
                        e.intervalHistory[e.intervalHistoryCount++] = interval;
                    else
                    {
                        std::memmove(e.intervalHistory, e.intervalHistory + 1, 7 * sizeof(int32_t));
                        e.intervalHistory[7] = interval;
                        for (int32_t v : e.intervalHistory) sum += v;
                    }
                    if (interval >= 2 * duration - 100 || sum >= 9LL * duration)
                    {
                        e.intervalHistoryCount = 0;
                        ProcessLostBlock(e, lostUnit, recordingMarks);
                    }
                }
                e.previousCallbackEnd = end;
            }
        }
        f.processedSamples.fetch_add(blockLength);
        const bool wake = halmora::seams::Plugins().hasPendingWork() || unitBufferDone;
        if (!dry && wake)
            EngineServices().wakePlaybackThread();
        e.previousCallbackStart = start;
        AddAsioLoadSample(static_cast<int32_t>(elapsed), 0);
        g_blockCarriedData.store(carriedData);

        // Time code for the driver.
        AsioTime* answer = nullptr;
        ProjektInfo* monitored = GetMonitoredProject();
        if ((sync & kSyncAppOut) && monitored && !OptionBit(5, 0x4000))
            answer = ProcessTimeCodeOut(e, monitored, render, blockLength);
        f.callbackBusy.store(false);
        return answer;
    }
}

void AlignAsioStartToTimeCode(double baseMs, double targetMs, double* offsetMs, bool armRecordStart,
                              bool armPlaybackStart, int64_t* samplePosition)
{
    const AsioEngine& e = GetAsioEngine();
    const double rate = e.sampleRate > 0 ? e.sampleRate : 44100.0;
    const double systemMs = e.systemTime.load() / 1000000.0;
    const int32_t block = std::max(e.bufferSize, 1);
    int64_t samples = static_cast<int64_t>(std::ceil((baseMs + *offsetMs - systemMs) * rate / 1000.0));
    samples = (samples / block + 1) * block;
    *offsetMs = samples * 1000.0 / rate + systemMs - baseMs;
    const int64_t start = samples + e.samplePosition.load();
    if (armRecordStart)
        g_recordStartPosition.store(start);
    if (armPlaybackStart)
        g_playbackStartPosition.store(start);
    const uint32_t sync = GetOptionWord(kSyncOptionWord);
    if (sync & (kSyncSmpteIn | kSyncAppIn))
    {
        const int64_t offsetSamples = halmora::seams::Recording().syncOffsetSamples(rate);
        const int64_t tcPosition = (sync & kSyncSmpteIn) ? g_audioTimecodePosition : e.timeCodeSamples.load();
        *offsetMs = (tcPosition - offsetSamples + samples) * 1000.0 / rate - targetMs;
    }
    if (samplePosition)
        *samplePosition = static_cast<int64_t>((targetMs + *offsetMs) * rate / 1000.0);
}

int32_t GetAsioInputAsFloat(float* buffer, int32_t length, int32_t channels, int32_t kind, int32_t inputBuffer,
                            int32_t half, void* scratch)
{
    const AsioEngine& e = GetAsioEngine();
    if (!buffer || inputBuffer < 0 || inputBuffer + 1 >= e.inputBuffers + (kind == 1 ? 1 : 0))
        return 1;
    const int32_t leftType = e.channelInfos[inputBuffer].type;
    const void* l = e.bufferInfos[inputBuffer].buffers[half];
    const bool stereo = channels == 2;
    if (kind == 8)
    {
        const int32_t rightType = e.channelInfos[inputBuffer + 1].type;
        const void* r = e.bufferInfos[inputBuffer + 1].buffers[half];
        std::fill(buffer, buffer + length * (stereo ? 2 : 1), 0.0f);
        AddAsioToFloat(leftType, l, buffer, length, stereo, 0.5f, scratch);
        AddAsioToFloat(rightType, r, buffer, length, stereo, 0.5f, scratch);
        if (stereo)
            for (int32_t i = 0; i < length; ++i) buffer[2 * i + 1] = buffer[2 * i];
        return 1;
    }
    const int32_t first = kind == 2 ? inputBuffer + 1 : inputBuffer;
    AsioToFloat(e.channelInfos[first].type, e.bufferInfos[first].buffers[half], buffer, length, stereo, scratch);
    if (stereo)
    {
        const int32_t second = kind == 1 || kind == 2 ? first : inputBuffer + 1;
        AsioToFloat(e.channelInfos[second].type, e.bufferInfos[second].buffers[half], buffer + 1, length, true, scratch);
    }
    return 1;
}

int32_t FindAsioInputBuffer(int32_t pair)
{
    const AsioEngine& e = GetAsioEngine();
    for (int32_t i = 0; i < e.inputBuffers; i += 2)
        if (e.bufferInfos[i].channelNum / 2 == pair)
            return i + 1 < e.inputBuffers ? i : -1;
    return -1;
}
} // namespace halmora
