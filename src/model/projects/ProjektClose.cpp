// Closing a project (the user's side) and the closing of all projects.
#include "model/projects/ProjektClose.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/program/TempFiles.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/ProjektNames.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DockingServices.h"
#include "model/seams/DocumentServices.h"
#include "model/store/FileNames.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/ProgramText.h"
#include "platform/base/WinFormat.h"
#include "model/projects/ClipProjects.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr NotifyType kNotifyProjectClosing = NotifyType::Closing;
constexpr UINT kTextFolderHoldsFiles = 2142;
constexpr UINT kTextDelete = 1041;
constexpr UINT kTextKeep = 1055;

bool CloseIsHardDiskWave(const ProjektInfo* pi)
{
    return pi->pi_Kind == PI_KIND_WAVE && (pi->pi_SampleFlags & NPS_HARD_DISK);
}

// A folder is removed with everything in it only when it is a plain absolute folder below the
// file system's root: no "." or ".." steps (which would let a stored path reach elsewhere), no
// symbolic link, at least two levels deep.
bool CloseFolderIsRemovable(const std::string& folder)
{
    const fs::path path(folder);
    if (!path.is_absolute())
        return false;
    int32_t depth = 0;
    for (const auto& part : path.relative_path())
    {
        const std::string step = part.string();
        if (step == "." || step == "..")
            return false;
        if (!step.empty())
            ++depth;
    }
    std::error_code ec;
    const fs::path plain = path.has_filename() ? path : path.parent_path();
    return depth >= 2 && fs::is_directory(fs::symlink_status(plain, ec)) && !ec;
}

// Whether the new folder of a closed virtual project goes with it.
bool CloseAskDeleteFolder(const char* folder)
{
    if (!FolderHoldsForeignFiles(folder))
        return true;
    char text[PROGRAM_TEXT_CHARS + MAX_PATH];
    halmora::Format(text, sizeof text,
                    GetProgramText(kTextFolderHoldsFiles,
                                   "Your project directory\n\n%s\n\n contains additional files, can it be deleted now ?"),
                    folder);
    const std::string deleteText = GetProgramText(kTextDelete, "Delete");
    const std::string keepText = GetProgramText(kTextKeep, "&Keep");
    for (;;)
    {
        const int32_t answer = ShowTextDialog(text, deleteText.c_str(), keepText.c_str(), "Windows Explorer", 0, 0,
                                              nullptr);
        if (answer == 1)
            return true;
        if (answer != 5)
            return false;
        halmora::model::Hooks().showFolder(folder);
    }
}

// Saves a hard-disk wave project, frees the project, announces its path when asked.
void CloseFree(ProjektInfo* pi, int32_t byUser)
{
    if (!CloseIsHardDiskWave(pi))
    {
        DeleteProjekt(pi);
        return;
    }
    // The overview builder works in listed projects on its own thread and changes marks of this
    // word: it leaves the project before the save writes its pages and header and never enters
    // it again (the project is deleted below), and the marks are changed atomically.
    std::atomic_ref<DWORD> drawLock(pi->pi_DrawLock);
    drawLock.fetch_or(PI_DL_DELETING);
    halmora::seams::Devices().waitForProjectDrawing(pi);
    if (!(drawLock.load() & PI_DL_UNDO_STEP))
    {
        if (byUser)
            drawLock.fetch_or(PI_DL_CLOSED_BY_USER);
        halmora::seams::Projectio().saveProjekt(pi, 1);
    }
    std::string announce;
    if (drawLock.load() & PI_DL_ANNOUNCED)
    {
        auto* first = static_cast<SampleInfo*>(GetHead(&pi->pi_Tracks));
        if (first && first->si_Extension)
            announce = first->si_Extension->ext_FileName;
    }
    DeleteProjekt(pi);
    if (announce.empty())
        return;
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", announce.c_str());
    const char* dot = std::strrchr(path, '.');
    if (dot && strcasecmp(dot, ".wav") == 0)
        SetFileExtensionHdp(path, 1);
    halmora::seams::Recording().announceClosed(path);
}

// The wave projects inside a deleted folder close first (through the wave view that
// shows one, when there is one).
void CloseProjektsInFolder(const std::string& folder)
{
    // A project that stays open (in use, or its window kept) is tried once; the walk goes on
    // with the others instead of stopping at it.
    std::vector<const ProjektInfo*> tried;
    for (int32_t guard = 0; guard < 100000; ++guard)
    {
        ProjektInfo* inside = nullptr;
        const CountedList& waves = g_ProjectStore->sb_Projekts;
        const ListNode* node = waves.cl_List.lh_Head;
        for (int32_t i = 0; i < waves.cl_Count && node && node->ln_Succ && !inside; ++i, node = node->ln_Succ)
        {
            auto* p = const_cast<ProjektInfo*>(static_cast<const ProjektInfo*>(node));
            if (strncasecmp(p->pi_Folder, folder.c_str(), folder.size()) == 0
                && std::find(tried.begin(), tried.end(), p) == tried.end())
                inside = p;
        }
        if (!inside)
            return;
        tried.push_back(inside);
        if (ProjektInfo* view = FindProjektByLinked(inside))
        {
            view->pi_Changes = 0;
            inside = view;
        }
        CloseProjekt(inside, 1);
    }
}
} // namespace

int32_t CloseProjekt(ProjektInfo* pi, int32_t byUser)
{
    if (!IsPLProjekt(pi) && !IsProjekt(pi))
        return 0;
    const bool hadDocument = pi->pi_Doc != nullptr;
    void* docked = hadDocument ? halmora::seams::Docking().dockedWindowOf(pi) : nullptr;
    std::atomic_ref<DWORD>(pi->pi_PathFlags).fetch_or(PI_P_CLOSING); // the overview builder reads this word

    bool cancelled = false;
    if (hadDocument)
    {
        if (CloseIsHardDiskWave(pi) && byUser)
            std::atomic_ref<DWORD>(pi->pi_DrawLock).fetch_or(PI_DL_CLOSED_BY_USER);
        cancelled = !halmora::seams::Document().closeDocument(pi);
    }
    else
        NotifyProjectChanged(pi, nullptr, kNotifyProjectClosing, 0);

    if (IsWaveProjektInUse(pi) || cancelled)
        std::atomic_ref<DWORD>(pi->pi_PathFlags).fetch_and(~PI_P_CLOSING);
    else
    {
        std::string folder;
        if (pi->pi_Kind == PI_KIND_ZEZ && !(pi->pi_Flags & PI_F_WAVE_VIEW) && hadDocument && pi->pi_Internal == 0
            && pi->pi_Folder[0] && (pi->pi_PathFlags & PI_P_NEW_FOLDER) && CloseFolderIsRemovable(pi->pi_Folder)
            && CloseAskDeleteFolder(pi->pi_Folder))
            folder = pi->pi_Folder;
        CloseFree(pi, byUser);
        if (!folder.empty())
        {
            CloseProjektsInFolder(folder);
            halmora::model::DeleteFolderTree(folder.c_str(), 0);
        }
    }

    int32_t result = 1;
    if (docked)
    {
        if (halmora::seams::Docking().dockedWindowExists(docked))
            result = 0;
        else
            halmora::seams::Docking().dropDockedWindow(docked);
    }
    if (!GetCurrentProject())
        halmora::model::PostChange(halmora::model::Change::OfView(nullptr, halmora::model::kViewTitle));
    return result;
}

void CloseProjektAndDeleteTemp(ProjektInfo* projekt)
{
    if (!projekt || !IsProjekt(projekt))
        return;
    // The model deletes a wave project's files only where the project made them: a project opened
    // over the user's own files (PI_P_FOREIGN_FILES, or a channel opened in place) keeps them.
    bool ownFiles = projekt->pi_Kind == PI_KIND_WAVE && !(projekt->pi_PathFlags & PI_P_FOREIGN_FILES);
    for (ListNode* t = GetHead(&projekt->pi_Tracks); ownFiles && t; t = GetSucc(t))
        if ((static_cast<SampleInfo*>(t)->si_Flags & SI_KIND_MASK) == SI_KIND_EXISTING_FILE)
            ownFiles = false;
    if (ownFiles)
        projekt->pi_DrawLock |= PI_DL_UNDO_STEP;
    else
    {
        // Discarded over the user's files: nothing is written, neither the project file nor the
        // tracks' pages and headers as their files are let go.
        projekt->pi_Flags |= PI_F_READ_ONLY;
        for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
            static_cast<SampleInfo*>(t)->si_State |= SIS_READ_ONLY;
    }
    CloseProjekt(projekt, projekt->pi_Kind == PI_KIND_WAVE ? 0 : 1);
}

int32_t CloseAllProjekte(int32_t spareClips, ProjektInfo* except)
{
    if (!g_ProjectStore)
        return 1;
    if (halmora::seams::Playback().isPlaying() || halmora::seams::IsRecording())
        halmora::seams::Playback().stopOutput(17);

    CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    const int32_t passes = zezs.cl_Count;
    // Each pass closes the first project that is not spared; a spared project at the head does
    // not keep the ones behind it open.
    for (int32_t pass = 0; pass < passes && !IsListEmpty(&zezs.cl_List); ++pass)
    {
        ProjektInfo* zez = nullptr;
        const ListNode* node = zezs.cl_List.lh_Head;
        for (int32_t i = 0; i < zezs.cl_Count && node && node->ln_Succ && !zez; ++i, node = node->ln_Succ)
        {
            auto* p = const_cast<ProjektInfo*>(static_cast<const ProjektInfo*>(node));
            if (!(spareClips && IsClipProjekt(p)) && p != except)
                zez = p;
        }
        if (!zez)
            break;
        // A project with a document closes through it (CloseProjekt asks the document and drops its
        // docked window); one the user keeps stops the closing.
        const bool withDocument = zez->pi_Doc != nullptr;
        if (!CloseProjekt(zez, 1) && withDocument)
        {
            halmora::model::PostChange(halmora::model::Change::OfView(nullptr, halmora::model::kViewDockingFrames));
            return 0;
        }
    }

    // Undo copies and kept projects (draw-lock bit 1) go last in their order; the others are
    // closed newest first.
    CountedList& waves = g_ProjectStore->sb_Projekts;
    int32_t others = 0;
    {
        std::vector<ProjektInfo*> kept;
        std::vector<ProjektInfo*> rest;
        LockListAccess lock(true, 0);
        while (ListNode* node = RemHead_NoProtection(&waves.cl_List, &waves.cl_Count, -2))
        {
            auto* p = static_cast<ProjektInfo*>(node);
            (p->pi_DrawLock & PI_DL_UNDO_STEP ? kept : rest).push_back(p);
        }
        for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            AddTailLocked(&waves.cl_List, *it, &waves.cl_Count, -2);
        for (ProjektInfo* p : kept)
            AddTailLocked(&waves.cl_List, p, &waves.cl_Count, -2);
        others = static_cast<int32_t>(rest.size());
    }
    // Walk on past a project that stays open (one still played by a spared virtual project):
    // taking the head again would close it over and over and leave the others open.
    auto* p = static_cast<ProjektInfo*>(GetHead(&waves.cl_List));
    for (int32_t i = 0; i < others; ++i)
    {
        if (!p || !IsProjekt(p))
            return 0;
        auto* next = static_cast<ProjektInfo*>(GetSucc(p));
        CloseProjekt(p, 1);
        p = next;
    }
    return IsListEmpty(&waves.cl_List) && IsListEmpty(&zezs.cl_List) ? 1 : 0;
}

int32_t IsWaveProjektInUse(const ProjektInfo* pi)
{
    if (!pi || pi->pi_Kind != PI_KIND_WAVE || (pi->pi_SampleFlags & NPS_MIDI))
        return 0;
    const ListNode* node = pi->pi_Tracks.lh_Head;
    for (int32_t i = 0; i < pi->pi_Mode && node && node->ln_Succ; ++i, node = node->ln_Succ)
        if (static_cast<const SampleInfo*>(node)->si_Users > 0)
            return 1;
    return 0;
}

int32_t FolderHoldsForeignFiles(const char* folder)
{
    if (!folder || !*folder)
        return 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return 0;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        if (ec)
            return 0;
        const fs::path& entry = it->path();
        const std::string name = entry.filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
        {
            if (name == "." || name == ".." || strcasecmp(name.c_str(), "FreezeData") == 0)
                continue;
            if (FolderHoldsForeignFiles(entry.string().c_str()))
                return 1;
            continue;
        }
        const std::string extension = entry.extension().string();
        if (strcasecmp(extension.c_str(), ".zez") != 0)
            return 1;
        // Backups: a title ending in "_bak", "_bak" and one digit, or "_bak" and two digits.
        const std::string title = entry.stem().string();
        auto endsInBackup = [&title](size_t digits) {
            if (title.size() <= 4 + digits)
                return false;
            const size_t at = title.size() - 4 - digits;
            if (strncasecmp(title.c_str() + at, "_bak", 4) != 0)
                return false;
            for (size_t i = title.size() - digits; i < title.size(); ++i)
                if (title[i] < '0' || title[i] > '9')
                    return false;
            return true;
        };
        if (!endsInBackup(0) && !endsInBackup(1) && !endsInBackup(2))
            return 1;
    }
    return 0;
}
