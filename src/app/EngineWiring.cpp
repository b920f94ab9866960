#include "app/EngineWiring.h"

#include "arranger/ArrangerInstall.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileServicesInstall.h"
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
#include "model/projectfiles/ProjectFileServices.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/SiExtension.h"
#include "model/support/SupportServices.h"
#include "platform/profile/PrivateProfile.h"
#include "playback/Dither.h"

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
// The format layer: its functions into the store's seams and the model's tables, the playback
// engine's dither and the model's notifications into its own tables.
void (*g_engineWiringPreviousExtras)(ProjektInfo*, ProjektInfo*, DWORD) = nullptr;

void EngineCopyProjectExtras(ProjektInfo* target, ProjektInfo* source, DWORD what)
{
    if (what & halmora::model::UNDO_EXTRA_BEXT)
        FillBextChunk(source, target);
    if (g_engineWiringPreviousExtras)
        g_engineWiringPreviousExtras(target, source, what);
}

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

void EngineTakeCheckedFormat(const CheckedFileFormat& record)
{
    ImportFileInfo& info = GetImportFileInfo();
    info.ifi_Type = record.fileType;
    info.ifi_Bits = record.bits;
    info.ifi_BytesPerSample = record.bytesPerSample;
    info.ifi_Channels = record.channels;
    info.ifi_SampleRate = record.sampleRate;
    info.ifi_LayoutFlags = record.formatFlags;
    info.ifi_Length = record.length;
}

bool EngineProbeByReader(const char* path, uint64_t flags)
{
    CheckedFileFormat record{};
    if (!ProbeFileFormatByReader(path, flags, &record))
        return false;
    EngineTakeCheckedFormat(record);
    return true;
}

bool EngineProbeAiff(HMMIO file, const char*)
{
    CheckedFileFormat record{};
    if (CheckAiffHeader(file, &record) != 43)
        return false;
    EngineTakeCheckedFormat(record);
    return true;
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
    application.isFeatureEnabled = [](int32_t feature) { return halmora::model::Neighbours().isFeatureEnabled(feature); };
    halmora::formats::InstallAppServices(application);
    halmora::formats::InstallFormatsIntoStore();
    halmora::formats::InstallDitherServices(
        {EnginePrepareDithers, EngineFreeDithers, EngineFloatTo16, EngineFloatTo24, EngineFloatTo32});
    halmora::formats::ProjectEditServices edit{};
    edit.notifyProjectChanged = [](ProjektInfo* projekt, int32_t type) { NotifyProjectEvent(projekt, type); };
    edit.findProjektByPath = FindProjektByName;
    halmora::formats::InstallEditServices(edit);

    halmora::model::ProjectLifeServices life = halmora::model::LifeServices();
    life.readerIsReadOnly = [](AudioReader* reader) { return IsReaderReadOnly(static_cast<AudioReader2*>(reader)); };
    life.buildBextCodingHistory = [](ProjektInfo* projekt) { BuildBextCodingHistory(projekt, nullptr); };
    halmora::model::InstallLifeServices(life);

    halmora::model::SupportServices support = halmora::model::Support();
    support.readerFormatFlags = [](const AudioReader* reader) -> DWORD {
        AudioFormatInfo info{};
        auto* r = const_cast<AudioReader*>(reader);
        return r && r->GetFormat(&info, 0) == S_OK ? info.flags : 0;
    };
    support.sampleBitResolution = [](const SampleInfo* track) {
        return GetSampleBitResolution(const_cast<SampleInfo*>(track), nullptr);
    };
    halmora::model::InstallSupportServices(support);

    halmora::model::WaveViewServices wave{};
    wave.copyProjectMetadata = CopyProjectMetadata;
    wave.writeRiffMetadata = [](ProjektInfo* projekt, SampleInfo* track, HMMIO file) {
        return ExportRiffChunks(projekt, file, track && track->si_Extension ? track->si_Extension->ext_FileName : "", 1);
    };
    halmora::model::InstallWaveViewServices(wave);

    auto& files = halmora::model::FileServices();
    files.closeSampleReader = CloseFormatReader;
    files.reopenSampleReader = [](SampleInfo* track) {
        return track && track->si_Extension
                   ? AttachTrackReader(nullptr, track, track->si_Extension->ext_FileName, nullptr, 0)
                   : 0;
    };
    files.isFirstTrackReaderUncompressed = IsFirstTrackReaderUncompressed;

    // The undo table has no reader: installing the defaults hands back what was there.
    halmora::model::UndoServices undo = halmora::model::InstallUndoServices(halmora::model::DefaultUndoServices());
    if (undo.copyProjectExtras != EngineCopyProjectExtras)
    {
        g_engineWiringPreviousExtras = undo.copyProjectExtras;
        undo.copyProjectExtras = EngineCopyProjectExtras;
    }
    halmora::model::InstallUndoServices(undo);

    ImportProbes probes = InstallImportProbes(ImportProbes{});
    probes.reader = EngineProbeByReader;
    probes.aiff = EngineProbeAiff;
    InstallImportProbes(probes);
    InstallResampleProjectServices({[](const char* path, int32_t bits, int32_t channels, int32_t rate) {
                                        return CreateEmptyWaveFile(path, bits, channels, rate, nullptr) != 0;
                                    },
                                    FillBextChunk});
}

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
    InstallFormatServices();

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
