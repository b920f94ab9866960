#include "playback/UnitBlockEntry.h"

#include "playback/AudioOutUnit.h"
#include "playback/EngineProject.h"
#include "playback/PlayState.h"
#include "playback/ProjectBlockRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    const int64_t at = buffer - unit.aou_WorkBuffer.get();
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

// Moves the play position Q on by l frames of a forward block.
void AdvancePlayPosition(AudioOutUnit& u, int64_t l)
{
    if (u.aou_EndState != UnitRunning && u.aou_EndState != UnitEndRendered)
        return;
    int64_t q = u.aou_BlockPosition;
    const int64_t s = u.aou_RangeStart, e = u.aou_RangeEnd;
    if (q + l <= e)
    {
        u.aou_BlockPosition = q + l;
        return;
    }
    if (e - q < 0)
        q = e;
    if (u.aou_EndState == UnitEndRendered)
    {
        u.aou_EndState = UnitEndPlayed;
        u.aou_BlockPosition = s;
        return;
    }
    const int64_t g = std::max<int64_t>(e - s, 1);
    u.aou_BlockPosition = s + (q + l - e) % g;
}
} // namespace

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
    if (f != 0 && !(f & kPlayNoLatencyExtension))
        w.loopEnd += p.projectLatency;
    if (w.position >= w.loopEnd || w.position < w.loopStart)
        w.position = w.loopStart;
    return w.loopEnd - w.loopStart > 0 ? 1 : 0;
}

int32_t RenderWindowSpan(AudioOutUnit& unit, PlayWindow& w, float* buffer, int64_t position, int32_t frames,
                         int32_t offset)
{
    if (!w.project || frames < 1)
        return frames == 0 ? 1 : 0;
    EngineProject& p = *w.project;
    float* targets[kAudioOutUnitCount] = {};
    CollectUnitTargets(unit, buffer, targets);
    NoteRenderedBlock(unit.aou_JumpLog, position, frames);
    ProjectBlockRequest r;
    r.start = position;
    r.frames = frames;
    r.offset = offset;
    r.unitTargets = targets;
    r.unitTargetCount = p.unitCount;
    return RenderProjectBlock(p, r);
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
    const int64_t d = w.loopEnd - w.position;
    const int32_t rest = n - c;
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
    if (unit.aou_PlayMode & kPlayStopAtRangeEnd)
    {
        unit.aou_EndState = UnitEndRendered;
        w.position = w.loopStart;
        ClearUnitTargets(unit, buffer, c, n - c);
        return 1;
    }
    // The loop wraps.
    unit.aou_Options |= UnitOptionPositionJumped;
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

int32_t RenderSourceBlock(AudioOutUnit& unit, PlayWindow& w, float* block, int32_t n, int32_t c)
{
    if (!w.project || !block)
        return 0;
    const int32_t s0 = unit.aou_EndState;
    const int64_t start = w.position;
    const int32_t result = RenderForwardSpan(unit, w, block + 2 * static_cast<int64_t>(c), n) > 0 ? 1 : 0;
    const int32_t count = std::max(unit.aou_BufferCount, 1);
    BufferPositionEntry& entry = unit.aou_PositionRing[unit.aou_PositionRingIndex % count];
    entry.start = s0 != UnitRunning ? -1 : start;
    entry.flags = s0 != UnitRunning ? 2 : (unit.aou_EndState != UnitRunning ? 4 : 0);
    entry.end = entry.start == -1 ? -1 : entry.start + n;
    entry.outputPosition = unit.aou_FramesSent;
    entry.recordPosition1 = entry.recordPosition2 = -1;
    unit.aou_PositionRingIndex = (unit.aou_PositionRingIndex + 1) % count;
    return result;
}

int32_t FillUnitBlock(PlayWindow& w, AudioOutUnit& unit, float* block, int32_t n, int32_t /*outputIndex*/,
                      bool /*noDevice*/)
{
    if (!block || n < 1)
        return 0;
    // Pre-roll: the first frames of a pass carry only the plug-ins' latency; they are rendered
    // and thrown away so that the block starts with the audio of its position.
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
    ClearUnitTargets(unit, block, 0, n);
    return RenderSourceBlock(unit, w, block, n, 0);
}

int32_t RenderUnitBlock(AudioOutUnit* unit, int32_t outputIndex, bool noDevice)
{
    if (!unit || !unit->aou_Engine || !unit->aou_WorkBuffer)
        return 0;
    // Varispeed needs the unit's rate-converting effect, which this path does not run.
    if (std::fabs(unit->aou_Speed - 1.0) >= 1e-6)
        return 0;
    PlayWindow w;
    w.position = unit->aou_RenderPosition;
    w.project = unit->aou_Engine;
    w.rangeLeft = unit->aou_RangeStart;
    w.rangeRight = unit->aou_RangeEnd;
    w.speed = 1.0;
    w.firstTrack = unit->aou_FirstTrack;
    w.trackCount = unit->aou_LastTrack;
    w.outputSampleType = unit->aou_SampleType;
    w.outputPort = unit->aou_Port;
    const int32_t n = unit->aou_CurrentBlockFrames;
    if (!FillUnitBlock(w, *unit, unit->aou_WorkBuffer.get(), n, outputIndex, noDevice))
        return 0;
    unit->aou_LoopCarry = std::max(unit->aou_LoopCarry - n, 0);
    AdvancePlayPosition(*unit, n);
    unit->aou_FramesSent += n;
    unit->aou_LastFillBufferIndex = unit->aou_FillBufferIndex;
    unit->aou_RenderPosition = w.position;
    return 1;
}
} // namespace halmora
