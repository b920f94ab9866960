#include "model/neighbours/CdBurner.h"
#include "model/projects/WaveProjektCommit.h"
#include "model/projects/ProjektUsers.h"
#include "model/base/ChangeChannel.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/VideoServices.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "model/support/PumpMessages.h"


#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Process.h"
#include "platform/profile/PrivateProfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace burner_detail
{
constexpr DWORD kSampleRam = 0x1;
constexpr DWORD kSampleHardDisk = 0x2;
constexpr DWORD kSampleMidi = 0x8;
constexpr DWORD kDrawLockWriting = 0x4000;
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerCancel = 2;
constexpr int32_t kSourceMp3 = 1;
constexpr int32_t kSourceVorbis = 7;

// A value of section "install" of the install configuration file (path id 73).
void InstallConfigValue(const char* key, char* buffer, int32_t size)
{
    char config[MAX_PATH] = {};
    GetProgramPath(CD_INSTALL_CONFIG_ID, config, MAX_PATH);
    GetPrivateProfileStringA("install", key, "", buffer, static_cast<DWORD>(size), config);
}

// Starts the program with the command line; false when it could not be started.
bool StartProgram(const char* program, const char* commandLine)
{
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool FileExists(const char* path)
{
    std::error_code ec;
    return path && *path && std::filesystem::exists(path, ec);
}

bool IsRegularEntry(const char* path)
{
    std::error_code ec;
    return FileExists(path) && !std::filesystem::is_directory(path, ec);
}

// Double quotes would end the quoted argument early and let the rest become switches of their
// own: a label loses them.
std::string QuoteSafe(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '"')
            out += *p;
    return out;
}

// The exchange file has a fixed name in a shared folder: never follow a link planted there.
FILE* CreateExchangeFile(std::string& path)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    path = std::string(folder) + CD_BURNER_EXCHANGE_FILE;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

void AppendLoadFilesSwitch(std::string& commandLine, const std::string& exchangePath)
{
    commandLine += "/loadfilesfrom=\"" + exchangePath + "\" /deletetextfile ";
}

std::string ProjektFilePath(const ProjektInfo* projekt)
{
    char path[MAX_PATH] = {};
    JoinPath(projekt->pi_Folder, projekt->pi_Name, path);
    return path;
}

bool CanOpen(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void AddWithExtension(const std::string& path, void (*setExtension)(char*, int32_t), std::string& commandLine,
                      FILE* exchange)
{
    char withExtension[MAX_PATH] = {};
    std::snprintf(withExtension, sizeof(withExtension), "%s", path.c_str());
    setExtension(withExtension, 1);
    AddFileToBurnList(withExtension, commandLine, exchange);
}

void AddVideoPaths(ProjektInfo* projekt, std::string& commandLine, FILE* exchange)
{
    if (projekt->pi_LinkedVideoPath[0])
        AddFileToBurnList(projekt->pi_LinkedVideoPath, commandLine, exchange);
    if (projekt->pi_LinkedVideoPath2[0])
        AddFileToBurnList(projekt->pi_LinkedVideoPath2, commandLine, exchange);
}

void AddHardDiskChannels(ProjektInfo* projekt, std::string& commandLine, FILE* exchange)
{
    const std::string projectPath = ProjektFilePath(projekt);
    int32_t index = 0;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t), ++index)
    {
        auto* channel = static_cast<SampleInfo*>(t);
        if (channel->si_Extension && channel->si_Extension->ext_FileName[0])
        {
            const char* main = channel->si_Extension->ext_FileName;
            AddFileToBurnList(main, commandLine, exchange);
            for (int32_t part = 1;; ++part)
            {
                char partName[MAX_PATH] = {};
                char extension[8] = {};
                MakeSplitWaveName(main, part, partName, extension);
                if (!IsRegularEntry(partName))
                    break;
                AddFileToBurnList(partName, commandLine, exchange);
            }
        }
        if (channel->si_Linked)
            ReopenTrackReader(channel->si_Linked);
        const bool splitStereo = (channel->si_Flags & SI_SPLIT_CHANNELS) && projekt->pi_Mode == 2;
        char overview[MAX_PATH] = {};
        OverviewFileName(projekt->pi_Folder, projectPath.c_str(), index + (splitStereo ? 2 : 0), overview,
                         projekt->pi_SampleFlags);
        AddFileToBurnList(overview, commandLine, exchange);
    }
    char hxp[MAX_PATH] = {};
    std::snprintf(hxp, sizeof(hxp), "%s", projectPath.c_str());
    SetFileExtensionHxP(hxp, projekt->pi_SampleFlags);
    AddFileToBurnList(hxp, commandLine, exchange);
}

// Every file a project backup needs.
void AddBackupFiles(ProjektInfo* projekt, std::string& commandLine, FILE* exchange)
{
    if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        const std::string path = ProjektFilePath(projekt);
        if (projekt->pi_Changes != 0 || !CanOpen(path))
            halmora::seams::Projectio().saveProjektCommand(projekt);
        AddFileToBurnList(path.c_str(), commandLine, exchange);
        if (g_ProjectStore)
            for (ListNode* w = GetHead(&g_ProjectStore->sb_Projekts.cl_List); w; w = GetSucc(w))
            {
                auto* wave = static_cast<ProjektInfo*>(w);
                if (IsSampleUsedInProjekt(projekt, wave))
                    AddProjektFilesToBurnList(wave, commandLine, exchange);
            }
        AddWithExtension(path, SetFileExtensionAsc, commandLine, exchange);
        AddVideoPaths(projekt, commandLine, exchange);
        if (projekt->pi_NoiseSampleManager)
            projekt->pi_NoiseSampleManager->ListEntryFiles(exchange ? nullptr : &commandLine, exchange);
        return;
    }
    AddProjektFilesToBurnList(projekt, commandLine, exchange);
    AddVideoPaths(projekt, commandLine, exchange);
    AddWithExtension(ProjektFilePath(projekt), SetFileExtensionAsc, commandLine, exchange);
}

// The one-track question about compressed sources; false when cancelled.
bool AskReuseCompressedSources(ProjektInfo* projekt, bool& reuse)
{
    SampleInfo* only = nullptr;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        if (static_cast<SampleInfo*>(t)->si_ObjectCount > 0)
        {
            if (only)
                return true;
            only = static_cast<SampleInfo*>(t);
        }
    if (!only)
        return true;
    for (ListNode* o = GetHead(&only->si_Objects); o; o = GetSucc(o))
    {
        // The format word of the object's source project (the reader of its first track).
        const SampleInfo* source = static_cast<PlayListEntry*>(o)->ple_SI;
        const int32_t word = GetFirstTrackExtensionWord(source ? source->si_Projekt : nullptr);
        if (word != kSourceMp3 && word != kSourceVorbis)
            continue;
        const std::string yes = GetProgramText(1156);
        const std::string cancel = GetProgramText(21368);
        const std::string again = GetProgramText(119);
        const int32_t answer =
            ShowTextDialogId(118, yes.c_str(), cancel.c_str(), again.c_str(), 0, 0, nullptr);
        if (answer == kAnswerCancel)
            return false;
        reuse = answer == kAnswerYes;
        return true; // one answer serves the track
    }
    return true;
}

// Returns false when the hand-off ends here (cancelled, failed, or a running burner
// took the files).
bool PrepareAudioDisc(ProjektInfo* projekt, const char* label, int32_t format, int32_t mode,
                      std::string& commandLine)
{
    bool reuse = false;
    if (!AskReuseCompressedSources(projekt, reuse))
        return false;
    const bool hasLabel = label && *label;
    const std::string folderName = hasLabel ? label : projekt->pi_Name;

    char audio[MAX_PATH] = {};
    GetProgramPath(69, audio, MAX_PATH);
    std::string target = std::string(audio) + "MP3 CD/";
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    char targetPath[MAX_PATH] = {};
    std::snprintf(targetPath, sizeof(targetPath), "%s%s", target.c_str(), folderName.c_str());
    if (const char* extension = GetFormatFileExtension(format, targetPath); extension && *extension)
        SetFileExtension(targetPath, extension, 1);

    std::vector<std::string> files;
    if (!halmora::seams::Formats().writePlaylistAndTags(projekt, targetPath, format, mode, reuse, files))
    {
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
        return false;
    }
    std::string exchangePath;
    FILE* exchange = CreateExchangeFile(exchangePath);
    if (exchange)
        AppendLoadFilesSwitch(commandLine, exchangePath);
    commandLine += "\"" + QuoteSafe(hasLabel ? label : "CD");
    if (files.size() > 1)
        files.insert(files.begin(), targetPath);
    for (const std::string& file : files)
        AddFileToBurnList(file.c_str(), commandLine, exchange);
    commandLine += "\"";
    if (exchange)
        std::fclose(exchange);
    return !halmora::seams::Recording().offerFilesToBurner(files);
}
} // namespace burner_detail

namespace halmora::model
{
std::string FindCdBurner()
{
    using burner_detail::FileExists;
    using burner_detail::InstallConfigValue;
    char builtIn[MAX_PATH] = {};
    GetProgramPath(CD_BURNER_PATH_ID, builtIn, MAX_PATH);
    if (FileExists(builtIn))
        return builtIn;

    char value[MAX_PATH] = {};
    InstallConfigValue("YQCDR_RegKey", value, 65);
    char found[MAX_PATH] = {};
    if (value[0] && halmora::seams::Video().installedProgramPath(value, found) && FileExists(found))
        return found;
    value[0] = '\0';
    InstallConfigValue("BurnerPath", value, MAX_PATH);
    if (FileExists(value))
        return value;
    // The registry entries of the maker's earlier burning products are not known on this
    // platform: none is tried.
    return builtIn;
}
} // namespace halmora::model

void AddFileToBurnList(const char* path, std::string& commandLine, FILE* exchange)
{
    if (!burner_detail::IsRegularEntry(path))
        return;
    if (exchange)
    {
        std::fprintf(exchange, "%s\n", path);
        return;
    }
    // On the command line a quote inside the path would split it into further arguments.
    if (std::strchr(path, '"'))
        return;
    commandLine += ",\"";
    commandLine += path;
    commandLine += "\"";
}

void AddProjektFilesToBurnList(ProjektInfo* projekt, std::string& commandLine, FILE* exchange)
{
    using namespace burner_detail;
    if (!projekt)
        return;
    projekt->pi_DrawLock |= kDrawLockWriting;
    WriteAllPagesForProjekt(projekt);
    projekt->pi_DrawLock &= ~kDrawLockWriting;

    const std::string path = ProjektFilePath(projekt);
    if (projekt->pi_SampleFlags & kSampleRam)
    {
        if (projekt->pi_Changes != 0 || !CanOpen(path))
            halmora::seams::Projectio().saveWaveProjekt(projekt, path.c_str());
        AddFileToBurnList(path.c_str(), commandLine, exchange);
    }
    else if (projekt->pi_SampleFlags & kSampleMidi)
    {
        if (projekt->pi_Changes != 0 || !CanOpen(path))
            halmora::seams::Midi().exportMidiFile(projekt, path.c_str());
        AddFileToBurnList(path.c_str(), commandLine, exchange);
    }
    else if (projekt->pi_SampleFlags & kSampleHardDisk)
    {
        CommitWaveProjektEdit(projekt);
        AddHardDiskChannels(projekt, commandLine, exchange);
    }
}

void HandOffToCdBurner(ProjektInfo* projekt, const char* label, int32_t exportFormat, int32_t exportMode)
{
    using namespace burner_detail;
    halmora::seams::Playback().stopOutput(17);
    PumpMessages(true);

    const std::string burner = halmora::model::FindCdBurner();
    // The program path is quoted so that a folder with blanks stays one argument.
    std::string commandLine = "\"" + burner + "\" ";

    if (!projekt)
    {
        if (label)
            commandLine += " \"" + QuoteSafe(label) + "\"";
    }
    else if (exportMode == 0)
    {
        commandLine += "/burnzez ";
        commandLine += "/backup ";
        std::string exchangePath;
        FILE* exchange = CreateExchangeFile(exchangePath);
        if (exchange)
            AppendLoadFilesSwitch(commandLine, exchangePath);
        commandLine += "\"" + QuoteSafe(label ? label : "Backup");
        AddBackupFiles(projekt, commandLine, exchange);
        commandLine += "\"";
        if (exchange)
            std::fclose(exchange);
    }
    else if (!PrepareAudioDisc(projekt, label, exportFormat, exportMode, commandLine))
        return;

    if (!StartProgram(burner.c_str(), commandLine.c_str()))
        MessageBoxId(151, 0);
}
