#include "playback/ChannelSteps.h"

#include "model/effectchains/IAudioEffect.h"

#include "dsp/EngineFormat.h"
#include "playback/GainKernels.h"
#include "playback/KernelUtil.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/SampleConvert.h"
#include "playback/TrackRenderContext.h"
#include "playback/VolumePanStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kEqCrossfadeFrames = 1000;

// Installed once at program start, before any render thread runs; read-only afterwards.
EqFilterSetFloat g_channelEqFilters;
EqCoefficientDesignFn g_channelEqDesign = nullptr;
EqFilterSet16 g_channelEqFilters16;

bool EqCoefficientsDiffer(const EqRecord& a, const EqRecord& b)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        const EqFilterState& x = a.filters[i].state;
        const EqFilterState& y = b.filters[i].state;
        if (x.r != y.r || x.t != y.t || x.u != y.u || x.o != y.o || x.v != y.v)
            return true;
    }
    return EqRecordsDiffer(&a, &b) != 0;
}

void CopyEqSettings(EqRecord& to, const EqRecord& from)
{
    std::memcpy(to.bands, from.bands, sizeof to.bands);
    std::memcpy(to.filters, from.filters, sizeof to.filters);
    to.outputGain = from.outputGain;
}

void CleanContextBlock(TrackRenderContext& x)
{
    CleanFloatValues(x.buffer, x.frames * x.channels);
}

void SetFlagIf(int32_t& flags, int32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
void SetFlagIf(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// Mono block in the first frames values of the buffer becomes stereo in place.
void DuplicateMonoInPlace(float* b, int32_t frames)
{
    for (int32_t i = frames - 1; i >= 0; --i)
        b[2 * i] = b[2 * i + 1] = b[i];
}

int32_t RunInsertStep(TrackRenderContext& x, int32_t a, int32_t e, uint64_t stage)
{
    MixerChannel& ch = *x.channel;
    // DirectX graphs (index 1 for code 38, 0 for 70) are not hosted on this platform; the
    // plug-in array runs whatever A says, but only the group of this code: the default order
    // holds both codes, and the whole array at each would run every plug-in twice a block.
    if (ch.mc_Plugins)
    {
        uint64_t flags = stage;
        if (a != 0)
            flags |= InsertFlagGrouped;
        if (e != 0)
            flags |= InsertFlagGroupValue;
        if (x.channels == 1)
            flags |= InsertFlagMono;
        ch.mc_Plugins->Process(x.buffer, x.frames, x.channels, flags);
    }
    return x.channels;
}
// Runs a float processor on a 16-bit block through the channel's scratch space.
void ProcessAsFloat16(ChannelInsert& insert, MixerChannel& ch, int16_t* block, int32_t frames, int32_t c,
                      uint64_t flags)
{
    float* tmp = ch.mc_Scratch.buffer;
    if (!tmp || frames > ch.mc_Scratch.maxFrames)
        return;
    const int32_t values = frames * c;
    Pcm16ToFloat(tmp, block, values);
    if (insert.Process(tmp, frames, c, flags))
        for (int32_t i = 0; i < values; ++i)
            block[i] = kernel::Saturate16(static_cast<int64_t>(
                std::lrint(kernel::ClampForInt(tmp[i] * 32768.0f, -32768.0f, 32767.0f))));
}

void MonoMean16(int16_t* b, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int16_t m = static_cast<int16_t>((static_cast<int32_t>(b[2 * i]) + b[2 * i + 1]) / 2);
        b[2 * i] = b[2 * i + 1] = m;
    }
}

// The fader of the 16-bit engine: a change ramps over min(frames, 256) frames.
void VolumeStage16(TrackRenderContext& x, int16_t* block, int32_t c, bool second)
{
    MixerChannel& ch = *x.channel;
    float value = ch.mc_Volume;
    if (second)
    {
        if (ch.mc_Volume2 == kUnsetValue)
            return;
        value = ch.mc_Volume2;
    }
    ChannelStageMemory* memory = ch.mc_SettingsBlock;
    float* last = memory ? (second ? &memory->lastVolume2 : &memory->lastFader) : nullptr;
    int32_t done = 0;
    if (last && *last != kUnsetValue && *last != value)
    {
        done = std::min(x.frames, kClickFreeFrames);
        RampGain(block, 0, done * c, static_cast<int32_t>((*last + 32768.0f) * 16384.0f / 65535.0f),
                 static_cast<int32_t>((value + 32768.0f) * 16384.0f / 65535.0f), 65535, c == 1 ? 1 : 2);
    }
    if (done < x.frames)
        ScaleBlock(block, done * c, (x.frames - done) * c, static_cast<int32_t>(value + 32768.0f));
    if (last)
        *last = value;
}
} // namespace

void SetChannelEqFilters16(const EqFilterSet16& filters) { g_channelEqFilters16 = filters; }

void ProcessEq16(EqRecord& eq, int16_t* block, int32_t frames, int32_t channels)
{
    if (!block || frames < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    EqFilterState states[4];
    for (int32_t b = 0; b < 4; ++b)
        states[b] = eq.filters[b].state;
    EqCascade16(g_channelEqFilters16, states, eq.bands, 4, block, frames, c, eq.outputGain, c);
    for (int32_t b = 0; b < 4; ++b)
        eq.filters[b].state = states[b];
}

namespace
{
// Channel i of a multichannel track with its mono buffer, or false when either is missing.
bool ExtraChannelAt(const TrackRenderContext& x, int32_t i, MixerChannel** channel, float** buffer)
{
    if (!x.extraChannelRecords || !x.channelBuffers || i >= x.channelBufferCount)
        return false;
    *channel = x.extraChannelRecords[i];
    *buffer = x.channelBuffers[i];
    return *channel && *buffer;
}

void RunExtraChannelsEq(TrackRenderContext& x, int32_t e)
{
    for (int32_t i = 0; i < x.extraChannels && e == 0; ++i)
    {
        MixerChannel* c;
        float* b;
        if (ExtraChannelAt(x, i, &c, &b) && !(c->mc_Flags & MC_F_EQ_OFF))
            ProcessEqWithCrossfade(x.sampleRate, c->mc_Eq, b, x.frames, 1,
                                   c->mc_SettingsBlock ? &c->mc_SettingsBlock->lastEq : nullptr, c->mc_Scratch.buffer);
    }
}

// Each extra channel's inserts (the group of this code) see its mono buffer spread to stereo;
// the left side comes back.
void RunExtraChannelsInserts(TrackRenderContext& x, int32_t e, uint64_t stage)
{
    for (int32_t i = 0; i < x.extraChannels && e == 0; ++i)
    {
        MixerChannel* c;
        float* b;
        if (!ExtraChannelAt(x, i, &c, &b) || !(c->mc_Flags & MC_F_INSERTS_ON) || !c->mc_Plugins)
            continue;
        float* tmp = c->mc_Scratch.buffer;
        if (!tmp || x.frames > c->mc_Scratch.maxFrames)
            continue;
        for (int32_t f = 0; f < x.frames; ++f)
            tmp[2 * f] = tmp[2 * f + 1] = b[f];
        if (c->mc_Plugins->Process(tmp, x.frames, 2, stage))
            ExtractStereoChannel(b, tmp, x.frames, 1);
    }
}
} // namespace

void SetChannelEqImplementation(const EqFilterSetFloat& filters, EqCoefficientDesignFn design)
{
    g_channelEqFilters = filters;
    g_channelEqDesign = design;
}

bool DynamicsActive(const DynamicsRecord& r)
{
    return (r.flags & DYN_F_DISPLAY) || r.params.ratio != 1.0f || r.params.gate > -100.0f ||
           std::fabs(r.params.outputGain) > 0.0001f;
}

bool DistortionActive(const DynamicsRecord& r)
{
    return r.distortionAmount != 0 || (r.flags & DYN_F_DIST_DISPLAY);
}

void ProcessEqWithCrossfade(int32_t sampleRate, EqRecord& eq, float* buffer, int32_t frames,
                            int32_t channels, EqRecord* last, float* scratch)
{
    if (!buffer || frames < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const int32_t fadeFrames = std::min(frames, kEqCrossfadeFrames);
    bool changed = false;
    bool copied = false;
    if (last && last->outputGain != kUnsetValue && EqCoefficientsDiffer(eq, *last))
    {
        changed = true;
        if (scratch)
        {
            // The old settings' output of the first frames, to fade out under the new one.
            std::memcpy(scratch, buffer, sizeof(float) * static_cast<size_t>(fadeFrames) * c);
            EqFilterState states[4];
            for (int32_t i = 0; i < 4; ++i)
                states[i] = last->filters[i].state;
            EqCascadeFloat(g_channelEqFilters, states, last->bands, 4, scratch, fadeFrames, c,
                           last->outputGain, c);
            copied = true;
        }
    }
    if ((eq.Flags() & EQ_F_NEW_COEFFICIENTS) || changed)
    {
        if (g_channelEqDesign)
            g_channelEqDesign(sampleRate, eq);
        eq.Flags() &= ~EQ_F_NEW_COEFFICIENTS;
    }
    eq.Flags() &= ~EQ_F_COPY_CURRENT;

    EqFilterState states[4];
    for (int32_t i = 0; i < 4; ++i)
        states[i] = eq.filters[i].state;
    EqCascadeFloat(g_channelEqFilters, states, eq.bands, 4, buffer, frames, c, eq.outputGain, c);
    for (int32_t i = 0; i < 4; ++i)
        eq.filters[i].state = states[i];

    if (copied)
    {
        const int32_t kind = c == 1 ? 1 : 2;
        RampGainFloat(buffer, fadeFrames * c, 0, 16384, 65535, kind);
        RampGainFloat(scratch, fadeFrames * c, 16384, 0, 65535, kind);
        MixBufferAddScaled(buffer, scratch, fadeFrames * c, 1.0f);
    }
    if (last)
    {
        CopyEqSettings(*last, eq);
        last->Flags() &= ~EQ_F_COPY_CURRENT;
    }
    eq.Flags() |= EQ_F_COPY_CURRENT;
}

int32_t ProcessChannelBufferEq(MixerChannel* channel, int32_t sampleRate, int32_t renderSlot, float* destination,
                               int32_t frames, int32_t offset, uint32_t mode, float* temp)
{
    if (!channel || !destination || !temp || frames < 1)
        return 0;
    if (!(mode & kSideChainKeepTemp))
    {
        RenderBuffer& source =
            channel->mc_RenderBuffers[renderSlot == 0 ? kSideChainSlotMain : kSideChainSlotOther];
        if (!source.rb_Data)
            return 0;
        std::memset(temp, 0, sizeof(float) * static_cast<size_t>(frames) * 2);
        RenderBufferRead(&source, temp, frames, MixReplace | MixForceFloat, nullptr, offset);
        EqRecord& eq2 = channel->mc_Eq2;
        if (eq2.Flags() & EQ_F_EQ2_ON)
        {
            EqRecord* last = channel->mc_SettingsBlock ? &channel->mc_SettingsBlock->lastEq2 : nullptr;
            const bool roomy = channel->mc_Scratch.buffer && frames <= channel->mc_Scratch.maxFrames;
            ProcessEqWithCrossfade(sampleRate, eq2, temp, frames, 2, last, roomy ? channel->mc_Scratch.buffer : nullptr);
        }
    }
    ExtractStereoChannel(destination, temp, frames, static_cast<int32_t>(mode & ~kSideChainKeepTemp));
    return 1;
}

void ProcessTrackEq(TrackRenderContext& x, EqRecord& eq, EqRecord* last, float* scratch, const EqAutomation* a)
{
    if (!x.buffer || x.frames < 1)
        return;
    const int32_t c = x.channels == 1 ? 1 : 2;
    const bool grouped = (x.mode & ContextModeGroupedPass) != 0;
    const bool automated = a && a->enabled && a->host && a->curves;
    const int32_t sub = !automated || grouped || a->subBlockFrames <= 0 ? x.frames : a->subBlockFrames;
    const int32_t parameters = automated ? a->host->ParameterCount() : 0;
    for (int32_t start = 0; start < x.frames; start += sub)
    {
        const int32_t n = std::min(sub, x.frames - start);
        bool seen = false;
        for (int32_t i = 0; automated && i < a->curveCount; ++i)
        {
            EqAutomationCurve& curve = a->curves[i];
            if (!curve.active || curve.parameter < 0 || curve.parameter >= parameters)
                continue;
            seen = true;
            float value;
            if (curve.hasCurrentValue)
                value = curve.currentValue;
            else if (x.renderSlot == 0 || x.object || !grouped || (x.mode & ContextModeSecondPass) ||
                     curve.lastApplied == kUnsetValue)
                value = a->host->CurveValueAt(curve.curve, x.position + start + n - a->latency);
            else
                value = curve.lastApplied; // a grouped pass of another slot repeats what slot 0 wrote
            a->host->SetParameter(eq, curve.parameter, value);
            curve.lastApplied = value;
        }
        if (seen)
        {
            eq.Flags() |= EQ_F_AUTOMATED;
            if (!last || last->outputGain == kUnsetValue)
                eq.Flags() |= EQ_F_NEW_COEFFICIENTS;
        }
        else
            eq.Flags() &= ~EQ_F_AUTOMATED;
        ProcessEqWithCrossfade(x.sampleRate, eq, x.buffer + static_cast<int64_t>(start) * c, n, c, last, scratch);
    }
}

void ApplyMasterMono(const TrackRenderContext& x, float* buffer, int32_t frames)
{
    if (x.master && (x.master->mc_Flags & MC_F_MONO) && buffer && frames > 0)
        ExtractStereoChannel(buffer, buffer, frames, 65539);
}

int32_t RunChannelStep(TrackRenderContext& x, uint8_t code)
{
    if (x.frames < 1 || !x.master || !x.channel || !x.buffer)
        return x.channels;
    MixerChannel& ch = *x.channel;
    const bool fromZero = code == 0;
    if (fromZero)
        code = kStepInsertsA;

    // E gates the equaliser and the inserts' group flag, D the dynamics, distortion and effect
    // objects, A the DirectX graphs. (The master's bypass and a grouped first pass also hold back
    // the sends, which the routing runs.)
    int32_t e = x.groupValue, d = x.groupValue, a = 1;
    if (x.master->mc_Flags & MC_F_MASTER_BYPASS)
        d = e = 1;
    else if (ch.mc_Flags & MC_F_INSERTS_ON)
        a = x.groupValue;
    else if (x.extraChannels == 0)
        d = 1;
    ResetClipCountersIfSet();
    if (fromZero)
        CleanContextBlock(x);

    const bool grouped = (x.mode & ContextModeGroupedPass) != 0;
    switch (code)
    {
    case kStepEq:
        if (x.extraChannels > 0)
            RunExtraChannelsEq(x, e);
        else if (!(ch.mc_Flags & MC_F_EQ_OFF) && e == 0)
        {
            SetFlagIf(ch.mc_Eq.Flags(), EQ_F_CONTEXT_MODE, grouped);
            ProcessTrackEq(x, ch.mc_Eq, ch.mc_SettingsBlock ? &ch.mc_SettingsBlock->lastEq : nullptr,
                           ch.mc_Scratch.buffer, x.eqAutomation);
        }
        break;
    case kStepDynamics:
        if (DynamicsActive(ch.mc_Dyn) && (ch.mc_Dyn.flags & DYN_F_DYN_ON) && d == 0 && x.extraChannels == 0)
        {
            SetFlagIf(ch.mc_Dyn.flags, DYN_F_CONTEXT_MODE, grouped);
            DynamicsFloat(ch.mc_Dyn.params, x.buffer, x.frames * x.channels, x.channels);
            CleanContextBlock(x);
        }
        break;
    case kStepDistortion:
        if (DistortionActive(ch.mc_Dyn) && (ch.mc_Dyn.flags & DYN_F_DIST_ON) && d == 0 &&
            x.extraChannels == 0)
        {
            DistortionFloat(ch.mc_Dyn.distortionTable, ch.mc_Dyn.distortionAmount, x.buffer,
                            x.frames, x.channels);
            CleanContextBlock(x);
        }
        break;
    case kStepInsertsA:
    case kStepInsertsB:
        if (x.extraChannels > 0)
            RunExtraChannelsInserts(x, e, InsertStageFlag(code));
        else
            RunInsertStep(x, a, e, InsertStageFlag(code));
        break;
    case kStepStereoExpand:
    case kStepPan:
        if (x.extraChannels != 0)
            break;
        if (x.channels == 1 && (code == kStepStereoExpand || fromZero))
        {
            DuplicateMonoInPlace(x.buffer, x.frames);
            x.channels = 2;
        }
        if (code == kStepPan && x.channels == 2)
            PanStage(x, false, nullptr);
        break;
    case kStepVolume:
    case kStepVolumePost:
        // What a gain left behind is cleaned; a stage that changed nothing (no second volume)
        // leaves nothing to clean.
        if (VolumeStage(x, code == kStepVolumePost))
            CleanContextBlock(x);
        break;
    case kStepEffects:
        if (d == 0)
            for (int32_t i = 0; ch.mc_Effects && i < ch.mc_EffectCount; ++i)
                if (ch.mc_Effects[i])
                    ch.mc_Effects[i]->Process(x.buffer, x.frames, x.channels, 0);
        break;
    case kStepSendMode0:
    case kStepSendMode2:
        // The master's bypass and a grouped first pass (slot 0) hold these sends back.
        if (!(x.master->mc_Flags & MC_F_MASTER_BYPASS) && !(grouped && x.renderSlot == 0))
        {
            x.sendPoints |= code == kStepSendMode0 ? SendPointPost : SendPointPre;
            // Pre-fader sends hear the block as it is here, before volume and pan.
            if (code == kStepSendMode2 && x.preTap && x.buffer && x.extraChannels == 0)
            {
                if (x.channels == 1)
                    for (int32_t i = 0; i < x.frames; ++i)
                        x.preTap[2 * i] = x.preTap[2 * i + 1] = x.buffer[i];
                else
                    std::memcpy(x.preTap, x.buffer, sizeof(float) * 2 * static_cast<size_t>(x.frames));
            }
        }
        break;
    case kStepSend1024:
    case kStepSend512:
        if (!(grouped && x.renderSlot == 0))
            x.sendPoints |= code == kStepSend1024 ? SendPointDirect : SendPointJ;
        break;
    default:
        // 39 changes nothing itself.
        break;
    }

    if (!fromZero && code != kStepStereoExpand)
        return x.channels;
    if (fromZero)
        CleanContextBlock(x);
    if ((ch.mc_Flags & MC_F_MONO) && x.channels == 2)
        ExtractStereoChannel(x.buffer, x.buffer, x.frames, 65539);
    return x.channels;
}

int32_t RunChannelOrder(TrackRenderContext& x)
{
    if (!x.channel)
        return x.channels;
    if (x.channel->mc_Flags & MC_F_MASTER_TRACK)
    {
        if (!x.masterSteps)
            return RunChannelStep(x, kStepEffects);
        // The master chain: its wrappers run the channel's sections, its other members run as
        // inserts, in the chain's order.
        const bool bypassed = (x.master && (x.master->mc_Flags & MC_F_MASTER_BYPASS)) || x.groupValue != 0;
        for (int32_t i = 0; i < x.masterStepCount; ++i)
        {
            const MasterChainStep& step = x.masterSteps[i];
            if (step.insert)
            {
                if (!bypassed)
                    step.insert->Process(x.buffer, x.frames, x.channels, 0);
            }
            else if (step.member && !(step.member->GetMode() & (AE_MODE_BYPASS | AE_MODE_OFF)))
                x.channels = RunChannelStep(x, step.code);
        }
        return x.channels;
    }
    for (int32_t i = 0; i < kOrderLength && x.channel->mc_Order[i] != 0; ++i)
        x.channels = RunChannelStep(x, x.channel->mc_Order[i]);
    return x.channels;
}
} // namespace halmora

namespace halmora
{
void ApplyMasterMono16(const TrackRenderContext& x, int16_t* buffer, int32_t frames)
{
    if (x.master && (x.master->mc_Flags & MC_F_MONO) && buffer && frames > 0)
        MonoMean16(buffer, frames);
}

int32_t RunChannelOrder16(TrackRenderContext& x, int16_t* block)
{
    if (!x.channel || !x.master || !block || x.frames < 1)
        return x.channels;
    MixerChannel& ch = *x.channel;
    const int32_t v = (x.master->mc_Flags & MC_F_MASTER_BYPASS) ? 1 : x.groupValue;
    const bool masterTrack = (ch.mc_Flags & MC_F_MASTER_TRACK) != 0;
    static constexpr uint8_t kEffectsOnly[] = {kStepEffects, 0};
    const uint8_t* order = masterTrack ? kEffectsOnly : ch.mc_Order;
    for (int32_t i = 0; i < kOrderLength && order[i] != 0; ++i)
    {
        const int32_t c = x.channels == 1 ? 1 : 2;
        switch (order[i])
        {
        case kStepEq:
            if (!(ch.mc_Flags & MC_F_EQ_OFF) && v == 0)
                ProcessEq16(ch.mc_Eq, block, x.frames, c);
            break;
        case kStepDynamics:
            if (c == 2 && v == 0 && (ch.mc_Dyn.flags & DYN_F_DYN_ON) && DynamicsActive(ch.mc_Dyn))
                Dynamics16(ch.mc_Dyn.params, block, x.frames);
            break;
        case kStepDistortion:
            if (v == 0 && (ch.mc_Dyn.flags & DYN_F_DIST_ON) && DistortionActive(ch.mc_Dyn))
                Distortion16(ch.mc_Dyn.distortionTable, ch.mc_Dyn.distortionAmount, block, x.frames, c);
            break;
        case kStepInsertsA:
        case kStepInsertsB:
            if (ch.mc_Plugins)
                ProcessAsFloat16(*ch.mc_Plugins, ch, block, x.frames, c,
                                 InsertStageFlag(order[i]) | (c == 1 ? InsertFlagMono : 0));
            break;
        case kStepStereoExpand:
        case kStepPan:
            if (c == 1 && order[i] == kStepStereoExpand)
            {
                for (int32_t f = x.frames - 1; f >= 0; --f)
                    block[2 * f] = block[2 * f + 1] = block[f];
                x.channels = 2;
            }
            if (order[i] == kStepPan && x.channels == 2 && !(ch.mc_PanFlags & MC_PAN_SKIP_STEREO_PAN) &&
                std::fabs(ch.mc_Pan) >= 1e-6f)
                PanStereo(block, 0, block, 0, x.frames, static_cast<int32_t>(ch.mc_Pan), 0, 1, ch.mc_CenterReduction);
            break;
        case kStepVolume:
        case kStepVolumePost:
            VolumeStage16(x, block, c, order[i] == kStepVolumePost);
            break;
        case kStepEffects:
            for (int32_t e = 0; v == 0 && ch.mc_Effects && e < ch.mc_EffectCount; ++e)
                if (ch.mc_Effects[e])
                    ProcessAsFloat16(*ch.mc_Effects[e], ch, block, x.frames, c, 0);
            break;
        default:
            break;
        }
    }
    if ((ch.mc_Flags & MC_F_MONO) && x.channels == 2)
        MonoMean16(block, x.frames);
    return x.channels;
}
} // namespace halmora
