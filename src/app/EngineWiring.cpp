#include "app/EngineWiring.h"

#include "arranger/ArrangerInstall.h"
#include "projectio/ProjectFileServicesInstall.h"

#include "dsp/DspFFT.h"
#include "dsp/DspHostRoutines.h"
#include "model/waveviews/WaveViewServices.h"
#include "playback/PlayState.h"
#include "playback/SampleConvert.h"
#include "tempo/ResampleConverter.h"
#include "tempo/ResampleProjekt.h"
#include "devices/DeviceInstall.h"
#include "effects/EffectServicesInstall.h"
#include "playback/EffectChains.h"
#include "recording/RecordInputs.h"

#include "model/projects/ProjectLifeServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/ModelNeighbours.h"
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

ProjektInfo* EnginePlayProjekt() { return GetPlayProjekt(0); }

void EngineDitherTo16(int16_t* destination, const float* source, int32_t count, CPOWrDither* left, CPOWrDither* right)
{
    FloatTo16BitDithered(destination, source, count, left, right, nullptr, 0, nullptr);
}

// The signal-processing layer: the FFT plans made once, the playing project for the effect
// host, the rate conversion of wave projects and the bounce converter's dither.
void InstallSignalServices()
{
    DspFFTPool_Init();
    InstallDspHostServices({nullptr, EnginePlayProjekt, nullptr});
    SetBounceDitherConversion(EngineDitherTo16);
    halmora::model::WaveViewServices wave{};
    wave.convertProjektSampleRate = CreateResampledProjektCopy;
    halmora::model::InstallWaveViewServices(wave);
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
    InstallSignalServices();

    // The device layer and the record units join the data model's start-up; the device layer's
    // release of a track's cache goes in before the owners that chain in front of it.
    halmora::InstallDeviceServices();
    halmora::InstallRecordingServices();

    // The arranger's object moves for the tempo code, and its finishing of a loaded project.
    halmora::arranger::InstallArrangerServices();

    // The tracks' mixer channels (made with projects, taken over from loaded project files,
    // released with their tracks); the effect chains of masters, tracks and objects (released
    // and copied with their holders, the project file's effect arrays, what the set-up asks of
    // the engine) go before them. The project file's releases go in front of all: a second
    // start-up installs only those again.
    halmora::routing::InstallRoutingServices();
    halmora::effects::InstallEffectServices();
    halmora::InstallEffectEngineServices();
    InstallProjectFileServices();
}
} // namespace halmora::app
