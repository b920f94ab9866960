#include "app/EngineWiring.h"

#include "app/AppServicesInstall.h"

#include "arranger/ArrangerInstall.h"
#include "edit/EditServicesInstall.h"
#include "edit/WaveRangeEdits.h"
#include "edit/TempFiles.h"
#include "gui/graphics/DibList.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/ZezSourceFiles.h"

#include "formats/Aiff.h"
#include "formats/BitResolution.h"
#include "formats/Broadcast.h"
#include "formats/FormatsInstall.h"
#include "formats/FormatsNeighbours.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "formats/WriterDispatch.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/SiExtension.h"
#include "osal/seams/AppServices.h"
#include "platform/profile/PrivateProfile.h"
#include "playback/Dither.h"

#include "devices/DeviceInstall.h"
#include "dsp/DspFFT.h"
#include "playback/PlayState.h"
#include "playback/PlaybackProvides.h"
#include "playback/SampleConvert.h"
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
// The format layer: its table and the store's seams, the playback engine's dither and the
// model's notifications into its own tables, the import probe.
struct EngineWriterDither
{
    std::unique_ptr<CPOWrDither> left, right;
};

void* EnginePrepareDithers(int32_t bits, int32_t rate, int32_t channels)
{
    auto* state = new EngineWriterDither;
    PrepareDitherPair(bits, rate, &state->left, channels > 1 ? &state->right : nullptr);
    return state;
}

void EngineFreeDithers(void* state)
{
    auto* d = static_cast<EngineWriterDither*>(state);
    if (d)
        FreeDitherPair(&d->left, &d->right);
    delete d;
}

CPOWrDither* EngineLeft(void* state) { return state ? static_cast<EngineWriterDither*>(state)->left.get() : nullptr; }
CPOWrDither* EngineRight(void* state) { return state ? static_cast<EngineWriterDither*>(state)->right.get() : nullptr; }

void EngineFloatTo16(void* state, int16_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo16BitDithered(out, in, count, EngineLeft(state), EngineRight(state), nullptr, 0, nullptr);
}
void EngineFloatTo24(void* state, uint8_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo24BitDithered(out, in, 0, 0, count, EngineLeft(state), EngineRight(state), 0, nullptr);
}
void EngineFloatTo32(void* state, int32_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo32BitDithered(out, in, 0, 0, count, EngineLeft(state), EngineRight(state), 0, nullptr);
}

void InstallFormatServices()
{
    // The format layer's keys ("Export", "Broadcast", "Special") live in the program profile;
    // installed first: the store install reads the broadcast defaults.
    halmora::formats::ApplicationServices application{};
    application.getIniInt = [](const char* section, const char* key, int32_t fallback) {
        return halmora::model::ReadSettingsInt("", section, key, fallback);
    };
    application.setIniInt = [](const char* section, const char* key, int32_t value) {
        halmora::model::WriteSettingsInt("", section, key, value);
    };
    application.getIniString = [](const char* section, const char* key, char* out, int32_t size) {
        if (out && size > 0)
            GetPrivateProfileStringA(section, key, "", out, static_cast<DWORD>(size), halmora::model::SettingsProgramProfile());
    };
    application.setIniString = [](const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, halmora::model::SettingsProgramProfile());
    };
    // One program-feature switch for every layer: the data model's.
    application.isFeatureEnabled = [](int32_t feature) { return halmora::seams::App().isFeatureEnabled(feature); };
    halmora::formats::InstallAppServices(application);
    halmora::formats::InstallFormatsIntoStore();
    halmora::formats::InstallDitherServices(
        {EnginePrepareDithers, EngineFreeDithers, EngineFloatTo16, EngineFloatTo24, EngineFloatTo32});
    halmora::formats::ProjectEditServices edit{};
    edit.notifyProjectChanged = [](ProjektInfo* projekt, int32_t type) { NotifyProjectEvent(projekt, type); };
    edit.findProjektByPath = FindProjektByName;
    halmora::formats::InstallEditServices(edit);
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

    InstallSignalServices();
    InstallProjectFileServices();
    // Files a format reader opens and the loader has no table for are decoded into a new wave.
    InstallFormatReaderDecoder();
    // Undo files a previous run of this instance's folder left behind; other instances' stay.
    halmora::edit::DeleteTempFolderFiles();
    InstallFormatServices();

    // The device layer and the record units join the data model's start-up.
    halmora::InstallDeviceServices();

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

    // The application object and its main frame (its window when it exists).
    InstallAppServices();
}
} // namespace halmora::app
