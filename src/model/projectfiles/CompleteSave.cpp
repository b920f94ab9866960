#include "model/projectfiles/CompleteSave.h"
#include "model/base/UsageStatistics.h"
#include "osal/PathUtils.h"

#include "model/projects/ProjektUsers.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/PathRoutines.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/Notifications.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/BatchServices.h"
#include "model/seams/BounceServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "model/seams/TracksServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/DevicesServices.h"
#include "formats/MarkerChunk.h"
#include "formats/ReaderDispatch.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "osal/TimeUnits.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace halmora::model::completesave
{

constexpr UINT kTextFilesExist = 1017;
constexpr UINT kTextProjectExists = 607;
constexpr UINT kTextFreeSpace = 21407;
constexpr UINT kTextFreeSpaceUnknown = 21446;
constexpr UINT kTextFolderMissing = 166;
constexpr UINT kTextCreateFolder = 167;
constexpr UINT kTextCantCreateFolder = 168;
constexpr UINT kTextSaveCompleteTitle = 1032;
constexpr UINT kTextProjectWord = 1046;
constexpr NotifyType kNotifyTakesMoved = NotifyType::Takes;
constexpr DWORD kDrawLockBit17 = 1u << 17;
constexpr DWORD kDrawLockBit21 = 1u << 21;
constexpr DWORD kSampleFlagsCopied = 0x2;                        // hard-disk samples
constexpr DWORD kSampleFlagsCopiedWithVideo = 0x2 | 0x10 | 0x2000; // bits 1, 4 and 13
constexpr DWORD kSampleFlagsPlainCopy = 0xA018;
constexpr int32_t kStopForCompleteSave = 17;
constexpr const char* kFreezeFolder = "FreezeData/";
constexpr const char* kClipStoreFolder = "ClipStore/";

std::string Text(UINT id, const char* fallback) { return GetProgramText(id, fallback); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder with a trailing separator (StripTrailingSeparator in add mode).
std::string WithSeparator(const char* folder)
{
    char path[MAX_PATH + 1] = {}; // room for the separator
    halmora::Format(path, MAX_PATH, "%s", folder ? folder : "");
    StripTrailingSeparator(path, 0);
    return path;
}

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeFolder(const std::string& folder) { return CreateDirectoryPath(folder.c_str(), nullptr) != 0; }

// The nearest folder of a path that exists (for the write-access check of a folder yet to make).
std::string ExistingAncestor(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    while (!path.empty() && !IsFolder(path))
    {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        path.resize(slash == 0 ? 1 : slash);
    }
    return path;
}

// The file that stands for a project and its name (copied: both names share one buffer).
std::string StandingFile(ProjektInfo* p) { return GetProjektFileName(p, 0, 0); }
std::string DisplayName(ProjektInfo* p) { return GetProjektDisplayName(p, 0, 0); }

// Copies a file over another so that the target is replaced in one step: the old target
// stays whole until the copy is complete.
bool ReplaceByCopy(const std::string& from, const std::string& to)
{
    const std::string temporary = to + ".copying";
    if (!CopyFileA(from.c_str(), temporary.c_str(), FALSE))
    {
        DeleteFileA(temporary.c_str());
        return false;
    }
    if (!MoveFileExA(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<ProjektInfo*> WaveProjekts()
{
    std::vector<ProjektInfo*> all;
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
            all.push_back(static_cast<ProjektInfo*>(n));
    return all;
}

// Whether the ZEZ needs a wave project, and which project holds its objects: the ZEZ itself,
// or a ZEZ of its clip store (clipOnly then).
struct Usage
{
    bool used = false;
    bool clipOnly = false;
    ProjektInfo* holder = nullptr;
};

Usage UsageOf(ProjektInfo* zez, ProjektInfo* wave, bool copyOnlyUsed, bool includeClipStore)
{
    Usage u;
    u.holder = zez;
    if (IsSampleUsedInProjekt(zez, wave))
    {
        u.used = true;
        return u;
    }
    if (includeClipStore)
    {
        if (halmora::seams::Manager().clipStoreHoldsWaveProjekt(zez, wave))
        {
            u.used = u.clipOnly = true;
            return u;
        }
        if (ProjektInfo* clipZez = halmora::seams::Manager().findClipStoreZezPlaying(zez, wave))
        {
            u.used = u.clipOnly = true;
            u.holder = clipZez;
            return u;
        }
    }
    if (!copyOnlyUsed && halmora::seams::Manager().takeTableUsesWaveProjekt(zez, wave))
        u.used = true;
    return u;
}

struct CopyItem
{
    ProjektInfo* wave = nullptr;
    Usage usage;
    std::string folder;
};

// Asks the overwrite question with the do-not-ask box; false on cancel.
bool AskOverwrite(const std::string& text)
{
    int32_t ask = 1;
    const int32_t answer = ShowMessageDialog(text.c_str(), halmora::model::kButtonOverwrite,
                                             halmora::model::kButtonCancel, &ask, 0, nullptr);
    if (ask == 0)
        SetCompleteSaveDoNotAsk(true);
    return answer == 1;
}

// Returns 1 to go on, 0 to cancel, -1 for another folder.
int32_t CheckFreeSpace(const char* target, int64_t needed)
{
    const int64_t free = FileSystemFreeBytes(target);
    if (free >= 0 && free >= needed + 1000)
        return 1;
    // No drive letters here: the drive is named by the first character of the target.
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(target[0])));
    char neededText[64] = {};
    FormatSampleCount(needed, neededText, sizeof neededText);
    if (free >= 0)
    {
        char freeText[64] = {};
        FormatSampleCount(free, freeText, sizeof freeText);
        const std::string text = halmora::FormatString(
            Text(kTextFreeSpace,
                 "Warning!\n The free disk space on drive '%c:' is\n%s, but the project needs\n%s space on disk!")
                .c_str(),
            drive, freeText, neededText);
        return ShowMessageDialog(text.c_str(), halmora::model::kButtonOtherDirectory, halmora::model::kButtonCancel,
                                 nullptr, 0, nullptr)
                       == 1
                   ? -1
                   : 0;
    }
    const std::string text = halmora::FormatString(
        Text(kTextFreeSpaceUnknown, "Warning!\nThe free disk space on drive '%c:' can't be determined, your "
                                    "project needs\n%s Bytes space on disk!")
            .c_str(),
        drive, neededText);
    return ShowMessageDialog(text.c_str(), halmora::model::kButtonContinue, halmora::model::kButtonCancel, nullptr, 0,
                             nullptr)
                   == 1
               ? 1
               : 0;
}

// Step of the save: the wave projects to copy and the question about existing files.
bool CollectCopies(ProjektInfo* zez, const char* target, bool copyOnlyUsed, bool includeClipStore, bool ask,
                   std::vector<CopyItem>& items)
{
    const CompleteSaveOptions& options = GetCompleteSaveOptions();
    std::vector<std::string> existing;
    for (ProjektInfo* wave : WaveProjekts())
    {
        wave->pi_PathFlags &= ~PI_P_COPIED;
        const Usage usage = UsageOf(zez, wave, copyOnlyUsed, includeClipStore);
        if (!usage.used || (!options.copyVideo && halmora::seams::Video().isVideoProjekt(wave)))
            continue;
        const DWORD kinds = options.copyVideo ? kSampleFlagsCopiedWithVideo : kSampleFlagsCopied;
        if (!(wave->pi_SampleFlags & kinds))
            continue;
        char folder[MAX_PATH] = {};
        GetCopyTargetFolder(zez, wave, target, folder, usage.clipOnly ? 1 : 0);
        char a[MAX_PATH];
        char b[MAX_PATH];
        halmora::Format(a, sizeof a, "%s", folder);
        halmora::Format(b, sizeof b, "%s", wave->pi_Folder);
        if (SamePathIgnoringSeparator(a, b) == 0)
            continue;
        const std::string name = DisplayName(wave);
        if (Exists(WithSeparator(folder) + name) && !CompleteSaveDoNotAsk())
            existing.push_back(name);
        items.push_back({wave, usage, folder});
    }
    if (!existing.empty() && ask && !CompleteSaveDoNotAsk())
    {
        std::string list;
        for (size_t i = 0; i < existing.size() && i < 3; ++i)
            list += existing[i] + "\n";
        if (existing.size() > 3)
            list += "...\n";
        const std::string text = halmora::FormatString(
            Text(kTextFilesExist, "Following files already exist:\n%sWould you like to overwrite them?").c_str(),
            list.c_str());
        if (!AskOverwrite(text))
            return false;
    }
    return true;
}

// RAM and MIDI wave projects are written into their target folders before the copies.
void WriteMemoryProjekts(ProjektInfo* zez, const char* target, bool copyOnlyUsed, bool includeClipStore)
{
    for (ProjektInfo* wave : WaveProjekts())
    {
        const bool ram = wave->pi_SampleFlags & SI_MEM_RAM;
        const bool midi = wave->pi_SampleFlags & SI_MIDI;
        if (!ram && !midi)
            continue;
        const Usage usage = UsageOf(zez, wave, copyOnlyUsed, includeClipStore);
        if (!usage.used)
            continue;
        char folder[MAX_PATH] = {};
        GetCopyTargetFolder(zez, wave, target, folder, usage.clipOnly ? 1 : 0);
        char path[MAX_PATH] = {};
        JoinPath(folder, wave->pi_Name, path);
        if (!path[0])
            continue;
        ResolveProjectNameClash(zez, wave, path, 0);
        if (ram)
        {
            char name[MAX_PATH] = {};
            SplitPath(path, nullptr, name);
            halmora::Format(wave->pi_Folder, sizeof wave->pi_Folder, "%s", WithSeparator(folder).c_str());
            halmora::Format(wave->pi_Name, sizeof wave->pi_Name, "%s", name);
            halmora::seams::Projectio().saveWaveProjekt(wave, nullptr);
        }
        else
        {
            halmora::seams::Midi().exportMidiFile(wave, path);
        }
    }
}

void CopyWaveProjekts(ProjektInfo* zez, std::vector<CopyItem>& items, bool copyOnlyUsed, bool keepExisting,
                      bool includeClipStore)
{
    GetSampleCancelState().continueFlag.store(1);
    halmora::seams::Devices().changeBusyCount(1);
    halmora::seams::App().abortWindow(true);
    const int32_t count = static_cast<int32_t>(items.size());
    int32_t done = 0;
    for (CopyItem& item : items)
    {
        ProjektInfo* wave = item.wave;
        const std::string name = DisplayName(wave);
        halmora::seams::App().abortProgress(name.c_str(), done, count);
        char path[MAX_PATH] = {};
        JoinPath(item.folder.c_str(), name.c_str(), path);
        ResolveProjectNameClash(zez, wave, path, 0);
        wave->pi_DrawLock &= ~kDrawLockBit17;
        ProjektInfo* copy = nullptr;
        if (path[0] && !(keepExisting && Exists(path)))
        {
            const bool plain = !copyOnlyUsed || (includeClipStore && !IsSampleUsedInProjekt(zez, wave))
                               || IsFirstTrackReaderUncompressed(wave)
                               || (wave->pi_SampleFlags & kSampleFlagsPlainCopy);
            copy = plain ? halmora::seams::Edit().writeWaveProjektCopy(item.usage.holder, wave, path)
                         : halmora::seams::Edit().decodeWaveProjektCopy(item.usage.holder, wave, path);
        }
        const std::string oldPath = StandingFile(wave);
        halmora::seams::Manager().retargetClipStore(zez, oldPath.c_str(), path, wave, copy);
        wave->pi_DrawLock &= ~kDrawLockBit21;
        wave->pi_PathFlags |= PI_P_COPIED;
        halmora::seams::ProjectRoutines().closeProjekt(wave, 1);
        ++done;
        if (!SampleContinueFlag())
            break;
    }
    halmora::seams::Devices().changeBusyCount(-1);
    halmora::seams::App().abortWindow(false);
}

void SaveFrozenProjekts(ProjektInfo* zez, const char* target)
{
    const std::string freezeFolder = WithSeparator(target) + kFreezeFolder;
    for (const halmora::seams::FrozenZezRef& frozen : halmora::seams::Bounce().frozenZezs(zez))
    {
        if (!frozen.zez)
            continue;
        SaveCompleteZezTo(frozen.zez, target, 0, 0, 0, 1, 1, 0);
        MakeFolder(freezeFolder);
        halmora::Format(frozen.zez->pi_Folder, sizeof frozen.zez->pi_Folder, "%s", freezeFolder.c_str());
        halmora::seams::Projectio().savePlayListProjekt(frozen.zez, 0);
        if (frozen.freezePath)
            JoinPath(freezeFolder.c_str(), frozen.zez->pi_Name, frozen.freezePath);
        halmora::seams::ProjectRoutines().closeProjekt(frozen.zez, 1);
    }
}

// The record folder follows the project folder when it lies at or below it.
void MoveSecondFolder(ProjektInfo* zez, const std::string& oldFolder, const std::string& target)
{
    const std::string second = WithSeparator(zez->pi_RecordFolder);
    if (second.empty() || oldFolder.empty() || second.size() < oldFolder.size()
        || strncasecmp(second.c_str(), oldFolder.c_str(), oldFolder.size()) != 0)
        return;
    const std::string moved = target + second.substr(oldFolder.size());
    halmora::Format(zez->pi_RecordFolder, sizeof zez->pi_RecordFolder, "%s", moved.c_str());
}
} // namespace halmora::model::completesave

CompleteSaveOptions& GetCompleteSaveOptions()
{
    static CompleteSaveOptions options;
    return options;
}

bool CompleteSaveDoNotAsk()
{
    return (halmora::model::ReadSettingsInt("", "Factors", "Flags3", 0) & 0x1) != 0;
}

void SetCompleteSaveDoNotAsk(bool on)
{
    const int32_t flags = halmora::model::ReadSettingsInt("", "Factors", "Flags3", 0);
    halmora::model::WriteSettingsInt("", "Factors", "Flags3", on ? (flags | 0x1) : (flags & ~0x1));
}

int32_t SamePathIgnoringSeparator(char* path1, char* path2)
{
    if (!path1 || !path2)
        return path1 == path2 ? 0 : 1;
    SetTrailingSeparator(path1, TRUE);
    SetTrailingSeparator(path2, TRUE);
    return strcasecmp(path1, path2);
}

void MarkUndoStepsChanged(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Undo[0]); n; n = GetSucc(n))
    {
        auto* step = static_cast<ProjektInfo*>(n);
        if (step->pi_Changes == 0)
            step->pi_Changes = 1;
    }
}

void GetCopyTargetFolder(ProjektInfo* zez, ProjektInfo* waveProjekt, const char* target, char* out, int32_t clipStore)
{
    namespace cs = halmora::model::completesave;
    if (!out)
        return;
    std::string result = cs::WithSeparator(target);
    if (zez && waveProjekt)
    {
        const std::string waveFolder = cs::WithSeparator(waveProjekt->pi_Folder);
        const std::string zezFolder = cs::WithSeparator(zez->pi_Folder);
        if (!zezFolder.empty() && waveFolder.size() > zezFolder.size()
            && strncasecmp(waveFolder.c_str(), zezFolder.c_str(), zezFolder.size()) == 0)
        {
            const std::string remainder = waveFolder.substr(zezFolder.size());
            if (strcasecmp(remainder.c_str(), cs::kFreezeFolder) == 0 || !GetCompleteSaveOptions().dropSubFolders)
            {
                result += remainder;
                cs::MakeFolder(result);
            }
        }
    }
    if (clipStore)
    {
        result += cs::kClipStoreFolder;
        cs::MakeFolder(result);
    }
    if (result.size() >= MAX_PATH)
        result.clear();
    halmora::Format(out, MAX_PATH, "%s", result.c_str());
}

int32_t SaveCompleteZezTo(ProjektInfo* projekt, const char* target, int32_t copyOnlyUsed, int32_t askOverwrite,
                          int32_t writeProject, int32_t keepExisting, int32_t nested, int32_t includeClipStore)
{
    namespace cs = halmora::model::completesave;
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ || !target || !*target)
        return 0;
    const CompleteSaveOptions& options = GetCompleteSaveOptions();

    halmora::seams::App().pleaseWait(true);
    ::DeleteUndoSteps(projekt, 1, 0);
    if (!nested)
    {
        if (options.copyUnfreezeData)
            halmora::seams::Bounce().openFrozenProjects(projekt);
        if (options.copyAlternativeTracks)
            halmora::seams::Tracks().prepareAlternativeTracks(projekt);
    }
    halmora::seams::Manager().prepareClipStoreAndTakes(projekt);
    DWORD saveFlags = 0;
    if (options.copyEffectFiles)
    {
        cs::MakeFolder(target);
        halmora::seams::Effects().copyEffectFiles(projekt, target);
        saveFlags |= kSaveEffectFilesCopied;
    }
    const int64_t needed = halmora::model::GetProjectSizeOnDisk(projekt);
    halmora::seams::App().pleaseWait(false);
    if (const int32_t space = cs::CheckFreeSpace(target, needed); space != 1)
        return space;

    std::vector<cs::CopyItem> items;
    if (!cs::CollectCopies(projekt, target, copyOnlyUsed != 0, includeClipStore != 0, askOverwrite != 0, items))
        return 0;
    char ownFile[MAX_PATH] = {};
    JoinPath(target, projekt->pi_Name, ownFile);
    if (askOverwrite && !CompleteSaveDoNotAsk() && cs::Exists(ownFile))
    {
        const std::string text = halmora::FormatString(
            cs::Text(cs::kTextProjectExists, "The project\n%s\nalready exists!").c_str(), ownFile);
        if (!cs::AskOverwrite(text))
            return 0;
    }
    cs::WriteMemoryProjekts(projekt, target, copyOnlyUsed != 0, includeClipStore != 0);
    cs::CopyWaveProjekts(projekt, items, copyOnlyUsed != 0, keepExisting != 0, includeClipStore != 0);

    const std::string targetFolder = cs::WithSeparator(target);
    const std::string oldFolder = cs::WithSeparator(projekt->pi_Folder);
    if (halmora::seams::Manager().retargetTakes(projekt, oldFolder.c_str(), targetFolder.c_str()) > 0)
        NotifyProjectChanged(projekt, nullptr, cs::kNotifyTakesMoved, 0);

    char oldCompanion[MAX_PATH] = {};
    char newCompanion[MAX_PATH] = {};
    JoinPath(oldFolder.c_str(), projekt->pi_Name, oldCompanion);
    JoinPath(targetFolder.c_str(), projekt->pi_Name, newCompanion);
    SetFileExtensionAsc(oldCompanion, 1);
    SetFileExtensionAsc(newCompanion, 1);

    if (!nested && options.copyUnfreezeData)
        cs::SaveFrozenProjekts(projekt, targetFolder.c_str());
    if (!nested && options.copyAlternativeTracks)
        halmora::seams::Tracks().copyAlternativeTracks(projekt, targetFolder.c_str());
    halmora::seams::Manager().saveClipStoreZezs(projekt, (targetFolder + cs::kClipStoreFolder).c_str());
    cs::MoveSecondFolder(projekt, oldFolder, targetFolder);

    halmora::Format(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", targetFolder.c_str());
    if (!writeProject)
        return 1;
    cs::MakeFolder(targetFolder);
    if (!halmora::seams::Projectio().savePlayListProjekt(projekt, saveFlags))
        return 0;
    projekt->pi_Changes = 0;
    MarkUndoStepsChanged(projekt);
    if (oldCompanion[0] && newCompanion[0] && strcasecmp(oldCompanion, newCompanion) != 0 && cs::Exists(oldCompanion))
        cs::ReplaceByCopy(oldCompanion, newCompanion);
    ::ActivateProjekt(projekt, 0);
    return 1;
}

int32_t SaveCompleteZez(ProjektInfo* projekt)
{
    namespace cs = halmora::model::completesave;
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
        return 0;
    if (halmora::seams::Playback().isPlaying() || halmora::seams::IsRecording())
        halmora::seams::Playback().stopOutput(cs::kStopForCompleteSave);
    CompleteSaveOptions& options = GetCompleteSaveOptions();
    if (!halmora::seams::Bounce().runCompleteSaveDialog(halmora::model::GetProjectSizeOnDisk(projekt)))
        return 0;
    // The dialog stored its choices in the options: the space again with them.
    int64_t needed = halmora::model::GetProjectSizeOnDisk(projekt);
    if (options.copyEffectFiles)
        needed += halmora::seams::Effects().effectFilesBytes(projekt);
    char space[64] = {};
    FormatSampleCount(needed, space, sizeof space);
    const std::string caption =
        halmora::FormatString("%s: %s", cs::Text(cs::kTextProjectWord, "Project").c_str(), space);

    int32_t result = 0;
    for (;;)
    {
        // The folder of the last complete save (program path 42).
        char last[MAX_PATH] = {};
        GetProgramPath(42, last, MAX_PATH);
        std::string start = last;
        if (!halmora::seams::Commands().checkWriteAccess(start.c_str()))
            start = halmora::seams::Commands().defaultWritableFolder(start.c_str());
        std::string chosen;
        if (!halmora::seams::App().browseForFolder(cs::kTextSaveCompleteTitle, caption.c_str(), start.c_str(), chosen) || chosen.empty())
            break;
        const std::string writable = cs::ExistingAncestor(chosen);
        if (writable.empty() || !halmora::seams::Commands().checkWriteAccess(writable.c_str()))
            break;
        SetLastUsedPath(42, projekt, chosen.c_str()); // program path 42: the last complete-save folder
        halmora::seams::Batch().dropBroadcastLink(projekt);
        ++projekt->pi_Changes;
        if (!cs::Exists(chosen))
        {
            const std::string question = halmora::FormatString(
                cs::Text(cs::kTextFolderMissing, "Directory \n%s \ndoes not exist! \nCreate it now?").c_str(),
                chosen.c_str());
            if (ShowMessageDialog(question.c_str(), cs::kTextCreateFolder, halmora::model::kButtonCancel, nullptr, 0,
                                  nullptr)
                != 1)
                break;
            if (!cs::MakeFolder(chosen))
            {
                const std::string text = halmora::FormatString(
                    cs::Text(cs::kTextCantCreateFolder, "Can't create Directory \n%s !\n").c_str(), chosen.c_str());
                MessageBoxText(text.c_str(), 0);
                break;
            }
        }
        if (!cs::IsFolder(chosen))
            break;
        result = SaveCompleteZezTo(projekt, chosen.c_str(), options.copyOnlyUsed ? 1 : 0, 1, 1, 0, 0,
                                   options.copyClipStore ? 1 : 0);
        if (result != -1)
            break;
        result = 0;
    }
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
    halmora::model::RecordUsageEvent("Save Complete ZEZ.fct");
    return result == 1 ? 1 : 0;
}

int32_t SaveWaveViewZez(ProjektInfo* zez)
{
    if (!zez || !zez->pi_Linked)
        return 0;
    char path[MAX_PATH] = {};
    if (!GetLinkedViewFilePath(zez, path))
        return 0;
    char folder[MAX_PATH];
    char name[MAX_PATH];
    halmora::Format(folder, sizeof folder, "%s", zez->pi_Folder);
    halmora::Format(name, sizeof name, "%s", zez->pi_Name);
    char newFolder[MAX_PATH] = {};
    char newName[MAX_PATH] = {};
    SplitPath(path, newFolder, newName);
    SetTrailingSeparator(newFolder, FALSE);
    halmora::Format(zez->pi_Folder, sizeof zez->pi_Folder, "%s", newFolder);
    halmora::Format(zez->pi_Name, sizeof zez->pi_Name, "%s", newName);
    if (zez->pi_Changes)
        zez->pi_Flags |= 1u << 27;
    halmora::seams::Projectio().savePlayListProjekt(zez, 0);
    halmora::Format(zez->pi_Folder, sizeof zez->pi_Folder, "%s", folder);
    halmora::Format(zez->pi_Name, sizeof zez->pi_Name, "%s", name);
    return 1;
}
