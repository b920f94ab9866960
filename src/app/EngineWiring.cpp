#include "app/EngineWiring.h"

#include "arranger/ArrangerInstall.h"
#include "projectio/ProjectFileServicesInstall.h"

#include "devices/DeviceInstall.h"
#include "dsp/DspFFT.h"
#include "playback/PlayState.h"
#include "playback/PlaybackProvides.h"
#include "playback/SampleConvert.h"
#include "recording/RecordInputs.h"
#include "tempo/ResampleConverter.h"
#include "tempo/ResampleProjekt.h"

#include "routing/TrackChannels.h"

namespace halmora::app
{
namespace
{
void EngineDitherTo16(int16_t* destination, const float* source, int32_t count, CPOWrDither* left, CPOWrDither* right)
{
    FloatTo16BitDithered(destination, source, count, left, right, nullptr, 0, nullptr);
}

// The signal-processing layer: the FFT plans made once and the bounce converter's dither.
void InstallSignalServices()
{
    DspFFTPool_Init();
    SetBounceDitherConversion(EngineDitherTo16);
}
} // namespace

void InstallEngineServices()
{
    // Each owner that exists fills its own table; a slot it has no function for keeps its
    // pending stand-in.
    seams::Install(ProvidedPlaybackServices());
    seams::Install(routing::ProvidedServices());
    seams::Install(ProvidedProjectioServices());
    seams::Install(ProvidedRecordingServices());
    seams::Install(ProvidedTempoServices());

    InstallSignalServices();
    InstallProjectFileServices();

    // The device layer and the record units join the data model's start-up.
    halmora::InstallDeviceServices();
    halmora::InstallRecordingServices();

    // The arranger's moves and its finishing of a loaded project; its settings.
    halmora::arranger::InstallArrangerServices();
}
} // namespace halmora::app
