#include "app/EngineWiring.h"

#include "app/AppServicesInstall.h"
#include "model/program/TempFiles.h"

#include "arranger/ArrangerInstall.h"
#include "edit/EditServicesInstall.h"
#include "edit/WaveRangeEdits.h"
#include "gui/graphics/DibList.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/ZezSourceFiles.h"

#include "formats/Aiff.h"
#include "formats/BitResolution.h"
#include "formats/Broadcast.h"
#include "formats/FormatsInstall.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "formats/WriterDispatch.h"
#include "model/program/ModelProvides.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/SiExtension.h"

#include "devices/DeviceInstall.h"
#include "playback/DeviceClient.h"
#include "dsp/DspFFT.h"
#include "playback/PlayState.h"
#include "playback/PlaybackProvides.h"
#include "recording/DeviceRecordClient.h"
#include "recording/RecordInputs.h"
#include "tempo/ResampleConverter.h"
#include "tempo/ResampleProjekt.h"
#include "effects/EffectServicesInstall.h"

#include "metering/MeteringInstall.h"
#include "mixer/MixerInstall.h"
#include "bounce/BounceInstall.h"
#include "routing/ThreadSafeProgress.h"
#include "routing/TrackChannels.h"
#include "tracks/TracksInstall.h"

namespace halmora::app
{
namespace
{
// The data model's table for the layers below it: the model's notifications and the edit
// library's project length.
void InstallModelServices()
{
    seams::ModelServices services = model::ProvidedModelServices();
    services.setProjectLength = ProvidedEditModelServices().setProjectLength;
    seams::Install(services);
}

// The signal-processing layer: the FFT plans made once.
void InstallSignalServices()
{
    DspFFTPool_Init();
}
} // namespace

void InstallEngineServices()
{
    // Each owner that exists fills its own table; a slot it has no function for keeps its
    // pending stand-in.
    seams::Install(ProvidedPlaybackServices());
    seams::Install(routing::ProvidedServices());
    // Progress of long jobs draws on this thread; other threads post their steps to it.
    routing::SetProgressMainThread();
    seams::Install(ProvidedProjectioServices());
    seams::Install(ProvidedRecordingServices());
    seams::Install(ProvidedTempoServices());
    seams::Install(effects::ProvidedEffectsServices());
    seams::Install(ProvidedEditServices());
    InstallModelServices();

    InstallSignalServices();
    InstallProjectFileServices();
    // Undo files a previous run of this instance's folder left behind; other instances' stay.
    halmora::model::DeleteTempFolderFiles();
    // The application object and its main frame (its window when it exists). Before the format
    // layer's table, the store's seams and the import probe: that install reads the broadcast
    // defaults from the program profile through the application's table.
    InstallAppServices();
    halmora::formats::InstallFormatsIntoStore();

    // The device layer and the record units join the data model's start-up.
    halmora::InstallDeviceServices();
    halmora::RegisterPlaybackWithDevices();
    halmora::RegisterRecordingWithDevices();

    // Loudness measurement for the format layer's broadcast-wave headers; the meter feeds of
    // the units, tracks, record units and ASIO outputs.
    halmora::metering::InstallMeteringServices();
    halmora::bounce::InstallBounceServices();

    // The arranger's moves and its finishing of a loaded project; its settings.
    halmora::arranger::InstallArrangerServices();
    halmora::tracks::InstallTracksServices();

    // The mixer model: the fader law of the volume controls; mute and solo of a VCA master reach
    // its members.
    seams::Install(mixer::ProvidedMixerServices());

    // The effect editors follow the changes of their tracks.
    effects::ConnectEffectSignals();

    // The control library's picture cache (made by its utility object at InitGUILibrary).
    seams::Install(gui::ProvidedGraphicsServices());
}
} // namespace halmora::app
