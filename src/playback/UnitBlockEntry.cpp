#include "playback/UnitBlockEntry.h"

#include "osal/PathUtils.h"
#include "platform/base/WinFormat.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/ChannelSetup.h"
#include "devices/DiskCache.h"
#include "devices/LowLatencyMonitor.h"
#include "playback/EngineProject.h"
#include "dsp/EngineFormat.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "playback/PlayWindowTable.h"
#include "playback/ProjectBlockRender.h"
#include "playback/SourceCallbacks.h"
#include "playback/UnitFades.h"
#include "playback/UnitOutputStage.h"
#include "playback/WaveUnitSource.h"

#include "model/records/ProjektInfo.h"
#include "model/store/seams/MeteringServices.h"
#include "model/store/seams/RecordingServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace halmora
{
namespace
{
void ClearUnitFrames(float* buffer, int32_t first, int32_t count)
{
    if (buffer && count > 0)
        std::memset(buffer + 2 * static_cast<int64_t>(first), 0, sizeof(float) * 2 * static_cast<size_t>(count));
}

// Where a render of the unit goes: its own buffer and, for the master unit of a multi-unit
// bounce, the buffers of the other open units of the same project at the same frame. Returns
// the unit's own index among them.
int32_t CollectUnitTargets(AudioOutUnit& unit, float* buffer, float** targets)
{
    const EngineProject& p = *unit.aou_Engine;
    const int32_t own = unit.aou_Port >= 0 && unit.aou_Port < p.unitCount ? unit.aou_Port : 0;
    targets[own] = buffer;
    if (!GetPlayStateWords().multiUnit || !unit.aou_Master || !unit.aou_WorkBuffer)
        return own;
    // The other units get the same frames of their own buffers; a buffer outside the work
    // buffer (the rate converter's) has no counterpart there.
    const int64_t at = buffer - unit.aou_WorkBuffer.get();
    if (at < 0 || at >= unit.aou_WorkBufferBytes / static_cast<int64_t>(sizeof(float)))
        return own;
    for (int32_t u = 0; u < p.unitCount; ++u)
    {
        AudioOutUnit* o = GetAudioOutUnit(u);
        if (u != own && o != &unit && o->aou_Engine == unit.aou_Engine && o->aou_State != UnitClosed &&
            o->aou_Port == u && o->aou_WorkBuffer)
            targets[u] = o->aou_WorkBuffer.get() + at;
    }
    return own;
}

void ClearUnitTargets(AudioOutUnit& unit, float* buffer, int32_t first, int32_t count)
{
    float* targets[kAudioOutUnitCount] = {};
    CollectUnitTargets(unit, buffer, targets);
    for (float* t : targets)
        ClearUnitFrames(t, first, count);
}

bool UnitEntryProjectPlaying() { return GetPlayStateWords().playing != 0; }

// The loop ends at the project end in record-extend mode while the project plays.
bool AtRecordExtendEnd(const AudioOutUnit& unit, const PlayWindow& w)
{
    return (unit.aou_PlayMode & kPlayRecordExtend) && w.loopEnd >= w.project->length && UnitEntryProjectPlaying();
}

struct LatencyStatusRecord
{
    std::mutex lock;
    char text[64] = {};
    uint32_t stamp = 0;
};
LatencyStatusRecord& UnitLatencyStatus()
{
    static LatencyStatusRecord record;
    return record;
}
std::atomic<int32_t> g_SoloOutputDevice{-1};
std::atomic<float> g_SoloVolume{1.0f}, g_MonitoringVolume{1.0f};

void ReverseUnitFrames(float* buffer, int32_t first, int32_t count)
{
    if (count > 1)
        ReverseRenderedSpan(buffer, first, count, 2);
}

// The unit's play window as the rate converter pulls it: every span continues where the
// window stands, in the window's direction.
class WindowSpanRenderer final : public UnitSpanRenderer
{
public:
    WindowSpanRenderer(AudioOutUnit& unit, PlayWindow& window) : unit_(unit), window_(window) {}
    int64_t RenderSpan(float* buffer, int32_t channels, int64_t /*position*/, int32_t frames, bool forward) override
    {
        if (failed_ || channels != 2)
        {
            failed_ = true;
            return window_.position;
        }
        const int32_t r = forward ? RenderForwardSpan(unit_, window_, buffer, frames)
                                  : RenderBackwardSpan(unit_, window_, buffer, frames);
        if (r == 0)
            failed_ = true;
        return window_.position;
    }
    bool Failed() const { return failed_; }

private:
    AudioOutUnit& unit_;
    PlayWindow& window_;
    bool failed_ = false;
};

// The unit's output stage on n frames at target. The float engine registers a clip on a side
// whose block reaches full scale (the device conversion clips it there).
void RunUnitOutputStage(AudioOutUnit& unit, const PlayWindow& w, float* target, int32_t n)
{
    EngineProject& p = *w.project;
    UnitOutputEnv env;
    env.master = p.master;
    env.host = GetUnitOutputHost();
    env.levelQueue = p.unitLevels;
    env.bouncing = GetBounceStateWord() != 0;
    env.lowLatency = GetLowLatencyMonitorMode(unit.aou_Projekt) != 0;
    if (w.outputIndex >= 0 && w.outputIndex < 10)
    {
        env.peakLeft = &p.masterPeaks[w.outputIndex];
        env.peakRight = &p.masterPeaks[10 + w.outputIndex];
    }
    env.peakHolds = &p.peakHolds;
    env.playFactor = p.env.playFactor;
    float left = 0.0f, right = 0.0f;
    PeakStereoFloat(target, n, &left, &right);
    env.clipLeft = left >= 32768.0f;
    env.clipRight = right >= 32768.0f;
    UnitOutputView view;
    view.output = unit.aou_Port;
    view.hasIndex = unit.aou_Index != 0;
    view.playPosition = unit.aou_BlockPosition;
    view.clockPosition = unit.aou_FramesSent;
    view.flags = unit.aou_OutputFlags;
    view.latencyFill = unit.aou_LatencyFill;
    view.sampleRate = unit.aou_SampleRate;
    UnitOutputStage(env, view, target, 0, n);
    unit.aou_OutputFlags = view.flags;
    // The heard block goes to the playback meters, which pick the output (or the track) they
    // show. Nothing is shown of a bounce (offline measurements render through one too).
    if (!env.bouncing)
    {
        seams::MeterPlayUnit meter;
        meter.project = unit.aou_Projekt;
        meter.projectKind = unit.aou_Projekt && unit.aou_Projekt->pi_Kind == PI_KIND_WAVE ? 1 : 0;
        meter.channels = 2;
        meter.blockFrames = n;
        // Positions count output frames since the start, as the play clock does.
        meter.blockPosition = unit.aou_FramesSent;
        meter.lastCompletedPosition = unit.aou_FramesSent;
        // The 16-bit engine renders at the 16-bit scale.
        meter.sampleFormat = GetEngineSampleFormat() == kEngine16Bit ? 17 : 16;
        meter.deviceIndex = unit.aou_Device;
        meter.outputIndex = unit.aou_Port;
        meter.masterOutput = p.master ? p.master->mc_Output : 0;
        seams::Metering().feedPlayUnit(&meter, target, n, -1, 0, unit.aou_FramesSent, -1);
    }
}

// Playback starts over at a loop wrap: level memories and object processors forget the end of
// the loop. Not while a worker still renders a block that was given up: it owns its track.
void ResetWrapLevelMemory(EngineProject& p)
{
    if (p.stalled)
        return;
    for (auto& e : p.tracks)
        if (e && e->track)
            ResetProjectLevelMemory(e->track, 1, e->track->host ? e->track->host : p.env.objects.host,
                                    p.env.multiCpuExtension);
}

void ReportPlayedSpan(AudioOutUnit& u, int64_t start, int64_t frames, bool on)
{
    if (on)
        seams::Recording().reportPlayedSpan(&u, start, frames);
}

// Moves the play position Q back by l frames of a backward block. Backward spans are always
// reported.
void MovePlayPositionBack(AudioOutUnit& u, int64_t l)
{
    if (u.aou_EndState != UnitRunning && u.aou_EndState != UnitEndRendered)
        return;
    int64_t q = u.aou_BlockPosition;
    const int64_t s = u.aou_RangeStart, e = u.aou_RangeEnd;
    if (q - l >= s)
    {
        ReportPlayedSpan(u, q, l, true);
        u.aou_BlockPosition = q - l;
        return;
    }
    if (q - s < 0)
        q = s;
    else
        ReportPlayedSpan(u, q, q - s, true);
    if (u.aou_EndState == UnitEndRendered)
    {
        u.aou_EndState = UnitEndPlayed;
        u.aou_BlockPosition = e;
        return;
    }
    // A block longer than the loop passes it several times: what is left after the last full
    // pass counts back from the loop end.
    const int64_t g = std::max<int64_t>(e - s, 1);
    const int64_t r = (l - (q - s)) % g;
    u.aou_BlockPosition = e - r;
    // Whole passes after the first span: counted from what is left of the block, so the spans
    // add up to what was played.
    for (int64_t i = (l - (q - s)) / g; i > 0; --i)
        ReportPlayedSpan(u, e, g, true);
    if (r != 0)
        ReportPlayedSpan(u, e, r, true);
}

// Moves the play position Q on by l frames of a forward block and reports what it played.
void AdvancePlayPosition(AudioOutUnit& u, int64_t l, bool reports)
{
    if (u.aou_EndState != UnitRunning && u.aou_EndState != UnitEndRendered)
        return;
    int64_t q = u.aou_BlockPosition;
    const int64_t s = u.aou_RangeStart, e = u.aou_RangeEnd;
    if (q + l <= e)
    {
        ReportPlayedSpan(u, q, l, reports);
        u.aou_BlockPosition = q + l;
        return;
    }
    if (e - q < 0)
        q = e;
    else
        ReportPlayedSpan(u, q, e - q, reports);
    if (u.aou_EndState == UnitEndRendered)
    {
        u.aou_EndState = UnitEndPlayed;
        u.aou_BlockPosition = s;
        return;
    }
    const int64_t g = std::max<int64_t>(e - s, 1);
    const int64_t r = (q + l - e) % g;
    u.aou_BlockPosition = s + r;
    for (int64_t i = (q + l - e) / g; i > 0; --i)
        ReportPlayedSpan(u, s, g, reports);
    if (r != 0)
        ReportPlayedSpan(u, s, r, reports);
}
} // namespace

// A wave project's block at a speed other than 1: the source frames the block covers are
// rendered into the unit's speed buffer (in the window's direction) and interpolated to the
// block's n frames. The buffer was made at opening: nothing is allocated here.
int32_t RenderWaveSpeedBlock(AudioOutUnit& unit, PlayWindow& w, float* target, int32_t n)
{
    float* sb = unit.aou_SpeedBuffer.get();
    if (!sb || n < 1)
        return 0;
    const bool forward = w.speed > 0;
    const int64_t step = static_cast<int64_t>(std::fabs(w.speed) * 65536.0 + 0.5);
    if (step < 1 || step > 4 * 65536)
        return 0;
    auto render = [&](float* at, int32_t frames)
    {
        return (forward ? RenderForwardSpan(unit, w, at, frames) : RenderBackwardSpan(unit, w, at, frames)) > 0;
    };
    if (!unit.aou_SpeedPrimed)
    {
        // A new stream: the first frame is played exactly at the block's first frame.
        sb[0] = sb[1] = 0.0f;
        if (!render(sb + 2, 1))
            return 0;
        unit.aou_SpeedFraction = 65536 - step;
        unit.aou_SpeedPrimed = true;
    }
    const int64_t a = PlaySpeedSourceFrames(n, step, unit.aou_SpeedFraction);
    if (a > 0 && !render(sb + 4, static_cast<int32_t>(a)))
        return 0;
    ApplyPlaySpeedToBlock(sb, target, n, step, &unit.aou_SpeedFraction);
    // The last two source frames lead into the next block.
    std::memmove(sb, sb + 2 * a, sizeof(float) * 4);
    return 1;
}

void RepeatBlockFrames(float* buffer, int32_t count, int32_t from, int32_t to)
{
    if (!buffer || count < 1 || from == to)
        return;
    float* dst = buffer + 2 * static_cast<int64_t>(to);
    const float* src = buffer + 2 * static_cast<int64_t>(from);
    for (int64_t i = 0; i < 2 * static_cast<int64_t>(count); ++i)
        dst[i] = src[i];
}

int32_t UpdatePlayWindow(AudioOutUnit& unit, PlayWindow& w)
{
    if (!w.project)
        return 0;
    const EngineProject& p = *w.project;
    int64_t s = unit.aou_RangeStart, e = unit.aou_RangeEnd;
    if (e <= s)
    {
        s = 0;
        e = p.length;
    }
    w.loopStart = s;
    w.loopEnd = e;
    // A range that stops playback is extended by the latency so that plug-in tails are heard.
    const uint32_t f = unit.aou_PlayMode & ~0x10u;
    if (f != 0 && (f != kPlayRecordExtend || AtRecordExtendEnd(unit, w)) && !(f & kPlayNoLatencyExtension) &&
        GetLowLatencyMonitorMode(unit.aou_Projekt) != 1)
        w.loopEnd += p.projectLatency;
    if (w.speed < 0)
    {
        // Backwards the window position is where the next span ends.
        if (w.position > w.loopEnd || w.position <= w.loopStart)
            w.position = w.loopEnd;
    }
    else if (w.position >= w.loopEnd || w.position < w.loopStart)
        w.position = w.loopStart;
    return w.loopEnd - w.loopStart > 0 ? 1 : 0;
}

int32_t RenderWindowSpan(AudioOutUnit& unit, PlayWindow& w, float* buffer, int64_t position, int32_t frames,
                         int32_t offset)
{
    if (!w.project || frames < 1)
        return frames == 0 ? 1 : 0;
    EngineProject& p = *w.project;
    if (p.wave)
    {
        // A wave project: its channels are the block.
        NoteRenderedBlock(unit.aou_JumpLog, position, frames);
        return ReadWaveChannelsIntoBlock(*p.wave, position, frames, buffer, offset);
    }
    // Frames rendered ahead serve the span when it starts where they do; after a jump they are
    // stale and dropped.
    if (unit.aou_PreRenderLeft > 0)
    {
        if (unit.aou_PreRenderPosition != position)
            unit.aou_PreRenderLeft = 0;
        else
        {
            const int32_t k = std::min(frames, unit.aou_PreRenderLeft);
            std::memcpy(buffer + 2 * static_cast<int64_t>(offset),
                        unit.aou_PreRender.get() + 2 * static_cast<int64_t>(unit.aou_PreRenderRead),
                        sizeof(float) * 2 * static_cast<size_t>(k));
            unit.aou_PreRenderRead += k;
            unit.aou_PreRenderLeft -= k;
            unit.aou_PreRenderPosition += k;
            if (k == frames)
                return 1;
            position += k;
            frames -= k;
            offset += k;
        }
    }
    float* targets[kAudioOutUnitCount] = {};
    CollectUnitTargets(unit, buffer, targets);
    ProjectBlockRequest r;
    r.start = position;
    r.frames = frames;
    r.offset = offset;
    r.unitTargets = targets;
    r.unitTargetCount = p.unitCount;
    r.clock = unit.aou_FramesSent + offset;
    r.outputIndex = w.outputIndex;
    // Short forward spans are widened to the render-ahead block, up to the range end. Not for
    // the master of several units: the others' frames have no place to wait.
    const bool single = !GetPlayStateWords().multiUnit || !unit.aou_Master;
    int32_t widened = 0;
    if (single && unit.aou_PreRender && frames < unit.aou_PreRenderFrames && w.speed > 0 && offset == 0 &&
        position + frames < unit.aou_RangeEnd)
        widened = static_cast<int32_t>(std::min<int64_t>(unit.aou_PreRenderFrames, unit.aou_RangeEnd - position));
    if (widened <= frames)
    {
        NoteRenderedBlock(unit.aou_JumpLog, position, frames);
        return RenderProjectBlock(p, r);
    }
    float* ahead = unit.aou_PreRender.get();
    float* own[kAudioOutUnitCount] = {};
    CollectUnitTargets(unit, ahead, own);
    r.frames = widened;
    r.offset = 0;
    r.unitTargets = own;
    NoteRenderedBlock(unit.aou_JumpLog, position, widened);
    if (!RenderProjectBlock(p, r))
        return 0;
    std::memcpy(buffer + 2 * static_cast<int64_t>(offset), ahead, sizeof(float) * 2 * static_cast<size_t>(frames));
    unit.aou_PreRenderRead = frames;
    unit.aou_PreRenderLeft = widened - frames;
    unit.aou_PreRenderPosition = position + frames;
    return 1;
}

int32_t RenderForwardSpan(AudioOutUnit& unit, PlayWindow& w, float* buffer, int32_t n)
{
    if (!w.project || !UpdatePlayWindow(unit, w))
        return 0;
    if (unit.aou_EndState != UnitRunning)
    {
        // The range end was rendered: later blocks are silence.
        ClearUnitTargets(unit, buffer, 0, n);
        return 1;
    }
    int32_t c = 0;
    int64_t d = w.loopEnd - w.position;
    const int32_t rest = n - c;
    if (rest >= d && AtRecordExtendEnd(unit, w))
    {
        // A recording past the project end: the project grows by a minute.
        const int32_t state = seams::Recording().recordingState(unit.aou_Projekt);
        if (state != 0)
        {
            EngineProject& p = *w.project;
            const int64_t old = p.length;
            p.length += static_cast<int64_t>(std::max(p.sampleRate, 1)) * 60;
            if (unit.aou_RangeEnd == old)
                unit.aou_RangeEnd = p.length;
            seams::Recording().projectGrown(unit.aou_Projekt, old, p.length, state);
            if (!UpdatePlayWindow(unit, w))
                return 0;
            d = w.loopEnd - w.position;
        }
    }
    if (rest < d)
    {
        if (!RenderWindowSpan(unit, w, buffer, w.position, rest, c))
            return 0;
        w.position += rest;
        unit.aou_LoopCarry += rest;
        return 2;
    }
    if (d > 0)
    {
        if (!RenderWindowSpan(unit, w, buffer, w.position, static_cast<int32_t>(d), c))
            return 0;
        unit.aou_LoopCarry += static_cast<int32_t>(d);
        c += static_cast<int32_t>(d);
    }
    if ((unit.aou_PlayMode & kPlayStopAtRangeEnd) || AtRecordExtendEnd(unit, w))
    {
        unit.aou_EndState = UnitEndRendered;
        w.position = w.loopStart;
        ClearUnitTargets(unit, buffer, c, n - c);
        return 1;
    }
    // The loop wraps.
    unit.aou_Options |= UnitOptionPositionJumped;
    ResetWrapLevelMemory(*w.project);
    w.position = w.loopStart;
    const int32_t r = n - c;
    const int64_t loop = w.loopEnd - w.loopStart;
    if (r >= loop && w.project->projectLatency == 0)
    {
        // A loop shorter than the rest of the block is rendered once and repeated.
        const int32_t l = static_cast<int32_t>(loop);
        if (!RenderWindowSpan(unit, w, buffer, w.loopStart, l, c))
            return 0;
        RepeatBlockFrames(buffer, r - l, c, c + l);
        unit.aou_LoopFillFrames = r;
        w.position = w.loopStart + r % loop;
    }
    else if (r >= loop)
    {
        // With plug-in latency the block plays what was rendered `latency` frames earlier: a
        // copy would repeat the wrong audio and leave the delay lines behind, so every pass of
        // the loop is rendered.
        const int32_t l = static_cast<int32_t>(loop);
        int32_t done = 0;
        while (r - done >= l)
        {
            if (!RenderWindowSpan(unit, w, buffer, w.loopStart, l, c + done))
                return 0;
            done += l;
        }
        if (r > done && !RenderWindowSpan(unit, w, buffer, w.loopStart, r - done, c + done))
            return 0;
        unit.aou_LoopFillFrames = r;
        w.position = w.loopStart + r % loop;
    }
    else if (r > 0)
    {
        if (!RenderWindowSpan(unit, w, buffer, w.loopStart, r, c))
            return 0;
        w.position += r;
    }
    unit.aou_LoopCarry += r;
    return 1;
}

int32_t RenderBackwardSpan(AudioOutUnit& unit, PlayWindow& w, float* buffer, int32_t n)
{
    if (!w.project || !UpdatePlayWindow(unit, w))
        return 0;
    if (unit.aou_EndState != UnitRunning)
    {
        ClearUnitTargets(unit, buffer, 0, n);
        return 1;
    }
    // Each span is rendered forwards and then turned round in place: frame c of the buffer
    // plays the frame just below the window position.
    int32_t c = 0;
    const int64_t d = w.position - w.loopStart;
    const int32_t rest = n - c;
    if (rest < d)
    {
        if (!RenderWindowSpan(unit, w, buffer, w.position - rest, rest, c))
            return 0;
        ReverseUnitFrames(buffer, c, rest);
        w.position -= rest;
        unit.aou_LoopCarry += rest;
        return 2;
    }
    if (d > 0)
    {
        const int32_t k = static_cast<int32_t>(d);
        if (!RenderWindowSpan(unit, w, buffer, w.loopStart, k, c))
            return 0;
        ReverseUnitFrames(buffer, c, k);
        unit.aou_LoopCarry += k;
        c += k;
    }
    if (unit.aou_PlayMode & kPlayStopAtRangeEnd)
    {
        unit.aou_EndState = UnitEndRendered;
        w.position = w.loopEnd;
        ClearUnitTargets(unit, buffer, c, n - c);
        return 1;
    }
    unit.aou_Options |= UnitOptionPositionJumped;
    ResetWrapLevelMemory(*w.project);
    w.position = w.loopEnd;
    const int32_t r = n - c;
    const int64_t loop = w.loopEnd - w.loopStart;
    if (r >= loop)
    {
        const int32_t l = static_cast<int32_t>(loop);
        if (w.project->projectLatency == 0)
        {
            if (!RenderWindowSpan(unit, w, buffer, w.loopStart, l, c))
                return 0;
            ReverseUnitFrames(buffer, c, l);
            RepeatBlockFrames(buffer, r - l, c, c + l);
        }
        else
        {
            // As forwards: with latency every pass is rendered.
            int32_t done = 0;
            while (r - done >= l)
            {
                if (!RenderWindowSpan(unit, w, buffer, w.loopStart, l, c + done))
                    return 0;
                ReverseUnitFrames(buffer, c + done, l);
                done += l;
            }
            if (r > done)
            {
                if (!RenderWindowSpan(unit, w, buffer, w.loopEnd - (r - done), r - done, c + done))
                    return 0;
                ReverseUnitFrames(buffer, c + done, r - done);
            }
        }
        unit.aou_LoopFillFrames = r;
        w.position = w.loopEnd - r % loop;
    }
    else if (r > 0)
    {
        if (!RenderWindowSpan(unit, w, buffer, w.loopEnd - r, r, c))
            return 0;
        ReverseUnitFrames(buffer, c, r);
        w.position -= r;
    }
    unit.aou_LoopCarry += r;
    return 1;
}

int32_t RenderSourceBlock(AudioOutUnit& unit, PlayWindow& w, float* block, int32_t n, int32_t c)
{
    if (!w.project || !block)
        return 0;
    const int32_t s0 = unit.aou_EndState;
    const bool forward = w.speed > 0;
    float* target = block + 2 * static_cast<int64_t>(c);
    const float v = static_cast<float>(w.speed);
    const bool lowLatency = GetLowLatencyMonitorMode(unit.aou_Projekt) != 0;
    const bool wave = w.project->wave != nullptr;
    if (!wave && !lowLatency && !unit.aou_SpeedEffectInUse && unit.aou_SpeedEffect && std::fabs(v - 1.0f) >= 1e-6f)
        unit.aou_SpeedEffectInUse = true;
    // Once used the converter stays in the path, also at speed 1, so the stream does not jump.
    UnitVarispeed* effect = !lowLatency && unit.aou_SpeedEffectInUse ? unit.aou_SpeedEffect.get() : nullptr;
    int32_t result = 0;
    int64_t start = w.position;
    if (wave && !IsNormalPlaySpeed(w.speed))
        result = RenderWaveSpeedBlock(unit, w, target, n);
    else if (!effect)
    {
        if (wave)
            unit.aou_SpeedPrimed = false;
        result = (forward ? RenderForwardSpan(unit, w, target, n) : RenderBackwardSpan(unit, w, target, n)) > 0 ? 1 : 0;
    }
    else
    {
        WindowSpanRenderer renderer(unit, w);
        UnitSourceJob job;
        job.renderer = &renderer;
        job.sampleKind = 7;
        job.pieceFrames = std::max(unit.aou_CurrentBlockFrames, 1);
        job.forward = forward;
        job.rate = std::fabs(static_cast<double>(v));
        effect->SetRate(std::fabs(static_cast<double>(v)));
        int32_t r = 0;
        if (!effect->LocallyStarted())
        {
            // A new stream starts where the listener is: audio rendered ahead at the old speed
            // is not played.
            unit.aou_RenderPosition = unit.aou_BlockPosition;
            w.position = unit.aou_BlockPosition;
            unit.aou_LoopCarry = 0;
            start = w.position;
            job.enginePosition = w.position;
            r = effect->LocalPlayStart(job);
        }
        if (r >= 0)
        {
            job.enginePosition = w.position;
            r = effect->Process(target, n, job);
            if (r < 0 || renderer.Failed())
            {
                effect->Stop();
                r = -1;
            }
        }
        result = r >= 0 ? 1 : 0;
    }
    if (result)
        RunUnitOutputStage(unit, w, target, n);
    const int32_t count = std::max(unit.aou_BufferCount, 1);
    BufferPositionEntry& entry = unit.aou_PositionRing[unit.aou_PositionRingIndex % count];
    entry.start = s0 != UnitRunning ? -1 : start;
    entry.flags = s0 != UnitRunning ? 2 : (unit.aou_EndState != UnitRunning ? 4 : 0);
    if (!forward)
        entry.flags |= 8;
    entry.end = entry.start == -1 ? -1 : entry.start + n;
    entry.outputPosition = unit.aou_FramesSent;
    entry.recordPosition1 = entry.recordPosition2 = -1;
    unit.aou_PositionRingIndex = (unit.aou_PositionRingIndex + 1) % count;
    return result;
}

int32_t FillUnitBlock(PlayWindow& w, AudioOutUnit& unit, float* block, int32_t n, int32_t /*outputIndex*/,
                      bool noDevice)
{
    if (!block || n < 1)
        return 0;
    // Pre-roll: the first frames of a pass carry only the plug-ins' latency; they are rendered
    // and thrown away so that the block starts with the audio of its position. Low-latency
    // monitoring plays them instead (the play position accounts for them).
    if (GetLowLatencyMonitorMode(unit.aou_Projekt) == 0)
    {
        int32_t pending = unit.aou_LatencyFill;
        while (pending > 0)
        {
            int32_t k = pending % n;
            if (k == 0)
                k = std::min(pending, n);
            if (!RenderSourceBlock(unit, w, block, k, 0))
                return 0;
            pending -= k;
            unit.aou_LatencyFill = pending;
        }
    }
    ClearUnitTargets(unit, block, 0, n);
    int32_t result = 1;
    if (w.speed >= 0.001 || w.speed <= -0.001)
        result = RenderSourceBlock(unit, w, block, n, 0);
    else
    {
        // Standstill: silence, and a ring entry that plays no span.
        const int32_t count = std::max(unit.aou_BufferCount, 1);
        BufferPositionEntry& entry = unit.aou_PositionRing[unit.aou_PositionRingIndex % count];
        entry.start = unit.aou_RenderPosition;
        entry.end = -1;
        entry.outputPosition = unit.aou_FramesSent;
        entry.flags = 0;
        entry.recordPosition1 = entry.recordPosition2 = -1;
        unit.aou_PositionRingIndex = (unit.aou_PositionRingIndex + 1) % count;
    }
    if (noDevice || !result)
        return result;
    // A unit with a device: monitoring and solo levels before the device conversion (the device
    // layer's half).
    const float g = UnitMonitoringGain(GetUnitLevelSettings(), GetBounceStateWord() != 0,
                                       w.project ? w.project->soloTracks : 0);
    if (std::fabs(g - 1.0f) >= 1e-6f)
        ScaleBlockFloat(block, 2 * n, g);
    return result;
}

int32_t RenderUnitBlock(AudioOutUnit* unit, int32_t outputIndex, bool noDevice)
{
    if (!unit || !unit->aou_Engine || !unit->aou_WorkBuffer)
        return 0;
    PlayWindow w;
    w.position = unit->aou_RenderPosition;
    w.project = unit->aou_Engine;
    w.rangeLeft = unit->aou_RangeStart;
    w.rangeRight = unit->aou_RangeEnd;
    double s = unit->aou_Speed;
    if (!std::isfinite(s))
        s = 1.0;
    if (unit->aou_Engine->wave)
    {
        // A wave project plays at the transport speed (a unit with a device: its own factor),
        // quantised; the direction is the project's reverse bit, turned by a negative factor.
        const double f = unit->aou_Device >= 0 ? s : GetPlayFactor(0);
        double m = QuantisePlaySpeed(f);
        if (IsNormalPlaySpeed(m))
            m = 1.0;
        const bool reverse = ((unit->aou_Engine->playMode & 0x10u) != 0) != (f < 0);
        s = reverse ? -m : m;
    }
    bool reports = true;
    // Low-latency monitoring runs the engine forwards, backwards or not at all, never still;
    // what it plays standing still is not a played span.
    if (std::fabs(s) < 1e-6 && GetLowLatencyMonitorMode(unit->aou_Projekt) != 0)
    {
        s = (unit->aou_PlayMode & 0x10u) ? -1.0 : 1.0;
        reports = false;
    }
    w.speed = s;
    w.firstTrack = unit->aou_FirstTrack;
    w.trackCount = unit->aou_LastTrack;
    w.outputSampleType = unit->aou_SampleType;
    w.outputPort = unit->aou_Port;
    w.outputIndex = outputIndex;
    // The master's clip marks of the output start the block cleared.
    if (outputIndex >= 0 && outputIndex < 10)
        unit->aou_Engine->masterPeaks[outputIndex] = unit->aou_Engine->masterPeaks[10 + outputIndex] = 0.0f;
    const int32_t n = unit->aou_CurrentBlockFrames;
    if (!FillUnitBlock(w, *unit, unit->aou_WorkBuffer.get(), n, outputIndex, noDevice))
        return 0;
    // The device plays n frames, which cover |speed| x n frames of the project.
    const int64_t l = static_cast<int64_t>(static_cast<float>(std::fabs(s)) * static_cast<float>(n));
    unit->aou_LoopCarry = static_cast<int32_t>(std::max<int64_t>(unit->aou_LoopCarry - l, 0));
    if (s < 0)
        MovePlayPositionBack(*unit, l);
    else
        AdvancePlayPosition(*unit, l, reports);
    unit->aou_FramesSent += n;
    if (unit->aou_FadeFlags & (UNIT_FADE_IN_NEXT | UNIT_FADING_OUT | UNIT_STOP_REQUESTED))
        ApplyUnitStartStopFades(unit);
    unit->aou_LastFillBufferIndex = unit->aou_FillBufferIndex;
    unit->aou_RenderPosition = w.position;
    UpdateCachePosition(unit->aou_Projekt, w.position);
    return 1;
}

void SetUnitLevelSettings(const UnitLevelSettings& settings)
{
    g_SoloOutputDevice.store(settings.soloOutputDevice, std::memory_order_relaxed);
    g_SoloVolume.store(settings.soloVolume, std::memory_order_relaxed);
    g_MonitoringVolume.store(settings.monitoringVolume, std::memory_order_relaxed);
}

UnitLevelSettings GetUnitLevelSettings()
{
    UnitLevelSettings s;
    s.soloOutputDevice = g_SoloOutputDevice.load(std::memory_order_relaxed);
    s.soloVolume = g_SoloVolume.load(std::memory_order_relaxed);
    s.monitoringVolume = g_MonitoringVolume.load(std::memory_order_relaxed);
    return s;
}

float UnitMonitoringGain(const UnitLevelSettings& settings, bool bouncing, int32_t soloTracks)
{
    if (bouncing || settings.soloOutputDevice >= 0)
        return 1.0f;
    float g = settings.monitoringVolume;
    if (soloTracks > 0)
        g *= settings.soloVolume;
    return std::isfinite(g) ? g : 1.0f;
}

void SetLatencyStatus(int32_t latency, int32_t sampleRate, uint32_t now)
{
    LatencyStatusRecord& r = UnitLatencyStatus();
    std::lock_guard<std::mutex> guard(r.lock);
    r.text[0] = 0;
    if (latency == 0)
        return;
    const int32_t rate = sampleRate < 1 ? 44100 : sampleRate;
    const LONG ms = static_cast<LONG>(static_cast<int64_t>(latency) * 1000 / rate);
    halmora::Format(r.text, sizeof(r.text), "Plugin Latency %ld smpl (%ld ms)", static_cast<LONG>(latency), ms);
    r.stamp = now;
}

void GetLatencyStatusText(char* text, int32_t size)
{
    if (!text || size < 1)
        return;
    LatencyStatusRecord& r = UnitLatencyStatus();
    std::lock_guard<std::mutex> guard(r.lock);
    text[0] = 0;
    StrCatBounded(text, r.text, size);
}

void AppendLatencyStatus(int32_t time, char* text, int32_t size)
{
    if (!text)
        return;
    LatencyStatusRecord& r = UnitLatencyStatus();
    std::lock_guard<std::mutex> guard(r.lock);
    // The millisecond counter wraps: compare by difference.
    if (!r.text[0] || static_cast<int32_t>(static_cast<uint32_t>(time) - r.stamp) >= 4000)
        return;
    StrCatBounded(text, "  ", size);
    StrCatBounded(text, r.text, size);
}
} // namespace halmora
