#include "playback/TrackRender.h"

#include "model/base/EngineLocks.h"
#include "model/records/PlayListEntry.h"
#include "model/store/seams/MeteringServices.h"
#include "osal/SampleConvert.h"
#include "playback/ChannelSteps.h"
#include "dsp/EngineFormat.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectBlockRender.h"
#include "playback/SampleConvert.h"
#include "playback/TrackRenderContext.h"
#include "playback/VolumePanStages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
constexpr double kTestSinePi = 3.14159265358979323846;

// Test signals of the bounce checks: kind 1 a 100 Hz sine, kind 6 a pulse of 0.1 at every
// position p with p mod 6 = 3; a muted track gets zeros.
void WriteTestSignal(int32_t kind, float amplitude, int32_t sampleRate, float* buffer, int32_t c,
                     int64_t position, int32_t frames)
{
    const double rate = sampleRate > 0 ? sampleRate : 44100;
    for (int32_t i = 0; i < frames; ++i)
    {
        const int64_t p = position + i;
        float v = 0.0f;
        if (kind == 1)
            v = static_cast<float>(std::sin(2.0 * kTestSinePi / rate * static_cast<double>(p) * 100.0)) * amplitude;
        else if (kind == 6)
            v = p % 6 == 3 ? 0.1f * amplitude : 0.0f;
        for (int32_t k = 0; k < c; ++k)
            buffer[static_cast<int64_t>(i) * c + k] = v;
    }
}
std::atomic<int32_t> g_skippedObjectRenders{0};

// The record unit's input block into the track buffer as float; a mono track takes the left
// side. `scratch` holds frames stereo frames.
void CopyRecordInput(const RecordInputView& in, float* buffer, float* scratch, int32_t frames, bool mono)
{
    const int32_t n = std::min(frames, in.frames);
    float* out = mono ? scratch : buffer;
    switch (in.format)
    {
    case 4: Int24ToFloat(out, static_cast<const uint8_t*>(in.block), n * 6); break;
    case 5: Int32ToFloat(out, static_cast<const int32_t*>(in.block), n * 8); break;
    default: Pcm16ToFloat(out, static_cast<const int16_t*>(in.block), n * 2); break;
    }
    if (mono)
        for (int32_t i = 0; i < n; ++i)
            buffer[i] = scratch[2 * i];
    if (n < frames)
        ClearBlockFrames(buffer, frames - n, n, 0x400 | (mono ? 0x200 : 0));
}
} // namespace

int32_t GetSkippedObjectRenders() { return g_skippedObjectRenders.load(std::memory_order_relaxed); }

void ClearBlockFrames(void* buffer, int32_t frames, int32_t first, uint32_t flags)
{
    if (!buffer || frames < 1 || first < 0)
        return;
    const size_t value = (flags & 0x400) || GetEngineSampleFormat() == kEngineFloat ? sizeof(float) : sizeof(int16_t);
    const size_t frameBytes = value * ((flags & 0x200) ? 1 : 2);
    std::memset(static_cast<uint8_t*>(buffer) + frameBytes * static_cast<size_t>(first), 0,
                frameBytes * static_cast<size_t>(frames));
}

void ExtendChannelBuffers(MixerChannel* const* extraChannels, int32_t count, int32_t slot, int32_t frames)
{
    if (!extraChannels || frames < 1)
        return;
    constexpr int32_t kMonoFrame = static_cast<int32_t>(sizeof(float));
    for (int32_t i = 0; i < count; ++i)
    {
        RenderBuffer* b = GetChannelRenderBuffer(extraChannels[i], slot);
        if (!b || !b->rb_Memory)
            continue;
        if (b->rb_ValidFrames == 0)
            RenderBufferEnsure(b, 0);
        if (b->rb_FrameBytes == 0)
            b->rb_FrameBytes = kMonoFrame;
        const int64_t room = b->rb_Capacity - (b->rb_Data - b->rb_Memory);
        if (b->rb_FrameBytes != kMonoFrame || b->rb_ValidFrames >= frames ||
            static_cast<int64_t>(frames) * kMonoFrame > room)
            continue;
        auto* data = reinterpret_cast<float*>(b->rb_Data);
        std::memset(data + b->rb_ValidFrames, 0, sizeof(float) * static_cast<size_t>(frames - b->rb_ValidFrames));
        b->rb_ValidFrames = frames;
    }
}

void GetChannelBufferViews(MixerChannel* const* extraChannels, int32_t count, int32_t slot, ChannelBufferView* views)
{
    for (int32_t i = 0; views && i < count; ++i)
    {
        RenderBuffer* b = extraChannels ? GetChannelRenderBuffer(extraChannels[i], slot) : nullptr;
        const bool usable = b && b->rb_Data && b->rb_FrameBytes == static_cast<int32_t>(sizeof(float));
        views[i].data = usable ? reinterpret_cast<const float*>(b->rb_Data) : nullptr;
        views[i].validFrames = usable ? b->rb_ValidFrames : 0;
    }
}

void FillUnwrittenFrames(float* buffer, int32_t offset, int32_t frames, int32_t* written, int32_t extra,
                         bool mono)
{
    if (!buffer || !written)
        return;
    const int32_t c = mono ? 1 : 2;
    int32_t& w = *written;
    if (w > 0 && w < frames)
    {
        std::memset(buffer + static_cast<int64_t>(w) * c, 0, sizeof(float) * static_cast<size_t>(frames - w) * c);
        w = frames;
    }
    if (extra > 0 && w != 0)
        std::memset(buffer + static_cast<int64_t>(offset) * c, 0, sizeof(float) * static_cast<size_t>(extra) * c);
}

int32_t RenderTrackObjects(const TrackBlockEnv& env, const PlaybackTrack& t, float* buffer, int64_t position,
                           int32_t frames, int32_t* written)
{
    if (!buffer || frames < 1)
        return 1;
    if (t.channel && (t.channel->mc_Flags & MC_F_MASTER_TRACK))
        return 1;
    const int32_t c = t.objectView.channels == 1 ? 1 : 2;
    if (env.testSignalSwitch && env.testSignal != 0)
    {
        const int32_t v = env.testSignal;
        const int32_t kind = v >= 200 ? 0 : v % 100;
        const float amplitude = (t.silence.userFlags & TrackMute) ? 0.0f : 1.0f;
        WriteTestSignal(kind, amplitude, env.objects.sampleRate, buffer, c, position, frames);
        if (written)
            *written = frames;
        if (v >= 100 && v < 200)
            return 1;
    }
    if (env.armedRecording && (t.silence.userFlags & TrackRecordArmed))
    {
        // The armed track plays what comes in, never its objects.
        if (t.recordInput && t.recordInput->block && t.objectBuffer)
        {
            CopyRecordInput(*t.recordInput, buffer, t.objectBuffer, frames, c == 1);
            if (written)
                *written = frames;
        }
        return 1;
    }
    // The track's own sources, where it has them.
    ObjectRenderEnv objects = env.objects;
    objects.track = t.objectView.record;
    if (t.host)
        objects.host = t.host;
    for (int32_t i = 0; i < t.objectCount; ++i)
    {
        PlayListEntry* o = t.objects[i];
        if (!o)
            continue;
        // An object whose source is the playing project itself would render into itself.
        if (o->ple_SourceProjekt && o->ple_SourceProjekt == env.objects.playProject)
            continue;
        // An object that another thread works on (an edit, a deletion) is skipped for this block
        // rather than waited for.
        if (!TryEnterCounted(&o->ple_Access, 0, 0))
        {
            g_skippedObjectRenders.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const PlayListEntry* next = i + 1 < t.objectCount ? t.objects[i + 1] : nullptr;
        const int32_t ok = RenderObjectIntoTrack(objects, *o, next, t.objectView, t.objectBuffer, buffer, frames, 0,
                                                 position, written);
        LeaveCounted(&o->ple_Access);
        if (!ok)
            return 0;
    }
    return 1;
}

int64_t RenderAheadPosition(const TrackBlockEnv& env, int64_t position, int32_t ahead, int32_t frames,
                            int32_t* firstFrames, int64_t* secondStart)
{
    int64_t p = position + std::max(ahead, 0);
    *firstFrames = frames;
    *secondStart = -1;
    if (ahead <= 0 || !(env.multiCpuExtension & 0x8))
        return p;
    if (env.unitMode == 0 && env.cycleEnd > env.cycleStart)
    {
        const int64_t length = env.cycleEnd - env.cycleStart;
        if (p >= env.cycleEnd)
            p -= ((p - env.cycleEnd) / length + 1) * length;
        if (p + frames > env.cycleEnd && p < env.cycleEnd)
        {
            *firstFrames = static_cast<int32_t>(env.cycleEnd - p);
            *secondStart = env.cycleStart;
        }
    }
    else if ((env.unitMode == 2048 || env.unitMode == 2048 + 0x400000) && env.rangeEnd > 0 && p < env.rangeEnd &&
             p + frames > env.rangeEnd)
    {
        *firstFrames = static_cast<int32_t>(env.rangeEnd - p);
        *secondStart = env.rangeSecondStart;
    }
    return p;
}

namespace
{
// The track's objects for `frames` frames from `position` into buffer (frame offset `at`),
// split where render-ahead wraps and limited by a punch window.
int32_t RenderTrackSourceSpan(const TrackBlockEnv& env, const PlaybackTrack& t, const TrackSilenceView& silence,
                              int64_t blockPosition, int64_t position, int32_t frames, int32_t* written)
{
    const bool mono = t.objectView.channels == 1;
    const int32_t c = mono ? 1 : 2;
    int32_t first = frames;
    int64_t secondStart = -1;
    position = RenderAheadPosition(env, position, t.absorbedLatency, frames, &first, &secondStart);
    int32_t count = first, resume = -1;
    // The punch window belongs to the project timeline of the block, not to the render-ahead.
    if (!LimitToPunchWindow(env.silencing, silence, env.punch, blockPosition, &count, &resume))
        return 1;
    if (!RenderTrackObjects(env, t, t.trackBuffer, position, count, written))
        return 0;
    if (resume > 0 && resume < frames)
    {
        // From the punch-out on the track plays again within the block.
        std::memset(t.trackBuffer + static_cast<int64_t>(*written) * c, 0,
                    sizeof(float) * static_cast<size_t>(resume - *written) * c);
        float* part = t.trackBuffer + static_cast<int64_t>(resume) * c;
        int32_t tail = 0;
        if (!RenderTrackObjects(env, t, part, position + resume, frames - resume, &tail))
            return 0;
        if (tail == 0)
            std::memset(part, 0, sizeof(float) * static_cast<size_t>(frames - resume) * c);
        FillUnwrittenFrames(part, 0, frames - resume, &tail, 0, mono);
        *written = frames;
        return 1;
    }
    if (secondStart >= 0 && first < frames && count == first)
    {
        // The wrapped part, from the cycle (or range) start, in the same block.
        if (*written < first)
        {
            ClearBlockFrames(t.trackBuffer, first - *written, *written, 0x400 | (mono ? 0x200 : 0));
            *written = first;
        }
        float* part = t.trackBuffer + static_cast<int64_t>(first) * c;
        int32_t tail = 0;
        if (!RenderTrackObjects(env, t, part, secondStart, frames - first, &tail))
            return 0;
        if (tail > 0)
        {
            FillUnwrittenFrames(part, 0, frames - first, &tail, 0, mono);
            *written = frames;
        }
    }
    return 1;
}

} // namespace

int32_t RenderNestedProjectTracks(const TrackBlockEnv& env, const ProjektInfo* nested, PlaybackTrack* tracks,
                                  int32_t count, float* buffer, int64_t position, int32_t frames)
{
    if (!buffer || frames < 1)
        return 1;
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(frames) * 2);
    if (!tracks)
        return 1;
    TrackBlockEnv local = env;
    local.objects.playProject = nested;
    int32_t result = 1;
    for (int32_t i = 0; i < count; ++i)
    {
        PlaybackTrack& t = tracks[i];
        TrackSilenceView silence = t.silence;
        silence.objectCount = t.objectCount;
        if (!t.trackBuffer || frames > t.capacityFrames || IsTrackSilenced(local.silencing, silence, -1))
            continue;
        int32_t written = 0;
        if (!RenderTrackObjects(local, t, t.trackBuffer, position, frames, &written))
            result = 0;
        if (written <= 0)
            continue;
        const bool mono = t.objectView.channels == 1;
        FillUnwrittenFrames(t.trackBuffer, 0, frames, &written, 0, mono);
        if (mono)
            MixSampleBuffer(buffer, t.trackBuffer, 0, frames, 0, MixMonoToBoth | MixForceFloat, 1.0f);
        else
            MixBufferAdd(buffer, t.trackBuffer, frames * 2);
    }
    return result;
}

namespace
{
// Runs the channel processing of the track's block (unless `run` is false: a sleeping track)
// and returns its channels: a mono block leaves as a stereo one. Notes the send points the
// order string reached; a track without channel sends from every point.
int32_t ProcessTrackBlock(const TrackBlockEnv& env, PlaybackTrack& t, int64_t position, int32_t frames, bool mono,
                          bool run)
{
    TrackRenderContext x;
    x.channel = t.channel;
    x.master = env.master;
    x.buffer = t.trackBuffer;
    x.frames = frames;
    x.channels = mono ? 1 : 2;
    x.position = position;
    x.sampleRate = env.objects.sampleRate;
    x.extraChannels = t.objectView.extraChannels;
    x.monoTrack = mono;
    x.masterSteps = t.masterSteps;
    x.masterStepCount = t.masterStepCount;
    x.volumeCurve = t.volumeCurve;
    x.panCurve = t.panCurve;
    x.vcaMaster = t.vcaMaster;
    x.preTap = t.preTap;
    x.curveEnv = &t.curveEnv;
    x.panCurveEnv = &t.curveEnv;
    if (t.channel && env.master && run && !(t.silence.engineState & 0x200))
    {
        RunChannelOrder(x);
        if (x.channels == 1)
            x.channels = RunChannelStep(x, kStepStereoExpand);
        t.sendPoints = x.sendPoints;
    }
    else
        t.sendPoints = t.channel ? 0u : (SendPointPost | SendPointPre | SendPointDirect | SendPointJ);
    if (x.channels == 1)
        DuplicateMonoToStereo32(reinterpret_cast<uint32_t*>(t.trackBuffer), frames, 0);
    return 2;
}

// Level events and peak values of the processed stereo block. A side whose block peak reaches
// full scale clipped: its peak value becomes the clip mark and a clip event is queued. Nothing
// while bouncing (no meter is shown then).
void MeterTrackBlock(const TrackBlockEnv& env, PlaybackTrack& t, const float* buffer, int32_t frames)
{
    // The metering engine keeps the block when it shows this track, heard the display delay
    // later than the unit's clock position.
    if (!env.bouncing && (t.silence.channels == 2 || (t.silence.userFlags & TrackUserLinkedPair)))
    {
        seams::MeterPlayUnit unit;
        unit.project = env.objects.playProject;
        unit.blockFrames = frames;
        unit.blockPosition = env.clockPosition;
        unit.sampleFormat = GetEngineSampleFormat() == kEngine16Bit ? 17 : 16;
        seams::Metering().feedPlayUnit(&unit, buffer, frames, t.meterId, static_cast<int32_t>(t.displayDelay),
                                       env.clockPosition, -1);
    }
    const int32_t d = env.outputIndex;
    const bool kept = t.peakValues && d >= 0 && d < 10;
    if (env.bouncing || (!kept && !t.levelQueue))
        return;
    LevelMeasure measure;
    measure.queue = t.levelQueue;
    measure.clockPosition = env.clockPosition;
    measure.positionOffset = -t.displayDelay; // heard later by the display delay
    measure.playFactor = env.playFactor;
    measure.meterId = t.meterId;
    float left = 0.0f, right = 0.0f;
    MeasureAndQueueLevels(measure, buffer, 0, frames, &left, &right);
    constexpr float kFullScale = 32768.0f;
    const bool clipLeft = left >= kFullScale, clipRight = right >= kFullScale;
    if ((clipLeft || clipRight) && t.levelQueue)
        t.levelQueue->Push(LevelEvent{env.clockPosition + t.displayDelay, t.meterId, clipLeft ? kClipPeak : 0,
                                      clipRight ? kClipPeak : 0});
    if (!kept)
        return;
    // The left peak of the output restarts every block; the right one holds its maximum
    // until the display takes it.
    t.peakValues[d] = clipLeft ? static_cast<float>(kClipPeak) : left;
    float& r = t.peakValues[10 + d];
    r = clipRight ? static_cast<float>(kClipPeak) : std::max(r, right);
}

// A member of a linked pair hears one side when exactly one of the pair's channels is marked:
// the marked channel keeps the right side, the partner's mark keeps the left. Returns false
// when the member is not handled (it then gives no output unless it is stereo).
bool ApplyLinkedPairSides(const PlaybackTrack& t, float* buffer, int32_t frames)
{
    if (!(t.silence.userFlags & TrackUserLinkedPair) || !t.pairPartner || !t.channel || !t.pairPartner->channel)
        return false;
    const bool own = (t.channel->mc_Flags & MC_F_TRACK) != 0;
    const bool partner = (t.pairPartner->channel->mc_Flags & MC_F_TRACK) != 0;
    if (own && !partner)
        for (int32_t i = 0; i < frames; ++i)
            buffer[2 * i] = 0.0f;
    else if (partner && !own)
        for (int32_t i = 0; i < frames; ++i)
            buffer[2 * i + 1] = 0.0f;
    else if (!own && !partner)
        return false;
    return true;
}

// After the processing: the silence count of the sleep, the meters, the pair's sides and the
// pan of a channel without pan step. True when the track's main output plays this block.
bool FinishTrackOutput(const TrackBlockEnv& env, PlaybackTrack& t, const TrackSilenceView& silence, int32_t frames)
{
    int32_t silent = 0;
    CheckTrackOutputSilence(t.sleep, t.trackBuffer, frames, 1, env.projectLatency, &silent);
    MeterTrackBlock(env, t, t.trackBuffer, frames);
    const bool pairHandled = ApplyLinkedPairSides(t, t.trackBuffer, frames);
    // Only stereo tracks and handled pair members (a half of a linked mono pair) are output.
    if ((t.silence.channels != 2 && !pairHandled) || t.output == -1 || (t.silence.engineState & TrackStateNoOutput) ||
        (t.silence.userFlags & TrackUserNoOutput) || (t.silence.state2 & TrackState2NoOutput))
        return false;
    if (!TrackHasPlayableContent(env.silencing, silence))
        return false;
    // A channel whose stereo pan is not part of its order string is panned on the way out.
    if (t.channel && (t.channel->mc_PanFlags & MC_PAN_SKIP_STEREO_PAN))
    {
        TrackRenderContext x;
        x.channel = t.channel;
        x.master = env.master;
        x.buffer = t.trackBuffer;
        x.frames = frames;
        x.sampleRate = env.objects.sampleRate;
        PanStage(x, true, nullptr);
    }
    return true;
}

// The processed block joins the track's output history: routes read it delayed by up to the
// history's length.
void AppendHistory(EngineTrack& e, int32_t n)
{
    if (e.historyFrames > 0)
    {
        float* h = e.history;
        std::memmove(h, h + 2 * static_cast<int64_t>(e.lastFrames), sizeof(float) * 2 * static_cast<size_t>(e.historyFrames));
        std::memcpy(h + 2 * static_cast<int64_t>(e.historyFrames), e.track->trackBuffer,
                    sizeof(float) * 2 * static_cast<size_t>(n));
    }
    if (float* tap = e.preHistory ? e.track->preTap : nullptr)
    {
        // A block that never reached the pre-fader send point leaves silence, not the last tap.
        if (!(e.track->sendPoints & SendPointPre))
            std::memset(tap, 0, sizeof(float) * 2 * static_cast<size_t>(n));
        if (e.historyFrames > 0)
        {
            float* h = e.preHistory;
            std::memmove(h, h + 2 * static_cast<int64_t>(e.lastFrames),
                         sizeof(float) * 2 * static_cast<size_t>(e.historyFrames));
            std::memcpy(h + 2 * static_cast<int64_t>(e.historyFrames), tap, sizeof(float) * 2 * static_cast<size_t>(n));
        }
    }
    e.lastFrames = n;
}

// The track's play state for this block: silenced or not, and whether a mute fade starts (not
// during a bounce, which switches hard). Set by the thread that renders the track: the block
// thread touching every track first would pull each track's records away from the processor
// rendering it.
void UpdateTrackPlayState(const TrackBlockEnv& env, EngineTrack& e, bool bouncing)
{
    uint32_t& state = e.track->silence.engineState;
    state &= ~(TrackStateBecameSilent | TrackStateBecameAudible);
    TrackSilenceView view = e.track->silence;
    view.objectCount = e.track->objectCount;
    e.silenced = IsTrackSilenced(env.silencing, view, -1) != 0;
    const bool was = (state & TrackStateSilent) != 0;
    if (e.silenced)
    {
        if (!bouncing && !was)
            state |= TrackStateBecameSilent;
        state |= TrackStateSilent;
    }
    else
    {
        if (!bouncing && was)
            state |= TrackStateBecameAudible;
        state &= ~TrackStateSilent;
    }
}

// The objects of a track that is not a bus, pass by pass: passes with a pending absorption
// only prime the track's effects with the span the track absorbs; the pass with none is the
// block. Each pass renders the source and runs the channel processing. Returns the channels of
// the processed block (2, or 0 when the track slept or its source failed: silence then).
int32_t RenderTrackPasses(const TrackBlockEnv& env, EngineTrack& e, int64_t position, int32_t frames,
                          bool* failed)
{
    PlaybackTrack& t = *e.track;
    TrackSilenceView silence = t.silence;
    silence.objectCount = t.objectCount;
    const uint32_t state = t.silence.engineState;
    const bool mono = t.objectView.channels == 1;
    const int32_t c = mono ? 1 : 2;
    const bool fadePending = (state & (TrackStateBecameSilent | TrackStateBecameAudible)) != 0;
    const bool renders = !(state & TrackStateSilent) || fadePending || (state & TrackStateForceRender);
    for (;;)
    {
        int32_t w = t.pendingAbsorption;
        if (w > t.absorbedLatency || w < 0)
            w = t.pendingAbsorption = 0;
        const int32_t q = w % frames;
        const int32_t from = w > 0 && q != 0 ? frames - q : 0;
        int32_t written = 0;
        if (renders && !TrackSkipsObjects(env.silencing, silence))
        {
            if (from > 0)
                ClearBlockFrames(t.trackBuffer, from, 0, 0x400 | (mono ? 0x200 : 0));
            int32_t part = 0;
            float* const full = t.trackBuffer;
            t.trackBuffer = full + static_cast<int64_t>(from) * c;
            // The primed span ends where the block's own render position begins: its first
            // frame (at frame `from`) plays the block position + G - w.
            const int32_t ok = RenderTrackSourceSpan(env, t, silence, position + from, position - w, frames - from,
                                                     &part);
            t.trackBuffer = full;
            if (!ok)
            {
                *failed = true;
                return 0;
            }
            written = part > 0 ? from + part : 0;
        }
        FillUnwrittenFrames(t.trackBuffer, 0, frames, &written, 0, mono);
        if (written > 0 && fadePending && !(state & TrackStateForceRender) && w == 0)
            ApplyMuteFade(state, t.trackBuffer, frames, c);
        // No source audio: the processing still runs on silence so that effect tails ring
        // out, unless the track sleeps.
        int32_t skip = 0, asleep = 0;
        CheckTrackInputSilence(t.sleep, t.trackBuffer, frames, &written, mono, &skip, &asleep);
        if (skip && asleep && w == 0)
            return 0;
        const int32_t channels = ProcessTrackBlock(env, t, position - w, frames, mono, !(skip && asleep));
        if (w == 0)
            return channels;
        t.pendingAbsorption = w - (q != 0 ? q : frames);
        ResetChannelLevels(t.channel);
    }
}
} // namespace

bool RenderTrackBlock(EngineProject& p, int32_t index, uint32_t serial)
{
    EngineTrack& e = *p.tracks[static_cast<size_t>(index)];
    PlaybackTrack& t = *e.track;
    const TrackBlockEnv& env = p.env;
    const int32_t n = p.block.frames;
    const int64_t position = p.block.start;
    UpdateTrackPlayState(env, e, p.block.bouncing);
    if (t.silence.userFlags & TrackSolo)
        p.block.soloTracks.fetch_add(1, std::memory_order_relaxed);
    TrackSilenceView silence = t.silence;
    silence.objectCount = t.objectCount;
    const uint32_t state = t.silence.engineState;
    bool failed = false;
    int32_t channels = 0;
    t.sendPoints = 0;
    if (e.bus)
    {
        // A silenced bus still waits for its inputs (their parts write into its buffer); its
        // processing runs on silence then, so that effect tails ring out.
        failed = !PullBusInputs(p, index, serial);
        int32_t written = n;
        if (failed || (e.silenced && !(state & TrackStateBecameSilent)))
        {
            std::memset(t.trackBuffer, 0, sizeof(float) * 2 * static_cast<size_t>(n));
            written = 0;
        }
        else if (state & (TrackStateBecameSilent | TrackStateBecameAudible))
            ApplyMuteFade(state, t.trackBuffer, n, 2);
        int32_t skip = 0, asleep = 0;
        CheckTrackInputSilence(t.sleep, t.trackBuffer, n, &written, false, &skip, &asleep);
        if (!(skip && asleep))
            channels = ProcessTrackBlock(env, t, position, n, false, true);
    }
    else if (!TrackHasNoOwnAudio(silence))
        channels = RenderTrackPasses(env, e, position, n, &failed);

    // A track without output this block still feeds its sends (their steps ran); a track that
    // slept or failed gives silence.
    t.mainOutput = channels == 2 && FinishTrackOutput(env, t, silence, n);
    if (channels != 2)
        std::memset(t.trackBuffer, 0, sizeof(float) * 2 * static_cast<size_t>(n));
    AppendHistory(e, n);
    e.doneSerial.store(serial, std::memory_order_release);
    return !failed;
}
} // namespace halmora
