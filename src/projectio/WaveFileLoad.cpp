// Loading a file as a wave project: the type dispatch, the RAM or hard-disk choice, the target of
// a copy, and the creation of the project.
#include "projectio/WaveFileLoad.h"
#include "model/base/ProgramState.h"

#include "formats/Aiff.h"
#include "formats/Broadcast.h"
#include "formats/ReaderDispatch.h"
#include "formats/MarkerRecords.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/records/NewProjekt.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleFiles.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveFileLoadSteps.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr DWORD kStateLoadBit = 0x4;
constexpr UINT kYesNoBox = 0x4; // the message box with Yes and No

bool WflIsFile(const char* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int64_t WflFileSize(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

const char* WflExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

bool WflExtIs(const char* path, const char* ext) { return strcasecmp(WflExtension(path), ext) == 0; }

// A wave project or a wave view stands for no multitrack project here.
ProjektInfo* WflNormaliseZez(ProjektInfo* zez)
{
    if (!zez || zez->pi_Kind != PI_KIND_ZEZ || (zez->pi_Flags & PI_F_WAVE_VIEW))
        return nullptr;
    return zez;
}

void WflMessage(UINT id, const char* builtIn)
{
    if (!(GetProgramState() & kStateSilent))
        MessageBoxText(GetProgramText(id, builtIn), 0);
}

std::string WflTitle(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string WflFolder(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string();
}

std::string WflImportFolder(ProjektInfo* zez, const char* source)
{
    char folder[MAX_PATH];
    GetProgramPath(19, folder, MAX_PATH, zez);
    std::string f = folder;
    // Without a configured import folder a copy goes beside its source, never into the
    // working folder of the process.
    if (f.empty())
        f = WflFolder(source);
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// The wave-format code of a wave by bits and channels (bytes per sample set on the way); 0 after
// "Bad bit resolution".
int32_t WflWaveCode(ImportFileInfo& info)
{
    const LONG bits = info.ifi_Bits;
    if (bits <= 0 || bits > 32)
    {
        MessageBoxText("Bad bit resolution", 0);
        return 0;
    }
    info.ifi_BytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
    const bool stereo = info.ifi_Channels == 2;
    return bits <= 8 ? (stereo ? SFC_U8_STEREO : SFC_U8_MONO)
                     : bits <= 16 ? (stereo ? SFC_PCM16_STEREO : SFC_PCM16_MONO)
                                  : (stereo ? SFC_FLOAT_STEREO : SFC_FLOAT_MONO);
}

struct WflLoad
{
    ProjektInfo* zez = nullptr;
    std::string path;
    int32_t askMode = 0;
    int32_t loadFlags = 0;
    HMMIO file = nullptr;
    int64_t fileSize = 0;
    int64_t dataOffset = -1; // where the samples begin (-1: where the dispatch left the file)
    int32_t presetRam = -1;  // the raw-format answer's project type (1 RAM, 0 hard disk)
    bool readData = true;
    bool copied = false;
    bool inPlace = false;
    std::string targetFolder;
    std::string targetName;

    ~WflLoad()
    {
        if (file)
            mmioClose(file, 0);
    }
    void Close()
    {
        if (file)
            mmioClose(file, 0);
        file = nullptr;
    }
};

// The raw-format question; false when cancelled or silent.
bool WflAskRaw(WflLoad& load, ImportFileInfo& info)
{
    if (GetProgramState() & kStateSilent)
        return false;
    halmora::seams::RawFormatAnswer answer;
    halmora::seams::ImportDialogs().askRawFormat(load.path.c_str(), &answer);
    if (answer.word < 0)
        return false;
    const int32_t code = SampleFormatCodeOfRawAnswer(answer.word);
    const int32_t frame = FrameBytesOfCode(code);
    // A header that claims more than the file holds is refused before anything is allocated.
    if (!code || frame <= 0 || answer.headerBytes < 0 || answer.headerBytes > load.fileSize)
    {
        WflMessage(21270, "Wrong file format!");
        return false;
    }
    info.ifi_Type = code;
    info.ifi_Channels = IsStereoCode(code) ? 2 : 1;
    info.ifi_Bits = ProjectBitsOfCode(code) == 32 && (code == SFC_PCM24_STEREO || code == SFC_PCM24_MONO
                                                      || code == SFC_PCM24BE_STEREO || code == SFC_PCM24BE_MONO)
                        ? 24
                        : ProjectBitsOfCode(code);
    info.ifi_BytesPerSample = frame / info.ifi_Channels;
    info.ifi_SampleRate = answer.sampleRate > 0 ? answer.sampleRate : 44100;
    info.ifi_Length = (load.fileSize - answer.headerBytes) / frame;
    info.ifi_LayoutFlags = (answer.word & 0x4000) ? 0x41 : 0x42;
    load.presetRam = (answer.word & 0x4000) ? 1 : 0;
    load.dataOffset = answer.headerBytes;
    return true;
}

// The data of a wave: where it begins and how many frames it holds (never more than the file).
bool WflWaveData(WflLoad& load, ImportFileInfo& info, int32_t frameBytes)
{
    if (frameBytes <= 0)
        return false;
    WaveFileLayout layout;
    if (ReadWaveFileLayout(load.path.c_str(), &layout))
    {
        load.dataOffset = layout.wl_DataOffset;
        info.ifi_Length = layout.wl_DataBytes / frameBytes;
        return true;
    }
    // Values the layout reader does not take (20 valid bits): the file check left the file at
    // its "data" chunk; never more than the file holds.
    const LONG at = load.file ? mmioSeek(load.file, 0, SEEK_CUR) : -1;
    if (at <= 0 || at > load.fileSize)
        return false;
    load.dataOffset = at;
    info.ifi_Length = std::min<int64_t>(info.ifi_Length, load.fileSize - at) / frameBytes;
    return true;
}

ProjektInfo* WflConvert(ProjektInfo* zez, const char* path, int32_t loadFlags, int32_t checkedBits,
                        const char* target = nullptr, bool* readerOpened = nullptr);
std::string WflDefaultTarget(ProjektInfo* zez, const char* path);

// The folder a new wave file goes to is made when missing (a new user has none of the
// program's folders yet); when it cannot be, the user is told why. False then.
bool WflMakeTargetFolder(const std::string& folder)
{
    const std::string why = halmora::osal::MakeProgramFolder(folder);
    if (why.empty())
        return true;
    char text[MAX_PATH * 2 + 128];
    std::snprintf(text, sizeof text, "The folder\n%s\ncould not be created:\n%s", folder.c_str(), why.c_str());
    MessageBoxText(text, 0);
    return false;
}

// Step 4: what the type code makes of the load. 1 go on, 0 end with null, 2 handed on (result
// in *handed).
int32_t WflDispatch(WflLoad& load, int32_t code, ProjektInfo** handed)
{
    ImportFileInfo& info = GetImportFileInfo();
    switch (code)
    {
    case FT_NOT_LOADABLE: WflMessage(21270, "Wrong file format!"); return 0;
    case FT_RAW: return WflAskRaw(load, info) ? 1 : 0;
    case SFC_PCM24_STEREO: case SFC_PCM24_MONO: case SFC_PCM20_STEREO: case SFC_PCM20_MONO:
        info.ifi_BytesPerSample = 4;
        info.ifi_Channels = (code == SFC_PCM24_STEREO || code == SFC_PCM20_STEREO) ? 2 : 1;
        info.ifi_Type = code;
        return WflWaveData(load, info, 3 * info.ifi_Channels) ? 1 : 0;
    case SFC_PCM32_STEREO: case SFC_PCM32_MONO:
        if (info.ifi_Channels > 2)
            break;
        info.ifi_Channels = code == SFC_PCM32_STEREO ? 2 : 1;
        info.ifi_BytesPerSample = 4;
        info.ifi_Type = code;
        return WflWaveData(load, info, 4 * info.ifi_Channels) ? 1 : 0;
    case FT_LEGACY_PROJECT: return 0;
    case FT_WAVE:
    {
        if (info.ifi_Channels < 1 || info.ifi_Channels > 2)
            break;
        const int32_t wave = WflWaveCode(info);
        if (!wave)
            return 0;
        info.ifi_Type = wave;
        return WflWaveData(load, info, info.ifi_BytesPerSample * info.ifi_Channels) ? 1 : 0;
    }
    case FT_LEGACY_SAMPLE:
        return 1;
    case FT_READER:
    {
        // A wave of 32-bit integers reaches here through the reader probe; the table reads it
        // exactly as the decoder would, without the decoder.
        WaveFileLayout layout;
        if (halmora::projectio::detail::IsRiffWave(load.path.c_str()) && ReadWaveFileLayout(load.path.c_str(), &layout)
            && layout.wl_FormatTag == 1 && layout.wl_Bits == 32 && layout.wl_Channels >= 1 && layout.wl_Channels <= 2)
        {
            info.ifi_Channels = layout.wl_Channels;
            info.ifi_Bits = 32;
            info.ifi_BytesPerSample = 4;
            info.ifi_SampleRate = layout.wl_SampleRate;
            info.ifi_Type = layout.wl_Channels == 2 ? SFC_PCM32_STEREO : SFC_PCM32_MONO;
            return WflWaveData(load, info, 4 * info.ifi_Channels) ? 1 : 0;
        }
        load.Close();
        for (const char* ext : {".ogg", ".flac", ".mp3", ".mus", ".mpg", ".mp2"})
            if (WflExtIs(load.path.c_str(), ext))
            {
                // A file its reader opened is not of a wrong format: a cancel, a folder that
                // cannot be made or a failed read ends the load as it stands.
                bool opened = false;
                *handed = WflConvert(load.zez, load.path.c_str(), load.loadFlags, info.ifi_Bits, nullptr, &opened);
                if (*handed || opened)
                    return 2;
            }
        *handed = halmora::projectio::detail::HandOnToImporter(load.zez, load.path.c_str(), code, load.loadFlags);
        return 2;
    }
    case FT_AIFF:
        load.Close();
        *handed = WflConvert(load.zez, load.path.c_str(), load.loadFlags, info.ifi_Bits);
        return 2;
    case FT_MIDI: case 49: case 50: case FT_MP3_SURROUND: case FT_DIRECTSHOW:
    case FT_MULTICHANNEL_WAVE: case FT_VIDEO: case FT_SYNTH:
        load.Close();
        *handed = halmora::projectio::detail::HandOnToImporter(load.zez, load.path.c_str(), code, load.loadFlags);
        return 2;
    case FT_OBJECTS: case FT_MIXER_SNAPSHOT: case FT_TRACK_PRESET:
        return 0;
    default:
        if (code >= FT_EDL && code <= FT_MXF_NOT_AUDIO)
            return 0;
        return 1; // the record goes on unchanged; the data import refuses what it cannot read
    }
    WflMessage(21270, "Wrong file format!");
    return 0;
}

// Step 5: hard disk (false) or RAM (true) by the program's state and the project-type question.
bool WflChooseRam(WflLoad& load)
{
    if (halmora::model::ProgramStateFlag(1))
    {
        load.askMode = 0;
        return false;
    }
    if (load.askMode == 1 && halmora::model::Settings().askForRamProject())
    {
        if (load.presetRam >= 0)
            return load.presetRam == 1;
        const int32_t first = ShowMessageDialogText(GetProgramText(10, "Which Project Type?"),
                                                    GetProgramText(11, "Wave Project"),
                                                    GetProgramText(12, "RAM Project"), nullptr, 0, nullptr);
        return first != 1;
    }
    return false;
}

} // namespace

std::string halmora::projectio::detail::DefaultImportTarget(ProjektInfo* zez, const char* path)
{
    return WflDefaultTarget(zez, path);
}

namespace
{
// The file's name made unique with ".wav" in the import folder; "_import" added when that is
// the file itself.
std::string WflDefaultTarget(ProjektInfo* zez, const char* path)
{
    std::string folder = WflImportFolder(zez, path);
    std::string title = WflTitle(path);
    std::string target = folder + title + ".wav";
    for (int32_t n = 1; WflIsFile(target.c_str()) && strcasecmp(target.c_str(), path) != 0; ++n)
        target = folder + title + "_" + std::to_string(n) + ".wav";
    if (strcasecmp(target.c_str(), path) == 0)
        target = folder + title + "_import.wav";
    return target;
}

// Step 8: the target of a copy. False when the user cancelled.
bool WflChooseTarget(WflLoad& load)
{
    std::string target = WflDefaultTarget(load.zez, load.path.c_str());
    bool ask = (load.loadFlags & LFP_ASK_TARGET) != 0;
    for (;;)
    {
        if (ask)
        {
            char dialogFolder[MAX_PATH];
            char dialogName[MAX_PATH];
            std::snprintf(dialogFolder, sizeof dialogFolder, "%s", WflFolder(target.c_str()).c_str());
            std::snprintf(dialogName, sizeof dialogName, "%s", target.c_str() + WflFolder(target.c_str()).size());
            char chosen[MAX_PATH] = {};
            if (!FileRequester(1089, dialogFolder, dialogName,
                               GetProgramText(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"),
                               kFileRequestSave, nullptr, chosen, nullptr, nullptr)
                || !chosen[0])
                return false;
            target = chosen;
            halmora::projectio::detail::RememberImportFolder(WflFolder(target.c_str()).c_str());
        }
        ask = true;
        if (strcasecmp(target.c_str(), load.path.c_str()) == 0)
        {
            MessageBoxText(GetProgramText(1564, "Can't import a wave file as HD-project with the same path and file "
                                                "name!"),
                           0);
            continue;
        }
        char hdp[MAX_PATH];
        std::snprintf(hdp, sizeof hdp, "%s", target.c_str());
        SetFileExtension(hdp, ".HDP", 1);
        if (FindProjektByName(target.c_str()) || FindProjektByName(hdp))
        {
            MessageBoxText(GetProgramText(21235, "A project with this name is already open.\nCan't open HD-project "
                                                 "twice"),
                           0);
            continue;
        }
        if (WflIsFile(target.c_str()))
        {
            char text[MAX_PATH + 64];
            std::snprintf(text, sizeof text, GetProgramText(607, "The project\n%s\nalready exists!"), target.c_str());
            if (ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr,
                                      0, nullptr)
                != 1)
                return false;
        }
        break;
    }
    load.targetFolder = WflFolder(target.c_str());
    load.targetName = target.substr(load.targetFolder.size());
    return true;
}

// Steps 6 to 10 and 11: the description of the project and its creation.
ProjektInfo* WflCreate(WflLoad& load, int32_t code, bool ram)
{
    ImportFileInfo& info = GetImportFileInfo();
    const int64_t frames = info.ifi_Length;
    NewProjekt request{};
    request.np_Length = frames;
    request.np_Bits = code == FT_LEGACY_SAMPLE ? info.ifi_Bits : ProjectBitsOfCode(code);
    request.np_Tracks = 1;
    request.np_Kind = PI_KIND_WAVE;
    request.np_CallerField = (load.loadFlags & LFP_OPEN) ? 1 : 0;
    request.np_SampleRate = info.ifi_SampleRate;
    request.np_Tempo = 120.0;
    request.np_TicksPerBeat = 384;
    request.np_Options = NPO_NEVER_REUSE;
    std::string folder;
    std::string name;
    if (code == FT_LEGACY_SAMPLE)
    {
        request.np_SampleFlags = LFP_FLAGS_LEGACY;
        folder = WflImportFolder(load.zez, load.path.c_str());
        name = WflTitle(load.path.c_str()) + ".wav";
        load.readData = false;
    }
    else if (ram)
    {
        request.np_SampleFlags = LFP_FLAGS_RAM;
        name = WflTitle(load.path.c_str()) + ".rap";
        if (load.askMode)
            folder = halmora::projectio::detail::RamProjectFolder();
        else if (load.loadFlags & LFP_RAM)
            folder = WflFolder(load.path.c_str());
        else
            folder = WflImportFolder(load.zez, load.path.c_str());
    }
    else
    {
        request.np_SampleFlags = LFP_FLAGS_HARD_DISK;
        request.np_ExtraFlags = NS_OPT_NO_CREATE_MESSAGE;
        request.np_Options |= NPO_NO_SPACE_CHECK;
        folder = load.targetFolder;
        name = load.targetName;
        load.copied = true;
    }
    if (folder.empty())
        folder = WflFolder(load.path.c_str());
    if (IsStereoCode(code) || (code == FT_LEGACY_SAMPLE && info.ifi_Channels == 2))
        request.np_SampleFlags |= LFP_FLAGS_STEREO;
    std::vector<char> nameBuffer(name.begin(), name.end());
    nameBuffer.push_back(0);
    std::vector<char> folderBuffer(folder.begin(), folder.end());
    folderBuffer.push_back(0);
    request.np_Name = nameBuffer.data();
    request.np_ProjektDir = folderBuffer.data();
    if (!ram && !WflMakeTargetFolder(folder))
        return nullptr;
    if (load.copied && WflIsFile((folder + name).c_str()))
        DeleteFileChecked((folder + name).c_str(), 0, 0); // the user chose to overwrite it
    return CreateNewProject(&request);
}

// The time reference of a wave's "bext" chunk; 0 without one.
int64_t WflBextTimeReference(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    char head[12];
    if (!in.read(head, 12))
        return 0;
    for (int32_t i = 0; i < 64; ++i)
    {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            return 0;
        const uint32_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
        if (std::memcmp(chunk, "bext", 4) == 0)
        {
            unsigned char body[346];
            if (size < sizeof body || !in.read(reinterpret_cast<char*>(body), sizeof body))
                return 0;
            uint64_t v = 0;
            for (int32_t b = 7; b >= 0; --b)
                v = (v << 8) | body[338 + b];
            return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
        }
        if (!in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur))
            return 0;
    }
    return 0;
}

// Steps 13 and 14: the metadata of the file.
void WflReadMetadata(WflLoad& load, ProjektInfo* projekt, int32_t code)
{
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    if (code != FT_LEGACY_SAMPLE && code != FT_RAW && load.dataOffset >= 0 && halmora::projectio::detail::IsRiffWave(load.path.c_str()))
    {
        HMMIO file = mmioOpenA(const_cast<char*>(load.path.c_str()), nullptr, MMIO_READ | MMIO_DENYNONE);
        if (file)
        {
            ImportRiffChunks(projekt, file, load.path.c_str());
            if (first)
            {
                mmioSeek(file, 0, SEEK_SET);
                ReadBroadcastChunks(projekt, first, file);
            }
            mmioClose(file, 0);
        }
        // A RAM channel keeps no broadcast record: its time reference is read from the file.
        const int64_t reference = first && first->si_Extension ? first->si_Extension->ext_TimeReference
                                                               : WflBextTimeReference(load.path.c_str());
        if (reference > 0 && !halmora::formats::FirstTimestampRange(projekt))
            halmora::formats::AddTimestampRange(projekt, reference);
    }
    if (code == FT_LEGACY_SAMPLE)
        halmora::projectio::detail::ReadLegacySampleChunks(projekt, load.path.c_str(), load.fileSize);
}

// Step 15: panes, views and the change state.
void WflFinishViews(WflLoad& load, ProjektInfo* projekt)
{
    projekt->pi_Displays = 1;
    projekt->pi_ActivePane = 0;
    if (load.copied || load.askMode == 0)
        projekt->pi_Changes = 0;
    else
        projekt->pi_Changes = 1;
}

// The step by which a decoded project grows: never more than this ahead of what was decoded.
constexpr int64_t kWflGrowFrames = int64_t{1} << 20;

// What a decode into a new project needs to know of its source.
struct WflDecodeJob
{
    AudioReader2* reader;
    ProjektInfo* projekt;
    int32_t channels;
    int32_t sourceBytes;
    bool floats;
    bool floatProject;
    int64_t claimed; // the frames the reader announced, at most kMaxProjectFrames
};

// Every channel of the project to `frames` frames (the files and overviews follow).
bool WflResize(ProjektInfo* projekt, int64_t frames)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (!SetSampleSize(track, frames * std::max<int64_t>(track->si_Channels, 1), 0, 0, 0))
            return false;
    }
    projekt->pi_Length = frames;
    return true;
}

void WflWriteFrames(VPointer* vp, const WflDecodeJob& job, const BYTE* in, int32_t frames)
{
    for (int32_t i = 0; i < frames * job.channels; ++i)
    {
        if (job.floats)
        {
            float f;
            std::memcpy(&f, in + 4 * i, 4);
            WriteSampleRaw(vp, job.floatProject ? f : std::nearbyint(f * 32768.0f));
        }
        else
        {
            const float v = job.sourceBytes == 2 ? static_cast<float>(static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8)))
                                                 : (static_cast<float>(in[i]) - 128.0f) * 256.0f;
            WriteSampleRaw(vp, job.floatProject ? v / 32768.0f : v);
        }
    }
}

// Decodes until the reader delivers nothing more or the claim is reached, growing the project
// ahead of the decode in bounded steps, and ends it at the frames decoded. A damaged stream
// delivers short reads where its decoder resynchronises: decoding goes on after them. The frames
// decoded; 0 when none; -1 when cancelled or the project could not grow.
int64_t WflDecodeGrowing(const WflDecodeJob& job)
{
    auto* track = static_cast<SampleInfo*>(GetHead(&job.projekt->pi_Tracks));
    if (!track)
        return -1;
    constexpr int32_t kFrames = 16384;
    const int32_t frameBytes = job.sourceBytes * job.channels;
    std::vector<BYTE> buffer(static_cast<size_t>(kFrames) * static_cast<size_t>(frameBytes));
    int64_t allocated = job.projekt->pi_Length;
    int64_t decoded = 0;
    VPointer* vp = nullptr;
    bool failed = false;
    // Status-bar progress "Importing" and the abort window, whose button clears the go-on flag.
    const auto& app = halmora::seams::App();
    app.beginStatusProgress(0, job.claimed, GetProgramText(21319, "Importing"));
    app.abortWindow(true);
    while (decoded < job.claimed)
    {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(kFrames, job.claimed - decoded));
        const int32_t got = ReadFormatData(job.reader, buffer.data(), decoded, want * frameBytes) / frameBytes;
        if (!SampleContinueFlag())
        {
            failed = true;
            break;
        }
        if (got <= 0)
            break; // the end of what the file holds
        if (decoded + got > allocated)
        {
            // A pointer does not follow its channel's growth: it is made anew behind it.
            if (vp)
                FreeVPointer(vp, __FILE__, __LINE__);
            vp = nullptr;
            allocated = std::min(job.claimed, std::max(decoded + got, allocated + kWflGrowFrames));
            if (!WflResize(job.projekt, allocated))
            {
                failed = true;
                break;
            }
        }
        if (!vp)
            vp = CreateSamplePointer(track, decoded * job.channels, VP_WRITE, __FILE__, __LINE__, 1);
        if (!vp)
        {
            failed = true;
            break;
        }
        WflWriteFrames(vp, job, buffer.data(), got);
        decoded += got;
        app.setStatusProgress(decoded, true);
    }
    app.abortWindow(false);
    app.closeStatusProgress();
    if (vp)
        FreeVPointer(vp, __FILE__, __LINE__);
    if (failed)
        return -1;
    if (decoded > 0 && decoded != allocated && !WflResize(job.projekt, decoded))
        return -1;
    return decoded;
}

// A damaged file gives what its decoder could read; the user is told what is missing.
void WflDamageWarning(const char* path, int64_t decoded, int64_t claimed)
{
    if (GetProgramState() & kStateSilent)
        return;
    char text[MAX_PATH + 160];
    if (decoded < claimed)
        std::snprintf(text, sizeof text,
                      "The file\n%s\nis damaged: %lld of its %lld sample frames could be decoded; the rest is "
                      "missing from the project.",
                      path, static_cast<long long>(decoded), static_cast<long long>(claimed));
    else // the reader left out what it found missing: its length is already what the file holds
        std::snprintf(text, sizeof text,
                      "The file\n%s\nis damaged: frames its header announces are missing. The %lld sample frames "
                      "it holds were decoded.",
                      path, static_cast<long long>(decoded));
    MessageBoxText(text, 0);
}

// Decodes the file through its format reader into a new hard-disk wave project of 16 bits (sources
// of at most 16 bits) or 32-bit floats. Null when no reader opens it or the user cancelled.
ProjektInfo* WflConvert(ProjektInfo* zez, const char* path, int32_t loadFlags, int32_t checkedBits, const char* target,
                        bool* readerOpened)
{
    AudioReader2* reader = nullptr;
    int32_t kind = 0;
    CheckedFileFormat record{};
    if (!OpenAudioReaderForFile(path, &reader, &kind, 0, &record) || !reader)
        return nullptr;
    if (readerOpened)
        *readerOpened = true;
    std::unique_ptr<AudioReader2> owned(reader);
    AudioFormatInfo format{};
    if (owned->GetFormat(&format, 0) != S_OK || format.length <= 0 || format.format.nChannels < 1
        || format.format.nChannels > 2 || format.format.nSamplesPerSec == 0)
    {
        owned->Close();
        return nullptr;
    }
    const int32_t channels = format.format.nChannels;
    const bool floats = format.format.wFormatTag == 3;
    const int32_t sourceBytes = format.format.wBitsPerSample / 8;
    if (sourceBytes < 1 || (floats && sourceBytes != 4) || (!floats && sourceBytes > 2))
    {
        owned->Close();
        return nullptr;
    }
    WflLoad load;
    load.zez = WflNormaliseZez(zez);
    load.path = path;
    load.loadFlags = loadFlags;
    if (target && *target)
    {
        // The caller chose the file: it is written there, never over the source.
        load.targetFolder = WflFolder(target);
        load.targetName = target + load.targetFolder.size();
        char hdp[MAX_PATH];
        std::snprintf(hdp, sizeof hdp, "%s", target);
        SetFileExtension(hdp, ".HDP", 1);
        bool refused = load.targetName.empty() || strcasecmp(target, path) == 0 || FindProjektByName(target)
                       || FindProjektByName(hdp);
        if (!refused && WflIsFile(target))
        {
            // An existing file is replaced only when the user says so.
            char text[MAX_PATH + 64];
            std::snprintf(text, sizeof text, GetProgramText(607, "The project\n%s\nalready exists!"), target);
            refused = ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"),
                                            nullptr, 0, nullptr)
                      != 1;
        }
        if (refused)
        {
            owned->Close();
            return nullptr;
        }
    }
    else if (!WflChooseTarget(load))
    {
        owned->Close();
        return nullptr;
    }
    // A length the header claims is only a promise: the project starts small and grows with
    // what the decoder delivers, so a file that claims hours but holds seconds costs seconds.
    const int64_t claimed = std::min(format.length, kMaxProjectFrames);
    NewProjekt request{};
    request.np_Length = std::min(claimed, kWflGrowFrames);
    // Sources of at most 16 bits stay 16-bit, whatever the reader delivers.
    // A reader tells only what it delivers; an AIFF header says what the source holds.
    int32_t sourceBits = checkedBits > 0 && checkedBits <= 32 ? checkedBits : format.format.wBitsPerSample;
    if (HMMIO aiff = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ | MMIO_DENYNONE))
    {
        CheckedFileFormat header{};
        if (CheckAiffHeader(aiff, &header) == FT_AIFF && header.bits > 0 && header.bits <= 32)
            sourceBits = header.bits;
        mmioClose(aiff, 0);
    }
    const bool floatProject = sourceBits > 16;
    request.np_Bits = floatProject ? 32 : 16;
    request.np_Tracks = 1;
    request.np_Kind = PI_KIND_WAVE;
    request.np_SampleRate = static_cast<LONG>(format.format.nSamplesPerSec);
    request.np_Tempo = 120.0;
    request.np_TicksPerBeat = 384;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_SPACE_CHECK;
    request.np_ExtraFlags = NS_OPT_NO_CREATE_MESSAGE;
    request.np_SampleFlags = LFP_FLAGS_HARD_DISK | (channels == 2 ? LFP_FLAGS_STEREO : 0);
    std::vector<char> name(load.targetName.begin(), load.targetName.end());
    name.push_back(0);
    std::vector<char> folder(load.targetFolder.begin(), load.targetFolder.end());
    folder.push_back(0);
    request.np_Name = name.data();
    request.np_ProjektDir = folder.data();
    if (!WflMakeTargetFolder(load.targetFolder))
    {
        owned->Close();
        return nullptr;
    }
    if (WflIsFile((load.targetFolder + load.targetName).c_str()))
        DeleteFileChecked((load.targetFolder + load.targetName).c_str(), 0, 0); // the user chose to overwrite it
    ProjektInfo* projekt = CreateNewProject(&request);
    if (!projekt)
    {
        owned->Close();
        return nullptr;
    }
    WflDecodeJob job{owned.get(), projekt, channels, sourceBytes, floats, floatProject, claimed};
    const int64_t decoded = WflDecodeGrowing(job);
    owned->Close();
    if (decoded <= 0)
    {
        // Cancelled, failed, or nothing decodable: every file the project made goes with it.
        if (decoded == 0)
            WflMessage(21270, "Wrong file format!");
        GetSampleCancelState().continueFlag.store(1);
        CloseProjektAndDeleteTemp(projekt);
        return nullptr;
    }
    // Fewer frames than an exact length promised, or a reader that saw frames missing.
    if ((decoded < claimed && (format.validMask & AFI_LENGTH_EXACT)) || (format.flags & AFI_FLAG_DAMAGED))
        WflDamageWarning(path, decoded, claimed);
    WriteAllPagesForProjekt(projekt);
    projekt->pi_WritePending = 0;
    projekt->pi_Changes = 0;
    BuildProjektOverviews(projekt);
    return projekt;
}
} // namespace

ProjektInfo* LoadFileAsProjekt(ProjektInfo* zez, const char* path, int32_t /*ignored*/, int32_t askMode, int32_t loadFlags)
{
    halmora::projectio::detail::AssertImportThread();
    ImportFileInfo& info = GetImportFileInfo();
    info = ImportFileInfo{};
    info.ifi_Channels = 1;
    info.ifi_Bits = 8;
    info.ifi_BytesPerSample = 1;
    info.ifi_SampleRate = 44100;
    ChangeProgramState(0, kStateLoadBit);
    if (!path || !*path)
        return nullptr;

    WflLoad load;
    load.zez = WflNormaliseZez(zez);
    load.path = path;
    load.askMode = (loadFlags & LFP_RAM) ? 0 : askMode;
    load.loadFlags = loadFlags;
    load.file = MyOpen(path, MMIO_READ, 1, 0);
    if (!load.file)
        return nullptr;
    load.fileSize = WflFileSize(path);
    mmioSeek(load.file, 0, SEEK_SET);

    int32_t code = FT_RAW;
    if (loadFlags & LFP_TYPE_CHECK)
    {
        code = CheckFile(load.file, path, 0, 1, 0);
        if (code == FT_READER && (info.ifi_LayoutFlags & 0x08000000))
            code = FT_AIFF;
        else if (code == FT_READER && WflExtIs(path, ".wav") && (info.ifi_LayoutFlags & 0x20) && info.ifi_Channels > 2)
            code = FT_MULTICHANNEL_WAVE;
    }
    const char* ext = WflExtension(path);
    if (!*ext || WflExtIs(path, ".L") || WflExtIs(path, ".R") || WflExtIs(path, ".sd2"))
        code = FT_RAW;
    if (!load.file)
        return nullptr;

    ProjektInfo* handed = nullptr;
    const int32_t dispatched = WflDispatch(load, code, &handed);
    if (dispatched == 2)
        return handed;
    if (dispatched == 0)
        return nullptr;
    code = info.ifi_Type && code != FT_LEGACY_SAMPLE ? info.ifi_Type : code;
    // A header that gives no sample rate makes a project no clock can play: refused before
    // anything is made.
    if (info.ifi_SampleRate <= 0)
    {
        WflMessage(21270, "Wrong file format!");
        return nullptr;
    }

    bool ram = false;
    if (code != FT_LEGACY_SAMPLE)
    {
        ram = WflChooseRam(load) || (loadFlags & LFP_RAM);
        if ((loadFlags & LFP_RAM) && !(loadFlags & LFP_NO_SIZE_QUESTION) && halmora::model::IsPromptMainThread()
            && 2 * (static_cast<int64_t>(info.ifi_Bits) * info.ifi_Length / 8) > kRamProjectCriticalBytes
            && MessageBoxText(GetProgramText(426, "File size exceeds critical RAM project size, do you want to continue "
                                                  "nevertheless?"),
                              kYesNoBox)
                   != IDYES_RESULT)
            return nullptr;
        if (!ram)
        {
            load.inPlace = (loadFlags & LFP_IN_PLACE) != 0;
            if (load.inPlace && !halmora::projectio::detail::CanUseInPlace(path, code))
            {
                WflMessage(21270, "Wrong file format!");
                return nullptr;
            }
            if (load.inPlace)
            {
                // The source stays the user's file: the project pages it where it is, reads no
                // data and never deletes it.
                load.Close();
                std::string why;
                return OpenWaveFileAsProjekt(path, &why);
            }
            if (!WflChooseTarget(load))
                return nullptr;
        }
    }

    ProjektInfo* projekt = WflCreate(load, code, ram);
    if (!projekt)
        return nullptr;
    if (load.readData)
    {
        if (!halmora::projectio::detail::SeekToData(load.file, load.dataOffset)
            || !ImportSampleDataByType(projekt, load.file, code, path))
        {
            GetSampleCancelState().continueFlag.store(1);
            CloseProjektAndDeleteTemp(projekt);
            return nullptr;
        }
    }
    WflReadMetadata(load, projekt, code);
    WflFinishViews(load, projekt);
    load.Close();
    if (load.copied)
    {
        // The copy is a complete wave file at once (pages and header), and the project is saved.
        WriteAllPagesForProjekt(projekt);
        for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
            SaveWaveHeader(static_cast<SampleInfo*>(n), projekt, -1, 0);
        projekt->pi_WritePending = 0;
    }
    if (!SampleContinueFlag())
    {
        GetSampleCancelState().continueFlag.store(1);
        CloseProjektAndDeleteTemp(projekt);
        return nullptr;
    }
    BuildProjektOverviews(projekt);
    return projekt;
}

ProjektInfo* ConvertFileToWaveProjekt(ProjektInfo* zez, const char* path, int32_t loadFlags)
{
    halmora::projectio::detail::AssertImportThread();
    return path && *path ? WflConvert(zez, path, loadFlags, 0) : nullptr;
}

ProjektInfo* DecodeFileWithFormatReader(ProjektInfo* zez, const char* path, int32_t open, const char* target)
{
    halmora::projectio::detail::AssertImportThread();
    if (!path || !*path)
        return nullptr;
    // Without a target the user chooses one with the file dialog.
    ProjektInfo* projekt = WflConvert(zez, path, (open ? LFP_OPEN : 0) | (target ? 0 : LFP_ASK_TARGET), 0, target);
    if (projekt && halmora::projectio::detail::IsRiffWave(path))
        if (HMMIO file = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ | MMIO_DENYNONE))
        {
            // The source's markers and texts go with its audio.
            ImportRiffChunks(projekt, file, path);
            mmioClose(file, 0);
        }
    return projekt;
}

