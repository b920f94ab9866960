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
#include "devices/EngineClient.h"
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
#include "model/store/seams/MeteringServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/PluginsServices.h"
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
        if (u && u->Started() && u->Device() == pair)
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
    const int32_t channel = halmora::RecordClient().timecodeReaderInput();
    if (channel < 0)
        return;
    g_audioTimecodePosition += blockLength;
    const int32_t device = halmora::RecordClient().mapRecordInput(channel / 2);
    const int32_t first = device >= 0 ? FindAsioInputBuffer(device) : -1;
    const int32_t buffer = first >= 0 ? first + (channel & 1) : -1;
    if (buffer < 0 || buffer >= e.inputBuffers || !e.bufferInfos[buffer].buffers[half])
        return;
    AsioToFloat(e.channelInfos[buffer].type, e.bufferInfos[buffer].buffers[half], mix, blockLength, true, scratch);
    double frameMs = 0.0;
    int32_t offset = 0;
    if (halmora::RecordClient().readAudioTimecode(mix, blockLength, &frameMs, &offset) && frameMs > 0.0 &&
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
    if (halmora::RecordClient().lostBufferMark(&mark))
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
        const int64_t play = EngineClient().playPosition(project);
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
    const int64_t samples = position + halmora::RecordClient().syncOffsetSamples(e.sampleRate);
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

namespace
{
// What one driver block knows; the steps of `AsioProcessBlock` share it. It lives on the
// driver thread's stack: nothing here allocates.
struct AsioBlockRun
{
    AsioBlockRun(AsioEngine& engine, AsioEngineFlags& flags, AsioRenderValues& values, int32_t half_, bool dry_)
        : e(engine), f(flags), rv(values), half(half_), dry(dry_)
    {
    }
    AsioEngine& e;
    AsioEngineFlags& f;
    AsioRenderValues& rv;
    int32_t half = 0;
    bool dry = false;
    DWORD now = 0;
    int64_t start = 0;
    int64_t position = 0;
    int64_t tc = 0;
    uint32_t delta = 0;
    uint32_t sync = 0;
    double blockMs = 0.0;
    int32_t blockLength = 0;
    int32_t duration = 1;
    int64_t playPosition = 0;
    ProjektInfo* project = nullptr;
    bool projectTaken = false;
    float* mix = nullptr;
    float* worker0 = nullptr;
    uint8_t* scratch = nullptr;
    bool buffersFit = false;
    int32_t expectedHalf = 0;
    int32_t tracks = 0;
    bool lowLatency = false; // the low-latency monitoring of the played project renders here
    bool engineActive = false;
    uint32_t renderFlags = 0;
    bool prepared = false;
    bool carriedData = false;
    bool unitBufferDone = false;
    WaveOutUnit* lostUnit = nullptr;
    AsioBlockRender render;
};

// The half the driver reports as the one it plays, where it reports dropped blocks.
int32_t DriverReportedHalf(const AsioEngineFlags& f, int32_t half)
{
    if (f.reportsDroppedBuffers.load())
    {
        uint8_t record[16] = {};
        if (ASIOFuture(kAsioDroppedBufferSelector, record) == GetAsioDroppedBufferAnswer())
            std::memcpy(&half, record + 12, 4);
    }
    return half;
}

// Entry: the callback is busy, the period is timed, the driver's thread is known and set up
// (not on the program's main thread).
void EnterAsioBlock(AsioBlockRun& b)
{
    b.f.callbackBusy.store(true);
    b.now = timeGetTime();
    b.start = ProcessCounter();
    if (!b.dry)
    {
        if (b.e.previousCallbackStart)
            RecordPerformanceTicks(PERF_CURVE_ASIO_TOTAL, b.start - b.e.previousCallbackStart);
        const DWORD self = GetCurrentThreadId();
        if (b.e.driverThread.exchange(self) != self)
            SetAsioBufferSwitchThreadId(self);
    }
    if (b.f.threadSetupPending.load())
    {
        if (b.dry)
            SetupAsioCallbackThread(true);
        else if (GetCurrentThreadId() != GetAsioMainThread())
            SetupAsioCallbackThread(false);
    }
}

// The driver's time information: sample position, time code and the time-code check.
void ReadAsioTimeInfo(AsioBlockRun& b, const AsioTime* timeInfo)
{
    AsioEngine& e = b.e;
    if (timeInfo)
        e.lastTimeInfo = *timeInfo;
    e.systemTime.store(static_cast<double>(b.now) * 1000000.0);
    b.position = timeInfo && (timeInfo->timeInfo.flags & kAsioSamplePositionValid)
                     ? AsioToInt64(timeInfo->timeInfo.samplePosition)
                     : 0;
    const bool timeCodeValid = timeInfo && (timeInfo->timeCode.flags & kAsioTcValid);
    b.tc = timeCodeValid ? AsioToInt64(timeInfo->timeCode.timeCodeSamples) : 0;
    e.samplePosition.store(b.position);
    e.timeCodeSamples.store(b.tc);
    b.delta = b.now - e.lastCallbackTime.load();
    e.lastCallbackTime.store(b.now);
    b.sync = GetOptionWord(kSyncOptionWord);
    const double rate = e.sampleRate;
    b.blockMs = rate > 0 ? b.position * 1000.0 / rate : 0.0;
    if (timeCodeValid)
    {
        b.f.supportsTimeCode.store(true);
        if (b.sync & kSyncAppIn)
            CheckAsioTimecode(rate > 0 ? b.tc * 1000.0 / rate : 0.0, b.tc, b.now, b.blockMs, 1);
    }
}

// The block's context for the render, and the play position moved by queued position changes.
void StartAsioBlock(AsioBlockRun& b)
{
    const double rate = b.e.sampleRate;
    b.blockLength = b.e.bufferSize;
    b.duration = rate > 0 ? static_cast<int32_t>(b.blockLength * 1000000.0 / rate) : 1;
    SetBlockDuration(b.duration);
    g_blockContext.timeMs = b.now;
    g_blockContext.samplePosition = b.position;
    g_blockContext.deltaMs = b.delta;
    g_blockContext.blockLength = b.blockLength;
    g_blockContext.half = b.half;
    g_blockContext.cycle = (g_blockContext.cycle + 1) % 16;
    g_blockContext.workers = EngineClient().renderWorkers();
    int64_t playPosition = b.rv.playPosition.load();
    ConsumePositionQueue(b.rv, &playPosition, b.blockLength);
    b.rv.playPosition.store(playPosition);
    b.playPosition = playPosition;
}

// The monitored project, if its access can be taken without waiting.
void TakeAsioProject(AsioBlockRun& b)
{
    b.project = GetMonitoredProject();
    b.projectTaken =
        b.project && TryEnterCounted(reinterpret_cast<LONG volatile*>(&b.project->pi_Access), 0, 0) == 1;
    if (!b.projectTaken)
        b.project = nullptr;
}

// The buffers were made for the block length at the start; a longer block would need new ones,
// which the driver's thread does not allocate: the loop is restarted instead.
void TakeAsioBuffers(AsioBlockRun& b)
{
    b.mix = GetAsioMixBuffer();
    b.worker0 = GetAsioWorkerBuffer(0);
    b.scratch = GetAsioSwapScratch();
    b.buffersFit = b.mix && b.worker0 && b.scratch && GetAsioMixBufferSamples() >= 2 * b.blockLength;
    if (!b.buffersFit && !b.dry && !g_restartRequested)
    {
        g_restartRequested = true;
        PostToMainFrame(WM_COMMAND, kAsioResetCommand, 0);
    }
}

// Inputs: time-code starts, the audio time code, the record inputs and the driver's first word
// on dropped blocks.
void ProcessAsioInputs(AsioBlockRun& b)
{
    AsioEngine& e = b.e;
    if (IsAsioDeviceMode() && !(b.sync & kSyncSmpteIn))
        ProcessTimecodeStarts(e, b.project, b.tc, b.position, b.blockLength, 0);
    TakeAsioBuffers(b);
    if (b.buffersFit && IsAsioDeviceMode() && (b.sync & kSyncSmpteIn))
        ProcessAudioTimecode(e, b.project, b.half, b.blockLength, b.now, b.blockMs, b.mix, b.scratch);
    const bool recordingRuns = halmora::RecordClient().recordingRuns();
    const bool preRecord = OptionBit(10, 0x1) && !b.dry;
    if (b.buffersFit && IsAsioDeviceMode() && (recordingRuns || preRecord))
    {
        AsioInputBlock block{b.blockLength, b.half,   e.inputBuffers, e.bufferInfos,  e.channelInfos,
                             b.mix,         b.worker0, e.lostBufferCount.load(), recordingRuns, preRecord};
        b.carriedData |= halmora::RecordClient().recordAsioInputs(block);
    }
    b.expectedHalf = DriverReportedHalf(b.f, b.half);
}

// The render of the tracks for this block, when the project is ready for it.
void RenderAsioTracks(AsioBlockRun& b)
{
    AsioRenderSource& source = GetAsioRenderSource();
    ProjektInfo* project = b.project;
    b.tracks = project ? project->pi_Mode : 0;
    g_renderRequest = AsioRenderRequest{0, b.tracks, b.e.outputBuffers};
    b.lowLatency = project && GetLowLatencyMonitorMode(project) && project == EngineClient().playProject();
    b.engineActive =
        (GetDeviceLayerState().asioPlayRunning.load() || b.rv.stopCountdown.load() != 0) && IsAsioDeviceMode();
    halmora::seams::Plugins().blockStarts(b.playPosition, b.blockLength, -1, b.engineActive);
    for (int32_t w = 0; w < g_blockContext.workers; ++w)
        halmora::seams::Plugins().blockStarts(b.playPosition, b.blockLength, 33 + w, b.engineActive);
    b.renderFlags = (b.engineActive && !g_engineWasActive) ? 0x100 : 0;
    if (OptionBit(9, 0x20000000))
        b.renderFlags |= 0x200;
    g_engineWasActive = b.engineActive;
    if (b.rv.positionResetPending.load() && b.engineActive)
    {
        source.ApplyPositionReset();
        SetAsioPlayPosition(-2, 1, b.now);
    }
    b.prepared = b.buffersFit && project &&
                 (b.lowLatency || halmora::RecordClient().isTrackInputMonitored(nullptr, -1) != 0) &&
                 source.Ready(b.blockLength);
    if (b.prepared)
    {
        RunAsioRender(b.render, project, b.engineActive && b.lowLatency, b.blockLength, b.renderFlags);
        b.carriedData |= b.render.dataRendered;
    }
}

// The monitoring matrix's share of one output pair: the rendered tracks (or the inputs when
// nothing is rendered), unless direct monitoring replaces it.
void MixAsioMatrixPair(AsioBlockRun& b, const MonitoringMatrixView& matrix, int32_t pair, bool directReplaces,
                       bool firstPair)
{
    AsioEngine& e = b.e;
    float* mix = b.mix;
    const int32_t column = 2 * FindAsioPairIndex(pair, false);
    const int32_t rows = e.inputBuffers + 2 * b.tracks;
    if (!matrix.gains || column < 0 || matrix.rows < rows || matrix.columns < column + 2 ||
        ProcessLatencyPing(pair, mix, b.blockLength, b.half, b.scratch))
        return;
    if (!directReplaces && b.prepared)
    {
        AsioRenderSource& source = GetAsioRenderSource();
        for (int32_t t = 0; t < b.tracks; ++t)
            for (int32_t s = 0; s < 2; ++s)
                for (int32_t k = 0; k < 2; ++k)
                {
                    const float gain = matrix.gains[(e.inputBuffers + 2 * t + s) * matrix.columns + column + k];
                    const float* track = source.TrackOutput(t);
                    if (gain > 1e-6f && track)
                        for (int32_t i = 0; i < b.blockLength; ++i)
                            mix[2 * i + k] += track[2 * i + s] * gain;
                }
        if (b.lowLatency || !(b.renderFlags & 0x200))
            source.FinishPair(pair, b.renderFlags);
        WriteAsioRenderOutput(b.render, pair, mix, b.blockLength, firstPair);
    }
    else if (!directReplaces)
    {
        for (int32_t c = 0; c < e.inputBuffers; ++c)
            for (int32_t k = 0; k < 2; ++k)
            {
                const float gain = matrix.gains[c * matrix.columns + column + k];
                if (gain != 0.0f && e.bufferInfos[c].buffers[b.half])
                    AddAsioToFloat(e.channelInfos[c].type, e.bufferInfos[c].buffers[b.half], mix + k, b.blockLength,
                                   true, gain, b.scratch);
            }
    }
    if (b.lowLatency && halmora::seams::Metering().meteredDevicePair() == pair)
        halmora::seams::Metering().feedDeviceMeters(pair, mix, b.blockLength);
}

// Outputs, pair by pair: the matrix's mix and the buffered unit of the pair, converted into
// the driver's buffers.
void WriteAsioOutputs(AsioBlockRun& b)
{
    AsioEngine& e = b.e;
    const MonitoringMatrixView matrix = GetMonitoringMatrixView();
    const bool directReplaces = OptionBit(4, kFlags4DirectMonitoring) && !b.lowLatency &&
                                !halmora::RecordClient().isAsioQuickPunchMonitoring();
    const bool fading = b.rv.stopCountdown.load() != 0;
    bool firstPair = true;
    for (int32_t u = 0; b.buffersFit && u + 1 < e.outputBuffers; u += 2)
    {
        AsioBufferInfo& left = e.bufferInfos[e.inputBuffers + u];
        AsioBufferInfo& right = e.bufferInfos[e.inputBuffers + u + 1];
        const int32_t leftType = e.channelInfos[e.inputBuffers + u].type;
        const int32_t rightType = e.channelInfos[e.inputBuffers + u + 1].type;
        const int32_t pair = left.channelNum / 2;
        WaveOutUnit* unit = b.engineActive && !b.lowLatency ? ProcessUnitOfPair(pair, e.outputBuffers / 2) : nullptr;
        std::fill(b.mix, b.mix + 2 * b.blockLength, 0.0f);
        if (b.f.monitoringMatrixActive.load())
            MixAsioMatrixPair(b, matrix, pair, directReplaces, firstPair);
        if (unit)
        {
            b.carriedData |= ProcessBufferedUnit(unit, b.mix, b.blockLength, fading, e, &b.unitBufferDone) > 0;
            b.lostUnit = unit;
        }
        auto* l = static_cast<uint8_t*>(left.buffers[b.half]);
        auto* r = static_cast<uint8_t*>(right.buffers[b.half]);
        if (l) FloatToAsio(leftType, &l, b.mix, b.blockLength, 2, nullptr, &GetAsioDitherScratch());
        if (r) FloatToAsio(rightType, &r, b.mix + 1, b.blockLength, 2, nullptr, &GetAsioDitherScratch());
        firstPair = false;
    }
}

// After the outputs: the driver is told, MIDI and the plug-ins end their block.
void FinishAsioOutputs(AsioBlockRun& b)
{
    if (b.e.postOutput && !b.dry)
        ASIOOutputReady();
    if (b.e.graceCountdown.load() > 0)
        b.e.graceCountdown.fetch_sub(1);
    halmora::seams::Midi().flushMidiOutput();
    halmora::seams::Plugins().blockEnded(-1);
    for (int32_t w = 0; w < g_blockContext.workers; ++w)
        halmora::seams::Plugins().blockEnded(33 + w);
}

// The stop countdown of an output reset.
void CountDownAsioStop(AsioBlockRun& b)
{
    AsioRenderValues& rv = b.rv;
    const int32_t countdown = rv.stopCountdown.load();
    if (countdown <= 0)
        return;
    const int32_t next = countdown - 1;
    if (countdown == 1 || (next < 1000 && b.render.renderPosition < 0 && !b.render.keepRendering))
    {
        rv.stopCountdown.store(0);
        SetEvent(GetAsioStopEvent());
    }
    else
        rv.stopCountdown.store(next);
}

// Lost blocks: the driver's own report where it gives one, otherwise the intervals between
// blocks that carried data.
void CheckAsioLostBlocks(AsioBlockRun& b, int32_t driverHalf)
{
    AsioEngine& e = b.e;
    const bool recordingMarks = IsAsioDeviceMode() && halmora::RecordClient().recordingActive();
    if (b.f.reportsDroppedBuffers.load())
    {
        if (driverHalf != b.half)
            ProcessLostBlock(e, b.lostUnit, recordingMarks && b.expectedHalf != b.half);
        return;
    }
    if (halmora::model::Hooks().factorSetting(kSettingDisableDroppedSwDetection))
        return;
    const int64_t end = ProcessCounter();
    if (e.previousCallbackEnd && b.carriedData)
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
        if (interval >= 2 * b.duration - 100 || sum >= 9LL * b.duration)
        {
            e.intervalHistoryCount = 0;
            ProcessLostBlock(e, b.lostUnit, recordingMarks);
        }
    }
    e.previousCallbackEnd = end;
}
} // namespace

AsioTime* AsioProcessBlock(AsioTime* timeInfo, int32_t half, AsioBool processNow)
{
    AsioBlockRun b(GetAsioEngine(), GetAsioFlags(), GetAsioRenderValues(), half, processNow == kAsioDryPass);
    EnterAsioBlock(b);
    ReadAsioTimeInfo(b, timeInfo);
    StartAsioBlock(b);

    {
        LockListAccess deviceLock(true, kDeviceLock);
        TakeAsioProject(b);
        ProcessAsioInputs(b);
        RenderAsioTracks(b);
        WriteAsioOutputs(b);
        // End of the block: the project and the lock go back first.
        if (b.projectTaken)
            LeaveCounted(reinterpret_cast<LONG volatile*>(&b.project->pi_Access));
    }

    const int32_t driverHalf = DriverReportedHalf(b.f, half);
    FinishAsioOutputs(b);
    CountDownAsioStop(b);
    if (!b.dry)
        FlushPostRing(33);
    const int64_t elapsed = ProcessMicroseconds(ProcessCounter() - b.start);
    if (!b.dry)
        CheckAsioLostBlocks(b, driverHalf);
    b.f.processedSamples.fetch_add(b.blockLength);
    const bool wake = halmora::seams::Plugins().hasPendingWork() || b.unitBufferDone;
    if (!b.dry && wake)
        EngineClient().wake();
    b.e.previousCallbackStart = b.start;
    AddAsioLoadSample(static_cast<int32_t>(elapsed), 0);
    g_blockCarriedData.store(b.carriedData);

    // Time code for the driver.
    AsioTime* answer = nullptr;
    ProjektInfo* monitored = GetMonitoredProject();
    if ((b.sync & kSyncAppOut) && monitored && !OptionBit(5, 0x4000))
        answer = ProcessTimeCodeOut(b.e, monitored, b.render, b.blockLength);
    b.f.callbackBusy.store(false);
    return answer;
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
        const int64_t offsetSamples = halmora::RecordClient().syncOffsetSamples(rate);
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
