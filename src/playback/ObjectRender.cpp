#include "playback/ObjectRender.h"

#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "playback/ChannelInsert.h"
#include "playback/ChannelSteps.h"
#include "playback/CurveStages.h"
#include "devices/DiskCache.h"
#include "playback/GainKernels.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"
#include "playback/ObjectFades.h"
#include "playback/SampleConvert.h"
#include "playback/VolumePanStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora
{
// An object carries no order string of its own: its sections run in the built-in object order
// (gain, pan, dynamics, distortion, equaliser, the plug-in array, fades and volume). No plug-in
// host builds an object's sections into its plug-in array yet, so the engine walks them itself;
// the array runs as one insert at 70, and 71 does the fades here only for a chain that is not
// plain (the renderer's segments do them otherwise).
const uint8_t kObjectSectionOrder[] = {kStepVolumePost, kStepPan, kStepDynamics, kStepDistortion,
                                       kStepEq,         kStepInsertsA, kStepVolume, 0};

namespace
{
// Nested projects being rendered on this thread. A nested project may contain objects whose
// source is another nested project; a cycle (A -> B -> A, or B -> C -> B below A) would
// otherwise recurse without end. Fixed size: no allocation on the render path.
constexpr int32_t kMaxNestedDepth = 8;
thread_local const ProjektInfo* t_nestedStack[kMaxNestedDepth];
thread_local int32_t t_nestedDepth = 0;

bool NestedProjectBusy(const ProjektInfo* p)
{
    if (t_nestedDepth >= kMaxNestedDepth)
        return true;
    for (int32_t i = 0; i < t_nestedDepth; ++i)
        if (t_nestedStack[i] == p)
            return true;
    return false;
}

const ProjektInfo* NestedSource(const PlayListEntry& o)
{
    const ProjektInfo* p = o.ple_SourceProjekt;
    return p && p->pi_Kind == PI_KIND_ZEZ ? p : nullptr;
}

void ZeroFrames(float* b, int64_t frames, int32_t channels)
{
    if (frames > 0)
        std::memset(b, 0, sizeof(float) * static_cast<size_t>(frames) * channels);
}

void ReverseFrames(float* b, int32_t frames, int32_t channels)
{
    for (int32_t i = 0, j = frames - 1; i < j; ++i, --j)
        for (int32_t c = 0; c < channels; ++c)
            std::swap(b[i * channels + c], b[j * channels + c]);
}

void DuplicateMonoToStereoInPlace(float* b, int32_t frames)
{
    for (int32_t i = frames - 1; i >= 0; --i)
        b[2 * i] = b[2 * i + 1] = b[i];
}

int32_t StereoToMonoMode(uint32_t userFlags)
{
    if (userFlags & TrackUserMonoLeft)
        return 1;
    if (userFlags & TrackUserMonoRight)
        return 2;
    if (userFlags & TrackUserMonoDifference)
        return 7;
    return 3;
}

// Reads the source span of a non-bypassed read: loops wrap, a plain object stops at the end of
// its source region and the rest is silent. Every frame of the span is written.
int32_t ReadObjectSpan(const ObjectRenderEnv& env, const PlayListEntry& o, ObjectSourceReader* reader,
                       float* buffer, int32_t frames, int64_t position, int32_t n)
{
    const int64_t loopStart = o.ple_LoopStart, loopEnd = o.ple_LoopEnd;
    if ((o.ple_Flags & ObjectFlagLoop) && loopEnd > loopStart)
    {
        const int64_t loopLength = loopEnd - loopStart;
        int32_t done = 0;
        int64_t p = position;
        while (done < frames)
        {
            int64_t take;
            if (p < loopStart)
                take = std::min<int64_t>(frames - done, loopStart - p);
            else
            {
                p = loopStart + (p - loopStart) % loopLength;
                take = std::min<int64_t>(frames - done, loopEnd - p);
            }
            if (!ReadObjectSource(env, o, reader, buffer + static_cast<int64_t>(done) * n, p,
                                  static_cast<int32_t>(take)))
                return 0;
            done += static_cast<int32_t>(take);
            p += take;
        }
        return 1;
    }
    int64_t limit = o.ple_SourceStart + (o.ple_EndZeit - o.ple_StartZeit);
    if (reader)
        limit = std::min(limit, reader->LengthFrames());
    const int64_t count = std::clamp<int64_t>(limit - position, 0, frames);
    ZeroFrames(buffer + count * n, frames - count, n);
    return count > 0 ? ReadObjectSource(env, o, reader, buffer, position, static_cast<int32_t>(count)) : 1;
}

// The object's active custom fade curve of a kind, or null.
const AutomationCurve* ActiveFadeCurve(const ObjectRenderEnv& env, const PlayListEntry& o, int32_t kind)
{
    const AutomationCurve* curve = env.host ? env.host->ObjectCurve(o, kind) : nullptr;
    return curve && (curve->ac_Flags & kFadeCurveActive) ? curve : nullptr;
}

void ShapeFadeIn(const ObjectRenderEnv& env, const PlayListEntry& o, float* b, int32_t c, int32_t n, int64_t fromStart,
                 int64_t length)
{
    if (o.ple_Handles & ObjectEngineNoFadeInShape)
        ScaleBlockFloat(b, n * c, halmora::model::ObjectVolumeGainF(o));
    else if (const AutomationCurve* curve = ActiveFadeCurve(env, o, kFadeInCurve))
        ApplyObjectFadeCurve(b, n * c, fromStart, fromStart + n, length, o, curve, kFadeInCurve, c);
    else
        FadeInShape(b, 0, o, static_cast<int32_t>(length * c), static_cast<int32_t>(fromStart * c), n * c, c);
}

void ShapeFadeOut(const ObjectRenderEnv& env, const PlayListEntry& o, float* b, int32_t c, int32_t n,
                  int64_t fromStart, int64_t length)
{
    if (o.ple_Handles & ObjectEngineNoFadeOutShape)
        ScaleBlockFloat(b, n * c, halmora::model::ObjectVolumeGainF(o));
    else if (const AutomationCurve* curve = ActiveFadeCurve(env, o, kFadeOutCurve))
        ApplyObjectFadeCurve(b, n * c, fromStart, fromStart + n, length, o, curve, kFadeOutCurve, c);
    else
        FadeOutShape(b, 0, o, static_cast<int32_t>(length * c), static_cast<int32_t>(fromStart * c), n * c, c);
}

// The object's volume curve over h frames whose first frame is `fromStart` frames into the object.
// The host's curves hold their points in object time, in which the object's start lies at its
// curve-time window start.
void ApplyObjectVolumeCurve(const ObjectRenderEnv& env, const PlayListEntry& o, float* b, int32_t c, int32_t h,
                            int64_t fromStart)
{
    if (env.curvesOff || !env.host)
        return;
    if (const AutomationCurve* curve = env.host->ObjectCurve(o, 0))
    {
        // Outside its points an object's volume curve stays at unity.
        const CurveEnv curveEnv;
        ApplyVolumeCurve(curve, curveEnv, b, h, c, ObjectCurveWindowStart(o) + fromStart, 0xFFFF, nullptr);
    }
}

// Latency of the object's chain: its source is read that far ahead so that the chain's output
// lines up with the object's position.
int64_t ObjectChainLatency(const ObjectRenderEnv& env, const PlayListEntry& o)
{
    if ((o.ple_Flags & ObjectFlagBypassed) || (o.ple_Flags2 & ObjectEffectsBypassed) || !env.host)
        return 0;
    const ChannelInsert* inserts = env.host->InsertsOf(o);
    return inserts ? std::max(inserts->Latency(), 0) : 0;
}

// Mixes frames [s, s + h) of the object block into the track block, tracking the written count:
// the first writer of a frame replaces, gaps before it are zeroed.
void MixSegmentIntoTrack(float* track, const float* object, int32_t s, int32_t h, int32_t c,
                         int32_t* written)
{
    float* dst = track + static_cast<int64_t>(s) * c;
    const float* src = object + static_cast<int64_t>(s) * c;
    if (!written)
    {
        MixBufferAdd(dst, src, h * c);
        return;
    }
    int32_t& w = *written;
    if (w < s)
        ZeroFrames(track + static_cast<int64_t>(w) * c, s - w, c);
    const int32_t added = std::clamp(w - s, 0, h);
    MixBufferAdd(dst, src, added * c);
    if (h > added && dst != src)
        std::memcpy(dst + added * c, src + added * c, sizeof(float) * static_cast<size_t>(h - added) * c);
    w = std::max(w, s + h);
}
} // namespace

int32_t ReadObjectSource(const ObjectRenderEnv& env, const PlayListEntry& o, ObjectSourceReader* reader,
                         float* buffer, int64_t position, int32_t frames)
{
    if (frames <= 0)
        return 1;
    if (!buffer)
        return 0;
    if (const ProjektInfo* nested = NestedSource(o))
    {
        ZeroFrames(buffer, frames, 2);
        if (nested == env.playProject || !env.host || NestedProjectBusy(nested))
            return 1;
        t_nestedStack[t_nestedDepth++] = nested;
        env.host->RenderNestedProject(nested, buffer, position, frames);
        --t_nestedDepth;
        return 1;
    }
    if (!reader)
        return 0;
    const int32_t n = reader->Channels() == 1 ? 1 : 2;
    if (o.ple_Flags2 & ObjectReversed)
    {
        const int64_t end = o.ple_ReverseOrigin > 0 ? o.ple_ReverseOrigin : reader->LengthFrames();
        const int64_t mirrored = end - (position + frames);
        if (mirrored < 0 || mirrored + frames > end)
        {
            ZeroFrames(buffer, frames, n);
            return 1;
        }
        if (!reader->Read(mirrored, frames, buffer))
            return 0;
        ReverseFrames(buffer, frames, n);
        return 1;
    }
    // The disk cache serves what it holds; the reader reads the rest through the page store.
    if (ReadFromDiskCacheForRender(const_cast<ProjektInfo*>(env.playProject), env.track, const_cast<PlayListEntry*>(&o),
                                position, frames * n, buffer))
        return 1;
    return reader->Read(position, frames, buffer);
}

void RunObjectStages16(const ObjectRenderEnv& env, PlayListEntry& o, int16_t* buffer, int32_t frames, int32_t channels,
                       const uint8_t* order, float* scratch)
{
    if (!buffer || frames < 1 || !order)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const int32_t values = frames * c;
    const bool bypassed = (o.ple_Flags2 & ObjectEffectsBypassed) != 0;
    for (int32_t i = 0; order[i] != 0 && order[i] != kStepEffects; ++i)
    {
        const uint8_t code = order[i];
        switch (code)
        {
        case kStepEq:
            if ((o.ple_Flags2 & ObjectEqOn) && o.ple_EqBlock)
                ProcessEq16(o.ple_EqBlock->eq, buffer, frames, c);
            break;
        case kStepDynamics:
            if (c == 2 && o.ple_DynamicsBlock && !bypassed && (o.ple_DynamicsBlock->dyn.flags & DYN_F_DYN_ON) &&
                DynamicsActive(o.ple_DynamicsBlock->dyn))
                Dynamics16(o.ple_DynamicsBlock->dyn.params, buffer, frames);
            break;
        case kStepDistortion:
            if (o.ple_DynamicsBlock && !bypassed && (o.ple_DynamicsBlock->dyn.flags & DYN_F_DIST_ON) &&
                DistortionActive(o.ple_DynamicsBlock->dyn))
            {
                const DynamicsRecord& d = o.ple_DynamicsBlock->dyn;
                Distortion16(d.distortionTable, d.distortionAmount, buffer, frames, c);
            }
            break;
        case kStepInsertsA:
        case kStepInsertsB:
            if (ChannelInsert* inserts = env.host && !bypassed && scratch ? env.host->InsertsOf(o) : nullptr)
            {
                uint64_t flags = code == kStepInsertsA ? 0x10020ull : 0x20020ull;
                if (c == 1)
                    flags |= 0x1000ull;
                Pcm16ToFloat(scratch, buffer, values);
                if (inserts->Process(scratch, frames, c, flags))
                    for (int32_t v = 0; v < values; ++v)
                        buffer[v] = static_cast<int16_t>(std::lrint(std::clamp(scratch[v] * 32768.0f, -32768.0f, 32767.0f)));
            }
            break;
        case kStepVolumePost:
            if (o.ple_Gain != 0xFFFF)
                ScaleBlock(buffer, 0, values, o.ple_Gain);
            break;
        case kStepPan:
            if (c == 2)
            {
                const uint32_t mode = static_cast<uint32_t>(o.ple_PanMode);
                const float a = o.ple_Pan;  // 2^-15 units
                const float b = o.ple_Pan2; // -1..1
                // 16.16 factors of the side gains.
                auto fixed = [](float gain) { return static_cast<int32_t>(gain * 65536.0f); };
                if ((mode & PanModeMask) == PanModeMask)
                    SwapStereoChannels16(buffer, frames);
                if (mode & PanBalance)
                {
                    ApplyBalance16(buffer, frames, a * (1.0f / 32768.0f));
                    if (b != 0.0f)
                        Crossfeed16(buffer, frames, static_cast<int32_t>(b * -32767.0f), 2);
                }
                else if (mode & PanDual)
                    DualPan16(buffer, frames, a * (1.0f / 32768.0f), b, 0);
                else if (mode & PanTwoGains)
                {
                    if (a != 0.0f)
                        ScaleFixed16(buffer, frames, fixed(a * (1.0f / 32768.0f) + 1.0f), 2);
                    if (b != 0.0f)
                        ScaleFixed16(buffer + 1, frames, fixed(b + 1.0f), 2);
                }
                else
                {
                    if (b != 0.0f)
                        Crossfeed16(buffer, frames, static_cast<int32_t>(b * -32767.0f), 2);
                    if (a > 0.0f)
                        ScaleFixed16(buffer, frames, fixed(1.0f - a * (1.0f / 32768.0f)), 2);
                    else if (a < 0.0f)
                        ScaleFixed16(buffer + 1, frames, fixed(1.0f + a * (1.0f / 32768.0f)), 2);
                }
            }
            break;
        default:
            break;
        }
    }
}

bool IsObjectSilent(const PlayListEntry& o, const ObjectTrackView& track)
{
    const bool bothMuted = (o.ple_Flags & ObjectFlagMuteLeft) && (o.ple_Flags & ObjectFlagMuteRight);
    if (bothMuted && !(track.engineState & TrackEngineNeverSilenced))
        return true;
    return (o.ple_Handles & 0x4100u) != 0;
}

bool ObjectChainIsPlain(const ObjectRenderEnv& env, const PlayListEntry& o)
{
    if (o.ple_Flags & ObjectFlagBypassed)
        return true;
    return !env.host || !env.host->ChainHasEffectsAfterFades(o);
}

void RunObjectStages(const ObjectRenderEnv& env, PlayListEntry& o, float* buffer, int32_t frames,
                     int32_t channels, const uint8_t* order, int64_t position, bool clean)
{
    if (!buffer || frames < 1 || !order)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const int32_t values = frames * c;
    const bool plain = ObjectChainIsPlain(env, o);
    const bool bypassed = (o.ple_Flags2 & ObjectEffectsBypassed) != 0;
    if (clean)
        CleanFloatValues(buffer, values);
    for (int32_t i = 0; order[i] != 0 && order[i] != kStepEffects; ++i)
    {
        switch (order[i])
        {
        case kStepEq:
            if ((o.ple_Flags2 & ObjectEqOn) && o.ple_EqBlock)
                ProcessEqWithCrossfade(env.sampleRate, o.ple_EqBlock->eq, buffer, frames, c,
                                       &o.ple_EqBlock->last, nullptr);
            break;
        case kStepDynamics:
            if (o.ple_DynamicsBlock && !bypassed && (o.ple_DynamicsBlock->dyn.flags & DYN_F_DYN_ON) &&
                DynamicsActive(o.ple_DynamicsBlock->dyn))
            {
                DynamicsFloat(o.ple_DynamicsBlock->dyn.params, buffer, values, c);
                CleanFloatValues(buffer, values);
            }
            break;
        case kStepDistortion:
            if (o.ple_DynamicsBlock && !bypassed && (o.ple_DynamicsBlock->dyn.flags & DYN_F_DIST_ON) &&
                DistortionActive(o.ple_DynamicsBlock->dyn))
            {
                const DynamicsRecord& d = o.ple_DynamicsBlock->dyn;
                DistortionFloat(d.distortionTable, d.distortionAmount, buffer, frames, c);
                CleanFloatValues(buffer, values);
            }
            break;
        case kStepInsertsA:
        case kStepInsertsB:
            if (ChannelInsert* inserts = env.host ? env.host->InsertsOf(o) : nullptr)
            {
                uint64_t flags = c == 1 ? 0x1000ull : 0ull;
                if (bypassed)
                    flags |= 0x200000000ull;
                inserts->Process(buffer, frames, c, flags);
            }
            break;
        case kStepVolume:
            if (!plain && position >= 0)
                ApplyObjectFades(o, buffer, position, frames, c, FadeSegmentAll);
            break;
        case kStepVolumePost:
            if (o.ple_Gain != 0xFFFF)
                ScaleBlockFloat(buffer, values, static_cast<float>(o.ple_Gain) / 65535.0f);
            break;
        case kStepPan:
            if (c == 1)
            {
                if (o.ple_PanMode & PanInvertLeft)
                    ScaleBlockFloat(buffer, values, -1.0f);
            }
            else
            {
                const PanRecord record{static_cast<uint32_t>(o.ple_PanMode) & 0xFF, 0, o.ple_Pan, o.ple_Pan2};
                const int32_t tools = StereoTools(record, buffer, frames, false, false);
                if (!(tools & ToolsPanDone))
                    PanStereo(buffer, 0, buffer, 0, frames, static_cast<int32_t>(o.ple_Pan), 0, 1, 0);
                if (tools & ToolsCallAgainPost)
                    StereoTools(record, buffer, frames, true, false);
            }
            break;
        default:
            break;
        }
    }
}

int32_t RenderObjectSource(const ObjectRenderEnv& env, PlayListEntry& o, const ObjectTrackView& track,
                           float* buffer, int32_t frames, int64_t sourcePosition, bool mainRead)
{
    if (!buffer || frames < 1 || !env.host)
        return 0;
    ObjectSourceReader* reader = env.host->SourceOf(o);
    if (!reader && !NestedSource(o))
        return 0;
    const int32_t c = track.channels == 1 ? 1 : 2;
    const int32_t n = NestedSource(o) ? 2 : (reader->Channels() == 1 ? 1 : 2);
    // A read writes every frame, so only a span without one (an effect tail) is cleared first.
    if (!mainRead)
        ZeroFrames(buffer, frames, 2);
    else if (!ReadObjectSpan(env, o, reader, buffer, frames, sourcePosition, n))
        return 0;
    if (n == 2 && c == 1)
        ExtractStereoChannel(buffer, buffer, frames, StereoToMonoMode(track.userFlags));
    else if (n == 1 && c == 2)
        DuplicateMonoToStereoInPlace(buffer, frames);

    if (o.ple_Handles & ObjectEngineSilent)
    {
        if (!IsBufferSilentEngine(buffer, frames * c, 0))
            o.ple_Handles &= ~ObjectEngineSilent;
        else
            ZeroFrames(buffer, frames, c);
    }
    if ((o.ple_Flags & ObjectFlagBypassed) || (o.ple_Handles & ObjectEngineSilent))
        return 1;

    const bool muteLeft = (o.ple_Flags & ObjectFlagMuteLeft) != 0;
    const bool muteRight = (o.ple_Flags & ObjectFlagMuteRight) != 0;
    const bool silenced = (o.ple_Handles & ObjectEngineOutputSilenced) &&
                          !(track.engineState & TrackEngineNeverSilenced);
    if (silenced || (c == 1 && muteLeft) || (muteLeft && muteRight))
    {
        ZeroFrames(buffer, frames, c);
        return 1;
    }
    if (c == 2 && muteLeft)
        ScaleFloat(buffer, frames, 0.0f, 2);
    if (c == 2 && muteRight)
        ScaleFloat(buffer + 1, frames, 0.0f, 2);
    if (env.headroomSteps > 0)
        ScaleBlockFloat(buffer, frames * c, std::pow(10.0f, -6.0f * env.headroomSteps / 20.0f));
    // Integer samples (and the silence of a tail) scaled by the gains above are clean already:
    // a whole pass over the block saved for most sources.
    const bool clean = mainRead && !(reader && !NestedSource(o) && reader->ReadsIntegerValues());
    RunObjectStages(env, o, buffer, frames, c, kObjectSectionOrder, sourcePosition, clean);
    return 1;
}

int32_t RenderObjectSourceCompensated(const ObjectRenderEnv& env, PlayListEntry& o, const ObjectTrackView& track,
                                      float* buffer, int32_t frames, int64_t sourcePosition, bool mainRead)
{
    ObjectLatencyState* state = env.host ? env.host->LatencyStateOf(o) : nullptr;
    const ChannelInsert* inserts = env.host ? env.host->InsertsOf(o) : nullptr;
    auto latencyNow = [&]() {
        return ObjectChainLatency(env, o) + (state && state->carried > 0 ? state->carried : 0);
    };
    const int32_t c = track.channels == 1 ? 1 : 2;
    int64_t latency = latencyNow();
    int64_t position = sourcePosition;
    float* span = buffer;
    int32_t spanFrames = frames;
    // Each pass renders the span; a latency change moves what was rendered and renders the gap.
    for (int32_t pass = 0; pass < 64; ++pass)
    {
        const int32_t ok = RenderObjectSource(env, o, track, span, spanFrames, position + latency, mainRead);
        if (!env.latencyCompensation || !state || !ok)
            return ok;
        const int64_t now = latencyNow();
        const int32_t reported = inserts && !(o.ple_Flags & ObjectFlagBypassed) && !(o.ple_Flags2 & ObjectEffectsBypassed)
                                     ? std::max(inserts->TrailingLatency(), 0)
                                     : 0;
        int64_t g = now - latency;
        if (g < frames && state->carried < reported)
        {
            const int64_t add = std::min<int64_t>(reported - state->carried, frames - g);
            state->carried += static_cast<int32_t>(add);
            g += add;
        }
        else if (state->carried > reported)
            state->carried = reported;
        if (g <= 0)
        {
            state->lastCompensated = static_cast<int32_t>(now);
            return 1;
        }
        if (g > frames)
            return 0;
        o.ple_Handles &= ~ObjectEngineSilent;
        const int32_t gap = static_cast<int32_t>(g);
        std::memmove(buffer, buffer + static_cast<int64_t>(gap) * c, sizeof(float) * static_cast<size_t>(frames - gap) * c);
        // The gap is rendered at the latency the chain has now.
        span = buffer + static_cast<int64_t>(frames - gap) * c;
        spanFrames = gap;
        position = sourcePosition + (frames - gap);
        latency = latencyNow();
    }
    return 1;
}

int32_t RenderObjectIntoTrack(const ObjectRenderEnv& env, PlayListEntry& o, const PlayListEntry* next,
                              const ObjectTrackView& track, float* objectBuffer, float* trackBuffer,
                              int32_t blockLength, int32_t trackOffset, int64_t blockStart,
                              int32_t* written)
{
    if (!env.host || !objectBuffer || !trackBuffer)
        return 0;
    if (blockLength < 1 || (!env.host->SourceOf(o) && !NestedSource(o)))
        return 1;
    const int64_t S = blockStart, E = blockStart + blockLength;
    const int64_t start = o.ple_StartZeit, end = o.ple_EndZeit;
    if (env.tailCheck)
    {
        if (env.host->ObjectHasEffectTail(o))
            o.ple_Handles |= ObjectEngineHasTail;
        else
            o.ple_Handles &= ~ObjectEngineHasTail;
    }
    const int64_t T = (o.ple_Handles & ObjectEngineHasTail) && env.forward && env.tailFrames > 0 ? env.tailFrames : 0;
    int64_t effectiveEnd = end;
    if (next && !(next->ple_Flags & ObjectFlagCrossfadeLeft) && next->ple_StartZeit > start)
        effectiveEnd = std::min(end, next->ple_StartZeit);
    if (effectiveEnd + T < S || E < start)
        return 1;

    const int32_t c = track.channels == 1 ? 1 : 2;
    const bool plain = ObjectChainIsPlain(env, o);
    const int64_t fadeIn = std::max<int64_t>(o.ple_FadeInLen, 0);
    const int64_t fadeOut = std::max<int64_t>(o.ple_FadeOutLen, 0);
    const float volume = halmora::model::ObjectVolumeGainF(o);
    const bool shapeFadeOut = fadeOut != 0 && (track.userFlags & TrackUserShapeFadeOut) && plain;

    float* trackBlock = trackBuffer + static_cast<int64_t>(trackOffset) * c;
    const bool mix = !(o.ple_Flags2 & ObjectNotMixed) && track.extraChannels == 0;
    // The first object of a block whose frames nothing has written yet renders straight into
    // the track block when its segments follow each other without overlapping (only a fade-in
    // longer than the object reaches into its effect tail): every frame it writes is then one it
    // replaces, and a copy would only move the same values.
    if (mix && written && *written == 0 && (T == 0 || start + fadeIn <= effectiveEnd))
        objectBuffer = trackBlock;

    // Body: one read per block.
    const int64_t bodyFrom = std::max(S, start), bodyTo = std::min(end, E);
    if (bodyTo > bodyFrom &&
        !RenderObjectSourceCompensated(env, o, track, objectBuffer + (bodyFrom - S) * c,
                                       static_cast<int32_t>(bodyTo - bodyFrom), o.ple_SourceStart + (bodyFrom - start),
                                       true))
        return 0;
    // A fade-in longer than the object reaches behind its end, into its tail, where nothing was
    // read: it shapes silence there, not what the buffer held from an earlier block.
    const int64_t unreadFrom = std::max(bodyTo, S);
    const int64_t fadeInTo = std::min({start + fadeIn, effectiveEnd + T, E});
    if (fadeInTo > unreadFrom)
        ZeroFrames(objectBuffer + (unreadFrom - S) * c, fadeInTo - unreadFrom, c);

    auto segment = [&](int64_t from, int64_t to, auto shape) {
        const int64_t i = std::max(from, S), last = std::min(to, E);
        if (last <= i)
            return;
        const int32_t h = static_cast<int32_t>(last - i);
        float* p = objectBuffer + (i - S) * c;
        shape(p, h, i);
        if (mix)
            MixSegmentIntoTrack(trackBlock, objectBuffer, static_cast<int32_t>(i - S), h, c, written);
    };
    segment(start, std::min(start + fadeIn, effectiveEnd + T), [&](float* p, int32_t h, int64_t i) {
        if (!plain)
            return;
        ApplyObjectVolumeCurve(env, o, p, c, h, i - start);
        ShapeFadeIn(env, o, p, c, h, i - start, fadeIn);
    });
    segment(start + fadeIn, std::min(effectiveEnd - fadeOut, effectiveEnd + T), [&](float* p, int32_t h, int64_t i) {
        if (!plain)
            return;
        ApplyObjectVolumeCurve(env, o, p, c, h, i - start);
        ScaleBlockFloat(p, h * c, volume);
    });
    // An unshaped fade-out keeps the object's volume, as the body before it and the tail after
    // it do: played as read, its last frames would jump to unity.
    segment(std::max(effectiveEnd - fadeOut, start + fadeIn), std::min(effectiveEnd, end + T),
            [&](float* p, int32_t h, int64_t i) {
                if (!plain)
                    return;
                ApplyObjectVolumeCurve(env, o, p, c, h, i - start);
                if (shapeFadeOut)
                    ShapeFadeOut(env, o, p, c, h, i - (effectiveEnd - fadeOut), fadeOut);
                else
                    ScaleBlockFloat(p, h * c, volume);
            });
    bool failed = false;
    if (T > 0)
        segment(effectiveEnd, std::min(end + T, E), [&](float* p, int32_t h, int64_t i) {
            // A shaped fade-out has ended at silence: nothing was read here, and what the
            // buffer holds from an earlier block must not be heard.
            if (plain && shapeFadeOut)
            {
                ZeroFrames(p, h, c);
                return;
            }
            if (!RenderObjectSourceCompensated(env, o, track, p, h, o.ple_SourceStart + (i - start), false))
                failed = true;
            else if (plain)
            {
                ApplyObjectVolumeCurve(env, o, p, c, h, i - start);
                ScaleBlockFloat(p, h * c, volume);
            }
        });
    if (failed)
        return 0;
    if (E >= effectiveEnd + T)
        if (ChannelInsert* inserts = env.host->InsertsOf(o))
            inserts->ObjectEnded();
    return 1;
}
} // namespace halmora
