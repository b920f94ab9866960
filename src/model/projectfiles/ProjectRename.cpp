#include "model/projectfiles/ProjectRename.h"

#include "model/projects/ProjektUsers.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Prompts.h"
#include "model/program/Notifications.h"
#include "model/store/seams/DevicesServices.h"
#include "formats/ReaderDispatch.h"
#include "model/seams/ManagerServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/projects/ProjektNames.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/SampleLife.h"
#include "model/tracks/TrackRecordNames.h"
#include "osal/ProgramText.h"
#include "osal/ProjectFileTypes.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/seams/CommandsServices.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halmora::model::rename
{

constexpr NotifyType kNotifyProjectRenamed = NotifyType::Name;
constexpr DWORD kIgnoredProjectFlags = 0x80000000; // flags "not negative"

bool IsFileTrack(const SampleInfo* t) { return t && (t->si_Flags & SI_FILE) && t->si_Extension; }
bool IsPlain(const SampleInfo* t) { return (t->si_Flags & SI_PLAIN_HANDLE) != 0; }
bool IsDecoded(const SampleInfo* t) { return (t->si_Flags & SI_DECODED) != 0; }
LONG OpenMode(const SampleInfo* t) { return (t->si_State & SIS_READ_ONLY) ? kMyOpenRead : kMyOpenReadWrite; }

std::string Text(UINT id, const char* fallback) { return GetProgramText(id, fallback); }

// The extension of a path with its dot, or empty.
std::string ExtensionOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    if (!dot || (slash && dot < slash))
        return {};
    return dot;
}

std::string TitleOf(const char* path)
{
    char name[MAX_PATH] = {};
    SplitPath(path, nullptr, name);
    RemoveFileExtension(name, nullptr);
    return name;
}

std::string ProjectPath(const ProjektInfo* p)
{
    char path[MAX_PATH] = {};
    JoinPath(p->pi_Folder, p->pi_Name, path);
    return path;
}

// The file that stands for a project (copied: the name lives in a shared buffer).
std::string StandingFile(ProjektInfo* p) { return GetProjektFileName(p, 0, 0); }

void TakeFolderAndName(ProjektInfo* p, const char* path)
{
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    SplitPath(path, folder, name);
    SetTrailingSeparator(folder, FALSE);
    halmora::Format(p->pi_Folder, sizeof p->pi_Folder, "%s", folder);
    halmora::Format(p->pi_Name, sizeof p->pi_Name, "%s", name);
}

void CloseHandles(SampleInfo* t)
{
    SiExtension* ext = t->si_Extension;
    if (ext->ext_Handle)
    {
        MyClose(ext->ext_Handle);
        ext->ext_Handle = nullptr;
    }
    if (ext->ext_FileHandle && ext->ext_FileHandle != INVALID_HANDLE_VALUE)
        CloseHandle(ext->ext_FileHandle);
    ext->ext_FileHandle = nullptr;
}

// Opens the file named in the record the way the sample holds it; false when no handle came.
bool OpenHandles(SampleInfo* t)
{
    SiExtension* ext = t->si_Extension;
    if (IsPlain(t))
    {
        const DWORD access = GENERIC_READ | (OpenMode(t) == kMyOpenRead ? 0 : GENERIC_WRITE);
        HANDLE h = CreateFileA(ext->ext_FileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ext->ext_FileHandle = h == INVALID_HANDLE_VALUE ? nullptr : h;
        return ext->ext_FileHandle != nullptr;
    }
    ext->ext_Handle = MyOpen(ext->ext_FileName, OpenMode(t), 1, 0);
    return ext->ext_Handle != nullptr;
}

// The extension text of a project's track files; a project whose own file carries that
// extension (a ZEZ: ".ZEZ") would name a one-track file like the project file itself.
const char* TrackExtensionText(const ProjektInfo* p)
{
    const std::string own = ExtensionOf(p->pi_Name);
    if (!p->pi_DataExtension[0] || strcasecmp(own.c_str(), p->pi_DataExtension) == 0)
        return nullptr;
    return p->pi_DataExtension;
}

bool StoresPairs(const SampleInfo* track)
{
    return (track->si_ProcFlags & SIP_MINMAX_PAIRS)
           || (track->si_Linked && (track->si_Linked->si_ProcFlags & SIP_MINMAX_PAIRS));
}

// The shared steps of both track renames. newName: the new file name already built.
int32_t RenameOneFile(SampleInfo* file, const char* newName, int32_t force, bool keepDecodedExtension)
{
    if (!IsFileTrack(file))
        return 1;
    if (!newName || !*newName)
        return 0;
    SiExtension* ext = file->si_Extension;
    char oldName[MAX_PATH];
    halmora::Format(oldName, sizeof oldName, "%s", ext->ext_FileName);
    char target[MAX_PATH];
    halmora::Format(target, sizeof target, "%s", newName);
    if (IsDecoded(file))
    {
        CloseFormatReader(file);
        if (keepDecodedExtension)
            SetFileExtension(target, ExtensionOf(oldName).c_str(), 1);
    }

    LockPageAccess lock(true);
    CloseHandles(file);
    halmora::seams::Devices().releaseSampleReadAhead(file);
    if (MyRenameFile(oldName, target, 1, force) != -1)
    {
        OpenHandles(file);
        if (IsDecoded(file))
            ReopenTrackReader(file);
        return 0;
    }
    halmora::Format(ext->ext_FileName, sizeof ext->ext_FileName, "%s", target);
    if (!OpenHandles(file))
        return 0;
    if (IsDecoded(file) && !ext->ext_Reader)
        ReopenTrackReader(file);
    return LargeWave_RenameParts(file, oldName, target);
}

std::vector<ProjektInfo*> OpenProjekts()
{
    std::vector<ProjektInfo*> all;
    if (!g_ProjectStore)
        return all;
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* n = GetHead(&list->cl_List); n; n = GetSucc(n))
            all.push_back(static_cast<ProjektInfo*>(n));
    return all;
}

// The open projects that use (play) the project.
std::vector<ProjektInfo*> Users(ProjektInfo* used)
{
    std::vector<ProjektInfo*> users;
    for (ProjektInfo* p : OpenProjekts())
        if (p != used && IsSampleUsedInProjekt(p, used))
            users.push_back(p);
    return users;
}

int32_t RenameLinkedProject(ProjektInfo* linked, ProjektInfo* renamed, const char* newName, int32_t doIt,
                            int32_t deleteClashes, char* oldOut, char* newOut)
{
    const size_t nameLength = std::strlen(renamed->pi_Name);
    const size_t n = nameLength > 4 ? nameLength - 4 : 0;
    if (n == 0 || strncasecmp(linked->pi_Name, renamed->pi_Name, n) != 0
        || IsFirstTrackReaderUncompressed(linked))
        return 1;
    const std::string newLinkedName = TitleOf(newName) + (linked->pi_Name + n);
    char path[MAX_PATH] = {};
    JoinPath(linked->pi_Folder, newLinkedName.c_str(), path);
    if (!path[0])
        return 0;
    if (!doIt)
        return CheckProjectRenameClashes(linked, path, deleteClashes, oldOut, newOut);
    if (!RenameProjectFiles(linked, path))
        return 0;
    TakeFolderAndName(linked, path);
    NotifyProjectChanged(linked, nullptr, kNotifyProjectRenamed, 0);
    return 1;
}

// Asks about a clash: 1 to overwrite, 0 to cancel.
bool AskOverwriteClash(UINT textId, const char* fallback, const char* oldPath, const char* newPath)
{
    const std::string text = halmora::FormatString(Text(textId, fallback).c_str(), oldPath, newPath);
    return ShowMessageDialog(text.c_str(), halmora::model::kButtonOverwrite, halmora::model::kButtonCancel, nullptr,
                             0, nullptr)
           == 1;
}

void ShowCantDelete(const char* oldPath, const char* newPath)
{
    const std::string text = halmora::FormatString(
        Text(kTextRenameCantDelete, "Can't rename:\n%s in\n%s\nReason:File exist and can't be  deleted.  ").c_str(),
        oldPath, newPath);
    MessageBoxText(text.c_str(), 0);
}

bool NameClashesWithUsed(ProjektInfo* projekt, ProjektInfo* newProjekt, const char* name)
{
    for (ProjektInfo* p : OpenProjekts())
    {
        if (p == newProjekt || p == projekt || (p->pi_Flags & 0x2010) || !IsSampleUsedInProjekt(projekt, p))
            continue;
        char own[MAX_PATH] = {};
        SplitPath(StandingFile(p).c_str(), nullptr, own);
        if (strcasecmp(own, name) == 0)
            return true;
    }
    return false;
}
} // namespace halmora::model::rename

int32_t ReOpenSampleFile(SampleInfo* sample)
{
    namespace rn = halmora::model::rename;
    if (!sample)
        return 0;
    LockPageAccess lock(true);
    SiExtension* ext = sample->si_Extension;
    if (!ext)
    {
        ReportInternalFailure("No SI->si_Extension ReOpenSampleFile", "Intern", __LINE__, 0);
        return 0;
    }
    if (rn::IsPlain(sample))
    {
        halmora::seams::Devices().releaseSampleReadAhead(sample);
        return 1;
    }
    if (ext->ext_Handle)
    {
        MyClose(ext->ext_Handle);
        ext->ext_Handle = nullptr;
    }
    ext->ext_Handle = MyOpen(ext->ext_FileName, rn::OpenMode(sample), 1, 0);
    halmora::seams::Devices().releaseSampleReadAhead(sample);
    const LONG parts = ext->ext_PartCount;
    LargeWave_CloseParts(sample);
    LargeWave_Init(sample, int64_t(sample->si_Bits / 8) * sample->si_Length, 0, 1);
    ext->ext_PartCount = parts;
    return ext->ext_Handle ? 1 : 0;
}

void MoveTrackToProject(ProjektInfo* from, ProjektInfo* to, int32_t index)
{
    if (!from || !to)
        return;
    auto* track = static_cast<SampleInfo*>(RemHeadLocked(&from->pi_Tracks, &from->pi_Mode, 0));
    if (!track)
        return;
    AddTailLocked(&to->pi_Tracks, track, &to->pi_Mode, 0);
    track->si_Projekt = to;
    RenameTrackFileForProject(to, track, index, to->pi_Name, 0);
    if (track->si_Linked)
        RenameTrackFileForProject(to, track, index, to->pi_Name, 1);
}

int32_t RenameTrackFileForProject(ProjektInfo* projekt, SampleInfo* track, int32_t index, const char* newName,
                                  int32_t level)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !track || !newName)
        return 0;
    SampleInfo* file = level == 0 ? track : track->si_Linked;
    if (!rn::IsFileTrack(file))
        return 1;
    char target[MAX_PATH] = {};
    if (level == 0)
        BuildSampleNameFromProjekt(projekt->pi_Folder, newName, index, target, track->si_Flags, projekt->pi_Mode,
                                   rn::TrackExtensionText(projekt), nullptr);
    else
        OverviewFileName(projekt->pi_Folder, newName, rn::StoresPairs(track) ? index + 2 : index, target,
                         file->si_Flags);
    return rn::RenameOneFile(file, target, 1, false);
}

int32_t RenameTrackFile(SampleInfo* track, int32_t index, const char* newProjectPath, int32_t level,
                        int32_t channelCount)
{
    namespace rn = halmora::model::rename;
    if (!track || !newProjectPath)
        return 0;
    SampleInfo* file = level == 0 ? track : track->si_Linked;
    if (!rn::IsFileTrack(file))
        return 1;
    char target[MAX_PATH] = {};
    if (level == 0)
        BuildChannelFileName(newProjectPath, index, target, track->si_Flags, channelCount);
    else
        BuildOverviewFileName(newProjectPath, rn::StoresPairs(track) ? index + 2 : index, target, file->si_Flags);
    return rn::RenameOneFile(file, target, 0, true);
}

int32_t RenameProjectTrackFiles(ProjektInfo* projekt, const char* newName)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !newName)
        return 0;
    int32_t index = 0;
    for (SiIterator t(projekt); t.current; t.Advance(), ++index)
    {
        if (!RenameTrackFileForProject(projekt, t.current, index, newName, 0))
            return 0;
        if (t.current->si_Linked && !RenameTrackFileForProject(projekt, t.current, index, newName, 1))
            return 0;
    }
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    if (rn::IsFileTrack(first))
    {
        halmora::seams::Projectio().saveProjekt(projekt, 0);
        CloseFormatReader(first);
        halmora::seams::Devices().releaseSampleReadAhead(first);
        char oldPath[MAX_PATH] = {};
        char newPath[MAX_PATH] = {};
        JoinPath(projekt->pi_Folder, projekt->pi_Name, oldPath);
        JoinPath(projekt->pi_Folder, newName, newPath);
        const int32_t renamed = MyRenameFile(oldPath, newPath, 1, 1);
        if (rn::IsDecoded(first))
            ReopenTrackReader(first);
        if (renamed != -1)
            return 0;
    }
    halmora::Format(projekt->pi_Name, sizeof projekt->pi_Name, "%s", newName);
    return 1;
}

int32_t RenameProjectFiles(ProjektInfo* projekt, const char* newPath)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !newPath || !*newPath)
        return 0;
    if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        char newName[MAX_PATH] = {};
        SplitPath(newPath, nullptr, newName);
        if (!RenameZezFiles(projekt, newName))
            return 0;
        char target[MAX_PATH];
        halmora::Format(target, sizeof target, "%s", newPath);
        SetFileExtension(target, rn::ExtensionOf(projekt->pi_Name).c_str(), 1);
        if (MyRenameFile(rn::ProjectPath(projekt).c_str(), target, 1, 0) != -1)
            return 0;
        rn::TakeFolderAndName(projekt, target);
        ++projekt->pi_Changes;
        return 1;
    }

    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    const int32_t count = projekt->pi_Mode;
    if (rn::IsFileTrack(first))
    {
        char oldOut[MAX_PATH] = {};
        char newOut[MAX_PATH] = {};
        if (!CheckProjectRenameClashes(projekt, newPath, 0, oldOut, newOut))
        {
            if (!rn::AskOverwriteClash(kTextRenameWaveExists,
                                       "Error while renaming Wave File. Can't rename:\n%s in\n%s\nReason:File exist",
                                       oldOut, newOut))
                return 0;
            CheckProjectRenameClashes(projekt, newPath, 1, oldOut, newOut);
            if (!CheckProjectRenameClashes(projekt, newPath, 0, oldOut, newOut))
            {
                rn::ShowCantDelete(oldOut, newOut);
                return 0;
            }
        }
    }
    else if (first && (first->si_Flags & SI_MIDI))
    {
        if (MyRenameFile(rn::ProjectPath(projekt).c_str(), newPath, 1, 0) != -1)
            return 0;
    }

    int32_t index = 0;
    for (SiIterator t(projekt); t.current; t.Advance(), ++index)
    {
        if (!RenameTrackFile(t.current, index, newPath, 0, count))
            return 0;
        if (!RenameTrackFile(t.current, index, newPath, 1, count))
            return 0;
    }
    if (!rn::IsFileTrack(first))
    {
        ++projekt->pi_Changes;
        return 1;
    }

    halmora::seams::Projectio().saveProjekt(projekt, 0);
    char oldPath[MAX_PATH];
    char target[MAX_PATH];
    halmora::Format(oldPath, sizeof oldPath, "%s", rn::ProjectPath(projekt).c_str());
    halmora::Format(target, sizeof target, "%s", newPath);
    const std::string standingExtension = rn::ExtensionOf(rn::StandingFile(projekt).c_str());
    SetFileExtension(oldPath, standingExtension.c_str(), 1);
    SetFileExtension(target, standingExtension.c_str(), 1);
    halmora::seams::Manager().updateTakeEntries(oldPath, target);
    SetFileExtensionHxP(oldPath, projekt->pi_SampleFlags);
    SetFileExtensionHxP(target, projekt->pi_SampleFlags);
    if (rn::IsDecoded(first))
        CloseFormatReader(first);
    halmora::seams::Devices().releaseSampleReadAhead(first);
    if (MyRenameFile(oldPath, target, 1, 0) != -1)
    {
        if (rn::IsDecoded(first))
            ReopenTrackReader(first);
        return 0;
    }

    char oldCompanion[MAX_PATH];
    char newCompanion[MAX_PATH];
    halmora::Format(oldCompanion, sizeof oldCompanion, "%s", oldPath);
    halmora::Format(newCompanion, sizeof newCompanion, "%s", newPath);
    SetFileExtensionAsc(oldCompanion, 1);
    SetFileExtensionAsc(newCompanion, 1);
    if (GetFileAttributesA(oldCompanion) != INVALID_FILE_ATTRIBUTES)
        MyRenameFile(oldCompanion, newCompanion, 1, 1);

    rn::TakeFolderAndName(projekt, newPath);
    if (rn::IsDecoded(first))
        ReopenTrackReader(first);
    return 1;
}

int32_t RenameZezFiles(ProjektInfo* projekt, const char* newName)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !newName)
        return 0;
    if (halmora::seams::IsRecording())
    {
        // Done later: the recording still writes under the old names.
        for (ProjektInfo* user : rn::Users(projekt))
            user->pi_Internal = 1;
        return 1;
    }
    char oldMcp[MAX_PATH] = {};
    char newMcp[MAX_PATH] = {};
    JoinPath(projekt->pi_Folder, projekt->pi_Name, oldMcp);
    JoinPath(projekt->pi_Folder, newName, newMcp);
    SetFileExtension(oldMcp, ".mcp", 1);
    SetFileExtension(newMcp, ".mcp", 1);
    if (GetFileAttributesA(oldMcp) != INVALID_FILE_ATTRIBUTES)
        MyRenameFile(oldMcp, newMcp, 0, 1);

    char oldOut[MAX_PATH] = {};
    char newOut[MAX_PATH] = {};
    if (!RenameLinkedProjects(projekt, newName, 0, 0, oldOut, newOut))
    {
        if (!rn::AskOverwriteClash(kTextRenameZezWavesExist,
                                   "Error while renaming HD-Wave's for ZEZ. Can't rename:\n%s in\n%s\nReason:File exist",
                                   oldOut, newOut))
            return 0;
        RenameLinkedProjects(projekt, newName, 0, 1, oldOut, newOut);
        if (!RenameLinkedProjects(projekt, newName, 0, 0, oldOut, newOut))
        {
            rn::ShowCantDelete(oldOut, newOut);
            return 0;
        }
    }
    return RenameLinkedProjects(projekt, newName, 1, 0, oldOut, newOut);
}

int32_t RenameLinkedProjects(ProjektInfo* projekt, const char* newName, int32_t doIt, int32_t deleteClashes,
                             char* oldOut, char* newOut)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !newName)
        return 0;
    if (projekt->pi_Internal)
        return 1;
    for (ProjektInfo* linked : rn::Users(projekt))
    {
        if (linked->pi_Flags & rn::kIgnoredProjectFlags)
            continue;
        auto* first = static_cast<SampleInfo*>(GetHead(&linked->pi_Tracks));
        if (first && first->si_Bits == 24 && first->si_Extension && first->si_Extension->ext_Reader)
            continue;
        if (!rn::RenameLinkedProject(linked, projekt, newName, doIt, deleteClashes, oldOut, newOut))
            return 0;
    }
    // The record names follow only a rename that is carried out, not a check.
    if (doIt)
    {
        const std::string title = rn::TitleOf(newName);
        int32_t position = 1;
        for (SiIterator t(projekt); t.current; t.Advance(), ++position)
        {
            char name[MAX_PATH];
            halmora::Format(name, sizeof name, "%s_%02ld%s", title.c_str(), LONG(position), kTrackRecordExtension);
            SetTrackRecordName(t.current, name);
        }
    }
    return 1;
}

int32_t RenameProjectCommand(ProjektInfo* projekt)
{
    namespace rn = halmora::model::rename;
    if (!projekt || (projekt->pi_Kind != PI_KIND_WAVE && projekt->pi_Kind != PI_KIND_ZEZ))
        return 0;
    const std::string extension = rn::ExtensionOf(projekt->pi_Name);
    char name[MAX_PATH];
    char folder[MAX_PATH];
    halmora::Format(name, sizeof name, "%s", projekt->pi_Name);
    halmora::Format(folder, sizeof folder, "%s", projekt->pi_Folder);
    if (!halmora::seams::Commands().checkWriteAccess(folder))
        halmora::Format(folder, sizeof folder, "%s", halmora::seams::Commands().defaultWritableFolder(folder).c_str());
    SetFileExtension(name, extension.c_str(), 0);

    ProjectFileInfo info;
    info.isVirtual = projekt->pi_Kind == PI_KIND_ZEZ;
    info.projectFlags = projekt->pi_Flags;
    info.sampleFlags = projekt->pi_SampleFlags;
    const std::string path = rn::ProjectPath(projekt);
    info.filePath = path.c_str();
    const std::string filter = GetProgramText(static_cast<unsigned>(GetProjectKindTextId(&info)));

    char chosen[MAX_PATH] = {};
    if (!FileRequester(kTextRenameProjectTitle, folder, name, filter.c_str(), kFileRequestSave, nullptr, chosen,
                       nullptr, nullptr)
        || !chosen[0])
        return 1;
    const char* newExtension = strcasecmp(extension.c_str(), ".wav") == 0 ? ".HDP" : extension.c_str();
    SetFileExtension(chosen, newExtension, 1);
    char chosenFolder[MAX_PATH] = {};
    SplitPath(chosen, chosenFolder, nullptr);
    if (!halmora::seams::Commands().checkWriteAccess(chosenFolder))
        return 1;

    if ((projekt->pi_Flags & PI_F_WAVE_VIEW) && projekt->pi_Linked)
    {
        if (!RenameProjectFiles(projekt->pi_Linked, chosen))
            return 0;
        rn::TakeFolderAndName(projekt->pi_Linked, chosen);
        rn::TakeFolderAndName(projekt, chosen);
        NotifyProjectChanged(projekt, nullptr, rn::kNotifyProjectRenamed, 0);
        return 1;
    }
    if (!RenameProjectFiles(projekt, chosen))
        return 0;
    rn::TakeFolderAndName(projekt, chosen);
    RefreshZezsUsingSample(projekt, 0);
    NotifyProjectChanged(projekt, nullptr, rn::kNotifyProjectRenamed, 0);
    projekt->pi_Internal = 1;
    halmora::seams::Projectio().saveProjektCommand(projekt);
    return 1;
}

SampleInfo* CreateSampleLike(ProjektInfo* projekt, SampleInfo* templateTrack, int32_t index)
{
    if (!projekt || !templateTrack)
        return nullptr;
    char name[MAX_PATH] = {};
    BuildSampleNameFromProjekt(projekt->pi_Folder, projekt->pi_Name, index, name, templateTrack->si_Flags,
                               projekt->pi_Mode, halmora::model::rename::TrackExtensionText(projekt), nullptr);
    if (!name[0])
        return nullptr;
    NewSample request{};
    request.ns_Length = templateTrack->si_Length;
    request.ns_Bits = templateTrack->si_Bits;
    request.ns_Flags = templateTrack->si_Flags;
    SampleInfo* sample = CreateSample(projekt, &request, name, 0);
    if (!sample || !templateTrack->si_Linked)
        return sample;

    SampleInfo* level1 = nullptr;
    SampleInfo* level2 = nullptr;
    char overview[MAX_PATH] = {};
    const bool pairs = halmora::model::rename::StoresPairs(templateTrack);
    OverviewFileName(projekt->pi_Folder, projekt->pi_Name, pairs ? index + 2 : index, overview,
                     templateTrack->si_Linked->si_Flags);
    NewSample first{};
    first.ns_Length = templateTrack->si_Length / 128;
    first.ns_Bits = templateTrack->si_Linked->si_Bits;
    first.ns_Flags = templateTrack->si_Linked->si_Flags;
    if (overview[0])
        level1 = CreateSample(projekt, &first, overview, 0);
    if (level1)
    {
        NewSample second = first;
        second.ns_Length = templateTrack->si_Length / 128 / 128;
        second.ns_Flags = (first.ns_Flags & ~DWORD(SI_FILE)) | SI_MEM_RAM;
        level2 = CreateSample(projekt, &second, nullptr, 0);
    }
    if (!level1 || !level2)
    {
        // Nothing half made stays behind.
        if (level1)
            DeleteSample(projekt, level1, 0);
        DeleteSample(projekt, sample, 0);
        return nullptr;
    }
    if (templateTrack->si_Linked->si_ProcFlags & SIP_MINMAX_PAIRS)
        level1->si_ProcFlags |= SIP_MINMAX_PAIRS;
    sample->si_Linked = level1;
    level1->si_Linked = level2;
    sample->si_OverviewLevel = 0;
    level1->si_OverviewLevel = 1;
    level2->si_OverviewLevel = 2;
    return sample;
}

int32_t CheckProjectRenameClashes(ProjektInfo* projekt, const char* newProjectPath, int32_t deleteClashes,
                                  char* oldOut, char* newOut)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !newProjectPath)
        return 1;
    int32_t index = 0;
    for (SiIterator t(projekt); t.current; t.Advance(), ++index)
    {
        char target[MAX_PATH] = {};
        if (rn::IsFileTrack(t.current))
        {
            BuildChannelFileName(newProjectPath, index, target, t.current->si_Flags, projekt->pi_Mode);
            if (!CheckRenameTarget(t.current->si_Extension->ext_FileName, target, deleteClashes, oldOut, newOut))
                return 0;
        }
        if (rn::IsFileTrack(t.current->si_Linked))
        {
            BuildOverviewFileName(newProjectPath, rn::StoresPairs(t.current) ? index + 2 : index, target,
                                  t.current->si_Linked->si_Flags);
            if (!CheckRenameTarget(t.current->si_Linked->si_Extension->ext_FileName, target, deleteClashes, oldOut,
                                   newOut))
                return 0;
        }
    }
    return CheckRenameTarget(rn::ProjectPath(projekt).c_str(), newProjectPath, deleteClashes, oldOut, newOut);
}

int32_t CheckTrackRenameClashes(ProjektInfo* projekt, SampleInfo* track, const char* newName, int32_t index,
                                int32_t deleteClashes, char* oldOut, char* newOut)
{
    namespace rn = halmora::model::rename;
    if (!projekt || !track || !newName)
        return 1;
    char target[MAX_PATH] = {};
    if (rn::IsFileTrack(track))
    {
        BuildSampleNameFromProjekt(projekt->pi_Folder, newName, index, target, track->si_Flags, projekt->pi_Mode,
                                   rn::TrackExtensionText(projekt), nullptr);
        if (!CheckRenameTarget(track->si_Extension->ext_FileName, target, deleteClashes, oldOut, newOut))
            return 0;
    }
    if (rn::IsFileTrack(track->si_Linked))
    {
        OverviewFileName(projekt->pi_Folder, newName, rn::StoresPairs(track) ? index + 2 : index, target,
                         track->si_Linked->si_Flags);
        if (!CheckRenameTarget(track->si_Linked->si_Extension->ext_FileName, target, deleteClashes, oldOut, newOut))
            return 0;
    }
    return 1;
}

int32_t ResolveProjectNameClash(ProjektInfo* projekt, ProjektInfo* newProjekt, char* path, int32_t onlyCheck)
{
    namespace rn = halmora::model::rename;
    if (!path || (newProjekt && (newProjekt->pi_Flags & 0x2010)))
        return 1;
    char name[MAX_PATH] = {};
    SplitPath(path, nullptr, name);
    if (!rn::NameClashesWithUsed(projekt, newProjekt, name))
        return 1;
    if (onlyCheck)
        return 0;
    char folder[MAX_PATH] = {};
    SplitPath(path, folder, nullptr);
    const std::string extension = rn::ExtensionOf(name);
    std::string title = rn::TitleOf(name);
    int32_t number = 0;
    const size_t t = title.size();
    if (t >= 2 && std::isdigit(static_cast<unsigned char>(title[t - 1]))
        && std::isdigit(static_cast<unsigned char>(title[t - 2])))
    {
        number = (title[t - 2] - '0') * 10 + (title[t - 1] - '0');
        title.resize(t - 2);
    }
    for (int32_t attempt = 1; attempt <= 1000; ++attempt)
    {
        char candidate[MAX_PATH];
        halmora::Format(candidate, sizeof candidate, "%s%02ld%s", title.c_str(), LONG(number + attempt),
                        extension.c_str());
        if (!rn::NameClashesWithUsed(projekt, newProjekt, candidate))
        {
            JoinPath(folder, candidate, path);
            break;
        }
    }
    return 0;
}

// The files take the names the project gives them under its own name.
int32_t RenameProjectTrackFilesAsNamed(ProjektInfo* wave)
{
    if (!wave)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", wave->pi_Name);
    return RenameProjectTrackFiles(wave, name);
}

int32_t RenameTrackFileAsNamed(ProjektInfo* toProjekt, SampleInfo* track, int32_t index, int32_t level)
{
    if (!toProjekt)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", toProjekt->pi_Name);
    return RenameTrackFileForProject(toProjekt, track, index, name, level);
}
