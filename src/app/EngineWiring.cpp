#include "app/EngineWiring.h"

#include "projectio/ProjectFileServicesInstall.h"

#include "model/ModelNeighbours.h"
#include "model/ProjectLifeServices.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"
#include "playback/ChannelRecords.h"
#include "routing/TrackChannels.h"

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
    // Installed already (the member only the engine sets is ours): a second chain link would
    // make the releases call each other.
    if (halmora::model::LifeServices().freeChannelEngineData == EngineFreeChannelEngineData)
    {
        InstallProjectFileServices();
        return;
    }
    // Start from what is installed, so that the functions other owners put in stay.
    halmora::model::ModelNeighbours neighbours = halmora::model::Neighbours();
    InstallObjectSectionHooks(neighbours);
    halmora::model::InstallNeighbours(neighbours);

    const halmora::model::ProjectLifeServices& current = halmora::model::LifeServices();
    halmora::model::ProjectLifeServices life = current;
    g_engineWiringPreviousParts = current.freeProjectParts;
    life.freeProjectParts = EngineFreeProjectParts;
    life.freeChannelEngineData = EngineFreeChannelEngineData;
    life.makeSeparateMasterChannel = EngineMakeSeparateMasterChannel;
    halmora::model::InstallLifeServices(life);

    // The tracks' mixer channels (made with projects, taken over from loaded project files,
    // released with their tracks), then the project file's releases in front of both.
    halmora::routing::InstallRoutingServices();
    InstallProjectFileServices();
}
} // namespace halmora::app
