#include "playback/MixerChannel.h"

#include "dsp/EngineFormat.h"

#include <cmath>
#include <cstring>
#include <new>

namespace halmora
{
const uint8_t kDefaultChannelOrder[kOrderLength] = {72, 70, 4, 69, 2, 200, 39, 74, 71, 75, 38, 73};

void InitEqBands(EqBandSettings* bands, int32_t count)
{
    static constexpr float kFrequencies[3] = {100.0f, 1000.0f, 10000.0f};
    for (int32_t i = 0; bands && i < count; ++i)
    {
        bands[i].gain = 0.0f;
        bands[i].width = 1.0f;
        bands[i].frequency = i < 3 ? kFrequencies[i] : 5000.0f;
        bands[i].type = i == 0 ? 1 : (i == 2 ? 2 : 0);
    }
}

bool EqBandsActive(const EqBandSettings* bands, int32_t count)
{
    for (int32_t i = 0; bands && i < count; ++i)
        if (bands[i].gain != 0.0f || bands[i].type == 4 || bands[i].type == 5)
            return true;
    return false;
}

void InitMixerChannel(MixerChannel* channel)
{
    if (!channel)
        return;
    // The record's assignment keeps the render buffers (engine data); clearing the whole record
    // frees them too.
    FreeChannelRenderBuffers(channel);
    *channel = MixerChannel{};
    InitEqBands(channel->mc_Eq.bands, 4);
    InitEqBands(channel->mc_Eq2.bands, 4);
    channel->mc_Flags = MC_F_EQ_OFF;
    channel->mc_Dyn = DynamicsRecord{};
    std::memcpy(channel->mc_Order, kDefaultChannelOrder, kOrderLength);
    channel->mc_Reserved = -1;
    channel->mc_Volume = 32767.0f;
    channel->mc_Volume2 = kUnsetValue;
    channel->mc_AltVolume = 32767.0f;
}

void CopyMixerChannel(MixerChannel* target, const MixerChannel* source)
{
    if (target && source && target != source)
        *target = *source;
}

void DetachMixerChannelCopy(MixerChannel* channel, int32_t sampleRate, bool prepare)
{
    if (!channel)
        return;
    channel->mc_Dyn.distortionTable = nullptr;
    if (prepare)
        channel->mc_Dyn.params.Prepare(sampleRate, 2, GetEngineSampleFormat(), true);
    channel->mc_DxChains[0] = channel->mc_DxChains[1] = nullptr;
    channel->mc_Plugins = nullptr;
    channel->mc_Routes = nullptr;
    channel->mc_Effects = nullptr;
    channel->mc_EffectCount = 0;
    // The engine data belongs to the source record; the copy prepares its own (its render
    // buffers were never copied).
    channel->mc_SettingsBlock = nullptr;
    channel->mc_Scratch = ChannelScratch{};
}

float GetChannelVolumeGain(const MixerChannel* channel, int32_t which)
{
    if (!channel)
        return 0.0f;
    const float first = (channel->mc_Volume + 32768.0f) / 65535.0f;
    const bool hasSecond = channel->mc_Volume2 != kUnsetValue;
    const float second = hasSecond ? (channel->mc_Volume2 + 32768.0f) / 65535.0f : first;
    if (which == 1)
        return second;
    if (which == 256)
        return (first + second) * 0.5f;
    return first;
}

void SetChannelVolumeGain(MixerChannel* channel, float first, float second)
{
    if (!channel)
        return;
    channel->mc_Volume = first * 65535.0f - 32768.0f;
    channel->mc_Volume2 = second < 0.0f ? kUnsetValue : second * 65535.0f - 32768.0f;
}

int32_t DynamicsRecordsDiffer(const DynamicsRecord* a, const DynamicsRecord* b, uint32_t flagMask)
{
    if (!a && !b)
        return 0;
    if (!a || !b)
        return 1;
    // The first 32 bytes of the stored record: attack, release, threshold, ratio, gate,
    // distortion amount and shape, mode.
    const DynamicsParams& p = a->params;
    const DynamicsParams& q = b->params;
    const bool same = p.attack == q.attack && p.release == q.release && p.threshold == q.threshold &&
                      p.ratio == q.ratio && p.gate == q.gate && p.mode == q.mode &&
                      a->distortionAmount == b->distortionAmount &&
                      a->distortionShape == b->distortionShape && p.outputGain == q.outputGain &&
                      (a->flags & flagMask) == (b->flags & flagMask);
    return same ? 0 : 1;
}

int32_t EqRecordsDiffer(const EqRecord* a, const EqRecord* b)
{
    if (!a && !b)
        return 0;
    if (!a || !b)
        return 1;
    for (int32_t i = 0; i < 4; ++i)
    {
        const EqBandSettings& x = a->bands[i];
        const EqBandSettings& y = b->bands[i];
        if (x.gain != y.gain || x.frequency != y.frequency || x.width != y.width || x.type != y.type)
            return 1;
    }
    return std::fabs(a->outputGain - b->outputGain) <= 0.000001f ? 0 : 1;
}

void CopyDynamicsSection(int32_t sampleRate, DynamicsRecord* target, const DynamicsRecord* source,
                         int32_t code)
{
    if (!target || !source)
        return;
    if (code == 4)
    {
        DynamicsParams& t = target->params;
        const DynamicsParams& s = source->params;
        t.attack = s.attack;
        t.release = s.release;
        t.threshold = s.threshold;
        t.ratio = s.ratio;
        t.gate = s.gate;
        t.mode = s.mode;
        target->flags = (target->flags & ~(DYN_F_DYN_EDITOR | DYN_F_DYN_ON)) |
                        (source->flags & (DYN_F_DYN_EDITOR | DYN_F_DYN_ON));
    }
    else if (code == 69)
    {
        target->distortionAmount = source->distortionAmount;
        target->distortionShape = source->distortionShape;
        target->flags = (target->flags & ~(DYN_F_DIST_EDITOR | DYN_F_DIST_ON)) |
                        (source->flags & (DYN_F_DIST_EDITOR | DYN_F_DIST_ON));
    }
    else
        return;
    target->params.Prepare(sampleRate, 2, GetEngineSampleFormat(), false);
}

int32_t CenterReductionFromDb(float db, int32_t current)
{
    if (db == 0.0f)
        return 0;
    if (db < -5.0f)
        return 16384;
    if (db < 0.0f)
        return static_cast<int32_t>((1.0 - std::pow(10.0, db / 20.0)) * 32768.0);
    return current;
}

int32_t PrepareChannelEngine(MixerChannel* channel, int32_t maxFrames)
{
    if (!channel || maxFrames < 1)
        return 0;
    if (!channel->mc_SettingsBlock)
        channel->mc_SettingsBlock = new (std::nothrow) ChannelStageMemory;
    if (channel->mc_SettingsBlock)
        channel->mc_SettingsBlock->lastEq.outputGain = channel->mc_SettingsBlock->lastEq2.outputGain =
            kUnsetValue;
    if (channel->mc_Scratch.maxFrames < maxFrames)
    {
        delete[] channel->mc_Scratch.buffer;
        channel->mc_Scratch.buffer = new (std::nothrow) float[static_cast<size_t>(maxFrames) * 2 + 1024];
        channel->mc_Scratch.maxFrames = channel->mc_Scratch.buffer ? maxFrames : 0;
    }
    return channel->mc_SettingsBlock && channel->mc_Scratch.buffer ? 1 : 0;
}

void FreeChannelEngine(MixerChannel* channel)
{
    if (!channel)
        return;
    delete channel->mc_SettingsBlock;
    channel->mc_SettingsBlock = nullptr;
    delete[] channel->mc_Scratch.buffer;
    channel->mc_Scratch = ChannelScratch{};
}

void FreeChannelRenderBuffers(MixerChannel* channel)
{
    if (!channel)
        return;
    for (RenderBuffer& b : channel->mc_RenderBuffers)
        RenderBufferFree(&b);
}

int32_t PrepareChannelRenderBuffer(MixerChannel* channel, int32_t slot, int32_t frames)
{
    RenderBuffer* b = GetChannelRenderBuffer(channel, slot);
    if (!b || frames < 1)
        return 0;
    RenderBufferReserve(b, frames * 8, false);
    if (!b->rb_Memory && !RenderBufferAlloc(b, b->rb_Capacity))
        return 0;
    b->rb_Data = b->rb_Memory;
    b->rb_ValidFrames = 0;
    b->rb_FrameBytes = 8;
    return 1;
}

RenderBuffer* GetChannelRenderBuffer(MixerChannel* channel, int32_t slot)
{
    if (!channel || slot < 0 || slot >= kChannelRenderBuffers)
        return nullptr;
    return &channel->mc_RenderBuffers[slot];
}

void ResetChannelLevels(MixerChannel* channel)
{
    if (!channel || !channel->mc_SettingsBlock)
        return;
    ChannelStageMemory& m = *channel->mc_SettingsBlock;
    m.currentBits = 0;
    m.lastFader = m.lastRightFader = m.lastVolume2 = m.lastLinkedFader = kUnsetValue;
    m.lastPan = m.lastPan2 = m.lastPanLaw = kUnsetValue;
}
} // namespace halmora
