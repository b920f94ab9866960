#include "playback/ChannelSetup.h"

#include "model/records/PlayListEntry.h"
#include "playback/ChannelInsert.h"
#include "playback/MixerChannel.h"
#include "playback/ObjectRender.h"
#include "playback/TrackRender.h"

#include <cstring>

namespace halmora
{
namespace
{
int32_t BytesPerFrame(const FormatEnv& env, bool perChannel)
{
    const bool fl = env.engineFormat == 2;
    if (perChannel)
        return fl ? 4 : 2;
    return fl ? 8 : 4;
}

uint8_t SampleCode(const FormatEnv& env, bool perChannel)
{
    const bool fl = env.engineFormat == 2;
    if (perChannel)
        return fl ? SampleCodeFloatPerChannel : SampleCode16PerChannel;
    return fl ? SampleCodeFloatStereo : SampleCode16Stereo;
}

bool EffectsBeforePan(const MixerChannel* c)
{
    if (!c)
        return false;
    for (int32_t i = 0; i < kOrderLength && c->mc_Order[i] != 0; ++i)
    {
        if (c->mc_Order[i] == kStepEffects)
            return true;
        if (c->mc_Order[i] == kStepPan)
            return false;
    }
    return false;
}

void ResetEqHistories(EqRecord& eq)
{
    for (EqFilterRecord& f : eq.filters)
    {
        std::memset(f.state.h, 0, sizeof f.state.h);
        std::memset(f.state.l, 0, sizeof f.state.l);
        std::memset(f.state.g, 0, sizeof f.state.g);
        std::memset(f.state.m, 0, sizeof f.state.m);
    }
}

void ResetChannelRunState(MixerChannel* c)
{
    if (!c)
        return;
    c->mc_Dyn.params.ResetRunState();
    ResetEqHistories(c->mc_Eq);
    ResetEqHistories(c->mc_Eq2);
    ResetChannelLevels(c);
    if (c->mc_SettingsBlock)
        c->mc_SettingsBlock->lastEq.outputGain = c->mc_SettingsBlock->lastEq2.outputGain = kUnsetValue;
}

void StartChannelProcessors(MixerChannel* c, const ProcessFormat& format)
{
    if (c->mc_Plugins)
        c->mc_Plugins->Start(format);
    for (int32_t i = 0; c->mc_Effects && i < c->mc_EffectCount; ++i)
        if (c->mc_Effects[i])
            c->mc_Effects[i]->Start(format);
}

void StopChannelProcessors(MixerChannel* c)
{
    if (!c)
        return;
    if (c->mc_Plugins)
        c->mc_Plugins->Stop();
    for (int32_t i = 0; c->mc_Effects && i < c->mc_EffectCount; ++i)
        if (c->mc_Effects[i])
            c->mc_Effects[i]->Stop();
}
} // namespace

ProcessFormat MakeTrackProcessFormat(const FormatEnv& env, const MixerChannel* channel, int32_t extraChannels,
                                     bool monoTrack, bool lowLatency)
{
    ProcessFormat f;
    f.mode = 3;
    f.kind = 128 + (extraChannels > 0 ? 2048 : 0);
    const bool perChannel = extraChannels > 0 || (monoTrack && EffectsBeforePan(channel));
    const int32_t frames = lowLatency ? env.asioBufferFrames : env.engineBlockFrames;
    f.blockBytes = frames * BytesPerFrame(env, perChannel);
    f.maxBlockBytes = lowLatency ? f.blockBytes : -1;
    f.sampleRate = env.sampleRate > 0 ? env.sampleRate : 0;
    f.channels = extraChannels > 0 ? extraChannels : 1;
    f.lowLatency = lowLatency ? 1 : 0;
    f.realTime = (!env.renderWorker && env.playing) || lowLatency ? 1 : 0;
    f.sampleCode = SampleCode(env, perChannel);
    f.masterTrack = channel && (channel->mc_Flags & MC_F_MASTER_TRACK) ? 1 : 0;
    return f;
}

ProcessFormat MakeObjectProcessFormat(const FormatEnv& env, const MixerChannel* channel, int32_t extraChannels,
                                      bool monoTrack)
{
    ProcessFormat f = MakeTrackProcessFormat(env, channel, extraChannels, monoTrack, false);
    f.mode = 4;
    f.masterTrack = 0;
    return f;
}

ProcessFormat MakeProcessFormat(const FormatEnv& env, const MixerChannel* channel, const PlayListEntry* object,
                                int32_t extraChannels, bool monoTrack, bool lowLatency)
{
    if (object)
        return MakeObjectDefaultFormat(env);
    if (channel)
        return MakeTrackProcessFormat(env, channel, extraChannels, monoTrack, lowLatency);
    return MakeOutputProcessFormat(env);
}

ProcessFormat MakeObjectDefaultFormat(const FormatEnv& env)
{
    ProcessFormat f;
    f.mode = 4;
    f.kind = 16;
    f.blockBytes = env.engineBlockFrames * BytesPerFrame(env, false);
    f.maxBlockBytes = 0;
    f.sampleRate = env.sampleRate > 0 ? env.sampleRate : 0;
    f.channels = 1;
    f.sampleCode = SampleCode(env, false);
    return f;
}

ProcessFormat MakeOutputProcessFormat(const FormatEnv& env)
{
    ProcessFormat f;
    f.mode = 0;
    f.kind = 16;
    const int32_t bytes = BytesPerFrame(env, false);
    f.blockBytes = env.engineBlockFrames * bytes;
    f.maxBlockBytes = env.engineBlockFrames >= 500 ? 200 * bytes : 0;
    f.sampleRate = env.sampleRate > 0 ? env.sampleRate : 44100;
    f.channels = 1;
    f.realTime = env.playing && !env.renderWorker ? 1 : 0;
    f.sampleCode = SampleCode(env, false);
    return f;
}

void ResetProjectLevelMemory(PlaybackTrack* tracks, int32_t trackCount, ObjectRenderHost* host,
                             int32_t multiCpuExtension)
{
    for (int32_t t = 0; tracks && t < trackCount; ++t)
    {
        PlaybackTrack& track = tracks[t];
        if (track.absorbedLatency <= 0 || !(multiCpuExtension & 0x8))
            for (int32_t i = 0; track.objects && i < track.objectCount; ++i)
            {
                PlayListEntry* o = track.objects[i];
                if (!o)
                    continue;
                if (ChannelInsert* inserts = host ? host->InsertsOf(*o) : nullptr)
                    inserts->Stop();
                if (o->ple_EqBlock)
                    o->ple_EqBlock->last.outputGain = kUnsetValue;
            }
        ResetChannelLevels(track.channel);
    }
}

void PrepareObjectChain(const FormatEnv& env, PlayListEntry& o, ObjectRenderHost* host)
{
    if (o.ple_EqBlock)
    {
        ResetEqHistories(o.ple_EqBlock->eq);
        o.ple_EqBlock->last.outputGain = kUnsetValue;
    }
    if (o.ple_DynamicsBlock)
        o.ple_DynamicsBlock->dyn.params.ResetRunState();
    if (ChannelInsert* inserts = host ? host->InsertsOf(o) : nullptr)
        inserts->Start(MakeObjectDefaultFormat(env));
}

int32_t PreparePlaybackChannels(const FormatEnv& env, PlaybackTrack* tracks, int32_t trackCount,
                                MixerChannel* master, ObjectRenderHost* host)
{
    if (!tracks && trackCount > 0)
        return 0;
    for (int32_t t = 0; t < trackCount; ++t)
        ResetChannelRunState(tracks[t].channel);
    if (master)
    {
        ResetEqHistories(master->mc_Eq);
        ResetChannelLevels(master);
    }
    for (int32_t t = 0; t < trackCount; ++t)
    {
        PlaybackTrack& track = tracks[t];
        if (TrackHasNoOwnAudio(track.silence))
            continue;
        if (track.channel)
            StartChannelProcessors(track.channel,
                                   MakeTrackProcessFormat(env, track.channel, track.objectView.extraChannels,
                                                          track.objectView.channels == 1, false));
        for (int32_t i = 0; i < track.objectCount; ++i)
            if (track.objects[i])
                PrepareObjectChain(env, *track.objects[i], host);
    }
    if (master)
        StartChannelProcessors(master, MakeOutputProcessFormat(env));
    return 1;
}

void StopPlaybackChannels(PlaybackTrack* tracks, int32_t trackCount, MixerChannel* master,
                          ObjectRenderHost* host)
{
    StopChannelProcessors(master);
    for (int32_t t = 0; tracks && t < trackCount; ++t)
    {
        StopChannelProcessors(tracks[t].channel);
        for (int32_t i = 0; i < tracks[t].objectCount; ++i)
            if (PlayListEntry* o = tracks[t].objects[i])
                if (ChannelInsert* inserts = host ? host->InsertsOf(*o) : nullptr)
                    inserts->Stop();
    }
}
} // namespace halmora
