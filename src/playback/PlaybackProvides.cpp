#include "playback/PlaybackProvides.h"

#include "model/records/SampleInfo.h"
#include "playback/ChannelRecords.h"
#include "playback/EffectChains.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"

namespace halmora
{
namespace
{
void ProvidedFreeChannelEngineData(SampleInfo* track, DWORD flags)
{
    if (track)
        FreeChannelEngineData(track->si_MixerChannel, flags, false);
}

void* ProvidedGetMasterChannel(ProjektInfo* projekt, int32_t bus, bool force)
{
    return GetMasterChannel(projekt, bus, force);
}
} // namespace

seams::PlaybackServices ProvidedPlaybackServices()
{
    seams::PlaybackServices s{};
    s.isPlaying = EngineRuns;
    s.blockFrames = EngineBlockFrames;
    s.waitForEngineIdle = WaitUntilEngineIdle;
    s.playProjekt = GetPlayProjekt;
    s.playPosition = [](const ProjektInfo* projekt) { return GetPlayPosition(projekt, 0); };
    s.togglePlayback = TogglePlayback;
    s.stopOutput = StopOutput;
    s.getMasterChannel = ProvidedGetMasterChannel;
    s.freeChannelEngineData = ProvidedFreeChannelEngineData;
    s.freeProjectChannels = FreeProjectChannels;
    s.freeEqBlock = FreeObjectEq;
    s.releaseDynamics = ReleaseObjectDynamicsBlock;
    s.copyEqBlock = CopyObjectEqBlock;
    s.copyDynamicsBlock = CopyObjectDynamicsBlock;
    return s;
}
} // namespace halmora
