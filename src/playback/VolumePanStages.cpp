#include "playback/VolumePanStages.h"

#include "dsp/EngineFormat.h"

#include "playback/CurveStages.h"
#include "playback/GainKernels.h"
#include "playback/LevelKernels.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
// Fader value (-32768..32767) on the 16384 = unity ramp scale.
int32_t FaderRampValue(float value)
{
    return static_cast<int32_t>((value + 32768.0f) * 16384.0f / 65535.0f);
}

PanRecord ChannelPanRecord(const MixerChannel& c)
{
    return PanRecord{c.mc_PanFlags & 0xFF, c.mc_CenterReduction, c.mc_Pan, c.mc_Pan2};
}

void CopyLeftToRight(float* b, int32_t frames, bool leftToRight)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        if (leftToRight)
            b[2 * i + 1] = b[2 * i];
        else
            b[2 * i] = b[2 * i + 1];
    }
}

void InvertSide(float* b, int32_t frames, int32_t side)
{
    for (int32_t i = 0; i < frames; ++i)
        b[2 * i + side] = -b[2 * i + side];
}
} // namespace

namespace
{
// The fader of one extra channel on its mono buffer, ramped from the value of its last block.
void ExtraChannelVolume(MixerChannel& c, float* buffer, int32_t frames, bool second)
{
    float value = c.mc_Volume;
    if (second)
    {
        if (c.mc_Volume2 == kUnsetValue)
            return;
        value = c.mc_Volume2;
    }
    float* last = c.mc_SettingsBlock ? (second ? &c.mc_SettingsBlock->lastVolume2 : &c.mc_SettingsBlock->lastFader)
                                     : nullptr;
    int32_t done = 0;
    if (last && *last != kUnsetValue && *last != value)
    {
        done = std::min(frames, kClickFreeFrames);
        RampGainFloat(buffer, done, FaderRampValue(*last), FaderRampValue(value), 65535, 1);
    }
    if (done < frames)
        ScaleBlockFloat(buffer + done, frames - done, (value + 32768.0f) / 65535.0f);
    if (last)
        *last = value;
}
} // namespace

int32_t VolumeStage(TrackRenderContext& x, bool second)
{
    if (x.extraChannels > 0 && x.extraChannelRecords && x.channelBuffers)
    {
        for (int32_t i = 0; i < x.extraChannels && i < x.channelBufferCount; ++i)
            if (x.extraChannelRecords[i] && x.channelBuffers[i])
                ExtraChannelVolume(*x.extraChannelRecords[i], x.channelBuffers[i], x.frames, second);
        return 1;
    }
    MixerChannel* own = x.channel;
    if (!own || !x.buffer || x.frames < 1)
        return 0;
    const MixerChannel* ch = x.linkedChannel ? x.linkedChannel : own;
    float value = ch->mc_Volume;
    if (second)
    {
        // Without a second volume the first applies at code 71; applying it here again would
        // count the fader twice.
        if (ch->mc_Volume2 == kUnsetValue)
            return 0;
        value = ch->mc_Volume2;
    }
    const int32_t c = x.channels == 1 ? 1 : 2;
    const int32_t kind = c == 1 ? 1 : 2;
    ChannelStageMemory* memory = own->mc_SettingsBlock;
    // A VCA master's gain multiplies the member's own (the dB sum its fader marker shows).
    const float vca = x.vcaMaster ? (x.vcaMaster->mc_Volume + 32768.0f) / 65535.0f : 1.0f;
    if (!second && x.volumeCurve && x.curveEnv && x.extraChannels == 0)
    {
        float* slot = memory ? (x.linkedChannel ? &memory->lastLinkedFader : &memory->lastFader) : nullptr;
        ApplyVolumeCurve(x.volumeCurve, *x.curveEnv, x.buffer, x.frames, c, x.position - x.volumeCurveLatency,
                         0xFFFF, slot);
        if (vca != 1.0f)
            ScaleBlockFloat(x.buffer, x.frames * c, vca);
        if (memory)
            memory->currentBits |= 0x1;
        return 1;
    }
    if (vca != 1.0f && !second)
        value = (value + 32768.0f) * vca - 32768.0f;
    float* last = nullptr;
    if (memory)
        last = second ? &memory->lastVolume2 : (x.linkedChannel ? &memory->lastLinkedFader : &memory->lastFader);

    int32_t done = 0;
    if (last && *last != kUnsetValue && *last != value)
    {
        done = std::min(x.frames, kClickFreeFrames);
        RampGainFloat(x.buffer, done * c, FaderRampValue(*last), FaderRampValue(value), 65535, kind);
    }
    if (done < x.frames)
        ScaleBlockFloat(x.buffer + static_cast<int64_t>(done) * c, (x.frames - done) * c,
                        (value + 32768.0f) / 65535.0f);
    if (last)
    {
        *last = value;
        memory->currentBits |= second ? 0x2u : 0x1u;
    }
    return 1;
}

bool DualPanCoefficients(float a, float b, int32_t depth, float k[4])
{
    if (a == -1.0f && b == 1.0f)
        return false;
    const float d = depth * (1.0f / 32768.0f), e = 1.0f - d;
    float ll, lr, rl, rr;
    if (a < 0.0f)
    {
        ll = -a * d + e;
        lr = (a + 1.0f) * e;
    }
    else
    {
        lr = a * d + e;
        ll = (1.0f - a) * e;
    }
    if (b < 0.0f)
    {
        rl = -b * d + e;
        rr = (1.0f + b) * e;
    }
    else
    {
        rr = b * d + e;
        rl = (1.0f - b) * e;
    }
    k[0] = ll;
    k[1] = rl;
    k[2] = lr;
    k[3] = rr;
    return true;
}

void DualPanFloat(float* buffer, int32_t frames, float a, float b, int32_t depth)
{
    float k[4];
    if (!buffer || frames < 1 || !DualPanCoefficients(a, b, depth, k))
        return;
    for (int32_t i = 0; i < frames; ++i)
    {
        const float l = buffer[2 * i], r = buffer[2 * i + 1];
        buffer[2 * i] = l * k[0] + r * k[1];
        buffer[2 * i + 1] = l * k[2] + r * k[3];
    }
}

void DualPan16(int16_t* buffer, int32_t frames, float a, float b, int32_t depth)
{
    float k[4];
    if (!buffer || frames < 1 || !DualPanCoefficients(a, b, depth, k))
        return;
    int32_t clipped = 0;
    auto saturate = [&clipped](float v) {
        if (v > 32767.0f || v < -32768.0f)
        {
            ++clipped;
            return static_cast<int16_t>(v > 0.0f ? 32767 : -32768);
        }
        return static_cast<int16_t>(v);
    };
    for (int32_t i = 0; i < frames; ++i)
    {
        const float l = buffer[2 * i], r = buffer[2 * i + 1];
        buffer[2 * i] = saturate(l * k[0] + r * k[1]);
        buffer[2 * i + 1] = saturate(l * k[2] + r * k[3]);
    }
    if (clipped)
        GetClipCounters().gainStage.fetch_add(clipped, std::memory_order_relaxed);
}

int32_t StereoTools(const PanRecord& record, float* buffer, int32_t frames, bool post, bool curve)
{
    if (!buffer || frames < 1)
        return 0;
    const uint32_t f = record.flags;
    const bool crossfeedWanted = std::fabs(record.right) > 1e-4f;
    bool applyMode = false, crossfeed = false, dual = false, twoGains = false;
    uint32_t inverts = f & (PanInvertLeft | PanInvertRight);
    int32_t result = 0;
    if (f & (PanDual | PanTwoGains))
    {
        if (post)
        {
            applyMode = false;
            if (!inverts)
                return 0;
        }
        else
        {
            // The dual-pan feature switch is off: the mode is applied here and the curve pan
            // is not to run.
            (void)curve;
            applyMode = true;
            dual = (f & PanDual) != 0;
            twoGains = !dual;
            result = ToolsPanDone | ToolsNoCurvePan;
        }
    }
    else if (f & PanBalance)
    {
        if (post)
        {
            crossfeed = crossfeedWanted;
            inverts = 0;
            if (!crossfeed)
                return 0;
        }
        else
        {
            applyMode = true;
            result = crossfeedWanted ? ToolsCallAgainPost : 0;
        }
    }
    else
    {
        if (post)
            return 0;
        applyMode = true;
        crossfeed = crossfeedWanted;
    }

    if (applyMode)
    {
        switch (f & PanModeMask)
        {
        case 1: CopyLeftToRight(buffer, frames, true); break;
        case 2: CopyLeftToRight(buffer, frames, false); break;
        case 3: SwapStereoChannels(buffer, frames); break;
        default: break;
        }
    }
    if (crossfeed)
        CrossfeedFloat(buffer, frames, record.right * -100.0f, 2);
    if (dual)
        DualPanFloat(buffer, frames, record.left * (1.0f / 32768.0f), record.right, record.depth);
    if (twoGains)
    {
        if (record.left != 0.0f)
            ScaleFloat(buffer, frames, record.left * (1.0f / 32768.0f) + 1.0f, 2);
        if (record.right != 0.0f)
            ScaleFloat(buffer + 1, frames, record.right + 1.0f, 2);
    }
    if (inverts & PanInvertLeft)
        InvertLeftChannel(buffer, frames);
    if (inverts & PanInvertRight)
        InvertSide(buffer, frames, 1);
    return result;
}

int32_t PanStage(TrackRenderContext& x, bool forced, const float* source)
{
    MixerChannel* ch = x.channel;
    if (!ch || !x.buffer || x.frames < 1 || x.channels != 2)
        return 0;
    if (!forced && (ch->mc_PanFlags & MC_PAN_SKIP_STEREO_PAN))
        return 0;
    if (source && source != x.buffer)
        std::memcpy(x.buffer, source, sizeof(float) * 2 * static_cast<size_t>(x.frames));

    const PanRecord record = ChannelPanRecord(*ch);
    const float pan = ch->mc_Pan;
    const int32_t law = ch->mc_CenterReduction;
    ChannelStageMemory* memory = ch->mc_SettingsBlock;
    float* copy = ch->mc_Scratch.buffer;
    int32_t copyFrames = 0;
    PanRecord oldRecord;
    float oldPan = 0.0f;
    if (memory && copy && !source && !x.panCurve && (memory->currentBits & 0x4) && memory->lastPan != kUnsetValue)
    {
        oldRecord = PanRecord{memory->lastPanFlags, static_cast<int32_t>(memory->lastPanLaw),
                              memory->lastPan, memory->lastPan2};
        oldPan = memory->lastPan;
        if (oldRecord.flags != record.flags || oldRecord.depth != law || std::fabs(oldPan - pan) > 1.0f)
        {
            copyFrames = std::min({x.frames, kClickFreeFrames, ch->mc_Scratch.maxFrames});
            std::memcpy(copy, x.buffer, sizeof(float) * 2 * static_cast<size_t>(copyFrames));
        }
    }

    if (x.panCurve && x.panCurveEnv && !source)
    {
        const int32_t curveTools = StereoTools(record, x.buffer, x.frames, false, true);
        if (!(curveTools & ToolsNoCurvePan))
            ApplyPanCurve(x.panCurve, *x.panCurveEnv, x.buffer, x.frames, x.position - x.panCurveLatency,
                          -32768.0f, 32767.0f, memory ? &memory->lastPan : nullptr);
        if (curveTools & ToolsCallAgainPost)
            StereoTools(record, x.buffer, x.frames, true, true);
        if (memory)
        {
            // The curve's value stands for the pan; a later static pan crossfades from it.
            memory->lastPan = -memory->lastPan;
            memory->lastPanFlags = record.flags;
            memory->lastPanLaw = static_cast<float>(law);
            memory->currentBits |= 0x4;
        }
        return 0;
    }
    const int32_t tools = StereoTools(record, x.buffer, x.frames, false, false);
    if (!(tools & ToolsPanDone) && (std::fabs(pan) >= 1e-6f || law != 0 || copyFrames > 0))
        PanStereo(x.buffer, 0, x.buffer, 0, x.frames, static_cast<int32_t>(pan), 0, 1, law);
    if (copyFrames > 0)
    {
        const int32_t oldTools = StereoTools(oldRecord, copy, copyFrames, false, false);
        if (!(oldTools & ToolsPanDone))
            PanStereo(copy, 0, copy, 0, copyFrames, static_cast<int32_t>(oldPan), 0, 1, oldRecord.depth);
        if (oldTools & ToolsCallAgainPost)
            StereoTools(oldRecord, copy, copyFrames, true, false);
        RampGainFloat(x.buffer, copyFrames * 2, 0, 16384, 65536, 2);
        RampGainFloat(copy, copyFrames * 2, 16384, 0, 65536, 2);
        MixBufferAddScaled(x.buffer, copy, copyFrames * 2, 1.0f);
    }
    if (memory)
    {
        memory->lastPanFlags = record.flags;
        memory->lastPanLaw = static_cast<float>(law);
        memory->lastPan = pan;
        memory->lastPan2 = record.right;
        memory->currentBits |= 0x4;
    }
    if (tools & ToolsCallAgainPost)
        StereoTools(record, x.buffer, x.frames, true, false);
    return 0;
}

void ApplyMuteFade(uint32_t state, float* buffer, int32_t frames, int32_t channels)
{
    if (!buffer || frames < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const int32_t n = std::min(frames, kClickFreeFrames);
    if (state & TrackStateBecameSilent)
    {
        RampGainFloat(buffer, n * c, 16383, 0, 65535, c == 1 ? 1 : 2);
        if (n < frames)
            std::memset(buffer + static_cast<int64_t>(n) * c, 0,
                        sizeof(float) * static_cast<size_t>(frames - n) * c);
    }
    else if (state & TrackStateBecameAudible)
        RampGainFloat(buffer, n * c, 0, 16383, 65535, c == 1 ? 1 : 2);
}
} // namespace halmora
