// The open-or-import router and the opening of waves and hidden wave-project files.
#include "projectio/ImportRouter.h"

#include "model/base/ChangeChannel.h"
#include "model/projects/ProjektClose.h"
#include "projectio/LoadOptions.h"
#include "projectio/seams/ImportDialogServices.h"
#include "projectio/seams/ImportersServices.h"

#include "formats/Broadcast.h"
#include "formats/MarkerRecords.h"
#include "formats/ReaderDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiServices.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tempo/TempoObjects.h"
#include "model/store/SampleStoreSeams.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleFiles.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/WaveFileLoadSteps.h"
#include "model/projects/WaveProjektCommit.h"
#include "projectio/WaveProjektPlacement.h"
#include "projectio/ZezSourceFiles.h"
#include "arranger/model/Snapping.h"
#include "arranger/model/TrackQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
int64_t g_dropPosition = -1;

bool IrIsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string IrExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot) : std::string();
}

std::string IrWithExtension(const std::string& path, const char* extension)
{
    char out[MAX_PATH];
    std::snprintf(out, sizeof out, "%s", path.c_str());
    SetFileExtension(out, extension, 1);
    return out;
}

void IrReport(int32_t report, UINT id, const char* builtIn)
{
    if (report && !(GetProgramState() & kStateSilent))
        MessageBoxText(GetProgramText(id, builtIn), 0);
}

ProjektInfo* IrNormaliseZez(ProjektInfo* zez)
{
    if (!zez || zez->pi_Kind != PI_KIND_ZEZ || (zez->pi_Flags & PI_F_WAVE_VIEW))
        return nullptr;
    return zez;
}

// "L" → "St" and "Left" → "Stereo" at the end of a title (without extension).
std::string IrStereoTitle(const std::string& pathWithoutExtension)
{
    const size_t slash = pathWithoutExtension.rfind('/');
    const std::string title = pathWithoutExtension.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string folder = pathWithoutExtension.substr(0, pathWithoutExtension.size() - title.size());
    if (title.size() > 4 && strcasecmp(title.c_str() + title.size() - 4, "Left") == 0)
        return folder + title.substr(0, title.size() - 4) + "Stereo";
    if (title.size() > 1 && (title.back() == 'L' || title.back() == 'l'))
        return folder + title.substr(0, title.size() - 1) + "St";
    return pathWithoutExtension;
}

// The hidden wave-project file of an audio file, when one exists: beside it, in its "Graphics"
// sub-folder (setting 251), or in the central hidden-file folder.
std::string IrFindHiddenFile(const std::string& audio, uint64_t loadFlags)
{
    std::string base = audio;
    if (loadFlags & IMPORT_LOAD_LR_STEREO)
    {
        base = IrStereoTitle(audio.substr(0, audio.size() - IrExtension(audio).size()));
        base += IrExtension(audio);
    }
    char hidden[MAX_PATH];
    std::snprintf(hidden, sizeof hidden, "%s", base.c_str());
    SetFileExtensionHxP(hidden, GetFormatFlagsByExtension(audio.c_str()));
    std::vector<std::string> candidates{hidden};
    if (GetFactorSetting(251))
    {
        const size_t slash = candidates[0].rfind('/');
        candidates.push_back(candidates[0].substr(0, slash + 1) + "Graphics/" + candidates[0].substr(slash + 1));
    }
    char central[MAX_PATH];
    std::snprintf(central, sizeof central, "%s", hidden);
    BuildCentralFileName(central);
    if (central[0])
        candidates.emplace_back(central);
    for (const std::string& c : candidates)
    {
        if (!IrIsFile(c))
            continue;
        HMMIO probe = mmioOpenA(const_cast<char*>(c.c_str()), nullptr, MMIO_READ | MMIO_DENYNONE);
        if (!probe)
            continue;
        const int32_t type = CheckFile(probe, c.c_str(), 1, 0, 0);
        if (probe)
            mmioClose(probe, 0);
        if (type == FT_HIDDEN_WAVE_PROJECT)
            return c;
    }
    return std::string();
}

// The broadcast chunks of the first channel and the take range from its time reference.
void IrReadBroadcast(ProjektInfo* projekt, const char* path)
{
    auto* first = projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    if (!first || !path || !halmora::projectio::detail::IsRiffWave(path))
        return;
    if (HMMIO file = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ | MMIO_DENYNONE))
    {
        ReadBroadcastChunks(projekt, first, file);
        mmioClose(file, 0);
    }
    if (first->si_Extension && first->si_Extension->ext_TimeReference > 0 && !GetHead(&projekt->pi_RangeList))
        halmora::formats::AddTimestampRange(projekt, first->si_Extension->ext_TimeReference);
}

// The refusal table: the message of the code, then the importers of multichannel files and media.
ProjektInfo* IrRefuse(int32_t originalCode, int32_t report, ProjektInfo* zez, const char* path, int32_t* insertAsObject)
{
    switch (originalCode)
    {
    case FT_PCM24_STEREO: case FT_PCM24_MONO: case FT_PCM20_STEREO: case FT_PCM20_MONO:
        IrReport(report, 626, "%v can't work directly on 20/24  bit integer files. \nPlease use menu File->Import...  ");
        break;
    case FT_AIFF:
        IrReport(report, 627, "%v can't work directly on AIFF files. \nPlease use menu File->Import...  ");
        break;
    case FT_MXF_MEDIA: case FT_MEDIA_HOOK: break;
    default: IrReport(report, 21270, "Wrong file format!"); break;
    }
    if ((originalCode == FT_MULTICHANNEL_WAVE || originalCode == FT_READER_MULTICHANNEL) && !GetFactorSetting(147))
    {
        *insertAsObject = 0;
        return halmora::projectio::detail::HandOnToImporter(zez, path, FT_MULTICHANNEL_WAVE, 0);
    }
    if (originalCode == FT_MXF_MEDIA)
        return halmora::seams::Importers().importVideoFile(path, zez);
    if (originalCode == FT_MEDIA_HOOK)
        return halmora::seams::Importers().importPicture(path, zez);
    return nullptr;
}

// The user may write the file: tested without touching it.
bool IrWritable(const char* path) { return path && access(path, W_OK) == 0; }

// A legacy file answered "Open": it moves to the name whose last character is "O"; an existing
// file of that name is never replaced without asking.
bool IrRenameLegacy(const char* path)
{
    std::string target = path;
    if (target.empty())
        return false;
    target.back() = 'O';
    if (IrIsFile(target))
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, GetProgramText(607, "The project\n%s\nalready exists!"), target.c_str());
        if (ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                  nullptr)
            != 1)
            return false;
    }
    return std::rename(path, target.c_str()) == 0;
}
// Where an objects file lands: the range start; with snapping at the play position while the
// project plays, else at the drop position, else at the range start unless an object of the
// current track covers the second after it (then at that track's content end, the cursor
// following), snapped; without snapping at the drop position when one is set.
int64_t IrObjectsFilePosition(ProjektInfo* zez, uint32_t insertFlags)
{
    const RangeInfo& range = zez->pi_RangeInfo;
    int64_t position = std::max<int64_t>(0, std::min(range.ri_Left, range.ri_Right));
    const bool atDrop = (insertFlags & IMPORT_INSERT_DROP_POSITION) && g_dropPosition >= 0;
    if (!(insertFlags & IMPORT_INSERT_SNAP))
        return atDrop ? g_dropPosition : position;
    if ((insertFlags & IMPORT_INSERT_PLAY_POSITION) && halmora::seams::Playback().isPlaying() && zez->pi_PlayPosition >= 0)
        position = zez->pi_PlayPosition;
    else if (atDrop)
        position = g_dropPosition;
    else
    {
        ListNode* node = GetHead(&zez->pi_Tracks);
        for (int32_t i = 0; node && i < GetCurrentTrackIndex(zez); ++i)
            node = GetSucc(node);
        auto* track = static_cast<SampleInfo*>(node);
        const int64_t probe = position + zez->pi_SampleRate;
        bool covered = false;
        int64_t contentEnd = 0;
        for (ListNode* n = track ? GetHead(&track->si_Objects) : nullptr; n; n = GetSucc(n))
        {
            const auto* object = static_cast<PlayListEntry*>(n);
            covered = covered || (object->ple_StartZeit <= probe && probe < object->ple_EndZeit);
            contentEnd = std::max(contentEnd, object->ple_EndZeit);
        }
        if (covered)
        {
            halmora::seams::Arranger().setCurrentTrack(zez, track);
            position = contentEnd;
            if (!halmora::seams::Playback().isPlaying())
            {
                zez->pi_Cursor = position;
                NotifyCursorMoved(zez, position, 0);
            }
        }
    }
    return SnapPosition(zez, nullptr, position, 0);
}

// A MIDI file of several imported one after another into one project, each not on a track of
// its own: the range moves past the pending project the importer made, and the running musical
// position past its beats when it follows the tempo.
void IrAdvanceAfterMidiFile(ProjektInfo* zez)
{
    constexpr int32_t kOptionOwnTracks = 0x10; // "Load all the files to different tracks"
    constexpr DWORD kTempoBasedWave = 0x8;
    if (GetMultiFileImportZez() != zez || (halmora::model::Seams().getSetting("Flags5", 0) & kOptionOwnTracks))
        return;
    ProjektInfo* pending = halmora::seams::Midi().pendingImportProject();
    if (!pending)
        return;
    zez->pi_RangeInfo.ri_Left += pending->pi_Length;
    zez->pi_RangeInfo.ri_Right += pending->pi_Length;
    if ((pending->pi_SampleFlags & kTempoBasedWave) && pending->pi_SampleRate > 0 && pending->pi_Tempo > 0.0)
        SetRunningMusicalPosition(GetRunningMusicalPosition()
                                  + static_cast<double>(pending->pi_Length) * pending->pi_Tempo / 60.0
                                        / pending->pi_SampleRate);
}

// The project itself changed (objects file, an importer that filled it): musical positions
// again, tempo-locked objects fitted to the tempo, redraw, one undo step, and after an objects
// file the change notification.
void IrFinishChangedZez(ProjektInfo* zez, bool objectsFile)
{
    constexpr int32_t kUndoLoadFileInZez = 504;
    constexpr NotifyType kNotifyObjectsLoaded = NotifyType::Routing;
    if (GetMultiFileImportZez() == zez)
        return; // several files: the caller finishes once
    UpdateObjectBeatPositions(zez, nullptr, 0, nullptr, nullptr);
    for (ListNode* t = GetHead(&zez->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
            if (IsTempoLockedObject(static_cast<PlayListEntry*>(n)))
                ApplyObjectCurveChange(zez, static_cast<PlayListEntry*>(n), OCC_QUIET);
    halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewArrangement));
    CreateUndoProjekt(zez, kUndoLoadFileInZez, 0, 0, nullptr);
    if (objectsFile)
        NotifyProjectChanged(zez, nullptr, kNotifyObjectsLoaded, 0);
}
} // namespace

std::string FindHiddenWaveProjektFile(const char* audio, uint64_t loadFlags)
{
    return audio ? IrFindHiddenFile(audio, loadFlags) : std::string();
}

int64_t GetDropPosition() { return g_dropPosition; }
void SetDropPosition(int64_t position) { g_dropPosition = position; }

bool ReadHiddenWaveHeader(const BYTE* bytes, size_t size, HiddenWaveHeader* header)
{
    *header = HiddenWaveHeader{};
    if (!bytes || size < 20 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "QOLF", 4) != 0)
        return false;
    // The header chunk is the first chunk of the form.
    if (std::memcmp(bytes + 12, "SHDP", 4) != 0)
        return false;
    const uint32_t chunk = static_cast<uint32_t>(bytes[16] | (bytes[17] << 8) | (bytes[18] << 16)) | (static_cast<uint32_t>(bytes[19]) << 24);
    const size_t have = std::min<size_t>(std::min<size_t>(chunk, 824), size - 20);
    BYTE record[824] = {};
    std::memcpy(record, bytes + 20, have);
    auto le32 = [&](size_t at) { return static_cast<int32_t>(record[at] | (record[at + 1] << 8) | (record[at + 2] << 16) | (static_cast<uint32_t>(record[at + 3]) << 24)); };
    header->hh_Tracks = le32(8);
    header->hh_SampleRate = le32(24);
    header->hh_StorageFlags = static_cast<DWORD>(le32(28));
    header->hh_Bits = le32(32);
    if (chunk == 824 && have == 824)
    {
        std::memcpy(header->hh_SampleFile, record + 40, 260);
        header->hh_SampleFile[260] = 0;
    }
    return true;
}

ProjektInfo* OpenWaveFileAsProjekt(ProjektInfo* zez, HMMIO file, int32_t openWindow, int32_t kind, const char* path,
                                   WaveLoadInfo* loadInfo, uint64_t loadFlags)
{
    if (file)
        mmioClose(file, 0);
    if (!path)
        return nullptr;
    const ImportFileInfo& info = GetImportFileInfo();
    if (loadInfo)
    {
        loadInfo->li_Kind = 1;
        loadInfo->li_Length = info.ifi_BytesPerSample > 0 && info.ifi_Channels > 0
                                  ? info.ifi_Length / (info.ifi_BytesPerSample * info.ifi_Channels)
                                  : info.ifi_Length;
        loadInfo->li_Channels = info.ifi_Channels;
        loadInfo->li_BytesPerSample = info.ifi_BytesPerSample;
        loadInfo->li_Flags = info.ifi_LayoutFlags;
        loadInfo->li_Writable = IrWritable(path);
        return nullptr;
    }
    if (kind == OWF_KIND_RAW)
    {
        // The raw load describes the project from the import information itself.
        return LoadFileAsProjekt(zez, path, 0, 1, static_cast<int32_t>(loadFlags & (LFP_TYPE_CHECK | LFP_ASK_TARGET)) | (openWindow ? LFP_OPEN : 0));
    }
    if (kind == OWF_KIND_IN_PLACE || kind == OWF_KIND_READER || kind == OWF_KIND_RAM)
    {
        WaveFileLayout layout;
        if (!halmora::projectio::detail::IsRiffWave(path) || !ReadWaveFileLayout(path, &layout))
        {
            // Compressed and foreign files (also waves of compressed values) are read through the
            // format readers.
            if (ProjektInfo* decoded = halmora::projectio::detail::HandOnToImporter(zez, path, FT_READER, 0))
                return decoded;
            // A file a reader takes is no wrong format: its decoding said what failed (a folder
            // that cannot be made) or the user cancelled.
            CheckedFileFormat probe{};
            if (!ProbeFileFormatByReader(path, 0, &probe))
                IrReport(1, 21270, "Wrong file format!");
            return nullptr;
        }
        std::string why;
        ProjektInfo* wave = ::OpenWaveFileAsProjekt(path, &why);
        if (!wave)
            IrReport(1, 21270, "Wrong file format!");
        return wave;
    }
    if (kind == OWF_KIND_LEGACY)
    {
        // The wave beside the legacy file becomes the project, with the legacy ranges and markers;
        // then the user chooses how the old file goes on.
        // A project open already over that wave is taken as it stands.
        char wave[MAX_PATH];
        std::snprintf(wave, sizeof wave, "%s", path);
        SetFileExtension(wave, ".wav", 1);
        if (ProjektInfo* open = FindProjektByName(wave))
            return open;
        ProjektInfo* projekt = halmora::projectio::detail::OpenLegacySampleFileAsProjekt(path, 0);
        if (!projekt || (projekt->pi_Flags & PI_F_READ_ONLY))
            return projekt;
        const int32_t answer = ShowTextDialog(
            [&] {
                static char text[MAX_PATH + 256];
                std::snprintf(text, sizeof text,
                              GetProgramText(601, "The file\n%s\n is a older Version! You can open this file in the new "
                                                  "format (the old version will be saved as '.*hdo'), \nopen the file "
                                                  "'read only' or abort the loading. "),
                              path);
                return text;
            }(),
            GetProgramText(602, "Open"), GetProgramText(21368, "&Cancel"), GetProgramText(603, "Open read only"), 0, 0,
            nullptr);
        if (answer == 5)
            projekt->pi_Flags |= PI_F_READ_ONLY | PI_F_READ_ONLY2;
        else if (answer != 1 || !IrRenameLegacy(path))
        {
            // The project was opened over the user's wave: closing it leaves every file.
            CloseProjektAndDeleteTemp(projekt);
            return nullptr;
        }
        return projekt;
    }
    IrReport(1, 21270, "Wrong file format!");
    return nullptr;
}

int32_t RepairChannelWaveHeaders(const char* path, const HiddenWaveHeader& description)
{
    if (!path)
        return 0;
    const int32_t tracks = std::max(1, description.hh_Tracks);
    for (int32_t channel = 0; channel < tracks; ++channel)
    {
        char name[MAX_PATH];
        BuildChannelFileName(path, channel, name, description.hh_StorageFlags, description.hh_Tracks);
        struct stat st;
        if (stat(name, &st) != 0)
            continue;
        // The format comes from the "File Format" dialog, filled with what the project stored.
        WaveFormatValues& values = GetWaveFormatValues();
        if (description.hh_SampleRate >= 101 && description.hh_SampleRate <= 999999)
            values.sampleRate = description.hh_SampleRate;
        if (description.hh_Bits >= 8 && description.hh_Bits <= 32)
            values.bits = description.hh_Bits;
        values.channels = (description.hh_StorageFlags & 0x80) ? 2 : 1;
        values.fileName = name;
        values.rawMode = false;
        if (halmora::seams::ImportDialogs().runWaveFormatDialog(name, 0) == 0)
            return 0;
        const int64_t size = static_cast<int64_t>(st.st_size);
        const uint32_t dataBytes = size > 2147483632 ? 0x7FFF0000u : static_cast<uint32_t>(std::max<int64_t>(0, size - 44));
        const uint16_t channels = static_cast<uint16_t>(values.channels);
        const uint16_t align = static_cast<uint16_t>(channels * ((values.bits + 7) / 8));
        BYTE header[44];
        auto le32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) header[at + i] = static_cast<BYTE>(v >> (8 * i)); };
        auto le16 = [&](int at, uint16_t v) { header[at] = static_cast<BYTE>(v); header[at + 1] = static_cast<BYTE>(v >> 8); };
        std::memcpy(header, "RIFF", 4);
        le32(4, dataBytes + 36);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        le32(16, 16);
        le16(20, 1);
        le16(22, channels);
        le32(24, static_cast<uint32_t>(values.sampleRate));
        le32(28, static_cast<uint32_t>(values.sampleRate) * align);
        le16(32, align);
        le16(34, static_cast<uint16_t>(values.bits));
        std::memcpy(header + 36, "data", 4);
        le32(40, dataBytes);
        std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
        if (!file || !file.write(reinterpret_cast<const char*>(header), sizeof header) || !file.flush())
            return 0;
    }
    return 1;
}

ProjektInfo* OpenHiddenWaveProjekt(ProjektInfo* zez, const char* path, HMMIO file, int32_t openWindow,
                                   const char* sourceName, WaveLoadInfo* loadInfo)
{
    if (file)
        mmioClose(file, 0);
    if (!path)
        return nullptr;
    std::string hidden = path;
    if (!IsHiddenSampleExtension(hidden.c_str()))
        hidden = IrWithExtension(hidden, ".HDP");
    std::vector<BYTE> bytes(20 + 824);
    {
        std::ifstream in(hidden, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    HiddenWaveHeader header;
    if (!ReadHiddenWaveHeader(bytes.data(), bytes.size(), &header))
        return nullptr;
    const bool reader = (header.hh_StorageFlags & 0x20000000) != 0;

    // A hidden file that names a source of another kind is stale: it is rebuilt from the source.
    if (sourceName && *sourceName && header.hh_SampleFile[0]
        && strcasecmp(IrExtension(header.hh_SampleFile).c_str(), IrExtension(sourceName).c_str()) != 0)
    {
        std::remove(IrWithExtension(hidden, ".H0").c_str());
        return OpenWaveFileAsProjekt(zez, nullptr, openWindow, OWF_KIND_READER, sourceName, loadInfo, 0);
    }

    // The channel files named after the project must be waves of the stored rate and bits.
    std::string channelFile;
    bool matches = true;
    bool headerMissing = false;
    if (header.hh_Tracks <= 2 && !reader)
    {
        for (int32_t channel = 0; channel < std::max(1, header.hh_Tracks); ++channel)
        {
            char name[MAX_PATH];
            BuildChannelFileName(hidden.c_str(), channel, name, header.hh_StorageFlags, header.hh_Tracks);
            if (channel == 0)
                channelFile = name;
            if (!IrIsFile(name))
                continue;
            WaveFileLayout layout;
            if (!ReadWaveFileLayout(name, &layout))
            {
                matches = false;
                headerMissing = true;
            }
            else if (layout.wl_SampleRate != header.hh_SampleRate || layout.wl_Bits != header.hh_Bits)
                matches = false;
        }
    }
    else if (!reader)
        matches = false;

    std::string audio = sourceName && *sourceName ? sourceName
                        : header.hh_SampleFile[0] ? std::string(header.hh_SampleFile)
                                                  : IrWithExtension(hidden, ".wav");
    auto openWithReader = [&]() -> ProjektInfo* {
        if (loadInfo)
            return nullptr;
        const std::string& source = reader ? audio : channelFile;
        if (!IrIsFile(source))
            return nullptr;
        std::string why;
        // A project open already is taken as it stands (it may hold changes not saved yet).
        if (ProjektInfo* open = FindProjektByName(source.c_str()))
            return open;
        ProjektInfo* projekt = ::OpenWaveFileAsProjekt(source.c_str(), &why);
        // The markers, ranges and texts the user saved with the project come from its file.
        if (projekt)
            halmora::projectio::detail::ReadHiddenWaveProjectRecords(projekt, hidden.c_str());
        return projekt;
    };
    if (matches)
        return openWithReader();

    char text[3 * MAX_PATH + 256];
    std::snprintf(text, sizeof text,
                  "The project \"%s\" is damaged.\nWould you like to import the audio file \"%s\" and rebuild the "
                  "project files ?\n\nPlease backup this file first !",
                  hidden.c_str(), audio.c_str());
    const int32_t answer = ShowTextDialog(text, GetProgramText(1024, "&Repair"), GetProgramText(21368, "&Cancel"),
                                          GetProgramText(1033, "&Ignore"), 0, 0, nullptr);
    if (answer == 5)
        return openWithReader();
    if (answer != 1)
        return nullptr;
    if (reader)
        return OpenWaveFileAsProjekt(zez, nullptr, openWindow, OWF_KIND_READER, audio.c_str(), loadInfo, 0);
    if (headerMissing && RepairChannelWaveHeaders(hidden.c_str(), header))
        return openWithReader();
    ProjektInfo* rebuilt = LoadFileAsProjekt(zez, IrWithExtension(hidden, ".wav").c_str(), 0, 0, openWindow ? 15 : 14);
    return rebuilt;
}

ProjektInfo* ImportFileIntoZez(const char* path, int32_t openWindow, int32_t mode, int32_t report,
                               WaveLoadInfo* loadInfo, ProjektInfo* zez, const char* name, int32_t insertAsObject,
                               uint32_t insertFlags, uint64_t loadFlags, double tempo)
{
    halmora::projectio::detail::AssertImportThread();
    zez = IrNormaliseZez(zez);
    if (zez)
        openWindow = 0;
    if (!path || !*path)
        return nullptr;
    // The file is only typed here: it is opened for reading, never for writing.
    HMMIO file = MyOpen(path, MMIO_READ, report, 0);
    if (!file)
        return nullptr;
    int32_t code = (loadFlags & IMPORT_LOAD_AS_READER) ? FT_READER : CheckFile(file, path, 1, report, loadFlags);
    const int32_t originalCode = code;
    if (code >= FT_PCM24_STEREO && code <= FT_PCM20_MONO)
        code = FT_READER;
    if (code == FT_MP3_SURROUND && !(loadFlags & IMPORT_LOAD_MP3_SURROUND))
        code = FT_READER;
    else if (code == FT_MP3_SURROUND)
    {
        // "MP3 Stereo" reads the file as plain audio; "MP3 Surround" is no project of this router.
        const int32_t stereo = ShowMessageDialogText(GetProgramText(2444, "Import MP3 Surround ?"), "MP3 Surround",
                                                     "MP3 Stereo", nullptr, 0, nullptr);
        if (stereo != 1)
            code = FT_READER;
    }

    std::string sourceName = name ? name : "";
    std::string openPath = path;
    if (code == FT_WAVE || code == FT_READER)
    {
        const std::string found = IrFindHiddenFile(path, loadFlags);
        if (!found.empty())
        {
            if (file)
                mmioClose(file, 0);
            file = nullptr;
            openPath = found;
            mode = IMPORT_MODE_WAVE;
            code = FT_HIDDEN_WAVE_PROJECT;
            if (loadFlags & IMPORT_LOAD_LR_STEREO || sourceName.empty())
                sourceName = path;
        }
    }

    ProjektInfo* result = nullptr;
    bool routed = true;
    switch (code)
    {
    case FT_HIDDEN_WAVE_PROJECT:
        if (mode != IMPORT_MODE_WAVE) { routed = false; break; }
        result = OpenHiddenWaveProjekt(zez, openPath.c_str(), file, openWindow,
                                       sourceName.empty() ? nullptr : sourceName.c_str(), loadInfo);
        file = nullptr;
        if (result)
            IrReadBroadcast(result, sourceName.empty() ? nullptr : sourceName.c_str());
        break;
    case FT_RAM_WAVE_PROJECT:
        if (mode != IMPORT_MODE_PROJECT_FILE) { routed = false; break; }
        if (file)
            mmioClose(file, 0);
        file = nullptr;
        result = halmora::projectio::detail::ReadRamWaveProjectFile(path);
        break;
    case FT_LEGACY_SAMPLE:
        if (mode != IMPORT_MODE_WAVE) { routed = false; break; }
        result = OpenWaveFileAsProjekt(zez, file, openWindow, OWF_KIND_LEGACY, path, loadInfo, loadFlags);
        file = nullptr;
        break;
    case FT_LEGACY_TAVR:
        if (mode != IMPORT_MODE_PROJECT_FILE) { routed = false; break; }
        result = OpenWaveFileAsProjekt(zez, file, openWindow, OWF_KIND_RAM, path, loadInfo, loadFlags);
        file = nullptr;
        break;
    case FT_WAVE: case FT_READER:
        if (mode != IMPORT_MODE_WAVE && mode != IMPORT_MODE_AUDIO) { routed = false; break; }
        result = OpenWaveFileAsProjekt(zez, file, openWindow, code == FT_READER ? OWF_KIND_READER : OWF_KIND_IN_PLACE,
                                       path, loadInfo, loadFlags);
        file = nullptr;
        if (result)
        {
            IrReadBroadcast(result, path);
            CommitWaveProjektEdit(result);
        }
        break;
    case FT_MIDI:
        if (mode != IMPORT_MODE_MIDI && mode != IMPORT_MODE_AUDIO) { routed = false; break; }
        if (file)
            mmioClose(file, 0);
        file = nullptr;
        result = halmora::projectio::detail::HandOnToImporter(zez, path, FT_MIDI, 0);
        if (!result)
            insertAsObject = 0;
        break;
    case FT_RAW:
    {
        if (mode != IMPORT_MODE_AUDIO) { routed = false; break; }
        ImportFileInfo& info = GetImportFileInfo();
        info.ifi_Channels = 1;
        info.ifi_Type = FT_RAW;
        info.ifi_Bits = 16;
        info.ifi_BytesPerSample = 1;
        info.ifi_SampleRate = 44100;
        result = OpenWaveFileAsProjekt(zez, file, openWindow, OWF_KIND_RAW, path, loadInfo, loadFlags);
        file = nullptr;
        break;
    }
    case FT_OBJECTS:
        if (!zez)
        {
            routed = false;
            break;
        }
        if (file)
            mmioClose(file, 0);
        file = nullptr;
        result = halmora::projectio::detail::LoadObjectsFileIntoZez(zez, path, IrObjectsFilePosition(zez, insertFlags));
        insertAsObject = 0;
        break;
    default: routed = false; break;
    }
    if (file)
        mmioClose(file, 0);
    if (!routed)
        return IrRefuse(originalCode, report, zez, path, &insertAsObject);

    if (result && insertAsObject && zez && result != zez)
    {
        if ((insertFlags & IMPORT_INSERT_TEMPO) && tempo >= 1.0)
            result->pi_Tempo = tempo;
        InsertWaveProjektAsObject(result, zez, openWindow, code, insertFlags);
    }
    else if (code == FT_MIDI && zez && !insertAsObject)
        IrAdvanceAfterMidiFile(zez);
    if (zez && result == zez)
        IrFinishChangedZez(zez, code == FT_OBJECTS);
    return result;
}
