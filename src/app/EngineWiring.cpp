#include "app/EngineWiring.h"

#include "model/ModelNeighbours.h"
#include "model/ProjectLifeServices.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"
#include "playback/ChannelRecords.h"

namespace halmora::app
{
namespace
{
// What another owner installed for the per-project parts before the engine: it runs first,
// the channels go last (the mixer windows and the master chain still read them).
void (*g_engineWiringPreviousParts)(ProjektInfo*) = nullptr;

void EngineFreeProjectParts(ProjektInfo* projekt)
{
    if (g_engineWiringPreviousParts)
        g_engineWiringPreviousParts(projekt);
    FreeProjectChannels(projekt);
}

void EngineFreeChannelEngineData(SampleInfo* track, DWORD flags)
{
    if (track)
        FreeChannelEngineData(track->si_MixerChannel, flags, false);
}

void* EngineMakeSeparateMasterChannel(ProjektInfo* projekt)
{
    return GetMasterChannel(projekt, 0, false);
}
} // namespace

void InstallEngineServices()
{
    halmora::model::ModelNeighbours neighbours{};
    InstallObjectSectionHooks(neighbours);
    halmora::model::InstallNeighbours(neighbours);

    const halmora::model::ProjectLifeServices& current = halmora::model::LifeServices();
    halmora::model::ProjectLifeServices life{};
    // Installed twice, the chain would call itself.
    if (current.freeProjectParts != EngineFreeProjectParts)
    {
        g_engineWiringPreviousParts = current.freeProjectParts;
        life.freeProjectParts = EngineFreeProjectParts;
    }
    life.freeChannelEngineData = EngineFreeChannelEngineData;
    life.makeSeparateMasterChannel = EngineMakeSeparateMasterChannel;
    halmora::model::InstallLifeServices(life);
}
} // namespace halmora::app
